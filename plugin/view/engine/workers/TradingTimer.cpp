// The trading tick (timer 1) and the timing report (timer 2): market and session from the
// local clock, the 30-second wake of the account and cafe-list workers, the worker results
// handed to the grids, the token check and the host's status panes. User-interface thread
// only, and it never waits on the network: a due token is renewed on the account worker.

#include <algorithm>
#include <chrono>
#include <cwchar>

#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"

namespace {
constexpr DWORD kWakeIntervalMs = 30000;
constexpr int kHostStatusKind = 3;
constexpr int kSessionPane = 11;
constexpr int kTimingPane = 12;
constexpr int kMarketPane = 13;
constexpr DWORD kRenewPopupMs = 5000;
// How long a token renewal waits for a quote pass in flight to end before logging in again.
constexpr DWORD kQuotePassDrainMs = 3000;

const wchar_t* NationText(int nation) {
  switch (nation) {
    case 1:
      return L"국내 주식";
    case 2:
      return L"미국 주식";
    case 3:
      return L"유럽 주식";
    default:
      return L"";
  }
}
}  // namespace

CMarketClock::CMarketClock(IEngineWindow* window) : m_window(window) {
  std::copy(std::begin(kDefaultTradingHours), std::end(kDefaultTradingHours), m_tradingHours);
}

uint64_t CMarketClock::NowTick64() const {
  if (m_tick64) return m_tick64();
  // The steady millisecond clock the agents stamp their token expiry with.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

SessionBounds_s CMarketClock::EffectiveSessionBounds() const {
  SessionBounds_s scheduled;
  if (m_window && m_window->ReadSessionBounds(scheduled.hhmm.data())) return scheduled;
  return ShiftSessionBounds(m_timer.bounds, m_timer.domesticDelay);
}

bool CPelomarEngine::OnTradingTick() {
  SYSTEMTIME local;
  orv::win::GetLocalTime(&local);
  const DWORD now = orv::win::GetTickCount();
  const int hhmm = local.wHour * 100 + local.wMinute;
  m_clock.SetCurrentHhmm(hhmm);
  uint8_t tradingMarket = 1;
  {
    // The market combo's switch writes it under the view lock.
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    tradingMarket = m_option.trading_market;
  }
  m_clock.SetCurrentMarket(
      CurrentMarketFor(local.wHour, m_clock.TimerState().overseasAutoSwitch != 0, tradingMarket));

  // Workers a stop could not end in time start again once the last one has ended, unless a
  // login, log-out or market switch (which resume them themselves) is under way.
  if (m_pool.ResumeDue() && !m_logins.LogoutRunning() && !m_sessions.MarketSwitching() &&
      !m_logins.AgentsReplacing())
    ResumeWorkers();

  bool changed = false;
  const SessionBounds_s bounds = m_clock.EffectiveSessionBounds();
  // The domestic trading day ends with the later of the regular and the evening session.
  m_rules.SetDomesticClose(std::max(bounds.hhmm[SessionBounds_s::kRegularEnd],
                                    bounds.hhmm[SessionBounds_s::kEveningEnd]));
  const int state = SessionStateFor(hhmm, bounds);
  if (m_clock.ExchangeSessionState(state) != state) {
    ResetAllStockStairs();
    changed = true;
  }

  const int user = m_clock.User()->login.nUserIdx;
  if (m_clock.m_signedInUser.exchange(user) != user) changed = true;
  const bool signedIn = user > 0;
  if (signedIn && m_clock.TimerState().viewUserIndex >= 1 && m_clock.TimerState().tickGuard == 0 &&
      ThirtySecondBlock(now))
    changed = true;

  HandOverAppliedQuotes();
  // The summary reads the agents: while a login, log-out or market switch replaces them (its
  // requests out, the window thread turning its events) it stays due until they are back.
  if (!m_logins.AgentsReplacing() && m_accountPass.m_accountSummaryDue.exchange(0) == 1) {
    m_viewSnapshots.PublishAccountSummary();
    changed = true;
  }
  if (m_viewFlags.m_gridRebuildRequest.load() != 0 && m_window) {
    m_viewFlags.m_gridRebuildRequest.store(0);
    m_viewSnapshots.PublishMasterList();
    changed = true;
  }
  // While a login or log-out replaces the agents, their requests run with the window thread
  // turning its events: the token check, which walks the agents, waits for them.
  if (signedIn && !m_logins.AgentsReplacing() && CheckTokens(now)) changed = true;
  return changed;
}

bool CPelomarEngine::ThirtySecondBlock(DWORD now) {
  bool changed = false;
  m_clock.TimerState().tickGuard = 1;
  if (m_clock.TimerState().shownNation != m_clock.TimerState().reportedNation) {
    m_clock.TimerState().reportedNation = m_clock.TimerState().shownNation;
    if (m_window)
      m_window->NotifyHostValues(kHostStatusKind, kMarketPane, m_clock.TimerState().shownNation,
                                 m_clock.TimerState().shownNation,
                                 NationText(m_clock.TimerState().shownNation), L"");
  }
  m_clock.TimerState().sinceAccountQuery =
      orv::win::TickElapsed(m_accountPass.m_lastAccountQueryTick.load(), now);
  m_clock.TimerState().sinceCafeListRequest = orv::win::TickElapsed(m_clock.m_lastCafeListTick.load(), now);
  if (m_viewFlags.m_gridUpdatePending.load() != 0 && m_window) m_window->PostViewMessage(WM_GRID_UPDATE, 0, 0);
  if (m_accountPass.m_accountRefresh.load() != 0) {
    // The refresh takes this tick; the account query waits for the next one.
    m_accountPass.m_accountRefresh.store(0);
    m_viewSnapshots.PublishHoldings();
    changed = true;
  } else if (m_clock.TimerState().sinceAccountQuery >= kWakeIntervalMs) {
    m_accountPass.m_lastAccountQueryTick.store(now);
    SetWorkEvent(EngineWorker::kAccount);
  }
  // The cafe downloads want the master list: the recommended stocks are looked up in it.
  if (m_services.cafe && m_clock.TimerState().sinceCafeListRequest >= kWakeIntervalMs &&
      MasterStockCount() > 0) {
    m_clock.m_lastCafeListTick.store(now);
    m_services.cafe->Wake();
  }
  m_clock.TimerState().tickGuard = 0;
  return changed;
}

bool CPelomarEngine::CheckTokens(DWORD) {
  bool changed = false;
  int64_t smallest = 0;
  const int due = m_logins.RenewBrokerLogins(nullptr, &smallest, 0, 0);
  m_clock.TimerState().smallestTokenTime = smallest;
  const int64_t seconds =
      smallest > 0 ? smallest / 1000 : m_clock.TimerState().sinceAccountQuery / 1000;

  if (due > 0 && m_quotes.Polling() && m_charts.State() != CChartPass::kNone) {
    m_quotes.SetPolling(false);
    if (m_window)
      m_window->ShowWaitingPopup(true, L"다시 로그인중.\r\n잠시만 기다려 주세요\n", L"재 로그인중",
                                 kRenewPopupMs);
    // The logins go out on the account worker; polling stays off (so no second request is
    // made) until it has renewed them.
    m_logins.m_tokenRenewal.store(1);
    SetWorkEvent(EngineWorker::kAccount);
    changed = true;
  }

  if (seconds != m_clock.TimerState().shownSessionSeconds) {
    m_clock.TimerState().shownSessionSeconds = seconds;
    wchar_t format[64];
    std::swprintf(format, sizeof format / sizeof format[0], L"세션[%.0f]: ",
                  m_clock.TimerState().sinceAccountQuery / 1000.0);
    m_clock.TimerState().sessionFormat = std::wstring(format) + L"%s";
    m_clock.TimerState().sessionText = format + FormatSecondsAsTimeText(seconds);
    if (m_window)
      m_window->NotifyHostValues(kHostStatusKind, kSessionPane, static_cast<double>(smallest),
                                 static_cast<double>(smallest),
                                 m_clock.TimerState().sessionText.c_str(), L"");
  }
  return changed;
}

void CPelomarEngine::RenewDueLogins(CURL* curl) {
  // A quote pass still sending with an old token ends first.
  m_quotePass.WaitForQuotePasses(kQuotePassDrainMs);
  // A live token that is due renews every live token; an agent retrying a failed renewal
  // alone leaves the others' tokens as they are.
  m_logins.RenewBrokerLogins(curl, nullptr, 1, m_logins.LiveTokenDue() ? 1 : 0);
  m_quotes.SetPolling(true);
  if (m_window) m_window->ShowWaitingPopup(false, nullptr, nullptr, 0);
}

void CPelomarEngine::ReportTimings() {
  wchar_t text[100];
  const uint32_t apply = m_quotes.ApplyMs();
  const uint32_t grid = m_viewFlags.m_gridRefreshMs.load();
  std::swprintf(text, sizeof text / sizeof text[0], L"%%계산:%d/%d, R:%d",
                static_cast<int>(m_rules.LastCheckMs()), static_cast<int>(apply),
                static_cast<int>(grid));
  // The pane shows the text already when it has not changed: nothing is sent again.
  if (m_clock.TimerState().statusText == text) return;
  m_clock.TimerState().statusText = text;
  if (m_window) m_window->NotifyHostValues(kHostStatusKind, kTimingPane, apply, grid, text, L"");
}

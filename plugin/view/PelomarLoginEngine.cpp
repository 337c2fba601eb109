#include "plugin/view/PelomarLoginEngine.h"

#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/Registry.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/StockRecord.h"
#include "shared/LoginInfo.h"

namespace {
constexpr char kStopLossRatesKey[] = "Stock-AutoStopLossRates";
}  // namespace

std::unique_ptr<CPelomarLoginEngine> CPelomarLoginEngine::Create(CPelomarView& view) {
  if (!view.m_pRunSetting || !view.m_pLoginInfo) return nullptr;
  std::unique_ptr<CPelomarLoginEngine> login(new CPelomarLoginEngine(view));
  login->Install();
  return login;
}

CPelomarLoginEngine::CPelomarLoginEngine(CPelomarView& view)
    : m_view(view),
      m_engine(view.Engine()),
      m_web(std::make_unique<CWebLogin>(*this, *view.m_pRunSetting, *view.m_pLoginInfo)) {}

// The view takes its login handlers back before it lets this go; the last holder may be a worker
// still in the service check after the view went, so nothing of the view is touched here.
CPelomarLoginEngine::~CPelomarLoginEngine() = default;

void CPelomarLoginEngine::Install() {
  // Every web request of the plug-in verifies TLS with the program's CA file.
  GfxSetHttpCaCertFile(WideToUtf8(m_engine.ProgramFolder() + L"Settings/cacert.pem").c_str());
  CWebLogin* web = m_web.get();
  CPelomarEngine* engine = &m_engine;
  m_view.SetLoginHandlers(
      [web, engine](CPelomarView& view, int kind, const wchar_t* const* t, const int* n,
                    uint8_t flag, int* outCode, wchar_t* outText) {
        const int result = CWebLogin::LoginCallback(web, kind, t[0], t[1], t[2], t[3], t[4], n[0],
                                                    n[1], n[2], n[3], flag, t[5], outCode, outText);
        // A logout asks whether to forget the stored login when the user chose automatic login.
        engine->BrokerLogins().SetAutoLoginOn(web->m_autoLogin != 0);
        // The view's auto-login and save-password switches (its command menu's check) are the
        // ones the user chose in the login dialog.
        view.SetAccountLoginFlags(web->m_autoLogin, web->m_savePassword);
        return result;
      },
      [web](CPelomarView&, unsigned state, int value1, int value2, const wchar_t* text,
            void* data) {
        return CWebLogin::LoginNotifyCallback(web, state, value1, value2, text, data, nullptr,
                                              nullptr);
      });
}

int CPelomarLoginEngine::CheckServiceUser(CURL* curl, int brokerId, const char* clientName,
                                          const wchar_t* account) {
  return m_web->LoadServiceSettings(curl, brokerId, nullptr, clientName, account, nullptr, 0, 1,
                                    0);
}

bool CPelomarLoginEngine::ForgetAutoLogin() { return m_web->ForgetStoredLogin(); }

bool CPelomarLoginEngine::ReadSessionBounds(int* hhmm6) const {
  // SessionBounds_s order: regular start and end, morning start, evening start, morning end,
  // evening end.
  const int order[6] = {2, 3, 0, 4, 1, 5};
  for (int i = 0; i < 6; ++i) hhmm6[i] = m_schedule.Domestic(order[i]);
  return true;
}

int CPelomarLoginEngine::DeleteAllStockAgents() {
  return m_engine.BrokerLogins().DeleteAllStockAgents();
}

bool CPelomarLoginEngine::SuspendWorkers() {
  // The login replaces the agents: no worker may be inside one, and the tick keeps off the map
  // while the requests run.
  m_engine.BrokerLogins().SetAgentsReplacing(true);
  return m_engine.SuspendWorkers();
}

void CPelomarLoginEngine::ResumeWorkers() {
  m_engine.BrokerLogins().SetAgentsReplacing(false);
  m_engine.ResumeWorkers();
}

bool CPelomarLoginEngine::RunNetworkStep(const wchar_t* text, const std::function<void()>& work) {
  IEngineWindow* window = m_engine.Window();
  if (!window) {
    work();
    return true;
  }
  return window->RunNetworkStep(text, work);
}

void CPelomarLoginEngine::UnderViewLock(const std::function<void()>& write) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  write();
}

bool CPelomarLoginEngine::LogoutRunning() const { return m_engine.BrokerLogins().LogoutRunning(); }

void CPelomarLoginEngine::RefreshUiMode() { m_view.UpdateUiModeVisibility(nullptr, true); }

CStockAgentBase* CPelomarLoginEngine::GetStockAgent(int marketKind, int brokerId, int instance) {
  // The host's log-in names no market (0): that is the domestic one, under whose kind the
  // further accounts' log-in looks the signed-in account's agent up again. Filed under 0, the
  // agent would be made a second time for its slot, never logged in.
  if (instance < 1) return m_engine.BrokerLogins().UserLoginAgent(marketKind, brokerId);
  const int kind = marketKind < 1 ? 1 : marketKind;
  return m_engine.BrokerLogins().GetStockAgent(static_cast<uint8_t>(kind),
                                               m_engine.BrokerLogins().LoginBrokerId(brokerId),
                                               instance, nullptr, nullptr);
}

// The roles are the broker sessions' own: they change there, under their lock, while the
// tick and the workers read copies.
void CPelomarLoginEngine::SetPrimaryAgent(CStockAgentBase* agent) {
  m_engine.Sessions().SetUserLoginAgent(agent);
}

void CPelomarLoginEngine::ClearDefaultAgents() { m_engine.Sessions().ClearMarketDefaults(); }

void CPelomarLoginEngine::SetDefaultAgent(int marketKind, CStockAgentBase* agent) {
  m_engine.Sessions().SetMarketDefault(marketKind, agent);
}

void CPelomarLoginEngine::SetOverseasMode(bool overseasLogin) {
  m_engine.BrokerLogins().TakeLoginMarket();
  m_view.SetOverseasAutoSwitch(true);
  if (overseasLogin) m_engine.Clock().TimerState().shownNation = 2;
}

int CPelomarLoginEngine::LoginBrokerAgents(CURL* curl, int loginSwitch) {
  return m_engine.BrokerLogins().LoginBrokerAgents(curl, loginSwitch);
}

stock_option_s& CPelomarLoginEngine::Options() { return m_engine.Options(); }

sqlite3* CPelomarLoginEngine::PluginDb() { return m_engine.Config().OptionsDb(); }

void CPelomarLoginEngine::HoldLoginSlotForRun(int marketKind, const std::wstring& key,
                                              const std::wstring& secret, bool keep) {
  m_engine.Config().HoldLoginSlotForRun(marketKind, key, secret, keep);
}

void CPelomarLoginEngine::LoginSlotFilled(int marketKind) {
  m_engine.Config().LoginSlotFilled(marketKind);
}

bool CPelomarLoginEngine::ForgetLoginKey(const std::wstring& key, const std::wstring& secret,
                                         bool keepForRun) {
  return m_engine.Config().ForgetLoginKey(key, secret, keepForRun) == 0;
}

void CPelomarLoginEngine::GiveBackLogin() {
  // The agents the log-in made are its own while the workers are stopped. Those holding a token
  // log out at their broker off the window thread, as the log-out's agent does; a step that
  // cannot start sends nothing, and the agents go all the same.
  std::vector<CStockAgentBase*> signedIn;
  for (const auto& entry : m_engine.Sessions().Agents())
    if (entry.second && !entry.second->AccessToken().empty()) signedIn.push_back(entry.second);
  if (!signedIn.empty()) {
    RunNetworkStep(L"로그인 취소중...", [&signedIn] {
      for (CStockAgentBase* agent : signedIn) agent->Logout();
    });
  }
  // The log-out's give-back: the broker slots the log-in filled hold what they are stored as.
  m_engine.Config().RestoreLoginSlots();
  // No role, account record or holding points at the log-in's agents any more.
  m_engine.BrokerLogins().DeleteAllStockAgents();
}

void CPelomarLoginEngine::SavedLoginForgotten() { m_view.ForgetLoginInDialog(); }

void CPelomarLoginEngine::SetMasterCodeEvent() {
  // The tick starts the 30-second account wake only for a user the view knows.
  m_engine.Clock().TimerState().viewUserIndex =
      m_view.m_pLoginInfo ? m_view.m_pLoginInfo->nUserIdx : 0;
  m_engine.Quotes().SetPolling(true);
  m_engine.QuotePass().RestartQuoteWebSockets(m_engine.BrokerLogins().AgentRoles().primary);
  m_engine.SetWorkEvent(EngineWorker::kMasterCode);
}

void CPelomarLoginEngine::RepublishUser() {
  m_web->PublishUser();
  UserChanged();
}

void CPelomarLoginEngine::WithdrawUser() {
  m_web->WithdrawUser();
  m_engine.Clock().PublishLogin(nullptr);
  m_engine.Clock().PublishRunSetting(m_view.m_pRunSetting);
}

void CPelomarLoginEngine::UserChanged() {
  m_engine.Clock().PublishLogin(m_view.m_pLoginInfo);
  m_engine.Clock().PublishRunSetting(m_view.m_pRunSetting);
}

void CPelomarLoginEngine::ClearBalanceQueryArea() { m_engine.AccountPass().m_accountRefresh.store(0); }

int CPelomarLoginEngine::ApplyAutoStopLossRates() {
  const int userIdx = m_view.m_pLoginInfo ? m_view.m_pLoginInfo->nUserIdx : 0;
  orv::ui::CMyReportCtrl* grid = m_view.Grid(IDC_MY_STOCK_GRID);
  if (userIdx == 0 || !grid) return 0;
  const std::wstring text = AutoStopLossRatesInForce(Utf8ToWide(m_web->m_stopLossRates));
  // The engine applies the table under its lock and hands back copies of the holdings it
  // changed; their rows show the new levels with automatic trading off.
  std::vector<HoldingRow_s> changed;
  const int applied =
      m_engine.HoldingEditor().ApplyAutoStopLossRates(ParseAutoStopLossRates(text), &changed);
  if (CHoldingsGrid* rows = m_view.HoldingsRows()) {
    for (const HoldingRow_s& holding : changed) {
      CRurezOzadoResultRecord* row = rows->RowOf(holding.key);
      if (!row) continue;
      row->SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, false);
      row->SetNumberValue(CRurezOzadoResultRecord::kColMinProfit, holding.minTakeProfit);
      SetStopLossCell(*row, holding.stopLossRate);
      row->SetNumberValue(CRurezOzadoResultRecord::kColStepInterval, holding.stepWidth);
      grid->NoteRecordChanged(row);
    }
  }
  // The table in force is kept for the user (under the key the login reads it from).
  m_web->m_stopLossRates = WideToUtf8(text);
  REG_WRITE_TEXT_VALUE_UIDX("Settings", kStopLossRatesKey, m_web->m_agencyIdx, userIdx,
                            m_web->m_stopLossRates);
  grid->RedrawControl();
  return applied;
}

int CPelomarLoginEngine::DoRefresh() {
  // Logged in: the trading items of the toolbar and grid are shown.
  m_view.UpdateUiModeVisibility(nullptr, true);
  return m_view.RefreshWindow(0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

void CPelomarLoginEngine::ShowWaitingPopup(bool show, const wchar_t* text, const wchar_t* caption,
                                           DWORD timeoutMs) {
  if (IEngineWindow* window = m_engine.Window())
    window->ShowWaitingPopup(show, text, caption, timeoutMs);
}

void CPelomarLoginEngine::SetNoticeText(const wchar_t* text) { m_view.SetPanelNotice(text); }

void CPelomarLoginEngine::SetAccountLabels(const wchar_t* stateText) {
  if (CPelomarOrderWindow* panel = m_view.OrderPanel())
    panel->SetAccountLabels(nullptr, stateText ? stateText : L"", 0, 0);
}

void CPelomarLoginEngine::RefreshCafe() {
  // The cafe worker downloads the current cafe's members and items again for the user now
  // signed in; nothing waits for it.
  CCafeService& cafe = m_view.Cafe();
  cafe.RequestCafe(cafe.Snapshot()->currentCafeIndex);
}

intptr_t CPelomarLoginEngine::SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                                       const wchar_t* text1, const wchar_t* text2,
                                                       int slot) {
  return m_view.SendNotifyMsgToMainFrame(kind, code, val1, val2, text1, text2, nullptr, 0, 0,
                                         &m_view, &CPelomarView::LoginNotifyCallback, slot);
}

int CPelomarLoginEngine::RunMainFrameFunction(int fn, int num1, int num2, const wchar_t* text1,
                                              const wchar_t* text2, const wchar_t* text3,
                                              wchar_t* buf, uint32_t flags, int num3) {
  // The dialog calls back through the view's handlers, which lead to the web login.
  return m_view.RunMainFrameFunction(fn, num1, num2, text1, text2, text3, buf, nullptr, flags, num3,
                                     &m_view, &CPelomarView::LoginCallback,
                                     &CPelomarView::LoginNotifyCallback);
}

// The per-stock entries of the holdings grid (stop-loss, minimum take-profit, split amount,
// step width): each typed value is checked against the holding's current profit before it is
// applied. The checks read a copy of the holding, ask or warn the user without the view lock
// (a balance reply may free the holding meanwhile), and apply the value to the holding found
// again by key under the lock.

#include <algorithm>
#include <cmath>

#include "platform/support/TextConv.h"
#include "platform/win/CriticalSection.h"
#include "platform/win/MessageBox.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/rules/HoldingEdits.h"
#include "plugin/view/engine/text/TextFormat.h"

using orv::win::CSingleLock;

namespace {

constexpr double kNoStopLoss = -100.0;
// A stop-loss nearer 0 than this sells on every tick: it is widened to -0.5.
constexpr double kNarrowestStopLoss = 0.5;
// The holdings grid: its edits also mark the whole options for saving.
constexpr int kHoldingsGridId = 2213;
constexpr uint8_t kOptionsChanged = 1;
constexpr uint8_t kHoldingSettingsChanged = 2;
constexpr DWORD kWarningMs = 2000;
constexpr double kMinSplitAmountWon = 10000.0;

constexpr char kStopLossQuestion[] =
    "손절률(%.1f%%)이 현재 수익률(%.1f%%)보다 높아서, \n바로 매도(Sell)될 수 있습니다.\n-------\n"
    "현재 수익 : %.1f%%\n손절 처리 : %.1f%%\n-------\n정말로 손절처리 할까요?.\n\n[예]를 누르면, "
    "손절값이 적용됩니다";

}  // namespace

CHoldingEdits::CHoldingEdits(CPelomarEngine& engine, orv::win::CCriticalSection& viewLock,
                             CStockLists& stocks, CRuleState& rules, stock_option_s& options,
                             CHoldingsHandOver& handOver, CDailyLogs& logs, IEngineWindow* window)
    : m_engine(engine),
      m_viewLock(viewLock),
      m_stocks(stocks),
      m_rules(rules),
      m_option(options),
      m_handOver(handOver),
      m_logs(logs),
      m_window(window) {}

void CHoldingEdits::NoteHoldingEdit() { m_handOver.NoteEdit(); }

COLORREF CHoldingEdits::StopLossCellColour(double rate) { return rate > -90 ? 15130800 : 10479609; }

COLORREF CHoldingEdits::MinTakeProfitCellColour(double rate) {
  if (rate >= 10) return 0xffb3ff;
  if (rate >= 5) return 10070783;
  if (rate >= 0) return 14804223;
  return 0xffff00;
}

COLORREF CHoldingEdits::SplitAmountCellColour(double amount) {
  if (amount >= 10000) return 0xffffff;
  if (amount > 100) return 15785707;
  if (amount >= 10) return 10075117;
  if (amount >= 5) return 14014450;
  if (amount >= 3) return 15853268;
  return 16248052;
}

COLORREF CHoldingEdits::StepWidthCellColour(double width) {
  if (width >= 7) return 8041200;
  if (width >= 5) return 7331063;
  if (width >= 3) return 15785707;
  return 15527421;
}

COLORREF CHoldingEdits::SellRatioCellColour(double ratio) {
  if (ratio >= 100) return 0xffffff;
  if (ratio >= 90) return 15130800;
  if (ratio >= 50) return 0xffb3ff;
  return 0xffff00;
}

double CHoldingEdits::SplitOrderAmountWon() const {
  return std::max(kMinSplitAmountWon, m_option.split_sell_amount * 10000.0);
}

bool CHoldingEdits::HoldingRowOf(const HoldingKey_s& key, HoldingRow_s* out) {
  CSingleLock lock(&m_viewLock, TRUE);
  const StockTrade_s* h = FindHeldHolding(key);
  if (!h) return false;
  if (out) *out = MakeHoldingRow(*h);
  return true;
}

namespace {

// The view notes a pending save of the holdings' settings; an edit of the holdings grid also
// marks the options as changed when they were unchanged.
void NotePendingSave(stock_option_s& options, int controlId) {
  if (controlId == kHoldingsGridId) {
    if (options.changed == 0) options.changed = kOptionsChanged;
  } else if (options.changed == 0) {
    options.changed = kHoldingSettingsChanged;
  }
}

}  // namespace

void CHoldingEdits::SetStepBaseIfUnset(StockTrade_s* h) {
  // A holding whose steps were never laid has no base price yet: its stop-loss and step prices
  // would all read 0. The steps are laid from the average buy price, as the step interval does.
  if (!(h->step_base_price > 0) && h->avg_price > 0) h->step_base_price = h->avg_price;
}

CHoldingEdits::GridEdit_s CHoldingEdits::AppliedEdit(StockTrade_s* h, int controlId, double cell,
                                                     COLORREF colour) {
  NotePendingSave(m_option, controlId);
  NoteHoldingEdit();
  GridEdit_s edit;
  edit.found = true;
  edit.applied = true;
  edit.cell = cell;
  edit.colour = colour;
  edit.row = MakeHoldingRow(*h);
  return edit;
}

CHoldingEdits::GridEdit_s CHoldingEdits::ValidateStopLossRate(const HoldingKey_s& key, double value,
                                                              int controlId) {
  GridEdit_s edit;
  HoldingRow_s before;
  if (!HoldingRowOf(key, &before)) return edit;
  edit.found = true;
  double rate = value;
  if (rate > 0) rate = -rate;
  if (rate == 0 || rate < kNoStopLoss) rate = kNoStopLoss;

  const double current = before.profitRate;
  if (rate >= current) {
    const std::string question = StrPrintf(kStopLossQuestion, rate, current, current, rate);
    if (orv::win::MessageBox(question, "QUESTION", MB_YESNO | MB_ICONWARNING) != IDYES) {
      edit.cell = before.stopLossRate;
      edit.row = before;
      return edit;
    }
  } else if (std::fabs(rate) < kNarrowestStopLoss) {
    rate = -kNarrowestStopLoss;
  }

  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return GridEdit_s{};
  m_rules.TakeOverStepValues(h);
  h->stop_loss_rate = rate;
  SetStepBaseIfUnset(h);
  m_rules.ComputeStockStairs(h, 1);
  // The check only brings the profit rate and the step up to date: an edit never queues a sale
  // (the next quote pass judges the holding with its new values).
  if (controlId == kHoldingsGridId) m_engine.CheckStockRules(h, HoldingPrice(h), 0, nullptr);
  return AppliedEdit(h, controlId, rate, StopLossCellColour(rate));
}

CHoldingEdits::GridEdit_s CHoldingEdits::ValidateMinTakeProfit(const HoldingKey_s& key,
                                                               double value, int controlId) {
  GridEdit_s edit;
  HoldingRow_s before;
  if (!HoldingRowOf(key, &before)) return edit;
  edit.found = true;
  const double current = before.profitRate;
  const double d = value - current;
  const bool popups = (m_engine.ViewFlags().m_popupMode.load() & 7) != 0 && m_window;
  auto warn = [&](const std::string& text) {
    if (popups) m_window->ShowWaitingPopup(true, Utf8ToWide(text).c_str(), L"WARNING", kWarningMs);
  };
  auto refuse = [&](const std::string& text) {
    warn(text);
    edit.cell = before.minTakeProfit;
    edit.row = before;
    return edit;
  };
  if (value < 0 && d <= 1.0)
    return refuse(StrPrintf("현이익(%.1f%%) 1 %% 보다 낮은 값(%.1f%%)은 설정할 수 없습니다.\n\n",
                            current, value));
  if (value < 1.0) {
    if (d < 1.0)
      return refuse(
          StrPrintf("현이익(%.1f%%) 낮은 값(%.1f%%)은 설정할 수 없습니다.\n\n", current, value));
    warn(StrPrintf("현이익(%.1f%%)과 (%.1f%%)차이나는 값(%.1f%%)으로 설정 했습니다.\n\n", current,
                   d, value));
  }

  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return GridEdit_s{};
  m_rules.TakeOverStepValues(h);
  h->min_take_profit = value;
  SetStepBaseIfUnset(h);
  // The new first step rebuilds the ladder; the step margin decides its first-band correction.
  h->stairs_rebuild = 1;
  m_rules.RecomputeStockLadder(h, h->step_width, m_option.step_margin, 0);
  m_rules.ComputeStockStairs(h, 0);
  m_engine.CheckStockRules(h, HoldingPrice(h), 0, nullptr);
  return AppliedEdit(h, controlId, value, MinTakeProfitCellColour(value));
}

CHoldingEdits::GridEdit_s CHoldingEdits::ValidateSplitAmount(const HoldingKey_s& key, double amount,
                                                             int controlId) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return GridEdit_s{};
  m_rules.TakeOverStepValues(h);
  const double won = std::max(amount, SplitOrderAmountWon());
  h->split_amount = won;
  // The sizing converts the won amount into the stock's currency (overseas and coin holdings).
  m_rules.CalcSplitSellQty(h, HoldingPrice(h), won);
  return AppliedEdit(h, controlId, won, SplitAmountCellColour(won));
}

CHoldingEdits::GridEdit_s CHoldingEdits::ValidateStepWidth(const HoldingKey_s& key, double width,
                                                           int controlId) {
  const double option = m_option.step_width;
  double w = width < 1.0 ? std::fabs(option) : width;
  if (w > 100) w = 100;
  if (width < 1.0 && option < 1.0) w = 1.0;

  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return GridEdit_s{};
  m_rules.TakeOverStepValues(h);
  // The new width rebuilds the ladder; the step margin decides its first-band correction.
  h->stairs_rebuild = 1;
  m_rules.RecomputeStockLadder(h, w, m_option.step_margin, 0);
  return AppliedEdit(h, controlId, w, StepWidthCellColour(w));
}

bool CHoldingEdits::SetListingText(uint8_t market, const wchar_t* code,
                                   std::wstring StockListing_s::*field, const std::wstring& text) {
  if (!code || !*code) return false;
  CSingleLock lock(&m_viewLock, TRUE);
  Stock_s* stock = m_stocks.FindStockByCode(market, code, nullptr, true, nullptr);
  if (!stock) return false;
  stock->listing.*field = text;
  return true;
}

bool CHoldingEdits::SetStockComment(uint8_t market, const wchar_t* code,
                                    const std::wstring& comment) {
  return SetListingText(market, code, &StockListing_s::comment, comment);
}

bool CHoldingEdits::SetStockBand(uint8_t market, const wchar_t* code, const std::wstring& band) {
  return SetListingText(market, code, &StockListing_s::band, band);
}

bool CHoldingEdits::SetStockAlarm(uint8_t market, const wchar_t* code, const double* rate,
                                  const int* kind) {
  if (!code || !*code) return false;
  CSingleLock lock(&m_viewLock, TRUE);
  Stock_s* stock = m_stocks.FindStockByCode(market, code, nullptr, true, nullptr);
  if (!stock) return false;
  // The rate is kept as a single-precision number, as the alarm table stores it.
  if (rate) stock->listing.alarm_rate = static_cast<float>(*rate);
  if (kind) stock->listing.alarm_kind = *kind;
  return true;
}

bool CHoldingEdits::SetHoldingSellRatioByKey(const HoldingKey_s& key, double ratio,
                                             HoldingRow_s* out) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return false;
  m_rules.TakeOverStepValues(h);
  m_rules.SetHoldingSellRatio(h, HoldingPrice(h), ratio);
  NoteHoldingEdit();
  if (out) *out = MakeHoldingRow(*h);
  return true;
}

bool CHoldingEdits::SetHoldingAvgPrice(const HoldingKey_s& key, double price, HoldingRow_s* out) {
  if (!(price > 0)) return false;
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  if (!h) return false;
  h->avg_price = price;
  h->buy_price = price;
  m_engine.CheckStockRules(h, HoldingPrice(h), 0, nullptr);
  NoteHoldingEdit();
  if (out) *out = MakeHoldingRow(*h);
  return true;
}

// ---------------------------------------------------------------------------------------
// The holdings grid's check cells

namespace {
constexpr int kTradingLineStockAutoOn = 24;
constexpr int kTradingLineStockAutoOff = 25;

// What a check reports of a holding (nothing but found false without one).
CHoldingEdits::HoldingCheck_s CheckOf(const StockTrade_s* h) {
  CHoldingEdits::HoldingCheck_s check;
  if (!h) return check;
  check.found = true;
  check.code = h->code;
  check.name = h->stock ? h->stock->name : std::wstring();
  return check;
}
}  // namespace

CHoldingEdits::HoldingCheck_s CHoldingEdits::SetHoldingAutoTradeCheck(const HoldingKey_s& key,
                                                                      bool on) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  HoldingCheck_s check = CheckOf(h);
  if (!h) return check;
  NoteHoldingEdit();
  const double price = HoldingPrice(h);
  check.priced = price > 0;
  if (!check.priced) {
    // Without a price no stop-loss can be set: automatic trading stays off.
    SetHoldingAutoTradeSwitch(h, false);
    check.row = MakeHoldingRow(*h);
    return check;
  }
  if (on) {
    m_rules.ResetStockStairs(h);
    // Switched on, it sells in the splits its own amount or the split base in force gives now.
    m_rules.SizeSplitOfHolding(h, price);
  }
  SetStepBaseIfUnset(h);
  SetHoldingAutoTradeSwitch(h, on);
  const double rate = h->stop_loss_rate / 100.0;
  check.stopLossPrice = price * (h->reverse ? 1.0 - rate : 1.0 + rate);
  m_rules.BuildStockLadder(h, 0);
  if (h->stock) {
    TradingLine_s line;
    line.result_code = on ? kTradingLineStockAutoOn : kTradingLineStockAutoOff;
    line.result_msg = L"종목.자동설정";
    m_logs.WriteTradingLine(h, h->stock, line);
  }
  check.row = MakeHoldingRow(*h);
  return check;
}

CHoldingEdits::HoldingCheck_s CHoldingEdits::SetHoldingSwitch(const HoldingKey_s& key,
                                                              HoldingSwitch which, bool on) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* h = FindHeldHolding(key);
  HoldingCheck_s check = CheckOf(h);
  if (!h) return check;
  NoteHoldingEdit();
  const uint8_t value = on ? 1 : 0;
  switch (which) {
    case HoldingSwitch::kSms:
      h->sms_on = value;
      break;
    case HoldingSwitch::kReBuy:
      // The re-buy quantities follow from the ladder.
      h->rebuy_on = value;
      m_rules.BuildStockLadder(h, 0);
      break;
    case HoldingSwitch::kCloseOut:
      h->close_out_on = value;
      break;
  }
  check.row = MakeHoldingRow(*h);
  return check;
}

void CHoldingEdits::SetCloseOutForAll(bool on, bool holdings) {
  CSingleLock lock(&m_viewLock, TRUE);
  m_option.close_out_before_end = on ? 1 : 0;
  // The whole record is saved: a pending save of the account items alone would drop it.
  m_option.changed = 1;
  if (!holdings) return;
  for (const auto& entry : m_stocks.Holdings())
    if (entry.first) entry.first->close_out_on = on ? 1 : 0;
  NoteHoldingEdit();
}

int CHoldingEdits::GiveNewHoldingsTheCloseOutSwitch() {
  CSingleLock lock(&m_viewLock, TRUE);
  const bool on = m_option.close_out_before_end != 0;
  int given = 0;
  for (const auto& entry : m_stocks.Holdings()) {
    StockTrade_s* h = entry.first;
    if (!h || h->is_new == 0) continue;
    h->is_new = 0;
    if (!on) continue;
    h->close_out_on = 1;
    ++given;
  }
  return given;
}

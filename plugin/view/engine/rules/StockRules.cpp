// The engine's side of the trading rules: the rule check of a quote pass (the rule part
// judges, the engine queues the sale for the sell pass and logs it) and the day's stair reset.

#include <string>

#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/rules/HoldingEdits.h"
#include "plugin/view/engine/text/TextFormat.h"

using orv::win::CSingleLock;

namespace {

constexpr DWORD kRulesLogKind = 4;
// The trading-log line of a queued order.
constexpr int kTradingLineQueued = 18;

std::string Narrow(const wchar_t* text) { return WideToUtf8(text ? text : L""); }

}  // namespace

void CPelomarEngine::RecomputeSellSteps(StockTrade_s* holding, int switchA) {
  // The change is then handled: later balance passes leave the ladder and its step orders
  // alone until the average price moves again.
  m_rules.BuildStockLadder(holding, switchA);
  holding->changed_mark = 0;
}

void CPelomarEngine::LogAppKind(DWORD kind, const std::wstring& text) {
  m_logs.AddLogMsg(0, kind, 0, L"", text.c_str(), 0);
}

// ---------------------------------------------------------------------------------------
// Rule check

double CPelomarEngine::CheckStockRules(StockTrade_s* holding, double price, int mayQueue,
                                       int* outSell) {
  // While a part of the rules of the holding waits for the broker, its step's hold time stands
  // still (a sale by hand holding the shares does not stop it: the decision is not waiting).
  if (holding && holding->stock && holding->quantity > 0)
    m_rules.NoteSaleWaiting(holding, OrderDesk().RulesPartAwaitsBroker(*holding),
                            orv::win::GetTickCount());
  const CRuleState::Verdict_s verdict = m_rules.CheckHolding(holding, price, m_clock.CurrentHhmm());
  if (outSell) *outSell = verdict.sell ? 1 : 0;
  if (!verdict.judged) return 0.0;
  const DWORD now = verdict.now;
  // A holding whose sell ratio keeps all it has left is not sold; nor one whose sellable rest is
  // worth less than the exchange's least order (it stays as it is, said once).
  bool queueing =
      mayQueue == 1 && verdict.sell && holding->auto_trade && m_rules.SellableQuantity(holding) > 0;
  if (queueing && m_rules.BelowMinimumOrder(holding, CHoldingEdits::HoldingPrice(holding))) {
    queueing = false;
    NoteBelowMinimumOrder(holding);
  }
  if (queueing) OrderDesk().QueueSellOrder(holding, now);
  // Only a figure the status line shows: no ordering with other memory is needed. A check
  // that queued nothing is arithmetic of well under a millisecond, so the clock is read again
  // only after queueing (which locks, logs and writes the trading log).
  m_rules.NoteCheckMs(queueing ? orv::win::TickElapsed(now, orv::win::GetTickCount()) : 0);
  return verdict.rate;
}

void CPelomarEngine::NoteBelowMinimumOrder(StockTrade_s* holding) {
  double sellable = 0, minimum = 0;
  bool coin = false;
  std::string code;
  {
    CSingleLock lock(&m_viewLock, TRUE);
    if (holding->below_minimum_qty == holding->quantity) return;
    holding->below_minimum_qty = holding->quantity;
    sellable = m_rules.SellableQuantity(holding);
    minimum = CRuleState::MinOrderValue(*holding);
    code = Narrow(holding->stock->code);
    coin = holding->stock->market == kMarketCoin || holding->stock->market == kMarketCoinBtc;
  }
  const bool english = m_clock.User()->language == 1;
  const std::string qty = OrderQuantityText(sellable, coin, english ? "" : "주");
  LogAppKind(kRulesLogKind,
             Utf8ToWide(english ? StrPrintf("▶ Below the minimum order [%s] %s: worth less than "
                                            "the exchange's least order (%.0f); kept, not ordered",
                                            code.c_str(), qty.c_str(), minimum)
                                : StrPrintf("▶ 최소 주문 금액 미만 [%s] %s: 거래소 최소 주문 "
                                            "금액(%.0f)보다 적어 주문하지 않고 남겨 둡니다",
                                            code.c_str(), qty.c_str(), minimum)));
}

StockTrade_s* COrderDesk::FindQueuedOrder(int marketKind, int cashCredit, int reverse,
                                           const wchar_t* code, int accountNo, int loanDate) {
  if (!code || !*code) return nullptr;
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.Orders().FindQueued(marketKind, cashCredit, reverse, code, accountNo, loanDate);
}

void COrderDesk::QueueSellOrder(StockTrade_s* holding, DWORD now) {
  if (m_engine.Orders().SellPassRunning()) return;
  // A holding whose last order the broker's balance has not settled is held: the broker may
  // have sold what the holding still shows.
  if (HoldingHasOpenOrder(*holding, true)) return;
  const bool allowed = m_engine.Rules().SellGateOpen(*holding, now);
  Stock_s* stock = holding->stock;
  const std::string code = Narrow(stock->code);
  const std::string name = WideToUtf8(stock->name);
  const int market = stock->market;

  if (StockTrade_s* queued = FindQueuedOrder(
          market, holding->holding_kind, holding->reverse, stock->code, holding->account_no,
          holding->loan_date)) {
    LogAppKind(kRulesLogKind,
               Utf8ToWide(StrPrintf("● 이미 등록됨...(현금/신용:%d) [%s %s] SKIP",
                                    queued->holding_kind, code.c_str(), name.c_str())));
    return;
  }
  const double seconds = CRuleState::SecondsSinceSale(*holding, now);
  if (!allowed) {
    LogAppKind(kRulesLogKind,
               Utf8ToWide(StrPrintf(
                   "* sell_signal...(현금/신용:%d) [%s %s] step(%d/%d) 아직 시간 안됨 (%.2fs)",
                   holding->holding_kind, code.c_str(), name.c_str(), holding->cur_step,
                   holding->peak_step, seconds)));
    return;
  }
  // The mode is read under the view lock, which the end of a simulation holds while it puts
  // the holdings and prices back: a decision taken on simulated prices is marked simulated.
  int simulation = 0;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    simulation = m_engine.Simulation().Mode();
    m_engine.Rules().NoteSellQueued(holding, now);
    m_engine.Orders().Enqueue(holding, QueuedOrderValue(simulation));
  }
  TradingLine_s line;
  line.order_no = L"매도타임(자동)";
  line.auto_flag = 1;
  line.sim_flag = simulation;
  line.result_code = kTradingLineQueued;
  line.result_msg = L"큐에 추가";
  line.order_qty = holding->sell_split_qty;
  line.remaining_qty = holding->quantity;
  line.total_qty = holding->quantity;
  line.buy_price = holding->avg_price;
  m_engine.Logs().WriteTradingLine(holding, stock, line);
  m_engine.SetWorkEvent(EngineWorker::kSell);
  LogAppKind(kRulesLogKind,
             Utf8ToWide(StrPrintf("▶ 주문 등록...(현금/신용:%d) [%s %s] step(%d/%d), (%.2fs)",
                                  holding->holding_kind, code.c_str(), name.c_str(),
                                  holding->cur_step, holding->peak_step, seconds)));
}

// ---------------------------------------------------------------------------------------
// Stairs

int CPelomarEngine::ResetAllStockStairs() {
  int count = 0;
  {
    CSingleLock lock(&m_viewLock, TRUE);
    count = m_rules.ResetAllStockStairs(m_stocks.Holdings());
  }
  LogAppKind(kRulesLogKind, Utf8ToWide(StrPrintf("[계단 초기화] %d 종목", count)));
  return count;
}

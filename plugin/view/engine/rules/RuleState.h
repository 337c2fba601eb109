#pragma once
// What the trading rules and the order routine keep of their own: the switches the orders read,
// automatic buying (its switch and the stocks the user put on it), the split-order base, and
// each holding's rule state: its ladder of profit steps, its step and order counters, its time
// gate and its split-sell sizing, with the rule check that moves them.
//
// Who changes what: the window thread switches automatic buying, puts stocks on or off it and
// sets the split-order base; the order routine and the auto-buy worker read. The switches and
// the base are atomics any thread reads. The auto-buy registry points at master records and
// each holding's rule state lives in its holding record: both are read and changed only under
// the view lock (the lock that guards those records), which the members below that take a
// holding or touch the registry expect the caller to hold. Only this part writes a holding's
// rule state; readers on other threads get the holding's row copied under the lock. The rule
// values of the configuration are read from the engine's live record, under the same lock.

#include <atomic>
#include <cstdint>
#include <string>

#include "shared/StockOption.h"
#include "shared/StockRecords.h"

class CRuleState {
 public:
  // `options` is the engine's live configuration; it outlives the part.
  explicit CRuleState(const stock_option_s& options) : m_options(options) {}
  CRuleState(const CRuleState&) = delete;
  CRuleState& operator=(const CRuleState&) = delete;

  // --- The order routine's switches (any thread; they keep the view's defaults) ---
  // The buy or sell sound of an order that asks for one.
  bool AlertSoundOn() const { return m_alertSound.load() != 0; }
  // The host's notice of a user order.
  bool NoticesOn() const { return m_notices.load() != 0; }
  // The market a user's buy goes to.
  int DefaultBuyMarket() const { return m_defaultBuyMarket.load(); }
  // Credit sells repay the earliest loans (condition "99") instead of the loan of their date.
  bool LongCreditCondition() const { return m_longCreditCondition.load() != 0; }

  // --- Automatic buying ---
  // The switch (any thread).
  bool AutoBuyOn() const { return m_autoBuyOn.load() != 0; }
  void SetAutoBuy(bool on) { m_autoBuyOn.store(on ? 1 : 0); }
  // The stocks on automatic buying, by code (view lock). The registry only points at master
  // records; the master list frees them.
  const StockViewMap& AutoBuyRegistry() const { return m_autoBuyRegistry; }
  void RegisterAutoBuy(Stock_s* stock) { m_autoBuyRegistry.emplace(stock->code, stock); }
  void UnregisterAutoBuy(const std::wstring& code) { m_autoBuyRegistry.erase(code); }
  bool AutoBuyRegistered(const std::wstring& code) const {
    return m_autoBuyRegistry.find(code) != m_autoBuyRegistry.end();
  }
  void ClearAutoBuyRegistry() { m_autoBuyRegistry.clear(); }

  // --- The split-order base (10,000-won units; any thread reads, the window thread sets) ---
  static constexpr int kSplitBaseMin = -50;
  static constexpr int kSplitBaseMax = 1000;
  int SplitOrderBase() const { return m_splitOrderBase.load(); }
  // Keeps `units` brought into kSplitBaseMin..kSplitBaseMax; answers the value kept.
  int SetSplitOrderBase(int units);

  // --- The domestic close (local HHMM) the close-out windows are measured from: the end of
  // the last domestic session; the trading tick sets it, the rule check reads it ---
  void SetDomesticClose(int hhmm) { m_domesticCloseHhmm.store(hhmm); }
  int DomesticClose() const { return m_domesticCloseHhmm.load(); }

  // --- The rule byte a balance read that found holdings last handed them (any thread; the
  // account worker notes it) ---
  uint8_t AppliedRuleByte() const { return m_appliedRuleByte.load(); }
  void NoteAppliedRuleByte(uint8_t ruleByte) { m_appliedRuleByte.store(ruleByte); }

  // --- The rule check (view lock) ---
  struct Verdict_s {
    double rate = 0;      // the profit rate (0 for a holding not judged)
    bool sell = false;    // the rules ask for a sale
    bool judged = false;  // false for a holding the check leaves alone
    DWORD now = 0;        // the tick the check judged at
  };
  // The rule check of one holding at `price` and local time `hhmm` (0 before the trading tick
  // read the clock): profit rate, step, peak and the sell decision. A holding without stock,
  // quantity or price, or one sold out, is not judged (and the clock is not read for it).
  Verdict_s CheckHolding(StockTrade_s* holding, double price, int hhmm);
  // The time gate of a queued sale: open for a holding with no sale yet (never sold, or its
  // gates opened), when the profit rate climbed a point above the rate of the last sale, or
  // when the configuration's minimum gap passed since it (measured across the tick's wrap).
  bool SellGateOpen(const StockTrade_s& holding, DWORD now) const;
  // Seconds from the holding's last sale (tick 0 with no sale yet) to `now`, across the tick's
  // wrap, for the log lines.
  static double SecondsSinceSale(const StockTrade_s& holding, DWORD now);
  // A sale the rule check queued: the holding's order counters and its time gate. It counts in
  // its step only once the sell pass has placed it.
  void NoteSellQueued(StockTrade_s* holding, DWORD now);
  // Whether a sale of the holding waits for the broker now (its open order): the step's hold
  // time stands still while it does.
  void NoteSaleWaiting(StockTrade_s* holding, bool waiting, DWORD now);
  // A sale the sell pass sent (or tried to send): the time gate starts again, and a placed one
  // counts in its step (each sale once: the step's limit is a number of sales).
  void NoteSellSent(StockTrade_s* holding, DWORD now, bool placed);
  // The duration (ms) of the last rule check that queued a sale (0 for one that queued none);
  // any thread reads it.
  uint32_t LastCheckMs() const { return m_lastCheckMs.load(std::memory_order_relaxed); }
  void NoteCheckMs(uint32_t ms) { m_lastCheckMs.store(ms, std::memory_order_relaxed); }

  // --- Each holding's ladder and counters (view lock) ---
  // A holding not yet checked takes its step values (stop-loss, minimum take-profit, step
  // width, sell ratio) once; a value the user sets afterwards is then never replaced by them.
  void TakeOverStepValues(StockTrade_s* holding);
  // Rebuilds the ladder's thresholds, upper bounds and text; with reset clears the orders in
  // this step and every step's order values. Answers 1.
  int BuildStockLadder(StockTrade_s* holding, int reset);
  // The view's ladder recompute: stores the step width (the option's below 1.0) and decides
  // the first-band correction, then rebuilds when the holding is marked or `force` is set.
  int RecomputeStockLadder(StockTrade_s* holding, double stepWidth, double correction, int force);
  // The ladder with step prices from the step base price (the stop-loss validation): the
  // ladder's thresholds and text as BuildStockLadder lays them, the wide steps by the
  // configuration's wide-step factor.
  int ComputeStockStairs(StockTrade_s* holding, int reset);
  // Current, previous and peak step become -1; every step's order values and flag are cleared.
  void ResetStockStairs(StockTrade_s* holding);
  // Automatic trading switched: the holding's order counts start again.
  void RestartOrderCounts(StockTrade_s* holding);
  // The next sale or buy of the holding waits for no time gate.
  void OpenTimeGates(StockTrade_s* holding);
  // What the rule check, the queueing and the sell pass wrote into a holding, copied from
  // `from` (the price simulation notes it and puts it back); the ladder's thresholds (the
  // user's settings) stay, only the steps' orders are copied.
  static void CopyRuleState(StockTrade_s& to, const StockTrade_s& from);
  // A new market session: the step counters of every holding in `holdings` start again (as
  // ResetStockStairs). Answers the holdings reset.
  int ResetAllStockStairs(const HoldingMap& holdings);

  // --- Split-sell sizing (view lock) ---
  // CalcSplitSellQty answers the split quantity at `price` (also kept in the holding): a part
  // of what automatic sales may sell (at the stop-loss the kept share too), by `splitAmount`
  // (won; below 0 a percentage; 0 the split-order base in force), in the stock's own currency.
  // CalcSellTarget sizes and stores the remaining quantity (flags 1: also the sell balance,
  // 2: clears the sold amount, kSellTargetKeepsKept: the kept share stays as it was fixed)
  // and answers the target quantity; SetHoldingSellRatio clamps the ratio (below 5 or above
  // 100: 100), fixes the kept share on the quantity held now, resizes and answers the ratio.
  static constexpr int kSellTargetKeepsKept = 4;
  double CalcSplitSellQty(StockTrade_s* holding, double price, double splitAmount);
  double CalcSellTarget(StockTrade_s* holding, double price, int flags, int orderKind,
                        double splitAmount);
  double SetHoldingSellRatio(StockTrade_s* holding, double price, double ratio);
  // The holding's sell ratio applied again as it stands (automatic trading switched for all
  // holdings): its order bookkeeping starts again and its split is resized, but the share its
  // ratio keeps stays as it was fixed, never taken again from a quantity the sales reduced.
  // Answers the ratio.
  double ReapplyHoldingSellRatio(StockTrade_s* holding, double price);
  // The split of a holding the balance read made or whose average price moved, or whose
  // automatic trading the user switched on: sized at `price` by its own split amount (0: the
  // split-order base in force), after it took its step values. Answers the split quantity.
  double SizeSplitOfHolding(StockTrade_s* holding, double price);
  // The smallest quantity an order of the holding carries: a share for stocks, the exchange's
  // quantity step for coins (the account's agent says which).
  static double QuantityStep(const StockTrade_s& holding);
  static double QuantityStep(const Stock_s* stock, const group_info_s* account);
  // The quantity the sell ratio keeps from automatic sales: the unsold share of the quantity
  // the ratio was set on (rounded up to the quantity step), 0 at a ratio of 100. Set when the
  // ratio is sized and again when the holding has grown since (view lock).
  double KeptQuantity(StockTrade_s* holding);
  // True while the holding's profit rate is past its stop-loss rate.
  static bool StopLossReached(const StockTrade_s& holding);
  // The most an automatic sale may sell now: the quantity less what the sell ratio keeps
  // (nothing is kept from a stop-loss sale), in whole quantity steps; 0 when nothing may be
  // sold.
  double SellableQuantity(StockTrade_s* holding);
  // The quantity of the holding's next automatic sale at `price`: its split (sized at `price`
  // when it has none yet), in whole quantity steps, at least one step and at most what may be
  // sold; 0 when nothing may be sold. Where the exchange has a minimum order value, a part is
  // worth at least that, a rest worth less goes with the part, and nothing is sold when all that
  // may be sold is worth less.
  double SaleQuantity(StockTrade_s* holding, double price);
  // The least value an order of the holding may have, in its market's price currency (its
  // account's agent says; 0: none).
  static double MinOrderValue(const StockTrade_s& holding);
  // True when what an automatic sale may sell now is worth less at `price` than the least order
  // the exchange takes.
  bool BelowMinimumOrder(StockTrade_s* holding, double price);

 private:
  // The time the holding's sales waited for the broker since its step changed.
  static DWORD StepTimeWaited(const StockTrade_s& holding, DWORD now);
  // Lays the thresholds (the first-band correction widening the gap to the second step, the
  // steps after the narrow ones `wide` apart), their upper bounds and the ladder text shown in
  // the row: what the rule check judges by is what the user sees.
  static void LayLadder(StockTrade_s* holding, double wide);
  // Clears the holding's order bookkeeping and sizes its target and split (flags 3 and
  // `keepFlag`).
  void RestartSellSizing(StockTrade_s* holding, double price, int keepFlag);

  const stock_option_s& m_options;
  std::atomic<int> m_alertSound{1};
  std::atomic<int> m_notices{1};
  std::atomic<int> m_defaultBuyMarket{1};
  std::atomic<int> m_longCreditCondition{0};
  std::atomic<int> m_autoBuyOn{0};
  std::atomic<int> m_splitOrderBase{50};
  std::atomic<uint32_t> m_lastCheckMs{0};
  std::atomic<uint8_t> m_appliedRuleByte{0};
  std::atomic<int> m_domesticCloseHhmm{2000};
  StockViewMap m_autoBuyRegistry;
};

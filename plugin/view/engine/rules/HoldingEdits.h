#pragma once
// The user's edits of holdings: the holdings grid's cells and checks, the all-stock grid's
// per-stock cells, the bulk-settings controls that change many holdings at once, and the
// automatic stop-loss rate table applied to the holdings.
//
// Who changes what: the window thread (and the web services' calls, which the window thread
// serves) makes every edit. The holdings and stocks edited belong to the engine's stock lists
// and are read and changed only under the view lock, which each command here takes itself
// (questions and notices are shown without it); the part keeps no state of its own beyond the
// references it was made with. A holding is always found again by key under the lock: a balance
// reply may free it between a window's copy and the edit. Every edit raises the hand-over's
// edit count, so that an older copy of the holdings does not show the holding as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/StockListing.h"

class CPelomarEngine;
class CStockLists;
class CRuleState;
class CHoldingsHandOver;
class CDailyLogs;
class IEngineWindow;
struct stock_option_s;
struct AutoStopLossRates_s;
namespace orv::win {
class CCriticalSection;
}

class CHoldingEdits {
 public:
  // Everything handed in belongs to the engine and outlives the part. `engine` is reached for
  // the rule check (a test engine may stand in for it), the holding levels, the stock lists'
  // options and the notice lines; `window` may be null (no popups then).
  CHoldingEdits(CPelomarEngine& engine, orv::win::CCriticalSection& viewLock, CStockLists& stocks,
                CRuleState& rules, stock_option_s& options, CHoldingsHandOver& handOver,
                CDailyLogs& logs, IEngineWindow* window);
  CHoldingEdits(const CHoldingEdits&) = delete;
  CHoldingEdits& operator=(const CHoldingEdits&) = delete;

  // --- Commands from the windows, by key, applied under the view lock ---
  // Switches automatic trading of the held holding (quantity above 0) of `key`; its order
  // counts start again. False when no such holding is held.
  bool SetHoldingAutoTrade(const HoldingKey_s& key, bool on);
  // The quantity of the held holding of `key`; 0 when none is held.
  double HeldQuantity(const HoldingKey_s& key);
  // What an order of the held holding of `key` names: its account's label, cash/credit kind and
  // loan date. False when none is held.
  struct OrderTerms_s {
    std::wstring account;
    int holdingKind = 1;
    int loanDate = 0;
  };
  bool HeldOrderTerms(const HoldingKey_s& key, OrderTerms_s* out);
  // A copy of the held holding of `key` as its grid row shows it; false when none is held.
  bool SnapshotHeldHolding(const HoldingKey_s& key, HoldingRow_s* out);
  // The number of holdings of quantity above 0.
  int HeldHoldingCount();
  // Applies the step stop-loss and take-profit table to the held holding of `key` (as the
  // automatic table does: automatic trading off, ladder rebuilt and reset); `out` (when given)
  // receives the holding as it is afterwards. False when no such holding is held.
  bool ApplyStairRulesToHolding(const HoldingKey_s& key, const AutoStopLossRates_s& rates,
                                HoldingRow_s* out);
  // The holdings grid menu's 자동 매매: the held holding of `key` alone (the same stock held in
  // another account, or as cash and credit, keeps its state) starts its sell steps again, takes
  // the switch (its stock's listing flag too) and restarts its order counts. False when no such
  // holding is held.
  bool RestartHoldingAutoTrade(const HoldingKey_s& key, bool on);
  // Adds the listed stock to its market's own list (CStockLists::AddMyStock); 0 when the
  // market lists no stock of that code.
  int AddMyStockByCode(uint8_t market, const wchar_t* code, int mode, uint8_t source, bool refresh);

  // --- The automatic stop-loss rate table (StopLossRates.cpp) ---
  // Applies the rate table to every holding handed to the holdings grid under the view lock;
  // `shown` (when given) receives the rows of the holdings changed. Answers their number.
  int ApplyAutoStopLossRates(const AutoStopLossRates_s& rates, std::vector<HoldingRow_s>* shown);
  // The table applied to one holding: automatic trading off, take-profit, step width and
  // first-band correction by the band of its profit rate, the stop-loss line of its market;
  // the ladder is rebuilt and reset.
  void ApplyAutoStopLossRates(StockTrade_s* holding, const AutoStopLossRates_s& rates);

  // --- Automatic trading for all holdings (BulkSettings.cpp) ---
  // The price a holding is valued at: its stock's current price, for coins the price in the
  // holding's quote currency; 0 without a stock.
  static double HoldingPrice(const StockTrade_s* holding);
  // Step base price x (1 + stop-loss rate / 100); reverse holdings x (1 - rate / 100).
  static double StopLossPrice(const StockTrade_s* holding);
  // A holding qualifies for the all-stock switch when its price is above 0, its profit rate
  // above its stop-loss rate and its price above the stop-loss price (reverse: below it).
  static bool QualifiesForAutoTradeAll(const StockTrade_s* holding);
  // What the question before switching all holdings on reports: holdings without a price,
  // holdings whose profit rate lies between -95 and their stop-loss rate, and the first of
  // either kind, copied under the lock (the question waits for the user while the balance
  // may free that holding).
  struct AutoTradeRisks_s {
    int noPrice = 0;
    int belowStopLoss = 0;
    bool hasFirst = false;
    std::wstring firstName;
    std::wstring firstCode;
    double firstPrice = 0;
    double firstStopLossPrice = 0;
  };
  AutoTradeRisks_s CountAutoTradeRisks(const std::vector<HoldingKey_s>& holdings);
  // Both copies of the holding's automatic-trading switch (view lock). Switched off, a sale
  // queued for it is dropped: the user's switch holds from this moment.
  void SetHoldingAutoTradeSwitch(StockTrade_s* holding, bool on);
  // Switches automatic trading on or off for the qualifying holdings of `holdings`: writes the
  // trading-log line (28 on, 29 off); for each qualifying holding resets its stairs, applies
  // its sell ratio and, when its group equals `scope`, sets both automatic-trading switches,
  // clears its order times, rebuilds the ladder without reset and counts it. Switching off
  // also switches off every holding of the scope's group that does not qualify (counting those
  // that were on): none the rows name keeps trading. `qualified` (when given) receives the rows of
  // the holdings switched or refreshed as they are afterwards. Holdings are named by key: one the
  // balance freed since is skipped. Answers the count.
  int SetAutoTradeForHoldings(const std::vector<HoldingKey_s>& holdings, bool on, int scope,
                              std::vector<HoldingRow_s>* qualified);

  // --- Grid edits of one holding (GridEdits.cpp; user-interface thread) ---
  // Each checks the typed value against the holding's copy (questions and notices are shown
  // without the view lock), then applies it to the holding of `key` under the lock. An edit
  // from the holdings grid (control id 2213) also marks the whole options for saving and runs
  // the rule check of the holding.
  struct GridEdit_s {
    bool found = false;             // the holding is still held
    bool applied = false;           // the holding took a value
    double cell = 0;                // what the cell shows afterwards (the old value when refused)
    COLORREF colour = 0xFFFFFFFFu;  // the cell's new background (unchanged when 0xFFFFFFFF)
    HoldingRow_s row;               // the holding afterwards
  };
  // Stop-loss in percent as typed: a positive value is made negative; 0 and values below -100
  // mean no stop-loss (-100); at or above the current profit rate the user is asked first;
  // otherwise a value nearer 0 than 0.5 becomes -0.5.
  GridEdit_s ValidateStopLossRate(const HoldingKey_s& key, double value, int controlId);
  // Minimum take-profit in percent, refused when too near or below the current profit rate.
  GridEdit_s ValidateMinTakeProfit(const HoldingKey_s& key, double value, int controlId);
  // Split amount in won, at least the toolbar's split-order amount; re-sizes the split.
  GridEdit_s ValidateSplitAmount(const HoldingKey_s& key, double amount, int controlId);
  // Step width in percent: below 1.0 the option's width, at most 100.
  GridEdit_s ValidateStepWidth(const HoldingKey_s& key, double width, int controlId);
  // The holding's step base price, when it has none, from its average buy price (the view
  // lock held).
  static void SetStepBaseIfUnset(StockTrade_s* h);
  // An edit applied to `h` (the view lock held): marks the save and copies the holding.
  GridEdit_s AppliedEdit(StockTrade_s* h, int controlId, double cell, COLORREF colour);
  // The copy of the held holding of `key`; false when none is held.
  bool HoldingRowOf(const HoldingKey_s& key, HoldingRow_s* out);
  // The toolbar's split-order amount in won (10,000-won units x 10,000, at least 10,000).
  double SplitOrderAmountWon() const;
  // A listed stock's comment, alarm rate and alarm kind (the all-stock grid's cells); false
  // when the market lists no stock of that code. A null value is left as it is.
  bool SetStockComment(uint8_t market, const wchar_t* code, const std::wstring& comment);
  // Replaces the stock's buy/sell band text (the holdings rows show it). False without the stock.
  bool SetStockBand(uint8_t market, const wchar_t* code, const std::wstring& band);
  bool SetStockAlarm(uint8_t market, const wchar_t* code, const double* rate, const int* kind);
  // The sell ratio of the held holding of `key` (SetHoldingSellRatio); false when none is held.
  bool SetHoldingSellRatioByKey(const HoldingKey_s& key, double ratio, HoldingRow_s* out);
  // The average buy price of the held holding of `key` (only above 0), then its profit rate
  // and step (the check queues no sale).
  bool SetHoldingAvgPrice(const HoldingKey_s& key, double price, HoldingRow_s* out);
  // The holdings grid's check cells. Automatic trading of the held holding of `key`: without
  // a price it is switched off (priced false); switching on restarts its steps; its stop-loss
  // price is taken from the current price and the ladder is rebuilt; the trading log gets line
  // 24 (on) or 25 (off), "종목.자동설정".
  struct HoldingCheck_s {
    bool found = false;
    bool priced = false;
    std::wstring name;
    std::wstring code;
    double stopLossPrice = 0;
    HoldingRow_s row;
  };
  HoldingCheck_s SetHoldingAutoTradeCheck(const HoldingKey_s& key, bool on);
  // The SMS, re-buy and close-out switches of the held holding of `key`.
  enum class HoldingSwitch { kSms, kReBuy, kCloseOut };
  HoldingCheck_s SetHoldingSwitch(const HoldingKey_s& key, HoldingSwitch which, bool on);
  // The options' all-stocks close-out switch; with `holdings` every holding's close-out switch
  // too (without, each holding keeps its own).
  void SetCloseOutForAll(bool on, bool holdings);
  // Holdings the balance merge made since the last call take the options' all-stocks
  // close-out switch (so that the switch, kept with the options, holds for the holdings read
  // after a restart and for those bought later). Answers the holdings that took it on.
  int GiveNewHoldingsTheCloseOutSwitch();
  // Cell colours of the edits (COLORREF).
  static COLORREF StopLossCellColour(double rate);
  static COLORREF MinTakeProfitCellColour(double rate);
  static COLORREF SplitAmountCellColour(double amount);
  static COLORREF StepWidthCellColour(double width);
  static COLORREF SellRatioCellColour(double ratio);

  // The sell ratio of each held holding of `holdings` (SetHoldingSellRatio), its ladder
  // rebuilt; writes the trading-log line (55). Answers the holdings changed.
  int SetSellRatioForHoldings(const std::vector<HoldingKey_s>& holdings, double ratio,
                              std::vector<HoldingRow_s>* changed);
  // A take-profit or stop-loss preset for the held holdings of `holdings` (trading-log line 56;
  // 71 for a stop-loss reset to none). Take-profit mode: holdings below 10 % are left alone
  // when the value is 0 or less; relative takes the profit rate less the value when that is
  // higher. Stop-loss mode: the value below the profit rate (-100 or less: none); a holding
  // whose stop-loss already lies at or below a gaining (or deeply losing) rate is left alone.
  // Each changed holding's automatic trading takes `autoTrade`; with `autoTrade` false every
  // holding of `holdings` stops, changed or left alone. Answers the holdings changed.
  int ApplyRatePresetToHoldings(const std::vector<HoldingKey_s>& holdings, double value,
                                bool takeProfitMode, bool relative, bool autoTrade,
                                std::vector<HoldingRow_s>* changed);
  // Runs `change` on each held holding of `holdings` under the view lock (after it took its
  // step values); a holding it changed (true) has its ladder rebuilt without reset, is counted
  // and copied into `changed`.
  int ChangeHeldHoldings(const std::vector<HoldingKey_s>& holdings,
                         const std::function<bool(StockTrade_s*)>& change,
                         std::vector<HoldingRow_s>* changed);
  // A new step interval for every held stock: each drops its ladder text; one whose own
  // interval is below 1 takes the minimum take-profit option; one whose step base moved (the
  // base is its average price) or every one when `force` is set keeps the new base, takes
  // `interval` (raised to 0.5) when above 0.1 and gets its ladder rebuilt. Runs under the view
  // lock, so no rule check sees a holding half changed. Answers how many were rebuilt.
  int ApplyStepIntervalToHoldings(double interval, int force);
  // The split amount (won) and, with kind 1, the option's step width for the held holdings.
  int ApplyStopLossOptionToHoldings(const std::vector<HoldingKey_s>& holdings, int kind,
                                    double splitAmount, std::vector<HoldingRow_s>* changed);

 private:
  // The held holding of `key` (the view lock held), or null.
  StockTrade_s* FindHeldHolding(const HoldingKey_s& key) const;
  // Replaces one text of a stock's listing under the view lock; false without the stock.
  bool SetListingText(uint8_t market, const wchar_t* code, std::wstring StockListing_s::*field,
                      const std::wstring& text);
  // A user changed a holding: the hand-over's edit count goes up.
  void NoteHoldingEdit();
  // Takes the holding's sale out of the order queue, when one is queued (view lock).
  void DropQueuedSale(const StockTrade_s* holding);

  CPelomarEngine& m_engine;
  orv::win::CCriticalSection& m_viewLock;
  CStockLists& m_stocks;
  CRuleState& m_rules;
  stock_option_s& m_option;
  CHoldingsHandOver& m_handOver;
  CDailyLogs& m_logs;
  IEngineWindow* const m_window;
};

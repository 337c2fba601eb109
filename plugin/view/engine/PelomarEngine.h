#pragma once
// The trading view's engine, the coordinator of its parts: it makes them, wires them to one
// another and stops them. The parts own their state, each in its own folder: the workers'
// threads and events (workers/), the quote state (quotes/), the order book (orders/), the rule
// state (rules/), the broker sessions (sessions/), the price simulation (simulation/), the
// daily logs (logs/), the accounts (accounts/), the stock lists (lists/), the chart pass
// (charts/) and the AI request (services/). The engine keeps the view lock over the stock data,
// the trading configuration and the steps that join the parts. It knows no toolkit: it reaches
// the window side only through IEngineWindow, and its times come from the program's one clock
// (platform/win/Clock.h).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/support/Published.h"
#include "platform/win/CriticalSection.h"
#include "platform/win/Event.h"
#include "platform/win/Thread.h"
#include "plugin/services/WebServices.h"
#include "plugin/view/engine/accounts/AccountBook.h"
#include "plugin/view/engine/accounts/AccountPass.h"
#include "plugin/view/engine/charts/ChartPass.h"
#include "plugin/view/engine/lists/StockLists.h"
#include "plugin/view/engine/logs/AlertSounds.h"
#include "plugin/view/engine/logs/DailyLogs.h"
#include "plugin/view/engine/orders/OrderBook.h"
#include "plugin/view/engine/orders/TradeOrders.h"
#include "plugin/view/engine/quotes/QuoteState.h"
#include "plugin/view/engine/rules/RuleState.h"
#include "plugin/view/engine/rules/SignalModules.h"
#include "plugin/view/engine/rules/StopLossRates.h"
#include "plugin/view/engine/services/AiRequest.h"
#include "plugin/view/engine/sessions/AgentSessions.h"
#include "plugin/view/engine/sessions/BrokerLogins.h"
#include "plugin/view/engine/sessions/EngineUser.h"
#include "plugin/view/engine/sessions/MarketClock.h"
#include "plugin/view/engine/sessions/MarketSession.h"
#include "plugin/view/engine/simulation/PriceLog.h"
#include "plugin/view/engine/simulation/SimulationState.h"
#include "plugin/view/engine/window/EngineWindow.h"
#include "plugin/view/engine/window/HoldingsHandOver.h"
#include "plugin/view/engine/workers/SideThread.h"
#include "plugin/view/engine/workers/TradingTimer.h"
#include "plugin/view/engine/workers/WorkerPool.h"
#include "shared/StockOption.h"
#include "shared/StockRecords.h"

struct sqlite3;
class CStockAgentBase;
class COrderSender;
class CWebSocketQuoteThread;
struct KiwoomConditionSink_s;
struct login_info_s;
struct app_run_setting_s;

class CPelomarEngine {
 public:
  // How long StopWorkerThreads waits for the workers together.
  static constexpr DWORD kStopWaitMs = 5000;
  // How much longer the freeing of the data waits for a worker that did not stop in time.
  static constexpr DWORD kLateStopWaitMs = 30000;

  // `window` may be null (nothing reaches a window); it must outlive the engine. It is the
  // engine's one way out and is never replaced.
  explicit CPelomarEngine(IEngineWindow* window);
  // Stops the workers, closes the events, then frees the data (ReleaseEngineData). A class
  // that stands in for a worker step stops the workers in its own destructor.
  virtual ~CPelomarEngine();
  CPelomarEngine(const CPelomarEngine&) = delete;
  CPelomarEngine& operator=(const CPelomarEngine&) = delete;

  // --- Events and workers ---
  // Creates the stop event and the ten work events, unsignalled, when they do not exist yet.
  // Returns 1 when it created them, 0 when they already existed.
  int CreateEvents() { return m_pool.CreateEvents(); }
  // Closes the eleven events (after StopWorkerThreads). A second call does nothing.
  void CloseEvents() { m_pool.CloseEvents(); }
  bool HasEvents() const { return m_pool.HasEvents(); }
  // Sets / resets a worker's work event; false when the events do not exist.
  bool SetWorkEvent(EngineWorker worker);
  bool ResetWorkEvent(EngineWorker worker);
  orv::win::CEvent* WorkEvent(EngineWorker worker) const { return m_pool.WorkEvent(worker); }
  orv::win::CEvent* StopEvent() const { return m_pool.StopEvent(); }

  // The work one worker does each time its event wakes it. The body decides whether to reset
  // its event (the quote workers keep theirs set). A worker without a body resets its event
  // and waits again. Install bodies before StartWorkerThreads.
  using WorkerBody = std::function<void(CPelomarEngine&, EngineWorker)>;
  void SetWorkerBody(EngineWorker worker, WorkerBody body);

  // Starts the ten workers once (while the started flag is 0, and only when the events exist).
  // Returns the number of workers started.
  int StartWorkerThreads();
  // Clears the started and running flags, sets the stop event, waits up to kStopWaitMs for the
  // order worker's order that is out (its transfer is not cut), then up to kStopWaitMs for all
  // workers together, lets go of their handles, then closes the price, application and
  // trading logs. A second call finds nothing left to stop. Returns true when every worker and
  // the order worker ended in time.
  bool StopWorkerThreads();
  bool ThreadsStarted() const { return m_pool.Started(); }
  bool ThreadsRunning() const { return m_pool.RunningFlag()->load() != 0; }
  // Number of workers currently running their loop.
  int RunningWorkerCount() const { return m_pool.InLoop(); }

  // --- Worker chain (Workers.cpp) ---
  // The chain's steps are the engine's own methods below (LoadMasterCodes,
  // QueryAccountsAndBalances, QueryHeldStockCharts, RunQuotePass, RunSellPass); they are
  // virtual only so a test engine can stand in for one.
  // Gives every worker its step of the chain (the constructor does this).
  void InstallWorkerBodies();
  // The HTTP handle of a running worker (null for the simulation worker and when stopped).
  // Only that worker may use it.
  CURL* WorkerCurl(EngineWorker worker) const { return m_pool.Curl(worker); }
  // The account step: runs the account and balance query, stores the tick as the last account
  // query, logs "> 계좌 조회 수행 완료 (종목수 : %d)" (kind 4) and answers the query's result.
  int AccountStep(CURL* curl, int accountsEmpty, int* changeCount);
  // The workers' running flag, handed to the agents' polling (UpdatePrices).
  const std::atomic<int>* RunningFlag() const { return m_pool.RunningFlag(); }
  bool IsRunning() const { return m_pool.Running(); }
  // Non-zero while a stop aborts the transfers in flight; agents read it from libcurl's
  // progress callback.
  const std::atomic<int>* AbortFlag() const { return m_pool.AbortFlag(); }
  // Stops and joins the workers without closing the logs, so agents and data can be replaced;
  // false when a worker did not end in time (then nothing it uses may be freed).
  bool SuspendWorkers();
  // Starts the workers again when SuspendWorkers stopped running ones. While one that did not
  // end in time is still out they stay due: a later resume, or the trading tick once no login,
  // log-out or market switch is under way, starts them.
  void ResumeWorkers();
  // Pauses the calling worker; a stop ends the pause at once.
  void PauseWorker(DWORD ms);

  // --- Trading timer and market session (TradingTimer.cpp; user-interface thread) ---
 private:
  // The market, session and time the tick sets, its state between ticks, the tick source and
  // the signed-in user (sessions/MarketClock.h). It holds the window pointer only.
  CMarketClock m_clock;

 public:
  CMarketClock& Clock() { return m_clock; }
  const CMarketClock& Clock() const { return m_clock; }
  // The trading tick (timer 1, once a second). False when the tick changed nothing but status-pane texts and the
  // quotes it handed to the grids (which redraw their changed cells by themselves): the window
  // side then needs no idle pass for it.
  bool OnTradingTick();
  // Every second trading tick: "%계산:%d/%d, R:%d" to the host's status pane 12.
  void ReportTimings();
  // User-interface thread: hands the quotes a pass applied to the window, once (the trading
  // tick, and at once after a pass that moved prices).
  void HandOverAppliedQuotes();

  // --- Broker sessions (sessions/BrokerLogins.h) ---
 private:
  // Makes, logs in, renews and logs out the agents (the agent map is m_sessions'). It holds a
  // reference to the engine only and its destructor touches nothing of it.
  friend class CBrokerLogins;
  CBrokerLogins m_logins{*this};

 public:
  CBrokerLogins& BrokerLogins() { return m_logins; }
  const CBrokerLogins& BrokerLogins() const { return m_logins; }
  // The broker sessions' own state (agents, roles, failed renewals, login credentials).
  CAgentSessions& Sessions() { return m_sessions; }
  // Frees the stock, holding, account and agent data (not the configuration). Call only while
  // the workers are stopped or suspended.
  void FreeStockData();

  // --- Trading configuration ---
  // The live record. Workers read it under the view lock; the window thread writes it under
  // the lock, or replaces it whole through ReplaceOptions.
  stock_option_s& Options() { return m_option; }
  // A copy of the live record, taken under the view lock (what an editor starts from).
  stock_option_s CopyOptions();
  // Puts an edited configuration in force in one step under the view lock. The broker slots'
  // instance and login flags are the engine's own and keep their live values.
  void ReplaceOptions(const stock_option_s& options);
  // Marks the live configuration for saving, under the view lock: 1 saves everything, 2 only
  // the account items; a mark already asking for a whole save stays.
  void MarkOptionsChanged(uint8_t mark);
  // Hands the stock lists what they take from the configuration: the per-stock budget (the
  // per-stock buy limit, in won) that sizes a new own-list entry, and the value every new
  // master record starts with. Call with the view lock held.
  void SyncStockListOptions();
  // Opens the plug-in's own connection to the catalogue at `utf8Path` (an open one is kept).
  // Returns 1 when a connection is open afterwards.
  int OpenOptionsDb(const std::string& utf8Path);
  sqlite3* OptionsDb() const { return m_optionsDb; }
  // Loads the configuration (application 1, site 1) over the live one and puts it in force in
  // one step under the view lock; answers what the loader answers (1 loaded, 0 none stored, -1
  // error or no connection).
  int LoadStockOption();
  // Saves by the change mark: 2 only the account items, any other non-zero value everything;
  // then clears the mark and writes the trading-log line "STK.OPT.SAVE" (kind 66). An
  // unchanged configuration saves nothing and writes nothing. Returns 0 when nothing needed
  // saving or the save succeeded, else the store's error code; a failed save keeps the mark.
  int SaveChangedStockOption();

  // --- Data ---
  orv::win::CCriticalSection& ViewLock() { return m_viewLock; }
  CStockLists& Stocks() { return m_stocks; }
  CDailyLogs& Logs() { return m_logs; }
  IEngineWindow* Window() const { return m_window; }
  // A poll list (under the view lock).
  StockViewMap& QuoteList(int index) { return m_quotes.List(index); }
  StockViewMap& SpareStocks() { return m_spareStocks; }
  HoldingViewMap& OrderQueue() { return m_orders.Queue(); }
  // The order queue, open orders, send guard, sell-pass figures and order table.
  COrderBook& Orders() { return m_orders; }
  GroupInfoMap& Accounts() { return m_accounts.Map(); }
  // The accounts and what the account passes noted of them (under the view lock).
  CAccountBook& AccountBook() { return m_accounts; }
  // The price simulation's series (the simulation worker's while a run is armed or ending).
  const CPriceSeries& PriceSeries() const { return m_priceSeries; }
  std::vector<AlertSound_s>& AlertSounds() { return m_alertSounds; }

  // The agent map: key = market kind << 16 | broker id << 8 | instance.
  static uint32_t MakeAgentKey(uint8_t marketKind, uint8_t brokerId, uint8_t instance) {
    return CAgentSessions::MakeKey(marketKind, brokerId, instance);
  }
  CAgentSessions::AgentList Agents() const { return m_sessions.Agents(); }
  CStockAgentBase* FindAgent(uint32_t key) const { return m_sessions.Find(key); }

  // Folders and the CA file handed to the agents.
  void SetProgramFolder(const std::wstring& folder) { m_programFolder = folder; }
  const std::wstring& ProgramFolder() const { return m_programFolder; }
  // The folder of the monitoring view's real-time search logs: "<program folder>logs/".
  std::string RealTimeLogFolder() const;
  // "<program folder>Settings/cacert.pem" when that file exists, else empty. Returns the path.
  const std::wstring& ResolveCaCertPath();
  const std::wstring& CaCertPath() const { return m_caCertPath; }

  // --- Commands from the windows, by key, applied under the view lock ---
  // Switches automatic trading of the held holding (quantity above 0) of `key`; its order
  // counts start again. False when no such holding is held.
  bool SetHoldingAutoTrade(const HoldingKey_s& key, bool on);
  // The quantity of the held holding of `key`; 0 when none is held.
  double HeldQuantity(const HoldingKey_s& key);
  // A copy of the held holding of `key` as its grid row shows it; false when none is held.
  bool SnapshotHeldHolding(const HoldingKey_s& key, HoldingRow_s* out);
  // The number of holdings of quantity above 0.
  int HeldHoldingCount();
  // Applies the step stop-loss and take-profit table to the held holding of `key` (as the
  // automatic table does: automatic trading off, ladder rebuilt and reset); `out` (when given)
  // receives the holding as it is afterwards. False when no such holding is held.
  bool ApplyStairRulesToHolding(const HoldingKey_s& key, const AutoStopLossRates_s& rates,
                                HoldingRow_s* out);
  // Switches automatic trading of a listed stock (the all-stock grid's check) and of the
  // holding made for it; false when the market has no stock of that code.
  bool SetStockAutoTrade(uint8_t market, const wchar_t* code, bool on);
  // Resets the sell steps of every holding of the listed stock; false when the market lists
  // no stock of that code.
  bool ResetStairsOfStock(uint8_t market, const wchar_t* code);
  // Adds the listed stock to its market's own list (CStockLists::AddMyStock); 0 when the
  // market lists no stock of that code.
  int AddMyStockByCode(uint8_t market, const wchar_t* code, int mode, uint8_t source,
                       bool refresh);

  // --- What the windows are handed (ViewSnapshots.h), copied under the view lock ---
  HoldingsSnapshot_s SnapshotHoldings();
  // The held rows, and the stock quotes that changed since the last call or master list.
  QuotesSnapshot_s SnapshotQuotes();
  // The rows of the holdings of quantity above 0, as they are now.
  std::vector<HoldingRow_s> SnapshotHeldRows();
  // How many times the user changed a holding (its switches, levels or steps) from a window.
  // Each copy of the holdings carries the count it was made at: a copy with a smaller count was
  // made before a change the window already shows, and would show the holding as it was.
  uint64_t HoldingEdits() const { return m_holdingsHandOver.Edits(); }
  // After quotes were applied (a quote pass, pushed quotes, the simulation's end), on the thread
  // that applied them: copies what the window shows and marks it for the next tick, so that the
  // tick on the user-interface thread only hands the copy over; when prices moved, the window
  // is asked to take it at once (IEngineWindow::QuotesReady). A copy not taken yet takes the
  // newer values in.
  void PrepareQuotesForWindow();
  // After an account pass changed holdings, on the account worker: copies the holdings for the
  // next tick (which hands the copy over) and marks the refresh. Quotes copied before it leave
  // their holding rows to this newer copy.
  void PrepareHoldingsForWindow();
  MasterListSnapshot_s SnapshotMasterList();
  AccountSummarySnapshot_s SnapshotAccountSummary();
  // The chart data of one stock; false (the snapshot empty) when no list holds it.
  bool SnapshotStockChart(uint8_t market, const wchar_t* code, StockChartSnapshot_s* out);
  // The trading tick's hand-overs to the window: the copy goes to IEngineWindow, which
  // delivers it on the user-interface thread.
  void PublishHoldings();
  void PublishQuotes();
  void PublishMasterList();
  void PublishAccountSummary();
  // The chart data of one stock for the chart dialog (null when no list holds the stock).
  void PublishStockChart(uint8_t market, const wchar_t* code);

  // --- Lookups for the windows: copies made under the view lock ---
  // The stock a text names (see StockLookup); false (out left alone) when none does.
  bool FindStockCopy(uint8_t market, const std::wstring& text, StockLookup how, FoundStock_s* out);
  // The labels of the accounts in the account map's order.
  std::vector<std::wstring> AccountLabelList();
  bool HasAccountLabel(const std::wstring& label);
  // The key of the account map's first account; false without one.
  bool FirstAccountKey(uint32_t* key);
  // True while any held list names a holding.
  bool HasHeldStocks();
  // Keeps a stock the host hands over in the spare list, under its code.
  void KeepSpareStock(Stock_s* stock);

  // --- Small lookups ---
  // The account of a number compared case-insensitively; null for a null or empty number.
  group_info_s* FindAccount(const wchar_t* accountNo) const { return m_accounts.Find(accountNo); }
  // Entries of the domestic own list; with a buffer and a non-empty list writes
  // "<name>(<code>)외 총 <n>개" into it (bounded).
  int GetMyStockCount(wchar_t* buffer = nullptr, size_t bufferLen = 0);
  // 1 when a holding whose held flag (quantity above 0) is set has exactly this code.
  int IsHeldStock(const wchar_t* code) const;
  int OnMonitorStockOut(const wchar_t* code) const { return -1; }
  int IsStockLinkEnabled() const { return 0; }
  int SetLinkedStock(const wchar_t* code) const { return IsStockLinkEnabled(); }
  // A queued order of (market kind, cash/credit kind, reverse flag, code, account index);
  // null when the code is missing or empty or no such order is queued. Takes the view lock.
  StockTrade_s* FindQueuedOrder(int marketKind, int cashCredit, int reverse, const wchar_t* code,
                                int accountIndex);
  // Today's local date as "yyyymmdd".
  std::wstring FormatToday() const;
  void ClearPriceSeries() { m_priceSeries.ClearPriceSeries(); }
  void ClearAlertSounds() { m_alertSounds.clear(); }
  static int MapOrderSide(int side) { return side; }

  // --- Per-stock rules (StockRules.cpp) ---
  // The rule check of one holding at `price`: profit rate, step, sell decision and, with
  // mayQueue 1, the queued order. Answers the profit rate (0 for a holding without stock or
  // quantity). *outSell (when given) takes 1 for a sell decision, else 0.
  virtual double CheckStockRules(StockTrade_s* holding, double price, int mayQueue, int* outSell);
  // A holding's ladder, counters and split sizing change through Rules() (the view lock held).
  // Applies the rate table to every holding handed to the holdings grid under the view lock;
  // `shown` (when given) receives the rows of the holdings changed. Answers their number.
  int ApplyAutoStopLossRates(const AutoStopLossRates_s& rates, std::vector<HoldingRow_s>* shown);
  // The table applied to one holding: automatic trading off, take-profit, step width and
  // first-band correction by the band of its profit rate, the stop-loss line of its market;
  // the ladder is rebuilt and reset.
  void ApplyAutoStopLossRates(StockTrade_s* holding, const AutoStopLossRates_s& rates);
  // The stair reset of a new market session: the step counters of every holding start
  // again; logs "[계단 초기화] %d 종목"; answers the number.
  virtual int ResetAllStockStairs();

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
  // Both copies of the holding's automatic-trading switch (view lock).
  static void SetHoldingAutoTradeSwitch(StockTrade_s* holding, bool on);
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
    bool found = false;      // the holding is still held
    bool applied = false;    // the holding took a value
    double cell = 0;         // what the cell shows afterwards (the old value when refused)
    COLORREF colour = 0xFFFFFFFFu;  // the cell's new background (unchanged when 0xFFFFFFFF)
    HoldingRow_s row;        // the holding afterwards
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

  // 1 while a sell pass runs (the rule check queues nothing then).
  bool SellPassRunning() const { return m_orders.SellPassRunning(); }

  // --- Sell pass and orders (SellPass.cpp) ---
  // Drains the order queue and places one order per queued holding, 100 ms apart; reports
  // the orders to the web server. Answers the number of orders placed.
  virtual int RunSellPass(CURL* curl);
  // One order through the account's agent, with its log lines, sound and history row.
  // Answers the agent's result (-1 when no agent was called, -307 while the simulation runs).
  int SendTradeOrder(CURL* curl, const TradeOrderArgs_s& args, TradeOrderResult_s* out);
  // An order of the order panel or dialog: the per-order limit cuts the quantity
  // (*quantityCut takes the cut), then SendTradeOrder. -998 without a stock. *outNotice takes
  // the notice text.
  int PlaceUserOrder(CURL* curl, int market, const wchar_t* accountNo, Stock_s* stock,
                     double* quantityCut, int side, int cashCredit, int intValue, double price,
                     double quantity, int orderNumber, TradeOrderResult_s* out,
                     std::wstring* outNotice);
  // How long after an order the broker's balance is trusted to show it: a balance read that
  // begins later settles the order. A broker's "send again" refusal is answered once, after
  // the retry pause.
  static constexpr int64_t kOrderSettleMs = 10000;
  static constexpr DWORD kOrderRetryPauseMs = 1000;
  // A holding's identity as text: broker, account, cash/credit kind, loan date, kind, code.
  static std::string OpenOrderKey(const StockTrade_s& holding);
  // The local wall time in ms since 1970 (the program clock), which open orders are dated by.
  static int64_t WallClockMs();
  // A user's order of a held stock whose outcome is unknown: kept and stored as an open order
  // of the holding, which the rules and the sell pass then leave alone until a balance read
  // settles it, as they do for a sale of their own.
  void HoldUnknownUserOrder(const OpenOrder_s& order) { RecordOpenOrder(order); }
  // The money-log line of one order (52 fields).
  std::wstring FormatMoneyLogLine(const StockTrade_s& holding, double orderQty, int side,
                                  const TradeOrderResult_s& order) const;
  // The history row of an order: from a holding when given, else from the stock.
  // `quote` is the stock's price as ReadStockPrice took it.
  OrderHistoryRow_s MakeOrderHistoryRow(const StockTrade_s* holding, const Stock_s* stock,
                                        int side, int intValue, bool credit, double quantity,
                                        double price, const StockPriceCopy_s& quote) const;
  // The stock's price fields, read under the view lock (zeros without a stock).
  StockPriceCopy_s ReadStockPrice(const Stock_s* stock);
  // The switches the orders read, automatic buying, the split-order base and each holding's
  // rule state with the rule check (RuleState.h).
  CRuleState& Rules() { return m_rules; }
  const CRuleState& Rules() const { return m_rules; }

  // --- Order table (OrderTable.cpp) ---
  // Opens the plug-in's own connection to "data.db" and creates WX_STOCK_ORDER when missing.
  // Answers 1 when a connection is open afterwards; 0 for a file that cannot be opened or is
  // damaged (SQLite's words in *problem, when given).
  int OpenDataDb(const std::string& utf8Path, std::string* problem = nullptr);
  sqlite3* DataDb() const { return m_orders.Db(); }
  // Records one order; answers its idx, 0 on failure or without a connection. An order not
  // recorded is never dropped silently: it goes to the application log and the host's notice.
  int InsertStockOrder(const StockOrderInsert_s& order);
  // Orders that could not be recorded since start.
  int UnrecordedOrders() const { return m_orders.Unrecorded(); }
  // Appends every row of WX_STOCK_ORDER; answers the number read.
  int ReadStockOrders(std::vector<StockOrderRecord_s>* out);

  // The holdings-sync worker (started and stopped with the others); null while stopped or
  // when no maker was plugged in.
  IEngineSideWorker* HoldingsSync() const { return m_holdingsSync.get(); }
  // The worker of the order dialogs' orders (OrderSender.cpp; started and stopped with the
  // others); null before the first start.
  COrderSender* OrderSender() const { return m_orderSender.get(); }

  // --- Web services (CafeWorker.cpp) ---
  // What the engine offers the web services; they keep it for the engine's life.
  EngineServiceCalls_s ServiceCalls();
  // The web services the workers run (the cafe downloads, the holdings sync, the AI chat),
  // plugged in once on the user-interface thread before the workers first start; false (and
  // nothing taken) once they have started or services were plugged in before.
  bool PlugWebServices(EngineWebServices_s services);
  // Stocks in the master list (under the view lock).
  size_t MasterStockCount();

  // --- Teardown ---
  // Frees the data: price series, order queue, holdings, spare, held, watch and quote maps,
  // own lists, accounts, agents, cafe maps, master list, the configuration, the alert sounds,
  // and closes the catalogue connection. Every step empties what it frees, so a second run
  // does nothing. Call after the workers were stopped: a worker still out is waited for up to
  // kLateStopWaitMs more, and when it is out even then nothing is freed (the data is left to
  // the process's end, and the log says so). Answers whether the data was freed.
  bool ReleaseEngineData();
  // Waits up to `timeoutMs` of real time for every worker and the order worker's thread to be
  // out of their loops; true when none is out.
  bool WaitForLateWorkers(DWORD timeoutMs);
  // A worker or the order worker's thread is out: nothing they use may be freed or replaced.
  bool WorkersOut() const;

  // --- Master codes (MasterCodes.cpp; master-code worker) ---
  // Loads the master list of every market through the agents; answers the master list's
  // size. The all-stock grid is rebuilt on the user-interface thread: this sets the rebuild
  // request the tick serves (a changed count or `force` always asks for it).
  virtual int LoadMasterCodes(CURL* curl, int previousCount, int force);
  // The all-stock web-quote step: one log line; answers 0.
  int LogAllStockWebQuery();
  // Starts the code-update thread, which posts WM_USER+0x1F5 when it ends; false when one is
  // already out or it could not start. JoinCodeUpdateThread (on that message) joins it.
  bool StartCodeUpdateThread();
  void JoinCodeUpdateThread();
  bool CodeUpdateRunning() const;
  // Asks the code-update thread to stop and waits up to `timeoutMs` for it; true when it
  // ended (or none ran). A thread that did not end in time is let go and ends by itself.
  bool StopCodeUpdateThread(DWORD timeoutMs);
  // The portal's exchange-wide stock lists for the board, downloaded on a thread of their own
  // after the master codes, beside the account and quote steps (about 60 requests, up to 20 s
  // each, that trading does not wait for). A newer download ends one still under way, as do a
  // stop and a suspension of the workers. False when it could not start.
  bool StartForeignListDownload();
  bool ForeignListDownloadRunning() const;
  // Ends the download (at its next progress report) and waits up to `timeoutMs` for it; true
  // when it ended or none ran.
  bool JoinForeignListDownload(DWORD timeoutMs);
  // The AI-analysis stock (a copy of its key) and the worker's wake; the auto-buy switch.
  void RequestAiAnalysis(uint8_t market, const std::wstring& code);
  void SetAutoBuy(bool on);
  bool AutoBuyOn() const { return m_rules.AutoBuyOn(); }
  // --- AI analysis (AiAnalysis.cpp; AI worker) ---
  // One analysis of the requested stock with the worker's handle: its day and minute candles,
  // investor trend and (through the data agent) short selling, the envelope of the day closes,
  // the prompt sent to the chat service of the settings; the answer is uploaded as the
  // members' AI comment and shown in the order dialog's analysis page (without an answer when
  // none came). Nothing while one runs or without a stock. Answers 0.
  int RunAiAnalysis(CURL* curl);
  bool AiBusy() const { return m_ai.Busy(); }
  // The last answer (empty when the last run got none) and the tokens counted so far.
  std::wstring AiAnswer() const { return m_ai.Answer(); }
  int AiTokensTotal() const { return m_ai.TokensTotal(); }

  // --- Automatic buying and signal modules (AutoBuy.cpp; auto-buy worker) ---
  CSignalModules& SignalModules() { return m_signals; }
  // The option block handed to the signal module.
  SignalOptions_s SignalOptions();
  // One detection pass over `list`: each named stock's envelopes and the module's buy signal;
  // candidates (signal 1) with the auto-buy flag, on the registry and not detected within the
  // minimum time between detections are logged "▶ [자동매수 검출-등록] ..." (kind 4) and
  // stamped. Without a buy-signal entry nothing becomes a candidate. Answers the number logged.
  int RunAutoBuyPass(CURL* curl, StockViewMap& list);
  // The module's buy signal for one stock at `position` of a pass: its envelopes are computed
  // and stored, and the module's score and second value kept in the stock. Answers the signal,
  // or -1 when no module answered.
  int AnalyseBuySignal(int position, Stock_s* stock, const SignalOptions_s& options,
                       double* outScore);
  // The worker's loop: passes 500 ms apart while running and the switch is on.
  void RunAutoBuyWorker(CURL* curl);
  // Puts a master stock on (or takes it off) automatic buying: its flag, the domestic
  // auto-buy list and the registry. 0 when the market lists no such stock.
  int SetAutoBuyStock(uint8_t market, const wchar_t* code, bool on);
  const StockViewMap& AutoBuyRegistry() const { return m_rules.AutoBuyRegistry(); }
  // Empties the domestic own list and the domestic auto-buy list (which the auto-buy pass
  // scans): their stocks leave automatic buying and the registry, and leave the domestic poll
  // list unless still held or selected. Without `force` nothing happens while neither list
  // changed since it was saved (both are empty). Answers the stocks taken off.
  int ClearMyStockList(bool force);
  // The module's trade signal; -1 without a module or trade-signal entry.
  int CalcTradeSignal(int kind, bool flag, const double (&params)[kSignalParamCount],
                      double* outResult);

  // --- Price simulation (PriceSimulation.cpp; simulation worker) ---
  // The mode (0 none, 1 price-log replay, 2 change rates) is the simulation part's own
  // (m_simulation); readers take it through SimulationMode().
  static constexpr int kSimulationReplay = 1;
  static constexpr int kSimulationRates = 2;
  static constexpr int kSimulationStartHhmm = 859;
  static constexpr double kSimulationSpeedDivisor = 3.0;
  // Replay gaps of this length or more are not waited for.
  static constexpr DWORD kSimulationMaxGapMs = 60000;
  static constexpr DWORD kSimulationRateStepMs = 1500;
  // Arms a run of `mode` over `path` (mode 2 reads its change rates first): notes every
  // holding's rule state, sets the mode and wakes the simulation worker. Answers the number of
  // records or rates the run will use (mode 1: 1 when armed), 0 when a run is already set or
  // still ending, or mode 2 read no rate.
  int ArmPriceSimulation(int mode, const std::string& path);
  // Ends a run, from any thread, at once: under the view lock the holdings' rule state and the
  // simulated prices are put back, the orders queued on simulated prices leave the queue and
  // the mode drops to 0; the trading log gets "가격 시뮬레이션 해제" (kind 65). The worker wakes
  // from its pause and leaves its loop.
  void StopPriceSimulation();
  // One run of the armed mode.
  void RunPriceSimulation();
  // The simulation worker's step: busy while RunPriceSimulation runs.
  void RunSimulationStep();
  int SimulationMode() const { return m_simulation.Mode(); }
  // True until the worker is out of its run (a stop drops the mode at once; the worker leaves
  // its loop a moment later, and no new run is armed before).
  bool SimulationBusy() const { return m_simulation.Busy(); }
  // Progress of the run in percent, and the record being replayed / the record count.
  double SimulationProgress() const { return m_simulation.Progress().load(); }
  int SimulationPosition() const { return m_simulation.Position().load(); }
  int SimulationCount() const { return m_simulation.Count().load(); }

  // --- Accounts and balances (accounts/AccountPass.h) ---
  // The worker chain's account step; it runs the account pass.
  virtual int QueryAccountsAndBalances(CURL* curl, int accountSwitch, uint32_t* outTotal,
                                       int popupSwitch) {
    return m_accountPass.QueryAccountsAndBalances(curl, accountSwitch, outTotal, popupSwitch);
  }
  CAccountPass& AccountPass() { return m_accountPass; }
  const CAccountPass& AccountPass() const { return m_accountPass; }

 private:
  // The account pass holds a reference to the engine only and its destructor touches nothing
  // of it.
  friend class CAccountPass;
  CAccountPass m_accountPass{*this};

 public:
  // --- Quote polling (QuotePass.cpp; quote workers) ---
  // One quote pass of market 1, 2 or 9: answers the tick at which it started, or 0 when the
  // running flag dropped during the pass. It sets the quotes-applied flag after applying.
  virtual DWORD RunQuotePass(CURL* curl, int market);
  // Prices every holding, runs the rule check, sums the account totals; answers the number of
  // holdings. Any out pointer may be null.
  int ApplyQuotesToHoldings(double* outBuy, double* outDay, double* outProfit, int ruleArg,
                            int* outRowsChanged, int redraw);
  // Merges the own, held and auto-buy lists into the poll lists (selector 0 all, 1, 2, 9, 10)
  // under the view lock when a list changed or with force; answers the stocks merged.
  int RebuildQuoteLists(int selector, int force);
  // The stock the user last selected (polled with its market's list); an empty code or a
  // stock the master list lacks clears it. Answers what RebuildQuoteLists answers for the
  // stock's market.
  int SetCurStock(uint8_t market, const wchar_t* code);
  void MarkQuoteListsChanged() { m_quotes.MarkListsChanged(); }
  // Asks for the stock grids to be rebuilt and merges the changed own lists into the poll
  // lists at once (after the split-buy board saved its stocks).
  void RefreshAllStockGrids() {
    m_gridRebuildRequest.store(1);
    MarkQuoteListsChanged();
    RebuildQuoteLists(0, 0);
  }
  double TotalValuation() const { return m_quotes.TotalValuation(); }
  // The quote part's own state: poll lists, polling, passes, the quotes handed to the window,
  // the real-time client and its condition searches.
  CQuoteState& Quotes() { return m_quotes; }
  const CQuoteState& Quotes() const { return m_quotes; }

  // --- Real-time quotes (WebSocketQuotes.cpp) ---
  // Starts (start 1) the quote client of the agent's broker over its WebSocket host, or, when
  // one runs, hands it the domestic quote list again; with start 0 ends it. 1 while a client
  // runs; 0 for a broker without a quote stream or an agent without a token.
  int StartQuoteWebSockets(CStockAgentBase* agent, int start);
  // Makes and starts the agent's quote client on the address `url` answers with the agent's
  // key, secret and token and the market code `division`, or hands a running one `targets`;
  // start 0 stops and drops it. 1 while a client runs.
  int StartQuoteThread(CStockAgentBase* agent, int start, const std::function<std::string()>& url,
                       const char* division, StockViewMap* targets);
  // A fresh client for a new login: the one of an earlier login ends first.
  int RestartQuoteWebSockets(CStockAgentBase* agent);
  bool QuoteStreamRunning() const { return m_quotes.StreamRunning(); }
  // The broker's condition searches as the monitoring view takes them (QuoteState.h). Called
  // on the quote thread; setting a feed (an empty one to remove it) waits for a call under way.
  using ConditionFeed_s = QuoteConditionFeed_s;
  void SetConditionFeed(ConditionFeed_s feed) { m_quotes.SetConditionFeed(std::move(feed)); }
  // The user's condition searches as the broker's stream last listed them: name -> number
  // (empty before any list). Any thread.
  std::map<std::wstring, int> ConditionMap() { return m_quotes.ConditionMap(); }
  // Stops the broker's condition searches and starts them anew from a fresh list; false when
  // no stream that runs condition searches is logged in.
  bool RestartConditionSearches();

  // --- Held-stock charts (HeldCharts.cpp; chart worker) ---
  virtual int QueryHeldStockCharts(CURL* curl);
  int QueryStockListCharts(CURL* curl, uint8_t market, CStockAgentBase* agent, StockMap* list);
  // The data agent while it is still one of the view's agents (null otherwise).
  CStockAgentBase* LiveDataAgent() const;
  // Calls counted by QueryStockListCharts/QueryHeldStockCharts (GetChartData + GetBuyTrendData).
  int ChartRequestCount() const { return m_charts.Requests(); }

  // The view's popup-mode byte: popups show only when one of its three low bits is set.
  std::atomic<int> m_popupMode{7};
  // The user's new-buy auto-sell switch (check 2239): 1 puts a stock newly entering the balance
  // after an agent's first pass under automatic trading. Read by the account worker.
  std::atomic<int> m_newHoldingAutoTrade{0};

  // --- Shared flags ---
  std::atomic<uint8_t> m_gridRebuildRequest{1};
  std::atomic<uint8_t> m_gridUpdatePending{0};
  std::atomic<uint8_t> m_redrawPending{0};
  std::atomic<uint32_t> m_lastAccountQueryTick{0};
  std::atomic<int> m_masterCodeCount{0};

 private:
  // Replaces one text of a stock's listing under the view lock; false without the stock.
  bool SetListingText(uint8_t market, const wchar_t* code, std::wstring StockListing_s::*field,
                      const std::wstring& text);
  // The held-stock chart pass's own state (HeldCharts.cpp).
  CChartPass m_charts;

 public:
  // The chart pass (its state is one of kChartPass... below); only the master-code and chart
  // workers' steps and a log-out change it.
  CChartPass& ChartPass() { return m_charts; }
  const CChartPass& ChartPass() const { return m_charts; }
  std::atomic<int> m_accountRefresh{0};  // set by the account worker, consumed by the tick
  // Set after every account pass; the tick hands the account summary over.
  std::atomic<int> m_accountSummaryDue{0};
  std::atomic<uint32_t> m_lastCafeListTick{0};

 private:
  // The price simulation's own state (PriceSimulation.cpp).
  CSimulationState m_simulation;

 public:
  // The simulation's state: its mode is read by the rules, the sell pass and the agents, and
  // only arming and ending a run change it (under the view lock).
  CSimulationState& Simulation() { return m_simulation; }
  const CSimulationState& Simulation() const { return m_simulation; }
  std::atomic<int> m_signedInUser{0};     // the host's user index, as the tick last read it
  std::atomic<int> m_tokenRenewal{0};  // set by the tick, served by the account worker
  // Duration (ms) of the last grid value refresh (the rule check's is the rule part's).
  std::atomic<uint32_t> m_gridRefreshMs{0};
  static constexpr int kChartPassNone = CChartPass::kNone;
  static constexpr int kChartPassRunning = CChartPass::kRunning;
  static constexpr int kChartPassDone = CChartPass::kDone;
  // A trading-log line that names no stock: `text` stands in the name and result columns.
  void WriteNoticeTradingLine(int code, const wchar_t* text);

 private:
  // The held holding of `key` (the view lock held), or null.
  StockTrade_s* FindHeldHolding(const HoldingKey_s& key) const;
  // What a worker runs when its event wakes it: its body, or (without one) a reset of its event.
  void WakeWorker(EngineWorker worker, orv::win::CEvent& own);
  // One wake of a worker: the step of its row in the chain.
  void RunWorkerStep(EngineWorker worker, CURL* curl);
  void RunQuoteCycle(CURL* curl, int market);
  // Sets the stop event and joins the workers; clears the abort flag when all ended.
  bool JoinWorkers();
  // Both true when they changed more than status-pane texts (see OnTradingTick).
  bool ThirtySecondBlock(DWORD now);
  bool CheckTokens(DWORD now);
  // The account worker's part of a token renewal the tick asked for: waits for the quote
  // passes in flight, logs the due agents in again, turns polling back on, hides the popup.
  void RenewDueLogins(CURL* curl);
  // The quote stream of the agent, if it has one, sends the agent's current token from now on.
  void RenewQuoteStreamToken(const CStockAgentBase& agent);
  // A changed holding's sell steps rebuilt from its new levels (switch a: reset).
  void RecomputeSellSteps(StockTrade_s* holding, int switchA);
  // Waits (bounded) until no quote pass is in flight.
  void WaitForQuotePasses(DWORD limitMs);
  // True when the user's interface language is English (the window's choice).
  bool EnglishInterface() const { return m_window && m_window->InterfaceLanguage() == 1; }
  void LogApp(const std::wstring& text);
  void ReportUnrecordedOrder(const StockOrderInsert_s& order, const std::string& why);
  // The order-table row of an order SendTradeOrder handled: one for an order the broker
  // placed or may have placed (outcome unknown, said so in its comment), and one marked as
  // simulated for an order the price simulation held back; none for an order refused or not
  // sent.
  // `stockPrice` is the stock's price the order read (a market order's row price).
  void RecordOrderRow(const TradeOrderArgs_s& args, const StockTrade_s* values,
                      const TradeOrderResult_s& result, double stockPrice);
  void LogAppKind(DWORD kind, const std::wstring& text);
  // Rule-check helpers (StockRules.cpp).
  void QueueSellOrder(StockTrade_s* holding, DWORD now);
  // Open orders (SellPass.cpp, OrderTable.cpp). RecordOpenOrder keeps and stores one;
  // OpenOrderPasses gives the balance-pass marks of their holdings before a balance read;
  // SettleOpenOrders settles those the read begun at `readStartMs` settles and answers how
  // many. True when the holding has an open order (the view lock held); with `askSettle`
  // the account step is asked once for the settling read when the order is due.
  void RecordOpenOrder(const OpenOrder_s& order);
  std::map<std::string, uint32_t> OpenOrderPasses();
  int SettleOpenOrders(int64_t readStartMs, const std::map<std::string, uint32_t>& passesBefore);
  bool HoldingHasOpenOrder(const StockTrade_s& holding, bool askSettle);
  void StoreOpenOrder(const OpenOrder_s& order);
  void DeleteStoredOpenOrder(const std::string& key);
  int LoadOpenOrders();
  // The log text of the user's language (the run settings' language 1 is English).
  const char* UserText(const char* korean, const char* english) const;
  // Pushed prices were written into records: the holdings are valued and checked again.
  void ApplyPushedQuotes();
  // The quote worker's repeated start of the primary agent's quote client.
  void RefreshQuoteStream();
  void StartHoldingsSync();
  void StopHoldingsSync();
  void StartOrderSender();
  // The order worker's thread is out (running, or finishing an order after a stop).
  bool OrderSenderOut() const;
  // Logs, to the application log and the standard error stream, a line about workers that
  // did not end in time.
  void LogLateWorkers(const std::wstring& text);
  std::unique_ptr<COrderSender> m_orderSender;

  // Declared first: the stock lists keep a reference to it, and it outlives all users.
  orv::win::CCriticalSection m_viewLock;
  IEngineWindow* m_window;

  stock_option_s m_option;
  sqlite3* m_optionsDb = nullptr;

  std::wstring m_programFolder;
  std::wstring m_caCertPath;

  // The agents, their roles, failed token renewals and the login credentials.
  CAgentSessions m_sessions;
  // The accounts and their notes, under the view lock.
  CAccountBook m_accounts;
  // The poll lists, polling, the quotes handed to the window (SnapshotQuotes sends only what
  // changed since) and the real-time client.
  CQuoteState m_quotes;
  // The copy PrepareHoldingsForWindow made for the next tick and HoldingEdits, raised under
  // the view lock by every change a user makes to a holding (window/HoldingsHandOver.h).
  CHoldingsHandOver m_holdingsHandOver;
  void NoteHoldingEdit() { m_holdingsHandOver.NoteEdit(); }
  CStockLists m_stocks;
  StockViewMap m_spareStocks;
  // The orders' bookkeeping: the holdings waiting for the sell pass (they belong to the
  // holdings map) and the open orders under the view lock, the send guard, the sell pass's
  // figures and the order table under their own locks.
  COrderBook m_orders;
  CPriceSeries m_priceSeries;
  std::vector<AlertSound_s> m_alertSounds;
  CDailyLogs m_logs;

  // The ten workers' events, threads and shared flags (workers/WorkerPool.h).
  CWorkerPool m_pool;
  // The worker chain: each worker's step (installed before the workers start).
  std::array<WorkerBody, kEngineWorkerCount> m_workerBodies;
  // The data was left to the process's end: a worker was still out when it was to be freed.
  bool m_dataLeftToExit = false;

  // The code update's thread (workers/SideThread.h): it goes on only while the generation it
  // began with is current, which a stop ends.
  CSideThread m_codeUpdate;
  // The foreign-list download's thread (started by the master-code worker, joined at the stop):
  // a download goes on only while the generation is the one it began with.
  CSideThread m_foreignList;
  CSignalModules m_signals;
  // The order switches, automatic buying, the split-order base and each holding's rule state
  // (it reads the configuration's rule values).
  CRuleState m_rules{m_option};
  void RunReplaySimulation(int run);
  void RunRateSimulation(int run);
  // True while `run` is the current run and nothing stopped it.
  bool SimulationGoesOn(int run) const;
  // Waits `ms`, or less when the run is stopped or the workers stop.
  void PauseSimulation(DWORD ms);
  // The view lock held: notes the stock's prices before its first simulated one.
  void NoteSimulatedStockUnderLock(const Stock_s* stock);
  // The view lock held: puts back what the run changed and drops the mode; false when no
  // simulation was on.
  bool EndPriceSimulationUnderLock();
  void ShowSimulationPopup(const wchar_t* text, const wchar_t* caption, DWORD timeoutMs);
  // The AI analysis's request, answer and token count (services/AiRequest.h).
  CAiRequest m_ai;
  std::atomic<int> m_allStockGridBusy{0};

  std::atomic<bool> m_syncRunning{false};
  // The Kiwoom client's condition sink, handing to the feed.
  KiwoomConditionSink_s ConditionSinkToFeed();
  std::unique_ptr<IEngineSideWorker> m_holdingsSync;
  // Plugged in before the workers start and never changed after; declared last, so the
  // services go first when the engine ends.
  bool m_servicesPlugged = false;
  EngineWebServices_s m_services;
};

#pragma once
// The trading view's engine, the coordinator of its parts: it makes them, wires them to one
// another and stops them. The parts own their state, each in its own folder: the workers'
// threads and events (workers/), the quote state and pass (quotes/), the order book and desk
// (orders/), the rule state, the user's holding edits and automatic buying (rules/), the broker
// sessions, log-ins and market clock (sessions/), the price simulation (simulation/), the daily
// logs (logs/), the accounts and their pass (accounts/), the stock lists and master codes
// (lists/), the chart pass (charts/), the AI analysis (services/) and the copies handed to the
// window (window/). The engine keeps the view lock over the stock data, the trading
// configuration, the worker chain and the steps that join the parts; docs/architecture.md names
// each part's owner and lock. It knows no toolkit: it reaches the window side only through
// IEngineWindow, and its times come from the program's one clock (platform/win/Clock.h).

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
#include "plugin/view/engine/charts/HeldCharts.h"
#include "plugin/view/engine/lists/MasterCodes.h"
#include "plugin/view/engine/lists/StockLists.h"
#include "plugin/view/engine/logs/AlertSounds.h"
#include "plugin/view/engine/logs/DailyLogs.h"
#include "plugin/view/engine/options/TradingConfig.h"
#include "plugin/view/engine/orders/OrderBook.h"
#include "plugin/view/engine/orders/OrderDesk.h"
#include "plugin/view/engine/orders/TradeOrders.h"
#include "plugin/view/engine/quotes/QuotePass.h"
#include "plugin/view/engine/quotes/QuoteState.h"
#include "plugin/view/engine/rules/AutoBuyPass.h"
#include "plugin/view/engine/rules/HoldingEdits.h"
#include "plugin/view/engine/rules/RuleState.h"
#include "plugin/view/engine/rules/SignalModules.h"
#include "plugin/view/engine/rules/StopLossRates.h"
#include "plugin/view/engine/services/AiAnalysis.h"
#include "plugin/view/engine/sessions/AgentSessions.h"
#include "plugin/view/engine/sessions/BrokerLogins.h"
#include "plugin/view/engine/sessions/EngineUser.h"
#include "plugin/view/engine/sessions/MarketClock.h"
#include "plugin/view/engine/sessions/MarketSession.h"
#include "plugin/view/engine/simulation/PriceLog.h"
#include "plugin/view/engine/simulation/PriceSimulation.h"
#include "plugin/view/engine/simulation/SimulationState.h"
#include "plugin/view/engine/window/EngineWindow.h"
#include "plugin/view/engine/window/HoldingsHandOver.h"
#include "plugin/view/engine/window/ViewFlags.h"
#include "plugin/view/engine/window/ViewSnapshotsPart.h"
#include "plugin/view/engine/workers/SideThread.h"
#include "plugin/view/engine/workers/TradingTimer.h"
#include "plugin/view/engine/workers/WorkerPool.h"
#include "shared/StockOption.h"
#include "shared/StockRecords.h"

struct sqlite3;
class CStockAgentBase;
class CWebSocketQuoteThread;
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
  // Ends the agents' transfers in flight (the program must end before they would); the next
  // resume of the workers clears it. Asked while a stop of the workers runs (it waits for the
  // orders that are out at the broker), the cut waits until the workers' join has ended: the
  // orders' replies arrive and their outcomes are recorded, and what follows the stop (the
  // brokers' log-out) is cut short.
  void AbortTransfers();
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
  // the lock, or replaces it whole through Config().ReplaceOptions.
  stock_option_s& Options() { return m_option; }
  // Its store: the catalogue connection, the load, the save by the change mark, copies and
  // replacement under the view lock (options/TradingConfig.h).
  CTradingConfig& Config() { return m_config; }

  // --- Data ---
  orv::win::CCriticalSection& ViewLock() { return m_viewLock; }
  CStockLists& Stocks() { return m_stocks; }
  CDailyLogs& Logs() { return m_logs; }
  IEngineWindow* Window() const { return m_window; }
  // The flags the window side and the workers set for each other (window/ViewFlags.h).
  CViewFlags& ViewFlags() { return m_viewFlags; }
  // A poll list (under the view lock).
  StockViewMap& QuoteList(int index) { return m_quotes.List(index); }
  StockViewMap& SpareStocks() { return m_spareStocks; }
  HoldingViewMap& OrderQueue() { return m_orders.Queue(); }
  // The order queue, open orders, send guard, sell-pass figures and order table.
  COrderBook& Orders() { return m_orders; }
  GroupInfoMap& Accounts() { return m_accounts.Map(); }
  // The accounts and what the account passes noted of them (under the view lock).
  CAccountBook& AccountBook() { return m_accounts; }
  std::vector<AlertSound_s>& AlertSounds() { return m_alertSounds; }

  // Folders and the CA file handed to the agents.
  void SetProgramFolder(const std::wstring& folder) { m_programFolder = folder; }
  const std::wstring& ProgramFolder() const { return m_programFolder; }
  // The folder of the monitoring view's real-time search logs: "<program folder>logs/".
  std::string RealTimeLogFolder() const;
  // "<program folder>Settings/cacert.pem" when that file exists, else empty. Returns the path.
  const std::wstring& ResolveCaCertPath();
  const std::wstring& CaCertPath() const { return m_caCertPath; }

  // --- The user's edits of holdings (rules/HoldingEdits.h; user-interface thread) ---
  // The grids' and bulk-settings controls' commands, applied under the view lock.
  CHoldingEdits& HoldingEditor() { return m_holdingEdits; }

 private:
  // It keeps only references to the members it edits and its end touches none of them, so it
  // may be made before and end after them.
  CHoldingEdits m_holdingEdits;

 public:
  // --- What the windows are handed (ViewSnapshots.h), copied under the view lock ---
  // The copies for the windows, the tick's hand-overs and the windows' lookups.
  CViewSnapshots& ViewSnapshots() { return m_viewSnapshots; }
  // How many times the user changed a holding (its switches, levels or steps) from a window.
  // Each copy of the holdings carries the count it was made at: a copy with a smaller count was
  // made before a change the window already shows, and would show the holding as it was.
  uint64_t HoldingEdits() const { return m_holdingsHandOver.Edits(); }

  // --- Small lookups ---
  int OnMonitorStockOut(const wchar_t* code) const { return -1; }
  int IsStockLinkEnabled() const { return 0; }
  int SetLinkedStock(const wchar_t* code) const { return IsStockLinkEnabled(); }
  // Today's local date as "yyyymmdd".
  std::wstring FormatToday() const;
  void ClearAlertSounds() { m_alertSounds.clear(); }
  static int MapOrderSide(int side) { return side; }

  // --- Per-stock rules (StockRules.cpp) ---
  // The rule check of one holding at `price`: profit rate, step, sell decision and, with
  // mayQueue 1, the queued order. Answers the profit rate (0 for a holding without stock or
  // quantity). *outSell (when given) takes 1 for a sell decision, else 0.
  virtual double CheckStockRules(StockTrade_s* holding, double price, int mayQueue, int* outSell);
  // A holding's ladder, counters and split sizing change through Rules() (the view lock held).
  // The stair reset of a new market session: the step counters of every holding start
  // again; logs "[계단 초기화] %d 종목"; answers the number.
  virtual int ResetAllStockStairs();

  // --- Sell pass and orders (orders/OrderDesk.h) ---
  // The sell worker's step: the order desk's sell pass.
  virtual int RunSellPass(CURL* curl) { return m_desk.RunSellPass(curl); }
  // The order desk: the order routine, the sell pass, the open orders, the order table's rows
  // and the order dialogs' worker.
  COrderDesk& OrderDesk() { return m_desk; }
  const COrderDesk& OrderDesk() const { return m_desk; }
  // The switches the orders read, automatic buying, the split-order base and each holding's
  // rule state with the rule check (RuleState.h).
  CRuleState& Rules() { return m_rules; }
  const CRuleState& Rules() const { return m_rules; }

  // The holdings-sync worker (started and stopped with the others); null while stopped or
  // when no maker was plugged in.
  IEngineSideWorker* HoldingsSync() const { return m_holdingsSync.get(); }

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
  // A worker, the order worker's thread or a thread of the master list's own (the code update,
  // the foreign-list download) is out: the engine and the window side it calls must outlive it.
  bool AnyThreadOut() const;

  // --- Master codes (MasterCodes.cpp; master-code worker) ---
  // The master-code worker's step: loads the master codes (CMasterCodes).
  virtual int LoadMasterCodes(CURL* curl, int previousCount, int force);
  // The master-code download, the code-update thread and the foreign-list download.
  CMasterCodes& MasterCodes() { return m_masterCodes; }
  // --- AI analysis (AiAnalysis.cpp; AI worker) ---
  CAiAnalysis& AiAnalysis() { return m_aiAnalysis; }

  // --- Automatic buying and signal modules (AutoBuy.cpp; auto-buy worker) ---
  CSignalModules& SignalModules() { return m_signals; }
  const StockViewMap& AutoBuyRegistry() const { return m_rules.AutoBuyRegistry(); }
  // The auto-buy switch, the detection passes and the stocks put on automatic buying.
  CAutoBuyPass& AutoBuyPass() { return m_autoBuyPass; }

  // --- Price simulation (PriceSimulation.cpp; simulation worker) ---
  // Arming, running and stopping a run; its mode and progress are Simulation()'s.
  CPriceSimulation& PriceSimulation() { return m_priceSimulation; }
  const CPriceSimulation& PriceSimulation() const { return m_priceSimulation; }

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
  // One quote pass of market 1, 2 or 9 (CQuotePass::RunQuotePass); virtual only so a test
  // engine can stand in for it.
  virtual DWORD RunQuotePass(CURL* curl, int market) {
    return m_quotePass.RunQuotePass(curl, market);
  }
  // The quote part's own state: poll lists, polling, passes, the quotes handed to the window,
  // the real-time client and its condition searches.
  CQuoteState& Quotes() { return m_quotes; }
  const CQuoteState& Quotes() const { return m_quotes; }
  // The quote pass and the real-time quotes (quotes/QuotePass.h).
  CQuotePass& QuotePass() { return m_quotePass; }

  // --- Held-stock charts (HeldCharts.cpp; chart worker) ---
  // The chart worker's step: runs the held-stock chart pass (CHeldCharts).
  virtual int QueryHeldStockCharts(CURL* curl);
  CHeldCharts& HeldCharts() { return m_heldCharts; }

 private:
  // The held-stock chart pass's own state (HeldCharts.cpp).
  CChartPass m_charts;

 public:
  // The chart pass (its state is one of kChartPass... below); only the master-code and chart
  // workers' steps and a log-out change it.
  CChartPass& ChartPass() { return m_charts; }
  const CChartPass& ChartPass() const { return m_charts; }

 private:
  // The price simulation's own state (PriceSimulation.cpp).
  CSimulationState m_simulation;

 public:
  // The simulation's state: its mode is read by the rules, the sell pass and the agents, and
  // only arming and ending a run change it (under the view lock).
  CSimulationState& Simulation() { return m_simulation; }
  const CSimulationState& Simulation() const { return m_simulation; }
  // A trading-log line that names no stock: `text` stands in the name and result columns.
  void WriteNoticeTradingLine(int code, const wchar_t* text);

 private:
  // What a worker runs when its event wakes it: its body, or (without one) a reset of its event.
  void WakeWorker(EngineWorker worker, orv::win::CEvent& own);
  // One wake of a worker: the step of its row in the chain.
  void RunWorkerStep(EngineWorker worker, CURL* curl);
  // Sets the stop event and joins the workers; then sets the abort flag when a cut was asked
  // meanwhile (AbortTransfers), else clears it when all ended.
  bool JoinWorkers();
  // A join of the workers runs, and a cut of the transfers asked during it (AbortTransfers, on
  // the window thread) waits for its end. The lock makes each side's look at these flags and
  // its change of the abort flag one step; it is held for nothing else.
  std::mutex m_cutMutex;
  std::atomic<bool> m_joining{false};
  std::atomic<bool> m_cutHeld{false};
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
  // True when the user's interface language is English (the window's choice).
  bool EnglishInterface() const { return m_window && m_window->InterfaceLanguage() == 1; }
  void LogApp(const std::wstring& text);
  void LogAppKind(DWORD kind, const std::wstring& text);
  // Logs once per quantity that the holding's sellable rest is worth less than the exchange's
  // least order and stays unsold.
  void NoteBelowMinimumOrder(StockTrade_s* holding);
  void StartHoldingsSync();
  void StopHoldingsSync();
  // Logs, to the application log and the standard error stream, a line about workers that
  // did not end in time.
  void LogLateWorkers(const std::wstring& text);

  // Declared first: the stock lists keep a reference to it, and it outlives all users.
  orv::win::CCriticalSection m_viewLock;
  IEngineWindow* m_window;
  CViewFlags m_viewFlags;

  stock_option_s m_option;
  // The configuration's store; it reaches the engine's log and notice line.
  friend class CTradingConfig;
  CTradingConfig m_config{*this};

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
  std::vector<AlertSound_s> m_alertSounds;
  CDailyLogs m_logs;

  // The ten workers' events, threads and shared flags (workers/WorkerPool.h).
  CWorkerPool m_pool;
  // The worker chain: each worker's step (installed before the workers start).
  std::array<WorkerBody, kEngineWorkerCount> m_workerBodies;
  // The data was left to the process's end: a worker was still out when it was to be freed.
  bool m_dataLeftToExit = false;

  // The master codes with the code-update and foreign-list threads (joined before the engine
  // ends).
  CMasterCodes m_masterCodes{*this};
  CSignalModules m_signals;
  // The order switches, automatic buying, the split-order base and each holding's rule state
  // (it reads the configuration's rule values).
  CRuleState m_rules{m_option};
  // The worker passes' parts; they reach the engine's private steps (the pushed-quote
  // application, the application log, the web services).
  friend class CPriceSimulation;
  friend class CAutoBuyPass;
  friend class CAiAnalysis;
  CPriceSimulation m_priceSimulation{*this};
  CAutoBuyPass m_autoBuyPass{*this};
  CHeldCharts m_heldCharts{*this};
  // The AI analysis with its request, answer and token count.
  CAiAnalysis m_aiAnalysis{*this};
  // The order desk; declared after everything it and its order worker use, so that it ends
  // before them.
  COrderDesk m_desk{*this};

  std::atomic<bool> m_syncRunning{false};
  std::unique_ptr<IEngineSideWorker> m_holdingsSync;
  // The parts that are code over the members above: declared after them, so they go before
  // what they use when the engine ends.
  CQuotePass m_quotePass{*this};
  CViewSnapshots m_viewSnapshots{*this, m_holdingsHandOver};
  // Plugged in before the workers start and never changed after; declared last, so the
  // services go first when the engine ends.
  bool m_servicesPlugged = false;
  EngineWebServices_s m_services;
};

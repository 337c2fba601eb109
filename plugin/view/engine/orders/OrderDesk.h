#pragma once
// The engine's order desk: the one routine every order goes out through (the sell pass, the
// order panel, the order dialogs' worker), the sell pass that drains the order queue, the
// queueing of a sale the rule check decided, the open orders a balance read settles, and the
// rows of the order table. The bookkeeping itself (queue, open orders, send guard, table
// connection) is the order book's (COrderBook); the desk reads and changes it under the locks
// the book names, and reaches the holdings, the rules, the simulation, the logs and the window
// through the engine's accessors.
//
// The desk owns the order dialogs' worker (COrderSender): it is made at the first start of the
// workers, started and stopped with them by the engine (whose start and stop of the workers
// are the only callers of StartOrderSender and the worker's stop), and lives until the desk
// ends.

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/stocklib/AccountIdentity.h"
#include "platform/win/WinTypes.h"
#include "plugin/view/engine/orders/TradeOrders.h"
#include "shared/StockRecords.h"

struct sqlite3;
class CPelomarEngine;
class COrderSender;

class COrderDesk {
 public:
  // How long after an order the broker's balance is trusted to show it: a balance read that
  // begins later settles the order.
  static constexpr int64_t kOrderSettleMs = 10000;
  // How long a placed sale waits for the broker to execute it: until a read lists no more of
  // its shares than the sale leaves, the shares count as sold and the holding sends no further
  // part. A sale still listed this long after it went out is taken as not executed.
  static constexpr int64_t kSaleExecutionWaitMs = 10 * 60 * 1000;
  // While a sale waits, the account step is asked for a read this often.
  static constexpr int64_t kSaleExecutionReadGapMs = 5000;
  // How long a sale placed by hand holds its shares while the balance lists them: a limit sale
  // rests at the broker until it executes, the user withdraws it or its trading day ends, and
  // no broker keeps a day's order this long.
  static constexpr int64_t kHandSaleRestMs = 24 * 60 * 60 * 1000;

  // `engine` must outlive the desk.
  explicit COrderDesk(CPelomarEngine& engine);
  ~COrderDesk();
  COrderDesk(const COrderDesk&) = delete;
  COrderDesk& operator=(const COrderDesk&) = delete;

  // --- Sell pass and orders (SellPass.cpp) ---
  // Drains the order queue and places one order per queued holding, 100 ms apart; reports
  // the orders to the web server. Answers the number of orders placed. The worker chain calls
  // it through the engine's RunSellPass.
  int RunSellPass(CURL* curl);
  // 1 while a sell pass runs (the rule check queues nothing then).
  bool SellPassRunning() const;
  // One order through the account's agent, with its log lines, sound and history row.
  // Answers the agent's result (-1 when no agent was called, -307 while the simulation runs).
  int SendTradeOrder(CURL* curl, const TradeOrderArgs_s& args, TradeOrderResult_s* out);
  // An order of the order panel or dialog, on the order's own market at its price type and
  // price (kOrderPriceLimit, kOrderPriceMarket): the per-order limit cuts the quantity
  // (*quantityCut takes the cut), then SendTradeOrder. -998 without a stock. *outNotice takes
  // the notice text.
  int PlaceUserOrder(CURL* curl, int market, const wchar_t* accountNo, Stock_s* stock,
                     double* quantityCut, int side, int cashCredit, int intValue, int priceType,
                     double price, double quantity, int orderNumber, TradeOrderResult_s* out,
                     std::wstring* outNotice);
  // The loan terms of a user's order, alike for the first and every later part of a split: a
  // credit sale names the loan of `loanDate` it repays, any other order none.
  void SetUserLoanTerms(TradeOrderArgs_s* args, int loanDate) const;
  // The holding a user's order is for: of the account (an overseas holding a domestic log-in
  // reads is kept under the agent's second record), the stock and the cash/credit kind; of a
  // credit sale, the loan it repays. A credit buy opens a loan of its own: none. The view lock
  // must be held.
  StockTrade_s* FindUserOrderHolding(const TradeOrderArgs_s& args);
  // The identity of a holding's shares as text: broker, account (the number its balance named,
  // else the key of the agent that read it), cash/credit kind, loan date, kind, code. Every copy
  // of one account's shares has the same, whichever of the account's agents read it: an order
  // of them is filed under it, and holds back each copy.
  static std::string OpenOrderKey(const StockTrade_s& holding);
  // The same identity with the key of the agent that read the copy in place of the account: the
  // key of a copy read without its account number, and the one orders were stored under before
  // they were filed by account.
  static std::string AgentOpenOrderKey(const StockTrade_s& holding);
  // The other keys the holding's open sales may be filed under (view lock): the same shares
  // with the account as it was known before (by its number, its keys' digest, the other part
  // of an account an agent logged in as) and the key of the agent that read them.
  std::vector<std::string> FormerOpenOrderKeys(const StockTrade_s& holding) const;
  // The local wall time in ms since 1970 (the program clock), which open orders are dated by.
  static int64_t WallClockMs();
  // A user's order of a held stock whose outcome is unknown, or a sale of it the broker
  // placed: kept and stored as an open order of the holding, which the rules and the sell pass
  // then leave alone until a balance read settles it, as they do for a sale of their own.
  void HoldUserOrder(const OpenOrder_s& order) { RecordOpenOrder(order); }
  // A sale of a held stock the user placed by hand and the broker accepted: it may rest at the
  // broker (a limit above the market), so it holds its own shares, not the holding. The rules
  // sell the holding's other shares meanwhile; a balance read that lists fewer shares than it
  // counted on shows the sale executed, and the sale is kept (and stored) until then, at most
  // kHandSaleRestMs.
  void HoldUserSale(const OpenOrder_s& sale);
  // The money-log line of one order (52 fields).
  std::wstring FormatMoneyLogLine(const StockTrade_s& holding, double orderQty, int side,
                                  const TradeOrderResult_s& order) const;
  // The history row of an order: from a holding when given, else from the stock.
  // `quote` is the stock's price as ReadStockPrice took it.
  OrderHistoryRow_s MakeOrderHistoryRow(const StockTrade_s* holding, const Stock_s* stock, int side,
                                        int intValue, bool credit, double quantity, double price,
                                        const StockPriceCopy_s& quote) const;
  // The stock's price fields, read under the view lock (zeros without a stock).
  StockPriceCopy_s ReadStockPrice(const Stock_s* stock);

  // --- The rule check's sale and the account step's settling ---
  // The rule check decided a sale of `holding` (the stock set) at tick `now`: unless a sell
  // pass runs, the holding has an open order, it is queued already or its sell gate is shut,
  // it is queued for the sell pass (marked simulated when decided on simulated prices), the
  // trading log gets its line and the sell worker is woken.
  void QueueSellOrder(StockTrade_s* holding, DWORD now);
  // The copies of each open order's shares as a balance read finds them: by order key, the key
  // of the agent whose read last named each copy and that read's balance-pass mark (a copy moved
  // to another agent's key keeps both, so the move alone is no read of it).
  using OpenOrderReads = std::map<std::string, std::set<std::pair<uint32_t, uint32_t>>>;
  // OpenOrderPasses gives the copies of the open orders' shares before a balance read;
  // SettleOpenOrders settles those the read begun at `readStartMs` settles and answers how many.
  OpenOrderReads OpenOrderPasses();
  int SettleOpenOrders(int64_t readStartMs, const OpenOrderReads& passesBefore);
  // Every copy of shares whose sale is open, and took all of them, counts as sold out, as the
  // copy that sent it does (the balance merge calls it for the copies a read makes).
  void HoldBackCopiesOfOpenSales();
  // True while the holding has an open order (a sale waiting for the broker). View lock or none.
  bool SaleAwaitsBroker(const StockTrade_s& holding) { return HoldingHasOpenOrder(holding, false); }
  // The accounts the configuration's slots and the agents stand for: those known by both their
  // number and their keys tell which sales filed by one part are a copy's known by the other.
  // The account pass notes them before its reads.
  void NoteKnownAccounts(const std::vector<AccountIdentity_s>& accounts);
  // True while a part the sell pass sent of the holding waits for the broker (a sale by hand
  // holding the shares is none). View lock or none.
  bool RulesPartAwaitsBroker(const StockTrade_s& holding);
  // The agents that list holdings of `market` whose shares a sale is out for: its order is open,
  // or its time gate still holds the shares back after a read settled it.
  std::set<uint32_t> AgentsAwaitingTheBroker(uint8_t market);

  // --- Order table (OrderTable.cpp) ---
  // Opens the plug-in's own connection to "data.db" and creates WX_STOCK_ORDER when missing.
  // Answers 1 when a connection is open afterwards; 0 for a file that cannot be opened or is
  // damaged (SQLite's words in *problem, when given).
  int OpenDataDb(const std::string& utf8Path, std::string* problem = nullptr);
  sqlite3* DataDb() const;
  // Records one order; answers its idx, 0 on failure or without a connection. An order not
  // recorded is never dropped silently: it goes to the application log and the host's notice.
  int InsertStockOrder(const StockOrderInsert_s& order);
  // Orders that could not be recorded since start.
  int UnrecordedOrders() const;
  // Appends every row of WX_STOCK_ORDER; answers the number read.
  int ReadStockOrders(std::vector<StockOrderRecord_s>* out);

  // A queued order of (market kind, cash/credit kind, reverse flag, code, account record key,
  // loan date); null when the code is missing or empty or no such order is queued. Takes the
  // view lock.
  StockTrade_s* FindQueuedOrder(int marketKind, int cashCredit, int reverse, const wchar_t* code,
                                int accountNo, int loanDate);

  // --- The order dialogs' worker (OrderSender.cpp) ---
  // Null before the first start.
  COrderSender* OrderSender() const { return m_orderSender.get(); }
  // Makes the worker on first use and starts it (the engine's start of its workers).
  void StartOrderSender();
  // The order worker's thread is out (running, or finishing an order after a stop).
  bool OrderSenderOut() const;

 private:
  void LogAppKind(DWORD kind, const std::wstring& text);
  // The log text of the user's language (the run settings' language 1 is English).
  const char* UserText(const char* korean, const char* english) const;
  void ReportUnrecordedOrder(const StockOrderInsert_s& order, const std::string& why);
  // The order-table row of an order SendTradeOrder handled: one for an order the broker
  // placed or may have placed (outcome unknown, said so in its comment), and one marked as
  // simulated for an order the price simulation held back; none for an order refused or not
  // sent.
  // `quote` is the stock's price the order read (a market order's row price, in the currency of
  // the holding's average when `coin` and the holding is valued in another currency than won).
  void RecordOrderRow(const TradeOrderArgs_s& args, const StockTrade_s* values,
                      const TradeOrderResult_s& result, const StockPriceCopy_s& quote, bool coin);
  // Open orders. RecordOpenOrder keeps and stores one. True when the holding has an open
  // order (the view lock held); with `askSettle` the account step is asked once for the
  // settling read when the order is due.
  void RecordOpenOrder(const OpenOrder_s& order);
  bool HoldingHasOpenOrder(const StockTrade_s& holding, bool askSettle);
  // The open order of the holding's shares under any key of its account; null without one (the
  // view lock held).
  OpenOrder_s* FindOpenOf(const StockTrade_s& holding);
  // Moves every open order and hand sale filed under a key of its account no copy is listed
  // under any more to the key its shares are listed under (the view lock held).
  void RefileOpenSales();
  // Whether a read of the last account pass that named every holding of its side read the
  // order's account on the order's side: only then does a missing copy show its shares gone.
  bool ReadShowsSharesGone(const OpenOrder_s& order) const;
  void StoreOpenOrder(const OpenOrder_s& order);
  void DeleteStoredOpenOrder(const std::string& key);
  // Moves the stored rows of the orders HoldBackCopiesOfOpenSales moved to their account's key,
  // each as it is now in memory (one settled since loses its old row); a move the table refused
  // is tried again at the next call. Outside the view lock.
  void StoreMovedOpenOrders();
  // A settling read that still lists the shares of a placed sale: AwaitsExecution answers
  // whether the sale stays open (noting the first such read, and the one that finds the wait
  // run out, in `listedSales`); LogListedSales logs them.
  struct ListedSale;
  // `step` is the holding's quantity step: the listed quantity is compared within it.
  static bool AwaitsExecution(OpenOrder_s& open, double listed, double step, int64_t readStartMs,
                              std::vector<ListedSale>* listedSales);
  void LogListedSales(const std::vector<ListedSale>& sales);
  // A quantity of the order as its log lines show it (OrderQuantityText).
  static std::string QuantityText(const OpenOrder_s& order, double quantity, const char* shareUnit);
  // The shares the user's sales by hand hold of a holding (under either key it may be filed
  // under; the view lock held).
  // With `partsOfTheRules`, only those of the parts of the rules the broker never showed
  // executed, which SettleOpenOrders keeps among them.
  double HandSaleShares(const StockTrade_s& holding, bool partsOfTheRules = false);
  // The hand sales a balance read settles (the view lock held): `copies` are the holdings by
  // order key, `ruleSettled` the sales of the rules this read settled. Each sale still resting
  // goes to `kept`, each the read shows executed or that ran out to `done`.
  struct HandSaleRead;
  void SettleHandSales(int64_t readStartMs, const OpenOrderReads& passesBefore,
                       const std::map<std::string, std::vector<StockTrade_s*>>& copies,
                       const std::vector<OpenOrder_s>& ruleSettled, std::vector<OpenOrder_s>* kept,
                       std::vector<HandSaleRead>* done);
  void LogHandSales(const std::vector<HandSaleRead>& sales);
  void StoreHandSale(const OpenOrder_s& sale);
  int LoadOpenOrders();

  CPelomarEngine& m_engine;
  // Made and started by StartOrderSender, stopped by the engine's stop of the workers; its
  // own thread sends the orders.
  std::unique_ptr<COrderSender> m_orderSender;
  // Open orders moved from an agent's key to their account's (old key, new key) whose stored
  // rows are not moved yet; under the view lock.
  std::vector<std::pair<std::string, std::string>> m_movedOpenOrders;
  // NoteKnownAccounts's accounts (under the view lock).
  std::vector<AccountIdentity_s> m_knownAccounts;
};

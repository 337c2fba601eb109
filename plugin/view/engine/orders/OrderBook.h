#pragma once
// The engine's order bookkeeping: the holdings queued for the sell pass, the orders the
// broker's balance has not settled yet, the guard that lets only one order of a holding be out
// at a time, the sell pass's figures, and the connection to the order table (WX_STOCK_ORDER and
// the open orders kept across a restart).
//
// Who changes what: the rule check queues holdings and the sell pass takes them; the balance
// merge and the end of a price simulation drop queued holdings; the sell pass records open
// orders and the account step settles them. The queue and the open orders are read and changed
// only under the view lock (the lock that guards the holdings they point at or name): every
// member of those two groups expects the caller to hold it. The send guard, the figures and the
// order table have their own locks and may be used from any thread; the order table's lock is
// never held while the view lock is taken.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugin/view/engine/orders/TradeOrders.h"
#include "shared/StockRecords.h"

struct sqlite3;

// One holding the sell pass took from the queue.
struct QueuedSale_s {
  StockTrade_s* holding = nullptr;
  // The simulation mode the sale was decided under (0: real prices).
  int simulation = 0;
  // The holding's identity (COrderDesk::OpenOrderKey) when it was queued: a record freed
  // meanwhile may come back at the same address as another holding, which must not be sold.
  std::string key;
};

class COrderBook {
 public:
  COrderBook() = default;
  ~COrderBook();
  COrderBook(const COrderBook&) = delete;
  COrderBook& operator=(const COrderBook&) = delete;

  // --- The order queue (view lock) ---
  // Holding -> QueuedOrderValue of the simulation mode it was decided under. The queue only
  // points at holdings; the holdings map frees them.
  HoldingViewMap& Queue() { return m_queue; }
  // Queues a holding with its identity as it is now; false when it is queued already (its
  // value and identity are kept).
  bool Enqueue(StockTrade_s* holding, int value);
  // Empties the queue and answers what it held: each holding with the simulation mode and the
  // identity it was queued with (a holding put in the queue by other means: its identity now).
  std::vector<QueuedSale_s> TakeQueue();
  // Drops every queued holding `drop` answers true for (given the holding and its value);
  // answers how many left.
  int DropQueued(const std::function<bool(StockTrade_s*, int)>& drop);
  // Forgets every queued holding (nothing is freed).
  void ClearQueue();
  // The queued holding of (market kind, cash/credit kind, reverse flag, code, account record
  // key, loan date): a stock held in two accounts, or as cash and credit, is two holdings and
  // each is queued on its own. Null when the code is missing or empty or none is queued.
  StockTrade_s* FindQueued(int marketKind, int cashCredit, int reverse, const wchar_t* code,
                           int accountNo, int loanDate);

  // --- Open orders (view lock), by holding identity ---
  bool AnyOpen() const { return !m_open.empty(); }
  bool HasOpen(const std::string& key) const { return m_open.count(key) != 0; }
  // The open order of the key, or null; the pointer is good while the view lock is held.
  OpenOrder_s* FindOpen(const std::string& key);
  // Keeps an order as open. One still open for the same holding is merged in (the balance must
  // show both): quantities add up, the earlier holding quantity and the later time stay, and
  // either being unknown makes the merged one unknown. Answers the order as kept.
  OpenOrder_s KeepOpen(const OpenOrder_s& order);
  // Forgets the open order of the key (its stored row stays).
  void ForgetOpen(const std::string& key) { m_open.erase(key); }
  // Takes the orders read back from the order table (each replaces one of its key).
  void RestoreOpen(const std::vector<OpenOrder_s>& orders);
  // Settles every open order `settles` answers true for and answers them; `settles` may
  // change an order it leaves open.
  std::vector<OpenOrder_s> SettleOpen(const std::function<bool(OpenOrder_s&)>& settles);

  // --- Sales the user placed by hand (view lock), by holding identity ---
  // A sale placed by hand may rest at the broker (a limit above the market): it holds its own
  // shares, not the holding, so the rules go on selling the rest. One per holding: a further
  // one is merged in (quantities add, the earlier quantity before it and the later time stay).
  bool AnyHandSale() const { return !m_handSales.empty(); }
  const OpenOrder_s* FindHandSale(const std::string& key) const;
  OpenOrder_s KeepHandSale(const OpenOrder_s& order);
  void ForgetHandSale(const std::string& key) { m_handSales.erase(key); }
  // The shares the hand sale of the key holds (0 without one).
  double HandSaleShares(const std::string& key) const;
  std::map<std::string, OpenOrder_s>& HandSales() { return m_handSales; }
  // A hand sale's row in the open orders' table is filed under its holding's key with this
  // mark after it, beside the row of a sale of the rules.
  static constexpr const char* kHandSaleRowMark = "|hand";
  static std::string HandSaleRowKey(const std::string& key) { return key + kHandSaleRowMark; }
  // The holding key of a stored row that is a hand sale's; false for any other row.
  static bool IsHandSaleRowKey(const std::string& rowKey, std::string* key);

  // --- One order of a holding at a time (any thread) ---
  // Marks an order of the holding `key` as going out; false when one is out already (the
  // caller must not send). Release after its outcome is recorded as an open order, or known
  // to have reached no broker.
  bool ClaimSend(const std::string& key);
  void ReleaseSend(const std::string& key);
  // True while an order of the holding is out.
  bool SendClaimed(const std::string& key) const;

  // --- The sell pass's figures (any thread) ---
  // While a sell pass runs the rule check queues nothing.
  void BeginSellPass() { m_sellPasses.fetch_add(1); }
  void EndSellPass() { m_sellPasses.fetch_sub(1); }
  bool SellPassRunning() const { return m_sellPasses.load() > 0; }
  // A sell pass's order is between the pass's look at the running flag and the broker's reply:
  // the workers' stop lets it finish before it cuts the transfers.
  void BeginSellSend() { m_sellSends.fetch_add(1); }
  void EndSellSend() { m_sellSends.fetch_sub(1); }
  bool SellSendOut() const { return m_sellSends.load() > 0; }
  // Orders the sell passes placed, for the status texts.
  void CountSellOrders(int count) { m_sellOrders.fetch_add(count); }
  int SellOrders() const { return m_sellOrders.load(); }
  // Orders that could not be recorded in the order table.
  void CountUnrecorded() { m_unrecorded.fetch_add(1); }
  int Unrecorded() const { return m_unrecorded.load(); }

  // --- The order table (its own lock; any thread) ---
  // Opens the connection to "data.db" at `utf8Path` and creates the tables when missing; an
  // open connection is kept. Answers 1 when a connection is open afterwards; 0 for a file that
  // cannot be opened or is damaged (SQLite's words in *problem, when given).
  int OpenTable(const std::string& utf8Path, std::string* problem);
  void CloseTable();
  sqlite3* Db() const { return m_db; }
  // Records one order, numbered after the highest idx in one transaction; answers its idx, 0
  // (SQLite's words in *problem) on failure or without a connection.
  int InsertRow(const StockOrderInsert_s& order, int userIdx, double stepMargin,
                std::string* problem);
  // Appends every row of WX_STOCK_ORDER; answers the number read.
  int ReadRows(std::vector<StockOrderRecord_s>* out);
  // The open orders kept across a restart: stored (replacing the key's), deleted, read back.
  // StoreOpen answers false (SQLite's words in *problem) when a connection is open and the
  // row could not be written; without a connection nothing is kept and it answers true.
  bool StoreOpen(const OpenOrder_s& order, std::string* problem);
  void DeleteOpen(const std::string& key);
  // Stores `order` and deletes the row of `from` in one transaction: afterwards the table holds
  // both changes or neither. Answers as StoreOpen does.
  bool MoveOpen(const std::string& from, const OpenOrder_s& order, std::string* problem);
  std::vector<OpenOrder_s> ReadOpen();

 private:
  void RebuildIndex();

  HoldingViewMap m_queue;
  // The identity of each holding Enqueue queued, by address.
  std::unordered_map<const StockTrade_s*, std::string> m_queueKeys;
  // The queued holdings by the key FindQueued looks for. It is rebuilt whenever the queue's
  // size is not the size it was made for (the queue changed without it), and every hit is
  // checked against the queue.
  std::unordered_map<std::wstring, StockTrade_s*> m_queueIndex;
  size_t m_queueIndexSize = static_cast<size_t>(-1);
  void DropIndex() { m_queueIndexSize = static_cast<size_t>(-1); }

  std::map<std::string, OpenOrder_s> m_open;
  std::map<std::string, OpenOrder_s> m_handSales;

  mutable std::mutex m_sendLock;
  std::set<std::string> m_sending;  // under m_sendLock

  std::atomic<int> m_sellPasses{0};
  std::atomic<int> m_sellSends{0};
  std::atomic<int> m_sellOrders{0};
  std::atomic<int> m_unrecorded{0};

  // The order table is written from the sell worker, the order worker and the window's
  // thread: one statement sequence at a time, so two orders never take the same idx.
  std::mutex m_dbLock;
  sqlite3* m_db = nullptr;
};

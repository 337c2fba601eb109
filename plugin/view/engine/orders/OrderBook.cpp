// The engine's order bookkeeping (see OrderBook.h): the order queue and its lookup index, the
// open orders, the send guard and the order table's SQL. Every value is bound.

#include "plugin/view/engine/orders/OrderBook.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/support/DatabaseCheck.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/orders/OrderDesk.h"
#include "plugin/view/engine/text/TextFormat.h"

namespace {

// The queue's lookup key: the code (as far as the order compares it) and the five numbers.
std::wstring QueueKey(int marketKind, int cashCredit, int reverse, const wchar_t* code,
                      int accountNo, int loanDate) {
  // Only the code up to its first null, and at most 20 characters of it, enter the key. Two codes
  // that agree in their first 20 characters therefore share a key.
  std::wstring key(code, wcsnlen(code, 20));
  // Character 1 separates the code from the numbers. Market 2, cash/credit 0, reverse 0, account 7
  // and loan date 0 append "2,0,0,7,0,".
  key += L'\x1';
  // Each number ends with a comma, so the pairs 1,23 and 12,3 give different keys.
  for (int v : {marketKind, cashCredit, reverse, accountNo, loanDate}) {
    key += std::to_wstring(v);
    key += L',';
  }
  return key;
}

std::wstring QueueKeyOf(const StockTrade_s& order) {
  // A holding without a stock record counts as market 0. A lookup matches it only when the
  // caller's marketKind is 0 as well.
  return QueueKey(order.stock ? order.stock->market : 0, order.holding_kind, order.reverse,
                  order.code, order.account_no, order.loan_date);
}

constexpr const char* kCreateOrderTable =
    "CREATE TABLE IF NOT EXISTS WX_STOCK_ORDER (idx INTEGER PRIMARY KEY, base_year INTEGER, "
    "base_date TEXT, code TEXT, user_idx INTEGER, comment TEXT, buy_cnt REAL, sell_cnt REAL, "
    "reg_date TEXT, mod_date TEXT, invest_money REAL, profit_money REAL, profit_rate REAL, "
    "cut_profit_rate REAL, min_profit_rate REAL, ps_rate_gap REAL, ext_rate_gap REAL, "
    "is_finished INTEGER, buy_price REAL, buy_price_avg REAL, sell_price REAL, "
    "is_simulation INTEGER, is_auto_trade INTEGER, req_total_cnt REAL, req_nth INTEGER, "
    "is_credit_loan INTEGER, buy_or_sell INTEGER, auto_eq_idx INTEGER, auto_eq_name TEXT)";

// InsertRow binds its 29 placeholders by a running counter, so the order of the column list here
// must match the order of its Int/Real/Text calls.
constexpr const char* kInsertOrder =
    "INSERT INTO WX_STOCK_ORDER (idx, base_year, base_date, code, user_idx, comment, buy_cnt, "
    "sell_cnt, reg_date, mod_date, invest_money, profit_money, profit_rate, cut_profit_rate, "
    "min_profit_rate, ps_rate_gap, ext_rate_gap, is_finished, buy_price, buy_price_avg, "
    "sell_price, is_simulation, is_auto_trade, req_total_cnt, req_nth, is_credit_loan, "
    "buy_or_sell, auto_eq_idx, auto_eq_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// ReadRows reads these columns by position 0 to 13. Reordering or inserting a column here shifts
// every read after it.
constexpr const char* kSelectOrders =
    "SELECT idx, base_date, code, buy_cnt, sell_cnt, invest_money, profit_money, profit_rate, "
    "buy_price, sell_price, is_simulation, is_auto_trade, is_credit_loan, buy_or_sell FROM "
    "WX_STOCK_ORDER";

// Orders the broker's balance has not settled yet, one per holding: a restart reads them
// back, so no new order for the holding goes out before the balance settles them.
constexpr const char* kCreateOpenTable =
    "CREATE TABLE IF NOT EXISTS WX_STOCK_ORDER_OPEN (order_key TEXT PRIMARY KEY, code TEXT, "
    "buy_or_sell INTEGER, order_cnt REAL, held_cnt REAL, is_unknown INTEGER, sent_ms INTEGER, "
    "order_no TEXT, market INTEGER DEFAULT 0)";
// A table an earlier version made has no market column: it is added (its rows read as 0, not
// known).
constexpr const char* kAddOpenMarket =
    "ALTER TABLE WX_STOCK_ORDER_OPEN ADD COLUMN market INTEGER DEFAULT 0";
// The row is replaced by order_key, so each key has one row at most. Saving a merged order simply
// overwrites the earlier row.
constexpr const char* kSaveOpen =
    "INSERT OR REPLACE INTO WX_STOCK_ORDER_OPEN (order_key, code, buy_or_sell, order_cnt, "
    "held_cnt, is_unknown, sent_ms, order_no, market) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kDeleteOpen = "DELETE FROM WX_STOCK_ORDER_OPEN WHERE order_key = ?";
// ReadOpen reads these columns by position 0 to 8, with market last.
constexpr const char* kSelectOpen =
    "SELECT order_key, code, buy_or_sell, order_cnt, held_cnt, is_unknown, sent_ms, order_no, "
    "market FROM WX_STOCK_ORDER_OPEN";

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves get() null, and every caller checks for that before binding or
    // stepping.
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  // sqlite3_finalize accepts a null statement, so a failed prepare needs no separate path here.
  ~Statement() { sqlite3_finalize(st_); }
  // A copy would finalize the same statement a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Binds an open order to the values of kSaveOpen.
void BindOpen(sqlite3_stmt* st, const OpenOrder_s& order) {
  // SQLITE_TRANSIENT has SQLite copy the text, so the strings of `order` need not outlive the
  // step. Positions 1 to 9 follow kSaveOpen's column list.
  sqlite3_bind_text(st, 1, order.key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, order.code.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 3, order.side);
  sqlite3_bind_double(st, 4, order.quantity);
  sqlite3_bind_double(st, 5, order.heldBefore);
  sqlite3_bind_int(st, 6, order.unknown);
  sqlite3_bind_int64(st, 7, order.sentMs);
  sqlite3_bind_text(st, 8, order.orderNo.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 9, order.market);
}

// Copies a column's text into a fixed buffer, cut to fit, always terminated.
void CopyColumnText(sqlite3_stmt* st, int column, char* out, size_t size) {
  // A NULL column gives a null pointer; the buffer is then left empty.
  const unsigned char* text = sqlite3_column_text(st, column);
  out[0] = 0;
  if (!text) return;
  // strncpy does not terminate when the text fills size-1 characters, hence the explicit
  // terminator. With size 8 and 12 characters of text, the first 7 are kept. `size` must be at
  // least 1.
  std::strncpy(out, reinterpret_cast<const char*>(text), size - 1);
  out[size - 1] = 0;
}

// Whether `table` has a column named `column`.
bool TableHasColumn(sqlite3* db, const std::string& table, const std::string& column) {
  // The table name is written into the SQL text; the only call here passes a literal.
  const std::string sql = "PRAGMA table_info(" + table + ")";
  Statement info(db, sql.c_str());
  // A failed prepare reads as "no such column", which makes OpenTable try the ALTER.
  if (!info.get()) return false;
  while (sqlite3_step(info.get()) == SQLITE_ROW) {
    // Column 1 of each table_info row is the column's name; the comparison is exact and
    // case-sensitive.
    const unsigned char* name = sqlite3_column_text(info.get(), 1);
    if (name && column == reinterpret_cast<const char*>(name)) return true;
  }
  return false;
}

}  // namespace

// The connection is closed under m_dbLock like any other close.
COrderBook::~COrderBook() { CloseTable(); }

// ---------------------------------------------------------------------------------------
// The order queue

bool COrderBook::Enqueue(StockTrade_s* holding, int value) {
  // The queue is keyed by the holding pointer. A holding already queued is refused, and it keeps
  // the value it joined with.
  if (!m_queue.emplace(holding, value).second) return false;
  // The key is taken as the holding stands now. TakeQueue hands back this key even if the
  // holding's fields change later.
  m_queueKeys[holding] = COrderDesk::OpenOrderKey(*holding);
  // The index is kept in step only while it matched the queue before this holding joined it.
  if (m_queueIndexSize + 1 == m_queue.size()) {
    m_queueIndex.emplace(QueueKeyOf(*holding), holding);
    m_queueIndexSize = m_queue.size();
  } else {
    DropIndex();
  }
  return true;
}

// Empties the queue and hands back each holding with its simulation flag and key, in the queue's
// own iteration order.
std::vector<QueuedSale_s> COrderBook::TakeQueue() {
  std::vector<QueuedSale_s> taken;
  taken.reserve(m_queue.size());
  for (const auto& entry : m_queue) {
    QueuedSale_s sale;
    sale.holding = entry.first;
    sale.simulation = SimulationOfQueuedOrder(entry.second);
    const auto key = m_queueKeys.find(entry.first);
    // A holding without a recorded key gets one computed now from its current fields.
    sale.key = key != m_queueKeys.end() ? key->second : COrderDesk::OpenOrderKey(*entry.first);
    taken.push_back(std::move(sale));
  }
  m_queue.clear();
  m_queueKeys.clear();
  DropIndex();
  return taken;
}

// The predicate sees each holding and its queued value. The index is dropped after every call,
// even when nothing was removed.
int COrderBook::DropQueued(const std::function<bool(StockTrade_s*, int)>& drop) {
  int dropped = 0;
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (drop(it->first, it->second)) {
      m_queueKeys.erase(it->first);
      // erase returns the next element, so the walk goes on without skipping one.
      it = m_queue.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  DropIndex();
  return dropped;
}

void COrderBook::ClearQueue() {
  // Unlike TakeQueue, nothing is handed back; the keys and the index go with the queue.
  GfxStockTradeDataMap3Free(&m_queue, 0);
  m_queueKeys.clear();
  DropIndex();
}

void COrderBook::RebuildIndex() {
  // Built from scratch. Recording the size lets FindQueued and Enqueue tell that the index matches
  // the queue.
  m_queueIndex.clear();
  for (const auto& entry : m_queue) m_queueIndex.emplace(QueueKeyOf(*entry.first), entry.first);
  m_queueIndexSize = m_queue.size();
}

StockTrade_s* COrderBook::FindQueued(int marketKind, int cashCredit, int reverse,
                                     const wchar_t* code, int accountNo, int loanDate) {
  // A null or empty code finds nothing and touches no index.
  if (!code || !*code) return nullptr;
  const std::wstring key = QueueKey(marketKind, cashCredit, reverse, code, accountNo, loanDate);
  // At most two passes. The first may reach an indexed holding that has left the queue or whose
  // fields changed since; the second runs after the index is dropped, rebuilding it when the
  // recorded size no longer matches.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (m_queueIndexSize != m_queue.size()) RebuildIndex();
    auto found = m_queueIndex.find(key);
    if (found == m_queueIndex.end()) return nullptr;
    StockTrade_s* order = found->second;
    // A hit counts only if the holding is still queued and its key, computed now, still equals the
    // one asked for.
    if (m_queue.count(order) && QueueKeyOf(*order) == key) return order;
    DropIndex();  // the queue changed behind the index: look again
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Open orders

OpenOrder_s* COrderBook::FindOpen(const std::string& key) {
  auto found = m_open.find(key);
  // The pointer stays valid until the entry is erased, for example by SettleOpen. Later insertions
  // into the map do not move it.
  return found == m_open.end() ? nullptr : &found->second;
}

namespace {

// Keeps `order` in `orders`, merged with the one of its key: quantities add up, the earlier
// holding quantity and the later time stay, and either being unknown makes the merged one
// unknown. A part of the rules in either keeps the merged one waiting for the broker as that
// part did (a user's order merged into it must not make it settle at the first read), with the
// wait it had logged and asked for.
OpenOrder_s KeepMerged(std::map<std::string, OpenOrder_s>& orders, const OpenOrder_s& order) {
  // Example: earlier quantity 10, held 100, sent at 5000 ms; new quantity 5, held 90, sent at 7000
  // ms. The merged order has quantity 15, held 100, sent at 7000 ms.
  OpenOrder_s kept = order;
  auto found = orders.find(order.key);
  if (found != orders.end()) {
    const OpenOrder_s& earlier = found->second;
    kept.quantity += earlier.quantity;
    kept.heldBefore = earlier.heldBefore;
    kept.sentMs = std::max(kept.sentMs, earlier.sentMs);
    kept.unknown = kept.unknown || earlier.unknown;
    kept.bySellPass = kept.bySellPass || earlier.bySellPass;
    // Market 0 means not known: a known market in the new order wins, and otherwise the earlier
    // one's is kept.
    if (kept.market == 0) kept.market = earlier.market;
    kept.waitLogged = kept.waitLogged || earlier.waitLogged;
    kept.askAfterMs = std::max(kept.askAfterMs, earlier.askAfterMs);
  }
  // The merged copy is returned, not a reference into the map, so a later change to the map does
  // not reach the caller.
  orders[order.key] = kept;
  return kept;
}

}  // namespace

// Changes memory only; the table row is written separately by StoreOpen or MoveOpen.
OpenOrder_s COrderBook::KeepOpen(const OpenOrder_s& order) { return KeepMerged(m_open, order); }

void COrderBook::RestoreOpen(const std::vector<OpenOrder_s>& orders) {
  // Unlike KeepOpen, no merge takes place: a restored order replaces an entry of the same key as a
  // whole.
  for (const OpenOrder_s& order : orders) m_open[order.key] = order;
}

// The predicate gets each order by reference. Changes it makes to orders that stay are kept in the
// map, and settled orders are returned as the predicate left them. Their table rows are not
// deleted here.
std::vector<OpenOrder_s> COrderBook::SettleOpen(const std::function<bool(OpenOrder_s&)>& settles) {
  std::vector<OpenOrder_s> settled;
  for (auto it = m_open.begin(); it != m_open.end();) {
    if (settles(it->second)) {
      settled.push_back(it->second);
      it = m_open.erase(it);
    } else {
      ++it;
    }
  }
  return settled;
}

// ---------------------------------------------------------------------------------------
// Sales placed by hand

const OpenOrder_s* COrderBook::FindHandSale(const std::string& key) const {
  auto found = m_handSales.find(key);
  // Hand sales sit in their own map, apart from the open orders, but merge by the same rules.
  return found == m_handSales.end() ? nullptr : &found->second;
}

OpenOrder_s COrderBook::KeepHandSale(const OpenOrder_s& order) {
  return KeepMerged(m_handSales, order);
}

double COrderBook::HandSaleShares(const std::string& key) const {
  // A key with no hand sale gives 0 shares.
  const OpenOrder_s* sale = FindHandSale(key);
  return sale ? sale->quantity : 0;
}

bool COrderBook::IsHandSaleRowKey(const std::string& rowKey, std::string* key) {
  // The row key must be an order key followed by kHandSaleRowMark, with at least one character
  // before the mark; a row key equal to the mark alone is refused.
  const size_t mark = std::strlen(kHandSaleRowMark);
  if (rowKey.size() <= mark || rowKey.compare(rowKey.size() - mark, mark, kHandSaleRowMark) != 0)
    return false;
  // The order key is what precedes the mark; it is written only when the caller asks for it.
  if (key) *key = rowKey.substr(0, rowKey.size() - mark);
  return true;
}

// ---------------------------------------------------------------------------------------
// The send guard

bool COrderBook::ClaimSend(const std::string& key) {
  // Only the send guard takes a lock among these maps. A key already claimed makes the claim fail,
  // so a second send of the same key is refused until ReleaseSend.
  std::lock_guard<std::mutex> guard(m_sendLock);
  return m_sending.insert(key).second;
}

void COrderBook::ReleaseSend(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_sendLock);
  // Releasing a key that was never claimed does nothing.
  m_sending.erase(key);
}

bool COrderBook::SendClaimed(const std::string& key) const {
  std::lock_guard<std::mutex> guard(m_sendLock);
  return m_sending.count(key) != 0;
}

// ---------------------------------------------------------------------------------------
// The order table

int COrderBook::OpenTable(const std::string& utf8Path, std::string* problem) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  // An open connection is kept and counts as success; the path is then ignored.
  if (m_db) return 1;
  sqlite3* db = nullptr;
  // Every failure closes the handle, which may be null, reports why, and returns 0 with m_db left
  // unset.
  const auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    sqlite3_close(db);
    return 0;
  };
  if (sqlite3_open_v2(utf8Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails; its message is used and fail
    // closes it.
    return fail(db ? sqlite3_errmsg(db) : "cannot open");
  }
  // Waits up to 2000 ms for a lock held by another connection before a statement gives up as busy.
  sqlite3_busy_timeout(db, 2000);
  // A damaged file opens without complaint: it is checked before orders are trusted to it.
  std::string damage;
  if (!DatabaseIsIntact(db, &damage)) return fail(damage);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, kCreateOrderTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kCreateOpenTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db));
  }
  // A table from before the market column gets it added. A failed ALTER fails the whole open.
  if (!TableHasColumn(db, "WX_STOCK_ORDER_OPEN", "market") &&
      sqlite3_exec(db, kAddOpenMarket, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(db));
  }
  // m_db is set only after every step has passed, so after a failed open the store calls find no
  // connection.
  m_db = db;
  return 1;
}

void COrderBook::CloseTable() {
  std::lock_guard<std::mutex> guard(m_dbLock);
  if (m_db) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

bool COrderBook::StoreOpen(const OpenOrder_s& order, std::string* problem) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  // Without a connection, or when the statement cannot be prepared, the call reports true and
  // writes nothing.
  if (!m_db) return true;
  Statement save(m_db, kSaveOpen);
  sqlite3_stmt* st = save.get();
  if (!st) return true;
  BindOpen(st, order);
  if (sqlite3_step(st) == SQLITE_DONE) return true;
  if (problem) *problem = sqlite3_errmsg(m_db);
  return false;
}

// Writes the order under its key and deletes the row under `from` in one transaction, so both
// happen or neither. From "A" to "B", row B is written and row A deleted; with equal keys, only
// the write happens.
bool COrderBook::MoveOpen(const std::string& from, const OpenOrder_s& order, std::string* problem) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  if (!m_db) return true;
  const auto fail = [&] {
    if (problem) *problem = sqlite3_errmsg(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  // BEGIN IMMEDIATE takes the write lock at once, waiting up to the busy timeout. Nothing needs
  // rolling back when it fails.
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    if (problem) *problem = sqlite3_errmsg(m_db);
    return false;
  }
  {
    // The braces finalize the save statement before the delete and the commit run.
    Statement save(m_db, kSaveOpen);
    if (!save.get()) return fail();
    BindOpen(save.get(), order);
    if (sqlite3_step(save.get()) != SQLITE_DONE) return fail();
  }
  if (from != order.key) {
    Statement remove(m_db, kDeleteOpen);
    if (!remove.get()) return fail();
    sqlite3_bind_text(remove.get(), 1, from.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(remove.get()) != SQLITE_DONE) return fail();
  }
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  return true;
}

// A failed delete goes unreported.
void COrderBook::DeleteOpen(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  if (!m_db) return;
  Statement remove(m_db, kDeleteOpen);
  if (!remove.get()) return;
  sqlite3_bind_text(remove.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(remove.get());
}

std::vector<OpenOrder_s> COrderBook::ReadOpen() {
  std::vector<OpenOrder_s> read;
  std::lock_guard<std::mutex> guard(m_dbLock);
  // A row with no key is skipped, and a NULL code or order number becomes empty. Fields the table
  // does not hold come back as a new OpenOrder_s has them.
  Statement select(m_db, kSelectOpen);
  sqlite3_stmt* st = select.get();
  if (!st) return read;
  while (sqlite3_step(st) == SQLITE_ROW) {
    OpenOrder_s order;
    const unsigned char* key = sqlite3_column_text(st, 0);
    const unsigned char* code = sqlite3_column_text(st, 1);
    const unsigned char* orderNo = sqlite3_column_text(st, 7);
    if (!key) continue;
    order.key = reinterpret_cast<const char*>(key);
    order.code = code ? reinterpret_cast<const char*>(code) : "";
    order.side = sqlite3_column_int(st, 2);
    order.quantity = sqlite3_column_double(st, 3);
    order.heldBefore = sqlite3_column_double(st, 4);
    order.unknown = sqlite3_column_int(st, 5);
    order.sentMs = sqlite3_column_int64(st, 6);
    order.orderNo = orderNo ? reinterpret_cast<const char*>(orderNo) : "";
    // Rows from before the market column read as 0, not known; values above 255 wrap in the cast.
    order.market = static_cast<uint8_t>(sqlite3_column_int(st, 8));
    read.push_back(order);
  }
  return read;
}

// Returns the new row's idx, or 0 on failure. `problem` must point to a string, since it is
// written on every failure without a check.
int COrderBook::InsertRow(const StockOrderInsert_s& order, int userIdx, double stepMargin,
                          std::string* problem) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  if (!m_db) {
    *problem = "the order database is not open";
    return 0;
  }
  // The highest idx and the insert form one transaction: another connection to the file
  // cannot take the same idx in between.
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *problem = sqlite3_errmsg(m_db);
    return 0;
  }
  const auto fail = [&] {
    *problem = sqlite3_errmsg(m_db);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return 0;
  };
  // An empty table gives MAX NULL and idx 1; a highest idx of 41 gives 42.
  int idx = 1;
  {
    Statement max(m_db, "SELECT MAX(idx) FROM WX_STOCK_ORDER");
    if (max.get() && sqlite3_step(max.get()) == SQLITE_ROW &&
        sqlite3_column_type(max.get(), 0) != SQLITE_NULL)
      idx = sqlite3_column_int(max.get(), 0) + 1;
  }
  SYSTEMTIME now;
  // Local time gives base_year, base_date ("%04d-%02d-%02d") and the stamp that both reg_date and
  // mod_date take.
  orv::win::GetLocalTime(&now);
  const std::string date = StrPrintf("%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  const std::string stamp =
      StrPrintf("%s %02d:%02d:%02d", date.c_str(), now.wHour, now.wMinute, now.wSecond);
  // Only buyOrSell 1 counts as a buy; any other value is written as a sale.
  const bool buy = order.buyOrSell == 1;
  const double qty = order.quantity;

  {
    Statement insert(m_db, kInsertOrder);
    sqlite3_stmt* st = insert.get();
    if (!st) return fail();
    int n = 0;
    // n counts the binds, so each call fills the next placeholder in kInsertOrder's column order.
    const auto Int = [&](int v) { sqlite3_bind_int(st, ++n, v); };
    const auto Real = [&](double v) { sqlite3_bind_double(st, ++n, v); };
    const auto Text = [&](const std::string& v) {
      sqlite3_bind_text(st, ++n, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    Int(idx);
    Int(now.wYear);
    Text(date);
    Text(order.code);
    Int(userIdx);
    Text(order.comment);
    // Buy 10 at 5000: buy_cnt 10, sell_cnt 0, invest_money 50000, buy_price 5000, sell_price 0.
    // Sell 10 at 5200 with average 5000: buy_cnt 0, sell_cnt 10, invest_money 0, buy_price 5000,
    // sell_price 5200.
    Real(buy ? qty : 0);
    Real(buy ? 0 : qty);
    Text(stamp);
    Text(stamp);
    Real(buy ? order.price * qty : 0);
    Real(order.profitMoney);
    Real(order.profitRate);
    Real(order.cutProfitRate);
    Real(order.minProfitRate);
    Real(order.rateGap);
    // ext_rate_gap takes the stepMargin passed in, not a field of the order.
    Real(stepMargin);
    // is_finished starts at 0.
    Int(0);
    Real(buy ? order.price : order.avgBuyPrice);
    Real(order.avgBuyPrice);
    Real(buy ? 0 : order.price);
    Int(order.simulation);
    Int(order.autoTrade);
    Real(order.requestedTotal);
    Int(order.nth);
    Int(order.creditFlag);
    Int(order.buyOrSell);
    Int(order.ruleIndex);
    Text(order.ruleName);
    if (sqlite3_step(st) != SQLITE_DONE) return fail();
  }
  // A failed commit rolls back and returns 0, so the idx is handed out only once it is stored.
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  return idx;
}

// Appends to `out` without clearing it, and returns the number of rows read by this call. No
// connection or a null `out` gives 0.
int COrderBook::ReadRows(std::vector<StockOrderRecord_s>* out) {
  std::lock_guard<std::mutex> guard(m_dbLock);
  if (!m_db || !out) return 0;
  Statement select(m_db, kSelectOrders);
  sqlite3_stmt* st = select.get();
  if (!st) return 0;
  int count = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    StockOrderRecord_s record;
    record.idx = sqlite3_column_int(st, 0);
    // Text longer than the record's fixed buffers is cut to fit.
    CopyColumnText(st, 1, record.base_date, sizeof record.base_date);
    CopyColumnText(st, 2, record.code, sizeof record.code);
    record.buy_cnt = sqlite3_column_double(st, 3);
    record.sell_cnt = sqlite3_column_double(st, 4);
    record.invest_money = sqlite3_column_double(st, 5);
    record.profit_money = sqlite3_column_double(st, 6);
    record.profit_rate = sqlite3_column_double(st, 7);
    record.buy_price = sqlite3_column_double(st, 8);
    record.sell_price = sqlite3_column_double(st, 9);
    record.is_simulation = sqlite3_column_int(st, 10);
    record.is_auto_trade = sqlite3_column_int(st, 11);
    record.is_credit_loan = sqlite3_column_int(st, 12);
    record.buy_or_sell = sqlite3_column_int(st, 13);
    out->push_back(record);
    ++count;
  }
  return count;
}

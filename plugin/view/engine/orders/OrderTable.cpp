// The plug-in's order table WX_STOCK_ORDER in the host's "data.db": one row per recorded
// order with its profit figures. The order part (COrderBook) keeps the connection and the SQL;
// the order desk hands it what the rows take from the configuration and the signed-in user, and
// tells the user of an order it could not record.

#include <algorithm>

#include "platform/stocklib/AccountIdentity.h"
#include "platform/support/TextConv.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "shared/LoginInfo.h"

namespace {

// The log kind of the application log and of the host's notice for an order not recorded.
constexpr DWORD kErrorLogKind = 4;

// An open order's key ("broker|@account|kind|loan|kind2|code") with its account number in the
// form accounts are compared in; a key of an agent or of an account's keys is left as it is.
std::string OpenOrderKeyInAccountForm(const std::string& key) {
  const size_t first = key.find('|');
  if (first == std::string::npos || key.compare(first + 1, 1, "@") != 0) return key;
  const size_t second = key.find('|', first + 2);
  if (second == std::string::npos) return key;
  const std::string account = key.substr(first + 2, second - first - 2);
  if (account.rfind('#', 0) == 0) return key;
  return key.substr(0, first + 2) + AccountNumberForm(account) + key.substr(second);
}

}  // namespace

int COrderDesk::OpenDataDb(const std::string& utf8Path, std::string* problem) {
  if (m_engine.Orders().Db()) return 1;
  if (!m_engine.Orders().OpenTable(utf8Path, problem)) return 0;
  LoadOpenOrders();
  return 1;
}

void COrderDesk::StoreOpenOrder(const OpenOrder_s& order) {
  std::string problem;
  if (!m_engine.Orders().StoreOpen(order, &problem))
    LogAppKind(4, Utf8ToWide(StrPrintf("미확인 주문 저장 실패 [%s]: %s", order.code.c_str(),
                                       problem.c_str())));
}

void COrderDesk::DeleteStoredOpenOrder(const std::string& key) {
  m_engine.Orders().DeleteOpen(key);
}

void COrderDesk::StoreMovedOpenOrders() {
  std::vector<std::pair<std::string, OpenOrder_s>> moved;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    for (const auto& keys : m_movedOpenOrders) {
      std::string handKey;
      const bool hand = COrderBook::IsHandSaleRowKey(keys.second, &handKey);
      const OpenOrder_s* open =
          hand ? m_engine.Orders().FindHandSale(handKey) : m_engine.Orders().FindOpen(keys.second);
      OpenOrder_s row = open ? *open : OpenOrder_s{};
      if (open) row.key = keys.second;
      moved.emplace_back(keys.first, row);
    }
    m_movedOpenOrders.clear();
  }
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& [from, order] : moved) {
    if (order.key.empty()) {
      DeleteStoredOpenOrder(from);
      continue;
    }
    // The new row and the old row's delete are one transaction: a failure or a kill between
    // them leaves the old row, which still holds the shares after a restart.
    std::string problem;
    if (m_engine.Orders().MoveOpen(from, order, &problem)) continue;
    LogAppKind(4, Utf8ToWide(StrPrintf("미확인 주문 저장 실패 [%s]: %s", order.code.c_str(),
                                       problem.c_str())));
    refused.emplace_back(from, order.key);
  }
  if (refused.empty()) return;
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_movedOpenOrders.insert(m_movedOpenOrders.end(), refused.begin(), refused.end());
}

int COrderDesk::LoadOpenOrders() {
  std::vector<OpenOrder_s> read = m_engine.Orders().ReadOpen();
  // The rows of sales placed by hand carry their mark after the holding's key.
  std::vector<OpenOrder_s> handSales;
  read.erase(std::remove_if(read.begin(), read.end(),
                            [&](OpenOrder_s& row) {
                              std::string key;
                              if (!COrderBook::IsHandSaleRowKey(row.key, &key)) return false;
                              row.key = key;
                              handSales.push_back(row);
                              return true;
                            }),
             read.end());
  // A row an earlier version stored names its account as it was typed ("2222-0002"): the order
  // is the account's under the form accounts are compared in, and its row follows it to that key
  // at the next settling.
  std::vector<std::pair<std::string, std::string>> moved;
  for (OpenOrder_s& order : read) {
    const std::string key = OpenOrderKeyInAccountForm(order.key);
    if (key == order.key) continue;
    moved.emplace_back(order.key, key);
    order.key = key;
  }
  for (OpenOrder_s& sale : handSales) {
    const std::string key = OpenOrderKeyInAccountForm(sale.key);
    if (key == sale.key) continue;
    moved.emplace_back(COrderBook::HandSaleRowKey(sale.key), COrderBook::HandSaleRowKey(key));
    sale.key = key;
  }
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_engine.Orders().RestoreOpen(read);
  for (const OpenOrder_s& sale : handSales) m_engine.Orders().HandSales()[sale.key] = sale;
  m_movedOpenOrders.insert(m_movedOpenOrders.end(), moved.begin(), moved.end());
  return static_cast<int>(read.size() + handSales.size());
}

void COrderDesk::StoreHandSale(const OpenOrder_s& sale) {
  OpenOrder_s row = sale;
  row.key = COrderBook::HandSaleRowKey(sale.key);
  StoreOpenOrder(row);
}

void COrderDesk::ReportUnrecordedOrder(const StockOrderInsert_s& order, const std::string& why) {
  m_engine.Orders().CountUnrecorded();
  const std::wstring text = Utf8ToWide(StrPrintf(
      "주문이 주문 DB(data.db)에 기록되지 않았습니다: %s %s %.0f x %.0f\n(%s)", order.code.c_str(),
      order.buyOrSell == 1 ? "매수" : "매도", order.price, order.quantity, why.c_str()));
  LogAppKind(kErrorLogKind, text);
  if (IEngineWindow* window = m_engine.Window())
    window->NotifyHost(kErrorLogKind, 0, L"주문 기록 실패", text.c_str());
}

int COrderDesk::InsertStockOrder(const StockOrderInsert_s& order) {
  // Read before the table's lock is taken: the view lock is never taken inside it.
  double stepMargin = 0;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    stepMargin = m_engine.Options().step_margin;
  }
  std::string problem;
  const int idx = m_engine.Orders().InsertRow(order, m_engine.Clock().User()->login.nUserIdx,
                                              stepMargin, &problem);
  if (idx == 0) ReportUnrecordedOrder(order, problem);
  return idx;
}

sqlite3* COrderDesk::DataDb() const { return m_engine.Orders().Db(); }

int COrderDesk::UnrecordedOrders() const { return m_engine.Orders().Unrecorded(); }

int COrderDesk::ReadStockOrders(std::vector<StockOrderRecord_s>* out) {
  return m_engine.Orders().ReadRows(out);
}

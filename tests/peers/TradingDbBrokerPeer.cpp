/*
 * Keeps per-account books for a loopback broker on top of DbBrokerPeer: key pairs, holdings,
 * issued tokens, and sale orders with their open sales. AnswerFirst takes the token, order and
 * balance requests. It hands them to IssueToken, SaleReply or BalanceReply, and returns false for
 * every other path. Nothing is answered until ResetBook has installed a clock, and each answered
 * request first executes the open sales that are due. Order numbers start at 1 and orders are only
 * ever appended, so an order's number minus one indexes orders_. Each open sale refers back to its
 * order this way.
 */
#include "tests/peers/TradingDbBrokerPeer.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>

#include "tests/peers/PeerJson.h"

namespace orv::test {

using namespace peer_json;

namespace {

// Due time of a sale that waits. ExecuteDue only runs sales with dueMs at or below the clock, so
// such a sale stays open until ExecuteWaitingSales or WithdrawWaitingSales acts on it.
constexpr int64_t kNever = INT64_MAX;

// A missing or non-string member reads as empty text instead of failing.
std::string TextOf(const rapidjson::Value& in, const char* name) {
  return in.HasMember(name) && in[name].IsString() ? in[name].GetString() : "";
}

// A missing or non-number member reads as 0, and SaleReply then refuses the order as having no
// quantity.
double NumberOf(const rapidjson::Value& in, const char* name) {
  return in.HasMember(name) && in[name].IsNumber() ? in[name].GetDouble() : 0;
}

PeerReply Refusal(const char* code, const char* message) {
  return Json(JsonObject().Text("rsp_cd", code).Text("rsp_msg", message).Str());
}

}  // namespace

TradingDbBrokerPeer::TradingDbBrokerPeer(const TestCa& ca) : DbBrokerPeer(ca) {}

// The recorded requests are cleared before the lock is taken. Execution mode falls back to
// immediate fills, and every book, token, order and open sale is dropped.
void TradingDbBrokerPeer::ResetBook(std::function<int64_t()> nowMs) {
  // A peer that serves walk after walk keeps no request of an earlier one.
  Http().ClearRequests();
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::move(nowMs);
  books_.clear();
  tokens_.clear();
  execution_ = Execution::kAtOnce;
  after_ = {};
  orders_.clear();
  open_.clear();
}

// Creates the account if it is new and replaces only its key pairs, so its holdings are kept.
void TradingDbBrokerPeer::OpenAccount(
    const std::string& name, const std::vector<std::pair<std::string, std::string>>& keyPairs) {
  std::lock_guard<std::mutex> lock(mutex_);
  books_[name].keyPairs = keyPairs;
}

void TradingDbBrokerPeer::SetHolding(const std::string& account, const std::string& code,
                                     bool overseas, double quantity, double average) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Overwrites any earlier holding of the code; the braces fill quantity, average and the overseas
  // flag, in that order.
  books_[account].holdings[code] = {quantity, average, overseas};
}

void TradingDbBrokerPeer::SetExecution(Execution execution, std::chrono::milliseconds after) {
  std::lock_guard<std::mutex> lock(mutex_);
  execution_ = execution;
  after_ = after;
}

// Gives every waiting sale a due time of 0 and clears its order's waits flag. ExecuteDue then
// fills them, or the next ExecuteDue does if no clock is set yet.
void TradingDbBrokerPeer::ExecuteWaitingSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (OpenSale& sale : open_)
    if (sale.dueMs == kNever) {
      sale.dueMs = 0;
      orders_[sale.order - 1].waits = false;
    }
  ExecuteDue();
}

// Only sales with no due time are withdrawn; scheduled ones stay. A withdrawn sale leaves open_,
// so its shares count as free again, and the holding itself never changes.
void TradingDbBrokerPeer::WithdrawWaitingSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto sale = open_.begin(); sale != open_.end();) {
    if (sale->dueMs != kNever) {
      ++sale;
      continue;
    }
    Order& order = orders_[sale->order - 1];
    order.open = false;
    order.withdrawn = true;
    sale = open_.erase(sale);
  }
}

// Applies to the account's next balance read only, whether domestic or overseas.
void TradingDbBrokerPeer::FailNextRead(const std::string& account, ReadFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  books_[account].failNextRead = true;
  books_[account].readFault = fault;
}

void TradingDbBrokerPeer::RefuseNextToken(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  books_[account].refuseNextToken = true;
}

// Expired tokens stay in tokens_ but are marked dead, so AccountOfAuthorization rejects them.
void TradingDbBrokerPeer::ExpireTokens(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [token, owner] : tokens_)
    if (owner.account == account) owner.live = false;
}

std::vector<TradingDbBrokerPeer::Order> TradingDbBrokerPeer::Orders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orders_;
}

double TradingDbBrokerPeer::Held(const std::string& account, const std::string& code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto book = books_.find(account);
  if (book == books_.end()) return 0;
  const auto holding = book->second.holdings.find(code);
  return holding == book->second.holdings.end() ? 0 : holding->second.quantity;
}

// Held locks and unlocks first, since std::mutex is not recursive. Example: 10 held with open
// sales of 3 gives 7.
double TradingDbBrokerPeer::Free(const std::string& account, const std::string& code) const {
  const double held = Held(account, code);
  std::lock_guard<std::mutex> lock(mutex_);
  return held - OpenQuantity(account, code);
}

// Counts only sales with no due time, not those scheduled to execute later.
double TradingDbBrokerPeer::Waiting(const std::string& account, const std::string& code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  double waiting = 0;
  for (const OpenSale& sale : open_)
    if (sale.account == account && sale.code == code && sale.dueMs == kNever)
      waiting += sale.quantity;
  return waiting;
}

// Returns the entry BalanceReply last recorded for the code. Its reads field is overwritten with
// that side's balance read count, even when the code was never listed.
TradingDbBrokerPeer::Listing TradingDbBrokerPeer::LastListing(const std::string& account,
                                                              const std::string& code,
                                                              bool overseas) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto book = books_.find(account);
  if (book == books_.end()) return {};
  const auto listed = book->second.listed.find({code, overseas});
  Listing listing = listed == book->second.listed.end() ? Listing{} : listed->second;
  listing.reads = book->second.reads[overseas ? 1 : 0];
  return listing;
}

std::string TradingDbBrokerPeer::AccountOfKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, book] : books_)
    for (const auto& pair : book.keyPairs)
      if (pair.first == key) return name;
  return "";
}

int TradingDbBrokerPeer::TokensRefused(const std::string& account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto book = books_.find(account);
  return book == books_.end() ? 0 : book->second.tokensRefused;
}

int TradingDbBrokerPeer::TokensIssued(const std::string& account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto book = books_.find(account);
  return book == books_.end() ? 0 : book->second.tokensIssued;
}

// Takes no lock, so callers must hold mutex_. Every open sale counts, whether waiting or
// scheduled.
double TradingDbBrokerPeer::OpenQuantity(const std::string& account,
                                         const std::string& code) const {
  double open = 0;
  for (const OpenSale& sale : open_)
    if (sale.account == account && sale.code == code) open += sale.quantity;
  return open;
}

// books_[] creates the account or holding if absent, so a holding can go below zero.
void TradingDbBrokerPeer::Execute(const OpenSale& sale) {
  Holding& holding = books_[sale.account].holdings[sale.code];
  holding.quantity -= sale.quantity;
  Order& order = orders_[sale.order - 1];
  order.open = false;
  order.executed = true;
}

// Example: a sale accepted at 1000 in kAfter mode with 500 ms is due at 1500. It stays open while
// the clock reads 1499 and executes at 1500.
void TradingDbBrokerPeer::ExecuteDue() {
  if (!now_) return;
  const int64_t now = now_();
  for (auto sale = open_.begin(); sale != open_.end();) {
    if (sale->dueMs > now) {
      ++sale;
      continue;
    }
    Execute(*sale);
    sale = open_.erase(sale);
  }
}

// The pointer points into tokens_ and stays valid only while tokens_ is unchanged. The header must
// start with exactly "Bearer ".
const std::string* TradingDbBrokerPeer::AccountOfAuthorization(
    const std::string& authorization) const {
  const std::string bearer = "Bearer ";
  if (authorization.rfind(bearer, 0) != 0) return nullptr;
  const auto token = tokens_.find(authorization.substr(bearer.size()));
  if (token == tokens_.end() || !token->second.live) return nullptr;
  return &token->second.account;
}

bool TradingDbBrokerPeer::TokenAccepted(const std::string& authorization) const {
  return AccountOfAuthorization(authorization) != nullptr;
}

// Both appkey and appsecretkey must match one pair. The token carries the account, the pair's
// 1-based index and a running counter, e.g. "token-a-2-3" for account a's second pair as the third
// token overall.
PeerReply TradingDbBrokerPeer::IssueToken(const RecordedRequest& request) {
  const std::string key = request.Param("appkey");
  const std::string secret = request.Param("appsecretkey");
  for (auto& [name, book] : books_) {
    for (size_t i = 0; i < book.keyPairs.size(); ++i) {
      if (book.keyPairs[i].first != key || book.keyPairs[i].second != secret) continue;
      // The refusal is consumed here, so the next request with the same credentials gets a token.
      if (book.refuseNextToken) {
        book.refuseNextToken = false;
        ++book.tokensRefused;
        return Json(JsonObject()
                        .Text("error_code", "IGW00133")
                        .Text("error_description", "token issuance refused")
                        .Str(),
                    403);
      }
      const std::string token =
          "token-" + name + "-" + std::to_string(i + 1) + "-" + std::to_string(++issued_);
      tokens_[token] = {name, true};
      ++book.tokensIssued;
      return Json(JsonObject()
                      .Text("access_token", token)
                      .Text("token_type", "Bearer")
                      .Num("expires_in", 86400)
                      .Text("scope", "oob")
                      .Str());
    }
  }
  // Reached when no book holds the credentials.
  return Json(JsonObject()
                  .Text("error_code", "IGW00123")
                  .Text("error_description", "invalid appkey or appsecretkey")
                  .Str(),
              403);
}

// A faulty read consumes failNextRead and does not add to the read count. The kCut fault marks an
// empty overseas balance body's wire as kCut; the other fault sends a 500 HTML page.
PeerReply TradingDbBrokerPeer::BalanceReply(const std::string& account, bool overseas) {
  Book& book = books_[account];
  if (book.failNextRead) {
    book.failNextRead = false;
    PeerReply reply;
    if (book.readFault == ReadFault::kCut) {
      reply = Json(OverseasBalanceBody({}, {}));
      reply.wire = PeerReply::Wire::kCut;
    } else {
      reply = Json("<html><body>500 Internal Server Error</body></html>", 500);
      reply.contentType = "text/html";
    }
    return reply;
  }
  std::vector<DbHoldingRow> rows;
  for (const auto& [code, holding] : book.holdings) {
    if (holding.overseas != overseas) continue;
    // Empty or negative holdings are not listed, but their listed entry is still recorded as zero.
    if (holding.quantity <= 0) {
      book.listed[{code, overseas}] = {0, 0, now_(), 0};
      continue;
    }
    DbHoldingRow row;
    const DbQuote* quote = QuoteOf(code);
    row.name = quote ? quote->name : code;
    row.avgPrice = holding.average;
    // Without a quote, the name falls back to the code and the price to the average.
    row.nowPrice = quote ? quote->price : holding.average;
    double listed = holding.quantity;
    if (overseas) {
      row.code = code;
      row.ableQty = holding.quantity;
      row.balanceQty = holding.quantity;
    } else {
      row.code = "A" + code;
      row.balanceQty = holding.quantity;
      // Domestic sellable quantity leaves out shares held by open sales. With 10 held and 4 in
      // open sales, balanceQty is 10 and ableQty is 6. Overseas ableQty is the whole quantity.
      listed = holding.quantity - OpenQuantity(account, code);
      row.ableQty = listed;
    }
    book.listed[{code, overseas}] = {listed, 0, now_(), holding.quantity};
    rows.push_back(row);
  }
  ++book.reads[overseas ? 1 : 0];
  return Json(overseas ? OverseasBalanceBody({}, rows) : DomesticBalanceBody({}, rows));
}

// Every outcome appends the order, refusals included, which keeps numbers consecutive with orders_
// indices. An unparsable body leaves quantity 0, so the order is refused unless its token fails
// first.
PeerReply TradingDbBrokerPeer::SaleReply(const std::string& path, const RecordedRequest& request) {
  Order order;
  order.number = static_cast<int>(orders_.size()) + 1;
  order.overseas = path == kOverseasOrderPath;
  order.atMs = now_();
  rapidjson::Document doc;
  doc.Parse(request.body.c_str());
  if (!doc.HasParseError() && doc.IsObject() && doc.HasMember("In") && doc["In"].IsObject()) {
    const rapidjson::Value& in = doc["In"];
    if (order.overseas) {
      order.code = TextOf(in, "AstkIsuNo");
      order.sale = TextOf(in, "AstkBnsTpCode") == "1";
      order.quantity = NumberOf(in, "AstkOrdQty");
      order.limit = TextOf(in, "AstkOrdprcPtnCode") == "1";
      order.price = NumberOf(in, "AstkOrdPrc");
    } else {
      order.code = TextOf(in, "IsuNo");
      // The leading 'A' is stripped so the code matches the holdings keys.
      if (order.code.rfind('A', 0) == 0) order.code.erase(0, 1);
      order.sale = TextOf(in, "BnsTpCode") == "1";
      order.quantity = NumberOf(in, "OrdQty");
      // A domestic order is limit unless its code is "03"; an overseas one is limit only when its
      // code is "1".
      order.limit = TextOf(in, "OrdprcPtnCode") != "03";
      order.price = NumberOf(in, "OrdPrc");
    }
  }
  const std::string* account = AccountOfAuthorization(request.Header("Authorization"));
  if (!account) {
    order.result = OrderResult::kRefusedToken;
    orders_.push_back(order);
    return Json("{\"rsp_cd\":\"IGW00121\",\"rsp_msg\":\"invalid access token\"}", 401);
  }
  order.account = *account;
  const auto holding = books_[order.account].holdings.find(order.code);
  const double held =
      holding == books_[order.account].holdings.end() ? 0 : holding->second.quantity;
  // Buys, non-positive quantities and sales above free shares are refused. With 10 held and 7 in
  // open sales, an order of 4 exceeds 3 and is refused.
  if (!order.sale || order.quantity <= 0 ||
      order.quantity > held - OpenQuantity(order.account, order.code)) {
    order.result = OrderResult::kRefusedShares;
    orders_.push_back(order);
    return Refusal("02110", "주문가능수량을 초과하였습니다.");
  }
  const DbQuote* quote = QuoteOf(order.code);
  // A limit sale priced above the quote waits whatever the execution mode: a quote of 70000 with a
  // limit of 71000 waits. With no quote, the sale never waits for this reason.
  const bool resting = order.limit && quote && order.price > quote->price;
  int64_t due = now_();
  if (resting || execution_ == Execution::kNever)
    due = kNever;
  else if (execution_ == Execution::kAfter)
    due += after_.count();
  order.open = true;
  order.waits = due == kNever;
  orders_.push_back(order);
  open_.push_back({order.number, order.account, order.code, order.quantity, due});
  // An immediate sale is due at the clock's current reading, so it executes here, before the reply
  // is sent.
  ExecuteDue();
  return Json(JsonObject()
                  .Text("rsp_cd", "00000")
                  .Text("rsp_msg", "주문이 완료되었습니다.")
                  .Raw("Out", JsonObject().Num("OrdNo", 5000 + order.number).Str())
                  .Str());
}

bool TradingDbBrokerPeer::AnswerFirst(const std::string& path, const RecordedRequest& request,
                                      PeerReply* reply) {
  if (!now_) return false;
  // Due sales execute before any reply, so balances and order checks already reflect them.
  ExecuteDue();
  if (path == kTokenPath) {
    *reply = IssueToken(request);
    return true;
  }
  if (path == kDomesticOrderPath || path == kOverseasOrderPath) {
    *reply = SaleReply(path, request);
    return true;
  }
  if (path != kDomesticBalancePath && path != kOverseasBalancePath) return false;
  const std::string* account = AccountOfAuthorization(request.Header("Authorization"));
  if (!account) {
    *reply = Json("{\"rsp_cd\":\"IGW00121\",\"rsp_msg\":\"invalid access token\"}", 401);
    return true;
  }
  *reply = BalanceReply(*account, path == kOverseasBalancePath);
  return true;
}

}  // namespace orv::test

#include "tests/peers/DbBrokerPeer.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "tests/peers/PeerJson.h"

namespace orv::test {
namespace {

using namespace peer_json;

// Body of the 401 that Answer sends for any non-token path whose Authorization header
// TokenAccepted rejects.
constexpr const char* kInvalidTokenBody =
    "{\"rsp_cd\":\"IGW00121\",\"rsp_msg\":\"invalid access token\"}";

}  // namespace

// Uses the default dialect and no CA, so HttpPeer is built with its own default constructor.
DbBrokerPeer::DbBrokerPeer() : DbBrokerPeer(BrokerPeerDialect(), nullptr) {}

// Same as the default, except the CA is passed on to the HttpPeer.
DbBrokerPeer::DbBrokerPeer(const TestCa& ca) : DbBrokerPeer(BrokerPeerDialect(), &ca) {}

// http_ is declared to be built in the initialiser list before Install runs. Routes and default
// bodies therefore exist before any Start call.
DbBrokerPeer::DbBrokerPeer(const BrokerPeerDialect& dialect, const TestCa* ca)
    : dialect_(dialect),
      http_(ca ? std::make_unique<HttpPeer>(*ca) : std::make_unique<HttpPeer>()) {
  // Install calls setters that lock mutex_ themselves, so the constructor must not hold it here.
  Install();
}

// Claims nothing, so Answer goes on to its later cases. Answer calls it after raw replies and
// before the revoke path.
bool DbBrokerPeer::AnswerOwn(const std::string&, const RecordedRequest&, PeerReply*) {
  return false;
}

// Claims nothing, so Answer goes on to the token path. It is the first case Answer tries, ahead
// even of the token check.
bool DbBrokerPeer::AnswerFirst(const std::string&, const RecordedRequest&, PeerReply*) {
  return false;
}

// Does not lock. Callers such as OverseasOrderReply already hold mutex_. The returned pointer
// points into quotes_ and stops being valid when SetQuotes clears that map.
const DbQuote* DbBrokerPeer::QuoteOf(const std::string& code) const {
  auto it = quotes_.find(code);
  return it == quotes_.end() ? nullptr : &it->second;
}

// Stop releases held order replies first, so destruction does not stay waiting behind a handler
// that is blocked on the hold.
DbBrokerPeer::~DbBrokerPeer() { Stop(); }

bool DbBrokerPeer::Start() { return http_->Start(); }

void DbBrokerPeer::Stop() {
  // Release comes before http_->Stop so that any order handler waiting in
  // WaitWhileOrderRepliesHeld can return its reply.
  ReleaseOrderReplies();
  http_->Stop();
}

// Takes holdMutex_, not mutex_. An order is still processed in full under mutex_, and only the
// sending of its reply waits, so tests can watch the state an order leaves while the client is
// still waiting.
void DbBrokerPeer::HoldOrderReplies() {
  std::lock_guard<std::mutex> lock(holdMutex_);
  holdReplies_ = true;
}

// The flag is cleared inside the scope, and waiters are woken after the lock is dropped, so a
// woken handler does not block on holdMutex_ at once.
void DbBrokerPeer::ReleaseOrderReplies() {
  {
    std::lock_guard<std::mutex> lock(holdMutex_);
    holdReplies_ = false;
  }
  holdChanged_.notify_all();
}

void DbBrokerPeer::WaitWhileOrderRepliesHeld() {
  std::unique_lock<std::mutex> lock(holdMutex_);
  // The predicate guards against spurious wakeups and returns at once if no hold is set.
  holdChanged_.wait(lock, [this] { return !holdReplies_; });
}

// Matches the path exactly and returns copies in the order HttpPeer recorded them. Requests on
// other paths and methods are left out.
std::vector<RecordedRequest> DbBrokerPeer::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : http_->Requests()) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

// Every route below is a POST through Answer, plus one GET. The dialect supplies the token, revoke
// and deposit paths and any extra paths.
void DbBrokerPeer::Install() {
  std::vector<std::string> paths = {dialect_.tokenPath,  dialect_.revokePath, dialect_.depositPath,
                                    kDomesticBalancePath, kOverseasBalancePath, kDomesticTickerPath,
                                    kOverseasTickerPath,  kDomesticPricePath,  kOverseasPricePath,
                                    kDayChartPath,        kMinuteChartPath,    kInvestorPath,
                                    kDomesticOrderPath,   kOverseasOrderPath};
  paths.insert(paths.end(), dialect_.extraPaths.begin(), dialect_.extraPaths.end());
  for (const std::string& path : paths) {
    // Each lambda captures its path by value, so Answer knows which route was hit.
    http_->On("POST", path, [this, path](const RecordedRequest& r) {
      PeerReply reply = Answer(path, r);
      // The wait happens after Answer has returned and dropped mutex_. A held order therefore does
      // not block other requests or the setters, and its effects are already visible.
      if (path == kDomesticOrderPath || path == kOverseasOrderPath) WaitWhileOrderRepliesHeld();
      return reply;
    });
  }
  // This GET does not go through Answer. It has no token check, no raw reply, no delay and no
  // fault, and always serves the stored body.
  http_->On("GET", kAllTickersPath, [this](const RecordedRequest&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Json(bodies_[kAllTickersPath]);
  });
  // Seeds every stored body with an empty but well-formed reply, so a path that no test has set
  // still parses. The balance setters also build the balance bodies.
  SetDeposit({});
  SetDomesticBalance({}, {});
  SetOverseasBalance({}, {});
  bodies_[kDomesticTickerPath] = TickerPageBody({});
  bodies_[kOverseasTickerPath] = TickerPageBody({});
  bodies_[kDayChartPath] = CandleBody({}, false);
  bodies_[kMinuteChartPath] = CandleBody({}, true);
  bodies_[kInvestorPath] = InvestorBody({});
  bodies_[kAllTickersPath] = "{\"status\":\"0000\",\"data\":{}}";
}

// These are the fallback credentials TokenReply checks after the per-account and key-pair ones.
// They grant token_.
void DbBrokerPeer::AcceptCredentials(const std::string& key, const std::string& secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = key;
  secret_ = secret;
}

// Keyed by the token the account is issued. Both balance bodies are built with zero totals. The
// overseas rows are kept apart so that executed overseas sales can change them.
void DbBrokerPeer::AddAccount(const std::string& key, const std::string& secret,
                              const std::string& token, const std::vector<DbHoldingRow>& domestic,
                              const std::vector<DbHoldingRow>& overseas) {
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_[token] = {key,
                      secret,
                      {{kDomesticBalancePath, DomesticBalanceBody({}, domestic)},
                       {kOverseasBalancePath, OverseasBalanceBody({}, overseas)}},
                      overseas};
}

// A second key and secret whose token stands for an existing account. AccountOfToken maps the
// token back to accountToken, so the account's holdings are shared.
void DbBrokerPeer::AddKeyPair(const std::string& accountToken, const std::string& key,
                              const std::string& secret, const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  keyPairs_[token] = {key, secret, accountToken};
}

// Callers hold mutex_. A header without the "Bearer " prefix yields an empty account. A token that
// is not a key pair is returned unchanged, so an account's own token names itself. The default
// token_ names no account, which means the shared rows.
std::string DbBrokerPeer::AccountOfToken(const std::string& authorization) const {
  const std::string bearer = "Bearer ";
  if (authorization.compare(0, bearer.size(), bearer) != 0) return {};
  const std::string token = authorization.substr(bearer.size());
  const auto pair = keyPairs_.find(token);
  return pair == keyPairs_.end() ? token : pair->second.accountToken;
}

// An account unknown to accounts_, including the default token's, falls back to the shared
// overseasRows_. The reference is live, and sales edit it in place.
std::vector<DbHoldingRow>& DbBrokerPeer::OverseasRowsOf(const std::string& accountToken) {
  const auto further = accounts_.find(accountToken);
  return further == accounts_.end() ? overseasRows_ : further->second.overseasRows;
}

// The shared body keeps the totals set by SetOverseasBalance. A further account's body is rebuilt
// with zero totals, as AddAccount built it.
void DbBrokerPeer::WriteOverseasBody(const std::string& accountToken) {
  const auto further = accounts_.find(accountToken);
  if (further == accounts_.end())
    bodies_[kOverseasBalancePath] = OverseasBalanceBody(overseasTotals_, overseasRows_);
  else
    further->second.balances[kOverseasBalancePath] =
        OverseasBalanceBody({}, further->second.overseasRows);
}

// expiresInJson goes into the reply through Raw, so it must already be JSON text, either a number
// or a quoted string.
void DbBrokerPeer::SetToken(const std::string& token, const std::string& expiresInJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  token_ = token;
  expiresIn_ = expiresInJson;
}

// A non-empty code makes TokenReply refuse every token request with 403, ahead of any credential
// check. An empty code turns the refusal off.
void DbBrokerPeer::RefuseToken(const std::string& code, const std::string& description) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseCode_ = code;
  refuseDescription_ = description;
}

void DbBrokerPeer::SetRevokeReply(const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  revokeBody_ = body;
}

// The deposit body is rebuilt right away. In live mode RefreshLiveAccount also folds the new cash
// into the domestic totals.
void DbBrokerPeer::SetDeposit(const DbDeposit& deposit) {
  std::lock_guard<std::mutex> lock(mutex_);
  deposit_ = deposit;
  bodies_[dialect_.depositPath] = DepositBody(deposit);
  if (live_) RefreshLiveAccount();
}

void DbBrokerPeer::SetLiveAccount(bool live) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Turning live mode on recomputes at once. Turning it off leaves the last computed totals and
  // bodies in place.
  live_ = live;
  if (live_) RefreshLiveAccount();
}

DbDeposit DbBrokerPeer::Deposit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deposit_;
}

std::vector<DbHoldingRow> DbBrokerPeer::DomesticHoldings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return domesticRows_;
}

// Callers hold mutex_. Holding codes may carry a leading 'A' while quotes_ uses bare codes. For
// example, row A123 with no ableQty (-1), balance 10, average 50 and quote 60 gives bought 500 and
// valued 600, and depositAsset becomes deposit + 600. Only buy, eval, cash and depositAsset are
// replaced. The day's buy, sell and realised totals are kept.
void DbBrokerPeer::RefreshLiveAccount() {
  double bought = 0;
  double valued = 0;
  for (DbHoldingRow& row : domesticRows_) {
    const std::string bare = row.code.rfind('A', 0) == 0 ? row.code.substr(1) : row.code;
    if (auto quote = quotes_.find(bare); quote != quotes_.end()) row.nowPrice = quote->second.price;
    // A negative ableQty means the field is absent, and the balance counts instead. This fallback
    // is used throughout the file.
    const double qty = row.ableQty >= 0 ? row.ableQty : row.balanceQty;
    bought += qty * row.avgPrice;
    valued += qty * row.nowPrice;
  }
  domesticTotals_.buy = bought;
  domesticTotals_.eval = valued;
  domesticTotals_.cash = deposit_.deposit;
  domesticTotals_.depositAsset = deposit_.deposit + valued;
  bodies_[dialect_.depositPath] = DepositBody(deposit_);
  bodies_[kDomesticBalancePath] = DomesticBalanceBody(domesticTotals_, domesticRows_);
}

// In live mode RefreshLiveAccount then overwrites part of the totals passed here and the row
// prices.
void DbBrokerPeer::SetDomesticBalance(const DbDomesticTotals& totals,
                                      const std::vector<DbHoldingRow>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  domesticTotals_ = totals;
  domesticRows_ = rows;
  bodies_[kDomesticBalancePath] = DomesticBalanceBody(totals, rows);
  if (live_) RefreshLiveAccount();
}

// Unlike the domestic side, this never triggers a live recompute.
void DbBrokerPeer::SetOverseasBalance(const DbOverseasTotals& totals,
                                      const std::vector<DbHoldingRow>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  overseasTotals_ = totals;
  overseasRows_ = rows;
  bodies_[kOverseasBalancePath] = OverseasBalanceBody(totals, rows);
}

// Setting a clock turns on the overseas order simulation: Answer routes overseas orders to
// OverseasOrderReply only while overseasNow_ is set. Sales fall due at clock time plus delay.
void DbBrokerPeer::TradeOverseasSales(std::chrono::milliseconds delay,
                                      std::function<int64_t()> nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  executionDelay_ = delay;
  overseasNow_ = std::move(nowMs);
}

int DbBrokerPeer::OverseasSalesExecuted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overseasSalesExecuted_;
}

int DbBrokerPeer::RestingOverseasSales() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(pendingSales_.begin(), pendingSales_.end(),
                                        [](const PendingSale& sale) { return sale.resting; }));
}

// A due time of 0 is not above any clock reading at or past zero, so the resting sales run in this
// call. Nothing runs while no clock is set.
void DbBrokerPeer::ExecuteRestingOverseasSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (PendingSale& sale : pendingSales_)
    if (sale.resting) sale.dueMs = 0;
  ExecuteDueOverseasSales();
}

// Shares are only taken off the rows when a sale executes, so withdrawing resting sales just drops
// them. Sellable quantity counts pending sales and no longer subtracts these.
void DbBrokerPeer::WithdrawRestingOverseasSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingSales_.erase(std::remove_if(pendingSales_.begin(), pendingSales_.end(),
                                     [](const PendingSale& sale) { return sale.resting; }),
                      pendingSales_.end());
}

// Nothing here switches this off again. From now on, domestic limit sales priced above the quote
// rest instead of filling.
void DbBrokerPeer::RestDomesticLimitSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  restDomesticLimits_ = true;
}

int DbBrokerPeer::RestingDomesticSales() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(restingDomestic_.size());
}

// ableQty was already lowered when the sale rested, so only balanceQty drops here. A row whose
// balance reaches zero or below is removed. Codes are compared exactly as stored, including any
// 'A' prefix.
void DbBrokerPeer::ExecuteRestingDomesticSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& sale : restingDomestic_) {
    auto row = std::find_if(domesticRows_.begin(), domesticRows_.end(),
                            [&](const DbHoldingRow& r) { return r.code == sale.first; });
    if (row == domesticRows_.end()) continue;
    row->balanceQty -= sale.second;
    if (row->balanceQty <= 0) domesticRows_.erase(row);
  }
  restingDomestic_.clear();
  bodies_[kDomesticBalancePath] = DomesticBalanceBody(domesticTotals_, domesticRows_);
}

// Gives the reserved quantity back to ableQty. balanceQty was never lowered for a resting sale.
void DbBrokerPeer::WithdrawRestingDomesticSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& sale : restingDomestic_) {
    for (DbHoldingRow& row : domesticRows_)
      if (row.code == sale.first) row.ableQty += sale.second;
  }
  restingDomestic_.clear();
  bodies_[kDomesticBalancePath] = DomesticBalanceBody(domesticTotals_, domesticRows_);
}

// Callers hold mutex_. Each call to Answer runs this first, so replies see every sale whose time
// has passed. erase returns the next element, which keeps the walk valid.
void DbBrokerPeer::ExecuteDueOverseasSales() {
  if (!overseasNow_ || pendingSales_.empty()) return;
  const int64_t now = overseasNow_();
  for (auto sale = pendingSales_.begin(); sale != pendingSales_.end();) {
    if (sale->dueMs > now) {
      ++sale;
      continue;
    }
    std::vector<DbHoldingRow>& rows = OverseasRowsOf(sale->account);
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const DbHoldingRow& r) { return r.code == sale->code; });
    if (row != rows.end()) {
      // For example, a row with ableQty -1, balance 10 and a sale of 4 ends with both ableQty and
      // balanceQty at 6.
      row->ableQty = (row->ableQty >= 0 ? row->ableQty : row->balanceQty) - sale->quantity;
      row->balanceQty = row->ableQty;
      if (row->ableQty <= 0) rows.erase(row);
    }
    // The body is rewritten and the sale counted as executed even when the row is already gone.
    WriteOverseasBody(sale->account);
    ++overseasSalesExecuted_;
    sale = pendingSales_.erase(sale);
  }
}

// Only called while overseasNow_ is set, so the clock call below is valid. An order that is not a
// sale ("1") is accepted with an order number but changes no holdings.
PeerReply DbBrokerPeer::OverseasOrderReply(const RecordedRequest& request) {
  rapidjson::Document doc;
  doc.Parse(request.body.c_str());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("In") || !doc["In"].IsObject())
    return Json("{\"rsp_cd\":\"IGW00002\",\"rsp_msg\":\"invalid request body\"}", 400);
  const rapidjson::Value& in = doc["In"];
  const std::string code =
      in.HasMember("AstkIsuNo") && in["AstkIsuNo"].IsString() ? in["AstkIsuNo"].GetString() : "";
  const bool sale = in.HasMember("AstkBnsTpCode") && in["AstkBnsTpCode"].IsString() &&
                    std::string(in["AstkBnsTpCode"].GetString()) == "1";
  const double qty =
      in.HasMember("AstkOrdQty") && in["AstkOrdQty"].IsNumber() ? in["AstkOrdQty"].GetDouble() : 0;
  // Each account sells its own shares.
  const std::string account = AccountOfToken(request.Header("Authorization"));
  // Sellable is what the account holds minus its pending sales of the same code. For example, 10
  // held with 4 pending leaves 6, so a new sale of 7 is refused with 02110.
  if (sale) {
    double sellable = 0;
    for (const DbHoldingRow& row : OverseasRowsOf(account))
      if (row.code == code) sellable += row.ableQty >= 0 ? row.ableQty : row.balanceQty;
    for (const PendingSale& pending : pendingSales_)
      if (pending.code == code && pending.account == account) sellable -= pending.quantity;
    if (code.empty() || qty <= 0 || qty > sellable) {
      return Json(JsonObject()
                      .Text("rsp_cd", "02110")
                      .Text("rsp_msg", "주문가능수량을 초과하였습니다.")
                      .Str());
    }
    // A limit ("1") above the quote waits for its price.
    const bool limit = in.HasMember("AstkOrdprcPtnCode") && in["AstkOrdprcPtnCode"].IsString() &&
                       std::string(in["AstkOrdprcPtnCode"].GetString()) == "1";
    const double price = in.HasMember("AstkOrdPrc") && in["AstkOrdPrc"].IsNumber()
                             ? in["AstkOrdPrc"].GetDouble()
                             : 0;
    const DbQuote* quote = QuoteOf(code);
    // A resting sale is due at INT64_MAX and never falls due on the clock. It waits for
    // ExecuteRestingOverseasSales or WithdrawRestingOverseasSales. A limit without a known quote
    // does not rest.
    const bool resting = limit && quote && price > quote->price;
    pendingSales_.push_back({account, code, qty,
                             resting ? INT64_MAX : overseasNow_() + executionDelay_.count(),
                             resting});
  }
  return Json(JsonObject()
                  .Text("rsp_cd", "00000")
                  .Text("rsp_msg", "주문이 완료되었습니다.")
                  .Raw("Out", JsonObject().Num("OrdNo", ++lastOrderNo_).Str())
                  .Str());
}

// Only takes effect on paths Answer serves from bodies_. A later SetDeposit, balance setter or
// live refresh on the same path overwrites it.
void DbBrokerPeer::Refuse(const std::string& path, const std::string& code,
                          const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  bodies_[path] = JsonObject().Text("rsp_cd", code).Text("rsp_msg", message).Str();
}

// Registers the POST route again for this path, so paths outside Install's list work too. The new
// handler does not wait on HoldOrderReplies.
void DbBrokerPeer::SetPages(const std::string& path, const std::vector<DbPage>& pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = pages;
  http_->On("POST", path, [this, path](const RecordedRequest& r) { return Answer(path, r); });
}

// Page i carries continuation key "k" followed by i+1, and the last page carries none. Three pages
// get keys k1, k2 and none. Answer uses these keys to serve the next page.
void DbBrokerPeer::SetTickerPages(const std::string& path,
                                  const std::vector<std::vector<DbTickerRow>>& pages) {
  std::vector<DbPage> bodies;
  for (size_t i = 0; i < pages.size(); ++i) {
    bodies.push_back({TickerPageBody(pages[i]),
                      i + 1 < pages.size() ? "k" + std::to_string(i + 1) : std::string()});
  }
  SetPages(path, bodies);
}

// Replaces every quote, keyed by code. In live mode holdings are repriced from the new quotes.
void DbBrokerPeer::SetQuotes(const std::vector<DbQuote>& quotes) {
  std::lock_guard<std::mutex> lock(mutex_);
  quotes_.clear();
  for (const DbQuote& q : quotes) quotes_[q.code] = q;
  if (live_) RefreshLiveAccount();
}

// A minute-chart path adds the Hour field to each candle. Any other path is written as day
// candles.
void DbBrokerPeer::SetCandles(const std::string& path, const std::vector<DbCandle>& newestFirst) {
  std::lock_guard<std::mutex> lock(mutex_);
  bodies_[path] = CandleBody(newestFirst, path == kMinuteChartPath);
}

void DbBrokerPeer::SetInvestorRows(const std::vector<DbInvestorRow>& newestFirst) {
  std::lock_guard<std::mutex> lock(mutex_);
  bodies_[kInvestorPath] = InvestorBody(newestFirst);
}

// A raw reply beats everything in Answer except the AnswerFirst hook, the token path, the
// Authorization check and per-account balances. It stays until ClearReply is called.
void DbBrokerPeer::SetRawReply(const std::string& path, const std::string& body,
                               const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  reply.body = body;
  reply.contentType = contentType;
  rawReplies_[path] = reply;
}

void DbBrokerPeer::ClearReply(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  rawReplies_.erase(path);
}

int DbBrokerPeer::LastOrderNo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOrderNo_;
}

// Answer applies the delay last, on every reply for this path. It replaces any delay a timeout
// fault set.
void DbBrokerPeer::SetDelay(const std::string& path, std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  delays_[path] = delay;
}

std::string DbBrokerPeer::DepositBody(const DbDeposit& d) {
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out1", JsonObject()
                       .Num("DpsBalAmt", d.deposit)
                       .Num("WthdwAbleAmt", d.withdrawable)
                       .Num("MgnMny", d.margin)
                       .Num("PrsmptDpsD1", d.nextDay)
                       .Str())
      .Str();
}

// AbleQty is written only when it is zero or above. EvalAmt values only sellable shares when
// ableQty is known. For example, balance 10 with ableQty 6 at price 60 gives 360.
std::string DbBrokerPeer::DomesticBalanceBody(const DbDomesticTotals& t,
                                              const std::vector<DbHoldingRow>& rows) {
  std::vector<std::string> items;
  for (const DbHoldingRow& r : rows) {
    JsonObject row;
    row.Text("IsuNo", r.code).Text("IsuNm", r.name).Num("BalQty0", r.balanceQty, r.asText);
    if (r.ableQty >= 0) row.Num("AbleQty", r.ableQty, r.asText);
    row.Num("ExecPrc", r.avgPrice, r.asText)
        .Num("NowPrc", r.nowPrice, r.asText)
        .Num("EvalAmt", r.nowPrice * (r.ableQty >= 0 ? r.ableQty : r.balanceQty), r.asText)
        .Num("EvrTax", r.tax, r.asText)
        .Num("BnsCmsn", r.commission, r.asText)
        .Num("LoanDt", r.loanDate);
    items.push_back(row.Str());
  }
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out", JsonObject()
                      .Num("TotBuyAmt", t.buy)
                      .Num("TotEvalAmt", t.eval)
                      .Num("ThdayBuyAmt", t.todayBuy)
                      .Num("CrdtBnsAmt", t.credit)
                      .Num("DpsastAmt", t.depositAsset)
                      .Num("Dps2", t.cash)
                      .Num("ThdaySellAmt", t.todaySell)
                      .Num("ThdayRlzPnlAmt", t.realized)
                      .Str())
      .Raw("Out1", Array(items))
      .Str();
}

// The quantity falls back to balanceQty when ableQty is negative. UnsttAmt is always written as 0.
std::string DbBrokerPeer::OverseasBalanceBody(const DbOverseasTotals& t,
                                              const std::vector<DbHoldingRow>& rows) {
  std::vector<std::string> items;
  for (const DbHoldingRow& r : rows) {
    items.push_back(JsonObject()
                        .Text("SymCode", r.code)
                        .Text("AstkHanglIsuNm", r.name)
                        .Num("AstkExecBaseQty", r.ableQty >= 0 ? r.ableQty : r.balanceQty, r.asText)
                        .Num("AstkAvrPchsPrc", r.avgPrice, r.asText)
                        .Num("AstkNowPrc", r.nowPrice, r.asText)
                        .Num("CmsnAmt", r.commission, r.asText)
                        .Num("TaxAmt", r.tax, r.asText)
                        .Str());
  }
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out", JsonObject()
                      .Num("PchsAmt", t.purchase)
                      .Num("Dps", t.cash)
                      .Num("AssetAmtTotamt", t.asset)
                      .Num("Cmsn", t.commission)
                      .Num("TaxAmt", t.tax)
                      .Num("UnsttAmt", 0)
                      .Str())
      .Raw("Out2", Array(items))
      .Str();
}

std::string DbBrokerPeer::TickerPageBody(const std::vector<DbTickerRow>& rows) {
  std::vector<std::string> items;
  for (const DbTickerRow& r : rows) {
    items.push_back(JsonObject()
                        .Text("Iscd", r.code)
                        .Text("StndIscd", r.stdCode)
                        .Text("MrktClsCode", r.marketClass)
                        .Text("KorIsnm", r.name)
                        .Str());
  }
  return JsonObject().Text("rsp_cd", "00000").Text("rsp_msg", "ok").Raw("Out", Array(items)).Str();
}

std::string DbBrokerPeer::MultiPriceBody(const std::vector<DbQuote>& quotes) {
  std::vector<std::string> items;
  for (const DbQuote& q : quotes) {
    items.push_back(JsonObject()
                        .Text("Iscd", q.code)
                        .Text("KorIsnm", q.name)
                        .Num("Oprc", q.open, true)
                        .Num("Prpr", q.price, true)
                        .Num("Hprc", q.high, true)
                        .Num("Lprc", q.low, true)
                        .Num("Sdpr", q.previous, true)
                        .Num("PrdyVrss", q.change, true)
                        .Num("PrdyCtrt", q.rate, true)
                        .Str());
  }
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "조회가 완료되었습니다.")
      .Raw("Out", Array(items))
      .Str();
}

std::string DbBrokerPeer::SinglePriceBody(const DbQuote& q) {
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out", JsonObject()
                      .Num("Prpr", q.price, true)
                      .Num("Oprc", q.open, true)
                      .Num("Hprc", q.high, true)
                      .Num("Lprc", q.low, true)
                      .Num("Sdpr", q.previous, true)
                      .Num("PrprVrssOprcRate", q.rate, true)
                      .Str())
      .Str();
}

std::string DbBrokerPeer::OverseasPriceBody(const DbQuote& q) {
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out", JsonObject()
                      .Text("Symbl", q.code)
                      .Num("StckPrc", q.price, true)
                      .Num("OpnPrc", q.open, true)
                      .Num("HgstPrc", q.high, true)
                      .Num("LwstPrc", q.low, true)
                      .Num("PrdyPrc", q.previous, true)
                      .Num("PrdyVrss", q.change, true)
                      .Num("PrdyCtrt", q.rate, true)
                      .Str())
      .Str();
}

// Hour is zero-padded to six digits, so 93000 is written as "093000". The buffer fits any int.
std::string DbBrokerPeer::CandleBody(const std::vector<DbCandle>& newestFirst, bool minutes) {
  std::vector<std::string> items;
  for (const DbCandle& c : newestFirst) {
    JsonObject row;
    row.Text("Date", c.date);
    if (minutes) {
      char hour[16];
      std::snprintf(hour, sizeof hour, "%06d", c.hour);
      row.Text("Hour", hour);
    }
    items.push_back(row.Num("Prpr", c.close, true)
                        .Num("Oprc", c.open, true)
                        .Num("Hprc", c.high, true)
                        .Num("Lprc", c.low, true)
                        .Num("CntgVol", c.volume, true)
                        .Str());
  }
  return JsonObject().Text("rsp_cd", "00000").Text("rsp_msg", "ok").Raw("Out", Array(items)).Str();
}

std::string DbBrokerPeer::InvestorBody(const std::vector<DbInvestorRow>& newestFirst) {
  std::vector<std::string> items;
  for (const DbInvestorRow& r : newestFirst) {
    items.push_back(JsonObject()
                        .Text("Date", r.date)
                        .Num("AcmlVol", r.volume, true)
                        .Num("Prpr", r.close, true)
                        .Num("OrgnShnuTrPbmn", r.agencyBuyAmount, true)
                        .Num("OrgnSelnTrPbmn", r.agencySellAmount, true)
                        .Num("OrgnShnuVol", r.agencyBuyVolume, true)
                        .Num("OrgnSelnVol", r.agencySellVolume, true)
                        .Num("FrgnRegShnuTrPbmn", r.foreignBuyAmount, true)
                        .Num("FrgnRegSelnTrPbmn", r.foreignSellAmount, true)
                        .Num("FrgnRegShnuVol", r.foreignBuyVolume, true)
                        .Num("FrgnRegSelnVol", r.foreignSellVolume, true)
                        .Str());
  }
  // The Out object always carries zero averages. Only the Out1 rows come from the argument.
  return JsonObject()
      .Text("rsp_cd", "00000")
      .Text("rsp_msg", "ok")
      .Raw("Out", JsonObject().Num("orgn_prsm_avg_pric", 0).Num("for_prsm_avg_pric", 0).Str())
      .Raw("Out1", Array(items))
      .Str();
}

// dataCount stays -1 when the body fails to parse or has no integer dataCnt. Codes are read from
// InputIscd1, InputIscd2 and so on, stopping at the first missing or non-string field. A body with
// InputIscd1 and InputIscd3 yields only the first.
std::vector<std::string> DbBrokerPeer::AskedCodes(const std::string& requestBody, int* dataCount) {
  std::vector<std::string> codes;
  if (dataCount) *dataCount = -1;
  rapidjson::Document doc;
  doc.Parse(requestBody.c_str());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("In") || !doc["In"].IsObject()) {
    return codes;
  }
  const rapidjson::Value& in = doc["In"];
  if (dataCount && in.HasMember("dataCnt") && in["dataCnt"].IsInt()) {
    *dataCount = in["dataCnt"].GetInt();
  }
  for (int i = 1;; ++i) {
    const std::string name = "InputIscd" + std::to_string(i);
    if (!in.HasMember(name.c_str()) || !in[name.c_str()].IsString()) break;
    codes.push_back(in[name.c_str()].GetString());
  }
  return codes;
}

// A leading "N-" is dropped for the lookup, but the reply keeps the code as asked: "N-X" finds
// quote X and is answered as "N-X". Unknown codes are skipped without an error.
PeerReply DbBrokerPeer::PriceReply(const RecordedRequest& request) {
  std::vector<DbQuote> found;
  for (const std::string& asked : AskedCodes(request.body, nullptr)) {
    const std::string bare = asked.rfind("N-", 0) == 0 ? asked.substr(2) : asked;
    auto it = quotes_.find(bare);
    if (it == quotes_.end()) continue;
    DbQuote quote = it->second;
    quote.code = asked;
    found.push_back(quote);
  }
  return Json(MultiPriceBody(found));
}

// Callers hold mutex_. An overseas order that reaches this function skips the domestic block and
// is accepted with an order number but no state change.
PeerReply DbBrokerPeer::OrderReply(const std::string& path, const RecordedRequest& request) {
  rapidjson::Document doc;
  doc.Parse(request.body.c_str());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("In") || !doc["In"].IsObject()) {
    return Json("{\"rsp_cd\":\"IGW00002\",\"rsp_msg\":\"invalid request body\"}", 400);
  }
  const rapidjson::Value& in = doc["In"];
  auto text = [&in](const char* name) {
    return in.HasMember(name) && in[name].IsString() ? std::string(in[name].GetString())
                                                     : std::string();
  };
  auto number = [&in](const char* name) {
    return in.HasMember(name) && in[name].IsNumber() ? in[name].GetDouble() : 0.0;
  };
  if (path == kDomesticOrderPath) {
    const std::string code = text("IsuNo");
    const double qty = number("OrdQty");
    // Only "2" means buy. Any other value, including a missing field, is treated as a sale.
    const bool buy = text("BnsTpCode") == "2";
    // Holdings may be stored with or without the 'A' prefix, so both forms match.
    auto sameCode = [&](const DbHoldingRow& r) { return r.code == code || r.code == "A" + code; };
    // A credit sale names its loan by date: where the account holds the stock on credit, the
    // sale repays that loan only, and one without a date (or of a loan not held) is refused.
    const std::string mgntrn = text("MgntrnCode");
    const bool creditSale = !buy && !mgntrn.empty() && mgntrn != "000";
    // atoi turns a missing or non-numeric date into 0, and 0 counts as no date.
    const int loanDate = std::atoi(text("LoanDt").c_str());
    const bool heldOnCredit =
        std::any_of(domesticRows_.begin(), domesticRows_.end(),
                    [&](const DbHoldingRow& r) { return sameCode(r) && r.loanDate > 0; });
    // For a credit sale of a stock held on credit, only the row with that loan date counts.
    // Otherwise a stock held on credit trades through its cash row (loanDate 0). A stock with no
    // credit row matches its first row.
    auto row = std::find_if(domesticRows_.begin(), domesticRows_.end(), [&](const DbHoldingRow& r) {
      if (!sameCode(r)) return false;
      if (creditSale && heldOnCredit) return r.loanDate == loanDate;
      return !heldOnCredit || r.loanDate == 0;
    });
    if (creditSale && heldOnCredit && (loanDate <= 0 || row == domesticRows_.end())) {
      return Json(JsonObject()
                      .Text("rsp_cd", "02120")
                      .Text("rsp_msg", "대출일자가 올바르지 않습니다.")
                      .Str());
    }
    const double held =
        row == domesticRows_.end() ? 0 : (row->ableQty >= 0 ? row->ableQty : row->balanceQty);
    // When no row matched, held is 0, so any sale is refused here. The resting branch below can
    // therefore rely on row being valid.
    if (code.empty() || qty <= 0 || (!buy && qty > held)) {
      return Json(JsonObject()
                      .Text("rsp_cd", "02110")
                      .Text("rsp_msg", "주문가능수량을 초과하였습니다.")
                      .Str());
    }
    double price = number("OrdPrc");
    const auto quote = quotes_.find(code);
    // The quote is looked up by the bare request code. For example, with 10 held and a limit sale
    // of 4 above the quote, balanceQty stays at 10 and ableQty becomes 6 until the sale executes
    // or is withdrawn.
    if (restDomesticLimits_ && !buy && text("OrdprcPtnCode") == "00" && quote != quotes_.end() &&
        price > quote->second.price) {
      row->balanceQty = row->balanceQty > 0 ? row->balanceQty : held;
      row->ableQty = held - qty;
      restingDomestic_.emplace_back(row->code, qty);
      bodies_[kDomesticBalancePath] = DomesticBalanceBody(domesticTotals_, domesticRows_);
      return Json(JsonObject()
                      .Text("rsp_cd", "00000")
                      .Text("rsp_msg", "주문이 완료되었습니다.")
                      .Raw("Out", JsonObject().Num("OrdNo", ++lastOrderNo_).Str())
                      .Str());
    }
    // A missing or zero price, as with a market order, falls back to the quote.
    if (price <= 0 && quote != quotes_.end()) price = quote->second.price;
    const double amount = qty * price;
    // In live mode a buy is refused when it has no price or costs more than the withdrawable cash.
    if (live_ && buy && (price <= 0 || amount > deposit_.withdrawable)) {
      return Json(JsonObject()
                      .Text("rsp_cd", "02111")
                      .Text("rsp_msg", "주문가능금액을 초과하였습니다.")
                      .Str());
    }
    if (live_) {
      // A buy takes the amount out of cash and a sale pays it in. For example, selling 4 at 60
      // against an average of 50 adds 240 to cash and 40 to realised profit.
      const double sign = buy ? -1 : 1;
      deposit_.deposit += sign * amount;
      deposit_.withdrawable += sign * amount;
      deposit_.nextDay += sign * amount;
      if (buy) {
        domesticTotals_.todayBuy += amount;
      } else {
        domesticTotals_.todaySell += amount;
        if (row != domesticRows_.end()) domesticTotals_.realized += qty * (price - row->avgPrice);
      }
    }
    // Only a buy can reach this point without a row, and it opens a row under the 'A'-prefixed
    // code.
    if (row == domesticRows_.end()) {
      DbHoldingRow fresh;
      fresh.code = "A" + code;
      fresh.name = live_ && quote != quotes_.end() ? quote->second.name : code;
      fresh.avgPrice = price;
      fresh.nowPrice = price;
      domesticRows_.push_back(fresh);
      row = domesticRows_.end() - 1;
    }
    const double after = held + (buy ? qty : -qty);
    // Buys move the average price. For example, 10 held at 50 plus 10 bought at 60 gives (500 +
    // 600) / 20 = 55. Sales leave it unchanged.
    if (buy && after > 0) row->avgPrice = (held * row->avgPrice + qty * price) / after;
    // Shares a resting sale holds stay in the balance beside the sellable ones.
    const double balance = std::max(row->balanceQty, held) + (buy ? qty : -qty);
    row->balanceQty = balance;
    row->ableQty = after;
    // Removing the row makes the iterator invalid, so nothing below uses row.
    if (balance <= 0) domesticRows_.erase(row);
    bodies_[kDomesticBalancePath] = DomesticBalanceBody(domesticTotals_, domesticRows_);
    if (live_) RefreshLiveAccount();
  }
  // Every accepted order advances lastOrderNo_. Answer counts an order as executed only when this
  // number has moved.
  return Json(JsonObject()
                  .Text("rsp_cd", "00000")
                  .Text("rsp_msg", "주문이 완료되었습니다.")
                  .Raw("Out", JsonObject().Num("OrdNo", ++lastOrderNo_).Str())
                  .Str());
}

// While on, each credential-based issue of the default token gets a new token, and TokenAccepted
// accepts any issued token instead of token_.
void DbBrokerPeer::RotateTokens(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  rotate_ = on;
}

std::vector<std::string> DbBrokerPeer::IssuedTokens() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return issued_;
}

// Account and key-pair tokens are accepted in either mode. issued_ is only consulted while
// rotation is on.
bool DbBrokerPeer::TokenAccepted(const std::string& authorization) const {
  for (const auto& entry : accounts_)
    if (authorization == "Bearer " + entry.first) return true;
  for (const auto& entry : keyPairs_)
    if (authorization == "Bearer " + entry.first) return true;
  if (!rotate_) return authorization == "Bearer " + token_;
  for (const std::string& token : issued_)
    if (authorization == "Bearer " + token) return true;
  return false;
}

// Faults are appended to the queue, but the code, delay and filter replace earlier ones for the
// whole queue. With a filter set, only orders whose body it accepts take the next fault, and other
// orders pass through untouched.
void DbBrokerPeer::QueueOrderFaults(const std::vector<OrderFault>& faults, const std::string& code,
                                    std::chrono::milliseconds faultDelay,
                                    std::function<bool(const std::string& body)> only) {
  std::lock_guard<std::mutex> lock(mutex_);
  orderFaults_.insert(orderFaults_.end(), faults.begin(), faults.end());
  notAcceptedCode_ = code;
  faultDelay_ = faultDelay;
  orderFaultsOnly_ = std::move(only);
}

void DbBrokerPeer::QueueTokenFaults(const std::vector<OrderFault>& faults, const std::string& code,
                                    std::chrono::milliseconds faultDelay) {
  std::lock_guard<std::mutex> lock(mutex_);
  tokenFaults_.insert(tokenFaults_.end(), faults.begin(), faults.end());
  tokenRefusalCode_ = code;
  tokenFaultDelay_ = faultDelay;
}

// Answer calls this only when the queue is not empty. The timeout and both cut faults still go
// through TokenReply, so a token may be issued and recorded even though the client may not get it.
PeerReply DbBrokerPeer::FaultedTokenReply(const RecordedRequest& request) {
  const OrderFault fault = tokenFaults_.front();
  tokenFaults_.erase(tokenFaults_.begin());
  PeerReply reply;
  switch (fault) {
    case OrderFault::kNotAccepted:
      return Json(JsonObject()
                      .Text("error_code", tokenRefusalCode_)
                      .Text("error_description", "token issuance refused")
                      .Str(),
                  403);
    case OrderFault::kServerError:
      reply = Json("<html><body>500 Internal Server Error</body></html>", 500);
      reply.contentType = "text/html";
      return reply;
    case OrderFault::kReset:
      reply.wire = PeerReply::Wire::kReset;
      return reply;
    case OrderFault::kTimeout:
      reply = TokenReply(request);
      reply.delay = tokenFaultDelay_;
      return reply;
    case OrderFault::kCutReply:
      reply = TokenReply(request);
      reply.wire = PeerReply::Wire::kCut;
      return reply;
    case OrderFault::kCutJson:
      reply = TokenReply(request);
      // Keeps the first half of the JSON so that it no longer parses. A 40-character body is cut
      // to 20.
      reply.body = reply.body.substr(0, reply.body.size() / 2);
      return reply;
    case OrderFault::kNone:
      break;
  }
  return TokenReply(request);
}

int DbBrokerPeer::OrdersExecuted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ordersExecuted_;
}

int DbBrokerPeer::OrdersReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ordersReceived_;
}

std::vector<RecordedRequest> DbBrokerPeer::OrderRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orderRequests_;
}

// Checks run in a fixed order: the refusal, account credentials, key-pair credentials, then the
// fallback key_ and secret_. The secret's parameter name comes from the dialect. Account and
// key-pair tokens are not recorded in issued_.
PeerReply DbBrokerPeer::TokenReply(const RecordedRequest& request) {
  if (!refuseCode_.empty()) {
    return Json(JsonObject()
                    .Text("error_code", refuseCode_)
                    .Text("error_description", refuseDescription_)
                    .Str(),
                403);
  }
  for (const auto& [token, account] : accounts_) {
    if (request.Param("grant_type") == "client_credentials" &&
        request.Param("appkey") == account.key &&
        request.Param(dialect_.secretParam) == account.secret)
      return IssuedTokenReply(token);
  }
  for (const auto& [token, pair] : keyPairs_) {
    if (request.Param("grant_type") == "client_credentials" &&
        request.Param("appkey") == pair.key && request.Param(dialect_.secretParam) == pair.secret)
      return IssuedTokenReply(token);
  }
  if (request.Param("grant_type") != "client_credentials" || request.Param("appkey") != key_ ||
      request.Param(dialect_.secretParam) != secret_) {
    return Json(JsonObject()
                    .Text("error_code", "IGW00123")
                    .Text("error_description", "invalid appkey or appsecretkey")
                    .Str(),
                403);
  }
  std::string token = token_;
  if (rotate_) {
    token += "-" + std::to_string(issued_.size() + 1);
    // The rotated token is padded with 'x' or cut to kRotatedTokenLength. For example, with token_
    // "abc", the first issue starts as "abc-1".
    token.resize(kRotatedTokenLength, 'x');
  }
  issued_.push_back(token);
  return IssuedTokenReply(token);
}

// expires_in is inserted as raw JSON text from SetToken.
PeerReply DbBrokerPeer::IssuedTokenReply(const std::string& token) const {
  return Json(JsonObject()
                  .Text("access_token", token)
                  .Text("token_type", "Bearer")
                  .Raw("expires_in", expiresIn_)
                  .Text("scope", "oob")
                  .Str());
}

// Only paths stored in the account's balances, meaning its two balance paths, are answered here.
// Tokens that name no account return null and fall through to the shared bodies.
const std::string* DbBrokerPeer::FurtherAccountBalance(const std::string& path,
                                                       const RecordedRequest& request) const {
  const auto account = accounts_.find(AccountOfToken(request.Header("Authorization")));
  if (account == accounts_.end()) return nullptr;
  const auto balance = account->second.balances.find(path);
  return balance == account->second.balances.end() ? nullptr : &balance->second;
}

PeerReply DbBrokerPeer::Answer(const std::string& path, const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs due sales before any branch, so a balance reply already reflects sales whose time has
  // passed.
  ExecuteDueOverseasSales();
  PeerReply reply;
  if (AnswerFirst(path, request, &reply)) {
  } else if (path == dialect_.tokenPath) {
    // The token path is handled before the Authorization check, so a client with no token can
    // obtain one.
    reply = tokenFaults_.empty() ? TokenReply(request) : FaultedTokenReply(request);
  } else if (!TokenAccepted(request.Header("Authorization"))) {
    reply = Json(kInvalidTokenBody, 401);
  } else if (const std::string* balance = FurtherAccountBalance(path, request)) {
    reply = Json(*balance);
  } else if (auto raw = rawReplies_.find(path); raw != rawReplies_.end()) {
    reply = raw->second;
  } else if (AnswerOwn(path, request, &reply)) {
  } else if (path == dialect_.revokePath) {
    reply = Json(revokeBody_);
  } else if (auto pages = pages_.find(path); pages != pages_.end() && !pages->second.empty()) {
    // With no continuation header the first page is served. A key matching page i's key serves
    // page i+1. An unknown key leaves index at size and gets an error body.
    const std::string key = request.Header(dialect_.contKeyHeader);
    size_t index = 0;
    if (!key.empty()) {
      index = pages->second.size();
      for (size_t i = 0; i + 1 < pages->second.size(); ++i) {
        if (pages->second[i].contKey == key) index = i + 1;
      }
    }
    if (index < pages->second.size()) {
      reply = Json(pages->second[index].body);
      if (!pages->second[index].contKey.empty()) {
        reply.headers.emplace_back(dialect_.contKeyHeader, pages->second[index].contKey);
      }
    } else {
      reply = Json("{\"rsp_cd\":\"IGW00200\",\"rsp_msg\":\"unknown continuation key\"}");
    }
  } else if (path == kDomesticPricePath || path == kOverseasPricePath) {
    reply = PriceReply(request);
  } else if (path == kDomesticOrderPath || path == kOverseasOrderPath) {
    // An order is counted and recorded before any fault or refusal, so the counters include
    // faulted and refused orders.
    ++ordersReceived_;
    orderRequests_.push_back(request);
    OrderFault fault = OrderFault::kNone;
    if (!orderFaults_.empty() && (!orderFaultsOnly_ || orderFaultsOnly_(request.body))) {
      fault = orderFaults_.front();
      orderFaults_.erase(orderFaults_.begin());
    }
    // A not-accepted fault skips the order entirely: no state change, no order number, and it is
    // not counted as executed.
    if (fault == OrderFault::kNotAccepted) {
      reply = Json(JsonObject()
                       .Text("rsp_cd", notAcceptedCode_)
                       .Text("rsp_msg", "주문이 접수되지 않았습니다. 다시 주문하십시오.")
                       .Str());
    } else {
      // All other faults let the order go through first, with state changed and a number issued,
      // and then spoil only the reply. The client may not learn that the order executed.
      const int numberBefore = lastOrderNo_;
      reply = path == kOverseasOrderPath && overseasNow_ ? OverseasOrderReply(request)
                                                         : OrderReply(path, request);
      if (lastOrderNo_ != numberBefore) ++ordersExecuted_;
      switch (fault) {
        case OrderFault::kReset:
          reply.wire = PeerReply::Wire::kReset;
          break;
        case OrderFault::kTimeout:
          reply.delay = faultDelay_;
          break;
        case OrderFault::kServerError:
          reply = Json("<html><body>500 Internal Server Error</body></html>", 500);
          reply.contentType = "text/html";
          break;
        case OrderFault::kCutReply:
          reply.wire = PeerReply::Wire::kCut;
          break;
        case OrderFault::kCutJson:
          reply.body = reply.body.substr(0, reply.body.size() / 2);
          break;
        default:
          break;
      }
    }
  } else {
    // An unknown path gets an empty body, because operator[] inserts an empty string.
    reply = Json(bodies_[path]);
  }
  if (auto delay = delays_.find(path); delay != delays_.end()) reply.delay = delay->second;
  return reply;
}

}  // namespace orv::test

/*
 * Answers a broker's REST API over a loopback HttpPeer. Every POST path goes through Answer, which
 * holds the peer's mutex for the whole reply. Under it Answer first executes the late sales that
 * are due, then checks the bearer token. It then serves a raw reply if one is set for the path,
 * and otherwise builds the reply from the state the test set: deposit, domestic and overseas
 * holdings, list pages and quotes. Paged replies are chained by "tr_cont_key" headers that KeyOf
 * writes as "k<n>" and PageOfKey reads back. Orders are counted, recorded, numbered from
 * lastOrderNo_ and move the domestic holdings; the deposit moves only on a live account.
 */
#include "tests/peers/LsBrokerPeer.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdlib>

namespace orv::test {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Only status and body are set; headers, delay and content type keep PeerReply's defaults.
PeerReply JsonReply(const std::string& body, int status = 200) {
  PeerReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

// Builds one JSON reply with rapidjson's writer.
class Json {
 public:
  // The outer object is opened here and closed only by Str, so every Open or Item needs a Close
  // and every OpenArray a CloseArray before Str is called.
  Json() { w_.StartObject(); }
  Json& Text(const char* name, const std::string& value) {
    w_.Key(name);
    // Passing the length writes the whole std::string, embedded NUL bytes included.
    w_.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    return *this;
  }
  Json& Num(const char* name, double value) {
    w_.Key(name);
    // rapidjson writes a double with a fraction even when it is whole (1001 comes out as 1001.0);
    // Int writes plain integers.
    w_.Double(value);
    return *this;
  }
  Json& Int(const char* name, int64_t value) {
    w_.Key(name);
    w_.Int64(value);
    return *this;
  }
  Json& Open(const char* name) {
    w_.Key(name);
    w_.StartObject();
    return *this;
  }
  Json& OpenArray(const char* name) {
    w_.Key(name);
    w_.StartArray();
    return *this;
  }
  // An unnamed object, for use as an element inside an open array.
  Json& Item() {
    w_.StartObject();
    return *this;
  }
  Json& Close() {
    w_.EndObject();
    return *this;
  }
  Json& CloseArray() {
    w_.EndArray();
    return *this;
  }
  // Ends the outer object opened by the constructor, so call it once, last.
  std::string Str() {
    w_.EndObject();
    return buf_.GetString();
  }

 private:
  rapidjson::StringBuffer buf_;
  // Declared after buf_ so that buf_ is constructed first; the writer writes into it.
  Writer w_{buf_};
};

// The number of the key "k<n>" (0 for anything else, the first page's empty key included).
size_t PageOfKey(const std::string& key) {
  // "k3" gives 3; a padded key such as "k2xxxx" gives 2, because strtoul stops at the first
  // non-digit; "kx" gives 0.
  if (key.size() < 2 || key[0] != 'k') return 0;
  return static_cast<size_t>(std::strtoul(key.c_str() + 1, nullptr, 10));
}

}  // namespace

// Routes are installed at construction, so they exist before Start.
LsBrokerPeer::LsBrokerPeer() : http_(std::make_unique<HttpPeer>()) { Install(); }

LsBrokerPeer::LsBrokerPeer(const TestCa& ca) : http_(std::make_unique<HttpPeer>(ca)) { Install(); }

// Stopping the server first keeps the installed handlers, which capture this, from running on a
// destroyed peer.
LsBrokerPeer::~LsBrokerPeer() { Stop(); }

bool LsBrokerPeer::Start(int port) { return http_->Start(port); }

void LsBrokerPeer::Stop() { http_->Stop(); }

std::vector<RecordedRequest> LsBrokerPeer::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : http_->Requests()) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

void LsBrokerPeer::Install() {
  // Each path is captured by value as a std::string, so each handler knows which endpoint it
  // serves.
  for (const char* path : {kTokenPath, kRevokePath, kAccountPath, kOverseasAccountPath,
                           kDomesticListPath, kOverseasListPath, kDomesticPricePath,
                           kOverseasPricePath, kDomesticOrderPath, kOverseasOrderPath}) {
    const std::string p = path;
    http_->On("POST", p, [this, p](const RecordedRequest& r) { return Answer(p, r); });
  }
}

void LsBrokerPeer::AcceptCredentials(const std::string& key, const std::string& secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = key;
  secret_ = secret;
}

void LsBrokerPeer::SetToken(const std::string& token, const std::string& expiresInJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  token_ = token;
  // Raw JSON text, inserted unquoted into the token body; empty leaves "expires_in" out.
  expiresIn_ = expiresInJson;
}

void LsBrokerPeer::RefuseToken(const std::string& code, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any non-empty code makes TokenReply refuse every request with HTTP 403.
  refuseCode_ = code;
  refuseMessage_ = message;
}

void LsBrokerPeer::SetRevokeReply(const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  revokeBody_ = body;
}

void LsBrokerPeer::SetDeposit(double deposit, double withdrawable, double margin, double nextDay) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Index 0 is the deposit and index 1 the withdrawable amount; only these two move with live
  // orders.
  deposit_[0] = deposit;
  deposit_[1] = withdrawable;
  deposit_[2] = margin;
  deposit_[3] = nextDay;
}

void LsBrokerPeer::SetDomesticHoldings(const std::vector<LsHolding>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  domestic_ = rows;
}

void LsBrokerPeer::SetOverseasHoldings(const std::vector<LsHolding>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  overseas_ = rows;
}

void LsBrokerPeer::SetBalancePageSize(size_t rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Zero is raised to 1, so each page holds at least one row.
  pageSize_ = rows > 0 ? rows : 1;
}

void LsBrokerPeer::SetEndlessBalance(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  endless_ = on;
}

void LsBrokerPeer::SetContKeyLength(size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  keyLength_ = length;
}

// With keyLength_ 6, page 2 gives "k2xxxx"; a length shorter than the key leaves it as "k2".
std::string LsBrokerPeer::KeyOf(size_t page) const {
  std::string key = "k" + std::to_string(page);
  if (key.size() < keyLength_) key.resize(keyLength_, 'x');
  return key;
}

void LsBrokerPeer::SetListPages(const std::string& path,
                                const std::vector<std::vector<LsListRow>>& pages,
                                const std::string& lastKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  lists_[path] = pages;
  // Sent as the last page's "tr_cont_key", so a list can claim a further page it does not have.
  listLastKey_[path] = lastKey;
}

void LsBrokerPeer::SetQuotes(const std::vector<LsQuote>& quotes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Merges by code: a new quote replaces one with the same code and leaves the others.
  for (const LsQuote& q : quotes) quotes_[q.code] = q;
}

std::vector<LsQuote> LsBrokerPeer::Quotes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LsQuote> out;
  for (const auto& entry : quotes_) out.push_back(entry.second);
  return out;
}

void LsBrokerPeer::SetRawReply(const std::string& path, const std::string& body, int status,
                               const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Answer serves this after the token check, in place of whatever the path would build, until
  // ClearReply.
  PeerReply reply = JsonReply(body, status);
  reply.contentType = contentType;
  raw_[path] = reply;
}

void LsBrokerPeer::ClearReply(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  raw_.erase(path);
}

void LsBrokerPeer::SetDelay(const std::string& path, std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Answer attaches it last, so it applies to every reply of the path, refusals included.
  delays_[path] = delay;
}

void LsBrokerPeer::SetLiveAccount(bool live) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_ = live;
}

int LsBrokerPeer::LastOrderNo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOrderNo_;
}

int LsBrokerPeer::OrdersReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ordersReceived_;
}

std::vector<RecordedRequest> LsBrokerPeer::OrderRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orderRequests_;
}

std::vector<LsHolding> LsBrokerPeer::DomesticHoldings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return domestic_;
}

void LsBrokerPeer::ExecuteDomesticSalesLater(std::chrono::milliseconds delay,
                                             std::function<int64_t()> nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  lateSales_.Start(delay, std::move(nowMs));
}

int LsBrokerPeer::DomesticSalesExecuted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lateSales_.Executed();
}

void LsBrokerPeer::ExecuteDueSales() {
  // A due sale matches a row by the code as ordered or with a leading "A". The quantity taken is
  // capped at what is held, and the row goes at zero. A sale of a code no longer held is dropped,
  // and the deposit never moves here.
  lateSales_.ExecuteDue([this](const LateSales::Sale& sale) {
    auto held = std::find_if(domestic_.begin(), domestic_.end(), [&](const LsHolding& h) {
      return h.code == sale.code || h.code == "A" + sale.code;
    });
    if (held == domestic_.end()) return;
    held->quantity -= std::min(sale.quantity, held->quantity);
    if (held->quantity <= 0) domestic_.erase(held);
  });
}

PeerReply LsBrokerPeer::Answer(const std::string& path, const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Run before any reply, so balances and the sellable count in OrderReply already reflect the
  // sales that have come due.
  ExecuteDueSales();
  PeerReply reply;
  if (path == kTokenPath) {
    reply = TokenReply(request);
  } else if (request.Header("Authorization") != "Bearer " + token_) {
    // Exact match with the current token_, so a token changed by SetToken invalidates the old one.
    reply = JsonReply("{\"rsp_cd\":\"IGW00121\",\"rsp_msg\":\"invalid access token\"}", 401);
  } else if (auto raw = raw_.find(path); raw != raw_.end()) {
    // Checked before the revoke and data branches, so a raw reply overrides any path but the token
    // path.
    reply = raw->second;
  } else if (path == kRevokePath) {
    reply = JsonReply(revokeBody_);
  } else if (path == kAccountPath && request.body.find("t0424InBlock") == std::string::npos) {
    reply = JsonReply(Json()
                          .Text("rsp_cd", "00000")
                          .Open("Out")
                          .Text("AcntNm", "LS sandbox")
                          .Text("AcntStatNm", "정상")
                          .Close()
                          .Open("Out1")
                          .Num("DpsBalAmt", deposit_[0])
                          .Num("WthdwAbleAmt", deposit_[1])
                          .Num("MgnMny", deposit_[2])
                          .Num("PrsmptDpsD1", deposit_[3])
                          .Close()
                          .Str());
  } else if (path == kAccountPath || path == kOverseasAccountPath) {
    reply = BalancePage(path == kAccountPath, request);
  } else if (path == kDomesticListPath || path == kOverseasListPath) {
    reply = ListPage(path, request);
  } else if (path == kDomesticPricePath || path == kOverseasPricePath) {
    reply = PriceReply(path == kDomesticPricePath, request);
  } else {
    reply = OrderReply(path == kDomesticOrderPath, request);
  }
  if (auto delay = delays_.find(path); delay != delays_.end()) reply.delay = delay->second;
  return reply;
}

PeerReply LsBrokerPeer::TokenReply(const RecordedRequest& request) {
  // A refusal wins over valid credentials.
  if (!refuseCode_.empty()) {
    return JsonReply(Json().Text("rsp_cd", refuseCode_).Text("rsp_msg", refuseMessage_).Str(), 403);
  }
  if (request.Param("grant_type") != "client_credentials" || request.Param("appkey") != key_ ||
      request.Param("appsecretkey") != secret_ || request.Param("scope") != "oob") {
    return JsonReply(
        Json().Text("rsp_cd", "IGW00123").Text("rsp_msg", "invalid appkey or appsecretkey").Str(),
        403);
  }
  // The token is written as given; "expires_in" is raw JSON, so "86400" gives a number and
  // "\"86400\"" a string.
  std::string body = "{\"access_token\":\"" + token_ + "\",\"token_type\":\"Bearer\"";
  if (!expiresIn_.empty()) body += ",\"expires_in\":" + expiresIn_;
  return JsonReply(body + "}");
}

PeerReply LsBrokerPeer::BalancePage(bool domestic, const RecordedRequest& request) {
  std::vector<LsHolding>& rows = domestic ? domestic_ : overseas_;
  // A live account values rows at the quotes, looked up without a leading "A" ("A123456" is found
  // under "123456").
  if (live_) {
    for (LsHolding& row : rows) {
      if (auto q = quotes_.find(row.code[0] == 'A' ? row.code.substr(1) : row.code);
          q != quotes_.end())
        row.nowPrice = q->second.price;
    }
  }
  const std::string key = request.Header("tr_cont_key");
  // A continued page must say so: "tr_cont: Y" with the key, "N" on the first page.
  if ((request.Header("tr_cont") == "Y") == key.empty())
    return JsonReply("{\"rsp_cd\":\"IGW00201\",\"rsp_msg\":\"tr_cont does not match\"}", 400);
  const size_t page = PageOfKey(key);
  // Page 2 with pageSize_ 3 covers rows 6 to 8, with end clamped to the row count. A page past the
  // end has first greater than end and lists no rows.
  const size_t first = page * pageSize_;
  const size_t end = std::min(rows.size(), first + pageSize_);
  double purchase = 0;
  double valuation = 0;
  // The totals cover every row, not just this page's.
  for (const LsHolding& row : rows) {
    purchase += row.quantity * row.avgPrice;
    valuation += row.quantity * row.nowPrice;
  }
  Json json;
  json.Text("rsp_cd", "00000").Open("t0424OutBlock");
  if (domestic) {
    // Deposit 1000 with 10 shares bought at 50 and now at 60 gives sunamt 1600, mamt 500 and
    // tdtsunik 100.
    json.Num("sunamt", deposit_[0] + valuation).Num("sunamt1", deposit_[1]).Num("mamt", purchase);
    json.Num("tdtsunik", valuation - purchase).Text("cts_expcode", "");
  } else {
    json.Num("AssetAmtTotamt", deposit_[0] + valuation).Num("Dps", deposit_[1]);
    json.Num("PchsAmt", purchase);
  }
  json.Close().OpenArray("t0424OutBlock1");
  for (size_t i = first; i < end; ++i) {
    const LsHolding& row = rows[i];
    json.Item();
    if (domestic) {
      json.Text("expcode", row.code).Text("hname", row.name).Num("janqty", row.quantity);
      json.Num("pamt", row.avgPrice).Num("mamt", row.quantity * row.avgPrice);
      json.Num("price", row.nowPrice).Num("fee", 0).Num("tax", 0).Int("loandt", row.loanDate);
      json.Num("sinamt", 0).Text("marketgb", "1");
    } else {
      json.Text("SymCode", row.code).Text("AstkIsuNo", row.code);
      json.Text("AstkHanglIsuNm", row.name).Num("AstkExecBaseQty", row.quantity);
      json.Num("AstkAvrPchsPrc", row.avgPrice).Num("AstkBuyAmt", row.quantity * row.avgPrice);
      json.Num("AstkNowPrc", row.nowPrice).Int("LoanDt", row.loanDate);
    }
    json.Close();
  }
  json.CloseArray();
  PeerReply reply = JsonReply(json.Str());
  // Five rows in pages of 2: pages 0 and 1 send keys k1 and k2 with "Y", and page 2 sends "N" and
  // no key. Endless mode keeps sending "Y" and a next key, even on pages with no rows.
  if (endless_ || end < rows.size()) reply.headers.emplace_back("tr_cont_key", KeyOf(page + 1));
  reply.headers.emplace_back("tr_cont", endless_ || end < rows.size() ? "Y" : "N");
  return reply;
}

PeerReply LsBrokerPeer::ListPage(const std::string& path, const RecordedRequest& request) {
  // operator[] inserts an empty entry for a path never set, which answers one empty page.
  const auto& pages = lists_[path];
  const size_t page = PageOfKey(request.Header("tr_cont_key"));
  Json json;
  json.Text("rsp_cd", "00000").OpenArray("t8430OutBlock");
  if (page < pages.size()) {
    for (const LsListRow& row : pages[page]) {
      // A code with a leading "A" has it replaced by "KR7" in "expcode" ("A123456" gives
      // "KR7123456"); other codes are copied.
      const std::string std = row.shcode[0] == 'A' ? "KR7" + row.shcode.substr(1) : row.shcode;
      json.Item().Text("hname", row.name).Text("shcode", row.shcode).Text("expcode", std);
      json.Text("etfgubun", "0").Text("gubun", row.gubun).Close();
    }
  }
  json.CloseArray();
  PeerReply reply = JsonReply(json.Str());
  // A next key goes out while pages remain; on the last page the configured last key goes out, if
  // any.
  if (page + 1 < pages.size()) {
    reply.headers.emplace_back("tr_cont_key", KeyOf(page + 1));
  } else if (!listLastKey_[path].empty()) {
    reply.headers.emplace_back("tr_cont_key", listLastKey_[path]);
  }
  return reply;
}

PeerReply LsBrokerPeer::PriceReply(bool domestic, const RecordedRequest& request) {
  rapidjson::Document body;
  body.Parse(request.body.c_str());
  const rapidjson::Value* in = nullptr;
  if (!body.HasParseError() && body.IsObject() && body.HasMember("In") && body["In"].IsObject())
    in = &body["In"];
  // Both price paths need an "In" object in the JSON body; anything else gets a 400.
  if (!in) return JsonReply("{\"rsp_cd\":\"IGW00202\",\"rsp_msg\":\"bad request\"}", 400);
  if (!domestic) {
    const auto code = in->FindMember("InputIscd1");
    const auto quote = code != in->MemberEnd() && code->value.IsString()
                           ? quotes_.find(code->value.GetString())
                           : quotes_.end();
    // An unknown symbol still gets HTTP 200, with its own rsp_cd.
    if (quote == quotes_.end())
      return JsonReply("{\"rsp_cd\":\"01234\",\"rsp_msg\":\"no such symbol\"}");
    const LsQuote& q = quote->second;
    return JsonReply(Json()
                         .Text("rsp_cd", "00000")
                         .Open("Out")
                         .Num("Prpr", q.price)
                         .Num("Oprc", q.open)
                         .Num("Hprc", q.high)
                         .Num("Lprc", q.low)
                         .Num("Sdpr", q.open)
                         .Num("PrdyVrssOprcRate", q.rate)
                         .Close()
                         .Str());
  }
  const auto count = in->FindMember("dataCnt");
  // A missing or non-integer "dataCnt" gives -1, so no codes are read and "Out" is empty.
  // Otherwise "InputIscd1" to "InputIscd<n>" are read, and non-text or unquoted codes are skipped.
  const int n = count != in->MemberEnd() && count->value.IsInt() ? count->value.GetInt() : -1;
  Json json;
  json.Text("rsp_cd", "00000").OpenArray("Out");
  for (int i = 1; i <= n; ++i) {
    const std::string name = "InputIscd" + std::to_string(i);
    const auto code = in->FindMember(name.c_str());
    if (code == in->MemberEnd() || !code->value.IsString()) continue;
    const auto quote = quotes_.find(code->value.GetString());
    if (quote == quotes_.end()) continue;
    const LsQuote& q = quote->second;
    json.Item().Text("Iscd", q.code).Num("Prpr", q.price).Num("Oprc", q.open);
    json.Num("Hprc", q.high).Num("Lprc", q.low).Num("PrdyCtrt", q.rate).Close();
  }
  json.CloseArray();
  return JsonReply(json.Str());
}

PeerReply LsBrokerPeer::OrderReply(bool domestic, const RecordedRequest& request) {
  // Counted and recorded before parsing, so malformed orders count too. They use no order number.
  ++ordersReceived_;
  orderRequests_.push_back(request);
  const char* in = domestic ? "CSPAT00601InBlock1" : "COSAT00301InBlock1";
  rapidjson::Document body;
  body.Parse(request.body.c_str());
  if (body.HasParseError() || !body.IsObject() || !body.HasMember(in) || !body[in].IsObject())
    return JsonReply("{\"rsp_cd\":\"IGW00202\",\"rsp_msg\":\"bad order\"}", 400);
  const int orderNo = ++lastOrderNo_;
  if (domestic) {
    const rapidjson::Value& order = body[in];
    const std::string code =
        order.HasMember("IsuNo") && order["IsuNo"].IsString() ? order["IsuNo"].GetString() : "";
    const double qty =
        order.HasMember("OrdQty") && order["OrdQty"].IsNumber() ? order["OrdQty"].GetDouble() : 0;
    const bool buy = order.HasMember("BnsTpCode") && order["BnsTpCode"].IsString() &&
                     std::string(order["BnsTpCode"].GetString()) == "2";
    const auto quote = quotes_.find(code);
    // The quote's price wins over "OrdPrc"; with neither, the price is 0.
    const double price = quote != quotes_.end() ? quote->second.price
                         : order.HasMember("OrdPrc") && order["OrdPrc"].IsNumber()
                             ? order["OrdPrc"].GetDouble()
                             : 0;
    auto held = std::find_if(domestic_.begin(), domestic_.end(), [&](const LsHolding& h) {
      return h.code == code || h.code == "A" + code;
    });
    if (buy) {
      if (held == domestic_.end()) {
        domestic_.push_back({"A" + code, code, qty, price, price, 0});
      } else {
        // Ten held at 100 plus ten bought at 130 give 20 at an average of 115.
        held->avgPrice = (held->avgPrice * held->quantity + price * qty) / (held->quantity + qty);
        held->quantity += qty;
      }
      // Only a live account pays from its deposit, and a buy is never refused for lack of funds.
      if (live_) deposit_[0] -= price * qty, deposit_[1] -= price * qty;
    } else if (lateSales_.On()) {
      // With 10 held and 4 in accepted sales not yet executed, 6 are sellable. A sale of 7, or of
      // zero, gets rsp_cd "02705" with HTTP 200, after an order number has been used.
      const double sellable =
          (held == domestic_.end() ? 0 : held->quantity) - lateSales_.Held(code);
      if (qty <= 0 || qty > sellable)
        return JsonReply(
            Json().Text("rsp_cd", "02705").Text("rsp_msg", "주문가능수량을 초과하였습니다.").Str());
      lateSales_.Accept(code, qty);
    } else if (held != domestic_.end()) {
      // An immediate sale is capped at the quantity held, and a sale of a code not held is
      // answered as accepted with nothing moved.
      const double sold = std::min(qty, held->quantity);
      held->quantity -= sold;
      if (live_) deposit_[0] += price * sold, deposit_[1] += price * sold;
      if (held->quantity <= 0) domestic_.erase(held);
    }
    return JsonReply(Json()
                         .Text("rsp_cd", "00040")
                         .Text("rsp_msg", "매수주문이 완료되었습니다.")
                         .Open("CSPAT00601OutBlock2")
                         .Int("OrdNo", orderNo)
                         .Text("IsuNm", code)
                         .Close()
                         .Str());
  }
  // The overseas reply writes its order number as a floating-point number.
  return JsonReply(Json()
                       .Text("rsp_cd", "00040")
                       .Text("rsp_msg", "주문이 완료되었습니다.")
                       .Open("COSAT00301OutBlock2")
                       .Num("OrdNo", orderNo)
                       .Close()
                       .Str());
}

}  // namespace orv::test

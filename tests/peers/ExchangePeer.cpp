/*
 * Runs a fake exchange over HTTPS for tests: the constructor routes account, order, market, ticker
 * and candle requests to handlers, and the setters shape what those handlers answer. Every handler
 * and setter takes mutex_, and helpers such as CheckToken, Lock, FreeToSell, TickerPrice and
 * ExecuteDueSales expect it already held. Private requests must carry an HS256 bearer token,
 * checked against the key and secret from AcceptCredentials. Accepted orders are recorded, and
 * market sells can be delayed through lateSales_ or rested as limit sells, changing accounts_ when
 * executed.
 */
#include "tests/peers/ExchangePeer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tests/peers/PeerJson.h"

namespace orv::test {
namespace {

using peer_json::JsonObject;

// Rewrites the URL-safe alphabet to the standard one and rejects any other character, '='
// included. It then restores padding so OpenSSL can decode it: 6 characters get pad 2, become 8,
// EVP_DecodeBlock reports 6 bytes and 4 are kept.
std::string Base64UrlDecode(std::string text, bool* ok) {
  *ok = false;
  for (char& c : text) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'))
      return {};
  }
  const size_t pad = (4 - text.size() % 4) % 4;
  // A length of 4k+1 cannot be base64, so it fails with ok still false.
  if (pad == 3) return {};
  text.append(pad, '=');
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the padded positions as zero bytes, so they are cut off here.
  out.resize(static_cast<size_t>(n) - pad);
  *ok = true;
  return out;
}

// Gives the 64-byte SHA-512 digest as 128 lowercase hex characters, the form a query_hash claim is
// compared against.
std::string Sha512Hex(const std::string& text) {
  unsigned char digest[SHA512_DIGEST_LENGTH];
  SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Checks only the 8-4-4-4-12 shape; hex digits of either case pass and version bits are not
// checked.
bool IsUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// A JSON value as the exchange puts it into the rebuilt query: strings as they are, numbers as
// written (the body is read with numbers kept as text).
bool ValueText(const rapidjson::Value& v, std::string* out) {
  // With numbers parsed as strings, this branch also takes every number; objects and arrays fall
  // through and fail.
  if (v.IsString()) {
    *out = std::string(v.GetString(), v.GetStringLength());
    return true;
  }
  if (v.IsBool()) {
    *out = v.GetBool() ? "true" : "false";
    return true;
  }
  return false;
}

std::string Text(double value) { return peer_json::Number(value); }

PeerReply RawReply(const std::string& body, int status, const std::string& contentType) {
  PeerReply reply;
  reply.body = body;
  reply.status = status;
  reply.contentType = contentType;
  return reply;
}

}  // namespace

// Returns the first member with that name; an absent member and an empty value both give an empty
// string.
std::string ExchangeOrder::Member(const std::string& name) const {
  for (const auto& [key, value] : members)
    if (key == name) return value;
  return {};
}

// Each route's handler captures this, so the server must be stopped before the peer goes away.
// Daily candles use unit 0, which AnswerCandles tells apart from minute units.
ExchangePeer::ExchangePeer(Kind kind, const TestCa& ca) : kind_(kind), http_(ca) {
  http_.On("GET", kAccountsPath, [this](const RecordedRequest& r) { return AnswerAccounts(r); });
  http_.On("POST", kOrdersPath, [this](const RecordedRequest& r) { return AnswerOrder(r); });
  http_.On("GET", "/v1/market/all", [this](const RecordedRequest& r) { return AnswerMarkets(r); });
  http_.On("GET", "/v1/ticker", [this](const RecordedRequest& r) { return AnswerTickers(r); });
  http_.On("GET", "/v1/candles/days",
           [this](const RecordedRequest& r) { return AnswerCandles(r, 0); });
  // Each minute unit gets its own path and a lambda that captures that unit by value.
  for (int unit : kMinuteUnits) {
    http_.On("GET", "/v1/candles/minutes/" + std::to_string(unit),
             [this, unit](const RecordedRequest& r) { return AnswerCandles(r, unit); });
  }
}

// Stops the server before members are destroyed, so no handler captured with this can still run.
ExchangePeer::~ExchangePeer() { Stop(); }

bool ExchangePeer::Start(int port) { return http_.Start(port); }
void ExchangePeer::Stop() { http_.Stop(); }
std::string ExchangePeer::BaseUrl() const { return http_.BaseUrl(); }
int ExchangePeer::Port() const { return http_.Port(); }

// An empty key makes CheckToken refuse every token as having an unknown access key.
void ExchangePeer::AcceptCredentials(const std::string& key, const std::string& secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = key;
  secret_ = secret;
}

void ExchangePeer::SetAccounts(const std::vector<ExchangeAccountRow>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_ = rows;
}

void ExchangePeer::RefuseAccounts(const std::string& name, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseAccountsName_ = name;
  refuseAccountsMessage_ = message;
}

void ExchangePeer::SetRawAccountsReply(const std::string& body, int status,
                                       const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty body turns the raw override off again, and the normal JSON reply is built.
  rawAccountsSet_ = !body.empty();
  rawAccounts_ = RawReply(body, status, contentType);
}

void ExchangePeer::SetAccountsDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  accountsDelay_ = delay;
}

void ExchangePeer::SetMarkets(const std::vector<ExchangeMarketRow>& markets) {
  std::lock_guard<std::mutex> lock(mutex_);
  markets_ = markets;
}

void ExchangePeer::SetTickers(const std::vector<ExchangeTickerRow>& tickers) {
  std::lock_guard<std::mutex> lock(mutex_);
  tickers_ = tickers;
}

// Moves every row of that market to a new trade price and derives the change fields from it.
// Example: prevClose 100, open 90, price 95 gives base 100, FALL, changePrice 5 and changeRate
// 0.05.
void ExchangePeer::SetTickerPrice(const std::string& market, double price) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (ExchangeTickerRow& t : tickers_) {
    if (t.market != market) continue;
    t.price = price;
    t.high = std::max(t.high, price);
    // A low of zero counts as not yet set, so the first price becomes the low.
    t.low = t.low > 0 ? std::min(t.low, price) : price;
    // Without a previous close the open is the base.
    const double base = t.prevClose > 0 ? t.prevClose : t.open;
    t.change = price > base ? "RISE" : price < base ? "FALL" : "EVEN";
    t.changePrice = std::fabs(price - base);
    t.changeRate = base > 0 ? t.changePrice / base : 0;
  }
}

void ExchangePeer::RefuseTickers(const std::string& name, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseTickersName_ = name;
  refuseTickersMessage_ = message;
}

void ExchangePeer::SetRawTickerReply(const std::string& body, int status,
                                     const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  rawTickersSet_ = !body.empty();
  rawTickers_ = RawReply(body, status, contentType);
}

void ExchangePeer::SetCandles(const std::string& market, int unit,
                              const std::vector<ExchangeCandleRow>& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  candles_[{market, unit}] = rows;
}

// Builds the ticker array body; fields the rows do not hold get fixed values or are derived from
// the day's high and low.
std::string ExchangePeer::TickerBody(const std::vector<ExchangeTickerRow>& tickers) {
  std::vector<std::string> items;
  items.reserve(tickers.size());
  for (const ExchangeTickerRow& t : tickers) {
    // Only FALL turns the signed change fields negative; EVEN and RISE keep them positive.
    const double sign = t.change == "FALL" ? -1 : 1;
    items.push_back(JsonObject()
                        .Text("market", t.market)
                        .Text("trade_date", t.tradeDate)
                        .Text("trade_time", t.tradeTime)
                        .Text("trade_date_kst", t.tradeDate)
                        .Text("trade_time_kst", t.tradeTime)
                        .Num("trade_timestamp", 1765413000000.0)
                        .Num("opening_price", t.open)
                        .Num("high_price", t.high)
                        .Num("low_price", t.low)
                        .Num("trade_price", t.price)
                        .Num("prev_closing_price", t.prevClose)
                        .Text("change", t.change)
                        .Num("change_price", t.changePrice)
                        .Num("change_rate", t.changeRate)
                        .Num("signed_change_price", sign * t.changePrice)
                        .Num("signed_change_rate", sign * t.changeRate)
                        .Num("trade_volume", 0.01)
                        .Num("acc_trade_price", t.accPrice)
                        .Num("acc_trade_price_24h", t.accPrice24h)
                        .Num("acc_trade_volume", t.accVolume)
                        .Num("acc_trade_volume_24h", t.accVolume24h)
                        .Num("highest_52_week_price", t.high * 1.5)
                        .Text("highest_52_week_date", "2026-03-14")
                        .Num("lowest_52_week_price", t.low * 0.5)
                        .Text("lowest_52_week_date", "2026-08-05")
                        .Num("timestamp", 1765413000123.0)
                        .Str());
  }
  return peer_json::Array(items);
}

void ExchangePeer::RefuseOrders(const std::string& name, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseOrdersName_ = name;
  refuseOrdersMessage_ = message;
}

void ExchangePeer::SetRawOrderReply(const std::string& body, int status,
                                    const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  rawOrderSet_ = !body.empty();
  rawOrder_ = RawReply(body, status, contentType);
}

void ExchangePeer::SetOrderWire(PeerReply::Wire wire) {
  std::lock_guard<std::mutex> lock(mutex_);
  orderWire_ = wire;
}

// Market sells accepted after this are held by lateSales_ and executed once the delay has passed
// by the given clock.
void ExchangePeer::ExecuteSales(std::chrono::milliseconds delay, std::function<int64_t()> nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  lateSales_.Start(delay, std::move(nowMs));
}

// Nonces and order identifiers stay spent; only late sales, recorded orders and recorded requests
// are cleared, so uuids start again at order-1.
void ExchangePeer::ForgetTrading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lateSales_.Forget();
    orders_.clear();
  }
  http_.ClearRequests();
}

int ExchangePeer::SalesExecuted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lateSales_.Executed();
}

namespace {
// The exchange keeps eight decimal places: 0.3 less 0.1 is 0.2.
double Exact(double volume) { return std::round(volume * 1e8) / 1e8; }
}  // namespace

void ExchangePeer::RestLimitSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  restLimitSales_ = true;
}

int ExchangePeer::RestingSales() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(resting_.size());
}

// Moves volume of the market's coin from balance to locked on every row of that currency. A
// negative volume moves it back, which WithdrawRestingSales relies on. For "KRW-BTC" the coin is
// "BTC"; with no dash the whole name is used.
void ExchangePeer::Lock(const std::string& market, double volume) {
  const std::string currency = market.substr(market.find('-') + 1);
  for (ExchangeAccountRow& row : accounts_) {
    if (row.currency != currency) continue;
    row.balance = Exact(row.balance - volume);
    row.locked = Exact(row.locked + volume);
  }
}

// Takes the balance of the last row of that currency. The 1e-12 slack lets a sell of the whole
// free balance pass despite rounding: balance 0.5, held 0.2, volume 0.3 passes.
bool ExchangePeer::FreeToSell(const std::string& market, double volume) const {
  // The coins that accepted sells not yet executed hold are not for sale.
  double balance = 0;
  const std::string currency = market.substr(market.find('-') + 1);
  for (const ExchangeAccountRow& row : accounts_)
    if (row.currency == currency) balance = row.balance;
  return volume <= balance - lateSales_.Held(market) + 1e-12;
}

// Fills each resting limit sell at its own limit price: the coins leave locked, and KRW is
// credited with quantity times price.
void ExchangePeer::ExecuteRestingSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const LateSales::Sale& sale : resting_) {
    const std::string currency = sale.code.substr(sale.code.find('-') + 1);
    for (auto row = accounts_.begin(); row != accounts_.end(); ++row) {
      if (row->currency != currency) continue;
      row->locked = Exact(row->locked - sale.quantity);
      // The row is dropped once nothing is left in it; the break right after erase keeps the
      // invalid iterator from being used.
      if (row->balance <= 0 && row->locked <= 0) accounts_.erase(row);
      break;
    }
    for (ExchangeAccountRow& row : accounts_)
      if (row.currency == "KRW") row.balance += sale.quantity * sale.price;
  }
  resting_.clear();
}

// Cancels every resting sell, returning its coins from locked to balance.
void ExchangePeer::WithdrawRestingSales() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const LateSales::Sale& sale : resting_) Lock(sale.code, -sale.quantity);
  resting_.clear();
}

void ExchangePeer::SetMinimumOrderWon(double won) {
  std::lock_guard<std::mutex> lock(mutex_);
  minimumOrderWon_ = won;
}

double ExchangePeer::Balance(const std::string& currency) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const ExchangeAccountRow& row : accounts_)
    if (row.currency == currency) return row.balance;
  return 0;
}

// Gives zero for a market with no ticker row, which makes any minimum-order check on that market
// fail.
double ExchangePeer::TickerPrice(const std::string& market) const {
  for (const ExchangeTickerRow& t : tickers_)
    if (t.market == market) return t.price;
  return 0;
}

// Runs the late sales whose delay has passed. Each takes quantity from the coin row whose unit
// matches the market's first part and credits that unit's row with quantity times price. Example:
// "KRW-BTC", 0.1 at 50,000,000 takes 0.1 BTC and adds 5,000,000 KRW.
void ExchangePeer::ExecuteDueSales() {
  lateSales_.ExecuteDue([this](const LateSales::Sale& sale) {
    // "KRW-BTC": the coin is the currency after the market's.
    const size_t dash = sale.code.find('-');
    // A code without a dash is treated as a coin quoted in KRW.
    const std::string unit = dash == std::string::npos ? "KRW" : sale.code.substr(0, dash);
    const std::string currency = dash == std::string::npos ? sale.code : sale.code.substr(dash + 1);
    for (auto row = accounts_.begin(); row != accounts_.end(); ++row) {
      if (row->currency != currency || row->unitCurrency != unit) continue;
      const double left = Exact(row->balance - sale.quantity);
      // The balance is floored at zero; the row is removed only when nothing is left in balance or
      // locked.
      if (left > 0 || row->locked > 0)
        row->balance = std::max(left, 0.0);
      else
        accounts_.erase(row);
      break;
    }
    for (ExchangeAccountRow& row : accounts_)
      if (row.currency == unit) row.balance += sale.quantity * sale.price;
  });
}

// Matches the path exactly, without the query, over the recorded requests in the order they were
// recorded.
std::vector<RecordedRequest> ExchangePeer::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (RecordedRequest& r : http_.Requests())
    if (r.path == path) out.push_back(std::move(r));
  return out;
}

std::vector<ExchangeOrder> ExchangePeer::Orders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orders_;
}

std::vector<std::string> ExchangePeer::TokenRefusals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokenRefusals_;
}

// Decodes the part between the first and the last dot. A token with more than three parts leaves
// dots in that part, so decoding fails and the result is empty.
std::string ExchangePeer::TokenClaims(const std::string& token) {
  const size_t d1 = token.find('.');
  const size_t d2 = token.rfind('.');
  if (d1 == std::string::npos || d1 == d2) return {};
  bool ok = false;
  std::string claims = Base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1), &ok);
  return ok ? claims : std::string();
}

// Produces the exchange's error shape, an "error" object holding "message" and "name", with the
// given status.
PeerReply ExchangePeer::Error(int status, const std::string& name,
                              const std::string& message) const {
  JsonObject error;
  error.Text("message", message).Text("name", name);
  return peer_json::Json(JsonObject().Raw("error", error.Str()).Str(), status);
}

// Checks in a fixed order: bearer prefix, three parts, HS256 header, readable claims, known access
// key, signature, nonce, timestamp for the bithumb flag, then the query hash. Each refusal records
// its reason in tokenRefusals_ and answers 401.
bool ExchangePeer::CheckToken(const RecordedRequest& request, const std::string& query,
                              PeerReply* refusal) {
  auto refuse = [&](const std::string& why, const std::string& name) {
    tokenRefusals_.push_back(why);
    *refusal = Error(401, name, why);
    return false;
  };
  const bool bithumb = kind_ == Kind::kBithumb;
  const char* badKey = bithumb ? "invalid_access_key" : "no_access_key";
  const char* badToken = bithumb ? "invalid_jwt" : "jwt_verification";

  const std::string authorization = request.Header("Authorization");
  const std::string bearer = "Bearer ";
  // The prefix is case-sensitive, and a header shorter than it fails the comparison.
  if (authorization.compare(0, bearer.size(), bearer) != 0)
    return refuse("no bearer token", badToken);
  const std::string token = authorization.substr(bearer.size());
  const size_t d1 = token.find('.');
  const size_t d2 = token.rfind('.');
  if (d1 == std::string::npos || d1 == d2) return refuse("not a token", badToken);

  bool ok = false;
  const std::string header = Base64UrlDecode(token.substr(0, d1), &ok);
  rapidjson::Document headerDoc;
  headerDoc.Parse(header.c_str());
  if (!ok || headerDoc.HasParseError() || !headerDoc.IsObject() || !headerDoc.HasMember("alg") ||
      !headerDoc["alg"].IsString() || std::string(headerDoc["alg"].GetString()) != "HS256")
    return refuse("not an HS256 token", badToken);

  const std::string claimsText = TokenClaims(token);
  rapidjson::Document claims;
  claims.Parse(claimsText.c_str());
  if (claimsText.empty() || claims.HasParseError() || !claims.IsObject())
    return refuse("claims unreadable", badToken);
  if (!claims.HasMember("access_key") || !claims["access_key"].IsString() || key_.empty() ||
      key_ != claims["access_key"].GetString())
    return refuse("unknown access key", badKey);

  // The signature, with the secret as the user gave it.
  const std::string signingInput = token.substr(0, d2);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  // The signing input is header and claims with their dot, up to the last dot; the decoded
  // signature must equal the raw MAC bytes.
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac,
       &macLen);
  const std::string signature = Base64UrlDecode(token.substr(d2 + 1), &ok);
  if (!ok || signature != std::string(reinterpret_cast<char*>(mac), macLen))
    return refuse("bad signature", badToken);

  if (!claims.HasMember("nonce") || !claims["nonce"].IsString() ||
      !IsUuid(claims["nonce"].GetString()))
    return refuse("nonce is not a UUID", badToken);
  // A nonce is spent only once the signature holds, so a badly signed token does not use it up; a
  // later timestamp or query-hash refusal still leaves it spent.
  if (!nonces_.insert(claims["nonce"].GetString()).second)
    return refuse("nonce used before", bithumb ? "invalid_jwt" : "nonce_used");

  if (bithumb) {
    if (!claims.HasMember("timestamp") || !claims["timestamp"].IsUint64())
      return refuse("no timestamp", badToken);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const int64_t stamp = static_cast<int64_t>(claims["timestamp"].GetUint64());
    // The claim is in milliseconds and must lie within 300000 ms, five minutes, either side of the
    // wall clock.
    if (stamp < now - 300000 || stamp > now + 300000) return refuse("stale timestamp", badToken);
  }

  const bool hashed = claims.HasMember("query_hash");
  // Without parameters a query_hash claim is refused; with them a SHA512 hash of exactly this
  // query text is required.
  if (query.empty()) {
    if (hashed) return refuse("query hash without parameters", "invalid_query_payload");
    return true;
  }
  if (!hashed || !claims["query_hash"].IsString() || !claims.HasMember("query_hash_alg") ||
      !claims["query_hash_alg"].IsString() ||
      std::string(claims["query_hash_alg"].GetString()) != "SHA512")
    return refuse("no query hash", "invalid_query_payload");
  if (claims["query_hash"].GetString() != Sha512Hex(query))
    return refuse("query hash", "invalid_query_payload");
  return true;
}

// Runs due late sales before building the reply, so the balances shown include them. The token is
// checked before the refusal and raw overrides, and the delay is applied to the raw reply too.
PeerReply ExchangePeer::AnswerAccounts(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  if (!CheckToken(request, request.query, &reply)) return reply;
  if (!refuseAccountsName_.empty()) return Error(401, refuseAccountsName_, refuseAccountsMessage_);
  ExecuteDueSales();
  if (rawAccountsSet_) {
    reply = rawAccounts_;
  } else {
    std::vector<std::string> items;
    for (const ExchangeAccountRow& row : accounts_) {
      // Amounts go out as JSON strings, as the exchange writes them, and average prices are never
      // marked as modified.
      items.push_back(JsonObject()
                          .Text("currency", row.currency)
                          .Text("balance", Text(row.balance))
                          .Text("locked", Text(row.locked))
                          .Text("avg_buy_price", Text(row.avgBuyPrice))
                          .Raw("avg_buy_price_modified", "false")
                          .Text("unit_currency", row.unitCurrency)
                          .Str());
    }
    reply = peer_json::Json(peer_json::Array(items));
  }
  reply.delay = accountsDelay_;
  return reply;
}

// Public routes take requests with no Authorization header, but a header that is sent must pass
// the full token check against the URL query.
bool ExchangePeer::CheckPublic(const RecordedRequest& request, PeerReply* refusal) {
  if (request.Header("Authorization").empty()) return true;
  return CheckToken(request, request.query, refusal);
}

PeerReply ExchangePeer::AnswerMarkets(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  if (!CheckPublic(request, &reply)) return reply;
  std::vector<std::string> items;
  for (const ExchangeMarketRow& m : markets_) {
    items.push_back(JsonObject()
                        .Text("market", m.market)
                        .Text("korean_name", m.koreanName)
                        .Text("english_name", m.englishName)
                        .Text("market_warning", "NONE")
                        .Str());
  }
  return peer_json::Json(peer_json::Array(items));
}

PeerReply ExchangePeer::AnswerTickers(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  if (!CheckPublic(request, &reply)) return reply;
  // The raw override wins over a set refusal and over the check of the markets parameter.
  if (rawTickersSet_) return rawTickers_;
  if (!refuseTickersName_.empty()) return Error(404, refuseTickersName_, refuseTickersMessage_);
  const std::string asked = request.Param("markets");
  if (asked.empty()) return Error(400, "validation_error", "markets is required");
  std::vector<ExchangeTickerRow> found;
  size_t pos = 0;
  // Splits the list on commas; the <= bound lets the last item, even an empty one after a trailing
  // comma, be looked up. "KRW-BTC,KRW-ETH" asks for two markets, and a name listed twice is
  // answered twice.
  while (pos <= asked.size()) {
    size_t cut = asked.find(',', pos);
    if (cut == std::string::npos) cut = asked.size();
    const std::string market = asked.substr(pos, cut - pos);
    pos = cut + 1;
    const size_t before = found.size();
    for (const ExchangeTickerRow& t : tickers_)
      if (t.market == market) found.push_back(t);
    // One market the exchange does not trade refuses the whole request, as the exchange does.
    if (found.size() == before) return Error(404, "404", "Code not found");
  }
  return peer_json::Json(TickerBody(found));
}

PeerReply ExchangePeer::AnswerCandles(const RecordedRequest& request, int unit) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  if (!CheckPublic(request, &reply)) return reply;
  const std::string market = request.Param("market");
  const auto it = candles_.find({market, unit});
  if (it == candles_.end()) return Error(404, "404", "Code not found");
  // A missing or non-numeric count reads as 0 and becomes 1; rows go out in stored order up to
  // that count.
  int count = std::atoi(request.Param("count").c_str());
  if (count < 1) count = 1;
  std::vector<std::string> items;
  for (const ExchangeCandleRow& c : it->second) {
    if (static_cast<int>(items.size()) >= count) break;
    JsonObject row;
    row.Text("market", market)
        .Text("candle_date_time_utc", c.utc)
        .Text("candle_date_time_kst", c.kst)
        .Num("opening_price", c.open)
        .Num("high_price", c.high)
        .Num("low_price", c.low)
        .Num("trade_price", c.close)
        .Num("timestamp", 1765413000000.0)
        .Num("candle_acc_trade_price", c.close * c.volume)
        .Num("candle_acc_trade_volume", c.volume);
    // Daily candles carry a previous close, taken here from the open; minute candles carry their
    // unit.
    if (unit == 0) row.Num("prev_closing_price", c.open);
    else row.Num("unit", unit);
    items.push_back(row.Str());
  }
  return peer_json::Json(peer_json::Array(items));
}

// Reads the JSON body, rebuilds the signed query from it, checks the token against that query,
// then checks side, type, amounts and balances before recording the order. Failures before the
// token check do not touch the nonce.
PeerReply ExchangePeer::AnswerOrder(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerReply reply;
  const std::string contentType = request.Header("Content-Type");
  // rfind at 0 tests the prefix, so a charset suffix is allowed; this refusal is recorded with the
  // token refusals.
  if (contentType.rfind("application/json", 0) != 0) {
    // Form bodies are no longer taken.
    tokenRefusals_.push_back("not a JSON body");
    return Error(400, "invalid_parameter", "Content-Type must be application/json");
  }
  // The members in body order, numbers as written; a null member is left out of the query.
  rapidjson::Document body;
  body.Parse<rapidjson::kParseNumbersAsStringsFlag>(request.body.c_str());
  if (body.HasParseError() || !body.IsObject())
    return Error(400, "invalid_parameter", "body is not a JSON object");
  ExchangeOrder order;
  for (const auto& member : body.GetObject()) {
    if (member.value.IsNull()) continue;
    std::string value;
    if (!ValueText(member.value, &value))
      return Error(400, "invalid_parameter", "member of unknown kind");
    order.members.emplace_back(member.name.GetString(), value);
  }
  // Joins name=value pairs with '&' in body order, without URL encoding.
  // {"market":"KRW-BTC","side":"ask","volume":"0.1","price":null,"ord_type":"market"} gives
  // market=KRW-BTC&side=ask&volume=0.1&ord_type=market.
  for (size_t i = 0; i < order.members.size(); ++i) {
    if (i) order.signedQuery += '&';
    order.signedQuery += order.members[i].first + "=" + order.members[i].second;
  }
  if (!CheckToken(request, order.signedQuery, &reply)) return reply;
  // An identifier is spent once the exchange has seen it, whatever became of its order.
  if (kind_ == Kind::kUpbit) {
    const std::string identifier = order.Member("identifier");
    if (!identifier.empty() && !identifiers_.insert(identifier).second)
      return Error(400, "duplicated_identifier", "identifier used before");
  }

  // A raw order reply is sent after token and identifier checks, and the order is not recorded.
  if (rawOrderSet_) {
    reply = rawOrder_;
    reply.wire = orderWire_;
    return reply;
  }
  if (!refuseOrdersName_.empty()) return Error(400, refuseOrdersName_, refuseOrdersMessage_);

  const std::string side = order.Member("side");
  const std::string type = order.Member("ord_type");
  // A bid must be of type price or limit and an ask of type market or limit; any other side is
  // refused.
  if ((side == "bid" && type != "price" && type != "limit") ||
      (side == "ask" && type != "market" && type != "limit") || (side != "bid" && side != "ask"))
    return Error(400, "not_supported_ord_type", "order type and side do not match");
  // A market buy names the amount it spends and no volume; a market sell the volume and no
  // price; a limit order both.
  const auto positive = [&](const char* name) {
    const std::string text = order.Member(name);
    return !text.empty() && std::atof(text.c_str()) > 0;
  };
  const bool hasPrice = !order.Member("price").empty();
  const bool hasVolume = !order.Member("volume").empty();
  if ((type == "price" && (!positive("price") || hasVolume)) ||
      (type == "market" && (!positive("volume") || hasPrice)) ||
      (type == "limit" && (!positive("price") || !positive("volume"))))
    return Error(400, "invalid_parameter", "the order's price or volume does not fit its type");
  const std::string market = order.Member("market");
  const double volume = std::atof(order.Member("volume").c_str());
  const double price = TickerPrice(market);
  // Only market sells on KRW markets face the minimum, valued at the current ticker price, so a
  // market with no ticker is always under it.
  if (type == "market" && minimumOrderWon_ > 0 && market.rfind("KRW-", 0) == 0 &&
      volume * price < minimumOrderWon_)
    return Error(400, "under_min_total_market_ask", "최소주문금액 이상으로 주문해주세요");
  // With late sales on, the sell must fit the balance not already held by earlier accepted sells,
  // and is then held for later execution at the current price.
  if (type == "market" && lateSales_.On()) {
    if (!FreeToSell(market, volume))
      return Error(400, "insufficient_funds_ask", "주문가능한 금액(ABC)이 부족합니다.");
    lateSales_.Accept(market, volume, price);
  }
  const double limit = std::atof(order.Member("price").c_str());
  // With resting enabled, an ask limit above the current price cannot fill, so its coins are
  // locked and it waits for ExecuteRestingSales or WithdrawRestingSales.
  if (side == "ask" && type == "limit" && restLimitSales_ && limit > price) {
    if (!FreeToSell(market, volume))
      return Error(400, "insufficient_funds_ask", "주문가능한 금액(ABC)이 부족합니다.");
    Lock(market, volume);
    resting_.push_back({market, volume, limit, 0});
  }
  // Uuids count up from order-1 with the orders kept since the last ForgetTrading.
  order.uuid = "order-" + std::to_string(orders_.size() + 1);
  orders_.push_back(order);
  reply = peer_json::Json(JsonObject()
                              .Text("uuid", order.uuid)
                              .Text("side", side)
                              .Text("ord_type", type)
                              .Text("market", order.Member("market"))
                              .Text("state", "wait")
                              .Text("volume", order.Member("volume"))
                              .Str(),
                          201);
  // Every accepted order is answered as waiting with status 201, and the set wire mode is applied
  // to the reply.
  reply.wire = orderWire_;
  return reply;
}

}  // namespace orv::test

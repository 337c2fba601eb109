// The exchange agents' market data: the market list into the coin records, the ticker poll
// applied to them (with the price log), and the day and minute candles.

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stocklib/PriceLogLine.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/DateUtil.h"
#include "platform/support/HttpForm.h"
#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/SeriesTexts.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"

namespace {

// The user agent of the support library's unsigned GET.
constexpr int kCandleTimeoutMs = 2000;
constexpr size_t kPollMessageSize = 20;
constexpr int kMaxCandleGap = 60;  // minute units; a longer gap stores nothing

bool ParseReply(const char* reply, size_t len, rapidjson::Document* doc) {
  if (!reply || len == 0) return false;
  doc->Parse(reply, len);
  return !doc->HasParseError();
}

bool IsErrorObject(const rapidjson::Document& doc) {
  return doc.IsObject() && doc.HasMember("error");
}

// A member as text: strings only (the exchanges quote their texts).
std::string Text(const rapidjson::Value& object, const char* name) {
  const char* text = JsonGetStringPtr(object, name);
  return text ? text : "";
}

// A member as a finite number (numbers or decimal texts); 0 otherwise.
double Number(const rapidjson::Value& object, const char* name) {
  const double value = JsonGetDouble(object, name, 0);
  return std::isfinite(value) ? value : 0;
}

// Digits of a text as a number ("20261211", "093000"); 0 unless the text is 1 to 8 digits.
int32_t DigitsNumber(const std::string& text) {
  if (text.empty() || text.size() > 8) return 0;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "yyyy-mm-ddThh:mm:ss" into its fields; false unless every field is in range.
bool ReadDateTime(const std::string& text, SYSTEMTIME* out) {
  SYSTEMTIME t{};
  if (text.size() < 19 || !Str2UniDateTimeA(text.c_str(), &t)) return false;
  if (t.wYear < 1970 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59)
    return false;
  *out = t;
  return true;
}

using series_texts::Format;

// The record a ticker names, found without building a key string for the usual ASCII codes.
Stock_s* FindMarket(StockMap* stocks, const std::string& market) {
  wchar_t key[kStockCodeLen + 1];
  if (market.size() > kStockCodeLen) return nullptr;
  for (size_t i = 0; i < market.size(); ++i) {
    const auto c = static_cast<unsigned char>(market[i]);
    if (c >= 0x80) {
      auto it = stocks->find(Utf8ToWide(market));
      return it == stocks->end() ? nullptr : it->second;
    }
    key[i] = static_cast<wchar_t>(c);
  }
  auto it = stocks->find(std::wstring_view(key, market.size()));
  return it == stocks->end() ? nullptr : it->second;
}

}  // namespace

bool ReadExchangeMarkets(const char* reply, size_t len, std::vector<ExchangeMarket>* out) {
  if (!out) return false;
  out->clear();
  rapidjson::Document doc;
  if (!ParseReply(reply, len, &doc) || !doc.IsArray()) return false;
  for (const rapidjson::Value& object : doc.GetArray()) {
    if (!object.IsObject()) continue;
    ExchangeMarket market{Text(object, "market"), Text(object, "korean_name")};
    if (market.market.empty() || market.koreanName.empty()) continue;
    out->push_back(std::move(market));
  }
  return true;
}

namespace {

// The members of a ticker object that a poll reads, by their place in kTickerFields.
enum TickerField {
  kFieldMarket,
  kFieldTradeDate,
  kFieldTradeTime,
  kFieldOpen,
  kFieldHigh,
  kFieldLow,
  kFieldPrice,
  kFieldChangePrice,
  kFieldChangeRate,
  kFieldChange,
  kFieldVolume,
  kFieldVolume24h,
  kFieldAmount,
  kFieldAmount24h,
  kTickerFieldCount
};
constexpr std::string_view kTickerFields[kTickerFieldCount] = {
    "market",          "trade_date_kst",     "trade_time_kst",
    "opening_price",   "high_price",         "low_price",
    "trade_price",     "change_price",       "change_rate",
    "change",          "acc_trade_volume",   "acc_trade_volume_24h",
    "acc_trade_price", "acc_trade_price_24h"};

// A member's value as Text and Number read it (the first member of a name counts).
std::string FieldText(const rapidjson::Value* v) {
  return v && v->IsString() && v->GetStringLength() > 0 ? std::string(v->GetString()) : "";
}
double FieldNumber(const rapidjson::Value* v) {
  double value = 0;
  if (!v) return 0;
  if (v->IsInt()) {
    value = v->GetInt();
  } else if (v->IsNumber()) {
    value = v->GetDouble();
  } else if (v->IsString()) {
    value = std::strtod(v->GetString(), nullptr);
  }
  return std::isfinite(value) ? value : 0;
}

}  // namespace

int ReadExchangeTickers(const char* reply, size_t len, std::vector<ExchangeTicker>* out) {
  if (out) out->clear();
  if (!reply || len == 0 || !*reply) return kTickerNoReply;
  // A poll reads a reply of every polled market several times a second: it is parsed in place
  // from a copy kept per thread (its texts are not copied again), and each object's members
  // are gone through once rather than searched for by name, member by member.
  static thread_local std::vector<char> text;
  text.assign(reply, reply + len);
  text.push_back('\0');
  rapidjson::Document doc;
  doc.ParseInsitu(text.data());
  if (doc.HasParseError()) return kTickerNotAList;
  if (IsErrorObject(doc)) return kTickerRefused;
  if (!doc.IsArray()) return kTickerNotAList;
  if (!out) return 0;
  out->reserve(doc.Size());
  for (const rapidjson::Value& object : doc.GetArray()) {
    if (!object.IsObject()) continue;
    const rapidjson::Value* fields[kTickerFieldCount] = {};
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
      const char* name = m->name.GetString();
      const size_t nameLen = m->name.GetStringLength();
      for (int f = 0; f < kTickerFieldCount; ++f) {
        if (!fields[f] && kTickerFields[f] == std::string_view(name, nameLen)) {
          fields[f] = &m->value;
          break;
        }
      }
    }
    ExchangeTicker t;
    t.market = FieldText(fields[kFieldMarket]);
    if (t.market.empty()) continue;
    t.tradeDate = DigitsNumber(FieldText(fields[kFieldTradeDate]));
    t.tradeTime = DigitsNumber(FieldText(fields[kFieldTradeTime]));
    t.open = FieldNumber(fields[kFieldOpen]);
    t.high = FieldNumber(fields[kFieldHigh]);
    t.low = FieldNumber(fields[kFieldLow]);
    t.price = FieldNumber(fields[kFieldPrice]);
    t.change = FieldNumber(fields[kFieldChangePrice]);
    t.changeRate = FieldNumber(fields[kFieldChangeRate]) * 100.0;
    if (FieldText(fields[kFieldChange]) == "FALL") t.changeRate = -t.changeRate;
    const double volume = FieldNumber(fields[kFieldVolume]);
    const double volume24h = FieldNumber(fields[kFieldVolume24h]);
    const double amount = FieldNumber(fields[kFieldAmount]);
    const double amount24h = FieldNumber(fields[kFieldAmount24h]);
    if (volume24h > 0 && amount24h > 0) {
      const double ratio = (amount / amount24h) * (volume / volume24h) * 100.0;
      if (std::isfinite(ratio)) t.volumeRatio = ratio;
    }
    out->push_back(std::move(t));
  }
  return 0;
}

bool ReadExchangeCandles(const char* reply, size_t len, std::vector<ExchangeCandle>* out) {
  if (!out) return false;
  out->clear();
  rapidjson::Document doc;
  if (!ParseReply(reply, len, &doc) || !doc.IsArray()) return false;
  for (const rapidjson::Value& object : doc.GetArray()) {
    if (!object.IsObject()) continue;
    SYSTEMTIME utc{};
    if (!ReadDateTime(Text(object, "candle_date_time_utc"), &utc)) continue;
    SYSTEMTIME kst{};
    if (!ReadDateTime(Text(object, "candle_date_time_kst"), &kst)) kst = utc;
    ExchangeCandle c;
    // The row's text is rebuilt from the fields read: nothing of the reply goes into it as is.
    c.kst = Format("%04d-%02d-%02dT%02d:%02d:%02d", kst.wYear, kst.wMonth, kst.wDay, kst.wHour,
                   kst.wMinute, kst.wSecond);
    c.utcDate = static_cast<int32_t>(GfxYMDToDword(utc.wYear, utc.wMonth, utc.wDay));
    c.utcMinute = DaysFromCivil(utc.wYear, utc.wMonth, utc.wDay) * 1440 + utc.wHour * 60 +
                  utc.wMinute;
    c.kstKey = static_cast<int32_t>(GfxYMDToDword(kst.wYear, kst.wMonth, kst.wDay));
    c.kstTime = kst.wHour * 10000 + kst.wMinute * 100 + kst.wSecond;
    c.close = Number(object, "trade_price");
    c.open = Number(object, "opening_price");
    c.high = Number(object, "high_price");
    c.low = Number(object, "low_price");
    c.volume = Number(object, "candle_acc_trade_volume");
    out->push_back(std::move(c));
  }
  return true;
}

void MarkCoinMarket(Stock_s* stock) {
  if (!stock) return;
  if (std::wcsncmp(stock->code, L"KRW-", 4) == 0) stock->exchange_flags[0] = 1;
  if (std::wcsncmp(stock->code, L"BTC-", 4) == 0) stock->exchange_flags[1] = 1;
}

int StoreExchangeCandles(Stock_s* stock, int kind, int unit, int count,
                         const std::vector<ExchangeCandle>& newestFirst) {
  if (!stock) return 0;
  const bool days = kind == kExchangeDayCandles;
  StockSeries_s* block = days ? &stock->day : &stock->minute;
  const size_t places = series_texts::ResetCandleBlock(block, count);
  if (unit < 1) unit = 1;

  size_t filled = 0;
  const ExchangeCandle* before = nullptr;
  for (const ExchangeCandle& c : newestFirst) {
    if (filled >= places) break;
    int64_t slots = 1;
    if (!days && before) {
      // Newest first: how many units this candle lies before the one read before it.
      const int64_t gap = (before->utcMinute - c.utcMinute) / unit;
      slots = gap <= 0 ? 1 : gap < kMaxCandleGap ? gap : 0;
    }
    before = &c;
    for (int64_t k = 0; k < slots && filled < places; ++k) {
      const size_t place = places - 1 - filled;
      block->date[place] = c.utcDate;
      block->open[place] = c.open;
      block->high[place] = c.high;
      block->low[place] = c.low;
      block->close[place] = c.close;
      block->volume[place] = c.volume;
      if (filled == 0) {
        block->first_date = c.utcDate;
        block->last_date = c.utcDate;
        // A minute candle of a later day than the day block knows moves its last date on.
        if (!days && stock->day.last_date < c.utcDate) stock->day.last_date = c.utcDate;
      }
      ++filled;
    }
  }
  block->count = static_cast<int32_t>(filled);
  return static_cast<int>(filled);
}

// ---------------------------------------------------------------------------------------------
// The agents' market operations

char* CExchangeAgent::QueryStockTickerPage(CURL*) {
  const RequestCredentials credentials = CredentialsForRequest();
  return SendSignedRequest(nullptr, m_baseUrl, kExchangeMarketsPath, kExchangeGet, "", "", 0,
                           credentials.key.c_str(), credentials.secret.c_str(), nullptr, nullptr,
                           m_timeoutMs);
}

char* CExchangeAgent::GetMarketList(CURL* curl, int* outLen) {
  const RequestCredentials credentials = CredentialsForRequest();
  BrokerRequestState state;
  uint32_t size = 0;
  char* reply = SendSignedRequest(curl, m_baseUrl, kExchangeMarketsPath, kExchangeGet, "", "", 0,
                                  credentials.key.c_str(), credentials.secret.c_str(), &size,
                                  nullptr, m_timeoutMs, &state);
  int len = static_cast<int>(size);
  if (reply && state.httpStatus >= 500) {
    // A failing server's page is no market list, whatever it holds.
    std::free(reply);
    reply = nullptr;
  }
  if (reply) reply = KeepAnsweredReply(reply, &len, &state, nullptr);
  if (outLen) *outLen = reply ? len : 0;
  return reply;
}

int CExchangeAgent::LoadStockList(CURL* curl, OwningStockMap* stocks, uint8_t market,
                                  char marketLetter, uint8_t priceSlot, int startIndex,
                                  int* outStatus, int freeFirst) {
  if (!stocks) stocks = m_defaultStocks;
  if (!curl || !stocks || !HasCredentials()) return 0;
  if (freeFirst) RunMerge([&] { GfxStockDataListFree2(stocks, 0, 1, 0); });
  char* reply = GetMarketList(curl, nullptr);
  if (!reply) return 0;
  int added = 0;
  // The map may be the view's master list, which the balance merges also fill.
  RunMerge([&] {
    added = ParseStockList(reply, stocks, market, "KR", marketLetter, priceSlot, startIndex,
                           outStatus);
  });
  std::free(reply);
  return added;
}

int CExchangeAgent::ParseStockList(const char* reply, OwningStockMap* stocks, uint8_t market,
                                   const char* nationCode, char marketLetter, uint8_t priceSlot,
                                   int runningIndex, int*) {
  if (!reply || !*reply || !stocks) return 0;
  std::vector<ExchangeMarket> markets;
  if (!ReadExchangeMarkets(reply, std::strlen(reply), &markets)) return 0;
  NoteListedMarkets(markets);
  const uint8_t slot = priceSlot < kPriceSlotCount ? priceSlot : 0;
  int added = 0;
  for (const ExchangeMarket& m : markets) {
    const std::wstring code = Utf8ToWide(m.market);
    if (code.empty() || code.size() > kStockCodeLen) continue;
    if (Stock_s* known = stocks->Find(code.c_str())) {
      if (m_traits.flagsListedAgain) known->slot_flags[slot] = 1;
      // A coin first seen in a balance went by its currency until its list named it.
      if (known->name.empty() || known->name == CoinNameFromCode(known->code))
        known->name = Utf8ToWide(m.koreanName);
      MarkCoinMarket(known);
      continue;
    }
    bool made = false;
    Stock_s* stock =
        GfxAddStockToMap(stocks, code.c_str(), market, slot, runningIndex + added + 1, &made);
    if (!stock || !made) continue;
    stock->market = market;
    // A BTC-market coin carries the BTC market's letter whatever list letter it came with.
    stock->market_letter = GfxCoinMarketLetter(stock->code) == 'B' ? 'B' : marketLetter;
    StrSafeCopyA(stock->nation_code, sizeof stock->nation_code, nationCode ? nationCode : "");
    stock->name = Utf8ToWide(m.koreanName);
    MarkCoinMarket(stock);
    ++added;
  }
  return added;
}

void CExchangeAgent::OnBalanceMerged(const BalanceQueryArgs_s& args) {
  // A held coin the market list has not named (or not yet) is polled on its market all the same.
  if (!args.holdings) return;
  for (const auto& entry : *args.holdings) {
    if (entry.first->broker_id != m_brokerId) continue;
    Stock_s* stock = entry.first->stock;
    MarkCoinMarket(stock);
    // Only named coins are polled: a held one goes by its currency until its list names it.
    if (stock && stock->name.empty()) stock->name = CoinNameFromCode(stock->code);
  }
}

char* CExchangeAgent::QueryAllTickers(CURL*, const char* key, const char* secret) {
  const bool given = key && *key && secret && *secret;
  const RequestCredentials credentials = CredentialsForRequest();
  return SendSignedRequest(nullptr, m_baseUrl, kExchangeAllTickersPath, kExchangeGet, "", "", 0,
                           given ? key : credentials.key.c_str(),
                           given ? secret : credentials.secret.c_str(), nullptr, nullptr,
                           m_timeoutMs);
}

char* CExchangeAgent::QueryPricesA(CURL* curl, const char* codes) {
  if (!codes || !*codes) return nullptr;
  const RequestCredentials credentials = CredentialsForRequest();
  // The signed query is the one the exchange reads back from the URL.
  const std::string query = std::string("markets=") + codes;
  return SendSignedRequest(curl, m_baseUrl, "/v1/ticker?", kExchangeGet, query.c_str(), "", 0,
                           credentials.key.c_str(), credentials.secret.c_str(), nullptr, nullptr,
                           m_timeoutMs);
}

double CExchangeAgent::WonRate(const std::string& unit) const {
  if (unit == "KRW") return 1;
  if (unit == "BTC") return m_currencyRate.load();
  std::lock_guard<std::mutex> lock(m_rateLock);
  const auto it = m_wonRates.find(unit);
  return it == m_wonRates.end() ? 0 : it->second;
}

void CExchangeAgent::SetWonRate(const std::string& unit, double rate) {
  if (!(rate > 0) || unit.empty() || unit == "KRW") return;
  if (unit == "BTC") {
    m_currencyRate = rate;
    return;
  }
  std::lock_guard<std::mutex> lock(m_rateLock);
  m_wonRates[unit] = rate;
}

std::string CExchangeAgent::ReferenceMarketOf(const std::string& unit) const {
  if (unit == "BTC") return WideToUtf8(m_referenceCode);
  return unit.empty() || unit == "KRW" ? std::string() : "KRW-" + unit;
}

bool CExchangeAgent::ReferenceListed(const std::string& unit) const {
  if (unit == "BTC") return !m_referenceCode.empty();
  const std::string reference = ReferenceMarketOf(unit);
  std::lock_guard<std::mutex> lock(m_rateLock);
  return !reference.empty() && m_listedMarkets.count(reference) != 0;
}

CExchangeAgent::CoinValuing CExchangeAgent::ValuingOf(const std::string& unit,
                                                      double* outRate) const {
  *outRate = 0;
  if (unit == "KRW") return CoinValuing::kWon;
  *outRate = WonRate(unit);
  if (*outRate > 0) return CoinValuing::kAtRate;
  return ReferenceListed(unit) ? CoinValuing::kAwaitingRate : CoinValuing::kOwnCurrency;
}

void CExchangeAgent::NoteListedMarkets(const std::vector<ExchangeMarket>& markets) {
  if (markets.empty()) return;
  std::lock_guard<std::mutex> lock(m_rateLock);
  m_listedMarkets.clear();
  for (const ExchangeMarket& m : markets) m_listedMarkets.insert(m.market);
}

void CExchangeAgent::LearnCurrencyRates(CURL* curl, const std::set<std::string>& units) {
  const RequestCredentials credentials = CredentialsForRequest();
  for (const std::string& unit : units) {
    const std::string reference = ReferenceMarketOf(unit);
    if (reference.empty() || !IsExchangeMarketCode(reference.c_str()) || WonRate(unit) > 0)
      continue;
    // A market the exchange's list does not name would only be refused.
    bool unlisted = false;
    {
      std::lock_guard<std::mutex> lock(m_rateLock);
      unlisted = unit != "BTC" && !m_listedMarkets.empty() && m_listedMarkets.count(reference) == 0;
    }
    if (unlisted) continue;
    const std::string query = "markets=" + reference;
    BrokerRequestState state;
    uint32_t size = 0;
    char* reply = SendSignedRequest(curl, m_baseUrl, "/v1/ticker?", kExchangeGet, query.c_str(), "",
                                    0, credentials.key.c_str(), credentials.secret.c_str(), &size,
                                    nullptr, m_timeoutMs, &state);
    if (!reply) continue;
    std::vector<ExchangeTicker> tickers;
    if (state.httpStatus < 500 && ReadExchangeTickers(reply, size, &tickers) == 0)
      for (const ExchangeTicker& t : tickers)
        if (QuoteHasPrice(t.price) && t.market == reference) SetWonRate(unit, t.price);
    std::free(reply);
  }
}

int CExchangeAgent::UpdatePrices(CURL* curl, uint8_t market, uint8_t priceSlot, uint8_t,
                                 StockMap* stocks, const std::atomic<int>* running, int pauseMs,
                                 char* outMsg, int* outCode, FILE* priceLog) {
  if (outCode) *outCode = 0;
  if (outMsg) outMsg[0] = 0;
  if (!stocks || stocks->empty() || !running) return 0;

  // The code lists, each within the characters one request carries.
  std::vector<std::string> lists;
  std::string list;
  auto add = [&](const std::string& code) {
    if (!list.empty() && list.size() + 1 + code.size() > kExchangeTickerCodesMax) {
      lists.push_back(std::move(list));
      list.clear();
    }
    if (!list.empty()) list += ',';
    list += code;
  };
  std::set<std::string> units;  // the currencies other than won the polled markets trade in
  std::set<std::string> asked;
  for (const auto& [key, stock] : *stocks) {
    if (running->load() == 0) break;
    if (!stock || stock->market != market) continue;
    if (m_traits.pollsNamedOnly && stock->name.empty()) continue;
    const std::string code = WideToUtf8(key);
    if (!IsExchangeMarketCode(code.c_str())) continue;
    // A market the exchange no longer lists would have every request it goes in refused.
    if (m_unlistedMarkets.count(code) != 0) continue;
    if (!IsWonValuedCoinMarket(key.c_str())) units.insert(CoinUnitCurrency(key.c_str()));
    asked.insert(code);
    add(code);
  }
  // Another market's prices are worth nothing in won without the won price of its currency:
  // its KRW market is asked for too, where the exchange lists one (or a rate was had before).
  for (const std::string& unit : units) {
    const std::string reference = ReferenceMarketOf(unit);
    if (reference.empty() || asked.count(reference) != 0 ||
        !IsExchangeMarketCode(reference.c_str()))
      continue;
    if (m_unlistedMarkets.count(reference) != 0) continue;
    if (ReferenceListed(unit) || WonRate(unit) > 0) add(reference);
  }
  if (!list.empty()) lists.push_back(std::move(list));

  const RequestCredentials credentials = CredentialsForRequest();
  // One ticker request: the reply (free()) with its length, or null with the cause.
  auto ask = [&](const std::string& codes, int* len, std::string* why) -> char* {
    const std::string query = "markets=" + codes;
    BrokerRequestState state;
    uint32_t size = 0;
    char* reply = SendSignedRequest(curl, m_baseUrl, "/v1/ticker?", kExchangeGet, query.c_str(), "",
                                    0, credentials.key.c_str(), credentials.secret.c_str(), &size,
                                    nullptr, m_timeoutMs, &state);
    *len = static_cast<int>(size);
    if (reply && state.httpStatus >= 500) {
      // A failing server's page is no ticker reply, whatever it holds.
      std::free(reply);
      reply = nullptr;
      *why = "HTTP " + std::to_string(state.httpStatus);
    }
    if (reply) reply = KeepAnsweredReply(reply, len, &state, why);
    return reply;
  };
  int total = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (running->load() == 0) break;
    if (i > 0 && pauseMs > 0) orv::win::Sleep(static_cast<DWORD>(pauseMs));
    int len = 0;
    std::string why;
    char* reply = ask(lists[i], &len, &why);
    // Refused as a whole: when the market list shows markets of the request the exchange no
    // longer trades, the rest are asked for again without them.
    if (reply && ReadExchangeError(reply, static_cast<size_t>(len)).present &&
        running->load() != 0 && DropUnlistedMarkets(curl, &lists[i]) && !lists[i].empty()) {
      std::free(reply);
      why.clear();
      reply = ask(lists[i], &len, &why);
    }
    if (!reply) {
      if (outCode) *outCode = kTickerNoReply;
      if (outMsg) StrSafeCopyA(outMsg, kPollMessageSize, why.empty() ? "no reply" : why.c_str());
      continue;
    }
    total += ParseMultiPriceResponse(priceSlot, reply, static_cast<size_t>(len), stocks, outMsg,
                                     outCode, priceLog);
    std::free(reply);
  }
  if (total >= 1) ++m_priceUpdates;
  return total;
}

bool CExchangeAgent::DropUnlistedMarkets(CURL* curl, std::string* codes) {
  constexpr DWORD kMarketCheckIntervalMs = 60000;
  const DWORD now = orv::win::GetTickCount();
  if (!codes || codes->empty()) return false;
  if (m_marketChecked && orv::win::TickElapsed(m_marketCheckTick, now) < kMarketCheckIntervalMs)
    return false;
  m_marketChecked = true;
  m_marketCheckTick = now;
  int len = 0;
  char* reply = GetMarketList(curl, &len);
  std::vector<ExchangeMarket> markets;
  const bool read = reply && ReadExchangeMarkets(reply, static_cast<size_t>(len), &markets);
  std::free(reply);
  if (!read || markets.empty()) return false;
  NoteListedMarkets(markets);
  std::set<std::string> listed;
  for (const ExchangeMarket& m : markets) listed.insert(m.market);

  std::string kept;
  bool dropped = false;
  size_t pos = 0;
  while (pos <= codes->size()) {
    size_t cut = codes->find(',', pos);
    if (cut == std::string::npos) cut = codes->size();
    const std::string code = codes->substr(pos, cut - pos);
    pos = cut + 1;
    if (code.empty()) continue;
    if (listed.count(code) == 0) {
      dropped = true;
      if (m_unlistedMarkets.insert(code).second) m_droppedMarkets.push_back(Utf8ToWide(code));
      continue;
    }
    if (!kept.empty()) kept += ',';
    kept += code;
  }
  if (dropped) *codes = std::move(kept);
  return dropped;
}

int CExchangeAgent::ListsMarket(const wchar_t* code) const {
  const std::string market = WideToUtf8(code ? code : L"");
  if (market.empty()) return 0;
  // The polls' own list of markets left out is the polling worker's, who asks.
  if (m_unlistedMarkets.count(market) != 0) return 0;
  std::lock_guard<std::mutex> lock(m_rateLock);
  if (m_listedMarkets.empty()) return -1;
  return m_listedMarkets.count(market) != 0 ? 1 : 0;
}

std::vector<std::wstring> CExchangeAgent::TakeDroppedMarkets() {
  std::vector<std::wstring> dropped;
  dropped.swap(m_droppedMarkets);
  return dropped;
}

int CExchangeAgent::ParseMultiPriceResponse(uint8_t priceSlot, const char* reply, size_t len,
                                            StockMap* stocks, char* outCodeText, int* outCode,
                                            FILE* priceLog) {
  std::vector<ExchangeTicker> tickers;
  const int status = ReadExchangeTickers(reply, len, &tickers);
  if (outCode) *outCode = status;
  if (outCodeText) {
    if (status != 0)
      std::snprintf(outCodeText, kPollMessageSize, "%d", status);
    else
      outCodeText[0] = 0;
  }
  if (status != 0 || !stocks) return 0;

  SYSTEMTIME now;
  orv::win::GetLocalTime(&now);
  const uint64_t tick = static_cast<uint64_t>(orv::win::GetTickCount());
  char timeText[24];
  FormatPriceLogTime(now, timeText, sizeof timeText);
  const uint8_t slot = priceSlot < kPriceSlotCount ? priceSlot : 0;
  // The won price of a currency's KRW market (one bitcoin, one tether) in this reply is the rate
  // that currency's market prices are converted with; without one the last poll's rate stands.
  for (const ExchangeTicker& t : tickers) {
    if (!QuoteHasPrice(t.price)) continue;
    if (Utf8ToWide(t.market) == m_referenceCode)
      m_currencyRate = t.price;
    else if (t.market.compare(0, 4, "KRW-") == 0)
      SetWonRate(t.market.substr(4), t.price);
  }
  std::string lines;
  int applied = 0;
  RunMerge([&] {
    for (const ExchangeTicker& t : tickers) {
      Stock_s* stock = FindMarket(stocks, t.market);
      // A ticker without a price says nothing of the coin: its record stays as it was.
      if (!stock || !QuoteHasPrice(t.price)) continue;
      // Another market's coin (BTC-..., USDT-...) is shown and valued in won: its amounts
      // times its currency's rate. Where the exchange lists a won market of that currency but
      // no rate came yet, its price is not known in won and the record keeps the one it has;
      // where it lists none, the coin is shown in its own currency.
      const bool otherMarket = stock->market_letter == 'B' || !IsWonValuedCoinMarket(stock->code);
      const std::string unit =
          stock->market_letter == 'B' ? std::string("BTC") : CoinUnitCurrency(stock->code);
      double rate = 0;
      const CoinValuing valuing = otherMarket && m_referenceCode != stock->code
                                      ? ValuingOf(unit, &rate)
                                      : CoinValuing::kWon;
      if (valuing == CoinValuing::kAwaitingRate) continue;
      const bool convert = valuing == CoinValuing::kAtRate;
      auto won = [&](double value) {
        return convert ? GfxCalcRefPriceByCurrencyRate(value, rate, 0) : value;
      };
      StockQuote_s quote;
      quote.cur_price = won(t.price);
      quote.open_price = won(t.open);
      quote.high_price = won(t.high);
      quote.low_price = won(t.low);
      quote.change = won(t.change);
      quote.change_rate = t.changeRate;
      GfxUpdateStockPrice(stock, slot, quote, now);
      // The holdings read a coin's price by their quote currency: the won price (converted for
      // the other markets), and another market's coin's price in that market's currency.
      if (valuing != CoinValuing::kOwnCurrency) stock->coin_prices[0] = quote.cur_price;
      if (otherMarket) stock->coin_prices[1] = t.price;
      stock->cur_price = quote.cur_price;
      stock->trade_date = t.tradeDate;
      stock->trade_time = t.tradeTime;
      if (t.volumeRatio > 0) stock->volume_ratio = t.volumeRatio;
      if (priceLog) {
        const double values[5] = {quote.cur_price, t.changeRate, quote.open_price,
                                  quote.low_price, quote.high_price};
        AppendPriceLogLine(&lines, stock->market, t.market.c_str(), tick, timeText, values);
      }
      ++applied;
    }
  });
  if (priceLog && !lines.empty()) {
    WritePriceLogText(priceLog, lines.data(), lines.size());
    FlushPriceLog(priceLog);
  }
  return applied;
}

int CExchangeAgent::GetChartDataA(CURL* curl, Stock_s* stock, const char* code, int kind, int step,
                                  int count, std::string* outRows, std::string* outSeries,
                                  std::deque<int32_t>* outDates, std::deque<double>* outCloses,
                                  int csv) {
  if (!stock || !code || !outRows) return 0;
  if (count < 1) count = 1;
  if (outDates) outDates->clear();
  if (outCloses) outCloses->clear();
  const bool days = kind == kExchangeDayCandles;
  const int unit = step > 0 ? step : 1;
  *outRows = "{\"" + Format(days ? "days_%d" : "minutes_%d", count) + "\" : [";

  char* reply = nullptr;
  if (IsExchangeMarketCode(code)) {
    const std::string path =
        days ? Format("%s?market=%s&count=%d", kExchangeDayCandlesPath, code, count)
             : Format("%s%d?market=%s&count=%d", kExchangeMinuteCandlesPath, unit, code, count);
    reply = GetCandles(curl, std::string(m_baseUrl) + path);
  }
  std::vector<ExchangeCandle> candles;
  int stored = 0;
  if (reply && ReadExchangeCandles(reply, std::strlen(reply), &candles)) {
    std::string rows;
    std::string series;
    for (const ExchangeCandle& c : candles) {
      // Newest first in, oldest first out: each row goes in front of those collected.
      const std::string row =
          csv ? Format("%s,%f,%f,%f,%f,%f", c.kst.c_str(), c.open, c.high, c.low, c.close,
                       c.volume)
              : Format("{\"date\":\"%s\",\"open\":%f,\"high\":%f,\"low\":%f,\"close\":%f,"
                       "\"volume\":%f}",
                       c.kst.c_str(), c.open, c.high, c.low, c.close, c.volume);
      rows = rows.empty() ? row : row + "\n," + rows;
      series = series.empty() ? Format("%s,%.0f", c.kst.c_str(), c.close)
                              : Format("%s,%.0f,\n", c.kst.c_str(), c.close) + series;
      if (outDates) outDates->push_front(days ? c.kstKey : c.kstTime);
      if (outCloses) outCloses->push_front(c.close);
    }
    *outRows += rows;
    if (outSeries) *outSeries = std::move(series);
    RunMerge([&] {
      if (stock->cur_price <= 0) {
        for (const ExchangeCandle& c : candles) {
          if (c.close > 0) {
            stock->cur_price = c.close;
            break;
          }
        }
      }
      stored = StoreExchangeCandles(stock, kind, unit, count, candles);
    });
  }
  std::free(reply);
  *outRows += "]}";
  return stored;
}

char* CBithumbAgent::GetCandles(CURL* curl, const std::string& url) {
  // Unsigned, but otherwise as the exchange's own requests go: its headers and the agent's CA
  // file.
  CURL* handle = curl ? curl : curl_easy_init();
  if (!handle) return nullptr;
  uint64_t size = 0;
  int32_t transfer = 0;
  long status = 0;
  char* reply = ExchangeGetUnsigned(Dialect(), handle, url.c_str(), kCandleTimeoutMs,
                                    CaCertPemFilePath().c_str(), &size, &transfer, &status);
  if (!curl) curl_easy_cleanup(handle);
  if (transfer != CURLE_OK || status >= 500) {
    std::free(reply);
    return nullptr;
  }
  return reply;
}

char* CUpBitAgent::GetCandles(CURL* curl, const std::string& url) {
  CURL* handle = curl ? curl : curl_easy_init();
  if (!handle) return nullptr;
  uint64_t size = 0;
  int32_t transfer = 0;
  long status = 0;
  char* reply = ::HttpGetVerified(handle, url.c_str(), kExchangeRequestTimeoutMs,
                                  CaCertPemFilePath().c_str(), &size, &transfer, &status);
  if (!curl) curl_easy_cleanup(handle);
  // A failing server's page is no candle list, whatever it holds.
  if (transfer != CURLE_OK || status >= 500) {
    std::free(reply);
    return nullptr;
  }
  return reply;
}

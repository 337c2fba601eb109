// The Korea Investment agent's stock lists, prices, orders and candle request.

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/stocklib/StockCalc.h"
#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/T8430Codes.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"

namespace {

constexpr const char* kListPath = "/stock/etc";
constexpr const char* kDomesticTickerPath = "/api/v1/quote/kr-stock/inquiry/stock-ticker";
constexpr const char* kOverseasTickerPath = "/api/v1/quote/overseas-stock/inquiry/stock-ticker";
constexpr const char* kDomesticPricePath = "/api/v1/quote/kr-stock/inquiry/multiprice";
constexpr const char* kOverseasPricePath = "/api/v1/quote/overseas-stock/inquiry/price";
constexpr const char* kListTrHeader = "tr_id: t8430";
// Room for the multi-price JSON body. When BuildMultiPriceBody returns 0, no request is sent.
constexpr size_t kQueryPricesBodySize = 1000;
// Side 1 is a buy and is sent as BnsTpCode "2"; any other side is sent as "1".
constexpr int kSideBuy = 1;
// A market-price order sends price 0 whatever price the caller gave.
constexpr int kMarketPriceOrder = 3;

// This broker's continuation headers. The domestic list names an empty key on its first page,
// and a key starting with '0' marks its last page; other lists page on while any key comes.
ContinuationHeaders Paging(bool domesticList) {
  // Both keyOnFirstPage and zeroKeyEnds follow the domestic flag; the header names are the same
  // for every list.
  ContinuationHeaders names;
  names.more = "tr_cont";
  names.key = "tr_cont_key";
  names.keyOnFirstPage = domesticList;
  names.zeroKeyEnds = domesticList;
  return names;
}

}  // namespace

// The handle argument is ignored and PostTr gets null. Without stored credentials no request is
// made.
char* CHangukSecuAgent::QueryStockTickerPage(CURL*) {
  if (!HasCredentials()) return nullptr;
  return PostTr(nullptr, kDomesticTickerPath, "", "tr_cont: N", "tr_cont_key:", "api-id:",
                nullptr);
}

int CHangukSecuAgent::LoadStockList(CURL* curl, OwningStockMap* stocks, uint8_t market,
                                    char marketLetter, uint8_t priceSlot, int startIndex,
                                    int* outStatus, int freeFirst) {
  // Only '1', '2' and '8' select the domestic path and its fixed t8430 body. Every other letter
  // goes to the overseas ticker path with OverseasListBody's body.
  const bool domestic = marketLetter == '1' || marketLetter == '2' || marketLetter == '8';
  const char* path = domestic ? kListPath : kOverseasTickerPath;
  const char* body =
      domestic ? "{ \"t8430InBlock\" : { \"gubun\" : \"0\" } }" : OverseasListBody(marketLetter);
  return LoadListPages(
      curl, stocks, market, marketLetter, priceSlot, startIndex, outStatus, freeFirst,
      [&](const PageHandler& onPage) {
        // An overseas letter that IsOverseasListLetter rejects sends no request, so the page
        // handler never runs.
        if (!domestic && !IsOverseasListLetter(marketLetter)) return;
        // Pages are posted kDbListPagePauseMs apart, at most kMaxContinuationPages of them. Each
        // carries the t8430 operation header after the continuation headers that
        // RunContinuationPaging builds for that page.
        RunContinuationPaging(
            kDbListPagePauseMs, kMaxContinuationPages,
            [&](const char* extra, const char* further, BrokerRequestState* state, int* outLen) {
              return PostTr(curl, path, body, extra, further, kListTrHeader, outLen, state);
            },
            onPage, nullptr, Paging(domestic));
      });
}

int CHangukSecuAgent::ParseStockList(const char* reply, OwningStockMap* stocks, uint8_t market,
                                     const char* nationCode, char marketLetter, uint8_t priceSlot,
                                     int runningIndex, int* outStatus) {
  // An empty or missing reply, or no map, returns 0 and leaves the status untouched.
  if (!reply || !*reply || !stocks) return 0;
  // Only the last code set is kept. A reply with an incomplete row followed by a duplicate row
  // reports the duplicate.
  auto status = [outStatus](int code) {
    if (outStatus) *outStatus = code;
  };
  rapidjson::Document doc;
  doc.Parse(reply);
  if (doc.HasParseError()) {
    status(kDbListNotJson);
    return 0;
  }
  // A reply that parses but is not an object, or has no such array, is reported as
  // kHangukListNoBlock.
  const rapidjson::Value* rows = doc.IsObject() ? JsonGetArray(doc, "t8430OutBlock") : nullptr;
  if (!rows) {
    status(kHangukListNoBlock);
    return 0;
  }

  const bool domestic = !IsOverseasListLetter(marketLetter);
  // An out-of-range slot falls back to slot 0 instead of indexing past slot_flags.
  const uint8_t slot = priceSlot < kPriceSlotCount ? priceSlot : 0;
  int added = 0;
  for (const rapidjson::Value& row : rows->GetArray()) {
    if (!row.IsObject()) continue;
    char shcode[100];
    char gubun[100];
    JsonCopyString(row, "shcode", shcode, sizeof shcode);
    JsonCopyString(row, "gubun", gubun, sizeof gubun);
    const char* name = JsonGetStringPtr(row, "hname");
    // Only a domestic code carries the leading 'A'; overseas symbols keep every letter.
    const char* code = domestic && shcode[0] == 'A' ? shcode + 1 : shcode;
    // Example: a domestic shcode of 'A' followed by digits loses the 'A', while an overseas "AAPL"
    // keeps it. A row with an empty code or a missing hname is skipped.
    if (!*code || !name) {
      status(kHangukListEntryIncomplete);
      continue;
    }
    std::wstring key = Utf8ToWide(code);
    // Codes longer than kStockCodeLen are cut before lookup. The cut key is both the map key and
    // the stored code, so two long codes sharing that prefix count as duplicates.
    if (key.size() > kStockCodeLen) key.resize(kStockCodeLen);
    // A code already in the map, from this page or an earlier one, only gains this slot's flag. No
    // second record is made and added does not count it.
    if (Stock_s* known = stocks->Find(key.c_str())) {
      known->slot_flags[slot] = 1;
      status(kHangukListDuplicate);
      continue;
    }
    // added is raised before list_index is set. With runningIndex 40, the first new row gets 41
    // and the second 42.
    ++added;
    Stock_s* stock = GfxNewStock(market);
    StrSafeCopyA(stock->nation_code, sizeof stock->nation_code, nationCode ? nationCode : "");
    stock->list_index = runningIndex + added;
    stock->slot_flags[slot] = 1;
    std::wcscpy(stock->code, key.c_str());
    JsonCopyString(row, "expcode", stock->std_code, sizeof stock->std_code);
    stock->name = Utf8ToWide(name);
    stock->domestic = domestic ? 1 : 0;
    // Domestic rows take their letter from gubun: '1' and '2' are kept, anything else becomes '0'.
    // Overseas rows keep the list's market letter.
    stock->market_letter = !domestic         ? marketLetter
                           : gubun[0] == '1' ? '1'
                           : gubun[0] == '2' ? '2'
                                             : '0';
    // The owning map takes the new record, so it is not freed here.
    stocks->emplace(key, stock);
  }
  return added;
}

char* CHangukSecuAgent::QueryPricesA(CURL*, const char* codes) {
  char body[kQueryPricesBodySize];
  // Nothing is sent when no body can be built or credentials are missing.
  if (BuildMultiPriceBody(codes, body, sizeof body) == 0 || !HasCredentials()) return nullptr;
  // Each page goes through PostTr on a handle of its own with the non-domestic paging rules,
  // kDbPricePagePauseMs apart. No page handler is given, so the replies are not read here and the
  // call returns null.
  RunContinuationPaging(
      kDbPricePagePauseMs, kMaxContinuationPages,
      [&](const char* extra, const char* further, BrokerRequestState* state, int* outLen) {
        return PostTr(nullptr, kDomesticPricePath, body, extra, further, nullptr, outLen, state);
      },
      nullptr, nullptr, Paging(false));
  return nullptr;
}

int CHangukSecuAgent::UpdatePrices(CURL*, uint8_t market, uint8_t priceSlot, uint8_t,
                                   StockMap* stocks, const std::atomic<int>* running, int pauseMs,
                                   char* outMsg, int* outCode, FILE* priceLog) {
  // A null map, a null run flag or an empty map updates nothing.
  if (!stocks || !running || stocks->empty()) return 0;
  // Domestic codes go in the DB agent's batches, so a long watch list is asked whole (one
  // request of every code would outgrow the broker's request size), each batch on a handle of
  // its own and on the main exchange.
  if (market == kMarketDomestic)
    return CDbSecuAgent::UpdatePrices(nullptr, market, priceSlot, 0, stocks, running, pauseMs,
                                      outMsg, outCode, priceLog);
  // Markets other than domestic and overseas update nothing.
  if (market != kMarketOverseas) return 0;
  PollOutcome outcome;
  const int total = UpdateOverseasPrices(priceSlot, stocks, running, pauseMs, priceLog, &outcome);
  outcome.Hand(outMsg, outCode);
  // m_priceUpdates counts overseas passes that updated at least one record; a pass that updated
  // none leaves it as it is.
  if (total > 0) ++m_priceUpdates;
  return total;
}

int CHangukSecuAgent::UpdateOverseasPrices(uint8_t priceSlot, StockMap* stocks,
                                           const std::atomic<int>* running, int pauseMs,
                                           FILE* priceLog, PollOutcome* outcome) {
  int total = 0;
  std::string exchange;  // a record whose letter names no exchange is asked on the one before
  for (const auto& [key, stock] : *stocks) {
    // The run flag is checked before each record, so clearing it stops the pass between requests.
    // Records already asked keep their new prices.
    if (running->load() == 0) break;
    if (!stock || stock->market != kMarketOverseas) continue;
    // Example: a record whose letter names exchange X, followed by one whose letter names none,
    // sends X for both. A first record whose letter names none sends an empty exchange.
    if (const char* named = OverseasExchangeCode(stock->market_letter)) exchange = named;
    // The map key, converted to UTF-8, is the symbol asked for.
    const std::string body = "{ \"In\": {\"InputIscd1\": \"" + WideToUtf8(key) +
                             "\",\"InputCondMrktDivCode\": \"" + exchange + "\" }\n}";
    int len = 0;
    BrokerRequestState state;
    char* reply =
        PostTr(nullptr, kOverseasPricePath, body.c_str(), nullptr, nullptr, nullptr, &len, &state);
    // A stock that got no price says why: the poll is logged as failed with the reason.
    NotePriceRequest(outcome, reply, state, m_resultCode);
    // ParsePriceResponse's counts are summed, so total is the number of records updated. A null
    // reply is passed with length 0.
    total += ParsePriceResponse(reply, static_cast<size_t>(reply ? len : 0), stock, priceSlot,
                                priceLog);
    std::free(reply);
    // The pause follows every request, the last one included; a negative pause is treated as 0.
    orv::win::Sleep(static_cast<DWORD>(pauseMs > 0 ? pauseMs : 0));
  }
  return total;
}

std::string CHangukSecuAgent::DomesticOrderBody(const char* code, uint8_t, int side, double qty,
                                                double price, int creditFlag, int priceType,
                                                int condition, int loanDate,
                                                int creditKind) const {
  // OrderCodes maps the side, price type and credit fields to the broker codes written below.
  const DomesticOrderCodes codes = OrderCodes(side, priceType, creditFlag, creditKind, loanDate);
  // Conditions 0 to 2 are sent as their digit; any other value sends an empty condition code.
  const char* conditionCode = condition == 0   ? "0"
                              : condition == 1 ? "1"
                              : condition == 2 ? "2"
                                               : "";
  char body[512];
  // %.0f rounds to a whole number, so a price of 71500.6 prints as 71501. A market-price order
  // prints 0.
  std::snprintf(
      body, sizeof body,
      "{ \"In\":{ \"IsuNo\":\"%s\", \"OrdQty\":%.0f, \"OrdPrc\":%.0f,\"BnsTpCode\":\"%s\", "
      "\"OrdprcPtnCode\":\"%s\", \"MgntrnCode\":\"%s\",\"LoanDt\":\"%s\", "
      "\"OrdCndiTpCode\":\"%s\" } }",
      code, GfxFloorToStep(qty), priceType == kMarketPriceOrder ? 0.0 : price,
      side == kSideBuy ? "2" : "1", codes.priceType, codes.credit, codes.loanDate, conditionCode);
  return body;
}

int CHangukSecuAgent::TradeOrderA(CURL* curl, uint8_t market, uint8_t exchange, int side,
                                  int reverse, const char* code, double qty, double price,
                                  int creditFlag, int priceType, int condition, int loanDate,
                                  int creditKind, double v1, double v2, double v3, int v4, int v5,
                                  int earlierOrderNo, char* outOrderNoText, int64_t* outOrderNo,
                                  int* outResult, int* outSuccess, int* outCodeFlag,
                                  wchar_t* outMsg, wchar_t* outResultText) {
  // An overseas order passes a null handle so the DB agent uses one of its own; a domestic order
  // uses the caller's handle. Every other argument goes through unchanged.
  return CDbSecuAgent::TradeOrderA(market == kMarketOverseas ? nullptr : curl, market, exchange,
                                   side, reverse, code, qty, price, creditFlag, priceType,
                                   condition, loanDate, creditKind, v1, v2, v3, v4, v5,
                                   earlierOrderNo, outOrderNoText, outOrderNo, outResult,
                                   outSuccess, outCodeFlag, outMsg, outResultText);
}

int CHangukSecuAgent::GetChartDataA(CURL*, Stock_s*, const char* code, int, int, int count,
                                    std::string* outRows, std::string*, std::deque<int32_t>*,
                                    std::deque<double>*, int) {
  // Without a rows output nothing is sent.
  if (!outRows) return -1;
  // count is raised to at least 1, so a count of 0 asks for one candle. The code is URL-encoded
  // into the query.
  const std::string path = "/v1/candles/days?market=" + UrlEncodeFormValue(code ? code : "") +
                           "&count=" + std::to_string(count < 1 ? 1 : count);
  // The reply is only checked for presence and then freed; none of the outputs are written.
  char* reply = Send(nullptr, 0, path.c_str(), nullptr, 1, nullptr, true, nullptr, nullptr, nullptr);
  if (!reply) return -1;
  std::free(reply);
  return 1;
}

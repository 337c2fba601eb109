// The DB agent's stock lists, price polling, price parsers, candles and investor trend against
// the DB peer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "plugin/brokers/BrokerTransport.h"
#include "tests/plugin/brokers/DbAgentFixture.h"

namespace orv::test {
namespace {

using DbListTest = DbAgentFixture;
using DbPriceTest = DbAgentFixture;
using DbChartTest = DbAgentFixture;

// Flushes first so buffered writes reach the file, then rewinds and reads 4096-byte chunks until
// fread returns 0. The file is left positioned at its end.
std::string ReadAll(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  return text;
}

// Deleter that lets TempFile close a std::tmpfile handle when it goes out of scope.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using TempFile = std::unique_ptr<FILE, FileCloser>;

// Three reply pages hold five rows, and the row with an empty code is dropped. Passing a start of
// 10 gives the records list_index 11 to 14 in reply order, with the skipped row taking no index.
TEST_F(DbListTest, PagesFollowTheContinuationKeyAndFillRecords) {
  peer_.SetTickerPages(
      DbBrokerPeer::kDomesticTickerPath,
      {{{"A005930", "KR7005930003", "1", "삼성전자"}, {"A035720", "KR7035720002", "4", "카카오"}},
       {{"000660", "KR7000660001", "9", "SK하이닉스"}, {"", "X", "1", "이름만"}},
       {{"A000270", "KR7000270009", "1", "기아"}}});
  OwningStockMap stocks;
  int status = 0;
  // Four of the five rows become records, and the status reports that one entry was incomplete.
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks, kMarketDomestic, '1', 2, 10, &status, 0), 4);
  EXPECT_EQ(status, kDbListEntryIncomplete) << "an entry without a code is skipped and reported";

  const auto requests = peer_.RequestsTo(DbBrokerPeer::kDomesticTickerPath);
  ASSERT_EQ(requests.size(), 3u);
  const char* expectedKeys[] = {"", "k1", "k2"};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    // Only the first request sends cont_yn "N" and no cont_key header. Later requests send "Y"
    // with the key of the page before, k1 and then k2.
    EXPECT_EQ(requests[i].Header("cont_yn"), i == 0 ? "N" : "Y");
    EXPECT_EQ(requests[i].Header("cont_key"), expectedKeys[i]);
    EXPECT_EQ(requests[i].HasHeader("cont_key"), i > 0);
    EXPECT_EQ(requests[i].body, "{\"In\": {\"InputCondMrktDivCode\": \"J\" }}");
  }
  // The fake clock only counts pauses, so three pages add up to three pauses with nothing actually
  // waited.
  EXPECT_EQ(clock_.SleptMs(), 3u * kDbListPagePauseMs) << "a pause after every page";

  ASSERT_EQ(stocks.size(), 4u);
  const Stock_s* samsung = stocks.Find(L"005930");
  ASSERT_NE(samsung, nullptr) << "the leading A of a domestic code is dropped";
  EXPECT_EQ(samsung->list_index, 11);
  EXPECT_EQ(samsung->market_letter, '1');
  EXPECT_EQ(samsung->market, kMarketDomestic);
  EXPECT_EQ(samsung->domestic, 1);
  EXPECT_STREQ(samsung->std_code, "KR7005930003");
  EXPECT_STREQ(samsung->nation_code, "KR");
  EXPECT_EQ(samsung->name, L"삼성전자");
  // The fifth argument, 2, is the price slot whose flag each new record gets.
  EXPECT_EQ(samsung->slot_flags[2], 1);
  // The row kind selects the market letter: "4" becomes '2' and "9" becomes '0', while "1" stays
  // '1'.
  EXPECT_EQ(stocks.Find(L"035720")->market_letter, '2');
  EXPECT_EQ(stocks.Find(L"000660")->market_letter, '0');
  EXPECT_EQ(stocks.Find(L"000660")->list_index, 13);
  EXPECT_EQ(stocks.Find(L"000270")->list_index, 14);

  // A second load for another price slot adds nothing and only marks the slot.
  peer_.Http().ClearRequests();
  // Every code is already in the map, so no record is added. The load only sets slot_flags[5], and
  // list_index keeps its first value.
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks, kMarketDomestic, '2', 5, 0, &status, 0), 0);
  EXPECT_EQ(stocks.size(), 4u);
  EXPECT_EQ(samsung->slot_flags[5], 1);
  EXPECT_EQ(samsung->list_index, 11);
}

// Letter 'N' asks the overseas path with InputDataCode "NA". Symbols starting with A keep that
// letter, so "AAPL" is stored whole and "APL" is not found.
TEST_F(DbListTest, OverseasListsKeepEverySymbolLetter) {
  peer_.SetTickerPages(
      DbBrokerPeer::kOverseasTickerPath,
      {{{"AAPL", "US0378331005", "", "애플"}, {"AMZN", "US0231351067", "", "아마존"}}});
  OwningStockMap stocks;
  int status = 0;
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks, kMarketOverseas, 'N', 0, 0, &status, 0), 2);
  const auto requests = peer_.RequestsTo(DbBrokerPeer::kOverseasTickerPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "{\"In\": {\"InputDataCode\": \"NA\" }}");
  const Stock_s* apple = stocks.Find(L"AAPL");
  ASSERT_NE(apple, nullptr);
  EXPECT_EQ(apple->market_letter, 'N');
  EXPECT_EQ(apple->domestic, 0);
  EXPECT_STREQ(apple->nation_code, "US");
  EXPECT_EQ(stocks.Find(L"APL"), nullptr);
}

// A null handle or an unknown letter 'Z' returns 0 before any request goes out. Non-JSON text
// given straight to ParseStockList sets kDbListNotJson and adds nothing.
TEST_F(DbListTest, RefusesWithoutHandleOrKnownLetterAndReportsBadPages) {
  OwningStockMap stocks;
  int status = 0;
  EXPECT_EQ(agent_.LoadStockList(nullptr, &stocks, kMarketDomestic, '1', 0, 0, &status, 0), 0);
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks, kMarketDomestic, 'Z', 0, 0, &status, 0), 0);
  EXPECT_TRUE(peer_.Requests().empty());

  EXPECT_EQ(agent_.ParseStockList("<html>busy</html>", &stocks, kMarketDomestic, "KR", '1', 0, 0,
                                  &status),
            0);
  EXPECT_EQ(status, kDbListNotJson);
  EXPECT_TRUE(stocks.empty());
}

// A map of `n` domestic records "100000", "100001", ...
void FillDomestic(OwningStockMap* stocks, int n) {
  // Codes run from 100000 to 100000 + n - 1, so with n = 120 the last is "100119".
  for (int i = 0; i < n; ++i) {
    GfxAddStockToMap(stocks, std::to_wstring(100000 + i).c_str(), kMarketDomestic, 0, 0, nullptr);
  }
}

// The 300 given to UpdatePrices is the pause after a batch. The 120 codes split into batches of
// 50, 50 and 20, and only the two full batches are followed by a pause, which gives 600 ms.
TEST_F(DbPriceTest, PollsInBatchesOfFiftyWithPausesBetweenFullBatches) {
  OwningStockMap stocks;
  FillDomestic(&stocks, 120);
  std::vector<DbQuote> quotes;
  for (int i = 0; i < 120; ++i) quotes.push_back({std::to_string(100000 + i), "종목", 1000.0 + i});
  peer_.SetQuotes(quotes);

  std::atomic<int> running{1};
  // Both outputs start with junk so the test can see that a successful poll overwrites them with
  // "00000" and 0.
  char message[20] = "junk";
  int code = -1;
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 1, 1, &stocks, &running, 300, message,
                                &code, nullptr),
            120);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(message, "00000");
  EXPECT_EQ(agent_.m_priceUpdates, 1);
  EXPECT_EQ(clock_.SleptMs(), 600u) << "two pauses: none after the last, partial batch";

  const auto requests = peer_.RequestsTo(DbBrokerPeer::kDomesticPricePath);
  ASSERT_EQ(requests.size(), 3u);
  const int expectedCounts[] = {50, 50, 20};
  int next = 100000;
  for (size_t i = 0; i < 3; ++i) {
    int count = 0;
    const auto codes = DbBrokerPeer::AskedCodes(requests[i].body, &count);
    EXPECT_EQ(count, expectedCounts[i]);
    ASSERT_EQ(codes.size(), static_cast<size_t>(expectedCounts[i]));
    // The codes run on across the batches in map order, from 100000 to 100119, and no batch sends
    // a continuation header.
    for (const std::string& c : codes) EXPECT_EQ(c, std::to_string(next++));
    EXPECT_FALSE(requests[i].HasHeader("cont_yn"));
  }
  EXPECT_DOUBLE_EQ(stocks.Find(L"100119")->cur_price, 1119.0);
  // The slot argument 1 picks slot_prices[1] to receive the polled price.
  EXPECT_DOUBLE_EQ(stocks.Find(L"100000")->slot_prices[1], 1000.0);
}

// Domestic exchange 1 sends "J" with the bare code, and exchange 2 sends "NJ" with an "N-" prefix.
// Overseas requests are chosen by the record's letter: N gives FN, A gives FA and H gives FY, each
// sent to the overseas price path.
TEST_F(DbPriceTest, RequestBodiesPerExchange) {
  struct Case {
    uint8_t market;
    uint8_t exchange;
    char letter;
    const wchar_t* code;
    const char* path;
    const char* body;
  } cases[] = {
      {kMarketDomestic, 1, '1', L"005930", DbBrokerPeer::kDomesticPricePath,
       "{ \"In\": {\"dataCnt\": 1\n,\"InputCondMrktDivCode1\": \"J\", \"InputIscd1\": "
       "\"005930\"\n }\n}"},
      {kMarketDomestic, 2, '1', L"005930", DbBrokerPeer::kDomesticPricePath,
       "{ \"In\": {\"dataCnt\": 1\n,\"InputCondMrktDivCode1\": \"NJ\", \"InputIscd1\": "
       "\"N-005930\"\n }\n}"},
      {kMarketOverseas, 0, 'N', L"AAPL", DbBrokerPeer::kOverseasPricePath,
       "{ \"In\": {\"dataCnt\": 1\n,\"InputCondMrktDivCode1\": \"FN\", \"InputIscd1\": "
       "\"AAPL\"\n }\n}"},
      {kMarketOverseas, 0, 'A', L"SPY", DbBrokerPeer::kOverseasPricePath,
       "{ \"In\": {\"dataCnt\": 1\n,\"InputCondMrktDivCode1\": \"FA\", \"InputIscd1\": "
       "\"SPY\"\n }\n}"},
      {kMarketOverseas, 0, 'H', L"TSLA", DbBrokerPeer::kOverseasPricePath,
       "{ \"In\": {\"dataCnt\": 1\n,\"InputCondMrktDivCode1\": \"FY\", \"InputIscd1\": "
       "\"TSLA\"\n }\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    peer_.Http().ClearRequests();
    OwningStockMap stocks;
    // The letter is set after the record is added because overseas requests are built from
    // market_letter.
    Stock_s* stock = GfxAddStockToMap(&stocks, c.code, c.market, 0, 0, nullptr);
    stock->market_letter = c.letter;
    peer_.SetQuotes({{WideToUtf8(c.code), "x", 50.0}});
    std::atomic<int> running{1};
    char message[20]{};
    int code = 0;
    EXPECT_EQ(agent_.UpdatePrices(curl_, c.market, 0, c.exchange, &stocks, &running, 0, message,
                                  &code, nullptr),
              1)
        << "an NXT reply naming N-<code> still finds the record";
    const auto requests = peer_.RequestsTo(c.path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_DOUBLE_EQ(stock->cur_price, 50.0);
  }
}

// A map with only an overseas record has nothing to poll for the domestic market. A running flag
// of 0 or a null flag stops the poll before it starts, so the update counter stays 0 and no
// request is sent.
TEST_F(DbPriceTest, SendsNothingForOtherMarketsOrAStoppedView) {
  OwningStockMap stocks;
  GfxAddStockToMap(&stocks, L"AAPL", kMarketOverseas, 0, 0, nullptr);
  std::atomic<int> running{1};
  char message[20]{};
  int code = 0;
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 1, &stocks, &running, 0, message, &code,
                                nullptr),
            0);
  FillDomestic(&stocks, 3);
  running = 0;
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 1, &stocks, &running, 0, message, &code,
                                nullptr),
            0);
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 1, &stocks, nullptr, 0, message, &code,
                                nullptr),
            0);
  EXPECT_TRUE(peer_.Requests().empty());
  EXPECT_EQ(agent_.m_priceUpdates, 0);
}

// The reply holds only rsp_cd and rsp_msg and no rows. The poll counts 0, keeps the old price of
// 777, reports code 100201 and puts the raw rsp_cd text in the message buffer.
TEST_F(DbPriceTest, BrokerErrorLeavesRecordsAndGivesItsCode) {
  OwningStockMap stocks;
  FillDomestic(&stocks, 2);
  stocks.Find(L"100000")->cur_price = 777;
  peer_.SetRawReply(DbBrokerPeer::kDomesticPricePath,
                    "{\"rsp_cd\":\"IGW00201\",\"rsp_msg\":\"초당 거래건수를 초과하였습니다.\"}");
  std::atomic<int> running{1};
  char message[20]{};
  int code = 0;
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 1, &stocks, &running, 0, message, &code,
                                nullptr),
            0);
  EXPECT_EQ(code, 100201);
  EXPECT_STREQ(message, "IGW00201");
  EXPECT_DOUBLE_EQ(stocks.Find(L"100000")->cur_price, 777);
}

TEST_F(DbPriceTest, QuoteUpdatesTheRecordAndWritesOneExactLogLine) {
  OwningStockMap stocks;
  Stock_s* stock = GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr);
  GfxAddStockToMap(&stocks, L"000660", kMarketDomestic, 0, 0, nullptr);
  stock->slot_prices[3] = 70000;
  stock->change_rate = 0.5;
  // The fake tick is written to the log line unchanged as 4000000000.
  clock_.SetTick(4000000000u);
  // The fields are year, month, day of week, day, hour, minute, second and milliseconds, so the
  // log shows "2025-03-14 10:05:09" and update_time.wHour is 10.
  clock_.SetLocalTime({2025, 3, 0, 14, 10, 5, 9, 250});

  const std::string reply = DbBrokerPeer::MultiPriceBody(
      {{"005930", "삼성전자", 71500, 70000, 72000, 69800, 70500, 1000, 1.25},
       {"999999", "없는 종목", 1, 1, 1, 1, 1, 0, 0}});
  TempFile log(std::tmpfile());
  ASSERT_NE(log, nullptr);
  char codeText[20]{};
  int code = -1;
  EXPECT_EQ(agent_.ParseMultiPriceResponse(3, reply.c_str(), reply.size(), &stocks, codeText, &code,
                                           log.get()),
            1)
      << "a code not in the map is not counted";
  // The log line holds the kind 1 for domestic, the code, the tick, the local time, then price,
  // rate, open, low and high, each with six decimals.
  EXPECT_EQ(ReadAll(log.get()),
            "1,\"005930\",4000000000,\"2025-03-14 10:05:09\",71500.000000,1.250000,70000.000000,"
            "69800.000000,72000.000000\n");
  EXPECT_EQ(stock->changed, 1);
  EXPECT_DOUBLE_EQ(stock->price_step, 1500);
  EXPECT_DOUBLE_EQ(stock->rate_step, 0.75);
  EXPECT_DOUBLE_EQ(stock->slot_prices[3], 71500);
  EXPECT_DOUBLE_EQ(stock->cur_price, 71500);
  EXPECT_DOUBLE_EQ(stock->high_price, 72000);
  EXPECT_DOUBLE_EQ(stock->low_price, 69800);
  EXPECT_DOUBLE_EQ(stock->open_price, 70000);
  EXPECT_DOUBLE_EQ(stock->change, 1000);
  EXPECT_EQ(stock->update_time.wHour, 10);

  // Unreadable text updates nothing and sets the code to kPollNoAnswer.
  EXPECT_EQ(agent_.ParseMultiPriceResponse(0, "<html>", 6, &stocks, codeText, &code, log.get()), 0);
  EXPECT_EQ(code, kPollNoAnswer) << "a reply that cannot be read is no answer";
}

// Rows are looked up after the previous row's record first: rows in the list's order, out of
// it, repeated, unknown or with the NXT prefix each reach their own record.
TEST_F(DbPriceTest, RowsInAnyOrderReachTheirOwnRecords) {
  // Seven rows reach six records. 000150 is unknown and not counted, "N-000300" finds 000300, and
  // 000100 appears twice, so it is counted twice and its later price of 1101 is the one kept.
  OwningStockMap stocks;
  const wchar_t* codes[] = {L"000100", L"000200", L"000300", L"000400", L"000500"};
  for (const wchar_t* c : codes) GfxAddStockToMap(&stocks, c, kMarketDomestic, 0, 0, nullptr);
  const std::string reply = DbBrokerPeer::MultiPriceBody(
      {{"000100", "a", 1100, 1, 1, 1, 1, 0, 0},
       {"000200", "b", 1200, 1, 1, 1, 1, 0, 0},
       {"000400", "d", 1400, 1, 1, 1, 1, 0, 0},
       {"N-000300", "c", 1300, 1, 1, 1, 1, 0, 0},
       {"000150", "none", 9, 1, 1, 1, 1, 0, 0},
       {"000500", "e", 1500, 1, 1, 1, 1, 0, 0},
       {"000100", "a", 1101, 1, 1, 1, 1, 0, 0}});
  char codeText[20]{};
  int code = -1;
  EXPECT_EQ(agent_.ParseMultiPriceResponse(0, reply.c_str(), reply.size(), &stocks, codeText, &code,
                                           nullptr),
            6);
  EXPECT_DOUBLE_EQ(stocks.Find(L"000100")->cur_price, 1101);
  EXPECT_DOUBLE_EQ(stocks.Find(L"000200")->cur_price, 1200);
  EXPECT_DOUBLE_EQ(stocks.Find(L"000300")->cur_price, 1300);
  EXPECT_DOUBLE_EQ(stocks.Find(L"000400")->cur_price, 1400);
  EXPECT_DOUBLE_EQ(stocks.Find(L"000500")->cur_price, 1500);
  EXPECT_EQ(stocks.size(), 5u) << "an unknown code adds no record";
}

// The single reply's own change field is 0, yet change comes out as 1000, which is 71500 minus the
// 70500 field. The rate 2.14 is taken as given.
TEST_F(DbPriceTest, SingleAndOverseasPriceReplies) {
  OwningStockMap stocks;
  Stock_s* samsung = GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr);
  Stock_s* apple = GfxAddStockToMap(&stocks, L"AAPL", kMarketOverseas, 0, 0, nullptr);
  TempFile log(std::tmpfile());

  const std::string single =
      DbBrokerPeer::SinglePriceBody({"005930", "", 71500, 70000, 72000, 69800, 70500, 0, 2.14});
  EXPECT_EQ(agent_.ParsePriceResponse(single.c_str(), single.size(), samsung, 0, log.get()), 1);
  EXPECT_DOUBLE_EQ(samsung->cur_price, 71500);
  EXPECT_DOUBLE_EQ(samsung->low_price, 69800);
  EXPECT_DOUBLE_EQ(samsung->change, 1000);
  EXPECT_DOUBLE_EQ(samsung->change_rate, 2.14);

  // An error object updates nothing and makes its message the agent's last message.
  const std::string error = "{\"error\":{\"code\":\"E1\",\"message\":\"조회 실패\"}}";
  EXPECT_EQ(agent_.ParsePriceResponse(error.c_str(), error.size(), samsung, 0, log.get()), 0);
  EXPECT_EQ(agent_.GetLastMessage(), L"조회 실패");

  const std::string overseas =
      DbBrokerPeer::OverseasPriceBody({"AAPL", "", 190.5, 188, 191, 187.25, 189, 1.5, 0.79});
  // The overseas parser takes the whole map and finds the AAPL record by itself.
  EXPECT_EQ(agent_.ParseUSAPriceResponse(overseas.c_str(), overseas.size(), &stocks, 0, log.get()),
            1);
  EXPECT_DOUBLE_EQ(apple->cur_price, 190.5);
  EXPECT_DOUBLE_EQ(apple->low_price, 187.25);
  EXPECT_DOUBLE_EQ(apple->change_rate, 0.79);

  const std::string text = ReadAll(log.get());
  // Log lines start with kind 1 for domestic and kind 2 for overseas.
  EXPECT_NE(text.find("1,\"005930\","), std::string::npos);
  EXPECT_NE(text.find("2,\"AAPL\","), std::string::npos);
  EXPECT_NE(text.find(",190.500000,0.790000,188.000000,187.250000,191.000000\n"),
            std::string::npos);
}

// The peer replies newest first, and every output is built oldest first. Sixty candles ask for 60
// × 1.5 = 90 calendar days back from the clock's 20250106, which is 20241008.
TEST_F(DbChartTest, DayCandlesComeOldestFirstOverTheDateRange) {
  peer_.SetCandles(DbBrokerPeer::kDayChartPath, {{"20250106", 0, 100, 110, 95, 105, 1000},
                                                 {"20250103", 0, 90, 101, 89, 100, 2000},
                                                 {"20250102", 0, 80, 92, 79, 90, 3000}});
  OwningStockMap stocks;
  Stock_s* stock = GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr);
  std::string rows;
  std::string series;
  std::deque<int32_t> dates;
  // closes starts with a stray 42, and the expected result holds only the three closes, so the
  // deque is replaced rather than appended to.
  std::deque<double> closes{42};
  EXPECT_EQ(
      agent_.GetChartData(curl_, stock, L"005930", 1, 1, 60, &rows, &series, &dates, &closes, 0),
      3);
  const auto requests = peer_.RequestsTo(DbBrokerPeer::kDayChartPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            "{ \"In\": {  \"InputCondMrktDivCode\": \"J\",  \"InputIscd1\": \"005930\",    "
            "\"InputDate1\": \"20241008\",   \"InputDate2\": \"20250106\",    "
            "\"InputDivXtick\": \"600\"  } }")
      << "60 candles ask for the last 90 calendar days";
  EXPECT_EQ(requests[0].Header("cont_yn"), "N");
  EXPECT_EQ(rows,
            "{\"days_60\" : [{\"date\":\"20250102\",\"open\":80,\"high\":92,\"low\":79,\"close\":"
            "90,\"volume\":3000}\n,{\"date\":\"20250103\",\"open\":90,\"high\":101,\"low\":89,"
            "\"close\":100,\"volume\":2000}\n,{\"date\":\"20250106\",\"open\":100,\"high\":110,"
            "\"low\":95,\"close\":105,\"volume\":1000}]}");
  EXPECT_EQ(series, "20250102,90,\n20250103,100,\n20250106,105");
  EXPECT_EQ(dates, (std::deque<int32_t>{20250102, 20250103, 20250106}));
  EXPECT_EQ(closes, (std::deque<double>{90, 100, 105}));
  // The record had no price, so the newest close, 105, becomes its current price.
  EXPECT_DOUBLE_EQ(stock->cur_price, 105) << "the newest close when no price was known";
  EXPECT_EQ(stock->day.count, 3);
  EXPECT_DOUBLE_EQ(stock->day.close.back(), 105);

  // With 1 as the last argument, rows switches from JSON objects to CSV lines holding every
  // column, joined by "\n,". A count of 0 asks for one day back, 20250105.
  EXPECT_EQ(
      agent_.GetChartData(curl_, stock, L"005930", 1, 1, 0, &rows, &series, &dates, &closes, 1), 3);
  EXPECT_NE(
      peer_.RequestsTo(DbBrokerPeer::kDayChartPath)[1].body.find("\"InputDate1\": \"20250105\""),
      std::string::npos)
      << "a count of 0 asks for one candle (1.5 days, cut to 1)";
  EXPECT_EQ(rows,
            "20250102,80,92,79,90,3000\n,20250103,90,101,89,100,2000\n,"
            "20250106,100,110,95,105,1000");

  // A null code or a null rows output returns -1.
  EXPECT_EQ(agent_.GetChartData(curl_, stock, nullptr, 1, 1, 5, &rows, &series, &dates, &closes, 0),
            -1);
  EXPECT_EQ(
      agent_.GetChartData(curl_, stock, L"005930", 1, 1, 5, nullptr, &series, &dates, &closes, 0),
      -1);
}

// Minute candles are labelled with a six-digit, zero-padded time such as "090100". The request
// sends only the start date and the count of 30, and a null record is accepted.
TEST_F(DbChartTest, MinuteCandlesAreLabelledByTheirTime) {
  peer_.SetCandles(DbBrokerPeer::kMinuteChartPath,
                   {{"20250106", 90200, 10, 12, 9, 11, 5}, {"20250106", 90100, 9, 10, 8, 10, 7}});
  std::string rows;
  std::string series;
  std::deque<int32_t> times;
  std::deque<double> closes;
  EXPECT_EQ(
      agent_.GetChartDataA(curl_, nullptr, "005930", 3, 2, 30, &rows, &series, &times, &closes, 0),
      2);
  EXPECT_EQ(peer_.RequestsTo(DbBrokerPeer::kMinuteChartPath)[0].body,
            "{ \"In\": {  \"InputCondMrktDivCode\": \"J\",  \"InputIscd1\": \"005930\",    "
            "\"InputDate1\": \"20250106\",   \"InputDivXtick\": \"120\", \"dataCnt\": \"30\"  } }");
  EXPECT_EQ(series, "090100,10,\n090200,11");
  EXPECT_EQ(rows,
            "{\"minutes_30\" : [{\"date\":\"090100\",\"open\":9,\"high\":10,\"low\":8,"
            "\"close\":10,\"volume\":7}\n,{\"date\":\"090200\",\"open\":10,\"high\":12,"
            "\"low\":9,\"close\":11,\"volume\":5}]}");
  EXPECT_EQ(times, (std::deque<int32_t>{90100, 90200}));
}

// The outputs start as "old" and must be overwritten. An error reply still produces the JSON
// wrapper named days_10 with an empty array, clears the series and stores the error message.
TEST_F(DbChartTest, BrokerErrorGivesAnEmptySeries) {
  peer_.SetRawReply(DbBrokerPeer::kDayChartPath,
                    "{\"error\":{\"code\":\"IGW00121\",\"message\":\"token expired\"}}");
  std::string rows = "old";
  std::string series = "old";
  EXPECT_EQ(
      agent_.GetChartDataA(curl_, nullptr, "005930", 1, 1, 10, &rows, &series, nullptr, nullptr, 0),
      0);
  EXPECT_EQ(rows, "{\"days_10\" : []}");
  EXPECT_EQ(series, "");
  EXPECT_EQ(agent_.GetLastMessage(), L"token expired");
}

// Each figure is buying minus selling. For the newest day, agency is 300 - 100 = 200 and
// agency_money is 5e8 - 2e8 = 3e8. Foreigner is 50 - 250 = -200 and foreigner_money is 1e8 - 4e8 =
// -3e8. The older day gives 10 - 20 = -10 and 5 - 1 = 4.
TEST_F(DbChartTest, InvestorTrendNetsBuyingAgainstSelling) {
  DbInvestorRow newest{"20250106", 1000, 70000, 5e8, 2e8, 300, 100, 1e8, 4e8, 50, 250};
  DbInvestorRow older{"20250103", 0, 69000, 0, 0, 10, 20, 0, 0, 5, 1};
  peer_.SetInvestorRows({newest, older});
  OwningStockMap stocks;
  Stock_s* stock = GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr);
  std::string rows;
  std::string series;
  std::deque<int32_t> dates;
  std::deque<double> values;
  EXPECT_EQ(
      agent_.GetBuyTrendDataA(curl_, stock, "005930", 0, 0, &rows, &series, &dates, &values, 0), 2);
  // With no day count, 10 days are asked over 15 calendar days, starting 20241222 and ending
  // 20250106.
  EXPECT_EQ(peer_.RequestsTo(DbBrokerPeer::kInvestorPath)[0].body,
            "{  \"In\": {    \"InputCondMrktDivCode\": \"J\",    \"InputIscd1\": \"005930\",    "
            "\"InputDate1\": \"20241222\",    \"InputDate2\": \"20250106\" }}")
      << "no day count means 10 days, over 15 calendar days";
  EXPECT_EQ(rows,
            "{\"investor_10\" : [{\"date\":\"20250103\",\"agency\":-10,\"agency_money\":0,"
            "\"foreigner\":4,\"foreigner_money\":0,\"foreigner_ratio\":0.00}\n,{\"date\":"
            "\"20250106\",\"agency\":200,\"agency_money\":300000000,\"foreigner\":-200,"
            "\"foreigner_money\":-300000000,\"foreigner_ratio\":20.00}]}");
  EXPECT_EQ(series, "20250103,-10,4,\n20250106,200,-200");
  EXPECT_EQ(dates, (std::deque<int32_t>{20250103, 20250106}));
  // values holds the agency figure and then the foreigner figure for each day, oldest day first.
  EXPECT_EQ(values, (std::deque<double>{-10, 4, 200, -200}));
  // The newest row's price, 70000, becomes the record's current price.
  EXPECT_DOUBLE_EQ(stock->cur_price, 70000);
  // A null rows output returns -1 before anything is requested.
  EXPECT_EQ(
      agent_.GetBuyTrendDataA(curl_, stock, "005930", 0, 5, nullptr, &series, &dates, &values, 0),
      -1);
}

}  // namespace
}  // namespace orv::test

// The multi-price reply is read as it streams past: which members count must not depend on
// how the reply is built (first root "rsp_cd" and "Out", the last value of a row's field,
// nothing from nested members), and a reply that is not whole JSON changes nothing.
TEST(DbMultiPriceReplyTest, MembersCountAsInTheReplyAndBrokenRepliesChangeNothing) {
  const std::string row = "{\"Iscd\":\"005930\",\"Prpr\":\"71500\"}";
  struct Case {
    const char* what;
    std::string reply;
    int updated;
    const char* codeText;  // null: left as it was
    double samsung;        // 005930's price afterwards (70000 unchanged)
    double hynix;          // 000660's
  };
  const Case cases[] = {
      {"the first result code counts", "{\"rsp_cd\":\"IGW00201\",\"rsp_cd\":\"00000\",\"Out\":[" +
       row + "]}", 1, "IGW00201", 71500, 100},
      {"a result code that is no text reads as none",
       "{\"rsp_cd\":5,\"rsp_cd\":\"X\",\"Out\":[" + row + "]}", 1, "", 71500, 100},
      {"only the first Out counts", "{\"rsp_cd\":\"0\",\"Out\":{},\"Out\":[" + row + "]}", 0, "0",
       70000, 100},
      {"an Out nested deeper is not the rows", "{\"rsp_cd\":\"0\",\"x\":{\"Out\":[" + row + "]}}",
       0, "0", 70000, 100},
      {"members nested in a row are passed over",
       "{\"Out\":[{\"Iscd\":\"005930\",\"x\":{\"Iscd\":\"000660\",\"Prpr\":\"1\"},\"y\":[{"
       "\"Prpr\":\"2\"}],\"Prpr\":\"71500\"}]}",
       1, "", 71500, 100},
      {"a field's last value counts, a container as 0",
       "{\"Out\":[{\"Iscd\":\"005930\",\"Prpr\":\"100\",\"Prpr\":[1]},"
       "{\"Iscd\":\"000660\",\"Prpr\":{},\"Prpr\":\"250\"}]}",
       1, "", 70000, 250},
      {"a code that is no text keeps the text one",
       "{\"Out\":[{\"Iscd\":\"005930\",\"Iscd\":7,\"Prpr\":1.5e4},{\"Iscd\":null,\"Prpr\":3}]}", 1,
       "", 15000, 100},
      {"rows that are no objects are passed over",
       "{\"Out\":[1,\"005930\",[{\"Iscd\":\"000660\",\"Prpr\":\"5\"}],null," + row + "]}", 1, "",
       71500, 100},
      {"numbers as numbers and as text", "{\"Out\":[{\"Iscd\":\"005930\",\"Prpr\":71501},"
       "{\"Iscd\":\"000660\",\"Prpr\":\" 2.5e2\"}]}", 2, "", 71501, 250},
      {"a cut reply", "{\"rsp_cd\":\"0\",\"Out\":[" + row + ",{\"Iscd\":\"000660\",\"Pr", 0,
       nullptr, 70000, 100},
      {"text after the reply", "{\"rsp_cd\":\"0\",\"Out\":[" + row + "]} x", 0, nullptr, 70000,
       100},
      {"a bad escape in the last row", "{\"Out\":[" + row + ",{\"Iscd\":\"\\q\"}]}", 0, nullptr,
       70000, 100},
      {"a root array", "[" + row + "]", 0, nullptr, 70000, 100},
      {"a root text", "\"005930\"", 0, nullptr, 70000, 100},
  };
  // Each case gets a fresh agent and map, so no state from an earlier case can change the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDbSecuAgent agent(kMarketDomestic, L"main", '1', kDbBrokerId, 1, 1, 1500.0, 40);
    OwningStockMap stocks;
    GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr)->cur_price = 70000;
    GfxAddStockToMap(&stocks, L"000660", kMarketDomestic, 0, 0, nullptr)->cur_price = 100;
    char codeText[20] = "kept";
    int code = -1;
    // The reply's bytes only, with no terminator after them.
    std::unique_ptr<char[]> bytes(new char[c.reply.size()]);
    // The copy has no terminator after it, so the parser has to stop at the length it is given.
    std::memcpy(bytes.get(), c.reply.data(), c.reply.size());
    EXPECT_EQ(agent.ParseMultiPriceResponse(0, bytes.get(), c.reply.size(), &stocks, codeText,
                                            &code, nullptr),
              c.updated);
    // If the reply cannot be read, codeText keeps "kept". A readable reply with no text rsp_cd
    // leaves it empty.
    EXPECT_STREQ(codeText, c.codeText ? c.codeText : "kept");
    // A reply that cannot be read is no answer.
    if (!c.codeText) {
      EXPECT_EQ(code, kPollNoAnswer);
    }
    EXPECT_DOUBLE_EQ(stocks.Find(L"005930")->cur_price, c.samsung);
    EXPECT_DOUBLE_EQ(stocks.Find(L"000660")->cur_price, c.hynix);
  }
}

// Prices written as decimal text read to the very double strtod reads, whatever their digits.
TEST(DbMultiPriceReplyTest, DecimalTextReadsExactlyAsStrtod) {
  std::vector<std::string> texts = {"71500", "0.87",  "-1.25",  "123456789012345", "1234567890123456",
                                    "0.1",   "1.",    ".5",     "-0",               "000000000000000012",
                                    "2.675", "1e3",   "+5",     "9007199254740993", "0.30000000000000004"};
  // A fixed-seed linear congruential sequence makes 3000 extra texts that are the same on every
  // run.
  uint64_t seed = 777;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Each text has 1 to 17 digits taken from the seed. A decimal point goes at a seed-chosen
    // position, or nowhere when that position is past the end, and the low bit adds a minus sign.
    std::string digits = std::to_string(seed >> 14);
    digits.resize(std::min<size_t>(digits.size(), 1 + (seed >> 8) % 17));
    const size_t point = (seed >> 4) % (digits.size() + 1);
    if (point < digits.size()) digits.insert(point, ".");
    texts.push_back((seed & 1 ? "-" : "") + digits);
  }
  CDbSecuAgent agent(kMarketDomestic, L"main", '1', kDbBrokerId, 1, 1, 1500.0, 40);
  OwningStockMap stocks;
  Stock_s* stock = GfxAddStockToMap(&stocks, L"005930", kMarketDomestic, 0, 0, nullptr);
  for (const std::string& text : texts) {
    // Resetting to 0 makes the expected value 0 whenever the text reads as 0 or below.
    stock->cur_price = 0;
    const std::string reply = "{\"Out\":[{\"Iscd\":\"005930\",\"Prpr\":\"" + text + "\"}]}";
    const double expected = std::strtod(text.c_str(), nullptr);
    // Null code text, code and log pointers are passed, so the parser must work without those
    // outputs.
    agent.ParseMultiPriceResponse(0, reply.c_str(), reply.size(), &stocks, nullptr, nullptr,
                                  nullptr);
    // A price of 0 or below leaves the record alone.
    ASSERT_EQ(stock->cur_price, expected > 0 ? expected : 0) << text;
  }
}

/*
 * Tests the dated logs: the app, trading and price logs are files named by the clock's date and
 * kind in a Log folder under the set data folder. The fake clock, fixed at 2025-01-06 09:30:15.042
 * with tick 123456, decides every file name and timestamp, and moving it across midnight moves the
 * trading and price logs to a new day's file while the app log stays on its first day. Price lines
 * pass through the log's writer and reach the file only after a flush, a day switch with the old
 * stream let go, or CloseLogs, so those tests wait or close before reading. Messages go to an
 * ILogPane as well as the app log, and RecordingPane captures them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/logs/DailyLogs.h"
#include "plugin/view/engine/simulation/PriceLog.h"
#include "shared/StockRecords.h"

namespace {

// The UTF-8 byte order mark that each open writes at the head of the app and trading logs; a
// second start on the same day appends it again rather than skipping it.
const std::string kBom = "\xEF\xBB\xBF";
// The trading log's header, written after the mark on each open; the concurrent test also uses it
// as the line to skip when it parses the file.
const std::string kHeader =
    "틱,시간,나라,증권사,자동,시뮬,종목코드,종목명,주문번호,결과코드,결과메시지,주문량,남은량,"
    "총량,매입가,현재가,현재등락률,수익률,컷수익률,익절기준률,손절기준률\n";

// A pane that records every call so tests can check what AddLogMsg forwards; it answers 7 so the
// tests can see that AddLogMsg hands back the pane's answer.
class RecordingPane : public ILogPane {
 public:
  struct Entry {
    DWORD ctrlId, kind;
    double value;
    std::wstring title, msg;
    BYTE flag;
  };
  int AddLogMsgToPane(DWORD ctrlId, DWORD kind, double value, const wchar_t* title,
                      const wchar_t* msg, BYTE flag) override {
    // Several writer threads reach the pane at once in the concurrent test, so every push is made
    // under the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    // A null title or message is recorded as empty, so the no-text cases can still be counted.
    entries.push_back({ctrlId, kind, value, title ? title : L"", msg ? msg : L"", flag});
    return 7;
  }
  std::mutex mutex;
  std::vector<Entry> entries;
};

class DailyLogsTest : public ::testing::Test {
 protected:
  // The clock is set before the folder so that every path and timestamp the logs make comes from
  // 2025-01-06 09:30:15.042 and tick 123456. The members are declared so that logs_ is destroyed
  // first, while the folder and the clock it reads still exist.
  DailyLogsTest() : scoped_(clock_) {
    clock_.SetLocalTime(LocalTime(2025, 1, 6, 9, 30, 15, 42));
    clock_.SetTick(123456);
    logs_.SetLogFolder(data_.WidePath());
  }
  // Logs live in a Log folder under the data folder, as the first test checks through
  // GetLogFolder.
  std::string LogPath(const std::string& name) const { return data_.Path() + "Log/" + name; }
  // Makes a domestic stock with the given code, name and price and keeps it in master_ under its
  // code; its price fills the trading line's current-price column.
  Stock_s* MakeStock(const wchar_t* code, const wchar_t* name, double price) {
    Stock_s* stock = GfxNewStock(kMarketDomestic);
    std::wcscpy(stock->code, code);
    stock->name = name;
    stock->cur_price = price;
    master_.emplace(stock->code, stock);
    return stock;
  }

  TempDataFolder data_;
  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  CDailyLogs logs_;
  OwningStockMap master_;
};

TEST_F(DailyLogsTest, OpeningCreatesTheDatedFilesWithMarkAndHeader) {
  EXPECT_EQ(logs_.GetLogFolder(), data_.Path() + "Log/");
  logs_.OpenAppLog();
  logs_.OpenTradingLog();
  // The price log hands back a shared stream; comparing it later shows whether an open made a new
  // one.
  LogStream price = logs_.OpenPriceLog();
  ASSERT_TRUE(price);
  EXPECT_EQ(logs_.GetAppLogPath(), LogPath("20250106_app_log.csv"));
  EXPECT_EQ(logs_.GetTradingLogPath(), LogPath("20250106_trading_log.csv"));
  EXPECT_EQ(logs_.GetPriceLogPath(), LogPath("20250106_price_log.csv"));
  EXPECT_EQ(ReadBytes(LogPath("20250106_app_log.csv")), kBom);
  EXPECT_EQ(ReadBytes(LogPath("20250106_trading_log.csv")), kBom + kHeader);
  EXPECT_TRUE(Exists(LogPath("20250106_price_log.csv")));
  // The price log gets neither mark nor header, so it starts as an empty file.
  EXPECT_EQ(ReadBytes(LogPath("20250106_price_log.csv")), "");

  // Opening again on the same day keeps the open stream: nothing is written twice.
  logs_.OpenAppLog();
  logs_.OpenTradingLog();
  // Same day, same stream: the second open returns the very stream the first made.
  EXPECT_EQ(logs_.OpenPriceLog(), price);
  EXPECT_EQ(ReadBytes(LogPath("20250106_trading_log.csv")), kBom + kHeader);
}

TEST_F(DailyLogsTest, ASecondStartOnTheSameDayAppendsMarkAndHeaderAgain) {
  logs_.OpenAppLog();
  logs_.OpenTradingLog();
  logs_.AddLogMsg(1, 4, 0, L"", L"first run", 0);
  logs_.CloseLogs();

  // A fresh CDailyLogs on the same day appends to the existing files instead of replacing them.
  CDailyLogs second;
  second.SetLogFolder(data_.WidePath());
  second.OpenAppLog();
  second.OpenTradingLog();
  EXPECT_EQ(ReadBytes(LogPath("20250106_app_log.csv")),
            kBom + "2025-01-06 09:30:15.042,\"first run\"\n" + kBom);
  EXPECT_EQ(ReadBytes(LogPath("20250106_trading_log.csv")), kBom + kHeader + kBom + kHeader);
}

TEST_F(DailyLogsTest, AppLogLineQuotesTheMessageAndEveryMessageReachesThePane) {
  RecordingPane pane;
  logs_.SetLogPane(&pane);
  logs_.OpenAppLog();
  // The message is wrapped in quotes exactly as given, inner commas and quotes untouched, and the
  // call answers the pane's 7.
  EXPECT_EQ(logs_.AddLogMsg(11, 4, 2.5, L"제목", L"잔고, 조회 \"완료\"", 3), 7);
  EXPECT_EQ(logs_.AddLogMsg(11, 4, 0, L"t", L"", 0), 7);      // no text: no line
  EXPECT_EQ(logs_.AddLogMsg(11, 4, 0, L"t", nullptr, 0), 7);  // no text: no line
  EXPECT_EQ(ReadBytes(LogPath("20250106_app_log.csv")),
            kBom + "2025-01-06 09:30:15.042,\"잔고, 조회 \"완료\"\"\n");
  // Three calls reach the pane, including the two with no text that write no line.
  ASSERT_EQ(pane.entries.size(), 3u);
  EXPECT_EQ(pane.entries[0].ctrlId, 11u);
  EXPECT_EQ(pane.entries[0].kind, 4u);
  EXPECT_EQ(pane.entries[0].value, 2.5);
  EXPECT_EQ(pane.entries[0].title, L"제목");
  EXPECT_EQ(pane.entries[0].msg, L"잔고, 조회 \"완료\"");
  EXPECT_EQ(pane.entries[0].flag, 3);

  // Closed logs still pass messages to the pane but write no line.
  logs_.CloseLogs();
  // After CloseLogs the pane still gets messages, which makes four entries at the next check.
  EXPECT_FALSE(logs_.IsAppLogOpen());
  logs_.AddLogMsg(11, 4, 0, L"", L"after stop", 0);
  EXPECT_EQ(pane.entries.size(), 4u);
  EXPECT_EQ(ReadBytes(LogPath("20250106_app_log.csv")).find("after stop"), std::string::npos);
}

TEST_F(DailyLogsTest, TradingLineHasTheExactColumns) {
  Stock_s* stock = MakeStock(L"005930", L"삼성전자", 71500);
  StockTrade_s order;
  order.broker_id = 3;
  TradingLine_s line;
  line.order_no = L"0001234";
  line.auto_flag = 1;
  line.sim_flag = 0;
  line.result_code = 10;
  line.result_msg = L"매도, 주문";
  line.order_qty = 5;
  line.remaining_qty = 15;
  line.total_qty = 20;
  line.buy_price = 70000.5;
  // Writing a trading line opens the log on demand, so no OpenTradingLog call is needed first; 0
  // means written.
  EXPECT_EQ(logs_.WriteTradingLine(&order, stock, line), 0);

  TradingLine_s bare;  // no order, no texts
  logs_.WriteTradingLine(nullptr, stock, bare);
  // Columns as the expected text shows: tick, time, 1, broker id, auto and sim flags, code, name,
  // order number, result code and message, then order, remaining and total quantities, buy price
  // and the stock's current price, each number printed with six decimals.
  EXPECT_EQ(ReadBytes(LogPath("20250106_trading_log.csv")),
            kBom + kHeader +
                "123456,09:30:15,1,3,1,0,005930,삼성전자,0001234,10,매도, "
                "주문,5.000000,15.000000,20.000000,70000.500000,71500.000000\n"
                "123456,09:30:15,1,0,0,0,005930,삼성전자,,0,,0.000000,0.000000,0.000000,"
                "0.000000,71500.000000\n");
}

TEST_F(DailyLogsTest, TradingLineWithoutStockOpensTheLogButWritesNothing) {
  // With no stock the log is still opened and its header written, and the call answers 0 without
  // adding a line.
  EXPECT_EQ(logs_.WriteTradingLine(nullptr, nullptr, TradingLine_s{}), 0);
  EXPECT_TRUE(logs_.IsTradingLogOpen());
  EXPECT_EQ(ReadBytes(LogPath("20250106_trading_log.csv")), kBom + kHeader);
}

TEST_F(DailyLogsTest, PriceLineHasTheExactColumns) {
  LogStream stream = logs_.OpenPriceLog();
  const double values[5] = {71500, 1.25, 71000, 72000, 70500.5};
  // The tick 4000000000 is above the 32-bit signed range, so the line shows it is kept whole; 1
  // means one line was handed to the writer.
  EXPECT_EQ(WritePriceLogLine(stream.get(), 1, L"005930", 4000000000ull,
                              LocalTime(2025, 1, 6, 9, 1, 2), values),
            1);
  // A null stream writes nothing and answers 0.
  EXPECT_EQ(WritePriceLogLine(nullptr, 1, L"005930", 1, LocalTime(2025, 1, 6, 9, 1, 2), values), 0);
  FlushPriceLog(stream.get());  // as the polling pass does at its end
  const std::string expected =
      "1,\"005930\",4000000000,\"2025-01-06 09:01:02\",71500.000000,1.250000,"
      "71000.000000,72000.000000,70500.500000\n";
  // The log's writer thread writes the line after the flush.
  WaitWithin(std::chrono::seconds(5),
             [&] { return ReadBytes(LogPath("20250106_price_log.csv")) == expected; });
  EXPECT_EQ(ReadBytes(LogPath("20250106_price_log.csv")), expected);
}

// Price lines wait for the log's writer between a pass's flushes: every line still reaches the
// file, in the order handed (values and text alike), once the pass flushes, the day switches or
// the logs close.
TEST_F(DailyLogsTest, BufferedPriceLinesReachTheFileInOrderAtFlushDaySwitchAndClose) {
  const double values[5] = {1, 2, 3, 4, 5};
  auto write = [&](LogStream& stream, int first, int count) {
    for (int i = first; i < first + count; ++i)
      WritePriceLogLine(stream.get(), 1, L"005930", static_cast<uint64_t>(i),
                        LocalTime(2025, 1, 6, 9, 0, 0), values);
  };
  // The ticks of the file's whole lines (the writer may be half-way through one).
  auto ticks = [&](const std::string& file) {
    // Reads the ticks of the whole lines only. The file is cut after its last newline, because the
    // writer may be halfway through a line.
    std::vector<int> out;
    std::string bytes = ReadBytes(LogPath(file));
    bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
      out.push_back(std::stoi(line.substr(line.find(',', 2) + 1)));
    return out;
  };
  auto range = [](int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
  };
  // Entries as the price parsers hand them, one reply's worth at a time.
  auto hand = [&](LogStream& stream, int first, int count) {
    // Builds one reply's worth of entries sharing a single timestamp text, the second way price
    // lines arrive.
    std::vector<PriceLogEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      entries[static_cast<size_t>(i)] = {1, "005930", static_cast<uint64_t>(first + i),
                                         {1, 2, 3, 4, 5}};
    WritePriceLogEntries(stream.get(), "2025-01-06 09:00:00", entries.data(), entries.size());
  };
  // More than the writer's batch and the write buffer hold, then the pass's flush.
  LogStream pass = logs_.OpenPriceLog();
  // 700 + 600 + 1 + 699 lines, mixing both writing paths, give ticks 0 to 1999, more than the
  // writer takes in one batch.
  write(pass, 0, 700);
  hand(pass, 700, 600);
  write(pass, 1300, 1);
  hand(pass, 1301, 699);
  FlushPriceLog(pass.get());
  WaitWithin(std::chrono::seconds(5),
             [&] { return ticks("20250106_price_log.csv") == range(0, 1999); });
  EXPECT_EQ(ticks("20250106_price_log.csv"), range(0, 1999));
  // Lines still buffered when the day switches under a running pass reach the old day's file
  // when that pass lets go of its stream.
  write(pass, 2000, 5);
  hand(pass, 2005, 5);
  clock_.SetLocalTime(LocalTime(2025, 1, 7, 0, 0, 1));
  LogStream next = logs_.OpenPriceLog();
  write(next, 5000, 10);
  pass.reset();
  // Checked without waiting: once reset returns, the old day's file already holds the ten lines
  // buffered before the switch.
  EXPECT_EQ(ticks("20250106_price_log.csv"), range(0, 2009));
  // Closing the logs at shutdown writes the rest.
  next.reset();
  // The new day's ten lines still sit in the buffer until CloseLogs writes them to the 20250107
  // file.
  logs_.CloseLogs();
  EXPECT_EQ(ticks("20250107_price_log.csv"), range(5000, 5009));
}

TEST_F(DailyLogsTest, TradingAndPriceLogsMoveToTheNewDayAfterMidnightAppLogStays) {
  Stock_s* stock = MakeStock(L"005930", L"삼성전자", 100);
  logs_.OpenAppLog();
  clock_.SetLocalTime(LocalTime(2025, 1, 6, 23, 59, 59, 500));
  logs_.WriteTradingLine(nullptr, stock, TradingLine_s{});
  LogStream before = logs_.OpenPriceLog();
  // 23:59:59.500 plus 1000 ms is 00:00:00.500 on 2025-01-07, so the next trading write and price
  // open switch files.
  clock_.Advance(1000);  // 2025-01-07 00:00:00.500

  logs_.WriteTradingLine(nullptr, stock, TradingLine_s{});
  LogStream after = logs_.OpenPriceLog();
  logs_.AddLogMsg(1, 4, 0, L"", L"after midnight", 0);

  EXPECT_NE(before, after);
  EXPECT_EQ(logs_.GetTradingLogPath(), LogPath("20250107_trading_log.csv"));
  EXPECT_EQ(logs_.GetPriceLogPath(), LogPath("20250107_price_log.csv"));
  // The app log keeps its start-day path across midnight, and no 20250107 app log is made.
  EXPECT_EQ(logs_.GetAppLogPath(), LogPath("20250106_app_log.csv"));
  const std::string oldTrading = ReadBytes(LogPath("20250106_trading_log.csv"));
  const std::string newTrading = ReadBytes(LogPath("20250107_trading_log.csv"));
  EXPECT_THAT(oldTrading, ::testing::EndsWith(",23:59:59,1,0,0,0,005930,삼성전자,,0,,0.000000,"
                                              "0.000000,0.000000,0.000000,100.000000\n"));
  EXPECT_EQ(newTrading.substr(0, kBom.size() + kHeader.size()), kBom + kHeader);
  EXPECT_THAT(newTrading, ::testing::HasSubstr(",00:00:00,1,0,"));
  EXPECT_THAT(ReadBytes(LogPath("20250106_app_log.csv")), ::testing::HasSubstr("after midnight"));
  EXPECT_FALSE(Exists(LogPath("20250107_app_log.csv")));

  // A polling pass that still holds the old day's stream writes to it safely.
  const double values[5] = {1, 2, 3, 4, 5};
  // The stream taken before midnight still writes its line to the 20250106 file once it is
  // released.
  WritePriceLogLine(before.get(), 1, L"A", 1, LocalTime(2025, 1, 6, 23, 59, 59), values);
  before.reset();
  EXPECT_THAT(ReadBytes(LogPath("20250106_price_log.csv")), ::testing::StartsWith("1,\"A\",1,"));
}

TEST_F(DailyLogsTest, FailedOpenLeavesTheLogClosedAndTheNextSwitchRetries) {
  CDailyLogs logs;
  logs.SetLogFolder(data_.WidePath());
  // Removing the Log folder makes the open fail; the log stays closed rather than counting as
  // open.
  std::filesystem::remove_all(data_.Path() + "Log");
  Stock_s* stock = MakeStock(L"1", L"x", 1);
  logs.WriteTradingLine(nullptr, stock, TradingLine_s{});
  EXPECT_FALSE(logs.IsTradingLogOpen());
  std::filesystem::create_directories(data_.Path() + "Log");
  // With the folder back, the next write tries to open again and succeeds.
  logs.WriteTradingLine(nullptr, stock, TradingLine_s{});
  EXPECT_TRUE(logs.IsTradingLogOpen());
}

// Logs without a folder (never set, or set empty) refuse every open and write, and never fall
// back to the current folder: nothing is made there and old logs lying there stay.
TEST_F(DailyLogsTest, WithoutAFolderNothingIsOpenedWrittenOrDeleted) {
  TempDataFolder cwd;
  const std::filesystem::path before = std::filesystem::current_path();
  // Works in a temporary current folder to show that nothing falls back to it. All the checks in
  // the loop are EXPECTs, so the folder is always restored before the final listing is checked.
  std::filesystem::current_path(cwd.Path());
  WriteBytes(cwd.Path() + "20250101_app_log.csv", "x");
  Stock_s* stock = MakeStock(L"1", L"x", 1);
  for (bool setEmpty : {false, true}) {
    SCOPED_TRACE(setEmpty ? "set empty" : "never set");
    CDailyLogs logs;
    if (setEmpty) {
      // An empty folder is refused with 0 and leaves the logs folder-less, the same as never
      // setting one.
      EXPECT_EQ(logs.SetLogFolder(L""), 0);
    }
    EXPECT_EQ(logs.GetLogFolder(), "");
    EXPECT_FALSE(logs.OpenAppLog());
    EXPECT_FALSE(logs.OpenTradingLog());
    EXPECT_EQ(logs.OpenPriceLog(), nullptr);
    // -1 tells apart "no folder" from the 0 a folder-backed write with no stock returns.
    EXPECT_EQ(logs.WriteTradingLine(nullptr, stock, TradingLine_s{}), -1);
    // No pane is set here, so nothing can return a pane answer, and the call gives 0.
    EXPECT_EQ(logs.AddLogMsg(1, 4, 0, L"", L"message", 0), 0);
    EXPECT_EQ(logs.StartDailyLogs(1), 0);
    EXPECT_FALSE(logs.IsAppLogOpen() || logs.IsTradingLogOpen() || logs.IsPriceLogOpen());
    EXPECT_EQ(logs.GetTradingLogPath(), "");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(cwd.Path()))
    names.push_back(entry.path().filename().string());
  std::filesystem::current_path(before);
  EXPECT_THAT(names, ::testing::ElementsAre("20250101_app_log.csv"));
}

// Files of the three kinds dated `offset` days from 2025-01-06.
struct PurgeCase {
  // Passed as DeleteOldLogs' days; the offsets list the files that must go or stay, and cutOff is
  // the date text expected back (empty when nothing is cut).
  int days;
  std::vector<int> deletedOffsets;
  std::vector<int> keptOffsets;
  std::wstring cutOff;
};

TEST_F(DailyLogsTest, DeleteOldLogsRemovesDaysFiveToThirty) {
  // Counts days back from 2025-01-06. lengths[0] and lengths[12] are both December, so going from
  // January to month 0 wraps correctly: -10 gives day -4, then month 12 of 2024 and -4 + 31 = 27,
  // which is 20241227. February is never reached within -40.
  const auto key = [](int offset) {
    // 2025-01-06 plus offset days, for offsets between -40 and 0.
    int year = 2025, month = 1, day = 6 + offset;
    while (day < 1) {
      month -= 1;
      if (month == 0) {
        month = 12;
        year -= 1;
      }
      const int lengths[] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      day += lengths[month];
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return std::string(text);
  };
  const char* const kinds[] = {"_app_log.csv", "_trading_log.csv", "_price_log.csv"};
  // As the cases trace: -5 cuts from day -5 back, 0 and 3 alike cut from -1 back, -30 deletes only
  // day -30, and -31 deletes nothing. Day -31 is kept in every case.
  const PurgeCase cases[] = {
      {-5, {-5, -6, -30}, {-1, -4, -31}, L"2025-01-01"},
      {0, {-1, -4, -5, -30}, {-31}, L"2025-01-05"},
      {3, {-1, -30}, {-31}, L"2025-01-05"},
      {-30, {-30}, {-29, -31}, L"2024-12-07"},
      {-31, {}, {-30, -31, -40}, L""},
  };
  for (const PurgeCase& c : cases) {
    SCOPED_TRACE(c.days);
    std::filesystem::remove_all(data_.Path() + "Log");
    std::filesystem::create_directories(data_.Path() + "Log");
    for (int offset : c.deletedOffsets)
      for (const char* kind : kinds) WriteBytes(LogPath(key(offset) + kind), "x");
    for (int offset : c.keptOffsets)
      for (const char* kind : kinds) WriteBytes(LogPath(key(offset) + kind), "x");
    // A file with another suffix sits among the dated ones and must survive, since only the three
    // log kinds are purged.
    WriteBytes(LogPath(key(-10) + "_other.csv"), "x");

    std::wstring cutOff;
    // The count is in files, three per deleted day.
    EXPECT_EQ(logs_.DeleteOldLogs(&cutOff, c.days), static_cast<int>(c.deletedOffsets.size() * 3));
    EXPECT_EQ(cutOff, c.cutOff);
    for (int offset : c.deletedOffsets)
      for (const char* kind : kinds) EXPECT_FALSE(Exists(LogPath(key(offset) + kind))) << offset;
    for (int offset : c.keptOffsets)
      for (const char* kind : kinds) EXPECT_TRUE(Exists(LogPath(key(offset) + kind))) << offset;
    EXPECT_TRUE(Exists(LogPath(key(-10) + "_other.csv")));
  }
}

TEST_F(DailyLogsTest, StartUpDeletesOldLogsAndLogsTheCountIntoTheNewAppLog) {
  RecordingPane pane;
  logs_.SetLogPane(&pane);
  WriteBytes(LogPath("20250101_app_log.csv"), "x");
  WriteBytes(LogPath("20241207_price_log.csv"), "x");
  WriteBytes(LogPath("20250102_trading_log.csv"), "x");
  // With the fixture's date the start deletes the 2025-01-01 and 2024-12-07 files, two in all, and
  // keeps 2025-01-02, matching the -5 cutoff. The count message goes to the new app log and to the
  // pane under ctrl id 2213.
  EXPECT_EQ(logs_.StartDailyLogs(2213), 2);
  EXPECT_TRUE(Exists(LogPath("20250102_trading_log.csv")));
  EXPECT_EQ(ReadBytes(LogPath("20250106_app_log.csv")),
            kBom + "2025-01-06 09:30:15.042,\"2025-01-01일 이전 로그 2개 삭제\"\n");
  ASSERT_EQ(pane.entries.size(), 1u);
  EXPECT_EQ(pane.entries[0].ctrlId, 2213u);
  EXPECT_EQ(pane.entries[0].kind, 4u);
  EXPECT_EQ(pane.entries[0].msg, L"2025-01-01일 이전 로그 2개 삭제");
}

// Writers on several threads while the day changes under them: every line arrives whole and
// none is lost.
TEST_F(DailyLogsTest, ConcurrentWritersAcrossADaySwitchKeepEveryLineWhole) {
  Stock_s* stock = MakeStock(L"005930", L"삼성전자", 100);
  logs_.OpenAppLog();
  clock_.SetLocalTime(LocalTime(2025, 1, 6, 23, 59, 0));
  // Each id is t * 1000 + i with i below 1000, so all 1800 ids per log kind are distinct and a
  // lost or doubled line changes the sorted list.
  constexpr int kThreads = 6;
  constexpr int kLines = 300;
  std::atomic<bool> go{false};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      const double values[5] = {1, 2, 3, 4, 5};
      for (int i = 0; i < kLines; ++i) {
        TradingLine_s line;
        line.result_code = t * 1000 + i;
        logs_.WriteTradingLine(nullptr, stock, line);
        logs_.AddLogMsg(1, 4, 0, L"", (L"msg " + std::to_wstring(t * 1000 + i)).c_str(), 0);
        LogStream price = logs_.OpenPriceLog();
        WritePriceLogLine(price.get(), 1, L"005930", static_cast<uint64_t>(t * 1000 + i),
                          LocalTime(2025, 1, 6, 23, 59, 0), values);
      }
      --running;
    });
  }
  go = true;
  // Move back and forth across midnight while the writers run, so the trading and price
  // logs switch files again and again under them.
  for (int i = 0; running > 0; ++i) {
    // The clock flips between 23:59:59 on the 6th and 00:00:00 on the 7th until the last writer
    // ends, so the trading and price logs switch files under running writes.
    clock_.SetLocalTime(i % 2 ? LocalTime(2025, 1, 7, 0, 0, 0) : LocalTime(2025, 1, 6, 23, 59, 59));
    std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  // CloseLogs has to run before reading, or price lines still buffered would be missing from the
  // files.
  logs_.CloseLogs();  // as at shutdown: buffered price lines are written

  const std::regex tradingLine(
      "\\d+,\\d\\d:\\d\\d:\\d\\d,1,0,0,0,005930,삼성전자,,(\\d+),,0\\.000000,0\\.000000,0\\."
      "000000,0\\.000000,100\\.000000");
  const std::regex appLine("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3},\"msg (\\d+)\"");
  const std::regex priceLine(
      "1,\"005930\",(\\d+),\"2025-01-06 23:59:00\",1\\.000000,2\\.000000,3\\.000000,4\\.000000,"
      "5\\.000000");
  const auto collect = [](const std::vector<std::string>& files, const std::regex& pattern,
                          const std::string& skip) {
    std::vector<int> ids;
    for (const std::string& file : files) {
      std::istringstream in(ReadBytes(file));
      std::string text;
      while (std::getline(in, text)) {
        while (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        // getline drops the newline, so one is added back before comparing with the header; blank
        // lines are skipped.
        if (text.empty() || (!skip.empty() && text + "\n" == skip)) continue;
        std::smatch match;
        // The whole line must match its pattern, so a torn or merged line fails here; an id is
        // taken only from a line that matched.
        EXPECT_TRUE(std::regex_match(text, match, pattern)) << text;
        if (match.size() > 1) ids.push_back(std::stoi(match[1]));
      }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  std::vector<int> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i) expected.push_back(t * 1000 + i);

  EXPECT_EQ(collect({LogPath("20250106_trading_log.csv"), LogPath("20250107_trading_log.csv")},
                    tradingLine, kHeader),
            expected);
  EXPECT_EQ(collect({LogPath("20250106_app_log.csv")}, appLine, ""), expected);
  EXPECT_EQ(collect({LogPath("20250106_price_log.csv"), LogPath("20250107_price_log.csv")},
                    priceLine, ""),
            expected);
}

}  // namespace

// The order table WX_STOCK_ORDER in a temporary "data.db": created when missing with its 29
// columns, rows recorded with bound values and read back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/EngineTestSupport.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

// Members are built in declaration order, so clock_ exists before scoped_ takes it, and torn down
// in reverse, so engine_ goes before login_ and the clocks it was given.
class OrderTable : public ::testing::Test {
 protected:
  OrderTable() : clock_(5000), scoped_(clock_), engine_(nullptr) {
    login_.nUserIdx = 42;
    engine_.Clock().PublishLogin(&login_);
    // This fixed local time is where base_date "2025-03-04", reg_date and mod_date "2025-03-04
    // 10:11:12" and base_year 2025 in the later checks come from.
    clock_.SetLocalTime(LocalTime(2025, 3, 4, 10, 11, 12));
  }
  // folder_.Path() is joined to the file name with no separator added, so it must already end with
  // one.
  std::string DbPath() const { return folder_.Path() + "data.db"; }

  TempDataFolder folder_;
  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  login_info_s login_;
  CPelomarEngine engine_;
};

// OpenDataDb is never called here, so the insert and the read both return 0.
TEST_F(OrderTable, WithoutAConnectionNothingIsRecorded) {
  StockOrderInsert_s order;
  EXPECT_EQ(engine_.OrderDesk().InsertStockOrder(order), 0);
  std::vector<StockOrderRecord_s> rows;
  EXPECT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 0);
}

TEST_F(OrderTable, CreatesTheTableAndRecordsBuysAndSellsWithBoundValues) {
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DbPath()), 1);
  int columns = 0;
  sqlite3_exec(
      engine_.OrderDesk().DataDb(), "PRAGMA table_info(WX_STOCK_ORDER)",
      [](void* n, int, char**, char**) {
        ++*static_cast<int*>(n);
        return 0;
      },
      &columns, nullptr);
  EXPECT_EQ(columns, 29);

  StockOrderInsert_s buy;
  buy.buyOrSell = 1;
  buy.code = "005930";
  buy.price = 61000;
  buy.quantity = 3;
  buy.autoTrade = 1;
  buy.ruleName = "봉's 규칙";  // a quote stays intact
  // InsertStockOrder returns the new row's idx, so the first order in a fresh table gets 1 and the
  // next gets 2.
  EXPECT_EQ(engine_.OrderDesk().InsertStockOrder(buy), 1);

  StockOrderInsert_s sell;
  sell.buyOrSell = 2;
  sell.code = "A'B";
  sell.price = 0;
  sell.quantity = 2;
  sell.avgBuyPrice = 0;
  sell.profitRate = -1.25;
  sell.simulation = 1;
  sell.creditFlag = 1;
  EXPECT_EQ(engine_.OrderDesk().InsertStockOrder(sell), 2);

  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 2);
  EXPECT_EQ(rows[0].idx, 1);
  EXPECT_STREQ(rows[0].base_date, "2025-03-04");
  EXPECT_STREQ(rows[0].code, "005930");
  // buyOrSell decides which count takes the quantity: 1 fills buy_cnt, and 2 fills sell_cnt, as
  // the second row shows.
  EXPECT_DOUBLE_EQ(rows[0].buy_cnt, 3);
  EXPECT_DOUBLE_EQ(rows[0].sell_cnt, 0);
  // invest_money is price times quantity for the buy: 61000 × 3 = 183000; the sell at price 0
  // gives 0.
  EXPECT_DOUBLE_EQ(rows[0].invest_money, 183000);
  EXPECT_DOUBLE_EQ(rows[0].buy_price, 61000);
  EXPECT_DOUBLE_EQ(rows[0].sell_price, 0);
  EXPECT_EQ(rows[0].is_auto_trade, 1);
  EXPECT_EQ(rows[0].buy_or_sell, 1);
  EXPECT_STREQ(rows[1].code, "A'B");
  EXPECT_DOUBLE_EQ(rows[1].buy_cnt, 0);
  EXPECT_DOUBLE_EQ(rows[1].sell_cnt, 2);
  EXPECT_DOUBLE_EQ(rows[1].invest_money, 0);
  EXPECT_DOUBLE_EQ(rows[1].profit_rate, -1.25);
  EXPECT_EQ(rows[1].is_simulation, 1);
  EXPECT_EQ(rows[1].is_credit_loan, 1);

  // The texts the read-back record does not carry.
  sqlite3_stmt* st = nullptr;
  // These columns have no field in StockOrderRecord_s, so they are read with plain SQL.
  ASSERT_EQ(sqlite3_prepare_v2(engine_.OrderDesk().DataDb(),
                               "SELECT user_idx, reg_date, mod_date, auto_eq_name, comment, "
                               "base_year FROM WX_STOCK_ORDER WHERE idx = 1",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "2025-03-04 10:11:12");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "2025-03-04 10:11:12");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), "봉's 규칙");
  // comment was never set on the insert, so it is stored as an empty text.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), "");
  EXPECT_EQ(sqlite3_column_int(st, 5), 2025);
  sqlite3_finalize(st);
}

TEST_F(OrderTable, ReadBackCutsLongCodesAndAReopenedFileKeepsCounting) {
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DbPath()), 1);
  StockOrderInsert_s order;
  order.code = std::string(40, 'X');
  EXPECT_EQ(engine_.OrderDesk().InsertStockOrder(order), 1);
  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 1);
  // Forty 'X' characters come back as 31, the most the record's code keeps.
  EXPECT_EQ(std::string(rows[0].code), std::string(31, 'X'));

  // A second engine opens the existing file; the table is kept, so idx goes on at 2 and both rows
  // are read back.
  CPelomarEngine again(nullptr);
  ASSERT_EQ(again.OrderDesk().OpenDataDb(DbPath()), 1);
  EXPECT_EQ(again.OrderDesk().InsertStockOrder(order), 2);
  rows.clear();
  EXPECT_EQ(again.OrderDesk().ReadStockOrders(&rows), 2);
}

// The sell worker, the order worker and a second program on the same file record at once:
// every order gets its own idx and none is lost.
TEST_F(OrderTable, OrdersRecordedAtOnceEachKeepTheirOwnIdx) {
  // Two engines open one file, and two of the three threads share engine_, so inserts race both
  // within one connection and between connections.
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DbPath()), 1);
  CPelomarEngine other(nullptr);
  ASSERT_EQ(other.OrderDesk().OpenDataDb(DbPath()), 1);
  constexpr int kEach = 60;
  const auto record = [](CPelomarEngine* engine, const char* code) {
    StockOrderInsert_s order;
    order.code = code;
    order.quantity = 1;
    for (int i = 0; i < kEach; ++i) engine->OrderDesk().InsertStockOrder(order);
  };
  std::thread sellWorker(record, &engine_, "A");
  std::thread orderWorker(record, &engine_, "B");
  std::thread secondProgram(record, &other, "C");
  sellWorker.join();
  orderWorker.join();
  secondProgram.join();
  // UnrecordedOrders counts inserts that failed; zero on both sides means none of the 180 failed.
  EXPECT_EQ(engine_.OrderDesk().UnrecordedOrders(), 0);
  EXPECT_EQ(other.OrderDesk().UnrecordedOrders(), 0);
  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 3 * kEach);
  std::set<int> ids;
  for (const StockOrderRecord_s& row : rows) ids.insert(row.idx);
  // 180 distinct ids whose largest is 180 means no idx was given twice.
  EXPECT_EQ(ids.size(), rows.size());
  EXPECT_EQ(*ids.rbegin(), 3 * kEach);
}

TEST_F(OrderTable, AFolderThatCannotHoldTheFileOpensNothing) {
  std::string problem;
  // The parent folders do not exist and are not made, so opening fails and problem receives
  // SQLite's message.
  EXPECT_EQ(engine_.OrderDesk().OpenDataDb(folder_.Path() + "missing/sub/data.db", &problem), 0);
  EXPECT_EQ(engine_.OrderDesk().DataDb(), nullptr);
  EXPECT_EQ(problem, "unable to open database file");
}

TEST_F(OrderTable, ADamagedFileOpensNothingAndSaysWhy) {
  // A real order database whose table pages are then overwritten.
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DbPath()), 1);
  StockOrderInsert_s order;
  order.code = std::string(200, 'C');
  // 200 rows with 200-character codes make the file grow well past the 8192 bytes that the damage
  // cases keep or overwrite.
  for (int i = 0; i < 200; ++i) ASSERT_GT(engine_.OrderDesk().InsertStockOrder(order), 0);
  // A TRUNCATE checkpoint copies the write-ahead log into the main file, so the bytes read below
  // hold every row.
  sqlite3_exec(engine_.OrderDesk().DataDb(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
               nullptr);
  CPelomarEngine reader(nullptr);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"no database", [](std::string& bytes) { bytes.assign(8192, 'x'); }},
      {"damaged pages",
       [](std::string& bytes) {
         // The header and first 8192 bytes stay intact while 300 bytes after them are overwritten,
         // so only table content is damaged.
         for (size_t i = 8192; i < 8192 + 300 && i < bytes.size(); ++i) bytes[i] = '\x55';
       }},
  };
  std::ifstream in(DbPath(), std::ios::binary);
  const std::string intact((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = intact;
    c.damage(bytes);
    // Each case writes its damaged copy to a separate path, truncating the last one, so DbPath()
    // stays intact for the next case.
    const std::string path = folder_.Path() + "damaged.db";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string problem;
    CPelomarEngine engine(nullptr);
    EXPECT_EQ(engine.OrderDesk().OpenDataDb(path, &problem), 0);
    EXPECT_EQ(engine.OrderDesk().DataDb(), nullptr);
    EXPECT_FALSE(problem.empty());
  }
}

TEST_F(OrderTable, AnOrderThatCannotBeRecordedIsReportedToTheUser) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  StockOrderInsert_s order;
  order.code = "005930";
  order.buyOrSell = 2;
  order.price = 70000;
  order.quantity = 3;
  // Without a connection, and with one that refuses the write.
  EXPECT_EQ(engine.OrderDesk().InsertStockOrder(order), 0);
  ASSERT_EQ(engine.OrderDesk().OpenDataDb(DbPath()), 1);
  // query_only lets the open succeed but makes every write fail with a readonly error.
  sqlite3_exec(engine.OrderDesk().DataDb(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  EXPECT_EQ(engine.OrderDesk().InsertStockOrder(order), 0);

  // Both failed inserts, the one without a connection and the refused one, are counted.
  EXPECT_EQ(engine.OrderDesk().UnrecordedOrders(), 2);
  // Each logged line starts with the order's code, side (매도 for buyOrSell 2) and price x quantity,
  // then gives the reason in parentheses.
  const std::wstring head =
      L"주문이 주문 DB(data.db)에 기록되지 않았습니다: 005930 매도 70000 x 3\n(";
  ASSERT_EQ(window.notices.size(), 2u);
  for (const HostNotice& notice : window.notices) {
    EXPECT_EQ(notice.kind, 4);
    EXPECT_EQ(notice.text, L"주문 기록 실패");
  }
  std::vector<std::wstring> reported;
  for (const std::wstring& line : window.Logs())
    if (line.rfind(head, 0) == 0) reported.push_back(line);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], head + L"the order database is not open)");
  // The second reason carries SQLite's readonly message; on failure the line is printed as UTF-8.
  EXPECT_NE(reported[1].find(L"readonly"), std::wstring::npos) << WideToUtf8(reported[1]);
}

}  // namespace

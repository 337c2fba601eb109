// The importer of the server's automatic-trade history into WX_STOCK_ORDER_A.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <map>
#include <string>

#include "plugin/view/engine/lists/AutoTradeHistory.h"

namespace {

// tm_isdst = -1 lets mktime decide daylight saving, so the result is local midnight of the given
// date.
time_t LocalTime(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Builds one history record as the importer reads it. eq-idx is always 7, the one key conditions_
// holds, and it is left out when withEq is false.
std::string Record(const std::string& code, const std::string& date, const std::string& buy,
                   const std::string& sell, int side, const std::string& eqName = "급등",
                   bool withEq = true) {
  std::string r = "{\"nth\":\"1\",\"code\":\"" + code + "\",\"title\":\"x\",\"date\":\"" + date +
                  "\",\"buy-price\":\"" + buy + "\",\"sell-price\":\"" + sell + "\",";
  if (withEq) r += "\"eq-idx\":\"7\",";
  r += "\"eq-name\":\"" + eqName + "\",\"buy-or-sell\":\"" + std::to_string(side) + "\"}";
  return r;
}

class AutoTradeHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db_); }

  AutoTradeImport_s Import(const std::string& text, bool pair = true) {
    // All calls in a test share the same in-memory database and the fixed "now" of 2024-03-11, so
    // rows from earlier imports stay available for pairing.
    return ImportAutoTradeHistory(db_, text, pair, 77, lookup_, &conditions_, now_);
  }
  // One column of the rows of a code and side, as text ("" for null).
  std::string Column(const char* column, const char* code, int side) {
    const std::string sql = std::string("SELECT ") + column +
                            " FROM WX_STOCK_ORDER_A WHERE code=? AND buy_or_sell=? ORDER BY rowid";
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_text(s, 1, code, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, side);
    std::string out;
    bool first = true;
    // Values are joined with "|" in rowid order, and a null becomes "", so "1|3" means the first
    // row is 1 and the second is 3.
    while (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      if (!first) out += "|";
      first = false;
      out += text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(s);
    return out;
  }
  int Rows() {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM WX_STOCK_ORDER_A", -1, &s, nullptr);
    // The count is -1 if the query yields no row.
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
  }

  sqlite3* db_ = nullptr;
  time_t now_ = LocalTime(2024, 3, 11);
  std::map<int, std::wstring> conditions_{{7, L"급등"}};
  // Only two codes are listed. Any other code makes the lookup return false, which the importer
  // treats as a reason to skip the record.
  HistoryStockLookup lookup_ = [](const std::string& code, HistoryStock_s* out) {
    static const std::map<std::string, HistoryStock_s> listed = {
        {"005930", {L"삼성전자", 71000}}, {"000001", {L"Tom's \"Co\"", 1000}}};
    auto found = listed.find(code);
    if (found == listed.end()) return false;
    *out = found->second;
    return true;
  };
};

TEST_F(AutoTradeHistoryTest, ASaleIsPairedWithItsBuy) {
  const AutoTradeImport_s done = Import(Record("005930", "2024-03-01", "70000", "0", 1) +
                                        Record("005930", "2024-03-04", "0", "77000", 2));
  EXPECT_EQ(done.inserted, 2);
  EXPECT_EQ(done.paired, 1);
  // The paired buy gets is_sold 3, and its profit is (77000 − 70000) / 70000 × 100 = 10.0.
  EXPECT_EQ(Column("is_sold", "005930", 1), "3");
  EXPECT_EQ(Column("sell_price", "005930", 1), "77000.0");
  EXPECT_EQ(Column("profit_rate", "005930", 1), "10.0");
  // Both day counts match counting both end days: the 1st to the 4th gives 4 days held, and the
  // 1st to "now" on the 11th gives 11.
  EXPECT_EQ(Column("keep_days", "005930", 1), "4");
  EXPECT_EQ(Column("spent_days", "005930", 1), "11");
  EXPECT_EQ(Column("sell_date", "005930", 1), "2024-03-04");
  // The sale row keeps no buy date. Its title and current price come from the lookup.
  EXPECT_EQ(Column("buy_date", "005930", 2), "");
  EXPECT_EQ(Column("title", "005930", 2), "삼성전자");
  EXPECT_EQ(Column("cur_price", "005930", 2), "71000.0");
}

TEST_F(AutoTradeHistoryTest, BadRecordsAreSkippedAndValuesAreBound) {
  // The condition name is bound as a value rather than spliced into SQL. A row count of 1
  // afterwards shows the table still exists.
  const std::string injected = "a'); DROP TABLE WX_STOCK_ORDER_A;--";
  const AutoTradeImport_s done = Import(
      Record("005930", "2024-03-01", "70000", "0", 1, "x", false) +  // no eq-idx
      Record("999999", "2024-03-01", "70000", "0", 1) +              // not listed
      Record("005930", "2024-03-01", "7e", "0", 1) +                 // not a price
      Record("005930", "2024-13-45", "70000", "0", 1) +              // not a date
      "{\"nth\":\"9\",\"code\":\"005930\"" + std::string(2100, ' ') + "}" +  // too long
      Record("000001", "2024-03-02", "1000", "0", 1, injected));
  EXPECT_EQ(done.inserted, 1);
  // Five records are skipped: one without eq-idx, one unlisted code, one bad price, one bad date,
  // and one record over the length limit.
  EXPECT_EQ(done.skipped, 5);
  EXPECT_EQ(Rows(), 1);
  // A quote in the stock's name and in the condition's name is stored as it is.
  EXPECT_EQ(Column("title", "000001", 1), "Tom's \"Co\"");
  EXPECT_EQ(Column("auto_eq_name", "000001", 1), injected);
}

TEST_F(AutoTradeHistoryTest, OnlySalesArePairedAndOnlyWithABoughtPrice) {
  // A buy at price 0 is no partner; a later buy does not touch the earlier buy.
  Import(Record("005930", "2024-03-01", "0", "0", 1) + Record("005930", "2024-03-02", "70000", "0", 1));
  EXPECT_EQ(Column("is_sold", "005930", 1), "1|1");
  AutoTradeImport_s done = Import(Record("005930", "2024-02-01", "0", "75000", 2));
  // The sale on 02-01 comes before both buys, so it finds no partner.
  EXPECT_EQ(done.paired, 0);  // no buy on or before the sale
  done = Import(Record("005930", "2024-03-05", "0", "63000", 2));
  EXPECT_EQ(done.paired, 1);
  EXPECT_EQ(Column("is_sold", "005930", 1), "1|3");
  // The 63000 sale pairs with the 70000 buy on 03-02, giving (63000 − 70000) / 70000 = −10.0. The
  // zero-price buy keeps a null rate.
  EXPECT_EQ(Column("profit_rate", "005930", 1), "|-10.0");
  // An unknown condition is logged.
  conditions_.clear();
  done = Import(Record("005930", "2024-03-06", "70000", "0", 1, "새조건"));
  // With the conditions map empty, eq-idx 7 has no name. Each such record adds one line naming the
  // index, the record's name and its code.
  EXPECT_EQ(done.missingConditions, "7(새조건) eq is null (code 005930)\r\n");
}

TEST(AutoTradeRecordsTest, RecordsAreCutAtTheirStartAndEnd) {
  int tooLong = 0;
  // A second record start makes a second piece even though that record is unfinished.
  EXPECT_EQ(CutAutoTradeRecords("{\"nth\":\"1\",\"code\":\"A\"}{\"nth\":\"2\"", &tooLong).size(),
            2u);
  // Text with no record start comes back as one piece, and an empty text gives no pieces.
  EXPECT_EQ(CutAutoTradeRecords("no record start at all").size(), 1u);
  EXPECT_EQ(CutAutoTradeRecords("").size(), 0u);
  const AutoTradeRecord_s r = ReadAutoTradeRecord("\"code\":\"A1\",\"eq-name\":\"x");
  EXPECT_EQ(r.code, "A1");
  EXPECT_EQ(r.eqName, "");  // no closing quote
}

}  // namespace

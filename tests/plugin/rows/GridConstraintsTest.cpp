/*
 * Checks the functions that fill a column's option list. Each filler clears the old entries and
 * adds its fixed value and label pairs in a set order. It sets allowEdit from its first flag and
 * comboButton from its second, and returns the result given in the table. Every filler returns 0
 * for a null target. The account filler and GfxFillBrokerConstraintsAt first look up a column by
 * item number in a grid: for a missing grid or column the account filler returns 0 and the broker
 * filler returns -1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/FilteredStockRecord.h"
#include "plugin/rows/GridConstraints.h"
#include "plugin/rows/StockBuyItemRecord.h"

namespace {

using orv::ui::CMyReportCtrl;
using orv::ui::CReportEditOptions;
using orv::ui::OptionEntry;

// Flattens a list into value and label pairs in list order, so any change of order or any
// duplicate shows in a comparison.
std::vector<std::pair<int64_t, std::wstring>> Entries(const CReportEditOptions& o) {
  std::vector<std::pair<int64_t, std::wstring>> out;
  for (const OptionEntry& e : o.constraints.Entries()) out.emplace_back(e.value, e.label);
  return out;
}

using Filler = int (*)(CReportEditOptions*, BOOL, BOOL);

// Adapts the four-argument watch kind filler to the Filler shape. A last argument of 0 gives the
// full eight-entry list.
int WatchKindFull(CReportEditOptions* o, BOOL a, BOOL b) {
  return GfxFillWatchKindConstraints(o, a, b, 0);
}
// A last argument of 1 gives the three-entry list.
int WatchKindSimple(CReportEditOptions* o, BOOL a, BOOL b) {
  return GfxFillWatchKindConstraints(o, a, b, 1);
}

// One table row: the filler, the value it must return and its exact entries in order.
struct FillerCase {
  const char* name;
  Filler fill;
  int result;
  std::vector<std::pair<int64_t, std::wstring>> entries;
};

// 100 comes first, labelled as the full sale, then 95 down to 5 in steps of 5, which makes 20
// entries.
std::vector<std::pair<int64_t, std::wstring>> SellRatios() {
  std::vector<std::pair<int64_t, std::wstring>> out{{100, L"0.전량매도"}};
  for (int r = 95; r >= 5; r -= 5) out.emplace_back(r, std::to_wstring(r) + L"%매도");
  return out;
}

TEST(GridConstraints, EveryFillerGivesItsExactList) {
  const FillerCase cases[] = {
      {"alarm",
       GfxFillAlarmConstraints,
       4,
       {{1, L"알람없음"}, {3, L"상승알람"}, {2, L"하락알람"}, {4, L"상승+하락알람"}}},
      {"broker",
       GfxFillBrokerConstraints,
       6,
       {{1, L"키움증권"},
        {2, L"LS증권"},
        {11, L"DB증권"},
        {14, L"한국투자증권"},
        {9, L"업비트"},
        {8, L"빗썸"}}},
      {"algorithm", GfxFillAlgorithmConstraints, 2, {{1, L"Envelope-1"}, {2, L"PSAR"}}},
      {"market",
       GfxFillMarketConstraints,
       12,
       {{49, L"1:코스피"},
        {50, L"2:코스닥"},
        {51, L"3:ELW"},
        {52, L"4:ETN"},
        {56, L"8:ETF"},
        {57, L"9:해외선물"},
        {68, L"D:DOW-JONES"},
        {65, L"A:AMEX"},
        {78, L"N:NASDAQ"},
        {72, L"H:HONGKONG"},
        {98, L"b:코인(KRW)"},
        {66, L"B:코인(BTC)"}}},
      {"nation",
       GfxFillNationConstraints,
       7,
       {{1, L"KR"},
        {2, L"US"},
        {3, L"EU"},
        {4, L"CHN"},
        {5, L"JPN"},
        {9, L"KR.COIN"},
        {10, L"KR.COIN2"}}},
      {"clear", GfxClearConstraints, 0, {}},
      {"watch kind simple", WatchKindSimple, 3, {{0, L""}, {1, L"매수"}, {2, L"매도"}}},
      {"watch kind",
       WatchKindFull,
       8,
       {{0, L""},
        {1, L"매수 희망"},
        {2, L"매도 감시 : 보유 종목"},
        {20, L"매도 감시 : 금일 매수"},
        {5, L"매도 감시(해외) : 해외 종목"},
        {21, L"매도 감시(해외) : 해외 매수"},
        {3, L"주문"},
        {4, L"체결"}}},
      {"buy state", GfxFillBuyStateConstraints, 3, {{0, L""}, {1, L"매수 진행중"}, {2, L"완료"}}},
      {"trade side",
       GfxFillTradeSideConstraints,
       4,
       {{0, L""}, {1, L"매수"}, {2, L"매도"}, {3, L"매수+매도"}}},
      {"trade side 2",
       GfxFillTradeSideConstraints2,
       4,
       {{0, L""}, {1, L"매수"}, {2, L"매도"}, {3, L"매수+매도"}}},
      {"member level",
       GfxFillMemberLevelConstraints,
       4,
       {{0, L""}, {1, L"1. 현재 회원"}, {2, L"2. 예정 회원"}, {4, L"3. 경과 회원"}}},
      {"sell ratio", GfxFillSellRatioConstraints, 0, SellRatios()},
  };
  for (const FillerCase& c : cases) {
    CReportEditOptions options;
    // 777 is in no list, so seeing it after a fill would show that the old entries were kept.
    options.constraints.Add(777, L"stale");  // refilling replaces what was there
    options.allowEdit = false;
    options.comboButton = false;
    // Both flags start false, so a fill with both set to 1 visibly turns each of them on.
    EXPECT_EQ(c.fill(&options, 1, 1), c.result) << c.name;
    EXPECT_EQ(Entries(options), c.entries) << c.name;
    EXPECT_TRUE(options.allowEdit) << c.name;
    EXPECT_TRUE(options.comboButton) << c.name;
    // Turning the first flag off clears allowEdit and leaves the list unchanged.
    EXPECT_EQ(c.fill(&options, 0, 1), c.result) << c.name;
    EXPECT_FALSE(options.allowEdit) << c.name;
    EXPECT_EQ(Entries(options), c.entries) << c.name;  // no duplicates on a second fill
    // A null target gives 0 for every filler, whatever that filler's usual result is.
    EXPECT_EQ(c.fill(nullptr, 1, 1), 0) << c.name;
  }
  EXPECT_EQ(SellRatios().size(), 20u);
}

struct AccountGrid : ::testing::Test {
  CMyReportCtrl grid;
  // The accounts as the engine hands them over: key and label, in the account map's order.
  std::vector<std::pair<uint32_t, std::wstring>> accounts = {
      {0x1201, L"alpha"}, {0x3402, L"Bravo"}, {0x5603, L"charlie"}};

  // The buy-item layout has columns for items 2 and 4 but none for 99, which the tests below rely
  // on.
  AccountGrid() { grid.InitColumns(std::string_view(kStockBuyItemGridLayout)); }
};

// The entries keep the vector's order and use each key as the value, with no sorting by label. The
// second fill, with both flags 0, leaves a single entry and turns allowEdit off.
TEST_F(AccountGrid, AccountChoicesListEveryAccountInTheGivenOrder) {
  EXPECT_EQ(GfxFillAccountConstraints(&grid, 2, accounts, 1, 1), 3);
  const auto* options = &grid.FindColumnByItem(2)->editOptions;
  EXPECT_EQ(Entries(*options), (std::vector<std::pair<int64_t, std::wstring>>{
                                   {0x1201, L"alpha"}, {0x3402, L"Bravo"}, {0x5603, L"charlie"}}));
  EXPECT_TRUE(options->allowEdit);

  // A second fill replaces the choices.
  EXPECT_EQ(GfxFillAccountConstraints(&grid, 2, {{0x1201, L"alpha"}}, 0, 0), 1);
  EXPECT_EQ(grid.FindColumnByItem(2)->editOptions.constraints.Size(), 1u);
  EXPECT_FALSE(grid.FindColumnByItem(2)->editOptions.allowEdit);
}

TEST_F(AccountGrid, MissingColumnsAddNothing) {
  EXPECT_EQ(GfxFillAccountConstraints(&grid, 99, accounts, 1, 1), 0);
  EXPECT_EQ(GfxFillAccountConstraints(nullptr, 2, accounts, 1, 1), 0);
  EXPECT_EQ(GfxFillBrokerConstraintsAt(&grid, 99, 1, 1), -1);
  EXPECT_EQ(GfxFillBrokerConstraintsAt(nullptr, 2, 1, 1), -1);
  // With a column found, the broker filler returns its 6 entries, and a second flag of 0 turns
  // comboButton off.
  EXPECT_EQ(GfxFillBrokerConstraintsAt(&grid, 4, 1, 0), 6);
  EXPECT_EQ(grid.FindColumnByItem(4)->editOptions.constraints.Size(), 6u);
  EXPECT_FALSE(grid.FindColumnByItem(4)->editOptions.comboButton);
}

}  // namespace

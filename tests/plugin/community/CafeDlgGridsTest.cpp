// The cafe dialog's grids and their fillers: the cafe picker and column, and the
// recommended-stock rows, which hold their stocks' keys.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/rows/CafeStockRecord.h"
#include "plugin/rows/ClientRecords.h"
#include "plugin/rows/GridConstraints.h"

namespace {

using orv::ui::CMyReportCtrl;

CafeRecordPtr Cafe(int32_t index, const wchar_t* title) {
  auto cafe = std::make_shared<CafeRecord_s>();
  cafe->cafeIndex = index;
  cafe->title = title;
  return cafe;
}

// A recommended stock as a cafe download hands it over (the master lists leave the nation byte
// at 0).
CafeRecStock_s RecStock(const wchar_t* code, const wchar_t* name, uint8_t approved,
                        char market = '1', int8_t nation = 0, uint8_t marketKind = 1) {
  CafeRecStock_s stock;
  stock.market = marketKind;
  stock.marketLetter = market;
  stock.nation = nation;
  stock.code = code;
  stock.name = name;
  stock.approved = approved;
  return stock;
}

// "code name No" of each row of a grid, in row order.
std::vector<std::wstring> Rows(CMyReportCtrl& grid) {
  std::vector<std::wstring> rows;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    auto* row = grid.GetRecord(i);
    rows.push_back(row->GetItemCaption(CCafeStockRecord::kColCode) + L" " +
                   row->GetItemCaption(CCafeStockRecord::kColName) + L" " +
                   row->GetItemCaption(CCafeStockRecord::kColNo));
  }
  return rows;
}

class CafeDlgGridsTest : public ::testing::Test {
 protected:
  CCafeDlgGrids& G() { return grids; }

  // By code, as the downloads list them.
  const std::vector<CafeRecStock_s> stocks = {RecStock(L"000660", L"SK하이닉스", 0),
                                              RecStock(L"005930", L"삼성전자", 1),
                                              RecStock(L"AAPL", L"애플", 1, 'N', 0, 2)};
  CCafeDlgGrids grids;
};

TEST_F(CafeDlgGridsTest, GridsAreMadeWithTheirLayoutsFrozenColumnsAndOptionLists) {
  const struct {
    CMyReportCtrl* grid;
    int id, columns;
  } cases[] = {{&G().InterestGrid(), 2255, 33}, {&G().ExpertGrid(), 1330, 33},
               {&G().MemberGrid(), 1310, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.grid->GetCtrlId(), c.id);
    EXPECT_EQ(c.grid->GetColumnCount(), c.columns) << c.id;
    EXPECT_EQ(c.grid->GetFrozenColumns(), 2) << c.id;
  }
  for (CMyReportCtrl* grid : {&G().InterestGrid(), &G().ExpertGrid()}) {
    EXPECT_EQ(grid->GetColumnEditOptions(8)->constraints.ToText(), L"0:;1:매수;2:매도;3:매수+매도;");
    EXPECT_EQ(grid->GetColumnEditOptions(4)->constraints.Size(), 7u);
  }
  EXPECT_EQ(G().InterestGrid().GetColumnEditOptions(3)->constraints.ToText(),
            L"0:;1:매수 진행중;2:완료;");
  EXPECT_TRUE(G().ExpertGrid().GetColumnEditOptions(3)->constraints.Empty());
  EXPECT_EQ(G().MemberGrid().GetColumnEditOptions(5)->constraints.ToText(),
            L"0:;1:1. 현재 회원;2:2. 예정 회원;4:3. 경과 회원;");
}

TEST_F(CafeDlgGridsTest, GroupFillerListsEveryCafeAndSelectsTheWantedOne) {
  const CafeMap cafes = {{3, Cafe(3, L"주식 카페")}, {7, Cafe(7, L"가치투자")}};
  const struct {
    const char* what;
    int32_t select, selected;
  } cases[] = {{"a listed cafe", 7, 7},
               {"negative keeps the current cafe", -1, 7},
               {"another listed cafe", 3, 3},
               {"a cafe not listed", 9, 0},
               {"negative after none", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(G().FillCafeGroups(cafes, c.select), c.selected);
    EXPECT_EQ(G().CurrentCafe(), c.selected);
    EXPECT_EQ(G().CafePicker().selected, c.selected);
    // Filled again each time, never added to.
    EXPECT_EQ(G().CafePicker().entries.ToText(), L"3:주식 카페;7:가치투자;");
    const auto* column = G().InterestGrid().GetColumnEditOptions(CCafeStockRecord::kColCafe);
    EXPECT_EQ(column->constraints.ToText(), L"3:주식 카페;7:가치투자;");
    EXPECT_TRUE(column->allowEdit);
    EXPECT_FALSE(column->comboButton);
  }
  EXPECT_EQ(G().FillCafeGroups(CafeMap(), 3), 0);
  EXPECT_TRUE(G().CafePicker().entries.Empty());
}

TEST_F(CafeDlgGridsTest, RowFillerRunTwiceGivesTheSameRows) {
  // Rows come in code order, whatever the order handed over.
  EXPECT_EQ(G().FillRecItemRows({stocks[2], stocks[0], stocks[1]}, 7, 0, false), 0);
  const std::vector<std::wstring> first = {L"000660 *** 1", L"005930 삼성전자 2",
                                           L"AAPL 애플 3"};
  EXPECT_EQ(Rows(G().InterestGrid()), first);
  EXPECT_EQ(G().InterestGrid().GetRowCount(), 3);  // populated
  std::vector<uint64_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(G().InterestGrid().GetRecord(i)->GetRecordId());
  G().FillRecItemRows(stocks, 7, 0, false);
  EXPECT_EQ(Rows(G().InterestGrid()), first);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(G().InterestGrid().GetRecord(i)->GetRecordId(), ids[i]);
  EXPECT_TRUE(G().ExpertGrid().GetRecordCount() == 0);

  const int32_t nations[] = {1, 1, 2};
  const wchar_t* const nationLabels[] = {L"KR", L"KR", L"US"};  // as the option list names them
  for (int i = 0; i < 3; ++i) {
    const CafeRecStock_s& stock = stocks[static_cast<size_t>(i)];
    auto* row = dynamic_cast<CCafeStockRecord*>(G().InterestGrid().GetRecord(i));
    ASSERT_NE(row, nullptr);
    // The row holds its stock's key.
    EXPECT_EQ(row->GetStockCode(), stock.code);
    EXPECT_EQ(row->GetStockMarket(), stock.market);
    // A new row: its stock's nation (from its market) and market, the check, "인증" only,
    // values at 0.
    EXPECT_EQ(row->GetOptionsValue(CCafeStockRecord::kColCafe), 7);
    EXPECT_EQ(row->GetOptionsValue(CCafeStockRecord::kColState), 0);
    EXPECT_EQ(row->GetOptionsValue(CCafeStockRecord::kColNation), nations[i]);
    EXPECT_EQ(row->GetItemCaption(CCafeStockRecord::kColNation), nationLabels[i]);
    EXPECT_EQ(row->GetItemCaption(CCafeStockRecord::kColMarket),
              std::wstring(1, stock.marketLetter));
    EXPECT_FALSE(row->GetCheckValue(CCafeStockRecord::kColInterest));
    ASSERT_EQ(row->GetItem(CCafeStockRecord::kColName)->buttons.size(), 1u);
    EXPECT_EQ(row->GetItem(CCafeStockRecord::kColName)->buttons[0].caption, L"인증");
    EXPECT_EQ(row->GetNumberValue(CCafeStockRecord::kColCurPrice), 0);
  }
  EXPECT_EQ(G().InterestGrid().GetRecord(2)->GetItemCaption(CCafeStockRecord::kColCurPrice),
            L"0.0000");
}

TEST(CafeRowNation, TheMarketDecidesElseANationOfTheListElseKR) {
  struct Case {
    uint8_t market;
    int8_t nation;
    int32_t shown;
  };
  const Case cases[] = {
      {1, 0, 1},    // a domestic stock of the master list: KR
      {2, 0, 2},    // overseas: US
      {3, 0, 3},    // the third securities market: EU
      {9, 0, 9},    // a coin in won: KR.COIN
      {10, 0, 10},  // a coin in BTC: KR.COIN2
      {1, 2, 1},    // the market wins over a nation byte
      {0, 5, 5},    // no market: a nation byte of the list is kept
      {0, 0, 1},    // neither: domestic
      {7, 6, 1},    // neither is one of the list's nations
      {0, '3', 1},  // the unlisted mark of the master list is no nation
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListedNationOf(c.market, c.nation), c.shown)
        << "market " << int(c.market) << " nation " << int(c.nation);
}

TEST_F(CafeDlgGridsTest, AStockWhoseRowLeftTheGridGetsANewOne) {
  G().FillRecItemRows(stocks, 7, 0, false);
  ASSERT_TRUE(G().InterestGrid().RemoveRecord(G().InterestGrid().GetRecord(1)));
  // Rows of another kind in the grid are no stock's row.
  G().InterestGrid().AddRecord(new CWX_CLIENTS_Record(ClientValues_s(), false));
  G().FillRecItemRows(stocks, 7, 0, false);
  EXPECT_EQ(G().InterestGrid().GetRecordCount(), 4);
  auto rows = Rows(G().InterestGrid());
  rows.erase(rows.begin() + 2);  // the client row
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"000660 *** 1", L"AAPL 애플 3", L"005930 삼성전자 1"}));
}

TEST_F(CafeDlgGridsTest, NameIsMaskedUnlessApproved) {
  const struct {
    uint8_t approved;
    const wchar_t* name;
  } cases[] = {{1, L"삼성전자"}, {0, L"***"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.approved);
    CCafeDlgGrids grids;
    grids.FillRecItemRows({RecStock(L"005930", L"삼성전자", c.approved)}, 7, 0, false);
    ASSERT_EQ(grids.InterestGrid().GetRecordCount(), 1);
    EXPECT_EQ(grids.InterestGrid().GetRecord(0)->GetItemCaption(CCafeStockRecord::kColName),
              c.name);
  }
}

TEST_F(CafeDlgGridsTest, ClearingEmptiesBothGridsAndTheNextFillNumbersFromOne) {
  G().FillRecItemRows(stocks, 7, 0, false);
  G().ExpertGrid().AddRecord(new CCafeStockRecord(1.0, 1, 7, 2, 1, '1', L"035420", L"NAVER", 1,
                                                  CafeStockValues_s()));
  G().ClearRecGrids();
  EXPECT_EQ(G().InterestGrid().GetRecordCount(), 0);
  EXPECT_EQ(G().ExpertGrid().GetRecordCount(), 0);
  G().FillRecItemRows(stocks, 7, 0, false);
  G().FillRecItemRows(stocks, 7, 0, true);
  EXPECT_EQ(Rows(G().InterestGrid()), (std::vector<std::wstring>{
                                          L"000660 *** 1", L"005930 삼성전자 2", L"AAPL 애플 3"}));
}

// The cafe downloads' results as the dialog's filler receives them.
TEST_F(CafeDlgGridsTest, DownloadsFillTheRowsOfOneCafe) {
  auto snapshot = [](int32_t cafe, std::vector<CafeRecStock_s> recStocks) {
    auto data = std::make_shared<CafeSnapshot_s>();
    data->cafes = std::make_shared<const CafeMap>(CafeMap{{cafe, Cafe(cafe, L"카페")}});
    data->currentCafeIndex = data->recItemsCafe = cafe;
    data->recStocks = std::move(recStocks);
    return CafeSnapshotPtr(data);
  };
  const CafeRecStock_s samsung = RecStock(L"005930", L"삼성전자", 1);
  const CafeRecStock_s hynix = RecStock(L"000660", L"SK하이닉스", 0, '2');
  ICafeFiller& filler = G();
  filler.FillCafeGroups(snapshot(7, {}));
  EXPECT_EQ(G().CurrentCafe(), 7);
  for (int pass = 0; pass < 2; ++pass) {
    filler.FillCafeRows(snapshot(7, {hynix, samsung}));
    EXPECT_EQ(Rows(G().InterestGrid()),
              (std::vector<std::wstring>{L"000660 *** 1", L"005930 삼성전자 2"}));
  }
  EXPECT_EQ(G().InterestGrid().GetRecord(0)->GetItemCaption(CCafeStockRecord::kColMarket), L"2");
  // A stock that left the list keeps its row; another cafe's stocks replace the rows.
  filler.FillCafeRows(snapshot(7, {samsung}));
  EXPECT_EQ(G().InterestGrid().GetRecordCount(), 2);
  filler.FillCafeRows(snapshot(9, {samsung}));
  EXPECT_EQ(Rows(G().InterestGrid()), (std::vector<std::wstring>{L"005930 삼성전자 1"}));
  EXPECT_EQ(G().InterestGrid().GetRecord(0)->GetOptionsValue(CCafeStockRecord::kColCafe), 9);
  filler.SetCafeManagerFlags(1, true);
  EXPECT_EQ(G().ManagerFlag(), 1);
  EXPECT_TRUE(G().ChiefManager());
}

}  // namespace

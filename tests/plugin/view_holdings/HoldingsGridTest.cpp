// Holdings-grid generations on a grid model, fed by the engine's own snapshots: rows found
// again by holding identity, hidden after two missed refreshes, shown again when the holding
// comes back, and never touching the engine's records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/StockRecord.h"
#include "plugin/view/engine/PelomarEngine.h"

namespace {

class HoldingsGridTest : public ::testing::Test {
 protected:
  StockTrade_s* AddHolding(const wchar_t* code, int account, uint8_t kind = 1,
                           int32_t loanDate = 0) {
    Stock_s* stock = GfxAddStockToMap(&engine_.Stocks().Master(), code, 1, 0, 0, nullptr);
    stock->cur_price = 1000;
    auto* h = new StockTrade_s();
    h->stock = stock;
    h->account_no = account;
    h->holding_kind = kind;
    h->loan_date = loanDate;
    h->quantity = 5;
    std::wcsncpy(h->code, code, kStockCodeLen);
    engine_.Stocks().Holdings().emplace(h, static_cast<int>(engine_.Stocks().Holdings().size()));
    return h;
  }
  static HoldingKey_s Key(const StockTrade_s* h) {
    return HoldingKey_s{h->account_no, h->code, h->holding_kind, h->loan_date};
  }
  // What the program does at an account refresh: the engine copies, the grid shows.
  int Refresh() {
    return rows_.RefreshHoldingsGrid(engine_.ViewSnapshots().SnapshotHoldings().rows);
  }

  CPelomarEngine engine_{nullptr};
  orv::ui::CMyReportCtrl grid_;
  CHoldingsGrid rows_{grid_};
};

TEST_F(HoldingsGridTest, RowsKeepTheirIdentityHideAfterTwoMissesAndComeBack) {
  std::vector<std::wstring> log;
  int redraws = 0;
  rows_.SetLogger([&](const std::wstring& line) { log.push_back(line); });
  rows_.SetRedrawRequest([&] { ++redraws; });
  AddHolding(L"005930", 1);
  StockTrade_s* b = AddHolding(L"000660", 1);

  EXPECT_EQ(Refresh(), 2);
  EXPECT_EQ(grid_.GetRecordCount(), 2);
  EXPECT_EQ(grid_.GetFooterRecordCount(), 2);
  EXPECT_EQ(log.front(), L"▶ [UI] 계좌 2개 갱신 시작[1]\n");
  EXPECT_EQ(log.back(), L"▶ [UI] 계좌 2개 갱신 완료\n");
  CRurezOzadoResultRecord* rowB = rows_.RowOf(Key(b));
  ASSERT_NE(rowB, nullptr);
  EXPECT_EQ(rowB->GetStockCode(), L"000660");
  EXPECT_EQ(b->in_grid, 1);

  // b is sold (quantity 0) at one refresh: its row stays; at a second one: hidden.
  b->quantity = 0;
  EXPECT_EQ(Refresh(), 0);
  EXPECT_TRUE(rowB->IsVisible());
  EXPECT_FALSE(rows_.IsHeld(rowB));
  EXPECT_EQ(rows_.RowOf(Key(b)), nullptr);
  EXPECT_EQ(b->in_grid, 0);
  EXPECT_EQ(Refresh(), 0);
  EXPECT_FALSE(rowB->IsVisible());
  EXPECT_EQ(rows_.ShownRows(), 1);

  // Back again: the same row, shown, no new row made.
  b->quantity = 5;
  EXPECT_EQ(Refresh(), 0);
  EXPECT_TRUE(rowB->IsVisible());
  EXPECT_EQ(rows_.RowOf(Key(b)), rowB);
  EXPECT_EQ(b->in_grid, 1);
  EXPECT_EQ(grid_.GetRecordCount(), 2);
  EXPECT_EQ(rows_.Generation(), 4u);
  EXPECT_EQ(redraws, 3) << "added, hidden, shown again";
}

TEST_F(HoldingsGridTest, QuotesReachTheRowsThatAreStillHeld) {
  StockTrade_s* a = AddHolding(L"005930", 1);
  StockTrade_s* b = AddHolding(L"000660", 2);
  Refresh();
  a->stock->cur_price = 71200;
  b->stock->cur_price = 120500;
  const QuotesSnapshot_s quotes = engine_.ViewSnapshots().SnapshotQuotes();
  // b leaves the engine before the window gets round to the quotes: its row keeps its values.
  b->quantity = 0;
  Refresh();
  EXPECT_EQ(rows_.ApplyQuotes(quotes.holdings), 1);
  EXPECT_EQ(rows_.RowOf(Key(a))->GetNumberValue(CRurezOzadoResultRecord::kColCurPrice), 71200);
}

// A quote pass writes what the rules change between account refreshes: a rule that switched
// automatic trading off (or on) shows in the check and its colour, and the step cells (29 계단,
// 31 계단매도) follow the step the holding is on and the sells placed in it.
TEST_F(HoldingsGridTest, QuotesCarryTheAutoTradeCheckAndTheStepCells) {
  StockTrade_s* a = AddHolding(L"005930", 1);
  a->auto_trade = 1;
  Refresh();
  CRurezOzadoResultRecord* row = rows_.RowOf(Key(a));
  ASSERT_NE(row, nullptr);
  struct Case {
    uint8_t autoTrade;
    int32_t curStep;
    double stepOrders;
    bool checked;
    COLORREF back;
    double stairs;
  };
  const Case cases[] = {
      {0, 3, 2, false, kAutoTradeOffBack, 3},
      {1, 4, 0, true, kAutoTradeOnBack, 4},
      {1, -1, 0, true, kAutoTradeOnBack, 0},  // before the first step
  };
  for (const Case& c : cases) {
    a->auto_trade = c.autoTrade;
    a->cur_step = c.curStep;
    a->step_orders = c.stepOrders;
    a->stock->cur_price += 10;
    EXPECT_EQ(rows_.ApplyQuotes(engine_.ViewSnapshots().SnapshotQuotes().holdings), 1);
    EXPECT_EQ(row->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade), c.checked);
    EXPECT_EQ(row->GetItem(CRurezOzadoResultRecord::kColAutoTrade)->backColor, c.back);
    EXPECT_EQ(row->GetNumberValue(kMyItemStairs), c.stairs);
    EXPECT_EQ(row->GetNumberValue(kMyItemStairSells), c.stepOrders);
    EXPECT_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColCurPrice), a->stock->cur_price);
  }
}

// Two credit loans of one stock in one account are two holdings: each gets its row, the row
// names its own loan, and the check, stop-loss and quantity of one loan never reach the other.
TEST_F(HoldingsGridTest, TwoLoansOfOneStockAreTwoRowsThatActOnTheirOwnLoan) {
  StockTrade_s* early = AddHolding(L"005930", 1, 2, 20261201);
  early->quantity = 10;
  StockTrade_s* late = AddHolding(L"005930", 1, 2, 20261205);
  ASSERT_EQ(engine_.Stocks().Holdings().size(), 2u);
  late->auto_trade = 0;
  early->auto_trade = 0;

  EXPECT_EQ(Refresh(), 2);
  EXPECT_EQ(grid_.GetRecordCount(), 2);
  CRurezOzadoResultRecord* rowEarly = rows_.RowOf(Key(early));
  CRurezOzadoResultRecord* rowLate = rows_.RowOf(Key(late));
  ASSERT_NE(rowEarly, nullptr);
  ASSERT_NE(rowLate, nullptr);
  ASSERT_NE(rowEarly, rowLate);
  EXPECT_EQ(rowEarly->GetNumberValue(kMyItemQuantity), 10);
  EXPECT_EQ(rowLate->GetNumberValue(kMyItemQuantity), 5);
  EXPECT_EQ(KeyOf(*rowLate).loanDate, 20261205);
  EXPECT_EQ(KeyOf(*rowEarly).loanDate, 20261201);

  // The user ticks the later loan's check and types its stop-loss: only that loan changes,
  // and the rows keep showing each loan's own state after the next refresh and quote pass.
  CHoldingEdits& edits = engine_.HoldingEditor();
  EXPECT_TRUE(edits.SetHoldingAutoTradeCheck(KeyOf(*rowLate), true).found);
  EXPECT_TRUE(edits.ValidateStopLossRate(KeyOf(*rowLate), 3, 0).found);
  EXPECT_EQ(late->auto_trade, 1);
  EXPECT_EQ(early->auto_trade, 0);
  EXPECT_EQ(late->stop_loss_rate, -3);
  EXPECT_NE(early->stop_loss_rate, -3);
  EXPECT_EQ(edits.HeldQuantity(KeyOf(*rowEarly)), 10);
  EXPECT_EQ(edits.HeldQuantity(KeyOf(*rowLate)), 5);
  Refresh();
  rows_.ApplyQuotes(engine_.ViewSnapshots().SnapshotQuotes().holdings);
  EXPECT_TRUE(rowLate->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  EXPECT_FALSE(rowEarly->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  EXPECT_EQ(rowLate->GetNumberValue(CRurezOzadoResultRecord::kColStopLoss), -3);
}

TEST_F(HoldingsGridTest, AHoldingFreedByTheEngineLeavesTheGridSafely) {
  AddHolding(L"005930", 1);
  Refresh();
  // The balance query dropped and freed it; the grid holds only its copy and the key.
  GfxStockTradeDataMap3Free(&engine_.Stocks().Holdings());
  Refresh();
  Refresh();
  EXPECT_EQ(rows_.ShownRows(), 0);
  EXPECT_EQ(grid_.GetRecordCount(), 1);
}

}  // namespace

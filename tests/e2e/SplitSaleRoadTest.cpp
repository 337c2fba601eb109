// The automatic split sale of a share priced above the split amount, on the road: the signed-in
// user picks "10:10만원씩 분할매도" in the toolbar's 분할 box and ticks the summary row's
// 자동매매 check, answering its question. The held 035420 (four shares bought at 201,000 won) then
// climbs to 262,000 won and falls back to 240,000 won: the fall from its step sells it in splits of
// one share each (a share costs more than one split), never the whole holding in one order. Every
// step is the user's pointer and keys through the X server; the question is the program's real
// message box.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::windows::FindById;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr int kSplitAmountBox = 697;
constexpr int kAllStockWatch = 3453;
// Two sales: the first after the fall, the second once the broker's balance has settled the
// first and the time between two orders of a stock has passed.
constexpr auto kSalesBound = std::chrono::seconds(150);

// The quantities of the sells of 035420 the broker received.
std::vector<double> SalesOf035420(const RoadHost& road) {
  std::vector<double> sales;
  for (const orv::test::RecordedRequest& request :
       road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath)) {
    const std::string& body = request.body;
    if (body.find("\"IsuNo\":\"035420\"") == std::string::npos ||
        body.find("\"BnsTpCode\":\"1\"") == std::string::npos)
      continue;
    const size_t at = body.find("\"OrdQty\":");
    sales.push_back(at == std::string::npos ? -1 : std::atof(body.c_str() + at + 9));
  }
  return sales;
}

std::string Text(const std::vector<double>& sales) {
  std::string text;
  for (double q : sales) text += " " + std::to_string(q);
  return text;
}

}  // namespace

TEST(SplitSaleRoad, AShareAboveTheSplitAmountSellsOneSharePerSplit) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  // Held until the user has switched automatic trading on: then five quotes at 262,000 won
  // (step 13 of the ladder) and the fall to 240,000 won (step 8), where it stays.
  ASSERT_TRUE(
      road.Prepare("035420 262000\n035420 262000\n035420 262000\n035420 262000\n"
                   "035420 262000\n035420 240000\n",
                   &error))
      << error;
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  int row = -1;
  ASSERT_TRUE(road.Until("the holding 035420 in the own-stock grid",
                         [&] { return (row = RowOfCode(own, "035420")) >= 0; }));
  const int splitQtyCol = ColumnTitled(own, L"분할량");
  ASSERT_GE(splitQtyCol, 0);

  // The user picks 10만원 in the 분할 box.
  auto* amount = FindById<wxComboBox>(road.Frame(), kSplitAmountBox);
  ASSERT_NE(amount, nullptr);
  ASSERT_TRUE(road.Until("the 분할 box on screen", [&] { return hands::Reachable(amount); }));
  int tenManWon = -1;
  for (unsigned i = 0; i < amount->GetCount() && tenManWon < 0; ++i)
    if (amount->GetString(i).StartsWith(L"10만원")) tenManWon = static_cast<int>(i);
  ASSERT_GE(tenManWon, 0) << "no 10만원 entry in the 분할 box";
  // Each entry the arrow keys reach is applied at once (the grid is redrawn and the keyboard
  // may leave the box): the user clicks the box again before each key.
  for (int step = 0; step < 20 && amount->GetSelection() != tenManWon; ++step) {
    const int before = amount->GetSelection();
    hands::ClickWindow(amount);
    road.WaitFor(
        [&] {
          for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == amount) return true;
          return false;
        },
        std::chrono::seconds(5));
    hands::Key(before < tenManWon ? "Down" : "Up");
    road.WaitFor([&] { return amount->GetSelection() != before; }, std::chrono::seconds(5));
  }
  ASSERT_TRUE(road.Until("10만원 picked in the 분할 box",
                         [&] { return amount->GetSelection() == tenManWon; }));
  // The holding's row shows its split: one share at a time.
  EXPECT_TRUE(road.Until("the split quantity of 035420 at one share", [&] {
    row = RowOfCode(own, "035420");
    return row >= 0 && CellNumber(own, row, splitQtyCol) == 1.0;
  })) << CellNumber(own, row, splitQtyCol);

  // The user ticks the 자동매매 check of the summary row under the holdings ("전체 주식") and
  // answers yes to the explanation: every holding trades automatically.
  wxGrid* footer = TabGrid(TradingTabs(road.Frame()), 1, true);
  ASSERT_NE(footer, nullptr);
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  auto* watch = FindById<wxCheckBox>(road.Frame(), kAllStockWatch);
  ASSERT_NE(watch, nullptr);
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickCell(footer, 0, autoCol);
    ASSERT_TRUE(road.Until("the question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  ASSERT_TRUE(road.Until("035420 under automatic trading", [&] {
    row = RowOfCode(own, "035420");
    return watch->GetValue() && row >= 0 && own->GetTable()->GetValueAsBool(row, autoCol);
  }));
  row = RowOfCode(own, "035420");
  ASSERT_GE(row, 0);
  EXPECT_EQ(CellNumber(own, row, splitQtyCol), 1.0) << "switching on resized the split";
  RoadScreenshot("-switched-on");

  // The price climbs and falls back: the sales follow, one share each.
  road.Market().HoldMarket(false);
  const bool twoSales = road.WaitFor([&] { return SalesOf035420(road).size() >= 2; }, kSalesBound);
  const std::vector<double> sales = SalesOf035420(road);
  EXPECT_TRUE(twoSales) << "sales of 035420:" << Text(sales);
  for (double q : sales) EXPECT_EQ(q, 1.0) << "sales of 035420:" << Text(sales);
  RoadScreenshot("-sold");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

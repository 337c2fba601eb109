// The view's check box "전종목 감시 ON" on the road: the signed-in user clicks it and answers
// the question with yes, and every holding row trades automatically; a second click unticks it
// without a question and every holding stops trading. The held 035420 then climbs and falls
// back past the step that would sell it, and no order reaches the broker.
// The all-holdings command of a stock's menu in the all-stock grid ("전체 잔고 종목 -> 자동
// 매도(Auto Sell) 등록") switches the holdings the same way: a yes to switch on and the fall sells
// 035420 once over, in the parts of its split and no further, and nothing else; a yes to switch
// off and every holdings row is unticked and the fall sells nothing.
// Every step is the user's pointer through the X server; the questions are the program's real
// message boxes.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/SplitSales.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::windows::FindById;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr int kAllStockWatch = 3453;
// Five quotes at 262,000 won (a high step of the ladder), then the fall to 240,000 won: a sale
// of 035420 while it trades automatically.
constexpr const char* kClimbAndFall =
    "035420 262000\n035420 262000\n035420 262000\n035420 262000\n035420 262000\n"
    "035420 240000\n035420 240000\n035420 240000\n";
// The all-holdings command of the stocks' menu.
constexpr int kAllHoldingsAutoSell = 2220;
// How long the fall may take to show.
constexpr auto kSaleBound = std::chrono::seconds(60);
// How long the whole holding may take to sell: its parts, each after the broker's balance has
// settled the last and the 20 seconds between two orders of a stock have passed.
constexpr auto kPartsBound = std::chrono::seconds(150);
// The time between two orders of a stock, less the millisecond the program's clock rounds off.
constexpr auto kOrderGap = std::chrono::milliseconds(20000 - 1);

// Signs in with the market held until every holding shows its price: the holdings grid in
// *own.
void SignInWithPricedHoldings(RoadHost& road, wxGrid** own) {
  std::string error;
  ASSERT_TRUE(road.Prepare(kClimbAndFall, &error)) << error;
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  wxGrid* grid = *own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(road.Until("the holding 035420 in the own-stock grid",
                         [&] { return RowOfCode(grid, "035420") >= 0; }));
  const int priceCol = ColumnTitled(grid, L"현재가");
  ASSERT_GE(priceCol, 0);
  // Switching on leaves out holdings without a price: the rows wait for their first quotes.
  ASSERT_TRUE(road.Until("every holding priced", [&] {
    for (int row = 0; row < grid->GetNumberRows(); ++row)
      if (!(CellNumber(grid, row, priceCol) > 0)) return false;
    return grid->GetNumberRows() > 0;
  }));
}

bool EveryHoldingRow(wxGrid* own, bool trading) {
  const int autoCol = ColumnTitled(own, L"자동매매");
  for (int row = 0; row < own->GetNumberRows(); ++row)
    if (autoCol < 0 || own->GetTable()->GetValueAsBool(row, autoCol) != trading) return false;
  return own->GetNumberRows() > 0;
}

// The user right-clicks 035420 in the all-stock grid, chooses the all-holdings command and
// answers its question with yes.
void ChooseAllHoldingsCommandInStockList(RoadHost& road) {
  wxNotebook* tabs = TradingTabs(road.Frame());
  wxGrid* list = TabGrid(tabs, 0, false);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(hands::ClickTab(tabs, 0)) << "no header for the all-stock tab";
  ASSERT_TRUE(road.Until("the all-stock tab", [&] { return tabs->GetSelection() == 0; }));
  ASSERT_TRUE(road.Until("the all-stock grid on screen", [&] { return hands::Reachable(list); }));
  const int codeCol = ColumnTitled(list, L"종목코드");
  ASSERT_GE(codeCol, 0);
  int row = 0;
  while (row < list->GetNumberRows() && list->GetCellValue(row, codeCol) != "035420") ++row;
  ASSERT_LT(row, list->GetNumberRows()) << "035420 is not in the all-stock grid";
  const size_t boxes = road.Boxes().size();
  hands::Responder answer;
  answer.AnswerBox("QUESTION", "Return");
  const auto pick = PickRowMenuCommand(list, row, kAllHoldingsAutoSell, codeCol);
  ASSERT_TRUE(road.Until("the all-holdings command chosen and its question answered",
                         [&] { return pick->Done() && answer.Done(); }))
      << "steps not taken: " << testing::PrintToString(pick->Pending())
      << testing::PrintToString(answer.Pending())
      << (pick->Missing() ? " (the command was not in the menu)" : "");
  EXPECT_EQ(road.Boxes().size(), boxes + 1);
}

// The held market runs its climb and fall; the fall shows in the holding's row.
void ReleaseTheFall(RoadHost& road, wxGrid* own) {
  const int priceCol = ColumnTitled(own, L"현재가");
  road.Market().HoldMarket(false);
  ASSERT_TRUE(road.Until(
      "the fall to 240,000 won shown",
      [&] { return CellNumber(own, RowOfCode(own, "035420"), priceCol) == 240000; }, kSaleBound));
}

// The fall, and a few more market passes over the fallen price.
void FallAndPassOverIt(RoadHost& road, wxGrid* own) {
  const int ticksBefore = road.Market().Ticks();
  ASSERT_NO_FATAL_FAILURE(ReleaseTheFall(road, own));
  road.WaitFor([&] { return road.Market().Ticks() >= ticksBefore + 12; }, std::chrono::seconds(30));
}

// The user ticks "전종목 감시 ON" and answers its question with yes: every holding trades.
void TickTheWatchAnsweringYes(RoadHost& road, wxCheckBox* watch, wxGrid* own) {
  ASSERT_TRUE(road.Until("the check box on screen", [&] { return hands::Reachable(watch); }));
  ASSERT_FALSE(watch->GetValue());
  ASSERT_TRUE(EveryHoldingRow(own, false));
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(watch);
    EXPECT_TRUE(road.Until("the question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  ASSERT_TRUE(road.Until("every holding under automatic trading",
                         [&] { return watch->GetValue() && EveryHoldingRow(own, true); }));
}

}  // namespace

TEST(AllStockWatchRoad, TheCheckBoxSwitchesEveryHoldingAndUntickedNoneTrades) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  wxGrid* own = nullptr;
  ASSERT_NO_FATAL_FAILURE(SignInWithPricedHoldings(road, &own));
  auto* watch = FindById<wxCheckBox>(road.Frame(), kAllStockWatch);
  ASSERT_NE(watch, nullptr);
  ASSERT_NO_FATAL_FAILURE(TickTheWatchAnsweringYes(road, watch, own));
  RoadScreenshot("-watch-on");

  // Unticked: no question, and every holding stops trading.
  const size_t boxesBefore = road.Boxes().size();
  hands::ClickWindow(watch);
  ASSERT_TRUE(road.Until("every holding out of automatic trading",
                         [&] { return !watch->GetValue() && EveryHoldingRow(own, false); }));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "unticking asked a question";
  RoadScreenshot("-watch-off");

  // The price climbs and falls back past the step that would sell it: nothing is sold.
  ASSERT_NO_FATAL_FAILURE(FallAndPassOverIt(road, own));
  EXPECT_TRUE(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty())
      << "a holding sold with the watch off";
  EXPECT_TRUE(EveryHoldingRow(own, false));
  EXPECT_FALSE(watch->GetValue());

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

TEST(AllStockWatchRoad, TheStockListsAllHoldingsCommandSwitchesTheHoldingsOnAndTheFallSellsOnce) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  wxGrid* own = nullptr;
  ASSERT_NO_FATAL_FAILURE(SignInWithPricedHoldings(road, &own));
  auto* watch = FindById<wxCheckBox>(road.Frame(), kAllStockWatch);
  ASSERT_NE(watch, nullptr);
  ASSERT_FALSE(watch->GetValue());
  ASSERT_TRUE(EveryHoldingRow(own, false));

  ASSERT_NO_FATAL_FAILURE(ChooseAllHoldingsCommandInStockList(road));
  EXPECT_TRUE(road.Until("every holding under automatic trading",
                         [&] { return watch->GetValue() && EveryHoldingRow(own, true); }));
  RoadScreenshot("-list-command-on");

  // The holding and its split as its row shows them before the fall: the fall sells it in parts.
  const int row = RowOfCode(own, "035420");
  ASSERT_GE(row, 0);
  const double held = CellNumber(own, row, ColumnTitled(own, L"보유수"));
  const double split = CellNumber(own, row, ColumnTitled(own, L"분할량"));
  ASSERT_GT(split, 0);
  ASSERT_LT(split, held) << "035420 would sell in one part";

  // The fall sells the whole holding, a split at a time; a part out of the rule ends the wait.
  ASSERT_NO_FATAL_FAILURE(ReleaseTheFall(road, own));
  DbBrokerPeer& broker = road.Market().Broker();
  const auto sales = [&] { return orv::test::DomesticSalesOf(broker, "035420"); };
  EXPECT_TRUE(road.Until(
      "the whole of 035420 sold in its parts",
      [&] {
        const std::vector<double> parts = sales();
        return orv::test::SumOf(parts) >= held ||
               !orv::test::SplitSaleFault(parts, split, held).empty();
      },
      kPartsBound))
      << orv::test::PartsText(sales());
  // Sold out: the balance takes the holding away, and the market passes over the fallen price
  // that follow sell nothing more.
  EXPECT_TRUE(road.Until(
      "035420 gone from the holdings", [&] { return RowOfCode(own, "035420") < 0; }, kSaleBound));
  const int ticks = road.Market().Ticks();
  EXPECT_TRUE(road.Until(
      "market passes after the sale", [&] { return road.Market().Ticks() >= ticks + 12; },
      std::chrono::seconds(30)));
  const std::vector<double> parts = sales();
  EXPECT_EQ(orv::test::SplitSaleFault(parts, split, held), "");
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.front(), split) << "the first part is not the split";
  EXPECT_EQ(orv::test::SumOf(parts), held) << orv::test::PartsText(parts);
  // Each part only once the time between two orders of a stock has passed since the last: the
  // first part sent again at once would sell the same quantities.
  const auto placed = road.ServedTimes(std::string(" ") + DbBrokerPeer::kDomesticOrderPath + " ");
  EXPECT_EQ(placed.size(), parts.size());
  for (size_t i = 1; i < placed.size(); ++i)
    EXPECT_GE(placed[i] - placed[i - 1], kOrderGap) << "part " << i + 1 << " came too soon";
  // The fall is 035420's alone: no other holding is sold.
  for (const char* other : {"005930", "000660"})
    EXPECT_EQ(orv::test::DomesticSalesOf(broker, other), std::vector<double>()) << other;

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

TEST(AllStockWatchRoad, TheStockListsAllHoldingsCommandSwitchesTheHoldingsOffAndNothingSells) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  wxGrid* own = nullptr;
  ASSERT_NO_FATAL_FAILURE(SignInWithPricedHoldings(road, &own));
  auto* watch = FindById<wxCheckBox>(road.Frame(), kAllStockWatch);
  ASSERT_NE(watch, nullptr);
  ASSERT_NO_FATAL_FAILURE(TickTheWatchAnsweringYes(road, watch, own));

  // The all-holdings command from the all-stock grid, and a yes to switching every holding off
  // (the question says the stop-losses stop too).
  ASSERT_NO_FATAL_FAILURE(ChooseAllHoldingsCommandInStockList(road));
  const std::string question = road.Boxes().empty() ? "" : road.Boxes().back().text;
  EXPECT_NE(question.find("해제하면 손절 매도를 포함한 모든 자동 매도가 멈춥니다"),
            std::string::npos)
      << question;
  EXPECT_TRUE(road.Until("every holdings row unticked",
                         [&] { return !watch->GetValue() && EveryHoldingRow(own, false); }));
  RoadScreenshot("-list-command-off");

  ASSERT_NO_FATAL_FAILURE(FallAndPassOverIt(road, own));
  EXPECT_TRUE(orv::test::DomesticSalesOf(road.Market().Broker(), "035420").empty())
      << "a holding sold after every holding was switched off";
  EXPECT_TRUE(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty());
  EXPECT_TRUE(EveryHoldingRow(own, false));

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

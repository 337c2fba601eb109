// The view's check box "전종목 감시 ON" on the road: the signed-in user clicks it and answers
// the question with yes, and every holding row trades automatically; a second click unticks it
// without a question and every holding stops trading. The held 035420 then climbs and falls
// back past the step that would sell it, and no order reaches the broker. Every step is the
// user's pointer through the X server; the question is the program's real message box.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <chrono>
#include <string>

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

constexpr int kAllStockWatch = 3453;
// Five quotes at 262,000 won (a high step of the ladder), then the fall to 240,000 won: a sale
// of 035420 while it trades automatically.
constexpr const char* kClimbAndFall =
    "035420 262000\n035420 262000\n035420 262000\n035420 262000\n035420 262000\n"
    "035420 240000\n035420 240000\n035420 240000\n";

}  // namespace

TEST(AllStockWatchRoad, TheCheckBoxSwitchesEveryHoldingAndUntickedNoneTrades) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare(kClimbAndFall, &error)) << error;
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(road.Until("the holding 035420 in the own-stock grid",
                         [&] { return RowOfCode(own, "035420") >= 0; }));
  const int autoCol = ColumnTitled(own, L"자동매매");
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(autoCol, 0);
  ASSERT_GE(priceCol, 0);
  // Switching on leaves out holdings without a price: the rows wait for their first quotes.
  ASSERT_TRUE(road.Until("every holding priced", [&] {
    for (int row = 0; row < own->GetNumberRows(); ++row)
      if (!(CellNumber(own, row, priceCol) > 0)) return false;
    return own->GetNumberRows() > 0;
  }));
  const auto everyRow = [&](bool on) {
    for (int row = 0; row < own->GetNumberRows(); ++row)
      if (own->GetTable()->GetValueAsBool(row, autoCol) != on) return false;
    return own->GetNumberRows() > 0;
  };
  auto* watch = FindById<wxCheckBox>(road.Frame(), kAllStockWatch);
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(road.Until("the check box on screen", [&] { return hands::Reachable(watch); }));
  ASSERT_FALSE(watch->GetValue());
  ASSERT_TRUE(everyRow(false));

  // Ticked: the question, then every holding trades.
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(watch);
    EXPECT_TRUE(road.Until("the question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  ASSERT_TRUE(road.Until("every holding under automatic trading",
                         [&] { return watch->GetValue() && everyRow(true); }));
  RoadScreenshot("-watch-on");

  // Unticked: no question, and every holding stops trading.
  const size_t boxesBefore = road.Boxes().size();
  hands::ClickWindow(watch);
  ASSERT_TRUE(road.Until("every holding out of automatic trading",
                         [&] { return !watch->GetValue() && everyRow(false); }));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "unticking asked a question";
  RoadScreenshot("-watch-off");

  // The price climbs and falls back past the step that would sell it: nothing is sold.
  const int ticksBefore = road.Market().Ticks();
  road.Market().HoldMarket(false);
  const int row = RowOfCode(own, "035420");
  ASSERT_TRUE(road.Until("the fall to 240,000 won shown", [&] {
    return CellNumber(own, RowOfCode(own, "035420"), priceCol) == 240000;
  }, std::chrono::seconds(60)));
  // A few more passes over the fallen price.
  road.WaitFor([&] { return road.Market().Ticks() >= ticksBefore + 12; },
               std::chrono::seconds(30));
  EXPECT_TRUE(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty())
      << "a holding sold with the watch off";
  EXPECT_FALSE(own->GetTable()->GetValueAsBool(row, autoCol));
  EXPECT_FALSE(watch->GetValue());

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

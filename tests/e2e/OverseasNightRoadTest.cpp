// Overseas holdings of a domestic log-in at night, on the road: the user, who had foreign
// trading on and a stop-loss of 5 % for new holdings, logs in with the domestic DB account at
// 22:30. The log-in turns the overseas auto-switch on (the toolbar's 1299 shows it), the night
// is the overseas market's, and the account's overseas holding AAPL is read and polled through
// the domestic account. The user ticks its 자동매매 check; its price then falls below the
// stop-loss, and the sale reaches the broker's overseas order path. Every step is the user's
// pointer through the X server; the program's wall clock reads 22:30 from the start (the
// process's time zone is moved there).
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OverseasQuotes.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/StoredSetup.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::ApplePrice;
using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::StoreConfiguration;
using orv::test::WallClockZone;
using orv::test::windows::FindById;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

TEST(OverseasNightRoad, ADomesticLogInAtNightWatchesTheOverseasStopLossAndSells) {
  WallClockZone night(22, 30);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  road.Market().HoldMarket(true);
  ASSERT_TRUE(StoreConfiguration(road.ProgramFolder(), {{"overseas_on", "1"}, {"steps.0", "-5"}}))
      << "the catalogue could not be written";
  // The DB account also holds 4 AAPL bought at $150; the balance reads $155, the overseas
  // quotes $160.
  DbBrokerPeer& broker = road.Market().Broker();
  orv::test::DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = 4;
  apple.avgPrice = 150;
  apple.nowPrice = 155;
  broker.SetOverseasBalance({600, 1000, 1620, 0, 0}, {apple});
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, ApplePrice(160));
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The log-in turned the overseas auto-switch on: the toolbar's check shows it.
  auto* autoSwitch = FindById<wxCheckBox>(road.Frame(), 1299);
  ASSERT_NE(autoSwitch, nullptr);
  EXPECT_TRUE(
      road.Until("the overseas auto-switch shown on", [&] { return autoSwitch->GetValue(); }));

  // The overseas holding is read and polled through the domestic account.
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  const int priceCol = ColumnTitled(own, L"현재가");
  const int autoCol = ColumnTitled(own, L"자동매매");
  const int stopCol = ColumnTitled(own, L"손절기준");
  ASSERT_GE(priceCol, 0);
  ASSERT_GE(autoCol, 0);
  ASSERT_GE(stopCol, 0);
  ASSERT_TRUE(road.Until(
      "AAPL priced by the overseas poll",
      [&] {
        const int row = RowOfCode(own, "AAPL");
        return row >= 0 && CellNumber(own, row, priceCol) == 160;
      },
      std::chrono::seconds(60)))
      << "overseas price inquiries: "
      << road.BrokerRequests(DbBrokerPeer::kOverseasPricePath).size();
  EXPECT_TRUE(road.Until("AAPL's stop-loss at the stored -5 %",
                         [&] { return CellNumber(own, RowOfCode(own, "AAPL"), stopCol) == -5.0; }));
  RoadScreenshot("-overseas-priced");

  // The user ticks the holding's 자동매매 check.
  const auto ticked = [&] {
    return own->GetTable()->GetValueAsBool(RowOfCode(own, "AAPL"), autoCol);
  };
  hands::ClickCell(own, RowOfCode(own, "AAPL"), autoCol);
  // A user whose click left the check empty (on a slow machine it can meet the poll's refresh
  // of the grid) clicks it once more.
  if (!road.WaitFor(ticked, std::chrono::seconds(20))) {
    std::fprintf(stderr, "road: the first click left AAPL's check empty; clicking again\n");
    hands::ClickCell(own, RowOfCode(own, "AAPL"), autoCol);
  }
  ASSERT_TRUE(road.Until("AAPL under automatic trading", ticked));
  EXPECT_TRUE(broker.OrderRequests().empty()) << "sold above its stop-loss";

  // The price falls below the stop-loss: the sale goes to the overseas order path.
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, ApplePrice(140));
  const bool sold = road.Until(
      "the stop-loss sale of AAPL at the broker",
      [&] {
        for (const auto& order : road.BrokerRequests(DbBrokerPeer::kOverseasOrderPath))
          if (order.body.find("AAPL") != std::string::npos) return true;
        return false;
      },
      std::chrono::seconds(90));
  EXPECT_TRUE(sold);
  EXPECT_TRUE(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty())
      << "a domestic holding was sold";
  RoadScreenshot("-overseas-sold");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

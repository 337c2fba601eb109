// Overseas holdings of a domestic log-in at night, on the road: the user, who had foreign
// trading on and a stop-loss of 5 % for new holdings, logs in with the domestic DB account at
// 22:30. The log-in turns the overseas auto-switch on (the toolbar's 1299 shows it), the night
// is the overseas market's, and the account's overseas holding AAPL is read and polled through
// the domestic account. The user ticks its 자동매매 check; its price then falls below the
// stop-loss, and the sale reaches the broker's overseas order path, once. Every step is the
// user's pointer through the X server; the program's wall clock reads 22:30 from the start (the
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
#include "tests/e2e/road/AppleStopLoss.h"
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
  orv::test::HoldApple(broker);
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
  ASSERT_NO_FATAL_FAILURE(orv::test::SeeApplePricedByThePoll(road, own));
  RoadScreenshot("-overseas-priced");

  // The user ticks the holding's 자동매매 check; the price falls below the stop-loss and the
  // sale goes to the broker's overseas order path, once.
  ASSERT_NO_FATAL_FAILURE(orv::test::TickAppleAndSeeItsStopLossSellOnce(road, own));
  RoadScreenshot("-overseas-sold");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

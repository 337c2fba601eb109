// The overseas market chosen by day, on the road: the user, who has foreign trading on, an
// overseas account at DB and a stop-loss of 5 % for new holdings, logs in with the domestic DB
// account at 10:00. He unticks the overseas auto-switch (1299) and picks "US" in the market combo
// (1298): the program logs the overseas account in and trades the overseas market from then on,
// though the clock says morning. The overseas account's holding AAPL is read, priced by the
// overseas poll, and, once the user has ticked its 자동매매 check, sold once through the
// overseas order path when its price falls below the stop-loss. Every step is the user's pointer
// and keys through the X server; the program's wall clock reads 10:00 from the start (the
// process's time zone is moved there).
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/AppleStopLoss.h"
#include "tests/e2e/road/CafeDialogs.h"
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

TEST(OverseasDayRoad, TheUsMarketPickedByDayIsPricedAndItsStopLossSellsOnce) {
  WallClockZone morning(10, 0);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  road.Market().HoldMarket(true);
  // The overseas account is at DB; it logs in with the user's own DB key.
  ASSERT_TRUE(StoreConfiguration(
      road.ProgramFolder(),
      {{"overseas_on", "1"}, {"steps.0", "-5"}, {"acc.overseas.0.broker_id", "11"}}))
      << "the catalogue could not be written";
  DbBrokerPeer& broker = road.Market().Broker();
  broker.SetOverseasBalance({0, 1000, 0, 0, 0}, {});
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, ApplePrice(160));
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The log-in turned the overseas auto-switch on; the user turns it off.
  auto* autoSwitch = FindById<wxCheckBox>(road.Frame(), 1299);
  auto* nation = FindById<wxComboBox>(road.Frame(), 1298);
  ASSERT_NE(autoSwitch, nullptr);
  ASSERT_NE(nation, nullptr);
  ASSERT_TRUE(road.Until(
      "the overseas auto-switch shown on",
      [&] { return autoSwitch->IsShownOnScreen() && autoSwitch->GetValue(); },
      std::chrono::seconds(60)));
  ASSERT_TRUE(road.Until("the overseas auto-switch ready for the pointer",
                         [&] { return hands::ReadyToClick(autoSwitch); }));
  hands::ClickWindow(autoSwitch);
  ASSERT_TRUE(road.Until("the overseas auto-switch off and the market combo enabled",
                         [&] { return !autoSwitch->GetValue() && nation->IsEnabled(); }));

  // The overseas account holds 4 AAPL bought at $150.
  orv::test::HoldApple(broker);

  // The user picks "US" (the third entry) in the market combo.
  ASSERT_TRUE(orv::test::windows::PickInCombo(road, nation, 2));

  // The switch logs the overseas account in; its holding is read and priced by the overseas
  // poll, at ten in the morning.
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_NO_FATAL_FAILURE(orv::test::SeeApplePricedByThePoll(road, own));
  EXPECT_EQ(nation->GetSelection(), 2) << "the combo shows the market in force";
  RoadScreenshot("-overseas-by-day-priced");

  // The user ticks the holding's 자동매매 check; the price falls below the stop-loss and the
  // sale goes to the overseas order path, once.
  ASSERT_NO_FATAL_FAILURE(orv::test::TickAppleAndSeeItsStopLossSellOnce(road, own));
  RoadScreenshot("-overseas-by-day-sold");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

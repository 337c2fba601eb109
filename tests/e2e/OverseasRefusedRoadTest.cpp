// An overseas log-in the broker refuses, on the road: the user, who has foreign trading on, a
// stop-loss of 5 % for new holdings and his DB account both in the domestic slot and in the
// overseas slot (the overseas slot with keys the broker does not know), logs in at 22:30. The
// overseas slot's log-in is refused; the account's overseas holding AAPL is read and polled
// through the domestic log-in all the same. The user ticks its 자동매매 check; its price falls
// below the stop-loss and it is sold once through the broker's overseas order path. Every step
// is the user's pointer through the X server; the program's wall clock reads 22:30 from the
// start (the process's time zone is moved there).
#include <gtest/gtest.h>
#include <wx/grid.h>

#include <chrono>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/AppleStopLoss.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/StoredSetup.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::ApplePrice;
using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::StoreConfiguration;
using orv::test::WallClockZone;
using namespace orv::test::grids;

TEST(OverseasRefusedRoad, TheAccountsUsHoldingShowsPricedAndItsStopLossSellsOnce) {
  WallClockZone night(22, 30);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  road.Market().HoldMarket(true);
  // The overseas slot names the domestic slot's account ("sandbox") with keys the broker
  // refuses.
  ASSERT_TRUE(StoreConfiguration(road.ProgramFolder(), {{"overseas_on", "1"},
                                                        {"steps.0", "-5"},
                                                        {"acc.overseas.0.broker_id", "11"},
                                                        {"acc.overseas.0.account", "sandbox"},
                                                        {"acc.overseas.0.name", "해외"},
                                                        {"acc.overseas.0.app_key", "UNKNOWN-KEY"},
                                                        {"acc.overseas.0.app_secret", "UNKNOWN"}}))
      << "the catalogue could not be written";
  // The account holds 4 AAPL bought at $150; the balance reads $155, the overseas quotes $160.
  DbBrokerPeer& broker = road.Market().Broker();
  orv::test::HoldApple(broker);
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, ApplePrice(160));
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  // The broker refused the overseas slot's keys.
  EXPECT_TRUE(road.Until("the overseas slot's token request refused", [&] {
    for (const auto& request : road.BrokerRequests(DbBrokerPeer::kTokenPath))
      if (request.body.find("UNKNOWN-KEY") != std::string::npos) return true;
    return false;
  }));

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_NO_FATAL_FAILURE(orv::test::SeeApplePricedByThePoll(road, own));
  int appleRows = 0;
  for (int row = 0; row < own->GetNumberRows(); ++row)
    appleRows += own->GetCellValue(row, ColumnTitled(own, L"코드")) == wxString("AAPL") ? 1 : 0;
  EXPECT_EQ(appleRows, 1) << "the holding is shown once";
  RoadScreenshot("-overseas-refused-priced");

  // The user ticks the holding's 자동매매 check; the price falls below the stop-loss and the
  // sale goes to the overseas order path, once.
  ASSERT_NO_FATAL_FAILURE(orv::test::TickAppleAndSeeItsStopLossSellOnce(road, own));
  RoadScreenshot("-overseas-refused-sold");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

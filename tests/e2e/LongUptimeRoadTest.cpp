// A stop-loss on a machine up for weeks, on the road: the program runs with its millisecond tick
// past 2^31 (about 25 days up, where the tick read as a signed number is negative). The user
// types a stop-loss of 1 % into the 삼성전자 row and ticks its 자동매매 check; the price falls
// below it and the sale reaches the broker: a holding never sold has no last sale to wait for.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HoldingSteps.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using namespace orv::test::grids;

namespace {

constexpr const char* kCode = "005930";
// 10 shares at an average of 68,500 won: +3.6 % at the opening 71,000 (the market holds it
// until the user is ready), then -12.4 % at 60,000.
constexpr const char* kScript = "005930 60000\n";
constexpr double kOpening = 71000;
// 25 days of milliseconds: past 2^31.
constexpr const char* kTickOffset = "2160000000";
constexpr auto kStepBound = std::chrono::seconds(60);

}  // namespace

TEST(LongUptimeRoad, AStopLossSellsWithTheTickPast2To31) {
  // The program's tick takes the offset when it is first read: before the host starts.
  setenv("ORV_TICK_OFFSET_MS", kTickOffset, 1);
  ASSERT_GE(orv::win::GetTickCount(), 0x80000000u)
      << "the tick was read before the offset was set: run this road in a process of its own";

  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare(kScript, &error)) << error;
  orv::test::DbHoldingRow samsung;
  samsung.code = std::string("A") + kCode;
  samsung.name = "삼성전자";
  samsung.balanceQty = samsung.ableQty = 10;
  samsung.avgPrice = 68500;
  road.Market().Broker().SetDomesticBalance({}, {samsung});
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(road.Until("the holding's row", [&] { return RowOfCode(own, kCode) >= 0; },
                         kStepBound));
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(priceCol, 0);
  ASSERT_TRUE(road.Until(
      "the held stock's polled price",
      [&] { return CellNumber(own, RowOfCode(own, kCode), priceCol) == kOpening; }, kStepBound));

  // The user types a stop-loss of 1 % into the holding's row and ticks its 자동매매 check.
  ASSERT_TRUE(TypeStopLossAndStartTrading(road, tabs, own, kCode, 1));
  RoadScreenshot("-watched");

  // The price falls below the stop-loss: the sale goes out at the market.
  road.Market().HoldMarket(false);
  const bool sold = road.Until(
      "the stop-loss sale at the broker",
      [&] { return !road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty(); }, kStepBound);
  if (!sold) road.KeepFolders();
  ASSERT_TRUE(sold);
  const auto orders = road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath);
  EXPECT_NE(orders[0].body.find(kCode), std::string::npos) << orders[0].body;
  EXPECT_NE(orders[0].body.find("\"BnsTpCode\":\"1\""), std::string::npos) << "a sell";
  RoadScreenshot("-sold");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  unsetenv("ORV_TICK_OFFSET_MS");
}

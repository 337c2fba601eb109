// The held-stock charts load beside the quotes: the user signs in with 200 holdings, whose
// one-time chart pass takes about a second a stock. While it still loads, the quotes poll and
// the rules watch: the user types a stop-loss of 1 % into the 삼성전자 row and ticks its
// 자동매매 check, the price falls below it, and the stop-loss sale reaches the broker within
// seconds, long before the charts of the 200 holdings have all been asked for.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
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
constexpr int kHoldings = 200;
constexpr auto kStepBound = std::chrono::seconds(30);

}  // namespace

TEST(HeldChartsRoad, AStopLossSellsWithinSecondsOfTheLogInWhileTheChartsOf200HoldingsLoad) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare(kScript, &error)) << error;
  // The account holds the sandbox's 삼성전자 and 199 more stocks of the listing.
  DbBrokerPeer& broker = road.Market().Broker();
  const size_t listed = orv::test::SandboxStocks().size() + kHoldings;
  broker.SetTickerPages(DbBrokerPeer::kDomesticTickerPath,
                        orv::test::ListedTickerPages(static_cast<int>(listed), 100));
  std::vector<orv::test::DbHoldingRow> rows;
  orv::test::DbHoldingRow samsung;
  samsung.code = std::string("A") + kCode;
  samsung.name = "삼성전자";
  samsung.balanceQty = samsung.ableQty = 10;
  samsung.avgPrice = 68500;
  rows.push_back(samsung);
  for (int i = 0; i + 1 < kHoldings; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "A9%05d", i);
    orv::test::DbHoldingRow row;
    row.code = code;
    row.name = "종목" + std::to_string(i);
    row.balanceQty = row.ableQty = 1;
    row.avgPrice = 1000;
    rows.push_back(row);
  }
  broker.SetDomesticBalance({}, rows);
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  const auto loggedIn = RoadHost::Clock::now();

  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(road.Until(
      "the 200 holdings' rows", [&] { return own->GetNumberRows() >= kHoldings; }, kStepBound));
  const int priceCol = ColumnTitled(own, L"현재가");
  const int stopCol = ColumnTitled(own, L"손절기준");
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(priceCol, 0);
  ASSERT_GE(stopCol, 0);
  ASSERT_GE(autoCol, 0);
  // The quotes poll while the charts load: the row shows the polled price.
  ASSERT_TRUE(road.Until("the held stock's polled price", [&] {
    const int row = RowOfCode(own, kCode);
    return row >= 0 && CellNumber(own, row, priceCol) == kOpening;
  }));

  // The user types a stop-loss of 1 % into the holding's row and ticks its 자동매매 check.
  ASSERT_TRUE(TypeStopLossAndStartTrading(road, tabs, own, kCode, 1));
  RoadScreenshot("-watched");

  // The price falls below the stop-loss: the sale goes out at the market.
  road.Market().HoldMarket(false);
  const bool sold = road.Until(
      "the stop-loss sale at the broker",
      [&] { return !road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty(); }, kStepBound);
  const size_t chartsAsked = road.ServedTimes(DbBrokerPeer::kDayChartPath).size();
  const auto soldAfter =
      std::chrono::duration_cast<std::chrono::seconds>(RoadHost::Clock::now() - loggedIn);
  ASSERT_TRUE(sold);
  const auto orders = road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath);
  EXPECT_NE(orders[0].body.find(kCode), std::string::npos) << orders[0].body;
  // The charts were still loading when the sale went out.
  EXPECT_LT(chartsAsked, static_cast<size_t>(kHoldings))
      << "day charts asked before the sale: " << chartsAsked << ", " << soldAfter.count()
      << " s after the log-in";
  RoadScreenshot("-sold");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

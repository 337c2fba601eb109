// The road with the sandbox's Upbit coin account: the real host signs in through its log-in
// dialog (the DB broker's account) and logs in the first coin slot, whose Upbit agent checks the
// keys on the exchange's account list with a signed token. On the account refreshes the agent
// reads the account entry (won and the coin's purchase) and the coin holding from the same list.
// The master-code download reads the exchange's market list, the chart pass asks for the held
// coin's day and minute candles, and the coin quote worker's ticker polls move the coin's price
// in the holdings grid; a held coin the exchange no longer trades, which gets the whole ticker
// request refused, is left out of the polls (the log says so once). The price stays a little
// above the coin's average, so no rule sells it and no order reaches the exchange. The host
// then closes. A second road does the same with the
// Bithumb account holding coins the market list does not name and one of the USDT market.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::ExchangePeer;
using orv::test::RoadHost;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr const char* kScript = "005930 70000\n005930 70000\n";
constexpr auto kStepBound = std::chrono::seconds(20);

// The user brings up the holdings tab to see the coin rows; ORV_ROAD_SCREENSHOT=FILE.png keeps
// a picture of it (the file name ends with `shot`).
void ShowHoldingsTab(RoadHost& road, wxGrid* own, const char* shot) {
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the holdings tab";
  EXPECT_TRUE(road.Until("the holdings tab", [&] { return tabs->GetSelection() == 1; }));
  EXPECT_TRUE(road.Until("the holdings grid on screen", [&] { return hands::Reachable(own); }));
  orv::test::RoadScreenshot(shot);
}

TEST(UpbitRoad, SignInKeyCheckAccountsAndClose) {
  using orv::test::SandboxAccount;
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "upbit"});
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  ExchangePeer& upbit = road.Market().Upbit();
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  auto appLog = [&] { return road.FilesEndingWith("_app_log.csv"); };
  // The account also holds a coin the exchange no longer trades: a ticker request naming it is
  // refused as a whole, which must not keep the other coin's price from its row.
  upbit.SetAccounts({{"KRW", SandboxAccount::kCoinDeposit, 0, 0, "KRW"},
                     {SandboxAccount::kCoin, SandboxAccount::kCoinBalance, 0,
                      SandboxAccount::kCoinAvgPrice, "KRW"},
                     {"LUNA", 10, 0, 100, "KRW"}});

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The key check, with the slot's keys.
  EXPECT_TRUE(wait([&] { return !upbit.RequestsTo(ExchangePeer::kAccountsPath).empty(); }))
      << "the Upbit agent never checked its keys";
  EXPECT_TRUE(wait([&] {
    return appLog().find("[코인] 업비트 로그인/토큰 발급: 성공 (1/)") != std::string::npos;
  })) << "the coin slot's log-in was not logged as a success";

  // The account refresh reads the account list again: the entry and the coin holding.
  EXPECT_TRUE(wait([&] { return upbit.RequestsTo(ExchangePeer::kAccountsPath).size() >= 3; }))
      << "the account refresh did not ask the exchange";
  const std::regex coinBalance("▶ 업비트 잔고 \\[-?[0-9]+\\] \\(국내 : 2, 해외 : 0\\)");
  EXPECT_TRUE(wait([&] { return std::regex_search(appLog(), coinBalance); }))
      << "the Upbit agent's balance did not name the coins";
  // The DB account's three holdings and the two coins reach the holdings rows.
  EXPECT_TRUE(wait([&] { return appLog().find("▶ [UI] 계좌 5개 갱신 완료") != std::string::npos; }))
      << "the coin holdings never reached the holdings rows";

  // The market list, and the held coin's candles for the chart pass.
  EXPECT_TRUE(wait([&] { return !upbit.RequestsTo("/v1/market/all").empty(); }))
      << "the exchange's market list was never read";
  EXPECT_TRUE(wait([&] { return !upbit.RequestsTo("/v1/candles/days").empty(); }))
      << "no day candles asked for";
  EXPECT_TRUE(wait([&] { return !upbit.RequestsTo("/v1/candles/minutes/1").empty(); }))
      << "no minute candles asked for";

  // The ticker polls bring the coin's price to its holdings row, and it moves with the market.
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr) << "no holdings grid";
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(priceCol, 0);
  auto coinPrice = [&] {
    const int row = RowOfCode(own, "KRW-BTC");
    return row >= 0 ? CellNumber(own, row, priceCol) : 0.0;
  };
  double first = 0;
  EXPECT_TRUE(wait([&] { return (first = coinPrice()) > 50000000; }))
      << "the coin's row never showed a ticker price (" << coinPrice() << ")";
  EXPECT_TRUE(wait([&] { return coinPrice() > 50000000 && coinPrice() != first; }))
      << "the coin's price stayed at " << first;
  ShowHoldingsTab(road, own, "-coin");
  const auto tickers = upbit.RequestsTo("/v1/ticker");
  ASSERT_FALSE(tickers.empty());
  EXPECT_NE(tickers.back().Param("markets").find("KRW-BTC"), std::string::npos);
  // The coin no longer traded is left out of the polls, and the log says so once.
  EXPECT_EQ(tickers.back().Param("markets").find("KRW-LUNA"), std::string::npos);
  const std::string dropped = "코인 시세 조회 제외 : KRW-LUNA";
  const std::string log = appLog();
  const size_t said = log.find(dropped);
  EXPECT_NE(said, std::string::npos) << "the log never said the unlisted coin is left out";
  EXPECT_EQ(log.find(dropped, said + 1), std::string::npos) << "said more than once";

  EXPECT_TRUE(upbit.TokenRefusals().empty()) << upbit.TokenRefusals().front();
  EXPECT_TRUE(upbit.RequestsTo(ExchangePeer::kOrdersPath).empty())
      << "an order went out for a coin held at a small profit";
  EXPECT_TRUE(road.Market().Bithumb().Requests().empty());

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  const size_t after = upbit.Requests().size();
  orv::test::PumpEvents(1500);
  EXPECT_EQ(upbit.Requests().size(), after) << "a worker reached the exchange after the close";
  if (testing::Test::HasFailure()) road.KeepFolders();
}

// The road with the sandbox's Bithumb coin account, which also holds a coin the exchange's
// market list does not name (KRW-ADA) and one bought on the USDT market (USDT-SOL), which the
// list names. The coin no logged-in exchange lists is a holding row that is never asked for
// (a request naming it would be refused): the log says so once. The USDT-market coin, whose
// currency the exchange lists no won market for, is priced in its own currency; the won
// market it lacks is never asked for. Prices stay a little above the averages, so no rule
// sells and no order reaches the exchange.
TEST(BithumbRoad, HeldCoinOutsideTheListIsLeftOutAndAUsdtCoinPricedInItsOwnCurrency) {
  using orv::test::ExchangeAccountRow;
  using orv::test::ExchangeTickerRow;
  using orv::test::SandboxAccount;
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "bithumb"});
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  ExchangePeer& bithumb = road.Market().Bithumb();
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  auto appLog = [&] { return road.FilesEndingWith("_app_log.csv"); };
  bithumb.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"},
                      {"KRW-ETH", "이더리움", "Ethereum"},
                      {"KRW-XRP", "리플", "XRP"},
                      {"USDT-SOL", "솔라나", "Solana"}});
  bithumb.SetAccounts({{"KRW", SandboxAccount::kCoinDeposit, 0, 0, "KRW"},
                       {SandboxAccount::kCoin, SandboxAccount::kCoinBalance, 0,
                        SandboxAccount::kCoinAvgPrice, "KRW"},
                       {"ADA", 100, 0, 600, "KRW"},
                       {"SOL", 3, 0, 140, "USDT"}});
  auto ticker = [](const char* market, double price) {
    ExchangeTickerRow t;
    t.market = market;
    t.price = t.open = t.high = t.low = t.prevClose = price;
    return t;
  };
  bithumb.SetTickers({ticker("KRW-BTC", SandboxAccount::kCoinAvgPrice + 20000),
                      ticker("KRW-ETH", 3000000), ticker("KRW-XRP", 700), ticker("KRW-ADA", 600.5),
                      ticker("USDT-SOL", 141)});

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // Three coin holdings: the USDT-market coin is one.
  const std::regex coinBalance("▶ 빗썸 잔고 \\[-?[0-9]+\\] \\(국내 : 3, 해외 : 0\\)");
  EXPECT_TRUE(wait([&] { return std::regex_search(appLog(), coinBalance); }))
      << "the Bithumb agent's balance did not name the three coins";
  EXPECT_TRUE(wait([&] { return appLog().find("▶ [UI] 계좌 6개 갱신 완료") != std::string::npos; }))
      << "the coin holdings never reached the holdings rows";

  EXPECT_TRUE(wait([&] { return !bithumb.RequestsTo("/v1/market/all").empty(); }))
      << "the exchange's market list was never read";

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr) << "no holdings grid";
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(priceCol, 0);
  auto price = [&](const char* code) {
    const int row = RowOfCode(own, code);
    return row >= 0 ? CellNumber(own, row, priceCol) : 0.0;
  };
  EXPECT_TRUE(wait([&] { return price("KRW-BTC") > SandboxAccount::kCoinAvgPrice; }));
  EXPECT_TRUE(wait([&] { return price("USDT-SOL") == 141; }))
      << "the USDT-market coin was not priced in its own currency (" << price("USDT-SOL") << ")";

  ShowHoldingsTab(road, own, "-bithumb");
  // The price polls ask for the USDT-market coin, never for the won market the exchange does
  // not list (the balance may ask for its rate once before the market list is read).
  const auto tickers = bithumb.RequestsTo("/v1/ticker");
  int polls = 0;
  for (const auto& request : tickers) {
    const std::string markets = request.Param("markets");
    if (markets.find("USDT-SOL") == std::string::npos) continue;
    ++polls;
    EXPECT_EQ(markets.find("KRW-USDT"), std::string::npos) << markets;
  }
  EXPECT_GT(polls, 0) << "the USDT-market coin was never polled";
  EXPECT_TRUE(wait([&] {
    return appLog().find("코인 시세 조회 제외 : KRW-ADA (로그인한 거래소 어디에도 없음)") !=
           std::string::npos;
  })) << "the coin no exchange lists was left out without a word";
  EXPECT_GE(RowOfCode(own, "KRW-ADA"), 0) << "the unlisted coin is still a holding row";
  EXPECT_TRUE(bithumb.RequestsTo(ExchangePeer::kOrdersPath).empty())
      << "an order went out for a coin held at a small profit";

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  if (testing::Test::HasFailure()) road.KeepFolders();
}

}  // namespace

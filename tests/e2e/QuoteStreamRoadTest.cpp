// The road of a pushed price: the real host signs in through its log-in dialog against the
// sandbox's DB broker, whose quote stream (secure WebSocket, the sandbox's CA) the program
// connects to after the log-in; the held stocks are subscribed one by one, and once the broker
// stops answering price inquiries a price pushed over the stream still reaches the holding's
// row. Closing the host ends the connection with a normal close. The same road with the Kiwoom
// account as the user's primary account runs over the Kiwoom stream.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "host/app/VarqoMainApp.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/PluginLoader.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using namespace orv::test::grids;

namespace {

constexpr const char* kScript = "005930 69000\n";
constexpr auto kStepBound = std::chrono::seconds(20);
// NAVER is held at an average of 201,000 and quoted at 189,600; the stream moves it a little.
constexpr const char* kPushedCode = "035420";
constexpr double kPushedPrice = 190100;

// The user starts the program against the sandbox and signs in through the log-in dialog.
void StartAndSignIn(RoadHost& road) {
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  ASSERT_EQ(road.Frame()->GetPluginLoader()->GetLoadedCount(), 1u) << "Pelomar.so did not load";
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
}

// The own-stock grid and its price column, once the pushed stock's holding row is there.
struct HoldingsPrices {
  wxGrid* grid = nullptr;
  int priceCol = -1;
  // The pushed stock's shown price; -1 while it has no row.
  double Pushed() const {
    const int row = RowOfCode(grid, kPushedCode);
    return row >= 0 ? CellNumber(grid, row, priceCol) : -1;
  }
};
void FindHoldingsPrices(RoadHost& road, HoldingsPrices* out) {
  out->grid = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(out->grid, nullptr) << "no own-stock grid";
  out->priceCol = ColumnTitled(out->grid, L"현재가");
  ASSERT_GE(out->priceCol, 0);
  wxGrid* grid = out->grid;
  EXPECT_TRUE(road.WaitFor([&] { return RowOfCode(grid, kPushedCode) >= 0; }, kStepBound));
}


TEST(QuoteStreamRoad, PushedPriceReachesTheHoldingsRow) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_NO_FATAL_FAILURE(StartAndSignIn(road));
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  orv::test::DbQuoteStreamPeer& stream = road.Market().DbQuoteStream();

  // The program connects to the stream after the log-in and subscribes the held stocks.
  EXPECT_TRUE(wait([&] { return stream.Socket().ConnectionCount() == 1; }))
      << "the program never connected to the quote stream";
  EXPECT_TRUE(wait([&] {
    const std::set<std::string> codes = stream.Subscribed();
    return codes.count("005930") && codes.count("000660") && codes.count(kPushedCode);
  })) << "the held stocks were not all subscribed";
  for (const auto& frame : stream.Socket().Frames())
    EXPECT_NE(frame.text.find("\"token\": \"sandbox-access-token\""), std::string::npos)
        << frame.text;

  HoldingsPrices rows;
  ASSERT_NO_FATAL_FAILURE(FindHoldingsPrices(road, &rows));

  // The broker stops answering price inquiries with prices: from the first refused inquiry on,
  // polling brings nothing.
  const size_t served = road.ServedTimes(DbBrokerPeer::kDomesticPricePath).size();
  road.Market().Broker().Refuse(DbBrokerPeer::kDomesticPricePath, "IGW00500", "시세 없음");
  EXPECT_TRUE(wait([&] {
    return road.ServedTimes(DbBrokerPeer::kDomesticPricePath).size() >= served + 2;
  })) << "polling stopped";
  EXPECT_NE(rows.Pushed(), kPushedPrice);

  ASSERT_EQ(stream.PushQuote(kPushedCode, kPushedPrice, 123456, -5.42), 1);
  const bool pushed = wait([&] { return rows.Pushed() == kPushedPrice; });
  if (!pushed) road.KeepFolders();
  EXPECT_TRUE(pushed) << "the pushed price never reached the holdings row";

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  EXPECT_TRUE(stream.Socket().WaitFor([&] { return !stream.Socket().Closes().empty(); },
                                      std::chrono::seconds(5)));
  if (!stream.Socket().Closes().empty()) {
    EXPECT_EQ(stream.Socket().Closes()[0].code, 1000);
  }
  EXPECT_EQ(stream.Socket().OpenConnections(), 0);
  if (testing::Test::HasFailure()) road.KeepFolders();
}

// The user's primary account is the Kiwoom account: the log-in dialog signs it in, its stock list
// is the one loaded, and its quote stream (the Kiwoom protocol: "LOGIN", then one "REG" per
// stock) registers the held stocks; once the broker stops answering price inquiries a trade
// price pushed over that stream still reaches the holding's row.
TEST(QuoteStreamRoad, KiwoomPrimaryPushedPriceReachesTheHoldingsRow) {
  orv::test::RoadPaths paths{ORV_BINARY_DIR, ORV_SOURCE_DIR, "kiwoom"};
  paths.brokerPrimary = true;
  RoadHost road(paths);
  ASSERT_NO_FATAL_FAILURE(StartAndSignIn(road));
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  orv::test::KiwoomQuoteStreamPeer& stream = road.Market().KiwoomStream();
  EXPECT_TRUE(wait([&] {
    return road.FilesEndingWith("_app_log.csv").find("키움증권") != std::string::npos;
  }));

  // The Kiwoom agent's own list is the one loaded.
  EXPECT_TRUE(wait([&] { return !road.KiwoomRequests("ka10099").empty(); }))
      << "the Kiwoom stock list was never asked for";

  EXPECT_TRUE(wait([&] { return stream.Socket().ConnectionCount() == 1; }))
      << "the program never connected to the Kiwoom quote stream";
  EXPECT_EQ(road.Market().DbQuoteStream().Socket().ConnectionCount(), 0)
      << "the DB stream is the primary broker's only";
  EXPECT_TRUE(wait([&] {
    const std::set<std::string> codes = stream.Registered();
    return codes.count("005930") && codes.count("000660") && codes.count(kPushedCode);
  })) << "the held stocks were not all registered";
  ASSERT_FALSE(stream.Socket().Frames().empty());
  EXPECT_NE(stream.Socket().Frames()[0].text.find("\"trnm\": \"LOGIN\""), std::string::npos);

  HoldingsPrices rows;
  ASSERT_NO_FATAL_FAILURE(FindHoldingsPrices(road, &rows));
  // The holding rows name their account by its label (the account's key and the holdings'
  // are the same), never by a bare number.
  const int accountCol = ColumnTitled(rows.grid, L"계좌");
  ASSERT_GE(accountCol, 0);
  const int pushedRow = RowOfCode(rows.grid, kPushedCode);
  ASSERT_GE(pushedRow, 0);
  const wxString account = rows.grid->GetCellValue(pushedRow, accountCol);
  EXPECT_FALSE(account.IsEmpty());
  EXPECT_FALSE(account.IsNumber()) << "the account column shows " << account.ToStdString();

  // The broker stops answering price inquiries with prices.
  const auto inquiries = [&] { return road.KiwoomRequests("ka10095").size(); };
  const size_t asked = inquiries();
  road.Market().Kiwoom().SetRawReply("ka10095",
                                     "{\"return_code\":1,\"return_msg\":\"시세 없음\"}");
  EXPECT_TRUE(wait([&] { return inquiries() >= asked + 2; })) << "polling stopped";
  EXPECT_NE(rows.Pushed(), kPushedPrice);

  ASSERT_EQ(stream.PushQuote(kPushedCode, kPushedPrice, 123456, -5.42), 1);
  const bool pushed = wait([&] { return rows.Pushed() == kPushedPrice; });
  if (!pushed) road.KeepFolders();
  EXPECT_TRUE(pushed) << "the pushed price never reached the holdings row";
  orv::test::RoadScreenshot("-kiwoom-pushed", 600);

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  EXPECT_TRUE(stream.Socket().WaitFor([&] { return stream.Socket().OpenConnections() == 0; },
                                      std::chrono::seconds(5)));
  if (testing::Test::HasFailure()) road.KeepFolders();
}

// The user's primary account is at a broker without a quote stream here (LS or Korea
// Investment): the log-in dialog signs that account in, its own stock list is loaded and its
// holdings reach the rows under its account, and the DB account, now the second slot, is read
// but opens no stream (the stream is the primary broker's only).
struct PrimaryCase {
  const char* broker;    // the sandbox staging's broker
  const wchar_t* label;  // how the account column begins for that broker's rows
  const wchar_t* brokerName;
  std::function<bool(RoadHost&)> listAsked;
  std::function<std::vector<orv::test::RecordedRequest>(RoadHost&)> requests;
};

void PrimaryWithoutStream(const PrimaryCase& c) {
  orv::test::RoadPaths paths{ORV_BINARY_DIR, ORV_SOURCE_DIR, c.broker};
  paths.brokerPrimary = true;
  RoadHost road(paths);
  ASSERT_NO_FATAL_FAILURE(StartAndSignIn(road));
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  EXPECT_TRUE(wait([&] { return c.listAsked(road); }))
      << c.broker << ": the primary broker's own stock list was never asked for";

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr) << "no own-stock grid";
  const int accountCol = ColumnTitled(own, L"계좌");
  ASSERT_GE(accountCol, 0);
  auto rowsOf = [&](const wchar_t* label) {
    int n = 0;
    for (int row = 0; row < own->GetNumberRows(); ++row)
      if (own->GetCellValue(row, accountCol).StartsWith(label)) ++n;
    return n;
  };
  const bool held = wait([&] { return rowsOf(c.label) > 0; });
  if (!held) road.KeepFolders();
  EXPECT_TRUE(held) << c.broker << ": the primary account's holdings never reached the rows";
  // The DB account, the second slot, is signed in and its balance read.
  EXPECT_TRUE(wait([&] {
    return road.FilesEndingWith("_app_log.csv").find("▶ DB증권 잔고 [") != std::string::npos;
  })) << c.broker
      << ": the DB account's balance was never read";
  orv::test::RoadScreenshot((std::string("-") + c.broker + "-primary").c_str(), 600);
  EXPECT_EQ(road.Market().DbQuoteStream().Socket().ConnectionCount(), 0)
      << c.broker << ": the DB stream opened though the DB account is not the primary";
  EXPECT_EQ(road.Market().KiwoomStream().Socket().ConnectionCount(), 0);
  // One agent per account: the account pass reads the signed-in account once (a second agent
  // of it, never logged in, would be read as well), and no request goes out without a token.
  const std::string log = road.FilesEndingWith("_app_log.csv");
  const std::string start = "▶ " + WideToUtf8(c.brokerName) + " 잔고 조회  시작 [";
  const size_t first = log.find(start);
  ASSERT_NE(first, std::string::npos) << c.broker << ": the primary account's balance not read";
  const size_t end = log.find(']', first);
  ASSERT_NE(end, std::string::npos);
  const std::string firstPass = log.substr(first, end + 1 - first);
  EXPECT_EQ(log.find(firstPass, end), std::string::npos)
      << c.broker << ": two agents of the signed-in account read in one pass";
  for (const auto& r : c.requests(road)) {
    if (r.path.rfind("/oauth2/", 0) != 0) {
      EXPECT_GT(r.Header("Authorization").size(), std::string("Bearer ").size())
          << c.broker << ": " << r.path << " without a token";
    }
  }

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  if (testing::Test::HasFailure()) road.KeepFolders();
}

TEST(QuoteStreamRoad, LsPrimaryIsSignedInAndOpensNoStream) {
  PrimaryWithoutStream({"ls", L"LS", L"LS증권",
                        [](RoadHost& road) {
                          for (const auto& r : road.Market().LsBroker().RequestsTo(
                                   orv::test::LsBrokerPeer::kDomesticListPath))
                            if (r.Header("tr_cd") == "t8430") return true;
                          return false;
                        },
                        [](RoadHost& road) { return road.Market().LsBroker().Requests(); }});
}

TEST(QuoteStreamRoad, KoreaInvestmentPrimaryIsSignedInAndOpensNoStream) {
  PrimaryWithoutStream(
      {"hanguk", L"한투", L"한국투자증권",
       [](RoadHost& road) {
         return !road.HangukRequests(orv::test::HangukBrokerPeer::kStockListPath).empty();
       },
       [](RoadHost& road) { return road.Market().Hanguk().Requests(); }});
}

}  // namespace

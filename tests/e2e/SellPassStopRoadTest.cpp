// Automatic stop-loss sales that must not go out, on the road. The signed-in user gives two
// holdings (000660 and 005930) a stop-loss of -3 % and ticks their 자동매매 checks; the broker
// holds its reply to the first sale. Both prices fall below the stop-loss in one tick, so one
// sell pass takes both holdings and waits at the broker with the first.
// - The user unticks the other holding's 자동매매 check meanwhile: once the broker answers, the
//   pass sends nothing for it.
// - The user logs out meanwhile: the log-out lets the first sale get its reply, the pass ends
//   there, nothing reaches the broker after it, and no order is recorded as one of unknown
//   outcome.
// Every step is the user's pointer and keys through the X server; the question is the
// program's real message box.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HoldingSteps.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using namespace orv::test::grids;
using namespace orv::test::windows;
namespace hands = orv::test::hands;

namespace {

constexpr int kRibbonLogin = 1283;
constexpr int kStopLossPercent = 3;
// Both holdings about 6.5 % below their average buy price (68,500 and 182,000 won).
constexpr const char* kFallScript = "005930 64000 000660 170000\n";
constexpr auto kSaleBound = std::chrono::seconds(60);

// The code of a domestic sale's order body ("" for any other order).
std::string SoldCode(const std::string& body) {
  if (body.find("\"BnsTpCode\":\"1\"") == std::string::npos) return "";
  for (const char* code : {"005930", "000660", "035420"})
    if (body.find(std::string("\"IsuNo\":\"") + code + "\"") != std::string::npos) return code;
  return "";
}

int SalesOf(DbBrokerPeer& broker, const std::string& code) {
  int sales = 0;
  for (const orv::test::RecordedRequest& request : broker.OrderRequests())
    sales += SoldCode(request.body) == code;
  return sales;
}

class SellPassStopRoad : public ::testing::Test {
 protected:
  // Signs in with the market held, puts both holdings under automatic trading with the
  // stop-loss, holds the broker's order replies and lets the prices fall: returns once the
  // first sale is at the broker, with its code in first_ and the other holding's in second_.
  void StartSaleHeldAtBroker() {
    std::string error;
    ASSERT_TRUE(road_.Prepare(kFallScript, &error)) << error;
    road_.Market().HoldMarket(true);
    ASSERT_TRUE(road_.StartHost(&error)) << error;
    std::wstring loginError;
    const int login = road_.LogIn(&loginError);
    if (login != 1) road_.KeepFolders();
    ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

    tabs_ = TradingTabs(road_.Frame());
    own_ = TabGrid(tabs_, 1, false);
    ASSERT_NE(own_, nullptr);
    ASSERT_TRUE(road_.Until("both holdings in the own-stock grid", [&] {
      return RowOfCode(own_, "005930") >= 0 && RowOfCode(own_, "000660") >= 0;
    }));
    autoCol_ = ColumnTitled(own_, L"자동매매");
    ASSERT_GE(autoCol_, 0);
    const int priceCol = ColumnTitled(own_, L"현재가");
    ASSERT_GE(priceCol, 0);
    ASSERT_TRUE(road_.Until("both holdings' polled prices", [&] {
      return CellNumber(own_, RowOfCode(own_, "005930"), priceCol) > 0 &&
             CellNumber(own_, RowOfCode(own_, "000660"), priceCol) > 0;
    }));
    for (const char* code : {"000660", "005930"})
      ASSERT_TRUE(TypeStopLossAndStartTrading(road_, tabs_, own_, code, kStopLossPercent)) << code;
    RoadScreenshot("-switched-on");

    DbBrokerPeer& broker = road_.Market().Broker();
    broker.HoldOrderReplies();
    ordersBefore_ = broker.OrdersReceived();
    road_.Market().HoldMarket(false);
    ASSERT_TRUE(road_.Until(
        "the first stop-loss sale at the broker",
        [&] { return broker.OrdersReceived() > ordersBefore_; }, kSaleBound));
    first_ = SoldCode(broker.OrderRequests().back().body);
    ASSERT_TRUE(first_ == "000660" || first_ == "005930") << broker.OrderRequests().back().body;
    second_ = first_ == "000660" ? "005930" : "000660";
  }

  bool AppLogHas(const std::string& text) {
    return road_.FilesEndingWith("_app_log.csv").find(text) != std::string::npos;
  }

  RoadHost road_{{ORV_BINARY_DIR, ORV_SOURCE_DIR}};
  wxNotebook* tabs_ = nullptr;
  wxGrid* own_ = nullptr;
  int autoCol_ = -1;
  int ordersBefore_ = 0;
  std::string first_, second_;
};

TEST_F(SellPassStopRoad, AHoldingUntickedWhileItsSaleWaitsIsNotSold) {
  ASSERT_NO_FATAL_FAILURE(StartSaleHeldAtBroker());
  DbBrokerPeer& broker = road_.Market().Broker();

  // The user unticks the other holding's 자동매매 check while the first sale is out.
  ASSERT_TRUE(
      road_.Until("the other holding's row on screen", [&] { return hands::Reachable(own_); }));
  hands::ClickCell(own_, RowOfCode(own_, second_.c_str()), autoCol_);
  ASSERT_TRUE(road_.Until("the other holding's automatic trading off", [&] {
    const int row = RowOfCode(own_, second_.c_str());
    return row >= 0 && !own_->GetTable()->GetValueAsBool(row, autoCol_);
  }));
  RoadScreenshot("-unticked");

  broker.ReleaseOrderReplies();
  EXPECT_TRUE(road_.Until(
      "the pass passing over the unticked holding",
      [&] { return AppLogHas("▶ 자동매매 해제: [" + second_ + "]") && AppLogHas("▶ 매도 코드 ["); },
      kSaleBound));
  EXPECT_EQ(SalesOf(broker, second_), 0) << "the unticked holding was sold";
  EXPECT_GE(SalesOf(broker, first_), 1);

  if (testing::Test::HasFailure()) road_.KeepFolders();
  ASSERT_TRUE(road_.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

TEST_F(SellPassStopRoad, LoggingOutWhileASaleWaitsSendsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(StartSaleHeldAtBroker());
  DbBrokerPeer& broker = road_.Market().Broker();

  // The user clicks the ribbon's log-out button and answers yes. The log-out turns the
  // window's events itself while it stops the workers, and waits for the sale at the broker:
  // the broker answers it once the program says it is waiting for it.
  std::atomic<bool> waitSeen{false};
  std::atomic<bool> answered{false};
  std::thread brokerAnswers([&] {
    const auto until = std::chrono::steady_clock::now() + kSaleBound;
    while (!AppLogHas("작업 스레드 중지: 증권사로 간 매도 주문의 응답을 기다립니다") &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waitSeen = std::chrono::steady_clock::now() < until;
    broker.ReleaseOrderReplies();
    answered = true;
  });
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    EXPECT_TRUE(
        road_.Until("the log-out button", [&] { return road_.ClickRibbonButton(kRibbonLogin); }));
    EXPECT_TRUE(road_.Until("the log-out question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  // The window's events go on meanwhile: the log-out runs from them.
  EXPECT_TRUE(road_.Until(
      "the broker's answer", [&] { return answered.load(); }, kSaleBound));
  brokerAnswers.join();
  EXPECT_TRUE(waitSeen) << "the log-out did not wait for the sale at the broker";
  EXPECT_TRUE(road_.Until(
      "logged out, the holdings gone from the grid",
      [&] {
        return !road_.Frame()->UserServices().IsLoggedIn() && RowOfCode(own_, "005930") < 0 &&
               RowOfCode(own_, "000660") < 0;
      },
      kSaleBound));
  RoadScreenshot("-logged-out");

  const int ordersAtLogOut = broker.OrdersReceived();

  // Nothing more reaches the broker, for a good while after the log-out.
  road_.WaitFor([&] { return broker.OrdersReceived() > ordersAtLogOut; }, std::chrono::seconds(5));
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore_ + 1) << "an order went out after the log-out";
  EXPECT_EQ(SalesOf(broker, second_), 0);
  // The sale at the broker is recorded as placed; nothing as of unknown outcome.
  int firstRows = 0;
  for (const OrderTableRow& row : OrderTableRows(road_)) {
    EXPECT_EQ(row.comment.find("미확인"), std::string::npos) << row.code << " " << row.comment;
    firstRows += row.code == first_ && row.buyOrSell == 2;
  }
  EXPECT_EQ(firstRows, 1);
  EXPECT_EQ(road_.FilesEndingWith("_trading_log.csv").find("미확인"), std::string::npos);
  EXPECT_FALSE(AppLogHas("미확인"));

  if (testing::Test::HasFailure()) road_.KeepFolders();
  ASSERT_TRUE(road_.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

}  // namespace

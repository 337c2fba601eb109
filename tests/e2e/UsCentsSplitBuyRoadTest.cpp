// A split buy of a US stock priced in cents, from the order dialog, in the real host against
// the sandbox: the user, who has foreign trading on, logs in with the domestic DB account at
// 22:30, when the account's US holding AAPL is read and priced by the overseas quotes at $1.49;
// an earlier run stored a split-buy amount of 10만원 (100,000 won). The dialog's price box shows
// whole dollars ("1"). From the holding's row the user opens "주문하기", switches to a buy, types
// 200 shares and chooses the 5-second split. Every part the broker receives on its overseas
// order path is worth at most 100,000 won at $1.49 and the dollar rate the status bar shows,
// and the parts add up to the 200 shares. Every step is the user's pointer and keys through
// the X server; the question and the outcome are the program's real message boxes; the
// program's wall clock reads 22:30 from the start (the process's time zone is moved there).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "host/frame/MainStatusBar.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/StoredSetup.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::StoreConfiguration;
using orv::test::WallClockZone;
using namespace orv::test::windows;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr double kPrice = 1.49;
constexpr double kSplitBuyWon = 100000;

// The quantities of the overseas buys of AAPL the broker received, in order; `others` counts
// any other overseas order.
std::vector<double> AppleBuys(RoadHost& road, int* others) {
  std::vector<double> quantities;
  if (others) *others = 0;
  for (const orv::test::RecordedRequest& request :
       road.BrokerRequests(DbBrokerPeer::kOverseasOrderPath)) {
    const std::string& body = request.body;
    const bool apple = body.find("\"AstkIsuNo\":\"AAPL\"") != std::string::npos ||
                       body.find("\"AstkIsuNo\": \"AAPL\"") != std::string::npos;
    const bool buy = body.find("\"AstkBnsTpCode\":\"2\"") != std::string::npos ||
                     body.find("\"AstkBnsTpCode\": \"2\"") != std::string::npos;
    if (!apple || !buy) {
      if (others) ++*others;
      continue;
    }
    const size_t at = body.find("\"AstkOrdQty\":");
    quantities.push_back(at == std::string::npos ? 0 : std::atof(body.c_str() + at + 13));
  }
  return quantities;
}

std::string Describe(RoadHost& road) {
  std::string text = "\n overseas:";
  for (const auto& request : road.BrokerRequests(DbBrokerPeer::kOverseasOrderPath))
    text += "\n  " + request.body;
  text += "\n domestic:";
  for (const auto& request : road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath))
    text += "\n  " + request.body;
  return text;
}

}  // namespace

TEST(UsCentsSplitBuyRoad, EveryPartOfASplitBuyAtADollarAndCentsIsWithinTheSplitBuyAmount) {
  WallClockZone night(22, 30);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  road.Market().HoldMarket(true);
  ASSERT_TRUE(StoreConfiguration(
      road.ProgramFolder(),
      {{"overseas_on", "1"}, {"split_buy_amount", "10"}, {"split_buy_amount_won", "100000"}}))
      << "the catalogue could not be written";
  // The DB account also holds 4 AAPL bought at $1.40; the overseas quotes read $1.49.
  DbBrokerPeer& broker = road.Market().Broker();
  orv::test::DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = 4;
  apple.avgPrice = 1.40;
  apple.nowPrice = kPrice;
  broker.SetOverseasBalance({5.6, 1000, 5.96, 0, 0}, {apple});
  const orv::test::DbQuote quote{"AAPL", "애플", kPrice, 1.45, 1.50, 1.40, 1.45, 0.04, 2.76};
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, DbBrokerPeer::MultiPriceBody({quote}));
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The US holding, priced by the overseas quotes (the grid shows whole dollars: "1").
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(priceCol, 0);
  ASSERT_TRUE(road.Until(
      "AAPL priced by the overseas quotes",
      [&] {
        const int row = RowOfCode(own, "AAPL");
        return row >= 0 && std::fabs(CellNumber(own, row, priceCol) - kPrice) < 0.5;
      },
      std::chrono::seconds(90)))
      << "overseas price inquiries: "
      << road.BrokerRequests(DbBrokerPeer::kOverseasPricePath).size() << ", the cell shows \""
      << (RowOfCode(own, "AAPL") >= 0 ? own->GetCellValue(RowOfCode(own, "AAPL"), priceCol)
                                      : wxString("no row"))
             .utf8_string()
      << "\"";

  // The dollar rate the program trades with, as the status bar shows it ("1$:1350.00").
  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  double rate = 0;
  ASSERT_TRUE(road.Until("the dollar rate in the status bar", [&] {
    const std::wstring pane = bar->GetPaneText(ID_STATUS_USD);
    rate = pane.rfind(L"1$:", 0) == 0 ? std::wcstod(pane.c_str() + 3, nullptr) : 0;
    return rate > 1.0;
  })) << WideToUtf8(bar->GetPaneText(ID_STATUS_USD));

  // The dialog, from the holding row's 주문/정보 button; its price box shows whole dollars.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "AAPL");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  ASSERT_TRUE(
      road.Until("AAPL in the dialog at its price",
                 [&] { return form.code->GetValue() == "AAPL" && form.price->GetValue() == "1"; }))
      << "the form shows " << form.code->GetValue().utf8_string() << " at \""
      << form.price->GetValue().utf8_string() << "\"";
  ASSERT_TRUE(ChooseBuyWithQuantity(road, form, "200"));
  constexpr double kQuantity = 200;
  const size_t before = AppleBuys(road, nullptr).size();
  const size_t domesticBefore = road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).size();

  // "(분할) : 5초 마다 분할 매수(Buy) 주문", confirmed; the first part's outcome is acknowledged.
  hands::Responder user;
  user.ChooseInMenu(1);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickWindow(form.order);
  ASSERT_TRUE(road.Until(
      "the first part at the broker", [&] { return AppleBuys(road, nullptr).size() > before; },
      std::chrono::seconds(60)))
      << "steps not taken: " << testing::PrintToString(user.Pending()) << Describe(road);
  EXPECT_TRUE(road.Until("the first part's outcome answered", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());

  const auto parts = [&] {
    const std::vector<double> all = AppleBuys(road, nullptr);
    return std::vector<double>(all.begin() + static_cast<long>(before), all.end());
  };
  const auto bought = [&] {
    double sum = 0;
    for (double quantity : parts()) sum += quantity;
    return sum;
  };
  EXPECT_TRUE(road.WaitFor([&] { return bought() >= kQuantity; }, std::chrono::seconds(150)))
      << Describe(road);
  EXPECT_TRUE(road.Until("the split told done", [&] {
    return form.status->GetLabel().Find(L"회 완료(AAPL)") != wxNOT_FOUND;
  })) << form.status->GetLabel().utf8_string();

  // Every part within the split-buy amount at $1.49 and the rate; no other order went out.
  const std::vector<double> sent = parts();
  EXPECT_GE(sent.size(), 4u) << "the buy was not split" << Describe(road);
  for (double quantity : sent) {
    EXPECT_GT(quantity, 0);
    EXPECT_LE(quantity * kPrice * rate, kSplitBuyWon)
        << quantity << " shares at $1.49 and " << rate << " won a dollar" << Describe(road);
  }
  EXPECT_EQ(bought(), kQuantity) << Describe(road);
  int others = 0;
  AppleBuys(road, &others);
  EXPECT_EQ(others, 0) << Describe(road);
  EXPECT_EQ(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).size(), domesticBefore)
      << "a part went to the domestic market" << Describe(road);

  RoadScreenshot("-us-cents-split-done");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

// A split buy of a US stock from the order dialog, in the real host against the sandbox: the
// user, who has foreign trading on, logs in with the domestic DB account at 22:30, when the
// account's US holding AAPL is read and priced by the overseas quotes at $160. With the
// toolbar's 분할 box at 50만원, from the holding's row the user opens "주문하기", switches to a
// buy, types 7 shares ($1,120, more than 1,000,000 won at any rate above 900 won a dollar) and
// chooses the 5-second split. Every part is worth at most 500,000 won at the dollar rate the
// status bar shows, every part reaches the broker's overseas order path for AAPL, the
// parts add up to the typed quantity, and nothing goes to the domestic order path. Every step
// is the user's pointer and keys through the X server; the question and the outcome are the
// program's real message boxes; the program's wall clock reads 22:30 from the start (the
// process's time zone is moved there). A second road buys the holding when it is priced in
// cents ($1.49) with a split-buy amount of 100,000 won.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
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

constexpr int kSplitAmountBox = 697;  // the toolbar's 분할 box

// One order request as the broker received it on a path.
struct PathOrder {
  std::string code;
  bool buy = false;
  double quantity = 0;
  std::string body;
};

std::string JsonText(const std::string& body, const std::string& name) {
  const std::string key = "\"" + name + "\": \"";
  size_t at = body.find(key);
  size_t from = at + key.size();
  if (at == std::string::npos) {
    const std::string tight = "\"" + name + "\":\"";
    at = body.find(tight);
    if (at == std::string::npos) return {};
    from = at + tight.size();
  }
  return body.substr(from, body.find('"', from) - from);
}

double JsonNumber(const std::string& body, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = body.find(key);
  return at == std::string::npos ? 0 : std::atof(body.c_str() + at + key.size());
}

std::vector<PathOrder> OverseasOrders(RoadHost& road) {
  std::vector<PathOrder> orders;
  for (const orv::test::RecordedRequest& request :
       road.BrokerRequests(DbBrokerPeer::kOverseasOrderPath)) {
    PathOrder order;
    order.code = JsonText(request.body, "AstkIsuNo");
    order.buy = JsonText(request.body, "AstkBnsTpCode") == "2";
    order.quantity = JsonNumber(request.body, "AstkOrdQty");
    order.body = request.body;
    orders.push_back(order);
  }
  return orders;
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

// The user, with foreign trading on and the stored `settings`, logs in with the domestic DB
// account, which also holds 4 AAPL bought at `bought` and priced by the overseas quotes at
// `price`; waits until the holding row shows that price (the grid shows whole dollars) and
// answers the dollar rate the status bar shows ("1$:1350.00"), 0 when a step failed.
double LogInWithAaplAt(RoadHost& road, double bought, double price,
                       std::vector<std::pair<std::string, std::string>> settings) {
  std::string error;
  EXPECT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  if (!error.empty()) return 0;
  road.Market().HoldMarket(true);
  settings.push_back({"overseas_on", "1"});
  EXPECT_TRUE(StoreConfiguration(road.ProgramFolder(), settings))
      << "the catalogue could not be written";
  DbBrokerPeer& broker = road.Market().Broker();
  orv::test::DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = 4;
  apple.avgPrice = bought;
  apple.nowPrice = price;
  broker.SetOverseasBalance({4 * bought, 1000, 1000 + 4 * price, 0, 0}, {apple});
  const orv::test::DbQuote quote{"AAPL", "애플",         price,
                                 bought, price * 1.1,    bought * 0.9,
                                 bought, price - bought, (price - bought) / bought * 100};
  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, DbBrokerPeer::MultiPriceBody({quote}));
  if (!road.StartHost(&error)) {
    ADD_FAILURE() << error;
    return 0;
  }
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  EXPECT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  if (login != 1) return 0;

  // The US holding, priced by the overseas quotes.
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  const int priceCol = own ? ColumnTitled(own, L"현재가") : -1;
  if (priceCol < 0) {
    ADD_FAILURE() << "no 현재가 column in the own-stock grid";
    return 0;
  }
  if (!road.Until(
          "AAPL priced by the overseas quotes",
          [&] {
            const int row = RowOfCode(own, "AAPL");
            return row >= 0 && std::fabs(CellNumber(own, row, priceCol) - price) < 0.5;
          },
          std::chrono::seconds(90))) {
    ADD_FAILURE() << "overseas price inquiries: "
                  << road.BrokerRequests(DbBrokerPeer::kOverseasPricePath).size();
    return 0;
  }

  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  double rate = 0;
  if (!bar || !road.Until("the dollar rate in the status bar", [&] {
        const std::wstring pane = bar->GetPaneText(ID_STATUS_USD);
        rate = pane.rfind(L"1$:", 0) == 0 ? std::wcstod(pane.c_str() + 3, nullptr) : 0;
        return rate > 1.0;
      })) {
    ADD_FAILURE() << "no dollar rate in the status bar";
    return 0;
  }
  return rate;
}

// With the dialog showing a buy of AAPL of `quantity` shares, the user chooses "(분할) : 5초
// 마다 분할 매수(Buy) 주문", confirms it and acknowledges the first part's outcome; the split
// buys on to its whole quantity (a part on the domestic path ends the wait) and is told done.
// Every part is a buy of AAPL on the overseas path worth at most `mostWon` at `price` and
// `rate`, the parts add up to `quantity` and none goes to the domestic path; answers the parts.
std::vector<PathOrder> ExpectSplitBuyOfAapl(RoadHost& road, const OrderDialogControls& form,
                                            double quantity, double price, double rate,
                                            double mostWon) {
  const size_t overseasBefore = OverseasOrders(road).size();
  const size_t domesticBefore = road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).size();
  hands::Responder user;
  user.ChooseInMenu(1);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickWindow(form.order);
  if (!road.Until(
          "the first part at the broker",
          [&] { return OverseasOrders(road).size() > overseasBefore; }, std::chrono::seconds(60))) {
    ADD_FAILURE() << "steps not taken: " << testing::PrintToString(user.Pending())
                  << Describe(road);
    return {};
  }
  EXPECT_TRUE(road.Until("the first part's outcome answered", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());

  const auto parts = [&] {
    std::vector<PathOrder> all = OverseasOrders(road);
    return std::vector<PathOrder>(all.begin() + static_cast<long>(overseasBefore), all.end());
  };
  const auto bought = [&] {
    double sum = 0;
    for (const PathOrder& o : parts()) sum += o.buy && o.code == "AAPL" ? o.quantity : 0;
    return sum;
  };
  const auto domesticOrders = [&] {
    return road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).size() - domesticBefore;
  };
  EXPECT_TRUE(road.WaitFor([&] { return bought() >= quantity || domesticOrders() > 0; },
                           std::chrono::seconds(150)));
  EXPECT_EQ(domesticOrders(), 0u) << "a part went to the domestic market" << Describe(road);
  EXPECT_TRUE(road.Until("the split told done", [&] {
    return form.status->GetLabel().Find(L"회 완료(AAPL)") != wxNOT_FOUND;
  })) << form.status->GetLabel().utf8_string();

  const std::vector<PathOrder> sent = parts();
  for (const PathOrder& o : sent) {
    EXPECT_EQ(o.code, "AAPL") << o.body;
    EXPECT_TRUE(o.buy) << o.body;
    EXPECT_GT(o.quantity, 0) << o.body;
    EXPECT_LE(o.quantity * price * rate, mostWon)
        << o.quantity << " shares at $" << price << " and " << rate << " won a dollar: " << o.body;
  }
  EXPECT_EQ(bought(), quantity) << Describe(road);
  EXPECT_EQ(domesticOrders(), 0u) << "a part went to the domestic market later" << Describe(road);
  return sent;
}

}  // namespace

TEST(UsSplitBuyRoad, EveryPartOfASplitBuyOfAUsStockIsWithinTheSplitAmountInWonOnTheOverseasPath) {
  WallClockZone night(22, 30);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  // The DB account also holds 4 AAPL bought at $150; the overseas quotes read $160.
  const double rate = LogInWithAaplAt(road, 150, 160, {});
  ASSERT_GT(rate, 1.0);
  // The toolbar's 분할 box shows the split amount the buy is cut by: 50만원.
  auto* splitBox = FindById<wxComboBox>(road.Frame(), kSplitAmountBox);
  ASSERT_NE(splitBox, nullptr);
  ASSERT_TRUE(road.Until("the 분할 box at 50만원", [&] {
    return splitBox->GetValue().StartsWith(L"50만원");
  })) << splitBox->GetValue().utf8_string();
  constexpr double kSplitWon = 500000;

  // The dialog, from the holding row's 주문/정보 button; the user switches it to a buy.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "AAPL");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  ASSERT_TRUE(road.Until("AAPL in the dialog at its price",
                         [&] {
                           wxString price = form.price->GetValue();
                           price.Replace(",", "");
                           double value = 0;
                           return form.code->GetValue() == "AAPL" &&
                                  !form.name->GetValue().empty() && price.ToDouble(&value) &&
                                  value > 0;
                         }))
      << "the form shows " << form.code->GetValue().utf8_string() << " \""
      << form.name->GetValue().utf8_string() << "\" at \"" << form.price->GetValue().utf8_string()
      << "\"";
  ASSERT_TRUE(road.Until("the buy choice on screen", [&] { return hands::Reachable(form.buy); }));
  hands::ClickWindow(form.buy);
  ASSERT_TRUE(road.Until("the order button reading 매수",
                         [&] { return form.order->GetLabel() == wxString(L"매수 (&Buy)"); }));
  // More shares than one part of the split amount buys at the stock's price in won: 7 x $160
  // is $1,120, far below 500,000 as a number of dollars, but over 1,000,000 won.
  constexpr double kQuantity = 7;
  ASSERT_TRUE(hands::TypeInto(form.quantity, "7")) << "the quantity did not take 7";

  // At least two parts, every one worth at most the split amount in won at the dollar rate.
  const std::vector<PathOrder> sent =
      ExpectSplitBuyOfAapl(road, form, kQuantity, 160, rate, kSplitWon);
  EXPECT_GE(sent.size(), 2u) << "the buy was not split" << Describe(road);

  RoadScreenshot("-us-split-done");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

// A US stock priced in cents: AAPL reads $1.49, and an earlier run stored a split-buy amount of
// 10만원 (100,000 won); the order dialog's price box shows the price with its cents ("1.49"). From
// the holding's row the user opens "주문하기", switches to a buy, types 200 shares and chooses the
// 5-second split. Every part the broker receives on its overseas order path is worth at most
// 100,000 won at $1.49 and the dollar rate the status bar shows, and the parts add up to the
// 200 shares.
TEST(UsSplitBuyRoad, EveryPartOfASplitBuyAtADollarAndCentsIsWithinTheSplitBuyAmount) {
  WallClockZone night(22, 30);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  constexpr double kPrice = 1.49;
  constexpr double kSplitBuyWon = 100000;
  const double rate = LogInWithAaplAt(
      road, 1.40, kPrice, {{"split_buy_amount", "10"}, {"split_buy_amount_won", "100000"}});
  ASSERT_GT(rate, 1.0);

  // The dialog, from the holding row's 주문/정보 button; its price box shows dollars and cents.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "AAPL");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  ASSERT_TRUE(road.Until(
      "AAPL in the dialog at its price",
      [&] { return form.code->GetValue() == "AAPL" && form.price->GetValue() == "1.49"; }))
      << "the form shows " << form.code->GetValue().utf8_string() << " at \""
      << form.price->GetValue().utf8_string() << "\"";
  ASSERT_TRUE(ChooseBuyWithQuantity(road, form, "200"));

  // Every part within the split-buy amount at $1.49 and the rate.
  const std::vector<PathOrder> sent =
      ExpectSplitBuyOfAapl(road, form, 200, kPrice, rate, kSplitBuyWon);
  EXPECT_GE(sent.size(), 4u) << "the buy was not split" << Describe(road);

  RoadScreenshot("-us-cents-split-done");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

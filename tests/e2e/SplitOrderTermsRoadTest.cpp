// The user's split buy through the order dialog, in the real host against the sandbox, while
// the user goes on using the dialog. First the split buys a stock the account does not hold
// (카카오, 035720) in 20-second parts; after its first part the user switches the form to 매도,
// searches a held stock (005930), types another quantity and asks for a sale at once, which the
// user declines at the question. The split keeps buying 035720 for cash in the
// parts it started with until its whole quantity is bought, and nothing of the user's edits goes
// out. Then a second split buy of the same stock, in 5-second parts, meets a broker that refuses
// its second part with its code: the split stops, a box and the status say so, and the refused
// part is not sent again. Every step is the user's pointer and keys through the X server; the
// questions and the outcomes are the program's real message boxes.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using Fault = orv::test::DbBrokerPeer::OrderFault;
namespace hands = orv::test::hands;
using namespace orv::test::windows;

namespace {

constexpr const char* kSplitCode = "035720";
// A split of 20-second parts: the first part's answer and three countdowns, with room.
constexpr auto kSplitBound = std::chrono::seconds(150);

// One order request as the broker received it.
struct BrokerOrder {
  std::string code;
  bool buy = false;
  bool cash = false;  // no credit code
  double quantity = 0;
};

std::string JsonText(const std::string& body, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  return body.substr(from, body.find('"', from) - from);
}

std::vector<BrokerOrder> BrokerOrders(DbBrokerPeer& broker) {
  std::vector<BrokerOrder> orders;
  for (const orv::test::RecordedRequest& request : broker.OrderRequests()) {
    BrokerOrder order;
    order.code = JsonText(request.body, "IsuNo");
    order.buy = JsonText(request.body, "BnsTpCode") == "2";
    order.cash = JsonText(request.body, "MgntrnCode") == "000";
    const size_t at = request.body.find("\"OrdQty\":");
    if (at != std::string::npos) order.quantity = std::atof(request.body.c_str() + at + 9);
    orders.push_back(order);
  }
  return orders;
}

// The orders of the split's stock from the `from`th order request on.
std::vector<BrokerOrder> SplitOrders(DbBrokerPeer& broker, size_t from) {
  std::vector<BrokerOrder> all = BrokerOrders(broker), split;
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].code == kSplitCode) split.push_back(all[i]);
  return split;
}

std::string Describe(const std::vector<BrokerOrder>& orders) {
  std::string text;
  for (const BrokerOrder& o : orders)
    text += "\n  " + o.code + (o.buy ? " buy " : " sell ") + std::to_string(o.quantity) +
            (o.cash ? " cash" : " credit");
  return text;
}

}  // namespace

TEST(SplitOrderTermsRoad, ASplitBuyKeepsBuyingWhileTheUserEditsTheFormAndARefusedPartStopsIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxDialog* dialog = OpenOrderDialogFromHolding(road, "000660");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  auto* sell = FindById<wxRadioButton>(dialog, 1313);
  ASSERT_NE(sell, nullptr);
  ASSERT_TRUE(road.Until("the held stock in the dialog", [&] {
    return form.code->GetValue() == "000660" && !form.name->GetValue().empty();
  }));
  DbBrokerPeer& broker = road.Market().Broker();

  // The user searches the stock to buy, switches to a buy and types the quantity.
  const auto search = [&](const char* code, const wchar_t* name) {
    if (!hands::TypeInto(form.code, code)) return false;
    hands::Key("Return");
    // The user orders once the searched stock's name and price are shown: without a price
    // (its quote not in yet) the form refuses the order.
    const bool shown = road.Until(std::string("the searched stock ") + code, [&] {
      wxString price = form.price->GetValue();
      price.Replace(",", "");
      long value = 0;
      return form.name->GetValue() == wxString(name) && price.ToLong(&value) && value > 0;
    });
    if (!shown)
      ADD_FAILURE() << "the form shows \"" << form.name->GetValue().utf8_string() << "\" at \""
                    << form.price->GetValue().utf8_string() << "\"";
    return shown;
  };
  ASSERT_TRUE(search(kSplitCode, L"카카오"));
  ASSERT_TRUE(road.Until("the buy choice on screen", [&] { return hands::Reachable(form.buy); }));
  hands::ClickWindow(form.buy);
  ASSERT_TRUE(road.Until("the order button reading 매수",
                         [&] { return form.order->GetLabel() == wxString(L"매수 (&Buy)"); }));
  ASSERT_TRUE(hands::TypeInto(form.quantity, "48")) << "the quantity did not take 48";

  // "(분할) : 20초 마다 분할 매수(Buy) 주문 - 권장(★)", confirmed; the first part's outcome is
  // acknowledged.
  const size_t firstRequest = BrokerOrders(broker).size();
  {
    hands::Responder user;
    user.ChooseInMenu(3);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(form.order);
    ASSERT_TRUE(road.Until("the first part at the broker",
                           [&] { return SplitOrders(broker, firstRequest).size() == 1; }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
    ASSERT_TRUE(road.Until("the first part's outcome answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_NE(form.message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  const double part = SplitOrders(broker, firstRequest)[0].quantity;
  ASSERT_GT(part, 0);
  ASSERT_LE(part, 16) << "the order was not split in at least three parts";

  // While the split counts down the user switches to 매도, searches 005930, types another
  // quantity and asks for a sale of it at once, then declines at the question (the declined
  // order's result line is acknowledged).
  ASSERT_TRUE(road.Until("the sell choice on screen", [&] { return hands::Reachable(sell); }));
  hands::ClickWindow(sell);
  ASSERT_TRUE(road.Until("the order button reading 매도",
                         [&] { return form.order->GetLabel() == wxString(L"매도 (&Sell)"); }));
  ASSERT_TRUE(search("005930", L"삼성전자"));
  ASSERT_TRUE(hands::TypeInto(form.quantity, "5"));
  {
    hands::Responder user;
    user.ChooseInMenu(0);
    user.AnswerBox("QUESTION", "n", hands::kAlt);
    user.AnswerBox("ERROR", "Return");
    hands::ClickWindow(form.order);
    ASSERT_TRUE(road.Until("the declined sale's outcome answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool asked = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    asked |= call.caption == "QUESTION" && call.text.find("현금 매도 주문") != std::string::npos &&
             call.text.find("수량 : 5주") != std::string::npos;
  EXPECT_TRUE(asked) << "the user was not asked about the sale";
  EXPECT_NE(form.message->GetValue().Find(L"주문 결과[실패]:-998"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  RoadScreenshot("-edited-during-split");
  const size_t partsBeforeEdits = SplitOrders(broker, firstRequest).size();

  // The split buys on, on the terms it started with, to its whole quantity.
  const auto bought = [&] {
    double sum = 0;
    for (const BrokerOrder& o : SplitOrders(broker, firstRequest)) sum += o.buy ? o.quantity : 0;
    return sum;
  };
  EXPECT_TRUE(road.WaitFor([&] { return bought() >= 48; }, kSplitBound))
      << "the split's orders:" << Describe(SplitOrders(broker, firstRequest));
  EXPECT_TRUE(road.Until("the split told done", [&] {
    return form.status->GetLabel().Find(L"회 완료(035720)") != wxNOT_FOUND;
  })) << form.status->GetLabel().utf8_string();
  const std::vector<BrokerOrder> parts = SplitOrders(broker, firstRequest);
  for (const BrokerOrder& o : parts) {
    EXPECT_TRUE(o.buy) << "a part of the split buy went out as a sale:" << Describe(parts);
    EXPECT_TRUE(o.cash) << "a part of the cash buy went out on credit:" << Describe(parts);
    EXPECT_LE(o.quantity, part) << Describe(parts);
  }
  EXPECT_EQ(bought(), 48) << Describe(parts);
  EXPECT_GT(parts.size(), partsBeforeEdits)
      << "no part went out after the edits:" << Describe(parts);
  // The declined sale of 005930 never went out.
  for (const BrokerOrder& o : BrokerOrders(broker))
    EXPECT_FALSE(o.code == "005930" && o.quantity == 5) << "the declined sale went out";
  RoadScreenshot("-split-done");

  // The second split: the user goes back to a buy of 035720 in 5-second parts; the broker
  // refuses its second part with its code.
  hands::ClickWindow(form.buy);
  ASSERT_TRUE(road.Until("the order button reading 매수",
                         [&] { return form.order->GetLabel() == wxString(L"매수 (&Buy)"); }));
  ASSERT_TRUE(search(kSplitCode, L"카카오"));
  ASSERT_TRUE(hands::TypeInto(form.quantity, "36"));
  const size_t secondRequest = BrokerOrders(broker).size();
  const size_t boxesBefore = road.Boxes().size();
  hands::Responder user;
  user.ChooseInMenu(1);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  user.AnswerBox("ERROR", "Return");
  hands::ClickWindow(form.order);
  ASSERT_TRUE(road.Until("the second split's first part at the broker",
                         [&] { return SplitOrders(broker, secondRequest).size() == 1; }));
  broker.QueueOrderFaults(
      {Fault::kNotAccepted}, "02714", std::chrono::milliseconds(3000),
      [](const std::string& body) { return body.find(kSplitCode) != std::string::npos; });
  EXPECT_TRUE(road.WaitFor([&] { return user.Done(); }, std::chrono::seconds(60)))
      << "steps not taken: " << testing::PrintToString(user.Pending());
  EXPECT_TRUE(road.Until("the refusal in the status", [&] {
    return form.status->GetLabel().Find(L"2회째 주문 거부로 분할 중지(035720)") != wxNOT_FOUND;
  })) << form.status->GetLabel().utf8_string();
  bool told = false;
  const auto boxes = road.Boxes();
  for (size_t i = boxesBefore; i < boxes.size(); ++i)
    told |= boxes[i].caption == "ERROR" &&
            boxes[i].text.find("주문 결과[실패]") != std::string::npos &&
            boxes[i].text.find("(035720)") != std::string::npos &&
            boxes[i].text.find("분할 주문을 중지했습니다") != std::string::npos;
  EXPECT_TRUE(told) << "no box told the refused part and the stop";
  EXPECT_TRUE(road.Until("the refused part in the application log", [&] {
    const std::string log = road.FilesEndingWith("_app_log.csv");
    const size_t at = log.rfind("주문 결과[실패]");
    return at != std::string::npos &&
           log.substr(at, log.find('\n', at) - at).find("(035720)") != std::string::npos;
  }));

  // Past two more expiries nothing more goes out: the refused part is not ordered again.
  road.WaitFor([] { return false; }, std::chrono::seconds(12));
  EXPECT_EQ(SplitOrders(broker, secondRequest).size(), 2u)
      << Describe(SplitOrders(broker, secondRequest));
  EXPECT_NE(form.status->GetLabel().Find(L"분할 중지"), wxNOT_FOUND)
      << form.status->GetLabel().utf8_string();

  RoadScreenshot("-refused-part");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

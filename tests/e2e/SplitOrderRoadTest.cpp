// The user's split buy through the order dialog, in the real host against the sandbox, when the
// broker executes a later part and its reply goes wrong (the connection is reset, or the reply
// never comes in time). The user opens "주문하기" from a held stock's row, switches to a buy,
// types the quantity and chooses the 20-second split; after the first part the user searches
// another stock in the dialog. The failed part is told as unknown, for the stock that was
// ordered, in the dialog and in the application log; no part goes out after it and the status
// never reads "회 완료". Every step is the user's pointer and keys through the X server; the
// question and the outcomes are the program's real message boxes.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <string>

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

// The broker agent waits 20 s for an order's reply; the timed-out reply comes later still.
constexpr auto kLateReply = std::chrono::milliseconds(26000);
// The failed part: the first part's answer, the 20-second countdown and the agent's wait.
constexpr auto kPartBound = std::chrono::seconds(90);

class SplitOrderRoad : public ::testing::TestWithParam<Fault> {};

TEST_P(SplitOrderRoad, APartWithAnUnreadableReplyIsToldUnknownAndNothingFollows) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The dialog, from the holding row's 주문/정보 button.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "000660");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  ASSERT_TRUE(road.Until("the held stock in the dialog", [&] {
    return form.code->GetValue() == "000660" && !form.name->GetValue().empty();
  }));
  const wxString heldName = form.name->GetValue();

  ASSERT_TRUE(ChooseBuyWithQuantity(road, form, "6"));

  // The buys of 000660 the broker received (the engine's own rules may sell the holding
  // meanwhile: those are not the split's).
  DbBrokerPeer& broker = road.Market().Broker();
  const auto isSplitBuy = [](const std::string& body) { return IsDomesticBuyOf(body, "000660"); };
  const auto buys = [&] { return DomesticBuysOf(road, "000660"); };
  // Every order the broker received, for a failure's reader.
  const auto orders = [&] {
    std::string text;
    for (const orv::test::RecordedRequest& request :
         road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath))
      text += "\n  " + request.body;
    return text;
  };
  const int buysBefore = buys();

  // The order menu's "(분할) : 20초 마다 분할 매수(Buy) 주문 - 권장(★)" (its fourth entry: the
  // longest countdown leaves the user time to search another stock on a loaded machine); the question
  // and the first part's outcome are answered with their default buttons, and so is the box
  // that tells the unknown part, whenever it opens.
  hands::Responder user;
  user.ChooseInMenu(3);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  user.AnswerBox("ERROR", "Return");
  hands::ClickWindow(form.order);
  ASSERT_TRUE(road.Until("the first part at the broker", [&] { return buys() == buysBefore + 1; }));
  ASSERT_TRUE(
      road.Until("the first part's outcome answered", [&] { return user.Pending().size() == 1; }));
  EXPECT_NE(form.message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  // The split's next buy, the second part, is executed and its reply fails. A sale the engine's
  // own rules send meanwhile is answered as usual and does not take the fault.
  broker.QueueOrderFaults({GetParam()}, "08819", kLateReply, isSplitBuy);

  // While the split counts down, the user looks up another stock in the dialog (the form's
  // one-second timer, which shows the ordered stock's price, leaves the typed code alone).
  ASSERT_TRUE(hands::TypeInto(form.code, "005930"))
      << "the code box did not take 005930: '" << form.code->GetValue().utf8_string() << "'";
  // The user looks at the code before pressing Enter: the countdown ticks meanwhile, and the
  // box still holds what was typed.
  const wxString countdown = form.status->GetLabel();
  ASSERT_TRUE(road.Until("a tick of the split's countdown",
                         [&] { return form.status->GetLabel() != countdown; }));
  ASSERT_EQ(form.code->GetValue().utf8_string(), "005930") << "a tick replaced the typed code";
  RoadScreenshot("-typed-code");
  hands::Key("Return");
  ASSERT_TRUE(road.Until("the searched stock in the dialog",
                         [&] { return form.name->GetValue() == wxString(L"삼성전자"); }));

  // The second part: its outcome cannot be read. The status is watched on every pump.
  bool toldDone = false;
  auto watch = [&](const std::function<bool()>& done) {
    return [&, done] {
      toldDone |= form.status->GetLabel().Find(L"회 완료") != wxNOT_FOUND;
      return done();
    };
  };
  ASSERT_TRUE(road.WaitFor(
      watch([&] { return form.message->GetValue().Find(L"미확인") != wxNOT_FOUND; }), kPartBound))
      << "no unknown outcome in the dialog; it reads " << form.message->GetValue().utf8_string()
      << "; the broker's orders:" << orders();
  const wxString line = form.message->GetValue();
  EXPECT_NE(line.Find(L"주문 결과[미확인]"), wxNOT_FOUND) << line.utf8_string();
  EXPECT_NE(line.Find(heldName + L"(000660)"), wxNOT_FOUND)
      << "the line names another stock than the one ordered: " << line.utf8_string();
  EXPECT_EQ(line.Find(L"005930"), wxNOT_FOUND) << line.utf8_string();
  EXPECT_TRUE(road.Until("the unknown outcome's box answered", watch([&] { return user.Done(); })))
      << "steps not taken: " << testing::PrintToString(user.Pending());
  EXPECT_TRUE(road.Until("the unknown outcome in the status", watch([&] {
                           return form.status->GetLabel().Find(L"미확인(000660)") != wxNOT_FOUND;
                         })))
      << form.status->GetLabel().utf8_string();
  EXPECT_TRUE(road.Until("the result line in the application log", [&] {
    const std::string log = road.FilesEndingWith("_app_log.csv");
    const size_t at = log.find("주문 결과[미확인]");
    return at != std::string::npos &&
           log.substr(at, log.find('\n', at) - at).find((heldName + L"(000660)").utf8_string()) !=
               std::string::npos;
  }));
  bool boxed = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    boxed |= call.caption == "ERROR" && call.text.find("주문 결과[미확인]") != std::string::npos &&
             call.text.find("(000660)") != std::string::npos;
  EXPECT_TRUE(boxed) << "no box told the unknown part";

  // Past the next expiry nothing more goes out, and the status still says unknown.
  road.WaitFor(watch([] { return false; }), std::chrono::seconds(25));
  EXPECT_EQ(buys(), buysBefore + 2) << "a part went out after the unknown one";
  EXPECT_FALSE(toldDone) << "the status read 회 완료";
  EXPECT_NE(form.status->GetLabel().Find(L"미확인"), wxNOT_FOUND)
      << form.status->GetLabel().utf8_string();

  RoadScreenshot("-unknown-part");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

INSTANTIATE_TEST_SUITE_P(Faults, SplitOrderRoad, ::testing::Values(Fault::kReset, Fault::kTimeout),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return std::string(info.param == Fault::kReset ? "Reset" : "Timeout");
                         });

}  // namespace

// The user stops a split buy with 주문 중지 while one of its parts is at the broker, in the real
// host against the sandbox. The user opens "주문하기" from a held stock's row, switches to a buy,
// types the quantity and chooses the 5-second split; the broker holds the reply to the second
// part for a while. The user presses 주문 중지 meanwhile and says yes to the question, which
// says the part that went out is not withdrawn; the part is answered and stays ordered, the
// status says the split was stopped with that part sent, and no later part ever goes out.
// Every step is the user's pointer and keys through the X server; the question is the
// program's real message box.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <memory>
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

// The broker answers the second part after this long: within the agent's 20-second wait, so
// the part is placed, and long enough for the user to press the button meanwhile.
constexpr auto kHeldReply = std::chrono::milliseconds(14000);
constexpr int kCancelButton = 2102;
constexpr const wchar_t* kStoppedStatus = L"*취소됨* (2회째 주문은 이미 전송됨)";

TEST(SplitOrderStopRoad, StoppingWhileAPartIsAtTheBrokerSendsNoLaterPart) {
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
  auto* cancel = FindById<wxWindow>(dialog, kCancelButton);
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(road.Until("the held stock in the dialog", [&] {
    return form.code->GetValue() == "000660" && !form.name->GetValue().empty();
  }));
  ASSERT_TRUE(ChooseBuyWithQuantity(road, form, "6"));

  // The split's buys the broker received.
  DbBrokerPeer& broker = road.Market().Broker();
  const auto buys = [&] { return DomesticBuysOf(road, "000660"); };
  const int buysBefore = buys();
  // The broker holds its answer to the split's second buy (the first is answered at once).
  auto splitBuysSeen = std::make_shared<std::atomic<int>>(0);
  broker.QueueOrderFaults({Fault::kTimeout}, "", kHeldReply,
                          [splitBuysSeen](const std::string& body) {
                            return IsDomesticBuyOf(body, "000660") && ++*splitBuysSeen >= 2;
                          });

  // "(분할) : 5초 마다 분할 매수(Buy) 주문" (the second entry); the question and the first
  // part's outcome are answered with their default buttons.
  {
    hands::Responder user;
    user.ChooseInMenu(1);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(form.order);
    ASSERT_TRUE(
        road.Until("the first part at the broker", [&] { return buys() == buysBefore + 1; }));
    ASSERT_TRUE(road.Until("the first part's outcome answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  ASSERT_NE(form.message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  ASSERT_TRUE(road.Until("the second part at the broker", [&] { return buys() == buysBefore + 2; },
                         std::chrono::seconds(60)));

  // 주문 중지 while the second part's reply is out; the question is answered yes.
  ASSERT_TRUE(road.Until("the cancel button on screen", [&] { return hands::Reachable(cancel); }));
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(cancel);
    ASSERT_TRUE(road.Until("the stop's question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool asked = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    asked |= call.caption == "QUESTION" &&
             call.text.find("2회째 주문") != std::string::npos &&
             call.text.find("이미 증권사로 전송되어 취소할 수 없습니다") != std::string::npos;
  EXPECT_TRUE(asked) << "the question did not say the part at the broker stays";
  bool noneToCancel = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    noneToCancel |= call.text.find("취소할 주문이 없습니다") != std::string::npos;
  EXPECT_FALSE(noneToCancel) << "the stop was refused while a part was at the broker";
  EXPECT_TRUE(road.Until("the stop in the status", [&] {
    return form.status->GetLabel() == wxString(kStoppedStatus);
  })) << form.status->GetLabel().utf8_string();
  RoadScreenshot("-stopped-part-out");

  // The held part is answered and stays ordered (its row in the order table); the status
  // still names the stop.
  const auto splitRows = [&] {
    int rows = 0;
    for (const OrderTableRow& row : OrderTableRows(road))
      rows += row.code == "000660" && row.buyOrSell == 1;
    return rows;
  };
  EXPECT_TRUE(road.Until("the held part answered and recorded", [&] { return splitRows() == 2; },
                         std::chrono::seconds(40)))
      << splitRows() << " rows of the split";
  // Past several expiries of the 5-second countdown nothing more goes out.
  bool toldDone = false;
  road.WaitFor(
      [&] {
        toldDone |= form.status->GetLabel().Find(L"회 완료") != wxNOT_FOUND;
        return buys() > buysBefore + 2;
      },
      std::chrono::seconds(30));
  EXPECT_EQ(buys(), buysBefore + 2) << "a part went out after the stop";
  EXPECT_FALSE(toldDone) << "the status read 회 완료";
  EXPECT_EQ(form.status->GetLabel(), wxString(kStoppedStatus))
      << form.status->GetLabel().utf8_string();

  RoadScreenshot("-stopped-after");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

}  // namespace

// The price simulation on the road: the signed-in user starts the profit-rate simulation from
// the view's command menu, picks a file of change rates in the file dialog and answers the
// question. The simulated prices climb several steps and fall back: the rules decide a sale,
// which is refused (-307) and reaches neither the broker nor the web server's report. The order
// dialog's order button is greyed meanwhile. The user stops the simulation with the order
// dialog's cancel button and is told so (the order button is enabled again); the real quotes
// that follow trade as if no simulation had run: no order reaches the sandbox broker. The
// notice that the simulation ended closes by itself after its time-out, and a notice that
// stays closes when the user clicks its 확인 button.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/frame/FrameCallbackState.h"
#include "host/frame/MainFrame.h"
#include "shared/HostCallbacks.h"
#include "shared/HostCommands.h"
#include "shared/SharedWnds.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/FileDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using namespace orv::test::grids;
using namespace orv::test::windows;

namespace {

// The held 005930 (10 shares at 68,500 won) stays quoted at 74,000 (about +8 %): real prices
// alone never make the rules sell it.
constexpr const char* kScript = "005930 74000\n";
constexpr auto kStepBound = std::chrono::seconds(20);
constexpr int kCommandMenuButton = 4510;
constexpr int kRateSimulationCommand = 687;
constexpr int kOrderCancelButton = 2102;
constexpr int kOrderButton = 2108;
// The caption of the simulation's file dialog.
constexpr const char* kFileDialogCaption = "Open";
constexpr const wchar_t* kEndedNotice = L"시뮬레이션 종료 되었습니다.";

// The program's notice window (the host's wait-confirm dialog), or null before its first use.
CWaitConfirmDlg* NoticeDialog(CMainFrame* frame) {
  return frame->CallbackState().waitConfirmDlg.get();
}

bool NoticeShown(CMainFrame* frame) {
  CWaitConfirmDlg* notice = NoticeDialog(frame);
  return notice && notice->IsDialogShown() && notice->GetWindow()->IsShown();
}

// Notes every text the notice window is shown with, whenever it appears, however briefly.
class NoticeWatch : public wxEventFilter {
 public:
  explicit NoticeWatch(CMainFrame* frame) : frame_(frame) { wxEvtHandler::AddFilter(this); }
  ~NoticeWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
      CWaitConfirmDlg* notice = NoticeDialog(frame_);
      if (notice && event.GetEventObject() == notice->GetWindow()) texts_.push_back(notice->GetText());
    }
    return Event_Skip;
  }
  bool Saw(const std::wstring& start) const {
    for (const std::wstring& text : texts_)
      if (text.rfind(start, 0) == 0) return true;
    return false;
  }

 private:
  CMainFrame* frame_;
  std::vector<std::wstring> texts_;
};

}  // namespace

TEST(SimulationRoad, AStoppedSimulationLeavesNoOrderForTheRealQuotes) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  CMainFrame* frame = road.Frame();
  DbBrokerPeer& broker = road.Market().Broker();

  wxNotebook* tabs = TradingTabs(frame);
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(wait([&] { return RowOfCode(own, "005930") >= 0; })) << "no 005930 holding row";
  // The user starts the watch: a holding read from the balance is only watched until then.
  ASSERT_TRUE(orv::test::StartWatchFromFileMenu(road, "005930")) << "the watch did not start";
  // The rules have seen the real price a few times.
  ASSERT_TRUE(wait([&] { return road.ServedTimes(DbBrokerPeer::kDomesticPricePath).size() >= 3; }));
  const int ordersBefore = broker.OrdersReceived();
  const size_t reportsBefore = road.WebRequests("stock/order_up3").size();
  auto appLogHas = [&](const char* text) {
    return road.FilesEndingWith("_app_log.csv").find(text) != std::string::npos;
  };

  // The rates climb 14 points and fall back 6 and 8, over and over.
  const std::string rates = road.Root() + "/rates.csv";
  std::ofstream(rates) << "14,up\n-6,down\n-8,down\n";
  auto* menuButton = FindById<wxButton>(frame, kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  ASSERT_TRUE(road.Until("the menu button on screen", [&] { return hands::Reachable(menuButton); }));
  {
    hands::Responder user;
    ChooseCommandInMenu(user, kRateSimulationCommand);
    AnswerFileDialogWithKeys(user, rates, kFileDialogCaption);
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(menuButton);
    EXPECT_TRUE(road.Until("the menu, the file dialog and the question answered",
                           [&] { return user.Done(); }, std::chrono::seconds(60)))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool asked = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    asked |= call.caption == "QUESTION" &&
             call.text == "3개의 등락 변동률을 기반으로 시뮬레이션을 시작할까요?";
  EXPECT_TRUE(asked) << "no question before the simulation";

  // The simulated fall makes the rules sell; the order is refused for the simulation.
  ASSERT_TRUE(road.Until("a sale refused for the simulation", [&] {
    return appLogHas("nErrorCode=-307");
  }, std::chrono::seconds(40)));
  RoadScreenshot("-simulating");

  // The user opens the order dialog from the holding's row and presses its cancel button,
  // which stops the simulation; the box telling so is answered with OK.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "005930");
  ASSERT_NE(dialog, nullptr);
  auto* cancel = FindById<wxWindow>(dialog, kOrderCancelButton);
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(road.Until("the cancel button on screen", [&] { return hands::Reachable(cancel); }));
  // No order is placed while the simulation runs: the order button is greyed.
  auto* order = FindById<wxWindow>(dialog, kOrderButton);
  ASSERT_NE(order, nullptr);
  EXPECT_TRUE(road.Until("the order button greyed", [&] { return !order->IsEnabled(); }));
  NoticeWatch notices(frame);
  {
    hands::Responder user;
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(cancel);
    EXPECT_TRUE(road.Until("the stop's box answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool told = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    told |= call.caption == "INFORMATION" &&
            call.text.rfind("시뮬레이션 모드가 중지되었습니다.", 0) == 0;
  EXPECT_TRUE(told) << "the user was not told the simulation stopped";
  EXPECT_TRUE(road.Until("the order button enabled again", [&] { return order->IsEnabled(); }));
  EXPECT_TRUE(road.Until("the stop in the trading log", [&] {
    return road.FilesEndingWith("_trading_log.csv").find("가격 시뮬레이션 해제") !=
           std::string::npos;
  }));

  // The notice that the simulation ended comes and goes by itself after its second: it
  // leaves the grid free without the user closing it.
  EXPECT_TRUE(road.Until("the simulation's end notice", [&] { return notices.Saw(kEndedNotice); }));
  EXPECT_TRUE(road.Until("the end notice closed by itself", [&] { return !NoticeShown(frame); },
                         std::chrono::seconds(10)));

  // Real quotes again: polling resumes and the rules see the real price; nothing is sold.
  const size_t served = road.ServedTimes(DbBrokerPeer::kDomesticPricePath).size();
  EXPECT_TRUE(road.Until("real quotes after the stop", [&] {
    return road.ServedTimes(DbBrokerPeer::kDomesticPricePath).size() >= served + 4;
  }, std::chrono::seconds(30)));
  orv::test::PumpEvents(2000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore) << "an order reached the broker";
  EXPECT_EQ(road.WebRequests("stock/order_up3").size(), reportsBefore)
      << "a refused order was reported to the web server";

  RoadScreenshot("-stopped");

  // A notice without a time-out stays until the user clicks its 확인 button, which closes it.
  SharedWnds_s& shared = HostSharedWnds();
  ASSERT_NE(shared.pfnCommand, nullptr);
  int result = 0;
  shared.pfnCommand(shared.pCallbackCtx, HOST_CMD_KIND_FUNCTION, MAINFRAME_FN_WAIT_CONFIRM, 0, -1,
                    0, L"시뮬레이션 종료 되었습니다.\n창은 닫으셔도 됩니다\n", L"시세 시뮬레이션 종료",
                    nullptr, 0, 0, &result, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                    0, 0);
  ASSERT_TRUE(road.Until("the notice shown", [&] { return NoticeShown(frame); }));
  auto* ok = FindById<wxButton>(NoticeDialog(frame)->GetWindow(), CWaitConfirmDlg::IDC_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetLabel(), wxString(L"확인"));
  ASSERT_TRUE(road.Until("the 확인 button on screen", [&] { return hands::Reachable(ok); }));
  hands::ClickWindow(ok);
  EXPECT_TRUE(road.Until("the notice closed by the click", [&] { return !NoticeShown(frame); },
                         std::chrono::seconds(5)));
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

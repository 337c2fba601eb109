// The user login on the road: the user logs in through the host's dialog with keys and clicks
// while the broker takes its time with the token, and the program's windows keep
// turning their events meanwhile (a timer answers while the login's box is up); the user opens
// the cafe data view's client page, logs out (the list empties) and in again, and the client
// list comes back by itself, downloaded once more.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using orv::test::windows::CafeViewWindow;
using orv::test::windows::ClickRibbonButton;
using orv::test::windows::FindById;
using orv::test::windows::kRibbonLoginButton;
namespace hands = orv::test::hands;

namespace {

constexpr auto kStepBound = std::chrono::seconds(30);
// The box the login shows while its requests run.
const wxString kStepBoxTitle(L"잠시만 기다려 주세요");
// The client page's rows for the sandbox member: "*전체*", three clients and the new row.
constexpr int kClientRows = 5;

bool StepBoxShown() {
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown() && top->GetLabel() == kStepBoxTitle) return true;
  return false;
}

TEST(LoginRoad, TheWindowTurnsWhileTheLoginWaitsAndALoginAfterALogoutBringsTheClientsBack) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;

  wxWindow* view = nullptr;
  ASSERT_TRUE(road.Until("the cafe data view", [&] {
    return (view = CafeViewWindow(road.Frame())) != nullptr;
  }));
  road.Frame()->SetSize(1400, 860);
  road.Frame()->SetPaneWidth(PANE_ID_WORKSPACE, 620);
  ASSERT_TRUE(road.Until("the cafe data view on screen", [&] { return hands::Reachable(view); }));

  // An id longer than the broker slot holds is refused in the dialog, before the broker is
  // asked; the dialog stays open for the next try.
  std::wstring longIdError;
  ASSERT_EQ(road.LogIn(&longIdError, 0, "sandbox-user-id-too-long"), -1);
  EXPECT_NE(longIdError.find(L"아이디가 너무 깁니다"), std::wstring::npos)
      << WideToUtf8(longIdError);
  EXPECT_TRUE(road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath).empty());
  orv::test::RoadScreenshot("-long-id");

  // The broker holds the token: the login waits for it with its box up, and a timer of the
  // program's window thread keeps answering meanwhile.
  road.Market().Broker().SetDelay(orv::test::DbBrokerPeer::kTokenPath,
                                  std::chrono::milliseconds(2000));
  int ticksWhileWaiting = 0;
  wxTimer probe;
  probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (StepBoxShown()) ++ticksWhileWaiting;
  });
  probe.Start(100);
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  probe.Stop();
  road.Market().Broker().SetDelay(orv::test::DbBrokerPeer::kTokenPath,
                                  std::chrono::milliseconds(0));
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  EXPECT_GE(ticksWhileWaiting, 5) << "the window thread stood still while the login waited";
  EXPECT_FALSE(StepBoxShown());
  ASSERT_TRUE(road.Until("the user in the frame's title", [&] {
    return !road.Frame()->GetTitle().Contains("Not Logined");
  })) << road.Frame()->GetTitle();

  // The user opens the client page: the member's clients are there.
  auto* tabs = FindById<wxNotebook>(view, IDC_CAFE_VIEW_TABS);
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(hands::ClickTab(tabs, kCafeViewClientPage)) << "no header for the client page";
  ASSERT_TRUE(road.Until("the client page", [&] {
    return tabs->GetSelection() == kCafeViewClientPage;
  }));
  wxGrid* grid = orv::test::grids::TabGrid(tabs, kCafeViewClientPage, false);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(road.Until("the clients after the first login", [&] {
    return grid->GetNumberRows() == kClientRows;
  }, kStepBound)) << grid->GetNumberRows();
  orv::test::RoadScreenshot("-clients");

  // The user logs out with the ribbon's button and answers the question: the list empties.
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(road.Until("the log-out button", [&] {
      return ClickRibbonButton(road.Frame(), kRibbonLoginButton);
    }));
    ASSERT_TRUE(road.Until("the log-out question answered", [&] { return user.Done(); }));
  }
  ASSERT_TRUE(road.Until("logged out", [&] {
    return !road.Frame()->UserServices().IsLoggedIn();
  }));
  ASSERT_TRUE(road.Until("the client list emptied", [&] { return grid->GetNumberRows() == 0; }))
      << grid->GetNumberRows();
  orv::test::RoadScreenshot("-logged-out");
  const size_t listsBefore = road.WebRequests("agc/clients_list").size();

  // The user logs in again: the client list comes back by itself, downloaded once.
  loginError.clear();
  ASSERT_EQ(road.LogIn(&loginError), 1) << "second log-in error: " << WideToUtf8(loginError);
  ASSERT_TRUE(road.Until("the clients after the login again", [&] {
    return grid->GetNumberRows() == kClientRows;
  }, kStepBound)) << grid->GetNumberRows();
  EXPECT_EQ(road.WebRequests("agc/clients_list").size(), listsBefore + 1);
  EXPECT_TRUE(view->IsEnabled());
  orv::test::RoadScreenshot("-clients-again");

  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
}

}  // namespace

// Ending the program as a user does: the process that runs the host and the trading view ends
// with code 0. Each road runs in a process of its own (the test program started again for it):
// the user logs in, then closes the main window from its caption and answers yes, or logs out
// and chooses "Exit" in the file menu and answers yes. The frame's end, what the toolkit leaves
// for idle time and the process's own end (static destructors) all run; a window or handler of
// the plug-in that outlived its library would crash one of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "host/app/VarqoMainApp.h"
#include "host/dialogs/ConfigDlg.h"
#include "host/dialogs/LoginDlg.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/CommandIds.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "shared/StockOption.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/FileDrop.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/OwnKeyAccount.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using namespace orv::test::windows;

namespace {

constexpr const char* kScript = "005930 70000\n005930 70100\n005930 70000\n";
constexpr auto kStepBound = std::chrono::seconds(40);

// A step of the road failed: the process ends with code 2, the step named on stderr.
[[noreturn]] void Fail(const std::string& step) {
  std::fprintf(stderr, "exit road: %s\n", step.c_str());
  std::fflush(stderr);
  std::_Exit(2);
}

bool IsShownTopLevel(wxWindow* window) {
  for (wxWindow* top : wxTopLevelWindows)
    if (top == window) return true;
  return false;
}

// The program started; with `logIn` the user logged in and the first quotes polled.
void Start(RoadHost& road, bool logIn) {
  std::string error;
  if (!road.Start(kScript, &error)) Fail("start: " + error);
  if (!logIn) return;
  std::wstring loginError;
  if (road.LogIn(&loginError) != 1) Fail("log-in: " + WideToUtf8(loginError));
  if (!road.Until("the first quotes", [&] {
        return road.FilesEndingWith("_price_log.csv").find("005930") != std::string::npos;
      }, kStepBound)) {
    Fail("no quotes were polled");
  }
}

// The user clicks the ribbon's log-out button and answers yes.
void LogOut(RoadHost& road) {
  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  if (!road.Until("the log-out button",
                  [&] { return ClickRibbonButton(road.Frame(), kRibbonLoginButton); })) {
    Fail("no log-out button");
  }
  if (!road.Until("the log-out question answered", [&] { return user.Done(); }))
    Fail("the log-out question did not come");
  if (!road.Until("logged out", [&] { return !road.Frame()->UserServices().IsLoggedIn(); }))
    Fail("the user stayed logged in");
}

// The user opens the file menu, chooses its last entry ("Exit") with the keys and answers yes
// to the question; the main window goes.
void ExitFromFileMenu(RoadHost& road) {
  CMainFrame* frame = road.Frame();
  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  if (!orv::test::ChooseFileMenuCommand(road, kCmdAppExit)) Fail("no exit entry in the file menu");
  if (!road.WaitFor([&] { return !IsShownTopLevel(frame); }, kStepBound))
    Fail("the main window did not close from the file menu");
}

// After the main window went: the toolkit's idle work (the windows it deletes late) runs, the
// stage is taken down and the process ends as the program's does.
[[noreturn]] void EndProcess(RoadHost* road) {
  orv::test::PumpEvents(1000);
  delete road;
  std::exit(0);
}

// How the user ends the program.
struct ExitCase {
  const char* name;
  bool logIn;     // logs in first
  bool logOut;    // then logs out
  bool fileMenu;  // ends it from the file menu, else from the caption's close button
};

void PrintTo(const ExitCase& how, std::ostream* out) { *out << how.name; }

const ExitCase kExitCases[] = {
    {"CaptionRightAfterStart", false, false, false},
    {"FileMenuRightAfterStart", false, false, true},
    {"CaptionWhileLoggedIn", true, false, false},
    {"FileMenuAfterLoggingOut", true, true, true},
};

void RunExitRoad(const ExitCase& how) {
  auto* road = new RoadHost({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  Start(*road, how.logIn);
  if (how.logOut) LogOut(*road);
  if (how.fileMenu)
    ExitFromFileMenu(*road);
  else if (!road->CloseWithYes(kStepBound))
    Fail("the main window did not close from its caption");
  EndProcess(road);
}

class ExitRoad : public testing::TestWithParam<ExitCase> {
 protected:
  // The road runs in a new start of this test program, not a fork of one whose toolkit and
  // threads already run.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ExitRoad, TheProcessEndsWithCodeZero) {
  EXPECT_EXIT(RunExitRoad(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitRoad, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.name);
                         });

// The user switches "no-sleep" off on the ribbon and unticks "종료할 때 묻기" in the settings
// (saved), then quits through the file menu's Exit: no question comes, and the program ends.
// Started again from the same folder, both choices hold.
TEST(ExitKeepsRoad, SwitchesSetBeforeAnExitHoldAtTheNextStart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  Start(road, false);
  CMainFrame* frame = road.Frame();
  ASSERT_EQ(road.App().RunSettings().byHibernateOff, 1);
  ASSERT_EQ(road.App().RunSettings().byConfirmOnExit, 1);

  ASSERT_TRUE(road.Until("the no-sleep switch clicked",
                         [&] { return road.ClickRibbonButton(kSwNoSleep); }));
  ASSERT_TRUE(road.Until("no-sleep switched off",
                         [&] { return road.App().RunSettings().byHibernateOff == 0; }));

  // The caption bar's settings button opens the settings; the check is unticked by a click.
  wxDialog* dialog = orv::test::OpenHostSettingsFromCaption(road);
  ASSERT_NE(dialog, nullptr);
  auto* ask = FindById<wxCheckBox>(dialog, CConfigDlg::IDC_CONFIRM_ON_EXIT);
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->GetValue());
  ASSERT_TRUE(road.Until("the check on screen", [&] { return hands::Reachable(ask); }));
  hands::ClickWindow(ask);
  ASSERT_TRUE(road.Until("the check unticked", [&] { return !ask->GetValue(); }));
  auto* save = FindById<wxButton>(dialog, CConfigDlg::IDC_SAVE);
  ASSERT_NE(save, nullptr);
  hands::ClickWindow(save);
  ASSERT_TRUE(road.Until("the choice saved",
                         [&] { return road.App().RunSettings().byConfirmOnExit == 0; }));
  auto* close = FindById<wxButton>(dialog, CConfigDlg::IDC_CLOSE);
  ASSERT_NE(close, nullptr);
  hands::ClickWindow(close);
  ASSERT_TRUE(road.Until("the settings dialog closed", [&] { return !dialog->IsShown(); }));
  orv::test::RoadScreenshot("-exit-switches-set");

  // Exit from the file menu: nothing is asked, the window goes.
  const size_t boxesBefore = road.Boxes().size();
  ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, kCmdAppExit));
  ASSERT_TRUE(road.Until(
      "the main window closed by the exit", [&] { return !IsShownTopLevel(frame); }, kStepBound));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "quitting asked: " << road.Boxes().back().text;

  std::string error;
  ASSERT_TRUE(road.Restart(&error)) << error;
  EXPECT_EQ(road.App().RunSettings().byHibernateOff, 0);
  EXPECT_EQ(road.App().RunSettings().byConfirmOnExit, 0);
  bool checked = true;
  EXPECT_TRUE(road.Frame()->GetCommandState(kSwNoSleep, nullptr, &checked));
  EXPECT_FALSE(checked) << "the ribbon shows no-sleep on";
  orv::test::RoadScreenshot("-exit-restarted");

  // The question stays off: closing the window ends the program at once.
  const size_t boxesAfterStart = road.Boxes().size();
  ASSERT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_EQ(road.Boxes().size(), boxesAfterStart) << "closing asked: " << road.Boxes().back().text;
}

}  // namespace

namespace {

// The user switches "no-sleep" off on the ribbon and leaves the program running; the desktop
// session then ends and the system sends the program SIGTERM. The program ends on its own,
// asking nothing (the exit question is still ticked), and, started again from the same folder,
// the switch holds.
TEST(SessionEndRoad, ASwitchChangedBeforeTheSessionEndsHoldsAtTheNextStart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  Start(road, false);
  CMainFrame* frame = road.Frame();
  ASSERT_EQ(road.App().RunSettings().byHibernateOff, 1);
  ASSERT_EQ(road.App().RunSettings().byConfirmOnExit, 1);
  ASSERT_TRUE(road.Until("the no-sleep switch clicked",
                         [&] { return road.ClickRibbonButton(kSwNoSleep); }));
  ASSERT_TRUE(road.Until("no-sleep switched off",
                         [&] { return road.App().RunSettings().byHibernateOff == 0; }));

  const size_t boxesBefore = road.Boxes().size();
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  ASSERT_TRUE(road.Until(
      "the main window closed by the session's end", [&] { return !IsShownTopLevel(frame); },
      kStepBound));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "the end asked: " << road.Boxes().back().text;

  std::string error;
  ASSERT_TRUE(road.Restart(&error)) << error;
  EXPECT_EQ(road.App().RunSettings().byHibernateOff, 0);
  bool checked = true;
  EXPECT_TRUE(road.Frame()->GetCommandState(kSwNoSleep, nullptr, &checked));
  EXPECT_FALSE(checked) << "the ribbon shows no-sleep on";
  orv::test::RoadScreenshot("-session-end-restarted");
  ASSERT_TRUE(road.CloseWithYes(kStepBound));
}

// The box the log-in shows while its network steps run.
bool StepBoxShown() {
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown() && top->GetLabel() == wxString(L"잠시만 기다려 주세요")) return true;
  return false;
}

// The user switches "no-sleep" off, then logs in with a key of their own while the broker holds
// the log-in's reply (or, with `serviceCheck`, the broker gives its token and the product
// server answers the service check only past the check's 10 s, so that the log-in ends with
// the check unanswered); the desktop session ends (SIGTERM) while the log-in's box waits. The
// program ends by itself, asking nothing, the log-in cut short giving back what it took on its
// way out: once it ended the broker hears nothing more with the key or a token, and no stored
// place holds the key. Started again from the same folder, the switch holds and nobody is signed
// in; the process ends with code 0 (a window freed under the waiting log-in would crash it).
void RunSessionEndDuringLogInRoad(bool serviceCheck) {
  auto* road = new RoadHost({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  if (!orv::test::PrepareOwnKeyAccount(*road, kScript, &error) || !road->StartHost(&error))
    Fail("start: " + error);
  CMainFrame* frame = road->Frame();
  if (!road->Until("the no-sleep switch clicked",
                   [&] { return road->ClickRibbonButton(kSwNoSleep); }) ||
      !road->Until("no-sleep switched off",
                   [&] { return road->App().RunSettings().byHibernateOff == 0; }))
    Fail("no-sleep was not switched off");

  if (serviceCheck)
    road->Market().Web().SetDelay(std::chrono::seconds(14));
  else
    road->Market().Broker().SetDelay(orv::test::DbBrokerPeer::kTokenPath, std::chrono::seconds(10));
  CLoginDlg* dialog = road->OpenFilledLogInDialog();
  if (dialog == nullptr) Fail("no log-in dialog");
  if (!orv::test::TypeOwnKey(dialog)) Fail("the log-in dialog did not take the own key");
  // The session ends once the log-in's box is up, waiting for the broker or the service check.
  // The log-in has ended, and given back what it took, when its dialog shows its error: what
  // the broker had heard by then, and whether the service check had its answer, are noted.
  bool ended = false;
  std::optional<size_t> sentInTheLogIn;
  bool checkAnsweredInTheLogIn = false;
  wxTimer probe;
  probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    CLoginDlg* shown = IsShownTopLevel(frame) ? frame->UserServices().GetLoginDlg() : nullptr;
    if (ended && !sentInTheLogIn && shown && !shown->GetErrorText().empty()) {
      sentInTheLogIn = road->Market().Broker().Requests().size();
      checkAnsweredInTheLogIn = !road->ServedTimes("id_check3").empty();
    }
    if (ended || !StepBoxShown()) return;
    if (serviceCheck && road->WebRequests("id_check3").empty()) return;
    ended = true;
    kill(getpid(), SIGTERM);
  });
  probe.Start(50);
  const size_t boxesBefore = road->Boxes().size();
  hands::ClickWindow(dialog->GetDlgItem(CLoginDlg::IDC_LOGIN));
  if (!road->WaitFor([&] { return !IsShownTopLevel(frame); }, kStepBound))
    Fail(ended ? "the main window did not close at the session's end"
               : "the log-in's box never showed");
  probe.Stop();
  if (!ended) Fail("the program ended before the session did");
  if (!sentInTheLogIn) Fail("the log-in showed no error before the program ended");
  if (checkAnsweredInTheLogIn) Fail("the service check was answered before the log-in ended");
  if (road->Boxes().size() != boxesBefore) Fail("the end asked: " + road->Boxes().back().text);
  road->Market().Broker().SetDelay(orv::test::DbBrokerPeer::kTokenPath,
                                   std::chrono::milliseconds(0));
  road->Market().Web().SetDelay(std::chrono::milliseconds(0));
  orv::test::PumpEvents(1000);

  if (!road->Restart(&error)) Fail("restart: " + error);
  if (road->App().RunSettings().byHibernateOff != 0) Fail("no-sleep is on again");
  if (road->Frame()->UserServices().IsLoggedIn()) Fail("a log-in cut short was kept");
  orv::test::RoadScreenshot("-session-end-during-log-in");
  if (!road->CloseWithYes(kStepBound)) Fail("the main window did not close after the restart");
  // The log-in asked for a token with the key, and gave back what it took before it ended: from
  // then on, through the program's end and the next start, the broker hears nothing with the key
  // or a token (the log-in's agents, had they stayed, would log out at the program's end).
  if (orv::test::OwnKeyRequestsSince(*road, 0).empty())
    Fail("the log-in asked the broker for no token with the own key");
  const std::vector<std::string> late = orv::test::OwnKeyRequestsSince(*road, *sentInTheLogIn);
  if (!late.empty()) Fail("after the log-in's end the broker heard " + late.front());
  const std::string stored = orv::test::StoredOwnKey(*road);
  if (!stored.empty()) Fail("the log-in cut short left its key stored: " + stored);
  EndProcess(road);
}

TEST(SessionEndRoad, TheSessionEndingWhileTheLogInWaitsForItsBrokerEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunSessionEndDuringLogInRoad(false), testing::ExitedWithCode(0), "");
}

TEST(SessionEndRoad, TheSessionEndingWhileTheLogInWaitsForTheServiceCheckEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunSessionEndDuringLogInRoad(true), testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A workbook with one client on its client sheet.
bool MakeOneClientWorkbook(const std::string& path) {
  orv::xl::CXlBook book;
  orv::xl::CXlSheet* sheet = book.AddSheet("거래처 정보");
  sheet->SetString(1, 4, "상호");
  sheet->SetNumber(2, 1, 1);
  sheet->SetString(2, 4, "한빛가스");
  return book.SaveXlsx(path);
}

// The user logs in, picks "60만원씩 분할매도" in the trading view's toolbar and drops a workbook
// of one client on the cafe data view (a client row not saved yet). The user closes the main
// window and answers yes; while the close's question about the unsaved client waits, the
// desktop session ends (SIGTERM). The program ends by itself, the application log counts the
// client that went unsaved, and, started again from the same folder, the toolbar's amount holds.
TEST(SessionEndRoad, TheSessionEndingWhileTheClosesClientQuestionWaitsEndsTheProgram) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The toolbar's split box.
  auto* split = FindById<wxComboBox>(road.Frame(), 697);
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(split->GetStringSelection(), wxString(L"50만원씩 분할매도"));
  ASSERT_TRUE(PickOnBar(road, split, wxString(L"60만원씩 분할매도")));

  // The workbook dropped on the cafe data view's grid, as from a file manager; its client shows
  // on the client page.
  wxWindow* view = CafeViewWindow(road.Frame());
  ASSERT_NE(view, nullptr);
  auto* tabs = FindById<wxNotebook>(view, IDC_CAFE_VIEW_TABS);
  ASSERT_NE(tabs, nullptr);
  wxGrid* cafeGrid = orv::test::grids::TabGrid(tabs, 0, false);
  ASSERT_NE(cafeGrid, nullptr);
  ASSERT_TRUE(road.Until("the cafe grid on screen",
                         [&] { return hands::Reachable(cafeGrid->GetGridWindow()); }));
  const std::string workbook = road.Root() + "/한 고객.xlsx";
  ASSERT_TRUE(MakeOneClientWorkbook(workbook));
  {
    hands::FileDrop drop(hands::Middle(cafeGrid->GetGridWindow()), {workbook});
    ASSERT_TRUE(road.Until(
        "the drop ended", [&] { return drop.Finished(); }, kStepBound));
    ASSERT_TRUE(drop.Accepted()) << drop.Error();
  }
  wxGrid* clients = orv::test::grids::TabGrid(tabs, kCafeViewClientPage, false);
  ASSERT_NE(clients, nullptr);
  ASSERT_TRUE(road.Until(
      "the dropped client in the client list",
      [&] { return orv::test::grids::GridHasText(clients, L"한빛가스"); }, kStepBound));
  orv::test::RoadScreenshot("-session-end-before-close");

  // The close: yes to the exit question; the session ends while the clients question waits.
  const std::string clientsQuestion = "저장하지 않은 고객 정보가 1건 있습니다.";
  hands::Responder desktop;
  desktop.Then(
      "the session ends while the clients question waits",
      [&road, clientsQuestion, focused = hands::FocusedElseClicked("QUESTION")] {
        const std::vector<orv::win::MessageBoxCall> boxes = road.Boxes();
        return !boxes.empty() && boxes.back().text.rfind(clientsQuestion, 0) == 0 && focused();
      },
      [] { kill(getpid(), SIGTERM); });
  const bool closed = road.CloseWithYes(kStepBound);
  if (!closed) road.KeepFolders();
  ASSERT_TRUE(closed) << "the main window did not close; steps not taken: "
                      << testing::PrintToString(desktop.Pending());
  EXPECT_TRUE(desktop.Done()) << "the clients question never came";
  ASSERT_FALSE(road.Boxes().empty());
  EXPECT_EQ(road.Boxes().back().text.rfind(clientsQuestion, 0), 0u)
      << "asked after the clients question: " << road.Boxes().back().text;
  EXPECT_NE(road.FilesEndingWith("_app_log.csv").find("저장하지 않은 고객 정보 1건"),
            std::string::npos)
      << "the application log does not count the client that went unsaved";

  ASSERT_TRUE(road.Restart(&error)) << error;
  sqlite3* db = GfxOpenOptionsDb((road.ProgramFolder() + "Settings/app-settings.db").c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s stored;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  sqlite3_close(db);
  EXPECT_EQ(stored.split_sell_amount, 60);
  auto* splitAgain = FindById<wxComboBox>(road.Frame(), 697);
  ASSERT_NE(splitAgain, nullptr);
  EXPECT_EQ(splitAgain->GetStringSelection(), wxString(L"60만원씩 분할매도"));
  orv::test::RoadScreenshot("-session-end-during-clients-question-restarted");
  ASSERT_TRUE(road.CloseWithYes(kStepBound));
}

}  // namespace

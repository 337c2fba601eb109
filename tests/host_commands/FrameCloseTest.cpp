// The main frame's timer, commands, close and exit in a started host whose catalogue lists the
// probe module, which records every command it gets and when it is destroyed and unloaded.
// Each test starts its own host; message boxes are scripted.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "host/app/VarqoMainApp.h"
#include "host/app/WindowClassMessage.h"
#include "host/catalogue/CatalogueAccess.h"
#include "host/dialogs/LoginDlg.h"
#include "host/dialogs/PlugInAddDlg.h"
#include "host/dialogs/WaitingModalDlg.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/FrameCallbackState.h"
#include "host/frame/FrameCommandState.h"
#include "host/frame/HostMenuEntries.h"
#include "host/frame/LayoutFiles.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "host/frame/MainWindowSteps.h"
#include "host/frame/PaneMenu.h"
#include "host/logs/TextEncoding.h"
#include "host/user/HostUserServices.h"
#include "platform/support/PluginLoader.h"
#include "platform/support/TextConv.h"
#include "platform/ui/BackgroundJob.h"
#include "platform/ui/ControlDialog.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/win/Clock.h"
#include "platform/win/KeepAwake.h"
#include "platform/win/MessageBox.h"
#include "platform/win/NobodyToAnswer.h"
#include "platform/win/Registry.h"
#include "platform/win/SingleInstanceGuard.h"
#include "shared/HostCommands.h"
#include "tests/NotedProgram.h"
#include "tests/probe/ProbeHarness.h"

// Last: the X11 headers define macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

void Pump(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool IsTopLevel(wxWindow* window) {
  return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) !=
         wxTopLevelWindows.end();
}

// Index of the first log line that starts with prefix, -1 when none does.
int IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The modules heard command 21 before ZIRO_DestroyAll, which came before the library was
// unloaded: with WPARAM 1 for a close somebody asked for, 2 when the desktop session ends it
// (nobody is there to answer).
void ExpectStopThenDestroyThenUnload(const std::vector<std::string>& lines,
                                     unsigned stopWParam = HOST_STOP_CLOSING) {
  const int stop = IndexOf(lines, "cmd kind=2 code=21 w=" + std::to_string(stopWParam));
  const int destroy = IndexOf(lines, "DestroyAll");
  const int unload = IndexOf(lines, "unloaded");
  ASSERT_GE(stop, 0);
  ASSERT_GE(destroy, 0);
  ASSERT_GE(unload, 0);
  EXPECT_LT(stop, destroy);
  EXPECT_LT(destroy, unload);
}

// A host started from a fresh program folder whose first module is the probe.
class StartedHost {
 public:
  // `beforeStart` runs once the folders are staged, before the host starts (it may write the
  // profile the start reads).
  explicit StartedHost(const std::function<void()>& beforeStart = {}) {
    orv::test::EnsureWxApp();
    static bool once = [] {
      wxInitAllImageHandlers();
      return true;
    }();
    (void)once;
    const orv::test::StagedHostFolders folders = orv::test::StageHostFolders("orv-cmd");
    root_ = folders.root;
    program_ = folders.program;
    const std::string catalogue = program_ + "Settings/app-settings.db";
    fs::copy_file(orv::test::ProbeModulePath(), program_ + "probe.so");
    sqlite3* db = nullptr;
    sqlite3_open(catalogue.c_str(), &db);
    sqlite3_exec(db, "UPDATE APP_MENU_INFO SET menu_link='../probe.dll' WHERE menu_idx=101",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    if (beforeStart) beforeStart();
    orv::win::ScriptMessageBoxes({});
    app_ = std::make_unique<CVarqoMainApp>(program_ + "orvella");
    app_->SetCatalogueAccess(orv::host::MakeCatalogueAccess());
    const char* argv[] = {"orvella"};
    if (!app_->InitInstance(1, argv) || !RunWindowSteps(*app_, windows_)) {
      ADD_FAILURE() << "the host did not start";
      std::abort();
    }
    Pump(100);
  }

  ~StartedHost() {
    if (windows_.frame != nullptr && IsTopLevel(windows_.frame)) {
      windows_.frame->CommandState().exited = true;
      windows_.frame->Destroy();
      Pump(50);
    }
    app_->ExitInstance();
    orv::win::StopScriptingMessageBoxes();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  CVarqoMainApp& app() { return *app_; }
  CMainFrame& frame() { return *windows_.frame; }
  const std::string& program() const { return program_; }
  orv::test::ProbeLog& log() { return log_; }

  // Closes the frame as the window manager would and waits until it is gone (or 3 s).
  bool CloseAndWait() {
    CMainFrame* frame = windows_.frame;
    frame->Close(false);
    for (int i = 0; i < 300 && IsTopLevel(frame); ++i) Pump(10);
    return !IsTopLevel(frame);
  }

  // The user switches no-sleep on the ribbon; true when the run settings took it.
  bool SwitchNoSleep() {
    const uint8_t before = app_->RunSettings().byHibernateOff;
    windows_.frame->RunCommand(kSwNoSleep);
    return app_->RunSettings().byHibernateOff != before;
  }

  // The close question as the frame words it in Korean.
  std::string ExpectedQuestion() {
    std::wstring title = app_->RunSettings().szProductTitle;
    if (title.empty()) title = app_->RunSettings().szAppName;
    return WideToUtf8(title) + " 프로그램을 종료할까요?";
  }

 private:
  std::string root_;
  std::string program_;
  orv::test::ProbeLog log_;
  std::unique_ptr<CVarqoMainApp> app_;
  HostWindows windows_;
};

// What the next start of the program folder reads of the user's switches: the profile first,
// then the application row over it, as start-up does.
struct NextStart {
  uint8_t noSleep, customSaver, hideOnStart, confirmOnExit, saverOn, panes;
  uint32_t saverIdleMs, appFlags;
  bool operator==(const NextStart& o) const {
    return noSleep == o.noSleep && customSaver == o.customSaver && hideOnStart == o.hideOnStart &&
           confirmOnExit == o.confirmOnExit && saverOn == o.saverOn && panes == o.panes &&
           saverIdleMs == o.saverIdleMs && appFlags == o.appFlags;
  }
};

NextStart SwitchesOf(const app_run_setting_s& rs) {
  return {rs.byHibernateOff, rs.byCustomSaverOn, rs.byHideOnStart, rs.byConfirmOnExit,
          rs.bySaverOn,      rs.byPaneMask,      rs.dwSaverIdleMs, rs.dwAppFlags};
}

NextStart SettingsAtNextStart(const std::string& program) {
  CVarqoMainApp next(program + "orvella");
  next.LoadSettings(false);
  sqlite3* db = nullptr;
  sqlite3_open_v2((program + "Settings/app-settings.db").c_str(), &db, SQLITE_OPEN_READONLY,
                  nullptr);
  auto access = orv::host::MakeCatalogueAccess();
  std::string error;
  EXPECT_EQ(access->LoadProjectCode(db, kCompanyKey, "orvella", program + "Settings/",
                                    &next.RunSettings(), error),
            1)
      << error;
  sqlite3_close(db);
  const NextStart read = SwitchesOf(next.RunSettings());
  access->ClearRunSettings(&next.RunSettings());
  return read;
}

}  // namespace

TEST(FrameClose, YesStopsTheModulesBeforeTheFrameGoesAndTheLibraryAfterItsWindows) {
  StartedHost host;
  ASSERT_EQ(host.log().LinesStartingWith("CreateAll").size(), 1u);
  // The app-data file was found short at start: the close writes it whole.
  const std::string appData = host.app().Folders().appDataFilePath;
  { std::ofstream(appData, std::ios::binary | std::ios::trunc) << "short"; }
  host.app().AppData().fileWasShort = true;
  // The switches the user changed reach the application row, and its version count grows.
  auto rowValues = [&] {
    sqlite3* db = nullptr;
    std::vector<long long> values;
    if (sqlite3_open(host.app().Folders().catalogPath.c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      const std::string sql =
          "select coalesce(last_version,0), hide_on_start, pane_flag from APP_LIST where app_idx=" +
          std::to_string(host.app().RunSettings().nAppIdx);
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < 3; ++i) values.push_back(sqlite3_column_int64(stmt, i));
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return values;
  };
  const std::vector<long long> before = rowValues();
  ASSERT_EQ(before.size(), 3u);
  host.app().RunSettings().byHideOnStart = 1;
  host.app().RunSettings().byPaneMask = 5;
  orv::win::ScriptMessageBoxes({IDYES});
  ASSERT_TRUE(host.CloseAndWait());
  EXPECT_EQ(fs::file_size(appData), orv::host::kAppDataBlockSize);
  EXPECT_EQ(rowValues(), (std::vector<long long>{before[0] + 1, 1, 5}));

  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "QUESTION");
  EXPECT_EQ(calls[0].text, host.ExpectedQuestion());
  EXPECT_EQ(calls[0].type, MB_YESNO | MB_ICONQUESTION);

  ExpectStopThenDestroyThenUnload(host.log().Lines());
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=21").size(), 1u);
  EXPECT_EQ(host.app().RunSettings().nAppRunning, 0);
  // The interface settings were saved; the layouts are the exit's alone.
  EXPECT_NE(orv::win::GetProfileInt("Settings", "UI-RibbonStyle", -1), -1);
  EXPECT_FALSE(fs::exists(host.program() + "layout.xml"));
}

// The X11 window of a top-level wx window (0 when it has none). The toolkit's calls are looked up
// at run time, as the program does, so that the test needs no GTK headers.
Window XWindowOf(wxWindow* window) {
  using GetWindow = void* (*)(void*);
  using GetXid = unsigned long (*)(void*);
  static auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto getXid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (getWindow == nullptr || getXid == nullptr || window->GetHandle() == nullptr) return 0;
  void* gdkWindow = getWindow(window->GetHandle());
  return gdkWindow != nullptr ? static_cast<Window>(getXid(gdkWindow)) : 0;
}

// A later start that cannot reach the guard's listener finds the main window by its X11 class
// and sends it the show command; once the frame is gone the message reaches nothing.
TEST(FrameClose, TheMainWindowIsWokenByItsClass) {
  StartedHost host;
  CMainFrame* frame = &host.frame();
  const Window xid = XWindowOf(frame);
  ASSERT_NE(xid, 0u);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The frame carries the main window's class.
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(display, xid, &hint), 0);
  EXPECT_STREQ(hint.res_class, CMainFrame::kWindowClass);
  EXPECT_STREQ(hint.res_name, CMainFrame::kWindowClass);
  XFree(hint.res_class);
  XFree(hint.res_name);
  // Other tests run at the same time on the same display, each with a main window of that class:
  // the search would find whichever comes first (and show another test's frame). This frame
  // gets a class of its own, so that the search can find this frame alone.
  const std::string ownClass =
      std::string(CMainFrame::kWindowClass) + "_test_" + std::to_string(getpid());
  XClassHint own{};
  own.res_name = const_cast<char*>(ownClass.c_str());
  own.res_class = const_cast<char*>(ownClass.c_str());
  XSetClassHint(display, xid, &own);
  XSync(display, False);
  XCloseDisplay(display);

  frame->Hide();
  Pump(50);
  EXPECT_FALSE(orv::host::SendCommandToWindowClass("NO_SUCH_CLASS_v1", 261));
  EXPECT_FALSE(orv::host::SendCommandToWindowClass("", 261));
  ASSERT_TRUE(orv::host::SendCommandToWindowClass(ownClass, 261));
  for (int i = 0; i < 500 && !frame->IsShown(); ++i) Pump(10);
  EXPECT_TRUE(frame->IsShown());
  orv::win::ScriptMessageBoxes({IDYES});
  ASSERT_TRUE(host.CloseAndWait());
  // Whether or not the X window is gone yet, the message finds no frame to show.
  orv::host::SendCommandToWindowClass(ownClass, 261);
  Pump(100);
}

// A later start wakes the running program from the instance guard's listener thread: the live
// frame is shown again; once the frame is gone, a wake-up is still answered but reaches nothing
// (the frame cleared its handler as it went).
TEST(FrameClose, AWakeUpAfterTheFrameIsGoneReachesNothing) {
  StartedHost host;
  orv::win::SingleInstanceGuard& guard = host.app().InstanceGuard();
  EXPECT_TRUE(guard.HasWakeHandler());
  const std::string name = "wake";
  ASSERT_TRUE(guard.Acquire(host.program(), name));
  CMainFrame* frame = &host.frame();
  frame->Hide();
  ASSERT_TRUE(orv::win::SingleInstanceGuard::WakeRunningInstance(
      host.program(), name, orv::win::kShowMainWindowCommand, 0));
  // The listener thread hands the wake-up to the window thread.
  for (int i = 0; i < 500 && !frame->IsShown(); ++i) Pump(10);
  EXPECT_TRUE(frame->IsShown());

  orv::win::ScriptMessageBoxes({IDYES});
  ASSERT_TRUE(host.CloseAndWait());
  EXPECT_FALSE(guard.HasWakeHandler());
  EXPECT_TRUE(orv::win::SingleInstanceGuard::WakeRunningInstance(
      host.program(), name, orv::win::kShowMainWindowCommand, 0));
  Pump(50);
  guard.Release();
}

TEST(FrameClose, NoKeepsEverythingRunning) {
  StartedHost host;
  orv::win::ScriptMessageBoxes({IDNO});
  host.frame().Close(false);
  Pump(100);
  ASSERT_TRUE(IsTopLevel(&host.frame()));
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  EXPECT_TRUE(host.log().LinesStartingWith("cmd kind=2 code=21").empty());
  EXPECT_NE(host.frame().GetPluginLoader(), nullptr);
  EXPECT_EQ(host.frame().GetPluginLoader()->GetLoadedCount(), 1u);
}

TEST(FrameClose, HideOnExitOnlyHidesTheWindow) {
  StartedHost host;
  host.app().RunSettings().byHideOnExit = 1;
  host.frame().Show();
  orv::win::ScriptMessageBoxes({IDYES});
  host.frame().Close(false);
  Pump(100);
  ASSERT_TRUE(IsTopLevel(&host.frame()));
  EXPECT_FALSE(host.frame().IsShown());
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  EXPECT_TRUE(host.log().LinesStartingWith("cmd kind=2 code=21").empty());
}

TEST(FrameExit, StopsModulesSavesLayoutsAndUnloadsThePluginsBeforeTheFrameCloses) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  orv::win::ScriptMessageBoxes({IDYES});
  frame.RunCommand(240);
  // The exit ran to its end inside the command: modules stopped, plug-ins gone.
  ExpectStopThenDestroyThenUnload(host.log().Lines());
  EXPECT_EQ(frame.GetPluginLoader(), nullptr);

  // The docking layout and the ribbon layout were written and load back into the panes.
  std::string docking;
  ASSERT_TRUE(orv::host::LoadDockingLayoutFile(host.program() + "layout.xml",
                                               orv::host::kNormalLayoutName, &docking));
  EXPECT_NE(docking.find("name=ModuleArea"), std::string::npos);
  orv::host::RibbonLayoutState ribbon;
  ASSERT_TRUE(orv::host::LoadRibbonLayoutFile(frame.RibbonLayoutPath(), &ribbon));
  EXPECT_EQ(frame.RibbonLayoutPath(), host.program() + "Settings/layout_ribbon.xml");
  EXPECT_EQ(ribbon.dockingLayout, docking);
  EXPECT_EQ(ribbon.themeId, frame.GetThemeId());
  EXPECT_TRUE(frame.ReloadLayout());
  EXPECT_NE(orv::win::GetProfileInt("Settings", "WndShowMode", -1), -1);

  // The frame then closes without asking again.
  for (int i = 0; i < 300 && IsTopLevel(&frame); ++i) Pump(10);
  EXPECT_FALSE(IsTopLevel(&frame));
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=21").size(), 1u);
}

TEST(FrameQuit, TheSwitchesTheUserSetComeBackAtTheNextStartHoweverTheProgramEnds) {
  for (const bool exitCommand : {true, false}) {
    SCOPED_TRACE(exitCommand ? "the exit command" : "the window's close");
    StartedHost host;
    CMainFrame& frame = host.frame();
    app_run_setting_s& rs = host.app().RunSettings();
    const NextStart before = SwitchesOf(rs);
    // No-sleep, the own screen saver, hide on start, single instance, the log pane and the
    // saver's idle time, each changed from the ribbon.
    for (int id :
         {int{kSwNoSleep}, int{kSwCustomSaver}, int{kSwHideOnStart}, int{kSwSingleInstance}, 968})
      frame.RunCommand(id);
    frame.RunCommand(kCmdSaverCombo, 0, 120000);
    const NextStart set = SwitchesOf(rs);
    ASSERT_NE(set.noSleep, before.noSleep);
    ASSERT_NE(set.customSaver, before.customSaver);
    ASSERT_NE(set.hideOnStart, before.hideOnStart);
    ASSERT_NE(set.appFlags, before.appFlags);
    ASSERT_NE(set.panes & 0x0F, before.panes & 0x0F);
    ASSERT_EQ(set.saverIdleMs, 120000u);

    orv::win::ScriptMessageBoxes({IDYES});
    if (exitCommand) {
      frame.RunCommand(kCmdAppExit);
    } else {
      ASSERT_TRUE(host.CloseAndWait());
    }
    ASSERT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u) << "only the question was asked";
    EXPECT_TRUE(SettingsAtNextStart(host.program()) == SwitchesOf(rs));
  }
}

// The desktop session ends while the program runs: the system sends SIGTERM (or SIGHUP when
// the terminal goes). The close runs as the window's close does, with its saves, and the program
// ends; nothing is asked (the exit question stays ticked) and "hide on exit" does not keep the
// program alive. A modal window open at that moment is cancelled first.
TEST(FrameQuit, TheSessionsEndSavesTheSwitchesAndEndsTheProgramWithoutAsking) {
  struct Case {
    const char* what;
    int signal;
    bool modalOpen;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM, false}, Case{"SIGHUP", SIGHUP, false},
                        Case{"SIGTERM over a modal dialog", SIGTERM, true}}) {
    SCOPED_TRACE(c.what);
    StartedHost host;
    CMainFrame& frame = host.frame();
    app_run_setting_s& rs = host.app().RunSettings();
    ASSERT_EQ(rs.byConfirmOnExit, 1);
    rs.byHideOnExit = 1;
    const NextStart before = SwitchesOf(rs);
    for (int id : {int{kSwNoSleep}, int{kSwCustomSaver}, int{kSwHideOnStart}})
      frame.RunCommand(id);
    frame.RunCommand(kCmdSaverCombo, 0, 120000);
    ASSERT_NE(SwitchesOf(rs).noSleep, before.noSleep);

    orv::win::ScriptMessageBoxes({});
    int modalResult = 0;
    if (c.modalOpen) {
      // The signal comes while the user has a modal dialog of the frame open.
      wxDialog dialog(&frame, wxID_ANY, "modal");
      dialog.CallAfter([] { kill(getpid(), SIGTERM); });
      modalResult = dialog.ShowModal();
      EXPECT_EQ(modalResult, wxID_CANCEL);
    } else {
      ASSERT_EQ(kill(getpid(), c.signal), 0);
    }
    for (int i = 0; i < 500 && IsTopLevel(&frame); ++i) Pump(10);
    ASSERT_FALSE(IsTopLevel(&frame)) << "the program did not end";
    EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty()) << "something was asked";
    EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=21").size(), 1u);
    ExpectStopThenDestroyThenUnload(host.log().Lines(), HOST_STOP_SESSION_END);
    EXPECT_TRUE(SettingsAtNextStart(host.program()) == SwitchesOf(rs));
  }
}

// The session ends while the program runs a loop of its own: a log-in's network step waiting
// for its broker under a progress box, a dialog the program shows modal by its own loop (the
// log-in, waiting, password and settings dialogs), or the waiting dialog over a program module
// it runs. The loop is ended (the step's wait is cut short, the dialog closed as its close box
// would, the waited program and what it started stopped without the stop question) and the
// frame goes only once the loop has returned to its caller; the switches changed before are
// kept, and a box asked for meanwhile is not shown.
TEST(FrameQuit, TheSessionsEndEndsTheProgramsOwnLoopsBeforeTheFrameGoes) {
  enum class Loop { kNetworkStep, kModalDialog, kWaitedProgram };
  for (const Loop loop : {Loop::kNetworkStep, Loop::kModalDialog, Loop::kWaitedProgram}) {
    SCOPED_TRACE(loop == Loop::kNetworkStep   ? "network step"
                 : loop == Loop::kModalDialog ? "modal dialog"
                                              : "waited program");
    StartedHost host;
    CMainFrame& frame = host.frame();
    app_run_setting_s& rs = host.app().RunSettings();
    ASSERT_TRUE(host.SwitchNoSleep());
    orv::win::ScriptMessageBoxes({});
    orv::test::NotedProgram program;

    bool frameThereAfterTheLoop = false;
    int askedAfterTheLoop = -1;
    if (loop == Loop::kNetworkStep) {
      // The broker holds its reply: only the step's abort ends the wait (or, on a fault, the
      // test's bound).
      std::atomic<bool> replyCut{false};
      frame.CallAfter([] { kill(getpid(), SIGTERM); });
      const bool ran = orv::ui::RunJobWithProgress(
          &frame, L"잠시만 기다려 주세요", L"계좌 로그인중...",
          [&replyCut](orv::ui::JobControl&) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!replyCut.load() && std::chrono::steady_clock::now() < bound)
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          },
          false, [&replyCut] { replyCut.store(true); });
      EXPECT_TRUE(ran);
      EXPECT_TRUE(replyCut.load()) << "the step's wait was not cut short";
    } else if (loop == Loop::kModalDialog) {
      orv::ui::CControlDialog dialog;
      ASSERT_TRUE(dialog.Create(&frame, L"설정", 300, 200));
      frame.CallAfter([] { kill(getpid(), SIGTERM); });
      EXPECT_EQ(dialog.ShowDialog(&frame, true), IDCANCEL);
    } else {
      // The question a box nobody answers would have asked goes to the standard error. The
      // session ends once the program runs (and has started a child of its own).
      testing::internal::CaptureStderr();
      bool sent = false;
      wxTimer end;
      end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (sent || !program.Noted()) return;
        sent = true;
        kill(getpid(), SIGTERM);
      });
      end.Start(20);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(frame.RunProgramWaiting(program.Command(60, "wait")),
                CWaitingModalDlg::kResultCancel);
      end.Stop();
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
          << "the end waited for the program";
      EXPECT_TRUE(sent);
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(said.find("작업을 중지할까요?"), std::string::npos) << said;
    }
    // Back with the caller: the frame is still there for it, and a box asked for now is not
    // shown to anybody.
    frameThereAfterTheLoop = IsTopLevel(&frame) && frame.IsShown();
    askedAfterTheLoop = orv::win::MessageBox("after", "QUESTION", MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(frameThereAfterTheLoop) << "the frame went inside the loop";
    EXPECT_EQ(askedAfterTheLoop, IDNO);
    for (int i = 0; i < 500 && IsTopLevel(&frame); ++i) Pump(10);
    ASSERT_FALSE(IsTopLevel(&frame)) << "the program did not end";
    EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty()) << "something was asked";
    EXPECT_TRUE(SettingsAtNextStart(host.program()) == SwitchesOf(rs));
    // The waited program and what it started end with the host, not after it.
    if (loop == Loop::kWaitedProgram) {
      EXPECT_TRUE(program.GoneWithin(std::chrono::seconds(3))) << program.Report();
    }
  }
}

// The user closes the window and answers yes; a module stopping for the close asks a question
// of its own (its offer to save what is not saved yet), and the desktop session ends while that
// question waits. The question ends as its close box would (no), the close goes on to its end
// by itself, and the switches changed before are kept.
TEST(FrameQuit, TheSessionsEndDuringAModulesQuestionAtTheCloseEndsTheClose) {
  setenv("ORV_PROBE_ASK_AT_STOP", "1", 1);
  StartedHost host;
  CMainFrame& frame = host.frame();
  app_run_setting_s& rs = host.app().RunSettings();
  ASSERT_TRUE(host.SwitchNoSleep());

  // Yes to the exit question; the module's question is a dialog that waits for its answer
  // (yes after 5 s, should nothing end it before). The session ends once it is up.
  const std::string exitQuestion = host.ExpectedQuestion();
  std::vector<std::string> asked;
  std::chrono::steady_clock::duration waited{};
  orv::win::StopScriptingMessageBoxes();
  orv::win::SetMessageBoxPresenter([&](const orv::win::MessageBoxCall& call) {
    asked.push_back(call.text);
    if (call.text == exitQuestion) return IDYES;
    wxDialog box(&frame, wxID_ANY, wxString::FromUTF8(call.text));
    wxTimer bound;
    bound.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(wxID_YES); });
    bound.StartOnce(5000);
    box.CallAfter([] { kill(getpid(), SIGTERM); });
    const auto shown = std::chrono::steady_clock::now();
    const int answer = box.ShowModal() == wxID_YES ? IDYES : IDNO;
    waited = std::chrono::steady_clock::now() - shown;
    return answer;
  });
  frame.Close(false);
  for (int i = 0; i < 1000 && IsTopLevel(&frame); ++i) Pump(10);
  orv::win::SetMessageBoxPresenter(nullptr);
  unsetenv("ORV_PROBE_ASK_AT_STOP");
  ASSERT_FALSE(IsTopLevel(&frame)) << "the program did not end";
  EXPECT_EQ(asked, (std::vector<std::string>{exitQuestion, "probe: save before the end?"}));
  EXPECT_EQ(host.log().LinesStartingWith("stop question answer=").size(), 1u);
  EXPECT_GE(IndexOf(host.log().Lines(), "stop question answer=" + std::to_string(IDNO)), 0)
      << "the question was not ended as its close box would end it";
  EXPECT_LT(waited, std::chrono::seconds(4)) << "the question waited for its answer";
  ExpectStopThenDestroyThenUnload(host.log().Lines());
  EXPECT_TRUE(SettingsAtNextStart(host.program()) == SwitchesOf(rs));
}

// A profile that cannot be written at the close or the exit is told to the user, as the
// settings dialog's save tells it; while the session ends, the log keeps it instead of a box
// nobody would answer.
TEST(FrameQuit, AProfileTheCloseOrTheExitCannotWriteIsTold) {
  enum class Way { kExitCommand, kWindowClose, kSessionEnd };
  for (const Way way : {Way::kExitCommand, Way::kWindowClose, Way::kSessionEnd}) {
    SCOPED_TRACE(static_cast<int>(way));
    StartedHost host;
    CMainFrame& frame = host.frame();
    // The theme changed in the session: the profile is to be written at the end.
    host.app().RunSettings().dwRibbonStyle += 1;
    // A folder where the profile file should be: it can be neither read nor replaced.
    const std::string profile = orv::win::AppRegistry().Path();
    fs::remove(profile);
    fs::create_directories(profile);
    orv::win::ScriptMessageBoxes({IDYES, IDOK});
    if (way == Way::kExitCommand) {
      frame.RunCommand(kCmdAppExit);
    } else if (way == Way::kWindowClose) {
      frame.Close(false);
    } else {
      ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    }
    for (int i = 0; i < 500 && IsTopLevel(&frame); ++i) Pump(10);
    EXPECT_FALSE(IsTopLevel(&frame));
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    const std::string failure = "설정을 저장하지 못했습니다.\n" + profile;
    if (way == Way::kSessionEnd) {
      EXPECT_TRUE(calls.empty());
      std::string logs;
      for (const auto& entry : fs::recursive_directory_iterator(host.program() + "Logs")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        logs.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      // The host's log files are UTF-16. The session's end saves once.
      const std::string line = orv::host::WideToUtf16Le(L"설정을 저장하지 못했습니다.");
      const size_t first = logs.find(line);
      EXPECT_NE(first, std::string::npos);
      EXPECT_EQ(logs.find(line, first + 1), std::string::npos) << "saved more than once";
    } else {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[0].caption, "QUESTION");
      EXPECT_EQ(calls[1].caption, "ERROR");
      EXPECT_EQ(calls[1].text, failure);
    }
    fs::remove_all(profile);
  }
}

TEST(FrameQuit, TheExitQuestionIsAskedOnlyWhileItsCheckIsTickedAndTheChoiceIsKept) {
  for (const bool exitCommand : {true, false}) {
    SCOPED_TRACE(exitCommand ? "the exit command" : "the window's close");
    StartedHost host;
    CMainFrame& frame = host.frame();
    ASSERT_EQ(host.app().RunSettings().byConfirmOnExit, 1);

    // Ticked (as shipped): the question comes, and "no" keeps the program running.
    orv::win::ScriptMessageBoxes({IDNO});
    if (exitCommand)
      frame.RunCommand(kCmdAppExit);
    else
      frame.Close(false);
    Pump(50);
    ASSERT_TRUE(IsTopLevel(&frame));
    ASSERT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
    EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[0].text, host.ExpectedQuestion());

    // Unticked in the settings dialog and saved: the choice is stored at once...
    frame.RunCommand(kCmdSettings);
    CConfigDlg* dialog = frame.UserServices().GetConfigDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsDlgButtonChecked(CConfigDlg::IDC_CONFIRM_ON_EXIT));
    dialog->CheckDlgButton(CConfigDlg::IDC_CONFIRM_ON_EXIT, false);
    orv::win::ScriptMessageBoxes({});
    dialog->Save();
    dialog->HideDialog();
    EXPECT_EQ(SettingsAtNextStart(host.program()).confirmOnExit, 0);

    // ...and quitting asks nothing.
    if (exitCommand) {
      frame.RunCommand(kCmdAppExit);
    } else {
      ASSERT_TRUE(host.CloseAndWait());
    }
    for (int i = 0; i < 300 && IsTopLevel(&frame); ++i) Pump(10);
    EXPECT_FALSE(IsTopLevel(&frame));
    EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
    EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=21").size(), 1u);
    EXPECT_EQ(SettingsAtNextStart(host.program()).confirmOnExit, 0);
  }
}

TEST(FrameQuit, ASettingsSaveTheCatalogueRefusesIsShownToTheUser) {
  StartedHost host;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((host.program() + "Settings/app-settings.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM APP_LIST", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  host.frame().RunCommand(kCmdSettings);
  CConfigDlg* dialog = host.frame().UserServices().GetConfigDlg();
  ASSERT_NE(dialog, nullptr);
  orv::win::ScriptMessageBoxes({});
  dialog->Save();
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "ERROR");
  EXPECT_EQ(calls[0].text.rfind("설정을 저장하지 못했습니다.\n", 0), 0u) << calls[0].text;
  dialog->HideDialog();
}

TEST(FrameStart, TheLogInIdSuffixesLearnedBeforeAreOfferedAgain) {
  StartedHost host([] {
    orv::win::AppRegistry().Open(kCompanyKey, kSettingsFileName);
    orv::win::WriteProfileString("Settings", "LOGIN-ID-SUFFIXES", "@a.com;*@b.com;");
  });
  EXPECT_STREQ(host.app().RunSettings().szLoginSuffixes, L"@a.com;*@b.com;");
  // The log-in dialog lists them, the marked (last used) one chosen.
  host.frame().RunCommand(kCmdLoginButton);
  CLoginDlg* dialog = host.frame().UserServices().GetLoginDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsDlgItemShown(CLoginDlg::IDC_SUFFIX));
  EXPECT_EQ(dialog->GetDlgItemText(CLoginDlg::IDC_SUFFIX), L"@b.com");
}

TEST(FrameExit, RefusedWhileOtherWorkRunsAndWhenTheUserSaysNo) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  orv::win::ScriptMessageBoxes({IDYES});
  frame.ShowWaitPopup(L"wait", L"");
  EXPECT_EQ(frame.ExitApplication(0, true), 0);
  auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "IDS_OTHER_WORK_IS_RUNNING");
  EXPECT_EQ(calls[0].caption, "ERROR");
  frame.HideWaitPopup();

  // A module's waiting dialog runs: refused the same way.
  orv::win::ScriptMessageBoxes({IDYES});
  frame.CallbackState().waitBusy = 1;
  EXPECT_EQ(frame.ExitApplication(0, true), 0);
  frame.CallbackState().waitBusy = 0;
  calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "IDS_OTHER_WORK_IS_RUNNING");

  orv::win::ScriptMessageBoxes({IDNO});
  EXPECT_EQ(frame.ExitApplication(0, true), 0);
  EXPECT_TRUE(host.log().LinesStartingWith("cmd kind=2 code=21").empty());
  EXPECT_NE(frame.GetPluginLoader(), nullptr);
  EXPECT_FALSE(fs::exists(host.program() + "layout.xml"));
}

TEST(FrameTimerTick, KeepAwakeSaverAndPanesWithAnInjectedClockAndCursor) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  app_run_setting_s& rs = host.app().RunSettings();
  rs.byHibernateOff = 1;
  rs.bySaverOn = 0;
  rs.byCustomSaverOn = 1;
  rs.dwSaverIdleMs = 10000;
  rs.dCurrencyRate = 1400.0;
  orv::win::FakeClock clock(50000);
  orv::win::ScopedClock scoped(clock);
  int keepAwakes = 0;
  uint32_t flags = 0;
  orv::win::SetKeepAwake([&](uint32_t f) {
    ++keepAwakes;
    flags = f;
  });
  std::vector<DWORD> saverStarts;
  frame.SetScreenSaverStarter([&](CMainFrame& f) {
    saverStarts.push_back(clock.NowTick());
    // The saver ends at once; its end restarts the idle time.
    f.OnScreenSaverEnded();
    return true;
  });
  frame.SetCursorSource([] { return POINT{321, 123}; });
  auto runFor = [&](int ms) {
    for (int t = 0; t < ms; t += 200) {
      frame.OnFrameTimerTick();
      clock.Advance(200);
    }
  };
  // 130 s of rest without the saver: one keep-awake request per minute.
  runFor(130000);
  orv::win::SetKeepAwake(nullptr);
  EXPECT_EQ(keepAwakes, 2);
  EXPECT_EQ(flags, 0x80000003u);
  EXPECT_TRUE(saverStarts.empty());
  CMainStatusBar* bar = frame.GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_CLOCK), L"09:02:09");
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_USD), L"1$:1400.00");
  // The idle seconds as the clock turned to its second: 129 s after 09:00:00.
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_SCR), L"절전.감시 : 129s(2)");
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_EURO), L"1€:없음");

  // The rates a module reports replace those of the run settings; a rate that is no positive
  // number is none, and the run settings' rate shows again.
  const SharedWnds_s* block = frame.GetSharedWnds();
  auto report = [&](double dollar, double euro) {
    int status = 0;
    block->pfnNotify(block->pCallbackCtx, HOST_NOTIFY_CLASS_VIEW, NOTIFY_KIND_STATUS,
                     STATUS_PANE_CURRENCY, dollar, euro, nullptr, nullptr, nullptr, 0, 0, &status,
                     nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(status, 1);
    frame.OnFrameTimerTick();
  };
  report(1388.5, 1512.25);
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_USD), L"1$:1388.50");
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_EURO), L"1€:1512.25");
  report(-1.0, std::nan(""));
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_USD), L"1$:1400.00");
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_EURO), L"1€:없음");

  // With the saver switched on it starts at once (long idle), and after each end only when
  // 30 s passed again, although 10 s are set.
  rs.bySaverOn = 1;
  runFor(70000);
  ASSERT_EQ(saverStarts.size(), 3u);
  EXPECT_EQ(saverStarts[1] - saverStarts[0], 30000u);
  EXPECT_EQ(saverStarts[2] - saverStarts[1], 30000u);
  // The frame's own timer outlives this test's locals.
  frame.SetScreenSaverStarter(nullptr);
  frame.SetCursorSource(nullptr);
  rs.bySaverOn = 0;
}

TEST(FrameCommands, WatchingLanguageAndSaveAllReachTheModules) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  // Project 15 is no stock project: the module wording; the probe does not answer 113.
  host.app().RunSettings().nProjectIdx = 15;
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  frame.RunCommand(109);
  auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "▶모듈 감시를 시작(START)할까요?");
  EXPECT_EQ(calls[0].caption, "QUESTION");
  EXPECT_EQ(calls[1].text, "감시를 시작(START)하지 못했습니다.");
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=113 w=0").size(), 1u);

  host.app().RunSettings().nProjectIdx = 1;
  orv::win::ScriptMessageBoxes({IDNO});
  frame.RunCommand(897);
  calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "■종목 감시를 중지(STOP)할까요?");
  EXPECT_TRUE(host.log().LinesStartingWith("cmd kind=2 code=114").empty());

  frame.RunCommand(486);
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=7 w=0").size(), 1u);
  frame.RunCommand(108);
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=115 w=0").size(), 1u);

  // The language combo tells every module window.
  frame.RunCommand(237, 0, 1);
  EXPECT_EQ(host.log().LinesStartingWith("msg 0x8006").size(), 1u);
  EXPECT_EQ(host.app().RunSettings().nLanguageCode, 1);
}

TEST(FrameCommands, TheSettingsSwitchTheQuickAccessBarWhoseSaveAndRefreshReachTheModuleView) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  CMainRibbon* ribbon = frame.GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  app_run_setting_s& rs = host.app().RunSettings();
  ASSERT_EQ(rs.dwUiFlags & kUiFlagQuickAccess, 0u);
  EXPECT_FALSE(ribbon->IsQuickAccessShown());

  // The settings dialog's check switches bit 0 of the interface flags and nothing else; the
  // strip follows as soon as the settings are saved, and the flags are what the save wrote.
  rs.dwUiFlags = 0x40;
  frame.RunCommand(kCmdSettings);
  CConfigDlg* dialog = frame.UserServices().GetConfigDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->IsDlgButtonChecked(CConfigDlg::IDC_QUICK_ACCESS));
  struct Step {
    bool checked;
    uint32_t flags;
  };
  for (const Step& step : {Step{true, 0x41u}, Step{false, 0x40u}, Step{true, 0x41u}}) {
    SCOPED_TRACE(step.checked);
    dialog->CheckDlgButton(CConfigDlg::IDC_QUICK_ACCESS, step.checked);
    dialog->Save();
    EXPECT_EQ(rs.dwUiFlags, step.flags);
    EXPECT_EQ(orv::win::GetProfileInt("Settings", "UI-Flags", -1), static_cast<int>(step.flags));
    EXPECT_EQ(ribbon->IsQuickAccessShown(), step.checked);
    for (int id : kQuickAccessCommands) {
      wxWindow* button = ribbon->GetTabRowControl(id);
      ASSERT_NE(button, nullptr) << id;
      EXPECT_EQ(button->IsShown(), step.checked) << id;
    }
  }
  dialog->Load();
  EXPECT_TRUE(dialog->IsDlgButtonChecked(CConfigDlg::IDC_QUICK_ACCESS));

  // Save and refresh go to the module view on screen as its own commands; save all stays the
  // frame's command to every module.
  for (int id : {kCmdSave, kCmdRefresh}) frame.RunCommand(id);
  EXPECT_EQ(host.log().LinesStartingWith("msg 0x111 id=57603").size(), 1u);
  EXPECT_EQ(host.log().LinesStartingWith("msg 0x111 id=481").size(), 1u);
  frame.RunCommand(kCmdSaveAll);
  EXPECT_EQ(host.log().LinesStartingWith("cmd kind=2 code=7 w=0").size(), 1u);
  EXPECT_TRUE(host.log().LinesStartingWith("msg 0x111 id=486").empty());
}

TEST(FrameCommands, HideTakesTheLogInDialogAlongAndShowBringsTheWindowBack) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  frame.RunCommand(1283);
  Pump(50);
  ASSERT_TRUE(frame.UserServices().IsLoginDialogShown()) << "the log-in dialog did not open";
  frame.RunCommand(243);
  Pump(50);
  EXPECT_FALSE(frame.IsShown());
  EXPECT_FALSE(frame.UserServices().IsLoginDialogShown());
  EXPECT_EQ(frame.CommandState().windowShown, 0);
  frame.RunCommand(261);
  Pump(50);
  EXPECT_TRUE(frame.IsShown());
  EXPECT_EQ(frame.CommandState().windowShown, 1);
}

TEST(FrameCommands, SwitchesAndPaneTogglesShowTheirStates) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  app_run_setting_s& rs = host.app().RunSettings();
  struct Case {
    int id;
    bool marksChanged;
  };
  for (const Case& c : {Case{279, true}, Case{244, true}, Case{245, true}, Case{241, true},
                        Case{275, true}, Case{221, true}, Case{234, false}, Case{236, true}}) {
    bool enabled = false;
    bool before = false;
    ASSERT_TRUE(frame.GetCommandState(c.id, &enabled, &before)) << c.id;
    rs.dwChangedFlags = 0;
    frame.RunCommand(c.id);
    bool after = before;
    frame.GetCommandState(c.id, &enabled, &after);
    EXPECT_NE(after, before) << c.id;
    EXPECT_EQ((rs.dwChangedFlags & 0x10u) != 0, c.marksChanged) << c.id;
    frame.RunCommand(c.id);
  }
  // A pane toggle is checked while its pane is open.
  bool enabled = false;
  bool open = false;
  frame.GetCommandState(968, &enabled, &open);
  frame.RunCommand(968);
  bool now = open;
  frame.GetCommandState(968, &enabled, &now);
  EXPECT_NE(now, open);
  // The plug-in editor needs a signed-in user of level 80 or more.
  frame.GetCommandState(482, &enabled, nullptr);
  EXPECT_FALSE(enabled);
  // Sent anyway, it opens nothing.
  frame.RunCommand(482);
  EXPECT_EQ(frame.GetPlugInAddDlg(), nullptr);
  host.app().LoginInfo().nUserIdx = 7;
  host.app().LoginInfo().byUserLevel = 80;
  frame.GetCommandState(482, &enabled, nullptr);
  EXPECT_TRUE(enabled);
  frame.RunCommand(482);
  ASSERT_NE(frame.GetPlugInAddDlg(), nullptr);
  EXPECT_TRUE(frame.GetPlugInAddDlg()->IsShown());
  EXPECT_FALSE(frame.GetPlugInAddDlg()->Entries().empty());
  frame.GetPlugInAddDlg()->Hide();
  // Themes: the applied one is checked and kept.
  frame.RunCommand(1250);
  EXPECT_EQ(frame.GetThemeId(), 1250);
  bool checked = false;
  frame.GetCommandState(1250, &enabled, &checked);
  EXPECT_TRUE(checked);
  EXPECT_EQ(rs.dwRibbonStyle, 1250u);
}

TEST(HostMenu, CaptionsFollowLanguageProjectAndTitle) {
  struct Case {
    int id;
    int language;
    int project;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {57665, 2, 1, L"앱 종료 : Orvella"},        {57665, 1, 1, L"Exit : Orvella"},
      {243, 2, 1, L"창 숨기기 : Orvella"},        {261, 1, 1, L"Show : Orvella"},
      {486, 2, 1, L"전체 저장"},                  {486, 1, 1, L"Save All"},
      {57603, 2, 0, L"저장하기"},                 {481, 1, 0, L"Refresh"},
      {109, 1, 14, L"▶종목 감시 시작(START)"},   {109, 2, 15, L"▶모듈 감시 시작(START)"},
      {897, 2, 1, L"■종목 감시 중지(STOP)"},     {897, 2, 0, L"■모듈 감시 중지(STOP)"},
      {108, 2, 3, L"※종목 수익률 설정(OPTION)"}, {108, 2, 15, L"※모듈 옵션 설정(OPTION)"},
      {1266, 2, 1, L"로그 창 보이기"},            {1267, 2, 1, L""},
      {4242, 2, 1, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostEntryCaption(c.id, c.language, c.project, L"Orvella"), c.caption)
        << c.id << " " << c.language << " " << c.project;
  }
}

TEST(HostMenu, TheFileMenuCarriesTheHostCommandsWithTheirStates) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  CMainRibbon* ribbon = frame.GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  const std::vector<int> commands = ribbon->GetFileMenuCommands();
  for (int id : {109, 897, 108, 486, 854, 676, 677, 1266, 1270, 1271, 228, 246})
    EXPECT_NE(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
  // The entries get their captions and check marks as the menu opens.
  app_run_setting_s& rs = host.app().RunSettings();
  rs.byHideTaskBar = 1;
  rs.nProjectIdx = 1;
  std::vector<std::pair<int, int>> ids;
  for (int id : commands)
    if (id < 0x7FFF && id != 1278) ids.emplace_back(id, id);
  wxMenu* menu = ribbon->GetFileMenu();
  RefreshHostMenu(
      *menu, ids, [&](int id, bool* e, bool* c) { return frame.GetCommandState(id, e, c); }, 2,
      rs.nProjectIdx, L"Orvella");
  EXPECT_EQ(menu->GetLabelText(109).ToStdWstring(), L"▶종목 감시 시작(START)");
  EXPECT_EQ(menu->GetLabelText(243).ToStdWstring(), L"창 숨기기 : Orvella");
  EXPECT_TRUE(menu->IsChecked(246));
  EXPECT_FALSE(menu->IsChecked(228));
  rs.byHideTaskBar = 0;
}

TEST(HostMenu, FileCommandsFollowThePermissionWord) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  app_run_setting_s& rs = host.app().RunSettings();
  struct Case {
    uint32_t permissions;
    bool newOn, openOn, saveOn;
  };
  for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false},
                        Case{2, false, true, false}, Case{4, false, false, true},
                        Case{7, true, true, true}}) {
    rs.dwPermissions = c.permissions;
    bool enabled = false;
    EXPECT_TRUE(frame.GetCommandState(57600, &enabled, nullptr));
    EXPECT_EQ(enabled, c.newOn) << c.permissions;
    frame.GetCommandState(57601, &enabled, nullptr);
    EXPECT_EQ(enabled, c.openOn) << c.permissions;
    frame.GetCommandState(57603, &enabled, nullptr);
    EXPECT_EQ(enabled, c.saveOn) << c.permissions;
  }
}

TEST(PaneMenu, ListsTheSidePanesCheckedWhileOpenAndTogglesThem) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  frame.GetPaneManager().GetPane("1266").Show(true);
  frame.GetPaneManager().Update();
  Pump(50);
  std::unique_ptr<wxMenu> menu(MakePaneMenu(frame));
  ASSERT_EQ(menu->GetMenuItemCount(), 4u);
  EXPECT_TRUE(menu->IsChecked(968));
  EXPECT_EQ(menu->GetLabelText(968).ToStdWstring(), L"로그");
  // A point on the log pane's title bar, just above its window, is the log pane's.
  const wxRect window = frame.GetLogViewWnd()->GetRect();
  EXPECT_EQ(PaneAtPoint(frame, wxPoint(window.x + 20, window.y - 5)), 1266);
  EXPECT_EQ(PaneAtPoint(frame, wxPoint(-50, -50)), 0);
  frame.RunCommand(968);
  EXPECT_FALSE(frame.IsPaneOpen(1266));
  menu.reset(MakePaneMenu(frame));
  EXPECT_FALSE(menu->IsChecked(968));
}

TEST(CaptionBar, ButtonsActOnlyWhenReleasedWhereTheyWerePressed) {
  StartedHost host;
  CMainFrame& frame = host.frame();
  CCaptionBar* bar = frame.GetCaptionBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetSize().y, bar->GetMetrics().height);
  EXPECT_EQ(bar->GetClockField()->GetId(), kCaptionClockId);
  auto centre = [&](int button) {
    const RECT& r = bar->GetButtonLayout().buttons[button];
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto mouse = [&](wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(event);
  };
  orv::win::ScriptMessageBoxes({IDNO});
  // Close pressed, released over minimise: nothing happens.
  mouse(wxEVT_LEFT_DOWN, centre(orv::host::kCaptionClose));
  EXPECT_EQ(bar->GetPressed(), orv::host::kCaptionClose);
  mouse(wxEVT_LEFT_UP, centre(orv::host::kCaptionMinimise));
  EXPECT_EQ(bar->GetPressed(), orv::host::kCaptionNone);
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  EXPECT_FALSE(frame.IsIconized());
  // Close pressed and released on it: the close question.
  mouse(wxEVT_LEFT_DOWN, centre(orv::host::kCaptionClose));
  mouse(wxEVT_LEFT_UP, centre(orv::host::kCaptionClose));
  ASSERT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[0].text, host.ExpectedQuestion());
  // The pin makes the frame stay on top and back.
  mouse(wxEVT_LEFT_DOWN, centre(orv::host::kCaptionPin));
  mouse(wxEVT_LEFT_UP, centre(orv::host::kCaptionPin));
  EXPECT_TRUE(bar->IsTopmost());
  EXPECT_TRUE(frame.HasFlag(wxSTAY_ON_TOP));
  bar->ToggleTopmost();
  EXPECT_FALSE(frame.HasFlag(wxSTAY_ON_TOP));
  // A language from the bar's menu reaches the frame as command 1534.
  frame.RunCommand(kCmdCaptionLanguage, 1);
  EXPECT_EQ(bar->GetLanguage(), 1);
  EXPECT_EQ(host.app().RunSettings().byLanguage, 1);
}

// Modules of kinds 2 and 3 are programs: the frame runs one under the modal waiting dialog,
// which shows while it runs and ends with the program's outcome.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/frame/FrameCallbackState.h"
#include "host/frame/MainFrame.h"
#include "platform/win/MessageBox.h"
#include "tests/NotedProgram.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

// Set, the next fork returns to its parent only once the child has ended (as a loaded machine
// may order them): the program's end then comes inside the call that starts it.
std::atomic<bool> g_forkWaitsForItsChild{false};

}  // namespace

// Every fork of this test program passes here (the toolkit's wxExecute among them): the
// program exports it in place of the C library's.
extern "C" __attribute__((visibility("default"))) pid_t fork() noexcept {
  using Fork = pid_t (*)();
  static const auto next = reinterpret_cast<Fork>(dlsym(RTLD_NEXT, "fork"));
  const pid_t pid = next();
  if (pid > 0 && wxIsMainThread() && g_forkWaitsForItsChild.exchange(false)) {
    // Waits for the end and leaves the child to be collected by its starter.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == -1 &&
           errno == EINTR) {
    }
  }
  return pid;
}

namespace {

using orv::test::NotedProgram;
using orv::test::StartedHost;

// Presses one of the waiting dialog's buttons as the user would.
void Press(CWaitingModalDlg& dlg, int id) {
  wxWindow* button = dlg.GetWindow()->FindWindow(id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// The shown waiting dialog, else none.
CWaitingModalDlg* ShownWaitingDialog(CMainFrame& frame) {
  CWaitingModalDlg* dlg = frame.CallbackState().waitDlg.get();
  return dlg != nullptr && dlg->GetWindow()->IsShown() ? dlg : nullptr;
}

// Presses 중지 once, as soon as the waiting dialog shows and `ready` holds.
class StopPress {
 public:
  StopPress(CMainFrame& frame, std::function<bool()> ready) {
    timer_.Bind(wxEVT_TIMER, [this, &frame, ready = std::move(ready)](wxTimerEvent&) {
      CWaitingModalDlg* dlg = ShownWaitingDialog(frame);
      if (pressed_ || dlg == nullptr || !ready()) return;
      pressed_ = true;
      Press(*dlg, CWaitingModalDlg::IDC_STOP);
    });
    timer_.Start(50);
  }
  bool Pressed() const { return pressed_; }

 private:
  wxTimer timer_;
  bool pressed_ = false;
};

TEST(ProgramModule, RunsUnderTheWaitingDialogAndAnswersHowItEnded) {
  CMainFrame& frame = StartedHost::Get().frame();
  const std::string marker = StartedHost::Get().programFolder() + "program-ran.txt";
  std::remove(marker.c_str());
  // The dialog is up while the program runs (seen from a timer of the dialog's own loop).
  bool shownWhileRunning = false;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    CWaitingModalDlg* dlg = frame.CallbackState().waitDlg.get();
    if (dlg != nullptr && dlg->GetWindow()->IsShown()) shownWhileRunning = true;
  });
  watch.Start(50);
  const std::wstring ok =
      L"/bin/sh -c \"sleep 0.5; echo ran > '" + std::wstring(marker.begin(), marker.end()) + L"'\"";
  EXPECT_EQ(frame.RunProgramWaiting(ok), 0);
  watch.Stop();
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(std::ifstream(marker).good()) << "the program did not run";
  EXPECT_EQ(frame.CallbackState().waitBusy, 0);
  EXPECT_EQ(frame.CallbackState().waitDlg->GetTitleText(), L"잠시만 기다려주세요");

  // A program that fails ends the dialog with a failure.
  EXPECT_NE(frame.RunProgramWaiting(L"/bin/sh -c \"exit 3\""), 0);
  EXPECT_EQ(frame.CallbackState().waitBusy, 0);
}

// The waiting dialog's exit button, while a program runs: after the stop question the program
// stops, the waiting ends, and only then the exit asks its own question (here answered no, so
// the program goes on).
TEST(ProgramModule, TheWaitingDialogsExitButtonEndsTheWaitingThenAsksToExit) {
  namespace fs = std::filesystem;
  CMainFrame& frame = StartedHost::Get().frame();
  const std::string folder = StartedHost::Get().programFolder();
  fs::create_directories(folder + "res/home");
  for (const char* name : {"res/wait-bg.svg", "res/home/exit_n.svg"})
    fs::copy_file(fs::path(ORV_SOURCE_DIR) / name, folder + name,
                  fs::copy_options::overwrite_existing);
  // No other work runs (an earlier test's wait popup is taken away).
  frame.HideWaitPopup();
  orv::win::ScriptMessageBoxes({IDYES, IDNO});
  bool pressed = false;
  bool skinned = false;
  wxTimer press;
  press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    CWaitingModalDlg* dlg = ShownWaitingDialog(frame);
    if (pressed || dlg == nullptr) return;
    auto* exit =
        dynamic_cast<wxBitmapButton*>(dlg->GetWindow()->FindWindow(CWaitingModalDlg::IDC_EXIT));
    ASSERT_NE(exit, nullptr);
    skinned = dlg->HasBackground() && dlg->HasExitPicture() && exit->IsShown();
    pressed = true;
    Press(*dlg, CWaitingModalDlg::IDC_EXIT);
  });
  press.Start(50);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(frame.RunProgramWaiting(L"/bin/sh -c \"sleep 30\""), CWaitingModalDlg::kResultCancel);
  press.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(skinned) << "the background or the exit picture is missing";
  EXPECT_EQ(frame.CallbackState().waitBusy, 0);
  // The exit command comes after the waiting ended: its question, not the refusal.
  for (int i = 0; i < 50 && orv::win::ScriptedMessageBoxCalls().size() < 2; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxMilliSleep(10);
  }
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "작업을 중지할까요?");
  EXPECT_EQ(calls[1].caption, "QUESTION");
  EXPECT_NE(calls[1].text.find("종료"), std::string::npos) << calls[1].text;
  EXPECT_TRUE(frame.IsShown());
  orv::win::ScriptMessageBoxes({});
}

// 중지 and yes to the stop question while the program runs: the program and what it started
// end (they are signalled as the program's own process group, which nothing of the host's is
// in), and the waiting ends as stopped.
TEST(ProgramModule, TheStopButtonEndsTheProgramAndWhatItStarted) {
  CMainFrame& frame = StartedHost::Get().frame();
  NotedProgram program;
  orv::win::ScriptMessageBoxes({IDYES});
  StopPress press(frame, [&program] { return program.Noted(); });
  EXPECT_EQ(frame.RunProgramWaiting(program.Command(60, "wait")), CWaitingModalDlg::kResultCancel);
  ASSERT_TRUE(press.Pressed());
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "작업을 중지할까요?");
  EXPECT_TRUE(program.GoneWithin(std::chrono::seconds(3))) << program.Report();
  EXPECT_EQ(frame.CallbackState().waitBusy, 0);
}

// The program ends by itself while the stop question waits for its answer; the user then says
// yes. Nothing is signalled: neither an id the program no longer has nor the host's own process
// group (a process of the test's group notes every SIGTERM it gets). The host runs on, and the
// waiting answers the program's own outcome.
TEST(ProgramModule, AProgramThatEndsWhileTheStopQuestionWaitsLeavesEveryProcessUnsignalled) {
  CMainFrame& frame = StartedHost::Get().frame();
  // The test program leads its own group, so that a stray group signal reaches no test runner.
  setpgid(0, 0);
  NotedProgram program;
  const std::string heard = program.Folder() + "heard";
  const std::string ready = program.Folder() + "ready";
  const std::string script = "trap 'echo TERM >> \"" + heard + "\"' TERM; trap 'echo USR1 >> \"" +
                             heard + "\"; done=1' USR1; : > \"" + ready +
                             "\"; until [ -n \"$done\" ]; do sleep 0.05; done";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t sibling = 0;
  ASSERT_EQ(
      posix_spawn(&sibling, "/bin/sh", nullptr, &attr, const_cast<char* const*>(argv), environ), 0);
  posix_spawnattr_destroy(&attr);
  for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i) StartedHost::Pump(10);
  ASSERT_TRUE(std::filesystem::exists(ready));
  ASSERT_EQ(getpgid(sibling), getpgrp());

  // The question stays open until the program has ended and the host has seen its end.
  const std::string go = program.Folder() + "go";
  std::vector<std::string> asked;
  bool endedWhileAsked = false;
  orv::win::StopScriptingMessageBoxes();
  orv::win::SetMessageBoxPresenter([&](const orv::win::MessageBoxCall& call) {
    asked.push_back(call.text);
    std::ofstream(go).put('\n');
    const std::string entry = "/proc/" + std::to_string(program.ProgramId());
    for (int i = 0; i < 1000 && std::filesystem::exists(entry); ++i) StartedHost::Pump(10);
    endedWhileAsked = !std::filesystem::exists(entry);
    return IDYES;
  });
  StopPress press(frame, [&program] { return program.Noted(); });
  const int result = frame.RunProgramWaiting(
      program.Command(60, "while [ ! -e '" + go + "' ]; do sleep 0.05; done; kill $!"));
  orv::win::SetMessageBoxPresenter(nullptr);
  orv::win::ScriptMessageBoxes({});
  ASSERT_TRUE(press.Pressed());
  EXPECT_EQ(asked, std::vector<std::string>{"작업을 중지할까요?"});
  EXPECT_TRUE(endedWhileAsked) << "the program did not end while the question waited";
  EXPECT_EQ(result, 0) << "the program ended with 0 before the stop";

  // The process of the test's group ends at SIGUSR1, having noted what it got before.
  ASSERT_EQ(kill(sibling, SIGUSR1), 0);
  int status = 0;
  pid_t collected = 0;
  for (int i = 0; i < 500 && collected == 0; ++i) {
    collected = waitpid(sibling, &status, WNOHANG);
    if (collected == 0) StartedHost::Pump(10);
  }
  if (collected == 0) {
    kill(sibling, SIGKILL);
    waitpid(sibling, &status, 0);
  }
  std::ostringstream noted;
  noted << std::ifstream(heard).rdbuf();
  EXPECT_EQ(noted.str(), "USR1\n") << "a process of the host's group was signalled";
  EXPECT_TRUE(frame.IsShown()) << "the host ended";
  EXPECT_EQ(frame.CallbackState().waitBusy, 0);
}

// A program that ends before the call that starts it has returned (an exec that fails, or a
// program done at once, on a loaded machine): the waiting ends with its outcome by itself,
// nothing is asked or signalled, and the dialog holds nothing of it for the next program. (Should
// the waiting go on, the guard stops it through 중지 after a while.)
TEST(ProgramModule, AProgramThatEndsWhileItIsStartedEndsTheWaitingWithItsOutcome) {
  CMainFrame& frame = StartedHost::Get().frame();
  struct Case {
    const wchar_t* command;
    int result;
  };
  const Case cases[] = {{L"/bin/sh -c \"exit 0\"", 0},
                        {L"/bin/sh -c \"exit 3\"", 1},
                        {L"/nonexistent/orv-program", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command, c.command + wcslen(c.command)));
    orv::win::ScriptMessageBoxes({IDYES});
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    StopPress guard(frame, [bound] { return std::chrono::steady_clock::now() >= bound; });
    g_forkWaitsForItsChild = true;
    const int result = frame.RunProgramWaiting(c.command);
    EXPECT_FALSE(g_forkWaitsForItsChild.exchange(false)) << "the program was not started";
    EXPECT_FALSE(guard.Pressed()) << "the waiting went on after the program's end";
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty()) << "something was asked";
    EXPECT_EQ(frame.CallbackState().waitBusy, 0);
  }
  // The next program runs and is waited for as always.
  orv::win::ScriptMessageBoxes({});
  EXPECT_EQ(frame.RunProgramWaiting(L"/bin/sh -c \"sleep 0.2; exit 3\""), 1);
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
}

}  // namespace

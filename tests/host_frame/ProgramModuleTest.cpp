// Modules of kinds 2 and 3 are programs: the frame runs one under the modal waiting dialog,
// which shows while it runs and ends with the program's outcome.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/frame/FrameCallbackState.h"
#include "host/frame/MainFrame.h"
#include "platform/win/MessageBox.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

using orv::test::StartedHost;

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
    CWaitingModalDlg* dlg = frame.CallbackState().waitDlg.get();
    if (pressed || dlg == nullptr || !dlg->GetWindow()->IsShown()) return;
    auto* exit = dynamic_cast<wxBitmapButton*>(
        dlg->GetWindow()->FindWindow(CWaitingModalDlg::IDC_EXIT));
    ASSERT_NE(exit, nullptr);
    skinned = dlg->HasBackground() && dlg->HasExitPicture() && exit->IsShown();
    pressed = true;
    wxCommandEvent click(wxEVT_BUTTON, exit->GetId());
    click.SetEventObject(exit);
    exit->GetEventHandler()->ProcessEvent(click);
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

}  // namespace

// Modules of kinds 2 and 3 are programs: the frame runs one under the modal waiting dialog,
// which shows while it runs and ends with the program's outcome.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/frame/FrameCallbackState.h"
#include "host/frame/MainFrame.h"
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

}  // namespace

// Jobs on threads of their own: the UI thread goes on processing events while the work runs,
// progress and the result arrive on the UI thread, cancel stops what is further, and a job
// destroyed while running aborts and joins with nothing delivered afterwards.

#include "platform/ui/BackgroundJob.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WxTestApp.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/ui/UiThread.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;
using orv::test::PumpEventsFor;
using orv::test::PumpEventsUntil;

// Waits on the work's thread until the test opens it (or the job is cancelled).
struct Gate {
  std::atomic<bool> open{false};
  void WaitOrCancel(const JobControl& control) const {
    while (!open && !control.Cancelled()) std::this_thread::sleep_for(1ms);
  }
};

TEST(BackgroundJob, TheUiThreadRunsOnWhileTheWorkWaitsAndGetsProgressAndResult) {
  BackgroundJob job;
  Gate gate;
  std::vector<std::wstring> reports;
  bool finishOnUi = false;
  int result = 0;
  std::atomic<bool> workOnUi{true};
  ASSERT_TRUE(job.StartFor<int>(
      [&](JobControl& control) {
        workOnUi = IsUiThread();
        control.Report(1, 2, L"first");
        gate.WaitOrCancel(control);
        control.Report(2, 2, L"second");
        return 42;
      },
      [&](int value) {
        finishOnUi = IsUiThread();
        result = value;
      },
      [&](int done, int total, const std::wstring& text) {
        EXPECT_TRUE(IsUiThread());
        reports.push_back(std::to_wstring(done) + L"/" + std::to_wstring(total) + L" " + text);
      }));
  EXPECT_TRUE(job.Running());
  // A second job does not start beside the first.
  EXPECT_FALSE(job.Start([](JobControl&) {}, [] {}));

  // The window thread keeps handling events while the work is held: each queued call queues
  // the next.
  int ticks = 0;
  std::function<void()> tick = [&] {
    if (++ticks < 5) wxTheApp->CallAfter(tick);
  };
  wxTheApp->CallAfter(tick);
  ASSERT_TRUE(PumpEventsUntil([&] { return ticks >= 5 && !reports.empty(); }));
  EXPECT_TRUE(job.Running());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(reports, (std::vector<std::wstring>{L"1/2 first"}));

  gate.open = true;
  ASSERT_TRUE(PumpEventsUntil([&] { return !job.Running(); }));
  EXPECT_FALSE(workOnUi);
  EXPECT_TRUE(finishOnUi);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(reports.back(), L"2/2 second");

  // Finished, the job takes the next one.
  bool again = false;
  ASSERT_TRUE(job.Start([](JobControl&) {}, [&again] { again = true; }));
  ASSERT_TRUE(PumpEventsUntil([&] { return again; }));
}

TEST(BackgroundJob, CancelStopsWhatIsFurtherAndTheResultStillComes) {
  BackgroundJob job;
  std::atomic<int> steps{0};
  bool cancelledSeen = false;
  bool finished = false;
  ASSERT_TRUE(job.StartFor<bool>(
      [&](JobControl& control) {
        while (!control.Cancelled()) {
          ++steps;
          std::this_thread::sleep_for(1ms);
        }
        return !control.Aborted();
      },
      [&](bool onlyCancelled) {
        cancelledSeen = onlyCancelled;
        finished = true;
      }));
  ASSERT_TRUE(PumpEventsUntil([&] { return steps > 3; }));
  job.Cancel();
  ASSERT_TRUE(PumpEventsUntil([&] { return finished; }));
  EXPECT_TRUE(cancelledSeen) << "a cancel is no abort";
  const int after = steps;
  PumpEventsFor(20ms);
  EXPECT_EQ(steps, after);
}

TEST(BackgroundJob, ADestroyedJobAbortsItsWorkJoinsAndDeliversNothingAfterwards) {
  auto job = std::make_unique<BackgroundJob>();
  std::atomic<bool> started{false};
  std::atomic<bool> sawAbort{false};
  std::atomic<bool> workEnded{false};
  bool finished = false;
  int reports = 0;
  ASSERT_TRUE(job->Start(
      [&](JobControl& control) {
        started = true;
        while (!control.Aborted()) std::this_thread::sleep_for(1ms);
        sawAbort = control.Cancelled() && control.AbortFlag().load();
        // Posts after the owner went are dropped.
        control.Report(1, 1, L"late");
        workEnded = true;
      },
      [&finished] { finished = true; }, [&reports](int, int, const std::wstring&) { ++reports; }));
  ASSERT_TRUE(PumpEventsUntil([&] { return started.load(); }));
  job.reset();
  // The destructor returned after the work had ended.
  EXPECT_TRUE(workEnded);
  EXPECT_TRUE(sawAbort);
  PumpEventsFor(50ms);
  EXPECT_FALSE(finished);
  EXPECT_EQ(reports, 0);
}

TEST(BackgroundJob, TheFinishHandlerMayDestroyItsJob) {
  auto job = std::make_unique<BackgroundJob>();
  bool finished = false;
  ASSERT_TRUE(job->Start([](JobControl&) {},
                         [&] {
                           job.reset();
                           finished = true;
                         }));
  ASSERT_TRUE(PumpEventsUntil([&] { return finished; }));
  EXPECT_EQ(job, nullptr);
}

TEST(BackgroundJob, AWaitedJobKeepsTheEventLoopRunningAndShowsItsBox) {
  wxFrame frame(nullptr, wxID_ANY, "owner");
  frame.Show();
  // The work answers only once the window thread has handled a call queued after the start:
  // a window thread that waited for the work would never get there (the work then gives up).
  std::atomic<bool> handled{false};
  bool boxShown = false;
  bool ownerDisabled = false;
  wxTheApp->CallAfter([&] {
    handled = true;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(window);
      if (top && top != &frame && top->IsShown() && top->GetTitle() == wxString(L"전송"))
        boxShown = true;
    }
    ownerDisabled = !frame.IsEnabled();
  });
  const int result = RunJobWithProgress<int>(
      &frame, L"전송", L"...",
      [&handled](JobControl&) {
        for (int i = 0; i < 10000 && !handled; ++i) std::this_thread::sleep_for(1ms);
        return handled ? 7 : -1;
      },
      -2);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(frame.IsEnabled());
}

// A waited job whose result arrives while another waited job runs inside its wait (a timer's or
// a posted call's, started from the first wait): the first wait still ends, once the second has
// returned. (Its end used to be asked of the loop then running, the second's, and got lost.)
TEST(BackgroundJob, AWaitedJobThatEndsDuringAnotherWaitStillEndsItsOwnWait) {
  wxFrame frame(nullptr, wxID_ANY, "owner");
  frame.Show();
  std::atomic<bool> innerRunning{false}, outerReturned{false}, marked{false};
  // A message of our own, queued after the outer job's end: the window thread delivers in
  // order, so once it is handled the outer job's end has been too.
  constexpr UINT kMark = WM_APP + 0x77;
  MessageTarget marker;
  marker.OnMessage(kMark, [&](WPARAM, LPARAM) {
    marked = true;
    return LRESULT{0};
  });
  bool innerDone = false;
  wxTheApp->CallAfter([&] {
    innerDone = RunJobWithProgress(&frame, L"안쪽", L"...", [&](JobControl&) {
      innerRunning = true;
      for (int i = 0; i < 10000 && !outerReturned; ++i) std::this_thread::sleep_for(1ms);
      // The outer work's thread posts its end right after returning.
      std::this_thread::sleep_for(50ms);
      PostMessage(marker.GetSafeHwnd(), kMark);
      for (int i = 0; i < 10000 && !marked; ++i) std::this_thread::sleep_for(1ms);
    });
  });
  // Should the outer wait not end by itself, the test ends it and fails instead of hanging.
  bool stuck = false;
  wxTimer rescue;
  rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!innerDone) return;
    stuck = true;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->ScheduleExit();
  });
  rescue.Start(2000);
  const bool outerDone = RunJobWithProgress(&frame, L"바깥", L"...", [&](JobControl&) {
    for (int i = 0; i < 10000 && !innerRunning; ++i) std::this_thread::sleep_for(1ms);
    outerReturned = true;
  });
  rescue.Stop();
  EXPECT_TRUE(outerDone);
  EXPECT_TRUE(innerDone);
  EXPECT_TRUE(marked) << "the inner job did not wait for the outer one's end";
  EXPECT_FALSE(stuck) << "the outer wait did not end after the inner one returned";
  EXPECT_TRUE(frame.IsEnabled());
}

}  // namespace
}  // namespace orv::ui

/*
 * Exercises the message dispatcher that stands in for window handles. Targets register a handler
 * per message, and PostMessage queues messages that are handled on the UI thread as the event loop
 * pumps. SendMessage runs at once on the UI thread, or makes a worker wait until the UI thread
 * answers. Destroyed targets lose their queued messages, and their handles are refused and never
 * handed out again. ReleaseDispatcher frees the dispatcher only while no target lives, dropping
 * waiting tasks together with their queued wake-up calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "WxTestApp.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/UiThread.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;
using orv::test::PumpEventsFor;
using orv::test::PumpEventsUntil;

// kRecord and kMarker are logged when handled, while kAdd answers w + l without logging.
constexpr UINT kRecord = WM_APP + 1;
constexpr UINT kAdd = WM_APP + 2;
constexpr UINT kMarker = WM_APP + 3;

struct Received {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool onUiThread;
};

// A target that records what reaches it in a list owned by the test, so that the list
// outlives the target and shows what a destroyed target received.
class RecordingTarget : public MessageTarget {
 public:
  // kRecord and kMarker are logged and answer 1. kAdd answers the sum, so 20 and 22 give 42.
  explicit RecordingTarget(std::vector<Received>* log) : log_(log) {
    for (UINT msg : {kRecord, kMarker}) {
      OnMessage(msg, [this, msg](WPARAM w, LPARAM l) {
        log_->push_back({msg, w, l, IsUiThread()});
        return LRESULT{1};
      });
    }
    OnMessage(kAdd, [](WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; });
  }

 protected:
  // Messages without a handler land here: they are logged and answer -1, which sets a fallback
  // apart from a handled message.
  LRESULT DefaultMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    log_->push_back({msg, wParam, lParam, IsUiThread()});
    return -1;
  }

 private:
  std::vector<Received>* log_;
};

TEST(Dispatcher, PostsFromSeveralThreadsAllArriveOnTheUiThreadInPostingOrder) {
  std::vector<Received> log;
  RecordingTarget target(&log);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        EXPECT_TRUE(PostMessage(target.GetSafeHwnd(), kRecord, t, i));
      }
    });
  }
  // Once the count is reached, the workers are joined and the test pumps 50 ms more, to make sure
  // no extra message turns up.
  ASSERT_TRUE(PumpEventsUntil([&] { return log.size() == kThreads * kPerThread; }));
  for (auto& worker : workers) worker.join();
  PumpEventsFor(50ms);
  ASSERT_EQ(log.size(), size_t{kThreads * kPerThread});

  // Order across threads is free, but each thread's i values must arrive 0, 1, 2, ... in sequence;
  // next[] tracks the value expected from each thread.
  std::vector<LPARAM> next(kThreads, 0);
  for (const Received& r : log) {
    ASSERT_TRUE(r.onUiThread);
    ASSERT_LT(r.wParam, WPARAM{kThreads});
    EXPECT_EQ(r.lParam, next[r.wParam]) << "thread " << r.wParam;
    next[r.wParam] = r.lParam + 1;
  }
}

TEST(Dispatcher, PostIsDeliveredLaterAndUnhandledMessagesReachTheDefault) {
  std::vector<Received> log;
  RecordingTarget target(&log);
  ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), kRecord, 1, 2));
  ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), WM_USER + 7, 3, 4));
  EXPECT_TRUE(log.empty()) << "a posted message must wait for the event loop";

  ASSERT_TRUE(PumpEventsUntil([&] { return log.size() == 2; }));
  EXPECT_EQ(log[0].msg, kRecord);
  EXPECT_EQ(log[1].msg, WM_USER + 7);
  EXPECT_EQ(log[1].wParam, WPARAM{3});
  EXPECT_EQ(log[1].lParam, LPARAM{4});
  // Calling Dispatch directly also falls back to the default for an unhandled message, which
  // answers -1.
  EXPECT_EQ(target.Dispatch(WM_USER + 8, 0, 0), -1);
}

TEST(Dispatcher, OnMessageReplacesTheHandler) {
  std::vector<Received> log;
  RecordingTarget target(&log);
  // Registering kAdd again replaces the sum with a product, so 6 and 7 give 42 rather than 13.
  target.OnMessage(kAdd, [](WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) * l; });
  EXPECT_EQ(SendMessage(target.GetSafeHwnd(), kAdd, 6, 7), 42);
}

TEST(Dispatcher, SendMessageOnTheUiThreadRunsAtOnceAheadOfPostedMessages) {
  std::vector<Received> log;
  RecordingTarget target(&log);
  ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), kRecord, 1, 0));
  // Sent on the UI thread, the marker is handled before the call returns, although the kRecord
  // post came first. The post arrives only on the next pump.
  EXPECT_EQ(SendMessage(target.GetSafeHwnd(), kMarker, 2, 0), 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].msg, kMarker);
  EXPECT_EQ(SendMessage(target.GetSafeHwnd(), kAdd, 40, 2), 42);

  ASSERT_TRUE(PumpEventsUntil([&] { return log.size() == 2; }));
  EXPECT_EQ(log[1].msg, kRecord);
}

TEST(Dispatcher, SendMessageFromAWorkerWaitsForTheUiThreadsAnswerAfterItsEarlierPosts) {
  std::vector<Received> log;
  RecordingTarget target(&log);
  std::atomic<bool> finished{false};
  LRESULT answer = 0;
  size_t seenBeforeAnswer = 0;
  std::thread worker([&] {
    PostMessage(target.GetSafeHwnd(), kRecord, 0, 0);
    // The worker posts and then sends. The answer must come after the earlier post was handled, so
    // the log holds exactly that one entry once finished is seen.
    answer = SendMessage(target.GetSafeHwnd(), kAdd, 20, 22);
    finished = true;
  });
  // Nothing can answer until the UI thread pumps.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(finished);
  ASSERT_TRUE(PumpEventsUntil([&] { return finished.load(); }));
  worker.join();
  seenBeforeAnswer = log.size();
  EXPECT_EQ(answer, 42);
  ASSERT_EQ(seenBeforeAnswer, 1u);
  EXPECT_TRUE(log[0].onUiThread);
}

TEST(Dispatcher, DestroyedTargetReceivesNothingAndItsHandleIsNeverReused) {
  std::vector<Received> destroyedLog;
  std::vector<Received> survivorLog;
  RecordingTarget survivor(&survivorLog);
  auto doomed = std::make_unique<RecordingTarget>(&destroyedLog);
  const HWND doomedHwnd = doomed->GetSafeHwnd();

  // Queued before and while the target dies; the survivor's marker shows the queue drained.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessage(doomedHwnd, kRecord, i, 0));
  std::thread([&] { ASSERT_TRUE(PostMessage(doomedHwnd, kRecord, 9, 0)); }).join();
  // The target is destroyed with four posts still queued, one of them from another thread. None of
  // them may reach its log.
  doomed.reset();
  ASSERT_TRUE(PostMessage(survivor.GetSafeHwnd(), kMarker));
  ASSERT_TRUE(PumpEventsUntil([&] { return !survivorLog.empty(); }));
  PumpEventsFor(20ms);
  EXPECT_TRUE(destroyedLog.empty());

  // After destruction the handle is refused: it is not a window, posting fails, and sending
  // answers 0 both on the UI thread and from a worker.
  EXPECT_FALSE(IsWindow(doomedHwnd));
  EXPECT_FALSE(PostMessage(doomedHwnd, kRecord));
  EXPECT_EQ(SendMessage(doomedHwnd, kAdd, 1, 1), 0);
  LRESULT fromWorker = -5;
  std::thread([&] { fromWorker = SendMessage(doomedHwnd, kAdd, 1, 1); }).join();
  EXPECT_EQ(fromWorker, 0);

  std::set<HWND> handles{doomedHwnd, survivor.GetSafeHwnd()};
  // Each of a hundred new targets must get a nonzero handle different from the dead one, the
  // survivor's and every earlier one.
  for (int i = 0; i < 100; ++i) {
    RecordingTarget fresh(&destroyedLog);
    EXPECT_NE(fresh.GetSafeHwnd(), HWND{0});
    EXPECT_TRUE(handles.insert(fresh.GetSafeHwnd()).second) << "handle reused";
  }
  EXPECT_TRUE(destroyedLog.empty());
}

TEST(Dispatcher, TargetDestroyingItselfInItsHandlerGetsNoMoreMessages) {
  std::vector<Received> log;
  auto* target = new RecordingTarget(&log);
  const HWND hwnd = target->GetSafeHwnd();
  int calls = 0;
  // The handler deletes its own target on the first kRecord. The second kRecord and the marker,
  // already queued, must then be dropped, so calls stays 1 and the log stays empty.
  target->OnMessage(kRecord, [target, &calls](WPARAM, LPARAM) {
    ++calls;
    delete target;
    return LRESULT{0};
  });
  ASSERT_TRUE(PostMessage(hwnd, kRecord));
  ASSERT_TRUE(PostMessage(hwnd, kRecord));
  ASSERT_TRUE(PostMessage(hwnd, kMarker));
  PumpEventsFor(50ms);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Dispatcher, TargetDestroyedOnAWorkerWaitsForItsRunningHandler) {
  std::vector<Received> log;
  auto target = std::make_unique<RecordingTarget>(&log);
  std::atomic<bool> handlerRunning{false};
  std::atomic<bool> destroying{false};
  std::atomic<bool> handlerDone{false};
  std::atomic<bool> handlerDoneWhenDestroyed{false};
  // The handler holds the UI thread until the worker starts destroying, then runs 50 ms more. The
  // worker's reset must wait for it, so handlerDone is already true when reset returns.
  target->OnMessage(kRecord, [&](WPARAM, LPARAM) {
    handlerRunning = true;
    while (!destroying) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    handlerDone = true;
    return LRESULT{0};
  });
  ASSERT_TRUE(PostMessage(target->GetSafeHwnd(), kRecord));
  std::thread worker([&] {
    while (!handlerRunning) std::this_thread::sleep_for(1ms);
    destroying = true;
    target.reset();
    handlerDoneWhenDestroyed = handlerDone.load();
  });
  ASSERT_TRUE(PumpEventsUntil([&] { return handlerDone.load(); }));
  worker.join();
  EXPECT_TRUE(handlerDoneWhenDestroyed);
}

TEST(Dispatcher, ReleaseFreesOnlyAnIdleDispatcherAndTheNextUseMakesItAfresh) {
  std::vector<Received> log;
  {
    RecordingTarget target(&log);
    EXPECT_FALSE(ReleaseDispatcher()) << "a target is alive";
    ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), kRecord, 1, 0));
  }
  EXPECT_TRUE(ReleaseDispatcher()) << "the message waiting for its gone target is dropped";
  PumpEventsFor(20ms);
  EXPECT_TRUE(log.empty()) << "its target is gone";
  EXPECT_TRUE(ReleaseDispatcher()) << "nothing left to free";

  RecordingTarget fresh(&log);
  EXPECT_TRUE(IsWindow(fresh.GetSafeHwnd()));
  ASSERT_TRUE(PostMessage(fresh.GetSafeHwnd(), kRecord, 2, 0));
  ASSERT_TRUE(PumpEventsUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log[0].wParam, 2u);
}

// The plug-in releases its copy before it is unloaded: a task still waiting is dropped (its
// worker is told it did not run) and its wake-up call leaves the application's queue with it,
// so that no event is left whose handling runs the unloaded copy's code.
TEST(Dispatcher, ReleaseDropsTheWaitingTasksAndTheirWakeUpCalls) {
  // Drains the queue first, so that any pending event seen afterwards can only be the worker's
  // wake-up call.
  PumpEventsFor(20ms);
  ASSERT_FALSE(wxTheApp->HasPendingEvents());
  std::atomic<bool> ran{false};
  std::atomic<int> answered{-1};
  std::thread worker([&] { answered = RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Gives the worker up to 10 s to queue its task.
  while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(wxTheApp->HasPendingEvents()) << "the worker's task was not queued";
  EXPECT_TRUE(ReleaseDispatcher());
  worker.join();
  EXPECT_EQ(answered, 0) << "the worker is told its task did not run";
  EXPECT_FALSE(wxTheApp->HasPendingEvents()) << "a wake-up call of the released copy is queued";
  PumpEventsFor(20ms);
  EXPECT_FALSE(ran);
}

TEST(Dispatcher, UnknownHandlesAreRefused) {
  // None of these values was handed out as a handle, so each is refused the same way a destroyed
  // handle is.
  for (HWND hwnd : {HWND{0}, HWND{1}, ~HWND{0}, HWND{0x7fffffff}}) {
    EXPECT_FALSE(IsWindow(hwnd)) << hwnd;
    EXPECT_FALSE(PostMessage(hwnd, kRecord)) << hwnd;
    EXPECT_EQ(SendMessage(hwnd, kAdd, 1, 2), 0) << hwnd;
  }
}

}  // namespace
}  // namespace orv::ui

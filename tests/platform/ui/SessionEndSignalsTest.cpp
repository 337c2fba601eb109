// SIGTERM and SIGHUP while a watch is installed: each reaches the owner's callback on the UI
// thread, once per signal, whichever thread the system delivered it to; one watch holds them at
// a time; once the watch is gone the signals have the actions they had before it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "WxTestApp.h"
#include "platform/ui/SessionEndSignals.h"
#include "platform/ui/UiThread.h"

namespace orv::ui {
namespace {

using orv::test::PumpEventsFor;
using orv::test::PumpEventsUntil;

// A handler of the process's own from before the watch.
void EarlierHandler(int) {}

// The signal's action as the process has it now.
void (*ActionOf(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(SessionEndSignals, EachSignalReachesTheCallbackOnTheUiThreadAndTheOldActionsComeBack) {
  // What the process did before (here: a handler of its own for SIGHUP, end on SIGTERM) comes
  // back afterwards.
  struct sigaction earlier {};
  earlier.sa_handler = EarlierHandler;
  struct sigaction keptHup {};
  ASSERT_EQ(sigaction(SIGHUP, &earlier, &keptHup), 0);
  const auto termBefore = ActionOf(SIGTERM);

  std::vector<int> heard;
  bool allOnUiThread = true;
  {
    SessionEndSignals watch([&](int signal) {
      heard.push_back(signal);
      allOnUiThread = allOnUiThread && IsUiThread();
    });
    ASSERT_TRUE(watch.Installed());
    SessionEndSignals second([&](int) { heard.push_back(-1); });
    EXPECT_FALSE(second.Installed()) << "two watches would fight over the signals";

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    // A signal sent to another thread of the process is heard just the same.
    std::thread other([] { raise(SIGHUP); });
    other.join();
    ASSERT_TRUE(PumpEventsUntil([&] { return heard.size() >= 2; }));
    PumpEventsFor(std::chrono::milliseconds(100));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], SIGTERM);
    EXPECT_EQ(heard[1], SIGHUP);
    EXPECT_TRUE(allOnUiThread);
  }
  EXPECT_EQ(ActionOf(SIGHUP), &EarlierHandler);
  EXPECT_EQ(ActionOf(SIGTERM), termBefore);

  // The signals are free again for the next watch.
  {
    SessionEndSignals again([&](int signal) { heard.push_back(signal); });
    EXPECT_TRUE(again.Installed());
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return heard.size() == 3; }));
  }
  sigaction(SIGHUP, &keptHup, nullptr);
}

// Started with SIGHUP ignored (nohup), the program keeps ignoring it while the watch is there:
// closing the terminal does not end it. SIGTERM still reaches the callback.
TEST(SessionEndSignals, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction keptHup {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &keptHup), 0);
  std::vector<int> heard;
  {
    SessionEndSignals watch([&](int signal) { heard.push_back(signal); });
    ASSERT_TRUE(watch.Installed());
    EXPECT_EQ(ActionOf(SIGHUP), SIG_IGN);
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return !heard.empty(); }));
    PumpEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(heard, std::vector<int>{SIGTERM});
  }
  EXPECT_EQ(ActionOf(SIGHUP), SIG_IGN);
  sigaction(SIGHUP, &keptHup, nullptr);
}

}  // namespace
}  // namespace orv::ui

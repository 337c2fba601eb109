// The road ends the X server and the window manager it started as the process ends. Only a
// child that is still running gets the signal: a number that is no longer its child may be
// another task's by then, one of the road's own threads included, and a signal sent to a
// thread's number ends the whole road.

#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/road/RoadDisplay.h"

namespace {

std::atomic<int> g_terminations{0};
void CountTermination(int) { ++g_terminations; }

// Counts the SIGTERMs this process receives while it lives, instead of ending the test.
class CountedTerminations {
 public:
  CountedTerminations() {
    struct sigaction count {};
    count.sa_handler = CountTermination;
    sigemptyset(&count.sa_mask);
    sigaction(SIGTERM, &count, &previous_);
    g_terminations = 0;
  }
  ~CountedTerminations() { sigaction(SIGTERM, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

pid_t ChildThatEnds() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  return pid;
}

// The child takes SIGTERM's default (the counting handler is this process's); the signal is
// held until then, so one sent at once still ends it.
pid_t ChildThatWaits() {
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &previous);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (;;) pause();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pid;
}

// True once `pid` is no child of this process any more (it was reaped).
bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// Runs `use` with the id of a thread of this process that lives meanwhile.
void WithOwnThreadId(const std::function<void(pid_t)>& use) {
  std::mutex mutex;
  std::condition_variable changed;
  pid_t tid = 0;
  bool done = false;
  std::thread thread([&] {
    std::unique_lock<std::mutex> lock(mutex);
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    changed.notify_all();
    changed.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return tid != 0; });
  }
  use(tid);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_all();
  thread.join();
}

TEST(RoadChildStop, ANumberThatIsNoRunningChildGetsNoSignal) {
  CountedTerminations counted;
  const pid_t reaped = ChildThatEnds();
  ASSERT_GT(reaped, 0);
  ASSERT_EQ(waitpid(reaped, nullptr, 0), reaped);
  const pid_t ended = ChildThatEnds();  // ended, not reaped yet
  ASSERT_GT(ended, 0);
  const auto endedDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0 && std::chrono::steady_clock::now() < endedDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  const struct {
    const char* what;
    pid_t pid;
  } kCases[] = {
      {"never started (fork failed)", -1},
      {"never started", 0},
      {"ended and reaped", reaped},
      {"ended, not reaped yet", ended},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(orv::test::StopRoadChild(c.pid)) << c.what;
    EXPECT_EQ(g_terminations.load(), 0) << c.what;
  }
  EXPECT_TRUE(Reaped(ended)) << "the ended child is reaped, not left behind";

  // The number of a child reaped elsewhere, given since to one of the road's own threads: a
  // signal to it would reach this whole process.
  WithOwnThreadId([](pid_t tid) { EXPECT_FALSE(orv::test::StopRoadChild(tid)); });
  EXPECT_EQ(g_terminations.load(), 0) << "the road signalled itself";
}

TEST(RoadChildStop, ARunningChildIsEndedAndReaped) {
  CountedTerminations counted;
  const pid_t child = ChildThatWaits();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(orv::test::StopRoadChild(child));
  EXPECT_TRUE(Reaped(child));
  EXPECT_EQ(g_terminations.load(), 0);
}

}  // namespace

// A thread beside the workers: a newer generation ends the job under way, a job that does
// not end in time is kept and waited for again, and a new start follows a finished job.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plugin/view/engine/workers/SideThread.h"

namespace {

TEST(SideThread, ANewGenerationEndsTheJobAndALateJobIsWaitedForAgain) {
  CSideThread side;
  EXPECT_TRUE(side.Join(0)) << "nothing to wait for before a start";

  std::atomic<bool> release{false};
  const uint32_t first = side.NextGeneration();
  std::atomic<int> rounds{0};
  ASSERT_TRUE(side.Start([&] {
    while (side.Current(first) || !release.load()) {
      rounds.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }));
  EXPECT_TRUE(side.Running());
  EXPECT_TRUE(side.Current(first));

  // The stop's generation: the job sees it passed but here also waits for the release, so the
  // short join fails and the thread is kept.
  const uint32_t stop = side.NextGeneration();
  EXPECT_NE(stop, first);
  EXPECT_FALSE(side.Current(first));
  EXPECT_FALSE(side.Join(20));
  EXPECT_TRUE(side.Running()) << "a job that did not end in time is still waited for";

  release.store(true);
  EXPECT_TRUE(side.Join(10000));
  EXPECT_FALSE(side.Running());
  EXPECT_GT(rounds.load(), 0);

  std::atomic<int> second{0};
  ASSERT_TRUE(side.Start([&] {
    second.store(1);
    return 0;
  }));
  EXPECT_TRUE(side.Join(10000));
  EXPECT_EQ(second.load(), 1);
}

}  // namespace

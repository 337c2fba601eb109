// The link the engine's threads post to the view through: a post after the view detached it
// reaches nothing, and the detach does not return while another thread's post is under way
// (the view's parts go right after it).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plugin/view/ViewLink.h"
#include "tests/probe/ProbeHarness.h"

namespace {

struct FakeView {
  std::atomic<int> posts{0};
};

// Runs `body` on a thread of its own, as a worker does, and waits for it.
template <class Body>
void OnWorker(Body body) {
  std::thread(body).join();
}

TEST(ViewLink, PostsReachTheViewUntilItIsDetachedAndNothingAfter) {
  orv::test::EnsureWxApp();
  FakeView view;
  ViewLink<FakeView> link(&view);
  const auto post = [&link] { return link.With([](FakeView& v) { ++v.posts; }); };
  bool fromWorker = false;
  OnWorker([&] { fromWorker = post(); });
  EXPECT_TRUE(fromWorker);
  EXPECT_TRUE(post());  // the view's own thread
  EXPECT_EQ(view.posts.load(), 2);

  link.Detach();
  OnWorker([&] { fromWorker = post(); });
  EXPECT_FALSE(fromWorker);
  EXPECT_FALSE(post());
  EXPECT_EQ(view.posts.load(), 2);
}

TEST(ViewLink, TheDetachWaitsForAPostUnderWayOnAnotherThread) {
  orv::test::EnsureWxApp();
  FakeView view;
  ViewLink<FakeView> link(&view);
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    link.With([&](FakeView& v) {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ++v.posts;
      finished = true;
    });
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!inside && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(inside.load());
  link.Detach();
  // The post that had begun has ended: the view may go now.
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(view.posts.load(), 1);
  worker.join();
}

// What the view's own thread runs may post again (a log line written while the view lays out
// its panes); a post from there never waits for itself.
TEST(ViewLink, APostFromThePostOnTheViewsThreadRuns) {
  orv::test::EnsureWxApp();
  FakeView view;
  ViewLink<FakeView> link(&view);
  EXPECT_TRUE(link.With([&](FakeView& v) {
    ++v.posts;
    link.With([](FakeView& inner) { ++inner.posts; });
  }));
  EXPECT_EQ(view.posts.load(), 2);
}

}  // namespace

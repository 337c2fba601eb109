#pragma once
// The way from the engine's threads to a view. The threads post their results to the view
// through the link; the view detaches it before its parts are destroyed, and from then on a
// post is dropped, as a message to a destroyed window is. A worker that did not stop in time at
// close, and so outlives the view, touches nothing freed.

#include <atomic>
#include <mutex>

#include "platform/ui/UiThread.h"

template <class View>
class ViewLink {
 public:
  explicit ViewLink(View* view) : view_(view) {}
  ViewLink(const ViewLink&) = delete;
  ViewLink& operator=(const ViewLink&) = delete;

  // Calls `use` with the view and answers true; once the view is detached, calls nothing and
  // answers false. Another thread holds the link while `use` runs, so the view cannot go under
  // it: there `use` only queues work for the view's thread and never waits for that thread. The
  // view's own thread, the one that detaches, takes no hold (what it runs may use the link
  // again).
  template <class Use>
  bool With(Use&& use) {
    std::unique_lock<std::mutex> hold(mutex_, std::defer_lock);
    if (!orv::ui::IsUiThread()) hold.lock();
    View* view = view_.load();
    if (view == nullptr) return false;
    use(*view);
    return true;
  }

  // On the view's thread, before the view's parts go: a post that is running ends first, every
  // later one is dropped.
  void Detach() {
    std::lock_guard<std::mutex> hold(mutex_);
    view_.store(nullptr);
  }

 private:
  std::mutex mutex_;
  std::atomic<View*> view_;
};

#include "platform/win/Event.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

namespace orv::win {

// One wait under way: the condition its thread sleeps on. The wait is listed with every event
// it waits for, and a set wakes only the waits listed with that event (the workers each wait on
// their own event and the stop event: a set of one worker's event leaves the others asleep).
struct EventWaiter {
  std::condition_variable woken;
};

namespace {

// All events share one mutex, so that a wait can cover several events. Never destroyed: a
// thread left waiting when the process exits (a view never closed, a worker let go after a stop
// that timed out) must not meet a destroyed mutex when it wakes. It lives in static storage,
// not on the heap: the plug-in carries its own copy of this file, and a heap mutex whose only
// pointer went away with the unloaded plug-in was a leak.
std::mutex& HubMutex() {
  alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
  static std::mutex* const mutex = new (storage) std::mutex;
  return *mutex;
}

}  // namespace

CEvent::CEvent(bool initiallySet) : set_(initiallySet) {}

void CEvent::Set() {
  std::lock_guard<std::mutex> guard(HubMutex());
  set_ = true;
  // Under the mutex: a wait takes itself off the list (and ends its condition) only under it.
  for (EventWaiter* waiter : waiters_) waiter->woken.notify_one();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> guard(HubMutex());
  set_ = false;
}

bool CEvent::IsSet() const {
  std::lock_guard<std::mutex> guard(HubMutex());
  return set_;
}

DWORD CEvent::Wait(DWORD ms) { return WaitForAny({this}, ms); }

DWORD WaitForAny(const std::vector<CEvent*>& events, DWORD ms) {
  if (events.empty() || events.size() > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
  for (const CEvent* event : events) {
    if (!event) return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(HubMutex());
  DWORD fired = WAIT_TIMEOUT;
  auto ready = [&] {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i]->set_) {
        fired = WAIT_OBJECT_0 + static_cast<DWORD>(i);
        return true;
      }
    }
    return false;
  };
  if (ready()) return fired;
  EventWaiter waiter;
  for (CEvent* event : events) event->waiters_.push_back(&waiter);
  CurrentClock().WaitFor(lock, waiter.woken, ms, ready);
  // An event listed twice holds the wait twice: each listing takes one off.
  for (CEvent* event : events) {
    auto& waiters = event->waiters_;
    const auto listed = std::find(waiters.begin(), waiters.end(), &waiter);
    if (listed != waiters.end()) waiters.erase(listed);
  }
  return fired;
}

}  // namespace orv::win

#pragma once
// The stop of one order handed to a worker that sends orders one at a time. The one who handed
// it over may withdraw it while it waits in the worker's queue; the worker takes it at the
// moment it sends it. Whichever comes first decides, once: a withdrawn order is never taken
// (it reaches no broker), a taken order can no longer be withdrawn (it is at the broker). Both
// sides hold it by shared ownership, so neither keeps a pointer into the other: the form that
// handed the order over may be gone by the time the worker reaches it. Lock-free: the
// window thread never waits for the worker here.

#include <atomic>

namespace orv {

class COrderStop {
 public:
  // The one who handed the order over: true when the order will never go out (it had not been
  // taken); false once the worker has taken it.
  bool Withdraw() { return Settle(kWithdrawn) == kWithdrawn; }
  // The worker, just before it sends the order: true when it may go out; false when it was
  // withdrawn.
  bool Take() { return Settle(kTaken) == kTaken; }
  bool Withdrawn() const { return m_state.load() == kWithdrawn; }

 private:
  enum State : int { kWaiting, kTaken, kWithdrawn };
  // Moves a waiting order to `to`; answers the state it is in afterwards.
  State Settle(State to) {
    int expected = kWaiting;
    if (m_state.compare_exchange_strong(expected, to)) return to;
    return static_cast<State>(expected);
  }
  std::atomic<int> m_state{kWaiting};
};

}  // namespace orv

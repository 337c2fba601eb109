#pragma once
// The held-stock chart pass: the one pass after a login that charts the held and polled
// stocks, and the chart requests it sends.
//
// Who changes what: the master-code worker arms the pass once a login's codes are loaded, the
// chart worker runs it (running, then done with its result), a log-out clears it; the account
// worker and the trading tick read its state. All of it is atomic. The charts themselves live
// in the stock records: the chart worker fills a copy without the view lock and merges it back
// under the lock.

#include <atomic>

class CChartPass {
 public:
  static constexpr int kNone = 0;
  static constexpr int kRunning = 1;
  static constexpr int kDone = 2;

  // kNone, kRunning or kDone; one store marks it done.
  int State() const { return m_state.load(); }
  // What the last pass answered.
  int Result() const { return m_result.load(); }

  // Only once the master codes of a login are loaded does an account pass start the pass (a
  // refresh before the log-in would spend it on no agents).
  void Arm() { m_armed.store(1); }
  bool Armed() const { return m_armed.load() != 0; }
  // The chart worker's pass.
  void Begin() { m_state.store(kRunning); }
  void Finish(int result) {
    m_result.store(result);
    m_state.store(kDone);
  }
  // A log-out: the next login charts again, once its codes are loaded.
  void Clear() {
    m_state.store(kNone);
    m_armed.store(0);
  }

  // The chart, trend and short-selling requests sent so far.
  void CountRequest() { m_requests.fetch_add(1); }
  int Requests() const { return m_requests.load(); }

 private:
  std::atomic<int> m_state{kNone};
  std::atomic<int> m_armed{0};
  std::atomic<int> m_result{0};
  std::atomic<int> m_requests{0};
};

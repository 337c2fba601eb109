#pragma once
// A thread the engine runs beside its ten workers for one long job (the code update, the
// portal's foreign-list download), and the generation that tells the job whether it is still
// wanted: every start and every stop begins a new generation, and a job goes on only while the
// generation it began with is the current one. The thread is started and joined by one thread
// at a time (the master-code worker, or the window thread once the workers are stopped); the
// generation is atomic, read by the job's own thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/win/Thread.h"

class CSideThread {
 public:
  // Begins a new generation (a start's, or a stop's that ends the job under way); answers it.
  uint32_t NextGeneration() { return m_generation.fetch_add(1) + 1; }
  // True while `generation` is the current one.
  bool Current(uint32_t generation) const { return m_generation.load() == generation; }
  // Starts `job` on a new thread; false when it could not start.
  bool Start(std::function<int()> job);
  // True from the start until the job returned.
  bool Running() const { return m_thread && m_thread->IsRunning(); }
  // Waits up to `timeoutMs` for the job; true when it ended (the thread is then let go) or
  // none ran. A job that did not end in time is kept, and waited for by the next join.
  bool Join(DWORD timeoutMs);

 private:
  std::unique_ptr<orv::win::Thread> m_thread;
  std::atomic<uint32_t> m_generation{0};
};

// A thread beside the engine's workers (see SideThread.h).

#include "plugin/view/engine/workers/SideThread.h"

bool CSideThread::Start(std::function<int()> job) {
  m_thread = std::make_unique<orv::win::Thread>();
  return m_thread->Start(std::move(job));
}

bool CSideThread::Join(DWORD timeoutMs) {
  if (!m_thread) return true;
  if (!m_thread->Join(timeoutMs)) return false;
  m_thread.reset();
  return true;
}

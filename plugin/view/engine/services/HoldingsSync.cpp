// The holdings-sync worker in the engine's worker table: made (by the plugged-in maker) and
// started with the workers, stopped through the shared stop event and joined with them.

#include "plugin/view/engine/PelomarEngine.h"

namespace {
constexpr DWORD kSyncLogKind = 4;
}  // namespace

void CPelomarEngine::StartHoldingsSync() {
  if (m_holdingsSync || !m_pool.HasEvents() || !m_services.makeHoldingsSync) return;
  m_syncRunning.store(true);
  auto worker = m_services.makeHoldingsSync(
      *m_pool.StopEvent(), m_syncRunning,
      [this](const wchar_t* text) { m_logs.AddLogMsg(0, kSyncLogKind, 0, L"", text, 0); });
  if (worker && worker->Start()) m_holdingsSync = std::move(worker);
}

void CPelomarEngine::StopHoldingsSync() {
  m_syncRunning.store(false);
  if (!m_holdingsSync) return;
  // The stop event is set by the caller; a worker that does not end in time is kept, so
  // its thread never outlives what it uses. It is not among the workers a stop waits for: it
  // sends no request and uses none of what a log-out or login frees or replaces (the login,
  // the agents, the accounts), only the stop event, the run flag and the application log.
  if (m_holdingsSync->Join(kStopWaitMs)) m_holdingsSync.reset();
}

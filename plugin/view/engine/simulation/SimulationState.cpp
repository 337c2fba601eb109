// The price simulation's own state (see SimulationState.h).

#include "plugin/view/engine/simulation/SimulationState.h"

// The wake is reset first, then the run number moves and the mode is stored.
int CSimulationState::Arm(int mode) {
  m_wake.Reset();
  // fetch_add answers the old count, so the first Arm answers 1 and each later one the next
  // number.
  const int run = m_runId.fetch_add(1) + 1;
  m_mode.store(mode);
  return run;
}

void CSimulationState::SetFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_fileLock);
  m_file = path;
}

std::string CSimulationState::File() const {
  std::lock_guard<std::mutex> lock(m_fileLock);
  // Answers a copy taken under the lock, never the string SetFile is replacing.
  return m_file;
}

#pragma once
// Puts the engine's price simulation into a mode (0: none) as arming a run and ending it do,
// without a run's file or worker: for tests of what the mode holds back.

#include "platform/win/CriticalSection.h"
#include "plugin/view/engine/PelomarEngine.h"

inline void SetSimulationMode(CPelomarEngine& engine, int mode) {
  orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
  if (mode != 0)
    engine.Simulation().Arm(mode);
  else
    engine.Simulation().Drop();
}

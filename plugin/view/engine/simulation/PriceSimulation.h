#pragma once
// The price simulation's runs (PriceSimulation.cpp; simulation worker): arming a run, the
// worker's replay of a day's price log or its walk through change rates, and a run's end or
// stop. The mode and the progress are the simulation state's (SimulationState.h, reached
// through the engine); this part owns the series a run reads.
//
// Who changes what: the window thread arms a run (it then owns the series while the worker is
// idle), the simulation worker reads and frees the series during the run, and any thread may
// stop a run. The stocks, holdings and queue a run changes are the engine's, under its view
// lock.

#include <string>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/simulation/PriceLog.h"

class CPelomarEngine;
struct Stock_s;

class CPriceSimulation {
 public:
  // The mode (0 none, 1 price-log replay, 2 change rates) is the simulation state's own
  // (CPelomarEngine::Simulation()); readers take it through SimulationMode().
  static constexpr int kSimulationReplay = 1;
  static constexpr int kSimulationRates = 2;
  static constexpr int kSimulationStartHhmm = 859;
  static constexpr double kSimulationSpeedDivisor = 3.0;
  // Replay gaps of this length or more are not waited for.
  static constexpr DWORD kSimulationMaxGapMs = 60000;
  static constexpr DWORD kSimulationRateStepMs = 1500;

  // `engine` outlives the part.
  explicit CPriceSimulation(CPelomarEngine& engine) : m_engine(engine) {}
  CPriceSimulation(const CPriceSimulation&) = delete;
  CPriceSimulation& operator=(const CPriceSimulation&) = delete;

  // Arms a run of `mode` over `path` (mode 2 reads its change rates first): notes every
  // holding's rule state, sets the mode and wakes the simulation worker. Answers the number of
  // records or rates the run will use (mode 1: 1 when armed), 0 when a run is already set or
  // still ending, or mode 2 read no rate.
  int ArmPriceSimulation(int mode, const std::string& path);
  // Ends a run, from any thread, at once: under the view lock the holdings' rule state and the
  // simulated prices are put back, the orders queued on simulated prices leave the queue and
  // the mode drops to 0; the trading log gets "가격 시뮬레이션 해제" (kind 65). The worker wakes
  // from its pause and leaves its loop.
  void StopPriceSimulation();
  // One run of the armed mode.
  void RunPriceSimulation();
  // The simulation worker's step: busy while RunPriceSimulation runs.
  void RunSimulationStep();
  int SimulationMode() const;
  // True until the worker is out of its run (a stop drops the mode at once; the worker leaves
  // its loop a moment later, and no new run is armed before).
  bool SimulationBusy() const;
  // Progress of the run in percent, and the record being replayed / the record count.
  double SimulationProgress() const;
  int SimulationPosition() const;
  int SimulationCount() const;

  // The run's series (the simulation worker's while a run is armed or ending).
  const CPriceSeries& PriceSeries() const { return m_priceSeries; }
  // Frees the series (only while the workers are stopped).
  void ClearPriceSeries() { m_priceSeries.ClearPriceSeries(); }

 private:
  void RunReplaySimulation(int run);
  void RunRateSimulation(int run);
  // True while `run` is the current run and nothing stopped it.
  bool SimulationGoesOn(int run) const;
  // Waits `ms`, or less when the run is stopped or the workers stop.
  void PauseSimulation(DWORD ms);
  // The view lock held: notes the stock's prices before its first simulated one.
  void NoteSimulatedStockUnderLock(const Stock_s* stock);
  // The view lock held: puts back what the run changed and drops the mode; false when no
  // simulation was on.
  bool EndPriceSimulationUnderLock();
  void ShowSimulationPopup(const wchar_t* text, const wchar_t* caption, DWORD timeoutMs);

  CPelomarEngine& m_engine;
  CPriceSeries m_priceSeries;
};

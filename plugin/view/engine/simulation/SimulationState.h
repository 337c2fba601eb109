#pragma once
// The price simulation's own state: its mode, the current run and whether the simulation
// worker is inside it, the run's file, its progress, the wake that ends the worker's pauses,
// and what the run changes and its end puts back.
//
// Who changes what: the window thread arms a run and any thread may stop it (Arm and Drop,
// under the view lock, which the rule checks read the mode and the undo under); the
// simulation worker marks itself in and out of its run and reports its progress. Every other
// thread reads the mode, the flags and the progress as atomics; the file is handed over under
// its own lock; the undo is read and changed only under the view lock.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/win/Event.h"
#include "plugin/view/engine/simulation/SimulationUndo.h"

class CSimulationState {
 public:
  // The mode flag (0 none, 1 price-log replay, 2 change rates), handed to the agents so that
  // no order reaches a broker while it is set.
  const std::atomic<int>& ModeFlag() const { return m_mode; }
  int Mode() const { return m_mode.load(); }
  // True until the worker is out of its run (a stop drops the mode at once; the worker
  // leaves its loop a moment later).
  bool Busy() const { return m_busy.load() != 0 || m_inRun.load() != 0; }
  // Nothing armed, running or still ending: a new run may be armed.
  bool Idle() const { return m_mode.load() == 0 && !Busy(); }

  // The view lock held: `mode` becomes the mode of a new current run (an older run's worker
  // sees it is no longer current) and the wake is reset. Answers the run's number.
  int Arm(int mode);
  // The view lock held: no mode any more.
  void Drop() { m_mode.store(0); }
  int CurrentRun() const { return m_runId.load(); }
  // True while `run` is the current run, the worker is on it and the mode is set.
  bool GoesOn(int run) const {
    return m_busy.load() != 0 && m_mode.load() != 0 && m_runId.load() == run;
  }

  // The worker's run: Enter before it, Leave after; a stop ends the worker's part at once.
  void EnterRun() {
    m_inRun.store(1);
    m_busy.store(1);
  }
  void LeaveRun() {
    m_busy.store(0);
    m_inRun.store(0);
  }
  void StopWorker() { m_busy.store(0); }

  // The file the next run reads (set before it is armed).
  void SetFile(const std::string& path);
  std::string File() const;

  // The run's progress in percent, the record being replayed and the record count.
  std::atomic<double>& Progress() { return m_progress; }
  std::atomic<int>& Position() { return m_position; }
  std::atomic<int>& Count() { return m_count; }
  const std::atomic<double>& Progress() const { return m_progress; }
  const std::atomic<int>& Position() const { return m_position; }
  const std::atomic<int>& Count() const { return m_count; }

  // Set by a stop: ends the worker's pause between two records or steps.
  orv::win::CEvent& Wake() { return m_wake; }
  // What the run changes and its end puts back (under the view lock).
  SimulationUndo_s& Undo() { return m_undo; }

 private:
  std::atomic<int> m_mode{0};
  std::atomic<int> m_busy{0};
  std::atomic<int> m_inRun{0};  // 1 while the worker is inside a run
  std::atomic<int> m_runId{0};  // counts the runs armed
  std::atomic<double> m_progress{0};
  std::atomic<int> m_position{0};
  std::atomic<int> m_count{0};
  mutable std::mutex m_fileLock;
  std::string m_file;  // under m_fileLock
  orv::win::CEvent m_wake;
  SimulationUndo_s m_undo;
};

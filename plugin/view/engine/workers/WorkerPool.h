#pragma once
// The engine's ten workers as threads: the stop event and the ten work events, the threads
// and the flags they share (started, running, the count of those inside their loop, the
// transfer abort the agents read), each worker's HTTP handle and the resume a suspension left
// due. What a worker does when its event wakes it is the engine's (its worker chain): the pool
// only runs it. The events and threads are made, started and joined by the window thread; the
// flags are atomic, read by every worker and agent.

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Event.h"
#include "platform/win/Thread.h"

// The ten workers, in creation order; each waits on its own work event and the stop event.
enum class EngineWorker : int {
  kAccount = 0,     // AccountThreadProc: accounts and balances
  kQuote = 1,       // QuoteThreadProc: domestic or overseas quotes
  kAutoBuy = 2,     // AutoBuyThreadProc: automatic buying
  kSell = 3,        // SellThreadProc: the sell pass
  kMasterCode = 4,  // MasterCodeThreadProc: master codes
  kSimulation = 5,  // SimulationThreadProc: price simulation
  kChart = 6,       // ChartThreadProc: held-stock charts
  kCafeList = 7,    // CafeListThreadProc: cafe lists
  kAi = 8,          // AiThreadProc: AI analysis
  kCoinQuote = 9,   // CoinQuoteThreadProc: coin quotes
};
constexpr int kEngineWorkerCount = 10;

class CWorkerPool {
 public:
  // What a worker runs each time its event wakes it: the worker and its own work event.
  using Wake = std::function<void(EngineWorker, orv::win::CEvent& own)>;

  // Creates the stop event and the ten work events, unsignalled, when they do not exist yet.
  // Returns 1 when it created them, 0 when they already existed.
  int CreateEvents();
  // Closes the eleven events; nothing while a worker is still inside its loop.
  void CloseEvents();
  bool HasEvents() const { return m_stopEvent != nullptr; }
  orv::win::CEvent* WorkEvent(EngineWorker worker) const;
  orv::win::CEvent* StopEvent() const { return m_stopEvent.get(); }

  // Starts the ten workers once (while the started flag is 0, and only when the events exist);
  // each waits on its event and the stop event, runs `wake` when its event fires and leaves
  // when the running flag drops. Returns the number started.
  int Start(Wake wake);
  // The stop's first step: clears the started and running flags and sets the stop event.
  void AskStop();
  // Waits up to `timeoutMs` for the workers together; true when every one ended.
  bool Join(DWORD timeoutMs);
  // The names of the workers still running (each after a space).
  std::wstring LateWorkerNames() const;
  // Lets go of the threads (a joined one is freed, one still running goes on by itself).
  void LetGo();

  bool Started() const { return m_started.load() != 0; }
  bool Running() const { return m_running.load() == 1; }
  int InLoop() const { return m_inLoop.load(); }
  // The running flag, handed to the agents' polling.
  const std::atomic<int>* RunningFlag() const { return &m_running; }
  // Non-zero while a stop aborts the transfers in flight; the agents read it from libcurl's
  // progress callback.
  std::atomic<int>* AbortFlag() { return &m_abort; }
  const std::atomic<int>* AbortFlag() const { return &m_abort; }
  void SetAbort(bool on) { m_abort.store(on ? 1 : 0); }
  // The HTTP handle of a running worker (null for the simulation worker and when stopped).
  CURL* Curl(EngineWorker worker) const;
  // A suspension stopped running workers: a resume is due.
  void SetResumeDue(bool due) { m_resumeDue.store(due); }
  bool ResumeDue() const { return m_resumeDue.load(); }

 private:
  void Loop(EngineWorker worker, const Wake& wake);

  std::unique_ptr<orv::win::CEvent> m_stopEvent;
  std::array<std::unique_ptr<orv::win::CEvent>, kEngineWorkerCount> m_workEvents;
  std::array<std::unique_ptr<orv::win::Thread>, kEngineWorkerCount> m_threads;
  std::atomic<int> m_started{0};
  std::atomic<int> m_running{1};
  std::atomic<int> m_inLoop{0};
  std::atomic<int> m_abort{0};
  std::array<std::atomic<CURL*>, kEngineWorkerCount> m_curls{};
  std::atomic<bool> m_resumeDue{false};
};

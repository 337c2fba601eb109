// The engine's ten workers as threads (see WorkerPool.h).

#include "plugin/view/engine/workers/WorkerPool.h"

#include <vector>

using orv::win::CEvent;

namespace {
int Index(EngineWorker worker) { return static_cast<int>(worker); }
}  // namespace

int CWorkerPool::CreateEvents() {
  if (m_stopEvent) return 0;
  m_stopEvent = std::make_unique<CEvent>(false);
  for (auto& event : m_workEvents) event = std::make_unique<CEvent>(false);
  return 1;
}

void CWorkerPool::CloseEvents() {
  // Workers still waiting on the events would be left with dangling handles.
  if (m_inLoop.load() != 0) return;
  m_stopEvent.reset();
  for (auto& event : m_workEvents) event.reset();
}

CEvent* CWorkerPool::WorkEvent(EngineWorker worker) const {
  return m_workEvents[Index(worker)].get();
}

int CWorkerPool::Start(Wake wake) {
  // Start works only once the events exist and until AskStop clears the started flag. The running
  // flag is set again here, so a pool stopped earlier can run once more.
  if (!m_stopEvent || m_started.load() != 0) return 0;
  m_started.store(1);
  m_running.store(1);
  int started = 0;
  for (int i = 0; i < kEngineWorkerCount; ++i) {
    auto thread = std::make_unique<orv::win::Thread>();
    const auto worker = static_cast<EngineWorker>(i);
    // The in-loop count rises before the thread starts, so CloseEvents already sees a worker whose
    // loop has not begun. A failed start lowers the count again.
    m_inLoop.fetch_add(1);
    if (thread->Start([this, worker, wake] {
          Loop(worker, wake);
          m_inLoop.fetch_sub(1);
          return 0;
        })) {
      m_threads[i] = std::move(thread);
      ++started;
    } else {
      m_inLoop.fetch_sub(1);
    }
  }
  return started;
}

void CWorkerPool::Loop(EngineWorker worker, const Wake& wake) {
  CEvent* own = WorkEvent(worker);
  CEvent* stop = m_stopEvent.get();
  // Each worker has its own HTTP handle; the simulation makes no requests.
  CURL* curl = worker == EngineWorker::kSimulation ? nullptr : curl_easy_init();
  m_curls[Index(worker)].store(curl);
  while (m_running.load() == 1) {
    // Index 0 is the worker's own event. Any other result, whether the stop event or a failed
    // wait, ends the loop. The loop also ends when the running flag dropped while it waited.
    const DWORD fired = orv::win::WaitForAny({own, stop}, INFINITE);
    if (m_running.load() == 0 || fired != WAIT_OBJECT_0) break;
    // The own event is passed to wake, which decides whether to reset it. An event left set makes
    // the next wait return at once.
    wake(worker, *own);
  }
  // The handle is withdrawn from Curl() before curl_easy_cleanup frees it.
  m_curls[Index(worker)].store(nullptr);
  if (curl) curl_easy_cleanup(curl);
}

void CWorkerPool::AskStop() {
  m_running.store(0);
  m_started.store(0);
  if (m_stopEvent) m_stopEvent->Set();
}

bool CWorkerPool::Join(DWORD timeoutMs) {
  std::vector<orv::win::Thread*> threads;
  for (auto& t : m_threads)
    if (t) threads.push_back(t.get());
  // With no thread started this is true at once.
  return threads.empty() || orv::win::JoinAll(threads, timeoutMs);
}

std::wstring CWorkerPool::LateWorkerNames() const {
  static const wchar_t* const kWorkerNames[kEngineWorkerCount] = {
      L"AccountThreadProc",    L"QuoteThreadProc",      L"AutoBuyThreadProc", L"SellThreadProc",
      L"MasterCodeThreadProc", L"SimulationThreadProc", L"ChartThreadProc",   L"CafeListThreadProc",
      L"AiThreadProc",         L"CoinQuoteThreadProc"};
  std::wstring late;
  for (int i = 0; i < kEngineWorkerCount; ++i)
    if (m_threads[i] && m_threads[i]->IsRunning()) late += std::wstring(L" ") + kWorkerNames[i];
  return late;
}

void CWorkerPool::LetGo() {
  for (auto& t : m_threads) t.reset();
}

CURL* CWorkerPool::Curl(EngineWorker worker) const { return m_curls[Index(worker)].load(); }

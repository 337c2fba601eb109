// The engine's worker chain: what each of the ten workers does when its event wakes it, the
// quote pacing and the account step.

#include <cwchar>

#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"

namespace {
constexpr DWORD kAfterStepPauseMs = 10;
constexpr DWORD kAppLogKind = 4;
constexpr int kCoinMarket = 9;
}  // namespace

void CPelomarEngine::InstallWorkerBodies() {
  for (int i = 0; i < kEngineWorkerCount; ++i)
    SetWorkerBody(static_cast<EngineWorker>(i), [](CPelomarEngine& engine, EngineWorker worker) {
      engine.RunWorkerStep(worker, engine.WorkerCurl(worker));
    });
}

void CPelomarEngine::PauseWorker(DWORD ms) {
  if (orv::win::CEvent* stop = m_pool.StopEvent())
    stop->Wait(ms);
  else
    orv::win::Sleep(ms);
}

void CPelomarEngine::LogApp(const std::wstring& text) {
  m_logs.AddLogMsg(0, kAppLogKind, 0, L"", text.c_str(), 0);
}

int CPelomarEngine::AccountStep(CURL* curl, int accountsEmpty, int* changeCount) {
  // The balance read settles the open orders it can: note when it began and which holdings
  // it refreshes.
  const int64_t readStart = COrderDesk::WallClockMs();
  const COrderDesk::OpenOrderReads passes = OrderDesk().OpenOrderPasses();
  uint32_t held = 0;
  const int result = QueryAccountsAndBalances(curl, 1, &held, accountsEmpty);
  if (changeCount) *changeCount = static_cast<int>(held);
  OrderDesk().SettleOpenOrders(readStart, passes);
  m_accountPass.m_lastAccountQueryTick.store(orv::win::GetTickCount());
  // The side panel shows every pass, also one that changed no holding.
  m_accountPass.m_accountSummaryDue.store(1);
  wchar_t line[100];
  std::swprintf(line, sizeof line / sizeof line[0], L"> 계좌 조회 수행 완료 (종목수 : %d)", result);
  LogApp(line);
  return result;
}

void CPelomarEngine::RunWorkerStep(EngineWorker worker, CURL* curl) {
  switch (worker) {
    case EngineWorker::kAccount: {
      ResetWorkEvent(worker);
      // A token renewal the tick asked for goes first: the account query then sends the
      // renewed tokens.
      if (m_logins.m_tokenRenewal.exchange(0) != 0) RenewDueLogins(curl);
      bool accountsEmpty;
      {
        orv::win::CSingleLock lock(&m_viewLock, TRUE);
        accountsEmpty = m_accounts.Empty();
      }
      int changes = 0;
      AccountStep(curl, accountsEmpty ? 1 : 0, &changes);
      if (changes > 0) m_viewSnapshots.PrepareHoldingsForWindow();
      // Before the master codes of a login (a refresh pressed before it) there is nothing to
      // chart or poll: both wait for the account pass the master codes start.
      const int chart = m_charts.State();
      if (chart != CChartPass::kDone && !m_charts.Armed()) break;
      // The held-stock charts take about a second a stock: they load beside the quotes, so the
      // quote passes (and the stop-losses their rule checks watch) start with this pass.
      if (chart == CChartPass::kNone) SetWorkEvent(EngineWorker::kChart);
      SetWorkEvent(EngineWorker::kQuote);
      SetWorkEvent(EngineWorker::kCoinQuote);
      break;
    }
    case EngineWorker::kQuote:
      // The quote events stay set: the worker keeps polling until the stop.
      m_quotePass.RunQuoteCycle(curl, m_clock.CurrentMarket());
      // Each round hands the real-time quote client the quote list again.
      m_quotePass.RefreshQuoteStream();
      break;
    case EngineWorker::kCoinQuote:
      m_quotePass.RunQuoteCycle(curl, kCoinMarket);
      break;
    case EngineWorker::kAutoBuy:
      ResetWorkEvent(worker);
      m_autoBuyPass.RunAutoBuyWorker(curl);
      break;
    case EngineWorker::kSimulation:
      ResetWorkEvent(worker);
      m_priceSimulation.RunSimulationStep();
      PauseWorker(kAfterStepPauseMs);
      break;
    case EngineWorker::kAi:
      // Reset before the run: a request that comes while one runs is not served.
      ResetWorkEvent(worker);
      if (IsRunning() && !m_aiAnalysis.AiBusy()) m_aiAnalysis.RunAiAnalysis(curl);
      break;
    case EngineWorker::kCafeList:
      // Held back while a simulation runs: the event stays set and is served after it.
      if (m_simulation.Mode() != 0) {
        PauseWorker(kAfterStepPauseMs);
        break;
      }
      ResetWorkEvent(worker);
      if (m_services.cafe) m_services.cafe->RunPass(curl);
      break;
    case EngineWorker::kSell:
      ResetWorkEvent(worker);
      RunSellPass(curl);
      break;
    case EngineWorker::kMasterCode:
      // Reset before the work, so a login during it runs the work once more.
      ResetWorkEvent(worker);
      LoadMasterCodes(curl, m_masterCodes.m_masterCodeCount.load(), 0);
      m_accountPass.m_lastAccountQueryTick.store(orv::win::GetTickCount());
      m_charts.Arm();
      SetWorkEvent(EngineWorker::kAccount);
      // Trading goes first: the board's portal lists load aside, while balances and quotes run.
      if (IsRunning()) m_masterCodes.StartForeignListDownload();
      break;
    case EngineWorker::kChart:
      // Held back while a simulation runs: the event stays set and is looked at again.
      if (m_simulation.Mode() != 0) {
        PauseWorker(kAfterStepPauseMs);
        break;
      }
      ResetWorkEvent(worker);
      m_charts.Begin();
      m_charts.Finish(QueryHeldStockCharts(curl));
      SetWorkEvent(EngineWorker::kQuote);
      SetWorkEvent(EngineWorker::kCoinQuote);
      PauseWorker(kAfterStepPauseMs);
      break;
  }
}

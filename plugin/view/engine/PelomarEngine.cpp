#include "plugin/view/engine/PelomarEngine.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/options/TradingOptions.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "shared/AppRunSetting.h"

using orv::win::CEvent;
using orv::win::CSingleLock;

namespace {

int Index(EngineWorker worker) { return static_cast<int>(worker); }
}  // namespace

CPelomarEngine::CPelomarEngine(IEngineWindow* window)
    : m_clock(window),
      m_holdingEdits(*this, m_viewLock, m_stocks, m_rules, m_option, m_holdingsHandOver, m_logs,
                     window),
      m_window(window),
      m_quotes(m_viewLock),
      m_stocks(m_viewLock, window) {
  SetDefaultStockOptions(&m_option);
  m_config.SyncStockListOptions();
  m_logs.SetLogPane(window);
  InstallWorkerBodies();
}

CPelomarEngine::~CPelomarEngine() {
  m_quotePass.StartQuoteWebSockets(nullptr, 0);
  m_masterCodes.JoinCodeUpdateThread();
  StopWorkerThreads();
  // A user's order still out uses the records freed below: its reply is awaited.
  if (COrderSender* sender = m_desk.OrderSender()) sender->Stop();
  CloseEvents();
  ReleaseEngineData();
}

// ---------------------------------------------------------------------------------------
// Events and workers

bool CPelomarEngine::SetWorkEvent(EngineWorker worker) {
  CEvent* event = WorkEvent(worker);
  if (!event) return false;
  event->Set();
  return true;
}

bool CPelomarEngine::ResetWorkEvent(EngineWorker worker) {
  CEvent* event = WorkEvent(worker);
  if (!event) return false;
  event->Reset();
  return true;
}

void CPelomarEngine::SetWorkerBody(EngineWorker worker, WorkerBody body) {
  m_workerBodies[Index(worker)] = std::move(body);
}

int CPelomarEngine::StartWorkerThreads() {
  if (!m_pool.HasEvents() || m_pool.Started()) return 0;
  const int started =
      m_pool.Start([this](EngineWorker worker, CEvent& own) { WakeWorker(worker, own); });
  StartHoldingsSync();
  m_desk.StartOrderSender();
  return started;
}

void CPelomarEngine::WakeWorker(EngineWorker worker, CEvent& own) {
  const WorkerBody& body = m_workerBodies[Index(worker)];
  if (body)
    body(*this, worker);
  else
    own.Reset();
}

bool CPelomarEngine::StopWorkerThreads() {
  const bool allEnded = JoinWorkers();
  // The master list's threads of their own end with the workers: the download at its next
  // progress report, the code update at its next look at its generation.
  m_masterCodes.JoinForeignListDownload(kStopWaitMs);
  m_masterCodes.StopCodeUpdateThread(kStopWaitMs);
  const std::wstring sideLate = m_masterCodes.SideThreadsOut();
  if (!sideLate.empty())
    LogLateWorkers(L"작업 스레드가 " + std::to_wstring(kStopWaitMs) +
                   L"ms 안에 끝나지 않았습니다:" + sideLate);
  m_pool.SetResumeDue(false);
  m_logs.CloseLogs();
  return allEnded;
}

void CPelomarEngine::AbortTransfers() {
  std::lock_guard<std::mutex> lock(m_cutMutex);
  // A join under way cuts the transfers once it has let the orders out get their replies.
  if (m_joining.load())
    m_cutHeld.store(true);
  else
    m_pool.SetAbort(true);
}

bool CPelomarEngine::JoinWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_cutMutex);
    m_joining.store(true);
  }
  m_pool.AskStop();
  m_masterCodes.EndForeignListDownload();
  // The user's order that is out gets its reply before the transfers are cut (the user sees
  // what became of it); orders still waiting are dropped unsent. One that does not end in time
  // counts as a worker still out.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
  bool senderEnded = true;
  if (COrderSender* sender = m_desk.OrderSender()) {
    sender->AskStop();
    senderEnded = sender->Join(kStopWaitMs);
  }
  // So does the sell pass's sale that is out, within the same time; the pass sends nothing
  // after it.
  if (m_orders.SellSendOut()) {
    m_logs.AddLogMsg(0, 0, 0, L"", L"작업 스레드 중지: 증권사로 간 매도 주문의 응답을 기다립니다",
                     0);
    while (m_orders.SellSendOut() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Transfers in flight end through libcurl's progress callback instead of their time-out; the
  // foreign-list download ends for good (a resume does not bring it back).
  m_pool.SetAbort(true);
  const bool allEnded = m_pool.Join(kStopWaitMs) && senderEnded;
  if (!allEnded) {
    std::wstring late = m_pool.LateWorkerNames();
    if (!senderEnded) late += L" OrderSender";
    LogLateWorkers(L"작업 스레드가 " + std::to_wstring(kStopWaitMs) +
                   L"ms 안에 끝나지 않았습니다:" + late);
  }
  m_pool.LetGo();
  StopHoldingsSync();
  std::lock_guard<std::mutex> lock(m_cutMutex);
  m_joining.store(false);
  // A cut asked meanwhile applies now, to what follows the stop. Otherwise a worker that is
  // still out keeps the abort on, so its transfer cannot go on either.
  if (m_cutHeld.exchange(false))
    m_pool.SetAbort(true);
  else if (allEnded)
    m_pool.SetAbort(false);
  return allEnded;
}

bool CPelomarEngine::WaitForLateWorkers(DWORD timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (WorkersOut()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void CPelomarEngine::LogLateWorkers(const std::wstring& text) {
  m_logs.AddLogMsg(0, 0, 0, L"", text.c_str(), 0);
  std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
}

bool CPelomarEngine::WorkersOut() const { return m_pool.InLoop() != 0 || m_desk.OrderSenderOut(); }

bool CPelomarEngine::AnyThreadOut() const {
  return WorkersOut() || !m_masterCodes.SideThreadsOut().empty();
}

bool CPelomarEngine::SuspendWorkers() {
  // Workers an earlier stop left due (one did not end in time) stay due.
  if (!m_pool.Started()) return !WorkersOut();
  m_pool.SetResumeDue(true);
  return JoinWorkers();
}

void CPelomarEngine::ResumeWorkers() {
  if (!m_pool.ResumeDue()) return;
  // A worker that did not end would run twice: they stay due until it has.
  if (WorkersOut() || !m_pool.HasEvents()) return;
  m_pool.SetResumeDue(false);
  // No worker is out, so no transfer is left for the abort to end.
  m_pool.SetAbort(false);
  m_pool.StopEvent()->Reset();
  StartWorkerThreads();
}

void CMarketClock::PublishLogin(const login_info_s* loginInfo) {
  EngineUser_s next = *User();
  next.login = loginInfo ? *loginInfo : login_info_s();
  m_user.Set(std::move(next));
}

void CMarketClock::PublishRunSetting(const app_run_setting_s* run) {
  EngineUser_s next = *User();
  next.language = run ? run->byLanguage : 0;
  next.appIdx = run ? run->nAppIdx : 0;
  next.appNo = run ? run->nAppNo : 0;
  m_user.Set(std::move(next));
}

// ---------------------------------------------------------------------------------------
// Trading configuration

void CPelomarEngine::WriteNoticeTradingLine(int code, const wchar_t* text) {
  Stock_s marker;
  marker.name = text;
  TradingLine_s line;
  line.result_code = code;
  line.result_msg = text;
  m_logs.WriteTradingLine(nullptr, &marker, line);
}

// ---------------------------------------------------------------------------------------
// Data and lookups

const std::wstring& CPelomarEngine::ResolveCaCertPath() {
  m_caCertPath = m_programFolder + L"Settings/cacert.pem";
  struct stat info {};
  if (stat(WideToUtf8(m_caCertPath).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    m_caCertPath.clear();
  return m_caCertPath;
}

StockTrade_s* CHoldingEdits::FindHeldHolding(const HoldingKey_s& key) const {
  for (const auto& entry : const_cast<CStockLists&>(m_stocks).Holdings()) {
    StockTrade_s* holding = entry.first;
    if (holding->quantity > 0 && holding->account_no == key.accountNo &&
        holding->holding_kind == key.holdingKind && holding->loan_date == key.loanDate &&
        key.code == holding->code)
      return holding;
  }
  return nullptr;
}

bool CHoldingEdits::SetHoldingAutoTrade(const HoldingKey_s& key, bool on) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* holding = FindHeldHolding(key);
  if (!holding) return false;
  holding->auto_trade = on ? 1 : 0;
  if (!on) DropQueuedSale(holding);
  m_rules.RestartOrderCounts(holding);
  NoteHoldingEdit();
  return true;
}

bool CHoldingEdits::RestartHoldingAutoTrade(const HoldingKey_s& key, bool on) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* holding = FindHeldHolding(key);
  if (!holding) return false;
  m_rules.ResetStockStairs(holding);
  SetHoldingAutoTradeSwitch(holding, on);
  // The ladder's text marks its steps while automatic trading is on: laid again now, the row
  // shows the switch at once rather than after the next quote.
  m_rules.BuildStockLadder(holding, 0);
  m_rules.RestartOrderCounts(holding);
  NoteHoldingEdit();
  return true;
}

bool CHoldingEdits::SnapshotHeldHolding(const HoldingKey_s& key, HoldingRow_s* out) {
  CSingleLock lock(&m_viewLock, TRUE);
  const StockTrade_s* holding = FindHeldHolding(key);
  if (!holding) return false;
  if (out) *out = MakeHoldingRow(*holding);
  return true;
}

int CHoldingEdits::HeldHoldingCount() {
  CSingleLock lock(&m_viewLock, TRUE);
  int count = 0;
  for (const auto& entry : m_stocks.Holdings())
    if (entry.first && entry.first->quantity > 0) ++count;
  return count;
}

bool CHoldingEdits::ApplyStairRulesToHolding(const HoldingKey_s& key,
                                             const AutoStopLossRates_s& rates, HoldingRow_s* out) {
  CSingleLock lock(&m_viewLock, TRUE);
  StockTrade_s* holding = FindHeldHolding(key);
  if (!holding) return false;
  ApplyAutoStopLossRates(holding, rates);
  if (out) *out = MakeHoldingRow(*holding);
  return true;
}

double CHoldingEdits::HeldQuantity(const HoldingKey_s& key) {
  CSingleLock lock(&m_viewLock, TRUE);
  const StockTrade_s* holding = FindHeldHolding(key);
  return holding ? holding->quantity : 0;
}

bool CHoldingEdits::HeldOrderTerms(const HoldingKey_s& key, OrderTerms_s* out) {
  CSingleLock lock(&m_viewLock, TRUE);
  const StockTrade_s* holding = FindHeldHolding(key);
  if (!holding || !holding->account) return false;
  if (out) {
    out->account = holding->account->label;
    out->holdingKind = holding->holding_kind;
    out->loanDate = holding->loan_date;
  }
  return true;
}

std::wstring CPelomarEngine::FormatToday() const {
  SYSTEMTIME now;
  orv::win::GetLocalTime(&now);
  return Utf8ToWide(FormatDateKey(now));
}

// ---------------------------------------------------------------------------------------
// Teardown

bool CPelomarEngine::ReleaseEngineData() {
  // A worker that did not stop in time may still read the records, the configuration and the
  // connections: they are never freed under it.
  if (WorkersOut() && !WaitForLateWorkers(kLateStopWaitMs)) {
    if (!m_dataLeftToExit) {
      m_dataLeftToExit = true;
      LogLateWorkers(L"작업 스레드가 끝나지 않아, 데이터를 해제하지 않고 남겨 둡니다 (" +
                     std::to_wstring(m_pool.InLoop()) + L"개" +
                     (m_desk.OrderSenderOut() ? L", OrderSender" : L"") + L")");
    }
    return false;
  }
  FreeStockData();
  GfxClearStockOption(&m_option, 1);
  m_alertSounds.clear();
  m_config.CloseOptionsDb();
  m_orders.CloseTable();
  return true;
}

void CPelomarEngine::FreeStockData() {
  // The quote client writes into the records freed below: it ends first.
  m_quotePass.StartQuoteWebSockets(nullptr, 0);
  m_priceSimulation.ClearPriceSeries();
  {
    CSingleLock lock(&m_viewLock, TRUE);
    // The queue only points at holdings; the holdings map frees them.
    m_orders.ClearQueue();
    // What a simulation noted points at the records freed here, and so do the copies made for
    // the window and the quotes last posted to it.
    m_simulation.Undo().Clear();
    m_quotes.ForgetPosted();
    m_holdingsHandOver.Drop();
    GfxStockTradeDataMap3Free(&m_stocks.Holdings(), 0);
    GfxStockDataListFree2(&m_spareStocks, 0, 0, 0);
    for (int i = 0; i < CStockLists::kHeldCount; ++i)
      GfxStockDataListFree2(&m_stocks.Held(i), 0, 1, 0);
    for (int i = 0; i < CStockLists::kWatchCount; ++i)
      GfxStockDataListFree2(&m_stocks.Watch(i), 0, 1, 0);
    m_rules.ClearAutoBuyRegistry();
    m_quotes.SetSelected(nullptr);
    for (int i = 0; i < CQuoteState::kListCount; ++i)
      GfxStockDataListFree2(&m_quotes.List(i), 0, 1, 0);
    for (int i = 0; i < CStockLists::kMyListCount; ++i)
      m_stocks.MyList(static_cast<CStockLists::MyListIndex>(i)).clear();
  }
  m_accounts.Clear();
  m_sessions.FreeAll();
  GfxStockDataListFree2(&m_stocks.Master(), 0, 1, 0);
}

std::string CPelomarEngine::RealTimeLogFolder() const {
  return WideToUtf8(m_programFolder) + "logs/";
}

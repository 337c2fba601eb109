// The price simulation: the simulation worker replays a day's price log (mode 1) or moves the
// held stocks' prices by a list of change rates (mode 2). The prices it writes reach the rules
// as pushed quotes do. It leaves no trace in real trading: an order the rules decide on
// simulated prices is queued marked as simulated and never reaches a broker, whenever the sell
// pass takes it; no order at all goes out while the mode is set; and the run's end, or a stop,
// puts back the holdings' rule state and the stocks' prices as they were and drops the
// simulated orders still queued, all under the view lock, before the mode drops.

#include "plugin/view/engine/simulation/PriceSimulation.h"

#include <cwchar>
#include <vector>

#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/TextFormat.h"

namespace {
constexpr int kTradingLineSimulationOff = 65;
constexpr int kStatusKind = 3;
constexpr int kStatusSimulation = 9;
constexpr DWORD kStatusEveryMs = 1000;
constexpr DWORD kRunEndPauseMs = 100;
constexpr DWORD kReadingPopupMs = 30000;
constexpr DWORD kStartedPopupMs = 3000;
constexpr DWORD kEndedPopupMs = 1000;

// Milliseconds since midnight of a record's time.
int64_t RecordMs(const PriceLogRecord_s& record) {
  const SYSTEMTIME& t = record.time;
  return ((static_cast<int64_t>(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 +
         t.wMilliseconds;
}

double BasePrice(double price, double rate) {
  const double factor = 1.0 + rate / 100.0;
  return factor > 0 ? price / factor : price;
}

double NewPrice(double base, double rate) { return base * (1.0 + rate / 100.0); }

// The prices the simulation writes, between a stock record and what is noted of it.
template <class To, class From>
void CopyPrices(To& to, const From& from) {
  to.cur_price = from.cur_price;
  to.change_rate = from.change_rate;
  to.open_price = from.open_price;
  to.low_price = from.low_price;
  to.high_price = from.high_price;
  to.sim_base_price = from.sim_base_price;
}
}  // namespace

int CPriceSimulation::ArmPriceSimulation(int mode, const std::string& path) {
  if (mode != kSimulationReplay && mode != kSimulationRates) return 0;
  // A run still ending (its worker not yet out of its loop) is not joined by a new one.
  if (!m_engine.Simulation().Idle()) return 0;
  m_engine.Simulation().SetFile(path);
  int count = 1;
  if (mode == kSimulationRates) {
    // The worker is idle (no mode, not busy): the series is the user-interface thread's now.
    count = m_priceSeries.ReadPriceLog(path, CPriceSeries::kModeRates, kSimulationStartHhmm,
                                       nullptr);
    if (count <= 0) return 0;
  }
  {
    // From the mode on, every rule check decides on simulated prices: the holdings' state is
    // noted in the same step.
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    SimulationUndo_s& undo = m_engine.Simulation().Undo();
    undo.Clear();
    for (const auto& entry : m_engine.Stocks().Holdings())
      undo.holdings.push_back(
          {entry.first, COrderDesk::OpenOrderKey(*entry.first), *entry.first});
    m_engine.Simulation().Arm(mode);
  }
  m_engine.SetWorkEvent(EngineWorker::kSimulation);
  return count;
}

void CPriceSimulation::NoteSimulatedStockUnderLock(const Stock_s* stock) {
  SimulationUndo_s& undo = m_engine.Simulation().Undo();
  if (undo.prices.count(stock)) return;
  SimulationUndo_s::Prices& noted = undo.prices[stock];
  noted.code = stock->code;
  CopyPrices(noted.prices, *stock);
}

bool CPriceSimulation::EndPriceSimulationUnderLock() {
  if (m_engine.Simulation().Mode() == 0) return false;
  SimulationUndo_s& undo = m_engine.Simulation().Undo();
  // Holdings noted at the start get their state back; a holding the balance brought in during
  // the run starts as a new one would.
  std::map<const StockTrade_s*, const SimulationUndo_s::Holding*> noted;
  for (const SimulationUndo_s::Holding& entry : undo.holdings)
    noted[entry.holding] = &entry;
  const StockTrade_s fresh{};
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    auto found = noted.find(holding);
    const bool same =
        found != noted.end() && found->second->key == COrderDesk::OpenOrderKey(*holding);
    CRuleState::CopyRuleState(*holding, same ? found->second->saved : fresh);
  }
  // Prices go back into the records still listed: in the master list under their code, or in
  // a held list (which only points at live records).
  const auto listed = [this](const Stock_s* noted, const std::wstring& code) -> Stock_s* {
    Stock_s* stock = m_engine.Stocks().Master().Find(code.c_str());
    if (stock == noted) return stock;
    for (int i = 0; i < CStockLists::kHeldCount; ++i)
      for (const auto& held : m_engine.Stocks().Held(i))
        if (held.second == noted) return held.second;
    return nullptr;
  };
  for (const auto& entry : undo.prices)
    if (Stock_s* stock = listed(entry.first, entry.second.code))
      CopyPrices(*stock, entry.second.prices);
  // Orders decided on simulated prices leave the queue; real ones stay.
  m_engine.Orders().DropQueued(
      [](StockTrade_s*, int value) { return SimulationOfQueuedOrder(value) != 0; });
  undo.Clear();
  m_engine.Simulation().Drop();
  // The grids show the prices put back at the next tick.
  m_engine.ViewSnapshots().PrepareQuotesForWindow();
  return true;
}

void CPriceSimulation::StopPriceSimulation() {
  m_engine.Simulation().StopWorker();
  bool ended;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    ended = EndPriceSimulationUnderLock();
  }
  m_engine.Simulation().Wake().Set();
  if (ended) m_engine.WriteNoticeTradingLine(kTradingLineSimulationOff, L"가격 시뮬레이션 해제");
}

bool CPriceSimulation::SimulationGoesOn(int run) const {
  return m_engine.IsRunning() && m_engine.Simulation().GoesOn(run);
}

void CPriceSimulation::PauseSimulation(DWORD ms) {
  if (orv::win::CEvent* stop = m_engine.StopEvent())
    orv::win::WaitForAny({stop, &m_engine.Simulation().Wake()}, ms);
  else
    m_engine.Simulation().Wake().Wait(ms);
}

void CPriceSimulation::ShowSimulationPopup(const wchar_t* text, const wchar_t* caption,
                                           DWORD timeoutMs) {
  if ((m_engine.ViewFlags().m_popupMode.load() & 7) != 0 && m_engine.Window())
    m_engine.Window()->ShowWaitingPopup(true, text, caption, timeoutMs);
}

void CPriceSimulation::RunPriceSimulation() {
  int mode;
  int run;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    mode = m_engine.Simulation().Mode();
    run = m_engine.Simulation().CurrentRun();
  }
  if (mode == kSimulationReplay)
    RunReplaySimulation(run);
  else if (mode == kSimulationRates)
    RunRateSimulation(run);
  {
    // The run's own end (a stop may have ended it already).
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (m_engine.Simulation().CurrentRun() == run) EndPriceSimulationUnderLock();
  }
  ShowSimulationPopup(L"시뮬레이션 종료 되었습니다.\n창은 닫으셔도 됩니다\n", L"시세 시뮬레이션 종료",
                      kEndedPopupMs);
}

void CPriceSimulation::RunReplaySimulation(int run) {
  m_engine.Simulation().Progress().store(0);
  const std::string path = m_engine.Simulation().File();
  wchar_t text[200];
  std::swprintf(text, sizeof text / sizeof text[0],
                L"%04d 이후 데이터 읽는중\n잠시만 기다려 주세요\n", kSimulationStartHhmm);
  ShowSimulationPopup(text, L"시뮬레이션 데이터 읽는중", kReadingPopupMs);
  const int count = m_priceSeries.ReadPriceLog(path, 1, kSimulationStartHhmm, nullptr);
  m_engine.Simulation().Count().store(count);
  m_engine.Simulation().Position().store(0);
  if (count > 0) {
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"%04d 이후 데이터부터 %d개 시뮬레이션\n창을 닫으셔도 됩니다\n",
                  kSimulationStartHhmm, count);
    ShowSimulationPopup(text, L"시뮬레이션 시작됨", kStartedPopupMs);
    const std::vector<PriceLogRecord_s>& records = m_priceSeries.Records();
    DWORD lastReport = orv::win::GetTickCount();
    int64_t previous = 0;
    for (int position = 0; position < count; ++position) {
      if (!SimulationGoesOn(run) || m_engine.Clock().m_signedInUser.load() <= 0) break;
      const PriceLogRecord_s& record = records[position];
      m_engine.Simulation().Position().store(position);
      const int64_t stamp = RecordMs(record);
      if (position > 0) {
        // A gap of a minute or more (a pause in the log) is not waited for.
        const int64_t gap = stamp - previous;
        const auto wait = static_cast<int64_t>(gap / kSimulationSpeedDivisor);
        if (wait > 0 && gap < static_cast<int64_t>(kSimulationMaxGapMs))
          PauseSimulation(static_cast<DWORD>(wait));
      }
      previous = stamp;
      const double progress = (position + 1) * 100.0 / count;
      m_engine.Simulation().Progress().store(progress);
      bool found = false;
      {
        // A stop during the pause has put the real prices back: nothing is written after it.
        orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
        if (!SimulationGoesOn(run)) break;
        if (Stock_s* stock = m_engine.Stocks().FindMasterStock(static_cast<uint8_t>(record.market),
                                                               record.code)) {
          NoteSimulatedStockUnderLock(stock);
          if (stock->changed == 0) stock->changed = stock->cur_price != record.values[0] ? 1 : 0;
          stock->cur_price = record.values[0];
          stock->change_rate = record.values[1];
          stock->open_price = record.values[2];
          stock->low_price = record.values[3];
          stock->high_price = record.values[4];
          found = true;
        }
      }
      // The rules see the price as they see a pushed quote.
      if (found) m_engine.QuotePass().ApplyPushedQuotes();
      const DWORD now = orv::win::GetTickCount();
      if (orv::win::TickElapsed(lastReport, now) > kStatusEveryMs && m_engine.Window()) {
        lastReport = now;
        wchar_t status[160];
        std::swprintf(status, sizeof status / sizeof status[0], L"SIM[%ls] %.2f%%(%d/%d)",
                      record.time_text, progress, position, count);
        m_engine.Window()->NotifyHostValues(kStatusKind, kStatusSimulation, position, count, status,
                                            L"");
      }
    }
  }
  m_engine.PauseWorker(kRunEndPauseMs);
  m_priceSeries.ClearPriceSeries();
  m_engine.Simulation().Count().store(0);
  m_engine.Simulation().Position().store(0);
}

void CPriceSimulation::RunRateSimulation(int run) {
  const std::vector<double> rates = m_priceSeries.Rates();
  if (rates.empty()) return;
  std::vector<Stock_s*> held;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (!SimulationGoesOn(run)) return;
    for (int i = 0; i < CStockLists::kHeldCount; ++i)
      for (const auto& entry : m_engine.Stocks().Held(i)) {
        Stock_s* stock = entry.second;
        NoteSimulatedStockUnderLock(stock);
        stock->sim_base_price = BasePrice(stock->cur_price, stock->change_rate);
        held.push_back(stock);
      }
  }
  m_engine.Simulation().Count().store(static_cast<int>(rates.size()));
  for (size_t k = 0;; ++k) {
    const double rate = rates[k % rates.size()];
    m_engine.Simulation().Position().store(static_cast<int>(k % rates.size()));
    {
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      if (!SimulationGoesOn(run)) break;
      for (Stock_s* stock : held) {
        stock->change_rate += rate;
        const double price = NewPrice(stock->sim_base_price, stock->change_rate);
        if (stock->changed == 0) stock->changed = price != stock->cur_price ? 1 : 0;
        stock->cur_price = price;
      }
    }
    m_engine.QuotePass().ApplyPushedQuotes();
    PauseSimulation(kSimulationRateStepMs);
  }
  m_priceSeries.ClearPriceSeries();
  m_engine.Simulation().Count().store(0);
  m_engine.Simulation().Position().store(0);
}

void CPriceSimulation::RunSimulationStep() {
  m_engine.Simulation().EnterRun();
  RunPriceSimulation();
  m_engine.Simulation().LeaveRun();
}

int CPriceSimulation::SimulationMode() const { return m_engine.Simulation().Mode(); }
bool CPriceSimulation::SimulationBusy() const { return m_engine.Simulation().Busy(); }
double CPriceSimulation::SimulationProgress() const {
  return m_engine.Simulation().Progress().load();
}
int CPriceSimulation::SimulationPosition() const { return m_engine.Simulation().Position().load(); }
int CPriceSimulation::SimulationCount() const { return m_engine.Simulation().Count().load(); }

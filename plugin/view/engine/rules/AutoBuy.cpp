// Automatic buying: the auto-buy worker's detection pass over the domestic auto-buy list, and
// the signal module's trade-signal call offered to the monitoring view.

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/stocklib/StockCalc.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/rules/AutoBuyPass.h"

namespace {
constexpr DWORD kAutoBuyPassPauseMs = 500;

// A series' closes with its envelope lines, computed outside the view lock.
struct SeriesWork {
  std::vector<double> close, upper, middle, lower;
  int32_t result = 0;
};

// The closes of a series, oldest first (the view lock held). The agents fill a block from its
// end: the `count` candles end at the newest place, and the places before them are empty.
SeriesWork CopyCloses(const StockSeries_s& series) {
  SeriesWork work;
  work.result = series.env_state;
  const int newest = NewestCandlePlace(series);
  if (newest < 0) return work;
  const int count = std::min(series.count, newest + 1);
  work.close.assign(series.close.begin() + (newest + 1 - count),
                    series.close.begin() + (newest + 1));
  return work;
}

void ComputeEnvelope(SeriesWork& work, int period, double width) {
  const int count = static_cast<int>(work.close.size());
  if (count <= 0) return;
  work.upper.assign(count, 0.0);
  work.middle.assign(count, 0.0);
  work.lower.assign(count, 0.0);
  work.result = GfxCalcEnvelope_FullOutput3(work.close.data(), count, period, width,
                                            work.upper.data(), work.middle.data(),
                                            work.lower.data(), count);
}

// The envelope into the stock's series (the view lock held).
void StoreEnvelope(StockSeries_s& series, const SeriesWork& work) {
  series.env_state = work.result;
  if (work.upper.empty()) return;
  series.env_upper = work.upper;
  series.env_middle = work.middle;
  series.env_lower = work.lower;
}

SignalSeries_s SeriesView(const SeriesWork& work) {
  SignalSeries_s view;
  view.count = static_cast<int32_t>(work.close.size());
  view.close = work.close.data();
  const bool lines = !work.upper.empty();
  view.env_upper = lines ? work.upper.data() : nullptr;
  view.env_middle = lines ? work.middle.data() : nullptr;
  view.env_lower = lines ? work.lower.data() : nullptr;
  view.env_result = work.result;
  return view;
}
}  // namespace

SignalOptions_s CAutoBuyPass::SignalOptions() {
  // Taken once per pass under the view lock: the settings dialog may put a new configuration
  // in force meanwhile.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  SignalOptions_s options;
  options.env_day_period = m_engine.Options().env_day_period;
  options.env_day_width = m_engine.Options().env_day_width;
  options.env_minute_period = m_engine.Options().env_minute_period;
  options.env_minute_width = m_engine.Options().env_minute_width;
  options.min_detect_gap_ms = m_engine.Options().min_order_gap_ms;
  return options;
}

void CAutoBuyPass::RunAutoBuyWorker(CURL* curl) {
  while (m_engine.IsRunning() && AutoBuyOn()) {
    RunAutoBuyPass(curl, m_engine.Stocks().Watch(0));
    m_engine.PauseWorker(kAutoBuyPassPauseMs);
  }
}

int CAutoBuyPass::RunAutoBuyPass(CURL* /*curl*/, StockViewMap& list) {
  // The list changes on the user-interface thread: the pass works on a copy taken under the
  // lock. The records themselves live in the master list, which outlives the workers.
  std::vector<Stock_s*> stocks;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    for (const auto& entry : list) stocks.push_back(entry.second);
  }
  const SignalOptions_s options = SignalOptions();
  struct Candidate {
    Stock_s* stock;
    double score;
  };
  std::vector<Candidate> candidates;
  int position = 0;
  for (Stock_s* stock : stocks) {
    if (!m_engine.IsRunning() || !AutoBuyOn()) break;
    if (!stock || stock->name.empty()) continue;
    if (m_engine.SignalModules().HasBuySignal()) {
      double score = 0;
      if (AnalyseBuySignal(position, stock, options, &score) == 1)
        candidates.push_back({stock, score});
    }
    ++position;
    orv::win::Sleep(1);
  }
  // The best-scored candidates are registered first.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  int registered = 0;
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  const uint64_t now = m_engine.Clock().NowTick64();
  const uint64_t gap = options.min_detect_gap_ms > 0 ? options.min_detect_gap_ms : 0;
  for (const Candidate& candidate : candidates) {
    Stock_s* stock = candidate.stock;
    if (!stock->auto_buy) continue;
    if (stock->last_auto_buy_tick != 0 && now - stock->last_auto_buy_tick < gap) continue;
    if (!m_engine.Rules().AutoBuyRegistered(stock->code)) continue;
    wchar_t line[400];
    std::swprintf(line, sizeof line / sizeof line[0],
                  L"▶ [자동매수 검출-등록] : %ls/%ls (가격:%.2f) [점수:%.2f, M:%.2f]", stock->code,
                  stock->name.c_str(), stock->cur_price, stock->signal_score,
                  stock->secondary_score);
    m_engine.LogApp(line);
    stock->last_auto_buy_tick = now;
    ++registered;
  }
  return registered;
}

int CAutoBuyPass::AnalyseBuySignal(int position, Stock_s* stock, const SignalOptions_s& options,
                                   double* outScore) {
  if (!stock) return -1;
  // The price data is copied into the call's own analysis block under the lock (the chart and
  // quote workers write the same records); the module works on the copy.
  SeriesWork day, minute;
  SignalAnalysis_s analysis;
  std::wstring code, name;
  uint8_t autoBuy = 0;
  double price2 = 0;
  double price3 = 0;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    day = CopyCloses(stock->day);
    minute = CopyCloses(stock->minute);
    analysis.cur_price = stock->cur_price;
    analysis.open_price = stock->open_price;
    analysis.high_price = stock->high_price;
    analysis.low_price = stock->low_price;
    analysis.change_rate = stock->change_rate;
    code = stock->code;
    name = stock->name;
    autoBuy = stock->auto_buy;
    price2 = stock->second_price;
    price3 = stock->open_price;
  }
  ComputeEnvelope(day, options.env_day_period, options.env_day_width);
  ComputeEnvelope(minute, options.env_minute_period, options.env_minute_width);
  analysis.day = SeriesView(day);
  analysis.minute = SeriesView(minute);
  int signal = 0;
  double score = 0;
  double second = 0;
  const bool answered = m_engine.SignalModules().CalcBuySignal(
      position, code.c_str(), name.c_str(), options, analysis, analysis.cur_price, price2, price3,
      autoBuy, &signal, &score, &second);
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  StoreEnvelope(stock->day, day);
  StoreEnvelope(stock->minute, minute);
  if (!answered) return -1;
  stock->signal_score = score;
  stock->secondary_score = second;
  if (outScore) *outScore = score;
  return signal;
}

int CAutoBuyPass::SetAutoBuyStock(uint8_t market, const wchar_t* code, bool on) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  Stock_s* stock = m_engine.Stocks().FindMasterStock(market, code);
  if (!stock) return 0;
  stock->auto_buy = on ? 1 : 0;
  if (on) {
    if (market == kMarketDomestic)
      m_engine.Stocks().InsertStockIntoList(&m_engine.Stocks().Watch(0), stock);
    m_engine.Rules().RegisterAutoBuy(stock);
    m_engine.QuotePass().MarkQuoteListsChanged();
  } else {
    // Off the list the auto-buy pass scans as well as off the registry.
    if (market == kMarketDomestic) m_engine.Stocks().Watch(0).erase(stock->code);
    m_engine.Rules().UnregisterAutoBuy(stock->code);
  }
  return 1;
}

int CAutoBuyPass::CalcTradeSignal(int kind, bool flag, const double (&params)[kSignalParamCount],
                                  double* outResult) {
  return m_engine.SignalModules().CalcTradeSignal(kind, flag, SignalOptions(), params, outResult);
}

int CAutoBuyPass::ClearMyStockList(bool force) {
  constexpr int kDomesticPollList = 0;
  std::vector<std::pair<uint8_t, std::wstring>> owned;
  std::set<std::wstring> cleared;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    StockViewMap& autoBuy = m_engine.Stocks().Watch(0);
    if (!force && !m_engine.Stocks().IsMyStockListChanged(L',') && autoBuy.empty()) return 0;
    for (const auto& entry : m_engine.Stocks().MyList(CStockLists::kMyDomestic))
      if (entry.second) owned.emplace_back(entry.second->market, entry.second->code);
    for (const auto& entry : autoBuy) {
      if (!entry.second) continue;
      entry.second->auto_buy = 0;
      m_engine.Rules().UnregisterAutoBuy(entry.second->code);
      cleared.insert(entry.second->code);
    }
    autoBuy.clear();
  }
  for (const auto& [market, code] : owned) {
    SetAutoBuyStock(market, code.c_str(), false);
    m_engine.Stocks().FindMyStock(market, code.c_str(), true, false);
    cleared.insert(code);
  }
  m_engine.Stocks().SetSavedMyStockText(L"");
  // The cleared stocks are no longer polled, unless held or selected.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  StockViewMap& polled = m_engine.Quotes().List(kDomesticPollList);
  const StockViewMap& held = m_engine.Stocks().Held(CStockLists::kHeldDomestic);
  for (const std::wstring& code : cleared) {
    auto found = polled.find(code);
    if (found == polled.end() || held.count(code) || found->second == m_engine.Quotes().Selected())
      continue;
    polled.erase(found);
  }
  return static_cast<int>(cleared.size());
}

void CAutoBuyPass::SetAutoBuy(bool on) {
  m_engine.Rules().SetAutoBuy(on);
  if (on) m_engine.SetWorkEvent(EngineWorker::kAutoBuy);
}

bool CAutoBuyPass::AutoBuyOn() const { return m_engine.Rules().AutoBuyOn(); }

// The one-time chart pass of the chart worker: day and minute candles of every stock the
// quote workers will poll (or, before any poll list exists, of the domestic holdings), with
// each stock's envelope lines for both candle kinds.

#include <memory>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/charts/ChartQueries.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/LoginInfo.h"

namespace {
using namespace chart_queries;
constexpr const wchar_t* kChartCaption = L"잔고종목 차트 조회";

// The envelope settings of one chart pass, read once under the view lock.
struct EnvelopeSettings {
  int dayPeriod = 0;
  double dayWidth = 0;
  int minutePeriod = 0;
  double minuteWidth = 0;
};

// The envelope of one series into its line arrays.
void StoreEnvelope(StockSeries_s& series, const std::deque<double>& prices, int period,
                   double percent) {
  GfxSizeStockSeries(&series);
  series.env_state = GfxCalcEnvelope_FullOutput2(prices, period, percent, series.env_upper.data(),
                                                 series.env_middle.data(), series.env_lower.data(),
                                                 static_cast<int>(series.env_upper.size()));
}
}  // namespace

CStockAgentBase* CPelomarEngine::LiveDataAgent() const {
  CStockAgentBase* data = m_sessions.Roles().data;
  return m_sessions.Holds(data) ? data : nullptr;
}

int CPelomarEngine::QueryStockListCharts(CURL* curl, uint8_t market, CStockAgentBase* agent,
                                         StockMap* list) {
  if (!agent || !list) return 0;
  // The first-coin and first-overseas roles outlive a logout: only an agent still in the map
  // is asked.
  if (!m_sessions.Holds(agent)) return 0;
  std::vector<Stock_s*> stocks;
  {
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    for (const auto& entry : *list) stocks.push_back(entry.second);
  }
  CStockAgentBase* dataAgent = LiveDataAgent();
  const bool popups = (m_popupMode.load() & 7) != 0;
  const DWORD pause = agent->m_chartPause > 0 ? static_cast<DWORD>(agent->m_chartPause) : 0;
  EnvelopeSettings envelope;
  {
    orv::win::CSingleLock lock(&m_viewLock, TRUE);
    envelope = {m_option.env_day_period, m_option.env_day_width, m_option.env_minute_period,
                m_option.env_minute_width};
  }
  std::string candles, json;
  std::deque<int32_t> dates;
  std::deque<double> dayPrices, minutePrices;
  int n = 0;
  for (Stock_s* stock : stocks) {
    if (!IsRunning() || agent->m_marketKind != market) break;
    if (!stock) continue;
    const std::unique_ptr<Stock_s> copy = ChartCopy(m_viewLock, *stock);
    if (copy->market != market) continue;
    ++n;
    candles.clear();
    json.clear();
    dates.clear();
    dayPrices.clear();
    minutePrices.clear();
    if (popups && m_window)
      m_window->ShowWaitingPopup(
          true,
          StrPrintfW(L"[%d/%d] %ls(%ls) 차트 조회중.\r\n잠시만 기다려 주세요\n", n,
                     static_cast<int>(stocks.size()), copy->name.c_str(), copy->code)
              .c_str(),
          kChartCaption, 0);
    agent->GetChartData(curl, copy.get(), copy->code, kDayCandles, kCandleStep, kCandleCount,
                        &candles, &json, &dates, &dayPrices, 1);
    m_charts.CountRequest();
    orv::win::Sleep(pause);
    candles.clear();
    json.clear();
    dates.clear();
    agent->GetChartData(curl, copy.get(), copy->code, kMinuteCandles, kCandleStep, kCandleCount,
                        &candles, &json, &dates, &minutePrices, 1);
    m_charts.CountRequest();
    orv::win::Sleep(pause);
    if (market == kMarketDomestic) {
      std::string rows, series;
      agent->GetBuyTrendData(curl, copy.get(), copy->code, kTrendKind, kTrendDays, &rows, &series,
                             nullptr, nullptr, 1);
      m_charts.CountRequest();
      // Short selling only the data agent offers.
      if (dataAgent) {
        dataAgent->GetShortSellingData(curl, copy.get(), copy->code, kShortSellingDays, &rows,
                                       &series, 1);
      }
    }
    StoreEnvelope(copy->day, dayPrices, envelope.dayPeriod, envelope.dayWidth);
    StoreEnvelope(copy->minute, minutePrices, envelope.minutePeriod, envelope.minuteWidth);
    MergeChart(m_viewLock, stock, *copy);
    // With a signal module loaded, each charted stock keeps the module's buy-signal values.
    if (m_signals.HasBuySignal()) AnalyseBuySignal(n, stock, SignalOptions(), nullptr);
  }
  return n;
}

int CPelomarEngine::QueryHeldStockCharts(CURL* curl) {
  const bool popups = (m_popupMode.load() & 7) != 0 && m_window;
  const std::wstring user = FieldText(m_clock.User()->login.szUserId);
  if (popups)
    m_window->ShowWaitingPopup(
        true,
        StrPrintfW(L"%ls님, 잔고종목 차트 조회중.\r\n잠시만 기다려 주세요\n", user.c_str()).c_str(),
        kChartCaption, 0);
  int result = 0;
  if (m_quotes.PollListsEmpty()) {
    // Before any poll list exists, the domestic holdings are charted.
    CStockAgentBase* agent = m_sessions.Roles().defaultDomestic;
    std::vector<Stock_s*> held;
    {
      orv::win::CSingleLock lock(&m_viewLock, TRUE);
      for (const auto& entry : m_stocks.Holdings())
        if (entry.first->stock && entry.first->stock->market == kMarketDomestic)
          held.push_back(entry.first->stock);
    }
    for (Stock_s* stock : held) {
      if (!IsRunning() || !agent || agent->m_marketKind != kMarketDomestic) break;
      ++result;
      const std::unique_ptr<Stock_s> copy = ChartCopy(m_viewLock, *stock);
      if (popups)
        m_window->ShowWaitingPopup(
            true,
            StrPrintfW(L"[%d] %ls(%ls) 차트 조회중.\r\n잠시만 기다려 주세요\n", result,
                       copy->name.c_str(), copy->code)
                .c_str(),
            kChartCaption, 0);
      const DWORD pause = agent->m_chartPause > 0 ? static_cast<DWORD>(agent->m_chartPause) : 0;
      std::string candles, json;
      std::deque<int32_t> dates;
      std::deque<double> prices;
      agent->GetChartData(curl, copy.get(), copy->code, kDayCandles, kCandleStep, kCandleCount,
                          &candles, &json, &dates, &prices, 1);
      m_charts.CountRequest();
      orv::win::Sleep(pause);
      agent->GetChartData(curl, copy.get(), copy->code, kMinuteCandles, kCandleStep, kCandleCount,
                          &candles, &json, &dates, &prices, 1);
      m_charts.CountRequest();
      orv::win::Sleep(pause);
      agent->GetBuyTrendData(curl, copy.get(), copy->code, kTrendKind, kTrendDays, &candles, &json,
                             nullptr, nullptr, 1);
      m_charts.CountRequest();
      // Short selling only the data agent offers.
      if (CStockAgentBase* dataAgent = LiveDataAgent()) {
        dataAgent->GetShortSellingData(curl, copy.get(), copy->code, kShortSellingDays, &candles,
                                       &json, 1);
      }
      MergeChart(m_viewLock, stock, *copy);
    }
  } else {
    const AgentRoles_s& roles = m_sessions.Roles();
    // Each list is copied when its turn comes: stocks added while another list is charted
    // are charted too.
    auto chartList = [&](uint8_t market, CStockAgentBase* agent, int list) {
      const std::unique_ptr<StockViewMap> copy = m_quotes.CopyList(list);
      return QueryStockListCharts(curl, market, agent, copy.get());
    };
    result = chartList(kMarketDomestic, roles.defaultDomestic, CQuoteState::kDomesticList);
    result += chartList(kMarketCoin, roles.firstCoin, CQuoteState::kCoinKrwList);
    result += chartList(kMarketOverseas, roles.firstOverseas, CQuoteState::kOverseasList);
  }
  if (popups) m_window->ShowWaitingPopup(false, nullptr, nullptr, 0);
  return result;
}

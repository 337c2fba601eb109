// The one-time chart pass of the chart worker: day and minute candles of every stock the
// quote workers will poll (or, before any poll list exists, of the domestic holdings), with
// each stock's envelope lines for both candle kinds.

#include "plugin/view/engine/charts/HeldCharts.h"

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
// The caption of every waiting popup of the pass, in both the poll-list path and the holdings
// path.
constexpr const wchar_t* kChartCaption = L"잔고종목 차트 조회";

// The envelope settings of one chart pass, read once under the view lock.
struct EnvelopeSettings {
  // Copied from the engine options under the view lock, so the long request loop reads them
  // without holding it. The period and width of the day candles and of the minute candles are set
  // apart.
  int dayPeriod = 0;
  double dayWidth = 0;
  int minutePeriod = 0;
  double minuteWidth = 0;
};

// The envelope of one series into its line arrays.
void StoreEnvelope(StockSeries_s& series, const std::deque<double>& prices, int period,
                   double percent) {
  // Sizing comes first: the three data() pointers and the capacity, taken from env_upper's size,
  // are read after the call has run.
  GfxSizeStockSeries(&series);
  series.env_state = GfxCalcEnvelope_FullOutput2(prices, period, percent, series.env_upper.data(),
                                                 series.env_middle.data(), series.env_lower.data(),
                                                 static_cast<int>(series.env_upper.size()));
}
}  // namespace

// The data role can name an agent no longer in the session map. The Holds check turns that into
// null, and callers then skip the short-selling request.
CStockAgentBase* CHeldCharts::LiveDataAgent() const {
  CStockAgentBase* data = m_engine.Sessions().Roles().data;
  return m_engine.Sessions().Holds(data) ? data : nullptr;
}

// Charts each stock of one list on one agent and returns how many stocks of `market` it reached.
// The count grows before the requests, so a stock whose requests fail still counts. Stocks of
// another market are not counted.
int CHeldCharts::QueryStockListCharts(CURL* curl, uint8_t market, CStockAgentBase* agent,
                                      StockMap* list) {
  // An unfilled role or a missing list charts nothing and returns 0.
  if (!agent || !list) return 0;
  // The first-coin and first-overseas roles outlive a logout: only an agent still in the map
  // is asked.
  if (!m_engine.Sessions().Holds(agent)) return 0;
  // The pointers are taken under the view lock so the map is not walked while unlocked. The loop
  // then runs on this snapshot.
  std::vector<Stock_s*> stocks;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    for (const auto& entry : *list) stocks.push_back(entry.second);
  }
  CStockAgentBase* dataAgent = LiveDataAgent();
  // Popups are shown when any of the low three bits of the popup mode is set.
  const bool popups = (m_engine.ViewFlags().m_popupMode.load() & 7) != 0;
  // A zero or negative pause from the agent becomes a 0 ms sleep after each request.
  const DWORD pause = agent->m_chartPause > 0 ? static_cast<DWORD>(agent->m_chartPause) : 0;
  EnvelopeSettings envelope;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    envelope = {m_engine.Options().env_day_period, m_engine.Options().env_day_width,
                m_engine.Options().env_minute_period, m_engine.Options().env_minute_width};
  }
  // These buffers are reused for every stock and cleared before each request. The day and minute
  // prices are kept apart because both feed the envelopes after both requests.
  std::string candles, json;
  std::deque<int32_t> dates;
  std::deque<double> dayPrices, minutePrices;
  int n = 0;
  for (Stock_s* stock : stocks) {
    // This is checked before each stock. Stopping the engine, or the agent switching to another
    // market kind, ends the list, and n keeps the stocks already done.
    if (!m_engine.IsRunning() || agent->m_marketKind != market) break;
    if (!stock) continue;
    const std::unique_ptr<Stock_s> copy = ChartCopy(m_engine.ViewLock(), *stock);
    // The market is tested on the copy taken under the lock. A stock of another market is skipped
    // without counting.
    if (copy->market != market) continue;
    ++n;
    candles.clear();
    json.clear();
    dates.clear();
    dayPrices.clear();
    minutePrices.clear();
    // The popup shows n out of the snapshot's size, and that size includes stocks of other markets
    // that get skipped.
    if (popups && m_engine.Window())
      m_engine.Window()->ShowWaitingPopup(
          true,
          StrPrintfW(L"[%d/%d] %ls(%ls) 차트 조회중.\r\n잠시만 기다려 주세요\n", n,
                     static_cast<int>(stocks.size()), copy->name.c_str(), copy->code)
              .c_str(),
          kChartCaption, 0);
    // This fetches 60 day candles with step 1 into the copy, with their closes in dayPrices. Each
    // request is counted whether or not it succeeds, and a pause follows it.
    agent->GetChartData(curl, copy.get(), copy->code, kDayCandles, kCandleStep, kCandleCount,
                        &candles, &json, &dates, &dayPrices, 1);
    m_engine.ChartPass().CountRequest();
    orv::win::Sleep(pause);
    candles.clear();
    json.clear();
    dates.clear();
    // For the minute candles, the text buffers were cleared but the prices go into the separate
    // minutePrices deque, cleared at the top of the stock.
    agent->GetChartData(curl, copy.get(), copy->code, kMinuteCandles, kCandleStep, kCandleCount,
                        &candles, &json, &dates, &minutePrices, 1);
    m_engine.ChartPass().CountRequest();
    orv::win::Sleep(pause);
    // Investor-trend and short-selling rows are fetched only for the domestic market. The local
    // strings only receive the reply text. The short-selling request is not added to the request
    // count.
    if (market == kMarketDomestic) {
      std::string rows, series;
      agent->GetBuyTrendData(curl, copy.get(), copy->code, kTrendKind, kTrendDays, &rows, &series,
                             nullptr, nullptr, 1);
      m_engine.ChartPass().CountRequest();
      // Short selling only the data agent offers.
      if (dataAgent) {
        dataAgent->GetShortSellingData(curl, copy.get(), copy->code, kShortSellingDays, &rows,
                                       &series, 1);
      }
    }
    // The envelopes are computed on the copy from the two price deques. MergeChart then copies the
    // whole day and minute series, envelope lines included.
    StoreEnvelope(copy->day, dayPrices, envelope.dayPeriod, envelope.dayWidth);
    StoreEnvelope(copy->minute, minutePrices, envelope.minutePeriod, envelope.minuteWidth);
    // This merges into the shared record under the view lock, keeping a current price the quotes
    // set meanwhile.
    MergeChart(m_engine.ViewLock(), stock, *copy);
    // With a signal module loaded, each charted stock keeps the module's buy-signal values.
    if (m_engine.SignalModules().HasBuySignal())
      m_engine.AutoBuyPass().AnalyseBuySignal(n, stock, m_engine.AutoBuyPass().SignalOptions(),
                                              nullptr);
  }
  return n;
}

// Returns the number of stocks charted. Before any poll list exists, that is the domestic holdings
// charted. Otherwise it is the sum over the domestic, KRW coin and overseas poll lists.
int CHeldCharts::QueryHeldStockCharts(CURL* curl) {
  // Popups also require a window, so the later Window() calls in this method need no further null
  // check.
  const bool popups = (m_engine.ViewFlags().m_popupMode.load() & 7) != 0 && m_engine.Window();
  const std::wstring user = FieldText(m_engine.Clock().User()->login.szUserId);
  if (popups)
    m_engine.Window()->ShowWaitingPopup(
        true,
        StrPrintfW(L"%ls님, 잔고종목 차트 조회중.\r\n잠시만 기다려 주세요\n", user.c_str()).c_str(),
        kChartCaption, 0);
  int result = 0;
  if (m_engine.Quotes().PollListsEmpty()) {
    // Before any poll list exists, the domestic holdings are charted.
    CStockAgentBase* agent = m_engine.Sessions().Roles().defaultDomestic;
    std::vector<Stock_s*> held;
    {
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      // Only holdings entries with a stock record of the domestic market are taken.
      for (const auto& entry : m_engine.Stocks().Holdings())
        if (entry.first->stock && entry.first->stock->market == kMarketDomestic)
          held.push_back(entry.first->stock);
    }
    for (Stock_s* stock : held) {
      if (!m_engine.IsRunning() || !agent || agent->m_marketKind != kMarketDomestic) break;
      // The count grows before the requests, so it counts stocks attempted.
      ++result;
      const std::unique_ptr<Stock_s> copy = ChartCopy(m_engine.ViewLock(), *stock);
      if (popups)
        m_engine.Window()->ShowWaitingPopup(
            true,
            StrPrintfW(L"[%d] %ls(%ls) 차트 조회중.\r\n잠시만 기다려 주세요\n", result,
                       copy->name.c_str(), copy->code)
                .c_str(),
            kChartCaption, 0);
      const DWORD pause = agent->m_chartPause > 0 ? static_cast<DWORD>(agent->m_chartPause) : 0;
      std::string candles, json;
      std::deque<int32_t> dates;
      std::deque<double> prices;
      // No envelope is computed on this path. The prices deque and the text buffers only receive
      // the replies of both candle requests.
      agent->GetChartData(curl, copy.get(), copy->code, kDayCandles, kCandleStep, kCandleCount,
                          &candles, &json, &dates, &prices, 1);
      m_engine.ChartPass().CountRequest();
      orv::win::Sleep(pause);
      agent->GetChartData(curl, copy.get(), copy->code, kMinuteCandles, kCandleStep, kCandleCount,
                          &candles, &json, &dates, &prices, 1);
      m_engine.ChartPass().CountRequest();
      orv::win::Sleep(pause);
      // The trend request reuses the candle and json strings as its rows and series receivers.
      agent->GetBuyTrendData(curl, copy.get(), copy->code, kTrendKind, kTrendDays, &candles, &json,
                             nullptr, nullptr, 1);
      m_engine.ChartPass().CountRequest();
      // Short selling only the data agent offers.
      if (CStockAgentBase* dataAgent = LiveDataAgent()) {
        dataAgent->GetShortSellingData(curl, copy.get(), copy->code, kShortSellingDays, &candles,
                                       &json, 1);
      }
      MergeChart(m_engine.ViewLock(), stock, *copy);
    }
  } else {
    const AgentRoles_s& roles = m_engine.Sessions().Roles();
    // Each list is copied when its turn comes: stocks added while another list is charted
    // are charted too.
    auto chartList = [&](uint8_t market, CStockAgentBase* agent, int list) {
      // The list is copied only when this call runs, so stocks added while an earlier list was
      // being charted are included.
      const std::unique_ptr<StockViewMap> copy = m_engine.Quotes().CopyList(list);
      return QueryStockListCharts(curl, market, agent, copy.get());
    };
    // The counts of the three lists add up: for example, 3 domestic, 2 coin and 0 overseas stocks
    // return 5.
    result = chartList(kMarketDomestic, roles.defaultDomestic, CQuoteState::kDomesticList);
    result += chartList(kMarketCoin, roles.firstCoin, CQuoteState::kCoinKrwList);
    result += chartList(kMarketOverseas, roles.firstOverseas, CQuoteState::kOverseasList);
  }
  // This closes the popup opened above, on both paths.
  if (popups) m_engine.Window()->ShowWaitingPopup(false, nullptr, nullptr, 0);
  return result;
}

// The engine entry point that the worker chain calls; it forwards to its held-charts member.
int CPelomarEngine::QueryHeldStockCharts(CURL* curl) {
  return m_heldCharts.QueryHeldStockCharts(curl);
}

// The AI worker's analysis of one stock: the data it gathers through the broker agents, the
// chat request to the service the user set, the upload of the answer and its hand-over to the
// order dialog's analysis page. The chat itself is the plugged-in AI client's.

#include "plugin/view/engine/services/AiAnalysis.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/TextConv.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/charts/ChartQueries.h"

namespace {
using namespace chart_queries;
constexpr long kChatTimeoutMs = 35000;
constexpr int kCoinPageKind = 5;
constexpr DWORD kAiLogKind = 4;
constexpr UINT kBoxError = 0x10;  // MB_ICONERROR
constexpr UINT kBoxForeground = 0x10000;  // MB_SETFOREGROUND
}  // namespace

int CAiAnalysis::RunAiAnalysis(CURL* curl) {
  if (!curl || m_ai.Busy()) return 0;
  IEngineAiClient* ai = m_engine.m_services.ai.get();
  if (!ai) return 0;
  uint8_t market = 0;
  std::wstring code;
  m_ai.Requested(&market, &code);
  if (code.empty()) return 0;
  // The requests fill a private copy of the record (see ChartCopy); the chart series go into
  // the shared record afterwards in one short locked step. The configuration's values are taken
  // with it.
  Stock_s* shared = nullptr;
  std::unique_ptr<Stock_s> copy;
  int envPeriod = 0;
  double envWidth = 0;
  std::string url, key;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    shared = m_engine.Stocks().FindMasterStock(market, code.c_str());
    if (!shared) return 0;
    copy = ChartCopy(m_engine.ViewLock(), *shared);
    envPeriod = m_engine.Options().env_day_period;
    envWidth = m_engine.Options().env_day_width;
    url = WideToUtf8(m_engine.Options().ai_url);
    key = WideToUtf8(m_engine.Options().ai_key);
  }
  Stock_s* stock = copy.get();
  m_ai.Begin();
  const std::wstring name = stock->name;
  const std::wstring stockCode = stock->code;
  auto finish = [&](const std::wstring& answer, const std::string& prices,
                    const std::string& investors, const std::string& shorts) {
    auto page = std::make_shared<AiAnalysisSnapshot_s>();
    page->kind = market == kMarketCoin || market == kMarketCoinBtc ? kCoinPageKind : market;
    page->code = stockCode;
    page->name = name;
    page->answer = answer;
    page->priceSeries = prices;
    page->investorSeries = ai->InvestorSeriesForPage(investors);
    page->shortSeries = shorts;
    if (m_engine.Window()) {
      m_engine.Window()->ShowAiAnalysis(std::move(page));
      m_engine.Window()->ShowWaitingPopup(false, nullptr, nullptr, 0);
    }
    m_ai.End();
    return 0;
  };

  // The default agent, or the first one of the stock's market.
  CStockAgentBase* agent = m_engine.Sessions().Roles().defaultDomestic;
  if (agent && agent->m_marketKind != stock->market)
    agent = m_engine.BrokerLogins().FindStockAgentByMarket(stock->market);
  if (!agent) {
    m_engine.LogAppKind(kAiLogKind, L"AI 분석: " + name + L"(" + stockCode +
                                        L") 시세를 조회할 증권사 연결이 없습니다.");
    return finish(L"", "", "", "");
  }
  if (m_engine.Window())
    m_engine.Window()->ShowWaitingPopup(true,
                                        L"종목 분석용 데이터 조회중\r\n잠시만 기다려 주세요\n",
                                        L"종목 분석용 데이터 조회중", 0);

  std::string dayCsv, dayJson, minuteCsv, minuteJson, investorCsv, investorJson, shortCsv,
      shortJson;
  std::deque<int32_t> dayDates, minuteDates;
  std::deque<double> dayCloses, minuteCloses;
  agent->GetChartData(curl, stock, stockCode.c_str(), kDayCandles, kCandleStep, kCandleCount,
                      &dayCsv, &dayJson, &dayDates, &dayCloses, 1);
  agent->GetChartData(curl, stock, stockCode.c_str(), kMinuteCandles, kCandleStep, kCandleCount,
                      &minuteCsv, &minuteJson, &minuteDates, &minuteCloses, 1);
  agent->GetBuyTrendData(curl, stock, stockCode.c_str(), kTrendKind, kTrendDays, &investorCsv,
                         &investorJson, nullptr, nullptr, 1);
  // Short selling only the data agent offers.
  if (CStockAgentBase* data = m_engine.HeldCharts().LiveDataAgent())
    data->GetShortSellingData(curl, stock, stockCode.c_str(), kShortSellingDays, &shortCsv,
                              &shortJson, 1);

  MergeChart(m_engine.ViewLock(), shared, *copy);

  std::string envelopeCsv;
  if (!dayCloses.empty()) {
    std::vector<EnvelopePoint> points(dayCloses.size());
    GfxCalcEnvelope_FullOutput(dayCloses, envPeriod, envWidth, points.data(),
                               static_cast<int>(points.size()));
    envelopeCsv = GfxConvertEnvelopeToText(points.data(), dayDates, static_cast<int>(points.size()));
  }

  if (m_engine.Window())
    m_engine.Window()->ShowWaitingPopup(true,
                                        L"생성형 AI를 통한 종목 분석중\r\n잠시만 기다려 주세요\n",
                                        L"생성형 AI를 통한 종목 분석중", 0);
  AiQuestion_s question;
  question.market = stock->market;
  question.code = stockCode;
  question.name = name;
  question.dayCsv = dayCsv;
  question.envelopeCsv = envelopeCsv;
  question.investorCsv = investorCsv;
  question.shortCsv = shortCsv;
  // Without an address or key nothing can be asked: the user is told where to set them.
  if (url.empty() || key.empty()) {
    m_engine.LogAppKind(
        kAiLogKind, L"AI 분석: 생성형 AI 분석 주소(URL) 또는 SECRET-KEY가 설정되지 않았습니다.");
    if (m_engine.Window()) {
      m_engine.Window()->ShowWaitingPopup(false, nullptr, nullptr, 0);
      // The box is the user-interface thread's: the worker does not wait for its answer, so a
      // stop never waits on an open box.
      IEngineWindow* window = m_engine.Window();
      window->RunOnUiThread([window] {
        window->ShowMessageBox(L"생성형 AI 분석 주소(URL)와 SECRET-KEY를 설정에서 입력해 주세요.",
                               L"ERROR", kBoxError | kBoxForeground);
      });
    }
    return finish(L"", dayJson, investorJson, shortJson);
  }
  AiReply_s read = ai->Ask(curl, question, url, key, kChatTimeoutMs, m_engine.AbortFlag());
  if (read.asked && !read.hasContent) {
    m_engine.LogAppKind(kAiLogKind, L"AI 분석: " + name + L"(" + stockCode +
                                        L") 답변을 받지 못했습니다: " + Utf8ToWide(read.error));
  }
  std::wstring answer;
  if (read.asked && read.hasContent) {
    answer = Utf8ToWide(read.content);
    const int total = m_ai.Answered(answer, read.usedTokens);
    if (m_engine.Window())
      m_engine.Window()->UploadAiComment(curl, stock, answer, dayCsv, envelopeCsv, investorCsv,
                                         shortCsv, shortCsv.empty() ? 0 : 1, read.usedTokens,
                                         total);
  }
  return finish(answer, dayJson, investorJson, shortJson);
}

void CAiAnalysis::RequestAiAnalysis(uint8_t market, const std::wstring& code) {
  m_ai.Request(market, code);
  m_engine.SetWorkEvent(EngineWorker::kAi);
}

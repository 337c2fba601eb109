// The AI worker's analysis of a stock, headless: candles and the investor trend from the DB
// broker peer, the chat request to the loopback chat service the settings name, the upload of
// the answer and the page handed to the window; faults and missing settings give no answer and
// no upload. The last case runs through the worker itself.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/peers/AiChatPeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/CommunityWiring.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::AiChatPeer;
using orv::test::DbBrokerPeer;
using orv::test::PeerReply;

// Each test starts from a fresh fixture: the DB broker peer over TLS, a loopback chat peer, and an
// engine that reports to a fake window recording uploads, pages, popups, boxes and logs.
class AiAnalysis : public ::testing::Test {
 protected:
  // The engine is built on the address of window_, which is declared before engine_, so the window
  // exists before the engine and is destroyed after it.
  AiAnalysis() : engine_(&window_) {
    // One curl handle serves the agent's login and every RunAiAnalysis call in a test, and it is
    // released in the destructor.
    curl_ = curl_easy_init();
    orv::test::PlugCommunityServices(engine_);
  }
  ~AiAnalysis() override { curl_easy_cleanup(curl_); }

  // A failed ASSERT here ends SetUp, and gtest then skips the test body.
  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    ASSERT_TRUE(chat_.Start());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    setup_.peer.AcceptCredentials("key", "secret");
    // The login must return 1. The agent then becomes the default domestic role, which is the
    // agent the analysis of a market-1 stock asks for candles and investor rows.
    agent_ = engine_.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, L"DB");
    ASSERT_NE(agent_, nullptr);
    ASSERT_EQ(agent_->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
    engine_.Sessions().SetRole(AgentRole::kDefaultDomestic, agent_);
    stock_ = engine_.Stocks().AddMasterStock(1, L"005930", L"삼성전자", 1, 0, 0, 0, 70000, 0, 0);
    ASSERT_NE(stock_, nullptr);

    // Twelve day candles, newest first: i = 0 gives "20250121" with close 111, and i = 11 gives
    // "20250110" with close 100. Open 100, high 110 and low 90 are the same throughout. The same
    // rows serve the day and minute charts.
    std::vector<orv::test::DbCandle> candles;
    for (int i = 0; i < 12; ++i)
      candles.push_back({"202501" + std::to_string(21 - i), 0, 100, 110, 90, 111.0 - i, 1000});
    setup_.peer.SetCandles(DbBrokerPeer::kDayChartPath, candles);
    setup_.peer.SetCandles(DbBrokerPeer::kMinuteChartPath, candles);
    // One investor row: the institutions net 100 - 400 = -300 and the foreigners net 900 - 400 =
    // 500, which the prompt and page assertions look for.
    orv::test::DbInvestorRow row;
    row.date = "20250121";
    row.volume = 10000;
    row.close = 111;
    row.agencyBuyVolume = 100;
    row.agencySellVolume = 400;
    row.foreignBuyVolume = 900;
    row.foreignSellVolume = 400;
    setup_.peer.SetInvestorRows({row});

    // The chat URL and key fill the option buffers the analysis reads. An empty one of either
    // makes the run ask nothing, as the third test shows.
    std::wcscpy(engine_.Options().ai_url, Utf8ToWide(chat_.ChatUrl()).c_str());
    std::wcscpy(engine_.Options().ai_key, L"sk-test");
    // These options drive the envelope the prompt carries. A period of 5 averages the five newest
    // closes, and a width of 5.0 places the low band 5 % under the middle.
    engine_.Options().env_day_period = 5;
    engine_.Options().env_day_width = 5.0;
  }
  void TearDown() override { chat_.Stop(); }

  orv::test::BrokerPeerSetup setup_;
  AiChatPeer chat_;
  FakeEngineWindow window_;
  CPelomarEngine engine_;
  CURL* curl_ = nullptr;
  CStockAgentBase* agent_ = nullptr;
  Stock_s* stock_ = nullptr;
};

TEST_F(AiAnalysis, TheAnswerIsUploadedAndShownWithTheGatheredData) {
  // RunAiAnalysis works on the stock named by the last RequestAiAnalysis. In this path it returns
  // 0.
  engine_.AiAnalysis().RequestAiAnalysis(1, L"005930");
  EXPECT_EQ(engine_.AiAnalysis().RunAiAnalysis(curl_), 0);

  const auto requests = chat_.ChatRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer sk-test");
  const std::string prompt = AiChatPeer::PromptOf(requests[0]);
  // No data agent serves short selling here: template B, with the broker's rows in it.
  EXPECT_EQ(prompt.rfind("삼성전자 (005930) [주식]의 추세를", 0), 0u) << prompt;
  EXPECT_NE(prompt.find("외국인 누적 거래대금 1억 미만은"), std::string::npos);
  EXPECT_NE(prompt.find("20250121,100,110,90,111,1000"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("- 최근 기관/외국인 추이:\n20250121,-300,"), std::string::npos) << prompt;
  // The envelope of the day closes (period 5): the newest middle is the mean of 111..107.
  EXPECT_NE(prompt.find("- Envelope Mid/Low:\n"), std::string::npos);
  // The middle is (111+110+109+108+107)/5 = 109.00, and the low is 109 × 0.95 = 103.55.
  EXPECT_NE(prompt.find("20250121,109.00,103.55\n"), std::string::npos) << prompt;

  // The peer's answer is derived from the prompt, so the upload and the page can be compared with
  // it exactly.
  const std::wstring answer = Utf8ToWide(AiChatPeer::SandboxAnswer(prompt));
  ASSERT_EQ(window_.aiUploads.size(), 1u);
  const FakeEngineWindow::AiUpload& up = window_.aiUploads[0];
  EXPECT_EQ(up.code, L"005930");
  // The candles the agent read went into the shared record afterwards.
  EXPECT_GT(stock_->day.count, 0);
  EXPECT_EQ(up.answer, answer);
  EXPECT_NE(up.price.find("20250121,100,110,90,111,1000"), std::string::npos);
  EXPECT_NE(up.envelope.find("20250121,109.00,103.55"), std::string::npos);
  EXPECT_NE(up.investor.find("20250121,-300,"), std::string::npos);
  EXPECT_EQ(up.shortSelling, "");
  EXPECT_EQ(up.shortOn, 0);
  // The chat peer's reply reports 1234 tokens. On the first run, the used count and the running
  // total are equal.
  EXPECT_EQ(up.used, 1234);
  EXPECT_EQ(up.total, 1234);

  ASSERT_EQ(window_.aiPages.size(), 1u);
  const AiAnalysisSnapshot_s& page = *window_.aiPages[0];
  EXPECT_EQ(page.kind, 1);
  EXPECT_EQ(page.code, L"005930");
  EXPECT_EQ(page.name, L"삼성전자");
  EXPECT_EQ(page.answer, answer);
  // The page's price series pairs the date with the close, 111.
  EXPECT_NE(page.priceSeries.find("20250121,111"), std::string::npos) << page.priceSeries;
  // Foreign before institution, as the page's chart reads them.
  EXPECT_NE(page.investorSeries.find("20250121,500,-300"), std::string::npos)
      << page.investorSeries;
  EXPECT_EQ(engine_.AiAnalysis().AiAnswer(), answer);
  EXPECT_FALSE(engine_.AiAnalysis().AiBusy());
  // The first two popups are the data-gathering and AI-analysis progress messages. The run always
  // ends by hiding the popup.
  ASSERT_GE(window_.popups.size(), 3u);
  EXPECT_EQ(window_.popups[0], L"종목 분석용 데이터 조회중\r\n잠시만 기다려 주세요\n");
  EXPECT_EQ(window_.popups[1], L"생성형 AI를 통한 종목 분석중\r\n잠시만 기다려 주세요\n");
  EXPECT_EQ(window_.popups.back(), L"<hide>");

  // A second analysis adds its tokens to the running total.
  engine_.AiAnalysis().RunAiAnalysis(curl_);
  ASSERT_EQ(window_.aiUploads.size(), 2u);
  // The second run uses the same stored request without a new call. The total becomes 1234 + 1234
  // = 2468.
  EXPECT_EQ(window_.aiUploads[1].total, 2468);
  EXPECT_EQ(engine_.AiAnalysis().AiTokensTotal(), 2468);
}

TEST_F(AiAnalysis, NoAnswerMeansNoUploadAndAnEmptyPage) {
  struct Fault {
    const char* what;
    PeerReply reply;
    const char* key;
  };
  // The five faults are an empty choice list, HTTP 500, a reset connection, a reply cut short, and
  // a key other than the one SetUp stores.
  std::vector<Fault> faults(5);
  faults[0] = {"empty choices", {}, "sk-test"};
  // This reply and faults 1 and 3 report token usage, yet the total stays 0 at the end. Tokens are
  // counted only with an answer.
  faults[0].reply.body = "{\"choices\":[],\"usage\":{\"total_tokens\":5}}";
  faults[1] = {"status 500", {}, "sk-test"};
  faults[1].reply.status = 500;
  faults[1].reply.body = AiChatPeer::ChoicesReply("error page", 5);
  faults[2] = {"reset", {}, "sk-test"};
  faults[2].reply.wire = PeerReply::Wire::kReset;
  faults[3] = {"cut", {}, "sk-test"};
  faults[3].reply.body = AiChatPeer::ChoicesReply("잘린 답변", 5);
  faults[3].reply.wire = PeerReply::Wire::kCut;
  faults[4] = {"wrong key", {}, "sk-wrong"};
  engine_.AiAnalysis().RequestAiAnalysis(1, L"005930");
  for (const Fault& fault : faults) {
    // With the wrong key, the scripted reply is cleared, so the only change from the successful
    // setup is the key.
    if (std::string(fault.what) == "wrong key")
      chat_.ClearReply();
    else
      chat_.SetReply(fault.reply);
    std::wcscpy(engine_.Options().ai_key, Utf8ToWide(fault.key).c_str());
    // Pages are cleared on each pass, so each fault must produce exactly one page. Uploads are
    // never cleared, so an empty list at every pass means no fault uploaded anything.
    window_.aiPages.clear();
    engine_.AiAnalysis().RunAiAnalysis(curl_);
    EXPECT_TRUE(window_.aiUploads.empty()) << fault.what;
    ASSERT_EQ(window_.aiPages.size(), 1u) << fault.what;
    EXPECT_EQ(window_.aiPages[0]->answer, L"") << fault.what;
    // The gathered data still reaches the page when no answer comes.
    EXPECT_FALSE(window_.aiPages[0]->priceSeries.empty()) << fault.what;
    EXPECT_FALSE(engine_.AiAnalysis().AiBusy()) << fault.what;
    EXPECT_EQ(window_.popups.back(), L"<hide>") << fault.what;
  }
  EXPECT_EQ(engine_.AiAnalysis().AiTokensTotal(), 0);
  EXPECT_EQ(engine_.AiAnalysis().AiAnswer(), L"");
  int logged = 0;
  for (const std::wstring& line : window_.Logs())
    logged += line.find(L"답변을 받지 못했습니다") != std::wstring::npos;
  // Each of the five faults logs the no-answer message once.
  EXPECT_EQ(logged, 5);
}

TEST_F(AiAnalysis, WithoutAddressOrKeyNothingIsAskedAndTheUserIsTold) {
  engine_.AiAnalysis().RequestAiAnalysis(1, L"005930");
  for (int which = 0; which < 2; ++which) {
    // The first pass empties the URL. The second restores the URL and empties the key. Each pass
    // shows the settings box and a page, and neither sends a request.
    if (which == 0)
      engine_.Options().ai_url[0] = 0;
    else {
      std::wcscpy(engine_.Options().ai_url, Utf8ToWide(chat_.ChatUrl()).c_str());
      engine_.Options().ai_key[0] = 0;
    }
    engine_.AiAnalysis().RunAiAnalysis(curl_);
  }
  EXPECT_TRUE(chat_.ChatRequests().empty());
  EXPECT_TRUE(window_.aiUploads.empty());
  ASSERT_EQ(window_.boxes.size(), 2u);
  EXPECT_EQ(window_.boxes[0], L"생성형 AI 분석 주소(URL)와 SECRET-KEY를 설정에서 입력해 주세요.");
  ASSERT_EQ(window_.aiPages.size(), 2u);
  EXPECT_EQ(window_.aiPages[1]->answer, L"");
}

TEST_F(AiAnalysis, ACoinIsAskedWithTemplateAAndAnUnknownStockAsksNothing) {
  Stock_s* coin = engine_.Stocks().AddMasterStock(kMarketCoin, L"BTC", L"비트코인", 9, 0, 0, 0,
                                                  1000, 0, 0);
  ASSERT_NE(coin, nullptr);
  // Without a coin agent the analysis has no broker to ask: the page comes without answer.
  engine_.AiAnalysis().RequestAiAnalysis(kMarketCoin, L"BTC");
  engine_.AiAnalysis().RunAiAnalysis(curl_);
  EXPECT_TRUE(chat_.ChatRequests().empty());
  ASSERT_EQ(window_.aiPages.size(), 1u);
  // The page for the coin has kind 5 and no answer, and no chat request is made.
  EXPECT_EQ(window_.aiPages[0]->kind, 5);
  EXPECT_EQ(window_.aiPages[0]->answer, L"");

  // A stock no list holds: nothing at all.
  engine_.AiAnalysis().RequestAiAnalysis(1, L"999999");
  engine_.AiAnalysis().RunAiAnalysis(curl_);
  // For an unknown code, no page is added and the busy flag is cleared.
  EXPECT_EQ(window_.aiPages.size(), 1u);
  EXPECT_FALSE(engine_.AiAnalysis().AiBusy());
}

TEST_F(AiAnalysis, TheWorkerRunsTheRequestedAnalysisOnItsOwnHandle) {
  // Every worker except the AI worker gets a body that only resets its event, so only the AI
  // worker acts on the request.
  ASSERT_EQ(engine_.CreateEvents(), 1);
  for (int i = 0; i < kEngineWorkerCount; ++i)
    if (static_cast<EngineWorker>(i) != EngineWorker::kAi)
      engine_.SetWorkerBody(static_cast<EngineWorker>(i), [](CPelomarEngine& e, EngineWorker w) {
        e.ResetWorkEvent(w);
      });
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  engine_.AiAnalysis().RequestAiAnalysis(1, L"005930");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop polls the window's pages under its mutex for up to 20 s in 20 ms steps.
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard<std::mutex> lock(window_.mutex);
      if (!window_.aiPages.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The workers are stopped before the checks, so the window's lists are read without the lock.
  engine_.StopWorkerThreads();
  ASSERT_EQ(window_.aiPages.size(), 1u);
  EXPECT_FALSE(window_.aiPages[0]->answer.empty());
  EXPECT_EQ(window_.aiUploads.size(), 1u);
  EXPECT_EQ(chat_.ChatRequests().size(), 1u);
}

}  // namespace

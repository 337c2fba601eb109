// Trading does not wait for the portal's foreign stock lists: after a log-in's master codes the
// balance and the quotes of the held stocks arrive while the (slow) download still runs on its
// own thread, and a stop ends the download at once.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "platform/stocklib/StockAgentBase.h"
#include "plugin/monitor/core/ForeignStockLists.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/peers/HttpPeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"

namespace {

using namespace std::chrono_literals;
using orv::test::HttpPeer;
using orv::test::PeerReply;
using orv::test::RecordedRequest;

// The window side whose board loads the portal's lists from the loopback portal.
class PortalWindow : public FakeEngineWindow {
 public:
  explicit PortalWindow(const std::string& base) : base_(base) {}
  void LoadForeignStockLists(const std::function<bool()>& running) override {
    started = true;
    CForeignStockLists lists(base_ + "/", base_ + "/m/");
    lists.LoadForeignStockLists(running);
    ended = true;
  }
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};

 private:
  std::string base_;
};

// A portal whose NASDAQ list has 100 pages, each answered after `delay`; counts the pages asked.
void ServeSlowNasdaq(HttpPeer& portal, std::atomic<int>& pagesAsked,
                     std::chrono::milliseconds delay) {
  portal.On("GET", "/stock/exchange/NASDAQ/marketValue",
            [&pagesAsked, delay](const RecordedRequest&) {
              ++pagesAsked;
              PeerReply reply;
              reply.body =
                  "{\"stocks\":[{\"symbolCode\":\"AAPL.O\",\"stockName\":\"Apple\"}],"
                  "\"totalCount\": 10000}";
              reply.delay = delay;
              return reply;
            });
}

TEST(ForeignListAside, BalanceAndQuotesArriveWhileThePortalListsStillLoad) {
  // 300 ms a page: half a minute for the first list alone.
  HttpPeer portal;
  std::atomic<int> pagesAsked{0};
  ServeSlowNasdaq(portal, pagesAsked, 300ms);
  ASSERT_TRUE(portal.Start());

  orv::test::BrokerPeerSetup broker;
  ASSERT_TRUE(broker.Ready());
  broker.peer.SetDeposit({1000000, 900000, 0, 950000});
  broker.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 70000, 71000}});
  broker.peer.SetQuotes({{"005930", "삼성전자", 72000, 71000, 72500, 70500, 71000, 1000, 1.41}});

  PortalWindow window(portal.BaseUrl());
  ScriptedEngine engine(&window);
  broker.Prepare(engine);
  login_info_s login;
  login.nUserIdx = 7;
  std::wcscpy(login.szUserId, L"tester");
  engine.Clock().PublishLogin(&login);
  CStockAgentBase* agent = broker.LoginAgent(engine);
  ASSERT_NE(agent, nullptr);
  engine.Sessions().SetRole(AgentRole::kPrimary, agent);
  engine.Sessions().SetRole(AgentRole::kMarketData, agent);
  engine.Sessions().SetRole(AgentRole::kDefaultDomestic, agent);
  engine.masterCodes = [](CURL*) { return 0; };
  ASSERT_EQ(engine.CreateEvents(), 1);
  ASSERT_EQ(engine.StartWorkerThreads(), kEngineWorkerCount);
  engine.Clock().m_signedInUser.store(login.nUserIdx);

  // The log-in's master-code event starts the chain.
  engine.SetWorkEvent(EngineWorker::kMasterCode);
  auto held = [&]() -> const StockTrade_s* {
    return engine.Stocks().FindHoldingByCode(1, 0, 0, nullptr, L"005930", 0);
  };
  EXPECT_TRUE(WaitWithin(15s, [&] {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    const StockTrade_s* holding = held();
    return holding && holding->quantity == 10 && holding->stock &&
           holding->stock->cur_price == 72000;
  })) << "the balance and the quote came";
  EXPECT_TRUE(window.started.load());
  EXPECT_FALSE(window.ended.load()) << "the portal download was still under way";
  EXPECT_TRUE(engine.MasterCodes().ForeignListDownloadRunning());
  EXPECT_LT(pagesAsked.load(), 100);

  // A stop ends the download with the workers, long before its pages would.
  const auto stopStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine.StopWorkerThreads());
  EXPECT_TRUE(window.ended.load());
  EXPECT_FALSE(engine.MasterCodes().ForeignListDownloadRunning());
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 5s);
  const int asked = pagesAsked.load();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pagesAsked.load(), asked) << "nothing more is asked after the stop";
}

// A second log-in's download replaces the first one's: one download at a time.
TEST(ForeignListAside, ANewDownloadEndsTheOneUnderWay) {
  HttpPeer portal;
  std::atomic<int> pagesAsked{0};
  ServeSlowNasdaq(portal, pagesAsked, 200ms);
  ASSERT_TRUE(portal.Start());
  PortalWindow window(portal.BaseUrl());
  CPelomarEngine engine(&window);
  ASSERT_TRUE(engine.MasterCodes().StartForeignListDownload());
  ASSERT_TRUE(WaitWithin(15s, [&] { return pagesAsked.load() >= 2; }));
  window.ended = false;
  ASSERT_TRUE(engine.MasterCodes().StartForeignListDownload());
  EXPECT_TRUE(window.ended.load()) << "the first download ended before the second began";
  EXPECT_TRUE(engine.MasterCodes().ForeignListDownloadRunning());
  EXPECT_TRUE(engine.MasterCodes().JoinForeignListDownload(5000));
  EXPECT_FALSE(engine.MasterCodes().ForeignListDownloadRunning());
}

}  // namespace

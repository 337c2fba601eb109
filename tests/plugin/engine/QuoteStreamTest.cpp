// The engine's real-time quote client: made for a logged-in DB primary agent over its
// WebSocket host, handed the domestic quote list on every round (one more subscription each),
// its pushed prices valued like a quote pass's, and ended by the logout.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Registry.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "tests/peers/KiwoomBrokerPeer.h"
#include "tests/peers/WsQuotePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

using namespace std::chrono_literals;

namespace {

// Calls done first, then again every 10 ms, and returns true the moment it holds or false once 10
// seconds have passed without it holding.
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(EngineQuoteStream, DbPrimaryAgentStreamsPricesIntoTheQuoteListUntilLogout) {
  orv::test::BrokerPeerSetup setup;
  ASSERT_TRUE(setup.Ready());
  setup.peer.AcceptCredentials("key", "secret");
  setup.peer.SetToken("stream-token");
  orv::test::DbQuoteStreamPeer stream(setup.ca);
  ASSERT_TRUE(stream.Start());
  // The agent of broker 11 reads its WebSocket host from this profile key, so the client made
  // later connects to the loopback stream peer.
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerWsHost-11", stream.Socket().Host()), 0);

  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  setup.Prepare(engine);
  CStockAgentBase* agent = engine.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, nullptr);
  ASSERT_NE(agent, nullptr);
  // The agent is not logged in yet and has no token, so no stream can start and the call returns
  // 0.
  EXPECT_EQ(engine.QuotePass().StartQuoteWebSockets(agent, 1), 0) << "no token yet";
  ASSERT_EQ(agent->Login(nullptr, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
  engine.Sessions().SetRole(AgentRole::kPrimary, agent);
  Stock_s* stock = GfxNewStock(1);
  engine.Stocks().Master().emplace(L"005930", stock);
  // The same record goes into the master map and into quote list 0, the domestic list that each
  // round hands to the stream.
  engine.QuoteList(0).emplace(L"005930", stock);

  ASSERT_EQ(engine.QuotePass().RestartQuoteWebSockets(agent), 1);
  ASSERT_TRUE(stream.Socket().WaitFor([&] { return stream.Socket().OpenConnections() == 1; }, 10s));
  // The quote worker's rounds hand the list over again until the stock is subscribed.
  EXPECT_TRUE(WaitUntil([&] {
    // Each call stands in for one round of the quote worker. The list is handed over again until
    // the peer reports the stock subscribed.
    engine.QuotePass().StartQuoteWebSockets(agent, 1);
    return stream.Subscribed().count("005930") == 1;
  }));
  ASSERT_FALSE(stream.Socket().Frames().empty());
  // The first frame the client sends carries the token the broker peer issued at login.
  EXPECT_NE(stream.Socket().Frames()[0].text.find("\"token\": \"stream-token\""),
            std::string::npos);

  // Clears any applied flag left over, so AppliedPending below can only turn true from the pushed
  // quote.
  engine.Quotes().TakeApplied();
  ASSERT_EQ(stream.PushQuote("005930", 72300, 4000, 1.8), 1);
  EXPECT_TRUE(WaitUntil([&] { return engine.Quotes().AppliedPending(); }))
      << "the pushed price was not applied like a quote pass";
  {
    // The stock record is read under the view lock, the lock the quote list is kept under.
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    EXPECT_EQ(stock->cur_price, 72300);
    EXPECT_DOUBLE_EQ(stock->change_rate, 1.8);
  }

  // Logging out ends the stream at once: nothing runs afterwards, and the peer sees a normal close
  // (1000) with the client's reason.
  engine.BrokerLogins().LogoutUser(nullptr, 0);
  EXPECT_FALSE(engine.QuotePass().QuoteStreamRunning());
  ASSERT_TRUE(stream.Socket().WaitFor([&] { return !stream.Socket().Closes().empty(); }, 10s));
  EXPECT_EQ(stream.Socket().Closes()[0].code, 1000);
  EXPECT_EQ(stream.Socket().Closes()[0].reason, "User disconnect");
}

// A Kiwoom primary agent's stream runs the user's condition searches and hands the list, the
// current matches and the entries and exits to the feed a window set, until it removes it.
TEST(EngineQuoteStream, KiwoomPrimaryStreamFeedsConditionSearches) {
  orv::test::BrokerPeerSetupFor<orv::test::KiwoomBrokerPeer, 1> setup;
  ASSERT_TRUE(setup.Ready());
  setup.peer.AcceptCredentials("key", "secret");
  setup.peer.SetToken("stream-token");
  orv::test::KiwoomQuoteStreamPeer stream(setup.ca);
  // Condition 0 has no matches and condition 1 has one. The expected results are therefore an
  // empty list for 급등주 and "005930^10000;" for 거래량 급증.
  stream.SetConditions({{0, "급등주"}, {1, "거래량 급증"}});
  stream.SetMatches(1, {"005930"});
  ASSERT_TRUE(stream.Start());
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerWsHost-1", stream.Socket().Host()), 0);

  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  setup.Prepare(engine);
  CStockAgentBase* agent = engine.BrokerLogins().GetStockAgent(1, 1, 0, nullptr, nullptr);
  ASSERT_NE(agent, nullptr);
  int code = 0;
  wchar_t error[256]{};
  ASSERT_EQ(agent->LoginA(nullptr, "11112222", "key", "secret", &code, error, 256), 1);
  engine.Sessions().SetRole(AgentRole::kPrimary, agent);

  std::mutex mutex;
  std::vector<std::wstring> fed;
  // The feed's callbacks arrive while the test is waiting, so fed is guarded by the mutex. lines
  // returns a copy taken under that lock.
  auto add = [&](std::wstring line) {
    std::lock_guard<std::mutex> lock(mutex);
    fed.push_back(std::move(line));
  };
  auto lines = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return fed;
  };
  CQuotePass::ConditionFeed_s feed;
  feed.list = [&](const std::wstring& list) { add(L"list " + list); };
  feed.result = [&](const std::wstring& matches, const std::wstring& name) {
    add(L"result " + name + L" " + matches);
  };
  feed.event = [&](const std::wstring& code, const std::wstring& type, const std::wstring& name) {
    add(L"event " + name + L" " + code + L" " + type);
  };
  engine.QuotePass().SetConditionFeed(feed);
  // With no stream running, there is nothing to restart.
  EXPECT_FALSE(engine.QuotePass().RestartConditionSearches()) << "no stream yet";

  ASSERT_EQ(engine.QuotePass().RestartQuoteWebSockets(agent), 1);
  ASSERT_TRUE(WaitUntil([&] { return stream.Started() == std::set<int>{0, 1}; }));
  // Three lines are expected: the condition list, then one result for each of the two conditions.
  ASSERT_TRUE(WaitUntil([&] { return lines().size() >= 3; }));
  ASSERT_EQ(stream.PushConditionEvent(0, "000660", 'I'), 1);
  ASSERT_TRUE(WaitUntil([&] { return lines().size() >= 4; }));
  // The list joins each condition as "index^name;", in index order.
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"list 0^급등주;1^거래량 급증;",
                                                L"result 급등주 ", L"result 거래량 급증 005930^10000;",
                                                L"event 급등주 000660 I"}));
  // The settings dialog's buy-condition selectors offer the listed conditions.
  EXPECT_EQ(engine.QuotePass().ConditionMap(),
            (std::map<std::wstring, int>{{L"급등주", 0}, {L"거래량 급증", 1}}));
  // Once a stream runs, the restart succeeds and the list is fed again as the fifth line.
  EXPECT_TRUE(engine.QuotePass().RestartConditionSearches());
  ASSERT_TRUE(WaitUntil([&] { return lines().size() >= 5; }));
  EXPECT_EQ(lines()[4], L"list 0^급등주;1^거래량 급증;");

  // A removed feed is not called again.
  engine.QuotePass().SetConditionFeed({});
  const size_t before = lines().size();
  // Waits until both searches are running again after the restart, so the event below is pushed to
  // a live search.
  ASSERT_TRUE(WaitUntil([&] { return stream.Started() == std::set<int>{0, 1}; }));
  stream.PushConditionEvent(0, "000660", 'D');
  // Gives the pushed event time to arrive. An unchanged count shows the emptied feed was not
  // called.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(lines().size(), before);
  engine.BrokerLogins().LogoutUser(nullptr, 0);
}

// The quote worker's round starts the domestic stream on the primary's token: after a switch
// to the overseas market the primary is the overseas agent, and no stream is started on it.
TEST(EngineQuoteStream, TheRoundStartsNoDomesticStreamOnAnOverseasPrimary) {
  orv::test::BrokerPeerSetup setup;
  ASSERT_TRUE(setup.Ready());
  setup.peer.AcceptCredentials("key", "secret");
  orv::test::DbQuoteStreamPeer stream(setup.ca);
  ASSERT_TRUE(stream.Start());
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerWsHost-11", stream.Socket().Host()), 0);

  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  setup.Prepare(engine);
  // Stands in for a signed-in user.
  engine.Clock().m_signedInUser.store(7);
  // Kind 2 is tried first, so the overseas primary must start nothing before the domestic primary
  // of the same broker starts the one stream.
  for (const uint8_t kind : {uint8_t{2}, uint8_t{1}}) {
    SCOPED_TRACE(kind == 2 ? "overseas primary" : "domestic primary");
    CStockAgentBase* agent = engine.BrokerLogins().GetStockAgent(kind, 11, 0, nullptr, nullptr);
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->Login(nullptr, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
    engine.Sessions().SetRole(AgentRole::kPrimary, agent);
    engine.QuotePass().RefreshQuoteStream();
    EXPECT_EQ(engine.QuotePass().QuoteStreamRunning(), kind == 1);
  }
  // A single open connection confirms the overseas round opened none.
  ASSERT_TRUE(stream.Socket().WaitFor([&] { return stream.Socket().OpenConnections() == 1; }, 10s));
  engine.BrokerLogins().LogoutUser(nullptr, 0);
}

TEST(EngineQuoteStream, BrokersWithoutAStreamStartNothing) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  // A null agent starts nothing.
  EXPECT_EQ(engine.QuotePass().StartQuoteWebSockets(nullptr, 1), 0);
  // Broker 2 has no quote stream. With either second argument, the call returns 0 and no stream
  // runs.
  CStockAgentBase* ls = engine.BrokerLogins().GetStockAgent(1, 2, 0, nullptr, nullptr);
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(engine.QuotePass().StartQuoteWebSockets(ls, 1), 0);
  EXPECT_FALSE(engine.QuotePass().QuoteStreamRunning());
  EXPECT_EQ(engine.QuotePass().StartQuoteWebSockets(ls, 0), 0);
}

}  // namespace

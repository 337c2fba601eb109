// Coin polling with accounts at both exchanges: each coin of the poll list is asked for at an
// exchange whose market list names it, once a pass; a coin no exchange of the session lists is
// asked for nowhere and the log says so once.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Registry.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"

namespace {

using orv::test::ExchangePeer;

// Fixture with two loopback exchange peers and a scripted engine that draws on a fake window.
// Members are built in declaration order, so setup_ and its CA exist before the peers, and window_
// exists before engine_ takes its address.
class CoinPolling : public ::testing::Test {
 protected:
  CoinPolling()
      : bithumb_(ExchangePeer::Kind::kBithumb, setup_.ca),
        upbit_(ExchangePeer::Kind::kUpbit, setup_.ca),
        engine_(&window_) {
    setup_.Prepare(engine_);
  }
  // The destructor body runs before any member is destroyed, so both peers stop while the engine
  // and the setup still exist.
  ~CoinPolling() override {
    bithumb_.Stop();
    upbit_.Stop();
  }

  // The exchange's agent, logged in to its peer with its market list read into the master list.
  CStockAgentBase* Agent(ExchangePeer& peer, uint8_t broker) {
    // Any failed step returns nullptr, which the test's ASSERT_NE turns into a failure.
    if (!peer.Start()) return nullptr;
    peer.AcceptCredentials("key", "secret");
    peer.SetAccounts({{"KRW", 100000, 0, 0, "KRW"}});
    // The broker's host entry points at this peer's loopback port, keyed by broker id, and is
    // written before the agent is made and logs in.
    if (!orv::win::WriteProfileString("Settings", "BrokerHost-" + std::to_string(broker),
                                      "127.0.0.1:" + std::to_string(peer.Port())))
      return nullptr;
    CStockAgentBase* agent = engine_.BrokerLogins().GetStockAgent(5, broker, 0, nullptr, L"coin");
    int code = 0;
    wchar_t error[256]{};
    // The key and secret match what AcceptCredentials took; LoginA reports success as 1.
    if (!agent || agent->LoginA(nullptr, "account", "key", "secret", &code, error, 256) != 1)
      return nullptr;
    // The deleter frees the handle on every return; it only lives for the market-list read.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    agent->LoadStockList(curl.get(), &engine_.Stocks().Master(), kMarketCoin, 'b', 0, 0, nullptr,
                         0);
    return agent;
  }

  // The codes the exchange's ticker requests named, in order.
  static std::vector<std::string> Asked(const ExchangePeer& peer) {
    // Each ticker request adds one entry: its "markets" parameter, with the codes comma-joined.
    std::vector<std::string> asked;
    for (const auto& request : peer.Requests())
      if (request.path == "/v1/ticker") asked.push_back(request.Param("markets"));
    return asked;
  }

  orv::test::BrokerPeerSetup setup_;
  ExchangePeer bithumb_;
  ExchangePeer upbit_;
  FakeEngineWindow window_;
  ScriptedEngine engine_;
};

TEST_F(CoinPolling, EachCoinIsAskedForAtAnExchangeThatListsIt) {
  ASSERT_TRUE(setup_.Ready());
  // KRW-BTC is listed by both exchanges at different prices, KRW-ETH only here, and KRW-XRP only
  // at the second exchange.
  bithumb_.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"}, {"KRW-ETH", "이더리움", "Ethereum"}});
  bithumb_.SetTickers({{"KRW-BTC", 90000000}, {"KRW-ETH", 4000000}});
  upbit_.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"}, {"KRW-XRP", "리플", "Ripple"}});
  upbit_.SetTickers({{"KRW-BTC", 90100000}, {"KRW-XRP", 900}});
  // Bithumb logs in first, which makes it the first exchange that the expectations below name.
  ASSERT_NE(Agent(bithumb_, kBithumbBrokerId), nullptr);
  ASSERT_NE(Agent(upbit_, kUpBitBrokerId), nullptr);

  ASSERT_EQ(engine_.CreateEvents(), 1);
  engine_.IdleNetworkSteps();
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  engine_.Quotes().SetPolling(true);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    // A coin neither exchange trades, held where it was listed once.
    Stock_s* gone = GfxAddStockToMap(&engine_.Stocks().Master(), L"KRW-ZZZ", kMarketCoin, 0, 0,
                                     nullptr);
    gone->name = L"사라진 코인";
    StockViewMap& list = engine_.Quotes().List(CQuoteState::kCoinKrwList);
    for (const wchar_t* code : {L"KRW-BTC", L"KRW-ETH", L"KRW-XRP", L"KRW-ZZZ"}) {
      Stock_s* stock = engine_.Stocks().Master().Find(code);
      ASSERT_NE(stock, nullptr);
      list.emplace(stock->code, stock);
    }
  }

  // After two passes, each peer's whole record holds one ticker request, and the log line for
  // KRW-ZZZ must still appear only once.
  for (int pass = 0; pass < 2; ++pass) engine_.QuotePass().RunQuotePass(nullptr, kMarketCoin);

  EXPECT_EQ(Asked(bithumb_), std::vector<std::string>{"KRW-BTC,KRW-ETH"})
      << "a coin both list is asked for once, at the first exchange";
  EXPECT_EQ(Asked(upbit_), std::vector<std::string>{"KRW-XRP"})
      << "a coin only the second exchange lists is asked for there";
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  // Each price came from the only exchange that lists that coin: 900 from the second, 4,000,000
  // from the first.
  EXPECT_DOUBLE_EQ(engine_.Stocks().Master().Find(L"KRW-XRP")->coin_prices[0], 900);
  EXPECT_DOUBLE_EQ(engine_.Stocks().Master().Find(L"KRW-ETH")->coin_prices[0], 4000000);
  const auto logs = window_.Logs();
  const auto said = std::count_if(logs.begin(), logs.end(), [](const std::wstring& line) {
    return line.find(L"코인 시세 조회 제외 : KRW-ZZZ (로그인한 거래소 어디에도 없음)") !=
           std::wstring::npos;
  });
  EXPECT_EQ(said, 1) << "the coin nobody lists is said once";
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

}  // namespace

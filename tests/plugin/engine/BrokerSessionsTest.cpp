// Broker sessions: agent keys, the broker-id table, slot logins against the DB peer, the
// market switch and the user logout.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "plugin/brokers/ls/LsSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/LoginInfo.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"

namespace {

template <size_t N>
void SetText(wchar_t (&field)[N], const wchar_t* text) {
  std::wcsncpy(field, text, N - 1);
  field[N - 1] = 0;
}

// Broker 2 gets the LS agent, for each market kind it is asked for.
TEST(AgentFactory, LsBrokerGetsTheLsAgent) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  for (uint8_t kind : {1, 2}) {
    CStockAgentBase* agent =
        engine.BrokerLogins().GetStockAgent(kind, kLsBrokerId, 1, nullptr, L"ls");
    ASSERT_NE(dynamic_cast<CLsSecuAgent*>(agent), nullptr);
    EXPECT_EQ(agent->m_brokerId, kLsBrokerId);
    EXPECT_EQ(agent->m_marketKind, kind);
    EXPECT_EQ(agent->m_accounts, &engine.Accounts());
  }
}

// The token check walks the agents on the tick while a login makes them on its network step and
// hands out their roles: the walk sees whole agents (each ready before it joins the map) and,
// once the login is done, every one of them.
TEST(AgentFactory, TheTokenCheckWalksTheAgentsWhileALoginMakesThem) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  constexpr uint64_t kNow = 1000000;
  constexpr int kAgents = 120;
  engine.Clock().SetTick64Source([] { return kNow; });
  std::atomic<bool> done{false};
  std::thread login([&] {
    for (int i = 0; i < kAgents; ++i) {
      CStockAgentBase* agent = engine.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, nullptr);
      agent->m_tokenExpiry.store(kNow + 100);
      engine.Sessions().SetUserLoginAgent(agent);
      engine.Sessions().SetMarketDefault(1, agent);
    }
    done.store(true);
  });
  int walks = 0, unready = 0;
  while (!done.load() || walks == 0) {
    int64_t smallest = 0;
    const int due = engine.BrokerLogins().RenewBrokerLogins(nullptr, &smallest, 0, 0);
    if (due > 0 && smallest != 100) ++unready;
    for (const auto& entry : engine.Sessions().Agents())
      if (entry.second->m_key != entry.first || entry.second->m_masterStocks == nullptr) ++unready;
    if (const CStockAgentBase* primary = engine.BrokerLogins().AgentRoles().primary)
      if (!engine.Sessions().Holds(primary)) ++unready;
    ++walks;
  }
  login.join();
  EXPECT_EQ(unready, 0);
  int64_t smallest = 0;
  EXPECT_EQ(engine.BrokerLogins().RenewBrokerLogins(nullptr, &smallest, 0, 0), kAgents);
  EXPECT_EQ(smallest, 100);
}

// Brokers 8 and 9 get the exchange agents: market kind 9, class 'b', market id 5, and the
// account entry named after the exchange and the agent key.
TEST(AgentFactory, ExchangesGetTheirAgents) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  const struct {
    uint8_t broker;
    const wchar_t* name;
    const wchar_t* label;
  } rows[] = {{kBithumbBrokerId, L"빗썸", L"빗썸.50801"}, {kUpBitBrokerId, L"업비트", L"업비트.50901"}};
  for (const auto& row : rows) {
    uint8_t instance = 0;
    CStockAgentBase* agent =
        engine.BrokerLogins().GetStockAgent(5, row.broker, 0, &instance, L"coin");
    ASSERT_NE(agent, nullptr) << int(row.broker);
    EXPECT_EQ(dynamic_cast<CBithumbAgent*>(agent) != nullptr, row.broker == kBithumbBrokerId);
    EXPECT_EQ(dynamic_cast<CUpBitAgent*>(agent) != nullptr, row.broker == kUpBitBrokerId);
    EXPECT_EQ(instance, 1);
    EXPECT_EQ(agent->m_marketKind, 9);
    EXPECT_EQ(agent->m_classLetter, 'b');
    EXPECT_EQ(agent->m_marketId, 5);
    EXPECT_EQ(agent->m_brokerId, row.broker);
    EXPECT_EQ(agent->m_key, CAgentSessions::MakeKey(5, row.broker, 1));
    EXPECT_STREQ(agent->m_brokerName, row.name);
    EXPECT_STREQ(agent->m_label, row.label);
    EXPECT_EQ(agent->m_accounts, &engine.Accounts());
    EXPECT_EQ(agent->IsConnected(), 0);
  }
  EXPECT_NE(engine.BrokerLogins().FindStockAgentByMarket(9), nullptr);
}

TEST(AgentFactory, KeysAndTheBrokerIdTable) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  const struct {
    uint8_t kind, broker;
    int agentKind;
    int marketId;
    uint8_t instance;  // counted per broker id
  } table[] = {
      {2, 11, 2, 2, 1},
      {0, 11, 1, 1, 2},
      {1, 5, 1, 1, 1},
      {2, 0, 2, 2, 1},
      {3, 11, 3, 3, 3},
      {3, 14, 3, 3, 1},
  };
  for (const auto& row : table) {
    uint8_t instance = 0;
    CStockAgentBase* agent =
        engine.BrokerLogins().GetStockAgent(row.kind, row.broker, 0, &instance, L"n");
    ASSERT_NE(agent, nullptr) << int(row.broker);
    EXPECT_EQ(instance, row.instance);
    EXPECT_NE(dynamic_cast<CDbSecuAgent*>(agent), nullptr) << int(row.broker);
    const bool hanguk = row.broker == kHangukBrokerId;
    EXPECT_EQ(dynamic_cast<CHangukSecuAgent*>(agent) != nullptr, hanguk) << int(row.broker);
    EXPECT_EQ(agent->m_marketKind, row.agentKind) << int(row.broker);
    EXPECT_EQ(agent->m_classLetter, '1') << int(row.broker);
    EXPECT_EQ(agent->m_marketId, row.marketId) << int(row.broker);
    EXPECT_EQ(agent->m_brokerId, hanguk ? kHangukBrokerId : kDbBrokerId) << int(row.broker);
    const uint32_t key = (uint32_t(row.kind) << 16) | (uint32_t(row.broker) << 8) | row.instance;
    EXPECT_EQ(agent->m_key, key);
    EXPECT_EQ(engine.Sessions().Find(key), agent);
    EXPECT_EQ(agent->m_accounts, &engine.Accounts());
    EXPECT_EQ(agent->m_masterStocks, &engine.Stocks().Master());
  }
  EXPECT_EQ(engine.BrokerLogins().FindStockAgentByMarket(3),
            engine.Sessions().Find(CAgentSessions::MakeKey(3, 11, 3)));
  EXPECT_EQ(engine.BrokerLogins().FindStockAgentByMarket(9), nullptr);

  // Kiwoom has its own agent, which becomes the view's data agent.
  uint8_t kiwoomInstance = 0;
  CStockAgentBase* kiwoom = engine.BrokerLogins().GetStockAgent(1, 1, 0, &kiwoomInstance, L"n");
  ASSERT_NE(dynamic_cast<CKiwoomSecuAgent*>(kiwoom), nullptr);
  EXPECT_EQ(kiwoomInstance, 1);
  EXPECT_EQ(kiwoom->m_brokerId, kKiwoomBrokerId);
  EXPECT_EQ(kiwoom->m_key, CAgentSessions::MakeKey(1, 1, 1));
  EXPECT_EQ(kiwoom->m_accounts, &engine.Accounts());
  EXPECT_EQ(engine.BrokerLogins().AgentRoles().data, kiwoom);

  // Two slots of one broker get the next instances; a stored instance finds its agent again.
  uint8_t first = 0, second = 0;
  CStockAgentBase* a = engine.BrokerLogins().GetStockAgent(1, 11, 0, &first, nullptr);
  CStockAgentBase* b = engine.BrokerLogins().GetStockAgent(1, 11, 0, &second, nullptr);
  EXPECT_EQ(first, 4);  // instances 1 to 3 went to the rows above
  EXPECT_EQ(second, 5);
  EXPECT_NE(a, b);
  EXPECT_EQ(engine.BrokerLogins().GetStockAgent(1, 11, second, nullptr, L"other"), b);

  engine.Sessions().SetRole(AgentRole::kPrimary, a);
  engine.Sessions().SetRole(AgentRole::kFirstCoin, b);
  engine.Options().domestic.instance[0] = 2;
  engine.Options().domestic.logged_in[3] = 1;
  engine.ChartPass().Finish(0);
  const int agents = static_cast<int>(engine.Sessions().Agents().size());
  EXPECT_EQ(engine.BrokerLogins().LogoutAllStockAgents(), agents);
  EXPECT_EQ(engine.ChartPass().State(), CChartPass::kNone);
  EXPECT_EQ(engine.BrokerLogins().DeleteAllStockAgents(), agents);
  EXPECT_TRUE(engine.Sessions().Agents().empty());
  EXPECT_EQ(engine.Sessions().NextInstance(11), 1) << "the instance numbers start again";
  EXPECT_EQ(engine.BrokerLogins().AgentRoles().primary, nullptr);
  EXPECT_EQ(engine.BrokerLogins().AgentRoles().firstCoin, nullptr) << "no role keeps a freed agent";
  EXPECT_EQ(engine.Options().domestic.instance[0], 0);
  EXPECT_EQ(engine.Options().domestic.logged_in[3], 0);
}

// A new agent's price slot is the configuration slot that holds its broker's account: the
// slot with its instance number, else the first of its broker not given an instance yet.
TEST(AgentFactory, PriceSlotIsTheConfiguredSlotOfTheAgentsAccount) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  auto& options = engine.Options();
  options.domestic.broker_id[0] = kDbBrokerId;
  options.domestic.broker_id[1] = kKiwoomBrokerId;
  options.domestic.broker_id[2] = kDbBrokerId;
  options.domestic.broker_id[3] = kLsBrokerId;
  options.domestic.instance[3] = 4;
  options.coin.broker_id[0] = kBithumbBrokerId;
  options.coin.broker_id[1] = kUpBitBrokerId;
  const struct {
    uint8_t kind, broker;
    int instance;
    uint8_t slot;
  } rows[] = {
      {1, kKiwoomBrokerId, 0, 1},
      {1, kDbBrokerId, 0, 0},      // two DB slots without instances: the first
      {1, kLsBrokerId, 4, 3},      // the slot's own instance
      {1, kLsBrokerId, 2, 0},      // an instance no slot names: the LS slot has another
      {1, kHangukBrokerId, 0, 0},  // no slot holds the broker
      {5, kUpBitBrokerId, 0, 1},   // coin slots
      {5, kBithumbBrokerId, 0, 0},
      {2, kKiwoomBrokerId, 0, 0},  // the overseas group has one slot
  };
  for (const auto& row : rows) {
    CStockAgentBase* agent =
        engine.BrokerLogins().GetStockAgent(row.kind, row.broker, row.instance, nullptr, L"n");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->m_slotIndex, row.slot) << int(row.kind) << "/" << int(row.broker);
  }
  // The second DB account: the first DB slot now carries its agent's instance.
  options.domestic.instance[0] = 1;
  CStockAgentBase* second = engine.BrokerLogins().GetStockAgent(1, kDbBrokerId, 0, nullptr, L"n");
  EXPECT_EQ(second->m_slotIndex, 2);
  EXPECT_EQ(engine.BrokerLogins().GetStockAgent(1, kDbBrokerId, 1, nullptr, L"n")->m_slotIndex, 0)
      << "a found agent is returned as it is";
}

// The user's own log-in: the host's dialog hands over its agency value (0x4000 without an
// agency), which names no broker; the first usable domestic slot names it then, else DB.
TEST(AgentFactory, LoginBrokerIsTheNamedBrokerElseThePrimarySlots) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  auto& dom = engine.Options().domestic;
  EXPECT_EQ(engine.BrokerLogins().LoginBrokerId(0x4000), kDbBrokerId) << "no slot at all";
  dom.broker_id[0] = kLsBrokerId;  // no key: not usable
  SetText(dom.app_secret[0], L"secret");
  dom.broker_id[1] = kKiwoomBrokerId;
  SetText(dom.app_key[1], L"key");
  SetText(dom.app_secret[1], L"secret");
  const struct {
    int requested;
    uint8_t broker;
  } rows[] = {{0x4000, kKiwoomBrokerId}, {0, kKiwoomBrokerId},   {0x4001, kKiwoomBrokerId},
              {kLsBrokerId, kLsBrokerId}, {kHangukBrokerId, kHangukBrokerId},
              {kDbBrokerId, kDbBrokerId}, {kUpBitBrokerId, kUpBitBrokerId}, {7, kKiwoomBrokerId}};
  for (const auto& row : rows)
    EXPECT_EQ(engine.BrokerLogins().LoginBrokerId(row.requested), row.broker) << row.requested;
  SetText(dom.app_key[0], L"key");
  EXPECT_EQ(engine.BrokerLogins().LoginBrokerId(0x4000), kLsBrokerId) << "the first usable slot";
  CStockAgentBase* agent = engine.BrokerLogins().GetStockAgent(
      1, engine.BrokerLogins().LoginBrokerId(0x4000), 0, nullptr, nullptr);
  EXPECT_NE(dynamic_cast<CLsSecuAgent*>(agent), nullptr);
}

class SlotLogins : public ::testing::Test {
 protected:
  SlotLogins() : engine_(&window_) {
    setup_.Prepare(engine_);
    engine_.Clock().PublishLogin(&login_);
    window_.serviceCheck = [this](CURL*, int broker, const char* client,
                                  const wchar_t* account) {
      checks_.push_back(std::to_string(broker) + "/" + client + "/" +
                        std::string(account, account + std::wcslen(account)));
      return 42;
    };
    auto& dom = engine_.Options().domestic;
    dom.broker_id[0] = 11;
    SetText(dom.account[0], L"11112222");
    SetText(dom.app_key[0], L"key");
    SetText(dom.app_secret[0], L"secret");
    dom.broker_id[1] = 11;
    SetText(dom.account[1], L"33334444");
    SetText(dom.app_key[1], L"key");
    SetText(dom.app_secret[1], L"wrong");
    dom.broker_id[2] = 11;  // no key: skipped
    SetText(dom.app_secret[2], L"secret");
  }

  // Coin accounts on, and coin slot `i` at the exchange with this account, key and secret.
  void UseCoinSlot(int i, uint8_t broker, const wchar_t* name, const wchar_t* account,
                   const wchar_t* key, const wchar_t* secret) {
    engine_.Options().coin_on = 1;
    auto& coin = engine_.Options().coin;
    coin.broker_id[i] = broker;
    SetText(coin.name[i], name);
    SetText(coin.account[i], account);
    SetText(coin.app_key[i], key);
    SetText(coin.app_secret[i], secret);
  }

  // Starts an Upbit peer that accepts "upbit-key" and "upbit-secret" and lists a won balance,
  // and points the Upbit agents at it.
  ::testing::AssertionResult StartUpbit() {
    upbit_ =
        std::make_unique<orv::test::ExchangePeer>(orv::test::ExchangePeer::Kind::kUpbit, setup_.ca);
    if (!upbit_->Start()) return ::testing::AssertionFailure() << "the Upbit peer did not start";
    upbit_->AcceptCredentials("upbit-key", "upbit-secret");
    upbit_->SetAccounts({{"KRW", 500000, 0, 0, "KRW"}});
    if (orv::win::WriteProfileString("Settings", "BrokerHost-9",
                                     "127.0.0.1:" + std::to_string(upbit_->Port())) == 0)
      return ::testing::AssertionFailure() << "the Upbit host was not written";
    return ::testing::AssertionSuccess();
  }

  orv::test::BrokerPeerSetup setup_;
  FakeEngineWindow window_;
  login_info_s login_;
  ScriptedEngine engine_;
  std::vector<std::string> checks_;
  std::unique_ptr<orv::test::ExchangePeer> upbit_;
};

TEST_F(SlotLogins, LogsInTheDbSlotsAgainstThePeerWithTheServiceCheckAfterEachSuccess) {
  ASSERT_TRUE(setup_.Ready());
  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 0), 2) << "made, not logged in";
  EXPECT_TRUE(setup_.peer.RequestsTo(orv::test::DbBrokerPeer::kTokenPath).empty());
  EXPECT_EQ(engine_.Options().domestic.instance[0], 1);
  EXPECT_EQ(engine_.Options().domestic.instance[1], 2);

  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  const auto& dom = engine_.Options().domestic;
  EXPECT_EQ(dom.logged_in[0], 1);
  EXPECT_EQ(dom.logged_in[1], 0);
  EXPECT_EQ(setup_.peer.RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size(), 2u);
  ASSERT_EQ(checks_.size(), 1u);
  EXPECT_EQ(checks_[0], "11/orvella.auto.dbstock.pc/11112222");
  CStockAgentBase* first = engine_.Sessions().Find(CAgentSessions::MakeKey(1, 11, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_userCheck[0], 42);
  EXPECT_EQ(first->m_userCheck[1], 42);
  EXPECT_EQ(engine_.BrokerLogins().AgentRoles().defaultDomestic, first);
  const auto logs = window_.Logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], L"[국내] DB증권 로그인/토큰 발급: 성공 (0/)");
  EXPECT_EQ(logs[1].rfind(L"[국내] DB증권 로그인/토큰 발급: *실패* (100123/", 0), 0u) << logs[1];

  // A slot already logged in is not logged in again.
  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  EXPECT_EQ(setup_.peer.RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size(), 3u);
}

// The coin slots' exchange agents log in with the user's keys from the slots: the key check on
// the exchange's account list, signed with the slot's key and secret.
TEST_F(SlotLogins, CoinSlotsLogTheirExchangeAgentsInWithTheSlotsKeys) {
  ASSERT_TRUE(setup_.Ready());
  orv::test::ExchangePeer exchange(orv::test::ExchangePeer::Kind::kUpbit, setup_.ca);
  ASSERT_TRUE(exchange.Start());
  exchange.AcceptCredentials("upbit-key", "upbit-secret");
  exchange.SetAccounts({{"KRW", 500000, 0, 0, "KRW"}});
  const std::string host = "127.0.0.1:" + std::to_string(exchange.Port());
  // Both exchanges are pointed at the one peer: Bithumb's slot signs with a secret it refuses.
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-9", host), 0);
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-8", host), 0);
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseCoinSlot(0, kUpBitBrokerId, L"업비트", L"upbit-account", L"upbit-key", L"upbit-secret");
  UseCoinSlot(1, kBithumbBrokerId, L"빗썸", L"bithumb-account", L"upbit-key", L"wrong-secret");
  const auto& coin = engine_.Options().coin;

  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
  EXPECT_EQ(coin.logged_in[0], 1);
  EXPECT_EQ(coin.logged_in[1], 0);
  CStockAgentBase* upbit = engine_.Sessions().Find(CAgentSessions::MakeKey(5, kUpBitBrokerId, 1));
  ASSERT_NE(dynamic_cast<CUpBitAgent*>(upbit), nullptr);
  EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstCoin, upbit);
  EXPECT_STREQ(upbit->GetAccountNoA(), "upbit-account");
  CStockAgentBase* bithumb =
      engine_.Sessions().Find(CAgentSessions::MakeKey(5, kBithumbBrokerId, 1));
  ASSERT_NE(dynamic_cast<CBithumbAgent*>(bithumb), nullptr);
  EXPECT_STREQ(bithumb->m_appKey, "") << "refused keys are not kept";

  const auto checks = exchange.RequestsTo(orv::test::ExchangePeer::kAccountsPath);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(exchange.TokenRefusals(), std::vector<std::string>{"bad signature"});
  const std::string claims =
      orv::test::ExchangePeer::TokenClaims(checks[0].Header("Authorization").substr(7));
  EXPECT_NE(claims.find("\"access_key\":\"upbit-key\""), std::string::npos) << claims;

  const auto logs = window_.Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), L"[코인] 업비트 로그인/토큰 발급: 성공 (1/)"),
            logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      L"[코인] 빗썸 로그인/토큰 발급: *실패* (905/bad signature)"),
            logs.end());
  exchange.Stop();
}

TEST_F(SlotLogins, MarketSwitchRemakesTheAgentsLogsInAndRestartsTheChain) {
  ASSERT_TRUE(setup_.Ready());
  ASSERT_EQ(engine_.CreateEvents(), 1);
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  std::atomic<int> masterRuns{0};
  engine_.masterCodes = [&](CURL*) { return ++masterRuns; };
  engine_.Options().domestic.app_secret[1][0] = 0;  // one usable slot
  engine_.Options().domestic.broker_id[2] = 0;
  EXPECT_EQ(engine_.BrokerLogins().SwitchTradingMarket(nullptr), 1);
  EXPECT_TRUE(engine_.Quotes().Polling());
  EXPECT_NE(engine_.BrokerLogins().AgentRoles().currentLogin, nullptr);
  EXPECT_TRUE(engine_.ThreadsStarted()) << "workers run again after the switch";
  for (int i = 0; i < 2500 && masterRuns.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(masterRuns.load(), 1);

  // No usable login: polling stays off and the chain is not started.
  engine_.Options().domestic.app_secret[0][0] = 0;
  setup_.peer.RefuseToken("IGW00123", "no");
  EXPECT_EQ(engine_.BrokerLogins().SwitchTradingMarket(nullptr), 0);
  EXPECT_FALSE(engine_.Quotes().Polling());
  EXPECT_FALSE(engine_.WorkEvent(EngineWorker::kMasterCode)->IsSet());
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

// A trading-market switch with holdings of both markets and sales queued for them: every
// agent comes back under the key its holdings are filed under, so no holding is listed twice;
// each holding points at the live record of its agent (never at one freed with the agent it
// replaced), the queue keeps no sale bound for a freed agent, and the agent the switch logged
// in is its market's default and the primary: the next quote pass prices the market's holding
// and writes its value into its account.
TEST_F(SlotLogins, AMarketSwitchKeepsEveryHoldingOnItsLiveAgentAndPollsAtOnce) {
  ASSERT_TRUE(setup_.Ready());
  ASSERT_EQ(engine_.CreateEvents(), 1);
  engine_.IdleNetworkSteps();
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  engine_.Options().domestic.app_secret[1][0] = 0;  // one usable domestic slot
  engine_.Options().domestic.broker_id[2] = 0;
  auto& ovs = engine_.Options().overseas;
  ovs.broker_id[0] = kDbBrokerId;
  SetText(ovs.name[0], L"해외");
  SetText(ovs.account[0], L"55556666");
  SetText(ovs.app_key[0], L"key");
  SetText(ovs.app_secret[0], L"secret");
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  EXPECT_EQ(ovs.instance[0], 2) << "the overseas slot keeps the instance its agent was made with";
  const uint32_t domesticKey = CAgentSessions::MakeKey(1, kDbBrokerId, 1);
  const uint32_t overseasKey = CAgentSessions::MakeKey(2, kDbBrokerId, 2);
  ASSERT_NE(engine_.Sessions().Find(domesticKey), nullptr);
  ASSERT_NE(engine_.Sessions().Find(overseasKey), nullptr);

  const struct {
    const wchar_t* code;
    uint8_t market;
    uint32_t key;
    double price;
  } held[] = {{L"005930", kMarketDomestic, domesticKey, 70000},
              {L"AAPL", kMarketOverseas, overseasKey, 190}};
  setup_.peer.SetQuotes({{"005930", "삼성전자", 71000}});
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& h : held) {
      Stock_s* stock = GfxAddStockToMap(&engine_.Stocks().Master(), h.code, h.market, 0, 0, nullptr);
      stock->market = h.market;
      stock->cur_price = h.price;
      auto* holding = new StockTrade_s();
      holding->stock = stock;
      std::wcsncpy(holding->code, h.code, kStockCodeLen);
      holding->broker_id = kDbBrokerId;
      holding->account_no = static_cast<int32_t>(h.key);
      holding->account = &engine_.Sessions().Find(h.key)->m_accountRecord;
      holding->quantity = 10;
      holding->avg_price = h.price;
      holding->purchase = 10 * h.price;
      ASSERT_TRUE(engine_.Stocks().Holdings().emplace(holding, 0).second);
      engine_.Orders().Enqueue(holding, kQueuedOrder);
    }
  }
  engine_.AccountPass().RebuildHeldStockLists(nullptr, 1);
  engine_.QuotePass().RebuildQuoteLists(0, 1);

  for (const uint8_t market : {uint8_t{2}, uint8_t{1}}) {
    SCOPED_TRACE(market == 2 ? "to overseas" : "back to domestic");
    engine_.Options().trading_market = market;
    ASSERT_EQ(engine_.BrokerLogins().SwitchTradingMarket(nullptr), 1);
    std::vector<uint32_t> keys;
    for (const auto& entry : engine_.Sessions().Agents()) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<uint32_t>{domesticKey, overseasKey})) << "agents keep their keys";
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      EXPECT_EQ(engine_.Stocks().Holdings().size(), 2u) << "no holding is listed twice";
      for (const auto& entry : engine_.Stocks().Holdings()) {
        const StockTrade_s* holding = entry.first;
        CStockAgentBase* agent =
            engine_.Sessions().Find(static_cast<uint32_t>(holding->account_no));
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(holding->account, &agent->m_accountRecord) << "on its agent's live record";
        EXPECT_EQ(holding->account->agent, agent);
      }
      EXPECT_TRUE(engine_.OrderQueue().empty()) << "no sale queued through a freed agent";
    }
    const AgentRoles_s roles = engine_.BrokerLogins().AgentRoles();
    CStockAgentBase* logged = engine_.Sessions().Find(market == 2 ? overseasKey : domesticKey);
    EXPECT_EQ(roles.primary, logged);
    EXPECT_EQ(roles.currentLogin, logged);
    EXPECT_EQ(market == 2 ? roles.overseas : roles.defaultDomestic, logged);
    EXPECT_EQ(roles.defaultDomestic, market == 2 ? nullptr : logged)
        << "the market left is not polled with an agent that is logged out";
    EXPECT_EQ(market == 2 ? ovs.logged_in[0] : engine_.Options().domestic.logged_in[0], 1);
  }

  // Back on the domestic market the next quote pass polls it and applies the price.
  engine_.QuotePass().RunQuotePass(nullptr, 1);
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  StockTrade_s* samsung = nullptr;
  for (const auto& entry : engine_.Stocks().Holdings())
    if (std::wcscmp(entry.first->code, L"005930") == 0) samsung = entry.first;
  ASSERT_NE(samsung, nullptr);
  EXPECT_DOUBLE_EQ(samsung->stock->cur_price, 71000);
  EXPECT_DOUBLE_EQ(samsung->account->total_valuation, 710000);
}

// The exchanges are no part of the trading market: a switch leaves their agents logged in with
// their keys (a remade agent would have none and no coin would be polled again).
TEST_F(SlotLogins, AMarketSwitchLeavesTheExchangesLoggedInWithTheirKeys) {
  ASSERT_TRUE(setup_.Ready());
  ASSERT_TRUE(StartUpbit());
  engine_.Options().domestic.app_secret[1][0] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseCoinSlot(0, kUpBitBrokerId, L"업비트", L"upbit-account", L"upbit-key", L"upbit-secret");
  const auto& coin = engine_.Options().coin;
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  const uint32_t coinKey = CAgentSessions::MakeKey(5, kUpBitBrokerId, 1);
  CStockAgentBase* upbit = engine_.Sessions().Find(coinKey);
  ASSERT_NE(upbit, nullptr);
  EXPECT_EQ(coin.instance[0], 1) << "the coin slot keeps its agent's instance";

  engine_.Options().trading_market = 1;
  ASSERT_EQ(engine_.BrokerLogins().SwitchTradingMarket(nullptr), 1);
  EXPECT_EQ(engine_.Sessions().Find(coinKey), upbit) << "the exchange's agent stays as it was";
  EXPECT_EQ(upbit->CredentialsForRequest().key, "upbit-key");
  EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstCoin, upbit);
  EXPECT_EQ(coin.logged_in[0], 1);
  upbit_->Stop();
}

// Two coin slots at one exchange: the number the second slot kept from an earlier log-in is
// never handed afresh to the first, so each slot logs its own agent in with its own keys.
TEST_F(SlotLogins, TwoCoinSlotsAtOneExchangeKeepTheirOwnAgentsAndKeys) {
  ASSERT_TRUE(setup_.Ready());
  ASSERT_TRUE(StartUpbit());
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseCoinSlot(0, kUpBitBrokerId, L"업비트1", L"first-account", L"first-key", L"first-secret");
  UseCoinSlot(1, kUpBitBrokerId, L"업비트2", L"second-account", L"upbit-key", L"upbit-secret");
  auto& coin = engine_.Options().coin;
  coin.instance[1] = 1;

  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
  EXPECT_EQ(coin.instance[1], 1) << "the second slot keeps its number";
  EXPECT_NE(coin.instance[0], coin.instance[1]);
  CStockAgentBase* first =
      engine_.Sessions().Find(CAgentSessions::MakeKey(5, kUpBitBrokerId, coin.instance[0]));
  CStockAgentBase* second = engine_.Sessions().Find(CAgentSessions::MakeKey(5, kUpBitBrokerId, 1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(coin.logged_in[0], 0);
  EXPECT_EQ(coin.logged_in[1], 1);
  EXPECT_EQ(second->CredentialsForRequest().key, "upbit-key");
  EXPECT_STREQ(second->GetAccountNoA(), "second-account");
  EXPECT_NE(first->CredentialsForRequest().key, "upbit-key") << "the first slot's agent was taken";
  upbit_->Stop();
}

// A domestic and an overseas slot of one broker that keep the same number under the same name:
// two agents with two account labels, each deposit read filling its own agent's record.
TEST_F(SlotLogins, ADomesticAndAnOverseasSlotOfOneBrokerNeverShareAnAccount) {
  ASSERT_TRUE(setup_.Ready());
  setup_.peer.AcceptCredentials("key", "secret");
  auto& dom = engine_.Options().domestic;
  auto& ovs = engine_.Options().overseas;
  dom.broker_id[1] = 0;
  dom.broker_id[2] = 0;
  SetText(dom.name[0], L"주계좌");
  dom.instance[0] = 1;
  ovs.broker_id[0] = kDbBrokerId;
  ovs.instance[0] = 1;
  SetText(ovs.name[0], L"주계좌");
  SetText(ovs.account[0], L"11112222");
  SetText(ovs.app_key[0], L"key");
  SetText(ovs.app_secret[0], L"secret");

  EXPECT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  CStockAgentBase* domestic = engine_.Sessions().Find(CAgentSessions::MakeKey(1, kDbBrokerId, 1));
  CStockAgentBase* overseas =
      engine_.Sessions().Find(CAgentSessions::MakeKey(2, kDbBrokerId, ovs.instance[0]));
  ASSERT_NE(domestic, nullptr);
  ASSERT_NE(overseas, nullptr);
  ASSERT_NE(domestic, overseas);
  EXPECT_EQ(ovs.instance[0], 1) << "each slot keeps its number";
  EXPECT_EQ(std::wstring(domestic->m_label), L"DB.주계좌.1");
  EXPECT_EQ(std::wstring(overseas->m_label), L"DB." + std::to_wstring(overseas->m_key))
      << "the second agent is labelled by its key";

  setup_.peer.SetDeposit({1000000, 900000, 0, 950000});
  CURL* curl = curl_easy_init();
  GroupInfoMap& accounts = engine_.AccountBook().Map();
  EXPECT_EQ(domestic->QueryDeposit(curl, &accounts, nullptr, 0), kAgentOk);
  EXPECT_EQ(overseas->QueryDeposit(curl, &accounts, nullptr, 0), kAgentOk);
  curl_easy_cleanup(curl);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts.at(domestic->m_label), &domestic->m_accountRecord);
  EXPECT_EQ(accounts.at(overseas->m_label), &overseas->m_accountRecord);
}

// The DB overseas slot at 55556666 (made after the domestic slots, so its agent is instance 2).
void UseOverseasSlot(stock_option_s& options) {
  auto& ovs = options.overseas;
  ovs.broker_id[0] = kDbBrokerId;
  SetText(ovs.name[0], L"해외");
  SetText(ovs.account[0], L"55556666");
  SetText(ovs.app_key[0], L"key");
  SetText(ovs.app_secret[0], L"secret");
}

// A holding of 10 at `price` filed under the agent of `key` (pointing at its record when the
// agent is there), with a sale queued for it.
StockTrade_s* HoldUnder(CPelomarEngine& engine, const wchar_t* code, uint8_t market, uint32_t key,
                        double price) {
  orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
  Stock_s* stock = GfxAddStockToMap(&engine.Stocks().Master(), code, market, 0, 0, nullptr);
  stock->market = market;
  stock->cur_price = price;
  auto* holding = new StockTrade_s();
  holding->stock = stock;
  std::wcsncpy(holding->code, code, kStockCodeLen);
  holding->broker_id = kDbBrokerId;
  holding->account_no = static_cast<int32_t>(key);
  if (CStockAgentBase* agent = engine.Sessions().Find(key))
    holding->account = &agent->m_accountRecord;
  holding->quantity = 10;
  holding->avg_price = price;
  holding->purchase = 10 * price;
  holding->auto_trade = 1;
  engine.Stocks().Holdings().emplace(holding, 0);
  engine.Orders().Enqueue(holding, kQueuedOrder);
  return holding;
}

std::vector<std::wstring> HeldCodes(CPelomarEngine& engine) {
  orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
  std::vector<std::wstring> codes;
  for (const auto& entry : engine.Stocks().Holdings()) codes.push_back(entry.first->code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

// The overseas market chosen in the combo at 10:00 with the auto-switch off: the tick makes it
// the current market, and the quote worker's next pass prices the overseas holding through the
// agent the switch logged in (before, the day was the domestic market's, whose agents the switch
// had logged out, and nothing was polled).
TEST_F(SlotLogins, TheOverseasMarketChosenByDayIsPolledThroughTheSwitchsAgent) {
  ASSERT_TRUE(setup_.Ready());
  orv::win::FakeClock clock(5000000);
  orv::win::ScopedClock scoped(clock);
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseOverseasSlot(engine_.Options());
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 2);
  const uint32_t overseasKey = CAgentSessions::MakeKey(2, kDbBrokerId, 2);
  HoldUnder(engine_, L"AAPL", kMarketOverseas, overseasKey, 150);
  engine_.AccountPass().RebuildHeldStockLists(nullptr, 1);
  engine_.QuotePass().RebuildQuoteLists(0, 1);
  setup_.peer.SetRawReply(orv::test::DbBrokerPeer::kOverseasPricePath,
                          orv::test::DbBrokerPeer::MultiPriceBody(
                              {{"AAPL", "애플", 160, 150, 170, 130, 150, 10, 6.6}}));

  engine_.Clock().TimerState().overseasAutoSwitch = 0;
  ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2).changed);
  SYSTEMTIME ten = clock.Now();
  ten.wHour = 10;
  ten.wMinute = 0;
  clock.SetLocalTime(ten);
  engine_.OnTradingTick();
  ASSERT_EQ(engine_.Clock().CurrentMarket(), 2);

  engine_.QuotePass().RunQuotePass(nullptr, engine_.Clock().CurrentMarket());
  EXPECT_FALSE(setup_.peer.RequestsTo(orv::test::DbBrokerPeer::kOverseasPricePath).empty());
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_DOUBLE_EQ(engine_.Stocks().Master().Find(L"AAPL")->cur_price, 160);
}

// A log-out and a second log-in in the same run log every slot in again, the coin and overseas
// slots too: each new agent has its keys and a token.
TEST_F(SlotLogins, ALogInAfterALogOutLogsTheCoinAndOverseasSlotsInAgain) {
  ASSERT_TRUE(setup_.Ready());
  orv::test::ExchangePeer exchange(orv::test::ExchangePeer::Kind::kUpbit, setup_.ca);
  ASSERT_TRUE(exchange.Start());
  exchange.AcceptCredentials("upbit-key", "upbit-secret");
  exchange.SetAccounts({{"KRW", 500000, 0, 0, "KRW"}});
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-9",
                                         "127.0.0.1:" + std::to_string(exchange.Port())),
            0);
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseOverseasSlot(engine_.Options());
  UseCoinSlot(0, kUpBitBrokerId, L"업비트", L"upbit-account", L"upbit-key", L"upbit-secret");
  const auto& options = engine_.Options();

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first log-in" : "log-in after the log-out");
    // What the user's log-in does with the slots: the agents go, the slots log in.
    engine_.BrokerLogins().DeleteAllStockAgents();
    ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
    EXPECT_EQ(options.overseas.logged_in[0], 1);
    EXPECT_EQ(options.coin.logged_in[0], 1);
    CStockAgentBase* upbit = engine_.BrokerLogins().FindStockAgentByMarket(kExchangeMarketKind);
    ASSERT_NE(upbit, nullptr);
    EXPECT_EQ(upbit->CredentialsForRequest().key, "upbit-key");
    CStockAgentBase* overseas = engine_.BrokerLogins().FindStockAgentByMarket(kMarketOverseas);
    ASSERT_NE(overseas, nullptr);
    EXPECT_FALSE(overseas->AccessToken().empty());
    EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstCoin, upbit);
    EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstOverseas, overseas);
    engine_.BrokerLogins().LogoutUser(nullptr, 0);
    EXPECT_TRUE(engine_.Sessions().Agents().empty());
  }
  EXPECT_EQ(exchange.RequestsTo(orv::test::ExchangePeer::kAccountsPath).size(), 2u);
  exchange.Stop();
}

// A log-in given back frees its agents: no role keeps one (the first overseas and first coin
// agents included), so the next log-in's overseas and coin agents take those roles.
TEST_F(SlotLogins, AfterAGiveBackNoRolePointsAtAFreedAgentAndTheNextLogInTakesThem) {
  ASSERT_TRUE(setup_.Ready());
  ASSERT_TRUE(StartUpbit());
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseOverseasSlot(engine_.Options());
  UseCoinSlot(0, kUpBitBrokerId, L"업비트", L"upbit-account", L"upbit-key", L"upbit-secret");
  const auto rolesPointingAway = [this] {
    int away = 0;
    const AgentRoles_s roles = engine_.BrokerLogins().AgentRoles();
    for (CStockAgentBase* agent :
         {roles.primary, roles.marketData, roles.currentLogin, roles.defaultDomestic, roles.data,
          roles.overseas, roles.firstCoin, roles.firstOverseas})
      if (agent && !engine_.Sessions().Holds(agent)) ++away;
    return away;
  };
  for (const char* run : {"the log-in given back", "the next log-in"}) {
    SCOPED_TRACE(run);
    engine_.BrokerLogins().DeleteAllStockAgents();
    ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
    CStockAgentBase* overseas = engine_.BrokerLogins().FindStockAgentByMarket(kMarketOverseas);
    CStockAgentBase* upbit = engine_.BrokerLogins().FindStockAgentByMarket(kExchangeMarketKind);
    ASSERT_NE(overseas, nullptr);
    ASSERT_NE(upbit, nullptr);
    EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstOverseas, overseas);
    EXPECT_EQ(engine_.BrokerLogins().AgentRoles().firstCoin, upbit);
    // The give-back (and the next log-in's reset) frees the agents.
    engine_.BrokerLogins().DeleteAllStockAgents();
    EXPECT_EQ(rolesPointingAway(), 0);
  }
}

// A switch whose log-ins all fail (the new market's and the former's) leaves the exchanges,
// which it never logged out, polled: the coin quote pass asks for the coin's price again.
TEST_F(SlotLogins, AFailedSwitchLeavesTheExchangesPolled) {
  ASSERT_TRUE(setup_.Ready());
  orv::test::ExchangePeer exchange(orv::test::ExchangePeer::Kind::kUpbit, setup_.ca);
  ASSERT_TRUE(exchange.Start());
  exchange.AcceptCredentials("upbit-key", "upbit-secret");
  exchange.SetAccounts({{"KRW", 500000, 0, 0, "KRW"}});
  exchange.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"}});
  exchange.SetTickers({{"KRW-BTC", 90000000}});
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-9",
                                         "127.0.0.1:" + std::to_string(exchange.Port())),
            0);
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  UseOverseasSlot(engine_.Options());
  UseCoinSlot(0, kUpBitBrokerId, L"업비트", L"upbit-account", L"upbit-key", L"upbit-secret");
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
  CStockAgentBase* upbit = engine_.BrokerLogins().FindStockAgentByMarket(kExchangeMarketKind);
  ASSERT_NE(upbit, nullptr);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  upbit->LoadStockList(curl.get(), &engine_.Stocks().Master(), kMarketCoin, 'b', 0, 0, nullptr, 0);
  engine_.Quotes().SetPolling(true);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    Stock_s* btc = engine_.Stocks().Master().Find(L"KRW-BTC");
    ASSERT_NE(btc, nullptr);
    engine_.Quotes().List(CQuoteState::kCoinKrwList).emplace(btc->code, btc);
  }

  setup_.peer.RefuseToken("IGW00123", "no");
  const CBrokerLogins::MarketChange_s change =
      engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2);
  EXPECT_FALSE(change.changed);
  EXPECT_EQ(change.logins, 0);
  EXPECT_TRUE(engine_.Quotes().Polling()) << "the exchanges are still logged in";
  EXPECT_EQ(engine_.Options().coin.logged_in[0], 1);

  const auto tickerRequests = [&] {
    size_t asked = 0;
    for (const auto& request : exchange.Requests()) asked += request.path == "/v1/ticker";
    return asked;
  };
  const size_t before = tickerRequests();
  engine_.QuotePass().RunQuotePass(nullptr, kMarketCoin);
  EXPECT_GT(tickerRequests(), before) << "the coin was not polled after the switch";
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_DOUBLE_EQ(engine_.Stocks().Master().Find(L"KRW-BTC")->coin_prices[0], 90000000);
  exchange.Stop();
}

// A holding whose agent a switch does not make again (its slot was emptied meanwhile) leaves
// the holdings with its queued sale; the holdings of agents made again stay.
TEST_F(SlotLogins, ASwitchDropsTheHoldingsOfAgentsItDidNotMakeAgain) {
  ASSERT_TRUE(setup_.Ready());
  engine_.Options().domestic.broker_id[2] = 0;
  SetText(engine_.Options().domestic.app_secret[1], L"secret");
  UseOverseasSlot(engine_.Options());
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 3);
  const uint32_t firstKey = CAgentSessions::MakeKey(1, kDbBrokerId, 1);
  const uint32_t secondKey = CAgentSessions::MakeKey(1, kDbBrokerId, 2);
  const uint32_t overseasKey = CAgentSessions::MakeKey(2, kDbBrokerId, 3);
  ASSERT_NE(engine_.Sessions().Find(secondKey), nullptr);
  ASSERT_NE(engine_.Sessions().Find(overseasKey), nullptr);
  HoldUnder(engine_, L"005930", kMarketDomestic, firstKey, 70000);
  HoldUnder(engine_, L"000660", kMarketDomestic, secondKey, 120000);
  HoldUnder(engine_, L"AAPL", kMarketOverseas, overseasKey, 150);

  // The second account's slot is emptied before the switch.
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().trading_market = 2;
  ASSERT_EQ(engine_.BrokerLogins().SwitchTradingMarket(nullptr), 1);
  EXPECT_EQ(HeldCodes(engine_), (std::vector<std::wstring>{L"005930", L"AAPL"}));
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  for (const auto& entry : engine_.Stocks().Holdings())
    EXPECT_NE(entry.first->account, nullptr) << entry.first->code;
  EXPECT_TRUE(engine_.OrderQueue().empty());
}

// The next balance read drops the holdings a log-in left without an agent (the agents went and
// none came back under their keys): they are neither read nor sold again.
TEST_F(SlotLogins, TheNextBalanceReadDropsHoldingsWithoutAnAgent) {
  ASSERT_TRUE(setup_.Ready());
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().domestic.broker_id[2] = 0;
  login_.nUserIdx = 7;
  engine_.Clock().PublishLogin(&login_);
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(nullptr, 1), 1);
  const uint32_t liveKey = CAgentSessions::MakeKey(1, kDbBrokerId, 1);
  const uint32_t goneKey = CAgentSessions::MakeKey(1, kLsBrokerId, 1);
  StockTrade_s* kept = HoldUnder(engine_, L"005930", kMarketDomestic, liveKey, 70000);
  HoldUnder(engine_, L"000660", kMarketDomestic, goneKey, 120000);
  setup_.peer.SetDomesticBalance({}, {});
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    engine_.Orders().DropQueued([&](StockTrade_s* holding, int) { return holding == kept; });
  }
  ASSERT_EQ(HeldCodes(engine_), (std::vector<std::wstring>{L"000660", L"005930"}));

  uint32_t total = 0;
  engine_.AccountPass().QueryAccountsAndBalances(nullptr, 0, &total, 0);
  const std::vector<std::wstring> left = HeldCodes(engine_);
  EXPECT_EQ(std::count(left.begin(), left.end(), L"000660"), 0);
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_TRUE(engine_.OrderQueue().empty()) << "the sale of the dropped holding is gone";
}

// A holding freed because no agent stands for its account any more is logged with its quantity
// in its own unit: a stock's in whole shares, a coin's in coins with its decimals, in the
// interface's language.
TEST_F(SlotLogins, AFreedHoldingsLineGivesItsQuantityInItsOwnUnit) {
  struct Case {
    const wchar_t* code;
    uint8_t market;
    double quantity;
    int language;
    const wchar_t* part;
  };
  const Case cases[] = {
      {L"000660", kMarketDomestic, 7, 0, L"(7주, 행의 설정도 함께 지워짐)"},
      {L"KRW-ABC", kMarketCoin, 0.3, 0, L"(0.3개, 행의 설정도 함께 지워짐)"},
      {L"KRW-ABC", kMarketCoin, 0.00333333, 0, L"(0.00333333개, "},
      {L"000660", kMarketDomestic, 7, 1, L"(7 shares; the row's settings go with it)"},
      {L"KRW-ABC", kMarketCoin, 0.3, 1, L"(0.3 coins; the row's settings go with it)"},
  };
  const uint32_t goneKey = CAgentSessions::MakeKey(1, kLsBrokerId, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.part));
    window_.language = c.language;
    StockTrade_s* holding = HoldUnder(engine_, c.code, c.market, goneKey, 1000);
    holding->quantity = c.quantity;
    const size_t before = window_.Logs().size();
    EXPECT_EQ(engine_.AccountPass().DropHoldingsWithoutAgent(), 1);
    const auto logs = window_.Logs();
    ASSERT_EQ(logs.size(), before + 1);
    EXPECT_NE(logs.back().find(c.part), std::wstring::npos) << WideToUtf8(logs.back());
  }
}

// The broker's log-out request goes out on a network step of the window, off the window thread:
// while it runs the tick keeps off the agents and a second log-out does nothing; the agent is
// freed only after the request has returned.
class StepWindow : public FakeEngineWindow {
 public:
  bool RunNetworkStep(const wchar_t* text, const std::function<void()>& work) override {
    steps.push_back(text);
    if (meanwhile) meanwhile();
    std::thread step(work);
    step.join();
    return true;
  }
  std::vector<std::wstring> steps;
  std::function<void()> meanwhile;
};

struct LogoutSeen {
  int logouts = 0;
  // The agent's abort flag when the broker's log-out went out (-1: not watched).
  int abortAtLogout = -1;
  std::thread::id thread;
  bool agentsReplacing = false;
};

class LogoutAgent : public CStockAgentBase {
 public:
  LogoutAgent(const CPelomarEngine& engine, LogoutSeen* seen)
      : CStockAgentBase(1, '1', 11, 1, 1, 0.0, 40), m_engine(engine), m_seen(seen) {}
  int Logout() override {
    ++m_seen->logouts;
    m_seen->thread = std::this_thread::get_id();
    m_seen->agentsReplacing = m_engine.BrokerLogins().AgentsReplacing();
    return 1;
  }

 private:
  const CPelomarEngine& m_engine;
  LogoutSeen* m_seen;
};

// The user's login agent, kept by the engine's agent map.
void AddPrimaryAgent(CPelomarEngine& engine, std::unique_ptr<CStockAgentBase> agent) {
  engine.Sessions().SetRole(AgentRole::kPrimary, agent.get());
  engine.Sessions().Add(1u, std::move(agent));
}

TEST(UserLogout, TheBrokersLogoutRunsOffTheWindowThreadBeforeTheAgentIsFreed) {
  StepWindow window;
  CPelomarEngine engine(&window);
  LogoutSeen seen;
  AddPrimaryAgent(engine, std::make_unique<LogoutAgent>(engine, &seen));
  window.meanwhile = [&] {
    EXPECT_TRUE(engine.BrokerLogins().LogoutRunning());
    EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0),
              0);  // a second one meanwhile does nothing
    EXPECT_EQ(engine.Sessions().Agents().size(), 1u);
  };
  engine.BrokerLogins().LogoutUser(nullptr, 0);
  EXPECT_EQ(seen.logouts, 1);
  EXPECT_NE(seen.thread, std::this_thread::get_id());
  EXPECT_TRUE(seen.agentsReplacing);
  EXPECT_EQ(window.steps, std::vector<std::wstring>{L"로그아웃중..."});
  EXPECT_FALSE(engine.BrokerLogins().LogoutRunning());
  EXPECT_FALSE(engine.BrokerLogins().AgentsReplacing());
  EXPECT_TRUE(engine.Sessions().Agents().empty());
}

TEST(UserLogout, FreesTheSessionAndAsksAboutAutoLoginOnlyWhenItIsOn) {
  FakeEngineWindow window;
  login_info_s login;
  std::strcpy(login.szToken, "tok");
  login.nTokenValue = 5;
  CPelomarEngine engine(&window);
  engine.Clock().PublishLogin(&login);
  const std::atomic<int>& viewCleared = window.viewClears;
  const std::atomic<int>& forgotten = window.autoLoginsForgotten;
  engine.Sessions().SetRole(AgentRole::kPrimary,
                            engine.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, nullptr));
  engine.Stocks().Master().emplace(L"005930", GfxNewStock(1));

  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 1), 0);
  EXPECT_TRUE(window.boxes.empty()) << "auto-login off: never asks";
  EXPECT_EQ(viewCleared, 1);
  EXPECT_EQ(engine.Clock().User()->login.szToken[0], 0) << "the workers' copy has no token";
  EXPECT_EQ(engine.Clock().User()->login.nTokenValue, 0);
  EXPECT_TRUE(engine.Sessions().Agents().empty());
  EXPECT_TRUE(engine.Stocks().Master().empty());
  EXPECT_EQ(engine.BrokerLogins().AgentRoles().primary, nullptr);

  engine.BrokerLogins().SetAutoLoginOn(true);
  engine.BrokerLogins().LogoutUser(nullptr, 0);
  EXPECT_TRUE(window.boxes.empty()) << "not asked without the ask switch";
  engine.BrokerLogins().LogoutUser(nullptr, 1);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(forgotten, 0) << "No keeps the auto-login data";
  window.boxAnswer = IDYES;
  engine.BrokerLogins().LogoutUser(nullptr, 1);
  EXPECT_EQ(forgotten, 1);
  const std::wstring notForgotten = L"저장된 자동로그인 정보를 지우지 못했습니다.";
  auto told = [&] { return std::count(window.boxes.begin(), window.boxes.end(), notForgotten); };
  EXPECT_EQ(told(), 0) << "a forget that was written says nothing more";

  // A forget whose write fails says so after the question.
  window.forgetFails = true;
  engine.BrokerLogins().LogoutUser(nullptr, 1);
  EXPECT_EQ(forgotten, 2);
  EXPECT_EQ(told(), 1);
}

// A worker that stays in its body until the test lets it go: a stop cannot end it in time.
class StuckWorker {
 public:
  explicit StuckWorker(CPelomarEngine& engine) : engine_(engine) {
    engine.SetWorkerBody(EngineWorker::kAccount, [this](CPelomarEngine& e, EngineWorker w) {
      e.ResetWorkEvent(w);
      inside_.store(true);
      while (!released_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      inside_.store(false);
    });
  }
  // Starts the workers and waits until the account worker is inside its body.
  void StartAndEnter() {
    ASSERT_EQ(engine_.CreateEvents(), 1);
    ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
    engine_.SetWorkEvent(EngineWorker::kAccount);
    ASSERT_TRUE(WaitFor([&] { return inside_.load(); }));
  }
  // Lets it go and waits until no worker is left in its loop.
  void ReleaseAndWaitOut() {
    released_.store(true);
    ASSERT_TRUE(WaitFor([&] { return engine_.RunningWorkerCount() == 0; }));
  }
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  CPelomarEngine& engine_;
  std::atomic<bool> inside_{false};
  std::atomic<bool> released_{false};
};

// A log-out whose workers do not end in time logs nothing out and frees nothing a worker may
// still use: it waits (logins refused meanwhile, the user shown the wait) and finishes once the
// worker has ended, with the workers running again.
TEST(UserLogout, AWorkerThatDoesNotEndKeepsTheSessionUntilItHasEnded) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  LogoutSeen seen;
  AddPrimaryAgent(engine, std::make_unique<LogoutAgent>(engine, &seen));
  engine.Stocks().Master().emplace(L"005930", GfxNewStock(1));
  StuckWorker stuck(engine);
  stuck.StartAndEnter();

  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), CBrokerLogins::kLogoutWaiting);
  EXPECT_EQ(seen.logouts, 0) << "the broker session stays while a worker may use the agent";
  EXPECT_EQ(engine.Sessions().Agents().size(), 1u);
  EXPECT_EQ(engine.Stocks().Master().size(), 1u);
  EXPECT_EQ(window.viewClears.load(), 0);
  EXPECT_TRUE(engine.BrokerLogins().LogoutRunning()) << "logins and market switches wait";
  EXPECT_FALSE(engine.BrokerLogins().AgentsReplacing());
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_NE(window.popups[0].find(L"작업 스레드가 끝나기를 기다리는 중입니다"), std::wstring::npos);
  // Asked again while the worker is still out: still waiting, shown once.
  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), CBrokerLogins::kLogoutWaiting);
  EXPECT_EQ(window.popups.size(), 1u);

  stuck.ReleaseAndWaitOut();
  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), 0);
  EXPECT_EQ(seen.logouts, 1);
  EXPECT_TRUE(engine.Sessions().Agents().empty());
  EXPECT_TRUE(engine.Stocks().Master().empty());
  EXPECT_EQ(window.viewClears.load(), 1);
  EXPECT_FALSE(engine.BrokerLogins().LogoutRunning());
  EXPECT_EQ(window.popups.back(), L"<hide>");
  EXPECT_EQ(engine.RunningWorkerCount(), kEngineWorkerCount) << "the workers run again";
  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), 0) << "a later log-out is a new one";
  EXPECT_TRUE(engine.StopWorkerThreads());
}

// A broker whose order stays out until the test lets it go; it places each order it is given.
class HeldOrderAgent : public CStockAgentBase {
 public:
  explicit HeldOrderAgent(LogoutSeen* seen)
      : CStockAgentBase(1, '1', 11, 1, 1, 0.0, 40), m_seen(seen) {
    m_accountRecord.agent = this;
  }
  int Logout() override {
    ++m_seen->logouts;
    if (abort) m_seen->abortAtLogout = abort->load();
    return 1;
  }
  int TradeOrder(CURL*, uint8_t, uint8_t, int, int, const wchar_t*, double, double, int, int,
                 int, int, int, double, double, double, int, int, const wchar_t*,
                 char* outOrderNoText, int64_t* outOrderNo, int* outResult, int* outSuccess,
                 int*, wchar_t*, wchar_t*) override {
    ++orders;
    inside.store(true);
    // Bounded, so that a stop that waits for the order without limit fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!released.load() && std::chrono::steady_clock::now() < deadline) {
      // The transfer ends as a cut one does (no reply read) when the abort flag it watches is up.
      if (abort && abort->load() != 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::strcpy(outOrderNoText, "0000123");
    *outOrderNo = 123;
    *outResult = 0;
    *outSuccess = 1;
    return 0;
  }
  std::atomic<int> orders{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> released{false};
  // The abort flag its transfers and its log-out watch (none: they are never cut).
  const std::atomic<int>* abort = nullptr;

 private:
  LogoutSeen* m_seen;
};

// The user's login agent holding its orders (the engine keeps it), with an account and a stock
// to order, and the workers running.
HeldOrderAgent& StartWithHeldOrderAgent(CPelomarEngine& engine, LogoutSeen* seen) {
  auto owned = std::make_unique<HeldOrderAgent>(seen);
  HeldOrderAgent& agent = *owned;
  AddPrimaryAgent(engine, std::move(owned));
  engine.Accounts()[L"acc-1"] = &agent.m_accountRecord;
  Stock_s* stock = GfxNewStock(1);
  std::wcscpy(stock->code, L"005930");
  stock->market = 1;
  engine.Stocks().Master().emplace(L"005930", stock);
  EXPECT_EQ(engine.CreateEvents(), 1);
  EXPECT_EQ(engine.StartWorkerThreads(), kEngineWorkerCount);
  return agent;
}

// The replies of the user's orders, as the order dialog receives them.
struct OrderReplies {
  std::mutex mutex;
  std::vector<UserOrderReply_s> replies;
  COrderSender::Done Catch() {
    return [this](const UserOrderReply_s& reply) {
      std::lock_guard<std::mutex> lock(mutex);
      replies.push_back(reply);
    };
  }
  std::vector<UserOrderReply_s> Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return replies;
  }
};

// A log-out asked while the user's order is out with the broker waits for it: the session and
// the records the order uses stay until its reply has come, the reply is the broker's (placed,
// not cut and not sent again), and the log-out then finishes. An order still waiting behind it
// is dropped unsent and its caller told so.
TEST(UserLogout, WaitsForTheUsersOrderThatIsOutAndItsOutcomeStands) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  LogoutSeen seen;
  HeldOrderAgent& agent = StartWithHeldOrderAgent(engine, &seen);
  ASSERT_NE(engine.OrderDesk().OrderSender(), nullptr);

  OrderReplies replies;
  UserOrder_s order;
  order.code = L"005930";
  order.quantity = 2;
  ASSERT_TRUE(engine.OrderDesk().OrderSender()->Send(order, replies.Catch()));
  ASSERT_TRUE(StuckWorker::WaitFor([&] { return agent.inside.load(); }));
  ASSERT_TRUE(engine.OrderDesk().OrderSender()->Send(order, replies.Catch()))
      << "queued behind the first";

  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), CBrokerLogins::kLogoutWaiting);
  EXPECT_EQ(seen.logouts, 0) << "the broker session stays while the order is out";
  EXPECT_EQ(engine.Sessions().Agents().size(), 1u);
  EXPECT_EQ(engine.Accounts().size(), 1u);
  EXPECT_EQ(engine.Stocks().Master().size(), 1u);
  EXPECT_EQ(window.viewClears.load(), 0);
  EXPECT_TRUE(engine.BrokerLogins().LogoutRunning());
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_NE(window.popups[0].find(L"작업 스레드가 끝나기를 기다리는 중입니다"), std::wstring::npos);
  {
    const auto seenSoFar = replies.Seen();
    ASSERT_EQ(seenSoFar.size(), 1u) << "only the waiting order is answered";
    EXPECT_EQ(seenSoFar[0].outcome, OrderOutcome::kNotSent);
  }
  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), CBrokerLogins::kLogoutWaiting)
      << "asked again while the order is still out";

  agent.released.store(true);
  ASSERT_TRUE(StuckWorker::WaitFor([&] { return replies.Seen().size() == 2; }));
  // Read before the log-out finishes: it frees the agent.
  EXPECT_EQ(agent.orders.load(), 1) << "sent once; the waiting one never";
  // The view asks again every half second until the log-out can finish.
  EXPECT_TRUE(
      StuckWorker::WaitFor([&] { return engine.BrokerLogins().LogoutUser(nullptr, 0) == 0; }));
  EXPECT_EQ(seen.logouts, 1);
  EXPECT_TRUE(engine.Sessions().Agents().empty());
  EXPECT_EQ(window.viewClears.load(), 1);
  EXPECT_FALSE(engine.BrokerLogins().LogoutRunning());
  const auto all = replies.Seen();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].outcome, OrderOutcome::kPlaced) << "the broker's answer, not a cut transfer";
  EXPECT_EQ(all[1].success, 1);
  EXPECT_TRUE(engine.OrderDesk().OrderSender()->Running())
      << "orders are taken again after the log-out";
  EXPECT_TRUE(engine.StopWorkerThreads());
}

// The log-out's step on a thread of its own; once its join of the workers waits for the order
// that is out, the desktop session ends: the step's box is aborted (AbortTransfers, as the
// session's end does), and the broker answers a moment later.
class SessionEndStepWindow : public FakeEngineWindow {
 public:
  bool RunNetworkStep(const wchar_t*, const std::function<void()>& work) override {
    std::thread step(work);
    EXPECT_TRUE(StuckWorker::WaitFor([&] { return !engine->OrderDesk().OrderSender()->Running(); }))
        << "the join never began";
    engine->AbortTransfers();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    agent->released.store(true);
    step.join();
    return true;
  }
  CPelomarEngine* engine = nullptr;
  HeldOrderAgent* agent = nullptr;
};

// The desktop session ends while a log-out waits for the user's order that is out at the
// broker: the cut of the transfers waits until the workers' join has ended, so the order's
// reply arrives and it is recorded as placed (not "주문 결과 미확인"); the broker's log-out
// that follows the join is cut short, and the log-out finishes.
TEST(UserLogout, ASessionEndDuringTheWaitForAnOrderAtTheBrokerLetsItsReplyArrive) {
  SessionEndStepWindow window;
  CPelomarEngine engine(&window);
  LogoutSeen seen;
  HeldOrderAgent& agent = StartWithHeldOrderAgent(engine, &seen);
  agent.abort = engine.AbortFlag();
  window.engine = &engine;
  window.agent = &agent;

  OrderReplies replies;
  UserOrder_s order;
  order.code = L"005930";
  order.quantity = 2;
  ASSERT_TRUE(engine.OrderDesk().OrderSender()->Send(order, replies.Catch()));
  ASSERT_TRUE(StuckWorker::WaitFor([&] { return agent.inside.load(); }));

  EXPECT_EQ(engine.BrokerLogins().LogoutUser(nullptr, 0), 0);
  ASSERT_TRUE(StuckWorker::WaitFor([&] { return replies.Seen().size() == 1; }));
  const UserOrderReply_s reply = replies.Seen()[0];
  EXPECT_EQ(reply.outcome, OrderOutcome::kPlaced) << "the order's reply was cut";
  EXPECT_EQ(reply.success, 1);
  EXPECT_EQ(seen.logouts, 1);
  EXPECT_EQ(seen.abortAtLogout, 1) << "the broker's log-out after the join was not cut";
  EXPECT_TRUE(engine.Sessions().Agents().empty());
  EXPECT_FALSE(engine.BrokerLogins().LogoutRunning());
  EXPECT_TRUE(engine.StopWorkerThreads());
}

// Workers a stop could not end (a market switch gives up on them) start again once the last
// one has ended: trading does not stay stopped for the rest of the run.
TEST(WorkerStop, WorkersAStopGaveUpOnStartAgainOnceTheyHaveEnded) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  StuckWorker stuck(engine);
  stuck.StartAndEnter();
  EXPECT_FALSE(engine.SuspendWorkers());
  engine.ResumeWorkers();
  EXPECT_EQ(engine.RunningWorkerCount(), 1) << "not started twice beside the one still out";

  stuck.ReleaseAndWaitOut();
  // While a log-out is under way it resumes them itself; the tick leaves them.
  ASSERT_TRUE(engine.Sessions().BeginLogout());
  engine.OnTradingTick();
  EXPECT_EQ(engine.RunningWorkerCount(), 0);
  engine.Sessions().EndLogout();
  engine.OnTradingTick();
  EXPECT_EQ(engine.RunningWorkerCount(), kEngineWorkerCount);
  EXPECT_TRUE(engine.ThreadsRunning());
  EXPECT_TRUE(engine.StopWorkerThreads());
}

// The market combo's switch: the log-outs and logins go out on the window's network step with
// the tick kept off the agents; a failed switch puts the former market back and logs it in
// again; a switch asked for while one runs is refused. Only token requests go out: no order.
class MarketChange : public ::testing::Test {
 protected:
  MarketChange() : engine_(&window_) {
    setup_.Prepare(engine_);
    engine_.Clock().PublishLogin(&login_);
    auto& dom = engine_.Options().domestic;
    dom.broker_id[0] = 11;
    SetText(dom.account[0], L"11112222");
    SetText(dom.app_key[0], L"key");
    SetText(dom.app_secret[0], L"secret");
    auto& ovs = engine_.Options().overseas;
    ovs.broker_id[0] = 11;
    SetText(ovs.account[0], L"55556666");
    SetText(ovs.app_key[0], L"key");
    SetText(ovs.app_secret[0], L"secret");
    engine_.Options().trading_market = 1;
  }
  size_t TokenRequests() const {
    return setup_.peer.RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size();
  }
  void ExpectOnlySessionRequests() const {
    for (const auto& request : setup_.peer.Requests())
      EXPECT_TRUE(request.path == orv::test::DbBrokerPeer::kTokenPath ||
                  request.path == orv::test::DbBrokerPeer::kRevokePath)
          << request.path;
  }

  orv::test::BrokerPeerSetup setup_;
  StepWindow window_;
  login_info_s login_;
  CPelomarEngine engine_;
};

TEST_F(MarketChange, SwitchesToOverseasOffTheWindowThreadWithTheTickKeptOff) {
  ASSERT_TRUE(setup_.Ready());
  window_.meanwhile = [&] {
    EXPECT_TRUE(engine_.BrokerLogins().AgentsReplacing());
    EXPECT_TRUE(engine_.BrokerLogins().MarketSwitchRunning());
  };
  const CBrokerLogins::MarketChange_s change =
      engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2);
  EXPECT_TRUE(change.changed);
  EXPECT_FALSE(change.refused);
  EXPECT_EQ(change.logins, 1);
  EXPECT_EQ(engine_.Options().trading_market, 2);
  ASSERT_NE(engine_.BrokerLogins().AgentRoles().currentLogin, nullptr);
  EXPECT_EQ(engine_.BrokerLogins().AgentRoles().currentLogin->m_marketKind, 2);
  EXPECT_TRUE(engine_.Quotes().Polling());
  EXPECT_EQ(window_.steps, std::vector<std::wstring>{L"마켓 변경중..."});
  EXPECT_FALSE(engine_.BrokerLogins().AgentsReplacing());
  EXPECT_FALSE(engine_.BrokerLogins().MarketSwitchRunning());
  EXPECT_EQ(TokenRequests(), 1u);
  ExpectOnlySessionRequests();
}

TEST_F(MarketChange, AFailedSwitchPutsTheFormerMarketBackAndLogsItInAgain) {
  ASSERT_TRUE(setup_.Ready());
  SetText(engine_.Options().overseas.app_secret[0], L"wrong");
  const CBrokerLogins::MarketChange_s change =
      engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2);
  EXPECT_FALSE(change.changed);
  EXPECT_FALSE(change.refused);
  EXPECT_EQ(change.logins, 1) << "the domestic slot logged in again";
  EXPECT_EQ(engine_.Options().trading_market, 1);
  ASSERT_NE(engine_.BrokerLogins().AgentRoles().currentLogin, nullptr);
  EXPECT_EQ(engine_.BrokerLogins().AgentRoles().currentLogin->m_marketKind, 1);
  EXPECT_TRUE(engine_.Quotes().Polling());
  EXPECT_EQ(window_.steps.size(), 2u) << "the switch and the way back";
  ASSERT_FALSE(window_.popups.empty());
  EXPECT_EQ(window_.popups.back(), L"<hide>") << "a \"please wait\" popup outlived the switch";
  EXPECT_EQ(TokenRequests(), 2u);
  ExpectOnlySessionRequests();

  // Neither market logs in: the market stays, polling stays off, the chain is not started.
  setup_.peer.RefuseToken("IGW00123", "no");
  const CBrokerLogins::MarketChange_s failed =
      engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2);
  EXPECT_FALSE(failed.changed);
  EXPECT_EQ(failed.logins, 0);
  EXPECT_EQ(engine_.Options().trading_market, 1);
  EXPECT_FALSE(engine_.Quotes().Polling());
}

TEST_F(MarketChange, ASecondSwitchWhileOneRunsIsRefused) {
  ASSERT_TRUE(setup_.Ready());
  CBrokerLogins::MarketChange_s inner;
  int innerSwitch = -1;
  window_.meanwhile = [&] {
    inner = engine_.BrokerLogins().ChangeTradingMarket(nullptr, 1);
    innerSwitch = engine_.BrokerLogins().SwitchTradingMarket(nullptr);
  };
  const CBrokerLogins::MarketChange_s change =
      engine_.BrokerLogins().ChangeTradingMarket(nullptr, 2);
  EXPECT_TRUE(inner.refused);
  EXPECT_FALSE(inner.changed);
  EXPECT_EQ(innerSwitch, 0);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(engine_.Options().trading_market, 2) << "the refused one changed nothing";
  EXPECT_EQ(window_.steps.size(), 1u);
  EXPECT_EQ(TokenRequests(), 1u);

  // Nor does one start while a log-out runs: the log-out frees the agents.
  CBrokerLogins::MarketChange_s duringLogout;
  window_.meanwhile = [&] {
    duringLogout = engine_.BrokerLogins().ChangeTradingMarket(nullptr, 1);
  };
  engine_.Sessions().SetRole(AgentRole::kPrimary, engine_.BrokerLogins().AgentRoles().currentLogin);
  engine_.BrokerLogins().LogoutUser(nullptr, 0);
  EXPECT_TRUE(duringLogout.refused);
  EXPECT_EQ(engine_.Options().trading_market, 2);
  EXPECT_EQ(TokenRequests(), 1u);
}

}  // namespace

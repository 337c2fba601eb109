// The user's own log-in (CWebLogin) on the engine, against loopback brokers: the agent it makes
// keeps its number, key and label at every log-in and every start, so that the account's
// orders of unknown outcome, kept in data.db, still hold their holdings; and an accepted log-in
// makes the stock market it logged in the trading market.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/Encryption.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/plugin/community/WebFixture.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

// What the trading view hands the user log-in of its engine: the agent factory, the roles, the
// slots' log-ins and the configuration under the view lock.
class EngineLogin : public orv::test::InertLoginEngine {
 public:
  explicit EngineLogin(CPelomarEngine& engine) : engine_(engine) {}
  int DeleteAllStockAgents() override { return engine_.BrokerLogins().DeleteAllStockAgents(); }
  CStockAgentBase* GetStockAgent(int marketKind, int brokerId, int) override {
    return engine_.BrokerLogins().UserLoginAgent(marketKind, brokerId);
  }
  void SetPrimaryAgent(CStockAgentBase* agent) override {
    engine_.Sessions().SetUserLoginAgent(agent);
  }
  void ClearDefaultAgents() override { engine_.Sessions().ClearMarketDefaults(); }
  void SetDefaultAgent(int marketKind, CStockAgentBase* agent) override {
    engine_.Sessions().SetMarketDefault(marketKind, agent);
  }
  void SetOverseasMode(bool) override {
    engine_.BrokerLogins().TakeLoginMarket();
    engine_.Clock().TimerState().overseasAutoSwitch = 1;
  }
  int LoginBrokerAgents(CURL* curl, int loginSwitch) override {
    return engine_.BrokerLogins().LoginBrokerAgents(curl, loginSwitch);
  }
  void UnderViewLock(const std::function<void()>& write) override {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    write();
  }
  stock_option_s& Options() override { return engine_.Options(); }

 private:
  CPelomarEngine& engine_;
};

// One running program: its window and engine on the folder's catalogue and data.db.
struct Program {
  FakeEngineWindow window;
  CPelomarEngine engine{&window};
  CURL* curl = curl_easy_init();
  ~Program() { curl_easy_cleanup(curl); }
};

// The agent a log-in signed in with, as the account map and the holdings know it.
struct Identity {
  int instance = 0;
  uint32_t key = 0;
  std::wstring label;
  bool operator==(const Identity& other) const {
    return instance == other.instance && key == other.key && label == other.label;
  }
};

std::ostream& operator<<(std::ostream& out, const Identity& id) {
  return out << "#" << id.instance << " key " << id.key << " " << WideToUtf8(id.label);
}

struct LoginCase {
  const char* name;
  int broker;
  int market;
  const wchar_t* account;
  const wchar_t* key;
  const wchar_t* secret;
};

const LoginCase kOverseasDb{"overseas DB", kDbBrokerId, 2, L"55556666", L"key", L"secret"};
const LoginCase kCoinUpbit{"coin Upbit",     kUpBitBrokerId, 5,
                           L"upbit-account", L"upbit-key",   L"upbit-secret"};

class UserLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.peer.AcceptCredentials("key", "secret");
    upbit_ =
        std::make_unique<orv::test::ExchangePeer>(orv::test::ExchangePeer::Kind::kUpbit, setup_.ca);
    ASSERT_TRUE(upbit_->Start());
    upbit_->AcceptCredentials("upbit-key", "upbit-secret");
    upbit_->SetAccounts({{"KRW", 500000, 0, 0, "KRW"}});
    ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-9",
                                           "127.0.0.1:" + std::to_string(upbit_->Port())),
              0);
    // The broker keys are sealed with the installation's secret in the catalogue.
    ASSERT_TRUE(orv::support::SetCryptKeyCompany("EngineTest"));
    std::filesystem::create_directories(setup_.folder.Path() + "Settings");
    catalogue_ = setup_.folder.Path() + "Settings/app-settings.db";
    std::filesystem::copy_file(std::filesystem::path(ORV_BINARY_DIR) / "seed" / "app-settings.db",
                               catalogue_);
    // The service check fails at once (nothing listens there) unless a test points it at its
    // web server.
    std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "http://127.0.0.1:1");
  }
  void TearDown() override {
    if (upbit_) upbit_->Stop();
    orv::support::SetCryptKeyCompany("");
  }

  // A program started on the folder: its stored configuration loaded and data.db open.
  std::unique_ptr<Program> Start() {
    auto program = std::make_unique<Program>();
    CPelomarEngine& e = program->engine;
    setup_.Prepare(e);
    e.CreateEvents();
    e.Logs().SetLogFolder(setup_.folder.WidePath());
    e.Clock().PublishRunSetting(&run_);
    EXPECT_EQ(e.Config().OpenOptionsDb(catalogue_), 1);
    EXPECT_GE(e.Config().LoadStockOption(), 0);
    EXPECT_EQ(e.OrderDesk().OpenDataDb(setup_.folder.Path() + "data.db"), 1);
    return program;
  }

  // The user logs in from the log-in dialog; answers the agent it signed in with.
  Identity LogIn(CPelomarEngine& engine, const LoginCase& c) {
    EngineLogin port(engine);
    login_info_s login;
    CWebLogin web(port, run_, login);
    int code = 0;
    wchar_t text[260] = {};
    web.LoginUser(c.account, c.key, c.secret, nullptr, c.broker, c.market, 0, 0, &code, text);
    acceptedUser_ = login.nUserIdx;
    const CStockAgentBase* agent = engine.BrokerLogins().AgentRoles().primary;
    Identity id;
    const stock_option_s options = engine.Config().CopyOptions();
    const auto& slots = c.market == 5   ? options.coin.instance
                        : c.market == 2 ? options.overseas.instance
                                        : options.domestic.instance;
    // The slot takes the agent's number only when the broker signed the account in.
    if (!agent || slots[0] != agent->m_instance) {
      ADD_FAILURE() << "the broker refused the log-in: " << code << " " << WideToUtf8(text);
      return id;
    }
    id.instance = agent->m_instance;
    id.key = agent->m_key;
    id.label = agent->m_label ? agent->m_label : L"";
    return id;
  }

  orv::test::BrokerPeerSetup setup_;
  std::unique_ptr<orv::test::ExchangePeer> upbit_;
  std::string catalogue_;
  app_run_setting_s run_;
  int acceptedUser_ = 0;  // the user index the last log-in's service check gave
};

// Each log-in with an overseas or a coin account, and each start, signs in with the same agent:
// the number its account slot keeps is the log-in's own, not one taken by another.
TEST_F(UserLogin, ACoinOrOverseasAccountKeepsItsAgentAtEveryLogInAndEveryStart) {
  for (const LoginCase& c : {kOverseasDb, kCoinUpbit}) {
    SCOPED_TRACE(c.name);
    Identity first;
    {
      auto program = Start();
      first = LogIn(program->engine, c);
      ASSERT_NE(first.instance, 0);
      for (int again = 0; again < 3; ++again)
        EXPECT_EQ(LogIn(program->engine, c), first) << "log-in " << again + 2;
      ASSERT_EQ(program->engine.Config().SaveChangedStockOption(), 0);
    }
    auto next = Start();
    EXPECT_EQ(LogIn(next->engine, c), first) << "the next start";
  }
}

// A coin sale whose reply was lost stays in data.db under the account's holding: at the next
// start the log-in finds that holding under the same agent, and the sale is not sent again
// until the exchange's balance settles it.
TEST_F(UserLogin, TheNextStartsCoinLogInHoldsTheHoldingOfASaleOfUnknownOutcome) {
  const auto sellXrp = [](Program& program) {
    CPelomarEngine& e = program.engine;
    CStockAgentBase* agent = e.BrokerLogins().AgentRoles().primary;
    {
      orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
      Stock_s* xrp = GfxAddStockToMap(&e.Stocks().Master(), L"KRW-XRP", kMarketCoin, 0, 0, nullptr);
      xrp->cur_price = 900;
      // The holding as the balance read files it: under the agent's key and record.
      auto* holding = new StockTrade_s();
      holding->stock = xrp;
      std::wcsncpy(holding->code, L"KRW-XRP", kStockCodeLen);
      holding->broker_id = agent->m_brokerId;
      holding->account = &agent->m_accountRecord;
      holding->account_no = static_cast<int32_t>(agent->m_key);
      holding->holding_kind = 1;
      holding->quantity = 10;
      holding->avg_price = 1000;
      holding->order_kind = 2;  // a sale
      e.Stocks().Holdings().emplace(holding, 0);
      e.OrderQueue().emplace(holding, kQueuedOrder);
    }
    e.Quotes().SetPolling(true);
    return e.OrderDesk().RunSellPass(program.curl);
  };
  {
    auto first = Start();
    LogIn(first->engine, kCoinUpbit);
    upbit_->SetOrderWire(orv::test::PeerReply::Wire::kReset);
    sellXrp(*first);
    ASSERT_EQ(upbit_->Orders().size(), 1u);
    bool unknown = false;
    for (const std::wstring& line : first->window.Logs())
      unknown = unknown || line.rfind(L"▶ 주문 결과 미확인 [KRW-XRP]", 0) == 0;
    ASSERT_TRUE(unknown) << "the sale's outcome was read";
    ASSERT_EQ(first->engine.Config().SaveChangedStockOption(), 0);
  }
  upbit_->SetOrderWire(orv::test::PeerReply::Wire::kWhole);
  auto next = Start();
  LogIn(next->engine, kCoinUpbit);
  sellXrp(*next);
  EXPECT_EQ(upbit_->Orders().size(), 1u) << "the sale of unknown outcome was sent again";
  EXPECT_EQ(next->engine.OrderDesk().OpenOrderPasses().size(), 1u);
}

// A log-in the service accepts trades the market it logged in: the overseas market the user
// picked before a log-out is not the one traded after a domestic log-in, once the overseas
// auto-switch is off.
TEST_F(UserLogin, AnAcceptedLogInMakesItsMarketTheTradingMarket) {
  orv::test::WebServerPeer web;
  ASSERT_TRUE(web.Start());
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", web.BaseUrl().c_str());
  orv::win::FakeClock clock(5000000);
  orv::win::ScopedClock scoped(clock);
  SYSTEMTIME ten = clock.Now();
  ten.wHour = 10;
  ten.wMinute = 0;
  clock.SetLocalTime(ten);
  const LoginCase domestic{"domestic DB", kDbBrokerId, 1, L"11112222", L"key", L"secret"};
  const struct {
    LoginCase login;
    uint8_t before;
    uint8_t after;
  } cases[] = {{domestic, 2, 1}, {kOverseasDb, 1, 2}, {kCoinUpbit, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login.name);
    web.AddUser({WideToUtf8(c.login.account), 77, "tk-77"});
    auto program = Start();
    CPelomarEngine& e = program->engine;
    e.Options().trading_market = c.before;
    LogIn(e, c.login);
    ASSERT_EQ(acceptedUser_, 77);
    EXPECT_EQ(e.Config().CopyOptions().trading_market, c.after);
    // The user unticks the overseas auto-switch by day: the engine trades the chosen market.
    e.Clock().TimerState().overseasAutoSwitch = 0;
    e.OnTradingTick();
    EXPECT_EQ(e.Clock().CurrentMarket(), c.after);
  }
}

}  // namespace

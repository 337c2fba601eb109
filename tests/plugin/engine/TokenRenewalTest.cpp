// A broker session outlives a failed token renewal: the agent is tried again on a back-off
// schedule (5 s, doubling, at most 5 minutes) with a log line per failure, and once the broker
// issues a new token, balances, prices and orders go through again and the quote stream
// subscribes with it. Driven headless against the DB broker peer.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/peers/WsQuotePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using namespace std::chrono_literals;
using orv::test::DbBrokerPeer;
using Fault = DbBrokerPeer::OrderFault;

int CountContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return l.find(part) != std::wstring::npos;
  }));
}

class TokenRenewal : public ::testing::Test {
 protected:
  TokenRenewal() : clock_(5000), scoped_(clock_), stream_(setup_.ca), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().SetTick64Source([this] { return now64_; });
    curl_ = curl_easy_init();
  }
  ~TokenRenewal() override {
    engine_.QuotePass().StartQuoteWebSockets(nullptr, 0);
    curl_easy_cleanup(curl_);
  }

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    setup_.peer.AcceptCredentials("key", "secret");
    setup_.peer.SetToken("first-token");
    setup_.peer.SetDeposit({1000000, 900000, 0, 950000});
    setup_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 70000, 71000}});
    setup_.peer.SetQuotes({{"005930", "삼성전자", 72000, 71000, 72500, 70500, 71000, 1000, 1.41}});
    ASSERT_TRUE(stream_.Start());
    ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerWsHost-11", stream_.Socket().Host()),
              0);

    agent_ = engine_.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, L"DB");
    ASSERT_NE(agent_, nullptr);
    ASSERT_EQ(agent_->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
    // The time-out fault answers after 3 s; the agent gives up after 1 s.
    static_cast<CDbSecuAgent*>(agent_)->SetRequestTimeout(1000);
    engine_.Sessions().SetRole(AgentRole::kPrimary, agent_);
    engine_.Sessions().SetRole(AgentRole::kMarketData, agent_);
    engine_.Sessions().SetRole(AgentRole::kDefaultDomestic, agent_);
    engine_.Quotes().SetPolling(true);
    // The token's last 300 ms have come.
    now64_ = agent_->m_tokenExpiry.load() - 300;
  }

  // The stream of the primary agent, with `code` on the quote list, until the peer has it.
  bool StreamSubscribes(const wchar_t* code) {
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      bool added = false;
      Stock_s* stock = GfxAddStockToMap(&engine_.Stocks().Master(), code, 1, 0, 0, &added);
      engine_.QuoteList(0).emplace(code, stock);
    }
    const std::string narrow(code, code + std::wcslen(code));
    return WaitWithin(10s, [&] {
      engine_.QuotePass().StartQuoteWebSockets(agent_, 1);
      return stream_.Subscribed().count(narrow) == 1;
    });
  }
  // The token the peer's last subscription frame of `code` carried.
  std::string SubscriptionToken(const std::string& code) {
    std::string token;
    for (const auto& frame : stream_.Socket().Frames()) {
      if (frame.text.find("\"J " + code + "\"") == std::string::npos) continue;
      const std::string key = "\"token\": \"";
      const size_t at = frame.text.find(key);
      if (at == std::string::npos) continue;
      const size_t from = at + key.size();
      token = frame.text.substr(from, frame.text.find('"', from) - from);
    }
    return token;
  }

  int DueNow() { return engine_.BrokerLogins().RenewBrokerLogins(nullptr, nullptr, 0, 0); }
  void Renew() { engine_.BrokerLogins().RenewBrokerLogins(curl_, nullptr, 1, 0); }
  double HeldSamsung() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const StockTrade_s* held = engine_.Stocks().FindHoldingByCode(1, 0, 0, nullptr, L"005930", 0);
    return held ? held->quantity : 0;
  }
  double SamsungPrice() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    auto found = engine_.Stocks().Master().find(L"005930");
    return found == engine_.Stocks().Master().end() ? 0 : found->second->cur_price;
  }
  // One balance read, one quote pass (the poll interval passed) and one bought share.
  void TradeOnce() {
    uint32_t total = 0;
    engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
    clock_.Advance(2000);
    engine_.RunQuotePass(curl_, 1);
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    auto found = engine_.Stocks().Master().find(L"005930");
    if (found == engine_.Stocks().Master().end()) return;
    engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
    double cut = 0;
    TradeOrderResult_s result;
    std::wstring notice;
    engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"ACC-1", found->second, &cut, 1, 1, 1,
                                       kOrderPriceMarket, 72000, 1, 0, &result, &notice);
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  orv::test::DbQuoteStreamPeer stream_;
  FakeEngineWindow window_;
  CPelomarEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
  CStockAgentBase* agent_ = nullptr;
  uint64_t now64_ = 0;
};

// Four renewals fail, each in its own way; the fifth gets a token. Each failure is logged with
// the next try, the agent is due exactly when that try comes (not a tick earlier, not forced
// earlier), and while it waits nothing reaches the broker's accounts; after the renewal the
// balance, the price and an order go through and the stream's next subscription carries the
// new token.
TEST_F(TokenRenewal, AFailedRenewalIsTriedAgainOnScheduleUntilTheBrokerIssuesANewToken) {
  ASSERT_EQ(engine_.QuotePass().RestartQuoteWebSockets(agent_), 1);
  ASSERT_TRUE(StreamSubscribes(L"005930"));
  const std::string firstToken = agent_->AccessToken();
  const uint64_t firstExpiry = agent_->m_tokenExpiry.load();
  EXPECT_EQ(SubscriptionToken("005930"), firstToken);

  setup_.peer.QueueTokenFaults(
      {Fault::kServerError, Fault::kReset, Fault::kTimeout, Fault::kCutJson});
  const uint32_t key = agent_->m_key;
  const struct {
    const char* fault;
    int seconds;
  } tries[] = {{"HTTP 500 page", 5}, {"reset", 10}, {"time-out", 20}, {"cut JSON", 40}};
  int failures = 0;
  for (const auto& attempt : tries) {
    SCOPED_TRACE(attempt.fault);
    ASSERT_EQ(DueNow(), 1);
    Renew();
    ++failures;
    EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(key), failures);
    EXPECT_EQ(agent_->AccessToken(), "") << "no token after a failed renewal";
    const std::wstring line = L"DB증권 토큰 갱신 실패 (연속 " + std::to_wstring(failures) + L"회";
    const std::wstring next = L"): " + std::to_wstring(attempt.seconds) + L"초 후 다시 시도합니다";
    const auto logs = window_.Logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find(line), std::wstring::npos) << logs.back();
    EXPECT_NE(logs.back().find(next), std::wstring::npos) << logs.back();

    // Waiting: not due, forced or not, until the try's own time.
    now64_ += attempt.seconds * 1000 - 301;
    int64_t smallest = 0;
    EXPECT_EQ(engine_.BrokerLogins().RenewBrokerLogins(nullptr, &smallest, 0, 0), 0);
    EXPECT_EQ(smallest, 301);
    EXPECT_EQ(engine_.BrokerLogins().RenewBrokerLogins(nullptr, nullptr, 0, 1), 0);
    if (failures == 1) {
      TradeOnce();
      EXPECT_EQ(HeldSamsung(), 0) << "no balance without a token";
      EXPECT_EQ(SamsungPrice(), 0) << "no price without a token";
      EXPECT_EQ(setup_.peer.OrdersExecuted(), 0) << "no order without a token";
    }
    now64_ += 1;
  }
  EXPECT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size(), 1u + 4u);

  // The broker issues a new token: the stream's frames tell which token they carry.
  setup_.peer.SetToken("renewed-token");
  ASSERT_EQ(DueNow(), 1);
  Renew();
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(key), 0);
  const std::string renewed = agent_->AccessToken();
  EXPECT_FALSE(renewed.empty());
  EXPECT_EQ(firstToken, "first-token");
  EXPECT_EQ(renewed, "renewed-token");
  EXPECT_EQ(CountContaining(window_.Logs(), L"DB증권 토큰 갱신 성공 (실패 4회 후)"), 1);
  EXPECT_GT(agent_->m_tokenExpiry.load(), firstExpiry) << "a day's token again";

  TradeOnce();
  EXPECT_EQ(HeldSamsung(), 10);
  EXPECT_EQ(SamsungPrice(), 72000);
  EXPECT_EQ(setup_.peer.OrdersExecuted(), 1);
  ASSERT_TRUE(StreamSubscribes(L"000660"));
  EXPECT_EQ(SubscriptionToken("000660"), renewed);
  EXPECT_EQ(stream_.Socket().ConnectionCount(), 1) << "the stream went on; only its token changed";
}

// A refusal every time: the waits double from 5 s and stay at 5 minutes, one login per try.
TEST_F(TokenRenewal, TheWaitDoublesUpToFiveMinutes) {
  setup_.peer.QueueTokenFaults(std::vector<Fault>(8, Fault::kNotAccepted));
  const int waits[] = {5, 10, 20, 40, 80, 160, 300, 300};
  for (int seconds : waits) {
    ASSERT_EQ(DueNow(), 1);
    Renew();
    EXPECT_NE(window_.Logs().back().find(L"(연속 "), std::wstring::npos);
    EXPECT_NE(window_.Logs().back().find(L"token issuance refused"), std::wstring::npos)
        << "the broker's words";
    EXPECT_NE(window_.Logs().back().find(std::to_wstring(seconds) + L"초 후"), std::wstring::npos)
        << window_.Logs().back();
    now64_ += seconds * 1000 - 301;
    EXPECT_EQ(DueNow(), 0);
    now64_ += 301;
  }
  EXPECT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size(), 1u + 8u);
  Renew();
  EXPECT_FALSE(agent_->AccessToken().empty());
  EXPECT_EQ(CBrokerLogins::TokenRetryDelayMs(100), CBrokerLogins::kTokenRetryMaxMs);
}

// One agent serves the quote worker, the account worker (balance reads and forced token
// renewals) and the tick's token check at once, as in the running program: no data race or
// lock-order inversion between them (ThreadSanitizer checks the run), no renewal fails, and
// the balance and the price still come through.
TEST_F(TokenRenewal, TheQuoteAccountAndTickThreadsUseOneAgentAtOnce) {
  constexpr int kRenewals = 4;
  std::atomic<bool> accountsDone{false};
  std::thread quotes([&] {
    CURL* curl = curl_easy_init();
    // The last pass starts after the last balance read, whose price (the balance's 71000) would
    // otherwise be the one left in the master list. A pass asks for prices only once a balance
    // read has put the holding on the quote list, which a loaded machine may delay past many
    // passes: after the reads the passes go on until three have asked (a bounded number, should
    // none ask).
    for (int passesAfterReads = 0; passesAfterReads < 50;) {
      const bool accountsEnded = accountsDone.load();
      clock_.Advance(1100);
      engine_.RunQuotePass(curl, 1);
      if (!accountsEnded) continue;
      if (setup_.peer.RequestsTo(DbBrokerPeer::kDomesticPricePath).size() >= 3u) break;
      ++passesAfterReads;
    }
    curl_easy_cleanup(curl);
  });
  std::thread accounts([&] {
    CURL* curl = curl_easy_init();
    for (int i = 0; i < kRenewals; ++i) {
      uint32_t total = 0;
      engine_.QueryAccountsAndBalances(curl, 1, &total, 0);
      engine_.BrokerLogins().RenewBrokerLogins(curl, nullptr, 1, 1);
    }
    curl_easy_cleanup(curl);
    accountsDone.store(true);
  });
  int checks = 0;
  while (!accountsDone.load()) {
    EXPECT_LE(DueNow(), 1);
    ++checks;
  }
  accounts.join();
  quotes.join();

  EXPECT_GT(checks, 0);
  EXPECT_GE(setup_.peer.RequestsTo(DbBrokerPeer::kDomesticPricePath).size(), 3u);
  EXPECT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size(), 1u + kRenewals);
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(agent_->m_key), 0);
  EXPECT_DOUBLE_EQ(HeldSamsung(), 10);
  EXPECT_DOUBLE_EQ(SamsungPrice(), 72000);
}

// A logout ends the retries: nothing is renewed for a user who left.
TEST_F(TokenRenewal, ALogoutForgetsTheRetries) {
  setup_.peer.QueueTokenFaults({Fault::kServerError});
  Renew();
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(agent_->m_key), 1);
  engine_.BrokerLogins().LogoutAllStockAgents();
  now64_ += 600000;
  EXPECT_EQ(DueNow(), 0);
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(agent_->m_key), 0);
}

}  // namespace

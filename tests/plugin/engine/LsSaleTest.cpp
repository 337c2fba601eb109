// Orders through the LS agent, as the engine's own steps make them (balance read, rule check,
// sell pass, the order worker's step): a reply with the broker's normal code and no order
// number it can read leaves the outcome unknown, and the holding is held until the balance
// settles it, for a sale of the rules as for an order of the user; a refusal code is a refusal.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Clock.h"
#include "plugin/brokers/ls/LsSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/peers/LsBrokerPeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::LsBrokerPeer;
using orv::test::LsHolding;

class LsSale : public ::testing::Test {
 protected:
  LsSale() : clock_(1000000), scoped_(clock_) { login_.nUserIdx = 77; }
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    broker_.peer.AcceptCredentials("key", "secret");
    broker_.peer.SetLiveAccount(true);
    // 10 shares bought at 10,000 now at 9,000: -10 %, below the stop-loss of -3 %.
    broker_.peer.SetDomesticHoldings({{"A005930", "삼성전자", 10, 10000, 9000, 0}});
    broker_.peer.SetQuotes({{"005930", 9000}});
    broker_.peer.SetDeposit(1000000, 1000000, 0, 1000000);
  }
  void TearDown() override {
    engine_.reset();
    if (curl_) curl_easy_cleanup(curl_);
  }

  // The engine with its LS account logged in and read once, on a data file of its own.
  void Start(const std::string& dataFile, double price = 9000) {
    engine_ = std::make_unique<CPelomarEngine>(&window_);
    CPelomarEngine& e = *engine_;
    stock_option_s& options = e.Options();
    options.buy_fee_domestic = options.sell_fee_domestic = options.tax_rate = 0;
    options.steps[0] = -3;  // stop-loss rate
    e.CreateEvents();
    broker_.Prepare(e);
    e.Logs().SetLogFolder(broker_.folder.WidePath());
    e.Clock().PublishLogin(&login_);
    e.Clock().PublishRunSetting(&run_);
    e.Clock().m_signedInUser.store(login_.nUserIdx);
    ASSERT_EQ(e.OrderDesk().OpenDataDb(broker_.folder.Path() + dataFile), 1);
    agent_ = e.BrokerLogins().GetStockAgent(1, kLsBrokerId, 1, nullptr, L"LS");
    ASSERT_NE(dynamic_cast<CLsSecuAgent*>(agent_), nullptr);
    int code = 0;
    wchar_t error[256]{};
    ASSERT_EQ(agent_->LoginA(nullptr, "11112222", "key", "secret", &code, error, 256), 1);
    agent_->m_accountRecord.agent = agent_;
    e.Quotes().SetPolling(true);
    if (curl_) curl_easy_cleanup(curl_);
    curl_ = curl_easy_init();
    e.ResetWorkEvent(EngineWorker::kAccount);
    int changes = 0;
    e.AccountStep(curl_, 0, &changes);
    // The quote pass's price, as the broker's price inquiry gives it.
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    for (const auto& entry : e.Stocks().Holdings())
      if (entry.first->stock) entry.first->stock->cur_price = price;
  }

  // One second of the workers: the rule check, then the sell pass when a sale was queued.
  void Pass() {
    clock_.Advance(1000);
    engine_->QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
    bool queued = false;
    {
      orv::win::CSingleLock lock(&engine_->ViewLock(), TRUE);
      queued = !engine_->OrderQueue().empty();
    }
    if (queued) engine_->RunSellPass(curl_);
  }

  // The orders the broker received, whatever it answered.
  int Orders() const {
    return static_cast<int>(broker_.peer.RequestsTo(LsBrokerPeer::kDomesticOrderPath).size());
  }
  bool Logged(const std::wstring& part) {
    for (const auto& line : window_.Logs())
      if (line.find(part) != std::wstring::npos) return true;
    return false;
  }
  void ClearLogs() {
    std::lock_guard<std::mutex> lock(window_.mutex);
    window_.logs.clear();
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetupFor<LsBrokerPeer, kLsBrokerId> broker_;
  login_info_s login_;
  app_run_setting_s run_;
  FakeEngineWindow window_;
  std::unique_ptr<CPelomarEngine> engine_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};

// The broker's codes 0 to 999 say it processed the order; without an order number it can read
// the sale may have gone through: held, never sent again, until the balance settles it.
TEST_F(LsSale, ANormalCodeWithoutAnOrderNumberIsAnUnknownOutcomeNeverSentAgain) {
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"no order block", "{\"rsp_cd\":\"00039\",\"rsp_msg\":\"매도주문이 완료되었습니다.\"}"},
      {"block without a number", "{\"rsp_cd\":\"00039\",\"CSPAT00601OutBlock2\":{}}"},
      {"unreadable number", "{\"rsp_cd\":\"00040\",\"CSPAT00601OutBlock2\":{\"OrdNo\":\"x\"}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    broker_.peer.SetRawReply(LsBrokerPeer::kDomesticOrderPath, c.body);
    Start(std::string(c.name) + ".db");
    ASSERT_FALSE(HasFatalFailure());
    orv::test::StartWatchOfHoldings(*engine_);
    const int before = Orders();
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(Orders() - before, 1) << "sent once";
    EXPECT_TRUE(Logged(L"주문 결과 미확인 [005930]"));
    EXPECT_FALSE(Logged(L"trade (bSuccess=1")) << "never reported as placed";
    engine_.reset();
  }
}

// A code from 1000 on is the broker's refusal: nothing is held, and the rules may sell again
// once the time gate opens.
TEST_F(LsSale, ARefusalCodeIsARefusal) {
  broker_.peer.SetRawReply(LsBrokerPeer::kDomesticOrderPath,
                           "{\"rsp_cd\":\"01234\",\"rsp_msg\":\"매도가능수량 부족\"}");
  Start("refused.db");
  ASSERT_FALSE(HasFatalFailure());
  orv::test::StartWatchOfHoldings(*engine_);
  Pass();
  EXPECT_EQ(Orders(), 1);
  EXPECT_FALSE(Logged(L"주문 결과 미확인"));
  EXPECT_TRUE(Logged(L"nErrorCode=1234"));
}

// The user's sale from the order dialog whose outcome is unknown holds the holding as the
// rules' own does: the stop-loss the holding is below sends nothing until a balance read a
// settle time later shows what the broker did.
TEST_F(LsSale, AUsersOrderWithAnUnknownOutcomeHoldsTheHoldingUntilTheBalanceSettlesIt) {
  Start("manual.db");
  ASSERT_FALSE(HasFatalFailure());
  broker_.peer.SetRawReply(LsBrokerPeer::kDomesticOrderPath,
                           "{\"rsp_cd\":\"00039\",\"rsp_msg\":\"매도주문이 완료되었습니다.\"}");
  UserOrder_s order;
  order.account = agent_->m_accountRecord.label;
  order.code = L"005930";
  order.side = 2;
  order.quantity = 4;
  COrderSender sender(*engine_);
  const UserOrderReply_s reply = sender.Place(curl_, order);
  EXPECT_EQ(reply.outcome, OrderOutcome::kUnknown);
  EXPECT_EQ(Orders(), 1);
  EXPECT_TRUE(Logged(L"주문 결과 미확인 [005930] 4주"));

  // The rules would sell at the stop-loss: the holding is held.
  broker_.peer.ClearReply(LsBrokerPeer::kDomesticOrderPath);
  orv::test::StartWatchOfHoldings(*engine_);
  Pass();
  Pass();
  EXPECT_EQ(Orders(), 1) << "the holding was sold again meanwhile";

  // A balance read a settle time later shows the broker's state (it did not take the order):
  // the hold ends and the stop-loss sells.
  clock_.Advance(static_cast<DWORD>(COrderDesk::kOrderSettleMs));
  int changes = 0;
  engine_->AccountStep(curl_, 0, &changes);
  EXPECT_TRUE(Logged(L"주문 확인 [005930]"));
  clock_.Advance(30000);
  Pass();
  EXPECT_EQ(Orders(), 2);
}

// The LS balance lists the held quantity (janqty): a sale the broker executes some seconds after
// it accepted it is listed until then. Ten shares at 150,000 won below their stop-loss sell in
// parts of 500,000 won (3 shares), each sized on the shares no accepted sale has taken: 3, 3, 3
// and 1, none refused, whether the broker executes 12 s or 25 s after accepting. The workers
// read the balance when the rule check asks for it and every 30 s.
TEST_F(LsSale, APartIsSizedOnTheSharesNoAcceptedSaleHasTaken) {
  for (const int executedAfter : {12, 25}) {
    SCOPED_TRACE(executedAfter);
    broker_.peer.SetDomesticHoldings({{"A005930", "삼성전자", 10, 160000, 150000, 0}});
    broker_.peer.SetQuotes({{"005930", 150000}});
    broker_.peer.ExecuteDomesticSalesLater(std::chrono::seconds(executedAfter), [this] {
      return static_cast<int64_t>(clock_.NowTick());
    });
    const size_t before = broker_.peer.OrderRequests().size();
    const int executedBefore = broker_.peer.DomesticSalesExecuted();
    Start("late" + std::to_string(executedAfter) + ".db", 150000);
    ASSERT_FALSE(HasFatalFailure());
    orv::test::StartWatchOfHoldings(*engine_);
    for (int second = 1; second <= 180; ++second) {
      Pass();
      orv::test::AccountStepWhenDue(*engine_, curl_, second);
    }
    std::vector<double> parts;
    const auto orders = broker_.peer.OrderRequests();
    for (size_t i = before; i < orders.size(); ++i) {
      const std::string field = "\"OrdQty\":";
      const size_t at = orders[i].body.find(field);
      parts.push_back(at == std::string::npos ? -1 : std::atof(&orders[i].body[at + field.size()]));
    }
    EXPECT_EQ(parts, (std::vector<double>{3, 3, 3, 1}));
    EXPECT_EQ(broker_.peer.DomesticSalesExecuted() - executedBefore, 4) << "none refused";
    EXPECT_TRUE(broker_.peer.DomesticHoldings().empty());
    engine_.reset();
  }
}

}  // namespace

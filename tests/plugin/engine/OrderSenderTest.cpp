// The order dialogs' orders go out from the order worker: each once, whatever becomes of its
// reply, with the outcome handed back to the caller; an unreadable reply is an unknown outcome.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "plugin/brokers/BrokerTransport.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/orders/OrderEntry.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::DbBrokerPeer;
using Fault = orv::test::DbBrokerPeer::OrderFault;

class OrderSenderTest : public ::testing::Test {
 protected:
  OrderSenderTest() : broker_(true) { login_.nUserIdx = 77; }
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}});
    engine_ = std::make_unique<CPelomarEngine>(&window_);
    CPelomarEngine& e = *engine_;
    e.CreateEvents();
    broker_.Prepare(e);
    e.Logs().SetLogFolder(broker_.folder.WidePath());
    e.Clock().PublishLogin(&login_);
    e.Clock().PublishRunSetting(&run_);
    agent_ = e.BrokerLogins().GetStockAgent(1, 11, 1, nullptr, L"DB");
    int code = 0;
    wchar_t error[256]{};
    ASSERT_EQ(agent_->LoginA(nullptr, "11112222", "key", "secret", &code, error, 256), 1);
    agent_->m_accountRecord.agent = agent_;
    static_cast<CDbSecuAgent*>(agent_)->SetRequestTimeout(1000);
    curl_ = curl_easy_init();
    e.ResetWorkEvent(EngineWorker::kAccount);
    int changes = 0;
    e.AccountStep(curl_, 0, &changes);
    sender_ = std::make_unique<COrderSender>(e);
    sender_->Start();
  }
  void TearDown() override {
    sender_.reset();
    engine_.reset();
    if (curl_) curl_easy_cleanup(curl_);
  }

  // Sends and waits for the reply.
  UserOrderReply_s SendAndWait(const UserOrder_s& order) {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    UserOrderReply_s reply;
    EXPECT_TRUE(sender_->Send(order, [&](const UserOrderReply_s& r) {
      std::lock_guard<std::mutex> lock(mutex);
      reply = r;
      answered = true;
      done.notify_all();
    }));
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return answered; }));
    return reply;
  }
  static UserOrder_s Buy(const wchar_t* code, double quantity) {
    UserOrder_s order;
    order.market = 1;
    order.code = code;
    order.side = 1;
    order.quantity = quantity;
    return order;
  }

  orv::test::BrokerPeerSetup broker_;
  FakeEngineWindow window_;
  login_info_s login_;
  app_run_setting_s run_;
  std::unique_ptr<CPelomarEngine> engine_;
  std::unique_ptr<COrderSender> sender_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};

TEST_F(OrderSenderTest, EachOrderGoesOutOnceAndItsOutcomeComesBack) {
  struct Case {
    const char* name;
    Fault fault;
    OrderOutcome outcome;
    int executed;  // orders the broker executed
  };
  const Case cases[] = {
      {"answered", Fault::kNone, OrderOutcome::kPlaced, 1},
      {"reset before the reply", Fault::kReset, OrderOutcome::kUnknown, 1},
      {"HTTP 500 page", Fault::kServerError, OrderOutcome::kUnknown, 1},
      {"reply cut short", Fault::kCutReply, OrderOutcome::kUnknown, 1},
      {"time-out", Fault::kTimeout, OrderOutcome::kUnknown, 1},
      {"refused", Fault::kNotAccepted, OrderOutcome::kRefused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int receivedBefore = broker_.peer.OrdersReceived();
    const int executedBefore = broker_.peer.OrdersExecuted();
    broker_.peer.QueueOrderFaults({c.fault}, "00001");
    const UserOrderReply_s reply = SendAndWait(Buy(L"005930", 2));
    EXPECT_EQ(reply.outcome, c.outcome);
    EXPECT_EQ(reply.success, c.outcome == OrderOutcome::kPlaced ? 1 : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, 1) << "sent once, never again";
    EXPECT_EQ(broker_.peer.OrdersExecuted() - executedBefore, c.executed);
  }
}

// A refusal whose code asks for the order again (8819, 2297) comes back to the dialog with
// that flag, the order sent once; any other refusal without it.
TEST_F(OrderSenderTest, ASendAgainRefusalIsHandedBackNotSentAgain) {
  const std::pair<const char*, int> cases[] = {{"08819", 1}, {"02297", 1}, {"02110", 0}};
  for (const auto& [code, asked] : cases) {
    SCOPED_TRACE(code);
    const int receivedBefore = broker_.peer.OrdersReceived();
    broker_.peer.QueueOrderFaults({Fault::kNotAccepted, Fault::kNotAccepted}, code);
    const UserOrderReply_s reply = SendAndWait(Buy(L"005930", 2));
    EXPECT_EQ(reply.outcome, OrderOutcome::kRefused);
    EXPECT_EQ(reply.retryAsked, asked);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, 1) << "sent again";
    // The second refusal queued is used up by an order of the test's own.
    SendAndWait(Buy(L"005930", 1));
  }
}

TEST_F(OrderSenderTest, AnUnknownCodeOrAStoppedWorkerSendsNothing) {
  const UserOrderReply_s reply = SendAndWait(Buy(L"999999", 1));
  EXPECT_EQ(reply.result, kOrderNoStock);
  EXPECT_EQ(reply.outcome, OrderOutcome::kNotSent);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);

  sender_->Stop();
  bool called = false;
  EXPECT_FALSE(sender_->Send(Buy(L"005930", 1), [&](const UserOrderReply_s&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);
}

// An order the broker's agent cannot send (no code, a market it does not trade) was not sent:
// "not sent" (-308), never an unknown outcome, and nothing reaches the broker.
TEST_F(OrderSenderTest, AnOrderThatCannotGoOutIsNotSentRatherThanUnknown) {
  const struct {
    const char* what;
    int market;
    const wchar_t* code;
  } cases[] = {{"no code", 1, L""}, {"a market the broker does not trade", 3, L"005930"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TradeOrderArgs_s args;
    args.market = c.market;
    args.account = &agent_->m_accountRecord;
    args.side = 1;
    args.code = c.code;
    args.quantity = 1;
    TradeOrderResult_s result;
    EXPECT_EQ(engine_->OrderDesk().SendTradeOrder(curl_, args, &result), kAgentOrderNotAvailable);
    EXPECT_EQ(result.outcome, OrderOutcome::kNotSent);
    EXPECT_EQ(result.success, 0);
  }
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);
}

TEST_F(OrderSenderTest, ASplitPartIsCutByThePerOrderLimitAndTheCutComesBack) {
  engine_->Options().per_order_limit = 50000;
  UserOrder_s order = Buy(L"005930", 10);
  order.splitPart = true;
  order.price = 10000;  // 10 x 10,000 is above the 50,000 limit: 5 shares go out
  const UserOrderReply_s reply = SendAndWait(order);
  EXPECT_EQ(reply.outcome, OrderOutcome::kPlaced);
  EXPECT_DOUBLE_EQ(reply.cut, 5);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1);
}

// A user's order goes out at the price type the user chose, whether it is the first part or a
// later part of a split: a limit order at its price, a market order without one, whatever price
// came with it. The history row records the price that went out (the stock's own price for a
// market order). A limit order without a price reaches no broker.
TEST_F(OrderSenderTest, AnOrderGoesOutAtItsPriceTypeAndItsHistoryRecordsWhatWasSent) {
  double stockPrice = 0;
  {
    orv::win::CSingleLock lock(&engine_->ViewLock(), TRUE);
    stockPrice = engine_->Stocks().FindStockByCode(1, L"005930", nullptr, true, nullptr)->cur_price;
  }
  const struct {
    const char* what;
    bool splitPart;
    int priceType;
    double price;
    const char* body;  // what the order body names
    double recorded;   // the history row's price
  } cases[] = {
      {"limit", false, kOrderPriceLimit, 9500, "\"OrdPrc\":9500,", 9500},
      {"limit, a split part", true, kOrderPriceLimit, 9500, "\"OrdPrc\":9500,", 9500},
      {"market", false, kOrderPriceMarket, 0, "\"OrdPrc\":0,", stockPrice},
      {"market with a price beside it", true, kOrderPriceMarket, 9500, "\"OrdPrc\":0,", stockPrice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UserOrder_s order = Buy(L"005930", 2);
    order.splitPart = c.splitPart;
    order.priceType = c.priceType;
    order.price = c.price;
    const size_t rows = window_.historyRows.size();
    EXPECT_EQ(SendAndWait(order).outcome, OrderOutcome::kPlaced);
    const auto sent = broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
    ASSERT_FALSE(sent.empty());
    const std::string type =
        c.priceType == kOrderPriceLimit ? "\"OrdprcPtnCode\":\"00\"" : "\"OrdprcPtnCode\":\"03\"";
    EXPECT_NE(sent.back().body.find(type), std::string::npos) << sent.back().body;
    EXPECT_NE(sent.back().body.find(c.body), std::string::npos) << sent.back().body;
    ASSERT_EQ(window_.historyRows.size(), rows + 1);
    EXPECT_DOUBLE_EQ(window_.historyRows.back().price, c.recorded);
  }
  const int received = broker_.peer.OrdersReceived();
  UserOrder_s unpriced = Buy(L"005930", 2);
  unpriced.priceType = kOrderPriceLimit;
  const UserOrderReply_s reply = SendAndWait(unpriced);
  EXPECT_EQ(reply.outcome, OrderOutcome::kNotSent);
  EXPECT_EQ(reply.result, kOrderRefused);
  EXPECT_EQ(broker_.peer.OrdersReceived(), received);
}

// Every part of a buy of a US stock goes to the US market, a later part of a split as the first.
TEST_F(OrderSenderTest, EveryPartOfAUsBuyGoesToTheUsMarket) {
  {
    orv::win::CSingleLock lock(&engine_->ViewLock(), TRUE);
    engine_->Stocks().AddMasterStock(2, L"AAPL", L"애플", 2, 0, 'N', 0, 190, 0, 0);
  }
  const std::wstring account = agent_->m_accountRecord.label;
  for (bool splitPart : {false, true}) {
    SCOPED_TRACE(splitPart ? "a later part" : "the first part");
    UserOrder_s order = Buy(L"AAPL", 3);
    order.market = 2;
    order.account = account;
    order.splitPart = splitPart;
    EXPECT_EQ(SendAndWait(order).outcome, OrderOutcome::kPlaced);
  }
  const auto overseas = broker_.peer.RequestsTo(DbBrokerPeer::kOverseasOrderPath);
  ASSERT_EQ(overseas.size(), 2u);
  for (const auto& request : overseas)
    EXPECT_NE(request.body.find("\"AstkIsuNo\": \"AAPL\""), std::string::npos) << request.body;
  EXPECT_TRUE(broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).empty());
}

// The order dialog's split order over the order worker and the broker: the test's thread is
// the user-interface thread, on which the worker's replies run.
class SenderDesk : public IOrderDesk {
 public:
  explicit SenderDesk(COrderSender& sender) : sender_(sender) {}

  OrderStock_s FindStock(int market, const std::wstring& text) override {
    OrderStock_s stock;
    stock.found = market == 1 && text == L"005930";
    stock.market = 1;
    stock.code = L"005930";
    stock.name = L"삼성전자";
    stock.price = 10000;
    return stock;
  }
  double StockPrice(int, const std::wstring&) override { return 10000; }
  bool HasAccount(const std::wstring&) override { return true; }
  bool SimulationRunning() override { return false; }
  void StopSimulation() override {}
  double SplitBuyAmountWon() override { return 20000; }  // two shares a part
  double WonPerPriceUnit(int, const std::wstring&) override { return 1; }
  double PerOrderLimitWon() override { return 0; }
  bool SendOrder(const OrderSend_s& order, std::function<void(const OrderReply_s&)> done) override {
    UserOrder_s user;  // no account label: the market's default broker account
    user.market = order.market;
    user.code = order.code;
    user.side = order.side;
    user.credit = order.credit;
    user.quantity = order.quantity;
    user.price = order.price;
    user.splitPart = order.splitPart;
    user.stop = order.stop;
    return sender_.Send(user, [this, done](const UserOrderReply_s& r) {
      if (r.withdrawn) ++withdrawn;
      OrderReply_s reply;
      reply.result = r.result;
      reply.success = r.success;
      reply.message = r.message;
      reply.kind = r.outcome == OrderOutcome::kPlaced    ? OrderReplyKind::kPlaced
                   : r.outcome == OrderOutcome::kRefused ? OrderReplyKind::kRefused
                   : r.outcome == OrderOutcome::kUnknown ? OrderReplyKind::kUnknown
                                                         : OrderReplyKind::kNotSent;
      std::lock_guard<std::mutex> lock(mutex_);
      replies_.push_back([done, reply] { done(reply); });
      arrived_.notify_all();
    });
  }
  void AddLogLine(const std::wstring& line) override { log.push_back(line); }
  int Box(const std::wstring&, const std::wstring&, unsigned) override { return kBoxAnswerYes; }
  void ShowStatus(const std::wstring& text, uint32_t, uint32_t) override { status = text; }

  // Runs the next reply on this thread once it has come; false when none came in time.
  bool RunNextReply() {
    std::function<void()> reply;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return !replies_.empty(); }))
        return false;
      reply = std::move(replies_.front());
      replies_.pop_front();
    }
    reply();
    return true;
  }

  std::vector<std::wstring> log;
  std::wstring status;
  std::atomic<int> withdrawn{0};  // orders the worker answered as withdrawn, nothing sent

 private:
  COrderSender& sender_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> replies_;
};

// A split buy of 6 shares in parts of 2, whose second part meets each kind of broker reply.
// An outcome the program cannot read is the dialog's "미확인" with its own result line, and a
// refusal is told with the broker's code; either way that part is not sent again, no further
// part goes out, and the status never says "회 완료".
TEST_F(OrderSenderTest, ASplitPartWithAnUnreadableReplyIsToldUnknownAndNothingFollows) {
  struct Case {
    const char* name;
    Fault fault;
    bool unknown;
  };
  const Case cases[] = {
      {"answered", Fault::kNone, false},
      {"refused", Fault::kNotAccepted, false},
      {"reset before the reply", Fault::kReset, true},
      {"time-out", Fault::kTimeout, true},
      {"HTTP 500 page", Fault::kServerError, true},
      {"reply cut short", Fault::kCutReply, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderDesk desk(*sender_);
    COrderEntry entry(desk);
    const int receivedBefore = broker_.peer.OrdersReceived();
    broker_.peer.QueueOrderFaults({Fault::kNone, c.fault}, "00001");
    OrderForm_s form;
    form.account = L"default";
    form.code = L"005930";
    form.quantity = L"6";
    ASSERT_TRUE(entry.PlaceOrder(form, 1, 5, false));
    ASSERT_TRUE(desk.RunNextReply());
    ASSERT_EQ(entry.OrderQuantity(), 4) << "the first part was placed";
    for (int i = 0; i < 5; ++i) entry.OnTimer();
    ASSERT_TRUE(desk.RunNextReply()) << "the second part was not answered";
    EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, 2);
    ASSERT_FALSE(desk.log.empty());
    const bool refused = c.fault == Fault::kNotAccepted;
    if (c.unknown) {
      EXPECT_EQ(desk.log.back().rfind(L"주문 결과[미확인]:", 0), 0u) << WideToUtf8(desk.log.back());
      EXPECT_NE(desk.log.back().find(L"삼성전자(005930) 2주"), std::wstring::npos);
      EXPECT_EQ(desk.status, L"2회째 주문 결과 미확인(005930)");
      EXPECT_EQ(entry.Countdown(), 0);
    } else if (refused) {
      EXPECT_EQ(desk.log.back().rfind(L"주문 결과[실패]:", 0), 0u) << WideToUtf8(desk.log.back());
      EXPECT_NE(desk.log.back().find(L"삼성전자(005930) 2주"), std::wstring::npos);
      EXPECT_EQ(desk.status, L"2회째 주문 거부로 분할 중지(005930)");
      EXPECT_EQ(entry.Countdown(), 0);
    } else {
      EXPECT_EQ(desk.log.size(), 1u) << "only the first part's line";
      EXPECT_EQ(entry.Countdown(), 5);
    }
    // What follows: the placed order runs to its end; after a refused or unknown part nothing
    // goes out at all.
    while (entry.Countdown() > 0) {
      for (int i = 0; i < 5; ++i) entry.OnTimer();
      ASSERT_TRUE(desk.RunNextReply());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, c.unknown || refused ? 2 : 3);
    EXPECT_EQ(desk.status.find(L"회 완료") != std::wstring::npos, !c.unknown && !refused)
        << WideToUtf8(desk.status);
  }
}

// Two order forms share the order worker. Form A's order is at the broker, its reply held; a
// part of form B's split order waits in the worker's queue behind it. B's 주문 중지, answered
// yes (or B going away), pulls that part: once A's reply is in and the worker reaches B's part,
// nothing of B reaches the broker, B says it stopped, and no later part of B follows.
TEST_F(OrderSenderTest, AStoppedSplitsPartWaitingBehindAnotherFormsOrderNeverGoesOut) {
  // A's reply is held as long as the test needs: no time-out meanwhile.
  static_cast<CDbSecuAgent*>(agent_)->SetRequestTimeout(30000);
  struct Case {
    const char* name;
    bool laterPart;  // B's second part waits; else its first
    bool formGoes;   // B goes instead of being stopped
  };
  const Case cases[] = {
      {"the first part waits", false, false},
      {"a later part waits", true, false},
      {"the form goes while its part waits", true, true},
  };
  auto split = [] {
    OrderForm_s form;
    form.account = L"default";
    form.code = L"005930";
    form.quantity = L"6";  // three parts of two shares
    return form;
  };
  auto receivedReaches = [this](int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (broker_.peer.OrdersReceived() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderDesk deskA(*sender_);
    SenderDesk deskB(*sender_);
    COrderEntry formA(deskA);
    auto formB = std::make_unique<COrderEntry>(deskB);
    int received = broker_.peer.OrdersReceived();
    if (c.laterPart) {
      ASSERT_TRUE(formB->PlaceOrder(split(), 1, 5, false));
      ASSERT_TRUE(deskB.RunNextReply());
      ASSERT_EQ(formB->OrderQuantity(), 4) << "B's first part was placed";
      ++received;
    }

    broker_.peer.HoldOrderReplies();
    OrderForm_s once = split();
    once.quantity = L"1";
    ASSERT_TRUE(formA.PlaceOrder(once, 1, 0, false));
    ASSERT_TRUE(receivedReaches(received + 1)) << "A's order did not reach the broker";
    // B's part goes to the worker, which is out with A's order.
    if (c.laterPart) {
      for (int i = 0; i < 5; ++i) formB->OnTimer();
      ASSERT_EQ(formB->Countdown(), 0) << "B's second part was not handed over";
    } else {
      ASSERT_TRUE(formB->PlaceOrder(split(), 1, 5, false));
    }
    if (c.formGoes) {
      formB.reset();
    } else {
      formB->OnCancel();  // the desk answers yes
      EXPECT_TRUE(formB->Cancelled());
      EXPECT_EQ(deskB.status, L"*취소됨*");
    }

    broker_.peer.ReleaseOrderReplies();
    ASSERT_TRUE(deskA.RunNextReply());
    EXPECT_NE(deskA.log.back().find(L"주문 결과[성공]"), std::wstring::npos)
        << WideToUtf8(deskA.log.back());
    // The worker reaches B's part: it answers it withdrawn, and sends nothing.
    ASSERT_TRUE(deskB.RunNextReply());
    EXPECT_EQ(deskB.withdrawn.load(), 1);
    EXPECT_EQ(broker_.peer.OrdersReceived(), received + 1) << "B's stopped part reached the broker";
    if (!c.formGoes) {
      EXPECT_EQ(deskB.status, L"*취소됨*");
      ASSERT_FALSE(deskB.log.empty());
      EXPECT_EQ(deskB.log.back().rfind(L"주문 결과[실패]:-998", 0), 0u)
          << WideToUtf8(deskB.log.back());
      EXPECT_NE(deskB.log.back().find(L"삼성전자(005930) 2주"), std::wstring::npos);
      EXPECT_EQ(formB->OrderQuantity(), c.laterPart ? 4 : 6) << "the pulled part was not ordered";
      for (int i = 0; i < 30; ++i) formB->OnTimer();
    }
    // Nothing of B follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(broker_.peer.OrdersReceived(), received + 1);
    if (formB) {
      EXPECT_EQ(deskB.status, L"*취소됨*");
    }
  }
}

// A DB agent whose token a failing renewal drops while one of its orders is made ready: after
// the order's own look at the token, before its request goes out.
class TokenDroppedWhileOrdering : public CDbSecuAgent {
 public:
  using CDbSecuAgent::CDbSecuAgent;

 protected:
  std::string DomesticOrderBody(const char* code, uint8_t exchange, int side, double qty,
                                double price, int creditFlag, int priceType, int condition,
                                int loanDate, int creditKind) const override {
    // The account worker's renewal fails meanwhile, and its log-in drops the token.
    const_cast<TokenDroppedWhileOrdering*>(this)->DropToken();
    return CDbSecuAgent::DomesticOrderBody(code, exchange, side, qty, price, creditFlag, priceType,
                                           condition, loanDate, creditKind);
  }
};

// The order whose token went between the agent's look at it and the send reached no broker: it
// is reported as not sent, not as of unknown outcome (which would hold the shares as perhaps
// sold until a balance read).
TEST_F(OrderSenderTest, AnOrderWhoseTokenIsDroppedBeforeItGoesOutIsNotSent) {
  TokenDroppedWhileOrdering agent(kMarketDomestic, L"DB", '1', kDbBrokerId, 9, 1, 1500.0, 40);
  agent.SetCaCertPemFilePath(engine_->CaCertPath().c_str());
  ASSERT_EQ(agent.LoginA(nullptr, "11112222", "key", "secret", nullptr, nullptr, 0), 1);
  agent.m_accountRecord.agent = &agent;
  TradeOrderArgs_s args;
  args.market = 1;
  args.account = &agent.m_accountRecord;
  args.side = 2;
  args.code = L"005930";
  args.quantity = 3;
  TradeOrderResult_s result;
  EXPECT_EQ(engine_->OrderDesk().SendTradeOrder(curl_, args, &result), kAgentOrderNotAvailable);
  EXPECT_EQ(result.outcome, OrderOutcome::kNotSent);
  EXPECT_EQ(result.success, 0);
  EXPECT_NE(WideToUtf8(result.message).find(kNoTokenText), std::string::npos)
      << WideToUtf8(result.message);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);
}

}  // namespace

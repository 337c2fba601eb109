// A sale goes to the broker once. The engine's own steps (balance read, quote application
// with the rule check, sell pass) run against a DB broker peer that executes each order and
// then fails its reply in one way or another; whatever the reply, the broker executes each
// sale exactly once, whole or split, across a restart too.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::DbBrokerPeer;
using Fault = orv::test::DbBrokerPeer::OrderFault;

constexpr int kQuotePasses = 100;  // one a second
constexpr int kAccountEveryPasses = 30;

// One running program: its window, engine and DB agent.
struct Program {
  FakeEngineWindow window;
  std::unique_ptr<CPelomarEngine> engine;
  CStockAgentBase* agent = nullptr;
  CURL* curl = nullptr;
  ~Program() {
    engine.reset();
    if (curl) curl_easy_cleanup(curl);
  }
};

class OrderOnce : public ::testing::Test {
 protected:
  OrderOnce() : clock_(1000000), scoped_(clock_), broker_(true) { login_.nUserIdx = 77; }
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    // 10 shares bought at 10,000 now at 9,000: -10 %, below the stop-loss of -3 %.
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}});
  }

  // Starts a program on the folder's data.db and reads the balance once. With `split` above
  // 0 every holding sells that many shares an order.
  std::unique_ptr<Program> Start(double split = 0) {
    auto program = std::make_unique<Program>();
    program->engine = std::make_unique<CPelomarEngine>(&program->window);
    CPelomarEngine& e = *program->engine;
    stock_option_s& options = e.Options();
    options.buy_fee_domestic = options.sell_fee_domestic = options.tax_rate = 0;
    options.steps[0] = -3;  // stop-loss rate
    e.CreateEvents();
    broker_.Prepare(e);
    e.Logs().SetLogFolder(broker_.folder.WidePath());
    e.Clock().PublishLogin(&login_);
    e.Clock().PublishRunSetting(&run_);
    e.Clock().m_signedInUser.store(login_.nUserIdx);
    EXPECT_EQ(e.OrderDesk().OpenDataDb(broker_.folder.Path() + "data.db"), 1);
    program->agent = e.BrokerLogins().GetStockAgent(1, 11, 1, nullptr, L"DB");
    int code = 0;
    wchar_t error[256]{};
    EXPECT_EQ(program->agent->LoginA(nullptr, "11112222", "key", "secret", &code, error, 256), 1);
    program->agent->m_accountRecord.agent = program->agent;
    // The peer's time-out fault answers after 3 s: the order waits 1 s.
    static_cast<CDbSecuAgent*>(program->agent)->SetRequestTimeout(1000);
    e.Quotes().SetPolling(true);
    program->curl = curl_easy_init();
    AccountStep(*program);
    orv::test::StartWatchOfHoldings(e);
    if (split > 0) {
      orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
      for (const auto& entry : e.Stocks().Holdings()) entry.first->sell_split_qty = split;
    }
    return program;
  }

  void AccountStep(Program& program) {
    program.engine->ResetWorkEvent(EngineWorker::kAccount);
    int changes = 0;
    program.engine->AccountStep(program.curl, 0, &changes);
  }

  // What the workers do, a second at a time: the quote pass's rule check, the sell pass
  // when something was queued, the account step every 30 s and whenever it is asked for.
  void Run(Program& program, int passes) {
    CPelomarEngine& e = *program.engine;
    for (int i = 0; i < passes; ++i) {
      clock_.Advance(1000);
      e.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
      bool queued = false;
      {
        orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
        queued = !e.OrderQueue().empty();
      }
      if (queued) e.RunSellPass(program.curl);
      if (e.WorkEvent(EngineWorker::kAccount)->IsSet() || i % kAccountEveryPasses == 0)
        AccountStep(program);
    }
  }

  // A program whose sale of 4 the broker executes and whose reply it cuts: the sale is stored as
  // open with its outcome unknown when the program ends. Gives the holding's two key forms.
  void LeaveAnUnknownSaleOpen(std::string* agentKey, std::string* accountKey) {
    broker_.peer.QueueOrderFaults({Fault::kReset});
    auto first = Start(4);
    Run(*first, 3);
    ASSERT_EQ(broker_.peer.OrdersExecuted(), 1);
    orv::win::CSingleLock lock(&first->engine->ViewLock(), TRUE);
    ASSERT_EQ(first->engine->Stocks().Holdings().size(), 1u);
    const StockTrade_s& holding = *first->engine->Stocks().Holdings().begin()->first;
    *agentKey = COrderDesk::AgentOpenOrderKey(holding);
    *accountKey = COrderDesk::OpenOrderKey(holding);
  }

  // The keys of the open orders stored in the folder's data.db, read through a connection of
  // the test's own.
  std::vector<std::string> StoredOpenOrderKeys() {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((broker_.folder.Path() + "data.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT order_key FROM WX_STOCK_ORDER_OPEN", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return keys;
  }
  void ExecOnDataDb(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((broker_.folder.Path() + "data.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // The stored open order as the previous version filed it: under `key`, its agent's.
  void FileStoredOpenOrderUnder(const std::string& key) {
    ExecOnDataDb("UPDATE WX_STOCK_ORDER_OPEN SET order_key = '" + key + "'");
  }

  // The user sells `quantity` Samsung shares at the market, through the order worker's step.
  static void SellByHand(Program& program, double quantity) {
    UserOrder_s sale;
    sale.account = program.agent->m_accountRecord.label;
    sale.code = L"005930";
    sale.side = 2;
    sale.quantity = quantity;
    COrderSender sender(*program.engine);
    ASSERT_EQ(sender.Place(program.curl, sale).outcome, OrderOutcome::kPlaced);
  }

  // A hundred seconds of passes: the stop-loss sells what the one earlier sale left, once, and
  // the stored open orders are all settled.
  void ExpectTheRestSoldOnce(Program& program) {
    Run(program, kQuotePasses);
    EXPECT_EQ(broker_.peer.OrdersReceived(), 2);
    EXPECT_EQ(broker_.peer.OrdersExecuted(), 2);
    EXPECT_DOUBLE_EQ(PeerHolds(), 0);
    EXPECT_TRUE(StoredOpenOrderKeys().empty());
  }

  double PeerHolds() {
    double held = 0;
    for (const auto& row : broker_.peer.DomesticHoldings()) held += row.balanceQty;
    return held;
  }
  static bool Logged(Program& program, const std::wstring& prefix) {
    for (const auto& line : program.window.Logs())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup broker_;
  login_info_s login_;
  app_run_setting_s run_;
};

struct FaultCase {
  const char* name;
  Fault fault;
  bool unknown;  // the engine cannot read the outcome
};

const FaultCase kFaults[] = {
    {"answered", Fault::kNone, false},           {"reset before the reply", Fault::kReset, true},
    {"time-out", Fault::kTimeout, true},         {"HTTP 500 page", Fault::kServerError, true},
    {"reply cut short", Fault::kCutReply, true}, {"JSON cut short", Fault::kCutJson, true},
};

TEST_F(OrderOnce, EverySaleIsExecutedOnceWhateverBecomesOfItsReply) {
  struct Sale {
    double split;
    int orders;  // sales 10 shares take
  };
  for (const FaultCase& c : kFaults) {
    for (const Sale sale : {Sale{0, 1}, Sale{4, 3}}) {
      SCOPED_TRACE(std::string(c.name) + (sale.split > 0 ? ", split" : ", whole"));
      broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}});
      const int executedBefore = broker_.peer.OrdersExecuted();
      const int receivedBefore = broker_.peer.OrdersReceived();
      // Every order of the sale meets the fault.
      broker_.peer.QueueOrderFaults(std::vector<Fault>(sale.orders, c.fault));
      auto program = Start(sale.split);
      Run(*program, kQuotePasses);

      EXPECT_EQ(broker_.peer.OrdersExecuted() - executedBefore, sale.orders);
      EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, sale.orders)
          << "no order was sent again";
      EXPECT_DOUBLE_EQ(PeerHolds(), 0);
      EXPECT_EQ(Logged(*program, L"▶ 주문 결과 미확인 [005930]"), c.unknown);
      EXPECT_TRUE(Logged(*program, L"▶ 주문 확인 [005930]"));
      // Every order's trading-log line carries the order code (10) in 결과코드, after the
      // stock's code, name and the order number.
      const std::string trading = ReadBytes(program->engine->Logs().GetTradingLogPath());
      EXPECT_TRUE(std::regex_search(trading, std::regex(",005930,[^,\n]*,[^,\n]*,10,"))) << trading;
      if (c.unknown) {
        EXPECT_FALSE(Logged(*program, L"trade (bSuccess=1")) << "never reported as placed";
        EXPECT_NE(ReadBytes(program->engine->Logs().GetTradingLogPath()).find("주문 결과 미확인"),
                  std::string::npos);
      }
      {
        orv::win::CSingleLock lock(&program->engine->ViewLock(), TRUE);
        EXPECT_TRUE(program->engine->Stocks().Holdings().empty());
      }
    }
  }
}

// A placed sale holds its holding until the broker's balance shows it: the balance read
// right after the sale that still lists the shares does not make them sellable again.
TEST_F(OrderOnce, ABalanceThatLagsBehindThePlacedSaleSellsNothingTwice) {
  auto program = Start();
  broker_.peer.SetRawReply(
      DbBrokerPeer::kDomesticBalancePath,
      DbBrokerPeer::DomesticBalanceBody({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}}));
  Run(*program, 8);  // the sale, and the sold-out refresh that still lists all 10 shares
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1);
  broker_.peer.ClearReply(DbBrokerPeer::kDomesticBalancePath);
  Run(*program, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 1);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
}

// A sale the user placed by hand holds its own shares: a balance read that still lists them
// does not let the stop-loss sell them again, and the stop-loss sells the 6 others at once;
// once the broker's balance shows both sales, nothing more is sold.
TEST_F(OrderOnce, AManualSaleHoldsItsOwnSharesUntilTheBalanceShowsIt) {
  auto program = Start();
  ASSERT_NO_FATAL_FAILURE(SellByHand(*program, 4));
  ASSERT_DOUBLE_EQ(PeerHolds(), 6);
  broker_.peer.SetRawReply(
      DbBrokerPeer::kDomesticBalancePath,
      DbBrokerPeer::DomesticBalanceBody({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}}));
  Run(*program, 8);  // the stop-loss, and a balance read that still lists all 10 shares
  const auto orders = broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
  ASSERT_EQ(broker_.peer.OrdersReceived(), 2);
  EXPECT_NE(orders.back().body.find("\"OrdQty\":6"), std::string::npos)
      << "the stop-loss sells the shares the hand sale leaves: " << orders.back().body;
  broker_.peer.ClearReply(DbBrokerPeer::kDomesticBalancePath);
  Run(*program, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 2);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 2);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
}

// A sale placed by hand is stored beside the holding's key with a mark of its own: the next start
// still leaves its 4 shares out of the stop-loss's sale while the balance lists them, and the
// read that shows it executed removes its row.
TEST_F(OrderOnce, AHandSaleHoldsItsOwnSharesAfterARestart) {
  std::string key;
  {
    auto first = Start();
    ASSERT_NO_FATAL_FAILURE(SellByHand(*first, 4));
    orv::win::CSingleLock lock(&first->engine->ViewLock(), TRUE);
    ASSERT_EQ(first->engine->Stocks().Holdings().size(), 1u);
    key = COrderDesk::OpenOrderKey(*first->engine->Stocks().Holdings().begin()->first);
  }
  ASSERT_EQ(StoredOpenOrderKeys(), std::vector<std::string>{key + "|hand"});
  // The balance still lists the 4 shares sold by hand.
  broker_.peer.SetRawReply(
      DbBrokerPeer::kDomesticBalancePath,
      DbBrokerPeer::DomesticBalanceBody({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}}));
  auto second = Start();
  Run(*second, 8);
  const auto orders = broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
  ASSERT_EQ(broker_.peer.OrdersReceived(), 2);
  EXPECT_NE(orders.back().body.find("\"OrdQty\":6"), std::string::npos) << orders.back().body;
  broker_.peer.ClearReply(DbBrokerPeer::kDomesticBalancePath);
  ExpectTheRestSoldOnce(*second);
}

// The next start's first balance reads fail (the broker answers an error page): no read named
// the account's holdings, so none shows the stored sale's shares gone. Its row stays and holds
// them until a read lists them; then the stop-loss sells only the 6 the sale left.
TEST_F(OrderOnce, AFailedFirstReadAfterARestartSettlesNoStoredSale) {
  std::string agentKey, accountKey;
  LeaveAnUnknownSaleOpen(&agentKey, &accountKey);
  ASSERT_EQ(StoredOpenOrderKeys(), std::vector<std::string>{accountKey});
  broker_.peer.SetRawReply(DbBrokerPeer::kDomesticBalancePath, "<html>500</html>", "text/html");
  auto second = Start();
  clock_.Advance(15000);
  AccountStep(*second);
  EXPECT_EQ(StoredOpenOrderKeys(), std::vector<std::string>{accountKey});
  EXPECT_FALSE(Logged(*second, L"▶ 주문 확인 [005930]"));
  {
    orv::win::CSingleLock lock(&second->engine->ViewLock(), TRUE);
    EXPECT_TRUE(second->engine->Orders().HasOpen(accountKey));
  }
  broker_.peer.ClearReply(DbBrokerPeer::kDomesticBalancePath);
  AccountStep(*second);
  // The holding is listed now: the user's watch of it starts.
  orv::test::StartWatchOfHoldings(*second->engine);
  ExpectTheRestSoldOnce(*second);
}

// The order whose reply was lost is in data.db: the next start holds the holding until the
// balance settles it, then sells only what is left.
TEST_F(OrderOnce, ARestartAfterAnUnknownOutcomeKeepsTheSaleOnce) {
  broker_.peer.QueueOrderFaults({Fault::kReset});
  {
    auto first = Start(4);
    Run(*first, 3);
    ASSERT_EQ(broker_.peer.OrdersExecuted(), 1);
    EXPECT_TRUE(Logged(*first, L"▶ 주문 결과 미확인 [005930] 4주"));
  }
  auto second = Start(4);
  Run(*second, 5);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "held until the balance settles the order";
  Run(*second, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 3);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 3);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
  auto third = Start();
  Run(*third, 30);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 3) << "nothing left to settle or sell";
}

// An open order stored under the key of the agent that read the holding (as a copy read
// without its account number files it, and as earlier versions stored every order) is the
// account's once a read names the account: the next start holds the holding until the balance
// settles the order, and the stored row follows the order to the account's key.
TEST_F(OrderOnce, AnOpenOrderStoredUnderTheAgentsKeyHoldsTheAccountsSharesAfterARestart) {
  std::string agentKey, accountKey;
  ASSERT_NO_FATAL_FAILURE(LeaveAnUnknownSaleOpen(&agentKey, &accountKey));
  ASSERT_NE(agentKey, accountKey) << "the balance names the account";
  const auto storedKeys = [&] { return StoredOpenOrderKeys(); };
  ASSERT_EQ(storedKeys(), std::vector<std::string>{accountKey});
  FileStoredOpenOrderUnder(agentKey);
  auto second = Start(4);
  Run(*second, 5);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "held until the balance settles the order";
  EXPECT_EQ(storedKeys(), std::vector<std::string>{accountKey});
  Run(*second, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 3);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 3);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
  EXPECT_TRUE(storedKeys().empty());
}

// The stored row of such an order moves to the account's key in one transaction, the new row
// written before the old one goes: when the table refuses the new row, the old one stays (and
// still holds the shares after a restart), and the next settling moves it. Read from data.db.
TEST_F(OrderOnce, AStoredOpenOrderMovesToItsAccountsKeyWholeOrNotAtAll) {
  std::string agentKey, accountKey;
  ASSERT_NO_FATAL_FAILURE(LeaveAnUnknownSaleOpen(&agentKey, &accountKey));
  FileStoredOpenOrderUnder(agentKey);
  ExecOnDataDb(
      "CREATE TRIGGER refuse_account_key BEFORE INSERT ON WX_STOCK_ORDER_OPEN WHEN "
      "NEW.order_key = '" +
      accountKey + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto second = Start(4);
  EXPECT_EQ(StoredOpenOrderKeys(), std::vector<std::string>{agentKey})
      << "the refused move left the old row";
  ExecOnDataDb("DROP TRIGGER refuse_account_key");
  AccountStep(*second);
  EXPECT_EQ(StoredOpenOrderKeys(), std::vector<std::string>{accountKey});
  Run(*second, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 3);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
  EXPECT_TRUE(StoredOpenOrderKeys().empty());
}

// An earlier version stored the open order under the account as the user typed it into the
// slot ("1111-2222"): after a restart the order still holds the account's shares until the
// balance settles it, and its row moves to the account's key.
TEST_F(OrderOnce, AnOpenOrderStoredUnderTheAccountAsTypedHoldsTheSharesAfterARestart) {
  std::string agentKey, accountKey;
  ASSERT_NO_FATAL_FAILURE(LeaveAnUnknownSaleOpen(&agentKey, &accountKey));
  std::string typed = accountKey;
  ASSERT_NE(typed.find("@11112222|"), std::string::npos) << typed;
  typed.replace(typed.find("@11112222|"), 10, "@1111-2222|");
  FileStoredOpenOrderUnder(typed);
  auto second = Start(4);
  Run(*second, 5);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "held until the balance settles the order";
  Run(*second, kQuotePasses);
  EXPECT_EQ(broker_.peer.OrdersExecuted(), 3);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
  EXPECT_TRUE(StoredOpenOrderKeys().empty());
}

// A sale its agent sent while a balance read was naming the account for the first time is
// filed under the agent's key until the next merge moves it: meanwhile it holds the shares back
// as well, from the rule check and from the sell pass.
TEST_F(OrderOnce, ASaleStillFiledUnderTheAgentsKeyHoldsTheSharesBack) {
  auto program = Start();
  CPelomarEngine& e = *program->engine;
  OpenOrder_s open;
  {
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    ASSERT_EQ(e.Stocks().Holdings().size(), 1u);
    const StockTrade_s& holding = *e.Stocks().Holdings().begin()->first;
    ASSERT_FALSE(holding.account_number.empty());
    open.key = COrderDesk::AgentOpenOrderKey(holding);
  }
  open.code = "005930";
  open.side = 2;
  open.quantity = 10;
  open.heldBefore = 10;
  open.unknown = 1;
  open.sentMs = COrderDesk::WallClockMs();
  e.OrderDesk().HoldUserOrder(open);
  Run(*program, 1);  // the quote pass and the sell pass come before the account step
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0) << "the open sale held nothing back";
}

// The broker's "not accepted, send again" codes (8819, 2297) are a refusal like any other to
// the order routine: the sale goes out once and is not sent again after a pause; the rules
// decide the sale again on their own later.
TEST_F(OrderOnce, TheBrokersSendAgainCodeIsNotSentAgainByTheOrderRoutine) {
  const char* const codes[] = {"08819", "02297", "02110"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 9000}});
    auto program = Start();
    broker_.peer.QueueOrderFaults({Fault::kNotAccepted, Fault::kNotAccepted}, code);
    const int receivedBefore = broker_.peer.OrdersReceived();
    const int executedBefore = broker_.peer.OrdersExecuted();
    const uint64_t sleptBefore = clock_.SleptMs();
    Run(*program, 1);
    EXPECT_EQ(broker_.peer.OrdersReceived() - receivedBefore, 1) << "sent again";
    EXPECT_EQ(broker_.peer.OrdersExecuted() - executedBefore, 0);
    EXPECT_FALSE(Logged(*program, L"주문 재전송"));
    EXPECT_LT(clock_.SleptMs() - sleptBefore, 1000u) << "the pass waited to send it again";
    EXPECT_FALSE(Logged(*program, L"▶ 주문 결과 미확인")) << "a refusal is an answer";
    broker_.peer.QueueOrderFaults({});
    Run(*program, kQuotePasses);  // a refused sale is tried again by the rules, not resent
    EXPECT_DOUBLE_EQ(PeerHolds(), 0);
  }
}

// The account step may free a holding while its order is out (the broker no longer lists the
// shares): the sell pass finishes from its snapshot and never touches the freed holding
// (AddressSanitizer builds see any access).
TEST_F(OrderOnce, AHoldingFreedWhileItsOrderIsOutIsNeverTouched) {
  auto program = Start();
  CPelomarEngine& e = *program->engine;
  static_cast<CDbSecuAgent*>(program->agent)->SetRequestTimeout(10000);
  // A slow reply, well within the time-out.
  broker_.peer.QueueOrderFaults({Fault::kTimeout}, "", std::chrono::milliseconds(1500));
  clock_.Advance(1000);
  e.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
  int placed = -1;
  std::thread pass([&] { placed = e.RunSellPass(program->curl); });
  for (int i = 0; i < 500 && broker_.peer.OrdersReceived() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  CURL* accountCurl = curl_easy_init();
  int changes = 0;
  e.AccountStep(accountCurl, 0, &changes);
  bool freed = false;
  {
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    freed = e.Stocks().Holdings().empty();
  }
  pass.join();
  curl_easy_cleanup(accountCurl);
  EXPECT_TRUE(freed) << "the holding was freed while its order was out";
  EXPECT_EQ(placed, 1);
  EXPECT_TRUE(Logged(*program, L"trade (bSuccess=1, remainCnt=10.000000) nErrorCode=0"));
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1);
  Run(*program, 40);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1);
}

// The unknown outcome is logged in the user's language.
TEST_F(OrderOnce, UnknownOutcomesAreLoggedInEnglishForEnglishUsers) {
  run_.byLanguage = 1;
  broker_.peer.QueueOrderFaults({Fault::kServerError});
  auto program = Start();
  Run(*program, 2);
  EXPECT_TRUE(Logged(*program, L"▶ Order outcome unknown [005930] 10 shares"));
  EXPECT_TRUE(Logged(*program,
                     L"trade (bSuccess=0, remainCnt=10.000000) nErrorCode=-1 / Order "
                     L"outcome unknown (the balance settles it): HTTP 500"));
}

// What automatic sales sell: each a whole split, the sell ratio's share kept, and a step's
// sale limit counted once per sale. The user's switches go through the engine's own bulk
// settings; the workers' steps run as in the tests above.
class AutomaticSales : public OrderOnce {
 protected:
  static std::vector<HoldingKey_s> Keys(CPelomarEngine& e) {
    std::vector<HoldingKey_s> keys;
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    for (const auto& entry : e.Stocks().Holdings())
      keys.push_back({entry.first->account_no, entry.first->code, entry.first->holding_kind});
    return keys;
  }
  // The quantity of each order the broker received.
  std::vector<double> OrderedQuantities() {
    std::vector<double> quantities;
    for (const auto& request : broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath)) {
      const size_t at = request.body.find("\"OrdQty\":");
      quantities.push_back(at == std::string::npos ? -1 : std::atof(request.body.c_str() + at + 9));
    }
    return quantities;
  }
  // A holding of `qty` shares bought at `avg` and now at `price`, held and watched; the quote
  // passes then see the price fall to `fallen`.
  std::unique_ptr<Program> StartAt(double qty, double avg, double price, double fallen,
                                   const std::function<void(CPelomarEngine&)>& settings) {
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", qty, -1, avg, price}});
    auto program = Start();
    CPelomarEngine& e = *program->engine;
    settings(e);
    Run(*program, 3);
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", qty, -1, avg, fallen}});
    AccountStep(*program);
    return program;
  }
};

// Ten shares at 700,000 won with the 50만원 split, switched on with "automatic trading on for
// all", then below their stop-loss: ten sales of one share each, never one order for all.
TEST_F(AutomaticSales, AShareAboveTheSplitAmountSellsOneSharePerSplit) {
  auto program = StartAt(10, 700000, 700000, 600000, [](CPelomarEngine& e) {
    e.HoldingEditor().SetAutoTradeForHoldings(Keys(e), true, 0, nullptr);
  });
  Run(*program, 6 * kQuotePasses);
  const std::vector<double> ordered = OrderedQuantities();
  EXPECT_EQ(ordered, std::vector<double>(10, 1));
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
}

// "95% 매도 (5% 남김)": the take-profit sales of a fall from the ladder sell in splits and
// leave one share of twenty (5 %), however many passes follow. A stop-loss sells it too.
TEST_F(AutomaticSales, TheSellRatioKeepsItsShareThroughEverySplitSale) {
  auto program = StartAt(20, 10000, 12000, 11500, [](CPelomarEngine& e) {
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    e.Options().step_hold_ms = 0;
    e.Options().split_sell_amount = 5;
    e.Options().split_sell_amount_won = 50000;
  });
  CPelomarEngine& e = *program->engine;
  std::vector<HoldingRow_s> rows;
  e.HoldingEditor().SetSellRatioForHoldings(Keys(e), 95, &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].keptQty, 1) << "the 매도금지량 cell";
  Run(*program, 6 * kQuotePasses);
  EXPECT_EQ(OrderedQuantities(), (std::vector<double>{4, 4, 4, 4, 3}));
  EXPECT_DOUBLE_EQ(PeerHolds(), 1);

  // Below the stop-loss the kept share is sold as well.
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 1, -1, 10000, 9000}});
  AccountStep(*program);
  Run(*program, kQuotePasses);
  EXPECT_EQ(OrderedQuantities().size(), 6u);
  EXPECT_DOUBLE_EQ(PeerHolds(), 0);
}

// "2회 매도": a fall to a lower step sells twice at that step, no more and no fewer.
TEST_F(AutomaticSales, TheStepLimitCountsEachSaleOnce) {
  for (int limit : {1, 2, 3}) {
    SCOPED_TRACE(limit);
    const size_t before = OrderedQuantities().size();
    auto program = StartAt(20, 10000, 12000, 11500, [limit](CPelomarEngine& e) {
      {
        orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
        e.Options().step_hold_ms = 0;
        e.Options().max_orders_per_step = limit;
      }
      // The 분할 box's 3만원 for every holding.
      e.HoldingEditor().ApplyStopLossOptionToHoldings(Keys(e), 0, 30000, nullptr);
    });
    Run(*program, 6 * kQuotePasses);
    EXPECT_EQ(OrderedQuantities().size() - before, static_cast<size_t>(limit));
    EXPECT_DOUBLE_EQ(PeerHolds(), 20 - 2 * limit);
  }
}

}  // namespace

// The sell pass against the loopback DB broker and web server: one market-price order per
// queued holding, 100 ms apart, the money-log report, the sold-out popup and the immediate
// account refresh; the order routine's simulation guard, history rows and user orders; and the
// order table's row of every order the engine sends: once for an order the broker placed or
// may have placed (an unknown outcome says so), as simulated for one the price simulation held
// back, none for one refused or never sent.

#include <curl/curl.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebReports.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "tests/plugin/community/WebFixture.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/RulesFixture.h"
#include "tests/plugin/engine/SimulationMode.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;
using orv::test::PeerReply;
using orv::test::RecordedRequest;
using Fault = orv::test::DbBrokerPeer::OrderFault;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

std::string FormValue(const RecordedRequest& request, const char* name) {
  return orv::test::PartValue(request, name);
}

// One WX_STOCK_ORDER row with the columns the read-back record does not carry.
struct Row {
  std::string code;
  std::string comment;
  double buyCnt = 0, sellCnt = 0, investMoney = 0, profitMoney = 0, profitRate = 0;
  double cutRate = 0, minRate = 0, rateGap = 0, extGap = 0;
  double buyPrice = 0, buyPriceAvg = 0, sellPrice = 0, requestedTotal = 0;
  int userIdx = 0, isSimulation = 0, isAutoTrade = 0, nth = 0, credit = 0, buyOrSell = 0;
};

std::vector<Row> ReadRows(sqlite3* db) {
  std::vector<Row> rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT code, comment, buy_cnt, sell_cnt, invest_money, profit_money, "
                         "profit_rate, cut_profit_rate, min_profit_rate, ps_rate_gap, "
                         "ext_rate_gap, buy_price, buy_price_avg, sell_price, req_total_cnt, "
                         "user_idx, is_simulation, is_auto_trade, req_nth, is_credit_loan, "
                         "buy_or_sell FROM WX_STOCK_ORDER ORDER BY idx",
                         -1, &st, nullptr) != SQLITE_OK)
    return rows;
  const auto text = [st](int column) {
    const unsigned char* value = sqlite3_column_text(st, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    Row row;
    int c = 0;
    row.code = text(c++);
    row.comment = text(c++);
    for (double* value : {&row.buyCnt, &row.sellCnt, &row.investMoney, &row.profitMoney,
                          &row.profitRate, &row.cutRate, &row.minRate, &row.rateGap, &row.extGap,
                          &row.buyPrice, &row.buyPriceAvg, &row.sellPrice, &row.requestedTotal})
      *value = sqlite3_column_double(st, c++);
    for (int* value :
         {&row.userIdx, &row.isSimulation, &row.isAutoTrade, &row.nth, &row.credit, &row.buyOrSell})
      *value = sqlite3_column_int(st, c++);
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  return rows;
}

class SellPass : public RulesFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    broker_.Prepare(engine_);
    ASSERT_TRUE(web_.Start());
    web_.Http().On("POST", "/stock/order_up3", [] {
      PeerReply reply;
      reply.body = "{\"err\":0}";
      return reply;
    }());
    snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", web_.BaseUrl().c_str());
    login_.nCompanyIdx = 5;
    login_.nAgencyIdx = 3;
    login_.nUserIdx = 77;
    run_.nAppIdx = 21;
    run_.nAppNo = 22;
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().PublishRunSetting(&run_);
    webLogin_.PublishUser();
    window_.upload = [this](CURL* curl, const std::wstring& lines, int n) {
      reports_.UploadMoneyLog(curl, lines, n);
    };
    agent_ = broker_.LoginAgent(engine_);
    ASSERT_NE(agent_, nullptr);
    curl_ = curl_easy_init();
  }
  void TearDown() override {
    if (curl_) curl_easy_cleanup(curl_);
  }

  StockTrade_s* Held(const wchar_t* code, double qty, double price) {
    StockTrade_s* h = AddHolding(code, L"종목", qty);
    h->account = &agent_->m_accountRecord;
    h->stock->cur_price = price;
    h->order_kind = 2;
    return h;
  }
  void Queue(StockTrade_s* h) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    engine_.OrderQueue().emplace(h, 9999);
  }
  std::vector<RecordedRequest> Orders() {
    return broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
  }
  std::vector<RecordedRequest> Reports() { return web_.RequestsTo("/stock/order_up3"); }
  // The order table in the data folder, with the account known by its label.
  void OpenOrderTable() {
    engine_.Options().step_margin = 0.7;
    ASSERT_EQ(engine_.OrderDesk().OpenDataDb(data_.Path() + "data.db"), 1);
    agent_->m_accountRecord.label = L"acc-1";
    engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
  }
  std::vector<Row> Rows() { return ReadRows(engine_.OrderDesk().DataDb()); }

  orv::test::BrokerPeerSetup broker_;
  orv::test::WebServerPeer web_;
  app_run_setting_s run_;
  login_info_s login_;
  orv::test::InertLoginEngine loginEngine_;
  CWebLogin webLogin_{loginEngine_, run_, login_};
  orv::test::FakeWebEngine webEngine_;
  CWebReports reports_{webLogin_, webEngine_};
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};

TEST_F(SellPass, OrdersEachQueuedHoldingAtMarketPriceSpacedAndReportsTheMoneyLog) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000},
                                       {"A000660", "하이닉스", 3, -1, 100000, 90000}});
  StockTrade_s* samsung = Held(L"005930", 10, 61000);
  samsung->avg_price = 60000;
  samsung->sell_split_qty = 4;
  samsung->profit_rate = 1.5;
  StockTrade_s* hynix = Held(L"000660", 3, 90000);
  hynix->sell_split_qty = 7;  // more than held: the whole quantity
  hynix->avg_price = 100000;
  hynix->profit_rate = -10;
  Queue(samsung);
  Queue(hynix);
  const uint64_t sleptBefore = clock_.SleptMs();

  EXPECT_EQ(engine_.RunSellPass(curl_), 2);

  EXPECT_EQ(QueueSize(), 0u);
  EXPECT_EQ(clock_.SleptMs() - sleptBefore, 200u) << "100 ms after each order";
  const auto orders = Orders();
  ASSERT_EQ(orders.size(), 2u);
  // Queue order is holding order: 000660 before 005930.
  EXPECT_NE(orders[0].body.find("\"IsuNo\":\"000660\""), std::string::npos) << orders[0].body;
  EXPECT_NE(orders[0].body.find("\"OrdQty\":3,"), std::string::npos);
  EXPECT_NE(orders[1].body.find("\"IsuNo\":\"005930\""), std::string::npos);
  EXPECT_NE(orders[1].body.find("\"OrdQty\":4,"), std::string::npos);
  for (const auto& order : orders) {
    EXPECT_NE(order.body.find("\"OrdPrc\":0,"), std::string::npos);
    EXPECT_NE(order.body.find("\"OrdprcPtnCode\":\"03\""), std::string::npos);
    EXPECT_NE(order.body.find("\"BnsTpCode\":\"1\""), std::string::npos) << "a sell";
  }

  // Bookkeeping.
  EXPECT_DOUBLE_EQ(samsung->quantity, 6);
  EXPECT_EQ(samsung->last_result, 0);
  EXPECT_EQ(samsung->ordered, 1);
  EXPECT_DOUBLE_EQ(samsung->step_orders, 1);
  EXPECT_DOUBLE_EQ(samsung->rate_at_last_sell, 1.5);
  EXPECT_EQ(samsung->last_sell_tick, clock_.NowTick() - 100);
  EXPECT_DOUBLE_EQ(samsung->order_price, 61000);
  EXPECT_DOUBLE_EQ(hynix->quantity, 0);
  EXPECT_EQ(hynix->sold_out, 1);

  // Sold out: the popup, a grid update and the account query at once.
  ASSERT_EQ(window_.popups.size(), 1u);
  EXPECT_EQ(window_.popups[0], L"000660 매도 완료(잔고 소진)\n");
  EXPECT_EQ(engine_.ViewFlags().m_gridUpdatePending.load(), 1);
  EXPECT_TRUE(engine_.WorkEvent(EngineWorker::kAccount)->IsSet());
  EXPECT_EQ(engine_.AccountPass().m_lastAccountQueryTick.load(), clock_.NowTick());

  // One report with both lines of 52 fields.
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(FormValue(reports[0], "op_cnt"), "2");
  const auto lines = SplitLines(FormValue(reports[0], "op_qry"));
  ASSERT_EQ(lines.size(), 2u);
  const auto first = Fields(lines[0]);
  ASSERT_EQ(first.size(), 52u) << lines[0];
  EXPECT_EQ(Fields(lines[1]).size(), 52u) << lines[1];
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "0"},         {2, "5"},
      {3, "11"},        {5, "3"},
      {6, "77"},        {7, "21"},
      {8, "22"},        {9, "0"},
      {10, "2"},        {13, "1"},
      {14, "1"},        {16, "''"},
      {18, "'1'"},      {20, "'000660'"},
      {21, "'000660'"}, {22, "'종목'"},
      {24, "0"},        {25, "3"},
      {26, "0.000000"}, {27, "-30000"},
      {28, "0.0000"},   {29, "-30000.0000"},
      {30, "-10.0000"}, {36, "8.000000"},
      {39, "0"},        {40, "100000"},
      {41, "90000"},    {42, "300000"},
      {43, "300000"},   {46, "0"},
      {49, "0"},
  };
  for (const auto& [number, value] : expected) EXPECT_EQ(first[number - 1], value) << number;

  const auto logs = window_.Logs();
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 조건 평가 중.[2]..\n").size(), 1u);
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 코드 [2개] (000660)...\n").size(), 1u);
  EXPECT_EQ(LogsStartingWith(L"trade (bSuccess=1, remainCnt=10.000000) nErrorCode=0 / \n").size(),
            1u);
  // Flags 7: the sell sound and a history row per order.
  EXPECT_EQ(window_.sounds, (std::vector<int>{kAlertSoundSell, kAlertSoundSell}));
  ASSERT_EQ(window_.historyRows.size(), 2u);
  EXPECT_TRUE(window_.historyRows[1].fromHolding);
  EXPECT_DOUBLE_EQ(window_.historyRows[1].quantity, 4);
  EXPECT_NEAR(window_.historyRows[1].profitRate, 1000.0 / 600.0, 1e-9);  // 61,000 on 60,000
}

// Two credit loans of one stock: each automatic sale names its own loan's date, and the broker
// takes each from that loan (one without the date it refuses).
TEST_F(SellPass, EachCreditLoanSellsWithItsOwnLoanDate) {
  DbHoldingRow early{"A005930", "삼성전자", 10, -1, 60000, 61000};
  early.loanDate = 20261201;
  DbHoldingRow late = early;
  late.balanceQty = 5;
  late.loanDate = 20261205;
  broker_.peer.SetDomesticBalance({}, {early, late});
  StockTrade_s* holdings[2] = {};
  const int32_t dates[2] = {20261201, 20261205};
  const double quantities[2] = {10, 5};
  for (int i = 0; i < 2; ++i) {
    holdings[i] = AddHolding(L"005930", L"삼성전자", quantities[i], 1, 2, dates[i]);
    ASSERT_NE(holdings[i], nullptr);
    holdings[i]->account = &agent_->m_accountRecord;
    holdings[i]->stock->cur_price = 61000;
    holdings[i]->order_kind = 2;
    holdings[i]->sell_split_qty = 2;
    Queue(holdings[i]);
  }

  EXPECT_EQ(engine_.RunSellPass(curl_), 2);

  const auto orders = Orders();
  ASSERT_EQ(orders.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::string loan = "\"LoanDt\":\"" + std::to_string(dates[i]) + "\"";
    EXPECT_EQ(std::count_if(
                  orders.begin(), orders.end(),
                  [&](const RecordedRequest& o) { return o.body.find(loan) != std::string::npos; }),
              1)
        << loan;
    EXPECT_EQ(holdings[i]->last_result, 0) << dates[i];
    EXPECT_DOUBLE_EQ(holdings[i]->quantity, quantities[i] - 2) << dates[i];
  }
  const auto held = broker_.peer.DomesticHoldings();
  ASSERT_EQ(held.size(), 2u);
  for (const DbHoldingRow& row : held)
    EXPECT_EQ(row.balanceQty, row.loanDate == 20261201 ? 8 : 3) << row.loanDate;
}

TEST_F(SellPass, EmptyQueueLogsZeroSendsNoReportAndLeavesTheAccountEventAlone) {
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 조건 평가 중.[0]..\n").size(), 1u);
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 코드 [0개] ()...\n").size(), 1u);
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(engine_.WorkEvent(EngineWorker::kAccount)->IsSet());
  EXPECT_FALSE(engine_.OrderDesk().SellPassRunning());
}

TEST_F(SellPass, RefusedOrderKeepsTheQuantityButStillReachesTheReport) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 2, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 61000);  // the broker holds only 2
  Queue(h);
  EXPECT_EQ(engine_.RunSellPass(curl_), 1);
  EXPECT_DOUBLE_EQ(h->quantity, 10);
  EXPECT_EQ(h->last_result, 2110);
  EXPECT_EQ(h->ordered, 1);
  EXPECT_TRUE(window_.popups.empty());
  EXPECT_FALSE(engine_.WorkEvent(EngineWorker::kAccount)->IsSet());
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const auto fields = Fields(FormValue(reports[0], "op_qry"));
  ASSERT_EQ(fields.size(), 52u);
  EXPECT_EQ(fields[8], "2110");
  EXPECT_EQ(fields[22], "'주문가능수량을 초과하였습니다.'");
}

// An order refused for the price simulation reached no broker: the pass neither counts nor
// reports it, stores no open order for it and sets no time gate, so the holding is queued at
// once when the rules decide on real prices again. The agent refuses as well, whoever asks.
TEST_F(SellPass, AnOrderRefusedForTheSimulationIsNotReportedAndSetsNoTimeGate) {
  struct Case {
    const char* what;
    const wchar_t* code;
    int queued;      // the queue's value: the simulation it was decided under
    int passMode;    // the simulation's mode while the pass runs
  };
  const Case cases[] = {
      {"decided on simulated prices, taken after the simulation", L"005930",
       QueuedOrderValue(CPriceSimulation::kSimulationRates), 0},
      {"decided on real prices, taken while a simulation runs", L"000660", kQueuedOrder,
       CPriceSimulation::kSimulationReplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StockTrade_s* h = Held(c.code, 10, PriceFor(-5));
    h->steps[0] = -3;  // stop-loss at -3 %
    h->profit_rate = -5;
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      engine_.OrderQueue().emplace(h, c.queued);
    }
    SetSimulationMode(engine_, c.passMode);
    EXPECT_EQ(engine_.RunSellPass(curl_), 0);
    SetSimulationMode(engine_, 0);
    EXPECT_TRUE(Orders().empty());
    EXPECT_TRUE(Reports().empty()) << "reported to the web server as an order";
    EXPECT_EQ(h->last_sell_tick, 0u);
    EXPECT_DOUBLE_EQ(h->rate_at_last_sell, 0);
    EXPECT_EQ(h->sell_time.wYear, 0);
    EXPECT_EQ(h->ordered, 0);
    EXPECT_DOUBLE_EQ(h->quantity, 10);
    // Real prices: the stop-loss sells, and nothing holds the order back.
    Check(h, -5);
    EXPECT_EQ(QueueSize(), 1u);
    DrainQueue();
  }
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 코드 [0개] ()...\n").size(), 2u);

  SetSimulationMode(engine_, CPriceSimulation::kSimulationRates);
  int success = -1;
  EXPECT_EQ(
      agent_->TradeOrder(curl_, 1, 1, 2, 0, L"005930", 1, 0, 1, 3, 0, 0, 1, 0, 0, 0, 0, 0, nullptr,
                         nullptr, nullptr, nullptr, &success, nullptr, nullptr, nullptr),
      kAgentSimulationOn);
  EXPECT_EQ(success, 0);
  // A user order while the simulation runs is refused before anything is sent or announced.
  std::wstring notice = L"unset";
  TradeOrderResult_s result;
  const size_t rowsBefore = window_.historyRows.size();
  const size_t noticesBefore = window_.notices.size();
  Stock_s* stock = engine_.Stocks().FindMasterStock(1, L"005930");
  EXPECT_EQ(engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"ACC-1", stock, nullptr, 2, 1, 1,
                                               kOrderPriceMarket, 0, 1, 0, &result, &notice),
            kOrderSimulationOn);
  EXPECT_EQ(result.result, kOrderSimulationOn);
  EXPECT_EQ(notice, L"unset");
  EXPECT_EQ(window_.notices.size(), noticesBefore);
  EXPECT_EQ(window_.historyRows.size(), rowsBefore);
  EXPECT_TRUE(Orders().empty());
}

// An order placed in a pass always reaches the report: the pass stops taking new orders once
// its text passes 8,000 characters, and the upload sends the text in parts.
TEST_F(SellPass, FullReportStopsThePassWithoutDroppingPlacedOrders) {
  std::vector<DbHoldingRow> rows;
  for (int i = 0; i < 40; ++i) {
    wchar_t code[8];
    swprintf(code, 8, L"%06d", 100000 + i);
    rows.push_back({"A" + WideToUtf8(code), "n", 5, -1, 1000, 1000});
    StockTrade_s* h = Held(code, 5, 1000);
    h->stock->name = std::wstring(120, L'가');  // long lines
    Queue(h);
  }
  broker_.peer.SetDomesticBalance({}, rows);
  const int placed = engine_.RunSellPass(curl_);
  EXPECT_GT(placed, 5);
  EXPECT_LT(placed, 40);
  EXPECT_EQ(static_cast<int>(Orders().size()), placed);
  EXPECT_EQ(LogsStartingWith(L">> BUFFER OVER (").size(), 1u);
  int reported = 0;
  for (const auto& report : Reports()) {
    const auto lines = SplitLines(FormValue(report, "op_qry"));
    EXPECT_EQ(FormValue(report, "op_cnt"), std::to_string(lines.size()));
    reported += static_cast<int>(lines.size());
  }
  EXPECT_EQ(reported, placed);
  EXPECT_GE(Reports().size(), 2u);
}

TEST_F(SellPass, RuleCheckQueuesNothingWhileAPassRuns) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 61000);
  Queue(h);
  StockTrade_s* other = AddHolding(L"035720", L"카카오");
  other->steps[0] = -3;
  size_t queuedDuringPass = 99;
  bool runningDuringPass = false;
  window_.onSound = [&] {
    runningDuringPass = engine_.OrderDesk().SellPassRunning();
    Check(other, -5.0, 1);
    queuedDuringPass = QueueSize();
  };
  engine_.RunSellPass(curl_);
  EXPECT_TRUE(runningDuringPass);
  EXPECT_EQ(queuedDuringPass, 0u);
  EXPECT_EQ(other->sell_signal, 2) << "the decision is still made";
  window_.onSound = nullptr;
  Check(other, -5.0, 1);
  EXPECT_EQ(QueueSize(), 1u) << "after the pass the next check queues";
}

// Two passes that both find a holding queued (the rule check queued it again while the first
// pass's order was out) send it once: the second skips it while the first one's order is out,
// and its end does not tell the rule check that no pass runs.
TEST_F(SellPass, ASecondPassSkipsAHoldingWhoseOrderIsStillOut) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  broker_.peer.SetDelay(DbBrokerPeer::kDomesticOrderPath, std::chrono::milliseconds(600));
  StockTrade_s* h = Held(L"005930", 10, 61000);
  h->sell_split_qty = 4;
  Queue(h);
  std::thread first([this] {
    CURL* curl = curl_easy_init();
    engine_.RunSellPass(curl);
    curl_easy_cleanup(curl);
  });
  for (int i = 0; i < 500 && broker_.peer.OrdersReceived() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(broker_.peer.OrdersReceived(), 1) << "the first pass's order never went out";
  Queue(h);
  const int second = engine_.RunSellPass(curl_);
  const bool runningAfterSecond = engine_.OrderDesk().SellPassRunning();
  first.join();

  EXPECT_EQ(second, 0);
  EXPECT_TRUE(runningAfterSecond) << "the first pass still had its order out";
  EXPECT_FALSE(engine_.OrderDesk().SellPassRunning());
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "the holding was sold twice";
  EXPECT_DOUBLE_EQ(h->quantity, 6);
  EXPECT_FALSE(engine_.Orders().SendClaimed(COrderDesk::OpenOrderKey(*h)));
}

TEST_F(SellPass, ThePassRunsOnTheSellWorkerWhenTheRuleCheckQueues) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 9000);
  h->steps[0] = -3;
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  engine_.CheckStockRules(h, 9000, 1, nullptr);
  for (int i = 0; i < 500 && Reports().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(engine_.StopWorkerThreads());
  ASSERT_EQ(Orders().size(), 1u);
  EXPECT_NE(Orders()[0].body.find("\"OrdQty\":10,"), std::string::npos);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_DOUBLE_EQ(h->quantity, 0);
}

TEST_F(SellPass, UserOrderIsCutToWholeSharesWithinThePerOrderLimit) {
  bool added = false;
  Stock_s* stock = GfxAddStockToMap(&engine_.Stocks().Master(), L"005930", 1, 0, 0, &added);
  stock->cur_price = 60000;
  engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
  double cut = -1;
  TradeOrderResult_s result;
  std::wstring notice;
  EXPECT_EQ(engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"ACC-1", nullptr, &cut, 1, 1, 1,
                                               kOrderPriceMarket, 60000, 10, 0, &result, &notice),
            kOrderNoStock);
  // What goes out is what the cut says: the whole shares the 500,000-won limit buys, at least
  // one share; the quantity is never rounded up past the limit.
  struct Case {
    double price;
    double quantity;
    double sent;
  };
  const Case cases[] = {
      {60000, 10, 8}, {66000, 15, 7}, {70100, 15, 7}, {700000, 3, 1}, {50000, 4, 4}};
  size_t orders = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"ACC-1", stock, &cut, 1, 1, 1,
                                                 kOrderPriceMarket, c.price, c.quantity, 0, &result,
                                                 &notice),
              0);
    EXPECT_DOUBLE_EQ(cut, c.quantity - c.sent);
    ASSERT_EQ(Orders().size(), ++orders);
    const std::string body = Orders().back().body;
    EXPECT_NE(body.find(StrPrintf("\"OrdQty\":%.0f,", c.sent)), std::string::npos) << body;
    EXPECT_NE(body.find("\"OrdPrc\":0,"), std::string::npos) << "market price";
    EXPECT_EQ(notice,
              Utf8ToWide(StrPrintf("주문-매수 : %.0f x %.0f = %.0f\r\n주문 : %.0f / 잔량 : 0",
                                   c.price, c.sent, c.price * c.sent, c.sent)));
    // A manual order gets a history row from the stock, with whole shares.
    ASSERT_EQ(window_.historyRows.size(), orders);
    EXPECT_FALSE(window_.historyRows.back().fromHolding);
    EXPECT_DOUBLE_EQ(window_.historyRows.back().quantity, c.sent);
    EXPECT_DOUBLE_EQ(window_.historyRows.back().profitRate, 0);
  }
  EXPECT_EQ(window_.historyRows[0].orderTime, L"09:00:00.000");
}

// No broker is asked for more than was decided: a quantity that is not whole goes out cut
// down, never rounded to the nearest share.
TEST_F(SellPass, AQuantityThatIsNotWholeIsCutDownByTheBroker) {
  bool added = false;
  Stock_s* stock = GfxAddStockToMap(&engine_.Stocks().Master(), L"005930", 1, 0, 0, &added);
  engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
  engine_.Options().per_order_limit = 0;
  TradeOrderResult_s result;
  double cut = -1;
  EXPECT_EQ(engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"ACC-1", stock, &cut, 1, 1, 1,
                                               kOrderPriceMarket, 60000, 7.6, 0, &result, nullptr),
            0);
  ASSERT_EQ(Orders().size(), 1u);
  EXPECT_NE(Orders()[0].body.find("\"OrdQty\":7,"), std::string::npos) << Orders()[0].body;
}

TEST_F(SellPass, EachSellPassOrderTheBrokerMayHaveTakenWritesOneRow) {
  OpenOrderTable();
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000},
                                       {"A000660", "하이닉스", 10, -1, 60000, 61000},
                                       {"A035720", "카카오", 10, -1, 60000, 61000}});
  struct Case {
    const char* name;
    const wchar_t* code;
    Fault fault;
    bool written;
    const char* comment;
  };
  const Case cases[] = {
      {"placed", L"005930", Fault::kNone, true, ""},
      {"reset before the reply", L"000660", Fault::kReset, true, "주문 결과 미확인"},
      {"refused", L"035720", Fault::kNotAccepted, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockTrade_s* h = Held(c.code, 10, 61000);
    h->avg_price = 60000;
    h->sell_split_qty = 4;
    h->profit_rate = 1.5;
    h->stop_loss_rate = -3;
    h->min_take_profit = 5;
    h->step_width = 2;
    h->step_orders = 1;  // the second order of its step
    Queue(h);
    const size_t before = Rows().size();
    broker_.peer.QueueOrderFaults({c.fault}, "00001");
    EXPECT_EQ(engine_.RunSellPass(curl_), 1);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), before + (c.written ? 1 : 0));
    if (!c.written) continue;
    const Row& row = rows.back();
    EXPECT_EQ(row.code, WideToUtf8(c.code));
    EXPECT_EQ(row.comment, c.comment);
    EXPECT_EQ(row.buyOrSell, 2);
    EXPECT_DOUBLE_EQ(row.sellCnt, 4);
    EXPECT_DOUBLE_EQ(row.buyCnt, 0);
    EXPECT_DOUBLE_EQ(row.investMoney, 0);
    // A market-price sale is recorded at the price it went out at.
    EXPECT_DOUBLE_EQ(row.sellPrice, 61000);
    EXPECT_DOUBLE_EQ(row.buyPrice, 60000);
    EXPECT_DOUBLE_EQ(row.buyPriceAvg, 60000);
    EXPECT_DOUBLE_EQ(row.profitMoney, 4000);
    EXPECT_DOUBLE_EQ(row.profitRate, 1.5);
    EXPECT_DOUBLE_EQ(row.cutRate, -3);
    EXPECT_DOUBLE_EQ(row.minRate, 5);
    EXPECT_DOUBLE_EQ(row.rateGap, 2);
    EXPECT_DOUBLE_EQ(row.extGap, 0.7);
    EXPECT_DOUBLE_EQ(row.requestedTotal, 10);
    EXPECT_EQ(row.nth, 2);
    EXPECT_EQ(row.userIdx, 77);
    EXPECT_EQ(row.isAutoTrade, 1);
    EXPECT_EQ(row.isSimulation, 0);
    EXPECT_EQ(row.credit, 0);
  }
  EXPECT_EQ(engine_.OrderDesk().UnrecordedOrders(), 0);
}

TEST_F(SellPass, AnOrderTheSimulationHeldBackIsRecordedAsSimulated) {
  OpenOrderTable();
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 61000);
  h->avg_price = 60000;
  Queue(h);
  SetSimulationMode(engine_, 1);
  // Held back, it is no order of the pass, yet the table keeps it as a simulated one.
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].isSimulation, 1);
  // Not yet sized, the sale is sized as it goes: 8 shares of 61,000 won in a 500,000-won split.
  EXPECT_DOUBLE_EQ(rows[0].sellCnt, 8);
  EXPECT_EQ(rows[0].comment, "");
}

TEST_F(SellPass, TheUsersOrdersWriteOneRowEach) {
  OpenOrderTable();
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 50000, 55000}});
  // The account holds 10 shares bought at 50,000: a sale from the dialog is measured on them.
  StockTrade_s* h = Held(L"005930", 10, 55000);
  h->avg_price = 50000;
  COrderSender sender(engine_);

  // The order dialog's or the order panel's sale (the order worker's step).
  UserOrder_s sale;
  sale.market = 1;
  sale.code = L"005930";
  sale.side = 2;
  sale.quantity = 3;
  EXPECT_EQ(sender.Place(curl_, sale).outcome, OrderOutcome::kPlaced);
  // A buy at the market price.
  UserOrder_s buy;
  buy.market = 1;
  buy.code = L"005930";
  buy.side = 1;
  buy.quantity = 2;
  EXPECT_EQ(sender.Place(curl_, buy).outcome, OrderOutcome::kPlaced);
  // A split part, a limit at 50,000 a share, cut to the 500,000 per-order limit: 10 of 12 go
  // out.
  UserOrder_s part = buy;
  part.splitPart = true;
  part.quantity = 12;
  part.priceType = kOrderPriceLimit;
  part.price = 50000;
  const UserOrderReply_s cut = sender.Place(curl_, part);
  EXPECT_EQ(cut.outcome, OrderOutcome::kPlaced);
  EXPECT_DOUBLE_EQ(cut.cut, 2);
  // A refused one and one for a code no list holds write nothing.
  broker_.peer.QueueOrderFaults({Fault::kNotAccepted}, "00001");
  EXPECT_EQ(sender.Place(curl_, sale).outcome, OrderOutcome::kRefused);
  UserOrder_s unknownCode = sale;
  unknownCode.code = L"999999";
  EXPECT_EQ(sender.Place(curl_, unknownCode).outcome, OrderOutcome::kNotSent);

  EXPECT_EQ(broker_.peer.OrdersReceived(), 4);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  // The sale: at the price it went out at, against the holding's average.
  EXPECT_EQ(rows[0].buyOrSell, 2);
  EXPECT_DOUBLE_EQ(rows[0].sellCnt, 3);
  EXPECT_DOUBLE_EQ(rows[0].sellPrice, 55000);
  EXPECT_DOUBLE_EQ(rows[0].buyPrice, 50000);
  EXPECT_DOUBLE_EQ(rows[0].profitMoney, 15000);
  EXPECT_DOUBLE_EQ(rows[0].profitRate, 10);
  EXPECT_DOUBLE_EQ(rows[0].requestedTotal, 3);
  EXPECT_EQ(rows[0].isAutoTrade, 0);
  EXPECT_EQ(rows[0].nth, 1);
  // The buy, recorded at the price it went out at.
  EXPECT_EQ(rows[1].buyOrSell, 1);
  EXPECT_DOUBLE_EQ(rows[1].buyCnt, 2);
  EXPECT_DOUBLE_EQ(rows[1].buyPrice, 55000);
  EXPECT_DOUBLE_EQ(rows[1].investMoney, 110000);
  EXPECT_DOUBLE_EQ(rows[1].profitMoney, 0);
  EXPECT_EQ(rows[1].isAutoTrade, 0);
  // The split part: what went out, and what the user asked for.
  EXPECT_DOUBLE_EQ(rows[2].buyCnt, 10);
  EXPECT_DOUBLE_EQ(rows[2].buyPrice, 50000);
  EXPECT_DOUBLE_EQ(rows[2].investMoney, 500000);
  EXPECT_DOUBLE_EQ(rows[2].requestedTotal, 12);
  EXPECT_EQ(rows[2].isAutoTrade, 0);
  for (const Row& row : rows) {
    EXPECT_EQ(row.code, "005930");
    EXPECT_EQ(row.userIdx, 77);
    EXPECT_EQ(row.isSimulation, 0);
    EXPECT_EQ(row.comment, "");
  }
}

}  // namespace

// The quote worker writes a stock's price under the view lock while the order worker places
// the user's orders for the same stock: each order reads the price once, under the lock, so
// its history row's change rate comes from one quote (every quote here is 10% up on the day).
TEST_F(SellPass, UserOrdersReadThePriceTheQuoteWorkerWritesUnderTheViewLock) {
  OpenOrderTable();
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 50000, 55000}});
  StockTrade_s* h = Held(L"005930", 10, 55000);
  h->avg_price = 50000;
  Stock_s* stock = h->stock;
  COrderSender sender(engine_);

  std::atomic<bool> stop{false};
  std::atomic<int> quotes{0};
  std::thread quoteWorker([&] {
    SYSTEMTIME now{};
    for (int i = 0; !stop.load(); ++i) {
      StockQuote_s quote;
      quote.cur_price = 55000 + (i % 50) * 110;
      quote.change = quote.cur_price / 11;
      quote.change_rate = 10;
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      GfxUpdateStockPrice(stock, 0, quote, now);
      quotes.fetch_add(1);
    }
  });
  while (quotes.load() == 0) std::this_thread::yield();

  UserOrder_s sale;
  sale.market = 1;
  sale.code = L"005930";
  sale.side = 2;
  sale.quantity = 1;
  UserOrder_s part;
  part.market = 1;
  part.code = L"005930";
  part.side = 1;
  part.quantity = 1;
  part.splitPart = true;
  const int kOrders = 6;
  for (int i = 0; i < kOrders; ++i)
    EXPECT_EQ(sender.Place(curl_, i % 2 ? part : sale).outcome, OrderOutcome::kPlaced);
  stop.store(true);
  quoteWorker.join();

  ASSERT_EQ(window_.historyRows.size(), static_cast<size_t>(kOrders));
  for (const OrderHistoryRow_s& row : window_.historyRows) {
    EXPECT_NEAR(row.changeRate, 10.0, 1e-9);
    EXPECT_GE(row.price, 55000);
  }
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kOrders));
}

// The close-out switch sells a holding in splits from the close-out time of the day on,
// whatever its profit: only with automatic trading on, once per queue entry and time gate, and
// never to a broker for a decision taken while a simulation runs.
TEST_F(SellPass, CloseOutSellsInSplitsFromTheCloseOutTimeOn) {
  engine_.Options().close_out_time = 1530;
  engine_.Options().min_order_gap_ms = 20000;
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 10300}});
  StockTrade_s* h = Held(L"005930", 10, PriceFor(3));
  h->sell_split_qty = 4;
  const auto at = [this](int hour, int minute) {
    clock_.SetLocalTime(LocalTime(2025, 1, 6, hour, minute, 0));
    engine_.OnTradingTick();
  };
  int sell = -1;

  // 3 % profit sits below the first step and far above any stop-loss: the ladder says hold.
  at(15, 29);
  h->close_out_on = 1;
  Check(h, 3, 1, &sell);
  EXPECT_EQ(sell, 0) << "before the close-out time";
  at(15, 30);
  h->close_out_on = 0;
  Check(h, 3, 1, &sell);
  EXPECT_EQ(sell, 0) << "without the switch";
  h->close_out_on = 1;
  h->auto_trade = 0;
  Check(h, 3, 1, &sell);
  EXPECT_EQ(sell, 1);
  EXPECT_EQ(QueueSize(), 0u) << "a holding outside automatic trading is only watched";
  h->auto_trade = 1;

  Check(h, 3, 1, &sell);
  Check(h, 3, 1, &sell);
  EXPECT_EQ(QueueSize(), 1u) << "queued once";
  EXPECT_EQ(engine_.RunSellPass(curl_), 1);
  auto orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].body.find("\"OrdQty\":4,"), std::string::npos) << orders[0].body;
  EXPECT_DOUBLE_EQ(h->quantity, 6);
  // Right after the order nothing more is queued: the time gate and the order the balance
  // has not settled yet both hold it.
  clock_.Advance(1000);
  Check(h, 3, 1, &sell);
  EXPECT_EQ(QueueSize(), 0u);
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  EXPECT_EQ(Orders().size(), 1u);

  // Decided on simulated prices: taken by the pass, sent to no broker.
  StockTrade_s* other = Held(L"000660", 5, PriceFor(3));
  other->close_out_on = 1;
  SetSimulationMode(engine_, CPriceSimulation::kSimulationRates);
  Check(other, 3, 1, &sell);
  EXPECT_EQ(QueueSize(), 1u);
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  SetSimulationMode(engine_, 0);
  EXPECT_EQ(Orders().size(), 1u);
  EXPECT_DOUBLE_EQ(other->quantity, 5);
}

namespace {

// The user's ways of switching a holding's automatic trading off: its row's check, off for
// all holdings, a rate preset (which stops automatic trading) and a new stop-loss table.
struct SwitchOff {
  const char* name;
  void (*apply)(CPelomarEngine& engine, StockTrade_s* holding);
};

HoldingKey_s KeyOfHolding(const StockTrade_s* h) {
  return {h->account_no, h->code, h->holding_kind};
}

const SwitchOff kSwitchOffs[] = {
    {"RowCheck",
     [](CPelomarEngine& e, StockTrade_s* h) {
       e.HoldingEditor().SetHoldingAutoTradeCheck(KeyOfHolding(h), false);
     }},
    {"OffForAll",
     [](CPelomarEngine& e, StockTrade_s* h) {
       e.HoldingEditor().SetAutoTradeForHoldings({KeyOfHolding(h)}, false, 0, nullptr);
     }},
    {"StopLossPreset",
     [](CPelomarEngine& e, StockTrade_s* h) {
       e.HoldingEditor().ApplyRatePresetToHoldings({KeyOfHolding(h)}, -5, false, false, false,
                                                   nullptr);
     }},
    {"NewStopLossTable",
     [](CPelomarEngine& e, StockTrade_s* h) {
       {
         orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
         h->in_grid = 1;
       }
       e.HoldingEditor().ApplyAutoStopLossRates(ParseAutoStopLossRates(L""), nullptr);
     }},
};

class SellPassTwoQueued : public SellPass {
 protected:
  // 000660 (first in the queue) and 005930, both queued for a sale of 4 shares.
  void QueueTwo() {
    broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000},
                                         {"A000660", "하이닉스", 10, -1, 60000, 61000}});
    first_ = Held(L"000660", 10, 61000);
    second_ = Held(L"005930", 10, 61000);
    for (StockTrade_s* h : {first_, second_}) {
      h->avg_price = 60000;
      h->sell_split_qty = 4;
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      ASSERT_TRUE(engine_.Orders().Enqueue(h, kQueuedOrder));
    }
  }
  // Runs a pass on its own thread with the broker holding its reply to the first sale, and
  // returns once that sale is at the broker.
  void StartPassHeldAtFirstSale() {
    broker_.peer.HoldOrderReplies();
    pass_ = std::thread([this] {
      CURL* curl = curl_easy_init();
      placed_ = engine_.RunSellPass(curl);
      curl_easy_cleanup(curl);
    });
    for (int i = 0; i < 2000 && broker_.peer.OrdersReceived() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(broker_.peer.OrdersReceived(), 1) << "the first sale never went out";
    ASSERT_NE(Orders()[0].body.find("\"IsuNo\":\"000660\""), std::string::npos);
  }
  void TearDown() override {
    broker_.peer.ReleaseOrderReplies();
    if (pass_.joinable()) pass_.join();
    SellPass::TearDown();
  }

  StockTrade_s* first_ = nullptr;
  StockTrade_s* second_ = nullptr;
  std::thread pass_;
  std::atomic<int> placed_{-1};
};

class SellPassSwitchOff : public SellPassTwoQueued,
                          public ::testing::WithParamInterface<SwitchOff> {};

TEST_P(SellPassSwitchOff, SwitchingAutomaticTradingOffTakesTheQueuedSaleOut) {
  ASSERT_NO_FATAL_FAILURE(QueueTwo());
  GetParam().apply(engine_, second_);
  EXPECT_EQ(second_->auto_trade, 0);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    EXPECT_EQ(engine_.OrderQueue().size(), 1u);
    EXPECT_EQ(engine_.OrderQueue().count(first_), 1u) << "the other holding stays queued";
  }
  EXPECT_EQ(engine_.RunSellPass(curl_), 1);
  ASSERT_EQ(Orders().size(), 1u);
  EXPECT_NE(Orders()[0].body.find("\"IsuNo\":\"000660\""), std::string::npos);
}

// The pass has taken both holdings; the user switches the second off while the first sale is
// at the broker: at its turn the pass finds it off and sends nothing for it.
TEST_P(SellPassSwitchOff, AHoldingSwitchedOffDuringThePassIsNotSoldAtItsTurn) {
  ASSERT_NO_FATAL_FAILURE(QueueTwo());
  ASSERT_NO_FATAL_FAILURE(StartPassHeldAtFirstSale());
  GetParam().apply(engine_, second_);
  broker_.peer.ReleaseOrderReplies();
  pass_.join();
  EXPECT_EQ(placed_.load(), 1);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "the switched-off holding was sold";
  EXPECT_DOUBLE_EQ(second_->quantity, 10);
  EXPECT_EQ(LogsStartingWith(L"▶ 자동매매 해제: [005930]").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SellPassSwitchOff, ::testing::ValuesIn(kSwitchOffs),
                         [](const ::testing::TestParamInfo<SwitchOff>& info) {
                           return std::string(info.param.name);
                         });

// The workers stop while the pass's first sale is at the broker (the log-out's stop, the
// host's stop): that sale gets its reply and is recorded as placed, and the pass ends there;
// the second holding is neither sent nor recorded anywhere as an order of unknown outcome.
class SellPassWorkersStop : public SellPassTwoQueued, public ::testing::WithParamInterface<bool> {};

TEST_P(SellPassWorkersStop, TheStopEndsThePassBeforeTheNextHolding) {
  const bool logOut = GetParam();
  OpenOrderTable();
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  ASSERT_NO_FATAL_FAILURE(QueueTwo());
  ASSERT_NO_FATAL_FAILURE(StartPassHeldAtFirstSale());
  std::thread stop([&] {
    if (logOut)
      engine_.SuspendWorkers();
    else
      engine_.StopWorkerThreads();
  });
  for (int i = 0; i < 2000 && engine_.IsRunning(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(engine_.IsRunning());
  // The broker answers while the stop waits for it.
  broker_.peer.ReleaseOrderReplies();
  pass_.join();
  stop.join();
  EXPECT_EQ(placed_.load(), 1);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 1) << "a sale went out after the stop";
  EXPECT_DOUBLE_EQ(first_->quantity, 6) << "the first sale was placed";
  EXPECT_DOUBLE_EQ(second_->quantity, 10);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].code, "000660");
  EXPECT_EQ(rows[0].comment, "");
  for (const std::wstring& line : window_.Logs())
    EXPECT_EQ(line.find(L"미확인"), std::wstring::npos) << WideToUtf8(line);
  EXPECT_EQ(LogsStartingWith(L"▶ 매도 코드 [1개] (000660)").size(), 1u);
  if (logOut) engine_.ResumeWorkers();
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

INSTANTIATE_TEST_SUITE_P(Stops, SellPassWorkersStop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "LogOut" : "HostStop");
                         });

// A queued holding whose record has become another holding (a balance read freed it and a
// new holding took its address) is not sold; the holding itself is.
TEST_F(SellPass, TheQueuedHoldingIsSoldOnlyWhileItsRecordStillNamesIt) {
  const struct {
    const char* name;
    void (*change)(StockTrade_s*);
    bool sold;
  } cases[] = {
      {"another account", [](StockTrade_s* h) { h->account_no = 2; }, false},
      {"another stock", [](StockTrade_s* h) { std::wcscpy(h->code, L"035720"); }, false},
      {"credit", [](StockTrade_s* h) { h->holding_kind = 2; }, false},
      {"another loan", [](StockTrade_s* h) { h->loan_date = 20260101; }, false},
      {"unchanged", [](StockTrade_s*) {}, true},
  };
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 61000);
  const StockTrade_s original = *h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = broker_.peer.OrdersReceived();
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      *h = original;
      ASSERT_TRUE(engine_.Orders().Enqueue(h, kQueuedOrder));
      c.change(h);
    }
    engine_.RunSellPass(curl_);
    EXPECT_EQ(broker_.peer.OrdersReceived(), before + (c.sold ? 1 : 0));
  }
}

}  // namespace

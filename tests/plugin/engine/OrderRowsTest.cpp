// Every order the engine sends writes its row of the order table WX_STOCK_ORDER, once: the
// sell pass's, the order worker's (the order dialogs, the order panel, automatic buying) and a
// split part's through PlaceUserOrder, against the loopback DB broker. An order the broker
// refused, or one that never went out, writes none; one whose outcome is unknown is written
// and says so; one the price simulation held back is written as simulated.

#include <curl/curl.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "plugin/view/engine/OrderSender.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/RulesFixture.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;
using Fault = orv::test::DbBrokerPeer::OrderFault;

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

class OrderRows : public RulesFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    broker_.Prepare(engine_);
    login_.nUserIdx = 77;
    engine_.SetLoginInfo(&login_);
    engine_.Options().step_margin = 0.7;
    ASSERT_EQ(engine_.OpenDataDb(data_.Path() + "data.db"), 1);
    agent_ = broker_.LoginAgent(engine_);
    ASSERT_NE(agent_, nullptr);
    agent_->m_accountRecord.label = L"acc-1";
    engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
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
  std::vector<Row> Rows() { return ReadRows(engine_.DataDb()); }

  orv::test::BrokerPeerSetup broker_;
  login_info_s login_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};

TEST_F(OrderRows, EachSellPassOrderTheBrokerMayHaveTakenWritesOneRow) {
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
  EXPECT_EQ(engine_.UnrecordedOrders(), 0);
}

TEST_F(OrderRows, AnOrderTheSimulationHeldBackIsRecordedAsSimulated) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 60000, 61000}});
  StockTrade_s* h = Held(L"005930", 10, 61000);
  h->avg_price = 60000;
  Queue(h);
  engine_.m_simulationRunning.store(1);
  EXPECT_EQ(engine_.RunSellPass(curl_), 1);
  EXPECT_EQ(broker_.peer.OrdersReceived(), 0);
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].isSimulation, 1);
  EXPECT_DOUBLE_EQ(rows[0].sellCnt, 10);
  EXPECT_EQ(rows[0].comment, "");
}

TEST_F(OrderRows, TheUsersOrdersWriteOneRowEach) {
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
  // The monitoring view's automatic buy.
  UserOrder_s automatic;
  automatic.market = 1;
  automatic.code = L"005930";
  automatic.side = 1;
  automatic.quantity = 2;
  automatic.automatic = true;
  EXPECT_EQ(sender.Place(curl_, automatic).outcome, OrderOutcome::kPlaced);
  // A split part at 50,000 a share, cut to the 500,000 per-order limit: 10 of 12 go out.
  UserOrder_s part = automatic;
  part.automatic = false;
  part.splitPart = true;
  part.quantity = 12;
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
  // The automatic buy.
  EXPECT_EQ(rows[1].buyOrSell, 1);
  EXPECT_DOUBLE_EQ(rows[1].buyCnt, 2);
  EXPECT_DOUBLE_EQ(rows[1].buyPrice, 55000);
  EXPECT_DOUBLE_EQ(rows[1].investMoney, 110000);
  EXPECT_DOUBLE_EQ(rows[1].profitMoney, 0);
  EXPECT_EQ(rows[1].isAutoTrade, 1);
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

// The size of automatic sales, through the program's own steps against the loopback DB broker:
// the balance read sizes a new holding (or one whose average price moved) by the split base in
// force and the holding's own split amount, in the currency of its market; ticking its automatic
// trading re-sizes it; a stop-loss sells the share the sell ratio keeps in split-size orders;
// switching automatic trading off and on for all holdings keeps each kept share as it was set.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;

DbHoldingRow Row(const char* code, const char* name, double qty, double avg, double now) {
  DbHoldingRow row;
  row.code = code;
  row.name = name;
  row.balanceQty = qty;
  row.ableQty = qty;
  row.avgPrice = avg;
  row.nowPrice = now;
  return row;
}

// The quantity of each order the broker received on `path` ("OrdQty" domestic, "AstkOrdQty"
// overseas).
std::vector<double> OrderQuantities(const DbBrokerPeer& peer, const char* path,
                                    const char* field) {
  std::vector<double> quantities;
  const std::string key = std::string("\"") + field + "\":";
  for (const auto& request : peer.RequestsTo(path)) {
    const size_t at = request.body.find(key);
    quantities.push_back(at == std::string::npos
                             ? -1
                             : std::atof(request.body.c_str() + at + key.size()));
  }
  return quantities;
}

class SaleSizing : public ::testing::Test {
 protected:
  SaleSizing() : clock_(1000000), scoped_(clock_), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    engine_.CreateEvents();
    curl_ = curl_easy_init();
  }
  ~SaleSizing() override { curl_easy_cleanup(curl_); }

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    setup_.peer.AcceptCredentials("key", "secret");
    agent_ = setup_.LoginAgent(engine_);
    ASSERT_NE(agent_, nullptr);
    engine_.Sessions().SetRole(AgentRole::kMarketData, agent_);
    engine_.Sessions().SetRole(AgentRole::kDefaultDomestic, agent_);
    // Holdings read take a stop-loss of -3 %; the floor below it is off.
    engine_.Options().steps[0] = -3;
    engine_.Options().stop_floor_offset[0] = -100;
    setup_.peer.SetOverseasBalance({}, {});
  }

  void Balance(const std::vector<DbHoldingRow>& domestic,
               const std::vector<DbHoldingRow>& overseas = {}) {
    setup_.peer.SetDomesticBalance({}, domestic);
    setup_.peer.SetOverseasBalance({}, overseas);
    uint32_t total = 0;
    engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
  }
  StockTrade_s* Holding(uint8_t market, const wchar_t* code) {
    return engine_.Stocks().FindHoldingByCode(market, 0, 0, nullptr, code, 0);
  }
  static HoldingKey_s KeyOf(const StockTrade_s* h) {
    return {h->account_no, h->code, h->holding_kind};
  }
  // The user ticks the row's 자동매매 check.
  void Tick(StockTrade_s* h) {
    ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(KeyOf(h), true).priced);
  }
  // A quote pass's rule check at the stock's price, then the sell pass.
  void CheckAndSell(StockTrade_s* h) {
    engine_.CheckStockRules(h, h->stock->cur_price, 1, nullptr);
    engine_.RunSellPass(curl_);
  }
  std::vector<double> DomesticOrders() {
    return OrderQuantities(setup_.peer, DbBrokerPeer::kDomesticOrderPath, "OrdQty");
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  FakeEngineWindow window_;
  CPelomarEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
  CStockAgentBase* agent_ = nullptr;
};

// A holding the balance read makes is split by the split base in force: a percentage base sells
// that part of it, an amount that many won of it. Its stop-loss sale is one split, never the
// whole holding sized by a default amount.
TEST_F(SaleSizing, TheBalanceReadSplitsANewHoldingByTheSplitBaseInForce) {
  const struct {
    const char* name;
    int base;  // 10,000-won units; below 0 a percentage
    double split;
  } cases[] = {
      {"50% parts", -50, 10},
      {"25% parts", -25, 5},
      {"30,000 won", 3, 3},
  };
  std::vector<DbHoldingRow> rows;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.AccountPass().SetSplitOrderBaseAmount(c.base, 1);
    // A stock newly in the balance: 20 shares bought at 10,000 won, now at 9,000 (-10 %: past
    // the stop-loss).
    const std::string code = "00000" + std::to_string(rows.size() + 1);
    rows.push_back(Row(("A" + code).c_str(), "종목", 20, 10000, 9000));
    Balance(rows);
    StockTrade_s* h = Holding(kMarketDomestic, Utf8ToWide(code).c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->sell_split_qty, c.split);
    Tick(h);
    const size_t before = DomesticOrders().size();
    CheckAndSell(h);
    const std::vector<double> orders = DomesticOrders();
    EXPECT_EQ(std::vector<double>(orders.begin() + before, orders.end()),
              std::vector<double>{c.split});
  }
}

// A holding whose average price moved (the user bought more) is split again by its own split
// amount; a holding still sized by the base is re-sized when the user ticks its automatic
// trading after the base changed.
TEST_F(SaleSizing, AHoldingKeepsItsOwnSplitAmountAndTickingItResizesIt) {
  Balance({Row("A005930", "삼성전자", 20, 10000, 10000),
           Row("A000660", "SK하이닉스", 20, 10000, 10000)});
  StockTrade_s* own = Holding(kMarketDomestic, L"005930");
  StockTrade_s* base = Holding(kMarketDomestic, L"000660");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_DOUBLE_EQ(base->sell_split_qty, 20) << "500,000 won of a 200,000-won holding";
  // The user types 40,000 won into the row's split cell (the lowest the cell takes is the
  // toolbar's amount: the toolbar says 1 first): 4 shares at 10,000 won.
  engine_.AccountPass().SetSplitOrderBaseAmount(1, 1);
  engine_.HoldingEditor().ValidateSplitAmount(KeyOf(own), 40000, 2213);
  EXPECT_DOUBLE_EQ(own->sell_split_qty, 4);
  // Bought 10 more at 4,000 won: the average price moves to 8,000, and the balance read
  // re-sizes the split by the holding's own amount at the price of now.
  Balance({Row("A005930", "삼성전자", 30, 8000, 8000),
           Row("A000660", "SK하이닉스", 20, 10000, 9000)});
  EXPECT_EQ(own->split_amount, 40000);
  EXPECT_DOUBLE_EQ(own->sell_split_qty, 5);

  // The base becomes "25%" without touching the holdings (each holding kept its own setting);
  // the user ticks the second holding: it sells a quarter at its stop-loss.
  engine_.AccountPass().SetSplitOrderBaseAmount(-25, 1);
  Tick(base);
  EXPECT_DOUBLE_EQ(base->sell_split_qty, 5);
  CheckAndSell(base);
  EXPECT_EQ(DomesticOrders(), std::vector<double>{5});
}

// An overseas holding read before any overseas list was loaded has no exchange letter: it is
// still sized in dollars, by its market.
TEST_F(SaleSizing, AnOverseasHoldingWithoutExchangeLetterIsSizedInDollars) {
  engine_.Options().exchange_rate = 1300;
  engine_.Options().sell_fee_overseas = 0;
  engine_.Options().buy_fee_overseas = 0;
  // 10 shares bought at $250, now at $200; 500,000 won is 1.9 shares.
  Balance({}, {Row("AAPL", "애플", 10, 250, 200)});
  StockTrade_s* h = Holding(kMarketOverseas, L"AAPL");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->stock->market_letter, 0) << "no overseas list: no letter";
  EXPECT_DOUBLE_EQ(h->sell_split_qty, 1);
  Tick(h);
  CheckAndSell(h);
  EXPECT_EQ(OrderQuantities(setup_.peer, DbBrokerPeer::kOverseasOrderPath, "AstkOrdQty"),
            std::vector<double>{1});
}

// An overseas holding is sized at the won rate of its own currency: a euro market's stock at the
// euro's rate the configuration keeps, not at the dollar's. 500,000 won is 2.26 shares at 170
// dollars (1,300 won each) but 1.84 at 170 euros (1,600 won each).
TEST_F(SaleSizing, AnOverseasHoldingIsSizedAtItsOwnCurrencysRate) {
  engine_.Options().exchange_rate = 1300;
  engine_.Options().eur_rate = 1600;
  engine_.Options().sell_fee_overseas = 0;
  engine_.Options().buy_fee_overseas = 0;
  const struct {
    const char* code;
    const char* nation;
    double split;
  } cases[] = {{"AAPL", "US", 2}, {"SAP", "DE", 1}, {"ASML", "NL", 1}};
  std::vector<DbHoldingRow> rows;
  for (const auto& c : cases) rows.push_back(Row(c.code, c.code, 10, 250, 170));
  Balance({}, rows);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    StockTrade_s* h = Holding(kMarketOverseas, Utf8ToWide(c.code).c_str());
    ASSERT_NE(h, nullptr);
    std::snprintf(h->stock->nation_code, sizeof h->stock->nation_code, "%s", c.nation);
    Tick(h);
    const size_t before =
        OrderQuantities(setup_.peer, DbBrokerPeer::kOverseasOrderPath, "AstkOrdQty").size();
    CheckAndSell(h);
    const std::vector<double> orders =
        OrderQuantities(setup_.peer, DbBrokerPeer::kOverseasOrderPath, "AstkOrdQty");
    EXPECT_EQ(std::vector<double>(orders.begin() + before, orders.end()),
              std::vector<double>{c.split});
  }
}

// The share the sell ratio keeps is kept from take-profit sales, but a stop-loss sells it too,
// in orders of a split each: never a single share per order (each order waits for the time gate,
// so the stop-loss would never complete).
TEST_F(SaleSizing, AStopLossSellsTheKeptShareInSplits) {
  engine_.AccountPass().SetSplitOrderBaseAmount(-50, 1);
  Balance({Row("A005930", "삼성전자", 10, 10000, 10000)});
  StockTrade_s* h = Holding(kMarketDomestic, L"005930");
  ASSERT_NE(h, nullptr);
  // "5% 매도 (95% 남김)": all 10 shares are kept from take-profit sales.
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingSellRatioByKey(KeyOf(h), 5, nullptr));
  EXPECT_DOUBLE_EQ(engine_.Rules().KeptQuantity(h), 10);
  Tick(h);
  h->stock->cur_price = 9000;
  CheckAndSell(h);
  EXPECT_EQ(DomesticOrders(), std::vector<double>{5});
}

// 100 shares at "95% 매도 (5% 남김)" were sold down to the 5 kept; the user switches automatic
// trading off and on for all holdings. The 5 are still kept: a fall from a step sells none.
TEST_F(SaleSizing, OffAndOnForAllKeepsTheKeptShare) {
  Balance({Row("A005930", "삼성전자", 100, 10000, 10000)});
  StockTrade_s* h = Holding(kMarketDomestic, L"005930");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingSellRatioByKey(KeyOf(h), 95, nullptr));
  EXPECT_DOUBLE_EQ(engine_.Rules().KeptQuantity(h), 5);
  Balance({Row("A005930", "삼성전자", 5, 10000, 10000)});
  ASSERT_EQ(Holding(kMarketDomestic, L"005930"), h);
  const std::vector<HoldingKey_s> keys{KeyOf(h)};
  engine_.HoldingEditor().SetAutoTradeForHoldings(keys, false, 0, nullptr);
  EXPECT_EQ(engine_.HoldingEditor().SetAutoTradeForHoldings(keys, true, 0, nullptr), 1);
  EXPECT_DOUBLE_EQ(engine_.Rules().KeptQuantity(h), 5);
  EXPECT_DOUBLE_EQ(engine_.Rules().SellableQuantity(h), 0);
  // Up to +12 % (step 4), then down to +8 % (step 2): the ladder asks for a sale.
  int sell = 0;
  engine_.CheckStockRules(h, 11200, 1, &sell);
  h->stock->cur_price = 10800;
  engine_.CheckStockRules(h, 10800, 1, &sell);
  EXPECT_EQ(sell, 1);
  engine_.RunSellPass(curl_);
  EXPECT_TRUE(DomesticOrders().empty());
  EXPECT_DOUBLE_EQ(h->quantity, 5);
}

}  // namespace

// A coin market buy goes to the exchange by the amount it spends ("ord_type" "price", the
// amount as "price", no volume): the quantity at the coin's price in its own market's currency,
// won cut to whole won, another market's in that currency (never its won price). A market buy
// whose amount cannot be told is refused and nothing reaches the exchange. Both the user's
// orders (the order dialog's and the side panel's, through the order worker's step) and the
// rules' buys of the sell pass go out so.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::ExchangeOrder;
using orv::test::ExchangePeer;

class UpbitOrderPeer : public ExchangePeer {
 public:
  explicit UpbitOrderPeer(const orv::test::TestCa& ca) : ExchangePeer(Kind::kUpbit, ca) {}
};

// An engine whose coin account is an Upbit agent logged in to its loopback exchange, with the
// coins' prices read from the exchange's tickers the way the coin quote worker reads them: a
// KRW-market coin in won, a BTC-market coin in won at the rate (cur_price) and in BTC apart.
class CoinMarketBuy : public ::testing::Test {
 protected:
  static constexpr double kXrpWon = 901.5;
  static constexpr double kBtcWon = 90000000;
  static constexpr double kEthBtc = 0.0345;  // BTC-ETH: 3,105,000 won at the rate
  static constexpr const wchar_t* kAccount = L"coin-acc";

  CoinMarketBuy() : engine_(&window_) {}

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    ExchangePeer& peer = setup_.peer;
    peer.AcceptCredentials("key", "secret");
    peer.SetAccounts({{"KRW", 1000000, 0, 0, "KRW"}});
    peer.SetTickers({{"KRW-XRP", kXrpWon}, {"KRW-BTC", kBtcWon}, {"BTC-ETH", kEthBtc}});
    setup_.Prepare(engine_);
    engine_.CreateEvents();
    engine_.Logs().SetLogFolder(setup_.folder.WidePath());
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().PublishRunSetting(&run_);
    agent_ = engine_.BrokerLogins().GetStockAgent(5, kUpBitBrokerId, 0, nullptr, L"coin");
    ASSERT_NE(agent_, nullptr);
    int code = 0;
    wchar_t error[256]{};
    ASSERT_EQ(agent_->LoginA(nullptr, "coin-account", "key", "secret", &code, error, 256), 1);
    agent_->m_accountRecord.agent = agent_;
    agent_->m_accountRecord.label = kAccount;
    engine_.Accounts()[kAccount] = &agent_->m_accountRecord;
    curl_ = curl_easy_init();
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      for (const wchar_t* code : {L"KRW-XRP", L"KRW-BTC", L"BTC-ETH"})
        GfxAddStockToMap(&engine_.Stocks().Master(), code, kMarketCoin, 0, 0, nullptr);
    }
    std::atomic<int> running{1};
    char message[32]{};
    int status = 0;
    agent_->UpdatePrices(curl_, kMarketCoin, 0, 0, &engine_.Stocks().Master(), &running, 0,
                         message, &status, nullptr);
    ASSERT_EQ(status, 0) << message;
    // The premise: a BTC-market coin's current price is won, its BTC price is kept apart.
    const Stock_s* eth = Coin(L"BTC-ETH");
    ASSERT_DOUBLE_EQ(eth->cur_price, kEthBtc * kBtcWon);
    ASSERT_DOUBLE_EQ(eth->coin_prices[1], kEthBtc);
    ASSERT_DOUBLE_EQ(Coin(L"KRW-XRP")->cur_price, kXrpWon);
  }
  void TearDown() override {
    if (curl_) curl_easy_cleanup(curl_);
  }

  Stock_s* Coin(const wchar_t* code) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return engine_.Stocks().Master().Find(code);
  }
  // A coin the exchange has given no price yet.
  Stock_s* UnpricedCoin(const wchar_t* code) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return GfxAddStockToMap(&engine_.Stocks().Master(), code, kMarketCoin, 0, 0, nullptr);
  }
  size_t OrdersReceived() const { return setup_.peer.Orders().size(); }

  orv::test::BrokerPeerSetupFor<UpbitOrderPeer, kUpBitBrokerId> setup_;
  FakeEngineWindow window_;
  login_info_s login_;
  app_run_setting_s run_;
  CPelomarEngine engine_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};


// What the exchange read of the last order: a market buy names its amount and no volume.
void ExpectMarketBuy(const ExchangeOrder& order, const std::string& amount) {
  EXPECT_EQ(order.Member("side"), "bid");
  EXPECT_EQ(order.Member("ord_type"), "price");
  EXPECT_EQ(order.Member("price"), amount);
  EXPECT_EQ(order.Member("volume"), "") << "a market buy goes by its amount only";
}

TEST_F(CoinMarketBuy, AUsersMarketBuySpendsItsQuantityAtThePriceInTheCoinsOwnCurrency) {
  COrderSender sender(engine_);
  const struct {
    const char* what;
    const wchar_t* code;
    double quantity;
    bool splitPart;
    const char* amount;
  } cases[] = {
      {"KRW coin: won, cut to whole won", L"KRW-XRP", 3, false, "2704.00000000"},
      {"KRW coin, a later part of a split", L"KRW-XRP", 2, true, "1803.00000000"},
      {"BTC-market coin: in BTC, never its won price", L"BTC-ETH", 0.5, false, "0.01725000"},
      {"BTC-market coin, a later part of a split", L"BTC-ETH", 0.2, true, "0.00690000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = OrdersReceived();
    UserOrder_s order;
    order.market = kMarketCoin;
    order.account = kAccount;
    order.code = c.code;
    order.side = 1;
    order.quantity = c.quantity;
    order.priceType = kOrderPriceMarket;
    order.splitPart = c.splitPart;
    const UserOrderReply_s reply = sender.Place(curl_, order);
    EXPECT_EQ(reply.outcome, OrderOutcome::kPlaced) << WideToUtf8(reply.message);
    ASSERT_EQ(OrdersReceived(), before + 1);
    ExpectMarketBuy(setup_.peer.Orders().back(), c.amount);
  }

  // An amount the caller gives goes out as it is.
  TradeOrderArgs_s args;
  args.market = kMarketCoin;
  args.account = &agent_->m_accountRecord;
  args.side = 1;
  args.stock = Coin(L"KRW-XRP");
  args.code = L"KRW-XRP";
  args.quantity = 3;
  args.reserved1 = 5000;
  TradeOrderResult_s result;
  engine_.OrderDesk().SendTradeOrder(curl_, args, &result);
  EXPECT_EQ(result.outcome, OrderOutcome::kPlaced);
  ExpectMarketBuy(setup_.peer.Orders().back(), "5000.00000000");
}

TEST_F(CoinMarketBuy, AMarketBuyWhoseAmountCannotBeToldIsRefusedAndNothingGoesOut) {
  UnpricedCoin(L"KRW-DOGE");
  {
    // Priced in won at the rate, but its BTC price is not known: the won price is no amount
    // of BTC.
    Stock_s* btcXrp = UnpricedCoin(L"BTC-XRP");
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    btcXrp->cur_price = btcXrp->coin_prices[0] = 1000;
  }
  COrderSender sender(engine_);
  const struct {
    const char* what;
    const wchar_t* code;
    bool splitPart;
  } cases[] = {
      {"a coin without a price", L"KRW-DOGE", false},
      {"a coin without a price, a later part of a split", L"KRW-DOGE", true},
      {"a BTC-market coin priced only in won", L"BTC-XRP", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UserOrder_s order;
    order.market = kMarketCoin;
    order.account = kAccount;
    order.code = c.code;
    order.side = 1;
    order.quantity = 10;
    order.priceType = kOrderPriceMarket;
    order.splitPart = c.splitPart;
    const UserOrderReply_s reply = sender.Place(curl_, order);
    EXPECT_EQ(reply.result, kOrderRefused);
    EXPECT_EQ(reply.outcome, OrderOutcome::kNotSent);
    EXPECT_EQ(reply.message, L"시장가 매수 금액을 정할 현재가가 없습니다");
  }
  EXPECT_TRUE(setup_.peer.RequestsTo(ExchangePeer::kOrdersPath).empty());
}

TEST_F(CoinMarketBuy, ARulesBuyFromTheSellPassSpendsItsQuantityAtTheCoinsPrice) {
  const struct {
    const wchar_t* code;
    double quantity;
    const char* market;
    const char* amount;
  } cases[] = {
      {L"KRW-XRP", 2, "KRW-XRP", "1803.00000000"},
      {L"BTC-ETH", 0.5, "BTC-ETH", "0.01725000"},
  };
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    int index = 0;
    for (const auto& c : cases) {
      auto* holding = new StockTrade_s();
      holding->stock = engine_.Stocks().Master().Find(c.code);
      std::wcsncpy(holding->code, c.code, kStockCodeLen);
      holding->quantity = 10;
      holding->avg_price = 800;
      holding->account = &agent_->m_accountRecord;
      holding->account_index = holding->account_no = ++index;
      holding->holding_kind = 1;
      holding->order_kind = 1;  // a buy
      holding->buy_qty = c.quantity;
      engine_.Stocks().Holdings().emplace(holding, 0);
      engine_.OrderQueue().emplace(holding, kQueuedOrder);
    }
  }
  engine_.Quotes().SetPolling(true);
  EXPECT_EQ(engine_.OrderDesk().RunSellPass(curl_), 2);
  const auto orders = setup_.peer.Orders();
  ASSERT_EQ(orders.size(), 2u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.market);
    const ExchangeOrder* sent = nullptr;
    for (const ExchangeOrder& order : orders)
      if (order.Member("market") == c.market) sent = &order;
    ASSERT_NE(sent, nullptr);
    ExpectMarketBuy(*sent, c.amount);
  }
}

// A sale of a coin valued in BTC: its order-table row, its order-history row and its money-log
// line set the price in BTC, the currency of its average, and measure the profit so.
TEST_F(CoinMarketBuy, ASaleOfACoinValuedInBtcRecordsItsPriceInBtc) {
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(setup_.folder.Path() + "data.db"), 1);
  std::wstring moneyLog;
  window_.upload = [&](CURL*, const std::wstring& lines, int) { moneyLog = lines; };
  constexpr double kAvgBtc = 0.03;
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    auto* holding = new StockTrade_s();
    holding->stock = engine_.Stocks().Master().Find(L"BTC-ETH");
    std::wcsncpy(holding->code, L"BTC-ETH", kStockCodeLen);
    holding->quantity = 10;
    holding->avg_price = kAvgBtc;
    holding->quote_currency = 1;
    holding->account = &agent_->m_accountRecord;
    holding->account_index = holding->account_no = 1;
    holding->holding_kind = 1;
    holding->order_kind = 2;  // a sale
    engine_.Stocks().Holdings().emplace(holding, 0);
    engine_.OrderQueue().emplace(holding, kQueuedOrder);
  }
  engine_.Quotes().SetPolling(true);
  ASSERT_EQ(engine_.OrderDesk().RunSellPass(curl_), 1);

  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 1);
  const double sold = rows[0].sell_cnt;
  ASSERT_GT(sold, 0);
  EXPECT_DOUBLE_EQ(rows[0].sell_price, kEthBtc);
  EXPECT_DOUBLE_EQ(rows[0].buy_price, kAvgBtc);
  EXPECT_NEAR(rows[0].profit_money, (kEthBtc - kAvgBtc) * sold, 1e-9);

  ASSERT_EQ(window_.historyRows.size(), 1u);
  EXPECT_DOUBLE_EQ(window_.historyRows[0].price, kEthBtc);
  EXPECT_NEAR(window_.historyRows[0].profitRate, 15.0, 1e-9);

  // The line's last fields: ..., profit, 0, buy price, average, sell price, amount, amount,
  // and nine more.
  std::vector<std::string> fields;
  std::string line = WideToUtf8(moneyLog);
  for (size_t from = 0;;) {
    const size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  ASSERT_GE(fields.size(), 52u) << line;
  const size_t n = fields.size();
  EXPECT_DOUBLE_EQ(std::stod(fields[n - 12]), kEthBtc) << line;
  EXPECT_DOUBLE_EQ(std::stod(fields[n - 13]), kAvgBtc) << line;
  EXPECT_NEAR(std::stod(fields[n - 16]), (kEthBtc - kAvgBtc) * sold, 1e-6) << line;
}

}  // namespace

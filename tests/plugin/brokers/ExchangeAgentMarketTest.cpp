// The Bithumb and Upbit agents' market data and coin holdings against their exchange peers: the
// market list into records, the ticker poll (signs, statuses, the price log, long code lists),
// day and minute candles with the minute gaps filled, and the balance's coin holdings.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/stocklib/StockCalc.h"
#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/plugin/brokers/TestCaFile.h"

namespace orv::test {
namespace {

constexpr const char* kKey = "access-key-1";
constexpr const char* kSecret = "secret-key-1";

ExchangeTickerRow Ticker(const std::string& market, double price, const std::string& change,
                         double rate) {
  ExchangeTickerRow t;
  t.market = market;
  t.price = price;
  t.open = price * 0.99;
  t.high = price * 1.01;
  t.low = price * 0.98;
  t.change = change;
  t.changePrice = price * rate;
  t.changeRate = rate;
  t.accVolume = 30;
  t.accVolume24h = 60;
  t.accPrice = 1000;
  t.accPrice24h = 4000;
  return t;
}

std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  return text;
}

class ExchangeMarketTest : public ::testing::TestWithParam<ExchangePeer::Kind> {
 protected:
  ExchangeMarketTest() : peer_(GetParam(), SharedCa()) {
    if (Bithumb())
      agent_ = std::make_unique<CBithumbAgent>(kExchangeMarketKind, L"b", 'b', kBithumbBrokerId, 1,
                                               kExchangeMarketId, 0, 40);
    else
      agent_ = std::make_unique<CUpBitAgent>(kExchangeMarketKind, L"u", 'b', kUpBitBrokerId, 1,
                                             kExchangeMarketId, 0, 40);
  }

  void SetUp() override {
    ASSERT_TRUE(peer_.Start());
    peer_.AcceptCredentials(kKey, kSecret);
    peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"}});
    agent_->SetHostUrlA(peer_.BaseUrl().c_str());
    agent_->SetCaCertPemFilePath(SharedCaFileW().c_str());
    // Bithumb's candles go through the support library's GET, which verifies with its file.
    GfxSetHttpCaCertFile(SharedCaFile().c_str());
    curl_ = curl_easy_init();
    ASSERT_NE(curl_, nullptr);
    int code = 0;
    wchar_t message[200]{};
    ASSERT_EQ(agent_->LoginA(curl_, "coin", kKey, kSecret, &code, message, 200), 1);
  }
  void TearDown() override {
    if (curl_) curl_easy_cleanup(curl_);
  }

  bool Bithumb() const { return GetParam() == ExchangePeer::Kind::kBithumb; }

  // A record as the market list makes it (with its Korean name).
  Stock_s* Listed(const wchar_t* code) {
    Stock_s* stock = GfxAddStockToMap(&stocks_, code, kExchangeMarketKind, 0, 0, nullptr);
    stock->name = L"코인";
    return stock;
  }

  int Poll(FILE* log = nullptr, uint8_t slot = 0) {
    std::atomic<int> running{1};
    message_[0] = 0;
    status_ = 99;
    return agent_->UpdatePrices(curl_, kExchangeMarketKind, slot, 0, &stocks_, &running, 0,
                                message_, &status_, log);
  }

  // A balance query's arguments: the agent's own totals, the given holdings, the test's stocks.
  BalanceQueryArgs_s BalanceArgs(OwningHoldingMap* holdings) {
    BalanceQueryArgs_s args;
    args.totals = &agent_->m_accountRecord;
    args.holdings = holdings;
    args.stocks = &stocks_;
    return args;
  }

  std::vector<std::string> AskedMarkets() const {
    std::vector<std::string> asked;
    for (const RecordedRequest& r : peer_.RequestsTo("/v1/ticker")) asked.push_back(r.Param("markets"));
    return asked;
  }

  ExchangePeer peer_;
  std::unique_ptr<CExchangeAgent> agent_;
  CURL* curl_ = nullptr;
  OwningStockMap stocks_;
  char message_[20]{};
  int status_ = 0;
};

TEST_P(ExchangeMarketTest, MarketListMakesOneRecordPerMarket) {
  peer_.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"},
                    {"KRW-ETH", "이더리움", "Ethereum"},
                    {"KRW-BTC", "비트코인", "Bitcoin"},
                    {"KRW-NONAME", "", "No name"}});
  EXPECT_EQ(agent_->LoadStockList(nullptr, &stocks_, kExchangeMarketKind, '1', 0, 10, nullptr, 0),
            0)
      << "no handle, no list";
  EXPECT_TRUE(peer_.RequestsTo("/v1/market/all").empty());

  ASSERT_EQ(agent_->LoadStockList(curl_, &stocks_, kExchangeMarketKind, '1', 0, 10, nullptr, 0), 2);
  ASSERT_EQ(stocks_.size(), 2u);
  const Stock_s* btc = stocks_.Find(L"KRW-BTC");
  const Stock_s* eth = stocks_.Find(L"KRW-ETH");
  ASSERT_NE(btc, nullptr);
  ASSERT_NE(eth, nullptr);
  EXPECT_EQ(btc->name, L"비트코인");
  EXPECT_STREQ(btc->nation_code, "KR");
  EXPECT_EQ(btc->market, kExchangeMarketKind);
  EXPECT_EQ(btc->market_letter, '1');
  EXPECT_EQ(btc->list_index, 11);
  EXPECT_EQ(eth->list_index, 12);
  EXPECT_EQ(btc->slot_flags[0], 1);
  EXPECT_EQ(btc->exchange_flags[0], 1) << "listed on the KRW market: the quote lists take it";
  EXPECT_EQ(btc->exchange_flags[1], 0);
  const auto asked = peer_.RequestsTo("/v1/market/all");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].Header("Authorization").empty()) << "the list request is signed";
  EXPECT_TRUE(peer_.TokenRefusals().empty());

  // Loaded again for the BTC market's slot: no new record; Upbit marks the slot on its records.
  EXPECT_EQ(agent_->LoadStockList(curl_, &stocks_, kExchangeMarketKind, '1', 1, 0, nullptr, 0), 0);
  EXPECT_EQ(stocks_.Find(L"KRW-BTC")->slot_flags[1], Bithumb() ? 0 : 1);
  EXPECT_EQ(stocks_.Find(L"KRW-BTC")->name, L"비트코인");
}

TEST_P(ExchangeMarketTest, TickerPollAppliesPricesAndWritesThePriceLog) {
  Stock_s* btc = Listed(L"KRW-BTC");
  Stock_s* eth = Listed(L"KRW-ETH");
  Stock_s* unnamed = GfxAddStockToMap(&stocks_, L"KRW-XRP", kExchangeMarketKind, 0, 0, nullptr);
  GfxAddStockToMap(&stocks_, L"005930", kMarketDomestic, 0, 0, nullptr);
  peer_.SetTickers({Ticker("KRW-BTC", 50500000, "RISE", 0.01),
                    Ticker("KRW-ETH", 3000000, "FALL", 0.0123), Ticker("KRW-XRP", 700, "EVEN", 0)});
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(Poll(log), Bithumb() ? 2 : 3);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(agent_->m_priceUpdates, 1);
  // Bithumb asks only for the coins of its own list (those with a name); domestic codes never.
  const auto asked = AskedMarkets();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Bithumb() ? "KRW-BTC,KRW-ETH" : "KRW-BTC,KRW-ETH,KRW-XRP");
  EXPECT_TRUE(peer_.TokenRefusals().empty()) << peer_.TokenRefusals().front();

  EXPECT_DOUBLE_EQ(btc->cur_price, 50500000);
  EXPECT_DOUBLE_EQ(btc->coin_prices[0], 50500000) << "the holdings read a coin's price here";
  EXPECT_DOUBLE_EQ(btc->change_rate, 1.0);
  EXPECT_DOUBLE_EQ(eth->change_rate, -1.23) << "a fall is a negative rate";
  EXPECT_DOUBLE_EQ(eth->change, 3000000 * 0.0123);
  EXPECT_DOUBLE_EQ(eth->open_price, 3000000 * 0.99);
  EXPECT_DOUBLE_EQ(eth->volume_ratio, (1000.0 / 4000) * (30.0 / 60) * 100);
  EXPECT_EQ(eth->trade_date, 20261211);
  EXPECT_EQ(eth->trade_time, 93000);
  EXPECT_EQ(eth->changed, 1);
  EXPECT_DOUBLE_EQ(unnamed->cur_price, Bithumb() ? 0 : 700);

  const std::string lines = ReadAll(log);
  std::fclose(log);
  const std::regex ethLine(
      "9,\"KRW-ETH\",[0-9]+,\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\","
      "3000000\\.000000,-1\\.230000,2970000\\.000000,2940000\\.000000,3030000\\.000000\n");
  EXPECT_TRUE(std::regex_search(lines, ethLine)) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), Bithumb() ? 2 : 3);

  // The same price again leaves the changed flag as it was; a new one sets it with its step.
  btc->changed = 0;
  Poll();
  EXPECT_EQ(btc->changed, 0);
  peer_.SetTickerPrice("KRW-BTC", 50600000);
  Poll();
  EXPECT_EQ(btc->changed, 1);
  EXPECT_DOUBLE_EQ(btc->price_step, 100000);

  // Another price slot's poll: the holdings still read the won price.
  peer_.SetTickerPrice("KRW-BTC", 50700000);
  Poll(nullptr, 1);
  EXPECT_DOUBLE_EQ(btc->coin_prices[0], 50700000);
  EXPECT_DOUBLE_EQ(btc->coin_prices[1], 0) << "a KRW-market coin has no BTC price";
}

// A BTC-market coin is priced in won: its BTC amounts times the won price of one bitcoin, which
// the same poll asks for (KRW-BTC) even when the list holds no record of it. Until a rate is
// known the coin keeps the price it has.
TEST_P(ExchangeMarketTest, BtcMarketPricesAreConvertedToWonByTheReferenceRate) {
  Stock_s* eth = Listed(L"BTC-ETH");
  eth->market_letter = 'B';
  peer_.SetTickers({Ticker("BTC-ETH", 0.05, "RISE", 0.01), Ticker("KRW-BTC", 50000000, "EVEN", 0)});
  peer_.RefuseTickers("server_error", "down");
  EXPECT_EQ(Poll(), 0);
  EXPECT_DOUBLE_EQ(eth->cur_price, 0) << "no rate, no won price";
  peer_.RefuseTickers("");

  EXPECT_EQ(Poll(), 1);
  const auto asked = AskedMarkets();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "BTC-ETH,KRW-BTC");
  EXPECT_DOUBLE_EQ(agent_->m_currencyRate, 50000000);
  EXPECT_DOUBLE_EQ(eth->cur_price, 0.05 * 50000000);
  EXPECT_DOUBLE_EQ(eth->coin_prices[0], 0.05 * 50000000) << "the holdings read the won price";
  EXPECT_DOUBLE_EQ(eth->coin_prices[1], 0.05);
  EXPECT_DOUBLE_EQ(eth->open_price, 0.05 * 0.99 * 50000000);
  EXPECT_DOUBLE_EQ(eth->change_rate, 1.0) << "a rate is no amount: not converted";

  // A later reply without the reference market converts with the last rate.
  Stock_s* btc = Listed(L"KRW-BTC");
  peer_.SetRawTickerReply(ExchangePeer::TickerBody({Ticker("BTC-ETH", 0.06, "RISE", 0.01)}));
  Poll();
  peer_.SetRawTickerReply("");
  EXPECT_DOUBLE_EQ(eth->cur_price, 0.06 * 50000000);
  EXPECT_DOUBLE_EQ(btc->cur_price, 0) << "the reference market itself is never converted";
  EXPECT_DOUBLE_EQ(GfxCalcRefPriceByCurrencyRate(2, 0, 0), 0);
}

// A coin first seen in the balance carries its coin market's letter, not a domestic one.
TEST_P(ExchangeMarketTest, CoinFirstSeenInTheBalanceGetsItsCoinMarketLetter) {
  peer_.SetTickers({Ticker("KRW-BTC", 50000000, "EVEN", 0)});
  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"},
                     {"XRP", 10, 0, 700, "KRW"},
                     {"ETH", 1, 0, 0.05, "BTC"}});
  OwningHoldingMap holdings;
  BalanceQueryArgs_s args = BalanceArgs(&holdings);
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
  ASSERT_NE(stocks_.Find(L"KRW-XRP"), nullptr);
  ASSERT_NE(stocks_.Find(L"BTC-ETH"), nullptr);
  EXPECT_EQ(stocks_.Find(L"KRW-XRP")->market_letter, 'b');
  EXPECT_EQ(stocks_.Find(L"BTC-ETH")->market_letter, 'B');
}

// A coin held on the BTC market is listed at its BTC average price: its holding's purchase is
// in won (that price times the rate, asked for when none is known yet). Without a rate the row
// is left out rather than read as won, and a holding it had stays as it was.
TEST_P(ExchangeMarketTest, BtcMarketHoldingsArePurchasedInWonOrLeftOut) {
  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"},
                     {"XRP", 10, 0, 700, "KRW"},
                     {"ETH", 2, 0, 0.05, "BTC"}});
  OwningHoldingMap holdings;
  BalanceQueryArgs_s args = BalanceArgs(&holdings);
  auto held = [&](const wchar_t* code) {
    return GfxGetStockTradeDataByCode2(&holdings, 0, 0, nullptr, code, 0);
  };

  // No rate, and the exchange gives none.
  peer_.RefuseTickers("server_error", "down");
  EXPECT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
  EXPECT_EQ(AskedMarkets(), (std::vector<std::string>{"KRW-BTC"}));
  EXPECT_NE(held(L"KRW-XRP"), nullptr);
  EXPECT_EQ(held(L"BTC-ETH"), nullptr) << "a BTC price read as won";
  EXPECT_EQ(stocks_.Find(L"BTC-ETH"), nullptr);

  // The rate comes with the reference market's ticker.
  peer_.RefuseTickers("");
  peer_.SetTickers({Ticker("KRW-BTC", 50000000, "EVEN", 0)});
  EXPECT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
  EXPECT_DOUBLE_EQ(agent_->m_currencyRate, 50000000);
  ASSERT_NE(held(L"BTC-ETH"), nullptr);
  EXPECT_DOUBLE_EQ(held(L"BTC-ETH")->purchase, 2 * 0.05 * 50000000);
  EXPECT_DOUBLE_EQ(held(L"KRW-XRP")->purchase, 7000) << "a won-market coin as it is listed";
  // A known rate is used as it is: nothing more is asked.
  EXPECT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
  EXPECT_EQ(AskedMarkets().size(), 2u);

  // The rate is lost and cannot be had: the held coin stays as it was, not dropped.
  agent_->m_currencyRate = 0;
  peer_.RefuseTickers("server_error", "down");
  EXPECT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
  ASSERT_NE(held(L"BTC-ETH"), nullptr);
  EXPECT_DOUBLE_EQ(held(L"BTC-ETH")->purchase, 2 * 0.05 * 50000000);
}

// A BTC-market coin valued in won moves in won with the rate on every balance read: that is no
// new purchase, so its ladder (and the sales its steps made) stays; a new average in BTC is one.
TEST_P(ExchangeMarketTest, ABtcMarketCoinsLadderStaysWhileOnlyTheRateMoves) {
  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"}, {"ETH", 2, 0, 0.05, "BTC"}});
  peer_.SetTickers({Ticker("KRW-BTC", 50000000, "EVEN", 0)});
  OwningHoldingMap holdings;
  BalanceQueryArgs_s args = BalanceArgs(&holdings);
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
  StockTrade_s* eth = GfxGetStockTradeDataByCode2(&holdings, 0, 0, nullptr, L"BTC-ETH", 0);
  ASSERT_NE(eth, nullptr);
  // The engine built the ladder and a step sold.
  eth->changed_mark = 0;
  eth->stairs[0].order_count = 1;

  for (const double rate : {52000000.0, 47000000.0}) {
    agent_->m_currencyRate = rate;  // as the next ticker poll leaves it
    ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
    EXPECT_DOUBLE_EQ(eth->avg_price, 0.05 * rate) << "valued in won at the new rate";
    EXPECT_EQ(eth->changed_mark, 0) << "the rate moved, the purchase did not";
  }

  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"}, {"ETH", 3, 0, 0.055, "BTC"}});
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
  EXPECT_EQ(eth->changed_mark, 1) << "a new average in BTC rebuilds the ladder";
}

// A coin of another market than KRW and BTC (USDT-...) is listed at an average price in that
// market's currency. Where the exchange lists the currency's KRW market (KRW-USDT), the coin is
// a won holding at that market's price as the rate, and its ticker is converted; where it lists
// none, the coin is a holding in its own currency, polled and priced in it, and left out of the
// won totals. The market's own cash (USDT-USDT) is never a holding.
TEST_P(ExchangeMarketTest, OtherMarketCoinsAreHeldAtTheirRateOrInTheirOwnCurrency) {
  struct Case {
    const char* name;
    bool wonMarketListed;  // the exchange lists KRW-USDT
  };
  // The own-currency case first: no request of it may name the won market it lacks.
  for (const Case& c : {Case{"own currency", false}, Case{"rate", true}}) {
    SCOPED_TRACE(c.name);
    GfxStockDataListFree2(&stocks_, 0, 1, 0);
    agent_ =
        Bithumb()
            ? std::unique_ptr<CExchangeAgent>(std::make_unique<CBithumbAgent>(
                  kExchangeMarketKind, L"b", 'b', kBithumbBrokerId, 1, kExchangeMarketId, 0, 40))
            : std::make_unique<CUpBitAgent>(kExchangeMarketKind, L"u", 'b', kUpBitBrokerId, 1,
                                            kExchangeMarketId, 0, 40);
    agent_->SetHostUrlA(peer_.BaseUrl().c_str());
    agent_->SetCaCertPemFilePath(SharedCaFileW().c_str());
    int code = 0;
    wchar_t text[200]{};
    ASSERT_EQ(agent_->LoginA(curl_, "coin", kKey, kSecret, &code, text, 200), 1);
    std::vector<ExchangeMarketRow> markets = {{"KRW-XRP", "리플", "XRP"},
                                              {"USDT-SOL", "솔라나", "Solana"}};
    std::vector<ExchangeTickerRow> tickers = {Ticker("KRW-XRP", 710, "EVEN", 0),
                                              Ticker("USDT-SOL", 150, "RISE", 0.01)};
    if (c.wonMarketListed) {
      markets.push_back({"KRW-USDT", "테더", "Tether"});
      tickers.push_back(Ticker("KRW-USDT", 1400, "EVEN", 0));
    }
    peer_.SetMarkets(markets);
    peer_.SetTickers(tickers);
    peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"},
                       {"XRP", 10, 0, 700, "KRW"},
                       {"SOL", 3, 0, 140, "USDT"},
                       {"USDT", 50, 0, 1, "USDT"}});
    ASSERT_GE(agent_->LoadStockList(curl_, &stocks_, kExchangeMarketKind, '1', 0, 0, nullptr, 0),
              2);

    OwningHoldingMap holdings;
    BalanceQueryArgs_s args = BalanceArgs(&holdings);
    ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
    EXPECT_EQ(holdings.size(), 2u);
    EXPECT_EQ(stocks_.Find(L"USDT-USDT"), nullptr) << "the market's cash made a holding";
    StockTrade_s* sol = GfxGetStockTradeDataByCode2(&holdings, 0, 0, nullptr, L"USDT-SOL", 0);
    ASSERT_NE(sol, nullptr);
    const double solPurchaseWon = 3 * 140 * 1400.0;
    const double wonPurchase = 10 * 700 + (c.wonMarketListed ? solPurchaseWon : 0);
    EXPECT_EQ(sol->quote_currency, c.wonMarketListed ? 0 : kCoinOwnCurrency);
    EXPECT_DOUBLE_EQ(sol->avg_price, c.wonMarketListed ? 140 * 1400.0 : 140);
    EXPECT_DOUBLE_EQ(sol->purchase, c.wonMarketListed ? solPurchaseWon : 3 * 140.0);
    EXPECT_DOUBLE_EQ(agent_->m_accountRecord.total_buy, wonPurchase);
    GroupInfoMap accounts;
    group_info_s* entry = nullptr;
    ASSERT_EQ(agent_->QueryDeposit(curl_, &accounts, &entry, 0), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->total_buy, wonPurchase);
    EXPECT_DOUBLE_EQ(entry->deposit, 100000);
    if (!c.wonMarketListed) {
      for (const std::string& asked : AskedMarkets())
        EXPECT_EQ(asked.find("KRW-USDT"), std::string::npos) << "an unlisted market asked for";
    }

    // Polled with the won market of its currency where there is one.
    Stock_s* solStock = stocks_.Find(L"USDT-SOL");
    ASSERT_NE(solStock, nullptr);
    EXPECT_GE(Poll(), 2);
    EXPECT_EQ(AskedMarkets().back(),
              c.wonMarketListed ? "KRW-USDT,KRW-XRP,USDT-SOL" : "KRW-XRP,USDT-SOL");
    EXPECT_DOUBLE_EQ(solStock->coin_prices[1], 150) << "the price in its own currency";
    EXPECT_DOUBLE_EQ(solStock->cur_price, c.wonMarketListed ? 150 * 1400.0 : 150);
    EXPECT_DOUBLE_EQ(solStock->coin_prices[0], c.wonMarketListed ? 150 * 1400.0 : 0);
  }
}

// A coin first seen in the balance goes by its currency, so both agents poll it; the market
// list gives it its Korean name later, and leaves a name it gave alone.
TEST_P(ExchangeMarketTest, CoinFirstSeenInTheBalanceIsNamedAndPolled) {
  // ADA has a record nobody named (the balance finds it); XRP has none.
  GfxAddStockToMap(&stocks_, L"KRW-ADA", kExchangeMarketKind, 0, 0, nullptr);
  Stock_s* btc = Listed(L"KRW-BTC");
  btc->name = L"비트코인";
  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"},
                     {"XRP", 10, 0, 700, "KRW"},
                     {"ADA", 5, 0, 600, "KRW"},
                     {"BTC", 0.01, 0, 50000000, "KRW"}});
  peer_.SetTickers({Ticker("KRW-XRP", 710, "EVEN", 0), Ticker("KRW-ADA", 610, "EVEN", 0),
                    Ticker("KRW-BTC", 51000000, "EVEN", 0)});
  OwningHoldingMap holdings;
  BalanceQueryArgs_s args = BalanceArgs(&holdings);
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 3);
  Stock_s* xrp = stocks_.Find(L"KRW-XRP");
  Stock_s* ada = stocks_.Find(L"KRW-ADA");
  ASSERT_NE(xrp, nullptr);
  ASSERT_NE(ada, nullptr);
  EXPECT_EQ(xrp->name, L"XRP");
  EXPECT_EQ(ada->name, L"ADA");
  EXPECT_EQ(btc->name, L"비트코인") << "a named coin keeps its name";

  EXPECT_EQ(Poll(), 3);
  EXPECT_EQ(AskedMarkets().back(), "KRW-ADA,KRW-BTC,KRW-XRP");
  EXPECT_DOUBLE_EQ(xrp->cur_price, 710);
  EXPECT_DOUBLE_EQ(ada->cur_price, 610);

  peer_.SetMarkets({{"KRW-XRP", "리플", "Ripple"}, {"KRW-BTC", "비트", "Bitcoin"}});
  EXPECT_EQ(agent_->LoadStockList(curl_, &stocks_, kExchangeMarketKind, 'b', 0, 0, nullptr, 0), 0);
  EXPECT_EQ(xrp->name, L"리플");
  EXPECT_EQ(btc->name, L"비트코인");
  EXPECT_EQ(ada->name, L"ADA");
}

TEST_P(ExchangeMarketTest, TickerStatusesLeaveRecordsAsTheyWere) {
  Stock_s* btc = Listed(L"KRW-BTC");
  btc->cur_price = 1234;
  struct Case {
    const char* what;
    std::string body;
    int status;
    int expected;
  };
  const Case cases[] = {
      {"error object", "{\"error\":{\"name\":\"404\",\"message\":\"Code not found\"}}", 404,
       kTickerRefused},
      {"not a list", "{\"market\":\"KRW-BTC\",\"trade_price\":5}", 200, kTickerNotAList},
      {"gateway page", "<html>502 Bad Gateway</html>", 502, kTickerNoReply},
      {"cut reply", "[{\"market\":\"KRW-BTC\",\"trade_price\":5", 200, kTickerNotAList},
  };
  for (const Case& c : cases) {
    peer_.SetRawTickerReply(c.body, c.status);
    EXPECT_EQ(Poll(), 0) << c.what;
    EXPECT_EQ(status_, c.expected) << c.what;
    EXPECT_DOUBLE_EQ(btc->cur_price, 1234) << c.what;
  }
  // The reader alone: an empty reply.
  int status = 0;
  EXPECT_EQ(agent_->ParseMultiPriceResponse(0, "", 0, &stocks_, nullptr, &status, nullptr), 0);
  EXPECT_EQ(status, kTickerNoReply);
  // A list with an empty object, a ticker of a market without a record and a good one.
  const std::string body = "[{}, {\"market\":\"KRW-DOGE\",\"trade_price\":1}," +
                           ExchangePeer::TickerBody({Ticker("KRW-BTC", 99, "EVEN", 0)}).substr(1);
  EXPECT_EQ(agent_->ParseMultiPriceResponse(0, body.c_str(), body.size(), &stocks_, nullptr,
                                            &status, nullptr),
            1);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(btc->cur_price, 99);
}

// The exchange refuses a whole ticker request over one market it no longer trades (a held coin
// named from its code, say). That market is left out once the market list shows it gone, the
// others are asked for again at once, and the log is told of it once. Without a market list to
// go by, nothing is dropped on a guess.
TEST_P(ExchangeMarketTest, AMarketNoLongerListedDoesNotStopTheOthersPrices) {
  orv::win::FakeClock clock;
  orv::win::ScopedClock scopedClock(clock);
  Stock_s* btc = Listed(L"KRW-BTC");
  Stock_s* xrp = Listed(L"KRW-XRP");
  Stock_s* luna = GfxAddStockToMap(&stocks_, L"KRW-LUNA", kExchangeMarketKind, 0, 0, nullptr);
  luna->name = CoinNameFromCode(luna->code);
  luna->cur_price = 5;
  peer_.SetTickers({Ticker("KRW-BTC", 51000000, "EVEN", 0), Ticker("KRW-XRP", 710, "EVEN", 0)});
  auto marketListReads = [&] { return peer_.RequestsTo("/v1/market/all").size(); };

  // No market list to go by (empty, then failing): the refusal stands and nothing is dropped;
  // the list is read again only a minute after the last read.
  peer_.SetMarkets({});
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(status_, kTickerRefused);
  EXPECT_EQ(marketListReads(), 1u);
  peer_.SetMarkets({{"KRW-BTC", "비트코인", "Bitcoin"}, {"KRW-XRP", "리플", "Ripple"}});
  clock.Advance(30000);
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(marketListReads(), 1u) << "the market list read again within a minute";
  EXPECT_TRUE(agent_->TakeDroppedMarkets().empty());
  EXPECT_DOUBLE_EQ(btc->cur_price, 0);

  // A minute on, the list shows LUNA gone: the others are priced in the same poll.
  clock.Advance(30000);
  EXPECT_EQ(Poll(), 2);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(marketListReads(), 2u);
  EXPECT_DOUBLE_EQ(btc->cur_price, 51000000);
  EXPECT_DOUBLE_EQ(xrp->cur_price, 710);
  EXPECT_DOUBLE_EQ(luna->cur_price, 5) << "the unlisted coin keeps what it had";
  EXPECT_EQ(AskedMarkets().back(), "KRW-BTC,KRW-XRP");
  EXPECT_EQ(agent_->TakeDroppedMarkets(), std::vector<std::wstring>{L"KRW-LUNA"});
  EXPECT_TRUE(agent_->TakeDroppedMarkets().empty()) << "said twice";

  // Later polls leave it out without asking the market list again.
  const size_t asked = AskedMarkets().size();
  clock.Advance(120000);
  peer_.SetTickerPrice("KRW-XRP", 720);
  EXPECT_EQ(Poll(), 2);
  EXPECT_EQ(AskedMarkets().size(), asked + 1);
  EXPECT_EQ(AskedMarkets().back(), "KRW-BTC,KRW-XRP");
  EXPECT_EQ(marketListReads(), 2u);
  EXPECT_DOUBLE_EQ(xrp->cur_price, 720);
  EXPECT_TRUE(agent_->TakeDroppedMarkets().empty());

  // A request of unlisted markets only: nothing is left to ask, the refusal stands this once.
  Stock_s* gone = GfxAddStockToMap(&stocks_, L"KRW-GONE", kExchangeMarketKind, 0, 0, nullptr);
  gone->name = L"GONE";
  btc->market = xrp->market = 0;
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(status_, kTickerRefused);
  EXPECT_EQ(agent_->TakeDroppedMarkets(), std::vector<std::wstring>{L"KRW-GONE"});
}

TEST_P(ExchangeMarketTest, TwoHundredMarketsGoOutInListsWithinTheLimit) {
  std::vector<ExchangeTickerRow> tickers;
  for (int i = 0; i < 200; ++i) {
    const std::string market = "KRW-C" + std::to_string(1000 + i);
    tickers.push_back(Ticker(market, 100 + i, "RISE", 0.01));
    Listed(Utf8ToWide(market).c_str());
  }
  peer_.SetTickers(tickers);
  EXPECT_EQ(Poll(), 200);
  const auto asked = AskedMarkets();
  ASSERT_GE(asked.size(), 2u);
  size_t codes = 0;
  for (const std::string& list : asked) {
    EXPECT_LE(list.size(), kExchangeTickerCodesMax);
    codes += std::count(list.begin(), list.end(), ',') + 1;
  }
  EXPECT_EQ(codes, 200u) << "every market asked for once";
  EXPECT_DOUBLE_EQ(stocks_.Find(L"KRW-C1199")->cur_price, 299);
}

TEST_P(ExchangeMarketTest, DayCandlesGiveRowsOldestFirst) {
  Stock_s* btc = Listed(L"KRW-BTC");
  peer_.SetCandles("KRW-BTC", 0,
                   {{"2026-12-11T00:00:00", "2026-12-11T09:00:00", 3, 4, 2, 3.5, 10},
                    {"2026-12-10T00:00:00", "2026-12-10T09:00:00", 2, 3, 1, 3, 20},
                    {"2026-12-09T00:00:00", "2026-12-09T09:00:00", 1, 2, 1, 2, 30}});
  std::string rows, series;
  std::deque<int32_t> dates{7};
  std::deque<double> closes{7};
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 1, 1, 3, &rows, &series, &dates, &closes, 0),
            3);
  EXPECT_EQ(rows,
            "{\"days_3\" : ["
            "{\"date\":\"2026-12-09T09:00:00\",\"open\":1.000000,\"high\":2.000000,\"low\":1.000000,"
            "\"close\":2.000000,\"volume\":30.000000}\n,"
            "{\"date\":\"2026-12-10T09:00:00\",\"open\":2.000000,\"high\":3.000000,\"low\":1.000000,"
            "\"close\":3.000000,\"volume\":20.000000}\n,"
            "{\"date\":\"2026-12-11T09:00:00\",\"open\":3.000000,\"high\":4.000000,\"low\":2.000000,"
            "\"close\":3.500000,\"volume\":10.000000}]}");
  EXPECT_EQ(series, "2026-12-09T09:00:00,2,\n2026-12-10T09:00:00,3,\n2026-12-11T09:00:00,4");
  EXPECT_EQ(dates, (std::deque<int32_t>{20261209, 20261210, 20261211}));
  EXPECT_EQ(closes, (std::deque<double>{2, 3, 3.5}));
  EXPECT_DOUBLE_EQ(btc->cur_price, 3.5) << "a coin without a price takes the newest close";
  EXPECT_EQ(btc->day.count, 3);
  EXPECT_EQ(btc->day.requested, 3);
  EXPECT_DOUBLE_EQ(btc->day.close[2], 3.5);
  EXPECT_DOUBLE_EQ(btc->day.close[0], 2);
  EXPECT_EQ(btc->day.last_date, 20261211);
  // The candle request goes out as the exchange's own requests do, unsigned, with its headers,
  // not the product web server's; the reply is not printed whole.
  const auto candleRequests = peer_.RequestsTo("/v1/candles/days");
  ASSERT_FALSE(candleRequests.empty());
  EXPECT_EQ(candleRequests.back().Header("Authorization"), "");
  EXPECT_EQ(candleRequests.back().Header("User-Agent").find("VARQO"), std::string::npos);
  if (Bithumb()) {
    EXPECT_EQ(candleRequests.back().Header("Accept"), "application/json");
  }
  {
    testing::internal::CaptureStdout();
    agent_->GetChartDataA(curl_, btc, "KRW-BTC", 1, 1, 3, &rows, &series, &dates, &closes, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("2026-12-11T09:00:00"), std::string::npos) << printed;
  }

  // Count 0 asks for one; CSV rows; an error reply stores nothing and still closes the rows.
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 1, 1, 0, &rows, &series, &dates, &closes, 1),
            1);
  EXPECT_EQ(peer_.RequestsTo("/v1/candles/days").back().Param("count"), "1");
  EXPECT_EQ(rows, "{\"days_1\" : [2026-12-11T09:00:00,3.000000,4.000000,2.000000,3.500000,"
                  "10.000000]}");
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-ETH", 1, 1, 5, &rows, &series, &dates, &closes, 0),
            0);
  EXPECT_EQ(rows, "{\"days_5\" : []}");
  EXPECT_TRUE(dates.empty());
  // A code that is no market code never reaches the URL.
  const size_t sent = peer_.Requests().size();
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC&count=9", 1, 1, 5, &rows, &series, &dates,
                                  &closes, 0),
            0);
  EXPECT_EQ(peer_.Requests().size(), sent);
}

// A candle request that fails (a server error, a reset, a cut reply, no answer in time) stores
// nothing: the record's candles and price stay as they were and the rows are closed empty.
TEST_P(ExchangeMarketTest, FailedCandleRequestsStoreNothing) {
  Stock_s* btc = Listed(L"KRW-BTC");
  btc->cur_price = 1234;
  const std::string good = "[{\"candle_date_time_utc\":\"2026-12-11T00:00:00\","
                           "\"candle_date_time_kst\":\"2026-12-11T09:00:00\",\"trade_price\":3,"
                           "\"opening_price\":3,\"high_price\":4,\"low_price\":2,"
                           "\"candle_acc_trade_volume\":10}]";
  const struct {
    const char* what;
    PeerReply reply;
  } faults[] = {
      {"server error", {500, good}},
      {"reset", [&] {
         PeerReply r{200, good};
         r.wire = PeerReply::Wire::kReset;
         return r;
       }()},
      {"cut reply", [&] {
         PeerReply r{200, good};
         r.wire = PeerReply::Wire::kCut;
         return r;
       }()},
  };
  for (const auto& fault : faults) {
    peer_.Http().On("GET", "/v1/candles/days", fault.reply);
    std::string rows, series;
    EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 1, 1, 3, &rows, &series, nullptr,
                                    nullptr, 0),
              0)
        << fault.what;
    EXPECT_EQ(rows, "{\"days_3\" : []}") << fault.what;
    EXPECT_EQ(btc->day.count, 0) << fault.what;
    EXPECT_DOUBLE_EQ(btc->cur_price, 1234) << fault.what;
  }
  // No answer within the time-out: the request gives up (Bithumb's candles wait 2 s; Upbit's
  // verified GET waits the time-out it is given).
  PeerReply slow{200, good};
  slow.delay = std::chrono::milliseconds(6000);
  peer_.Http().On("GET", "/v1/candles/days", slow);
  const auto start = std::chrono::steady_clock::now();
  if (Bithumb()) {
    std::string rows;
    EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 1, 1, 3, &rows, nullptr, nullptr,
                                    nullptr, 0),
              0);
  } else {
    uint64_t size = 0;
    int32_t transfer = 0;
    char* reply = static_cast<CUpBitAgent*>(agent_.get())
                      ->HttpGetVerified(curl_, peer_.Http().Url("/v1/candles/days").c_str(), 1500,
                                        &size, &transfer);
    std::free(reply);
    EXPECT_EQ(transfer, CURLE_OPERATION_TIMEDOUT);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

TEST_P(ExchangeMarketTest, MinuteCandlesFillTheMinutesWithoutTrades) {
  Stock_s* btc = Listed(L"KRW-BTC");
  // Newest first: 09:05, 09:04, then 09:01 (two minutes without a trade before 09:04), then 07:30
  // (more than an hour earlier: stored nowhere), then 07:29.
  peer_.SetCandles("KRW-BTC", 1,
                   {{"2026-12-11T00:05:00", "2026-12-11T09:05:00", 1, 1, 1, 105, 1},
                    {"2026-12-11T00:04:00", "2026-12-11T09:04:00", 1, 1, 1, 104, 1},
                    {"2026-12-11T00:01:00", "2026-12-11T09:01:00", 1, 1, 1, 101, 1},
                    {"2026-12-10T22:30:00", "2026-12-11T07:30:00", 1, 1, 1, 73, 1},
                    {"2026-12-10T22:29:00", "2026-12-11T07:29:00", 1, 1, 1, 72, 1}});
  std::string rows, series;
  std::deque<int32_t> dates;
  std::deque<double> closes;
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 3, 1, 10, &rows, &series, &dates, &closes, 1),
            6);
  EXPECT_EQ(peer_.RequestsTo("/v1/candles/minutes/1").size(), 1u);
  EXPECT_EQ(dates, (std::deque<int32_t>{72900, 73000, 90100, 90400, 90500}));
  const StockSeries_s& m = btc->minute;
  EXPECT_EQ(m.requested, 10);
  EXPECT_EQ(m.count, 6);
  const std::vector<double> expected{0, 0, 0, 0, 72, 101, 101, 101, 104, 105};
  EXPECT_EQ(std::vector<double>(m.close.begin(), m.close.begin() + 10), expected);
  EXPECT_EQ(m.last_date, 20261211);

  // The count caps the filling.
  EXPECT_EQ(agent_->GetChartDataA(curl_, btc, "KRW-BTC", 3, 1, 4, &rows, &series, &dates, &closes, 1),
            4);
  EXPECT_EQ(std::vector<double>(m.close.begin(), m.close.begin() + 4),
            (std::vector<double>{101, 101, 104, 105}));

  // Three-minute candles count their gaps in three-minute units: back to back is one place.
  const std::string reply =
      "[{\"candle_date_time_utc\":\"2026-12-11T00:06:00\",\"trade_price\":106},"
      "{\"candle_date_time_utc\":\"2026-12-11T00:03:00\",\"trade_price\":103},"
      "{\"candle_date_time_utc\":\"2026-12-10T23:57:00\",\"trade_price\":97}]";
  std::vector<ExchangeCandle> threes;
  ASSERT_TRUE(ReadExchangeCandles(reply.c_str(), reply.size(), &threes));
  EXPECT_EQ(StoreExchangeCandles(btc, 3, 3, 5, threes), 4);
  EXPECT_EQ(std::vector<double>(m.close.begin(), m.close.begin() + 5),
            (std::vector<double>{0, 97, 97, 103, 106}));
}

TEST_P(ExchangeMarketTest, CoinHoldingsFeesNewRecordsAndSoldOutCoins) {
  Stock_s* btc = Listed(L"KRW-BTC");
  btc->market = kMarketDomestic;  // takes the fee rate of kind 1
  btc->cur_price = 52000000;
  peer_.SetAccounts({{"KRW", 100000, 0, 0, "KRW"},
                     {"BTC", 0.01, 0, 50000000, "KRW"},
                     {"ETH", 2, 0, 3000000, "KRW"}});
  struct Told {
    std::wstring code;
    double price = -1;
    int calls = 0;
  } told;
  OwningHoldingMap holdings;
  BalanceQueryArgs_s args = BalanceArgs(&holdings);
  args.feeRateDomestic = 0.1;
  args.feeRateOther = 0.05;
  args.callbackContext = &told;
  args.callback = [](void* context, int, int, uint32_t, const wchar_t* code, const wchar_t*,
                     uint8_t, double price, double, double, double, int, int, int, void*) {
    auto* t = static_cast<Told*>(context);
    t->code = code;
    t->price = price;
    ++t->calls;
    return 0;
  };
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
  ASSERT_EQ(holdings.size(), 2u);
  const StockTrade_s* heldBtc = GfxGetStockTradeDataByCode2(&holdings, 0, 0, nullptr, L"KRW-BTC", 0);
  const StockTrade_s* heldEth = GfxGetStockTradeDataByCode2(&holdings, 0, 0, nullptr, L"KRW-ETH", 0);
  ASSERT_NE(heldBtc, nullptr);
  ASSERT_NE(heldEth, nullptr);
  EXPECT_DOUBLE_EQ(heldBtc->purchase, 500000);
  EXPECT_DOUBLE_EQ(heldBtc->commission, 500000 * 0.1 / 100);
  EXPECT_DOUBLE_EQ(heldEth->commission, 6000000 * 0.05 / 100) << "each coin its record's rate";
  EXPECT_DOUBLE_EQ(heldBtc->profit, (52000000 - (500000 + 500) / 0.01) * 0.01);
  EXPECT_GT(heldBtc->sell_split_qty, 0);
  // ETH had no record: one is made, without a price, and the view is told of it.
  const Stock_s* eth = stocks_.Find(L"KRW-ETH");
  ASSERT_NE(eth, nullptr);
  EXPECT_DOUBLE_EQ(eth->cur_price, 0);
  EXPECT_EQ(eth->exchange_flags[0], 1) << "a held coin is polled on its market";
  EXPECT_EQ(told.calls, 1);
  EXPECT_EQ(told.code, L"KRW-ETH");
  EXPECT_DOUBLE_EQ(told.price, 0);

  // The same balance again updates the holdings and adds none.
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 2);
  EXPECT_EQ(holdings.size(), 2u);
  EXPECT_EQ(told.calls, 1);

  // ETH sold: its holding leaves; BTC stays.
  peer_.SetAccounts({{"KRW", 6100000, 0, 0, "KRW"}, {"BTC", 0.01, 0, 50000000, "KRW"}});
  ASSERT_EQ(agent_->QueryBalance(curl_, kExchangeMarketKind, 0, 0, args), 1);
  ASSERT_EQ(holdings.size(), 1u);
  EXPECT_STREQ(holdings.begin()->first->code, L"KRW-BTC");
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ExchangeMarketTest,
                         ::testing::Values(ExchangePeer::Kind::kBithumb,
                                           ExchangePeer::Kind::kUpbit),
                         [](const auto& info) {
                           return info.param == ExchangePeer::Kind::kBithumb ? "Bithumb" : "UpBit";
                         });

// The ticker reader goes through each object's members once: the first member of a name counts,
// numbers may come as decimal texts, a value no double holds is no number, and a fall turns the
// rate negative. Only a reply that opens as an object is read for the error object.
TEST(ExchangeTickerReader, ReadsEachObjectsMembersAsTheExchangeSendsThem) {
  const std::string body =
      "[{\"market\":\"KRW-BTC\",\"trade_price\":\"5.5\",\"opening_price\":4,"
      "\"change_rate\":\"0.01\",\"change\":\"FALL\",\"trade_price\":7,"
      "\"high_price\":\"1e999\",\"low_price\":[1],\"trade_date_kst\":\"20261211\","
      "\"trade_time_kst\":\"0930x0\",\"nested\":{\"market\":\"KRW-ETH\"}},"
      "{\"market\":\"\",\"trade_price\":1},"
      "{\"trade_price\":2,\"market\":\"KRW-ETH\",\"change\":\"RISE\",\"change_rate\":0.5}]";
  std::vector<ExchangeTicker> tickers;
  ASSERT_EQ(ReadExchangeTickers(body.c_str(), body.size(), &tickers), 0);
  ASSERT_EQ(tickers.size(), 2u);
  EXPECT_EQ(tickers[0].market, "KRW-BTC");
  EXPECT_DOUBLE_EQ(tickers[0].price, 5.5);
  EXPECT_DOUBLE_EQ(tickers[0].open, 4);
  EXPECT_DOUBLE_EQ(tickers[0].changeRate, -1.0);
  EXPECT_DOUBLE_EQ(tickers[0].high, 0);
  EXPECT_DOUBLE_EQ(tickers[0].low, 0);
  EXPECT_EQ(tickers[0].tradeDate, 20261211);
  EXPECT_EQ(tickers[0].tradeTime, 0);
  EXPECT_EQ(tickers[1].market, "KRW-ETH");
  EXPECT_DOUBLE_EQ(tickers[1].price, 2);
  EXPECT_DOUBLE_EQ(tickers[1].changeRate, 50.0);

  // The reply's length bounds what is read; the caller's bytes are left as they were.
  const std::string cut = body + "garbage";
  EXPECT_EQ(ReadExchangeTickers(cut.c_str(), body.size(), &tickers), 0);
  EXPECT_EQ(tickers.size(), 2u);
  EXPECT_EQ(cut.substr(body.size()), "garbage");

  struct Case {
    const char* what;
    std::string reply;
    bool error;
  };
  const Case cases[] = {
      {"error object", "{\"error\":{\"name\":\"404\",\"message\":\"Code not found\"}}", true},
      {"after blanks", " \r\n\t{\"error\":{\"name\":\"404\",\"message\":\"Code not found\"}}",
       true},
      {"ticker list", "[{\"error\":{\"name\":\"404\"}}]", false},
      {"object without error", "{\"market\":\"KRW-BTC\"}", false},
      {"blanks only", "  \n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const ExchangeError error = ReadExchangeError(c.reply.c_str(), c.reply.size());
    EXPECT_EQ(error.present, c.error) << c.what;
    if (c.error) {
      EXPECT_EQ(error.name, "404") << c.what;
    }
  }
}

}  // namespace
}  // namespace orv::test

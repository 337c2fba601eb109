// The poll lists (the selection list, the auto-buy list and the selected stock of each market,
// with the held stocks), clearing the own and auto-buy lists, and the configuration values a
// new own-list entry and a new master record take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/plugin/engine/RulesFixture.h"

namespace {

class QuoteLists : public RulesFixture {
 protected:
  Stock_s* Listed(uint8_t market, const wchar_t* code, double price = 1000) {
    return engine_.Stocks().AddMasterStock(market, code, code, 0, 0, 0, 0, price, 0, 0);
  }
  std::vector<std::wstring> Polled(int list) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    std::vector<std::wstring> codes;
    for (const auto& entry : engine_.QuoteList(list)) codes.push_back(entry.first);
    return codes;
  }
};

using Codes = std::vector<std::wstring>;

TEST_F(QuoteLists, EachMarketPollsItsSelectionAutoBuyHeldAndSelectedStocks) {
  Listed(kMarketDomestic, L"000100");
  Listed(kMarketDomestic, L"000200");
  Listed(kMarketDomestic, L"000300");
  Listed(kMarketDomestic, L"000400");
  Stock_s* held = Listed(kMarketDomestic, L"000500");
  Listed(kMarketOverseas, L"AAPL");
  Listed(kMarketOverseas, L"MSFT");
  Listed(kMarketCoin, L"KRW-BTC");
  ASSERT_EQ(engine_.HoldingEditor().AddMyStockByCode(kMarketDomestic, L"000100", 1, 0, false), 1);
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(kMarketDomestic, L"000200", true), 1);
  engine_.Stocks().InsertStockIntoList(&engine_.Stocks().Held(CStockLists::kHeldDomestic), held);
  engine_.QuotePass().RebuildQuoteLists(0, 1);
  EXPECT_EQ(Polled(0), (Codes{L"000100", L"000200", L"000500"}));
  EXPECT_TRUE(Polled(1).empty());

  // The stock the user selects is polled with its own market's list only.
  EXPECT_GT(engine_.QuotePass().SetCurStock(kMarketDomestic, L"000300"), 0);
  EXPECT_EQ(Polled(0), (Codes{L"000100", L"000200", L"000300", L"000500"}));
  EXPECT_GT(engine_.QuotePass().SetCurStock(kMarketOverseas, L"AAPL"), 0);
  EXPECT_EQ(Polled(1), Codes{L"AAPL"});
  EXPECT_GT(engine_.QuotePass().SetCurStock(kMarketCoin, L"KRW-BTC"), 0);
  EXPECT_EQ(Polled(2), Codes{L"KRW-BTC"});
  EXPECT_TRUE(Polled(3).empty());
  // A code the master list lacks selects nothing and polls nothing new.
  EXPECT_EQ(engine_.QuotePass().SetCurStock(kMarketDomestic, L"999999"), 0);
  engine_.QuotePass().RebuildQuoteLists(0, 1);
  EXPECT_EQ(Polled(0), (Codes{L"000100", L"000200", L"000300", L"000500"}));
  EXPECT_EQ(Polled(1), Codes{L"AAPL"});
}

// A held coin is polled in the list of the currency its holding is valued in. A BTC-market coin
// valued in won (its balance row's average converted at the won rate) is polled in the won list,
// where the agent asks for its ticker with the won rate and converts it; the rules then compare
// its won price with its won average. A coin of any other market is polled there too, valued in
// won or in its own currency.
TEST_F(QuoteLists, HeldCoinsArePolledInTheListOfTheCurrencyTheyAreValuedIn) {
  struct Case {
    const wchar_t* code;
    uint8_t listedKrw, listedBtc;  // the stock's market marks
    uint8_t quoteCurrency;         // the holding's: 0 won, 1 BTC, 2 its own market's
    int list;                      // the poll list it lands in, -1 none
  };
  const Case cases[] = {
      {L"KRW-XRP", 1, 0, 0, CQuoteState::kCoinKrwList},
      {L"BTC-ETH", 0, 1, 0, CQuoteState::kCoinKrwList},
      {L"BTC-ADA", 0, 1, 1, CQuoteState::kCoinBtcList},
      {L"KRW-SOL", 1, 0, 1, -1},                          // no BTC market for it
      {L"USDT-ETH", 0, 0, 0, CQuoteState::kCoinKrwList},  // valued in won at its rate
      {L"USDT-DOT", 0, 0, 2, CQuoteState::kCoinKrwList},  // in its own currency
  };
  StockTrade_s* eth = nullptr;
  StockTrade_s* dot = nullptr;
  for (const Case& c : cases) {
    Stock_s* stock = Listed(kMarketCoin, c.code);
    ASSERT_NE(stock, nullptr);
    stock->exchange_flags[0] = c.listedKrw;
    stock->exchange_flags[1] = c.listedBtc;
    auto* holding = new StockTrade_s();
    holding->stock = stock;
    std::wcsncpy(holding->code, c.code, kStockCodeLen);
    holding->quantity = 2;
    holding->quote_currency = c.quoteCurrency;
    ASSERT_TRUE(engine_.Stocks().Holdings().emplace(holding, 0).second);
    if (std::wcscmp(c.code, L"BTC-ETH") == 0) eth = holding;
    if (std::wcscmp(c.code, L"USDT-DOT") == 0) dot = holding;
  }
  engine_.AccountPass().RebuildHeldStockLists(nullptr, 1);
  engine_.QuotePass().RebuildQuoteLists(0, 1);
  const Codes krw = Polled(CQuoteState::kCoinKrwList);
  const Codes btc = Polled(CQuoteState::kCoinBtcList);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto in = [&](const Codes& list) {
      return std::find(list.begin(), list.end(), c.code) != list.end();
    };
    EXPECT_EQ(in(krw), c.list == CQuoteState::kCoinKrwList);
    EXPECT_EQ(in(btc), c.list == CQuoteState::kCoinBtcList);
  }

  // The won-valued BTC-market holding is priced and judged in won, not in BTC.
  ASSERT_NE(eth, nullptr);
  eth->avg_price = 2000000;
  eth->purchase = 2 * 2000000;
  Stock_s* ethStock = eth->stock;
  ethStock->coin_prices[0] = 2500000;  // 0.05 BTC at 50,000,000 won
  ethStock->coin_prices[1] = 0.05;
  engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(eth->valuation, 2 * 2500000);
  EXPECT_DOUBLE_EQ(eth->profit_amount, 2 * 500000);
  EXPECT_NEAR(eth->profit_rate, 25.0, 1e-9);

  // The holding in its own market's currency is priced and judged in that currency, and its
  // amounts stay out of the account's won totals.
  ASSERT_NE(dot, nullptr);
  group_info_s account;
  dot->account = &account;
  eth->account = &account;
  dot->avg_price = 4;
  dot->purchase = 2 * 4;
  dot->stock->coin_prices[0] = 0;
  dot->stock->coin_prices[1] = 5;  // USDT
  engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(dot->valuation, 2 * 5);
  EXPECT_DOUBLE_EQ(dot->profit_amount, 2 * 1);
  EXPECT_NEAR(dot->profit_rate, 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(account.total_valuation, 2 * 2500000) << "the won total took USDT";
  EXPECT_DOUBLE_EQ(account.total_buy, 2 * 2000000);
  dot->account = eth->account = nullptr;
}

TEST_F(QuoteLists, ClearingTheOwnListEmptiesTheAutoBuyListAndStopsPollingItsStocks) {
  for (const wchar_t* code : {L"000100", L"000200", L"000300", L"000500"})
    Listed(kMarketDomestic, code);
  Stock_s* held = engine_.Stocks().FindMasterStock(kMarketDomestic, L"000500");
  ASSERT_EQ(engine_.HoldingEditor().AddMyStockByCode(kMarketDomestic, L"000100", 1, 0, false), 1);
  ASSERT_EQ(engine_.HoldingEditor().AddMyStockByCode(kMarketDomestic, L"000500", 1, 0, false), 1);
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(kMarketDomestic, L"000200", true), 1);
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(kMarketDomestic, L"000300", true), 1);
  engine_.Stocks().InsertStockIntoList(&engine_.Stocks().Held(CStockLists::kHeldDomestic), held);
  engine_.QuotePass().SetCurStock(kMarketDomestic, L"000300");
  ASSERT_EQ(Polled(0), (Codes{L"000100", L"000200", L"000300", L"000500"}));

  EXPECT_EQ(engine_.AutoBuyPass().ClearMyStockList(false), 4);
  EXPECT_TRUE(engine_.Stocks().Watch(0).empty());
  EXPECT_TRUE(engine_.AutoBuyRegistry().empty());
  EXPECT_TRUE(engine_.Stocks().MyList(CStockLists::kMyDomestic).empty());
  EXPECT_EQ(engine_.Stocks().FindMasterStock(kMarketDomestic, L"000200")->auto_buy, 0);
  // Held and selected stocks are still priced; the others are no longer polled.
  EXPECT_EQ(Polled(0), (Codes{L"000300", L"000500"}));
  // The auto-buy pass finds nothing to scan.
  EXPECT_EQ(engine_.AutoBuyPass().RunAutoBuyPass(nullptr, engine_.Stocks().Watch(0)), 0);
  // Nothing left to clear: nothing happens without force.
  EXPECT_EQ(engine_.AutoBuyPass().ClearMyStockList(false), 0);

  // Taking one stock off automatic buying also takes it off the scanned list.
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(kMarketDomestic, L"000100", true), 1);
  EXPECT_EQ(engine_.Stocks().Watch(0).size(), 1u);
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(kMarketDomestic, L"000100", false), 1);
  EXPECT_TRUE(engine_.Stocks().Watch(0).empty());
}

TEST_F(QuoteLists, NewEntriesTakeTheirValuesFromTheConfiguration) {
  // The per-stock buy limit (10,000 won units) sizes a new own-list entry without a quantity.
  engine_.Options().per_stock_buy_limit = 100;
  Stock_s* stock = Listed(kMarketDomestic, L"005930", 10000);
  ASSERT_EQ(engine_.HoldingEditor().AddMyStockByCode(kMarketDomestic, L"005930", 1, 0, false), 1);
  EXPECT_NEAR(stock->preset_qty, 1000000 / 9500.0, 1e-9);

  // A configuration put in force reaches the records the balance adds to the master list.
  stock_option_s options = engine_.Config().CopyOptions();
  options.split_sell_amount = 30;
  engine_.Config().ReplaceOptions(options);
  CAccountPass::OnBalanceStockFound(&engine_, 3, kMarketDomestic, 0x100, L"035720", L"카카오", '1',
                                    50000, 0, 0, 0, 0, 0, 0, nullptr);
  Stock_s* added = engine_.Stocks().FindMasterStock(kMarketDomestic, L"035720");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->option_value, 30);
  EXPECT_EQ(added->option_rate, 3.0);
}

}  // namespace

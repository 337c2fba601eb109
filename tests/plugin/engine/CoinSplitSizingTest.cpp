// The split of a coin valued in another currency than won: the split amount (won) is turned
// into that currency's worth before it is divided by the price, so a sale is a real part of the
// holding, never one quantity step (1e-8, dust no exchange takes).

#include <gtest/gtest.h>

#include <cwchar>

#include "tests/plugin/engine/RulesFixture.h"

namespace {

class CoinSplitSizing : public RulesFixture {};

TEST_F(CoinSplitSizing, ACoinValuedInItsOwnCurrencyIsSizedByItsSplitAmountInThatCurrency) {
  struct Case {
    const char* name;
    const wchar_t* code;
    uint8_t quoteCurrency;  // 1 BTC, 2 its own market's
    double wonPrice;        // the coin's won price (0: none known)
    double price;           // in the currency it is valued in
    double quantity;
    double split;
  };
  // A split amount of 700,000 won; a dollar is 1,400 won.
  const Case cases[] = {
      {"tether market, no won market of tether", L"USDT-DOT", 2, 0, 5, 1000, 100},
      {"a BTC-valued coin with its won price", L"BTC-ADA", 1, 700, 0.00001, 5000, 1000},
      {"a split larger than the holding sells it", L"USDT-SOL", 2, 0, 200, 2, 2},
      {"a currency whose worth cannot be told", L"ETH-XYZ", 2, 0, 0.01, 30, 30},
  };
  engine_.Options().exchange_rate = 1400;
  engine_.Options().split_sell_amount = 70;
  engine_.Options().split_sell_amount_won = 700000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StockTrade_s* h = AddHolding(c.code, L"코인", c.quantity);
    ASSERT_NE(h, nullptr);
    h->stock->market = kMarketCoin;
    h->quote_currency = c.quoteCurrency;
    h->stock->coin_prices[0] = c.wonPrice;
    h->stock->coin_prices[1] = c.price;
    EXPECT_NEAR(engine_.Rules().CalcSplitSellQty(h, c.price, 0), c.split, 1e-9);
    EXPECT_NEAR(engine_.Rules().SaleQuantity(h, c.price), c.split, 1e-9) << "what a sale sends";
  }
}

}  // namespace

// Close-out sales follow each market's own session, as the rule check of a quote pass judges
// them: a domestic holding from the set time until the domestic close, an overseas holding the
// same time before its own exchange's close on that exchange's clock (never at its open), both
// on its market's weekdays; coins from the set local time on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "plugin/view/engine/sessions/MarketSession.h"
#include "tests/plugin/engine/RulesFixture.h"

namespace {

// The program runs on a Korean clock: UTC+9 all year.
class KoreanTimeZone {
 public:
  KoreanTimeZone() {
    const char* previous = std::getenv("TZ");
    had_ = previous != nullptr;
    if (had_) saved_ = previous;
    setenv("TZ", "KST-9", 1);
    tzset();
  }
  ~KoreanTimeZone() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

class CloseOut : public RulesFixture {
 protected:
  StockTrade_s* Holding(const wchar_t* code, uint8_t market, char letter) {
    StockTrade_s* h = AddHolding(code, code);
    h->stock->market = market;
    h->stock->market_letter = letter;
    h->rules_ready = 1;
    h->stop_loss_rate = -100;
    h->min_take_profit = 5;
    h->step_width = 2;
    h->sell_ratio = 100;
    h->stairs_rebuild = 1;
    h->close_out_on = 1;
    h->auto_trade = 1;
    return h;
  }

  KoreanTimeZone zone_;
};

TEST_F(CloseOut, EachMarketClosesOutBeforeItsOwnClose) {
  engine_.Options().close_out_time = 1530;  // the domestic close is 20:00: 4 h 30 min before it
  StockTrade_s* domestic = Holding(L"005930", kMarketDomestic, '1');
  StockTrade_s* us = Holding(L"AAPL", kMarketOverseas, 'N');
  StockTrade_s* hongKong = Holding(L"00700", kMarketOverseas, 'H');
  StockTrade_s* coin = Holding(L"KRW-BTC", kMarketCoin, 0);
  StockTrade_s* europe = Holding(L"SAP", kMarketThird, 0);
  const struct {
    const char* when;
    StockTrade_s* holding;
    int year, month, day, hour, minute;  // Korean local time
    bool due;
  } cases[] = {
      {"domestic, a minute before the set time", domestic, 2025, 1, 6, 15, 29, false},
      {"domestic, at the set time", domestic, 2025, 1, 6, 15, 30, true},
      {"domestic, the last minute of the day's trading", domestic, 2025, 1, 6, 19, 59, true},
      {"domestic, after the close", domestic, 2025, 1, 6, 22, 0, false},
      {"domestic, on a Saturday", domestic, 2025, 1, 11, 16, 0, false},
      // New York in winter is 14 hours behind.
      {"US, at its open (09:30 EST)", us, 2025, 1, 6, 23, 30, false},
      {"US, a minute before its window (11:29 EST)", us, 2025, 1, 7, 1, 29, false},
      {"US, 4 h 30 min before its close (11:30 EST)", us, 2025, 1, 7, 1, 30, true},
      {"US, its last minute (15:59 EST)", us, 2025, 1, 7, 5, 59, true},
      {"US, at its close (16:00 EST)", us, 2025, 1, 7, 6, 0, false},
      {"US, at the domestic set time (01:30 EST)", us, 2025, 1, 7, 15, 30, false},
      // In summer 13 hours behind.
      {"US summer, 11:30 EDT", us, 2025, 7, 8, 0, 30, true},
      {"US summer, 16:00 EDT", us, 2025, 7, 8, 5, 0, false},
      {"US, a Friday afternoon (13:00 EST)", us, 2025, 1, 11, 3, 0, true},
      {"US, a Saturday afternoon (13:00 EST)", us, 2025, 1, 12, 3, 0, false},
      // Hong Kong is an hour behind and closes at 16:00.
      {"Hong Kong, 11:29 HKT", hongKong, 2025, 1, 6, 12, 29, false},
      {"Hong Kong, 11:30 HKT", hongKong, 2025, 1, 6, 12, 30, true},
      {"Hong Kong, 16:00 HKT", hongKong, 2025, 1, 6, 17, 0, false},
      {"coin, before the set time", coin, 2025, 1, 6, 15, 29, false},
      {"coin, at the set time on a Sunday", coin, 2025, 1, 12, 15, 30, true},
      {"a market whose session is not known", europe, 2025, 1, 6, 18, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    clock_.SetLocalTime(LocalTime(c.year, c.month, c.day, c.hour, c.minute, 0));
    engine_.OnTradingTick();
    // 3 % profit sits below the first step: only the close-out can sell.
    int sell = -1;
    Check(c.holding, 3, 0, &sell);
    EXPECT_EQ(sell, c.due ? 1 : 0);
  }

  // A due close-out is queued like any other sale of the rules.
  clock_.SetLocalTime(LocalTime(2025, 1, 7, 2, 0, 0));
  engine_.OnTradingTick();
  Check(us, 3, 1);
  EXPECT_EQ(QueueSize(), 1u);
}

// The time a holding's close-out starts, on its own market's clock: what the question of the
// row's 청산매도 check names, and the start of the window the rule check sells in.
TEST_F(CloseOut, TheStartIsNamedOnTheHoldingsOwnMarketClock) {
  const struct {
    const char* what;
    int market;
    char letter;
    int set, domesticClose, start;
  } cases[] = {
      {"domestic", kMarketDomestic, '1', 1530, 2000, 1530},
      {"coin", kMarketCoin, 0, 1900, 2000, 1900},
      {"US, 4 h 30 min before its 16:00 close", kMarketOverseas, 'N', 1530, 2000, 1130},
      {"US, an hour before", kMarketOverseas, 'D', 1900, 2000, 1500},
      {"Hong Kong, 4 h 30 min before its 16:00 close", kMarketOverseas, 'H', 1530, 2000, 1130},
      {"US, set 20 min before a 15:30 close", kMarketOverseas, 'N', 1510, 1530, 1540},
      {"US, set after the domestic close: never", kMarketOverseas, 'N', 2010, 2000, -1},
      {"no set time", kMarketOverseas, 'N', 0, 2000, -1},
      {"a market whose session is not known", kMarketThird, 0, 1530, 2000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CloseOutStartHhmm(c.market, c.letter, c.set, c.domesticClose), c.start);
  }
  // The rule check's window opens at that time on the exchange's clock: 11:30 EST is 01:30 in
  // Seoul.
  engine_.Options().close_out_time = 1530;
  StockTrade_s* us = Holding(L"MSFT", kMarketOverseas, 'N');
  for (const int minute : {29, 30}) {
    clock_.SetLocalTime(LocalTime(2025, 1, 7, 1, minute, 0));
    engine_.OnTradingTick();
    ASSERT_EQ(CloseOutStartHhmm(kMarketOverseas, 'N', 1530, engine_.Rules().DomesticClose()),
              1130);
    int sell = -1;
    Check(us, 3, 0, &sell);
    EXPECT_EQ(sell, minute == 30 ? 1 : 0) << "01:" << minute;
  }
}

TEST(CloseOutClock, UsDaylightSavingStartsAndEndsAtTwoInTheMorning) {
  // 2025: from Sunday 9 March 07:00 UTC to Sunday 2 November 06:00 UTC.
  const int64_t start = 1741503600;  // 2025-03-09 07:00:00 UTC
  const int64_t end = 1762063200;    // 2025-11-02 06:00:00 UTC
  EXPECT_FALSE(UsDaylightSavingAt(start - 1));
  EXPECT_TRUE(UsDaylightSavingAt(start));
  EXPECT_TRUE(UsDaylightSavingAt(end - 1));
  EXPECT_FALSE(UsDaylightSavingAt(end));
}

}  // namespace

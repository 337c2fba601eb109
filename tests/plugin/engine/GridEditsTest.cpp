// The per-holding entries of the holdings grid checked against the holding's profit, the rate
// table parsed and applied to holdings, and the toolbar's option lists.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/view/engine/options/TradingOptions.h"
#include "plugin/view/engine/rules/StairRules.h"
#include "tests/plugin/engine/RulesFixture.h"

namespace {

constexpr int kHoldingsGrid = 2213;
constexpr int kOtherGrid = 2216;

class GridEditsTest : public RulesFixture {
 protected:
  GridEditsTest() { orv::win::ScriptMessageBoxes({}); }
  ~GridEditsTest() override { orv::win::StopScriptingMessageBoxes(); }

  // A held holding priced at `rate` percent profit, stop-loss -100, take-profit 5.
  HoldingKey_s Held(const wchar_t* code, double rate) {
    StockTrade_s* h = AddHolding(code, code);
    h->stock->cur_price = PriceFor(rate);
    h->profit_rate = rate;
    h->stop_loss_rate = -100;
    h->step_base_price = kAvg;
    holdings_.push_back(h);
    return HoldingKey_s{h->account_no, h->code, h->holding_kind};
  }
  StockTrade_s* Last() { return holdings_.back(); }
  static std::vector<orv::win::MessageBoxCall> Asked() {
    return orv::win::ScriptedMessageBoxCalls();
  }

  std::vector<StockTrade_s*> holdings_;
};

TEST_F(GridEditsTest, StopLossIsMadeNegativeBoundedAndAskedWhenItWouldSellAtOnce) {
  struct Case {
    double profit;
    double typed;
    int answer;  // the answer to a question, when one is asked
    bool asked;
    bool applied;
    double cell;
  };
  const Case cases[] = {
      {2, 3, IDYES, false, true, -3},        // a positive entry is a loss
      {2, 0, IDYES, false, true, -100},      // 0: no stop-loss
      {2, -150, IDYES, false, true, -100},   // below -100: no stop-loss
      {2, -0.2, IDYES, false, true, -0.5},   // too narrow
      {2, -7, IDYES, false, true, -7},
      {-1, -0.5, IDYES, true, true, -0.5},   // above the current loss: asked, taken
      {-1, -0.5, IDNO, true, false, -100},   // declined: the old value comes back
      {-20, -10, IDNO, true, false, -100},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "profit " << c.profit << " typed " << c.typed);
    orv::win::ScriptMessageBoxes({c.answer});
    const HoldingKey_s key = Held((L"00010" + std::to_wstring(n++)).c_str(), c.profit);
    const auto edit = engine_.HoldingEditor().ValidateStopLossRate(key, c.typed, kOtherGrid);
    ASSERT_TRUE(edit.found);
    EXPECT_EQ(Asked().size(), c.asked ? 1u : 0u);
    EXPECT_EQ(edit.applied, c.applied);
    EXPECT_DOUBLE_EQ(edit.cell, c.cell);
    EXPECT_DOUBLE_EQ(Last()->stop_loss_rate, c.cell);
    if (c.applied) {
      EXPECT_EQ(edit.colour, c.cell > -90 ? 15130800u : 10479609u);
    }
  }
}

TEST_F(GridEditsTest, StopLossQuestionShowsBothRates) {
  orv::win::ScriptMessageBoxes({IDYES});
  const HoldingKey_s key = Held(L"000200", -1);
  engine_.HoldingEditor().ValidateStopLossRate(key, -0.5, kOtherGrid);
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].caption, "QUESTION");
  EXPECT_NE(Asked()[0].text.find("손절률(-0.5%)이 현재 수익률(-1.0%)보다 높아서"),
            std::string::npos);
  EXPECT_NE(Asked()[0].text.find("현재 수익 : -1.0%\n손절 처리 : -0.5%"), std::string::npos);
}

TEST_F(GridEditsTest, StopLossAppliedFromTheHoldingsGridRebuildsStairsAndMarksOptions) {
  const HoldingKey_s key = Held(L"000300", 3);
  engine_.Options().changed = 0;
  const auto edit = engine_.HoldingEditor().ValidateStopLossRate(key, -5, kHoldingsGrid);
  EXPECT_TRUE(edit.applied);
  EXPECT_EQ(engine_.Options().changed, 1);
  EXPECT_DOUBLE_EQ(CHoldingEdits::StopLossPrice(Last()), 9500.0);
  // The stairs were laid from the step base price.
  EXPECT_DOUBLE_EQ(Last()->stairs[0].step_price, PriceFor(Last()->min_take_profit));
}

// An edit in the holdings grid brings the profit rate and the step up to date but queues no
// sale, even when the holding is already past its (new) stop-loss: the next quote pass judges
// it. The holding keeps the values it was given; the stop-loss price follows the step base
// price (the average price when the steps were never laid).
TEST_F(GridEditsTest, EditsPastTheStopLossQueueNoSaleAndKeepWhatTheyWereGiven) {
  struct Case {
    const char* what;
    double profit;      // where the price stands
    double stopLoss;    // the holding's stop-loss before the edit
    double baseBefore;  // its step base price before the edit (0: never laid)
    bool reverse;
    std::function<CHoldingEdits::GridEdit_s(CPelomarEngine&, const HoldingKey_s&)> edit;
    double stopLossAfter;
    double minTakeProfitAfter;
    double stopLossPrice;
  };
  const Case cases[] = {
      {"stop-loss above the loss, confirmed", -5, -100, kAvg, false,
       [](CPelomarEngine& e, const HoldingKey_s& k) {
         return e.HoldingEditor().ValidateStopLossRate(k, -3, kHoldingsGrid);
       },
       -3, 5, 9700},
      {"stop-loss on steps never laid", -5, -100, 0, false,
       [](CPelomarEngine& e, const HoldingKey_s& k) {
         return e.HoldingEditor().ValidateStopLossRate(k, 3, kHoldingsGrid);
       },
       -3, 5, 9700},
      {"stop-loss of a reverse holding", 2, -100, kAvg, true,
       [](CPelomarEngine& e, const HoldingKey_s& k) {
         return e.HoldingEditor().ValidateStopLossRate(k, -7, kHoldingsGrid);
       },
       -7, 5, 10700},
      {"minimum take-profit with the stop-loss crossed", -5, -3, kAvg, false,
       [](CPelomarEngine& e, const HoldingKey_s& k) {
         return e.HoldingEditor().ValidateMinTakeProfit(k, 4, kHoldingsGrid);
       },
       -3, 4, 9700},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orv::win::ScriptMessageBoxes({IDYES});
    const HoldingKey_s key = Held((L"00090" + std::to_wstring(n++)).c_str(), c.profit);
    StockTrade_s* h = Last();
    h->rules_ready = 1;
    h->stop_loss_rate = c.stopLoss;
    h->step_base_price = c.baseBefore;
    h->reverse = c.reverse ? 1 : 0;
    ASSERT_EQ(h->auto_trade, 1);
    const auto edit = c.edit(engine_, key);
    ASSERT_TRUE(edit.applied);
    EXPECT_EQ(QueueSize(), 0u);
    EXPECT_DOUBLE_EQ(h->stop_loss_rate, c.stopLossAfter);
    EXPECT_DOUBLE_EQ(h->min_take_profit, c.minTakeProfitAfter);
    EXPECT_DOUBLE_EQ(edit.row.stopLossRate, c.stopLossAfter);
    EXPECT_DOUBLE_EQ(edit.row.minTakeProfit, c.minTakeProfitAfter);
    EXPECT_NEAR(edit.row.stopLossPrice, c.stopLossPrice, 1e-6);
    EXPECT_NEAR(CHoldingEdits::StopLossPrice(h), c.stopLossPrice, 1e-6);
  }
  // The quote pass that follows sells the holdings that are past their stop-loss.
  EXPECT_EQ(QueueSize(), 0u);
  engine_.CheckStockRules(holdings_[0], PriceFor(-5), 1, nullptr);
  EXPECT_EQ(QueueSize(), 1u);
}

// A new average price that puts the holding past its stop-loss queues no sale either.
TEST_F(GridEditsTest, AnAveragePriceEditQueuesNoSale) {
  const HoldingKey_s key = Held(L"000950", -5);
  StockTrade_s* h = Last();
  h->rules_ready = 1;
  h->stop_loss_rate = -10;
  HoldingRow_s after;
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAvgPrice(key, 11000, &after));
  EXPECT_LT(after.profitRate, -10);  // 9,500 against 11,000
  EXPECT_EQ(h->sell_signal, 2);
  EXPECT_EQ(QueueSize(), 0u);
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -10);
}

TEST_F(GridEditsTest, MinTakeProfitRefusedNearOrBelowTheCurrentProfit) {
  struct Case {
    double profit;
    double typed;
    bool applied;
    const wchar_t* notice;  // the start of the timed notice, or null
  };
  const Case cases[] = {
      {2, 0.5, false, L"현이익(2.0%) 낮은 값(0.5%)은 설정할 수 없습니다."},
      {-3, 0.5, true, L"현이익(-3.0%)과 (3.5%)차이나는 값(0.5%)으로 설정 했습니다."},
      {-3, -2.5, false, L"현이익(-3.0%) 1 % 보다 낮은 값(-2.5%)은 설정할 수 없습니다."},
      {-5, -3, true, L"현이익(-5.0%)과 (2.0%)차이나는 값(-3.0%)으로 설정 했습니다."},
      {2, 8, true, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "profit " << c.profit << " typed " << c.typed);
    window_.popups.clear();
    const HoldingKey_s key = Held((L"00040" + std::to_wstring(n++)).c_str(), c.profit);
    const auto edit = engine_.HoldingEditor().ValidateMinTakeProfit(key, c.typed, kOtherGrid);
    EXPECT_EQ(edit.applied, c.applied);
    EXPECT_DOUBLE_EQ(Last()->min_take_profit, c.applied ? c.typed : 5.0);
    EXPECT_DOUBLE_EQ(edit.cell, c.applied ? c.typed : 5.0);
    // The rule check that follows an applied value may show popups of its own.
    std::vector<std::wstring> notices;
    for (const std::wstring& popup : window_.popups)
      if (popup.rfind(L"현이익", 0) == 0) notices.push_back(popup);
    if (c.notice) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].rfind(c.notice, 0), 0u) << WideToUtf8(notices[0]);
    } else {
      EXPECT_TRUE(notices.empty());
    }
  }
}

TEST_F(GridEditsTest, MinTakeProfitNoticesFollowThePopupFlags) {
  engine_.ViewFlags().m_popupMode.store(0);
  const HoldingKey_s key = Held(L"000500", 2);
  EXPECT_FALSE(engine_.HoldingEditor().ValidateMinTakeProfit(key, 0.5, kOtherGrid).applied);
  EXPECT_TRUE(window_.popups.empty());
}

TEST_F(GridEditsTest, MinTakeProfitColourBands) {
  EXPECT_EQ(CHoldingEdits::MinTakeProfitCellColour(12), 0xffb3ffu);
  EXPECT_EQ(CHoldingEdits::MinTakeProfitCellColour(5), 10070783u);
  EXPECT_EQ(CHoldingEdits::MinTakeProfitCellColour(0), 14804223u);
  EXPECT_EQ(CHoldingEdits::MinTakeProfitCellColour(-1), 0xffff00u);
}

TEST_F(GridEditsTest, StepWidthTakesTheOptionBelowOneAndIsCappedAt100) {
  struct Case {
    double option;
    double typed;
    double width;
  };
  const Case cases[] = {{2.0, 0.5, 2.0}, {2.0, 150, 100}, {0.5, 0.5, 1.0},
                        {-3.0, 0.2, 1.0}, {2.0, 4.5, 4.5}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " typed " << c.typed);
    engine_.Options().step_width = c.option;
    const HoldingKey_s key = Held((L"00060" + std::to_wstring(n++)).c_str(), 1);
    const auto edit = engine_.HoldingEditor().ValidateStepWidth(key, c.typed, kOtherGrid);
    EXPECT_DOUBLE_EQ(edit.cell, c.width);
    EXPECT_DOUBLE_EQ(Last()->step_width, c.width);
    EXPECT_EQ(edit.colour, CHoldingEdits::StepWidthCellColour(c.width));
    // The ladder follows the new width.
    EXPECT_DOUBLE_EQ(Last()->stairs[2].threshold - Last()->stairs[1].threshold, c.width);
  }
}

TEST_F(GridEditsTest, AStepWidthEditLetsTheStepMarginDecideTheFirstBand) {
  // The first band is corrected by the step margin only when the margin is above 0.5 and the
  // profit lies 1 to 10 points above the minimum take-profit (5 here).
  struct Case {
    double margin;
    double profit;
    bool corrected;
  };
  const Case cases[] = {{0.8, 8, true}, {0.8, 20, false}, {0.8, 5.5, false},
                        {0.3, 8, false}, {0, 8, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "margin " << c.margin << " profit " << c.profit);
    engine_.Options().step_margin = c.margin;
    const HoldingKey_s key = Held((L"00090" + std::to_wstring(n++)).c_str(), c.profit);
    // A correction left from before (a rate table) does not survive the edit by itself.
    Last()->first_band_on = 1;
    Last()->first_band_correction = 2.0;
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStepWidth(key, 3, kOtherGrid).applied);
    EXPECT_EQ(Last()->first_band_on, c.corrected ? 1 : 0);
    EXPECT_DOUBLE_EQ(Last()->stairs[1].threshold, 5.0 + (c.corrected ? c.margin : 0) + 3.0);
    EXPECT_EQ(Last()->stairs_rebuild, 0);
  }
}

// Whichever edit last laid a holding's ladder, its text is the ladder the rule check judges by:
// the first-band correction the step margin decided stays in the thresholds (the stop-loss
// check lays the steps with their prices), and the text follows the wide steps as laid.
TEST_F(GridEditsTest, TheLadderTextIsTheLadderTheRuleCheckJudgesBy) {
  enum class Edit { kStopLoss, kMinTakeProfit, kStepWidth };
  struct Case {
    Edit edit;
    double margin;
    double wideFactor;
  };
  const Case cases[] = {{Edit::kStopLoss, 0.8, 3},      {Edit::kStopLoss, 0.8, 2},
                        {Edit::kStopLoss, 0, 2},        {Edit::kMinTakeProfit, 0.8, 3},
                        {Edit::kMinTakeProfit, 0.8, 2}, {Edit::kMinTakeProfit, 0, 3},
                        {Edit::kStepWidth, 0.8, 2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edit " << static_cast<int>(c.edit) << " margin "
                                    << c.margin << " factor " << c.wideFactor);
    engine_.Options().step_margin = c.margin;
    engine_.Options().wide_step_factor = c.wideFactor;
    // 8 % profit: 2 to 3 points above the minimum take-profit, where the margin corrects.
    const HoldingKey_s key = Held((L"00095" + std::to_wstring(n++)).c_str(), 8);
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStepWidth(key, 3, kOtherGrid).applied);
    switch (c.edit) {
      case Edit::kStopLoss:
        ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, -5, kHoldingsGrid).applied);
        break;
      case Edit::kMinTakeProfit:
        ASSERT_TRUE(engine_.HoldingEditor().ValidateMinTakeProfit(key, 6, kHoldingsGrid).applied);
        break;
      case Edit::kStepWidth:
        ASSERT_TRUE(engine_.HoldingEditor().ValidateStepWidth(key, 2.5, kHoldingsGrid).applied);
        break;
    }
    const StockTrade_s& h = *Last();
    const double correction = c.margin > 0.5 ? c.margin : 0;
    EXPECT_EQ(h.first_band_on, correction > 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(h.stairs[1].threshold, h.min_take_profit + correction + h.step_width);
    std::string expected;
    for (const StockStair_s& stair : h.stairs) {
      char line[160];
      std::snprintf(line, sizeof line, "%s%.1f~ %.1f%%\r\n", h.auto_trade ? "●" : "",
                    stair.threshold, stair.upper);
      expected += line;
    }
    EXPECT_EQ(h.stairs_text, Utf8ToWide(expected));
    // The step the edit's check found is the one the ladder text puts the profit on (a step
    // width edit leaves the check to the next quote pass).
    if (c.edit == Edit::kStepWidth) continue;
    int shown = -1;
    for (int i = 0; i < kStockStairCount && h.profit_rate > h.stairs[i].threshold; ++i)
      shown = i + 1;
    EXPECT_EQ(h.cur_step, shown);
  }
}

TEST_F(GridEditsTest, SplitAmountIsRaisedToTheToolbarAmountAndResizesTheSplit) {
  engine_.Options().split_sell_amount = 30;  // 300,000 won
  const HoldingKey_s key = Held(L"000700", 1);
  auto edit = engine_.HoldingEditor().ValidateSplitAmount(key, 100000, kOtherGrid);
  EXPECT_DOUBLE_EQ(edit.cell, 300000);
  EXPECT_DOUBLE_EQ(Last()->split_amount, 300000);
  EXPECT_GT(Last()->sell_split_qty, 0);
  edit = engine_.HoldingEditor().ValidateSplitAmount(key, 1000000, kOtherGrid);
  EXPECT_DOUBLE_EQ(edit.cell, 1000000);
  EXPECT_EQ(edit.colour, 0xffffffu);
}

// The typed amount is in won: the split is that much of the stock in whole shares (coins: the
// exchange's quantity steps), at least one share, converted into the stock's currency once.
TEST_F(GridEditsTest, SplitAmountSizesWholeUnitsInTheStocksOwnCurrency) {
  engine_.Options().exchange_rate = 1250;
  engine_.Options().split_sell_amount = 1;  // the toolbar's amount raises nothing below
  struct Case {
    const char* name;
    uint8_t market;
    char letter;
    uint8_t quoteCurrency;  // coins: 0 KRW, 1 BTC
    double quantity;
    double price;     // in the price's own currency
    double wonPrice;  // coins quoted in BTC: the coin's won price
    double amount;
    double split;
  };
  const Case cases[] = {
      {"a share above the amount sells one", kMarketDomestic, '1', 0, 10, 700000, 0, 500000, 1},
      {"a cheap share", kMarketDomestic, '1', 0, 100, 60000, 0, 500000, 8},
      {"a holding smaller than one split", kMarketDomestic, '1', 0, 3, 60000, 0, 500000, 3},
      {"a dollar stock at 1,250 won", kMarketOverseas, 'N', 0, 10, 200, 0, 1000000, 4},
      {"a dollar stock above the amount", kMarketOverseas, 'N', 0, 10, 900, 0, 1000000, 1},
      {"a won coin", kMarketCoin, 'b', 0, 1.5, 50000000, 0, 1000000, 0.02},
      {"a coin quoted in BTC", kMarketCoin, 'B', 1, 40, 0.001, 100000, 500000, 5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring code = L"S" + std::to_wstring(++n);
    const HoldingKey_s key = Held(code.c_str(), 0);
    StockTrade_s* h = Last();
    h->quantity = c.quantity;
    h->stock->market = c.market;
    h->stock->market_letter = c.letter;
    h->quote_currency = c.quoteCurrency;
    h->stock->cur_price = c.price;
    h->stock->coin_prices[c.quoteCurrency] = c.price;
    h->stock->coin_prices[0] = c.quoteCurrency ? c.wonPrice : c.price;
    const auto edit = engine_.HoldingEditor().ValidateSplitAmount(key, c.amount, kOtherGrid);
    EXPECT_DOUBLE_EQ(edit.cell, c.amount);
    EXPECT_NEAR(h->sell_split_qty, c.split, 1e-12);
    EXPECT_NEAR(edit.row.sellSplitQty, c.split, 1e-12);
  }
}

TEST_F(GridEditsTest, AHoldingNoLongerHeldIsLeftAlone) {
  const HoldingKey_s gone{99, L"999999", 1};
  EXPECT_FALSE(engine_.HoldingEditor().ValidateStopLossRate(gone, -5, kOtherGrid).found);
  EXPECT_FALSE(engine_.HoldingEditor().ValidateMinTakeProfit(gone, 5, kOtherGrid).found);
  EXPECT_FALSE(engine_.HoldingEditor().ValidateSplitAmount(gone, 5, kOtherGrid).found);
  EXPECT_FALSE(engine_.HoldingEditor().ValidateStepWidth(gone, 5, kOtherGrid).found);
  EXPECT_TRUE(Asked().empty());
}

// ---------------------------------------------------------------------------------------
// The rate table

TEST_F(GridEditsTest, DefaultRateTableReadsTakeProfitThenFirstBandThenStepWidth) {
  const AutoStopLossRates_s rates = ParseAutoStopLossRates(AutoStopLossRatesInForce(L""));
  // Rows "a,c,b": take-profit or correction, first-band switch, step width.
  const double values[] = {5, -2.5, -3, -3, -3};
  const bool firstBand[] = {false, true, true, true, true};
  const double widths[] = {2, 5, 6, 7, 7};
  for (int band = 0; band < AutoStopLossRates_s::kBands; ++band) {
    SCOPED_TRACE(band);
    EXPECT_DOUBLE_EQ(rates.value[band], values[band]);
    EXPECT_EQ(rates.firstBand[band], firstBand[band]);
    EXPECT_DOUBLE_EQ(rates.stepWidth[band], widths[band]);
  }
  for (double line : rates.stopLine) EXPECT_DOUBLE_EQ(line, -100);
}

TEST_F(GridEditsTest, RateTableFloorsAndBoundsItsValues) {
  const AutoStopLossRates_s rates = ParseAutoStopLossRates(
      L"4.9% 이하 수익권=0.3,0,0.5;5~14.9% 수익권=9,1,3;15~29.9% 수익권=-20,0,2;"
      L"30%이상 수익권=-30,0,2;(국내) 손절 라인=7;(해외) 손절 라인=-150;(코인) 손절 라인=-11");
  EXPECT_DOUBLE_EQ(rates.value[0], 1.0);       // at least 1
  EXPECT_DOUBLE_EQ(rates.stepWidth[0], 1.0);   // at least 1
  EXPECT_DOUBLE_EQ(rates.value[1], -4);        // made negative, floored at -4
  EXPECT_DOUBLE_EQ(rates.value[2], -8);
  EXPECT_DOUBLE_EQ(rates.value[3], -15);
  EXPECT_DOUBLE_EQ(rates.stepWidth[4], 1.0);   // a missing row
  EXPECT_DOUBLE_EQ(rates.stopLine[0], -7);
  EXPECT_DOUBLE_EQ(rates.stopLine[1], -100);
  EXPECT_DOUBLE_EQ(rates.stopLine[2], -11);
}

TEST_F(GridEditsTest, RateTableAppliedToHoldingsByBand) {
  const AutoStopLossRates_s rates = ParseAutoStopLossRates(
      L"4.9% 이하 수익권=5,0,2;5~14.9% 수익권=-2.5,1,5;15~29.9% 수익권=-3,1,6;"
      L"30%이상 수익권=-3,0,7;50%이상 수익권=-3,1,7;(국내) 손절 라인=-11;");
  struct Case {
    double profit;
    double takeProfit;
    double width;
    double stopLoss;
  };
  const Case cases[] = {
      {-4, 5, 2, -15},  // losing: the line below the loss
      {3, 5, 2, -11},
      {10, 7.5, 5, -11},
      {20, 17, 6, -11},
      {40, 37, 7, -11},
      {60, 57, 7, -11},
  };
  int n = 0;
  for (const Case& c : cases) {
    Held((L"00080" + std::to_wstring(n++)).c_str(), c.profit);
    Last()->in_grid = 1;
    Last()->auto_trade = 1;
  }
  std::vector<HoldingRow_s> shown;
  EXPECT_EQ(engine_.HoldingEditor().ApplyAutoStopLossRates(rates, &shown), 6);
  EXPECT_EQ(shown.size(), 6u);
  for (size_t i = 0; i < holdings_.size(); ++i) {
    SCOPED_TRACE(cases[i].profit);
    const StockTrade_s* h = holdings_[i];
    EXPECT_EQ(h->auto_trade, 0);
    EXPECT_DOUBLE_EQ(h->min_take_profit, cases[i].takeProfit);
    EXPECT_DOUBLE_EQ(h->step_width, cases[i].width);
    EXPECT_DOUBLE_EQ(h->stop_loss_rate, cases[i].stopLoss);
  }
  // Band 30: no first-band correction; band 5: the correction is -a.
  EXPECT_DOUBLE_EQ(holdings_[4]->first_band_correction, 0);
  EXPECT_DOUBLE_EQ(holdings_[2]->first_band_correction, 2.5);
}

// ---------------------------------------------------------------------------------------
// The toolbar's option lists

TEST(ToolbarOptionListsTest, ListsSelectTheCurrentValuesAndKeepTheirTextsAsWritten) {
  stock_option_s options;
  SetDefaultStockOptions(&options);
  const auto lists = ToolbarOptionLists(options, 7, 1);
  EXPECT_EQ(lists.size(), 18u);
  auto find = [&](int id) {
    auto it = std::find_if(lists.begin(), lists.end(),
                           [id](const ToolbarOptionList_s& l) { return l.controlId == id; });
    EXPECT_NE(it, lists.end()) << id;
    return *it;
  };
  // Rates in tenths: stop-loss -100 % is "*손절안함*", take-profit 5 % is 50, width 2 % is 20.
  EXPECT_EQ(find(719).selected, -1000);
  EXPECT_EQ(find(1230).selected, 50);
  EXPECT_EQ(find(371).selected, 70);
  EXPECT_EQ(find(378).selected, 20);
  EXPECT_EQ(find(697).selected, 50);
  EXPECT_EQ(find(695).selected, 20);
  EXPECT_EQ(find(1316).selected, 7);
  EXPECT_EQ(find(1298).selected, 1);
  EXPECT_TRUE(find(3437).hidden);
  // The duplicate and the two entries of value 0 stay as written.
  EXPECT_NE(std::strstr(find(3350).text, "-250:-25%이하 중지;-250:-25%이하 중지;"), nullptr);
  EXPECT_NE(std::strstr(find(3441).text, "0:계속 매도;"), nullptr);
  EXPECT_NE(std::strstr(find(3441).text, "50:50회 매도;0:--------;-60:1분(*) 매도;"), nullptr);
  EXPECT_STREQ(find(1230).text, find(371).text);
  // Truncated, not rounded.
  options.min_take_profit = 1.79;
  EXPECT_EQ(find(1230).selected, 50);
  EXPECT_EQ(ToolbarOptionLists(options, 7, 1)[13].selected, 17);
}

}  // namespace

namespace {

// A value set on a holding that was never checked survives its first check: the step values
// a new holding takes are taken before the edit, not over it.
TEST_F(GridEditsTest, AnEditBeforeTheFirstCheckIsNotReplacedByTheStepValues) {
  const HoldingKey_s key = Held(L"000900", 2);
  Last()->rules_ready = 0;
  Last()->steps[1] = 5.0;
  ASSERT_TRUE(engine_.HoldingEditor().ValidateMinTakeProfit(key, 9, kOtherGrid).applied);
  Check(Last(), 2);
  EXPECT_DOUBLE_EQ(Last()->min_take_profit, 9);
  const AutoStopLossRates_s rates = ParseAutoStopLossRates(L"4.9% 이하 수익권=6,0,3");
  const HoldingKey_s second = Held(L"000901", 2);
  Last()->rules_ready = 0;
  Last()->in_grid = 1;
  engine_.HoldingEditor().ApplyAutoStopLossRates(Last(), rates);
  Check(Last(), 2);
  EXPECT_DOUBLE_EQ(Last()->min_take_profit, 6);
  EXPECT_DOUBLE_EQ(Last()->step_width, 3);
  (void)second;
}

}  // namespace

namespace {

// The step dialog's fields: every value within its spin range, the coin line defined from the
// start, and the fields map onto the rate table band by band.
TEST(StairRulesTest, FieldsAreClampedAndMappedOntoTheRateTable) {
  const StairRules_s defaults;
  EXPECT_DOUBLE_EQ(defaults.coinLossCut, -100.0);
  StairRules_s rules;
  rules.minProfit = 0.2;                   // below band 1's floor of 1
  rules.minProfitCorrection[0] = -40;      // below -10
  rules.stepIntervalCorrection[3] = 0.5;   // a width below 1 % becomes 1 %
  rules.domesticLossCut = 5;               // above -2
  rules.overseasLossCut = -400;            // below -100
  rules.coinLossCut = std::nan("");        // not a number: no loss cut
  const AutoStopLossRates_s rates = ToAutoStopLossRates(rules);
  EXPECT_DOUBLE_EQ(rates.value[0], 1.0);
  EXPECT_DOUBLE_EQ(rates.value[1], -10.0);
  EXPECT_DOUBLE_EQ(rates.value[2], -3.0);
  EXPECT_DOUBLE_EQ(rates.stepWidth[0], 2.0);
  EXPECT_DOUBLE_EQ(rates.stepWidth[1], 5.0);
  EXPECT_DOUBLE_EQ(rates.stepWidth[4], 1.0);
  EXPECT_DOUBLE_EQ(rates.stopLine[0], -2.0);
  EXPECT_DOUBLE_EQ(rates.stopLine[1], -100.0);
  EXPECT_DOUBLE_EQ(rates.stopLine[2], -100.0);
  EXPECT_TRUE(rates.firstBand[0]);
}

// The rules reach only the holding named by its key, under the engine's lock; a holding no
// longer held is refused.
TEST_F(GridEditsTest, StairRulesApplyToTheHoldingOfTheKeyOnly) {
  const HoldingKey_s low = Held(L"000950", 3);
  Last()->in_grid = 1;
  Last()->auto_trade = 1;
  const HoldingKey_s high = Held(L"000951", 20);
  StockTrade_s* other = Last();
  other->in_grid = 1;
  other->auto_trade = 1;
  const double otherTakeProfit = other->min_take_profit;

  StairRules_s rules;
  rules.minProfit = 6;
  rules.stepInterval = 3;
  rules.domesticLossCut = -8;
  HoldingRow_s row;
  ASSERT_TRUE(
      engine_.HoldingEditor().ApplyStairRulesToHolding(low, ToAutoStopLossRates(rules), &row));
  EXPECT_EQ(row.key.code, L"000950");
  EXPECT_DOUBLE_EQ(row.minTakeProfit, 6);
  EXPECT_DOUBLE_EQ(row.stepWidth, 3);
  EXPECT_DOUBLE_EQ(row.stopLossRate, -8);
  EXPECT_FALSE(row.autoTrade);
  // The other holding is untouched.
  EXPECT_EQ(other->auto_trade, 1);
  EXPECT_DOUBLE_EQ(other->min_take_profit, otherTakeProfit);
  EXPECT_EQ(engine_.HoldingEditor().HeldHoldingCount(), 2);
  HoldingRow_s copy;
  ASSERT_TRUE(engine_.HoldingEditor().SnapshotHeldHolding(high, &copy));
  EXPECT_EQ(copy.key.code, L"000951");

  HoldingKey_s gone = low;
  gone.code = L"999999";
  EXPECT_FALSE(
      engine_.HoldingEditor().ApplyStairRulesToHolding(gone, ToAutoStopLossRates(rules), &row));
  EXPECT_FALSE(engine_.HoldingEditor().SnapshotHeldHolding(gone, &copy));
}

}  // namespace

// Each holding's rule state as its part keeps it: the quote worker's rule check and the window
// thread's edits of the same ladders meet only under the view lock (run under ThreadSanitizer,
// an access outside it is a report), and every ladder comes out whole.

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/TextConv.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "tests/plugin/engine/RulesFixture.h"

namespace {

constexpr int kHoldings = 24;
constexpr int kHoldingsGridId = 2213;  // an edit there also runs the holding's rule check
constexpr int kOtherGridId = 2216;

class RuleStateTest : public RulesFixture {
 protected:
  RuleStateTest() {
    engine_.Options().min_order_gap_ms = 0;
    engine_.Options().step_margin = 0;
    for (int i = 0; i < kHoldings; ++i) {
      const std::wstring code = L"1000" + std::to_wstring(10 + i);
      StockTrade_s* h = AddHolding(code.c_str(), code.c_str());
      h->stock->cur_price = kAvg;
      h->auto_trade = i % 2;  // half of them queue their sales
      keys_.push_back(HoldingKey_s{h->account_no, h->code, h->holding_kind});
    }
  }

  // The ladder as BuildStockLadder leaves it: first threshold the minimum take-profit, narrow
  // steps of the step width (the second one moved by the first-band correction), then wide
  // steps of three widths, each step's upper bound the next threshold, and one text line per
  // step naming both.
  static void ExpectWholeLadder(const StockTrade_s& h) {
    SCOPED_TRACE(WideToUtf8(h.code));
    const double w = h.step_width;
    const double c = h.first_band_on ? h.first_band_correction : 0;
    double expected = h.min_take_profit;
    std::wstring text;
    for (int k = 0; k < kStockStairCount; ++k) {
      if (k == 1) expected += c + w;
      if (k > 1) expected += k < 15 ? w : 3 * w;
      ASSERT_DOUBLE_EQ(h.stairs[k].threshold, expected) << "step " << k;
      const double upper =
          k + 1 < kStockStairCount ? h.stairs[k + 1].threshold : h.stairs[k].threshold + 3 * w;
      ASSERT_DOUBLE_EQ(h.stairs[k].upper, upper) << "step " << k;
      text += Utf8ToWide(StrPrintf("%s%.1f~ %.1f%%\r\n", h.auto_trade ? "●" : "",
                                   h.stairs[k].threshold, h.stairs[k].upper));
    }
    EXPECT_EQ(h.stairs_text, text);
    EXPECT_LE(h.cur_step, kStockStairCount);
    EXPECT_LE(h.peak_step, kStockStairCount);
  }

  std::vector<HoldingKey_s> keys_;
};

TEST_F(RuleStateTest, AStepWidthAppliedWithoutForceKeepsTheLadderOfAHoldingItDoesNotRebuild) {
  // The first, forced pass builds every ladder on the current average; the second, unforced,
  // finds every base unchanged and rebuilds nothing, so every ladder and its text stay whole.
  EXPECT_EQ(engine_.HoldingEditor().ApplyStepIntervalToHoldings(2.0, 1), kHoldings);
  EXPECT_EQ(engine_.HoldingEditor().ApplyStepIntervalToHoldings(3.0, 0), 0);
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  for (const auto& entry : engine_.Stocks().Holdings()) {
    EXPECT_FALSE(entry.first->stairs_text.empty());
    ExpectWholeLadder(*entry.first);
  }
}

TEST_F(RuleStateTest, TheRuleCheckAndTheWindowsLadderEditsMeetOnlyUnderTheViewLock) {
  std::atomic<bool> done{false};
  std::atomic<int> passes{0};
  // The quote worker: prices move up and down a few percent, then every holding is checked
  // (and the falling ones queue sales).
  std::thread quotes([&] {
    for (int pass = 0; !done.load(); ++pass) {
      {
        orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
        int i = 0;
        for (auto& entry : engine_.Stocks().Holdings()) {
          const double wave = std::sin((pass + 3 * i++) / 5.0) * 25.0;
          entry.first->stock->cur_price = PriceFor(wave);
        }
      }
      engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
      passes.fetch_add(1);
    }
  });
  // The tick: the holdings grid's copy of every holding, with its step values.
  std::thread grid([&] {
    while (!done.load()) {
      const HoldingsSnapshot_s snapshot = engine_.ViewSnapshots().SnapshotHoldings();
      for (const HoldingRow_s& row : snapshot.rows) EXPECT_GE(row.stepWidth, 1.0);
    }
  });

  // The window thread: the grid's edits, the check cells, the stair resets, the split base and
  // a whole new configuration, while the worker keeps checking.
  for (int round = 0; round < 60 || passes.load() < 20; ++round) {
    const HoldingKey_s& key = keys_[round % kHoldings];
    const int gridId = round % 2 ? kHoldingsGridId : kOtherGridId;
    engine_.HoldingEditor().ValidateStepWidth(key, 1.0 + round % 4, gridId);
    engine_.HoldingEditor().ValidateMinTakeProfit(key, 2.0 + round % 5, gridId);
    engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, round % 3 != 0);
    engine_.HoldingEditor().SetSellRatioForHoldings({key}, 50 + round % 50, nullptr);
    engine_.HoldingEditor().ApplyStepIntervalToHoldings(1.0 + round % 3, round % 2);
    engine_.AccountPass().SetSplitOrderBaseAmount(round % 7 - 1, 0);
    if (round % 10 == 0) engine_.ResetAllStockStairs();
    if (round % 10 == 5)
      engine_.HoldingEditor().RestartHoldingAutoTrade(key, round % 4 != 1);
    if (round % 15 == 0) {
      stock_option_s options = engine_.Config().CopyOptions();
      options.step_margin = round % 2 ? 0.5 : 0;
      options.max_orders_per_step = round % 3;
      engine_.Config().ReplaceOptions(options);
    }
  }
  done.store(true);
  quotes.join();
  grid.join();

  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  for (const auto& entry : engine_.Stocks().Holdings()) ExpectWholeLadder(*entry.first);
  // Every queued sale names a holding of the map, once.
  for (const auto& queued : engine_.OrderQueue())
    EXPECT_EQ(engine_.Stocks().Holdings().count(queued.first), 1u);
}

}  // namespace

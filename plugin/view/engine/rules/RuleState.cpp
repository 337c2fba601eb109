// Each holding's rule state and the rule check that moves it: the profit ladder of thirty
// steps, the sell decision on the way down and at the stop-loss, the time gate and order
// counters of queued sales, and the split-sell sizing.

#include "plugin/view/engine/rules/RuleState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <system_error>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/sessions/MarketSession.h"
#include "plugin/view/engine/text/TextFormat.h"

namespace {

constexpr int kOrderKindSell = 2;
// A rate this many points above the rate of the last sell passes the time gate.
constexpr double kTimeGateBypassPoints = 1.0;
// Ladder steps before the wide steps begin.
constexpr int kNarrowSteps = 15;
constexpr double kWideStepFactor = 3.0;
// A stop-loss rate at or below this means no stop-loss.
constexpr double kNoStopLoss = -100.0;
// The floor offset is in force only inside this range.
constexpr double kFloorOffsetLowest = -99.0;
constexpr double kFloorOffsetHighest = -1.0;
// Split-sell caps.
constexpr double kSplitValueCap = 10000000.0;
constexpr int kSellRatioLowest = 5;
constexpr double kFullRatio = 100.0;
// A coin's quantity step when no agent tells it.
constexpr double kCoinQuantityStep = 1e-8;
// The last-sale tick of a holding never sold (or whose time gates were opened). A sale at the
// clock's tick 0 is stamped 1, so that the tick of a real sale never reads as none.
constexpr DWORD kNoSaleTick = 0;

DWORD SaleStamp(DWORD now) { return now == kNoSaleTick ? kNoSaleTick + 1 : now; }

enum class StepMove { kNone, kUp, kDown };

// A stock of a foreign market is quoted in its own currency (dollars at the configured rate),
// whatever exchange letter its record carries: a record the balance read made without the
// overseas list has none.
bool QuotedAbroad(const Stock_s& stock) {
  return stock.market != kMarketDomestic && stock.market != kMarketCoin &&
         stock.market != kMarketCoinBtc;
}

// True for a stock of a market that trades in euros, told by its nation code.
bool TradesInEuros(const Stock_s& stock) {
  static const char* const kEuroNations[] = {"AT", "BE", "CY", "DE", "EE", "ES", "EU",
                                             "FI", "FR", "GR", "HR", "IE", "IT", "LT",
                                             "LU", "LV", "MT", "NL", "PT", "SI", "SK"};
  const std::string nation(stock.nation_code, strnlen(stock.nation_code, sizeof stock.nation_code));
  for (const char* euro : kEuroNations)
    if (nation == euro) return true;
  return false;
}

// The won rate of a foreign stock's currency: the euro's for a euro market, else the dollar's;
// 0 when the configuration has none.
double ForeignWonRate(const Stock_s& stock, const stock_option_s& options) {
  const double rate = TradesInEuros(stock) ? options.eur_rate : options.exchange_rate;
  return rate > 1.0 ? rate : 0;
}

// One coin's worth in won when the holding is valued in another currency than won: its won
// price where the exchange gives one; for a coin valued in its own market's currency (the
// exchange lists no won market of that currency, or its market list could not be read), its
// price in that currency at the dollar rate when the currency is a dollar one. 0 when it cannot
// be told.
double CoinUnitWon(const Stock_s& stock, double price, double dollarRate) {
  if (stock.coin_prices[0] > 0) return stock.coin_prices[0];
  const wchar_t* dash = std::wcschr(stock.code, L'-');
  const std::wstring currency = dash ? std::wstring(stock.code, dash) : std::wstring();
  const bool dollar = currency == L"USDT" || currency == L"USDC" || currency == L"USD";
  return dollar && dollarRate > 1.0 ? price * dollarRate : 0;
}

void ClearStairOrders(StockStair_s& stair) {
  stair.order_value1 = 0;
  stair.order_value2 = 0;
  stair.order_count = 0;
}

// Each step's upper bound is the next step's threshold; the last one's lies `wide` above it.
// Also notes whether the thresholds ascend (a width of 0 keeps them level, which counts; a
// negative or not-a-number width does not).
void SetStairUppers(StockTrade_s* holding, double wide) {
  StockStair_s* stairs = holding->stairs;
  bool ascending = true;
  for (int k = 0; k < kStockStairCount; ++k) {
    const bool last = k + 1 == kStockStairCount;
    stairs[k].upper = last ? stairs[k].threshold + wide : stairs[k + 1].threshold;
    if (!last && !(stairs[k].threshold <= stairs[k + 1].threshold)) ascending = false;
  }
  holding->stairs_ascending = ascending ? 1 : 0;
}

// The step of `rate`: -1 when it is not above the first threshold, else the number of
// thresholds before the first one it is not above (30 when it is above them all). An
// ascending ladder is searched from the step the last check found, which reads one or two
// steps of the ladder instead of every step below the rate.
int StepOf(const StockTrade_s& holding, double rate) {
  const StockStair_s* stairs = holding.stairs;
  int c = 0;
  if (holding.stairs_ascending) {
    c = holding.cur_step < 0 ? 0 : std::min(holding.cur_step, kStockStairCount);
    while (c > 0 && !(rate > stairs[c - 1].threshold)) --c;
  }
  while (c < kStockStairCount && rate > stairs[c].threshold) ++c;
  return c == 0 ? -1 : c;
}

// Appends `value` as printf's "%.1f" writes it (both round the exact binary value to nearest).
void AppendOneDecimal(std::wstring& out, double value) {
  char digits[64];
  const std::to_chars_result r =
      std::isfinite(value)
          ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1)
          : std::to_chars_result{digits, std::errc::invalid_argument};
  if (r.ec != std::errc()) {
    out += Utf8ToWide(StrPrintf("%.1f", value));
    return;
  }
  out.append(digits, r.ptr);
}

}  // namespace

int CRuleState::SetSplitOrderBase(int units) {
  const int kept = std::clamp(units, kSplitBaseMin, kSplitBaseMax);
  m_splitOrderBase.store(kept);
  return kept;
}

// ---------------------------------------------------------------------------------------
// Rule check

void CRuleState::TakeOverStepValues(StockTrade_s* holding) {
  if (!holding || holding->rules_ready) return;
  holding->stop_loss_rate = holding->steps[0];
  holding->min_take_profit = holding->steps[1];
  holding->step_width = holding->steps[2];
  holding->sell_ratio = holding->steps[4];
  holding->rules_ready = 1;
  holding->stairs_rebuild = 1;
}

CRuleState::Verdict_s CRuleState::CheckHolding(StockTrade_s* holding, double price, int hhmm) {
  Verdict_s verdict;
  // A sold-out holding is not judged, even when a balance read before the sale settled lists
  // it again.
  if (!holding || !holding->stock || holding->quantity <= 0 || holding->sold_out) return verdict;
  // A holding with no price yet (a coin whose quotes have not come) is not judged: against a
  // price of 0 it would read as a loss of 100% and be sold at the market.
  if (!(price > 0)) return verdict;
  const DWORD now = orv::win::GetTickCount();
  if (holding->rules_stock != holding->stock) {
    holding->rules_stock = holding->stock;
    holding->rules_market = holding->stock->market;
  }
  const uint8_t market = holding->rules_market;

  // A new holding takes its step values (stop-loss, minimum take-profit, step width, sell
  // ratio) and its ladder before its first check, so that it is never judged on an empty
  // ladder or a stop-loss of 0.
  TakeOverStepValues(holding);
  if (holding->stairs_rebuild) BuildStockLadder(holding, 0);
  // What the sell ratio keeps is fixed on the quantity the holding has when first judged.
  KeptQuantity(holding);

  // 1. Profit rate.
  double buyFee = 0, sellFee = 0, tax = 0;
  if (market == kMarketDomestic) {
    buyFee = m_options.buy_fee_domestic;
    sellFee = m_options.sell_fee_domestic;
    tax = m_options.tax_rate;
  } else if (market != kMarketCoin) {
    buyFee = m_options.buy_fee_overseas;
    sellFee = m_options.sell_fee_overseas;
    tax = m_options.tax_rate;
  }
  const double rate = GfxCalculateProfitRate2(holding->avg_price, price, holding->quantity, buyFee,
                                              sellFee, tax, holding->reverse);
  holding->profit_rate = rate;
  holding->shown_profit_rate = rate;

  // 2. Current step: the last step whose threshold the rate lies strictly above.
  const int step = StepOf(*holding, rate);
  const double stepThreshold = step < 1 ? 0 : holding->stairs[step - 1].threshold;
  holding->cur_step = step;

  // 3. Direction against the previous check.
  StepMove move = StepMove::kNone;
  if (step != holding->prev_step) {
    SYSTEMTIME local;
    orv::win::GetLocalTime(&local);
    if (step > holding->prev_step) {
      move = StepMove::kUp;
      holding->step_up_tick = now;
      holding->step_up_time = local;
    } else {
      move = StepMove::kDown;
      if (holding->peak_step < holding->prev_step) holding->peak_step = holding->prev_step;
      holding->step_down_tick = now;
      holding->step_down_time = local;
    }
    holding->prev_step = step;
    holding->step_change_tick = now;
    holding->step_orders = 0;
    // The new step's hold time counts from now, a wait that goes on included.
    holding->step_waited_ms = 0;
    if (holding->wait_since_tick != kNoSaleTick) holding->wait_since_tick = SaleStamp(now);
  }

  // 4.-6. The ladder's decision. The peak stays at the highest step reached until the rate
  // climbs above it, falls out of the ladder or the stairs are reset, so a holding below its
  // peak sells once per allowed interval until the step limits stop it.
  double gap = 0;
  bool sell = false;
  const auto stepTest = [&] {
    const bool orderLimit =
        m_options.max_orders_per_step > 0 && holding->step_orders >= m_options.max_orders_per_step;
    // The hold time runs only while the holding may sell: the time its sales waited for the
    // broker does not count, so a step's decision never lapses while its parts wait.
    const DWORD onStep = orv::win::TickElapsed(holding->step_change_tick, now);
    const DWORD waited = StepTimeWaited(*holding, now);
    const bool holdOver =
        m_options.step_hold_ms > 0 &&
        (onStep > waited ? onStep - waited : 0) > static_cast<DWORD>(m_options.step_hold_ms);
    return !orderLimit && !holdOver;
  };
  if (step < 1) {
    if (holding->peak_step > 0) {
      sell = true;
      holding->peak_step = 1;
      holding->first_threshold = holding->stairs[0].threshold;
      gap = std::fabs(holding->stairs[0].threshold - rate);
    }
  } else if (move == StepMove::kUp) {
    if (holding->peak_step < step) holding->peak_step = step;
  } else if (move == StepMove::kDown) {
    if (step < kStockStairCount) gap = std::fabs(holding->stairs[step].threshold - rate);
    sell = stepTest();
  } else if (step < holding->peak_step && holding->peak_step > 0) {
    sell = stepTest();
  }

  // 7. The current step's threshold.
  holding->step_threshold = step < 1 ? 0 : stepThreshold;

  // 8. Stop-loss, with its floor: far below the stop-loss the sell is withdrawn.
  bool stopWithdrawn = false;
  const double stop = holding->stop_loss_rate;
  if (stop > kNoStopLoss) {
    const bool triggered = holding->reverse ? rate > stop : rate < stop;
    if (triggered) {
      sell = true;
      const double offset = m_options.stop_floor_offset[0];
      if (offset >= kFloorOffsetLowest && offset <= kFloorOffsetHighest) {
        const double floor = stop + offset;
        if (holding->reverse ? rate > floor : rate < floor) {
          sell = false;
          stopWithdrawn = true;
        }
      }
    }
  }

  // 9. Step margin: a fall that overshoots the margin does not sell.
  const double margin = std::fabs(m_options.step_margin);
  if (!stopWithdrawn && sell && margin > 0 && gap > margin) sell = false;

  // The late close-out the user set on the holding: in its market's close-out window it is
  // sold in splits whatever its profit, through the same queue, time gate and duplicate check
  // as every other sell. Before the trading tick has read the clock (time 0) it is never due.
  if (!sell && holding->close_out_on && hhmm > 0) {
    CloseOutClock_s clock;
    orv::win::GetLocalTime(&clock.local);
    clock.utcSeconds = LocalTimeToUtcSeconds(clock.local);
    sell = CloseOutDue(market, holding->stock->market_letter, clock, m_options.close_out_time,
                       m_domesticCloseHhmm.load());
  }

  // 10. Signal.
  holding->sell_signal = sell ? 2 : 0;
  verdict.judged = true;
  verdict.now = now;
  verdict.rate = rate;
  verdict.sell = sell;
  return verdict;
}

bool CRuleState::SellGateOpen(const StockTrade_s& holding, DWORD now) const {
  // No sale yet: nothing to wait for, however long the machine has been up.
  if (holding.last_sell_tick == kNoSaleTick) return true;
  if (holding.profit_rate >= holding.rate_at_last_sell + kTimeGateBypassPoints) return true;
  const int gap = m_options.min_order_gap_ms;
  // The tick wraps at 2^32: the time since the sale is the unsigned difference.
  return gap <= 0 || orv::win::TickElapsed(holding.last_sell_tick, now) >= static_cast<DWORD>(gap);
}

double CRuleState::SecondsSinceSale(const StockTrade_s& holding, DWORD now) {
  return orv::win::TickElapsed(holding.last_sell_tick, now) / 1000.0;
}

DWORD CRuleState::StepTimeWaited(const StockTrade_s& holding, DWORD now) {
  const DWORD current = holding.wait_since_tick == kNoSaleTick
                            ? 0
                            : orv::win::TickElapsed(holding.wait_since_tick, now);
  return holding.step_waited_ms + current;
}

void CRuleState::NoteSaleWaiting(StockTrade_s* holding, bool waiting, DWORD now) {
  if (!holding) return;
  if (waiting) {
    if (holding->wait_since_tick == kNoSaleTick) holding->wait_since_tick = SaleStamp(now);
  } else if (holding->wait_since_tick != kNoSaleTick) {
    holding->step_waited_ms += orv::win::TickElapsed(holding->wait_since_tick, now);
    holding->wait_since_tick = kNoSaleTick;
  }
}

void CRuleState::NoteSellQueued(StockTrade_s* holding, DWORD now) {
  holding->order_count += 1;
  holding->order_kind = kOrderKindSell;
  holding->order_rate = holding->profit_rate;
  holding->order_tick = now;
  if (holding->order_count == 1) holding->first_order_rate = holding->profit_rate;
  holding->last_sell_tick = SaleStamp(now);
}

void CRuleState::NoteSellSent(StockTrade_s* holding, DWORD now, bool placed) {
  holding->rate_at_last_sell = holding->profit_rate;
  holding->last_sell_tick = SaleStamp(now);
  if (placed) holding->step_orders += 1;
}

int CRuleState::RecomputeStockLadder(StockTrade_s* holding, double stepWidth, double correction,
                                     int force) {
  if (!holding) return 0;
  holding->step_width = stepWidth < 1.0 ? m_options.step_width : stepWidth;
  const double above = holding->profit_rate - holding->min_take_profit;
  holding->first_band_on = correction > 0.5 && above >= 1.0 && above <= 10.0 ? 1 : 0;
  holding->first_band_correction = holding->first_band_on ? correction : 0;
  if (holding->stairs_rebuild || force) return BuildStockLadder(holding, force);
  return 0;
}

void CRuleState::LayLadder(StockTrade_s* holding, double wide) {
  const double first = holding->min_take_profit;
  const double c = holding->first_band_on ? holding->first_band_correction : 0;
  const double w = holding->step_width;
  StockStair_s* stairs = holding->stairs;
  for (int k = 0; k < kStockStairCount; ++k) {
    if (k == 0)
      stairs[k].threshold = first;
    else if (k == 1)
      stairs[k].threshold = first + c + w;
    else
      stairs[k].threshold = stairs[k - 1].threshold + (k < kNarrowSteps ? w : wide);
  }
  SetStairUppers(holding, wide);
  // Each step as "%s%.1f~ %.1f%%\r\n" prints it (mark, threshold, upper bound). The rule check
  // rebuilds ladders as prices move, so the text is put together without printf.
  const wchar_t* mark = holding->auto_trade ? L"●" : L"";
  std::wstring& text = holding->stairs_text;
  text.clear();
  for (const StockStair_s& stair : holding->stairs) {
    text += mark;
    AppendOneDecimal(text, stair.threshold);
    text += L"~ ";
    AppendOneDecimal(text, stair.upper);
    text += L"%\r\n";
  }
}

int CRuleState::BuildStockLadder(StockTrade_s* holding, int reset) {
  if (!holding) return 0;
  LayLadder(holding, kWideStepFactor * holding->step_width);
  if (reset) {
    holding->step_orders = 0;
    for (StockStair_s& stair : holding->stairs) ClearStairOrders(stair);
  }
  holding->stairs_rebuild = 0;
  return 1;
}

int CRuleState::ComputeStockStairs(StockTrade_s* holding, int reset) {
  if (!holding) return 0;
  // The thresholds are the ladder's own (its first-band correction included), so the rule
  // check judges by the ladder the row's text shows.
  LayLadder(holding, holding->step_width * m_options.wide_step_factor);
  const double g = m_options.step_margin > 0 ? m_options.step_margin / 100.0 : 0;
  const double base = holding->step_base_price;
  for (StockStair_s& stair : holding->stairs) {
    const double r = stair.threshold / 100.0;
    if (holding->reverse) {
      stair.sell_down_price = (1 - r) * base;
      stair.step_price = (1 - r + g) * base;
    } else {
      stair.step_price = (1 + r) * base;
      stair.sell_down_price = (1 + r - g) * base;
    }
    if (reset) ClearStairOrders(stair);
    stair.flag = 0;
  }
  return 1;
}

void CRuleState::ResetStockStairs(StockTrade_s* holding) {
  if (!holding) return;
  holding->cur_step = -1;
  holding->prev_step = -1;
  holding->peak_step = -1;
  holding->step_change_tick = 0;
  holding->step_up_tick = 0;
  holding->step_down_tick = 0;
  holding->step_waited_ms = 0;
  holding->wait_since_tick = kNoSaleTick;
  holding->step_orders = 0;
  for (StockStair_s& stair : holding->stairs) {
    ClearStairOrders(stair);
    stair.flag = 0;
  }
}

void CRuleState::RestartOrderCounts(StockTrade_s* holding) {
  holding->order_count = 0;
  holding->step_orders = 0;
}

void CRuleState::OpenTimeGates(StockTrade_s* holding) {
  holding->last_sell_tick = kNoSaleTick;
  holding->last_buy_tick = 0;
}

void CRuleState::CopyRuleState(StockTrade_s& to, const StockTrade_s& from) {
  to.profit_rate = from.profit_rate;
  to.shown_profit_rate = from.shown_profit_rate;
  to.step_orders = from.step_orders;
  to.step_threshold = from.step_threshold;
  to.first_threshold = from.first_threshold;
  to.cur_step = from.cur_step;
  to.prev_step = from.prev_step;
  to.peak_step = from.peak_step;
  to.step_change_tick = from.step_change_tick;
  to.step_up_tick = from.step_up_tick;
  to.step_down_tick = from.step_down_tick;
  to.step_waited_ms = from.step_waited_ms;
  to.wait_since_tick = from.wait_since_tick;
  to.step_up_time = from.step_up_time;
  to.step_down_time = from.step_down_time;
  to.sell_signal = from.sell_signal;
  for (int i = 0; i < kStockStairCount; ++i) {
    to.stairs[i].order_value1 = from.stairs[i].order_value1;
    to.stairs[i].order_value2 = from.stairs[i].order_value2;
    to.stairs[i].order_count = from.stairs[i].order_count;
    to.stairs[i].flag = from.stairs[i].flag;
  }
  to.rate_at_last_sell = from.rate_at_last_sell;
  to.last_sell_tick = from.last_sell_tick;
  to.last_buy_tick = from.last_buy_tick;
  to.sell_time = from.sell_time;
  to.buy_time = from.buy_time;
  to.order_count = from.order_count;
  to.order_kind = from.order_kind;
  to.order_rate = from.order_rate;
  to.first_order_rate = from.first_order_rate;
  to.order_tick = from.order_tick;
  to.last_result = from.last_result;
  to.ordered = from.ordered;
  to.order_price = from.order_price;
}

int CRuleState::ResetAllStockStairs(const HoldingMap& holdings) {
  int count = 0;
  for (const auto& entry : holdings) {
    ResetStockStairs(entry.first);
    ++count;
  }
  return count;
}

double CRuleState::QuantityStep(const StockTrade_s& holding) {
  return QuantityStep(holding.stock, holding.account);
}

double CRuleState::QuantityStep(const Stock_s* stock, const group_info_s* account) {
  const uint8_t market = stock ? stock->market : kMarketDomestic;
  if (account && account->agent) return account->agent->OrderQuantityStep(market);
  return market == kMarketCoin || market == kMarketCoinBtc ? kCoinQuantityStep : 1.0;
}

double CRuleState::KeptQuantity(StockTrade_s* holding) {
  if (!holding) return 0;
  if (!(holding->sell_ratio < kFullRatio) || !(holding->quantity > 0)) {
    holding->remaining_qty = 0;
    return 0;
  }
  if (!(holding->sizing_qty > 0) || holding->quantity > holding->sizing_qty) {
    const double step = QuantityStep(*holding);
    const double kept = holding->quantity * (kFullRatio - holding->sell_ratio) / kFullRatio;
    // Rounded up: the share the user keeps is never sold for want of a whole step.
    holding->remaining_qty = std::min(holding->quantity, std::ceil(kept / step - 1e-6) * step);
    holding->sizing_qty = holding->quantity;
  }
  return holding->remaining_qty;
}

bool CRuleState::StopLossReached(const StockTrade_s& holding) {
  const double stop = holding.stop_loss_rate;
  if (!(stop > kNoStopLoss)) return false;
  return holding.reverse ? holding.profit_rate > stop : holding.profit_rate < stop;
}

double CRuleState::SellableQuantity(StockTrade_s* holding) {
  if (!holding || !(holding->quantity > 0)) return 0;
  // The kept share is fixed (on a holding's first sizing) also when the stop-loss sells it.
  const double kept = KeptQuantity(holding);
  return GfxFloorToStep(holding->quantity - (StopLossReached(*holding) ? 0 : kept),
                        QuantityStep(*holding));
}

double CRuleState::SaleQuantity(StockTrade_s* holding, double price) {
  const double sellable = SellableQuantity(holding);
  if (!(sellable > 0)) return 0;
  const double step = QuantityStep(*holding);
  // A split not sized yet is sized now; so is every split of a stock quoted in another
  // currency, whose split the balance read sizes from won against its own price.
  const bool domestic = holding->stock && holding->stock->market == kMarketDomestic;
  double split = holding->sell_split_qty;
  if (!(split > 0) || !domestic) split = CalcSplitSellQty(holding, price, holding->split_amount);
  split = std::max(GfxFloorToStep(split, step), step);
  double qty = std::min(split, sellable);
  // The exchange takes no order worth less than its minimum: nothing is sent when all that may
  // be sold is worth less; a part is at least the minimum, and a rest worth less than it goes
  // with this part rather than being left as dust no later order could sell.
  const double minimum = MinOrderValue(*holding);
  if (minimum > 0 && price > 0) {
    if (sellable * price < minimum) return 0;
    qty = std::min(sellable, std::max(qty, std::ceil(minimum / price / step - 1e-6) * step));
    if ((sellable - qty) * price < minimum) qty = sellable;
  }
  return qty;
}

double CRuleState::MinOrderValue(const StockTrade_s& holding) {
  if (!holding.stock || !holding.account || !holding.account->agent) return 0;
  return holding.account->agent->MinOrderValue(holding.stock->market, holding.stock->code);
}

bool CRuleState::BelowMinimumOrder(StockTrade_s* holding, double price) {
  const double minimum = holding ? MinOrderValue(*holding) : 0;
  if (!(minimum > 0) || !(price > 0)) return false;
  const double sellable = SellableQuantity(holding);
  return sellable > 0 && sellable * price < minimum;
}

double CRuleState::CalcSplitSellQty(StockTrade_s* holding, double price, double splitAmount) {
  if (!holding) return 0;
  const Stock_s* stock = holding->stock;
  const double step = QuantityStep(*holding);
  // One unit's worth in won, for the won caps and amounts: a foreign price at its currency's
  // configured rate (euros at the euro's, else dollars), a coin quoted in BTC by its won price;
  // 0 when it cannot be told.
  double unitWon = price;
  if (stock && QuotedAbroad(*stock))
    unitWon = price * ForeignWonRate(*stock, m_options);
  else if (stock && stock->market == kMarketCoin && holding->quote_currency)
    unitWon = CoinUnitWon(*stock, price, m_options.exchange_rate);
  if (!(price > 0)) unitWon = 0;
  // The split aims at what automatic sales may sell: what the sell ratio lets go, at the
  // stop-loss the whole holding (its kept share too).
  const double target = SellableQuantity(holding);
  // No amount of its own: the split-order base, a won amount or (below 0) a percentage.
  if (splitAmount == 0)
    splitAmount = m_options.split_sell_amount < 0 ? m_options.split_sell_amount
                                                  : std::fabs(m_options.split_sell_amount_won);
  double qty = 0;
  double valueWon = 0;
  if (splitAmount < 0) {
    qty = std::fabs(splitAmount) * target / 100.0;
    if (unitWon > 0) {
      valueWon = qty * unitWon;
      double cap = kSplitValueCap;
      if (m_options.per_order_limit > 0) cap = std::min(cap, m_options.per_order_limit);
      if (valueWon > cap) {
        valueWon = cap;
        qty = cap / unitWon;
      }
    }
    // Whole steps, at least one.
    qty = std::max(GfxFloorToStep(qty, step), step);
  } else if (price > 0) {
    valueWon = std::min(splitAmount, kSplitValueCap);
    // A unit whose won worth is unknown sells one step at a time; a coin's step is dust no
    // exchange takes, so such a coin sells what may be sold in one order.
    const bool coin = stock && stock->market == kMarketCoin;
    qty = unitWon > 0 ? std::max(GfxFloorToStep(valueWon / unitWon, step), step)
          : coin      ? std::max(target, step)
                      : step;
  }
  double value = unitWon > 0 ? valueWon * price / unitWon : 0;
  // The whole of what may be sold only when it is smaller than one split.
  if (qty > target) {
    qty = target;
    value = target * price;
  }
  holding->sell_split_qty = qty;
  holding->split_value = value;
  return qty;
}

double CRuleState::CalcSellTarget(StockTrade_s* holding, double price, int flags, int orderKind,
                                  double splitAmount) {
  if (!holding) return 0;
  // The ratio is sized afresh on the quantity held now, unless the kept share is to stay.
  const bool keepKept = (flags & kSellTargetKeepsKept) != 0;
  if (!keepKept) holding->sizing_qty = 0;
  CalcSplitSellQty(holding, price, splitAmount);
  const double target = holding->quantity - holding->remaining_qty;
  if (flags & 1) holding->sell_balance = target - holding->remaining_qty;
  if (flags & 2) holding->sold_amount = 0;
  holding->order_kind = orderKind;
  if (!keepKept) holding->sizing_qty = holding->quantity;
  return target;
}

double CRuleState::SetHoldingSellRatio(StockTrade_s* holding, double price, double ratio) {
  if (!holding) return 0;
  if (ratio < kSellRatioLowest || ratio > kFullRatio) ratio = kFullRatio;
  holding->sell_ratio = ratio;
  RestartSellSizing(holding, price, 0);
  return ratio;
}

double CRuleState::ReapplyHoldingSellRatio(StockTrade_s* holding, double price) {
  if (!holding) return 0;
  // A ratio out of range is brought back as the ratio's setting does, its kept share fixed anew.
  if (holding->sell_ratio < kSellRatioLowest || holding->sell_ratio > kFullRatio)
    return SetHoldingSellRatio(holding, price, holding->sell_ratio);
  RestartSellSizing(holding, price, kSellTargetKeepsKept);
  return holding->sell_ratio;
}

void CRuleState::RestartSellSizing(StockTrade_s* holding, double price, int keepFlag) {
  holding->order_count = 0;
  holding->order_rate = 0;
  holding->first_order_rate = 0;
  holding->order_tick = 0;
  CalcSellTarget(holding, price, 3 | keepFlag, holding->order_kind, holding->split_amount);
}

double CRuleState::SizeSplitOfHolding(StockTrade_s* holding, double price) {
  if (!holding) return 0;
  // A holding not yet judged takes its step values (its sell ratio among them) first, so that
  // the split aims at what its ratio lets go.
  TakeOverStepValues(holding);
  return CalcSplitSellQty(holding, price, holding->split_amount);
}

/*
 * Brings the step rules into their dialog ranges and turns them into the engine's stop-loss rate
 * table; the conversion clamps its input first, so no table value comes from an out-of-range rule.
 */
#include "plugin/view/engine/rules/StairRules.h"

#include <cmath>

// A NaN fails both comparisons below, so it is caught first and takes min; for example,
// kStairLossCutRange maps NaN to -100 and 0 to -2.
double StairRange_s::Clamp(double value) const {
  if (std::isnan(value)) return min;
  return value < min ? min : value > max ? max : value;
}

StairRules_s ClampStairRules(const StairRules_s& rules) {
  StairRules_s out = rules;
  out.minProfit = kStairBand1Range.Clamp(rules.minProfit);
  out.stepInterval = kStairBand1Range.Clamp(rules.stepInterval);
  for (int i = 0; i < StairRules_s::kCorrectedBands; ++i) {
    out.minProfitCorrection[i] = kStairBandRange.Clamp(rules.minProfitCorrection[i]);
    out.stepIntervalCorrection[i] = kStairBandRange.Clamp(rules.stepIntervalCorrection[i]);
  }
  out.domesticLossCut = kStairLossCutRange.Clamp(rules.domesticLossCut);
  out.overseasLossCut = kStairLossCutRange.Clamp(rules.overseasLossCut);
  out.coinLossCut = kStairLossCutRange.Clamp(rules.coinLossCut);
  out.extraLossCut = kStairLossCutRange.Clamp(rules.extraLossCut);
  return out;
}

AutoStopLossRates_s ToAutoStopLossRates(const StairRules_s& input) {
  const StairRules_s rules = ClampStairRules(input);
  AutoStopLossRates_s rates;
  // Band 0 takes the clamped minimum profit and step interval as they are; table bands 1 to 4 take
  // the four corrections, shifted up one index.
  rates.value[0] = rules.minProfit;
  rates.stepWidth[0] = rules.stepInterval;
  rates.firstBand[0] = rules.firstBandCorrection;
  for (int i = 0; i < StairRules_s::kCorrectedBands; ++i) {
    rates.value[i + 1] = rules.minProfitCorrection[i];
    // A step narrower than 1 % would sell on every tick; the rate table holds widths of at
    // least 1 %.
    rates.stepWidth[i + 1] = std::fabs(rules.stepIntervalCorrection[i]) < 1.0
                                 ? 1.0
                                 : std::fabs(rules.stepIntervalCorrection[i]);
    rates.firstBand[i + 1] = rules.firstBandCorrection;
  }
  // The table's three lines are domestic, overseas and coin, in that order.
  rates.stopLine[0] = rules.domesticLossCut;
  rates.stopLine[1] = rules.overseasLossCut;
  rates.stopLine[2] = rules.coinLossCut;
  return rates;
}

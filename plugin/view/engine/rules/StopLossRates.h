#pragma once
// The automatic stop-loss rate table: rows "name=value,value,value[,comment]" separated by ';'
// that set the take-profit, the step width and the stop-loss of every holding by the band its
// profit rate falls in (StopLossRates.cpp). Plain values: no state, no lock.

#include <string>

// The automatic stop-loss rate table, read from its text ("name=a,b,c[,comment];...").
struct AutoStopLossRates_s {
  // Profit bands: below 5 %, from 5, 15, 30 and 50 %.
  static constexpr int kBands = 5;
  // Band 0: the minimum take-profit (at least 1.0); the others: the correction added to the
  // profit rate (negative, floored at -4, -8, -15 and -15).
  double value[kBands]{};
  // The first-band correction switch of each band.
  bool firstBand[kBands]{};
  // The step width of each band (at least 1.0).
  double stepWidth[kBands]{};
  // Stop-loss lines of domestic, overseas and coin holdings (negative; -100: none).
  double stopLine[3]{};
  // The band of a profit rate.
  static int BandOf(double profitRate);
};
// Missing rows count as 0 (then floored as above).
AutoStopLossRates_s ParseAutoStopLossRates(const std::wstring& text);
// The table in force: the stored text, or the default table when the stored one is empty or
// has no coin stop-loss line.
std::wstring AutoStopLossRatesInForce(const std::wstring& stored);

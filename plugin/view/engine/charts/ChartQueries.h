#pragma once
// What the engine asks the agents for when it charts a stock (the chart pass, the AI
// analysis): the candle kinds, their step and count, and the investor-trend and short-selling
// rows; and the private copy of a stock's record the agents write a chart reply into.

#include <cstdint>
#include <iterator>
#include <memory>

#include "platform/win/CriticalSection.h"
#include "shared/StockRecords.h"

namespace chart_queries {
constexpr int kDayCandles = 1;
constexpr int kMinuteCandles = 3;
constexpr int kCandleStep = 1;
constexpr int kCandleCount = 60;
constexpr uint8_t kTrendKind = 6;
constexpr int kTrendDays = 10;
constexpr int kShortSellingDays = 10;

// The agents write what a chart reply holds into the record they are handed (the candle blocks,
// the day block's last date, a current price the record lacked, a coin's market flags), while
// the quote, auto-buy and snapshot steps read the same record under the view lock. So the
// requests run without the lock on a private copy of the record taken under it.
inline std::unique_ptr<Stock_s> ChartCopy(orv::win::CCriticalSection& viewLock,
                                          const Stock_s& stock) {
  orv::win::CSingleLock lock(&viewLock, TRUE);
  return std::make_unique<Stock_s>(stock);
}

// The copy's chart results into the shared record, in one short step under the view lock. A
// current price the quotes set meanwhile is kept.
inline void MergeChart(orv::win::CCriticalSection& viewLock, Stock_s* stock, const Stock_s& copy) {
  orv::win::CSingleLock lock(&viewLock, TRUE);
  stock->day = copy.day;
  stock->minute = copy.minute;
  if (stock->cur_price <= 0 && copy.cur_price > 0) stock->cur_price = copy.cur_price;
  for (size_t i = 0; i < std::size(stock->exchange_flags); ++i)
    stock->exchange_flags[i] |= copy.exchange_flags[i];
}
}  // namespace chart_queries

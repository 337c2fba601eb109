/*
 * Profit rates, moving-average envelopes, order quantity and price formatting, and holding cleanup
 * for the stock library, as free functions with no shared state. Each envelope entry point
 * flattens its deque into a contiguous array and funnels into GfxCalcEnvelope_FullOutput3.
 * GfxCalcEnvelope_FullOutput then repacks its three parallel arrays into points, which
 * GfxConvertEnvelopeToText can print as CSV.
 */
#include "platform/stocklib/StockCalc.h"

#include <cwchar>

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <vector>

double GfxCalculateProfitRate2(double avgPrice, double price, double qty, double buyFeeRate,
                               double sellFeeRate, double taxRate, int reverse) {
  // The negated comparisons also send NaN inputs to 0. Example: avg 100, price 110, qty 10, both
  // fees 0.1, tax 0.2 gives cost 1001 and gain 1100 x 0.997 - 1001 = 95.7, about 9.56%.
  if (!(avgPrice > 0) || !(qty > 0)) return 0.0;
  const double base = avgPrice * qty;
  const double sellKeep = 1.0 - (sellFeeRate + taxRate) / 100.0;
  const double buyCost = 1.0 + buyFeeRate / 100.0;
  double gain;
  if (reverse) {
    // The reverse rate divides by the bare base, not the fee-loaded cost.
    gain = avgPrice * qty * sellKeep - price * qty * buyCost;
    return gain / base * 100.0;
  }
  const double cost = base * buyCost;
  gain = price * qty * sellKeep - cost;
  return gain / cost * 100.0;
}

double GfxCalculateProfitRate(double avgPrice, double price, double qty, double feeRate,
                              double taxRate, int) {
  return GfxCalculateProfitRate2(avgPrice, price, qty, feeRate, feeRate, taxRate, 0);
}

int32_t GfxCalcEnvelope_FullOutput3(const double* prices, int count, int period, double pct,
                                    double* upper, double* middle, double* lower, int length) {
  // Returns before the output arrays are touched, so on bad arguments they keep whatever they
  // held.
  if (!prices || !upper || !middle || !lower || period < 1 || length < 1 || count < 1)
    return kEnvelopeNone;
  const int n = count < length ? count : length;
  double sum = 0;
  // Zeroes all `length` slots, including those past the series, so unfilled points read as 0.
  for (int i = 0; i < length; ++i) upper[i] = middle[i] = lower[i] = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += prices[i];
    // Running sum with the oldest price dropped. For period 3 and prices 10,11,12,13: i=2 gives
    // 33/3=11; i=3 gives (33+13-10)/3=12, and pct 5 makes the bands 12.6 and 11.4.
    if (i >= period) sum -= prices[i - period];
    if (i >= period - 1) {
      const double m = sum / period;
      middle[i] = m;
      upper[i] = m * (1.0 + pct / 100.0);
      lower[i] = m * (1.0 - pct / 100.0);
    }
  }
  if (n < period) return kEnvelopeNone;
  // With the trace above, last price 13 exceeds 12.6, so the result is kEnvelopeAboveUpper.
  const double p = prices[n - 1];
  if (p > upper[n - 1]) return kEnvelopeAboveUpper;
  if (p >= middle[n - 1]) return kEnvelopeUpperHalf;
  if (p >= lower[n - 1]) return kEnvelopeLowerHalf;
  return kEnvelopeBelowLower;
}

int32_t GfxCalcEnvelope_FullOutput2(const std::deque<double>& prices, int period, double pct,
                                    double* upper, double* middle, double* lower, int length) {
  const std::vector<double> flat(prices.begin(), prices.end());
  return GfxCalcEnvelope_FullOutput3(flat.data(), static_cast<int>(flat.size()), period, pct, upper,
                                     middle, lower, length);
}

int32_t GfxCalcEnvelope_FullOutput(const std::deque<double>& prices, int period, double pct,
                                   EnvelopePoint* out, int count) {
  if (!out || count < 1) return kEnvelopeNone;
  const std::vector<double> flat(prices.begin(), prices.end());
  const size_t n = static_cast<size_t>(count);
  // Sized by `count` because the core fills exactly `length` = count slots.
  std::vector<double> upper(n), middle(n), lower(n);
  const int32_t state =
      GfxCalcEnvelope_FullOutput3(flat.data(), static_cast<int>(flat.size()), period, pct,
                                  upper.data(), middle.data(), lower.data(), count);
  for (size_t i = 0; i < n; ++i) out[i] = {middle[i], lower[i], upper[i]};
  return state;
}

std::string GfxConvertEnvelopeToText(const EnvelopePoint* points, const std::deque<int32_t>& dates,
                                     int count) {
  std::string text;
  if (!points) return text;
  for (int i = 0; i < count && static_cast<size_t>(i) < dates.size(); ++i) {
    // Middle 0 marks a point before the first full period.
    if (points[i].middle == 0) continue;
    char line[96];
    std::snprintf(line, sizeof line, "%d,%.2f,%.2f\n", dates[static_cast<size_t>(i)],
                  points[i].middle, points[i].low);
    text += line;
  }
  return text;
}

double GfxFloorToStep(double qty, double step) {
  if (!(step > 0)) step = 1.0;
  if (!(qty > 0)) return 0;
  // The 1e-6 absorbs division error: 0.3 / 0.1 yields 2.9999999999999996, which floors to 3 steps
  // instead of 2.
  return std::floor(qty / step + 1e-6) * step;
}

std::string GfxFormatOrderPrice(double price) {
  if (!std::isfinite(price) || price <= 0) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", price);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

double GfxStockCalcSellSplitQty(double* splitState, double price, double budget, double qty,
                                double minAmount, double minQty, int overseas, double splitRate) {
  double result = qty > 0 ? qty : 0.0;
  if (qty > 0 && price > 0 && budget > 0) {
    double n = std::floor(budget / price);
    // Example: price 50, budget 1000, qty 100, rate 30 gives floor 20, raised to ceil(30)=30.
    if (splitRate > 0 && splitRate < 100) n = std::max(n, std::ceil(qty * splitRate / 100.0));
    if (n < minQty) n = minQty;
    if (n > qty) n = qty;
    // Continuing, the rest of 70 x 50 = 3500 under a minAmount of 5000 sells all 100.
    if ((qty - n) * price < minAmount) n = qty;
    result = n;
  }
  (void)overseas;
  if (splitState) *splitState = result;
  return result;
}

int GfxFilterSoldoutStocks(HoldingMap* map, int brokerId, int accountNo, uint32_t pass, int side) {
  if (!map) return 0;
  int removed = 0;
  for (auto it = map->begin(); it != map->end();) {
    StockTrade_s* h = it->first;
    // A holding without stock data counts as domestic side 1.
    const int hSide = !h->stock || h->stock->market == kMarketDomestic ? 1 : 0;
    if ((side < 0 || side == hSide) && h->broker_id == brokerId && h->account_no == accountNo &&
        h->balance_pass != pass) {
      // Erasing first hands back the next iterator; h stays a separate pointer, so it can still be
      // freed afterwards.
      it = map->erase(it);
      if (map->OwnsRecords()) GfxStockTradeDataFree(h);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

int btc_gettimeofday(int64_t* seconds, int64_t* microseconds) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  if (seconds) *seconds = tv.tv_sec;
  if (microseconds) *microseconds = tv.tv_usec;
  // Always returns 0.
  return 0;
}

double GfxCalcRefPriceByCurrencyRate(double price, double rate, int) {
  return rate > 0 ? price * rate : 0;
}

char GfxCoinMarketLetter(const wchar_t* code) {
  // A null code yields 'b'.
  return code && std::wcsncmp(code, L"BTC-", 4) == 0 ? 'B' : 'b';
}

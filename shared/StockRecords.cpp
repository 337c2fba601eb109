/*
 * Comparators, lookups, allocation, freeing, adding and quote updating for the stock and holding
 * records. GfxAddStockToMap normalizes a code and either reuses the master map's record or makes a
 * prepared one, and GfxUpdateStockPrice then applies quotes to it. The emptying functions always
 * clear the map but free records only when it reports owning them. Freeing a stock or a holding
 * first clears the other side's link to it when that link points back.
 */
#include "shared/StockRecords.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

bool cmp_str::operator()(const std::wstring& a, const wchar_t* b) const {
  // A null code compares as the empty string, so it sorts before every non-empty key.
  return a.compare(b ? b : L"") < 0;
}

bool cmp_str::operator()(const wchar_t* a, const std::wstring& b) const {
  // Mirror of the overload above: a < b exactly when b compares greater than a.
  return b.compare(a ? a : L"") > 0;
}

// Two holdings equal in all six fields form one key, so std::map refuses a second emplace of such
// a holding.
bool cmp_trade_data_obj::operator()(const StockTrade_s* a, const StockTrade_s* b) const {
  if (a->broker_id != b->broker_id) return a->broker_id < b->broker_id;
  if (a->account_no != b->account_no) return a->account_no < b->account_no;
  if (a->holding_kind != b->holding_kind) return a->holding_kind < b->holding_kind;
  if (a->loan_date != b->loan_date) return a->loan_date < b->loan_date;
  if (a->kind2 != b->kind2) return a->kind2 < b->kind2;
  return std::wcscmp(a->code, b->code) < 0;
}

// Lowercases each character before comparing, so "abc" and "ABC" are one key; on a shared prefix
// the shorter sorts first ("ABC" before "abcd").
bool cmp_str_group_info::operator()(const std::wstring& a, const std::wstring& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
    const wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

Stock_s* StockMap::Find(const wchar_t* code) const {
  if (!code) return nullptr;
  auto it = find(std::wstring(code));
  return it == end() ? nullptr : it->second;
}

// Frees every record, since this map was constructed as an owner.
OwningStockMap::~OwningStockMap() { GfxStockDataListFree2(this, 0, 1, 0); }

OwningHoldingMap::~OwningHoldingMap() { GfxStockTradeDataMap3Free(this, 0); }

Stock_s* GfxAllocStockPointerVars(Stock_s* stock, uint8_t market) {
  if (!stock) return nullptr;
  stock->market = market;
  stock->slot_prices.assign(kPriceSlotCount, 0.0);
  // The chart series stay empty until a chart of the stock is stored (GfxSizeStockSeries):
  // most listed stocks never get one.
  stock->day = StockSeries_s();
  stock->minute = StockSeries_s();
  return stock;
}

void GfxSizeStockSeries(StockSeries_s* series) {
  if (!series) return;
  // Existing closes keep their size and values; only an empty series gets zeros.
  if (series->close.empty()) series->close.assign(kStockSeriesLen, 0.0);
  // All three envelope lines are reset together, keyed on the upper line's length.
  if (series->env_upper.size() < static_cast<size_t>(kStockSeriesLen)) {
    series->env_upper.assign(kStockSeriesLen, 0.0);
    series->env_middle.assign(kStockSeriesLen, 0.0);
    series->env_lower.assign(kStockSeriesLen, 0.0);
  }
}

Stock_s* GfxNewStock(uint8_t market) { return GfxAllocStockPointerVars(new Stock_s(), market); }

void GfxStockDataFree(Stock_s* stock) {
  if (!stock) return;
  // The holding's link is cleared only when it still points at this record, not at another one.
  if (stock->holding && stock->holding->stock == stock) stock->holding->stock = nullptr;
  delete stock;
}

int GfxStockDataListFree2(StockMap* map, int, int freeRecords, int) {
  if (!map) return 0;
  const int n = static_cast<int>(map->size());
  // View maps skip freeing, but every map is cleared; n counts the entries before the clear.
  if (map->OwnsRecords() && freeRecords) {
    for (auto& entry : *map) GfxStockDataFree(entry.second);
  }
  map->clear();
  return n;
}

int GfxStockDataListFree3(std::vector<Stock_s*>* list, int) {
  if (!list) return 0;
  const int n = static_cast<int>(list->size());
  list->clear();
  return n;
}

void GfxStockTradeDataFree(StockTrade_s* holding) {
  if (!holding) return;
  if (holding->stock && holding->stock->holding == holding) holding->stock->holding = nullptr;
  delete holding;
}

int GfxStockTradeDataMap3Free(HoldingMap* map, int) {
  if (!map) return 0;
  const int n = static_cast<int>(map->size());
  if (map->OwnsRecords()) {
    // Holdings are the keys of this map; the int values are never freed.
    for (auto& entry : *map) GfxStockTradeDataFree(entry.first);
  }
  map->clear();
  return n;
}

int GfxGroupInfoMapClear(GroupInfoMap* map, int) {
  if (!map) return 0;
  const int n = static_cast<int>(map->size());
  map->clear();
  return n;
}

void GfxNormalizeStockCode(const wchar_t* code, uint8_t market, wchar_t* out, size_t outLen) {
  if (!out || outLen == 0) return;
  out[0] = 0;
  if (!code) return;
  // A domestic "A123456" becomes "123456"; other markets keep the code as given.
  if (market == kMarketDomestic && code[0] == L'A') ++code;
  size_t i = 0;
  // Copies at most outLen - 1 characters, so a longer code is truncated (a 47-place buffer keeps
  // 46).
  for (; i + 1 < outLen && code[i]; ++i) out[i] = code[i];
  out[i] = 0;
}

Stock_s* GfxAddStockToMap(OwningStockMap* map, const wchar_t* code, uint8_t market,
                          uint8_t priceSlot, int32_t listIndex, bool* added) {
  if (added) *added = false;
  if (!map || !code) return nullptr;
  wchar_t key[kStockCodeLen + 1];
  GfxNormalizeStockCode(code, market, key, kStockCodeLen + 1);
  // A domestic code of just "A" normalizes to empty and is rejected.
  if (!key[0]) return nullptr;
  // An out-of-range slot falls back to 0 (slot 20 becomes slot 0).
  const uint8_t slot = priceSlot < kPriceSlotCount ? priceSlot : 0;
  if (Stock_s* found = map->Find(key)) {
    found->slot_flags[slot] = 1;
    return found;
  }
  Stock_s* stock = GfxNewStock(market);
  std::wcscpy(stock->code, key);
  stock->slot_flags[slot] = 1;
  // Taken before the emplace: a map of 3 entries with listIndex 0 gives index 4.
  stock->list_index = listIndex > 0 ? listIndex : static_cast<int32_t>(map->size()) + 1;
  map->emplace(std::wstring(key), stock);
  if (added) *added = true;
  return stock;
}

// Rejects NaN, infinities, zero and negative prices.
bool QuoteHasPrice(double price) { return std::isfinite(price) && price > 0; }

int GfxUpdateStockPrice(Stock_s* stock, uint8_t priceSlot, const StockQuote_s& quote,
                        const SYSTEMTIME& now) {
  if (!stock || !QuoteHasPrice(quote.cur_price)) return 0;
  // Grows the slots of a record not prepared by GfxAllocStockPointerVars before indexing them.
  if (stock->slot_prices.size() < kPriceSlotCount) stock->slot_prices.resize(kPriceSlotCount, 0.0);
  const uint8_t slot = priceSlot < kPriceSlotCount ? priceSlot : 0;
  int changed = 0;
  if (quote.cur_price != stock->slot_prices[slot]) {
    stock->changed = 1;
    // Steps use the old values: slot price 100 and quote 103 give price_step 3; a slot never
    // priced (0) gives the full price.
    stock->price_step = quote.cur_price - stock->slot_prices[slot];
    stock->rate_step = quote.change_rate - stock->change_rate;
    stock->slot_prices[slot] = quote.cur_price;
    stock->cur_price = quote.cur_price;
    changed = 1;
  }
  // These fields refresh even when the current price is unchanged.
  stock->high_price = quote.high_price;
  stock->low_price = quote.low_price;
  stock->open_price = quote.open_price;
  stock->change = quote.change;
  stock->change_rate = quote.change_rate;
  stock->update_time = now;
  stock->update_value = 0;
  return changed;
}

StockTrade_s* GfxGetStockTradeDataByCode2(const HoldingMap* map, int brokerId, int accountNo,
                                          const Stock_s* stock, const wchar_t* code,
                                          int holdingKind, int) {
  // A linear scan in identity order, so the first match is the lowest identity that passes the
  // filters; a filter of 0 or below matches any value.
  if (!map || (!stock && !code)) return nullptr;
  for (const auto& entry : *map) {
    StockTrade_s* h = entry.first;
    if (brokerId > 0 && h->broker_id != brokerId) continue;
    if (accountNo > 0 && h->account_no != accountNo) continue;
    if (holdingKind > 0 && h->holding_kind != holdingKind) continue;
    // When both are given, the stock pointer decides and the code is ignored.
    if (stock ? h->stock == stock : std::wcscmp(h->code, code) == 0) return h;
  }
  return nullptr;
}

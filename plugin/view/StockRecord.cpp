/*
 * Builds and updates the cells of two kinds of grid row. CStockRecord is an all-stock row: it
 * shares its stock's snapshot values until MakeItems turns them into items and drops the pointer.
 * It keeps the filter values, the open, high and low prices and its order in fields, so that
 * filtering, quotes and numbering work whether or not its items exist yet. MakeStockItem builds
 * any one cell by index. The free functions write a holding row's cells from a HoldingRow_s,
 * either the quote cells alone or the full row, and sum the visible holding rows into the own
 * grid's footer.
 */
#include "plugin/view/StockRecord.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/engine/quotes/EnvelopeScore.h"
#include "shared/StockRecords.h"

using orv::ui::CMyReportRecordBase;
using orv::ui::CMyReportRecordItem;

namespace {

// Writes a number and its text colour together, so that a rewritten value never keeps the colour
// of the value it replaced.
void SetNumberColored(CMyReportRecordBase* row, int item, double value, COLORREF color) {
  row->SetNumberValue(item, value);
  row->SetItemTextColor(item, color);
}

}  // namespace

// Passes kRowBlack to SignColor as its second argument; prices, changes, profits and totals all
// take their colour here, from the same number they show.
COLORREF PriceColor(double value) { return SignColor(value, kRowBlack); }

// Two bands only: a rate above -90 takes the first background, and -90 or lower takes the second
// (-10 takes the first, -90 the second).
COLORREF StopLossBack(double rate) { return rate > -90 ? 0xE6E0B0 : 0x9FE7F9; }

// The bands are tested from the top down: 100 and above, 90 up to 100, 50 up to 90, and everything
// below 50, negatives included; for example 75 falls in the third.
COLORREF SellRatioBack(double ratio) {
  if (ratio >= 100) return 0xFFFFFF;
  if (ratio >= 90) return 0xE6E0B0;
  if (ratio >= 50) return 0xFFB3FF;
  return 0xFFFF00;
}

// Like the other cell setters below, this keeps a cell's value and its background in step, so any
// writer should go through it rather than setting the value alone.
void SetStopLossCell(CRurezOzadoResultRecord& row, double rate) {
  row.SetNumberValue(CRurezOzadoResultRecord::kColStopLoss, rate);
  row.SetItemBackColor(CRurezOzadoResultRecord::kColStopLoss, StopLossBack(rate));
}

void SetSellRatioCell(CRurezOzadoResultRecord& row, double ratio) {
  // The options cell stores the ratio truncated to an integer, while the background uses the
  // unrounded ratio: 99.9 is stored as 99 but still coloured by the 90 band.
  row.SetOptionsValue(CRurezOzadoResultRecord::kColSellRatio, static_cast<int64_t>(ratio));
  row.SetItemBackColor(CRurezOzadoResultRecord::kColSellRatio, SellRatioBack(ratio));
}

void SetMinProfitCell(CRurezOzadoResultRecord& row, double rate) {
  row.SetNumberValue(CRurezOzadoResultRecord::kColMinProfit, rate);
  row.SetItemBackColor(CRurezOzadoResultRecord::kColMinProfit, MinProfitBack(rate));
}

void SetIntervalCell(CRurezOzadoResultRecord& row, double interval) {
  row.SetNumberValue(CRurezOzadoResultRecord::kColStepInterval, interval);
  row.SetItemBackColor(CRurezOzadoResultRecord::kColStepInterval, StepIntervalBack(interval));
}

void SetAutoTradeCell(CRurezOzadoResultRecord& row, bool on) {
  row.SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, on);
  row.SetItemBackColor(CRurezOzadoResultRecord::kColAutoTrade,
                       on ? kAutoTradeOnBack : kAutoTradeOffBack);
}

void SetCloseOutCell(CRurezOzadoResultRecord& row, bool on) {
  row.SetCheckValue(CRurezOzadoResultRecord::kColCloseOut, on);
  // When close-out is on, the cell takes the automatic-trading "off" background; when it is off,
  // it takes plain white.
  row.SetItemBackColor(CRurezOzadoResultRecord::kColCloseOut, on ? kAutoTradeOffBack : kRowWhite);
}

// The bands are checked from the top down, and 100 itself misses the "> 100" test: 100 falls in
// the band from 10, while 101 falls in the one above.
COLORREF SplitValueBack(double value) {
  if (value >= 10000) return 0xFFFFFF;
  if (value > 100) return 0xF0DEEB;
  if (value >= 10) return 0x99BBED;
  if (value >= 5) return 0xD5D7F2;
  if (value >= 3) return 0xF1E6D4;
  return 0xF7ECF4;
}

// ---------------------------------------------------------------------------------------
// CStockRecord

namespace {

using orv::ui::CMyRecItemOptions;
using orv::ui::CMyReportRecordItemCheck;
using orv::ui::CMyReportRecordItemDateTime;
using orv::ui::CMyReportRecordItemNumber;
using orv::ui::CMyReportRecordItemText;
using orv::ui::kColorNone;
using ItemPtr = std::unique_ptr<CMyReportRecordItem>;

// A null format becomes an empty string_view, so callers may omit it; the background defaults to
// kColorNone.
ItemPtr Number(double value, const char* format = nullptr, COLORREF back = kColorNone) {
  auto item = std::make_unique<CMyReportRecordItemNumber>(
      value, format ? std::string_view(format) : std::string_view());
  item->backColor = back;
  return item;
}

ItemPtr Text(std::wstring text, COLORREF color = kColorNone, COLORREF back = kColorNone) {
  auto item = std::make_unique<CMyReportRecordItemText>(std::move(text));
  item->textColor = color;
  item->backColor = back;
  return item;
}

// The indicator items 56..73: RSI, stochastic fast, MFI, CCI, MACD and P.SAR, three values
// each (day, minute, second minute) on the indicator's background.
ItemPtr IndicatorItem(const StockListing_s& l, int offset) {
  // Each indicator's three values are read through a pointer into the listing, so the table holds
  // no copies.
  struct Indicator {
    const double* values;
    const char* format;
    COLORREF back;
  };
  const Indicator indicators[] = {{l.rsi, "%.2f", kRsiBack},  {l.sto, "%.2f", kStoBack},
                                  {l.mfi, "%.2f", kRsiBack},  {l.cci, "%.2f", kCciBack},
                                  {l.macd, "%.2f", kMacdBack}, {l.psar, "%.0f", kColorNone}};
  // The offset must be 0..17: offset / 3 picks the indicator and offset % 3 the value. For
  // example, item 62 gives offset 6, which is the MFI's day value.
  const Indicator& ind = indicators[offset / 3];
  return Number(ind.values[offset % 3], ind.format, ind.back);
}

}  // namespace

// Copies the stock into a row-owned shared pointer; a null stock makes a row without a stock, such
// as the footer or the edit marker.
CStockRecord::CStockRecord(const StockRow_s* stock, int index, double scale)
    : CStockRecord(stock ? std::make_shared<const StockRow_s>(*stock) : nullptr, index, scale) {}

// A stock-less row gets market 0 and an empty code, and a scale of zero or less falls back to 1.0.
// The filter and price fields are copied from the stock here, so the filter can read them before
// any item exists.
CStockRecord::CStockRecord(std::shared_ptr<const StockRow_s> stock, int index, double scale)
    : CStockGridRecord(stock ? stock->market : 0, stock ? stock->code : std::wstring()),
      m_scale(scale > 0 ? scale : 1.0),
      m_stock(std::move(stock)),
      m_order(index) {
  if (const StockRow_s* s = m_stock.get()) {
    const StockListing_s& l = s->listing;
    m_filter.managed = l.managed != 0;
    m_filter.caution2 = l.caution2 != 0;
    m_filter.listed = l.listed != 0;
    m_filter.credit = l.credit != 0;
    m_filter.caution = !l.caution.empty();
    m_filter.curPrice = s->curPrice;
    m_filter.change = s->change;
    m_filter.changeRate = s->changeRate;
    m_open = s->openPrice;
    m_high = s->highPrice;
    m_low = s->lowPrice;
  }
  MakeItemsLate();
}

CStockRecord::~CStockRecord() = default;

// There are always at least kDayItemCount day items, even when the listing has fewer day values. A
// row without a stock gets kAllStockItemCount + kDayItemCount items.
int CStockRecord::ItemCountToMake() const {
  const size_t days = m_stock ? m_stock->listing.day_values.size() : 0;
  return kAllStockItemCount + std::max(static_cast<int>(days), kDayItemCount);
}

// Items are built in index order, so each item's position matches its index. Once the stock is
// reset, MakeStockItem reads an empty listing and only the row's own fields keep their values.
void CStockRecord::MakeItems() {
  const int count = ItemCountToMake();
  ReserveItems(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) AddItem(MakeStockItem(i));
  m_stock.reset();  // the items hold the values from now on
}

// Makes a single item through the same builder, so it matches the item MakeItems would have made
// at that index.
std::unique_ptr<CMyReportRecordItem> CStockRecord::MakeLoneItem(int index) const {
  return MakeStockItem(index);
}

std::unique_ptr<CMyReportRecordItem> CStockRecord::MakeStockItem(int index) const {
  // This static default listing serves rows without a stock, and rows whose stock has already been
  // released, so that no branch below needs to test for null.
  static const StockListing_s kEmpty;
  const StockRow_s* stock = m_stock.get();
  const StockListing_s& l = stock ? stock->listing : kEmpty;
  const double price = m_filter.curPrice;
  const double change = m_filter.change;
  // Price, change and rate are coloured by the rate's sign (the footer row keeps no colour).
  const COLORREF priceColor = stock ? PriceColor(m_filter.changeRate) : kColorNone;

  if (index >= kAllItemFirstDay) {
    // 78..: the day values, then zeros up to 60 items.
    const size_t day = static_cast<size_t>(index - kAllItemFirstDay);
    // An index past the row's item count answers null. Day indices past the listing's values but
    // within the count give 0.
    if (index >= ItemCountToMake()) return nullptr;
    return Number(day < l.day_values.size() ? static_cast<double>(l.day_values[day]) : 0,
                  "%.0lf");
  }
  if (index >= 56 && index <= 73) return IndicatorItem(l, index - 56);
  // Items 25..28 are the four moving averages; all four read 0 when the listing has none.
  if (index >= 25 && index <= 28) return Number(l.has_ma ? l.ma[index - 25] : 0, "%.0lf");
  if (index >= 30 && index <= 34) {
    // The envelope position of the listed price against the moving averages, with the previous
    // close as the upper bound of the band; 0 without moving averages. Later quotes leave it.
    double forecast[5] = {};
    double score = 0;
    if (stock && l.has_ma) {
      const double levels[3] = {l.ma[0], l.ma[1], l.ma[2]};
      // The score uses the snapshot's price, not a later quote, and the previous close is derived
      // as price minus change: for example, 10,500 - 500 = 10,000.
      score = ScoreEnvelopePosition(stock->curPrice, levels, l.ma[3],
                                    stock->curPrice - stock->change, forecast);
    }
    if (index == kAllItemForecast) return Number(score, "%.1lf");
    return Number(forecast[index - kAllItemForecast], index == 31 ? "%.1lf" : nullptr);
  }
  if (index >= 47 && index <= 55) {
    // The array's order is the item order from 47: index - 47 selects the value, so item 50 shows
    // net_buy.
    const double values[] = {l.volume,   l.expected_price, l.expected_qty,
                             l.net_buy,  l.net_sell,       l.buy_ratio,
                             l.sell_ratio, l.strength,     l.score};
    return Number(values[index - 47], "%.0lf");
  }
  switch (index) {
    case 0:
      return Text({});
    case kAllItemIndex:  // IDX
      return Number(stock ? stock->listIndex : 0);
    case kAllItemOrder:  // 순서
      return Number(m_order);
    case kAllItemNation:  // 국가
      return std::make_unique<CMyRecItemOptions>(stock ? stock->market : 0);
    case kAllItemMarket:  // 마켓: the listing's market code, else the master list's letter
      return std::make_unique<CMyRecItemOptions>(
          l.market_code ? l.market_code : static_cast<uint8_t>(stock ? stock->marketLetter : 0));
    case 5:
      return Text(l.nxt ? L"NXT" : L"");
    case 6:
      return Text(l.industry);
    case kAllItemCaution:
      return Text(l.caution, l.caution.empty() ? kColorNone : kRowRed);
    case kAllItemAuto:  // 자동
      return std::make_unique<CMyReportRecordItemCheck>(l.auto_trade != 0);
    case kAllItemCode:  // 종목코드
      return Text(stock ? stock->code : std::wstring(), kColorNone, kCodeBack);
    case kAllItemName: {  // 종목명
      auto name = Text(stock ? stock->name : std::wstring(),
                       (!l.caution.empty() || l.managed) ? kRowRed : kRowBlack);
      // Only a row with a stock gets the order/info button, 58 wide before scaling by m_scale.
      if (stock) AddScaledButton(name.get(), L"주문/정보", kStockRowOrderButton, 58, m_scale);
      return name;
    }
    case 11:  // 만기일
      return std::make_unique<CMyReportRecordItemDateTime>(orv::ui::ReportItemKind::Date,
                                                           l.expiry, "%Y-%m-%d");
    case kAllItemCredit:  // 신용가능
      return Text(l.credit ? L"신용" : L"");
    case kAllItemWatch:  // 감시
      return std::make_unique<CMyReportRecordItemCheck>(stock && stock->interest);
    case 14:  // 수신
      return Number(l.received, "%.0lf");
    case 15:  // 섹터
      return Text(l.sector);
    case kAllItemComment: {
      auto comment = Text(l.comment);
      // Unlike the name's button, the comment button is added to every row, including those
      // without a stock.
      AddScaledButton(comment.get(), L"...", kStockRowCommentButton, 22, m_scale);
      return comment;
    }
    case 17:  // 종목상태
      return Text(l.status);
    case 18:  // 증거금율
      return Number(l.margin_rate, "%.0lf");
    case 19:  // PER
      return Number(l.per, "%.0lf");
    case 20:  // PBR
      return Number(l.pbr, "%.0lf");
    case kAllItemManaged:  // 관리종목
      return Text(l.managed ? L"관리" : L"", kRowRed);
    case 22:  // 알람
      return std::make_unique<CMyReportRecordItemCheck>(l.alarm_on != 0);
    case 23:  // 알람율
      return Number(l.alarm_rate, "%.1lf");
    case kAllItemAlarmKind:  // 알람형태
      return std::make_unique<CMyRecItemOptions>(l.alarm_kind);
    case 29:  // VOL5
      return Number(l.has_ma ? l.vol5 : 0, "%.0lf");
    case kAllItemOpen:  // 시초가
    case kAllItemHigh:  // 최고
    case kAllItemLow: {  // 최저
      auto item = Number(index == kAllItemOpen ? m_open : index == kAllItemHigh ? m_high : m_low,
                         "%.0lf");
      // m_quoted is set by ApplyQuote. Items made after a quote take the black text that
      // SetNumberColored gives these cells, so they look the same whenever they were made.
      if (m_quoted) item->textColor = kRowBlack;  // as a quote writes them
      return item;
    }
    case 38:
      return Number(l.open_vs, "%.1lf%%");
    case 39:
      return Number(l.low_vs, "%.1lf%%");
    case 40:
      return Number(l.high_vs, "%.1lf%%");
    case 41:  // 매매점수
      return Number(l.trade_score, "%.1lf");
    case 42:  // 외인상승
      return Number(l.foreign_rise, "%.1lf");
    case kAllItemChangeRate: {  // 등락률
      auto item = Number(m_filter.changeRate, "%.1lf%%");
      item->textColor = priceColor;
      return item;
    }
    case kAllItemChange: {  // 등락: an amount in won, without a percent sign
      auto item = Number(change, "%.0lf");
      item->textColor = priceColor;
      return item;
    }
    case kAllItemPrevClose:  // 전일가
      return Number(l.prev_close, "%.0lf");
    case kAllItemPrice: {  // 현재가
      auto item = Number(price, "%.0lf");
      item->textColor = priceColor;
      return item;
    }
    case 74:  // 추이
    case 75:  // 그림
      return Text({});
    case 76:  // 감도(전)
      return Number(l.sensitivity_prev, "%.1f");
    case kAllItemSensitivity:  // 감도
      return Number(l.sensitivity, "K%.1f");
    // Indices with no case here answer null.
    default:
      return nullptr;
  }
}

bool CStockRecord::ApplyQuote(const StockQuoteRow_s& q) {
  if (!HasStock()) return false;
  // The quote shown: the cells' once they are made (an edit may have changed one).
  const bool same =
      ItemsMade()
          ? GetNumberValue(kAllItemPrice) == q.curPrice &&
                GetNumberValue(kAllItemChangeRate) == q.changeRate &&
                GetNumberValue(kAllItemChange) == q.change &&
                GetNumberValue(kAllItemOpen) == q.openPrice &&
                GetNumberValue(kAllItemHigh) == q.highPrice &&
                GetNumberValue(kAllItemLow) == q.lowPrice
          : m_filter.curPrice == q.curPrice && m_filter.changeRate == q.changeRate &&
                m_filter.change == q.change && m_open == q.openPrice &&
                m_high == q.highPrice && m_low == q.lowPrice;
  // The comparison uses exact equality. An unchanged quote answers false, so ShowQuotes does not
  // count the row and skips the redraw when nothing changed.
  if (same) return false;
  m_filter.curPrice = q.curPrice;
  m_filter.change = q.change;
  m_filter.changeRate = q.changeRate;
  m_open = q.openPrice;
  m_high = q.highPrice;
  m_low = q.lowPrice;
  // The fields are updated even before the items exist, so the filter and MakeStockItem see the
  // new prices.
  m_quoted = true;
  // A row whose items are not made yet has never been drawn: its items take the quote when
  // they are made.
  if (!ItemsMade()) return true;
  // Price, change and rate are coloured by the rate's sign; open, high and low are always written
  // in black.
  const COLORREF color = PriceColor(q.changeRate);
  SetNumberColored(this, kAllItemPrice, q.curPrice, color);
  SetNumberColored(this, kAllItemOpen, q.openPrice, kRowBlack);
  SetNumberColored(this, kAllItemLow, q.lowPrice, kRowBlack);
  SetNumberColored(this, kAllItemHigh, q.highPrice, kRowBlack);
  SetNumberColored(this, kAllItemChange, q.change, color);
  SetNumberColored(this, kAllItemChangeRate, q.changeRate, color);
  return true;
}

// Before the items exist, only the field changes; the order cell reads it when it is made.
void CStockRecord::SetOrder(int order) {
  m_order = order;
  if (ItemsMade()) SetNumberValue(kAllItemOrder, order);
}

std::wstring CStockRecord::StockName() const {
  // Before its items are made, the row answers the snapshot's name, or an empty name without a
  // stock; after that, it answers the name cell, which an edit may have changed.
  if (!ItemsMade()) return m_stock ? m_stock->name : std::wstring();
  return GetTextValue(kAllItemName);
}

// ---------------------------------------------------------------------------------------
// The own-stock grid's holding rows

void ApplyHoldingSizing(CRurezOzadoResultRecord* row, const HoldingRow_s& h) {
  if (!row) return;
  // The rebuy limit and the foreign-down cells are reset to 0. The split amount is the quantity
  // times the price: 10 shares at 5,000 give 50,000.
  row->SetNumberValue(kMyItemRebuyLimit, 0);
  row->SetNumberValue(kMyItemSplitQty, h.sellSplitQty);
  row->SetNumberValue(kMyItemSplitAmount, h.sellSplitQty * h.price);
  row->SetNumberValue(kMyItemSellForbidden, h.keptQty);
  row->SetNumberValue(kMyItemForeignDown, 0);
}

bool UpdateHoldingRowQuote(CRurezOzadoResultRecord* row, const HoldingRow_s& h,
                           const SYSTEMTIME* checkTime) {
  // A null row, or a holding without a stock, writes nothing and answers false; ApplyHoldingRow
  // then stops too.
  if (!row || !h.hasStock) return false;
  const double price = h.price;
  const COLORREF rateColor = PriceColor(h.changeRate);
  SetNumberColored(row, kMyItemPrice, price, rateColor);
  // The holding row's 등락 cell is a rate ("%.1f%%"): it shows the change rate, which is the
  // same in every quote currency.
  SetNumberColored(row, kMyItemChange, h.changeRate, rateColor);
  SetNumberColored(row, kMyItemStrength, h.strength, kRowBlack);
  SetNumberColored(row, kMyItemScore, h.score, PriceColor(h.score));
  row->SetNumberValue(kMyItemScoreDay, h.dayScore);
  row->SetNumberValue(kMyItemScoreMinute, h.minuteScore);
  // The valuation profit follows the valuation: the quote pass recomputes both.
  SetNumberColored(row, kMyItemProfit, h.profitAmount, PriceColor(h.profitAmount));
  row->SetNumberValue(kMyItemTax, h.tax);
  row->SetNumberValue(kMyItemFee, h.commission);
  row->SetNumberValue(kMyItemValuation, h.valuation);
  row->SetNumberValue(kMyItemPurchase, h.purchase);
  row->SetNumberValue(kMyItemCredit, h.loanAmount);
  SetNumberColored(row, kMyItemProfitRate, h.profitRate, PriceColor(h.profitRate));
  // The kept-profit cell shows the same profit amount as the profit cell, with the same colour.
  SetNumberColored(row, kMyItemKeptProfit, h.profitAmount, PriceColor(h.profitAmount));
  SetNumberColored(row, kMyItemBreakPoint, h.stepThreshold, PriceColor(h.stepThreshold));
  row->SetNumberValue(kMyItemAvgPrice, h.avgPrice);
  row->SetNumberValue(kMyItemQuantity, h.quantity);
  // A given check time overrides the holding's own.
  row->SetTimeValue(kMyItemCheckTime, checkTime ? *checkTime : h.checkTime);
  row->SetTimeValue(kMyItemInTime, h.entryTime);
  row->SetTimeValue(kMyItemOutTime, h.exitTime);
  SetAutoTradeCell(*row, h.autoTrade);
  // A negative step is shown as 0.
  row->SetNumberValue(kMyItemStairs, h.curStep < 0 ? 0 : h.curStep);
  row->SetNumberValue(kMyItemStairSells, h.stepOrders);
  return true;
}

bool ApplyHoldingRow(CRurezOzadoResultRecord* row, const HoldingRow_s& h, bool full,
                     const SYSTEMTIME* checkTime) {
  if (!UpdateHoldingRowQuote(row, h, checkTime)) return false;
  // Without `full`, only the quote cells are written. A full pass also zeroes the order and rebuy
  // quantities and writes the sizing, rule and investor cells.
  if (!full) return true;

  row->SetNumberValue(kMyItemOrderQty, 0);
  row->SetNumberValue(kMyItemRebuyQty, 0);
  ApplyHoldingSizing(row, h);
  SetSellRatioCell(*row, h.sellRatio);
  SetStopLossCell(*row, h.stopLossRate);
  // The level cells show what the sell rules use, which is also what the user edits: the first
  // step's threshold, the step width and the split amount (the sell rate while none is set).
  SetMinProfitCell(*row, h.minTakeProfit);
  SetIntervalCell(*row, h.stepWidth);
  // A split amount of 0 falls back to the sell rate: with a sell rate of 5, the cell shows 5 and
  // takes the band from 5.
  const double split = h.splitAmount != 0 ? h.splitAmount : h.sellRate;
  row->SetNumberValue(kMyItemSplit, split);
  row->SetItemBackColor(kMyItemSplit, SplitValueBack(split));
  // The holding's own level text, else the band the user gave the stock.
  row->SetTextValue(kMyItemLevelText, !h.levelText.empty() ? h.levelText : h.band);
  SetNumberColored(row, kMyItemInst10, h.inst10, PriceColor(h.inst10));
  SetNumberColored(row, kMyItemInstToday, h.instToday, PriceColor(h.instToday));
  row->SetNumberValue(kMyItemForeign10, h.foreign10);
  SetNumberColored(row, kMyItemForeignToday, h.foreignToday, PriceColor(h.foreignToday));
  row->SetNumberValue(kMyItemForeignUp, h.foreignUp);
  return true;
}

void WriteOwnGridTotals(CMyReportRecordBase* totalsRow, const OwnGridTotals_s& t) {
  // Without a totals row there is nothing to write; the profit and its rate are coloured by their
  // signs.
  if (!totalsRow) return;
  totalsRow->SetNumberValue(kMyItemPurchase, t.purchase);
  totalsRow->SetNumberValue(kMyItemCredit, t.credit);
  totalsRow->SetNumberValue(kMyItemValuation, t.valuation);
  totalsRow->SetNumberValue(kMyItemTax, t.tax);
  totalsRow->SetNumberValue(kMyItemFee, t.fee);
  SetNumberColored(totalsRow, kMyItemProfit, t.profit, PriceColor(t.profit));
  SetNumberColored(totalsRow, kMyItemProfitRate, t.profitRate, PriceColor(t.profitRate));
}

OwnGridTotals_s SumOwnGridTotals(orv::ui::CMyReportCtrl& grid) {
  OwnGridTotals_s totals;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CRurezOzadoResultRecord*>(grid.GetRecord(i));
    // Records that are not holding rows, and blank rows, are skipped.
    if (!row || row->IsBlankRow()) continue;
    // The totals are those of the rows shown: a holding the balance no longer names keeps its
    // last values until its row is hidden.
    if (!row->IsVisible()) continue;
    totals.purchase += row->GetNumberValue(kMyItemPurchase);
    totals.credit += row->GetNumberValue(kMyItemCredit);
    totals.valuation += row->GetNumberValue(kMyItemValuation);
    totals.tax += row->GetNumberValue(kMyItemTax);
    totals.fee += row->GetNumberValue(kMyItemFee);
    totals.profit += row->GetNumberValue(kMyItemProfit);
  }
  // The rate is profit over purchase in percent: a profit of 50,000 on a purchase of 1,000,000
  // gives 5. Without any purchase, the rate is 0 rather than a division by zero.
  totals.profitRate = totals.purchase > 0 ? totals.profit / totals.purchase * 100 : 0;
  // The totals are written into the first footer row only when the grid has one; they are answered
  // either way, and RefreshOwnGridTotals keeps them.
  if (grid.GetFooterRecordCount() > 0) WriteOwnGridTotals(grid.GetFooterRecord(0), totals);
  return totals;
}

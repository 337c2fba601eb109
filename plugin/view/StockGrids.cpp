#include "plugin/view/StockGrids.h"

#include <wx/timer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/Clock.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/WideText.h"

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;

// ---------------------------------------------------------------------------------------
// The filter

int FillMasterGridRows(CMyReportCtrl& grid,
                       const std::shared_ptr<const MasterListSnapshot_s>& master, double scale,
                       AllStockRows& rows) {
  grid.ResetContent(true);
  rows.clear();
  if (!master) return 0;
  int count = 0;
  rows.reserve(master->stocks.size());
  grid.ReserveRecords(master->stocks.size());
  // Each row shares its stock's values in the snapshot until it makes its items.
  for (const StockRow_s& stock : master->stocks)
    rows[stock.code] = static_cast<CStockRecord*>(grid.AddRecord(std::make_unique<CStockRecord>(
        std::shared_ptr<const StockRow_s>(master, &stock), ++count, scale)));
  auto* footer = grid.AddFooterRecord(std::make_unique<CStockRecord>(nullptr, 0, scale));
  footer->SetTextValue(kAllItemName, L"전체");
  return count;
}

namespace {

bool InPriceClass(int priceClass, double value) {
  switch (priceClass) {
    case 1:
      return value > 0 && value <= 100;
    case 2:
      return value > 100 && value < 1000;
    default:
      return value > 1000 && value < 10000;
  }
}

// The filter's decision for one stock in mode 0.
bool IsShown(const std::wstring& code, const StockFilterValues_s& l, const MasterGridFilter_s& f,
             int range) {
  bool shown = f.codesEndingInZero && !code.empty() && code.back() == L'0';
  if (shown && f.excludeManaged && (l.managed || l.caution2)) shown = false;
  if (shown && f.listedOnly && !l.listed) shown = false;
  if (shown && f.excludeCredit && l.credit) shown = false;
  // The price class: the change rate must stay below 30% and the price lie in the class.
  if (f.priceClass >= 1 && f.priceClass <= 3)
    shown = std::fabs(l.changeRate) < 30 && InPriceClass(f.priceClass, l.curPrice);
  if (range >= 0) shown = range == 1;
  return shown;
}

}  // namespace

MasterGridCounts_s FilterMasterGridRows(CMyReportCtrl& grid, const MasterGridFilter_s& filter,
                                        const std::function<int(double)>& priceInRange, int mode) {
  MasterGridCounts_s counts;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CStockRecord*>(grid.GetRecord(i));
    if (!row) continue;
    if (!row->HasStock()) {
      // A row without a stock (the edit marker) has no code to pass a filter: only "all" shows
      // it.
      row->SetVisible(mode != 0);
      continue;
    }
    const StockFilterValues_s& l = row->FilterValues();
    if (l.managed) ++counts.managed;
    if (l.caution) ++counts.caution;
    if (l.credit) ++counts.credit;
    if (l.change > 0) ++counts.rising;
    if (l.change < 0) ++counts.falling;
    bool shown = true;
    if (mode == 0) {
      const int range = priceInRange ? priceInRange(l.curPrice) : -1;
      shown = IsShown(row->GetStockCode(), l, filter, range);
    }
    if (shown) row->SetOrder(++counts.shown);
    row->SetVisible(shown);
  }
  if (CMyReportRecordBase* footer =
          grid.GetFooterRecordCount() > 0 ? grid.GetFooterRecord(0) : nullptr) {
    footer->SetNumberValue(kAllItemOrder, counts.shown);
    footer->SetTextValue(kAllItemManaged, std::to_wstring(counts.managed));
    footer->SetTextValue(kAllItemCredit, std::to_wstring(counts.credit));
    footer->SetTextValue(kAllItemCaution, std::to_wstring(counts.caution));
    if (counts.rising > 0 && counts.falling > 0) {
      wchar_t text[128];
      std::swprintf(text, 128, L"상승(%d)/하락(%d) (%.1lf)", counts.rising, counts.falling,
                    filter.footerValue);
      footer->SetTextValue(kAllItemCode, text);
    }
  }
  grid.Populate();
  return counts;
}

// ---------------------------------------------------------------------------------------
// The view's grid operations

int CPelomarView::PriceInFilterRange(double price) const {
  if (!(m_priceLow > 0)) return -1;
  if (!(price > 0) || price < m_priceLow) return 0;
  if (m_priceHigh > 0) return price <= m_priceHigh ? 1 : 0;
  return 1;
}

MasterGridCounts_s CPelomarView::FilterMasterGrid(int mode) {
  if (!m_allStockGrid) return {};
  // The search's price bounds, once typed, decide alone which rows show.
  return FilterMasterGridRows(
      *m_allStockGrid, m_gridFilter, [this](double price) { return PriceInFilterRange(price); },
      mode);
}

int CPelomarView::ShowMasterList(std::shared_ptr<const MasterListSnapshot_s> master) {
  if (!m_allStockGrid || !master || m_fillingAllStock) return 0;
  m_fillingAllStock = true;
  const DWORD start = orv::win::GetTickCount();
  const int rows = FillMasterGridRows(*m_allStockGrid, master, Scale(), m_allStockRows);
  // A fresh list shows every listed stock (with its counts in the footer); the filter and the
  // search narrow it when the user asks.
  FilterMasterGrid(1);
  const DWORD taken = orv::win::TickElapsed(start, orv::win::GetTickCount());
  AddLogMsg(m_nCtrlId, 4, 0, nullptr,
            StrPrintfW(L"[전종목] %d 조회 (%.1fs) ", rows, taken / 1000.0).c_str(), 0);
  SetAllStockTabCaption();
  m_fillingAllStock = false;
  // The reference stocks are found once the master list is there.
  ShowReferenceStocks();
  return rows;
}

bool CPelomarView::MarkAllStockRowModified(CStockRecord& row) {
  if (!m_allStockGrid || row.GetGrid() != m_allStockGrid.get() || !row.IsModified()) return false;
  // The marker is the grid's one row without a stock; a new master list takes it away.
  for (int i = m_allStockGrid->GetRecordCount() - 1; i >= 0; --i) {
    const auto* other = dynamic_cast<const CStockRecord*>(m_allStockGrid->GetRecord(i));
    if (other && !other->HasStock()) return false;
  }
  auto* marker = static_cast<CStockRecord*>(
      m_allStockGrid->AddRecord(std::make_unique<CStockRecord>(nullptr, 0, Scale())));
  for (int i = 0; i < marker->GetItemCount(); ++i) {
    marker->SetItemBackColor(i, 0xFFFFFF);
    marker->SetItemTextColor(i, 0);
  }
  m_allStockGrid->Populate();
  return true;
}

int CPelomarView::RefreshStockRowPrices(orv::ui::CMyReportCtrl* grid, bool reevaluate) {
  if (!grid || !m_holdingsRows || grid != m_myStockGrid.get()) return 0;
  int written = 0;
  for (CRurezOzadoResultRecord* row : HeldRows(*grid, false)) {
    const HoldingKey_s key = KeyOf(*row);
    HoldingRow_s h;
    // Re-evaluating sizes the holding's split again from the ratio its row shows.
    const bool found =
        reevaluate
            ? m_engine->HoldingEditor().SetHoldingSellRatioByKey(
                  key,
                  static_cast<double>(row->GetOptionsValue(CRurezOzadoResultRecord::kColSellRatio)),
                  &h)
            : m_engine->HoldingEditor().HoldingRowOf(key, &h);
    if (!found) continue;
    ApplyHoldingSizing(row, h);
    ++written;
  }
  grid->RedrawControl();
  return written;
}

void CPelomarView::RefreshOwnGridTotals() {
  if (!m_myStockGrid) return;
  const DWORD start = orv::win::GetTickCount();
  m_ownTotals = SumOwnGridTotals(*m_myStockGrid);
  m_myStockGrid->RedrawControl();
  const DWORD taken = orv::win::TickElapsed(start, orv::win::GetTickCount());
  m_ownTotalsMs = taken;
  m_engine->ViewFlags().m_gridRefreshMs.store(taken);
}

int CPelomarView::ShowQuotes(std::shared_ptr<const QuotesSnapshot_s> quotes) {
  if (!quotes) return 0;
  if (m_holdingsRows) {
    // A newer copy holds every held row: it takes over from the last one at the row that one
    // had reached, so that under a stream of copies every row still comes in its turn.
    m_quoteRows = quotes;
    m_quoteRowsLeft = quotes->holdings.size();
    ApplyQuoteRowsSlice();
  } else {
    RefreshOwnGridTotals();
  }
  if (!m_allStockGrid) return 0;
  int changed = 0;
  for (const StockQuoteRow_s& quote : quotes->stocks) {
    auto found = m_allStockRows.find(quote.code);
    // Only rows whose stock was priced anew are written (and so redrawn).
    if (found != m_allStockRows.end() && found->second->ApplyQuote(quote)) ++changed;
  }
  if (changed > 0) m_allStockGrid->RedrawControl();
  return changed;
}

void CPelomarView::ApplyQuoteRowsSlice() {
  if (!m_quoteRows) return;
  if (!m_holdingsRows || m_released) {
    DropQuoteRows();
    return;
  }
  // Rows copied before the user last changed a holding would put its old switches and steps
  // back over what the change showed (automatic trading on again after the step dialog
  // stopped it): the rows as they are now are written instead, from the first.
  if (m_engine && m_quoteRows->holdingEdits < m_engine->HoldingEdits()) {
    auto fresh = std::make_shared<QuotesSnapshot_s>();
    fresh->holdingEdits = m_engine->HoldingEdits();
    fresh->holdings = m_engine->ViewSnapshots().SnapshotHeldRows();
    m_quoteRows = std::move(fresh);
    m_quoteRowsLeft = m_quoteRows->holdings.size();
  }
  const std::vector<HoldingRow_s>& rows = m_quoteRows->holdings;
  if (m_quoteRowsNext >= rows.size()) m_quoteRowsNext = 0;
  const size_t count =
      std::min({kQuoteRowsPerTurn, m_quoteRowsLeft, rows.size() - m_quoteRowsNext});
  m_holdingsRows->ApplyQuotes(rows.data() + m_quoteRowsNext, count);
  m_quoteRowsNext += count;
  m_quoteRowsLeft -= count;
  if (m_quoteRowsLeft > 0) {
    // The rows written so far are redrawn now; the next slice waits for the next turn.
    if (m_myStockGrid) m_myStockGrid->RedrawControl();
    if (!m_quoteRowsTimer)
      m_quoteRowsTimer = std::make_unique<wxTimer>(this, PELOMAR_TIMER_QUOTE_ROWS);
    m_quoteRowsTimer->StartOnce(0);
    return;
  }
  m_quoteRows.reset();
  m_quoteRowsNext = 0;
  RefreshOwnGridTotals();
}

void CPelomarView::DropQuoteRows() {
  m_quoteRows.reset();
  m_quoteRowsNext = m_quoteRowsLeft = 0;
  if (m_quoteRowsTimer) m_quoteRowsTimer->Stop();
}

void GfxGridShowColsByRange(orv::ui::CMyReportCtrl& grid, int first1, int last1, int first2,
                            int last2) {
  const int count = grid.GetColumnCount();
  auto inRange = [count](int c, int first, int last) {
    return first >= 0 && c >= first && c <= (last < 0 ? count - 1 : last);
  };
  for (int c = 0; c < count; ++c)
    if (!inRange(c, first1, last1) && !inRange(c, first2, last2)) grid.ShowColumn(c, false);
}

/*
 * Keeps one report row per position, keyed by a seven-part identity in m_index, and reconciles
 * those rows with each balance refresh. RefreshHoldingsGrid creates rows through MakeRow the first
 * time a holding with positive quantity appears and never deletes them. Rows missing from a
 * refresh lose their held mark and their auto-trade check, and are hidden after repeated misses.
 * ApplyQuotes and ApplyRows write only to rows the latest refresh marked held. The two footer rows
 * are built once the first row is added and take the reference-stock labels kept by
 * UpdateFooterStockLabels.
 */
#include "plugin/view/HoldingsGrid.h"

#include <memory>
#include <vector>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/StockRecord.h"

namespace {
// A row is hidden once its holding missed this many refreshes in a row.
constexpr uint32_t kMissesToHide = 2;
// The per-stock level cells that the sell-one-by-one switch opens for editing.
constexpr int kOneByOneItems[4] = {
    CRurezOzadoResultRecord::kColSellRatio, CRurezOzadoResultRecord::kColStopLoss,
    CRurezOzadoResultRecord::kColMinProfit, CRurezOzadoResultRecord::kColStepInterval};
}  // namespace

HoldingKey_s KeyOf(const CRurezOzadoResultRecord& row) {
  return HoldingKey_s{row.GetAccountId(), row.GetCode(), row.GetCreditKind(), row.GetLoanDate()};
}

namespace {
// The caption of the summary row, the first footer row.
constexpr const wchar_t* kSummaryCaption = L"전체 주식(자동 체크 권장)";
}  // namespace

// Unlike HoldingKey_s, the identity also separates account index, market and credit, so holdings
// sharing a key still get separate rows.
CHoldingsGrid::Identity CHoldingsGrid::IdentityOf(const HoldingRow_s& h) {
  return Identity(h.key.accountNo, h.accountIndex, h.market, h.key.holdingKind, h.credit,
                  h.key.loanDate, h.key.code);
}

CRurezOzadoResultRecord* CHoldingsGrid::MakeRow(const HoldingRow_s& h) {
  RurezOzadoRowValues v;
  v.market = h.marketLetter;
  v.stockMarket = h.market;
  v.brokerId = h.brokerId;
  v.nation = h.nation;
  // Row numbers count from one: runningIndex 0 shows as 1.
  v.rowNumber = h.runningIndex + 1;
  v.creditKind = h.key.holdingKind;
  v.accountId = h.key.accountNo;
  v.loanDate = h.key.loanDate;
  v.code = h.key.code;
  v.name = h.name;
  v.autoTrade = h.autoTrade;
  v.sms = h.sms;
  v.reBuy = h.reBuy;
  v.closeOut = h.closeOut;
  // 매도비중 is the share of the quantity the split sells aim at; 분할률/금액 the sell-rate level.
  v.sellRatio = h.sellRatio;
  v.stopLossRate = h.stopLossRate;
  v.minProfit = h.minTakeProfit;
  v.stepInterval = h.stepWidth;
  // A nonzero split amount wins over the rate; splitAmount 0 with sellRate 3 shows 3.
  v.splitRateOrAmount = h.splitAmount != 0 ? h.splitAmount : h.sellRate;
  v.baseRange = h.band;
  v.curPrice = h.price;
  v.changeRate = h.changeRate;
  v.quantity = h.quantity;
  v.valuation = h.valuation;
  v.valuationProfit = h.profit;
  v.profitRate = h.profitRate;
  v.purchaseAmount = h.purchase;
  v.creditAmount = h.loanAmount;
  v.tax = h.tax;
  v.commission = h.commission;
  v.buyExchangeRate = h.buyExchangeRate;
  v.dayScore = h.dayScore;
  v.minuteScore = h.minuteScore;
  v.checkTime = h.checkTime;
  v.entryTime = h.entryTime;
  v.exitTime = h.exitTime;
  auto* row = new CRurezOzadoResultRecord(m_scale, v);
  m_grid.AddRecord(row);
  // New rows follow the current sell-one-by-one switch; the count check skips cells a record
  // lacks.
  for (int item : kOneByOneItems)
    if (item < row->GetItemCount()) row->SetItemEditable(item, m_sellOneByOne);
  return row;
}

// Returns how many rows were created; the generation stamp tells which entries this refresh
// reached.
int CHoldingsGrid::RefreshHoldingsGrid(const std::vector<HoldingRow_s>& holdings) {
  ++m_generation;
  if (m_log)
    m_log(L"▶ [UI] 계좌 " + std::to_wstring(holdings.size()) + L"개 갱신 시작[" +
          std::to_wstring(m_generation) + L"]\n");
  int added = 0, shownAgain = 0, hidden = 0;
  for (const HoldingRow_s& h : holdings) {
    // Holdings without quantity are skipped, so an existing row for them counts a miss below.
    if (h.quantity <= 0) continue;
    // operator[] inserts an empty entry for an identity seen for the first time.
    Entry& entry = m_index[IdentityOf(h)];
    if (entry.row) {
      if (!entry.shown) {
        entry.row->SetVisible(true);
        entry.shown = true;
        ++shownAgain;
      }
    } else {
      entry.row = MakeRow(h);
      entry.shown = true;
      ++added;
    }
    // Every row shows its holding's levels as the balance left them.
    ApplyHoldingRow(entry.row, h, true);
    entry.held = true;
    entry.generation = m_generation;
    entry.misses = 0;
  }
  for (auto& item : m_index) {
    Entry& entry = item.second;
    // An entry without this generation's stamp was absent or had no quantity this time.
    if (entry.generation == m_generation) continue;
    // This runs only on the first miss, since held is cleared right after.
    if (entry.held && entry.row) {
      // Nothing trades on this row any more.
      SetAutoTradeCell(*entry.row, false);
    }
    entry.held = false;
    ++entry.misses;
    // With kMissesToHide 2: present in refresh 5, absent in 6 leaves the row shown but not held;
    // absent again in 7 hides it.
    if (entry.shown && entry.misses >= kMissesToHide) {
      if (entry.row) entry.row->SetVisible(false);
      entry.shown = false;
      ++hidden;
    }
  }
  // Footers are requested only when a new row appears; EnsureHoldingsFooter returns at once when
  // they already exist.
  if (added > 0) EnsureHoldingsFooter();
  // Populate runs only when the set of visible rows changed; value changes need just the redraw
  // below.
  if (added > 0 || shownAgain > 0 || hidden > 0) {
    m_grid.Populate();
    if (m_redraw) m_redraw();
  }
  m_grid.RedrawControl();
  if (m_log) m_log(L"▶ [UI] 계좌 " + std::to_wstring(added) + L"개 갱신 완료\n");
  return added;
}

// Null for unknown holdings and for rows the latest refresh did not reach, so callers never write
// to a missed row.
CHoldingsGrid::Entry* CHoldingsGrid::HeldEntry(const HoldingRow_s& h) {
  auto found = m_index.find(IdentityOf(h));
  if (found == m_index.end() || !found->second.held || !found->second.row) return nullptr;
  return &found->second;
}

int CHoldingsGrid::ApplyQuotes(const std::vector<HoldingRow_s>& holdings,
                               const SYSTEMTIME* checkTime) {
  return ApplyQuotes(holdings.data(), holdings.size(), checkTime);
}

// Sums what UpdateHoldingRowQuote reports for each held row; other holdings add nothing, and no
// redraw happens here.
int CHoldingsGrid::ApplyQuotes(const HoldingRow_s* first, size_t count,
                               const SYSTEMTIME* checkTime) {
  int written = 0;
  for (const HoldingRow_s* h = first; h != first + count; ++h)
    if (Entry* entry = HeldEntry(*h)) written += UpdateHoldingRowQuote(entry->row, *h, checkTime);
  return written;
}

int CHoldingsGrid::ApplyRows(const std::vector<HoldingRow_s>& holdings) {
  int written = 0;
  for (const HoldingRow_s& h : holdings)
    if (Entry* entry = HeldEntry(h)) written += ApplyHoldingRow(entry->row, h, true);
  // Redraws only when some row took a change.
  if (written > 0) m_grid.RedrawControl();
  return written;
}

void CHoldingsGrid::EnsureHoldingsFooter() {
  // Returns if the footers exist; Reset clears these pointers, so the next call adds a fresh pair.
  if (m_footers[0]) return;
  RurezOzadoRowValues first;
  first.name = kSummaryCaption;
  first.summaryRow = true;
  m_footers[0] = static_cast<CRurezOzadoResultRecord*>(
      m_grid.AddFooterRecord(std::make_unique<CRurezOzadoResultRecord>(m_scale, first)));
  // The summary row's 자동매매 and 청산매도 checks act on every holding.
  for (int item : {CRurezOzadoResultRecord::kColAutoTrade, CRurezOzadoResultRecord::kColCloseOut})
    m_footers[0]->SetItemEditable(item, true);
  // The second footer starts from default values.
  m_footers[1] = static_cast<CRurezOzadoResultRecord*>(m_grid.AddFooterRecord(
      std::make_unique<CRurezOzadoResultRecord>(m_scale, RurezOzadoRowValues())));
  // Labels stored before the footers existed are applied now.
  UpdateFooterStockLabels(m_footerStocks[0], m_footerStocks[1]);
}

// Stores the labels even with no footers yet, so EnsureHoldingsFooter can apply them later.
void CHoldingsGrid::UpdateFooterStockLabels(const FooterStock& main, const FooterStock& sub) {
  m_footerStocks[0] = main;
  m_footerStocks[1] = sub;
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    CRurezOzadoResultRecord* row = m_footers[i];
    if (!row) continue;
    // With name A and code 123 the name cell reads "A [123]".
    const FooterStock& stock = m_footerStocks[i];
    row->SetTextValue(CRurezOzadoResultRecord::kColCode, stock.name);
    // Without a reference stock the name cell shows the row's own caption.
    row->SetTextValue(CRurezOzadoResultRecord::kColName,
                      !stock.name.empty() ? stock.name + L" [" + stock.code + L"]"
                      : i == 0            ? std::wstring(kSummaryCaption)
                                          : std::wstring());
    changed = true;
  }
  // No redraw when neither footer exists.
  if (changed) m_grid.RedrawControl();
}

// Clears only the bookkeeping and footer pointers; records already in the grid are not removed
// here.
void CHoldingsGrid::Reset() {
  m_index.clear();
  m_footers[0] = m_footers[1] = nullptr;
}

void CHoldingsGrid::RemoveRows() {
  // One removal for all rows: row by row, every removal laid the remaining rows out again.
  std::vector<orv::ui::CMyReportRecordBase*> rows;
  rows.reserve(m_index.size());
  for (auto& item : m_index)
    if (item.second.row) rows.push_back(item.second.row);
  m_grid.RemoveRecords(rows);
  // Footers are not in m_index, so they stay in the grid and m_footers still points at them.
  m_index.clear();
}

// Stores the switch for rows MakeRow creates later and returns how many existing rows it reached,
// hidden ones included.
int CHoldingsGrid::SetSellOneByOne(bool on) {
  m_sellOneByOne = on;
  int rows = 0;
  for (const auto& item : m_index) {
    CRurezOzadoResultRecord* row = item.second.row;
    if (!row) continue;
    for (int cell : kOneByOneItems)
      if (cell < row->GetItemCount()) row->SetItemEditable(cell, on);
    ++rows;
  }
  return rows;
}

int CHoldingsGrid::ShownRows() const {
  int shown = 0;
  for (const auto& item : m_index) shown += item.second.shown ? 1 : 0;
  return shown;
}

// Compares four of the seven identity parts, so among held rows that differ only in account index,
// market or credit it returns the first the loop reaches.
CRurezOzadoResultRecord* CHoldingsGrid::RowOf(const HoldingKey_s& key) const {
  for (const auto& [identity, entry] : m_index)
    if (entry.held && entry.row && std::get<0>(identity) == key.accountNo &&
        std::get<3>(identity) == key.holdingKind && std::get<5>(identity) == key.loanDate &&
        std::get<6>(identity) == key.code)
      return entry.row;
  return nullptr;
}

// Linear search; false for null, for footer rows and for any record not in m_index.
bool CHoldingsGrid::IsHeld(const CRurezOzadoResultRecord* row) const {
  if (!row) return false;
  for (const auto& item : m_index)
    if (item.second.row == row) return item.second.held;
  return false;
}

// Leaves out rows missed by the latest refresh, even while they are still shown.
std::vector<CRurezOzadoResultRecord*> CHoldingsGrid::HeldRows() const {
  std::vector<CRurezOzadoResultRecord*> rows;
  for (const auto& item : m_index)
    if (item.second.held && item.second.row) rows.push_back(item.second.row);
  return rows;
}

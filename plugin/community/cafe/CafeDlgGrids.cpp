/*
 * Builds and fills the cafe dialog's grids: the constructor lays out the three grids and their
 * option lists, and the ICafeFiller entry points pass each download's snapshot on to the fillers.
 * AddCafeStockRows matches incoming stocks to shown rows by code, refreshes the numbers of rows
 * that are still current, rebuilds outdated rows in their own position and appends new ones in
 * code order. The cafe list goes through GfxFillGroupsToConstraints into both the cafe column's
 * options and the toolbar picker, and the picker's answer becomes the current cafe. m_rowsCafe
 * remembers which cafe the rows show, so a snapshot of another cafe clears them first.
 */
#include "plugin/community/cafe/CafeDlgGrids.h"

#include <map>
#include <memory>

#include "plugin/rows/CafeStockRecord.h"
#include "plugin/rows/GridConstraints.h"

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;

namespace {

// The name a row shows for a stock the user's membership does not open.
constexpr const wchar_t* kMaskedName = L"***";

// The first two columns stay in place when the grid scrolls sideways.
constexpr int kFrozenColumns = 2;

void InitGrid(CMyReportCtrl& grid, int id, const char* layout) {
  grid.SetCtrlId(id);
  grid.InitColumns(std::string_view(layout));
  grid.FreezeColumns(kFrozenColumns);
}

// The recommended-stock rows of `grid` by the code they show.
std::map<std::wstring, CCafeStockRecord*> CafeRowsByCode(const CMyReportCtrl& grid) {
  // One row per code: if a code showed twice, emplace would keep the first row found. Rows of
  // other record types and rows without a stock are left out.
  std::map<std::wstring, CCafeStockRecord*> rows;
  for (int i = 0; i < grid.GetRecordCount(); ++i)
    if (auto* row = dynamic_cast<CCafeStockRecord*>(grid.GetRecord(i)); row && row->HasStock())
      rows.emplace(row->GetStockCode(), row);
  return rows;
}

}  // namespace

int32_t GfxFillGroupsToConstraints(orv::ui::CReportEditOptions* options, const CafeMap& cafes,
                                   CafePicker_s* picker, int32_t select) {
  // Only the picker is emptied here; the options are emptied by FillCafeColumnAndPicker before it
  // calls this function.
  if (picker) picker->entries.Clear();
  for (const auto& [index, cafe] : cafes) {
    // A null cafe entry gets no entry in either list.
    if (!cafe) continue;
    if (options) options->constraints.Add(index, cafe->title);
    if (picker) picker->entries.Add(index, cafe->title);
  }
  // CafeListSelection decides the answer: select when it is one of the cafes, else 0.
  const int32_t selected = CafeListSelection(cafes, select);
  if (picker) picker->selected = selected;
  return selected;
}

CafeStockValues_s MakeCafeRowValues(const CafeRecItemValues_s& item, int32_t approval,
                                    uint8_t manager) {
  CafeStockValues_s v;
  v.tradeSide = item.tradeSide;
  v.elapsed1 = item.elapsed;
  v.recPrice = item.recPrice;
  v.takeProfitRate1 = item.takeProfitRate1;
  v.takeProfitRate2 = item.takeProfitRate2;
  v.lowestTakeProfitPrice = item.targetPrice;
  v.stopLossRate = item.stopLossRate;
  v.stopLossPrice = item.cutPrice;
  v.buyReason = item.buyReason;
  v.sellReason = item.sellReason;
  v.recommenderName = item.author;
  v.likes = item.likes;
  v.recDate = item.recDate;
  v.approval = approval;
  v.profit = item.profit;
  v.dailyProfit = item.dailyProfit;
  v.manager = manager;
  return v;
}

namespace {

// A shown row takes the download's new numbers (the texts stay as the user may have edited
// them).
void RefreshCafeRow(CCafeStockRecord& row, const CafeRecItemValues_s& item) {
  row.SetOptionsValue(CCafeStockRecord::kColTradeSide, item.tradeSide);
  row.SetNumberValue(CCafeStockRecord::kColRecPrice, item.recPrice);
  row.SetNumberValue(CCafeStockRecord::kColProfit, item.profit);
  row.SetNumberValue(15, item.elapsed);
  row.SetNumberValue(CCafeStockRecord::kColDailyProfit, item.dailyProfit);
  row.SetNumberValue(18, item.takeProfitRate1);
  row.SetNumberValue(19, item.takeProfitRate2);
  row.SetNumberValue(CCafeStockRecord::kColLowestTakeProfit, item.targetPrice);
  row.SetNumberValue(21, item.stopLossRate);
  row.SetNumberValue(CCafeStockRecord::kColStopLossPrice, item.cutPrice);
}

// Linear search by pointer identity; -1 when the record is not in the grid.
int RecordIndex(const CMyReportCtrl& grid, const CMyReportRecordBase* record) {
  for (int i = 0; i < grid.GetRecordCount(); ++i)
    if (grid.GetRecord(i) == record) return i;
  return -1;
}

// True when a shown row no longer matches what the download says of the recommendation's
// standing: its approval, its state or the viewer's manager flag chose the row's name and
// buttons when it was built, so it has to be built again.
bool ShownRowOutdated(const CCafeStockRecord& row, const CafeRecStock_s& stock, uint8_t manager) {
  // Any nonzero approved counts as 1, the same way rows are built (open ? 1 : 0).
  const int32_t approval = stock.approved != 0 ? 1 : 0;
  const int32_t state = stock.values.closed ? kCafeStateDone : kCafeStateBuying;
  if (static_cast<int32_t>(row.GetNumberValue(CCafeStockRecord::kColApproval)) != approval ||
      row.GetOptionsValue(CCafeStockRecord::kColState) != state)
    return true;
  // For a row that is not approved the manager flag is not compared; approval and state alone
  // decide.
  if (approval != 1) return false;
  // A row counts as built for a manager when its name cell has a sell or rebuy button. Example: a
  // row built with manager 0 shows neither button, so with manager now 1 it gives false != true
  // and the row is outdated.
  bool managerButton = false;
  if (const auto* name = row.GetItem(CCafeStockRecord::kColName))
    for (const auto& button : name->buttons)
      managerButton |= button.id == kCafeButtonSell || button.id == kCafeButtonRebuy;
  return managerButton != (manager != 0);
}

}  // namespace

int AddCafeStockRows(CMyReportCtrl& grid, double screenScale,
                     const std::vector<CafeRecStock_s>& stocks, int32_t cafeIndex,
                     bool withValues, uint8_t manager) {
  // Taken once before any change; since byCode holds each code once, no entry is looked up again
  // after its row has been replaced.
  const std::map<std::wstring, CCafeStockRecord*> shownRows = CafeRowsByCode(grid);
  // New rows follow in code order, whatever the order handed over.
  std::map<std::wstring, const CafeRecStock_s*> byCode;
  for (const CafeRecStock_s& stock : stocks)
    if (!stock.code.empty()) byCode.emplace(stock.code, &stock);
  int added = 0;
  int built = 0;  // new rows and rows built again
  for (const auto& entry : byCode) {
    const CafeRecStock_s& stock = *entry.second;
    CCafeStockRecord* outdated = nullptr;
    if (const auto shown = shownRows.find(stock.code); shown != shownRows.end()) {
      // Without values a shown row is left exactly as it is.
      if (!withValues) continue;
      if (!ShownRowOutdated(*shown->second, stock, manager)) {
        RefreshCafeRow(*shown->second, stock.values);
        continue;
      }
      // Built again in its place (below).
      outdated = shown->second;
    }
    ++built;
    // A rebuilt row keeps its shown number, and a new row takes the next count of this call.
    // Example: two new stocks and one rebuilt row numbered 7 give the new rows 1 and 2, and the
    // rebuilt row stays 7.
    int32_t number = outdated ? static_cast<int32_t>(outdated->GetNumberValue(
                                    CCafeStockRecord::kColNo))
                              : ++added;
    const bool open = stock.approved != 0;
    CafeStockValues_s rowValues;
    int32_t state = 0;
    if (withValues) {
      rowValues = MakeCafeRowValues(stock.values, open ? 1 : 0, manager);
      // A recommendation number of 1 or more from the download overrides both.
      if (stock.values.recIndex >= 1) number = stock.values.recIndex;
      state = stock.values.closed ? kCafeStateDone : kCafeStateBuying;
    }
    // A stock whose approval is 0 shows the masked name instead of its own.
    auto row = std::make_unique<CCafeStockRecord>(
        screenScale, number, cafeIndex, state, ListedNationOf(stock.market, stock.nation),
        stock.marketLetter, stock.code, open ? stock.name : std::wstring(kMaskedName), stock.market,
        rowValues);
    if (outdated) {
      // Inserting at the old row's index before removing the old row keeps the rebuilt row in the
      // same position.
      grid.InsertRecord(RecordIndex(grid, outdated), std::move(row));
      grid.RemoveRecord(outdated);
    } else {
      // release() hands the row to the grid, and the unique_ptr no longer frees it.
      grid.AddRecord(row.release());
    }
  }
  // Populate runs only when rows were added or rebuilt; refreshed numbers need just a redraw.
  if (built == 0)
    grid.RedrawControl();
  else
    grid.Populate();
  // Only new rows are counted here; rebuilt rows are not.
  return added;
}

int32_t FillCafeColumnAndPicker(CMyReportCtrl& grid, const CafeMap& cafes, CafePicker_s* picker,
                                int32_t select) {
  // The options are emptied and made editable without a combo button before the refill; a grid
  // without that column still fills the picker.
  orv::ui::CReportEditOptions* options = grid.GetColumnEditOptions(CCafeStockRecord::kColCafe);
  if (options) {
    options->constraints.Clear();
    options->allowEdit = true;
    options->comboButton = false;
  }
  return GfxFillGroupsToConstraints(options, cafes, picker, select);
}

// The trade-side and nation lists go to both recommended-stock grids, the buy-state list only to
// the interest grid, and the member-level list to the member grid.
CCafeDlgGrids::CCafeDlgGrids() {
  InitGrid(m_interestGrid, kCafeInterestGridId, kCafeInterestGridLayout);
  InitGrid(m_expertGrid, kCafeExpertGridId, kCafeExpertGridLayout);
  InitGrid(m_memberGrid, kCafeMemberGridId, kCafeMemberGridLayout);
  for (CMyReportCtrl* grid : {&m_interestGrid, &m_expertGrid}) {
    GfxFillTradeSideConstraints(grid->GetColumnEditOptions(CCafeStockRecord::kColTradeSide), 0, 1);
    GfxFillNationConstraints(grid->GetColumnEditOptions(CCafeStockRecord::kColNation), 0, 1);
  }
  GfxFillBuyStateConstraints(m_interestGrid.GetColumnEditOptions(CCafeStockRecord::kColState), 0,
                             1);
  GfxFillMemberLevelConstraints(m_memberGrid.GetColumnEditOptions(5), 0, 1);
}

CCafeDlgGrids::~CCafeDlgGrids() = default;

int32_t CCafeDlgGrids::FillCafeGroups(const CafeMap& cafes, int32_t select) {
  // A negative select reuses the current cafe, so a refill keeps the selection while that cafe is
  // still listed.
  if (select < 0) select = m_currentCafe;
  m_currentCafe = FillCafeColumnAndPicker(m_interestGrid, cafes, &m_picker, select);
  return m_currentCafe;
}

void CCafeDlgGrids::SelectCafe(int32_t cafe) {
  // A cafe the picker does not list falls back to 0 in both the current cafe and the picker.
  m_currentCafe = m_picker.entries.IndexOfValue(cafe) >= 0 ? cafe : 0;
  m_picker.selected = m_currentCafe;
}

int CCafeDlgGrids::FillRecItemRows(const std::vector<CafeRecStock_s>& stocks, int32_t cafeIndex,
                                   int /*unused*/, bool clearFirst, bool withValues) {
  // The answer is 0 whatever AddCafeStockRows returns.
  if (clearFirst) ClearRecGrids();
  AddCafeStockRows(m_interestGrid, m_screenScale, stocks, cafeIndex, withValues,
                   m_managerFlag ? 1 : 0);
  return 0;
}

void CCafeDlgGrids::ClearRecGrids() {
  // The member grid is not touched; only the two recommended-stock grids are emptied and redrawn.
  m_interestGrid.ResetContent();
  m_interestGrid.RedrawControl();
  m_expertGrid.ResetContent();
  m_expertGrid.RedrawControl();
}

void CCafeDlgGrids::FillCafeGroups(const CafeSnapshotPtr& snapshot) {
  // A null snapshot changes nothing; otherwise the snapshot's current cafe is the selection asked
  // for, and a negative one keeps the current cafe.
  if (snapshot) FillCafeGroups(*snapshot->cafes, snapshot->currentCafeIndex);
}

void CCafeDlgGrids::FillCafeRows(const CafeSnapshotPtr& snapshot) {
  if (!snapshot) return;
  // The rows show one cafe: the stocks of another cafe replace them, not join them.
  if (snapshot->recItemsCafe != m_rowsCafe) {
    ClearRecGrids();
    m_rowsCafe = snapshot->recItemsCafe;
  }
  // Always with values, so shown rows are refreshed or rebuilt against the current manager flag.
  FillRecItemRows(snapshot->recStocks, snapshot->recItemsCafe, 0, false, true);
}

void CCafeDlgGrids::SetCafeManagerFlags(int managerFlag, bool chiefManager) {
  // Only stored: rows built later carry the flag, and rows already shown are compared against it
  // on the next fill with values.
  m_managerFlag = managerFlag;
  m_chiefManager = chiefManager;
}

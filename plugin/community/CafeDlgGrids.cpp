/*
 * Keeps the cafe dialog's grids filled from cafe downloads, whether or not a window shows them.
 * FillCafeGroups fills the cafe column's choices and the picker. FillCafeRows turns a download's
 * stocks into Stock_s objects owned by m_stocks, then AddCafeStockRows adds, refreshes or rebuilds
 * the interest grid's rows. Each row points at its stock, and the stock points back at its row
 * through row_refs[slot]. ClearRecGrids and UnlinkGridRows break both links before rows are freed.
 * The rows show one cafe at a time.
 */
#include "plugin/community/CafeDlgGrids.h"

#include <cwchar>

#include "plugin/rows/CafeStockRecord.h"
#include "plugin/rows/GridConstraints.h"
#include "shared/StockRecords.h"

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;

namespace {

// The name a row shows for a stock the user's membership does not open.
constexpr const wchar_t* kMaskedName = L"***";
// The "no value" of a stock's cafe rates.
constexpr double kNoCafeRate = -100.0;

// The first two columns of each grid are frozen.
constexpr int kFrozenColumns = 2;

void InitGrid(CMyReportCtrl& grid, int id, const char* layout) {
  grid.SetCtrlId(id);
  grid.InitColumns(std::string_view(layout));
  grid.FreezeColumns(kFrozenColumns);
}

// The row of `grid` that is `record`, found by address alone (a stale pointer is never read).
CCafeStockRecord* FindGridRow(const CMyReportCtrl& grid, const void* record) {
  // Null gives null. Addresses are compared before any cast, so a row_refs pointer to a row
  // already freed is never dereferenced. A match that is not a CCafeStockRecord also gives null.
  if (!record) return nullptr;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    CMyReportRecordBase* row = grid.GetRecord(i);
    if (row == record) return dynamic_cast<CCafeStockRecord*>(row);
  }
  return nullptr;
}

}  // namespace

// Either target may be null. The picker is emptied here, but the options' constraints are not, so
// the caller clears them. Null cafes are skipped. The selection from CafeListSelection is stored
// in the picker and returned.
int32_t GfxFillGroupsToConstraints(orv::ui::CReportEditOptions* options, const CafeMap& cafes,
                                   CafePicker_s* picker, int32_t select) {
  if (picker) picker->entries.Clear();
  for (const auto& [index, cafe] : cafes) {
    if (!cafe) continue;
    if (options) options->constraints.Add(index, cafe->title);
    if (picker) picker->entries.Add(index, cafe->title);
  }
  const int32_t selected = CafeListSelection(cafes, select);
  if (picker) picker->selected = selected;
  return selected;
}

CafeStockValues_s MakeCafeRowValues(const CafeRecItemValues_s& item, int32_t approval,
                                    uint8_t manager) {
  // Copies the download's fields under the row's names: elapsed goes to elapsed1, targetPrice to
  // lowestTakeProfitPrice, cutPrice to stopLossPrice and author to recommenderName.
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
  // Only number and option cells are set; the reason and name texts are left untouched.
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

// Gives -1 when the record is not in the grid. AddCafeStockRows calls it only for a row it has
// just found there.
int RecordIndex(const CMyReportCtrl& grid, const CMyReportRecordBase* record) {
  for (int i = 0; i < grid.GetRecordCount(); ++i)
    if (grid.GetRecord(i) == record) return i;
  return -1;
}

// True when a shown row no longer matches what the download says of the recommendation's
// standing: its approval, its state or the viewer's manager flag chose the row's name and
// buttons when it was built, so it has to be built again.
bool ShownRowOutdated(const CCafeStockRecord& row, const Stock_s& stock, int32_t cafeIndex,
                      const CafeRecItemValues_s& item, uint8_t manager) {
  // A cafeIndex below 1 means the stock's own cafe. For example, with cafeIndex 0, cafe_index 3
  // and cafe_approved 1, the approval is 1.
  const int32_t cafe = cafeIndex >= 1 ? cafeIndex : stock.cafe_index;
  const int32_t approval = cafe == stock.cafe_index && stock.cafe_approved != 0 ? 1 : 0;
  const int32_t state = item.closed ? kCafeStateDone : kCafeStateBuying;
  if (static_cast<int32_t>(row.GetNumberValue(CCafeStockRecord::kColApproval)) != approval ||
      row.GetOptionsValue(CCafeStockRecord::kColState) != state)
    return true;
  // Only an approved row's name column is checked for manager buttons.
  if (approval != 1) return false;
  // The row is outdated when having a sell or rebuy button disagrees with the manager flag. For
  // example, manager 1 with neither button gives true.
  bool managerButton = false;
  if (const auto* name = row.GetItem(CCafeStockRecord::kColName))
    for (const auto& button : name->buttons)
      managerButton |= button.id == kCafeButtonSell || button.id == kCafeButtonRebuy;
  return managerButton != (manager != 0);
}

}  // namespace

// Returns only the number of rows appended; rebuilt rows are not counted. `slot` indexes
// stock->row_refs and is not range-checked here. Without `values`, shown rows stay as they are and
// new rows get default values and state 0.
int AddCafeStockRows(CMyReportCtrl& grid, int slot, double screenScale,
                     const std::map<std::wstring, Stock_s*>& items, int32_t cafeIndex,
                     const std::map<std::wstring, CafeRecItemValues_s>* values, uint8_t manager) {
  int added = 0;
  int built = 0;  // new rows and rows built again
  for (const auto& entry : items) {
    Stock_s* stock = entry.second;
    if (!stock) continue;
    // After this stamp, whenever cafeIndex >= 1 the cafe test at the open check always passes, and
    // only cafe_approved decides whether the name is shown.
    if (cafeIndex >= 1) stock->cafe_index = cafeIndex;
    const CafeRecItemValues_s* item = nullptr;
    if (values) {
      const auto found = values->find(entry.first);
      if (found != values->end()) item = &found->second;
    }
    // Shown already: the slot's row is in the grid and shows this stock.
    CCafeStockRecord* outdated = nullptr;
    // The slot's pointer may be stale, or may point at a row that now shows another stock; both
    // cases fall through to building a new row.
    CCafeStockRecord* shown = FindGridRow(grid, stock->row_refs[slot]);
    if (shown && shown->GetStock() == stock) {
      if (!item) continue;
      if (!ShownRowOutdated(*shown, *stock, cafeIndex, *item, manager)) {
        RefreshCafeRow(*shown, *item);
        continue;
      }
      // Built again in its place (below): the stock points at the new row.
      stock->row_refs[slot] = nullptr;
      shown->SetStock(nullptr);
      outdated = shown;
    }
    ++built;
    // A rebuilt row keeps its old number. A new row takes the next count, and recIndex >= 1
    // overrides either. For example, two new stocks, the second with recIndex 7, are numbered 1
    // and 7, and `added` is still 2.
    int32_t number = outdated ? static_cast<int32_t>(outdated->GetNumberValue(
                                    CCafeStockRecord::kColNo))
                              : ++added;
    const bool open = cafeIndex == stock->cafe_index && stock->cafe_approved != 0;
    CafeStockValues_s rowValues;
    int32_t state = 0;
    if (item) {
      rowValues = MakeCafeRowValues(*item, open ? 1 : 0, manager);
      if (item->recIndex >= 1) number = item->recIndex;
      state = item->closed ? kCafeStateDone : kCafeStateBuying;
    }
    // A stock that is not open shows kMaskedName instead of its name.
    auto* row = new CCafeStockRecord(screenScale, number, cafeIndex, state, stock->nation,
                                     stock->market_letter, stock->code,
                                     open ? stock->name : std::wstring(kMaskedName), nullptr,
                                     rowValues);
    row->SetStock(stock);
    stock->row_refs[slot] = row;
    if (outdated) {
      // The new row is inserted at the old row's index before the old row is removed, so it keeps
      // its place in the list.
      grid.InsertRecord(RecordIndex(grid, outdated), std::unique_ptr<CCafeStockRecord>(row));
      grid.RemoveRecord(outdated);
    } else {
      grid.AddRecord(row);
    }
  }
  // Populate runs only when rows were added or rebuilt; refreshed values need just a redraw.
  if (built == 0)
    grid.RedrawControl();
  else
    grid.Populate();
  return added;
}

int32_t FillCafeColumnAndPicker(CMyReportCtrl& grid, const CafeMap& cafes, CafePicker_s* picker,
                                int32_t select) {
  // The cafe column becomes an editable list without a combo button. Without a cafe column (null
  // options), only the picker is filled.
  orv::ui::CReportEditOptions* options = grid.GetColumnEditOptions(CCafeStockRecord::kColCafe);
  if (options) {
    options->constraints.Clear();
    options->allowEdit = true;
    options->comboButton = false;
  }
  return GfxFillGroupsToConstraints(options, cafes, picker, select);
}

// m_stocks owns one Stock_s per code, and an existing object is reused. Rows and row_refs
// therefore stay valid across downloads of the same cafe. For a code listed twice, the last
// entry's fields win.
std::map<std::wstring, Stock_s*> TakeCafeStocks(
    std::map<std::wstring, std::unique_ptr<Stock_s>>& stocks, const CafeSnapshot_s& snapshot) {
  std::map<std::wstring, Stock_s*> items;
  for (const CafeRecStock_s& recStock : snapshot.recStocks) {
    std::unique_ptr<Stock_s>& stock = stocks[recStock.code];
    if (!stock) stock = std::make_unique<Stock_s>();
    // wcsncpy leaves no terminator when the code has kStockCodeLen or more characters, so one is
    // written at the end.
    std::wcsncpy(stock->code, recStock.code.c_str(), kStockCodeLen);
    stock->code[kStockCodeLen] = L'\0';
    stock->name = recStock.name;
    stock->market = recStock.market;
    stock->market_letter = recStock.marketLetter;
    stock->nation = recStock.nation;
    stock->cafe_approved = recStock.approved;
    items.emplace(recStock.code, stock.get());
  }
  return items;
}

CCafeDlgGrids::CCafeDlgGrids() {
  InitGrid(m_interestGrid, kCafeInterestGridId, kCafeInterestGridLayout);
  InitGrid(m_expertGrid, kCafeExpertGridId, kCafeExpertGridLayout);
  InitGrid(m_memberGrid, kCafeMemberGridId, kCafeMemberGridLayout);
  // The trade-side and nation choices go to both stock grids; the buy-state choices go only to the
  // interest grid.
  for (CMyReportCtrl* grid : {&m_interestGrid, &m_expertGrid}) {
    GfxFillTradeSideConstraints(grid->GetColumnEditOptions(CCafeStockRecord::kColTradeSide), 0, 1);
    GfxFillNationConstraints(grid->GetColumnEditOptions(CCafeStockRecord::kColNation), 0, 1);
  }
  GfxFillBuyStateConstraints(m_interestGrid.GetColumnEditOptions(CCafeStockRecord::kColState), 0,
                             1);
  GfxFillMemberLevelConstraints(m_memberGrid.GetColumnEditOptions(5), 0, 1);
}

CCafeDlgGrids::~CCafeDlgGrids() {
  // The stocks go with this object; no slot of theirs may point at a freed row meanwhile.
  ClearRecGrids();
}

int32_t CCafeDlgGrids::FillCafeGroups(const CafeMap& cafes, int32_t select) {
  // A negative `select` keeps the current cafe.
  if (select < 0) select = m_currentCafe;
  m_currentCafe = FillCafeColumnAndPicker(m_interestGrid, cafes, &m_picker, select);
  return m_currentCafe;
}

void CCafeDlgGrids::SelectCafe(int32_t cafe) {
  // A cafe the picker does not list falls back to 0.
  m_currentCafe = m_picker.entries.IndexOfValue(cafe) >= 0 ? cafe : 0;
  m_picker.selected = m_currentCafe;
}

int CCafeDlgGrids::FillRecItemRows(const std::map<std::wstring, Stock_s*>& items,
                                   int32_t cafeIndex, int /*unused*/, bool clearFirst,
                                   const std::map<std::wstring, CafeRecItemValues_s>* values) {
  if (clearFirst) ClearRecGrids();
  // The manager flag is narrowed to 0 or 1 for the rows' button check. The result is always 0.
  AddCafeStockRows(m_interestGrid, kRowSlotCafeInterest, m_screenScale, items, cafeIndex, values,
                   m_managerFlag ? 1 : 0);
  return 0;
}

void CCafeDlgGrids::ClearRecGrids() {
  // The stocks are unlinked before ResetContent frees the rows, so no row_refs entry is left
  // pointing at a freed row. The expert grid's rows use the kRowSlotCellButton slot.
  UnlinkGridRows(m_interestGrid, kRowSlotCafeInterest, true);
  UnlinkGridRows(m_expertGrid, kRowSlotCellButton, true);
  m_interestGrid.ResetContent();
  m_interestGrid.RedrawControl();
  m_expertGrid.ResetContent();
  m_expertGrid.RedrawControl();
}

// Every stock linked from the grid loses its cafe index, state and rates. The slot is cleared only
// when it is in range. With `detach`, the row also stops pointing at the stock.
void CCafeDlgGrids::UnlinkGridRows(CMyReportCtrl& grid, int slot, bool detach) {
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CCafeStockRecord*>(grid.GetRecord(i));
    if (!row || !row->GetStock()) continue;
    Stock_s* stock = row->GetStock();
    stock->cafe_index = 0;
    stock->cafe_state = 0;
    stock->cafe_rates[0] = kNoCafeRate;
    stock->cafe_rates[1] = kNoCafeRate;
    if (slot >= 0 && slot < kStockRowSlotCount && stock->row_refs[slot])
      stock->row_refs[slot] = nullptr;
    if (detach) row->SetStock(nullptr);
  }
}

void CCafeDlgGrids::FillCafeGroups(const CafeSnapshotPtr& snapshot) {
  // A null snapshot changes nothing.
  if (snapshot) FillCafeGroups(*snapshot->cafes, snapshot->currentCafeIndex);
}

void CCafeDlgGrids::FillCafeRows(const CafeSnapshotPtr& snapshot) {
  if (!snapshot) return;
  // The rows show one cafe: the stocks of another cafe replace them, not join them.
  if (snapshot->recItemsCafe != m_rowsCafe) {
    // The grids are cleared before m_stocks frees the stocks, because UnlinkGridRows reaches the
    // stocks through the rows.
    ClearRecGrids();
    m_stocks.clear();
    m_rowsCafe = snapshot->recItemsCafe;
  }
  std::map<std::wstring, CafeRecItemValues_s> values;
  // For a code listed twice, emplace keeps the first entry's values.
  for (const CafeRecStock_s& recStock : snapshot->recStocks)
    values.emplace(recStock.code, recStock.values);
  // clearFirst is false: for the same cafe, the rows are refreshed or rebuilt in place.
  FillRecItemRows(TakeCafeStocks(m_stocks, *snapshot), snapshot->recItemsCafe, 0, false, &values);
}

void CCafeDlgGrids::SetCafeManagerFlags(int managerFlag, bool chiefManager) {
  // The flags are read at the next fill; shown rows whose manager buttons no longer match are
  // rebuilt then.
  m_managerFlag = managerFlag;
  m_chiefManager = chiefManager;
}

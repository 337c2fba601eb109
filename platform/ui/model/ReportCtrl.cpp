/*
 * Holds a report grid's model: its columns, an owned tree of records plus footer records, the
 * flattened list of rows on show, the selection, and marks of which rows need drawing again.
 * Records live in records_ and their parents' children_ as unique_ptr, while rows_ holds raw
 * pointers into them, so every removal clears rows_ and the row indexes before freeing anything.
 * Populate rebuilds rows_ depth-first from visible records, sorting each level, and tells the
 * attached IReportView through NotifyView. Edits and clicks from the view change items, record the
 * change for TakeChangedRows or TakeChangedCells, and reach the owner as ReportNotify through
 * notify_.
 */
#include "platform/ui/model/ReportCtrl.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>

#include "platform/ui/model/TextConv.h"

namespace orv::ui {

CMyReportCtrl::CMyReportCtrl() = default;

IReportView::~IReportView() {
  // A view destroyed while still attached makes its model let go, so the model never calls into a
  // freed view.
  if (model_) model_->DropView();
}

CMyReportCtrl::~CMyReportCtrl() {
  SetView(nullptr);
  rows_.clear();
}

// Breaks both directions of the link; clearing rowsShownBy_ keeps the next Populate from reusing a
// layout this view never drew.
void CMyReportCtrl::DropView() {
  if (view_) view_->model_ = nullptr;
  view_ = nullptr;
  rowsShownBy_ = nullptr;
}

// The old view is remembered before the links are rewritten, because it is told of the detach only
// at the end.
void CMyReportCtrl::SetView(IReportView* view) {
  if (view_ == view) return;
  IReportView* old = view_;
  DropView();
  // A view belongs to one model at a time: its current model lets go first, which also tells that
  // view it was detached.
  if (view && view->model_) view->model_->SetView(nullptr);
  view_ = view;
  if (view_) view_->model_ = this;
  // By now the old view's model_ is already null, so an old view that asks for its model during
  // OnModelDetached finds none.
  if (old) old->OnModelDetached();
}

void CMyReportCtrl::NotifyView(void (IReportView::*fn)()) {
  if (view_) (view_->*fn)();
}

// ---- columns

int CMyReportCtrl::InitColumns(std::wstring_view layout, wchar_t sep) {
  // On a parse error the current columns stay as they were, lastError_ holds the reason and -1 is
  // returned; otherwise every column is replaced, and column n shows item n. Three specs give
  // columns 0, 1 and 2 and a return of 3.
  std::vector<GridColumnSpec> specs;
  std::wstring error;
  if (!ParseGridLayout(layout, sep, &specs, &error)) {
    lastError_ = error;
    return -1;
  }
  columns_.clear();
  for (size_t i = 0; i < specs.size(); ++i) {
    ReportColumn col;
    col.spec = specs[i];
    col.itemIndex = static_cast<int>(i);
    col.width = specs[i].width;
    col.visible = !specs[i].hidden;
    columns_.push_back(std::move(col));
  }
  NotifyView(&IReportView::OnColumnsChanged);
  return GetColumnCount();
}

int CMyReportCtrl::InitColumns(std::string_view utf8Layout, char sep) {
  // The layout and the separator are widened, and the wide overload does the work.
  return InitColumns(std::wstring_view(Utf8ToWide(utf8Layout)), static_cast<wchar_t>(sep));
}

int CMyReportCtrl::AddColumn(int itemIndex, std::wstring_view title,
                             std::wstring_view flagsAndWidth) {
  ReportColumn col;
  std::wstring error;
  // A negative item index or unparsable flags text leaves the columns unchanged and returns -1; on
  // success the result is the new last column's index.
  if (itemIndex < 0 || !ParseColumnFlags(flagsAndWidth, &col.spec, &error)) {
    lastError_ = itemIndex < 0 ? L"negative item index" : error;
    return -1;
  }
  col.spec.title = std::wstring(title);
  col.itemIndex = itemIndex;
  col.width = col.spec.width;
  col.visible = !col.spec.hidden;
  columns_.push_back(std::move(col));
  NotifyView(&IReportView::OnColumnsChanged);
  return GetColumnCount() - 1;
}

ReportColumn* CMyReportCtrl::GetColumn(int index) {
  if (index < 0 || index >= GetColumnCount()) return nullptr;
  return &columns_[static_cast<size_t>(index)];
}

const ReportColumn* CMyReportCtrl::GetColumn(int index) const {
  if (index < 0 || index >= GetColumnCount()) return nullptr;
  return &columns_[static_cast<size_t>(index)];
}

const ReportColumn* CMyReportCtrl::FindColumnByItem(int itemIndex) const {
  // Columns made from a layout show item n in column n; added columns may differ.
  if (const ReportColumn* col = GetColumn(itemIndex); col && col->itemIndex == itemIndex)
    return col;
  // The fast path missed, so the first column showing the item wins.
  for (const auto& col : columns_)
    if (col.itemIndex == itemIndex) return &col;
  return nullptr;
}

// Null for an out-of-range column, as with GetColumn.
CReportEditOptions* CMyReportCtrl::GetColumnEditOptions(int index) {
  ReportColumn* col = GetColumn(index);
  return col ? &col->editOptions : nullptr;
}

void CMyReportCtrl::ShowColumn(int index, bool show) {
  ReportColumn* col = GetColumn(index);
  if (!col || col->visible == show) return;
  col->visible = show;
  NotifyView(&IReportView::OnColumnsChanged);
}

// Only hidden columns with a positive width are shown again; a hidden column of width 0 stays
// hidden.
void CMyReportCtrl::ShowAllHiddenColumns() {
  bool changed = false;
  for (auto& col : columns_) {
    if (!col.visible && col.width > 0) {
      col.visible = true;
      changed = true;
    }
  }
  if (changed) NotifyView(&IReportView::OnColumnsChanged);
}

void CMyReportCtrl::SetColumnWidth(int index, int width) {
  ReportColumn* col = GetColumn(index);
  // A negative width, an unknown column or an unchanged width is ignored, and the view is not
  // told.
  if (!col || width < 0 || col->width == width) return;
  col->width = width;
  NotifyView(&IReportView::OnColumnsChanged);
}

// Each column from `first` on gives its width, prefixed with '?' when hidden, and entries are
// joined by ';'. With first = 0 and widths 80, 120 (hidden) and 40 the text is "80;?120;40";
// ApplyColumnWidthText reads it back.
std::wstring CMyReportCtrl::GetColumnWidthText(int first) const {
  std::wstring out;
  for (int i = std::max(first, 0); i < GetColumnCount(); ++i) {
    const ReportColumn& col = columns_[static_cast<size_t>(i)];
    if (i > first) out += L';';
    if (!col.visible) out += L'?';
    out += std::to_wstring(col.width);
  }
  return out;
}

// The whole text is parsed before any column changes, so one bad entry (not a number, negative, or
// over 100000) leaves every column as it was and returns false. "80;?120" with first = 1 sets
// column 1 to 80 shown and column 2 to 120 hidden. An empty text changes nothing, but the view is
// still told and the result is true.
bool CMyReportCtrl::ApplyColumnWidthText(std::wstring_view text, int first) {
  struct Entry {
    int width;
    bool hidden;
  };
  std::vector<Entry> entries;
  size_t pos = 0;
  while (pos <= text.size() && !text.empty()) {
    size_t end = text.find(L';', pos);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view entry = text.substr(pos, end - pos);
    pos = end + 1;
    Entry e{0, false};
    if (!entry.empty() && entry[0] == L'?') {
      e.hidden = true;
      entry.remove_prefix(1);
    }
    int64_t width = 0;
    if (!ParseDecimalInt64(entry, &width) || width < 0 || width > 100000) {
      lastError_ = L"column width text entry " + std::to_wstring(entries.size()) + L" \"" +
                   std::wstring(entry) + L"\" is not a width";
      return false;
    }
    e.width = static_cast<int>(width);
    entries.push_back(e);
    // The last entry has been read; without this break, pos past the end would start another
    // round.
    if (end == text.size()) break;
  }
  for (size_t k = 0; k < entries.size(); ++k) {
    ReportColumn* col = GetColumn(first + static_cast<int>(k));
    if (!col) break;  // a text saved for more columns than the grid has now
    col->width = entries[k].width;
    col->visible = !entries[k].hidden;
  }
  NotifyView(&IReportView::OnColumnsChanged);
  return true;
}

void CMyReportCtrl::FreezeColumns(int count) {
  // A count of 10 on 4 columns freezes 4, and a negative count freezes none.
  frozenColumns_ = std::clamp(count, 0, GetColumnCount());
  NotifyView(&IReportView::OnColumnsChanged);
}

// ---- rows

CMyReportRecordBase* CMyReportCtrl::AddRecord(std::unique_ptr<CMyReportRecordBase> record) {
  // The record becomes top-level and is owned here; the rows are not rebuilt, so it is shown only
  // after the next Populate.
  if (!record) return nullptr;
  record->AttachTo(this, nullptr);
  records_.push_back(std::move(record));
  return records_.back().get();
}

CMyReportRecordBase* CMyReportCtrl::InsertRecord(int index,
                                                std::unique_ptr<CMyReportRecordBase> record) {
  if (!record) return nullptr;
  // Any out-of-range index, negative ones included, appends.
  if (index < 0 || index >= GetRecordCount()) return AddRecord(std::move(record));
  record->AttachTo(this, nullptr);
  return records_.insert(records_.begin() + index, std::move(record))->get();
}

bool CMyReportCtrl::RemoveRecord(CMyReportRecordBase* record) {
  // Footer records and records of another grid are refused.
  if (!record || record->GetGrid() != this || record->footer_) return false;
  std::vector<std::unique_ptr<CMyReportRecordBase>>& owner =
      record->parent_ ? record->parent_->children_ : records_;
  auto it = std::find_if(owner.begin(), owner.end(),
                         [record](const auto& p) { return p.get() == record; });
  if (it == owner.end()) return false;
  // rows_ points into the records, so it is emptied before the erase frees the record and its
  // subtree; Populate then finds no focused record, and the focus becomes -1.
  ClearRowIndexes();
  rows_.clear();
  // The view shows a row that is gone: it lays the rows out again even when none is left.
  rowsShownBy_ = nullptr;
  owner.erase(it);
  Populate();
  return true;
}

int CMyReportCtrl::RemoveRecords(const std::vector<CMyReportRecordBase*>& records) {
  // Which rows go is judged while every listed row is alive: a listed row under another
  // listed row is freed with it, so only the topmost of each branch is removed.
  std::set<const CMyReportRecordBase*> listed;
  for (CMyReportRecordBase* record : records)
    if (record && record->GetGrid() == this && !record->footer_) listed.insert(record);
  // Listed rows are counted per branch, so a top row A with a listed child B, plus a listed top
  // row C, gives {A: 2, C: 1}, and 3 is returned.
  std::map<const CMyReportRecordBase*, int> branches;  // topmost listed row: listed rows in it
  for (const CMyReportRecordBase* record : listed) {
    const CMyReportRecordBase* top = record;
    for (const CMyReportRecordBase* p = record->parent_; p; p = p->parent_)
      if (listed.count(p)) top = p;
    ++branches[top];
  }
  // Nothing listed belongs to this grid: the rows are left alone.
  if (branches.empty()) return 0;
  ClearRowIndexes();
  rows_.clear();
  rowsShownBy_ = nullptr;
  // One pass over each owning list: many rows leave without moving the rest once per row.
  std::set<CMyReportRecordBase*> parents;
  bool topLevel = false;
  for (const auto& branch : branches) {
    const CMyReportRecordBase* top = branch.first;
    if (top->parent_)
      parents.insert(top->parent_);
    else
      topLevel = true;
  }
  int removed = 0;
  // Removes, in one pass over an owning list, each row that tops a branch, and adds that branch's
  // listed count to removed.
  const auto drop = [&](std::vector<std::unique_ptr<CMyReportRecordBase>>& owner) {
    owner.erase(std::remove_if(owner.begin(), owner.end(),
                               [&](const auto& p) {
                                 auto found = branches.find(p.get());
                                 if (found == branches.end()) return false;
                                 removed += found->second;
                                 return true;
                               }),
                owner.end());
  };
  for (CMyReportRecordBase* parent : parents) drop(parent->children_);
  if (topLevel) drop(records_);
  Populate();
  return removed;
}

namespace {
// Depth-first search, parent before children, returning the first record with the id.
CMyReportRecordBase* FindInBranch(CMyReportRecordBase* record, uint64_t id) {
  if (record->GetRecordId() == id) return record;
  for (int i = 0; i < record->GetChildCount(); ++i)
    if (CMyReportRecordBase* found = FindInBranch(record->GetChild(i), id)) return found;
  return nullptr;
}
}  // namespace

CMyReportRecordBase* CMyReportCtrl::FindRecordById(uint64_t id) const {
  // Only the top-level records and their subtrees are searched, in order; footers are not.
  for (const auto& record : records_)
    if (CMyReportRecordBase* found = FindInBranch(record.get(), id)) return found;
  return nullptr;
}

CMyReportRecordBase* CMyReportCtrl::GetRecord(int index) const {
  if (index < 0 || index >= GetRecordCount()) return nullptr;
  return records_[static_cast<size_t>(index)].get();
}

// Change marks and the focus go with the records, since they refer to rows that no longer exist;
// footers stay unless `footers` is true. The view is told even when no rows are left.
void CMyReportCtrl::ResetContent(bool footers) {
  rows_.clear();
  changedRows_.clear();
  changedItems_.clear();
  rowChanged_.clear();
  records_.clear();
  if (footers) footers_.clear();
  focusedRow_ = -1;
  NotifyRowsChanged();
}

// Footers never enter rows_; footer_ makes RemoveRecord refuse them and turns their change notes
// into footersChanged_.
CMyReportRecordBase* CMyReportCtrl::AddFooterRecord(std::unique_ptr<CMyReportRecordBase> record) {
  if (!record) return nullptr;
  record->AttachTo(this, nullptr);
  record->footer_ = true;
  footers_.push_back(std::move(record));
  footersChanged_ = true;
  NotifyRowsChanged();
  return footers_.back().get();
}

CMyReportRecordBase* CMyReportCtrl::GetFooterRecord(int index) const {
  if (index < 0 || index >= GetFooterRecordCount()) return nullptr;
  return footers_[static_cast<size_t>(index)].get();
}

void CMyReportCtrl::ClearRowIndexes() {
  // A row index of -1 marks a record as not shown; NoteItemChanged ignores such records.
  for (CMyReportRecordBase* r : rows_) r->rowIndex_ = -1;
}

void CMyReportCtrl::SortRecords(std::vector<CMyReportRecordBase*>& list) const {
  // Without a valid sort column, the list keeps its order.
  const ReportColumn* col = GetColumn(sortColumn_);
  if (!col) return;
  const int item = col->itemIndex;
  const COptionList* options = &col->editOptions.constraints;
  const bool ascending = sortAscending_;
  // Each row's cell of the column is looked up once; a row whose items are not made yet lends
  // a cell made alone, so sorting a long list does not make every row's items.
  struct Keyed {
    CMyReportRecordBase* record;
    const CMyReportRecordItem* cell;
  };
  // Cells made for records without items are owned here until sorting ends; keyed points into
  // them.
  std::vector<std::unique_ptr<CMyReportRecordItem>> lent(list.size());
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    keyed.push_back({list[i], list[i]->PeekItem(item, &lent[i])});
  // A stable sort keeps equal rows in their input order. A row with no cell compares as smaller (0
  // - 1 = -1), so it comes first when ascending and last when descending.
  std::stable_sort(keyed.begin(), keyed.end(), [options, ascending](const Keyed& a, const Keyed& b) {
    int c;
    if (!a.cell || !b.cell)
      c = (a.cell ? 1 : 0) - (b.cell ? 1 : 0);
    else
      c = a.cell->Compare(*b.cell, options);
    return ascending ? c < 0 : c > 0;
  });
  for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].record;
}

// Hidden records are skipped together with their children, and each level is sorted on its own.
// Top rows A (expanded, with A1 and A2) and B give rows A, A1, A2, B with indexes 0 to 3.
void CMyReportCtrl::AppendShown(std::vector<CMyReportRecordBase*>& list) {
  std::vector<CMyReportRecordBase*> level;
  level.reserve(list.size());
  for (CMyReportRecordBase* r : list)
    if (r->visible_) level.push_back(r);
  SortRecords(level);
  for (CMyReportRecordBase* r : level) {
    r->rowIndex_ = static_cast<int>(rows_.size());
    rows_.push_back(r);
    if (r->expanded_ && !r->children_.empty()) {
      std::vector<CMyReportRecordBase*> kids;
      kids.reserve(r->children_.size());
      for (auto& c : r->children_) kids.push_back(c.get());
      AppendShown(kids);
    }
  }
}

void CMyReportCtrl::Populate() {
  // The focus follows the record, not the index: it is taken before the rebuild and found again
  // through its new rowIndex_, or becomes -1 when the record is no longer shown.
  CMyReportRecordBase* focused = GetRowRecord(focusedRow_);
  ClearRowIndexes();
  std::vector<CMyReportRecordBase*> before;
  before.swap(rows_);
  std::vector<CMyReportRecordBase*> top;
  top.reserve(records_.size());
  for (auto& r : records_) top.push_back(r.get());
  rows_.reserve(records_.size());
  AppendShown(top);
  focusedRow_ = focused ? focused->rowIndex_ : -1;
  if (view_ != nullptr && rowsShownBy_ == view_ && rows_ == before &&
      sortShown_ == std::make_pair(sortColumn_, sortAscending_)) {
    // The same rows in the same order and the same sort: the view keeps its layout, and only
    // the rows whose values changed are drawn again.
    if (HasChangedRows()) RedrawControl();
    return;
  }
  changedRows_.clear();
  changedItems_.clear();
  // A new layout starts with no change marks, sized to the new row count.
  rowChanged_.assign(rows_.size(), 0);
  NotifyRowsChanged();
}

void CMyReportCtrl::NotifyRowsChanged() {
  // Records which view and which sort were last shown, for Populate to compare.
  rowsShownBy_ = view_;
  sortShown_ = {sortColumn_, sortAscending_};
  NotifyView(&IReportView::OnRowsChanged);
}

CMyReportRecordBase* CMyReportCtrl::GetRowRecord(int row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return rows_[static_cast<size_t>(row)];
}

int CMyReportCtrl::GetRowDepth(int row) const {
  CMyReportRecordBase* r = GetRowRecord(row);
  return r ? r->GetDepth() : 0;
}

void CMyReportCtrl::SetSortColumn(int column, bool ascending) {
  // An invalid column means unsorted (-1); the rows are not rebuilt until Populate.
  sortColumn_ = GetColumn(column) ? column : -1;
  sortAscending_ = ascending;
}

void CMyReportCtrl::SetExpanded(CMyReportRecordBase* record, bool expanded) {
  // Records of another grid and unchanged states are ignored.
  if (!record || record->GetGrid() != this || record->expanded_ == expanded) return;
  record->expanded_ = expanded;
  Populate();
}

// ---- selection

std::vector<CMyReportRecordBase*> CMyReportCtrl::GetSelectedRecords() const {
  std::vector<CMyReportRecordBase*> out;
  for (CMyReportRecordBase* r : rows_)
    if (r->selected_) out.push_back(r);
  return out;
}

// All other selected rows are cleared unless `extend` is true, and an invalid row sets the focus
// to -1. Each row whose selection flips is marked for drawing, and the owner gets one notice if
// the focus or any selection changed.
void CMyReportCtrl::SelectRow(int row, bool extend) {
  CMyReportRecordBase* rec = GetRowRecord(row);
  bool changed = focusedRow_ != row;
  if (!extend) {
    for (CMyReportRecordBase* r : rows_) {
      if (r->selected_ && r != rec) {
        r->selected_ = false;
        changed = true;
        NoteRecordChanged(r);
      }
    }
  }
  if (rec && !rec->selected_) {
    rec->selected_ = true;
    changed = true;
    NoteRecordChanged(rec);
  }
  focusedRow_ = rec ? row : -1;
  if (changed) {
    ReportNotify nm = MakeNotify(REPORT_NM_SELCHANGED, focusedRow_, -1);
    SendNotify(nm);
  }
}

void CMyReportCtrl::ClearSelection() {
  // The selection is dropped without notifying the owner or marking rows; the whole control is
  // drawn again instead.
  for (CMyReportRecordBase* r : rows_) r->selected_ = false;
  focusedRow_ = -1;
  RedrawControl();
}

// ---- changed rows

namespace {
// Row mark values: 0 is unchanged, kRowSomeItems lists cells in changedItems_, and kRowWhole
// redraws the row.
constexpr uint8_t kRowSomeItems = 1;
constexpr uint8_t kRowWhole = 2;
}  // namespace

void CMyReportCtrl::NoteRecordChanged(CMyReportRecordBase* record) {
  NoteItemChanged(record, -1);
}

// A row enters changedRows_ once, on its first note, and once marked whole it takes no further
// item notes. Items 2 then 5 on row 7 give changedRows_ [7] and changedItems_ (7,2), (7,5); a
// later whole note turns the row whole and TakeChangedCells then skips those items.
void CMyReportCtrl::NoteItemChanged(CMyReportRecordBase* record, int item) {
  if (record->footer_) {
    footersChanged_ = true;
    return;
  }
  int row = record->rowIndex_;
  // Records not shown, or rows outside the tracked size, are not marked.
  if (row < 0 || row >= static_cast<int>(rowChanged_.size())) return;
  uint8_t& state = rowChanged_[static_cast<size_t>(row)];
  if (state == kRowWhole) return;
  if (state == 0) changedRows_.push_back(row);
  if (item < 0) {
    state = kRowWhole;
    return;
  }
  state = kRowSomeItems;
  changedItems_.emplace_back(row, item);
}

void CMyReportCtrl::RedrawControl() { NotifyView(&IReportView::OnRedrawRequested); }

// All marks are cleared, including those outside first..last; only rows in that range come back,
// sorted ascending.
std::vector<int> CMyReportCtrl::TakeChangedRows(int first, int last) {
  std::vector<int> out;
  for (int row : changedRows_) {
    rowChanged_[static_cast<size_t>(row)] = 0;
    if (row >= first && row <= last) out.push_back(row);
  }
  changedRows_.clear();
  changedItems_.clear();
  std::sort(out.begin(), out.end());
  return out;
}

// Whole rows come back as (row, -1) and partly changed rows as their cells, sorted, with a cell
// noted twice given once. As with TakeChangedRows, marks outside the range are dropped.
std::vector<std::pair<int, int>> CMyReportCtrl::TakeChangedCells(int first, int last) {
  std::vector<std::pair<int, int>> out;
  for (int row : changedRows_)
    if (row >= first && row <= last && rowChanged_[static_cast<size_t>(row)] == kRowWhole)
      out.emplace_back(row, -1);
  for (const auto& cell : changedItems_)
    if (cell.first >= first && cell.first <= last &&
        rowChanged_[static_cast<size_t>(cell.first)] == kRowSomeItems)
      out.push_back(cell);
  for (int row : changedRows_) rowChanged_[static_cast<size_t>(row)] = 0;
  changedRows_.clear();
  changedItems_.clear();
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool CMyReportCtrl::TakeFootersChanged() {
  // Reads the flag and resets it, so each footer change is reported once.
  bool changed = footersChanged_;
  footersChanged_ = false;
  return changed;
}

// ---- owner

LRESULT CMyReportCtrl::SendNotify(ReportNotify& nm) { return notify_ ? notify_(nm) : 0; }

// An out-of-range row gives row -1 with no record, and an out-of-range column gives -1.
ReportNotify CMyReportCtrl::MakeNotify(int code, int row, int column) const {
  ReportNotify nm;
  nm.code = code;
  nm.ctrlId = ctrlId_;
  nm.grid = const_cast<CMyReportCtrl*>(this);
  nm.record = GetRowRecord(row);
  nm.row = nm.record ? row : -1;
  nm.column = GetColumn(column) ? column : -1;
  return nm;
}

// ---- user actions

CMyReportRecordItem* CMyReportCtrl::GetCell(int row, int column) const {
  // A view column reaches its record item through the column's itemIndex.
  CMyReportRecordBase* rec = GetRowRecord(row);
  const ReportColumn* col = GetColumn(column);
  if (!rec || !col) return nullptr;
  return rec->GetItem(col->itemIndex);
}

bool CMyReportCtrl::OnRequestEdit(int row, int column) {
  CMyReportRecordItem* item = GetCell(row, column);
  // GetCell has already checked the column index; both the cell and its column must be editable.
  // The owner can then veto by setting cancel.
  if (!item || !item->editable || !columns_[static_cast<size_t>(column)].editable) return false;
  ReportNotify nm = MakeNotify(REPORT_NM_REQUESTEDIT, row, column);
  SendNotify(nm);
  return !nm.cancel;
}

namespace {

// A number as the user typed it: blanks, thousands separators and the format's own text
// around it are allowed ("1,200", "12.5%", "K1.5").
bool ParseEditedNumber(std::wstring_view text, const CMyReportRecordItemNumber& item,
                       double* value) {
  // Commas and all blanks are removed first, so "1,200" becomes "1200".
  std::wstring s;
  for (wchar_t c : text)
    if (c != L',' && !std::iswspace(c)) s.push_back(c);
  auto strip = [](std::wstring_view part) {
    std::wstring p;
    for (wchar_t c : part)
      if (!std::iswspace(c)) p.push_back(c);
    return p;
  };
  std::wstring prefix = strip(item.prefix.str()), suffix = strip(item.suffix.str());
  // The format's output for 0 shows its literal text: for a format giving "0.0%", a is 0 and b is
  // 2, so "%" joins the suffix, and "12.5 %" parses as 12.5.
  std::wstring formatted = item.format.Format(0);
  // Literal text of the format itself: everything that is not part of a number.
  size_t a = formatted.find_first_of(L"-0123456789");
  size_t b = formatted.find_last_of(L"0123456789");
  if (a != std::wstring::npos) {
    prefix += strip(std::wstring_view(formatted).substr(0, a));
    suffix = strip(std::wstring_view(formatted).substr(b + 1)) + suffix;
  }
  // At most one prefix and one suffix are removed.
  if (!prefix.empty() && s.compare(0, prefix.size(), prefix) == 0) s.erase(0, prefix.size());
  if (!suffix.empty() && s.size() >= suffix.size() &&
      s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
    s.erase(s.size() - suffix.size());
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  double v = std::wcstod(s.c_str(), &end);
  // wcstod must consume the whole rest, and v != v rejects NaN.
  if (!end || *end != 0 || v != v) return false;
  *value = v;
  return true;
}

}  // namespace

void CMyReportCtrl::UserChangedCell(int row, int column) {
  // Marks the record modified and its whole row changed, tells the owner of the new value, then
  // redraws.
  CMyReportRecordBase* rec = GetRowRecord(row);
  rec->SetModified(true);
  NoteRecordChanged(rec);
  ReportNotify nm = MakeNotify(REPORT_NM_VALUECHANGED, row, column);
  SendNotify(nm);
  RedrawControl();
}

// Returns false when the text is rejected, leaving the value unchanged. Accepted text returns
// true, and the owner is notified only when the value actually changed.
bool CMyReportCtrl::OnCommitEdit(int row, int column, std::wstring_view text) {
  CMyReportRecordItem* item = GetCell(row, column);
  if (!item) return false;
  const ReportColumn& col = columns_[static_cast<size_t>(column)];
  bool changed = false;
  switch (item->Kind()) {
    case ReportItemKind::Text: {
      auto* t = static_cast<CMyReportRecordItemText*>(item);
      changed = t->text != text;
      t->text = std::wstring(text);
      break;
    }
    case ReportItemKind::Number: {
      auto* n = static_cast<CMyReportRecordItemNumber*>(item);
      double v = 0;
      if (!ParseEditedNumber(text, *n, &v)) return false;
      changed = n->value != v;
      n->value = v;
      break;
    }
    case ReportItemKind::Options: {
      auto* o = static_cast<CMyRecItemOptions*>(item);
      int64_t v = 0;
      // A label in the column's option list is tried first; a plain number is accepted only when
      // the column allows free edits.
      if (!col.editOptions.constraints.FindValue(text, &v) &&
          !(col.editOptions.allowEdit && ParseDecimalInt64(text, &v)))
        return false;
      changed = o->value != v;
      o->value = v;
      break;
    }
    case ReportItemKind::Date:
    case ReportItemKind::Time: {
      auto* d = static_cast<CMyReportRecordItemDateTime*>(item);
      SYSTEMTIME t{};
      bool blank = true;
      for (wchar_t c : text) blank = blank && std::iswspace(c);
      // Text made only of blanks commits an all-zero time value instead of being parsed.
      if (!blank && !d->ParseCaption(text, &t)) return false;
      if (d->Kind() == ReportItemKind::Time && !blank) {
        // A time cell keeps the date it had.
        t.wYear = d->value.wYear;
        t.wMonth = d->value.wMonth;
        t.wDay = d->value.wDay;
      }
      // The old value is compared with a temporary cell built from the new one, in the same kind
      // and format.
      changed = d->Compare(CMyReportRecordItemDateTime(d->Kind(), t, d->format), nullptr) != 0;
      d->value = t;
      break;
    }
    case ReportItemKind::Check:
      // Check cells change through OnToggleCheck, not through text.
      return false;
  }
  if (!changed) return true;
  UserChangedCell(row, column);
  return true;
}

bool CMyReportCtrl::OnCommitOption(int row, int column, int optionIndex) {
  const ReportColumn* col = GetColumn(column);
  // The option index is checked against this column's list, and the cell must be an options cell.
  if (!col || optionIndex < 0 ||
      optionIndex >= static_cast<int>(col->editOptions.constraints.Size()))
    return false;
  CMyReportRecordItem* item = GetCell(row, column);
  if (!item || item->Kind() != ReportItemKind::Options) return false;
  // Labels may repeat; the index decides the value.
  auto* o = static_cast<CMyRecItemOptions*>(item);
  int64_t v = col->editOptions.constraints.At(static_cast<size_t>(optionIndex)).value;
  // Choosing the current value returns true without notifying the owner.
  if (o->value == v) return true;
  o->value = v;
  UserChangedCell(row, column);
  return true;
}

bool CMyReportCtrl::OnToggleCheck(int row, int column) {
  CMyReportRecordItem* item = GetCell(row, column);
  if (!item || item->Kind() != ReportItemKind::Check) return false;
  // The owner may cancel the toggle through REPORT_NM_REQUESTEDIT.
  if (!OnRequestEdit(row, column)) return false;
  auto* c = static_cast<CMyReportRecordItemCheck*>(item);
  c->checked = !c->checked;
  CMyReportRecordBase* rec = GetRowRecord(row);
  rec->SetModified(true);
  NoteRecordChanged(rec);
  // The id is taken before the owner is told, so that it can be compared after the owner returns.
  const uint64_t recordId = rec->GetRecordId();
  ReportNotify checked = MakeNotify(REPORT_NM_CHECKED, row, column);
  SendNotify(checked);
  // The owner may have asked the user (a message box lets the window's messages run), and the
  // rows may have been rebuilt meanwhile: the value change is told only of the same row.
  const CMyReportRecordBase* now = GetRowRecord(row);
  if (now && now->GetRecordId() == recordId) {
    ReportNotify value = MakeNotify(REPORT_NM_VALUECHANGED, row, column);
    SendNotify(value);
  }
  RedrawControl();
  return true;
}

bool CMyReportCtrl::OnToggleFooterCheck(int footerIndex, int column) {
  CMyReportRecordBase* rec = GetFooterRecord(footerIndex);
  const ReportColumn* col = GetColumn(column);
  // Footer checks need both the column and the item editable; the owner is not asked first.
  if (!rec || !col || !col->editable) return false;
  CMyReportRecordItem* item = rec->GetItem(col->itemIndex);
  if (!item || item->Kind() != ReportItemKind::Check || !item->editable) return false;
  auto* c = static_cast<CMyReportRecordItemCheck*>(item);
  c->checked = !c->checked;
  // With row -1 MakeNotify gives no record, so the footer record and index are set here.
  ReportNotify nm = MakeNotify(REPORT_NM_CHECKED, -1, column);
  nm.record = rec;
  nm.footer = true;
  nm.footerIndex = footerIndex;
  SendNotify(nm);
  footersChanged_ = true;
  RedrawControl();
  return true;
}

bool CMyReportCtrl::OnCellButton(int row, int column, int buttonIndex) {
  CMyReportRecordItem* item = GetCell(row, column);
  if (!item || buttonIndex < 0 || buttonIndex >= static_cast<int>(item->buttons.size()))
    return false;
  const ReportCellButton& b = item->buttons[static_cast<size_t>(buttonIndex)];
  // A button whose state is 0 sends nothing and returns false.
  if (b.state == 0) return false;
  ReportNotify nm = MakeNotify(REPORT_NM_ITEMBUTTONCLICK, row, column);
  nm.buttonId = b.id;
  SendNotify(nm);
  return true;
}

void CMyReportCtrl::OnToggleExpand(int row) {
  CMyReportRecordBase* rec = GetRowRecord(row);
  // Rows without children ignore the toggle.
  if (rec && rec->GetChildCount() > 0) SetExpanded(rec, !rec->IsExpanded());
}

void CMyReportCtrl::OnRightClick(int row, int column, POINT pt) {
  CMyReportRecordBase* rec = GetRowRecord(row);
  // A click on an unselected row selects it through SelectRow before the owner is told, so the
  // selection includes the clicked row while the owner handles the click.
  if (rec && !rec->IsSelected()) SelectRow(row);
  ReportNotify nm = MakeNotify(NM_RCLICK, row, column);
  nm.pt = pt;
  SendNotify(nm);
}

void CMyReportCtrl::OnBodyRightClick(POINT pt) {
  ReportNotify nm = MakeNotify(REPORT_NM_BODY_RCLICK, -1, -1);
  nm.pt = pt;
  SendNotify(nm);
}

void CMyReportCtrl::OnDoubleClick(int row, int column, POINT pt) {
  ReportNotify nm = MakeNotify(NM_DBLCLK, row, column);
  nm.pt = pt;
  SendNotify(nm);
}

void CMyReportCtrl::OnHeaderClick(int column) {
  const ReportColumn* col = GetColumn(column);
  if (!col || !col->sortable) return;
  // Clicking the sort column again reverses its order, and another column starts ascending.
  bool ascending = sortColumn_ == column ? !sortAscending_ : true;
  SetSortColumn(column, ascending);
  // The rows are rebuilt in the new order before the owner hears of the sort.
  Populate();
  ReportNotify nm = MakeNotify(REPORT_NM_SORTCHANGED, -1, column);
  SendNotify(nm);
}

void CMyReportCtrl::OnHeaderRightClick(int column, POINT pt) {
  ReportNotify nm = MakeNotify(REPORT_NM_HEADER_RCLICK, -1, column);
  nm.pt = pt;
  SendNotify(nm);
}

void CMyReportCtrl::OnColumnResized(int column, int width) {
  ReportColumn* col = GetColumn(column);
  // Unlike SetColumnWidth, the view is not told; only the owner gets REPORT_NM_COLUMNCHANGED, even
  // when the width is unchanged.
  if (!col || width < 0) return;
  col->width = width;
  ReportNotify nm = MakeNotify(REPORT_NM_COLUMNCHANGED, -1, column);
  SendNotify(nm);
}

}  // namespace orv::ui

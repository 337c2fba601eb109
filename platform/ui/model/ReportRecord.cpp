/*
 * Implements the row. Each row gets a process-wide id when made, owns its items and child rows,
 * and may put off building its items until they are first needed. Every item read, write or add
 * goes through GetItem or AddItem, which first run MakeItemsNow, so a late row's MakeItems runs
 * before anything touches its items. PeekItem is the one way around that: it uses a lone item when
 * the row offers one. Typed setters change a value only when it differs, then report the item to
 * the grid through InvalidateItem; that does nothing until AttachTo has given the row a grid.
 */
#include "platform/ui/model/ReportRecord.h"

#include <atomic>

#include "platform/ui/model/ReportCtrl.h"

namespace orv::ui {

namespace {
// Rows are made on any thread (a worker may build the rows it hands over).
std::atomic<uint64_t> g_lastRecordId{0};
}  // namespace

// The counter starts at 0 and is pre-incremented, so the first row gets id 1 and no row is given
// 0; being atomic, rows made on different threads still get distinct ids.
CMyReportRecordBase::CMyReportRecordBase() : recordId_(++g_lastRecordId) {}
CMyReportRecordBase::~CMyReportRecordBase() = default;

void CMyReportRecordBase::MakeItemsNow() const {
  if (!itemsLate_) return;
  // Cleared first: MakeItems adds its items through AddItem, which comes back here.
  auto* self = const_cast<CMyReportRecordBase*>(this);
  self->itemsLate_ = false;
  // Because the flag is already clear, MakeItems runs at most once per row, and any GetItem or
  // AddItem it calls sees the items added so far instead of starting it again.
  self->MakeItems();
}

// By default no lone item is offered, so PeekItem falls through to GetItem, which makes the whole
// row's items.
std::unique_ptr<CMyReportRecordItem> CMyReportRecordBase::MakeLoneItem(int) const {
  return nullptr;
}

// The scratch owns the lone item, so the caller must keep it alive while using the returned
// pointer. With no scratch, or once the items exist, the row's own item is returned and the
// scratch is left untouched.
const CMyReportRecordItem* CMyReportRecordBase::PeekItem(
    int index, std::unique_ptr<CMyReportRecordItem>* scratch) const {
  if (itemsLate_ && scratch) {
    *scratch = MakeLoneItem(index);
    if (*scratch) return scratch->get();
  }
  return GetItem(index);
}

CMyReportRecordItem* CMyReportRecordBase::AddItem(std::unique_ptr<CMyReportRecordItem> item) {
  // Making the late items first keeps item n in column n. For example, if MakeItems adds three
  // items, an outside AddItem first triggers those three at indexes 0 to 2, and the new item lands
  // at 3.
  MakeItemsNow();
  items_.push_back(std::move(item));
  return items_.back().get();
}

CMyReportRecordItemText* CMyReportRecordBase::AddText(std::wstring text) {
  // The raw pointer is taken before ownership moves into AddItem. It stays valid for as long as
  // the row owns the item; the other Add helpers below follow the same pattern.
  auto* item = new CMyReportRecordItemText(std::move(text));
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyReportRecordItemNumber* CMyReportRecordBase::AddNumber(double value, std::string_view format) {
  auto* item = new CMyReportRecordItemNumber(value, format);
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyReportRecordItemCheck* CMyReportRecordBase::AddCheck(bool checked) {
  auto* item = new CMyReportRecordItemCheck(checked);
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyRecItemOptions* CMyReportRecordBase::AddOptions(int64_t value) {
  auto* item = new CMyRecItemOptions(value);
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyReportRecordItemDateTime* CMyReportRecordBase::AddDate(const SYSTEMTIME& value,
                                                          std::string format) {
  auto* item = new CMyReportRecordItemDateTime(ReportItemKind::Date, value, std::move(format));
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyReportRecordItemDateTime* CMyReportRecordBase::AddTime(const SYSTEMTIME& value,
                                                          std::string format) {
  auto* item = new CMyReportRecordItemDateTime(ReportItemKind::Time, value, std::move(format));
  AddItem(std::unique_ptr<CMyReportRecordItem>(item));
  return item;
}

CMyReportRecordItem* CMyReportRecordBase::GetItem(int index) const {
  MakeItemsNow();
  // A negative or too-large index answers null rather than failing, which is what makes the
  // setters answer false for missing items.
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

template <class T>
T* CMyReportRecordBase::ItemAs(int index, ReportItemKind kind) const {
  CMyReportRecordItem* item = GetItem(index);
  // The kind is checked before the static_cast, so a getter or setter used on another kind of item
  // sees null instead of a wrong cast.
  if (!item || item->Kind() != kind) return nullptr;
  return static_cast<T*>(item);
}

double CMyReportRecordBase::GetNumberValue(int index) const {
  auto* item = ItemAs<CMyReportRecordItemNumber>(index, ReportItemKind::Number);
  return item ? item->value : 0.0;
}

bool CMyReportRecordBase::SetNumberValue(int index, double value) {
  auto* item = ItemAs<CMyReportRecordItemNumber>(index, ReportItemKind::Number);
  if (!item) return false;
  if (item->value != value) {
    item->value = value;
    InvalidateItem(index);
  }
  return true;
}

std::wstring CMyReportRecordBase::GetTextValue(int index) const {
  auto* item = ItemAs<CMyReportRecordItemText>(index, ReportItemKind::Text);
  if (item) return item->text;
  // For a non-text item the shown caption is returned instead, for example a number item's
  // formatted text. A missing item yields an empty string through GetItemCaption.
  return GetItemCaption(index);
}

bool CMyReportRecordBase::SetTextValue(int index, std::wstring_view text) {
  auto* item = ItemAs<CMyReportRecordItemText>(index, ReportItemKind::Text);
  if (!item) return false;
  if (item->text != text) {
    item->text = std::wstring(text);
    InvalidateItem(index);
  }
  return true;
}

int64_t CMyReportRecordBase::GetOptionsValue(int index) const {
  auto* item = ItemAs<CMyRecItemOptions>(index, ReportItemKind::Options);
  return item ? item->value : 0;
}

bool CMyReportRecordBase::SetOptionsValue(int index, int64_t value) {
  auto* item = ItemAs<CMyRecItemOptions>(index, ReportItemKind::Options);
  if (!item) return false;
  if (item->value != value) {
    item->value = value;
    InvalidateItem(index);
  }
  return true;
}

bool CMyReportRecordBase::GetCheckValue(int index) const {
  auto* item = ItemAs<CMyReportRecordItemCheck>(index, ReportItemKind::Check);
  return item && item->checked;
}

bool CMyReportRecordBase::SetCheckValue(int index, bool checked) {
  auto* item = ItemAs<CMyReportRecordItemCheck>(index, ReportItemKind::Check);
  if (!item) return false;
  if (item->checked != checked) {
    item->checked = checked;
    InvalidateItem(index);
  }
  return true;
}

SYSTEMTIME CMyReportRecordBase::GetTimeValue(int index) const {
  // A dynamic_cast is used here rather than a kind check, so both Date and Time items, which share
  // this class, are read and written by these two methods.
  auto* item = dynamic_cast<CMyReportRecordItemDateTime*>(GetItem(index));
  // A missing or non-date item answers an all-zero SYSTEMTIME.
  return item ? item->value : SYSTEMTIME{};
}

bool CMyReportRecordBase::SetTimeValue(int index, const SYSTEMTIME& value) {
  auto* item = dynamic_cast<CMyReportRecordItemDateTime*>(GetItem(index));
  if (!item) return false;
  // All eight fields are compared, so a difference in any of them, even only the milliseconds or
  // the day of the week, counts as a change.
  const SYSTEMTIME& old = item->value;
  // The rows set their times on every quote pass: an unchanged time is not redrawn.
  if (old.wYear != value.wYear || old.wMonth != value.wMonth || old.wDay != value.wDay ||
      old.wDayOfWeek != value.wDayOfWeek || old.wHour != value.wHour ||
      old.wMinute != value.wMinute || old.wSecond != value.wSecond ||
      old.wMilliseconds != value.wMilliseconds) {
    item->value = value;
    InvalidateItem(index);
  }
  return true;
}

bool CMyReportRecordBase::SetItemTextColor(int index, COLORREF color) {
  CMyReportRecordItem* item = GetItem(index);
  if (!item) return false;
  if (item->textColor != color) {
    item->textColor = color;
    InvalidateItem(index);
  }
  return true;
}

bool CMyReportRecordBase::SetItemBackColor(int index, COLORREF color) {
  CMyReportRecordItem* item = GetItem(index);
  if (!item) return false;
  if (item->backColor != color) {
    item->backColor = color;
    InvalidateItem(index);
  }
  return true;
}

bool CMyReportRecordBase::SetItemEditable(int index, bool editable) {
  CMyReportRecordItem* item = GetItem(index);
  if (!item) return false;
  // Unlike the colour setters, this does not mark the item for redraw, and it answers true even
  // when nothing changed.
  item->editable = editable;
  return true;
}

std::wstring CMyReportRecordBase::GetItemCaption(int index) const {
  CMyReportRecordItem* item = GetItem(index);
  if (!item) return {};
  const COptionList* options = nullptr;
  // Option items need their column's option list to turn a value into a label. A row without a
  // grid, or a column not shown in the grid, passes null instead.
  if (CMyReportCtrl* grid = GetGrid()) {
    if (const ReportColumn* col = grid->FindColumnByItem(index))
      options = &col->editOptions.constraints;
  }
  return item->GetCaption(options);
}

CMyReportRecordBase* CMyReportRecordBase::AddChild(std::unique_ptr<CMyReportRecordBase> child) {
  if (!child) return nullptr;
  // AttachTo runs before the push, so the whole subtree gets this row's grid. If this row has no
  // grid yet, the children get null and receive the grid later, when AttachTo reaches this row.
  child->AttachTo(GetGrid(), this);
  children_.push_back(std::move(child));
  return children_.back().get();
}

CMyReportRecordBase* CMyReportRecordBase::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

int CMyReportRecordBase::GetDepth() const {
  int depth = 0;
  // The count is the number of parents above the row: 0 for a top-level row, 1 for a child, 2 for
  // a grandchild.
  for (const CMyReportRecordBase* p = parent_; p; p = p->parent_) ++depth;
  return depth;
}

CMyReportCtrl* CMyReportRecordBase::GetGrid() const { return grid_; }

void CMyReportRecordBase::Invalidate() {
  // A change made before the row joins a grid is not recorded; the grid draws the row fresh once
  // it is shown.
  if (grid_) grid_->NoteRecordChanged(this);
}

void CMyReportRecordBase::InvalidateItem(int index) {
  if (grid_) grid_->NoteItemChanged(this, index);
}

void CMyReportRecordBase::AttachTo(CMyReportCtrl* grid, CMyReportRecordBase* parent) {
  grid_ = grid;
  parent_ = parent;
  // The recursion gives every descendant the same grid and sets each one's parent to its own
  // direct parent.
  for (auto& child : children_) child->AttachTo(grid, this);
}

}  // namespace orv::ui

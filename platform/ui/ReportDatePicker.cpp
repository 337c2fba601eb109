/*
 * Opens a calendar popup under a report grid's date cell and writes the chosen day back into that
 * cell as year-month-day text. At most one popup is tracked, in g_open: opening a new one closes
 * the previous one, and both Close and the destructor clear the pointer. The popup keeps the
 * record's id, not the record pointer, and passes it with the column to CommitCellText.
 * PickReportDate and CloseReportDatePicker act on the open popup from outside, as Enter or Escape
 * would.
 */
#include "platform/ui/ReportDatePicker.h"

#include <wx/calctrl.h>
#include <wx/grid.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportItems.h"
#include "platform/ui/model/ReportRecord.h"

namespace orv::ui {

namespace {

class DatePopup;
// The popup now shown, or null; it is cleared before the popup goes, so it never points at a
// destroyed popup.
DatePopup* g_open = nullptr;

class DatePopup : public wxPopupTransientWindow {
 public:
  DatePopup(wxWindow* parent, CMyReportCtrl& model, CMyReportRecordBase* record, int column,
            const wxDateTime& day)
      : wxPopupTransientWindow(parent, wxBORDER_SIMPLE),
        model_(&model),
        recordId_(record->GetRecordId()),
        column_(column) {
    calendar_ = new wxCalendarCtrl(this, wxID_ANY, day);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(calendar_, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    calendar_->Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) { Pick(); });
    calendar_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_ESCAPE)
        Close();
      else if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER)
        Pick();
      else
        e.Skip();
    });
  }
  ~DatePopup() override {
    if (g_open == this) g_open = nullptr;
  }

  wxCalendarCtrl* Calendar() const { return calendar_; }

  // The chosen day into the cell, then the calendar goes.
  void Pick() {
    // closed_ makes a second pick (a double-click, then Enter) do nothing; the day is read before
    // Close, which destroys the calendar.
    if (closed_) return;
    const wxDateTime day = calendar_->GetDate();
    Close();
    Store(day);
  }
  // Ends the calendar once, without a change.
  void Close() {
    // A click outside (OnDismiss) and an explicit Close can both arrive; closed_ lets only the
    // first one act.
    if (closed_) return;
    closed_ = true;
    if (g_open == this) g_open = nullptr;
    if (IsShown()) Dismiss();
    Destroy();
  }

 protected:
  // A click outside.
  void OnDismiss() override { Close(); }

 private:
  void Store(const wxDateTime& day) {
    if (!day.IsValid()) return;
    wchar_t text[16];
    // wx numbers months from 0, so March (2) is written as 03; the ten characters and the
    // terminator fit in 16.
    std::swprintf(text, 16, L"%04d-%02d-%02d", day.GetYear(), static_cast<int>(day.GetMonth()) + 1,
                  day.GetDay());
    CommitCellText(*model_, recordId_, column_, text);
  }

  CMyReportCtrl* model_;
  uint64_t recordId_;
  int column_;
  wxCalendarCtrl* calendar_ = nullptr;
  bool closed_ = false;
};

}  // namespace

wxWindow* GfxShowReportCtrlDate(ReportGridWindow* grid, int row, int column) {
  if (!grid) return nullptr;
  CMyReportCtrl* model = grid->GetModel();
  wxGrid* body = grid->GetBodyGrid();
  if (!model || !body) return nullptr;
  CMyReportRecordBase* record = model->GetRowRecord(row);
  if (!record || !model->GetCell(row, column)) return nullptr;
  // Any popup already open is closed first, so g_open tracks only the new one.
  CloseReportDatePicker();
  wxDateTime day = wxDateTime::Today();
  // The calendar starts on the cell's stored day only when it is a date item with a year above 0,
  // a month from 1 to 12 and a day of at least 1; otherwise it starts on today.
  if (auto* date = dynamic_cast<CMyReportRecordItemDateTime*>(record->GetItem(column));
      date && date->value.wYear > 0 && date->value.wMonth >= 1 && date->value.wMonth <= 12 &&
      date->value.wDay >= 1)
    day.Set(date->value.wDay, static_cast<wxDateTime::Month>(date->value.wMonth - 1),
            static_cast<int>(date->value.wYear));
  auto* popup = new DatePopup(body, *model, record, column, day);
  g_open = popup;
  PopupUnderCell(popup, popup->Calendar(), body, row, column);
  return popup;
}

wxWindow* OpenReportDatePicker() { return g_open; }

bool PickReportDate(int year, int month, int day) {
  // The month is 1-based, as in the cell text; the answer is false when no calendar is open.
  if (!g_open) return false;
  g_open->Calendar()->SetDate(
      wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                 static_cast<wxDateTime::Month>(month - 1), year));
  g_open->Pick();
  return true;
}

void CloseReportDatePicker() {
  if (g_open) g_open->Close();
}

}  // namespace orv::ui

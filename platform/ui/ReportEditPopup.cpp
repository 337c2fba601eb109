/*
 * Shows a transient pop-up under a grid cell with a text box holding the cell's caption. Escape,
 * Enter (with Ctrl, or alone in a one-line box) and clicks outside all lead to Close, which stores
 * the text when asked and destroys the window. Storing goes through CommitCellText, so the owner
 * sees an edit request before the commit, or through the owner's EditPopupRow callbacks. g_open
 * points at the one open pop-up and is cleared both by Close and by the destructor.
 */
#include "platform/ui/ReportEditPopup.h"

#include <wx/grid.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>

#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportRecord.h"

namespace orv::ui {

namespace {

class EditPopup;
// The single open pop-up, or null; GfxShowReportCtrlEditPopup sets it and OpenReportEditPopup
// answers it.
EditPopup* g_open = nullptr;

class EditPopup : public wxPopupTransientWindow {
 public:
  EditPopup(wxWindow* parent, CMyReportCtrl& model, CMyReportRecordBase* record, int column,
            const std::wstring& text, int width, int height, int flags, EditPopupRow findRow)
      : wxPopupTransientWindow(parent, wxBORDER_SIMPLE),
        model_(&model),
        recordId_(record->GetRecordId()),
        column_(column),
        flags_(flags),
        shown_(text),
        findRow_(std::move(findRow)) {
    const bool singleLine = (flags & kEditPopupSingleLine) != 0;
    edit_ = new wxTextCtrl(this, wxID_ANY, wxString(text), wxDefaultPosition, wxSize(width, height),
                           singleLine ? wxTE_PROCESS_ENTER : wxTE_MULTILINE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(edit_, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    edit_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_ESCAPE) {
        Close(false);
      } else if ((e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) &&
                 (e.ControlDown() || (flags_ & kEditPopupSingleLine) != 0)) {
        Close(true);
      } else {
        e.Skip();
      }
    });
  }
  ~EditPopup() override {
    if (g_open == this) g_open = nullptr;
  }

  // Ends the pop-up once: stores the text when asked, then goes.
  void Close(bool store) {
    // Close can be reached more than once, for example from OnDismiss and from an explicit call;
    // the flag makes the text store and the window destroy only once.
    if (closed_) return;
    closed_ = true;
    if (g_open == this) g_open = nullptr;
    if (IsShown()) Dismiss();
    if (store) Store();
    Destroy();
  }

 protected:
  // A click outside.
  void OnDismiss() override { Close((flags_ & kEditPopupStoreOnClose) != 0); }

 private:
  void Store() {
    const std::wstring text = edit_->GetValue().ToStdWstring();
    // Without a find callback, the row is looked up by the id saved when the pop-up opened.
    if (!findRow_.find) {
      CommitCellText(*model_, recordId_, column_, text);
      return;
    }
    if (CMyReportRecordBase* row = findRow_.find()) {
      CommitCellText(*model_, row->GetRecordId(), column_, text);
    } else if (text != shown_ && findRow_.gone) {
      findRow_.gone(text);
    }
  }

  CMyReportCtrl* model_;
  uint64_t recordId_;
  int column_;
  int flags_;
  std::wstring shown_;  // the cell's text when the pop-up opened
  EditPopupRow findRow_;
  wxTextCtrl* edit_ = nullptr;
  bool closed_ = false;
};

}  // namespace

bool CommitCellText(CMyReportCtrl& model, uint64_t recordId, int column, const std::wstring& text) {
  CMyReportRecordBase* record = model.FindRecordById(recordId);
  const int row = model.GetRowIndex(record);
  // When the text already matches the caption, the owner is not asked at all; && means the commit
  // runs only if the edit request is granted.
  if (row < 0 || text == record->GetItemCaption(column)) return false;
  return model.OnRequestEdit(row, column) && model.OnCommitEdit(row, column, text);
}

void PopupUnderCell(wxPopupTransientWindow* popup, wxWindow* focus, wxGrid* body, int row,
                    int column) {
  const wxRect cell = body->CellToRect(row, column);
  int x = 0, y = 0;
  // The cell's bottom-left corner is turned into scrolled window coordinates, then into screen
  // coordinates; a zero size places the pop-up just below that point.
  body->CalcScrolledPosition(cell.x, cell.GetBottom(), &x, &y);
  popup->Position(body->GetGridWindow()->ClientToScreen(wxPoint(x, y)), wxSize(0, 0));
  popup->Popup(focus);
}

wxWindow* GfxShowReportCtrlEditPopup(ReportGridWindow* grid, int row, int column, int width,
                                     int height, int flags, EditPopupRow findRow) {
  if (!grid) return nullptr;
  CMyReportCtrl* model = grid->GetModel();
  wxGrid* body = grid->GetBodyGrid();
  if (!model || !body) return nullptr;
  CMyReportRecordBase* record = model->GetRowRecord(row);
  if (!record || !model->GetCell(row, column)) return nullptr;
  // Any earlier pop-up is closed without storing before the new one opens.
  CloseReportEditPopup(false);
  auto* popup = new EditPopup(body, *model, record, column, record->GetItemCaption(column),
                              width, height, flags, std::move(findRow));
  g_open = popup;
  // Focus goes to the text box, which is the pop-up's only child.
  PopupUnderCell(popup, popup->GetChildren().front(), body, row, column);
  return popup;
}

wxWindow* OpenReportEditPopup() { return g_open; }

void CloseReportEditPopup(bool store) {
  if (g_open) g_open->Close(store);
}

}  // namespace orv::ui

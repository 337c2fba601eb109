#pragma once
// The support library's cell edit pop-up: a small window under a grid cell with a multi-line
// box holding the cell's text, for texts too long for the cell. Closing it (a click outside, or
// Ctrl+Enter) stores the text in the cell through the grid's own edit path (the edit request
// first, then the commit, so the owner's checks run as for an edit in place); Escape closes it
// without a change.

#include <cstdint>
#include <functional>
#include <string>

class wxGrid;
class wxPopupTransientWindow;
class wxWindow;

namespace orv::ui {

class CMyReportCtrl;
class CMyReportRecordBase;
class ReportGridWindow;

// What the grid's cell pop-ups share. Stores `text` in the cell of the row of `recordId` through
// the grid's edit path (the edit request, then the commit); the row is found again by its id,
// since the grid may have been repopulated or the row freed meanwhile. False when the row is
// gone, the text is the cell's already, or the grid refused it.
bool CommitCellText(CMyReportCtrl& model, uint64_t recordId, int column, const std::wstring& text);
// Shows `popup` under the body cell (row, column), as far as the grid has scrolled, with the
// focus on `focus`.
void PopupUnderCell(wxPopupTransientWindow* popup, wxWindow* focus, wxGrid* body, int row,
                    int column);

// Flags of GfxShowReportCtrlEditPopup.
constexpr int kEditPopupStoreOnClose = 1;  // closing stores the text (else only Ctrl+Enter)
constexpr int kEditPopupSingleLine = 2;    // a one-line box, whose Enter stores the text

// How the pop-up finds its row again when it stores. By default the row is found by its record
// id, and a row gone meanwhile (the grid rebuilt) drops the text. An owner whose rows are built
// again under new ids passes `find`, which answers the row by the owner's own key (or null), and
// `gone`, which is told the typed text when the row is gone and the text differs from what the
// cell showed when the pop-up opened.
struct EditPopupRow {
  std::function<CMyReportRecordBase*()> find;
  std::function<void(const std::wstring& text)> gone;
};

// Opens the pop-up (width x height pixels) for the cell at shown row `row`, column `column`
// of the grid. Answers the pop-up window, or null when the cell does not exist. A cell that
// refuses the edit shows its text and keeps it. One pop-up is open at a time: a new one closes
// the last.
wxWindow* GfxShowReportCtrlEditPopup(ReportGridWindow* grid, int row, int column, int width,
                                     int height, int flags, EditPopupRow findRow = {});

// The pop-up that is open, or null (the edit box is its only child).
wxWindow* OpenReportEditPopup();
// Closes the open pop-up as the user would: with `store`, as a click outside (or Ctrl+Enter)
// does, else as Escape does.
void CloseReportEditPopup(bool store);

}  // namespace orv::ui

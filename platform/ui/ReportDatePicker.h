#pragma once
// The grid's date picker: a calendar under a date cell. A day double-clicked, or Enter on the
// chosen day, goes into the cell through the grid's own edit path (the edit request first, then
// the commit, so the owner's checks and its value-changed notice run as for an edit in place)
// and the calendar closes; Escape or a click outside closes it without a change.

class wxWindow;

namespace orv::ui {

class ReportGridWindow;

// Opens the calendar for the date cell at shown row `row`, column `column` of the grid, on the
// cell's date (today for an empty one). Answers the calendar's window, or null when the cell
// does not exist. One calendar is open at a time: a new one closes the last.
wxWindow* GfxShowReportCtrlDate(ReportGridWindow* grid, int row, int column);

// The calendar that is open, or null.
wxWindow* OpenReportDatePicker();
// The open calendar's chosen day goes into its cell, as a double click on it does; false
// without a calendar.
bool PickReportDate(int year, int month, int day);
// Closes the open calendar without a change, as Escape does.
void CloseReportDatePicker();

}  // namespace orv::ui

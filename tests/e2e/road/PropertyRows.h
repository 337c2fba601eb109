#pragma once
// The rows of a property grid as the user reaches them: the mouse wheel over the labels until
// the row is in view, then a click on its value.

#include <wx/propgrid/propgrid.h>

#include <chrono>
#include <string>

#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"

namespace orv::test::rows {

namespace hands = orv::test::hands;

// Where a row of the grid is in the grid's window (its top; -1 when unknown).
inline int RowTop(wxPropertyGrid* grid, wxPGProperty* row) {
  const wxRect rect = grid->GetPropertyRect(row, row);
  int x = 0, y = 0;
  grid->CalcScrolledPosition(0, rect.y, &x, &y);
  return y;
}

// The user turns the mouse wheel over the grid's labels until the row is in view.
inline bool ScrollToRow(orv::test::RoadHost& road, wxPropertyGrid* grid, wxPGProperty* row) {
  const int height = grid->GetPropertyRect(row, row).height;
  auto inView = [&] {
    const int top = RowTop(grid, row);
    return top >= 0 && top + height <= grid->GetClientSize().y;
  };
  const wxPoint labels = grid->ClientToScreen(
      wxPoint(grid->GetSplitterPosition() / 2, grid->GetClientSize().y / 2));
  for (int turn = 0; turn < 80 && !inView(); ++turn) {
    const int before = RowTop(grid, row);
    hands::Click(labels, before < 0 ? 4 : 5);
    road.WaitFor([&] { return RowTop(grid, row) != before; }, std::chrono::seconds(2));
  }
  return inView();
}

// The user clicks the row's value; its editor comes up.
inline bool ClickRowValue(orv::test::RoadHost& road, wxPropertyGrid* grid, wxPGProperty* row) {
  if (!ScrollToRow(road, grid, row)) return false;
  const wxRect rect = grid->GetPropertyRect(row, row);
  hands::ClickAt(grid, wxPoint(grid->GetSplitterPosition() + 40, RowTop(grid, row) + rect.height / 2));
  return road.Until("the editor of " + row->GetLabel().utf8_string(), [&] {
    return grid->GetSelection() == row && grid->GetEditorControl() != nullptr &&
           hands::Reachable(grid->GetEditorControl());
  });
}

}  // namespace orv::test::rows

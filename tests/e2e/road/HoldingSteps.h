#pragma once
// What a user does on a holding's row of the holdings tab, for the roads.

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <functional>
#include <string>

#include "host/frame/MainFrame.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test::grids {

// The user brings up the holdings tab, ticks "수익 간격 개별 설정" (each stock its own steps),
// clicks the 손절기준 cell of the row `rowOf` names (found again at each step: a refresh may
// move it) and types a stop-loss of `percent` (a whole number) with Return, then ticks the
// row's 자동매매 check. False when a step did not come (the wait that missed fails the test
// with its name).
inline bool TypeStopLossAndStartTrading(RoadHost& road, wxNotebook* tabs, wxGrid* own,
                                        const std::function<int()>& rowOf, int percent) {
  const int stopCol = ColumnTitled(own, L"손절기준");
  const int autoCol = ColumnTitled(own, L"자동매매");
  if (stopCol < 0 || autoCol < 0 || !hands::ClickTab(tabs, 1)) return false;
  if (!road.Until("the holdings tab", [&] { return tabs->GetSelection() == 1; })) return false;
  auto* perStock = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(3454, road.Frame()));
  if (!perStock) return false;
  if (!perStock->GetValue()) {
    if (!road.Until("the per-stock check on screen", [&] { return hands::Reachable(perStock); }))
      return false;
    hands::ClickWindow(perStock);
    if (!road.Until("the per-stock check ticked", [&] { return perStock->GetValue(); }))
      return false;
  }
  auto focusInGrid = [&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == own) return true;
    return false;
  };
  // The cell's value is at its left; its step buttons take the right part. A notice may lie
  // over the grid's middle: the user clicks where the row can be seen.
  hands::ClickCell(own, rowOf(), stopCol, own->GetColSize(stopCol) - 12);
  if (!road.Until("the stop-loss cell chosen", [&] {
        return own->GetGridCursorRow() == rowOf() && own->GetGridCursorCol() == stopCol &&
               focusInGrid();
      }))
    return false;
  hands::Type(std::to_string(percent));
  if (!road.Until("the cell's editor", [&] { return own->IsCellEditControlShown(); }))
    return false;
  hands::Key("Return");
  if (!road.Until("the stop-loss in the row",
                  [&] { return CellNumber(own, rowOf(), stopCol) == -percent; }))
    return false;
  hands::ClickCell(own, rowOf(), autoCol);
  return road.Until("the holding's automatic trading on",
                    [&] { return own->GetTable()->GetValueAsBool(rowOf(), autoCol); });
}

// The same on the row of `code`.
inline bool TypeStopLossAndStartTrading(RoadHost& road, wxNotebook* tabs, wxGrid* own,
                                        const char* code, int percent) {
  return TypeStopLossAndStartTrading(
      road, tabs, own, [own, code] { return RowOfCode(own, code); }, percent);
}

}  // namespace orv::test::grids

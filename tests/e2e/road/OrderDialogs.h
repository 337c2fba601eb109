#pragma once
// The order dialog as a road test opens it: the user brings up the own-stock tab of the trading
// view and clicks the 주문/정보 button of a holding's row.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <string>

#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test::windows {

// The order dialog "주문하기" opened from the row of the holding of `code` in the own-stock
// grid `own` (tab 1 of `tabs`), or null with the failure added.
inline wxDialog* OpenOrderDialogOfHolding(RoadHost& road, wxNotebook* tabs, wxGrid* own,
                                          const char* code) {
  using namespace orv::test::grids;
  const int nameCol = ColumnTitled(own, L"종목명");
  if (nameCol < 0) {
    ADD_FAILURE() << "no 종목명 column in the own-stock grid";
    return nullptr;
  }
  if (!hands::ClickTab(tabs, 1)) {
    ADD_FAILURE() << "no header for the own-stock tab";
    return nullptr;
  }
  if (!road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }) ||
      !road.Until("the holding row on screen", [&] { return hands::Reachable(own); }))
    return nullptr;
  hands::ClickCell(own, RowOfCode(own, code), nameCol, 4);
  wxDialog* dialog = nullptr;
  road.Until("the order dialog 주문하기", [&] {
    return (dialog = ShownDialog(wxString(L"주문하기"))) != nullptr;
  });
  return dialog;
}

}  // namespace orv::test::windows

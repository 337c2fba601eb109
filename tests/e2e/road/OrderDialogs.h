#pragma once
// The order dialog "주문하기" as a road test opens it: the user brings up the trading view's
// own-stock tab and clicks the 주문/정보 button of a held stock's row.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include "host/frame/MainFrame.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test::windows {

// The shown order dialog for the holding of `code`, or null (the test has then failed with the
// step that did not come).
inline wxDialog* OpenOrderDialogFromHolding(RoadHost& road, const char* code) {
  wxNotebook* tabs = grids::TradingTabs(road.Frame());
  wxGrid* own = grids::TabGrid(tabs, 1, false);
  EXPECT_TRUE(tabs && own) << "no own-stock grid";
  if (!tabs || !own) return nullptr;
  if (!road.Until(std::string("the ") + code + " holding row",
                  [&] { return grids::RowOfCode(own, code) >= 0; }))
    return nullptr;
  const int nameCol = grids::ColumnTitled(own, L"종목명");
  EXPECT_GE(nameCol, 0);
  if (nameCol < 0) return nullptr;
  EXPECT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the own-stock tab";
  if (!road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }) ||
      !road.Until("the holding row on screen", [&] { return hands::Reachable(own); }))
    return nullptr;
  hands::ClickCell(own, grids::RowOfCode(own, code), nameCol, 4);
  wxDialog* dialog = nullptr;
  road.Until("the order dialog 주문하기",
             [&] { return (dialog = ShownDialog(wxString(L"주문하기"))) != nullptr; });
  return dialog;
}

}  // namespace orv::test::windows

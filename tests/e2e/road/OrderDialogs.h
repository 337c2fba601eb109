#pragma once
// The order dialog "주문하기" as a road test opens it: the user brings up the trading view's
// own-stock tab and clicks the 주문/정보 button of a held stock's row.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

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

// The order form's controls the roads use.
struct OrderDialogControls {
  wxTextCtrl* code = nullptr;      // 2123
  wxTextCtrl* name = nullptr;      // 2126
  wxTextCtrl* quantity = nullptr;  // 2128
  wxRadioButton* buy = nullptr;    // 1312
  wxWindow* order = nullptr;       // 2108, the order button
  wxWindow* status = nullptr;      // 2131, the split status
  wxTextCtrl* message = nullptr;   // 2168, the result line
  bool Found() const { return code && name && quantity && buy && order && status && message; }
};

inline OrderDialogControls OrderDialogControlsOf(wxDialog* dialog) {
  OrderDialogControls c;
  c.code = FindById<wxTextCtrl>(dialog, 2123);
  c.name = FindById<wxTextCtrl>(dialog, 2126);
  c.quantity = FindById<wxTextCtrl>(dialog, 2128);
  c.buy = FindById<wxRadioButton>(dialog, 1312);
  c.order = FindById<wxWindow>(dialog, 2108);
  c.status = FindById<wxWindow>(dialog, 2131);
  c.message = FindById<wxTextCtrl>(dialog, 2168);
  return c;
}

}  // namespace orv::test::windows

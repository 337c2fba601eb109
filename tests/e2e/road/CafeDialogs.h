#pragma once
// The cafe dialog as a road test opens it: the user right-clicks a held stock of the trading
// view and asks to recommend it to the cafe's members. With it, the user's hands for the
// popup menus and windows the cafe roads meet: a menu entry chosen by its command, a read-only
// combo box stepped with the keys, a window closed with the window manager's key.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test::windows {

constexpr int kRecommendBuyCommand = 2256;  // "종목 매수 (&Buy) 추천 - 카페 멤버에게 공유"
constexpr const char* kCafeHeldCode = "000660";

// Notes the popup menu the toolkit maps (its wxEVT_MENU_OPEN), so that an entry can be found
// by its command once the menu is on screen. It only watches: every event goes on as usual.
class MenuWatch : public wxEventFilter {
 public:
  MenuWatch() { wxEvtHandler::AddFilter(this); }
  ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) {
      wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
      if (menu && !menu->GetParent()) open_ = type == wxEVT_MENU_OPEN ? menu : nullptr;
    }
    return Event_Skip;
  }
  wxMenu* Open() const { return open_; }

 private:
  wxMenu* open_ = nullptr;
};

// The place of `command` among the entries of `menu` the keys can reach (separators and
// disabled entries are skipped), or -1.
inline int KeyIndexOf(wxMenu* menu, int command) {
  int index = 0;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || !item->IsEnabled()) continue;
    if (item->GetId() == command) return index;
    ++index;
  }
  return -1;
}

// Arms `responder` to choose, in the popup menu that opens next, the entry of `command` with
// the keys (Down to it, Return). When the menu lacks it or has it disabled, the menu is closed
// with Escape and *missing (when given) is set.
inline void ChooseCommandInMenu(hands::Responder& responder, int command,
                                std::shared_ptr<bool> missing = nullptr) {
  auto watch = std::make_shared<MenuWatch>();
  responder.Then(
      "choose command " + std::to_string(command) + " in the popup menu",
      [watch] { return watch->Open() != nullptr && hands::PopupMenuOpen(); },
      [watch, command, missing] {
        const int index = KeyIndexOf(watch->Open(), command);
        if (index < 0) {
          if (missing) *missing = true;
          hands::Key("Escape");
          return;
        }
        for (int i = 0; i <= index; ++i) hands::Key("Down");
        hands::Key("Return");
      });
}

// The user right-clicks a row of a grid and chooses `command` in the menu that opens; true
// once `effect` shows. A busy machine may close the menu before the keys reach it: the user
// tries again, up to three times.
inline bool ChooseInRowMenu(RoadHost& road, wxGrid* grid, int row, int col, int command,
                            const std::function<bool()>& effect,
                            std::chrono::seconds bound = std::chrono::seconds(10)) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto missing = std::make_shared<bool>(false);
    hands::Responder user;
    ChooseCommandInMenu(user, command, missing);
    hands::ClickCell(grid, row, col, -1, 3);
    if (road.WaitFor([&] { return effect() || *missing; }, bound) && !*missing) return true;
    if (*missing) {
      ADD_FAILURE() << "the row menu has no enabled command " << command;
      return false;
    }
  }
  return effect();
}

// The body grid of the report grid window of an id under `window` (a cafe dialog's grid).
inline wxGrid* ReportGrid(wxWindow* window, int id) {
  wxWindow* panel = FindById<wxWindow>(window, id);
  if (!panel) return nullptr;
  if (auto* grid = dynamic_cast<wxGrid*>(panel)) return grid;
  for (wxWindow* child : panel->GetChildren())
    if (auto* grid = dynamic_cast<wxGrid*>(child)) return grid;
  return nullptr;
}

// The user clicks a read-only combo box's field and steps to the entry at `index` with the
// arrow keys; false when the combo never took the focus. A click on the field of a list opens
// the list: the user then steps through the open list and takes the entry with Return. A combo
// whose field takes typing keeps its list closed, and the arrow keys step its selection
// directly.
inline bool StepInCombo(RoadHost& road, wxComboBox* combo, int index) {
  bool listOpen = false;
  auto opened = [&listOpen](wxCommandEvent& event) {
    listOpen = true;
    event.Skip();
  };
  combo->Bind(wxEVT_COMBOBOX_DROPDOWN, opened);
  hands::ClickWindow(combo);
  const bool focused = road.Until("the focus in the combo box", [&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == combo) return true;
    return false;
  });
  if (focused && combo->HasFlag(wxCB_READONLY))
    road.WaitFor([&] { return listOpen; }, std::chrono::seconds(3));
  combo->Unbind(wxEVT_COMBOBOX_DROPDOWN, opened);
  if (!focused) return false;
  if (listOpen) {
    const int from = combo->GetSelection() < 0 ? 0 : combo->GetSelection();
    for (int step = from; step != index; step += from < index ? 1 : -1)
      hands::Key(from < index ? "Down" : "Up");
    hands::Key("Return");
  } else {
    for (int step = 0; step < 50 && combo->GetSelection() != index; ++step) {
      const int before = combo->GetSelection();
      hands::Key(before < index ? "Down" : "Up");
      // Each wait ends as soon as the selection moves; the bound only covers a slow machine.
      if (!road.WaitFor([&] { return combo->GetSelection() != before; }, std::chrono::seconds(20)))
        break;
    }
  }
  return true;
}

// StepInCombo, then true once the entry at `index` is selected.
inline bool PickInCombo(RoadHost& road, wxComboBox* combo, int index) {
  if (!StepInCombo(road, combo, index)) return false;
  return road.Until(
      "entry " + std::to_string(index) + " picked in the combo box",
      [&] { return combo->GetSelection() == index; }, std::chrono::seconds(20));
}

// The user picks `entry` in a combo box of a bar (the trading view's toolbar), from behind the
// bar's » button when the bar has no room for the box; true once it is picked.
inline bool PickOnBar(RoadHost& road, wxComboBox* combo, const wxString& entry) {
  if (!hands::Reachable(combo)) {
    for (wxWindow* child : combo->GetParent()->GetChildren())
      if (auto* more = dynamic_cast<wxButton*>(child))
        if (more->IsShown() && more->GetLabel() == wxString(L"»")) hands::ClickWindow(more);
  }
  if (!road.Until("the box on screen", [&] { return hands::Reachable(combo); })) return false;
  const int index = combo->FindString(entry);
  if (index < 0) {
    ADD_FAILURE() << "the box has no entry " << entry.utf8_string();
    return false;
  }
  return PickInCombo(road, combo, index);
}

// The user closes a top-level window with the window manager's key (Alt+F4), after a click on
// its title-less corner to be sure it holds the focus; true once it is hidden.
inline bool CloseWithKeys(RoadHost& road, wxTopLevelWindow* top, const std::string& what) {
  hands::ClickAt(top, wxPoint(3, 3));
  if (!road.Until(what + " focused", [&] { return top->IsActive(); })) return false;
  hands::Key("F4", hands::kAlt);
  return road.Until(what + " closed", [&] { return !top->IsShown(); });
}

// The road logged in, with the cafe downloads reaching the web server; the user brings up the
// own-stock tab, right-clicks the held stock and asks to recommend it to the cafe's members:
// answers the cafe dialog that opens, or null (with the failure added).
inline wxDialog* OpenCafeDialogFromHeldStock(RoadHost& road,
                                             std::chrono::seconds bound = std::chrono::seconds(30)) {
  using namespace orv::test::grids;
  if (!road.Until("the cafe downloads at the web server",
                  [&] { return !road.WebRequests("stock/cafe_rec_items_list2").empty(); }, bound))
    return nullptr;
  wxNotebook* tabs = TradingTabs(road.Frame());
  wxGrid* own = tabs ? TabGrid(tabs, 1, false) : nullptr;
  int row = -1;
  if (!own || !road.Until("the held stock's row",
                          [&] { return (row = RowOfCode(own, kCafeHeldCode)) >= 0; }, bound))
    return nullptr;
  if (!hands::ClickTab(tabs, 1)) {
    ADD_FAILURE() << "no header for the own-stock tab";
    return nullptr;
  }
  if (!road.Until("the own-stock tab on screen",
                  [&] { return tabs->GetSelection() == 1 && hands::Reachable(own); }))
    return nullptr;
  const int col = ColumnTitled(own, L"코드");
  wxDialog* dialog = nullptr;
  ChooseInRowMenu(road, own, row, col >= 0 ? col : 1, kRecommendBuyCommand, [&] {
    return (dialog = ShownDialog(wxString(L"추천종목 관리 + 분할매수"))) != nullptr;
  });
  if (!dialog)
    road.Until("the cafe dialog 추천종목 관리 + 분할매수", [&] {
      return (dialog = ShownDialog(wxString(L"추천종목 관리 + 분할매수"))) != nullptr;
    }, bound);
  return dialog;
}

}  // namespace orv::test::windows

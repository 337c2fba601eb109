#pragma once
// The trading view's grids read as the user sees them, for the road tests.

#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/road/Hands.h"

namespace orv::test::grids {

// The trading view's grids as the user sees them: the tab control whose first tab is the
// all-stock quotes, each tab a grid window whose first wxGrid is the body and second the footer.
inline wxNotebook* TradingTabs(wxWindow* window) {
  if (auto* tabs = dynamic_cast<wxNotebook*>(window))
    if (tabs->GetPageCount() > 0 && tabs->GetPageText(0).StartsWith(L"전종목 시세")) return tabs;
  for (wxWindow* child : window->GetChildren())
    if (wxNotebook* tabs = TradingTabs(child)) return tabs;
  return nullptr;
}

inline wxGrid* TabGrid(wxNotebook* tabs, size_t page, bool footer) {
  if (!tabs || page >= tabs->GetPageCount()) return nullptr;
  int seen = 0;
  for (wxWindow* child : tabs->GetPage(page)->GetChildren())
    if (auto* grid = dynamic_cast<wxGrid*>(child))
      if (seen++ == (footer ? 1 : 0)) return grid;
  return nullptr;
}

inline int ColumnTitled(wxGrid* grid, const wchar_t* title) {
  for (int col = 0; grid && col < grid->GetNumberCols(); ++col)
    if (grid->GetColLabelValue(col) == title) return col;
  return -1;
}

// True when a cell of the grid shows exactly `text`.
inline bool GridHasText(wxGrid* grid, const wxString& text) {
  for (int r = 0; r < grid->GetNumberRows(); ++r)
    for (int c = 0; c < grid->GetNumberCols(); ++c)
      if (grid->GetCellValue(r, c) == text) return true;
  return false;
}

inline double CellNumber(wxGrid* grid, int row, int col) {
  std::wstring text = grid->GetCellValue(row, col).ToStdWstring();
  text.erase(std::remove(text.begin(), text.end(), L','), text.end());
  return text.empty() ? 0 : std::stod(text);
}

// The body row whose 코드 cell is `code`, or -1.
inline int RowOfCode(wxGrid* grid, const char* code) {
  const int col = ColumnTitled(grid, L"코드");
  for (int row = 0; col >= 0 && row < grid->GetNumberRows(); ++row)
    if (grid->GetCellValue(row, col) == wxString(code)) return row;
  return -1;
}

// A left click a few pixels inside the right edge of a body cell, where its buttons are.
inline void ClickCellButton(wxGrid* grid, int row, int col) {
  hands::ClickCell(grid, row, col, 4);
}

// The popup menus the toolkit opens, caught as they open (the toolkit says so with a menu-open
// event), so that the entry of a command can be counted where the user sees it.
class PopupMenuWatch : public wxEventFilter {
 public:
  PopupMenuWatch() { wxEvtHandler::AddFilter(this); }
  ~PopupMenuWatch() override { wxEvtHandler::RemoveFilter(this); }
  PopupMenuWatch(const PopupMenuWatch&) = delete;
  PopupMenuWatch& operator=(const PopupMenuWatch&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU_OPEN)
      if (wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu())
        if (menu->GetParent() == nullptr) menu_ = menu;
    return Event_Skip;
  }
  wxMenu* Menu() const { return menu_; }

 private:
  wxMenu* menu_ = nullptr;
};

// The keys that lead to `command` in the open menu: its place among the entries the keys can
// reach (separators and disabled entries are passed over), into a submenu when it is there.
inline bool PathToCommand(wxMenu* menu, int command, std::vector<int>* path) {
  int index = 0;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || !item->IsEnabled()) continue;
    if (item->GetId() == command && !item->IsSubMenu()) {
      path->push_back(index);
      return true;
    }
    if (item->IsSubMenu()) {
      path->push_back(index);
      if (PathToCommand(item->GetSubMenu(), command, path)) return true;
      path->pop_back();
    }
    ++index;
  }
  return false;
}

// The user right-clicks a row of the grid (in column `col`); in the menu that opens, the entry
// of `command` is chosen with the keys and the menu closes. The menu opens after this returns,
// in the toolkit's own loop: the caller keeps the returned pick, which acts from within that
// loop, until the command's effect shows.
class RowMenuPick {
 public:
  explicit RowMenuPick(int command) {
    user_.Then(
        "choose command " + std::to_string(command) + " in the row's menu",
        [this] { return watch_.Menu() != nullptr && hands::PopupMenuOpen(); },
        [this, command] {
          std::vector<int> path;
          if (!PathToCommand(watch_.Menu(), command, &path)) {
            // The command is not in the menu (or cannot be chosen): the user closes it.
            missing_ = true;
            hands::Key("Escape");
            return;
          }
          for (size_t level = 0; level < path.size(); ++level) {
            // A submenu opens with its first entry chosen; the top menu with none.
            const int downs = level == 0 ? path[level] + 1 : path[level];
            if (level > 0) hands::Key("Right");
            for (int i = 0; i < downs; ++i) hands::Key("Down");
          }
          hands::Key("Return");
        });
  }
  bool Done() const { return user_.Done(); }
  // True when the menu opened without the command among its entries that can be chosen.
  bool Missing() const { return missing_; }
  std::vector<std::string> Pending() const { return user_.Pending(); }

 private:
  PopupMenuWatch watch_;
  hands::Responder user_;
  bool missing_ = false;
};

inline std::unique_ptr<RowMenuPick> PickRowMenuCommand(wxGrid* grid, int row, int command,
                                                       int col = 1) {
  auto pick = std::make_unique<RowMenuPick>(command);
  hands::Click(hands::CellPoint(grid, row, col), 3);
  return pick;
}

}  // namespace orv::test::grids

#pragma once
// The host's own menus as a user reaches them: the file button's menu at the left of the
// ribbon's top strip, and the docking panes' right-click menu on a pane's title bar.

#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <string>

#include "host/frame/CaptionBar.h"
#include "host/frame/CommandIds.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test {

// The user clicks the file button and chooses the entry of `command` with the keys. What the
// command opens (a question box) is answered by the caller's responder, armed before. False
// when the button is not on screen or the menu has no such entry.
inline bool ChooseFileMenuCommand(RoadHost& road, int command) {
  wxWindow* button = wxWindow::FindWindowById(kCmdFileButton, road.Frame());
  if (button == nullptr || !hands::Reachable(button)) return false;
  CMainRibbon* ribbon = road.Frame()->GetRibbon();
  const int itemId = ribbon ? ribbon->FileMenuItemId(command) : 0;
  if (itemId == 0) return false;
  grids::RowMenuPick pick(itemId);
  hands::ClickWindow(button);
  return road.Until("the file menu's entry " + std::to_string(command),
                    [&] { return pick.Done(); }) &&
         !pick.Missing();
}

// The user clicks the caption bar's settings button; the host's settings dialog ("환경 설정")
// that opens, or null (with the failure added).
inline wxDialog* OpenHostSettingsFromCaption(RoadHost& road) {
  CCaptionBar* bar = road.Frame()->GetCaptionBar();
  if (bar == nullptr ||
      !road.Until("the caption bar on screen", [&] { return hands::Reachable(bar); }))
    return nullptr;
  const RECT settings = bar->GetButtonLayout().buttons[orv::host::kCaptionSettings];
  hands::ClickAt(
      bar, wxPoint((settings.left + settings.right) / 2, (settings.top + settings.bottom) / 2));
  wxDialog* dialog = nullptr;
  road.Until("the settings dialog",
             [&] { return (dialog = windows::ShownDialog(L"환경 설정")) != nullptr; });
  return dialog;
}

// The user right-clicks the title bar of the docking pane `paneId` and chooses the entry of
// `command` in the menu that opens.
inline bool ChoosePaneMenuCommand(RoadHost& road, int paneId, int command) {
  CMainFrame* frame = road.Frame();
  wxAuiPaneInfo& pane = frame->GetPaneManager().GetPane(std::to_string(paneId));
  if (!pane.IsOk() || !pane.IsShown() || pane.window == nullptr) return false;
  // The title bar lies right above the pane's window.
  const wxRect window = pane.window->GetRect();
  const wxPoint title = frame->ClientToScreen(wxPoint(window.x + 30, window.y - 8));
  grids::RowMenuPick pick(command);
  hands::Click(title, 3);
  return road.Until("the pane menu's entry " + std::to_string(command),
                    [&] { return pick.Done(); }) &&
         !pick.Missing();
}

// The user starts the watch from the file menu ("▶종목 감시 시작(START)") and answers its
// question with yes: automatic trading goes on for the held stocks. A holding read from the
// balance is only watched until then, so a road that expects the rules to sell starts the watch
// first. The road waits for the holdings row of `code` (the watch switches the rows the grid
// shows); true once that row shows its automatic-trading check.
inline bool StartWatchFromFileMenu(RoadHost& road, const char* code) {
  wxGrid* own = nullptr;
  if (!road.Until("the holdings grid", [&] {
        own = grids::TabGrid(grids::TradingTabs(road.Frame()), 1, false);
        return own != nullptr;
      }))
    return false;
  const int autoCol = grids::ColumnTitled(own, L"자동매매");
  if (autoCol < 0) return false;
  if (!road.Until("the holding's row", [&] { return grids::RowOfCode(own, code) >= 0; }))
    return false;
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    if (!ChooseFileMenuCommand(road, 109)) return false;
    if (!road.Until("the watch question answered", [&] { return answer.Done(); })) return false;
  }
  return road.Until("the holding's automatic-trading check", [&] {
    const int row = grids::RowOfCode(own, code);
    return row >= 0 && own->GetTable()->GetValueAsBool(row, autoCol);
  });
}

}  // namespace orv::test

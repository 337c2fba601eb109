/*
 * Maps a right click on the frame to a docking pane and pops a check menu of the side panes there.
 * PaneAtPoint walks the pane table in order and returns the first shown pane whose area or title
 * band holds the point. MakePaneMenu reads each pane's open state as it builds the menu, and
 * InstallPaneMenu ties both to the frame's right-button release.
 */
#include "host/frame/PaneMenu.h"

#include <wx/aui/aui.h>
#include <wx/menu.h>

#include <string>

#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"

int PaneAtPoint(CMainFrame& frame, const wxPoint& point) {
  wxAuiManager& manager = frame.GetPaneManager();
  const int caption = manager.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
  for (const DockingPaneDef& def : DockingPaneTable()) {
    wxAuiPaneInfo& info = manager.GetPane(std::to_string(def.paneId));
    if (!info.IsOk() || !info.IsShown() || info.window == nullptr) continue;
    if (info.rect.Contains(point)) return def.paneId;
    // A docked pane's title bar lies right above its window.
    wxRect band = info.window->GetRect();
    // The band's top moves up by the caption height plus 2 and its height grows by the same; with
    // a caption of 20 that is 22 pixels.
    band.y -= caption + 2;
    band.height += caption + 2;
    // Only a window whose parent is the frame itself gets the title band test.
    if (info.window->GetParent() == &frame && band.Contains(point)) return def.paneId;
  }
  return 0;
}

wxMenu* MakePaneMenu(CMainFrame& frame) {
  auto* menu = new wxMenu();
  for (int wndId : {WND_ID_WORKSPACE, WND_ID_LOG, WND_ID_PROPERTIES, WND_ID_MONITORING}) {
    const DockingPaneDef* def = FindPaneByWndId(wndId);
    menu->AppendCheckItem(wndId, wxString::FromUTF8(def->caption));
    menu->Check(wndId, frame.IsPaneOpen(def->paneId));
  }
  return menu;
}

void InstallPaneMenu(CMainFrame& frame) {
  frame.Bind(wxEVT_RIGHT_UP, [&frame](wxMouseEvent& event) {
    // Skipped first, so other handlers still see the release whether or not a menu opens.
    event.Skip();
    if (PaneAtPoint(frame, event.GetPosition()) == 0) return;
    wxMenu* menu = MakePaneMenu(frame);
    frame.PopupMenu(menu, event.GetPosition());
    // PopupMenu returns once the menu is dismissed, so the menu can be freed here.
    delete menu;
  });
}

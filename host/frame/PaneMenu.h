#pragma once
// The docking panes' right-click menu: a right click on a pane's title bar opens a menu with one
// check entry per side pane (its toggle command, checked while the pane is open), shown at the
// click with the main window as owner. Its entries go to the frame as the ribbon's view checks
// do.

#include <vector>

class CMainFrame;
class wxMenu;
class wxPoint;

// The pane (docking pane id) whose title bar or window holds `point` (frame client
// coordinates); 0 for none.
int PaneAtPoint(CMainFrame& frame, const wxPoint& point);

// The menu of the panes (the toggle commands 973, 968, 972, 970), checked by the panes' state.
wxMenu* MakePaneMenu(CMainFrame& frame);

// Binds the right click on the frame's pane title bars to that menu.
void InstallPaneMenu(CMainFrame& frame);

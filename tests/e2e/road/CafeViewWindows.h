#pragma once
// The cafe data view as the road tests find it: in the host's workspace pane, by its control id
// and window name (its class lives in the plug-in library, out of the tests' reach). With it,
// the ribbon button the user presses to log out.

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

#include <string>

#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadWindows.h"

namespace orv::test::windows {

constexpr int kCafeDataViewId = 3028;
// The ribbon's log-in button, which logs out while signed in.
constexpr int kRibbonLoginButton = 1283;

inline wxWindow* CafeViewWindow(CMainFrame* frame) {
  wxWindow* pane = frame ? frame->GetPaneWindow(PANE_ID_WORKSPACE) : nullptr;
  if (!pane) return nullptr;
  for (wxWindow* child : pane->GetChildren())
    if (child->GetId() == kCafeDataViewId && child->GetName() == "CClientDataView") return child;
  return nullptr;
}

// The ribbon's button bar that holds `command` on the page shown now, or null.
inline wxRibbonButtonBar* ShownRibbonBar(wxWindow* top, int command) {
  return FindFirst<wxRibbonButtonBar>(top, [command](wxRibbonButtonBar* bar) {
    return bar->IsShownOnScreen() && bar->GetItemById(command) != nullptr;
  });
}

// A click on the ribbon button of `command` on the page shown now; false when it is not there.
inline bool ClickRibbonButton(wxWindow* top, int command) {
  wxRibbonButtonBar* bar = ShownRibbonBar(top, command);
  if (!bar || !hands::Reachable(bar)) return false;
  const wxRect rect = bar->GetItemRect(command);
  hands::ClickAt(bar, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  return true;
}

}  // namespace orv::test::windows

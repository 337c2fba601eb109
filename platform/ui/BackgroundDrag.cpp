#include "platform/ui/BackgroundDrag.h"

#include <dlfcn.h>
#include <wx/event.h>
#include <wx/toplevel.h>

#include <cstdint>

namespace orv::ui {

namespace {

// The toolkit's own "move this window with the pointer" request, the one its client-side
// captions use: the window manager takes the pointer from the press on and ends the move at the
// release, so the toolkit keeps no grab and no button state of its own behind. The build has no
// GTK headers; the toolkit is loaded in the process, so the function is looked up there.
using BeginMoveDrag = void (*)(void* gtkWindow, int button, int rootX, int rootY,
                               uint32_t timestamp);

BeginMoveDrag MoveDragCall() {
  static const BeginMoveDrag call =
      reinterpret_cast<BeginMoveDrag>(dlsym(RTLD_DEFAULT, "gtk_window_begin_move_drag"));
  return call;
}

}  // namespace

void EnableBackgroundDrag(wxTopLevelWindow* window) {
  if (!window) return;
  window->Bind(wxEVT_LEFT_DOWN, [window](wxMouseEvent& event) {
    event.Skip();
    // Presses on the window's controls are theirs; only the background moves the window.
    if (event.GetEventObject() != window) return;
    const BeginMoveDrag begin = MoveDragCall();
    void* handle = static_cast<void*>(window->GetHandle());
    if (!begin || !handle || window->IsMaximized()) return;
    const wxPoint root = window->ClientToScreen(event.GetPosition());
    begin(handle, 1, root.x, root.y, static_cast<uint32_t>(event.GetTimestamp()));
    event.Skip(false);
  });
}

}  // namespace orv::ui

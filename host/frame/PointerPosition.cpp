#include "host/frame/PointerPosition.h"

#include <wx/utils.h>

// Last: Xlib's macros (None, Status, Bool) would clash with the toolkit's headers.
#include <X11/Xlib.h>

namespace orv::host {

POINT PointerPosition() {
  const wxDisplayInfo display = wxGetDisplayInfo();
  if (display.type == wxDisplayX11 && display.dpy != nullptr) {
    auto* server = static_cast<Display*>(display.dpy);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(server, DefaultRootWindow(server), &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &mask))
      return POINT{rootX, rootY};
  }
  int x = 0, y = 0;
  wxGetMousePosition(&x, &y);
  return POINT{x, y};
}

}  // namespace orv::host

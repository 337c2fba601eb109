#include "host/app/WindowClassMessage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/win/SingleInstanceGuard.h"

namespace orv::host {

namespace {

// How deep under the root a client window may lie: window managers put each top-level window
// into a frame window of their own.
constexpr int kSearchDepth = 3;

bool HasClass(Display* display, Window window, const std::string& windowClass) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const bool match = (hint.res_class != nullptr && windowClass == hint.res_class) ||
                     (hint.res_name != nullptr && windowClass == hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  if (hint.res_name != nullptr) XFree(hint.res_name);
  return match;
}

Window FindClassWindow(Display* display, Window parent, const std::string& windowClass,
                       int depth) {
  Window root = 0;
  Window parentOut = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    if (HasClass(display, children[i], windowClass)) found = children[i];
  }
  for (unsigned int i = 0; i < count && found == 0 && depth > 1; ++i) {
    found = FindClassWindow(display, children[i], windowClass, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The toolkit's event filter, looked up at run time so that the build needs no GTK headers:
// GdkFilterReturn (*)(GdkXEvent* xevent, GdkEvent* event, gpointer data).
using GdkFilter = int (*)(void* xevent, void* event, void* data);
using AddFilter = void (*)(void* window, GdkFilter filter, void* data);
constexpr int kFilterContinue = 0;
constexpr int kFilterRemove = 2;

std::function<void(long)>& Handler() {
  static std::function<void(long)> handler;
  return handler;
}

Atom MessageAtom(Display* display) {
  return XInternAtom(display, orv::win::kAppControlMessageName, False);
}

int OnXEvent(void* xevent, void*, void*) {
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != ClientMessage || !Handler()) return kFilterContinue;
  const XClientMessageEvent& message = event->xclient;
  if (message.message_type != MessageAtom(message.display) || message.format != 32) {
    return kFilterContinue;
  }
  Handler()(message.data.l[0]);
  return kFilterRemove;
}

}  // namespace

bool SendCommandToWindowClass(const std::string& windowClass, long command) {
  if (windowClass.empty()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window window =
      FindClassWindow(display, DefaultRootWindow(display), windowClass, kSearchDepth);
  if (window != 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = MessageAtom(display);
    event.xclient.format = 32;
    event.xclient.data.l[0] = command;
    // Without an event mask the message goes to the program that made the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return window != 0;
}

void ListenForWindowClassCommands(std::function<void(long command)> handler) {
  static bool installed = false;
  Handler() = std::move(handler);
  if (installed || !Handler()) return;
  static auto addFilter = reinterpret_cast<AddFilter>(dlsym(RTLD_DEFAULT, "gdk_window_add_filter"));
  if (addFilter == nullptr) return;
  // A null window: the filter sees the events of every window of this process.
  addFilter(nullptr, &OnXEvent, nullptr);
  installed = true;
}

}  // namespace orv::host

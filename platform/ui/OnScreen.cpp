#include "platform/ui/OnScreen.h"

#include <dlfcn.h>
#include <wx/window.h>

#include <memory>
#include <utility>

namespace orv::ui {

namespace {

// The toolkit puts a widget on the screen ("maps" it) when it and all its ancestors are shown,
// and tells the widget itself, whichever ancestor was shown. The build has no GTK headers; the
// toolkit is loaded in the process, so its functions are looked up there.
using GetMapped = int (*)(void* widget);
using ClosureNotify = void (*)(void* data, void* closure);
using ConnectData = unsigned long (*)(void* instance, const char* signal, void (*handler)(),
                                      void* data, ClosureNotify destroyData, int flags);

struct ToolkitCalls {
  GetMapped mapped = nullptr;
  ConnectData connect = nullptr;
};

const ToolkitCalls& Toolkit() {
  static const ToolkitCalls calls{
      reinterpret_cast<GetMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped")),
      reinterpret_cast<ConnectData>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"))};
  return calls;
}

using Callback = std::function<void()>;

void OnMapped(void* /*widget*/, void* data) { (*static_cast<Callback*>(data))(); }

void DeleteCallback(void* data, void* /*closure*/) { delete static_cast<Callback*>(data); }

}  // namespace

bool IsOnScreen(const wxWindow& window) {
  const ToolkitCalls& toolkit = Toolkit();
  if (!window.IsShownOnScreen()) return false;
  void* widget = window.GetHandle();
  return !toolkit.mapped || !widget || toolkit.mapped(widget) != 0;
}

void CallWhenOnScreen(wxWindow& window, std::function<void()> cameOnScreen) {
  const ToolkitCalls& toolkit = Toolkit();
  void* widget = window.GetHandle();
  if (toolkit.connect && widget) {
    // The toolkit owns the callback from here and deletes it with the widget.
    auto* callback = new Callback(std::move(cameOnScreen));
    toolkit.connect(widget, "map", reinterpret_cast<void (*)()>(&OnMapped), callback,
                    &DeleteCallback, 0);
    return;
  }
  // Without the toolkit's signal only the window's own show is heard.
  window.Bind(wxEVT_SHOW, [callback = std::move(cameOnScreen)](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) callback();
  });
}

}  // namespace orv::ui

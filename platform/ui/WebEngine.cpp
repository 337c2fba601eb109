#include "platform/ui/WebEngine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <string>

namespace orv::ui {

namespace {

// The entry points of the toolkit's browser library (its exported names).
struct WebViewLibrary {
  using IsBackendAvailableFn = bool (*)(const wxString&);
  using NewFn = wxWebView* (*)(wxWindow*, int, const wxString&, const wxPoint&, const wxSize&,
                               const wxString&, long, const wxString&);
  IsBackendAvailableFn isBackendAvailable = nullptr;
  NewFn make = nullptr;
  const char* backendDefault = nullptr;
  const char* nameStr = nullptr;

  bool Loaded() const { return isBackendAvailable && make && backendDefault && nameStr; }
};

const WebViewLibrary& Library() {
  // Loaded once, on the window thread, and never unloaded: browsers made from it live on.
  static const WebViewLibrary library = [] {
    WebViewLibrary lib;
    void* handle = dlopen(ORV_WX_WEBVIEW_SONAME, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
      wxLogDebug("browser library not loaded: %s", dlerror());
      return lib;
    }
    lib.isBackendAvailable = reinterpret_cast<WebViewLibrary::IsBackendAvailableFn>(
        dlsym(handle, "_ZN9wxWebView18IsBackendAvailableERK8wxString"));
    lib.make = reinterpret_cast<WebViewLibrary::NewFn>(
        dlsym(handle, "_ZN9wxWebView3NewEP8wxWindowiRK8wxStringRK7wxPointRK6wxSizeS4_lS4_"));
    lib.backendDefault = static_cast<const char*>(dlsym(handle, "wxWebViewBackendDefault"));
    lib.nameStr = static_cast<const char*>(dlsym(handle, "wxWebViewNameStr"));
    return lib;
  }();
  return library;
}

// The folder of a library file, with its final slash; empty for a bare name.
std::string FolderOf(const char* file) {
  const std::string path = file ? file : "";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool WebEngineLoaded() {
  void* loaded = dlopen(ORV_WX_WEBVIEW_SONAME, RTLD_LAZY | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);
  return loaded != nullptr;
}

bool WebEngineInstalled() {
  static const bool installed = [] {
    if (WebEngineLoaded()) return true;  // a program that links it
    // The toolkit's core library's folder, then the folder the program was built against.
    Dl_info core{};
    std::string folders[2] = {FolderOf(ORV_WX_WEBVIEW_DIR "/")};
    if (dladdr(reinterpret_cast<void*>(&wxGetKeyState), &core) && core.dli_fname)
      folders[1] = FolderOf(core.dli_fname);
    for (const std::string& folder : folders)
      if (!folder.empty() && access((folder + ORV_WX_WEBVIEW_SONAME).c_str(), R_OK) == 0)
        return true;
    return false;
  }();
  return installed;
}

bool WebEngineAvailable() {
  if (!WebEngineInstalled()) return false;
  const WebViewLibrary& lib = Library();
  return lib.Loaded() && lib.isBackendAvailable(wxString::FromAscii(lib.backendDefault));
}

wxWebView* NewWebView(wxWindow* parent, int id, const wxString& url, long style) {
  if (!WebEngineAvailable()) return nullptr;
  const WebViewLibrary& lib = Library();
  return lib.make(parent, id, url, wxDefaultPosition, wxDefaultSize,
                  wxString::FromAscii(lib.backendDefault), style,
                  wxString::FromAscii(lib.nameStr));
}

}  // namespace orv::ui

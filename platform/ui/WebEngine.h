#pragma once
// The browser engine, loaded into the process when the first browser is wanted. The toolkit's
// browser library pulls in the whole web engine (its renderer, script engine, media and speech
// libraries: some 35 MB resident) the moment it is loaded, and most runs never show a page, so
// the program does not link it: the first call below loads it, and every browser is made here.

#include <wx/string.h>

class wxWebView;
class wxWindow;

namespace orv::ui {

// The address of the blank page (the toolkit's default browser address).
inline constexpr char kBlankPageUrl[] = "about:blank";

// Whether the browser library is installed beside the toolkit's libraries; answered without
// loading it, so that windows can lay out their browser pages at start-up.
bool WebEngineInstalled();

// Whether the browser library is loaded into this process.
bool WebEngineLoaded();

// Whether this system has a browser engine; loads the browser library on the first call.
bool WebEngineAvailable();

// A new browser, a child of `parent` with window id `id` showing `url`; null when this system
// has no browser engine.
wxWebView* NewWebView(wxWindow* parent, int id, const wxString& url = kBlankPageUrl,
                      long style = 0);

}  // namespace orv::ui

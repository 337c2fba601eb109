/*
 * Hosts the plug-in modules in the main frame's client area. LoadAllModules walks the menu-module
 * map once at start-up, loading each library through LoadPluginModule and recording the outcome,
 * first window and icon on the entry. OnInitialUpdate then selects the first entry.
 * SelectModuleTab rebuilds the tab strip for an entry or opens an inner frame in its place.
 * ShowModuleSubWindow and LayoutModuleWindow keep one sub-window shown and sized above the strip.
 * currentWnd_, previousWnd_, innerFrame_ and activeView_ are shared by these methods;
 * ForgetModuleWindows lets go of them.
 */
#include "host/modules/VarqoMainView.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

#include <filesystem>
#include <system_error>

#include "host/app/AppFolders.h"
#include "host/app/VarqoMainApp.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/catalogue/MenuModuleMap.h"
#include "host/dialogs/SplashScreenEx.h"
#include "host/modules/ModuleStartup.h"
#include "host/modules/ModuleTabStrip.h"
#include "host/modules/MyFrameWnd.h"
#include "host/modules/PluginModuleLoading.h"
#include "platform/support/PluginLoader.h"
#include "platform/ui/DbViewBase.h"

namespace fs = std::filesystem;
using orv::host::MenuModule;

namespace {

constexpr int kTabIconSize = 16;
// Buffer sizes, in characters, handed to the loader when it fills in sub-window titles and the
// module code.
constexpr size_t kSubWindowTitleChars = 1024;
constexpr size_t kModuleCodeChars = 256;

// An entry's window and frame fields carry wxWindow pointers in handle form; these casts only
// convert between the two forms.
wxWindow* AsWindow(HWND handle) { return reinterpret_cast<wxWindow*>(handle); }
HWND AsHandle(wxWindow* window) { return reinterpret_cast<HWND>(window); }

}  // namespace

CVarqoMainView::CVarqoMainView(IMainViewHost& frame, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxBORDER_NONE, "VarqoMainView"),
      frame_(frame) {
  SetBackgroundColour(parent->GetBackgroundColour());
  // The tab icons: a strip of 16 x 16 images in the program's res folder, green as the mask.
  const std::string iconFile = frame_.App().Folders().exeFolder + "res/tab_icons.bmp";
  std::error_code ec;
  if (fs::is_regular_file(iconFile, ec)) {
    wxBitmap strip(wxString::FromUTF8(iconFile), wxBITMAP_TYPE_BMP);
    if (strip.IsOk()) {
      tabImages_ = std::make_unique<wxImageList>(kTabIconSize, kTabIconSize, true, 0);
      // Adding the wide strip with a mask colour cuts it into as many 16 x 16 images as fit its
      // width, with pure green made transparent.
      tabImages_->Add(strip, wxColour(0x00, 0xFF, 0x00));
    }
  }
  tabs_ = new CModuleTabStrip(this, kTabControlId);
  tabs_->SetImageList(tabImages_.get());
  tabs_->SetOnSelect([this](int tab) { OnTabClicked(tab); });
  Bind(wxEVT_SIZE, &CVarqoMainView::OnSize, this);
}

// tabImages_ is destroyed after this body but before the base panel destroys the strip, so the
// strip's pointer to the list is cleared first.
CVarqoMainView::~CVarqoMainView() { tabs_->SetImageList(nullptr); }

void CVarqoMainView::ForgetModuleWindows() {
  // A module's own frame holds a view of the module's class: it goes before the library.
  HideInnerFrame();
  // The windows are only forgotten here, not hidden or destroyed; they belong to the module
  // libraries.
  currentWnd_ = nullptr;
  previousWnd_ = nullptr;
  activeView_ = nullptr;
}

bool CVarqoMainView::CheckPendingModuleUpdate(MenuModule* entry, bool* outUpdate,
                                              const std::wstring& modulePath) {
  return orv::host::CheckPendingModuleUpdate(entry, outUpdate, modulePath);
}

int CVarqoMainView::LoadAllModules(const orv::host::MenuModuleMap& map, MenuModule** outFirst) {
  CSplashScreenEx* splash = frame_.GetSplash();
  const std::wstring programFolder =
      wxString::FromUTF8(orv::host::WithSlash(frame_.App().Folders().exeFolder)).ToStdWstring();
  // counter numbers only entries with a library, so the splash's first-module text goes to the
  // first such entry; previousOk and previousError carry the last load's outcome into the next
  // splash line.
  int counter = 0;
  bool previousOk = true;
  int previousError = 0;
  for (const auto& [key, module] : map) {
    MenuModule& entry = *module;
    // An entry with no library still gets the frame as its frame and no window, and is neither
    // counted nor loaded.
    if (entry.libraryPath.empty()) {
      entry.window = 0;
      entry.frame = AsHandle(&frame_.FrameWindow());
      continue;
    }
    ++counter;
    bool update = false;
    // pendingUpdate_ ends up naming the last entry, in map order, whose check returned true.
    if (CheckPendingModuleUpdate(&entry, &update, entry.libraryPath)) pendingUpdate_ = &entry;
    if (splash != nullptr) {
      splash->AddText(
          orv::host::ModuleLoadSplashText(counter == 1, previousOk, previousError, entry.title));
    }
    fs::path path(entry.libraryPath);
    // Relative library paths are resolved against the program folder before normalising.
    if (path.is_relative()) path = fs::path(programFolder) / path;
    const std::wstring absolute = path.lexically_normal().wstring();

    // Program-kind entries are counted and announced on the splash but not loaded, and they count
    // as a success for the next splash line.
    if (orv::host::IsProgramKind(entry.kind)) {
      previousOk = true;
      previousError = 0;
      continue;
    }
    // The request's text fields point into entry and into absolute, both of which outlive the
    // LoadPluginModule call below.
    PluginModuleRequest request;
    request.libraryPath = absolute.c_str();
    request.startText = entry.startText.c_str();
    request.paramText = entry.paramText.c_str();
    request.startValue = static_cast<LPARAM>(entry.startValue);
    request.parent = this;
    request.wndId = entry.menuId;
    request.optionText = entry.optionText.c_str();
    request.passThrough = 0;

    wxWindow* first = nullptr;
    PluginModuleInfo info;
    int status = 0;
    std::wstring errorText;
    PluginModuleResult result;
    result.firstWnd = &first;
    result.info = &info;
    result.loaderStatus = &status;
    result.errorText = &errorText;
    HINSTANCE handle = LoadPluginModule(frame_.BuildModuleHost(), request, result);
    entry.moduleHandle = handle;
    entry.loadStatus = status;
    // loadError is 0 on success; on failure it is the loader status, or -1 when that status is 0,
    // so a failed load never reads as 0.
    entry.loadError = handle != nullptr ? 0 : (status != 0 ? status : -1);
    // A load text the entry already has is kept over the load's error text.
    if (entry.loadText.empty()) entry.loadText = errorText;
    // A module without a code of its own is known by the key it reports.
    if (entry.code.empty() && info.key != nullptr) entry.code = info.key;
    // A module without an icon of its own shows the one it carries, which the load copied out
    // to "res/<key>.png" beside the library.
    if (info.key != nullptr && info.key[0] != L'\0') {
      std::error_code ec;
      const fs::path carried = path.parent_path() / "res" / (std::wstring(info.key) + L".png");
      // The carried icon replaces the entry's only when the entry has none or its file is missing,
      // and only if the carried file exists.
      if ((entry.iconPath.empty() || !fs::is_regular_file(fs::path(entry.iconPath), ec)) &&
          fs::is_regular_file(carried, ec)) {
        entry.iconPath = carried.lexically_normal().wstring();
      }
    }
    // info.key is released with free after its last use; entry.code holds its own copy in the
    // wstring.
    std::free(info.key);
    previousOk = handle != nullptr;
    previousError = entry.loadError;
    // The first window stays hidden until a tab selects it through ShowModuleSubWindow.
    if (first != nullptr) first->Hide();
    entry.window = AsHandle(first);
    entry.frame = AsHandle(&frame_.FrameWindow());
  }
  // outFirst gets the first entry of the map whether or not it has a library or loaded.
  if (outFirst != nullptr)
    *outFirst = map.begin() != map.end() ? map.begin()->second.get() : nullptr;
  return 1;
}

MenuModule* CVarqoMainView::OnInitialUpdate(const orv::host::MenuModuleMap& map, int language) {
  MenuModule* first = nullptr;
  LoadAllModules(map, &first);
  // Selecting tab 0 with apply builds the first module's tabs before the splash is hidden.
  if (first != nullptr) SelectModuleTab(first, 0, true, language);
  if (frame_.GetSplash() != nullptr) frame_.GetSplash()->HideSplash();
  return first;
}

std::wstring CVarqoMainView::TranslateTitle(const std::wstring& title, int language) const {
  CVarqoMainApp& app = frame_.App();
  wchar_t buffer[orv::host::kUiTextBufferChars] = {};
  // Only a return of 1 means the catalogue filled buffer; any other result leaves the title as
  // given.
  if (orv::host::GetUiText(app.CatalogueDb(), app.RunSettings().nCompanyNo, title.c_str(),
                           title.c_str(), title.c_str(), language, app.RunSettings().nLanguageCode,
                           buffer, orv::host::kUiTextBufferChars) == 1) {
    return buffer;
  }
  return title;
}

void CVarqoMainView::HideInnerFrame() {
  if (innerFrame_ == nullptr) return;
  innerFrame_->Hide();
  innerFrame_->Destroy();
  // innerFrame_ is cleared at once, so later calls see no inner frame.
  innerFrame_ = nullptr;
}

MenuModule* CVarqoMainView::SelectModuleTab(MenuModule* entry, int selected, bool apply,
                                            int language) {
  current_ = entry;
  // Without apply, or with no entry, only current_ changes; nothing is hidden, shown or rebuilt.
  if (!apply || entry == nullptr) return current_;
  language_ = orv::host::EffectiveLanguage(language, frame_.App().RunSettings().nLanguageCode);

  HideInnerFrame();
  tabs_->DeleteAllItems();
  // tabsReady_ stays false while the strip is being rebuilt and becomes true only on the tab path
  // below; the own-frame path leaves it false.
  tabsReady_ = false;
  // previousWnd_ keeps the outgoing module's window so ShowModuleSubWindow can hide it once the
  // new sub-window is up.
  previousWnd_ = currentWnd_;
  currentWnd_ = AsWindow(entry->window);
  selected_ = selected;

  CPluginLoader* loader = frame_.GetPluginLoader();
  auto handle = static_cast<HINSTANCE>(entry->moduleHandle);
  if (entry->ownFrame != 0) {
    const CRuntimeClass* runtimeClass = loader != nullptr && handle != nullptr
                                            ? loader->GetPlugInRuntimeClass(handle, 0, nullptr)
                                            : nullptr;
    // Without a runtime class nothing new is shown: the strip stays empty and the previous window
    // is not hidden.
    if (runtimeClass == nullptr) return current_;
    if (previousWnd_ != nullptr) previousWnd_->Hide();
    innerFrame_ = new CMyFrameWnd(this, this, entry->frameResourceId);
    const wxSize size = GetClientSize();
    innerFrame_->SetSize(0, 0, size.x, size.y);
    innerFrame_->CreateView(runtimeClass, frame_.GetSharedWnds(), entry->menuId);
    innerFrame_->InitialUpdateFrame();
    innerFrame_->Show();
    // Hiding the strip makes LayoutModuleWindow report a header of 0, so the inner frame keeps the
    // whole client area.
    tabs_->Hide();
    return current_;
  }
  tabs_->Show();

  int preferred = -1;
  wchar_t titles[kSubWindowTitleChars] = {};
  wchar_t code[kModuleCodeChars] = {};
  short kind = 0;
  // With no loader or module handle the count is 0, and the tab plan is built with that count.
  const int count =
      loader != nullptr && handle != nullptr
          ? loader->GetSubWindowCount(handle, entry->code.c_str(), &preferred, titles, code, &kind)
          : 0;
  entry->subWindowCount = count;
  const auto translate = [this](const std::wstring& title) {
    return TranslateTitle(title, language_);
  };
  const std::vector<orv::host::ModuleTab> plan = orv::host::PlanModuleTabs(
      count, titles, entry->expectedSubWindows, entry->title, entry->tabImage, translate);
  // Each tab's data is the sub-window index it shows, which OnTabClicked and the
  // ShowModuleSubWindow call below read back.
  for (const auto& tab : plan) tabs_->InsertItem(tab.caption, tab.image, tab.subWindow);
  if (count >= 2 && loader != nullptr && handle != nullptr) {
    // With two or more sub-windows, currentWnd_ becomes the preferred window (or window 0), so the
    // layout at the start of ShowModuleSubWindow sizes that one.
    currentWnd_ = loader->GetNthWndPtr(handle, preferred >= 0 ? preferred : 0);
  }
  tabsReady_ = true;
  const int tab = orv::host::ChooseModuleTab(preferred, selected, tabs_->GetItemCount());
  tabs_->SetCurSel(tab);
  // GetItemData gives -1 when the chosen position has no tab, as with an empty plan, and
  // sub-window 0 is shown then.
  ShowModuleSubWindow(tabs_->GetItemData(tab) >= 0 ? tabs_->GetItemData(tab) : 0);
  return current_;
}

int CVarqoMainView::RetitleModuleTabs(MenuModule* entry, int language) {
  // Single-window modules keep the caption they were given; only modules with two or more
  // sub-windows are re-captioned.
  if (entry == nullptr || entry->subWindowCount < 2) return 0;
  CPluginLoader* loader = frame_.GetPluginLoader();
  auto handle = static_cast<HINSTANCE>(entry->moduleHandle);
  if (loader == nullptr || handle == nullptr) return 0;
  int preferred = -1;
  wchar_t titles[kSubWindowTitleChars] = {};
  wchar_t code[kModuleCodeChars] = {};
  short kind = 0;
  const int count =
      loader->GetSubWindowCount(handle, entry->code.c_str(), &preferred, titles, code, &kind);
  const int lang = orv::host::EffectiveLanguage(language, frame_.App().RunSettings().nLanguageCode);
  const std::vector<std::wstring> captions = orv::host::RetitleCaptions(
      count, titles,
      [this, lang](const std::wstring& title) { return TranslateTitle(title, lang); });
  int tab = 0;
  // Captions go to tabs in order and each tab's data is reset to its position, so tab n shows
  // sub-window n. Extra captions are dropped, but the return value still counts them.
  for (const auto& caption : captions) {
    if (tab >= tabs_->GetItemCount()) break;
    tabs_->SetItemCaption(tab, caption);
    tabs_->SetItemData(tab, tab);
    ++tab;
  }
  return static_cast<int>(captions.size());
}

int CVarqoMainView::ShowModuleSubWindow(int index) {
  const wxSize client = GetClientSize();
  // Layout runs with the outgoing window first; the header height it returns sizes the incoming
  // window below.
  const int header = LayoutModuleWindow(client.x, client.y, false);
  selected_ = index;
  // The frame is told the index even when there is no current module or the module is of program
  // kind.
  frame_.SetCurrentSubWindow(index);
  if (current_ == nullptr) return 0;
  if (orv::host::IsProgramKind(current_->kind)) {
    current_->currentSubWindow = -1;
    return 0;
  }
  CPluginLoader* loader = frame_.GetPluginLoader();
  auto handle = static_cast<HINSTANCE>(current_->moduleHandle);
  wxWindow* window =
      loader != nullptr && handle != nullptr ? loader->GetNthWndPtr(handle, index) : nullptr;
  wxWindow* previous = currentWnd_;
  currentWnd_ = window;
  current_->currentSubWindow = index;
  // While an inner frame is shown it is destroyed, and the previous sub-window is not hidden.
  if (innerFrame_ != nullptr) {
    HideInnerFrame();
  } else if (previous != nullptr && previous != window) {
    previous->Hide();
  }
  // previousWnd_ is the window of the module shown before the last SelectModuleTab.
  if (previousWnd_ != nullptr && previousWnd_ != window) previousWnd_->Hide();
  if (window == nullptr) return 0;
  // A window already shown keeps the size the layout gave it; only a newly shown one is sized
  // here, to the client area less the header.
  if (!window->IsShown()) {
    window->SetSize(0, 0, client.x, client.y - header);
    window->Show();
  }
  // loader is non-null here because window came from it; the refresh is sent on every show, not
  // only the first.
  loader->RefreshSubWindowById(current_->menuId, index, kRefreshCommand, kRefreshValue);
  // activeView_ changes only for database views; any other window leaves the last one in place and
  // gives 0.
  if (dynamic_cast<CDbBaseNormalView*>(window) == nullptr) return 0;
  activeView_ = window;
  return 1;
}

int CVarqoMainView::LayoutModuleWindow(int width, int height, bool moveTabs) {
  if (tabs_ == nullptr) return 0;
  // Example: an 800 x 600 client with a 28-pixel header puts the window at 800 x 572 and, with
  // moveTabs, the strip at y 572, 28 high; a hidden strip gives a header of 0.
  const int header = tabs_->IsShown() ? tabs_->GetHeaderHeight() : 0;
  if (currentWnd_ != nullptr) currentWnd_->SetSize(0, 0, width, height - header);
  // The inner frame covers the whole client area, since the strip is hidden while the inner frame
  // is shown.
  if (innerFrame_ != nullptr) innerFrame_->SetSize(0, 0, width, height);
  if (moveTabs) tabs_->SetSize(0, height - header, width, header);
  return header;
}

int CVarqoMainView::GetCurrentLoginCallback(void** outCtx, LoginCallback* outLogin,
                                            LoginNotifyCallback* outNotify) {
  if (current_ == nullptr) return 0;
  CPluginLoader* loader = frame_.GetPluginLoader();
  auto handle = static_cast<HINSTANCE>(current_->moduleHandle);
  if (loader == nullptr || handle == nullptr) return 0;
  const int tab = tabs_->GetCurSel();
  // The selected tab's position, not its data, picks the sub-window; with no selection it is 0.
  return loader->GetLoginCallbackFunc(handle, tab >= 0 ? tab : 0, outCtx, outLogin, outNotify);
}

void CVarqoMainView::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  LayoutModuleWindow(size.x, size.y, true);
  // Skip lets the panel's own size handling run as well.
  event.Skip();
}

void CVarqoMainView::OnTabClicked(int tab) {
  const int index = tabs_->GetItemData(tab);
  // A negative data value falls back to sub-window 0.
  ShowModuleSubWindow(index >= 0 ? index : 0);
}

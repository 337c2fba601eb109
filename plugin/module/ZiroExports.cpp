// The plug-in's exports: the host's loader reaches the trading view only through these
// functions and the embedded-view interface of the window they create. All run on the host's
// UI thread.

#include <wx/panel.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>

#include "platform/support/ModuleResource.h"
#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/win/Clock.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/window/CafeDlg.h"
#include "plugin/community/dataview/CafeDataViewMaker.h"
#include "plugin/monitor/StockMonDlg.h"
#include "plugin/orders/window/MyAccountInfoDlg.h"
#include "plugin/orders/window/OrderDlg2.h"
#include "plugin/orders/window/OrderPopupDlg.h"
#include "plugin/orders/window/StairWatchDlg.h"
#include "plugin/settings/StockCfgDlg.h"
#include "plugin/monitor/dialogs/MonitorDialogMakers.h"
#include "plugin/monitor/view/StockMonitoringView.h"
#include "plugin/children/ChildWindows.h"
#include "plugin/view/PelomarView.h"
#include "shared/Export.h"
#include "shared/Messages.h"
#include "shared/PluginExports.h"
#include "shared/RuntimeClass.h"
#include "shared/SharedWnds.h"

namespace {

// The module's one window: window id 1, index 0.
constexpr int kViewWndId = 1;
// Used when the loader passes a zero control id: the base plus the window id, so window 1 gets
// kDefaultCtrlIdBase + 1.
constexpr UINT kDefaultCtrlIdBase = 0xE900;
// Reported to every ZIRO_GetSubWindowCount caller that passes an out pointer, whatever code it
// asks about.
constexpr short kSubWindowKind = 9;

// Lengths, in wide characters, handed to StrSafeCopyW for the caller's title and code buffers; the
// caller's buffers must hold at least this many.
constexpr size_t kModuleTitleLen = 255;
constexpr size_t kModuleCodeLen = 30;
const wchar_t kModuleTitle[] = L"Pelomar";
const wchar_t kModuleCode[] = L"Pelomar";
const wchar_t kModuleInfoTitle[] = L"Inspection Status";
const wchar_t kModuleInfoKey[] = L"inspection.status";

// The module's icon, which the host copies out to "res/<module key>.png" beside the library.
const unsigned char kModuleIcon[] ORV_MODULE_RESOURCE(PNG, 811) = {
#include "ModuleIcon.inc"
};

// Per-load state shared by every export; it is reached only through State(), so it is built on
// first use.
struct ModuleState {
  // Cleared by itself when the window goes, however it goes (also with its parent).
  wxWeakRef<CPelomarView> view;
  // Stays -1 until a refresh by id reaches an existing window, then holds that id minus one.
  int curWndIndex = -1;
  // Counts successful creations through ZIRO_CreateAll; nothing here decrements it, not even the
  // destroy exports.
  uint32_t createdCount = 0;
};

// A function-local static: constructed on the first call and kept until the library unloads.
ModuleState& State() {
  static ModuleState state;
  return state;
}

// Null in gives null out, because dynamic_cast of a null pointer yields null; the zoom exports
// rely on this when no window exists.
CDbViewBase* ViewInterface(wxWindow* wnd) { return dynamic_cast<CDbViewBase*>(wnd); }

// Compares character by character after towlower and is true only when both strings end together,
// so "pelomar" matches kModuleCode but "Pelo" does not.
bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

}  // namespace

// Only id 1 maps to a window. The weak reference yields null once the view is destroyed, so every
// export built on this sees "no window" after that.
ORV_EXPORT wxWindow* ZIRO_GetWndPtrById(int wndId) {
  return wndId == kViewWndId ? State().view.get() : nullptr;
}

// Indexes are zero-based ids: index 0 is id 1, and every other index gives null.
ORV_EXPORT wxWindow* ZIRO_GetNthWndPtr(int index) { return ZIRO_GetWndPtrById(index + 1); }

ORV_EXPORT int ZIRO_Create(int index, int wndId, wxWindow* parent, void*, SharedWnds_s* block,
                           UINT ctrlId, WPARAM wParam, LPARAM lParam, uint16_t, uint32_t,
                           RECT* rect, uint32_t, uint8_t, uint8_t) {
  const DWORD start = orv::win::GetTickCount();
  // For example, ctrlId 0 with wndId 1 gives kDefaultCtrlIdBase + 1; a nonzero ctrlId is used as
  // given.
  const UINT id = ctrlId ? ctrlId : kDefaultCtrlIdBase + static_cast<UINT>(wndId);
  // Hands the block over (possibly null) before any view exists, since the view below is created
  // with it.
  GfxSetEmbededViewsCfgDataPtr(block);
  // The module's message boxes go to the host's presenter (or, in a host that exports none,
  // to a presenter of the module's own), once per load of the library.
  static const bool hostBoxes = orv::win::UseHostMessageBoxes([] {
    // This lambda runs only on the fallback path. The static initialiser makes the whole choice
    // once per load, even if Create is called again.
    orv::ui::InstallMessageBoxPresenter();
  });
  (void)hostBoxes;
  // The block records index, control id and window id even for a window id this module will not
  // create.
  if (block) {
    block->nModuleIndex = static_cast<uint32_t>(index);
    block->nCtrlId = id;
    block->nWndId = static_cast<uint32_t>(wndId);
  }
  // Any id but 1 returns 0 here, after the block has already been filled.
  if (wndId != kViewWndId) return 0;
  // The real windows of the other subsystems replace the view's null objects.
  InstallMonitorMakers();
  // The makers are installed before the view is created, so its child roles find the real windows
  // rather than null objects; each call to Create installs them again.
  InstallMonitorDialogMakers(ChildMakers());
  InstallMonitoringViewMaker(ChildMakers());

  // The real windows of the view's child roles replace their null objects.
  InstallOrderPopupMaker();
  // Settings and cafe data-view makers are assigned directly into ChildMakers(), alongside the
  // installers.
  InstallOrderPanelMaker();
  InstallAccountDialogMaker();
  InstallStairWatchMaker();
  ChildMakers().settingsDialog = MakeStockCfgDlg;
  InstallCafeDialogMaker();
  ChildMakers().cafeDataView = MakeCafeDataView;
  // A null rect gives an all-zero area; the window is sized later through the move exports.
  const RECT area = rect ? *rect : RECT{};
  wxWindow* wnd =
      GfxCreateEmbededView(block ? block->pDocument : nullptr, CPelomarView::GetThisClass(), area,
                           parent, id, WS_CHILD, block);
  // Either a failed creation or a window of another class returns 0 and leaves the stored view
  // untouched.
  auto* view = dynamic_cast<CPelomarView*>(wnd);
  if (!view) return 0;
  // Stored before the messages below are sent, so any export reached while they are handled
  // already finds the view.
  State().view = view;
  // The initial update goes first, then the start message carrying the loader's wParam and lParam.
  GfxSendMessageToWnd(view, WM_INITIALUPDATE, 0, 0);
  GfxSendMessageToWnd(view, WM_MODULE_START, wParam, lParam);

  // Covers the whole creation, including the handling of both messages sent above.
  const DWORD elapsed = orv::win::TickElapsed(start, orv::win::GetTickCount());
  // The creation callback is optional and is called only when the block carries one.
  if (block && block->pfnModuleCreated)
    block->pfnModuleCreated(block->pCallbackCtx, 0, id, 1, view, -1, 0, nullptr, block->szText,
                            elapsed, 0);
  return 1;
}

ORV_EXPORT int ZIRO_CreateAll(int index, wxWindow* parent, void* passThrough, SharedWnds_s* block,
                              UINT ctrlId, const char* option, WPARAM wParam, LPARAM lParam,
                              uint16_t value16, uint32_t value32, RECT* rect, uint32_t value32b,
                              uint8_t byte1, uint8_t byte2) {
  // A module option text, when given, must name the money module (case-sensitive).
  if (option && *option && !std::strstr(option, "money")) return State().createdCount;
  // Only window id 1 is created. The count rises only when Create returns 1, so a refused option
  // or a failed creation returns the previous count unchanged.
  if (ZIRO_Create(index, kViewWndId, parent, passThrough, block, ctrlId, wParam, lParam, value16,
                  value32, rect, value32b, byte1, byte2))
    ++State().createdCount;
  return State().createdCount;
}

// Clears the stored view before asking wx to destroy the window, so exports called during
// destruction already see no window.
ORV_EXPORT BOOL ZIRO_Destroy(int wndId) {
  wxWindow* wnd = ZIRO_GetWndPtrById(wndId);
  if (!wnd) return 0;
  State().view = nullptr;
  // Returns 1 when wxWindow::Destroy reports success, otherwise 0.
  return wnd->Destroy() ? 1 : 0;
}

ORV_EXPORT BOOL ZIRO_DestroyAll() {
  // The dispatcher is released whether or not a window existed to destroy.
  const BOOL destroyed = ZIRO_Destroy(kViewWndId) ? 1 : 0;
  // The host unloads the library next; its copy of the dispatcher goes with it.
  orv::ui::ReleaseDispatcher();
  return destroyed;
}

// Prefers the control id the view reports through its embedded-view interface; a window without
// that interface gives its wx id.
ORV_EXPORT UINT ZIRO_GetNthWndCtrlID(int index) {
  wxWindow* wnd = ZIRO_GetNthWndPtr(index);
  if (!wnd) return 0;
  CDbViewBase* view = ViewInterface(wnd);
  return view ? view->GetViewCtrlId() : static_cast<UINT>(wnd->GetId());
}

// Stays -1 until ZIRO_RefreshWindowById has refreshed an existing window.
ORV_EXPORT int ZIRO_GetCurWndIndex() { return State().curWndIndex; }

// Only index 0 has a class: the view's, the same one Create instantiates.
ORV_EXPORT const CRuntimeClass* ZIRO_GetRuntimeClass(int index) {
  return index == 0 ? CPelomarView::GetThisClass() : nullptr;
}

// Only index 0 is described. Every index returns 1; other indexes leave all outputs untouched.
ORV_EXPORT int ZIRO_GetModuleInfo(int index, intptr_t, intptr_t, int* outFlag,
                                  const CRuntimeClass** outClass, wchar_t* outTitle,
                                  wchar_t* outText, wchar_t** outKey) {
  if (index != 0) return 1;
  // MODULE_INFO_TEXT_LEN is the length assumed for the caller's title buffer.
  if (outTitle) StrSafeCopyW(outTitle, MODULE_INFO_TEXT_LEN, kModuleInfoTitle);
  if (outText) outText[0] = L'\0';
  if (outKey) {
    *outKey = static_cast<wchar_t*>(std::malloc(sizeof kModuleInfoKey));
    if (*outKey) std::wmemcpy(*outKey, kModuleInfoKey, std::size(kModuleInfoKey));
  }
  if (outClass) *outClass = CPelomarView::GetThisClass();
  if (outFlag) *outFlag = 0;
  return 1;
}

// Always returns 1. The index is 0 only when both title and code buffers are given and code
// matches kModuleCode ignoring case; otherwise it is -1.
ORV_EXPORT int ZIRO_GetSubWindowCount(const wchar_t* code, int* outIndex, wchar_t* outTitle,
                                      wchar_t* outCode, short* outKind) {
  int index = -1;
  if (outKind) *outKind = kSubWindowKind;
  if (outTitle && outCode) {
    StrSafeCopyW(outTitle, kModuleTitleLen, kModuleTitle);
    StrSafeCopyW(outCode, kModuleCodeLen, kModuleCode);
    if (code) index = EqualsIgnoringCase(code, kModuleCode) ? 0 : -1;
  }
  if (outIndex) *outIndex = index;
  return 1;
}

// A null, empty or non-matching code gives null without touching outTitle. A match returns the
// view, which is null while none is created.
ORV_EXPORT wxWindow* ZIRO_GetWndPtrByCode(const wchar_t* code, wchar_t* outTitle) {
  if (!code || !*code || !EqualsIgnoringCase(code, kModuleCode)) return nullptr;
  if (outTitle) StrSafeCopyW(outTitle, kModuleTitleLen, kModuleTitle);
  return ZIRO_GetWndPtrById(kViewWndId);
}

// *out is always cleared. The result is 1 only for an existing, shown window at index 0.
ORV_EXPORT BOOL ZIRO_IsWindowVisible(int index, int* out) {
  if (out) *out = 0;
  wxWindow* wnd = ZIRO_GetNthWndPtr(index);
  return wnd && wnd->IsShown() ? 1 : 0;
}

// The repaint flag is ignored, and a missing window still returns 1.
ORV_EXPORT int ZIRO_MoveWindowXY(int index, int x, int y, int width, int height, BOOL) {
  if (wxWindow* wnd = ZIRO_GetNthWndPtr(index)) wnd->SetSize(x, y, width, height);
  return 1;
}

// Converts the RECT's edges to a size: left 10 with right 110 gives width 100. A null rect returns
// 1 without moving anything.
ORV_EXPORT int ZIRO_MoveWindow(int index, const RECT* rect, BOOL repaint) {
  if (!rect) return 1;
  return ZIRO_MoveWindowXY(index, rect->left, rect->top, rect->right - rect->left,
                           rect->bottom - rect->top, repaint);
}

// Returns -1 when no window has this id. Otherwise it returns the view's result, or 1 when the
// window lacks the view interface; such a window gets WM_MODULE_REFRESH carrying only command and
// data.
ORV_EXPORT int ZIRO_RefreshWindowById(uint16_t wndId, int command, int value, SYSTEMTIME* from,
                                      SYSTEMTIME* to, const wchar_t* text, void* data, wchar_t ch,
                                      uint8_t flag) {
  wxWindow* wnd = ZIRO_GetWndPtrById(wndId);
  if (!wnd) return -1;
  int result = 1;
  if (CDbViewBase* view = ViewInterface(wnd))
    result = view->RefreshWindow(command, value, from, to, text, data, ch, flag);
  else
    GfxSendMessageToWnd(wnd, WM_MODULE_REFRESH, static_cast<WPARAM>(command),
                        reinterpret_cast<LPARAM>(data));
  // Recorded only after a window was found, as a zero-based index.
  State().curWndIndex = wndId - 1;
  return result;
}

ORV_EXPORT int ZIRO_RefreshWindow(int index, int command, int value, SYSTEMTIME* from,
                                  SYSTEMTIME* to, const wchar_t* text, void* data, wchar_t ch,
                                  uint8_t flag) {
  // Index 0 becomes id 1. The uint16_t cast turns other indexes into ids that match no window, for
  // example -2 into 65535.
  return ZIRO_RefreshWindowById(static_cast<uint16_t>(index + 1), command, value, from, to, text,
                                data, ch, flag);
}

ORV_EXPORT int ZIRO_RefreshWindowAll(int value, SYSTEMTIME* from, SYSTEMTIME* to,
                                     const wchar_t* text, void* data, wchar_t ch, uint8_t flag) {
  // Only index 0 is refreshed, with command 0; its result is discarded and 0 is returned.
  ZIRO_RefreshWindow(0, 0, value, from, to, text, data, ch, flag);
  return 0;
}

// Returns 0 when there is no window, -1 when the window lacks the view interface, and otherwise
// the view's own answer widened to 64 bits.
ORV_EXPORT int64_t ZIRO_SendMessage(int index, int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                    void* data) {
  wxWindow* wnd = ZIRO_GetNthWndPtr(index);
  if (!wnd) return 0;
  CDbViewBase* view = ViewInterface(wnd);
  if (!view) return -1;
  return view->OnReceivedMsgFromManager(kind, code, wParam, lParam, data);
}

ORV_EXPORT int ZIRO_SendMessageToAll(int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                     void* data) {
  // Gives 1 only for a positive answer from index 0; zero, -1 and other negative answers give 0.
  return ZIRO_SendMessage(0, kind, code, wParam, lParam, data) > 0 ? 1 : 0;
}

// Returns -1 for a missing window or for one without the view interface.
ORV_EXPORT int ZIRO_SetZoom(int index, int zoom) {
  CDbViewBase* view = ViewInterface(ZIRO_GetNthWndPtr(index));
  return view ? view->OnReqSetZoom(zoom) : -1;
}

ORV_EXPORT int ZIRO_GetZoom(int index) {
  CDbViewBase* view = ViewInterface(ZIRO_GetNthWndPtr(index));
  return view ? view->OnReqGetZoom() : -1;
}

// Returns 1 whenever the window exists, whether or not it has the view interface.
ORV_EXPORT int ZIRO_ShowWindow(int index, intptr_t, int show, DWORD flags, void* data,
                               uint8_t flag) {
  wxWindow* wnd = ZIRO_GetNthWndPtr(index);
  if (!wnd) return 0;
  if (CDbViewBase* view = ViewInterface(wnd)) view->OnReqShowWindow(show, flags, data, flag);
  return 1;
}

// When the window lacks the view interface, the outputs keep whatever the caller put in them, and
// the result is still 1.
ORV_EXPORT int ZIRO_GetLoginCallbackFunc(int index, void** outCtx, LoginCallback* outLogin,
                                         LoginNotifyCallback* outNotify) {
  wxWindow* wnd = ZIRO_GetNthWndPtr(index);
  if (!wnd) return 0;
  if (CDbViewBase* view = ViewInterface(wnd))
    view->GetLoginCallbackFunc(outCtx, outLogin, outNotify);
  return 1;
}

// The module keeps no font and has no gateway window; the remaining exports accept what the
// loader passes and do nothing.
ORV_EXPORT void* ZIRO_GetFontPtr() { return nullptr; }
ORV_EXPORT HWND ZIRO_GetModuleGatewayWndHandle() { return 0; }
ORV_EXPORT int ZIRO_SendParams(int, void*) { return 0; }
ORV_EXPORT int ZIRO_SetAddressBookSearchCallback(void*, void*) { return 0; }
ORV_EXPORT int ZIRO_SetCallBackManagerFuncPtrToAll(void*, void*) { return 0; }
ORV_EXPORT int ZIRO_SetFontPtr(int, void*) { return 0; }
ORV_EXPORT int ZIRO_SetFontPtrAll(void*) { return 0; }
ORV_EXPORT int ZIRO_SetText(int, const wchar_t*) { return 0; }

// Every export keeps the exact type the loader resolves it with.
#define ORV_CHECK_EXPORT_TYPE(name)                                      \
  static_assert(std::is_same_v<decltype(&ZIRO_##name), PFN_ZIRO_##name>, \
                "ZIRO_" #name " does not match its loader type");
// Expands the check once per export the list names, so any signature that differs from the
// loader's type stops the build.
ORV_ZIRO_EXPORTS(ORV_CHECK_EXPORT_TYPE)
#undef ORV_CHECK_EXPORT_TYPE

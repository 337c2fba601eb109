// A plug-in module for the loader tests. Its exports behave like a one-window module and
// append one line per call to the file named by ORV_PROBE_LOG.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/support/ModuleResource.h"
#include "platform/support/Utf8Text.h"
#include "platform/ui/DbViewBase.h"
#include "platform/win/MessageBox.h"
#include "shared/Export.h"
#include "shared/HostCommands.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/PluginExports.h"
#include "shared/RuntimeClass.h"
#include "shared/SharedWnds.h"

namespace {

// Opens, appends and closes the log on every call, so each line is on disk before the next call
// and a test can read it at once. Nothing is written when ORV_PROBE_LOG is unset or the file
// cannot be opened.
void Record(const char* format, ...) {
  const char* path = std::getenv("ORV_PROBE_LOG");
  if (!path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

// A null pointer is logged as "(null)" instead of being converted, so the start text of a call
// without one still gives a readable line.
std::string Utf8(const wchar_t* text) {
  return text ? orv::support::WideToUtf8(text) : std::string("(null)");
}

// A Yes/No question through the message box of the program that loaded the module; 0 when it
// has none.
int AskTheHost(const char* text) {
  using HostBox = int (*)(const char*, const char*, UINT);
  // RTLD_DEFAULT searches the symbols already loaded in the process, so the box is found only when
  // the loading program exports orv_HostMessageBox; otherwise the answer is 0.
  auto box = reinterpret_cast<HostBox>(dlsym(RTLD_DEFAULT, "orv_HostMessageBox"));
  return box ? box(text, "QUESTION", MB_YESNO | MB_ICONQUESTION) : 0;
}

// A command the host hands to the view on screen (its id in WPARAM).
constexpr UINT kWmCommand = 0x0111;

// The view behind window id 1; each hook records its call to the probe log.
class ProbeView : public CDbBaseNormalView {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The start message carries its text as a wide-string pointer in WPARAM and a number in
    // LPARAM, so both are logged; every other message is logged by number only.
    if (message == WM_MODULE_START)
      Record("msg 0x%X start=%s value=%ld", message,
             Utf8(reinterpret_cast<const wchar_t*>(wParam)).c_str(), static_cast<long>(lParam));
    else if (message == kWmCommand)
      Record("msg 0x%X id=%lu", message, static_cast<unsigned long>(wParam));
    else
      Record("msg 0x%X", message);
    // Every message is reported as handled with 0, so nothing reaches the base view's own
    // handling.
    return 0;
  }
  // Every manager command is logged first, whatever its code, so a test sees the order in which
  // commands arrived.
  int64_t OnReceivedMsgFromManager(int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                   void* data) override {
    Record("cmd kind=%d code=%u w=%lu", kind, code, static_cast<unsigned long>(wParam));
    // What the host's login record holds when a logout reaches the module.
    if (code == HOST_CMD_LOGGED_OUT && m_pLoginInfo)
      Record("logout user=%d", static_cast<int>(m_pLoginInfo->nUserIdx));
    // With ORV_PROBE_ASK_AT_STOP set, a close asks a question through the host's message box
    // as the module stops, as a module with unsaved work does.
    if (code == HOST_CMD_STOP && wParam == HOST_STOP_CLOSING &&
        std::getenv("ORV_PROBE_ASK_AT_STOP"))
      Record("stop question answer=%d", AskTheHost("probe: save before the end?"));
    // Only the save command is answered, so a test sees the count of answering modules.
    return code == HOST_CMD_SAVE ? 1 : 0;
  }
  // Always reports success with 1, so ZIRO_RefreshWindow returns 1 whenever a view exists.
  int RefreshWindow(int command, int value, SYSTEMTIME*, SYSTEMTIME*, const wchar_t*, void*,
                    wchar_t, uint8_t) override {
    Record("refresh command=%d value=%d", command, value);
    return 1;
  }
};

// The factory that GfxCreateEmbededView uses to build the view; ZIRO_GetModuleInfo hands out the
// same class.
const CRuntimeClass kProbeViewClass{"CProbeView",
                                    []() -> CDbBaseNormalView* { return new ProbeView; }};

// The module icon, carried as resource PNG 811.
const unsigned char kIcon[] ORV_MODULE_RESOURCE(PNG, 811) = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A,
                                                             '\n', 'p', 'r', 'o', 'b',  'e'};

// Only one view exists at a time; g_created counts successful creations across ZIRO_CreateAll
// calls and is never lowered.
ProbeView* g_view = nullptr;
int g_created = 0;

// Accepts every login by returning 1 without looking at its arguments.
int LoggedInCallback(void*, int, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                     const wchar_t*, int, int, int, int, uint8_t, const wchar_t*, int*, wchar_t*) {
  return 1;
}

// At the end of the process this runs after the test program has removed its log: a log
// that is gone is not made again.
__attribute__((destructor)) void OnUnload() {
  // Records only while the log file still exists, since Record would otherwise create it again.
  const char* path = std::getenv("ORV_PROBE_LOG");
  if (path && ::access(path, F_OK) == 0) Record("unloaded");
}

}  // namespace

ORV_EXPORT int ZIRO_Create(int index, int wndId, wxWindow* parent, void*, SharedWnds_s* block,
                           UINT ctrlId, WPARAM wParam, LPARAM lParam, uint16_t, uint32_t,
                           RECT* rect, uint32_t, uint8_t, uint8_t) {
  // A zero control id falls back to one derived from the window id: wndId 1 gives 0xE901.
  const UINT id = ctrlId ? ctrlId : 0xE900 + wndId;
  // The shared block is filled in before the window-id check, so a refused id still leaves its
  // index and ids in the block.
  GfxSetEmbededViewsCfgDataPtr(block);
  block->nModuleIndex = index;
  block->nCtrlId = id;
  block->nWndId = wndId;
  // Only window id 1 is made; any other id returns 0 and makes no window.
  if (wndId != 1) return 0;
  wxWindow* wnd =
      GfxCreateEmbededView(block->pDocument, &kProbeViewClass, *rect, parent, id, WS_CHILD, block);
  if (!wnd) return 0;
  g_view = static_cast<ProbeView*>(wnd);
  // Logs 1 when the new view holds the same shared block that was passed in.
  Record("view shared=%d", g_view->GetSharedWnds() == block ? 1 : 0);
  // The initial update goes first, so the view is set up before the start message reaches it.
  GfxSendMessageToWnd(wnd, WM_INITIALUPDATE, 0, 0);
  GfxSendMessageToWnd(wnd, WM_MODULE_START, wParam, lParam);
  if (block->pfnModuleCreated)
    block->pfnModuleCreated(block->pCallbackCtx, 0, id, 1, wnd, -1, 0, nullptr, block->szText, 0,
                            0);
  return 1;
}

ORV_EXPORT int ZIRO_CreateAll(int index, wxWindow* parent, void* menuPos, SharedWnds_s* block,
                              UINT ctrlId, const char* option, WPARAM wParam, LPARAM lParam,
                              uint16_t value16, uint32_t value32, RECT* rect, uint32_t passThrough,
                              uint8_t b1, uint8_t b2) {
  // Reads five bytes through menuPos and dereferences rect, so callers must pass both.
  const auto* pos = static_cast<const unsigned char*>(menuPos);
  Record(
      "CreateAll index=%d ctrl=%u option=%s start=%s value=%ld v16=%u menu=%u%u%u%u%u "
      "rect=%d,%d,%d,%d pass=%u",
      index, ctrlId, option ? option : "(null)",
      Utf8(reinterpret_cast<const wchar_t*>(wParam)).c_str(), static_cast<long>(lParam), value16,
      pos[0], pos[1], pos[2], pos[3], pos[4], rect->left, rect->top, rect->right, rect->bottom,
      passThrough);
  // Always asks for window 1. The return value is the running count, so a second successful call
  // returns 2.
  if (ZIRO_Create(index, 1, parent, menuPos, block, ctrlId, wParam, lParam, value16, value32, rect,
                  passThrough, b1, b2))
    ++g_created;
  return g_created;
}

ORV_EXPORT BOOL ZIRO_Destroy(int wndId) {
  // Clearing g_view makes a second destroy return 0 instead of touching a freed window.
  if (wndId != 1 || !g_view) return 0;
  g_view->Destroy();
  g_view = nullptr;
  return 1;
}

ORV_EXPORT BOOL ZIRO_DestroyAll() {
  Record("DestroyAll");
  return ZIRO_Destroy(1);
}

ORV_EXPORT wxWindow* ZIRO_GetWndPtrById(int wndId) { return wndId == 1 ? g_view : nullptr; }

// Index n maps to window id n + 1, so only index 0 finds the view.
ORV_EXPORT wxWindow* ZIRO_GetNthWndPtr(int index) { return ZIRO_GetWndPtrById(index + 1); }

ORV_EXPORT int ZIRO_GetModuleInfo(int index, intptr_t, intptr_t, int* outFlag,
                                  const CRuntimeClass** outClass, wchar_t* outTitle,
                                  wchar_t* outText, wchar_t** outKey) {
  Record("GetModuleInfo index=%d", index);
  // Any index but 0 returns 1 without writing any output.
  if (index != 0) return 1;
  if (outFlag) *outFlag = 0;
  if (outClass) *outClass = &kProbeViewClass;
  if (outTitle) std::wcscpy(outTitle, L"Probe Status");
  if (outText) outText[0] = L'\0';
  if (outKey) {
    const wchar_t key[] = L"probe.status";
    *outKey = static_cast<wchar_t*>(std::malloc(sizeof key));
    std::memcpy(*outKey, key, sizeof key);
  }
  return 1;
}

ORV_EXPORT int ZIRO_SendMessageToAll(int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                     void* data) {
  if (!g_view) return 0;
  // Only a positive answer counts, so a test summing the returns across modules counts the modules
  // that answered the save command.
  return g_view->OnReceivedMsgFromManager(kind, code, wParam, lParam, data) > 0 ? 1 : 0;
}

ORV_EXPORT int ZIRO_RefreshWindow(int index, int command, int value, SYSTEMTIME* from,
                                  SYSTEMTIME* to, const wchar_t* text, void* data, wchar_t ch,
                                  uint8_t flag) {
  // Returns -1 when the index is not 0 or no view exists.
  if (index != 0 || !g_view) return -1;
  return g_view->RefreshWindow(command, value, from, to, text, data, ch, flag);
}

ORV_EXPORT int ZIRO_GetLoginCallbackFunc(int index, void** outCtx, LoginCallback* outLogin,
                                         LoginNotifyCallback* outNotify) {
  if (index != 0 || !g_view) return 0;
  // The callback context is the view itself, and the notify callback is set to null.
  if (outCtx) *outCtx = g_view;
  if (outLogin) *outLogin = LoggedInCallback;
  if (outNotify) *outNotify = nullptr;
  return 1;
}

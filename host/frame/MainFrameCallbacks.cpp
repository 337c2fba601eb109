// The callbacks the main frame stores in the shared-window block (command, notify,
// module-created and the no-op), the waiting dialog's login-state callback, the frame's
// services behind them, and the frame timer's tick.
#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "host/app/VarqoMainApp.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/dialogs/LoginDlg.h"
#include "host/dialogs/SplashScreenEx.h"
#include "host/dialogs/WebPageWnd.h"
#include "host/frame/CommandIds.h"
#include "host/frame/DockingPanes.h"
#include "host/frame/FrameCallbackState.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "host/modules/VarqoMainView.h"
#include "host/user/HostUserPages.h"
#include "host/user/WebLoginCheck.h"
#include "platform/support/PluginLoader.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "shared/AppRunSetting.h"
#include "shared/HostCommands.h"
#include "shared/LogMsgData.h"
#include "shared/LoginInfo.h"

namespace {

// Every bit set: the level of lines that plug-ins send as plain log text.
constexpr int kAllBitsLevel = -1;
// The characters the buffers of the path (3/2) and password (95) requests hold.
constexpr size_t kPathBufLen = RUN_PATH_LEN;
// The password function passes this as the length of the module's buf when it copies the password
// in.
constexpr size_t kPasswordBufLen = 256;
// Run-settings flag word bit that lets modules send manager command 17.
constexpr uint32_t kFlagManagerCommands = 1u << 21;
// The login-state event mask of function 101.
constexpr uint32_t kReloginEvents = LOGIN_EVENT_RELOGIN;
// The waiting dialog's text colour (blue).
constexpr COLORREF kWaitTextColour = 0xFF0000;
// The waiting dialog is given this question for stopping the program it runs. It reaches the
// dialog only when a command is run.
constexpr const wchar_t* kStopQuestion = L"작업을 중지할까요?";
constexpr const wchar_t* kLoginOkText = L"로그인 성공";

// Each callback receives the frame as its opaque context. A null context gives null here, and the
// callbacks then answer 0 without touching anything.
CMainFrame* Frame(void* ctx) { return static_cast<CMainFrame*>(ctx); }

// Converts UTF-8 text (the app's window title and the module-load line) to a wide string through
// wxString.
std::wstring WideOf(const char* utf8) { return wxString::FromUTF8(utf8).ToStdWstring(); }
// Null text becomes an empty string, so module texts can go straight into std::wstring values and
// the popups.
std::wstring Or(const wchar_t* text) { return text ? text : L""; }

// One request to the waiting dialog. When run is set and command is not empty, the dialog starts
// command with args and shows info beside it. Otherwise it only shows info in an area infoHeight
// high. eventMask picks which login-state events the dialog passes on to the frame.
struct WaitRequest {
  std::wstring command;
  std::wstring args;
  std::wstring title;
  int titleHeight = 0;
  std::wstring info;
  int infoHeight = 0;
  bool wait = true;
  bool run = false;
  uint32_t eventMask = 0;
};

// Runs the waiting dialog; -1 at once while another one runs.
int RunWaitingDialog(CMainFrame& frame, FrameCallbackState& st, const WaitRequest& request) {
  // RunDialog is modal, so a request that arrives while it runs (for example another wait from a
  // module) is refused with -1 rather than reusing the one dialog.
  if (st.waitBusy != 0) return -1;
  // The dialog is created on first use and kept in the shared state. If creation fails nothing is
  // stored, and the next request tries again.
  if (!st.waitDlg) {
    auto dlg = std::make_unique<CWaitingModalDlg>();
    if (!dlg->CreateDlg(&frame)) return -1;
    dlg->SetSkin(frame.App().Folders().exeFolder, kWaitTextColour, kCmdExit);
    st.waitDlg = std::move(dlg);
  }
  // Set before the set-up, so RouteLoginEvent already sends events to this dialog. It is cleared
  // only after RunDialog returns.
  st.waitBusy = 1;
  CWaitingModalDlg& dlg = *st.waitDlg;
  // The callback and mask are set again on every run, so each request's mask replaces the one an
  // earlier request left.
  dlg.SetLoginStateCallback(&CMainFrame::OnLoginStateChanged, request.eventMask, &frame);
  dlg.SetTitleArea(request.title, request.titleHeight);
  // With run false or an empty command, only the info area is shown. The web-page wait takes this
  // path when the browser setting is off.
  if (request.run && !request.command.empty()) {
    dlg.SetProcessCommand(request.command, request.args, request.wait, request.info, kStopQuestion);
  } else {
    dlg.SetInfoArea(request.info, request.infoHeight);
  }
  const int result = dlg.RunDialog(&frame);
  st.waitBusy = 0;
  return result;
}

// The command callback's answer for a waiting-dialog request.
int WaitAnswer(int result) { return result == 0 ? 1 : 0; }

// Manager-window command 1/28; a popup with the texts when no manager answers.
void ManagerCommandOrPopup(CMainFrame& frame, FrameCallbackState& st, const wchar_t* title,
                           const wchar_t* body) {
  // managerCommand is a callable held in the shared state. A negative answer to command 1 with
  // argument 28 is taken as no manager, and the module's title and body are shown in a popup
  // instead.
  if (st.managerCommand(&frame, 1, 28, 1, 0, 0, 0) < 0) frame.ShowPopup(Or(title), Or(body));
}

// Opens or closes a docking pane.
void SetPaneOpen(CMainFrame& frame, int paneId, bool open) {
  // Nothing is done when the pane is already in the wanted state, which also spares the AUI
  // manager a relayout.
  if (frame.IsPaneOpen(paneId) == open) return;
  // Panes are looked up in the AUI manager by their numeric id written as a name. An unknown name
  // gives an info that is not IsOk, and it is skipped.
  wxAuiPaneInfo& info = frame.GetPaneManager().GetPane(std::to_string(paneId));
  if (!info.IsOk()) return;
  info.Show(open);
  // Update applies the Show change to the layout. Without it, nothing would move until some later
  // update.
  frame.GetPaneManager().Update();
}

// The n-th entry (from 0) of a ";"-separated list; none when the list has no such entry.
std::optional<std::wstring> ListEntry(const wchar_t* list, int index) {
  // A null list has no entries. Example: for "A;B;;D", index 1 starts after the first ';' at 2 and
  // ends at the next ';' to give "B". Index 2 gives an empty but present entry, and index 4 gives
  // none.
  if (list == nullptr) return std::nullopt;
  const std::wstring text = list;
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.find(L';', start);
    if (start == std::wstring::npos) return std::nullopt;
    ++start;
  }
  // A list that ends in ';' has nothing after it: start equals the size, so that trailing entry
  // counts as none. A negative index skips the loop and gives the first entry.
  if (start >= text.size()) return std::nullopt;
  const size_t end = text.find(L';', start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Side panes by mask: monitoring, properties, workspace, log, in that order.
void ShowSidePanes(CMainFrame& frame, int mask, const wchar_t* titles, const wchar_t* widths,
                   bool show) {
  // The run settings' pane mask is a second gate. A pane opens only when both the module's mask
  // and the settings allow it, while a hide closes each pane named in the module's mask.
  const int runMask = frame.App().RunSettings().byPaneMask;
  for (int paneId : {PANE_ID_MONITORING, PANE_ID_PROPERTIES, PANE_ID_WORKSPACE, PANE_ID_LOG}) {
    // Each pane's definition gives its bit in both masks and its position in the titles and widths
    // lists.
    const DockingPaneDef* def = FindPaneById(paneId);
    if ((mask & def->maskBit) == 0) continue;
    const bool open = show && (runMask & def->maskBit) != 0;
    SetPaneOpen(frame, paneId, open);
    if (!open) continue;
    // A missing or empty title leaves the pane's current title.
    if (auto title = ListEntry(titles, def->titleIndex); title && !title->empty())
      frame.SetPaneTitle(paneId, *title);
    if (auto width = ListEntry(widths, def->titleIndex)) {
      // The entry is parsed as decimal. Text that is not a number gives 0 and, like any value
      // below 1, leaves the width unchanged. Example: "250" sets 250 pixels.
      const int pixels = static_cast<int>(std::wcstol(width->c_str(), nullptr, 10));
      if (pixels >= 1) frame.SetPaneWidth(paneId, pixels);
    }
  }
}

// The modules' texts are drawn with the frame's next tick that paints (within a second),
// together with the clock.
void SetStatusPane(CMainFrame& frame, UINT id, const wchar_t* text) {
  // A frame without a status bar drops the text.
  if (CMainStatusBar* bar = frame.GetMainStatusBar()) bar->SetPaneTextHeld(id, Or(text));
}

// Status panes that show the module's text, and which status value (index) they keep.
struct StatusPaneRoute {
  // The status notify's sub code that this route answers.
  int sub;
  // The status-bar pane that receives text1.
  UINT paneId;
  int valueIndex;  // -1: none
};
// These routes are checked before the switch in OnStatusNotify, so a sub listed here never reaches
// it. Example: STATUS_PANE_COMM writes text1 to the comm pane and stores val1 in statusValues[1].
constexpr StatusPaneRoute kStatusPaneRoutes[] = {
    {STATUS_PANE_PROGRESS, ID_STATUS_PROGRESS, -1},
    {STATUS_PANE_COMM, ID_STATUS_COMM, 1},
    {STATUS_PANE_SCR, ID_STATUS_SCR, 2},
    {STATUS_PANE_VALID, ID_STATUS_VALID, 3},
    {STATUS_PANE_RUN_TIME, ID_STATUS_RUN_TIME, -1},
    {STATUS_PANE_MARKET, ID_STATUS_MARKET, -1},
};

// Notify class 3, code 3: the status panes. Answers the status.
int OnStatusNotify(CMainFrame& frame, FrameCallbackState& st, int sub, double val1, double val2,
                   const wchar_t* text1) {
  // val1 is truncated toward zero, so 2.9 is kept as 2.
  const int value = static_cast<int>(val1);
  for (const StatusPaneRoute& route : kStatusPaneRoutes) {
    if (route.sub != sub) continue;
    SetStatusPane(frame, route.paneId, text1);
    if (route.valueIndex >= 0) st.statusValues[route.valueIndex] = value;
    return 1;
  }
  // Sub codes that need more than a pane text.
  switch (sub) {
    case STATUS_PANE_TITLE_USER:
      // The title is built from the app's window title, with val1 as the user index and text1 as
      // the name.
      frame.SetTitle(
          orv::host::UserWindowTitle(WideOf(frame.App().WindowTitle().c_str()), value, text1));
      return 1;
    case STATUS_PANE_VALUE1:
      st.statusValues[0] = value;
      return 1;
    case STATUS_PANE_LOGIN:
      SetStatusPane(frame, ID_STATUS_LOGIN, text1);
      // Only val1 of exactly 1.0 counts as logged in. Any other value shows the button as logged
      // out but is still kept in loginState.
      frame.ShowLoginButtonState(val1 == 1.0);
      st.loginState = value;
      if (val1 == 1.0) {
        // A log-in reported by a module closes the host's own login dialog.
        st.services.HideLoginDialog();
        // A module's own log-in: the title names the user, and the modules that a log-out
        // disabled (the cafe data view) follow the new state.
        const login_info_s& li = frame.App().LoginInfo();
        frame.SetTitle(orv::host::UserWindowTitle(WideOf(frame.App().WindowTitle().c_str()),
                                                  li.nUserIdx,
                                                  li.szUserName[0] ? li.szUserName : li.szUserId));
        // Sent after the title is set, so the modules get the state the frame already shows.
        frame.SendCommandToAllModules(HOST_CMD_LOGIN_STATE, LOGIN_STATE_LOGGED_IN);
      }
      return 1;
    case STATUS_PANE_CURRENCY:
      // val1 and val2 are passed through as the two currency rates.
      frame.SetModuleCurrencyRates(val1, val2);
      return 1;
    case STATUS_PANE_SAVER:
      // The module's text is ignored here. The SCR pane shows the run settings' saver switch, and
      // STATUS_PANE_SCR writes to the same pane.
      SetStatusPane(frame, ID_STATUS_SCR,
                    frame.App().RunSettings().bySaverOn ? L"SAVER ON" : L"SAVER OFF");
      return 1;
    default:
      // Unknown subs answer 0, and the notify callback hands this back through result.
      return 0;
  }
}

// Notify 3/2: one host path into buf.
int CopyHostPath(CMainFrame& frame, int sub, wchar_t* buf) {
  // Sub 1 is the executable's path, 2 its folder, 4 the catalogue path and 5 the settings folder.
  // Both folders get a trailing slash through WithSlash. Sub 3 and any other value answer 0 and
  // leave buf untouched.
  const orv::host::AppFolders& folders = frame.App().Folders();
  std::string path;
  switch (sub) {
    case 1:
      path = folders.exePath;
      break;
    case 2:
      path = orv::host::WithSlash(folders.exeFolder);
      break;
    case 4:
      path = folders.catalogPath;
      break;
    case 5:
      path = orv::host::WithSlash(folders.settingsFolder);
      break;
    default:
      return 0;
  }
  // A null buf still answers 1, so a known sub is reported without a copy. The UTF-8 path is
  // converted and bounded by kPathBufLen.
  if (buf) StrSafeCopyFromUTF8_W(buf, kPathBufLen, path.c_str());
  return 1;
}

// Notify 3/17 and 3/18: a page of the product's web server in the page window.
intptr_t OpenServerPage(CMainFrame& frame, FrameCallbackState& st, int sub, double val1,
                        double val2, const wchar_t* text2, const void* rec, int int1, int int2,
                        int int3) {
  // The page window is created on first use and kept in the shared state by raw pointer, so later
  // pages reuse it.
  if (st.pageWnd == nullptr) st.pageWnd = new CWebPageWnd(&frame, L"");
  // val2 goes in before val1, both truncated to int, and rec is read as a C string.
  const std::string url = orv::host::MakeServerPageUrl(
      frame.App().RunSettings(), frame.App().LoginInfo(), static_cast<int>(val2),
      static_cast<int>(val1), sub, static_cast<const char*>(rec), text2);
  // An empty URL answers 0 and leaves pageValues unchanged, though the window may just have been
  // created.
  if (url.empty()) return 0;
  const std::wstring agent = frame.App().RunSettings().szAgentName;
  // An empty agent name keeps whatever agent the window already had.
  if (!agent.empty()) st.pageWnd->SetAgentName(agent);
  st.pageWnd->SetWebUrl(url);
  // int1 to int3 are stored only once the URL has been accepted.
  st.pageValues[0] = int1;
  st.pageValues[1] = int2;
  st.pageValues[2] = int3;
  st.pageWnd->ShowPage(true, true);
  // The window pointer is the notify's answer, so the module can refer to the window.
  return reinterpret_cast<intptr_t>(st.pageWnd);
}

// Notify 3/19: the password-confirm window.
void ShowPasswordConfirm(CMainFrame& frame, FrameCallbackState& st, int sub, const wchar_t* text2) {
  // Sub 0 hides an existing vault window and never creates one.
  if (sub == 0) {
    if (st.pwdConfirmDlg) st.pwdConfirmDlg->Hide();
    return;
  }
  if (!st.pwdConfirmDlg) {
    CVarqoMainApp& app = frame.App();
    auto dlg = std::make_unique<orv::ui::CPwdConfirmDlg>(&app.RunSettings(), &app.LoginInfo());
    // If creation fails nothing is stored, nothing is shown, and the next call tries again.
    if (!dlg->CreateDlg(&frame)) return;
    // The vault logs in to the web server on its own record and keeps its table encrypted in
    // the host's database. The check runs on the vault's job thread with the run settings it
    // is handed.
    dlg->SetLoginCheck([](const app_run_setting_s& run, const std::wstring& id,
                          const std::wstring& password, login_info_s* record,
                          std::wstring* message) {
      orv::host::WebLoginRequest request;
      request.userId = id;
      request.password = password;
      // Each check uses its own curl handle and cleans it up afterwards. A failed init hands null
      // to the check.
      CURL* curl = curl_easy_init();
      const int userIdx =
          orv::host::GfxLoginIdAndPasswordCheck(curl, run, *record, request, message);
      if (curl) curl_easy_cleanup(curl);
      // A positive user index means accepted (0). Zero or a negative value maps to
      // kErrLoginRefused.
      return userIdx > 0 ? 0 : orv::ui::CPwdConfirmDlg::kErrLoginRefused;
    });
    // The data database when the program folder has one, else the catalogue.
    auto vaultDb = [&app] { return app.DataDb() ? app.DataDb() : app.CatalogueDb(); };
    dlg->SetDatabase(vaultDb());
    dlg->SetSaveCallback([vaultDb](int userIdx, const std::string& table, const SYSTEMTIME& stamp,
                                   std::string* crypted) {
      return orv::ui::SaveVaultTableToDb(vaultDb(), userIdx, table, stamp, crypted);
    });
    st.pwdConfirmDlg = std::move(dlg);
  }
  // Shown centred, with the id and password cleared, nothing decrypted and text2 as its
  // encrypted source. The vault is logged out too: an emptied table must not be saved over the
  // stored one, so the user logs in again and the stored table is loaded.
  orv::ui::CPwdConfirmDlg& vault = *st.pwdConfirmDlg;
  vault.LogOut();
  vault.SetLoginId(L"");
  vault.SetLoginPwd(L"");
  vault.ResetDecryptedText(false);
  SYSTEMTIME none{};
  // text2 is converted to UTF-8 before it is handed over. Null becomes empty.
  vault.SetCryptedText(WideToUtf8(Or(text2)), none, true);
  vault.Show(nullptr, false);
  // The dialog is centred only when it has a window.
  if (vault.GetWindow()) vault.GetWindow()->CentreOnScreen();
}

// A login-state event of the log-in flow: through the waiting dialog while one runs (its event
// mask then decides what passes), else to the frame's login-state callback directly.
intptr_t RouteLoginEvent(CMainFrame& frame, FrameCallbackState& st, unsigned event,
                         intptr_t value) {
  // While no waiting dialog runs, events in kMaskedEvents are dropped with 0. The rest go straight
  // to OnLoginStateChanged with extra 0.
  if (st.waitBusy != 0 && st.waitDlg) return st.waitDlg->RaiseLoginEvent(event, value, 0);
  if ((event & CWaitingModalDlg::kMaskedEvents) != 0) return 0;
  return CMainFrame::OnLoginStateChanged(&frame, event, value, 0);
}

void ErrorBox(const wchar_t* text) {
  // A null text shows an empty error box.
  orv::win::MessageBox(WideToUtf8(Or(text)), "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace

// Runs command with no args and the dialog's default wait. The dialog's result is returned as it
// is, without the WaitAnswer mapping, so -1 means another waiting dialog was already running.
int CMainFrame::RunProgramWaiting(const std::wstring& command) {
  WaitRequest request;
  request.command = command;
  request.title = L"잠시만 기다려주세요";
  request.titleHeight = 25;
  request.info =
      L"잠시만 기다려주세요.\r\n작업이 완료되기를 기다리는 중입니다.\r\n"
      L"--------------------------\r\nPlease wait until work is ended.";
  request.infoHeight = 18;
  request.run = true;
  return RunWaitingDialog(*this, CallbackState(), request);
}

// The shared callback state is created on the first call. Each callback and service accessor goes
// through here, so the services are wired before anything uses them.
FrameCallbackState& CMainFrame::CallbackState() {
  if (!callbackState_) {
    callbackState_ = std::make_unique<FrameCallbackState>(app_);
    CHostUserServices& services = callbackState_->services;
    // The login callbacks are fetched from the current main view when asked for. With no view, the
    // source answers 0.
    services.SetLoginCallbackSource(
        [this](void** ctx, LoginCallback* login, LoginNotifyCallback* notify) {
          return mainView_ ? mainView_->GetCurrentLoginCallback(ctx, login, notify) : 0;
        });
    // Runs when the services report a log-in. It sets the login pane, the ribbon button,
    // loginState and the title from the app's login record, using the user name and falling back
    // to the id when the name is empty.
    services.SetLoggedInHandler([this](const std::wstring&) {
      const login_info_s& li = app_.LoginInfo();
      SetStatusPane(*this, ID_STATUS_LOGIN, kLoginOkText);
      ShowLoginButtonState(true);
      callbackState_->loginState = 1;
      SetTitle(orv::host::UserWindowTitle(WideOf(app_.WindowTitle().c_str()), li.nUserIdx,
                                          li.szUserName[0] ? li.szUserName : li.szUserId));
    });
    // The splash is read at call time, so a splash created or closed later is seen.
    services.SetSplashSource([this] { return splash_; });
    // The dialogs are created after the sources and the handler are set.
    services.CreateLoginDialogs(this);
    // The login dialog's progress reaches the modules as codes 81.
    if (CLoginDlg* dlg = services.GetLoginDlg()) {
      // Events go through RouteLoginEvent, so a running waiting dialog sees them first. The answer
      // is dropped, and a dialog that failed to be created gets no listener.
      dlg->SetStateListener([this](unsigned event, intptr_t value) {
        RouteLoginEvent(*this, *callbackState_, event, value);
      });
    }
  }
  return *callbackState_;
}

// Creates the shared state if it does not exist yet.
CHostUserServices& CMainFrame::UserServices() { return CallbackState().services; }

// Opens the vault the way a password notify with sub 1 and empty encrypted text would.
void CMainFrame::OpenCredentialVault() { ShowPasswordConfirm(*this, CallbackState(), 1, L""); }

orv::ui::CPwdConfirmDlg* CMainFrame::CredentialVault() {
  // Null until the vault has once been created successfully.
  return CallbackState().pwdConfirmDlg.get();
}

int CMainFrame::OpenLoginDialog(const wchar_t* stateText, const wchar_t* guide,
                                const wchar_t* pwd2Title, int agency, uint32_t flags, void* cbCtx,
                                LoginCallback login, LoginNotifyCallback notify) {
  // The two slots between pwd2Title and agency are filled with 0 and false.
  return UserServices().ShowLoginDialog(stateText, guide, pwd2Title, 0, false, agency, flags, cbCtx,
                                        login, notify);
}

void CMainFrame::ShowLoginButtonState(bool loggedIn) {
  // Without a ribbon the button state is not shown.
  if (ribbon_) ribbon_->SetLoginState(loggedIn);
}

int CMainFrame::SendCommandToAllModules(unsigned code, WPARAM wParam) {
  // Answers 0 when there is no plug-in loader, otherwise the loader's answer.
  return loader_ ? loader_->SendCmdMessageToAllModule(code, wParam, 0, nullptr) : 0;
}

// The no-op callback ignores its context and answers 0.
intptr_t CMainFrame::OnPluginReserved(void*) { return 0; }

int CMainFrame::OnPluginCommand(void* ctx, int kind, int code, int num1, int num2, int num3,
                                const wchar_t* text1, const wchar_t* text2, const wchar_t* text3,
                                intptr_t, intptr_t, int* result, wchar_t* buf, void* packet,
                                void* ptr, uint32_t flags, void* cbCtx, LoginCallback login,
                                LoginNotifyCallback notify, intptr_t caller1, intptr_t caller2) {
  // result is zeroed first so each early return leaves a defined value. Only the password function
  // sets anything else.
  if (result != nullptr) *result = 0;
  CMainFrame* frame = Frame(ctx);
  if (frame == nullptr) return 0;
  FrameCallbackState& st = frame->CallbackState();
  // The caller ids are recorded before the kind and range check, so refused calls update them too.
  st.lastCaller[0] = caller1;
  st.lastCaller[1] = caller2;
  // Only function calls inside the frame's range are handled. Everything else answers 0.
  if (kind != HOST_CMD_KIND_FUNCTION || code < MAINFRAME_FN_FIRST || code > MAINFRAME_FN_LAST)
    return 0;
  CVarqoMainApp& app = frame->App();
  // num3 is the requested language, resolved against the frame's own language. Only the
  // child-title packet uses it.
  const int language = orv::host::EffectiveLanguage(num3, frame->languageCode_);
  // ptr, when given, is read as an int. The manager 27/28 functions use this value.
  const int ptrValue = ptr ? *static_cast<const int*>(ptr) : 0;
  switch (code) {
    case MAINFRAME_FN_COUNTER_TEXT:
      // The frame keeps its own copy: the pane never points into the module's memory.
      st.counterText = Or(text1);
      // The pane is given the frame's own copy of the text.
      SetStatusPane(*frame, ID_STATUS_COUNTER, st.counterText.c_str());
      return 0;
    case MAINFRAME_FN_WAIT_DIALOG: {
      WaitRequest r;
      r.title = Or(text1), r.titleHeight = 25, r.info = Or(text2), r.infoHeight = 18;
      // Answers 1 when the dialog returns 0, and 0 otherwise, which includes -1 for a busy dialog.
      return WaitAnswer(RunWaitingDialog(*frame, st, r));
    }
    case MAINFRAME_FN_LOGIN:
    case MAINFRAME_FN_LOGIN2:
      // num3 is passed as the agency.
      frame->OpenLoginDialog(text1, text2, text3, num3, flags, cbCtx, login, notify);
      return 0;
    case MAINFRAME_FN_HIDE_LOGIN:
      st.services.HideLoginDialog();
      return 0;
    case MAINFRAME_FN_LOGIN_STATE:
      // flags carries the state, while num3 and text2 carry the rest.
      st.services.UpdateLoginState(static_cast<int>(flags), num3, text2);
      return 0;
    case MAINFRAME_FN_SETUP_LOGIN:
      st.services.ConfigureLoginDialog(text2, text3, buf, num2, num3, flags, cbCtx, login, notify);
      // The first set-up may bring the saved log-in the user chose automatic log-in for:
      // start-up's log-in looks again once the module's start has returned.
      if (!frame->loginSetUp_) {
        frame->loginSetUp_ = true;
        // CallAfter posts the start-up log-in to the event loop so it runs after this callback
        // returns. loginSetUp_ limits it to once per frame.
        frame->CallAfter([frame] { frame->OpenLoginDialogAtStart(); });
      }
      return 0;
    case MAINFRAME_FN_LOGOUT:
      frame->Logout();
      return 0;
    case MAINFRAME_FN_RELOGIN:
    case MAINFRAME_FN_LOGGED_OUT:
      // The modules receive the function code itself as the command before the dialog opens.
      frame->SendCommandToAllModules(static_cast<unsigned>(code), 0);
      frame->OpenLoginDialog(text1, text2, text3, num3, flags, cbCtx, login, notify);
      return 0;
    case MAINFRAME_FN_UI_TEXT:
      // Filled only when buf is given, bounded by HOST_UI_TEXT_BUF_LEN.
      if (buf)
        orv::host::GetUiText(app.CatalogueDb(), app.LoginInfo().nCompanyIdx, text1, text2, text3,
                             num3, frame->languageCode_, buf, HOST_UI_TEXT_BUF_LEN);
      return 0;
    case MAINFRAME_FN_CHILD_TITLES_PACKET:
      if (packet)
        orv::host::GfxZiroGetChildTitleByLang(app.CatalogueDb(), language,
                                              static_cast<ZiroResultPkt_s*>(packet));
      return 0;
    case MAINFRAME_FN_CHILD_TITLE:
      orv::host::UpdateMenuChildTitle(app.CatalogueDb(), text1, num3, text2, frame->languageCode_);
      return 0;
    case MAINFRAME_FN_MANAGER_17:
      if (app.RunSettings().dwFlagWord & kFlagManagerCommands)
        st.managerCommand(frame, 17, num2, num3 != 0 ? 16 : 17, 0, 0, 0);
      return 0;
    case MAINFRAME_FN_MANAGER_27:
    case MAINFRAME_FN_MANAGER_28: {
      const int command = code == MAINFRAME_FN_MANAGER_27 ? 27 : 28;
      // ptrValue fills two slots. Example: code 27 with ptr pointing at 9, num2 3 and num1 4 gives
      // (27, 9, 27, 3, 9, 4).
      st.managerCommand(frame, command, ptrValue, command, num2, ptrValue, num1);
      return 0;
    }
    case MAINFRAME_FN_PASSWORD: {
      // buf is cleared first, so a refused or cancelled ask leaves an empty string.
      if (buf) buf[0] = L'\0';
      std::wstring password;
      const int answer = st.services.AskPassword(num2 != 0, text1, &password);
      // Only answer 1 copies the password. The answer itself goes to result, and the function
      // returns 1.
      if (answer == 1 && buf) StrSafeCopyW(buf, kPasswordBufLen, password.c_str());
      if (result) *result = answer;
      return 1;
    }
    case MAINFRAME_FN_WAIT_DIALOG_LOGIN: {
      WaitRequest r;
      r.title = Or(text1), r.titleHeight = 25, r.info = Or(text2), r.infoHeight = 18;
      // Only the relogin events pass through this dialog to the frame.
      r.eventMask = kReloginEvents;
      return WaitAnswer(RunWaitingDialog(*frame, st, r));
    }
    case MAINFRAME_FN_WAIT_WEB_PAGE: {
      WaitRequest r;
      wchar_t line[1024];
      // Builds a quoted program name and a quoted text1, with num1 and num2 as width and height,
      // cut at 1024 characters. Example: text1 "u", 400 and 300 give "MiniWebBrowser.exe" "u"
      // /w:400 /h:300 /center.
      std::swprintf(line, 1024, L"\"%ls\" \"%ls\" /w:%d /h:%d /center", L"MiniWebBrowser.exe",
                    Or(text1).c_str(), num1, num2);
      r.info = Or(text2), r.infoHeight = 15;
      // With the browser setting off, the dialog only shows text2 and runs nothing. No title area
      // is set here.
      r.run = app.RunSettings().byBrowserOn != 0;
      r.command = line;
      return WaitAnswer(RunWaitingDialog(*frame, st, r));
    }
    case MAINFRAME_FN_WAIT_WND:
    case MAINFRAME_FN_WAIT_WND_NOWAIT: {
      WaitRequest r;
      r.title = Or(text1), r.titleHeight = 20, r.info = Or(text2), r.infoHeight = 15;
      r.wait = code == MAINFRAME_FN_WAIT_WND;
      return WaitAnswer(RunWaitingDialog(*frame, st, r));
    }
    case MAINFRAME_FN_WAIT_CONFIRM:
    case MAINFRAME_FN_WAIT_CONFIRM_MODE0:
      // Created once. A failed creation stores nothing, and the show is skipped.
      if (!st.waitConfirmDlg) {
        auto dlg = std::make_unique<CWaitConfirmDlg>();
        if (dlg->CreateDlg(frame)) st.waitConfirmDlg = std::move(dlg);
      }
      if (st.waitConfirmDlg)
        st.waitConfirmDlg->ShowWait(Or(text1), code == MAINFRAME_FN_WAIT_CONFIRM ? 1 : 0, num2,
                                    num3);
      return 0;
    case MAINFRAME_FN_HIDE_WAIT_CONFIRM:
      if (st.waitConfirmDlg) st.waitConfirmDlg->HideWait();
      return 0;
    default:
      // 88, 92, 94, 96 to 100, 107, and 110: the host has no user-select dialog.
      return 0;
  }
}

intptr_t CMainFrame::OnPluginNotify(void* ctx, int cls, int code, int sub, double val1, double val2,
                                    const wchar_t* text1, const wchar_t* text2, const void* rec,
                                    intptr_t, intptr_t, int* result, wchar_t* buf, int int1,
                                    int int2, int int3, intptr_t, intptr_t) {
  // result defaults to 0 and is overwritten with status at the end. answer is the pointer-sized
  // return.
  if (result != nullptr) *result = 0;
  CMainFrame* frame = Frame(ctx);
  if (frame == nullptr) return 0;
  FrameCallbackState& st = frame->CallbackState();
  int status = 0;
  intptr_t answer = 0;
  switch (cls) {
    case HOST_NOTIFY_CLASS_PANES:
      if (sub == PANES_SHOW || sub == PANES_HIDE)
        ShowSidePanes(*frame, static_cast<int>(val1), text1, text2, sub == PANES_SHOW);
      break;
    case HOST_NOTIFY_CLASS_ERROR:
      // Sub 79 prefers text2 and falls back to text1. Subs 81 and 83 to 86 show text1, and any
      // other sub shows nothing.
      if (sub == 79)
        ErrorBox(text2 ? text2 : text1);
      else if (sub == 81 || (sub >= 83 && sub <= 86))
        ErrorBox(text1);
      break;
    case HOST_NOTIFY_CLASS_VIEW:
      switch (code) {
        // These codes are accepted without action and leave status 0.
        case 1:
        case 5:
        case 9:
        case 11:
        case 13:
          break;
        case 2:
          // When given, buf must hold kPathBufLen characters.
          status = CopyHostPath(*frame, sub, buf);
          break;
        case NOTIFY_KIND_STATUS:
          status = OnStatusNotify(*frame, st, sub, val1, val2, text1);
          break;
        case NOTIFY_KIND_MANAGER:
          ManagerCommandOrPopup(*frame, st, text1, text2);
          break;
        case NOTIFY_KIND_RIBBON:
          // Sub 42 minimises the ribbon and 41 restores it. Any other sub goes to the manager as
          // command 1/28, with no popup fallback.
          if (sub == 41 || sub == 42) {
            if (frame->ribbon_) frame->ribbon_->MinimizeRibbon(sub == 42);
          } else {
            st.managerCommand(frame, 1, 28, 1, 0, 0, 0);
          }
          break;
        case NOTIFY_KIND_LOG:
          // Both text2 and the record are needed. The line is text1 followed by text2 in
          // parentheses, e.g. "Saved (file)", or just " (file)" when text1 is null. sub is the log
          // level, and the record gives the flags and status.
          if (text2 != nullptr && rec != nullptr) {
            const auto* entry = static_cast<const log_msg_data_s*>(rec);
            const std::wstring line =
                text1 ? Or(text1) + L" (" + text2 + L")" : L" (" + std::wstring(text2) + L")";
            frame->WriteLog(sub, 0, line.c_str(), nullptr, entry->byFlags[0], entry->nStatus);
          }
          break;
        case NOTIFY_KIND_PAGE:
          // A non-empty text2 is converted to UTF-8 for the page, and the page's pointer becomes
          // the answer.
          answer = reinterpret_cast<intptr_t>(st.services.ShowWebPage(
              text1, text2 && text2[0] ? WideToUtf8(text2) : std::string(), true, true));
          break;
        case NOTIFY_KIND_ORDER_PAGE:
        case NOTIFY_KIND_EVENT_PAGE:
          answer = OpenServerPage(*frame, st, sub, val1, val2, text2, rec, int1, int2, int3);
          break;
        case NOTIFY_KIND_PASSWORD:
          ShowPasswordConfirm(*frame, st, sub, text2);
          break;
        case NOTIFY_KIND_SETTINGS:
          // Only 47 opens the configuration dialog, with OnConfigSaved called back on save.
          if (sub == 47) {
            st.services.ShowConfiguration(frame, &CMainFrame::OnConfigSaved, false);
            status = 1;
          } else if (sub == 107) {
            // The plug-in-column dialog is not part of this host.
            status = 1;
          }
          break;
        default:
          // 0, 4, 6, 7, 14, 15 and above 20.
          status = 1;
          // Subs 17 to 19 answer 1 without any action.
          if (sub == 17 || sub == 18 || sub == 19) break;
          // Sub 22 both shows a popup and logs text1 at the all-bits level.
          if (sub == 22) {
            frame->ShowPopup(Or(text1), Or(text2));
            frame->WriteLog(kAllBitsLevel, 0, text1, nullptr, 0, 0);
          } else {
            ManagerCommandOrPopup(*frame, st, text1, text2);
          }
          break;
      }
      break;
    case HOST_NOTIFY_CLASS_LOG:
      // Logs text2 at all levels. Sub 22 also shows it in a popup titled text1.
      frame->WriteLog(kAllBitsLevel, 0, text2, nullptr, 0, 0);
      if (sub == 22) frame->ShowPopup(Or(text1), Or(text2));
      break;
    default:
      break;
  }
  if (result != nullptr) *result = status;
  return answer;
}

intptr_t CMainFrame::OnLoginStateChanged(void* ctx, unsigned event, intptr_t value,
                                         intptr_t extra) {
  CMainFrame* frame = Frame(ctx);
  if (frame == nullptr) return 0;
  switch (event) {
    // Both events show the button as logged out and pass value to every module as wParam. The
    // relogin event also opens the host's login dialog with empty texts and no module callbacks.
    // The answer is the modules' answer.
    case LOGIN_EVENT_LOGGED_OUT:
    case LOGIN_EVENT_RELOGIN: {
      frame->ShowLoginButtonState(false);
      const int sent =
          frame->SendCommandToAllModules(HOST_CMD_LOGGED_OUT, static_cast<WPARAM>(value));
      if (event == LOGIN_EVENT_RELOGIN) {
        frame->UserServices().ShowLoginDialog(L"", L"", L"", 0, false, 0, 0, nullptr, nullptr,
                                              nullptr);
      }
      return sent;
    }
    // Event 3 with the waiting state and no extra is forwarded to the modules as the waiting login
    // state.
    case 3:
      if (value == LOGIN_STATE_WAITING && extra == 0)
        return frame->SendCommandToAllModules(HOST_CMD_LOGIN_STATE, LOGIN_STATE_WAITING);
      return 0;
    case 2:
      // Event 2 with the logged-in state and no extra shows the button as logged in and tells the
      // modules.
      if (value == LOGIN_STATE_LOGGED_IN && extra == 0) {
        frame->ShowLoginButtonState(true);
        return frame->SendCommandToAllModules(HOST_CMD_LOGIN_STATE, LOGIN_STATE_LOGGED_IN);
      }
      return 0;
    default:
      return 0;
  }
}

void CMainFrame::OnConfigSaved(void* ctx, int event) {
  CMainFrame* frame = Frame(ctx);
  // Only a saved configuration is applied. Any other event returns at once.
  if (frame == nullptr || event != CConfigDlg::kEventSaved) return;
  const app_run_setting_s& rs = frame->App().RunSettings();
  const int theme = static_cast<int>(rs.dwRibbonStyle);
  // The theme is reapplied only when the saved one differs from the current one.
  if (theme != frame->GetThemeId()) frame->ApplyTheme(theme);
  frame->ApplyAllPaneVisibility();
  if (CMainRibbon* ribbon = frame->GetRibbon())
    ribbon->ShowQuickAccess((rs.dwUiFlags & kUiFlagQuickAccess) != 0);
}

int CMainFrame::Logout() {
  CHostUserServices& services = UserServices();
  // TextByLanguage gives a heap string that is released with free, or null. The built-in question
  // is both its default and the fallback when it answers null.
  wchar_t* question = services.TextByLanguage(
      L"logout.confirm",
      languageCode_ == orv::host::kLangEnglish ? L"Do you want to logout?" : L"로그아웃 할까요?",
      languageCode_);
  const std::string text =
      WideToUtf8(question                                   ? question
                 : languageCode_ == orv::host::kLangEnglish ? L"Do you want to logout?"
                                                            : L"로그아웃 할까요?");
  std::free(question);
  // Any answer other than Yes leaves everything as it was and returns 0.
  if (orv::win::MessageBox(text, "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  // The modules stop the work that reads the signed-in user before the record is cleared.
  SendCommandToAllModules(HOST_CMD_LOGGED_OUT, HOST_LOGOUT_STARTING);
  login_info_s& li = app_.LoginInfo();
  // The manager hears which user left: the id is taken before the login state clears it.
  const int32_t leavingUser = li.nUserIdx;
  services.SetLoggedIn(false);
  CallbackState().managerCommand(this, 19, leavingUser, 19, 0, 0, 0);
  const int32_t company = li.nCompanyIdx;
  // The record is reset, keeping only the company index.
  li = login_info_s{};
  li.nCompanyIdx = company;
  SetTitle(wxString(app_.RunSettings().szAppName) + " - Not Logined");
  // A second broadcast, with 0, once the record is cleared.
  SendCommandToAllModules(HOST_CMD_LOGGED_OUT, 0);
  ShowLoginButtonState(false);
  CallbackState().loginState = 0;
  // A module waiting on the session in a waiting dialog that takes these events hears the
  // log-out, and with the relogin event the log-in dialog opens again.
  RouteLoginEvent(*this, CallbackState(), LOGIN_EVENT_LOGGED_OUT, LOGIN_EVENT_LOGGED_OUT);
  RouteLoginEvent(*this, CallbackState(), LOGIN_EVENT_RELOGIN, LOGIN_EVENT_RELOGIN);
  return 1;
}

int CMainFrame::OnPluginModuleCreated(void* ctx, intptr_t, uint32_t moduleNo, uint32_t moduleCount,
                                      wxWindow*, int, int, const char* detail, wchar_t*,
                                      uint32_t elapsedMs, int errorCode) {
  CMainFrame* frame = Frame(ctx);
  if (frame == nullptr || frame->GetSplash() == nullptr) return 0;
  // 512 bytes. snprintf cuts a longer detail short.
  char line[512];
  const bool hasDetail = detail != nullptr && detail[0] != '\0';
  // Errors come first. Then times of a second or more show seconds with one decimal (1500 ms gives
  // 1.5s), and shorter times show milliseconds.
  if (errorCode != 0) {
    if (hasDetail) {
      std::snprintf(line, sizeof line, " > Module %u/%u(Err:%d/%s)\r\n", moduleNo, moduleCount,
                    errorCode, detail);
    } else {
      std::snprintf(line, sizeof line, " > Module %u/%u(Err:%d)\r\n", moduleNo, moduleCount,
                    errorCode);
    }
  } else if (elapsedMs >= 1000) {
    const double seconds = elapsedMs / 1000.0;
    if (hasDetail) {
      std::snprintf(line, sizeof line, " > Module %u/%u(%.1fs):%s\r\n", moduleNo, moduleCount,
                    seconds, detail);
    } else {
      std::snprintf(line, sizeof line, " > Module %u/%u Loaded(%.1fs)\r\n", moduleNo, moduleCount,
                    seconds);
    }
  } else if (hasDetail) {
    std::snprintf(line, sizeof line, " > Module %u/%u(%ums):%s\r\n", moduleNo, moduleCount,
                  elapsedMs, detail);
  } else {
    std::snprintf(line, sizeof line, " > Module %u/%u Loaded(%ums)\r\n", moduleNo, moduleCount,
                  elapsedMs);
  }
  // Lines go only to the splash, which was checked above.
  frame->GetSplash()->AddText(WideOf(line));
  return 0;
}

void CMainFrame::OnFrameTimer() {
  // While the tray icon is missing, creating it is tried again every five seconds (asking the
  // display for a tray is a round trip to the X server).
  constexpr unsigned kTrayRetryTicks = 5000 / kFrameTimerMs;
  // The counter grows only while the icon is missing. When it reaches the limit it is reset and
  // creation is tried. With a 1000 ms timer, the limit is 5 ticks.
  if (HasTrayIcon() || ++trayRetryTicks_ < kTrayRetryTicks) return;
  trayRetryTicks_ = 0;
  CreateTrayIcon();
}

/*
 * Implements the host's user services on top of the application object: the login dialog, a shared
 * web page window, the configuration and password dialogs, help, catalogue texts and the splash
 * screen. Dialogs are created on first use against the parent recorded by CreateLoginDialogs, so
 * that call should come first, and later calls recreate them from the same parent when they are
 * missing. ConfigureLoginDialog remembers a module's set-up callbacks and ShowLoginDialog falls
 * back to them. When there are none, the static HostLoginCallback runs WebLoginCheck and
 * HostNotifyCallback marks the session logged in. The login record and run settings live in the
 * application and are changed in place.
 */
#include "host/user/HostUserServices.h"

#include <wx/dialog.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cwchar>
#include <mutex>

#include "host/app/VarqoMainApp.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/dialogs/LoginDlg.h"
#include "host/dialogs/PasswordDlg.h"
#include "host/dialogs/SplashScreenEx.h"
#include "host/dialogs/WebPageWnd.h"
#include "host/user/HostUserPages.h"
#include "host/user/WebLoginCheck.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "shared/HostCommands.h"

namespace {

// Bits of the set-up and show flags.
constexpr uint32_t kFlagJoinAllowed = 0x1000;
constexpr uint32_t kFlagAutoLogin = 0x80;
constexpr uint32_t kFlagPwd2Switch = 0x100000;
// Bits 16 to 19 of the flags are passed to the dialog as its server flags.
constexpr uint32_t kServerFlagsMask = 0xF0000;
constexpr uint32_t kFlagFirstSwitchOff = 1u << 13;
constexpr uint32_t kFlagSecondSwitchOff = 1u << 14;
// Bit 3 of the run settings' state word: a user is logged in.
constexpr uint32_t kStateLoggedIn = 0x8;

// Guards the process-wide opener both while it is replaced and while it runs, so a call never sees
// a half-assigned function.
std::mutex g_openerMutex;
bool XdgOpen(const std::string& target) {
  // Starts xdg-open without waiting; success only means that a process id was returned.
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  return wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC) > 0;
}
CHostUserServices::DesktopOpener& Opener() {
  // A function-local static, so xdg-open is the opener until SetDesktopOpener replaces it.
  static CHostUserServices::DesktopOpener opener = XdgOpen;
  return opener;
}

bool OpenWithDesktop(const std::string& target) {
  std::lock_guard<std::mutex> lock(g_openerMutex);
  // An empty opener yields false.
  return Opener() ? Opener()(target) : false;
}

// Maps null to the empty text, so wide strings can be built from optional parameters.
std::wstring Or(const wchar_t* text) { return text ? text : L""; }

}  // namespace

CHostUserServices::CHostUserServices(CVarqoMainApp& app) : app_(app) {}

CHostUserServices::~CHostUserServices() = default;

void CHostUserServices::SetDesktopOpener(DesktopOpener opener) {
  std::lock_guard<std::mutex> lock(g_openerMutex);
  // An empty opener restores the xdg-open default instead of leaving no opener at all.
  Opener() = opener ? std::move(opener) : DesktopOpener(XdgOpen);
}

int CHostUserServices::InterfaceLanguage() const {
  const app_run_setting_s& rs = app_.RunSettings();
  // The settings' language byte wins, then the language code, then Korean when neither is at least
  // 1: byLanguage 0 with nLanguageCode 2 gives 2.
  if (rs.byLanguage >= 1) return rs.byLanguage;
  return rs.nLanguageCode >= 1 ? rs.nLanguageCode : orv::host::kLangKorean;
}

std::wstring CHostUserServices::DialogText(const wchar_t* key, const wchar_t* english,
                                           const wchar_t* korean) {
  const int language = InterfaceLanguage();
  auto text = orv::host::TextByLanguage(app_.CatalogueDb(), app_.LoginInfo().nCompanyIdx, key,
                                        english, korean, language);
  // A catalogue text that is missing or empty falls back to a built-in text: Korean takes the
  // korean argument and every other language takes the english one.
  if (text && !text->empty()) return *text;
  return language == orv::host::kLangKorean ? korean : english;
}

int CHostUserServices::CreateLoginDialogs(wxWindow* parent) {
  // The parent is recorded even when the dialogs already exist, and every later on-demand creation
  // uses it.
  parent_ = parent;
  if (!loginDlg_) {
    auto dlg = std::make_unique<CLoginDlg>();
    // If the dialog cannot be created, nothing is kept and the web page window is not made either;
    // the return value is 0 in every case.
    if (!dlg->CreateDlg(parent, [this](const wchar_t* key, const wchar_t* en, const wchar_t* ko) {
          return DialogText(key, en, ko);
        }))
      return 0;
    // The join action opens a non-empty page in the shared web page window, shown and centred.
    dlg->SetJoinAction([this](const std::wstring& page) {
      if (!page.empty()) ShowWebPage(nullptr, WideToUtf8(page), true, true);
    });
    const app_run_setting_s& rs = app_.RunSettings();
    dlg->SetMaxLengths(rs.nMaxIdLen, rs.nMaxPwdLen, rs.nMaxPwd2Len);
    loginDlg_ = std::move(dlg);
  }
  // Made once and shared by the join, member and other web pages.
  if (joinWnd_ == nullptr) joinWnd_ = new CWebPageWnd(parent, L"");
  return 0;
}

int CHostUserServices::ConfigureLoginDialog(const wchar_t* loginParams, const wchar_t* pwd2Title,
                                            const wchar_t* joinPage, int maxLen, int agency,
                                            uint32_t flags, void* ctx, LoginCallback login,
                                            LoginNotifyCallback notify) {
  // Created on demand with the last recorded parent; if creation fails, the call does nothing.
  if (!loginDlg_) CreateLoginDialogs(parent_);
  if (!loginDlg_) return 0;
  CLoginDlg& dlg = *loginDlg_;
  if (pwd2Title && pwd2Title[0]) dlg.SetSecondPasswordTitle(pwd2Title);
  dlg.SetAgencyIndex(agency);
  // The trading view hands its saved log-in record (tab-separated) in the buffer, after its
  // notice as the parameters text: that record fills the fields, and it is no join page. A
  // record without automatic log-in empties the key and secret fields: so a saved log-in the
  // view forgot leaves the dialog, shown or hidden, when the view sets it up again.
  const std::wstring buffer = Or(joinPage);
  const bool savedLogin = buffer.find(L'\t') != std::wstring::npos;
  dlg.SetJoin((flags & kFlagJoinAllowed) != 0, savedLogin ? std::wstring() : buffer);
  dlg.SetAutoLogin((flags & kFlagAutoLogin) != 0);
  dlg.SetFlags(flags);
  // Callbacks are kept only together with a context. A null login or notify leaves the one
  // remembered earlier in place for ShowLoginDialog.
  if (ctx != nullptr) {
    if (login != nullptr) {
      dlg.SetLoginCallback(ctx, login);
      setupCtx_ = ctx;
      setupLogin_ = login;
    }
    if (notify != nullptr) {
      dlg.SetNotifyCallback(ctx, notify, 0);
      setupNotify_ = notify;
    }
  }
  dlg.SetSecondPasswordSwitch((flags & kFlagPwd2Switch) != 0);
  dlg.SetServerFlags(flags & kServerFlagsMask);
  dlg.SetLoginParams(Or(loginParams));
  if (savedLogin) dlg.FillSavedLogin(buffer);
  // The single maxLen overrides all three field limits, including the run-settings limits set at
  // creation.
  dlg.SetMaxLengths(maxLen, maxLen, maxLen);
  return 0;
}

void CHostUserServices::UpdateLoginState(int state, int value, const wchar_t* guide) {
  if (!loginDlg_) return;
  if (guide) loginDlg_->SetGuideMessage(guide);
  loginDlg_->SetState(state, value);
}

void CHostUserServices::HideLoginDialog() {
  if (loginDlg_) loginDlg_->HideDialog();
}

bool CHostUserServices::IsLoginDialogShown() const {
  return loginDlg_ && loginDlg_->IsDialogShown();
}

int CHostUserServices::ShowLoginDialog(const wchar_t* stateText, const wchar_t* guide,
                                       const wchar_t* pwd2Title, int stateFlag, bool reset,
                                       int agency, uint32_t flags, void* ctx, LoginCallback login,
                                       LoginNotifyCallback notify) {
  if (!loginDlg_) CreateLoginDialogs(parent_);
  if (!loginDlg_) return 0;
  CLoginDlg& dlg = *loginDlg_;
  // A registered login source replaces each of the context, login and notify that it supplies;
  // outputs it leaves null keep the caller's values.
  if (loginSource_) {
    void* tabCtx = nullptr;
    LoginCallback tabLogin = nullptr;
    LoginNotifyCallback tabNotify = nullptr;
    loginSource_(&tabCtx, &tabLogin, &tabNotify);
    if (tabCtx) ctx = tabCtx;
    if (tabLogin) login = tabLogin;
    if (tabNotify) notify = tabNotify;
  }
  // Without callbacks of its own the caller gets the module's set-up ones.
  if (ctx == nullptr || login == nullptr) {
    ctx = setupCtx_;
    login = setupLogin_;
    if (notify == nullptr) notify = setupNotify_;
  }
  dlg.SetTitleText(DialogText(L"user.login", L"User Login", L"사용자 로그인"));
  if (pwd2Title && pwd2Title[0]) dlg.SetSecondPasswordTitle(pwd2Title);
  dlg.SetTooltips(
      DialogText(L"login.guide.tooltip",
                 L"Login\nPlease login as using your account-ID and password.",
                 L"로그인\n계정 아이디와 비밀번호로 로그인하세요."),
      DialogText(L"join.guide.tooltip",
                 L"Join-Us\nIf you join as a business member, there are many benefits.",
                 L"회원 가입\n비즈니스 회원으로 가입하시면 많은 혜택이 있습니다."));
  login_info_s& li = app_.LoginInfo();
  // reset clears the user index and id before the dialog is shown, so it opens with no user.
  if (reset) {
    li.nUserIdx = 0;
    li.szUserId[0] = L'\0';
  }
  const app_run_setting_s& rs = app_.RunSettings();
  // A positive agency is used as it is; otherwise the low 16 bits of the flags are used, so flags
  // 0x10007 with agency 0 give 7.
  const int agencyIdx = agency >= 1 ? agency : static_cast<int>(flags & 0xFFFF);
  dlg.SetAgencyIndex(agencyIdx);
  // The switch bits are inverted: a set bit turns its switch off.
  dlg.SetSwitches((flags & kFlagFirstSwitchOff) == 0, (flags & kFlagSecondSwitchOff) == 0);
  if (guide) dlg.SetGuideMessage(guide);
  dlg.SetMaxLengths(rs.nMaxIdLen, rs.nMaxPwdLen, rs.nMaxPwd2Len);
  bool flagged = false;
  const std::wstring state =
      orv::host::LoginStateMessage(stateText, stateFlag, rs.szIp, rs.szMac, &flagged);
  dlg.SetStateMessage(state, flagged);
  // When both a context and a login callback are known, the module's callbacks are used; otherwise
  // the host's static callbacks run, with this object as their context.
  if (ctx != nullptr && login != nullptr) {
    dlg.SetLoginCallback(ctx, login);
    dlg.SetNotifyCallback(ctx, notify, 0);
  } else {
    dlg.SetLoginCallback(this, &CHostUserServices::HostLoginCallback);
    dlg.SetNotifyCallback(this, &CHostUserServices::HostNotifyCallback, 0);
  }
  dlg.SetLoginTypes(rs.szLoginTypes, agencyIdx);
  dlg.SetSuffixes(rs.szLoginSuffixes);
  dlg.SetAgencyNames(rs.szAgencyNames);
  dlg.ShowDialog(nullptr, false);
  // The window is raised to bring it to the front; the result is 1 only when the dialog ended up
  // shown.
  if (dlg.GetWindow()) dlg.GetWindow()->Raise();
  return dlg.IsDialogShown() ? 1 : 0;
}

int CHostUserServices::WebLoginCheck(int loginKind, const wchar_t* userId, const wchar_t* password,
                                     int agency, int userType, std::wstring* message) {
  login_info_s& li = app_.LoginInfo();
  app_run_setting_s& rs = app_.RunSettings();
  // The user index and login flag are cleared before the check, so a failed check leaves no user,
  // and success is read back from nUserIdx.
  li.nUserIdx = 0;
  li.byLoginFlag = 0;
  // A non-positive agency falls back to the settings' login-type index.
  const int usedAgency = agency > 0 ? agency : rs.nLoginTypeIdx;
  orv::host::WebLoginRequest request;
  request.loginKind = loginKind;
  request.userId = Or(userId);
  request.password = Or(password);
  request.agency = usedAgency;
  request.userType = userType;
  // A handle is made for each check; a null handle is passed on as it is, and only a non-null one
  // is cleaned up.
  CURL* curl = curl_easy_init();
  orv::host::GfxLoginIdAndPasswordCheck(curl, rs, li, request, message);
  if (curl) curl_easy_cleanup(curl);
  // 3 is returned when no user index was set, and 1 on success.
  if (li.nUserIdx == 0) return 3;
  app_.m_nLastLoginUserType = userType;
  // The agency sent by the server wins; only an index below 1 takes the one used in the request.
  if (li.nAgencyIdx < 1) li.nAgencyIdx = usedAgency;
  const std::wstring previous = rs.szLoginSuffixes;
  const std::wstring updated = orv::host::UpdateLoginIdSuffixes(previous, request.userId);
  // Only a changed suffix list is copied into the settings and written to the profile, so an id
  // without '@' writes nothing.
  if (updated != previous) {
    StrSafeCopyW(rs.szLoginSuffixes, RUN_LIST_LEN, updated.c_str());
    orv::win::WriteProfileString(kSettingsSection, "LOGIN-ID-SUFFIXES", WideToUtf8(updated));
  }
  return 1;
}

int CHostUserServices::HostLoginCallback(void* ctx, int kind, const wchar_t* userId,
                                         const wchar_t* password, const wchar_t*, const wchar_t*,
                                         const wchar_t*, int agency, int type, int, int, uint8_t,
                                         const wchar_t*, int* outCode, wchar_t* outText) {
  // ctx is the object that ShowLoginDialog registered with SetLoginCallback.
  auto* self = static_cast<CHostUserServices*>(ctx);
  if (self == nullptr) return 0;
  std::wstring message;
  const int result = self->WebLoginCheck(kind, userId, password, agency, type, &message);
  // The code is always 0, and the check's message is copied into the dialog's buffer, bounded by
  // kOutTextLen.
  if (outCode) *outCode = 0;
  if (outText) StrSafeCopyW(outText, CLoginDlg::kOutTextLen, message.c_str());
  return result;
}

int CHostUserServices::HostNotifyCallback(void* ctx, unsigned int state, int, int,
                                          const wchar_t* text, void*, char**, int*) {
  auto* self = static_cast<CHostUserServices*>(ctx);
  // Only the logged-in state is handled; every other state returns 0 and changes nothing.
  if (self == nullptr || state != LOGIN_STATE_LOGGED_IN) return 0;
  self->SetLoggedIn(true);
  if (self->onLoggedIn_) self->onLoggedIn_(Or(text));
  return 1;
}

void CHostUserServices::SetLoggedIn(bool on) {
  login_info_s& li = app_.LoginInfo();
  app_run_setting_s& rs = app_.RunSettings();
  if (on) {
    // Logging in sets the record's state bit and the settings' state bit; the user index itself
    // comes from WebLoginCheck.
    li.byState |= 0x1;
    rs.dwStateWord |= kStateLoggedIn;
    return;
  }
  // Logging out clears the user index, the id, the login flag and both state bits.
  li.nUserIdx = 0;
  rs.dwStateWord &= ~kStateLoggedIn;
  li.byLoginFlag = 0;
  li.szUserId[0] = L'\0';
  li.byState &= ~0x1;
}

// Logged-in is judged by the user index alone, not by the state bits that SetLoggedIn sets.
bool CHostUserServices::IsLoggedIn() const { return app_.LoginInfo().nUserIdx > 0; }

wxWindow* CHostUserServices::ShowMemberPage(bool show) {
  if (joinWnd_ == nullptr) CreateLoginDialogs(parent_);
  if (joinWnd_ == nullptr) return nullptr;
  // The address is rebuilt from the current settings and login on every call, and it is set even
  // when empty.
  joinWnd_->SetWebUrl(orv::host::MakeMemberPageUrl(app_.RunSettings(), app_.LoginInfo()));
  joinWnd_->ShowPage(show, true);
  return joinWnd_;
}

wxWindow* CHostUserServices::ShowWebPage(const wchar_t* title, const std::string& url, bool show,
                                         bool centre) {
  if (joinWnd_ == nullptr) CreateLoginDialogs(parent_);
  if (joinWnd_ == nullptr) return nullptr;
  if (title && title[0]) joinWnd_->SetTitle(title);
  // An empty url keeps the page already loaded, so the call can just show or hide the window.
  if (!url.empty()) joinWnd_->SetWebUrl(url);
  joinWnd_->ShowPage(show, centre);
  return joinWnd_;
}

int CHostUserServices::ShowConfiguration(void* ctx, ConfigSavedCallback callback, bool report) {
  if (!configDlg_) {
    // Created once; if CreateDlg fails the dialog is dropped, and the next call tries again.
    auto dlg = std::make_unique<CConfigDlg>(app_.RunSettings(), [this] {
      app_.SaveSettingsOrSay(0, false);
      // The exit question, the screen saver and the side panes are kept in the application
      // row, which start-up reads after the profile.
      app_.SaveApplicationRow();
    });
    if (dlg->CreateDlg(parent_)) {
      configDlg_ = std::move(dlg);
      configDlg_->GetWindow()->CentreOnScreen();
    }
  }
  if (!configDlg_) {
    if (report) orv::win::MessageBox("", "ERROR", MB_OK | MB_ICONERROR);
    return 0;
  }
  // The callback is replaced and the settings are loaded again on every call, so the dialog
  // reflects the current settings.
  configDlg_->SetSavedCallback(ctx, callback);
  configDlg_->Load();
  configDlg_->ShowDialog(nullptr, false);
  // Stay-on-top is added after showing, which keeps the dialog above the frame.
  configDlg_->GetWindow()->SetWindowStyleFlag(configDlg_->GetWindow()->GetWindowStyleFlag() |
                                              wxSTAY_ON_TOP);
  configDlg_->GetWindow()->Raise();
  return 1;
}

CPasswordDlg* CHostUserServices::GetPasswordDlg() {
  if (!passwordDlg_) {
    auto dlg = std::make_unique<CPasswordDlg>();
    // A failed creation keeps nothing, so null is returned and the next call tries again.
    if (dlg->CreateDlg(parent_)) passwordDlg_ = std::move(dlg);
  }
  return passwordDlg_.get();
}

int CHostUserServices::AskPassword(bool change, const wchar_t* name, std::wstring* out) {
  // out is cleared first, so when no dialog can be made it stays empty and cancel is returned.
  if (out) out->clear();
  CPasswordDlg* dlg = GetPasswordDlg();
  if (dlg == nullptr) return CPasswordDlg::kAnswerCancel;
  dlg->Prepare(change, Or(name));
  return dlg->Run(parent_, out);
}

int CHostUserServices::OpenHelp(const std::string& file, const std::string& topic,
                                const std::string& anchor) {
  const orv::host::AppFolders& folders = app_.Folders();
  // The exe folder gets a trailing slash because ResolveHelpFile joins the paths directly.
  const orv::host::HelpTarget target =
      orv::host::ResolveHelpFile(orv::host::WithSlash(folders.exeFolder), folders.exeName, file,
                                 topic, anchor, app_.RunSettings().szManualPath);
  if (!target.exists) {
    orv::win::MessageBox("도움말 파일(" + target.path + ") 이 존재하지 않습니다.", "ERROR",
                         MB_OK | MB_ICONERROR);
    return 0;
  }
  // Either the help file or the PDF manual is handed to the desktop opener; 1 means the opener
  // reported success.
  return OpenWithDesktop(target.path) ? 1 : 0;
}

wchar_t* CHostUserServices::TextByLanguage(const wchar_t* key, const wchar_t* defaultText,
                                           int language) {
  // Without a catalogue database null is returned, and callers fall back to their default text.
  if (app_.CatalogueDb() == nullptr) return nullptr;
  // A language below 1 means the interface language.
  const int lang = language >= 1 ? language : InterfaceLanguage();
  return orv::host::GfxZiroGetTextByLangId(app_.CatalogueDb(), key, defaultText, defaultText, lang,
                                           app_.LoginInfo().nCompanyIdx);
}

std::wstring CHostUserServices::TextByLanguageFormat(const wchar_t* key, const wchar_t* defaultText,
                                                     const wchar_t* argument, int language) {
  // The catalogue text is copied and then released with free; a null text falls back to
  // defaultText.
  wchar_t* text = TextByLanguage(key, defaultText, language);
  std::wstring result = text ? text : Or(defaultText);
  std::free(text);
  if (argument == nullptr) return result;
  // The text is a format with one "%s" for the argument.
  const size_t at = result.find(L"%s");
  // Only the first "%s" is replaced: "Saved %s" with "a.txt" gives "Saved a.txt". Without a "%s"
  // the argument is dropped.
  if (at != std::wstring::npos) result.replace(at, 2, argument);
  return result;
}

void CHostUserServices::SetSplashText(const wchar_t* text) {
  // The splash is fetched from the registered source on every call; without a source or a splash
  // nothing happens.
  CSplashScreenEx* splash = splashSource_ ? splashSource_() : nullptr;
  if (splash && text) splash->SetText(text);
}

void CHostUserServices::ShowSplash(bool show, const wchar_t* text) {
  CSplashScreenEx* splash = splashSource_ ? splashSource_() : nullptr;
  if (splash == nullptr) return;
  if (text) splash->SetText(text);
  if (show)
    splash->ShowSplash();
  else
    splash->HideSplash();
}

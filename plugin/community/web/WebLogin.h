#pragma once
// The user login to the product's web server and the broker accounts, the service check
// ("stock/id_check3") with the service settings it stores, the identity encodings that every
// web request of the plug-in sends, and the login commands and callbacks of the trading view.
//
// LoginUser's result, as the host's login dialog reads it:
//   1  logged in: the broker login and the service check succeeded (the engine is started);
//   3  the broker login succeeded but the service check gave no user index (not logged in,
//      the engine is not started; the dialog stays open);
//   0  no agent could be made or the broker refused the login (the broker's code and text
//      are in the out-parameters).
//   2 is never returned: it meant "the broker answered 1" and hid a failed service check.
// The status pane gets "로그인 성공" only with result 1.
//
// A log-in that ends without a signed-in user gives back what it took before the workers run
// again (ILoginEngine::GiveBackLogin, as the log-out does): no agent could be made; the broker
// refused, did not answer or its step could not start; the service check refused the user,
// gave no answer (a time-out, a cut, the session's end aborting it) or could not be sent. Its
// agents are logged out and freed, the broker slots it filled hold what they are stored as, and
// its key and secret are kept nowhere. Refused before it starts (one running, a log-out running,
// a text too long, the workers not stopping), it took nothing.
//
// Threads: the login runs on the window thread, but its broker and web requests go out on the
// thread of a network step (ILoginEngine::RunNetworkStep) with copies of what they send; what
// they answer is applied back on the window thread. One login at a time: a login asked for
// while one (or a log-out) runs is refused with kLoginBusyText.

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/support/Published.h"
#include "plugin/community/web/LoginEngine.h"
#include "shared/AppRunSetting.h"
#include "shared/HostCallbacks.h"
#include "shared/LoginInfo.h"
struct ServiceReplyNumbers;
class CStockAgentBase;

// The user agent of the login, the service check and the reports.
constexpr const char* kWebAgentUserAgent = "VARQO-PC-AGENT-TOOL-by HTTP";
constexpr int kServiceCheckTimeoutMs = 10000;
// The fixed text of the service check's crc3.
constexpr const char* kServiceCheckSalt = "hR@dXn@Ub@";

// Login results (see above).
constexpr int kLoginFailed = 0;
constexpr int kLoginSucceeded = 1;
constexpr int kLoginServiceCheckFailed = 3;

// Login flags of the dialog.
constexpr uint32_t kLoginFlagAutoLogin = 0x80;
constexpr uint32_t kLoginFlagSavePassword = 0x800;
constexpr uint32_t kLoginFlagMockServer = 0x200;
constexpr uint32_t kLoginFlagOwnServer = 0x400;
// The answer to a login asked for while another one or a log-out is under way.
constexpr const wchar_t* kLoginBusyText = L"로그인을 처리하는 중입니다. 끝난 뒤에 다시 시도해 주세요.";
constexpr const wchar_t* kLogoutBusyText =
    L"로그아웃을 처리하는 중입니다. 끝난 뒤에 다시 시도해 주세요.";
// The answer when the engine's workers did not stop for the login.
constexpr const wchar_t* kWorkersBusyText =
    L"작업 스레드가 끝나지 않아 로그인할 수 없습니다. 잠시 후 다시 시도해 주세요.";

// The longest user id, key and secret a login takes: each is stored whole in its broker slot
// of the trading configuration (with its terminator); a longer one is refused before the
// broker's login, never cut.
constexpr size_t kMaxLoginIdChars = 19;
constexpr size_t kMaxLoginKeyChars = 99;
constexpr size_t kMaxLoginSecretChars = 99;

// The reason a login gives when one of its network steps could not start.
constexpr const wchar_t* kStepNotStartedText = L"로그인 작업을 시작할 수 없습니다.";

// Login-notify codes.
constexpr unsigned kLoginNotifyApplyStopLoss = 3000;
constexpr unsigned kLoginNotifyLoggedIn = 0x200000;

// The identity values of web requests (BuildUserQueryParams).
struct WebIdentity_s {
  std::string idBase64;       // standard base64 of the UTF-8 user id
  std::string idCheck;        // MD5 hex of idBase64
  std::string idKey;          // MD5 hex of the UTF-8 user id
  std::string nameBase64;     // standard base64 of the UTF-8 user name
  std::wstring escapedId;     // idBase64 with "=" -> "%3D", "+" -> "%2B"
  std::wstring escapedName;   // nameBase64 escaped the same way
  std::string identityQuery;  // "uid2=<escaped id>"
};
// Encodes a user id and name; also the "=" / "+" escaping on its own.
WebIdentity_s MakeWebIdentity(const std::wstring& userId, const std::wstring& userName);
std::string EscapeBase64ForQuery(const std::string& base64);
// The web-API key when the service check sends none: MD5 hex of "<user index>:<user id>:<token>"
// (UTF-8). The web server forms the same key.
std::string MakeDefaultWebApiKey(int userIdx, const std::wstring& userId, int token);

// The signed-in user as the web reports read it on the workers: copies of the host's login
// record and run settings and of the web-login state the reports send. The login publishes a
// new one as a whole when it is done (CWebLogin::PublishUser), the logout an empty one; nobody
// changes a published one. A report takes one and reads only that.
struct WebUser_s {
  login_info_s login;
  // The run settings without the stored login data (which stays the window side's).
  app_run_setting_s run;
  std::wstring userId;
  int agencyIdx = 0;
  int companyIdx = 0;
  int userIdx = 0;
  int serverMode = 0;
  std::string userToken;
  WebIdentity_s identity;
  std::string phone;
};

// What the service check stores besides the web-login state.
struct ServiceSettings_s {
  uint8_t tableTypeChar = 0;
  std::string dartUrl, kospiUrl, kosdaqUrl, stockBbsUrl;  // "&amp;" made "&"
  std::string smsUid, smsKey, smsTel;
  std::string stockUrl, foreignStockUrlD, foreignStockUrlN, foreignStockUrlE;
  std::wstring bbsUrl;
  std::wstring smsFooter;
  std::wstring nickName;
  // "market_start", "market_end", "nxt_market_start", "nxt_market_end", "market_delay_begin"
  // as hhmmss numbers (-1 when absent).
  int marketTimes[5] = {-1, -1, -1, -1, -1};
  std::wstring stockApiRegUrl;
  std::wstring accountPwdDlgTitle;
  std::wstring homepage, bandUrl;
  uint8_t deployer = 0;
  // Fractions (percent / 100) of the configuration's tax rate and fee rates 1 to 4.
  double taxFraction = 0;
  double feeFraction[4] = {};
};

// What the service check sends: made on the window thread from the login state, posted from
// any thread.
struct ServiceCheckRequest_s {
  std::string url;
  std::string b2b, crc1, crc2, crc3;
  int company = 0, gdp = 0, deployer = 0, serverMode = 0, agencyIdx = 0;
  bool tokenUpdate = false;
  WebIdentity_s identity;
  std::string token, ip, build, mac, appText;
  std::wstring partnerId, appId, appVersion;
  uint64_t macId = 0, macId2 = 0;
  std::wstring apiKey, apiUserId;
  int apiUserIdx = 0, apiToken = 0;
};
// What it answered (answered false: no reply came; transferError names why).
struct ServiceCheckAnswer_s {
  bool answered = false;
  std::string reply;
  int httpStatus = 0;
  int postResult = 0;
  std::string transferError;
};

class CWebLogin {
 public:
  // The records belong to the host; the engine outlives this object.
  CWebLogin(ILoginEngine& engine, app_run_setting_s& runSetting, login_info_s& loginInfo);
  ~CWebLogin();
  CWebLogin(const CWebLogin&) = delete;
  CWebLogin& operator=(const CWebLogin&) = delete;

  // The host's records every web request reads.
  app_run_setting_s& RunSetting() { return m_run; }
  login_info_s& LoginInfo() { return m_login; }
  // The signed-in user the web reports read (any thread); never null.
  std::shared_ptr<const WebUser_s> User() const { return m_user.Get(); }
  // Publishes the current records and web-login state as the signed-in user, or a signed-out
  // user while the host's record names nobody (window thread).
  void PublishUser();
  // Publishes a user that is signed out: the run settings only (window thread).
  void WithdrawUser();
  // The plug-in's version text (status texts).
  void SetPluginVersion(const std::wstring& version) { m_pluginVersion = version; }
  // The view's message flags (low three bits allow the popup texts; all on by default).
  void SetMessageFlags(uint32_t flags) { m_messageFlags = flags; }

  // --- Login ---
  // (user id, key text, secret text, optional extra text, broker id, market kind, login flags,
  // auto-login flag, out broker error code, out broker error text of 250 characters).
  int LoginUser(const wchar_t* userId, const wchar_t* keyText, const wchar_t* secretText,
                const wchar_t* extraText, int brokerId, int marketKind, uint32_t loginFlags,
                int autoLogin, int* outErrorCode, wchar_t* outErrorText);
  // Frees the stored encrypted login data and stores an empty record (kind 1) with the time,
  // saves the last saved login without its automatic log-in, key and secret, and takes the
  // signed-in log-in's key and secret out of the stored trading configuration: the next start
  // offers no automatic login and finds that key nowhere. False when a write failed (the
  // stored login may still be there).
  bool ForgetStoredLogin();
  // The service check; answers the reply's user index (0: none, refused, or skipped). With token
  // update it is the signed-in user's check and stores what the reply carries (window thread);
  // without, it is a further stored account's check: it only shifts the market schedule and
  // answers that account's index, writing nothing else (any thread, while no login changes the
  // web-login state).
  int LoadServiceSettings(CURL* curl, int agencyIdx, login_info_s* loginInfo, const char* appText,
                          const wchar_t* userId, const char* userToken, int ignored, int force,
                          int tokenUpdate);
  // The service check in its three steps: the request (reads the web-login state), the post
  // (touches nothing of this object; any thread) and applying the answer.
  ServiceCheckRequest_s MakeServiceCheckRequest(int agencyIdx, const char* appText,
                                                const wchar_t* userId, const char* userToken,
                                                int tokenUpdate) const;
  static ServiceCheckAnswer_s PostServiceCheck(CURL* curl, const ServiceCheckRequest_s& request);
  int ApplyServiceCheck(const ServiceCheckAnswer_s& answer, int agencyIdx, login_info_s* loginInfo,
                        const wchar_t* userId, int tokenUpdate);
  // True while a login runs (window thread).
  bool LoginRunning() const { return m_loginRunning; }
  // Identity encoding of the current user id and name (run at every login).
  void BuildUserQueryParams();

  // --- Commands and messages ---
  int OnLoginCmd();
  int OnLogoutCmd();
  // Opens the member page "stock/user_regist" in the host (page slot 6).
  intptr_t OpenMemberInfoPage();

  // Callbacks handed to the host's login dialog; the context is the CWebLogin.
  // LoginCallback: (ctx, kind, user id, key, secret, extra, -, broker id, market kind, login
  // flags, -, -, -, out code, out text) -> LoginUser with bit 0x80 of the flags as auto-login.
  static int LoginCallback(void* ctx, int kind, const wchar_t* userId, const wchar_t* keyText,
                           const wchar_t* secretText, const wchar_t* extraText,
                           const wchar_t* text5, int brokerId, int marketKind, int loginFlags,
                           int num4, uint8_t flag, const wchar_t* text6, int* outCode,
                           wchar_t* outText);
  // LoginNotifyCallback: the state carries the code: 3000 applies the stop-loss rates;
  // exactly 0x200000 (logged in) runs the refresh hook and sends "로그인 성공".
  static int LoginNotifyCallback(void* ctx, unsigned int state, int value1, int value2,
                                 const wchar_t* text, void* data, char** outText, int* outValue);

  // --- Web-login state (read by every web request of the plug-in) ---
  std::wstring m_userId;
  std::wstring m_userName;
  int m_agencyIdx = 0;
  int m_companyIdx = 0;
  int m_userIdx = 0;
  std::string m_userToken;
  WebIdentity_s m_identity;
  int m_serverMode = 0;
  int m_lastErrorCode = -1;
  std::wstring m_lastErrorMsg;
  int m_httpStatus = 0;
  // The last service check got no answer (the transfer failed or was aborted): not a refusal.
  bool m_checkUnanswered = false;
  std::string m_phone;
  int m_smsRemain = 0;
  int m_smsUsed = 0;
  std::wstring m_partnerId;

  // --- Login state ---
  uint32_t m_loginFlags = 0;
  int m_autoLogin = 0;
  int m_savePassword = 0;
  int m_marketKind = 0;
  int m_loggedIn = 0;
  int m_brokerErrorCode = -1;
  std::wstring m_brokerErrorText;
  std::wstring m_keyText, m_secretText, m_extraText;
  CStockAgentBase* m_primaryAgent = nullptr;
  uint8_t m_autoTradeAllowed = 0;
  std::string m_stopLossRates;
  int m_failedChecks = 0;
  std::wstring m_statusText;

  ServiceSettings_s m_settings;

 private:
  void ApplyReply(const char* reply, const ServiceReplyNumbers& numbers, login_info_s* loginInfo);
  void ApplyRates(const ServiceReplyNumbers& numbers, login_info_s* loginInfo);
  // A user with the run settings only.
  std::shared_ptr<WebUser_s> SignedOutUser() const;
  // True when the last saved login logs in automatically with this id, key and secret.
  bool IsSavedAutoLogin(const std::wstring& id, const std::wstring& key,
                        const std::wstring& secret);
  // ForgetStoredLogin without the trading configuration.
  bool ForgetSavedLogin();
  // After a forget of the saved log-in: the automatic log-in is off and the host's log-in dialog
  // holds the forgotten key no more.
  void LetGoOfForgottenLogin();
  // What a log-in that signed nobody in gives back (ILoginEngine::GiveBackLogin), and the key,
  // secret and agent it kept here.
  void GiveBackUnfinishedLogin();
  bool AllowsMessages() const { return (m_messageFlags & 7) != 0; }
  std::wstring FormatCodeText() const;

  ILoginEngine& m_engine;
  app_run_setting_s& m_run;
  login_info_s& m_login;
  bool m_loginRunning = false;
  orv::Published<WebUser_s> m_user;
  std::wstring m_pluginVersion;
  uint32_t m_messageFlags = 7;
};

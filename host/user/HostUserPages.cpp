/*
 * Builds the strings that the host's user services hand to windows and the browser view: the
 * login-id suffix list, the member and server page addresses, the frame title, the login state
 * line and the help file target. Each page address starts from a script URL made from the run
 * settings' web-API base. A Query then appends the values in a fixed key order, with text values
 * URL-encoded first. Only ResolveHelpFile reads anything outside its arguments, by checking the
 * file system.
 */
#include "host/user/HostUserPages.h"

#include <filesystem>
#include <string>

#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace orv::host {

namespace {

// The suffix list stays shorter than this many characters while entries are appended.
constexpr size_t kSuffixListLimit = 25;

// Null text is encoded as the empty string, so a missing field still yields "key=" in the query.
std::string Enc(const wchar_t* text) { return StrUrlEncodeA(text ? WideToUtf8(text) : ""); }
std::string Enc(const char* text) { return StrUrlEncodeA(text ? text : ""); }

// Query builder: keys appended in the order they are given.
class Query {
 public:
  explicit Query(std::string base) : text_(std::move(base)) {}
  Query& Add(const char* key, const std::string& encoded) {
    // The first Add writes '?' and every later one writes '&': on base "u",
    // Add("a","1").Add("b","2") gives "u?a=1&b=2". Values are appended as given, so callers must
    // encode them first.
    text_ += first_ ? '?' : '&';
    first_ = false;
    text_ += key;
    text_ += '=';
    text_ += encoded;
    return *this;
  }
  Query& Add(const char* key, long long value) { return Add(key, std::to_string(value)); }
  Query& AddU(const char* key, unsigned long long value) { return Add(key, std::to_string(value)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  bool first_ = true;
};

std::string ScriptUrl(const app_run_setting_s& settings, const std::wstring& path) {
  // The buffer is zero-filled, so if StrMakeScriptApiUrl writes nothing the result is the empty
  // string, which the page builders treat as "no address".
  char url[RUN_URL_LEN * 2] = {};
  StrMakeScriptApiUrl(url, sizeof url, settings.szWebApiBase, path.c_str(), settings.byWebApiFlag);
  return url;
}

}  // namespace

std::wstring UpdateLoginIdSuffixes(const std::wstring& list, const std::wstring& userId) {
  const size_t at = userId.find(L'@');
  if (at == std::wstring::npos) return list;
  const std::wstring suffix = userId.substr(at);
  const std::wstring entry = suffix + L";";
  const std::wstring marked = L"*" + entry;
  // The search is made on the list as it was, marks included.
  const bool listed = list.find(entry) != std::wstring::npos;
  // Every '*' is stripped, so the only mark left in the result is the one set below.
  std::wstring plain;
  for (wchar_t ch : list)
    if (ch != L'*') plain += ch;
  if (listed) {
    const size_t pos = plain.find(entry);
    if (pos != std::wstring::npos) plain.replace(pos, entry.size(), marked);
    return plain;
  }
  // A new suffix is appended while there is room. For example, plain "@a.com;" (7) plus marked
  // "*@bb.kr;" (8) makes 15, which is below 25, so the result is "@a.com;*@bb.kr;".
  if (plain.size() + marked.size() < kSuffixListLimit) return plain + marked;
  // When the list is full, the first entry up to its ';' is dropped and the marked entry goes in
  // front: "@aa.com;@bb.com;@cc.com;" with a new "@d.kr" gives "*@d.kr;@bb.com;@cc.com;". A list
  // with no ';' becomes just the marked entry.
  const size_t firstEnd = plain.find(L';');
  return marked + (firstEnd == std::wstring::npos ? std::wstring() : plain.substr(firstEnd + 1));
}

std::string MakeMemberPageUrl(const app_run_setting_s& settings, const login_info_s& login) {
  const std::wstring b2b = settings.szB2b;
  const std::string script = ScriptUrl(settings, b2b.empty() ? L"member/myinfo" : b2b + L"/myinfo");
  // Without a script address there is no page, so no query is built.
  if (script.empty()) return {};
  Query q(script);
  // The order of the Add calls is the order of the keys in the address; integers are written in
  // decimal and need no encoding.
  q.Add("rsp", "html")
      .AddU("macid", settings.nMacId)
      .AddU("macid2", settings.nMacId2)
      .Add("b2b", Enc(b2b.c_str()))
      .Add("ip", Enc(settings.szIp))
      .Add("co", login.nCompanyIdx)
      .Add("agc", login.nAgencyIdx)
      .Add("uidx", login.nUserIdx)
      .Add("uid", Enc(login.szUserId))
      .Add("tk", Enc(login.szToken))
      .Add("chk4", Enc(login.szCheck2))
      .Add("chk5", Enc(login.szCheck3));
  return q.Text();
}

const wchar_t* ServerPagePath(int pageKind) {
  switch (pageKind) {
    case 1:
    case 2:
      return L"order/order_list";
    case 6:
      return L"event/event_list2";
    default:
      return nullptr;
  }
}

std::string MakeServerPageUrl(const app_run_setting_s& settings, const login_info_s& login,
                              int pageKind, int allValue, int tradeCorp, const char* b2b,
                              const wchar_t* accountText) {
  const wchar_t* path = ServerPagePath(pageKind);
  // An unknown kind returns empty before any address is built.
  if (path == nullptr) return {};
  const std::string script = ScriptUrl(settings, path);
  if (script.empty()) return {};
  // Encoded once because both gcd and acc_num carry the same value.
  const std::string account = Enc(accountText);
  // The page opens in a browser view, whose address can be logged, kept in history or shown:
  // the web-API key stays out of it.
  Query q(script);
  q.Add("rsp", "html")
      .Add("all", allValue == 1 ? 0 : 1)
      .Add("trade_corp", tradeCorp)
      .Add("gdp", settings.nGdp)
      .Add("deployer", settings.nDeployer)
      .AddU("macid", settings.nMacId)
      .AddU("macid2", settings.nMacId2)
      .Add("ip", Enc(settings.szIp))
      .Add("co", login.nCompanyIdx)
      .Add("uidx", login.nUserIdx)
      .Add("uid", Enc(login.szUserId))
      .Add("agc", login.nAgencyIdx)
      .Add("b2b", Enc(b2b))
      .Add("b2buidx", settings.nWebApiUserIdx)
      .Add("b2buid", Enc(settings.szWebApiUserId))
      .Add("tk", Enc(login.szToken))
      .Add("gcd", account)
      .Add("acc_num", account)
      .Add("chk4", Enc(login.szCheck2))
      .Add("chk5", Enc(login.szCheck3))
      .Add("spw", Enc(login.szToken2));
  return q.Text();
}

std::wstring UserWindowTitle(const std::wstring& appTitle, int userIdx, const wchar_t* userName) {
  // A non-empty name wins regardless of the index; only without a name does the index decide
  // between logged off (below 1) and an unnamed user.
  if (userName != nullptr && userName[0] != L'\0')
    return appTitle + L" (사용자=" + std::to_wstring(userIdx) + L"/" + userName + L")";
  if (userIdx < 1) return appTitle + L" (로그오프)";
  return appTitle + L" (사용자=" + std::to_wstring(userIdx) + L"/*)";
}

std::wstring LoginStateMessage(const wchar_t* stateText, int stateFlag, const char* ip,
                               const char* mac, bool* outFlag) {
  const std::wstring text = stateText ? stateText : L"";
  // Null text counts as empty. Only a text other than the two login and logout words passes
  // through, and only in that case does stateFlag decide outFlag.
  if (!text.empty() && text != L"로그인" && text != L"로그아웃") {
    if (outFlag) *outFlag = stateFlag == 32768;
    return text;
  }
  // In every other case the notice is built from the settings' IP and MAC, with null ones shown
  // empty, and it is never flagged.
  if (outFlag) *outFlag = false;
  return L"공용PC 자동로그인 금지(IP:" + Utf8ToWide(ip ? ip : "") + L"/MAC:" +
         Utf8ToWide(mac ? mac : "") + L")";
}

HelpTarget ResolveHelpFile(const std::string& exeFolder, const std::string& exeName,
                           const std::string& file, const std::string& topic,
                           const std::string& anchor, const std::wstring& manualPath) {
  namespace fs = std::filesystem;
  HelpTarget target;
  // exeFolder is joined directly, so it must end with a separator: folder "/opt/app/" and name
  // "orv" give "/opt/app/orv.chm".
  target.path = file.empty() ? exeFolder + exeName + ".chm" : exeFolder + file;
  // The error_code overloads report a missing or unreadable path as false instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(target.path, ec)) {
    target.exists = true;
    if (!topic.empty())
      target.topic = anchor.empty() ? "::/" + topic : "::/" + topic + "#" + anchor;
    return target;
  }
  // Only the stem of the manual path is used: a manual path ending in "manual.pdf" gives "manual",
  // which is then looked for beside the executable.
  const std::string title = fs::path(WideToUtf8(manualPath)).stem().string();
  // Without a manual title, the missing help path is returned with exists left false.
  if (title.empty()) return target;
  target.path = exeFolder + title + ".pdf";
  target.isManual = true;
  target.exists = fs::is_regular_file(target.path, ec);
  return target;
}

}  // namespace orv::host

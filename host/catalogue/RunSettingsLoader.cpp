/*
 * Fills an app_run_setting_s record from one row of the catalogue's SITE_APP_LIST_VIEW, and clears
 * such a record again. GfxLoadProjectCode prepares and steps a single query and wraps the
 * statement in AppRow. ApplyRow then copies each non-NULL column into its field, and parses the
 * colour and rectangle columns through ParseColour and ParseRect. A column that is missing or NULL
 * leaves the record's earlier value in place, so a record that was filled from other settings
 * first keeps those values. The statement is finalized on every path before GfxLoadProjectCode
 * returns.
 */
#include "host/catalogue/RunSettingsLoader.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "host/catalogue/HostText.h"

using orv::host::CopyToBuffer;
using orv::host::CopyToField;
using orv::host::Utf8ToWide;
using orv::host::WideToUtf8;

namespace {

// One row of the application view, read by column name (the first column of a name wins).
class AppRow {
 public:
  // Walks the columns from last to first, so when two columns share a name the lower index is
  // written last and is the one kept.
  explicit AppRow(sqlite3_stmt* stmt) : stmt_(stmt) {
    for (int i = sqlite3_column_count(stmt) - 1; i >= 0; --i) {
      columns_[sqlite3_column_name(stmt, i)] = i;
    }
  }

  std::optional<long long> Int(const char* name) const {
    const int i = Index(name);
    // A column absent from the view and a NULL value both give nullopt, which the Set helpers
    // treat as "leave the field alone".
    if (i < 0 || sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(stmt_, i);
  }

  std::optional<std::string> Text(const char* name) const {
    const int i = Index(name);
    if (i < 0 || sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // sqlite3_column_text can return null even for a non-NULL column, for example when memory runs
    // out; that case yields an empty string.
    return std::string(text != nullptr ? text : "");
  }

  template <typename Field>
  void SetInt(const char* name, Field& field) const {
    // The cast narrows to the field's type: an unsigned 8-bit field given 300 keeps 300 mod 256 =
    // 44.
    if (auto v = Int(name)) field = static_cast<Field>(*v);
  }

  template <size_t N>
  void SetText(const char* name, wchar_t (&field)[N]) const {
    if (auto v = Text(name)) CopyToField(field, Utf8ToWide(*v));
  }

  template <size_t N>
  void SetText(const char* name, char (&field)[N]) const {
    if (auto v = Text(name)) CopyToField(field, *v);
  }

 private:
  int Index(const char* name) const {
    const auto it = columns_.find(name);
    return it == columns_.end() ? -1 : it->second;
  }

  sqlite3_stmt* stmt_;
  std::map<std::string, int> columns_;
};

// "0x000101FF" or a decimal number; anything else is not a colour.
std::optional<COLORREF> ParseColour(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 lets strtoul read a "0x" prefix as hex, a leading 0 as octal and anything else as
  // decimal, so "0x10" and "16" both give 16.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // The whole text must be consumed and fit in 32 bits, so "12abc" is rejected rather than
  // half-read.
  if (end == text.c_str() || *end != '\0' || value > 0xFFFFFFFFUL) return std::nullopt;
  return static_cast<COLORREF>(value);
}

// "left,top,right,bottom".
std::optional<RECT> ParseRect(const std::string& text) {
  long v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtol(p, &end, 10);
    if (end == p) return std::nullopt;
    p = end;
    // A comma must follow each of the first three numbers and nothing may follow the fourth.
    // "10,20,300,40" gives left 10, top 20, right 300, bottom 40, while "10,20,300" fails at the
    // missing comma.
    if (i < 3) {
      if (*p != ',') return std::nullopt;
      ++p;
    }
  }
  if (*p != '\0') return std::nullopt;
  RECT rc;
  rc.left = static_cast<LONG>(v[0]);
  rc.top = static_cast<LONG>(v[1]);
  rc.right = static_cast<LONG>(v[2]);
  rc.bottom = static_cast<LONG>(v[3]);
  return rc;
}

void ApplyRow(const AppRow& row, app_run_setting_s& s) {
  // The one app_idx column fills both the application index and the application number.
  row.SetInt("app_idx", s.nAppIdx);
  row.SetInt("app_idx", s.nAppNo);
  row.SetInt("project_idx", s.nProjectIdx);
  row.SetInt("app_flag", s.dwAppFlags);
  row.SetInt("login_mode", s.nLoginTypeIdx);
  row.SetText("app_version", s.szVersion);
  row.SetText("app_title", s.szAppName);
  row.SetText("title", s.szProductTitle);
  row.SetText("brand_name", s.szBrandTitle);
  // Derived after brand_name is applied, so a NULL brand_name leaves the flag following whatever
  // brand title the record already held.
  s.nBrandFlag = s.szBrandTitle[0] != L'\0' ? 1 : 0;
  row.SetText("name", s.szSiteName);
  row.SetText("sid", s.szSiteName2);
  row.SetText("owner", s.szCompanyName);
  row.SetText("app_pkg_name", s.szInstanceName);
  row.SetText("install_dir", s.szFolderName);
  row.SetText("web_agent_name", s.szAgentName);
  row.SetText("web_api_url", s.szWebApiBase);
  row.SetText("b2b_mode", s.szB2b);
  row.SetText("homepage", s.szHomePage);
  row.SetText("login_types", s.szLoginTypes);
  row.SetText("id_suffix", s.szLoginSuffixes);
  row.SetText("agency_names", s.szAgencyNames);
  row.SetInt("use_splash", s.byUseSplash);
  // An unparsable colour or rectangle text keeps the previous value, just as a NULL column does.
  if (auto text = row.Text("transparent_color")) {
    if (auto colour = ParseColour(*text)) s.crSplashTransparent = *colour;
  }
  if (auto text = row.Text("splash_text_area")) {
    if (auto rect = ParseRect(*text)) s.rcSplashText = *rect;
  }
  row.SetInt("hide_taskbar", s.byHideTaskBar);
  row.SetInt("hide_on_start", s.byHideOnStart);
  row.SetInt("hide_on_exit", s.byHideOnExit);
  row.SetInt("confirm_on_exit", s.byConfirmOnExit);
  row.SetInt("min_menu_on_start", s.byMinMenuOnStart);
  row.SetInt("hibernate_mode_off", s.byHibernateOff);
  row.SetInt("dos_console_on", s.byConsoleOn);
  row.SetInt("screen_saver_on", s.bySaverOn);
  // Only a positive idle time replaces the stored one; zero or a negative value keeps it.
  if (auto idle = row.Int("screen_saver_on_time"); idle && *idle > 0) {
    s.dwSaverIdleMs = static_cast<uint32_t>(*idle);
  }
  row.SetInt("pane_flag", s.byPaneMask);
  row.SetInt("show_config_tab", s.byShowConfigTab);
  if (auto show = row.Int("show_login_dlg")) {
    // Sets or clears only kOptionLoginAtStart; the other option bits are carried over.
    s.dwOptionFlags = *show != 0 ? (s.dwOptionFlags | kOptionLoginAtStart)
                                 : (s.dwOptionFlags & ~kOptionLoginAtStart);
  }
  // The user's own language choice (read from the settings before) wins over the row's.
  if (s.byLanguage == 0) row.SetInt("language_type", s.byLanguage);
}

std::wstring OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

}  // namespace

int GfxLoadProjectCode(sqlite3* db, const wchar_t* project, const wchar_t* companyKey,
                       const wchar_t* kind, const wchar_t* exeName, const wchar_t* settingsFolder,
                       app_run_setting_s* settings, wchar_t* errorText, size_t errorCapacity) {
  if (settings == nullptr) return -1;
  if (db == nullptr) {
    CopyToBuffer(errorText, errorCapacity, L"No catalogue connection");
    return -1;
  }
  // Project "demo" and kind "tool" give "demo-tool"; a null argument contributes an empty part, as
  // in "-tool".
  const std::wstring code = OrEmpty(project) + L"-" + OrEmpty(kind);
  sqlite3_stmt* stmt = nullptr;
  // "(filename=?) desc" puts a row whose file name equals the exe name (1) before the others (0).
  // Ties fall back to the lowest app_idx, and limit 1 keeps just the first row.
  if (sqlite3_prepare_v2(db,
                         "select * from SITE_APP_LIST_VIEW where code=? "
                         "order by (filename=?) desc, app_idx limit 1",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    CopyToBuffer(errorText, errorCapacity, Utf8ToWide(sqlite3_errmsg(db)));
    // After a failed prepare, stmt may be null; sqlite3_finalize accepts null, so this path
    // releases the statement the same way the success path does.
    sqlite3_finalize(stmt);
    return -1;
  }
  const std::string codeUtf8 = WideToUtf8(code);
  const std::string exeUtf8 = WideToUtf8(OrEmpty(exeName));
  sqlite3_bind_text(stmt, 1, codeUtf8.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, exeUtf8.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  int result = 0;
  if (rc == SQLITE_ROW) {
    ApplyRow(AppRow(stmt), *settings);
    // Written after ApplyRow so that no column can overwrite these caller-supplied values.
    CopyToField(settings->szCompanyKey, OrEmpty(companyKey));
    CopyToField(settings->szSettingsFolder, OrEmpty(settingsFolder));
    result = 1;
  } else if (rc == SQLITE_DONE) {
    // No matching row: result stays 0, only the message is set, and the record is untouched.
    CopyToBuffer(errorText, errorCapacity, L"No application row for " + code);
  } else {
    CopyToBuffer(errorText, errorCapacity, Utf8ToWide(sqlite3_errmsg(db)));
    result = -1;
  }
  sqlite3_finalize(stmt);
  return result;
}

void GfxClearAppRunSettings(app_run_setting_s* settings) {
  if (settings == nullptr) return;
  // The encrypted login buffer is freed before the reset, because value-initialising the record
  // drops the pointer; free(nullptr) does nothing.
  std::free(settings->pCryptedLogin);
  *settings = app_run_setting_s{};
}

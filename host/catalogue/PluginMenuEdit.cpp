/*
 * Reads and edits the catalogue's menu rows behind the plug-in dialog. Groups come from
 * APP_MENU_GROUP for application 1, and entries come from APP_MENU_INFO for a given application. A
 * new entry must first pass CheckNewPluginMenu. AddPluginMenu then takes the write lock, derives
 * the next menu index and position from the current maxima, inserts the row and commits, rolling
 * back on any failure. Each statement is held in a Stmt so it is finalised on every return path,
 * and each problem goes back to the caller as a message for the user.
 */
#include "host/catalogue/PluginMenuEdit.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/support/TextConv.h"

namespace fs = std::filesystem;

namespace orv::host {
namespace {

// The catalogue's menu groups of the one application it holds (the ribbon's tabs).
const char kGroupQuery[] =
    "SELECT group_idx,com_idx,project_idx,group_title FROM APP_MENU_GROUP where is_valid=1 and "
    "app_idx=1 order by group_pos limit 10;";
// Ordering by group, then position, then index keeps each group's entries together in ribbon
// order, with the index breaking ties between equal positions.
const char kEntryQuery[] =
    "SELECT menu_idx,com_idx,group_idx,menu_type,is_valid,menu_title,menu_code,menu_link FROM "
    "APP_MENU_INFO where app_idx=? order by group_idx,menu_pos,menu_idx;";
// New entries: a plug-in module (kind 0) of the gallery's usual size, valid.
constexpr int kNewWidth = 90;
constexpr int kNewHeight = 60;

// Lets unique_ptr finalise a statement when it goes out of scope; sqlite3_finalize accepts a null
// statement.
struct StmtFree {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFree>;

// An empty Stmt means the connection was null or the SQL did not prepare; every caller tests it
// before binding or stepping.
Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return {};
  return Stmt(stmt);
}

// A NULL column gives an empty string instead of handing a null pointer to the conversion.
std::wstring Text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? Utf8ToWide(text) : std::wstring();
}

// SQLITE_TRANSIENT makes sqlite copy the bytes, which is needed because the UTF-8 string is a
// temporary that dies at the end of this statement.
void BindText(sqlite3_stmt* stmt, int index, const std::wstring& text) {
  sqlite3_bind_text(stmt, index, WideToUtf8(text).c_str(), -1, SQLITE_TRANSIENT);
}

// One integer of a single-row query with up to two integer parameters; `fallback` without rows.
int QueryInt(sqlite3* db, const char* sql, std::initializer_list<int> values, int fallback) {
  Stmt stmt = Prepare(db, sql);
  if (!stmt) return fallback;
  int index = 1;
  for (int value : values) sqlite3_bind_int(stmt.get(), index++, value);
  // max() over no rows still yields one row holding NULL, so that case returns the fallback. With
  // fallback 0, the caller's +1 then gives 1 for a first entry.
  if (sqlite3_step(stmt.get()) != SQLITE_ROW || sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL)
    return fallback;
  return sqlite3_column_int(stmt.get(), 0);
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The link must end in .so or .dll and name an existing regular file. The error_code overload
// turns a bad path into false instead of an exception.
bool IsPluginLibrary(const std::wstring& link) {
  std::error_code ec;
  const fs::path path(link);
  const std::wstring ext = path.extension().wstring();
  return (ext == L".so" || ext == L".dll") && fs::is_regular_file(path, ec);
}

}  // namespace

std::vector<PluginMenuGroup> ReadPluginMenuGroups(sqlite3* db) {
  std::vector<PluginMenuGroup> groups;
  Stmt stmt = Prepare(db, kGroupQuery);
  // Testing stmt in the loop makes a failed prepare yield an empty list.
  while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
    PluginMenuGroup group;
    group.groupIdx = sqlite3_column_int(stmt.get(), 0);
    group.comIdx = sqlite3_column_int(stmt.get(), 1);
    group.projectIdx = sqlite3_column_int(stmt.get(), 2);
    group.title = Text(stmt.get(), 3);
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<PluginMenuEntry> ReadPluginMenuEntries(sqlite3* db, int appNo) {
  std::vector<PluginMenuEntry> entries;
  Stmt stmt = Prepare(db, kEntryQuery);
  if (stmt) sqlite3_bind_int(stmt.get(), 1, appNo);
  while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
    PluginMenuEntry entry;
    entry.menuIdx = sqlite3_column_int(stmt.get(), 0);
    entry.comIdx = sqlite3_column_int(stmt.get(), 1);
    entry.groupIdx = sqlite3_column_int(stmt.get(), 2);
    entry.kind = sqlite3_column_int(stmt.get(), 3);
    entry.valid = sqlite3_column_int(stmt.get(), 4) == 1;
    entry.title = Text(stmt.get(), 5);
    entry.code = Text(stmt.get(), 6);
    entry.link = Text(stmt.get(), 7);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::wstring CheckNewPluginMenu(sqlite3* db, int appNo, const NewPluginMenu& entry) {
  // The checks run in order and the first failure is returned. Lengths count wchar_t units, so
  // with a limit of 99 a 100-character title is refused.
  if (entry.title.empty()) return L"메뉴 제목을 입력해 주세요.";
  if (entry.title.size() > kMaxPluginMenuTitle)
    return L"메뉴 제목이 너무 깁니다. (최대 " + std::to_wstring(kMaxPluginMenuTitle) + L"자)";
  if (entry.code.size() > kMaxPluginMenuCode)
    return L"메뉴 코드가 너무 깁니다. (최대 " + std::to_wstring(kMaxPluginMenuCode) + L"자)";
  if (!IsPluginLibrary(entry.link)) return L"플러그인 파일(.so)을 선택해 주세요: " + entry.link;
  // An empty code skips the duplicate lookup, so any number of entries may have no code.
  if (!entry.code.empty()) {
    Stmt stmt = Prepare(db, "select 1 from APP_MENU_INFO where app_idx=? and menu_code=? limit 1");
    if (!stmt) return L"카탈로그를 읽을 수 없습니다.";
    sqlite3_bind_int(stmt.get(), 1, appNo);
    BindText(stmt.get(), 2, entry.code);
    if (sqlite3_step(stmt.get()) == SQLITE_ROW)
      return L"이미 있는 메뉴 코드입니다: " + entry.code;
  }
  return std::wstring();
}

int AddPluginMenu(sqlite3* db, int appNo, const PluginMenuGroup& group, const NewPluginMenu& entry,
                  std::wstring* error) {
  std::wstring problem = CheckNewPluginMenu(db, appNo, entry);
  // BEGIN IMMEDIATE takes the write lock before the max() reads, so no other connection can insert
  // in between and cause the same index to be reused.
  if (problem.empty() && !Exec(db, "BEGIN IMMEDIATE")) problem = L"카탈로그를 쓸 수 없습니다.";
  if (!problem.empty()) {
    if (error) *error = problem;
    return -1;
  }
  // The index is one past the highest for this component and application, for example 17 becomes
  // 18; when there are no rows it is 1.
  const int menuIdx =
      QueryInt(db, "select max(menu_idx) from APP_MENU_INFO where com_idx=? and app_idx=?",
               {group.comIdx, appNo}, 0) + 1;
  // The position is taken per group, which puts the new entry after the group's last one.
  const int menuPos =
      QueryInt(db, "select max(menu_pos) from APP_MENU_INFO where group_idx=? and app_idx=?",
               {group.groupIdx, appNo}, 0) + 1;
  Stmt insert = Prepare(
      db,
      "insert into APP_MENU_INFO (menu_idx,app_idx,project_idx,com_idx,group_idx,menu_pos,"
      "menu_type,menu_title,title_kor,title_eng,menu_code,menu_link,width,height,is_valid) "
      "values (?,?,?,?,?,?,0,?,?,?,?,?,?,?,1)");
  bool written = false;
  if (insert) {
    sqlite3_bind_int(insert.get(), 1, menuIdx);
    sqlite3_bind_int(insert.get(), 2, appNo);
    sqlite3_bind_int(insert.get(), 3, group.projectIdx);
    sqlite3_bind_int(insert.get(), 4, group.comIdx);
    sqlite3_bind_int(insert.get(), 5, group.groupIdx);
    sqlite3_bind_int(insert.get(), 6, menuPos);
    // The same title fills menu_title, title_kor and title_eng.
    for (int column : {7, 8, 9}) BindText(insert.get(), column, entry.title);
    // An empty code is stored as NULL rather than as empty text.
    if (entry.code.empty()) {
      sqlite3_bind_null(insert.get(), 10);
    } else {
      BindText(insert.get(), 10, entry.code);
    }
    BindText(insert.get(), 11, entry.link);
    sqlite3_bind_int(insert.get(), 12, kNewWidth);
    sqlite3_bind_int(insert.get(), 13, kNewHeight);
    written = sqlite3_step(insert.get()) == SQLITE_DONE;
  }
  // Finalising the insert first leaves no open statement on the connection when the transaction
  // ends.
  insert.reset();
  if (!written || !Exec(db, "COMMIT")) {
    // The error text is read before ROLLBACK, which would otherwise replace it.
    const std::wstring reason = Utf8ToWide(sqlite3_errmsg(db));
    Exec(db, "ROLLBACK");
    if (error) *error = L"메뉴를 추가하지 못했습니다: " + reason;
    return -1;
  }
  return menuIdx;
}

bool SetPluginMenuValid(sqlite3* db, int appNo, int comIdx, int menuIdx, bool valid) {
  Stmt stmt = Prepare(
      db, "update APP_MENU_INFO set is_valid=? where com_idx=? and app_idx=? and menu_idx=?");
  if (!stmt) return false;
  sqlite3_bind_int(stmt.get(), 1, valid ? 1 : 0);
  sqlite3_bind_int(stmt.get(), 2, comIdx);
  sqlite3_bind_int(stmt.get(), 3, appNo);
  sqlite3_bind_int(stmt.get(), 4, menuIdx);
  // An update matching no row still ends with SQLITE_DONE, so only sqlite3_changes can tell a
  // missing entry from success.
  return sqlite3_step(stmt.get()) == SQLITE_DONE && sqlite3_changes(db) > 0;
}

}  // namespace orv::host

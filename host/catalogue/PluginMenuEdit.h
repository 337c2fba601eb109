#pragma once
// The plug-in menus an administrator edits in the plug-in dialog: the catalogue's menu groups
// and module entries of the application, a new plug-in entry added to a group, and an entry
// switched off or on. The ribbon builds its tabs from these rows at the next start.

#include <string>
#include <vector>

struct sqlite3;

namespace orv::host {

struct PluginMenuGroup {
  int groupIdx = 0;
  int comIdx = 0;
  int projectIdx = 0;
  std::wstring title;
};

struct PluginMenuEntry {
  int menuIdx = 0;
  int comIdx = 0;
  int groupIdx = 0;
  int kind = 0;  // menu_type
  bool valid = false;
  std::wstring title;
  std::wstring code;
  std::wstring link;
};

// What the user typed for a new entry.
struct NewPluginMenu {
  std::wstring title;
  std::wstring code;  // may be empty
  std::wstring link;  // the plug-in library's path
};

constexpr size_t kMaxPluginMenuTitle = 99;
constexpr size_t kMaxPluginMenuCode = 50;

// The application's valid menu groups (the ribbon's tabs), in tab order.
std::vector<PluginMenuGroup> ReadPluginMenuGroups(sqlite3* db);
// Every module entry of the application `appNo`, valid or not, by group and position.
std::vector<PluginMenuEntry> ReadPluginMenuEntries(sqlite3* db, int appNo);

// Why a new entry cannot be added (empty when it can): a title missing or too long, a code too
// long or already used by another entry, a library that is no plug-in library file.
std::wstring CheckNewPluginMenu(sqlite3* db, int appNo, const NewPluginMenu& entry);
// Adds the entry as the group's last module (a plug-in, 90 x 60, valid) in one transaction.
// The new menu index, or -1 with `error` set (nothing is written then).
int AddPluginMenu(sqlite3* db, int appNo, const PluginMenuGroup& group, const NewPluginMenu& entry,
                  std::wstring* error);
// Switches an entry on or off; false when no row changed.
bool SetPluginMenuValid(sqlite3* db, int appNo, int comIdx, int menuIdx, bool valid);

}  // namespace orv::host

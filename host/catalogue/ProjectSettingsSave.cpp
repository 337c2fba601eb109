/*
 * Writes columns of an application's APP_LIST row through one helper that prepares a statement,
 * binds integer values in order, steps it once and finalises it. The two savers differ only in
 * their SQL and values, and each returns 1 only when a row actually changed.
 */
#include "host/catalogue/ProjectSettingsSave.h"

#include <sqlite3.h>

#include <initializer_list>

namespace orv::host {

namespace {

// Runs a statement with integer values bound in order; 1 when it changed a row.
int RunUpdate(sqlite3* db, const char* sql, std::initializer_list<sqlite3_int64> values) {
  if (db == nullptr) return 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return 0;
  }
  int index = 1;
  for (sqlite3_int64 value : values) sqlite3_bind_int64(stmt, index++, value);
  const bool done = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_finalize(stmt);
  // A where clause that matches nothing still finishes with SQLITE_DONE, so the change count is
  // what makes the result 0.
  return done && sqlite3_changes(db) > 0 ? 1 : 0;
}

}  // namespace

int GfxSaveProjectUISettingsOnly(sqlite3* db, const app_run_setting_s& s) {
  // Values must follow the placeholders in order, with app_idx last for the where clause; the
  // unsigned fields are cast to 64 bits before binding.
  return RunUpdate(
      db,
      "update APP_LIST set hide_on_exit=?, hide_on_start=?, min_menu_on_start=?, "
      "dos_console_on=?, hibernate_mode_off=?, hide_taskbar=?, screen_saver_on=?, "
      "screen_saver_on_time=?, pane_flag=?, app_flag=?, confirm_on_exit=? "
      "where app_idx=?",
      {s.byHideOnExit, s.byHideOnStart, s.byMinMenuOnStart, s.byConsoleOn, s.byHibernateOff,
       s.byHideTaskBar, s.bySaverOn, static_cast<sqlite3_int64>(s.dwSaverIdleMs), s.byPaneMask,
       static_cast<sqlite3_int64>(s.dwAppFlags), s.byConfirmOnExit, s.nAppIdx});
}

int GfxSaveProjectAppVersionUp(sqlite3* db, const app_run_setting_s& s) {
  // coalesce treats a NULL count as 0, so the first raise stores 1.
  return RunUpdate(db,
                   "update APP_LIST set last_version=coalesce(last_version,0)+1 where app_idx=?",
                   {s.nAppIdx});
}

}  // namespace orv::host

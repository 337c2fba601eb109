#pragma once
// What the main frame's close writes back to the application's row of the catalogue: the
// interface settings the user changes from the screen (so that the row, which start-up loads
// after the profile, keeps them), and the application's version count raised by one.

#include "shared/AppRunSetting.h"

struct sqlite3;

namespace orv::host {

// Writes the run settings' interface switches (hide on exit and on start, minimised menu,
// console, no-sleep, task bar, screen saver and its idle time, side panes, application flags,
// the question before exiting)
// to the application row (APP_LIST, app_idx of the run settings). 1 when a row was written,
// 0 when none matched or the statement failed.
int GfxSaveProjectUISettingsOnly(sqlite3* db, const app_run_setting_s& settings);

// Raises the application row's version count (last_version) by one. 1 when a row was written.
int GfxSaveProjectAppVersionUp(sqlite3* db, const app_run_setting_s& settings);

}  // namespace orv::host

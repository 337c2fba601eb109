/*
 * Sets up, before the host starts, a local wall time the road chooses and trading settings already
 * stored. WallClockZone moves the process's TZ variable to a made-up zone and restores or unsets
 * it on destruction. A file-level counter, read by InForce, tracks the zones in force.
 * StoreConfiguration finds the settings catalogue in the program folder and upserts each name and
 * value into one table.
 */
#include "tests/e2e/road/StoredSetup.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace orv::test {

namespace {
// The zones in force, innermost last; only the road's thread moves the zone.
int zonesInForce = 0;
}  // namespace

bool WallClockZone::InForce() { return zonesInForce > 0; }

WallClockZone::WallClockZone(int hour, int minute) {
  ++zonesInForce;
  const char* previous = std::getenv("TZ");
  had_ = previous != nullptr;
  if (had_) saved_ = previous;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Minutes east of UTC that make the wanted time, within (-12 h, +12 h].
  int east = (hour * 60 + minute) - (utc.tm_hour * 60 + utc.tm_min);
  while (east > 12 * 60) east -= 24 * 60;
  while (east <= -12 * 60) east += 24 * 60;
  // POSIX zones count west of UTC.
  const int west = -east;
  char zone[32];
  // Example: wanting 10:00 at 23:30 UTC gives east = 600 - 1410 = -810, brought into range as 630,
  // so west = -630 and the zone "ROAD-10:30"; 23:30 plus 10:30 reads 10:00.
  std::snprintf(zone, sizeof zone, "ROAD%c%02d:%02d", west < 0 ? '-' : '+', std::abs(west) / 60,
                std::abs(west) % 60);
  setenv("TZ", zone, 1);
  // tzset makes the C library reread TZ, so localtime sees the new zone at once.
  tzset();
}

WallClockZone::~WallClockZone() {
  --zonesInForce;
  if (had_)
    setenv("TZ", saved_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

bool StoreConfiguration(const std::string& programFolder,
                        const std::vector<std::pair<std::string, std::string>>& values) {
  namespace fs = std::filesystem;
  std::string catalogue;
  for (const auto& entry : fs::directory_iterator(programFolder + "Settings")) {
    const std::string name = entry.path().filename().string();
    // Any file named app-settings*.db matches; with several, the last one the listing yields is
    // used.
    if (name.rfind("app-settings", 0) == 0 && entry.path().extension() == ".db")
      catalogue = entry.path().string();
  }
  sqlite3* db = nullptr;
  if (catalogue.empty() || sqlite3_open(catalogue.c_str(), &db) != SQLITE_OK) {
    // A failed open can still leave a handle that must be closed; closing a null one does nothing.
    sqlite3_close(db);
    return false;
  }
  bool ok = sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS STOCK_CFG_VALUES (app_idx int NOT NULL, "
                         "site_idx int NOT NULL, name varchar(64) NOT NULL, value text, crypt_ver "
                         "int, PRIMARY KEY (app_idx, site_idx, name))",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const auto& [name, value] : values) {
    sqlite3_stmt* st = nullptr;
    // Once a step fails, ok stays false and later statements are not prepared or run. Each row
    // goes in under app_idx 1 and site_idx 1, and an existing name gets its value replaced.
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO STOCK_CFG_VALUES (app_idx, site_idx, name, value) "
                            "VALUES (1, 1, ?, ?) ON CONFLICT(app_idx, site_idx, name) DO UPDATE "
                            "SET value = excluded.value",
                            -1, &st, nullptr) == SQLITE_OK;
    if (st) {
      sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
      ok = ok && sqlite3_step(st) == SQLITE_DONE;
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace orv::test

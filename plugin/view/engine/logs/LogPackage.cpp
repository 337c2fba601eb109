/*
 * Picks the files of a log package and makes its password. The package's first file is the backup
 * that CDailyLogs::BackupTradingLog makes, which also closes the trading log's stream.
 */
#include "plugin/view/engine/logs/LogPackage.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/win/CivilDays.h"
#include "plugin/view/engine/logs/DailyLogs.h"

const char* const kPackageLogNames[4] = {"stock_realtime_search", "stock_trade",
                                         "auto_trade_buy_signal_check", "stock_chart"};

namespace {
constexpr int kFirstDay = -5;
constexpr int kLastDay = -2;
}  // namespace

// The backup is added only when it was made and exists. Then, for the four days from -5 to -2,
// each of the four names is tried in the log folder. The first name is also tried in
// realTimeFolder when that string differs from the log folder. At most 20 dated files are added,
// in day order.
std::vector<std::string> GatherLogPackageFiles(CDailyLogs& logs, const SYSTEMTIME& now,
                                               const std::string& realTimeFolder) {
  std::vector<std::string> files;
  std::string backup;
  if (logs.BackupTradingLog(&backup) == 1 && std::filesystem::exists(backup))
    files.push_back(backup);
  const std::string folder = logs.GetLogFolder();
  if (folder.empty()) return files;
  const int64_t today = DaysFromCivil(now.wYear, now.wMonth, now.wDay);
  for (int day = kFirstDay; day <= kLastDay; ++day) {
    int year = 0, month = 0, mday = 0;
    CivilFromDays(today + day, &year, &month, &mday);
    for (const char* name : kPackageLogNames) {
      std::vector<std::string> folders = {folder};
      // Comparing pointers works here because `name` iterates kPackageLogNames itself.
      if (name == kPackageLogNames[0] && !realTimeFolder.empty() && realTimeFolder != folder)
        folders.push_back(realTimeFolder);
      for (const std::string& in : folders) {
        char file[600];
        std::snprintf(file, sizeof file, "%s%s_%04d%02d%02d.csv", in.c_str(), name, year, month,
                      mday);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) files.push_back(file);
      }
    }
  }
  return files;
}

// A seed of 0 is replaced by 1. The value r lies in 0..32767, so the text has at most nine
// characters: for example, r = 255 gives "FF255".
std::string MakeLogPackagePassword(uint32_t seed) {
  std::minstd_rand generator(seed == 0 ? 1 : seed);
  const unsigned r = static_cast<unsigned>(generator() % 32768u);
  char text[16];
  std::snprintf(text, sizeof text, "%X%u", r, r);
  return text;
}

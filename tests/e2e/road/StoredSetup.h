// Set-ups a road makes before the program starts, as an earlier run or the machine would have
// left them: the wall clock at a chosen local time, and trading settings already stored.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// The process's time zone moved so that the local wall time reads `hour`:`minute` now (the
// plug-in reads the wall time through the C library, as every part of the program does); the
// zone the process had comes back at the end.
class WallClockZone {
 public:
  WallClockZone(int hour, int minute);
  ~WallClockZone();
  WallClockZone(const WallClockZone&) = delete;
  WallClockZone& operator=(const WallClockZone&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Values of the trading configuration a previous run stored (name, value), written into the
// program folder's catalogue; false when the catalogue cannot be found or written.
bool StoreConfiguration(const std::string& programFolder,
                        const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace orv::test

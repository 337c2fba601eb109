// Set-ups a road makes before the program starts, as an earlier run or the machine would have
// left them: the wall clock at a chosen local time, and trading settings already stored.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// The process's time zone moved so that the local wall time reads `hour`:`minute` now (the
// plug-in reads the wall time through the C library, as every part of the program does); the
// zone the process had comes back at the end. The road host fixes a daytime clock of its own
// unless the road has already fixed one (the overseas roads pick the US market's night).
class WallClockZone {
 public:
  WallClockZone(int hour, int minute);
  ~WallClockZone();
  WallClockZone(const WallClockZone&) = delete;
  WallClockZone& operator=(const WallClockZone&) = delete;

  // Whether some WallClockZone holds the process's zone now.
  static bool InForce();

 private:
  bool had_ = false;
  std::string saved_;
};

// The wall time every road runs at unless it picks another: the domestic market's regular
// session, whatever the machine's clock and zone (outside it the overseas auto-switch trades
// the US market and the domestic holdings are no longer polled).
constexpr int kRoadDayHour = 10;
constexpr int kRoadDayMinute = 0;

// Values of the trading configuration a previous run stored (name, value), written into the
// program folder's catalogue; false when the catalogue cannot be found or written.
bool StoreConfiguration(const std::string& programFolder,
                        const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace orv::test

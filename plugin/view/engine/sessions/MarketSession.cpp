/*
 * Turns clock readings into trading decisions: which market the engine trades at a given hour,
 * whether an HHMM time falls in the regular, extended or no session, and session bounds moved by a
 * delay. Close-out timing is built on top of these. CloseOutStartHhmm maps the domestic set time
 * to a start on the holding's own market clock. CloseOutDue then checks the moment against that
 * start. It uses the local wall time for domestic and coin holdings, and UTC plus a fixed or
 * daylight-adjusted offset for Hong Kong and US holdings. Times of day are HHMM integers, turned
 * into minutes for arithmetic.
 */
#include "plugin/view/engine/sessions/MarketSession.h"

#include <ctime>
#include <cwchar>

#include "platform/win/CivilDays.h"

namespace {
constexpr int kMinutesPerDay = 24 * 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 24 * kSecondsPerHour;
constexpr int kMarketDomesticKind = 1;
constexpr int kMarketOverseasKind = 2;
constexpr int kMarketCoinKind = 9;
constexpr int kMarketCoinBtcKind = 10;
// The overseas exchanges' regular close, on their own clocks (HHMM).
constexpr int kUsCloseHhmm = 1600;
constexpr int kHongKongCloseHhmm = 1600;
constexpr int64_t kUsStandardOffset = -5 * kSecondsPerHour;
constexpr int64_t kHongKongOffset = 8 * kSecondsPerHour;

// For 1530 this gives 15 * 60 + 30 = 930 minutes.
int ToMinutes(int hhmm) { return (hhmm / 100) * 60 + hhmm % 100; }

// Both tm_wday and SYSTEMTIME's wDayOfWeek count Sunday as 0, so 1 to 5 is Monday to Friday.
bool IsWeekday(int dayOfWeek) { return dayOfWeek >= 1 && dayOfWeek <= 5; }

// The n-th Sunday of a month, as days since 1970.
int64_t NthSunday(int year, int month, int n) {
  const int64_t first = DaysFromCivil(year, month, 1);
  // The + 7 keeps days before 1970 from giving a negative remainder, and the + 4 maps day 0 to
  // Thursday, so the result has Sunday as 0.
  const int weekday = static_cast<int>(((first % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  // (7 - weekday) % 7 steps forward to the first Sunday: a month starting on a Wednesday (3) moves
  // 4 days, and one starting on a Sunday moves 0.
  return first + (7 - weekday) % 7 + 7 * (n - 1);
}

// Whether a market's clock, `offset` seconds from UTC, shows a weekday at a time in
// [from, to) minutes of the day.
bool ZoneWindow(int64_t utcSeconds, int64_t offset, int fromMinutes, int toMinutes) {
  // Adding the offset and then reading the result with gmtime_r gives the market's wall clock
  // without using the process time zone.
  const std::time_t zone = static_cast<std::time_t>(utcSeconds + offset);
  std::tm tm{};
  // A moment that cannot be converted counts as outside the window.
  if (!gmtime_r(&zone, &tm)) return false;
  const int minutes = tm.tm_hour * 60 + tm.tm_min;
  return IsWeekday(tm.tm_wday) && minutes >= fromMinutes && minutes < toMinutes;
}
}  // namespace

int CurrentMarketFor(int hour, bool overseasAutoSwitch, int tradingMarket) {
  if (overseasAutoSwitch)
    return hour == 22 || hour == 23 || hour < 7 ? kMarketOverseas2 : kMarketDomestic1;
  return tradingMarket == kMarketOverseas2 ? kMarketOverseas2 : kMarketDomestic1;
}

int SessionStateFor(int hhmm, const SessionBounds_s& bounds) {
  const auto& b = bounds.hhmm;
  using I = SessionBounds_s;
  // The regular window is tested first, so it wins wherever it overlaps an extended one. The ends
  // are exclusive: with the default bounds, 1530 is in neither window and is closed.
  if (b[I::kRegularStart] <= hhmm && hhmm < b[I::kRegularEnd]) return kSessionRegular;
  if ((b[I::kMorningStart] <= hhmm && hhmm < b[I::kMorningEnd]) ||
      (b[I::kEveningStart] <= hhmm && hhmm < b[I::kEveningEnd]))
    return kSessionExtended;
  return kSessionClosed;
}

int ShiftHhmm(int hhmm, int delayHhmm) {
  // A bound of 2400 (end of day) stays the end of the shifted day rather than wrapping to 0.
  const int sign = delayHhmm < 0 ? -1 : 1;
  // The delay is also HHMM: -130 becomes -90 minutes.
  const int delay = sign * ToMinutes(sign * delayHhmm);
  int minutes = ToMinutes(hhmm) + delay;
  // Example: 2300 + 100 gives 1440 minutes and stays 2400, while 2330 + 100 gives 1470, which
  // wraps to 0030.
  if (minutes != kMinutesPerDay)
    minutes = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  return (minutes / 60) * 100 + minutes % 60;
}

SessionBounds_s ShiftSessionBounds(const SessionBounds_s& bounds, int delayHhmm) {
  if (delayHhmm == 0) return bounds;
  SessionBounds_s shifted;
  for (size_t i = 0; i < shifted.hhmm.size(); ++i)
    shifted.hhmm[i] = ShiftHhmm(bounds.hhmm[i], delayHhmm);
  return shifted;
}

std::wstring FormatSecondsAsTimeText(long long seconds) {
  // Negative input prints 00:00:00. 3725 prints 01:02:05, and hours of 100 or more print more than
  // two digits.
  if (seconds < 0) seconds = 0;
  wchar_t text[40];
  std::swprintf(text, sizeof text / sizeof text[0], L"%02lld:%02lld:%02lld", seconds / 3600,
                (seconds / 60) % 60, seconds % 60);
  return text;
}

int64_t LocalTimeToUtcSeconds(const SYSTEMTIME& local) {
  std::tm tm{};
  tm.tm_year = local.wYear - 1900;
  tm.tm_mon = local.wMonth - 1;
  tm.tm_mday = local.wDay;
  tm.tm_hour = local.wHour;
  tm.tm_min = local.wMinute;
  tm.tm_sec = local.wSecond;
  // -1 lets mktime decide whether daylight saving applies to this wall time in the process's zone.
  // A failing mktime passes through as -1.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

bool UsDaylightSavingAt(int64_t utcSeconds) {
  // The year is read on the New York standard clock, so the moments just after UTC midnight on
  // January 1 still belong to the old year.
  const std::time_t standard = static_cast<std::time_t>(utcSeconds + kUsStandardOffset);
  std::tm tm{};
  if (!gmtime_r(&standard, &tm)) return false;
  const int year = tm.tm_year + 1900;
  // 2:00 EST is 7:00 UTC; 2:00 EDT is 6:00 UTC.
  const int64_t start = NthSunday(year, 3, 2) * kSecondsPerDay + 7 * kSecondsPerHour;
  const int64_t end = NthSunday(year, 11, 1) * kSecondsPerDay + 6 * kSecondsPerHour;
  return utcSeconds >= start && utcSeconds < end;
}

int CloseOutStartHhmm(int market, char letter, int setHhmm, int domesticCloseHhmm) {
  // A set time of 0 or below means no close-out.
  if (setHhmm <= 0) return -1;
  if (market == kMarketDomesticKind || market == kMarketCoinKind || market == kMarketCoinBtcKind)
    return setHhmm;
  if (market != kMarketOverseasKind) return -1;
  // The lead the set time keeps before the domestic close, before the market's own close.
  const int lead = ToMinutes(domesticCloseHhmm) - ToMinutes(setHhmm);
  if (lead <= 0) return -1;
  const int close = ToMinutes(letter == 'H' ? kHongKongCloseHhmm : kUsCloseHhmm);
  // A lead longer than the close wraps back into the previous day instead of going negative.
  const int start = ((close - lead) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
  return (start / 60) * 100 + start % 60;
}

bool CloseOutDue(int market, char letter, const CloseOutClock_s& clock, int setHhmm,
                 int domesticCloseHhmm) {
  const int startHhmm = CloseOutStartHhmm(market, letter, setHhmm, domesticCloseHhmm);
  if (startHhmm < 0) return false;
  const int start = ToMinutes(startHhmm);
  const int now = clock.local.wHour * 60 + clock.local.wMinute;
  // Coins are due from the start until local midnight, every day of the week.
  if (market == kMarketCoinKind || market == kMarketCoinBtcKind) return now >= start;
  if (market == kMarketDomesticKind)
    return IsWeekday(clock.local.wDayOfWeek) && now >= start &&
           now < ToMinutes(domesticCloseHhmm);
  // An overseas set time at or after the domestic close made CloseOutStartHhmm return -1, so the
  // lead here is positive.
  const int lead = ToMinutes(domesticCloseHhmm) - ToMinutes(setHhmm);
  if (letter == 'H') {
    const int close = ToMinutes(kHongKongCloseHhmm);
    return ZoneWindow(clock.utcSeconds, kHongKongOffset, close - lead, close);
  }
  const int64_t offset =
      kUsStandardOffset + (UsDaylightSavingAt(clock.utcSeconds) ? kSecondsPerHour : 0);
  const int close = ToMinutes(kUsCloseHhmm);
  return ZoneWindow(clock.utcSeconds, offset, close - lead, close);
}

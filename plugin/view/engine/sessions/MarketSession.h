#pragma once
// The market and the session of a local time of day: which market the engine trades (with the
// auto-switch on, domestic by day and overseas at night; with it off, the chosen one) and whether
// the time falls in the regular session, an extended session or neither. Times are HHMM numbers
// (hour x 100 + minute).

#include <array>
#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

constexpr int kMarketDomestic1 = 1;
constexpr int kMarketOverseas2 = 2;

constexpr int kSessionRegular = 1;
constexpr int kSessionExtended = 2;
constexpr int kSessionClosed = 3;

// The six session bounds, in this order.
struct SessionBounds_s {
  enum Index {
    kRegularStart = 0,
    kRegularEnd,
    kMorningStart,
    kEveningStart,
    kMorningEnd,
    kEveningEnd,
    kCount
  };
  // Regular 09:00-15:30, extended morning 08:00-08:50, extended evening 15:31-20:00.
  std::array<int, kCount> hhmm{900, 1530, 800, 1531, 850, 2000};
};

// With the auto-switch on: 2 (overseas) when the hour is 22, 23 or below 7, else 1. With it
// off, the trading market the user chose (the market combo): 2 when it is overseas, else 1.
int CurrentMarketFor(int hour, bool overseasAutoSwitch, int tradingMarket);
// 1 when regular start <= t < regular end; else 2 in either extended window [start, end);
// else 3.
int SessionStateFor(int hhmm, const SessionBounds_s& bounds);
// A time of day moved by a delay given in HHMM form (30 = thirty minutes, -100 = one hour
// earlier); minutes carry into hours and the result wraps around midnight.
int ShiftHhmm(int hhmm, int delayHhmm);
// Every bound moved by the delay; a delay of 0 leaves them as they are.
SessionBounds_s ShiftSessionBounds(const SessionBounds_s& bounds, int delayHhmm);
// Whole seconds as "hh:mm:ss" (hours not limited to 24).
std::wstring FormatSecondsAsTimeText(long long seconds);

// Close-out sales follow each market's own session. The set time is a time of the domestic
// clock before the domestic close: a domestic holding is due from it until that close; an
// overseas holding the same time before its own market's close, on that market's clock (New
// York for the US exchanges, Hong Kong for 'H'), until that close; both on weekdays of their
// market only. Coins, which trade around the clock, are due from the set local time on.
// Other markets, whose sessions are not known here, are never due.
struct CloseOutClock_s {
  SYSTEMTIME local{};      // the local wall time
  int64_t utcSeconds = 0;  // the same moment, seconds since 1970 (UTC)
};
// A local wall time as seconds since 1970 (UTC), by the process's time zone.
int64_t LocalTimeToUtcSeconds(const SYSTEMTIME& local);
// Whether US daylight saving time is in force at a moment (seconds since 1970, UTC): from the
// second Sunday of March at 2:00 local standard time to the first Sunday of November at 2:00
// local daylight time.
bool UsDaylightSavingAt(int64_t utcSeconds);
// When the close-out of a holding of market kind `market` with market letter `letter` starts,
// on its market's own clock (HHMM): the set time for a domestic holding and a coin, the same
// lead before the market's close for an overseas one; -1 when it is never due (no set time, an
// overseas holding's set time not before the domestic close, a market not known here).
int CloseOutStartHhmm(int market, char letter, int setHhmm, int domesticCloseHhmm);
// Whether the close-out of a holding of market kind `market` with market letter `letter` is
// due at `clock`, with the set time and the domestic close (local HHMM; a set time of 0 or
// below is never due).
bool CloseOutDue(int market, char letter, const CloseOutClock_s& clock, int setHhmm,
                 int domesticCloseHhmm);

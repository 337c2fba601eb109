#pragma once
// printf-style formatting into a std::string, and the date keys of the daily files (calendar
// arithmetic: platform/support/DateUtil.h).

#include <cstdint>
#include <string>

#include "platform/support/DateUtil.h"
#include "platform/win/WinTypes.h"

#if defined(__GNUC__)
#define ORV_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define ORV_PRINTF_LIKE(f, a)
#endif

std::string StrPrintf(const char* format, ...) ORV_PRINTF_LIKE(1, 2);

// An order's quantity as the log lines show it: a coin's with its decimals (up to eight, no
// trailing zeros: "0.1", "0.00333333"), a stock's as whole shares followed by `shareUnit`
// ("3주", or "3" with an empty unit).
std::string OrderQuantityText(double quantity, bool coin, const char* shareUnit);

// The local date as "yyyymmdd".
std::string FormatDateKey(const SYSTEMTIME& time);

#pragma once
// What the trading tick (TradingTimer.cpp) keeps between ticks: owned by the user-interface
// thread, which alone runs the tick; no lock.

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/sessions/MarketSession.h"

// What the trading tick keeps between ticks (user-interface thread only).
struct TradingTimerState_s {
  SessionBounds_s bounds;          // unshifted; the domestic delay moves them
  int domesticDelay = 0;           // HHMM, "kor_stk_delay"
  int overseasDelay = -100;        // HHMM, "usa_stk_delay"
  uint8_t overseasAutoSwitch = 0;  // set by the user login
  int shownNation = 1;             // 1 domestic, 2 United States, 3 Europe
  int reportedNation = 0;          // last sent to the host's market pane
  int tickGuard = 0;
  int viewUserIndex = 0;  // the view's own user index, set by the user login
  DWORD sinceAccountQuery = 0;
  DWORD sinceCafeListRequest = 0;
  int64_t smallestTokenTime = 0;  // ms before the first access token expires
  int64_t shownSessionSeconds = -1;
  std::wstring sessionFormat;
  std::wstring sessionText;
  std::wstring statusText;  // the timing report
};

#pragma once
// What the engine's workers know of the signed-in user: a copy of the host's login record and
// the few run settings they use. The host's record belongs to the window side, which logs in
// and out on it; the workers never read it. The window side publishes a new copy whenever the
// record changes (CMarketClock::PublishLogin / PublishRunSetting) and each pass reads one copy.

#include <cstdint>

#include "shared/LoginInfo.h"

struct EngineUser_s {
  // The login record (all zero while nobody is signed in).
  login_info_s login;
  // Run settings: the interface language (1 English) and the application index and number.
  uint8_t language = 0;
  int32_t appIdx = 0;
  int32_t appNo = 0;
};

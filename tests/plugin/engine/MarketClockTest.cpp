// The market clock made on its own, without an engine or a window: what the workers read of the
// signed-in user and of the session bounds.

#include <gtest/gtest.h>

#include "plugin/view/engine/sessions/MarketClock.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace {

// User() hands out a shared pointer to a const snapshot, so a copy held across later publishes
// must keep its old fields; the assertions check that each publish replaces only its own part.
TEST(MarketClock, APublishedUserKeepsWhatTheOtherPublishSetAndACopyTakenBeforeStaysAsItWas) {
  CMarketClock clock(nullptr);
  login_info_s login;
  login.nUserIdx = 7;
  app_run_setting_s run{};
  run.byLanguage = 1;
  run.nAppIdx = 21;
  run.nAppNo = 22;

  clock.PublishRunSetting(&run);
  clock.PublishLogin(&login);
  const std::shared_ptr<const EngineUser_s> signedIn = clock.User();
  EXPECT_EQ(signedIn->login.nUserIdx, 7);
  EXPECT_EQ(signedIn->language, 1) << "the login keeps the run settings";
  EXPECT_EQ(signedIn->appIdx, 21);

  // A null login clears the user index to 0 but leaves appNo from the earlier run-setting publish.
  clock.PublishLogin(nullptr);
  EXPECT_EQ(clock.User()->login.nUserIdx, 0);
  EXPECT_EQ(clock.User()->appNo, 22) << "a log-out keeps the run settings";
  EXPECT_EQ(signedIn->login.nUserIdx, 7) << "a pass keeps the copy it took";

  clock.PublishLogin(&login);
  // A null run setting resets language to 0 while the login published just before stays.
  clock.PublishRunSetting(nullptr);
  EXPECT_EQ(clock.User()->login.nUserIdx, 7) << "the run settings keep the login";
  EXPECT_EQ(clock.User()->language, 0);
}

// With a null window, EffectiveSessionBounds comes only from TimerState: its bounds, shifted by
// domesticDelay.
TEST(MarketClock, WithoutAWindowTheBoundsAreTheTimersMovedByTheDomesticDelay) {
  CMarketClock clock(nullptr);
  const SessionBounds_s unshifted = clock.TimerState().bounds;
  EXPECT_EQ(clock.EffectiveSessionBounds().hhmm, unshifted.hhmm);

  // Writing the delay straight into TimerState is enough; no publish call is needed before the
  // bounds are read again.
  clock.TimerState().domesticDelay = 100;
  const SessionBounds_s shifted = clock.EffectiveSessionBounds();
  EXPECT_EQ(shifted.hhmm, ShiftSessionBounds(unshifted, 100).hhmm);
  EXPECT_EQ(shifted.hhmm[SessionBounds_s::kRegularStart], 1000);
  EXPECT_EQ(shifted.hhmm[SessionBounds_s::kRegularEnd], 1630);
}

}  // namespace

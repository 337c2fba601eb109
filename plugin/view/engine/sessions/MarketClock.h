#pragma once
// The market clock: what the trading tick reads of the time and the market, and the signed-in
// user the workers read.
//
// Who changes what: the trading tick (user-interface thread) alone sets the market, the session
// state and the HHMM time, and alone keeps the timer state (no lock); the workers and the
// windows read the three as atomics. The window side publishes the signed-in user (a copy of
// the host's login record and run settings) whenever it changes; each pass takes one immutable
// copy (User()). The 64-bit tick source is set once before the workers start (tests replace
// it). The trading-hour bounds are the configuration's, set on the user-interface thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/support/Published.h"
#include "plugin/view/engine/sessions/EngineUser.h"
#include "plugin/view/engine/sessions/MarketSession.h"
#include "plugin/view/engine/workers/TradingTimer.h"

class IEngineWindow;
struct app_run_setting_s;

class CMarketClock {
 public:
  // Trading-hour bounds (HHMM), in this order.
  static constexpr int kTradingHourCount = 7;
  static constexpr int kDefaultTradingHours[kTradingHourCount] = {800,  1531, 850, 2000,
                                                                  2330, 2400, 600};

  // `window` may be null; it is asked for the session bounds first (EffectiveSessionBounds).
  explicit CMarketClock(IEngineWindow* window);
  CMarketClock(const CMarketClock&) = delete;
  CMarketClock& operator=(const CMarketClock&) = delete;

  // The signed-in user the workers read (EngineUser.h): the window side publishes a copy of
  // the host's login record (null: nobody is signed in) and of its run settings whenever they
  // change; User() is the copy in force, taken once per pass.
  void PublishLogin(const login_info_s* loginInfo);
  // The host's run settings (the money log's fields 7 and 8, the interface language), copied
  // into the published user.
  void PublishRunSetting(const app_run_setting_s* run);
  // Puts a whole new copy in force (a log-out's copy without the tokens).
  void PublishUser(EngineUser_s user) { m_user.Set(std::move(user)); }
  std::shared_ptr<const EngineUser_s> User() const { return m_user.Get(); }

  // What the trading tick keeps between ticks (user-interface thread only).
  TradingTimerState_s& TimerState() { return m_timer; }
  // The session bounds in force (the domestic delay applied).
  SessionBounds_s EffectiveSessionBounds() const;

  // Set by the trading tick, read by any thread.
  int CurrentMarket() const { return m_currentMarket.load(); }
  int SessionState() const { return m_sessionState.load(); }
  int CurrentHhmm() const { return m_currentHhmm.load(); }
  void SetCurrentMarket(int market) { m_currentMarket.store(market); }
  void SetCurrentHhmm(int hhmm) { m_currentHhmm.store(hhmm); }
  // Answers the state before.
  int ExchangeSessionState(int state) { return m_sessionState.exchange(state); }

  // The 64-bit millisecond tick that token expiries are compared with (the agents' clock by
  // default).
  void SetTick64Source(std::function<uint64_t()> source) { m_tick64 = std::move(source); }
  uint64_t NowTick64() const;

  // The trading-hour bounds (HHMM), kTradingHourCount of them.
  int* TradingHours() { return m_tradingHours; }

  // The host's user index, as the tick last read it (0: nobody signed in); the workers stop
  // their passes without one.
  std::atomic<int> m_signedInUser{0};
  // The tick of the last cafe list request.
  std::atomic<uint32_t> m_lastCafeListTick{0};

 private:
  IEngineWindow* m_window;
  TradingTimerState_s m_timer;
  orv::Published<EngineUser_s> m_user;
  std::atomic<int> m_currentMarket{1};
  std::atomic<int> m_sessionState{1};
  std::atomic<int> m_currentHhmm{0};
  std::function<uint64_t()> m_tick64;
  int m_tradingHours[kTradingHourCount];
};

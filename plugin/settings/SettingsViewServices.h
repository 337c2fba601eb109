#pragma once
// What the settings dialog needs of the trading view: the host's login record and run
// settings, the saved options taken into use, and the view's controls that follow the
// dialog. The trading view implements it.

#include <cstdint>

struct app_run_setting_s;
struct login_info_s;
struct stock_option_s;

class ISettingsViewServices {
 public:
  virtual ~ISettingsViewServices() = default;
  // The host's login record and run settings; null before the start-up.
  virtual login_info_s* LoginInfo() const = 0;
  virtual app_run_setting_s* RunSetting() const = 0;
  // Puts the whole saved record in force in the engine in one step.
  virtual void ReplaceOptions(const stock_option_s& options) = 0;
  // The options the dialog saved take effect in the view and its engine.
  virtual void ApplyStockOptions(bool refreshCombo) = 0;
  // Called after a save put the options in force.
  virtual void OnStockCfgApplied(int flag) = 0;
  // The view's close-out combo box is enabled exactly when `on` (the dialog's close passes
  // the close-out switch).
  virtual void EnableCloseOutCombo(bool on) = 0;
  // The foreign-trading switch changed: the view's account controls (the market combo) show
  // when it is on and a user is signed in.
  virtual void UpdateAccountControls(bool foreignTrading) = 0;
  // A copy of the configuration in force (taken under the view lock).
  virtual stock_option_s OptionsInForce() const = 0;
  // Turns a configuration into what is stored of it: a broker slot the log-in holds for this
  // run only is stored as it was before the log-in.
  virtual void ToStoredForm(stock_option_s* /*options*/) const {}
  // The view's tick-count stamp (milliseconds) the announced countdown of a save runs from.
  virtual uint32_t TickStamp() const = 0;
};

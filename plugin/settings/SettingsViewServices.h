#pragma once
// What the settings dialog needs of the trading view: the host's login record and run
// settings, and the saved options taken into use. The trading view implements it.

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
  // The foreign-trading switch changed: the view shows or hides its account controls.
  virtual void UpdateAccountControls() {}
};

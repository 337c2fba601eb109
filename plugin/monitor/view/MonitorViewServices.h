#pragma once
// What the condition-search monitoring view needs of the trading view: its engine (the
// options, lists, signal modules and condition searches the view reads and drives), the
// host's records, and the windows it opens. The trading view implements it.

#include <cstdint>
#include <string>

class CPelomarEngine;
struct AlertSound_s;
struct app_run_setting_s;
struct login_info_s;

class IMonitorViewServices {
 public:
  virtual ~IMonitorViewServices() = default;
  virtual CPelomarEngine& Engine() = 0;
  // The host's login record and run settings; null before the start-up.
  virtual login_info_s* LoginInfo() const = 0;
  virtual app_run_setting_s* RunSetting() const = 0;
  // The host's scale factor (1.0 at 96 dpi).
  virtual double Scale() const = 0;
  // The web login's answers: whether automatic trading is allowed for the user, and the
  // user's name (empty before a web login).
  virtual bool WebAutoTradeAllowed() const = 0;
  virtual std::wstring WebUserName() const = 0;
  // Sets the flag of an alert-sound entry; null for a negative or unknown index.
  virtual AlertSound_s* QueueAlertSound(int index, uint8_t flag) = 0;
  // Selects and loads a signal module by name.
  virtual void SelectSignalModule(const wchar_t* name) = 0;
  virtual void ShowStockCfgDlg(bool show, bool reload) = 0;
  virtual void ShowStockMonDlg(bool show) = 0;
  virtual void ShowCafeDlg(bool show, int flag, int tab) = 0;
  virtual void ShowCafeRecommendDlg(bool show, uint8_t market, const std::wstring& code,
                                    int kind, int tab) = 0;
  // Opens the order dialog for the stock of (market, code) with the side, quantity and price.
  virtual void OpenOrderPopup(int side, uint8_t market, const wchar_t* code, double quantity,
                              double price) = 0;
  // Keeps the code and arms the view's selection timer.
  virtual void RequestStockSelect(int value, const wchar_t* code, int kind) = 0;
};

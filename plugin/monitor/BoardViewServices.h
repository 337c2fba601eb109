#pragma once
// What the split-buy board needs of the trading view: its engine (the lists, options and
// accounts the board reads and the auto-buy marks it sets), the run settings, the current
// stock and the auto-buy watch. The trading view implements it.

#include <cstdint>
#include <string>

class CPelomarEngine;
struct app_run_setting_s;

class IBoardViewServices {
 public:
  virtual ~IBoardViewServices() = default;
  virtual CPelomarEngine& Engine() = 0;
  // The host's run settings; null before the start-up.
  virtual app_run_setting_s* RunSetting() const = 0;
  virtual int SetCurStock(uint8_t market, const std::wstring& code) = 0;
  virtual void RequestStockSelect(int value, const wchar_t* code, int kind) = 0;
  virtual void SetAutoBuy(int on) = 0;
};

#pragma once
// What the chart dialog needs of the trading view: showing the chart of another stock. The
// trading view implements it.

#include <cstdint>
#include <string>

class IChartViewServices {
 public:
  virtual ~IChartViewServices() = default;
  virtual void ShowStockChartDlg(uint8_t market, const std::wstring& code) = 0;
};

#pragma once
// What the price simulation changes and its end puts back: the rule check's state of every
// holding (ladder position, peak, order counts, order times and the time gate) as it was when
// the run was armed, and the prices of every stock as they were before its first simulated
// price. Real trading then goes on from where it stood, as if no simulation had run.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/StockRecords.h"

// The fields of a holding that the rule check, the queueing and the sell pass write.
struct HoldingRuleState_s {
  double profit_rate = 0;
  double shown_profit_rate = 0;
  double step_orders = 0;
  double step_threshold = 0;
  double first_threshold = 0;
  int32_t cur_step = -1;
  int32_t prev_step = -1;
  int32_t peak_step = -1;
  uint32_t step_change_tick = 0;
  uint32_t step_up_tick = 0;
  uint32_t step_down_tick = 0;
  SYSTEMTIME step_up_time{};
  SYSTEMTIME step_down_time{};
  uint8_t sell_signal = 0;
  struct StairOrders {
    double value1 = 0;
    double value2 = 0;
    int32_t count = 0;
    uint8_t flag = 0;
  } stairs[kStockStairCount];
  double rate_at_last_sell = 0;
  uint32_t last_sell_tick = 0;
  uint32_t last_buy_tick = 0;
  SYSTEMTIME sell_time{};
  SYSTEMTIME buy_time{};
  int32_t order_count = 0;
  int32_t order_kind = 0;
  double order_rate = 0;
  double first_order_rate = 0;
  uint32_t order_tick = 0;
  int32_t last_result = 0;
  uint8_t ordered = 0;
  double order_price = 0;

  static HoldingRuleState_s Of(const StockTrade_s& holding);
  void ApplyTo(StockTrade_s& holding) const;
};

// The prices the simulation writes into a stock record.
struct SimulatedPrices_s {
  double cur_price = 0;
  double change_rate = 0;
  double open_price = 0;
  double low_price = 0;
  double high_price = 0;
  double sim_base_price = 0;

  static SimulatedPrices_s Of(const Stock_s& stock);
  void ApplyTo(Stock_s& stock) const;
};

// One run's undo, kept under the view lock.
struct SimulationUndo_s {
  struct Holding {
    StockTrade_s* holding = nullptr;
    std::string key;  // the holding's identity, to tell a record reused for another holding
    HoldingRuleState_s state;
  };
  struct Prices {
    uint8_t market = 0;
    std::wstring code;  // the master list is searched again before a record is written
    SimulatedPrices_s prices;
  };
  std::vector<Holding> holdings;
  std::map<const Stock_s*, Prices> prices;

  void Clear() {
    holdings.clear();
    prices.clear();
  }
};

#pragma once
// What the price simulation changes and its end puts back: the rule check's state of every
// holding (ladder position, peak, order counts, order times and the time gate) as it was when
// the run was armed, and the prices of every stock as they were before its first simulated
// price. Real trading then goes on from where it stood, as if no simulation had run.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/StockRecords.h"

// The prices the simulation writes into a stock record.
struct SimulatedPrices_s {
  double cur_price = 0;
  double change_rate = 0;
  double open_price = 0;
  double low_price = 0;
  double high_price = 0;
  double sim_base_price = 0;
};

// One run's undo, kept under the view lock.
struct SimulationUndo_s {
  struct Holding {
    StockTrade_s* holding = nullptr;
    std::string key;     // the holding's identity, to tell a record reused for another holding
    StockTrade_s saved;  // its rule state is what is put back
  };
  struct Prices {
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

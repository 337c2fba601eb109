#pragma once
// Automatic buying (AutoBuy.cpp; auto-buy worker): the auto-buy switch, the worker's detection
// passes over the domestic auto-buy list with the signal module's buy signal, the stocks put
// on and taken off automatic buying, and the module's trade signal offered to the monitoring
// view.
//
// It owns no state of its own: the switch and the registry are the rule state's, the lists
// the stock lists' and the module the signal modules' (reached through the engine). Stock
// records are read and written under the engine's view lock; the module works on copies made
// under it.

#include <curl/curl.h>

#include <cstdint>

#include "shared/SignalModuleApi.h"
#include "shared/StockRecords.h"

class CPelomarEngine;

class CAutoBuyPass {
 public:
  // `engine` outlives the part.
  explicit CAutoBuyPass(CPelomarEngine& engine) : m_engine(engine) {}
  CAutoBuyPass(const CAutoBuyPass&) = delete;
  CAutoBuyPass& operator=(const CAutoBuyPass&) = delete;

  // The auto-buy switch; switching it on wakes the auto-buy worker.
  void SetAutoBuy(bool on);
  bool AutoBuyOn() const;
  // The option block handed to the signal module.
  SignalOptions_s SignalOptions();
  // One detection pass over `list`: each named stock's envelopes and the module's buy signal;
  // candidates (signal 1) with the auto-buy flag, on the registry and not detected within the
  // minimum time between detections are logged "▶ [자동매수 검출-등록] ..." (kind 4) and
  // stamped. Without a buy-signal entry nothing becomes a candidate. Answers the number logged.
  int RunAutoBuyPass(CURL* curl, StockViewMap& list);
  // The module's buy signal for one stock at `position` of a pass: its envelopes are computed
  // and stored, and the module's score and second value kept in the stock. Answers the signal,
  // or -1 when no module answered.
  int AnalyseBuySignal(int position, Stock_s* stock, const SignalOptions_s& options,
                       double* outScore);
  // The worker's loop: passes 500 ms apart while running and the switch is on.
  void RunAutoBuyWorker(CURL* curl);
  // Puts a master stock on (or takes it off) automatic buying: its flag, the domestic
  // auto-buy list and the registry. 0 when the market lists no such stock.
  int SetAutoBuyStock(uint8_t market, const wchar_t* code, bool on);
  // Empties the domestic own list and the domestic auto-buy list (which the auto-buy pass
  // scans): their stocks leave automatic buying and the registry, and leave the domestic poll
  // list unless still held or selected. Without `force` nothing happens while neither list
  // changed since it was saved (both are empty). Answers the stocks taken off.
  int ClearMyStockList(bool force);
  // The module's trade signal; -1 without a module or trade-signal entry.
  int CalcTradeSignal(int kind, bool flag, const double (&params)[kSignalParamCount],
                      double* outResult);

 private:
  CPelomarEngine& m_engine;
};

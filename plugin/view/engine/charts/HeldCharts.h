#pragma once
// The held-stock charts (HeldCharts.cpp; chart worker): the one pass after a login that
// charts the stocks the quote workers will poll (or, before any poll list exists, the domestic
// holdings), with each stock's envelope lines.
//
// It owns no state of its own: the pass's state and request count are the chart pass's
// (charts/ChartPass.h), the records the stock lists', reached through the engine. The worker
// charts a copy of each record without the view lock and merges it back under the lock.

#include <curl/curl.h>

#include <cstdint>

#include "shared/StockRecords.h"

class CPelomarEngine;
class CStockAgentBase;

class CHeldCharts {
 public:
  // `engine` outlives the part.
  explicit CHeldCharts(CPelomarEngine& engine) : m_engine(engine) {}
  CHeldCharts(const CHeldCharts&) = delete;
  CHeldCharts& operator=(const CHeldCharts&) = delete;

  // The chart pass; the worker chain reaches it through CPelomarEngine::QueryHeldStockCharts.
  int QueryHeldStockCharts(CURL* curl);
  int QueryStockListCharts(CURL* curl, uint8_t market, CStockAgentBase* agent, StockMap* list);
  // The data agent while it is still one of the view's agents (null otherwise).
  CStockAgentBase* LiveDataAgent() const;

 private:
  CPelomarEngine& m_engine;
};

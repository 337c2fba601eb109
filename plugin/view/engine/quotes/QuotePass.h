#pragma once
// The quote pass: what the quote workers do with the poll lists (one pass asks the agents for
// the prices and applies them to every holding), the merging of the own, held and auto-buy lists
// into the poll lists, and the real-time quote client of the primary agent with the condition
// searches it feeds.
//
// The pass is code, not state: the poll lists, polling, the passes in flight and the stream are
// the quote state's (CQuoteState, under the view lock or its own locks), the records and
// holdings the stock lists' (under the view lock). It reaches the rest through the engine: the
// agents and their roles, the running flag, the logs, the rule check and the copies for the
// window. Steps a test engine may stand in for (RunQuotePass, CheckStockRules) go through the
// engine's virtuals.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/quotes/QuoteState.h"
#include "shared/StockRecords.h"

class CPelomarEngine;
class CStockAgentBase;
struct KiwoomConditionSink_s;

class CQuotePass {
 public:
  explicit CQuotePass(CPelomarEngine& engine) : m_engine(engine) {}
  CQuotePass(const CQuotePass&) = delete;
  CQuotePass& operator=(const CQuotePass&) = delete;

  // --- Quote polling (QuotePass.cpp; quote workers) ---
  // One quote pass of market 1, 2 or 9: answers the tick at which it started, or 0 when the
  // running flag dropped during the pass. It sets the quotes-applied flag after applying.
  DWORD RunQuotePass(CURL* curl, int market);
  // One round of a quote worker: with somebody signed in and polling on, the pass (through the
  // engine's RunQuotePass) counted in flight, then the pause that spaces passes about a second
  // apart. A pass the stop ended is not paused after.
  void RunQuoteCycle(CURL* curl, int market);
  // Waits (bounded) until no quote pass is in flight.
  void WaitForQuotePasses(DWORD limitMs);
  // Prices every holding, runs the rule check, sums the account totals; answers the number of
  // holdings. Any out pointer may be null.
  int ApplyQuotesToHoldings(double* outBuy, double* outDay, double* outProfit, int ruleArg,
                            int* outRowsChanged, int redraw);
  // Pushed prices were written into records: the holdings are valued and checked again.
  void ApplyPushedQuotes();
  // Merges the own, held and auto-buy lists into the poll lists (selector 0 all, 1, 2, 9, 10)
  // under the view lock when a list changed or with force; answers the stocks merged.
  int RebuildQuoteLists(int selector, int force);
  // The stock the user last selected (polled with its market's list); an empty code or a
  // stock the master list lacks clears it. Answers what RebuildQuoteLists answers for the
  // stock's market.
  int SetCurStock(uint8_t market, const wchar_t* code);
  void MarkQuoteListsChanged();
  // Asks for the stock grids to be rebuilt and merges the changed own lists into the poll
  // lists at once (after the split-buy board saved its stocks).
  void RefreshAllStockGrids();

  // --- Real-time quotes (WebSocketQuotes.cpp) ---
  // Starts (start 1) the quote client of the agent's broker over its WebSocket host, or, when
  // one runs, hands it the domestic quote list again; with start 0 ends it. 1 while a client
  // runs; 0 for a broker without a quote stream or an agent without a token.
  int StartQuoteWebSockets(CStockAgentBase* agent, int start);
  // Makes and starts the agent's quote client on the address `url` answers with the agent's
  // key, secret and token and the market code `division`, or hands a running one `targets`;
  // start 0 stops and drops it. 1 while a client runs.
  int StartQuoteThread(CStockAgentBase* agent, int start, const std::function<std::string()>& url,
                       const char* division, StockViewMap* targets);
  // A fresh client for a new login: the one of an earlier login ends first.
  int RestartQuoteWebSockets(CStockAgentBase* agent);
  // The quote worker's repeated start of the primary agent's quote client.
  void RefreshQuoteStream();
  bool QuoteStreamRunning() const;
  // The broker's condition searches as the monitoring view takes them (QuoteState.h). Called
  // on the quote thread; setting a feed (an empty one to remove it) waits for a call under way.
  using ConditionFeed_s = QuoteConditionFeed_s;
  void SetConditionFeed(ConditionFeed_s feed);
  // The user's condition searches as the broker's stream last listed them: name -> number
  // (empty before any list). Any thread.
  std::map<std::wstring, int> ConditionMap();
  // Stops the broker's condition searches and starts them anew from a fresh list; false when
  // no stream that runs condition searches is logged in.
  bool RestartConditionSearches();

  // The agent that polls the overseas quotes at night: the overseas log-in's, else, with
  // foreign trading on, the domestic agent when its broker serves overseas stocks (a domestic
  // log-in's account holds and quotes them too); null when none may.
  CStockAgentBase* OverseasQuoteAgent();

 private:
  // The Kiwoom client's condition sink, handing to the feed.
  KiwoomConditionSink_s ConditionSinkToFeed();
  CQuoteState& Quotes();
  const CQuoteState& Quotes() const;

  CPelomarEngine& m_engine;
};

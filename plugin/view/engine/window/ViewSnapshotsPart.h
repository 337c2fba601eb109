#pragma once
// What the windows are handed: copies of the holdings, the quotes, the master list, the account
// summary and a stock's chart, made under the view lock (ViewSnapshots.h has their shapes), the
// copies the workers prepare for the next trading tick, the tick's hand-overs to the window,
// and the lookups the windows make.
//
// The part is code, not state: the records are the stock lists' and the accounts the account
// book's (both under the view lock), the quotes last handed over and the copy for the tick the
// quote state's, the holdings' copy for the tick and the count of the user's edits the hand-over
// the engine keeps (CHoldingsHandOver, under the view lock). Any thread may make a copy; the
// window side delivers what is handed to IEngineWindow on the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/view/engine/window/ViewSnapshots.h"

class CPelomarEngine;
class CHoldingsHandOver;
struct Stock_s;

class CViewSnapshots {
 public:
  CViewSnapshots(CPelomarEngine& engine, CHoldingsHandOver& handOver)
      : m_engine(engine), m_handOver(handOver) {}
  CViewSnapshots(const CViewSnapshots&) = delete;
  CViewSnapshots& operator=(const CViewSnapshots&) = delete;

  // --- What the windows are handed, copied under the view lock ---
  HoldingsSnapshot_s SnapshotHoldings();
  // The held rows, and the stock quotes that changed since the last call or master list.
  QuotesSnapshot_s SnapshotQuotes();
  // The rows of the holdings of quantity above 0, as they are now.
  std::vector<HoldingRow_s> SnapshotHeldRows();
  // After quotes were applied (a quote pass, pushed quotes, the simulation's end), on the thread
  // that applied them: copies what the window shows and marks it for the next tick, so that the
  // tick on the user-interface thread only hands the copy over; when prices moved, the window
  // is asked to take it at once (IEngineWindow::QuotesReady). A copy not taken yet takes the
  // newer values in.
  void PrepareQuotesForWindow();
  // After an account pass changed holdings, on the account worker: copies the holdings for the
  // next tick (which hands the copy over) and marks the refresh. Quotes copied before it leave
  // their holding rows to this newer copy.
  void PrepareHoldingsForWindow();
  MasterListSnapshot_s SnapshotMasterList();
  AccountSummarySnapshot_s SnapshotAccountSummary();
  // The chart data of one stock; false (the snapshot empty) when no list holds it.
  bool SnapshotStockChart(uint8_t market, const wchar_t* code, StockChartSnapshot_s* out);
  // The trading tick's hand-overs to the window: the copy goes to IEngineWindow, which
  // delivers it on the user-interface thread.
  void PublishHoldings();
  void PublishQuotes();
  void PublishMasterList();
  void PublishAccountSummary();
  // The chart data of one stock for the chart dialog (null when no list holds the stock).
  void PublishStockChart(uint8_t market, const wchar_t* code);

  // --- Lookups for the windows: copies made under the view lock ---
  // The stock a text names (see StockLookup); false (out left alone) when none does.
  bool FindStockCopy(uint8_t market, const std::wstring& text, StockLookup how, FoundStock_s* out);
  // The labels of the accounts in the account map's order.
  std::vector<std::wstring> AccountLabelList();
  bool HasAccountLabel(const std::wstring& label);
  // The label of the account of the market's default broker (the one the user set, else the
  // first logged in); empty when there is no such broker or its account is not in the map.
  std::wstring DefaultAccountLabel(uint8_t market);
  // The key of the account map's first account; false without one.
  bool FirstAccountKey(uint32_t* key);
  // True while any held list names a holding.
  bool HasHeldStocks();
  // Keeps a stock the host hands over in the spare list, under its code.
  void KeepSpareStock(Stock_s* stock);

 private:
  CPelomarEngine& m_engine;
  CHoldingsHandOver& m_handOver;
};

#pragma once
// The split-buy board's working part, without a window: the watch grid (a report-grid model of
// CStockBuyItemRecord rows), the band routine, the checks of the user's edits, the automatic-buy
// watch, and the saving of the rows into the trading view's own stock lists and the strategy
// workbook. CStockMonDlg shows the grid and forwards the user's actions here.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/model/ReportCtrl.h"
#include "platform/xl/XlBook.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/StockRecords.h"

class CStockBuyItemRecord;

// A master stock as the board shows it: a copy taken under the view lock. The records belong
// to the engine, whose workers change them under that lock; the board keeps no pointer to one
// and acts on a stock by its market and code, found again under the lock each time.
struct BoardStock_s {
  uint8_t market = 0;
  int8_t nation = 0;  // the board's nation of the stock (ListedNationOf: the board numbers
                      // its rows by it, saves it and hands it on as the market kind)
  int32_t cafeIndex = 0;
  std::wstring code;
  std::wstring name;
  double curPrice = 0;
  double coinPrice = 0;  // coins: the price in the first quote currency
  double change = 0;
  double changeRate = 0;
  double dayScore = 0;
  double minuteScore = 0;
  uint8_t autoBuy = 0;
  StockBuySettings_s buy;
};
// The copy of a record (the caller holds the lock).
BoardStock_s CopyBoardStock(const Stock_s& stock);

// What the board asks of the trading view.
class IStockBoardHost {
 public:
  virtual ~IStockBoardHost() = default;
  // Master-list lookups by market (= the row's nation) and code, or by name: a copy of the
  // stock into *out; false when none.
  virtual bool CopyMasterStock(uint8_t market, const std::wstring& code, BoardStock_s* out) = 0;
  virtual bool CopyStockByName(uint8_t market, const std::wstring& text, BoardStock_s* out) = 0;
  virtual size_t MasterStockCount() = 0;
  // The automatic-buy list (the view's own stock lists), copies in list order.
  virtual std::vector<BoardStock_s> AutoBuyStocks() = 0;
  // Finds the master stock of (market, code) under the lock and lets `change` edit its buy
  // settings and automatic-buy flag there (which the engine's automatic-buy pass follows);
  // *after (when given) gets the copy after the change. False when the master list lacks the
  // stock: nothing is changed.
  using StockChange = std::function<void(StockBuySettings_s& buy, uint8_t& autoBuy)>;
  virtual bool ChangeStock(uint8_t market, const std::wstring& code, const StockChange& change,
                           BoardStock_s* after) = 0;
  virtual bool InAutoBuyList(uint8_t market, const std::wstring& code) = 0;
  // Adds a master stock with its automatic-buy flag (which the engine's automatic-buy pass
  // follows); false when the master list lacks it.
  virtual bool AddToAutoBuyList(uint8_t market, const std::wstring& code, bool autoBuy) = 0;
  virtual void RemoveFromAutoBuyList(uint8_t market, const std::wstring& code) = 0;
  virtual void RefreshAllStockGrids() = 0;
  virtual void SetCurStock(uint8_t market, const std::wstring& code) = 0;
  virtual void RequestStockSelect(const std::wstring& code, int mode) = 0;
  virtual bool IsAutoBuyOn() = 0;
  virtual void SetAutoBuy(bool on) = 0;
  // The buy limit a newly entered stock gets (won).
  virtual double DefaultBuyLimit() = 0;
  // The configuration's buy amount per stock (units of 10,000 won) the bands are sized by.
  virtual int32_t BoardBuyAmountManWon() = 0;
  // The default account of a nation group.
  virtual int DefaultAccount(int nation) = 0;
  virtual int UserIndex() = 0;
  // The program folder, ending with '/'.
  virtual std::string ProgramFolder() = 0;
};

// One band preset: offsets of band 1 and band 2 from the base price, the band width, and a
// preset value the board remembers.
struct BuyBandPreset_s {
  double first = -0.03;
  double second = 0;
  double width = 0;
  int value = 0;
};

// The bands a base price gives (ApplyBuyBands' arithmetic). Base price 0 or below: all zero.
struct BuyBands_s {
  double band1Low = 0, band1High = 0, band2Low = 0, band2High = 0;
  double band1Qty = 0, band2Qty = 0;
  double amountNeeded = 0;  // base price x band-2 quantity
};
BuyBands_s ComputeBuyBands(double basePrice, const BuyBandPreset_s& preset, int buyAmountManWon);

// The sheet of that name and its index; with create, a missing one is added (*index -1,
// *added true). Null when missing and not created.
orv::xl::CXlSheet* FindSheet(orv::xl::CXlBook& book, const std::string& name, int* index,
                             bool create, bool* added);

// The workbook's sheet and header.
extern const char kStrategySheetName[];
extern const char* const kStrategyHeader[29];
// The workbook's path under the program folder.
std::string StrategyWorkbookPath(const std::string& programFolder);

class CStockBoard {
 public:
  // The context-menu presets (command, first offset, second offset, value); width 0.02.
  struct MenuPreset {
    int command;
    double first;
    double second;
    int value;
  };
  static const MenuPreset kMenuPresets[5];
  // The columns whose cell button opens the cell's edit pop-up: band-1 high and buy time 1.
  static constexpr int kColPopupHigh = 23;
  static constexpr int kColPopupTime = 24;

  explicit CStockBoard(IStockBoardHost& host);

  orv::ui::CMyReportCtrl& Grid() { return m_grid; }
  CStockBuyItemRecord* Row(int index) const;

  // Grid set-up: columns, the option lists of nation, algorithm and price columns.
  void InitGrid();
  // The search mode (kept in "Settings" with the rows).
  int SearchMode() const { return m_searchMode; }
  void SetSearchMode(int mode) { m_searchMode = mode; }
  void LoadSearchMode();
  const BuyBandPreset_s& LastPreset() const { return m_lastPreset; }

  // Rows.
  void AddBlankRows(int nation, int count, int firstNumber, bool clearAutoBuy);
  // Initial rows: the reload, then ten blank rows each of nations 1, 2 and 9.
  void InitRows();
  void ReloadBuyItems();
  // The account column's choices (key, label); rows without an account take the first.
  void SetAccountGroups(const AccountLabels& accounts);

  // Band routine: sets the bands of the stock (by its market and code; null or gone: none)
  // from `basePrice` and shows them in the row.
  void ApplyBuyBands(const BoardStock_s* stock, CStockBuyItemRecord* row, double basePrice,
                     const BuyBandPreset_s& preset, bool redraw);
  // The price the bands of a row's stock start from (the coin price for nation 9).
  static double BasePriceOf(const BoardStock_s* stock, int nation);
  // The context-menu preset `command` applied to the selected rows; false for other commands.
  bool ApplyMenuPreset(int command, const std::vector<CStockBuyItemRecord*>& rows);

  // The user changed a cell (the grid already holds the new value).
  void OnValueChanged(CStockBuyItemRecord* row, int column);
  // The user toggled a check box (the grid already holds the new state).
  void OnCheckChanged(CStockBuyItemRecord* row, int column);
  static bool IsEditableColumn(int column);
  // Timer 1: the scores of the rows' stocks; true when a row changed.
  bool RefreshScores();
  // The automatic-buy watch (toolbar command 3389).
  void ToggleAutoBuyWatch();
  // Cell button 4 on the name column: removes the row's stock after the question (not when
  // the row went while the question was open).
  bool RemoveRowStock(CStockBuyItemRecord* row);

  // Saving and the workbook.
  int CountWatchRows(int* watched, int* autoBuy) const;
  void SaveBuyItems(bool force, bool ask);
  bool ExportStrategyWorkbook(const std::string& path, std::string* error = nullptr);
  // Empties the grid and loads the workbook rows. A stock not yet in the auto-buy list takes
  // its buy settings from the workbook and is added to the list; a listed one keeps its own,
  // and its row takes from the workbook only what the row alone holds (account, algorithm,
  // cafe, amount bought, buy times). Answers the rows loaded (-1: no book or sheet).
  int LoadStrategyWorkbook();

  // A copy of the stock a row refers to (by its nation and code); none when the row has no
  // code or the master list lacks it.
  std::optional<BoardStock_s> StockOfRow(const CStockBuyItemRecord* row) const;

 private:
  CStockBuyItemRecord* AppendStockRow(const BoardStock_s& stock, int rowNumber, int account,
                                      bool creditCheck);
  // Whether a row already shows the stock of (nation, code).
  bool HasStockRow(int nation, const std::wstring& code) const;
  // Whether a row other than `row` took the stock of `code`.
  bool ShownByAnotherRow(const CStockBuyItemRecord* row, const std::wstring& code) const;
  // The rows of the strategy workbook at `path` (their cells by column) whose stock no row
  // shows and the lists do not know: the board could not show them this run.
  std::vector<std::map<int, orv::xl::Cell>> UnshownWorkbookRows(const std::string& path) const;
  void ShowStockInRow(const BoardStock_s& stock, CStockBuyItemRecord* row);
  void ClearRowStock(CStockBuyItemRecord* row);
  // Checks and stores a band-1 edit. Answers the row as found after any question it asked,
  // null when the row went meanwhile (nothing is stored then).
  CStockBuyItemRecord* CheckBand1Edit(CStockBuyItemRecord* row, const BoardStock_s& stock,
                                      int column);
  // Changes the stock of a row (by its nation and code) under the lock; false without one.
  bool ChangeRowStock(const CStockBuyItemRecord* row, const IStockBoardHost::StockChange& change,
                      BoardStock_s* after);
  // The row of that id (CMyReportRecordBase::GetRecordId) after a question, null when gone.
  CStockBuyItemRecord* RowAfterQuestion(uint64_t rowId) const;

  IStockBoardHost& m_host;
  orv::ui::CMyReportCtrl m_grid;
  BuyBandPreset_s m_lastPreset;
  int m_searchMode = 1;
  // The code each row last took, to let its stock go when the row's code is replaced by one
  // that matches nothing.
  std::map<const CStockBuyItemRecord*, std::wstring> m_rowCodes;
};

#pragma once
// The all-stock grid's rows and filter over a grid model, toolkit-free so that it runs under
// test.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "plugin/view/StockRecord.h"
#include "plugin/view/ViewLayout.h"

namespace orv::ui {
class CMyReportCtrl;
}

// The all-stock rows by stock code.
using AllStockRows = std::unordered_map<std::wstring, CStockRecord*>;

// Empties the grid and adds one row per stock of the master list, numbered from 1, each sharing
// its stock's values in the snapshot, then the footer row ("전체"). Fills `rows` with the rows
// by code; answers the rows added. The trading view fills its all-stock grid this way.
int FillMasterGridRows(orv::ui::CMyReportCtrl& grid,
                       const std::shared_ptr<const MasterListSnapshot_s>& master, double scale,
                       AllStockRows& rows);

// One filter pass over the grid's stock rows in their order (mode 0 filters, other modes show
// every row); `priceInRange` answers -1 without a price range, else 1 in range and 0 out of it.
// Numbers the shown rows, writes the footer row's counts and populates the grid.
MasterGridCounts_s FilterMasterGridRows(orv::ui::CMyReportCtrl& grid,
                                        const MasterGridFilter_s& filter,
                                        const std::function<int(double)>& priceInRange, int mode);

// Limits the grid to the columns from `first1` to `last1` and from `first2` to `last2`
// (inclusive column positions; a last of -1 runs to the last column): every other column is
// hidden, and those inside keep what their layout says (a column the layout hides stays hidden).
void GfxGridShowColsByRange(orv::ui::CMyReportCtrl& grid, int first1, int last1, int first2,
                            int last2);

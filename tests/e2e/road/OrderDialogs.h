#pragma once
// The order dialog "주문하기" as a road test opens it: the user brings up the trading view's
// own-stock tab and clicks the 주문/정보 button of a held stock's row. With it, the rows of the
// program's order table, read as the roads check what was ordered.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/app/VarqoMainApp.h"
#include "platform/support/TextConv.h"

#include "host/frame/MainFrame.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test::windows {

// The shown order dialog for the holding of `code`, or null (the test has then failed with the
// step that did not come).
inline wxDialog* OpenOrderDialogFromHolding(RoadHost& road, const char* code) {
  wxNotebook* tabs = grids::TradingTabs(road.Frame());
  wxGrid* own = grids::TabGrid(tabs, 1, false);
  EXPECT_TRUE(tabs && own) << "no own-stock grid";
  if (!tabs || !own) return nullptr;
  if (!road.Until(std::string("the ") + code + " holding row",
                  [&] { return grids::RowOfCode(own, code) >= 0; }))
    return nullptr;
  const int nameCol = grids::ColumnTitled(own, L"종목명");
  EXPECT_GE(nameCol, 0);
  if (nameCol < 0) return nullptr;
  EXPECT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the own-stock tab";
  if (!road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }) ||
      !road.Until("the holding row on screen", [&] { return hands::Reachable(own); }))
    return nullptr;
  hands::ClickCell(own, grids::RowOfCode(own, code), nameCol, 4);
  wxDialog* dialog = nullptr;
  road.Until("the order dialog 주문하기",
             [&] { return (dialog = ShownDialog(wxString(L"주문하기"))) != nullptr; });
  return dialog;
}

// The order form's controls the roads use.
struct OrderDialogControls {
  wxTextCtrl* code = nullptr;      // 2123
  wxTextCtrl* name = nullptr;      // 2126
  wxTextCtrl* price = nullptr;     // 2194, the price the order is checked at
  wxTextCtrl* quantity = nullptr;  // 2128
  wxRadioButton* buy = nullptr;    // 1312
  wxWindow* order = nullptr;       // 2108, the order button
  wxWindow* status = nullptr;      // 2131, the split status
  wxTextCtrl* message = nullptr;   // 2168, the result line
  bool Found() const { return code && name && price && quantity && buy && order && status && message; }
};

inline OrderDialogControls OrderDialogControlsOf(wxDialog* dialog) {
  OrderDialogControls c;
  c.code = FindById<wxTextCtrl>(dialog, 2123);
  c.name = FindById<wxTextCtrl>(dialog, 2126);
  c.price = FindById<wxTextCtrl>(dialog, 2194);
  c.quantity = FindById<wxTextCtrl>(dialog, 2128);
  c.buy = FindById<wxRadioButton>(dialog, 1312);
  c.order = FindById<wxWindow>(dialog, 2108);
  c.status = FindById<wxWindow>(dialog, 2131);
  c.message = FindById<wxTextCtrl>(dialog, 2168);
  return c;
}

// The user switches the dialog to a buy (the order button then reads 매수) and types the
// quantity. False (the test has failed) when a step did not come.
inline bool ChooseBuyWithQuantity(RoadHost& road, const OrderDialogControls& form,
                                  const char* quantity) {
  if (!road.Until("the buy choice on screen", [&] { return hands::Reachable(form.buy); }))
    return false;
  hands::ClickWindow(form.buy);
  if (!road.Until("the order button reading 매수",
                  [&] { return form.order->GetLabel() == wxString(L"매수 (&Buy)"); }))
    return false;
  const bool typed = hands::TypeInto(form.quantity, quantity);
  EXPECT_TRUE(typed) << "the quantity did not take " << quantity;
  return typed;
}

// True when a domestic order the sandbox broker received buys `code` (the engine's own rules
// may sell the holding meanwhile: those are not the dialog's).
inline bool IsDomesticBuyOf(const std::string& body, const char* code) {
  return body.find("\"BnsTpCode\":\"2\"") != std::string::npos &&
         body.find(code) != std::string::npos;
}

// The domestic buys of `code` the sandbox broker received.
inline int DomesticBuysOf(RoadHost& road, const char* code) {
  int count = 0;
  for (const RecordedRequest& request :
       road.BrokerRequests(orv::test::DbBrokerPeer::kDomesticOrderPath))
    count += IsDomesticBuyOf(request.body, code);
  return count;
}

// One row of the order table, read through a connection of the test's own.
struct OrderTableRow {
  std::string code;
  int buyOrSell = 0;
  double buyCnt = 0, sellCnt = 0, buyPrice = 0;
  int simulation = 0, autoTrade = 0;
  std::string comment;
};

inline std::vector<OrderTableRow> OrderTableRows(RoadHost& road) {
  std::string folder = WideToUtf8(road.App().RunSettings().szSettingsFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<OrderTableRow> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2((folder + "data.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
          SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT code, buy_or_sell, buy_cnt, sell_cnt, buy_price, is_simulation, "
                         "is_auto_trade, comment FROM WX_STOCK_ORDER ORDER BY idx",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      OrderTableRow row;
      const unsigned char* code = sqlite3_column_text(st, 0);
      row.code = code ? reinterpret_cast<const char*>(code) : "";
      row.buyOrSell = sqlite3_column_int(st, 1);
      row.buyCnt = sqlite3_column_double(st, 2);
      row.sellCnt = sqlite3_column_double(st, 3);
      row.buyPrice = sqlite3_column_double(st, 4);
      row.simulation = sqlite3_column_int(st, 5);
      row.autoTrade = sqlite3_column_int(st, 6);
      const unsigned char* comment = sqlite3_column_text(st, 7);
      row.comment = comment ? reinterpret_cast<const char*>(comment) : "";
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace orv::test::windows

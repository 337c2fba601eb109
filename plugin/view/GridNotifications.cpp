// What the view does when the user edits, clicks or right-clicks a cell of its stock grids:
// which cells may be edited, the per-stock values a changed cell sets (through the engine, by
// the row's key), the in-cell buttons and the right-click menu. Rows keep their own values;
// the engine applies each change under its lock and hands back a copy the row then shows.

#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/support/TextConv.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/StockGridMenu.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/StockRecord.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/sessions/MarketSession.h"
#include "plugin/view/engine/text/TextFormat.h"

using orv::ui::ReportNotify;
using Row = CRurezOzadoResultRecord;

namespace {

constexpr int kGrid2215 = 2215;
constexpr int kGrid2218 = 2218;
// The step the stop-loss down button moves the stop-loss by (percent points, with its sign).
constexpr int kStopLossDownStep = -1;
constexpr double kNoStopLoss = -100.0;
constexpr double kTakeProfitButtonStep = 0.5;
constexpr double kSplitButtonStepWon = 100000.0;
// The cell pop-ups: the all-stock comment's (multi-line) and the holding band's (one line).
constexpr int kCommentPopupWidth = 400;
constexpr int kCommentPopupHeight = 200;
constexpr int kBandPopupWidth = 100;
constexpr int kBandPopupHeight = 150;
constexpr uint8_t kHoldingSettingsChanged = 2;

bool IsHoldingsTypeGrid(int id) {
  return id == IDC_MY_STOCK_GRID || id == IDC_ORDER_HISTORY_GRID || id == kGrid2218;
}

// The item a notification's column shows (the grid's column order may differ from the items').
int ItemOf(const ReportNotify& nm) {
  if (!nm.grid || nm.column < 0) return -1;
  const orv::ui::ReportColumn* column = nm.grid->GetColumn(nm.column);
  return column ? column->itemIndex : -1;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool CPelomarView::PerStockStepMode() const { return m_engine->Options().sell_one_by_one != 0; }

LRESULT CPelomarView::OnGridNotify(ReportNotify& nm) {
  switch (nm.code) {
    case orv::ui::REPORT_NM_REQUESTEDIT:
      return OnGridItemEditable(nm);
    case orv::ui::REPORT_NM_VALUECHANGED:
      return OnGridValueChanged(nm);
    case orv::ui::REPORT_NM_ITEMBUTTONCLICK:
      return OnGridItemButtonClick(nm);
    case orv::ui::REPORT_NM_CHECKED:
      return OnGridItemChecked(nm);
    case orv::ui::NM_RCLICK:
      return OnGridRightClick(nm);
    case orv::ui::REPORT_NM_HEADER_RCLICK:
      return OnGridHeaderRightClick(nm);
    case orv::ui::REPORT_NM_BODY_RCLICK:
      return OnGridBodyRightClick(nm);
    default:
      return 0;
  }
}

LRESULT CPelomarView::OnGridItemEditable(ReportNotify& nm) {
  const int item = ItemOf(nm);
  if (!nm.grid || nm.row < 0 || item < 0) return 0;
  const bool stepCell = item == Row::kColStepInterval || item == Row::kColSplitRate;
  bool editable;
  if (nm.ctrlId == IDC_ALL_STOCK_GRID) {
    static constexpr int kEditable[] = {8, 13, 15, 16, 22, 23, 24};
    editable = std::find(std::begin(kEditable), std::end(kEditable), item) != std::end(kEditable);
  } else if (IsHoldingsTypeGrid(nm.ctrlId) && item == Row::kColBaseRange) {
    // The band is typed only in its pop-up: the pop-up's store asks once, and only that ask
    // is granted.
    editable = m_bandEditGranted;
    m_bandEditGranted = false;
  } else if (IsHoldingsTypeGrid(nm.ctrlId)) {
    editable = item == Row::kColMarket ||
               (item >= Row::kColComment && item <= Row::kColMinProfit) ||
               (stepCell && PerStockStepMode());
  } else if (nm.ctrlId == kGrid2215) {
    editable = item == Row::kColAutoTrade || item == Row::kColStopLoss ||
               item == Row::kColMinProfit || item == Row::kColBaseRange ||
               (stepCell && PerStockStepMode());
  } else {
    return 0;
  }
  nm.cancel = editable ? FALSE : TRUE;
  return 1;
}

void CPelomarView::ReportHoldingGone(const Row& row) {
  const std::wstring line = L"▶ [UI] 잔고에 없는 종목이라 변경하지 않았습니다: " +
                            row.GetTextValue(Row::kColName) + L"(" + row.GetCode() + L")\n";
  AddLogMsg(m_nCtrlId, 4, 0, nullptr, line.c_str(), 0);
}

void CPelomarView::ShowGridEdit(Row& row, int item, const CHoldingEdits::GridEdit_s& edit) {
  if (!edit.found) {
    ReportHoldingGone(row);
    return;
  }
  row.SetNumberValue(item, edit.cell);
  if (edit.applied && edit.colour != orv::ui::kColorNone) row.SetItemBackColor(item, edit.colour);
  if (edit.applied) {
    ApplyHoldingRow(&row, edit.row, false);
    row.SetNumberValue(kMyItemSplitQty, edit.row.sellSplitQty);
    row.SetNumberValue(kMyItemSplitAmount, edit.row.sellSplitQty * edit.row.price);
  }
  if (orv::ui::CMyReportCtrl* grid = row.GetGrid()) {
    grid->NoteRecordChanged(&row);
    grid->RedrawControl();
  }
}

CRurezOzadoResultRecord* CPelomarView::RowAfterQuestion(const orv::ui::CMyReportCtrl& grid,
                                                        uint64_t rowId) const {
  return dynamic_cast<Row*>(grid.FindRecordById(rowId));
}

void CPelomarView::ShowGridEditAfterQuestion(const orv::ui::CMyReportCtrl& grid, uint64_t rowId,
                                             int item, const CHoldingEdits::GridEdit_s& edit) {
  if (Row* row = RowAfterQuestion(grid, rowId)) ShowGridEdit(*row, item, edit);
}

void CPelomarView::ShowStockComment(const std::wstring& code, const std::wstring& comment,
                                    bool inHoldings, bool inAllStocks) {
  if (inHoldings && m_myStockGrid) {
    for (int i = 0; i < m_myStockGrid->GetRecordCount(); ++i) {
      auto* row = dynamic_cast<Row*>(m_myStockGrid->GetRecord(i));
      if (row && row->GetCode() == code) row->SetTextValue(Row::kColComment, comment);
    }
    m_myStockGrid->RedrawControl();
  }
  if (inAllStocks && m_allStockGrid) {
    auto found = m_allStockRows.find(code);
    if (found != m_allStockRows.end()) {
      found->second->SetTextValue(kAllItemComment, comment);
      m_allStockGrid->RedrawControl();
    }
  }
}

LRESULT CPelomarView::OnGridValueChanged(ReportNotify& nm) {
  const int item = ItemOf(nm);
  if (!nm.grid || nm.row < 0 || item < 0) return 0;
  if (nm.ctrlId == IDC_ALL_STOCK_GRID) {
    auto* row = dynamic_cast<CStockRecord*>(nm.grid->GetRowRecord(nm.row));
    if (!row || !row->HasStock()) return 0;
    // The stock is named by the row's market and code.
    const uint8_t market = row->GetStockMarket();
    const std::wstring& code = row->GetStockCode();
    switch (item) {
      case 15:
        nm.grid->Populate();
        break;
      case kAllItemComment: {
        const std::wstring comment = Trimmed(row->GetTextValue(kAllItemComment));
        if (m_engine->HoldingEditor().SetStockComment(market, code.c_str(), comment))
          ShowStockComment(code, comment, true, false);
        break;
      }
      case 23: {
        const double rate = row->GetNumberValue(23);
        m_engine->HoldingEditor().SetStockAlarm(market, code.c_str(), &rate, nullptr);
        break;
      }
      case kAllItemAlarmKind: {
        const int kind = static_cast<int>(row->GetOptionsValue(kAllItemAlarmKind));
        m_engine->HoldingEditor().SetStockAlarm(market, code.c_str(), nullptr, &kind);
        break;
      }
      default:
        break;
    }
    MarkAllStockRowModified(*row);
    return 0;
  }
  if (!IsHoldingsTypeGrid(nm.ctrlId)) return 0;
  auto* row = dynamic_cast<Row*>(nm.grid->GetRowRecord(nm.row));
  if (!row || row->IsBlankRow()) return 0;
  const HoldingKey_s key = KeyOf(*row);
  const uint64_t rowId = row->GetRecordId();
  const double value = row->GetNumberValue(item);
  switch (item) {
    case Row::kColComment: {
      const std::wstring comment = row->GetTextValue(Row::kColComment);
      if (m_engine->HoldingEditor().SetStockComment(row->GetStockMarket(), row->GetCode().c_str(),
                                                    comment))
        ShowStockComment(row->GetCode(), comment, false, true);
      break;
    }
    case Row::kColBaseRange:
      m_engine->HoldingEditor().SetStockBand(row->GetStockMarket(), row->GetCode().c_str(),
                                             row->GetTextValue(Row::kColBaseRange));
      break;
    case Row::kColSellRatio: {
      HoldingRow_s after;
      const double ratio = static_cast<double>(row->GetOptionsValue(Row::kColSellRatio));
      if (!m_engine->HoldingEditor().SetHoldingSellRatioByKey(key, ratio, &after)) {
        ReportHoldingGone(*row);
        break;
      }
      row->SetOptionsValue(Row::kColSellRatio, static_cast<int64_t>(after.sellRatio));
      row->SetItemBackColor(Row::kColSellRatio,
                            CHoldingEdits::SellRatioCellColour(after.sellRatio));
      // The new ratio sizes the holding afresh: 매도금지량 shows the share it keeps at once, with
      // the split and the re-buy limit.
      ApplyHoldingSizing(row, after);
      if (nm.ctrlId == IDC_MY_STOCK_GRID) {
        m_engine->QuotePass().MarkQuoteListsChanged();
        m_engine->Config().MarkOptionsChanged(kHoldingSettingsChanged);
      }
      nm.grid->NoteRecordChanged(row);
      nm.grid->RedrawControl();
      break;
    }
    case Row::kColStopLoss: {
      // A stop-loss at or above the profit is asked about first.
      const CHoldingEdits::GridEdit_s edit =
          m_engine->HoldingEditor().ValidateStopLossRate(key, value, nm.ctrlId);
      ShowGridEditAfterQuestion(*nm.grid, rowId, item, edit);
      break;
    }
    case Row::kColMinProfit:
      ShowGridEdit(*row, item,
                   m_engine->HoldingEditor().ValidateMinTakeProfit(key, value, nm.ctrlId));
      break;
    case Row::kColStepInterval:
      ShowGridEdit(*row, item, m_engine->HoldingEditor().ValidateStepWidth(key, value, nm.ctrlId));
      break;
    case Row::kColSplitRate:
      ShowGridEdit(*row, item,
                   m_engine->HoldingEditor().ValidateSplitAmount(key, value, nm.ctrlId));
      break;
    case Row::kColAvgPrice: {
      HoldingRow_s after;
      if (!(value > 0)) break;
      if (!m_engine->HoldingEditor().SetHoldingAvgPrice(key, value, &after)) {
        ReportHoldingGone(*row);
        break;
      }
      ApplyHoldingRow(row, after, false);
      nm.grid->RedrawControl();
      break;
    }
    default:
      break;
  }
  return 0;
}

double CPelomarView::StopLossAfterDownButton(double current, double profitRate, int step) {
  const double a = current > kNoStopLoss ? current + step : step;
  const double b = profitRate < 0 ? profitRate + step : step;
  return std::max(kNoStopLoss, std::min(a, b));
}

LRESULT CPelomarView::OnGridItemButtonClick(ReportNotify& nm) {
  const int item = ItemOf(nm);
  if (!nm.grid || nm.row < 0 || item < 0) return 0;
  const int icon = nm.buttonId;
  if (nm.ctrlId == IDC_ALL_STOCK_GRID) {
    auto* row = dynamic_cast<CStockRecord*>(nm.grid->GetRowRecord(nm.row));
    if (row && row->HasStock() && item == kAllItemComment) {
      // The comment's "..." opens a multi-line box for a comment longer than the cell.
      if (m_allStockGridWnd)
        orv::ui::GfxShowReportCtrlEditPopup(m_allStockGridWnd, nm.row, nm.column,
                                            kCommentPopupWidth, kCommentPopupHeight,
                                            orv::ui::kEditPopupStoreOnClose);
      return 0;
    }
    // The order button sits beside the code and name cells.
    if (!row || !row->HasStock() || (item != kAllItemCode && item != kAllItemName)) return 0;
    // The row names its stock by code, whatever its name cell shows.
    const std::wstring& code = row->GetStockCode();
    if (icon == 0) {
      WebEngine().RequestStockSelect(code.c_str(), 2);
    } else if (icon == 1) {
      OpenOrderPopup(kOrderSideBuy, row->GetStockMarket(), code.c_str(), 1,
                     row->GetNumberValue(kAllItemPrice));
    }
    return 1;
  }
  if (!IsHoldingsTypeGrid(nm.ctrlId) && nm.ctrlId != kGrid2215) return 0;
  auto* row = dynamic_cast<Row*>(nm.grid->GetRowRecord(nm.row));
  if (!row || row->IsBlankRow()) return 0;
  const HoldingKey_s key = KeyOf(*row);
  const uint64_t rowId = row->GetRecordId();
  switch (item) {
    case Row::kColBaseRange: {
      if (nm.grid != m_myStockGrid.get() || !m_myStockGridWnd) break;
      // The "EQ." button: a one-line box for the band text. Its store is the one edit the
      // column takes; the row is found again by its id, as the grid may have been rebuilt.
      orv::ui::CMyReportCtrl* grid = m_myStockGrid.get();
      orv::ui::EditPopupRow findRow;
      findRow.find = [this, grid, id = rowId]() -> orv::ui::CMyReportRecordBase* {
        for (int i = 0; i < grid->GetRecordCount(); ++i) {
          orv::ui::CMyReportRecordBase* record = grid->GetRecord(i);
          if (record && record->GetRecordId() == id) {
            m_bandEditGranted = true;
            return record;
          }
        }
        return nullptr;
      };
      orv::ui::GfxShowReportCtrlEditPopup(
          m_myStockGridWnd, nm.row, nm.column, kBandPopupWidth, kBandPopupHeight,
          orv::ui::kEditPopupStoreOnClose | orv::ui::kEditPopupSingleLine, std::move(findRow));
      break;
    }
    case Row::kColName:
      if (icon == 0) {
        WebEngine().RequestStockSelect(row->GetCode().c_str(), 2);
      } else if (icon == 1) {
        const int side = nm.ctrlId == IDC_MY_STOCK_GRID ? kOrderSideSell : kOrderSideBuy;
        const double quantity = static_cast<double>(
            static_cast<long long>(row->GetNumberValue(kMyItemQuantity)));
        // A sale sells the row's own holding: its account, cash/credit kind and loan.
        OrderFormHolding_s holding;
        CHoldingEdits::OrderTerms_s terms;
        if (side == kOrderSideSell && m_engine->HoldingEditor().HeldOrderTerms(key, &terms))
          holding = OrderFormHolding_s{terms.account, terms.holdingKind, terms.loanDate};
        OpenOrderPopupFor(side, row->GetStockMarket(), row->GetCode().c_str(), quantity, holding);
      }
      break;
    case Row::kColStopLoss: {
      // Each way may ask (the down button always does): the row is found again after.
      if (icon == 0) {
        const CHoldingEdits::GridEdit_s edit =
            m_engine->HoldingEditor().ValidateStopLossRate(key, kNoStopLoss, nm.ctrlId);
        ShowGridEditAfterQuestion(*nm.grid, rowId, item, edit);
        break;
      }
      HoldingRow_s now;
      if (!m_engine->HoldingEditor().HoldingRowOf(key, &now)) {
        ReportHoldingGone(*row);
        break;
      }
      const double base =
          StopLossAfterDownButton(now.stopLossRate, now.profitRate, kStopLossDownStep);
      const std::string question = StrPrintf(
          "[주의 필요]\n손절 기준을 %.1f%%로 설정할까요?\n---------\n* 현재 수익률 : %.1f%%보다 "
          "%.1f%%보다 낮게 설정하시겠습니까?\n",
          base, now.profitRate, base - now.profitRate);
      if (orv::win::MessageBox(question, "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES) break;
      // A row gone meanwhile (a log-out) takes no answer: it was given for the row then shown.
      if (!RowAfterQuestion(*nm.grid, rowId)) break;
      const CHoldingEdits::GridEdit_s edit =
          m_engine->HoldingEditor().ValidateStopLossRate(key, base, nm.ctrlId);
      ShowGridEditAfterQuestion(*nm.grid, rowId, item, edit);
      break;
    }
    case Row::kColMinProfit: {
      const double step = icon == 0 ? kTakeProfitButtonStep : -kTakeProfitButtonStep;
      ShowGridEdit(*row, item,
                   m_engine->HoldingEditor().ValidateMinTakeProfit(
                       key, row->GetNumberValue(item) + step, nm.ctrlId));
      break;
    }
    case Row::kColStepInterval: {
      if (!PerStockStepMode()) break;
      const double step = icon == 0 ? kTakeProfitButtonStep : -kTakeProfitButtonStep;
      ShowGridEdit(*row, item,
                   m_engine->HoldingEditor().ValidateStepWidth(
                       key, row->GetNumberValue(item) + step, nm.ctrlId));
      break;
    }
    case Row::kColSplitRate: {
      if (!PerStockStepMode()) break;
      const double step = icon == 0 ? kSplitButtonStepWon : -kSplitButtonStepWon;
      ShowGridEdit(*row, item,
                   m_engine->HoldingEditor().ValidateSplitAmount(
                       key, row->GetNumberValue(item) + step, nm.ctrlId));
      break;
    }
    default:
      break;
  }
  return 0;
}

namespace {
// Backgrounds of the re-buy and close-out checks (COLORREF).
constexpr COLORREF kReBuyOnBack = 0x00B3B3;  // RGB 179, 179, 0
constexpr COLORREF kCheckOffBack = 0xFFFFFF;
constexpr int kNoticeKind = 8;
const char* OnOffText(bool on) { return on ? "*설정*" : "*취소(Cancel)*"; }
}  // namespace

namespace {
// The clock an overseas holding's close-out time is given on (its exchange's, as the rule
// check measures it); empty for the local clock of domestic holdings and coins.
std::string CloseOutClockName(int market, char letter) {
  if (market != kMarketOverseas) return std::string();
  return letter == 'H' ? "홍콩" : "뉴욕";
}

// The close-out question, for one stock or (name empty) for all stocks; a time given on another
// market's clock than the local one says so.
std::string CloseOutQuestion(int closeOutTime, const std::string& name, const std::string& code,
                             const std::string& clock = std::string()) {
  if (!clock.empty())
    return CloseOutQuestion(closeOutTime, name, code) +
           StrPrintf("\n\n※ 시각은 %s 현지 시각입니다", clock.c_str());
  const int hour = closeOutTime / 100, minute = closeOutTime % 100;
  if (name.empty() && code.empty())
    return StrPrintf(
        "종반(%02d:%02d 이후) 시간에 *전종목* 청산 매도(분할 매도)를 설정 할까요?\n전 종목이 "
        "%02d:%02d시 이후부터 수익에 관계없이, 분할 매도를 실시합니다.\n\n설정 할까요?\n(수익에 "
        "관계없이, 분할로 청산 매도를 실시하므로, 주의해 주세요)",
        hour, minute, hour, minute);
  return StrPrintf(
      "종반(%02d:%02d 이후) 시간에 분할 매도를 설정 할까요?\n%s(%s) 를 %02d:%02d시 "
      "이후부터 수익에 관계없이, 분할 매도를 실시합니다.\n\n설정 할까요?\n(수익에 "
      "관계없이, 분할로 청산 매도를 실시하므로, 주의해 주세요)",
      hour, minute, name.c_str(), code.c_str(), hour, minute);
}
}  // namespace

void CPelomarView::ShowSummaryAutoTradeCell() {
  Row* summary = m_holdingsRows ? m_holdingsRows->SummaryRow() : nullptr;
  if (!summary) return;
  SetAutoTradeCell(*summary, m_allStockWatch != 0);
  if (m_myStockGrid) m_myStockGrid->RedrawControl();
}

LRESULT CPelomarView::OnSummaryRowChecked(ReportNotify& nm) {
  auto* row = dynamic_cast<Row*>(nm.record);
  const int item = ItemOf(nm);
  Row* summary = m_holdingsRows ? m_holdingsRows->SummaryRow() : nullptr;
  if (!row || item < 0) return 0;
  if (row != summary || (item != Row::kColAutoTrade && item != Row::kColCloseOut)) {
    // The other footer cells switch nothing: the tick is put back.
    row->SetCheckValue(item, !row->GetCheckValue(item));
    return 0;
  }
  if (item == Row::kColAutoTrade) {
    // Auto-trading for every holding, the reverse of the all-stock switch; switching on asks
    // first. The cell then shows the switch (also when the question was declined).
    SetAutoTradeAll(IDC_MY_STOCK_GRID, -1, m_allStockWatch ? 0 : 1, 0);
    ShowSummaryAutoTradeCell();
    return 1;
  }
  const bool ticked = row->GetCheckValue(Row::kColCloseOut);
  const bool declined =
      ticked && orv::win::MessageBox(CloseOutQuestion(m_engine->Options().close_out_time, "", ""),
                                     "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES;
  // The question let the window's messages run: the summary row is taken again.
  summary = m_holdingsRows ? m_holdingsRows->SummaryRow() : nullptr;
  if (declined) {
    // Declined: the all-stocks switch is off and every stock keeps its own switch.
    m_engine->HoldingEditor().SetCloseOutForAll(false, false);
    if (summary) SetCloseOutCell(*summary, false);
    return 1;
  }
  m_engine->HoldingEditor().SetCloseOutForAll(ticked, true);
  if (summary) SetCloseOutCell(*summary, ticked);
  for (Row* held : m_holdingsRows->HeldRows()) {
    SetCloseOutCell(*held, ticked);
    if (m_myStockGrid) m_myStockGrid->NoteRecordChanged(held);
  }
  if (m_myStockGrid) m_myStockGrid->RedrawControl();
  return 1;
}

LRESULT CPelomarView::OnGridItemChecked(ReportNotify& nm) {
  if (nm.footer) return nm.ctrlId == IDC_MY_STOCK_GRID ? OnSummaryRowChecked(nm) : 0;
  const int item = ItemOf(nm);
  if (!nm.grid || nm.row < 0 || item < 0) return 0;
  if (nm.ctrlId == IDC_ALL_STOCK_GRID) {
    // Only the 감시 check of a stock row is taken: it is the stock's interest flag.
    auto* row = dynamic_cast<CStockRecord*>(nm.grid->GetRowRecord(nm.row));
    if (item != kAllItemWatch || !row || !row->HasStock()) return 0;
    SetStockInterest(row->GetStockCode(), row->GetCheckValue(kAllItemWatch) ? 1 : 0);
    return 1;
  }
  if (nm.ctrlId != IDC_MY_STOCK_GRID) return 0;
  auto* row = dynamic_cast<Row*>(nm.grid->GetRowRecord(nm.row));
  if (!row || row->IsBlankRow()) return 0;
  const HoldingKey_s key = KeyOf(*row);
  const uint64_t rowId = row->GetRecordId();
  const bool on = row->GetCheckValue(item);
  auto tell = [&](const CHoldingEdits::HoldingCheck_s& check, const char* format) {
    const std::string text = StrPrintf(format, WideToUtf8(check.name).c_str(),
                                       WideToUtf8(check.code).c_str(), OnOffText(on));
    SendNotifyMsgToMainFrame(kNoticeKind, 0, 0.0, 0.0, check.name.c_str(),
                             Utf8ToWide(text).c_str());
  };
  switch (item) {
    case Row::kColAutoTrade: {
      const CHoldingEdits::HoldingCheck_s check =
          m_engine->HoldingEditor().SetHoldingAutoTradeCheck(key, on);
      if (check.found && !check.priced) {
        orv::win::MessageBox("실시간 시세가 수신되지 않아서,\n자동매매 설정을 할 수 없습니다.",
                             "ERROR", MB_OK | MB_ICONERROR);
        row = RowAfterQuestion(*nm.grid, rowId);
        if (!row) return 1;
        SetAutoTradeCell(*row, false);
        break;
      }
      SetAutoTradeCell(*row, on);
      if (!check.found) break;
      ApplyHoldingSizing(row, check.row);
      if (m_notiPopupFlags & 1) {
        const std::string text =
            StrPrintf("%s(%s) 자동 매매 %s (손절가 : %.0f)", WideToUtf8(check.name).c_str(),
                      WideToUtf8(check.code).c_str(), OnOffText(on), check.stopLossPrice);
        SendNotifyMsgToMainFrame(kNoticeKind, 0, 0.0, 0.0, check.name.c_str(),
                                 Utf8ToWide(text).c_str());
      }
      break;
    }
    case Row::kColSms: {
      const auto check =
          m_engine->HoldingEditor().SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kSms, on);
      if (check.found) tell(check, "%s(%s) SMS 송신 %s 되었습니다.");
      break;
    }
    case Row::kColReBuy: {
      const auto check =
          m_engine->HoldingEditor().SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kReBuy, on);
      row->SetItemBackColor(Row::kColReBuy, on ? kReBuyOnBack : kCheckOffBack);
      if (!check.found) break;
      ApplyHoldingSizing(row, check.row);
      tell(check, "%s(%s) 자동 재매수 %s 되었습니다.");
      break;
    }
    case Row::kColCloseOut: {
      bool set = on;
      if (on) {
        // The question names the time the close-out starts on the holding's own market clock
        // (an overseas holding's is its exchange's), as the rule check measures it.
        const int setTime = m_engine->Options().close_out_time;
        HoldingRow_s held;
        int start = -1;
        std::string clock;
        if (m_engine->HoldingEditor().HoldingRowOf(key, &held)) {
          start = CloseOutStartHhmm(held.market, static_cast<char>(held.marketLetter), setTime,
                                    m_engine->Rules().DomesticClose());
          if (start >= 0)
            clock = CloseOutClockName(held.market, static_cast<char>(held.marketLetter));
        }
        const std::string question = CloseOutQuestion(start < 0 ? setTime : start,
                                                      WideToUtf8(row->GetTextValue(Row::kColName)),
                                                      WideToUtf8(row->GetCode()), clock);
        set = orv::win::MessageBox(question, "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES;
        // A row gone meanwhile (a log-out) takes no answer: it was given for the row then shown.
        row = RowAfterQuestion(*nm.grid, rowId);
        if (!row) return 1;
      }
      m_engine->HoldingEditor().SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kCloseOut, set);
      SetCloseOutCell(*row, set);
      break;
    }
    default:
      return 0;
  }
  nm.grid->NoteRecordChanged(row);
  nm.grid->RedrawControl();
  return 1;
}

namespace {
// Item ids of the interval and split-amount menus (one per entry of the toolbar's list).
constexpr int kIntervalMenuFirst = 4700;
constexpr int kSplitAmountMenuFirst = 4760;
constexpr int kIntervalListId = 378;     // tenths of a percent
constexpr int kSplitAmountListId = 697;  // units of 10,000 won
constexpr double kWonPerUnit = 10000.0;
}  // namespace

bool CPelomarView::RunStepColumnMenu(int item, const wxPoint& screen) {
  const bool interval = item == Row::kColStepInterval;
  if (!m_myStockGrid || (!interval && item != Row::kColSplitRate)) return false;
  auto list = m_toolbarOptions.find(interval ? kIntervalListId : kSplitAmountListId);
  if (list == m_toolbarOptions.end() || list->second.Entries().empty()) return false;
  // The same choices as the toolbar's interval and split-amount lists, set for the selected
  // holdings. Like the cells, they are open only while each stock has its own steps.
  const int first = interval ? kIntervalMenuFirst : kSplitAmountMenuFirst;
  const std::vector<orv::ui::OptionEntry>& entries = list->second.Entries();
  wxMenu menu;
  const bool open = PerStockStepMode();
  for (size_t i = 0; i < entries.size(); ++i) {
    menu.Append(first + static_cast<int>(i), wxString(entries[i].label));
    menu.Enable(first + static_cast<int>(i), open);
  }
  const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(screen));
  const int index = chosen - first;
  if (chosen == wxID_NONE || index < 0 || index >= static_cast<int>(entries.size()) ||
      !PerStockStepMode())
    return true;
  const double value = static_cast<double>(entries[static_cast<size_t>(index)].value);
  // The rows are taken after the menu closed: a refresh meanwhile may have changed them.
  for (Row* row : HeldRows(*m_myStockGrid, true)) {
    const HoldingKey_s key = KeyOf(*row);
    ShowGridEdit(
        *row, item,
        interval ? m_engine->HoldingEditor().ValidateStepWidth(key, value / 10.0, IDC_MY_STOCK_GRID)
                 : m_engine->HoldingEditor().ValidateSplitAmount(key, value * kWonPerUnit,
                                                                 IDC_MY_STOCK_GRID));
  }
  return true;
}

LRESULT CPelomarView::OnGridRightClick(ReportNotify& nm) {
  if (nm.row < 0) return 0;
  m_rightClickGrid = nm.ctrlId;
  // The menu opens where the mouse was clicked.
  const wxPoint screen = wxGetMousePosition();
  if (nm.ctrlId == IDC_MY_STOCK_GRID && RunStepColumnMenu(ItemOf(nm), screen)) return 1;
  wxMenu* menu = nm.ctrlId == IDC_MY_STOCK_GRID ? HoldingsColumnMenu(ItemOf(nm)) : StockMenu();
  GridMenu().OnStockGridContextMenu(nm.ctrlId, nm.row, menu, POINT{screen.x, screen.y});
  return 1;
}


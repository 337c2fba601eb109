/*
 * Handles what the user does on the cafe dialog's interest grid. OnGridNotify sorts notifications
 * by control id and code into the button, check and right-click handlers, which read a row through
 * ReadCafeRecRow and act through the ICafeGridHost and the optional composer. Any handler that
 * shows a message box or a menu keeps a copy of m_alive and then finds its row again with
 * FindCafeRowByCode, because window messages run while the box is open and a download may rebuild
 * or free the rows. Status texts come from MakeCafeRecStatusText and go to the clipboard, or by
 * SMS as well.
 */
#include "plugin/community/cafe/CafeGridActions.h"

#include <vector>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/recommend/RecommendComposer.h"
#include "plugin/community/web/WebText.h"
#include "plugin/rows/CafeStockRecord.h"

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;
using orv::ui::ReportNotify;

// The entries in menu order; each id is one of the ID_REC_MENU_* commands that RunRecMenuCommand
// switches on, and the count must stay equal to the header's declared size of 7.
const CafeRecMenuItem_s kCafeRecMenu[7] = {
    {ID_REC_MENU_MSG_OPEN, L"1. 추천(종목 ◎공개) 카톡메시지 생성(Ctrl+V만 하세요)"},
    {ID_REC_MENU_MSG_CLOSED, L"2. 추천(■비공개■) 카톡메시지 생성(Ctrl+V만 하세요)"},
    {ID_REC_MENU_SMS, L"3. 추천 문자(&SMS) 송신 (여러개 선택 권장)"},
    {ID_REC_MENU_STATUS, L"4. 전체 추천현황 카톡메시지 생성"},
    {ID_REC_MENU_WATCH_ON, L"5. 전체 추천 종목, 시세 감시 켜기(ON)"},
    {ID_REC_MENU_BUY, L"&6. 매수 (Buy)"},
    {ID_REC_MENU_INFO, L"&7. 종목 정보 조회 (웹 사이트 이동)"},
};

namespace {

// Columns of a recommended-stock row the handlers read (those CCafeStockRecord does not name).
constexpr int kColElapsed1 = 15;
// Column indexes that ReadCafeRecRow reads as numbers, next to the columns CCafeStockRecord names.
constexpr int kColTakeProfitRate1 = 18;
constexpr int kColStopLossRate = 21;

// Kind values passed to the composer (1 buy, 2 sell, as ICafeRecComposer takes them);
// MakeCafeRecStatusText keeps only rows whose trade-side option equals kTradeSideBuy.
constexpr int kKindBuy = 1;
constexpr int kKindSell = 2;
constexpr int kTradeSideBuy = 1;
constexpr int kLinkStockHow = 7712;
// The quantity shown in the order result text, matching the host's one-unit market buy.
constexpr double kMenuBuyQuantity = 1;
// Size of the reason pop-up passed to ShowCellEditor.
constexpr int kReasonEditWidth = 400;
constexpr int kReasonEditHeight = 100;

// Title and script path of the page the "인증" button opens, with the cafe and the recommendation
// number appended as a query.
constexpr const wchar_t* kCertifyTitle = L"추천종목 결과 인증";
constexpr const wchar_t* kCertifyPath = L"stock/cafe_rec_items_result";
// The label before the profit rate of a status entry.
constexpr const wchar_t* kStatusProfitLabel = L"수익률";

// Every message box goes through here: the wide text is converted to UTF-8 for the platform box,
// and the box's answer (IDYES and so on) is returned.
int Box(const std::wstring& text, const char* caption, UINT type) {
  return orv::win::MessageBox(WideToUtf8(text), caption, type);
}
void ErrorBox(const std::wstring& text) {
  Box(text, "ERROR", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
void NoticeBox(const std::wstring& text) { Box(text, "NOTIFICATION", MB_OK | MB_ICONWARNING); }

// How the composer's prices are entered for the stock (after a sell or rebuy button).
void ShowPriceGuide(const wchar_t* tag, const CafeStockInfo_s& stock, double recPrice) {
  // The recommended price appears twice, as the bound above for a take-profit and below for a
  // stop-loss; %.0f shows no decimals, so 12345.6 prints as 12346.
  Box(FormatW(L"%ls %ls(%ls)\n상단의 정보창에서 \n익절시에는 가격을 %.0f보다 크게 입력하신후,\n"
              L"손절(Losscut)시에는 가격을 %.0f보다 낮게 입력하신후,\n매도 문자 송신을 눌러주세요.",
              tag, stock.name.c_str(), stock.code.c_str(), recPrice, recPrice),
      "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

// A row's number is its kColNo value when that is at least 1, cut to an integer (3.0 gives 3);
// otherwise its grid position plus one, so an unnumbered row at index 4 gives 5, and a row with
// index -1 gives 0, which the "인증" button turns down.
int32_t RowNumber(const CMyReportRecordBase& row) {
  const double number = row.GetNumberValue(CCafeStockRecord::kColNo);
  if (number >= 1) return static_cast<int32_t>(number);
  // A row without number counts by its place in the grid.
  return row.GetRowIndex() >= 0 ? row.GetRowIndex() + 1 : 0;
}

}  // namespace

std::wstring MakeCafeOrderResultText(CafeOrderOutcome outcome, const std::wstring& name,
                                     const std::wstring& code, double quantity) {
  // kRefused and kNotSent both read as a failure; only kUnknown gets its own word.
  const wchar_t* word = outcome == CafeOrderOutcome::kPlaced    ? L"성공"
                        : outcome == CafeOrderOutcome::kUnknown ? L"미확인"
                                                                : L"실패";
  return FormatW(L"주문 결과[%ls] %ls(%ls) %.0f주", word, name.c_str(), code.c_str(), quantity);
}

CMyReportRecordBase* FindCafeRowByCode(const CMyReportCtrl& grid, const std::wstring& code) {
  // An empty code answers null without scanning, so a row without a code is never matched;
  // otherwise the first record showing the code wins and null records are skipped.
  if (code.empty()) return nullptr;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    CMyReportRecordBase* row = grid.GetRecord(i);
    if (row && row->GetTextValue(CCafeStockRecord::kColCode) == code) return row;
  }
  return nullptr;
}

std::wstring MakeCafeRowGoneText(const std::wstring& name, const std::wstring& code) {
  return FormatW(L"%ls(%ls) 종목의 행이 그 사이 새로 받은 추천 목록에서 없어졌거나 바뀌었습니다.\n"
                 L"선택하신 명령은 실행하지 않았습니다. 목록을 확인하신 후 다시 선택해 주세요.",
                 name.c_str(), code.c_str());
}

std::wstring MakeCafeRowGoneAfterRemovalText(const std::wstring& name, const std::wstring& code) {
  return FormatW(L"%ls(%ls)(을)를 자동매수 목록에서 해제했습니다.\n"
                 L"이 종목의 행은 그 사이 새로 받은 추천 목록에서 이미 없어졌습니다.",
                 name.c_str(), code.c_str());
}

std::wstring MakeCafeReasonRowGoneText(const std::wstring& name, const std::wstring& code,
                                       const std::wstring& typed) {
  // The typed text is appended after formatting rather than passed through FormatW, so characters
  // in it are not read as format directives.
  return FormatW(L"%ls(%ls) 종목의 행이 그 사이 새로 받은 추천 목록에서 없어져서, 입력하신 "
                 L"내용을 저장하지 못했습니다.\n목록을 확인하신 후 다시 입력해 주세요.\n\n"
                 L"입력하신 내용:\n",
                 name.c_str(), code.c_str()) +
         typed;
}

// Reads each value from a fixed column; option and number values are cut to int32 by the casts.
CafeRecRowValues_s ReadCafeRecRow(const CMyReportRecordBase& row) {
  CafeRecRowValues_s v;
  v.recNumber = RowNumber(row);
  v.nation = static_cast<int32_t>(row.GetOptionsValue(CCafeStockRecord::kColNation));
  v.code = row.GetTextValue(CCafeStockRecord::kColCode);
  v.tradeSide = static_cast<int32_t>(row.GetOptionsValue(CCafeStockRecord::kColTradeSide));
  v.interest = row.GetCheckValue(CCafeStockRecord::kColInterest);
  v.recPrice = row.GetNumberValue(CCafeStockRecord::kColRecPrice);
  v.profit = row.GetNumberValue(CCafeStockRecord::kColProfit);
  v.elapsed1 = static_cast<int32_t>(row.GetNumberValue(kColElapsed1));
  v.takeProfitRate1 = row.GetNumberValue(kColTakeProfitRate1);
  v.lowestTakeProfitPrice = row.GetNumberValue(CCafeStockRecord::kColLowestTakeProfit);
  v.stopLossRate = row.GetNumberValue(kColStopLossRate);
  v.stopLossPrice = row.GetNumberValue(CCafeStockRecord::kColStopLossPrice);
  v.buyReason = row.GetTextValue(CCafeStockRecord::kColBuyReason);
  v.approval = static_cast<int32_t>(row.GetNumberValue(CCafeStockRecord::kColApproval));
  return v;
}

// Numbering counts only the rows that are kept: a null row, a row whose stock the host cannot find
// (looked up with the row's nation as market) or a sell row uses no number, so rows buy, sell, buy
// give entries 1 and 2.
std::wstring MakeCafeRecStatusText(const std::vector<CMyReportRecordBase*>& rows,
                                   ICafeGridHost& host, const std::wstring& footer) {
  std::wstring text = L"추천종목 현황\n";
  int count = 0;
  for (CMyReportRecordBase* row : rows) {
    if (!row) continue;
    const CafeRecRowValues_s v = ReadCafeRecRow(*row);
    CafeStockInfo_s stock;
    if (!host.FindStockByCode(static_cast<uint8_t>(v.nation), v.code, &stock)) continue;
    if (v.tradeSide != kTradeSideBuy) continue;
    ++count;
    // Each price in its stock's currency: an overseas one in dollars with its cents.
    text += FormatW(
        L"▶종목 %d : %ls(%ls)\n◈현재가 : %ls (%ls : %.1f%%)\n♥추천가 : %ls(최저익절:%.1f%% / "
        L"손절: %.1f%%)\n\n",
        count, stock.name.c_str(), stock.code.c_str(),
        RecPriceText(stock.curPrice, stock.marketLetter).c_str(), kStatusProfitLabel, v.profit,
        RecPriceText(v.recPrice, stock.marketLetter).c_str(), v.takeProfitRate1, v.stopLossRate);
  }
  // An empty answer makes BuildRecStatusText neither send nor copy anything.
  if (count == 0) return std::wstring();
  return text + L"\n\n" + footer;
}

// ---------------------------------------------------------------------------------------

LRESULT CCafeGridActions::OnGridNotify(ReportNotify& nm) {
  // Notifications from controls outside the range are answered 0 without handling.
  if (nm.ctrlId < kCafeGridActionFirstId || nm.ctrlId > kCafeGridActionLastId) return 0;
  switch (nm.code) {
    case orv::ui::REPORT_NM_ITEMBUTTONCLICK:
      return OnGridButtonClick(nm);
    case orv::ui::REPORT_NM_VALUECHANGED:
      return OnGridValueChanged(nm);
    case orv::ui::NM_RCLICK:
      OnGridRightClick(nm);
      return 0;
    default:
      // Edit requests and the rest keep the grid's defaults.
      return 0;
  }
}

LRESULT CCafeGridActions::OnGridButtonClick(ReportNotify& nm) {
  if (!nm.grid || !nm.record) return 0;
  // A button reported with a negative column counts as button id 0.
  const int buttonId = nm.column < 0 ? 0 : nm.buttonId;
  if (nm.column == CCafeStockRecord::kColName) {
    OnNameButton(*nm.grid, *nm.record, buttonId);
  } else if (nm.column == CCafeStockRecord::kColBuyReason ||
             nm.column == CCafeStockRecord::kColSellReason) {
    // The reason may be longer than its cell: it is read and edited in a pop-up. A download
    // that lands while it is open may build the rows again: when the edit ends the row is found
    // again by its stock code, and a row gone meanwhile is told to the user with the typed text
    // rather than dropping it.
    CMyReportCtrl* grid = nm.grid;
    // Code and name are copied into the callbacks because nm.record may be freed before the edit
    // ends; the grid pointer is captured as is, so the grid has to outlive the pop-up.
    const std::wstring code = nm.record->GetTextValue(CCafeStockRecord::kColCode);
    const std::wstring name = nm.record->GetTextValue(CCafeStockRecord::kColName);
    m_host.ShowCellEditor(
        *nm.grid, nm.row, nm.column, kReasonEditWidth, kReasonEditHeight,
        [grid, code] { return FindCafeRowByCode(*grid, code); },
        [name, code](const std::wstring& typed) {
          NoticeBox(MakeCafeReasonRowGoneText(name, code, typed));
        });
  }
  return 0;
}

void CCafeGridActions::OnNameButton(CMyReportCtrl& grid, CMyReportRecordBase& row, int buttonId) {
  const CafeRecRowValues_s v = ReadCafeRecRow(row);
  CafeStockInfo_s stock;
  // For every button, a stock the host cannot find makes the click do nothing.
  if (!m_host.FindStockByCode(1, v.code, &stock)) return;
  switch (buttonId) {
    // Id 0 is a click on the name cell itself: the stock is only selected in the trading view.
    case 0:
      m_host.RequestStockSelect(stock.code, 0);
      return;
    case kCafeButtonInfo:
      m_host.SetLinkedStock(stock, kLinkStockHow);
      m_host.RequestStockSelect(stock.code, 0);
      return;
    case kCafeButtonSell: {
      m_host.SetLinkedStock(stock, kLinkStockHow);
      // The composer is called before the price check, so the stock is set up even when the user
      // is then told to retry; a current price not above 0 stops here.
      int result = 0;
      if (m_composer)
        result = m_composer->SetRecommendItem(stock, kKindSell, v.recPrice, v.recPrice,
                                              v.lowestTakeProfitPrice, v.stopLossPrice);
      if (!(stock.curPrice > 0)) {
        Box(L"현재 시세가 조회되지 않아서, 시세 요청했습니다.\n잠시후 다시 시도해 주세요.",
            "NOTIFICATION", MB_OK | MB_ICONWARNING);
        return;
      }
      if (!m_composer) return;
      // Only a negative result counts as an error here, while the rebuy button below rejects
      // anything under 1, so a result of 0 passes for a sell but fails for a rebuy.
      if (result < 0) {
        ErrorBox(FormatW(L"에러(%d)가 발생했습니다.", result));
        return;
      }
      ShowPriceGuide(L"[매도]", stock, v.recPrice);
      return;
    }
    case kCafeButtonRebuy: {
      if (!m_composer) return;
      const int result = m_composer->SetRecommendItem(stock, kKindBuy, v.recPrice, v.recPrice,
                                                      v.lowestTakeProfitPrice, v.stopLossPrice);
      if (result < 1) {
        ErrorBox(L"에러가 발생했습니다.");
        return;
      }
      ShowPriceGuide(L"[재매수 추천]", stock, v.recPrice);
      return;
    }
    case kCafeButtonResult: {
      // The copy of m_alive is taken before the modal question: if the actions are destroyed while
      // it is open, *alive reads false and nothing more runs.
      const std::shared_ptr<bool> alive = m_alive;
      if (Box(FormatW(L"%ls(을)를 자동매수 목록에서 해제/삭제할까요?", stock.name.c_str()),
              "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES ||
          !*alive)
        return;
      m_host.RemoveMyStock(stock.market, stock.code);
      // The question let the window's messages run: a cafe download may have built the grid's
      // rows again meanwhile, so the row is found anew by its stock code (`row` may be freed).
      CMyReportRecordBase* current = FindCafeRowByCode(grid, v.code);
      if (!current) {
        NoticeBox(MakeCafeRowGoneAfterRemovalText(stock.name, stock.code));
        return;
      }
      current->SetModified(false);
      grid.RemoveRecord(current);
      // The grid is rebuilt so the removed row disappears from the display.
      grid.Populate();
      return;
    }
    case kCafeButtonConfirm: {
      const int32_t cafe = m_host.CurrentCafe();
      // Needs both a row number of at least 1 and a current cafe of at least 1; cafe 7 and row 3
      // give the query "&cafe=7&rec=3".
      if (v.recNumber >= 1 && cafe >= 1) {
        m_host.OpenWebPage(kCertifyTitle, kCertifyPath,
                           FormatA("&cafe=%d&rec=%d", cafe, v.recNumber));
      } else {
        ErrorBox(L"추천된 것만 인증 파일을 업로드 가능합니다.");
      }
      return;
    }
    default:
      return;
  }
}

LRESULT CCafeGridActions::OnGridValueChanged(ReportNotify& nm) {
  // Only the interest check of the cafe-interest grid is handled; any other change is answered 0
  // and left to the grid.
  if (!nm.grid || !nm.record || nm.ctrlId != kCafeInterestGridId ||
      nm.column != CCafeStockRecord::kColInterest)
    return 0;
  const CafeRecRowValues_s v = ReadCafeRecRow(*nm.record);
  // With approval 1 the change is kept, marked modified and passed to the trading view, and 1
  // tells the grid it was taken.
  if (v.approval == 1) {
    nm.record->SetModified(true);
    nm.grid->NoteRecordChanged(nm.record);
    m_host.SetStockInterest(v.code, v.interest ? 1 : 0);
    return 1;
  }
  // Without membership the stock is not made an interest: the check goes back as it was.
  nm.record->SetCheckValue(CCafeStockRecord::kColInterest, !v.interest);
  nm.grid->RedrawControl();
  if (Box(L"카페에 가입하지 않으면, 관심종목에 추가할 수 없습니다.\n먼저 카페에 가입해 주세요.\n\n"
          L"카페에 가입할까요?\n(가입비용은 카페마다 다를수 있습니다.)",
          "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES)
    m_host.OpenJoinCafePage(m_host.CurrentCafe());
  return 0;
}

void CCafeGridActions::OnGridRightClick(ReportNotify& nm) {
  // The grid id is stored even when the click hit no record, so LastRightClickGrid always reflects
  // the last right-click.
  m_rightClickGrid = nm.ctrlId;
  if (nm.grid && nm.record) ShowRecMenu(*nm.grid, *nm.record, nm.pt);
}

void CCafeGridActions::ShowRecMenu(CMyReportCtrl& grid, CMyReportRecordBase& row, POINT pt) {
  // Rows without approval 1 get no menu at all.
  if (ReadCafeRecRow(row).approval != 1) return;
  // The menu works on the row's key; `row` is not touched once the menu is open.
  const std::wstring code = row.GetTextValue(CCafeStockRecord::kColCode);
  const std::wstring name = row.GetTextValue(CCafeStockRecord::kColName);
  const std::shared_ptr<bool> alive = m_alive;
  const int command = m_host.TrackRecMenu(pt);
  // A command of 0 means the menu closed without a choice.
  if (command == 0 || !*alive) return;
  // The menu let the window's messages run: the row is found anew by its stock code, and a
  // row gone meanwhile, or built again without the approval, runs nothing; the user is told.
  CMyReportRecordBase* current = FindCafeRowByCode(grid, code);
  if (!current || ReadCafeRecRow(*current).approval != 1) {
    NoticeBox(MakeCafeRowGoneText(name, code));
    return;
  }
  RunRecMenuCommand(grid, *current, command);
}

void CCafeGridActions::RunRecMenuCommand(CMyReportCtrl& grid, CMyReportRecordBase& row,
                                         int command) {
  const CafeRecRowValues_s v = ReadCafeRecRow(row);
  CafeStockInfo_s stock;
  const bool found = m_host.FindStockByCode(1, v.code, &stock);
  switch (command) {
    case ID_REC_MENU_MSG_OPEN:
    case ID_REC_MENU_MSG_CLOSED:
      // A stock the host cannot find is passed as null, and MakeMessengerText then shows its
      // failure box.
      MakeMessengerText(found ? &stock : nullptr, v, command == ID_REC_MENU_MSG_OPEN);
      break;
    case ID_REC_MENU_SMS: {
      // The SMS goes out on a handle of its own, made for this command.
      CURL* curl = curl_easy_init();
      BuildRecStatusText(grid, curl, true, false);
      if (curl) curl_easy_cleanup(curl);
      break;
    }
    case ID_REC_MENU_STATUS:
      // Every row's status, with no handle and no sending: it only reaches the clipboard.
      BuildRecStatusText(grid, nullptr, false, true);
      break;
    case ID_REC_MENU_BUY:
      PlaceBuyOrder(found ? &stock : nullptr, v.code);
      break;
    case ID_REC_MENU_INFO:
      m_host.RequestStockSelect(v.code, 2);
      break;
    // The watch entry is on the menu but runs nothing here.
    case ID_REC_MENU_WATCH_ON:
    default:
      break;
  }
}

void CCafeGridActions::PlaceBuyOrder(const CafeStockInfo_s* stock, const std::wstring& code) {
  // The name is empty when the stock is not listed; the result text then shows only the code.
  const std::wstring name = stock ? stock->name : std::wstring();
  // The order goes out once; the user learns what became of it, an unreadable answer being
  // unknown (the broker may have executed it), never a failure.
  auto tell = [name, code](CafeOrderOutcome outcome, const std::wstring& why) {
    const bool placed = outcome == CafeOrderOutcome::kPlaced;
    std::wstring text = MakeCafeOrderResultText(outcome, name, code, kMenuBuyQuantity);
    if (!why.empty()) text += L"\n\n" + why;
    Box(text, placed ? "INFORMATION" : "ERROR",
        MB_OK | (placed ? MB_ICONINFORMATION : MB_ICONERROR));
  };
  std::wstring why;
  // The completion callback holds copies of tell and m_alive, so it can run after this method has
  // returned and does nothing once the actions are gone.
  const bool sent = m_host.PlaceBuyOrder(
      code,
      [tell, alive = m_alive](CafeOrderOutcome outcome) {
        if (*alive) tell(outcome, std::wstring());
      },
      &why);
  // Nothing went out: the user learns why.
  if (!sent) tell(CafeOrderOutcome::kNotSent, why);
}

void CCafeGridActions::MakeMessengerText(const CafeStockInfo_s* stock,
                                         const CafeRecRowValues_s& v, bool open) {
  std::wstring reason;
  int result = 0;
  // Without a composer or a stock, result stays 0, which reaches the error box before stock is
  // dereferenced below.
  if (m_composer && stock) {
    CafeMessengerRequest_s request;
    request.stock = stock;
    request.kind = kKindBuy;
    request.recPrice = v.recPrice;
    request.buyPrice = v.recPrice;
    request.stopLossPrice = v.stopLossPrice;
    request.lowestTakeProfitPrice = v.lowestTakeProfitPrice;
    request.firstCafeValue = stock->cafeRates[0];
    request.takeProfitRate1 = v.takeProfitRate1;
    request.elapsed1 = v.elapsed1;
    // The second cafe value is cut to an integer by the cast, so 12.7 becomes 12.
    request.secondCafeValue = static_cast<int32_t>(stock->cafeRates[1]);
    request.buyReason = v.buyReason;
    request.open = open;
    result = m_composer->ComposeCafeMessages(request, &reason);
  }
  if (result == 0) {
    ErrorBox(open ? L"카톡 문자(종목 ◎공개)를 생성하지 못했습니다."
                  : L"카톡 문자(종목 ■비공개■)를 생성하지 못했습니다.");
    return;
  }
  const wchar_t* format =
      open ? L"[%ls/%ls] 종목 추천 카톡 문자(종목 ◎공개)를 생성했습니다.\n-----\n사유 : "
             L"%ls\n-----\n\n카톡창에 Ctrl+V만 하세요"
           : L"[%ls/%ls] 종목 추천 카톡 문자(■비공개■)를 생성했습니다.\n-----\n사유 : "
             L"%ls\n-----\n\n카톡창에 Ctrl+V만 하세요";
  Box(FormatW(format, stock->name.c_str(), stock->code.c_str(), reason.c_str()), "INFORMATION",
      MB_OK | MB_ICONINFORMATION);
}

int CCafeGridActions::BuildRecStatusText(CMyReportCtrl& grid, CURL* curl, bool send,
                                         bool allRows) {
  // For a user who does not manage the current cafe nothing is built, sent or copied, and 0 is
  // returned.
  if (m_host.ManagerFlag() == 0) return 0;
  std::vector<CMyReportRecordBase*> rows;
  if (allRows) {
    // All rows in display order; GetRowRecord may answer null, which MakeCafeRecStatusText skips.
    for (int r = 0; r < grid.GetRowCount(); ++r) rows.push_back(grid.GetRowRecord(r));
  } else {
    // The selection in display order.
    for (int r = 0; r < grid.GetRowCount(); ++r)
      if (CMyReportRecordBase* record = grid.GetRowRecord(r); record && record->IsSelected())
        rows.push_back(record);
  }
  const std::wstring text = MakeCafeRecStatusText(rows, m_host, m_host.SmsFooter());
  if (text.empty()) return 0;
  int result = 0;
  // The text is copied to the clipboard whether or not the SMS went out; result stays 0 when
  // nothing was sent.
  if (send) result = m_host.SendSmsViaServer(curl, text, m_host.CurrentCafe());
  m_host.CopyToClipboard(text);
  return result;
}

/*
 * Builds and refreshes the account summary grid's row. The constructor adds the 21 items in column
 * order: row number, check box or footer count, broker option or empty cell, account with its "정보"
 * button, count, errors, the fourteen amounts, and the message. SetValues later rewrites the
 * changeable cells by Column index, so the item order must stay in step with the Column enum and
 * kAccInfoGridLayout.
 */
#include "plugin/rows/AccInfoRecord.h"

#include <cstdio>

using orv::ui::CMyReportRecordItemNumber;

// Entry n titles column n, so an item added to the constructor needs an entry here and a matching
// Column value.
const wchar_t kAccInfoGridLayout[] =
    L":?6;OK:?20;증권사:c40;계좌:70;CNT:-25;ERR:-25;예수금(추정):60;미수금:60;주식평가액:80;"
    L"출금가능:60;2일후 예수금;추정자산;세금;수수료;신용설정금액;신용금액(LOAN);신용담보율;"
    L"금일 매수;금일 매도;금일 수익금;메시지/누락 종목:50;";

CAccInfoRecord::CAccInfoRecord(double scale, int32_t rowIndex, int32_t brokerOption,
                               const std::wstring& account, uint8_t checked, double count,
                               int32_t errors, const AccInfoAmounts& amounts,
                               const std::wstring& message, int32_t footerCount)
    : m_account(account), m_scale(scale) {
  AddNumber(rowIndex);
  if (!account.empty()) {
    AddCheck(checked != 0);
  } else {
    // The footer's OK cell: a footerCount of 3 shows "3", and a negative count leaves the text
    // empty; any int32 fits in the 16-character buffer.
    wchar_t text[16] = L"";
    if (footerCount >= 0) std::swprintf(text, sizeof text / sizeof text[0], L"%d", footerCount);
    AddText(text);
  }
  // The footer names no broker: its cell stays empty.
  if (account.empty())
    AddText();
  else
    AddOptions(brokerOption);
  orv::ui::CMyReportRecordItemText* accountItem = AddText(account);
  if (!account.empty()) AddScaledButton(accountItem, L"정보", kInfoButtonId, 26, scale);

  CMyReportRecordItemNumber* countItem = AddNumber(count);
  // The count cell's colours by value: a count of 2 gives red on the highlight, and 0 gives black
  // on white. SetValues applies the same rule, so a refreshed row matches a new one.
  countItem->textColor = count > 0 ? kRowRed : kRowBlack;
  countItem->backColor = count > 0 ? kAccHighlight : kRowWhite;
  AddNumber(errors);

  for (int i = 0; i < kAccAmountCount; ++i) {
    const double value = amounts[static_cast<size_t>(i)];
    // The collateral ratio is drawn with one decimal and a percent sign on the highlight; the
    // continue skips the amount frame that every other amount gets.
    if (i == kAccCollateralRatio) {
      CMyReportRecordItemNumber* ratio = AddMyNumber(this, value, "%.1lf%%");
      ratio->backColor = kAccHighlight;
      ratio->textColor = value > 0 ? kRowRed : kRowBlack;
      continue;
    }
    CMyReportRecordItemNumber* item = AddMyNumber(this, value, "%.0lf");
    item->frameColor = kAccAmountFrame;
    if (i == kAccReceivable) item->textColor = kRowRed;
  }
  AddText(message);
}

CAccInfoRecord::~CAccInfoRecord() = default;

void CAccInfoRecord::SetValues(uint8_t checked, double count, int32_t errors,
                               const AccInfoAmounts& amounts, const std::wstring& message) {
  // A footer holds a text item in kColOk, not a check item, so its OK cell is left as it is.
  if (!IsFooter()) SetCheckValue(kColOk, checked != 0);
  SetNumberValue(kColCount, count);
  SetItemTextColor(kColCount, count > 0 ? kRowRed : kRowBlack);
  SetItemBackColor(kColCount, count > 0 ? kAccHighlight : kRowWhite);
  SetNumberValue(kColErrors, errors);
  for (int i = 0; i < kAccAmountCount; ++i) {
    const double value = amounts[static_cast<size_t>(i)];
    SetNumberValue(kColFirstAmount + i, value);
    // Only the ratio's text colour depends on its value; the receivable's red and the ratio's
    // background stay as the constructor set them.
    if (i == kAccCollateralRatio)
      SetItemTextColor(kColFirstAmount + i, value > 0 ? kRowRed : kRowBlack);
  }
  SetTextValue(kColMessage, message);
}

std::wstring CAccInfoRecord::ColumnText(int column) const { return GetItemCaption(column); }

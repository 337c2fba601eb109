/*
 * Turns a SecretEntry_s into a grid row and back. The constructor adds eighteen items in column
 * order, makes kColNumber and kColMark read-only, and gives the two date cells and the description
 * an in-cell button. ToEntry reads the same columns to rebuild the entry. A missing date travels
 * as an all-zero SYSTEMTIME, and IsEmptyDate turns it back into the has-flags.
 */
#include "platform/ui/model/SecretDataItemRecord.h"

namespace orv::ui {

namespace {
// Only the year, month and day are checked, which is enough for the all-zero value the constructor
// stores.
bool IsEmptyDate(const SYSTEMTIME& t) { return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0; }
}  // namespace

CSecretDataItemRecord::CSecretDataItemRecord(const SecretEntry_s& e) {
  AddText();                     // 0 the row mark
  AddNumber(e.number, "%.0f");   // 1
  AddText(e.code);               // 2
  AddText(e.title);              // 3
  AddOptions(e.kind);            // 4
  for (const std::wstring* text : {&e.ip, &e.port, &e.dbName, &e.shopAccount, &e.userAccount,
                                   &e.password, &e.accessKey, &e.secretKey, &e.token,
                                   &e.returnUrl})
    AddText(*text);  // 5 - 14
  // A missing date is still stored, as all zeros, so the column keeps its place and ToEntry can
  // tell the date is absent.
  AddDate(e.hasStart ? e.start : SYSTEMTIME{});    // 15
  AddDate(e.hasExpiry ? e.expiry : SYSTEMTIME{});  // 16
  AddText(e.description);                          // 17
  SetItemEditable(kColNumber, false);
  SetItemEditable(kColMark, false);
  // The dates open the calendar, the description its larger edit box.
  for (int column : {kColStart, kColExpiry, kColDescription})
    if (CMyReportRecordItem* item = GetItem(column))
      item->buttons.push_back(ReportCellButton{L"...", column, 16});
}

void CSecretDataItemRecord::SetNewEntryMark(bool on) {
  newEntry_ = on;
  // The cell is only marked for redraw when the mark actually changes and the row belongs to a
  // grid.
  SetTextValue(kColMark, on ? L"*" : L"");
}

SecretEntry_s CSecretDataItemRecord::ToEntry() const {
  SecretEntry_s e;
  // The cast truncates, so a cell edited to 12.9 gives number 12.
  e.number = static_cast<int>(GetNumberValue(kColNumber));
  e.code = GetTextValue(kColCode);
  e.title = GetTextValue(kColTitle);
  e.kind = static_cast<int>(GetOptionsValue(kColKind));
  std::wstring* texts[] = {&e.ip,          &e.port,     &e.dbName,    &e.shopAccount,
                           &e.userAccount, &e.password, &e.accessKey, &e.secretKey,
                           &e.token,       &e.returnUrl};
  // The ten texts are read from kColIp onward in the order the constructor added them, so the two
  // lists must stay in the same order.
  for (int i = 0; i < 10; ++i) *texts[i] = GetTextValue(kColIp + i);
  e.start = GetTimeValue(kColStart);
  e.hasStart = !IsEmptyDate(e.start);
  e.expiry = GetTimeValue(kColExpiry);
  e.hasExpiry = !IsEmptyDate(e.expiry);
  e.description = GetTextValue(kColDescription);
  return e;
}

}  // namespace orv::ui

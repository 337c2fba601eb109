/*
 * Writes the grid's listed columns and rows to a one-sheet workbook, using WorkbookNumber to
 * decide per cell between a numeric and a text value.
 */
#include "plugin/view/GridWorkbook.h"

#include <cwchar>
#include <cwctype>

#include "platform/support/TextConv.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportText.h"
#include "platform/xl/XlBook.h"

// Whitespace is trimmed at both ends before parsing; for example " -70,000 " collects the digits
// "-70000" and yields -70000.
bool WorkbookNumber(const std::wstring& text, double* value) {
  std::wstring digits;
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  size_t end = text.size();
  while (end > i && std::iswspace(text[end - 1])) --end;
  if (i < end && (text[i] == L'-' || text[i] == L'+')) digits += text[i++];
  // first points past any sign, so the leading-zero test below also keeps "-05" as text.
  const size_t first = i;
  bool dot = false;
  bool any = false;
  // A comma is dropped only after some digit and before the point, so ",5" and "1.5,0" fail; a
  // second point also fails.
  for (; i < end; ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      digits += c;
      any = true;
    } else if (c == L',' && !dot && any) {
      continue;
    } else if (c == L'.' && !dot) {
      dot = true;
      digits += c;
    } else {
      return false;
    }
  }
  // Empty text or a lone sign has no digit and is rejected.
  if (!any) return false;
  // A zero followed by another digit is a code, not a number.
  if (end - first >= 2 && text[first] == L'0' && text[first + 1] >= L'0' &&
      text[first + 1] <= L'9')
    return false;
  *value = std::wcstod(digits.c_str(), nullptr);
  return true;
}

bool ExportGridWorkbook(const orv::ui::CMyReportCtrl& grid, const std::string& sheetName,
                        const std::string& path, std::string* error) {
  orv::xl::CXlBook book;
  orv::xl::CXlSheet* sheet = book.AddSheet(sheetName);
  if (!sheet) {
    if (error) *error = "invalid sheet name";
    return false;
  }
  // c counts output columns, so sheet columns stay packed whatever grid indexes columns holds.
  const std::vector<int> columns = orv::ui::ReportTableColumns(grid);
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::wstring& title = grid.GetColumn(columns[c])->spec.title;
    // An empty title leaves its header cell blank.
    if (!title.empty()) sheet->SetString(0, static_cast<int>(c), WideToUtf8(title));
  }
  int row = 1;
  for (orv::ui::CMyReportRecordBase* record : orv::ui::ReportTableRows(grid, false)) {
    // A null record is skipped without using up a sheet row.
    if (!record) continue;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::wstring text = record->GetItemCaption(grid.GetColumn(columns[c])->itemIndex);
      double number = 0;
      // Empty captions leave the cell unset instead of writing an empty string.
      if (WorkbookNumber(text, &number))
        sheet->SetNumber(row, static_cast<int>(c), number);
      else if (!text.empty())
        sheet->SetString(row, static_cast<int>(c), WideToUtf8(text));
    }
    ++row;
  }
  return book.SaveXlsx(path, error);
}

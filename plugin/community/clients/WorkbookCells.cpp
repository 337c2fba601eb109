/*
 * Turns the cells of a loaded workbook into wide texts, doubles, int32 values and SYSTEMTIME
 * dates, and opens a workbook as .xlsx or .xls. A number cell becomes a date as an Excel serial
 * day, converted through the civil-day helpers. A text cell becomes a date through Str2Date, which
 * reads its digit runs with ReadNumber and checks the result with IsCalendarDate. Each cell reader
 * answers an empty text, 0 or false for a null cell or an unsupported cell type.
 */
#include "plugin/community/clients/WorkbookCells.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/support/TextConv.h"
#include "platform/win/CivilDays.h"
#include "platform/xl/XlBook.h"

namespace {

// Excel's serial days run to 9999-12-31.
constexpr double kLastSerialDay = 2958465;
// Serial day 60 is Excel's 1900-02-29, a day the calendar never had.
constexpr int kFakeLeapDay = 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first check puts no upper bound on the day; the round trip through the day count has to give
// back the same year, month and day, and that is what turns away a day the month does not have.
bool IsCalendarDate(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int y = 0, m = 0, d = 0;
  CivilFromDays(DaysFromCivil(year, month, day), &y, &m, &d);
  return y == year && m == month && d == day;
}

// Reads up to `maxDigits` digits at `at`; false when there is none.
bool ReadNumber(const std::string& text, size_t* at, size_t maxDigits, int* out) {
  // At most maxDigits digits are taken, counted from the start: with 2, "123" gives 12 and leaves
  // `at` on the '3'.
  size_t i = *at;
  int value = 0;
  while (i < text.size() && IsDigit(text[i]) && i - *at < maxDigits)
    value = value * 10 + (text[i++] - '0');
  if (i == *at) return false;
  *at = i;
  *out = value;
  return true;
}

}  // namespace

std::string WorkbookExtension(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(L'.');
  // A dot that appears only in a folder name, as in "a.b\\c", is no extension.
  if (dot == std::wstring::npos || dot < nameStart) return {};
  std::string ext = WideToUtf8(path.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool LoadWorkbookAs(const std::wstring& path, bool asXlsx, orv::xl::CXlBook* book) {
  if (!book) return false;
  const std::string file = WideToUtf8(path);
  return asXlsx ? book->LoadXlsx(file) : book->LoadXls(file);
}

std::wstring WorkbookCellText(const orv::xl::Cell* cell) {
  if (!cell) return {};
  switch (cell->type) {
    case orv::xl::CellType::kString:
      return Utf8ToWide(cell->text);
    case orv::xl::CellType::kNumber:
    case orv::xl::CellType::kBoolean: {
      // Infinite or NaN numbers read as empty text.
      if (!std::isfinite(cell->number)) return {};
      char text[64];
      // %.15g drops trailing zeros: 2.50 prints "2.5" and 1012345678 prints as it is; a boolean's
      // 1 or 0 prints the same way.
      std::snprintf(text, sizeof text, "%.15g", cell->number);
      return Utf8ToWide(text);
    }
    default:
      return {};
  }
}

double WorkbookCellNumber(const orv::xl::Cell* cell) {
  if (!cell) return 0;
  switch (cell->type) {
    case orv::xl::CellType::kNumber:
    case orv::xl::CellType::kBoolean:
      return cell->number;
    case orv::xl::CellType::kString: {
      const char* begin = cell->text.c_str();
      char* end = nullptr;
      // strtod skips leading blanks, and trailing spaces are allowed; anything else after the
      // number gives 0. So " 12 " is 12, "12kg" is 0 and "kg" is 0.
      const double value = std::strtod(begin, &end);
      if (end == begin) return 0;
      while (*end == ' ') ++end;
      return *end == '\0' && std::isfinite(value) ? value : 0;
    }
    default:
      return 0;
  }
}

int32_t WorkbookNumberToInt(double value) {
  if (!std::isfinite(value)) return 0;
  // Truncation goes toward zero, so -2.7 gives -2; 3e9 lies outside int32 and gives 0.
  const double whole = std::trunc(value);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(whole);
}

bool Str2Date(const std::string& text, SYSTEMTIME* out, int /*mode*/) {
  if (!out) return false;
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  int year = 0, month = 0, day = 0;
  const size_t start = at;
  // Up to eight digits are read as one run. Eight digits is the compact form and four is a year
  // followed by separators; any other length fails.
  if (!ReadNumber(text, &at, 8, &year)) return false;
  if (at - start == 8) {
    // "yyyymmdd"
    day = year % 100;
    month = year / 100 % 100;
    year /= 10000;
  } else {
    if (at - start != 4 || at >= text.size()) return false;
    const char separator = text[at];
    // The second separator must match the first: "2024-03/05" fails.
    if (separator != '-' && separator != '.' && separator != '/') return false;
    ++at;
    if (!ReadNumber(text, &at, 2, &month) || at >= text.size() || text[at] != separator)
      return false;
    ++at;
    if (!ReadNumber(text, &at, 2, &day)) return false;
  }
  // What follows the date may only be a time ("2024-03-05 09:30:00") or a closing dot.
  if (at < text.size() && text[at] != ' ' && text[at] != 'T' && text[at] != '.') return false;
  if (!IsCalendarDate(year, month, day)) return false;
  *out = SYSTEMTIME{};
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  return true;
}

bool CodeGenGetDateValueFromExcelCell(const orv::xl::Cell* cell, SYSTEMTIME* out) {
  if (!cell || !out) return false;
  if (cell->type == orv::xl::CellType::kString) return Str2Date(cell->text, out, 1);
  if (cell->type != orv::xl::CellType::kNumber) return false;
  // The fraction is the time of day and is dropped: 45000.75 counts as day 45000.
  const double serial = std::floor(cell->number);
  if (!std::isfinite(serial) || serial < 1 || serial > kLastSerialDay) return false;
  int serialDay = static_cast<int>(serial);
  if (serialDay == kFakeLeapDay) return false;
  // Days before the fake leap day count from 1899-12-31, the later ones from 1899-12-30.
  const int64_t base = serialDay < kFakeLeapDay ? DaysFromCivil(1899, 12, 31)
                                                : DaysFromCivil(1899, 12, 30);
  int year = 0, month = 0, day = 0;
  // Serial 1 counted from 1899-12-31 is 1900-01-01, and 59 is 1900-02-28. Serial 61 counted from
  // 1899-12-30 is 1900-03-01, which steps over the 60 refused above.
  CivilFromDays(base + serialDay, &year, &month, &day);
  *out = SYSTEMTIME{};
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  return true;
}

std::wstring FormatWorkbookDate(const SYSTEMTIME& date) {
  // Year 0 is the missing-date mark callers test for, so it prints as empty.
  if (date.wYear == 0) return {};
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
  return text;
}

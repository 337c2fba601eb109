/*
 * Parses price-log lines into records and loads a CPriceSeries from either a price log or a
 * change-rate file. ReadPriceLog dispatches on the mode. Rates mode hands off to ReadRates, which
 * converts the whole file from UTF-8 and keeps the number before each line's first comma. Any
 * other mode reads the file line by line and parses each line with ParsePriceLine. It then
 * converts the time text, drops lines before the start time and marks each kept record's rise
 * against the previous kept one. Each load clears only its own list.
 */
#include "plugin/view/engine/simulation/PriceLog.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "platform/support/DateUtil.h"
#include "platform/support/TextConv.h"

namespace {

// The four fixed fields plus the five values.
constexpr size_t kMinPriceFields = 9;
constexpr size_t kMaxRateLineLength = 100;
constexpr size_t kMaxPriceLineLength = 1024;

void StripLineBreak(std::wstring* line) {
  while (!line->empty() && (line->back() == L'\n' || line->back() == L'\r')) line->pop_back();
}

// The field without one leading and one trailing double quote.
std::wstring Unquote(std::wstring field) {
  // "\"AB\"" gives AB. A quote at only one end loses just that quote.
  if (field.size() >= 2 && field.front() == L'"') field.erase(0, 1);
  if (!field.empty() && field.back() == L'"') field.pop_back();
  return field;
}

// A whole field as a number; false when it is not one.
bool ParseDouble(const std::wstring& field, double* out) {
  const wchar_t* begin = field.c_str();
  wchar_t* end = nullptr;
  const double value = std::wcstod(begin, &end);
  // No digits at the start means the field is not a number.
  if (end == begin) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  // Trailing spaces or tabs are accepted, so "1.5 " parses, but "1.5x" is rejected.
  if (*end != L'\0') return false;
  *out = value;
  return true;
}

}  // namespace

std::vector<std::wstring> TokenizeCsvLine(const std::wstring& line) {
  // The list starts with one field, so n unquoted commas give n + 1 fields, and an empty line
  // gives one empty field.
  std::vector<std::wstring> fields(1);
  bool quoted = false;
  for (wchar_t c : line) {
    // The quote toggles the state and is still kept in the field. A doubled quote toggles twice.
    if (c == L'"') quoted = !quoted;
    if (c == L',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

bool ParsePriceLine(const std::wstring& text, PriceLogRecord_s* out) {
  std::wstring line = text;
  StripLineBreak(&line);
  // A byte-order mark is removed only at the very start of the line.
  if (!line.empty() && line[0] == L'\xFEFF') line.erase(0, 1);
  const std::vector<std::wstring> fields = TokenizeCsvLine(line);
  // Extra fields beyond nine are ignored.
  if (fields.size() < kMinPriceFields) return false;
  PriceLogRecord_s record;
  // These conversions do not check where parsing stopped, so a non-numeric field becomes 0 rather
  // than rejecting the line.
  record.market = static_cast<int32_t>(std::wcstol(fields[0].c_str(), nullptr, 10));
  StrSafeCopyW(record.code, std::size(record.code), Unquote(fields[1]).c_str());
  record.tick = static_cast<uint32_t>(std::wcstoul(fields[2].c_str(), nullptr, 10));
  StrSafeCopyW(record.time_text, std::size(record.time_text), Unquote(fields[3]).c_str());
  for (int i = 0; i < 5; ++i) record.values[i] = std::wcstod(fields[4 + i].c_str(), nullptr);
  *out = record;
  return true;
}

void CPriceSeries::ClearPriceSeries() {
  m_records.clear();
  m_rates.clear();
}

int CPriceSeries::ReadRates(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The UTF-8 byte-order mark is dropped before the text is converted to wide characters.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  const std::wstring text = Utf8ToWide(bytes);
  m_rates.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    // The line is cut before the comma is searched for, so a comma past 100 characters is not
    // found.
    std::wstring line = text.substr(start, std::min(end - start, kMaxRateLineLength));
    // On the last line, end equals the size, so start goes past it and the loop ends.
    start = end + 1;
    StripLineBreak(&line);
    const size_t comma = line.find(L',');
    if (line.empty() || line[0] == L'#' || comma == std::wstring::npos) continue;
    double rate = 0;
    if (ParseDouble(line.substr(0, comma), &rate)) m_rates.push_back(rate);
  }
  return static_cast<int>(m_rates.size());
}

int CPriceSeries::ReadPriceLog(const std::string& path, int mode, int startHhmm, int* outSkipped) {
  if (outSkipped) *outSkipped = 0;
  if (mode == kModeRates) {
    std::ifstream probe(path);
    // A missing file returns 0 and leaves the previous rates in place.
    return probe ? ReadRates(path) : 0;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing file returns 0 and leaves the previous records in place.
  if (!in) return 0;
  m_records.clear();
  int skipped = 0;
  std::string bytes;
  while (std::getline(in, bytes)) {
    if (bytes.size() > kMaxPriceLineLength) bytes.resize(kMaxPriceLineLength);
    PriceLogRecord_s record;
    if (!ParsePriceLine(Utf8ToWide(bytes), &record)) continue;
    Str2UniDateTimeA(WideToUtf8(record.time_text).c_str(), &record.time);
    // Seconds are ignored here. With a start of 859, 08:58:59 is skipped and 08:59:00 is kept.
    if (record.time.wHour * 100 + record.time.wMinute < startHhmm) {
      ++skipped;
      continue;
    }
    // The first kept record has a rise of 0. Skipped and unparsed lines never become the record
    // compared against.
    record.rise = !m_records.empty() && record.values[0] > m_records.back().values[0] ? 1 : 0;
    m_records.push_back(record);
  }
  if (outSkipped) *outSkipped = skipped;
  return static_cast<int>(m_records.size());
}

/*
 * Pulls values out of loosely structured text. FindBlock finds the first occurrence of a key and
 * then the value after it, in one of three modes: a balanced brace block that skips quoted
 * strings, quoted text with backslash escapes, or plain text cut at the close character, a closing
 * bracket or a line end and then trimmed. Copy and number wrappers build on it, with numbers read
 * by ScanNumber. The remaining helpers trim text, strip characters and keep separator-ended code
 * lists. Trailing int parameters are accepted and ignored.
 */
#include "platform/support/TextScan.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/support/CheckedNumber.h"

namespace {

template <class Ch>
bool IsSpace(Ch c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Finds the block after the key; returns false when absent. [begin, end) is the value.
template <class Ch>
bool FindBlock(std::basic_string_view<Ch> text, std::basic_string_view<Ch> key, Ch open, Ch close,
               size_t* begin, size_t* end) {
  // An empty key would match at position 0, so it is refused. Only the first occurrence of the key
  // is looked at.
  if (key.empty()) return false;
  const size_t k = text.find(key);
  if (k == std::basic_string_view<Ch>::npos) return false;
  // Open delimiter 0: the key text itself ends with the value's opening character.
  size_t o = open == Ch(0) ? k + key.size() - 1 : text.find(open, k + key.size());
  if (o == std::basic_string_view<Ch>::npos) return false;
  const bool quoted = open == Ch('"') || (open == Ch(0) && close == Ch('"'));
  // Brace mode counts depth from the opening brace and returns the block with both braces. Braces
  // inside quoted strings do not count, and a backslash there skips the next character. Text that
  // never closes gives false.
  if (open == Ch('{')) {
    int depth = 0;
    bool inString = false;
    for (size_t i = o; i < text.size(); ++i) {
      const Ch c = text[i];
      if (inString) {
        if (c == Ch('\\'))
          ++i;
        else if (c == Ch('"'))
          inString = false;
        continue;
      }
      if (c == Ch('"'))
        inString = true;
      else if (c == open)
        ++depth;
      else if (c == close && --depth == 0) {
        *begin = o;
        *end = i + 1;
        return true;
      }
    }
    return false;
  }
  size_t i = o + 1;
  // A backslash skips the next character, so an escaped close does not end the value; the escapes
  // stay in the result. No closing delimiter gives false.
  if (quoted) {
    for (; i < text.size(); ++i) {
      if (text[i] == Ch('\\')) {
        ++i;
        continue;
      }
      if (text[i] == close) break;
    }
    if (i >= text.size()) return false;
    *begin = o + 1;
    *end = i;
    return true;
  }
  // Plain mode stops at close, '}', ']', a line end or the end of the text, and all of these count
  // as found. Text "a= 12 ;" with key "a", open '=' and close ';' gives "12" once the spaces are
  // trimmed.
  for (; i < text.size(); ++i) {
    const Ch c = text[i];
    if (c == close || c == Ch('}') || c == Ch(']') || c == Ch('\n') || c == Ch('\r')) break;
  }
  size_t b = o + 1, e = i;
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  *begin = b;
  *end = e;
  return true;
}

template <class Ch>
int CopyBlock(const Ch* text, const Ch* key, Ch open, Ch close, Ch* out, size_t outSize) {
  // A missing buffer or an outSize of 0 answers -1 without writing; a missing text, key or block
  // leaves out empty and answers -1.
  if (!out || outSize == 0) return -1;
  out[0] = 0;
  if (!text || !key) return -1;
  std::basic_string_view<Ch> t(text), k(key);
  size_t b, e;
  if (!FindBlock<Ch>(t, k, open, close, &b, &e)) return -1;
  // Longer values are cut to outSize-1 characters; the answer is the number of characters copied.
  size_t n = e - b;
  if (n > outSize - 1) n = outSize - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[b + i];
  out[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

int StrGetTextWithTextBlockA(const char* text, const char* key, char open, char close, char* out,
                             size_t outSize, int) {
  return CopyBlock<char>(text, key, open, close, out, outSize);
}

int StrGetTextWithTextBlock(const wchar_t* text, const wchar_t* key, wchar_t open, wchar_t close,
                            wchar_t* out, size_t outLen, int) {
  return CopyBlock<wchar_t>(text, key, open, close, out, outLen);
}

bool StrGetTextWithTextBlockA(const char* text, const char* key, char open, char close,
                              std::string* out) {
  if (out) out->clear();
  if (!text || !key) return false;
  size_t b, e;
  std::string_view t(text);
  if (!FindBlock<char>(t, key, open, close, &b, &e)) return false;
  // out is cleared first, so a miss leaves it empty; an empty value that is found still answers
  // true.
  if (out) out->assign(text + b, e - b);
  return true;
}

double StrGetNumDoubleWithTextBlockA(const char* text, const char* key, char open, char close,
                                     char* work, size_t workSize, double* out, double def, int) {
  std::string value;
  double result = def;
  // A missing key gives def, but a found value without a number gives 0 through AtoN. work
  // receives the raw value text, cut to fit, or stays empty when the key is missing.
  if (StrGetTextWithTextBlockA(text, key, open, close, &value)) result = AtoN(value.c_str());
  if (work && workSize > 0) {
    size_t n = value.size() < workSize - 1 ? value.size() : workSize - 1;
    std::memcpy(work, value.data(), n);
    work[n] = 0;
  }
  if (out) *out = result;
  return result;
}

int StrGetNumIntWithTextBlockA(const char* text, const char* key, char open, char close, int* out,
                               int def, int) {
  std::string value;
  int result = def;
  if (StrGetTextWithTextBlockA(text, key, open, close, &value)) {
    // When NumberToInt does not accept the number, def is kept.
    if (!NumberToInt(AtoN(value.c_str()), &result)) result = def;
  }
  if (out) *out = result;
  return result;
}

uint8_t StrGetNumByteWithTextBlockA(const char* text, const char* key, char open, char close,
                                    uint8_t* out, uint8_t def, int) {
  std::string value;
  uint8_t result = def;
  if (StrGetTextWithTextBlockA(text, key, open, close, &value)) {
    if (!NumberToInt(AtoN(value.c_str()), &result)) result = def;
  }
  if (out) *out = result;
  return result;
}

// Skips leading whitespace only; a null text answers null.
const char* StrGetCharStartPosA(const char* text, int, int, int) {
  if (!text) return nullptr;
  while (*text && IsSpace(*text)) ++text;
  return text;
}

// A negative length measures the whole string. Otherwise at most length characters are looked at,
// and the terminator goes at the trimmed end.
char* StrTrimRightA(char* text, int length) {
  if (!text) return text;
  size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
  while (n > 0 && IsSpace(text[n - 1])) --n;
  text[n] = 0;
  return text;
}

// memmove is needed because the text moves left over its own leading spaces; the right side is
// trimmed afterwards.
char* StrTrimA0(char* text) {
  if (!text) return text;
  const char* start = StrGetCharStartPosA(text);
  const size_t n = std::strlen(start);
  std::memmove(text, start, n + 1);
  return StrTrimRightA(text);
}

// Removes every character that occurs in chars, compacting the text in place, and answers the new
// length; with no chars the text is unchanged.
int StrReplaceCharOneOfA(char* text, const char* chars, int) {
  if (!text) return 0;
  if (!chars || !*chars) return static_cast<int>(std::strlen(text));
  char* w = text;
  for (const char* r = text; *r; ++r) {
    if (!std::strchr(chars, *r)) *w++ = *r;
  }
  *w = 0;
  return static_cast<int>(w - text);
}

namespace {

// The number at the start of a text (see AtoN); false when it starts with none.
bool ScanNumber(const char* text, double* out) {
  // Builds a clean text for strtod: an optional sign; digits, dropping commas that follow a digit,
  // so "1,234.5" gives 1234.5; a fraction; and an exponent only when digits follow it, so "3e"
  // reads as 3.
  if (!text) return false;
  const char* p = StrGetCharStartPosA(text);
  std::string digits;
  if (*p == '+' || *p == '-') digits += *p++;
  bool any = false;
  for (; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      digits += *p;
      any = true;
    } else if (*p == ',' && any) {
      continue;
    } else {
      break;
    }
  }
  if (*p == '.') {
    digits += *p++;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
      digits += *p;
      any = true;
    }
  }
  // A lone sign or a dot without digits is no number.
  if (!any) return false;
  if ((*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      digits.append(p, q);
      for (; std::isdigit(static_cast<unsigned char>(*q)); ++q) digits += *q;
    }
  }
  *out = std::strtod(digits.c_str(), nullptr);
  return true;
}

}  // namespace

// A null text, or one that starts with no number, reads as 0.
double AtoN(const char* text, int) {
  double value = 0.0;
  return ScanNumber(text, &value) ? value : 0.0;
}

bool TextToNumber(const char* text, double* out) {
  double value = 0.0;
  // Unlike AtoN, rejects results that are not finite, such as an overflowing exponent, and then
  // leaves out untouched.
  if (!ScanNumber(text, &value) || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Appends code and the separator unless code is already an entry, and answers the list length
// either way. The search continues after a hit that is not at an entry start: in list "XAB;" the
// code AB is found inside XAB but is not taken as a match.
size_t StrAppendCodeTo(std::wstring* list, const std::wstring& code, wchar_t separator) {
  if (!list) return 0;
  if (code.empty()) return list->size();
  const std::wstring entry = code + separator;
  // The list's entries each end with the separator: an entry is found at the start or right
  // after a separator.
  for (size_t at = list->find(entry); at != std::wstring::npos; at = list->find(entry, at + 1))
    if (at == 0 || (*list)[at - 1] == separator) return list->size();
  list->append(entry);
  return list->size();
}

// Unlike StrAppendCodeTo, appends without looking for an existing entry.
size_t StrAppendCodeW(std::wstring* list, const wchar_t* code, wchar_t separator, int, int) {
  if (!list) return 0;
  if (code && *code) {
    list->append(code);
    list->push_back(separator);
  }
  return list->size();
}

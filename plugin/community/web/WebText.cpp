/*
 * Implements the shared text helpers of the web requests: printf-style formatting into strings of
 * any length, text replacement, scanning a reply for a key's value, checked number reads and the
 * filling of server-given address templates. ReplyValue is the scanner under ReplyText,
 * ReplyNumber, ReadReplyNumber and ReplyAccepted, so a change in how it finds a key changes every
 * reply read. ReadReplyWhole in the header calls ReadReplyNumber, then NoteReplyProblem, so bad
 * values gather in one problems string that BadReplyText turns into the logged error.
 */
#include "plugin/community/web/WebText.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"
#include "shared/AppRunSetting.h"

// Measures first with a null buffer, then formats into a string of n+1 characters so vsnprintf has
// room for its terminator, and trims that terminator. A format error or empty output (n <= 0)
// returns an empty string.
std::string FormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring call uses up its va_list, so it works on a copy and the second call still gets
  // the original.
  va_copy(copy, args);
  const int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// Tries buffers of 1,024, 4,096, 16,384 and so on wide characters, up to 16,777,216. A fresh
// va_start for each try is needed because the previous vswprintf used up the arguments. If no size
// succeeds, the result is empty.
std::wstring FormatW(const wchar_t* format, ...) {
  // vswprintf cannot measure: grow until it fits.
  for (size_t size = 1024; size <= (1u << 24); size *= 4) {
    std::vector<wchar_t> buffer(size);
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer.data(), size, format, args);
    va_end(args);
    if (n >= 0) return std::wstring(buffer.data(), static_cast<size_t>(n));
  }
  return std::wstring();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty search text is returned unchanged, because find("") would match at every position and
  // never end. Each search starts again after the inserted text, so a replacement that contains
  // the search text is not replaced again: "aa" with "a" to "aa" gives "aaaa".
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// First reads the key's value with a comma as its end. If that text starts with a quote, it reads
// the value again between quotes, so a quoted value is taken as a whole.
bool ReplyValue(const char* reply, const char* key, std::string* out) {
  if (!reply) return false;
  const std::string keyText = std::string("\"") + key + "\":";
  std::string bare;
  if (!StrGetTextWithTextBlockA(reply, keyText.c_str(), 0, ',', &bare)) return false;
  if (!bare.empty() && bare[0] == '"') {
    return StrGetTextWithTextBlockA(reply, keyText.c_str(), '"', '"', out);
  }
  *out = bare;
  return true;
}

std::string ReplyText(const char* reply, const char* key) {
  std::string value;
  ReplyValue(reply, key, &value);
  return value;
}

// AtoN is not checked, so any text counts as a number. ReadReplyNumber is the checked form.
bool ReplyNumber(const char* reply, const char* key, double* out) {
  std::string value;
  if (!ReplyValue(reply, key, &value)) return false;
  *out = AtoN(value.c_str());
  return true;
}

ReplyRead ReadReplyNumber(const char* reply, const char* key, double low, double high, double* out,
                          std::string* problems) {
  std::string text;
  // An empty value or a literal null counts as absent, not as bad.
  if (!ReplyValue(reply, key, &text) || text.empty() || text == "null") return ReplyRead::Absent;
  double value = 0;
  // The whole text must be the number: "12abc" is no number either.
  const size_t end = text.find_last_not_of(" \t\r\n");
  const char last = end == std::string::npos ? '\0' : text[end];
  const bool numeric =
      TextToNumber(text.c_str(), &value) && ((last >= '0' && last <= '9') || last == '.');
  if (numeric) {
    const double whole = std::trunc(value);
    // A value also passes when its truncation falls in the range. With low 0 and high 10, "10.7"
    // is Ok and *out keeps 10.7; ReadReplyWhole truncates it later.
    if ((value >= low && value <= high) || (whole >= low && whole <= high)) {
      *out = value;
      return ReplyRead::Ok;
    }
  }
  NoteReplyProblem(key, text, problems);
  return ReplyRead::Bad;
}

void NoteReplyProblem(const char* key, const std::string& text, std::string* problems) {
  if (!problems) return;
  if (!problems->empty()) *problems += ", ";
  *problems += std::string("\"") + key + "\":" + text.substr(0, 40);
}

std::string BadReplyText(const char* script, const std::string& problems) {
  return std::string("Bad reply from the web server (") + script +
         "): number out of range or malformed: " + problems;
}

// An absent value and a bad value both give def. A bad value is also noted in *problems.
int ReplyInt(const char* reply, const char* key, int def, std::string* problems) {
  int value = def;
  return ReadReplyWhole(reply, key, &value, problems) == ReplyRead::Ok ? value : def;
}

// A missing, empty or non-numeric "err" is never accepted. The value must parse to 0 and contain a
// digit, so "err":"" and "err":"x" both fail.
bool ReplyAccepted(const char* reply, int httpStatus) {
  std::string err;
  if (!reply || httpStatus != 200 || !ReplyValue(reply, "err", &err) || err.empty()) return false;
  return AtoN(err.c_str()) == 0 && err.find_first_of("0123456789") != std::string::npos;
}

bool IsWebAddress(const std::string& url) {
  auto startsWith = [&url](const char* scheme) {
    size_t i = 0;
    for (; scheme[i]; ++i) {
      if (i >= url.size() || tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return url.size() > i && url[i] != '/' && url.find_first_of(" \t\r\n") == std::string::npos;
  };
  return startsWith("http://") || startsWith("https://");
}

// A wide address is converted to UTF-8 and then checked the same way.
bool IsWebAddress(const std::wstring& url) { return IsWebAddress(WideToUtf8(url)); }

// next counts the placeholders used. Placeholders after the second still count but add nothing.
// For example, "a%sb%hs%d" with "X" and "Y" gives "aXbY%d": "%d" is kept as text.
std::string FillAddressTemplate(const std::string& pattern, const std::string& first,
                                const std::string& second) {
  const std::string* values[2] = {&first, &second};
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    if (pattern.compare(i, 2, "%%") == 0) {
      out += '%';
      ++i;
      continue;
    }
    size_t length = 0;
    if (pattern.compare(i, 2, "%s") == 0)
      length = 2;
    else if (pattern.compare(i, 3, "%hs") == 0 || pattern.compare(i, 3, "%ls") == 0)
      length = 3;
    if (length == 0) {
      out += '%';
      continue;
    }
    if (next < 2) out += *values[next];
    ++next;
    // Jumps over the rest of the placeholder; the loop's ++i then moves past its last character.
    i += length - 1;
  }
  return out;
}

// Builds the URL in a 2,048-character stack buffer and returns it as a std::string.
std::string MakeScriptUrl(const app_run_setting_s& run, const wchar_t* path) {
  char url[2048];
  StrMakeScriptApiUrl(url, sizeof url, run.szWebApiBase, path, run.byWebApiFlag);
  return url;
}

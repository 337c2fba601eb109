/*
 * Formats std::strings printf-style. StrPrintf measures the text with a copy of the arguments and
 * then writes it. The date key and the order-quantity text are both built through it.
 */
#include "plugin/view/engine/text/TextFormat.h"

#include <cstdarg>
#include <cstdio>

std::string StrPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A null buffer of size 0 makes vsnprintf only count. The arguments are copied because a va_list
  // is spent once read.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    // One extra byte holds the NUL vsnprintf writes; the resize after drops it. An empty or failed
    // format answers an empty string.
    out.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}

std::string FormatDateKey(const SYSTEMTIME& time) {
  return StrPrintf("%04d%02d%02d", time.wYear, time.wMonth, time.wDay);
}

std::string OrderQuantityText(double quantity, bool coin, const char* shareUnit) {
  if (!coin) return StrPrintf("%.0f%s", quantity, shareUnit ? shareUnit : "");
  // Eight decimals, then trailing zeros and a bare point are cut: 0.10000000 gives "0.1",
  // 3.00000000 gives "3".
  std::string text = StrPrintf("%.8f", quantity);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

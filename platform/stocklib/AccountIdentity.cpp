#include "platform/stocklib/AccountIdentity.h"

#include <cinttypes>
#include <cstdio>
#include <cwctype>

#include "platform/support/TextConv.h"
#include "shared/StockRecords.h"

namespace {

bool IsSeparator(wchar_t c) {
  // Blanks (the ideographic space too) and the hyphens and dashes an input method may give.
  return std::iswspace(static_cast<wint_t>(c)) || c == L'-' || c == 0x3000 ||
         (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFE63 || c == 0xFF0D;
}

}  // namespace

std::string AccountNumberForm(const std::string& typed) {
  const std::wstring wide = Utf8ToWide(typed);
  std::wstring kept;
  for (const wchar_t c : wide)
    if (!IsSeparator(c)) kept += c;
  return WideToUtf8(kept);
}

std::string AppKeyDigest(const std::string& appKey) {
  if (appKey.empty()) return {};
  // FNV-1a, 64 bits: tells keys apart without carrying the key into records or stored keys.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : appKey) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "#%016" PRIx64, hash);
  return text;
}

AccountIdentity_s AccountIdentityOf(const std::string& number, const std::string& appKey) {
  return {AccountNumberForm(number), AppKeyDigest(appKey)};
}

bool SameAccount(const AccountIdentity_s& a, const AccountIdentity_s& b) {
  const bool numbers = !a.number.empty() && !b.number.empty();
  const bool keys = !a.keys.empty() && !b.keys.empty();
  if (!numbers && !keys) return false;
  return (!numbers || a.number == b.number) && (!keys || a.keys == b.keys);
}

AccountIdentity_s HoldingAccount(const StockTrade_s& holding) {
  return {holding.account_number, holding.account_keys};
}

std::string AccountLogText(const AccountIdentity_s& account, const std::string& noNumber) {
  return account.number.empty() ? noNumber : account.number;
}

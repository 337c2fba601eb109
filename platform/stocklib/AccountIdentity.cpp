/*
 * Identifies a stock account by its typed number with separators removed, by a digest of its app
 * key and by a broker id, where broker 0 matches any broker. ResolvedAccount fills in the number
 * of an account known only by its key from a list of numbered accounts. SameAccount compares two
 * identities by number first and then by key digest.
 */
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

// "123-45 678" becomes "12345678"; converting to wide text lets a multibyte dash be matched as one
// character.
std::string AccountNumberForm(const std::string& typed) {
  const std::wstring wide = Utf8ToWide(typed);
  std::wstring kept;
  for (const wchar_t c : wide)
    if (!IsSeparator(c)) kept += c;
  return WideToUtf8(kept);
}

std::string AppKeyDigest(const std::string& appKey) {
  // An empty key gives an empty digest, which SameAccount and ResolvedAccount treat as having no
  // key.
  if (appKey.empty()) return {};
  // FNV-1a, 64 bits: tells keys apart without carrying the key into records or stored keys.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : appKey) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[24];
  // A '#' followed by 16 hex digits is 17 characters, which with the terminator fits the 24-byte
  // buffer.
  std::snprintf(text, sizeof text, "#%016" PRIx64, hash);
  return text;
}

AccountIdentity_s AccountIdentityOf(uint8_t broker, const std::string& number,
                                    const std::string& appKey) {
  return {AccountNumberForm(number), AppKeyDigest(appKey), broker};
}

AccountIdentity_s ResolvedAccount(const AccountIdentity_s& account,
                                  const std::vector<AccountIdentity_s>& numbered) {
  // An account that already has a number, or has no key to match on, is returned unchanged.
  if (!account.number.empty() || account.keys.empty()) return account;
  // The first numbered account with the same key digest wins. Broker 0 on either side matches any
  // broker, and a resolved broker of 0 takes the typed account's broker.
  for (const AccountIdentity_s& typed : numbered)
    if (!typed.number.empty() && typed.keys == account.keys &&
        (typed.broker == 0 || account.broker == 0 || typed.broker == account.broker)) {
      AccountIdentity_s resolved = account;
      resolved.number = typed.number;
      if (resolved.broker == 0) resolved.broker = typed.broker;
      return resolved;
    }
  return account;
}

bool SameAccount(const AccountIdentity_s& a, const AccountIdentity_s& b) {
  // Known brokers that differ never match. When both numbers are present they decide alone, so
  // equal keys with different numbers are different accounts.
  if (a.broker != 0 && b.broker != 0 && a.broker != b.broker) return false;
  if (!a.number.empty() && !b.number.empty()) return a.number == b.number;
  if (!a.keys.empty() && !b.keys.empty()) return a.keys == b.keys;
  // With neither two numbers nor two keys to compare, the accounts count as different.
  return false;
}

AccountIdentity_s HoldingAccount(const StockTrade_s& holding) {
  return {holding.account_number, holding.account_keys, static_cast<uint8_t>(holding.broker_id)};
}

std::string AccountLogText(const AccountIdentity_s& account, const std::string& noNumber) {
  // noNumber is returned for an account known only by its key.
  return account.number.empty() ? noNumber : account.number;
}

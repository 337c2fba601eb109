#pragma once
// Who an account is, in the one form every match of a record, an open order or an agent to an
// account uses. An account is its number at the broker, compared without the spaces and hyphens
// a user may type into it ("2222-0002" is "22220002"), and the keys its agent logs in with: a
// broker answers a key with that key's account, whatever number the slot names, so a slot given
// other keys stands for another account, and a slot without a number is known by its keys alone.
// The keys are kept as a digest, never as the key itself.

#include <string>

struct StockTrade_s;

struct AccountIdentity_s {
  std::string number;  // AccountNumberForm of the number; empty when not known
  std::string keys;    // AppKeyDigest of the app key; empty when not known
  bool Known() const { return !number.empty() || !keys.empty(); }
};

// The number as accounts are compared and filed: without blanks and hyphens (ASCII or wide).
std::string AccountNumberForm(const std::string& typed);
// A digest of an app key ("" for none).
std::string AppKeyDigest(const std::string& appKey);
// The identity of an account typed as `number` whose agent logs in with `appKey`.
AccountIdentity_s AccountIdentityOf(const std::string& number, const std::string& appKey);
// Whether two identities name one account: each part both know is the same, and they know at
// least one part in common. No number and no keys is no match: an identity that knows nothing
// is nobody's.
bool SameAccount(const AccountIdentity_s& a, const AccountIdentity_s& b);
// The account a holding's read named.
AccountIdentity_s HoldingAccount(const StockTrade_s& holding);
// The account as a log line names it: its number, else `noNumber`.
std::string AccountLogText(const AccountIdentity_s& account, const std::string& noNumber);

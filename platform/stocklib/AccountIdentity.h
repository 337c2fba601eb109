#pragma once
// Who an account is, in the one form every match of a record, an open order or an agent to an
// account uses. An account is its broker and the number the user typed, compared without the
// spaces and hyphens a user may type into it ("2222-0002" is "22220002"). A broker may issue
// more than one key pair for one account, and issues new ones: two slots with one number at one
// broker are one account whatever keys each holds. A slot without a number is known by its keys
// (ResolvedAccount): the keys of a slot that has a number, or of the signed-in account, make it
// that account; keys no numbered slot holds make it the account of those keys alone; a slot with
// neither number nor keys is nobody's. The keys are kept as a digest, never as the key itself.

#include <cstdint>
#include <string>
#include <vector>

struct StockTrade_s;

struct AccountIdentity_s {
  std::string number;  // AccountNumberForm of the number; empty when not known
  std::string keys;    // AppKeyDigest of the app key; empty when not known
  uint8_t broker = 0;  // the broker id; 0 when not known
  bool Known() const { return !number.empty() || !keys.empty(); }
};

// The number as accounts are compared and filed: without blanks and hyphens (ASCII or wide).
std::string AccountNumberForm(const std::string& typed);
// A digest of an app key ("" for none).
std::string AppKeyDigest(const std::string& appKey);
// The identity of an account at `broker` typed as `number` whose agent logs in with `appKey`.
AccountIdentity_s AccountIdentityOf(uint8_t broker, const std::string& number,
                                    const std::string& appKey);
// The account `account` stands for among the accounts the user typed a number for (`numbered`:
// the settings' slots and the signed-in account): itself when it has a number; without one, the
// numbered account of its broker that holds the same keys, else its keys alone.
AccountIdentity_s ResolvedAccount(const AccountIdentity_s& account,
                                  const std::vector<AccountIdentity_s>& numbered);
// Whether two identities name one account: not when both know their broker and the brokers
// differ; else the numbers decide when both know one, else the keys when both know them. No
// part in common is no match: an identity that knows nothing is nobody's.
bool SameAccount(const AccountIdentity_s& a, const AccountIdentity_s& b);
// The account a holding's read named.
AccountIdentity_s HoldingAccount(const StockTrade_s& holding);
// The account as a log line names it: its number, else `noNumber`.
std::string AccountLogText(const AccountIdentity_s& account, const std::string& noNumber);

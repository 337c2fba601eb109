#pragma once
// The accounts the brokers reported and what the account passes noted of each.
//
// The account records live in the agents; the map points at them, and the agents' deposit and
// balance replies are merged into it through the engine's merge step. The map and the notes
// are therefore read and changed only under the view lock (the lock that also guards the
// holdings the records are summed from): every member below expects the caller to hold it.
// What another thread needs of them it gets as a copy (labels, keys, the summary snapshot).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/StockRecords.h"

class CAccountBook {
 public:
  // What the account passes noted of one account (by the owning agent's key): failed deposit
  // queries in a row and the broker's last refusal.
  struct Status_s {
    int32_t errors = 0;
    std::wstring message;
  };

  // The map the agents fill (handed to them when they are made).
  GroupInfoMap& Map() { return m_accounts; }
  const GroupInfoMap& Map() const { return m_accounts; }
  bool Empty() const { return m_accounts.empty(); }
  // The account of a number compared case-insensitively; null for a null or empty number.
  group_info_s* Find(const wchar_t* accountNo) const;
  // The labels in the map's order.
  std::vector<std::wstring> Labels() const;
  // The key of the map's first account; false without one.
  bool FirstKey(uint32_t* key) const;
  // Forgets every account (the records are the agents': nothing is freed); answers how many.
  int Clear();
  // Forgets the accounts whose record `gone` answers true for (nothing is freed); answers how
  // many.
  int Forget(const std::function<bool(const group_info_s*)>& gone);

  // A deposit query of the agent with `agentKey` answered: a read clears its failures and
  // the refusal, a failure counts one more and keeps the broker's word.
  void NoteDeposit(uint32_t agentKey, bool read, const std::wstring& refusal);
  // The notes of the agent's account; a default (no failures) when none were taken.
  Status_s StatusOf(uint32_t agentKey) const;

  // Account passwords (stored narrow). SetPassword answers 1 when the account exists;
  // SetPasswordForAll answers the accounts in the map.
  int SetPassword(const wchar_t* accountNo, const std::string& password);
  int SetPasswordForAll(const std::string& password);

  // Account passwords kept between runs, by account number (what the encrypted store holds).
  // The passwords a keep stores: the kept ones, with every loaded account's own over them.
  std::map<std::wstring, std::string> PasswordsToKeep() const;
  void SetKeptPasswords(std::map<std::wstring, std::string> kept) { m_kept = std::move(kept); }
  size_t KeptPasswordCount() const { return m_kept.size(); }
  // Gives every account without a password the kept one of its number; answers how many got one.
  int ApplyKeptPasswords();

 private:
  GroupInfoMap m_accounts;
  std::map<uint32_t, Status_s> m_status;
  std::map<std::wstring, std::string> m_kept;
};

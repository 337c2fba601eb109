#pragma once
// The account pass: the deposit and balance queries through every agent, the merge step the
// agents bring their replies in with, the held-stock maps rebuilt from the holdings, the
// per-holding stop and step levels, the split-order base amount and the account passwords.
//
// Who changes what: the account worker runs the pass; the agents merge their replies through
// MergeUnderViewLock; the window thread sets the split-order base and the passwords. It owns no
// state of its own: the holdings, the accounts, the configuration and the rule state it works
// on are the engine's, under the engine's view lock.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/stocklib/AccountIdentity.h"
#include "shared/StockRecords.h"

class CPelomarEngine;
class CStockAgentBase;

class CAccountPass {
 public:
  // `engine` owns this part and outlives it.
  explicit CAccountPass(CPelomarEngine& engine) : m_engine(engine) {}
  CAccountPass(const CAccountPass&) = delete;
  CAccountPass& operator=(const CAccountPass&) = delete;

  // Deposits and balances through every agent; answers the holdings all QueryBalance calls
  // returned; *outTotal takes K + U + C. The worker chain runs it through the engine's
  // QueryAccountsAndBalances.
  int QueryAccountsAndBalances(CURL* curl, int accountSwitch, uint32_t* outTotal, int popupSwitch);
  // Refills the held maps (1, 2, 9, 10) from the holdings of quantity above 0; answers the
  // stocks inserted.
  int RebuildHeldStockLists(HoldingMap* holdings, int clear);
  // Stop, step and sell-rate levels of one holding (see Accounts.cpp).
  void ApplyHoldingLevels(StockTrade_s* holding, int rowKind, double sellRate, double stepValue,
                          double secondStep, int switchA, int switchB, int switchC, int update);
  void ApplyAllHoldingLevels(int switchA, int switchB, int switchC, int update);
  // The split-order base amount (10,000-won units): `units` clamped to -50..1000 is kept by
  // the rule part and, with its won amount, stored in the options; answers 1 when the options
  // were marked changed.
  int SetSplitOrderBaseAmount(int units, int changed);
  int SplitOrderBase() const;
  // Account passwords (stored narrow); see Accounts.cpp.
  int SetAccountPassword(const wchar_t* accountNo, const wchar_t* password, int autoLogin,
                         int savePassword);
  int SetPasswordForAllAccounts(const wchar_t* password);
  // Account passwords kept between runs (the account-password dialog's save-password choice):
  // sealed under the installation secret in the plug-in database's encrypted records, as the
  // stored login is. Keep(true) seals the passwords of the accounts that have one, together
  // with the kept ones of accounts not loaded now; Keep(false) forgets them all. 1 when
  // stored, 0 when the store failed (nothing kept changes then).
  int KeepAccountPasswords(bool keep);
  // Reads the kept passwords (start-up, once the database is open); answers how many.
  int LoadKeptAccountPasswords();
  bool AccountPasswordsKept();
  // Gives every account without a password the kept one of its number (after an account
  // pass); answers how many got one.
  int ApplyKeptAccountPasswords();
  // The merge step every agent brings its replies into the maps with (set when the agent is
  // made): `merge` runs under the view lock, and holdings it dropped leave the order queue in
  // the same step.
  void MergeUnderViewLock(const std::function<void()>& merge);
  // The record an agent files its balance of `market` under (and its holdings of that market
  // point at): its own market's in the first record; the overseas balance of a domestic
  // securities agent in its second.
  static group_info_s& BalanceRecord(CStockAgentBase& agent, uint8_t market);
  // Frees the holdings that point at no account record and whose account key names no agent
  // (their agent went with a market switch or a log-in and was not made again), taking them
  // out of the order queue first; and moves each holding whose agent now stands for another
  // account than the one its read named to an agent of its own account (RefileHolding). Answers
  // how many left their agent. Call only while no other thread keeps a holding it took from the
  // map outside the view lock (the account worker, or the workers suspended).
  int DropHoldingsWithoutAgent();
  // Frees the shares of `market` (domestic or overseas) filed under an agent that is not among
  // `readers` (the agents that read their account's shares of that market in this pass) when a
  // reader of the same broker and account holds the same share; answers how many. A share's account
  // is the number its read named, else the one its agent knows, else the one the agent's
  // configuration slot stores; with none of them it stays. A share the reader made in this pass
  // takes the freed copy's row settings (the user's switches, stop-loss and step settings) and its
  // last sale's time gate. The same call rules as above.
  int DropStaleCopies(const std::vector<std::pair<uint32_t, CStockAgentBase*>>& agents,
                      const std::set<uint32_t>& readers, uint8_t market);
  // The balance callback handed to QueryBalance (context: the engine). With flag 0x100 a code
  // missing from the master list is added as a market-1 record. Always 0.
  static int OnBalanceStockFound(void* context, int recordIndex, int marketKind, uint32_t flags,
                                 const wchar_t* code, const wchar_t* name, uint8_t letter,
                                 double price, double price2, double value3, double holdingIndex,
                                 int int1, int int2, int int3, void* scratch);

  // A balance read of the last account pass that named every holding of its side: the reading
  // agent's broker and key, the account it stood for and the market it read. Only such a read
  // shows an account's shares gone.
  struct CompleteRead_s {
    uint8_t brokerId = 0;
    uint32_t agentKey = 0;
    AccountIdentity_s account;
    uint8_t market = 0;
  };
  // The complete reads of the last QueryAccountsAndBalances (the account worker's).
  const std::vector<CompleteRead_s>& CompleteReads() const { return m_completeReads; }
  // Whether the agent of this key read every holding of its account in `market` in the last
  // pass.
  bool ReadWhole(uint32_t agentKey, uint8_t market) const;

  // What the account passes and the trading tick tell each other.
  // The user's new-buy auto-sell switch (check 2239): 1 puts a stock newly entering the
  // balance after an agent's first pass under automatic trading. Read by the account worker.
  std::atomic<int> m_newHoldingAutoTrade{0};
  // Set by the account worker when a pass changed the holdings; the tick takes it.
  std::atomic<int> m_accountRefresh{0};
  // Set after every account pass; the tick hands the account summary over.
  std::atomic<int> m_accountSummaryDue{0};
  // The tick of the last account query.
  std::atomic<uint32_t> m_lastAccountQueryTick{0};

 private:
  // Frees, under the view lock, the holdings `drop` answers true for (it sees the whole map),
  // out of the order queue first; answers how many.
  int DropHoldingsWhere(
      const std::function<bool(const StockTrade_s&, const OwningHoldingMap&)>& drop);
  // Tells each agent that logs in without a number the account its keys stand for among the
  // accounts the user typed a number for (CStockAgentBase::ResolveAccountOfKeys): its reads are
  // filed under that number.
  void ResolveAgentsAccounts(const std::vector<std::pair<uint32_t, CStockAgentBase*>>& agents);
  // Takes out of the holdings map every holding whose agent knows its account's number and it
  // is not the one the holding's read named, and refiles each; answers how many.
  int RefileHoldingsOfOtherAccounts(
      const std::vector<std::pair<uint32_t, CStockAgentBase*>>& agents);
  // A holding out of the holdings map (its agent stands for another account now) goes, under
  // the view lock, to the agent that stands for its own account (its number, else the one its
  // configuration slot stores; of its broker, reading its market, one logged in first): filed
  // under that agent's key whole, with what the user set on it and its sale in flight, when the
  // agent lists no copy of it; else that copy stays and takes the row settings when a read made
  // it just now. Freed when no agent stands for its account. Out of the order queue first.
  // `slots`: the accounts the configuration's slots stand for, by agent key.
  void RefileHolding(StockTrade_s* holding,
                     const std::vector<std::pair<uint32_t, CStockAgentBase*>>& agents,
                     const std::map<uint32_t, AccountIdentity_s>& slots);
  // Notes, under the view lock, a holding freed because no agent stands for its account;
  // LogFreedHoldings logs each noted (its code, account and shares, in the interface's
  // language), outside the lock.
  void NoteFreedHolding(const StockTrade_s& holding);
  void LogFreedHoldings();

  CPelomarEngine& m_engine;
  // The holdings freed since the last LogFreedHoldings (under the view lock).
  struct FreedHolding_s {
    std::string code;
    AccountIdentity_s account;
    double quantity = 0;
    bool coin = false;  // the quantity is in coins
  };
  std::vector<FreedHolding_s> m_freedHoldings;
  // Written and read by the account worker only.
  std::vector<CompleteRead_s> m_completeReads;
};

#pragma once
// The broker sessions' own state: the agents by key and the roles some of them play, the
// instance numbers handed out per broker, the token renewals that failed, the user login's
// credentials and the session switches (agents being replaced, a log-out or a market switch
// running).
//
// Who changes what: only this class writes the agent map, the roles and the instance numbers,
// under its own lock, which is never held over a request or an agent's destruction. Readers
// (the tick, the workers, the windows, a login's network step) get copies: the roles as one
// whole record, the agents as a list of keys and pointers taken at once. An agent itself is
// freed only by FreeAll, which the engine calls while the workers are suspended and the tick
// keeps off the agents, so a pointer in a copy stays valid for the pass that took it. The failed
// renewals are written by the account worker and read by the tick, under their own lock. The
// credentials are an immutable copy: a change replaces it whole, and a reader keeps the copy it
// took however often it is replaced meanwhile. The switches are atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/support/Published.h"

class CStockAgentBase;

// Agent pointers kept by role; none owned, all point into the agent map (a role whose agent is
// freed is emptied with it).
struct AgentRoles_s {
  CStockAgentBase* primary = nullptr;       // set by the user login
  CStockAgentBase* marketData = nullptr;    // set by the user login
  CStockAgentBase* currentLogin = nullptr;  // the one the last market switch logged in
  CStockAgentBase* defaultDomestic = nullptr;
  CStockAgentBase* data = nullptr;
  CStockAgentBase* overseas = nullptr;
  CStockAgentBase* firstCoin = nullptr;      // first logged-in coin agent
  CStockAgentBase* firstOverseas = nullptr;  // first logged-in overseas agent
};

// Whether a stock broker's agent also reads its account's overseas balance and quotes: every
// stock broker's but Kiwoom's; a coin exchange's never.
bool ServesOverseasStocks(const CStockAgentBase& agent);

// One of the roles above.
enum class AgentRole {
  kPrimary,
  kMarketData,
  kCurrentLogin,
  kDefaultDomestic,
  kData,
  kOverseas,
  kFirstCoin,
  kFirstOverseas,
};

// The account, key and secret the user signed in with, and the broker they belong to: an
// overseas slot of that broker without keys of its own logs in with them at a market switch.
struct LoginCredentials_s {
  std::wstring account;
  std::wstring key;
  std::wstring secret;
  uint8_t brokerId = 0;
};

class CAgentSessions {
 public:
  using AgentMap = std::map<uint32_t, std::unique_ptr<CStockAgentBase>>;

  CAgentSessions();
  ~CAgentSessions();
  CAgentSessions(const CAgentSessions&) = delete;
  CAgentSessions& operator=(const CAgentSessions&) = delete;

  // --- Agents (key = market kind << 16 | broker id << 8 | instance) ---
  static uint32_t MakeKey(uint8_t marketKind, uint8_t brokerId, uint8_t instance);
  CStockAgentBase* Find(uint32_t key) const;
  // The first agent in key order whose own market kind is `marketKind`, or null.
  CStockAgentBase* FindByMarket(uint8_t marketKind) const;
  // True while `agent` is one of the map's agents (a role may point at one freed since).
  bool Holds(const CStockAgentBase* agent) const;
  // Takes the agent under `key` (an agent already there is kept and `agent` is dropped);
  // answers the one held. Make the agent ready before: other threads may use it at once.
  CStockAgentBase* Add(uint32_t key, std::unique_ptr<CStockAgentBase> agent);
  // Frees every agent in key order, forgets every role, the failed renewals and the signed-in
  // account's credentials (the user they stood for is gone with the agents); answers the number
  // of map entries visited. Call only while no worker uses an agent: the agents are destroyed
  // after the lock is let go.
  int FreeAll();
  // Frees the agents `drop` answers true for (in key order), empties every role that points at
  // one of them and forgets their failed renewals; the other agents, their roles and the
  // instance numbers stay. Answers the number freed. Call only while no worker uses an agent:
  // the agents are destroyed after the lock is let go.
  int FreeWhere(const std::function<bool(const CStockAgentBase&)>& drop);
  // The agents in key order, copied at once. The pointers stay valid until FreeAll.
  using AgentList = std::vector<std::pair<uint32_t, CStockAgentBase*>>;
  AgentList Agents() const;

  // --- Roles and instance numbers ---
  // A copy of every role, taken at once.
  AgentRoles_s Roles() const;
  CStockAgentBase* Role(AgentRole role) const;
  void SetRole(AgentRole role, CStockAgentBase* agent);
  // Sets the role only while it points at no agent; answers whether it was set.
  bool SetRoleIfEmpty(AgentRole role, CStockAgentBase* agent);
  // The user login's agent: the primary, market-data and current-login agent. The account, key
  // and secret it logged in with (and its broker) become the signed-in account's credentials,
  // which no later role change replaces; null forgets them.
  void SetUserLoginAgent(CStockAgentBase* agent);
  // Makes the agent the default of its market: 1 domestic (default domestic, data, market
  // data and current login), 2 overseas (overseas and first overseas), 5 crypto (first coin).
  // Another market kind changes nothing.
  void SetMarketDefault(int marketKind, CStockAgentBase* agent);
  // Clears the domestic, overseas and first coin agents.
  void ClearMarketDefaults();
  // The broker's next instance number (1 for its first agent).
  int32_t NextInstance(uint8_t brokerId);
  void ClearInstances();

  // --- Failed token renewals, by agent key ---
  struct TokenRetry_s {
    int failures = 0;
    uint64_t nextTry = 0;  // the 64-bit tick of the next try
    // The agent has not logged in since it was made: the tries are its slot's log-in, not the
    // renewal of a token it held.
    bool loggingIn = false;
  };
  // How long an agent waits after its `failures`-th failed renewal in a row: 5 s, doubling
  // with every further failure, at most 5 minutes.
  static constexpr uint64_t kRetryFirstMs = 5000;
  static constexpr uint64_t kRetryMaxMs = 300000;
  static uint64_t RetryDelayMs(int failures);
  // A copy of every agent's retry state, taken at once.
  std::map<uint32_t, TokenRetry_s> Retries() const;
  // The failed renewals in a row of the agent (0 while its token is live).
  int Failures(uint32_t key) const;
  // Counts one more failure at tick `now` and schedules the next try; answers the new state.
  TokenRetry_s NoteRenewalFailed(uint32_t key, uint64_t now);
  // The same for a slot's log-in that failed: its tries are log-in tries until one passes.
  TokenRetry_s NoteLoginFailed(uint32_t key, uint64_t now);
  // Counts one more failed try of an agent whose tries are on; false (nothing counted) when they
  // have ended since the try began.
  bool NoteTryFailed(uint32_t key, uint64_t now, TokenRetry_s* state);
  // Forgets the agent's failures (its tries end); answers how many there were.
  int NoteRenewed(uint32_t key);
  // True while the agent lost its token in a renewal and waits for its next try: it still holds
  // its account. An agent whose slot is still trying to log in holds none yet.
  bool RenewalPending(uint32_t key) const;
  void ClearRetries();
  // True when an agent with a live token (not one waiting to retry a failed renewal) has
  // `dueMs` or less left at tick `now`. Reads the agents: not while they are replaced.
  bool LiveTokenDue(uint64_t now, int64_t dueMs) const;

  // --- The user login's credentials (an immutable copy; a change replaces it whole) ---
  void SetLoginCredentials(LoginCredentials_s credentials);
  std::shared_ptr<const LoginCredentials_s> LoginCredentials() const { return m_login.Get(); }
  void SetAutoLoginOn(bool on) { m_autoLoginOn.store(on); }
  bool AutoLoginOn() const { return m_autoLoginOn.load(); }

  // --- Session switches ---
  // A login or log-out replaces or logs out the agents: the tick keeps off the map meanwhile.
  void SetReplacing(bool on) { m_replacing.store(on ? 1 : 0); }
  bool Replacing() const { return m_replacing.load() != 0; }
  // One log-out and one market switch at a time: Begin answers false while one runs.
  bool BeginLogout() { return m_logoutRunning.exchange(1) == 0; }
  void EndLogout() { m_logoutRunning.store(0); }
  bool LogoutRunning() const { return m_logoutRunning.load() != 0; }
  bool BeginMarketSwitch() { return m_marketSwitching.exchange(1) == 0; }
  void EndMarketSwitch() { m_marketSwitching.store(0); }
  bool MarketSwitching() const { return m_marketSwitching.load() != 0; }

 private:
  static CStockAgentBase* AgentRoles_s::*RoleMember(AgentRole role);
  TokenRetry_s NoteFailure(uint32_t key, uint64_t now, bool loggingIn);

  mutable std::mutex m_agentLock;
  AgentMap m_agents;                            // under m_agentLock
  AgentRoles_s m_roles;                         // under m_agentLock
  std::map<uint8_t, int32_t> m_instanceCounts;  // under m_agentLock
  mutable std::mutex m_retryLock;
  std::map<uint32_t, TokenRetry_s> m_retries;  // under m_retryLock
  orv::Published<LoginCredentials_s> m_login;
  std::atomic<bool> m_autoLoginOn{false};
  std::atomic<int> m_replacing{0};
  std::atomic<int> m_logoutRunning{0};
  std::atomic<int> m_marketSwitching{0};
};

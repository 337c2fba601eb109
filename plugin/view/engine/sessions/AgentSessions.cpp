// The broker sessions' own state (see AgentSessions.h).

#include "plugin/view/engine/sessions/AgentSessions.h"

#include <utility>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"

namespace {
constexpr uint8_t kKiwoomBrokerId = 1;
constexpr int32_t kCoinAgentKind = 9;

// One more failed try: the next waits 5 s, doubling with each failure in a row.
void CountFailure(CAgentSessions::TokenRetry_s& retry, uint64_t now) {
  // failures starts at 0 in a new entry, so the first call schedules the first delay: at now 1000
  // it gives failures 1 and nextTry 6000.
  ++retry.failures;
  retry.nextTry = now + CAgentSessions::RetryDelayMs(retry.failures);
}
}  // namespace

bool ServesOverseasStocks(const CStockAgentBase& agent) {
  // A coin agent never serves overseas stocks, whatever its broker; a stock agent does unless its
  // broker id is the one excluded here.
  return agent.m_marketKind != kCoinAgentKind && agent.m_brokerId != kKiwoomBrokerId;
}

CAgentSessions::CAgentSessions() = default;
CAgentSessions::~CAgentSessions() = default;

uint32_t CAgentSessions::MakeKey(uint8_t marketKind, uint8_t brokerId, uint8_t instance) {
  // Each part fills its own byte, so key order groups by market kind, then broker, then instance:
  // market kind 2, broker 1, instance 3 give 131072 + 256 + 3 = 131331.
  return (static_cast<uint32_t>(marketKind) << 16) | (static_cast<uint32_t>(brokerId) << 8) |
         instance;
}

CStockAgentBase* CAgentSessions::Find(uint32_t key) const {
  std::lock_guard<std::mutex> lock(m_agentLock);
  auto it = m_agents.find(key);
  return it == m_agents.end() ? nullptr : it->second.get();
}

CStockAgentBase* CAgentSessions::FindByMarket(uint8_t marketKind) const {
  std::lock_guard<std::mutex> lock(m_agentLock);
  // A linear scan in key order; null entries are passed over, and the agent's own market kind is
  // compared, not the key's top byte.
  for (const auto& entry : m_agents)
    if (entry.second && entry.second->m_marketKind == marketKind) return entry.second.get();
  return nullptr;
}

bool CAgentSessions::Holds(const CStockAgentBase* agent) const {
  if (!agent) return false;
  std::lock_guard<std::mutex> lock(m_agentLock);
  // Compares addresses only, so a stale role pointer can be checked without reading the agent it
  // points at.
  for (const auto& entry : m_agents)
    if (entry.second.get() == agent) return true;
  return false;
}

CStockAgentBase* CAgentSessions::Add(uint32_t key, std::unique_ptr<CStockAgentBase> agent) {
  // Declared outside the locked block, so a rejected duplicate is destroyed on return, after the
  // lock is let go.
  std::unique_ptr<CStockAgentBase> dropped;
  CStockAgentBase* held = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_agentLock);
    auto found = m_agents.find(key);
    if (found != m_agents.end()) {
      dropped = std::move(agent);
      held = found->second.get();
    } else {
      held = agent.get();
      m_agents.emplace(key, std::move(agent));
    }
  }
  return held;
}

int CAgentSessions::FreeAll() {
  AgentMap freed;
  {
    std::lock_guard<std::mutex> lock(m_agentLock);
    // The swap empties the map under the lock; the agents are destroyed below, once no lock is
    // held.
    freed.swap(m_agents);
    m_roles = AgentRoles_s{};
  }
  // The retry lock and the credentials are taken only after the agent lock is let go, so the locks
  // are never held together.
  ClearRetries();
  SetLoginCredentials(LoginCredentials_s{});
  int visited = 0;
  for (auto& entry : freed) {
    entry.second.reset();
    // Null entries are counted too, so the answer is the number of entries, not of live agents.
    ++visited;
  }
  return visited;
}

int CAgentSessions::FreeWhere(const std::function<bool(const CStockAgentBase&)>& drop) {
  std::vector<std::unique_ptr<CStockAgentBase>> freed;
  std::vector<uint32_t> keys;
  {
    std::lock_guard<std::mutex> lock(m_agentLock);
    for (auto it = m_agents.begin(); it != m_agents.end();) {
      if (it->second && drop(*it->second)) {
        CStockAgentBase* gone = it->second.get();
        // Every role is checked against the agent being freed, so no role is left pointing at
        // freed memory.
        for (CStockAgentBase* AgentRoles_s::*role :
             {&AgentRoles_s::primary, &AgentRoles_s::marketData, &AgentRoles_s::currentLogin,
              &AgentRoles_s::defaultDomestic, &AgentRoles_s::data, &AgentRoles_s::overseas,
              &AgentRoles_s::firstCoin, &AgentRoles_s::firstOverseas})
          if (m_roles.*role == gone) m_roles.*role = nullptr;
        // The keys are kept so their retries can be forgotten under the retry lock after the agent
        // lock is let go.
        keys.push_back(it->first);
        freed.push_back(std::move(it->second));
        // erase answers the next entry, so the loop neither skips nor revisits one.
        it = m_agents.erase(it);
      } else {
        ++it;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_retryLock);
    for (uint32_t key : keys) m_retries.erase(key);
  }
  const int count = static_cast<int>(freed.size());
  // The agents are destroyed here, with neither lock held.
  freed.clear();
  return count;
}

CAgentSessions::AgentList CAgentSessions::Agents() const {
  std::lock_guard<std::mutex> lock(m_agentLock);
  AgentList agents;
  agents.reserve(m_agents.size());
  for (const auto& entry : m_agents) agents.emplace_back(entry.first, entry.second.get());
  return agents;
}

CStockAgentBase* AgentRoles_s::*CAgentSessions::RoleMember(AgentRole role) {
  switch (role) {
    case AgentRole::kPrimary:
      return &AgentRoles_s::primary;
    case AgentRole::kMarketData:
      return &AgentRoles_s::marketData;
    case AgentRole::kCurrentLogin:
      return &AgentRoles_s::currentLogin;
    case AgentRole::kDefaultDomestic:
      return &AgentRoles_s::defaultDomestic;
    case AgentRole::kData:
      return &AgentRoles_s::data;
    case AgentRole::kOverseas:
      return &AgentRoles_s::overseas;
    case AgentRole::kFirstCoin:
      return &AgentRoles_s::firstCoin;
    case AgentRole::kFirstOverseas:
      return &AgentRoles_s::firstOverseas;
  }
  // Reached only for a value outside the enumerators; it then falls back to the primary role.
  return &AgentRoles_s::primary;
}

AgentRoles_s CAgentSessions::Roles() const {
  std::lock_guard<std::mutex> lock(m_agentLock);
  return m_roles;
}

CStockAgentBase* CAgentSessions::Role(AgentRole role) const {
  std::lock_guard<std::mutex> lock(m_agentLock);
  return m_roles.*RoleMember(role);
}

void CAgentSessions::SetRole(AgentRole role, CStockAgentBase* agent) {
  std::lock_guard<std::mutex> lock(m_agentLock);
  m_roles.*RoleMember(role) = agent;
}

bool CAgentSessions::SetRoleIfEmpty(AgentRole role, CStockAgentBase* agent) {
  std::lock_guard<std::mutex> lock(m_agentLock);
  // A reference into the roles record, so the assignment below writes the role itself.
  CStockAgentBase*& slot = m_roles.*RoleMember(role);
  if (slot) return false;
  slot = agent;
  return true;
}

void CAgentSessions::SetUserLoginAgent(CStockAgentBase* agent) {
  // Copied under the agent's own lock, never together with the map's.
  LoginCredentials_s signedIn;
  // A null agent leaves the credentials empty, which forgets the previous ones.
  if (agent) {
    const CStockAgentBase::RequestCredentials keys = agent->CredentialsForRequest();
    signedIn = LoginCredentials_s{Utf8ToWide(agent->AccountNumber()), Utf8ToWide(keys.key),
                                  Utf8ToWide(keys.secret), agent->m_brokerId};
  }
  SetLoginCredentials(std::move(signedIn));
  // The map lock is taken only after the credentials are stored; the agent's own lock is not held
  // with it.
  std::lock_guard<std::mutex> lock(m_agentLock);
  m_roles.primary = agent;
  m_roles.marketData = agent;
  m_roles.currentLogin = agent;
}

void CAgentSessions::SetMarketDefault(int marketKind, CStockAgentBase* agent) {
  std::lock_guard<std::mutex> lock(m_agentLock);
  // A domestic default also replaces the market-data and current-login agents the user login set;
  // the overseas and coin defaults leave them alone.
  if (marketKind == 1) {
    m_roles.defaultDomestic = agent;
    m_roles.data = agent;
    m_roles.marketData = agent;
    m_roles.currentLogin = agent;
  } else if (marketKind == 2) {
    m_roles.overseas = agent;
    m_roles.firstOverseas = agent;
  } else if (marketKind == 5) {
    m_roles.firstCoin = agent;
  }
}

void CAgentSessions::ClearMarketDefaults() {
  std::lock_guard<std::mutex> lock(m_agentLock);
  // Only these three roles are emptied; data, market data, current login, first overseas and
  // primary keep their agents.
  m_roles.defaultDomestic = nullptr;
  m_roles.overseas = nullptr;
  m_roles.firstCoin = nullptr;
}

int32_t CAgentSessions::NextInstance(uint8_t brokerId) {
  std::lock_guard<std::mutex> lock(m_agentLock);
  auto it = m_instanceCounts.find(brokerId);
  // A broker's first call answers 1 and later calls answer 2, 3 and so on, until ClearInstances
  // starts it again at 1.
  if (it == m_instanceCounts.end()) {
    m_instanceCounts.emplace(brokerId, 1);
    return 1;
  }
  return ++it->second;
}

void CAgentSessions::ClearInstances() {
  std::lock_guard<std::mutex> lock(m_agentLock);
  m_instanceCounts.clear();
}

uint64_t CAgentSessions::RetryDelayMs(int failures) {
  uint64_t delay = kRetryFirstMs;
  // The delay doubles for each failure after the first: 1 gives 5000, 3 gives 20000, and 7 gives
  // 320000, which is capped to 300000. The loop stops at the cap, so a large count cannot
  // overflow, and a count of 0 or less gives 5000.
  for (int i = 1; i < failures && delay < kRetryMaxMs; ++i) delay *= 2;
  return delay < kRetryMaxMs ? delay : kRetryMaxMs;
}

std::map<uint32_t, CAgentSessions::TokenRetry_s> CAgentSessions::Retries() const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  return m_retries;
}

int CAgentSessions::Failures(uint32_t key) const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  return found == m_retries.end() ? 0 : found->second.failures;
}

CAgentSessions::TokenRetry_s CAgentSessions::NoteFailure(uint32_t key, uint64_t now,
                                                         bool loggingIn) {
  std::lock_guard<std::mutex> lock(m_retryLock);
  // operator[] makes a zeroed entry for an agent with no failures yet, which is what starts its
  // tries.
  TokenRetry_s& retry = m_retries[key];
  // The first failure says what the tries are; a failed try of a log-in stays a log-in.
  if (retry.failures == 0) retry.loggingIn = loggingIn;
  CountFailure(retry, now);
  return retry;
}

CAgentSessions::TokenRetry_s CAgentSessions::NoteRenewalFailed(uint32_t key, uint64_t now) {
  return NoteFailure(key, now, false);
}

CAgentSessions::TokenRetry_s CAgentSessions::NoteLoginFailed(uint32_t key, uint64_t now) {
  return NoteFailure(key, now, true);
}

bool CAgentSessions::NoteTryFailed(uint32_t key, uint64_t now, TokenRetry_s* state) {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  // No entry means NoteRenewed, FreeWhere or ClearRetries ended the tries while this one ran;
  // nothing is recreated.
  if (found == m_retries.end()) return false;
  CountFailure(found->second, now);
  if (state) *state = found->second;
  return true;
}

int CAgentSessions::NoteRenewed(uint32_t key) {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  if (found == m_retries.end()) return 0;
  const int failures = found->second.failures;
  // Erasing the entry ends the tries, so RenewalPending and LiveTokenDue treat the agent as live
  // again.
  m_retries.erase(found);
  return failures;
}

bool CAgentSessions::RenewalPending(uint32_t key) const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  // A slot still trying to log in has failures but no account yet, so it is not counted as
  // pending.
  return found != m_retries.end() && found->second.failures > 0 && !found->second.loggingIn;
}

void CAgentSessions::ClearRetries() {
  std::lock_guard<std::mutex> lock(m_retryLock);
  m_retries.clear();
}

bool CAgentSessions::LiveTokenDue(uint64_t now, int64_t dueMs) const {
  // The agents first, then the retries: the two locks are never held together.
  const AgentList agents = Agents();
  std::lock_guard<std::mutex> lock(m_retryLock);
  for (const auto& entry : agents) {
    const CStockAgentBase* agent = entry.second;
    // An expiry of 0 means no token, and an agent with a retry entry is left to its retry
    // schedule.
    if (!agent || agent->m_tokenExpiry == 0 || m_retries.count(entry.first)) continue;
    // The unsigned difference is read as signed, so an expired token counts as due: expiry 1000 at
    // now 1500 gives -500, which is at most any non-negative dueMs.
    if (static_cast<int64_t>(agent->m_tokenExpiry - now) <= dueMs) return true;
  }
  return false;
}

void CAgentSessions::SetLoginCredentials(LoginCredentials_s credentials) {
  m_login.Set(std::move(credentials));
}

// The broker sessions' own state (see AgentSessions.h).

#include "plugin/view/engine/AgentSessions.h"

#include <utility>

#include "platform/stocklib/StockAgentBase.h"

CAgentSessions::CAgentSessions() = default;
CAgentSessions::~CAgentSessions() = default;

// Packs three bytes into one key: market 2, broker 5 and instance 1 give 0x020501. Equal triples
// always give the same key.
uint32_t CAgentSessions::MakeKey(uint8_t marketKind, uint8_t brokerId, uint8_t instance) {
  return (static_cast<uint32_t>(marketKind) << 16) | (static_cast<uint32_t>(brokerId) << 8) |
         instance;
}

// Returns null for an unknown key; the map keeps ownership of the agent.
CStockAgentBase* CAgentSessions::Find(uint32_t key) const {
  auto it = m_agents.find(key);
  return it == m_agents.end() ? nullptr : it->second.get();
}

CStockAgentBase* CAgentSessions::FindByMarket(uint8_t marketKind) const {
  // Returns the first agent met during iteration whose market matches, skipping null entries; null
  // when none match.
  for (const auto& entry : m_agents)
    if (entry.second && entry.second->m_marketKind == marketKind) return entry.second.get();
  return nullptr;
}

bool CAgentSessions::Holds(const CStockAgentBase* agent) const {
  // Compares addresses only, so it tells whether this object owns the agent.
  if (!agent) return false;
  for (const auto& entry : m_agents)
    if (entry.second.get() == agent) return true;
  return false;
}

CStockAgentBase* CAgentSessions::Add(uint32_t key, std::unique_ptr<CStockAgentBase> agent) {
  // An existing key keeps its agent, and the pointer returned is then that existing one.
  return m_agents.emplace(key, std::move(agent)).first->second.get();
}

int CAgentSessions::FreeAll() {
  int visited = 0;
  // Counts every entry, including entries whose agent is already null. The retry table is cleared
  // as well, so no stale back-off survives the agents.
  for (auto& entry : m_agents) {
    entry.second.reset();
    ++visited;
  }
  m_agents.clear();
  ClearRetries();
  return visited;
}

int32_t CAgentSessions::NextInstance(uint8_t brokerId) {
  // Numbers each broker's instances from 1: the first call returns 1, then 2, 3 and so on. The
  // counts are never reset here.
  auto it = m_instanceCounts.find(brokerId);
  if (it == m_instanceCounts.end()) {
    m_instanceCounts.emplace(brokerId, 1);
    return 1;
  }
  return ++it->second;
}

uint64_t CAgentSessions::RetryDelayMs(int failures) {
  uint64_t delay = kRetryFirstMs;
  // Doubles kRetryFirstMs once per failure beyond the first, stopping at kRetryMaxMs. Failures 0
  // or 1 give the first delay, 3 gives four times it, and the cap bounds any larger count.
  for (int i = 1; i < failures && delay < kRetryMaxMs; ++i) delay *= 2;
  return delay < kRetryMaxMs ? delay : kRetryMaxMs;
}

std::map<uint32_t, CAgentSessions::TokenRetry_s> CAgentSessions::Retries() const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  // Returns a copy, so the caller can read it without holding the lock.
  return m_retries;
}

int CAgentSessions::Failures(uint32_t key) const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  return found == m_retries.end() ? 0 : found->second.failures;
}

CAgentSessions::TokenRetry_s CAgentSessions::NoteRenewalFailed(uint32_t key, uint64_t now) {
  std::lock_guard<std::mutex> lock(m_retryLock);
  // The first failure for a key creates its entry. Every failure raises the count and pushes
  // nextTry further out by the growing delay.
  TokenRetry_s& retry = m_retries[key];
  ++retry.failures;
  retry.nextTry = now + RetryDelayMs(retry.failures);
  return retry;
}

int CAgentSessions::NoteRenewed(uint32_t key) {
  std::lock_guard<std::mutex> lock(m_retryLock);
  const auto found = m_retries.find(key);
  // Returns how many failures the renewal ended, 0 when none were recorded, and drops the entry.
  if (found == m_retries.end()) return 0;
  const int failures = found->second.failures;
  m_retries.erase(found);
  return failures;
}

void CAgentSessions::ClearRetries() {
  std::lock_guard<std::mutex> lock(m_retryLock);
  m_retries.clear();
}

bool CAgentSessions::LiveTokenDue(uint64_t now, int64_t dueMs) const {
  std::lock_guard<std::mutex> lock(m_retryLock);
  for (const auto& entry : m_agents) {
    const CStockAgentBase* agent = entry.second.get();
    // Skips agents without an expiry and keys already in back-off, so a failing renewal is not
    // reported as due again.
    if (!agent || agent->m_tokenExpiry == 0 || m_retries.count(entry.first)) continue;
    // The unsigned difference is read as signed, so an expiry already passed gives a negative
    // value and counts as due.
    if (static_cast<int64_t>(agent->m_tokenExpiry - now) <= dueMs) return true;
  }
  return false;
}

void CAgentSessions::SetLoginCredentials(LoginCredentials_s credentials) {
  m_login.Set(std::move(credentials));
}

// The broker sessions' state as other threads see it: the agents and roles a worker walks while
// a login adds agents and hands out roles, the login credentials a market switch reads on its
// network step while a new login replaces them, and the failed token renewals the tick reads
// while the account worker notes them. Each reader gets one whole copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "plugin/view/engine/sessions/AgentSessions.h"

namespace {

std::unique_ptr<CStockAgentBase> NewAgent(uint8_t marketKind = 1) {
  return std::make_unique<CStockAgentBase>(marketKind, '1', 11, 1, 1, 1500.0, 40);
}

std::vector<CStockAgentBase*> RolePointers(const AgentRoles_s& roles) {
  return {roles.primary, roles.marketData, roles.currentLogin, roles.defaultDomestic,
          roles.data,    roles.overseas,   roles.firstCoin,    roles.firstOverseas};
}

// A login (another thread) makes agents one after another and hands each its roles, as the user
// login and the further accounts' logins do, while a worker walks the agents and reads the roles
// over and over. The walk sees the agents in key order, never fewer than before, and every role
// it reads names an agent the map holds (an agent joins the map before it gets a role).
TEST(AgentSessions, AWorkerWalksTheAgentsWhileALoginAddsAgentsAndHandsOutRoles) {
  CAgentSessions sessions;
  constexpr int kAgents = 300;
  std::atomic<bool> done{false};
  std::thread login([&] {
    for (int i = 0; i < kAgents; ++i) {
      const uint32_t key = CAgentSessions::MakeKey(1 + i % 2, 11, static_cast<uint8_t>(i / 2));
      CStockAgentBase* agent = sessions.Add(key, NewAgent(static_cast<uint8_t>(1 + i % 2)));
      sessions.SetUserLoginAgent(agent);
      sessions.SetMarketDefault(i % 3 == 2 ? 5 : 1 + i % 2, agent);
      sessions.SetRoleIfEmpty(AgentRole::kData, agent);
      if (i % 5 == 4) sessions.ClearMarketDefaults();
      sessions.NextInstance(11);
    }
    done.store(true);
  });
  int walks = 0, unordered = 0, shrank = 0, strays = 0;
  size_t seen = 0;
  while (!done.load() || walks == 0) {
    const CAgentSessions::AgentList agents = sessions.Agents();
    if (agents.size() < seen) ++shrank;
    seen = agents.size();
    for (size_t i = 1; i < agents.size(); ++i)
      if (agents[i - 1].first >= agents[i].first) ++unordered;
    for (CStockAgentBase* agent : RolePointers(sessions.Roles()))
      if (agent && !sessions.Holds(agent)) ++strays;
    if (CStockAgentBase* domestic = sessions.FindByMarket(1))
      if (sessions.Find(CAgentSessions::MakeKey(1, 11, 0)) != domestic) ++strays;
    ++walks;
  }
  login.join();
  EXPECT_EQ(unordered, 0);
  EXPECT_EQ(shrank, 0);
  EXPECT_EQ(strays, 0) << "a role named an agent the map does not hold";
  EXPECT_EQ(sessions.Agents().size(), static_cast<size_t>(kAgents));
  EXPECT_EQ(sessions.NextInstance(11), kAgents + 1);
  EXPECT_EQ(sessions.FreeAll(), kAgents);
  for (CStockAgentBase* agent : RolePointers(sessions.Roles())) EXPECT_EQ(agent, nullptr);
}

// Which roles each of the login's steps hands out, and what a reset keeps.
TEST(AgentSessions, RolesFollowTheLoginsSteps) {
  CAgentSessions sessions;
  CStockAgentBase* a = sessions.Add(1, NewAgent());
  CStockAgentBase* b = sessions.Add(2, NewAgent());
  sessions.SetUserLoginAgent(a);
  AgentRoles_s roles = sessions.Roles();
  EXPECT_EQ(roles.primary, a);
  EXPECT_EQ(roles.marketData, a);
  EXPECT_EQ(roles.currentLogin, a);
  EXPECT_EQ(roles.defaultDomestic, nullptr);

  struct Case {
    int marketKind;
    std::vector<AgentRole> set;  // the roles that name b afterwards; the others keep a or null
  };
  const Case cases[] = {
      {1,
       {AgentRole::kDefaultDomestic, AgentRole::kData, AgentRole::kMarketData,
        AgentRole::kCurrentLogin}},
      {2, {AgentRole::kOverseas, AgentRole::kFirstOverseas}},
      {5, {AgentRole::kFirstCoin}},
      {3, {}},
  };
  const AgentRole all[] = {AgentRole::kPrimary,      AgentRole::kMarketData,
                           AgentRole::kCurrentLogin, AgentRole::kDefaultDomestic,
                           AgentRole::kData,         AgentRole::kOverseas,
                           AgentRole::kFirstCoin,    AgentRole::kFirstOverseas};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marketKind);
    sessions.FreeAll();
    a = sessions.Add(1, NewAgent());
    b = sessions.Add(2, NewAgent());
    sessions.SetUserLoginAgent(a);
    sessions.SetMarketDefault(c.marketKind, b);
    for (AgentRole role : all) {
      const bool toB = std::find(c.set.begin(), c.set.end(), role) != c.set.end();
      const bool userLogin = role == AgentRole::kPrimary || role == AgentRole::kMarketData ||
                             role == AgentRole::kCurrentLogin;
      EXPECT_EQ(sessions.Role(role), toB         ? b
                                     : userLogin ? a
                                                 : nullptr)
          << "role " << static_cast<int>(role);
    }
  }

  sessions.SetMarketDefault(1, a);
  sessions.SetMarketDefault(2, a);
  sessions.SetMarketDefault(5, b);
  EXPECT_FALSE(sessions.SetRoleIfEmpty(AgentRole::kFirstCoin, a)) << "set once, kept";
  sessions.ClearMarketDefaults();
  roles = sessions.Roles();
  EXPECT_EQ(roles.defaultDomestic, nullptr);
  EXPECT_EQ(roles.overseas, nullptr);
  EXPECT_EQ(roles.firstCoin, nullptr);
  EXPECT_EQ(roles.data, a) << "the data agent stays";
  EXPECT_EQ(roles.firstOverseas, a);
  EXPECT_TRUE(sessions.SetRoleIfEmpty(AgentRole::kFirstCoin, b));

  // A reset (a log-in's, a give-back's, the log-out's) forgets every role, the first coin and
  // overseas agents too: no role points at an agent it freed.
  EXPECT_EQ(sessions.FreeAll(), 2);
  EXPECT_FALSE(sessions.Holds(a));
  for (CStockAgentBase* agent : RolePointers(sessions.Roles())) EXPECT_EQ(agent, nullptr);
  EXPECT_EQ(sessions.FreeAll(), 0);
}

// Two makers of the same key: the agent already held stays, the later one is dropped unused.
TEST(AgentSessions, AddKeepsTheAgentAlreadyHeld) {
  CAgentSessions sessions;
  CStockAgentBase* first = sessions.Add(7, NewAgent());
  EXPECT_EQ(sessions.Add(7, NewAgent(2)), first);
  ASSERT_EQ(sessions.Agents().size(), 1u);
  EXPECT_EQ(sessions.Find(7)->m_marketKind, 1);
  EXPECT_EQ(sessions.FindByMarket(2), nullptr);
}

TEST(AgentSessions, LoginCopyStaysWholeWhileANewLoginReplacesIt) {
  CAgentSessions sessions;
  const LoginCredentials_s first{L"11112222", L"first-key", L"first-secret"};
  const LoginCredentials_s second{L"33334444-01", L"second-key-longer", L"second-secret-longer"};
  sessions.SetLoginCredentials(first);

  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) sessions.SetLoginCredentials(i % 2 ? first : second);
    done.store(true);
  });
  int torn = 0;
  int reads = 0;
  while (!done.load() || reads == 0) {
    const std::shared_ptr<const LoginCredentials_s> copy = sessions.LoginCredentials();
    const bool isFirst = copy->account == first.account && copy->key == first.key &&
                         copy->secret == first.secret;
    const bool isSecond = copy->account == second.account && copy->key == second.key &&
                          copy->secret == second.secret;
    if (!isFirst && !isSecond) ++torn;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "a copy mixed two logins' account, key and secret";

  // A copy taken before a replacement keeps what it was.
  const std::shared_ptr<const LoginCredentials_s> kept = sessions.LoginCredentials();
  const std::wstring keptKey = kept->key;
  sessions.SetLoginCredentials(LoginCredentials_s{});
  EXPECT_EQ(kept->key, keptKey);
  EXPECT_TRUE(sessions.LoginCredentials()->key.empty());
}

TEST(AgentSessions, RetryStateIsReadWholeWhileTheAccountWorkerNotesFailures) {
  CAgentSessions sessions;
  constexpr uint32_t kAgents[] = {0x010B01, 0x010B02};
  constexpr uint64_t kNow = 1000000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 0; round < 2000; ++round) {
      for (uint32_t key : kAgents) sessions.NoteRenewalFailed(key, kNow);
      if (round % 7 == 6) sessions.NoteRenewed(kAgents[round % 2]);
    }
    done.store(true);
  });
  int mismatched = 0;
  while (!done.load()) {
    for (const auto& entry : sessions.Retries()) {
      const CAgentSessions::TokenRetry_s& retry = entry.second;
      if (retry.failures < 1 ||
          retry.nextTry != kNow + CAgentSessions::RetryDelayMs(retry.failures))
        ++mismatched;
    }
    (void)sessions.Failures(kAgents[0]);
  }
  worker.join();
  EXPECT_EQ(mismatched, 0) << "a copy paired a failure count with another count's next try";
}

TEST(AgentSessions, RetriesAreKeptPerAgentAndForgottenOnRenewal) {
  CAgentSessions sessions;
  EXPECT_EQ(sessions.NoteRenewalFailed(1, 100).nextTry, 100 + CAgentSessions::kRetryFirstMs);
  EXPECT_EQ(sessions.NoteRenewalFailed(1, 200).nextTry, 200 + 2 * CAgentSessions::kRetryFirstMs);
  sessions.NoteRenewalFailed(2, 300);
  EXPECT_EQ(sessions.Failures(1), 2);
  EXPECT_EQ(sessions.Failures(2), 1);
  EXPECT_EQ(sessions.NoteRenewed(1), 2);
  EXPECT_EQ(sessions.Failures(1), 0);
  EXPECT_EQ(sessions.NoteRenewed(1), 0) << "a renewal without failures forgets nothing";
  EXPECT_EQ(sessions.Failures(2), 1) << "another agent's failures stay";
  EXPECT_EQ(sessions.FreeAll(), 0);
  EXPECT_TRUE(sessions.Retries().empty()) << "freed agents have nothing left to renew";
}

}  // namespace

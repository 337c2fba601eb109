// The broker sessions' state as other threads see it: the login credentials a market switch
// reads on its network step while a new login replaces them, and the failed token renewals the
// tick reads while the account worker notes them. Each reader gets one whole copy.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "plugin/view/engine/AgentSessions.h"

namespace {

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

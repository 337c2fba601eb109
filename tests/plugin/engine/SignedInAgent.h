#pragma once
// The host's log-in as the engine takes it once the user's agent has logged in, for fixtures
// that sign in without the host.

#include <cwchar>
#include <string>

#include "platform/stocklib/StockAgentBase.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"

namespace orv::test {

// The DB agent `agent`, logged in with this account's number and key pair, becomes the
// signed-in agent and KR's primary, and the account fills the first domestic slot as the log-in
// dialog leaves it. The further slots' log-ins are the caller's.
inline void TakeSignedInAgent(CPelomarEngine& engine, CStockAgentBase& agent,
                              const std::wstring& number, const std::wstring& key,
                              const std::wstring& secret) {
  engine.Sessions().SetUserLoginAgent(&agent);
  engine.Sessions().SetMarketDefault(1, &agent);
  auto& dom = engine.Options().domestic;
  dom.broker_id[0] = kDbBrokerId;
  dom.instance[0] = agent.m_instance;
  dom.logged_in[0] = 1;
  const auto set = [](auto& field, const std::wstring& text) {
    constexpr size_t size = sizeof field / sizeof field[0];
    std::wmemset(field, 0, size);
    std::wcsncpy(field, text.c_str(), size - 1);
  };
  set(dom.account[0], number);
  set(dom.app_key[0], key);
  set(dom.app_secret[0], secret);
}

}  // namespace orv::test

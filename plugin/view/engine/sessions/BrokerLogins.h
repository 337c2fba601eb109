#pragma once
// The broker logins: the code that makes the agents, logs them in for the configured broker
// slots, switches the trading market, renews their access tokens and logs the user out.
// CAgentSessions (AgentSessions.h) stays the owner of the agent map, the roles and the session
// switches; this part makes and drives the agents it holds.
//
// Who changes what: the agents are made and logged in by the user's log-in (off the window
// thread, on its network step) and the configured slots' logins; a market switch and a log-out
// run on the window thread with the workers suspended; the account worker renews the tokens.
// Its own state is the waiting log-out flag (atomic) and the window thread's HTTP handle (the
// window thread's alone). Everything else it reaches on the engine: the view lock over the
// configuration, the stock lists and accounts the agents are handed, the workers' suspension,
// the quote stream and the window.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/view/engine/sessions/AgentSessions.h"
#include "shared/StockOption.h"

class CPelomarEngine;
class CStockAgentBase;

class CBrokerLogins {
 public:
  // `engine` owns this part and outlives it.
  explicit CBrokerLogins(CPelomarEngine& engine) : m_engine(engine) {}
  CBrokerLogins(const CBrokerLogins&) = delete;
  CBrokerLogins& operator=(const CBrokerLogins&) = delete;

  // The agent of (market kind, broker id, instance); instance below 1 takes the broker's next
  // instance. Made when absent; null when it cannot be made.
  CStockAgentBase* GetStockAgent(uint8_t marketKind, uint8_t brokerId, int32_t instance,
                                 uint8_t* outInstance, const wchar_t* displayName);
  // The broker the user's own log-in makes its agent for: `requested` when it names a broker
  // the agents know, else the broker of the first usable domestic account slot (the user's
  // primary account), else DB. The host's log-in dialog hands over its agency value, which
  // names no broker.
  uint8_t LoginBrokerId(int requested) const;
  // The broker of the agent a slot naming `configured` gets: the number itself when the agents
  // know it, else DB (the factory makes a DB agent for a number it does not know). Whatever asks
  // which broker a slot's keys go to compares this one.
  static uint8_t AgentBrokerId(uint8_t configured);
  // The agent of the user's own log-in for (market kind, the broker the log-in names): the
  // market named none (0) is the domestic one, the broker is LoginBrokerId's. It keeps the
  // number the log-in's account slot (slot 0 of the coin, overseas or domestic accounts)
  // holds for that broker, so that the account keeps its agent's key and label, and with them
  // its holdings and open orders, from one log-in and one start to the next; a slot that holds
  // none takes the broker's next free number. Null when it cannot be made.
  CStockAgentBase* UserLoginAgent(int marketKind, int requestedBroker);
  // Makes `market` (1 domestic, 2 overseas) the trading market the engine trades while the
  // overseas auto-switch is off, and marks the configuration for saving when it changes.
  void ChooseTradingMarket(uint8_t market);
  // A log-in the service accepted trades the stock market it logged in: the trading market
  // becomes the overseas one after an overseas log-in and the domestic one after a domestic
  // log-in (the user log-in's agent, the primary, tells which); a coin log-in leaves it as it is.
  void TakeLoginMarket();
  // The first agent in key order whose own market kind is `marketKind`, or null.
  CStockAgentBase* FindStockAgentByMarket(uint8_t marketKind) const;
  // Frees every agent; answers the number of map entries visited.
  int DeleteAllStockAgents();
  // Logs every agent out; answers their number.
  int LogoutAllStockAgents();
  // Makes (and with loginSwitch logs in) the agents of the configured broker slots; answers
  // the number of slots handled. Without loginSwitch (a market switch) the overseas slot's agent
  // is made again too when the slot has none of its own keys but kept an agent's number. A stock
  // broker slot whose log-in fails is tried again on the renewal's back-off.
  int LoginBrokerAgents(CURL* curl, int loginSwitch);
  // Logs out, remakes the agents and logs in for the configured trading market; answers the
  // number of successful logins. The workers are stopped meanwhile and the broker requests go
  // out on a network step of the window; a switch asked for while one runs is refused (0). When
  // some domestic slot logged in, one that failed is tried again on the renewal's back-off.
  int SwitchTradingMarket(CURL* curl);
  bool MarketSwitchRunning() const;
  // The market combo's switch: makes `market` (1 domestic, 2 overseas) the trading market and
  // switches to it. When no login succeeds the former market is put back and its agents are
  // logged in again, so the user keeps trading where he was. Never places an order.
  struct MarketChange_s {
    bool changed = false;  // the trading market is now `market`
    bool refused = false;  // another switch was running: nothing was done
    int logins = 0;        // successful logins of the market now in force
  };
  MarketChange_s ChangeTradingMarket(CURL* curl, uint8_t market);
  // Counts the agents whose access token is due (300 ms or less left, or forced) and with
  // loginSwitch logs them in again; the smallest time left goes to *outSmallest. An agent whose
  // renewal failed, or whose slot's log-in failed at the sign-in or at a pick, is due again when
  // its next try comes (TokenRetryDelayMs after the failure), forced or not; until then its time
  // left is the time to that try. No agent is logged in once a log-out, a pick or a log-in has
  // begun (it waits for the caller's worker).
  int RenewBrokerLogins(CURL* curl, int64_t* outSmallest, int loginSwitch, int forceSwitch);
  // True when an agent with a live token (not one waiting to retry a failed renewal) is due.
  bool LiveTokenDue() const;
  // How long an agent waits after its `failures`-th failed token renewal in a row before it is
  // tried again: 5 s, doubling with every further failure, at most 5 minutes.
  static constexpr uint64_t kTokenRetryFirstMs = CAgentSessions::kRetryFirstMs;
  static constexpr uint64_t kTokenRetryMaxMs = CAgentSessions::kRetryMaxMs;
  static uint64_t TokenRetryDelayMs(int failures) { return CAgentSessions::RetryDelayMs(failures); }
  // The failed renewals in a row of the agent with this key (0 while its token is live).
  int TokenRenewalFailures(uint32_t agentKey) const;
  // The keys of the agents of the stock broker slots that `after` gives another broker, key or
  // secret than `before` holds (both configurations with the live instance numbers of `before`).
  // Call with the view lock held.
  static std::vector<uint32_t> AgentsOfRekeyedSlots(const stock_option_s& before,
                                                    const stock_option_s& after);
  // The settings gave these agents' slots other keys: their tries with the keys they had end
  // (each ended one is logged). The slot logs in with what it holds at the next log-in or pick.
  void EndTriesOfRekeyedSlots(const std::vector<uint32_t>& agentKeys);
  // Logs the user out of the broker sessions and frees the session data; with `ask` and the
  // auto-login option on, asks whether to forget the auto-login data. Answers 0. The workers
  // are stopped and the brokers' log-out requests go out on a network step of the window
  // (IEngineWindow::RunNetworkStep). When a worker does not end in time, nothing it may use is
  // logged out or freed: the log-out stays under way (logins and market switches wait), a
  // waiting popup says so, and it answers kLogoutWaiting; a later call finishes it once the
  // workers have ended.
  static constexpr int kLogoutWaiting = 1;
  int LogoutUser(CURL* curl, int ask);
  bool LogoutRunning() const;
  // A login or log-out replaces or logs out the agents (workers suspended): the tick keeps off
  // the agent map meanwhile, since the requests run while the window thread turns its events.
  void SetAgentsReplacing(bool on);
  bool AgentsReplacing() const;
  // A copy of the agents' roles; they change only through the engine's Sessions().
  AgentRoles_s AgentRoles() const;
  void SetAutoLoginOn(bool on);
  // The user-interface thread's HTTP handle (made on first use).
  CURL* UiCurl();

  // Set by the trading tick when a token is due; the account worker serves it (RenewDueLogins).
  std::atomic<int> m_tokenRenewal{0};

 private:
  CAgentSessions& Sessions() const;
  // True when an agent of the broker, or a broker slot of the configuration, has this number.
  bool InstanceInUse(uint8_t brokerId, uint8_t instance) const;
  // The broker's next instance number that no agent or slot of the broker has yet.
  uint8_t FreshInstance(uint8_t brokerId);
  // True when an agent under another key than `key` has the label of `agent`.
  bool LabelTaken(const CStockAgentBase& agent, uint32_t key) const;
  std::unique_ptr<CStockAgentBase> MakeAgent(uint8_t marketKind, uint8_t brokerId, uint8_t instance,
                                             const wchar_t* displayName);
  // Logs in the agent of a slot and, on success, runs the service check. Answers the login
  // result.
  int LoginSlotAgent(CURL* curl, CStockAgentBase* agent, uint8_t brokerId, const wchar_t* account,
                     const wchar_t* key, const wchar_t* secret, int* code, wchar_t* error,
                     int errorLen);
  void RunServiceCheck(CURL* curl, CStockAgentBase* agent, uint8_t brokerId,
                       const wchar_t* account);
  // Writes one byte of the broker slots under the view lock.
  void SetSlotField(uint8_t& field, int value);
  // Before the agents `leaving` answers true for are freed: every holding pointing at one of
  // their account records lets go of it (its account key stays), leaves the order queue, and
  // the account map forgets their records. Answers the holdings let go.
  int DetachHoldings(const std::function<bool(const CStockAgentBase&)>& leaving);
  // Points every holding without an account record at the record of the agent its account key
  // names, where that agent is there again; answers how many.
  int ReattachHoldings();
  // What a renewal's outcome leaves behind: a failure schedules the agent's next try and logs
  // it; a success forgets the failures and hands the new token to the agent's quote stream.
  // `key` is the agent's key in the agent map.
  // `retrying`: the agent was waiting for a try when the renewal pass took it up. When its tries
  // ended while this one was out (its slot's keys changed in the settings) a failure counts for
  // nothing, and a token it got goes back to the broker.
  // Keys refused as wrong end a slot's log-in tries at any try.
  void NoteTokenRenewalFailed(uint32_t key, const CStockAgentBase& agent, int position, int total,
                              int code, const wchar_t* error, bool retrying);
  void NoteTokenRenewed(uint32_t key, CStockAgentBase& agent, int position, int total,
                        bool retrying);
  // A stock broker slot whose log-in failed at the sign-in or at a pick is tried again as a
  // failed renewal is: its agent waits out the renewal's back-off, then RenewBrokerLogins logs it
  // in with the keys it stored. Logs when. Not when the broker refused the keys.
  void RetrySlotLogin(const CStockAgentBase& agent);
  // A line in the log naming the agent's slot group and broker, in the interface language.
  void LogSlotLine(const CStockAgentBase& agent, const wchar_t* english, const wchar_t* korean);
  // A retry logged in an agent whose slot's log-in had failed: the slot is marked logged in and
  // the agent takes the roles of its market that no agent holds yet.
  void TakeUpRetriedSlot(CStockAgentBase& agent);

  CPelomarEngine& m_engine;
  // A log-out that found a worker still out and waits for it (LogoutUser).
  std::atomic<bool> m_logoutWaiting{false};
  // The user-interface thread's alone.
  std::unique_ptr<CURL, void (*)(CURL*)> m_uiCurl{nullptr, curl_easy_cleanup};
};

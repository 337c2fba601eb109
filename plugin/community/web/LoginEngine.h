#pragma once
// What the user login needs of the trading view and its engine. The trading view implements
// it (the engine's agent factory, configuration and events, the view's popups and the host
// notifications); tests use a fake. All calls come from the user-interface thread, except
// LoginBrokerAgents, which the login runs off that thread (RunNetworkStep) while the engine's
// workers are stopped.

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/WinTypes.h"

class CStockAgentBase;
class CMarketSchedule;
struct stock_option_s;
struct sqlite3;

class ILoginEngine {
 public:
  virtual ~ILoginEngine() = default;

  // --- Agent factory and broker logins ---
  // Deletes every broker agent, the per-broker instance counts and the default agents; answers
  // the number deleted. Called between SuspendWorkers and ResumeWorkers.
  virtual int DeleteAllStockAgents() = 0;
  // The agent for (market kind, broker id, instance), made when absent (instance below 1: the
  // broker's next instance); null when it cannot be made. The engine owns it.
  virtual CStockAgentBase* GetStockAgent(int marketKind, int brokerId, int instance) = 0;
  // The agent of the user login becomes the primary and current agent.
  virtual void SetPrimaryAgent(CStockAgentBase* agent) = 0;
  // Clears the domestic, overseas and crypto default agents.
  virtual void ClearDefaultAgents() = 0;
  // Makes the agent the default of its market: 1 domestic (all four domestic pointers),
  // 2 overseas, 5 crypto.
  virtual void SetDefaultAgent(int marketKind, CStockAgentBase* agent) = 0;
  // A successful log-in turns the overseas auto-switch on (kept with the settings), whatever its
  // market; an overseas log-in also shows the overseas stocks. The stock market the log-in's
  // agent trades becomes the trading market (a coin log-in leaves it as it is).
  virtual void SetOverseasMode(bool overseasLogin) = 0;
  // Logs every other stored broker account in (on the thread of a network step; the agents it
  // makes or finds are the login's alone while the workers are stopped); for each account it runs
  // CWebLogin::LoadServiceSettings(curl, agency, nullptr, client name, account user id, stored
  // token, 0, 1, 0) and keeps the result as that account's user index. Answers the number of
  // accounts handled.
  virtual int LoginBrokerAgents(CURL* curl, int loginSwitch) = 0;

  // --- Threads ---
  // Stops the engine's workers before the agents are replaced and keeps the view's tick off the
  // agents until ResumeWorkers; false when a worker did not stop in time (the login is refused
  // and ResumeWorkers follows).
  virtual bool SuspendWorkers() { return true; }
  virtual void ResumeWorkers() {}
  // Runs `work` (broker and web requests) on a thread of its own and answers once it has
  // returned; the window thread keeps running its events (the tick, repaints) meanwhile, with
  // `text` shown to the user. False when the work could not be started (it did not run). The
  // defaults (an engine without workers or window) run everything on the calling thread.
  virtual bool RunNetworkStep(const wchar_t* text, const std::function<void()>& work) {
    work();
    return true;
  }
  // Runs `write` under the engine's view lock: short writes of the trading configuration that
  // the workers read under it. Never around a request.
  virtual void UnderViewLock(const std::function<void()>& write) { write(); }
  // True while a log-out sends its requests: a login started meanwhile is refused.
  virtual bool LogoutRunning() const { return false; }

  // --- Data ---
  virtual stock_option_s& Options() = 0;
  virtual CMarketSchedule& Schedule() = 0;
  // The plug-in's own database connection (saved logins); may be null.
  virtual sqlite3* PluginDb() = 0;
  // The log-in is about to put its account (`key`, `secret`) into slot 0 of its broker group
  // (market kind 1 domestic, 2 overseas, 5 crypto) for this run (called inside UnderViewLock
  // before the slot is filled): the configuration's saves store each field of that slot that
  // still holds what the log-in put there as it was before the log-in, and a field the user
  // changed since as it is, so the log-in's key and secret are never written. Called again
  // with `keep` once the log-in is through and the user chose to keep its key: the slot is
  // stored as it is.
  virtual void HoldLoginSlotForRun(int /*marketKind*/, const std::wstring& /*key*/,
                                   const std::wstring& /*secret*/, bool /*keep*/) {}
  // The log-in has filled that slot (inside the same UnderViewLock, right after the fill).
  virtual void LoginSlotFilled(int /*marketKind*/) {}
  // The stored key and secret of a log-in are forgotten: the stored configuration loses them at
  // once; the running one keeps them while the log-in's session lasts (`keepForRun`) or loses
  // them now. The forget's last write: the store is checkpointed after it. False when the write
  // failed.
  virtual bool ForgetLoginKey(const std::wstring& /*key*/, const std::wstring& /*secret*/,
                              bool /*keepForRun*/) {
    return true;
  }
  // A log-in that signs no user in gives back what it took, as the log-out does (window thread,
  // the workers still stopped): the agents it made are logged out (their requests on a network
  // step) and freed, and every broker slot a log-in filled holds what it is stored as again. No
  // account of that log-in is signed in by the next log-in of the run.
  virtual void GiveBackLogin() {}
  // The saved log-in's key was forgotten: the host's log-in dialog lets go of it too, shown or
  // hidden (its key and secret fields emptied, its automatic log-in unticked; the id may stay).
  virtual void SavedLoginForgotten() {}

  // --- Engine chain ---
  // Sets the master-codes event, which starts the engine's event chain.
  virtual void SetMasterCodeEvent() = 0;
  // Clears the view's balance-query work area.
  virtual void ClearBalanceQueryArea() = 0;
  // Runs ApplyAutoStopLossRates of the view and answers its result.
  virtual int ApplyAutoStopLossRates() = 0;
  // The view's refresh hook.
  virtual int DoRefresh() = 0;
  // The login changed the host's login record or run settings: the engine's workers get a new
  // copy of them (they never read the host's records).
  virtual void UserChanged() {}

  // --- Window side ---
  // The view's waiting popup (show or hide, message, caption, time-out in ms).
  virtual void ShowWaitingPopup(bool show, const wchar_t* text, const wchar_t* caption,
                                DWORD timeoutMs) = 0;
  // The order side panel: notice box text and the state label.
  virtual void SetNoticeText(const wchar_t* text) = 0;
  virtual void SetAccountLabels(const wchar_t* stateText) = 0;
  // Asks the cafe dialog to refresh its cafe.
  virtual void RefreshCafe() = 0;
  // Shows or hides the view's trading items by the login state (UpdateUiModeVisibility with
  // the refresh switch).
  virtual void RefreshUiMode() {}

  // --- Host ---
  // The view base's SendNotifyMsgToMainFrame: (kind, code, val1, val2, text1, text2, slot); the
  // view adds itself as owner and its notify callback. Answers the host's answer.
  virtual intptr_t SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                            const wchar_t* text1, const wchar_t* text2,
                                            int slot) = 0;
  // The view base's RunMainFrameFunction; the view adds itself as callback context with
  // CWebLogin::LoginCallback and CWebLogin::LoginNotifyCallback (context: the CWebLogin).
  virtual int RunMainFrameFunction(int fn, int num1, int num2, const wchar_t* text1,
                                   const wchar_t* text2, const wchar_t* text3, wchar_t* buf,
                                   uint32_t flags, int num3) = 0;
};

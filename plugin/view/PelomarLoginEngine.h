#pragma once
// The user login's way into the trading view and its engine (ILoginEngine), and the view's web
// login (CWebLogin) with the market schedule it keeps. The view makes it at start-up and installs
// the web login's callbacks as its login handlers; the view's engine window hands the engine
// its service check, and the engine's session bounds follow the schedule.

#include <memory>

#include "plugin/community/MarketSchedule.h"
#include "plugin/community/web/LoginEngine.h"

class CPelomarView;
class CPelomarEngine;
class CWebLogin;

class CPelomarLoginEngine : public ILoginEngine {
 public:
  // Null when the view has no run settings or login record (no host block).
  static std::unique_ptr<CPelomarLoginEngine> Create(CPelomarView& view);
  ~CPelomarLoginEngine() override;

  CWebLogin& WebLogin() { return *m_web; }
  // The web server's user check after a broker login; answers the user index.
  int CheckServiceUser(CURL* curl, int brokerId, const char* clientName, const wchar_t* account);
  // Frees the stored auto-login data.
  bool ForgetAutoLogin();
  // The host's login record changed (a login state it sent): the engine's workers and the web
  // reports get new copies of the user.
  void RepublishUser();
  // The host is logging the user out: the workers and the web reports see nobody signed in from
  // here on, before the host clears its record.
  void WithdrawUser();
  // The domestic session bounds of the market schedule, in SessionBounds_s order.
  bool ReadSessionBounds(int* hhmm6) const;

  int DeleteAllStockAgents() override;
  CStockAgentBase* GetStockAgent(int marketKind, int brokerId, int instance) override;
  void SetPrimaryAgent(CStockAgentBase* agent) override;
  void ClearDefaultAgents() override;
  void SetDefaultAgent(int marketKind, CStockAgentBase* agent) override;
  void SetOverseasMode(bool overseasLogin) override;
  int LoginBrokerAgents(CURL* curl, int loginSwitch) override;
  bool SuspendWorkers() override;
  void ResumeWorkers() override;
  bool RunNetworkStep(const wchar_t* text, const std::function<void()>& work) override;
  void UnderViewLock(const std::function<void()>& write) override;
  bool LogoutRunning() const override;
  void RefreshUiMode() override;
  stock_option_s& Options() override;
  CMarketSchedule& Schedule() override { return m_schedule; }
  sqlite3* PluginDb() override;
  void HoldLoginSlotForRun(int marketKind, const std::wstring& key, const std::wstring& secret,
                           bool keep) override;
  void LoginSlotFilled(int marketKind) override;
  bool ForgetLoginKey(const std::wstring& key, const std::wstring& secret,
                      bool keepForRun) override;
  void GiveBackLogin() override;
  void SavedLoginForgotten() override;
  void SetMasterCodeEvent() override;
  void ClearBalanceQueryArea() override;
  void UserChanged() override;
  int ApplyAutoStopLossRates() override;
  int DoRefresh() override;
  void ShowWaitingPopup(bool show, const wchar_t* text, const wchar_t* caption,
                        DWORD timeoutMs) override;
  void SetNoticeText(const wchar_t* text) override;
  void SetAccountLabels(const wchar_t* stateText) override;
  void RefreshCafe() override;
  intptr_t SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                    const wchar_t* text1, const wchar_t* text2, int slot) override;
  int RunMainFrameFunction(int fn, int num1, int num2, const wchar_t* text1, const wchar_t* text2,
                           const wchar_t* text3, wchar_t* buf, uint32_t flags, int num3) override;

 private:
  explicit CPelomarLoginEngine(CPelomarView& view);
  // Hooks the web login into the view's login handlers.
  void Install();

  CPelomarView& m_view;
  CPelomarEngine& m_engine;
  CMarketSchedule m_schedule;
  std::unique_ptr<CWebLogin> m_web;
};

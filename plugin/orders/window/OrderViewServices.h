#pragma once
// What the order windows (the side panel, the order dialog, the account-password and step
// dialogs) need of the trading view: its services to them, never its members. The trading
// view implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/orders/OrderSender.h"

struct login_info_s;
struct sqlite3;
struct AccountSummarySnapshot_s;
struct AutoStopLossRates_s;
struct HoldingKey_s;

class IOrderViewServices {
 public:
  virtual ~IOrderViewServices() = default;

  // --- The view's state ---
  // The host's scale factor (1.0 at 96 dpi).
  virtual double Scale() const = 0;
  // The host's login record; null before the start-up.
  virtual login_info_s* LoginInfo() const = 0;
  virtual int AgencyIndex() const = 0;
  // The login's option flags (0x200 the mock-trading server, 0x400 the product's own server).
  virtual uint32_t ServerFlags() const = 0;
  // The signed-in user's id; empty while nobody is signed in.
  virtual std::wstring SignedInUserId() const = 0;
  // The all-stock automatic-trading switch (scope 0) or the second switch (scope 1).
  virtual int AutoTradeSwitch(int scope) const = 0;
  // The user toggles the all-stock automatic-trading switch (the view's check box command).
  virtual void ToggleAllStockAutoTrade() = 0;
  // The setting "D1. 신용(Loan) 매수 허용": whether the order forms may place credit buys.
  virtual bool CreditBuyAllowed() const = 0;
  // The accounts as the engine handed them after an account pass (null before one).
  virtual std::shared_ptr<const AccountSummarySnapshot_s> AccountSummary() const = 0;
  // The labels of the accounts, in the account map's order.
  virtual std::vector<std::wstring> AccountLabels() = 0;
  virtual bool HasAccount(const std::wstring& label) = 0;
  // The order dialog's stored choices (the options database; null before the start-up).
  virtual sqlite3* OrderOptionsDb() = 0;
  // The AI analyses the user has left (0 before a login).
  virtual int AiAnalysesLeft() const = 0;

  // --- Windows the order windows open ---
  virtual void ShowOrderPopup(bool show, bool centre) = 0;
  virtual void ShowAccountDialog(bool show) = 0;
  virtual void ShowStockMonDlg(bool show) = 0;
  virtual void ShowCafeRecommendDlg(bool show, uint8_t market, const std::wstring& code,
                                    int kind, int tab) = 0;
  // The order dialog's help page in the host ("도움말").
  virtual void OpenOrderHelpPage() = 0;
  // The view's command of an id (the order forms' shortcut keys); false when not one.
  virtual bool OnViewCommand(int commandId) = 0;
  virtual void ShowWaitingPopup(bool show, const wchar_t* message, const wchar_t* caption,
                                DWORD timeoutMs) = 0;
  virtual int ResetOrderPopupFlag() = 0;

  // --- Stocks and orders ---
  // A stock as the dialogs see it: a copy taken under the view lock.
  struct OrderStock_s {
    bool found = false;
    uint8_t market = 0;
    std::wstring code;
    std::wstring name;
    double price = 0;
  };
  // The stock of a code in the market, else the stock whose name is or starts with the text.
  virtual OrderStock_s FindOrderStock(int market, const std::wstring& text) = 0;
  // The stock's current price (0 when the market lists no such code).
  virtual double StockPriceOf(int market, const std::wstring& code) = 0;
  // Makes (market, code) the current stock (empty code: none); answers what it rebuilt.
  virtual int SetCurStock(uint8_t market, const std::wstring& code) = 0;
  // The portal page and the members' comment page of a stock (empty when not available).
  virtual void StockPageUrls(int market, const std::wstring& code, std::wstring* portal,
                             std::wstring* comments) = 0;
  virtual void RequestAiAnalysis(uint8_t market, const std::wstring& code) = 0;
  // The view's comma-separated list of the codes the order forms searched: a found code is
  // added (each once).
  virtual void AppendToCodeList(const std::wstring& code) = 0;
  virtual bool PriceSimulationRunning() const = 0;
  virtual void StopPriceSimulation() = 0;
  // The amount of one part of a split buy in won; 0: none.
  virtual double SplitBuyAmountWon() const = 0;
  // What one unit of a stock's price is worth in won at the rate in force: 1 for a won price,
  // the dollar's rate for an overseas stock, the won price of the quote currency for a coin of
  // another market; 0 when that is not known.
  virtual double WonPerPriceUnit(int market, const std::wstring& code) = 0;
  // The most one order may be worth in won, as the user set it; 0: no limit.
  virtual double PerOrderLimitWon() const = 0;
  // Finds the stock by code (the order's market first, then any market) and sends the order
  // for it; false when no market lists the code (nothing is sent).
  virtual bool PlaceOrderByCode(const std::wstring& code, UserOrder_s order,
                                std::function<void(const UserOrderReply_s&)> done) = 0;
  // A line of the order windows in the view's log.
  virtual void LogOrderLine(const std::wstring& line) = 0;

  // --- Accounts ---
  // Wakes the account worker: it queries deposits and balances of all accounts at once.
  virtual void RequestAccountRefresh() = 0;
  virtual int SetAccountPassword(const std::wstring& account, const std::wstring& password,
                                 const std::wstring& tradePassword, int value, int autoLogin,
                                 int savePassword) = 0;
  virtual int SetPasswordForAllAccounts(const std::wstring& password,
                                        const std::wstring& tradePassword, int value) = 0;
  // -1 keeps a value; the login flags mirror auto-login and save-password.
  virtual void SetAccountLoginFlags(int autoLogin, int savePassword) = 0;
  // The dialog's flags when it hides or the save-password choice is confirmed: the passwords
  // are kept sealed for the next runs (save-password) or forgotten. 0 when that failed (the
  // view has told the user), else 1.
  virtual int OnAccountLoginFlagsSaved(int autoLogin, int savePassword) = 0;
  // Whether account passwords are kept for the next runs.
  virtual bool AccountPasswordsKept() = 0;

  // --- Holdings (the step dialog) ---
  // The dialog's rules applied by the engine to the held holding of `key`; false when it is
  // no longer held.
  virtual bool ApplyStairRules(const HoldingKey_s& key, const AutoStopLossRates_s& rates) = 0;
  // Switches automatic trading of the held holding of `key` on; false when it is not held.
  virtual bool StartHoldingAutoTrade(const HoldingKey_s& key) = 0;
};

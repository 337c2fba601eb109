#pragma once
// What the cafe dialog, its recommendation composer and the cafe data view need of the trading
// view: the signed-in user and the web services, the cafe data, the view's stock lookups and
// the buy order of a recommended stock, the application log. The trading view implements it;
// the cafe windows see neither the view's nor the engine's insides. All of it is called on the
// user-interface thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/WinTypes.h"
#include "plugin/community/cafe/CafeGridActions.h"

class CCafeService;
class CWebLogin;
class CWebPages;
class CWebReports;
class IWebEngine;
struct RecStock_s;
struct app_run_setting_s;
struct login_info_s;

class ICafeViewServices {
 public:
  virtual ~ICafeViewServices() = default;

  // --- The user and the web services ---
  // The host's login record and run settings; null before the start-up.
  virtual login_info_s* LoginInfo() const = 0;
  virtual app_run_setting_s* RunSetting() const = 0;
  virtual int AgencyIndex() const = 0;
  // The web login of the user login; null before the start-up.
  virtual CWebLogin* CafeWebLogin() const = 0;
  // The web-server pages and reports; null before the web login is set up.
  virtual CWebPages* WebPages() const = 0;
  virtual CWebReports* WebReports() const = 0;
  virtual IWebEngine& WebEngine() = 0;
  // The cafe downloads and the cafe data they keep.
  virtual CCafeService& Cafe() = 0;
  // The screen scale the view lays its windows out with.
  virtual double Scale() const = 0;
  // A line of the application log.
  virtual int AddLogMsg(DWORD ctrlId, DWORD kind, double value, const wchar_t* title,
                        const wchar_t* message, uint8_t flag) = 0;

  // --- Stocks ---
  virtual size_t MasterStockCount() = 0;
  // A copy of the stock of (market, code) among the view's stocks; false when there is none.
  virtual bool FindCafeStock(uint8_t market, const std::wstring& code, CafeStockInfo_s* out) = 0;
  // The stock of a code or name for the recommendation composer (an empty record when none).
  virtual RecStock_s FindRecommendStock(int market, const std::wstring& text) = 0;
  // The portal page and the members' comment page of a stock (empty when not available).
  virtual void StockPageUrls(int market, const std::wstring& code, std::wstring* portal,
                             std::wstring* comments) = 0;
  virtual int SetCurStock(uint8_t market, const std::wstring& code) = 0;
  virtual void RequestStockSelect(int value, const wchar_t* code, int kind) = 0;
  virtual void LinkCafeStock(const std::wstring& code) = 0;
  // The stock leaves the user's own list.
  virtual void RemoveMyStock(uint8_t market, const std::wstring& code) = 0;
  virtual void SetStockInterest(const std::wstring& code, int value) = 0;

  // --- Trading ---
  virtual bool AutoBuyOn() const = 0;
  virtual void SetAutoBuy(int on) = 0;
  // A market buy of one share of the stock through the order entry point, on the account of
  // the stock market's default broker (the one the user set); `done` gets the outcome on the
  // user-interface thread. False when it did not go out (`done` is then not called), with the
  // reason in `whyNotSent`.
  virtual bool PlaceCafeBuyOrder(const std::wstring& code,
                                 std::function<void(CafeOrderOutcome)> done,
                                 std::wstring* whyNotSent) = 0;
};

#pragma once
// What the trading rules and the order routine keep of their own besides the holdings and the
// configuration: the switches the orders read and automatic buying (its switch and the stocks
// the user put on it).
//
// Who changes what: the window thread switches automatic buying and puts stocks on or off it;
// the order routine and the auto-buy worker read. The switches are atomics any thread reads;
// the auto-buy registry points at master records and is read and changed only under the view
// lock (the lock that guards those records), which its members below expect the caller to
// hold.

#include <atomic>
#include <string>

#include "shared/StockRecords.h"

class CRuleState {
 public:
  // --- The order routine's switches (any thread; they keep the view's defaults) ---
  // The buy or sell sound of an order that asks for one.
  bool AlertSoundOn() const { return m_alertSound.load() != 0; }
  // The host's notice of a user order.
  bool NoticesOn() const { return m_notices.load() != 0; }
  // The market a user's buy goes to.
  int DefaultBuyMarket() const { return m_defaultBuyMarket.load(); }
  // Credit sells repay the earliest loans (condition "99") instead of the loan of their date.
  bool LongCreditCondition() const { return m_longCreditCondition.load() != 0; }

  // --- Automatic buying ---
  // The switch (any thread).
  bool AutoBuyOn() const { return m_autoBuyOn.load() != 0; }
  void SetAutoBuy(bool on) { m_autoBuyOn.store(on ? 1 : 0); }
  // The stocks on automatic buying, by code (view lock). The registry only points at master
  // records; the master list frees them.
  StockViewMap& AutoBuyRegistry() { return m_autoBuyRegistry; }
  void RegisterAutoBuy(Stock_s* stock) { m_autoBuyRegistry.emplace(stock->code, stock); }
  void UnregisterAutoBuy(const std::wstring& code) { m_autoBuyRegistry.erase(code); }
  bool AutoBuyRegistered(const std::wstring& code) const {
    return m_autoBuyRegistry.find(code) != m_autoBuyRegistry.end();
  }
  void ClearAutoBuyRegistry() { m_autoBuyRegistry.clear(); }

 private:
  std::atomic<int> m_alertSound{1};
  std::atomic<int> m_notices{1};
  std::atomic<int> m_defaultBuyMarket{1};
  std::atomic<int> m_longCreditCondition{0};
  std::atomic<int> m_autoBuyOn{0};
  StockViewMap m_autoBuyRegistry;
};

#pragma once
// The quote part's own state: the poll lists and the stock the user selected, the polling
// switch and the passes in flight, what the last application of prices left (its number, its
// duration, the total valuation), the quotes last handed to the window and the copy made for
// the next tick, the real-time quote client and the condition searches it feeds.
//
// Who changes what: the poll lists, the selected stock, the quotes handed to the window and the
// copy for the tick point at the master list's records, so they are read and changed under the
// view lock (the lock the records are written under): the members that hand out a reference
// expect the caller to hold it, the others take it themselves (it is recursive), so another
// thread gets a whole copy. The quote
// workers run the passes and the application; the tick, a login and a token renewal switch
// polling; all of those are atomic. The quote client is made, replaced and ended under its own
// lock, never held over a connection's send or wait; users keep a copy of it. The condition
// feed is set and called under its own lock, so a window removing its feed never sees a call
// after.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/win/CriticalSection.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/StockRecords.h"

class CWebSocketQuoteThread;

// The broker's condition searches as the monitoring view takes them: the list
// ("seq^name;..."), the current matches of a started search ("code^price;...") and a stock
// entering ("I") or leaving ("D") a condition, each with the condition's name.
struct QuoteConditionFeed_s {
  std::function<void(const std::wstring& list)> list;
  std::function<void(const std::wstring& matches, const std::wstring& name)> result;
  std::function<void(const std::wstring& code, const std::wstring& type, const std::wstring& name)>
      event;
};

class CQuoteState {
 public:
  // The poll lists: domestic, overseas, coins in won, coins in bitcoin.
  static constexpr int kDomesticList = 0;
  static constexpr int kOverseasList = 1;
  static constexpr int kCoinKrwList = 2;
  static constexpr int kCoinBtcList = 3;
  static constexpr int kListCount = 4;

  explicit CQuoteState(orv::win::CCriticalSection& viewLock);
  ~CQuoteState();
  CQuoteState(const CQuoteState&) = delete;
  CQuoteState& operator=(const CQuoteState&) = delete;

  // --- Poll lists (entries point into the master list) ---
  // The list itself: the view lock held.
  StockViewMap& List(int index) { return m_lists[index]; }
  // A copy of the list, taken under the view lock.
  std::unique_ptr<StockViewMap> CopyList(int index) const;
  // True when the list is empty, and when the domestic, overseas and won-coin lists all are
  // (under the view lock).
  bool ListEmpty(int index) const;
  bool PollListsEmpty() const;
  // The stock the user selected (polled with its market's list); the view lock held.
  Stock_s* Selected() const { return m_selected; }
  void SetSelected(Stock_s* stock) { m_selected = stock; }
  // A list the poll lists are merged from changed: the next rebuild merges them.
  void MarkListsChanged() { m_listsChanged.store(1); }
  bool ListsChanged() const { return m_listsChanged.load() != 0; }
  void ClearListsChanged() { m_listsChanged.store(0); }

  // --- Polling and passes ---
  // Polling is wanted (a login and a renewed token switch it on; a due token switches it off
  // until the account worker has renewed it).
  void SetPolling(bool on) { m_polling.store(on ? 1 : 0); }
  bool Polling() const { return m_polling.load() == 1; }
  // A quote worker's pass: Begin before it, End after; a token renewal waits for none in flight.
  void BeginPass() { m_passesInFlight.fetch_add(1); }
  void EndPass() { m_passesInFlight.fetch_sub(1); }
  int PassesInFlight() const { return m_passesInFlight.load(); }

  // --- Coins no exchange of the session lists (the coin quote worker's) ---
  // Notes whether the coin is left unpolled now; true when it just became so (the worker says
  // it once, until the coin is polled again).
  bool NoteCoinUnpolled(const std::wstring& code, bool unpolled);

  // --- What the application of prices leaves ---
  // The number of the next application (never 0, so a new stock record always starts its
  // running totals); the view lock held.
  uint32_t NextApplyPass();
  void SetApplyMs(uint32_t ms) { m_applyMs.store(ms); }
  uint32_t ApplyMs() const { return m_applyMs.load(); }
  void SetTotalValuation(double value) { m_totalValuation.store(value); }
  double TotalValuation() const { return m_totalValuation.load(); }
  // Quotes were applied and copied for the window: the tick hands the copy over once.
  void MarkApplied() { m_applied.exchange(1); }
  bool TakeApplied() { return m_applied.exchange(0) == 1; }
  bool AppliedPending() const { return m_applied.load() == 1; }

  // --- Quotes handed to the window (under the view lock) ---
  // The view lock held (called once per stock of the master list): true, with the stock's
  // quote in *out, when it differs from the one last handed over (or none was); it is noted as
  // handed over. False when it is the same.
  bool PostIfChanged(const Stock_s* stock, StockQuoteRow_s* out);
  // The view lock held: notes the stock's quote as handed over (the master list carries it).
  void NotePosted(const Stock_s* stock);
  // Forgets every quote handed over and the copy for the tick (the master list that follows
  // carries every price, or the records are freed).
  void ForgetPosted();
  // Keeps `fresh` as the copy for the next tick; a copy the tick has not taken yet takes the
  // newer values in: its holdings are all replaced, a stock that changed again replaces its
  // earlier quote, and a stock not in it is added.
  void KeepReady(QuotesSnapshot_s fresh);
  // The copy for the tick (null when none was made); the next one starts afresh.
  std::shared_ptr<QuotesSnapshot_s> TakeReady();
  // A newer holdings copy was made: the holding rows of the copy not yet taken are older.
  void DropReadyHoldings();

  // --- The real-time quote client ---
  using StreamMaker = std::function<std::shared_ptr<CWebSocketQuoteThread>()>;
  // The running client. When none was made since the last end, `make` (when given) makes one
  // for the agent with `agentKey`, and it is started. A client whose connection ended stays
  // until it is ended (the next login). Null while no client runs.
  std::shared_ptr<CWebSocketQuoteThread> EnsureStream(uint32_t agentKey, const StreamMaker& make);
  // Takes the client out (to be ended by the caller); nothing runs afterwards.
  std::shared_ptr<CWebSocketQuoteThread> TakeStream();
  // The client, and the client when it sends the token of the agent with `agentKey`.
  std::shared_ptr<CWebSocketQuoteThread> Stream() const;
  std::shared_ptr<CWebSocketQuoteThread> StreamOf(uint32_t agentKey) const;
  bool StreamRunning() const { return m_streamRunning.load() != 0; }

  // --- Condition searches (called on the quote client's thread) ---
  // Setting a feed (an empty one to remove it) waits for a call under way.
  void SetConditionFeed(QuoteConditionFeed_s feed);
  // The user's condition searches as the stream last listed them: name -> number.
  std::map<std::wstring, int> ConditionMap() const;
  void OnConditionList(std::map<std::wstring, int> byName, const std::wstring& text);
  void OnConditionResult(const std::wstring& matches, const std::wstring& name);
  void OnConditionEvent(const std::wstring& code, const std::wstring& type,
                        const std::wstring& name);

 private:
  orv::win::CCriticalSection& m_viewLock;
  std::array<StockViewMap, kListCount> m_lists;  // under the view lock
  Stock_s* m_selected = nullptr;                 // under the view lock
  std::atomic<int> m_listsChanged{1};
  std::atomic<int> m_polling{0};
  std::atomic<int> m_passesInFlight{0};
  uint32_t m_applyPass = 0;  // under the view lock
  std::set<std::wstring> m_unpolledCoins;  // the coin quote worker's
  std::atomic<uint32_t> m_applyMs{0};
  std::atomic<double> m_totalValuation{0};
  std::atomic<int> m_applied{0};
  // The quotes last handed to the window, by master record; the code tells a record freed and
  // made anew at the same place. Under the view lock, as is the copy for the tick.
  std::unordered_map<const Stock_s*, StockQuoteRow_s> m_posted;
  std::shared_ptr<QuotesSnapshot_s> m_ready;

  mutable std::mutex m_streamLock;
  std::shared_ptr<CWebSocketQuoteThread> m_stream;  // under m_streamLock
  uint32_t m_streamAgentKey = 0;  // the key of the agent whose token the stream sends
  std::atomic<int> m_streamRunning{0};

  mutable std::mutex m_conditionLock;
  QuoteConditionFeed_s m_conditionFeed;        // under m_conditionLock
  std::map<std::wstring, int> m_conditionMap;  // under m_conditionLock
};

// The quote part's own state (see QuoteState.h).

#include "plugin/view/engine/quotes/QuoteState.h"

#include <string_view>
#include <utility>

#include "plugin/brokers/quotes/WebSocketQuoteThread.h"

using orv::win::CSingleLock;

namespace {
// The quote last posted for `s` still shows it: no string is made for an unchanged stock.
bool SameQuote(const StockQuoteRow_s& posted, const Stock_s& s) {
  // All six price fields and the code must match; a difference in any one makes the stock post
  // again.
  return posted.curPrice == s.cur_price && posted.changeRate == s.change_rate &&
         posted.change == s.change && posted.openPrice == s.open_price &&
         posted.highPrice == s.high_price && posted.lowPrice == s.low_price &&
         posted.code == s.code;
}
}  // namespace

CQuoteState::CQuoteState(orv::win::CCriticalSection& viewLock) : m_viewLock(viewLock) {}

CQuoteState::~CQuoteState() = default;

// The map is allocated before the view lock is taken, so the lock covers only the copying of the
// entries.
std::unique_ptr<StockViewMap> CQuoteState::CopyList(int index) const {
  auto copy = std::make_unique<StockViewMap>();
  CSingleLock lock(&m_viewLock, TRUE);
  for (const auto& entry : m_lists[index]) copy->emplace(entry.first, entry.second);
  return copy;
}

bool CQuoteState::ListEmpty(int index) const {
  CSingleLock lock(&m_viewLock, TRUE);
  return m_lists[index].empty();
}

bool CQuoteState::PollListsEmpty() const {
  CSingleLock lock(&m_viewLock, TRUE);
  return m_lists[kDomesticList].empty() && m_lists[kOverseasList].empty() &&
         m_lists[kCoinKrwList].empty();
}

uint32_t CQuoteState::NextApplyPass() {
  // Wrapping past the largest value skips zero: after 4294967295 the increment gives 0, which is
  // bumped again to 1.
  if (++m_applyPass == 0) ++m_applyPass;
  return m_applyPass;
}

bool CQuoteState::PostIfChanged(const Stock_s* stock, StockQuoteRow_s* out) {
  // try_emplace puts in an empty row for a stock seen for the first time; `added` then forces a
  // post without comparing.
  auto [posted, added] = m_posted.try_emplace(stock);
  if (!added && SameQuote(posted->second, *stock)) return false;
  // The kept row and *out get the same values; *out is left alone when the quote is unchanged.
  posted->second = MakeStockQuote(*stock);
  *out = posted->second;
  return true;
}

// Unlike PostIfChanged, this overwrites with no comparison and hands nothing out.
void CQuoteState::NotePosted(const Stock_s* stock) { m_posted[stock] = MakeStockQuote(*stock); }

void CQuoteState::ForgetPosted() {
  CSingleLock lock(&m_viewLock, TRUE);
  // With nothing noted, the next PostIfChanged posts every stock of the master list.
  m_posted.clear();
  m_ready.reset();
}

void CQuoteState::KeepReady(QuotesSnapshot_s fresh) {
  CSingleLock lock(&m_viewLock, TRUE);
  if (!m_ready) {
    // No copy is pending, so `fresh` is kept whole.
    m_ready = std::make_shared<QuotesSnapshot_s>(std::move(fresh));
    return;
  }
  // The tick has not taken the last copy: the holdings are all new, and the stocks that
  // changed again replace their earlier quote.
  QuotesSnapshot_s& ready = *m_ready;
  ready.holdings = std::move(fresh.holdings);
  ready.holdingEdits = fresh.holdingEdits;
  std::unordered_map<std::wstring_view, size_t> at;
  // The codes are indexed by position. For example, if the kept copy holds A and B and `fresh`
  // holds B and C, then B is replaced in place and C is appended, giving A, B', C.
  for (size_t i = 0; i < ready.stocks.size(); ++i) at.emplace(ready.stocks[i].code, i);
  for (StockQuoteRow_s& quote : fresh.stocks) {
    auto found = at.find(quote.code);
    if (found != at.end())
      ready.stocks[found->second] = std::move(quote);
    else
      ready.stocks.push_back(std::move(quote));
  }
}

std::shared_ptr<QuotesSnapshot_s> CQuoteState::TakeReady() {
  CSingleLock lock(&m_viewLock, TRUE);
  // Moving out leaves m_ready null, so the next KeepReady starts a new copy.
  return std::move(m_ready);
}

void CQuoteState::DropReadyHoldings() {
  CSingleLock lock(&m_viewLock, TRUE);
  // Only the holding rows go; the stock quotes still wait for the tick.
  if (m_ready) m_ready->holdings.clear();
}

std::shared_ptr<CWebSocketQuoteThread> CQuoteState::EnsureStream(uint32_t agentKey,
                                                                 const StreamMaker& make) {
  std::lock_guard<std::mutex> lock(m_streamLock);
  // One client per login: one whose connection ended stays until the next login.
  if (!m_stream && make) {
    // A maker that answers null leaves no client and keeps the earlier agent key.
    if (std::shared_ptr<CWebSocketQuoteThread> made = make()) {
      m_stream = made;
      m_streamAgentKey = agentKey;
      m_streamRunning.store(made->Start() ? 1 : 0);
    }
  }
  // A client whose connection ended stays in m_stream, so no new one is made; only TakeStream
  // clears it.
  if (m_stream && !m_stream->IsRunning()) m_streamRunning.store(0);
  // A kept client whose connection ended is not handed out.
  return m_streamRunning.load() != 0 ? m_stream : nullptr;
}

std::shared_ptr<CWebSocketQuoteThread> CQuoteState::TakeStream() {
  std::lock_guard<std::mutex> lock(m_streamLock);
  // The flag drops before the client leaves, so StreamRunning reads 0 even while the caller is
  // still ending it.
  m_streamRunning.store(0);
  return std::move(m_stream);
}

std::shared_ptr<CWebSocketQuoteThread> CQuoteState::Stream() const {
  std::lock_guard<std::mutex> lock(m_streamLock);
  return m_stream;
}

std::shared_ptr<CWebSocketQuoteThread> CQuoteState::StreamOf(uint32_t agentKey) const {
  std::lock_guard<std::mutex> lock(m_streamLock);
  // This is null when the running client was made for another agent.
  return m_stream && m_streamAgentKey == agentKey ? m_stream : nullptr;
}

void CQuoteState::SetConditionFeed(QuoteConditionFeed_s feed) {
  std::lock_guard<std::mutex> lock(m_conditionLock);
  m_conditionFeed = std::move(feed);
}

std::map<std::wstring, int> CQuoteState::ConditionMap() const {
  std::lock_guard<std::mutex> lock(m_conditionLock);
  return m_conditionMap;
}

void CQuoteState::OnConditionList(std::map<std::wstring, int> byName, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(m_conditionLock);
  // The map is replaced whether or not a feed is set, so ConditionMap holds the last list either
  // way.
  m_conditionMap = std::move(byName);
  if (m_conditionFeed.list) m_conditionFeed.list(text);
}

void CQuoteState::OnConditionResult(const std::wstring& matches, const std::wstring& name) {
  std::lock_guard<std::mutex> lock(m_conditionLock);
  if (m_conditionFeed.result) m_conditionFeed.result(matches, name);
}

void CQuoteState::OnConditionEvent(const std::wstring& code, const std::wstring& type,
                                   const std::wstring& name) {
  std::lock_guard<std::mutex> lock(m_conditionLock);
  if (m_conditionFeed.event) m_conditionFeed.event(code, type, name);
}

bool CQuoteState::NoteCoinUnpolled(const std::wstring& code, bool unpolled) {
  if (!unpolled) {
    m_unpolledCoins.erase(code);
    return false;
  }
  // Here, insert answers true only when the coin was not yet noted. For example, unpolled twice
  // answers true and then false; once it is polled again, the next unpolled answers true again.
  return m_unpolledCoins.insert(code).second;
}

/*
 * Runs a real-time quote connection on the WebSocket base thread. After the socket opens, it sends
 * a log-in frame on a delay. On the accepted log-in reply it asks once for the condition list and
 * registers the target stocks. Each frame is tried in turn against the price reader, which writes
 * into the shared target map through WithTargets, then the condition reader, then the reply
 * reader. Registration and condition requests are walks that send one frame per After timer,
 * kRegisterSpacingMs apart. m_subscribing allows one registration walk at a time, and
 * m_conditionRound lets a newer condition list end an older walk.
 */
#include "plugin/brokers/kiwoom/WsQuoteThread_KIWOOM.h"

#include <chrono>
#include <future>
#include <vector>

#include "platform/support/TextConv.h"
#include "plugin/brokers/quotes/QuoteFrames.h"

namespace {
constexpr const char* kRealTimeType = "0B";
constexpr int kRegisterGroup = 1;
constexpr int kRegisterRefresh = 1;
}  // namespace

// One registration walk over the codes that were waiting when it began.
struct CWsQuoteThread_KIWOOM::Walk {
  // Snapshot of the codes not yet subscribed when the walk was built; codes added to the map later
  // wait for the next walk.
  std::vector<std::wstring> codes;
  size_t next = 0;
  // Counts only the frames whose send answered 0, and is the value handed through done.
  int registered = 0;
  std::promise<int> done;
  // Guards done, since a promise takes a value only once.
  bool finished = false;
};

CWsQuoteThread_KIWOOM::~CWsQuoteThread_KIWOOM() {
  Disconnect();
  Stop();
}

void CWsQuoteThread_KIWOOM::Run() { RunConnection(Prefix()); }

std::string CWsQuoteThread_KIWOOM::SingleSubscriptionFrame(const std::string& code,
                                                           bool add) const {
  return KiwoomRegisterFrame(kRegisterGroup, kRegisterRefresh, code.c_str(), kRealTimeType);
}

void CWsQuoteThread_KIWOOM::OnOpened() {
  After(kLoginDelayMs,
        [this] { SendText(KiwoomLoginFrame(Token().c_str(), m_appKey, m_appSecret)); });
}

// Price, change and rate are always overwritten, while accumulated volume, open, high and low keep
// their stored value when the message carries zero or less. The result is false both for a payload
// that is not a price message and for one that names no code the map holds.
bool CWsQuoteThread_KIWOOM::ApplyPriceFrame(const std::string& payload) {
  std::vector<KiwoomRealPrice_s> prices;
  if (!ReadKiwoomRealPrices(payload.data(), payload.size(), &prices)) return false;
  bool written = false;
  WithTargets([&](StockViewMap& targets) {
    for (const KiwoomRealPrice_s& price : prices) {
      const auto found = targets.find(price.code);
      // Codes absent from the map and entries holding a null record are both skipped.
      if (found == targets.end() || !found->second) continue;
      Stock_s* stock = found->second;
      stock->cur_price = price.price;
      stock->change = price.change;
      stock->change_rate = price.changeRate;
      if (price.accVolume > 0) stock->listing.volume = price.accVolume;
      if (price.open > 0) stock->open_price = price.open;
      if (price.high > 0) stock->high_price = price.high;
      if (price.low > 0) stock->low_price = price.low;
      written = true;
    }
  });
  return written;
}

void CWsQuoteThread_KIWOOM::OnFrame(const std::string& payload) {
  try {
    // Every payload goes on to the other readers even after prices were written, so a price
    // message that also reads as a condition or reply message is handled twice.
    if (ApplyPriceFrame(payload)) NotePricesWritten();
    KiwoomConditionMessage_s condition;
    if (ReadKiwoomConditionMessage(payload.data(), payload.size(), &condition)) {
      OnConditionMessage(condition);
      return;
    }
    KiwoomReply_s reply;
    if (!ReadKiwoomReply(payload.data(), payload.size(), &reply)) return;
    if (!IsAcceptedLogin(reply)) return;
    // The condition list is asked for once a connection; a repeated log-in reply only registers.
    if (m_loggedIn.exchange(1) == 0) SendText(KiwoomConditionListFrame());
    SubscribeAll();
  } catch (const std::exception&) {
    // A message that cannot be read is dropped.
  }
}

void CWsQuoteThread_KIWOOM::OnConditionMessage(const KiwoomConditionMessage_s& message) {
  switch (message.kind) {
    case KiwoomConditionMessage_s::kList: {
      // A refused list returns before the clear, so the previous conditions and any walk over them
      // stay in place.
      if (message.returnCode != 0) return;
      m_conditions.clear();
      std::vector<int> seqs;
      // A sequence number listed twice keeps its first name and is requested once, but the sink
      // still receives the list as it arrived, duplicates included.
      for (const KiwoomCondition_s& condition : message.conditions)
        if (m_conditions.emplace(condition.seq, condition.name).second)
          seqs.push_back(condition.seq);
      if (m_conditionSink.list) m_conditionSink.list(message.conditions);
      // Bumping the round before the new walk starts makes any walk from an earlier list stop at
      // its next step.
      RequestConditions(std::move(seqs), 0, ++m_conditionRound);
      return;
    }
    case KiwoomConditionMessage_s::kSearchResult: {
      const auto known = m_conditions.find(message.seq);
      // Results for a failed search or for a sequence number outside the current list are dropped.
      if (message.returnCode != 0 || known == m_conditions.end()) return;
      if (m_conditionSink.result) m_conditionSink.result({known->first, known->second}, message.hits);
      return;
    }
    case KiwoomConditionMessage_s::kEvents:
      for (const KiwoomConditionEvent_s& event : message.events) {
        const auto known = m_conditions.find(event.seq);
        if (known == m_conditions.end()) continue;  // not one of the user's searches
        if (m_conditionSink.event) m_conditionSink.event({known->first, known->second}, event);
      }
      return;
    default:
      return;
  }
}

// With seqs {3,7}, 3 is sent now and 7 is sent 200 ms later; the step with next 2 ends the walk.
// Only sequence numbers whose send answered 0 are recorded in m_started.
void CWsQuoteThread_KIWOOM::RequestConditions(std::vector<int> seqs, size_t next, int round) {
  // A list received meanwhile starts its own walk; this one ends.
  if (round != m_conditionRound) return;
  // A stopped thread or a closed connection ends the walk with no retry; the rest are requested
  // only after a new list arrives.
  if (next >= seqs.size() || m_running.load() == 0 || !IsConnectionOpen()) return;
  const int seq = seqs[next];
  if (SendText(KiwoomConditionRequestFrame(seq)) == 0) m_started.push_back(seq);
  After(kRegisterSpacingMs, [this, seqs = std::move(seqs), next, round]() mutable {
    RequestConditions(std::move(seqs), next + 1, round);
  });
}

// The clearing and re-listing run on the quote thread through Post, and the result is Post's. The
// new list reply then starts a fresh walk in OnConditionMessage, and the round bump ends any walk
// still pending.
bool CWsQuoteThread_KIWOOM::RestartConditionSearches() {
  if (m_loggedIn.load() == 0 || !Opened() || !IsConnectionOpen()) return false;
  return Post([this] {
    for (int seq : m_started) SendText(KiwoomConditionClearFrame(seq));
    m_started.clear();
    m_conditions.clear();
    ++m_conditionRound;
    SendText(KiwoomConditionListFrame());
  });
}

// Answers -1 when not connected or when no frame could be built, and otherwise the send result;
// WalkStep treats 0 as registered.
int CWsQuoteThread_KIWOOM::Subscribe(const char* code, const char* type, int group, bool add,
                                     int refresh) {
  if (!Opened() || !IsConnectionOpen()) return -1;
  const std::string frame = KiwoomRegisterFrame(group, refresh, code, type);
  if (frame.empty()) return -1;
  return SendText(frame);
}

int CWsQuoteThread_KIWOOM::SubscribeAll() {
  if (m_loggedIn.load() == 0) return 0;
  if (!Opened() || !IsConnectionOpen()) return 0;
  if (!m_targets.load()) return 0;
  auto walk = std::make_shared<Walk>();
  WithTargets([&](StockViewMap& targets) {
    for (const auto& entry : targets)
      if (entry.second && !entry.second->rt_subscribed) walk->codes.push_back(entry.first);
  });
  if (walk->codes.empty()) return 0;
  // The flag is claimed only after codes were found, so an empty map never blocks a later walk.
  if (m_subscribing.exchange(1) != 0) return 0;
  // Waiting on the future here would hold the thread whose timers run the walk, so the walk is
  // only started.
  if (OnQuoteThread()) {
    // The frames go out between the connection's other work, one per timer.
    WalkStep(walk);
    return 0;
  }
  std::future<int> registered = walk->done.get_future();
  if (!Post([this, walk] { WalkStep(walk); })) {
    m_subscribing.store(0);
    return 0;
  }
  // With 5 codes this is 5 × 200 ms plus kSendWaitMs. On timeout the caller gets 0 while the walk
  // runs on; the shared pointer keeps it alive.
  const auto bound = std::chrono::milliseconds(
      static_cast<int64_t>(walk->codes.size()) * kRegisterSpacingMs + kSendWaitMs);
  if (registered.wait_for(bound) != std::future_status::ready) return 0;
  try {
    // get throws if the promise was destroyed unset; that case answers 0 as well.
    return registered.get();
  } catch (const std::exception&) {
    return 0;
  }
}

void CWsQuoteThread_KIWOOM::WalkStep(const std::shared_ptr<Walk>& walk) {
  if (walk->next >= walk->codes.size() || m_running.load() == 0 || !IsConnectionOpen()) {
    FinishWalk(walk);
    return;
  }
  // The index advances before the send, so a code whose frame fails is not retried in this walk.
  // It keeps rt_subscribed unset and is picked up by the next SubscribeAll.
  const std::wstring code = walk->codes[walk->next++];
  if (Subscribe(WideToUtf8(code).c_str(), kRealTimeType, kRegisterGroup, true, kRegisterRefresh) ==
      0) {
    WithTargets([&](StockViewMap& targets) {
      const auto found = targets.find(code);
      if (found != targets.end() && found->second) found->second->rt_subscribed = 1;
    });
    ++walk->registered;
  }
  // If no timer can be set, the walk ends with the count reached so far.
  if (!After(kRegisterSpacingMs, [this, walk] { WalkStep(walk); })) FinishWalk(walk);
}

void CWsQuoteThread_KIWOOM::FinishWalk(const std::shared_ptr<Walk>& walk) {
  if (walk->finished) return;
  walk->finished = true;
  // The flag is cleared before the value is set, so a waiter woken by it can start a new walk at
  // once.
  m_subscribing.store(0);
  walk->done.set_value(walk->registered);
}

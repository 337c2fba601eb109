/*
 * Tracks stocks as they enter and leave condition searches, keeps per-stock slot state, sends grid
 * row actions and log rows, and decides automatic buy quantities within per-stock, per-order and
 * daily limits. Condition names must be registered first, through LoadConditionList or
 * AddCondition, because events for unknown names are ignored. Stream events also need
 * OnStreamConditionList to fill the key table. Configuration, clock, stock lookup, alerts and row
 * output all come from the hooks. Every public method takes the recursive mutex, and the buy
 * decision runs only after an event handler has released it.
 */
#include "plugin/monitor/core/ConditionSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/win/Clock.h"

namespace {

// Uses iswspace on both ends, so an all-blank input gives an empty string.
std::wstring Trim(std::wstring_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return std::wstring(text.substr(begin, end - begin));
}

// The entries of a ';'-separated list, each trimmed, empty ones dropped; an entry of `limit`
// characters or more ends the list.
std::vector<std::wstring> Entries(const std::wstring& list, size_t limit = std::wstring::npos) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring entry = Trim(std::wstring_view(list).substr(start, end - start));
    start = end + 1;
    // Parsing stops at the first long entry and keeps the entries before it. For example, "a; ;b"
    // gives {"a","b"}. A trailing ';' moves start past the end and ends the loop.
    if (entry.size() >= limit) break;
    if (!entry.empty()) out.push_back(std::move(entry));
  }
  return out;
}

// "code^price": the code (trimmed) and the whole-number price after '^' (0 without one).
std::wstring SplitCodePrice(const std::wstring& text, double* price) {
  *price = 0;
  const size_t caret = text.find(L'^');
  if (caret == std::wstring::npos) return Trim(text);
  *price = static_cast<double>(std::wcstoll(text.c_str() + caret + 1, nullptr, 10));
  return Trim(std::wstring_view(text).substr(0, caret));
}

std::wstring TimeText(const SYSTEMTIME& t) {
  wchar_t text[32];
  // Zero-padded clock text, for example 09:05:03.007.
  std::swprintf(text, std::size(text), L"%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
  return text;
}

}  // namespace

// The log is held by reference, so it must outlive this object.
CConditionSearch::CConditionSearch(CRealTimeSearchLog& log, ConditionHooks_s hooks)
    : m_log(log), m_hooks(std::move(hooks)) {}

ConditionConfig_s CConditionSearch::Config() const {
  // Without a config hook, every decision uses a default-constructed configuration.
  return m_hooks.config ? m_hooks.config() : ConditionConfig_s{};
}

SYSTEMTIME CConditionSearch::Now() const {
  // The now and tick hooks let the clock be replaced; otherwise the local time and the tick count
  // are used.
  if (m_hooks.now) return m_hooks.now();
  SYSTEMTIME t;
  orv::win::GetLocalTime(&t);
  return t;
}

DWORD CConditionSearch::Tick() const {
  return m_hooks.tick ? m_hooks.tick() : orv::win::GetTickCount();
}

void CConditionSearch::Emit(const ConditionRowAction_s& action) {
  // Without a rows hook, row actions are dropped.
  if (m_hooks.rows) m_hooks.rows(action);
}

std::vector<std::pair<int, std::wstring>> CConditionSearch::LoadConditionList(
    const std::wstring& list, bool reset) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::vector<std::pair<int, std::wstring>> added;
  // A reset clears only the two name maps. Keys, stocks and received lists stay.
  if (reset) {
    m_nameToIndex.clear();
    m_indexToName.clear();
  }
  for (const std::wstring& entry : Entries(list, 200)) {
    const size_t caret = entry.find(L'^');
    if (caret == std::wstring::npos) continue;
    // The number before '^' is shifted by one, so "3^Gap" registers index 4. A non-numeric number
    // parses as 0 and becomes index 1.
    const int index = static_cast<int>(std::wcstol(entry.substr(0, caret).c_str(), nullptr, 10)) + 1;
    const std::wstring name = Trim(std::wstring_view(entry).substr(caret + 1));
    if (name.empty()) continue;
    // Every parsed pair is returned. A name already registered keeps its first index, and that
    // index's name is not overwritten.
    added.emplace_back(index, name);
    if (!m_nameToIndex.count(name)) {
      m_nameToIndex[name] = index;
      m_indexToName[index] = name;
    }
  }
  return added;
}

// Registers a composite name, for example index 4 with "A" and "B" gives "4:A:B". A reset here
// also clears the key table. The name is returned even when it was already registered.
std::wstring CConditionSearch::AddCondition(int index, const std::wstring& text1,
                                            const std::wstring& text2, bool reset) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (reset) {
    m_keys.clear();
    m_nameToIndex.clear();
    m_indexToName.clear();
  }
  wchar_t name[512];
  std::swprintf(name, std::size(name), L"%d:%ls:%ls", index, text1.c_str(), text2.c_str());
  if (!m_nameToIndex.count(name)) {
    m_nameToIndex[name] = index;
    m_indexToName[index] = name;
  }
  return name;
}

int CConditionSearch::FindConditionIndex(const std::wstring& name, uint32_t* flags,
                                         std::wstring* nameOut) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto it = m_keys.find(name);
  const uint32_t value = it == m_keys.end() ? 0 : it->second;
  if (flags) *flags = value;
  // The low 12 bits of the stored value are the index, so 0x1004 gives index 4 with flags 0x1004.
  // An unknown name gives 0 and an empty name.
  const int index = static_cast<int>(value & 0xFFF);
  if (nameOut) {
    auto named = m_indexToName.find(index);
    *nameOut = named == m_indexToName.end() ? std::wstring() : named->second;
  }
  return index;
}

// Stores the value under the name, clearing all keys first on reset. It then writes a reset row
// with the registered name, the configured limits and the current checking flag.
void CConditionSearch::ResetCondition(const std::wstring& name, uint32_t value,
                                      std::wstring* nameOut, bool reset) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (reset) m_keys.clear();
  m_keys[name] = value;
  const int index = static_cast<int>(value & 0xFFF);
  auto named = m_indexToName.find(index);
  const std::wstring registered = named == m_indexToName.end() ? std::wstring() : named->second;
  if (nameOut) *nameOut = registered;
  const ConditionConfig_s config = Config();
  RealTimeResetRow_s row;
  row.time = Now();
  row.condition = name;
  row.registeredName = registered;
  row.conditionIndex = index;
  row.limits = config.limits;
  row.limits.checking = m_checking;
  m_log.WriteReset(row);
}

int CConditionSearch::AddMonitoredCode(const std::wstring& code, bool add, int maxCount) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // A code already monitored answers 1 whatever add says. A new code is added only when add is
  // set, the code is non-empty and the count is below maxCount. With maxCount 2 and two codes, a
  // third new code answers 0.
  for (const std::wstring& known : Entries(m_monitored))
    if (known == code) return 1;
  if (!add || code.empty() || m_monitoredCount >= maxCount) return 0;
  m_monitored += m_monitored.empty() ? code : L";" + code;
  ++m_monitoredCount;
  return 1;
}

int CConditionSearch::KnownConditions() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return static_cast<int>(m_nameToIndex.size());
}

std::wstring CConditionSearch::ConditionName(int index) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto it = m_indexToName.find(index);
  return it == m_indexToName.end() ? std::wstring() : it->second;
}

// Must be called with the lock held. The master lookup fills a copy. A positive price overrides
// the copy's current price and is pushed back through setPrice. The stored state keeps its
// counters and only its stock snapshot is replaced.
ConditionStock_s* CConditionSearch::StockUnderLock(const std::wstring& code, double price) {
  ScanStock_s copy;
  if (!m_hooks.findStock || !m_hooks.findStock(code, &copy)) return nullptr;
  if (price > 0) {
    copy.curPrice = price;
    if (m_hooks.setPrice) m_hooks.setPrice(code, price);
  }
  ConditionStock_s& state = m_stocks[code];
  state.stock = copy;
  return &state;
}

void CConditionSearch::OnRealTimeConditionEvent(const std::wstring& codeText,
                                                const std::wstring& type,
                                                const std::wstring& conditionName) {
  // A unique_lock, so it can be released before TryAutoBuy and the buy decision and its hooks run
  // without this call holding the mutex.
  std::unique_lock<std::recursive_mutex> lock(m_mutex);
  auto known = m_nameToIndex.find(conditionName);
  if (known == m_nameToIndex.end() || codeText.empty()) return;
  const int index = known->second;
  double price = 0;
  const std::wstring code = SplitCodePrice(codeText, &price);
  if (code.empty()) return;
  ConditionStock_s* state = StockUnderLock(code, price);
  if (!state) return;
  const ConditionConfig_s config = Config();
  // An entry clears autoBuyCount, so DecideAutoBuy skips its check-interval wait for this new
  // entry. The first-entry time is recorded only once. Types other than "I" and "D" change nothing
  // beyond the refreshed stock snapshot.
  if (type == L"I") {
    ++state->entryCount;
    state->state = kConditionStateEntered;
    state->autoBuyCount = 0;
    if (!state->hasFirstEntry) {
      state->firstEntry = Now();
      state->hasFirstEntry = true;
    }
    state->entryTick = Tick();
    state->entryPrice = state->stock.curPrice;
    EntryUnderLock(*state, conditionName, index, code, L'I', config);
    if (config.alert && m_hooks.alert) m_hooks.alert();
    // With the switch on, a stock in every required condition is offered to the buy decision.
    const bool buy = config.autoBuyOn && state->allMet;
    lock.unlock();
    if (buy) TryAutoBuy(code, AutoBuyRequest_s{});
  } else if (type == L"D") {
    ExitUnderLock(*state, conditionName, index, config);
  }
}

int CConditionSearch::OnConditionSearchResult(const std::wstring& list,
                                              const std::wstring& conditionName) {
  // A one-shot search result. Each listed stock goes through the entry path as kind 'R' without
  // counting an entry or trying a buy. The return value counts the stocks found in the master.
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto known = m_nameToIndex.find(conditionName);
  if (known == m_nameToIndex.end()) return 0;
  const ConditionConfig_s config = Config();
  int handled = 0;
  for (const std::wstring& entry : Entries(list, 100)) {
    double price = 0;
    const std::wstring code = SplitCodePrice(entry, &price);
    if (code.empty()) continue;
    ConditionStock_s* state = StockUnderLock(code, price);
    if (!state) continue;
    EntryUnderLock(*state, conditionName, known->second, code, L'R', config);
    ++handled;
  }
  return handled;
}

// With slots set, the index is looked up among the configured buy conditions, and only if that
// fails is the name looked up among the sell conditions. A sell match fills a sell slot and
// recounts secondCount, leaving count and allMet as they were. Without slots, buySlot stays -1 and
// the last branch runs.
void CConditionSearch::TakeSlotsUnderLock(ConditionStock_s& state,
                                          const std::wstring& conditionName, int index,
                                          const ConditionConfig_s& config, bool slots) {
  // If every slot is taken, the condition is not recorded.
  auto takeFirstFree = [&](int* indexes, std::wstring* names, int count) {
    for (int slot = 0; slot < count; ++slot)
      if (indexes[slot] == index) return;  // a condition the stock is in keeps its slot
    for (int slot = 0; slot < count; ++slot) {
      if (indexes[slot] > 0) continue;
      indexes[slot] = index;
      names[slot] = conditionName;
      return;
    }
  };
  auto occupied = [](const int* indexes, int count) {
    int n = 0;
    for (int slot = 0; slot < count; ++slot)
      if (indexes[slot] > 0) ++n;
    return n;
  };
  int buySlot = -1;
  bool sell = false;
  if (slots) {
    for (int slot = 0; slot < kConditionBuySlots && buySlot < 0; ++slot)
      if (config.buyConditions[slot] > 0 && config.buyConditions[slot] == index) buySlot = slot;
    for (int slot = 0; slot < kConditionSellSlots && buySlot < 0 && !sell; ++slot)
      sell = !config.sellConditions[slot].empty() && config.sellConditions[slot] == conditionName;
  }
  if (sell) {
    state.state = kConditionStateSell;
    takeFirstFree(state.sellIndex, state.sellName, kConditionSellSlots);
    state.secondCount = occupied(state.sellIndex, kConditionSellSlots);
    return;
  }
  if (buySlot >= 0) {
    state.state = kConditionStateBuy;
    state.lastCondition = conditionName;
    // With slot matching, the condition goes into the slot position it is configured in. Moving
    // from one condition to a different one sets conditionFlag, which CheckBuyQuantity requires.
    if (config.slotMatching) {
      // The slot of the chosen condition; the change at this entry is what a held stock's
      // later fall is measured from.
      state.slotIndex[buySlot] = index;
      state.slotName[buySlot] = conditionName;
      state.conditionRate = state.stock.changeRate;
      state.previousIndex = state.currentIndex;
      state.currentIndex = index;
      if (state.previousIndex > 0 && state.previousIndex != index) state.conditionFlag = true;
    } else {
      takeFirstFree(state.slotIndex, state.slotName, kConditionBuySlots);
    }
  } else {
    // In modes 5 and 7, an entry outside the slot path leaves the state untouched.
    if (!slots && (config.mode == 5 || config.mode == 7)) return;
    state.lastCondition = conditionName;
    takeFirstFree(state.slotIndex, state.slotName, kConditionBuySlots);
  }
  // allMet needs an exact match. With requiredCount 2, slots {4,7,0} give count 2 and allMet true,
  // and a third condition makes it false.
  state.count = occupied(state.slotIndex, kConditionBuySlots);
  state.allMet = state.count == config.requiredCount;
}

void CConditionSearch::EntryUnderLock(ConditionStock_s& state, const std::wstring& conditionName,
                                      int index, const std::wstring& key, wchar_t kind,
                                      const ConditionConfig_s& config, bool slots) {
  const std::wstring& code = state.stock.code;
  TakeSlotsUnderLock(state, conditionName, index, config, slots);
  ConditionRowAction_s action;
  action.code = code;
  action.stock = state.stock;
  action.conditionIndex = index;
  action.conditionCount = state.count;
  action.keyText = key;
  action.entryCount = state.entryCount;
  // A stock already received only updates its row, with no log row and no new maximum quantity.
  if (m_received.count(code)) {
    action.kind = ConditionRowAction_s::kUpdate;
    Emit(action);
    return;
  }
  m_checking = 1;
  const double price = state.stock.curPrice;
  // Maximum quantity is floor(per-stock limit / price). For example, 1,000,000 won at 30,000 gives
  // 33, a price above the limit gives 0, and an unknown price gives 1.
  if (price <= 0) {
    state.maxQty = 1;
  } else {
    const double max = std::floor(config.perStockLimitWon / price);
    state.maxQty = max >= 1 ? max : 0;
  }
  action.kind = ConditionRowAction_s::kAdd;
  action.maxQty = state.maxQty;
  action.timeText = TimeText(Now());
  Emit(action);
  wchar_t item[256];
  std::swprintf(item, std::size(item), L"%ls:%ls:%f:%.2f", code.c_str(),
                state.stock.name.c_str(), price, state.stock.changeRate);
  const std::wstring joined = m_receivedText.empty() ? item : m_receivedText + L";" + item;
  // Past kReceivedTextLimit, the text, keys and count stay unchanged, but the stock is still
  // logged and marked received.
  if (joined.size() <= kReceivedTextLimit) {
    m_receivedText = joined;
    m_receivedKeys += m_receivedKeys.empty() ? key : L";" + key;
    ++m_receivedCount;
  }
  RealTimeEntryRow_s row;
  row.time = Now();
  row.key = key;
  row.condition = conditionName;
  row.kind = kind;
  row.conditionCount = state.count;
  row.requiredCount = config.requiredCount;
  row.code = code;
  row.name = state.stock.name;
  row.price = price;
  row.changeRate = state.stock.changeRate;
  row.limits = config.limits;
  row.limits.checking = m_checking;
  m_log.WriteEntry(row);
  // Marked after logging, so later entries for this stock take the update path.
  m_received[code] = true;
  m_checking = 0;
}

// Marks the exit and frees the slot holding this index in both the buy and sell arrays. A count
// drops only when a slot actually held it. The exit row is always written. The row removal, the
// stockOut hook and the text cleanup happen only for a received stock.
void CConditionSearch::ExitUnderLock(ConditionStock_s& state, const std::wstring& conditionName,
                                     int index, const ConditionConfig_s& config) {
  const std::wstring code = state.stock.code;
  state.state = kConditionStateExited;
  ++state.exitCount;
  state.exitTick = Tick();
  state.exitTime = Now();
  // The slot holding this condition is freed, buy or sell.
  auto release = [index](int* indexes, std::wstring* names, int slots, int* count) {
    for (int slot = 0; slot < slots; ++slot) {
      if (indexes[slot] != index) continue;
      indexes[slot] = 0;
      names[slot].clear();
      if (*count > 0) --*count;
      return;
    }
  };
  release(state.slotIndex, state.slotName, kConditionBuySlots, &state.count);
  release(state.sellIndex, state.sellName, kConditionSellSlots, &state.secondCount);
  state.allMet = false;
  RealTimeExitStateRow_s row;
  row.time = state.exitTime;
  row.conditionIndex = index;
  row.state = state.state;
  row.condition = conditionName;
  row.conditionCount = state.count;
  row.secondCount = state.secondCount;
  row.requiredCount = config.requiredCount;
  row.code = code;
  row.name = state.stock.name;
  row.price = state.stock.curPrice;
  row.changeRate = state.stock.changeRate;
  m_log.WriteExitWithState(row);
  auto received = m_received.find(code);
  if (received == m_received.end()) return;
  ConditionRowAction_s action;
  action.kind = ConditionRowAction_s::kRemove;
  action.code = code;
  Emit(action);
  if (m_hooks.stockOut) m_hooks.stockOut(code);
  m_received.erase(received);
  DropReceivedTextUnderLock(code);
}

void CConditionSearch::DropReceivedTextUnderLock(const std::wstring& code) {
  // The received-list text loses the stock's "code:" entry; the count never goes below 0.
  std::wstring text;
  int dropped = 0;
  for (const std::wstring& entry : Entries(m_receivedText)) {
    // The prefix includes ':', so code "12" does not drop an entry for "123".
    if (entry.rfind(code + L":", 0) == 0) {
      ++dropped;
      continue;
    }
    text += (text.empty() ? L"" : L";") + entry;
  }
  m_receivedText = text;
  m_receivedCount = std::max(0, m_receivedCount - dropped);
}

bool CConditionSearch::OnConditionStockChange(const std::wstring& code, int index,
                                              const std::wstring& conditionName,
                                              const std::wstring& key, wchar_t kind) {
  std::unique_lock<std::recursive_mutex> lock(m_mutex);
  // Kinds other than I, R and D, and codes missing from the master, answer false.
  if (kind != L'I' && kind != L'R' && kind != L'D') return false;
  ConditionStock_s* state = StockUnderLock(Trim(code), 0);
  if (!state) return false;
  const ConditionConfig_s config = Config();
  if (kind == L'D') {
    ExitUnderLock(*state, conditionName, index, config);
    return true;
  }
  if (m_hooks.alert) m_hooks.alert();
  ++state->entryCount;
  if (!state->hasFirstEntry) {
    state->firstEntry = Now();
    state->hasFirstEntry = true;
  }
  state->entryTick = Tick();
  state->entryPrice = state->stock.curPrice;
  EntryUnderLock(*state, conditionName, index, key, kind, config, true);
  // Unlike the real-time path, a buy is tried only when a configured buy condition matched and the
  // required count is met.
  const bool buy = config.autoBuyOn && state->state == kConditionStateBuy && state->allMet;
  const std::wstring listed = state->stock.code;
  lock.unlock();
  if (buy) TryAutoBuy(listed, AutoBuyRequest_s{});
  return true;
}

// The first registered name clears the key table, so afterwards it holds only the registered names
// from this list. The loaded numbers are ignored; each name gets the index it was registered with.
// Names not registered are skipped.
void CConditionSearch::OnStreamConditionList(const std::vector<std::pair<int, std::wstring>>& loaded) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  bool first = true;
  for (const auto& entry : loaded) {
    // A name listed twice keeps the index it was first registered with.
    auto known = m_nameToIndex.find(entry.second);
    if (known == m_nameToIndex.end()) continue;
    ResetCondition(known->first, static_cast<uint32_t>(known->second) & 0xFFF, nullptr, first);
    first = false;
  }
}

void CConditionSearch::OnStreamConditionEvent(const std::wstring& codeText,
                                              const std::wstring& type,
                                              const std::wstring& conditionName) {
  // The index comes from the key table. A name missing there gives 0 and falls back to the
  // real-time path, which uses the name map instead.
  const int index = FindConditionIndex(conditionName);
  const ConditionConfig_s config = Config();
  bool chosen = false;
  // The index > 0 guard keeps an unset buy slot, which is 0, from matching.
  for (int slot = 0; slot < kConditionBuySlots && index > 0; ++slot)
    chosen = chosen || config.buyConditions[slot] == index;
  for (int slot = 0; slot < kConditionSellSlots; ++slot)
    chosen = chosen || (!config.sellConditions[slot].empty() &&
                        config.sellConditions[slot] == conditionName);
  if (!chosen || index <= 0 || (type != L"I" && type != L"D")) {
    OnRealTimeConditionEvent(codeText, type, conditionName);
    return;
  }
  double price = 0;
  const std::wstring code = SplitCodePrice(codeText, &price);
  if (code.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!StockUnderLock(code, price)) return;  // the carried price reaches the master first
  }
  // The code doubles as the key. OnConditionStockChange takes the lock again and runs the slot
  // path with slots set.
  OnConditionStockChange(code, index, conditionName, code, type[0]);
}

bool CConditionSearch::UpdateExitedStock(const std::wstring& code,
                                         const double (&values)[kExitValueCount]) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The text is dropped even when the stock was never received. Only a received stock gets the
  // exited action and a true answer.
  DropReceivedTextUnderLock(code);
  if (!m_received.count(code)) return false;
  ConditionRowAction_s action;
  action.kind = ConditionRowAction_s::kExited;
  action.code = code;
  std::copy(std::begin(values), std::end(values), action.exitValues);
  Emit(action);
  return true;
}

// The day, the day's bought amount and the monitored list survive a clear.
void CConditionSearch::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_nameToIndex.clear();
  m_indexToName.clear();
  m_keys.clear();
  m_stocks.clear();
  m_received.clear();
  m_receivedText.clear();
  m_receivedCount = 0;
  m_receivedKeys.clear();
}

bool CConditionSearch::StockState(const std::wstring& code, ConditionStock_s* out) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto it = m_stocks.find(code);
  if (it == m_stocks.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool CConditionSearch::Received(const std::wstring& code) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_received.count(code) != 0;
}

double CConditionSearch::CheckBuyQuantity(const ConditionStock_s* state, double quantity,
                                          bool held, double lowestHeldChange) {
  // Without a state, a price or a quantity, the quantity passes through when at least 1.
  if (!state || state->stock.curPrice <= 0 || quantity <= 0) return quantity >= 1 ? quantity : 0;
  if (!state->conditionFlag) return 0;
  if (state->currentIndex == state->previousIndex) return 0;
  // A held stock is refused when it fell too far since the condition entry. For example, rate 2.0
  // against 5.0 at entry is -3, below a lowest change of -2, so it answers 0.
  if (held && state->stock.changeRate - state->conditionRate < lowestHeldChange) return 0;
  return quantity;
}

double CConditionSearch::BoughtTodayWon() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_boughtTodayWon;
}

void CConditionSearch::StartDayUnderLock() {
  // What was bought automatically counts per trading day: a new day starts every count again.
  const SYSTEMTIME now = Now();
  // year*10000 + month*100 + day gives each calendar day its own number.
  const uint32_t day = static_cast<uint32_t>(now.wYear) * 10000u + now.wMonth * 100u + now.wDay;
  if (day == m_day) return;
  m_day = day;
  m_boughtTodayWon = 0;
  m_monitored.clear();
  m_monitoredCount = 0;
  for (auto& entry : m_stocks) {
    entry.second.autoBuyCount = 0;
    entry.second.boughtQty = 0;
    entry.second.lastBuyRate = 0;
  }
}

double CConditionSearch::TryAutoBuy(const std::wstring& code, const AutoBuyRequest_s& request) {
  const double decided = DecideAutoBuy(code, request);
  // No broker takes automatic orders from a condition search: the decision was counted as the
  // day's buy of the stock, it is noted in the application log (outside our lock), and nothing
  // is ordered.
  if (decided > 0 && m_hooks.log) m_hooks.log(L"자동주문 미지원/미구현 증권사\r\n");
  return decided;
}

// The day is rolled first. Then a stock with a price passes the interval and rise checks, and its
// quantity is built from the per-order amount. It is raised by a small leftover and filtered by
// slot matching. It must fit the per-stock maximum and the daily bounds, and the stock must find
// room among the monitored stocks. Only then are the counters advanced.
double CConditionSearch::DecideAutoBuy(const std::wstring& code, const AutoBuyRequest_s& request) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  StartDayUnderLock();
  auto it = m_stocks.find(code);
  if (it == m_stocks.end()) return 0;
  ConditionStock_s& state = it->second;
  const double price = state.stock.curPrice;
  if (price <= 0) return 0;
  const ConditionConfig_s config = Config();
  const DWORD now = Tick();
  const DWORD since = state.lastCheckTick > state.entryTick ? state.lastCheckTick : state.entryTick;
  // The interval applies only after a buy. It counts from the later of the last check and the
  // entry, and unsigned subtraction keeps it correct across tick wrap.
  if (state.autoBuyCount > 0 && now - since < static_cast<DWORD>(std::max(config.checkIntervalMs, 0)))
    return 0;
  if (request.riseCheck && state.stock.changeRate > config.riseLimit) return 0;
  state.lastCheckTick = now;
  const double maxQty = std::floor(config.perStockLimitWon / price);
  state.maxQty = maxQty >= 1 ? maxQty : 0;
  double amount = request.amount;
  // A missing or too large request amount falls back to the per-order amount. At least 1 share is
  // asked even when the price exceeds the amount.
  if (amount <= 0 || amount > config.perOrderWon) amount = config.perOrderWon;
  double quantity = std::max(1.0, std::floor(amount / price));
  if (request.cap > 0 && request.cap < quantity) quantity = request.cap;
  const double leftover = state.maxQty - (quantity + state.boughtQty);
  const double extra =
      leftover > 0 && leftover < quantity && leftover * price < 1000 ? std::floor(leftover) : 0;
  double orderQty = std::floor(quantity + extra);
  if (orderQty < 1) return 0;
  if (config.slotMatching) {
    const bool held = m_hooks.isHeld && m_hooks.isHeld(code);
    orderQty = CheckBuyQuantity(&state, orderQty, held, config.lowestHeldChange);
    if (orderQty <= 0) return 0;
  }
  // The daily check weighs the quantity that goes out (the leftover and the slot-matching
  // quantity included), not the per-order quantity before them.
  const double orderAmount = orderQty * price;
  // The daily total must stay strictly below the limit and reach at least the requested lower
  // amount. force skips these checks and the monitored-stock room check.
  const bool go = request.force ||
                  // The decision stays within the per-stock maximum: a stock already at its
                  // maximum is not taken again.
                  (state.boughtQty + orderQty <= state.maxQty &&
                   orderAmount + m_boughtTodayWon < config.dailyLimitWon &&
                   orderAmount + m_boughtTodayWon >= request.lowerAmount);
  if (!go) return 0;
  // A stock not yet taken today must find room among the configuration's monitored stocks.
  if (!request.force && config.maxStocks > 0 && !AddMonitoredCode(code, true, config.maxStocks))
    return 0;
  // Only the stock's counters advance here: autoBuyCount restarts the interval wait, and boughtQty
  // counts toward the per-stock maximum.
  ++state.autoBuyCount;
  state.boughtQty += orderQty;
  state.lastBuyRate = state.stock.changeRate;
  return orderQty;
}

#include "plugin/view/engine/options/TradingConfig.h"

#include <sqlite3.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/support/StockOptionStore.h"
#include "platform/win/CriticalSection.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/options/TradingOptions.h"

namespace {
constexpr int kOptionAppIdx = 1;
constexpr int kOptionSiteIdx = 1;
// Kind of the trading-log line that records a configuration save.
constexpr int kTradingLineOptionSaved = 66;
}  // namespace

int CTradingConfig::OpenOptionsDb(const std::string& utf8Path) {
  if (!m_db) m_db = GfxOpenOptionsDb(utf8Path.c_str());
  return m_db ? 1 : 0;
}

namespace {
// What the engine writes into the configuration itself while it runs: which agent instance
// each broker slot uses and whether it is logged in. An edited configuration never carries
// these.
template <int N>
struct SlotRuntime {
  uint8_t instance[N]{};
  uint8_t logged_in[N]{};
  void Take(const broker_slots_s<N>& slots) {
    std::copy(std::begin(slots.instance), std::end(slots.instance), instance);
    std::copy(std::begin(slots.logged_in), std::end(slots.logged_in), logged_in);
  }
  void Put(broker_slots_s<N>* slots) const {
    std::copy(std::begin(instance), std::end(instance), slots->instance);
    std::copy(std::begin(logged_in), std::end(logged_in), slots->logged_in);
  }
};
}  // namespace

stock_option_s CTradingConfig::CopyOptions() {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.Options();
}

void CTradingConfig::ReplaceOptions(const stock_option_s& options) {
  std::vector<uint32_t> rekeyed;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    rekeyed = CBrokerLogins::AgentsOfRekeyedSlots(m_engine.Options(), options);
    PutInForce(options);
  }
  // A slot given other keys logs in with them at the next log-in or pick: the tries of a failed
  // log-in or renewal with the keys it had end here.
  if (!rekeyed.empty()) m_engine.BrokerLogins().EndTriesOfRekeyedSlots(rekeyed);
}

void CTradingConfig::PutInForce(const stock_option_s& options) {
  SlotRuntime<kDomesticBrokerSlots> domestic;
  SlotRuntime<kOverseasBrokerSlots> overseas;
  SlotRuntime<kCoinBrokerSlots> coin;
  domestic.Take(m_engine.Options().domestic);
  overseas.Take(m_engine.Options().overseas);
  coin.Take(m_engine.Options().coin);
  // The overseas auto-switch is the toolbar's (1299) and the log-in's to set: a copy made
  // before one of them changed it does not bring the old state back.
  const uint8_t overseasAutoSwitch = m_engine.Options().us_auto_switch;
  m_engine.Options() = options;
  m_engine.Options().us_auto_switch = overseasAutoSwitch;
  domestic.Put(&m_engine.Options().domestic);
  overseas.Put(&m_engine.Options().overseas);
  coin.Put(&m_engine.Options().coin);
  SyncStockListOptions();
}

void CTradingConfig::SyncStockListOptions() {
  constexpr double kWonPerUnit = 10000.0;  // the buy limit is kept in units of 10,000 won
  m_engine.Stocks().SetPerStockBudget(m_engine.Options().per_stock_buy_limit * kWonPerUnit);
  m_engine.Stocks().SetNewStockOptionValue(m_engine.Options().split_sell_amount);
}

void CTradingConfig::MarkOptionsChanged(uint8_t mark) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  if (mark == 1 || m_engine.Options().changed == 0) m_engine.Options().changed = mark;
}

int CTradingConfig::LoadStockOption() {
  if (!m_db) return -1;
  // Read into a copy: the workers never see a half-loaded record.
  auto loaded = std::make_unique<stock_option_s>(CopyOptions());
  const int result = GfxLoadStockOption(m_db, kOptionAppIdx, kOptionSiteIdx, loaded.get());
  // A configuration stored without commission rates (or with none) trades with the defaults,
  // never with fee-free profit rates.
  ApplyDefaultFees(loaded.get());
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    m_engine.Options() = *loaded;
    SyncStockListOptions();
  }
  // A sealed broker key that does not open is left out, never read as garbage: the user enters
  // it again.
  if (result < -1)
    m_engine.LogApp(
        L"설정 DB의 증권사 앱 키를 열 수 없습니다 (다른 설치의 키이거나 손상됨): 키를 다시 "
        L"입력하세요");
  return result;
}

namespace {
constexpr size_t kSlotKeyChars = sizeof(broker_slots_s<1>::app_key[0]) / sizeof(wchar_t);
constexpr size_t kSlotSecretChars = sizeof(broker_slots_s<1>::app_secret[0]) / sizeof(wchar_t);

// Runs `visit` with the broker group of a group index (0 domestic, 1 overseas, 2 crypto).
template <class Visit>
void WithGroup(stock_option_s& options, int group, Visit visit) {
  if (group == 0)
    visit(options.domestic);
  else if (group == 1)
    visit(options.overseas);
  else
    visit(options.coin);
}

// The stored fields of slot `from` of one group into slot `to` of another.
template <int N, int M>
void CopySlot(const broker_slots_s<N>& from, int i, broker_slots_s<M>* to, int j) {
  to->broker_id[j] = from.broker_id[i];
  to->instance[j] = from.instance[i];
  std::copy(std::begin(from.account[i]), std::end(from.account[i]), to->account[j]);
  std::copy(std::begin(from.name[i]), std::end(from.name[i]), to->name[j]);
  std::copy(std::begin(from.app_key[i]), std::end(from.app_key[i]), to->app_key[j]);
  std::copy(std::begin(from.app_secret[i]), std::end(from.app_secret[i]), to->app_secret[j]);
}

template <int N>
bool HoldsKey(const broker_slots_s<N>& slots, const std::wstring& key, const std::wstring& secret) {
  return key == slots.app_key[0] && secret == slots.app_secret[0];
}

// Slot 0 as it is stored after a log-in that filled it with `filled`: each field still holding
// what the log-in put there takes its value from before the log-in (`before`); a field changed
// since keeps the change.
template <int N>
void PutBackLogInFields(broker_slots_s<N>* slots, const broker_slots_s<1>& filled,
                        const broker_slots_s<1>& before) {
  if (slots->broker_id[0] == filled.broker_id[0]) slots->broker_id[0] = before.broker_id[0];
  if (slots->instance[0] == filled.instance[0]) slots->instance[0] = before.instance[0];
  const auto text = [](wchar_t* now, const wchar_t* put, const wchar_t* was, size_t chars) {
    if (std::wcscmp(now, put) == 0) std::wmemcpy(now, was, chars);
  };
  text(slots->account[0], filled.account[0], before.account[0], std::size(before.account[0]));
  text(slots->name[0], filled.name[0], before.name[0], std::size(before.name[0]));
  text(slots->app_key[0], filled.app_key[0], before.app_key[0], std::size(before.app_key[0]));
  text(slots->app_secret[0], filled.app_secret[0], before.app_secret[0],
       std::size(before.app_secret[0]));
}
}  // namespace

int CTradingConfig::GroupOf(int marketKind) {
  return marketKind == 5 ? 2 : marketKind == 2 ? 1 : 0;
}

void CTradingConfig::HoldLoginSlotForRun(int marketKind, const std::wstring& key,
                                         const std::wstring& secret, bool keep) {
  RunOnlySlot& slot = m_runOnly[GroupOf(marketKind)];
  if (keep) {
    slot = RunOnlySlot{};
    return;
  }
  WithGroup(m_engine.Options(), GroupOf(marketKind), [&](const auto& live) {
    // A slot still filled by an earlier log-in of this run stores what was stored before it.
    if (!slot.held || !HoldsKey(live, slot.key, slot.secret)) CopySlot(live, 0, &slot.stored, 0);
  });
  slot.held = true;
  slot.key = key.substr(0, kSlotKeyChars - 1);
  slot.secret = secret.substr(0, kSlotSecretChars - 1);
  // Until the log-in says what it filled in, its key and secret are what it puts there.
  slot.filled = slot.stored;
  std::wmemset(slot.filled.app_key[0], 0, kSlotKeyChars);
  std::wmemset(slot.filled.app_secret[0], 0, kSlotSecretChars);
  slot.key.copy(slot.filled.app_key[0], slot.key.size());
  slot.secret.copy(slot.filled.app_secret[0], slot.secret.size());
}

void CTradingConfig::LoginSlotFilled(int marketKind) {
  RunOnlySlot& slot = m_runOnly[GroupOf(marketKind)];
  if (!slot.held) return;
  WithGroup(m_engine.Options(), GroupOf(marketKind),
            [&](const auto& live) { CopySlot(live, 0, &slot.filled, 0); });
}

void CTradingConfig::ToStoredForm(stock_option_s* options) const {
  for (int group = 0; group < 3; ++group) {
    const RunOnlySlot& slot = m_runOnly[group];
    if (!slot.held) continue;
    WithGroup(*options, group,
              [&](auto& stored) { PutBackLogInFields(&stored, slot.filled, slot.stored); });
  }
}

void CTradingConfig::RestoreLoginSlots() {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (int group = 0; group < 3; ++group) RestoreGroup(group);
}

void CTradingConfig::RestoreGroup(int group) {
  RunOnlySlot& slot = m_runOnly[group];
  if (!slot.held) return;
  WithGroup(m_engine.Options(), group,
            [&](auto& live) { PutBackLogInFields(&live, slot.filled, slot.stored); });
  slot = RunOnlySlot{};
}

int CTradingConfig::ForgetLoginKey(const std::wstring& key, const std::wstring& secret,
                                   bool keepForRun) {
  int rc = 0;
  if (!key.empty() || !secret.empty()) {
    auto live = std::make_unique<stock_option_s>(CopyOptions());
    bool holders[3] = {};
    for (int group = 0; group < 3; ++group) {
      RunOnlySlot& slot = m_runOnly[group];
      WithGroup(*live, group, [&](const auto& slots) {
        if (!HoldsKey(slots, key, secret)) return;
        holders[group] = true;
        // The slot keeps the key while the session lasts; stored, it has none.
        if (!slot.held) {
          CopySlot(slots, 0, &slot.stored, 0);
          CopySlot(slots, 0, &slot.filled, 0);
        }
        std::copy(std::begin(slots.app_key[0]), std::end(slots.app_key[0]), slot.filled.app_key[0]);
        std::copy(std::begin(slots.app_secret[0]), std::end(slots.app_secret[0]),
                  slot.filled.app_secret[0]);
        slot.held = true;
        slot.key = key;
        slot.secret = secret;
      });
      if (slot.held && HoldsKey(slot.stored, key, secret)) {
        slot.stored.app_key[0][0] = L'\0';
        slot.stored.app_secret[0][0] = L'\0';
      }
    }
    if (!keepForRun) {
      // No session of that key runs on: the running configuration loses it now, so no later
      // log-in of the run signs it in.
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      for (int group = 0; group < 3; ++group)
        if (holders[group]) RestoreGroup(group);
    }
    if (!m_db) return 0;
    // What is stored: the running configuration as the saves see it now.
    *live = CopyOptions();
    ToStoredForm(live.get());
    rc = GfxSaveStockAccItemsInfo(m_db, kOptionAppIdx, kOptionSiteIdx, live.get());
  }
  // Whatever this forget wrote, and the forget's writes before it, leave the write-ahead log.
  CheckpointStore();
  return rc;
}

void CTradingConfig::CheckpointStore() {
  // The earlier sealed values leave the write-ahead log too (the file deletes securely).
  if (m_db) sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

int CTradingConfig::SaveChangedStockOption() {
  // The record is stored from a copy; the workers keep reading the live one meanwhile.
  auto saved = std::make_unique<stock_option_s>(CopyOptions());
  const uint8_t mark = saved->changed;
  if (mark == 0) return 0;
  ToStoredForm(saved.get());
  if (!m_db) return SQLITE_CANTOPEN;
  const int rc =
      mark == 2
          ? GfxSaveStockAccItemsInfo(m_db, kOptionAppIdx, kOptionSiteIdx, saved.get())
          : GfxSaveStockOption(m_db, kOptionAppIdx, kOptionSiteIdx, saved.get(), nullptr, nullptr);
  if (rc != 0) return rc;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (m_engine.Options().changed == mark) m_engine.Options().changed = 0;
  }
  // The trading log records the save on a line of its own.
  m_engine.WriteNoticeTradingLine(kTradingLineOptionSaved, L"STK.OPT.SAVE");
  return 0;
}

void CTradingConfig::CloseOptionsDb() {
  if (m_db) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

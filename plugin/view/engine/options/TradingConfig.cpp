#include "plugin/view/engine/options/TradingConfig.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>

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
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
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

int CTradingConfig::SaveChangedStockOption() {
  // The record is stored from a copy; the workers keep reading the live one meanwhile.
  auto saved = std::make_unique<stock_option_s>(CopyOptions());
  const uint8_t mark = saved->changed;
  if (mark == 0) return 0;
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

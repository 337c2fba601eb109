// The trading engine driven headless: lookups, events and workers, the trading-option store
// on a copy of the seed catalogue, and the teardown.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/Encryption.h"
#include "platform/support/StockOptionStore.h"
#include "platform/win/MessageBox.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/options/TradingOptions.h"
#include "tests/probe/ProbeHarness.h"

namespace fs = std::filesystem;

namespace {

class FakeWindow : public IEngineWindow {
 public:
  int AddLogMsgToPane(DWORD, DWORD, double, const wchar_t*, const wchar_t* msg, BYTE) override {
    ++logLines;
    return 0;
  }
  void RedrawMyStockGrid() override {}
  void SetRowInterest(Stock_s*, int) override {}
  void MarkStockGridRedraw() override {}
  void PostViewMessage(UINT, WPARAM, LPARAM) override {}
  void ShowWaitingPopup(bool, const wchar_t*, const wchar_t*, DWORD) override {}
  int ShowMessageBox(const wchar_t* text, const wchar_t*, UINT) override {
    boxes.push_back(text ? text : L"");
    return boxAnswer;
  }
  void NotifyHost(int, int, const wchar_t*, const wchar_t*) override {}
  void RefreshRows() override {}
  bool ForgetAutoLogin() override {
    ++autoLoginsForgotten;
    return forget ? forget() : true;
  }
  // What the view's forget does, when a test needs it done.
  std::function<bool()> forget;
  std::atomic<int> logLines{0};
  int boxAnswer = 0;
  std::vector<std::wstring> boxes;
  int autoLoginsForgotten = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program folder with a copy of the seed catalogue in Settings/, and a config folder of its
// own whose installation secret seals the broker keys.
class EngineWithCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config) savedConfig_ = config;
    hadConfig_ = config != nullptr;
    setenv("XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str(), 1);
    ASSERT_TRUE(orv::support::SetCryptKeyCompany("EngineTest"));
    fs::create_directories(fs::path(dir_.Path()) / "Settings");
    catalogue_ = dir_.Path() + "/Settings/app-settings.db";
    fs::copy_file(fs::path(ORV_BINARY_DIR) / "seed" / "app-settings.db", catalogue_);
  }
  int Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(catalogue_.c_str(), &db);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  }
  void TearDown() override {
    orv::support::SetCryptKeyCompany("");
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  orv::test::TempDir dir_;
  std::string catalogue_;
  FakeWindow window_;
  std::string savedConfig_;
  bool hadConfig_ = false;
};

}  // namespace

TEST(PelomarEngine, ConstructionStateAndSmallLookups) {
  FakeWindow window;
  CPelomarEngine engine(&window);
  EXPECT_EQ(engine.ViewFlags().m_gridRebuildRequest.load(), 1);
  EXPECT_FALSE(engine.ThreadsStarted());
  EXPECT_TRUE(engine.ThreadsRunning());
  EXPECT_FALSE(engine.HasEvents());
  const int hours[] = {800, 1531, 850, 2000, 2330, 2400, 600};
  EXPECT_TRUE(std::equal(std::begin(hours), std::end(hours), engine.Clock().TradingHours()));
  EXPECT_EQ(engine.Options().split_sell_amount, 50);
  EXPECT_EQ(engine.Options().stop_loss_rate, -100);

  group_info_s account;
  engine.Accounts()[L"ABC"] = &account;
  EXPECT_EQ(engine.AccountBook().Find(L"abc"), &account);
  EXPECT_EQ(engine.AccountBook().Find(L""), nullptr);
  EXPECT_EQ(engine.AccountBook().Find(nullptr), nullptr);
  EXPECT_EQ(engine.AccountBook().Find(L"ABD"), nullptr);

  wchar_t buffer[64] = L"untouched";
  EXPECT_EQ(engine.Stocks().MyStockCount(buffer, 64), 0);
  EXPECT_STREQ(buffer, L"untouched");
  Stock_s* stock = engine.Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(stock, nullptr);
  engine.Stocks().MyList(CStockLists::kMyDomestic)[L"005930"] = stock;
  EXPECT_EQ(engine.Stocks().MyStockCount(buffer, 64), 1);
  EXPECT_STREQ(buffer, L"삼성전자(005930)외 총 1개");

  EXPECT_EQ(engine.IsStockLinkEnabled(), 0);
  EXPECT_EQ(engine.SetLinkedStock(L"005930"), 0);
  EXPECT_EQ(engine.OnMonitorStockOut(L"005930"), -1);
  EXPECT_EQ(CPelomarEngine::MapOrderSide(2), 2);
  EXPECT_EQ(CAgentSessions::MakeKey(9, 0x21, 2), 0x092102u);
  EXPECT_EQ(engine.FormatToday().size(), 8u);
}

TEST(PelomarEngine, HeldStockAndQueuedOrdersPointIntoTheHoldings) {
  FakeWindow window;
  CPelomarEngine engine(&window);
  Stock_s* stock = engine.Stocks().AddMasterStock(1, L"000660", L"SK하이닉스", 0, 0, 0, 0, 0, 0, 0);
  auto* holding = new StockTrade_s;
  holding->stock = stock;
  std::wcscpy(holding->code, L"000660");
  holding->quantity = 3;
  holding->holding_kind = 2;
  holding->account_no = 1;
  engine.Stocks().Holdings()[holding] = 0;
  engine.OrderQueue()[holding] = 9999;

  EXPECT_EQ(engine.Stocks().IsHeldStock(L"000660"), 1);
  EXPECT_EQ(engine.Stocks().IsHeldStock(L"00066"), 0);
  EXPECT_EQ(engine.OrderDesk().FindQueuedOrder(1, 2, 0, L"000660", 1, 0), holding);
  EXPECT_EQ(engine.OrderDesk().FindQueuedOrder(1, 1, 0, L"000660", 1, 0), nullptr);
  EXPECT_EQ(engine.OrderDesk().FindQueuedOrder(1, 2, 0, L"", 1, 0), nullptr);
  EXPECT_EQ(engine.OrderDesk().FindQueuedOrder(1, 2, 0, nullptr, 1, 0), nullptr);

  // The queue shares its holdings with the holdings map: a teardown (twice) frees each once.
  engine.ReleaseEngineData();
  EXPECT_TRUE(engine.OrderQueue().empty());
  EXPECT_TRUE(engine.Stocks().Holdings().empty());
  EXPECT_TRUE(engine.Stocks().Master().empty());
  engine.ReleaseEngineData();
}

TEST(PelomarEngine, WorkersWakeOnTheirEventAndStopCleanlyTwice) {
  FakeWindow window;
  auto engine = std::make_unique<CPelomarEngine>(&window);
  EXPECT_EQ(engine->StartWorkerThreads(), 0);  // no events yet
  EXPECT_EQ(engine->CreateEvents(), 1);
  EXPECT_EQ(engine->CreateEvents(), 0);

  std::atomic<int> sellRuns{0};
  engine->SetWorkerBody(EngineWorker::kSell, [&](CPelomarEngine& e, EngineWorker w) {
    e.ResetWorkEvent(w);
    ++sellRuns;
  });
  EXPECT_EQ(engine->StartWorkerThreads(), kEngineWorkerCount);
  EXPECT_EQ(engine->StartWorkerThreads(), 0);
  EXPECT_TRUE(engine->ThreadsStarted());

  engine->SetWorkEvent(EngineWorker::kSell);
  // A worker without a body only resets its event.
  engine->SetWorkEvent(EngineWorker::kAi);
  for (int i = 0;
       i < 500 && (sellRuns.load() == 0 || engine->WorkEvent(EngineWorker::kAi)->IsSet()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sellRuns.load(), 1);
  EXPECT_FALSE(engine->WorkEvent(EngineWorker::kAi)->IsSet());
  EXPECT_EQ(engine->RunningWorkerCount(), kEngineWorkerCount);

  EXPECT_TRUE(engine->StopWorkerThreads());
  EXPECT_EQ(engine->RunningWorkerCount(), 0);
  EXPECT_FALSE(engine->ThreadsStarted());
  EXPECT_FALSE(engine->ThreadsRunning());
  EXPECT_TRUE(engine->StopWorkerThreads());
  engine->CloseEvents();
  EXPECT_FALSE(engine->HasEvents());
  engine.reset();  // the destructor stops and closes again
}

// A worker that does not stop in time is named in the application log, and what it reads is
// freed only once it has ended, in the longer wait of the teardown.
TEST(PelomarEngine, ALateWorkerIsNamedAndItsDataIsFreedOnlyAfterItEnds) {
  FakeWindow window;
  orv::test::TempDir dir;
  auto engine = std::make_unique<CPelomarEngine>(&window);
  const std::string data = dir.Path() + "/data/";
  ASSERT_EQ(engine->Logs().SetLogFolder(std::wstring(data.begin(), data.end())), 1);
  ASSERT_TRUE(engine->Logs().OpenAppLog());
  const std::string logPath = engine->Logs().GetAppLogPath();
  Stock_s* stock = engine->Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(stock, nullptr);
  stock->cur_price = 1234;
  std::atomic<bool> entered{false}, release{false};
  std::atomic<double> seen{0};
  engine->CreateEvents();
  engine->SetWorkerBody(EngineWorker::kAccount, [&](CPelomarEngine& e, EngineWorker w) {
    e.ResetWorkEvent(w);
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen = stock->cur_price;  // the record, read after the stop ran out
  });
  ASSERT_EQ(engine->StartWorkerThreads(), kEngineWorkerCount);
  engine->SetWorkEvent(EngineWorker::kAccount);
  for (int i = 0; i < 1000 && !entered; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(entered);

  EXPECT_FALSE(engine->StopWorkerThreads());
  const std::string log = ReadFile(logPath);
  EXPECT_NE(log.find("AccountThreadProc"), std::string::npos) << log;
  EXPECT_EQ(log.find("SellThreadProc"), std::string::npos) << log;
  EXPECT_TRUE(engine->WorkersOut());

  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release = true;
  });
  EXPECT_TRUE(engine->ReleaseEngineData());
  releaser.join();
  EXPECT_FALSE(engine->WorkersOut());
  EXPECT_EQ(seen.load(), 1234);
  EXPECT_TRUE(engine->Stocks().Master().empty());
  engine.reset();
}

// The portal's foreign-list download runs on a thread of the master list's own. One that does
// not end at the stop (its transfer hangs where no progress report comes) is named in the log,
// and the engine counts it as out until it has returned: the view then keeps the engine and its
// window side alive for it instead of freeing them under it. The workers' own count is not
// changed by it, so a log-out or a market switch is not held up by the download.
TEST(PelomarEngine, AForeignListDownloadStillOutAtTheStopIsNamedAndCounted) {
  class StuckPortalWindow : public FakeWindow {
   public:
    void LoadForeignStockLists(const std::function<bool()>&) override {
      entered = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::atomic<bool> entered{false}, release{false};
  } window;
  orv::test::TempDir dir;
  CPelomarEngine engine(&window);
  const std::string data = dir.Path() + "/data/";
  ASSERT_EQ(engine.Logs().SetLogFolder(std::wstring(data.begin(), data.end())), 1);
  ASSERT_TRUE(engine.Logs().OpenAppLog());
  const std::string logPath = engine.Logs().GetAppLogPath();
  ASSERT_TRUE(engine.MasterCodes().StartForeignListDownload());
  for (int i = 0; i < 1000 && !window.entered; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(window.entered);

  engine.StopWorkerThreads();
  EXPECT_NE(ReadFile(logPath).find("ForeignStockListDownload"), std::string::npos)
      << ReadFile(logPath);
  EXPECT_TRUE(engine.AnyThreadOut());
  EXPECT_FALSE(engine.WorkersOut());

  window.release = true;
  EXPECT_TRUE(engine.MasterCodes().JoinForeignListDownload(5000));
  EXPECT_FALSE(engine.AnyThreadOut());
}

TEST_F(EngineWithCatalogue, OptionsSurviveASaveAndALoad) {
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s saved;
  saved.split_sell_amount = 30;
  saved.exchange_rate = 1388.5;
  saved.min_take_profit = 3.5;
  saved.max_orders_per_step = -300;
  saved.sell_one_by_one = 1;
  std::wcscpy(saved.domestic.account[1], L"5012-34");
  std::wcscpy(saved.coin.app_secret[0], L"비밀키");
  saved.domestic.broker_id[1] = 7;
  EXPECT_EQ(GfxSaveStockOption(db, 1, 1, &saved, nullptr, nullptr), 0);

  stock_option_s loaded;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &loaded), 1);
  EXPECT_EQ(loaded.split_sell_amount, 30);
  EXPECT_EQ(loaded.split_sell_amount_won, 300000.0);
  EXPECT_DOUBLE_EQ(loaded.exchange_rate, 1388.5);
  EXPECT_DOUBLE_EQ(loaded.min_take_profit, 3.5);
  EXPECT_EQ(loaded.max_orders_per_step, -300);
  EXPECT_EQ(loaded.sell_one_by_one, 1);
  EXPECT_STREQ(loaded.domestic.account[1], L"5012-34");
  EXPECT_STREQ(loaded.coin.app_secret[0], L"비밀키");
  EXPECT_EQ(loaded.domestic.broker_id[1], 7);

  // Only the account items: other values stay as stored.
  saved.min_take_profit = 9.0;
  std::wcscpy(saved.domestic.account[1], L"9999-00");
  EXPECT_EQ(GfxSaveStockAccItemsInfo(db, 1, 1, &saved), 0);
  stock_option_s again;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &again), 1);
  EXPECT_STREQ(again.domestic.account[1], L"9999-00");
  EXPECT_DOUBLE_EQ(again.min_take_profit, 3.5);

  // Another site has no configuration: nothing changes.
  stock_option_s none;
  none.min_take_profit = 1.25;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 2, &none), 0);
  EXPECT_DOUBLE_EQ(none.min_take_profit, 1.25);
  sqlite3_close(db);
}

TEST_F(EngineWithCatalogue, SeedRowKeepsTheDefaultsItDoesNotSet) {
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  EXPECT_EQ(engine.Config().LoadStockOption(), 1);
  // The seed row leaves the amount at 0 and the rate at 0.
  EXPECT_EQ(engine.Options().split_sell_amount, 50);
  EXPECT_EQ(engine.Options().step_hold_ms, 300000);
  double rate = engine.Options().exchange_rate, rate2 = 0.5;
  EXPECT_EQ(rate, 0.0);
  ApplyCurrencyRates(&rate, &rate2, 0, 0);
  EXPECT_EQ(rate, 1500.0);
  EXPECT_EQ(rate2, 1500.0);
  rate = 1200;
  ApplyCurrencyRates(&rate, &rate2, 1350.0, 0);
  EXPECT_EQ(rate, 1350.0);
}

// Profit rates count the commission: a configuration that gives no rates trades with the
// defaults, one that gives them keeps them.
TEST_F(EngineWithCatalogue, CommissionRatesDefaultWhenTheConfigurationGivesNone) {
  {
    CPelomarEngine engine(&window_);
    ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
    EXPECT_EQ(engine.Config().LoadStockOption(), 1);  // the seed row, without rates
    const stock_option_s& o = engine.Options();
    EXPECT_DOUBLE_EQ(o.buy_fee_domestic, 0.015);
    EXPECT_DOUBLE_EQ(o.sell_fee_domestic, 0.015);
    EXPECT_DOUBLE_EQ(o.buy_fee_overseas, 0.08);
    EXPECT_DOUBLE_EQ(o.sell_fee_overseas, 0.08);
    EXPECT_DOUBLE_EQ(o.buy_fee_domestic_fraction, 0.00015);
    EXPECT_DOUBLE_EQ(o.sell_fee_domestic_fraction, 0.00015);
    EXPECT_DOUBLE_EQ(o.buy_fee_overseas_fraction, 0.0008);
    EXPECT_DOUBLE_EQ(o.sell_fee_overseas_fraction, 0.0008);
  }
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s stored;
  stored.buy_fee_domestic = 0.0036;
  stored.sell_fee_domestic = 0.0036;
  stored.sell_fee_overseas = 0.25;  // the overseas buy rate left out
  ASSERT_EQ(GfxSaveStockOption(db, 1, 1, &stored, nullptr, nullptr), 0);
  sqlite3_close(db);
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  EXPECT_EQ(engine.Config().LoadStockOption(), 1);
  const stock_option_s& o = engine.Options();
  EXPECT_DOUBLE_EQ(o.buy_fee_domestic, 0.0036);
  EXPECT_DOUBLE_EQ(o.sell_fee_domestic_fraction, 0.000036);
  EXPECT_DOUBLE_EQ(o.sell_fee_overseas, 0.25);
  EXPECT_DOUBLE_EQ(o.buy_fee_overseas, 0.08);
}

TEST_F(EngineWithCatalogue, ChangedOptionsAreSavedOnceWithATradingLogLine) {
  const std::string dataFolder = dir_.Path() + "/data/";
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  ASSERT_EQ(engine.Logs().SetLogFolder(std::wstring(dataFolder.begin(), dataFolder.end())), 1);

  EXPECT_EQ(engine.Config().SaveChangedStockOption(), 0);  // unchanged: nothing
  EXPECT_EQ(ReadFile(engine.Logs().GetTradingLogPath()).find("STK.OPT.SAVE"), std::string::npos);

  engine.Options().min_take_profit = 12.5;
  engine.Options().changed = 1;
  EXPECT_EQ(engine.Config().SaveChangedStockOption(), 0);
  EXPECT_EQ(engine.Options().changed, 0);
  EXPECT_NE(ReadFile(engine.Logs().GetTradingLogPath()).find("STK.OPT.SAVE"), std::string::npos);
  stock_option_s stored;
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  sqlite3_close(db);
  EXPECT_DOUBLE_EQ(stored.min_take_profit, 12.5);
}

TEST_F(EngineWithCatalogue, AFailedSaveKeepsTheChangeMark) {
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  // A table the save needs is gone: the save fails and reports it.
  ASSERT_EQ(Exec("DROP TABLE STOCK_CFG"), SQLITE_OK);
  engine.Options().changed = 1;
  EXPECT_NE(engine.Config().SaveChangedStockOption(), 0);
  EXPECT_EQ(engine.Options().changed, 1);
}

namespace {
void PutSlot0(broker_slots_s<kDomesticBrokerSlots>* slots, uint8_t broker, const wchar_t* account,
              const wchar_t* key, const wchar_t* secret, const wchar_t* alias = nullptr) {
  slots->broker_id[0] = broker;
  std::wcsncpy(slots->account[0], account, 19);
  if (alias) std::wcsncpy(slots->name[0], alias, 19);
  std::wcsncpy(slots->app_key[0], key, 99);
  std::wcsncpy(slots->app_secret[0], secret, 99);
}

// Slot 0 of the stored domestic group as "broker/account/key/secret".
std::wstring StoredDomesticSlot0(const std::string& catalogue) {
  stock_option_s stored;
  sqlite3* db = GfxOpenOptionsDb(catalogue.c_str());
  const int loaded = GfxLoadStockOption(db, 1, 1, &stored);
  sqlite3_close(db);
  if (loaded != 1) return L"(not loaded)";
  const broker_slots_s<kDomesticBrokerSlots>& d = stored.domestic;
  return std::to_wstring(d.broker_id[0]) + L"/" + d.account[0] + L"/" + d.app_key[0] + L"/" +
         d.app_secret[0];
}

// Slot 0 of a running domestic group, written the same way.
std::wstring LiveDomesticSlot0(const stock_option_s& live) {
  const broker_slots_s<kDomesticBrokerSlots>& d = live.domestic;
  return std::to_wstring(d.broker_id[0]) + L"/" + d.account[0] + L"/" + d.app_key[0] + L"/" +
         d.app_secret[0];
}

// The alias of slot 0 of the stored domestic group.
std::wstring StoredDomesticAlias0(const std::string& catalogue) {
  stock_option_s stored;
  sqlite3* db = GfxOpenOptionsDb(catalogue.c_str());
  const int loaded = GfxLoadStockOption(db, 1, 1, &stored);
  sqlite3_close(db);
  return loaded == 1 ? std::wstring(stored.domestic.name[0]) : L"(not loaded)";
}

// The user's own domestic slot 0, typed into the settings and saved.
void SaveSlot0(CPelomarEngine& engine, const wchar_t* account, const wchar_t* key,
               const wchar_t* secret) {
  PutSlot0(&engine.Options().domestic, 11, account, key, secret);
  engine.Options().changed = 1;
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
}

// A log-in into domestic slot 0 as the log-in does it: held for the run, filled, noted.
void LogInToSlot0(CPelomarEngine& engine, const wchar_t* key, const wchar_t* secret, bool keep) {
  engine.Config().HoldLoginSlotForRun(1, key, secret, false);
  PutSlot0(&engine.Options().domestic, 11, L"user", key, secret, L"user");
  engine.Config().LoginSlotFilled(1);
  if (keep) engine.Config().HoldLoginSlotForRun(1, key, secret, true);
  engine.Options().changed = 2;
}
}  // namespace

// A log-in fills slot 0 of its group for the run; the saves store each field of it as it was
// before the log-in unless the user chose to keep the log-in's key, or changed that field
// since: an edited account, alias or key is stored, the log-in's key and secret never.
TEST_F(EngineWithCatalogue, ALogInsKeyIsStoredOnlyWhenKept) {
  enum Then { kNothing, kKeyEdited, kSecondLogIn, kAccountEdited, kAliasEdited };
  const struct Case {
    bool keep;
    Then then;
    const wchar_t* stored;
    const wchar_t* storedAlias;
  } cases[] = {
      {false, kNothing, L"11/typed/TYPED-KEY/TYPED-SECRET", L"typed-alias"},
      {true, kNothing, L"11/user/LOGIN-KEY/LOGIN-SECRET", L"user"},
      {false, kKeyEdited, L"11/typed/EDITED-KEY/TYPED-SECRET", L"typed-alias"},
      {false, kSecondLogIn, L"11/typed/TYPED-KEY/TYPED-SECRET", L"typed-alias"},
      {false, kAccountEdited, L"11/edited/TYPED-KEY/TYPED-SECRET", L"typed-alias"},
      {false, kAliasEdited, L"11/typed/TYPED-KEY/TYPED-SECRET", L"edited-alias"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keep << " " << c.then);
    CPelomarEngine engine(&window_);
    ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
    stock_option_s& live = engine.Options();
    // The user's own key, typed into the settings and saved.
    PutSlot0(&live.domestic, 11, L"typed", L"TYPED-KEY", L"TYPED-SECRET", L"typed-alias");
    live.changed = 1;
    ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);

    LogInToSlot0(engine, L"LOGIN-KEY", L"LOGIN-SECRET", c.keep);
    // The settings dialog's edits, put in force.
    if (c.then == kKeyEdited) std::wcscpy(live.domestic.app_key[0], L"EDITED-KEY");
    if (c.then == kAccountEdited) std::wcscpy(live.domestic.account[0], L"edited");
    if (c.then == kAliasEdited) std::wcscpy(live.domestic.name[0], L"edited-alias");
    if (c.then == kSecondLogIn) LogInToSlot0(engine, L"SECOND-KEY", L"SECOND-SECRET", false);
    const std::wstring inMemory = LiveDomesticSlot0(live);
    ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
    EXPECT_EQ(StoredDomesticSlot0(catalogue_), c.stored);
    EXPECT_EQ(StoredDomesticAlias0(catalogue_), c.storedAlias);
    EXPECT_EQ(inMemory, LiveDomesticSlot0(live)) << "the run keeps the log-in's slot";
    // A whole save stores the same.
    live.changed = 1;
    ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
    EXPECT_EQ(StoredDomesticSlot0(catalogue_), c.stored);
    EXPECT_EQ(StoredDomesticAlias0(catalogue_), c.storedAlias);
  }
}

// Forgetting a log-in's key takes it out of the stored configuration at once, and no later
// save of the run stores it again; a slot holding another key keeps it.
TEST_F(EngineWithCatalogue, AForgottenLogInKeyLeavesTheStoredConfigurationAtOnce) {
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  stock_option_s& live = engine.Options();
  LogInToSlot0(engine, L"LOGIN-KEY", L"LOGIN-SECRET", true);
  std::wcscpy(live.coin.app_key[0], L"COIN-KEY");
  std::wcscpy(live.coin.app_secret[0], L"COIN-SECRET");
  live.coin.broker_id[0] = 8;
  live.changed = 1;
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
  ASSERT_EQ(StoredDomesticSlot0(catalogue_), L"11/user/LOGIN-KEY/LOGIN-SECRET");

  EXPECT_EQ(engine.Config().ForgetLoginKey(L"LOGIN-KEY", L"LOGIN-SECRET", true), 0);
  EXPECT_EQ(StoredDomesticSlot0(catalogue_), L"11/user//");
  live.changed = 1;
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
  EXPECT_EQ(StoredDomesticSlot0(catalogue_), L"11/user//");
  EXPECT_STREQ(live.domestic.app_key[0], L"LOGIN-KEY") << "the run keeps it";
  stock_option_s stored;
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  sqlite3_close(db);
  EXPECT_STREQ(stored.coin.app_key[0], L"COIN-KEY");
}

// A key forgotten with no session of it running (a refused key, an automatic log-in switched
// off while signed out) leaves the running slot too: no later log-in of the run signs it in.
TEST_F(EngineWithCatalogue, AKeyForgottenOutsideItsSessionLeavesTheRunningSlot) {
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  stock_option_s& live = engine.Options();
  // Loaded from the store, as a kept log-in left it.
  ASSERT_NO_FATAL_FAILURE(SaveSlot0(engine, L"user", L"LOGIN-KEY", L"LOGIN-SECRET"));

  EXPECT_EQ(engine.Config().ForgetLoginKey(L"LOGIN-KEY", L"LOGIN-SECRET", false), 0);
  EXPECT_EQ(LiveDomesticSlot0(live), L"11/user//");
  EXPECT_EQ(StoredDomesticSlot0(catalogue_), L"11/user//");
  live.changed = 1;
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
  EXPECT_EQ(StoredDomesticSlot0(catalogue_), L"11/user//");

  // A key the user typed over a log-in's slot, and saved, is forgotten the same way.
  LogInToSlot0(engine, L"SECOND-KEY", L"SECOND-SECRET", false);
  std::wcscpy(live.domestic.app_key[0], L"TYPED-KEY");
  std::wcscpy(live.domestic.app_secret[0], L"TYPED-SECRET");
  live.changed = 1;
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
  ASSERT_EQ(StoredDomesticSlot0(catalogue_), L"11/user/TYPED-KEY/TYPED-SECRET");
  EXPECT_EQ(engine.Config().ForgetLoginKey(L"TYPED-KEY", L"TYPED-SECRET", false), 0);
  EXPECT_EQ(LiveDomesticSlot0(live), L"11/user//");
  EXPECT_EQ(StoredDomesticSlot0(catalogue_), L"11/user//");
}

// At a log-out the slot the log-in filled goes back, in the running configuration, to what it
// is stored as: what it held before the log-in, the log-in's own when the user kept it, and
// without the key when the log-out's question forgets it.
TEST_F(EngineWithCatalogue, ALogOutPutsTheLogInsSlotBackToWhatItIsStoredAs) {
  const struct Case {
    bool keep;
    int answer;  // to "forget the automatic log-in?"
    const wchar_t* after;
  } cases[] = {
      {false, IDNO, L"11/typed/TYPED-KEY/TYPED-SECRET"},
      {true, IDNO, L"11/user/LOGIN-KEY/LOGIN-SECRET"},
      {true, IDYES, L"11/user//"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keep << " " << c.answer);
    CPelomarEngine engine(&window_);
    ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
    stock_option_s& live = engine.Options();
    ASSERT_NO_FATAL_FAILURE(SaveSlot0(engine, L"typed", L"TYPED-KEY", L"TYPED-SECRET"));
    LogInToSlot0(engine, L"LOGIN-KEY", L"LOGIN-SECRET", c.keep);
    ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);

    engine.BrokerLogins().SetAutoLoginOn(c.keep);
    window_.boxAnswer = c.answer;
    window_.forget = [&engine] {
      return engine.Config().ForgetLoginKey(L"LOGIN-KEY", L"LOGIN-SECRET", true) == 0;
    };
    engine.BrokerLogins().LogoutUser(nullptr, 1);
    window_.forget = nullptr;
    EXPECT_EQ(LiveDomesticSlot0(live), c.after);
    // What the run holds now is what is stored: a later save changes nothing.
    live.changed = 1;
    ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
    EXPECT_EQ(StoredDomesticSlot0(catalogue_), c.after);
  }
}

// The log-out's forget writes the kept account passwords and the saved log-in before the
// checkpoint: nothing of either is left in the write-ahead log, whose old pages would keep the
// earlier sealed forms.
TEST_F(EngineWithCatalogue, TheLogOutsForgetCheckpointsAfterItsLastWrite) {
  CPelomarEngine engine(&window_);
  ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
  engine.AccountBook().SetKeptPasswords({{L"acc-1", "pw-1"}});
  ASSERT_EQ(engine.AccountPass().KeepAccountPasswords(true), 1);
  LogInToSlot0(engine, L"LOGIN-KEY", L"LOGIN-SECRET", true);
  ASSERT_EQ(engine.Config().SaveChangedStockOption(), 0);
  engine.BrokerLogins().SetAutoLoginOn(true);
  window_.boxAnswer = IDYES;
  window_.forget = [&engine] {
    return engine.Config().ForgetLoginKey(L"LOGIN-KEY", L"LOGIN-SECRET", true) == 0;
  };
  engine.BrokerLogins().LogoutUser(nullptr, 1);
  window_.forget = nullptr;
  ASSERT_EQ(window_.autoLoginsForgotten, 1);
  EXPECT_FALSE(engine.AccountPass().AccountPasswordsKept());
  std::error_code error;
  EXPECT_EQ(fs::file_size(catalogue_ + "-wal", error), 0u) << error.message();
}

// A log-out whose "forget the automatic log-in" question is answered yes forgets the account
// passwords kept for the next runs with it; a no keeps them.
TEST_F(EngineWithCatalogue, ForgettingTheAutoLoginAtLogoutForgetsTheKeptAccountPasswords) {
  struct Case {
    int answer;
    size_t keptAfter;
  } cases[] = {{IDNO, 2u}, {IDYES, 0u}};
  for (const Case& c : cases) {
    {
      CPelomarEngine engine(&window_);
      ASSERT_EQ(engine.Config().OpenOptionsDb(catalogue_), 1);
      engine.AccountBook().SetKeptPasswords({{L"acc-1", "pw-1"}, {L"acc-2", "pw-2"}});
      ASSERT_EQ(engine.AccountPass().KeepAccountPasswords(true), 1);
      engine.BrokerLogins().SetAutoLoginOn(true);
      window_.boxAnswer = c.answer;
      window_.boxes.clear();
      window_.autoLoginsForgotten = 0;
      engine.BrokerLogins().LogoutUser(nullptr, 1);
      ASSERT_EQ(window_.boxes.size(), 1u) << "only the question, no failure";
      EXPECT_EQ(window_.autoLoginsForgotten, c.answer == IDYES ? 1 : 0);
      EXPECT_EQ(engine.AccountPass().AccountPasswordsKept(), c.keptAfter != 0);
    }
    // The next start reads what the log-out left.
    CPelomarEngine next(&window_);
    ASSERT_EQ(next.Config().OpenOptionsDb(catalogue_), 1);
    EXPECT_EQ(next.AccountPass().LoadKeptAccountPasswords(), static_cast<int>(c.keptAfter))
        << "answer " << c.answer;
  }
}

TEST(PelomarEngine, CaCertPathOnlyWhenTheFileExists) {
  orv::test::TempDir dir;
  FakeWindow window;
  CPelomarEngine engine(&window);
  const std::wstring folder = std::wstring(dir.Path().begin(), dir.Path().end()) + L"/";
  engine.SetProgramFolder(folder);
  EXPECT_EQ(engine.ResolveCaCertPath(), L"");
  fs::create_directories(dir.Path() + "/Settings");
  std::ofstream(dir.Path() + "/Settings/cacert.pem") << "pem";
  EXPECT_EQ(engine.ResolveCaCertPath(), folder + L"Settings/cacert.pem");
}

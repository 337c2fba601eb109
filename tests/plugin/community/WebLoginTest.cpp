// The user login against the loopback web server and fake broker agents: results, the
// service check's form, the stored settings, the saved login, the host notifications and the
// engine's start.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockUrls.h"
#include "platform/support/Encryption.h"
#include "platform/support/HttpForm.h"
#include "platform/support/LoginStore.h"
#include "platform/support/TextConv.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/community/MarketSchedule.h"
#include "plugin/community/web/WebLogin.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/StockOption.h"
#include "tests/ScratchPaths.h"
#include "tests/peers/DbBrokerPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/TestCa.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/platform/win/TestFolders.h"

using orv::test::RecordedRequest;
using orv::test::WebServerPeer;

namespace {

class FakeAgent : public CStockAgentBase {
 public:
  FakeAgent(int marketKind, int brokerId, int loginResult)
      : CStockAgentBase(static_cast<uint8_t>(marketKind), '1', static_cast<uint8_t>(brokerId), 1, 1,
                        0.0, 40),
        m_loginResult(loginResult) {
    m_marketKind = marketKind;
    m_brokerId = static_cast<uint8_t>(brokerId);
    snprintf(m_clientName, sizeof m_clientName, "orvella.auto.dbstock.pc");
  }
  int Login(CURL*, const wchar_t* account, const wchar_t* key, const wchar_t* secret, int* outCode,
            wchar_t* outMsg, int msgLen) override {
    m_loginThread = std::this_thread::get_id();
    m_loginAccount = account;
    m_loginKey = key;
    m_loginSecret = secret;
    if (m_loginResult == 0) {
      NoteLoginRefused(true);
      *outCode = 40510;
      swprintf(outMsg, msgLen, L"%ls", L"앱키 인증 실패");
    }
    return m_loginResult;
  }
  int m_loginResult;
  std::wstring m_loginAccount, m_loginKey, m_loginSecret;
  std::thread::id m_loginThread;
};

struct Notify {
  int kind, code;
  double val1, val2;
  std::wstring text1, text2;
  int slot;
};

struct Popup {
  std::wstring text, caption;
};

class FakeEngine : public ILoginEngine {
 public:
  int DeleteAllStockAgents() override {
    events.push_back("delete agents");
    const int n = static_cast<int>(agents.size()) + (brokerAgent ? 1 : 0);
    agents.clear();
    brokerAgent.reset();
    return n;
  }
  CStockAgentBase* GetStockAgent(int marketKind, int brokerId, int) override {
    requestedMarket = marketKind;
    if (!makeAgents) return nullptr;
    if (!brokerUrl.empty()) {
      // A broker agent of the program's own, logging in at the loopback broker.
      auto agent =
          std::make_unique<CDbSecuAgent>(marketKind, L"main", '1', brokerId, 1, 1, 0.0, 40);
      agent->SetHostUrlA(brokerUrl.c_str());
      agent->SetRequestTimeout(600);
      brokerAgent = std::move(agent);
      return brokerAgent.get();
    }
    agents.push_back(std::make_unique<FakeAgent>(marketKind, brokerId, brokerLoginResult));
    return agents.back().get();
  }
  void SetPrimaryAgent(CStockAgentBase* agent) override { primary = agent; }
  void ClearDefaultAgents() override { defaults.clear(); }
  void SetDefaultAgent(int marketKind, CStockAgentBase*) override {
    defaults.push_back(marketKind);
  }
  void SetOverseasMode(bool overseasLogin) override {
    overseasAutoSwitch = true;
    overseasShown = overseasLogin;
  }
  int LoginBrokerAgents(CURL* curl, int) override {
    events.push_back("accounts");
    accountsThread = std::this_thread::get_id();
    // The other stored accounts check the service with the token the login stored.
    for (int i = 0; i < otherAccounts; ++i)
      accountIdx.push_back(login->LoadServiceSettings(curl, 2, nullptr, "orvella.auto.kiwoom.pc",
                                                      otherAccountId.c_str(), "tok123", 0, 1, 0));
    return otherAccounts;
  }
  stock_option_s& Options() override { return options; }
  CMarketSchedule& Schedule() override { return schedule; }
  sqlite3* PluginDb() override { return db; }
  void SetMasterCodeEvent() override {
    events.push_back("master event");
    ++masterEvents;
  }
  bool SuspendWorkers() override {
    events.push_back("suspend");
    return workersStop;
  }
  void ResumeWorkers() override { events.push_back("resume"); }
  // The step runs on a thread of its own, as the view's job does; what the window thread does
  // meanwhile (a click that arrives while the step runs) is `duringStep`.
  bool RunNetworkStep(const wchar_t* text, const std::function<void()>& work) override {
    steps.push_back(text);
    if (refusedStep == text) return false;
    if (duringStep) {
      auto meanwhile = std::move(duringStep);
      duringStep = nullptr;
      meanwhile();
    }
    std::thread step(work);
    step.join();
    if (afterStep) afterStep();
    return true;
  }
  void UnderViewLock(const std::function<void()>& write) override {
    ++lockedWrites;
    const double taxBefore = options.tax_rate;
    const double feeBefore = options.sell_fee_domestic;
    inLock = true;
    write();
    inLock = false;
    if (options.tax_rate != taxBefore || options.sell_fee_domestic != feeBefore) ++lockedRateWrites;
  }
  bool LogoutRunning() const override { return logoutRunning; }
  void HoldLoginSlotForRun(int marketKind, const std::wstring& key, const std::wstring& secret,
                           bool keep) override {
    heldSlots.push_back({marketKind, key + L"/" + secret, keep, inLock});
  }
  void LoginSlotFilled(int marketKind) override {
    heldSlots.push_back({marketKind, L"filled", false, inLock});
  }
  bool ForgetLoginKey(const std::wstring& key, const std::wstring& secret,
                      bool keepForRun) override {
    // "/run": the running configuration keeps it for the session.
    forgottenKeys.push_back(key + L"/" + secret + (keepForRun ? L"/run" : L""));
    SavedLogin_s saved;
    if (db && GfxLoadLastSavedLogin(db, &saved) == 1) autoLoginAtForget.push_back(saved.autoLogin);
    return true;
  }
  void GiveBackLogin() override { events.push_back("give back"); }
  void SavedLoginForgotten() override { ++dialogForgets; }
  void RefreshUiMode() override { ++uiModeRefreshes; }
  void ClearBalanceQueryArea() override {}
  int ApplyAutoStopLossRates() override { return ++stopLossApplied + 40; }
  int DoRefresh() override { return ++refreshes, 0; }
  void ShowWaitingPopup(bool, const wchar_t* text, const wchar_t* caption, DWORD) override {
    popups.push_back({text, caption});
  }
  void SetNoticeText(const wchar_t* text) override { notice = text; }
  void SetAccountLabels(const wchar_t* text) override { label = text; }
  void RefreshCafe() override { ++cafeRefreshes; }
  intptr_t SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                    const wchar_t* text1, const wchar_t* text2, int slot) override {
    notifies.push_back({kind, code, val1, val2, text1 ? text1 : L"", text2 ? text2 : L"", slot});
    return 0;
  }
  int RunMainFrameFunction(int fn, int, int, const wchar_t* text1, const wchar_t*, const wchar_t*,
                           wchar_t*, uint32_t flags, int) override {
    functions.push_back({fn, flags, text1 ? text1 : L""});
    return 0;
  }

  CWebLogin* login = nullptr;
  bool makeAgents = true;
  bool workersStop = true;
  bool logoutRunning = false;
  std::vector<std::string> events;
  std::vector<std::wstring> steps;
  std::function<void()> duringStep;
  // Called on the window thread once each step's work has returned.
  std::function<void()> afterStep;
  // The step with this text cannot start (its work does not run).
  std::wstring refusedStep;
  std::thread::id accountsThread;
  int lockedWrites = 0;
  struct HeldSlot {
    int marketKind;
    std::wstring keyAndSecret;
    bool keep;
    bool inLock;
  };
  std::vector<HeldSlot> heldSlots;
  // The saved log-in's automatic switch when the configuration's forget ran.
  std::vector<int> autoLoginAtForget;
  std::vector<std::wstring> forgottenKeys;
  // The host's log-in dialog was told to let go of a forgotten key.
  int dialogForgets = 0;
  // Locked writes that changed the tax or the domestic sell fee (the rule check's rates).
  int lockedRateWrites = 0;
  bool inLock = false;
  int uiModeRefreshes = 0;
  int cafeRefreshes = 0;
  int brokerLoginResult = 1;
  int otherAccounts = 0;
  std::wstring otherAccountId = L"a>>x";
  int requestedMarket = -1;
  std::vector<std::unique_ptr<FakeAgent>> agents;
  // Set: the log-in's agent is a real broker agent at this address.
  std::string brokerUrl;
  std::unique_ptr<CStockAgentBase> brokerAgent;
  CStockAgentBase* primary = nullptr;
  std::vector<int> defaults;
  std::vector<int> accountIdx;
  bool overseasAutoSwitch = false;
  bool overseasShown = false;
  stock_option_s options;
  CMarketSchedule schedule;
  sqlite3* db = nullptr;
  int masterEvents = 0;
  int stopLossApplied = 0;
  int refreshes = 0;
  std::vector<Popup> popups;
  std::wstring notice, label;
  std::vector<Notify> notifies;
  struct Function {
    int fn;
    uint32_t flags;
    std::wstring title;
  };
  std::vector<Function> functions;
};

class WebLoginTest : public testing::Test {
 protected:
  void SetUp() override {
    // The saved login is sealed under an installation secret kept in the config folder.
    ASSERT_TRUE(orv::support::SetCryptKeyCompany("WebLoginTest"));
    ASSERT_TRUE(web.Start());
    orv::test::WebServerUser user;
    user.userId = "a>>x";
    user.userIdx = 77;
    user.token = "tok123";
    user.webApiToken = 555;
    web.AddUser(user);
    web.SetServiceFields({{"co", "12"},
                          {"kor_stk_delay", "100"},
                          {"usa_stk_delay", "0"},
                          {"tax_rate", "0.18"},
                          {"fee_rate", "0"},
                          {"fee_rate2", "0.25"},
                          {"kospi_url", "\"http://k/list?a=1&amp;b=2\""},
                          {"kosdaq_url", "\"http://q/list\""},
                          {"search_app_keys", "\"naver=n1\\ngoogle=g-key\\nbing=b\""},
                          {"nick_name", "\"" + WebServerPeer::Base64("별명") + "\""},
                          {"level", "45"},
                          {"sms_remain", "9"}});

    snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "%s", web.BaseUrl().c_str());
    run.nCompanyNo = 3;
    run.nGdp = 0;
    run.nDeployer = 4;
    snprintf(run.szBuild, sizeof run.szBuild, "1.0 beta 2");
    snprintf(run.szIp, sizeof run.szIp, "10.0.0.7");
    snprintf(run.szMac, sizeof run.szMac, "AA-BB");
    run.nMacId = 12345678901ull;
    run.nMacId2 = 2;
    wcscpy(run.szAppId, L"pelomar");
    wcscpy(run.szVersion, L"2.1");

    dbPath = orv::test::ProcessScratchFolder() + "/weblogin_" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    std::filesystem::remove(dbPath);
    ASSERT_EQ(SQLITE_OK, sqlite3_open(dbPath.c_str(), &engine.db));
    engine.options.buy_fee_domestic = 0.015;
    login = std::make_unique<CWebLogin>(engine, run, info);
    engine.login = login.get();
  }
  void TearDown() override {
    sqlite3_close(engine.db);
    orv::support::SetCryptKeyCompany("");
  }

  int Login(const wchar_t* id = L"a>>x", int brokerId = 2, int marketKind = 1,
            uint32_t flags = 0x80) {
    outCode = 0;
    outText[0] = 0;
    return login->LoginUser(id, L"APPKEY", L"SECRET", nullptr, brokerId, marketKind, flags,
                            (flags & 0x80) ? 1 : 0, &outCode, outText);
  }

  orv::win::test::TempFolder configFolder;
  orv::win::test::EnvVar configHome{"XDG_CONFIG_HOME", configFolder.Path()};
  WebServerPeer web;
  app_run_setting_s run;
  login_info_s info;
  FakeEngine engine;
  std::unique_ptr<CWebLogin> login;
  std::string dbPath;
  int outCode = 0;
  wchar_t outText[251] = {};
};

std::vector<std::string> PartNames(const RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& part : request.parts) names.push_back(part.name);
  return names;
}

std::string PartValue(const RecordedRequest& request, const char* name) {
  const auto* part = request.Part(name);
  return part ? part->content : "<absent>";
}

TEST_F(WebLoginTest, SuccessfulLoginStoresSettingsSavesTheLoginAndStartsTheEngine) {
  EXPECT_EQ(kLoginSucceeded, Login());

  // The service check's form, field by field in order.
  const auto checks = web.RequestsTo(WebServerPeer::kIdCheckPath);
  ASSERT_EQ(1u, checks.size());
  const RecordedRequest& check = checks[0];
  const std::vector<std::string> order = {
      "rsp", "b2b",   "co",  "gdp",   "deployer", "crc1", "crc2",   "crc3", "uchk",  "login_app",
      "svr", "acafe", "agc", "uid2",  "uname2",   "pwd4", "chk4",   "pwd5", "chk5",  "key",
      "tk",  "tkup",  "ip",  "build", "ptn_id",   "app",  "appver", "mac",  "macid", "macid2"};
  EXPECT_EQ(order, PartNames(check));
  EXPECT_EQ("VARQO-PC-AGENT-TOOL-by HTTP", check.Header("User-Agent"));
  const std::pair<const char*, std::string> values[] = {
      {"rsp", "json"},
      {"b2b", "stock"},
      {"co", "3"},
      {"deployer", "4"},
      {"uchk", "1"},
      {"login_app", "2"},
      {"svr", "0"},
      {"acafe", "1"},
      {"agc", "2"},
      {"uid2", "YT4+eA=="},
      {"uname2", "YT4+eA=="},
      {"chk4", "YT4+eA=="},
      {"chk5", "870f5db62e678053bf4390bfc57f21c4"},
      {"key", "f6e02efd44108ecfefe90ba81174e6d3"},
      {"tk", ""},
      {"tkup", "1"},
      {"ip", "10.0.0.7"},
      {"build", "1.0_beta_2"},
      {"app", "orvella.auto.dbstock.pc"},
      {"appver", "2.1"},
      {"mac", "AA-BB"},
      {"macid", "12345678901"}};
  for (const auto& [name, value] : values) EXPECT_EQ(value, PartValue(check, name)) << name;
  EXPECT_EQ(8u, PartValue(check, "crc1").size());
  EXPECT_EQ(9u, PartValue(check, "crc2").size());

  // Web-login state and the host's records.
  EXPECT_EQ(77, info.nUserIdx);
  EXPECT_EQ(12, info.nCompanyIdx);
  EXPECT_STREQ("tok123", info.szToken);
  EXPECT_EQ(45, info.byUserLevel);
  EXPECT_EQ(9, info.nSmsRemain);
  EXPECT_STREQ(L"별명", info.szNickName);
  EXPECT_EQ(77, run.nWebApiUserIdx);
  EXPECT_EQ(555, run.nWebApiToken);
  EXPECT_STREQ(L"a>>x", run.szWebApiUserId);
  // No key in the reply: the derived 32-digit key.
  EXPECT_EQ(32u, std::wcslen(run.szWebApiKey));
  EXPECT_EQ(Utf8ToWide(MakeDefaultWebApiKey(77, L"a>>x", 555)), run.szWebApiKey);
  EXPECT_STREQ("g-key", run.szSearchKey);
  EXPECT_EQ("http://k/list?a=1&b=2", GfxStockGetUrl(0));
  EXPECT_EQ("http://q/list", GfxStockGetUrl(1));

  // Fees and tax: a rate of 0 keeps the configured one; fractions follow the rates.
  EXPECT_DOUBLE_EQ(0.18, engine.options.tax_rate);
  EXPECT_DOUBLE_EQ(0.015, engine.options.buy_fee_domestic);
  EXPECT_DOUBLE_EQ(0.25, engine.options.sell_fee_domestic);
  // The workers' rule check reads them under the view lock: they change under it.
  EXPECT_GE(engine.lockedRateWrites, 1);
  EXPECT_DOUBLE_EQ(0.0018, login->m_settings.taxFraction);
  EXPECT_DOUBLE_EQ(0.00015, login->m_settings.feeFraction[0]);
  EXPECT_DOUBLE_EQ(0.0025, login->m_settings.feeFraction[1]);
  EXPECT_DOUBLE_EQ(0.18, info.dTaxRate);

  // The domestic session bounds move by the delay.
  EXPECT_EQ(1000, engine.schedule.Domestic(2));
  EXPECT_EQ(950, engine.schedule.Domestic(1));

  // The broker account fills the domestic slot.
  EXPECT_STREQ(L"a>>x", engine.options.domestic.account[0]);
  EXPECT_STREQ(L"a>>x", engine.options.domestic.name[0]);
  EXPECT_STREQ(L"APPKEY", engine.options.domestic.app_key[0]);
  EXPECT_EQ(2, engine.options.domestic.broker_id[0]);
  EXPECT_EQ(std::vector<int>{1}, engine.defaults);

  // The saved login.
  SavedLogin_s saved;
  ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
  EXPECT_EQ(77, saved.userIdx);
  EXPECT_EQ(1, saved.autoLogin);
  EXPECT_EQ(0x80u, saved.loginFlags);
  EXPECT_EQ(1, saved.marketKind);
  EXPECT_EQ(L"APPKEY", saved.keyText);
  EXPECT_EQ(L"SECRET", saved.secretText);

  // The engine starts and the host's status pane shows the login.
  EXPECT_EQ(1, engine.masterEvents);
  EXPECT_EQ(1, login->m_loggedIn);
  EXPECT_EQ(1, login->m_autoTradeAllowed);
  ASSERT_FALSE(engine.notifies.empty());
  const Notify& status = engine.notifies.back();
  EXPECT_EQ(3, status.kind);
  EXPECT_EQ(7, status.code);
  EXPECT_EQ(1.0, status.val1);
  EXPECT_EQ(L"로그인 성공", status.text1);
  EXPECT_EQ(L"", status.text2);
  for (const Popup& popup : engine.popups) EXPECT_EQ(L"WAIT", popup.caption);
}

TEST_F(WebLoginTest, DelaysShiftTheBoundsOnceAcrossAccountsAndRepeatedLogins) {
  engine.otherAccounts = 2;
  EXPECT_EQ(kLoginSucceeded, Login());
  EXPECT_EQ((std::vector<int>{77, 77}), engine.accountIdx);
  EXPECT_EQ(1000, engine.schedule.Domestic(2));
  EXPECT_EQ(kLoginSucceeded, Login());
  EXPECT_EQ(1000, engine.schedule.Domestic(2));
  EXPECT_EQ(2330, engine.schedule.Overseas(0));

  // The account checks send the name first and no token update.
  const auto checks = web.RequestsTo(WebServerPeer::kIdCheckPath);
  ASSERT_EQ(6u, checks.size());
  const auto names = PartNames(checks[1]);
  ASSERT_GT(names.size(), 14u);
  EXPECT_EQ("uname2", names[13]);
  EXPECT_EQ("uid2", names[14]);
  EXPECT_EQ("0", PartValue(checks[1], "tkup"));
  EXPECT_EQ("tok123", PartValue(checks[1], "tk"));
  EXPECT_EQ("orvella.auto.kiwoom.pc", PartValue(checks[1], "app"));
}

// The service check of a further stored account answers that account's index only: the user who
// signed in keeps their index and id, in the web login, the run settings, the host's record and
// the user the web reports read.
TEST_F(WebLoginTest, FurtherAccountChecksKeepTheSignedInUsersIndexAndId) {
  orv::test::WebServerUser other;
  other.userId = "b>>y";
  other.userIdx = 88;
  other.token = "tok123";
  web.AddUser(other);
  engine.otherAccounts = 1;
  engine.otherAccountId = L"b>>y";
  EXPECT_EQ(kLoginSucceeded, Login());
  EXPECT_EQ(std::vector<int>{88}, engine.accountIdx);
  EXPECT_EQ(77, login->m_userIdx);
  EXPECT_EQ(77, run.nWebApiUserIdx);
  EXPECT_STREQ(L"a>>x", run.szWebApiUserId);
  EXPECT_EQ(77, info.nUserIdx);
  EXPECT_EQ(77, login->User()->userIdx);
  EXPECT_EQ(77, login->User()->run.nWebApiUserIdx);
  EXPECT_EQ(L"a>>x", login->User()->userId);
}

// The saved log-in keeps the key and secret only for a user who chose automatic log-in or to
// save the password; every accepted log-in still saves its id and choices.
TEST_F(WebLoginTest, TheSavedLogInKeepsTheKeyAndSecretOnlyWhenTheUserChoseTo) {
  const struct {
    uint32_t flags;
    bool kept;
  } cases[] = {{0, false}, {0x80, true}, {0x800, true}, {0x880, true}, {0x4000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", 2, 1, c.flags));
    SavedLogin_s saved;
    ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
    EXPECT_EQ(c.flags, saved.loginFlags);
    EXPECT_EQ((c.flags & 0x80) ? 1 : 0, saved.autoLogin);
    EXPECT_EQ(77, saved.userIdx);
    EXPECT_EQ(c.kept ? L"APPKEY" : L"", saved.keyText);
    EXPECT_EQ(c.kept ? L"SECRET" : L"", saved.secretText);
  }
}

// The log-in's slot is held for the run, under the view lock before it is filled; only a log-in
// the user chose to keep (automatic log-in or the saved password) lets the saves store it.
TEST_F(WebLoginTest, TheLogInsSlotIsStoredOnlyWhenTheUserChoseToKeepTheKey) {
  const struct {
    uint32_t flags;
    int brokerId, marketKind, slotMarket;
    bool kept;
  } cases[] = {
      {0, 2, 1, 1, false}, {0x80, 2, 1, 1, true}, {0x800, 2, 2, 2, true}, {0x4000, 8, 1, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    engine.heldSlots.clear();
    ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", c.brokerId, c.marketKind, c.flags));
    ASSERT_EQ(c.kept ? 3u : 2u, engine.heldSlots.size());
    EXPECT_EQ(c.slotMarket, engine.heldSlots[0].marketKind);
    EXPECT_EQ(L"APPKEY/SECRET", engine.heldSlots[0].keyAndSecret);
    EXPECT_FALSE(engine.heldSlots[0].keep);
    EXPECT_TRUE(engine.heldSlots[0].inLock);
    // What the log-in filled in is noted in the same lock.
    EXPECT_EQ(L"filled", engine.heldSlots[1].keyAndSecret);
    EXPECT_EQ(c.slotMarket, engine.heldSlots[1].marketKind);
    EXPECT_TRUE(engine.heldSlots[1].inLock);
    if (c.kept) {
      EXPECT_TRUE(engine.heldSlots[2].keep);
      EXPECT_EQ(c.slotMarket, engine.heldSlots[2].marketKind);
    }
  }
  // The forget takes the signed-in log-in's key out of the configuration too; the session keeps
  // it until its log-out.
  EXPECT_TRUE(login->ForgetStoredLogin());
  EXPECT_EQ(std::vector<std::wstring>{L"APPKEY/SECRET/run"}, engine.forgottenKeys);
}

// An automatic log-in the broker refuses with the saved key forgets the saved log-in, so the
// next start does not try that key again; a refused log-in with another key, or one the user
// started without automatic log-in, leaves it.
TEST_F(WebLoginTest, ARefusedAutomaticLogInWithTheSavedKeyForgetsTheSavedLogIn) {
  const struct {
    const wchar_t* key;
    uint32_t flags;
    bool forgotten;
  } cases[] = {{L"APPKEY", 0x80, true}, {L"OTHERKEY", 0x80, false}, {L"APPKEY", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.key);
    engine.brokerLoginResult = 1;
    ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", 2, 1, 0x880));
    engine.brokerLoginResult = 0;
    EXPECT_EQ(kLoginFailed, login->LoginUser(L"a>>x", c.key, L"SECRET", nullptr, 2, 1, c.flags,
                                             (c.flags & 0x80) ? 1 : 0, &outCode, outText));
    SavedLogin_s saved;
    ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
    EXPECT_EQ(c.forgotten ? 0 : 1, saved.autoLogin);
    EXPECT_EQ(c.forgotten ? L"" : L"APPKEY", saved.keyText);
    EXPECT_EQ(c.forgotten ? L"" : L"SECRET", saved.secretText);
    // The refused key leaves the trading configuration's broker slots too, the running ones
    // included: no later log-in tries it again.
    EXPECT_EQ(
        c.forgotten ? std::vector<std::wstring>{L"APPKEY/SECRET"} : std::vector<std::wstring>{},
        engine.forgottenKeys);
    engine.forgottenKeys.clear();
    // The log-in dialog lets go of the forgotten key; automatic log-in is off.
    EXPECT_EQ(c.forgotten ? 1 : 0, engine.dialogForgets);
    if (c.forgotten) {
      EXPECT_EQ(0, login->m_autoLogin);
    }
    engine.dialogForgets = 0;
  }
}

// Only the broker's refusal of the saved key forgets the automatic log-in: a broker that cannot
// be reached, times out, resets the connection, fails with a server error, cuts its reply short,
// says "try again later" (one token a minute) or answers with a code not known to refuse the key
// has refused nothing, and the next start tries the saved log-in again.
TEST_F(WebLoginTest, ABrokerThatDoesNotAnswerTheAutomaticLogInKeepsTheSavedLogIn) {
  using Fault = orv::test::DbBrokerPeer::OrderFault;
  orv::test::DbBrokerPeer broker;
  ASSERT_TRUE(broker.Start());
  broker.AcceptCredentials("APPKEY", "SECRET");
  std::string unreachable;
  {
    orv::test::HttpPeer gone;
    ASSERT_TRUE(gone.Start());
    unreachable = gone.BaseUrl();
  }
  const struct {
    const char* what;
    Fault fault;
    bool reachable, forgotten;
    const char* code = "IGW00123";  // the broker's code of a refusal
  } cases[] = {{"server error", Fault::kServerError, true, false},
               {"reset", Fault::kReset, true, false},
               {"time-out", Fault::kTimeout, true, false},
               {"cut reply", Fault::kCutReply, true, false},
               {"cut JSON", Fault::kCutJson, true, false},
               {"unreachable", Fault::kNone, false, false},
               {"one token a minute", Fault::kNotAccepted, true, false, "EGW00133"},
               {"a code not known", Fault::kNotAccepted, true, false, "IGW00999"},
               {"refused", Fault::kNotAccepted, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.brokerUrl = broker.BaseUrl();
    ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", 2, 1, 0x880));
    if (c.reachable)
      broker.QueueTokenFaults({c.fault}, c.code, std::chrono::milliseconds(2000));
    else
      engine.brokerUrl = unreachable;
    EXPECT_EQ(kLoginFailed, Login(L"a>>x", 2, 1, 0x80));
    SavedLogin_s saved;
    ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
    EXPECT_EQ(c.forgotten ? 0 : 1, saved.autoLogin);
    EXPECT_EQ(c.forgotten ? L"" : L"APPKEY", saved.keyText);
    EXPECT_EQ(c.forgotten ? L"" : L"SECRET", saved.secretText);
  }
}

// A forget tells whether it was written: the logout's answer says so when it was not.
TEST_F(WebLoginTest, ForgettingTheStoredLoginAnswersWhetherItWasWritten) {
  ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", 2, 1, 0x80));
  EXPECT_TRUE(login->ForgetStoredLogin());
  SavedLogin_s saved;
  ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
  EXPECT_EQ(0, saved.autoLogin);
  EXPECT_EQ(L"", saved.keyText);
  // The configuration's forget, which ends with the checkpoint, is the last write.
  EXPECT_EQ(std::vector<int>{0}, engine.autoLoginAtForget);
  // The log-in dialog lets go of the key too; automatic log-in is off.
  EXPECT_EQ(1, engine.dialogForgets);
  EXPECT_EQ(0, login->m_autoLogin);

  ASSERT_EQ(kLoginSucceeded, Login(L"a>>x", 2, 1, 0x80));
  // The database refuses writes: neither the record nor the saved log-in can change.
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(engine.db, "PRAGMA query_only=1", nullptr, nullptr, nullptr));
  EXPECT_FALSE(login->ForgetStoredLogin());
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(engine.db, "PRAGMA query_only=0", nullptr, nullptr, nullptr));
  ASSERT_EQ(1, GfxLoadSavedLogin(engine.db, 12, 2, L"a>>x", &saved));
  EXPECT_EQ(1, saved.autoLogin) << "the unwritten forget left the automatic log-in";
}

// The cafe is asked for again after an accepted check only for a user of a distributor (gdp
// above 0) or one who runs a cafe ("o_cafe" 1 or more); a refused check asks for nothing.
TEST_F(WebLoginTest, AcceptedCheckRefreshesTheCafeOnlyForADistributorOrACafeOwner) {
  struct Case {
    int gdp;
    const char* ownCafe;  // the reply's "o_cafe"
    bool refused;
    int refreshes;
  } cases[] = {
      {0, "0", false, 0}, {0, "1", false, 1}, {0, "3", false, 1},
      {2, "0", false, 1}, {2, "1", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gdp " << c.gdp << " o_cafe " << c.ownCafe << " refused "
                                    << c.refused);
    run.nGdp = c.gdp;
    info.nOwnCafe = 0;
    web.ReplaceServiceField("o_cafe", c.ownCafe);
    web.SetRefusal(c.refused ? 7 : 0, c.refused ? "no" : "", false);
    engine.cafeRefreshes = 0;
    Login();
    EXPECT_EQ(c.refreshes, engine.cafeRefreshes);
  }
}

TEST_F(WebLoginTest, NoPhoneNumberOpensTheMemberPage) {
  EXPECT_EQ(kLoginSucceeded, Login());
  const Notify* page = nullptr;
  for (const Notify& n : engine.notifies)
    if (n.kind == 16) page = &n;
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(6, page->slot);
  EXPECT_EQ(L"회원 가입 및 정보변경", page->text1);
  const std::string expected =
      web.BaseUrl() +
      "/stock/user_regist?b2b=stock&rsp=html&co=12&agc=2&gdp=0&deployer=4&uidx=77"
      "&chk4=YT4%2BeA%3D%3D&chk5=870f5db62e678053bf4390bfc57f21c4&tk=tok123"
      "&uid2=YT4%2BeA%3D%3D&key=f6e02efd44108ecfefe90ba81174e6d3";
  EXPECT_EQ(std::wstring(expected.begin(), expected.end()), page->text2);
}

TEST_F(WebLoginTest, RefusedBrokerLoginReportsFailureAndForgetsStoredLogin) {
  engine.brokerLoginResult = 0;
  run.pCryptedLogin = static_cast<uint8_t*>(malloc(4));
  run.nCryptedLoginLen = 4;
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_EQ(40510, outCode);
  EXPECT_STREQ(L"앱키 인증 실패", outText);
  EXPECT_TRUE(web.RequestsTo(WebServerPeer::kIdCheckPath).empty());
  EXPECT_EQ(nullptr, run.pCryptedLogin);
  std::string stored = "x";
  EXPECT_EQ(1, GfxLoadCryptedDataFromDb(engine.db, 1, &stored, nullptr));
  EXPECT_EQ("", stored);
  EXPECT_EQ(0, engine.masterEvents);
  EXPECT_EQ(0, info.nUserIdx);
  ASSERT_FALSE(engine.notifies.empty());
  EXPECT_EQ(0.0, engine.notifies.back().val1);
  EXPECT_EQ(L"로그인 실패", engine.notifies.back().text1);
}

// Every log-in the broker accepts turns the overseas auto-switch on, a domestic one too; only
// an overseas log-in shows the overseas stocks. A refused log-in turns nothing on.
TEST_F(WebLoginTest, EveryAcceptedLogInTurnsTheOverseasAutoSwitchOn) {
  const struct {
    int marketKind, brokerResult;
    bool switched, shown;
  } cases[] = {{1, 1, true, false}, {2, 1, true, true}, {1, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marketKind * 10 + c.brokerResult);
    engine.overseasAutoSwitch = false;
    engine.overseasShown = false;
    engine.brokerLoginResult = c.brokerResult;
    Login(L"a>>x", 2, c.marketKind);
    EXPECT_EQ(engine.overseasAutoSwitch, c.switched);
    EXPECT_EQ(engine.overseasShown, c.shown);
  }
}

TEST_F(WebLoginTest, NoAgentReportsFailure) {
  engine.makeAgents = false;
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_EQ(-1, outCode);
  EXPECT_EQ(L"로그인 실패", engine.notifies.back().text1);
}

TEST_F(WebLoginTest, ServiceCheckWithoutAUserIndexShowsTheLoginErrorById) {
  // Refused with an index, refused without one, no answer at all: the engine does not start,
  // the host hears of the failure and the waiting popup names the id with the server's code.
  struct Case {
    const char* name;
    int err;            // -2: the server does not answer
    bool withIndex;
    uint32_t messageFlags;
    const wchar_t* text;
  } cases[] = {
      // First: no check has read a code yet.
      // No answer: the transfer's cause stands in the brackets.
      {"unanswered", -2, false, 7, L"코드: -1(Couldn't connect to server"},
      {"refused with index", 5, true, 7, L"코드: 5(blocked)\n(MAC주소는 홈페이지에서 수정해 주세요)\n"},
      {"refused", 9, false, 7, L"코드: 9(blocked)\n(MAC주소는 홈페이지에서 수정해 주세요)\n"},
      {"texts off", 5, true, 0, L""},
  };
  const std::string base = run.szWebApiBase;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "%s",
             c.err == -2 ? "http://127.0.0.1:1" : base.c_str());
    if (c.err != -2) web.SetRefusal(c.err, "blocked", c.withIndex);
    login->SetMessageFlags(c.messageFlags);
    engine.popups.clear();
    engine.overseasAutoSwitch = false;
    // An unanswered check is a failed login, not a refused id or password.
    EXPECT_EQ(c.err == -2 ? kLoginFailed : kLoginServiceCheckFailed, Login());
    EXPECT_FALSE(engine.overseasAutoSwitch) << "the auto-switch stays as it was";
    EXPECT_EQ(0, info.nUserIdx);
    EXPECT_EQ(0, engine.masterEvents);
    EXPECT_EQ(0, login->m_loggedIn);
    EXPECT_EQ(L"로그인 실패", engine.notifies.back().text1);
    ASSERT_FALSE(engine.popups.empty());
    EXPECT_EQ(L"로그인 에러(ID:a>>x)", engine.popups.back().caption);
    if (c.err == -2)
      EXPECT_EQ(0u, engine.popups.back().text.find(c.text)) << WideToUtf8(engine.popups.back().text);
    else
      EXPECT_EQ(c.text, engine.popups.back().text);
  }
}

// The fixture's service fields with one key's value replaced (or added).
std::vector<std::pair<std::string, std::string>> FieldsWith(const std::string& key,
                                                            const std::string& value) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"co", "12"},      {"kor_stk_delay", "100"}, {"usa_stk_delay", "0"}, {"tax_rate", "0.18"},
      {"fee_rate", "0"}, {"fee_rate2", "0.25"},    {"level", "45"},        {"sms_remain", "9"}};
  bool replaced = false;
  for (auto& field : fields) {
    if (field.first == key) field.second = value, replaced = true;
  }
  if (!replaced) fields.emplace_back(key, value);
  return fields;
}

TEST_F(WebLoginTest, ServiceReplyWithANumberOutOfRangeIsABadReplyAndAppliesNothing) {
  const std::pair<const char*, const char*> bad[] = {
      {"co", "1e99"},
      {"co", "-1e300"},
      {"my_cafe", "\"1e99\""},
      {"my_cafe", "\"12abc\""},
      {"level", "300"},
      {"level", "-1"},
      {"sms_remain", "99999999999"},
      {"gpt_used", "\"1e999\""},
      {"kor_stk_delay", "99999999"},
      {"tax_rate", "1e99"},
      {"fee_rate2", "-300"},
      {"market_start", "\"99:99\""},
      {"market_end", "\"123456789012\""},
      {"nxt_market_start", "\"25:00:00\""},
  };
  for (const auto& [key, value] : bad) {
    SCOPED_TRACE(std::string(key) + "=" + value);
    web.SetServiceFields(FieldsWith(key, value));
    engine.popups.clear();
    const int taxBefore = static_cast<int>(engine.options.tax_rate * 1000);
    EXPECT_EQ(kLoginServiceCheckFailed, Login());
    EXPECT_EQ(0, info.nUserIdx);
    EXPECT_EQ(0, login->m_loggedIn);
    EXPECT_EQ(0, engine.schedule.DomesticDelay());
    EXPECT_EQ(taxBefore, static_cast<int>(engine.options.tax_rate * 1000));
    // The user sees the error naming the bad number.
    ASSERT_FALSE(engine.popups.empty());
    EXPECT_EQ(L"로그인 에러(ID:a>>x)", engine.popups.back().caption);
    const std::wstring& shown = engine.popups.back().text;
    EXPECT_EQ(0u, shown.find(L"코드: -1(Bad reply from the web server (stock/id_check3)")) << shown;
    EXPECT_NE(std::wstring::npos, shown.find(Utf8ToWide(std::string("\"") + key + "\":"))) << shown;
  }
}

TEST_F(WebLoginTest, ServiceReplyErrorCodeOutOfRangeIsNotAccepted) {
  for (const char* err : {"1e99", "-1e99", "4294967296", "\"0abc\""}) {
    SCOPED_TRACE(err);
    web.On("POST", WebServerPeer::kIdCheckPath, [err](const RecordedRequest&) {
      orv::test::PeerReply reply;
      reply.body = std::string("{\"err\":") + err + ",\"errmsg\":\"\",\"idx\":77,\"tk\":\"t\"}";
      return reply;
    });
    EXPECT_EQ(kLoginServiceCheckFailed, Login());
    EXPECT_EQ(0, info.nUserIdx);
    EXPECT_EQ(-1, login->m_lastErrorCode);
  }
}

TEST_F(WebLoginTest, MarketTimesTakeBothFormsAndTheirBounds) {
  web.SetServiceFields({{"market_start", "\"09:05\""},
                        {"market_end", "\"1530\""},
                        {"nxt_market_start", "\"080000\""},
                        {"nxt_market_end", "\"23:59:59\""},
                        {"market_delay_begin", "\"00:00\""}});
  EXPECT_EQ(kLoginSucceeded, Login());
  const int expected[5] = {90500, 153000, 80000, 235959, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], login->m_settings.marketTimes[i]) << i;
}

TEST_F(WebLoginTest, UnansweredServiceCheckShowsTheCheckingNotice) {
  snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "http://127.0.0.1:1");
  login->SetPluginVersion(L"9.9");
  // No answer is a failed login, never a refused id or password; the dialog names the cause.
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_EQ(0u, std::wstring(outText).find(L"인증 서버 응답 없음: ")) << WideToUtf8(outText);
  EXPECT_EQ(0, login->m_httpStatus);
  EXPECT_EQ(0u, engine.notice.find(L"※인증 체크중(0.H:0/R7/A2)\r\nDLL-Version: 9.9/a>>x"));
  EXPECT_EQ(L"확인중(1)", engine.label);
}

TEST_F(WebLoginTest, ServiceCheckThroughAFailingTlsPeerNamesTheCauseInTheErrorBox) {
  const orv::test::TestCa trusted("Web Login Test CA");
  const std::string caFile = orv::test::ProcessScratchFolder() + "/web_login_ca.pem";
  ASSERT_TRUE(trusted.WriteCertificate(caFile));
  GfxSetHttpCaCertFile(caFile.c_str());
  for (const auto& c : orv::test::TlsFailureCases(trusted)) {
    SCOPED_TRACE(c.what);
    orv::test::HttpPeer tls(c.identity);
    ASSERT_TRUE(tls.Start());
    snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "%s", tls.BaseUrl().c_str());
    engine.popups.clear();
    EXPECT_EQ(kLoginFailed, Login());
    EXPECT_NE(std::wstring::npos, std::wstring(outText).find(Utf8ToWide(c.cause)))
        << WideToUtf8(outText);
    ASSERT_FALSE(engine.popups.empty());
    EXPECT_NE(std::wstring::npos, engine.popups.back().text.find(Utf8ToWide(c.cause)))
        << WideToUtf8(engine.popups.back().text);
  }
  GfxSetHttpCaCertFile(nullptr);
}

TEST_F(WebLoginTest, ExchangeBrokersLogInAsCrypto) {
  struct Case {
    int brokerId, marketKind, expected;
  } cases[] = {{8, 1, 5}, {9, 2, 5}, {2, 5, 1}, {2, 2, 2}};
  for (const Case& c : cases) {
    engine.makeAgents = false;
    Login(L"a>>x", c.brokerId, c.marketKind);
    EXPECT_EQ(c.expected, engine.requestedMarket) << c.brokerId << "/" << c.marketKind;
  }
}

TEST_F(WebLoginTest, NotifyCallbackReactsToItsCodesOnly) {
  EXPECT_EQ(41, CWebLogin::LoginNotifyCallback(login.get(), 3000, 0, 0, nullptr, nullptr, nullptr,
                                               nullptr));
  EXPECT_EQ(0, CWebLogin::LoginNotifyCallback(login.get(), 0x200001, 0, 0, nullptr, nullptr,
                                              nullptr, nullptr));
  EXPECT_TRUE(engine.notifies.empty());
  EXPECT_EQ(0, CWebLogin::LoginNotifyCallback(login.get(), 0x200000, 0, 0, nullptr, nullptr,
                                              nullptr, nullptr));
  EXPECT_EQ(1, engine.refreshes);
  ASSERT_EQ(1u, engine.notifies.size());
  EXPECT_EQ(L"로그인 성공", engine.notifies[0].text1);
  EXPECT_EQ(
      0, CWebLogin::LoginNotifyCallback(nullptr, 3000, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WebLoginTest, LoginCallbackPassesTheDialogsArguments) {
  int code = 0;
  wchar_t text[251] = {};
  EXPECT_EQ(kLoginSucceeded,
            CWebLogin::LoginCallback(login.get(), 0, L"a>>x", L"K", L"S", nullptr, nullptr, 2, 1,
                                     0x880, 0, 0, nullptr, &code, text));
  EXPECT_EQ(L"K", engine.agents.back()->m_loginKey);
  EXPECT_EQ(1, login->m_autoLogin);
  EXPECT_EQ(1, login->m_savePassword);
  EXPECT_EQ(0x880u, login->m_loginFlags);
}

TEST_F(WebLoginTest, LoginCommandOpensTheHostsDialog) {
  login->OnLoginCmd();
  login->OnLogoutCmd();
  ASSERT_EQ(2u, engine.functions.size());
  EXPECT_EQ(79, engine.functions[0].fn);
  EXPECT_EQ(0x4000u, engine.functions[0].flags);
  EXPECT_EQ(L"로그인", engine.functions[0].title);
  EXPECT_EQ(83, engine.functions[1].fn);
  EXPECT_EQ(L"로그아웃", engine.functions[1].title);
}

// The login's requests go out off the window thread while the engine's workers are stopped: the
// workers stop before the agents go, the broker's login, the service check and the further
// accounts run as steps on threads of their own, and the workers run again before the engine's
// chain is woken.
TEST_F(WebLoginTest, LoginRequestsRunOffTheWindowThreadWhileTheWorkersAreStopped) {
  engine.otherAccounts = 1;
  engine.otherAccountId = L"a>>x";
  // The service checks the server has seen when each step ends: the signed-in user's went out
  // within its own step, the further account's within the accounts' step.
  std::vector<size_t> checksAfterStep;
  engine.afterStep = [&] {
    checksAfterStep.push_back(web.RequestsTo(WebServerPeer::kIdCheckPath).size());
  };
  EXPECT_EQ(kLoginSucceeded, Login());
  const std::thread::id window = std::this_thread::get_id();
  ASSERT_EQ(1u, engine.agents.size());
  EXPECT_NE(window, engine.agents[0]->m_loginThread);
  EXPECT_NE(window, engine.accountsThread);
  EXPECT_EQ((std::vector<std::wstring>{L"증권사 로그인중...", L"서비스 확인중...",
                                       L"계좌 로그인중..."}),
            engine.steps);
  EXPECT_EQ((std::vector<size_t>{0, 1, 2}), checksAfterStep);
  EXPECT_EQ((std::vector<std::string>{"suspend", "delete agents", "accounts", "resume",
                                      "master event"}),
            engine.events);
  // The broker slot went in under the view lock; the trading items followed the reply and the
  // login's end.
  EXPECT_GE(engine.lockedWrites, 1);
  EXPECT_STREQ(L"a>>x", engine.options.domestic.account[0]);
  EXPECT_EQ(1, engine.options.domestic.logged_in[0]);
  EXPECT_EQ(engine.agents[0]->m_instance, engine.options.domestic.instance[0])
      << "the further accounts' log-in would make a second agent of the signed-in account";
  EXPECT_EQ(2, engine.uiModeRefreshes);
  EXPECT_EQ(77, info.nUserIdx);
}

// A login asked for while one runs (a second click meanwhile) or while a log-out runs is refused
// with its reason and changes nothing; the running login ends as it would have.
TEST_F(WebLoginTest, SecondLoginWhileOneRunsIsRefusedNotQueued) {
  int secondResult = -1;
  int secondCode = -1;
  wchar_t secondText[251] = {};
  engine.duringStep = [&] {
    secondResult = login->LoginUser(L"b>>y", L"K2", L"S2", nullptr, 2, 1, 0, 0, &secondCode,
                                    secondText);
  };
  EXPECT_EQ(kLoginSucceeded, Login());
  EXPECT_EQ(kLoginFailed, secondResult);
  EXPECT_EQ(0, secondCode);
  EXPECT_STREQ(kLoginBusyText, secondText);
  EXPECT_EQ(1u, engine.agents.size());
  EXPECT_EQ(L"a>>x", login->m_userId);
  EXPECT_EQ(77, info.nUserIdx);
  EXPECT_EQ(1u, web.RequestsTo(WebServerPeer::kIdCheckPath).size());

  // Not a busy flag left behind: the next login goes ahead.
  EXPECT_EQ(kLoginSucceeded, Login());

  engine.logoutRunning = true;
  engine.events.clear();
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_STREQ(kLogoutBusyText, outText);
  EXPECT_TRUE(engine.events.empty());
  EXPECT_EQ(77, info.nUserIdx);
}

// Workers that do not stop keep the agents they use: the login is refused before anything is
// deleted, and the workers run on.
TEST_F(WebLoginTest, LoginIsRefusedWhenTheWorkersDoNotStop) {
  info.nUserIdx = 5;
  engine.workersStop = false;
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_STREQ(kWorkersBusyText, outText);
  EXPECT_EQ((std::vector<std::string>{"suspend", "resume"}), engine.events);
  EXPECT_TRUE(engine.steps.empty());
  EXPECT_EQ(5, info.nUserIdx);
  EXPECT_TRUE(web.RequestsTo(WebServerPeer::kIdCheckPath).empty());
}

// A service check whose step cannot start was never sent: the login fails with that reason,
// not as a refused id, and the engine does not start.
TEST_F(WebLoginTest, ServiceCheckStepThatCannotStartFailsTheLoginUnanswered) {
  engine.refusedStep = L"서비스 확인중...";
  EXPECT_EQ(kLoginFailed, Login());
  EXPECT_TRUE(web.RequestsTo(WebServerPeer::kIdCheckPath).empty());
  EXPECT_EQ(std::wstring(L"인증 서버 응답 없음: ") + kStepNotStartedText, outText);
  EXPECT_EQ(0, info.nUserIdx);
  EXPECT_EQ(0, engine.masterEvents);
  EXPECT_EQ((std::vector<std::string>{"suspend", "delete agents", "give back", "resume"}),
            engine.events);
}

// Every log-in that ends without a signed-in user gives back what it took, once, before the
// workers run again: its agents are logged out and freed and its broker slot put back
// (GiveBackLogin), and its key and secret are kept nowhere here. The next user's log-in finds
// nothing of it. A log-in that signs its user in keeps all of it.
TEST_F(WebLoginTest, EveryLogInThatSignsNobodyInGivesBackWhatItTook) {
  const std::string base = run.szWebApiBase;
  const struct Case {
    const char* name;
    std::function<void()> arrange;
    int result;
  } cases[] = {
      {"no agent", [this] { engine.makeAgents = false; }, kLoginFailed},
      {"the broker refuses", [this] { engine.brokerLoginResult = 0; }, kLoginFailed},
      {"the broker's step cannot start", [this] { engine.refusedStep = L"증권사 로그인중..."; },
       kLoginFailed},
      {"the service check refuses", [this] { web.SetRefusal(9, "등록되지 않은 PC입니다", false); },
       kLoginServiceCheckFailed},
      {"the service check refuses with an index", [this] { web.SetRefusal(5, "blocked", true); },
       kLoginServiceCheckFailed},
      {"the service check does not answer",
       [this] { snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "http://127.0.0.1:1"); },
       kLoginFailed},
      {"the service check's step cannot start",
       [this] { engine.refusedStep = L"서비스 확인중..."; }, kLoginFailed},
      {"signed in", [] {}, kLoginSucceeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.makeAgents = true;
    engine.brokerLoginResult = 1;
    engine.refusedStep.clear();
    web.SetRefusal(0, "", false);
    snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "%s", base.c_str());
    c.arrange();
    engine.events.clear();
    EXPECT_EQ(c.result, Login());
    const bool signedIn = c.result == kLoginSucceeded;
    const std::vector<std::string> expected =
        signedIn ? std::vector<std::string>{"suspend", "delete agents", "accounts", "resume",
                                            "master event"}
                 : std::vector<std::string>{"suspend", "delete agents", "give back", "resume"};
    EXPECT_EQ(expected, engine.events);
    EXPECT_EQ(signedIn ? L"APPKEY" : L"", login->m_keyText);
    EXPECT_EQ(signedIn ? L"SECRET" : L"", login->m_secretText);
    EXPECT_EQ(signedIn, login->m_primaryAgent != nullptr);
    EXPECT_EQ(signedIn ? 1 : 0, login->m_loggedIn);
  }
}

// A user id, key or secret longer than its broker slot is refused before anything changes,
// with the field and its limit named; at the limit each is stored whole.
TEST_F(WebLoginTest, LoginTextsLongerThanTheirSlotsAreRefusedNotCut) {
  const std::wstring id19(kMaxLoginIdChars, L'i');
  const std::wstring key99(kMaxLoginKeyChars, L'k');
  const std::wstring secret99(kMaxLoginSecretChars, L's');
  orv::test::WebServerUser longest;
  longest.userId = std::string(kMaxLoginIdChars, 'i');
  longest.userIdx = 78;
  web.AddUser(longest);
  struct Case {
    std::wstring id, key, secret;
    const wchar_t* refusal;  // null: accepted
  };
  const Case cases[] = {
      {id19 + L"i", key99, secret99, L"아이디가 너무 깁니다(20자). 19자까지 입력할 수 있습니다."},
      {id19, key99 + L"k", secret99,
       L"비밀번호(앱 키)가 너무 깁니다(100자). 99자까지 입력할 수 있습니다."},
      {id19, key99, secret99 + L"ss",
       L"시크릿 키가 너무 깁니다(101자). 99자까지 입력할 수 있습니다."},
      {id19, key99, secret99, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id.size() << "/" << c.key.size() << "/" << c.secret.size());
    info.nUserIdx = 5;
    engine.events.clear();
    engine.agents.clear();
    engine.options = stock_option_s{};
    int code = -1;
    wchar_t text[251] = {};
    const int result = login->LoginUser(c.id.c_str(), c.key.c_str(), c.secret.c_str(), nullptr, 2,
                                        1, 0, 0, &code, text);
    if (c.refusal) {
      EXPECT_EQ(kLoginFailed, result);
      EXPECT_STREQ(c.refusal, text);
      EXPECT_TRUE(engine.events.empty());
      EXPECT_TRUE(engine.agents.empty());
      EXPECT_EQ(5, info.nUserIdx);
      EXPECT_STREQ(L"", engine.options.domestic.account[0]);
    } else {
      EXPECT_EQ(kLoginSucceeded, result);
      ASSERT_EQ(1u, engine.agents.size());
      EXPECT_EQ(c.key, engine.agents[0]->m_loginKey);
      EXPECT_EQ(c.id, engine.options.domestic.account[0]);
      EXPECT_EQ(c.id, engine.options.domestic.name[0]);
      EXPECT_EQ(c.key, engine.options.domestic.app_key[0]);
      EXPECT_EQ(c.secret, engine.options.domestic.app_secret[0]);
    }
  }
}

}  // namespace

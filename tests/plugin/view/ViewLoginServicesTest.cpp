// What the user login asks of the trading view, through the view the plug-in makes: the rate
// table applied to the holdings rows, the stored login forgotten at a logout, and the web
// login's notices in the order side panel.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/Encryption.h"
#include "platform/support/LoginStore.h"
#include "platform/ui/DbViewBase.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportItems.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/rows/CafeStockRecord.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/SearchCondition.h"
#include "shared/SharedWnds.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/TestCa.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/plugin/view/ViewStage.h"
#include "tests/probe/ProbeHarness.h"

namespace fs = std::filesystem;

namespace {

struct PanelTexts {
  std::wstring notice, state;
};
PanelTexts& Panel() {
  static PanelTexts texts;
  return texts;
}

struct NoticePanel : CPelomarOrderWindow {
  void SetNoticeText(const wchar_t* text) override { Panel().notice = text ? text : L""; }
  void SetAccountLabels(const wchar_t*, const wchar_t* state, int, int) override {
    Panel().state = state ? state : L"";
  }
};

class ViewLoginServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage_.Prepare();
    // Web requests fail at once: nothing listens there.
    std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "http://127.0.0.1:1");
    ChildMakers().orderPanel = [](IOrderViewServices&) { return std::make_unique<NoticePanel>(); };
    Panel() = PanelTexts{};
    view_ = stage_.CreateView();
    ASSERT_NE(view_, nullptr);
    ASSERT_NE(view_->LoginEngine(), nullptr);
  }
  void TearDown() override {
    orv::win::StopScriptingMessageBoxes();
    if (view_) view_->Destroy();
    ChildMakers() = PelomarChildMakers{};
  }

  CWebLogin& Web() { return view_->LoginEngine()->WebLogin(); }

  // A holding of the engine's holdings map; the account refresh makes its row.
  StockTrade_s* AddHolding(const wchar_t* code, uint8_t market, double profitRate) {
    CPelomarEngine& engine = view_->Engine();
    Stock_s* stock = engine.Stocks().AddMasterStock(1, code, code, 0, 0, 0, 0, 10000, 0, 0);
    stock->market = market;
    auto* h = new StockTrade_s();
    h->stock = stock;
    h->account_no = static_cast<int32_t>(engine.Stocks().Holdings().size()) + 1;
    std::wcscpy(h->code, code);
    h->quantity = 10;
    h->avg_price = 10000;
    h->profit_rate = profitRate;
    h->stop_loss_rate = -7;
    h->auto_trade = 1;
    h->rules_ready = 1;  // checked before: its own stop-loss is in force
    engine.Stocks().Holdings().emplace(h, 0);
    return h;
  }
  CRurezOzadoResultRecord* RowOf(const StockTrade_s* holding) {
    return view_->HoldingsRows()->RowOf(
        HoldingKey_s{holding->account_no, holding->code, holding->holding_kind});
  }
  int ConfirmRateTable() {
    return CPelomarView::LoginNotifyCallback(view_, 3000, 0, 0, nullptr, nullptr, nullptr,
                                             nullptr);
  }

  orv::test::ViewStage stage_;
  orv::test::TempDir& dir_ = stage_.dir;
  SharedWnds_s& block_ = stage_.block;
  app_run_setting_s& run_ = stage_.run;
  login_info_s& login_ = stage_.login;
  search_condition_s& folders_ = stage_.folders;
  CPelomarView* view_ = nullptr;
};

}  // namespace

TEST_F(ViewLoginServicesTest, TheRateTableSetsEveryHoldingRowByItsProfitBand) {
  // Values: take-profit or its correction, the first-band switch, the step width. The 15 %
  // band's correction is floored at -8, the 50 % band's at -15; a width below 1 becomes 1.
  Web().m_stopLossRates =
      "4.9% 이하 수익권=5,0,2,최저 5%;5~14.9% 수익권=-2.5,1,5;15~29.9% 수익권=-9,0,6;"
      "30%이상 수익권=3,1,0.5;50%이상 수익권=-20,1,7;(국내) 손절 라인=-11;"
      "(해외) 손절 라인=100;(코인) 손절 라인=-1";
  struct Case {
    const wchar_t* code;
    uint8_t market;
    double profit;
    double take, width, correction, stop;
  } cases[] = {
      {L"A01", kMarketDomestic, 2, 5, 2, 0, -11},      // below 5 %, under the take-profit
      {L"A02", kMarketDomestic, -5, 5, 2, 0, -16},     // a loss moves the stop line down
      {L"A03", kMarketDomestic, 7, 4.5, 5, 2.5, -11},  // 5 % band
      {L"A04", kMarketDomestic, 20, 12, 6, 0, -11},    // 15 % band, floored correction
      {L"A05", kMarketDomestic, 35, 32, 1, 3, -11},    // 30 % band
      {L"A06", kMarketDomestic, 60, 45, 7, 15, -11},   // 50 % band
      {L"US1", kMarketOverseas, 2, 5, 2, 0, -100},     // a line of 100: no stop-loss
      {L"BTC", kMarketCoin, -3, 5, 2, 0, -7},          // a line of -1 keeps the stop-loss
  };
  std::vector<StockTrade_s*> holdings;
  for (const Case& c : cases) holdings.push_back(AddHolding(c.code, c.market, c.profit));
  // Without a signed-in user nothing changes.
  EXPECT_EQ(ConfirmRateTable(), 0);

  login_.nUserIdx = 5;
  view_->Engine().ViewSnapshots().PublishHoldings();
  EXPECT_EQ(ConfirmRateTable(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.code, c.code + std::wcslen(c.code)));
    const StockTrade_s* h = holdings[i];
    EXPECT_EQ(h->auto_trade, 0);
    EXPECT_DOUBLE_EQ(h->min_take_profit, c.take);
    EXPECT_DOUBLE_EQ(h->step_width, c.width);
    EXPECT_DOUBLE_EQ(h->first_band_on ? h->first_band_correction : 0, c.correction);
    EXPECT_DOUBLE_EQ(h->stop_loss_rate, c.stop);
    EXPECT_DOUBLE_EQ(h->stairs[0].threshold, c.take) << "the ladder starts at the take-profit";
    EXPECT_EQ(h->peak_step, -1);
    CRurezOzadoResultRecord* row = RowOf(h);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
    EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColMinProfit), c.take);
    EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColStopLoss), c.stop);
    EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColStepInterval), c.width);
    EXPECT_EQ(row->GetItem(CRurezOzadoResultRecord::kColStopLoss)->backColor,
              c.stop > -90 ? 0xe6e0b0u : 0x9fe7f9u);
  }
  // The table is kept for the user, where the next login reads it.
  EXPECT_EQ(REG_READ_CSTRING_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", Web().m_agencyIdx,
                                        5, ""),
            Web().m_stopLossRates);
}

TEST_F(ViewLoginServicesTest, WithoutAStoredTableTheDefaultTableApplies) {
  StockTrade_s* h = AddHolding(L"005930", kMarketDomestic, 8);
  StockTrade_s* sold = AddHolding(L"000660", kMarketDomestic, 8);
  login_.nUserIdx = 5;
  view_->Engine().ViewSnapshots().PublishHoldings();
  // A holding the balance query drops is freed; its row stays behind and is left alone.
  HoldingMap& holdings = view_->Engine().Stocks().Holdings();
  holdings.erase(sold);
  delete sold;
  view_->Engine().ViewSnapshots().PublishHoldings();
  for (const char* stored : {"", "4.9% 이하 수익권=9,0,9;(국내) 손절 라인=-5"}) {
    Web().m_stopLossRates = stored;
    EXPECT_EQ(ConfirmRateTable(), 1);
    // The default table's 5 % band: 2.5 points below the profit, 5 % steps.
    EXPECT_DOUBLE_EQ(h->min_take_profit, 5.5);
    EXPECT_DOUBLE_EQ(h->step_width, 5);
    EXPECT_DOUBLE_EQ(h->stop_loss_rate, -100);
    EXPECT_NE(Web().m_stopLossRates.find("(코인) 손절 라인=-100"), std::string::npos);
  }
}

TEST_F(ViewLoginServicesTest, ALogoutForgetsTheStoredLoginOnlyWhenTheUserChoseAutoLoginAndSaysYes) {
  const struct {
    int loginFlags;
    int answer;
    size_t questions;
    bool forgotten;
  } cases[] = {{0, IDYES, 0, false}, {0x80, IDNO, 1, false}, {0x80, IDYES, 1, true}};
  // Broker 8 (an exchange) takes the keys at a loopback exchange; the service check then fails
  // at once (no web server), so the login ends without forgetting the stored login.
  orv::test::TestCa ca("Orvella View Test CA");
  orv::test::ExchangePeer exchange(orv::test::ExchangePeer::Kind::kBithumb, ca);
  ASSERT_TRUE(exchange.Start());
  exchange.AcceptCredentials("key", "secret");
  ASSERT_TRUE(ca.WriteCertificate(dir_.Path() + "/Settings/cacert.pem"));
  ASSERT_FALSE(view_->Engine().ResolveCaCertPath().empty());
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-8",
                                         "127.0.0.1:" + std::to_string(exchange.Port())),
            0);
  // A log-in saved with automatic login, which the next start would log in with by itself.
  ASSERT_TRUE(orv::support::SetCryptKeyCompany("OrvTest"));
  ASSERT_EQ(GfxSaveLoginCredentialToLoal(&run_, view_->Engine().Config().OptionsDb(), 1000, 1, 8, 1,
                                         0x880, 5, 7, L"user", L"key", L"secret", L"", L""),
            1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loginFlags + c.answer);
    run_.pCryptedLogin = static_cast<uint8_t*>(std::malloc(4));
    run_.nCryptedLoginLen = 4;
    int code = 0;
    wchar_t text[260] = {};
    CPelomarView::LoginCallback(view_, 0, L"user", L"key", L"secret", L"", L"", 8, 1,
                                c.loginFlags, 0, 0, nullptr, &code, text);
    // The command menu's auto-login check follows the login dialog's choice.
    EXPECT_EQ(view_->CommandState(1307).check, c.loginFlags & 0x80 ? 1 : 0);
    orv::win::ScriptMessageBoxes({c.answer});
    view_->OnTimer(PELOMAR_TIMER_LOGOUT);
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(calls.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(calls[0].caption, "QUESTION");
    }
    EXPECT_EQ(run_.pCryptedLogin == nullptr, c.forgotten);
    std::string stored = "x";
    const int found =
        GfxLoadCryptedDataFromDb(view_->Engine().Config().OptionsDb(), 1, &stored, nullptr);
    EXPECT_EQ(found == 1 && stored.empty(), c.forgotten);
    // Forgotten, the saved log-in keeps neither its automatic login nor its key and secret.
    SavedLogin_s saved;
    ASSERT_EQ(GfxLoadLastSavedLogin(view_->Engine().Config().OptionsDb(), &saved), 1);
    EXPECT_EQ(saved.autoLogin, c.forgotten ? 0 : 1);
    EXPECT_EQ(saved.keyText.empty(), c.forgotten);
    EXPECT_EQ(saved.loginFlags & 0x880u, c.forgotten ? 0u : 0x880u);
    std::free(run_.pCryptedLogin);
    run_.pCryptedLogin = nullptr;
  }
  // Automatic login chosen at the login and switched off from the command menu: the logout
  // no longer asks.
  {
    int code = 0;
    wchar_t text[260] = {};
    CPelomarView::LoginCallback(view_, 0, L"user", L"key", L"secret", L"", L"", 8, 1, 0x80, 0, 0,
                                nullptr, &code, text);
    ASSERT_EQ(view_->AutoLogin(), 1);
    orv::win::ScriptMessageBoxes({IDYES, IDOK, IDYES});
    view_->OnCommand(1307);
    EXPECT_EQ(view_->AutoLogin(), 0);
    EXPECT_EQ(Web().m_autoLogin, 0);
    view_->OnTimer(PELOMAR_TIMER_LOGOUT);
    // The question and the notice that the choice applies from the next log-in (the saved
    // log-in was forgotten above); the logout asked nothing.
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u) << "the logout asked";
    EXPECT_EQ(calls[1].caption, "INFORMATION");
    orv::win::StopScriptingMessageBoxes();
  }
  // Signed out, the user switches automatic login on again: the last saved login no longer
  // holds the key and secret, so it is left as it is and the user is told so.
  {
    ASSERT_FALSE(view_->LoggedIn());
    orv::win::ScriptMessageBoxes({IDYES, IDOK});
    view_->OnCommand(1307);
    EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 2u);
    orv::win::StopScriptingMessageBoxes();
    EXPECT_EQ(view_->AutoLogin(), 1);
    SavedLogin_s saved;
    ASSERT_EQ(GfxLoadLastSavedLogin(view_->Engine().Config().OptionsDb(), &saved), 1);
    EXPECT_EQ(saved.autoLogin, 0);
    EXPECT_EQ(saved.loginFlags & 0x80u, 0u);
  }
  EXPECT_EQ(exchange.RequestsTo(orv::test::ExchangePeer::kAccountsPath).size(), 4u)
      << "one key check per login";
  EXPECT_TRUE(exchange.TokenRefusals().empty());
}

// The log-in dialog's log-in with a coin account signs in with one agent every time, and again
// after the view is made anew on the same folders (the next start): its key and label, under
// which the account's holdings and open orders are filed, stay as they were.
TEST_F(ViewLoginServicesTest, ACoinLogInSignsInWithOneAgentAtEveryLogInAndTheNextStart) {
  // The service check accepts the user: a log-in it did not accept keeps no agent.
  orv::test::WebServerPeer web;
  ASSERT_TRUE(web.Start());
  web.AddUser({"user", 5, "tk-5", 0, "", ""});
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", web.BaseUrl().c_str());
  orv::test::TestCa ca("Orvella View Test CA");
  orv::test::ExchangePeer exchange(orv::test::ExchangePeer::Kind::kBithumb, ca);
  ASSERT_TRUE(exchange.Start());
  exchange.AcceptCredentials("key", "secret");
  ASSERT_TRUE(ca.WriteCertificate(dir_.Path() + "/Settings/cacert.pem"));
  ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-8",
                                         "127.0.0.1:" + std::to_string(exchange.Port())),
            0);
  const auto logIn = [&] {
    view_->Engine().ResolveCaCertPath();
    int code = 0;
    wchar_t text[260] = {};
    CPelomarView::LoginCallback(view_, 0, L"user", L"key", L"secret", L"", L"", 8, 1, 0, 0, 0,
                                nullptr, &code, text);
    const CStockAgentBase* agent = view_->Engine().BrokerLogins().AgentRoles().primary;
    if (!agent || !agent->m_label) return std::wstring();
    EXPECT_EQ(view_->Engine().Sessions().Agents().size(), 1u) << "one agent per log-in";
    return std::to_wstring(agent->m_key) + L" " + agent->m_label;
  };
  const std::wstring first = logIn();
  ASSERT_FALSE(first.empty());
  for (int again = 0; again < 2; ++again) EXPECT_EQ(logIn(), first);
  ASSERT_TRUE(view_->Destroy());
  view_ = stage_.CreateView();
  ASSERT_NE(view_, nullptr);
  EXPECT_EQ(logIn(), first) << "the next start";
}

// Signed out, "8. ★ 자동로그인 설정" reaches only a saved log-in whose user kept its key and secret
// there (automatic log-in or a saved password); with none, or one that kept no key, nothing
// stored changes and the user is told the choice applies from the next log-in.
TEST_F(ViewLoginServicesTest, AutoLoginChosenWhileSignedOutReachesOnlyALoginThatKeptItsKey) {
  ASSERT_TRUE(orv::support::SetCryptKeyCompany("OrvTest"));
  sqlite3* db = view_->Engine().Config().OptionsDb();
  const struct {
    const char* name;
    bool stored;
    uint32_t flags;
    const wchar_t* key;
    bool acted;
  } cases[] = {
      {"nothing stored", false, 0, L"", false},
      {"neither chosen, no key", true, 0, L"", false},
      {"neither chosen, an older row with a key", true, 0, L"key", false},
      {"password saved", true, 0x800, L"key", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sqlite3_exec(db, "DELETE FROM WX_LOGIN_SAVED", nullptr, nullptr, nullptr);
    view_->SetAccountLoginFlags(0, 0);
    if (c.stored) {
      ASSERT_EQ(GfxSaveLoginCredentialToLoal(&run_, db, 1000, 1, 8, 0, c.flags, 5, 7, L"user",
                                             c.key, c.key, L"", L""),
                1);
    }
    orv::win::ScriptMessageBoxes({IDYES, IDOK});
    view_->OnCommand(1307);
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    EXPECT_EQ(view_->AutoLogin(), 1);
    ASSERT_EQ(calls.size(), c.acted ? 1u : 2u);
    if (!c.acted) {
      EXPECT_EQ(calls[1].caption, "INFORMATION");
      EXPECT_NE(calls[1].text.find("다음 로그인부터"), std::string::npos) << calls[1].text;
    }
    SavedLogin_s saved;
    if (!c.stored) {
      EXPECT_EQ(GfxLoadLastSavedLogin(db, &saved), 0) << "a log-in was made up";
      continue;
    }
    ASSERT_EQ(GfxLoadLastSavedLogin(db, &saved), 1);
    EXPECT_EQ(saved.autoLogin, c.acted ? 1 : 0);
    EXPECT_EQ(saved.loginFlags, c.acted ? (c.flags | 0x80u) : c.flags);
    EXPECT_EQ(saved.keyText, c.key);
    if (!c.acted) continue;
    // Switched off again: the saved password keeps its key.
    orv::win::ScriptMessageBoxes({IDYES});
    view_->OnCommand(1307);
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(GfxLoadLastSavedLogin(db, &saved), 1);
    EXPECT_EQ(saved.autoLogin, 0);
    EXPECT_EQ(saved.keyText, c.key);
  }
}

// Signed in after a log-in that kept no key, the user switches automatic log-in on: the saved
// log-in takes the signed-in session's key and secret, and gives them up when it goes off.
TEST_F(ViewLoginServicesTest, AutoLoginChosenWhileSignedInKeepsTheSessionsKeyUntilItGoesOff) {
  ASSERT_TRUE(orv::support::SetCryptKeyCompany("OrvTest"));
  sqlite3* db = view_->Engine().Config().OptionsDb();
  CWebLogin& web = Web();
  web.m_userId = L"kim";
  web.m_agencyIdx = 3;
  web.m_keyText = L"session-key";
  web.m_secretText = L"session-secret";
  const int company = web.LoginInfo().nCompanyIdx;
  ASSERT_EQ(GfxSaveLoginCredentialToLoal(&run_, db, 1000, company, 3, 0, 0, 1, 7, L"kim", L"",
                                         L"", L"", L""),
            1);
  login_.nUserIdx = 7;
  view_->SetAccountLoginFlags(0, 0);
  SavedLogin_s saved;
  orv::win::ScriptMessageBoxes({IDYES, IDYES});
  view_->OnCommand(1307);
  ASSERT_EQ(GfxLoadSavedLogin(db, company, 3, L"kim", &saved), 1);
  EXPECT_EQ(saved.autoLogin, 1);
  EXPECT_EQ(saved.keyText, L"session-key");
  EXPECT_EQ(saved.secretText, L"session-secret");
  view_->OnCommand(1307);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 2u) << "a notice or an error box came";
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(GfxLoadSavedLogin(db, company, 3, L"kim", &saved), 1);
  EXPECT_EQ(saved.autoLogin, 0);
  EXPECT_EQ(saved.keyText, L"");
  EXPECT_EQ(saved.secretText, L"");
  login_.nUserIdx = 0;
}

TEST_F(ViewLoginServicesTest, AnUnansweredServiceCheckShowsItsNoticeAndStateInTheSidePanel) {
  EXPECT_EQ(Web().LoadServiceSettings(nullptr, 11, &login_, "app", L"user", nullptr, 0, 1, 1), 0);
  EXPECT_EQ(Panel().notice.rfind(L"※인증 체크중(0.H:0/", 0), 0u) << Panel().notice;
  EXPECT_EQ(Panel().state, L"확인중(1)");
}

// The signed-in user's cafe downloads reach the grids of the cafe dialog the view made: one
// row per recommended master stock, the same rows on every pass.
TEST_F(ViewLoginServicesTest, CafeDownloadsFillTheCafeDialogsGrids) {
  orv::test::WebServerPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.AddUser({"user7", 77, "tk-77", 0, "", ""});
  orv::test::WebServerCafe cafe;
  cafe.idx = 7;
  cafe.title = "가치투자";
  cafe.managerName = "매니저";
  cafe.managerIdx = 500;
  cafe.items = {{1, "005930", "삼성전자"}, {1, "000660", "SK하이닉스"}};
  peer.ServeCafes({cafe});
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", peer.BaseUrl().c_str());
  CWebLogin& web = Web();
  web.m_userId = L"user7";
  web.m_userIdx = 77;
  web.m_userToken = "tk-77";
  web.BuildUserQueryParams();
  login_.nUserIdx = 77;
  login_.nOwnCafeIdx = 7;
  CPelomarEngine& engine = view_->Engine();
  engine.Stocks().AddMasterStock(kMarketDomestic, L"005930", L"삼성전자", 1, 0, 0, 0, 1000, 0, 0);
  engine.Stocks().AddMasterStock(kMarketDomestic, L"000660", L"SK하이닉스", 1, 0, 0, 0, 1000, 0,
                                 0);
  ASSERT_NE(view_->CafeDialog(), nullptr);
  CCafeDlgGrids& grids = view_->CafeDialog()->Grids();
  orv::ui::CMyReportCtrl& grid = grids.InterestGrid();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  for (int pass = 0; pass < 2; ++pass) {
    // The results come to the grids through the view's user-interface thread. A pass the
    // view's own cafe worker runs meanwhile (woken before the user was set) makes this one
    // return at once, so the pass is asked again until the rows are there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      view_->Cafe().Wake();
      view_->Cafe().RunPass(curl.get());
      for (int i = 0; i < 10; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } while (grid.GetRecordCount() < 2 && std::chrono::steady_clock::now() < until);
    ASSERT_EQ(grid.GetRecordCount(), 2) << pass;
    EXPECT_EQ(grid.GetRecord(0)->GetItemCaption(CCafeStockRecord::kColCode), L"000660");
    EXPECT_EQ(grid.GetRecord(1)->GetItemCaption(CCafeStockRecord::kColName), L"삼성전자");
  }
  EXPECT_EQ(grids.CurrentCafe(), 7);
  EXPECT_EQ(grids.CafePicker().entries.ToText(), L"7:가치투자;");
}

// A thread still in the web server's service check or in an order report when the view goes (a
// worker the stop's waits did not see end, the login's network step) keeps the user login and
// the reports it is in: its call ends as it would have, and the report's failure line goes
// nowhere. An ASan build reports a thread reading the freed login or reports.
TEST_F(ViewLoginServicesTest, AThreadInTheServiceCheckOrAReportOutlivesTheViewSafely) {
  orv::test::HttpPeer server;
  std::promise<void> viewGone;
  const std::shared_future<void> gone = viewGone.get_future().share();
  // Whatever happens below, the server's held requests are let go before it stops.
  struct Release {
    std::promise<void>& promise;
    bool done = false;
    void operator()() {
      if (!done) promise.set_value();
      done = true;
    }
    ~Release() { (*this)(); }
  } release{viewGone};
  server.On("POST", "/stock/id_check3", [gone](const orv::test::RecordedRequest&) {
    gone.wait();
    return orv::test::PeerReply{200, R"({"err":"0","idx":"77"})"};
  });
  // The report's request is cut: the reports log the failed transfer.
  server.On("POST", "/stock/order_up3", [gone](const orv::test::RecordedRequest&) {
    gone.wait();
    orv::test::PeerReply reply;
    reply.wire = orv::test::PeerReply::Wire::kReset;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", server.BaseUrl().c_str());
  Web().PublishUser();

  IEngineWindow* window = view_->Engine().Window();
  ASSERT_NE(window, nullptr);
  int userIndex = -1;
  bool checked = false;
  std::thread check([&] {
    checked = window->CheckServiceUser(nullptr, 1, "client", L"user01", &userIndex);
  });
  std::thread report([&] { window->UploadMoneyLog(nullptr, L"1,005930,매도,10", 1); });
  if (!server.WaitForRequests(2, std::chrono::seconds(60))) {
    release();
    check.join();
    report.join();
    FAIL() << "the check and the report never reached the server";
  }
  EXPECT_TRUE(view_->Destroy());
  view_ = nullptr;
  for (int i = 0; i < 5; ++i) wxTheApp->ProcessPendingEvents();
  release();
  check.join();
  report.join();
  EXPECT_TRUE(checked);
  EXPECT_EQ(userIndex, 77);
  server.Stop();
}

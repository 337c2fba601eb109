// The settings dialog as the trading view makes and shows it: every grid row against the row
// table (and the exact texts of the rows whose lists are written out), edits that stay in the
// dialog's copy until a save puts them in force, a save through the catalogue read back from the
// file, keys that never appear in the file, saves that fail and keep the dialog, its edits and
// the configuration in force, and a cancel that leaves the configuration as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/ui/model/OptionList.h"
#include "platform/win/Clock.h"
#include "platform/win/CriticalSection.h"
#include "platform/win/MessageBox.h"
#include "plugin/settings/StockCfgDlg.h"
#include "plugin/settings/StockCfgSave.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/ViewToolbar.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/SearchCondition.h"
#include "shared/SharedWnds.h"
#include "shared/StockOption.h"
#include "tests/plugin/view/ViewStage.h"
#include "tests/probe/ProbeHarness.h"

namespace fs = std::filesystem;

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StockCfgDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage_.Prepare();
    catalogue_ = stage_.dir.Path() + "/Settings/app-settings.db";
    stage_.login.byUserLevel = 10;
    std::wcscpy(stage_.login.szNickName, L"별명");
    ChildMakers().settingsDialog = MakeStockCfgDlg;
  }
  void TearDown() override {
    orv::win::StopScriptingMessageBoxes();
    if (view_) view_->Destroy();
    ChildMakers() = PelomarChildMakers{};
  }

  // The view as the module creates it, and its settings dialog opened by its own command.
  CStockCfgDlg* OpenSettings() {
    created_ = orv::win::GetTickCount();
    view_ = stage_.CreateView();
    if (!view_) return nullptr;
    if (before_) before_(view_->Engine().Options());
    view_->ShowStockCfgDlg(true, false);
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(top))
        if (dialog->IsShown() && dialog->GetTitle() == wxString(L"환경설정"))
          return static_cast<CStockCfgDlg*>(dialog->GetClientData());
    return nullptr;
  }

  size_t IndexOf(CStockCfgDlg* dialog, const std::wstring& label) {
    const auto& rows = dialog->Rows();
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k].label == label) return k;
    ADD_FAILURE() << "no row " << WideToUtf8(label);
    return 0;
  }
  wxPGProperty* Property(CStockCfgDlg* dialog, const std::wstring& label) {
    return dialog->Grid()->GetPropertyByName(wxString::Format("row%zu", IndexOf(dialog, label)));
  }
  // The user edits a row: the grid validates, stores and notifies as for a typed value.
  bool Edit(CStockCfgDlg* dialog, const std::wstring& label, const wxVariant& value) {
    return dialog->Grid()->ChangePropertyValue(Property(dialog, label), value);
  }

  orv::test::ViewStage stage_;
  std::string catalogue_;
  CPelomarView* view_ = nullptr;
  uint32_t created_ = 0;  // the tick just before the view was made
  std::function<void(stock_option_s&)> before_;
};

}  // namespace

TEST_F(StockCfgDlgTest, TheGridShowsEveryRowOfTheTable) {
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->Window()->IsShown());
  auto* tabs = dynamic_cast<wxNotebook*>(dialog->Window()->FindWindow(3318));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetPageText(0), wxString(L"환경설정 및  자동매수 조건식 설정"));
  auto* save = dynamic_cast<wxButton*>(dialog->Window()->FindWindow(386));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->GetLabel(), wxString(L"설정 저장"));
  EXPECT_TRUE(save->GetBitmap().IsOk()) << "the save button's icon";

  const auto& rows = dialog->Rows();
  ASSERT_GT(rows.size(), 150u);
  for (size_t k = 0; k < rows.size(); ++k) {
    const SettingsRow& row = rows[k];
    wxPGProperty* property = dialog->Grid()->GetPropertyByName(wxString::Format("row%zu", k));
    ASSERT_NE(property, nullptr) << k;
    const std::string what = WideToUtf8(row.label);
    EXPECT_EQ(property->GetLabel().ToStdWstring(), row.label) << what;
    EXPECT_EQ(property->HasFlag(wxPG_PROP_HIDDEN) != 0, row.hidden) << what;
    if (row.kind != RowKind::kCategory && row.kind != RowKind::kSubCategory) {
      EXPECT_EQ(property->HasFlag(wxPG_PROP_READONLY) != 0, row.readOnly) << what;
    }
    if (row.parent >= 0) {
      EXPECT_EQ(property->GetParent()->GetName(), wxString::Format("row%d", row.parent)) << what;
    }
    if (row.options.empty()) continue;
    orv::ui::COptionList list;
    ASSERT_TRUE(list.Parse(row.options)) << what;
    const wxPGChoices& choices = property->GetChoices();
    ASSERT_EQ(choices.GetCount(), list.Size()) << what;
    for (size_t i = 0; i < list.Size(); ++i) {
      EXPECT_EQ(choices.GetLabel(i).ToStdWstring(), list.At(i).label) << what;
      EXPECT_EQ(choices.GetValue(i), list.At(i).value) << what;
    }
  }

  // Rows whose lists the table writes out, against the texts the dialog must show.
  struct Expected {
    const wchar_t* label;
    const wchar_t* options;
  };
  const Expected expected[] = {
      {L"[1] 증권사", L"0:■없음;1:키움증권;11:DB증권;2:LS증권;14:한국투자증권;"},
      {L"1. 차트 데이터 조회 증권사", L"0:로그인 증권사;1:키움증권;11:DB증권;2:LS증권;14:한국투자증권;"},
      {L"[2] 거래소", L"0:■설정 안함;9:업비트(Upbit);8:빗썸(Bithumb);"},
      {L"2. 생성형 AI 엔진", L"0:없음;1:CHAT-GPT;2:Perplexity;3:Gemini;4:Claude;5:DeepSeek;"},
      {L"A4. 보유종목 및 설정 WEB-싱크 설정 (핸드폰으로 제어 가능)",
       L"0:자동 싱크맞추지 않음;30:30초 간격으로 싱크 맞춤;60:1분 간격으로 싱크 맞춤;"},
      {L"A9. 스탑로스 간격 상단 구간 배로 확장(코인: 2배 이상 권장)",
       L"10:하단 구간 간격과 동일;15:1.5배 확장;20:2배 확장;25:2.5배 확장;30:3배 확장(권장);"},
      {L"A13-2. 주문 금지 금액(5,000원 권장. 설정금액 이하 주문 불가)",
       L"5000:5,000원;10000:10,000원;20000:20,000원;"},
      {L"A23. 손절 기준 낮추는 간격(-3% 권장)", L"-2:-2% 씩 낮춤;-3:-3% 씩 낮춤;-5:-5% 씩 낮춤;"},
      {L"B5. 수익/손실 상태 문자 알림 - 권장/유익",
       L"0:SMS 보내지 않음;1500:오후 3시에 알림;1600:오후 4시에 알림(지연 시작시);"},
      {L"D6-4. 자동매수 금지 설정(최대)",
       L"0:허용안함;-1: -1% 미만;-2: -2% 미만;-3: -3% 미만;-4: -4% 미만;-5:5% 미만;-7: -7% "
       L"미만;-9: -9% 미만;-10:-10% 미만;"},
      {L"E1. 자동 매수 형태(필수)", L"2:종목 한정 자동매수;4:차트 분석 자동매수(권장);"},
      {L"F1-3. 차트 분봉(2번째) 데이터 간격 설정 (자동매수 및 차트 분석에서 사용)",
       L"0:분봉 분석 안함;1:1 분봉 데이터;3:3 분봉 데이터;5:5 분봉 데이터;10:10 분봉 "
       L"데이터;15:15 분봉 데이터;30:30 분봉 데이터;60:60 분봉 데이터;240:240 분봉 데이터;"},
      {L"F1-6. Stochastic 분석/검출 모듈 사용",
       L"0:Stochastic 사용안함;1048576:Stochastic SLOW 사용;8388608:Stochastic FAST 사용;"},
      {L"J1. 조건식 재시작 설정(8:30분 권장)",
       L"0:*자동 재시작 안함*;810:08시10분에 재시작;830:08시30분에 재시작(권장);"},
      {L"A15. 최저 익절후, 멈춤 구간(주의: 급락시 매도 멈춤)",
       L"0:설정 안함;-2:-2% 이하, 매도 멈춤;-3:-3% 이하, 매도 멈춤;-4:-4% 이하, 매도 멈춤;-5:-5% "
       L"이하, 매도 멈춤;-6:-6% 이하, 매도 멈춤;-7:-7% 이하, 매도 멈춤;-8:-8% 이하, 매도 "
       L"멈춤;-9:-9% 이하, 매도 멈춤;"},
  };
  for (const Expected& e : expected) {
    wxPGProperty* property = Property(dialog, e.label);
    ASSERT_NE(property, nullptr) << WideToUtf8(e.label);
    std::wstring shown;
    const wxPGChoices& choices = property->GetChoices();
    for (size_t i = 0; i < choices.GetCount(); ++i)
      shown += std::to_wstring(choices.GetValue(i)) + L":" +
               choices.GetLabel(i).ToStdWstring() + L";";
    EXPECT_EQ(shown, e.options) << WideToUtf8(e.label);
  }
  // The fee rows name the market word the view set.
  EXPECT_NE(Property(dialog, L"국내 주식 매수(BUY) 수수료(%)"), nullptr);
  EXPECT_EQ(Property(dialog, L"닉네임")->GetValueAsString(), wxString(L"별명"));
}

TEST_F(StockCfgDlgTest, ASaveReachesTheEngineAndTheCatalogueWithKeysSealed) {
  before_ = [](stock_option_s& o) {
    o.overseas_on = 1;
    std::wcscpy(o.chosen_buy_conditions, L"돌파;");
  };
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  stock_option_s& engine = view_->Engine().Options();
  const stock_option_s& edited = *dialog->EditedOptions();
  const int32_t queryMsBefore = engine.holdings_query_ms;
  ASSERT_NE(queryMsBefore, 60000);

  ASSERT_TRUE(Edit(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)", 60000L));
  ASSERT_TRUE(Edit(dialog, L"1. 유럽주식 거래 모드로 자동 전환 (17시 이후 권장)", 1730L));
  ASSERT_TRUE(Edit(dialog, L"A9. 스탑로스 간격 상단 구간 배로 확장(코인: 2배 이상 권장)", 20L));
  ASSERT_TRUE(Edit(dialog, L"F1-9. MACD 분석/검출 모듈 사용", 1L));
  ASSERT_TRUE(Edit(dialog, L"[1] ACCESS-KEY", wxString("  AKplainkey123  ")));
  ASSERT_TRUE(Edit(dialog, L"[1] SECRET-KEY", wxString("SKplainsecret456")));
  ASSERT_TRUE(Edit(dialog, L"3. 생성형 AI 분석용 SECRET-KEY", wxString("AIplainkey789")));
  ASSERT_TRUE(Edit(dialog, L"4. 생성형 AI 분석 주소(URL)",
                   wxString("https://ai.example.test/v1/chat/completions")));
  ASSERT_TRUE(Edit(dialog, L"A19-1. 핵심/대장(Main) 종목 코드", wxString("005930")));
  // A value outside the list is refused and the record keeps the earlier one.
  orv::win::ScriptMessageBoxes({});
  EXPECT_FALSE(Edit(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)", 45000L));
  EXPECT_EQ(edited.holdings_query_ms, 60000);
  EXPECT_EQ(edited.changed, 1);  // keys were edited
  EXPECT_STREQ(edited.domestic.app_key[0], L"AKplainkey123");
  // Until the save, the workers keep reading the configuration in force.
  EXPECT_EQ(engine.holdings_query_ms, queryMsBefore);
  EXPECT_EQ(engine.changed, 0);
  EXPECT_STREQ(engine.domestic.app_key[0], L"");
  // What the engine owns in the record keeps the value it has when the save puts the copy in
  // force.
  engine.domestic.logged_in[0] = 1;
  engine.domestic.instance[0] = 3;

  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  ASSERT_TRUE(dialog->OnSaveSettings());
  EXPECT_EQ(engine.holdings_query_ms, 60000);
  EXPECT_STREQ(engine.domestic.app_key[0], L"AKplainkey123");
  EXPECT_EQ(engine.domestic.logged_in[0], 1);
  EXPECT_EQ(engine.domestic.instance[0], 3);
  EXPECT_FALSE(dialog->Window()->IsShown());
  EXPECT_EQ(engine.changed, 0);
  EXPECT_DOUBLE_EQ(engine.wide_step_factor, 2.0);  // the engine's stop-loss ladder uses it now
  EXPECT_EQ(engine.module_flags & kModuleMacd, kModuleMacd);
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back().caption, "INFORMATION");
  EXPECT_NE(calls.back().text.find("자동 매수:돌파;"), std::string::npos) << calls.back().text;
  EXPECT_EQ(calls.back().text.find("Len : 0\n"), std::string::npos);

  // Read back from the file through a connection of its own.
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s loaded;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &loaded), 1);
  sqlite3_close(db);
  EXPECT_EQ(loaded.holdings_query_ms, 60000);
  EXPECT_EQ(loaded.europe_switch_time, 1730);
  EXPECT_DOUBLE_EQ(loaded.wide_step_factor, 2.0);
  EXPECT_EQ(loaded.module_flags & kModuleMacd, kModuleMacd);
  EXPECT_STREQ(loaded.domestic.app_key[0], L"AKplainkey123");
  EXPECT_STREQ(loaded.domestic.app_secret[0], L"SKplainsecret456");
  EXPECT_STREQ(loaded.ai_key, L"AIplainkey789");
  EXPECT_STREQ(loaded.ai_url, L"https://ai.example.test/v1/chat/completions");
  EXPECT_STREQ(loaded.main_code, L"005930");
  EXPECT_STREQ(loaded.chosen_buy_conditions, L"돌파;");

  // No key or secret is readable in the database file or its log.
  const std::string bytes = FileBytes(catalogue_) + FileBytes(catalogue_ + "-wal");
  for (const char* secret : {"AKplainkey123", "SKplainsecret456", "AIplainkey789"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

  // Shown again, the grid reads the saved values.
  view_->ShowStockCfgDlg(true, false);
  EXPECT_TRUE(dialog->Window()->IsShown());
  EXPECT_EQ(Property(dialog, L"A9. 스탑로스 간격 상단 구간 배로 확장(코인: 2배 이상 권장)")
                ->GetValue()
                .GetLong(),
            20);
}

TEST_F(StockCfgDlgTest, AFailedSaveKeepsTheDialogItsEditsAndTheConfigurationInForce) {
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  stock_option_s& engine = view_->Engine().Options();
  const stock_option_s& edited = *dialog->EditedOptions();
  ASSERT_TRUE(Edit(dialog, L"[2] 로그인 계정", wxString("second")));
  ASSERT_EQ(edited.changed, 1);

  struct Case {
    const char* what;
    bool readOnlyDb;  // else no database at all
    const char* message;
  };
  for (const Case& c : {Case{"read-only catalogue", true, "DB 저장 에러 : 8(8=읽기 전용)"},
                        Case{"no catalogue", false, "Cannot Save to DB"}}) {
    sqlite3* db = nullptr;
    if (c.readOnlyDb) {
      ASSERT_EQ(sqlite3_open_v2(catalogue_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
    }
    // The open dialog takes the new connection and keeps its edits.
    dialog->SetOptions(view_->Engine().Config().CopyOptions(), db);
    orv::win::ScriptMessageBoxes({IDYES, IDOK});
    EXPECT_FALSE(dialog->OnSaveSettings()) << c.what;
    EXPECT_TRUE(dialog->Window()->IsShown()) << c.what;
    EXPECT_EQ(edited.changed, 1) << c.what;
    EXPECT_STREQ(edited.domestic.account[1], L"second") << c.what;
    // Nothing of the edit is in force.
    EXPECT_EQ(engine.changed, 0) << c.what;
    EXPECT_STREQ(engine.domestic.account[1], L"") << c.what;
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().caption, "ERROR") << c.what;
    EXPECT_NE(calls.back().text.find(c.message), std::string::npos) << calls.back().text;
    if (db) sqlite3_close(db);
  }

  // A wrong re-buy range stops before the question.
  dialog->SetOptions(view_->Engine().Config().CopyOptions(), view_->Engine().Config().OptionsDb());
  ASSERT_TRUE(Edit(dialog, L"A17. 최저 익절후, ★재매수 종료★(A16보다 낮게)", -5L));
  ASSERT_TRUE(Edit(dialog, L"A16. 최저 익절후, ★재매수 시작★(A17보다 높게)", -10L));
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_FALSE(dialog->OnSaveSettings());
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].text.find("재매수 시작 : -10%"), std::string::npos);
  EXPECT_EQ(edited.changed, 1);
  EXPECT_EQ(engine.rebuy_start, 0);

  // Saved at last: the edit goes into force.
  ASSERT_TRUE(Edit(dialog, L"A16. 최저 익절후, ★재매수 시작★(A17보다 높게)", 0L));
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  ASSERT_TRUE(dialog->OnSaveSettings());
  EXPECT_STREQ(engine.domestic.account[1], L"second");
  EXPECT_EQ(engine.changed, 0);
}

TEST_F(StockCfgDlgTest, ClosingWithoutSavingLeavesTheConfigurationAndDropsTheEdits) {
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  stock_option_s& engine = view_->Engine().Options();
  const int32_t before = engine.holdings_query_ms;
  ASSERT_TRUE(Edit(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)", 60000L));
  ASSERT_NE(before, 60000);

  dialog->OnClose();
  EXPECT_FALSE(dialog->Window()->IsShown());
  EXPECT_EQ(engine.holdings_query_ms, before);
  EXPECT_EQ(engine.changed, 0);

  // Shown again, the grid starts from the configuration in force.
  view_->ShowStockCfgDlg(true, false);
  EXPECT_EQ(dialog->EditedOptions()->holdings_query_ms, before);
  EXPECT_EQ(Property(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)")->GetValue().GetLong(),
            before);
}

TEST_F(StockCfgDlgTest, TheDialogDrivesTheViewsControlsAndCountsDownFromTheViewsStamp) {
  stage_.login.nUserIdx = 7;
  before_ = [](stock_option_s& o) {
    o.overseas_on = 0;
    o.close_out_before_end = 1;
  };
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(view_->CommandBar(), nullptr);
  wxWindow* market = view_->CommandBar()->Control(1298);
  wxWindow* closeOut = view_->CommandBar()->Control(3174);
  ASSERT_NE(market, nullptr);
  ASSERT_NE(closeOut, nullptr);

  // The foreign-trading switch shows and hides the view's market combo at once.
  const wchar_t* foreign = L"1. 해외 주식 거래 사용 (DOW, NASDAQ) - 메모리 8GB이상 PC";
  ASSERT_TRUE(Edit(dialog, foreign, 1L));
  EXPECT_TRUE(market->IsShown());
  ASSERT_TRUE(Edit(dialog, foreign, 0L));
  EXPECT_FALSE(market->IsShown());
  ASSERT_TRUE(Edit(dialog, foreign, 1L));
  dialog->OnClose();  // the edit is dropped, and the combo follows the switch in force
  EXPECT_FALSE(market->IsShown());

  // Closing enables the close-out combo exactly when the close-out switch in force is on, and
  // the closed dialog cannot be made visible by anything but showing it.
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    view_->ShowStockCfgDlg(true, false);
    {
      orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
      view_->Engine().Options().close_out_before_end = static_cast<uint8_t>(on);
    }
    closeOut->Enable(!on);
    dialog->OnClose();
    EXPECT_EQ(closeOut->IsEnabled(), on != 0);
    dialog->ShowWindow(true);
    EXPECT_FALSE(dialog->Window()->IsShown());
  }

  // A save announces the countdown from the view's stamp, taken when the view started.
  view_->ShowStockCfgDlg(true, false);
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  const uint32_t before = orv::win::GetTickCount();
  ASSERT_TRUE(dialog->OnSaveSettings());
  const uint32_t after = orv::win::GetTickCount();
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_FALSE(calls.empty());
  const std::string& text = calls.back().text;
  const size_t at = text.find("자동매수 설정은 ");
  ASSERT_NE(at, std::string::npos) << text;
  const int announced = std::atoi(text.c_str() + at + std::strlen("자동매수 설정은 "));
  const int late = SaveCountdownSeconds(after, view_->TickStamp());
  const int early = SaveCountdownSeconds(before, view_->TickStamp());
  EXPECT_TRUE(announced == late || announced == early) << announced;
  // The stamp is the view's start, whatever time the test took to get here (a slow machine or a
  // sanitized build may pass the countdown's first seconds): the full countdown only then.
  const uint32_t stamp = view_->TickStamp();
  EXPECT_LE(stamp - created_, before - created_) << "the stamp was taken when the view started";
  if (before - stamp < 5000) {
    EXPECT_GT(announced, 1);
  }
}

TEST_F(StockCfgDlgTest, DecimalRowsKeepTheirDigitsAfterAReload) {
  before_ = [](stock_option_s& o) {
    o.tax_rate = 0.18;
    o.buy_fee_domestic = 0.015;
    o.exchange_rate = 1350;
  };
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  const struct {
    const wchar_t* label;
    const char* shown;
  } cases[] = {
      {L"국내 주식 세금(TAX, %)", "0.1800"},
      {L"국내 주식 매수(BUY) 수수료(%)", "0.0150"},
      {L"2. USD 원화 환율(자동 조회됨)", "1350.00"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (const auto& c : cases)
      EXPECT_EQ(Property(dialog, c.label)->GetValueAsString().utf8_string(), c.shown)
          << WideToUtf8(c.label);
    view_->ShowStockCfgDlg(true, true);  // the reload rebuilds the grid from the store
  }
}

// While the dialog is open the toolbar (split amount), the monitoring view (its buy limit, a
// row of the dialog the user leaves alone, and its option check) and the log-in (the market)
// change the configuration in force. The save takes over only what the user edited in the
// dialog: the other changes stay in force, in the catalogue and on the toolbar.
TEST_F(StockCfgDlgTest, ASaveTakesOverOnlyWhatTheDialogEditedAndKeepsChangesMadeMeanwhile) {
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  stock_option_s& engine = view_->Engine().Options();
  ASSERT_NE(engine.holdings_query_ms, 60000);
  ASSERT_TRUE(Edit(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)", 60000L));
  ASSERT_TRUE(Edit(dialog, L"A9. 스탑로스 간격 상단 구간 배로 확장(코인: 2배 이상 권장)", 20L));

  auto* split = dynamic_cast<wxComboBox*>(view_->CommandBar()->Control(697));
  ASSERT_NE(split, nullptr);
  split->SetValue(L"80");
  ASSERT_TRUE(view_->OnToolbarExecute(697));
  ASSERT_EQ(engine.split_sell_amount, 80);
  const int32_t buyLimitShown = dialog->EditedOptions()->per_stock_buy_limit;
  {
    orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
    engine.per_stock_buy_limit = buyLimitShown + 7;
    engine.monitor_option = 1;
    engine.trading_market = 2;
    engine.changed = 1;
  }

  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  ASSERT_TRUE(dialog->OnSaveSettings());
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s loaded;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &loaded), 1);
  sqlite3_close(db);
  for (const stock_option_s* o : {&engine, &loaded}) {
    SCOPED_TRACE(o == &engine ? "in force" : "stored");
    EXPECT_EQ(o->holdings_query_ms, 60000);
    EXPECT_DOUBLE_EQ(o->wide_step_factor, 2.0);
    EXPECT_EQ(o->split_sell_amount, 80);
    EXPECT_DOUBLE_EQ(o->split_sell_amount_won, 800000.0);
    EXPECT_EQ(o->per_stock_buy_limit, buyLimitShown + 7);
    EXPECT_EQ(o->monitor_option, 1);
  }
  EXPECT_EQ(engine.trading_market, 2);
  EXPECT_EQ(engine.changed, 0) << "everything in force was stored";
  int64_t shown = 0;
  ASSERT_TRUE(view_->ToolbarComboValue(697, &shown));
  EXPECT_EQ(shown, 80);

  // Opened again, the dialog starts from what is in force.
  view_->ShowStockCfgDlg(true, false);
  EXPECT_EQ(dialog->EditedOptions()->per_stock_buy_limit, buyLimitShown + 7);
  EXPECT_EQ(dialog->EditedOptions()->split_sell_amount, 80);
}

// The user chooses "환경설정" again while the dialog is open: it comes to the front with what
// the user typed and has not saved, the rows of the configuration (A6) and the dialog's own
// values (A9, A19-1) alike, and a save then stores those edits.
TEST_F(StockCfgDlgTest, ChosenAgainWhileOpenItKeepsTheUnsavedEdits) {
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  const wchar_t kQuery[] = L"A6. 보유 종목 조회 간격 (비트코인은 필수)";
  const wchar_t kWiden[] = L"A9. 스탑로스 간격 상단 구간 배로 확장(코인: 2배 이상 권장)";
  const wchar_t kMainCode[] = L"A19-1. 핵심/대장(Main) 종목 코드";
  stock_option_s& engine = view_->Engine().Options();
  ASSERT_NE(engine.holdings_query_ms, 60000);
  ASSERT_NE(engine.wide_step_factor, 2.0);
  ASSERT_TRUE(Edit(dialog, kQuery, 60000L));
  ASSERT_TRUE(Edit(dialog, kWiden, 20L));
  ASSERT_TRUE(Edit(dialog, kMainCode, wxString("005930")));

  ASSERT_TRUE(view_->OnCommand(3386));
  EXPECT_TRUE(dialog->Window()->IsShown());
  EXPECT_EQ(Property(dialog, kQuery)->GetValue().GetLong(), 60000);
  EXPECT_EQ(Property(dialog, kWiden)->GetValue().GetLong(), 20);
  EXPECT_EQ(Property(dialog, kMainCode)->GetValueAsString(), wxString("005930"));

  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  ASSERT_TRUE(dialog->OnSaveSettings());
  EXPECT_EQ(engine.holdings_query_ms, 60000);
  EXPECT_DOUBLE_EQ(engine.wide_step_factor, 2.0);
  EXPECT_STREQ(engine.main_code, L"005930");
}

// The toolbar's split-order interval may be longer than the 20 seconds the dialog once held it
// to: the dialog works on the interval in force, and a save leaves it as it is. The save's
// question says what the save does: the edits go into force at once, nothing restarts, and
// automatic buying is not switched on by it.
TEST_F(StockCfgDlgTest, TheDialogWorksOnTheSplitIntervalInForceAndItsQuestionSaysWhatTheSaveDoes) {
  before_ = [](stock_option_s& o) { o.split_sell_interval = 30; };
  CStockCfgDlg* dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->EditedOptions()->split_sell_interval, 30);
  ASSERT_TRUE(Edit(dialog, L"A6. 보유 종목 조회 간격 (비트코인은 필수)", 60000L));

  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  ASSERT_TRUE(dialog->OnSaveSettings());
  EXPECT_EQ(view_->Engine().Options().split_sell_interval, 30);
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s loaded;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &loaded), 1);
  sqlite3_close(db);
  EXPECT_EQ(loaded.split_sell_interval, 30);

  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].caption, "QUESTION");
  const std::string& question = calls[0].text;
  EXPECT_NE(question.find("바로 매매에 적용됩니다"), std::string::npos) << question;
  EXPECT_NE(question.find("다시 시작되지 않습니다"), std::string::npos) << question;
  EXPECT_EQ(question.find("다시 시작됩니다"), std::string::npos) << question;
}

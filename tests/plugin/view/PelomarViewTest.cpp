// The trading view in a wx parent: the start-up runs once, the teardown is safe twice, and a
// changed configuration is saved on destroy while an unchanged one is not.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/stocklib/BalanceMerge.h"
#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/Encryption.h"
#include "platform/support/LoginStore.h"
#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/SoundPlayer.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportText.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "platform/win/NobodyToAnswer.h"
#include "platform/win/Registry.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/cafe/StockGridMenu.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebReports.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/GridWorkbook.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/ProfitRateDialog.h"
#include "plugin/view/StockGrids.h"
#include "plugin/view/ViewToolbar.h"
#include "shared/AppRunSetting.h"
#include "tests/e2e/road/FileDialogs.h"
#include "shared/HostCallbacks.h"
#include "shared/HostCommands.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/SearchCondition.h"
#include "shared/SharedWnds.h"
#include "tests/probe/ProbeHarness.h"

namespace fs = std::filesystem;

namespace {

struct RecordingOrderPanel : CPelomarOrderWindow {
  static inline int splitAmount = -1;
  // The server modes set, in order: "<flags>:<text>" ("-" for no text).
  static inline std::vector<std::wstring> serverModes;
  void SetSplitOrderBaseMoney(int amount) override { splitAmount = amount; }
  void SetServerMode(uint32_t flags, const wchar_t* text) override {
    serverModes.push_back(std::to_wstring(flags) + L":" + (text ? text : L"-"));
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void PumpFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class PelomarViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::test::EnsureWxApp();
    setenv("XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str(), 1);
    fs::create_directories(fs::path(dir_.Path()) / "Settings");
    catalogue_ = dir_.Path() + "/Settings/app-settings.db";
    fs::copy_file(fs::path(ORV_BINARY_DIR) / "seed" / "app-settings.db", catalogue_);
    const std::wstring program(dir_.Path().begin(), dir_.Path().end());
    std::wcscpy(folders_.szExeFolder, (program + L"/").c_str());
    std::wcscpy(run_.szDataFolder, (program + L"/data").c_str());
    std::wcscpy(run_.szCompanyKey, L"OrvTest");
    run_.nAgencyIdx = 3;
    block_.pRunSetting = &run_;
    block_.pLoginInfo = &login_;
    block_.pSearchCond = &folders_;
    RecordingOrderPanel::serverModes.clear();
    ChildMakers().orderPanel = [](IOrderViewServices&) {
      return std::make_unique<RecordingOrderPanel>();
    };
  }
  void TearDown() override { ChildMakers() = PelomarChildMakers{}; }

  CPelomarView* CreateView(wxWindow* parent = nullptr) {
    GfxSetEmbededViewsCfgDataPtr(&block_);
    wxWindow* wnd = GfxCreateEmbededView(nullptr, CPelomarView::GetThisClass(),
                                         RECT{0, 0, 800, 600},
                                         parent ? parent : orv::test::HiddenFrame(), 0xE901,
                                         WS_CHILD, &block_);
    auto* view = dynamic_cast<CPelomarView*>(wnd);
    if (view) GfxSendMessageToWnd(view, WM_INITIALUPDATE);
    return view;
  }
  std::string TradingLog(CPelomarView* view) {
    return ReadFile(view->Engine().Logs().GetTradingLogPath());
  }

  orv::test::TempDir dir_;
  std::string catalogue_;
  SharedWnds_s block_;
  app_run_setting_s run_;
  login_info_s login_;
  search_condition_s folders_;
};

}  // namespace

TEST_F(PelomarViewTest, StartUpRunsOnceAndBuildsTheView) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetSharedWnds(), &block_);
  EXPECT_EQ(view->ViewState() & VIEW_STATE_INITIALIZED, VIEW_STATE_INITIALIZED);
  EXPECT_TRUE(view->Engine().HasEvents());
  EXPECT_TRUE(view->Engine().ThreadsStarted());
  EXPECT_EQ(view->Engine().RunningWorkerCount(), kEngineWorkerCount);
  EXPECT_EQ(view->TimerId(0), PELOMAR_TIMER_3);
  EXPECT_EQ(view->TimerId(1), PELOMAR_TIMER_TICK);
  EXPECT_EQ(view->TimerId(2), PELOMAR_TIMER_TIMINGS);

  // Tabs and grids, the own-stock tab selected.
  ASSERT_NE(view->TabControl(), nullptr);
  ASSERT_EQ(view->TabControl()->GetPageCount(), 3u);
  EXPECT_EQ(view->TabControl()->GetPageText(0), wxString(L"전종목 시세"));
  EXPECT_EQ(view->TabControl()->GetPageText(2), wxString(L"주문 내역"));
  EXPECT_EQ(view->TabControl()->GetSelection(), 1);
  EXPECT_EQ(view->Grid(IDC_ALL_STOCK_GRID)->GetColumnCount(), 78 + 60);
  EXPECT_EQ(view->Grid(IDC_MY_STOCK_GRID)->GetColumnCount(), 73 + 60);
  EXPECT_EQ(view->Grid(IDC_ORDER_HISTORY_GRID)->GetColumn(32)->spec.title, L"주문시각");
  // The order-history tab leaves out the auto-trading switches and sell options, and keeps
  // the rows' code, name and order time; the own-stock tab shows those switches.
  for (int c : {13, 18, 23})
    EXPECT_FALSE(view->Grid(IDC_ORDER_HISTORY_GRID)->GetColumn(c)->visible) << c;
  for (int c : {10, 11, 32})
    EXPECT_TRUE(view->Grid(IDC_ORDER_HISTORY_GRID)->GetColumn(c)->visible) << c;
  // (Some of the own-stock tab's switch columns show only to a signed-in user.)
  int ownShown = 0;
  for (int c = 13; c <= 23; ++c) ownShown += view->Grid(IDC_MY_STOCK_GRID)->GetColumn(c)->visible;
  EXPECT_GT(ownShown, 0);

  // Run settings, folders and logs.
  EXPECT_STREQ(run_.szModuleKind, L"주식");
  EXPECT_EQ(run_.chMarker1, L'@');
  EXPECT_EQ(view->Engine().CaCertPath(), L"");  // no Settings/cacert.pem in this folder
  EXPECT_TRUE(fs::is_directory(dir_.Path() + "/data/Log"));
  EXPECT_TRUE(view->Engine().Logs().IsAppLogOpen());
  EXPECT_NE(ReadFile(view->Engine().Logs().GetAppLogPath()).find("일 이전 로그 0개 삭제"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(view->Engine().Options().exchange_rate, 1500.0);

  // The order panel got its start-up values.
  EXPECT_EQ(RecordingOrderPanel::splitAmount, 50);
  // "체크중" first, then the view's own server mode (no login yet: no flags).
  EXPECT_EQ(RecordingOrderPanel::serverModes, (std::vector<std::wstring>{L"0:체크중", L"0:-"}));

  // The query period is the last 30 days; its two pickers hold no date until one is picked,
  // and a picker cleared again leaves the period as it is.
  EXPECT_EQ(view->QueryFrom().wYear * 10000 + view->QueryFrom().wMonth * 100 +
                view->QueryFrom().wDay,
            std::stoi(wxDateTime::Now().Subtract(wxDateSpan::Days(30)).Format("%Y%m%d").ToStdString()));
  for (int id : {899, 434}) {
    auto* picker = dynamic_cast<wxDatePickerCtrl*>(view->CommandBar()->Control(id));
    ASSERT_NE(picker, nullptr) << id;
    EXPECT_FALSE(picker->GetValue().IsValid()) << id;
  }
  auto* fromPicker = dynamic_cast<wxDatePickerCtrl*>(view->CommandBar()->Control(899));
  fromPicker->SetValue(wxDateTime(5, wxDateTime::Feb, 2024));
  view->OnDateChanged(899);
  view->OnDateCloseUp(899);
  EXPECT_EQ(view->QueryFrom().wYear * 10000 + view->QueryFrom().wMonth * 100 + view->QueryFrom().wDay,
            20240205);
  fromPicker->SetValue(wxInvalidDateTime);
  view->OnDateChanged(899);
  view->OnDateCloseUp(899);
  EXPECT_EQ(view->QueryFrom().wYear, 2024);

  // No auto login stored: no id or password in the dialog's text.
  EXPECT_EQ(view->CredentialText(), L"0\t\t\t\t0\t0");
  EXPECT_EQ(view->LoginDialogFlags(), 0x104000u);

  // A later initial update only refreshes.
  GfxSendMessageToWnd(view, WM_INITIALUPDATE);
  EXPECT_EQ(view->InitialUpdateCount(), 2);
  EXPECT_EQ(view->TabControl()->GetPageCount(), 3u);
  EXPECT_EQ(view->Engine().RunningWorkerCount(), kEngineWorkerCount);

  // Login callbacks: the notify callback whenever asked, the rest only as a pair.
  void* ctx = nullptr;
  ::LoginCallback login = nullptr;
  ::LoginNotifyCallback notify = nullptr;
  EXPECT_EQ(view->GetLoginCallbackFunc(nullptr, nullptr, &notify), 0);
  EXPECT_NE(notify, nullptr);
  EXPECT_EQ(view->GetLoginCallbackFunc(&ctx, &login, nullptr), 1);
  EXPECT_EQ(ctx, view);
  EXPECT_EQ(login, &CPelomarView::LoginCallback);

  EXPECT_TRUE(view->Destroy());
}

// The dialogs nobody sees at start are made after the initial update, by the event loop, in
// their order; a dialog asked for before then is there at once, with those before it.
TEST_F(PelomarViewTest, HiddenDialogsAreMadeAfterStartOrWhenFirstAsked) {
  std::vector<std::string> made;
  // A maker that writes down what it made.
  auto recorder = [&made](auto kind, const char* name) {
    using Made = typename decltype(kind)::type;
    return [&made, name](auto&) {
      made.push_back(name);
      return std::make_unique<Made>();
    };
  };
  ChildMakers().orderPopup = recorder(std::common_type<CPelomarOrderWindow>(), "popup");
  ChildMakers().accountDialog = recorder(std::common_type<CPelomarAccountDialog>(), "account");
  ChildMakers().cafeDialog = recorder(std::common_type<CPelomarCafeDialog>(), "cafe");
  ChildMakers().stockBoard = recorder(std::common_type<CPelomarStockBoard>(), "board");
  ChildMakers().stairWatchDialog = recorder(std::common_type<CPelomarStairDialog>(), "stair");
  const std::vector<std::string> all{"popup", "account", "cafe", "board", "stair"};

  // Made by the event loop, unasked (the view is in a hidden frame: the tick starts them).
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(made.empty());
  ASSERT_NE(RecordingOrderPanel::splitAmount, -1);  // the visible panel came at once
  EXPECT_EQ(view->ProfitRateDialog(), nullptr);
  for (int i = 0; i < 100 && (made.size() < all.size() || !view->ProfitRateDialog()); ++i)
    PumpFor(20);
  EXPECT_EQ(made, all);
  // The recommended profit-rate dialog comes last, hidden.
  ASSERT_NE(view->ProfitRateDialog(), nullptr);
  EXPECT_FALSE(view->ProfitRateDialog()->IsShown());
  EXPECT_NE(view->StockBoard(), nullptr);
  EXPECT_EQ(made, all);  // nothing made twice
  EXPECT_TRUE(view->Destroy());

  // Asked for before the event loop turned: made at once, each once.
  made.clear();
  view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(made.empty());
  EXPECT_NE(view->AccountDialog(), nullptr);
  EXPECT_EQ(made, all);
  EXPECT_NE(view->ProfitRateDialog(), nullptr);
  PumpFor(700);
  EXPECT_EQ(made, all);
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, TeardownTwiceStopsWorkersBeforeFreeing) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  Stock_s* stock =
      view->Engine().Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  view->Engine().Stocks().Held(0)[L"005930"] = stock;
  // The destroy runs the teardown, then the destructor runs it again.
  wxWindow* parent = view->GetParent();
  const size_t children = parent->GetChildren().size();
  EXPECT_TRUE(view->Destroy());
  EXPECT_EQ(parent->GetChildren().size(), children - 1);
}

// The nation combo and the automatic overseas switch show only while foreign trading is on and
// a user is signed in; the switch shows its state.
TEST_F(PelomarViewTest, AccountControlsFollowTheForeignSwitchAndTheSignedInUser) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CViewCommandBar* bar = view->CommandBar();
  ASSERT_NE(bar, nullptr);
  auto shown = [&] {
    wxWindow* nation = bar->Control(1298);
    wxWindow* autoSwitch = bar->Control(1299);
    return nation && autoSwitch && nation->IsShown() && autoSwitch->IsShown();
  };
  const struct {
    uint8_t foreign;
    int userIdx;
    bool shown;
  } rows[] = {{0, 0, false}, {1, 0, false}, {0, 12, false}, {1, 12, true}};
  for (const auto& row : rows) {
    view->Engine().Options().overseas_on = row.foreign;
    login_.nUserIdx = row.userIdx;
    view->UpdateAccountControls();
    EXPECT_EQ(shown(), row.shown) << int(row.foreign) << row.userIdx;
  }
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// "해외주식 자동전환" (1299) switches the engine's own switch, the one the trading tick reads: on,
// the tick chooses the overseas market in its night hours (whatever market the user logged in
// to) and the nation combo is disabled; off again, the domestic market and nation come back.
TEST_F(PelomarViewTest, TheOverseasAutoSwitchCheckDrivesTheMarketTheTickChooses) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CViewCommandBar* bar = view->CommandBar();
  ASSERT_NE(bar, nullptr);
  auto* check = dynamic_cast<wxCheckBox*>(bar->Control(1299));
  wxWindow* nation = bar->Control(1298);
  ASSERT_TRUE(check && nation);
  ASSERT_EQ(view->Engine().Clock().TimerState().overseasAutoSwitch, 0);
  orv::win::FakeClock clock(100000);
  orv::win::ScopedClock scoped(clock);
  auto tickAt = [&](int hour, int minute) {
    SYSTEMTIME at{};
    at.wYear = 2026;
    at.wMonth = 12;
    at.wDay = 11;
    at.wHour = static_cast<WORD>(hour);
    at.wMinute = static_cast<WORD>(minute);
    clock.SetLocalTime(at);
    view->OnTimer(PELOMAR_TIMER_TICK);
    return view->Engine().Clock().CurrentMarket();
  };
  auto click = [&] {
    check->SetValue(!check->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, 1299);
    event.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(event);
  };
  EXPECT_EQ(tickAt(22, 30), 1) << "off: domestic at night";
  click();
  EXPECT_EQ(view->Engine().Clock().TimerState().overseasAutoSwitch, 1);
  EXPECT_TRUE(check->GetValue());
  EXPECT_FALSE(nation->IsEnabled());
  const struct {
    int hour, minute, market;
  } rows[] = {{21, 59, 1}, {22, 0, 2}, {6, 59, 2}, {7, 0, 1}, {12, 0, 1}};
  for (const auto& row : rows)
    EXPECT_EQ(tickAt(row.hour, row.minute), row.market) << row.hour << ":" << row.minute;
  click();
  EXPECT_EQ(view->Engine().Clock().TimerState().overseasAutoSwitch, 0);
  EXPECT_FALSE(check->GetValue());
  EXPECT_TRUE(nation->IsEnabled());
  EXPECT_EQ(tickAt(23, 0), 1);
  EXPECT_TRUE(view->Destroy());
}

// The first initial update hides its toolbar controls; the visibility update after a login
// shows the trading items but none of those; a later initial update hides its own set again.
TEST_F(PelomarViewTest, ToolbarControlsHiddenAtStartStayHiddenAfterALoginAndALaterUpdate) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CViewCommandBar* bar = view->CommandBar();
  ASSERT_NE(bar, nullptr);
  // Expanded, no control is hidden for want of room.
  bar->SetExpanded(true);
  const std::vector<int> hiddenAtStart = {899, 434, 670, 557, 3438, 371, 233, 646,
                                          622, 317, 436, 3445, 3174, 896, 706};
  auto expectHidden = [&](const std::vector<int>& ids, const char* when) {
    for (int id : ids) {
      ASSERT_NE(bar->Control(id), nullptr) << id;
      EXPECT_FALSE(bar->Control(id)->IsShown()) << id << " " << when;
      if (bar->Label(id)) {
        EXPECT_FALSE(bar->Label(id)->IsShown()) << id << " " << when;
      }
    }
  };
  expectHidden(hiddenAtStart, "at start");
  // The search box stays: its Enter runs the search the hidden button ran.
  EXPECT_TRUE(bar->Control(597)->IsShown());

  login_.nUserIdx = 7;
  view->UpdateUiModeVisibility(nullptr, true);
  for (int id : {3350, 3441, 1316, 2239, 719, 1230, 378, 369, 695, 697})
    EXPECT_TRUE(bar->Control(id)->IsShown()) << id;
  expectHidden(hiddenAtStart, "after the login");

  // Shown by hand, the later update's controls are hidden again by it; the rest keep theirs.
  for (int id : {899, 434, 787, 557, 670, 3438}) bar->ShowControl(id, true);
  GfxSendMessageToWnd(view, WM_INITIALUPDATE);
  ASSERT_EQ(view->InitialUpdateCount(), 2);
  bar->Layout();
  expectHidden({899, 434, 787, 557, 670}, "after a later update");
  EXPECT_TRUE(bar->Control(3438)->IsShown());
  EXPECT_TRUE(bar->Control(597)->IsShown());
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, ChangedConfigurationIsSavedOnDestroyAndUnchangedIsNot) {
  {
    CPelomarView* view = CreateView();
    ASSERT_NE(view, nullptr);
    const std::string tradingLogPath = view->Engine().Logs().GetTradingLogPath();
    view->m_notiPopupFlags = 4;
    view->Destroy();
    EXPECT_EQ(ReadFile(tradingLogPath).find("STK.OPT.SAVE"), std::string::npos);
    // The switches are written even so.
    EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_NotiPopupFlags", -1), 4);
  }
  sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
  stock_option_s stored;
  stored.min_take_profit = -1;
  GfxLoadStockOption(db, 1, 1, &stored);
  EXPECT_DOUBLE_EQ(stored.min_take_profit, -1);  // nothing was saved
  {
    CPelomarView* view = CreateView();
    ASSERT_NE(view, nullptr);
    const std::string tradingLogPath = view->Engine().Logs().GetTradingLogPath();
    EXPECT_EQ(view->m_notiPopupFlags, 4);  // read back at creation
    view->Engine().Options().min_take_profit = 8.5;
    view->Engine().Options().changed = 1;
    view->Destroy();
    EXPECT_NE(ReadFile(tradingLogPath).find("STK.OPT.SAVE"), std::string::npos);
  }
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  EXPECT_DOUBLE_EQ(stored.min_take_profit, 8.5);
  sqlite3_close(db);
}

TEST_F(PelomarViewTest, OrdersAddRowsToTheOrderHistoryTabAndCountThemInItsCaption) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  // The order table's connection is open beside the catalogue.
  EXPECT_NE(view->Engine().OrderDesk().DataDb(), nullptr);
  EXPECT_TRUE(fs::exists(dir_.Path() + "/Settings/data.db"));

  bool added = false;
  Stock_s* stock = GfxAddStockToMap(&view->Engine().Stocks().Master(), L"005930", 1, 0, 0, &added);
  stock->name = L"삼성전자";
  stock->market_letter = '1';
  stock->cur_price = 61000;
  OrderHistoryRow_s row = view->Engine().OrderDesk().MakeOrderHistoryRow(
      nullptr, stock, 2, 1, false, 3, 61000, view->Engine().OrderDesk().ReadStockPrice(stock));
  row.orderClock.wHour = 10;
  row.orderClock.wMinute = 20;
  row.orderClock.wSecond = 30;
  ASSERT_NE(view->AddOrderHistoryRow(row), nullptr);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ORDER_HISTORY_GRID);
  ASSERT_EQ(grid->GetRecordCount(), 1);
  EXPECT_EQ(grid->GetRecord(0)->GetTextValue(CRurezOzadoResultRecord::kColCode), L"005930");
  EXPECT_EQ(grid->GetRecord(0)->GetTimeValue(CRurezOzadoResultRecord::kColCheckTime).wMinute, 20);
  EXPECT_EQ(view->TabControl()->GetPageText(2), wxString(L"주문 내역:1건"));
  view->AddOrderHistoryRow(row);
  EXPECT_EQ(grid->GetRecordCount(), 2);
  EXPECT_EQ(view->OrderHistoryCount(), 2);
  EXPECT_EQ(view->TabControl()->GetPageText(2), wxString(L"주문 내역:2건"));
  // A row without a code adds nothing and counts nothing.
  row.code.clear();
  EXPECT_EQ(view->AddOrderHistoryRow(row), nullptr);
  EXPECT_EQ(view->OrderHistoryCount(), 2);
  EXPECT_TRUE(view->Destroy());
}

// The alert sounds come from the program folder's "wavfiles" folder: an order's buy or sell
// sound plays at once, a queued entry (the monitoring view's alert) on the next tick, each
// once; an entry whose file is missing is never played.
TEST_F(PelomarViewTest, AlertSoundsPlayFromTheWaveFilesOnce) {
  fs::create_directories(dir_.Path() + "/wavfiles");
  for (const char* name : {"buy.wav", "alert.wav"})
    std::ofstream(dir_.Path() + "/wavfiles/" + name) << "RIFF";
  std::vector<std::string> played;
  orv::ui::SetSoundSink([&played](const std::string& path) {
    played.push_back(fs::path(path).filename().string());
    return true;
  });
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  const std::vector<AlertSound_s>& table = view->Engine().AlertSounds();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[kAlertSoundSell].path, L"");  // no sell.wav

  // An order's sound: the sell pass asks the window side from its worker.
  view->Engine().Window()->PlayAlertSound(kAlertSoundBuy);
  view->Engine().Window()->PlayAlertSound(kAlertSoundSell);
  EXPECT_TRUE(orv::test::PumpUntil([&] { return !played.empty(); }, 5000));
  EXPECT_EQ(played, (std::vector<std::string>{"buy.wav"}));

  // The monitoring view's alert waits for the tick; a second tick plays nothing more.
  ASSERT_NE(view->QueueAlertSound(kAlertSoundCondition, 1), nullptr);
  EXPECT_EQ(view->QueueAlertSound(-1, 1), nullptr);
  EXPECT_EQ(view->QueueAlertSound(3, 1), nullptr);
  view->OnTimer(PELOMAR_TIMER_TICK);
  view->OnTimer(PELOMAR_TIMER_TICK);
  EXPECT_EQ(played, (std::vector<std::string>{"buy.wav", "alert.wav"}));
  EXPECT_EQ(view->Engine().AlertSounds()[kAlertSoundCondition].queued, 0);
  EXPECT_TRUE(view->Destroy());
  orv::ui::SetSoundSink(nullptr);
}

// The per-order report's insert reaches the order table through the view's hook, which the
// start-up installs.
TEST_F(PelomarViewTest, TheReportsRecordTheirOrdersInTheOrderTable) {
  login_.nUserIdx = 12;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->Hooks().insertStockOrder);
  TradeOrderReport_s report;
  report.orderKind = 2;
  report.code = L"005930";
  report.orderQty = 3;
  report.orderPrice = 61000;
  report.avgBuyPrice = 60000;
  report.loanKind = 1;
  report.autoOrder = 1;
  report.conditionIdx = 4;
  report.conditionName = L"조건";
  EXPECT_EQ(view->WebEngine().InsertStockOrder(report), 0);
  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(view->Engine().OrderDesk().ReadStockOrders(&rows), 1);
  EXPECT_STREQ(rows[0].code, "005930");
  EXPECT_EQ(rows[0].buy_or_sell, 2);
  EXPECT_DOUBLE_EQ(rows[0].sell_cnt, 3);
  EXPECT_DOUBLE_EQ(rows[0].sell_price, 61000);
  EXPECT_DOUBLE_EQ(rows[0].buy_price, 60000);
  EXPECT_EQ(rows[0].is_credit_loan, 1);
  EXPECT_EQ(rows[0].is_auto_trade, 1);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(view->Engine().OrderDesk().DataDb(),
                               "SELECT auto_eq_idx, auto_eq_name, user_idx FROM WX_STOCK_ORDER", -1,
                               &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "조건");
  EXPECT_EQ(sqlite3_column_int(st, 2), 12);
  sqlite3_finalize(st);
  EXPECT_TRUE(view->Destroy());
}

// The per-order report's configuration values come from one whole configuration, read under the
// view lock, while the settings dialog replaces the configuration on the window thread.
TEST_F(PelomarViewTest, TheReportsTakeTheirSettingsFromOneWholeConfiguration) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  IWebEngine& web = view->WebEngine();
  struct Config {
    double width, margin;
    int mode, time;
  };
  const Config configs[] = {{2.0, 0.5, 0, 1520}, {3.5, 0.7, 1, 1455}};
  stock_option_s options[2] = {view->Engine().Config().CopyOptions(),
                               view->Engine().Config().CopyOptions()};
  for (int i = 0; i < 2; ++i) {
    options[i].step_width = configs[i].width;
    options[i].step_margin = configs[i].margin;
    options[i].close_out_mode = static_cast<uint8_t>(configs[i].mode);
    options[i].close_out_time = configs[i].time;
  }
  const auto whole = [&](const TradeOrderSettings_s& s, const Config& c) {
    return s.rateGap == c.width && s.extensionGap == c.margin && s.allSell == c.mode &&
           s.allSellHour == c.time / 100 && s.allSellMinute == c.time % 100;
  };
  view->Engine().Config().ReplaceOptions(options[0]);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> mixed{0};
  std::thread reporter([&] {
    while (!done.load() || reads.load() < 50) {
      const TradeOrderSettings_s s = web.TradeOrderSettings();
      if (!whole(s, configs[0]) && !whole(s, configs[1])) ++mixed;
      ++reads;
    }
  });
  for (int i = 0; i < 2000 || reads.load() < 50; ++i)
    view->Engine().Config().ReplaceOptions(options[i % 2]);
  done.store(true);
  reporter.join();
  EXPECT_EQ(mixed.load(), 0);
  view->Engine().Config().ReplaceOptions(options[1]);
  EXPECT_TRUE(whole(web.TradeOrderSettings(), configs[1]));
  EXPECT_TRUE(view->Destroy());
}

namespace {

wxGrid* FindGrid(wxWindow* window) {
  if (auto* grid = dynamic_cast<wxGrid*>(window)) return grid;
  for (wxWindow* child : window->GetChildren())
    if (wxGrid* grid = FindGrid(child)) return grid;
  return nullptr;
}

std::vector<std::wstring> MenuLabels(wxMenu* menu) {
  std::vector<std::wstring> labels;
  for (wxMenuItem* item : menu->GetMenuItems())
    labels.push_back(item->GetItemLabelText().ToStdWstring());
  return labels;
}

}  // namespace

// A configuration that cannot be stored when the view closes is said in the application log
// and in a box, not dropped in silence. While the desktop session ends nobody is there to answer
// the box: it is not shown, and the standard error keeps it beside the log.
TEST_F(PelomarViewTest, AConfigurationThatCannotBeSavedOnCloseIsLoggedAndShown) {
  for (const bool sessionEnding : {false, true}) {
    SCOPED_TRACE(sessionEnding ? "the session ends" : "the view closes");
    CPelomarView* view = CreateView();
    ASSERT_NE(view, nullptr);
    const std::string appLogPath = view->Engine().Logs().GetAppLogPath();
    sqlite3* db = GfxOpenOptionsDb(catalogue_.c_str());
    ASSERT_NE(db, nullptr);
    sqlite3_exec(db, "DROP TABLE STOCK_CFG", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    view->Engine().Options().min_take_profit = 8.5;
    view->Engine().Options().changed = 1;
    orv::win::ScriptMessageBoxes({});
    orv::win::SetNobodyToAnswer(sessionEnding);
    testing::internal::CaptureStderr();
    view->Destroy();
    const std::string standardError = testing::internal::GetCapturedStderr();
    orv::win::SetNobodyToAnswer(false);
    const auto boxes = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    const std::string failure = "매매 설정을 저장하지 못했습니다 (DB 저장 에러 : ";
    if (sessionEnding) {
      EXPECT_TRUE(boxes.empty()) << boxes[0].text;
      EXPECT_NE(standardError.find(failure), std::string::npos) << standardError;
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "ERROR");
      EXPECT_EQ(boxes[0].text.rfind(failure, 0), 0u) << boxes[0].text;
    }
    EXPECT_NE(ReadFile(appLogPath).find("매매 설정을 저장하지 못했습니다"), std::string::npos);
  }
}

TEST_F(PelomarViewTest, AnOrderDatabaseThatCannotBeOpenedIsAnErrorTheUserSees) {
  const std::string data = dir_.Path() + "/Settings/data.db";
  std::ofstream(data, std::ios::binary) << std::string(8192, 'x');
  orv::win::ScriptMessageBoxes({});
  CPelomarView* view = CreateView();
  const auto boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Engine().OrderDesk().DataDb(), nullptr);
  std::vector<orv::win::MessageBoxCall> errors;
  for (const auto& box : boxes)
    if (box.caption == "ERROR") errors.push_back(box);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text.rfind("주문 DB를 열 수 없습니다: " + data + "\n(", 0), 0u)
      << errors[0].text;
  EXPECT_NE(errors[0].text.find("주문 내역이 기록되지 않습니다."), std::string::npos);
  // The file is left as it was for whoever looks into it.
  EXPECT_EQ(ReadFile(data), std::string(8192, 'x'));
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, HostStopAndMessagesWithoutTheirPointers) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Engine().RunningWorkerCount(), kEngineWorkerCount);
  // Messages whose pointer is missing are ignored.
  EXPECT_EQ(GfxSendMessageToWnd(view, WM_MODULE_REFRESH, 3, 0), 0);
  EXPECT_EQ(GfxSendMessageToWnd(view, WM_ADD_SPARE_STOCK, 0, 0), 0);
  EXPECT_TRUE(view->Engine().SpareStocks().empty());
  Stock_s* stock =
      view->Engine().Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  GfxSendMessageToWnd(view, WM_ADD_SPARE_STOCK, 0, reinterpret_cast<LPARAM>(stock));
  EXPECT_EQ(view->Engine().SpareStocks().Find(L"005930"), stock);

  // Code 21 stops the workers for good.
  EXPECT_EQ(view->OnReceivedMsgFromManager(2, 21, 0, 0, nullptr), 0);
  EXPECT_EQ(view->Engine().RunningWorkerCount(), 0);
  EXPECT_FALSE(view->Engine().ThreadsRunning());
  EXPECT_FALSE(view->Engine().ThreadsStarted());
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, LanguageMessageRelabelsTheHeaderMenu) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, MODULE_LANGUAGE_WPARAM, 1);
  EXPECT_EQ(MenuLabels(view->ContextMenuPopup(0)),
            (std::vector<std::wstring>{L"Hide Column", L"Show all hidden columns",
                                       L"Copy column's caption",
                                       L"Copy all column's caption(with width)"}));
  EXPECT_EQ(MenuLabels(view->ContextMenuPopup(1)),
            (std::vector<std::wstring>{L"add", L"edit", L"delete"}));
  GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, MODULE_LANGUAGE_WPARAM, 2);
  EXPECT_EQ(MenuLabels(view->ContextMenuPopup(0))[0], L"열 숨기기");
  // Korean has no default for "edit": the English one stays.
  EXPECT_EQ(MenuLabels(view->ContextMenuPopup(2)),
            (std::vector<std::wstring>{L"추가", L"edit", L"삭제"}));
  EXPECT_EQ(view->CommandBar()->ToolTipOf(434), wxString(L"종료일"));
  // Other wParam values change nothing.
  GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, 14, 1);
  EXPECT_EQ(MenuLabels(view->ContextMenuPopup(0))[0], L"열 숨기기");
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, LayoutAtScaleOneAndAHalfShowsTheGridRows) {
  run_.dScale = 1.5;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  view->SetSize(0, 0, 1500, 800);
  view->LayoutChildWindows();
  wxCheckBox* simple = view->CheckBox(IDC_CHECK_SIMPLE_UI);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->GetSize(), wxSize(165, 36));
  const int barBottom = view->CommandBar()->GetSize().y;
  EXPECT_GT(barBottom, 0);
  EXPECT_EQ(simple->GetPosition(), wxPoint(static_cast<int>(1500 - 85 * 1.5), barBottom + 2));
  // The host gave no left container and the cafe view has no window: the tabs take the width.
  EXPECT_EQ(view->TabControl()->GetRect(), wxRect(0, barBottom, 1500, 800 - barBottom));

  // Stocks with rows in the all-stock grid, shown by a pass that shows every row.
  CStockLists& lists = view->Engine().Stocks();
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  int index = 0;
  for (const wchar_t* code : {L"005930", L"000660", L"035720"}) {
    Stock_s* s = lists.AddMasterStock(1, code, L"종목", 0, 0, 0, 0, 1000, 0, 0);
    s->change = index == 0 ? -10 : 10;
    s->change_rate = s->change / 10.0;
    ++index;
  }
  // The rebuild the tick runs after the master codes (rows in code order: 000660 first).
  view->Engine().ViewSnapshots().PublishMasterList();
  EXPECT_EQ(view->FilterMasterGrid(1).shown, 3);
  wxGrid* body = FindGrid(view->TabControl()->GetPage(0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetNumberRows(), 3);
  EXPECT_EQ(grid->GetRowRecord(1)->GetItem(kAllItemPrice)->textColor, kRowBlue);
  EXPECT_EQ(grid->GetRowRecord(0)->GetItem(kAllItemPrice)->textColor, kRowRed);
  EXPECT_EQ(grid->GetRowRecord(0)->GetItem(kAllItemName)->buttons[0].width, 87);
  EXPECT_TRUE(view->Destroy());
}

namespace {

// A window's rectangle in its view's client pixels.
wxRect InView(wxWindow* w, wxWindow* view) {
  return wxRect(view->ScreenToClient(w->GetScreenPosition()), w->GetSize());
}

}  // namespace

// The command bar and the check-box row as the program lays them out in a shown frame, with
// the tabs where GTK put them: every caption is as wide as its text needs and inside the view,
// no two controls overlap and no box lies over a tab, at both scales, wide and narrow.
TEST_F(PelomarViewTest, ToolbarAndCheckRowTextsAreWholeAndApart) {
  for (double scale : {1.0, 1.5})
    for (int width : {1280, 640}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
      run_.dScale = scale;
      auto* frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(width, 700));
      frame->Show();
      CPelomarView* view = CreateView(frame);
      ASSERT_NE(view, nullptr);
      view->SetSize(frame->GetClientSize());
      view->Show();
      // Once the tabs are shown their strip is known and the row finds its place.
      for (int pass = 0; pass < 3; ++pass) {
        PumpFor(150);
        view->LayoutChildWindows();
      }
      PumpFor(150);
      const wxSize client = view->GetClientSize();

      // The command bar: whole controls and captions inside the bar, none over another; the
      // controls that do not fit one row come with the button that shows them.
      CViewCommandBar* bar = view->CommandBar();
      auto checkBar = [&] {
        const wxRect barRect = InView(bar, view);
        std::vector<wxRect> placed;
        int shown = 0;
        for (int id : bar->ControlIds()) {
          if (bar->Control(id)->IsShown()) ++shown;
          for (wxWindow* w : {bar->Control(id), bar->Label(id)}) {
            if (!w || !w->IsShown()) continue;
            const wxRect r = InView(w, view);
            EXPECT_TRUE(barRect.Contains(r)) << id << " outside the bar";
            if (w == bar->Label(id) || dynamic_cast<wxCheckBox*>(w)) {
              EXPECT_GE(r.width, w->GetBestSize().x) << id;
            }
            for (const wxRect& other : placed) EXPECT_FALSE(r.Intersects(other)) << id;
            placed.push_back(r);
          }
        }
        if (bar->MoreButton()->IsShown()) {
          const wxRect more = InView(bar->MoreButton(), view);
          EXPECT_TRUE(barRect.Contains(more));
          for (const wxRect& other : placed) EXPECT_FALSE(more.Intersects(other));
        }
        return shown;
      };
      // Before a login the trading items are hidden, the price bounds while their switch is
      // off, and the controls the view hides at start; the few left fit one row.
      const std::set<int> tradingItems = {3350, 3441, 1316, 2239, 719, 1230, 378,
                                          369,  695,  697,  618,  619,  3444};
      const std::set<int> hiddenAtStart = {899, 434, 670, 3438, 371, 233, 646, 3445, 3174, 896};
      checkBar();
      EXPECT_FALSE(bar->MoreButton()->IsShown());
      // Every list's entries show whole in their box, beside its drop-down button (60 pixels
      // at scale 1), as the box itself measures them.
      int lists = 0;
      for (int id : bar->ControlIds()) {
        auto* combo = dynamic_cast<wxComboBox*>(bar->Control(id));
        if (!combo || combo->GetCount() == 0) continue;
        ++lists;
        int widest = 0;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
          widest = std::max(widest, combo->GetTextExtent(combo->GetString(i)).x);
        EXPECT_GE(combo->GetSize().x, widest + static_cast<int>(60 * scale)) << id;
      }
      EXPECT_GT(lists, 10);
      for (const ToolbarControlSpec& spec : ToolbarControls())
        if (!spec.hidden && spec.id != 1298 && spec.id != 1299) {
          EXPECT_EQ(bar->Control(spec.id)->IsShown(),
                    tradingItems.count(spec.id) == 0 && hiddenAtStart.count(spec.id) == 0)
              << spec.id;
        }

      // Signed in, the trading items come and no longer fit one row.
      login_.nUserIdx = 7;
      view->UpdateUiModeVisibility(nullptr, true);
      view->LayoutChildWindows();
      PumpFor(150);
      const int collapsedShown = checkBar();
      const int collapsedHeight = bar->GetSize().y;
      EXPECT_TRUE(bar->MoreButton()->IsShown()) << "the controls fit one row here";
      // Expanded, every control the program shows is there, in more rows.
      wxCommandEvent press(wxEVT_BUTTON, bar->MoreButton()->GetId());
      press.SetEventObject(bar->MoreButton());
      bar->MoreButton()->GetEventHandler()->ProcessEvent(press);
      PumpFor(100);
      EXPECT_TRUE(bar->IsExpanded());
      EXPECT_GT(checkBar(), collapsedShown);
      EXPECT_GT(bar->GetSize().y, collapsedHeight);
      for (const ToolbarControlSpec& spec : ToolbarControls())
        if (!spec.hidden && spec.id != 1298 && spec.id != 1299 && spec.id != 618 &&
            spec.id != 619 && spec.id != 3444) {
          EXPECT_EQ(bar->Control(spec.id)->IsShown(), hiddenAtStart.count(spec.id) == 0)
              << spec.id << " signed in";
        }
      // The status boxes and progress bars nothing fills stay hidden, expanded too.
      for (int id : {622, 706, 436, 317, 980}) {
        ASSERT_NE(bar->Control(id), nullptr) << id;
        EXPECT_FALSE(bar->Control(id)->IsShown()) << id;
      }
      bar->MoreButton()->GetEventHandler()->ProcessEvent(press);
      PumpFor(100);
      EXPECT_EQ(checkBar(), collapsedShown);
      login_.nUserIdx = 0;
      const wxRect barRect = InView(bar, view);

      // The check-box row: texts whole, inside the view, apart, off the tabs.
      std::vector<wxWindow*> row = {view->ProfitRatesButton()};
      for (int id : {IDC_CHECK_ALL_STOCK_WATCH, IDC_CHECK_SELL_ONE_BY_ONE, IDC_CHECK_PROFIT_STEPS,
                     IDC_CHECK_SIMPLE_UI})
        row.push_back(view->CheckBox(id));
      wxNotebook* tabs = view->TabControl();
      ASSERT_GT(view->TabStripWidth(), 0) << "the tabs were never found";
      std::vector<wxRect> boxes;
      for (wxWindow* w : row) {
        ASSERT_NE(w, nullptr);
        const wxRect r = InView(w, view);
        const wxSize best = w->GetBestSize();
        EXPECT_GE(r.width, best.x) << w->GetLabel();
        EXPECT_GE(r.height, best.y) << w->GetLabel();
        EXPECT_GE(r.x, 0) << w->GetLabel();
        EXPECT_LE(r.x + best.x, client.x) << w->GetLabel();
        EXPECT_GE(r.y, barRect.GetBottom()) << w->GetLabel();
        for (const wxRect& other : boxes) EXPECT_FALSE(r.Intersects(other)) << w->GetLabel();
        boxes.push_back(r);
        // No tab under the box: along its middle line the tab control finds no tab.
        for (int x = r.x; x < r.GetRight(); x += 3) {
          const wxPoint at = tabs->ScreenToClient(view->ClientToScreen(wxPoint(x, r.y + r.height / 2)));
          EXPECT_EQ(tabs->HitTest(at), wxNOT_FOUND) << w->GetLabel() << " over a tab at " << x;
        }
      }
      EXPECT_TRUE(view->Destroy());
      frame->Destroy();
      PumpFor(50);
    }
}

// A longer tab caption widens the tab strip: the view lays itself out again at the next idle
// turn, and where the strip then leaves no room for the check-box row beside it, the tabs move
// below the row (no box over a tab).
TEST_F(PelomarViewTest, ALongerTabCaptionLaysTheTabsOutAgain) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(1280, 700));
  frame->Show();
  CPelomarView* view = CreateView(frame);
  ASSERT_NE(view, nullptr);
  view->Show();
  wxNotebook* tabs = view->TabControl();
  // Whether the tabs start at the command bar's bottom, beside the check-box row.
  const auto tabsBesideRow = [&](int width) {
    view->SetSize(0, 0, width, 700);
    for (int pass = 0; pass < 3; ++pass) {
      PumpFor(100);
      view->LayoutChildWindows();
    }
    return tabs->GetPosition().y == view->CommandBar()->GetSize().y;
  };
  ASSERT_TRUE(tabsBesideRow(1280));
  ASSERT_FALSE(tabsBesideRow(200));
  // The narrowest view that still has the tabs beside the row.
  int beside = 1280, below = 200;
  while (beside - below > 1) {
    const int middle = (beside + below) / 2;
    (tabsBesideRow(middle) ? beside : below) = middle;
  }
  ASSERT_TRUE(tabsBesideRow(beside));

  // The master list's count comes in the first tab's caption with the next grid rebuild.
  CPelomarEngine& engine = view->Engine();
  engine.MasterCodes().m_masterCodeCount.store(123456789);
  engine.ViewFlags().m_gridRebuildRequest.store(1);
  engine.OnTradingTick();
  EXPECT_EQ(tabs->GetPageText(0), wxString(L"전종목 시세 (123456789 개)"));
  PumpFor(300);
  EXPECT_GT(tabs->GetPosition().y, view->CommandBar()->GetSize().y);
  EXPECT_TRUE(view->Destroy());
  frame->Destroy();
  PumpFor(50);
}

namespace {

struct HostNotice {
  int kind;
  std::wstring title, text;
};
std::vector<HostNotice>& HostNotices() {
  static std::vector<HostNotice> notices;
  return notices;
}
intptr_t RecordHostNotice(void*, int, int kind, int, double, double, const wchar_t* text1,
                          const wchar_t* text2, const void*, intptr_t, intptr_t, int*, wchar_t*,
                          int, int, int, intptr_t, intptr_t) {
  HostNotices().push_back({kind, text1 ? text1 : L"", text2 ? text2 : L""});
  return 0;
}

}  // namespace

namespace {

// A holding as a balance reply leaves it: in the engine's holdings map, its stock in the master
// list, 10 shares bought at 10,000.
StockTrade_s* AddHeldStock(CPelomarEngine& engine, const wchar_t* code, double price,
                           double rate) {
  Stock_s* stock = engine.Stocks().AddMasterStock(1, code, code, 0, 0, 0, 0, 0, 0, 0);
  stock->cur_price = price;
  stock->market_letter = '1';
  auto* h = new StockTrade_s();
  h->stock = stock;
  std::wcscpy(h->code, code);
  h->quantity = 10;
  h->avg_price = 10000;
  h->purchase = 100000;
  h->step_base_price = 10000;
  h->profit_rate = rate;
  h->stop_loss_rate = -5;
  h->auto_trade = 0;
  h->sell_rate = 100;
  stock->holding = h;
  engine.Stocks().Holdings().emplace(h, 0);
  return h;
}

// What the account worker does with a balance reply of account 7 (broker 11, domestic): merges
// it into the engine's holdings under the view lock, freeing the holdings it no longer names
// after the first pass.
struct BalanceMerger {
  explicit BalanceMerger(CPelomarEngine& engine) : engine(engine) {
    account.key = 7;
    args.totals = &account;
    args.holdings = &engine.Stocks().Holdings();
    args.stocks = &engine.Stocks().Master();
    owner.brokerId = 11;
    owner.accountKey = 7;
    owner.market = 1;
  }
  // A reply row bought at 10,000.
  static BalanceRow_s Row(const wchar_t* code, double quantity, double price) {
    BalanceRow_s r;
    r.code = code;
    r.name = code;
    r.quantity = quantity;
    r.avgPrice = 10000;
    r.curPrice = price;
    return r;
  }
  void Merge(const BalanceReply_s& reply, uint32_t pass) {
    owner.pass = pass;
    owner.afterFirstPass = pass > 1;
    engine.AccountPass().MergeUnderViewLock([&] { MergeBalanceReply(reply, owner, args); });
  }

  CPelomarEngine& engine;
  group_info_s account;
  BalanceQueryArgs_s args;
  BalanceOwner_s owner;
};

// A thread that runs `pass` with passes 2, 3, ... until stopped, counting them.
struct AccountWorker {
  explicit AccountWorker(std::function<void(uint32_t)> pass)
      : thread([this, pass] {
          for (uint32_t n = 2; !stop.load(); ++n) {
            pass(n);
            merges.fetch_add(1);
          }
        }) {}
  ~AccountWorker() { Stop(); }
  void Stop() {
    stop.store(true);
    if (thread.joinable()) thread.join();
  }

  std::atomic<bool> stop{false};
  std::atomic<int> merges{0};
  std::thread thread;
};

// The holdings row the view shows for a holding, found by the key the view names it by.
CRurezOzadoResultRecord* RowOf(CPelomarView* view, const StockTrade_s* h) {
  return view->HoldingsRows()->RowOf(
      HoldingKey_s{h->account_no, h->code, h->holding_kind, h->loan_date});
}

// The all-stock row of a stock (the rows name their stock by market and code).
orv::ui::CMyReportRecordBase* AllStockRowOf(const Stock_s* stock, orv::ui::CMyReportCtrl& grid) {
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CStockGridRecord*>(grid.GetRecord(i));
    if (row && row->GetStockMarket() == stock->market && row->GetStockCode() == stock->code)
      return grid.GetRecord(i);
  }
  return nullptr;
}

}  // namespace

// The order dialog as the view fills it: each form it was given, as text.
struct RecordingOrderPopup : CPelomarOrderWindow {
  static inline std::vector<std::wstring> forms;
  using CPelomarOrderWindow::SetOrderForm;
  void SetOrderForm(int market, const std::wstring& account, const std::wstring& code, int side,
                    double quantity, int credit, int loanDate, int) override {
    forms.push_back(std::to_wstring(market) + L" " + account + L" " + code + L" " +
                    std::to_wstring(side) + L" " + std::to_wstring(static_cast<int>(quantity)) +
                    L" " + std::to_wstring(credit) + L" " + std::to_wstring(loanDate));
  }
};

// The holdings grid's 매도 on a credit holding's row fills the order form with that holding:
// its account, cash/credit kind and loan date besides its quantity, so that the sale repays
// that loan of that account.
TEST_F(PelomarViewTest, TheHoldingsGridsSellFillsTheFormWithTheRowsHolding) {
  RecordingOrderPopup::forms.clear();
  ChildMakers().orderPopup = [](IOrderViewServices&) {
    return std::make_unique<RecordingOrderPopup>();
  };
  group_info_s account;
  account.key = 5;
  account.label = L"acc-2";
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  StockTrade_s* loan = AddHeldStock(engine, L"005930", 11000, 10);
  loan->account = &account;
  loan->account_no = 5;
  loan->holding_kind = 2;
  loan->loan_date = 20240105;
  engine.ViewSnapshots().PublishHoldings();
  const int shown = grid->GetRowIndex(RowOf(view, loan));
  ASSERT_GE(shown, 0);
  ASSERT_TRUE(view->GridMenu().RunStockGridCommand(IDC_MY_STOCK_GRID, shown, ID_GRID_SELL));
  EXPECT_EQ(RecordingOrderPopup::forms,
            std::vector<std::wstring>{L"1 acc-2 005930 2 10 2 20240105"});
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, HostCommandsAndTheGridMenuSwitchAutomaticTradingOfTheHoldingRows) {
  block_.pfnNotify = &RecordHostNotice;
  HostNotices().clear();
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  engine.Options().changed = 0;
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  // One holding that may trade, one without a price and one below its stop-loss; the rows are
  // the ones the account refresh of the tick makes.
  std::vector<StockTrade_s*> holdings = {AddHeldStock(engine, L"005930", 11000, 10),
                                         AddHeldStock(engine, L"000660", 0, 10),
                                         AddHeldStock(engine, L"035420", 9000, -10)};
  engine.ViewSnapshots().PublishHoldings();
  ASSERT_EQ(grid->GetRecordCount(), 3);
  for (StockTrade_s* h : holdings) ASSERT_NE(RowOf(view, h), nullptr);
  const auto rowCheck = [&](int i) {
    return RowOf(view, holdings[i])->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade);
  };

  EXPECT_EQ(view->OnReceivedMsgFromManager(2, 113, 0, 0, nullptr), 1);
  EXPECT_EQ(holdings[0]->auto_trade, 1);
  EXPECT_EQ(holdings[1]->auto_trade, 0);
  EXPECT_EQ(holdings[2]->auto_trade, 0);
  EXPECT_TRUE(rowCheck(0));
  EXPECT_FALSE(rowCheck(1));
  EXPECT_FALSE(rowCheck(2));
  EXPECT_EQ(RowOf(view, holdings[0])->GetItem(CRurezOzadoResultRecord::kColAutoTrade)->backColor,
            kRowRed);
  EXPECT_EQ(view->AutoTradeSwitch(0), 1);
  EXPECT_TRUE(view->CheckBox(IDC_CHECK_ALL_STOCK_WATCH)->GetValue());
  EXPECT_EQ(engine.Options().changed, 2);

  EXPECT_EQ(view->OnReceivedMsgFromManager(2, 114, 0, 0, nullptr), 1);
  EXPECT_EQ(holdings[0]->auto_trade, 0);
  EXPECT_FALSE(rowCheck(0));
  EXPECT_EQ(view->AutoTradeSwitch(0), 0);
  EXPECT_FALSE(view->CheckBox(IDC_CHECK_ALL_STOCK_WATCH)->GetValue());

  std::vector<std::wstring> texts;
  for (const HostNotice& n : HostNotices())
    if (n.kind == 8 && n.title == L"전체 종목") texts.push_back(n.text);
  EXPECT_EQ(texts,
            (std::vector<std::wstring>{L"전체 보유 종목이 [자동 매매] *설정* (1개)되었습니다.",
                                       L"전체 보유 종목이 [자동 매매] *취소(Cancel)* "
                                       L"(1개)되었습니다."}));
  const std::string log = TradingLog(view);
  EXPECT_NE(log.find(",28,전종목.자동매도.설정,"), std::string::npos);
  EXPECT_NE(log.find(",29,전종목.자동매도.해제,"), std::string::npos);

  // The grid menu's toggle asks first; declining changes nothing.
  orv::win::ScriptMessageBoxes({IDNO});
  view->Hooks().setAutoTradeAll(IDC_MY_STOCK_GRID, -1, 1, 0);
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "QUESTION");
  EXPECT_NE(calls[0].text.find("●가격 미수신: 1개\n●현재 수익률보다 낮은 것 : 1개"),
            std::string::npos);
  EXPECT_NE(calls[0].text.find("1> 000660(000660) (현재가 : 0.0, 손절가 : 9500.0) 등"),
            std::string::npos);
  EXPECT_EQ(view->AutoTradeSwitch(0), 0);
  EXPECT_EQ(holdings[0]->auto_trade, 0);

  // The grid menu's "자동 매매" on a holding row switches that holding on (its sell steps start
  // again), then off again.
  const int shown = grid->GetRowIndex(RowOf(view, holdings[0]));
  ASSERT_GE(shown, 0);
  holdings[0]->cur_step = 3;
  holdings[0]->step_orders = 2;
  ASSERT_TRUE(view->GridMenu().RunStockGridCommand(IDC_MY_STOCK_GRID, shown, ID_HOLDING_AUTO_TRADE));
  EXPECT_EQ(holdings[0]->auto_trade, 1);
  EXPECT_EQ(holdings[0]->cur_step, -1);
  EXPECT_EQ(holdings[0]->step_orders, 0);
  EXPECT_TRUE(rowCheck(0));
  ASSERT_TRUE(view->GridMenu().RunStockGridCommand(IDC_MY_STOCK_GRID, shown, ID_HOLDING_AUTO_TRADE));
  EXPECT_EQ(holdings[0]->auto_trade, 0);
  EXPECT_FALSE(rowCheck(0));
  // So does the user's click on the row's check box: the holding follows the cell.
  const int autoColumn = CRurezOzadoResultRecord::kColAutoTrade;
  grid->OnToggleCheck(shown, autoColumn);
  EXPECT_EQ(holdings[0]->auto_trade, 1);
  EXPECT_TRUE(rowCheck(0));
  grid->OnToggleCheck(shown, autoColumn);
  EXPECT_EQ(holdings[0]->auto_trade, 0);
  EXPECT_FALSE(rowCheck(0));

  // A holding the next balance dropped is freed before the rows follow: the switch neither
  // reads it nor counts it.
  engine.Stocks().Holdings().erase(holdings[2]);
  GfxStockTradeDataFree(holdings[2]);
  HostNotices().clear();
  EXPECT_EQ(view->OnReceivedMsgFromManager(2, 113, 0, 0, nullptr), 1);
  ASSERT_FALSE(HostNotices().empty());
  EXPECT_EQ(HostNotices().back().text, L"전체 보유 종목이 [자동 매매] *설정* (1개)되었습니다.");

  // The view's end frees the rows before the holdings they point at.
  EXPECT_TRUE(view->Destroy());
}

// "Automatic trading off for all" stops every holding row it names: also one that fell below
// its stop-loss or lost its price since it was switched on, which the next quote pass would
// otherwise sell at the market while the notice says "취소". A rate preset that stops
// automatic trading for safety stops the holdings it leaves as they are too.
TEST_F(PelomarViewTest, SwitchingAllOffStopsEveryHoldingRowTheRulesWouldSell) {
  block_.pfnNotify = &RecordHostNotice;
  HostNotices().clear();
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  std::vector<StockTrade_s*> holdings = {AddHeldStock(engine, L"005930", 11000, 10),
                                         AddHeldStock(engine, L"000660", 11000, 10),
                                         AddHeldStock(engine, L"035420", 11000, 10)};
  for (StockTrade_s* h : holdings) h->rules_ready = 1;
  engine.ViewSnapshots().PublishHoldings();
  const auto rowCheck = [&](StockTrade_s* h) {
    return RowOf(view, h)->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade);
  };
  ASSERT_EQ(view->OnReceivedMsgFromManager(2, 113, 0, 0, nullptr), 1);
  for (StockTrade_s* h : holdings) ASSERT_EQ(h->auto_trade, 1);

  // Then the second falls to -10 % (below its stop-loss of -5 %) and the third loses its price.
  holdings[1]->stock->cur_price = 9000;
  holdings[1]->profit_rate = -10;
  holdings[2]->stock->cur_price = 0;
  ASSERT_EQ(view->OnReceivedMsgFromManager(2, 114, 0, 0, nullptr), 1);
  for (StockTrade_s* h : holdings) {
    SCOPED_TRACE(WideToUtf8(h->code));
    EXPECT_EQ(h->auto_trade, 0);
    EXPECT_EQ(h->stock->listing.auto_trade, 0);
    EXPECT_FALSE(rowCheck(h));
  }
  ASSERT_FALSE(HostNotices().empty());
  EXPECT_EQ(HostNotices().back().text,
            L"전체 보유 종목이 [자동 매매] *취소(Cancel)* (3개)되었습니다.");

  // The next quote pass: the rules still say sell for the one below its stop-loss, and nothing
  // is queued.
  engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
  EXPECT_EQ(holdings[1]->sell_signal, 2);
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    EXPECT_TRUE(engine.OrderQueue().empty());
  }

  // A stop-loss preset of -5 % stops automatic trading: it leaves the first holding's levels
  // as they are (its stop-loss already lies below its gain), and stops it all the same.
  holdings[0]->auto_trade = holdings[0]->stock->listing.auto_trade = 1;
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  view->ApplyRatePresetToAll(-5, -5, 0, 1, 0, 0, 0, 0);
  orv::win::StopScriptingMessageBoxes();
  EXPECT_DOUBLE_EQ(holdings[0]->stop_loss_rate, -5);
  EXPECT_EQ(holdings[0]->auto_trade, 0);
  EXPECT_FALSE(rowCheck(holdings[0]));
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, QuotePassesRefreshTheHoldingRowsAndTheirTotalsOnTheNextTick) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  StockTrade_s* a = AddHeldStock(engine, L"005930", 11000, 10);
  StockTrade_s* b = AddHeldStock(engine, L"000660", 9000, -10);
  b->loan_amount = 30000;
  engine.ViewSnapshots().PublishHoldings();
  ASSERT_EQ(grid->GetRecordCount(), 2);
  // The footer's first row carries the totals, shown with the rows.
  ASSERT_GE(grid->GetFooterRecordCount(), 1);
  orv::ui::CMyReportRecordBase* totals = grid->GetFooterRecord(0);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemPurchase), 200000);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemCredit), 30000);

  // A quote pass moves both prices; the next tick shows them and the new totals.
  struct Pass {
    double priceA, priceB;
  };
  for (const Pass& pass : {Pass{12000, 8000}, Pass{12500, 9500}}) {
    a->stock->cur_price = pass.priceA;
    a->stock->change_rate = 2.5;
    b->stock->cur_price = pass.priceB;
    b->stock->change_rate = -1.5;
    engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
    engine.Quotes().MarkApplied();
    engine.OnTradingTick();
    EXPECT_DOUBLE_EQ(RowOf(view, a)->GetNumberValue(kMyItemPrice), pass.priceA);
    EXPECT_DOUBLE_EQ(RowOf(view, b)->GetNumberValue(kMyItemPrice), pass.priceB);
    EXPECT_EQ(RowOf(view, a)->GetItem(kMyItemPrice)->textColor, kRowRed);
    EXPECT_EQ(RowOf(view, b)->GetItem(kMyItemPrice)->textColor, kRowBlue);
    EXPECT_DOUBLE_EQ(RowOf(view, b)->GetNumberValue(kMyItemChange), -1.5);
    // The all-stock tab's row of the stock follows too.
    orv::ui::CMyReportRecordBase* quote = AllStockRowOf(b->stock, *view->Grid(IDC_ALL_STOCK_GRID));
    ASSERT_NE(quote, nullptr);
    EXPECT_DOUBLE_EQ(quote->GetNumberValue(kAllItemPrice), pass.priceB);
    EXPECT_EQ(quote->GetItem(kAllItemPrice)->textColor, kRowBlue);
    EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemValuation), (pass.priceA + pass.priceB) * 10);
    EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemPurchase), 200000);
  }

  // A holding the balance dropped is freed before the rows follow: the tick does not read it
  // and its row keeps its last values (in the totals while the row is shown).
  CRurezOzadoResultRecord* rowB = RowOf(view, b);
  b->auto_trade = 1;
  rowB->SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, true);
  engine.Stocks().Holdings().erase(b);
  GfxStockTradeDataFree(b);
  a->stock->cur_price = 13000;
  engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
  engine.Quotes().MarkApplied();
  engine.OnTradingTick();
  EXPECT_DOUBLE_EQ(RowOf(view, a)->GetNumberValue(kMyItemPrice), 13000);
  EXPECT_DOUBLE_EQ(rowB->GetNumberValue(kMyItemPrice), 9500);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemValuation), 130000 + 95000);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemCredit), 30000);
  // The next account refresh: the row no longer trades; missed twice, it is hidden and leaves
  // the totals.
  engine.ViewSnapshots().PublishHoldings();
  EXPECT_FALSE(rowB->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  EXPECT_TRUE(rowB->IsVisible());
  engine.ViewSnapshots().PublishHoldings();
  EXPECT_FALSE(rowB->IsVisible());
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemValuation), 130000);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemCredit), 0);
  EXPECT_TRUE(view->Destroy());
}

// A quotes copy of many holdings is written a slice a turn of the event loop, so that the
// window answers in between; the totals row follows the last slice. A change the user makes
// between two slices is not undone by the rest of the copy, a newer copy goes on from the row
// reached (under a stream of copies the last rows still come), and holdings shown meanwhile
// are not overwritten by the older copy's rows left.
TEST_F(PelomarViewTest, AQuotesCopyOfManyHoldingsIsWrittenOverSeveralTurns) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  const size_t held = kQuoteRowsPerTurn * 2 + 50;
  std::vector<StockTrade_s*> holdings;
  for (size_t i = 0; i < held; ++i)
    holdings.push_back(AddHeldStock(engine, std::to_wstring(100000 + i).c_str(), 10000, 0));
  engine.ViewSnapshots().PublishHoldings();
  orv::ui::CMyReportRecordBase* totals = view->Grid(IDC_MY_STOCK_GRID)->GetFooterRecord(0);
  ASSERT_NE(totals, nullptr);
  const auto rowsAt = [&](double price) {
    size_t n = 0;
    for (StockTrade_s* h : holdings) n += RowOf(view, h)->GetNumberValue(kMyItemPrice) == price;
    return n;
  };
  const auto priceAll = [&](double price) {
    for (StockTrade_s* h : holdings) h->stock->cur_price = price;
    engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
  };
  // A quote pass's copy, handed to the view.
  const auto showCopy = [&] {
    view->ShowQuotes(
        std::make_shared<const QuotesSnapshot_s>(engine.ViewSnapshots().SnapshotQuotes()));
  };
  const auto pumpWhilePending = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (view->QuoteRowsPending() && std::chrono::steady_clock::now() < until) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  priceAll(12000);
  showCopy();
  EXPECT_EQ(rowsAt(12000), kQuoteRowsPerTurn);
  EXPECT_TRUE(view->QuoteRowsPending());
  // The user starts the last holding (its row not written yet; the copy has it stopped).
  StockTrade_s* last = holdings.back();
  ASSERT_TRUE(
      engine.HoldingEditor()
          .SetHoldingAutoTradeCheck({last->account_no, last->code, last->holding_kind}, true)
          .found);
  RowOf(view, last)->SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, true);
  pumpWhilePending();
  ASSERT_FALSE(view->QuoteRowsPending());
  EXPECT_EQ(rowsAt(12000), held);
  EXPECT_TRUE(RowOf(view, last)->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemValuation), 120000.0 * static_cast<double>(held));

  // A newer copy takes over from the row the last one reached, then writes the rows before it.
  priceAll(15000);
  showCopy();
  priceAll(16000);
  showCopy();
  EXPECT_EQ(rowsAt(15000), kQuoteRowsPerTurn);
  EXPECT_EQ(rowsAt(16000), kQuoteRowsPerTurn);
  EXPECT_DOUBLE_EQ(RowOf(view, holdings[kQuoteRowsPerTurn])->GetNumberValue(kMyItemPrice), 16000);
  pumpWhilePending();
  EXPECT_EQ(rowsAt(16000), held);

  // A copy at 13,000 under way when the holdings are shown at 14,000: its rows left are dropped.
  priceAll(13000);
  showCopy();
  ASSERT_TRUE(view->QuoteRowsPending());
  priceAll(14000);
  engine.ViewSnapshots().PublishHoldings();
  EXPECT_FALSE(view->QuoteRowsPending());
  PumpFor(50);
  EXPECT_EQ(rowsAt(14000), held);
  EXPECT_DOUBLE_EQ(totals->GetNumberValue(kMyItemValuation), 140000.0 * static_cast<double>(held));
  EXPECT_TRUE(view->Destroy());
}

// A line a worker logs (the quote poll logs one every second) waits for the next trading tick
// while the tick runs, instead of waking the window thread on its own; with the tick stopped
// it is shown at once, and lines waiting when the tick stops are shown then.
TEST_F(PelomarViewTest, AWorkersLogLineRidesTheTradingTickWhileItRuns) {
  block_.pfnNotify = &RecordHostNotice;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  // The real tick is switched off: the test ticks by hand.
  view->OnToggleTradingTimers();
  PumpFor(50);
  HostNotices().clear();
  const auto logFromWorker = [&](const wchar_t* line) {
    std::thread([&] { view->Engine().Logs().AddLogMsg(0, 4, 0, L"", line, 0); }).join();
  };
  const auto shown = [](const wchar_t* line) {
    return std::any_of(HostNotices().begin(), HostNotices().end(), [&](const HostNotice& n) {
      return n.kind == NOTIFY_KIND_LOG && n.text == line;
    });
  };

  logFromWorker(L"without a tick");
  PumpFor(50);
  EXPECT_TRUE(shown(L"without a tick"));

  view->OnTimer(PELOMAR_TIMER_TICK);
  logFromWorker(L"between two ticks");
  PumpFor(100);
  EXPECT_FALSE(shown(L"between two ticks"));
  view->OnTimer(PELOMAR_TIMER_TICK);
  PumpFor(50);
  EXPECT_TRUE(shown(L"between two ticks"));

  // The tick is switched on and off again: the line waiting for it is shown as it stops.
  view->OnToggleTradingTimers();
  logFromWorker(L"as the tick stops");
  view->OnToggleTradingTimers();
  PumpFor(50);
  EXPECT_TRUE(shown(L"as the tick stops"));
  EXPECT_TRUE(view->Destroy());
}

// A copy of the holdings made for the window (after a quote pass or an account pass) that
// reaches the grid only after the user changed a holding does not put the holding's old values
// back: after the step dialog's apply stopped automatic trading, a quote copy made just before
// showed it on again. Whichever way the change came, the row then shows the holding as it is.
TEST_F(PelomarViewTest, ACopyMadeBeforeTheUserChangedAHoldingDoesNotShowItsOldValues) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 11000, 10);
  const HoldingKey_s key{h->account_no, h->code, h->holding_kind};
  AutoStopLossRates_s rates = ParseAutoStopLossRates(AutoStopLossRatesInForce(L""));
  rates.value[0] = 6.0;
  rates.stepWidth[0] = 2.0;

  struct Change {
    const char* name;
    bool autoBefore;  // the holding's automatic trading before the change
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"the step dialog's apply", true, [&] { ASSERT_TRUE(view->ApplyStairRules(key, rates)); }},
      {"the step dialog's start", false, [&] { ASSERT_TRUE(view->StartHoldingAutoTrade(key)); }},
      {"the row's automatic-trading check", true,
       [&] {
         EXPECT_TRUE(
             engine.HoldingEditor().SetHoldingAutoTradeCheck(key, h->auto_trade == 0).found);
       }},
      {"the grid menu's switch", false,
       [&] {
         EXPECT_TRUE(engine.HoldingEditor().RestartHoldingAutoTrade(key, h->auto_trade == 0));
       }},
      {"a take-profit preset", true,
       [&] {
         EXPECT_EQ(engine.HoldingEditor().ApplyRatePresetToHoldings({key}, 7.5, true, false,
                                                                    h->auto_trade == 0, nullptr),
                   1);
       }},
      {"the row's minimum-profit cell", true,
       [&] {
         EXPECT_TRUE(
             engine.HoldingEditor().ValidateMinTakeProfit(key, 8.5, IDC_MY_STOCK_GRID).applied);
       }},
  };
  enum class Copy { kQuotes, kHoldings };
  for (Copy copy : {Copy::kQuotes, Copy::kHoldings}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) +
                   (copy == Copy::kQuotes ? " before the quotes' copy" : " before the holdings' copy"));
      // The row shows the holding as it is before the change.
      h->auto_trade = change.autoBefore ? 1 : 0;
      engine.ViewSnapshots().PublishHoldings();
      CRurezOzadoResultRecord* row = RowOf(view, h);
      ASSERT_NE(row, nullptr);
      ASSERT_EQ(row->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade), h->auto_trade != 0);

      // A worker copies the holdings; the user changes the holding; the tick hands the copy
      // over.
      if (copy == Copy::kQuotes)
        engine.ViewSnapshots().PrepareQuotesForWindow();
      else
        engine.ViewSnapshots().PrepareHoldingsForWindow();
      change.make();
      if (copy == Copy::kQuotes)
        engine.ViewSnapshots().PublishQuotes();
      else
        engine.ViewSnapshots().PublishHoldings();

      EXPECT_EQ(row->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade), h->auto_trade != 0);
      if (copy == Copy::kHoldings) {
        EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColMinProfit),
                         h->min_take_profit);
        EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColStepInterval),
                         h->step_width);
        EXPECT_DOUBLE_EQ(row->GetNumberValue(CRurezOzadoResultRecord::kColStopLoss),
                         h->stop_loss_rate);
      }
    }
  }
  EXPECT_TRUE(view->Destroy());
}

// A holding row's switch names its holding by account, code and kind: with one stock held in
// two accounts it switches only its own; once that holding was dropped (and freed) it switches
// nothing, and the grid menu reads no quantity for it.
TEST_F(PelomarViewTest, ARowSwitchesTheHoldingItsKeyNamesAndNothingOnceItIsGone) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  StockTrade_s* first = AddHeldStock(engine, L"005930", 11000, 10);
  first->account_no = 7;
  first->holding_kind = 1;
  auto* second = new StockTrade_s(*first);
  second->account_no = 8;
  second->quantity = 4;
  engine.Stocks().Holdings().emplace(second, 1);
  engine.ViewSnapshots().PublishHoldings();
  ASSERT_EQ(grid->GetRecordCount(), 2);
  CRurezOzadoResultRecord* firstRow = RowOf(view, first);
  const int firstIndex = grid->GetRowIndex(firstRow);
  const int secondIndex = grid->GetRowIndex(RowOf(view, second));
  ASSERT_GE(firstIndex, 0);
  ASSERT_GE(secondIndex, 0);

  view->WebEngine().SetStockGridRowAutoTrade(IDC_MY_STOCK_GRID, secondIndex, true, 0);
  EXPECT_EQ(second->auto_trade, 1);
  EXPECT_EQ(first->auto_trade, 0);
  StockGridRow_s read;
  ASSERT_TRUE(view->WebEngine().GetStockGridRow(IDC_MY_STOCK_GRID, firstIndex, &read));
  EXPECT_DOUBLE_EQ(read.holdingQty, 10);

  // The balance drops the first account's holding; the rows have not followed yet.
  engine.AccountPass().MergeUnderViewLock([&] {
    engine.Stocks().Holdings().erase(first);
    GfxStockTradeDataFree(first);
  });
  ASSERT_TRUE(view->WebEngine().GetStockGridRow(IDC_MY_STOCK_GRID, firstIndex, &read));
  EXPECT_DOUBLE_EQ(read.holdingQty, 0);
  view->WebEngine().SetStockGridRowAutoTrade(IDC_MY_STOCK_GRID, firstIndex, true, 0);
  EXPECT_EQ(second->auto_trade, 1);
  view->WebEngine().SetStockGridRowAutoTrade(IDC_MY_STOCK_GRID, secondIndex, false, 0);
  EXPECT_EQ(second->auto_trade, 0);
  EXPECT_TRUE(view->Destroy());
}

// The holdings grid menu's "자동 매매" switches the clicked row's holding alone: the same stock
// held in another account keeps its automatic trading, its steps and its order counts.
TEST_F(PelomarViewTest, TheGridMenuSwitchesOnlyTheClickedHoldingOfAStockHeldTwice) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  StockTrade_s* other = AddHeldStock(engine, L"005930", 11000, 10);
  other->account_no = 7;
  other->holding_kind = 1;
  auto* clicked = new StockTrade_s(*other);
  clicked->account_no = 8;
  clicked->quantity = 4;
  engine.Stocks().Holdings().emplace(clicked, 1);
  // The other holding trades and is three steps up with orders placed on its step.
  other->auto_trade = 1;
  other->cur_step = 3;
  other->peak_step = 4;
  other->step_orders = 2;
  other->order_count = 5;
  engine.ViewSnapshots().PublishHoldings();
  const int row = grid->GetRowIndex(RowOf(view, clicked));
  ASSERT_GE(row, 0);

  for (const int expected : {1, 0}) {
    SCOPED_TRACE(expected ? "switched on" : "switched off");
    ASSERT_TRUE(
        view->GridMenu().RunStockGridCommand(IDC_MY_STOCK_GRID, row, ID_HOLDING_AUTO_TRADE));
    EXPECT_EQ(clicked->auto_trade, expected);
    EXPECT_EQ(clicked->cur_step, -1);
    EXPECT_EQ(other->auto_trade, 1);
    EXPECT_EQ(other->cur_step, 3);
    EXPECT_EQ(other->peak_step, 4);
    EXPECT_EQ(other->step_orders, 2);
    EXPECT_EQ(other->order_count, 5);
    EXPECT_TRUE(RowOf(view, other)->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  }
  EXPECT_TRUE(view->Destroy());
}

// The account worker merges balance replies that alternately name and drop a holding (the
// merge frees a dropped holding) while the user-interface thread refreshes the rows and runs
// the tick. No window step may read a freed holding (an ASan or TSan build reports it); when
// the replies stop, the rows show what the last one said.
TEST_F(PelomarViewTest, AHoldingTheAccountWorkerFreesWhileTheGridRefreshesIsNeverRead) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  BalanceMerger balances(engine);
  const auto merge = [&](uint32_t pass, bool both) {
    BalanceReply_s reply;
    reply.rows.push_back(BalanceMerger::Row(L"005930", 10, 11000 + pass % 7));
    if (both) reply.rows.push_back(BalanceMerger::Row(L"000660", 5, 9000));
    balances.Merge(reply, pass);
  };
  merge(1, true);

  AccountWorker accountWorker([&](uint32_t pass) {
    merge(pass, pass % 2 == 0);
    engine.AccountPass().m_accountRefresh.store(1);
  });
  const std::atomic<int>& merges = accountWorker.merges;
  for (int i = 0; i < 300 || merges.load() < 50; ++i) {
    engine.ViewSnapshots().PublishHoldings();
    engine.Quotes().MarkApplied();
    engine.OnTradingTick();
    if (i > 20000) break;
  }
  accountWorker.Stop();
  EXPECT_GE(merges.load(), 50);

  // The last reply names only 005930: two refreshes later only its row is shown.
  merge(1000001, false);
  engine.ViewSnapshots().PublishHoldings();
  engine.ViewSnapshots().PublishHoldings();
  int shown = 0;
  for (int i = 0; i < grid->GetRecordCount(); ++i) {
    auto* record = static_cast<CRurezOzadoResultRecord*>(grid->GetRecord(i));
    if (!record->IsVisible()) continue;
    ++shown;
    EXPECT_EQ(record->GetItem(kMyItemCode)->GetCaption(nullptr), L"005930");
    EXPECT_DOUBLE_EQ(record->GetNumberValue(kMyItemPrice), 11000 + 1000001 % 7);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(view->Destroy());
}

// A balance reply frees a holding while its row is still shown, and the user edits the row:
// every edit goes to the engine by the row's key, finds no holding, changes nothing, asks
// nothing and says so in the log; the other holding's row still changes its own holding.
// Then an account worker keeps freeing and bringing back a holding while the user keeps
// editing its row: no edit reads a freed holding (an ASan or TSan build reports it).
TEST_F(PelomarViewTest, EditsOfARowWhoseHoldingAWorkerFreedFindNothingAndSaySo) {
  block_.pfnNotify = &RecordHostNotice;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  using Row = CRurezOzadoResultRecord;
  StockTrade_s* kept = AddHeldStock(engine, L"005930", 10200, 2);
  StockTrade_s* gone = AddHeldStock(engine, L"000660", 10500, 5);
  engine.ViewSnapshots().PublishHoldings();
  const int goneRow = grid->GetRowIndex(RowOf(view, gone));
  const int keptRow = grid->GetRowIndex(RowOf(view, kept));
  ASSERT_GE(goneRow, 0);
  ASSERT_GE(keptRow, 0);
  const HoldingKey_s goneKey{gone->account_no, gone->code, gone->holding_kind};
  engine.AccountPass().MergeUnderViewLock([&] {
    engine.Stocks().Holdings().erase(gone);
    gone->stock->holding = nullptr;
    GfxStockTradeDataFree(gone);
  });
  const auto goneNotices = [] {
    int n = 0;
    for (const HostNotice& notice : HostNotices())
      if (notice.text.find(L"잔고에 없는 종목") != std::wstring::npos &&
          notice.text.find(L"000660") != std::wstring::npos)
        ++n;
    return n;
  };

  struct Action {
    const char* name;
    std::function<bool()> act;
  };
  const Action actions[] = {
      {"stop-loss typed", [&] { return grid->OnCommitEdit(goneRow, Row::kColStopLoss, L"-7"); }},
      {"take-profit typed", [&] { return grid->OnCommitEdit(goneRow, Row::kColMinProfit, L"9"); }},
      {"sell ratio chosen", [&] { return grid->OnCommitOption(goneRow, Row::kColSellRatio, 3); }},
      {"average price typed",
       [&] { return grid->OnCommitEdit(goneRow, Row::kColAvgPrice, L"9000"); }},
      {"stop-loss button", [&] { return grid->OnCellButton(goneRow, Row::kColStopLoss, 0); }},
      {"stop-loss down button", [&] { return grid->OnCellButton(goneRow, Row::kColStopLoss, 1); }},
  };
  orv::win::ScriptMessageBoxes({});
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    const int before = goneNotices();
    ASSERT_TRUE(a.act());
    EXPECT_EQ(goneNotices(), before + 1);
  }
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  orv::win::StopScriptingMessageBoxes();
  const int saidBefore = goneNotices();
  ASSERT_TRUE(grid->OnCommitEdit(keptRow, Row::kColStopLoss, L"-7"));
  EXPECT_DOUBLE_EQ(kept->stop_loss_rate, -7);
  EXPECT_EQ(goneNotices(), saidBefore);
  // Two refreshes without the holding hide its row.
  engine.ViewSnapshots().PublishHoldings();
  engine.ViewSnapshots().PublishHoldings();
  EXPECT_EQ(view->HoldingsRows()->RowOf(goneKey), nullptr);
  EXPECT_NE(RowOf(view, kept), nullptr);

  // The account worker: 000660 comes and goes with every other reply.
  BalanceMerger balances(engine);
  const auto merge = [&](uint32_t pass, bool both) {
    BalanceReply_s reply;
    reply.rows.push_back(BalanceMerger::Row(L"005930", 10, 9000));
    if (both) reply.rows.push_back(BalanceMerger::Row(L"000660", 10, 9000));
    balances.Merge(reply, pass);
  };
  merge(1, true);
  engine.ViewSnapshots().PublishHoldings();
  HoldingKey_s key;
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    for (const auto& entry : engine.Stocks().Holdings())
      if (entry.first && std::wstring(entry.first->code) == L"000660")
        key = HoldingKey_s{entry.first->account_no, entry.first->code, entry.first->holding_kind};
  }
  ASSERT_EQ(key.code, L"000660");
  ASSERT_NE(view->HoldingsRows()->RowOf(key), nullptr);

  AccountWorker accountWorker([&](uint32_t pass) { merge(pass, pass % 2 == 0); });
  const std::atomic<int>& merges = accountWorker.merges;
  int edits = 0;
  // Until an edit has landed too: on a loaded machine the worker's replies may keep the holding
  // out of every one of the first rounds' edits.
  for (int i = 0; i < 400 || merges.load() < 50 || edits == 0; ++i) {
    if (i % 10 == 0) engine.ViewSnapshots().PublishHoldings();
    const int row = grid->GetRowIndex(view->HoldingsRows()->RowOf(key));
    // Below the holding's profit rate: taken without a question when the holding is there.
    if (row >= 0 && grid->OnCommitEdit(row, Row::kColStopLoss, i % 2 ? L"-15" : L"-20")) ++edits;
    if (i > 20000) break;
  }
  accountWorker.Stop();
  EXPECT_GE(merges.load(), 50);
  EXPECT_GT(edits, 0);

  // Once the replies stop with the holding held, an edit of its row reaches it.
  merge(1000000, true);
  engine.ViewSnapshots().PublishHoldings();
  const int row = grid->GetRowIndex(view->HoldingsRows()->RowOf(key));
  ASSERT_GE(row, 0);
  ASSERT_TRUE(grid->OnCommitEdit(row, Row::kColStopLoss, L"-12"));
  HoldingRow_s now;
  ASSERT_TRUE(engine.HoldingEditor().HoldingRowOf(key, &now));
  EXPECT_DOUBLE_EQ(now.stopLossRate, -12);
  EXPECT_TRUE(view->Destroy());
}

// Choosing a sell ratio in a holding's 매도비중 cell sizes the holding afresh, and its row shows
// at once the share the ratio keeps from automatic sales (매도금지량) and the split.
TEST_F(PelomarViewTest, ASellRatioChosenInTheCellShowsTheKeptShareAtOnce) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 11000, 10);
  h->quantity = 100;
  h->sell_ratio = 100;
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  using Row = CRurezOzadoResultRecord;
  Row* row = RowOf(view, h);
  ASSERT_NE(row, nullptr);
  ASSERT_DOUBLE_EQ(row->GetNumberValue(kMyItemSellForbidden), 0);
  const orv::ui::ReportColumn* column = grid->FindColumnByItem(Row::kColSellRatio);
  ASSERT_NE(column, nullptr);
  const auto& options = column->editOptions.constraints;
  struct Case {
    int ratio;
    double kept;
  } cases[] = {{80, 20}, {50, 50}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    int index = -1;
    for (size_t i = 0; i < options.Size(); ++i)
      if (options.At(i).value == c.ratio) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << "no such choice in the cell";
    ASSERT_TRUE(grid->OnCommitOption(grid->GetRowIndex(row), Row::kColSellRatio, index));
    EXPECT_DOUBLE_EQ(h->sell_ratio, c.ratio);
    EXPECT_DOUBLE_EQ(row->GetNumberValue(kMyItemSellForbidden), c.kept);
    EXPECT_DOUBLE_EQ(row->GetNumberValue(kMyItemSplitQty), h->sell_split_qty);
  }
  EXPECT_TRUE(view->Destroy());
}

// The toolbar's "해외주식 자동전환" (1299) is kept with the trading configuration: the next
// start shows it, and the trading tick chooses the overseas market at night by it.
TEST_F(PelomarViewTest, TheOverseasAutoSwitchIsKeptAcrossARestart) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    CPelomarView* view = CreateView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->OverseasAutoSwitch(), !on);
    EXPECT_TRUE(view->OnToolbarControl(1299));
    EXPECT_EQ(view->OverseasAutoSwitch(), on);
    EXPECT_TRUE(view->Destroy());

    view = CreateView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->OverseasAutoSwitch(), on);
    auto* check = dynamic_cast<wxCheckBox*>(view->CommandBar()->Control(1299));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetValue(), on);
    EXPECT_TRUE(view->Destroy());
  }
}

// A click on the check box "전종목 감시 ON" (3453) switches automatic trading of every holding
// as its command does: on after a yes to the question, off without one; declined, nothing
// changes. The box always shows the switch as it stands.
TEST_F(PelomarViewTest, TheAllStockWatchCheckBoxSwitchesEveryHolding) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 11000, 10);
  engine.ViewSnapshots().PublishHoldings();
  wxCheckBox* box = view->CheckBox(IDC_CHECK_ALL_STOCK_WATCH);
  ASSERT_NE(box, nullptr);
  auto click = [&] {
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, IDC_CHECK_ALL_STOCK_WATCH);
    event.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(event);
  };
  const struct {
    const char* what;
    std::vector<int> answers;  // the question's answers (none: no question)
    bool on;
  } steps[] = {
      {"ticked, declined", {IDNO}, false},
      {"ticked, yes", {IDYES}, true},
      {"unticked", {}, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    orv::win::ScriptMessageBoxes(step.answers);
    click();
    const auto asked = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    EXPECT_EQ(asked.size(), step.answers.size());
    EXPECT_EQ(h->auto_trade, step.on ? 1 : 0);
    EXPECT_EQ(view->AutoTradeSwitch(0), step.on ? 1 : 0);
    EXPECT_EQ(box->GetValue(), step.on);
    EXPECT_EQ(RowOf(view, h)->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade), step.on);
  }
  EXPECT_TRUE(view->Destroy());
}

// The grid menu's all-stock command while every holding trades asks whether to switch off and
// says that the stop-losses stop too: a no keeps every holding trading, a yes switches all off.
TEST_F(PelomarViewTest, TheAllStockMenuCommandWhileOnAsksToSwitchOff) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 11000, 10);
  engine.ViewSnapshots().PublishHoldings();
  orv::win::ScriptMessageBoxes({IDYES});
  view->SetAutoTradeAll(IDC_MY_STOCK_GRID, 1, 1, 0);
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(view->AutoTradeSwitch(0), 1);
  ASSERT_EQ(h->auto_trade, 1);

  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    orv::win::ScriptMessageBoxes({answer});
    // What the menu runs: off while the switch is on, with the question.
    view->SetAutoTradeAll(IDC_MY_STOCK_GRID, view->AutoTradeSwitch(0) == 0 ? 1 : 0, 1, 0);
    const auto asked = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("해제"), std::string::npos) << asked[0].text;
    EXPECT_NE(asked[0].text.find("손절"), std::string::npos) << asked[0].text;
    EXPECT_EQ(asked[0].text.find("설정 할까요"), std::string::npos) << asked[0].text;
    const bool on = answer == IDNO;
    EXPECT_EQ(view->AutoTradeSwitch(0), on ? 1 : 0);
    EXPECT_EQ(h->auto_trade, on ? 1 : 0);
    EXPECT_EQ(RowOf(view, h)->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade), on);
  }
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, OptionColumnsShowTheirLabels) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  group_info_s account;
  account.key = 7;
  account.label = L"모의계좌-01";
  engine.Accounts()[account.label] = &account;
  StockTrade_s* h = AddHeldStock(engine, L"005930", 11000, 10);
  h->account_no = 7;
  h->broker_id = 11;
  h->stock->nation = 1;
  h->stock->market_letter = '2';
  h->sell_ratio = 95;  // 매도비중
  h->sell_rate = 30;   // 분할률/금액
  h->stop_loss_rate = -12.5;
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_EQ(grid->GetRecordCount(), 1);
  // What the grid's window shows: the item's caption through its column's option list.
  const auto shows = [&](orv::ui::CMyReportCtrl* g, orv::ui::CMyReportRecordBase* row, int item) {
    const orv::ui::ReportColumn* column = g->FindColumnByItem(item);
    return column ? row->GetItem(item)->GetCaption(&column->editOptions.constraints)
                  : std::wstring(L"(no column)");
  };
  using Row = CRurezOzadoResultRecord;
  orv::ui::CMyReportRecordBase* row = RowOf(view, h);
  EXPECT_EQ(shows(grid, row, Row::kColBroker), L"DB증권");
  EXPECT_EQ(shows(grid, row, Row::kColAccount), L"모의계좌-01");
  EXPECT_EQ(shows(grid, row, Row::kColNation), L"KR");
  EXPECT_EQ(shows(grid, row, Row::kColMarket), L"2:코스닥");
  EXPECT_EQ(shows(grid, row, Row::kColSellRatio), L"95%매도");
  EXPECT_DOUBLE_EQ(row->GetNumberValue(Row::kColSplitRate), 30);
  EXPECT_EQ(shows(grid, row, Row::kColStopLoss), L"-12.5%");

  // The all-stock rows the rebuild makes show the nation and market labels too.
  engine.ViewSnapshots().PublishMasterList();
  orv::ui::CMyReportCtrl* all = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_EQ(all->GetRecordCount(), 1);
  EXPECT_EQ(shows(all, all->GetRecord(0), kAllItemNation), L"KR");
  EXPECT_EQ(shows(all, all->GetRecord(0), kAllItemMarket), L"2:코스닥");
  engine.Accounts().clear();
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, TheTickFillsTheAllStockGridAfterTheMasterCodesAndALogoutEmptiesIt) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  CStockLists& lists = engine.Stocks();
  struct Listed {
    const wchar_t* code;
    int8_t nation;
    double change;
  };
  // Every listed stock is shown; a nation '3' stock is counted in the caption but has no row.
  for (const Listed& l : {Listed{L"005930", 1, 100}, Listed{L"000660", 1, -50},
                          Listed{L"005935", 1, 10}, Listed{L"AAPL0", '3', 0}}) {
    Stock_s* s = lists.AddMasterStock(1, l.code, l.code, l.nation, 0, 0, 0, 10000, 0, 0);
    s->nation = l.nation;
    s->change = l.change;
  }
  // What the master-code download leaves: its count and a rebuild request for the tick.
  engine.MasterCodes().m_masterCodeCount.store(4);
  engine.ViewFlags().m_gridRebuildRequest.store(1);
  engine.OnTradingTick();
  EXPECT_EQ(engine.ViewFlags().m_gridRebuildRequest.load(), 0);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_EQ(grid->GetRecordCount(), 3);
  EXPECT_EQ(grid->GetRowCount(), 3);  // the preferred share 005935 too
  EXPECT_EQ(view->TabControl()->GetPageText(0), wxString(L"전종목 시세 (4 개)"));
  ASSERT_EQ(grid->GetFooterRecordCount(), 1);
  orv::ui::CMyReportRecordBase* footer = grid->GetFooterRecord(0);
  EXPECT_EQ(footer->GetTextValue(kAllItemName), L"전체");
  EXPECT_DOUBLE_EQ(footer->GetNumberValue(kAllItemOrder), 3);
  EXPECT_EQ(footer->GetTextValue(kAllItemCode), L"상승(2)/하락(1) (0.0)");
  EXPECT_NE(ReadFile(engine.Logs().GetAppLogPath()).find("[전종목] 3 조회"), std::string::npos);
  Stock_s* samsung = lists.Master().Find(L"005930");
  ASSERT_NE(samsung, nullptr);
  EXPECT_EQ(AllStockRowOf(samsung, *grid), grid->GetRowRecord(1));  // 000660 comes first

  // A second rebuild replaces the rows rather than adding to them.
  engine.ViewFlags().m_gridRebuildRequest.store(1);
  engine.OnTradingTick();
  EXPECT_EQ(grid->GetRecordCount(), 3);
  EXPECT_EQ(grid->GetFooterRecordCount(), 1);

  // The logout's view step empties the rows before the engine frees their stocks.
  engine.Window()->ClearViewAfterLogout();
  EXPECT_EQ(grid->GetRecordCount(), 0);
  EXPECT_EQ(AllStockRowOf(samsung, *grid), nullptr);
  engine.ViewFlags().m_gridRebuildRequest.store(1);
  engine.OnTradingTick();
  ASSERT_EQ(grid->GetRecordCount(), 3);
  // The view's end frees the rows while their stocks still exist.
  EXPECT_TRUE(view->Destroy());
}

namespace {

// The all-stock list the grid shows: code, name, current price.
std::shared_ptr<const MasterListSnapshot_s> MasterOf(
    std::initializer_list<std::tuple<const wchar_t*, const wchar_t*, double>> stocks) {
  MasterListSnapshot_s master;
  int index = 0;
  for (const auto& [code, name, price] : stocks) {
    StockRow_s row;
    row.code = code;
    row.name = name;
    row.market = 1;
    row.marketLetter = '1';
    row.listIndex = index++;
    row.curPrice = price;
    master.stocks.push_back(row);
  }
  return std::make_shared<const MasterListSnapshot_s>(std::move(master));
}

std::vector<std::wstring> VisibleCodes(orv::ui::CMyReportCtrl* grid) {
  std::vector<std::wstring> codes;
  for (int i = 0; i < grid->GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CStockRecord*>(grid->GetRecord(i));
    if (row && row->HasStock() && row->IsVisible()) codes.push_back(row->GetStockCode());
  }
  return codes;
}

void SetBarText(CPelomarView* view, int id, const wchar_t* text) {
  auto* box = dynamic_cast<wxTextCtrl*>(view->CommandBar()->Control(id));
  ASSERT_NE(box, nullptr) << id;
  box->ChangeValue(wxString(text));
}

}  // namespace

// Every switch the view keeps in "Settings" is there for the next view the program makes.
TEST_F(PelomarViewTest, InterfaceSwitchesOutliveTheView) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_simpleUiMode, 0);
  EXPECT_EQ(view->m_showProfitStepCol, 0);
  // The user ticks the check boxes of the row and switches the per-stock steps on.
  for (int id : {IDC_CHECK_SIMPLE_UI, IDC_CHECK_PROFIT_STEPS}) {
    view->CheckBox(id)->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(view->CheckBox(id));
    view->CheckBox(id)->GetEventHandler()->ProcessEvent(click);
  }
  EXPECT_EQ(view->m_simpleUiMode, 1);
  EXPECT_EQ(view->m_showProfitStepCol, 1);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_SimpleUiMode", -1), 1);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_ShowProfitStepCol", -1), 1);
  EXPECT_TRUE(view->OnCommand(3454));  // off to on: no question
  EXPECT_EQ(view->m_sellOneByOne, 1);
  EXPECT_EQ(view->Engine().Options().sell_one_by_one, 1);
  view->m_notiPopupFlags = 5;
  EXPECT_TRUE(view->Destroy());

  CPelomarView* again = CreateView();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_simpleUiMode, 1);
  EXPECT_EQ(again->m_showProfitStepCol, 1);
  EXPECT_EQ(again->m_sellOneByOne, 1);
  EXPECT_EQ(again->m_notiPopupFlags, 5);
  EXPECT_TRUE(again->CheckBox(IDC_CHECK_SIMPLE_UI)->GetValue());
  // Simple mode hides column 18 and every detail column above 72; the step columns show.
  orv::ui::CMyReportCtrl* grid = again->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  int checked = 0;
  for (int c = 0; c < grid->GetColumnCount(); ++c) {
    const auto* column = grid->GetColumn(c);
    if (column->itemIndex == 18 || column->itemIndex > 72) {
      EXPECT_FALSE(column->visible) << column->itemIndex;
      ++checked;
    }
    if (column->itemIndex == 29 || column->itemIndex == 31) {
      EXPECT_TRUE(column->visible) << column->itemIndex;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3);
  // Steps off again hides them; switching the per-stock mode off asks, and "no" keeps it.
  again->SetColumnSwitch(IDC_CHECK_PROFIT_STEPS, false);
  for (int c = 0; c < grid->GetColumnCount(); ++c)
    if (grid->GetColumn(c)->itemIndex == 29) {
      EXPECT_FALSE(grid->GetColumn(c)->visible);
    }
  orv::win::ScriptMessageBoxes({IDNO, IDYES});
  again->OnCommand(3454);
  EXPECT_EQ(again->m_sellOneByOne, 1);
  again->OnCommand(3454);
  EXPECT_EQ(again->m_sellOneByOne, 0);
  const auto boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "QUESTION");
  EXPECT_EQ(boxes[0].text.rfind("수익 간격(Step)을 전체종목을 동일하게 설정할까요?", 0), 0u);
  EXPECT_TRUE(again->Destroy());
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_SellOptOneByOneOn", -1), 0);
}

// The new-buy auto-sell check (2239) hands its switch to the balance reads: declined, nothing
// changes; accepted, stocks bought from now on start traded; unticked, they start watched only.
TEST_F(PelomarViewTest, NewBuyAutoSellCheckReachesTheBalanceReads) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  auto* check = dynamic_cast<wxCheckBox*>(view->CommandBar()->Control(2239));
  ASSERT_NE(check, nullptr);
  orv::win::ScriptMessageBoxes({IDNO, IDYES});
  struct Step {
    bool ticked;  // the check's state as the user's click leaves it
    int expected;
  };
  for (const Step& step : {Step{true, 0}, Step{true, 1}, Step{false, 0}}) {
    check->SetValue(step.ticked);
    EXPECT_TRUE(view->OnToolbarExecute(2239));
    EXPECT_EQ(view->Engine().AccountPass().m_newHoldingAutoTrade.load(), step.expected);
    EXPECT_EQ(check->GetValue(), step.expected != 0);
  }
  const auto boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << "only switching on asks";
  EXPECT_EQ(boxes[0].text.rfind("★신규 매수★(잔고 편입) 종목 자동매도를 설정할까요?", 0), 0u);
  EXPECT_TRUE(view->Destroy());
}

// The split-sell combo's amount: stored in units and in won, kept inside what an order may
// carry, handed to the order windows and kept under the agency's key.
TEST_F(PelomarViewTest, SplitOrderBaseAmountIsClampedAndKept) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  struct Case {
    const wchar_t* typed;
    int units;
    int won;
  };
  const Case cases[] = {{L"50", 50, 500000},
                        {L"1", 1, 10000},
                        {L"5000", 1000, 10000000},
                        {L"-3", -3, -3},
                        {L"-900", -50, -50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed);
    auto* combo = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(697));
    ASSERT_NE(combo, nullptr);
    combo->SetValue(wxString(c.typed));
    view->Engine().Options().changed = 0;
    EXPECT_TRUE(view->OnToolbarExecute(697));
    EXPECT_EQ(view->Engine().Options().split_sell_amount, c.units);
    EXPECT_EQ(view->Engine().Options().split_sell_amount_won, c.won);
    EXPECT_EQ(view->SplitOrderBaseWon(), c.won);
    EXPECT_EQ(view->Engine().Options().changed, 1);
    EXPECT_EQ(RecordingOrderPanel::splitAmount, c.units);
    EXPECT_EQ(orv::win::GetProfileInt("Settings", "Stock-SplitOrderBaseMoney10k-3", 12345),
              c.units);
  }
  // A split of 0 is refused with a message and changes nothing: the box shows the amount in
  // force again.
  {
    auto* combo = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(697));
    combo->SetValue(L"0");
    view->Engine().Options().changed = 0;
    orv::win::ScriptMessageBoxes({IDOK});
    EXPECT_TRUE(view->OnToolbarExecute(697));
    const auto boxes = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text.rfind("분할 매도 금액은 0이 될 수 없습니다.", 0), 0u);
    EXPECT_EQ(view->Engine().Options().split_sell_amount, -50);
    EXPECT_EQ(view->Engine().Options().split_sell_amount_won, -50);
    EXPECT_EQ(view->Engine().Options().changed, 0);
    EXPECT_EQ(RecordingOrderPanel::splitAmount, -50);
    EXPECT_EQ(combo->GetValue(), L"-50");
  }
  // A combo filled from its option list answers its entry's value, not its label's number; a
  // step narrower than 0.8 % is taken as 0.8 %.
  auto* step = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(378));
  ASSERT_NE(step, nullptr);
  ASSERT_GT(step->GetCount(), 1u);
  for (unsigned i = 0; i < step->GetCount(); ++i) {
    step->SetSelection(static_cast<int>(i));
    int64_t value = 0;
    ASSERT_TRUE(view->SelectedOptionValue(378, &value));
    EXPECT_TRUE(view->OnToolbarExecute(378));
    EXPECT_DOUBLE_EQ(view->Engine().Options().step_width,
                     std::max(0.8, static_cast<double>(value) / 10.0));
  }
  // The orders-per-step list ("구간별") sets the rule check's limit, minute choices included.
  auto* perStep = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(3441));
  ASSERT_NE(perStep, nullptr);
  for (const wchar_t* label : {L"3회 매도", L"5분(*) 매도", L"계속 매도"}) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(label));
    const int index = perStep->FindString(wxString(label));
    ASSERT_NE(index, wxNOT_FOUND);
    perStep->SetSelection(index);
    int64_t value = 0;
    ASSERT_TRUE(view->SelectedOptionValue(3441, &value));
    view->Engine().Options().changed = 0;
    EXPECT_TRUE(view->OnToolbarExecute(3441));
    EXPECT_EQ(view->Engine().Options().max_orders_per_step, value);
    EXPECT_EQ(view->Engine().Options().changed, 1);
  }
  EXPECT_EQ(view->Engine().Options().max_orders_per_step, 0);
  // The stop-loss stop list ("손절중지") is kept in tenths of a percent, the holdings' stop-loss
  // floor.
  auto* stop = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(3350));
  ASSERT_NE(stop, nullptr);
  for (const auto& [label, tenths] : {std::pair{L"-15%이하 중지", -150},
                                      std::pair{L"-90%이하 중지", -900},
                                      std::pair{L"*중지없음*", -1000}}) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(label));
    const int index = stop->FindString(wxString(label));
    ASSERT_NE(index, wxNOT_FOUND);
    stop->SetSelection(index);
    view->Engine().Options().changed = 0;
    EXPECT_TRUE(view->OnToolbarControl(3350));
    EXPECT_EQ(view->Engine().Options().stop_trading_loss, tenths);
    EXPECT_EQ(view->Engine().Options().changed, 1);
  }
  EXPECT_TRUE(view->Destroy());
}

// The nation combo's choice is the nation the host's market pane names (the trading tick sends
// it); without a signed-in user no trading market is switched.
TEST_F(PelomarViewTest, TheNationComboChoosesTheNationTheMarketPaneNames) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  auto* nation = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(1298));
  ASSERT_NE(nation, nullptr);
  EXPECT_EQ(view->Engine().Clock().TimerState().shownNation, 1);
  for (const auto& [label, shown] :
       {std::pair{L"US", 2}, std::pair{L"EU", 3}, std::pair{L"KR", 1}}) {
    const int index = nation->FindString(wxString(label));
    ASSERT_NE(index, wxNOT_FOUND) << WideToUtf8(label);
    nation->SetSelection(index);
    EXPECT_TRUE(view->OnToolbarControl(1298));
    EXPECT_EQ(view->Engine().Clock().TimerState().shownNation, shown) << WideToUtf8(label);
  }
  EXPECT_EQ(view->Engine().Config().CopyOptions().trading_market, 1) << "no market switched";
  EXPECT_TRUE(view->Destroy());
}

// Unticking "해외주식 자동전환" (1299) leaves the engine trading the chosen trading market by day
// and night: the market pane (the nation the tick reports) and the market combo name that
// market, the overseas one too.
TEST_F(PelomarViewTest, TheAutoSwitchGoingOffShowsTheMarketTheEngineTrades) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  auto* check = dynamic_cast<wxCheckBox*>(view->CommandBar()->Control(1299));
  auto* nation = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(1298));
  ASSERT_TRUE(check && nation);
  orv::win::FakeClock clock(100000);
  orv::win::ScopedClock scoped(clock);
  SYSTEMTIME noon{};
  noon.wYear = 2026;
  noon.wMonth = 12;
  noon.wDay = 11;
  noon.wHour = 12;
  clock.SetLocalTime(noon);
  auto click = [&] {
    check->SetValue(!check->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, 1299);
    event.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(event);
  };
  for (const auto& [market, label] : {std::pair{2, L"US"}, std::pair{1, L"KR"}}) {
    SCOPED_TRACE(market);
    {
      orv::win::CSingleLock lock(&view->Engine().ViewLock(), TRUE);
      view->Engine().Options().trading_market = static_cast<uint8_t>(market);
    }
    // The combo shows another nation while the switch is on.
    const int other = nation->FindString(wxString(market == 2 ? L"EU" : L"US"));
    ASSERT_NE(other, wxNOT_FOUND);
    nation->SetSelection(other);
    click();
    ASSERT_EQ(view->Engine().Clock().TimerState().overseasAutoSwitch, 1);
    click();
    ASSERT_EQ(view->Engine().Clock().TimerState().overseasAutoSwitch, 0);
    view->OnTimer(PELOMAR_TIMER_TICK);
    EXPECT_EQ(view->Engine().Clock().CurrentMarket(), market);
    EXPECT_EQ(view->Engine().Clock().TimerState().shownNation, market);
    EXPECT_EQ(nation->GetStringSelection().ToStdWstring(), label);
  }
  EXPECT_TRUE(view->Destroy());
}

// What each command's update handler shows, by login and user level.
TEST_F(PelomarViewTest, CommandsAreEnabledByLoginAndLevel) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  std::wcscpy(login_.szUserId, L"kim");
  std::wcscpy(login_.szUserName, L"김철수");
  struct Case {
    int userIdx;
    int level;
    int id;
    bool enabled;
  };
  const Case cases[] = {
      {0, 0, 948, true},     {7, 0, 948, false},   {0, 0, 949, false},  {7, 0, 949, true},
      {0, 0, 670, false},    {7, 0, 670, true},    {0, 0, 3195, true},  {7, 10, 950, false},
      {7, 40, 950, true},    {0, 95, 950, false},  {7, 40, 1326, false}, {7, 90, 1326, true},
      {0, 0, 3386, false},   {7, 0, 3386, true},   {0, 0, 3423, true},  {0, 0, 3421, false},
      {7, 89, 2230, false},  {7, 90, 2241, true},  {0, 0, 667, true},   {0, 0, 681, false},
      {0, 0, 2259, false},   {7, 0, 2259, true},   {0, 0, 1506, false}, {7, 0, 3435, true},
      {0, 0, 1322, true},    {0, 0, 3424, true},   {0, 0, 3181, true},  {0, 0, 352, false},
  };
  for (const Case& c : cases) {
    login_.nUserIdx = c.userIdx;
    login_.byUserLevel = static_cast<uint8_t>(c.level);
    EXPECT_EQ(view->CommandState(c.id).enable, c.enabled)
        << c.id << " user " << c.userIdx << " level " << c.level;
  }
  login_.nUserIdx = 0;
  EXPECT_EQ(view->CommandState(956).text, L"3. 회원 가입");
  EXPECT_EQ(view->CommandState(950).text, L"4. 앱 배포자 수익 조회(DB금융투자)");
  EXPECT_EQ(view->CommandState(3169).text, L"5. 관리자 메뉴 - 회원/고객 조회(DB금융투자)");
  login_.nUserIdx = 7;
  EXPECT_EQ(view->CommandState(956).text, L"3. 내 정보 변경/전문가 신청 등 : kim/김철수 님");
  EXPECT_EQ(view->CommandState(950).text, L"4. 앱 배포자 수익 조회(DB금융투자) : 김철수 님");
  EXPECT_EQ(view->CommandState(3169).text, L"5. ★고객 할인율 조회/관리 (김철수 님)");

  // The menu the toolbar's button opens carries those states; check marks follow switches.
  std::unique_ptr<wxMenu> menu = view->BuildCommandMenu();
  ASSERT_NE(menu->FindItem(956), nullptr);
  EXPECT_EQ(menu->FindItem(956)->GetItemLabelText().ToStdWstring(),
            L"3. 내 정보 변경/전문가 신청 등 : kim/김철수 님");
  EXPECT_FALSE(menu->FindItem(948)->IsEnabled());
  // The web pages, the trade and balance histories, remote control and the browser pages each
  // have their entry.
  const std::pair<int, const wchar_t*> pages[] = {
      {2249, L"내 매매 내역 조회"},
      {2242, L"내 매매 내역 조회 (주문 내역 탭과 함께 보기)"},
      {3435, L"내 잔고 변동 내역 조회 (주문별)"},
      {1506, L"자동매매 설정 원격 제어"},
      {2259, L"버그 리포트"},
      {1322, L"사용자 뽐내기 게시판 보기"},
      {3424, L"홈페이지 열기 (웹 브라우저)"},
      {3181, L"커뮤니티 열기 (웹 브라우저)"},
  };
  for (const auto& [id, caption] : pages) {
    wxMenuItem* item = menu->FindItem(id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->GetItemLabelText().ToStdWstring(), caption) << id;
    EXPECT_TRUE(item->IsEnabled()) << id;
  }
  EXPECT_FALSE(menu->FindItem(3206)->IsChecked());
  view->OnCommand(3206);
  EXPECT_EQ(view->PriceSearchBox(), 1);
  view->UpdateCommandMenu(*menu);
  EXPECT_TRUE(menu->FindItem(3206)->IsChecked());
  // The settings dialog is not built yet: asking for it says so and opens nothing.
  orv::win::ScriptMessageBoxes({});
  EXPECT_TRUE(view->OnCommand(3386));
  ASSERT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[0].text, kNotAvailableText);
  orv::win::StopScriptingMessageBoxes();
  // A disabled command does nothing: code update below level 90.
  login_.byUserLevel = 10;
  orv::win::ScriptMessageBoxes({});
  EXPECT_TRUE(view->OnCommand(1326));
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  orv::win::StopScriptingMessageBoxes();
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// The open and print commands on their controls: 열기 and 인쇄 on the command bar, "Print This"
// and "Print Preview This" in the grids' body menu. The toolkit takes window and menu ids up to
// 32767 only: a command above that is carried by a local id of its own and mapped back.
TEST_F(PelomarViewTest, TheOpenAndPrintCommandsHaveTheirControls) {
  const std::pair<int, int> mapped[] = {{57601, 7601}, {57607, 7607}, {57608, 7608}, {57609, 7609}};
  std::set<int> barIds;
  for (const ToolbarControlSpec& spec : ToolbarControls()) barIds.insert(spec.id);
  for (const auto& [command, local] : mapped) {
    EXPECT_EQ(LocalCommandId(command), local) << command;
    EXPECT_EQ(CommandOfLocalId(local), command) << local;
    EXPECT_LE(local, 32767);
    EXPECT_EQ(barIds.count(local), 0u) << local << " is another control's id";
  }
  for (int id : {470, 473, 477, 451, IDC_COMMAND_MENU_BUTTON, 3195}) {
    EXPECT_EQ(LocalCommandId(id), id);
    EXPECT_EQ(CommandOfLocalId(id), id);
  }

  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CViewCommandBar* bar = view->CommandBar();
  ASSERT_NE(bar, nullptr);
  struct Button {
    int command;
    const wchar_t* caption;
    const wchar_t* korean;
    const wchar_t* english;
  };
  const Button buttons[] = {{57601, L"열기", L"열기", L"open"},
                            {57607, L"인쇄", L"인쇄", L"print"}};
  for (const Button& b : buttons) {
    auto* button = dynamic_cast<wxButton*>(bar->Control(b.command));
    ASSERT_NE(button, nullptr) << b.command;
    EXPECT_EQ(button->GetId(), LocalCommandId(b.command));
    EXPECT_EQ(button->GetLabel(), wxString(b.caption));
    EXPECT_TRUE(button->IsShown()) << b.command;
    GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, MODULE_LANGUAGE_WPARAM, 2);
    EXPECT_EQ(bar->ToolTipOf(b.command), wxString(b.korean));
    GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, MODULE_LANGUAGE_WPARAM, 1);
    EXPECT_EQ(bar->ToolTipOf(b.command), wxString(b.english));
  }
  // 열기 is for a signed-in user; 인쇄 always.
  for (int user : {0, 7, 0}) {
    login_.nUserIdx = user;
    view->UpdateUiModeVisibility(nullptr, true);
    EXPECT_EQ(bar->Control(57601)->IsEnabled(), user > 0) << user;
    EXPECT_TRUE(bar->Control(57607)->IsEnabled()) << user;
  }
  // The grids' body menu ("1-right body"); Korean has no texts of its own for them.
  for (int language : {1, 2}) {
    GfxSendMessageToWnd(view, WM_MODULE_LANGUAGE, MODULE_LANGUAGE_WPARAM, language);
    wxMenu* body = view->ContextMenuPopup(3);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(MenuLabels(body), (std::vector<std::wstring>{L"Print This", L"Print Preview This"}));
    EXPECT_EQ(body->FindItemByPosition(0)->GetId(), 477);
    EXPECT_EQ(body->FindItemByPosition(1)->GetId(), 473);
  }
  // The preview command opens the preview frame of the selected tab's grid.
  auto preview = [] {
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown() && top->GetLabel() == wxString(L"Print Preview")) return top;
    return static_cast<wxWindow*>(nullptr);
  };
  ASSERT_EQ(preview(), nullptr);
  EXPECT_TRUE(view->OnCommand(57609));
  wxWindow* frame = preview();
  ASSERT_NE(frame, nullptr) << "no preview";
  frame->Close(true);
  delete frame;
  EXPECT_TRUE(view->Destroy());
}

// 열기 with a file that brings no client (no client workbook, or one without clients): the
// user is told, with the file's name; a cancelled dialog says nothing.
TEST_F(PelomarViewTest, OpeningAFileThatBringsNoClientsSaysSo) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  login_.nUserIdx = 7;
  const std::string path = dir_.Path() + "/clients.xlsx";
  std::ofstream(path) << "no workbook";
  for (const std::string& pick : {path, std::string()}) {
    SCOPED_TRACE(pick.empty() ? "cancelled" : "picked");
    orv::win::ScriptMessageBoxes({});
    bool answered = false;
    const auto answer = orv::test::windows::AnswerFileDialog(pick, &answered);
    EXPECT_TRUE(view->OnCommand(57601));
    EXPECT_TRUE(answered);
    const auto boxes = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    if (pick.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, path + "\n\n가져온 거래처가 없습니다.\n(엑셀 파일의 \"거래처 정보\" 시트를 "
                                    "확인해 주세요)");
  }
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// A market's list in the all-stock grid: a row makes its cells when the grid first draws or
// reads it (its window fits the columns to the first rows), so a long list costs little until
// it is scrolled; filtering, sorting and quotes leave the other rows as they are.
TEST_F(PelomarViewTest, TheAllStockGridMakesTheCellsOfTheRowsItShowsOnly) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  constexpr int kListed = 600;
  MasterListSnapshot_s master;
  for (int i = 0; i < kListed; ++i) {
    StockRow_s row;
    row.code = std::to_wstring(100000 + i * 10);
    row.name = L"종목" + std::to_wstring(i);
    row.market = 1;
    row.marketLetter = '1';
    row.listIndex = i + 1;
    row.curPrice = 1000 + (i * 37) % 5000;
    master.stocks.push_back(row);
  }
  ASSERT_EQ(view->ShowMasterList(std::make_shared<const MasterListSnapshot_s>(master)), kListed);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetRowCount(), kListed);
  auto made = [grid] {
    int n = 0;
    for (int i = 0; i < grid->GetRecordCount(); ++i) n += grid->GetRecord(i)->ItemsMade() ? 1 : 0;
    return n;
  };
  // No events are pumped here: the engine's first trading tick hands the grid its own (empty)
  // master list. The grid window fits its columns to the first rows as the rows are shown.
  const int first = made();
  EXPECT_LT(first, kListed / 4);

  // A quote for every stock, then a sort by price: the rows stay as they were, and show the
  // new prices when drawn.
  QuotesSnapshot_s quotes;
  double highest = 0;
  for (const StockRow_s& row : master.stocks) {
    highest = std::max(highest, row.curPrice + 10);
    StockQuoteRow_s q;
    q.code = row.code;
    q.curPrice = row.curPrice + 10;
    quotes.stocks.push_back(q);
  }
  EXPECT_EQ(view->ShowQuotes(std::make_shared<const QuotesSnapshot_s>(quotes)), kListed);
  int priceColumn = -1;
  for (int c = 0; c < grid->GetColumnCount(); ++c)
    if (grid->GetColumn(c)->itemIndex == kAllItemPrice) priceColumn = c;
  ASSERT_GE(priceColumn, 0);
  grid->OnHeaderClick(priceColumn);
  EXPECT_LT(made(), kListed / 4);
  double last = 0;
  for (int r = 0; r < grid->GetRowCount(); ++r) {
    const double price = grid->GetRowRecord(r)->GetNumberValue(kAllItemPrice);
    EXPECT_GE(price, last);
    last = price;
  }
  EXPECT_EQ(last, highest);
  EXPECT_TRUE(view->Destroy());
}

// The search box over the all-stock rows: by code, by name, by "code:price", with bounds.
TEST_F(PelomarViewTest, StockSearchFiltersTheAllStockRows) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  login_.nUserIdx = 7;
  view->ShowMasterList(MasterOf({{L"A10010", L"알파", 15000},
                                 {L"A10020", L"베타", 15000},
                                 {L"B10010", L"감마", 15000},
                                 {L"A10030", L"델타", 900},
                                 {L"C20000", L"A100", 1200},
                                 {L"A10040", L"엡실론", 2000}}));
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  struct Case {
    const wchar_t* text;
    const wchar_t* low;
    const wchar_t* high;
    std::vector<std::wstring> shown;
  };
  const std::vector<Case> cases = {
      // A code prefix with a price: codes beginning with it at exactly that price (and the
      // row whose name is the key).
      {L"a100:15000", L"", L"", {L"A10010", L"A10020", L"C20000"}},
      {L"A1001:15000", L"", L"", {L"A10010"}},
      // A name that matches ends the search: earlier code matches stay, later rows hide.
      {L"A100", L"", L"", {L"A10010", L"A10020", L"A10030", L"C20000"}},
      {L"100", L"", L"", {L"A10010", L"A10020", L"B10010", L"A10030", L"A10040"}},
      // Bounds: a low bound alone, then both (commas are allowed).
      {L"A", L"1000", L"", {L"A10010", L"A10020", L"A10040"}},
      {L"A", L"1,000", L"2,000", {L"A10040"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << wxString(c.text));
    SetBarText(view, 597, c.text);
    SetBarText(view, 619, c.low);
    SetBarText(view, 618, c.high);
    EXPECT_TRUE(view->OnCommand(670));
    EXPECT_EQ(VisibleCodes(grid), c.shown);
  }
  // Nothing found: the user is told, with the text as typed.
  orv::win::ScriptMessageBoxes({});
  SetBarText(view, 619, L"");
  SetBarText(view, 618, L"");
  SetBarText(view, 597, L" ZZZ ");
  view->OnCommand(670);
  const auto boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].text, "종목코드/종목명에서 (ZZZ)이 검색되지 않았습니다.");
  EXPECT_TRUE(VisibleCodes(grid).empty());
  // The reset empties the boxes and the bounds.
  SetBarText(view, 619, L"5000");
  view->OnCommand(670);
  view->OnCommand(3195);
  EXPECT_EQ(view->SearchText(), L"");
  EXPECT_EQ(view->PriceLow(), 0);
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(view->CommandBar()->Control(619))->GetValue(), "");
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// The first edit of an all-stock cell appends one blank marker row after the stocks; later
// edits, of that row or another, append none, and a new master list starts without it.
TEST_F(PelomarViewTest, TheFirstAllStockEditAppendsOneMarkerRow) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  // The view is destroyed whatever fails below (its workers would keep the test running).
  [&] {
    const auto master = MasterOf({{L"005930", L"보통주", 70000}, {L"000660", L"하이닉스", 900}});
    ASSERT_EQ(view->ShowMasterList(master), 2);
    orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
    ASSERT_NE(grid, nullptr);
    // The rows without a stock, and whether each is shown.
    auto markers = [grid] {
      std::vector<bool> shown;
      for (int i = 0; i < grid->GetRecordCount(); ++i) {
        auto* row = dynamic_cast<CStockRecord*>(grid->GetRecord(i));
        if (row && !row->HasStock()) shown.push_back(row->GetRowIndex() >= 0);
      }
      return shown;
    };
    EXPECT_TRUE(markers().empty());

    ASSERT_TRUE(grid->OnCommitEdit(0, kAllItemComment, L"메모"));
    EXPECT_EQ(markers(), std::vector<bool>{true});
    ASSERT_EQ(grid->GetRecordCount(), 3);
    const orv::ui::CMyReportRecordBase* marker = grid->GetRecord(2);
    EXPECT_EQ(marker->GetItem(kAllItemComment)->backColor, 0xFFFFFFu);
    EXPECT_EQ(marker->GetTextValue(kAllItemCode), L"");
    // The stocks' rows keep their numbers; the marker takes none.
    EXPECT_EQ(grid->GetFooterRecord(0)->GetNumberValue(kAllItemOrder), 2);

    struct Edit {
      int row;
      int item;
      const wchar_t* text;
    };
    for (const Edit& e :
         {Edit{0, kAllItemComment, L"다시"}, Edit{1, kAllItemComment, L"둘"}, Edit{1, 23, L"5"}}) {
      SCOPED_TRACE(testing::Message() << e.row << "/" << e.item);
      ASSERT_TRUE(grid->OnCommitEdit(e.row, e.item, e.text));
      EXPECT_EQ(markers(), std::vector<bool>{true});
    }
    // With no code it passes no filter and no search; showing all rows shows it again.
    view->FilterMasterGrid(0);
    EXPECT_EQ(markers(), std::vector<bool>{false});
    view->FilterMasterGrid(1);
    EXPECT_EQ(markers(), std::vector<bool>{true});
    login_.nUserIdx = 7;
    SetBarText(view, 597, L"0066");
    EXPECT_TRUE(view->OnCommand(670));
    EXPECT_EQ(VisibleCodes(grid), std::vector<std::wstring>{L"000660"});
    EXPECT_EQ(markers(), std::vector<bool>{false});
    SetBarText(view, 597, L"");
    login_.nUserIdx = 0;

    ASSERT_EQ(view->ShowMasterList(master), 2);
    EXPECT_TRUE(markers().empty());
    ASSERT_TRUE(grid->OnCommitEdit(1, 23, L"7"));
    EXPECT_EQ(markers(), std::vector<bool>{true});
  }();
  EXPECT_TRUE(view->Destroy());
}

// A fresh master list shows every listed stock, whatever its code ends in (preferred shares,
// coins, overseas tickers); the search's price bounds then filter it, with or without a text.
TEST_F(PelomarViewTest, MasterListShowsEveryStockAndTheBoundsFilterIt) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  login_.nUserIdx = 7;
  EXPECT_EQ(view->ShowMasterList(MasterOf({{L"005930", L"보통주", 70000},
                                           {L"005935", L"우선주", 60000},
                                           {L"KRW-BTC", L"비트코인", 0},
                                           {L"AAPL", L"애플", 1500},
                                           {L"000660", L"하이닉스", 900}})),
            5);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(VisibleCodes(grid),
            (std::vector<std::wstring>{L"005930", L"005935", L"KRW-BTC", L"AAPL", L"000660"}));
  // The footer counts the rows shown.
  ASSERT_GT(grid->GetFooterRecordCount(), 0);
  EXPECT_EQ(grid->GetFooterRecord(0)->GetNumberValue(kAllItemOrder), 5);

  struct Case {
    const wchar_t* low;
    const wchar_t* high;
    std::vector<std::wstring> shown;
  };
  const std::vector<Case> cases = {
      // A low bound alone: priced rows at or above it (an unpriced coin is out).
      {L"1,500", L"", {L"005930", L"005935", L"AAPL"}},
      {L"1000", L"65000", {L"005935", L"AAPL"}},
      // No low bound: no range (a high bound alone does not filter), and the configured
      // filter shows the codes ending in 0.
      {L"", L"65000", {L"005930", L"000660"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << wxString(c.low) << "-" << wxString(c.high));
    SetBarText(view, 597, L"");
    SetBarText(view, 619, c.low);
    SetBarText(view, 618, c.high);
    EXPECT_TRUE(view->OnCommand(670));
    EXPECT_EQ(VisibleCodes(grid), c.shown);
  }
  struct RangeCase {
    double low, high, price;
    int expected;
  };
  for (const RangeCase& r : std::vector<RangeCase>{{0, 0, 500, -1},
                                                   {0, 9000, 500, -1},
                                                   {1000, 0, 0, 0},
                                                   {1000, 0, 999, 0},
                                                   {1000, 0, 1000, 1},
                                                   {1000, 2000, 2000, 1},
                                                   {1000, 2000, 2001, 0}}) {
    SetBarText(view, 597, L"");
    SetBarText(view, 619, r.low > 0 ? std::to_wstring(static_cast<int>(r.low)).c_str() : L"");
    SetBarText(view, 618, r.high > 0 ? std::to_wstring(static_cast<int>(r.high)).c_str() : L"");
    view->OnCommand(670);
    EXPECT_EQ(view->PriceInFilterRange(r.price), r.expected)
        << r.low << ".." << r.high << " at " << r.price;
  }
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// "엑셀로 출력": the selected tab's grid goes to a workbook as shown, the visible columns'
// titles first; prices become numbers, codes with leading zeros stay text.
TEST_F(PelomarViewTest, ExcelExportWritesTheSelectedTabsGridAsShown) {
  struct NumberCase {
    const wchar_t* text;
    bool number;
    double value;
  };
  const NumberCase numbers[] = {
      {L"70,000", true, 70000}, {L"-1.5", true, -1.5},     {L"0.8", true, 0.8},
      {L"0", true, 0},          {L" 1,234.5 ", true, 1234.5}, {L"005930", false, 0},
      {L"00", false, 0},        {L"12.5%", false, 0},      {L"", false, 0},
      {L"-", false, 0},         {L",100", false, 0},       {L"1.2.3", false, 0},
      {L"KRW-BTC", false, 0},
  };
  for (const NumberCase& c : numbers) {
    double value = -99;
    EXPECT_EQ(WorkbookNumber(c.text, &value), c.number) << wxString(c.text);
    if (c.number) {
      EXPECT_DOUBLE_EQ(value, c.value) << wxString(c.text);
    }
  }

  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  login_.nUserIdx = 7;
  // The command sits in the command menu, enabled for a signed-in user only.
  EXPECT_TRUE(view->CommandState(352).enable);
  std::unique_ptr<wxMenu> menu = view->BuildCommandMenu();
  ASSERT_NE(menu->FindItem(352), nullptr);
  EXPECT_EQ(menu->FindItem(352)->GetItemLabelText().ToStdWstring(), L"엑셀로 출력");

  view->ShowMasterList(MasterOf({{L"005930", L"보통주", 70000}, {L"000660", L"하이닉스", 900}}));
  ASSERT_NE(view->TabControl(), nullptr);
  view->TabControl()->SetSelection(0);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetRowCount(), 2);
  const std::string path = dir_.Path() + "/all.xlsx";
  ASSERT_TRUE(view->WriteSelectedGridWorkbook(Utf8ToWide(path)));

  orv::xl::CXlBook book;
  std::string error;
  ASSERT_TRUE(book.LoadXlsx(path, &error)) << error;
  ASSERT_EQ(book.SheetCount(), 1);
  const orv::xl::CXlSheet* sheet = book.Sheet(0);
  EXPECT_EQ(sheet->Name(), "전종목 시세");
  const std::vector<int> columns = orv::ui::ReportTableColumns(*grid);
  ASSERT_EQ(sheet->LastColumn(), static_cast<int>(columns.size()));
  EXPECT_EQ(sheet->LastRow(), 3);
  int codeColumn = -1, priceColumn = -1;
  for (size_t c = 0; c < columns.size(); ++c) {
    // An untitled column has an empty title cell, which the book does not keep.
    const orv::xl::Cell* cell = sheet->CellAt(0, static_cast<int>(c));
    const std::string title = cell ? cell->text : std::string();
    EXPECT_EQ(title, WideToUtf8(grid->GetColumn(columns[c])->spec.title)) << c;
    if (title == "종목코드") codeColumn = static_cast<int>(c);
    if (title == "현재가") priceColumn = static_cast<int>(c);
  }
  ASSERT_GE(codeColumn, 0);
  ASSERT_GE(priceColumn, 0);
  for (int r = 0; r < 2; ++r) {
    const std::wstring code = grid->GetRowRecord(r)->GetItemCaption(
        grid->GetColumn(columns[codeColumn])->itemIndex);
    const orv::xl::Cell* cell = sheet->CellAt(r + 1, codeColumn);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->type, orv::xl::CellType::kString);
    EXPECT_EQ(cell->text, WideToUtf8(code));
    const orv::xl::Cell* price = sheet->CellAt(r + 1, priceColumn);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->type, orv::xl::CellType::kNumber);
    EXPECT_DOUBLE_EQ(price->number, code == L"005930" ? 70000 : 900);
  }

  // A path that cannot be written is told to the user, and the command reports no success.
  orv::win::ScriptMessageBoxes({IDOK});
  EXPECT_FALSE(view->WriteSelectedGridWorkbook(Utf8ToWide(dir_.Path() + "/no/such/folder/x.xlsx")));
  ASSERT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[0].caption, "ERROR");
  EXPECT_NE(orv::win::ScriptedMessageBoxCalls()[0].text.find("엑셀 파일을 저장하지 못했습니다."),
            std::string::npos);
  orv::win::StopScriptingMessageBoxes();
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// The header menu's column commands: "숨겨진 열 보이기" shows the columns the layout starts
// hidden (the holdings' SMS, 재매수 and 청산매도 checks among them), "열 숨기기" hides the clicked
// one; other commands are not the header menu's.
TEST_F(PelomarViewTest, TheHeaderMenuShowsTheHiddenColumnsAndHidesOne) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  const auto columnTitled = [&](const wchar_t* title) {
    for (int c = 0; c < grid->GetColumnCount(); ++c)
      if (grid->GetColumn(c)->spec.title == title) return c;
    return -1;
  };
  const int sms = columnTitled(L"SMS");
  const int reBuy = columnTitled(L"재매수");
  const int closeOut = columnTitled(L"청산매도");
  const int code = columnTitled(L"코드");
  ASSERT_TRUE(sms >= 0 && reBuy >= 0 && closeOut >= 0 && code >= 0);
  EXPECT_FALSE(grid->GetColumn(sms)->visible);
  EXPECT_TRUE(grid->GetColumn(code)->visible);
  // The header menu carries the commands, in the view's language.
  wxMenu* header = view->ContextMenuPopup(0);
  ASSERT_NE(header, nullptr);
  ASSERT_NE(header->FindItem(679), nullptr);
  EXPECT_EQ(header->FindItemByPosition(1)->GetId(), 679);

  EXPECT_TRUE(view->RunHeaderMenuCommand(*grid, code, 679));
  for (int c : {sms, reBuy, closeOut, code}) EXPECT_TRUE(grid->GetColumn(c)->visible) << c;
  EXPECT_TRUE(view->RunHeaderMenuCommand(*grid, sms, 592));
  EXPECT_FALSE(grid->GetColumn(sms)->visible);
  EXPECT_TRUE(grid->GetColumn(reBuy)->visible);
  EXPECT_FALSE(view->RunHeaderMenuCommand(*grid, sms, 451));
  EXPECT_FALSE(view->RunHeaderMenuCommand(*grid, sms, wxID_NONE));
  EXPECT_FALSE(grid->GetColumn(sms)->visible);
  EXPECT_TRUE(view->Destroy());
}

// The recommended profit-rate dialog: only for a signed-in user; an old table without the coin
// row is replaced; the user's confirmed table becomes the view's.
TEST_F(PelomarViewTest, ProfitRateDialogNeedsALoginAndKeepsTheConfirmedTable) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  orv::win::ScriptMessageBoxes({});
  wxCommandEvent press(wxEVT_BUTTON, IDC_PROFIT_RATES_BUTTON);
  press.SetEventObject(view->ProfitRatesButton());
  view->ProfitRatesButton()->GetEventHandler()->ProcessEvent(press);
  auto boxes = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].text, "로그인을 먼저 해주세요");
  // The dialog may already be made (hidden) by the start-up; it is not shown.
  EXPECT_TRUE(!view->ProfitRateDialog() || !view->ProfitRateDialog()->IsShown());

  login_.nUserIdx = 7;
  ASSERT_NE(view->LoginEngine(), nullptr);
  view->LoginEngine()->WebLogin().m_stopLossRates = WideToUtf8(L"4.9% 이하 수익권=5,0,2,옛 표;");
  view->ProfitRatesButton()->GetEventHandler()->ProcessEvent(press);
  CProfitRateDialog* dialog = view->ProfitRateDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->GetTitle(), wxString(L"권장 수익률 설정"));
  const std::wstring shown = dialog->Table();
  EXPECT_EQ(SplitProfitRateTable(shown).size(), 9u);
  EXPECT_NE(shown.find(L"(코인) 손절 라인=-100,0,0,-11% 권장. -100은 손절안함;"), std::wstring::npos);
  EXPECT_NE(shown.find(L"5~14.9% 수익권=-2.5,1,5,-3% 낮게. 간격 6% 권장;"), std::wstring::npos);

  // "No" keeps the view's table; "yes" makes the dialog's table the view's.
  orv::win::ScriptMessageBoxes({IDNO, IDYES});
  dialog->SetTable(L"4.9% 이하 수익권=4,1,3,내 설정, 쉼표 포함;(코인) 손절 라인=-50,0,0,코인;");
  EXPECT_FALSE(dialog->ApplyTable());
  EXPECT_EQ(view->RateTableText(), shown);
  EXPECT_TRUE(dialog->ApplyTable());
  boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(view->RateTableText(),
            L"4.9% 이하 수익권=4,1,3,내 설정, 쉼표 포함;(코인) 손절 라인=-50,0,0,코인;");
  EXPECT_FALSE(dialog->IsShown());
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "QUESTION");
  EXPECT_EQ(boxes.back().text.rfind("익절, 손절을 현 수익률 기준 적절히 조절하겠습니까?", 0), 0u);
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// The trading log's backup holds every line written, and the log goes on after it.
TEST_F(PelomarViewTest, TradingLogBackupHoldsEveryLine) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  Stock_s* stock =
      view->Engine().Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  TradingLine_s line;
  line.result_code = 30;
  line.result_msg = L"첫 줄";
  ASSERT_EQ(view->Engine().Logs().WriteTradingLine(nullptr, stock, line), 0);
  std::wstring backup;
  ASSERT_EQ(view->BackupTradingLog(&backup), 1);
  const std::string log = view->Engine().Logs().GetTradingLogPath();
  EXPECT_EQ(WideToUtf8(backup), log + ".bak");
  EXPECT_EQ(ReadFile(WideToUtf8(backup)), ReadFile(log));
  EXPECT_NE(ReadFile(WideToUtf8(backup)).find("첫 줄"), std::string::npos);
  line.result_msg = L"둘째 줄";
  ASSERT_EQ(view->Engine().Logs().WriteTradingLine(nullptr, stock, line), 0);
  EXPECT_NE(ReadFile(log).find("둘째 줄"), std::string::npos);
  EXPECT_EQ(ReadFile(WideToUtf8(backup)).find("둘째 줄"), std::string::npos);
  EXPECT_TRUE(view->Destroy());
}

// Login flags, auto-login and the code update's questions.
TEST_F(PelomarViewTest, LoginSwitchesAndTheCodeUpdateAskFirst) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  view->SetAccountLoginFlags(1, 0);
  view->SetAccountLoginFlags(-1, 1);
  EXPECT_EQ(view->LoginFlags() & (LOGIN_FLAG_AUTO | LOGIN_FLAG_SAVE_PASSWORD),
            LOGIN_FLAG_AUTO | LOGIN_FLAG_SAVE_PASSWORD);
  orv::win::ScriptMessageBoxes({IDNO, IDYES, IDOK});
  view->OnCommand(1307);  // on: asked whether to show the window again; "no" keeps it
  EXPECT_EQ(view->AutoLogin(), 1);
  view->OnCommand(1307);
  EXPECT_EQ(view->AutoLogin(), 0);
  view->OnCommand(1308);
  EXPECT_EQ(view->LoginWindowAtStart(), 1);
  // Signed out with no log-in saved, the switch's change is said to apply from the next log-in.
  auto boxes = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text.rfind("어플 자동 시작시, 로그인 창을 표출할까요?", 0), 0u);
  EXPECT_EQ(boxes[2].caption, "INFORMATION");
  EXPECT_NE(boxes[2].text.find("다음 로그인부터"), std::string::npos) << boxes[2].text;
  EXPECT_EQ(boxes[3].caption, "INFORMATION");
  EXPECT_NE(boxes[3].text.find("현재는 체크 상태입니다."), std::string::npos);

  // The code update: only an administrator with a master list; it asks before it starts.
  login_.nUserIdx = 7;
  login_.byUserLevel = 90;
  orv::win::ScriptMessageBoxes({IDOK, IDNO, IDYES});
  view->OnCommand(1326);  // no master list yet
  view->Engine().Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0, 0, 0, 0);
  view->OnCommand(1326);  // "no": nothing starts
  EXPECT_FALSE(view->Engine().MasterCodes().CodeUpdateRunning());
  EXPECT_EQ(view->StartCodeUpdateThread(true), 1);
  boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "종목코드 갱신은 관리자만 가능합니다.\n너그러이 이해 부탁드립니다");
  EXPECT_EQ(boxes[1].text, "종목 코드를 업데이트 할까요 ?");
  // Stopping waits for the thread, well inside its 3000 ms.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(view->Engine().MasterCodes().StopCodeUpdateThread(3000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_FALSE(view->Engine().MasterCodes().CodeUpdateRunning());

  // Signed in, the auto-login switch goes into the user's saved login, whose sealed texts stay
  // as they were; a "no" writes nothing.
  ASSERT_NE(view->LoginEngine(), nullptr);
  CWebLogin& web = view->LoginEngine()->WebLogin();
  web.m_userId = L"kim";
  web.m_agencyIdx = 3;
  sqlite3* db = view->LoginEngine()->PluginDb();
  ASSERT_NE(db, nullptr);
  const int company = web.LoginInfo().nCompanyIdx;
  ASSERT_EQ(GfxSaveLoginCredentialToLoal(&run_, db, 1000, company, 3, 0, LOGIN_FLAG_SAVE_PASSWORD,
                                         1, 7, L"kim", L"key-1", L"secret-1", L"", L""),
            1);
  const auto savedLogin = [&] {
    SavedLogin_s saved;
    EXPECT_EQ(GfxLoadSavedLogin(db, company, 3, L"kim", &saved), 1);
    return saved;
  };
  ASSERT_EQ(view->AutoLogin(), 0);
  orv::win::ScriptMessageBoxes({IDYES, IDNO, IDYES});
  view->OnCommand(1307);
  SavedLogin_s saved = savedLogin();
  EXPECT_EQ(saved.autoLogin, 1);
  EXPECT_EQ(saved.loginFlags, LOGIN_FLAG_AUTO | LOGIN_FLAG_SAVE_PASSWORD);
  EXPECT_EQ(saved.keyText, L"key-1");
  EXPECT_EQ(saved.secretText, L"secret-1");
  EXPECT_EQ(saved.userIdx, 7);
  view->OnCommand(1307);  // "no": stays on
  EXPECT_EQ(savedLogin().autoLogin, 1);
  view->OnCommand(1307);
  saved = savedLogin();
  EXPECT_EQ(saved.autoLogin, 0);
  EXPECT_EQ(saved.loginFlags, static_cast<uint32_t>(LOGIN_FLAG_SAVE_PASSWORD));
  EXPECT_EQ(saved.keyText, L"key-1");
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 3u);  // no error box
  orv::win::StopScriptingMessageBoxes();
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, GridEditsGoThroughTheGridsNotificationsToTheHolding) {
  block_.pfnNotify = &RecordHostNotice;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 10200, 2);
  h->rules_ready = 1;
  h->min_take_profit = 5;
  h->stop_loss_rate = -5;
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  using Row = CRurezOzadoResultRecord;
  const int shown = grid->GetRowIndex(RowOf(view, h));
  ASSERT_GE(shown, 0);

  // Which cells may be edited: the step cells only in the per-stock step mode.
  struct Editable {
    int item;
    bool perStock;
    bool allowed;
  };
  const Editable editable[] = {
      {Row::kColCode, false, false},         {Row::kColFirstStep, false, false},
      {Row::kColStepInterval, false, false}, {Row::kColSplitRate, false, false},
      {Row::kColBaseRange, false, false},    {Row::kColStepInterval, true, true},
      {Row::kColSplitRate, true, true},      {Row::kColStopLoss, false, true},
  };
  for (const Editable& e : editable) {
    engine.Options().sell_one_by_one = e.perStock ? 1 : 0;
    orv::ui::ReportNotify nm;
    nm.code = orv::ui::REPORT_NM_REQUESTEDIT;
    nm.ctrlId = IDC_MY_STOCK_GRID;
    nm.grid = grid;
    nm.row = shown;
    nm.column = e.item;
    EXPECT_EQ(view->OnGridNotify(nm), 1);
    EXPECT_EQ(nm.cancel == FALSE, e.allowed) << e.item << " per-stock " << e.perStock;
  }
  engine.Options().sell_one_by_one = 0;

  // A typed stop-loss of 3 is a loss of 3 %; -150 means none.
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColStopLoss, L"3"));
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -3);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColStopLoss), -3);
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColStopLoss)->backColor, 15130800u);
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColStopLoss, L"-150"));
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -100);
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColStopLoss)->backColor, 10479609u);

  // A stop-loss above the current profit asks; declining puts the old value back.
  orv::win::ScriptMessageBoxes({IDNO});
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColStopLoss, L"-1"));
  const auto asked = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(asked.size(), 0u);  // -1 lies below +2 %: taken without a question
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -1);
  h->stock->cur_price = 9800;
  h->profit_rate = -2;
  engine.ViewSnapshots().PublishHoldings();
  orv::win::ScriptMessageBoxes({IDNO});
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColStopLoss, L"-1.5"));
  const auto declined = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(declined.size(), 1u);
  EXPECT_EQ(declined[0].caption, "QUESTION");
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -1);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColStopLoss), -1);

  // A take-profit too near the current profit is refused and the cell shows the old value.
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColMinProfit, L"-1.5"));
  EXPECT_DOUBLE_EQ(h->min_take_profit, 5);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColMinProfit), 5);
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColMinProfit, L"8"));
  EXPECT_DOUBLE_EQ(h->min_take_profit, 8);
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColMinProfit)->backColor, 10070783u);
  // The next account refresh shows the levels the rules use, the edited ones included.
  h->step_width = 3;
  engine.ViewSnapshots().PublishHoldings();
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColMinProfit), 8);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColStopLoss), -1);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColStepInterval), 3);

  // Automatic trading cannot be checked on while the holding has no price.
  h->stock->cur_price = 0;
  orv::win::ScriptMessageBoxes({IDOK});
  grid->OnToggleCheck(shown, Row::kColAutoTrade);
  const auto noPrice = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(noPrice.size(), 1u);
  EXPECT_EQ(noPrice[0].caption, "ERROR");
  EXPECT_EQ(noPrice[0].text, "실시간 시세가 수신되지 않아서,\n자동매매 설정을 할 수 없습니다.");
  EXPECT_EQ(h->auto_trade, 0);
  EXPECT_FALSE(RowOf(view, h)->GetCheckValue(Row::kColAutoTrade));
  h->stock->cur_price = 9800;

  // The comment of a holdings row goes to its stock and to the stock's all-stock row.
  engine.ViewSnapshots().PublishMasterList();
  ASSERT_TRUE(grid->OnCommitEdit(shown, Row::kColComment, L"장기 보유"));
  EXPECT_EQ(h->stock->listing.comment, L"장기 보유");
  orv::ui::CMyReportCtrl* all = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_EQ(all->GetRecordCount(), 1);
  EXPECT_EQ(all->GetRecord(0)->GetTextValue(kAllItemComment), L"장기 보유");
  // And an all-stock comment, found by the row's code, reaches the holdings row trimmed.
  ASSERT_TRUE(all->OnCommitEdit(all->GetRowIndex(all->GetRecord(0)), kAllItemComment,
                                L"  목표 8만  "));
  EXPECT_EQ(h->stock->listing.comment, L"목표 8만");
  EXPECT_EQ(RowOf(view, h)->GetTextValue(Row::kColComment), L"목표 8만");
  EXPECT_TRUE(view->Destroy());
}

// The cell buttons that open the grids' edit boxes: the all-stock comment's "..." opens a
// multi-line 400 x 200 box whose text becomes the stock's comment; the holding's "EQ." opens a
// one-line 100 x 150 box whose text becomes the stock's band, shown again by a row made anew.
// Typed in place, the band cell takes nothing. The footer rows show the configured reference
// stocks the master list holds.
TEST_F(PelomarViewTest, CellButtonsOpenTheirEditBoxesAndTheFooterShowsTheReferenceStocks) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  using Row = CRurezOzadoResultRecord;
  StockTrade_s* h = AddHeldStock(engine, L"005930", 10200, 2);
  h->stock->name = L"삼성전자";
  engine.ViewSnapshots().PublishHoldings();
  engine.ViewSnapshots().PublishMasterList();
  orv::ui::CMyReportCtrl* own = view->Grid(IDC_MY_STOCK_GRID);
  orv::ui::CMyReportCtrl* all = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_GE(own->GetRowIndex(RowOf(view, h)), 0);
  ASSERT_EQ(all->GetRecordCount(), 1);
  EXPECT_FALSE(own->OnRequestEdit(own->GetRowIndex(RowOf(view, h)), Row::kColBaseRange))
      << "the band can be typed in place";

  struct Box {
    const char* name;
    orv::ui::CMyReportCtrl* grid;
    int column;
    wxSize size;
    bool multiLine;
    const wchar_t* text;
  };
  const Box boxes[] = {
      {"comment", all, kAllItemComment, wxSize(400, 200), true, L"목표 8만\n분할 매도"},
      {"band", own, Row::kColBaseRange, wxSize(100, 150), false, L"9800~10500"},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    const int row = b.grid == own ? own->GetRowIndex(RowOf(view, h)) : 0;
    // Each cell has the one button.
    b.grid->OnCellButton(row, b.column, 0);
    wxWindow* popup = orv::ui::OpenReportEditPopup();
    ASSERT_NE(popup, nullptr) << "no edit box opened";
    auto* edit = dynamic_cast<wxTextCtrl*>(popup->GetChildren().front());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetSize(), b.size);
    EXPECT_EQ(edit->IsMultiLine(), b.multiLine);
    edit->SetValue(b.text);
    orv::ui::CloseReportEditPopup(true);
  }
  EXPECT_EQ(h->stock->listing.comment, L"목표 8만\n분할 매도");
  EXPECT_EQ(h->stock->listing.band, L"9800~10500");
  EXPECT_EQ(RowOf(view, h)->GetTextValue(Row::kColBaseRange), L"9800~10500");
  // A row made anew shows the band kept with the stock.
  view->HoldingsRows()->RemoveRows();
  engine.ViewSnapshots().PublishHoldings();
  ASSERT_NE(RowOf(view, h), nullptr);
  EXPECT_EQ(RowOf(view, h)->GetTextValue(Row::kColBaseRange), L"9800~10500");
  // The button opens the box again; Escape keeps the band.
  own->OnCellButton(own->GetRowIndex(RowOf(view, h)), Row::kColBaseRange, 0);
  ASSERT_NE(orv::ui::OpenReportEditPopup(), nullptr);
  orv::ui::CloseReportEditPopup(false);
  EXPECT_EQ(h->stock->listing.band, L"9800~10500");

  // The reference stocks: the main one the master list holds, the sub one it does not.
  ASSERT_EQ(own->GetFooterRecordCount(), 2);
  stock_option_s options = engine.Config().CopyOptions();
  std::wcscpy(options.main_code, L"005930");
  std::wcscpy(options.sub_code, L"999999");
  view->ReplaceOptions(options);
  view->ApplyStockOptions(false);
  EXPECT_EQ(own->GetFooterRecord(0)->GetTextValue(Row::kColCode), L"삼성전자");
  EXPECT_EQ(own->GetFooterRecord(0)->GetTextValue(Row::kColName), L"삼성전자 [005930]");
  EXPECT_EQ(own->GetFooterRecord(1)->GetTextValue(Row::kColCode), L"");
  EXPECT_EQ(own->GetFooterRecord(1)->GetTextValue(Row::kColName), L"");
  // Cleared, the first footer row shows its caption again.
  options.main_code[0] = 0;
  view->ReplaceOptions(options);
  view->ApplyStockOptions(false);
  EXPECT_EQ(own->GetFooterRecord(0)->GetTextValue(Row::kColCode), L"");
  EXPECT_EQ(own->GetFooterRecord(0)->GetTextValue(Row::kColName), L"전체 주식(자동 체크 권장)");
  EXPECT_TRUE(view->Destroy());
}

// The toolbar's step interval reaches every held stock: its ladder is rebuilt on the new
// interval from its average price, and its row shows it.
TEST_F(PelomarViewTest, TheStepIntervalRebuildsEveryLadder) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* moved = AddHeldStock(engine, L"005930", 11000, 10);
  StockTrade_s* narrow = AddHeldStock(engine, L"000660", 11000, 10);
  for (StockTrade_s* h : {moved, narrow}) {
    h->rules_ready = 1;
    h->min_take_profit = 4;
  }
  moved->avg_price = 10500;  // bought more since the ladder was made
  narrow->step_width = 0.4;
  engine.Options().min_take_profit = 6;
  engine.ViewSnapshots().PublishHoldings();

  // Without force only the holding whose base moved is rebuilt; the one narrower than 1 % takes
  // the minimum take-profit option; an interval of 0.3 is raised to 0.5.
  EXPECT_EQ(engine.HoldingEditor().ApplyStepIntervalToHoldings(0.3, 0), 1);
  EXPECT_DOUBLE_EQ(moved->step_base_price, 10500);
  EXPECT_DOUBLE_EQ(moved->step_width, 0.5);
  EXPECT_DOUBLE_EQ(moved->stairs[2].threshold - moved->stairs[1].threshold, 0.5);
  EXPECT_DOUBLE_EQ(narrow->step_width, 6);
  EXPECT_DOUBLE_EQ(narrow->step_base_price, 10000);
  // An interval of 0.1 or less is not given to any holding, even forced (the one below 1 % takes
  // the option again).
  EXPECT_EQ(engine.HoldingEditor().ApplyStepIntervalToHoldings(0.05, 1), 2);
  EXPECT_DOUBLE_EQ(moved->step_width, 6);
  EXPECT_DOUBLE_EQ(narrow->step_width, 6);

  // The toolbar combo, as the user picks an entry: every ladder takes the option's interval.
  auto* step = dynamic_cast<wxComboBox*>(view->CommandBar()->Control(378));
  ASSERT_NE(step, nullptr);
  ASSERT_GT(step->GetCount(), 1u);
  step->SetSelection(static_cast<int>(step->GetCount()) - 1);
  ASSERT_TRUE(view->OnToolbarExecute(378));
  const double width = engine.Options().step_width;
  for (StockTrade_s* h : {moved, narrow}) {
    EXPECT_DOUBLE_EQ(h->step_width, width);
    EXPECT_DOUBLE_EQ(h->stairs[3].threshold - h->stairs[2].threshold, width);
    EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(CRurezOzadoResultRecord::kColStepInterval),
                     width);
  }
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, TheGridMenuPresetsChangeEveryHoldingAndReportTheCount) {
  block_.pfnNotify = &RecordHostNotice;
  HostNotices().clear();
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  std::vector<StockTrade_s*> holdings;
  for (int i = 0; i < 100; ++i) {
    wchar_t code[8];
    std::swprintf(code, 8, L"%06d", 100000 + i);
    holdings.push_back(AddHeldStock(engine, code, 11000, 10));
    holdings.back()->sell_ratio = 100;
    holdings.back()->rules_ready = 1;
  }
  engine.ViewSnapshots().PublishHoldings();
  engine.Options().changed = 0;

  // 95 % on holdings that have 100: every row changes and is re-sized.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  view->ApplyMinProfitPreset(3191, 0);
  auto calls = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "매도 비중을 95%로 조정할까요?");
  EXPECT_EQ(calls[1].text, "전체 보유 종목중, 100개가 매도 비중이 95%로 수정 되었습니다.");
  for (StockTrade_s* h : holdings) EXPECT_DOUBLE_EQ(h->sell_ratio, 95);
  EXPECT_EQ(RowOf(view, holdings[7])->GetOptionsValue(CRurezOzadoResultRecord::kColSellRatio),
            95);
  EXPECT_EQ(engine.Options().changed, 2);
  EXPECT_EQ(HostNotices().back().text,
            L"전체 보유 종목중, 100개가 매도 비중이 95%로 수정 되었습니다.");
  EXPECT_NE(TradingLog(view).find(",55,매도 비중.설정,"), std::string::npos);

  // The same ratio again changes nothing.
  engine.Options().changed = 0;
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  view->SetSellRatioForAll(95, 1);
  calls = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].caption, "ERROR");
  EXPECT_EQ(calls[1].text, "수정된 종목이 없습니다.");
  EXPECT_EQ(engine.Options().changed, 0);
  // The trading log records the setting all the same.
  {
    const std::string log = TradingLog(view);
    size_t lines = 0;
    for (size_t at = log.find(",55,매도 비중.설정,"); at != std::string::npos;
         at = log.find(",55,매도 비중.설정,", at + 1))
      ++lines;
    EXPECT_EQ(lines, 2u);
  }

  // A stop-loss preset of -5 below the profit rate of 10 % for all rows; automatic trading
  // stops.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(view->ApplyRatePresetToAll(-5, -5, 0, 1, 0, 0, 0, 0), 0);  // at or below +10 %: kept
  orv::win::StopScriptingMessageBoxes();
  for (StockTrade_s* h : holdings) h->stop_loss_rate = 20;
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(view->ApplyRatePresetToAll(-5, -5, 0, 1, 0, 0, 0, 0), 100);
  calls = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].text.find("[전체] 보유종목의 *손절구간* 을 자동으로 설정할까요?"),
            std::string::npos);
  EXPECT_NE(calls[1].text.find("[전체] 보유 종목중, 100개의 *손절구간*이 수정 되었습니다."),
            std::string::npos);
  for (StockTrade_s* h : holdings) {
    EXPECT_DOUBLE_EQ(h->stop_loss_rate, 5);
    EXPECT_EQ(h->auto_trade, 0);
  }
  EXPECT_EQ(RowOf(view, holdings[3])->GetItem(CRurezOzadoResultRecord::kColStopLoss)->backColor,
            0xe6e0b0u);
  EXPECT_NE(TradingLog(view).find(",56,전종목.손절/익절률.재설정,"), std::string::npos);

  // A negative split-order amount is applied by its size.
  engine.Options().split_sell_amount_won = -300000;
  EXPECT_EQ(view->ApplyStopLossOptionToAll(-1, 1, 0), 100);
  for (StockTrade_s* h : holdings) EXPECT_DOUBLE_EQ(h->split_amount, 300000);
  EXPECT_EQ(HostNotices().back().text, L"보유 종목의 [스탑로스 옵션] *전체 설정* (100개)되었습니다.");
  EXPECT_EQ(view->PendingSave(), 2);
  // The mode reaches every row's four per-stock option cells: they take typing in the
  // individual mode only.
  using Row = CRurezOzadoResultRecord;
  const int optionCells[] = {Row::kColSellRatio, Row::kColStopLoss, Row::kColMinProfit,
                             Row::kColStepInterval};
  for (int mode : {1, 0}) {
    EXPECT_EQ(view->ApplyStopLossOptionToAll(mode, 0, 0), 100);
    EXPECT_EQ(HostNotices().back().text,
              mode ? L"보유 종목의 [스탑로스 옵션] *개별 설정* (100개)되었습니다."
                   : L"보유 종목의 [스탑로스 옵션] *전체 설정* (100개)되었습니다.");
    for (StockTrade_s* h : {holdings[0], holdings[99]})
      for (int cell : optionCells)
        EXPECT_EQ(RowOf(view, h)->GetItem(cell)->editable, mode == 1) << mode << " " << cell;
  }
  EXPECT_TRUE(view->Destroy());
}

// The holdings grid's check cells switch the holding and tell the user; the all-stock 감시
// check is the stock's interest flag.
// The question of a row's 청산매도 check names the time the close-out starts on the holding's
// own market clock: an overseas holding's is its exchange's, the same lead before its close,
// and the question says which clock that is.
TEST_F(PelomarViewTest, TheCloseOutQuestionOfAnOverseasRowNamesItsMarketsTime) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  engine.Options().close_out_time = 1900;
  engine.Rules().SetDomesticClose(2000);
  const struct {
    const wchar_t* code;
    uint8_t market;
    char letter;
    const char* time;
    const char* clock;  // the market clock the question names; none for the local one
  } rows[] = {
      {L"005930", kMarketDomestic, '1', "19:00", ""},
      {L"AAPL", kMarketOverseas, 'N', "15:00", "뉴욕"},   // an hour before New York's 16:00 close
      {L"00700", kMarketOverseas, 'H', "15:00", "홍콩"},  // an hour before Hong Kong's 16:00 close
  };
  std::vector<StockTrade_s*> held;
  for (const auto& r : rows) {
    StockTrade_s* h = AddHeldStock(engine, r.code, 100, 2);
    h->stock->market = r.market;
    h->stock->market_letter = r.letter;
    held.push_back(h);
  }
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  for (size_t i = 0; i < held.size(); ++i) {
    SCOPED_TRACE(rows[i].time);
    const int shown = grid->GetRowIndex(RowOf(view, held[i]));
    ASSERT_GE(shown, 0);
    orv::win::ScriptMessageBoxes({IDYES});
    ASSERT_TRUE(grid->OnToggleCheck(shown, CRurezOzadoResultRecord::kColCloseOut));
    const auto asked = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    const std::string time = rows[i].time;
    EXPECT_EQ(asked[0].text.rfind("종반(" + time + " 이후) 시간에 분할 매도를 설정 할까요?\n", 0), 0u)
        << asked[0].text;
    EXPECT_NE(asked[0].text.find("를 " + time + "시 이후부터"), std::string::npos);
    const std::string clock = rows[i].clock;
    if (clock.empty())
      EXPECT_EQ(asked[0].text.find("현지 시각"), std::string::npos) << asked[0].text;
    else
      EXPECT_NE(asked[0].text.find("\n\n※ 시각은 " + clock + " 현지 시각입니다"), std::string::npos)
          << asked[0].text;
    EXPECT_EQ(held[i]->close_out_on, 1);
  }
  EXPECT_TRUE(view->Destroy());
}

TEST_F(PelomarViewTest, HoldingChecksSwitchTheHoldingAndTellTheUser) {
  block_.pfnNotify = &RecordHostNotice;
  HostNotices().clear();
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* h = AddHeldStock(engine, L"005930", 10200, 2);
  h->rules_ready = 1;
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  using Row = CRurezOzadoResultRecord;
  const int shown = grid->GetRowIndex(RowOf(view, h));
  ASSERT_GE(shown, 0);

  // Automatic trading on: the notice names the stop-loss price from the current price, the
  // trading log gets line 24; off: line 25.
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColAutoTrade));
  EXPECT_EQ(h->auto_trade, 1);
  EXPECT_TRUE(RowOf(view, h)->GetCheckValue(Row::kColAutoTrade));
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColAutoTrade)->backColor, kAutoTradeOnBack);
  ASSERT_FALSE(HostNotices().empty());
  EXPECT_EQ(HostNotices().back().kind, 8);
  EXPECT_EQ(HostNotices().back().text, L"005930(005930) 자동 매매 *설정* (손절가 : 9690)");
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColAutoTrade));
  EXPECT_EQ(h->auto_trade, 0);
  EXPECT_EQ(HostNotices().back().text, L"005930(005930) 자동 매매 *취소(Cancel)* (손절가 : 9690)");
  const std::string log = TradingLog(view);
  EXPECT_NE(log.find(",24,종목.자동설정,"), std::string::npos);
  EXPECT_NE(log.find(",25,종목.자동설정,"), std::string::npos);

  // SMS and re-buy switch the holding and tell the host.
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColSms));
  EXPECT_EQ(h->sms_on, 1);
  EXPECT_EQ(HostNotices().back().text, L"005930(005930) SMS 송신 *설정* 되었습니다.");
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColReBuy));
  EXPECT_EQ(h->rebuy_on, 1);
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColReBuy)->backColor, 0x00B3B3u);
  EXPECT_EQ(HostNotices().back().text, L"005930(005930) 자동 재매수 *설정* 되었습니다.");

  // The close-out sale asks first; "no" leaves it off and the cell unchecked.
  for (int answer : {IDNO, IDYES}) {
    orv::win::ScriptMessageBoxes({answer});
    ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColCloseOut));
    const auto asked = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "QUESTION");
    EXPECT_EQ(
        asked[0].text.rfind("종반(15:30 이후) 시간에 분할 매도를 설정 할까요?\n005930(005930) "
                            "를 15:30시 이후부터",
                            0),
        0u);
    EXPECT_EQ(h->close_out_on, answer == IDYES ? 1 : 0);
    EXPECT_EQ(RowOf(view, h)->GetCheckValue(Row::kColCloseOut), answer == IDYES);
  }
  EXPECT_EQ(RowOf(view, h)->GetItem(Row::kColCloseOut)->backColor, kAutoTradeOffBack);
  // Clearing the tick asks nothing.
  orv::win::ScriptMessageBoxes({});
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColCloseOut));
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(h->close_out_on, 0);

  // The all-stock 감시 check.
  engine.ViewSnapshots().PublishMasterList();
  orv::ui::CMyReportCtrl* all = view->Grid(IDC_ALL_STOCK_GRID);
  ASSERT_EQ(all->GetRecordCount(), 1);
  ASSERT_TRUE(all->OnToggleCheck(all->GetRowIndex(all->GetRecord(0)), kAllItemWatch));
  EXPECT_EQ(h->stock->interest, 1);
  EXPECT_TRUE(view->Destroy());
}

namespace {

// The host functions the view asked for, in order: "show:<text>" or "hide".
std::vector<std::wstring>& PopupCalls() {
  static std::vector<std::wstring> calls;
  return calls;
}

int RecordPopupCall(void*, int kind, int code, int, int, int, const wchar_t* text1,
                    const wchar_t*, const wchar_t*, intptr_t, intptr_t, int*, wchar_t*, void*,
                    void*, uint32_t, void*, LoginCallback, LoginNotifyCallback, intptr_t,
                    intptr_t) {
  if (kind != HOST_CMD_KIND_FUNCTION) return 0;
  if (code == MAINFRAME_FN_WAIT_CONFIRM)
    PopupCalls().push_back(L"show:" + std::wstring(text1 ? text1 : L""));
  else if (code == MAINFRAME_FN_HIDE_WAIT_CONFIRM)
    PopupCalls().push_back(L"hide");
  return 0;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < until) PumpFor(20);
  return done();
}

}  // namespace

namespace {

struct LoginCommandCall {
  int code;
  std::wstring title, help, secretLabel, buffer;
  uint32_t flags;
  void* context;
  LoginCallback login;
  LoginNotifyCallback notify;
};
std::vector<LoginCommandCall>& LoginCommandCalls() {
  static std::vector<LoginCommandCall> calls;
  return calls;
}

int RecordLoginCommand(void*, int kind, int code, int, int, int, const wchar_t* text1,
                       const wchar_t* text2, const wchar_t* text3, intptr_t, intptr_t, int*,
                       wchar_t* buf, void*, void*, uint32_t flags, void* cbCtx,
                       LoginCallback login, LoginNotifyCallback notify, intptr_t, intptr_t) {
  if (kind != HOST_CMD_KIND_FUNCTION ||
      (code != MAINFRAME_FN_LOGIN && code != MAINFRAME_FN_LOGOUT))
    return 0;
  LoginCommandCalls().push_back({code, text1 ? text1 : L"", text2 ? text2 : L"",
                                 text3 ? text3 : L"", buf ? buf : L"", flags, cbCtx, login,
                                 notify});
  return 0;
}

}  // namespace

// The view's login and logout commands open the host's dialogs with the login's texts; the
// login dialog calls back through the view.
TEST_F(PelomarViewTest, LoginAndLogoutCommandsPassTheirTextsToTheHost) {
  block_.pfnCommand = &RecordLoginCommand;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  LoginCommandCalls().clear();
  view->OnCommand(948);
  login_.nUserIdx = 7;
  view->OnCommand(949);
  block_.pfnCommand = nullptr;
  const auto& calls = LoginCommandCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, MAINFRAME_FN_LOGIN);
  EXPECT_EQ(calls[0].title, L"로그인");
  EXPECT_EQ(calls[0].help.rfind(L"\n-------\n증권사 : DB금융투자\n-------\n1. Open-API", 0), 0u);
  EXPECT_EQ(calls[0].secretLabel, L"시크릿 키");
  EXPECT_EQ(calls[0].buffer.rfind(L"증권사/거래소 계좌가 없는 회원 가입은 허용되지 않습니다.", 0),
            0u);
  EXPECT_EQ(calls[0].flags, 0x4000u);
  EXPECT_EQ(calls[0].context, view);
  EXPECT_EQ(calls[0].login, &CPelomarView::LoginCallback);
  EXPECT_EQ(calls[0].notify, &CPelomarView::LoginNotifyCallback);
  EXPECT_EQ(calls[1].code, MAINFRAME_FN_LOGOUT);
  EXPECT_EQ(calls[1].title, L"로그아웃");
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// A notice with a time-out hides by itself once it ends; a later notice replaces the earlier
// one and its time-out; 0 keeps the notice until it is replaced or hidden.
TEST_F(PelomarViewTest, TheWaitingPopupHidesAfterItsTimeOutUnlessReplaced) {
  block_.pfnCommand = &RecordPopupCall;
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  auto& calls = PopupCalls();
  calls.clear();
  auto hides = [&] { return std::count(calls.begin(), calls.end(), std::wstring(L"hide")); };

  view->ShowWaitingPopup(true, L"끝", L"종료", 100);
  ASSERT_EQ(calls, std::vector<std::wstring>{L"show:끝"});
  EXPECT_TRUE(PumpUntil([&] { return hides() == 1; }, 5000)) << "the notice stayed";

  // Replaced before its time-out by a notice that stays: nothing hides it.
  view->ShowWaitingPopup(true, L"첫째", L"", 100);
  view->ShowWaitingPopup(true, L"둘째", L"", 0);
  PumpFor(400);
  EXPECT_EQ(hides(), 1) << "the replaced notice's time-out hid the one that stays";
  EXPECT_EQ(calls.back(), L"show:둘째");

  // Replaced by one with a longer time-out: it lasts that long, not the first one's.
  view->ShowWaitingPopup(true, L"짧은", L"", 100);
  const auto shown = std::chrono::steady_clock::now();
  view->ShowWaitingPopup(true, L"긴", L"", 600);
  EXPECT_TRUE(PumpUntil([&] { return hides() == 2; }, 5000));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(600));

  // Hidden by the caller: its time-out does not fire again afterwards.
  view->ShowWaitingPopup(true, L"숨김", L"", 100);
  view->ShowWaitingPopup(false, nullptr, nullptr, 0);
  EXPECT_EQ(hides(), 3);
  PumpFor(400);
  EXPECT_EQ(hides(), 3);
  EXPECT_TRUE(view->Destroy());
  block_.pfnCommand = nullptr;
}

// The header menu of the holdings grid: "숨겨진 열 보이기" shows the hidden columns (the SMS,
// 재매수 and 청산매도 checks among them), "열 숨기기" hides the clicked one again; the copied
// captions are the column's title, or every title with its width ('?' before a hidden one's).
TEST_F(PelomarViewTest, TheHeaderMenuShowsAndHidesColumnsAndCopiesCaptions) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  int closeCol = -1;
  for (int c = 0; c < grid->GetColumnCount(); ++c)
    if (grid->GetColumn(c)->itemIndex == CRurezOzadoResultRecord::kColCloseOut) closeCol = c;
  ASSERT_GE(closeCol, 0);
  ASSERT_FALSE(grid->GetColumn(closeCol)->visible) << "hidden until the user shows it";
  const std::wstring all = CPelomarView::ColumnCaptionText(*grid, -1);
  EXPECT_NE(all.find(L";청산매도:?" + std::to_wstring(grid->GetColumn(closeCol)->width) + L";"),
            std::wstring::npos);
  EXPECT_EQ(CPelomarView::ColumnCaptionText(*grid, closeCol), L"청산매도");

  struct Case {
    int id;
    bool visible;
  };
  for (const Case& c : {Case{679, true}, Case{592, false}, Case{679, true}}) {
    ASSERT_TRUE(view->RunHeaderMenuCommand(*grid, closeCol, c.id)) << c.id;
    EXPECT_EQ(grid->GetColumn(closeCol)->visible, c.visible) << c.id;
  }
  EXPECT_NE(CPelomarView::ColumnCaptionText(*grid, -1).find(L";청산매도:" +
                                                            std::to_wstring(grid->GetColumn(closeCol)->width) + L";"),
            std::wstring::npos);
  EXPECT_FALSE(view->RunHeaderMenuCommand(*grid, closeCol, 4242));
  EXPECT_TRUE(view->Destroy());
}

// The summary row's 청산매도 check shows the all-stocks close-out switch the trading options
// keep, from the first holdings shown after a start: a switch set before a restart is seen set.
TEST_F(PelomarViewTest, TheSummaryRowShowsTheAllStocksCloseOutSwitchOfTheOptions) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  AddHeldStock(engine, L"005930", 11000, 10);
  for (const bool on : {true, false, true}) {
    engine.Options().close_out_before_end = on ? 1 : 0;
    engine.ViewSnapshots().PublishHoldings();
    ASSERT_GE(grid->GetFooterRecordCount(), 1);
    auto* summary = dynamic_cast<CRurezOzadoResultRecord*>(grid->GetFooterRecord(0));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->GetCheckValue(CRurezOzadoResultRecord::kColCloseOut), on);
    EXPECT_EQ(summary->GetItem(CRurezOzadoResultRecord::kColCloseOut)->backColor,
              on ? 0xE6E022u : 0xFFFFFFu);
  }
  EXPECT_TRUE(view->Destroy());
}

// The summary row's 청산매도 check sets every holding's close-out switch after its question; a
// declined question turns the all-stocks switch off, leaves each holding's own switch and
// unticks the cell; unticking asks nothing. Its 자동매매 check follows the all-stock switch.
TEST_F(PelomarViewTest, TheSummaryRowsChecksActOnEveryHolding) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  std::vector<StockTrade_s*> holdings = {AddHeldStock(engine, L"005930", 11000, 10),
                                         AddHeldStock(engine, L"035420", 12000, 20)};
  engine.ViewSnapshots().PublishHoldings();
  ASSERT_GE(grid->GetFooterRecordCount(), 2);
  auto* summary = dynamic_cast<CRurezOzadoResultRecord*>(grid->GetFooterRecord(0));
  ASSERT_NE(summary, nullptr);
  const auto columnOf = [&](int item) {
    for (int c = 0; c < grid->GetColumnCount(); ++c)
      if (grid->GetColumn(c)->itemIndex == item) return c;
    return -1;
  };
  const int closeCol = columnOf(CRurezOzadoResultRecord::kColCloseOut);
  const int autoCol = columnOf(CRurezOzadoResultRecord::kColAutoTrade);
  ASSERT_GE(closeCol, 0);
  ASSERT_GE(autoCol, 0);
  const auto rowCloseOut = [&](int i) {
    return RowOf(view, holdings[static_cast<size_t>(i)])
        ->GetCheckValue(CRurezOzadoResultRecord::kColCloseOut);
  };

  holdings[0]->close_out_on = 1;
  orv::win::ScriptMessageBoxes({IDNO});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, closeCol));
  auto boxes = orv::win::ScriptedMessageBoxCalls();
  orv::win::StopScriptingMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "QUESTION");
  EXPECT_EQ(boxes[0].text.rfind("종반(15:30 이후) 시간에 *전종목* 청산 매도(분할 매도)를 설정 할까요?\n"
                                "전 종목이 15:30시 이후부터",
                                0),
            0u)
      << boxes[0].text;
  EXPECT_FALSE(summary->GetCheckValue(CRurezOzadoResultRecord::kColCloseOut));
  EXPECT_EQ(engine.Options().close_out_before_end, 0);
  EXPECT_EQ(holdings[0]->close_out_on, 1);
  EXPECT_EQ(holdings[1]->close_out_on, 0);

  orv::win::ScriptMessageBoxes({IDYES});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, closeCol));
  orv::win::StopScriptingMessageBoxes();
  EXPECT_TRUE(summary->GetCheckValue(CRurezOzadoResultRecord::kColCloseOut));
  EXPECT_EQ(engine.Options().close_out_before_end, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(holdings[static_cast<size_t>(i)]->close_out_on, 1) << i;
    EXPECT_TRUE(rowCloseOut(i)) << i;
    EXPECT_EQ(RowOf(view, holdings[static_cast<size_t>(i)])
                  ->GetItem(CRurezOzadoResultRecord::kColCloseOut)
                  ->backColor,
              0xE6E022u);
  }

  orv::win::ScriptMessageBoxes({});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, closeCol));
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty()) << "unticking asks nothing";
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(engine.Options().close_out_before_end, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(holdings[static_cast<size_t>(i)]->close_out_on, 0) << i;
    EXPECT_FALSE(rowCloseOut(i)) << i;
  }

  // The second footer row switches nothing: its tick is put back.
  auto* second = grid->GetFooterRecord(1);
  ASSERT_TRUE(grid->OnToggleFooterCheck(1, closeCol));
  EXPECT_FALSE(second->GetCheckValue(CRurezOzadoResultRecord::kColCloseOut));
  EXPECT_EQ(holdings[0]->close_out_on, 0);

  // 자동매매 on the summary row: on after the question, off without one.
  orv::win::ScriptMessageBoxes({IDYES});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, autoCol));
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 1u);
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(view->AutoTradeSwitch(0), 1);
  EXPECT_EQ(holdings[0]->auto_trade, 1);
  EXPECT_EQ(holdings[1]->auto_trade, 1);
  EXPECT_TRUE(summary->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  orv::win::ScriptMessageBoxes({});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, autoCol));
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(view->AutoTradeSwitch(0), 0);
  EXPECT_EQ(holdings[0]->auto_trade, 0);
  EXPECT_FALSE(summary->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  // Declined: the switch stays off and the cell shows it.
  orv::win::ScriptMessageBoxes({IDNO});
  ASSERT_TRUE(grid->OnToggleFooterCheck(0, autoCol));
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(view->AutoTradeSwitch(0), 0);
  EXPECT_FALSE(summary->GetCheckValue(CRurezOzadoResultRecord::kColAutoTrade));
  EXPECT_TRUE(view->Destroy());
}

// A log-out that finishes while a box about a holdings row is open (the box lets the window's
// messages run) frees the rows and their holdings: the answer then writes to no row and changes
// no holding. Each handler finds its row again after the box (an ASan build reports a write
// through the freed row).
TEST_F(PelomarViewTest, AnAnswerGivenAfterALogoutFreedTheRowsWritesToNoRow) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  using Row = CRurezOzadoResultRecord;
  struct Case {
    const char* what;
    int answer;
    std::function<void(StockTrade_s&)> prepare;
    std::function<bool(int row)> act;
  };
  const Case cases[] = {
      // At a loss of 5 %, a stop-loss of 3 % is asked about by the engine.
      {"stop-loss typed above the loss", IDYES, [](StockTrade_s& h) { h.profit_rate = -5; },
       [&](int row) { return grid->OnCommitEdit(row, Row::kColStopLoss, L"3"); }},
      {"stop-loss down button", IDYES, [](StockTrade_s&) {},
       [&](int row) { return grid->OnCellButton(row, Row::kColStopLoss, 1); }},
      {"automatic trading without a price", IDOK,
       [](StockTrade_s& h) { h.stock->cur_price = 0; },
       [&](int row) { return grid->OnToggleCheck(row, Row::kColAutoTrade); }},
      {"close-out sale", IDYES, [](StockTrade_s&) {},
       [&](int row) { return grid->OnToggleCheck(row, Row::kColCloseOut); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StockTrade_s* h = AddHeldStock(engine, L"005930", 10200, 2);
    h->rules_ready = 1;
    c.prepare(*h);
    engine.ViewSnapshots().PublishHoldings();
    const int shown = grid->GetRowIndex(RowOf(view, h));
    ASSERT_GE(shown, 0);
    int logouts = 0;
    orv::win::ScriptMessageBoxes({c.answer});
    orv::win::SetMessageBoxObserver([&](const orv::win::MessageBoxCall&) {
      if (logouts++ > 0) return;
      // The log-out's view step, then its data step: the rows go, then the holdings.
      engine.Window()->ClearViewAfterLogout();
      engine.FreeStockData();
    });
    EXPECT_TRUE(c.act(shown));
    orv::win::SetMessageBoxObserver(nullptr);
    const auto asked = orv::win::ScriptedMessageBoxCalls();
    orv::win::StopScriptingMessageBoxes();
    EXPECT_EQ(asked.size(), 1u) << "one box, and none asked again for the answer";
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(grid->GetRecordCount(), 0);
    EXPECT_TRUE(view->HoldingsRows()->HeldRows().empty());
    EXPECT_TRUE(engine.Stocks().Holdings().empty());
  }
  // Logged in again, the same holding's new row takes the same answers.
  StockTrade_s* h = AddHeldStock(engine, L"005930", 10200, 2);
  engine.ViewSnapshots().PublishHoldings();
  const int shown = grid->GetRowIndex(RowOf(view, h));
  ASSERT_GE(shown, 0);
  orv::win::ScriptMessageBoxes({IDYES, IDYES});
  ASSERT_TRUE(grid->OnToggleCheck(shown, Row::kColCloseOut));
  ASSERT_TRUE(grid->OnCellButton(shown, Row::kColStopLoss, 1));
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().size(), 2u);
  orv::win::StopScriptingMessageBoxes();
  EXPECT_EQ(h->close_out_on, 1);
  EXPECT_TRUE(RowOf(view, h)->GetCheckValue(Row::kColCloseOut));
  EXPECT_DOUBLE_EQ(h->stop_loss_rate, -6);
  EXPECT_DOUBLE_EQ(RowOf(view, h)->GetNumberValue(Row::kColStopLoss), -6);
  EXPECT_TRUE(view->Destroy());
}

// A quote pass on a worker that moved a price has the window thread show it soon, not at the
// next trading tick; passes right after a hand-over are handed over together a little later.
// With the trading timers switched off the rows wait for the tick, as they always did.
TEST_F(PelomarViewTest, AMovedPriceReachesTheRowsBeforeTheTick) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  StockTrade_s* a = AddHeldStock(engine, L"005930", 11000, 10);
  engine.ViewSnapshots().PublishHoldings();
  engine.ViewSnapshots().PublishMasterList();
  ASSERT_NE(RowOf(view, a), nullptr);
  const auto shown = [&] { return RowOf(view, a)->GetNumberValue(kMyItemPrice); };
  const auto pass = [&](double price) {
    a->stock->cur_price = price;
    std::thread worker([&engine] { engine.ViewSnapshots().PrepareQuotesForWindow(); });
    worker.join();
  };

  // A tick may fall between a pass and its hand-over (a second apart): such a try is run again.
  bool beforeTheTick = false;
  for (int attempt = 0; attempt < 3 && !beforeTheTick; ++attempt) {
    const unsigned ticks = view->TradingTicks();
    const double price = 12000 + attempt * 10;
    pass(price);
    ASSERT_TRUE(PumpUntil([&] { return shown() == price; }, 3000));
    beforeTheTick = view->TradingTicks() == ticks;
  }
  EXPECT_TRUE(beforeTheTick) << "every moved price waited for the tick";
  for (double price : {12500.0, 12600.0}) pass(price);
  EXPECT_TRUE(PumpUntil([&] { return shown() == 12600; }, 3000));

  view->OnToggleTradingTimers();
  ASSERT_EQ(view->TimerId(1), 0);
  EXPECT_EQ(view->TimerId(2), 0);
  pass(13000);
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(shown(), 12600);
  view->OnToggleTradingTimers();
  EXPECT_EQ(view->TimerId(1), PELOMAR_TIMER_TICK);
  EXPECT_EQ(view->TimerId(2), PELOMAR_TIMER_TIMINGS);
  EXPECT_TRUE(PumpUntil([&] { return shown() == 13000; }, 3000));
  EXPECT_TRUE(view->Destroy());
}

// The trading tick falls a quarter into each half second of the local clock (every 500 ms),
// never twice in one half second.
TEST(TradingTickDelay, ToTheNextQuarterOfAHalfSecond) {
  const struct {
    int msIntoSecond, delay;
  } cases[] = {{0, 250},   {200, 50}, {201, 549}, {249, 501}, {250, 500},
               {260, 490}, {700, 50}, {750, 500}, {999, 251}};
  for (const auto& c : cases)
    EXPECT_EQ(TradingTickDelayMs(c.msIntoSecond), c.delay) << c.msIntoSecond;
}

// The order dialogs' help page ("도움말") names the application; the web-API key, a secret,
// never goes into an address that browsers and proxies keep.
TEST_F(PelomarViewTest, TheHelpPageAddressCarriesNoWebApiKey) {
  block_.pfnNotify = &RecordHostNotice;
  HostNotices().clear();
  std::strcpy(run_.szWebApiBase, "https://web.example/");
  std::wcscpy(run_.szAppId, L"orvella.app");
  std::wcscpy(run_.szWebApiKey, L"SECRET-API-KEY");
  login_.nUserIdx = 7;
  std::strcpy(login_.szToken, "tok");
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  HostNotices().clear();
  view->OpenOrderHelpPage();
  block_.pfnNotify = nullptr;
  std::vector<HostNotice> pages;
  for (const HostNotice& notice : HostNotices())
    if (notice.kind == 16) pages.push_back(notice);
  ASSERT_EQ(pages.size(), 1u);
  const HostNotice& page = pages[0];
  EXPECT_EQ(page.title, L"도움말");
  EXPECT_EQ(page.text.find(L"SECRET"), std::wstring::npos) << WideToUtf8(page.text);
  EXPECT_NE(page.text.find(L"bbs/list?co="), std::wstring::npos);
  EXPECT_NE(page.text.find(L"&apk=orvella.app&uidx=7&b2b=stock&tk=tok"), std::wstring::npos);
  login_.nUserIdx = 0;
  EXPECT_TRUE(view->Destroy());
}

// The last log-in saved with automatic login comes back at the next start: the host's login
// dialog is set up with its id, key and secret and the auto-login switch. A later log-in saved
// without automatic login gives the dialog neither.
TEST_F(PelomarViewTest, TheLastLoginSavedWithAutoLoginSetsUpTheLoginDialog) {
  ASSERT_TRUE(orv::support::SetCryptKeyCompany("OrvTest"));
  auto save = [this](time_t when, int autoLogin, const wchar_t* id) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(GfxSaveLoginCredentialToLoal(&run_, db, when, 1, 1, autoLogin,
                                           autoLogin ? 0x104080u : 0x104000u, 1, 7, id, L"APP-KEY",
                                           L"APP-SECRET", L"", L""),
              1);
    sqlite3_close(db);
  };
  save(1000, 0, L"older");
  save(2000, 1, L"sandbox");
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->AutoLogin(), 1);
  EXPECT_EQ(view->LoginDialogFlags(), 0x104080u);
  EXPECT_EQ(view->CredentialText(),
            std::to_wstring(view->LoginFlags()) + L"\tsandbox\tAPP-KEY\tAPP-SECRET\t0\t0");
  EXPECT_TRUE(view->Destroy());

  save(3000, 0, L"sandbox");
  view = CreateView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->AutoLogin(), 0);
  EXPECT_EQ(view->LoginDialogFlags(), 0x104000u);
  EXPECT_EQ(view->CredentialText().find(L"APP-KEY"), std::wstring::npos);
  EXPECT_EQ(view->CredentialText().find(L"sandbox"), std::wstring::npos);
  EXPECT_TRUE(view->Destroy());
  orv::support::SetCryptKeyCompany("");
}

// The settings' "C2. 종목별 코멘트 입력 열(Column) 표시" shows the holdings grid's comment column
// once the settings are applied, and hides it again; the holdings rows are as high as the
// configured row height at the host's scale.
TEST_F(PelomarViewTest, TheCommentColumnFollowsItsSettingAndRowsTakeTheConfiguredHeight) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  orv::ui::CMyReportCtrl* grid = view->Grid(IDC_MY_STOCK_GRID);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetColumn(kMyStockCommentColumn)->spec.title, L"코멘트");
  EXPECT_FALSE(grid->GetColumn(kMyStockCommentColumn)->visible);
  for (uint8_t on : {1, 0, 1}) {
    stock_option_s options = view->Engine().Config().CopyOptions();
    options.comment_column = on;
    view->ReplaceOptions(options);
    view->ApplyStockOptions(true);
    EXPECT_EQ(grid->GetColumn(kMyStockCommentColumn)->visible, on != 0) << int(on);
  }
  wxGrid* body = FindGrid(view->TabControl()->GetPage(1));
  ASSERT_NE(body, nullptr);
  EXPECT_GE(body->GetDefaultRowSize(), static_cast<int>(kHoldingsRowHeight * view->Scale()));
  EXPECT_TRUE(view->Destroy());
}

namespace {

// A BTC-market coin (BTC-XRP) held twice: account 7 values it in won, account 8 in BTC. The
// quotes have turned its price into won (1,024 won; 2^-16 BTC), and BTC is 2^26 won (prices
// that the sizing divides by exactly).
void AddBtcMarketCoinHeldTwice(CPelomarEngine& engine) {
  Stock_s* btc = engine.Stocks().AddMasterStock(kMarketCoin, L"KRW-BTC", L"비트코인", 0, 0, 0, 0,
                                                0, 0, 0);
  btc->cur_price = 67108864;
  btc->coin_prices[0] = 67108864;
  Stock_s* coin =
      engine.Stocks().AddMasterStock(kMarketCoin, L"BTC-XRP", L"리플", 0, 0, 0, 0, 0, 0, 0);
  coin->cur_price = 1024;
  coin->coin_prices[0] = 1024;
  coin->coin_prices[1] = 1.0 / 65536;
  for (int32_t account : {7, 8}) {
    auto* h = new StockTrade_s();
    h->stock = coin;
    std::wcscpy(h->code, L"BTC-XRP");
    h->account_no = account;
    h->holding_kind = 1;
    h->quote_currency = account == 8 ? 1 : 0;
    h->quantity = 100;
    coin->holding = h;
    engine.Stocks().Holdings().emplace(h, 0);
  }
}

}  // namespace

// The grid menu's 매수 preset spends its won at the price the row shows: a BTC-market coin whose
// row shows its won price is sized at that price, one whose row shows its BTC price at BTC's won
// price; both give the same quantity.
TEST_F(PelomarViewTest, ThePresetBuyOfAnotherMarketsCoinIsSizedInTheRowsOwnCurrency) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  AddBtcMarketCoinHeldTwice(engine);
  engine.ViewSnapshots().PublishHoldings();
  auto* grid = view->Grid(IDC_MY_STOCK_GRID);
  const struct {
    const char* what;
    int32_t account;
    double price;  // what the row shows
    double wonPerUnit;
  } cases[] = {
      {"valued in won", 7, 1024, 1},
      {"valued in BTC", 8, 1.0 / 65536, 67108864},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int row =
        grid->GetRowIndex(view->HoldingsRows()->RowOf(HoldingKey_s{c.account, L"BTC-XRP", 1}));
    ASSERT_GE(row, 0);
    StockGridRow_s read;
    ASSERT_TRUE(view->WebEngine().GetStockGridRow(IDC_MY_STOCK_GRID, row, &read));
    EXPECT_DOUBLE_EQ(read.price, c.price);
    EXPECT_DOUBLE_EQ(read.wonPerPriceUnit, c.wonPerUnit);
    // 500,000 won at 1,024 won a unit.
    EXPECT_EQ(PresetBuyQuantity(read.price, read.wonPerPriceUnit), 488);
  }
  EXPECT_TRUE(view->Destroy());
}

namespace {

// A broker that places every order it is given and counts them.
class CountingAgent : public CStockAgentBase {
 public:
  CountingAgent() : CStockAgentBase(1, '1', 11, 1, 1, 0.0, 40) { m_accountRecord.agent = this; }
  int TradeOrder(CURL*, uint8_t, uint8_t, int, int, const wchar_t*, double, double, int, int, int,
                 int, int, double, double, double, int, int, const wchar_t*,
                 char* outOrderNoText, int64_t* outOrderNo, int* outResult, int* outSuccess, int*,
                 wchar_t*, wchar_t*) override {
    ++orders;
    std::strcpy(outOrderNoText, "0000123");
    *outOrderNo = 123;
    *outResult = 0;
    *outSuccess = 1;
    return 0;
  }
  std::atomic<int> orders{0};
};

}  // namespace

// The cafe recommendation's 매수 goes to the account of the market's default broker (the one the
// user set), not to the broker that comes first among the agents; without that broker's account
// record nothing goes out and the user is told why.
TEST_F(PelomarViewTest, TheCafeBuyGoesToTheMarketsDefaultAccount) {
  CPelomarView* view = CreateView();
  ASSERT_NE(view, nullptr);
  CPelomarEngine& engine = view->Engine();
  auto first = std::make_unique<CountingAgent>();
  auto chosen = std::make_unique<CountingAgent>();
  CountingAgent& firstAgent = *first;
  CountingAgent& defaultAgent = *chosen;
  engine.Sessions().Add(1u, std::move(first));
  engine.Sessions().Add(2u, std::move(chosen));
  engine.Sessions().SetRole(AgentRole::kDefaultDomestic, &defaultAgent);
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    engine.Accounts()[L"1111-1111"] = &firstAgent.m_accountRecord;
    engine.Accounts()[L"2222-2222"] = &defaultAgent.m_accountRecord;
    engine.Stocks().AddMasterStock(1, L"005930", L"삼성전자", 1, 0, '1', 0, 70000, 0, 0);
  }
  bool answered = false;
  CafeOrderOutcome outcome = CafeOrderOutcome::kNotSent;
  std::wstring why;
  ASSERT_TRUE(view->PlaceCafeBuyOrder(
      L"005930",
      [&](CafeOrderOutcome o) {
        answered = true;
        outcome = o;
      },
      &why))
      << WideToUtf8(why);
  for (int i = 0; i < 1000 && !answered; ++i) PumpFor(10);
  ASSERT_TRUE(answered) << "the order worker did not answer";
  EXPECT_EQ(outcome, CafeOrderOutcome::kPlaced);
  EXPECT_EQ(defaultAgent.orders.load(), 1);
  EXPECT_EQ(firstAgent.orders.load(), 0) << "the buy went to the first broker of the market";

  // The default broker's account is not (yet) in the account list.
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    engine.Accounts().erase(L"2222-2222");
  }
  answered = false;
  EXPECT_FALSE(view->PlaceCafeBuyOrder(
      L"005930", [&](CafeOrderOutcome) { answered = true; }, &why));
  EXPECT_NE(why.find(L"주문할 기본 계좌가 없습니다."), std::wstring::npos) << WideToUtf8(why);
  PumpFor(200);
  EXPECT_FALSE(answered);
  EXPECT_EQ(firstAgent.orders.load() + defaultAgent.orders.load(), 1) << "nothing more went out";
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    engine.Accounts().clear();
  }
  EXPECT_TRUE(view->Destroy());
}

// The signed-in user opens the settings from the command menu, changes an option and saves; the
// dialog closes, opens again with the new value, and after the program is closed and started
// again the value is still there.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/propgrid/propgrid.h>
#include <wx/vlbox.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "host/frame/MainStatusBar.h"
#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "shared/StockOption.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/PropertyRows.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/SplitSales.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using orv::test::rows::ClickRowValue;
using orv::test::rows::RowTop;
using orv::test::rows::ScrollToRow;
using orv::test::windows::FindById;
using orv::test::windows::ShownDialog;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr auto kStepBound = std::chrono::seconds(20);
constexpr int kCommandMenuButton = 4510;
constexpr int kSettingsCommand = 3386;
const wchar_t kHoldingsInterval[] = L"A6. 보유 종목 조회 간격 (비트코인은 필수)";
const wchar_t kForeignTrading[] = L"1. 해외 주식 거래 사용 (DOW, NASDAQ) - 메모리 8GB이상 PC";
// The trading view's market combo (domestic or overseas) and close-out combo.
constexpr int kMarketCombo = 1298;
constexpr int kOverseasAutoSwitch = 1299;
constexpr int kCloseOutCombo = 3174;
// The trading view's split-sell amount box.
constexpr int kSplitAmountBox = 697;
const char kSettingsTitle[] = "환경설정";
const wchar_t kUsBroker[] = L"2. 미국주식 거래 증권사";
// The box the market switch shows while its requests run.
const wxString kStepBoxTitle(L"잠시만 기다려 주세요");
const wchar_t kDollarRate[] = L"2. USD 원화 환율(자동 조회됨)";
const wchar_t kEuroRate[] = L"3. EURO 원화 환율(자동 조회됨)";

// A currency pane's text for a rate.
std::wstring PaneRate(const wchar_t* prefix, double rate) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%ls%.2f", prefix, rate);
  return text;
}

// Which entry of an open menu the toolkit highlights, read from its highlight events as they
// pass (nothing is sent).
class MenuWatch : public wxEventFilter {
 public:
  MenuWatch() { wxEvtHandler::AddFilter(this); }
  ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU_HIGHLIGHT) {
      highlighted = event.GetId();
      ++changes;
    }
    return Event_Skip;
  }
  int highlighted = wxID_NONE;
  int changes = 0;
};

// In the popup menu that opens, the user walks down with the arrow key until the entry of
// `command` is highlighted and takes it with Return.
void ChooseInMenuById(hands::Responder& user, MenuWatch& watch, int command) {
  auto seen = std::make_shared<int>(-1);
  auto presses = std::make_shared<int>(0);
  user.Then(
      "choose command " + std::to_string(command) + " in the popup menu",
      [&watch, command, seen, presses] {
        if (!hands::PopupMenuOpen()) return false;
        if (watch.highlighted == command) return true;
        // The next key only after the toolkit took the last one, so that none is lost.
        if ((*seen != watch.changes || *presses == 0) && *presses < 80) {
          *seen = watch.changes;
          ++*presses;
          hands::Key("Down");
        }
        return false;
      },
      [] { hands::Key("Return"); });
}

// The user clicks the command bar's menu button and picks "1. 환경 설정" in its menu.
void PickSettingsCommand(RoadHost& road) {
  wxWindow* menuButton = FindById<wxButton>(road.Frame(), kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  ASSERT_TRUE(road.Until("the command menu button on screen",
                         [&] { return hands::Reachable(menuButton); }));
  MenuWatch watch;
  hands::Responder user;
  ChooseInMenuById(user, watch, kSettingsCommand);
  hands::ClickWindow(menuButton);
  EXPECT_TRUE(road.Until("the settings command picked", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

wxPGProperty* RowLabelled(wxPropertyGrid* grid, const wchar_t* label) {
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
    if ((*it)->GetLabel() == wxString(label)) return *it;
  return nullptr;
}

// The user opens the list of the row's choices and clicks the one titled `choice`.
bool ChooseInRow(RoadHost& road, wxPropertyGrid* grid, wxPGProperty* row, const wxString& choice) {
  if (!ClickRowValue(road, grid, row)) return false;
  auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(grid->GetEditorControl());
  if (!combo) {
    ADD_FAILURE() << "the row's editor is no list of choices";
    return false;
  }
  if (!combo->IsPopupShown()) hands::ClickWindow(combo);
  if (!road.Until("the row's list of choices", [&] { return combo->IsPopupShown(); })) return false;
  auto* list = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
  const int index = combo->FindString(choice);
  if (!list || index < 0) {
    ADD_FAILURE() << "no choice " << choice.utf8_string() << " in the list";
    return false;
  }
  const wxRect item = list->GetItemRect(index);
  hands::ClickAt(list, wxPoint(item.x + item.width / 2, item.y + item.height / 2));
  return road.Until("the row's choice " + choice.utf8_string(),
                    [&] { return row->GetValueAsString() == choice; });
}

// The user opens the settings from the command menu; its dialog and its grid.
void OpenSettings(RoadHost& road, wxDialog** dialog, wxPropertyGrid** grid) {
  PickSettingsCommand(road);
  ASSERT_TRUE(road.Until("the settings dialog",
                         [&] { return (*dialog = ShownDialog(L"환경설정")) != nullptr; }));
  *grid = FindById<wxPropertyGrid>(*dialog, 365);
}

// The user opens the settings; the dialog, its grid and the holdings-interval row.
void OpenSettingsAtInterval(RoadHost& road, wxDialog** dialog, wxPropertyGrid** grid,
                            wxPGProperty** interval) {
  ASSERT_NO_FATAL_FAILURE(OpenSettings(road, dialog, grid));
  ASSERT_NE(*grid, nullptr);
  *interval = RowLabelled(*grid, kHoldingsInterval);
  ASSERT_NE(*interval, nullptr);
}

// The save button: the question is answered with its default button (yes), the announcement
// with OK; the dialog closes.
void SaveSettings(RoadHost& road, wxDialog* dialog) {
  auto* save = FindById<wxButton>(dialog, 386);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(road.Until("the save button on screen", [&] { return hands::Reachable(save); }));
  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickWindow(save);
  ASSERT_TRUE(road.Until("the dialog closed after the save", [&] { return !dialog->IsShown(); }));
  ASSERT_TRUE(road.Until("the save's boxes answered", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

// The user clicks a group's fold mark until the group is unfolded.
bool Unfold(RoadHost& road, wxPropertyGrid* grid, wxPGProperty* group) {
  if (group->IsExpanded()) return true;
  if (!ScrollToRow(road, grid, group)) return false;
  const int middle = RowTop(grid, group) + grid->GetRowHeight() / 2;
  if (group->GetParent() && !group->GetParent()->IsRoot()) {
    // A group inside a group: the user selects it with a click on its title and unfolds it
    // with the right arrow key.
    hands::ClickAt(grid, wxPoint(grid->GetSplitterPosition() / 2, middle));
    if (!road.Until("the group selected", [&] { return grid->GetSelection() == group; }))
      return false;
    hands::Key("Right");
  } else {
    hands::ClickAt(grid, wxPoint(grid->GetMarginWidth() / 2 + 1, middle));
  }
  return road.Until("the group unfolded", [&] { return group->IsExpanded(); });
}

// The program started against the sandbox and the user logged in.
void StartLoggedIn(RoadHost& road) {
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
}

// In the settings the user turns foreign trading on with DB as the US broker and saves.
void TurnForeignTradingOn(RoadHost& road) {
  wxDialog* dialog = nullptr;
  wxPropertyGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettings(road, &dialog, &grid));
  ASSERT_NE(grid, nullptr);
  wxPGProperty* foreign = RowLabelled(grid, kForeignTrading);
  ASSERT_NE(foreign, nullptr);
  ASSERT_TRUE(Unfold(road, grid, foreign->GetParent()));
  ASSERT_TRUE(ChooseInRow(road, grid, foreign, wxString(L"해외 주식 거래 사용")));
  wxPGProperty* usBroker = RowLabelled(grid, kUsBroker);
  ASSERT_NE(usBroker, nullptr);
  ASSERT_TRUE(Unfold(road, grid, usBroker->GetParent()));
  ASSERT_TRUE(ChooseInRow(road, grid, usBroker, wxString(L"DB증권")));
  orv::test::RoadScreenshot("-market-options");
  ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));
}

// Every log-in turns the overseas auto-switch (1299) on, and while it is on the clock picks the
// trading market and the market combo is greyed: a user who picks the market unticks it first.
void TurnOverseasAutoSwitchOff(RoadHost& road) {
  auto* autoSwitch = FindById<wxCheckBox>(road.Frame(), kOverseasAutoSwitch);
  ASSERT_NE(autoSwitch, nullptr);
  ASSERT_TRUE(road.Until("the overseas auto-switch on screen",
                         [&] { return hands::Reachable(autoSwitch); }));
  if (autoSwitch->GetValue()) hands::ClickWindow(autoSwitch);
  ASSERT_TRUE(road.Until("the overseas auto-switch off", [&] { return !autoSwitch->GetValue(); }));
}

bool StepBoxShown() {
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown() && top->GetLabel() == kStepBoxTitle) return true;
  return false;
}

}  // namespace

TEST(SettingsRoad, AChangedOptionIsSavedAndKeptAcrossARestart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  wxDialog* dialog = nullptr;
  wxPropertyGrid* grid = nullptr;
  wxPGProperty* interval = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsAtInterval(road, &dialog, &grid, &interval));
  EXPECT_EQ(interval->GetValue().GetLong(), 30000);
  orv::test::RoadScreenshot("-open");

  // The user picks "1분 간격으로 조회" in the row's list.
  ASSERT_TRUE(ChooseInRow(road, grid, interval, wxString(L"1분 간격으로 조회")));
  EXPECT_EQ(interval->GetValueAsString(), wxString(L"1분 간격으로 조회"));
  EXPECT_EQ(interval->GetValue().GetLong(), 60000);
  orv::test::RoadScreenshot("-chosen");

  ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));
  bool announced = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    announced = announced || (call.caption == "INFORMATION" &&
                              call.text.rfind("설정이 저장 되었습니다.", 0) == 0);
  EXPECT_TRUE(announced) << "the save was not announced";

  // Opened again, it shows the saved choice; the window manager's close (Alt+F4) hides it.
  PickSettingsCommand(road);
  ASSERT_TRUE(road.Until("the settings dialog again", [&] { return dialog->IsShown(); }));
  interval = RowLabelled(grid, kHoldingsInterval);
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->GetValue().GetLong(), 60000);

  // The foreign-trading switch shows the view's market combo at once.
  wxWindow* market = FindById<wxWindow>(road.Frame(), kMarketCombo);
  wxWindow* closeOut = FindById<wxWindow>(road.Frame(), kCloseOutCombo);
  ASSERT_NE(market, nullptr);
  ASSERT_NE(closeOut, nullptr);
  EXPECT_FALSE(market->IsShown());
  wxPGProperty* foreign = RowLabelled(grid, kForeignTrading);
  ASSERT_NE(foreign, nullptr);
  // Its group starts folded: the user clicks the group's fold mark.
  ASSERT_TRUE(Unfold(road, grid, foreign->GetParent()));
  ASSERT_TRUE(ChooseInRow(road, grid, foreign, wxString(L"해외 주식 거래 사용")));
  EXPECT_TRUE(road.Until("the market combo shown", [&] { return market->IsShown(); }));
  orv::test::RoadScreenshot("-foreign");

  // Closed without a save, the edit is dropped: the market combo hides again and the close-out
  // combo follows the close-out switch in force (off).
  ASSERT_TRUE(road.Until("the settings dialog focused",
                         [&] { return hands::TitledWindowFocused(kSettingsTitle); }));
  hands::Key("F4", hands::kAlt);
  EXPECT_TRUE(road.Until("the settings dialog closed", [&] { return !dialog->IsShown(); }));
  EXPECT_TRUE(road.Until("the market combo hidden", [&] { return !market->IsShown(); }));
  EXPECT_FALSE(closeOut->IsEnabled());
  orv::test::RoadScreenshot("-closed");

  // Closed and started again: the catalogue gives the option back.
  ASSERT_TRUE(road.CloseWithYes(kStepBound));
  ASSERT_TRUE(road.Restart(&error)) << error;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  ASSERT_NO_FATAL_FAILURE(OpenSettings(road, &dialog, &grid));
  ASSERT_NE(grid, nullptr);
  interval = RowLabelled(grid, kHoldingsInterval);
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->GetValue().GetLong(), 60000);
  // The rates read back from the catalogue keep their four decimals ("0.1800", not "0.18").
  for (const wchar_t* label : {L"국내 주식 세금(TAX, %)", L"국내 주식 매수(BUY) 수수료(%)"}) {
    wxPGProperty* rate = RowLabelled(grid, label);
    ASSERT_NE(rate, nullptr) << WideToUtf8(label);
    const wxString shown = rate->GetValueAsString();
    EXPECT_TRUE(shown.Find('.') != wxNOT_FOUND && shown.AfterLast('.').length() == 4)
        << WideToUtf8(label) << " shows " << shown.utf8_string();
  }
  EXPECT_TRUE(ScrollToRow(road, grid, interval));
  orv::test::RoadScreenshot("-restarted");
  // The trading module was loaded again in this process: a text row the user clicks still
  // opens its editor.
  wxPGProperty* dollar = RowLabelled(grid, kDollarRate);
  ASSERT_NE(dollar, nullptr);
  ASSERT_TRUE(Unfold(road, grid, dollar->GetParent()));
  EXPECT_TRUE(ClickRowValue(road, grid, dollar));
  orv::test::RoadScreenshot("-restarted-text-row");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The status bar's currency panes show the rates the trading module trades with; a rate the user
// saves in the settings reaches the pane.
TEST(SettingsRoad, TheCurrencyPanesShowTheTradingModulesRatesAndFollowASave) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  ASSERT_NE(bar, nullptr);

  wxDialog* dialog = nullptr;
  wxPropertyGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettings(road, &dialog, &grid));
  ASSERT_NE(grid, nullptr);
  wxPGProperty* dollar = RowLabelled(grid, kDollarRate);
  wxPGProperty* euro = RowLabelled(grid, kEuroRate);
  ASSERT_NE(dollar, nullptr);
  ASSERT_NE(euro, nullptr);
  // The panes show what the module holds, not "no rate known".
  const std::wstring dollarText = PaneRate(L"1$:", dollar->GetValue().GetDouble());
  const std::wstring euroText = PaneRate(L"1€:", euro->GetValue().GetDouble());
  EXPECT_TRUE(road.Until("the dollar pane shows the module's rate",
                         [&] { return bar->GetPaneText(ID_STATUS_USD) == dollarText; }))
      << WideToUtf8(bar->GetPaneText(ID_STATUS_USD)) << " / " << WideToUtf8(dollarText);
  EXPECT_TRUE(road.Until("the euro pane shows the module's rate",
                         [&] { return bar->GetPaneText(ID_STATUS_EURO) == euroText; }))
      << WideToUtf8(bar->GetPaneText(ID_STATUS_EURO)) << " / " << WideToUtf8(euroText);

  // The user types a new dollar rate into its row (its group unfolded first) and saves.
  ASSERT_TRUE(Unfold(road, grid, dollar->GetParent()));
  ASSERT_TRUE(ClickRowValue(road, grid, dollar));
  // Return would press the dialog's default button: the save takes the typed value itself.
  ASSERT_TRUE(hands::TypeInto(grid->GetEditorControl(), "1388.25"));
  orv::test::RoadScreenshot("-rate-typed");
  ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));
  EXPECT_NEAR(dollar->GetValue().GetDouble(), 1388.25, 1e-9);
  EXPECT_TRUE(road.Until("the dollar pane shows the saved rate", [&] {
    return bar->GetPaneText(ID_STATUS_USD) == L"1$:1388.25";
  })) << WideToUtf8(bar->GetPaneText(ID_STATUS_USD));
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_EURO), euroText);
  orv::test::RoadScreenshot("-rate-saved");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The signed-in user turns foreign trading on in the settings with DB as the US broker and
// saves: the view's market combo shows. Choosing US there switches the trading market (the
// overseas agent logs in with the user's keys while the window keeps turning); choosing KR with
// no domestic account configured fails, says so, and the combo is back on US, the market in
// force. Only token requests go to the broker.
TEST(SettingsRoad, TheMarketComboSwitchesTheTradingMarketAndAFailedSwitchKeepsIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  ASSERT_NO_FATAL_FAILURE(TurnForeignTradingOn(road));
  ASSERT_NO_FATAL_FAILURE(TurnOverseasAutoSwitchOff(road));

  auto* market = FindById<wxComboBox>(road.Frame(), kMarketCombo);
  ASSERT_NE(market, nullptr);
  ASSERT_TRUE(road.Until("the market combo on screen", [&] { return hands::Reachable(market); }));
  const int kr = market->FindString(L"KR");
  const int us = market->FindString(L"US");
  ASSERT_GE(kr, 0);
  ASSERT_GE(us, 0);
  EXPECT_EQ(market->GetSelection(), kr);
  // The status bar's market pane names the market the view trades in.
  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  const auto paneShows = [&](const wchar_t* text) {
    return road.Until("the market pane shows the trading market",
                      [&] { return bar->GetPaneText(ID_STATUS_MARKET) == text; });
  };
  EXPECT_TRUE(paneShows(L"국내 주식")) << WideToUtf8(bar->GetPaneText(ID_STATUS_MARKET));
  orv::test::RoadScreenshot("-market-shown");

  const std::string tokenPath = orv::test::DbBrokerPeer::kTokenPath;
  const size_t tokensBefore = road.BrokerRequests(tokenPath).size();
  const size_t boxesBefore = road.Boxes().size();
  orv::test::windows::PickInCombo(road, market, us);
  ASSERT_TRUE(road.Until(
      "the overseas login at the broker",
      [&] { return road.BrokerRequests(tokenPath).size() > tokensBefore && !StepBoxShown(); },
      std::chrono::seconds(30)));
  EXPECT_EQ(market->GetSelection(), us);
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "the switch to US reported a failure";
  EXPECT_TRUE(paneShows(L"미국 주식")) << WideToUtf8(bar->GetPaneText(ID_STATUS_MARKET));
  orv::test::RoadScreenshot("-market-us");

  // The broker refuses every token: the switch to KR logs nothing in, the user is told, and the
  // market stays US (the way back is tried, and refused too).
  const size_t tokensOnUs = road.BrokerRequests(tokenPath).size();
  road.Market().Broker().RefuseToken("IGW00123", "refused");
  {
    hands::Responder user;
    user.AnswerBox("ERROR", "Return");
    // One step up from US is KR; the combo goes back to US once the failure is told.
    ASSERT_EQ(kr + 1, us);
    ASSERT_TRUE(orv::test::windows::StepInCombo(road, market, kr));
    ASSERT_TRUE(road.Until(
        "the failure told", [&] { return user.Done(); }, std::chrono::seconds(30)))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(road.Until("the combo back on US", [&] { return market->GetSelection() == us; }));
  bool told = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    told = told || (call.caption == "ERROR" &&
                    call.text.find("거래 마켓을 변경하지 못했습니다") != std::string::npos &&
                    call.text.find("해외주식 거래를 계속합니다") != std::string::npos);
  EXPECT_TRUE(told) << "the failed switch was not told";
  EXPECT_GE(road.BrokerRequests(tokenPath).size(), tokensOnUs + 2) << "KR, then US again";
  // The pane still names the market in force, never the one that failed.
  EXPECT_TRUE(paneShows(L"미국 주식")) << WideToUtf8(bar->GetPaneText(ID_STATUS_MARKET));
  orv::test::RoadScreenshot("-market-kept");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

namespace {

// The rows of the grid that show `code`.
int RowsOfCode(wxGrid* grid, const char* code) {
  const int col = ColumnTitled(grid, L"코드");
  int rows = 0;
  for (int row = 0; col >= 0 && row < grid->GetNumberRows(); ++row)
    if (grid->GetCellValue(row, col) == wxString(code)) ++rows;
  return rows;
}

}  // namespace

// The signed-in user holds 005930 (ten bought at 68,500) and an overseas stock, sells in splits
// of 1000만원 (all ten at once), puts every holding under automatic trading, turns foreign
// trading on and switches the market combo to US and back to KR. The switches remake the
// brokers' agents: the holding keeps its one row and its automatic trading, its price goes on
// moving on screen, and when it falls below its stop-loss (-10 %) it is sold once, all ten.
TEST(SettingsRoad, AfterASwitchAndBackTheHeldStockMovesAndSellsOnceAtItsStopLoss) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  // Held until the user has switched back: then 71,000 for a while, then 60,000 (-12 %).
  ASSERT_TRUE(
      road.Prepare("005930 70000\n005930 71000\n005930 71000\n005930 71000\n"
                   "005930 71000\n005930 71000\n005930 60000\n",
                   &error))
      << error;
  road.Market().HoldMarket(true);
  road.Market().Broker().SetOverseasBalance({}, {{"AAPL", "애플", 0, 5, 180, 190}});
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  wxNotebook* tabs = TradingTabs(road.Frame());
  wxGrid* own = TabGrid(tabs, 1, false);
  wxGrid* footer = TabGrid(tabs, 1, true);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(footer, nullptr);
  ASSERT_TRUE(road.Until(
      "the holding 005930", [&] { return RowOfCode(own, "005930") >= 0; },
      std::chrono::seconds(60)));

  // The 분할 box: 1000만원, more than the holding is worth.
  auto* amount = FindById<wxComboBox>(road.Frame(), kSplitAmountBox);
  ASSERT_NE(amount, nullptr);
  ASSERT_TRUE(road.Until("the 분할 box on screen", [&] { return hands::Reachable(amount); }));
  const int wholeSplit = amount->FindString(L"1000만원씩 분할매도");
  ASSERT_GE(wholeSplit, 0);
  ASSERT_TRUE(orv::test::windows::PickInCombo(road, amount, wholeSplit));

  // Every holding under automatic trading: the summary row's 자동매매 check, and yes.
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickCell(footer, 0, autoCol);
    ASSERT_TRUE(road.Until("the question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  const auto autoTraded = [&] {
    const int row = RowOfCode(own, "005930");
    return row >= 0 && own->GetTable()->GetValueAsBool(row, autoCol);
  };
  ASSERT_TRUE(road.Until("005930 under automatic trading", autoTraded));

  // Its stop-loss: each stock its own steps ("수익 간격 개별 설정"), then 10 typed into its
  // 손절기준 cell (a loss of 10 %).
  auto* perStock = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(3454, road.Frame()));
  ASSERT_NE(perStock, nullptr);
  if (!perStock->GetValue()) {
    ASSERT_TRUE(
        road.Until("the per-stock check on screen", [&] { return hands::Reachable(perStock); }));
    hands::ClickWindow(perStock);
    ASSERT_TRUE(road.Until("the per-stock check ticked", [&] { return perStock->GetValue(); }));
  }
  const int stopCol = ColumnTitled(own, L"손절기준");
  ASSERT_GE(stopCol, 0);
  // The cell's value is at its left; its step buttons take the right part.
  hands::Click(
      hands::CellPoint(own, RowOfCode(own, "005930"), stopCol, own->GetColSize(stopCol) - 12));
  ASSERT_TRUE(road.Until("the stop-loss cell chosen", [&] {
    return own->GetGridCursorRow() == RowOfCode(own, "005930") &&
           own->GetGridCursorCol() == stopCol;
  }));
  hands::Type("10");
  ASSERT_TRUE(road.Until("the cell's editor", [&] { return own->IsCellEditControlShown(); }));
  hands::Key("Return");
  ASSERT_TRUE(road.Until("the stop-loss of 005930 at -10 %", [&] {
    return CellNumber(own, RowOfCode(own, "005930"), stopCol) == -10.0;
  }));

  ASSERT_NO_FATAL_FAILURE(TurnForeignTradingOn(road));
  ASSERT_TRUE(road.Until(
      "the overseas holding", [&] { return RowOfCode(own, "AAPL") >= 0; },
      std::chrono::seconds(60)));

  ASSERT_NO_FATAL_FAILURE(TurnOverseasAutoSwitchOff(road));

  // US, then back to KR: each switch logs in at the broker while the window keeps turning.
  auto* market = FindById<wxComboBox>(road.Frame(), kMarketCombo);
  ASSERT_NE(market, nullptr);
  ASSERT_TRUE(road.Until("the market combo on screen", [&] { return hands::Reachable(market); }));
  const std::string tokenPath = orv::test::DbBrokerPeer::kTokenPath;
  for (const wchar_t* to : {L"US", L"KR"}) {
    const size_t tokensBefore = road.BrokerRequests(tokenPath).size();
    const int index = market->FindString(to);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(orv::test::windows::PickInCombo(road, market, index));
    ASSERT_TRUE(road.Until(
        "the switch's login at the broker",
        [&] { return road.BrokerRequests(tokenPath).size() > tokensBefore && !StepBoxShown(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(market->GetSelection(), index);
    orv::test::RoadScreenshot(to == std::wstring(L"US") ? "-switched-us" : "-switched-kr");
  }
  EXPECT_TRUE(road.Until("005930 in one row, under automatic trading",
                         [&] { return RowsOfCode(own, "005930") == 1 && autoTraded(); }))
      << RowsOfCode(own, "005930") << " rows";

  // The market moves: the row shows it, and the fall sells the holding once, all ten.
  road.Market().HoldMarket(false);
  const int priceCol = ColumnTitled(own, L"현재가");
  ASSERT_GE(priceCol, 0);
  EXPECT_TRUE(road.Until(
      "005930 moving on screen",
      [&] {
        const int row = RowOfCode(own, "005930");
        return row >= 0 && CellNumber(own, row, priceCol) == 71000.0;
      },
      std::chrono::seconds(60)));
  const auto sales = [&] { return orv::test::DomesticSalesOf(road.Market().Broker(), "005930"); };
  EXPECT_TRUE(road.Until(
      "the stop-loss sale of 005930", [&] { return !sales().empty(); }, std::chrono::seconds(90)));
  // Long enough for a second order of the same fall to have gone out.
  road.WaitFor([&] { return sales().size() > 1; }, std::chrono::seconds(20));
  EXPECT_EQ(sales(), std::vector<double>{10.0});
  orv::test::RoadScreenshot("-stop-loss-sold");
  if (testing::Test::HasFailure()) road.KeepFolders();
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// With the settings dialog open, the user changes the split-sell amount on the trading view's
// toolbar, then changes an option in the dialog and saves it: the save keeps the toolbar's
// amount (in force, as the question of the holdings' summary switch words it, and stored) and
// stores the option.
TEST(SettingsRoad, ASaveKeepsTheSplitAmountTheToolbarChangedWhileTheDialogWasOpen) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_NO_FATAL_FAILURE(StartLoggedIn(road));
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  wxGrid* ownFooter = TabGrid(tabs, 1, true);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(ownFooter, nullptr);
  ASSERT_TRUE(road.Until("the holdings rows", [&] { return own->GetNumberRows() >= 1; }));

  wxDialog* dialog = nullptr;
  wxPropertyGrid* grid = nullptr;
  wxPGProperty* interval = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsAtInterval(road, &dialog, &grid, &interval));
  ASSERT_TRUE(ChooseInRow(road, grid, interval, wxString(L"1분 간격으로 조회")));

  // The dialog stays open over the view: the user drags it aside by its title bar until the
  // toolbar's split box shows, and picks "60만원씩 분할매도" in it. The bar may keep the box
  // behind its » button.
  auto* split = FindById<wxComboBox>(road.Frame(), 697);
  ASSERT_NE(split, nullptr);
  const int aside = split->GetScreenRect().GetRight() + 20 - dialog->GetScreenRect().x;
  if (aside > 0) {
    auto origin = [dialog] { return dialog->ClientToScreen(wxPoint(0, 0)); };
    const wxRect frame = dialog->GetScreenRect();
    const wxPoint start = origin();
    const wxPoint title(frame.x + frame.width / 3,
                        start.y > frame.y + 4 ? (frame.y + start.y) / 2 : start.y - 10);
    hands::MoveTo(title);
    ASSERT_TRUE(
        road.Until("the pointer on the title", [&] { return wxGetMousePosition() == title; }));
    hands::Press();
    for (int step = 1; step <= 4; ++step) {
      const wxPoint moved(aside * step / 4, 0);
      // The pointer is nudged onto the step's point until the window is there: the window
      // manager moves the window on the pointer's motions once it has taken over the move.
      auto followed = [&] {
        if (origin() == start + moved) return true;
        hands::MoveTo(title + moved + wxPoint(1, 0));
        hands::MoveTo(title + moved);
        return false;
      };
      ASSERT_TRUE(road.Until(
          "the settings dialog follows the pointer, step " + std::to_string(step), followed));
    }
    hands::Release();
  }
  ASSERT_EQ(split->GetStringSelection(), wxString(L"50만원씩 분할매도"));
  ASSERT_TRUE(orv::test::windows::PickOnBar(road, split, wxString(L"60만원씩 분할매도")));
  orv::test::RoadScreenshot("-split-picked");

  ASSERT_TRUE(road.Until("the settings dialog still open", [&] { return dialog->IsShown(); }));
  ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));

  // Stored: the dialog's option and the toolbar's amount.
  sqlite3* db = GfxOpenOptionsDb((road.ProgramFolder() + "Settings/app-settings.db").c_str());
  ASSERT_NE(db, nullptr);
  stock_option_s stored;
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  sqlite3_close(db);
  EXPECT_EQ(stored.holdings_query_ms, 60000);
  EXPECT_EQ(stored.split_sell_amount, 60);

  // In force: the summary row's automatic-trading switch explains the split sale by the amount.
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  const size_t boxesBefore = road.Boxes().size();
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickCell(ownFooter, 0, autoCol);
    EXPECT_TRUE(road.Until("the all-stocks question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  const auto boxes = road.Boxes();
  ASSERT_GT(boxes.size(), boxesBefore);
  EXPECT_NE(boxes[boxesBefore].text.find("60만원씩"), std::string::npos) << boxes[boxesBefore].text;
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

namespace {

// The user's settings hold no DB account; the user logs in with the sandbox's, ticking neither
// automatic log-in nor saving the password.
void LogInWithNoDomesticAccountStored(RoadHost& road) {
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM STOCK_CFG_VALUES WHERE name LIKE 'acc.domestic.%'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
}

// The row labelled `label` inside the group labelled `group`.
wxPGProperty* RowInGroup(wxPropertyGrid* grid, const wchar_t* group, const wchar_t* label) {
  wxPGProperty* parent = RowLabelled(grid, group);
  for (unsigned i = 0; parent && i < parent->GetChildCount(); ++i)
    if (parent->Item(i)->GetLabel() == wxString(label)) return parent->Item(i);
  return nullptr;
}

}  // namespace

// The user's settings hold no DB account; the user logs in with it, ticking neither automatic
// log-in nor saving the password, and saves a changed option: the saved settings keep the slot
// as it was, without the log-in's key and secret, while the run goes on with them.
TEST(SettingsRoad, ASaveAfterALogInNotKeptStoresNoneOfTheLogInsKey) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  ASSERT_NO_FATAL_FAILURE(LogInWithNoDomesticAccountStored(road));

  wxDialog* dialog = nullptr;
  wxPropertyGrid* grid = nullptr;
  wxPGProperty* interval = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenSettingsAtInterval(road, &dialog, &grid, &interval));
  ASSERT_TRUE(ChooseInRow(road, grid, interval, wxString(L"1분 간격으로 조회")));
  ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));

  stock_option_s stored;
  sqlite3* db = GfxOpenOptionsDb(catalogue.c_str());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &stored), 1);
  sqlite3_close(db);
  EXPECT_EQ(stored.holdings_query_ms, 60000) << "the changed option was not saved";
  for (int i = 0; i < kDomesticBrokerSlots; ++i) {
    EXPECT_EQ(std::wstring(stored.domestic.app_key[i]), L"") << "slot " << i;
    EXPECT_EQ(std::wstring(stored.domestic.app_secret[i]), L"") << "slot " << i;
  }
  EXPECT_TRUE(road.CloseWithYes(std::chrono::seconds(40)));
}

// After a log-in not kept, the user types an alias into the first domestic account the log-in
// filled and saves, then a key of their own and saves again: each save stores what the user
// typed, and neither the log-in's key nor its secret.
TEST(SettingsRoad, ASaveAfterALogInNotKeptStoresWhatTheUserTypedIntoItsAccount) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  ASSERT_NO_FATAL_FAILURE(LogInWithNoDomesticAccountStored(road));
  const auto typeAndSave = [&](const wchar_t* label, const char* text) {
    wxDialog* dialog = nullptr;
    wxPropertyGrid* grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSettings(road, &dialog, &grid));
    ASSERT_NE(grid, nullptr);
    wxPGProperty* row = RowInGroup(grid, L"국내 주식 모니터링 계좌-[1]", label);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(Unfold(road, grid, row->GetParent()->GetParent()));
    ASSERT_TRUE(Unfold(road, grid, row->GetParent()));
    ASSERT_TRUE(ClickRowValue(road, grid, row));
    ASSERT_TRUE(hands::TypeInto(grid->GetEditorControl(), text));
    // The save takes the typed text itself.
    ASSERT_NO_FATAL_FAILURE(SaveSettings(road, dialog));
  };
  const auto stored = [&] {
    stock_option_s options;
    sqlite3* db = GfxOpenOptionsDb(catalogue.c_str());
    EXPECT_NE(db, nullptr);
    EXPECT_EQ(GfxLoadStockOption(db, 1, 1, &options), 1);
    sqlite3_close(db);
    const broker_slots_s<kDomesticBrokerSlots>& d = options.domestic;
    return std::wstring(d.name[0]) + L"/" + d.app_key[0] + L"/" + d.app_secret[0];
  };

  ASSERT_NO_FATAL_FAILURE(typeAndSave(L"[1] 별칭(소유자)", "ROAD-ALIAS"));
  EXPECT_EQ(stored(), L"ROAD-ALIAS//");
  ASSERT_NO_FATAL_FAILURE(typeAndSave(L"[1] ACCESS-KEY", "ROAD-TYPED-KEY"));
  EXPECT_EQ(stored(), L"ROAD-ALIAS/ROAD-TYPED-KEY/") << "the log-in's secret was stored";
  EXPECT_TRUE(road.CloseWithYes(std::chrono::seconds(40)));
}

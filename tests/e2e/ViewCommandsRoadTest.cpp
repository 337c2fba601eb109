// What a signed-in user does with the trading view's own commands, in the real host against the
// sandbox: the trading items of the command bar appear with the login, a code typed into the
// search box and Enter leave that stock's row alone in the all-stock tab, the
// reset brings every row back, the command menu opens with its items, and the recommended
// profit-rate button opens the rate table with its bands. No browser is made while no page is
// shown.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/ribbon/page.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/app/AutostartEntry.h"
#include "host/app/VarqoMainApp.h"
#include "host/dialogs/PlugInAddDlg.h"
#include "host/frame/LayoutFiles.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainStatusBar.h"
#include "host/modules/ModuleTabStrip.h"
#include "host/modules/VarqoMainView.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::windows::FindById;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using orv::test::windows::ShownDialog;
using namespace orv::test::grids;
using namespace orv::test::windows;

namespace {

constexpr auto kStepBound = std::chrono::seconds(20);

// The browsers anywhere in the program's windows.
int CountBrowsers(wxWindow* window) {
  int n = dynamic_cast<wxWebView*>(window) ? 1 : 0;
  for (wxWindow* child : window->GetChildren()) n += CountBrowsers(child);
  return n;
}
int CountBrowsers() {
  int n = 0;
  for (wxWindow* top : wxTopLevelWindows) n += CountBrowsers(top);
  return n;
}

}  // namespace

TEST(ViewCommandsRoad, SearchTheAllStockTabAndOpenTheProfitRateTable) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  CMainFrame* frame = road.Frame();

  // Before the login the split-sell box of the command bar is not there.
  wxWindow* split = FindById<wxWindow>(frame, 697);
  ASSERT_NE(split, nullptr) << "no split-sell box on the command bar";
  EXPECT_FALSE(split->IsShown());

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  wxNotebook* tabs = TradingTabs(frame);
  ASSERT_NE(tabs, nullptr);
  // The dialogs made at start-up keep their web pages without a browser until a page is loaded
  // into one: a run that shows no page never starts the web engine.
  EXPECT_EQ(CountBrowsers(), 0);
  const size_t listings = orv::test::SandboxStocks().size();
  ASSERT_GT(listings, 1u);
  const wxString allCaption = wxString::Format(L"전종목 시세 (%d 개)", static_cast<int>(listings));
  ASSERT_TRUE(wait([&] { return tabs->GetPageText(0) == allCaption; }))
      << "all-stock tab caption: " << tabs->GetPageText(0).utf8_string();
  // With the login the trading items are shown; the bar keeps those it has no room for behind
  // its » button, which the user clicks to see them (and clicks again, «, to fold them away).
  wxButton* more = nullptr;
  for (wxWindow* child : split->GetParent()->GetChildren())
    if (auto* button = dynamic_cast<wxButton*>(child))
      if (button->GetLabel() == wxString(L"»")) more = button;
  auto clickMore = [&](const wchar_t* label, const wchar_t* after) {
    if (!more || !more->IsShown() || more->GetLabel() != wxString(label)) return;
    ASSERT_TRUE(road.Until("the bar's » button on screen", [&] { return hands::Reachable(more); }));
    hands::ClickWindow(more);
    EXPECT_TRUE(road.Until("the bar's button reading " + wxString(after).utf8_string(),
                           [&] { return more->GetLabel() == wxString(after); }));
  };
  clickMore(L"»", L"«");
  EXPECT_TRUE(wait([&] { return split->IsShown(); })) << "no split-sell box after the login";
  RoadScreenshot("-bar");
  clickMore(L"«", L"»");

  // The user types a code into the search box and presses Enter (the view shows no search
  // button).
  auto* box = FindById<wxTextCtrl>(frame, 597);
  auto* search = FindById<wxButton>(split->GetParent(), 670);
  auto* reset = FindById<wxButton>(frame, 3195);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(search == nullptr || !search->IsShown()) << "the search button is shown";
  // Whatever the bar folds away, the user unfolds first.
  if (!hands::Reachable(box) || !hands::Reachable(reset)) clickMore(L"»", L"«");
  auto click = [&](wxWindow* control, const char* what) {
    ASSERT_TRUE(road.Until(std::string(what) + " on screen", [&] { return hands::Reachable(control); }));
    hands::ClickWindow(control);
  };
  ASSERT_TRUE(road.Until("the search box on screen", [&] { return hands::Reachable(box); }));
  ASSERT_TRUE(hands::TypeInto(box, "000660")) << "the search box did not take the code";
  hands::Key("Return");
  wxGrid* allStocks = TabGrid(tabs, 0, false);
  ASSERT_NE(allStocks, nullptr);
  EXPECT_TRUE(wait([&] { return allStocks->GetNumberRows() == 1; }))
      << allStocks->GetNumberRows() << " rows after the search";
  const int code = ColumnTitled(allStocks, L"종목코드");
  ASSERT_GE(code, 0);
  if (allStocks->GetNumberRows() == 1) {
    EXPECT_EQ(allStocks->GetCellValue(0, code), "000660");
  }
  EXPECT_EQ(tabs->GetSelection(), 0);
  RoadScreenshot("-searched");
  // The user ticks the found stock's 감시 check, which the row takes, and clears it again.
  {
    const int watch = ColumnTitled(allStocks, L"감시");
    ASSERT_GE(watch, 0);
    const auto watched = [&] { return allStocks->GetTable()->GetValueAsBool(0, watch); };
    ASSERT_FALSE(watched());
    hands::ClickCell(allStocks, 0, watch);
    EXPECT_TRUE(road.Until("the 감시 check ticked", watched));
    RoadScreenshot("-watch-check");
    // Another cell first, so that the second click is not the end of a double click.
    hands::ClickCell(allStocks, 0, code);
    ASSERT_TRUE(road.Until("the code cell chosen",
                           [&] { return allStocks->GetGridCursorCol() == code; }));
    hands::ClickCell(allStocks, 0, watch);
    EXPECT_TRUE(road.Until("the 감시 check cleared", [&] { return !watched(); }));
  }
  // The user types a comment into the found stock's 코멘트 cell: the grid's first edit appends
  // its blank marker row after the stocks (the reset's filter hides it again).
  {
    const int comment = ColumnTitled(allStocks, L"코멘트");
    ASSERT_GE(comment, 0);
    hands::Click(hands::CellPoint(allStocks, 0, comment, allStocks->GetColSize(comment) - 12));
    ASSERT_TRUE(road.Until("the comment cell chosen", [&] {
      return allStocks->GetGridCursorRow() == 0 && allStocks->GetGridCursorCol() == comment;
    }));
    hands::Type("memo");
    EXPECT_TRUE(road.Until("the comment cell's editor",
                           [&] { return allStocks->IsCellEditControlShown(); }));
    hands::Key("Return");
    EXPECT_TRUE(wait([&] { return allStocks->GetNumberRows() == 2; }))
        << allStocks->GetNumberRows() << " rows after the comment";
    if (allStocks->GetNumberRows() == 2) {
      EXPECT_EQ(allStocks->GetCellValue(0, code), "000660");
      EXPECT_EQ(allStocks->GetCellValue(1, code), "");
    }
    RoadScreenshot("-comment-marker");
  }
  click(reset, "the reset button");
  EXPECT_TRUE(wait([&] { return allStocks->GetNumberRows() == static_cast<int>(listings); }));
  EXPECT_TRUE(box->GetValue().empty());

  // The price search: the user shows the price boxes from the command menu ("○가격 검색창
  // 표시"), types a low bound, leaves the search box empty and presses Enter in it: only the
  // stocks priced at or above the bound stay.
  auto* commandMenu = FindById<wxButton>(frame, 4510);
  auto* low = FindById<wxTextCtrl>(frame, 619);
  ASSERT_NE(commandMenu, nullptr);
  ASSERT_NE(low, nullptr);
  EXPECT_FALSE(low->IsShown());
  {
    RowMenuPick pick(3206);
    click(commandMenu, "the menu button");
    EXPECT_TRUE(road.Until("the price boxes shown", [&] { return pick.Done() && low->IsShown(); }))
        << "steps not taken: " << testing::PrintToString(pick.Pending());
  }
  if (!hands::Reachable(low) || !hands::Reachable(box)) clickMore(L"»", L"«");
  ASSERT_TRUE(road.Until("the low-price box on screen", [&] { return hands::Reachable(low); }));
  // The bound lies halfway between the lowest and the highest price the rows show once the
  // held stocks are quoted (the other listings carry no price).
  const int price = ColumnTitled(allStocks, L"현재가");
  ASSERT_GE(price, 0);
  double lowest = 0, highest = 0;
  ASSERT_TRUE(road.Until("two different prices in the all-stock rows", [&] {
    lowest = highest = 0;
    for (int row = 0; row < allStocks->GetNumberRows(); ++row) {
      const double p = CellNumber(allStocks, row, price);
      if (p <= 0) continue;
      lowest = lowest == 0 ? p : std::min(lowest, p);
      highest = std::max(highest, p);
    }
    return lowest > 0 && highest > lowest * 1.2;
  }));
  const double lowBound = std::floor((lowest + highest) / 2);
  ASSERT_TRUE(hands::TypeInto(low, wxString::Format("%.0f", lowBound)))
      << "the low-price box did not take the bound";
  ASSERT_TRUE(hands::TypeInto(box, "")) << "the search box did not take the keyboard";
  hands::Key("Return");
  EXPECT_TRUE(wait([&] {
    const int rows = allStocks->GetNumberRows();
    return rows > 0 && rows < static_cast<int>(listings);
  })) << allStocks->GetNumberRows()
      << " rows after the price search";
  for (int row = 0; row < allStocks->GetNumberRows(); ++row)
    EXPECT_GE(CellNumber(allStocks, row, price), lowBound)
        << allStocks->GetCellValue(row, code).utf8_string();
  RoadScreenshot("-price");
  click(reset, "the reset button");
  EXPECT_TRUE(wait([&] { return allStocks->GetNumberRows() == static_cast<int>(listings); }));
  EXPECT_TRUE(low->GetValue().empty());

  // A code nobody lists: the plug-in says so in a box the host shows, which the user answers.
  ASSERT_TRUE(hands::TypeInto(box, "999990")) << "the search box did not take the code";
  {
    hands::Responder user;
    user.AnswerBox("ERROR", "Return");
    hands::Key("Return");
    EXPECT_TRUE(road.Until("the error box answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool told = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    told |= call.caption == "ERROR" &&
            call.text == "종목코드/종목명에서 (999990)이 검색되지 않았습니다.";
  EXPECT_TRUE(told) << "the plug-in's error box did not reach the host";
  click(reset, "the reset button");
  EXPECT_TRUE(wait([&] { return allStocks->GetNumberRows() == static_cast<int>(listings); }));

  // The menu button opens the command menu; the user closes it with Escape.
  auto* menuButton = FindById<wxButton>(frame, 4510);
  ASSERT_NE(menuButton, nullptr);
  EXPECT_EQ(menuButton->GetLabel(), wxString(L"메뉴"));
  {
    hands::Responder user;
    user.Then("close the command menu", [] { return hands::PopupMenuOpen(); },
              [] { hands::Key("Escape"); });
    click(menuButton, "the menu button");
    EXPECT_TRUE(road.Until("the command menu opened and closed", [&] { return user.Done(); }));
  }

  // The recommended profit-rate button opens the rate table with its nine bands.
  auto* rates = FindById<wxButton>(frame, 3452);
  ASSERT_NE(rates, nullptr);
  if (!hands::Reachable(rates)) clickMore(L"»", L"«");
  click(rates, "the profit-rate button");
  wxDialog* dialog = nullptr;
  EXPECT_TRUE(road.Until("the rate table", [&] {
    return (dialog = ShownDialog(wxString(L"권장 수익률 설정"))) != nullptr;
  }));
  ASSERT_NE(dialog, nullptr);
  wxGrid* table = nullptr;
  for (wxWindow* child : dialog->GetChildren())
    if (auto* grid = dynamic_cast<wxGrid*>(child)) table = grid;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetNumberRows(), 9);
  EXPECT_EQ(table->GetColLabelValue(0), wxString(L"수익 구간"));
  EXPECT_EQ(table->GetCellValue(7, 0), wxString(L"(코인) 손절 라인"));
  // Every column title is whole in its column.
  for (int col = 0; col < table->GetNumberCols(); ++col)
    EXPECT_GE(table->GetColSize(col),
              table->GetTextExtent(table->GetColLabelValue(col)).x)
        << table->GetColLabelValue(col).utf8_string();

  // ORV_ROAD_SCREENSHOT=FILE.png keeps a picture of the screen with the dialog open.
  RoadScreenshot("-rates");
  auto* close = FindById<wxButton>(dialog, wxID_CANCEL);
  ASSERT_NE(close, nullptr);
  click(close, "the rate table's close button");
  EXPECT_TRUE(road.Until("the rate table closed", [&] { return !dialog->IsShown(); }));

  // The command bar shows neither date picker of the query period (the cafe view's client page
  // has its own).
  for (int id : {899, 434}) {
    auto* picker = FindById<wxDatePickerCtrl>(split->GetParent(), id);
    EXPECT_TRUE(picker == nullptr || !picker->IsShown()) << id << " is shown";
  }
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The host's own entries, as a signed-in user reaches them: the file menu shows a
// docking pane, the pane's right-click menu closes it, the layout reload brings back the
// layout the ribbon layout file holds, the window goes to either half of the screen, the
// auto-start choice writes the desktop's autostart entry and removes it again, and the
// profit-rate entry opens the trading module's rate table.
TEST(HostMenusRoad, FileMenuAndPaneMenuEntriesAct) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << "log-in error: " << WideToUtf8(loginError);
  CMainFrame* frame = road.Frame();
  auto boxesWith = [&](const std::string& text) {
    int n = 0;
    for (const auto& box : road.Boxes()) n += box.text.find(text) != std::string::npos ? 1 : 0;
    return n;
  };

  // "로그 창 보이기" opens the log pane; its title bar's menu entry "로그" closes it again.
  ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 1266));
  ASSERT_TRUE(road.Until("the log pane open", [&] { return frame->IsPaneOpen(1266); }));
  ASSERT_TRUE(road.Until("the log pane on screen",
                         [&] { return hands::Reachable(frame->GetLogViewWnd()); }));
  const std::string opened = frame->GetPaneManager().SavePerspective().utf8_string();
  ASSERT_TRUE(orv::test::ChoosePaneMenuCommand(road, 1266, 968));
  EXPECT_TRUE(road.Until("the log pane closed", [&] { return !frame->IsPaneOpen(1266); }));
  RoadScreenshot("-pane-menu");

  // The ribbon layout file holds the layout with the log pane open: the reload shows it again
  // and says so.
  orv::host::RibbonLayoutState layout;
  layout.themeId = frame->GetThemeId();
  layout.dockingLayout = opened;
  ASSERT_TRUE(orv::host::SaveRibbonLayoutFile(frame->RibbonLayoutPath(), layout));
  {
    hands::Responder answer;
    answer.AnswerBox("INFORMATION", "Return");
    ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 854));
    EXPECT_TRUE(road.Until("the reload's answer", [&] { return answer.Done(); }));
  }
  EXPECT_EQ(boxesWith("성공했습니다."), 1);
  EXPECT_TRUE(road.Until("the log pane back", [&] { return frame->IsPaneOpen(1266); }));

  // A double click on the first log line marks it; Return on the chosen line takes the mark
  // away (a second double click at once would be taken as a triple click).
  CLogListCtrl* list = frame->GetLogViewWnd()->GetList();
  // The reload lays the panes out again: the line is measured once the list holds its place.
  ASSERT_TRUE(road.Until("the log list on screen", [&] {
    return hands::Reachable(list) && list->GetItemCount() > 0 && hands::ReadyToClick(list);
  }));
  list->EnsureVisible(0);
  wxRect line;
  ASSERT_TRUE(list->GetItemRect(0, line));
  const wxPoint onLine = list->ClientToScreen(wxPoint(line.x + 40, line.y + line.height / 2));
  // Two clicks the loaded machine delivered too far apart make no double click: the user
  // double-clicks again while the line is still unmarked.
  for (int tries = 0; tries < 3 && !list->IsMarked(0); ++tries) {
    hands::DoubleClick(onLine);
    road.WaitFor([&] { return list->IsMarked(0); }, std::chrono::seconds(5));
  }
  EXPECT_TRUE(road.Until("the first log line marked", [&] { return list->IsMarked(0); }));
  RoadScreenshot("-log-marked");
  ASSERT_TRUE(road.Until("the log list focused", [&] { return wxWindow::FindFocus() == list; }));
  hands::Key("Return");
  EXPECT_TRUE(road.Until("the mark taken away", [&] { return !list->IsMarked(0); }));

  // The window goes to the left half of its screen, then to the right half.
  const int display = wxDisplay::GetFromWindow(frame);
  const wxRect screen = wxDisplay(display < 0 ? 0u : static_cast<unsigned>(display)).GetGeometry();
  auto centreX = [&] { return frame->GetScreenRect().GetX() + frame->GetScreenRect().GetWidth() / 2; };
  ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 676));
  EXPECT_TRUE(road.Until("the window on the left half", [&] {
    return centreX() < screen.x + screen.width / 2 &&
           frame->GetSize().x <= screen.width / 2 + 16;
  }));
  ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 677));
  EXPECT_TRUE(road.Until("the window on the right half",
                         [&] { return centreX() > screen.x + screen.width / 2; }));

  // The auto-start choice writes the autostart entry that starts the program at the user's
  // log-in, and taking it back removes the entry.
  const std::string entry = orv::host::LoginAutostartPath(road.App().Folders().exeName);
  ASSERT_FALSE(entry.empty());
  EXPECT_FALSE(std::filesystem::exists(entry));
  {
    hands::Responder answer;
    answer.AnswerBox("INFORMATION", "Return");
    ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 228));
    EXPECT_TRUE(road.Until("the auto-start answer", [&] { return answer.Done(); }));
  }
  EXPECT_EQ(boxesWith("프로그램 자동 시작이 *허용* 되었습니다."), 1);
  EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
  {
    hands::Responder answer;
    answer.AnswerBox("INFORMATION", "Return");
    ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 228));
    EXPECT_TRUE(road.Until("the auto-start answer", [&] { return answer.Done(); }));
  }
  EXPECT_EQ(boxesWith("프로그램 자동 시작이 *해제* 되었습니다"), 1);
  EXPECT_FALSE(std::filesystem::exists(entry));

  // "※종목 수익률 설정(OPTION)" asks the trading module for its profit-rate settings: the rate
  // table opens, and its close button closes it.
  ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 108));
  wxDialog* rates = nullptr;
  EXPECT_TRUE(road.Until("the rate table from the file menu", [&] {
    return (rates = ShownDialog(wxString(L"권장 수익률 설정"))) != nullptr;
  }));
  ASSERT_NE(rates, nullptr);
  RoadScreenshot("-file-menu-rates");
  auto* closeRates = FindById<wxButton>(rates, wxID_CANCEL);
  ASSERT_NE(closeRates, nullptr);
  ASSERT_TRUE(road.Until("the rate table's close button on screen",
                         [&] { return hands::Reachable(closeRates); }));
  hands::ClickWindow(closeRates);
  EXPECT_TRUE(road.Until("the rate table closed", [&] { return !rates->IsShown(); }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The zoom slider pane at the status bar's right end: its end parts name themselves "Zoom Out"
// and "Zoom In" and step the slider down and up.
TEST(HostMenusRoad, TheZoomSliderPanesEndPartsStepTheSlider) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  wxSlider* slider = bar->GetZoomSlider();
  wxWindow* zoomOut = bar->GetZoomPart(ZOOM_PART_OUT);
  wxWindow* zoomIn = bar->GetZoomPart(ZOOM_PART_IN);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(zoomOut, nullptr);
  ASSERT_NE(zoomIn, nullptr);
  EXPECT_EQ(zoomOut->GetToolTipText(), "Zoom Out");
  EXPECT_EQ(zoomIn->GetToolTipText(), "Zoom In");
  EXPECT_EQ(slider->GetToolTipText(), "Zoom");
  ASSERT_TRUE(road.Until("the zoom parts on screen", [&] {
    return hands::Reachable(zoomOut) && hands::Reachable(zoomIn) && hands::Reachable(slider);
  }));
  // The parts lie at the slider's two ends.
  EXPECT_LE(zoomOut->GetScreenRect().GetRight(), slider->GetScreenRect().GetLeft());
  EXPECT_GE(zoomIn->GetScreenRect().GetLeft(), slider->GetScreenRect().GetRight());
  EXPECT_EQ(slider->GetValue(), 500);
  hands::ClickWindow(zoomIn);
  EXPECT_TRUE(road.Until("the slider a step up", [&] { return slider->GetValue() == 600; }));
  RoadScreenshot("-zoom-in");
  hands::ClickWindow(zoomOut);
  EXPECT_TRUE(road.Until("the slider back", [&] { return slider->GetValue() == 500; }));
  hands::ClickWindow(zoomOut);
  EXPECT_TRUE(road.Until("the slider a step down", [&] { return slider->GetValue() == 400; }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The user picks English in the tab row's language list: the ribbon's own settings tab takes its
// English caption and a popup says the language changed.
TEST(HostMenusRoad, ALanguagePickedInTheTabRowRecaptionsTheSettingsTab) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  CMainRibbon* ribbon = road.Frame()->GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  wxRibbonPage* settings = ribbon->GetSettingsPage();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetLabel(), wxString(L"설정/Settings"));
  auto* languages = dynamic_cast<wxChoice*>(ribbon->GetTabRowControl(kCmdLanguageCombo));
  ASSERT_NE(languages, nullptr);
  ASSERT_EQ(languages->GetStringSelection(), wxString(L"KOR"));
  ASSERT_EQ(languages->GetString(languages->GetSelection() + 1), wxString(L"ENG"));
  ASSERT_TRUE(road.Until("the language list on screen", [&] { return hands::Reachable(languages); }));
  {
    // The list opens with the current language marked; the next entry is English.
    hands::Responder user;
    user.Then("choose ENG", [] { return hands::PopupMenuOpen(); },
              [] {
                hands::Key("Down");
                hands::Key("Return");
              });
    hands::ClickWindow(languages);
    EXPECT_TRUE(road.Until("the language chosen", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(road.Until("English chosen", [&] {
    return languages->GetStringSelection() == wxString(L"ENG");
  }));
  EXPECT_TRUE(road.Until("the settings tab in English",
                         [&] { return settings->GetLabel() == wxString(L"Settings(설정)"); }))
      << settings->GetLabel().utf8_string();
  EXPECT_TRUE(road.Until("the language popup", [&] {
    const std::vector<std::wstring> texts =
        orv::test::windows::StaticTexts(road.Frame()->GetOpenPopups());
    return std::find(texts.begin(), texts.end(), L"Language changed.") != texts.end();
  }));
  RoadScreenshot("-language-english");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// Ctrl+P in the main window prints the module window on screen: the desktop's print dialog opens
// (titled "Print"), and the user cancels it with Escape; the program goes on answering.
TEST(HostMenusRoad, CtrlPOpensThePrintDialogAndEscapeCancelsIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  CVarqoMainView* view = road.Frame()->GetMainView();
  ASSERT_NE(view, nullptr);
  wxWindow* tabs = view->GetTabStrip();
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(road.Until("the module tab on screen", [&] { return hands::Reachable(tabs); }));
  hands::ClickWindow(tabs);
  ASSERT_TRUE(road.Until("the main window active", [&] { return road.Frame()->IsActive(); }));
  {
    hands::Responder user;
    user.Then("cancel the print dialog", hands::FocusedElseClicked("Print"),
              [] {
                RoadScreenshot("-print-dialog");
                hands::Key("Escape");
              });
    hands::Key("p", hands::kCtrl);
    EXPECT_TRUE(road.Until("the print dialog opened and cancelled", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(road.Until("the print dialog gone", [] { return !hands::TitledWindowShown("Print"); }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// An administrator opens the plug-in menu dialog from the settings tab, adds a plug-in library
// to the menu group and switches the new entry off again.
TEST(HostMenusRoad, AnAdministratorAddsAPluginMenuAndSwitchesItOff) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  // The web server gives this user the administrator's level.
  road.Market().Web().ReplaceServiceField("level", "90");
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << "log-in error: " << WideToUtf8(loginError);
  const std::string library = road.App().Folders().exeFolder + "PlugIn/QLX_beta.so";
  std::filesystem::create_directories(std::filesystem::path(library).parent_path());
  { std::ofstream touch(library); }

  CMainFrame* frame = road.Frame();
  ASSERT_TRUE(road.Until("the plug-in menu button", [&] { return road.ClickRibbonButton(482); }));
  CPlugInAddDlg* dlg = nullptr;
  ASSERT_TRUE(road.Until("the plug-in menu dialog", [&] {
    dlg = frame->GetPlugInAddDlg();
    return dlg != nullptr && dlg->IsShown() && hands::Reachable(dlg);
  }));
  ASSERT_EQ(dlg->Entries().size(), 1u);
  RoadScreenshot("-plugin-dialog");

  auto field = [&](int id) { return dlg->FindWindow(id); };
  ASSERT_TRUE(hands::TypeInto(field(CPlugInAddDlg::IDC_TITLE), wxString(L"베타 신호")));
  ASSERT_TRUE(hands::TypeInto(field(CPlugInAddDlg::IDC_CODE), "beta"));
  ASSERT_TRUE(hands::TypeInto(field(CPlugInAddDlg::IDC_LIBRARY), wxString::FromUTF8(library)));
  {
    hands::Responder answer;
    answer.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(field(CPlugInAddDlg::IDC_ADD));
    EXPECT_TRUE(road.Until("the add's answer", [&] { return answer.Done(); }));
  }
  ASSERT_TRUE(road.Until("the new entry listed", [&] { return dlg->Entries().size() == 2; }));
  EXPECT_EQ(dlg->Entries()[1].title, L"베타 신호");
  EXPECT_EQ(dlg->Entries()[1].code, L"beta");
  EXPECT_TRUE(dlg->Entries()[1].valid);
  RoadScreenshot("-plugin-added");

  // The user picks the new entry in the list and switches it off.
  auto* list = dynamic_cast<wxListView*>(field(CPlugInAddDlg::IDC_ENTRIES));
  ASSERT_NE(list, nullptr);
  wxRect row;
  ASSERT_TRUE(list->GetItemRect(1, row));
  hands::ClickAt(list, wxPoint(row.x + 30, row.y + row.height / 2));
  ASSERT_TRUE(road.Until("the entry chosen", [&] { return list->GetFirstSelected() == 1; }));
  {
    hands::Responder answer;
    answer.AnswerBox("INFORMATION", "Return");
    wxWindow* toggle = field(CPlugInAddDlg::IDC_TOGGLE);
    ASSERT_TRUE(road.Until("the switch button enabled", [&] { return toggle->IsEnabled(); }));
    hands::ClickWindow(toggle);
    EXPECT_TRUE(road.Until("the switch's answer", [&] { return answer.Done(); }));
  }
  EXPECT_TRUE(road.Until("the entry off", [&] { return !dlg->Entries()[1].valid; }));
  hands::ClickWindow(field(CPlugInAddDlg::IDC_CLOSE));
  EXPECT_TRUE(road.Until("the dialog closed", [&] { return !dlg->IsShown(); }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

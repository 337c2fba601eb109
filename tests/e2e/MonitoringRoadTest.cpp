// The monitoring view on the road: the trading view puts it in the host's monitoring pane with
// its toolbars, the summary line, the status line and the found-stock grid; after the login the
// user asks for the automatic-buy settings, which in the scan mode opens the recommended-stock
// board, and switches the whole-market scan on after its question.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using orv::test::windows::FindById;
using orv::test::windows::ShownDialog;

namespace {
constexpr auto kStepBound = std::chrono::seconds(20);
constexpr int kMonitoringView = 2529;
constexpr int kMonitoringPane = 970;
const wchar_t kBoardTitle[] = L"추천종목 관리 + 분할매수";

// The user closes a dialog with the window manager's Alt+F4, once the dialog has the keyboard.
void CloseByWindowManager(RoadHost& road, wxDialog* dialog) {
  const std::string title = dialog->GetTitle().utf8_string();
  if (!road.Until("the dialog " + title + " focused",
                  [&] { return hands::TitledWindowFocused(title); }))
    return;
  hands::Key("F4", hands::kAlt);
  road.Until("the dialog " + title + " closed", [&] { return !dialog->IsShown(); });
}

// The user clicks a switch of the view (a toggle button or a check box) that asks first, and
// answers the question with its default button, yes. True once the question was answered.
bool SwitchWithYes(RoadHost& road, wxWindow* control) {
  if (!road.Until("switch " + std::to_string(control->GetId()) + " on screen",
                  [&] { return hands::Reachable(control); }))
    return false;
  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  hands::ClickWindow(control);
  const bool answered = road.Until("the switch's question answered", [&] { return user.Done(); });
  // The answer's own work (the switch's handler) ends before the box's loop gives control back.
  road.WaitFor([] { return !hands::TitledWindowShown("QUESTION"); }, std::chrono::seconds(5));
  return answered;
}
}  // namespace

TEST(MonitoringRoad, TheViewStandsInItsPaneAndDrivesTheBoardAndTheScan) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "db"});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };

  wxPanel* view = nullptr;
  ASSERT_TRUE(wait([&] { return (view = FindById<wxPanel>(road.Frame(), kMonitoringView)); }));
  EXPECT_EQ(view->GetName(), "CStockMonitoringView");
  ASSERT_NE(view->GetParent(), nullptr);
  EXPECT_EQ(view->GetParent()->GetId(), kMonitoringPane);
  EXPECT_TRUE(wait([&] { return view->IsShownOnScreen(); }));
  for (int id : {3456, 3457, 2530, 3218})
    EXPECT_NE(FindById<wxWindow>(view, id), nullptr) << id;
  auto* summary = FindById<wxStaticText>(view, 3213);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetLabel(), wxString("*(0)"));
  // The bars are laid out over the pane's width, each below the other, the grid last.
  wxWindow* mainBar = FindById<wxWindow>(view, 3456);
  wxWindow* limitBar = FindById<wxWindow>(view, 3457);
  wxWindow* grid = FindById<wxWindow>(view, 2530);
  ASSERT_NE(grid, nullptr);
  while (grid->GetParent() != view) grid = grid->GetParent();
  EXPECT_LE(mainBar->GetRect().GetBottom(), limitBar->GetRect().GetTop());
  EXPECT_LT(limitBar->GetRect().GetBottom(), grid->GetRect().GetTop());
  EXPECT_EQ(grid->GetRect().GetBottom(), view->GetClientSize().y - 1);

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // Automatic trading was not allowed when the view was made: the limits cannot be changed.
  auto* perStock = FindById<wxChoice>(view, 2535);
  ASSERT_NE(perStock, nullptr);
  EXPECT_FALSE(perStock->IsEnabled());
  EXPECT_EQ(perStock->GetStringSelection(), wxString(L"10 만원"));

  // Signed in, in the scan mode, the settings button opens the recommended-stock board; the
  // user closes it again.
  wxWindow* settings = FindById<wxWindow>(view, 3212);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(road.Until("the settings button on screen", [&] { return hands::Reachable(settings); }));
  hands::ClickWindow(settings);
  wxDialog* board = nullptr;
  EXPECT_TRUE(road.Until("the recommended-stock board",
                         [&] { return (board = ShownDialog(kBoardTitle)) != nullptr; }));
  if (board) {
    RoadScreenshot("-board");
    CloseByWindowManager(road, board);
  }

  // The scan switch, after its question (answered yes), is on and the summary says so.
  auto* scan = FindById<wxToggleButton>(view, 2533);
  ASSERT_NE(scan, nullptr);
  const size_t boxesBefore = road.Boxes().size();
  ASSERT_TRUE(SwitchWithYes(road, scan));
  const auto calls = road.Boxes();
  ASSERT_EQ(calls.size(), boxesBefore + 1);
  EXPECT_EQ(calls.back().caption, "QUESTION");
  EXPECT_NE(calls.back().text.find("거래소 전체 종목에서 검색을 시작(ON)"), std::string::npos);
  EXPECT_TRUE(scan->GetValue());
  EXPECT_TRUE(road.Until("the summary reading *ON*(0)",
                         [&] { return summary->GetLabel() == wxString("*ON*(0)"); }))
      << summary->GetLabel();

  // ORV_ROAD_SCREENSHOT=FILE.png keeps a picture of the screen with the view in its pane.
  RoadScreenshot("-view", 1200);
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

namespace {

// The first grid under a window (the found-stock grid's body).
wxGrid* BodyGrid(wxWindow* window) {
  if (!window) return nullptr;
  if (auto* grid = dynamic_cast<wxGrid*>(window)) return grid;
  for (wxWindow* child : window->GetChildren())
    if (wxGrid* grid = BodyGrid(child)) return grid;
  return nullptr;
}

// The codes the grid shows, top to bottom.
std::vector<std::string> ShownCodes(wxGrid* grid) {
  std::vector<std::string> codes;
  const int col = orv::test::grids::ColumnTitled(grid, L"종목코드");
  for (int row = 0; col >= 0 && row < grid->GetNumberRows(); ++row)
    codes.push_back(grid->GetCellValue(row, col).ToStdString());
  return codes;
}

// The user switches on a switch of the view that asks first, answering yes.
bool SwitchOn(RoadHost& road, wxWindow* view, int id) {
  wxWindow* control = FindById<wxWindow>(view, id);
  if (!control) {
    ADD_FAILURE() << "no switch " << id;
    return false;
  }
  return SwitchWithYes(road, control);
}

// A setting of the program's "Settings" section, stored before the host starts.
void StoreSetting(const char* key, const char* value) {
  orv::win::Registry settings;
  ASSERT_TRUE(settings.Open("Vurorivide", "Orvella.ini"));
  ASSERT_TRUE(settings.WriteString("Settings", key, value));
}

// The user logs in with the account of `broker`; the Kiwoom stream's three conditions fill the
// condition combo.
void LogInUntilConditionsListed(RoadHost& road, wxWindow* view, int broker, wxChoice** combo) {
  std::wstring loginError;
  const int login = road.LogIn(&loginError, broker);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  *combo = FindById<wxChoice>(view, 2197);
  ASSERT_NE(*combo, nullptr);
  const bool named = road.WaitFor([&] { return (*combo)->GetCount() == 3; }, kStepBound);
  if (!named) road.KeepFolders();
  ASSERT_TRUE(named) << (*combo)->GetCount();
}

}  // namespace

// The whole-market scan on the road: the user's signal module in the program's "PlugIn" folder
// (the test module flags a rising stock and scores it by its rise) runs over the broker's
// master list once the user switches the scan on; the flagged stocks fill the found-stock grid,
// the highest rise first. The real-time log switch opens today's search file with its header.
// The host then closes in the middle of the scan, and the worker is joined in bounded time.
TEST(MonitoringRoad, TheScanListsTheModulesStocksAndTheHostClosesInTheMiddleOfIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "db"});
  std::string error;
  // 005930 rises about 1.4%, 000660 about 2.3% over their previous closes.
  ASSERT_TRUE(road.Prepare("005930 72000 000660 201000\n", &error)) << error;
  std::filesystem::create_directories(road.ProgramFolder() + "PlugIn");
  std::filesystem::copy_file(std::string(QLX_MODULE_DIR) + "QLX_alpha.so",
                             road.ProgramFolder() + "PlugIn/QLX_alpha.so");
  ASSERT_NO_FATAL_FAILURE(StoreSetting("STOCK_SignalModule", "alpha"));
  ASSERT_TRUE(road.StartHost(&error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };

  wxPanel* view = nullptr;
  ASSERT_TRUE(wait([&] { return (view = FindById<wxPanel>(road.Frame(), kMonitoringView)); }));
  auto* modules = FindById<wxChoice>(view, 2532);
  ASSERT_NE(modules, nullptr);
  EXPECT_EQ(modules->GetStringSelection(), wxString("alpha"));
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The real-time log: after its question today's file holds the mark and the header.
  ASSERT_TRUE(SwitchOn(road, view, 2539));
  EXPECT_TRUE(FindById<wxCheckBox>(view, 2539)->GetValue());
  const std::string header = "시간,명령,키값,조건명,진입/이탈,검출수,EQ수,종목코드,종목명,가격,등락률(%),";
  EXPECT_TRUE(wait([&] {
    return road.FilesEndingWith(".csv").find("\xEF\xBB\xBF" + header) != std::string::npos;
  }));

  wxGrid* grid = BodyGrid(FindById<wxWindow>(view, 2530));
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(SwitchOn(road, view, 2533));
  std::vector<std::string> codes;
  const bool listed = wait([&] {
    codes = ShownCodes(grid);
    return codes.size() >= 2 && codes[0] == "000660" && codes[1] == "005930";
  });
  if (!listed) road.KeepFolders();
  ASSERT_TRUE(listed) << ::testing::PrintToString(codes);
  auto* status = FindById<wxStaticText>(view, 3218);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(wait([&] { return status->GetLabel().Contains("/"); })) << status->GetLabel();
  auto* summary = FindById<wxStaticText>(view, 3213);
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->GetLabel().StartsWith("*ON*")) << summary->GetLabel();
  RoadScreenshot("-scan", 1200);

  // The host closes with the scan running; the view's end joins the worker.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_LT(std::chrono::steady_clock::now() - before,
            std::chrono::seconds(10) * orv::test::RoadSlowdown());
}

// Condition searches on the road: the user logs in with the sandbox's Kiwoom account, whose
// real-time stream lists the user's three conditions and pushes entries and exits of sandbox
// stocks. The names fill the condition combo; with the real-time log on, an entry shows its
// row in the found-stock grid and writes its IN row, the exit removes the row and writes OUT.
TEST(MonitoringRoad, KiwoomConditionSearchesFillTheComboGridAndLog) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "kiwoom"});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  wxPanel* view = nullptr;
  ASSERT_TRUE(wait([&] { return (view = FindById<wxPanel>(road.Frame(), kMonitoringView)); }));

  // The real-time log is switched on first, so no entry goes unwritten.
  ASSERT_TRUE(SwitchOn(road, view, 2539));

  wxChoice* combo = nullptr;
  ASSERT_NO_FATAL_FAILURE(LogInUntilConditionsListed(road, view, 1, &combo));
  EXPECT_EQ(combo->GetString(0), wxString(L"급등주 포착"));
  EXPECT_EQ(combo->GetString(2), wxString(L"눌림목 매수"));

  // The first condition's current match is listed when its search starts.
  wxGrid* grid = BodyGrid(FindById<wxWindow>(view, 2530));
  ASSERT_NE(grid, nullptr);
  const std::string first = orv::test::SandboxStocks().front().code;
  EXPECT_TRUE(wait([&] { return ShownCodes(grid) == std::vector<std::string>{first}; }))
      << ::testing::PrintToString(ShownCodes(grid));
  // The market's stream (this road's market ticks by inquiries) pushes an entry, then its exit.
  orv::test::KiwoomQuoteStreamPeer& stream = road.Market().KiwoomStream();
  ASSERT_TRUE(wait([&] { return stream.Started().count(1) == 1; }));
  ASSERT_EQ(stream.PushConditionEvent(1, "000660", 'I'), 1);
  EXPECT_TRUE(wait([&] {
    const auto codes = ShownCodes(grid);
    return std::find(codes.begin(), codes.end(), "000660") != codes.end();
  })) << ::testing::PrintToString(ShownCodes(grid));
  RoadScreenshot("-condition", 1200);
  ASSERT_EQ(stream.PushConditionEvent(1, "000660", 'D'), 1);
  EXPECT_TRUE(wait([&] { return ShownCodes(grid) == std::vector<std::string>{first}; }))
      << ::testing::PrintToString(ShownCodes(grid));
  const bool logged = wait([&] {
    const std::string log = road.FilesEndingWith(".csv");
    return log.find(",000660,\"거래량 급증\",IN/I,") != std::string::npos &&
           log.find(",\"거래량 급증\",OUT,") != std::string::npos;
  });
  if (!logged) road.KeepFolders();
  EXPECT_TRUE(logged);
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// Condition searches with Kiwoom as the primary account: the user's last chosen condition is
// stored as the combo's first choice. Logged in, the stream's list fills the combo with that
// condition selected again and registers every condition with a reset row in the real-time
// search log; an entry then reaches the grid.
TEST(MonitoringRoad, KiwoomPrimaryConditionListSelectsTheLastChoiceAndRegistersEachCondition) {
  orv::test::RoadPaths paths{ORV_BINARY_DIR, ORV_SOURCE_DIR, "kiwoom"};
  paths.brokerPrimary = true;
  RoadHost road(paths);
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000 000660 198000\n", &error)) << error;
  ASSERT_NO_FATAL_FAILURE(StoreSetting("Stock-LastConditionName", "거래량 급증"));
  ASSERT_TRUE(road.StartHost(&error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  wxPanel* view = nullptr;
  ASSERT_TRUE(wait([&] { return (view = FindById<wxPanel>(road.Frame(), kMonitoringView)); }));
  ASSERT_TRUE(SwitchOn(road, view, 2539));

  wxChoice* combo = nullptr;
  ASSERT_NO_FATAL_FAILURE(LogInUntilConditionsListed(road, view, 0, &combo));
  EXPECT_EQ(combo->GetSelection(), 1);
  EXPECT_EQ(combo->GetStringSelection(), wxString(L"거래량 급증"));

  const bool registered = wait([&] {
    const std::string log = road.FilesEndingWith(".csv");
    return log.find("\"급등주 포착\",RESET/1,") != std::string::npos &&
           log.find("\"거래량 급증\",RESET/2,") != std::string::npos &&
           log.find("\"눌림목 매수\",RESET/3,") != std::string::npos;
  });
  if (!registered) road.KeepFolders();
  EXPECT_TRUE(registered);

  orv::test::KiwoomQuoteStreamPeer& stream = road.Market().KiwoomStream();
  wxGrid* grid = BodyGrid(FindById<wxWindow>(view, 2530));
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(wait([&] { return stream.Started().count(1) == 1; }));
  ASSERT_EQ(stream.PushConditionEvent(1, "000660", 'I'), 1);
  EXPECT_TRUE(wait([&] {
    const auto codes = ShownCodes(grid);
    return std::find(codes.begin(), codes.end(), "000660") != codes.end();
  })) << ::testing::PrintToString(ShownCodes(grid));
  RoadScreenshot("-kiwoom-primary-condition", 1200);
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  if (testing::Test::HasFailure()) road.KeepFolders();
}

// The trading view's print, preview and open controls on the road: the signed-in user
// right-clicks the holdings grid below its rows and picks "Print Preview This" in the body menu:
// the preview of that grid opens and closes with its own button. The command bar's 인쇄 opens the
// print dialog, which the user cancels without an error; its 열기 opens the file dialog, and the
// workbook picked there brings its clients into the cafe data view's client list.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/prntbase.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "plugin/view/ViewToolbar.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/FileDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using namespace orv::test::grids;
using namespace orv::test::windows;

namespace {

// A client workbook: a client sheet alone (it is then the main sheet too) with two clients.
bool MakeClientWorkbook(const std::string& path) {
  orv::xl::CXlBook book;
  orv::xl::CXlSheet* sheet = book.AddSheet("거래처 정보");
  sheet->SetString(1, 4, "상호");
  int row = 2;
  for (const char* company : {"한빛가스", "두리상사"}) {
    sheet->SetNumber(row, 1, 1);
    sheet->SetString(row++, 4, company);
  }
  return book.SaveXlsx(path);
}

}  // namespace

TEST(PrintRoad, TheUserPreviewsPrintsAndOpensFromTheTradingView) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  CMainFrame* frame = road.Frame();
  const std::string workbook = road.Root() + "/거래처 목록.xlsx";
  ASSERT_TRUE(MakeClientWorkbook(workbook));
  wxNotebook* tabs = TradingTabs(frame);
  ASSERT_NE(tabs, nullptr);
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The holdings tab, right-clicked below its rows: "Print Preview This" opens the preview.
  if (tabs->GetSelection() != 1) {
    ASSERT_TRUE(hands::ClickTab(tabs, 1));
  }
  wxGrid* held = TabGrid(tabs, 1, false);
  ASSERT_NE(held, nullptr);
  wxWindow* body = held->GetGridWindow();
  ASSERT_TRUE(road.Until("the holdings grid on screen", [&] { return hands::Reachable(body); }));
  // A point in the body below the last row.
  wxPoint below;
  ASSERT_TRUE(road.Until("room below the holdings rows", [&] {
    const wxRect area = hands::ScreenRect(body);
    below = wxPoint(area.x + 30, area.GetBottom() - 12);
    const wxPoint local = body->ScreenToClient(below);
    int x = 0, y = 0;
    held->CalcUnscrolledPosition(local.x, local.y, &x, &y);
    return area.height > 40 && held->YToRow(y) < 0;
  }));
  wxWindow* preview = nullptr;
  {
    RowMenuPick pick(ID_VIEW_PRINT_PREVIEW_THIS);
    hands::Click(below, 3);
    EXPECT_TRUE(road.Until(
        "the preview of the holdings grid",
        [&] {
          return pick.Done() && (preview = ShownFrameTitled(wxString(L"Print Preview"))) != nullptr;
        }))
        << "steps not taken: " << testing::PrintToString(pick.Pending())
        << (pick.Missing() ? " (no \"Print Preview This\" in the menu)" : "");
  }
  ASSERT_NE(preview, nullptr);
  orv::test::RoadScreenshot("-holdings-preview", 1500);
  auto* closeButton = FindById<wxButton>(preview, wxID_PREVIEW_CLOSE);
  ASSERT_NE(closeButton, nullptr) << "no close button on the preview";
  ASSERT_TRUE(road.Until("the preview's close button on screen",
                         [&] { return hands::Reachable(closeButton); }));
  hands::ClickWindow(closeButton);
  EXPECT_TRUE(road.Until("the preview closed",
                         [&] { return ShownFrameTitled(wxString(L"Print Preview")) == nullptr; }));

  // The command bar's buttons; those the bar has no room for wait behind its » button.
  auto* print = FindById<wxButton>(frame, LocalCommandId(ID_VIEW_FILE_PRINT));
  auto* open = FindById<wxButton>(frame, LocalCommandId(ID_VIEW_FILE_OPEN));
  ASSERT_NE(print, nullptr) << "no 인쇄 button";
  ASSERT_NE(open, nullptr) << "no 열기 button";
  EXPECT_EQ(print->GetToolTipText(), wxString(L"인쇄"));
  EXPECT_EQ(open->GetToolTipText(), wxString(L"열기"));
  auto reach = [&](wxButton* button) {
    if (hands::Reachable(button)) return true;
    for (wxWindow* child : button->GetParent()->GetChildren())
      if (auto* more = dynamic_cast<wxButton*>(child))
        if (more->GetLabel() == wxString(L"»") && more->IsShown()) hands::ClickWindow(more);
    return road.Until("a bar button on screen", [&] { return hands::Reachable(button); });
  };

  // 인쇄: the print dialog, cancelled with Escape; no error is shown for it.
  const size_t boxesBefore = road.Boxes().size();
  ASSERT_TRUE(reach(print));
  {
    hands::Responder user;
    user.Then(
        "cancel the print dialog", hands::FocusedElseClicked("Print"),
        [] { hands::Key("Escape"); });
    hands::ClickWindow(print);
    EXPECT_TRUE(road.Until("the print dialog shown and cancelled", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(
      road.Until("the print dialog gone", [] { return !hands::TitledWindowShown("Print"); }));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "a message for a cancelled print";

  // 열기: the workbook picked in the file dialog brings its clients into the client list.
  wxWindow* cafeView = CafeViewWindow(frame);
  ASSERT_NE(cafeView, nullptr);
  wxGrid* clients =
      TabGrid(FindById<wxNotebook>(cafeView, IDC_CAFE_VIEW_TABS), kCafeViewClientPage, false);
  ASSERT_NE(clients, nullptr);
  ASSERT_TRUE(reach(open));
  ASSERT_TRUE(road.Until("열기 enabled for the signed-in user", [&] { return open->IsEnabled(); }));
  {
    hands::Responder user;
    AnswerFileDialogWithKeys(user, workbook, "Open");
    hands::ClickWindow(open);
    EXPECT_TRUE(road.Until("the file dialog answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(road.Until("the workbook's clients in the client list", [&] {
    return GridHasText(clients, L"한빛가스") && GridHasText(clients, L"두리상사");
  }));
  EXPECT_EQ(road.Boxes().size(), boxesBefore) << "a message for a workbook that was read";

  if (testing::Test::HasFailure()) road.KeepFolders();
  // The imported clients were not saved: the close offers them, and the user lets them go.
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10), "저장하지 않은 고객 정보가 2건 있습니다."))
      << "the main window did not close";
  ASSERT_FALSE(road.Boxes().empty());
  EXPECT_EQ(road.Boxes().back().text.rfind("저장하지 않은 고객 정보가 2건 있습니다.", 0), 0u)
      << road.Boxes().back().text;
}

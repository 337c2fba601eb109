// The client list on the road: the user logs in, opens the cafe data view's "고객관리" page and
// the sandbox member's clients download as a tree; the user edits one client and adds another
// in the record editor, saves, and the web server receives the numbered fields and stores them.
// A workbook of clients dropped before the log-in stays in the list the log-in downloads.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "plugin/community/dataview/DataInputDlg.h"
#include "platform/xl/XlBook.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/FileDrop.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using orv::test::windows::CafeViewWindow;
using orv::test::windows::FindById;
using orv::test::windows::ChooseCommandInMenu;
namespace hands = orv::test::hands;
using orv::test::windows::ShownDialog;

namespace {

constexpr auto kStepBound = std::chrono::seconds(30);
const wxString kEditorTitle(L"Add New Inspection Status");

// The shown row whose title cell holds `title`, or -1.
int RowTitled(wxGrid* grid, const wchar_t* title) {
  const int col = orv::test::grids::ColumnTitled(grid, L"회사명");
  if (col < 0) return -1;
  for (int r = 0; r < grid->GetNumberRows(); ++r)
    if (grid->GetCellValue(r, col).ToStdWstring().find(title) != std::wstring::npos) return r;
  return -1;
}

// The user saves from the right-click menu on a row: yes to the question, OK to the outcome;
// the server receives the rows.
void SaveFromTheRowMenu(RoadHost& road, wxGrid* grid, int row) {
  hands::Responder user;
  ChooseCommandInMenu(user, wxID_SAVE);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickCell(grid, row, 4, -1, 3);
  ASSERT_TRUE(road.Until("the rows at the server", [&] {
    return !road.WebRequests("agc/clients_up").empty();
  }, kStepBound));
  EXPECT_TRUE(road.Until("both boxes answered", [&] { return user.Done(); }, kStepBound))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

// The screen point in the value cell of a property of the record editor's form.
wxPoint ValuePoint(wxPropertyGrid* form, wxPGProperty* property) {
  const wxRect row = form->GetPropertyRect(property, property);
  int x = 0, y = 0;
  form->CalcScrolledPosition(form->GetSplitterPosition() + 24, row.y + row.height / 2, &x, &y);
  return form->ClientToScreen(wxPoint(x, y));
}

// The record editor's form, once the editor shows and a user can reach it; null before.
wxPropertyGrid* ShownForm() {
  wxDialog* dialog = ShownDialog(kEditorTitle);
  auto* form = dialog ? FindById<wxPropertyGrid>(dialog, IDC_DATA_INPUT_GRID) : nullptr;
  return form && orv::test::hands::Reachable(form) ? form : nullptr;
}

// The form, once the window manager is done placing and sizing the editor: it first maps the
// dialog small in a corner and then moves it, and a click measured before lands beside it.
// For the steps' conditions (it answers false at its first call for a form).
wxPropertyGrid* ReadyForm() {
  wxPropertyGrid* form = ShownForm();
  return form && orv::test::hands::ReadyToClick(form) ? form : nullptr;
}

// Arms the user's typing of `text` into the form's property `label`: a click in its value
// cell, then, once its editor shows, the text over what the editor holds and Return, which
// keeps it; the step after waits until the property holds it.
void TypeIntoProperty(orv::test::hands::Responder& user, const wchar_t* label, const wchar_t* text) {
  namespace hands = orv::test::hands;
  const std::wstring name(label), value(text);
  user.Then("click the value of " + WideToUtf8(name), [] { return ReadyForm() != nullptr; },
            [name] {
              wxPropertyGrid* form = ShownForm();
              wxPGProperty* property = form->GetPropertyByLabel(name);
              if (!property) {
                ADD_FAILURE() << "no property " << WideToUtf8(name);
                return;
              }
              hands::Click(ValuePoint(form, property));
            });
  // The click shows the property's text editor; a click in it makes sure it holds the focus
  // before the keys (the clicks and keys reach the toolkit in order). What it holds is erased
  // from its end, the text typed and kept with Return.
  auto typed = std::make_shared<std::chrono::steady_clock::time_point>();
  user.Then(
      "type into " + WideToUtf8(name),
      [name] {
        wxPropertyGrid* form = ShownForm();
        return form && form->GetSelection() &&
               form->GetSelection()->GetLabel() == wxString(name) && form->GetEditorControl() &&
               form->GetEditorControl()->IsShownOnScreen();
      },
      [value, typed] {
        wxWindow* editor = ShownForm()->GetEditorControl();
        auto* field = dynamic_cast<wxTextCtrl*>(editor);
        const size_t held = field ? field->GetValue().length() : 0;
        hands::ClickWindow(editor);
        hands::Key("End");
        for (size_t i = 0; i < held; ++i) hands::Key("BackSpace");
        hands::Type(wxString(value));
        hands::Key("Return");
        *typed = std::chrono::steady_clock::now();
      });
  // A value that never comes fails the test; the editor is then cancelled, so that its own loop
  // ends and the road goes on.
  user.Then(
      "the value of " + WideToUtf8(name) + " kept",
      [name, value, typed] {
        wxPropertyGrid* form = ShownForm();
        wxPGProperty* property = form ? form->GetPropertyByLabel(name) : nullptr;
        return (property && property->GetValueAsString() == wxString(value)) ||
               std::chrono::steady_clock::now() - *typed >
                   std::chrono::seconds(15) * orv::test::RoadSlowdown();
      },
      [name, value] {
        wxPropertyGrid* form = ShownForm();
        wxPGProperty* property = form ? form->GetPropertyByLabel(name) : nullptr;
        if (property && property->GetValueAsString() == wxString(value)) return;
        ADD_FAILURE() << WideToUtf8(name) << " never took \"" << WideToUtf8(value) << "\": "
                      << (property ? property->GetValueAsString().utf8_string() : "");
        hands::Key("Escape");
        wxDialog* dialog = ShownDialog(kEditorTitle);
        if (wxWindow* cancel = dialog ? FindById<wxButton>(dialog, wxID_CANCEL) : nullptr)
          hands::ClickWindow(cancel);
      });
}

// Arms the click on the editor's OK button, once the steps before it are taken.
void PressEditorOk(orv::test::hands::Responder& user) {
  user.Then("press OK in the record editor", [] { return ReadyForm() != nullptr; }, [] {
    wxDialog* dialog = ShownDialog(kEditorTitle);
    if (wxWindow* ok = dialog ? FindById<wxButton>(dialog, wxID_OK) : nullptr)
      orv::test::hands::ClickWindow(ok);
  });
}

std::string Sent(const orv::test::RecordedRequest& request, const std::string& name) {
  const orv::test::FormPart* part = request.Part(name);
  return part ? part->content : "<absent>";
}

}  // namespace

TEST(ClientListRoad, TheUserEditsAndAddsClientsAndTheServerStoresThem) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };

  wxWindow* view = nullptr;
  ASSERT_TRUE(wait([&] { return (view = CafeViewWindow(road.Frame())) != nullptr; }));
  // The stage arranges the windows: the workspace pane is widened for the client page's tools,
  // as a saved layout gives it (the frame's new size makes the panes take their widths).
  road.Frame()->SetSize(1400, 860);
  road.Frame()->SetPaneWidth(PANE_ID_WORKSPACE, 620);
  ASSERT_TRUE(road.Until("the cafe data view on screen", [&] { return hands::Reachable(view); }));

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The user opens the client page: the list downloads as a tree under "*전체*".
  auto* tabs = FindById<wxNotebook>(view, IDC_CAFE_VIEW_TABS);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetPageCount(), 3u);
  orv::test::RoadScreenshot("-before-tab");
  ASSERT_TRUE(hands::ClickTab(tabs, kCafeViewClientPage)) << "no header for the client page";
  ASSERT_TRUE(road.Until("the client page", [&] {
    return tabs->GetSelection() == kCafeViewClientPage;
  }));
  wxGrid* grid = orv::test::grids::TabGrid(tabs, kCafeViewClientPage, false);
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(wait([&] { return grid->GetNumberRows() == 5; })) << grid->GetNumberRows();
  EXPECT_EQ(RowTitled(grid, L"*전체*"), 0);
  EXPECT_LT(RowTitled(grid, L"(주)샌드박스상사"), RowTitled(grid, L"샌드박스 대리점"));
  ASSERT_GE(RowTitled(grid, L"모래물산"), 0);
  const auto lists = road.WebRequests("agc/clients_list");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(Sent(lists.back(), "rsp"), "xml");
  for (int id : {ID_CAFE_VIEW_KEYWORD, ID_CAFE_VIEW_ADD, ID_CAFE_VIEW_PAGE, ID_CAFE_VIEW_COUNT})
    EXPECT_TRUE(FindById<wxWindow>(view, id)->IsShown()) << id;
  orv::test::RoadScreenshot("clients");

  // The user right-clicks 모래물산 and picks "Edit": the record editor opens on its inspection
  // form (the vehicle and tank inspection record, labelled by its captions); the user closes it
  // with Cancel, which keeps nothing.
  const int sandRow = RowTitled(grid, L"모래물산");
  {
    hands::Responder user;
    ChooseCommandInMenu(user, ID_CAFE_VIEW_EDIT);
    user.Then("the record editor shows the inspection form", [] { return ReadyForm() != nullptr; },
              [] {
                wxPropertyGrid* form = ShownForm();
                EXPECT_NE(form->GetPropertyByLabel(L"차량 검사 리스트"), nullptr);
                EXPECT_NE(form->GetPropertyByLabel(L"다음검사일(5년)"), nullptr);
                EXPECT_EQ(form->GetPropertyByLabel(L"회사명"), nullptr);
                if (const char* shot = std::getenv("ORV_ROAD_SCREENSHOT")) {
                  std::string path = shot;
                  path.insert(path.size() > 4 ? path.size() - 4 : path.size(), "-inspection");
                  orv::test::SaveScreen(path);
                }
                wxDialog* dialog = ShownDialog(kEditorTitle);
                if (wxWindow* cancel = dialog ? FindById<wxButton>(dialog, wxID_CANCEL) : nullptr)
                  hands::ClickWindow(cancel);
              });
    hands::ClickCell(grid, sandRow, 4, -1, 3);
    ASSERT_TRUE(road.Until("the inspection form opened and closed", [&] {
      return user.Done() && ShownDialog(kEditorTitle) == nullptr;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
  }

  // The user double-clicks 모래물산: the record editor opens with it; the user types the CEO's
  // name and the mobile number and presses OK.
  {
    hands::Responder user;
    user.Then("the record editor shows 모래물산", [] { return ReadyForm() != nullptr; }, [] {
      EXPECT_EQ(ShownForm()->GetPropertyByLabel(L"회사명")->GetValueAsString(),
                wxString(L"모래물산"));
    });
    TypeIntoProperty(user, L"대표명", L"최대표");
    TypeIntoProperty(user, L"핸드폰", L"010 5555 6666");
    PressEditorOk(user);
    hands::DoubleClick(hands::CellPoint(grid, RowTitled(grid, L"모래물산"), 4));
    ASSERT_TRUE(road.Until("the record editor opened, filled and closed", [&] {
      return user.Done() && ShownDialog(kEditorTitle) == nullptr;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
  }

  // Then adds a client with the tool bar's add button: the editor opens empty.
  {
    wxWindow* add = FindById<wxWindow>(view, ID_CAFE_VIEW_ADD);
    ASSERT_TRUE(road.Until("the add button on screen", [&] { return hands::Reachable(add); }));
    hands::Responder user;
    user.Then("the record editor shows an empty record", [] { return ReadyForm() != nullptr; }, [] {
      EXPECT_EQ(ShownForm()->GetPropertyByLabel(L"회사명")->GetValueAsString(), wxString());
      // ORV_ROAD_SCREENSHOT=FILE.png keeps a picture of the editor (saved without running
      // the event loop, which the editor's own loop runs).
      if (const char* shot = std::getenv("ORV_ROAD_SCREENSHOT")) {
        std::string path = shot;
        path.insert(path.size() > 4 ? path.size() - 4 : path.size(), "-editor");
        orv::test::SaveScreen(path);
      }
    });
    TypeIntoProperty(user, L"회사명", L"(주)새고객");
    TypeIntoProperty(user, L"사업자번호", L"2223344444");
    PressEditorOk(user);
    hands::ClickWindow(add);
    ASSERT_TRUE(road.Until("the record editor opened, filled and closed", [&] {
      return user.Done() && ShownDialog(kEditorTitle) == nullptr;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(wait([&] { return RowTitled(grid, L"(주)새고객") >= 0; }));

  // Save from the right-click menu: yes to the question, OK to the outcome; the server
  // receives both rows, numbered.
  const size_t boxesBefore = road.Boxes().size();
  ASSERT_NO_FATAL_FAILURE(SaveFromTheRowMenu(road, grid, RowTitled(grid, L"모래물산")));
  const auto all = road.Boxes();
  const std::vector<orv::win::MessageBoxCall> boxes(all.begin() + boxesBefore, all.end());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "QUESTION");
  EXPECT_EQ(boxes[1].text, "Successfully saved (success: 2, failed: 0)");
  const auto upload = road.WebRequests("agc/clients_up").front();
  EXPECT_EQ(Sent(upload, "_mod_cnt"), "2");
  EXPECT_EQ(Sent(upload, "idx_1"), "12");
  EXPECT_EQ(Sent(upload, "ceo_name_1"), "최대표");
  EXPECT_EQ(Sent(upload, "mobile_1"), "01055556666");
  EXPECT_EQ(Sent(upload, "idx_2"), "0");
  EXPECT_EQ(Sent(upload, "com_name_2"), "새고객");
  EXPECT_EQ(Sent(upload, "biz_reg_num_2"), "2223344444");
  const auto stored = road.Market().Clients().Clients();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1].at("ceo_name"), "최대표");
  EXPECT_EQ(stored[3].at("title"), "(주)새고객");

  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// A workbook of clients dropped on the cafe data view before the log-in, as from a file
// manager: once the user has logged in and opened "고객관리", the list the server sent is there
// and the dropped clients with it; the next save sends them.
TEST(ClientListRoad, ClientsDroppedBeforeTheLogInAreInTheListAfterIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  wxWindow* view = nullptr;
  ASSERT_TRUE(road.WaitFor([&] { return (view = CafeViewWindow(road.Frame())) != nullptr; },
                           kStepBound));
  road.Frame()->SetSize(1400, 860);
  road.Frame()->SetPaneWidth(PANE_ID_WORKSPACE, 620);
  auto* tabs = FindById<wxNotebook>(view, IDC_CAFE_VIEW_TABS);
  ASSERT_NE(tabs, nullptr);
  // The workbook is dropped on the cafe page's grid.
  wxGrid* cafeGrid = orv::test::grids::TabGrid(tabs, 0, false);
  ASSERT_NE(cafeGrid, nullptr);
  wxWindow* cafeCells = cafeGrid->GetGridWindow();
  ASSERT_TRUE(road.Until("the cafe grid on screen", [&] { return hands::Reachable(cafeCells); }));

  const std::string path = road.Root() + "/clients.xlsx";
  {
    orv::xl::CXlBook book;
    book.AddSheet("검사-이력");
    orv::xl::CXlSheet* sheet = book.AddSheet("거래처 정보");
    sheet->SetNumber(2, 1, 2);
    sheet->SetString(2, 4, "한빛가스");
    sheet->SetNumber(3, 1, 1);
    sheet->SetString(3, 4, "두리상사");
    ASSERT_TRUE(book.SaveXlsx(path, &error)) << error;
  }
  {
    hands::FileDrop drop(hands::Middle(cafeCells), {path});
    ASSERT_TRUE(road.Until("the drop ended", [&] { return drop.Finished(); }, kStepBound));
    ASSERT_TRUE(drop.Accepted()) << drop.Error();
  }

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  ASSERT_TRUE(hands::ClickTab(tabs, kCafeViewClientPage)) << "no header for the client page";
  ASSERT_TRUE(road.Until("the client page", [&] {
    return tabs->GetSelection() == kCafeViewClientPage;
  }));
  wxGrid* grid = orv::test::grids::TabGrid(tabs, kCafeViewClientPage, false);
  ASSERT_NE(grid, nullptr);
  // The server's three clients under "*전체*" with the new row, and the two dropped ones.
  EXPECT_TRUE(road.Until("the downloaded and the dropped clients", [&] {
    return !road.WebRequests("agc/clients_list").empty() && RowTitled(grid, L"모래물산") >= 0 &&
           RowTitled(grid, L"한빛가스") >= 0 && RowTitled(grid, L"두리상사") >= 0;
  }, kStepBound)) << "rows: " << grid->GetNumberRows();
  EXPECT_EQ(grid->GetNumberRows(), 7);
  orv::test::RoadScreenshot("-dropped-clients");

  // The save sends the dropped clients, under the signed-in user's company.
  ASSERT_NO_FATAL_FAILURE(SaveFromTheRowMenu(road, grid, RowTitled(grid, L"한빛가스")));
  std::set<std::string> stored;
  for (const auto& client : road.Market().Clients().Clients()) stored.insert(client.at("com_name"));
  EXPECT_TRUE(stored.count("한빛가스") && stored.count("두리상사"))
      << testing::PrintToString(stored);

  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

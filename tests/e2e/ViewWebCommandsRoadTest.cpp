// The trading view's command menu on the road: the signed-in user opens the record editor's
// company form ("데이터 입력") and closes it, opens the event page ("이벤트"), which the host shows
// in its page window with the web server's event list, sends the program's recent logs to the
// web server ("앱 로그 분석 요청"), with and without a picture of the screen, answering its
// question and its outcome, opens the bug-report board ("버그 리포트"), saves the shown grid as
// an Excel workbook ("엑셀로 출력") under a name typed into the save dialog, and switches
// automatic login on and off, which the user's saved login keeps.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/dialogs/WebPageWnd.h"
#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/dataview/DataInputDlg.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using namespace orv::test::windows;

namespace {

constexpr auto kStepBound = std::chrono::seconds(30);
constexpr int kCommandMenuButton = 4510;
constexpr int kRecordEditorCommand = 558;
constexpr int kEventPageCommand = 3205;
constexpr int kShareLogsCommand = 1324;
constexpr int kShareLogsWithScreenCommand = 1325;
constexpr int kBugReportCommand = 2259;
constexpr int kExcelExportCommand = 352;
constexpr int kAutoLoginCommand = 1307;
const wxString kEditorTitle(L"Add New Inspection Status");

// The shown page window of the host whose address holds `part`, or null.
CWebPageWnd* ShownPageWith(const std::string& part) {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* page = dynamic_cast<CWebPageWnd*>(top);
    if (page && page->IsShown() && page->GetWebUrl().find(part) != std::string::npos) return page;
  }
  return nullptr;
}

}  // namespace

TEST(ViewWebCommandsRoad, TheCommandMenuOpensTheRecordEditorAndTheEventPage) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxWindow* menuButton = FindById<wxButton>(road.Frame(), kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  ASSERT_TRUE(road.Until("the command menu button on screen",
                         [&] { return hands::Reachable(menuButton); }));

  // "데이터 입력": the record editor opens over the view on its empty company form; the user
  // looks and closes it with Cancel.
  {
    hands::Responder user;
    ChooseCommandInMenu(user, kRecordEditorCommand);
    // The dialog is mapped a few pixels wide before it takes its size and place: the user
    // clicks Cancel once it stands laid out where it is (a click measured before lands beside
    // the button and leaves the editor open).
    user.Then(
        "the record editor's company form",
        [] {
          wxDialog* dialog = ShownDialog(kEditorTitle);
          auto* form = dialog ? FindById<wxPropertyGrid>(dialog, IDC_DATA_INPUT_GRID) : nullptr;
          wxWindow* cancel = dialog ? FindById<wxButton>(dialog, wxID_CANCEL) : nullptr;
          return form && cancel && hands::Reachable(form) && hands::ReadyToClick(cancel);
        },
        [] {
          wxDialog* dialog = ShownDialog(kEditorTitle);
          auto* form = FindById<wxPropertyGrid>(dialog, IDC_DATA_INPUT_GRID);
          EXPECT_NE(form->GetPropertyByLabel(L"회사 정보"), nullptr);
          wxPGProperty* name = form->GetPropertyByLabel(L"회사명");
          ASSERT_NE(name, nullptr);
          EXPECT_EQ(name->GetValueAsString(), wxString());
          hands::ClickWindow(FindById<wxButton>(dialog, wxID_CANCEL));
        });
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until("the record editor opened and closed", [&] {
      return user.Done() && ShownDialog(kEditorTitle) == nullptr;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
  }

  // A page command chosen in the menu: the host's page window shows the page (its address holds
  // `part`) for the signed-in user; the user closes it again, as it stands over the command bar.
  const auto openPage = [&](int command, const std::string& part, const std::string& name,
                            const char* shot) {
    hands::Responder user;
    ChooseCommandInMenu(user, command);
    hands::ClickWindow(menuButton);
    CWebPageWnd* page = nullptr;
    const bool shown = road.Until(name, [&] {
      return user.Done() && (page = ShownPageWith(part)) != nullptr;
    }, kStepBound);
    EXPECT_TRUE(shown) << name << ": steps not taken: " << testing::PrintToString(user.Pending());
    if (!shown) return false;
    const std::string url = page->GetWebUrl();
    EXPECT_NE(url.find("uidx="), std::string::npos) << url;
    EXPECT_EQ(url.find("uidx=0&"), std::string::npos) << url;
    orv::test::RoadScreenshot(shot, 1000);
    return CloseWithKeys(road, page, name);
  };

  // "이벤트": the server's event list.
  ASSERT_TRUE(openPage(kEventPageCommand, "event/event_list2", "the event page", "-event-page"));

  // "앱 로그 분석 요청 (로그 전송)": the user says yes to sending the logs; the web server gets the
  // packed logs with the request's title, and the user is told it went well.
  {
    const size_t boxesBefore = road.Boxes().size();
    hands::Responder user;
    ChooseCommandInMenu(user, kShareLogsCommand);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until("the logs sent and both boxes answered", [&] {
      return user.Done() && !road.WebRequests("stock/user_eq_pr_up").empty();
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
    const auto uploads = road.WebRequests("stock/user_eq_pr_up");
    ASSERT_EQ(uploads.size(), 1u);
    const orv::test::FormPart* title = uploads[0].Part("tit");
    const orv::test::FormPart* data = uploads[0].Part("datafile");
    ASSERT_TRUE(title && data);
    EXPECT_EQ(title->content.rfind("앱 로그 분석 요청 - ", 0), 0u) << title->content;
    EXPECT_EQ(data->content.rfind("PK", 0), 0u) << "the logs went as no zip package";
    EXPECT_EQ(uploads[0].Part("imgfile"), nullptr);
    const auto boxes = road.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_EQ(boxes[boxesBefore].caption, "QUESTION");
    EXPECT_NE(boxes[boxesBefore].text.find("개발자에게 전달할까요?"), std::string::npos);
    EXPECT_EQ(boxes.back().caption, "INFORMATION") << boxes.back().text;
  }

  // "앱 로그 분석 요청 (로그 + 화면 전송)": the same with a picture of the program's window, which
  // the question names and the upload carries as a PNG file.
  {
    const size_t boxesBefore = road.Boxes().size();
    hands::Responder user;
    ChooseCommandInMenu(user, kShareLogsWithScreenCommand);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until("the logs and the screen sent", [&] {
      return user.Done() && road.WebRequests("stock/user_eq_pr_up").size() == 2;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
    const auto uploads = road.WebRequests("stock/user_eq_pr_up");
    const orv::test::FormPart* data = uploads[1].Part("datafile");
    const orv::test::FormPart* picture = uploads[1].Part("imgfile");
    ASSERT_TRUE(data && picture);
    EXPECT_EQ(data->content.rfind("PK", 0), 0u) << "the logs went as no zip package";
    EXPECT_EQ(picture->content.rfind("\x89PNG", 0), 0u) << "the screen went as no PNG picture";
    const auto boxes = road.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_NE(boxes[boxesBefore].text.find("capture_app_screen.png"), std::string::npos)
        << boxes[boxesBefore].text;
    EXPECT_EQ(boxes.back().caption, "INFORMATION") << boxes.back().text;
  }

  // "버그 리포트": the web server's board.
  ASSERT_TRUE(openPage(kBugReportCommand, "bbs/list", "the bug-report board", "-bug-report"));

  // "엑셀로 출력": the save dialog offers a name; the user types a path of their own over it and
  // presses Return. The workbook holds the shown grid under its tab's name, titles first.
  {
    const std::string path = road.ProgramFolder() + "grid-export.xlsx";
    hands::Responder user;
    ChooseCommandInMenu(user, kExcelExportCommand);
    user.Then(
        "type the workbook's path into the save dialog",
        hands::FocusedElseClicked("엑셀로 출력"),
        [path] {
          orv::test::RoadScreenshot("-excel-save-dialog", 0);
          hands::Key("a", hands::kCtrl);
          hands::Type(wxString::FromUTF8(path));
          hands::Key("Return");
        });
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until("the workbook saved", [&] {
      return user.Done() && std::filesystem::exists(path);
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
    orv::xl::CXlBook book;
    std::string error;
    ASSERT_TRUE(book.LoadXlsx(path, &error)) << error;
    ASSERT_EQ(book.SheetCount(), 1);
    const std::string sheet = book.Sheet(0)->Name();
    EXPECT_TRUE(sheet == "전종목 시세" || sheet == "보유종목.감시" || sheet == "주문 내역") << sheet;
    // The first row holds the column titles (an untitled column leaves its cell empty).
    int titles = 0;
    for (int c = 0; c < book.Sheet(0)->LastColumn(); ++c)
      if (const orv::xl::Cell* cell = book.Sheet(0)->CellAt(0, c); cell && !cell->text.empty())
        ++titles;
    EXPECT_GT(titles, 3);
  }

  // "8. ★ 자동로그인 설정": the user switches automatic login on, answering its question, and off
  // again; each time the signed-in user's saved login in the catalogue keeps the switch.
  {
    const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
    const auto savedAutoLogin = [&catalogue] {
      sqlite3* db = nullptr;
      int value = -1;
      if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT auto_login, login_flags FROM WX_LOGIN_SAVED", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
          value = sqlite3_column_int(stmt, 0) * 2 + ((sqlite3_column_int(stmt, 1) & 0x80) ? 1 : 0);
        sqlite3_finalize(stmt);
      }
      sqlite3_close(db);
      return value;  // 3: on in both, 0: off in both
    };
    ASSERT_EQ(savedAutoLogin(), 0) << "the log-in saved no login, or saved it with automatic login";
    for (const int expected : {3, 0}) {
      hands::Responder user;
      ChooseCommandInMenu(user, kAutoLoginCommand);
      user.AnswerBox("QUESTION", "Return");
      hands::ClickWindow(menuButton);
      ASSERT_TRUE(road.Until("the auto-login switch saved", [&] {
        return user.Done() && savedAutoLogin() == expected;
      }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending())
                      << ", saved " << savedAutoLogin();
    }
  }

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

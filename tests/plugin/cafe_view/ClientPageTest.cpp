// The cafe data view's client page as the trading view makes it, against the loopback web
// server: the list downloaded at start-up, its toolbar controls, the save, delete and edit
// commands with their texts; and the record editor's three forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/grid.h>
#include <wx/dateevt.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "plugin/community/dataview/CafeDataViewMaker.h"
#include "plugin/community/dataview/DataInputDlg.h"
#include "plugin/children/ChildWindows.h"
#include "shared/HostCommands.h"
#include "shared/Messages.h"
#include "tests/e2e/road/FileDialogs.h"
#include "tests/peers/ClientListPeer.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/plugin/cafe_view/CafeViewFixture.h"
#include "tests/plugin/view/ViewStage.h"

namespace orv::test {
namespace {

using R = CWX_CLIENTS_Record;

// The labels of a property grid's fields, with "date" after a date field.
std::vector<std::wstring> Fields(wxPropertyGrid* grid, std::vector<std::wstring>* categories) {
  std::vector<std::wstring> out;
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
    wxPGProperty* p = *it;
    if (p->IsCategory()) {
      categories->push_back(p->GetLabel().ToStdWstring() + (p->IsExpanded() ? L"" : L" (closed)"));
      continue;
    }
    out.push_back(p->GetLabel().ToStdWstring() +
                  (p->GetValue().GetType() == "datetime" ? L" date" : L""));
  }
  return out;
}

TEST(DataInputDlg, EachModeBuildsItsForm) {
  EnsureWxApp();
  const struct {
    int mode;
    size_t fields;
    std::vector<std::wstring> someFields;
    std::wstring category;
  } cases[] = {
      {kEditorCompany, 31, {L"회사명", L"생년월일 date", L"택배주소.상세", L"가입일 date"}, L"회사 정보"},
      {kEditorUser, 12, {L"사원번호", L"로그인 비밀번호", L"직책"}, L"사용자 정보 (closed)"},
      {kEditorInspection,
       41,
       {L"검사횟수", L"검사료", L"검사일 date", L"마지막 검사일 date", L"다음검사일(5년) date",
        L"남은기간", L"제조일자 date", L"고객 이메일", L"성적서 발행일 date"},
       L"차량 검사 리스트"},
      {7, 0, {}, L""},
  };
  for (const auto& c : cases) {
    CDataInputDlg dialog(HiddenFrame(), nullptr, c.mode, 1, nullptr, nullptr);
    ASSERT_TRUE(dialog.CreateDialog());
    EXPECT_EQ(dialog.GetTitle(), wxString(kDataInputCaption));
    std::vector<std::wstring> categories;
    const std::vector<std::wstring> fields = Fields(dialog.Grid(), &categories);
    EXPECT_EQ(fields.size(), c.fields) << c.mode;
    for (const std::wstring& field : c.someFields)
      EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end())
          << c.mode << " " << WideToUtf8(field);
    if (!c.category.empty()) {
      ASSERT_FALSE(categories.empty());
      EXPECT_EQ(categories.front(), c.category);
    }
  }
  // The company form's dates start at the zero date; the inspection's at today.
  CDataInputDlg company(HiddenFrame(), nullptr, kEditorCompany, 1, nullptr, nullptr);
  ASSERT_TRUE(company.CreateDialog());
  wxPGProperty* birth = company.Grid()->GetPropertyByLabel(L"생년월일");
  ASSERT_NE(birth, nullptr);
  EXPECT_EQ(birth->GetValue().GetDateTime().GetYear(), 1899);
}

TEST(DataInputDlg, LabelKeysComeFromTheCaptions) {
  const struct {
    const wchar_t* caption;
    bool dots, brackets;
    const wchar_t* key;
  } cases[] = {
      {L"택배주소.상세", true, false, L"택배주소_상세"},
      {L"다음검사일(5년)", true, true, L"다음검사일_5년_"},
      {L"성적서 발행일", true, true, L"성적서_발행일"},
      {L"CEO.전화", false, false, L"CEO.전화"},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorLabelKey(c.caption, c.dots, c.brackets), c.key);
  const EditorForm_s user = RecordEditorForm(kEditorUser);
  ASSERT_EQ(user.categories.size(), 1u);
  EXPECT_EQ(user.categories[0].fields[3].key, L"LoginPassword");
  EXPECT_EQ(user.categories[0].fields[3].caption, L"로그인 비밀번호");
}

TEST(DataInputDlg, TheCompanyFormShowsAndReturnsAClientsValues) {
  EnsureWxApp();
  ClientValues_s values;
  values.title = L"모래물산";
  values.groupIndex = 11;
  values.mobile = L"010-2222-3333";
  SYSTEMTIME birthday{};
  birthday.wYear = 1975;
  birthday.wMonth = 4;
  birthday.wDay = 9;
  values.birthday = birthday;
  CDataInputDlg dialog(HiddenFrame(), nullptr, kEditorCompany, 1, nullptr, nullptr);
  dialog.SetClientValues(values);
  ASSERT_TRUE(dialog.CreateDialog());
  wxPropertyGrid* grid = dialog.Grid();
  EXPECT_EQ(grid->GetPropertyByLabel(L"회사명")->GetValueAsString(), wxString(L"모래물산"));
  EXPECT_EQ(grid->GetPropertyByLabel(L"소속코드")->GetValueAsString(), wxString(L"11"));
  EXPECT_EQ(grid->GetPropertyByLabel(L"생년월일")->GetValue().GetDateTime().GetYear(), 1975);

  grid->GetPropertyByLabel(L"대표명")->SetValueFromString(L"최대표");
  grid->GetPropertyByLabel(L"소속코드")->SetValueFromString(L"12");
  grid->GetPropertyByLabel(L"가입일")->SetValue(wxVariant(wxDateTime(2, wxDateTime::Mar, 2024)));
  dialog.ReadCompanyForm();
  const ClientValues_s& typed = dialog.ClientValues();
  EXPECT_EQ(typed.ceoName, L"최대표");
  EXPECT_EQ(typed.title, L"모래물산");
  EXPECT_EQ(typed.groupIndex, 12u);
  ASSERT_TRUE(typed.registered.has_value());
  EXPECT_EQ(typed.registered->wYear, 2024);
  EXPECT_EQ(typed.birthday->wYear, 1975);
}

// Turns the window thread's events until `done` holds (`bound` at most).
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop.DispatchTimeout(10);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The client page

// The lines the view handed to the host's log pane.
std::vector<std::wstring>& LoggedLines() {
  static std::vector<std::wstring> lines;
  return lines;
}

intptr_t RecordLogLine(void*, int, int kind, int, double, double, const wchar_t*,
                       const wchar_t* text2, const void*, intptr_t, intptr_t, int*, wchar_t*, int,
                       int, int, intptr_t, intptr_t) {
  if (kind == NOTIFY_KIND_LOG && text2) LoggedLines().push_back(text2);
  return 0;
}

class ClientPageTest : public CafeViewFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.Start());
    peer_.SetClients({
        {{"idx", "11"}, {"vendor_type", "1"}, {"title", "first"}, {"com_name", "first"}},
        {{"idx", "21"}, {"vendor_type", "2"}, {"group_idx", "11"}, {"title", "second"},
         {"com_name", "second"}},
    });
    CafeViewFixture::SetUp();
    std::strncpy(stage_.run.szWebApiBase, web_.BaseUrl().c_str(),
                 sizeof stage_.run.szWebApiBase - 1);
    stage_.login.nUserIdx = 9;
    std::strcpy(stage_.login.szToken, "page-token");
  }
  void TearDown() override {
    orv::win::StopScriptingMessageBoxes();
    CafeViewFixture::TearDown();
  }
  // The texts of the boxes the commands showed.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& call : orv::win::ScriptedMessageBoxCalls())
      out.push_back(call.caption + ": " + call.text);
    return out;
  }

  // The host's command to the view.
  int64_t Send(UINT code, WPARAM wParam) {
    return view_->OnReceivedMsgFromManager(MODULE_MSG_KIND_HOST, code, wParam, 0, nullptr);
  }
  // The user edits the second client's mobile number.
  void EditSecondMobile(CCafeDataView* cafe, const wchar_t* mobile) {
    CWX_CLIENTS_Record* row = cafe->Clients().Records()[1];
    orv::ui::CMyReportCtrl& grid = cafe->ClientGrid();
    ASSERT_TRUE(grid.OnCommitEdit(grid.GetRowIndex(row), R::kColMobile, mobile));
  }
  // The host's log-out: the first notice (its question answered from `answers`), the record
  // cleared, the second notice.
  void LogOut(CCafeDataView* cafe, std::vector<int> answers) {
    orv::win::ScriptMessageBoxes(std::move(answers));
    Send(HOST_CMD_LOGGED_OUT, HOST_LOGOUT_STARTING);
    stage_.login.nUserIdx = 0;
    Send(HOST_CMD_LOGGED_OUT, 0);
    EXPECT_TRUE(cafe->Clients().Records().empty());
  }
  // `user` logs in; true once the list is downloaded again.
  bool LogIn(CCafeDataView* cafe, int32_t user) {
    stage_.login.nUserIdx = user;
    Send(HOST_CMD_LOGIN_STATE, LOGIN_STATE_LOGGED_IN);
    CClientList& list = cafe->Clients();
    return PumpUntil([&] { return !list.Busy() && list.Records().size() == 2u; });
  }
  // The second client's mobile number, digits only (an edited row shows it with dashes).
  static std::wstring MobileOfSecond(CCafeDataView* cafe) {
    std::wstring digits = CClientList::ValuesOf(*cafe->Clients().Records()[1]).mobile;
    digits.erase(std::remove(digits.begin(), digits.end(), L'-'), digits.end());
    return digits;
  }

  WebServerPeer web_;
  ClientListPeer peer_{web_, "page-token"};
};

TEST_F(ClientPageTest, TheListComesWithTheViewAndItsToolsWithThePage) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  // The list came with the view's start-up: top row, the tree, the new row.
  CClientList& list = cafe->Clients();
  ASSERT_EQ(list.Records().size(), 2u);
  EXPECT_EQ(list.Records()[1]->GetParentRecord(), list.Records()[0]);
  EXPECT_EQ(cafe->ClientGrid().GetRowCount(), 4);
  auto* group = dynamic_cast<wxChoice*>(cafe->ToolbarControl(ID_CAFE_VIEW_GROUP));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetCount(), 2u);
  EXPECT_EQ(group->GetString(1), wxString(L"first"));
  auto* pages = dynamic_cast<wxChoice*>(cafe->ToolbarControl(ID_CAFE_VIEW_PAGE));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->GetCount(), 1u);
  EXPECT_EQ(pages->GetString(0), wxString(L"Page 1 : 2"));
  EXPECT_EQ(cafe->ToolbarControl(ID_CAFE_VIEW_COUNT)->GetLabel(), wxString(L"개수:2"));

  // The client tools show with the client page.
  EXPECT_FALSE(cafe->ToolbarControl(ID_CAFE_VIEW_KEYWORD)->IsShown());
  cafe->Tabs()->ChangeSelection(kCafeViewClientPage);
  wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, IDC_CAFE_VIEW_TABS, kCafeViewClientPage, 0);
  changed.SetEventObject(cafe->Tabs());
  cafe->Tabs()->ProcessWindowEvent(changed);
  for (int id : {ID_CAFE_VIEW_KEYWORD, ID_CAFE_VIEW_SAVE, ID_CAFE_VIEW_ADD, ID_CAFE_VIEW_PAGE,
                 ID_CAFE_VIEW_CUSTOMER_KIND, ID_CAFE_VIEW_COUNT})
    EXPECT_TRUE(cafe->ToolbarControl(id)->IsShown()) << id;
  // A new start date asks for the list of the new period.
  wxWindow* start = cafe->ToolbarControl(ID_CAFE_VIEW_START_DATE);
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->IsShown());
  wxDateEvent date(start, wxDateTime(5, wxDateTime::Jan, 2024), wxEVT_DATE_CHANGED);
  start->ProcessWindowEvent(date);
  const auto lists = web_.RequestsTo(ClientListPeer::kListPath);
  ASSERT_GE(lists.size(), 2u);
  ASSERT_NE(lists.back().Part("st"), nullptr);
  EXPECT_EQ(lists.back().Part("st")->content, "2024-01-05");
  EXPECT_EQ(cafe->Clients().Records().size(), 2u);

  // The group picker filters the list.
  group->SetSelection(1);
  wxCommandEvent picked(wxEVT_CHOICE, ID_CAFE_VIEW_GROUP);
  picked.SetInt(1);
  picked.SetEventObject(group);
  group->ProcessWindowEvent(picked);
  EXPECT_EQ(cafe->ToolbarControl(ID_CAFE_VIEW_COUNT)->GetLabel(), wxString(L"개수:1"));
}

// A log-out empties the list; the login after it downloads it again on a job with no box (the
// keyboard focus stays where it is) and asks the cafe worker for the cafe rows again. A login
// state without a log-out before it (the first login) downloads nothing a second time.
TEST_F(ClientPageTest, ALoginAfterALogoutLoadsTheListAgainWithoutABox) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  ASSERT_EQ(list.Records().size(), 2u);
  auto send = [this](UINT code) {
    return view_->OnReceivedMsgFromManager(MODULE_MSG_KIND_HOST, code, 0, 0, nullptr);
  };
  auto lists = [this] { return web_.RequestsTo(ClientListPeer::kListPath).size(); };
  const size_t atStart = lists();
  send(HOST_CMD_LOGIN_STATE);
  PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // nothing comes
  EXPECT_EQ(lists(), atStart);

  stage_.login.nUserIdx = 0;
  send(HOST_CMD_LOGGED_OUT);
  EXPECT_TRUE(list.Records().empty());
  stage_.login.nUserIdx = 9;
  const size_t windows = wxTopLevelWindows.size();
  send(HOST_CMD_LOGIN_STATE);
  EXPECT_EQ(wxTopLevelWindows.size(), windows) << "no box over the windows";
  EXPECT_TRUE(cafe->IsEnabled());
  ASSERT_TRUE(PumpUntil([&] { return list.Records().size() == 2u; }));
  EXPECT_EQ(lists(), atStart + 1);
  EXPECT_EQ(cafe->ClientGrid().GetRowCount(), 4);
  EXPECT_EQ(cafe->ToolbarControl(ID_CAFE_VIEW_COUNT)->GetLabel(), wxString(L"개수:2"));
  auto* group = dynamic_cast<wxChoice*>(cafe->ToolbarControl(ID_CAFE_VIEW_GROUP));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetCount(), 2u);

  // Logged in again without a log-out between: no second download.
  send(HOST_CMD_LOGIN_STATE);
  PumpUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(lists(), atStart + 1);
}

// Client rows not saved yet are never dropped in silence. At the log-out (its first notice,
// while the user is still signed in) the user is asked: no keeps them for the same user's next
// log-in, where they come back onto the downloaded list; yes saves them, and what the server
// refuses is said and kept. Another user never sees them. A close the user asked for offers
// them too; the desktop session's end asks nothing.
TEST_F(ClientPageTest, UnsavedClientsAreOfferedAtTheLogOutAndTheCloseAndKeptForTheSameUser) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  ASSERT_EQ(list.Records().size(), 2u);
  auto send = [this](UINT code, WPARAM wParam) { return Send(code, wParam); };
  auto edit = [&](const wchar_t* mobile) { EditSecondMobile(cafe, mobile); };
  auto logOut = [&](std::vector<int> answers) { LogOut(cafe, std::move(answers)); };
  auto logIn = [&](int32_t user) { return LogIn(cafe, user); };
  auto mobileOfSecond = [&] { return MobileOfSecond(cafe); };
  const std::string question =
      "QUESTION: 저장하지 않은 고객 정보가 1건 있습니다.\n로그아웃하기 전에 서버에 저장할까요?\n\n"
      "예: 지금 저장합니다.\n아니요: 저장하지 않고 두었다가, 이번 실행 중에 같은 사용자가 다시 "
      "로그인하면 목록에 다시 보여 줍니다.";

  // No: kept, and back after the same user's log-in, still to be saved.
  edit(L"01011112222");
  logOut({IDNO});
  EXPECT_EQ(Boxes(), std::vector<std::string>{question});
  EXPECT_TRUE(web_.RequestsTo(ClientListPeer::kUploadPath).empty());
  ASSERT_TRUE(logIn(9));
  EXPECT_EQ(mobileOfSecond(), L"01011112222");
  EXPECT_TRUE(list.Records()[1]->IsModified());
  EXPECT_EQ(peer_.Clients()[1].count("mobile"), 0u) << "nothing was saved";

  // Yes: saved before the log-out; nothing is kept.
  logOut({IDYES});
  EXPECT_EQ(Boxes(), std::vector<std::string>{question});
  ASSERT_EQ(peer_.Clients()[1].count("mobile"), 1u);
  EXPECT_EQ(peer_.Clients()[1].at("mobile"), "01011112222");
  ASSERT_TRUE(logIn(9));
  EXPECT_FALSE(list.Records()[1]->IsModified());

  // Yes, and the server refuses: said, and kept. Another user logs in next: not shown there.
  edit(L"01033334444");
  web_.Http().On("POST", ClientListPeer::kUploadPath, PeerReply{500, ""});
  logOut({IDYES, IDOK});
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1],
            "ERROR: 고객 정보 1건을 저장하지 못했습니다.\n이번 실행 중에 같은 사용자가 다시 "
            "로그인하면 목록에 다시 보여 줍니다.");
  ASSERT_TRUE(logIn(10));
  EXPECT_EQ(mobileOfSecond(), L"01011112222");
  EXPECT_FALSE(list.Records()[1]->IsModified());
  orv::win::ScriptMessageBoxes({});
  send(HOST_CMD_LOGGED_OUT, HOST_LOGOUT_STARTING);
  EXPECT_TRUE(Boxes().empty()) << "user 10 has nothing unsaved";
  stage_.login.nUserIdx = 0;
  send(HOST_CMD_LOGGED_OUT, 0);
  ASSERT_TRUE(logIn(9));
  EXPECT_EQ(mobileOfSecond(), L"01033334444");
  EXPECT_TRUE(list.Records()[1]->IsModified());

  // The desktop session's end asks nothing; a close the user asked for offers the row.
  orv::win::ScriptMessageBoxes({});
  send(HOST_CMD_STOP, HOST_STOP_SESSION_END);
  EXPECT_TRUE(Boxes().empty());
  orv::win::ScriptMessageBoxes({IDNO});
  send(HOST_CMD_STOP, HOST_STOP_CLOSING);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "QUESTION: 저장하지 않은 고객 정보가 1건 있습니다.\n프로그램을 끝내기 전에 "
                         "서버에 저장할까요?\n\n예: 지금 저장합니다.\n아니요: 저장하지 않은 고객 "
                         "정보는 버려집니다."});
}

// Rows kept at log-outs are kept for each user: a second user's rows kept at their log-out
// never replace the first user's, and each user gets their own back at their next log-in. The
// session's end asks nothing and writes the count of the rows that go unsaved to the log (the
// signed-in user's and those kept for another).
TEST_F(ClientPageTest, UnsavedClientsKeptAtLogOutsAreKeptForEachUserAndTheEndLogsTheirCount) {
  stage_.block.pfnNotify = &RecordLogLine;
  LoggedLines().clear();
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  ASSERT_EQ(cafe->Clients().Records().size(), 2u);

  // User 9 leaves an edit unsaved at the log-out; so does user 10 after them.
  EditSecondMobile(cafe, L"01011112222");
  LogOut(cafe, {IDNO});
  ASSERT_TRUE(LogIn(cafe, 10));
  EXPECT_FALSE(cafe->Clients().Records()[1]->IsModified()) << "user 9's row shown to user 10";
  EditSecondMobile(cafe, L"01055556666");
  LogOut(cafe, {IDNO});

  // Each one's row comes back to that user alone.
  ASSERT_TRUE(LogIn(cafe, 9));
  EXPECT_EQ(MobileOfSecond(cafe), L"01011112222");
  EXPECT_TRUE(cafe->Clients().Records()[1]->IsModified());
  LogOut(cafe, {IDNO});
  ASSERT_TRUE(LogIn(cafe, 10));
  EXPECT_EQ(MobileOfSecond(cafe), L"01055556666");
  EXPECT_TRUE(cafe->Clients().Records()[1]->IsModified());
  EXPECT_TRUE(web_.RequestsTo(ClientListPeer::kUploadPath).empty()) << "nothing was saved";

  // The session ends while user 10 is signed in: user 10's row and user 9's kept one go.
  orv::win::ScriptMessageBoxes({});
  Send(HOST_CMD_STOP, HOST_STOP_SESSION_END);
  EXPECT_TRUE(Boxes().empty());
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  const std::wstring line =
      L"프로그램 종료: 저장하지 않은 고객 정보 2건이 저장되지 않은 채 버려집니다.";
  EXPECT_EQ(
      std::count_if(LoggedLines().begin(), LoggedLines().end(),
                    [&](const std::wstring& l) { return l.find(line) != std::wstring::npos; }),
      1)
      << "logged: " << testing::PrintToString(LoggedLines());
}

TEST_F(ClientPageTest, SaveDeleteAndEditSayWhatTheyDid) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  orv::ui::CMyReportCtrl& grid = cafe->ClientGrid();
  ASSERT_EQ(list.Records().size(), 2u);

  orv::win::ScriptMessageBoxes({});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);  // nothing changed
  cafe->OnCommand(ID_CAFE_VIEW_DELETE);  // nothing selected
  cafe->OnCommand(ID_CAFE_VIEW_EDIT);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"INFORMATION: Nothing changed",
                                               "ERROR: Nothing Seleted", "ERROR: Nothing Seleted"}));
  EXPECT_TRUE(web_.RequestsTo(ClientListPeer::kUploadPath).empty());

  // Two rows selected: the editor refuses.
  grid.SelectRow(grid.GetRowIndex(list.Records()[0]));
  grid.SelectRow(grid.GetRowIndex(list.Records()[1]), true);
  orv::win::ScriptMessageBoxes({});
  cafe->OnCommand(ID_CAFE_VIEW_EDIT);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ERROR: Can not select over 1 item"}));

  // The user types into a cell: the row is sent on Yes, and the success is shown.
  const int row = grid.GetRowIndex(list.Records()[1]);
  ASSERT_TRUE(grid.OnCommitEdit(row, R::kColMobile, L"01099998888"));
  EXPECT_EQ(list.Records()[1]->GetTextValue(R::kColMobile), L"010-9999-8888");
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);
  const std::vector<std::string> saved = Boxes();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].rfind("QUESTION: Do you want to save changes ? \nLeft Modified : 1\n"
                           "Right Changed = 0(Add : 0, Update : 1)",
                           0),
            0u)
      << saved[0];
  EXPECT_EQ(saved[1], "INFORMATION: Successfully saved (success: 1, failed: 0)");
  EXPECT_EQ(peer_.Clients()[1].at("mobile"), "01099998888");

  // Delete on Yes: the server takes the row out, the list comes again.
  grid.ClearSelection();
  grid.SelectRow(grid.GetRowIndex(list.Records()[1]));
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_DELETE);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "QUESTION: Delete 1 selected items?",
                         "INFORMATION: Item Deleted : 1 (SKipped : 0, Failed : 0)"}));
  EXPECT_EQ(peer_.Clients().size(), 1u);
  EXPECT_EQ(list.Records().size(), 1u);

  // The server fails the save: the failure is shown and the row keeps its mark.
  ASSERT_TRUE(grid.OnCommitEdit(grid.GetRowIndex(list.Records()[0]), R::kColFax, L"x"));
  web_.Http().On("POST", ClientListPeer::kUploadPath, PeerReply{500, ""});
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);
  EXPECT_EQ(Boxes().back(), "ERROR: Failed to save (failed: 1, code: 0)");
  EXPECT_TRUE(list.Records()[0]->IsModified());
}

}  // namespace
TEST_F(ClientPageTest, TheSaveRunsOnAJobWhileTheWindowThreadHandlesItsEvents) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  orv::ui::CMyReportCtrl& grid = cafe->ClientGrid();
  ASSERT_EQ(list.Records().size(), 2u);
  CWX_CLIENTS_Record* edited = list.Records()[1];
  ASSERT_TRUE(grid.OnCommitEdit(grid.GetRowIndex(edited), R::kColMobile, L"01099998888"));
  // A call queued before the save runs while the save's request is under way (after the
  // question, before the result); a download asked for then leaves the sent rows alone.
  size_t boxesThen = 0;
  int fetched = -1;
  size_t rowsThen = 0;
  wxTheApp->CallAfter([&] {
    boxesThen = Boxes().size();
    fetched = list.Fetch(nullptr, nullptr, 1, 0, false);
    rowsThen = list.Records().size();
  });
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);
  EXPECT_EQ(boxesThen, 1u);
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(rowsThen, 2u);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "INFORMATION: Successfully saved (success: 1, failed: 0)");
  EXPECT_EQ(list.Records()[1], edited);
  EXPECT_FALSE(edited->IsModified());
  EXPECT_EQ(peer_.Clients()[1].at("mobile"), "01099998888");
}

TEST_F(ClientPageTest, AWorkbookOfClientsIsImportedAndSavedWithTheNextSave) {
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  ASSERT_EQ(list.Records().size(), 2u);
  // A workbook with its inspection sheet and its client sheet: two clients from row 2, and a
  // row without a company name.
  const std::string path = stage_.dir.Path() + "/clients.xlsx";
  orv::xl::CXlBook book;
  book.AddSheet("검사-이력");
  orv::xl::CXlSheet* clients = book.AddSheet("거래처 정보");
  clients->SetString(0, 0, "거래처");
  clients->SetString(1, 4, "상호");
  clients->SetNumber(2, 1, 2);
  clients->SetString(2, 4, "한빛가스");
  clients->SetString(2, 21, "010-1234-5678");
  clients->SetNumber(2, 33, 45356);  // 2024-03-05
  clients->SetString(3, 5, "111-22-33333");
  clients->SetNumber(4, 1, 1);
  clients->SetString(4, 4, "두리상사");
  ASSERT_TRUE(book.SaveXlsx(path));

  // The clients at the grid's top level that no download brought, in grid order.
  auto imported = [&] {
    std::vector<CWX_CLIENTS_Record*> rows;
    orv::ui::CMyReportCtrl& grid = cafe->ClientGrid();
    for (int i = 0; i < grid.GetRecordCount(); ++i) {
      auto* row = dynamic_cast<CWX_CLIENTS_Record*>(grid.GetRecord(i));
      if (row && row != list.TopRow() &&
          std::find(list.Records().begin(), list.Records().end(), row) == list.Records().end() &&
          !row->GetTextValue(R::kColTitle).empty())
        rows.push_back(row);
    }
    return rows;
  };
  ASSERT_TRUE(imported().empty());

  // The toolbar's "열기" asks for the workbook: its clients come at the grid's top level, out of
  // the downloaded list (the local filter leaves them alone).
  bool answered = false;
  const auto pick = orv::test::windows::AnswerFileDialog(path, &answered);
  ASSERT_TRUE(cafe->OnCommand(ID_CAFE_VIEW_OPEN));
  EXPECT_TRUE(answered);
  EXPECT_EQ(list.Records().size(), 2u);
  ASSERT_EQ(imported().size(), 2u);
  const CWX_CLIENTS_Record* first = imported()[0];
  EXPECT_EQ(first->GetParentRecord(), nullptr);
  EXPECT_EQ(first->GetTextValue(R::kColTitle), L"한빛가스");
  EXPECT_TRUE(first->IsModified());
  EXPECT_EQ(CClientList::ValuesOf(*first).customerKind, 2);
  ASSERT_TRUE(CClientList::ValuesOf(*first).registered.has_value());
  EXPECT_EQ(CClientList::ValuesOf(*first).registered->wDay, 5);
  EXPECT_EQ(imported()[1]->GetTextValue(R::kColTitle), L"두리상사");
  // A keyword that matches none of them hides the downloaded clients, not the imported ones.
  list.keyword = L"없는이름";
  list.ApplyFilter();
  EXPECT_TRUE(imported()[0]->IsVisible());
  EXPECT_TRUE(imported()[1]->IsVisible());
  for (CWX_CLIENTS_Record* row : list.Records()) EXPECT_FALSE(row->IsVisible());
  list.keyword.clear();
  list.ApplyFilter();
  // Anything but a workbook adds nothing.
  std::filesystem::copy_file(path, stage_.dir.Path() + "/clients.csv");
  EXPECT_EQ(cafe->ImportClientsFromExcel(Utf8ToWide(stage_.dir.Path() + "/clients.csv")), 0);
  EXPECT_EQ(imported().size(), 2u);

  // The next save sends them to the server.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);
  ASSERT_EQ(peer_.Clients().size(), 4u);
  EXPECT_EQ(peer_.Clients()[2].at("com_name"), "한빛가스");
  EXPECT_EQ(peer_.Clients()[3].at("com_name"), "두리상사");
  EXPECT_FALSE(imported()[0]->IsModified());

  // Workbooks dropped on the client list are imported one after another, in the order given.
  wxWindow* listWindow = cafe->Tabs()->GetPage(kCafeViewClientPage);
  ASSERT_NE(listWindow, nullptr);
  auto* drop = dynamic_cast<wxFileDropTarget*>(listWindow->GetDropTarget());
  ASSERT_NE(drop, nullptr) << "the client list takes no dropped files";
  wxArrayString dropped;
  dropped.Add(wxString::FromUTF8(path));
  dropped.Add(wxString::FromUTF8(stage_.dir.Path() + "/clients.csv"));
  dropped.Add(wxString::FromUTF8(path));
  EXPECT_TRUE(drop->OnDropFiles(0, 0, dropped));
  const auto all = imported();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[2]->GetTextValue(R::kColTitle), L"한빛가스");
  EXPECT_EQ(all[5]->GetTextValue(R::kColTitle), L"두리상사");
  EXPECT_TRUE(all[5]->IsModified());

  // Dropped anywhere else on the cafe data view (the view, the cafe page and its grid cells,
  // the toolbar's buttons), a workbook is imported the same way.
  std::vector<wxWindow*> elsewhere = {cafe, cafe->Tabs()->GetPage(0)};
  for (wxWindow* child : cafe->Tabs()->GetPage(0)->GetChildren()) elsewhere.push_back(child);
  for (wxWindow* target : elsewhere) {
    ASSERT_NE(target, nullptr);
    SCOPED_TRACE(target->GetClassInfo()->GetClassName());
    // A grid takes drops on its cells' window.
    auto* grid = dynamic_cast<wxGrid*>(target);
    wxWindow* taker = grid ? grid->GetGridWindow() : target;
    auto* there = dynamic_cast<wxFileDropTarget*>(taker->GetDropTarget());
    ASSERT_NE(there, nullptr) << "this part of the view takes no dropped files";
    const size_t before = imported().size();
    wxArrayString one;
    one.Add(wxString::FromUTF8(path));
    EXPECT_TRUE(there->OnDropFiles(0, 0, one));
    EXPECT_EQ(imported().size(), before + 2);
  }

  // A workbook dropped anywhere on the trading view comes to the client list as well.
  auto* onView = new wxString[1]{wxString::FromUTF8(path)};  // the event frees it
  wxDropFilesEvent dropEvent(wxEVT_DROP_FILES, 1, onView);
  dropEvent.SetEventObject(view_);
  const size_t beforeView = imported().size();
  view_->GetEventHandler()->ProcessEvent(dropEvent);
  EXPECT_EQ(imported().size(), beforeView + 2);
}

// Rows not saved yet outlive the downloads: clients imported before the log-in are still there
// when the client page first downloads the list, with the signed-in user's company, and a stored
// client's edit and the imported rows survive a quiet reload, once each; the next save sends them.
TEST_F(ClientPageTest, UnsavedRowsSurviveTheFirstDownloadAndAQuietReload) {
  stage_.login.nUserIdx = 0;
  stage_.login.nCompanyIdx = 0;
  CCafeDataView* cafe = Make();
  ASSERT_NE(cafe, nullptr);
  CClientList& list = cafe->Clients();
  ASSERT_EQ(list.TopRow(), nullptr) << "nobody signed in: nothing downloaded";
  const std::string path = stage_.dir.Path() + "/clients.xlsx";
  {
    orv::xl::CXlBook book;
    book.AddSheet("검사-이력");
    orv::xl::CXlSheet* sheet = book.AddSheet("거래처 정보");
    sheet->SetString(2, 4, "한빛가스");
    sheet->SetNumber(2, 1, 2);
    sheet->SetString(3, 4, "두리상사");
    sheet->SetNumber(3, 1, 1);
    ASSERT_TRUE(book.SaveXlsx(path));
  }
  ASSERT_EQ(cafe->ImportClientsFromExcel(Utf8ToWide(path)), 2);
  // The titles of the grid's rows no download brought, and how often each stands there.
  auto unsaved = [&] {
    std::map<std::wstring, int> titles;
    std::vector<CWX_CLIENTS_Record*> rows;
    orv::ui::CMyReportCtrl& grid = cafe->ClientGrid();
    for (int i = 0; i < grid.GetRecordCount(); ++i) {
      auto* row = dynamic_cast<CWX_CLIENTS_Record*>(grid.GetRecord(i));
      if (row && row != list.TopRow() && row->IsModified() &&
          std::find(list.Records().begin(), list.Records().end(), row) == list.Records().end()) {
        ++titles[row->GetTextValue(R::kColTitle)];
        EXPECT_EQ(CClientList::ValuesOf(*row).companyIndex, list.TopRow() ? 4 : 0);
      }
    }
    return titles;
  };
  const std::map<std::wstring, int> both = {{L"한빛가스", 1}, {L"두리상사", 1}};
  ASSERT_EQ(unsaved(), both);

  // The user signs in and opens "고객관리": the list comes, the imported clients stay.
  stage_.login.nUserIdx = 9;
  stage_.login.nCompanyIdx = 4;
  cafe->Tabs()->ChangeSelection(kCafeViewClientPage);
  wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, IDC_CAFE_VIEW_TABS, kCafeViewClientPage, 0);
  changed.SetEventObject(cafe->Tabs());
  cafe->Tabs()->ProcessWindowEvent(changed);
  ASSERT_EQ(list.Records().size(), 2u) << "the page downloaded the list";
  EXPECT_EQ(unsaved(), both);

  // A stored client edited, then a quiet reload: the edit goes onto the downloaded row.
  ClientValues_s edited = CClientList::ValuesOf(*list.Records()[0]);
  ASSERT_EQ(edited.idx, 11);
  edited.title = L"first-edited";
  list.WriteValues(list.Records()[0], edited);
  const size_t before = web_.RequestsTo(ClientListPeer::kListPath).size();
  cafe->ReloadClientListQuietly();
  ASSERT_TRUE(PumpUntil([&] {
    return web_.RequestsTo(ClientListPeer::kListPath).size() > before && !list.Busy() &&
           list.Records().size() == 2u;
  }));
  EXPECT_EQ(unsaved(), both);
  CWX_CLIENTS_Record* first = list.Records()[0];
  EXPECT_EQ(first->GetTextValue(R::kColTitle), L"first-edited");
  EXPECT_TRUE(first->IsModified());
  EXPECT_EQ(CClientList::ValuesOf(*first).idx, 11);

  // The save sends the edit and both imported clients.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  cafe->OnCommand(ID_CAFE_VIEW_SAVE);
  std::set<std::string> names;
  for (const auto& client : peer_.Clients()) names.insert(client.at("title"));
  EXPECT_TRUE(names.count("first-edited") && names.count("한빛가스") && names.count("두리상사"))
      << testing::PrintToString(names);
  EXPECT_TRUE(unsaved().empty());
}

}  // namespace orv::test

// The credential vault on the road: the user presses "계정 관리" on the host's settings tab, logs
// in to the vault with the web id and password, types an entry into the blank row and saves
// with the server copy on. The table is stored encrypted in the host's data database and on
// the sandbox's web server; after logging out and in again the entry is shown again, and
// "서버 데이터 조회" brings back the server's copy. A stored table that no longer decrypts is
// never saved over: the save is refused and both copies stay as they were.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/app/VarqoMainApp.h"
#include "host/frame/CommandIds.h"
#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/ui/PwdConfirmDlg.h"
#include "platform/ui/ReportDatePicker.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/model/SecretDataItemRecord.h"
#include "platform/win/MessageBox.h"
#include "sandbox/Sandbox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/platform/ui/VaultCopies.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using orv::ui::CPwdConfirmDlg;
using orv::ui::CSecretDataItemRecord;

namespace {

constexpr auto kStepBound = std::chrono::seconds(20);

bool Boxed(RoadHost& road, const char* caption, const std::string& text) {
  std::string asked;
  for (const orv::win::MessageBoxCall& call : road.Boxes()) {
    if (call.caption == caption && call.text == text) return true;
    asked += "[" + call.caption + "] " + call.text + "\n";
  }
  ADD_FAILURE() << "asked instead:\n" << asked;
  return false;
}

// The user types the vault's id and password and clicks its log-in button; the box that
// answers is closed with its OK.
void LogInto(RoadHost& road, CPwdConfirmDlg& vault, const char* password, const char* caption) {
  ASSERT_TRUE(hands::TypeInto(vault.GetDlgItem(CPwdConfirmDlg::IDC_ID),
                              wxString::FromUTF8(orv::test::SandboxAccount::kUserId)));
  ASSERT_TRUE(hands::TypeInto(vault.GetDlgItem(CPwdConfirmDlg::IDC_PWD), wxString::FromUTF8(password)));
  hands::Responder user;
  user.AnswerBox(caption, "Return");
  hands::ClickWindow(vault.GetDlgItem(CPwdConfirmDlg::IDC_CHECK));
  EXPECT_TRUE(road.Until(std::string("the vault's ") + caption + " box answered",
                         [&] { return user.Done(); }));
}

}  // namespace

TEST(VaultRoad, AnEntrySavedInTheVaultComesBackFromTheDatabaseAndTheServer) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  // 설정/Settings, "계정 관리".
  ASSERT_TRUE(road.ClickRibbonButton(kCmdAccounts)) << "no 계정 관리 button on the ribbon";
  CPwdConfirmDlg* vault = nullptr;
  ASSERT_TRUE(road.Until("the credential vault", [&] {
    vault = road.Frame()->CredentialVault();
    return vault && vault->IsDialogShown() && hands::Reachable(vault->GetDlgItem(CPwdConfirmDlg::IDC_ID));
  }));
  EXPECT_EQ(vault->GetWindow()->GetTitle(), wxString(L"Data"));
  EXPECT_FALSE(vault->IsDlgItemEnabled(CPwdConfirmDlg::IDC_SAVE));

  // The user drags the vault by its background (right of the log-in button), as by its
  // caption: the window follows the pointer step by step and stays where it was let go; its
  // controls take clicks afterwards (the log-in and the grid's cells below).
  {
    wxWindow* window = vault->GetWindow();
    auto origin = [window] { return window->ClientToScreen(wxPoint(0, 0)); };
    const wxPoint start = origin();
    const wxPoint grip = start + wxPoint(700, 12);
    // A plain click on the background moves nothing, then or after.
    hands::Click(grip);
    const wxPoint aside = grip + wxPoint(40, 30);
    hands::MoveTo(aside);
    EXPECT_TRUE(road.Until("the pointer aside", [&] { return wxGetMousePosition() == aside; }));
    wxTheApp->Yield(true);
    EXPECT_EQ(origin(), start) << "a click on the background moved the vault";
    hands::MoveTo(grip);
    hands::Press();
    for (int step = 1; step <= 4; ++step) {
      const wxPoint moved(15 * step, 10 * step);
      // The pointer is nudged onto the step's point until the window is there: the window
      // manager moves the window on the pointer's motions once it has taken over the move.
      auto followed = [&] {
        if (origin() == start + moved) return true;
        hands::MoveTo(grip + moved + wxPoint(1, 0));
        hands::MoveTo(grip + moved);
        return false;
      };
      EXPECT_TRUE(
          road.Until("the vault follows the pointer, step " + std::to_string(step), followed))
          << "the window is at " << origin().x - start.x << "," << origin().y - start.y;
    }
    hands::Release();
    const wxPoint away = grip + wxPoint(90, 90);
    hands::MoveTo(away);
    EXPECT_TRUE(road.Until("the pointer moved on", [&] { return wxGetMousePosition() == away; }));
    orv::test::RoadScreenshot("-vault-dragged");
    EXPECT_EQ(origin(), start + wxPoint(60, 40)) << "the vault moved on after the release";
  }

  // A wrong password is refused.
  LogInto(road, *vault, "wrong", "ERROR");
  EXPECT_FALSE(vault->IsLoggedIn());
  EXPECT_TRUE(Boxed(road, "ERROR", "Cannot Login(1407). Please retry again."));

  LogInto(road, *vault, orv::test::SandboxAccount::kAppKey, "INFORMATION");
  ASSERT_TRUE(road.Until("the vault signed in", [&] { return vault->IsLoggedIn(); }));
  EXPECT_TRUE(Boxed(road, "INFORMATION", "로그인 성공했습니다.(Login Successful)"));
  EXPECT_EQ(vault->GetDlgItemText(CPwdConfirmDlg::IDC_CHECK), L"로그아웃");
  orv::ui::CMyReportCtrl& grid = vault->GridModel();
  ASSERT_EQ(grid.GetRowCount(), 1);  // the blank row

  // The user types an entry into the blank row: a cell is clicked, its text typed (the first
  // key opens the cell's editor) and taken with Return; the kind is picked in its list with
  // the arrow keys. A fresh blank row follows.
  wxGrid* cells = orv::test::windows::FindFirst<wxGrid>(
      vault->GetWindow(), [](wxGrid* g) { return g->IsShownOnScreen() && g->GetNumberRows() > 0; });
  ASSERT_NE(cells, nullptr);
  const std::pair<int, const wchar_t*> typed[] = {
      {CSecretDataItemRecord::kColCode, L"P1"},
      {CSecretDataItemRecord::kColTitle, L"사내 서버"},
      {CSecretDataItemRecord::kColIp, L"10.0.0.7"},
      {CSecretDataItemRecord::kColIp + 5, L"비밀번호!"}};
  for (const auto& entry : typed) {
    // Plain locals rather than structured bindings: C++17 lambdas cannot capture bindings.
    const int col = entry.first;
    const wchar_t* const text = entry.second;
    const wxPoint clicked = hands::CellPoint(cells, 0, col);
    hands::ClickCell(cells, 0, col);
    ASSERT_TRUE(road.Until("the vault cell " + std::to_string(col) + " selected",
                           [&] { return cells->GetGridCursorCol() == col; }))
        << "clicked at " << clicked.x << "," << clicked.y << " where the cell is now at "
        << hands::CellPoint(cells, 0, col).x << "," << hands::CellPoint(cells, 0, col).y
        << "; the cursor is at " << cells->GetGridCursorRow() << ","
        << cells->GetGridCursorCol();
    hands::Type(wxString(text));
    hands::Key("Return");
    ASSERT_TRUE(road.Until("the typed vault cell " + std::to_string(col), [&] {
      return !cells->IsCellEditControlEnabled() && cells->GetCellValue(0, col) == wxString(text);
    }));
  }
  hands::ClickCell(cells, 0, CSecretDataItemRecord::kColKind);
  ASSERT_TRUE(road.Until("the kind cell selected", [&] {
    return cells->GetGridCursorCol() == CSecretDataItemRecord::kColKind;
  }));
  hands::Key("F2");
  ASSERT_TRUE(road.Until("the kind list open for editing",
                         [&] { return cells->IsCellEditControlShown(); }));
  hands::Key("Down");
  hands::Key("Down");
  hands::Key("Return");
  ASSERT_TRUE(road.Until("the kind SSH-접속", [&] {
    return !cells->IsCellEditControlEnabled() &&
           cells->GetCellValue(0, CSecretDataItemRecord::kColKind) == wxString(L"SSH-접속");
  }));
  EXPECT_EQ(grid.GetRowCount(), 2);

  // The expiry cell's button opens the calendar; Return takes the day it shows (today).
  hands::ClickCell(cells, 0, CSecretDataItemRecord::kColExpiry, 4);
  ASSERT_TRUE(road.Until("the expiry calendar open",
                         [&] { return orv::ui::OpenReportDatePicker() != nullptr; }));
  orv::test::RoadScreenshot("-calendar");
  hands::Key("Return");
  const wxString today = wxDateTime::Today().Format("%Y-%m-%d");
  ASSERT_TRUE(road.Until("the expiry date taken", [&] {
    return orv::ui::OpenReportDatePicker() == nullptr &&
           cells->GetCellValue(0, CSecretDataItemRecord::kColExpiry) == today;
  }));
  // The description's button opens its edit box; Ctrl+Enter stores the text.
  hands::ClickCell(cells, 0, CSecretDataItemRecord::kColDescription, 4);
  ASSERT_TRUE(road.Until("the description box open",
                         [&] { return orv::ui::OpenReportEditPopup() != nullptr; }));
  hands::Type(wxString(L"야간 점검용"));
  hands::Key("Return", hands::kCtrl);
  ASSERT_TRUE(road.Until("the description stored", [&] {
    return orv::ui::OpenReportEditPopup() == nullptr &&
           cells->GetCellValue(0, CSecretDataItemRecord::kColDescription) == wxString(L"야간 점검용");
  }));
  orv::test::RoadScreenshot("-vault");

  // Save with the server copy on: yes to the question, OK to the outcome.
  wxWindow* serverSave = vault->GetDlgItem(CPwdConfirmDlg::IDC_SERVER_SAVE);
  if (!vault->IsDlgButtonChecked(CPwdConfirmDlg::IDC_SERVER_SAVE)) {
    hands::ClickWindow(serverSave);
    ASSERT_TRUE(road.Until("the server copy switched on", [&] {
      return vault->IsDlgButtonChecked(CPwdConfirmDlg::IDC_SERVER_SAVE);
    }));
  }
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_SAVE));
    EXPECT_TRUE(road.Until("the save's boxes answered", [&] { return user.Done(); }))
        << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(Boxed(road, "INFORMATION",
                    "Success\nLocal Saved : Success\nServer : Saved to server successful"));
  EXPECT_EQ(road.WebRequests("data/crypted_data_up").size(), 1u);
  EXPECT_GT(vault->ServerIndex(), 0);

  // Logged out and in again: the stored table is shown.
  hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_CHECK));
  ASSERT_TRUE(road.Until("the vault signed out", [&] { return !vault->IsLoggedIn(); }));
  LogInto(road, *vault, orv::test::SandboxAccount::kAppKey, "INFORMATION");
  ASSERT_TRUE(road.Until("the vault signed in again", [&] { return vault->IsLoggedIn(); }));
  ASSERT_GE(grid.GetRecordCount(), 1);
  auto* first = dynamic_cast<CSecretDataItemRecord*>(grid.GetRecord(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ToEntry().password, L"비밀번호!");
  EXPECT_EQ(first->ToEntry().kind, 2);
  EXPECT_TRUE(first->ToEntry().hasExpiry);
  EXPECT_EQ(first->ToEntry().description, L"야간 점검용");

  // The server's copy comes back too.
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_LOAD));
    EXPECT_TRUE(road.Until("the load's boxes answered", [&] { return user.Done(); }))
        << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(Boxed(road, "INFORMATION", "SUCCESS"));
  first = dynamic_cast<CSecretDataItemRecord*>(grid.GetRecord(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ToEntry().ip, L"10.0.0.7");

  // The stored table is replaced behind the vault's back by one sealed under another key (as
  // a copy made elsewhere, or a damaged one, would be): logged in again, the vault cannot
  // decrypt it and says so; the user's save is refused, and neither the stored table nor the
  // server's copy changes.
  const int userIdx = vault->LoginRecord().nUserIdx;
  sqlite3* vaultDb = road.App().DataDb() ? road.App().DataDb() : road.App().CatalogueDb();
  const std::string unreadable = orv::test::UnreadableVaultTable();
  ASSERT_FALSE(unreadable.empty());
  ASSERT_TRUE(orv::test::StoreVaultTable(vaultDb, userIdx, unreadable));
  const auto storedTable = [&] { return orv::test::StoredVaultTable(vaultDb, userIdx); };
  const std::string serverCopy =
      road.Market().Web().CryptedDataOf(orv::test::SandboxAccount::kUserToken);
  ASSERT_FALSE(serverCopy.empty());
  hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_CHECK));
  ASSERT_TRUE(road.Until("the vault signed out once more", [&] { return !vault->IsLoggedIn(); }));
  LogInto(road, *vault, orv::test::SandboxAccount::kAppKey, "ERROR");
  ASSERT_TRUE(road.Until("the vault signed in to an unreadable table",
                         [&] { return vault->IsLoggedIn(); }));
  EXPECT_TRUE(Boxed(road, "ERROR",
                    "저장된 데이터를 복호화하지 못했습니다.(407)\n저장된 데이터를 덮어쓰지 "
                    "않도록 저장할 수 없습니다."));
  {
    hands::Responder user;
    user.AnswerBox("ERROR", "Return");
    hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_SAVE));
    EXPECT_TRUE(road.Until("the refused save's box answered", [&] { return user.Done(); }))
        << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(Boxed(road, "ERROR",
                    "Failed\nCode : 407\n저장된 데이터를 복호화하지 못해 저장하지 않습니다.\n"
                    "(저장된 데이터를 덮어쓰지 않습니다)"));
  EXPECT_EQ(storedTable(), unreadable);
  EXPECT_EQ(road.Market().Web().CryptedDataOf(orv::test::SandboxAccount::kUserToken), serverCopy);
  EXPECT_EQ(road.WebRequests("data/crypted_data_up").size(), 1u);

  hands::ClickWindow(vault->GetDlgItem(CPwdConfirmDlg::IDC_CANCEL));
  EXPECT_TRUE(road.Until("the vault closed", [&] { return !vault->IsDialogShown(); }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

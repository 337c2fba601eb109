// The credential vault's dialog: its grid from a table text, the new-entry row, and its save,
// which is refused without a saver and reports a failed upload as failed, and which never
// writes over a stored table it could not decrypt. Its upload and download run off the window
// thread, refuse a second click meanwhile, and a failed, cut or timed-out one changes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/support/Encryption.h"
#include "platform/support/SecretTable.h"
#include "platform/support/SecretVault.h"
#include "platform/ui/PwdConfirmDlg.h"
#include "platform/ui/ReportDatePicker.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/model/ReportNotify.h"
#include "platform/ui/model/SecretDataItemRecord.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "shared/AppRunSetting.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/platform/ui/VaultCopies.h"
#include "tests/platform/ui/WxTestApp.h"
#include "tests/probe/ProbeHarness.h"

namespace orv::ui {
namespace {

// The cipher's install secret lives in a settings folder of the test's own; the folder and the
// company name in force before are put back at the end.
class OwnInstallSecret {
 public:
  explicit OwnInstallSecret(const std::string& folder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    saved_ = config ? config : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~OwnInstallSecret() {
    support::SetCryptKeyCompany("");
    if (saved_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }
  OwnInstallSecret(const OwnInstallSecret&) = delete;
  OwnInstallSecret& operator=(const OwnInstallSecret&) = delete;
  bool Use(const char* company) { return support::SetCryptKeyCompany(company); }

 private:
  std::string saved_;
};

// Holds a job's step (a request, a log-in check) until the window thread has handled an event
// while the step waited: a timer of the window thread's loop sees the step arrive, clicks the
// button again (a click that must be refused) and lets the step go on. A step still held after
// 5 s was waited on by the window thread.
class WindowThreadGate {
 public:
  // Arms the window thread's side for `button` of `dlg`.
  void Arm(CPwdConfirmDlg& dlg, int button) {
    timer_.Bind(wxEVT_TIMER, [this, &dlg, button](wxTimerEvent&) {
      if (!arrived_ || secondClicked_) return;
      EXPECT_TRUE(dlg.Transferring());
      secondClicked_ = true;
      dlg.SendCommand(button);
      windowRan_ = true;
    });
    timer_.Start(5);
  }
  // The job's side: true when the window thread handled its events meanwhile.
  bool Hold() {
    arrived_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!windowRan_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return windowRan_;
  }
  // Stops the timer; true when the second click was made while the step was held.
  bool Disarm() {
    timer_.Stop();
    return secondClicked_;
  }

 private:
  wxTimer timer_;
  std::atomic<bool> arrived_{false}, windowRan_{false};
  bool secondClicked_ = false;
};

class PwdConfirmDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing listens there: every upload fails.
    std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "http://127.0.0.1:9");
    ASSERT_TRUE(dlg_.CreateDlg(nullptr));
    dlg_.SetLoginCheck([](const app_run_setting_s&, const std::wstring& id, const std::wstring&,
                          login_info_s* record, std::wstring*) {
      record->nUserIdx = 5;
      std::wcsncpy(record->szUserId, id.c_str(), 10);
      return 0;
    });
    win::ScriptMessageBoxes({});
  }
  void TearDown() override {
    win::StopScriptingMessageBoxes();
    if (dlg_.GetWindow()) dlg_.GetWindow()->Destroy();
  }
  void LogIn() {
    dlg_.SetDlgItemText(CPwdConfirmDlg::IDC_ID, L"me");
    dlg_.SetDlgItemText(CPwdConfirmDlg::IDC_PWD, L"pw");
    dlg_.SendCommand(CPwdConfirmDlg::IDC_PWD);  // Enter in the password edit
    ASSERT_TRUE(dlg_.IsLoggedIn());
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const win::MessageBoxCall& call : win::ScriptedMessageBoxCalls())
      out.push_back(call.caption + ":" + call.text);
    return out;
  }

  app_run_setting_s run_;
  CPwdConfirmDlg dlg_{&run_, nullptr};
};

TEST_F(PwdConfirmDlgTest, GroupsShowWithTheirBlankRowAndTheNewEntryRowGrows) {
  LogIn();
  const int entries = dlg_.FillGrid(
      "P1\t서버\t2\t10.0.0.1\t22\nP1\t서버\t3\t10.0.0.2\t21\nP2\t키만\t1\n", 0);
  EXPECT_EQ(entries, 2);
  CMyReportCtrl& grid = dlg_.GridModel();
  ASSERT_EQ(grid.GetRecordCount(), 3);
  auto* blank = dynamic_cast<CSecretDataItemRecord*>(grid.GetRecord(2));
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(blank->IsNewEntryRow());
  EXPECT_EQ(blank->GetTextValue(CSecretDataItemRecord::kColTitle), L"서버");
  // An entry typed into the new-entry row gets a fresh blank row after it.
  ASSERT_TRUE(grid.OnCommitEdit(2, CSecretDataItemRecord::kColIp, L"10.0.0.3"));
  EXPECT_EQ(grid.GetRecordCount(), 4);
  EXPECT_FALSE(blank->IsNewEntryRow());
  EXPECT_EQ(dlg_.GetAllRecordsText(),
            "P1\t서버\t2\t10.0.0.1\t22\t\t\t\t\t\t\t\t\t\t\t\n"
            "P1\t서버\t3\t10.0.0.2\t21\t\t\t\t\t\t\t\t\t\t\t\n"
            "P1\t서버\t0\t10.0.0.3\t\t\t\t\t\t\t\t\t\t\t\t\n");
}

TEST_F(PwdConfirmDlgTest, DateAndDescriptionButtonsOpenTheirEditorsAndEveryCellMayBeEdited) {
  LogIn();
  dlg_.GetWindow()->Show();
  dlg_.FillGrid("", 1);
  CMyReportCtrl& grid = dlg_.GridModel();
  ASSERT_EQ(grid.GetRecordCount(), 1);
  auto* row = dynamic_cast<CSecretDataItemRecord*>(grid.GetRecord(0));
  ASSERT_NE(row, nullptr);
  for (int column : {CSecretDataItemRecord::kColStart, CSecretDataItemRecord::kColExpiry,
                     CSecretDataItemRecord::kColDescription})
    EXPECT_EQ(row->GetItem(column)->buttons.size(), 1u) << column;
  auto notice = [&](int code, int column) {
    ReportNotify nm;
    nm.code = code;
    nm.grid = &grid;
    nm.record = row;
    nm.row = 0;
    nm.column = column;
    nm.cancel = TRUE;
    const LRESULT handled = grid.SendNotify(nm);
    EXPECT_EQ(handled, 1);
    return nm;
  };
  EXPECT_FALSE(notice(REPORT_NM_REQUESTEDIT, CSecretDataItemRecord::kColIp).cancel);

  // The start date's button opens the calendar; the day picked goes into the new-entry row,
  // which then gets a fresh blank row after it.
  notice(REPORT_NM_ITEMBUTTONCLICK, CSecretDataItemRecord::kColStart);
  ASSERT_NE(OpenReportDatePicker(), nullptr);
  ASSERT_TRUE(PickReportDate(2027, 1, 31));
  EXPECT_EQ(OpenReportDatePicker(), nullptr);
  EXPECT_EQ(row->GetItemCaption(CSecretDataItemRecord::kColStart), L"2027-01-31");
  EXPECT_EQ(grid.GetRecordCount(), 2);
  // Closed without a pick, nothing changes.
  notice(REPORT_NM_ITEMBUTTONCLICK, CSecretDataItemRecord::kColExpiry);
  ASSERT_NE(OpenReportDatePicker(), nullptr);
  CloseReportDatePicker();
  EXPECT_EQ(row->GetItemCaption(CSecretDataItemRecord::kColExpiry), L"");
  // The description's button opens its edit box.
  notice(REPORT_NM_ITEMBUTTONCLICK, CSecretDataItemRecord::kColDescription);
  EXPECT_NE(OpenReportEditPopup(), nullptr);
  CloseReportEditPopup(false);
}

TEST_F(PwdConfirmDlgTest, ASaveWithoutASaverIsRefused) {
  LogIn();
  win::ScriptMessageBoxes({});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ERROR:Failed\nCode : 409"});
}

// The creator's notify callback hears "CANCELLED" when the vault is cancelled by its button or
// closed by the window manager, and the two switches are kept for the next start.
TEST_F(PwdConfirmDlgTest, CancelAndCloseTellTheCreatorAndKeepTheSwitches) {
  test::TempDir dir;
  OwnInstallSecret config(dir.Path() + "/config");
  ASSERT_TRUE(win::AppRegistry().Open("OrvVaultCancelTest", "Settings.ini"));
  struct CloseRegistry {
    ~CloseRegistry() { win::AppRegistry().Open("", ""); }
  } closeRegistry;
  std::vector<std::string> told;
  dlg_.SetNotifyCallback([&told](const std::string& text) { told.push_back(text); });
  LogIn();
  win::ScriptMessageBoxes({});
  const struct {
    const char* how;
    bool serverSync;
    std::function<void()> act;
  } cases[] = {
      {"the Cancel button", false, [this] { dlg_.SendCommand(CPwdConfirmDlg::IDC_CANCEL); }},
      {"the window's close", true, [this] { dlg_.GetWindow()->Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    told.clear();
    dlg_.Show(nullptr, false);
    ASSERT_TRUE(dlg_.IsDialogShown());
    dlg_.CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, c.serverSync);
    dlg_.SendCommand(CPwdConfirmDlg::IDC_SERVER_SAVE);
    c.act();
    EXPECT_EQ(told, std::vector<std::string>{"CANCELLED"});
    EXPECT_FALSE(dlg_.IsDialogShown());
    EXPECT_EQ(win::GetProfileInt("Settings", "Crypt-ServerSync", -1), c.serverSync ? 1 : 0);
  }
  EXPECT_TRUE(Boxes().empty()) << "nothing is asked on cancel";
}

TEST_F(PwdConfirmDlgTest, AFailedUploadIsReportedAsFailedAndNoSavesNothing) {
  LogIn();
  dlg_.FillGrid("P1\t웹\t1\thost\n", 1);
  std::vector<std::string> saved;
  dlg_.SetSaveCallback([&saved](int user, const std::string& table, const SYSTEMTIME&,
                                std::string* crypted) {
    saved.push_back(std::to_string(user) + ":" + table);
    *crypted = "sealed";
    return 1;
  });
  win::ScriptMessageBoxes({IDNO});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(Boxes().size(), 1u);  // the question only

  win::ScriptMessageBoxes({IDYES});
  dlg_.CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, true);
  dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], "5:P1\t웹\t1\thost\t\t\t\t\t\t\t\t\t\t\t\t\n");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "NOTIFICATION:Success\nLocal Saved : Success\nServer : FAILED");

  // Escape leaves the vault open.
  dlg_.Show(nullptr, false);
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  dlg_.GetWindow()->GetEventHandler()->ProcessEvent(escape);
  EXPECT_TRUE(dlg_.GetWindow()->IsShown());
  dlg_.SendCommand(CPwdConfirmDlg::IDC_CANCEL);
  EXPECT_FALSE(dlg_.GetWindow()->IsShown());
}

// A stored table that does not decrypt (sealed under another key, or damaged) is not shown,
// and the emptied grid must never replace it: saves are refused until a copy is read again.
TEST_F(PwdConfirmDlgTest, ATableThatDidNotDecryptIsNeverSavedOver) {
  test::TempDir dir;
  OwnInstallSecret secret(dir.Path() + "/config");
  ASSERT_TRUE(secret.Use("OrvVaultDialogTest"));
  test::WebServerPeer peer;
  peer.AddUser({"me", 5, "tk-5"});
  peer.ServeCryptedData();
  ASSERT_TRUE(peer.Start());
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", peer.BaseUrl().c_str());
  login_info_s member{};
  member.nUserIdx = 5;
  std::snprintf(member.szToken, sizeof member.szToken, "tk-5");
  std::wcscpy(member.szUserId, L"me");
  dlg_.SetLoginCheck(
      [&member](const app_run_setting_s&, const std::wstring&, const std::wstring&,
                login_info_s* record, std::wstring*) {
        *record = member;
        return 0;
      });

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.Path() + "/data.db").c_str(), &db), SQLITE_OK);
  dlg_.SetDatabase(db);
  dlg_.SetSaveCallback(
      [db](int user, const std::string& table, const SYSTEMTIME& stamp, std::string* crypted) {
        return SaveVaultTableToDb(db, user, table, stamp, crypted);
      });
  const std::string unreadable = test::UnreadableVaultTable();
  ASSERT_FALSE(unreadable.empty());
  ASSERT_TRUE(test::StoreVaultTable(db, 5, unreadable));
  SYSTEMTIME stamp{};
  stamp.wYear = 2026;
  stamp.wMonth = 12;
  stamp.wDay = 11;
  int serverIdx = 0;
  ASSERT_EQ(UploadCryptedData(nullptr, run_, member, &serverIdx, unreadable, stamp), 1);
  const auto stored = [db] { return test::StoredVaultTable(db, 5); };
  const auto save = [this] {
    dlg_.CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, true);
    dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  };
  const std::string refused =
      "ERROR:Failed\nCode : 407\n저장된 데이터를 복호화하지 못해 저장하지 않습니다.\n"
      "(저장된 데이터를 덮어쓰지 않습니다)";

  // The login shows the failure; the save that follows is refused, whatever the grid holds.
  LogIn();
  EXPECT_EQ(dlg_.UnreadableCode(), CPwdConfirmDlg::kErrDecrypt);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("ERROR:저장된 데이터를 복호화하지 못했습니다.(407)", 0), 0u);
  dlg_.FillGrid("P9\t새\t1\tother\n", 0);
  win::ScriptMessageBoxes({IDYES, IDOK});
  save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{refused});
  // The server's copy does not decrypt either: still refused.
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  EXPECT_EQ(Boxes().back(), "ERROR:서버에서 데이터를 읽어오지 못했습니다.(407)");
  win::ScriptMessageBoxes({IDYES, IDOK});
  save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{refused});
  EXPECT_EQ(stored(), unreadable);
  EXPECT_EQ(peer.CryptedDataOf("tk-5"), unreadable);
  EXPECT_EQ(peer.RequestsTo("/data/crypted_data_up").size(), 1u) << "only the test's own";

  // A copy that decrypts is loaded from the server: saving works again, both ways.
  int error = 0;
  char* good = GfxCipherEncrypt2A("P1\t웹\t1\thost\n", kVaultKeyText, 2026, 12, 11, &error);
  ASSERT_NE(good, nullptr);
  ASSERT_EQ(UploadCryptedData(nullptr, run_, member, &serverIdx, good, stamp), 1);
  std::free(good);
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  EXPECT_EQ(Boxes().back(), "INFORMATION:SUCCESS");
  EXPECT_EQ(dlg_.UnreadableCode(), 0);
  win::ScriptMessageBoxes({IDYES, IDOK});
  save();
  EXPECT_EQ(Boxes().back(),
            "INFORMATION:Success\nLocal Saved : Success\nServer : Saved to server successful");
  EXPECT_NE(stored(), unreadable);
  std::string shared;
  EXPECT_EQ(support::OpenWithPassword("pw", peer.CryptedDataOf("tk-5"), &shared),
            support::kCryptOk);
  EXPECT_EQ(shared.rfind("P1\t웹\t1\thost\t", 0), 0u);
  // Logged out and in again, the stored table now decrypts.
  dlg_.SendCommand(CPwdConfirmDlg::IDC_CHECK);
  ASSERT_FALSE(dlg_.IsLoggedIn());
  win::ScriptMessageBoxes({});
  LogIn();
  EXPECT_EQ(dlg_.UnreadableCode(), 0);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"INFORMATION:로그인 성공했습니다.(Login Successful)"});
  EXPECT_EQ(dlg_.GetAllRecordsText().rfind("P1\t웹\t1\thost\t", 0), 0u);
  dlg_.SetDatabase(nullptr);
  sqlite3_close(db);
}

TEST_F(PwdConfirmDlgTest, TheServerCopyIsSealedUnderThePasswordAndOpensOnAnotherInstallation) {
  test::TempDir dir;
  OwnInstallSecret secret(dir.Path() + "/config");
  ASSERT_TRUE(secret.Use("OrvVaultFirstInstall"));
  test::WebServerPeer peer;
  peer.AddUser({"me", 5, "tk-5"});
  peer.ServeCryptedData();
  ASSERT_TRUE(peer.Start());
  std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", peer.BaseUrl().c_str());
  login_info_s member{};
  member.nUserIdx = 5;
  std::snprintf(member.szToken, sizeof member.szToken, "tk-5");
  std::wcscpy(member.szUserId, L"me");
  auto check = [&member](const app_run_setting_s&, const std::wstring&, const std::wstring&,
                         login_info_s* record, std::wstring*) {
    *record = member;
    return 0;
  };
  dlg_.SetLoginCheck(check);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.Path() + "/first.db").c_str(), &db), SQLITE_OK);
  dlg_.SetDatabase(db);
  dlg_.SetSaveCallback(
      [db](int user, const std::string& table, const SYSTEMTIME& stamp, std::string* crypted) {
        return SaveVaultTableToDb(db, user, table, stamp, crypted);
      });

  // Saved with the server copy on: the copy is sealed under the login's password.
  LogIn();
  dlg_.FillGrid("P1\t웹\t1\thost.example\t22\n", 1);
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, true);
  dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  ASSERT_EQ(Boxes().back(),
            "INFORMATION:Success\nLocal Saved : Success\nServer : Saved to server successful");
  const std::string shared = peer.CryptedDataOf("tk-5");
  EXPECT_TRUE(support::IsPasswordSealed(shared)) << shared;
  EXPECT_EQ(shared.find("host.example"), std::string::npos);
  EXPECT_NE(shared, test::StoredVaultTable(db, 5));
  dlg_.SetDatabase(nullptr);
  sqlite3_close(db);

  // Another installation (a secret of its own, no local table) fetches it with the password.
  ASSERT_TRUE(secret.Use("OrvVaultSecondInstall"));
  CPwdConfirmDlg other{&run_, nullptr};
  ASSERT_TRUE(other.CreateDlg(nullptr));
  other.SetLoginCheck(check);
  auto logIn = [&other](const wchar_t* password) {
    other.SetDlgItemText(CPwdConfirmDlg::IDC_ID, L"me");
    other.SetDlgItemText(CPwdConfirmDlg::IDC_PWD, password);
    other.SendCommand(CPwdConfirmDlg::IDC_PWD);
    return other.IsLoggedIn();
  };
  win::ScriptMessageBoxes({IDOK, IDYES, IDOK});
  ASSERT_TRUE(logIn(L"pw"));
  other.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  EXPECT_EQ(Boxes().back(), "INFORMATION:SUCCESS");
  EXPECT_EQ(other.GetAllRecordsText().rfind("P1\t웹\t1\thost.example\t22\t", 0), 0u);

  // Another password opens nothing, and the table it could not read is not saved over.
  other.SendCommand(CPwdConfirmDlg::IDC_CHECK);
  ASSERT_FALSE(other.IsLoggedIn());
  win::ScriptMessageBoxes({IDOK, IDYES, IDOK});
  ASSERT_TRUE(logIn(L"another"));
  other.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  EXPECT_EQ(Boxes().back(), "ERROR:서버에서 데이터를 읽어오지 못했습니다.(407)");
  EXPECT_EQ(other.UnreadableCode(), CPwdConfirmDlg::kErrDecrypt);
  EXPECT_EQ(peer.CryptedDataOf("tk-5"), shared);
  win::StopScriptingMessageBoxes();
  if (other.GetWindow()) other.GetWindow()->Destroy();
}

// The log-in check runs on a job thread while the window thread keeps handling its events; a
// second log-in click meanwhile is refused.
TEST_F(PwdConfirmDlgTest, TheLogInCheckRunsOffTheWindowThread) {
  const std::thread::id window = std::this_thread::get_id();
  std::atomic<int> checks{0};
  std::atomic<bool> onWindowThread{false};
  WindowThreadGate gate;
  dlg_.SetLoginCheck([&](const app_run_setting_s& run, const std::wstring&, const std::wstring&,
                         login_info_s* record, std::wstring*) {
    ++checks;
    onWindowThread = std::this_thread::get_id() == window;
    const bool windowRan = gate.Hold();
    record->nUserIdx = 5;
    return windowRan && std::string(run.szWebApiBase) == "http://127.0.0.1:9"
               ? 0
               : CPwdConfirmDlg::kErrLoginRefused;
  });
  gate.Arm(dlg_, CPwdConfirmDlg::IDC_CHECK);
  win::ScriptMessageBoxes({IDOK});
  LogIn();
  EXPECT_TRUE(gate.Disarm());
  EXPECT_FALSE(onWindowThread);
  EXPECT_EQ(checks.load(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"INFORMATION:로그인 성공했습니다.(Login Successful)"});
}

// The server-side half of the transfer tests: a member "me" (index 5, token "tk-5") whose
// vault the peer keeps, and a dialog logged in as that member with the password "pw".
class VaultTransferTest : public PwdConfirmDlgTest {
 protected:
  void SetUp() override {
    PwdConfirmDlgTest::SetUp();
    peer_.AddUser({"me", 5, "tk-5"});
    peer_.ServeCryptedData();
    ASSERT_TRUE(peer_.Start());
    std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", peer_.BaseUrl().c_str());
    member_.nUserIdx = 5;
    std::snprintf(member_.szToken, sizeof member_.szToken, "tk-5");
    std::wcscpy(member_.szUserId, L"me");
    Connect(dlg_);
    LogIn();
    dlg_.CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, true);
  }
  // Hands `vault` the member's log-in check and a save that records what it stores.
  void Connect(CPwdConfirmDlg& vault) {
    vault.SetLoginCheck([this](const app_run_setting_s&, const std::wstring&, const std::wstring&,
                               login_info_s* record, std::wstring*) {
      *record = member_;
      return 0;
    });
    vault.SetSaveCallback([this](int user, const std::string& table, const SYSTEMTIME&,
                                 std::string* crypted) {
      saved_.push_back(std::to_string(user) + ":" + table);
      *crypted = "sealed";
      return 1;
    });
  }
  // Puts a copy of `table` sealed under "pw" on the server; its index there.
  int PutServerCopy(const std::string& table) {
    std::string sealed;
    EXPECT_EQ(support::SealWithPassword("pw", table, &sealed), support::kCryptOk);
    int serverIdx = 0;
    EXPECT_EQ(
        UploadCryptedData(nullptr, run_, member_, &serverIdx, sealed, test::VaultCopyStamp()), 1);
    return serverIdx;
  }

  test::WebServerPeer peer_;
  login_info_s member_{};
  std::vector<std::string> saved_;
};

// Each request is held by the server until the window thread has handled events while it was
// outstanding, and a second click of the same button meanwhile is refused: the window thread
// does not wait on the network, and no second request or question follows.
TEST_F(VaultTransferTest, TransfersRunOffTheWindowThreadAndASecondClickIsRefused) {
  PutServerCopy("P1\t웹\t1\thost\n");
  dlg_.FillGrid("P2\t로컬\t1\tlocal\n", 0);
  const struct {
    int button;
    const char* path;
    const char* success;
  } cases[] = {
      {CPwdConfirmDlg::IDC_SAVE, "/data/crypted_data_up",
       "INFORMATION:Success\nLocal Saved : Success\nServer : Saved to server successful"},
      {CPwdConfirmDlg::IDC_LOAD, "/data/crypted_data_list", "INFORMATION:SUCCESS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::atomic<int> served{0};
    WindowThreadGate gate;
    // The server's answer is made before the request: sealing takes the password's many
    // rounds, which under a sanitizer's slowness alone would outlast the transfer's timeout.
    std::string answer = "{\"err\":\"0\",\"idx\":\"1\"}";
    if (std::string(c.path) == "/data/crypted_data_list") {
      std::string sealed;
      ASSERT_EQ(support::SealWithPassword("pw", "P3\t서버\t1\tserver\n", &sealed),
                support::kCryptOk);
      answer = "{\"err\":\"0\",\"idx\":\"1\",\"mod_date\":\"2026-12-11 09:00:00\","
               "\"crypted_data\":\"" + sealed + "\"}";
    }
    peer_.On("POST", c.path, [&](const test::RecordedRequest&) {
      test::PeerReply reply;
      ++served;
      if (!gate.Hold()) {
        reply.status = 500;  // the window thread was stuck: the transfer fails
        return reply;
      }
      reply.body = answer;
      return reply;
    });
    gate.Arm(dlg_, c.button);  // the second click: no question, no request
    const size_t savesBefore = saved_.size();
    win::ScriptMessageBoxes({IDYES, IDOK, IDYES, IDOK});
    dlg_.SendCommand(c.button);
    EXPECT_TRUE(gate.Disarm());
    EXPECT_FALSE(dlg_.Transferring());
    EXPECT_EQ(served.load(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << "the question and the outcome only";
    EXPECT_EQ(boxes[1], c.success);
    if (c.button == CPwdConfirmDlg::IDC_SAVE) {
      EXPECT_EQ(saved_.size(), savesBefore + 1);
    } else {
      EXPECT_EQ(dlg_.GetAllRecordsText().rfind("P3\t서버\t1\tserver\t", 0), 0u);
    }
    peer_.ServeCryptedData();  // the script above refers to this pass's locals
  }
}

// Sealing the server's copy under the password and opening a fetched one take many key-derivation
// rounds each: they run on the transfer's job, and the window thread keeps handling its events
// meanwhile. A timer of its loop counts its ticks during each transfer: before the upload's
// request comes (the copy is sealed, then sent) against before the download's request comes
// (only sent), and after the download's answer went out (the copy is opened).
TEST_F(VaultTransferTest, TheWindowThreadRunsWhileTheServerCopyIsSealedAndOpened) {
  std::string sealed;
  ASSERT_EQ(support::SealWithPassword("pw", "P3\t서버\t1\tserver\n", &sealed), support::kCryptOk);
  const std::string download = "{\"err\":\"0\",\"idx\":\"1\",\"mod_date\":\"2026-12-11 "
                               "09:00:00\",\"crypted_data\":\"" + sealed + "\"}";
  std::atomic<bool> uploadCame{false}, downloadCame{false}, downloadAnswered{false};
  std::string uploaded;
  peer_.On("POST", "/data/crypted_data_up", [&](const test::RecordedRequest& request) {
    for (const test::FormPart& part : request.parts)
      if (support::IsPasswordSealed(part.content)) uploaded = part.content;
    uploadCame = true;
    test::PeerReply reply;
    reply.body = "{\"err\":\"0\",\"idx\":\"1\"}";
    return reply;
  });
  peer_.On("POST", "/data/crypted_data_list", [&](const test::RecordedRequest&) {
    downloadCame = true;
    test::PeerReply reply;
    reply.body = download;
    downloadAnswered = true;
    return reply;
  });
  int sealedAndSent = 0, sent = 0, opening = 0;
  bool loading = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dlg_.Transferring()) return;
    if (!loading && !uploadCame) ++sealedAndSent;
    if (loading && !downloadCame) ++sent;
    if (downloadAnswered) ++opening;
  });
  timer.Start(5);
  dlg_.FillGrid("P2\t로컬\t1\tlocal\n", 0);
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
  ASSERT_EQ(Boxes().back(),
            "INFORMATION:Success\nLocal Saved : Success\nServer : Saved to server successful");
  std::string opened;
  EXPECT_EQ(support::OpenWithPassword("pw", uploaded, &opened), support::kCryptOk)
      << "the copy went out sealed under the password";
  EXPECT_EQ(opened.rfind("P2\t로컬\t1\tlocal\t", 0), 0u);

  loading = true;
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  timer.Stop();
  ASSERT_EQ(Boxes().back(), "INFORMATION:SUCCESS");
  EXPECT_EQ(dlg_.GetAllRecordsText().rfind("P3\t서버\t1\tserver\t", 0), 0u);
  EXPECT_GE(sealedAndSent, sent + 5) << "the window thread stood still while the copy was sealed";
  EXPECT_GE(opening, 5) << "the window thread stood still while the copy was opened";
  peer_.ServeCryptedData();  // the handlers above refer to this test's locals
}

// The vault goes (with its owner) while its upload runs: the table was stored locally before the
// job started, the job ends normally, and nothing of the gone dialog is touched or reported on.
TEST_F(VaultTransferTest, AVaultDestroyedWhileItsUploadRunsIsLeftAlone) {
  auto* vault = new CPwdConfirmDlg(&run_, nullptr);
  ASSERT_TRUE(vault->CreateDlg(nullptr));
  Connect(*vault);
  vault->SetDlgItemText(CPwdConfirmDlg::IDC_ID, L"me");
  vault->SetDlgItemText(CPwdConfirmDlg::IDC_PWD, L"pw");
  win::ScriptMessageBoxes({IDOK});
  vault->SendCommand(CPwdConfirmDlg::IDC_PWD);
  ASSERT_TRUE(vault->IsLoggedIn());
  vault->CheckDlgButton(CPwdConfirmDlg::IDC_SERVER_SAVE, true);
  vault->FillGrid("P2\t로컬\t1\tlocal\n", 0);

  std::atomic<bool> uploadCame{false}, destroyed{false};
  peer_.On("POST", "/data/crypted_data_up", [&](const test::RecordedRequest&) {
    uploadCame = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!destroyed && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    test::PeerReply reply;
    reply.body = "{\"err\":\"0\",\"idx\":\"7\"}";
    return reply;
  });
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!uploadCame || destroyed) return;
    delete vault;
    destroyed = true;
  });
  timer.Start(5);
  const size_t savesBefore = saved_.size();
  win::ScriptMessageBoxes({IDYES, IDOK});
  vault->SendCommand(CPwdConfirmDlg::IDC_SAVE);
  timer.Stop();
  ASSERT_TRUE(destroyed.load());
  EXPECT_EQ(saved_.size(), savesBefore + 1) << "stored locally before the upload";
  EXPECT_EQ(Boxes(), std::vector<std::string>{"QUESTION:Save Data?\n(data will be encrypted safely)"})
      << "no outcome is reported by a dialog that is gone";
  peer_.ServeCryptedData();  // the handler above refers to this test's locals
}

// A transfer that fails (an error page, a refusal, a reset, a reply cut short, no answer within
// the timeout) is reported as failed and leaves the table, what it was read from and the server's
// index as they were.
TEST_F(VaultTransferTest, AFailedCutOrTimedOutTransferLeavesEverythingAsItWas) {
  const int serverIdx = PutServerCopy("P1\t웹\t1\thost\n");
  // The server's copy is loaded once: the dialog knows its index.
  win::ScriptMessageBoxes({IDYES, IDOK});
  dlg_.SendCommand(CPwdConfirmDlg::IDC_LOAD);
  ASSERT_EQ(Boxes().back(), "INFORMATION:SUCCESS");
  ASSERT_EQ(dlg_.ServerIndex(), serverIdx);
  dlg_.FillGrid("P2\t로컬\t1\tlocal\n", 0);
  const std::string table = dlg_.GetAllRecordsText();
  const std::string serverCopy = peer_.CryptedDataOf("tk-5");

  test::PeerReply errorPage;
  errorPage.status = 500;
  errorPage.body = "{\"err\":\"0\",\"idx\":\"99\"}";
  test::PeerReply refused;  // answered, with an index, but not taken
  refused.body = "{\"err\":\"-1\",\"idx\":\"99\"}";
  test::PeerReply reset;
  reset.wire = test::PeerReply::Wire::kReset;
  test::PeerReply cut;
  cut.body = "{\"err\":\"0\",\"idx\":\"99\",\"crypted_data\":\"" + serverCopy + "\"}";
  cut.wire = test::PeerReply::Wire::kCut;
  test::PeerReply silent;  // answers after the transfer's timeout
  silent.delay = std::chrono::milliseconds(kVaultTimeoutMs + 3000);
  const struct {
    const char* name;
    test::PeerReply reply;
    bool upload;  // the upload too (the timeout only once: it takes the whole timeout)
  } faults[] = {{"500", errorPage, true}, {"refused", refused, true}, {"reset", reset, true},
                {"cut", cut, true},        {"timeout", silent, false}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    peer_.On("POST", "/data/crypted_data_list",
             [reply = fault.reply](const test::RecordedRequest&) { return reply; });
    win::ScriptMessageBoxes({IDYES, IDOK});
    dlg_.SendCommand(CPwdConfirmDlg::IDC_LOAD);
    EXPECT_EQ(Boxes().back(), "ERROR:서버에서 데이터를 읽어오지 못했습니다.(402)");
    EXPECT_EQ(dlg_.GetAllRecordsText(), table);
    EXPECT_EQ(dlg_.UnreadableCode(), 0);
    EXPECT_EQ(dlg_.ServerIndex(), serverIdx);
    if (!fault.upload) continue;
    peer_.On("POST", "/data/crypted_data_up",
             [reply = fault.reply](const test::RecordedRequest&) { return reply; });
    win::ScriptMessageBoxes({IDYES, IDOK});
    dlg_.SendCommand(CPwdConfirmDlg::IDC_SAVE);
    EXPECT_EQ(Boxes().back(), "NOTIFICATION:Success\nLocal Saved : Success\nServer : FAILED");
    EXPECT_EQ(dlg_.ServerIndex(), serverIdx);
    EXPECT_EQ(dlg_.GetAllRecordsText(), table);
  }
  EXPECT_EQ(peer_.CryptedDataOf("tk-5"), serverCopy);
  EXPECT_FALSE(dlg_.Transferring());
}

}  // namespace
}  // namespace orv::ui

// Automatic log-in on the road: the user logs in, logs out, and while signed out chooses "8. ★
// 자동로그인 설정" in the trading view's command menu and answers yes; the saved log-in keeps the
// choice. The program ends and starts again: it logs in by itself, with nobody touching the
// log-in dialog.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>

#include <chrono>
#include <string>

#include "host/dialogs/LoginDlg.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using namespace orv::test::windows;

namespace {

constexpr auto kStepBound = std::chrono::seconds(40);
constexpr int kCommandMenuButton = 4510;
constexpr int kAutoLoginCommand = 1307;

// The saved log-in's automatic log-in in the catalogue: 1 on, 0 off, -1 none saved.
int SavedAutoLogin(const RoadHost& road) {
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT auto_login FROM WX_LOGIN_SAVED ORDER BY reg_time DESC",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace

TEST(AutoLoginRoad, AutomaticLogInChosenWhileSignedOutLogsInAtTheNextStart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  ASSERT_EQ(SavedAutoLogin(road), 0) << "the log-in saved no login, or one with automatic log-in";

  // The ribbon's log-out, its question answered with yes.
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(road.Until("the log-out button clicked",
                           [&] { return ClickRibbonButton(road.Frame(), kRibbonLoginButton); }));
    ASSERT_TRUE(road.Until("logged out", [&] {
      return user.Done() && !road.Frame()->UserServices().IsLoggedIn();
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending());
  }

  // Signed out, the user switches automatic log-in on from the command menu.
  wxWindow* menuButton = FindById<wxButton>(road.Frame(), kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  ASSERT_TRUE(road.Until("the command menu button on screen",
                         [&] { return hands::Reachable(menuButton); }));
  {
    hands::Responder user;
    ChooseCommandInMenu(user, kAutoLoginCommand);
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until("the automatic log-in saved while signed out", [&] {
      return user.Done() && SavedAutoLogin(road) == 1;
    }, kStepBound)) << "steps not taken: " << testing::PrintToString(user.Pending())
                    << ", saved " << SavedAutoLogin(road);
  }

  // The program ends and starts again: it logs in by itself.
  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  ASSERT_TRUE(road.Restart(&error)) << error;
  EXPECT_TRUE(road.Until("logged in at start, nobody at the dialog", [&] {
    const CLoginDlg* dlg = road.Frame()->UserServices().GetLoginDlg();
    return road.Frame()->UserServices().IsLoggedIn() && (!dlg || !dlg->IsDialogShown());
  }, kStepBound));
  orv::test::RoadScreenshot("-auto-login");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// Automatic log-in on the road: the user logs in without ticking automatic log-in, logs out, and
// while signed out chooses "8. ★ 자동로그인 설정" in the trading view's command menu and answers
// yes. That log-in kept no key and secret for a next start: the saved log-in is left as it is
// and the user is told the choice applies from the next log-in. The program ends and starts
// again: the log-in waits for the user and no broker is asked.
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

TEST(AutoLoginRoad, AutomaticLogInChosenWhileSignedOutAfterALogInWithoutItLogsNobodyIn) {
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

  // Signed out, the user switches automatic log-in on from the command menu: the notice says
  // it applies from the next log-in, and the saved log-in keeps no automatic log-in.
  wxWindow* menuButton = FindById<wxButton>(road.Frame(), kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  ASSERT_TRUE(road.Until("the command menu button on screen",
                         [&] { return hands::Reachable(menuButton); }));
  {
    const size_t boxesBefore = road.Boxes().size();
    hands::Responder user;
    ChooseCommandInMenu(user, kAutoLoginCommand);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(menuButton);
    ASSERT_TRUE(road.Until(
        "the choice asked and the notice answered", [&] { return user.Done(); }, kStepBound))
        << "steps not taken: " << testing::PrintToString(user.Pending());
    const auto boxes = road.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_NE(boxes.back().text.find("다음 로그인부터"), std::string::npos) << boxes.back().text;
    EXPECT_EQ(SavedAutoLogin(road), 0);
  }

  // The program ends and starts again: nobody is logged in and the broker is not asked.
  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  const size_t tokensBefore =
      road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size();
  ASSERT_TRUE(road.Restart(&error)) << error;
  ASSERT_TRUE(road.Until(
      "the trading view after the start",
      [&] {
        wxWindow* button = FindById<wxButton>(road.Frame(), kCommandMenuButton);
        return button != nullptr && hands::Reachable(button);
      },
      kStepBound));
  // A log-in at start would come at once: a few seconds without one, the dialog (when the
  // start shows it) still waiting.
  EXPECT_FALSE(road.WaitFor([&] { return road.Frame()->UserServices().IsLoggedIn(); },
                            std::chrono::seconds(8)))
      << "the program logged the user in by itself";
  EXPECT_EQ(road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size(),
            tokensBefore)
      << "the broker was asked at start";
  const CLoginDlg* dlg = road.Frame()->UserServices().GetLoginDlg();
  if (dlg && dlg->IsDialogShown()) {
    EXPECT_TRUE(dlg->GetErrorText().empty());
  }
  orv::test::RoadScreenshot("-auto-login-not-kept");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

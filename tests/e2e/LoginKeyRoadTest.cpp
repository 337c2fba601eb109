// The log-in's key on the road: the user logs in to the DB broker with a key of their own,
// ticking neither automatic log-in nor saving the password, and closes the program. That key
// was the run's only: no file of the program folder or the config folder holds it, in clear or
// sealed. The program starts again and the user logs in to the Bithumb exchange: the further
// stored accounts are logged in with it, and the DB broker is asked for no token with the
// first run's key. A log-in the user chose to keep (automatic log-in ticked) is forgotten by the
// log-out's "자동로그인 정보를 지울까요?" answered yes: after the close no file holds that key.
// A log-in not kept serves its user alone: after its log-out the next user's log-in in the same
// run signs in no account of the user who left, and shows none of that user's holdings. Turning
// automatic log-in off from the command menu (1307) forgets the key as that yes does. A saved
// automatic log-in that meets the broker's "one token a minute" at the start is kept, and logs
// in by itself at the next start. A log-in the product server's service check refuses or never
// answers signs nobody in and so has no log-out: it gives back what it took, and the next user's
// log-in in the same run signs in nothing of it. Automatic log-in switched off while the log-in
// dialog is up, filled with the saved key, empties the dialog's key and secret: its log-in
// button then sends the broker nothing of the forgotten key, and no stored place gives it back.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/dialogs/LoginDlg.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OwnKeyAccount.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;

namespace {

using orv::test::kOwnKey;
using orv::test::kOwnSecret;
using orv::test::OwnKeyRequestsSince;
using orv::test::StoredOwnKey;

constexpr auto kStepBound = std::chrono::seconds(40);
constexpr int kBithumb = 8;
constexpr int kUpbit = 9;
constexpr int kCommandMenuButton = 4510;
constexpr int kAutoLoginCommand = 1307;
// The holding of the sandbox's DB account.
constexpr const char* kHeldCode = "005930";

// The sandbox's DB account takes the own key only, which the staged settings do not hold; the
// host starts.
void StartWithOwnKeyAccount(RoadHost& road) {
  std::string error;
  ASSERT_TRUE(orv::test::PrepareOwnKeyAccount(road, "005930 70000\n", &error)) << error;
  ASSERT_TRUE(road.StartHost(&error)) << error;
}

// The user types the own key into the log-in dialog, ticks automatic log-in when asked to, and
// logs in.
void LogInWithOwnKey(RoadHost& road, bool autoLogin) {
  CLoginDlg* dlg = road.OpenFilledLogInDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(orv::test::TypeOwnKey(dlg));
  if (autoLogin) {
    hands::ClickWindow(dlg->GetDlgItem(CLoginDlg::IDC_AUTO_LOGIN));
    ASSERT_TRUE(road.Until("automatic log-in ticked",
                           [&] { return dlg->IsDlgButtonChecked(CLoginDlg::IDC_AUTO_LOGIN); }));
  }
  hands::ClickWindow(dlg->GetDlgItem(CLoginDlg::IDC_LOGIN));
  const bool loggedIn = road.Until(
      "logged in with the own key",
      [&] { return road.Frame()->UserServices().IsLoggedIn() && !dlg->IsDialogShown(); },
      kStepBound);
  if (!loggedIn) road.KeepFolders();
  ASSERT_TRUE(loggedIn) << WideToUtf8(dlg->GetErrorText());
  ASSERT_FALSE(road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath).empty());
}

// The DB broker's token requests from `from` on that carry the own key.
size_t OwnKeyTokensSince(const RoadHost& road, size_t from) {
  const auto tokens = road.BrokerRequests(orv::test::DbBrokerPeer::kTokenPath);
  size_t count = 0;
  for (size_t i = from; i < tokens.size(); ++i)
    if (tokens[i].Param("appkey") == kOwnKey) ++count;
  return count;
}

// The ribbon's log-out, every question answered yes.
void LogOut(RoadHost& road, int questions) {
  hands::Responder user;
  for (int i = 0; i < questions; ++i) user.AnswerBox("QUESTION", "Return");
  ASSERT_TRUE(road.Until("the log-out button clicked", [&] {
    return orv::test::windows::ClickRibbonButton(road.Frame(),
                                                 orv::test::windows::kRibbonLoginButton);
  }));
  ASSERT_TRUE(road.Until(
      "logged out", [&] { return user.Done() && !road.Frame()->UserServices().IsLoggedIn(); },
      kStepBound))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

// The holdings grid of the trading view.
wxGrid* HoldingsGrid(RoadHost& road) {
  return orv::test::grids::TabGrid(orv::test::grids::TradingTabs(road.Frame()), 1, false);
}

// A's log-in kept for automatic log-in, and the program started again while the broker answers
// the automatic log-in's token request as it answers a second one within a minute: the
// automatic log-in has asked the broker with the saved key. Answers the token requests before.
size_t RestartIntoABusyBroker(RoadHost& road) {
  using Fault = orv::test::DbBrokerPeer::OrderFault;
  StartWithOwnKeyAccount(road);
  if (testing::Test::HasFatalFailure()) return 0;
  LogInWithOwnKey(road, true);
  if (testing::Test::HasFatalFailure()) return 0;
  EXPECT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  road.Market().Broker().QueueTokenFaults({Fault::kNotAccepted}, "EGW00133",
                                          std::chrono::milliseconds(0));
  const size_t tokensBefore = road.BrokerRequests(orv::test::DbBrokerPeer::kTokenPath).size();
  std::string error;
  EXPECT_TRUE(road.Restart(&error)) << error;
  EXPECT_TRUE(road.Until(
      "the automatic log-in asked the broker",
      [&] { return OwnKeyTokensSince(road, tokensBefore) > 0; }, kStepBound));
  return tokensBefore;
}

// "8. ★ 자동로그인 설정" in the command menu, its question answered yes. The user moves the
// log-in dialog aside when it covers the menu button.
void SwitchAutomaticLogInFromTheMenu(RoadHost& road) {
  wxWindow* menuButton = orv::test::windows::FindById<wxButton>(road.Frame(), kCommandMenuButton);
  ASSERT_NE(menuButton, nullptr);
  CLoginDlg* dlg = road.Frame()->UserServices().GetLoginDlg();
  if (dlg && dlg->IsDialogShown() &&
      !road.WaitFor([&] { return hands::Reachable(menuButton); }, std::chrono::seconds(3)))
    dlg->GetWindow()->Move(0, 0);
  ASSERT_TRUE(road.Until("the command menu button on screen",
                         [&] { return hands::Reachable(menuButton); }));
  hands::Responder user;
  orv::test::windows::ChooseCommandInMenu(user, kAutoLoginCommand);
  user.AnswerBox("QUESTION", "Return");
  hands::ClickWindow(menuButton);
  ASSERT_TRUE(road.Until(
      "automatic log-in switched", [&] { return user.Done(); }, kStepBound))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

// User B logs in with the Upbit account in the same run as user A: B's session shows none of
// A's holdings, and from B's log-in on the DB broker hears nothing of A's key or token (so no
// account of A is signed in, read or offered).
void NextUserSignsInNothingOfTheFirst(RoadHost& road) {
  const size_t requestsBefore = road.Market().Broker().Requests().size();
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError, kUpbit), 1) << WideToUtf8(loginError);
  // The further accounts log in during the log-in, the holdings follow: a few seconds for a
  // late one.
  EXPECT_FALSE(
      road.WaitFor([&] { return orv::test::grids::RowOfCode(HoldingsGrid(road), kHeldCode) >= 0; },
                   std::chrono::seconds(8)))
      << "A's holding stands in B's session";
  EXPECT_EQ(OwnKeyRequestsSince(road, requestsBefore), std::vector<std::string>{})
      << "B's session reached the DB broker with A's key or token";
}

// User A logs in with the own key to the DB broker, neither box ticked; the broker gives A's
// token, and the service check refuses the log-in (`answered`) or never answers it. A leaves
// without a log-out, nobody being signed in, and user B logs in in the same run.
void UnfinishedLogInThenTheNextUser(bool answered) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "upbit"});
  ASSERT_NO_FATAL_FAILURE(StartWithOwnKeyAccount(road));
  orv::test::WebServerPeer& web = road.Market().Web();
  if (answered)
    web.SetRefusal(9, "등록되지 않은 PC입니다", false);
  else
    web.SetDelay(std::chrono::seconds(14));  // past the check's 10 s
  CLoginDlg* dlg = road.OpenFilledLogInDialog();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(orv::test::TypeOwnKey(dlg));
  hands::ClickWindow(dlg->GetDlgItem(CLoginDlg::IDC_LOGIN));
  ASSERT_TRUE(road.Until(
      "the log-in's error", [&] { return !dlg->GetErrorText().empty(); }, kStepBound));
  EXPECT_FALSE(road.Frame()->UserServices().IsLoggedIn());
  if (!answered) {
    EXPECT_NE(dlg->GetErrorText().find(L"인증 서버 응답 없음"), std::wstring::npos)
        << WideToUtf8(dlg->GetErrorText());
  }
  ASSERT_GT(OwnKeyTokensSince(road, 0), 0u) << "the broker gave A no token";
  web.SetRefusal(0, "", false);
  web.SetDelay(std::chrono::milliseconds(0));

  ASSERT_NO_FATAL_FAILURE(NextUserSignsInNothingOfTheFirst(road));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_EQ(StoredOwnKey(road), "");
}

}  // namespace

TEST(LoginKeyRoad, AKeyNotChosenToBeKeptIsStoredNowhereAndNotLoggedInAtTheNextStart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "bithumb"});
  ASSERT_NO_FATAL_FAILURE(StartWithOwnKeyAccount(road));
  // Automatic log-in and saving the password stay unticked.
  ASSERT_NO_FATAL_FAILURE(LogInWithOwnKey(road, false));

  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  EXPECT_EQ(StoredOwnKey(road), "");
  for (const char* text : {kOwnKey, kOwnSecret})
    EXPECT_EQ(road.FilesEndingWith("").find(text), std::string::npos)
        << text << " is in a file in clear";

  // The next start: the user logs in to the exchange, and the stored accounts with it.
  const size_t tokensBefore =
      road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath).size();
  std::string error;
  ASSERT_TRUE(road.Restart(&error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError, kBithumb), 1) << WideToUtf8(loginError);
  // The further accounts log in during the log-in; a few seconds more for a late one.
  road.WaitFor([] { return false; }, std::chrono::seconds(3));
  const auto tokens = road.Market().Broker().RequestsTo(orv::test::DbBrokerPeer::kTokenPath);
  for (size_t i = tokensBefore; i < tokens.size(); ++i)
    EXPECT_NE(tokens[i].Param("appkey"), kOwnKey) << "the first run's account was logged in";
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_EQ(StoredOwnKey(road), "");
}

TEST(LoginKeyRoad, TheLogOutsForgetTakesAKeptKeyOutOfEveryStoredFile) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_NO_FATAL_FAILURE(StartWithOwnKeyAccount(road));
  ASSERT_NO_FATAL_FAILURE(LogInWithOwnKey(road, true));
  ASSERT_NE(StoredOwnKey(road), "") << "the kept log-in saved no key";

  // The ribbon's log-out: yes to logging out, yes to forgetting the automatic log-in.
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(road.Until("the log-out button clicked", [&] {
      return orv::test::windows::ClickRibbonButton(road.Frame(),
                                                   orv::test::windows::kRibbonLoginButton);
    }));
    ASSERT_TRUE(road.Until(
        "logged out and forgotten",
        [&] { return user.Done() && !road.Frame()->UserServices().IsLoggedIn(); }, kStepBound))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  bool asked = false;
  for (const auto& box : road.Boxes())
    asked = asked || box.text.find("자동로그인 정보를 지울까요?") != std::string::npos;
  EXPECT_TRUE(asked) << "the log-out did not offer to forget the automatic log-in";
  EXPECT_EQ(StoredOwnKey(road), "") << "right after the forget";

  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  EXPECT_EQ(StoredOwnKey(road), "") << "after the close";
  for (const char* text : {kOwnKey, kOwnSecret})
    EXPECT_EQ(road.FilesEndingWith("").find(text), std::string::npos)
        << text << " is in a file in clear";
}

TEST(LoginKeyRoad, AfterALogOutTheNextUsersLogInSignsInNothingOfTheUserWhoLeft) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "upbit"});
  ASSERT_NO_FATAL_FAILURE(StartWithOwnKeyAccount(road));
  // User A: the own key, neither box ticked; A's holding shows.
  ASSERT_NO_FATAL_FAILURE(LogInWithOwnKey(road, false));
  wxGrid* own = HoldingsGrid(road);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(road.Until(
      "A's holding in the grid", [&] { return orv::test::grids::RowOfCode(own, kHeldCode) >= 0; },
      kStepBound));
  ASSERT_NO_FATAL_FAILURE(LogOut(road, 1));
  // The log-out's end: A's token is given back to the broker.
  ASSERT_TRUE(road.Until("A's token revoked", [&] {
    return !road.BrokerRequests(orv::test::DbBrokerPeer::kRevokePath).empty();
  }));

  ASSERT_NO_FATAL_FAILURE(NextUserSignsInNothingOfTheFirst(road));
  orv::test::RoadScreenshot("-next-user-after-logout");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_EQ(StoredOwnKey(road), "");
}

TEST(LoginKeyRoad, AutomaticLogInSwitchedOffFromTheMenuForgetsTheKeyEverywhere) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR, "upbit"});
  ASSERT_NO_FATAL_FAILURE(StartWithOwnKeyAccount(road));
  ASSERT_NO_FATAL_FAILURE(LogInWithOwnKey(road, true));
  ASSERT_NE(StoredOwnKey(road), "") << "the kept log-in saved no key";

  // The command menu's automatic log-in switched off.
  ASSERT_NO_FATAL_FAILURE(SwitchAutomaticLogInFromTheMenu(road));
  EXPECT_TRUE(road.Until("the key forgotten", [&] { return StoredOwnKey(road).empty(); }))
      << StoredOwnKey(road);

  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  EXPECT_EQ(StoredOwnKey(road), "");
  for (const char* text : {kOwnKey, kOwnSecret})
    EXPECT_EQ(road.FilesEndingWith("").find(text), std::string::npos)
        << text << " is in a file in clear";

  // The next start: another user logs in with the Upbit account.
  const size_t tokensBefore = road.BrokerRequests(orv::test::DbBrokerPeer::kTokenPath).size();
  std::string error;
  ASSERT_TRUE(road.Restart(&error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError, kUpbit), 1) << WideToUtf8(loginError);
  road.WaitFor([] { return false; }, std::chrono::seconds(3));
  EXPECT_EQ(OwnKeyTokensSince(road, tokensBefore), 0u) << "A's account was logged in";
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
  EXPECT_EQ(StoredOwnKey(road), "");
}

TEST(LoginKeyRoad, ABusyBrokerAtTheStartKeepsTheSavedAutomaticLogIn) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  // At the next start the broker answers the automatic log-in's token request as it answers a
  // second one within a minute.
  size_t tokensBefore = 0;
  ASSERT_NO_FATAL_FAILURE(tokensBefore = RestartIntoABusyBroker(road));
  EXPECT_FALSE(road.WaitFor([&] { return road.Frame()->UserServices().IsLoggedIn(); },
                            std::chrono::seconds(3)))
      << "the busy broker let the log-in through";
  EXPECT_NE(StoredOwnKey(road), "") << "the saved log-in was forgotten";
  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";

  // The start after: the saved log-in logs in by itself.
  tokensBefore = road.BrokerRequests(orv::test::DbBrokerPeer::kTokenPath).size();
  std::string error;
  ASSERT_TRUE(road.Restart(&error)) << error;
  EXPECT_TRUE(road.Until(
      "logged in by itself", [&] { return road.Frame()->UserServices().IsLoggedIn(); },
      kStepBound));
  EXPECT_GT(OwnKeyTokensSince(road, tokensBefore), 0u);
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

TEST(LoginKeyRoad, ALogInTheServiceCheckRefusesLeavesNothingForTheNextUser) {
  UnfinishedLogInThenTheNextUser(true);
}

TEST(LoginKeyRoad, ALogInTheServiceCheckNeverAnswersLeavesNothingForTheNextUser) {
  UnfinishedLogInThenTheNextUser(false);
}

// A's saved automatic log-in meets the broker's "one token a minute" at the start: the log-in
// dialog stays up filled with A's id, key and secret, automatic log-in ticked. A turns automatic
// log-in off from the command menu (1307, yes): the dialog lets go of the key and secret and
// the tick. Whoever then clicks its log-in button as it stands sends the broker no token
// request with the forgotten key, and after the close no stored place gives it back.
TEST(LoginKeyRoad, AutomaticLogInSwitchedOffWhileItsDialogIsUpLeavesNoKeyInTheDialog) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_NO_FATAL_FAILURE(RestartIntoABusyBroker(road));
  CLoginDlg* dlg = road.Frame()->UserServices().GetLoginDlg();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(road.Until("the automatic log-in's error in its dialog",
                         [&] { return dlg->IsDialogShown() && !dlg->GetErrorText().empty(); }));
  ASSERT_FALSE(road.Frame()->UserServices().IsLoggedIn());
  ASSERT_EQ(dlg->GetDlgItemText(CLoginDlg::IDC_PWD), Utf8ToWide(kOwnKey));
  ASSERT_TRUE(dlg->IsDlgButtonChecked(CLoginDlg::IDC_AUTO_LOGIN));

  // The command menu's automatic log-in switched off.
  ASSERT_NO_FATAL_FAILURE(SwitchAutomaticLogInFromTheMenu(road));
  EXPECT_TRUE(road.Until("the key forgotten", [&] { return StoredOwnKey(road).empty(); }))
      << StoredOwnKey(road);
  EXPECT_TRUE(dlg->IsDialogShown());
  EXPECT_EQ(dlg->GetDlgItemText(CLoginDlg::IDC_PWD), L"");
  EXPECT_EQ(dlg->GetDlgItemText(CLoginDlg::IDC_PWD2), L"");
  EXPECT_FALSE(dlg->IsDlgButtonChecked(CLoginDlg::IDC_AUTO_LOGIN));

  // The dialog's log-in button, clicked as the dialog stands.
  const size_t tokensBefore = road.BrokerRequests(orv::test::DbBrokerPeer::kTokenPath).size();
  const std::wstring earlierError = dlg->GetErrorText();
  ASSERT_TRUE(road.Until("the log-in button on screen",
                         [&] { return hands::Reachable(dlg->GetDlgItem(CLoginDlg::IDC_LOGIN)); }));
  hands::ClickWindow(dlg->GetDlgItem(CLoginDlg::IDC_LOGIN));
  EXPECT_TRUE(road.Until("the click's answer", [&] {
    return road.Frame()->UserServices().IsLoggedIn() || dlg->GetErrorText() != earlierError;
  }));
  road.WaitFor([] { return false; }, std::chrono::seconds(3));
  EXPECT_EQ(OwnKeyTokensSince(road, tokensBefore), 0u) << "the forgotten key went to the broker";
  EXPECT_FALSE(road.Frame()->UserServices().IsLoggedIn());

  ASSERT_TRUE(road.CloseWithYes(kStepBound)) << "the main window did not close";
  EXPECT_EQ(StoredOwnKey(road), "");
  for (const char* text : {kOwnKey, kOwnSecret})
    EXPECT_EQ(road.FilesEndingWith("").find(text), std::string::npos)
        << text << " is in a file in clear";
}

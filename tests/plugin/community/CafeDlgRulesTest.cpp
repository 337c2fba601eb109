// The cafe dialog's rules: which menu commands are enabled, who manages a cafe, what a cafe
// selection does before and after the master list, and the cafe pages' addresses.

#include <gtest/gtest.h>

#include <string>

#include "platform/support/TextConv.h"
#include "plugin/community/cafe/CafeDlgRules.h"
#include "plugin/community/cafe/CafeReplies.h"

namespace {

// Sets only the five fields the Join, Open and administrator rules read. The other fields keep
// their defaults, and ManagerCommandsAndCheckMarks relies on that: it expects check 0 for auto-buy
// and the check toggle before it sets autoBuyOn or checkToggle.
CafeMenuState_s State(int32_t member, int32_t current, int32_t own, int32_t approved, int level) {
  CafeMenuState_s state;
  state.memberIndex = member;
  state.currentCafe = current;
  state.ownCafe = own;
  state.approvedCafe = approved;
  state.level = level;
  return state;
}

// Returns only the enable half of CafeMenuCommandState. Tests that need the check mark call
// CafeMenuCommandState directly.
bool Enabled(int command, const CafeMenuState_s& state) {
  return CafeMenuCommandState(command, state).enable;
}

// Each case gives the expected Join and Open states. For example, State(5, 9, 7, 4, 0) is member
// 5, who owns cafe 7, picking cafe 9: Join is on and Open is off. Picking the approved cafe 4
// instead turns Open on and Join off. In every case here where an own cafe is set, Open is off.
TEST(CafeMenuRules, JoinAndOpenFollowTheSignedInUsersCafes) {
  struct Case {
    const char* what;
    CafeMenuState_s state;
    bool join;
    bool open;
  } cases[] = {
      {"nobody signed in", State(0, 3, 0, 0, 0), false, false},
      {"a member without cafes picks cafe 3", State(5, 3, 0, 0, 0), true, true},
      {"no cafe picked", State(5, 0, 0, 0, 0), false, true},
      {"the user's own cafe", State(5, 7, 7, 0, 0), false, false},
      {"the cafe the user is approved in", State(5, 4, 0, 4, 0), false, true},
      {"another cafe than the own one", State(5, 9, 7, 4, 0), true, false},
      {"a negative member index", State(-1, 3, 0, 0, 0), false, false},
  };
  // SCOPED_TRACE labels each failure with the case text, so one loop checks all seven states
  // without hiding which one failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Enabled(ID_CAFE_JOIN, c.state), c.join);
    EXPECT_EQ(Enabled(ID_CAFE_OPEN, c.state), c.open);
  }
}

// All six administrator commands follow one rule in these cases. They are enabled when the picked
// cafe is the user's own cafe, or when the level is 90 or more (89 is refused). They stay disabled
// when no cafe is picked (current 0) or nobody is signed in (member 0), whatever the level.
TEST(CafeMenuRules, AdministratorCommandsForTheOwnCafeOrAnAdministrator) {
  const int commands[] = {ID_CAFE_ADD_EMPLOYEES, ID_CAFE_ADD_CUSTOMERS, ID_CAFE_ADMIN,
                          ID_CAFE_ITEMS,         ID_CAFE_REC_BUY,       ID_CAFE_REC_SELL};
  struct Case {
    const char* what;
    CafeMenuState_s state;
    bool enabled;
    bool ownSelected;
  } cases[] = {
      {"owner of cafe 7 with 7 picked", State(5, 7, 7, 0, 1), true, true},
      {"owner of cafe 7 with 9 picked", State(5, 9, 7, 0, 1), false, false},
      {"administrator with 9 picked", State(5, 9, 7, 0, 90), true, false},
      {"level 89 with 9 picked", State(5, 9, 7, 0, 89), false, false},
      {"administrator without a cafe picked", State(5, 0, 7, 0, 99), false, false},
      {"nobody signed in, own cafe picked", State(0, 7, 7, 0, 99), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int command : commands) EXPECT_EQ(Enabled(command, c.state), c.enabled) << command;
    // IsOwnCafeSelected compares only the picked cafe with the own cafe. So the signed-out case
    // with 7 and 7 still reads true, even though its commands are disabled.
    EXPECT_EQ(IsOwnCafeSelected(c.state), c.ownSelected);
  }
}

// The four grid actions depend on managerFlag alone. The same member-5 state turns them off with 0
// and on with 1.
TEST(CafeMenuRules, ManagerCommandsAndCheckMarks) {
  CafeMenuState_s state = State(5, 3, 0, 0, 0);
  for (int command : {ID_CAFE_GRID_ACTION1, ID_CAFE_GRID_ACTION2, ID_CAFE_GRID_ACTION3,
                      ID_CAFE_GRID_ACTION4}) {
    state.managerFlag = 0;
    EXPECT_FALSE(Enabled(command, state)) << command;
    state.managerFlag = 1;
    EXPECT_TRUE(Enabled(command, state)) << command;
  }
  // The check mark of auto-buy follows autoBuyOn (0, then 1), and the check toggle follows
  // checkToggle. Both commands stay enabled while they report a check.
  EXPECT_EQ(CafeMenuCommandState(ID_CAFE_AUTO_BUY, state).check, 0);
  state.autoBuyOn = true;
  EXPECT_EQ(CafeMenuCommandState(ID_CAFE_AUTO_BUY, state).check, 1);
  EXPECT_TRUE(Enabled(ID_CAFE_AUTO_BUY, state));
  EXPECT_EQ(CafeMenuCommandState(ID_CAFE_CHECK_TOGGLE, state).check, 0);
  state.checkToggle = 1;
  EXPECT_EQ(CafeMenuCommandState(ID_CAFE_CHECK_TOGGLE, state).check, 1);
  // A command without a rule.
  EXPECT_TRUE(Enabled(2104, state));
  // A command with no rule reports check -1, which differs from the 0 of an unchecked command that
  // has a rule.
  EXPECT_EQ(CafeMenuCommandState(2104, state).check, -1);
}

// CafeManagerFlag(user, chief, sub, record) gives 1 when the user equals the chief index or the
// sub index. Otherwise it gives 1 when the user appears in the record's semicolon-separated
// subManagerIds. Without a record, only the two indexes count: user 34 gets 1 with "12;34" but 0
// with nullptr.
TEST(CafeManager, ChiefSubManagerOrListedInTheRecord) {
  CafeRecord_s cafe;
  cafe.subManagerIds = L"12;34";
  EXPECT_EQ(CafeManagerFlag(5, 5, 6, nullptr), 1);
  EXPECT_EQ(CafeManagerFlag(6, 5, 6, nullptr), 1);
  EXPECT_EQ(CafeManagerFlag(34, 5, 6, &cafe), 1);
  EXPECT_EQ(CafeManagerFlag(35, 5, 6, &cafe), 0);
  EXPECT_EQ(CafeManagerFlag(34, 5, 6, nullptr), 0);
  // Nobody signed in manages nothing, even where a manager index is 0.
  EXPECT_EQ(CafeManagerFlag(0, 0, 0, &cafe), 0);
}

// The second argument of Select is 0 before the master list is loaded and 10 after. Until it is
// loaded, no cafe is switched, and only the first call asks for a wait timer.
TEST(CafeSelection, WaitsForTheMasterListWithOneTimer) {
  CCafeSelection selection;
  CafeRecord_s cafe;
  cafe.chiefManagerIndex = 40;
  cafe.subManagerIndex = 41;
  // Before the master list: the first choice arms the timer, the next ones find it armed.
  EXPECT_EQ(selection.Select(-1, 0, 3, &cafe, 40), CCafeSelection::Outcome::kArmTimer);
  // A refresh flag given while waiting is still stored (RefreshFlag reads 2), but CurrentCafe
  // stays 0.
  EXPECT_EQ(selection.Select(2, 0, 3, &cafe, 40), CCafeSelection::Outcome::kWaiting);
  EXPECT_EQ(selection.CurrentCafe(), 0);
  EXPECT_EQ(selection.RefreshFlag(), 2);
  // A tick while the list is still empty returns false and leaves the timer armed, so the
  // selection keeps waiting.
  EXPECT_FALSE(selection.OnWaitTimer(0));
  EXPECT_TRUE(selection.WaitTimerArmed());
  // The first tick after the list is loaded disarms it.
  EXPECT_TRUE(selection.OnWaitTimer(10));
  EXPECT_FALSE(selection.WaitTimerArmed());
  EXPECT_FALSE(selection.OnWaitTimer(10));

  // Once the list is loaded, the choice takes effect. The chief index 40 and sub index 41 come
  // from the record, and user 40 matches the chief, so both flags are set.
  EXPECT_EQ(selection.Select(-1, 10, 3, &cafe, 40), CCafeSelection::Outcome::kSelected);
  EXPECT_EQ(selection.RefreshFlag(), 2) << "a negative flag keeps the stored one";
  EXPECT_EQ(selection.CurrentCafe(), 3);
  EXPECT_EQ(selection.ChiefManager(), 40);
  EXPECT_EQ(selection.SubManager(), 41);
  EXPECT_EQ(selection.ManagerFlag(), 1);
  EXPECT_TRUE(selection.ChiefManagerFlag());

  // A cafe without a record: the manager indexes stay, the list search is skipped.
  EXPECT_EQ(selection.Select(-1, 10, 8, nullptr, 41), CCafeSelection::Outcome::kSelected);
  EXPECT_EQ(selection.CurrentCafe(), 8);
  EXPECT_EQ(selection.ChiefManager(), 40);
  EXPECT_EQ(selection.ManagerFlag(), 1);
  // Without a record, the indexes kept from the last record still count. User 41 matches the kept
  // sub index, so it is a manager but not the chief. User 99 matches neither index and gets flag
  // 0.
  EXPECT_FALSE(selection.ChiefManagerFlag());
  EXPECT_EQ(selection.Select(-1, 10, 8, nullptr, 99), CCafeSelection::Outcome::kSelected);
  EXPECT_EQ(selection.ManagerFlag(), 0);
}

// Each page builds its query in its own order. The items page puts cafe before opcmd=list. The
// join page starts with opcmd=join&cafe. The add page has no cafe at all. The token and the
// escaped id and name are copied exactly as given, so tk%2B1 is not escaped a second time.
TEST(CafePages, AddressesOfThePagesAndTheAdminPage) {
  CafePageIdentity_s who;
  who.scriptBase = "https://web.example/stock/cafe_rec_list.php";
  who.company = 2;
  who.agency = 3;
  who.gdp = 4;
  who.deployer = 5;
  who.userIndex = 77;
  who.token = "tk%2B1";
  who.escapedId = "aWQ%3D";
  who.escapedName = "bmFtZQ%3D%3D";
  // The items page and the join page share the same script base, which differs from the add page's
  // base set below.
  EXPECT_EQ(MakeCafePageUrl(CafePage::kCafeItems, who, 9),
            "https://web.example/stock/cafe_rec_list.php?b2b=stock&rsp=html&co=2&agc=3&gdp=4&"
            "deployer=5&cafe=9&opcmd=list&uidx=77&tk=tk%2B1&uid2=aWQ%3D&uname2=bmFtZQ%3D%3D");
  EXPECT_EQ(MakeCafePageUrl(CafePage::kJoinCafe, who, 9),
            "https://web.example/stock/cafe_rec_list.php?b2b=stock&rsp=html&opcmd=join&cafe=9&"
            "co=2&agc=3&gdp=4&deployer=5&uidx=77&tk=tk%2B1&uid2=aWQ%3D&uname2=bmFtZQ%3D%3D");
  who.scriptBase = "https://web.example/stock/cafe_add.php";
  EXPECT_EQ(MakeCafePageUrl(CafePage::kAddCafe, who, 9),
            "https://web.example/stock/cafe_add.php?b2b=stock&rsp=html&co=2&agc=3&gdp=4&"
            "deployer=5&uidx=77&tk=tk%2B1&uid2=aWQ%3D&uname2=bmFtZQ%3D%3D");
  EXPECT_STREQ(CafePageTitle(CafePage::kAddCafe), L"카페 추가하기");
  EXPECT_STREQ(CafePageTitle(CafePage::kCafeItems), L"카페 종목");
  EXPECT_STREQ(CafePageTitle(CafePage::kJoinCafe), L"카페 가입하기");
  EXPECT_STREQ(CafePagePath(CafePage::kAddCafe), L"stock/cafe_add");
  EXPECT_STREQ(CafePagePath(CafePage::kJoinCafe), L"stock/cafe_rec_list");

  // Only the token is percent-encoded here: "a b&c" becomes a%20b%26c, because a raw & would
  // otherwise start a new parameter. An empty base address gives an empty result instead of a bare
  // query.
  EXPECT_EQ(MakeCafeAdminUrl(L"https://cafe.example/admin", 2, 3, 4, 5, 7, "a b&c"),
            L"https://cafe.example/admin?co=2&agc=3&gdp=4&deployer=5&cafe=7&tk=a%20b%26c");
  EXPECT_EQ(MakeCafeAdminUrl(L"", 2, 3, 4, 5, 7, "tk"), L"");
  // An address with a query of its own keeps it and takes the identity after "&".
  EXPECT_EQ(MakeCafeAdminUrl(L"http://cafe.example/admin?m=1", 2, 3, 4, 5, 7, "t"),
            L"http://cafe.example/admin?m=1&co=2&agc=3&gdp=4&deployer=5&cafe=7&tk=t");
  // The server's address is opened only when it is a web address.
  for (const wchar_t* bad : {L"file:///etc/passwd", L"javascript:alert(1)", L"cafe.example/admin",
                             L"https://", L"HTTP://a b", L"smb://host/share"})
    EXPECT_EQ(MakeCafeAdminUrl(bad, 2, 3, 4, 5, 7, "tk"), L"") << WideToUtf8(bad);
  // The scheme check ignores case, so an uppercase HTTPS address is accepted, while each listed
  // non-web or malformed input above gives an empty string.
  EXPECT_NE(MakeCafeAdminUrl(L"HTTPS://cafe.example/a", 2, 3, 4, 5, 7, "tk"), L"");
}

}  // namespace

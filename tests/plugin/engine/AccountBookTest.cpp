// The account book's kept passwords: what a keep stores is the kept passwords of accounts not
// loaded now with the loaded accounts' own over them, and what the kept ones give back after an
// account pass goes only to accounts still without a password (matched case-insensitively).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "plugin/view/engine/accounts/AccountBook.h"

namespace {

TEST(AccountBook, KeptPasswordsJoinTheLoadedOnesAndFillOnlyAccountsWithout) {
  CAccountBook book;
  group_info_s withoutPassword;
  group_info_s typed;
  typed.password = "typed-now";
  group_info_s other;
  book.Map()[L"acc-1"] = &withoutPassword;
  book.Map()[L"ACC-2"] = &typed;
  book.Map()[L"acc-3"] = &other;

  // Kept from an earlier run: one of an account not loaded now, and older words of loaded ones.
  book.SetKeptPasswords({{L"ACC-1", "kept-1"}, {L"acc-2", "kept-2"}, {L"acc-9", "kept-9"}});
  EXPECT_EQ(book.KeptPasswordCount(), 3u);

  EXPECT_EQ(book.ApplyKeptPasswords(), 1);
  EXPECT_EQ(withoutPassword.password, "kept-1");
  EXPECT_EQ(typed.password, "typed-now") << "a password the user typed is never replaced";
  EXPECT_EQ(other.password, "");
  EXPECT_EQ(book.ApplyKeptPasswords(), 0) << "a second pass finds every account served";

  const std::map<std::wstring, std::string> toKeep = book.PasswordsToKeep();
  EXPECT_EQ(toKeep.at(L"acc-9"), "kept-9") << "an account not loaded now keeps its password";
  EXPECT_EQ(toKeep.at(L"ACC-2"), "typed-now");
  EXPECT_EQ(toKeep.count(L"acc-3"), 0u) << "an account without a password adds none";

  book.SetKeptPasswords({});
  EXPECT_EQ(book.KeptPasswordCount(), 0u);
  EXPECT_EQ(book.PasswordsToKeep().count(L"acc-9"), 0u);
}

}  // namespace

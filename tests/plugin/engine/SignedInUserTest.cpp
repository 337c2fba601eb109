// The workers read the signed-in user as one published copy: whatever the window side does with
// the host's record meanwhile (logging out field by field, logging another user in), a pass sees
// the whole of one user or nobody. Run under ThreadSanitizer as well (scripts/tsan).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/view/engine/PelomarEngine.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

constexpr int kSideSell = 2;

// User n: company 10n+1, agency 10n+2, user index 10n+3, id "user<n>", token "tk<n>".
login_info_s UserRecord(int n) {
  login_info_s li;
  li.nCompanyIdx = n * 10 + 1;
  li.nAgencyIdx = n * 10 + 2;
  li.nUserIdx = n * 10 + 3;
  std::swprintf(li.szUserId, LOGIN_ID_LEN, L"user%d", n);
  std::snprintf(li.szToken, sizeof li.szToken, "tk%d", n);
  return li;
}

std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> fields(1);
  for (wchar_t c : line) {
    if (c == L',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// True when the copy is nobody or the whole of one user of UserRecord.
bool WholeUser(const login_info_s& li) {
  if (li.nUserIdx == 0)
    return li.nCompanyIdx == 0 && li.nAgencyIdx == 0 && li.szUserId[0] == L'\0' &&
           li.szToken[0] == '\0';
  const int n = (li.nUserIdx - 3) / 10;
  const login_info_s expected = UserRecord(n);
  return li.nCompanyIdx == expected.nCompanyIdx && li.nAgencyIdx == expected.nAgencyIdx &&
         std::wcscmp(li.szUserId, expected.szUserId) == 0 &&
         std::string(li.szToken) == expected.szToken;
}

// Fields 1, 4 and 5 of a money-log line (company, agency, user) belong to one user or are 0.
bool WholeLine(const std::wstring& line) {
  const std::vector<std::wstring> f = Fields(line);
  if (f.size() < 8) return false;
  const int company = std::stoi(f[1]), agency = std::stoi(f[4]), user = std::stoi(f[5]);
  const bool runFields = f[6] == L"21" && f[7] == L"22";
  if (user == 0) return company == 0 && agency == 0 && runFields;
  return company == user - 2 && agency == user - 1 && runFields;
}

TEST(SignedInUser, WorkersSeeOneWholeUserWhileTheWindowSideLogsOutAndInAgain) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  app_run_setting_s run;
  run.nAppIdx = 21;
  run.nAppNo = 22;
  engine.Clock().PublishRunSetting(&run);

  // The host's record, which only this (window) thread touches.
  login_info_s host = UserRecord(1);
  engine.Clock().PublishLogin(&host);

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> passes{0};
  auto worker = [&] {
    const StockTrade_s holding;
    const TradeOrderResult_s order;
    while (!done.load()) {
      // A pass: the money log of an order (the sell worker) and the user it took.
      const std::shared_ptr<const EngineUser_s> user = engine.Clock().User();
      if (!WholeUser(user->login)) ++torn;
      if (!WholeLine(engine.OrderDesk().FormatMoneyLogLine(holding, 1, kSideSell, order))) ++torn;
      passes.fetch_add(1);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) workers.emplace_back(worker);

  for (int round = 0; round < 3000 || passes.load() < 100; ++round) {
    // Log-out: the workers are told first, then the host clears its record field by field.
    engine.Clock().PublishLogin(nullptr);
    host.nUserIdx = 0;
    host.szUserId[0] = L'\0';
    host.szToken[0] = '\0';
    host = login_info_s();
    // Log-in again, as the next user.
    host = UserRecord(round % 5 + 1);
    engine.Clock().PublishLogin(&host);
    // A service check rewrites the record in place; the workers get it once it is whole.
    host.nCompanyIdx = 0;
    host = UserRecord(round % 5 + 1);
    engine.Clock().PublishLogin(&host);
  }
  engine.Clock().PublishLogin(nullptr);
  done.store(true);
  for (std::thread& t : workers) t.join();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(passes.load(), 100);
  EXPECT_EQ(engine.Clock().User()->login.nUserIdx, 0);
  EXPECT_EQ(engine.Clock().User()->appIdx, 21) << "the run settings stay across a logout";
}

// A user taken by a pass stays as it was however often the window side publishes.
TEST(SignedInUser, APassKeepsTheCopyItTook) {
  FakeEngineWindow window;
  CPelomarEngine engine(&window);
  const login_info_s first = UserRecord(1);
  engine.Clock().PublishLogin(&first);
  const std::shared_ptr<const EngineUser_s> taken = engine.Clock().User();
  engine.Clock().PublishLogin(nullptr);
  const login_info_s second = UserRecord(2);
  engine.Clock().PublishLogin(&second);
  EXPECT_EQ(taken->login.nUserIdx, 13);
  EXPECT_STREQ(taken->login.szUserId, L"user1");
  EXPECT_EQ(engine.Clock().User()->login.nUserIdx, 23);
}

}  // namespace

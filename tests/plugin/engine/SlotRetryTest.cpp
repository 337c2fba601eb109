// A broker slot whose log-in failed, at the sign-in or at a pick of the market combo, is tried
// again on the back-off of a failed token renewal until it logs in, and its account trades from
// then on; a log-out or another pick ends the tries. And the pick of US logs a keyless overseas
// slot in with the signed-in keys at the broker of the agent it makes. Driven through the
// sign-in's slot log-ins, the real ChangeTradingMarket, the trading tick, the account worker's
// renewal and the balance, quote and sell passes, against a recording DB broker with two
// accounts, on the injectable clock.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/SignedInAgent.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::RecordedRequest;
using Fault = DbBrokerPeer::OrderFault;

// One account at the DB broker: its number, keys and the token the broker issues for them.
struct Account {
  const wchar_t* number;
  const char* key;
  const char* secret;
  const char* token;
};
// A signs in; B, in the second domestic slot with keys of its own, holds 7 Samsung shares.
const Account kA{L"11112222", "key", "secret", "token-a"};
const Account kB{L"33334444", "key-b", "secret-b", "token-b"};

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

template <size_t N>
void SetText(wchar_t (&field)[N], const std::wstring& text) {
  std::wcsncpy(field, text.c_str(), N - 1);
}

// A balance row of `quantity` shares bought at `price`, priced there.
orv::test::DbHoldingRow Row(const char* code, const char* name, double quantity, double price) {
  orv::test::DbHoldingRow row;
  row.code = code;
  row.name = name;
  row.balanceQty = quantity;
  row.ableQty = quantity;
  row.avgPrice = price;
  row.nowPrice = price;
  return row;
}

int CountContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
  int count = 0;
  for (const std::wstring& line : lines)
    if (line.find(part) != std::wstring::npos) ++count;
  return count;
}

// The user on a Monday at 10:00 with foreign trading on and the overseas auto-switch off, so the
// market is the one he picks in the combo.
class SlotRetry : public ::testing::Test {
 protected:
  SlotRetry() : clock_(5000), scoped_(clock_), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    // The engine's 64-bit tick follows the test's clock from the steady clock's now, where the
    // agents stamp their tokens' expiry.
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const uint64_t base = static_cast<uint64_t>(start.count());
    engine_.Clock().SetTick64Source([this, base] { return base + clock_.NowTick(); });
    curl_ = curl_easy_init();
  }
  ~SlotRetry() override { curl_easy_cleanup(curl_); }

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    DbBrokerPeer& db = setup_.peer;
    db.AcceptCredentials(kA.key, kA.secret);
    db.SetToken(kA.token);
    db.SetDomesticBalance({}, {});
    db.SetOverseasBalance({}, {});
    db.SetDeposit({1000000, 900000, 0, 950000});
    db.AddAccount(kB.key, kB.secret, kB.token, {Row("A005930", "삼성전자", 7, 10000)}, {});
    Quote(10000);

    stock_option_s& options = engine_.Options();
    options.overseas_on = 1;
    options.exchange_rate = 1300;
    options.min_order_gap_ms = 20000;
    options.default_domestic_broker = kDbBrokerId;
    engine_.Clock().TimerState().overseasAutoSwitch = 0;
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 10, 0, 0, 0});
    // B in the second domestic slot; the overseas slot names DB without keys of its own (it
    // logs in with the signed-in account's).
    auto& dom = options.domestic;
    dom.broker_id[1] = kDbBrokerId;
    SetText(dom.account[1], kB.number);
    SetText(dom.name[1], L"B");
    SetText(dom.app_key[1], Wide(kB.key));
    SetText(dom.app_secret[1], Wide(kB.secret));
    options.overseas.broker_id[0] = kDbBrokerId;
    SetText(options.overseas.name[0], L"해외");
  }

  void Quote(double samsung) {
    setup_.peer.SetQuotes({{"005930", "삼성전자", samsung, 10000, 10000, samsung, 10000,
                            samsung - 10000, (samsung - 10000) / 100}});
  }

  // The user signs in with A as the host's log-in does: its agent logs in and becomes the
  // primary, its account fills the first domestic slot, and the further slots log in, their
  // token requests meeting `furtherSlotFaults` (a refusal with `refusalCode`).
  void SignIn(const std::vector<Fault>& furtherSlotFaults = {},
              const char* refusalCode = "IGW00133") {
    CStockAgentBase* agent = engine_.BrokerLogins().UserLoginAgent(1, kDbBrokerId);
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->Login(curl_, kA.number, Wide(kA.key).c_str(), Wide(kA.secret).c_str(), nullptr,
                           nullptr, 0),
              1);
    orv::test::TakeSignedInAgent(engine_, *agent, kA.number, Wide(kA.key), Wide(kA.secret));
    setup_.peer.QueueTokenFaults(furtherSlotFaults, refusalCode);
    engine_.BrokerLogins().LoginBrokerAgents(curl_, 1);
    engine_.BrokerLogins().TakeLoginMarket();
    engine_.Quotes().SetPolling(true);
    ChainAfterLogin();
  }

  // The user picks `market` in the combo.
  void Pick(uint8_t market) {
    ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(curl_, market).changed);
    ChainAfterLogin();
  }

  // What the worker chain runs after a log-in or a pick: the master codes arm the chart pass,
  // which the chart worker runs (the tick asks for token renewals only once it has).
  void ChainAfterLogin() {
    engine_.ChartPass().Arm();
    engine_.ChartPass().Begin();
    engine_.ChartPass().Finish(0);
  }

  // One second of the program: the tick, the account worker's step (a token renewal the tick
  // asked for first, then the balances), the quote pass of the current market and the sell pass.
  void Pass() {
    clock_.Advance(1000);
    engine_.OnTradingTick();
    CBrokerLogins& logins = engine_.BrokerLogins();
    if (logins.m_tokenRenewal.exchange(0) != 0) {
      logins.RenewBrokerLogins(curl_, nullptr, 1, logins.LiveTokenDue() ? 1 : 0);
      engine_.Quotes().SetPolling(true);
    }
    int changes = 0;
    engine_.AccountStep(curl_, 0, &changes);
    engine_.RunQuotePass(curl_, engine_.Clock().CurrentMarket());
    engine_.RunSellPass(curl_);
  }
  void Passes(int seconds) {
    for (int second = 0; second < seconds; ++second) Pass();
  }

  // B's agent, as the second domestic slot makes it.
  uint32_t KeyOfB() {
    return CAgentSessions::MakeKey(1, kDbBrokerId, engine_.Options().domestic.instance[1]);
  }
  bool BLoggedIn() {
    const CStockAgentBase* b = engine_.Sessions().Find(KeyOfB());
    return b && !b->AccessToken().empty();
  }
  // The seconds of passes until B is logged in; 0 when it is not within `most`.
  int SecondsUntilBLogsIn(int most) {
    for (int second = 1; second <= most; ++second) {
      Pass();
      if (BLoggedIn()) return second;
    }
    return 0;
  }

  // The token requests with `key` so far.
  size_t TokenRequestsWith(const std::string& key) {
    size_t count = 0;
    for (const RecordedRequest& request : setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath))
      if (request.Param("appkey") == key) ++count;
    return count;
  }
  size_t TokenRequestsOfB() { return TokenRequestsWith(kB.key); }

  // The program runs for `minutes` more, a pass a minute: longer than the longest wait between
  // two tries (5 minutes) makes several tries due.
  void RunForMinutes(int minutes) {
    for (int minute = 0; minute < minutes; ++minute) {
      clock_.Advance(59000);
      Pass();
    }
  }

  // The user ticks B's Samsung row with a stop-loss of -5 %.
  void TickSamsungOfB() {
    const HoldingKey_s key{static_cast<int32_t>(KeyOfB()), L"005930", 1};
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, -5, 2213).applied);
    ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
  }

  // The domestic sales the broker received: (the token that sent it, shares).
  std::vector<std::pair<std::string, double>> Sales() {
    std::vector<std::pair<std::string, double>> sales;
    const std::string field = "\"OrdQty\":";
    for (const RecordedRequest& order : setup_.peer.OrderRequests()) {
      if (order.path != DbBrokerPeer::kDomesticOrderPath ||
          order.body.find("\"BnsTpCode\":\"1\"") == std::string::npos)
        continue;
      const size_t at = order.body.find(field);
      sales.emplace_back(order.Header("Authorization"),
                         at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }

  // Samsung falls to 9,400, below B's -5 %: within a few passes B's 7 shares are sold once,
  // under the token B's slot logged in with.
  void ExpectTheFallSellsBsShares(const char* token = kB.token) {
    Quote(9400);
    Passes(4);
    EXPECT_EQ(Sales(),
              (std::vector<std::pair<std::string, double>>{{std::string("Bearer ") + token, 7}}));
  }

  // The overseas sales the broker received: (the token that sent it, shares).
  std::vector<std::pair<std::string, double>> OverseasSales() {
    std::vector<std::pair<std::string, double>> sales;
    const std::string field = "\"AstkOrdQty\":";
    for (const RecordedRequest& order : setup_.peer.OrderRequests()) {
      if (order.path != DbBrokerPeer::kOverseasOrderPath) continue;
      const size_t at = order.body.find(field);
      sales.emplace_back(order.Header("Authorization"),
                         at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }
  void QuoteWithApple(double apple) {
    setup_.peer.SetQuotes({{"AAPL", "애플", apple, 100, 100, apple, 100, apple - 100, apple - 100},
                           {"005930", "삼성전자", 10000, 10000, 10000, 10000, 10000, 0, 0}});
  }

  // The user edits the configuration in the settings dialog and saves it.
  void SaveSettings(const std::function<void(stock_option_s&)>& edit) {
    stock_option_s edited = engine_.Config().CopyOptions();
    edit(edited);
    engine_.Config().ReplaceOptions(edited);
  }

  // The listed rows of `code`: (shares, the key of the agent it is filed under).
  std::vector<std::pair<double, uint32_t>> RowsOf(const std::wstring& code) {
    std::vector<std::pair<double, uint32_t>> rows;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (entry.first->quantity > 0 && entry.first->code == code)
        rows.emplace_back(entry.first->quantity, static_cast<uint32_t>(entry.first->account_no));
    return rows;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  FakeEngineWindow window_;
  CPelomarEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
};

// B's token request fails at the sign-in (a server error): B is tried again when the first wait
// of a failed renewal has passed, not before, and logs in; its balance brings its row, which the
// user ticks, and the fall sells its shares.
TEST_F(SlotRetry, ASlotWhoseLogInFailedAtTheSignInLogsInOnTheRenewalsBackOff) {
  SignIn({Fault::kServerError});
  ASSERT_EQ(TokenRequestsOfB(), 1u);
  ASSERT_FALSE(BLoggedIn());
  EXPECT_EQ(engine_.Options().domestic.logged_in[1], 0);
  EXPECT_EQ(CountContaining(window_.Logs(), L"[국내] DB증권 로그인 실패: 5초 후 다시 시도합니다"),
            1);

  EXPECT_EQ(SecondsUntilBLogsIn(10), 5) << "the renewal's first wait, 5 s";
  EXPECT_EQ(TokenRequestsOfB(), 2u) << "one try";
  EXPECT_EQ(engine_.Options().domestic.logged_in[1], 1);
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 0);
  EXPECT_EQ(CountContaining(window_.Logs(), L"DB증권 토큰 갱신 성공 (실패 1회 후)"), 1);

  Passes(1);
  TickSamsungOfB();
  ExpectTheFallSellsBsShares();
}

// A refusal of B's token request at the sign-in: its code, and whether it says the key or secret
// is wrong.
struct Refusal {
  const char* code;
  bool keyRefused;
};

class SlotRetryRefusal : public SlotRetry, public ::testing::WithParamInterface<Refusal> {};

// Keys the broker says are wrong (IGW00123) pass at no later try, so none is made (each would
// stop the quote polls meanwhile); after a refusal that says nothing of the keys (IGW00133) B
// is tried again and logs in.
TEST_P(SlotRetryRefusal, ASlotWhoseKeysTheBrokerRefusedIsNotTriedAgain) {
  const Refusal& refusal = GetParam();
  SignIn({Fault::kNotAccepted}, refusal.code);
  const size_t requests = TokenRequestsOfB();
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), refusal.keyRefused ? 0 : 1);
  EXPECT_EQ(SecondsUntilBLogsIn(10), refusal.keyRefused ? 0 : 5);
  EXPECT_EQ(TokenRequestsOfB(), requests + (refusal.keyRefused ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SlotRetryRefusal,
                         ::testing::Values(Refusal{"IGW00123", true}, Refusal{"IGW00133", false}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.code);
                         });

// B logs in at the sign-in, the user ticks its row, picks US and then KR, where B's token
// request fails while A's passes: the pick holds with A, and B is tried again on the back-off
// until it logs in; then the fall sells its shares, the tick and stop-loss kept.
TEST_F(SlotRetry, ASlotWhoseLogInFailedAtAPickLogsInOnTheRenewalsBackOff) {
  SignIn();
  Passes(2);
  TickSamsungOfB();
  Pick(2);
  Passes(1);
  // The pick's log-ins go slot by slot: A's request passes, B's (the second) meets a server
  // error, and its first try meets a reset.
  setup_.peer.QueueTokenFaults({Fault::kNone, Fault::kServerError, Fault::kReset});
  const size_t before = TokenRequestsOfB();
  Pick(1);
  ASSERT_EQ(TokenRequestsOfB(), before + 1);
  ASSERT_FALSE(BLoggedIn());
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"[국내] DB증권 로그인 실패: 5초 후 다시 시도합니다"),
            1);

  // The first try fails (5 s) and logs its next one (10 s later), which logs B in.
  EXPECT_EQ(SecondsUntilBLogsIn(20), 15);
  EXPECT_EQ(TokenRequestsOfB(), before + 3);
  EXPECT_EQ(CountContaining(window_.Logs(), L"DB증권 토큰 갱신 실패 (연속 2회;"), 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"DB증권 토큰 갱신 성공 (실패 2회 후)"), 1);
  ExpectTheFallSellsBsShares();
}

// The overseas slot, with B's keys, fails its log-in at the sign-in: once tried again it is
// logged in and marked so, and it serves as the overseas agent, as it would have from the
// sign-in.
TEST_F(SlotRetry, AnOverseasSlotLoggedInByATryTakesItsRole) {
  stock_option_s& options = engine_.Options();
  options.domestic.broker_id[1] = 0;
  SetText(options.overseas.account[0], kB.number);
  SetText(options.overseas.app_key[0], Wide(kB.key));
  SetText(options.overseas.app_secret[0], Wide(kB.secret));
  SignIn({Fault::kServerError});
  const CStockAgentBase* overseas = engine_.Sessions().Find(
      CAgentSessions::MakeKey(2, kDbBrokerId, options.overseas.instance[0]));
  ASSERT_NE(overseas, nullptr);
  ASSERT_EQ(engine_.BrokerLogins().AgentRoles().overseas, nullptr);
  EXPECT_EQ(CountContaining(window_.Logs(), L"[해외] DB증권 로그인 실패: 5초 후 다시 시도합니다"),
            1);

  Passes(5);
  EXPECT_EQ(overseas->AccessToken(), kB.token);
  EXPECT_EQ(options.overseas.logged_in[0], 1);
  const AgentRoles_s roles = engine_.BrokerLogins().AgentRoles();
  EXPECT_EQ(roles.overseas, overseas);
  EXPECT_EQ(roles.firstOverseas, overseas);
}

// What ends the tries of a slot whose log-in failed.
enum class Ending { kLogOut, kPickOfUs };

class SlotRetryEnding : public SlotRetry, public ::testing::WithParamInterface<Ending> {};

// B's log-in fails at the pick of KR; before its try comes the user logs out, or picks US. The
// tries end there: no request with B's key goes out after, however long the program runs, and
// after a log-out no token request at all; a renewal that was about to try B when the log-out
// began leaves it alone.
TEST_P(SlotRetryEnding, ALogOutOrAnotherPickEndsTheTries) {
  const bool logOut = GetParam() == Ending::kLogOut;
  SignIn();
  Pick(2);
  setup_.peer.QueueTokenFaults({Fault::kNone, Fault::kServerError});
  Pick(1);
  const uint32_t keyOfB = KeyOfB();
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(keyOfB), 1);
  const size_t requestsOfB = TokenRequestsOfB();

  if (logOut) {
    // The try is due as the log-out begins; the log-out waits for the account worker, whose
    // renewal leaves B alone.
    clock_.Advance(5000);
    ASSERT_TRUE(engine_.Sessions().BeginLogout());
    engine_.BrokerLogins().RenewBrokerLogins(curl_, nullptr, 1, 0);
    EXPECT_EQ(TokenRequestsOfB(), requestsOfB) << "B was logged in as the user left";
    engine_.Sessions().EndLogout();
    engine_.BrokerLogins().LogoutUser(curl_, 0);
    EXPECT_TRUE(engine_.Sessions().Agents().empty());
  } else {
    Pick(2);
  }
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(keyOfB), 0);
  const size_t tokenRequests = setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size();
  Passes(40);
  EXPECT_EQ(TokenRequestsOfB(), requestsOfB);
  if (logOut) {
    EXPECT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size(), tokenRequests)
        << "a token request for a user who left";
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, SlotRetryEnding,
                         ::testing::Values(Ending::kLogOut, Ending::kPickOfUs),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param == Ending::kLogOut ? "LogOut"
                                                                            : "PickOfUs");
                         });

// An overseas slot without keys whose broker number the agents do not know gets a DB agent of
// the overseas market: the pick of US compares the signed-in account's broker with that agent's,
// so it logs in with the signed-in DB account's keys at the DB broker, where they belong. The
// agent reads the account's overseas shares, and its domestic ones stay listed once.
TEST_F(SlotRetry, TheUsPickChecksTheBrokerOfTheAgentItMakes) {
  constexpr uint8_t kUnknownBroker = 5;
  clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
  setup_.peer.SetDomesticBalance({}, {Row("A005930", "삼성전자", 3, 10000)});
  setup_.peer.SetOverseasBalance({}, {Row("AAPL", "애플", 2, 100)});
  engine_.Options().domestic.broker_id[1] = 0;
  engine_.Options().overseas.broker_id[0] = kUnknownBroker;
  SignIn();
  Passes(2);
  const size_t from = setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size();
  const CBrokerLogins::MarketChange_s change = engine_.BrokerLogins().ChangeTradingMarket(curl_, 2);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(engine_.Options().trading_market, 2);
  const auto requests = setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath);
  std::vector<std::string> keys;
  for (size_t i = from; i < requests.size(); ++i) keys.push_back(requests[i].Param("appkey"));
  EXPECT_EQ(keys, std::vector<std::string>{kA.key});
  const CStockAgentBase* overseas = engine_.BrokerLogins().AgentRoles().overseas;
  ASSERT_NE(overseas, nullptr);
  EXPECT_EQ(overseas->m_brokerId, kDbBrokerId);
  EXPECT_EQ(overseas->m_marketKind, kMarketOverseas);
  EXPECT_EQ(overseas->AccessToken(), kA.token);

  ChainAfterLogin();
  Passes(3);
  std::vector<std::pair<std::wstring, uint32_t>> rows;
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (entry.first->quantity > 0)
        rows.emplace_back(entry.first->code, static_cast<uint32_t>(entry.first->account_no));
  }
  std::sort(rows.begin(), rows.end());
  const uint32_t keyOfA =
      CAgentSessions::MakeKey(1, kDbBrokerId, engine_.Options().domestic.instance[0]);
  EXPECT_EQ(rows, (std::vector<std::pair<std::wstring, uint32_t>>{{L"005930", keyOfA},
                                                                  {L"AAPL", overseas->m_key}}));

  // The user ticks the AAPL row at -5 % and picks KR and US again. Under KR the slot's agent is
  // made again without a log-in, and the settings take the slot for the signed-in account at the
  // same broker as the pick does: the row stays one, ticked, and the fall to $94 sells A's 2 once
  // under A's token.
  const HoldingKey_s apple{static_cast<int32_t>(overseas->m_key), L"AAPL", 1};
  ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(apple, -5, 2213).applied);
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(apple, true).priced);
  Pick(1);
  Passes(2);
  Pick(2);
  Passes(2);
  std::vector<double> apples;
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (entry.first->quantity > 0 && std::wstring(entry.first->code) == L"AAPL")
        apples.push_back(entry.first->quantity);
  }
  EXPECT_EQ(apples, std::vector<double>{2});
  QuoteWithApple(94);
  Passes(4);
  EXPECT_EQ(OverseasSales(),
            (std::vector<std::pair<std::string, double>>{{std::string("Bearer ") + kA.token, 2}}));
}

// A refusal of B's keys as wrong (IGW00123) at a try that follows failures of other kinds: the
// tries end there as they do at a first refusal, so no later one goes out (each would stop the
// quote polls meanwhile). The slot waits for the user's next pick, which logs it in with its
// keys, and its shares trade from then on.
struct LaterRefusal {
  const char* name;
  std::vector<Fault> before;  // B's log-in at the sign-in and the tries before the refused one
};

void PrintTo(const LaterRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class SlotRetryLaterRefusal : public SlotRetry,
                              public ::testing::WithParamInterface<LaterRefusal> {};

TEST_P(SlotRetryLaterRefusal, KeysRefusedAtAnyTryEndTheTries) {
  std::vector<Fault> faults = GetParam().before;
  faults.push_back(Fault::kNotAccepted);
  SignIn(faults, "IGW00123");
  Passes(20);
  ASSERT_EQ(TokenRequestsOfB(), faults.size()) << "the tries up to the refused one";
  EXPECT_FALSE(BLoggedIn());
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 0);
  EXPECT_EQ(CountContaining(window_.Logs(),
                            L"[국내] DB증권 로그인 실패: 증권사가 키를 거부하여 다시 시도하지 "
                            L"않습니다"),
            1);

  RunForMinutes(12);
  EXPECT_EQ(TokenRequestsOfB(), faults.size()) << "a try after the keys were refused";

  Pick(2);
  Pick(1);
  EXPECT_EQ(TokenRequestsOfB(), faults.size() + 1);
  ASSERT_TRUE(BLoggedIn());
  Passes(1);
  TickSamsungOfB();
  ExpectTheFallSellsBsShares();
}

INSTANTIATE_TEST_SUITE_P(Tries, SlotRetryLaterRefusal,
                         ::testing::Values(LaterRefusal{"AtTheFirstTry", {Fault::kServerError}},
                                           LaterRefusal{"AtTheSecondTry",
                                                        {Fault::kReset, Fault::kServerError}}),
                         [](const ::testing::TestParamInfo<LaterRefusal>& info) {
                           return std::string(info.param.name);
                         });

// B's try is out at the broker, which is slow to answer it with a token, when the user saves B's
// slot with other keys: the token that try brings goes back to the broker, the slot is not taken
// as logged in, and no later try goes out with the keys the user replaced.
TEST_F(SlotRetry, ATokenATryBringsAfterTheSlotsKeysChangedGoesBack) {
  SignIn({Fault::kServerError});
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 1);
  setup_.peer.QueueTokenFaults({Fault::kTimeout}, "IGW00133", std::chrono::milliseconds(1500));
  clock_.Advance(5000);
  std::thread worker([this] {
    CURL* curl = curl_easy_init();
    engine_.BrokerLogins().RenewBrokerLogins(curl, nullptr, 1, 0);
    curl_easy_cleanup(curl);
  });
  // The try has reached the broker (the wait is bounded, not timed).
  for (int wait = 0; wait < 10000 && TokenRequestsOfB() < 2; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const size_t requests = TokenRequestsOfB();
  SaveSettings([](stock_option_s& options) {
    SetText(options.domestic.app_key[1], L"key-b2");
    SetText(options.domestic.app_secret[1], L"secret-b2");
  });
  worker.join();
  ASSERT_EQ(requests, 2u);
  EXPECT_FALSE(BLoggedIn());
  EXPECT_EQ(engine_.Options().domestic.logged_in[1], 0);
  const auto revokes = setup_.peer.RequestsTo(DbBrokerPeer::kRevokePath);
  EXPECT_EQ(std::count_if(
                revokes.begin(), revokes.end(),
                [](const RecordedRequest& revoke) { return revoke.Param("token") == kB.token; }),
            1);
  RunForMinutes(12);
  EXPECT_EQ(TokenRequestsOfB(), 2u);
}

// What the user saves for B's slot while its log-in is being tried again.
enum class KeysEdit { kReissued, kCleared };

void PrintTo(KeysEdit edit, std::ostream* out) {
  *out << (edit == KeysEdit::kReissued ? "Reissued" : "Cleared");
}

class SlotRetryKeysEdit : public SlotRetry, public ::testing::WithParamInterface<KeysEdit> {};

// B's log-in fails at the sign-in; before its try the user saves B's slot in the settings with
// the keys the broker re-issued for B, or with its keys cleared. The tries with the keys the slot
// had end there: no request with them goes out however long the program runs, and none with the
// new ones either until the user picks a market. The pick logs the slot in with what it holds
// now: B's new keys, whose token sells B's shares, or none (no agent stands for the slot).
TEST_P(SlotRetryKeysEdit, ASlotsNewKeysEndTheTriesWithItsOldOnes) {
  const bool reissued = GetParam() == KeysEdit::kReissued;
  const Account kNewB{kB.number, "key-b2", "secret-b2", "token-b2"};
  setup_.peer.AddAccount(kNewB.key, kNewB.secret, kNewB.token,
                         {Row("A005930", "삼성전자", 7, 10000)}, {});
  SignIn({Fault::kServerError});
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 1);
  SaveSettings([&](stock_option_s& options) {
    SetText(options.domestic.app_key[1], reissued ? Wide(kNewB.key) : L"");
    SetText(options.domestic.app_secret[1], reissued ? Wide(kNewB.secret) : L"");
  });
  EXPECT_EQ(engine_.BrokerLogins().TokenRenewalFailures(KeyOfB()), 0);

  RunForMinutes(12);
  EXPECT_EQ(TokenRequestsOfB(), 1u) << "a try with the keys the user replaced";
  EXPECT_EQ(TokenRequestsWith(kNewB.key), 0u);
  EXPECT_FALSE(BLoggedIn());

  Pick(2);
  Pick(1);
  EXPECT_EQ(TokenRequestsOfB(), 1u);
  EXPECT_EQ(TokenRequestsWith(kNewB.key), reissued ? 1u : 0u);
  if (!reissued) {
    EXPECT_EQ(engine_.Sessions().Find(KeyOfB()), nullptr);
    return;
  }
  ASSERT_TRUE(BLoggedIn());
  Passes(1);
  TickSamsungOfB();
  ExpectTheFallSellsBsShares(kNewB.token);
}

INSTANTIATE_TEST_SUITE_P(Edits, SlotRetryKeysEdit,
                         ::testing::Values(KeysEdit::kReissued, KeysEdit::kCleared),
                         [](const ::testing::TestParamInfo<KeysEdit>& info) {
                           return ::testing::PrintToString(info.param);
                         });

// B's number and keys are in the second domestic slot and in the overseas slot; the overseas
// slot's log-in fails at the sign-in and at its next tries. Until a try passes the overseas
// agent holds nothing, so B's domestic agent reads B's AAPL: one row of B's 3 shares, which the
// user ticks at -5 %. Once a try passes they stay one row; at the pick of US the overseas agent
// reads them, its row keeps the tick, and the fall sells the 3 once under B's token.
TEST_F(SlotRetry, AnAccountWhoseOverseasSlotIsStillTryingToLogInHasItsOverseasSharesRead) {
  clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
  setup_.peer.AddAccount(kB.key, kB.secret, kB.token, {Row("A005930", "삼성전자", 7, 10000)},
                         {Row("AAPL", "애플", 3, 100)});
  QuoteWithApple(100);
  stock_option_s& options = engine_.Options();
  SetText(options.overseas.account[0], kB.number);
  SetText(options.overseas.app_key[0], Wide(kB.key));
  SetText(options.overseas.app_secret[0], Wide(kB.secret));
  // B's domestic slot logs in; the overseas slot's log-in and its first two tries fail.
  SignIn({Fault::kNone, Fault::kServerError, Fault::kServerError, Fault::kServerError});
  const uint32_t overseasKey =
      CAgentSessions::MakeKey(2, kDbBrokerId, options.overseas.instance[0]);
  ASSERT_TRUE(BLoggedIn());
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(overseasKey), 1);

  Passes(3);
  EXPECT_EQ(RowsOf(L"AAPL"), (std::vector<std::pair<double, uint32_t>>{{3, KeyOfB()}}))
      << "B's AAPL is read by no agent while the overseas slot tries to log in";
  const HoldingKey_s apple{static_cast<int32_t>(KeyOfB()), L"AAPL", 1};
  ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(apple, -5, 2213).applied);
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(apple, true).priced);

  Passes(40);
  ASSERT_EQ(engine_.BrokerLogins().TokenRenewalFailures(overseasKey), 0);
  EXPECT_EQ(engine_.Sessions().Find(overseasKey)->AccessToken(), kB.token);
  const auto rows = RowsOf(L"AAPL");
  ASSERT_EQ(rows.size(), 1u) << "B's AAPL, once";
  EXPECT_EQ(rows.front().first, 3);

  Pick(2);
  Passes(2);
  EXPECT_EQ(RowsOf(L"AAPL"), (std::vector<std::pair<double, uint32_t>>{{3, overseasKey}}));
  QuoteWithApple(94);
  Passes(4);
  EXPECT_EQ(OverseasSales(),
            (std::vector<std::pair<std::string, double>>{{std::string("Bearer ") + kB.token, 3}}));
}

}  // namespace

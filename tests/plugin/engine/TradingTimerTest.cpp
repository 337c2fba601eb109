// The trading tick: market and session, the 30-second wake, worker results, tokens and panes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "tests/plugin/engine/CommunityWiring.h"
#include "tests/plugin/engine/EngineTestSupport.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"

namespace {

// An agent whose token expiry the test sets; its logins are counted.
class TokenAgent : public CStockAgentBase {
 public:
  explicit TokenAgent(std::function<void()> onLogin = {})
      : CStockAgentBase(1, '1', 11, 1, 1, 1500.0, 40), onLogin_(std::move(onLogin)) {}
  int Login(CURL*, const wchar_t*, const wchar_t*, const wchar_t*, int*, wchar_t*, int) override {
    ++logins;
    if (onLogin_) onLogin_();
    return result;
  }
  int logins = 0;
  int result = 1;  // what the broker answers a login

 private:
  std::function<void()> onLogin_;
};

class TradingTick : public ::testing::Test {
 protected:
  TradingTick() : scopedClock_(clock_), engine_(&window_) {
    if (plugServices_) orv::test::PlugCommunityServices(engine_);
    engine_.CreateEvents();
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().SetTick64Source([this] { return now64_; });
  }
  void At(int hour, int minute) {
    clock_.SetLocalTime(LocalTime(2025, 1, 6, hour, minute, 0));
    engine_.OnTradingTick();
  }
  void SignIn() {
    login_.nUserIdx = 7;
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().TimerState().viewUserIndex = 1;
  }
  TokenAgent* AddAgent(int64_t remainingMs, std::function<void()> onLogin = {}) {
    auto agent = std::make_unique<TokenAgent>(std::move(onLogin));
    agent->m_tokenExpiry = now64_ + remainingMs;
    TokenAgent* raw = agent.get();
    engine_.Sessions().Add(CAgentSessions::MakeKey(1, 11, ++agentCount_), std::move(agent));
    return raw;
  }
  bool EventSet(EngineWorker worker) { return engine_.WorkEvent(worker)->IsSet(); }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scopedClock_;
  FakeEngineWindow window_;
  login_info_s login_;
  // Set by a test that runs the engine without the web services, before the fixture is made.
  static inline bool plugServices_ = true;
  ScriptedEngine engine_;
  uint64_t now64_ = 1000000;
  uint8_t agentCount_ = 0;
};

TEST(MarketSession, SessionStatesAndMarketsByTimeOfDay) {
  const SessionBounds_s bounds;
  const struct {
    int hhmm;
    int state;
  } sessions[] = {{759, 3},  {800, 2},  {849, 2},  {850, 3},  {859, 3}, {900, 1},
                  {1529, 1}, {1530, 3}, {1531, 2}, {1959, 2}, {2000, 3}};
  for (const auto& c : sessions) EXPECT_EQ(SessionStateFor(c.hhmm, bounds), c.state) << c.hhmm;

  // With the auto-switch off the market the user chose is traded by day as by night; with it
  // on the hour decides whatever was chosen.
  const struct {
    int hour;
    bool autoSwitch;
    int chosen;
    int market;
  } markets[] = {{21, true, 1, 1},  {22, true, 1, 2},  {23, true, 1, 2},  {0, true, 1, 2},
                 {6, true, 1, 2},   {7, true, 1, 1},   {22, false, 1, 1}, {3, false, 1, 1},
                 {10, false, 2, 2}, {22, false, 2, 2}, {3, false, 2, 2},  {10, true, 2, 1},
                 {10, false, 0, 1}, {10, false, 9, 1}};
  for (const auto& c : markets)
    EXPECT_EQ(CurrentMarketFor(c.hour, c.autoSwitch, c.chosen), c.market)
        << c.hour << " " << c.autoSwitch << " " << c.chosen;
}

TEST(MarketSession, ADelayMovesEveryBoundAsATimeOfDay) {
  const struct {
    int hhmm;
    int delay;
    int shifted;
  } cases[] = {{800, 30, 830},   {850, 30, 920},   {1530, 30, 1600}, {2330, 100, 30},
               {800, -100, 700}, {30, -100, 2330}, {2000, 0, 2000}};
  for (const auto& c : cases) EXPECT_EQ(ShiftHhmm(c.hhmm, c.delay), c.shifted) << c.hhmm;

  const SessionBounds_s shifted = ShiftSessionBounds(SessionBounds_s(), 30);
  const std::array<int, 6> expected{930, 1600, 830, 1601, 920, 2030};
  EXPECT_EQ(shifted.hhmm, expected);
  EXPECT_EQ(SessionStateFor(910, shifted), 2);
  EXPECT_EQ(SessionStateFor(920, shifted), 3);
  EXPECT_EQ(SessionStateFor(1559, shifted), 1);
  EXPECT_EQ(FormatSecondsAsTimeText(3725), L"01:02:05");
}

TEST_F(TradingTick, WritesMarketAndSessionAndResetsStairsOnEveryChange) {
  int resets = 0;
  engine_.stairReset = [&] { return ++resets; };
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  const struct {
    int hour, minute, state, market, resets;
  } ticks[] = {{8, 49, 2, 1, 1}, {8, 49, 2, 1, 1},  {15, 31, 2, 1, 1},
               {20, 0, 3, 1, 2}, {21, 59, 3, 1, 2}, {22, 0, 3, 2, 2},
               {6, 59, 3, 2, 2}, {7, 0, 3, 1, 2},   {9, 0, 1, 1, 3}};
  for (const auto& t : ticks) {
    At(t.hour, t.minute);
    EXPECT_EQ(engine_.Clock().SessionState(), t.state) << t.hour << ":" << t.minute;
    EXPECT_EQ(engine_.Clock().CurrentMarket(), t.market) << t.hour << ":" << t.minute;
    EXPECT_EQ(resets, t.resets) << t.hour << ":" << t.minute;
  }
  EXPECT_EQ(engine_.Clock().CurrentHhmm(), 900);

  engine_.Clock().TimerState().domesticDelay = 30;
  At(9, 10);
  EXPECT_EQ(engine_.Clock().SessionState(), 2) << "the delayed morning session runs until 09:20";
}

// The tick takes the trading market the user chose in the combo while the auto-switch is off:
// the overseas market chosen at 10:00 is the market the quote worker polls.
TEST_F(TradingTick, TheChosenOverseasMarketIsCurrentByDayWithTheAutoSwitchOff) {
  engine_.Clock().TimerState().overseasAutoSwitch = 0;
  engine_.Options().trading_market = 2;
  At(10, 0);
  EXPECT_EQ(engine_.Clock().CurrentMarket(), 2);
  engine_.Options().trading_market = 1;
  At(23, 0);
  EXPECT_EQ(engine_.Clock().CurrentMarket(), 1);
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  engine_.Options().trading_market = 2;
  At(10, 0);
  EXPECT_EQ(engine_.Clock().CurrentMarket(), 1) << "the auto-switch decides by the hour";
}

TEST_F(TradingTick, WakesAccountAndCafeWorkersEvery30sOnlyWhileSignedIn) {
  const std::atomic<int>& accountRefreshes = window_.accountRefreshes;
  AddAgent(200);  // a due token: looked at only while signed in
  engine_.AccountPass().m_lastAccountQueryTick.store(clock_.NowTick() - 40000);
  engine_.Clock().m_lastCafeListTick.store(clock_.NowTick() - 40000);
  At(10, 0);
  EXPECT_FALSE(EventSet(EngineWorker::kAccount));
  EXPECT_FALSE(EventSet(EngineWorker::kCafeList));
  EXPECT_TRUE(window_.notices.empty()) << "no pane and no token check without a user";
  EXPECT_EQ(engine_.Sessions().Agents().begin()->second->m_remainingTicks, 0);

  SignIn();
  engine_.AccountPass().m_lastAccountQueryTick.store(clock_.NowTick() - 29999);
  engine_.Clock().m_lastCafeListTick.store(clock_.NowTick() - 30000);
  At(10, 0);
  EXPECT_FALSE(EventSet(EngineWorker::kCafeList)) << "the cafe worker waits for the master list";
  engine_.Stocks().AddMasterStock(kMarketDomestic, L"005930", L"삼성전자", 1, 0, 0, 0, 0, 0, 0);
  At(10, 0);
  EXPECT_FALSE(EventSet(EngineWorker::kAccount));
  EXPECT_TRUE(EventSet(EngineWorker::kCafeList));
  EXPECT_EQ(engine_.Sessions().Agents().begin()->second->m_remainingTicks, 200);
  clock_.Advance(1);
  At(10, 0);
  EXPECT_TRUE(EventSet(EngineWorker::kAccount));
  EXPECT_EQ(engine_.AccountPass().m_lastAccountQueryTick.load(), clock_.NowTick());

  // A pending account refresh takes the tick; the query waits for the next one.
  engine_.ResetWorkEvent(EngineWorker::kAccount);
  engine_.AccountPass().m_accountRefresh.store(1);
  clock_.Advance(30000);
  At(10, 1);
  EXPECT_EQ(accountRefreshes, 1);
  EXPECT_EQ(engine_.AccountPass().m_accountRefresh.load(), 0);
  EXPECT_FALSE(EventSet(EngineWorker::kAccount));
  At(10, 1);
  EXPECT_TRUE(EventSet(EngineWorker::kAccount));
}

// Without a cafe service plugged in, the tick wakes no cafe worker (and has nothing to wake).
class TradingTickWithoutServices : public TradingTick {
 protected:
  static void SetUpTestSuite() { plugServices_ = false; }
  static void TearDownTestSuite() { plugServices_ = true; }
};

TEST_F(TradingTickWithoutServices, WakesNoCafeWorker) {
  SignIn();
  engine_.Stocks().AddMasterStock(kMarketDomestic, L"005930", L"삼성전자", 1, 0, 0, 0, 0, 0, 0);
  engine_.Clock().m_lastCafeListTick.store(clock_.NowTick() - 40000);
  At(10, 0);
  EXPECT_FALSE(EventSet(EngineWorker::kCafeList));
}

// The window side follows a tick with an idle pass only when the tick changed more than the
// status texts and the quotes handed to the grids (which redraw their changed cells themselves).
TEST_F(TradingTick, SaysWhenItChangedMoreThanStatusTextsAndQuotes) {
  const struct {
    const char* what;
    std::function<void()> before;
    int hour, minute;
    bool changed;
  } steps[] = {
      {"the first tick signed in", [this] { SignIn(); }, 10, 0, true},
      {"nothing new", [] {}, 10, 0, false},
      {"quotes applied", [this] { engine_.Quotes().MarkApplied(); }, 10, 0, false},
      {"the session countdown turned", [this] { clock_.Advance(1000); }, 10, 0, false},
      {"the account summary", [this] { engine_.AccountPass().m_accountSummaryDue.store(1); }, 10, 0, true},
      {"the session closed", [] {}, 15, 31, true},
      {"the grids rebuilt", [this] { engine_.ViewFlags().m_gridRebuildRequest.store(1); }, 15, 31, true},
      {"the holdings refreshed", [this] { engine_.AccountPass().m_accountRefresh.store(1); }, 15, 31, true},
      {"still nothing new", [] {}, 15, 31, false},
      {"signed out", [this] { engine_.Clock().PublishLogin(nullptr); }, 15, 31, true},
  };
  for (const auto& step : steps) {
    step.before();
    clock_.SetLocalTime(LocalTime(2025, 1, 6, step.hour, step.minute, 0));
    EXPECT_EQ(engine_.OnTradingTick(), step.changed) << step.what;
  }
}

TEST_F(TradingTick, HandsWorkerResultsToTheGridsAndReportsPanes) {
  const std::atomic<int>& gridRefreshes = window_.gridRefreshes;
  const std::atomic<int>& rebuilds = window_.gridRebuilds;
  SignIn();
  engine_.Quotes().MarkApplied();
  engine_.ViewFlags().m_gridUpdatePending.store(1);
  engine_.AccountPass().m_lastAccountQueryTick.store(clock_.NowTick() - 12000);
  At(10, 0);
  EXPECT_EQ(gridRefreshes, 1);
  EXPECT_FALSE(engine_.Quotes().AppliedPending());
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(engine_.ViewFlags().m_gridRebuildRequest.load(), 0);
  ASSERT_EQ(window_.posted.size(), 1u);
  EXPECT_EQ(window_.posted[0], WM_USER + 0x1F8);

  ASSERT_EQ(window_.notices.size(), 2u);
  EXPECT_EQ(window_.notices[0].code, 13);
  EXPECT_EQ(window_.notices[0].value1, 1);
  EXPECT_EQ(window_.notices[0].text, L"국내 주식");
  // No agent holds a token: the seconds are those since the account query.
  EXPECT_EQ(window_.notices[1].code, 11);
  EXPECT_EQ(window_.notices[1].text, L"세션[12]: 00:00:12");
  At(10, 0);
  EXPECT_EQ(gridRefreshes, 1);
  EXPECT_EQ(window_.notices.size(), 2u) << "same nation and seconds: nothing sent again";

  engine_.Rules().NoteCheckMs(5);
  engine_.Quotes().SetApplyMs(7);
  engine_.ViewFlags().m_gridRefreshMs.store(9);
  engine_.ReportTimings();
  EXPECT_EQ(engine_.Clock().TimerState().statusText, L"%계산:5/7, R:9");
  EXPECT_EQ(window_.notices.back().code, 12);
  EXPECT_EQ(window_.notices.back().value1, 7);
  EXPECT_EQ(window_.notices.back().value2, 9);
  const size_t sent = window_.notices.size();
  engine_.ReportTimings();
  EXPECT_EQ(window_.notices.size(), sent) << "same timings: nothing sent again";
  engine_.ViewFlags().m_gridRefreshMs.store(11);
  engine_.ReportTimings();
  ASSERT_EQ(window_.notices.size(), sent + 1);
  EXPECT_EQ(window_.notices.back().text, L"%계산:5/7, R:11");
}

TEST_F(TradingTick, TokenDueAt300MsButNotAt301UnlessForced) {
  TokenAgent* due = AddAgent(300);
  TokenAgent* notDue = AddAgent(301);
  TokenAgent* expired = AddAgent(-5);
  AddAgent(0)->m_tokenExpiry = 0;  // no token: not looked at
  int64_t smallest = 0;
  EXPECT_EQ(engine_.BrokerLogins().RenewBrokerLogins(nullptr, &smallest, 0, 0), 2);
  EXPECT_EQ(smallest, -5);
  EXPECT_EQ(notDue->m_remainingTicks, 301);
  EXPECT_EQ(due->logins + notDue->logins + expired->logins, 0) << "check only";
  EXPECT_EQ(engine_.BrokerLogins().RenewBrokerLogins(nullptr, nullptr, 0, 1), 3);

  EXPECT_EQ(engine_.BrokerLogins().RenewBrokerLogins(nullptr, nullptr, 1, 0), 2);
  EXPECT_EQ(due->logins, 1);
  EXPECT_EQ(expired->logins, 1);
  EXPECT_EQ(notDue->logins, 0);
  const auto logs = window_.Logs();
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0], L"★ [1/4] " + std::wstring(due->m_brokerName) +
                         L" 로그인 시도 (START: 1000300, REMAIN: 300)");
  EXPECT_EQ(logs[1], L"★ [1/4] " + std::wstring(due->m_brokerName) + L" 로그인 결과 : 1");
}

TEST_F(TradingTick, RenewsDueTokensOnTheAccountWorkerWithPollingOffAndThePopupShown) {
  std::atomic<int> pollingDuringLogin{-1};
  std::atomic<bool> loginOnTick{false};
  const std::thread::id tickThread = std::this_thread::get_id();
  TokenAgent* agent = AddAgent(100, [&] {
    pollingDuringLogin = engine_.Quotes().Polling() ? 1 : 0;
    loginOnTick = std::this_thread::get_id() == tickThread;
  });
  engine_.accounts = [](CURL*, int, uint32_t*, int) { return 0; };
  SignIn();
  engine_.Quotes().SetPolling(true);
  // Before the chain reaches the quotes (no chart pass begun) no token is renewed.
  At(10, 0);
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  engine_.ResetWorkEvent(EngineWorker::kAccount);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(engine_.Quotes().Polling()) << "not before the quotes poll";

  // The quotes poll beside the chart pass, which may take many minutes: the tick asks for the
  // renewal and returns at once; the account worker logs in.
  engine_.ChartPass().Begin();
  At(10, 0);
  for (int i = 0; i < 2500 && !engine_.Quotes().Polling(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(engine_.StopWorkerThreads());
  EXPECT_EQ(agent->logins, 1);
  EXPECT_FALSE(loginOnTick.load()) << "the user-interface thread never waits on a login";
  EXPECT_EQ(pollingDuringLogin.load(), 0);
  EXPECT_TRUE(engine_.Quotes().Polling());
  std::lock_guard<std::mutex> lock(window_.mutex);
  ASSERT_EQ(window_.popups.size(), 2u);
  EXPECT_EQ(window_.popups[0], L"다시 로그인중.\r\n잠시만 기다려 주세요\n");
  EXPECT_EQ(window_.popups[1], L"<hide>");
}

// While a login or log-out replaces the agents (its requests out, the window thread turning its
// events), the tick keeps off them: no token is looked at or renewed until they are back.
TEST_F(TradingTick, KeepsOffTheAgentsWhileALoginReplacesThem) {
  TokenAgent* agent = AddAgent(100);
  const int64_t remainingBefore = agent->m_remainingTicks;
  SignIn();
  engine_.Quotes().SetPolling(true);
  engine_.ChartPass().Finish(0);
  engine_.BrokerLogins().SetAgentsReplacing(true);
  At(10, 0);
  EXPECT_EQ(agent->m_remainingTicks, remainingBefore);
  EXPECT_TRUE(engine_.Quotes().Polling());
  {
    std::lock_guard<std::mutex> lock(window_.mutex);
    EXPECT_TRUE(window_.popups.empty());
  }
  engine_.BrokerLogins().SetAgentsReplacing(false);
  At(10, 0);
  EXPECT_FALSE(engine_.Quotes().Polling()) << "the due token is renewed once they are back";
  std::lock_guard<std::mutex> lock(window_.mutex);
  ASSERT_EQ(window_.popups.size(), 1u);
}

// The account summary reads the agents: while a login, log-out or market switch replaces them
// it stays due, and is handed over once they are back.
TEST_F(TradingTick, TheAccountSummaryWaitsWhileTheAgentsAreReplaced) {
  AddAgent(3600000);
  SignIn();
  At(10, 0);
  const int before = window_.accountSummaries.load();
  engine_.AccountPass().m_accountSummaryDue.store(1);
  engine_.BrokerLogins().SetAgentsReplacing(true);
  At(10, 0);
  At(10, 0);
  EXPECT_EQ(window_.accountSummaries.load(), before) << "built while the agents were replaced";
  engine_.BrokerLogins().SetAgentsReplacing(false);
  At(10, 0);
  EXPECT_EQ(window_.accountSummaries.load(), before + 1);
  At(10, 0);
  EXPECT_EQ(window_.accountSummaries.load(), before + 1) << "handed over once";
}

// The account worker retries a failed renewal when its time comes, and alone: the other
// agents' live tokens are renewed only when one of them is due.
TEST_F(TradingTick, ARetryOnTheAccountWorkerLeavesTheLiveTokensAlone) {
  TokenAgent* failing = AddAgent(100);
  failing->result = 0;
  TokenAgent* live = AddAgent(3600000);
  engine_.accounts = [](CURL*, int, uint32_t*, int) { return 0; };
  SignIn();
  engine_.Quotes().SetPolling(true);
  engine_.ChartPass().Finish(0);
  ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  // One tick; the renewal it asks for is over once polling is on again.
  auto tickAndRenew = [&] {
    At(10, 0);
    for (int i = 0; i < 2500 && !engine_.Quotes().Polling(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return engine_.Quotes().Polling();
  };

  ASSERT_TRUE(tickAndRenew());
  EXPECT_EQ(failing->logins, 1);
  EXPECT_EQ(live->logins, 1) << "a due live token renews every live token";

  now64_ += CBrokerLogins::kTokenRetryFirstMs - 301;
  ASSERT_TRUE(tickAndRenew());
  EXPECT_EQ(engine_.BrokerLogins().m_tokenRenewal.load(), 0) << "the retry's time has not come";
  now64_ += 1;
  ASSERT_TRUE(tickAndRenew());
  EXPECT_EQ(failing->logins, 2);
  EXPECT_EQ(live->logins, 1) << "a retry alone leaves the live token as it is";
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

}  // namespace

// The quote passes copy what the grids show on their own thread; the tick only hands the copy
// over. Two passes before a tick reach the grids together, each stock with its newest quote; a
// master list published in between carries every price, and the older copy is dropped.
TEST_F(TradingTick, HandsOverTheQuotesThePassesCopiedNewestFirst) {
  Stock_s* a = engine_.Stocks().AddMasterStock(1, L"005930", L"A", 0, 0, 0, 0, 70000, 0, 0);
  Stock_s* b = engine_.Stocks().AddMasterStock(1, L"000660", L"B", 0, 0, 0, 0, 120000, 0, 0);
  engine_.ViewSnapshots().PublishMasterList();
  const auto quoteOf = [this](const wchar_t* code) -> const StockQuoteRow_s* {
    if (!window_.lastQuotes) return nullptr;
    for (const StockQuoteRow_s& q : window_.lastQuotes->stocks)
      if (q.code == code) return &q;
    return nullptr;
  };

  a->cur_price = 70100;
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  a->cur_price = 70200;
  b->cur_price = 119000;
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  EXPECT_EQ(window_.gridRefreshes, 0) << "nothing reaches the grids before the tick";
  At(10, 0);
  ASSERT_EQ(window_.gridRefreshes, 1);
  ASSERT_EQ(window_.lastQuotes->stocks.size(), 2u);
  ASSERT_NE(quoteOf(L"005930"), nullptr);
  EXPECT_EQ(quoteOf(L"005930")->curPrice, 70200);
  ASSERT_NE(quoteOf(L"000660"), nullptr);
  EXPECT_EQ(quoteOf(L"000660")->curPrice, 119000);

  // Unchanged prices are not sent again.
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  At(10, 0);
  EXPECT_TRUE(window_.lastQuotes->stocks.empty());

  // A pass copied before a master list is older than the list: the tick sends nothing of it.
  a->cur_price = 70300;
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  engine_.ViewSnapshots().PublishMasterList();
  At(10, 0);
  EXPECT_EQ(window_.gridRefreshes, 3);
  EXPECT_EQ(quoteOf(L"005930"), nullptr);
}

// A pass that moved a price asks the window to take the copy at once; the hand-over sends it
// once, and the tick after it has nothing left to send. A pass that moved nothing asks for
// nothing (the tick hands its held rows over).
TEST_F(TradingTick, MovedPricesAreHandedOverBeforeTheTick) {
  Stock_s* a = engine_.Stocks().AddMasterStock(1, L"005930", L"A", 0, 0, 0, 0, 70000, 0, 0);
  engine_.ViewSnapshots().PublishMasterList();
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  EXPECT_EQ(window_.quotesReady, 0) << "the master list already carried the price";

  a->cur_price = 70100;
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  EXPECT_EQ(window_.quotesReady, 1);
  EXPECT_EQ(window_.gridRefreshes, 0) << "the window thread takes the copy, not the worker";
  engine_.HandOverAppliedQuotes();
  ASSERT_EQ(window_.gridRefreshes, 1);
  ASSERT_EQ(window_.lastQuotes->stocks.size(), 1u);
  EXPECT_EQ(window_.lastQuotes->stocks[0].curPrice, 70100);
  engine_.HandOverAppliedQuotes();
  At(10, 0);
  EXPECT_EQ(window_.gridRefreshes, 1) << "the copy is handed over once";

  engine_.ViewSnapshots().PrepareQuotesForWindow();
  EXPECT_EQ(window_.quotesReady, 1);
  At(10, 0);
  EXPECT_EQ(window_.gridRefreshes, 2);
  EXPECT_TRUE(window_.lastQuotes->stocks.empty());
}

// The account worker copies the holdings after a pass; the tick hands that copy over, and a
// quotes copy made before it sends no holding rows that would put older values over it.
TEST_F(TradingTick, HandsOverTheHoldingsTheAccountPassCopied) {
  SignIn();
  At(10, 0);
  Stock_s* stock = engine_.Stocks().AddMasterStock(1, L"005930", L"A", 0, 0, 0, 0, 70000, 0, 0);
  auto* holding = new StockTrade_s();
  holding->stock = stock;
  std::wcscpy(holding->code, L"005930");
  holding->quantity = 10;
  engine_.Stocks().Holdings().emplace(holding, 0);

  holding->valuation = 700000;
  engine_.ViewSnapshots().PrepareQuotesForWindow();
  holding->valuation = 710000;
  engine_.ViewSnapshots().PrepareHoldingsForWindow();
  holding->valuation = 0;  // changed after both copies: the tick sends the copies
  At(10, 0);
  ASSERT_EQ(window_.accountRefreshes, 1);
  ASSERT_EQ(window_.lastHoldings->rows.size(), 1u);
  EXPECT_EQ(window_.lastHoldings->rows[0].valuation, 710000);
  ASSERT_NE(window_.lastQuotes, nullptr);
  EXPECT_TRUE(window_.lastQuotes->holdings.empty());
  EXPECT_EQ(engine_.AccountPass().m_accountRefresh.load(), 0);
}

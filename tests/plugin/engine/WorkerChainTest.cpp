// The worker chain: its order, re-signals during work, and stopping while quotes poll.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"
#include "tests/plugin/engine/SimulationMode.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
  for (int waited = 0; waited < limitMs; waited += 2) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Records the steps in the order the workers ran them.
class StepRecorder {
 public:
  void Add(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(step);
  }
  std::vector<std::string> Steps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }
  int Count(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(steps_.begin(), steps_.end(), step));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> steps_;
};

class WorkerChain : public ::testing::Test {
 protected:
  WorkerChain() : scopedClock_(clock_), engine_(&window_) {}
  void Start() {
    ASSERT_EQ(engine_.CreateEvents(), 1);
    ASSERT_EQ(engine_.StartWorkerThreads(), kEngineWorkerCount);
  }
  void SignIn() {
    engine_.Clock().m_signedInUser.store(1);
    engine_.Quotes().SetPolling(true);
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scopedClock_;
  FakeEngineWindow window_;
  ScriptedEngine engine_;
  StepRecorder rec_;
};

// The one-time chart pass takes about a second a held stock: the quote passes, their rule
// checks and the sales they queue run beside it from the first account pass on.
TEST_F(WorkerChain, RunsMasterCodesAccountsThenQuotesRulesAndSalesWhileTheChartsLoad) {
  std::atomic<int> quotePasses{0};
  engine_.masterCodes = [&](CURL* curl) {
    rec_.Add(curl ? "master" : "master-without-handle");
    return 10;
  };
  engine_.accounts = [&](CURL* curl, int accountSwitch, uint32_t* changes, int accountsEmpty) {
    rec_.Add(curl && accountSwitch == 1 && accountsEmpty == 1 ? "accounts" : "accounts-bad-args");
    *changes = 2;
    return 3;
  };
  // The charts are still loading until a sale and the account pass after it have run.
  engine_.charts = [&](CURL*) {
    rec_.Add("charts");
    const bool beside = WaitUntil([&] { return rec_.Count("accounts") >= 2; });
    rec_.Add(beside ? "charts-done" : "charts-done-alone");
    return 5;
  };
  engine_.quotePass = [&](CURL*, int market) -> DWORD {
    const DWORD start = orv::win::GetTickCount();
    // The domestic pass's rule check queues one order on its first run.
    if (market == 1 && quotePasses.fetch_add(1) == 0) {
      rec_.Add("quote-1");
      engine_.SetWorkEvent(EngineWorker::kSell);
    }
    if (market == 9 && rec_.Count("quote-9") == 0) rec_.Add("quote-9");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return start;
  };
  engine_.sellPass = [&](CURL*) {
    rec_.Add("sell");
    engine_.SetWorkEvent(EngineWorker::kAccount);  // after a sale
    return 1;
  };
  Start();
  SignIn();
  engine_.SetWorkEvent(EngineWorker::kMasterCode);

  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("charts-done") == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("quote-9") == 1; }));
  ASSERT_TRUE(
      WaitUntil([&] { return engine_.ChartPass().State() == CChartPass::kDone; }));
  EXPECT_TRUE(engine_.StopWorkerThreads());

  // The chart pass starts beside the first quote passes (in either order); take the chart and
  // coin steps out to compare the rest.
  std::vector<std::string> steps = rec_.Steps();
  const auto at = [&](const char* step) {
    return std::find(steps.begin(), steps.end(), step) - steps.begin();
  };
  EXPECT_LT(at("accounts"), at("charts"));
  EXPECT_LT(at("accounts"), at("quote-9"));
  EXPECT_LT(at("sell"), at("charts-done")) << "the sale waited for the charts";
  std::vector<std::string> rest;
  for (const std::string& step : steps)
    if (step != "charts" && step != "charts-done" && step != "quote-9") rest.push_back(step);
  const std::vector<std::string> expected{"master", "accounts", "quote-1", "sell", "accounts"};
  EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + std::min<size_t>(5, rest.size())),
            expected);
  EXPECT_EQ(rec_.Count("charts"), 1) << "the chart pass runs once";
  EXPECT_EQ(engine_.ChartPass().Result(), 5);
  EXPECT_EQ(engine_.AccountPass().m_accountRefresh.load(), 1) << "the account step reported changes";
  const auto logs = window_.Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), L"> 계좌 조회 수행 완료 (종목수 : 3)"), logs.end());
}

// The order panel's refresh pressed before the log-in runs an account pass, but the one-time
// chart pass waits for the log-in's master codes; a logout makes it wait again.
TEST_F(WorkerChain, ARefreshBeforeTheLoginLeavesTheChartPassToTheLogin) {
  engine_.masterCodes = [&](CURL*) {
    rec_.Add("master");
    return 1;
  };
  engine_.accounts = [&](CURL*, int, uint32_t*, int) {
    rec_.Add("accounts");
    return 0;
  };
  engine_.charts = [&](CURL*) {
    rec_.Add("charts");
    return 0;
  };
  Start();
  engine_.SetWorkEvent(EngineWorker::kAccount);
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("accounts") == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rec_.Count("charts"), 0);
  EXPECT_EQ(engine_.ChartPass().State(), CChartPass::kNone);

  SignIn();
  engine_.SetWorkEvent(EngineWorker::kMasterCode);
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("charts") == 1; }));
  EXPECT_EQ(rec_.Steps(), (std::vector<std::string>{"accounts", "master", "accounts", "charts"}));
  EXPECT_TRUE(
      WaitUntil([&] { return engine_.ChartPass().State() == CChartPass::kDone; }));

  engine_.BrokerLogins().LogoutUser(nullptr, 0);
  engine_.SetWorkEvent(EngineWorker::kAccount);
  ASSERT_TRUE(WaitUntil([&] { return rec_.Count("accounts") == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rec_.Count("charts"), 1) << "after a logout the pass waits for the next log-in";
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

TEST_F(WorkerChain, QuotePassesStartAbout1010MsApartAndIdleWithoutUserOrPolling) {
  std::mutex mutex;
  std::vector<DWORD> starts;
  engine_.quotePass = [&](CURL*, int market) -> DWORD {
    const DWORD start = orv::win::GetTickCount();
    if (market == 1) {
      std::lock_guard<std::mutex> lock(mutex);
      starts.push_back(start);
      clock_.Advance(starts.size() == 3 ? 1500 : 200);  // the third pass takes long
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return start;
  };
  Start();
  engine_.SetWorkEvent(EngineWorker::kQuote);
  // Nobody signed in: the worker pauses and never runs a pass.
  ASSERT_TRUE(WaitUntil([&] { return clock_.NowTick() > 5000; }));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(starts.empty());
  }
  SignIn();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return starts.size() >= 4;
  }));
  engine_.StopWorkerThreads();
  std::lock_guard<std::mutex> lock(mutex);
  // Passes are spaced 1010 ms start to start; after a pass over 1000 ms only 10 ms follow.
  EXPECT_EQ(starts[1] - starts[0], 1010u);
  EXPECT_EQ(starts[2] - starts[1], 1010u);
  EXPECT_EQ(starts[3] - starts[2], 1510u);
}

TEST_F(WorkerChain, AMasterCodeSignalDuringTheWorkCausesExactlyOneMoreRun) {
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> runs{0};
  engine_.masterCodes = [&](CURL*) {
    if (runs.fetch_add(1) == 0) {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [&] { return release; });
    }
    return 1;
  };
  Start();
  engine_.SetWorkEvent(EngineWorker::kMasterCode);
  ASSERT_TRUE(WaitUntil([&] { return runs.load() == 1; }));
  // Two logins while the first load runs.
  engine_.SetWorkEvent(EngineWorker::kMasterCode);
  engine_.SetWorkEvent(EngineWorker::kMasterCode);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(WaitUntil([&] { return runs.load() == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return !engine_.WorkEvent(EngineWorker::kMasterCode)->IsSet(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(runs.load(), 2);
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

TEST_F(WorkerChain, ChartWorkerHoldsBackWhileASimulationRuns) {
  std::atomic<int> charts{0};
  engine_.charts = [&](CURL*) { return ++charts; };
  Start();
  SetSimulationMode(engine_, 1);
  engine_.SetWorkEvent(EngineWorker::kChart);
  ASSERT_TRUE(WaitUntil([&] { return clock_.NowTick() > 2000; }));
  EXPECT_EQ(charts.load(), 0);
  EXPECT_TRUE(engine_.WorkEvent(EngineWorker::kChart)->IsSet());
  SetSimulationMode(engine_, 0);
  ASSERT_TRUE(WaitUntil([&] { return charts.load() == 1; }));
  EXPECT_TRUE(engine_.StopWorkerThreads());
}

}  // namespace

// Stop while a quote pass waits on a broker that does not answer: the transfer is aborted, the
// workers end well inside the stop's wait, and the agents are freed only after that.
TEST(WorkerStop, StopDuringAQuoteTransferAbortsItAndEndsTheWorkers) {
  orv::test::BrokerPeerSetup setup;
  ASSERT_TRUE(setup.Ready());
  FakeEngineWindow window;
  auto engine = std::make_unique<ScriptedEngine>(&window);
  setup.Prepare(*engine);
  setup.peer.SetDelay(orv::test::DbBrokerPeer::kDomesticBalancePath, std::chrono::seconds(30));

  CStockAgentBase* agent = engine->BrokerLogins().GetStockAgent(1, 11, 0, nullptr, L"stop");
  ASSERT_NE(agent, nullptr);
  ASSERT_EQ(agent->Login(nullptr, L"12345678901", L"key", L"secret", nullptr, nullptr, 0), 1);

  std::atomic<int> inTransfer{0};
  std::atomic<int> afterTransfer{0};
  engine->quotePass = [&](CURL* curl, int market) -> DWORD {
    const DWORD start = orv::win::GetTickCount();
    if (market != 1) return start;
    BalanceQueryArgs_s args;
    inTransfer.store(1);
    agent->QueryBalance(curl, 1, 0, 0, args);
    afterTransfer.store(1);
    return engine->IsRunning() ? start : 0;
  };
  ASSERT_EQ(engine->CreateEvents(), 1);
  ASSERT_EQ(engine->StartWorkerThreads(), kEngineWorkerCount);
  engine->Clock().m_signedInUser.store(1);
  engine->Quotes().SetPolling(true);
  engine->SetWorkEvent(EngineWorker::kQuote);
  ASSERT_TRUE(WaitUntil([&] { return inTransfer.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the request is on the wire

  EXPECT_TRUE(engine->StopWorkerThreads()) << "every worker ended within the stop's wait";
  EXPECT_EQ(afterTransfer.load(), 1);
  EXPECT_EQ(engine->RunningWorkerCount(), 0);
  EXPECT_EQ(engine->AbortFlag()->load(), 0) << "cleared once all ended";
  EXPECT_TRUE(engine->StopWorkerThreads()) << "a second stop finds nothing to do";
  engine.reset();  // frees the agents after the workers are gone
}

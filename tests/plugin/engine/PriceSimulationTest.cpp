// The price simulation: the replay of a price log at a third of its gaps (long gaps not
// waited for), its progress report, the change-rate cycle, and that no order reaches the
// loopback broker while the rules fire on simulated prices, nor after the run ends or is
// stopped, even from a sell pass already out; the run's end or a stop puts back the holdings'
// ladder state, the prices and the queue, so real quotes trade as if no simulation had run.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"

#include "platform/stocklib/StockAgentBase.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/RulesFixture.h"

namespace {

using orv::test::DbBrokerPeer;

// An engine whose rule check can stand in for the sell worker: right after a check that
// queued an order it runs the sell pass, as the sell worker would while the run goes on.
class SimulatingEngine : public CPelomarEngine {
 public:
  using CPelomarEngine::CPelomarEngine;
  ~SimulatingEngine() override { StopWorkerThreads(); }
  double CheckStockRules(StockTrade_s* holding, double price, int mayQueue,
                         int* outSell) override {
    const double rate = CPelomarEngine::CheckStockRules(holding, price, mayQueue, outSell);
    checkedPrices.push_back(price);
    if (afterCheck) afterCheck(*this);
    return rate;
  }
  std::vector<double> checkedPrices;
  std::function<void(SimulatingEngine&)> afterCheck;
};

// A price line as the price log holds it.
std::string PriceLine(const char* code, const char* time, double price, double rate = 0) {
  char line[200];
  std::snprintf(line, sizeof line, "1,\"%s\",12345,\"2025-01-06 %s\",%.2f,%.2f,%.2f,%.2f,%.2f\n",
                code, time, price, rate, price - 10, price - 20, price + 20);
  return line;
}

class PriceSimulation : public ::testing::Test {
 protected:
  PriceSimulation() : clock_(1000000), scoped_(clock_), engine_(&window_) {
    engine_.Logs().SetLogFolder(data_.WidePath());
    engine_.CreateEvents();
    engine_.Clock().m_signedInUser.store(1);
  }
  Stock_s* Listed(const wchar_t* code, double price) {
    bool added = false;
    Stock_s* stock =
        GfxAddStockToMap(&engine_.Stocks().Master(), code, kMarketDomestic, 0, 0, &added);
    stock->name = L"종목";
    stock->market_letter = '1';
    stock->cur_price = price;
    return stock;
  }
  StockTrade_s* Holding(Stock_s* stock, double qty, double avg) {
    auto* holding = new StockTrade_s();
    holding->stock = stock;
    std::wcsncpy(holding->code, stock->code, kStockCodeLen);
    holding->quantity = qty;
    holding->avg_price = avg;
    holding->account_index = 1;
    holding->account_no = 1;
    holding->holding_kind = 1;
    engine_.Stocks().Holdings().emplace(holding, 0);
    engine_.Stocks().InsertStockIntoList(&engine_.Stocks().Held(0), stock);
    return holding;
  }
  std::string WriteLog(const std::string& lines) {
    const std::string path = data_.Path() + "prices.csv";
    WriteBytes(path, lines);
    return path;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  FakeEngineWindow window_;
  TempDataFolder data_;
  SimulatingEngine engine_;
};

TEST_F(PriceSimulation, ReplayWaitsAThirdOfEachGapUnderAMinuteAndSkipsLongerOnes) {
  Stock_s* stock = Listed(L"005930", 990);
  // A holding makes the rules look at every replayed price: the last one is kept here.
  Holding(stock, 10, 990);
  SimulatedPrices_s replayed;
  engine_.afterCheck = [&](SimulatingEngine&) {
    replayed = {stock->cur_price, stock->change_rate, stock->open_price, stock->low_price,
                stock->high_price, stock->sim_base_price};
  };
  const std::string path =
      WriteLog(PriceLine("005930", "08:58:00", 900) +  // before the start time: not replayed
               PriceLine("005930", "09:00:00", 1000) + PriceLine("005930", "09:00:03", 1010) +
               PriceLine("999999", "09:00:03", 5) +  // not listed: skipped
               PriceLine("005930", "09:00:09", 1020) +
               PriceLine("005930", "09:01:39", 1030, 2.5));  // 90 s later: no wait
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationReplay, path),
            1);
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 1);
  EXPECT_TRUE(engine_.WorkEvent(EngineWorker::kSimulation)->IsSet());
  const DWORD start = clock_.NowTick();

  engine_.PriceSimulation().RunSimulationStep();

  // 3 s -> 1000 ms, 0 s -> none, 6 s -> 2000 ms, 90 s -> none; then the 100 ms at the end.
  EXPECT_EQ(clock_.NowTick() - start, 3100u);
  EXPECT_DOUBLE_EQ(replayed.cur_price, 1030);
  EXPECT_DOUBLE_EQ(replayed.change_rate, 2.5);
  EXPECT_DOUBLE_EQ(replayed.open_price, 1020);
  EXPECT_DOUBLE_EQ(replayed.low_price, 1010);
  EXPECT_DOUBLE_EQ(replayed.high_price, 1050);
  EXPECT_EQ(stock->changed, 1);
  EXPECT_DOUBLE_EQ(stock->cur_price, 990) << "the real price is back after the run";
  EXPECT_DOUBLE_EQ(engine_.PriceSimulation().SimulationProgress(), 100.0);
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
  EXPECT_FALSE(engine_.PriceSimulation().SimulationBusy());
  EXPECT_TRUE(engine_.PriceSimulation().PriceSeries().Records().empty())
      << "the records are freed after the run";
  // One progress report: the first record more than a second after the last report.
  const auto notices = window_.notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, 3);
  EXPECT_EQ(notices[0].code, 9);
  EXPECT_EQ(notices[0].text, L"SIM[2025-01-06 09:00:09] 80.00%(3/5)");
  EXPECT_EQ(notices[0].value1, 3);
  EXPECT_EQ(notices[0].value2, 5);
}

TEST_F(PriceSimulation, ChangeRatesRepeatInOrderUntilStopped) {
  Stock_s* stock = Listed(L"005930", 1000);
  Holding(stock, 10, 1000);
  WriteBytes(data_.Path() + "rates.csv", "# rates\n1.0,a\n-2.0,b\nx,c\n0.5,d\n");
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationRates,
                                                         data_.Path() + "rates.csv"),
            3);
  engine_.afterCheck = [](SimulatingEngine& e) {
    if (e.checkedPrices.size() == 7) e.PriceSimulation().StopPriceSimulation();
  };
  engine_.PriceSimulation().RunSimulationStep();
  const std::vector<double> expected = {1010, 990, 995, 1005, 985, 990, 1000};
  ASSERT_EQ(engine_.checkedPrices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(engine_.checkedPrices[i], expected[i], 1e-6) << "step " << i;
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
  EXPECT_TRUE(engine_.PriceSimulation().PriceSeries().Rates().empty());
  EXPECT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationRates,
                                                         data_.Path() + "none.csv"),
            0)
      << "no rate read: nothing armed";
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
}

// The rules fire on replayed prices and the sell worker runs its pass, against the loopback
// DB broker: no order reaches it, during the run or after it.
class SimulationOrders : public PriceSimulation {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Ready());
    broker_.Prepare(engine_);
    agent_ = broker_.LoginAgent(engine_);
    ASSERT_NE(agent_, nullptr);
    curl_ = curl_easy_init();
  }
  void TearDown() override {
    if (curl_) curl_easy_cleanup(curl_);
  }
  // No fees, a 20-second time gate, no step hold time.
  void PlainRules(int maxOrdersPerStep) {
    engine_.Options().min_order_gap_ms = 20000;
    engine_.Options().max_orders_per_step = maxOrdersPerStep;
    engine_.Options().step_hold_ms = 0;
    engine_.Options().buy_fee_domestic = 0;
    engine_.Options().sell_fee_domestic = 0;
    engine_.Options().tax_rate = 0;
  }
  orv::test::BrokerPeerSetup broker_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
};

TEST_F(SimulationOrders, NoOrderReachesTheBrokerWhileTheRulesFireOnSimulatedPrices) {
  broker_.peer.SetDomesticBalance({}, {{"A005930", "삼성전자", 10, -1, 10000, 11400}});
  PlainRules(2);
  Stock_s* stock = Listed(L"005930", 10000);
  StockTrade_s* holding = Holding(stock, 10, 10000);
  holding->account = &agent_->m_accountRecord;
  holding->auto_trade = 1;
  int passes = 0;
  std::vector<int> results;
  engine_.afterCheck = [&](SimulatingEngine& e) {
    bool queued;
    {
      orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
      queued = !e.OrderQueue().empty();
    }
    if (!queued) return;
    ++passes;
    results.push_back(e.RunSellPass(curl_));
  };
  // From +14 % down to +10 %: a fall of two steps, a sell decision.
  const std::string path = WriteLog(PriceLine("005930", "09:00:00", 11400) +
                                    PriceLine("005930", "09:00:03", 11000) +
                                    PriceLine("005930", "09:00:30", 11000));
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationReplay, path),
            1);
  engine_.PriceSimulation().RunSimulationStep();

  EXPECT_GE(passes, 1) << "the rules fired on the replayed prices";
  for (int placed : results) EXPECT_EQ(placed, 0);
  int refused = 0;
  for (const std::wstring& line : window_.Logs())
    refused += line.find(L"nErrorCode=-307 / ") != std::wstring::npos ? 1 : 0;
  EXPECT_EQ(refused, passes) << "each pass's order was refused for the simulation";
  EXPECT_TRUE(broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).empty());
  EXPECT_DOUBLE_EQ(holding->quantity, 10);

  // A decision queued as the run ends never goes out afterwards.
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    EXPECT_TRUE(engine_.OrderQueue().empty());
  }
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  EXPECT_TRUE(broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).empty());
}

// The rule state a simulation must leave as it found it.
void ExpectSameRuleState(const StockTrade_s& now, const StockTrade_s& before, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(now.cur_step, before.cur_step);
  EXPECT_EQ(now.prev_step, before.prev_step);
  EXPECT_EQ(now.peak_step, before.peak_step);
  EXPECT_DOUBLE_EQ(now.step_orders, before.step_orders);
  EXPECT_DOUBLE_EQ(now.profit_rate, before.profit_rate);
  EXPECT_EQ(now.sell_signal, before.sell_signal);
  EXPECT_EQ(now.order_count, before.order_count);
  EXPECT_EQ(now.last_sell_tick, before.last_sell_tick);
  EXPECT_DOUBLE_EQ(now.rate_at_last_sell, before.rate_at_last_sell);
  EXPECT_EQ(now.step_change_tick, before.step_change_tick);
  EXPECT_EQ(now.last_result, before.last_result);
}

// Holdings bought at 10,000 won (no fees, default ladder: steps from 5 % every 2 points) whose
// simulated prices climb to +14 % (step 5) and fall back to +10 % (step 3): the rules decide to
// sell on simulated prices.
class SimulationTrace : public SimulationOrders {
 protected:
  void SetUp() override {
    SimulationOrders::SetUp();
    PlainRules(0);
  }
  StockTrade_s* HeldAt(const wchar_t* code, double price) {
    Stock_s* stock = Listed(code, price);
    stock->change_rate = 1.5;
    stock->open_price = 9900;
    stock->low_price = 9800;
    stock->high_price = 10300;
    StockTrade_s* holding = Holding(stock, 10, 10000);
    holding->account = &agent_->m_accountRecord;
    holding->auto_trade = 1;
    holding->order_kind = 2;
    return holding;
  }
  // A real quote: the price polled into the record, then the quote application's rule check.
  void RealQuote(const std::vector<StockTrade_s*>& holdings, double price) {
    for (StockTrade_s* holding : holdings) holding->stock->cur_price = price;
    engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 0);
  }
  std::vector<int> QueueValues() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    std::vector<int> values;
    for (const auto& entry : engine_.OrderQueue()) values.push_back(entry.second);
    return values;
  }
  size_t BrokerOrders() { return broker_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).size(); }
};

TEST_F(SimulationTrace, TheRunsEndPutsBackLadderPricesAndQueueSoARealQuoteTradesAsWithoutIt) {
  StockTrade_s* holding = HeldAt(L"005930", 10000);
  Stock_s* stock = holding->stock;
  RealQuote({holding}, 10200);  // +2 %: below the ladder
  const StockTrade_s before = *holding;
  std::vector<int> queuedDuring;
  int peakDuring = 0;
  engine_.afterCheck = [&](SimulatingEngine&) {
    peakDuring = std::max(peakDuring, holding->peak_step);
    const std::vector<int> values = QueueValues();
    queuedDuring.insert(queuedDuring.end(), values.begin(), values.end());
  };
  const std::string path = WriteLog(PriceLine("005930", "09:00:00", 11400, 14) +
                                    PriceLine("005930", "09:00:03", 11000, 10));
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationReplay, path),
            1);
  engine_.PriceSimulation().RunSimulationStep();
  engine_.afterCheck = nullptr;

  // During the run the rules climbed to step 5 and queued a sale, marked as simulated.
  EXPECT_EQ(peakDuring, 5);
  ASSERT_FALSE(queuedDuring.empty());
  EXPECT_EQ(SimulationOfQueuedOrder(queuedDuring.back()), CPriceSimulation::kSimulationReplay);
  // After it: no mode, no queued order, the real prices and the holding's state as before.
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
  EXPECT_TRUE(QueueValues().empty());
  EXPECT_DOUBLE_EQ(stock->cur_price, 10200);
  EXPECT_DOUBLE_EQ(stock->change_rate, 1.5);
  EXPECT_DOUBLE_EQ(stock->open_price, 9900);
  EXPECT_DOUBLE_EQ(stock->low_price, 9800);
  EXPECT_DOUBLE_EQ(stock->high_price, 10300);
  ExpectSameRuleState(*holding, before, "after the run");

  // The next real quote, +8 %, is a rise from below the ladder: nothing is queued.
  RealQuote({holding}, 10800);
  EXPECT_EQ(holding->peak_step, 2);
  EXPECT_TRUE(QueueValues().empty());
  // The same quote after a real climb to step 5 sells, as a real order.
  RealQuote({holding}, 11400);
  RealQuote({holding}, 10800);
  EXPECT_EQ(QueueValues(), std::vector<int>{kQueuedOrder});
  EXPECT_EQ(BrokerOrders(), 0u);
}

// Five simulated sales are queued and the sell worker takes them all; the user stops the
// simulation while the pass is out, after its first order: none of them reaches the broker.
TEST_F(SimulationTrace, AStopWhileThePassIsOutSendsNoneOfItsSimulatedOrders) {
  const wchar_t* codes[] = {L"005930", L"000660", L"035420", L"051910", L"068270"};
  std::vector<StockTrade_s*> holdings;
  std::string rises, falls;
  for (const wchar_t* code : codes) {
    holdings.push_back(HeldAt(code, 10000));
    rises += PriceLine(WideToUtf8(code).c_str(), "09:00:00", 11400, 14);
    falls += PriceLine(WideToUtf8(code).c_str(), "09:00:03", 11000, 10);
  }
  RealQuote(holdings, 10200);
  std::vector<StockTrade_s> before;
  for (StockTrade_s* holding : holdings) before.push_back(*holding);
  int uploads = 0;
  window_.upload = [&](CURL*, const std::wstring&, int) { ++uploads; };
  int passOrders = -1;
  engine_.afterCheck = [&](SimulatingEngine& e) {
    if (passOrders >= 0 || QueueValues().size() < holdings.size()) return;
    // The first order of the pass stops the simulation, as the user's stop would.
    window_.onSound = [&] {
      window_.onSound = nullptr;
      e.PriceSimulation().StopPriceSimulation();
    };
    passOrders = e.RunSellPass(curl_);
  };
  const std::string path = WriteLog(rises + falls + PriceLine("005930", "09:00:09", 11000, 10));
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationReplay, path),
            1);
  engine_.PriceSimulation().RunSimulationStep();
  engine_.afterCheck = nullptr;

  EXPECT_EQ(passOrders, 0) << "the pass reported orders";
  EXPECT_EQ(BrokerOrders(), 0u);
  EXPECT_EQ(uploads, 0) << "a refused order reached the web server's report";
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
  EXPECT_EQ(window_.sounds.size(), holdings.size()) << "the pass went through all five";
  for (size_t i = 0; i < holdings.size(); ++i)
    ExpectSameRuleState(*holdings[i], before[i], WideToUtf8(codes[i]).c_str());
  // The next real quotes trade as if no simulation had run, and the pass sends nothing.
  RealQuote(holdings, 10800);
  EXPECT_TRUE(QueueValues().empty());
  EXPECT_EQ(engine_.RunSellPass(curl_), 0);
  EXPECT_EQ(BrokerOrders(), 0u);
}

TEST_F(SimulationTrace, AProfitRateRunStoppedByTheUserPutsBackPricesAndBaseAndHoldings) {
  StockTrade_s* holding = HeldAt(L"005930", 10000);
  Stock_s* stock = holding->stock;
  RealQuote({holding}, 10200);
  const StockTrade_s before = *holding;
  const double baseBefore = stock->sim_base_price;
  WriteBytes(data_.Path() + "rates.csv", "14,a\n-4,b\n");
  ASSERT_EQ(engine_.PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationRates,
                                                         data_.Path() + "rates.csv"),
            2);
  bool queued = false;
  engine_.afterCheck = [&](SimulatingEngine& e) {
    if (QueueValues().empty()) return;
    queued = true;
    e.PriceSimulation().StopPriceSimulation();
  };
  engine_.PriceSimulation().RunSimulationStep();
  engine_.afterCheck = nullptr;
  EXPECT_TRUE(queued) << "the rates never made the rules sell";
  EXPECT_EQ(engine_.PriceSimulation().SimulationMode(), 0);
  EXPECT_TRUE(QueueValues().empty());
  EXPECT_DOUBLE_EQ(stock->cur_price, 10200);
  EXPECT_DOUBLE_EQ(stock->change_rate, 1.5);
  EXPECT_DOUBLE_EQ(stock->sim_base_price, baseBefore);
  ExpectSameRuleState(*holding, before, "after the stop");
  EXPECT_EQ(BrokerOrders(), 0u);
}

}  // namespace

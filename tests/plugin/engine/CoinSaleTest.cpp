// The rules' sales of a coin, run as the engine's workers run them against an exchange that
// trades as an exchange does: it executes each market sell at once or some seconds later, lists
// what is left in exact decimals (0.3 less 0.1 is 0.2) and refuses a sale worth less than its
// least order. Every part settles as soon as the account list shows it sold, the next part follows
// within the usual gates, the rules' decision is sold in full and nothing is ordered below the
// exchange's minimum.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::ExchangePeer;

class UpbitPeer : public ExchangePeer {
 public:
  explicit UpbitPeer(const orv::test::TestCa& ca) : ExchangePeer(Kind::kUpbit, ca) {}
};

int CountContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return l.find(part) != std::wstring::npos;
  }));
}

enum class CoinRule {
  kStopLoss,        // a stop-loss of -5 %; the price falls below it
  kTakeProfitHalf,  // a 50 % sell ratio; the price climbs two steps and falls back one
};

struct CoinSaleCase {
  const char* name;
  const char* market;  // "KRW-ABC"
  double held;
  double average;
  double rise;   // the take-profit's top (0 for a stop-loss)
  double price;  // the price the rule sells at
  CoinRule rule;
  int executedAfterSeconds;
  std::vector<std::string> parts;  // the volumes the exchange receives, in order
  double kept;                     // what the account list shows at the end
};

void PrintTo(const CoinSaleCase& c, std::ostream* out) { *out << c.name; }

// An Upbit account holding one coin of the case's market, read by the account step, priced by
// the coin quote pass, sold by the rule check and the sell pass in parts of 500,000 won.
class CoinSaleRun : public ::testing::Test {
 protected:
  CoinSaleRun() : clock_(5000), scoped_(clock_), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
  }
  void TearDown() override {
    if (curl_) curl_easy_cleanup(curl_);
  }

  void Start(const CoinSaleCase& c) {
    ASSERT_TRUE(setup_.Ready());
    market_ = c.market;
    currency_ = market_.substr(market_.find('-') + 1);
    UpbitPeer& peer = setup_.peer;
    peer.AcceptCredentials("key", "secret");
    peer.SetMarkets({{market_, "코인", "Coin"}});
    peer.SetTickers({{market_, c.average}});
    peer.SetAccounts({{"KRW", 1000000, 0, 0, "KRW"}, {currency_, c.held, 0, c.average, "KRW"}});
    peer.SetMinimumOrderWon(5000);
    peer.ExecuteSales(std::chrono::seconds(c.executedAfterSeconds),
                      [this] { return static_cast<int64_t>(clock_.NowTick()); });

    setup_.Prepare(engine_);
    ASSERT_EQ(engine_.CreateEvents(), 1);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    engine_.Clock().PublishLogin(&login_);
    engine_.Clock().PublishRunSetting(&run_);
    engine_.Clock().TimerState().viewUserIndex = 1;
    engine_.Options().coin_on = 1;
    engine_.Options().min_order_gap_ms = 20000;
    engine_.Options().split_sell_amount = 50;
    engine_.Options().split_sell_amount_won = 500000;
    curl_ = curl_easy_init();
    agent_ = engine_.BrokerLogins().GetStockAgent(5, kUpBitBrokerId, 0, nullptr, L"coin");
    ASSERT_NE(agent_, nullptr);
    int code = 0;
    wchar_t error[256]{};
    ASSERT_EQ(agent_->LoginA(nullptr, "coin-account", "key", "secret", &code, error, 256), 1);
    agent_->LoadStockList(curl_, &engine_.Stocks().Master(), kMarketCoin, 'b', 0, 0, nullptr, 0);
    engine_.Quotes().SetPolling(true);
    AccountStep();
    ASSERT_DOUBLE_EQ(Held(), c.held) << "the account step read the coin";
    engine_.RunQuotePass(curl_, kMarketCoin);

    const HoldingKey_s key{static_cast<int32_t>(agent_->m_key), Utf8ToWide(market_), 1};
    CHoldingEdits& edits = engine_.HoldingEditor();
    if (c.rule == CoinRule::kStopLoss) {
      ASSERT_TRUE(edits.ValidateStopLossRate(key, -5, 2213).applied);
      ASSERT_TRUE(edits.SetHoldingAutoTradeCheck(key, true).priced);
    } else {
      ASSERT_TRUE(edits.SetHoldingSellRatioByKey(key, 50, nullptr));
      ASSERT_TRUE(edits.SetHoldingAutoTradeCheck(key, true).priced);
      peer.SetTickerPrice(market_, c.rise);
      WorkerPasses(1);
      ASSERT_TRUE(Parts().empty()) << "a rise sells nothing";
    }
    peer.SetTickerPrice(market_, c.price);
  }

  void AccountStep() {
    int changes = 0;
    engine_.AccountStep(curl_, 0, &changes);
  }
  // `seconds` of the workers, one a second, as the worker chain runs them: the trading tick, the
  // account step whenever its event is set (the tick's periodic wake, the rule check's ask for a
  // settling read), the coin quote pass and the sell pass. Notes the second each part went out.
  void WorkerPasses(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      clock_.Advance(1000);
      engine_.OnTradingTick();
      if (engine_.WorkEvent(EngineWorker::kAccount)->IsSet()) {
        engine_.ResetWorkEvent(EngineWorker::kAccount);
        AccountStep();
      }
      engine_.RunQuotePass(curl_, kMarketCoin);
      const size_t before = Parts().size();
      engine_.RunSellPass(curl_);
      if (Parts().size() > before) {
        sentAt_.push_back(clock_.NowTick());
        if (cutFirst_) setup_.peer.SetOrderWire(orv::test::PeerReply::Wire::kWhole);
        cutFirst_ = false;
      }
    }
  }
  // The volume of every sell the exchange received, as it received it.
  std::vector<std::string> Parts() const {
    std::vector<std::string> parts;
    for (const orv::test::RecordedRequest& r : setup_.peer.RequestsTo(ExchangePeer::kOrdersPath)) {
      const size_t at = r.body.find("\"volume\":");
      if (at == std::string::npos) continue;
      size_t from = at + 9;
      while (from < r.body.size() && (r.body[from] == ' ' || r.body[from] == '"')) ++from;
      size_t to = from;
      while (to < r.body.size() &&
             (std::isdigit(static_cast<unsigned char>(r.body[to])) || r.body[to] == '.'))
        ++to;
      parts.push_back(r.body.substr(from, to - from));
    }
    return parts;
  }
  double Held() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    double held = 0;
    for (const auto& entry : engine_.Stocks().Holdings())
      if (WideToUtf8(entry.first->code) == market_) held += entry.first->quantity;
    return held;
  }
  bool AnyOpenOrder() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return engine_.Orders().AnyOpen();
  }

  // Every sell reply until the first part went out is cut (its outcome unknown to the program).
  void CutFirstOrderReply() {
    setup_.peer.SetOrderWire(orv::test::PeerReply::Wire::kCut);
    cutFirst_ = true;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetupFor<UpbitPeer, kUpBitBrokerId> setup_;
  FakeEngineWindow window_;
  login_info_s login_;
  app_run_setting_s run_;
  CPelomarEngine engine_;
  CStockAgentBase* agent_ = nullptr;
  CURL* curl_ = nullptr;
  std::string market_;
  std::string currency_;
  std::vector<DWORD> sentAt_;
  bool cutFirst_ = false;
};

class CoinSales : public CoinSaleRun, public ::testing::WithParamInterface<CoinSaleCase> {};

// The parts go out one after another, each sized on what the exchange lists once it shows the
// last one sold: no ten-minute wait, no "미체결" line for a sale the exchange executed, the
// rules' decision sold in full (the sell ratio keeps its half) and no order the exchange refuses
// for its minimum.
TEST_P(CoinSales, EachPartSettlesWhenTheExchangeListsItSold) {
  const CoinSaleCase& c = GetParam();
  Start(c);
  ASSERT_FALSE(HasFatalFailure());
  WorkerPasses(240);
  EXPECT_EQ(Parts(), c.parts);
  EXPECT_EQ(setup_.peer.SalesExecuted(), static_cast<int>(c.parts.size()))
      << "every part was accepted";
  EXPECT_NEAR(setup_.peer.Balance(currency_), c.kept, 1e-9);
  EXPECT_NEAR(Held(), c.kept, 1e-9);
  EXPECT_FALSE(AnyOpenOrder());
  const std::vector<std::wstring> logs = window_.Logs();
  EXPECT_EQ(CountContaining(logs, L"미체결"), 0);
  EXPECT_EQ(CountContaining(logs, L"under_min_total"), 0) << "an order below the minimum";
  // Each part follows the last within the time gate (20 s) and the settling read after the
  // exchange executed it.
  const DWORD bound = 20000 + c.executedAfterSeconds * 1000 + 10000 + 5000;
  for (size_t i = 1; i < sentAt_.size(); ++i)
    EXPECT_LE(sentAt_[i] - sentAt_[i - 1], bound) << "part " << i + 1 << " waited";
  // The log lines show a coin's quantity with its decimals.
  EXPECT_EQ(CountContaining(logs, L"주문 0주"), 0);
  EXPECT_GE(CountContaining(logs, Utf8ToWide("▶ 주문 확인 [" + market_ + "] 주문 ")), 1);
}

INSTANTIATE_TEST_SUITE_P(ExchangeExecution, CoinSales,
                         ::testing::Values(CoinSaleCase{"StopLossTenthsAtOnce",
                                                        "KRW-ABC",
                                                        0.3,
                                                        5400000,
                                                        0,
                                                        5000000,
                                                        CoinRule::kStopLoss,
                                                        0,
                                                        {"0.10000000", "0.10000000", "0.10000000"},
                                                        0},
                                           CoinSaleCase{"StopLossTenthsAfter12s",
                                                        "KRW-ABC",
                                                        0.3,
                                                        5400000,
                                                        0,
                                                        5000000,
                                                        CoinRule::kStopLoss,
                                                        12,
                                                        {"0.10000000", "0.10000000", "0.10000000"},
                                                        0},
                                           CoinSaleCase{"StopLossBtcAtOnce",
                                                        "KRW-BTC",
                                                        0.01,
                                                        160000000,
                                                        0,
                                                        150000000,
                                                        CoinRule::kStopLoss,
                                                        0,
                                                        {"0.00333333", "0.00333333", "0.00333334"},
                                                        0},
                                           CoinSaleCase{"StopLossBtcAfter12s",
                                                        "KRW-BTC",
                                                        0.01,
                                                        160000000,
                                                        0,
                                                        150000000,
                                                        CoinRule::kStopLoss,
                                                        12,
                                                        {"0.00333333", "0.00333333", "0.00333334"},
                                                        0},
                                           CoinSaleCase{"StopLossWholeUnitsAtOnce",
                                                        "KRW-XYZ",
                                                        3,
                                                        540000,
                                                        0,
                                                        500000,
                                                        CoinRule::kStopLoss,
                                                        0,
                                                        {"1.00000000", "1.00000000", "1.00000000"},
                                                        0},
                                           CoinSaleCase{"StopLossWholeUnitsAfter12s",
                                                        "KRW-XYZ",
                                                        3,
                                                        540000,
                                                        0,
                                                        500000,
                                                        CoinRule::kStopLoss,
                                                        12,
                                                        {"1.00000000", "1.00000000", "1.00000000"},
                                                        0},
                                           CoinSaleCase{"TakeProfitHalfTenthsAtOnce",
                                                        "KRW-ABC",
                                                        0.3,
                                                        4600000,
                                                        5100000,
                                                        5000000,
                                                        CoinRule::kTakeProfitHalf,
                                                        0,
                                                        {"0.10000000", "0.05000000"},
                                                        0.15},
                                           CoinSaleCase{"TakeProfitHalfTenthsAfter12s",
                                                        "KRW-ABC",
                                                        0.3,
                                                        4600000,
                                                        5100000,
                                                        5000000,
                                                        CoinRule::kTakeProfitHalf,
                                                        12,
                                                        {"0.10000000", "0.05000000"},
                                                        0.15},
                                           CoinSaleCase{"TakeProfitHalfBtcAtOnce",
                                                        "KRW-BTC",
                                                        0.01,
                                                        136000000,
                                                        151000000,
                                                        150000000,
                                                        CoinRule::kTakeProfitHalf,
                                                        0,
                                                        {"0.00333333", "0.00166667"},
                                                        0.005},
                                           CoinSaleCase{"TakeProfitHalfBtcAfter12s",
                                                        "KRW-BTC",
                                                        0.01,
                                                        136000000,
                                                        151000000,
                                                        150000000,
                                                        CoinRule::kTakeProfitHalf,
                                                        12,
                                                        {"0.00333333", "0.00166667"},
                                                        0.005},
                                           CoinSaleCase{"TakeProfitHalfWholeUnitsAtOnce",
                                                        "KRW-XYZ",
                                                        3,
                                                        460000,
                                                        510000,
                                                        500000,
                                                        CoinRule::kTakeProfitHalf,
                                                        0,
                                                        {"1.00000000", "0.50000000"},
                                                        1.5},
                                           CoinSaleCase{"TakeProfitHalfWholeUnitsAfter12s",
                                                        "KRW-XYZ",
                                                        3,
                                                        460000,
                                                        510000,
                                                        500000,
                                                        CoinRule::kTakeProfitHalf,
                                                        12,
                                                        {"1.00000000", "0.50000000"},
                                                        1.5}),
                         [](const ::testing::TestParamInfo<CoinSaleCase>& info) {
                           return std::string(info.param.name);
                         });

// The user sells 1 of 3 coins at the market through the order worker's step; the exchange
// executes it 5 s later. Its lines tell the coins as coins, not as shares, and so does the line of
// a row read back after a restart (its market is stored with it).
TEST_F(CoinSaleRun, ACoinSaleByHandIsLoggedInCoins) {
  Start({"", "KRW-ABC", 3, 5000000, 0, 5000000, CoinRule::kStopLoss, 5, {}, 0});
  ASSERT_FALSE(HasFatalFailure());
  const std::string dataDb = setup_.folder.Path() + "data.db";
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(dataDb), 1);
  UserOrder_s sale;
  sale.market = kMarketCoin;
  sale.code = L"KRW-ABC";
  sale.side = 2;
  sale.quantity = 1;
  sale.priceType = kOrderPriceMarket;
  COrderSender sender(engine_);
  ASSERT_EQ(sender.Place(curl_, sale).outcome, OrderOutcome::kPlaced);
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 [KRW-ABC] 1:"), 1);
  // A restart reads the sale back from the order table.
  engine_.Orders().CloseTable();
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    engine_.Orders().HandSales().clear();
  }
  ASSERT_EQ(engine_.OrderDesk().OpenDataDb(dataDb), 1);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    ASSERT_EQ(engine_.Orders().HandSales().size(), 1u);
    EXPECT_EQ(engine_.Orders().HandSales().begin()->second.market, kMarketCoin);
  }
  WorkerPasses(40);
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 잔고 반영 [KRW-ABC] 1 → 잔고 2"), 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"1주"), 0);
}

// A take-profit's decision outlasts the wait for its first part: the exchange executes each sale
// six minutes after it came in, longer than the step's hold time (five minutes). The hold time
// stands still while the part waits, so the second part follows once the first is listed sold
// and the sell ratio's half is sold: 0.15 kept, not 0.2.
TEST_F(CoinSaleRun, ATakeProfitSellsItsWholeShareThoughItsFirstPartWaitsPastTheStepHoldTime) {
  engine_.Options().step_hold_ms = 300000;
  Start({"", "KRW-ABC", 0.3, 4600000, 5100000, 5000000, CoinRule::kTakeProfitHalf, 360, {}, 0});
  ASSERT_FALSE(HasFatalFailure());
  WorkerPasses(800);
  EXPECT_EQ(Parts(), (std::vector<std::string>{"0.10000000", "0.05000000"}));
  EXPECT_NEAR(setup_.peer.Balance("ABC"), 0.15, 1e-9);
  EXPECT_EQ(CountContaining(window_.Logs(), L"미체결"), 0);
}

// A holding worth less than the exchange's least order (0.0009 at 5,000,000 won: 4,500 won) below
// its stop-loss: nothing is ordered, however many passes follow, and the log says so once.
TEST_F(CoinSaleRun, ARestWorthLessThanTheExchangesLeastOrderIsNeverOrderedAndSaidOnce) {
  Start({"", "KRW-ABC", 0.0009, 5400000, 0, 5000000, CoinRule::kStopLoss, 0, {}, 0});
  ASSERT_FALSE(HasFatalFailure());
  WorkerPasses(120);
  EXPECT_TRUE(setup_.peer.RequestsTo(ExchangePeer::kOrdersPath).empty());
  EXPECT_NEAR(setup_.peer.Balance("ABC"), 0.0009, 1e-12);
  EXPECT_EQ(
      CountContaining(window_.Logs(),
                      L"▶ 최소 주문 금액 미만 [KRW-ABC] 0.0009: 거래소 최소 주문 금액(5000)보다 "
                      L"적어 주문하지 않고 남겨 둡니다"),
      1);
}

// The reply to the first part is cut: its outcome is unknown, and the exchange executes it 25 s
// after it came in. The part holds its coins as a placed one does, so the next is sized on what
// the exchange lists once it shows the first sold: three parts of 0.1, none refused for coins an
// earlier part sold.
TEST_F(CoinSaleRun, APartOfUnknownOutcomeWaitsForTheExchangeAsAPlacedOneDoes) {
  Start({"", "KRW-ABC", 0.3, 5400000, 0, 5000000, CoinRule::kStopLoss, 25, {}, 0});
  ASSERT_FALSE(HasFatalFailure());
  CutFirstOrderReply();
  WorkerPasses(240);
  EXPECT_EQ(Parts(), (std::vector<std::string>{"0.10000000", "0.10000000", "0.10000000"}));
  EXPECT_EQ(setup_.peer.SalesExecuted(), 3) << "every part was accepted";
  EXPECT_NEAR(setup_.peer.Balance("ABC"), 0, 1e-12);
  EXPECT_EQ(
      CountContaining(window_.Logs(), L"▶ 주문 결과 미확인 [KRW-ABC] 0.1: 잔고 확인 전까지 보류"),
      1);
  EXPECT_FALSE(AnyOpenOrder());
}

}  // namespace

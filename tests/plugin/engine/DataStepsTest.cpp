// Master codes, the account and balance passes, quote polling and the held-stock chart pass,
// driven headless against the DB broker peer; and the data these steps share with the window
// thread, driven from two threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/PriceLogLine.h"
#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "tests/peers/KiwoomBrokerPeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"

namespace {

using orv::test::DbBrokerPeer;

int CountContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return l.find(part) != std::wstring::npos;
  }));
}

class DataSteps : public ::testing::Test {
 protected:
  DataSteps() : clock_(5000), scoped_(clock_), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    curl_ = curl_easy_init();
  }
  ~DataSteps() override { curl_easy_cleanup(curl_); }

  // Puts the test signal module in the program's "PlugIn" folder and selects it; answers the
  // program folder (where the module notes its calls).
  std::string LoadAlphaModule() {
    const std::string program = setup_.folder.Path();
    std::filesystem::create_directories(program + "PlugIn");
    std::filesystem::copy_file(std::string(QLX_MODULE_DIR) + "QLX_alpha.so",
                               program + "PlugIn/QLX_alpha.so");
    engine_.SignalModules().SetFolders(setup_.folder.WidePath(), setup_.folder.WidePath());
    engine_.SignalModules().SelectSignalModule(L"alpha");
    return program;
  }
  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    setup_.peer.AcceptCredentials("key", "secret");
    agent_ = engine_.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, L"DB");
    ASSERT_NE(agent_, nullptr);
    ASSERT_EQ(agent_->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
    engine_.Sessions().SetRole(AgentRole::kMarketData, agent_);
    engine_.Sessions().SetRole(AgentRole::kDefaultDomestic, agent_);
  }

  // The broker's Samsung row: `quantity` shares bought at `average`, now at 71000.
  static orv::test::DbHoldingRow SamsungRow(double quantity, double average = 70000) {
    orv::test::DbHoldingRow samsung;
    samsung.code = "A005930";
    samsung.name = "삼성전자";
    samsung.balanceQty = quantity;
    samsung.avgPrice = average;
    samsung.nowPrice = 71000;
    return samsung;
  }
  void SetBalances(double samsungQty, double samsungAvg = 70000,
                   const orv::test::DbDomesticTotals& totals = {}) {
    std::vector<orv::test::DbHoldingRow> domestic;
    if (samsungQty > 0) domestic.push_back(SamsungRow(samsungQty, samsungAvg));
    orv::test::DbHoldingRow hynix;
    hynix.code = "A000660";
    hynix.name = "SK하이닉스";
    hynix.balanceQty = 3;
    hynix.avgPrice = 150000;
    hynix.nowPrice = 160000;
    domestic.push_back(hynix);
    setup_.peer.SetDomesticBalance(totals, domestic);
    orv::test::DbHoldingRow apple;
    apple.code = "AAPL";
    apple.name = "애플";
    apple.ableQty = 2;
    apple.avgPrice = 150;
    apple.nowPrice = 180;
    setup_.peer.SetOverseasBalance({}, {apple});
    setup_.peer.SetDeposit({1000000, 900000, 0, 950000});
  }

  size_t RequestsTo(const char* path) { return setup_.peer.RequestsTo(path).size(); }
  // One balance pass of the signed-in user.
  void BalancePass() {
    uint32_t total = 0;
    engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
  }
  StockTrade_s* Samsung() {
    return engine_.Stocks().FindHoldingByCode(1, 0, 0, nullptr, L"005930", 0);
  }
  // The account keys the AAPL holdings are filed under.
  std::vector<uint32_t> AppleHoldingKeys() {
    std::vector<uint32_t> keys;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (std::wstring(entry.first->code) == L"AAPL" && entry.first->quantity > 0)
        keys.push_back(static_cast<uint32_t>(entry.first->account_no));
    return keys;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  FakeEngineWindow window_;
  ScriptedEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
  CStockAgentBase* agent_ = nullptr;
};

TEST_F(DataSteps, MasterCodesLoadTheDomesticListAndTheThreeOverseasListsOnce) {
  setup_.peer.SetTickerPages(DbBrokerPeer::kDomesticTickerPath,
                             {{{"A005930", "KR7005930003", "1", "삼성전자"},
                               {"A000660", "KR7000660001", "1", "SK하이닉스"}},
                              {{"A035420", "KR7035420009", "1", "NAVER"}}});
  setup_.peer.SetTickerPages(DbBrokerPeer::kOverseasTickerPath,
                             {{{"AAPL", "US0378331005", "", "애플"}, {"MSFT", "", "", "MS"}}});
  // A second DB agent: the overseas lists still load once.
  ASSERT_NE(engine_.BrokerLogins().GetStockAgent(1, 11, 0, nullptr, L"DB2"), nullptr);
  engine_.Options().overseas_on = 1;
  engine_.ViewFlags().m_gridRebuildRequest.store(0);

  EXPECT_EQ(engine_.LoadMasterCodes(curl_, 0, 0), 5);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasTickerPath), 3u);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticTickerPath), 2u) << "two pages, loaded once";
  EXPECT_EQ(engine_.MasterCodes().m_masterCodeCount.load(), 5);
  EXPECT_EQ(engine_.ViewFlags().m_gridRebuildRequest.load(), 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"> Master 코드 수신 (종목수 : 5)"), 1);
  EXPECT_EQ(CountContaining(window_.popups, L"종목 마스터 코드를 표시중"), 1);

  // The same count again: the rebuild is left to the tick, nothing is "shown" here.
  engine_.ViewFlags().m_gridRebuildRequest.store(0);
  EXPECT_EQ(engine_.LoadMasterCodes(curl_, 5, 0), 5);
  EXPECT_EQ(engine_.ViewFlags().m_gridRebuildRequest.load(), 1);
  EXPECT_EQ(CountContaining(window_.popups, L"종목 마스터 코드를 표시중"), 1);

  // Without the overseas switch only the domestic list is asked for.
  engine_.Options().overseas_on = 0;
  EXPECT_EQ(engine_.LoadMasterCodes(curl_, 5, 1), 5);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasTickerPath), 6u);
  EXPECT_EQ(CountContaining(window_.popups, L"종목 마스터 코드를 표시중"), 2) << "forced";
}

// Every domestic broker the user has an agent of loads its own list: the Kiwoom agent beside the
// market-data DB agent asks for both of its lists ("ka10099", markets "0" and "10"); a code the
// DB list brought only gets the Kiwoom agent's slot flag, a code only Kiwoom lists is added.
TEST_F(DataSteps, MasterCodesLoadEachDomesticBrokersOwnList) {
  setup_.peer.SetTickerPages(DbBrokerPeer::kDomesticTickerPath,
                             {{{"A005930", "KR7005930003", "1", "삼성전자"}}});
  orv::test::KiwoomBrokerPeer kiwoom(setup_.ca);
  ASSERT_TRUE(kiwoom.Start());
  kiwoom.AcceptCredentials("key", "secret");
  kiwoom.SetListPages({{{"005930", "삼성전자", "0", 71000}, {"000660", "SK하이닉스", "0", 160000}}});
  CStockAgentBase* second = engine_.BrokerLogins().GetStockAgent(1, 1, 0, nullptr, L"키움");
  ASSERT_NE(second, nullptr);
  second->SetHostUrlA(kiwoom.BaseUrl().c_str());
  ASSERT_EQ(second->LoginA(nullptr, "12345678", "key", "secret", nullptr, nullptr, 0), 1);
  second->m_slotIndex = 2;
  engine_.Sessions().SetRole(AgentRole::kMarketData, agent_);

  EXPECT_EQ(engine_.LoadMasterCodes(curl_, 0, 0), 2);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticTickerPath), 1u);
  std::vector<std::string> lists;
  for (const auto& request : kiwoom.Requests())
    if (request.Header("api-id") == "ka10099") lists.push_back(request.body);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_NE(lists[0].find("\"0\""), std::string::npos) << lists[0];
  EXPECT_NE(lists[1].find("\"10\""), std::string::npos) << lists[1];
  const Stock_s* samsung = engine_.Stocks().FindMasterStock(1, L"005930");
  ASSERT_NE(samsung, nullptr);
  EXPECT_EQ(samsung->slot_flags[2], 1) << "the Kiwoom list named it too";
  const Stock_s* hynix = engine_.Stocks().FindMasterStock(1, L"000660");
  ASSERT_NE(hynix, nullptr) << "only the Kiwoom list carries it";
  EXPECT_EQ(hynix->name, L"SK하이닉스");

  // A failing broker list leaves what the others brought.
  kiwoom.Stop();
  EXPECT_EQ(engine_.LoadMasterCodes(curl_, 2, 1), 2);
}

TEST_F(DataSteps, BalancePassesFillAccountsHoldingsHeldAndPollLists) {
  SetBalances(10);
  engine_.Clock().PublishLogin(nullptr);
  uint32_t total = 99;
  EXPECT_EQ(engine_.QueryAccountsAndBalances(curl_, 1, &total, 1), 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDepositPath), 0u) << "nobody signed in";
  EXPECT_TRUE(window_.popups.empty());

  engine_.Clock().PublishLogin(&login_);
  EXPECT_EQ(engine_.QueryAccountsAndBalances(curl_, 1, &total, 1), 3);
  EXPECT_EQ(total, 3u);
  ASSERT_EQ(engine_.Accounts().size(), 1u);
  EXPECT_DOUBLE_EQ(engine_.Accounts().begin()->second->deposit, 1000000);
  EXPECT_EQ(engine_.Stocks().Holdings().size(), 3u);
  EXPECT_EQ(engine_.Stocks().Held(CStockLists::kHeldDomestic).size(), 2u);
  EXPECT_EQ(engine_.Stocks().Held(CStockLists::kHeldOverseas).size(), 1u);
  EXPECT_EQ(engine_.QuoteList(0).size(), 2u);
  EXPECT_EQ(engine_.QuoteList(1).size(), 1u);
  // The balance callback left the held codes in the master list.
  EXPECT_NE(engine_.Stocks().FindMasterStock(1, L"005930"), nullptr);
  const auto logs = window_.Logs();
  EXPECT_EQ(CountContaining(logs, L"▶ DB증권 잔고 조회  시작 [5000]"), 1);
  EXPECT_EQ(CountContaining(logs, L"▶ DB증권 잔고 [5000] (국내 : 2, 해외 : 1)"), 1);
  EXPECT_EQ(CountContaining(logs, L"09:00:00.000▶ DB증권 : [5000] LTV: 0.000000"), 1);
  EXPECT_EQ(CountContaining(window_.popups, L"tester님, 잔고 조회(종목: 3개) 완료했습니다."), 1);
  EXPECT_EQ(std::count(window_.posted.begin(), window_.posted.end(), WM_REDRAW_GRID), 1);

  // Again: the domestic record is asked again (current market 1), the overseas one is not.
  EXPECT_EQ(engine_.QueryAccountsAndBalances(curl_, 1, &total, 0), 2);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticBalancePath), 2u);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasBalancePath), 1u);
}

TEST_F(DataSteps, AHoldingTheBalanceDropsLeavesTheOrderQueue) {
  SetBalances(10);
  BalancePass();
  StockTrade_s* samsung = Samsung();
  ASSERT_NE(samsung, nullptr);
  engine_.OrderQueue().emplace(samsung, 1);
  SetBalances(0);  // sold: the broker no longer lists it
  BalancePass();
  EXPECT_TRUE(engine_.OrderQueue().empty());
  EXPECT_EQ(Samsung(), nullptr);
}

// The all-stocks close-out switch is kept with the trading options: the holdings a balance
// pass brings take it (those of the first pass after a start too), a holding already held keeps
// the switch its user set on it, and with the switch off a new holding starts without it. The
// summary row's copy names the switch.
// Holdings read from the balance are watched, not traded, until the user starts them; with the
// new-buy switch on, a stock entering the balance after the first pass starts traded.
TEST_F(DataSteps, OnlyAStockBoughtAfterTheFirstPassWithTheNewBuySwitchStartsTraded) {
  const auto autoTrade = [&](const wchar_t* code) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const StockTrade_s* h = engine_.Stocks().FindHoldingByCode(1, 0, 0, nullptr, code, 0);
    return h ? int{h->auto_trade} : -1;
  };
  engine_.AccountPass().m_newHoldingAutoTrade.store(1);
  SetBalances(0);
  BalancePass();
  EXPECT_EQ(autoTrade(L"000660"), 0) << "held at the first pass: not a new buy";

  engine_.AccountPass().m_newHoldingAutoTrade.store(0);
  SetBalances(10);
  BalancePass();
  EXPECT_EQ(autoTrade(L"005930"), 0) << "bought with the switch off";

  // Sold, then bought again with the switch on.
  SetBalances(0);
  BalancePass();
  EXPECT_EQ(autoTrade(L"005930"), -1);
  engine_.AccountPass().m_newHoldingAutoTrade.store(1);
  SetBalances(10);
  BalancePass();
  EXPECT_EQ(autoTrade(L"005930"), 1);
  EXPECT_EQ(autoTrade(L"000660"), 0) << "a holding already held keeps its own switch";
}

TEST_F(DataSteps, NewHoldingsTakeTheAllStocksCloseOutSwitchKeptInTheOptions) {
  const auto holding = [&](const wchar_t* code) {
    return engine_.Stocks().FindHoldingByCode(1, 0, 0, nullptr, code, 0);
  };
  engine_.Options().close_out_before_end = 1;  // as loaded at start-up
  SetBalances(0);
  BalancePass();
  StockTrade_s* hynix = holding(L"000660");
  ASSERT_NE(hynix, nullptr);
  EXPECT_EQ(hynix->close_out_on, 1);
  EXPECT_TRUE(engine_.ViewSnapshots().SnapshotHoldings().closeOutAll);

  // The user unticks it on one holding: later passes leave that.
  HoldingKey_s key;
  key.accountNo = hynix->account_no;
  key.holdingKind = hynix->holding_kind;
  key.code = hynix->code;
  ASSERT_TRUE(engine_.HoldingEditor()
                  .SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kCloseOut, false)
                  .found);
  BalancePass();
  EXPECT_EQ(hynix->close_out_on, 0);

  // Switched off for all stocks, each holding keeping its own: a stock bought now starts off.
  // The whole record is to be saved, even when only the account items were pending.
  engine_.Options().changed = 2;
  engine_.HoldingEditor().SetCloseOutForAll(false, false);
  EXPECT_EQ(engine_.Options().changed, 1);
  SetBalances(10);
  BalancePass();
  ASSERT_NE(Samsung(), nullptr);
  EXPECT_EQ(Samsung()->close_out_on, 0);
  EXPECT_EQ(hynix->close_out_on, 0);
  EXPECT_FALSE(engine_.ViewSnapshots().SnapshotHoldings().closeOutAll);

  // On again for all stocks: a holding that comes back after it was sold takes it.
  engine_.HoldingEditor().SetCloseOutForAll(true, false);
  SetBalances(0);
  BalancePass();
  EXPECT_EQ(Samsung(), nullptr);
  SetBalances(5);
  BalancePass();
  ASSERT_NE(Samsung(), nullptr);
  EXPECT_EQ(Samsung()->close_out_on, 1);
  EXPECT_EQ(hynix->close_out_on, 0);
}

TEST_F(DataSteps, AMovedAveragePriceRebuildsTheSellStepsOnce) {
  SetBalances(10);
  BalancePass();
  StockTrade_s* samsung = Samsung();
  ASSERT_NE(samsung, nullptr);
  samsung->min_take_profit = 4;
  samsung->stairs[2].order_value1 = 3;

  // The same average price: the ladder and its step orders stay.
  BalancePass();
  EXPECT_DOUBLE_EQ(samsung->stairs[2].order_value1, 3);

  // A moved average price rebuilds the ladder from the holding's levels, orders cleared.
  SetBalances(12, 68000);
  BalancePass();
  EXPECT_EQ(samsung->stairs_rebuild, 0);
  EXPECT_DOUBLE_EQ(samsung->stairs[0].threshold, 4);
  EXPECT_FALSE(samsung->stairs_text.empty());
  EXPECT_DOUBLE_EQ(samsung->stairs[2].order_value1, 0);

  // Once: the next pass with that price keeps what the rules put in the steps since.
  samsung->stairs[2].order_value1 = 5;
  BalancePass();
  EXPECT_DOUBLE_EQ(samsung->stairs[2].order_value1, 5);
}

// A holding the balance brings shows the step values it is judged by (the configuration's, as
// the user set them) from the start, not blanks until its first price: a stop-loss of 0 read as
// a stop-loss at break-even. A value the user then gives the holding stays through later passes.
TEST_F(DataSteps, ANewHoldingShowsItsStepValuesBeforeItsFirstPrice) {
  double* steps = engine_.Options().steps;
  steps[0] = -5;
  steps[1] = 8;
  steps[2] = 3;
  steps[4] = 50;
  SetBalances(10);
  BalancePass();
  auto row = [&] {
    for (const HoldingRow_s& r : engine_.ViewSnapshots().SnapshotHoldings().rows)
      if (r.key.code == L"005930") return r;
    ADD_FAILURE() << "no row for 005930";
    return HoldingRow_s{};
  };
  HoldingRow_s shown = row();
  EXPECT_DOUBLE_EQ(shown.stopLossRate, -5);
  EXPECT_DOUBLE_EQ(shown.minTakeProfit, 8);
  EXPECT_DOUBLE_EQ(shown.stepWidth, 3);
  EXPECT_DOUBLE_EQ(shown.sellRatio, 50);

  ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(shown.key, -7, 0).applied);
  BalancePass();
  EXPECT_DOUBLE_EQ(row().stopLossRate, -7);
}

// While the broker is asked (its reply not yet sent), another thread takes the view lock at
// once: the account step holds it only to merge a reply, never across a request.
TEST_F(DataSteps, TheViewLockIsFreeWhileTheAccountStepWaitsForTheBroker) {
  SetBalances(10);
  std::mutex seenLock;
  std::map<std::string, int> freeWhileAsked;
  std::map<std::string, int> heldWhileAsked;
  setup_.peer.Http().OnServed([&](const orv::test::RecordedRequest& request, int) {
    const bool free = engine_.ViewLock().TryLock();
    if (free) engine_.ViewLock().Unlock();
    std::lock_guard<std::mutex> lock(seenLock);
    ++(free ? freeWhileAsked : heldWhileAsked)[request.path];
  });
  uint32_t total = 0;
  EXPECT_EQ(engine_.QueryAccountsAndBalances(curl_, 1, &total, 0), 3);
  setup_.peer.Http().OnServed(nullptr);
  EXPECT_EQ(engine_.Stocks().Holdings().size(), 3u);
  EXPECT_TRUE(heldWhileAsked.empty()) << heldWhileAsked.begin()->first;
  EXPECT_EQ(freeWhileAsked[DbBrokerPeer::kDepositPath], 1);
  EXPECT_EQ(freeWhileAsked[DbBrokerPeer::kDomesticBalancePath], 1);
  EXPECT_EQ(freeWhileAsked[DbBrokerPeer::kOverseasBalancePath], 1);
}

// The account step on its worker, token renewals on the user-interface thread and a reader of
// the holdings under the view lock, all at once (scripts/tsan checks this run for races).
TEST_F(DataSteps, AccountStepsRenewalsAndLockedReadersRunTogether) {
  SetBalances(10);
  setup_.peer.RotateTokens(true);
  std::atomic<bool> stop{false};
  std::atomic<int> refreshes{0};
  std::thread account([&] {
    CURL* curl = curl_easy_init();
    uint32_t total = 0;
    while (!stop) {
      if (engine_.QueryAccountsAndBalances(curl, 1, &total, 0) >= 2) ++refreshes;
    }
    curl_easy_cleanup(curl);
  });
  int renewed = 0;
  double held = 0;
  for (int i = 0; i < 20; ++i) {
    int64_t smallest = 0;
    renewed += engine_.BrokerLogins().RenewBrokerLogins(curl_, &smallest, 1, 1);
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) held += entry.first->quantity;
  }
  while (refreshes.load() < 3) std::this_thread::yield();
  stop = true;
  account.join();
  EXPECT_EQ(renewed, 20);
  EXPECT_GT(held, 0);
  EXPECT_EQ(engine_.Stocks().Holdings().size(), 3u);
  const auto issued = setup_.peer.IssuedTokens();
  EXPECT_EQ(agent_->AccessToken(), issued.back());
  EXPECT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kTokenPath).size(), issued.size());
}

TEST_F(DataSteps, QuotePassPollsLogsAndAppliesPrices) {
  SetBalances(10);
  uint32_t total = 0;
  engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
  orv::test::DbQuote samsung{"005930", "삼성전자", 72000, 71000, 72500, 70500, 71000, 1000, 1.41};
  orv::test::DbQuote hynix{"000660", "SK하이닉스", 165000, 160000, 166000,
                           159000,   160000,       5000,   3.13};
  setup_.peer.SetQuotes({samsung, hynix});

  engine_.Quotes().SetPolling(false);
  EXPECT_EQ(engine_.RunQuotePass(curl_, 1), clock_.NowTick());
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticPricePath), 0u) << "polling off";

  engine_.Quotes().SetPolling(true);
  const DWORD tick = clock_.NowTick();
  EXPECT_EQ(engine_.RunQuotePass(curl_, 1), tick);
  EXPECT_EQ(CountContaining(window_.Logs(),
                            std::to_wstring(tick) + L"\t▶ DB증권 [1] 국내 시세 조회 OK (R=" +
                                Utf8ToWide(agent_->m_pollMessage) + L"/0) : 2 개..."),
            1);
  EXPECT_TRUE(engine_.Quotes().AppliedPending());
  StockTrade_s* held = engine_.Stocks().FindHoldingByCode(1, 0, 0, nullptr, L"005930", 0);
  ASSERT_NE(held, nullptr);
  EXPECT_DOUBLE_EQ(held->valuation, 720000);
  EXPECT_DOUBLE_EQ(held->profit_amount, 720000 - 700000);
  EXPECT_DOUBLE_EQ(engine_.Accounts().begin()->second->total_valuation, 720000 + 3 * 165000)
      << "the overseas holding counts in its own record";

  // One price line per stock, as the price log's writer writes it.
  SYSTEMTIME now;
  orv::win::GetLocalTime(&now);
  const double values[5] = {72000, 1.41, 71000, 70500, 72500};
  const std::string expected = FormatPriceLogLine(1, L"005930", tick, now, values);
  // The log's writer thread writes the pass's lines after the pass.
  WaitWithin(std::chrono::seconds(5), [&] {
    return ReadBytes(engine_.Logs().GetPriceLogPath()).find(expected) != std::string::npos;
  });
  const std::string log = ReadBytes(engine_.Logs().GetPriceLogPath());
  EXPECT_NE(log.find(expected), std::string::npos) << log;

  // An interval not yet passed: no poll. A refused poll logs the error and is asked again.
  EXPECT_EQ(engine_.RunQuotePass(curl_, 1), tick);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticPricePath), 1u);
  clock_.Advance(1000);
  setup_.peer.SetRawReply(DbBrokerPeer::kDomesticPricePath,
                          "{\"rsp_cd\":\"9999\",\"rsp_msg\":\"busy\"}");
  engine_.RunQuotePass(curl_, 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"국내 시세 조회 ERROR"), 1);
  engine_.RunQuotePass(curl_, 1);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticPricePath), 3u) << "polled again at once";

  // Every answered poll adds its line, a refused one its error line only.
  const auto okLines = [&] { return CountContaining(window_.Logs(), L"국내 시세 조회 OK"); };
  const auto pollAgain = [&] {
    clock_.Advance(1000);
    engine_.RunQuotePass(curl_, 1);
  };
  setup_.peer.ClearReply(DbBrokerPeer::kDomesticPricePath);
  const size_t polls = RequestsTo(DbBrokerPeer::kDomesticPricePath);
  const int before = okLines();
  const int errorsBefore = CountContaining(window_.Logs(), L"국내 시세 조회 ERROR");
  struct Step {
    const char* what;
    int quotes;  // 0: the poll is refused
    int newLines;
  };
  const Step steps[] = {{"recovered", 2, 1}, {"same", 2, 1},   {"same again", 2, 1},
                        {"fewer prices", 1, 1}, {"refused", 0, 0}, {"recovered again", 1, 1}};
  int lines = before;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.quotes == 0) {
      setup_.peer.SetRawReply(DbBrokerPeer::kDomesticPricePath,
                              "{\"rsp_cd\":\"9999\",\"rsp_msg\":\"busy\"}");
    } else {
      setup_.peer.ClearReply(DbBrokerPeer::kDomesticPricePath);
      setup_.peer.SetQuotes(step.quotes == 2 ? std::vector<orv::test::DbQuote>{samsung, hynix}
                                             : std::vector<orv::test::DbQuote>{samsung});
    }
    pollAgain();
    lines += step.newLines;
    EXPECT_EQ(okLines(), lines);
  }
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticPricePath), polls + std::size(steps))
      << "every poll went out";
  EXPECT_EQ(CountContaining(window_.Logs(), L"국내 시세 조회 ERROR"), errorsBefore + 1)
      << "every refusal is logged";

  // A poll that got no answer is logged as failed with its reason, never as an answered poll
  // of no prices.
  const int okBefore = okLines();
  setup_.peer.SetRawReply(DbBrokerPeer::kDomesticPricePath, "<html><body>점검 중</body></html>",
                          "text/html");
  pollAgain();
  EXPECT_EQ(okLines(), okBefore);
  EXPECT_EQ(CountContaining(window_.Logs(), L"국내 시세 조회 ERROR (R=unreadable reply/-1) : 0 개"),
            1);
  setup_.peer.ClearReply(DbBrokerPeer::kDomesticPricePath);

  // No coin agent: a coin pass asks nobody.
  EXPECT_EQ(engine_.RunQuotePass(curl_, 9), clock_.NowTick());
}

// A domestic log-in with foreign trading on: the auto-switch makes the night (22:00 to 07:00)
// the overseas market's, and the domestic account's overseas holdings are read again and polled
// through that account's agent, so their stop-losses are watched; by day they are not polled.
TEST_F(DataSteps, AtNightADomesticLogInsOverseasHoldingsArePolledAndTheirStopLossesWatched) {
  SetBalances(10);
  engine_.Options().overseas_on = 1;
  engine_.Options().min_order_gap_ms = 0;
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  engine_.Quotes().SetPolling(true);
  clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 21, 30, 0, 0});
  engine_.OnTradingTick();
  ASSERT_EQ(engine_.Clock().CurrentMarket(), 1);
  BalancePass();
  ASSERT_EQ(RequestsTo(DbBrokerPeer::kOverseasBalancePath), 1u) << "read once at the start";
  StockTrade_s* apple = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
  ASSERT_NE(apple, nullptr);
  setup_.peer.SetQuotes({{"AAPL", "애플", 120, 150, 151, 119, 150, -30, -20}});
  engine_.RunQuotePass(curl_, 1);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasPricePath), 0u) << "polled by day";

  clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
  clock_.Advance(1000);
  engine_.OnTradingTick();
  ASSERT_EQ(engine_.Clock().CurrentMarket(), 2);
  BalancePass();
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasBalancePath), 2u) << "not read again at night";
  apple = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
  ASSERT_NE(apple, nullptr);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    apple->rules_ready = 1;
    apple->stop_loss_rate = -5;
    apple->auto_trade = 1;
  }
  engine_.RunQuotePass(curl_, 2);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kOverseasPricePath), 1u) << "not polled at night";
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_DOUBLE_EQ(apple->stock->cur_price, 120);
  EXPECT_EQ(engine_.OrderQueue().count(apple), 1u) << "the stop-loss at -20% was not queued";
}

// One account logged in both in a domestic slot and in the overseas slot, with foreign trading
// on at night: its overseas shares are read by the overseas agent only, so each is one holding
// (one row, one stop-loss sale), whichever pass reads it; another account's are still read.
TEST_F(DataSteps, AnAccountInADomesticAndTheOverseasSlotHoldsItsOverseasSharesOnce) {
  SetBalances(10);
  engine_.Options().overseas_on = 1;
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  CStockAgentBase* overseas = engine_.BrokerLogins().GetStockAgent(2, 11, 0, nullptr, L"DB-US");
  ASSERT_NE(overseas, nullptr);
  ASSERT_EQ(overseas->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
  auto appleHoldings = [&] {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    int count = 0;
    for (const auto& entry : engine_.Stocks().Holdings())
      if (std::wstring(entry.first->code) == L"AAPL" && entry.first->quantity > 0) ++count;
    return count;
  };
  for (const WORD hour : {21, 22, 23}) {
    SCOPED_TRACE(hour);
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, hour, 30, 0, 0});
    clock_.Advance(1000);
    engine_.OnTradingTick();
    BalancePass();
    EXPECT_EQ(appleHoldings(), 1);
  }

  // A domestic agent of another account still reads its own overseas shares.
  CStockAgentBase* other = engine_.BrokerLogins().GetStockAgent(1, 11, 2, nullptr, L"DB2");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->Login(curl_, L"33334444", L"key", L"secret", nullptr, nullptr, 0), 1);
  BalancePass();
  EXPECT_EQ(appleHoldings(), 2);
}

// One account in a domestic slot and in the overseas slot, the overseas slot's log-in refused:
// its agent kept the account number but holds no token and reads nothing, so the domestic
// agent reads the account's overseas shares (one holding, filed under the domestic agent), by
// day and at night.
TEST_F(DataSteps, AnAccountWhoseOverseasLogInWasRefusedHasItsOverseasSharesReadByItsDomesticAgent) {
  SetBalances(10);
  engine_.Options().overseas_on = 1;
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  CStockAgentBase* overseas = engine_.BrokerLogins().GetStockAgent(2, 11, 0, nullptr, L"DB-US");
  ASSERT_NE(overseas, nullptr);
  ASSERT_NE(overseas->Login(curl_, L"11112222", L"key", L"refused", nullptr, nullptr, 0), 1);
  ASSERT_EQ(overseas->AccountNumber(), "11112222");
  for (const WORD hour : {10, 22, 23}) {
    SCOPED_TRACE(hour);
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, hour, 30, 0, 0});
    clock_.Advance(1000);
    engine_.OnTradingTick();
    BalancePass();
    EXPECT_EQ(AppleHoldingKeys(), std::vector<uint32_t>{agent_->m_key});
  }
}

// One account in a domestic slot and in the overseas slot, at night. While the overseas agent
// waits to retry a failed renewal its shares stay its own; once its log-in is refused outright
// the domestic agent reads them, and once it is logged in again the overseas agent does: each
// time the share is one holding, under the agent that holds the account.
TEST_F(DataSteps, AnAccountsOverseasShareFollowsTheAgentThatHoldsTheAccount) {
  SetBalances(10);
  engine_.Options().overseas_on = 1;
  engine_.Clock().TimerState().overseasAutoSwitch = 1;
  clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
  clock_.Advance(1000);
  engine_.OnTradingTick();
  ASSERT_EQ(engine_.Clock().CurrentMarket(), 2);
  CStockAgentBase* overseas = engine_.BrokerLogins().GetStockAgent(2, 11, 0, nullptr, L"DB-US");
  ASSERT_NE(overseas, nullptr);
  const uint32_t overseasKey = overseas->m_key;
  const struct {
    const char* what;
    const wchar_t* secret;  // the overseas log-in's secret ("secret" is accepted)
    bool retryPending;      // the refusal was a renewal's, to be tried again
    bool overseasReads;
  } steps[] = {{"logged in", L"secret", false, true},
               {"a renewal refused, retried later", L"refused", true, true},
               {"the log-in refused", L"refused", false, false},
               {"logged in again", L"secret", false, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    overseas->Login(curl_, L"11112222", L"key", step.secret, nullptr, nullptr, 0);
    engine_.Sessions().NoteRenewed(overseasKey);
    if (step.retryPending) engine_.Sessions().NoteRenewalFailed(overseasKey, 0);
    BalancePass();
    EXPECT_EQ(AppleHoldingKeys(),
              std::vector<uint32_t>{step.overseasReads ? overseasKey : agent_->m_key});
  }
}

// The same account in the domestic slot and the overseas slot, both logged in: its overseas
// shares are read by the overseas agent. A switch to the US market and back remakes both agents
// and leaves the overseas one without a token, so the domestic agent reads them again: what the
// overseas agent read before is a stale copy, and each share stays one holding.
TEST_F(DataSteps, AfterASwitchToTheUsMarketAndBackAnAccountsOverseasShareIsOneHolding) {
  SetBalances(10);
  const auto setText = [](auto& field, const wchar_t* text) {
    std::wcsncpy(field, text, std::size(field) - 1);
  };
  auto& dom = engine_.Options().domestic;
  dom.broker_id[0] = 11;
  dom.instance[0] = static_cast<uint8_t>(agent_->m_key & 0xFF);
  setText(dom.account[0], L"11112222");
  setText(dom.app_key[0], L"key");
  setText(dom.app_secret[0], L"secret");
  auto& ovs = engine_.Options().overseas;
  ovs.broker_id[0] = 11;
  setText(ovs.name[0], L"해외");
  setText(ovs.account[0], L"11112222");
  setText(ovs.app_key[0], L"key");
  setText(ovs.app_secret[0], L"secret");
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(curl_, 1), 2);
  ASSERT_EQ(ovs.logged_in[0], 1);
  const uint32_t overseasKey = CAgentSessions::MakeKey(2, 11, ovs.instance[0]);
  // The switch frees the agents and makes them again under these keys.
  const uint32_t domesticKey = agent_->m_key;
  BalancePass();
  ASSERT_EQ(AppleHoldingKeys(), std::vector<uint32_t>{overseasKey}) << "read by the overseas agent";

  for (const uint8_t market : {uint8_t{2}, uint8_t{1}}) {
    engine_.Options().trading_market = market;
    ASSERT_EQ(engine_.BrokerLogins().SwitchTradingMarket(curl_), 1) << int{market};
  }
  CStockAgentBase* remade = engine_.Sessions().Find(overseasKey);
  ASSERT_NE(remade, nullptr);
  ASSERT_TRUE(remade->AccessToken().empty()) << "the overseas agent is not logged in again";
  BalancePass();
  EXPECT_EQ(AppleHoldingKeys(), std::vector<uint32_t>{domesticKey})
      << "the domestic agent's read is the one holding";
  BalancePass();
  EXPECT_EQ(AppleHoldingKeys(), std::vector<uint32_t>{domesticKey});
}

// What one AAPL holding is: the agent key it is filed under, its quantity and the settings the
// user gave its row.
struct AppleHolding {
  uint32_t key;
  double quantity;
  bool ticked;
  double stopLoss;
  bool operator==(const AppleHolding& o) const {
    return key == o.key && quantity == o.quantity && ticked == o.ticked && stopLoss == o.stopLoss;
  }
  bool operator<(const AppleHolding& o) const { return key < o.key; }
};

std::ostream& operator<<(std::ostream& out, const AppleHolding& h) {
  return out << "{key " << h.key << ", " << h.quantity << " shares, "
             << (h.ticked ? "ticked" : "unticked") << ", stop-loss " << h.stopLoss << "}";
}

// The user with the overseas auto-switch off (the market is the one he picks in the combo), at
// 22:30, with a DB account in the domestic slot (the fixture's agent) and another one (or the
// same) in the overseas slot, both slots logged in.
class PickedMarket : public DataSteps {
 protected:
  template <size_t N>
  static void SetText(wchar_t (&field)[N], const wchar_t* text) {
    std::wcsncpy(field, text, N - 1);
  }
  // Foreign trading on, the auto-switch off, 22:30; the fixture's agent's account in the first
  // domestic slot.
  void FillDomesticSlotAtNight() {
    engine_.Options().overseas_on = 1;
    engine_.Options().exchange_rate = 1300;
    engine_.Clock().TimerState().overseasAutoSwitch = 0;
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
    auto& dom = engine_.Options().domestic;
    dom.broker_id[0] = 11;
    dom.instance[0] = static_cast<uint8_t>(agent_->m_key & 0xFF);
    SetText(dom.account[0], L"11112222");
    SetText(dom.app_key[0], L"key");
    SetText(dom.app_secret[0], L"secret");
  }
  void LogInBothSlots(const wchar_t* overseasAccount, const wchar_t* overseasKey,
                      const wchar_t* overseasSecret) {
    FillDomesticSlotAtNight();
    auto& ovs = engine_.Options().overseas;
    ovs.broker_id[0] = 11;
    SetText(ovs.name[0], L"해외");
    SetText(ovs.account[0], overseasAccount);
    SetText(ovs.app_key[0], overseasKey);
    SetText(ovs.app_secret[0], overseasSecret);
    ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(curl_, 1), 2);
    ASSERT_EQ(ovs.logged_in[0], 1);
    domesticKey_ = agent_->m_key;
    overseasKey_ = CAgentSessions::MakeKey(2, 11, ovs.instance[0]);
    BalancePass();
  }
  // The user picks `market` in the combo; the tick makes it the current market and the account
  // worker reads the balances.
  void Pick(uint8_t market) {
    ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(curl_, market).changed);
    clock_.Advance(1000);
    engine_.OnTradingTick();
    ASSERT_EQ(engine_.Clock().CurrentMarket(), market);
    BalancePass();
  }
  std::vector<AppleHolding> AppleHoldings() {
    std::vector<AppleHolding> found;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      const StockTrade_s& h = *entry.first;
      if (std::wstring(h.code) == L"AAPL" && h.quantity > 0)
        found.push_back(
            {static_cast<uint32_t>(h.account_no), h.quantity, h.auto_trade != 0, h.stop_loss_rate});
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  HoldingKey_s AppleKey(uint32_t agentKey) { return {static_cast<int32_t>(agentKey), L"AAPL", 1}; }
  // The quantity of each overseas sale of AAPL the broker received.
  std::vector<double> AppleSales() {
    std::vector<double> sales;
    const std::string field = "\"AstkOrdQty\":";
    for (const auto& order : setup_.peer.RequestsTo(DbBrokerPeer::kOverseasOrderPath)) {
      const size_t at = order.body.find(field);
      if (order.body.find("\"AAPL\"") != std::string::npos)
        sales.push_back(at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }

  uint32_t domesticKey_ = 0;
  uint32_t overseasKey_ = 0;
};

orv::test::DbHoldingRow AppleRow(double quantity, double price) {
  orv::test::DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = quantity;
  apple.avgPrice = price;
  apple.nowPrice = price;
  return apple;
}

// One account in both slots. Under US the user types -5 % into AAPL's stop-loss (2 shares at
// $100) and ticks its automatic trading; he picks KR, then US again. Each pick has the other
// agent read the share afresh and the copy read before go: the copy kept takes the row's
// settings, so one AAPL is listed, ticked at -5 %, and a fall to $90 sells its 2 shares once.
TEST_F(PickedMarket, AHoldingTickedUnderUsKeepsItsTickAndStopLossThroughAPickOfKrAndBack) {
  setup_.peer.SetDomesticBalance({}, {});
  setup_.peer.SetOverseasBalance({}, {AppleRow(2, 100)});
  LogInBothSlots(L"11112222", L"key", L"secret");
  Pick(2);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{overseasKey_, 2, false, -100}}));
  ASSERT_TRUE(
      engine_.HoldingEditor().ValidateStopLossRate(AppleKey(overseasKey_), -5, 2213).applied);
  ASSERT_TRUE(
      engine_.HoldingEditor().SetHoldingAutoTradeCheck(AppleKey(overseasKey_), true).priced);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{overseasKey_, 2, true, -5}}));

  Pick(1);
  EXPECT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{domesticKey_, 2, true, -5}}))
      << "read by the domestic agent after the pick of KR";
  Pick(2);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{overseasKey_, 2, true, -5}}))
      << "read by the overseas agent after the pick of US";

  // AAPL falls to $90: the quote pass queues the stop-loss sale and the sell pass sends it.
  setup_.peer.SetQuotes({{"AAPL", "애플", 90, 100, 100, 90, 100, -10, -10}});
  engine_.RunQuotePass(curl_, 2);
  engine_.RunSellPass(curl_);
  ASSERT_EQ(AppleSales(), std::vector<double>{2});
  // The broker sold them; the quotes that follow, still at $90, send no second sale.
  setup_.peer.SetOverseasBalance({}, {});
  for (int round = 0; round < 3; ++round) {
    clock_.Advance(60000);
    BalancePass();
    engine_.RunQuotePass(curl_, 2);
    engine_.RunSellPass(curl_);
  }
  EXPECT_EQ(AppleSales(), std::vector<double>{2}) << "one sale of the 2 shares";
  EXPECT_TRUE(setup_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).empty());
}

// The row's other settings go with it too: with the all-stocks close-out switch on, the user
// turns AAPL's close-out off and its SMS and re-buy on, and sets its take-profit, step width,
// split amount and sell ratio. After the pick of KR and after the pick of US the one AAPL row
// shows each as he set it, and under US its ladder is laid from them (first step at 8 %, the
// next 3 points above).
TEST_F(PickedMarket, EveryRowSettingGoesWithTheHoldingThroughAPickOfKrAndBack) {
  setup_.peer.SetDomesticBalance({}, {});
  setup_.peer.SetOverseasBalance({}, {AppleRow(2, 100)});
  setup_.peer.SetQuotes({{"AAPL", "애플", 100, 100, 100, 100, 100, 0, 0}});
  LogInBothSlots(L"11112222", L"key", L"secret");
  Pick(2);
  CHoldingEdits& edits = engine_.HoldingEditor();
  edits.SetCloseOutForAll(true, true);
  const HoldingKey_s key = AppleKey(overseasKey_);
  ASSERT_TRUE(edits.SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kCloseOut, false).found);
  ASSERT_TRUE(edits.SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kSms, true).found);
  ASSERT_TRUE(edits.SetHoldingSwitch(key, CHoldingEdits::HoldingSwitch::kReBuy, true).found);
  ASSERT_TRUE(edits.ValidateMinTakeProfit(key, 8, 2213).applied);
  ASSERT_TRUE(edits.ValidateStepWidth(key, 3, 2213).applied);
  ASSERT_TRUE(edits.ValidateSplitAmount(key, 800000, 2213).applied);
  ASSERT_TRUE(edits.SetHoldingSellRatioByKey(key, 50, nullptr));

  for (const uint8_t market : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(market == 2 ? "US picked" : "KR picked");
    Pick(market);
    const uint32_t owner = market == 2 ? overseasKey_ : domesticKey_;
    ASSERT_EQ(AppleHoldings().size(), 1u);
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const StockTrade_s* h = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(h->account_no), owner);
    EXPECT_EQ(h->close_out_on, 0);
    EXPECT_EQ(h->sms_on, 1);
    EXPECT_EQ(h->rebuy_on, 1);
    EXPECT_DOUBLE_EQ(h->min_take_profit, 8);
    EXPECT_DOUBLE_EQ(h->step_width, 3);
    EXPECT_DOUBLE_EQ(h->split_amount, 800000);
    EXPECT_DOUBLE_EQ(h->sell_ratio, 50);
  }
  // Back under US, a quote at the same price lays the ladder again; nothing is sold.
  engine_.RunQuotePass(curl_, 2);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const StockTrade_s* h = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->stairs[0].threshold, 8);
    EXPECT_DOUBLE_EQ(h->stairs[1].threshold, 11);
  }
  EXPECT_TRUE(AppleSales().empty());
}

// Two accounts at one broker: 11112222 in the domestic slot holds 1 AAPL, 55556666 in the
// overseas slot holds 3. After each pick one agent is not logged in and reads nothing, the other
// reads its own account's share: neither share is taken for a copy of the other, so both stay
// listed under their own accounts, whichever way the user picks.
TEST_F(PickedMarket, TwoAccountsOfOneBrokerKeepTheirOwnUsSharesThroughEveryPick) {
  setup_.peer.SetDomesticBalance({}, {});
  setup_.peer.SetOverseasBalance({}, {AppleRow(1, 100)});
  setup_.peer.AddAccount("key2", "secret2", "peer-token-2", {}, {AppleRow(3, 120)});
  LogInBothSlots(L"55556666", L"key2", L"secret2");
  const std::vector<AppleHolding> both{{domesticKey_, 1, false, -100},
                                       {overseasKey_, 3, false, -100}};
  ASSERT_EQ(AppleHoldings(), both) << "after the log-in";
  for (const uint8_t market : {uint8_t{2}, uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(market == 2 ? "US picked" : "KR picked");
    Pick(market);
    EXPECT_EQ(AppleHoldings(), both);
  }
}

// The broker trades as a real one does: it executes an accepted overseas sale 12 s after it
// came in (later than the program trusts a balance read to show it) and refuses a sale of more
// than the sellable shares. The account holds 2 AAPL bought at $100, which the user ticks under
// US with a stop-loss of -5 %, and one Samsung share (its domestic quotes reach the rule check
// under KR).
class PickedMarketSale : public PickedMarket {
 protected:
  void SetUp() override {
    PickedMarket::SetUp();
    setup_.peer.TradeOverseasSales(std::chrono::seconds(12),
                                   [this] { return static_cast<int64_t>(clock_.NowTick()); });
    setup_.peer.SetDomesticBalance({}, {SamsungRow(1)});
    setup_.peer.SetOverseasBalance({}, {AppleRow(2, 100)});
    Quote(100);
    engine_.Options().min_order_gap_ms = 20000;
  }
  void Quote(double apple) {
    setup_.peer.SetQuotes({{"AAPL", "애플", apple, 100, 100, apple, 100, apple - 100, apple - 100},
                           {"005930", "삼성전자", 71000, 71000, 71000, 71000, 71000, 0, 0}});
  }
  // The user ticks AAPL, read by the agent of `agentKey`, with a stop-loss of -5 %.
  void TickApple(uint32_t agentKey) {
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(AppleKey(agentKey), -5, 2213).applied);
    ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(AppleKey(agentKey), true).priced);
  }
  // AAPL falls to $90: the quotes and the broker's balance show it.
  void Fall() {
    Quote(90);
    orv::test::DbHoldingRow apple = AppleRow(2, 100);
    apple.nowPrice = 90;
    setup_.peer.SetOverseasBalance({}, {apple});
  }
  // `seconds` of the program's passes, one a second: the account step (whose balance read
  // settles the open orders it can), the quote pass of the current market and the sell pass.
  void Passes(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      clock_.Advance(1000);
      engine_.OnTradingTick();
      int changes = 0;
      engine_.AccountStep(curl_, 0, &changes);
      engine_.RunQuotePass(curl_, engine_.Clock().CurrentMarket());
      engine_.RunSellPass(curl_);
    }
  }
  // The quantity of every AAPL sale the broker received (the peer's record of every order); with
  // `token`, of those sent with that token.
  std::vector<double> AppleOrders(const char* token = nullptr) {
    std::vector<double> sales;
    const std::string field = "\"AstkOrdQty\":";
    for (const auto& order : setup_.peer.OrderRequests()) {
      const size_t at = order.body.find(field);
      if (token && order.Header("Authorization") != std::string("Bearer ") + token) continue;
      if (order.path == DbBrokerPeer::kOverseasOrderPath &&
          order.body.find("\"AAPL\"") != std::string::npos)
        sales.push_back(at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }
  bool AnyOpenOrder() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return engine_.Orders().AnyOpen();
  }
  // Whether the one AAPL holding counts as sold out (the rule check passes it by).
  bool AppleSoldOut() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const StockTrade_s* apple = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
    return apple && apple->sold_out;
  }
};

// The order in which the user picks the markets around the stop-loss sale.
enum class PicksAroundTheSale {
  kNone,                 // US all along
  kKr,                   // KR a second after the sale
  kKrAndBack,            // KR and back to US within four seconds of the sale
  kUsAfterASaleUnderKr,  // the fall just before a pick of KR: the sale goes out under KR, and
                         // the user picks US a second later
};

const char* PickName(PicksAroundTheSale picks) {
  switch (picks) {
    case PicksAroundTheSale::kKr:
      return "Kr";
    case PicksAroundTheSale::kKrAndBack:
      return "KrAndBack";
    case PicksAroundTheSale::kUsAfterASaleUnderKr:
      return "UsAfterASaleUnderKr";
    case PicksAroundTheSale::kNone:
      break;
  }
  return "NoPick";
}

void PrintTo(PicksAroundTheSale picks, std::ostream* out) { *out << PickName(picks); }

class PickedMarketSalePicks : public PickedMarketSale,
                              public ::testing::WithParamInterface<PicksAroundTheSale> {};

// Whichever way the user picks after the stop-loss sale of the 2 shares, that sale is the only
// one over the minute of passes that follows: the copy of the shares each pick has another agent
// read waits for the sale as the copy that sent it does, and the row ends with what the broker
// holds (nothing, once it executed the sale).
TEST_P(PickedMarketSalePicks, TheStopLossSaleGoesOutOnceAndTheRowFollowsTheBroker) {
  const PicksAroundTheSale picks = GetParam();
  LogInBothSlots(L"11112222", L"key", L"secret");
  Pick(2);
  TickApple(overseasKey_);
  Fall();
  if (picks == PicksAroundTheSale::kUsAfterASaleUnderKr) {
    Pick(1);
    ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{domesticKey_, 2, true, -5}}));
  }
  Passes(1);
  ASSERT_EQ(AppleOrders(), std::vector<double>{2}) << "the stop-loss sold";
  switch (picks) {
    case PicksAroundTheSale::kKr:
      Pick(1);
      break;
    case PicksAroundTheSale::kKrAndBack:
      Pick(1);
      Pick(2);
      break;
    case PicksAroundTheSale::kUsAfterASaleUnderKr:
      Pick(2);
      break;
    case PicksAroundTheSale::kNone:
      break;
  }
  EXPECT_TRUE(AppleSoldOut()) << "the copy listed now waits for the sale as the one that sent it";
  Passes(60);
  EXPECT_EQ(AppleOrders(), std::vector<double>{2}) << "one sale of the 2 shares";
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 1);
  EXPECT_TRUE(setup_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).empty());
  EXPECT_TRUE(AppleHoldings().empty()) << "the broker sold them";
  EXPECT_FALSE(AnyOpenOrder()) << "the sale settled";
}

INSTANTIATE_TEST_SUITE_P(EveryPickOrder, PickedMarketSalePicks,
                         ::testing::Values(PicksAroundTheSale::kNone, PicksAroundTheSale::kKr,
                                           PicksAroundTheSale::kKrAndBack,
                                           PicksAroundTheSale::kUsAfterASaleUnderKr),
                         [](const ::testing::TestParamInfo<PicksAroundTheSale>& info) {
                           return std::string(PickName(info.param));
                         });

// A US holding whose sale is open when the user picks KR: the domestic agent that lists it under
// KR reads the account's overseas balance again until the sale settles, so the row holds the
// shares only while the broker does.
TEST_F(PickedMarketSale, AUsHoldingListedUnderKrIsReadAgainUntilItsSaleSettles) {
  LogInBothSlots(L"11112222", L"key", L"secret");
  Pick(2);
  TickApple(overseasKey_);
  Fall();
  Passes(1);
  ASSERT_EQ(AppleOrders(), std::vector<double>{2});
  Pick(1);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{domesticKey_, 2, true, -5}}))
      << "the broker has not executed the sale yet";
  Passes(5);
  EXPECT_EQ(AppleHoldings().size(), 1u) << "still held at the broker";
  EXPECT_TRUE(AnyOpenOrder());
  Passes(10);
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 1);
  EXPECT_TRUE(AppleHoldings().empty()) << "the row still shows the shares the broker sold";
  EXPECT_FALSE(AnyOpenOrder());
  for (const HoldingRow_s& row : engine_.ViewSnapshots().SnapshotHoldings().rows)
    EXPECT_NE(row.key.code, L"AAPL");
}

// An overseas slot that names the DB broker and has no keys of its own logs in with the
// log-in's account and keys under US. The user ticks AAPL with -5 % there; a pick of KR and one
// of US later it is still one ticked holding at -5 %, and the fall sells its 2 shares once.
TEST_F(PickedMarketSale, AnOverseasSlotWithoutKeysKeepsTheTickedHoldingThroughKrAndBack) {
  FillDomesticSlotAtNight();
  auto& ovs = engine_.Options().overseas;
  ovs.broker_id[0] = 11;
  SetText(ovs.name[0], L"해외");
  ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(curl_, 1), 1);
  // The host's log-in signed the domestic slot's account in.
  engine_.Sessions().SetUserLoginAgent(agent_);
  domesticKey_ = agent_->m_key;
  BalancePass();
  Pick(2);
  overseasKey_ = CAgentSessions::MakeKey(2, 11, ovs.instance[0]);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{overseasKey_, 2, false, -100}}));
  TickApple(overseasKey_);

  Pick(1);
  EXPECT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{domesticKey_, 2, true, -5}}))
      << "under KR";
  Pick(2);
  ASSERT_EQ(AppleHoldings(), (std::vector<AppleHolding>{{overseasKey_, 2, true, -5}}))
      << "back under US";
  Fall();
  Passes(60);
  EXPECT_EQ(AppleOrders(), std::vector<double>{2});
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 1);
  EXPECT_TRUE(AppleHoldings().empty());
}

// What one AAPL holding stands for: the account its read named, its quantity, the settings the
// user gave its row and whether it counts as sold.
struct AccountApple {
  std::string account;
  double quantity;
  bool ticked;
  double stopLoss;
  bool sold;
  bool operator==(const AccountApple& o) const {
    return account == o.account && quantity == o.quantity && ticked == o.ticked &&
           stopLoss == o.stopLoss && sold == o.sold;
  }
  bool operator<(const AccountApple& o) const { return account < o.account; }
};

std::ostream& operator<<(std::ostream& out, const AccountApple& h) {
  return out << "{account " << h.account << ", " << h.quantity << " shares, "
             << (h.ticked ? "ticked" : "unticked") << ", stop-loss " << h.stopLoss
             << (h.sold ? ", sold" : "") << "}";
}

// Two accounts of the DB broker: A (11112222, the fixture's keys: AAPL 2 at $100) is the log-in's,
// in the first domestic slot; B (55556666, keys of its own) holds AAPL 3 at $100. The overseas
// slot names the broker and has no keys of its own.
class AnotherAccountsShares : public PickedMarketSale {
 protected:
  static constexpr const char* kTokenA = "peer-token-1";
  static constexpr const char* kTokenB = "peer-token-2";
  static constexpr const char* kAccountA = "11112222";
  static constexpr const char* kAccountB = "55556666";
  void SetUp() override {
    PickedMarketSale::SetUp();
    setup_.peer.AddAccount("key2", "secret2", kTokenB, {}, {AppleRow(3, 100)});
  }
  // Logs the slots in (with B in the second domestic slot when `bInASlot`), signs A in and reads
  // the balances.
  void LogIn(bool bInASlot) {
    FillDomesticSlotAtNight();
    auto& dom = engine_.Options().domestic;
    if (bInASlot) {
      dom.broker_id[1] = 11;
      SetText(dom.account[1], L"55556666");
      SetText(dom.app_key[1], L"key2");
      SetText(dom.app_secret[1], L"secret2");
    }
    auto& ovs = engine_.Options().overseas;
    ovs.broker_id[0] = 11;
    SetText(ovs.name[0], L"해외");
    ASSERT_EQ(engine_.BrokerLogins().LoginBrokerAgents(curl_, 1), bInASlot ? 2 : 1);
    engine_.Sessions().SetUserLoginAgent(agent_);
    domesticKey_ = agent_->m_key;
    BalancePass();
  }
  // The user picks US; the overseas slot's agent is made.
  void PickUs() {
    Pick(2);
    overseasKey_ = CAgentSessions::MakeKey(2, 11, engine_.Options().overseas.instance[0]);
  }
  std::vector<AccountApple> AppleRows() {
    std::vector<AccountApple> found;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      const StockTrade_s& h = *entry.first;
      if (std::wstring(h.code) == L"AAPL")
        found.push_back(
            {h.account_number, h.quantity, h.auto_trade != 0, h.stop_loss_rate, h.sold_out != 0});
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The key of the agent account A's AAPL is filed under (0: none).
  uint32_t KeyOfAccountsApple(const std::string& account) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (std::wstring(entry.first->code) == L"AAPL" && entry.first->account_number == account)
        return static_cast<uint32_t>(entry.first->account_no);
    return 0;
  }
};

// The user's -5 % on A's AAPL never sells B's: at the pick of KR the token service fails A's
// request once and B logs in, and whichever account the keyless overseas slot then logs in with
// under US, each account's AAPL keeps the row the user set up (A ticked at -5 %, B at -30 %).
// AAPL falls to $94: nothing is sold with B's token, and A's 2 shares are sold once, with A's,
// as soon as an agent of A's holds them (under US, or after the next pick of KR).
TEST_F(AnotherAccountsShares, AStopLossSetOnOneAccountsSharesNeverSellsAnothers) {
  LogIn(true);
  const uint32_t bKey = CAgentSessions::MakeKey(1, 11, engine_.Options().domestic.instance[1]);
  PickUs();
  ASSERT_EQ(AppleRows(), (std::vector<AccountApple>{{kAccountA, 2, false, -100, false},
                                                    {kAccountB, 3, false, -100, false}}));
  ASSERT_EQ(KeyOfAccountsApple(kAccountA), overseasKey_);
  TickApple(overseasKey_);
  ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(AppleKey(bKey), -30, 2213).applied);
  ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(AppleKey(bKey), true).priced);
  const std::vector<AccountApple> setUp{{kAccountA, 2, true, -5, false},
                                        {kAccountB, 3, true, -30, false}};
  ASSERT_EQ(AppleRows(), setUp);

  setup_.peer.QueueTokenFaults({DbBrokerPeer::OrderFault::kServerError});
  Pick(1);
  ASSERT_EQ(engine_.Options().domestic.logged_in[0], 0) << "A's log-in failed";
  ASSERT_EQ(engine_.Options().domestic.logged_in[1], 1);
  EXPECT_EQ(AppleRows(), setUp) << "under KR";
  PickUs();
  EXPECT_EQ(AppleRows(), setUp) << "under US again";

  Quote(94);
  orv::test::DbHoldingRow apple = AppleRow(2, 100);
  apple.nowPrice = 94;
  setup_.peer.SetOverseasBalance({}, {apple});
  Passes(30);
  EXPECT_TRUE(AppleOrders(kTokenB).empty()) << "B's shares sold under US";
  Pick(1);
  Passes(30);
  EXPECT_TRUE(AppleOrders(kTokenB).empty()) << "B's shares sold";
  EXPECT_EQ(AppleOrders(), std::vector<double>{2}) << "A's 2 shares, once";
  EXPECT_EQ(AppleOrders(kTokenA), std::vector<double>{2});
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 1);
  EXPECT_EQ(AppleRows(), (std::vector<AccountApple>{{kAccountB, 3, true, -30, false}}));
}

// A's full sale of AAPL is open (the broker has not executed it) when the overseas slot's agent
// logs in with B's keys: the sale and its sold mark stay with A's shares, filed now under A's
// domestic agent, and B's AAPL that agent reads carries neither. The stop-loss the user then
// sets on B's row sells B's 3; A's shares are not sold again while their sale is open.
TEST_F(AnotherAccountsShares, ASaleInFlightStaysWithItsSharesWhenTheirAgentLogsInWithAnother) {
  setup_.peer.TradeOverseasSales(std::chrono::milliseconds(0), nullptr);
  LogIn(false);
  PickUs();
  TickApple(overseasKey_);
  Fall();
  Passes(1);
  ASSERT_EQ(AppleOrders(kTokenA), std::vector<double>{2});

  CStockAgentBase* overseas = engine_.Sessions().Find(overseasKey_);
  ASSERT_NE(overseas, nullptr);
  ASSERT_EQ(overseas->Login(curl_, L"55556666", L"key2", L"secret2", nullptr, nullptr, 0), 1);
  Passes(1);
  // A's row as the sale left it (no agent of A's has read the account since).
  EXPECT_EQ(AppleRows(), (std::vector<AccountApple>{{kAccountA, 0, true, -5, true},
                                                    {kAccountB, 3, false, -100, false}}));
  EXPECT_EQ(KeyOfAccountsApple(kAccountA), domesticKey_);
  EXPECT_EQ(KeyOfAccountsApple(kAccountB), overseasKey_);
  EXPECT_TRUE(AnyOpenOrder());

  TickApple(overseasKey_);
  Passes(2);
  EXPECT_EQ(AppleOrders(kTokenB), std::vector<double>{3}) << "B's own stop-loss";
  EXPECT_EQ(AppleOrders(kTokenA), std::vector<double>{2}) << "A's open sale holds A's shares";
}

// The same, with A's sale past its settle time when the overseas slot's agent logs in with B's
// keys, and no read of A's overseas balance since the sale (the broker answered those requests
// with an error page): A's record still shows what the sale left. The account step that moves it
// to A's domestic agent reads nothing of A's shares, so its settling does not take that record
// for the broker's word: the sale stays open while the broker holds the shares.
TEST_F(AnotherAccountsShares, SharesMovedToTheirAccountsAgentAreNoReadOfTheirSale) {
  setup_.peer.TradeOverseasSales(std::chrono::milliseconds(0), nullptr);
  LogIn(false);
  PickUs();
  TickApple(overseasKey_);
  Fall();
  Passes(1);
  ASSERT_EQ(AppleOrders(kTokenA), std::vector<double>{2});
  setup_.peer.SetRawReply(DbBrokerPeer::kOverseasBalancePath, "<html>500</html>", "text/html");
  Passes(12);
  setup_.peer.ClearReply(DbBrokerPeer::kOverseasBalancePath);
  ASSERT_TRUE(AnyOpenOrder()) << "no read showed the broker's state";

  CStockAgentBase* overseas = engine_.Sessions().Find(overseasKey_);
  ASSERT_NE(overseas, nullptr);
  ASSERT_EQ(overseas->Login(curl_, L"55556666", L"key2", L"secret2", nullptr, nullptr, 0), 1);
  Passes(1);
  ASSERT_EQ(KeyOfAccountsApple(kAccountA), domesticKey_) << "A's shares moved";
  EXPECT_TRUE(AnyOpenOrder()) << "A's sale settled by a step that read nothing of A's shares";
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 주문 확인 [AAPL]"), 0);
}

// What the rules sell the 10 AAPL for, in parts of 3 ($1 = 1,500 won, 500,000 won a part).
enum class LateSaleRule {
  kTakeProfitHalf,  // a 50 % sell ratio; AAPL rises to $110 and falls back to $108
  kStopLoss,        // a stop-loss of -5 %; AAPL falls to $90
};

struct LateExecutionCase {
  const char* name;
  LateSaleRule rule;
  int executedAfterSeconds;   // the broker executes each accepted sale this long after
  std::vector<double> parts;  // the sales the broker receives, in order
  double kept;                // the AAPL the broker lists at the end
};

void PrintTo(const LateExecutionCase& c, std::ostream* out) { *out << c.name; }

// The broker executes each accepted sale some seconds after it accepted it, and its overseas
// balance lists the shares until then. The account holds 10 AAPL bought at $100; the user ticks
// them under US with the rule of the case.
class LateExecutionSteps : public PickedMarketSale {
 protected:
  void Start(LateSaleRule rule, std::chrono::seconds executedAfter) {
    // The workers' events, which the tick and the rule check set for the account step; the
    // tick wakes the account step every 30 s once the view shows the user.
    ASSERT_EQ(engine_.CreateEvents(), 1);
    engine_.Clock().TimerState().viewUserIndex = 1;
    setup_.peer.TradeOverseasSales(executedAfter,
                                   [this] { return static_cast<int64_t>(clock_.NowTick()); });
    setup_.peer.SetOverseasBalance({}, {AppleRow(10, 100)});
    LogInBothSlots(L"11112222", L"key", L"secret");
    engine_.Options().exchange_rate = 1500;
    Pick(2);
    const HoldingKey_s key = AppleKey(overseasKey_);
    if (rule == LateSaleRule::kStopLoss) {
      TickApple(overseasKey_);
      Price(90);
    } else {
      ASSERT_TRUE(engine_.HoldingEditor().SetHoldingSellRatioByKey(key, 50, nullptr));
      ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
      Price(110);
      Passes(1);
      ASSERT_TRUE(AppleOrders().empty()) << "a rise sells nothing";
      Price(108);
    }
  }
  // AAPL at `price` in the quotes and in the broker's balance (before any sale: the balance is
  // set afresh).
  void Price(double price) {
    Quote(price);
    orv::test::DbHoldingRow apple = AppleRow(10, 100);
    apple.nowPrice = price;
    setup_.peer.SetOverseasBalance({}, {apple});
  }
  // `minutes` of passes, half a minute apart.
  void HalfMinutePasses(int minutes) {
    for (int step = 0; step < 2 * minutes; ++step) {
      clock_.Advance(29000);
      WorkerPasses(1);
    }
  }
  // The user sells `quantity` AAPL from the side panel (at the market without a limit), through
  // the order worker's step; the broker accepts it.
  void SellAppleByHand(double quantity, double limit = 0) {
    UserOrder_s sale;
    sale.market = 2;
    sale.code = L"AAPL";
    sale.side = 2;
    sale.quantity = quantity;
    sale.priceType = limit > 0 ? kOrderPriceLimit : kOrderPriceMarket;
    sale.price = limit;
    COrderSender sender(engine_);
    ASSERT_EQ(sender.Place(curl_, sale).outcome, OrderOutcome::kPlaced);
  }
  double AppleListed() {
    double listed = 0;
    for (const AppleHolding& apple : AppleHoldings()) listed += apple.quantity;
    return listed;
  }
  // `seconds` of the workers, one a second, as the worker chain runs them: the trading tick, the
  // account step whenever its event is set (the tick's periodic wake, the rule check's ask for a
  // settling read), the quote pass of the current market and the sell pass.
  void WorkerPasses(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      clock_.Advance(1000);
      engine_.OnTradingTick();
      if (engine_.WorkEvent(EngineWorker::kAccount)->IsSet()) {
        engine_.ResetWorkEvent(EngineWorker::kAccount);
        int changes = 0;
        engine_.AccountStep(curl_, 0, &changes);
      }
      engine_.RunQuotePass(curl_, engine_.Clock().CurrentMarket());
      engine_.RunSellPass(curl_);
    }
  }
};

class LateExecution : public LateExecutionSteps,
                      public ::testing::WithParamInterface<LateExecutionCase> {};

// Each part is sized on the shares no accepted sale has taken, however late the broker executes:
// the sell ratio keeps its 5 shares, the stop-loss sells the 10 with no part refused for want of
// shares.
TEST_P(LateExecution, EachPartSellsSharesNoEarlierPartSold) {
  const LateExecutionCase& c = GetParam();
  Start(c.rule, std::chrono::seconds(c.executedAfterSeconds));
  WorkerPasses(180);
  EXPECT_EQ(AppleOrders(), c.parts);
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), static_cast<int>(c.parts.size()))
      << "every part was accepted";
  EXPECT_DOUBLE_EQ(AppleListed(), c.kept);
  EXPECT_FALSE(AnyOpenOrder());
}

INSTANTIATE_TEST_SUITE_P(
    BrokerDelays, LateExecution,
    ::testing::Values(
        LateExecutionCase{"TakeProfitExecutedAfter1s", LateSaleRule::kTakeProfitHalf, 1, {3, 2}, 5},
        LateExecutionCase{
            "TakeProfitExecutedAfter12s", LateSaleRule::kTakeProfitHalf, 12, {3, 2}, 5},
        LateExecutionCase{
            "TakeProfitExecutedAfter25s", LateSaleRule::kTakeProfitHalf, 25, {3, 2}, 5},
        LateExecutionCase{"StopLossExecutedAfter12s", LateSaleRule::kStopLoss, 12, {3, 3, 3, 1}, 0},
        LateExecutionCase{
            "StopLossExecutedAfter25s", LateSaleRule::kStopLoss, 25, {3, 3, 3, 1}, 0}),
    [](const ::testing::TestParamInfo<LateExecutionCase>& info) {
      return std::string(info.param.name);
    });

// A sale the broker accepts and never executes: its shares count as sold, and the stop-loss sends
// no further part, for ten minutes after the sale, with one line in the log; then the sale is
// taken as not executed, said so in the log, and the stop-loss sells again from what the broker
// lists.
TEST_F(LateExecution, ASaleNeverExecutedHoldsItsSharesTenMinutesThenTheRulesSellAgain) {
  Start(LateSaleRule::kStopLoss, std::chrono::hours(24));
  WorkerPasses(1);
  ASSERT_EQ(AppleOrders(), std::vector<double>{3});
  // Nine and a half minutes of passes, half a minute apart.
  for (int step = 0; step < 19; ++step) {
    clock_.Advance(29000);
    WorkerPasses(1);
  }
  EXPECT_EQ(AppleOrders(), std::vector<double>{3}) << "no part while the sale waits";
  EXPECT_TRUE(AnyOpenOrder());
  EXPECT_DOUBLE_EQ(AppleListed(), 10) << "the row lists what the broker lists";
  EXPECT_EQ(
      CountContaining(window_.Logs(), L"▶ 체결 대기 [AAPL] 주문 3주, 주문 전 10주 → 잔고 10주"), 1);
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 미체결 [AAPL]"), 0);
  WorkerPasses(31);
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 미체결 [AAPL] 주문 3주"), 1);
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 3})) << "the stop-loss sells again";
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 0);
}

// The take-profit's decision (sell half, keep 5) sends a part of 3 the broker accepts and never
// executes. Ten minutes on the part is taken as not executed, but its 3 shares stay out of what
// may be sold: the decision sells its other 2 and no more, however long the broker keeps the
// part.
TEST_F(LateExecution, APartGivenUpKeepsItsSharesOutOfWhatTheDecisionStillSells) {
  Start(LateSaleRule::kTakeProfitHalf, std::chrono::hours(24));
  WorkerPasses(1);
  ASSERT_EQ(AppleOrders(), std::vector<double>{3});
  HalfMinutePasses(12);
  ASSERT_EQ(CountContaining(window_.Logs(), L"▶ 미체결 [AAPL] 주문 3주"), 1);
  WorkerPasses(120);
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 2})) << "the decision sold more than half";
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), 0);
}

// The stop-loss's parts beside a sale the user placed by hand.
struct HandSaleCase {
  const char* name;
  double splitWon;            // the holding's split amount (0: the split base, 500,000 won)
  std::vector<double> parts;  // the rules' sales the broker receives, in order
};

void PrintTo(const HandSaleCase& c, std::ostream* out) { *out << c.name; }

// The user sells 3 of the 10 AAPL from the side panel at a limit of $120, above the market: the
// sale rests at the broker, whose balance lists the 10 until it executes and which refuses a sale
// of more than the 7 others. AAPL has fallen to $90, below the stop-loss of -5 %; the broker
// executes each accepted sale of the market 12 s after it came in.
class HandSaleAtTheBroker : public LateExecutionSteps,
                            public ::testing::WithParamInterface<HandSaleCase> {
 protected:
  void StartWithHandSale(double splitWon) {
    Start(LateSaleRule::kStopLoss, std::chrono::seconds(12));
    if (splitWon > 0) {
      ASSERT_TRUE(engine_.HoldingEditor()
                      .ValidateSplitAmount(AppleKey(overseasKey_), splitWon, 2213)
                      .applied);
    }
    SellAppleByHand(3, 120);
    ASSERT_EQ(setup_.peer.RestingOverseasSales(), 1);
  }
  // Every order the broker received was accepted.
  void ExpectNoneRefused() {
    EXPECT_EQ(setup_.peer.OrdersExecuted(), setup_.peer.OrdersReceived()) << "a sale was refused";
  }
  bool AnyHandSale() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return engine_.Orders().AnyHandSale();
  }
};

// The stop-loss sells the 7 shares the hand sale leaves at once, in its parts, none refused; the
// 3 the hand sale holds are never sold by the rules, past ten minutes too, until a read shows
// the broker executed the hand sale.
TEST_P(HandSaleAtTheBroker, TheRulesSellTheOtherSharesAtOnceAndLeaveItsOwn) {
  const HandSaleCase& c = GetParam();
  StartWithHandSale(c.splitWon);
  WorkerPasses(120);
  std::vector<double> sold{3};
  sold.insert(sold.end(), c.parts.begin(), c.parts.end());
  EXPECT_EQ(AppleOrders(), sold) << "the hand sale, then the stop-loss's parts";
  ExpectNoneRefused();
  EXPECT_EQ(setup_.peer.OverseasSalesExecuted(), static_cast<int>(c.parts.size()));
  EXPECT_DOUBLE_EQ(AppleListed(), 3);
  EXPECT_TRUE(AnyHandSale());

  HalfMinutePasses(12);
  EXPECT_EQ(AppleOrders(), sold) << "the hand sale's 3 shares are never the rules'";
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 미체결 [AAPL]"), 0);
  EXPECT_EQ(setup_.peer.RestingOverseasSales(), 1);

  setup_.peer.ExecuteRestingOverseasSales();
  HalfMinutePasses(1);
  EXPECT_DOUBLE_EQ(AppleListed(), 0);
  EXPECT_FALSE(AnyHandSale());
  EXPECT_FALSE(AnyOpenOrder());
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 잔고 반영 [AAPL] 3주"), 1);
  EXPECT_EQ(AppleOrders(), sold);
}

INSTANTIATE_TEST_SUITE_P(StopLossParts, HandSaleAtTheBroker,
                         ::testing::Values(HandSaleCase{"InOnePart", 2000000, {7}},
                                           HandSaleCase{"InPartsOf3", 0, {3, 3, 1}}),
                         [](const ::testing::TestParamInfo<HandSaleCase>& info) {
                           return std::string(info.param.name);
                         });

// The user withdraws the resting sale at the broker. The balance lists the held shares only, so
// no read shows the withdrawal: the 3 shares stay the hand sale's and the rules send nothing for
// them (none refused). A day after the sale went out (no broker keeps a day's order longer) they
// are released, said so in the log, and the stop-loss sells them.
TEST_F(HandSaleAtTheBroker, AWithdrawnHandSaleHoldsItsSharesUntilItsDayIsOver) {
  StartWithHandSale(2000000);
  WorkerPasses(60);
  ASSERT_EQ(AppleOrders(), (std::vector<double>{3, 7}));
  setup_.peer.WithdrawRestingOverseasSales();
  HalfMinutePasses(15);
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 7}));
  EXPECT_TRUE(AnyHandSale());
  EXPECT_DOUBLE_EQ(AppleListed(), 3);

  // 16 minutes after the sale: half a minute before the day is over, still held.
  clock_.Advance(COrderDesk::kHandSaleRestMs - 17 * 60 * 1000);
  WorkerPasses(30);
  EXPECT_TRUE(AnyHandSale());
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 7}));
  WorkerPasses(90);
  EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 보류 해제 [AAPL] 3주"), 1);
  EXPECT_FALSE(AnyHandSale());
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 7, 3})) << "the stop-loss sells the 3";
  ExpectNoneRefused();
  EXPECT_DOUBLE_EQ(AppleListed(), 0);
}

// The take-profit decides to sell (AAPL rose to $110 and fell back to $108, the step's hold time
// five minutes) just as the user's limit sale of all 10 shares at $120 rests at the broker. The
// user withdraws it; a day later it is released. The decision was not waiting for a sale of its
// own meanwhile: its hold time ran, and a day-old decision sells nothing.
TEST_F(HandSaleAtTheBroker, ASaleByHandOfEveryShareDoesNotStopTheDecisionsHoldTime) {
  engine_.Options().step_hold_ms = 300000;
  Start(LateSaleRule::kTakeProfitHalf, std::chrono::seconds(12));
  SellAppleByHand(10, 120);
  WorkerPasses(60);
  ASSERT_EQ(AppleOrders(), std::vector<double>{10}) << "every share is the hand sale's";
  setup_.peer.WithdrawRestingOverseasSales();
  HalfMinutePasses(2);
  clock_.Advance(COrderDesk::kHandSaleRestMs);
  WorkerPasses(60);
  ASSERT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 보류 해제 [AAPL] 10주"), 1);
  EXPECT_EQ(AppleOrders(), std::vector<double>{10}) << "the day-old decision sold";
  EXPECT_DOUBLE_EQ(AppleListed(), 10);
}

// What an accepted sale holds, whatever read, pick or re-login comes between: the user's sale by
// hand of 3 of 10 shares (none, at the market, executed at once, or at a limit above the market,
// resting) comes at some time around the stop-loss's fall, and something follows it. The
// overseas slot holds the log-in's own keys and no number, so overseas shares are known by their
// keys under US and by the number the domestic slot names under KR. The broker executes each
// accepted sale of the market at once.
enum class Listing {
  kOverseasHeld,     // AAPL under US, $100 falling to $90; the balance lists the held shares
  kDomesticSellable  // 005930 under KR, 150,000 won falling to 135,000; the balance lists the
                     // sellable shares (AbleQty) beside the held ones
};
enum class HandSaleKind { kNone, kMarket, kRestingLimit };
enum class HandSaleWhen {
  kBeforeTheFirstPart,  // 40 s before the fall, with the account step's reads between
  kTwoSecondsAfterIt,   // 2 s after the stop-loss's first part went out
  kReadWithin10s,       // a read begins 6 s after it, and the fall comes before the next read
  kNoReadBeforeTheFall  // the fall comes in the next second
};
enum class AfterTheHandSale {
  kNothing,
  kPickOfKrAndBack,
  kNumberTyped,     // the user types the account's number into the overseas slot (it takes
                    // effect at the slot's next log-in: a pick of KR and back)
  kFirstReadFails,  // the broker's overseas balance fails for the next 12 s
  kRestart,         // the program ends and starts again over the same folder's data.db; the
                    // user logs in, picks the market and ticks the holding as before
};

struct AcceptedSaleRow {
  Listing listing;
  HandSaleKind kind;
  HandSaleWhen when;
  AfterTheHandSale after;
};

std::string AcceptedSaleRowName(const AcceptedSaleRow& row) {
  static const char* const kinds[] = {"NoHandSale", "AtTheMarket", "RestingLimit"};
  static const char* const whens[] = {"BeforeTheFirstPart", "TwoSecondsAfterIt", "ReadWithin10s",
                                      "NoReadBeforeTheFall"};
  static const char* const afters[] = {"Nothing", "PickOfKrAndBack", "NumberTyped",
                                       "FirstReadFails", "Restart"};
  std::string name = row.listing == Listing::kOverseasHeld ? "Overseas" : "Domestic";
  name += kinds[static_cast<int>(row.kind)];
  if (row.kind != HandSaleKind::kNone) name += whens[static_cast<int>(row.when)];
  return name + "Then" + afters[static_cast<int>(row.after)];
}

void PrintTo(const AcceptedSaleRow& row, std::ostream* out) { *out << AcceptedSaleRowName(row); }

// Every row but those that cannot be: without a sale by hand there is no "when"; the domestic
// slot names its number from the start, so nothing is typed there (its pick is of US and back).
std::vector<AcceptedSaleRow> AcceptedSaleRows() {
  std::vector<AcceptedSaleRow> rows;
  for (const Listing listing : {Listing::kOverseasHeld, Listing::kDomesticSellable}) {
    std::vector<AfterTheHandSale> afters{
        AfterTheHandSale::kNothing, AfterTheHandSale::kPickOfKrAndBack,
        AfterTheHandSale::kFirstReadFails, AfterTheHandSale::kRestart};
    if (listing == Listing::kOverseasHeld) afters.push_back(AfterTheHandSale::kNumberTyped);
    for (const AfterTheHandSale after : afters)
      rows.push_back({listing, HandSaleKind::kNone, HandSaleWhen::kBeforeTheFirstPart, after});
    for (const HandSaleKind kind : {HandSaleKind::kMarket, HandSaleKind::kRestingLimit})
      for (const HandSaleWhen when :
           {HandSaleWhen::kBeforeTheFirstPart, HandSaleWhen::kTwoSecondsAfterIt,
            HandSaleWhen::kReadWithin10s, HandSaleWhen::kNoReadBeforeTheFall})
        for (const AfterTheHandSale after : afters) rows.push_back({listing, kind, when, after});
  }
  return rows;
}

class AcceptedSale : public LateExecutionSteps,
                     public ::testing::WithParamInterface<AcceptedSaleRow> {
 protected:
  // AAPL 10 at $100 under US, ticked with -5 %; the balance values them at $90 from the start,
  // the quotes at $100 until the fall.
  void StartUnderUs() {
    ASSERT_EQ(engine_.CreateEvents(), 1);
    engine_.Clock().TimerState().viewUserIndex = 1;
    setup_.peer.TradeOverseasSales(std::chrono::seconds(0),
                                   [this] { return static_cast<int64_t>(clock_.NowTick()); });
    orv::test::DbHoldingRow apple = AppleRow(10, 100);
    apple.nowPrice = 90;
    setup_.peer.SetOverseasBalance({}, {apple});
    LogInBothSlots(L"", L"key", L"secret");
    engine_.Options().exchange_rate = 1500;
    Pick(2);
    TickApple(overseasKey_);
  }
  // 005930 10 bought at 150,000 won under KR on a trading morning, ticked with -5 %; the
  // balance lists them all sellable and values them at 135,000 from the start, the quotes at
  // 150,000 until the fall.
  void StartUnderKr() {
    domestic_ = true;
    ASSERT_EQ(engine_.CreateEvents(), 1);
    engine_.Clock().TimerState().viewUserIndex = 1;
    setup_.peer.RestDomesticLimitSales();
    orv::test::DbHoldingRow samsung = SamsungRow(10, 150000);
    samsung.ableQty = 10;
    samsung.nowPrice = 135000;
    setup_.peer.SetDomesticBalance({}, {samsung});
    setup_.peer.SetOverseasBalance({}, {});
    QuoteSamsung(150000);
    LogInBothSlots(L"", L"key", L"secret");
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 4, 2, 10, 0, 0, 0});
    Pick(1);
    TickSamsung();
  }
  // The user ticks 005930 with a stop-loss of -5 %.
  void TickSamsung() {
    const HoldingKey_s key{static_cast<int32_t>(domesticKey_), L"005930", 1};
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, -5, 2213).applied);
    ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
  }
  void Start(Listing listing) {
    if (listing == Listing::kDomesticSellable) {
      StartUnderKr();
    } else {
      StartUnderUs();
    }
  }
  std::string DataDb() { return setup_.folder.Path() + "data.db"; }
  // The program ends and a new one starts over the same folder: it opens data.db, logs both
  // slots in again, and the user picks the listing's market and ticks the holding as before.
  // The broker keeps what it holds, executes and rests.
  void Restart() {
    const bool domestic = domestic_;
    engine_.~ScriptedEngine();
    new (&engine_) ScriptedEngine(&window_);
    engine_.Clock().PublishLogin(&login_);
    ASSERT_NO_FATAL_FAILURE(DataSteps::SetUp());
    engine_.Options().min_order_gap_ms = 20000;
    ASSERT_EQ(engine_.CreateEvents(), 1);
    engine_.Clock().TimerState().viewUserIndex = 1;
    ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DataDb()), 1);
    ASSERT_NO_FATAL_FAILURE(LogInBothSlots(L"", L"key", L"secret"));
    engine_.Options().exchange_rate = 1500;
    if (!domestic) {
      ASSERT_NO_FATAL_FAILURE(Pick(2));
      ASSERT_NO_FATAL_FAILURE(TickApple(overseasKey_));
      return;
    }
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 4, 2, 10, 0, 0, 0});
    ASSERT_NO_FATAL_FAILURE(Pick(1));
    ASSERT_NO_FATAL_FAILURE(TickSamsung());
  }
  void QuoteSamsung(double price) {
    setup_.peer.SetQuotes({{"AAPL", "애플", 100, 100, 100, 100, 100, 0, 0},
                           {"005930", "삼성전자", price, 150000, 150000, price, 150000,
                            price - 150000, price - 150000}});
  }
  // The stock falls below its stop-loss.
  void Fall() {
    if (domestic_) {
      QuoteSamsung(135000);
    } else {
      Quote(90);
    }
  }
  void SellByHand(HandSaleKind kind) {
    const bool resting = kind == HandSaleKind::kRestingLimit;
    if (!domestic_) {
      SellAppleByHand(3, resting ? 120 : 0);
      return;
    }
    UserOrder_s sale;
    sale.market = 1;
    sale.code = L"005930";
    sale.side = 2;
    sale.quantity = 3;
    sale.priceType = resting ? kOrderPriceLimit : kOrderPriceMarket;
    sale.price = resting ? 160000 : 0;
    COrderSender sender(engine_);
    ASSERT_EQ(sender.Place(curl_, sale).outcome, OrderOutcome::kPlaced);
  }
  // The quantity of every sale of the listing's stock the broker received.
  std::vector<double> Sales() {
    if (!domestic_) return AppleOrders();
    std::vector<double> sales;
    const std::string field = "\"OrdQty\":";
    for (const auto& order : setup_.peer.OrderRequests()) {
      const size_t at = order.body.find(field);
      if (order.path == DbBrokerPeer::kDomesticOrderPath &&
          order.body.find("\"005930\"") != std::string::npos)
        sales.push_back(at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }
  double Listed() {
    if (!domestic_) return AppleListed();
    double listed = 0;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (std::wstring(entry.first->code) == L"005930") listed += entry.first->quantity;
    return listed;
  }
  int RestingSales() {
    return domestic_ ? setup_.peer.RestingDomesticSales() : setup_.peer.RestingOverseasSales();
  }
  void After(AfterTheHandSale after) {
    const uint8_t home = domestic_ ? 1 : 2;
    const char* balance =
        domestic_ ? DbBrokerPeer::kDomesticBalancePath : DbBrokerPeer::kOverseasBalancePath;
    switch (after) {
      case AfterTheHandSale::kNothing:
        break;
      case AfterTheHandSale::kNumberTyped:
        SetText(engine_.Options().overseas.account[0], L"11112222");
        [[fallthrough]];
      case AfterTheHandSale::kPickOfKrAndBack:
        Pick(3 - home);
        Pick(home);
        break;
      case AfterTheHandSale::kFirstReadFails:
        setup_.peer.SetRawReply(balance, "<html>500</html>", "text/html");
        WorkerPasses(1);
        engine_.SetWorkEvent(EngineWorker::kAccount);
        WorkerPasses(11);
        setup_.peer.ClearReply(balance);
        break;
      case AfterTheHandSale::kRestart:
        ASSERT_NO_FATAL_FAILURE(Restart());
        break;
    }
  }
  bool AnyHandSale() {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    return engine_.Orders().AnyHandSale();
  }

  bool domestic_ = false;
};

// Each free share is sold by the stop-loss, none refused for want of shares and none twice; a
// resting sale by hand keeps its 3 shares, and no line says it executed.
TEST_P(AcceptedSale, EachFreeShareIsSoldOnceAndAHandSaleKeepsOnlyItsOwn) {
  const AcceptedSaleRow& row = GetParam();
  Start(row.listing);
  if (row.after == AfterTheHandSale::kRestart) {
    ASSERT_EQ(engine_.OrderDesk().OpenDataDb(DataDb()), 1);
  }
  const bool byHand = row.kind != HandSaleKind::kNone;
  if (!byHand) {
    After(row.after);
    Fall();
  } else {
    switch (row.when) {
      case HandSaleWhen::kBeforeTheFirstPart:
        SellByHand(row.kind);
        After(row.after);
        engine_.SetWorkEvent(EngineWorker::kAccount);
        WorkerPasses(40);
        Fall();
        break;
      case HandSaleWhen::kTwoSecondsAfterIt:
        Fall();
        WorkerPasses(1);
        ASSERT_EQ(Sales(), std::vector<double>{3}) << "the stop-loss's first part";
        clock_.Advance(2000);
        SellByHand(row.kind);
        After(row.after);
        break;
      case HandSaleWhen::kReadWithin10s:
        SellByHand(row.kind);
        clock_.Advance(6000);
        engine_.SetWorkEvent(EngineWorker::kAccount);
        WorkerPasses(1);
        After(row.after);
        Fall();
        break;
      case HandSaleWhen::kNoReadBeforeTheFall:
        SellByHand(row.kind);
        After(row.after);
        Fall();
        break;
    }
  }
  WorkerPasses(240);

  const bool resting = row.kind == HandSaleKind::kRestingLimit;
  const std::vector<double> orders = Sales();
  double ordered = 0;
  for (const double quantity : orders) ordered += quantity;
  EXPECT_DOUBLE_EQ(ordered, 10) << "every share sold once, by hand or by the stop-loss: "
                                << ::testing::PrintToString(orders);
  EXPECT_EQ(setup_.peer.OrdersExecuted(), setup_.peer.OrdersReceived())
      << "a sale was refused: " << ::testing::PrintToString(orders);
  EXPECT_DOUBLE_EQ(Listed(), resting && !domestic_ ? 3 : 0) << "the free shares are all sold";
  EXPECT_EQ(RestingSales(), resting ? 1 : 0);
  // A listing of the held shares shows nothing of a resting sale: the program holds its shares.
  // One of the sellable shares leaves them out itself, and the sale is no longer the program's
  // to hold.
  EXPECT_EQ(AnyHandSale(), resting && !domestic_)
      << "a resting sale keeps its shares; an executed one none";
  if (resting) {
    EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 체결"), 0);
    if (!domestic_) {
      EXPECT_EQ(CountContaining(window_.Logs(), L"▶ 직접 매도 잔고 반영"), 0);
    }
  }
  EXPECT_FALSE(AnyOpenOrder());
}

// No sale by hand: the broker executes each part of 3 25 s after it took it. The user picks KR
// 12 s after the first part and US 4 s later; the copy each pick has another agent read knows the
// account another way (by its number under KR, by its keys under US), and the waiting part
// follows it: no part is taken as executed before the broker lists it sold, and none is refused.
TEST_F(AcceptedSale, APartWaitingThroughAPickIsNotTakenAsExecuted) {
  StartUnderUs();
  setup_.peer.TradeOverseasSales(std::chrono::seconds(25),
                                 [this] { return static_cast<int64_t>(clock_.NowTick()); });
  Quote(90);
  WorkerPasses(1);
  ASSERT_EQ(AppleOrders(), std::vector<double>{3});
  WorkerPasses(11);
  Pick(1);
  WorkerPasses(3);
  Pick(2);
  WorkerPasses(240);
  EXPECT_EQ(AppleOrders(), (std::vector<double>{3, 3, 3, 1}));
  EXPECT_EQ(setup_.peer.OrdersExecuted(), setup_.peer.OrdersReceived()) << "a part was refused";
  EXPECT_EQ(CountContaining(window_.Logs(), L"주문 전 10주 → 잔고 0주"), 0);
  EXPECT_DOUBLE_EQ(AppleListed(), 0);
  EXPECT_FALSE(AnyOpenOrder());
}

INSTANTIATE_TEST_SUITE_P(Listings, AcceptedSale, ::testing::ValuesIn(AcceptedSaleRows()),
                         [](const ::testing::TestParamInfo<AcceptedSaleRow>& info) {
                           return AcceptedSaleRowName(info.param);
                         });

// The user withdraws a resting sale by hand of 3 of the 10 005930 after the stop-loss sold the 7
// others: the listing of the sellable shares, which named none, names the 3 again. They are the
// same holding, ticked with its stop-loss: the stop-loss sells them, once, none refused.
TEST_F(AcceptedSale, SharesAWithdrawnSaleGivesBackKeepTheirRowsSettings) {
  StartUnderKr();
  SellByHand(HandSaleKind::kRestingLimit);
  Fall();
  WorkerPasses(240);
  ASSERT_DOUBLE_EQ(Listed(), 0);
  std::vector<double> sales = Sales();
  ASSERT_DOUBLE_EQ(std::accumulate(sales.begin(), sales.end(), 0.0), 10);

  setup_.peer.WithdrawRestingDomesticSales();
  // Every row of 005930 the passes show keeps the tick and the stop-loss.
  int rows = 0, ticked = 0;
  for (int pass = 0; pass < 30; ++pass) {
    WorkerPasses(1);
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      if (std::wstring(entry.first->code) != L"005930") continue;
      ++rows;
      if (entry.first->auto_trade && entry.first->stop_loss_rate == -5) ++ticked;
    }
  }
  EXPECT_GT(rows, 0);
  EXPECT_EQ(ticked, rows) << "the 3 shares come back without the row's tick and stop-loss";
  WorkerPasses(120);
  sales.push_back(3);
  EXPECT_EQ(Sales(), sales) << "the stop-loss sells the 3 given back, once";
  EXPECT_EQ(setup_.peer.OrdersExecuted(), setup_.peer.OrdersReceived()) << "a sale was refused";
  EXPECT_DOUBLE_EQ(Listed(), 0);
  EXPECT_FALSE(AnyOpenOrder());
}

// Quote passes on their worker write prices into the stock records while a window reads them
// under the view lock: the agent applies a reply's quotes in the engine's merge step, so the
// reader sees each price whole (scripts/tsan checks this run for races).
TEST_F(DataSteps, QuotePassesAndLockedReadersOfThePricesRunTogether) {
  SetBalances(10);
  BalancePass();
  orv::test::DbQuote samsung{"005930", "삼성전자", 72000, 71000, 72500, 70500, 71000, 1000, 1.41};
  setup_.peer.SetQuotes({samsung});
  engine_.Quotes().SetPolling(true);
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread quotes([&] {
    CURL* curl = curl_easy_init();
    while (!stop) {
      engine_.RunQuotePass(curl, 1);
      clock_.Advance(1000);
      ++passes;
    }
    curl_easy_cleanup(curl);
  });
  const Stock_s* stock = Samsung()->stock;
  std::set<double> seen;
  while (passes.load() < 20) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    seen.insert(stock->cur_price);
  }
  stop = true;
  quotes.join();
  for (double price : seen) EXPECT_TRUE(price == 71000 || price == 72000) << price;
  EXPECT_GE(RequestsTo(DbBrokerPeer::kDomesticPricePath), 20u);
  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_DOUBLE_EQ(stock->cur_price, 72000);
}

TEST_F(DataSteps, AHoldingAtQuantityZeroIsSoldOutAndLeftOutOfTheTotals) {
  SetBalances(10);
  BalancePass();
  StockTrade_s* held = Samsung();
  ASSERT_NE(held, nullptr);
  held->quantity = 0;
  int checked = 0;
  engine_.ruleCheck = [&](StockTrade_s*, double, int mayQueue, int*) {
    EXPECT_EQ(mayQueue, 1);
    ++checked;
    return 0.0;
  };
  double buy = 0, day = 0, profit = 0;
  int rows = 0;
  EXPECT_EQ(engine_.QuotePass().ApplyQuotesToHoldings(&buy, &day, &profit, 1, &rows, 1), 3);
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(held->sold_out, 1);
  EXPECT_DOUBLE_EQ(held->valuation, 0);
  EXPECT_DOUBLE_EQ(buy, 3 * 150000 + 2 * 150.0);
  EXPECT_DOUBLE_EQ(engine_.Quotes().TotalValuation(), 3 * 160000 + 2 * 180.0);
}

TEST_F(DataSteps, QuotePassesAskForARowRebuildOnlyWhenTheGridsRowSetChanges) {
  SetBalances(10);
  BalancePass();
  StockTrade_s* held = Samsung();
  ASSERT_NE(held, nullptr);
  auto rebuildsAfterPass = [&] {
    window_.posted.clear();
    engine_.ViewFlags().m_redrawPending.store(0);  // the view's handler ran
    engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
    return std::count(window_.posted.begin(), window_.posted.end(), WM_REDRAW_GRID);
  };
  // Held stocks the grid does not show yet: one rebuild, which hands them to the grid.
  EXPECT_EQ(rebuildsAfterPass(), 1);
  engine_.ViewSnapshots().SnapshotHoldings();
  // Nothing changed since: no rebuild, pass after pass.
  EXPECT_EQ(rebuildsAfterPass(), 0);
  EXPECT_EQ(rebuildsAfterPass(), 0);
  // A holding sold to zero leaves the grid once, then stays out of it without further rebuilds.
  held->quantity = 0;
  EXPECT_EQ(rebuildsAfterPass(), 1);
  engine_.ViewSnapshots().SnapshotHoldings();
  EXPECT_EQ(held->in_grid, 0);
  EXPECT_EQ(rebuildsAfterPass(), 0);
  EXPECT_EQ(rebuildsAfterPass(), 0);
  // Bought again: it comes back into the grid with one rebuild.
  held->quantity = 4;
  held->sold_out = 0;
  EXPECT_EQ(rebuildsAfterPass(), 1);
}

TEST_F(DataSteps, ChartPassAsksTwoCandleKindsPerStockAndTheTrendForDomesticOnes) {
  SetBalances(10);
  uint32_t total = 0;
  engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
  std::vector<orv::test::DbCandle> candles;
  for (int i = 0; i < 12; ++i)
    candles.push_back({"202501" + std::to_string(21 - i), 0, 100, 110, 90, 100.0 + i, 1000});
  setup_.peer.SetCandles(DbBrokerPeer::kDayChartPath, candles);
  setup_.peer.SetCandles(DbBrokerPeer::kMinuteChartPath, candles);

  // No overseas or coin agent: only the two domestic stocks are charted.
  EXPECT_EQ(engine_.QueryHeldStockCharts(curl_), 2);
  EXPECT_EQ(engine_.ChartPass().Requests(), 6);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDayChartPath), 2u);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kMinuteChartPath), 2u);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kInvestorPath), 2u);
  Stock_s* stock = engine_.Stocks().FindMasterStock(1, L"005930");
  ASSERT_NE(stock, nullptr);
  EXPECT_GT(stock->day.env_middle[11], 0.0);
  EXPECT_EQ(clock_.SleptMs(), 4u * agent_->m_chartPause) << "paced by the agent's pause";
  EXPECT_EQ(window_.popups.back(), L"<hide>");

  // With a signal module loaded each charted stock is handed to its buy-signal entry, which
  // sees the stock's pass position and the envelope the chart gave.
  const std::string program = LoadAlphaModule();
  ASSERT_TRUE(engine_.SignalModules().HasBuySignal());
  stock->signal_score = -1;
  EXPECT_EQ(engine_.QueryHeldStockCharts(curl_), 2);
  const std::string calls = ReadBytes(program + "signal_calls.txt");
  size_t asked = 0;
  for (size_t at = calls.find("CalcBuySignal"); at != std::string::npos;
       at = calls.find("CalcBuySignal", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u) << calls;
  EXPECT_NE(stock->signal_score, -1) << "the module's score was not kept";

  // Before any poll list exists the domestic holdings are charted, their investor trend too.
  for (int i = 0; i < 3; ++i) engine_.QuoteList(i).clear();
  const size_t trends = RequestsTo(DbBrokerPeer::kInvestorPath);
  EXPECT_EQ(engine_.QueryHeldStockCharts(curl_), 2);
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kInvestorPath), trends + 2);

  // A stale first-overseas role (its agent is gone) is not asked.
  CStockAgentBase stale(2, '1', 11, 9, 2, 0, 40);
  engine_.Sessions().SetRole(AgentRole::kFirstOverseas, &stale);
  EXPECT_EQ(engine_.HeldCharts().QueryStockListCharts(curl_, 2, &stale, &engine_.QuoteList(1)), 0);
}

}  // namespace

// An agent whose token request failed (a server error) holds no token: until it logs in again
// it sends nothing that needs one, neither the account step's deposit and balance reads nor a
// quote poll, a chart or an order (the broker would answer each with 401); the order is reported
// as not sent. Logged in again, it reads its account as before.
TEST_F(DataSteps, AnAgentWhoseTokenRequestFailedSendsNothingThatNeedsOneUntilItLogsInAgain) {
  SetBalances(10);
  BalancePass();
  ASSERT_NE(Samsung(), nullptr);
  setup_.peer.QueueTokenFaults({DbBrokerPeer::OrderFault::kServerError});
  ASSERT_NE(agent_->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
  ASSERT_TRUE(agent_->AccessToken().empty());

  const size_t from = setup_.peer.Requests().size();
  BalancePass();
  engine_.Quotes().SetPolling(true);
  engine_.RunQuotePass(curl_, 1);
  engine_.QueryHeldStockCharts(curl_);
  char orderNo[50]{};
  int64_t number = 0;
  int result = 0, success = 0, retry = 0;
  wchar_t message[256]{}, resultText[20]{};
  EXPECT_EQ(
      agent_->TradeOrder(curl_, 1, 1, 2, 0, L"005930", 1, 71000, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                         nullptr, orderNo, &number, &result, &success, &retry, message, resultText),
      kAgentOrderNotAvailable);
  const std::vector<orv::test::RecordedRequest> requests = setup_.peer.Requests();
  for (size_t i = from; i < requests.size(); ++i)
    ADD_FAILURE() << requests[i].path << " went out without a token";

  ASSERT_EQ(agent_->Login(curl_, L"11112222", L"key", L"secret", nullptr, nullptr, 0), 1);
  const size_t balances = RequestsTo(DbBrokerPeer::kDomesticBalancePath);
  BalancePass();
  EXPECT_EQ(RequestsTo(DbBrokerPeer::kDomesticBalancePath), balances + 1);
}

TEST_F(DataSteps, TheAccountSummaryCopiesEachAccountAndTheTotals) {
  orv::test::DbDomesticTotals totals;
  totals.eval = 1700000;
  totals.todayBuy = 300000;
  totals.credit = 2000000;
  totals.depositAsset = 3000000;
  totals.cash = -120000;
  totals.todaySell = 50000;
  totals.realized = 7000;
  SetBalances(0, 70000, totals);
  BalancePass();

  AccountSummarySnapshot_s summary = engine_.ViewSnapshots().SnapshotAccountSummary();
  ASSERT_EQ(summary.accounts.size(), 1u);
  const AccountSummaryRow_s& a = summary.accounts[0];
  EXPECT_EQ(a.label, engine_.Accounts().begin()->first);
  EXPECT_EQ(a.brokerId, 11);
  EXPECT_EQ(a.checked, 1);
  EXPECT_EQ(a.errors, 0);
  EXPECT_DOUBLE_EQ(a.holdings, 1) << "the overseas holding belongs to the second record";
  EXPECT_DOUBLE_EQ(a.estimatedDeposit, 1000000);
  EXPECT_DOUBLE_EQ(a.withdrawable, 900000);
  EXPECT_DOUBLE_EQ(a.stockValuation, 1700000);
  EXPECT_DOUBLE_EQ(a.d2Deposit, -120000);
  EXPECT_DOUBLE_EQ(a.receivable, 120000) << "a D+2 deposit below zero is owed";
  EXPECT_DOUBLE_EQ(a.estimatedAssets, 3000000);
  EXPECT_DOUBLE_EQ(a.creditAmount, 2000000);
  EXPECT_DOUBLE_EQ(a.collateralRatio, 150) << "assets against the loan";
  EXPECT_DOUBLE_EQ(a.todayBuy, 300000);
  EXPECT_DOUBLE_EQ(a.todaySell, 50000);
  EXPECT_DOUBLE_EQ(a.todayProfit, 7000);
  EXPECT_DOUBLE_EQ(summary.totals.d2Deposit, -120000);
  EXPECT_DOUBLE_EQ(summary.totals.estimatedAssets, 3000000);
  EXPECT_DOUBLE_EQ(summary.totals.creditLoan, 2000000);
  EXPECT_DOUBLE_EQ(summary.totals.collateralRatio, 150);

  // A refused deposit query counts against the account, with the broker's word, until a read
  // succeeds again; the figures of the last read stay.
  setup_.peer.Refuse(DbBrokerPeer::kDepositPath, "IGW00999", "계좌 조회 불가");
  BalancePass();
  BalancePass();
  summary = engine_.ViewSnapshots().SnapshotAccountSummary();
  ASSERT_EQ(summary.accounts.size(), 1u);
  EXPECT_EQ(summary.accounts[0].errors, 2);
  EXPECT_EQ(summary.accounts[0].checked, 0);
  EXPECT_NE(summary.accounts[0].message.find(L"계좌 조회 불가"), std::wstring::npos)
      << WideToUtf8(summary.accounts[0].message);
  EXPECT_DOUBLE_EQ(summary.accounts[0].estimatedDeposit, 1000000);
  setup_.peer.SetDeposit({1000000, 900000, 0, 950000});
  BalancePass();
  summary = engine_.ViewSnapshots().SnapshotAccountSummary();
  EXPECT_EQ(summary.accounts[0].errors, 0);
  EXPECT_TRUE(summary.accounts[0].message.empty());
}

// The side panel's US chart shows the overseas purchase of the balance: the quote passes that
// follow recompute it from the holdings, they never add to it.
TEST_F(DataSteps, TheUsPurchaseStaysTheBalancesFigureOverQuotePasses) {
  SetBalances(10);
  BalancePass();
  const StockTrade_s* apple = engine_.Stocks().FindHoldingByCode(2, 0, 0, nullptr, L"AAPL", 0);
  const StockTrade_s* samsung = Samsung();
  ASSERT_NE(apple, nullptr);
  ASSERT_NE(samsung, nullptr);
  ASSERT_GT(apple->purchase, 0);
  double domesticPurchase = 0;
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    engine_.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 0, nullptr, 0);
    const AccountSummarySnapshot_s summary = engine_.ViewSnapshots().SnapshotAccountSummary();
    EXPECT_DOUBLE_EQ(summary.totals.usPurchase, apple->purchase);
    if (pass == 1) domesticPurchase = summary.totals.purchase;
    EXPECT_DOUBLE_EQ(summary.totals.purchase, domesticPurchase);
  }
  EXPECT_GE(domesticPurchase, samsung->purchase);
}

// An account whose very first deposit read the broker refuses is listed with the refusal, and
// offered for orders once a read answers.
TEST_F(DataSteps, AnAccountRefusedFromItsFirstReadIsListedWithTheRefusal) {
  SetBalances(10);
  setup_.peer.Refuse(DbBrokerPeer::kDepositPath, "IGW00999", "계좌 조회 불가");
  BalancePass();
  AccountSummarySnapshot_s summary = engine_.ViewSnapshots().SnapshotAccountSummary();
  ASSERT_EQ(summary.accounts.size(), 1u);
  EXPECT_EQ(summary.accounts[0].label, std::wstring(agent_->m_label));
  EXPECT_EQ(summary.accounts[0].brokerId, 11);
  EXPECT_EQ(summary.accounts[0].errors, 1);
  EXPECT_EQ(summary.accounts[0].checked, 0);
  EXPECT_EQ(summary.accounts[0].read, 0);
  EXPECT_NE(summary.accounts[0].message.find(L"계좌 조회 불가"), std::wstring::npos);
  EXPECT_TRUE(engine_.ViewSnapshots().AccountLabelList().empty()) << "no order goes to it yet";

  setup_.peer.SetDeposit({1000000, 900000, 0, 950000});
  BalancePass();
  summary = engine_.ViewSnapshots().SnapshotAccountSummary();
  ASSERT_EQ(summary.accounts.size(), 1u);
  EXPECT_EQ(summary.accounts[0].read, 1);
  EXPECT_EQ(summary.accounts[0].errors, 0);
  EXPECT_DOUBLE_EQ(summary.accounts[0].estimatedDeposit, 1000000);
  EXPECT_EQ(engine_.ViewSnapshots().AccountLabelList(),
            std::vector<std::wstring>{summary.accounts[0].label});
}

TEST_F(DataSteps, AnAccountPassHandsTheSummaryOverOnTheNextTick) {
  SetBalances(10);
  const int before = window_.accountSummaries.load();
  int changes = 0;
  engine_.AccountStep(curl_, 1, &changes);
  EXPECT_EQ(window_.accountSummaries.load(), before) << "the tick hands it over, not the worker";
  engine_.OnTradingTick();
  EXPECT_EQ(window_.accountSummaries.load(), before + 1);
  engine_.OnTradingTick();
  EXPECT_EQ(window_.accountSummaries.load(), before + 1) << "handed over once per pass";
}

// Data the workers share with the window thread and with each other, each driven from two
// threads at once (scripts/tsan runs these under ThreadSanitizer): the trading configuration
// replaced whole while the account, auto-buy and order steps read it; the chart pass merging
// the stocks' candles and envelope lines while the chart snapshot and the auto-buy pass read
// them; and user orders looking their account up while the account worker changes the map.

namespace {
// Two whole configurations that differ in every value the steps below read.
std::unique_ptr<stock_option_s> SharedConfig(bool first) {
  auto o = std::make_unique<stock_option_s>();
  o->per_order_limit = first ? 500000.0 : 300000.0;
  o->split_sell_amount_won = first ? 500000.0 : 300000.0;
  o->sell_fee_domestic = first ? 0.015 : 0.03;
  o->env_day_period = first ? 5 : 20;
  o->env_day_width = first ? 5.0 : 2.0;
  o->env_minute_period = first ? 5 : 20;
  o->env_minute_width = first ? 0.8 : 1.5;
  o->min_order_gap_ms = first ? 20000 : 30000;
  o->step_margin = first ? 0.5 : 0.7;
  o->rule_byte = first ? 3 : 4;
  return o;
}

// Thirty day and minute candles, the newest (close 100) first.
void ServeCandles(DbBrokerPeer& peer) {
  std::vector<orv::test::DbCandle> candles;
  for (int i = 0; i < 30; ++i)
    candles.push_back({"2025" + std::to_string(1230 - i), 0, 100, 110, 90, 100.0 + i, 1000});
  peer.SetCandles(DbBrokerPeer::kDayChartPath, candles);
  peer.SetCandles(DbBrokerPeer::kMinuteChartPath, candles);
}
}  // namespace

TEST_F(DataSteps, AReplacedConfigurationReachesTheWorkersWholeAndKeepsTheEnginesOwnFields) {
  SetBalances(10);
  BalancePass();
  Stock_s* stock = engine_.Stocks().FindMasterStock(1, L"005930");
  ASSERT_NE(stock, nullptr);
  const auto first = SharedConfig(true);
  const auto second = SharedConfig(false);
  engine_.Config().ReplaceOptions(*first);
  {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    engine_.Options().domestic.logged_in[0] = 1;
    engine_.Options().domestic.instance[0] = 2;
  }

  // The workers' readers: the auto-buy pass's signal settings and a user order cut to the
  // per-order limit, each seeing one configuration or the other, never a mix.
  std::atomic<int> reads{0};
  std::set<std::pair<int, double>> signalSeen;
  std::set<double> cutsSeen;
  std::thread worker([&] {
    CURL* curl = curl_easy_init();
    while (reads.load() < 20) {
      const SignalOptions_s signal = engine_.AutoBuyPass().SignalOptions();
      signalSeen.insert({signal.env_day_period, signal.env_day_width});
      double cut = 0;
      TradeOrderResult_s result;
      engine_.OrderDesk().PlaceUserOrder(curl, 1, nullptr, stock, &cut, 1, 1, 1, kOrderPriceMarket,
                                         100000, 10, 0, &result, nullptr);
      cutsSeen.insert(std::round(cut * 1000) / 1000);
      uint32_t total = 0;
      engine_.QueryAccountsAndBalances(curl, 1, &total, 0);
      ++reads;
    }
    curl_easy_cleanup(curl);
  });
  // The window thread: the settings dialog's saves, one after the other, while the worker reads.
  for (int i = 0; reads.load() < 20; ++i) engine_.Config().ReplaceOptions(i % 2 ? *first : *second);
  worker.join();
  engine_.Config().ReplaceOptions(*first);

  for (const auto& seen : signalSeen)
    EXPECT_TRUE(seen == std::make_pair(5, 5.0) || seen == std::make_pair(20, 2.0))
        << seen.first << "/" << seen.second;
  for (double cut : cutsSeen) EXPECT_TRUE(cut == 5.0 || cut == 7.0) << cut;
  const stock_option_s& live = engine_.Options();
  EXPECT_DOUBLE_EQ(live.per_order_limit, 500000.0);
  EXPECT_EQ(live.domestic.logged_in[0], 1);
  EXPECT_EQ(live.domestic.instance[0], 2);
  // The balance reads noted the rule byte of the configuration they read in the rule part.
  const int applied = engine_.Rules().AppliedRuleByte();
  EXPECT_TRUE(applied == 3 || applied == 4) << applied;
}

TEST_F(DataSteps, TheChartPassMergesUnderTheLockWhileSnapshotsAndAutoBuyRead) {
  SetBalances(10);
  ServeCandles(setup_.peer);
  BalancePass();
  ASSERT_FALSE(engine_.QuoteList(0).empty());
  Stock_s* stock = engine_.Stocks().FindMasterStock(1, L"005930");
  ASSERT_NE(stock, nullptr);
  const auto first = SharedConfig(true);
  const auto second = SharedConfig(false);
  // The auto-buy pass asks a signal module about the stock and writes its envelope lines back.
  const std::string program = LoadAlphaModule();
  ASSERT_TRUE(engine_.SignalModules().HasBuySignal());
  engine_.AutoBuyPass().SetAutoBuy(true);
  ASSERT_EQ(engine_.AutoBuyPass().SetAutoBuyStock(1, L"005930", true), 1);

  std::atomic<int> passes{0};
  std::thread chart([&] {
    CURL* curl = curl_easy_init();
    for (int i = 0; i < 8; ++i) {
      engine_.HeldCharts().QueryStockListCharts(curl, 1, agent_, &engine_.QuoteList(0));
      ++passes;
    }
    curl_easy_cleanup(curl);
  });
  int snapshots = 0;
  while (passes.load() < 8) {
    StockChartSnapshot_s snapshot;
    if (engine_.ViewSnapshots().SnapshotStockChart(1, L"005930", &snapshot)) ++snapshots;
    // A snapshot shows a whole chart or none: as many bars as candles were stored.
    if (!snapshot.day.close.empty()) {
      EXPECT_EQ(snapshot.day.close.size(), 30u);
    }
    engine_.AutoBuyPass().RunAutoBuyPass(curl_, engine_.Stocks().Watch(0));
    engine_.Config().ReplaceOptions(snapshots % 2 ? *first : *second);
  }
  chart.join();
  EXPECT_GT(snapshots, 0);

  orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
  EXPECT_EQ(stock->day.count, 30);
  const int newest = NewestCandlePlace(stock->day);
  ASSERT_GE(newest, 0);
  EXPECT_DOUBLE_EQ(stock->day.close[static_cast<size_t>(newest)], 100.0);
  // Whichever pass wrote the envelope lines last, they run up to the newest candle.
  ASSERT_GE(stock->day.env_middle.size(), 30u);
  EXPECT_GT(stock->day.env_middle[29], 0.0);
  EXPECT_DOUBLE_EQ(stock->cur_price, 71000) << "the price the balance gave is kept";
}

TEST_F(DataSteps, UserOrdersFindTheirAccountWhileTheAccountWorkerChangesTheMap) {
  Stock_s* stock = nullptr;
  {
    bool added = false;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    stock = GfxAddStockToMap(&engine_.Stocks().Master(), L"005930", 1, 0, 0, &added);
    stock->cur_price = 60000;
    agent_->m_accountRecord.label = L"acc-1";
    agent_->m_accountRecord.agent = agent_;
    engine_.Accounts()[L"acc-1"] = &agent_->m_accountRecord;
  }
  // The account worker's merges: other accounts come and go around the one ordered from, as
  // a deposit reply adds a broker's account and a cleared map drops them.
  std::vector<std::unique_ptr<group_info_s>> others;
  for (int i = 0; i < 16; ++i) others.push_back(std::make_unique<group_info_s>());
  std::atomic<bool> stop{false};
  std::thread accounts([&] {
    int round = 0;
    while (!stop) {
      engine_.AccountPass().MergeUnderViewLock([&] {
        for (int i = 0; i < 16; ++i) {
          const std::wstring label = L"acc-x" + std::to_wstring(i);
          if (round % 2)
            engine_.Accounts().erase(label);
          else
            engine_.Accounts()[label] = others[static_cast<size_t>(i)].get();
        }
      });
      ++round;
    }
  });
  int placed = 0;
  for (int i = 0; i < 20; ++i) {
    TradeOrderResult_s result;
    if (engine_.OrderDesk().PlaceUserOrder(curl_, 1, L"acc-1", stock, nullptr, 1, 1, 1,
                                           kOrderPriceMarket, 60000, 1, 0, &result, nullptr) == 0)
      ++placed;
  }
  stop = true;
  accounts.join();
  EXPECT_EQ(placed, 20);
  const auto orders = setup_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
  ASSERT_EQ(orders.size(), 20u) << "every order went out once, through the account's agent";
}

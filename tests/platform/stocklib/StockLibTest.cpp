#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/AccountIdentity.h"
#include "platform/stocklib/BalanceMerge.h"
#include "platform/stocklib/Jwt.h"
#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/Encoding.h"

namespace {

// An agent that only sets its identity, as every broker agent's constructor does.
class TestAgent : public CStockAgentBase {
 public:
  TestAgent(const wchar_t* name, uint8_t instance, int32_t marketId)
      : CStockAgentBase(1, '1', 11, instance, marketId, 1500.0, 40) {
    MakeLabel(L"DB", name);
  }
  int LoginA(CURL*, const char* account, const char* key, const char* secret, int*, wchar_t*,
             int) override {
    std::strcpy(m_appKey, key);
    std::strcpy(m_appSecret, secret);
    SetAccessToken("tok", 60, NowTick64());
    return 1;
  }
  std::string lastCode;
  int TradeOrderA(CURL*, uint8_t, uint8_t, int, int, const char* code, double, double, int, int,
                  int, int, int, double, double, double, int, int, int earlier, char*, int64_t*,
                  int*, int* outSuccess, int*, wchar_t*, wchar_t*) override {
    lastCode = code;
    *outSuccess = earlier == 42;
    return 0;
  }
};

TEST(StockAgentBase, KeyLabelUrlAndMessages) {
  TestAgent named(L"메인", 2, 1);
  EXPECT_EQ(named.m_key, (1u << 16) | (11u << 8) | 2u);
  EXPECT_STREQ(named.m_label, L"DB.메인.2");
  EXPECT_EQ(named.m_accountRecord.key, named.m_key);
  EXPECT_EQ(named.m_accountRecord.label, L"DB.메인.2");

  TestAgent unnamed(nullptr, 1, 1);
  EXPECT_STREQ(unnamed.m_label, (L"DB." + std::to_wstring(unnamed.m_key)).c_str());
  TestAgent longName(std::wstring(80, L'x').c_str(), 1, 1);
  EXPECT_EQ(std::wcslen(longName.m_label), 55u);

  EXPECT_EQ(named.SetHostUrlA("https://a:8443"), 0);
  EXPECT_EQ(named.SetHostUrlA(nullptr), 0);
  EXPECT_STREQ(named.m_baseUrl, "https://a:8443");
  EXPECT_EQ(named.SetHostUrl(nullptr), 1);
  EXPECT_STREQ(named.m_baseUrl, "https://a:8443");
  EXPECT_EQ(named.SetHostUrl(L"https://b"), 1);
  EXPECT_STREQ(named.m_baseUrl, "https://b");
  EXPECT_EQ(named.SetServerUrl(L"x"), 0);

  named.SetLastMessage(std::wstring(300, L'가').c_str());
  EXPECT_EQ(named.GetLastMessage(), std::wstring(200, L'가'));
  EXPECT_EQ(named.SetLastMessage(nullptr), 0);
  EXPECT_EQ(named.GetLastMessage(), L"");

  wchar_t acc[8] = L"junk";
  EXPECT_STREQ(named.GetAccountNo(acc, 8), L"");
  std::strcpy(named.m_confirmedAccount, "1234567890");
  EXPECT_STREQ(named.GetAccountNo(acc, 8), L"1234567");

  named.SetCaCertPemFilePath(L"/tmp/설정/cacert.pem");
  EXPECT_EQ(named.CaCertPemFilePath(), "/tmp/설정/cacert.pem");
}

// Workers write the last message while others read it: a reader always gets one whole message.
TEST(StockAgentBase, TheLastMessageIsReadWholeWhileWorkersWriteIt) {
  TestAgent agent(L"메인", 1, 1);
  const std::wstring texts[2] = {std::wstring(150, L'가'), std::wstring(40, L'x')};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&agent, &texts, w] {
      for (int i = 0; i < 2000; ++i) agent.SetLastMessage(texts[w].c_str());
    });
  int torn = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::wstring seen = agent.GetLastMessage();
    if (!seen.empty() && seen != texts[0] && seen != texts[1]) ++torn;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(torn, 0);
}

TEST(StockAgentBase, WideEntriesAndBaseResults) {
  TestAgent agent(L"a", 1, 1);
  EXPECT_EQ(agent.IsConnected(), 0);
  EXPECT_EQ(agent.Login(nullptr, L"acc", L"키", L"secret", nullptr, nullptr, 0), 1);
  EXPECT_STREQ(agent.m_appKey, "키");
  EXPECT_EQ(agent.IsConnected(), 1);
  EXPECT_EQ(agent.Logout(), 1);
  EXPECT_EQ(agent.IsConnected(), 0);
  agent.ClearCredentials();
  EXPECT_STREQ(agent.m_appKey, "");
  EXPECT_STREQ(agent.m_appSecret, "");

  int success = -5;
  EXPECT_EQ(agent.TradeOrder(nullptr, 1, 1, 1, 0, L"005930", 1, 0, 1, 3, 0, 0, 1, 0, 0, 0, 0, 0,
                             L"42", nullptr, nullptr, nullptr, &success, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(agent.lastCode, "005930");
  EXPECT_EQ(success, 1);

  EXPECT_EQ(agent.QueryAccounts(nullptr, L"k", L"s", nullptr, nullptr, 0), -1);
  EXPECT_EQ(agent.GetShortSellingData(nullptr, nullptr, L"1", 5, nullptr, nullptr, 0), -1);
  EXPECT_EQ(
      agent.QueryMultiPrices(nullptr, 1, 0, "", nullptr, "", 0, nullptr, nullptr, nullptr, nullptr),
      -1);

  GroupInfoMap accounts;
  agent.SetAccListPtr(&accounts);
  EXPECT_EQ(agent.FindAccountList(0), nullptr);
  accounts[agent.m_accountRecord.label] = &agent.m_accountRecord;
  EXPECT_EQ(agent.FindAccountList(0), &agent.m_accountRecord);
  EXPECT_EQ(agent.FindAccountList(1), nullptr);
  EXPECT_EQ(agent.FindAccountList(-1), nullptr);
}

TEST(StockCalc, ProfitRateWithFeesAndTax) {
  // Bought 10 at 10,000 with 0.015% fee; sold at 11,000 paying 0.015% fee and 0.18% tax.
  const double cost = 100000.0 * 1.00015;
  const double proceeds = 110000.0 * (1 - 0.00015 - 0.0018);
  EXPECT_NEAR(GfxCalculateProfitRate2(10000, 11000, 10, 0.015, 0.015, 0.18, 0),
              (proceeds - cost) / cost * 100, 1e-9);
  // Without costs: plain price change.
  EXPECT_NEAR(GfxCalculateProfitRate2(100, 90, 3, 0, 0, 0, 0), -10.0, 1e-12);
  // Reverse holdings gain when the price falls.
  EXPECT_NEAR(GfxCalculateProfitRate2(100, 90, 3, 0, 0, 0, 1), 10.0, 1e-12);
  EXPECT_NEAR(GfxCalculateProfitRate2(100, 100, 1, 0.1, 0.1, 0.2, 1), -0.4, 1e-12);
  EXPECT_LT(GfxCalculateProfitRate2(100, 100, 1, 0.1, 0.1, 0.2, 0), 0);
  EXPECT_EQ(GfxCalculateProfitRate2(0, 100, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(GfxCalculateProfitRate2(100, 100, 0, 0, 0, 0, 0), 0);
  EXPECT_NEAR(GfxCalculateProfitRate(100, 110, 1, 0, 0), 10.0, 1e-12);
}

TEST(StockCalc, EnvelopeAndSplit) {
  const double prices[] = {10, 10, 10, 10, 20};
  double up[6], mid[6], low[6];
  EXPECT_EQ(GfxCalcEnvelope_FullOutput3(prices, 5, 4, 10.0, up, mid, low, 6), kEnvelopeAboveUpper);
  EXPECT_DOUBLE_EQ(mid[2], 0);
  EXPECT_DOUBLE_EQ(mid[3], 10);
  EXPECT_DOUBLE_EQ(up[3], 11);
  EXPECT_DOUBLE_EQ(low[3], 9);
  EXPECT_DOUBLE_EQ(mid[4], 12.5);
  EXPECT_DOUBLE_EQ(mid[5], 0);
  std::deque<double> series(prices, prices + 4);
  series.push_back(9.5);
  EXPECT_EQ(GfxCalcEnvelope_FullOutput2(series, 4, 10.0, up, mid, low, 5), kEnvelopeLowerHalf);
  EXPECT_EQ(GfxCalcEnvelope_FullOutput3(prices, 3, 4, 10.0, up, mid, low, 5), kEnvelopeNone);

  double state = 0;
  EXPECT_DOUBLE_EQ(GfxStockCalcSellSplitQty(&state, 10000, 50000, 100, 5000, 1, 0, 0), 5);
  EXPECT_DOUBLE_EQ(state, 5);
  EXPECT_DOUBLE_EQ(GfxStockCalcSellSplitQty(nullptr, 100000, 50000, 100, 5000, 1, 0, 0), 1);
  EXPECT_DOUBLE_EQ(GfxStockCalcSellSplitQty(nullptr, 10000, 50000, 5, 5000, 1, 0, 0), 5);
  EXPECT_DOUBLE_EQ(GfxStockCalcSellSplitQty(nullptr, 10000, 50000, 100, 5000, 1, 0, 20), 20);
  EXPECT_DOUBLE_EQ(GfxStockCalcSellSplitQty(nullptr, 0, 50000, 7, 5000, 1, 0, 0), 7);
}

// A limit price goes into an order body with its cents: a dollar price is never rounded to a
// whole dollar (a sale at 187.45 sent as 187 sells below the price the user set).
TEST(StockCalc, OrderPriceKeepsItsCents) {
  const struct {
    double price;
    const char* text;
  } cases[] = {{187.45, "187.45"}, {190.4, "190.4"},     {70100, "70100"},
               {0.1234, "0.1234"}, {187.4499999999, "187.45"}, {0, "0"},
               {-5, "0"},          {NAN, "0"}};
  for (const auto& c : cases) EXPECT_EQ(GfxFormatOrderPrice(c.price), c.text) << c.price;
}

TEST(StockCalc, EnvelopePointsAndTheirTextSkipPointsWithoutAFullPeriod) {
  const std::deque<double> closes = {10, 10, 10, 10, 20};
  const std::deque<int32_t> dates = {20250101, 20250102, 20250103, 20250106, 20250107};
  EnvelopePoint points[5];
  EXPECT_EQ(GfxCalcEnvelope_FullOutput(closes, 4, 10.0, points, 5), kEnvelopeAboveUpper);
  EXPECT_DOUBLE_EQ(points[2].middle, 0);
  EXPECT_DOUBLE_EQ(points[3].middle, 10);
  EXPECT_DOUBLE_EQ(points[3].low, 9);
  EXPECT_DOUBLE_EQ(points[3].high, 11);
  EXPECT_DOUBLE_EQ(points[4].middle, 12.5);
  EXPECT_EQ(GfxConvertEnvelopeToText(points, dates, 5), "20250106,10.00,9.00\n20250107,12.50,11.25\n");
  // Fewer dates than points: the points without a date are left out.
  EXPECT_EQ(GfxConvertEnvelopeToText(points, {20250101, 20250102, 20250103, 20250106}, 5),
            "20250106,10.00,9.00\n");
  EXPECT_EQ(GfxConvertEnvelopeToText(nullptr, dates, 5), "");
  EXPECT_EQ(GfxCalcEnvelope_FullOutput(closes, 4, 10.0, nullptr, 5), kEnvelopeNone);
}

TEST(StockCalc, FilterSoldoutDropsUnnamedHoldingsOfOneAccount) {
  OwningHoldingMap holdings;
  auto add = [&](int broker, int account, const wchar_t* code, uint32_t pass) {
    auto* h = new StockTrade_s();
    h->broker_id = broker, h->account_no = account, h->balance_pass = pass;
    std::wcscpy(h->code, code);
    holdings.emplace(h, 0);
    return h;
  };
  add(11, 1, L"A", 2);
  add(11, 1, L"B", 1);  // not named by pass 2
  add(11, 2, L"C", 1);  // another account
  add(1, 1, L"D", 1);   // another broker
  EXPECT_EQ(GfxFilterSoldoutStocks(&holdings, 11, 1, 2), 1);
  EXPECT_EQ(holdings.size(), 3u);
  for (auto& e : holdings) EXPECT_STRNE(e.first->code, L"B");
}

// The maps a balance reply is merged into.
struct MergeTarget {
  MergeTarget() {
    args.totals = &account;
    args.holdings = &holdings;
    args.stocks = &stocks;
  }
  OwningStockMap stocks;
  OwningHoldingMap holdings;
  group_info_s account;
  BalanceQueryArgs_s args;
};

TEST(BalanceMerge, ARowWithoutAPriceLeavesTheStocksPrice) {
  MergeTarget target;
  OwningStockMap& stocks = target.stocks;
  OwningHoldingMap& holdings = target.holdings;
  BalanceQueryArgs_s& args = target.args;
  BalanceOwner_s owner;
  owner.market = 1;
  const auto merge = [&](double price) {
    BalanceReply_s reply;
    BalanceRow_s row;
    row.code = L"005930";
    row.name = L"삼성전자";
    row.quantity = 10;
    row.avgPrice = 60000;
    row.curPrice = price;
    reply.rows.push_back(row);
    MergeBalanceReply(reply, owner, args);
  };
  merge(70000);
  ASSERT_EQ(holdings.size(), 1u);
  for (double missing : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(missing);
    merge(missing);
    const Stock_s* stock = stocks.Find(L"005930");
    ASSERT_NE(stock, nullptr);
    EXPECT_DOUBLE_EQ(stock->cur_price, 70000);
    const StockTrade_s* h = holdings.begin()->first;
    EXPECT_DOUBLE_EQ(h->cur_price, 70000);
    EXPECT_DOUBLE_EQ(h->valuation, 700000);
  }
  // A priced row still moves it.
  merge(71000);
  EXPECT_DOUBLE_EQ(stocks.Find(L"005930")->cur_price, 71000);
}

// Two rows of one holding (code, cash/credit kind, loan date) in one reply, say the shares of two
// purchases, are one holding of them all: quantities add up, the average is weighted by quantity.
// Rows of another loan date, or of cash beside credit, stay holdings of their own.
TEST(BalanceMerge, RowsOfOneHoldingAddUp) {
  MergeTarget target;
  BalanceOwner_s owner;
  owner.market = 1;
  owner.pass = 1;
  const auto row = [](double quantity, double average, int32_t loanDate) {
    BalanceRow_s r;
    r.code = L"005930";
    r.quantity = quantity;
    r.avgPrice = average;
    r.curPrice = 70000;
    r.loanDate = loanDate;
    return r;
  };
  BalanceReply_s reply;
  reply.rows = {row(10, 60000, 0), row(5, 66000, 20251201), row(30, 63000, 0),
                row(5, 68000, 20251201), row(2, 70000, 20251115)};
  const BalanceMergeResult_s result = MergeBalanceReply(reply, owner, target.args);
  struct Held {
    int32_t loanDate;
    double quantity;
    double average;
  };
  std::vector<Held> held;
  for (const auto& entry : target.holdings)
    held.push_back({entry.first->loan_date, entry.first->quantity, entry.first->avg_price});
  std::sort(held.begin(), held.end(),
            [](const Held& a, const Held& b) { return a.loanDate < b.loanDate; });
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].loanDate, 0);
  EXPECT_DOUBLE_EQ(held[0].quantity, 40);
  EXPECT_DOUBLE_EQ(held[0].average, 62250);
  EXPECT_EQ(held[1].loanDate, 20251115);
  EXPECT_DOUBLE_EQ(held[1].quantity, 2);
  EXPECT_EQ(held[2].loanDate, 20251201);
  EXPECT_DOUBLE_EQ(held[2].quantity, 10);
  EXPECT_DOUBLE_EQ(held[2].average, 67000);
  EXPECT_EQ(result.parsed, 3) << "holdings the reply named";
}

// A holding read from the balance is watched, not traded, until the user starts it; the new-buy
// switch starts only stocks that enter the balance after the agent's first pass.
TEST(BalanceMerge, NewHoldingsStartTradedOnlyWhenBoughtAfterTheFirstPassWithTheSwitchOn) {
  struct Case {
    bool afterFirstPass;
    uint8_t newBuySwitch;
    uint8_t expected;
  };
  for (const Case& c : {Case{false, 0, 0}, Case{false, 1, 0}, Case{true, 0, 0}, Case{true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.afterFirstPass << "/" << int(c.newBuySwitch));
    MergeTarget target;
    OwningStockMap& stocks = target.stocks;
    OwningHoldingMap& holdings = target.holdings;
    BalanceQueryArgs_s& args = target.args;
    args.newHoldingAutoTrade = c.newBuySwitch;
    BalanceOwner_s owner;
    owner.market = 1;
    owner.afterFirstPass = c.afterFirstPass;
    BalanceReply_s reply;
    BalanceRow_s row;
    row.code = L"005930";
    row.quantity = 10;
    row.avgPrice = 60000;
    row.curPrice = 61000;
    reply.rows.push_back(row);
    MergeBalanceReply(reply, owner, args);
    ASSERT_EQ(holdings.size(), 1u);
    StockTrade_s* h = holdings.begin()->first;
    EXPECT_EQ(h->auto_trade, c.expected);
    EXPECT_EQ(stocks.Find(L"005930")->listing.auto_trade, c.expected);

    // A holding already held keeps the user's choice through later passes, whatever the switch.
    owner.afterFirstPass = true;
    for (uint8_t userChoice : {uint8_t{1}, uint8_t{0}}) {
      h->auto_trade = userChoice;
      args.newHoldingAutoTrade = 1;
      MergeBalanceReply(reply, owner, args);
      args.newHoldingAutoTrade = 0;
      MergeBalanceReply(reply, owner, args);
      ASSERT_EQ(holdings.size(), 1u);
      EXPECT_EQ(holdings.begin()->first->auto_trade, userChoice);
    }
  }
}

// A holding stands for one account's shares. The agent of key 7 read account A's AAPL and
// MSFT, which the user set up (AAPL ticked, -5 %, a full sale in flight); it has logged in with
// account B's keys since, and its read lists B's AAPL. A's holdings are neither refreshed with
// B's shares nor dropped as sold: they leave the map whole, to the caller's hand-over (freed
// without one), and B's AAPL is a new holding. Another agent's copy of A's AAPL is no business
// of this read, and a holding read while its agent knew no number is refreshed as before.
TEST(BalanceMerge, AReadOfAnotherAccountNeverRefreshesTheFirstAccountsHoldings) {
  for (const bool handOver : {true, false}) {
    SCOPED_TRACE(handOver ? "handed over" : "freed");
    MergeTarget target;
    OwningHoldingMap& holdings = target.holdings;
    BalanceQueryArgs_s& args = target.args;
    uint32_t pass = 0;
    const auto read = [&](uint32_t key, const std::string& account,
                          const std::vector<std::pair<const wchar_t*, double>>& rows) {
      BalanceOwner_s owner;
      owner.brokerId = 11;
      owner.accountKey = key;
      owner.accountNumber = account;
      owner.market = 2;
      owner.pass = ++pass;
      BalanceReply_s reply;
      for (const auto& [code, quantity] : rows) {
        BalanceRow_s row;
        row.code = code;
        row.quantity = quantity;
        row.avgPrice = 100;
        row.curPrice = 94;
        reply.rows.push_back(row);
      }
      return MergeBalanceReply(reply, owner, args);
    };
    const auto find = [&](uint32_t key, const wchar_t* code) -> StockTrade_s* {
      for (const auto& entry : holdings)
        if (static_cast<uint32_t>(entry.first->account_no) == key &&
            std::wcscmp(entry.first->code, code) == 0)
          return entry.first;
      return nullptr;
    };
    read(9, "", {{L"NVDA", 4}});
    read(7, "A", {{L"AAPL", 2}, {L"MSFT", 1}});
    read(8, "A", {{L"AAPL", 2}});
    StockTrade_s* apple = find(7, L"AAPL");
    ASSERT_NE(apple, nullptr);
    apple->auto_trade = 1;
    apple->stop_loss_rate = -5;
    apple->sold_out = 1;

    std::vector<StockTrade_s*> handed;
    if (handOver) args.otherAccountsHolding = [&](StockTrade_s* h) { handed.push_back(h); };
    const BalanceMergeResult_s result = read(7, "B", {{L"AAPL", 3}});
    EXPECT_EQ(result.otherAccounts, 2);
    EXPECT_EQ(result.removed, 0) << "none of A's holdings is dropped as sold";
    const StockTrade_s* bApple = find(7, L"AAPL");
    ASSERT_NE(bApple, nullptr);
    EXPECT_EQ(bApple->account_number, "B");
    EXPECT_DOUBLE_EQ(bApple->quantity, 3);
    EXPECT_EQ(bApple->auto_trade, 0);
    EXPECT_EQ(bApple->sold_out, 0);
    EXPECT_EQ(bApple->is_new, 1);
    EXPECT_EQ(find(7, L"MSFT"), nullptr);
    const StockTrade_s* other = find(8, L"AAPL");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->account_number, "A");
    EXPECT_DOUBLE_EQ(other->quantity, 2);

    StockTrade_s* nvidia = find(9, L"NVDA");
    read(9, "B", {{L"NVDA", 5}});
    ASSERT_EQ(find(9, L"NVDA"), nvidia);
    EXPECT_EQ(nvidia->account_number, "B");
    EXPECT_DOUBLE_EQ(nvidia->quantity, 5);
    EXPECT_EQ(holdings.size(), 3u);
    if (!handOver) continue;

    ASSERT_EQ(handed.size(), 2u);
    std::set<std::wstring> codes;
    for (StockTrade_s* h : handed) {
      codes.insert(h->code);
      EXPECT_EQ(h->account_number, "A");
      EXPECT_TRUE(std::none_of(holdings.begin(), holdings.end(),
                               [&](const auto& entry) { return entry.first == h; }));
    }
    EXPECT_EQ(codes, (std::set<std::wstring>{L"AAPL", L"MSFT"}));
    EXPECT_NE(std::find(handed.begin(), handed.end(), apple), handed.end());
    EXPECT_DOUBLE_EQ(apple->quantity, 2);
    EXPECT_EQ(apple->auto_trade, 1);
    EXPECT_DOUBLE_EQ(apple->stop_loss_rate, -5);
    EXPECT_EQ(apple->sold_out, 1);
    for (StockTrade_s* h : handed) GfxStockTradeDataFree(h);
  }
}

// An account is its broker and its number however it is typed, whatever keys each side logs in
// with; without a number on one side the keys decide, and an identity that knows nothing matches
// nobody.
TEST(AccountIdentity, NumbersCompareWithoutTypedSeparatorsAndKeysTellOnlyNumberlessAccounts) {
  const std::string key = AppKeyDigest("key-b");
  const std::string other = AppKeyDigest("key-c");
  // "2222－0002", the hyphen an input method's full-width mode types.
  const std::string kFullwidthHyphenated =
      "2222\xEF\xBC\x8D"
      "0002";
  struct Case {
    AccountIdentity_s a, b;
    bool same;
  };
  const Case cases[] = {
      {{"22220002", ""}, {AccountNumberForm("2222-0002"), ""}, true},
      {{"22220002", ""}, {AccountNumberForm(" 2222 0002 "), ""}, true},
      {{"22220002", ""}, {AccountNumberForm(kFullwidthHyphenated), ""}, true},
      {{"22220002", key}, {"", key}, true},            // a slot left without a number
      {{"22220002", key}, {"22220002", other}, true},  // another key pair of the account
      {{"22220002", key}, {"33330003", key}, false},   // another number
      {{"", key}, {"", other}, false},                 // no numbers, other keys
      {{"22220002", ""}, {"", key}, false},            // nothing in common
      {{"", ""}, {"", ""}, false},                     // no number, no keys
      {{"", key}, {"", ""}, false},
      {{"22220002", "", 11}, {"22220002", "", 14}, false},  // one number at two brokers
      {{"22220002", "", 11}, {"22220002", "", 0}, true},    // a broker not known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.number + c.a.keys + " / " + c.b.number + c.b.keys);
    EXPECT_EQ(SameAccount(c.a, c.b), c.same);
    EXPECT_EQ(SameAccount(c.b, c.a), c.same);
  }
  EXPECT_EQ(AppKeyDigest(""), "");
  EXPECT_EQ(AppKeyDigest("key-b").find("key-b"), std::string::npos) << "the key itself is kept";
}

// A slot without a number is the account of the numbered slot (or signed-in account) of its
// broker that holds its keys; keys no numbered slot holds leave it known by its keys alone.
TEST(AccountIdentity, ASlotWithoutANumberIsTheAccountOfTheNumberedSlotHoldingItsKeys) {
  const std::vector<AccountIdentity_s> numbered{AccountIdentityOf(11, "1111-2222", "key-a"),
                                                AccountIdentityOf(11, "33334444", "key-b"),
                                                AccountIdentityOf(14, "77778888", "key-k")};
  struct Case {
    AccountIdentity_s slot;
    std::string number;
  };
  const Case cases[] = {
      {AccountIdentityOf(11, "", "key-a"), "11112222"},
      {AccountIdentityOf(11, "", "key-b"), "33334444"},
      {AccountIdentityOf(11, "", "key-k"), ""},  // those keys are another broker's slot's
      {AccountIdentityOf(11, "", "key-z"), ""},
      {AccountIdentityOf(11, "", ""), ""},
      {AccountIdentityOf(11, "5555-6666", "key-a"), "55556666"},  // a typed number stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot.keys);
    const AccountIdentity_s resolved = ResolvedAccount(c.slot, numbered);
    EXPECT_EQ(resolved.number, c.number);
    EXPECT_EQ(resolved.keys, c.slot.keys);
  }
}

// A holding read for B by the keys alone (its slot has no number) is never refreshed by a read
// of the same agent logged in with A's keys: it is taken out, and A's shares get a holding of
// their own. Re-read with B's keys and a number, it is B's again and takes the number.
TEST(BalanceMerge, ARecordReadByItsKeysAloneIsNeverRefreshedWithAnotherAccountsShares) {
  MergeTarget target;
  std::vector<StockTrade_s*> handed;
  target.args.otherAccountsHolding = [&](StockTrade_s* h) { handed.push_back(h); };
  uint32_t pass = 0;
  const auto read = [&](const std::string& number, const std::string& key, double quantity) {
    BalanceOwner_s owner;
    owner.brokerId = 11;
    owner.accountKey = 7;
    owner.accountNumber = number;
    owner.accountKeys = AppKeyDigest(key);
    owner.market = 2;
    owner.pass = ++pass;
    BalanceReply_s reply;
    BalanceRow_s row;
    row.code = L"AAPL";
    row.quantity = quantity;
    row.avgPrice = 100;
    row.curPrice = 100;
    reply.rows.push_back(row);
    return MergeBalanceReply(reply, owner, target.args);
  };
  read("", "key-b", 3);
  ASSERT_EQ(target.holdings.size(), 1u);
  StockTrade_s* b = target.holdings.begin()->first;
  b->auto_trade = 1;
  read("33334444", "key-b", 3);
  ASSERT_EQ(target.holdings.begin()->first, b) << "the same account, now with its number";
  EXPECT_EQ(b->account_number, "33334444");
  EXPECT_EQ(read("11112222", "key-a", 2).otherAccounts, 1);
  ASSERT_EQ(handed, std::vector<StockTrade_s*>{b});
  ASSERT_EQ(target.holdings.size(), 1u);
  const StockTrade_s* a = target.holdings.begin()->first;
  EXPECT_DOUBLE_EQ(a->quantity, 2);
  EXPECT_EQ(a->auto_trade, 0) << "B's tick on A's shares";
  EXPECT_DOUBLE_EQ(b->quantity, 3);
  GfxStockTradeDataFree(b);
}

std::string IndependentHmacSha256(const std::string& key, const std::string& msg) {
  unsigned char k[64] = {0};
  if (key.size() > 64) {
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), k);
  } else {
    std::memcpy(k, key.data(), key.size());
  }
  std::string inner(64, '\0'), outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  unsigned char h1[32], h2[32];
  inner += msg;
  SHA256(reinterpret_cast<const unsigned char*>(inner.data()), inner.size(), h1);
  outer.append(reinterpret_cast<char*>(h1), 32);
  SHA256(reinterpret_cast<const unsigned char*>(outer.data()), outer.size(), h2);
  return std::string(reinterpret_cast<char*>(h2), 32);
}

std::string DecodeSegment(std::string seg) {
  for (char& c : seg) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (seg.size() % 4) seg += '=';
  std::string out;
  EXPECT_TRUE(base64_decode(seg, &out));
  return out;
}

TEST(Jwt, Hs256TokenVerifiesIndependently) {
  char* token = jwt_credential_hs256("access_key", "my-key", "market=KRW-BTC", "1700000000123",
                                     1700000000123ULL, "s3cret", 1, 0, 1, 1);
  ASSERT_NE(token, nullptr);
  const std::string t = token;
  std::free(token);
  const size_t d1 = t.find('.'), d2 = t.rfind('.');
  ASSERT_NE(d1, d2);
  const std::string mac = IndependentHmacSha256("s3cret", t.substr(0, d2));
  EXPECT_EQ(DecodeSegment(t.substr(d2 + 1)), mac);
  EXPECT_EQ(DecodeSegment(t.substr(0, d1)), "{\"alg\":\"HS256\",\"typ\":\"JWT\"}");
  const std::string claims = DecodeSegment(t.substr(d1 + 1, d2 - d1 - 1));
  EXPECT_NE(claims.find("\"access_key\":\"my-key\""), std::string::npos);
  EXPECT_NE(claims.find("\"nonce\":1700000000123"), std::string::npos);
  EXPECT_NE(claims.find("\"timestamp\":1700000000123"), std::string::npos);
  EXPECT_NE(claims.find("\"query_hash_alg\":\"SHA512\""), std::string::npos);
  unsigned char sha[SHA512_DIGEST_LENGTH];
  const std::string query = "market=KRW-BTC";
  SHA512(reinterpret_cast<const unsigned char*>(query.data()), query.size(), sha);
  std::string hex;
  for (unsigned char c : sha) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  EXPECT_NE(claims.find("\"query_hash\":\"" + hex + "\""), std::string::npos);

  char* uuid = jwt_credential_hs256("access_key", "k", "", "1", 1, "s", 1, 1, 0, 0);
  ASSERT_NE(uuid, nullptr);
  const std::string u = uuid;
  std::free(uuid);
  const std::string uclaims =
      DecodeSegment(u.substr(u.find('.') + 1, u.rfind('.') - u.find('.') - 1));
  EXPECT_EQ(uclaims.find("query_hash"), std::string::npos);
  EXPECT_EQ(uclaims.find("timestamp"), std::string::npos);
  EXPECT_EQ(uclaims.size(), std::string("{\"access_key\":\"k\",\"nonce\":\"\"}").size() + 36);

  EXPECT_EQ(jwt_credential_hs256("access_key", "", "", "1", 1, "s", 0, 0, 0, 0), nullptr);
  EXPECT_EQ(jwt_credential_hs256("access_key", "k", "", "1", 1, nullptr, 0, 0, 0, 0), nullptr);
}

}  // namespace

// The Kiwoom agent against the Kiwoom broker peer: token, paged balance, lists and prices.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win/Clock.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgentJson.h"
#include "tests/peers/KiwoomBrokerPeer.h"
#include "tests/plugin/brokers/TestCaFile.h"

namespace orv::test {
namespace {

// 2026-12-10 09:00:00 in Korea.
constexpr int64_t kNow = 1796860800;

// The agent with its wall clock fixed at kNow.
class FixedClockKiwoomAgent : public CKiwoomSecuAgent {
 public:
  using CKiwoomSecuAgent::CKiwoomSecuAgent;

 protected:
  // Every read of the agent's wall clock returns kNow, so a token expiry built by KstText from
  // kNow gives an exact lifetime that the tests can predict.
  int64_t NowEpochSeconds() const override { return kNow; }
};

// Each test gets a fresh peer that accepts "key"/"secret", an agent aimed at the peer's URL with
// the shared CA file, and a curl handle. Logging in is left to each test, so a test can inspect
// the token request itself.
class KiwoomAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ASSERT stops the test here if the peer cannot start, before the agent is pointed at a
    // URL that nothing serves.
    ASSERT_TRUE(peer_.Start());
    // The peer issues a token only for this pair, which is the pair LogIn sends.
    peer_.AcceptCredentials("key", "secret");
    agent_.SetHostUrlA(peer_.BaseUrl().c_str());
    agent_.SetCaCertPemFilePath(SharedCaFileW().c_str());
    // Stock-list and price calls take this handle, while the token, deposit and balance calls
    // below pass nullptr.
    curl_ = curl_easy_init();
    ASSERT_NE(curl_, nullptr);
  }
  void TearDown() override {
    // The guard is needed because an ASSERT failure in SetUp can return before curl_ is set.
    if (curl_) curl_easy_cleanup(curl_);
  }

  // Returns LoginA's result. The tests read 1 as a log-in that got a token and 0 as a refusal. The
  // code and message filled here are thrown away; tests that check them call LoginA directly.
  int LogIn() {
    int code = -5;
    wchar_t message[200]{};
    return agent_.LoginA(nullptr, "12345678", "key", "secret", &code, message, 200);
  }
  // Clears the recorded requests after a successful log-in, so later request indexes and counts
  // see only the calls under test.
  void LogInAndForget() {
    ASSERT_EQ(LogIn(), 1);
    peer_.Http().ClearRequests();
  }

  // Every call builds a new args struct, but it points at the same fixture storage, so holdings
  // and totals carry over between Balance calls within one test.
  BalanceQueryArgs_s Args() {
    BalanceQueryArgs_s args;
    args.totals = &agent_.m_accountRecord;
    args.holdings = &holdings_;
    args.stocks = &stocks_;
    args.outResult = &result_;
    args.outTransfer = &transfer_;
    return args;
  }
  // The tests compare this return value with the number of holdings read. It is 0 when a page
  // fails, and equals the page limit when the list is cut at one holding per page.
  int Balance() { return agent_.QueryBalance(nullptr, kMarketDomestic, 0, 0, Args()); }

  // Searches the holdings map linearly and returns the holding object itself, so a test can check
  // that a later query kept the same pointer. Returns nullptr when no holding has the code.
  StockTrade_s* Held(const wchar_t* code) {
    for (auto& [holding, index] : holdings_) {
      // The peer's rows carry codes such as "A005930" while lookups use "005930", so a match here
      // shows the agent dropped the leading letter.
      if (std::wstring(code) == holding->code) return holding;
    }
    return nullptr;
  }

  // Builds a peer balance row that uses the code as its name too. Fields not set here keep their
  // defaults, for example no credit kind and no loan date.
  static KiwoomHolding Holding(const std::string& code, double qty, double avg, double now) {
    KiwoomHolding h;
    h.code = code;
    h.name = code;
    h.quantity = qty;
    h.avgPrice = avg;
    h.nowPrice = now;
    return h;
  }

  // Through ScopedClock the fake clock stands in for the process clock while the fixture lives.
  // The agent's pauses are therefore recorded by SleptMs instead of waited out.
  orv::win::FakeClock clock_;
  // This member is declared before the peer and agent, so it is built before them and torn down
  // after them.
  orv::win::ScopedClock scopedClock_{clock_};
  // The peer is built from the same shared test CA whose file path SetUp hands to the agent.
  KiwoomBrokerPeer peer_{SharedCa()};
  // The "main" name and the 2 after the broker id end up in the label "키움.main.2", as the
  // construction test checks.
  FixedClockKiwoomAgent agent_{kMarketDomestic, L"main", '1', kKiwoomBrokerId, 2, 1, 1500.0, 40};
  CURL* curl_ = nullptr;
  GroupInfoMap accounts_;
  OwningStockMap stocks_;
  OwningHoldingMap holdings_;
  // result_ and transfer_ receive QueryBalance's out-values through Args.
  int32_t result_ = 0;
  int32_t transfer_ = 0;
};

// A date-time in Korean time `offset` seconds from kNow.
std::string KstText(int64_t offset) {
  // Adds nine hours to the UTC instant and formats it with gmtime_r, so the text is Korean wall
  // time whatever TZ the process has. For example, offset 3600 formats kNow + 3600 + 32400.
  const std::time_t at = static_cast<std::time_t>(kNow + offset + 9 * 3600);
  std::tm tm{};
  gmtime_r(&at, &tm);
  char text[32];
  // The 14 digits of "%Y%m%d%H%M%S" plus the terminator fit easily in 32 bytes.
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
  return text;
}

TEST_F(KiwoomAgentTest, ConstructionMarksTheDataAgent) {
  EXPECT_STREQ(agent_.m_label, L"키움.main.2");
  EXPECT_STREQ(agent_.m_brokerName, L"키움증권");
  EXPECT_STREQ(agent_.m_clientName, "orvella.auto.kiwoom.pc");
  EXPECT_EQ(agent_.m_pollInterval, 500u);
  EXPECT_EQ(agent_.m_dataAgent, 1);
  // With an empty name, the label is the broker prefix followed by the agent's numeric key.
  CKiwoomSecuAgent unnamed(kMarketDomestic, L"", '1', kKiwoomBrokerId, 1, 1, 0, 40);
  EXPECT_EQ(std::wstring(unnamed.m_label), L"키움." + std::to_wstring(unnamed.m_key));
  // This agent supports neither account listing nor the full ticker query: one returns
  // kAgentNotSupported and the other returns nullptr.
  EXPECT_EQ(unnamed.QueryAccountsA(nullptr, "k", "s", nullptr, nullptr, 0), kAgentNotSupported);
  EXPECT_EQ(unnamed.QueryAllTickers(nullptr, "k", "s"), nullptr);
}

TEST_F(KiwoomAgentTest, TokenRequestBodyIsExactAndEscapesItsValues) {
  ASSERT_EQ(LogIn(), 1);
  ASSERT_EQ(peer_.Requests().size(), 1u);
  const RecordedRequest request = peer_.Requests()[0];
  EXPECT_EQ(request.path, "/oauth2/token");
  // The body must match character for character, including the tab runs and the spacing around the
  // colons.
  EXPECT_EQ(request.body,
            "{\t\t\t\t\"grant_type\": \"client_credentials\",\t\t\t\t\"appkey\" : \"key\",\t\t\t\t"
            "\"secretkey\" : \"secret\" }");
  EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
  // The token request carries no bearer header, since no token exists yet.
  EXPECT_FALSE(request.HasHeader("Authorization"));

  // A key with a quote stays one JSON value: the broker sees the key as typed.
  peer_.AcceptCredentials("k\"ey", "sec\\ret");
  int code = 0;
  wchar_t message[200]{};
  // The peer now accepts only the pair with the quote and backslash, so a return of 1 shows both
  // values reached it intact.
  EXPECT_EQ(agent_.LoginA(nullptr, "1", "k\"ey", "sec\\ret", &code, message, 200), 1);
  // The search text is the escaped JSON form of the key (backslash before the quote), so the quote
  // did not end the value early.
  EXPECT_NE(peer_.Requests().back().body.find("\"appkey\" : \"k\\\"ey\""), std::string::npos);
}

// For each expires value the peer returns, the agent stores the seconds from kNow to that Korean
// time. kKiwoomMaxTokenLifetime is stored when the time is not ahead, lies more than ten days
// (864000 s) ahead, is missing or is unreadable. For example, 864001 is one second too far.
TEST_F(KiwoomAgentTest, TokenLifetimeFollowsExpiresDtInKoreanTime) {
  const struct {
    const char* label;
    std::string expiresJson;
    int32_t lifetime;
  } cases[] = {
      {"a day ahead", "\"" + KstText(86400) + "\"", 86400},
      {"an hour ahead, as a number", KstText(3600), 3600},
      {"now", "\"" + KstText(0) + "\"", kKiwoomMaxTokenLifetime},
      {"in the past", "\"" + KstText(-600) + "\"", kKiwoomMaxTokenLifetime},
      {"beyond ten days", "\"" + KstText(864001) + "\"", kKiwoomMaxTokenLifetime},
      {"missing", "", kKiwoomMaxTokenLifetime},
      {"not a date-time", "\"tomorrow\"", kKiwoomMaxTokenLifetime},
  };
  // The machine's own time zone plays no part: the broker's times are Korean.
  const char* saved = std::getenv("TZ");
  // The TZ value is copied because a later setenv may invalidate the storage that getenv returned.
  const std::string savedTz = saved ? saved : "";
  // One zone without daylight saving and one with US-style rules. Identical lifetimes in both show
  // the conversion never uses local time.
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
    setenv("TZ", zone, 1);
    // tzset applies the new TZ to the C library's local-time conversions before the agent parses
    // anything.
    tzset();
    for (const auto& c : cases) {
      // The expires value goes into the reply as raw JSON, so quoted cases send a string and the
      // "an hour ahead" case sends a bare number.
      peer_.SetToken("tok", c.expiresJson);
      ASSERT_EQ(LogIn(), 1) << c.label;
      // m_tokenLifetime is atomic, so load() reads it.
      EXPECT_EQ(agent_.m_tokenLifetime.load(), c.lifetime) << c.label << " in " << zone;
      // The agent counts as connected whatever lifetime it chose, including the fallback.
      EXPECT_EQ(agent_.IsConnected(), 1);
    }
  }
  if (saved) {
    // Puts the caller's TZ back, or removes it if none was set, so later tests run in the original
    // zone.
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(KiwoomAgentTest, RefusedTokenReportsTheBrokersCodeAndMessage) {
  // The peer rejects the token request with this code and bracketed message.
  peer_.RefuseToken(8030, "[8030:투자구분이 다릅니다]");
  int code = 0;
  wchar_t message[200]{};
  // On refusal LoginA returns 0 and fills the code and wide message out-parameters with the
  // broker's values, Korean text included.
  EXPECT_EQ(agent_.LoginA(nullptr, "1", "key", "secret", &code, message, 200), 0);
  EXPECT_EQ(code, 8030);
  EXPECT_STREQ(message, L"[8030:투자구분이 다릅니다]");
  EXPECT_EQ(agent_.IsConnected(), 0);
}

// Only an answer that the app key or secret failed its check refuses the log-in's key, whether
// the code comes as the return code or opens the message; a key of the other trading server, a
// busy broker or a code not known refuses nothing.
TEST_F(KiwoomAgentTest, OnlyAFailedKeyCheckRefusesTheLogInsKey) {
  // refused says whether LoginRefused should report true after the peer answers with that code and
  // message.
  const struct {
    int code;
    const char* message;
    bool refused;
  } cases[] = {
      {8001, "[8001:App Key와 Secret Key 검증에 실패했습니다.]", true},
      {3, "[8002:App Key와 Secret Key 검증에 실패했습니다.(사유)]", true},
      {3, "[8030:투자구분(실전/모의)이 달라서 거래가 불가합니다]", false},
      {5, "[1700:허용된 요청 개수를 초과하였습니다]", false},
      {3, "8001 이 아닌 오류", false},
      {8005, "[8005:Token이 유효하지 않습니다]", false},
  };
  // The cases run one after another on the same agent, so each one must set LoginRefused on its
  // own and not keep an earlier case's value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    peer_.RefuseToken(c.code, c.message);
    EXPECT_EQ(LogIn(), 0);
    // In the second case the return code 3 is not a key-check code, so the refusal comes from the
    // "[8002:" that opens the message. The fifth case opens with the bare digits 8001 and refuses
    // nothing.
    EXPECT_EQ(agent_.LoginRefused(), c.refused);
  }
}

TEST_F(KiwoomAgentTest, LogoutRevokesAndEndsTheLogin) {
  // Without a token Logout returns kKiwoomRevokeNotSent, and the empty request list shows nothing
  // was sent.
  EXPECT_EQ(agent_.Logout(), kKiwoomRevokeNotSent) << "no token";
  EXPECT_TRUE(peer_.Requests().empty());

  LogInAndForget();
  // The counter is set to a nonzero value so the test can see Logout reset it.
  agent_.m_priceUpdates = 4;
  EXPECT_EQ(agent_.Logout(), 0);
  ASSERT_EQ(peer_.Requests().size(), 1u);
  const RecordedRequest revoke = peer_.Requests()[0];
  EXPECT_EQ(revoke.path, "/oauth2/revoke");
  // The revoke carries the token the peer issued on this log-in, the same one used as the bearer
  // value in later requests.
  EXPECT_EQ(revoke.Param("token"), "kiwoom-token-1");
  EXPECT_EQ(revoke.Param("appkey"), "key");
  EXPECT_EQ(revoke.Param("secretkey"), "secret");
  EXPECT_EQ(agent_.IsConnected(), 0);
  EXPECT_EQ(agent_.m_priceUpdates, 0);

  peer_.SetRevokeReply("{\"message\":\"ok\"}");
  // A revoke reply without a return_code maps to kKiwoomRevokeNoCode.
  EXPECT_EQ(agent_.Logout(), kKiwoomRevokeNoCode);
}

TEST_F(KiwoomAgentTest, DepositReadsNumbersSentAsTextAndKeepsTheRecordOnRefusal) {
  LogInAndForget();
  // The amounts arrive in three forms. "000000000900" reads as 900, the bare 12 as a number, and
  // "-000000000050" as -50, keeping its sign.
  peer_.SetRawReply("kt00004",
                    "{\"acnt_nm\":\"홍길동\",\"entr\":\"1000\",\"d2_entra\":\"000000000900\","
                    "\"tot_pur_amt\":12,\"prsm_dpst_aset_amt\":\"-000000000050\","
                    "\"return_code\":0}");
  group_info_s* record = nullptr;
  // On success QueryDeposit returns 1 and points the caller's record at the agent's own
  // m_accountRecord rather than at a copy in accounts_.
  EXPECT_EQ(agent_.QueryDeposit(nullptr, &accounts_, &record, 0), 1);
  ASSERT_EQ(record, &agent_.m_accountRecord);
  EXPECT_DOUBLE_EQ(record->deposit, 1000);
  EXPECT_DOUBLE_EQ(record->withdrawable, 900);
  EXPECT_DOUBLE_EQ(record->next_day_deposit, -50);
  const RecordedRequest request = peer_.Requests().back();
  EXPECT_EQ(request.Header("api-id"), "kt00004");
  // A single-page query sends cont-yn "N".
  EXPECT_EQ(request.Header("cont-yn"), "N");
  EXPECT_EQ(request.Header("Authorization"), "Bearer kiwoom-token-1");

  // Two kinds of refusal: a reply with an "error" field, and a nonzero return_code. Each returns 0
  // and nulls the record pointer. Each leaves the stored deposit at 1000 even though the reply
  // carries an entr of "5".
  for (const char* refusal : {"{\"error\":\"bad\",\"acnt_nm\":\"x\",\"entr\":\"5\"}",
                              "{\"return_code\":2,\"return_msg\":\"조회 실패\",\"entr\":\"5\"}"}) {
    peer_.SetRawReply("kt00004", refusal);
    EXPECT_EQ(agent_.QueryDeposit(nullptr, &accounts_, &record, 0), 0) << refusal;
    EXPECT_EQ(record, nullptr);
    EXPECT_DOUBLE_EQ(agent_.m_accountRecord.deposit, 1000) << refusal;
  }
}

// Holdings spread over pages are merged once, after the last page: none is dropped for being
// on another page, and a holding the user tuned keeps its step values.
TEST_F(KiwoomAgentTest, BalanceOverThreePagesKeepsEveryHolding) {
  LogInAndForget();
  // Three pages holding 2, 1 and 1 holdings, so the query makes three requests.
  peer_.SetBalancePages({{Holding("A005930", 10, 70000, 71000), Holding("A000660", 3, 120000, 118000)},
                         {Holding("A035420", 4, 200000, 201000)},
                         {Holding("A051910", 1, 400000, 390000)}});
  // The return value is the number of holdings merged, here 2 + 1 + 1.
  EXPECT_EQ(Balance(), 4);
  // transfer_ is an out-value of the balance query; here it stays 0.
  EXPECT_EQ(transfer_, 0);
  EXPECT_EQ(holdings_.size(), 4u);
  EXPECT_EQ(agent_.m_accountRecord.holding_count, 4);

  const std::vector<RecordedRequest> pages = peer_.RequestsFor("kt00018");
  ASSERT_EQ(pages.size(), 3u);
  // The first page sends cont-yn "N" and no next-key. Each later page sends "Y" with the next-key
  // the peer returned on the page before, for example "kt00018-1" for the second page.
  EXPECT_EQ(pages[0].Header("cont-yn"), "N");
  EXPECT_FALSE(pages[0].HasHeader("next-key"));
  EXPECT_EQ(pages[1].Header("cont-yn"), "Y");
  EXPECT_EQ(pages[1].Header("next-key"), "kt00018-1");
  EXPECT_EQ(pages[2].Header("next-key"), "kt00018-2");
  // The balance body is the same on every query; only the paging headers change.
  EXPECT_EQ(pages[0].body, "{ \"qry_tp\" : \"2\", \"dmst_stex_tp\" : \"KRX\" }");

  StockTrade_s* first = Held(L"005930");
  ASSERT_NE(first, nullptr);
  // A step value set by the user. A re-read that replaced the holding object would lose it.
  first->steps[1] = 7.5;
  EXPECT_EQ(Balance(), 4);
  EXPECT_EQ(Held(L"005930"), first) << "a first-page holding survives the later pages";
  EXPECT_DOUBLE_EQ(first->steps[1], 7.5);
  EXPECT_NE(Held(L"051910"), nullptr);
  EXPECT_EQ(holdings_.size(), 4u);

  // A holding sold since: gone after the whole list was read.
  peer_.SetBalancePages({{Holding("A005930", 10, 70000, 71000)}, {Holding("A051910", 1, 400000, 390000)}});
  // Two holdings remain: 000660 and 035420 leave the map, while 005930 keeps its object.
  EXPECT_EQ(Balance(), 2);
  EXPECT_EQ(Held(L"000660"), nullptr);
  EXPECT_EQ(Held(L"005930"), first);
}

TEST_F(KiwoomAgentTest, BalanceStopsAfterThirtyPagesAndDropsNothingItDidNotSee) {
  LogInAndForget();
  std::vector<std::vector<KiwoomHolding>> pages;
  // 31 pages of one holding each, with codes 100000 to 100030.
  for (int i = 0; i < 31; ++i) {
    pages.push_back({Holding("A" + std::to_string(100000 + i), 1, 1000, 1000)});
  }
  // The last page's holding is known from before; the cut list must not drop it.
  peer_.SetBalancePages({pages.back()});
  // The first query reads only the 31st page's holding, so the agent already knows it before the
  // cut run.
  ASSERT_EQ(Balance(), 1);
  StockTrade_s* last = Held(L"100030");
  ASSERT_NE(last, nullptr);

  // Clearing here makes the request count below cover only the cut run.
  peer_.Http().ClearRequests();
  peer_.SetBalancePages(pages);
  // With one holding per page the return equals the page limit, and exactly 30 requests go out.
  EXPECT_EQ(Balance(), kKiwoomMaxBalancePages);
  EXPECT_EQ(peer_.RequestsFor("kt00018").size(), 30u);
  // The 31st page was never read, yet its holding keeps its object: a cut list drops nothing it
  // did not see.
  EXPECT_EQ(Held(L"100030"), last);
  EXPECT_NE(Held(L"100029"), nullptr);
}

TEST_F(KiwoomAgentTest, FailedBalancePageLeavesTheHoldings) {
  LogInAndForget();
  peer_.SetBalancePages({{Holding("A005930", 10, 70000, 71000)}, {Holding("A000660", 3, 1, 1)}});
  ASSERT_EQ(Balance(), 2);
  // A refused page: return_code 2 and a message that becomes the agent's last message.
  peer_.SetRawReply("kt00018", "{\"return_code\":2,\"return_msg\":\"조회 실패\"}");
  // Both the refused reply and the non-JSON reply below return 0 and leave the two holdings as
  // they were.
  EXPECT_EQ(Balance(), 0);
  EXPECT_EQ(holdings_.size(), 2u);
  EXPECT_EQ(agent_.GetLastMessage(), L"조회 실패");
  peer_.SetRawReply("kt00018", "not json");
  EXPECT_EQ(Balance(), 0);
  EXPECT_EQ(holdings_.size(), 2u);
}

TEST_F(KiwoomAgentTest, CreditHoldingWithoutLoanDateAndFallingPrices) {
  LogInAndForget();
  KiwoomHolding credit = Holding("A005930", 10, 70000, 68000);
  // Credit kind 33 with no loan date; falling makes the peer send the prices marked with a minus.
  credit.creditKind = 33;
  credit.falling = true;
  KiwoomHolding dated = Holding("A000660", 2, 100000, 101000);
  dated.creditKind = 33;
  dated.loanDate = 20261201;
  // The third row has quantity 0.
  peer_.SetBalancePages({{credit, dated, Holding("A035720", 0, 1, 1)}});
  EXPECT_EQ(Balance(), 2) << "a row of quantity 0 is no holding";

  StockTrade_s* held = Held(L"005930");
  ASSERT_NE(held, nullptr);
  // With no loan date the credit holding gets kKiwoomOpenLoanDate, and its credit kind shows as
  // holding_kind 2.
  EXPECT_EQ(held->loan_date, kKiwoomOpenLoanDate);
  EXPECT_EQ(held->holding_kind, 2);
  EXPECT_DOUBLE_EQ(held->avg_price, 70000) << "the minus marks a falling price, not the price";
  // The current price is read as 68000 although the peer marked it with a minus.
  EXPECT_DOUBLE_EQ(held->cur_price, 68000);
  ASSERT_NE(Held(L"000660"), nullptr);
  EXPECT_EQ(Held(L"000660")->loan_date, 20261201);
  EXPECT_EQ(Held(L"035720"), nullptr);
}

TEST_F(KiwoomAgentTest, StockListsByMarketLetter) {
  LogInAndForget();
  int status = 0;
  // Letter '3' returns 0 without sending any request.
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks_, kMarketDomestic, '3', 0, 0, &status, 0), 0);
  EXPECT_TRUE(peer_.Requests().empty());

  // Page one has "A005930", with the prefix, and "000660", without it. Page two has a row without
  // a name and a repeat of 005930, so only two stocks are new.
  peer_.SetListPages({{{"A005930", "삼성전자", "0", 71000}, {"000660", "SK하이닉스", "0", 120000}},
                      {{"035720", "", "10", 1}, {"005930", "삼성전자", "0", 71000}}});
  // The slot argument 3 shows up as slot_flags[3] set on each listed stock.
  EXPECT_EQ(agent_.LoadStockList(curl_, &stocks_, kMarketDomestic, '2', 3, 0, &status, 0), 2);
  EXPECT_EQ(status, kKiwoomListRowKnown) << "the last skipped row decides";
  // Found as "005930", so the leading 'A' of the peer's code was dropped.
  const Stock_s* samsung = stocks_.Find(L"005930");
  ASSERT_NE(samsung, nullptr);
  EXPECT_EQ(samsung->name, L"삼성전자");
  EXPECT_DOUBLE_EQ(samsung->cur_price, 71000);
  EXPECT_EQ(samsung->market_letter, '2');
  EXPECT_EQ(samsung->slot_flags[3], 1);
  EXPECT_EQ(stocks_.Find(L"035720"), nullptr) << "a row without a name";
  // The agent pauses once per page, two pages here. The fake clock records the pauses instead of
  // waiting.
  EXPECT_EQ(clock_.SleptMs(), 2u * kKiwoomListPagePauseMs);

  const std::vector<RecordedRequest> pages = peer_.RequestsFor("ka10099");
  ASSERT_EQ(pages.size(), 2u);
  // Letter '2' sends mrkt_tp "10", and the second page carries the key the first reply returned.
  EXPECT_EQ(pages[0].body, "{\"mrkt_tp\": \"10\" }");
  EXPECT_EQ(pages[1].Header("next-key"), "ka10099-1");
}

TEST_F(KiwoomAgentTest, PricePollJoinsCodesWithTheExchangeSuffix) {
  LogInAndForget();
  for (const wchar_t* code : {L"005930", L"000660"}) {
    // Two domestic stocks with no prices yet. The poll below asks for both and fills them from the
    // peer's quotes.
    GfxAddStockToMap(&stocks_, code, kMarketDomestic, 0, 0, nullptr);
  }
  KiwoomQuote samsung;
  samsung.code = "005930";
  samsung.price = 71000;
  samsung.open = 72000;
  samsung.high = 72500;
  samsung.low = 70500;
  samsung.change = -1000;
  samsung.rate = -1.39;
  samsung.falling = true;
  KiwoomQuote hynix;
  hynix.code = "000660";
  hynix.price = 120000;
  peer_.SetQuotes({samsung, hynix});
  Stock_s* record = stocks_.Find(L"005930");
  // Five close slots with a count of 3: today's candle is index count - 1 = 2, which the poll sets
  // to the price.
  record->day.close.assign(5, 0.0);
  record->day.count = 3;

  std::atomic<int> running{1};
  char message[20]{};
  int code = -1;
  // Selector 2 appends "_NX" to each code. 000660 comes first although it was added second, so the
  // order follows the map, not insertion.
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 2, &stocks_, &running, 500, message,
                                &code, nullptr),
            2);
  const std::vector<RecordedRequest> asked = peer_.RequestsFor("ka10095");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, "/api/dostk/stkinfo");
  EXPECT_EQ(asked[0].body, "{ \"stk_cd\": \"000660_NX|005930_NX\"}") << "the broker's layout";
  // A successful poll writes "0" to the message buffer.
  EXPECT_STREQ(message, "0");
  EXPECT_DOUBLE_EQ(record->cur_price, 71000);
  EXPECT_DOUBLE_EQ(record->open_price, 72000);
  EXPECT_DOUBLE_EQ(record->low_price, 70500);
  EXPECT_DOUBLE_EQ(record->change, -1000);
  EXPECT_DOUBLE_EQ(record->change_rate, -1.39);
  EXPECT_DOUBLE_EQ(record->day.close[2], 71000) << "today's candle follows the price";
  // One poll counts as one price update, however many stocks it filled.
  EXPECT_EQ(agent_.m_priceUpdates, 1);

  // The combined exchange and no exchange: the same layout, byte for byte.
  const struct {
    uint8_t selector;
    const char* body;
  } polls[] = {{3, "{ \"stk_cd\": \"000660_AL|005930_AL\"}"}, {0, "{ \"stk_cd\": \"000660|005930\"}"}};
  for (const auto& poll : polls) {
    peer_.Http().ClearRequests();
    agent_.UpdatePrices(curl_, kMarketDomestic, 0, poll.selector, &stocks_, &running, 500, message,
                        &code, nullptr);
    const std::vector<RecordedRequest> sent = peer_.RequestsFor("ka10095");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, poll.body);
  }
}

TEST_F(KiwoomAgentTest, PricePollSendsFiftyCodesARequestPausingAfterFullBatches) {
  LogInAndForget();
  std::vector<KiwoomQuote> quotes;
  // 120 domestic stocks with codes 300000 to 300119, each with a quote, plus one overseas stock
  // below that the domestic poll must skip.
  for (int i = 0; i < 120; ++i) {
    const std::string code = std::to_string(300000 + i);
    GfxAddStockToMap(&stocks_, std::wstring(code.begin(), code.end()).c_str(), kMarketDomestic, 0,
                     0, nullptr);
    KiwoomQuote q;
    q.code = code;
    q.price = 1000 + i;
    quotes.push_back(q);
  }
  GfxAddStockToMap(&stocks_, L"AAPL", kMarketOverseas, 0, 0, nullptr);
  peer_.SetQuotes(quotes);
  std::atomic<int> running{1};
  char message[20]{};
  int code = -1;
  EXPECT_EQ(agent_.UpdatePrices(curl_, kMarketDomestic, 0, 1, &stocks_, &running, 500, message,
                                &code, nullptr),
            120);
  const std::vector<RecordedRequest> asked = peer_.RequestsFor("ka10095");
  ASSERT_EQ(asked.size(), 3u);
  // 120 codes in batches of 50 give 50, 50 and 20.
  const size_t counts[] = {50, 50, 20};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& body = asked[i].body;
    EXPECT_EQ(body.rfind("{ \"stk_cd\": \"", 0), 0u) << body;
    // The number of codes in a batch is the number of '|' separators plus one.
    EXPECT_EQ(static_cast<size_t>(std::count(body.begin(), body.end(), '|')) + 1, counts[i]);
    EXPECT_EQ(body.find("AAPL"), std::string::npos);
  }
  // 1000 ms is two pauses of 500 ms, one after each full batch of 50.
  EXPECT_EQ(clock_.SleptMs(), 1000u) << "two pauses: none after the last, partial batch";
}

TEST_F(KiwoomAgentTest, ReadersTakeMalformedRepliesWithoutHarm) {
  // The inputs are empty text, cut JSON, the wrong top-level type, null, fields of the wrong type,
  // an array of non-object rows, and a quantity beyond double range.
  const char* replies[] = {"",          "{",     "[]",        "null",
                           "{\"token\":5}", "{\"list\":{}}", "{\"atn_stk_infr\":[1,\"x\",{}]}",
                           "{\"acnt_evlt_remn_indv_tot\":[{\"stk_cd\":7,\"rmnd_qty\":\"1e999\"}]}"};
  for (const char* reply : replies) {
    const size_t len = std::strlen(reply);
    // Each reader must give an empty or zero result for every input without touching anything
    // else.
    EXPECT_TRUE(ReadKiwoomTokenReply(reply, len).token.empty()) << reply;
    KiwoomDeposit_s deposit;
    EXPECT_FALSE(ReadKiwoomDepositReply(reply, len, &deposit)) << reply;
    BalanceReply_s balance;
    agent_.ReadBalanceReply(kMarketDomestic, reply, len, &balance);
    EXPECT_TRUE(balance.rows.empty()) << reply;
    // ParseStockList and ParseMultiPriceResponse must return 0 and add no stock for any of these
    // inputs.
    EXPECT_EQ(agent_.ParseStockList(reply, &stocks_, 1, "KR", '1', 0, 0, nullptr), 0) << reply;
    EXPECT_EQ(agent_.ParseMultiPriceResponse(0, reply, len, &stocks_, nullptr, nullptr, nullptr), 0)
        << reply;
  }
  int64_t epoch = 0;
  // Month 13 is rejected, and the conversion reports failure.
  EXPECT_FALSE(KiwoomDateTimeToEpoch("20261340000000", &epoch));
  ASSERT_TRUE(KiwoomDateTimeToEpoch("19700101090000", &epoch));
  // This fixes the conversion's nine-hour offset: Korean 09:00 on the first epoch day is epoch
  // second 0.
  EXPECT_EQ(epoch, 0) << "09:00 in Korea is midnight UTC";
}

}  // namespace
}  // namespace orv::test

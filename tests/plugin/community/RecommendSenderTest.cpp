// Sending a recommendation at the loopback web server: the upload form and what its replies
// mean, the SMS chunks of the recipients (only confirmed sends count), the profit check's form
// and codes, the cafe join, and the SMS service's token request over verified TLS.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/support/HttpForm.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/recommend/RecommendComposer.h"
#include "plugin/community/recommend/RecommendSender.h"
#include "tests/ScratchPaths.h"
#include "tests/peers/TestCa.h"
#include "tests/plugin/community/WebFixture.h"

namespace orv::test {
namespace {

// The fixture adds a peer user whose id, index and token match WebFixture's logged-in state, and
// cafe 8, managed by that user, with three phone numbers. It also installs the default
// recommendation handlers. ctx points at the fixture's run settings and login, so every call below
// posts as user 77.
class RecommendSenderTest : public WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    WebServerUser user;
    user.userId = "a+b>?";
    user.userIdx = 77;
    user.token = "tk-77";
    peer.AddUser(user);
    WebServerCafe cafe;
    cafe.idx = 8;
    cafe.title = "테스트 카페";
    cafe.managerIdx = 77;
    // An accepted upload returns these three numbers as its tels string, each followed by ';', as
    // the first test checks.
    cafe.phones = {"01011112222", "01033334444", "01055556666"};
    peer.ServeCafes({cafe});
    // The cancel test calls this again after installing a failing handler, so that its chunks are
    // answered normally.
    peer.ServeRecommendations();
    ctx.run = &run;
    ctx.login = &login;
  }

  // Builds one recommendation for cafe 8 by author 77. The struct carries both buy-side and
  // sell-side values, and kind picks which set goes out. Kind 1 sends the buy_* parts, for example
  // bandHigh 72100 as buy_price2. Kind 7 sends the sell_* parts, for example sellRate 70 as
  // sell_rate.
  RecUpload_s Upload(int kind) {
    RecUpload_s u;
    // Only the date is set here. The form's rec_time comes out as "2025-03-07 00:00:00".
    u.recTime.wYear = 2025;
    u.recTime.wMonth = 3;
    u.recTime.wDay = 7;
    u.cafe = 8;
    u.smsSend = 1;
    u.title = L"제목";
    u.message = L"짧은 메시지";
    u.authorIndex = 77;
    u.authorName = L"홍길동";
    u.nationCode = "KR";
    u.code = L"005930";
    u.market = '1';
    u.name = L"삼성전자";
    u.kind = kind;
    u.freeFlag = 0;
    u.rebuy = 1;
    u.strong = 1;
    u.weight = 20;
    u.days = 45;
    u.comment = L"실적 개선";
    u.bandLow = 67900;
    u.bandHigh = 72100;
    u.curPrice = 70000;
    u.target1 = 73500;
    u.stopPrice = 63000;
    u.minProfitRate = 5;
    u.lossCutRate = -10;
    u.sellRate = 70;
    return u;
  }

  RecWebContext_s ctx;
};

// The 13 login parts that lead every form posted to the web server, in this order. Each expected
// part list is these names followed by the request's own fields.
const std::vector<std::string> kLoginFields = {"rsp",  "b2b",  "gdp",  "deployer", "apk",
                                               "co",   "agc",  "uidx", "tk",       "uid2",
                                               "chk4", "chk5", "key"};

// Appends tail to a copy of head. For example, With(kLoginFields, common) gives the 13 login names
// followed by the 14 common upload names.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(RecommendSenderTest, TheUploadCarriesTheRecommendationAndReadsTheRecipients) {
  RecUploadReply_s reply;
  EXPECT_EQ(PostRecommendation(nullptr, ctx, Upload(1), &reply), 0);
  // Exactly one post must reach the upload path, and the part list below must match in full and in
  // order.
  const auto sent = To("/stock/cafe_rec_items_up");
  ASSERT_EQ(sent.size(), 1u);
  const RecordedRequest& r = sent[0];
  const std::vector<std::string> common = {"to",          "rec_time",   "cafe",       "pc_sms_send",
                                           "tit",         "msg",        "author_idx", "author_name",
                                           "nation_code", "stock_code", "stock_mkt",  "stock_name",
                                           "buy_or_sell", "free"};
  EXPECT_EQ(PartNames(r), With(With(kLoginFields, common),
                               {"buy_on", "buy_more", "strong_buy_on", "buy_rate", "invest_term",
                                "buy_msg", "buy_price", "buy_price2", "buy_price_cur",
                                "target_price", "cut_price", "min_profit_rate", "losscut_rate"}));
  EXPECT_EQ(PartValue(r, "rsp"), "json");
  EXPECT_EQ(PartValue(r, "to"), "*cafe*");
  EXPECT_EQ(PartValue(r, "rec_time"), "2025-03-07 00:00:00");
  EXPECT_EQ(PartValue(r, "tit"), "제목");
  EXPECT_EQ(PartValue(r, "author_name"), "홍길동");
  EXPECT_EQ(PartValue(r, "stock_mkt"), "1");
  EXPECT_EQ(PartValue(r, "buy_or_sell"), "1");
  EXPECT_EQ(PartValue(r, "free"), "0");
  EXPECT_EQ(PartValue(r, "buy_msg"), "실적 개선");
  // The value is compared as a number, so any decimal formatting of 72100 passes.
  EXPECT_EQ(std::atof(PartValue(r, "buy_price2").c_str()), 72100);
  EXPECT_EQ(std::atof(PartValue(r, "losscut_rate").c_str()), -10);
  // The server took it and names three recipients.
  EXPECT_TRUE(RecUploadAccepted(reply));
  EXPECT_EQ(reply.idx, 1);
  EXPECT_EQ(reply.smsOk, 3);
  EXPECT_EQ(reply.smsReq, 3);
  EXPECT_TRUE(reply.hasTels);
  EXPECT_EQ(reply.tels, "01011112222;01033334444;01055556666;");

  // Any other kind sends the sell fields instead.
  ASSERT_EQ(PostRecommendation(nullptr, ctx, Upload(7), &reply), 0);
  // The recording now holds both uploads, so back() takes the sell-side one.
  const RecordedRequest hold = To("/stock/cafe_rec_items_up").back();
  EXPECT_EQ(PartNames(hold),
            With(With(kLoginFields, common),
                 {"sell_on", "strong_sell_on", "sell_price", "sell_msg", "sell_rate"}));
  EXPECT_EQ(PartValue(hold, "sell_rate"), "70");
  EXPECT_EQ(PartValue(hold, "buy_or_sell"), "7");
  // The peer numbers accepted uploads in arrival order, so the second one gets idx 2.
  EXPECT_EQ(reply.idx, 2);
}

// Acceptance needs all of these: status 200, a JSON body, err present and 0, and a non-zero idx. A
// 500 is refused even with a good body, and httpStatus still reports it.
TEST_F(RecommendSenderTest, OnlyAnUploadWithAnIndexAndNoErrorIsAccepted) {
  const struct {
    const char* what;
    int status;
    const char* body;
    bool accepted;
  } cases[] = {
      {"idx and err 0", 200, R"({"err":0,"idx":9,"sms_ok_cnt":0,"sms_req_cnt":4})", true},
      {"idx 0 with err 0", 200, R"({"err":0,"idx":0})", false},
      {"an error", 200, R"({"err":5,"idx":9})", false},
      {"no err", 200, R"({"idx":9})", false},
      {"a server fault", 500, R"({"err":0,"idx":9})", false},
      {"not json", 200, "<html>gateway</html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeerReply answer;
    answer.status = c.status;
    answer.body = c.body;
    // Each case installs its own answer on the upload path before posting.
    peer.Http().On("POST", "/stock/cafe_rec_items_up", answer);
    RecUploadReply_s reply;
    // The return value is ignored here; acceptance is judged only from the reply fields.
    PostRecommendation(nullptr, ctx, Upload(1), &reply);
    EXPECT_EQ(RecUploadAccepted(reply), c.accepted);
    EXPECT_EQ(reply.httpStatus, c.status);
  }
  // This reply is built by hand to pin the failure text. The text shows err, then httpStatus after
  // H, postResult after R and length after L. Its last line shows smsOk (0 here) against smsReq
  // (4).
  RecUploadReply_s reply;
  reply.err = 0;
  reply.idx = 0;
  reply.httpStatus = 200;
  reply.postResult = 0;
  reply.length = 11;
  reply.smsReq = 4;
  EXPECT_EQ(
      WideToUtf8(RecUploadFailureText(L"매수", reply)),
      "매수 추천하지 못했습니다.\n----\n에러 : 0(D0/H200/R0/L11)\n송신성공 : 0 (고객수 : 4명)");
  // With smsOk 4 of smsReq 4, the success text reports 4 sent out of 4. Passing true adds the
  // clipboard line.
  reply.smsOk = 4;
  EXPECT_EQ(WideToUtf8(RecUploadSuccessText(L"매도", reply, true)),
            "종목 매도 추천을 했으며, 잠시 기다려 주세요.\n문자를 송신중입니다.\n문자 송신 : "
            "4명(고객수 : 4명)\n(추천 메시지는 클립보드에 복사 되었습니다)");
}

// A list of 25 numbers, each ended by ';', comes out as chunks of 10, 10 and 5. Joining the chunks
// gives back the list unchanged, so no number or separator is lost.
TEST(SmsRecipients, HandsOutTenNumbersAChunk) {
  std::string list;
  // Each number is "0100000" followed by 1001 to 1025, which gives 11 characters plus ';'.
  for (int i = 1; i <= 25; ++i) list += "0100000" + std::to_string(1000 + i) + ";";
  CSmsRecipients recipients;
  recipients.Reset(list);
  std::vector<int> counts;
  std::string chunk, joined;
  int count = 0;
  while (recipients.Next(&chunk, &count)) {
    counts.push_back(count);
    joined += chunk;
  }
  EXPECT_EQ(counts, (std::vector<int>{10, 10, 5}));
  EXPECT_EQ(joined, list);
  // A last number without its separator travels with the chunk before it, uncounted.
  recipients.Reset("01011112222;01033334444");
  ASSERT_TRUE(recipients.Next(&chunk, &count));
  EXPECT_EQ(chunk, "01011112222;01033334444");
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(recipients.Next(&chunk, &count));
  // An empty list leaves nothing to hand out.
  recipients.Reset("");
  EXPECT_TRUE(recipients.Done());
}

// SendSmsChunk returns the sms_ok_cnt the server confirms. It posts the login parts, then
// recv_tels from chunk.numbers, rec from recIndex, buy_or_sell from kind and recv_tels_cnt from
// count.
TEST_F(RecommendSenderTest, AChunkCountsWhatTheServerConfirmed) {
  RecSmsChunk_s chunk;
  chunk.numbers = "01011112222;01033334444;";
  chunk.count = 2;
  chunk.message = L"짧은 메시지";
  chunk.recIndex = 31;
  chunk.cafe = 8;
  chunk.kind = 2;
  // A real handle is passed here and used again for a second chunk. The later calls pass nullptr
  // instead.
  CURL* curl = curl_easy_init();
  EXPECT_EQ(SendSmsChunk(curl, ctx, chunk, "0212345678"), 2);
  const auto sent = To("/stock/cafe_rec_sms_send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(PartNames(sent[0]), With(kLoginFields, {"recv_tels", "msg", "rec", "cafe",
                                                    "buy_or_sell", "recv_tels_cnt"}));
  EXPECT_EQ(PartValue(sent[0], "recv_tels"), "01011112222;01033334444;");
  EXPECT_EQ(PartValue(sent[0], "rec"), "31");
  EXPECT_EQ(PartValue(sent[0], "buy_or_sell"), "2");
  EXPECT_EQ(PartValue(sent[0], "recv_tels_cnt"), "2");
  // The handle is used again for the next chunk.
  EXPECT_EQ(SendSmsChunk(curl, ctx, chunk, "0212345678"), 2);
  curl_easy_cleanup(curl);

  // A failed post, a refusal or a reply without a count sends nobody.
  for (const PeerReply& answer : {PeerReply{500, R"({"sms_ok_cnt":2})"},
                                  PeerReply{200, R"({"err":-1})"}, PeerReply{200, "cut"}}) {
    peer.Http().On("POST", "/stock/cafe_rec_sms_send", answer);
    EXPECT_EQ(SendSmsChunk(nullptr, ctx, chunk, "0212345678"), 0) << answer.body;
  }
  // Without a sender number or a recommendation number nothing goes out.
  const size_t before = To("/stock/cafe_rec_sms_send").size();
  EXPECT_EQ(SendSmsChunk(nullptr, ctx, chunk, ""), 0);
  chunk.recIndex = 0;
  EXPECT_EQ(SendSmsChunk(nullptr, ctx, chunk, "0212345678"), 0);
  EXPECT_EQ(To("/stock/cafe_rec_sms_send").size(), before);
}

TEST_F(RecommendSenderTest, AChunkRunGoesOnPastAFailedChunkAndStopsWhenCancelled) {
  // 25 numbers: chunks of 10, 10 and 5. The server fails the second chunk (500, then a reset
  // connection on the next run): it is not counted, and the third still goes out once.
  std::string list;
  for (int i = 0; i < 25; ++i) list += "0102000" + std::to_string(1000 + i) + ";";
  CSmsRecipients recipients;
  recipients.Reset(list);
  RecSmsChunk_s base;
  base.message = L"짧은 메시지";
  base.recIndex = 31;
  base.cafe = 8;
  for (const PeerReply::Wire failure : {PeerReply::Wire::kWhole, PeerReply::Wire::kReset}) {
    // Clearing the recording makes the counts below reflect this pass only.
    peer.Http().ClearRequests();
    int posts = 0;
    // The handler echoes recv_tels_cnt as sms_ok_cnt, so every good chunk is fully confirmed. The
    // second post of each pass fails with 500, sent whole on the first pass and as a reset
    // connection on the second.
    peer.Http().On("POST", "/stock/cafe_rec_sms_send", [&posts, failure](const RecordedRequest& r) {
      PeerReply reply{200, R"({"err":0,"sms_ok_cnt":)" + r.Part("recv_tels_cnt")->content + "}"};
      if (++posts == 2) {
        reply.status = 500;
        reply.wire = failure;
      }
      return reply;
    });
    std::vector<int> progress;
    const RecSmsRun_s run = SendSmsChunks(nullptr, ctx, recipients, base, "0212345678", nullptr,
                                          nullptr, [&progress](int n) { progress.push_back(n); });
    // posted counts all 25 numbers, including the failed chunk's 10. confirmed counts only 10 + 5.
    // The progress callback gets the running confirmed total after each chunk: 10, 10 (unchanged
    // by the failure), then 15.
    EXPECT_EQ(run.confirmed, 15);
    EXPECT_EQ(run.posted, 25);
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(progress, (std::vector<int>{10, 10, 15}));
    std::vector<std::string> counts;
    for (const RecordedRequest& r : To("/stock/cafe_rec_sms_send"))
      counts.push_back(PartValue(r, "recv_tels_cnt"));
    // Three posts are made, so the failed chunk's numbers are not retried.
    EXPECT_EQ(counts, (std::vector<std::string>{"10", "10", "5"}));
  }

  // Cancelled after the first chunk: nothing further goes out.
  peer.Http().ClearRequests();
  peer.ServeRecommendations();
  // The cancel check returns false on its first call and true on its second, so exactly one chunk
  // of 10 goes out before the run stops.
  int checks = 0;
  const RecSmsRun_s run = SendSmsChunks(nullptr, ctx, recipients, base, "0212345678",
                                        [&checks] { return ++checks > 1; }, nullptr, nullptr);
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(run.posted, 10);
  EXPECT_EQ(run.confirmed, 10);
  EXPECT_EQ(To("/stock/cafe_rec_sms_send").size(), 1u);
}

// A priced recommendation's profit is its current price against its recommended price, not the
// figure the server sent with the list; without a price, or a recommended price, the
// downloaded figure stands.
TEST(RecProfitItems, EachPricedRecommendationsProfitIsItsPriceAgainstTheRecommendedPrice) {
  // Builds a downloaded recommendation with its market, code, the server's profit figure and the
  // recommended price.
  auto rec = [](uint8_t market, const wchar_t* code, double profit, double recPrice) {
    CafeRecStock_s stock;
    stock.market = market;
    stock.code = code;
    stock.values.profit = profit;
    stock.values.recPrice = recPrice;
    return stock;
  };
  // Expected results: 005930 is looked up at 71000 against 70000, giving 1000 × 100 / 70000, about
  // 1.43. 000660's lookup names another code, so its price is 0 and its -7.5 stays. 035420 gives
  // 180000 against 200000, which is -10. 068270 is not found, so 0 stays. 207940 has no
  // recommended price, so its 4 stays although its price becomes 800000.
  const std::vector<CafeRecStock_s> recs = {
      rec(1, L"005930", 3.25, 70000), rec(1, L"000660", -7.5, 100000),
      rec(2, L"035420", 12, 200000), rec(1, L"068270", 0, 50000), rec(1, L"207940", 4, 0)};
  std::vector<std::pair<int, std::wstring>> asked;
  const auto items = RecProfitItemsOf(recs, [&](int market, const std::wstring& code) {
    asked.emplace_back(market, code);
    RecStock_s stock;
    if (code == L"005930" || code == L"035420" || code == L"207940") {
      stock.found = true;
      stock.code = code;
      stock.curPrice = code == L"005930" ? 71000 : code == L"035420" ? 180000 : 800000;
    } else if (code == L"000660") {
      stock.found = true;  // the lookup answered another stock: no price for this one
      stock.code = L"000661";
      stock.curPrice = 99;
    }
    return stock;
  });
  ASSERT_EQ(items.size(), 5u);
  // Every recommendation is looked up in list order with its market and code, including the one
  // without a recommended price.
  EXPECT_EQ(asked,
            (std::vector<std::pair<int, std::wstring>>{
                {1, L"005930"}, {1, L"000660"}, {2, L"035420"}, {1, L"068270"}, {1, L"207940"}}));
  const double prices[] = {71000, 0, 180000, 0, 800000};
  const double profits[] = {1000 * 100.0 / 70000, -7.5, -10, 0, 4};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].code, recs[i].code);
    EXPECT_EQ(items[i].price, prices[i]) << i;
    EXPECT_DOUBLE_EQ(items[i].profitRate, profits[i]) << i;
  }
}

TEST_F(RecommendSenderTest, TheProfitCheckSendsThePricedStocksByTheirPlace) {
  // Only the second item has a price.
  const std::vector<RecProfitItem_s> items = {
      {L"005930", 0, 0}, {L"000660", 120000, 12.5}, {L"035420", 0, 0}};
  // 0 means the check may go ahead: access is given, the cafe is non-zero and at least one item is
  // priced.
  EXPECT_EQ(RecProfitCheckPrecondition(true, 8, items), 0);
  int checked = 0;
  SYSTEMTIME date{};
  date.wYear = 2025;
  date.wMonth = 3;
  date.wDay = 7;
  // Only priced items are sent, named by their 1-based place in the list, so the second item goes
  // out as code_2, profit_2 and price_2. item_cnt still counts all three items, and checked comes
  // from the reply's check_cnt.
  EXPECT_EQ(PostProfitCheck(nullptr, ctx, date, 8, 0, items, &checked), 0);
  EXPECT_EQ(checked, 1);
  const RecordedRequest r = To("/stock/cafe_rec_items_up").back();
  EXPECT_EQ(PartNames(r),
            With(kLoginFields, {"to", "rec_time", "cafe", "pc_sms_send", "buy_or_sell", "op",
                                "item_cnt", "code_2", "profit_2", "price_2"}));
  // Profit checks post to the same path as uploads. These two values are what set them apart in
  // the form.
  EXPECT_EQ(PartValue(r, "buy_or_sell"), "11");
  EXPECT_EQ(PartValue(r, "op"), "7");
  EXPECT_EQ(PartValue(r, "item_cnt"), "3");
  EXPECT_EQ(PartValue(r, "code_2"), "000660");
  EXPECT_EQ(std::atof(PartValue(r, "profit_2").c_str()), 12.5);
  EXPECT_EQ(std::atof(PartValue(r, "price_2").c_str()), 120000);

  // Who may check, and with what.
  EXPECT_EQ(RecProfitCheckPrecondition(false, 8, items), kProfitCheckNoAccess);
  EXPECT_EQ(RecProfitCheckPrecondition(true, 0, items), kProfitCheckNoAccess);
  EXPECT_EQ(RecProfitCheckPrecondition(true, 8, {}), kProfitCheckNoAccess);
  // A list whose items all have price 0 is refused with its own code, separate from the access
  // refusals above.
  EXPECT_EQ(RecProfitCheckPrecondition(true, 8, {{L"005930", 0, 0}}), kProfitCheckNoPrices);

  // The codes of the replies.
  const struct {
    int status;
    const char* body;
    int code;
  } replies[] = {{200, R"({"err":0,"check_cnt":1})", 0},
                 {200, R"({"err":9})", 9},
                 {200, R"({"check_cnt":1})", kProfitCheckNoErr},
                 {404, "missing", 404}};
  for (const auto& c : replies) {
    peer.Http().On("POST", "/stock/cafe_rec_items_up", PeerReply{c.status, c.body});
    EXPECT_EQ(PostProfitCheck(nullptr, ctx, date, 8, 0, items, &checked), c.code) << c.body;
  }
  // With 0 as the second argument, a null body gives kProfitCheckNoReply and "{}" gives
  // kProfitCheckNoStatus.
  EXPECT_EQ(ReadProfitCheckReply(nullptr, 0, &checked), kProfitCheckNoReply);
  EXPECT_EQ(ReadProfitCheckReply("{}", 0, &checked), kProfitCheckNoStatus);
  peer.Stop();
  // Once the peer is stopped no reply arrives, and the post returns kProfitCheckNoReply.
  EXPECT_EQ(PostProfitCheck(nullptr, ctx, date, 8, 0, items, &checked), kProfitCheckNoReply);
}

TEST_F(RecommendSenderTest, JoiningACafeAsksTheServerWithTheUsersToken) {
  std::string message;
  // A successful join returns 0 and passes on the server's message.
  EXPECT_EQ(RequestCafeJoin(nullptr, ctx, 8, &message), 0);
  EXPECT_EQ(message, "requested");
  const auto sent = To("/stock/cafe_join_up");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].Param("opcmd"), "list");
  EXPECT_EQ(sent[0].Param("num"), "8");
  EXPECT_EQ(sent[0].Param("tk"), "tk-77");
  EXPECT_EQ(sent[0].Param("rsp"), "json");
  // Refused, and unanswered.
  snprintf(login.szToken, sizeof login.szToken, "other");
  EXPECT_EQ(RequestCafeJoin(nullptr, ctx, 8, &message), -1);
  EXPECT_EQ(message, "login required");
  peer.Stop();
  EXPECT_EQ(RequestCafeJoin(nullptr, ctx, 8, &message), -1);
}

// Without a trusted CA file, the test CA's certificate fails verification, so no request reaches
// the service and the call returns nullptr. The reply is a heap string that the caller releases
// with std::free.
TEST(SmsApiToken, TheTokenRequestVerifiesTheServer) {
  const TestCa ca("SMS Test CA");
  HttpPeer service(ca);
  service.On("POST", "/oauth/token", PeerReply{200, R"({"access_token":"abc"})"});
  ASSERT_TRUE(service.Start());
  const std::string url = service.Url("/oauth/token");
  CURL* curl = curl_easy_init();

  // The system store does not know the test CA: no token, nothing received.
  GfxSetHttpCaCertFile(nullptr);
  char* reply = RequestSmsApiToken(curl, url.c_str(), 1, "user", "secret");
  EXPECT_EQ(reply, nullptr);
  std::free(reply);
  EXPECT_TRUE(service.Requests().empty());

  // With the CA it trusts, the token comes back.
  const std::string caFile = orv::test::ProcessScratchFolder() + "/sms_token_ca.pem";
  ASSERT_TRUE(ca.WriteCertificate(caFile));
  GfxSetHttpCaCertFile(caFile.c_str());
  // mode picks the body and content type. Mode 1 sends a form-encoded grant_type. Mode 2 sends the
  // same body labelled as JSON. Mode 0 keeps the form content type but sends an empty body.
  const struct {
    int mode;
    const char* contentType;
    const char* body;
  } modes[] = {{1, "application/x-www-form-urlencoded", "grant_type=client_credentials"},
               {2, "application/json; charset=utf-8", "grant_type=client_credentials"},
               {0, "application/x-www-form-urlencoded", ""}};
  for (const auto& m : modes) {
    service.ClearRequests();
    reply = RequestSmsApiToken(curl, url.c_str(), m.mode, "user", "secret");
    ASSERT_NE(reply, nullptr) << m.mode;
    EXPECT_STREQ(reply, R"({"access_token":"abc"})");
    std::free(reply);
    const auto got = service.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(got[0].Header("Content-Type"), m.contentType);
    EXPECT_EQ(got[0].body, m.body);
    EXPECT_EQ(got[0].Header("User-Agent"), "Mozilla/4.0 (compatible SMS API C Client)");
  }
  // Without credentials nothing is sent.
  service.ClearRequests();
  // Empty credentials return nullptr before any request is made.
  EXPECT_EQ(RequestSmsApiToken(curl, url.c_str(), 1, "", ""), nullptr);
  EXPECT_TRUE(service.Requests().empty());
  GfxSetHttpCaCertFile(nullptr);
  curl_easy_cleanup(curl);
}

}  // namespace
}  // namespace orv::test

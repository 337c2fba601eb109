// Reports to the loopback web server: each upload's form fields and files, the order report's
// 8,000-character parts, failed uploads, SMS replies, the cafe recommendation and the
// per-order report; the holdings-sync worker.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/support/HttpForm.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/HoldingsSyncWorker.h"
#include "tests/ScratchPaths.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/TestCa.h"
#include "tests/plugin/community/WebFixture.h"

namespace orv::test {
namespace {

const std::vector<std::string> kLoginFields = {"co",   "agc",  "uidx", "tk",
                                               "uid2", "chk4", "chk5", "key"};

std::vector<std::string> WithLogin(std::vector<std::string> rest) {
  std::vector<std::string> all = kLoginFields;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

PeerReply Json(const std::string& body, int status = 200) {
  PeerReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

using WebReportsTest = WebFixture;

// The order report is a multipart form whose part names must match exactly and in order: the login
// fields first, then the six report fields. op_qry carries the wide text converted to UTF-8,
// newline included.
TEST_F(WebReportsTest, OrderReportSendsTheLinesWithLoginFieldsInOrder) {
  peer.Http().On("POST", "/stock/order_up3", Json("{\"err\":0,\"msg\":\"ok\"}"));
  CWebReports reports(web, engine);
  const std::wstring lines = L"삼성전자 매도 10주\n카카오 매도 3주";
  // kUploadSent is returned here because the single part got a reply with err 0.
  EXPECT_EQ(kUploadSent, reports.UploadMoneyLog(nullptr, lines, 2));

  // To(path) returns what the peer recorded for that path. Two short lines stay under the
  // 8,000-character cap, so exactly one request is expected.
  const auto requests = To("/stock/order_up3");
  ASSERT_EQ(1u, requests.size());
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(WithLogin({"rsp", "sector", "b2b", "op", "op_qry", "op_cnt"}), PartNames(r));
  EXPECT_EQ("77", PartValue(r, "uidx"));
  EXPECT_EQ("tk-77", PartValue(r, "tk"));
  // In a form, uid2 carries the identity's Base64 id unchanged. The cafe page URLs later carry
  // escapedId instead.
  EXPECT_EQ(web.m_identity.idBase64, PartValue(r, "uid2"));  // unescaped in forms
  EXPECT_EQ("json", PartValue(r, "rsp"));
  EXPECT_EQ("MONEY_LOG", PartValue(r, "sector"));
  EXPECT_EQ("stock", PartValue(r, "b2b"));
  EXPECT_EQ("1", PartValue(r, "op"));
  EXPECT_EQ(WideToUtf8(lines), PartValue(r, "op_qry"));
  EXPECT_EQ("2", PartValue(r, "op_cnt"));
  EXPECT_EQ(kWebAgentUserAgent, r.Header("User-Agent"));
}

// Empty text, a line count of zero, and text made only of newlines each return kUploadNothing.
// None of them reaches the server, so no request is recorded.
TEST_F(WebReportsTest, OrderReportWithoutLinesSendsNothing) {
  peer.Http().On("POST", "/stock/order_up3", Json("{\"err\":0}"));
  CWebReports reports(web, engine);
  EXPECT_EQ(kUploadNothing, reports.UploadMoneyLog(nullptr, L"", 3));
  EXPECT_EQ(kUploadNothing, reports.UploadMoneyLog(nullptr, L"line", 0));
  EXPECT_EQ(kUploadNothing, reports.UploadMoneyLog(nullptr, L"\n\n", 2));
  EXPECT_TRUE(To("/stock/order_up3").empty());
}

// Lines over 8,000 characters go in several requests of at most 8,000 characters, whole lines
// each, and no line is lost.
TEST_F(WebReportsTest, OrderReportOverTheCapIsSentInPartsWithoutDroppingLines) {
  // Every part gets an accepted reply, so the whole report counts as sent.
  peer.Http().On("POST", "/stock/order_up3", Json("{\"err\":0}"));
  CWebReports reports(web, engine);
  std::wstring lines;
  std::vector<std::wstring> expected;
  // Builds 300 lines of exactly 39 characters each. resize pads the label, index and comma with
  // one repeated character. Joined by 299 newlines, the text is 300*39+299 = 11,999 characters,
  // above the cap.
  for (int i = 0; i < 300; ++i) {
    std::wstring line = L"주문" + std::to_wstring(i) + L",";
    line.resize(39, L'가');
    expected.push_back(line);
    lines += (i ? L"\n" : L"") + line;
  }
  ASSERT_GT(lines.size(), kMoneyLogMaxChars);
  EXPECT_EQ(kUploadSent, reports.UploadMoneyLog(nullptr, lines, 300));

  const auto requests = To("/stock/order_up3");
  // A part of whole 39-character lines holds at most 200 of them (200*39+199 = 7,999 characters;
  // 201 would need 8,039). So 300 lines cannot fit in one part, and the test expects exactly two.
  ASSERT_EQ(2u, requests.size());
  std::vector<std::wstring> received;
  int counted = 0;
  for (const RecordedRequest& r : requests) {
    const std::wstring text = Utf8ToWide(PartValue(r, "op_qry"));
    EXPECT_LE(text.size(), kMoneyLogMaxChars);
    int lineCount = 0;
    // Splits each part on newlines. Because the loop runs while at <= size, a trailing newline
    // would yield an empty extra line and make the comparison fail. That proves parts neither
    // start nor end with a separator.
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find(L'\n', at);
      if (end == std::wstring::npos) end = text.size();
      received.push_back(text.substr(at, end - at));
      ++lineCount;
      at = end + 1;
    }
    // Each request's op_cnt must equal the lines in that part alone, not the total of 300.
    EXPECT_EQ(std::to_string(lineCount), PartValue(r, "op_cnt"));
    counted += lineCount;
  }
  EXPECT_EQ(300, counted);
  // The received lines, concatenated in request order, must equal the original sequence. This
  // means parts are sent in order, with no line dropped or repeated.
  EXPECT_EQ(expected, received);
}

// Only a line longer than the cap is cut. Tracing "a", 20,000 x's, "b": "a" alone, then 8,000 x,
// then 8,000 x, then 4,000 x with "\nb". That gives four parts and 1+1+1+2 = 5 counted lines. The
// newline after "a" is dropped at the part boundary, which is why the joined text lacks it.
TEST(MoneyLogSplit, CutsOnlyLinesLongerThanThePart) {
  const std::wstring longLine(20000, L'x');
  const auto parts = SplitMoneyLog(L"a\n" + longLine + L"\nb");
  ASSERT_EQ(4u, parts.size());
  std::wstring joined;
  int lines = 0;
  for (const auto& part : parts) {
    EXPECT_LE(part.text.size(), kMoneyLogMaxChars);
    joined += part.text;
    lines += part.lines;
  }
  EXPECT_EQ(L"a" + longLine + L"\nb", joined);
  EXPECT_EQ(5, lines);
}

// A transfer error, a status other than 200, a reply without "err" or a refusal is a failed
// upload; the other parts are still sent.
TEST_F(WebReportsTest, FailedOrderReportIsReportedAsFailed) {
  // Each case installs a different reply on the same path and uses a fresh CWebReports. Any of
  // these replies must yield kUploadFailed.
  struct Case {
    const char* name;
    PeerReply reply;
  } cases[] = {
      {"no err", Json("{\"msg\":\"ok\"}")},
      {"refused", Json("{\"err\":5,\"msg\":\"no\"}")},
      {"status 500", Json("{\"err\":0}", 500)},
      {"proxy page", Json("<html>gateway</html>")},
  };
  for (const Case& c : cases) {
    peer.Http().On("POST", "/stock/order_up3", c.reply);
    CWebReports reports(web, engine);
    EXPECT_EQ(kUploadFailed, reports.UploadMoneyLog(nullptr, L"x", 1)) << c.name;
  }

  // The first part fails, the second is still sent.
  std::atomic<int> calls{0};
  // The handler form of On answers the first call with an empty object (no err) and later calls
  // with err 0. A single 9,000-character line is cut into 8,000 and 1,000, so two requests go out.
  // One failed part still makes the whole result kUploadFailed.
  peer.Http().On("POST", "/stock/order_up3", [&calls](const RecordedRequest&) {
    return ++calls == 1 ? Json("{}") : Json("{\"err\":0}");
  });
  CWebReports reports(web, engine);
  EXPECT_EQ(kUploadFailed, reports.UploadMoneyLog(nullptr, std::wstring(9000, L'z'), 1));
  EXPECT_EQ(2, calls.load());

  // No server at all.
  peer.Stop();
  // With the peer stopped, the transfer itself fails. This is still kUploadFailed, not
  // kUploadNothing.
  EXPECT_EQ(kUploadFailed, reports.UploadMoneyLog(nullptr, L"x", 1));
}

// A web server that takes the report and never answers holds the sell worker for one
// time-out of the whole report, not one per part: after the part that got no answer the rest
// is not sent, and the log says how many lines were not reported. A server that answers slowly
// shares the one time-out among the parts.
TEST_F(WebReportsTest, AHangingServerCostsTheOrderReportOneTimeOut) {
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;  // before each answer
    size_t requests;                  // parts the server received
  };
  // With a 2,000 ms budget, a 30 s delay uses the whole budget on the first part, so only one
  // request arrives. At 1,200 ms per answer, the first part leaves 800 ms. The second part is sent
  // and outlasts it, and the third is never sent.
  const Case cases[] = {
      {"never answers", std::chrono::milliseconds(30000), 1},
      {"answers each part after most of the time-out", std::chrono::milliseconds(1200), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.Http().ClearRequests();
    engine.log.clear();
    PeerReply slow = Json("{\"err\":0}");
    slow.delay = c.delay;
    peer.Http().On("POST", "/stock/order_up3", slow);
    CWebReports reports(web, engine);
    // Sets one budget in milliseconds for the whole report, shared by all its parts.
    reports.SetOrderReportTimeout(2000);
    // Three parts of whole lines.
    std::wstring lines;
    // 600 lines of 39 characters make 23,999 characters. At 200 lines per part, that is three
    // parts, which the assertion confirms before timing starts.
    for (int i = 0; i < 600; ++i) lines += (i ? L"\n" : L"") + std::wstring(39, L'가');
    ASSERT_EQ(SplitMoneyLog(lines).size(), 3u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kUploadFailed, reports.UploadMoneyLog(nullptr, lines, 600));
    const auto spent = std::chrono::steady_clock::now() - start;
    // 3,500 ms allows one 2,000 ms budget plus slack. Two full time-outs would exceed it.
    EXPECT_LT(spent, std::chrono::milliseconds(3500)) << "more than one time-out";
    EXPECT_EQ(To("/stock/order_up3").size(), c.requests);
    // Searches every log line for the phrase that reports unsent lines. The test needs it to
    // appear in any one of them.
    bool told = false;
    for (const std::wstring& line : engine.log)
      told |= line.find(L"줄을 보내지 못했습니다") != std::wstring::npos;
    EXPECT_TRUE(told) << "the unsent lines are not in the log";
  }
}

// UploadAiComment returns 1 only when the reply has err 0. The stock's nation code and name, the
// token counts and the short-sell flag become form parts after the login fields.
TEST_F(WebReportsTest, AiCommentUploadSendsTheStockAndTheAnalysis) {
  peer.Http().On("POST", "/stock/ai_cmt_up", Json("{\"err\":0,\"msg\":\"saved\"}"));
  CWebReports reports(web, engine);
  Stock_s* stock = engine.AddStock(L"005930", L"삼성전자", 70000);
  stock->nation = 1;
  snprintf(stock->nation_code, sizeof stock->nation_code, "KR");
  EXPECT_EQ(1, reports.UploadAiComment(nullptr, stock, L"매수 의견", "p1", "e1", "i1", "s1", 1, 120,
                                       4500));
  const auto requests = To("/stock/ai_cmt_up");
  ASSERT_EQ(1u, requests.size());
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(WithLogin({"rsp", "b2b", "op", "analyze_msg", "nation_idx", "nation_code", "used_token",
                       "used_tk_total", "market", "code", "stock_name", "author_id", "price_data",
                       "envelope_data", "agc_fn_data", "short_sells", "short_sells_on"}),
            PartNames(r));
  EXPECT_EQ("매수 의견", PartValue(r, "analyze_msg"));
  EXPECT_EQ("KR", PartValue(r, "nation_code"));
  EXPECT_EQ("120", PartValue(r, "used_token"));
  EXPECT_EQ("4500", PartValue(r, "used_tk_total"));
  EXPECT_EQ("삼성전자", PartValue(r, "stock_name"));
  // The fixture's author id has characters that query escaping would change. In a form part it
  // arrives unchanged.
  EXPECT_EQ("a+b>?", PartValue(r, "author_id"));
  EXPECT_EQ("i1", PartValue(r, "agc_fn_data"));
  EXPECT_EQ("1", PartValue(r, "short_sells_on"));

  // Nothing without a stock or a text; a reply without "err" is not an accepted upload.
  EXPECT_EQ(0, reports.UploadAiComment(nullptr, nullptr, L"x", "", "", "", "", 0, 0, 0));
  EXPECT_EQ(0, reports.UploadAiComment(nullptr, stock, L"", "", "", "", "", 0, 0, 0));
  EXPECT_EQ(1u, To("/stock/ai_cmt_up").size());
  peer.Http().On("POST", "/stock/ai_cmt_up", Json("{\"msg\":\"?\"}"));
  // The request is made, but a reply without err returns 0.
  EXPECT_EQ(0, reports.UploadAiComment(nullptr, stock, L"x", "", "", "", "", 0, 0, 0));
}

TEST_F(WebReportsTest, SmsRepliesSetTheErrorCodeAndRemainingCount) {
  struct Case {
    const char* body;
    int result, err, remain;
    // err and sms_remain are accepted as JSON numbers or numeric strings. A missing err sets the
    // code to -1, and the result is 0, yet a present count is still applied (9). A missing count
    // sets it to 0.
    const wchar_t* badKey;  // the key a bad reply's logged error names, or null
  } cases[] = {
      {"{\"err\":\"0\",\"sms_remain\":\"12\"}", 1, 0, 12, nullptr},
      {"{\"err\":0,\"sms_remain\":7}", 1, 0, 7, nullptr},
      {"{\"sms_remain\":\"9\"}", 0, -1, 9, nullptr},
      {"{\"err\":\"0\"}", 1, 0, 0, nullptr},
      {"{\"err\":\"3\",\"sms_remain\":\"2\"}", 0, 3, 2, nullptr},
      // Numbers no int holds, or text where a number belongs, make the reply bad: not sent,
      // the remaining count kept, the error logged.
      {"{\"err\":1e99,\"sms_remain\":2}", 0, -1, 2, L"\"err\":1e99"},
      {"{\"err\":-1e300,\"sms_remain\":2}", 0, -1, 2, L"\"err\":-1e300"},
      {"{\"err\":\"0x\",\"sms_remain\":2}", 0, -1, 2, L"\"err\":0x"},
      {"{\"err\":0,\"sms_remain\":99999999999}", 0, 0, 55, L"\"sms_remain\":99999999999"},
      {"{\"err\":0,\"sms_remain\":\"1e999\"}", 0, 0, 55, L"\"sms_remain\":1e999"},
  };
  for (const auto& c : cases) {
    peer.Http().On("POST", "/sms/sms_send", Json(c.body));
    CWebReports reports(web, engine);
    // The count is reset to 55 before every case. So 55 after a call shows that the reply's count
    // was rejected, not applied.
    web.m_smsRemain = 55;
    engine.log.clear();
    EXPECT_EQ(c.result, reports.SendSmsViaServer(nullptr, 0, L"안녕", 8)) << c.body;
    EXPECT_EQ(c.err, reports.m_smsErrorCode) << c.body;
    EXPECT_EQ(c.remain, web.m_smsRemain) << c.body;
    if (c.badKey) {
      ASSERT_EQ(1u, engine.log.size()) << c.body;
      // The single log line must begin with the fixed bad-reply prefix and contain the offending
      // key with its raw value.
      EXPECT_EQ(0u, engine.log[0].find(L"Bad reply from the web server (sms/sms_send)"));
      EXPECT_NE(std::wstring::npos, engine.log[0].find(c.badKey)) << engine.log[0];
    } else {
      EXPECT_TRUE(engine.log.empty()) << c.body;
    }
    // The notice is rewritten after every reply, bad ones included. It shows the resulting count
    // and the fixture's phone number.
    EXPECT_EQ(L"※SMS:" + std::to_wstring(c.remain) + L"건 @T:01012345678", engine.notice);
  }
  // Checks the last recorded SMS form: five fields before the login fields, four after. tox
  // carries the user index ("77") and cafe carries the last argument (8).
  const RecordedRequest r = To("/sms/sms_send").back();
  EXPECT_EQ(
      (std::vector<std::string>{"rsp", "b2b", "gdp", "deployer", "apk", "co", "agc", "uidx", "tk",
                                "uid2", "chk4", "chk5", "key", "to", "tox", "cafe", "msg"}),
      PartNames(r));
  EXPECT_EQ("01012345678", PartValue(r, "to"));
  EXPECT_EQ("77", PartValue(r, "tox"));
  EXPECT_EQ("8", PartValue(r, "cafe"));
  EXPECT_EQ("안녕", PartValue(r, "msg"));
  EXPECT_EQ("orvella.app", PartValue(r, "apk"));
}

// Each failure case runs a TLS peer with its own identity, while the client trusts the CA written
// to a scratch PEM file. The one log line must start with the request-failed prefix and name the
// case's cause.
TEST_F(WebReportsTest, FailedTlsNamesItsCauseInTheLog) {
  const TestCa trusted("Web Test CA");
  const std::string caFile = orv::test::ProcessScratchFolder() + "/web_reports_ca.pem";
  ASSERT_TRUE(trusted.WriteCertificate(caFile));
  GfxSetHttpCaCertFile(caFile.c_str());
  for (const auto& c : TlsFailureCases(trusted)) {
    SCOPED_TRACE(c.what);
    HttpPeer tls(c.identity);
    ASSERT_TRUE(tls.Start());
    // Points the web base at this case's TLS peer. PublishUser follows the change before a new
    // CWebReports is made.
    snprintf(run.szWebApiBase, sizeof run.szWebApiBase, "%s", tls.BaseUrl().c_str());
    web.PublishUser();
    engine.log.clear();
    CWebReports reports(web, engine);
    EXPECT_EQ(0, reports.SendSmsViaServer(nullptr, 0, L"hi", 1));
    ASSERT_EQ(1u, engine.log.size());
    const std::string logged = WideToUtf8(engine.log[0]);
    EXPECT_EQ(0u, logged.find("Web server request failed (sms/sms_send): ")) << logged;
    EXPECT_NE(std::string::npos, logged.find(c.cause)) << logged;
  }
  GfxSetHttpCaCertFile(nullptr);
}

// PostSmsViaServer only performs the request and returns an SmsReply_s. This lets it run on
// another thread without writing the count, the error code or the notice. ApplySmsReply is the
// step that applies those, returning 1 for an accepted reply.
TEST_F(WebReportsTest, TheSmsRequestOnAWorkerChangesNothingUntilItsReplyIsApplied) {
  peer.Http().On("POST", "/sms/sms_send", Json("{\"err\":\"0\",\"sms_remain\":\"6\"}"));
  CWebReports reports(web, engine);
  web.m_smsRemain = 4;
  engine.notice.clear();
  CWebReports::SmsReply_s reply;
  std::thread worker([&] { reply = reports.PostSmsViaServer(nullptr, L"현황", 3); });
  worker.join();
  EXPECT_TRUE(reply.replied);
  EXPECT_TRUE(reply.accepted);
  EXPECT_EQ(6, reply.remain);
  // The worker touched neither the counts nor the order panel's notice.
  EXPECT_EQ(4, web.m_smsRemain);
  // -1 is the error code while no reply has been applied.
  EXPECT_EQ(-1, reports.m_smsErrorCode);
  EXPECT_TRUE(engine.notice.empty());
  EXPECT_EQ(1, reports.ApplySmsReply(reply));
  EXPECT_EQ(6, web.m_smsRemain);
  EXPECT_EQ(0, reports.m_smsErrorCode);
  EXPECT_EQ(L"※SMS:6건 @T:01012345678", engine.notice);
  // A request that got no reply changes nothing when applied.
  EXPECT_EQ(0, reports.ApplySmsReply(CWebReports::SmsReply_s{}));
  EXPECT_EQ(6, web.m_smsRemain);
  EXPECT_EQ(1u, To("/sms/sms_send").size());
}

// An empty message returns 0 without a request. An unreachable server also returns 0, keeping the
// count at 4 and the error code at -1.
TEST_F(WebReportsTest, SmsWithoutMessageOrReplyLeavesTheCounts) {
  CWebReports reports(web, engine);
  web.m_smsRemain = 4;
  EXPECT_EQ(0, reports.SendSmsViaServer(nullptr, 0, L"", 1));
  EXPECT_TRUE(To("/sms/sms_send").empty());
  peer.Stop();
  EXPECT_EQ(0, reports.SendSmsViaServer(nullptr, 0, L"hi", 1));
  EXPECT_EQ(4, web.m_smsRemain);
  EXPECT_EQ(-1, reports.m_smsErrorCode);

  // With no phone number, the notice puts a fixed marker where the phone number would be.
  web.m_phone.clear();
  reports.ShowSmsRemainText();
  EXPECT_EQ(L"※SMS:4건 *전화없음*(가입필요)", engine.notice);
}

// Fixture for condition-result uploads. It makes a temp folder named from the random seed and the
// fixture's address, writes an image and a CSV there, and fills a record with one named condition.
// TearDown removes the folder.
class ConditionUploadTest : public WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("orv-cond-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    // The length-taking string constructor keeps the embedded zero byte. That lets the image part
    // be checked byte for byte.
    std::ofstream(dir / "shot.png", std::ios::binary) << std::string("\x89PNG\0\1", 6);
    std::ofstream(dir / "result.csv") << "code,rate\n005930,1.5\n";
    record.title = L"조건 결과";
    record.contents = L"본문";
    record.dataFile = (dir / "result.csv").string();
    record.imageFile = (dir / "shot.png").string();
    record.filePassword = "pw";
    record.resultType = 2;
    record.nth = 3;
    record.fileCount = 1;
    record.profitRate = 1.5;
    record.minProfitRate = -0.25;
    record.maxProfitRate = 4;
    record.conditionNames = L"골든크로스";
    record.conditionIdx[0] = 10;
    record.conditionName[0] = L"골든크로스";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  ConditionProfitRecord_s record;
};

// UploadConditionProfitRecord returns the reply's err (0) and keeps its idx in m_lastUploadIdx.
// The files go last as file parts named by their base names. Unused condition slots are sent
// empty.
TEST_F(ConditionUploadTest, SendsFieldsAndFilesAndAnswersErr) {
  peer.Http().On("POST", "/stock/user_eq_pr_up",
                 Json("{\"idx\":\"31\",\"err\":\"0\",\"msg\":\"ok\"}"));
  CWebReports reports(web, engine);
  EXPECT_EQ(0, reports.UploadConditionProfitRecord(nullptr, record));
  EXPECT_EQ(31, reports.m_lastUploadIdx);
  const RecordedRequest r = To("/stock/user_eq_pr_up").at(0);
  EXPECT_EQ(WithLogin({"op",
                       "eq_idx",
                       "eq_name",
                       "eq2_idx",
                       "eq2_name",
                       "eq3_idx",
                       "eq3_name",
                       "file_pwd",
                       "valid",
                       "pr_type",
                       "nth",
                       "f_cnt",
                       "tit",
                       "cts",
                       "eq_names",
                       "profit_rate",
                       "profit_rate_min",
                       "profit_rate_max",
                       "imgfile",
                       "datafile"}),
            PartNames(r));
  // Rates are formatted with six decimals: 1.5 becomes "1.500000" and -0.25 becomes "-0.250000".
  EXPECT_EQ("1.500000", PartValue(r, "profit_rate"));
  EXPECT_EQ("-0.250000", PartValue(r, "profit_rate_min"));
  EXPECT_EQ("10", PartValue(r, "eq_idx"));
  EXPECT_EQ("골든크로스", PartValue(r, "eq_name"));
  EXPECT_EQ("", PartValue(r, "eq2_name"));
  EXPECT_EQ(std::string("\x89PNG\0\1", 6), PartValue(r, "imgfile"));
  EXPECT_EQ("shot.png", r.Part("imgfile")->filename);
  EXPECT_EQ("code,rate\n005930,1.5\n", PartValue(r, "datafile"));
  EXPECT_EQ("result.csv", r.Part("datafile")->filename);
}

// Without an image path there is no imgfile part. The reply's err (7) is returned and its msg is
// kept in m_lastUploadMsg.
TEST_F(ConditionUploadTest, ResultsWithoutImageRefusalsAndMissingFiles) {
  CWebReports reports(web, engine);
  peer.Http().On("POST", "/stock/user_eq_pr_up", Json("{\"err\":\"7\",\"msg\":\"dup\"}"));
  record.imageFile.clear();
  EXPECT_EQ(7, reports.UploadConditionProfitRecord(nullptr, record));
  EXPECT_EQ(nullptr, To("/stock/user_eq_pr_up").at(0).Part("imgfile"));
  EXPECT_EQ(L"dup", reports.m_lastUploadMsg);

  peer.Http().On("POST", "/stock/user_eq_pr_up", Json("{\"idx\":\"2\"}"));
  // A reply with idx but no err returns -1.
  EXPECT_EQ(-1, reports.UploadConditionProfitRecord(nullptr, record));

  record.dataFile = (dir / "missing.csv").string();
  // A data file that does not exist returns kUploadBadFile before any request, so the recorded
  // count stays 2.
  EXPECT_EQ(kUploadBadFile, reports.UploadConditionProfitRecord(nullptr, record));
  EXPECT_EQ(2u, To("/stock/user_eq_pr_up").size());

  peer.Stop();
  record.dataFile.clear();
  // With no data file set, the upload is attempted rather than refused. The stopped peer makes it
  // -1.
  EXPECT_EQ(-1, reports.UploadConditionProfitRecord(nullptr, record));
}

// The expected values are 10,005 times 1.1 and 0.9 (11,005.5 and 9,004.5) with the fraction
// dropped.
TEST(CafeRecommendPrices, CutToIntegers) {
  const CafeRecommendPrices_s prices = MakeCafeRecommendPrices(10005);
  EXPECT_EQ(10005, prices.buyPrice);
  EXPECT_EQ(11005, prices.targetPrice);
  EXPECT_EQ(9004, prices.cutPrice);
}

// A null stock returns -1 with no notify. The next two calls also return -1, but each posts one
// notify whose second text is a page URL under the server base: buy when the fifth argument is 1,
// sell when it is 2. Neither contacts cafe_rec_up.
TEST_F(WebReportsTest, CafeRecommendationPagesCarryTheirQueries) {
  CWebReports reports(web, engine);
  Stock_s* stock = engine.AddStock(L"005930", L"삼성전자", 10005);
  EXPECT_EQ(-1, reports.RecommendStockToCafe(nullptr, nullptr, 1, 2, 1, 0, nullptr, 0));
  EXPECT_EQ(-1, reports.RecommendStockToCafe(nullptr, stock, 4, 9, 1, 0, nullptr, 0));
  EXPECT_EQ(-1, reports.RecommendStockToCafe(nullptr, stock, 4, 9, 2, 0, nullptr, 0));
  ASSERT_EQ(2u, engine.notifies.size());

  const HostNotify& buy = engine.notifies[0];
  EXPECT_EQ(16, buy.kind);
  EXPECT_EQ(23, buy.slot);
  EXPECT_EQ(L"매수 추천 합니다", buy.text1);
  const std::string buyUrl = WideToUtf8(buy.text2);
  EXPECT_EQ(0u, buyUrl.find(peer.BaseUrl() + "/stock/cafe_rec_list?"));
  EXPECT_EQ((std::vector<std::string>{"b2b", "rsp", "cafe", "rec", "op", "opcmd", "buy_or_sell",
                                      "code", "co", "agc", "gdp", "deployer", "uidx", "tk",
                                      "buy_price", "target_price", "cut_price", "uid2", "name2"}),
            QueryKeys(buyUrl));
  EXPECT_EQ("11005", QueryValue(buyUrl, "target_price"));
  EXPECT_EQ("9004", QueryValue(buyUrl, "cut_price"));
  EXPECT_EQ(WideToUtf8(web.m_identity.escapedId), QueryValue(buyUrl, "uid2"));
  // name2 is the stock name's UTF-8 bytes in Base64, escaped for a query.
  EXPECT_EQ(EscapeBase64ForQuery(WebServerPeer::Base64("삼성전자")), QueryValue(buyUrl, "name2"));

  const HostNotify& sell = engine.notifies[1];
  EXPECT_EQ(24, sell.slot);
  EXPECT_EQ(L"매도 추천", sell.text1);
  // The sell page lists uidx before agc, unlike the buy page, and the key order is compared
  // exactly.
  EXPECT_EQ((std::vector<std::string>{"b2b", "rsp", "cafe", "rec", "op", "opcmd", "buy_or_sell",
                                      "code", "co", "uidx", "agc", "gdp", "deployer", "tk",
                                      "buy_price", "target_price", "cut_price", "uid2", "name2"}),
            QueryKeys(WideToUtf8(sell.text2)));
  EXPECT_TRUE(To("/stock/cafe_rec_up").empty());
}

TEST_F(WebReportsTest, SellSignalAsksFirstAndReportsTheServersAnswer) {
  CWebReports reports(web, engine);
  Stock_s* stock = engine.AddStock(L"005930", L"삼성전자", 10005);
  std::wstring message;

  // A sell call with a message pointer and a final 1 asks first. A negative rate gives a
  // warning-style box captioned NOTIFICATION, with the price and a two-decimal loss rate.
  // Answering No returns -1 and sends nothing.
  orv::win::ScriptMessageBoxes({IDNO});
  EXPECT_EQ(-1, reports.RecommendStockToCafe(nullptr, stock, 4, 9, 2, -2.5, &message, 1));
  auto asked = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("NOTIFICATION", asked[0].caption);
  EXPECT_EQ(MB_YESNO | MB_ICONWARNING, asked[0].type);
  EXPECT_EQ(
      "삼성전자(005930)종목을\n현재가(10005원)(-2.50% 손해)으로 매도(손절) 사인을 보낼까요?\n"
      "---------------\n***손절입니다. 주의해 주세요***\n손절 기준가 : 10005\n손해율 : -2.50% \n"
      "---------------\n회원들에게 10초 이내에 자동 전달됩니다. ",
      asked[0].text);
  EXPECT_TRUE(To("/stock/cafe_rec_up").empty());

  struct Case {
    const char* body;
    int result;
    const wchar_t* message;
  } cases[] = {
      {"{\"err\":0,\"msg\":\"sent\"}", 1, L"코드 : 0(sent)"},
      {"{\"err\":4,\"msg\":\"closed\"}", 0, L"코드 : 4(closed)"},
      {"{\"msg\":\"odd\"}", 0, L"코드 : -1(odd)"},
  };
  // On Yes, a GET goes to cafe_rec_up. The call returns 1 only for err 0 and writes the code and
  // msg into message, using -1 when err is absent. A positive rate changes the box caption to
  // QUESTION.
  for (const auto& c : cases) {
    peer.Http().On("GET", "/stock/cafe_rec_up", Json(c.body));
    orv::win::ScriptMessageBoxes({IDYES});
    EXPECT_EQ(c.result, reports.RecommendStockToCafe(nullptr, stock, 4, 9, 2, 3.25, &message, 1));
    EXPECT_EQ(c.message, message);
    EXPECT_EQ("QUESTION", orv::win::ScriptedMessageBoxCalls().at(0).caption);
  }
  const RecordedRequest r = To("/stock/cafe_rec_up").back();
  EXPECT_EQ((std::vector<std::string>{"b2b", "rsp", "cafe", "rec", "op", "buy_or_sell", "code",
                                      "co", "agc", "gdp", "deployer", "uidx", "tk", "profit_rate",
                                      "sell_price", "uid2", "name2"}),
            QueryKeys("?" + r.query));
  // profit_rate is sent with six decimals, and sell_price is the stock's current price.
  EXPECT_EQ("3.250000", r.Param("profit_rate"));
  EXPECT_EQ("10005", r.Param("sell_price"));

  peer.Stop();
  orv::win::ScriptMessageBoxes({IDYES});
  // An unreachable server returns -1, and message reports the connection error with code 0.
  EXPECT_EQ(-1, reports.RecommendStockToCafe(nullptr, stock, 4, 9, 2, 3.25, &message, 1));
  EXPECT_EQ(L"서버 접속시 에러 발생했습니다.(코드 : 0)", message);
  orv::win::StopScriptingMessageBoxes();
}

// The per-order report is a GET whose 50 query keys must appear in this exact order. It returns 0
// after the server accepts it and the engine's insert succeeds.
TEST_F(WebReportsTest, PerOrderReportQueryAndInsert) {
  peer.Http().On("GET", "/stock/order_up2", Json("{\"err\":0}"));
  CWebReports reports(web, engine);
  Stock_s* stock = engine.AddStock(L"AAPL", L"애플", 190, 'D');
  snprintf(stock->nation_code, sizeof stock->nation_code, "US");
  TradeOrderReport_s order;
  order.orderKind = 2;
  order.stock = stock;
  order.code = L"AAPL";
  order.orderQty = 3;
  order.orderPrice = 195;
  order.avgBuyPrice = 180;
  order.conditionName = L"조건1";
  order.insert = 1;
  EXPECT_EQ(0, reports.UploadTradeOrder(nullptr, order));
  const RecordedRequest r = To("/stock/order_up2").at(0);
  const std::vector<std::string> keys = QueryKeys("?" + r.query);
  const std::vector<std::string> expected = {
      "b2b",           "rsp",          "loan",        "agc",           "gdp",
      "deployer",      "svr",          "nth",         "recv",          "tk",
      "simul",         "auto",         "macid",       "macid2",        "market",
      "nation",        "exg_mkt",      "code",        "symbol",        "code_suffix",
      "trxnum",        "sell_cnt",     "buy_cnt",     "total_cnt",     "invest_money",
      "invest_money2", "sell_price",   "buy_price",   "buy_price_avg", "uidx",
      "uid2",          "profit_money", "profit_rate", "cut_rate",      "losscut",
      "min_rate",      "rate_gap",     "ext_gap",     "err",           "eqx",
      "allsell",       "allsell_h",    "allsell_m",   "cafe",          "cafe_rec",
      "cafe_admin",    "qty_factor",   "slope_rate0", "slope_rate",    "eq"};
  EXPECT_EQ(expected, keys);
  EXPECT_EQ("D", r.Param("market"));
  EXPECT_EQ("US", r.Param("nation"));
  EXPECT_EQ(".K", r.Param("code_suffix"));
  // With order kind 2, the quantity goes to sell_cnt and buy_cnt is zero. Counts and the order
  // price use eight decimals, while buy_price uses six.
  EXPECT_EQ("3.00000000", r.Param("sell_cnt"));
  EXPECT_EQ("0.00000000", r.Param("buy_cnt"));
  EXPECT_EQ("195.00000000", r.Param("sell_price"));
  EXPECT_EQ("180.000000", r.Param("buy_price"));
  EXPECT_EQ("0.700000", r.Param("rate_gap"));
  EXPECT_EQ("15", r.Param("allsell_h"));
  EXPECT_EQ(std::vector<std::wstring>{L"AAPL"}, engine.inserted);
  EXPECT_TRUE(engine.log.empty());

  // An order the table refuses is reported, never passed off as recorded.
  engine.insertResult = -1;
  EXPECT_EQ(-1, reports.UploadTradeOrder(nullptr, order));
  ASSERT_EQ(1u, engine.log.size());
  EXPECT_EQ(L"주문이 주문 DB(data.db)에 기록되지 않았습니다: AAPL", engine.log[0]);
}

TEST(HoldingsSyncWorker, RunsAStepPerSyncEventAndEndsOnStop) {
  orv::win::CEvent stop;
  std::atomic<bool> running{true};
  std::mutex mutex;
  std::vector<std::wstring> log;
  // The callback is invoked from the worker thread, so the log vector is guarded by a mutex.
  CHoldingsSyncWorker worker(stop, running, [&](const wchar_t* text) {
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(text);
  });
  ASSERT_TRUE(worker.Start());
  // A second Start while the thread runs returns false.
  EXPECT_FALSE(worker.Start());
  worker.SyncEvent().Set();
  // Polls for up to 500 times 2 ms for the single step that one SyncEvent signal should trigger.
  for (int i = 0; i < 500 && worker.StepCount() < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(1, worker.StepCount());
  stop.Set();
  // With stop and sync both signaled, stop is taken. Join returns within 5 s and the step count
  // stays 1.
  worker.SyncEvent().Set();  // the stop event wins
  EXPECT_TRUE(worker.Join(5000));
  EXPECT_EQ(1, worker.StepCount());
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(std::vector<std::wstring>{L"▶ 내 보유 종목 서버 동기화...\n"}, log);
}

TEST(HoldingsSyncWorker, ClearedRunFlagEndsTheLoop) {
  orv::win::CEvent stop;
  std::atomic<bool> running{false};
  // A null log callback is accepted here.
  CHoldingsSyncWorker worker(stop, running, nullptr);
  // The run flag is already false, so the thread exits without a step and Join succeeds.
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.Join(5000));
  EXPECT_EQ(0, worker.StepCount());
}

}  // namespace
// The reports run on the workers while the window side logs out and in again: each report
// carries one whole user (index and token of the same login) or nobody, never a mix.
TEST_F(WebReportsTest, ReportsCarryOneWholeUserWhileTheUserLogsOutAndInAgain) {
  CWebReports reports(web, engine);
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::atomic<int> passes{0};
  // Each worker repeatedly builds trade-order URLs and checks that uidx and tk belong to the same
  // login. Index 0 must come with an empty token, and any other index with "tk-" plus that index.
  // Anything else counts as mixed.
  auto worker = [&] {
    TradeOrderReport_s order;
    order.code = L"005930";
    while (!done.load()) {
      const std::string url = reports.MakeTradeOrderUrl(order);
      const std::string user = QueryValue(url, "uidx");
      const std::string token = QueryValue(url, "tk");
      if (user == "0" ? !token.empty() : token != "tk-" + user) ++mixed;
      passes.fetch_add(1);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) workers.emplace_back(worker);
  // Runs at least 2,000 rounds, and more until the workers have made 100 passes. Each round
  // withdraws the user, then rewrites index and token field by field, passing through states such
  // as index 0 or a new index with an empty token. Reports must never carry those states, only
  // what WithdrawUser and PublishUser publish.
  for (int round = 0; round < 2000 || passes.load() < 100; ++round) {
    // Log-out, then a log-in whose login rewrites the web-login state field by field.
    web.WithdrawUser();
    web.m_userIdx = 0;
    web.m_userToken.clear();
    web.m_userIdx = 100 + round % 7;
    web.m_userToken = "tk-" + std::to_string(web.m_userIdx);
    web.PublishUser();
  }
  done.store(true);
  for (std::thread& t : workers) t.join();
  // Any mixed pass means a report carried parts of two different logins.
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GE(passes.load(), 100);
}

}  // namespace orv::test

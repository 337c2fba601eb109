/*
 * Sends the trading view's reports to the web server and reads back its JSON replies: order money
 * logs split into parts, AI comments, SMS through the server, cafe stock recommendations,
 * condition profit records with files, and trade-order addresses. Post and Get wrap the platform's
 * curl helpers with the user's web API key, user id, index, token and the agent's user-agent, and
 * log any transfer that fails. Each upload takes one snapshot of the user from the web login and
 * builds its request on a RequestHandle made from the caller's curl handle. Reply fields are read
 * with ReplyInt, ReplyText and ReadReplyWhole, and missing or bad fields are logged through
 * ReportBadReply. SMS sending is split into PostSmsViaServer, which does the request and parsing,
 * and ApplySmsReply, which updates the stored code, the remaining count and the notice text.
 */
#include "plugin/community/web/WebReports.h"

#include <algorithm>
#include <cstdlib>

#include "platform/support/Encoding.h"
#include "platform/support/HttpForm.h"
#include "platform/support/LoginForm.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/web/RequestHandle.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebText.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/StockRecords.h"

namespace {

// The b2b form field: the run setting's szB2b when its first character is set, otherwise "stock".
std::wstring B2bText(const app_run_setting_s& run) {
  return run.szB2b[0] ? std::wstring(run.szB2b) : std::wstring(L"stock");
}

// A stock name as "name2" travels: base64 of its UTF-8 text, "=" and "+" escaped.
std::string EscapedNameBase64(const std::wstring& name) {
  return EscapeBase64ForQuery(base64_encode(WideToUtf8(name)));
}

}  // namespace

// Joins the non-empty lines into parts of at most maxChars characters, separated by '\n'. A
// trailing '\r' is stripped from each line, and a line longer than maxChars is cut into
// maxChars-sized pieces, each counted as its own line. Example with maxChars 10:
// "ab\ncd\nefghijkl" gives "ab\ncd" (2 lines, 5 chars); then "efghijkl" would need 5+1+8=14 > 10,
// so it starts a second part.
std::vector<MoneyLogPart_s> SplitMoneyLog(const std::wstring& lines, size_t maxChars) {
  std::vector<MoneyLogPart_s> parts;
  // A zero limit returns no parts; the piece loop below would otherwise never advance (at += 0).
  if (maxChars == 0) return parts;
  MoneyLogPart_s current;
  // Pushes only parts holding at least one line, so the final flush after empty input adds
  // nothing.
  auto flush = [&parts, &current] {
    if (current.lines > 0) parts.push_back(current);
    current = MoneyLogPart_s();
  };
  auto add = [&](const std::wstring& line) {
    // The joining newline is counted only when the part already has a line, and a new part always
    // takes its first piece. Because pieces are at most maxChars long, no part exceeds maxChars.
    const size_t needed = current.text.size() + (current.lines > 0 ? 1 : 0) + line.size();
    if (current.lines > 0 && needed > maxChars) flush();
    if (current.lines > 0) current.text += L'\n';
    current.text += line;
    ++current.lines;
  };
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find(L'\n', start);
    if (end == std::wstring::npos) end = lines.size();
    std::wstring line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // When no newline remains, end is the text's size, so start goes past it and the loop ends.
    start = end + 1;
    if (line.empty()) continue;
    for (size_t at = 0; at < line.size(); at += maxChars) add(line.substr(at, maxChars));
  }
  flush();
  return parts;
}

// The buy price is the price itself, the target price is 10% above it and the cut price 10% below
// it, each converted by NumberToInt. For example, a price of 10000 gives a buy price of 10000 and
// target and cut prices converted from about 11000 and 9000.
CafeRecommendPrices_s MakeCafeRecommendPrices(double price) {
  CafeRecommendPrices_s prices;
  // A price no int holds (a broker's bad reply) gives 0s rather than a wrapped price.
  if (!NumberToInt(price, &prices.buyPrice) || !NumberToInt(price * 1.1, &prices.targetPrice) ||
      !NumberToInt(price * 0.9, &prices.cutPrice)) {
    // All three are reset together, so one failed conversion never leaves a mix of real and zero
    // prices.
    prices = CafeRecommendPrices_s();
  }
  return prices;
}

CWebReports::CWebReports(CWebLogin& web, IWebEngine& engine) : m_web(web), m_engine(engine) {}

// Logs the text BadReplyText builds from the script name and the problem list, converted from
// UTF-8.
void CWebReports::ReportBadReply(const char* script, const std::string& problems) {
  m_engine.AddLogMsg(Utf8ToWide(BadReplyText(script, problems)).c_str());
}

std::string CWebReports::ScriptUrl(const WebUser_s& user, const wchar_t* path) {
  return MakeScriptUrl(user.run, path);
}

// Posts the multipart form to the path's script address, passing freeForm through to the helper.
// The reply buffer and HTTP status are filled by the helper. A nonzero result is a failed
// transfer, and it is logged under the path.
int CWebReports::Post(CURL* curl, const WebUser_s& user, const wchar_t* path, curl_mime* form,
                      int freeForm, int timeoutMs, char** reply, int* status) {
  const app_run_setting_s& run = user.run;
  size_t length = 0;
  const int result = GfxHttpPostMimeDataUsingCurl2(
      ScriptUrl(user, path).c_str(), curl, form, freeForm, reply, &length, status, run.szWebApiKey,
      run.szWebApiUserId, run.nWebApiUserIdx, run.nWebApiToken, timeoutMs, 0, 0, kWebAgentUserAgent,
      0, 0);
  if (result != 0) ReportFailedTransfer(WideToUtf8(path));
  return result;
}

void CWebReports::ReportFailedTransfer(const std::string& script) {
  m_engine.AddLogMsg(
      Utf8ToWide("Web server request failed (" + script + "): " + GfxHttpLastTransferError())
          .c_str());
}

// Uses the fixed kWebGetTimeoutMs. On failure only the part before '?' is logged, so the query
// with its token and identity stays out of the log; without a '?', the whole address is logged.
int CWebReports::Get(CURL* curl, const WebUser_s& user, const std::string& url, char** reply,
                     int* status) {
  const app_run_setting_s& run = user.run;
  size_t length = 0;
  const int result = GfxHttpGetDataUsingCurlObj(
      curl, url.c_str(), kWebGetTimeoutMs, reply, &length, status, run.szWebApiKey,
      run.szWebApiUserId, run.nWebApiUserIdx, run.nWebApiToken, 0, 0, kWebAgentUserAgent, 0, 0);
  if (result != 0) ReportFailedTransfer(url.substr(0, url.find('?')));
  return result;
}

// Returns kUploadNothing when there is nothing to send or no handle. It returns kUploadSent only
// when every part was accepted, and kUploadFailed otherwise. lineCount is only checked for being
// below 1; each part sends its own line count as op_cnt.
int CWebReports::UploadMoneyLog(CURL* curl, const std::wstring& lines, int lineCount) {
  if (lineCount < 1 || lines.empty()) return kUploadNothing;
  const std::vector<MoneyLogPart_s> parts = SplitMoneyLog(lines);
  if (parts.empty()) return kUploadNothing;
  RequestHandle handle(curl);
  if (!handle.get()) return kUploadNothing;

  const std::shared_ptr<const WebUser_s> user = m_web.User();
  const std::wstring b2b = B2bText(user->run);
  bool allAccepted = true;
  // The sell worker waits for the report: the whole report has one time-out. Every part goes
  // out even when the server refused an earlier one (a placed order must reach the log), but
  // not after a transfer that failed or once the time is spent: the server does not answer.
  const DWORD start = orv::win::GetTickCount();
  // The budget is at least 1 ms, so a zero or negative setting still leaves the first part a
  // positive time-out.
  const DWORD budget = static_cast<DWORD>(std::max(1, m_orderReportTimeoutMs));
  for (size_t i = 0; i < parts.size(); ++i) {
    const MoneyLogPart_s& part = parts[i];
    // DWORD subtraction stays correct when the tick counter wraps around between the two readings.
    const DWORD spent = orv::win::GetTickCount() - start;
    // The first part is always attempted. A later part found after the budget is spent is not
    // sent; the lines still left are logged and the report fails.
    if (i > 0 && spent >= budget) {
      ReportUnsentMoneyLog(parts, i);
      return kUploadFailed;
    }
    curl_mime* form = curl_mime_init(handle.get());
    GfxHttpFillLoginDataMimePtr(form, &user->login, -1, -1, 0, -1, -1, -1, -1, -1);
    CURL_MIMEADD_TEXTA(form, "rsp", "json");
    CURL_MIMEADD_TEXTA(form, "sector", "MONEY_LOG");
    CURL_MIMEADD_TEXTW(form, "b2b", b2b.c_str());
    CURL_MIMEADD_INT(form, "op", 1);
    CURL_MIMEADD_TEXTW(form, "op_qry", part.text.c_str());
    CURL_MIMEADD_INT(form, "op_cnt", part.lines);
    ReplyBuffer reply;
    int status = 0;
    // Each part gets only the time still left in the budget; with a 5000 ms budget and 3200 ms
    // spent, this part gets 1800 ms.
    const int transfer = Post(handle.get(), *user, L"stock/order_up3", form, 0,
                              static_cast<int>(budget - spent), &reply.text, &status);
    // Post is given freeForm 0, so the form is freed here after the transfer.
    curl_mime_free(form);
    if (!ReplyAccepted(reply.text, status)) allAccepted = false;
    // A failed transfer on the last part logs no unsent lines; its outcome is left to the
    // acceptance check above.
    if (transfer != 0 && i + 1 < parts.size()) {
      ReportUnsentMoneyLog(parts, i + 1);
      return kUploadFailed;
    }
  }
  return allAccepted ? kUploadSent : kUploadFailed;
}

// Sums the line counts of the parts from the given index to the end; parts of 3, 2 and 4 lines
// from index 1 give 6.
void CWebReports::ReportUnsentMoneyLog(const std::vector<MoneyLogPart_s>& parts, size_t from) {
  int lines = 0;
  for (size_t i = from; i < parts.size(); ++i) lines += parts[i].lines;
  m_engine.AddLogMsg(Utf8ToWide("주문 보고 " + std::to_string(lines) +
                                "줄을 보내지 못했습니다 (웹 서버 응답 없음)")
                         .c_str());
}

// Returns 1 only when ReplyAccepted approves the reply. It returns 0 for a null stock, empty text,
// no handle, or a reply that is not accepted.
int CWebReports::UploadAiComment(CURL* curl, const Stock_s* stock, const std::wstring& text,
                                 const std::string& priceData, const std::string& envelopeData,
                                 const std::string& investorData, const std::string& shortSellData,
                                 uint8_t shortSellOn, int usedTokens, int usedTokensTotal) {
  if (!stock || text.empty()) return 0;
  RequestHandle handle(curl);
  if (!handle.get()) return 0;
  const std::shared_ptr<const WebUser_s> user = m_web.User();
  const login_info_s& login = user->login;
  curl_mime* form = curl_mime_init(handle.get());
  GfxHttpFillLoginDataMimePtr(form, &login, -1, -1, 0, -1, -1, -1, -1, -1);
  CURL_MIMEADD_TEXTA(form, "rsp", "json");
  CURL_MIMEADD_TEXTW(form, "b2b", B2bText(user->run).c_str());
  CURL_MIMEADD_INT(form, "op", 1);
  CURL_MIMEADD_TEXTW(form, "analyze_msg", text.c_str());
  CURL_MIMEADD_INT(form, "nation_idx", stock->nation);
  CURL_MIMEADD_TEXTA(form, "nation_code", stock->nation_code);
  CURL_MIMEADD_INT(form, "used_token", usedTokens);
  CURL_MIMEADD_INT(form, "used_tk_total", usedTokensTotal);
  CURL_MIMEADD_INT(form, "market", stock->market);
  CURL_MIMEADD_TEXTW(form, "code", stock->code);
  CURL_MIMEADD_TEXTW(form, "stock_name", stock->name.c_str());
  CURL_MIMEADD_TEXTW(form, "author_id", login.szUserId);
  CURL_MIMEADD_TEXTA(form, "price_data", priceData.c_str());
  CURL_MIMEADD_TEXTA(form, "envelope_data", envelopeData.c_str());
  CURL_MIMEADD_TEXTA(form, "agc_fn_data", investorData.c_str());
  CURL_MIMEADD_TEXTA(form, "short_sells", shortSellData.c_str());
  CURL_MIMEADD_INT(form, "short_sells_on", shortSellOn);
  ReplyBuffer reply;
  int status = 0;
  // The transfer result is not used: acceptance is judged from the reply text and status alone.
  Post(handle.get(), *user, L"stock/ai_cmt_up", form, 0, kAiCommentTimeoutMs, &reply.text, &status);
  curl_mime_free(form);
  return ReplyAccepted(reply.text, status) ? 1 : 0;
}

// Returns 1 when the server accepted the message, otherwise 0 (also when there was no reply or the
// reply was malformed).
int CWebReports::SendSmsViaServer(CURL* curl, int, const std::wstring& message, int cafeIdx) {
  return ApplySmsReply(PostSmsViaServer(curl, message, cafeIdx));
}

CWebReports::SmsReply_s CWebReports::PostSmsViaServer(CURL* curl, const std::wstring& message,
                                                      int cafeIdx) {
  // Returned as constructed when the message is empty, no handle is made, or the reply has no
  // body.
  SmsReply_s out;
  if (message.empty()) return out;
  RequestHandle handle(curl);
  if (!handle.get()) return out;
  const std::shared_ptr<const WebUser_s> user = m_web.User();
  curl_mime* form = curl_mime_init(handle.get());
  GfxFillUserDataToHttpForm(form, &user->run, &user->login, nullptr, "json");
  CURL_MIMEADD_TEXTA(form, "to", user->phone.c_str());
  CURL_MIMEADD_INT(form, "tox", user->userIdx);
  CURL_MIMEADD_INT(form, "cafe", cafeIdx);
  CURL_MIMEADD_TEXTW(form, "msg", message.c_str());
  ReplyBuffer reply;
  int status = 0;
  // The form goes to Post with freeForm 1 and is not freed in this method.
  Post(handle.get(), *user, L"sms/sms_send", form, 1, kSmsTimeoutMs, &reply.text, &status);
  if (!reply.text) return out;
  out.replied = true;
  // A missing or bad "err" gives kBadReplyCode and adds to the problem list, as does a bad
  // "sms_remain".
  out.errorCode = ReplyInt(reply.text, "err", kBadReplyCode, &out.problems);
  // The remaining count counts as present unless ReadReplyWhole reports Bad; in that case the
  // count is forced to 0.
  out.hasRemain = ReadReplyWhole(reply.text, "sms_remain", &out.remain, &out.problems) !=
                  ReplyRead::Bad;
  if (!out.hasRemain) out.remain = 0;
  out.accepted = ReplyAccepted(reply.text, status);
  return out;
}

// The error code and remaining count are stored, and the notice text refreshed, before the problem
// check, so a partly bad reply still updates the display. Returns 0 when there was no reply or it
// had problems.
int CWebReports::ApplySmsReply(const SmsReply_s& reply) {
  if (!reply.replied) return 0;
  m_smsErrorCode = reply.errorCode;
  if (reply.hasRemain) m_web.m_smsRemain = reply.remain;
  ShowSmsRemainText();
  if (!reply.problems.empty()) {
    ReportBadReply("sms/sms_send", reply.problems);
    return 0;
  }
  return reply.accepted ? 1 : 0;
}

// The notice shows the remaining SMS count and the phone number, or a no-phone marker when the web
// login has no phone.
void CWebReports::ShowSmsRemainText() {
  const std::wstring text =
      m_web.m_phone.empty()
          ? FormatW(L"※SMS:%d건 *전화없음*(가입필요)", m_web.m_smsRemain)
          : FormatW(L"※SMS:%d건 @T:%ls", m_web.m_smsRemain, Utf8ToWide(m_web.m_phone).c_str());
  m_engine.SetNoticeText(text.c_str());
}

// Chooses one of three paths. Kind 1 opens the buy-recommendation page (notify kind 16, last
// argument 23) and returns -1. Otherwise, sendNow 0 opens the sell page (last argument 24) and
// returns -1. Otherwise the user is asked to confirm, then the sell signal is sent to cafe_rec_up.
// Returns -1 for a null stock, an opened page, a declined prompt or no reply; 0 for a malformed or
// unaccepted reply; 1 when accepted.
int CWebReports::RecommendStockToCafe(CURL* curl, const Stock_s* stock, int cafeIdx, int recIdx,
                                      int kind, double profitRate, std::wstring* outMessage,
                                      int sendNow) {
  if (!stock) return -1;
  const std::shared_ptr<const WebUser_s> user = m_web.User();
  const app_run_setting_s& run = user->run;
  const CafeRecommendPrices_s prices = MakeCafeRecommendPrices(stock->cur_price);
  // The code and token are URL-encoded because they go into query strings below.
  const std::string code = StrUrlEncodeA(WideToUtf8(stock->code));
  const std::string token = StrUrlEncodeA(user->userToken);
  const std::string name2 = EscapedNameBase64(stock->name);
  const std::string script = ScriptUrl(*user, L"stock/cafe_rec_list");

  if (kind == 1) {
    const std::string url = FormatA(
        "%s?b2b=stock&rsp=html&cafe=%d&rec=%d&op=1&opcmd=rec&buy_or_sell=1&code=%s&co=%d&agc=%d&"
        "gdp=%d&deployer=%d&uidx=%d&tk=%s&buy_price=%d&target_price=%d&cut_price=%d&uid2=%s&"
        "name2=%s",
        script.c_str(), cafeIdx, recIdx, code.c_str(), user->companyIdx, user->agencyIdx, run.nGdp,
        run.nDeployer, user->userIdx, token.c_str(), prices.buyPrice, prices.targetPrice,
        prices.cutPrice, WideToUtf8(user->identity.escapedId).c_str(), name2.c_str());
    // The buy page carries the escaped id as uid2; the sell page carries the identity query
    // instead.
    m_engine.SendNotifyMsgToMainFrame(16, 0, 0, 0, L"매수 추천 합니다", Utf8ToWide(url).c_str(),
                                      nullptr, 0, 0, true, 23);
    return -1;
  }
  if (!sendNow) {
    const std::string url = FormatA(
        "%s?b2b=stock&rsp=html&cafe=%d&rec=%d&op=1&opcmd=rec&buy_or_sell=2&code=%s&co=%d&uidx=%d&"
        "agc=%d&gdp=%d&deployer=%d&tk=%s&buy_price=%d&target_price=%d&cut_price=%d&%s&name2=%s",
        script.c_str(), cafeIdx, recIdx, code.c_str(), user->companyIdx, user->userIdx,
        user->agencyIdx, run.nGdp, run.nDeployer, token.c_str(), prices.buyPrice,
        prices.targetPrice, prices.cutPrice, user->identity.identityQuery.c_str(), name2.c_str());
    m_engine.SendNotifyMsgToMainFrame(16, 0, 0, 0, L"매도 추천", Utf8ToWide(url).c_str(), nullptr,
                                      0, 0, true, 24);
    return -1;
  }

  // The sell signal reaches the members at once: the user confirms first.
  const std::string name = WideToUtf8(stock->name);
  const std::string plainCode = WideToUtf8(stock->code);
  int answer = 0;
  // A positive profit rate gets the take-profit wording; a zero or negative rate gets the loss-cut
  // wording with a warning icon. The price shown is the integer buy price.
  if (profitRate > 0) {
    answer = orv::win::MessageBox(
        FormatA("%s(%s)종목을\n현재가(%d원)(%.2f%% 수익)으로 매도(익절) 사인을 보낼까요?\n"
                "---------------\n***수익 축하***\n매도 기준가 : %d\n수익률 : %.2f%% \n"
                "---------------\n회원들에게 10초 이내에 자동 전달됩니다. ",
                name.c_str(), plainCode.c_str(), prices.buyPrice, profitRate, prices.buyPrice,
                profitRate),
        "QUESTION", MB_YESNO | MB_ICONQUESTION);
  } else {
    answer = orv::win::MessageBox(
        FormatA("%s(%s)종목을\n현재가(%d원)(%.2f%% 손해)으로 매도(손절) 사인을 보낼까요?\n"
                "---------------\n***손절입니다. 주의해 주세요***\n손절 기준가 : %d\n손해율 : "
                "%.2f%% \n---------------\n회원들에게 10초 이내에 자동 전달됩니다. ",
                name.c_str(), plainCode.c_str(), prices.buyPrice, profitRate, prices.buyPrice,
                profitRate),
        "NOTIFICATION", MB_YESNO | MB_ICONWARNING);
  }
  if (answer != IDYES) return -1;

  // The signal goes as op=3 with a JSON reply to the separate cafe_rec_up script. The sell price
  // is the integer price computed above.
  const std::string url = FormatA(
      "%s?b2b=stock&rsp=json&cafe=%d&rec=%d&op=3&buy_or_sell=2&code=%s&co=%d&agc=%d&gdp=%d&"
      "deployer=%d&uidx=%d&tk=%s&profit_rate=%f&sell_price=%d&uid2=%s&name2=%s",
      ScriptUrl(*user, L"stock/cafe_rec_up").c_str(), cafeIdx, recIdx, code.c_str(),
      user->companyIdx, user->agencyIdx, run.nGdp, run.nDeployer, user->userIdx, token.c_str(),
      profitRate, prices.buyPrice, WideToUtf8(user->identity.escapedId).c_str(), name2.c_str());
  ReplyBuffer reply;
  int status = 0;
  // Get's own result is not checked; a missing reply body is what marks the failure.
  Get(curl, *user, url, &reply.text, &status);
  if (!reply.text) {
    if (outMessage) *outMessage = FormatW(L"서버 접속시 에러 발생했습니다.(코드 : %d)", status);
    return -1;
  }
  std::string problems;
  const int err = ReplyInt(reply.text, "err", kBadReplyCode, &problems);
  // A malformed reply returns 0, and the caller's message gets the same text that was logged.
  if (!problems.empty()) {
    ReportBadReply("stock/cafe_rec_up", problems);
    if (outMessage) *outMessage = Utf8ToWide(BadReplyText("stock/cafe_rec_up", problems));
    return 0;
  }
  if (outMessage)
    *outMessage = FormatW(L"코드 : %d(%ls)", err, Utf8ToWide(ReplyText(reply.text, "msg")).c_str());
  return ReplyAccepted(reply.text, status) ? 1 : 0;
}

// Returns -1 for no handle, no reply, a malformed reply or a status other than 200. It returns
// kUploadBadFile when a file could not be attached, and otherwise the server's err value.
int CWebReports::UploadConditionProfitRecord(CURL* curl, const ConditionProfitRecord_s& record) {
  RequestHandle handle(curl);
  if (!handle.get()) return -1;
  const std::shared_ptr<const WebUser_s> user = m_web.User();
  curl_mime* form = curl_mime_init(handle.get());
  GfxHttpFillLoginDataMimePtr(form, &user->login, -1, -1, 0, -1, -1, -1, -1, -1);
  CURL_MIMEADD_INT(form, "op", 1);
  const char* idxKeys[3] = {"eq_idx", "eq2_idx", "eq3_idx"};
  const char* nameKeys[3] = {"eq_name", "eq2_name", "eq3_name"};
  // The three condition slots map to the eq, eq2 and eq3 index and name fields, in that order.
  for (int i = 0; i < 3; ++i) {
    CURL_MIMEADD_INT(form, idxKeys[i], record.conditionIdx[i]);
    CURL_MIMEADD_TEXTW(form, nameKeys[i], record.conditionName[i].c_str());
  }
  CURL_MIMEADD_TEXTA(form, "file_pwd", record.filePassword.c_str());
  CURL_MIMEADD_INT(form, "valid", 1);
  CURL_MIMEADD_INT(form, "pr_type", record.resultType);
  CURL_MIMEADD_INT(form, "nth", record.nth);
  CURL_MIMEADD_INT(form, "f_cnt", record.fileCount);
  CURL_MIMEADD_TEXTW(form, "tit", record.title.c_str());
  CURL_MIMEADD_TEXTW(form, "cts", record.contents.c_str());
  CURL_MIMEADD_TEXTW(form, "eq_names", record.conditionNames.c_str());
  CURL_MIMEADD_FLOAT(form, "profit_rate", record.profitRate);
  CURL_MIMEADD_FLOAT(form, "profit_rate_min", record.minProfitRate);
  CURL_MIMEADD_FLOAT(form, "profit_rate_max", record.maxProfitRate);
  // A result whose files cannot be read is not sent half.
  if ((!record.imageFile.empty() &&
       !CURL_MIMEADD_FILE(form, "imgfile", record.imageFile.c_str())) ||
      (!record.dataFile.empty() && !CURL_MIMEADD_FILE(form, "datafile", record.dataFile.c_str()))) {
    curl_mime_free(form);
    return kUploadBadFile;
  }
  ReplyBuffer reply;
  int status = 0;
  Post(handle.get(), *user, L"stock/user_eq_pr_up", form, 1, kConditionUploadTimeoutMs, &reply.text,
       &status);
  if (!reply.text) return -1;
  std::string problems;
  // idx and msg are read before err, and all three share one problem list. On any problem they are
  // reset, so callers never see a half-read result.
  m_lastUploadIdx = ReplyInt(reply.text, "idx", 0, &problems);
  m_lastUploadMsg = Utf8ToWide(ReplyText(reply.text, "msg"));
  const int err = ReplyInt(reply.text, "err", kBadReplyCode, &problems);
  if (!problems.empty()) {
    ReportBadReply("stock/user_eq_pr_up", problems);
    m_lastUploadIdx = 0;
    m_lastUploadMsg = Utf8ToWide(BadReplyText("stock/user_eq_pr_up", problems));
    return -1;
  }
  // Status is checked after parsing, so the stored idx and msg still reflect a reply that came
  // with a non-200 status.
  if (status != 200) return -1;
  return err;
}

// Builds the address for the web login's current user snapshot.
std::string CWebReports::MakeTradeOrderUrl(const TradeOrderReport_s& order) const {
  return MakeTradeOrderUrl(*m_web.User(), order);
}

std::string CWebReports::MakeTradeOrderUrl(const WebUser_s& user,
                                           const TradeOrderReport_s& order) const {
  const app_run_setting_s& run = user.run;
  const Stock_s* stock = order.stock;
  // Only orderKind 1 is a buy; any other value is reported as a sell.
  const bool sell = order.orderKind != 1;
  // Without a stock or market letter, the market defaults to '1'; without a nation code, the
  // nation defaults to "KR".
  const char market = stock && stock->market_letter ? stock->market_letter : '1';
  const std::string nation = stock && stock->nation_code[0] ? stock->nation_code : "KR";
  std::string suffix = stock ? m_engine.StockCodeSuffix(*stock) : std::string();
  // When the engine gives no suffix, market D gets ".K" and market N gets ".O".
  if (suffix.empty() && market == 'D') suffix = ".K";
  if (suffix.empty() && market == 'N') suffix = ".O";
  const TradeOrderSettings_s settings = m_engine.TradeOrderSettings();
  // The order's own rate gap is used when positive, otherwise the trade settings' gap.
  const double rateGap = order.rateGap > 0 ? order.rateGap : settings.rateGap;

  // The order quantity and price go to the sell or buy fields. A sell of 3 at 105 with a 100
  // average gives sell_cnt 3, buy_cnt 0, sell_price 105, buy_price 100. A buy puts its quantity in
  // buy_cnt and its order price in buy_price, with the sell fields set to 0.
  std::string url = FormatA(
      "%s?b2b=stock&rsp=json&loan=%d&agc=%d&gdp=%d&deployer=%d&svr=%d&nth=%d&recv=%d&tk=%s&"
      "simul=%d&auto=%d&macid=%llu&macid2=%llu&market=%c&nation=%s&exg_mkt=%s&code=%s&symbol=%s&"
      "code_suffix=%s&trxnum=%s&sell_cnt=%.8f&buy_cnt=%.8f&total_cnt=%.8f&invest_money=%.8f&"
      "invest_money2=%.8f&sell_price=%.8f&buy_price=%.6f&buy_price_avg=%.6f&uidx=%d&%s&"
      "profit_money=%f&profit_rate=%f&cut_rate=%f&losscut=%.2f&min_rate=%f&rate_gap=%f&"
      "ext_gap=%f&err=%d&eqx=%d&allsell=%d&allsell_h=%d&allsell_m=%d&cafe=%d&cafe_rec=%d&"
      "cafe_admin=%d&qty_factor=%f&slope_rate0=%f&slope_rate=%f",
      ScriptUrl(user, L"stock/order_up2").c_str(), order.loanKind, user.agencyIdx, run.nGdp,
      run.nDeployer, user.serverMode, order.nth, order.receive,
      StrUrlEncodeA(user.userToken).c_str(), order.simulation, order.autoOrder,
      static_cast<unsigned long long>(run.nMacId), static_cast<unsigned long long>(run.nMacId2),
      market, StrUrlEncodeA(nation).c_str(), StrUrlEncodeA(order.exchange).c_str(),
      StrUrlEncodeA(WideToUtf8(order.code)).c_str(), StrUrlEncodeA(order.symbol).c_str(),
      StrUrlEncodeA(suffix).c_str(), StrUrlEncodeA(WideToUtf8(order.trxNumber)).c_str(),
      sell ? order.orderQty : 0.0, sell ? 0.0 : order.orderQty, order.totalQty, order.investMoney,
      order.investMoney2, sell ? order.orderPrice : 0.0,
      sell ? order.avgBuyPrice : order.orderPrice, order.avgBuyPrice, user.userIdx,
      user.identity.identityQuery.c_str(), order.profitMoney, order.profitRate, order.cutRate,
      order.lossCutRate, order.minRate, rateGap, settings.extensionGap, order.errorCode,
      order.conditionIdx, settings.allSell, settings.allSellHour, settings.allSellMinute,
      order.cafeIdx, order.cafeRecIdx,
      m_engine.CafeAdminValue(), order.qtyFactor, order.slopeRate0, order.slopeRate);
  // eq is appended only when a condition name is set, encoded the same way as name2.
  if (!order.conditionName.empty()) url += "&eq=" + EscapedNameBase64(order.conditionName);
  return url;
}

// The GET's result is not checked. The order is written to the order DB afterwards when insert is
// set, whether or not the send succeeded. Returns -1 only when that insert fails.
int CWebReports::UploadTradeOrder(CURL* curl, const TradeOrderReport_s& order) {
  const std::shared_ptr<const WebUser_s> user = m_web.User();
  ReplyBuffer reply;
  int status = 0;
  Get(curl, *user, MakeTradeOrderUrl(*user, order), &reply.text, &status);
  if (order.insert && m_engine.InsertStockOrder(order) != 0) {
    m_engine.AddLogMsg((L"주문이 주문 DB(data.db)에 기록되지 않았습니다: " + order.code).c_str());
    return -1;
  }
  return 0;
}

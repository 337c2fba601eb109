/*
 * Sends what the recommendation composer produced to the product web server and reads its JSON
 * replies: the upload of a buy or sell recommendation, SMS sends in chunks of recipients, the
 * profit check of recommended stocks and a cafe join request. Each request takes the curl handle
 * through RequestHandle, starts a multipart form with the user's login fields, posts it to a
 * script through Post and reads named values out of the reply. The upload's reply can carry a
 * base64 recipient list; CSmsRecipients cuts such a list into chunks that SendSmsChunks posts one
 * by one, counting only what the server confirms. A separate function fetches a token from an SMS
 * web service with basic authentication, growing its reply through OnSmsApiData.
 */
#include "plugin/community/recommend/RecommendSender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/support/Encoding.h"
#include "platform/support/HttpForm.h"
#include "platform/support/LoginForm.h"
#include "platform/support/TextConv.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/recommend/RecommendComposer.h"
#include "plugin/community/web/RequestHandle.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebText.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace {

// A reply with its length and HTTP status.
struct Reply {
  ReplyBuffer buffer;
  size_t length = 0;
  // Stays 0 when the request gives no status; ReadProfitCheckReply turns that 0 into
  // kProfitCheckNoStatus.
  int status = 0;
};

// Zero-padded year-month-day and hour:minute:second, the form rec_time is sent in; month 3 becomes
// "03", minute 7 becomes "07".
std::string DateText(const SYSTEMTIME& t) {
  return FormatA("%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
}

// The form every request here starts from: the login fields asking for a json reply; callers add
// their own fields and hand it to Post.
curl_mime* FormWithLogin(CURL* curl, const RecWebContext_s& web) {
  curl_mime* form = curl_mime_init(curl);
  GfxFillUserDataToHttpForm(form, web.run, web.login, nullptr, "json");
  return form;
}

// Posts a form (freed here) to a script of the web server.
int Post(CURL* curl, const RecWebContext_s& web, const wchar_t* script, curl_mime* form,
         int timeoutMs, const char* userAgent, Reply* reply) {
  // Without run settings there is no URL or API key, so the form is freed and -1 returned before
  // any request.
  if (!web.run) {
    curl_mime_free(form);
    return -1;
  }
  const app_run_setting_s& run = *web.run;
  // The script name becomes a full URL from the run settings; the web API key, user id, index and
  // token go along, and body, length and status land in *reply.
  return GfxHttpPostMimeDataUsingCurl2(MakeScriptUrl(run, script).c_str(), curl, form, 1,
                                       &reply->buffer.text, &reply->length, &reply->status,
                                       run.szWebApiKey, run.szWebApiUserId, run.nWebApiUserIdx,
                                       run.nWebApiToken, timeoutMs, 0, 0, userAgent, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The upload

void ReadRecUploadReply(const char* reply, RecUploadReply_s* out) {
  // Each field below falls back to the value out already holds, so the caller's defaults survive
  // keys the reply lacks.
  if (!reply || !out) return;
  out->idx = ReplyInt(reply, "idx", out->idx);
  out->smsOk = ReplyInt(reply, "sms_ok_cnt", out->smsOk);
  out->smsReq = ReplyInt(reply, "sms_req_cnt", out->smsReq);
  out->err = ReplyInt(reply, "err", out->err);
  std::string tels;
  // hasTels records that the key was present, even when its list turns out empty.
  out->hasTels = ReplyValue(reply, "sms_tels", &tels);
  out->tels.clear();
  // A list that is no base64 gives no recipients.
  if (out->hasTels && !base64_decode(tels, &out->tels)) out->tels.clear();
}

int PostRecommendation(CURL* curl, const RecWebContext_s& web, const RecUpload_s& u,
                       RecUploadReply_s* out) {
  // Starts from the struct's defaults and is copied to out on every path, including the -1 return
  // when no handle could be had.
  RecUploadReply_s result;
  RequestHandle handle(curl);
  if (!handle.get()) {
    if (out) *out = result;
    return -1;
  }
  curl_mime* form = FormWithLogin(handle.get(), web);
  CURL_MIMEADD_TEXTA(form, "to", "*cafe*");
  CURL_MIMEADD_TEXTA(form, "rec_time", DateText(u.recTime).c_str());
  CURL_MIMEADD_INT(form, "cafe", u.cafe);
  CURL_MIMEADD_INT(form, "pc_sms_send", u.smsSend);
  CURL_MIMEADD_TEXTW(form, "tit", u.title.c_str());
  CURL_MIMEADD_TEXTW(form, "msg", u.message.c_str());
  CURL_MIMEADD_INT(form, "author_idx", u.authorIndex);
  CURL_MIMEADD_TEXTW(form, "author_name", u.authorName.c_str());
  CURL_MIMEADD_TEXTA(form, "nation_code", u.nationCode.c_str());
  CURL_MIMEADD_TEXTW(form, "stock_code", u.code.c_str());
  // stock_mkt is the market letter as a one-character C string.
  const char market[2] = {u.market, 0};
  CURL_MIMEADD_TEXTA(form, "stock_mkt", market);
  CURL_MIMEADD_TEXTW(form, "stock_name", u.name.c_str());
  CURL_MIMEADD_INT(form, "buy_or_sell", u.kind);
  CURL_MIMEADD_INT(form, "free", u.freeFlag);
  // Kind 1 sends the buy band, target, stop and rates; every other kind is posted as a sell, with
  // the current price as sell price and the sell rate.
  if (u.kind == 1) {
    CURL_MIMEADD_INT(form, "buy_on", 1);
    CURL_MIMEADD_INT(form, "buy_more", u.rebuy);
    CURL_MIMEADD_INT(form, "strong_buy_on", u.strong);
    CURL_MIMEADD_INT(form, "buy_rate", u.weight);
    CURL_MIMEADD_INT(form, "invest_term", u.days);
    CURL_MIMEADD_TEXTW(form, "buy_msg", u.comment.c_str());
    CURL_MIMEADD_FLOAT(form, "buy_price", u.bandLow);
    CURL_MIMEADD_FLOAT(form, "buy_price2", u.bandHigh);
    CURL_MIMEADD_FLOAT(form, "buy_price_cur", u.curPrice);
    CURL_MIMEADD_FLOAT(form, "target_price", u.target1);
    CURL_MIMEADD_FLOAT(form, "cut_price", u.stopPrice);
    CURL_MIMEADD_FLOAT(form, "min_profit_rate", u.minProfitRate);
    CURL_MIMEADD_FLOAT(form, "losscut_rate", u.lossCutRate);
  } else {
    CURL_MIMEADD_INT(form, "sell_on", 1);
    CURL_MIMEADD_INT(form, "strong_sell_on", u.strong);
    CURL_MIMEADD_FLOAT(form, "sell_price", u.curPrice);
    CURL_MIMEADD_TEXTW(form, "sell_msg", u.comment.c_str());
    CURL_MIMEADD_INT(form, "sell_rate", u.sellRate);
  }
  Reply reply;
  result.postResult = Post(handle.get(), web, L"stock/cafe_rec_items_up", form, kRecUploadTimeoutMs,
                           kWebAgentUserAgent, &reply);
  result.httpStatus = reply.status;
  result.length = reply.length;
  // Only a 200 reply is parsed; otherwise result keeps its defaults apart from postResult, status
  // and length.
  if (reply.status == 200) ReadRecUploadReply(reply.buffer.text, &result);
  if (out) *out = result;
  // The post's own result, not whether the server took the recommendation; RecUploadAccepted
  // decides that from the reply.
  return result.postResult;
}

bool RecUploadAccepted(const RecUploadReply_s& reply) {
  // All three must hold: a 200 reply, err 0 and a record index of at least 1; a 200 with err 0 but
  // idx 0 still counts as refused.
  return reply.httpStatus == 200 && reply.err == 0 && reply.idx >= 1;
}

std::wstring RecUploadFailureText(const wchar_t* label, const RecUploadReply_s& r) {
  // The bracket packs the diagnostics: D the record index, H the HTTP status, R the post result
  // and L the reply length.
  return FormatW(
      L"%ls 추천하지 못했습니다.\n----\n에러 : %d(D%d/H%d/R%d/L%d)\n송신성공 : %d "
      L"(고객수 : %d명)",
      label, r.err, r.idx, r.httpStatus, r.postResult, static_cast<int>(r.length), r.smsOk,
      r.smsReq);
}

std::wstring RecUploadSuccessText(const wchar_t* label, const RecUploadReply_s& r,
                                  bool smsStarted) {
  // smsStarted picks the text that says messages are still being sent.
  if (smsStarted)
    return FormatW(
        L"종목 %ls 추천을 했으며, 잠시 기다려 주세요.\n문자를 송신중입니다.\n문자 송신 "
        L": %d명(고객수 : %d명)\n(추천 메시지는 클립보드에 복사 되었습니다)",
        label, r.smsOk, r.smsReq);
  return FormatW(
      L"종목 %ls 추천을 했습니다.\n문자 송신 : %d명(고객수 : %d명)\n(추천 메시지는 "
      L"클립보드에 복사 되었습니다)",
      label, r.smsOk, r.smsReq);
}

// ---------------------------------------------------------------------------------------
// SMS chunks

void CSmsRecipients::Reset(std::string list) {
  m_list = std::move(list);
  m_cursor = 0;
}

// A chunk runs from the cursor through the kRecSmsChunkNumbers-th ';', that separator included;
// with fewer left it is the rest of the list. With kRecSmsChunkNumbers 2 and "a;b;c;", the first
// call gives "a;b;" with 2 separators, the next "c;" with 1.
bool CSmsRecipients::Next(std::string* chunk, int* separators) {
  if (Done()) return false;
  int found = 0;
  size_t at = m_cursor;
  size_t end = m_list.size();
  while (at < m_list.size()) {
    if (m_list[at] == ';' && ++found == kRecSmsChunkNumbers) {
      end = at + 1;
      break;
    }
    ++at;
  }
  if (chunk) *chunk = m_list.substr(m_cursor, end - m_cursor);
  // The count is of separators, so a final number without a trailing ';' is not counted.
  if (separators) *separators = found;
  m_cursor = end;
  return true;
}

int ReadSmsChunkReply(const char* reply) {
  if (!reply) return 0;
  int confirmed = 0;
  // sms_ok_cnt counts only when ReadReplyWhole reads it as Ok; anything else is taken as nothing
  // sent.
  return ReadReplyWhole(reply, "sms_ok_cnt", &confirmed, nullptr, 0) == ReplyRead::Ok ? confirmed
                                                                                      : 0;
}

int SendSmsChunk(CURL* curl, const RecWebContext_s& web, const RecSmsChunk_s& chunk,
                 const std::string& senderNumber) {
  // Any missing piece sends nothing and reports 0 without a request.
  if (chunk.numbers.empty() || chunk.message.empty() || senderNumber.empty() || chunk.recIndex <= 0)
    return 0;
  RequestHandle handle(curl);
  if (!handle.get()) return 0;
  curl_mime* form = FormWithLogin(handle.get(), web);
  CURL_MIMEADD_TEXTA(form, "recv_tels", chunk.numbers.c_str());
  CURL_MIMEADD_TEXTW(form, "msg", chunk.message.c_str());
  CURL_MIMEADD_INT(form, "rec", chunk.recIndex);
  CURL_MIMEADD_INT(form, "cafe", chunk.cafe);
  CURL_MIMEADD_INT(form, "buy_or_sell", chunk.kind);
  CURL_MIMEADD_INT(form, "recv_tels_cnt", chunk.count);
  Reply reply;
  const int sent = Post(handle.get(), web, L"stock/cafe_rec_sms_send", form, kRecSmsChunkTimeoutMs,
                        kWebAgentUserAgent, &reply);
  // The handle goes back clean for the next chunk.
  if (curl) curl_easy_reset(curl);
  // A failed post or a non-200 reply confirms no one.
  if (sent != 0 || reply.status != 200) return 0;
  return ReadSmsChunkReply(reply.buffer.text);
}

RecSmsRun_s SendSmsChunks(CURL* curl, const RecWebContext_s& web, CSmsRecipients recipients,
                          const RecSmsChunk_s& base, const std::string& senderNumber,
                          const std::function<bool()>& cancelled,
                          const std::atomic<bool>* abort,
                          const std::function<void(int confirmed)>& progress) {
  RecSmsRun_s run;
  RequestHandle handle(curl);
  // Without a handle the run stays all zero.
  if (!handle.get()) return run;
  // Message, record index, cafe and kind carry over from base; numbers and count are replaced for
  // each chunk.
  RecSmsChunk_s chunk = base;
  while (!recipients.Done()) {
    if (cancelled && cancelled()) {
      run.cancelled = true;
      break;
    }
    // A chunk with no separator ends the run, as does an exhausted list.
    if (!recipients.Next(&chunk.numbers, &chunk.count) || chunk.count <= 0) break;
    // Each chunk resets the handle: the abort watch is set again every time.
    AbortTransfersWhen(handle.get(), abort);
    // Only what the server confirms counts as sent.
    run.confirmed += SendSmsChunk(handle.get(), web, chunk, senderNumber);
    // posted counts every number sent out whether confirmed or not, so posted minus confirmed is
    // what the server did not confirm.
    run.posted += chunk.count;
    // progress gets the running confirmed total after each chunk.
    if (progress) progress(run.confirmed);
  }
  return run;
}

// ---------------------------------------------------------------------------------------
// The profit check

int RecPricedCount(const std::vector<RecProfitItem_s>& items) {
  int priced = 0;
  for (const RecProfitItem_s& item : items)
    if (item.price > 0) ++priced;
  return priced;
}

std::vector<RecProfitItem_s> RecProfitItemsOf(
    const std::vector<CafeRecStock_s>& recStocks,
    const std::function<RecStock_s(int market, const std::wstring& code)>& lookup) {
  std::vector<RecProfitItem_s> items;
  items.reserve(recStocks.size());
  for (const CafeRecStock_s& rec : recStocks) {
    RecProfitItem_s item;
    item.code = rec.code;
    item.profitRate = rec.values.profit;
    // The price is taken only when the lookup finds the stock under the same code that was asked
    // for.
    const RecStock_s stock = lookup(rec.market, rec.code);
    if (stock.found && stock.code == rec.code) item.price = stock.curPrice;
    // The rate sent is this moment's: the current price against the recommended price. The
    // downloaded figure stands only where no recommended price is known.
    if (item.price > 0 && rec.values.recPrice > 0)
      item.profitRate = (item.price - rec.values.recPrice) * 100 / rec.values.recPrice;
    items.push_back(item);
  }
  return items;
}

int RecProfitCheckPrecondition(bool manager, int32_t cafe,
                               const std::vector<RecProfitItem_s>& items) {
  // Access is checked before prices: a non-manager, a cafe below 1 or no items is
  // kProfitCheckNoAccess even if prices exist; 0 means ready to post.
  if (!manager || cafe < 1 || items.empty()) return kProfitCheckNoAccess;
  if (RecPricedCount(items) == 0) return kProfitCheckNoPrices;
  return 0;
}

int ReadProfitCheckReply(const char* reply, int httpStatus, int* checked) {
  if (!reply) return kProfitCheckNoReply;
  // A non-200 status is returned as it is, so callers can tell it from the kProfitCheck codes.
  if (httpStatus != 200) return httpStatus != 0 ? httpStatus : kProfitCheckNoStatus;
  if (checked) *checked = ReplyInt(reply, "check_cnt", 0);
  // A reply without err gives kProfitCheckNoErr; checked falls back to 0.
  return ReplyInt(reply, "err", kProfitCheckNoErr);
}

int PostProfitCheck(CURL* curl, const RecWebContext_s& web, const SYSTEMTIME& recTime, int32_t cafe,
                    int smsSend, const std::vector<RecProfitItem_s>& items, int* checked) {
  RequestHandle handle(curl);
  if (!handle.get()) return kProfitCheckNoReply;
  curl_mime* form = FormWithLogin(handle.get(), web);
  CURL_MIMEADD_TEXTA(form, "to", "*cafe*");
  CURL_MIMEADD_TEXTA(form, "rec_time", DateText(recTime).c_str());
  CURL_MIMEADD_INT(form, "cafe", cafe);
  CURL_MIMEADD_INT(form, "pc_sms_send", smsSend);
  // Kind 11, the composer's profit check, sent as op 7 to the same upload script as
  // recommendations.
  CURL_MIMEADD_INT(form, "buy_or_sell", 11);
  CURL_MIMEADD_TEXTA(form, "op", "7");
  // item_cnt counts every item, priced or not, while fields are numbered by position: with items 1
  // and 3 priced, code_1 and code_3 are sent and item_cnt is 3.
  CURL_MIMEADD_INT(form, "item_cnt", static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!(items[i].price > 0)) continue;
    const int number = static_cast<int>(i + 1);
    CURL_MIMEADD_TEXTW(form, FormatA("code_%d", number).c_str(), items[i].code.c_str());
    CURL_MIMEADD_FLOAT(form, FormatA("profit_%d", number).c_str(), items[i].profitRate);
    CURL_MIMEADD_FLOAT(form, FormatA("price_%d", number).c_str(), items[i].price);
  }
  Reply reply;
  // The post's result is not kept; only the reply and its status decide.
  Post(handle.get(), web, L"stock/cafe_rec_items_up", form, kRecUploadTimeoutMs, kWebAgentUserAgent,
       &reply);
  return ReadProfitCheckReply(reply.buffer.text, reply.status, checked);
}

// ---------------------------------------------------------------------------------------
// Joining a cafe

int ReadCafeJoinReply(const char* reply, int httpStatus, std::string* message) {
  // No reply or a non-200 status gives -1, as does a reply without err.
  if (!reply || httpStatus != 200) return -1;
  if (message) *message = ReplyText(reply, "msg");
  return ReplyInt(reply, "err", -1);
}

int RequestCafeJoin(CURL* curl, const RecWebContext_s& web, int32_t cafe, std::string* message) {
  if (!web.run || !web.login) return -1;
  wchar_t url[4096];
  char work[4096];
  // The token URL is built into both buffers; the narrow one in work is what the GET below uses,
  // and a length of 0 or less stops here.
  if (GfxGetWebApiUrlByUserToken(url, 4096, work, sizeof work, web.run, web.login,
                                 L"stock/cafe_join_up", cafe, "&opcmd=list", "json", "stock") <= 0)
    return -1;
  RequestHandle handle(curl);
  if (!handle.get()) return -1;
  const app_run_setting_s& run = *web.run;
  Reply reply;
  GfxHttpGetDataUsingCurlObj(handle.get(), work, kRecJoinTimeoutMs, &reply.buffer.text,
                             &reply.length, &reply.status, run.szWebApiKey, run.szWebApiUserId,
                             run.nWebApiUserIdx, run.nWebApiToken, 0, 0, kCafeBrowserUserAgent, 0,
                             0);
  return ReadCafeJoinReply(reply.buffer.text, reply.status, message);
}

// ---------------------------------------------------------------------------------------
// The SMS web service's token

size_t OnSmsApiData(char* data, size_t size, size_t count, void* buffer) {
  auto* reply = static_cast<Reply*>(buffer);
  const size_t piece = size * count;
  // Each piece is appended with one byte more for a terminating NUL, so the buffer is always a C
  // string.
  char* grown = static_cast<char*>(std::realloc(reply->buffer.text, reply->length + piece + 1));
  if (!grown) {
    std::free(reply->buffer.text);
    reply->buffer.text = nullptr;
    reply->length = 0;
    // Returning 0 instead of the piece size makes libcurl stop the transfer with a write error.
    return 0;
  }
  std::memcpy(grown + reply->length, data, piece);
  reply->length += piece;
  grown[reply->length] = '\0';
  reply->buffer.text = grown;
  return piece;
}

char* RequestSmsApiToken(CURL* curl, const char* url, int mode, const std::string& uid,
                         const std::string& key) {
  if (!curl || !url) return nullptr;
  // Basic credentials are base64 of "uid:key"; an empty uid or key returns null before any
  // request.
  const std::string credentials = base64_encode(uid + ":" + key);
  if (uid.empty() || key.empty() || credentials.empty()) return nullptr;
  static const char kBody[] = "grant_type=client_credentials";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Authorization: Basic " + credentials).c_str());
  // Mode 2 asks for JSON headers; every other mode declares a urlencoded form.
  if (mode == 2) {
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
  } else {
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
  }
  Reply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible SMS API C Client)");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // Modes 1 and 2 send the client-credentials grant as body; other modes post an empty body.
  if (mode == 1 || mode == 2) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kBody);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
  }
  // Redirects are not followed.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // The token is a credential: the peer and its host name are always verified.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string caFile = GfxGetHttpCaCertFile();
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnSmsApiData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK)
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(code));
  // The reset drops the handle's options, including its pointer to the header list, before that
  // list is freed.
  curl_easy_reset(curl);
  curl_slist_free_all(headers);
  // The text is taken out of reply and handed to the caller, who owns it from here; a failed
  // transfer still returns whatever part arrived.
  char* text = reply.buffer.text;
  reply.buffer.text = nullptr;
  return text;
}

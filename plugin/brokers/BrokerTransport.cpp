/*
 * Sends the securities agents' REST requests through libcurl and reads what comes back.
 * SendBrokerRequest builds the URL, an Authorization line (a signed HS256 token or a given bearer
 * token) and the header list, then sets the shared options. OnRequestData collects the body, and
 * OnRequestHeader copies the continuation key into the request's own BrokerRequestState.
 * KeepAnsweredReply, NotePriceRequest and PollOutcome take a reply with that state and turn
 * transfer results, HTTP statuses and broker codes into either a kept reply or a poll's code and
 * text. RunContinuationPaging and SendPriceBatches drive repeated requests through caller-supplied
 * senders, pausing between them and stopping early when the running flag drops to 0.
 */
#include "plugin/brokers/BrokerTransport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/stocklib/Jwt.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/CheckedNumber.h"
#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/support/TextScan.h"
#include "platform/win/Clock.h"

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible DB API C Client)";
constexpr const char* kJsonContentType = "Content-Type: application/json; charset=utf-8";
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
// Each line of furtherHeaders is cut to this many characters before it is appended.
constexpr size_t kMaxHeaderLine = 999;
// A continuation-key header value is first cut to this many characters in a stack buffer, then
// copied into the 200-byte contKey, so the stored key holds at most 199 characters.
constexpr size_t kMaxContKeyValue = 511;

// Null and "" are treated alike everywhere below, so a missing argument and an empty one give the
// same result.
bool IsEmpty(const char* text) { return !text || !*text; }

// Adds one header line. libcurl drops a header written "Name:" with nothing after the colon
// (that form removes a header), so an empty value is sent in libcurl's "Name;" form instead.
curl_slist* AppendHeader(curl_slist* list, std::string line) {
  const size_t colon = line.find(':');
  if (colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
    line.resize(colon);
    line += ';';
  }
  // curl_slist_append returns null when it fails; keeping the old list then drops only this line,
  // and the list built so far can still be freed.
  curl_slist* grown = curl_slist_append(list, line.c_str());
  return grown ? grown : list;
}

// The content type always comes first, then the authorization, the extra header and the further
// lines, in that order.
curl_slist* BuildHeaderList(int json, const std::string& authorization, const char* extraHeader,
                            const char* furtherHeaders) {
  curl_slist* list = AppendHeader(nullptr, json ? kJsonContentType : kFormContentType);
  if (!authorization.empty()) list = AppendHeader(list, authorization);
  if (!IsEmpty(extraHeader)) list = AppendHeader(list, extraHeader);
  if (furtherHeaders) {
    const char* p = furtherHeaders;
    while (*p) {
      const char* end = std::strchr(p, '\n');
      const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
      // A line longer than kMaxHeaderLine is truncated, but p still advances by the full length n,
      // so the rest of that line is skipped rather than sent as a header of its own.
      std::string line(p, n < kMaxHeaderLine ? n : kMaxHeaderLine);
      // A trailing CR is removed so that CRLF-separated input works too: "a: 1\r\nb: 2" gives the
      // two lines "a: 1" and "b: 2".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) list = AppendHeader(list, line);
      p += n;
      if (*p == '\n') ++p;
    }
  }
  return list;
}

std::string AuthorizationLine(int sign, const char* appKey, const char* appSecret,
                              const char* query, const char* bearerToken, int signingValue) {
  // Signing takes precedence over bearerToken; if the signer returns null, the bearer token (when
  // given) is used instead.
  if (sign) {
    int64_t seconds = 0;
    int64_t micros = 0;
    btc_gettimeofday(&seconds, &micros);
    // The nonce is in milliseconds: 12 s and 345678 µs give 12 * 1000 + 345 = 12345.
    const uint64_t nonce = static_cast<uint64_t>(seconds) * 1000 + micros / 1000;
    const std::string nonceText = std::to_string(nonce);
    char* token = jwt_credential_hs256("access_key", appKey, query ? query : "", nonceText.c_str(),
                                       nonce, appSecret, signingValue, 1, 0, 0);
    if (token) {
      std::string line = std::string("Authorization: Bearer ") + token;
      // The signer's token is heap memory released here with free once its text has been copied
      // into the line.
      std::free(token);
      return line;
    }
  }
  if (!IsEmpty(bearerToken)) return std::string("Authorization: Bearer ") + bearerToken;
  return {};
}

}  // namespace

// 0, negative values and 500 all become 5000; 501 stays 501.
int EffectiveTimeoutMs(int timeoutMs) { return timeoutMs < 501 ? 5000 : timeoutMs; }

char* SendBrokerRequest(CURL* curl, const char* baseUrl, const char* path, int post,
                        const char* query, const char* body, const char* extraHeader,
                        const char* furtherHeaders, int signingValue, const char* appKey,
                        const char* appSecret, const char* bearerToken, int json, int* outLen,
                        const char* caFile, BrokerRequestState* state,
                        const std::atomic<int>* abortFlag, int timeoutMs, int sign) {
  if (state) {
    state->httpStatus = 0;
    state->errorText.clear();
  }
  // This check returns before any handle is made, so nothing is sent and *outLen is not written.
  if (IsEmpty(baseUrl) || IsEmpty(appKey) || IsEmpty(appSecret) || IsEmpty(path)) return nullptr;

  std::string url = std::string(baseUrl) + path;
  // The query goes into the URL only for a GET; a POST still signs it in AuthorizationLine but
  // sends only the body.
  if (!post && !IsEmpty(query)) url += query;

  const std::string authorization =
      AuthorizationLine(sign, appKey, appSecret, query, bearerToken, signingValue);
  curl_slist* headers = BuildHeaderList(json, authorization, extraHeader, furtherHeaders);

  // A handle made here is cleaned up after the transfer; a caller's handle is only reset, so its
  // connection can be used again.
  CURL* handle = curl ? curl : curl_easy_init();
  if (!handle) {
    curl_slist_free_all(headers);
    if (state) state->transfer = kTransferNoHandle;
    if (outLen) *outLen = 0;
    return nullptr;
  }
  // The continuation key is cleared before the transfer, so a reply without the header leaves it
  // empty.
  if (state) state->contKey[0] = 0;

  ReplyAccumulator reply;
  // Resetting first drops any options a caller's handle still carries from its last use, such as
  // callbacks that point at data that no longer exists.
  curl_easy_reset(handle);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  SetSharedRequestOptions(handle, post != 0, body, &reply, abortFlag, caFile,
                          state && state->order);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  if (state) {
    // The header callback is installed only when a state exists, so without a state no
    // continuation key is read.
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnRequestHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, state);
  }
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(EffectiveTimeoutMs(timeoutMs)));
  curl_easy_setopt(
      handle, CURLOPT_CONNECTTIMEOUT_MS,
      state && state->connectTimeoutMs > 0 ? state->connectTimeoutMs : kBrokerConnectTimeoutMs);

  char errorBuffer[CURL_ERROR_SIZE] = {};
  // libcurl writes its failure text into this stack buffer during curl_easy_perform; the reset
  // further down removes the handle's pointer to it.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);

  const CURLcode code = curl_easy_perform(handle);
  if (state) {
    long status = 0;
    // The status is read whether or not the transfer succeeded; it stays 0 when no reply status
    // line arrived.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
      state->httpStatus = status;
  }
  if (code != CURLE_OK) {
    // The cause in libcurl's words: which certificate check failed, which host did not answer.
    const std::string text = CurlTransferErrorText(code, errorBuffer);
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", text.c_str());
    if (state) state->errorText = text;
  }

  curl_slist_free_all(headers);
  if (!curl) {
    curl_easy_cleanup(handle);
  } else {
    // The caller's handle outlives this call: it keeps its connection but no pointer into
    // this frame.
    curl_easy_reset(handle);
  }

  // The CURLcode is stored as unsigned, so it shares one field with kTransferNoHandle (99).
  if (state) state->transfer = static_cast<unsigned>(code);
  if (outLen) *outLen = static_cast<int>(reply.length);
  // When the transfer failed, whatever arrived so far is still returned. When the body was empty,
  // reply.data is still null, so null is returned even after CURLE_OK; NoReplyText reports that
  // case as "no reply".
  return reply.data;
}

void SetSharedRequestOptions(CURL* handle, bool post, const char* body, ReplyAccumulator* reply,
                             const std::atomic<int>* abortFlag, const char* caFile, bool order) {
  if (post) {
    const char* text = body ? body : "";
    // libcurl does not copy CURLOPT_POSTFIELDS, so `body` must stay valid until the transfer ends;
    // SendBrokerRequest performs the transfer before it returns.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(text)));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, text);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_POST, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnRequestData);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply);
  if (abortFlag) {
    // Returning non-zero from this callback makes libcurl abort the transfer, and the callback is
    // only called once NOPROGRESS is switched off.
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnRequestProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<int>*>(abortFlag));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  if (!IsEmpty(caFile)) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when several worker
  // threads make transfers.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (order) {
    // A fresh connection that is never reused means a dropped connection cannot make libcurl send
    // an order a second time by itself.
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  }
}

size_t OnRequestData(char* data, size_t size, size_t count, void* userdata) {
  auto* reply = static_cast<ReplyAccumulator*>(userdata);
  const size_t block = size * count;
  // One extra byte is allocated for the NUL, so the data is a C string after every block.
  char* grown = static_cast<char*>(std::realloc(reply->data, reply->length + block + 1));
  if (!grown) {
    std::free(reply->data);
    reply->data = nullptr;
    reply->length = 0;
    // Returning less than the block size makes libcurl fail the transfer with a write error.
    return 0;
  }
  reply->data = grown;
  std::memcpy(reply->data + reply->length, data, block);
  reply->length += block;
  reply->data[reply->length] = 0;
  return block;
}

size_t OnRequestHeader(char* data, size_t size, size_t count, void* userdata) {
  const size_t n = size * count;
  auto* state = static_cast<BrokerRequestState*>(userdata);
  // Without a header name to match, every line is accepted and ignored.
  if (!state || IsEmpty(state->contKeyHeader)) return n;
  const size_t nameLen = std::strlen(state->contKeyHeader);
  // The match is case-sensitive and needs the colon right after the name, so "cont_key: x" matches
  // but "Cont_Key: x" does not.
  if (n > nameLen && std::memcmp(data, state->contKeyHeader, nameLen) == 0 &&
      data[nameLen] == ':') {
    const size_t skip = nameLen + 1;
    char value[kMaxContKeyValue + 1];
    size_t len = n - skip;
    if (len > kMaxContKeyValue) len = kMaxContKeyValue;
    std::memcpy(value, data + skip, len);
    value[len] = 0;
    // libcurl passes the raw line including its line end, so the value is trimmed before it is
    // stored.
    StrTrimA0(value);
    StrSafeCopyA(state->contKey, kContKeySize, value);
  }
  return n;
}

int OnRequestProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<int>*>(userdata);
  return flag && flag->load() != 0 ? 1 : 0;
}

int ParseResultCode(const char* code) { return ParseGatewayResultCode(code, {"IGW"}); }

int ParseGatewayResultCode(const char* code, std::initializer_list<const char*> prefixes) {
  if (!code || !*code) return 0;
  // A code whose number no int holds is none the broker gives: it reads as an unknown code.
  int number = 0;
  // A leading letter means a gateway code: "IGW00123" gives 100000 + 123 = 100123 when its digits
  // read as 123 in 0..99999. Any other lettered text gives kUnknownResultCode.
  if (std::isalpha(static_cast<unsigned char>(code[0]))) {
    for (const char* prefix : prefixes) {
      if (std::strncmp(code, prefix, 3) == 0 && NumberToIntIn(AtoN(code + 3), 0, 99999, &number))
        return 100000 + number;
    }
    return kUnknownResultCode;
  }
  // A plain number keeps its value, so "0" gives 0, meaning success.
  return NumberToInt(AtoN(code), &number) ? number : kUnknownResultCode;
}

int RevokeReplyCode(const char* reply, int noCode, const char* member) {
  if (!reply) return noCode;
  std::string code;
  StrGetTextWithTextBlockA(reply, member, ':', ',', &code);
  // '}' is trimmed as well as quotes and blanks, so text that runs up to the object's closing
  // brace still reads as a number: ` "0"}` becomes 0.
  const size_t first = code.find_first_not_of("\" \t\r\n}");
  const size_t last = code.find_last_not_of("\" \t\r\n}");
  code = first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
  if (code.empty()) return noCode;
  int number = 0;
  return NumberToInt(AtoN(code.c_str()), &number) ? number : kUnknownResultCode;
}

char* KeepAnsweredReply(char* reply, int* len, BrokerRequestState* state, std::string* outMessage) {
  const long status = state->httpStatus;
  std::string why;
  // The HTTP status is checked only for orders. A non-order reply with CURLE_OK is kept whatever
  // its status, and an order whose transfer failed takes the branch below.
  if (state->order && state->transfer == CURLE_OK && (status < 200 || status > 299)) {
    why = "HTTP " + std::to_string(status);
  } else if (state->transfer != CURLE_OK) {
    if (state->transfer == kTransferNoHandle) state->errorText = "no HTTP handle";
    why = state->errorText;
  } else {
    return reply;
  }
  std::free(reply);
  if (len) *len = 0;
  // The cause stays with the request: the agent's last message is shared by every worker.
  state->errorText = why;
  if (outMessage) *outMessage = why;
  return nullptr;
}

// Examples: 401 gives true, while 503, 429 and 0 (no status) give false.
bool IsAnsweredRefusal(const BrokerRequestState& state) {
  const long status = state.httpStatus;
  return state.transfer == CURLE_OK && status >= 200 && status < 500 && status != 408 &&
         status != 429;
}

bool IsKnownCode(const char* code, std::initializer_list<const char*> codes) {
  if (!code || !*code) return false;
  for (const char* known : codes)
    if (std::strcmp(code, known) == 0) return true;
  return false;
}

bool IsIgwKeyRefusal(const char* code) { return IsKnownCode(code, {"IGW00123"}); }

namespace {
// The poll's message text the view hands in (bytes, the NUL included).
constexpr size_t kPollTextSize = 20;

// Why a request that left no reply failed, in a few words.
std::string NoReplyText(unsigned transfer) {
  switch (transfer) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timeout";
    case CURLE_PARTIAL_FILE:
      return "cut reply";
    case CURLE_OK:
      return "no reply";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "connection reset";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      return "no connection";
    case kTransferNoHandle:
      return "no HTTP handle";
    default:
      return "transfer error " + std::to_string(transfer);
  }
}
}  // namespace

void PollOutcome::Note(const char* reply, const BrokerRequestState& state, int code,
                       const char* text) {
  // The first failure sticks, and every later note is ignored.
  if (failed_) return;
  std::string why;
  const long status = state.httpStatus;
  if (!reply)
    why = NoReplyText(state.transfer);
  else if ((code == 0 || code == kPollNoAnswer) && (status < 200 || status > 299))
    why = "HTTP " + std::to_string(status);
  else if (code == kPollNoAnswer)
    why = "unreadable reply";
  if (why.empty())
    Note(code, text);
  else
    Note(kPollNoAnswer, why.c_str());
}

void PollOutcome::Note(int code, const char* text) {
  if (failed_) return;
  // Only kPollNoAnswer marks the poll failed; any other code is overwritten by the next note.
  failed_ = code == kPollNoAnswer;
  code_ = code;
  text_ = text ? text : "";
}

void PollOutcome::Hand(char* outText, int* outCode) const {
  if (outCode) *outCode = code_;
  if (outText) StrSafeCopyA(outText, kPollTextSize, text_.c_str());
}

void NotePriceRequest(PollOutcome* outcome, const char* reply, const BrokerRequestState& state,
                      int (*resultCode)(const char* code)) {
  if (!outcome) return;
  int code = 0;
  std::string text;
  if (reply) {
    std::string message;
    text = ReadRefusal(reply, &message);
    code = resultCode ? resultCode(text.c_str()) : ParseResultCode(text.c_str());
    // A reply with neither an rsp_cd nor an "Out" block is marked unreadable. Note then reports it
    // as "unreadable reply" when the status is 2xx, or as "HTTP <status>" otherwise.
    if (code == 0 && text.empty() && !std::strstr(reply, "\"Out\"")) code = kPollNoAnswer;
  }
  // Only a reply with code 0 and a 2xx status counts as answered; nothing is noted for it, so an
  // earlier failure or code stays in place.
  const bool answered = reply && code == 0 && state.httpStatus >= 200 && state.httpStatus <= 299;
  if (!answered) outcome->Note(reply, state, code, text.c_str());
}

std::string UrlEncodeFormValue(const char* value) {
  if (!value || !*value) return {};
  // A length of 0 makes curl_easy_escape measure the string with strlen.
  char* escaped = curl_easy_escape(nullptr, value, 0);
  if (!escaped) return {};
  std::string text = escaped;
  curl_free(escaped);
  return text;
}

int RunContinuationPaging(int pauseMs, int maxPages, const PageSender& sendPage,
                          const PageHandler& onPage, const std::atomic<int>* running,
                          const ContinuationHeaders& names, unsigned* outTransfer,
                          bool* outMorePending) {
  if (outMorePending) *outMorePending = false;
  if (!sendPage) return 0;
  std::string contKey;
  int pages = 0;
  while (pages < maxPages) {
    if (running && running->load() == 0) break;
    const bool first = pages == 0;
    // The first page says N and later pages say Y. Page 2 of a list sends "cont_yn: Y" with
    // "cont_key: <key from page 1>".
    const std::string extra = std::string(names.more) + ": " + (first ? 'N' : 'Y');
    const bool sendKey = !first || names.keyOnFirstPage;
    const std::string further = std::string(names.key) + ": " + contKey;
    BrokerRequestState page;
    page.contKeyHeader = names.key;
    int len = 0;
    // Each page gets its own fresh state, so the key read here belongs only to this page's reply.
    char* reply = sendPage(extra.c_str(), sendKey ? further.c_str() : nullptr, &page, &len);
    ++pages;
    if (outTransfer) *outTransfer = page.transfer;
    if (reply && onPage) onPage(reply, len);
    std::free(reply);
    // The pause comes after every page, including the last one.
    orv::win::Sleep(static_cast<DWORD>(pauseMs > 0 ? pauseMs : 0));
    contKey = page.contKey;
    // An empty key ends the list. If page 1 returns key "ABC" and page 2 returns none, two pages
    // are sent and the result is 2.
    if (contKey.empty() || (names.zeroKeyEnds && contKey[0] == '0')) break;
  }
  if (outMorePending) *outMorePending = !contKey.empty();
  return pages;
}

int SendPriceBatches(const std::vector<std::string>& codes, int batchSize, int pauseMs,
                     const BatchSender& sendBatch, const std::atomic<int>* running) {
  if (!sendBatch || batchSize <= 0) return 0;
  int batches = 0;
  // Example: 120 codes with a batch size of 50 give batches of 50, 50 and 20, with pauses after
  // the first two only, and the result is 3.
  for (size_t start = 0; start < codes.size(); start += static_cast<size_t>(batchSize)) {
    if (running && running->load() == 0) break;
    const size_t end = std::min(codes.size(), start + static_cast<size_t>(batchSize));
    std::string joined;
    for (size_t i = start; i < end; ++i) {
      if (i > start) joined += ';';
      joined += codes[i];
    }
    sendBatch(joined, static_cast<int>(end - start));
    ++batches;
    if (end - start == static_cast<size_t>(batchSize)) {
      orv::win::Sleep(static_cast<DWORD>(pauseMs > 0 ? pauseMs : 0));
    }
  }
  return batches;
}

int BuildMultiPriceBody(const char* codes, char* body, size_t bodySize) {
  if (!codes || !body || bodySize == 0) {
    if (body && bodySize) body[0] = 0;
    return 0;
  }
  constexpr size_t kMaxList = 1023;
  constexpr int kMaxCodes = 500;
  constexpr size_t kMaxLines = 3000;
  // Only the first 1023 characters are read, even if the list is not NUL-terminated within them.
  const std::string list(codes, strnlen(codes, kMaxList));

  auto frame = [](int n, const std::string& lines) {
    char head[64];
    std::snprintf(head, sizeof head, "{ \"In\": {\"dataCnt\": %d\n", n);
    return std::string(head) + lines + " }\n}";
  };

  std::string lines;
  int n = 0;
  size_t pos = 0;
  int seen = 0;
  // `seen` counts the codes read, including those left out, so at most 500 codes are looked at.
  while (pos <= list.size() && seen < kMaxCodes) {
    size_t cut = list.find(';', pos);
    if (cut == std::string::npos) cut = list.size();
    const std::string code = list.substr(pos, cut - pos);
    pos = cut + 1;
    // Empty entries from ";;" or a trailing ';' are skipped without being counted; an empty final
    // entry ends the loop.
    if (code.empty()) {
      if (cut == list.size()) break;
      continue;
    }
    ++seen;
    const std::string number = std::to_string(n + 1);
    // The number comes from codes actually written, so the keys stay consecutive (1, 2, …) even
    // when a code before them was left out.
    const std::string grown = lines + "    ,\"InputCondMrktDivCode" + number +
                              "\": \"J\", \"InputIscd" + number + "\": \"" + code + "\"\n";
    // A code that does not fit is skipped, but later, shorter codes may still fit.
    if (grown.size() > kMaxLines || frame(n + 1, grown).size() + 1 > bodySize) continue;
    lines = grown;
    ++n;
  }
  const std::string text = frame(n, lines);
  // Even with no codes the frame needs room; a buffer too small for it gets an empty body and a
  // result of 0.
  if (text.size() + 1 > bodySize) {
    body[0] = 0;
    return 0;
  }
  std::memcpy(body, text.c_str(), text.size() + 1);
  return n;
}

std::string ReadRefusal(const char* reply, std::string* outMessage) {
  std::string code;
  // The code is the quoted text after the "rsp_cd" key; it stays empty when the reply has no such
  // member.
  StrGetTextWithTextBlockA(reply, "\"rsp_cd\"", '"', '"', &code);
  if (outMessage) StrGetTextWithTextBlockA(reply, "\"rsp_msg\"", '"', '"', outMessage);
  return code;
}

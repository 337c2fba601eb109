/*
 * Builds and sends the exchanges' REST requests over libcurl. SendExchangeRequest joins the URL,
 * gets a bearer token for that one request from MakeExchangeToken, which stamps it with
 * ExchangeNonceNow, and builds the header list by mode. It then runs the transfer on the caller's
 * handle or on one of its own, and reports size, libcurl result, HTTP status and failure text
 * through out pointers and BrokerRequestState. The unsigned GETs share VerifiedGet, which needs
 * the caller's handle and resets it afterwards. Reply bodies come from ReplyAccumulator and pass
 * to the caller, who frees them.
 */
#include "plugin/brokers/exchange/ExchangeTransport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/stocklib/Jwt.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/HttpForm.h"

namespace {

constexpr const char* kJsonAccept = "Accept: application/json";
constexpr const char* kJsonContentType = "Content-Type: application/json; charset=utf-8";
constexpr const char* kVerifiedUserAgent = "libcurl-agent/1.0";
// At or below this the time-outs are left to libcurl: a timeoutMs of 1000 sets nothing, 1001 sets
// both the connect and the whole-transfer time-out.
constexpr long kMinTimeoutMs = 1000;

bool IsEmpty(const char* text) { return !text || !*text; }

// On failure the whole list built so far is freed and null returned, so a chain of appends needs
// one null check at the end; after a null return the old pointer must not be freed again.
curl_slist* Append(curl_slist* list, const char* line) {
  curl_slist* grown = curl_slist_append(list, line);
  if (!grown) {
    curl_slist_free_all(list);
    return nullptr;
  }
  return grown;
}

}  // namespace

uint64_t ExchangeNonceNow() {
  int64_t seconds = 0;
  int64_t micros = 0;
  btc_gettimeofday(&seconds, &micros);
  // Example: seconds 2 and micros 999999 give 2000 + 999 = 2999.
  return static_cast<uint64_t>(seconds) * 1000 + static_cast<uint64_t>(micros) / 1000;
}

std::string MakeExchangeToken(const ExchangeDialect& dialect, const char* accessKey,
                              const char* secretKey, const char* query, int signingOption) {
  (void)signingOption;
  if (IsEmpty(accessKey) || IsEmpty(secretKey)) return {};
  const uint64_t nonce = ExchangeNonceNow();
  // A uint64_t in decimal has at most 20 digits, so the buffer always holds the nonce and its
  // terminator.
  char nonceText[kExchangeMaxNonce + 1];
  std::snprintf(nonceText, sizeof nonceText, "%llu", static_cast<unsigned long long>(nonce));
  // Hash every non-empty query; a UUID nonce; the timestamp claim where the exchange wants it.
  char* token = jwt_credential_hs256("access_key", accessKey, query ? query : "", nonceText, nonce,
                                     secretKey, 1, 1, dialect.timestampClaim ? 1 : 0, 0);
  // A null token becomes an empty string, which SendExchangeRequest reports as "no request token".
  if (!token) return {};
  std::string text = token;
  std::free(token);
  return text;
}

char* SendExchangeRequest(const ExchangeDialect& dialect, CURL* curl, const char* baseUrl,
                          const char* path, int mode, const char* query, const char* body,
                          int signingOption, const char* accessKey, const char* secretKey,
                          uint32_t* outSize, int* outTransfer, int timeoutMs, const char* caFile,
                          BrokerRequestState* state, const std::atomic<int>* abortFlag) {
  // Returns before state is touched, so state and the out values keep what they held.
  if (IsEmpty(baseUrl) || IsEmpty(path) || IsEmpty(accessKey) || IsEmpty(secretKey)) return nullptr;
  // Cleared first so a status or text from the handle's earlier request never survives a failure
  // below.
  if (state) {
    state->httpStatus = 0;
    state->errorText.clear();
  }
  // Every failure before the transfer reports size 0 and kTransferNoHandle, records the reason in
  // state and returns null.
  auto fail = [&](const char* why) -> char* {
    if (outSize) *outSize = 0;
    if (outTransfer) *outTransfer = static_cast<int>(kTransferNoHandle);
    if (state) {
      state->transfer = kTransferNoHandle;
      state->errorText = why;
    }
    return nullptr;
  };

  std::string url = std::string(baseUrl) + path;
  // Only a GET carries the query in its URL; in a POST the query is signed but not sent in the
  // URL.
  if (mode == kExchangeGet && !IsEmpty(query)) url += query;
  // A URL beyond the limit is refused whole: a cut one would ask for something else.
  if (url.size() > kExchangeMaxUrl) return fail("request URL too long");

  const std::string token = MakeExchangeToken(dialect, accessKey, secretKey, query, signingOption);
  if (token.empty()) return fail("no request token");
  const std::string authorization = "Authorization: Bearer " + token;
  // The limit is checked on the whole header line, the "Authorization: Bearer " prefix included.
  if (authorization.size() > kExchangeMaxAuthorization) return fail("request token too long");

  // A GET carries only the authorization line. A JSON POST adds accept and content type, and a
  // form POST adds the dialect's content type when it has one. Any failed append leaves headers
  // null.
  curl_slist* headers = Append(nullptr, authorization.c_str());
  if (headers && mode == kExchangeJsonPost) {
    headers = Append(headers, kJsonAccept);
    if (headers) headers = Append(headers, kJsonContentType);
  } else if (headers && mode == kExchangeFormPost && dialect.formContentType) {
    headers = Append(headers, dialect.formContentType);
  }
  if (!headers) return fail("no header list");

  // A handle made here is cleaned up after the transfer; a handle from the caller is only reset.
  CURL* handle = curl ? curl : curl_easy_init();
  if (!handle) {
    curl_slist_free_all(headers);
    return fail("no HTTP handle");
  }

  ReplyAccumulator reply;
  // Clears options left by the handle's earlier use before this request's are set.
  curl_easy_reset(handle);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  const bool post = mode == kExchangeFormPost || mode == kExchangeJsonPost;
  SetSharedRequestOptions(handle, post, body, &reply, abortFlag, caFile, state && state->order);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  if (timeoutMs > kMinTimeoutMs) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  }
  if (dialect.userAgent) curl_easy_setopt(handle, CURLOPT_USERAGENT, dialect.userAgent);
  // The buffer lives in this frame, which is why the handle is reset or cleaned up before
  // returning.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);

  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  // The status stays 0 when no response code can be read, for instance when no connection was
  // made.
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
  std::string failure;
  if (code != CURLE_OK) {
    failure = CurlTransferErrorText(code, errorBuffer);
    if (dialect.reportFailure)
      std::fprintf(stderr, "curl_easy_perform() failed: %s\n", failure.c_str());
  }

  // The list is freed only after the transfer, since libcurl reads it during curl_easy_perform.
  curl_slist_free_all(headers);
  if (!curl) {
    curl_easy_cleanup(handle);
  } else {
    // The caller's handle outlives this call: it keeps its connection but no pointer into this
    // frame.
    curl_easy_reset(handle);
  }

  if (state) {
    state->httpStatus = status;
    state->transfer = static_cast<unsigned>(code);
    state->errorText = failure;
  }
  // Whatever reply holds is returned even after a failed transfer; callers judge success by the
  // transfer code and the HTTP status.
  if (outSize) *outSize = static_cast<uint32_t>(reply.length);
  if (outTransfer) *outTransfer = static_cast<int>(code);
  return reply.data;
}

namespace {
// An unsigned GET that verifies the peer (against caFile when given), with the given user agent
// (null: none) and header lines.
char* VerifiedGet(CURL* curl, const char* url, const char* caFile, const char* userAgent,
                  curl_slist* headers, int timeoutMs, uint64_t* outSize, int32_t* outTransfer,
                  long* outStatus) {
  // Cleared first so a missing handle or an unreadable status reads 0.
  if (outStatus) *outStatus = 0;
  // Unlike SendExchangeRequest, no handle is made here.
  if (!curl) {
    if (outTransfer) *outTransfer = static_cast<int32_t>(kTransferNoHandle);
    return nullptr;
  }
  ReplyAccumulator reply;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url ? url : "");
  SetSharedRequestOptions(curl, false, nullptr, &reply, nullptr, caFile, false);
  if (userAgent) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (timeoutMs > kMinTimeoutMs) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  }
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  // Redirects are followed, and the final response's status is the one reported.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    std::fprintf(stderr, "curl_easy_perform() 실패: %s\n",
                 CurlTransferErrorText(code, errorBuffer).c_str());
  } else {
    // The reply may be large: its size is noted, never the reply itself.
    std::printf("응답 데이터: %zu bytes\n", reply.length);
  }
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && outStatus)
    *outStatus = status;
  // The handle is the caller's: it keeps no pointer into this frame.
  curl_easy_reset(curl);
  // Unlike SendExchangeRequest, the size is reported as 64 bits.
  if (outSize) *outSize = reply.length;
  if (outTransfer) *outTransfer = static_cast<int32_t>(code);
  return reply.data;
}
}  // namespace

char* HttpGetVerified(CURL* curl, const char* url, int timeoutMs, const char* caFile,
                      uint64_t* outSize, int32_t* outTransfer, long* outStatus) {
  // A fixed user agent and no extra header lines.
  return VerifiedGet(curl, url, caFile, kVerifiedUserAgent, nullptr, timeoutMs, outSize,
                     outTransfer, outStatus);
}

char* ExchangeGetUnsigned(const ExchangeDialect& dialect, CURL* curl, const char* url,
                          int timeoutMs, const char* caFile, uint64_t* outSize,
                          int32_t* outTransfer, long* outStatus) {
  // This function owns the list: VerifiedGet only sets it on the handle, so it is freed here after
  // the transfer.
  curl_slist* headers = Append(nullptr, kJsonAccept);
  if (!headers) {
    if (outTransfer) *outTransfer = static_cast<int32_t>(kTransferNoHandle);
    return nullptr;
  }
  char* reply = VerifiedGet(curl, url, caFile, dialect.userAgent, headers, timeoutMs, outSize,
                            outTransfer, outStatus);
  curl_slist_free_all(headers);
  return reply;
}

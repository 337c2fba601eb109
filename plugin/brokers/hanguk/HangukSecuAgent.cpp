/*
 * Sets up the agent on top of the DB agent and supplies its broker-specific pieces. The gateway
 * code parser and the key-refusal test are installed as callbacks in the constructor. The token
 * and revoke form bodies are handed to the DB agent's TokenLogin and RevokeToken, and the deposit
 * request is built here. PostTr is the one request helper: it joins the further headers and the
 * operation's tr_id line with a newline and hands them to Post. The constructor sets the base URL,
 * WebSocket URL, timeouts and continuation header name, and every request relies on those values.
 */
#include "plugin/brokers/hanguk/HangukSecuAgent.h"

#include <cstdlib>
#include <string>

#include "platform/support/TextConv.h"
#include "plugin/brokers/BrokerHosts.h"

namespace {

constexpr const char* kTokenPath = "/oauth2/tokenP";
constexpr const char* kRevokePath = "/oauth2/revokeP";
constexpr const char* kDepositPath = "/stock/accno";

}  // namespace

// Both gateway prefixes go to the shared parser, so a code under either prefix is read the same
// way.
int ParseHangukResultCode(const char* code) { return ParseGatewayResultCode(code, {"EGW", "IGW"}); }

bool IsHangukKeyRefusal(const char* code) {
  // "EGW00103" invalid app key, "EGW00105" invalid app secret, "IGW00123" invalid app key or
  // secret. Not "EGW00123" (an expired token) nor "EGW00133" (one token a minute).
  return IsKnownCode(code, {"EGW00103", "EGW00105", "IGW00123"});
}

CHangukSecuAgent::CHangukSecuAgent(uint8_t marketKind, const wchar_t* name, char classLetter,
                                   uint8_t brokerId, uint8_t instance, int32_t marketId,
                                   double exchangeRate, int32_t reserved40)
    : CDbSecuAgent(marketKind, name, classLetter, brokerId, instance, marketId, exchangeRate,
                   reserved40) {
  // The wide copy is bounded by the element count, not the byte size.
  StrSafeCopyW(m_brokerName, sizeof m_brokerName / sizeof m_brokerName[0], L"한국투자증권");
  MakeLabel(L"한투", name);
  // The base URL is resolved here, in the constructor, from the configured host for this broker id
  // or the default host.
  StrSafeCopyA(m_baseUrl, sizeof m_baseUrl,
               BrokerBaseUrl(kHangukBrokerId, kHangukBrokerDefaultHost).c_str());
  StrSafeCopyA(m_clientName, sizeof m_clientName, "orvella.auto.hanguk.pc");
  const std::string ws = "ws://" + ReadBrokerWsHost(kHangukBrokerId, kHangukBrokerDefaultWsHost);
  StrSafeCopyA(m_wsUrl, sizeof m_wsUrl, ws.c_str());
  SetRequestTimeout(kHangukRequestTimeoutMs);
  // Installing the parser and refusal test as callbacks lets the DB agent's shared login and
  // request code read this broker's gateway codes.
  m_resultCode = ParseHangukResultCode;
  m_refusesKey = IsHangukKeyRefusal;
  // Continuation keys are read from the "tr_cont_key" reply header, and orders go out with
  // "tr_cont: N".
  m_contKeyHeader = "tr_cont_key";
  m_connectTimeoutMs = kHangukConnectTimeoutMs;
  m_orderHeader = "tr_cont: N";
}

char* CHangukSecuAgent::PostTr(CURL* curl, const char* path, const char* body,
                               const char* extraHeader, const char* furtherHeaders,
                               const char* trHeader, int* outLen, BrokerRequestState* state) {
  // Example: furtherHeaders "tr_cont_key: " and trHeader "tr_id: t0424" become those two lines
  // joined by a newline. When both are null or empty, Post gets null instead of an empty header
  // text.
  std::string headers = furtherHeaders ? furtherHeaders : "";
  if (trHeader && *trHeader) {
    if (!headers.empty()) headers += '\n';
    headers += trHeader;
  }
  // The local string lives until Post returns, so its c_str pointer stays valid for the whole
  // call.
  return Post(curl, path, body, 1, extraHeader, true, outLen,
              headers.empty() ? nullptr : headers.c_str(), state);
}

int CHangukSecuAgent::LoginA(CURL* curl, const char* account, const char* key, const char* secret,
                             int* outCode, wchar_t* outMsg, int msgLen) {
  // The token request is a form with grant_type client_credentials. Key and secret are URL-encoded
  // so characters such as '&' or '=' cannot break the form.
  return TokenLogin(curl, account, key, secret, outCode, outMsg, msgLen, kTokenPath,
                    [](const RequestCredentials& credentials) {
                      return "grant_type=client_credentials&appkey=" +
                             UrlEncodeFormValue(credentials.key.c_str()) + "&appsecret=" +
                             UrlEncodeFormValue(credentials.secret.c_str());
                    });
}

int CHangukSecuAgent::Logout() {
  // The revoke body carries the current token with the key and secret. The last argument names the
  // reply field that RevokeToken reads as the result.
  const int result = RevokeToken(
      kRevokePath,
      [](const RequestCredentials& credentials) {
        return "token=" + UrlEncodeFormValue(credentials.token.c_str()) +
               "&appkey=" + UrlEncodeFormValue(credentials.key.c_str()) +
               "&appsecret=" + UrlEncodeFormValue(credentials.secret.c_str());
      },
      "\"return_code\"");
  // The count of balance passes runs on across logouts and logins.
  m_tokenExpiry = 0;
  return result;
}

int CHangukSecuAgent::QueryDeposit(CURL* curl, GroupInfoMap* accounts, group_info_s** outRecord,
                                   int clear) {
  // The map is emptied before the request goes out, so a failed request still leaves it empty.
  if (clear && accounts) RunMerge([&] { GfxGroupInfoMapClear(accounts, 1); });
  int len = 0;
  // The deposit request carries an empty "In" block, asks for the first page and names operation
  // t0424.
  char* reply = PostTr(curl, kDepositPath, "{ \"In\": {} }", "tr_cont: N", "tr_cont_key: ",
                       "tr_id: t0424", &len);
  int result = kAgentFailed;
  RunMerge([&] {
    // A null reply is passed on with length 0, and the parser decides the result from that.
    result = ParseDepositResponse(reply, static_cast<size_t>(reply ? len : 0), accounts, outRecord,
                                  clear);
  });
  // The reply is freed after parsing whether or not it could be read; free of null does nothing.
  std::free(reply);
  return result;
}

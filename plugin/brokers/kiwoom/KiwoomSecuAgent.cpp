/*
 * Token login, token revocation, the deposit query and the paged balance query of the Kiwoom
 * agent, all sent through one POST helper. Post sends a request only when CredentialsForRequest
 * holds a token, and it carries the key, secret and token on each request. KeepAnsweredReply turns
 * a failed transfer into a null reply whose cause becomes the last message. PostPages adds the
 * continuation headers and an "api-id" line to each page. LoginA sends its own token request with
 * no bearer token, and on success stores the token with a lifetime, which the other requests need
 * first. The deposit and balance readers change the shared account and holding records only in a
 * merge step.
 */
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/support/JsonGetters.h"
#include "platform/support/TextConv.h"
#include "plugin/brokers/BrokerHosts.h"
#include "plugin/brokers/BrokerTransport.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgentJson.h"

namespace {

constexpr const char* kTokenPath = "/oauth2/token";
constexpr const char* kRevokePath = "/oauth2/revoke";
constexpr const char* kAccountPath = "/api/dostk/acnt";
constexpr size_t kTokenMessageLen = 251;  // "return_msg" of a refused login, with terminator

// Writes nothing when no buffer or no room is given; otherwise the UTF-8 text is converted to wide
// characters and bounded by outLen characters.
void CopyMessage(wchar_t* out, int outLen, const char* utf8) {
  if (out && outLen > 0) StrSafeCopyFromUTF8_W(out, static_cast<size_t>(outLen), utf8);
}


// A price as the broker writes it: the sign marks the direction of the day's move, not the
// price, so a negative value is read as its absolute value.
double KiwoomPrice(const rapidjson::Value& row, const char* name) {
  // For example, "-71200" reads as 71200.
  return std::fabs(KiwoomJsonDouble(row, name));
}

// A leading 'A' in "stk_cd" is dropped, so "A123456" is stored as "123456". A credit holding (a
// "crd_tp" above 0) with no loan date gets kKiwoomOpenLoanDate in place of 0 or a negative value.
BalanceRow_s ReadDomesticRow(const rapidjson::Value& row) {
  BalanceRow_s r;
  if (const char* code = JsonGetStringPtr(row, "stk_cd"))
    r.code = Utf8ToWide(code[0] == 'A' ? code + 1 : code);
  if (const char* name = JsonGetStringPtr(row, "stk_nm")) r.name = Utf8ToWide(name);
  r.quantity = KiwoomJsonDouble(row, "rmnd_qty");
  r.avgPrice = KiwoomPrice(row, "pur_pric");
  r.curPrice = KiwoomPrice(row, "cur_prc");
  r.tax = KiwoomJsonDouble(row, "tax");
  r.commission = KiwoomJsonDouble(row, "sum_cmsn");
  const int creditKind = KiwoomJsonInt(row, "crd_tp");
  r.loanDate = KiwoomJsonInt(row, "crd_loan_dt");
  if (creditKind > 0 && r.loanDate <= 0) r.loanDate = kKiwoomOpenLoanDate;
  return r;
}

// The overseas row has its own member names; only "crd_tp" is shared with the domestic row.
BalanceRow_s ReadOverseasRow(const rapidjson::Value& row) {
  BalanceRow_s r;
  if (const char* code = JsonGetStringPtr(row, "SymCode")) r.code = Utf8ToWide(code);
  if (const char* name = JsonGetStringPtr(row, "AstkHanglIsuNm")) r.name = Utf8ToWide(name);
  r.quantity = KiwoomJsonDouble(row, "AstkExecBaseQty");
  r.avgPrice = KiwoomPrice(row, "AstkAvrPchsPrc");
  r.curPrice = KiwoomPrice(row, "AstkNowPrc");
  r.commission = KiwoomJsonDouble(row, "AstkSellCmsn");
  // The buy commission is used only when the row has no sell-commission member at all; a member
  // present with the value 0 keeps 0.
  if (!row.HasMember("AstkSellCmsn")) r.commission = KiwoomJsonDouble(row, "AstkBuyCmsn");
  const int creditKind = KiwoomJsonInt(row, "crd_tp");
  r.loanDate = KiwoomJsonInt(row, "LoanDt");
  if (creditKind > 0 && r.loanDate <= 0) r.loanDate = kKiwoomOpenLoanDate;
  return r;
}

}  // namespace

// Sets the fixed broker name, a label made from the prefix and `name`, and the base URL that
// BrokerBaseUrl gives for broker id 1 with the production host as fallback.
CKiwoomSecuAgent::CKiwoomSecuAgent(uint8_t marketKind, const wchar_t* name, char classLetter,
                                   uint8_t brokerId, uint8_t instance, int32_t marketId,
                                   double exchangeRate, int32_t reserved40)
    : CStockAgentBase(marketKind, classLetter, brokerId, instance, marketId, exchangeRate,
                      reserved40) {
  StrSafeCopyW(m_brokerName, sizeof m_brokerName / sizeof m_brokerName[0], L"키움증권");
  MakeLabel(L"키움", name);
  StrSafeCopyA(m_baseUrl, sizeof m_baseUrl,
               BrokerBaseUrl(kKiwoomBrokerId, kKiwoomDefaultHost).c_str());
  StrSafeCopyA(m_clientName, sizeof m_clientName, "orvella.auto.kiwoom.pc");
  m_pollInterval = 500;
  m_chartPause = 500;
  m_tuning3 = 100;
  m_dataAgent = 1;
  m_reservedByte = 40;
}

CKiwoomSecuAgent::~CKiwoomSecuAgent() = default;

// LoginA uses this to turn the reply's absolute expiry into a lifetime.
int64_t CKiwoomSecuAgent::NowEpochSeconds() const {
  return static_cast<int64_t>(std::time(nullptr));
}

char* CKiwoomSecuAgent::Post(CURL* curl, const char* path, const char* body, int json,
                             const char* extraHeader, const char* furtherHeaders,
                             BrokerRequestState* state, int* outLen) {
  // A caller that passes no state still gets the header names, the time-out and the transfer
  // result written to a local one.
  BrokerRequestState own;
  if (!state) state = &own;
  // The name of the reply header that carries the next page's key.
  state->contKeyHeader = "next-key";
  state->connectTimeoutMs = kKiwoomConnectTimeoutMs;
  const RequestCredentials credentials = CredentialsForRequest();
  int len = 0;
  // With no token, nothing is sent: the state is marked noToken, the last message says so, and the
  // caller gets null with length 0.
  if (credentials.token.empty()) {
    state->noToken = true;
    state->errorText = kNoTokenText;
    SetLastMessageUtf8(kNoTokenText);
    if (outLen) *outLen = 0;
    return nullptr;
  }
  char* reply = SendBrokerRequest(curl, m_baseUrl, path, 1, nullptr, body, extraHeader,
                                  furtherHeaders, 0, credentials.key.c_str(),
                                  credentials.secret.c_str(), credentials.token.c_str(), json, &len,
                                  m_caCertPath.c_str(), state, m_stopFlag, m_timeoutMs, 0);
  // A reply cut short by a failed transfer, or an order's error page, is never read as an
  // answer; the message names the cause (a certificate problem, a host that did not answer).
  std::string why;
  reply = KeepAnsweredReply(reply, &len, state, &why);
  // A null reply with no named cause leaves the last message as it was.
  if (!reply && !why.empty()) SetLastMessageUtf8(why.c_str());
  if (outLen) *outLen = len;
  return reply;
}

// Each page request sends "api-id: <apiId>" after any further headers the paging step supplies,
// joined by a newline; for example, further "X" gives "X\napi-id: kt00018". The lambda captures by
// reference, which holds because RunContinuationPaging runs within this call.
int CKiwoomSecuAgent::PostPages(CURL* curl, const char* path, const char* body, const char* apiId,
                                int pauseMs, int maxPages,
                                const std::function<void(const char* reply, int len)>& onPage,
                                unsigned* outTransfer, bool* outMorePending) {
  const std::string operation = std::string("api-id: ") + apiId;
  ContinuationHeaders names;
  names.more = "cont-yn";
  names.key = "next-key";
  return RunContinuationPaging(
      pauseMs, maxPages,
      [&](const char* extra, const char* further, BrokerRequestState* state, int* outLen) {
        const std::string headers =
            further ? std::string(further) + "\n" + operation : operation;
        return Post(curl, path, body, 1, extra, headers.c_str(), state, outLen);
      },
      onPage, nullptr, names, outTransfer, outMorePending);
}

// Returns kAgentNotSupported without sending a request.
int CKiwoomSecuAgent::QueryAccountsA(CURL*, const char*, const char*, int*, wchar_t*, int) {
  return kAgentNotSupported;
}

int CKiwoomSecuAgent::Login(CURL* curl, const wchar_t* account, const wchar_t* key,
                            const wchar_t* secret, int* outCode, wchar_t* outMsg, int msgLen) {
  return LoginWithStoredCredentials(curl, account, key, secret, outCode, outMsg, msgLen);
}

int CKiwoomSecuAgent::LoginA(CURL* curl, const char* account, const char* key, const char* secret,
                             int* outCode, wchar_t* outMsg, int msgLen) {
  // Nothing is sent when BeginTokenLogin refuses.
  if (!BeginTokenLogin(account, key, secret, outCode, outMsg, msgLen)) return kAgentFailed;

  const RequestCredentials credentials = CredentialsForRequest();
  // The tabs in the body are only whitespace to a JSON reader.
  const std::string body = "{\t\t\t\t\"grant_type\": \"client_credentials\",\t\t\t\t\"appkey\" : " +
                           KiwoomJsonQuoted(credentials.key) + ",\t\t\t\t\"secretkey\" : " +
                           KiwoomJsonQuoted(credentials.secret) + " }";
  BrokerRequestState request;
  int len = 0;
  // The token request carries no bearer token: the one held may be the expired one it renews.
  const std::string base = m_baseUrl;
  char* reply = SendBrokerRequest(curl, base.c_str(), kTokenPath, 1, nullptr, body.c_str(),
                                  nullptr, nullptr, 0, credentials.key.c_str(),
                                  credentials.secret.c_str(), nullptr, 1, &len,
                                  m_caCertPath.c_str(), &request, m_stopFlag, m_timeoutMs, 0);
  // A failed transfer discards any bytes that did arrive. The cause, or "no HTTP handle" for a
  // missing handle, goes both to the last message and to the caller's buffer.
  if (request.transfer != CURLE_OK) {
    std::free(reply);
    reply = nullptr;
    if (request.transfer == kTransferNoHandle) request.errorText = "no HTTP handle";
    SetLastMessage(Utf8ToWide(request.errorText).c_str());
    CopyMessage(outMsg, msgLen, request.errorText.c_str());
  }
  // Without a reply the held token is dropped, so later requests are not sent with it.
  if (!reply) {
    DropToken();
    return kAgentFailed;
  }

  int result = kAgentFailed;
  const KiwoomTokenReply_s read = ReadKiwoomTokenReply(reply, static_cast<size_t>(len));
  if (read.parsed) {
    // A reply that parses but holds no token is a refusal. The login counts as refused by the key
    // only when the reply names a key refusal and the broker itself answered.
    if (read.token.empty()) {
      if (outCode) *outCode = read.code;
      NoteLoginRefused(IsKiwoomKeyRefusal(read) && IsAnsweredRefusal(request));
      if (!read.message.empty()) {
        std::string message = read.message;
        // Messages are cut to kTokenMessageLen - 1 bytes, so a 300-byte "return_msg" keeps its
        // first 250 bytes.
        if (message.size() > kTokenMessageLen - 1) message.resize(kTokenMessageLen - 1);
        CopyMessage(outMsg, msgLen, message.c_str());
        SetLastMessage(Utf8ToWide(message).c_str());
      }
    } else {
      // The lifetime in seconds comes from the expiry and the current wall clock; a missing or
      // non-positive expiry gets kKiwoomMaxTokenLifetime (864000 s, ten days). The tick passed
      // alongside marks when the token was obtained.
      const int32_t lifetime = read.expiresEpoch > 0
                                   ? KiwoomTokenLifetime(read.expiresEpoch, NowEpochSeconds())
                                   : kKiwoomMaxTokenLifetime;
      SetAccessToken(read.token.c_str(), lifetime, NowTick64());
      result = kAgentOk;
    }
  }
  // An unparsed reply and a refusal both end with the token dropped.
  if (result != kAgentOk) DropToken();
  std::free(reply);
  return result;
}


// The revoke is sent only when the token, key and secret are all present. It goes on a fresh
// handle as a form body (json 0), and the handle is cleaned up before the reply is read.
int CKiwoomSecuAgent::Logout() {
  int result = kKiwoomRevokeNotSent;
  const RequestCredentials credentials = CredentialsForRequest();
  if (!credentials.token.empty() && !credentials.key.empty() && !credentials.secret.empty()) {
    CURL* handle = curl_easy_init();
    if (handle) {
      const std::string body = "token=" + UrlEncodeFormValue(credentials.token.c_str()) +
                               "&appkey=" + UrlEncodeFormValue(credentials.key.c_str()) +
                               "&secretkey=" + UrlEncodeFormValue(credentials.secret.c_str());
      char* reply = Post(handle, kRevokePath, body.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
      curl_easy_cleanup(handle);
      if (reply) {
        // RevokeReplyCode gives the broker's code, or kKiwoomRevokeNoCode (-404) when the reply
        // names none.
        result = RevokeReplyCode(reply, kKiwoomRevokeNoCode);
        std::free(reply);
      }
    }
  }
  // Runs whether or not the revoke was sent or answered; the token text and credentials themselves
  // are not touched here.
  m_tokenExpiry = 0;
  m_priceUpdates = 0;
  return result;
}

int CKiwoomSecuAgent::QueryDeposit(CURL* curl, GroupInfoMap* accounts, group_info_s** outRecord,
                                   int clear) {
  // Cleared first so every failure path leaves the caller without a record.
  if (outRecord) *outRecord = nullptr;
  if (!HasCredentials()) return kAgentFailed;
  int len = 0;
  // A single first-page request ("cont-yn: N") of operation kt00004; the deposit is not paged.
  char* reply = Post(curl, kAccountPath, "{\t\t\"qry_tp\" : \"0\",\t\t\"dmst_stex_tp\" : \"KRX\"}", 1,
                     "cont-yn: N", "api-id: kt00004", nullptr, &len);
  int result = kAgentFailed;
  // Clearing and parsing both happen inside the merge step, so the map changes only there. Parsing
  // is passed clear 0 because clearing is done just above, and a null reply makes it return
  // kAgentFailed.
  RunMerge([&] {
    if (clear && accounts) GfxGroupInfoMapClear(accounts);
    result =
        ParseDepositResponse(reply, static_cast<size_t>(reply ? len : 0), accounts, outRecord, 0);
  });
  std::free(reply);
  return result;
}

int CKiwoomSecuAgent::ParseDepositResponse(const char* reply, size_t len, GroupInfoMap* accounts,
                                           group_info_s** outRecord, int clear) {
  if (outRecord) *outRecord = nullptr;
  // A null map, a null reply or an empty reply fails without touching the map.
  if (!accounts || !reply || len == 0) return kAgentFailed;
  KiwoomDeposit_s deposit;
  if (!ReadKiwoomDepositReply(reply, len, &deposit)) {
    // A refusal carries no figures: keep the record as it was.
    if (!deposit.message.empty()) SetLastMessage(Utf8ToWide(deposit.message).c_str());
    return kAgentFailed;
  }
  if (clear) GfxGroupInfoMapClear(accounts);

  // A null label keys the record under the empty string.
  const std::wstring label = m_label ? m_label : L"";
  auto it = accounts->find(label);
  // When missing, the map gets a pointer to the agent's own m_accountRecord, so the record lives
  // as long as the agent and not in the map.
  if (it == accounts->end()) it = accounts->emplace(label, &m_accountRecord).first;
  group_info_s* record = it->second;
  record->deposit = deposit.deposit;
  record->withdrawable = deposit.withdrawable;
  record->total_buy = deposit.purchase;
  record->next_day_deposit = deposit.nextDayAsset;
  if (outRecord) *outRecord = record;
  return kAgentOk;
}

int CKiwoomSecuAgent::QueryBalance(CURL* curl, uint8_t market, uint8_t priceSlot, int,
                                   const BalanceQueryArgs_s& args) {
  // The outputs are reset before any request. An outTransfer of -1 means no page was read.
  if (args.outCodes) args.outCodes->clear();
  m_balanceCount = 0;
  if (args.outTransfer) *args.outTransfer = -1;

  // Every page is read first and the holdings merged once, after the last page: a holding is
  // dropped only when no page of this query named it.
  BalanceReply_s all;
  bool readable = true;
  bool any = false;
  unsigned transfer = 0;
  bool cut = false;
  if (HasCredentials()) {
    // Body qry_tp "2", no pause between pages, at most kKiwoomMaxBalancePages (30) pages.
    PostPages(
        curl, kAccountPath, "{ \"qry_tp\" : \"2\", \"dmst_stex_tp\" : \"KRX\" }", "kt00018", 0,
        kKiwoomMaxBalancePages,
        [&](const char* reply, int len) {
          BalanceReply_s page;
          // After one unreadable page, later pages are still fetched by the paging step but
          // ignored here.
          if (!readable || !ReadBalanceReply(market, reply, static_cast<size_t>(len), &page)) {
            readable = false;
            return;
          }
          // The account totals come from the first readable page only; the rows of every page are
          // appended.
          if (!any) {
            all.accountFigures = page.accountFigures;
            all.purchase = page.purchase;
            all.evaluation = page.evaluation;
          }
          any = true;
          for (BalanceRow_s& row : page.rows) all.rows.push_back(std::move(row));
        },
        &transfer, &cut);
  }
  // The transfer code is reported only when at least one page was read.
  if (args.outTransfer && any) *args.outTransfer = static_cast<int32_t>(transfer);

  int result = 0;
  // A page that failed or could not be read leaves the holdings as they were: its holdings
  // are unknown, not sold.
  if (any && readable && transfer == CURLE_OK) {
    // `cut` is set when pages remained after the page limit, so the merge is told the list is
    // incomplete.
    all.complete = !cut;
    result = MergeBalance(market, priceSlot, all, args);
  } else if (args.outTransfer && transfer != CURLE_OK) {
    *args.outTransfer = static_cast<int32_t>(transfer);
  }
  if (args.outResult) *args.outResult = result;
  // The result is kept on the agent as well as in args.outResult.
  m_balanceResult = result;
  return result;
}

bool CKiwoomSecuAgent::ReadBalanceReply(uint8_t market, const char* reply, size_t len,
                                        BalanceReply_s* read) {
  if (!reply || !read) return false;
  rapidjson::Document doc;
  if (!KiwoomParse(reply, len, &doc) || !doc.IsObject()) return false;
  // A non-zero "return_code" or any "error" member is a refusal; its "return_msg" becomes the last
  // message.
  if (KiwoomJsonInt(doc, "return_code") != 0 || doc.HasMember("error")) {
    std::string message;
    KiwoomJsonText(doc, "return_msg", &message);
    if (!message.empty()) SetLastMessage(Utf8ToWide(message).c_str());
    return false;
  }

  const bool domestic = market == kMarketDomestic;
  read->purchase = KiwoomJsonDouble(doc, "tot_pur_amt");
  read->evaluation = KiwoomJsonDouble(doc, "tot_evlt_amt");
  // Each figure is a pair of a group_info_s member and its value, written to the account record
  // later. Non-domestic markets get 0 for the three totals, and the three page figures are always
  // 0.
  read->accountFigures.emplace_back(&group_info_s::eval_total, domestic ? read->evaluation : 0);
  read->accountFigures.emplace_back(&group_info_s::credit_amount,
                                    domestic ? KiwoomJsonDouble(doc, "tot_crd_loan_amt") : 0);
  read->accountFigures.emplace_back(&group_info_s::deposit_asset,
                                    domestic ? KiwoomJsonDouble(doc, "prsm_dpst_aset_amt") : 0);
  read->accountFigures.emplace_back(&group_info_s::page_valuation, 0);
  read->accountFigures.emplace_back(&group_info_s::page_tax, 0);
  read->accountFigures.emplace_back(&group_info_s::page_commission, 0);

  if (const rapidjson::Value* rows = JsonGetArray(doc, "acnt_evlt_remn_indv_tot")) {
    for (const rapidjson::Value& row : rows->GetArray()) {
      if (!row.IsObject()) continue;
      BalanceRow_s r = domestic ? ReadDomesticRow(row) : ReadOverseasRow(row);
      // Rows without a code are skipped, and so are rows whose quantity is not above 0, which `!(q
      // > 0)` extends to NaN as well as 0 and negatives.
      if (r.code.empty() || !(r.quantity > 0)) continue;
      read->rows.push_back(std::move(r));
    }
  }
  return true;
}

// Ignores the argument and returns 0.
int CKiwoomSecuAgent::SetServerUrl(const wchar_t*) { return 0; }

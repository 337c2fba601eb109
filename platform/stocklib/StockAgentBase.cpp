/*
 * The base agent's default behaviour. Every wide entry converts its text to UTF-8 and calls its
 * narrow twin, and the narrow entries a broker agent does not override answer not supported,
 * failure, zero or null. Credentials, account numbers and the access token are read and replaced
 * only under m_tokenLock, so a worker copying them for a request always gets a whole set while a
 * login renews it. A balance reply is read without any lock, then merged into the view's maps in
 * one step through RunMerge, and each merge carries a stamp that is new across the process.
 */
#include "platform/stocklib/StockAgentBase.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/support/CheckedNumber.h"
#include "platform/support/TextConv.h"

namespace {

// The label keeps at most 55 characters, and the 56th position holds the terminator.
constexpr size_t kLabelLen = 56;  // label buffer, terminator included

// Null becomes an empty string, so the narrow twins always get a valid pointer. The c_str of this
// temporary stays alive until the enclosing call returns.
std::string Narrow(const wchar_t* w) { return w ? WideToUtf8(w) : std::string(); }

// The mark of each balance reply, new across every agent of the process: an agent made again
// under the same key (a market switch, a log-in) files its reads over the holdings its
// predecessor read, and a mark its predecessor used would keep a holding its reply no longer
// names. 0 is never given (a holding no reply has named carries it).
uint32_t NextBalanceStamp() {
  // The stamp is atomic, so agents polled on different workers never draw the same value. After
  // 2^32 - 1 stamps the counter wraps, and the loop skips 0.
  static std::atomic<uint32_t> stamp{0};
  uint32_t next = ++stamp;
  while (next == 0) next = ++stamp;
  return next;
}

}  // namespace

CStockAgentBase::CStockAgentBase(uint8_t marketKind, char classLetter, uint8_t brokerId,
                                 uint8_t instance, int32_t marketId, double exchangeRate,
                                 int32_t reserved40)
    : m_marketKind(marketKind),
      m_classLetter(classLetter),
      m_brokerId(brokerId),
      m_instance(instance),
      m_marketId(marketId),
      m_exchangeRate(exchangeRate),
      m_reserved40(reserved40) {
  // Example: market id 2, broker 3 and instance 1 give 0x00020301, which is 131841. Only the low
  // 16 bits of the market id survive the shift.
  m_key =
      (static_cast<uint32_t>(marketId) << 16) | (static_cast<uint32_t>(brokerId) << 8) | instance;
  // Both account records carry the key and point back at this agent before the view enters them
  // into its account map.
  m_accountRecord.key = m_key;
  m_accountRecord.agent = this;
  m_domesticRecord.key = m_key;
  m_domesticRecord.agent = this;
}

// m_label came from StrDup2W in MakeLabel. std::free ignores null, which covers an agent that was
// never labelled.
CStockAgentBase::~CStockAgentBase() { std::free(m_label); }

// -1 means that no market list was read.
int CStockAgentBase::ListsMarket(const wchar_t*) const { return -1; }

void CStockAgentBase::SetCaCertPemFilePath(const wchar_t* path) { m_caCertPath = Narrow(path); }

// Example: prefix "KR", name "Main" and instance 2 give "KR.Main.2". With no name and key 131841
// the result is "KR.131841".
void CStockAgentBase::MakeLabel(const wchar_t* prefix, const wchar_t* name) {
  std::wstring text = prefix ? prefix : L"";
  if (name && *name) {
    text += L'.';
    text += name;
    text += L'.';
    text += std::to_wstring(m_instance);
  } else {
    text += L'.';
    text += std::to_wstring(m_key);
  }
  // The text is cut once and then copied into the owned label and both records, so all three
  // always agree.
  if (text.size() > kLabelLen - 1) text.resize(kLabelLen - 1);
  std::free(m_label);
  m_label = StrDup2W(text.c_str());
  m_accountRecord.label = text;
  m_domesticRecord.label = text;
}

void CStockAgentBase::SetAccessToken(const char* token, int32_t lifetimeSeconds, uint64_t nowTick) {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  m_accessToken = token ? token : "";
  m_tokenLifetime = lifetimeSeconds;
  // Example: a lifetime of 86400 s at tick 5000 gives expiry 86,405,000 ms. A lifetime of 0 or
  // less puts the expiry at nowTick itself, and IsConnected's strict comparison then treats the
  // token as expired.
  m_tokenExpiry = nowTick + static_cast<uint64_t>(lifetimeSeconds > 0 ? lifetimeSeconds : 0) * 1000;
}

void CStockAgentBase::FreeAccessToken() {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  m_accessToken.clear();
}

// The copy is returned so the caller keeps a whole token even if a renewal replaces it once the
// lock is released.
std::string CStockAgentBase::AccessToken() const {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  return m_accessToken;
}

// The buffer holds 201 wide characters: SetLastMessage keeps 200 of them, and the last place is
// for the terminator.
void CStockAgentBase::SetLastMessageUtf8(const char* text) {
  wchar_t wide[201];
  StrSafeCopyFromUTF8_W(wide, sizeof wide / sizeof wide[0], text ? text : "");
  SetLastMessage(wide);
}

std::string CStockAgentBase::AccountNumber() const {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  return m_account;
}

// The agent's lock is held across the read of account, key and the resolved number, so all three
// come from one state.
AccountIdentity_s CStockAgentBase::AccountIdentity() const {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  AccountIdentity_s identity = AccountIdentityOf(m_brokerId, m_account, m_appKey);
  // A number found by ResolveAccountOfKeys fills in only while the current keys' digest equals the
  // digest it was found for. After a login with other keys the digests differ and the number stays
  // empty.
  if (identity.number.empty() && !identity.keys.empty() && identity.keys == m_numberOfKeysDigest)
    identity.number = m_numberOfKeys;
  return identity;
}

void CStockAgentBase::ResolveAccountOfKeys(const std::vector<AccountIdentity_s>& numbered) {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  const AccountIdentity_s own = AccountIdentityOf(m_brokerId, m_account, m_appKey);
  m_numberOfKeysDigest = own.keys;
  // An agent whose own identity already has a number stores none. Otherwise the match among the
  // numbered accounts is remembered together with its digest.
  m_numberOfKeys = own.number.empty() ? ResolvedAccount(own, numbered).number : std::string();
}

CStockAgentBase::RequestCredentials CStockAgentBase::CredentialsForRequest() const {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  // Key, secret and token are copied in one locked step, so a request never pairs a renewed token
  // with keys from before the renewal.
  return {m_appKey, m_appSecret, m_accessToken};
}

void CStockAgentBase::StoreCredentials(const char* account, const char* key, const char* secret) {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  // A null argument leaves that field as it was.
  if (account) StrSafeCopyA(m_account, sizeof m_account, account);
  if (key) StrSafeCopyA(m_appKey, sizeof m_appKey, key);
  if (secret) StrSafeCopyA(m_appSecret, sizeof m_appSecret, secret);
}

void CStockAgentBase::StoreConfirmedCredentials(const char* account, const char* key,
                                                const char* secret) {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  // Unlike StoreCredentials, a null account here empties both the account and the confirmed
  // account.
  StrSafeCopyA(m_account, sizeof m_account, account ? account : "");
  StrSafeCopyA(m_confirmedAccount, sizeof m_confirmedAccount, account ? account : "");
  if (key) StrSafeCopyA(m_appKey, sizeof m_appKey, key);
  if (secret) StrSafeCopyA(m_appSecret, sizeof m_appSecret, secret);
}

bool CStockAgentBase::HasCredentials() const {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  // Only the first characters are tested, so an empty key or secret counts as missing.
  return m_appKey[0] && m_appSecret[0];
}

uint64_t CStockAgentBase::NowTick64() const {
  // A steady clock is used, so changing the wall clock never moves the token's expiry.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

int CStockAgentBase::IsConnected() {
  // The token is copied under the lock and the expiry is read atomically. Both must hold for a
  // result of 1.
  const bool held = !AccessToken().empty();
  return held && NowTick64() < m_tokenExpiry ? 1 : 0;
}

// The token is left untouched, so IsConnected can still report 1 until Logout or DropToken runs.
void CStockAgentBase::ClearCredentials() {
  std::lock_guard<std::mutex> lock(m_tokenLock);
  m_account[0] = 0;
  m_confirmedAccount[0] = 0;
  m_appKey[0] = 0;
  m_appSecret[0] = 0;
}

int CStockAgentBase::SetHostUrlA(const char* url) {
  if (url) StrSafeCopyA(m_baseUrl, sizeof m_baseUrl, url);
  return 0;
}

int CStockAgentBase::SetHostUrl(const wchar_t* url) {
  if (url) StrSafeCopyFromWCHAR_A(m_baseUrl, sizeof m_baseUrl, url);
  return 1;
}

int CStockAgentBase::QueryAccountsA(CURL*, const char*, const char*, int*, wchar_t*, int) {
  return kAgentNotSupported;
}

int CStockAgentBase::QueryAccounts(CURL* curl, const wchar_t* key, const wchar_t* secret,
                                   int* outCode, wchar_t* outMsg, int msgLen) {
  // Both narrowed temporaries live until QueryAccountsA returns.
  return QueryAccountsA(curl, Narrow(key).c_str(), Narrow(secret).c_str(), outCode, outMsg, msgLen);
}

int CStockAgentBase::Logout() {
  // The credentials stay stored, so a later login can renew without being given them again.
  FreeAccessToken();
  m_tokenExpiry = 0;
  m_tokenLifetime = 0;
  return 1;
}

int CStockAgentBase::Login(CURL* curl, const wchar_t* account, const wchar_t* key,
                           const wchar_t* secret, int* outCode, wchar_t* outMsg, int msgLen) {
  return LoginA(curl, Narrow(account).c_str(), Narrow(key).c_str(), Narrow(secret).c_str(), outCode,
                outMsg, msgLen);
}

int CStockAgentBase::LoginA(CURL*, const char*, const char*, const char*, int*, wchar_t*, int) {
  return kAgentFailed;
}

int CStockAgentBase::LoginWithStoredCredentials(CURL* curl, const wchar_t* account,
                                                const wchar_t* key, const wchar_t* secret,
                                                int* outCode, wchar_t* outMsg, int msgLen) {
  // Stored values are replaced only when both key and secret are non-empty. The account is then
  // stored too.
  if (key && *key && secret && *secret)
    StoreCredentials(Narrow(account).c_str(), Narrow(key).c_str(), Narrow(secret).c_str());
  // The nulls make LoginA work from the credentials stored under the lock.
  return LoginA(curl, nullptr, nullptr, nullptr, outCode, outMsg, msgLen);
}

bool CStockAgentBase::BeginTokenLogin(const char* account, const char* key, const char* secret,
                                      int* outCode, wchar_t* outMsg, int msgLen) {
  // The token in use stays until its successor is in hand: workers keep sending with it while
  // this login (a renewal, often) waits for the broker.
  StoreCredentials(account && *account ? account : nullptr, key, secret);
  // The flag is cleared before anything is sent, so a refusal from an earlier attempt is never
  // reported for this one.
  NoteLoginRefused(false);
  if (outCode) *outCode = 0;
  if (outMsg && msgLen > 0) outMsg[0] = 0;
  // HasCredentials reads the stored values, so keys kept from an earlier login satisfy it even
  // when this call passes null.
  if (HasCredentials()) return true;
  // Dropping the token and zeroing its expiry makes IsConnected report 0 while no login can be
  // sent.
  DropToken();
  return false;
}

void CStockAgentBase::DropToken() {
  FreeAccessToken();
  m_tokenExpiry = 0;
}

int CStockAgentBase::ParseDepositResponse(const char*, size_t, GroupInfoMap*, group_info_s**, int) {
  return kAgentFailed;
}

int CStockAgentBase::QueryDeposit(CURL*, GroupInfoMap*, group_info_s**, int) {
  return kAgentFailed;
}

group_info_s* CStockAgentBase::FindAccountList(int index) {
  // Null is returned for a missing map or an index outside it. std::advance walks the map, so
  // reaching index n takes n steps.
  if (!m_accounts || index < 0 || static_cast<size_t>(index) >= m_accounts->size()) return nullptr;
  auto it = m_accounts->begin();
  std::advance(it, index);
  return it->second;
}

wchar_t* CStockAgentBase::GetAccountNo(wchar_t* buf, int bufLen) {
  if (buf && bufLen > 0) {
    // The lock is held only for the copy. A null buffer or a bufLen of 0 or less returns buf
    // untouched.
    std::lock_guard<std::mutex> lock(m_tokenLock);
    StrSafeCopyFromUTF8_W(buf, static_cast<size_t>(bufLen), m_confirmedAccount);
  }
  return buf;
}

// This returns a pointer into the agent's buffer, read without the lock.
const char* CStockAgentBase::GetAccountNoA() { return m_confirmedAccount; }

char* CStockAgentBase::QueryStockTickerPage(CURL*) { return nullptr; }

int CStockAgentBase::LoadStockList(CURL*, OwningStockMap*, uint8_t, char, uint8_t, int, int*, int) {
  return 0;
}

int CStockAgentBase::ParseStockList(const char*, OwningStockMap*, uint8_t, const char*, char,
                                    uint8_t, int, int*) {
  return 0;
}

char* CStockAgentBase::QueryAllTickers(CURL*, const char*, const char*) { return nullptr; }

char* CStockAgentBase::QueryPrices(CURL* curl, const wchar_t* codes) {
  std::wstring bounded = codes ? codes : L"";
  // The codes are cut at 5000 wide characters before narrowing, and a cut can fall inside a code.
  if (bounded.size() > 5000) bounded.resize(5000);
  return QueryPricesA(curl, WideToUtf8(bounded).c_str());
}

char* CStockAgentBase::QueryPricesA(CURL*, const char*) { return nullptr; }

int CStockAgentBase::ParseBalanceResponse(uint8_t market, uint8_t priceSlot, int, const char* reply,
                                          size_t len, const BalanceQueryArgs_s& args) {
  // The count is reset first, so any early return leaves m_balanceCount at 0.
  m_balanceCount = 0;
  if (!reply || !args.totals || !args.holdings || !args.stocks) return 0;
  BalanceReply_s read;
  if (!ReadBalanceReply(market, reply, len, &read)) return 0;
  return MergeBalance(market, priceSlot, read, args);
}

int CStockAgentBase::MergeBalance(uint8_t market, uint8_t priceSlot, const BalanceReply_s& read,
                                  const BalanceQueryArgs_s& args) {
  m_balanceCount = 0;
  if (!args.totals || !args.holdings || !args.stocks) return 0;
  BalanceOwner_s owner;
  owner.brokerId = m_brokerId;
  owner.accountKey = m_key;
  // The identity is taken under the agent's lock before RunMerge. The agent's lock is therefore
  // never taken inside the view's merge step.
  const AccountIdentity_s account = AccountIdentity();
  owner.accountNumber = account.number;
  owner.accountKeys = account.keys;
  owner.market = market;
  owner.priceSlot = priceSlot;
  // Each merge gets its own stamp. afterFirstPass is true once m_balancePasses, which the view
  // keeps, is above 0.
  owner.pass = NextBalanceStamp();
  owner.afterFirstPass = m_balancePasses > 0;
  BalanceMergeResult_s merged;
  // The merge and OnBalanceMerged run in one step, so whatever a derived agent adds lands in the
  // same locked change.
  RunMerge([&] {
    merged = MergeBalanceReply(read, owner, args);
    OnBalanceMerged(args);
  });
  // Example: 3 holdings parsed, 1 removed and 0 handed to other accounts set m_balanceCount to 4,
  // while the method returns 3.
  m_balanceCount = merged.parsed + merged.removed + merged.otherAccounts;
  // Only a complete read is counted, because only such a read can show that shares are gone.
  if (read.complete) ++m_completeBalanceReads;
  return merged.parsed;
}

void CStockAgentBase::OnBalanceMerged(const BalanceQueryArgs_s&) {}

bool CStockAgentBase::ReadBalanceReply(uint8_t, const char*, size_t, BalanceReply_s*) {
  return false;
}

void CStockAgentBase::RunMerge(const std::function<void()>& merge) const {
  // The view's step wraps the merge in its lock. Without a step, the merge runs on the calling
  // thread as it is.
  if (m_mergeStep) {
    m_mergeStep(merge);
  } else {
    merge();
  }
}

int CStockAgentBase::QueryBalance(CURL*, uint8_t, uint8_t, int, const BalanceQueryArgs_s&) {
  return 0;
}

int CStockAgentBase::QueryMultiPrices(CURL*, uint8_t, uint8_t, const char*, StockMap*, const char*,
                                      int, char*, char*, int*, FILE*) {
  return kAgentNotSupported;
}

int CStockAgentBase::UpdatePrices(CURL*, uint8_t, uint8_t, uint8_t, StockMap*,
                                  const std::atomic<int>*, int, char*, int*, FILE*) {
  return 0;
}

int CStockAgentBase::ParseMultiPriceResponse(uint8_t, const char*, size_t, StockMap*, char*, int*,
                                             FILE*) {
  return 0;
}

int CStockAgentBase::ParseUSATradeOrderResponse(const char*, char*, int64_t*, int*, char*,
                                                wchar_t*) {
  return kAgentNotSupported;
}

int CStockAgentBase::ParseTradeOrderResponse(const char*, char*, int64_t*, int*, char*, wchar_t*) {
  return kAgentNotSupported;
}

int CStockAgentBase::TradeOrderA(CURL*, uint8_t, uint8_t, int, int, const char*, double, double,
                                 int, int, int, int, int, double, double, double, int, int, int,
                                 char*, int64_t*, int*, int* outSuccess, int*, wchar_t*, wchar_t*) {
  // An agent without orders sends nothing: the order is certainly not executed.
  if (outSuccess) *outSuccess = 0;
  // -308 tells the caller that nothing was sent.
  return kAgentOrderNotAvailable;
}

int CStockAgentBase::TradeOrder(CURL* curl, uint8_t market, uint8_t exchange, int side, int reverse,
                                const wchar_t* code, double qty, double price, int creditFlag,
                                int priceType, int condition, int loanDate, int creditKind,
                                double v1, double v2, double v3, int v4, int v5,
                                const wchar_t* earlierOrder, char* outOrderNoText,
                                int64_t* outOrderNo, int* outResult, int* outSuccess,
                                int* outCodeFlag, wchar_t* outMsg, wchar_t* outResultText) {
  // An order number no int holds names no order: it is sent as none.
  int earlier = 0;
  // Example: "12345678901" parses but does not fit an int, so earlier falls back to 0. Text
  // without leading digits parses as 0.
  if (earlierOrder &&
      !NumberToInt(static_cast<double>(std::wcstoll(earlierOrder, nullptr, 10)), &earlier)) {
    earlier = 0;
  }
  return TradeOrderA(curl, market, exchange, side, reverse, Narrow(code).c_str(), qty, price,
                     creditFlag, priceType, condition, loanDate, creditKind, v1, v2, v3, v4, v5,
                     earlier, outOrderNoText, outOrderNo, outResult, outSuccess, outCodeFlag,
                     outMsg, outResultText);
}

double CStockAgentBase::OrderQuantityStep(uint8_t market) const {
  // Coins trade in fractions; an agent that knows its exchange's step says so.
  return market == kMarketCoin || market == kMarketCoinBtc ? 1e-8 : 1.0;
}

double CStockAgentBase::MinOrderValue(uint8_t, const wchar_t*) const { return 0; }

std::wstring CStockAgentBase::GetLastMessage() const {
  // The message is copied under its own lock, separate from m_tokenLock.
  std::lock_guard<std::mutex> lock(m_messageLock);
  return m_lastMessage;
}

int CStockAgentBase::SetLastMessage(const wchar_t* text) {
  constexpr size_t kMessageLen = 200;
  // Null empties the message, and the cut is made before the lock is taken, so the lock covers
  // only the move.
  std::wstring kept = text ? text : L"";
  if (kept.size() > kMessageLen) kept.resize(kMessageLen);
  std::lock_guard<std::mutex> lock(m_messageLock);
  m_lastMessage = std::move(kept);
  return 0;
}

int CStockAgentBase::GetChartData(CURL* curl, Stock_s* stock, const wchar_t* code, int kind,
                                  int step, int count, std::string* outRows, std::string* outSeries,
                                  std::deque<int32_t>* outDates, std::deque<double>* outCloses,
                                  int csv) {
  // The narrowed code lives until GetChartDataA returns.
  return GetChartDataA(curl, stock, Narrow(code).c_str(), kind, step, count, outRows, outSeries,
                       outDates, outCloses, csv);
}

int CStockAgentBase::GetChartDataA(CURL*, Stock_s*, const char*, int, int, int, std::string*,
                                   std::string*, std::deque<int32_t>*, std::deque<double>*, int) {
  return kAgentNotSupported;
}

int CStockAgentBase::GetBuyTrendData(CURL* curl, Stock_s* stock, const wchar_t* code, uint8_t kind,
                                     int days, std::string* outRows, std::string* outSeries,
                                     std::deque<int32_t>* outDates, std::deque<double>* outValues,
                                     int csv) {
  return GetBuyTrendDataA(curl, stock, Narrow(code).c_str(), kind, days, outRows, outSeries,
                          outDates, outValues, csv);
}

int CStockAgentBase::GetBuyTrendDataA(CURL*, Stock_s*, const char*, uint8_t, int, std::string*,
                                      std::string*, std::deque<int32_t>*, std::deque<double>*,
                                      int) {
  return kAgentNotSupported;
}

int CStockAgentBase::GetShortSellingData(CURL* curl, Stock_s* stock, const wchar_t* code, int days,
                                         std::string* outRows, std::string* outSeries, int csv) {
  return GetShortSellingDataA(curl, stock, Narrow(code).c_str(), days, outRows, outSeries, csv);
}

int CStockAgentBase::GetShortSellingDataA(CURL*, Stock_s*, const char*, int, std::string*,
                                          std::string*, int) {
  return kAgentNotSupported;
}

int CStockAgentBase::GetBidAskData(CURL* curl, Stock_s* stock, const wchar_t* code, uint8_t kind,
                                   double out[8]) {
  return GetBidAskDataA(curl, stock, Narrow(code).c_str(), kind, out);
}

int CStockAgentBase::GetBidAskDataA(CURL*, Stock_s*, const char*, uint8_t, double*) {
  return kAgentNotSupported;
}

int CStockAgentBase::ParseCoinOrderResponse(const char* reply, size_t len, CoinOrderReply_s* out) {
  // Coin order replies are read the same way for every agent, through the CoinOrderReply helpers.
  return ReadCoinOrderReply(reply, len, out);
}

int CStockAgentBase::ParseCoinOrderError(const char* reply, wchar_t* outMsg, int msgLen,
                                         char* outName, int nameSize) {
  // Sizes of 0 or less are passed on as 0 rather than being converted to a huge unsigned value.
  return ReadCoinOrderError(reply, outMsg, msgLen > 0 ? static_cast<size_t>(msgLen) : 0, outName,
                            nameSize > 0 ? static_cast<size_t>(nameSize) : 0);
}

int CStockAgentBase::GetCoinOrderId(const char* reply, size_t len, const char*, wchar_t** outText) {
  return MakeCoinOrderIdText(reply, len, outText);
}

// By default no single-stock price reply is applied, and nothing is written to the price log.
int CStockAgentBase::ParsePriceResponse(const char*, size_t, Stock_s*, uint8_t, FILE*) { return 0; }

int CStockAgentBase::ParseUSAPriceResponse(const char*, size_t, StockMap*, uint8_t, FILE*) {
  return 0;
}

// Securities agents ignore the URL. Exchange agents override this to store it.
int CStockAgentBase::SetServerUrl(const wchar_t*) { return 0; }

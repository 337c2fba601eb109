// Accounts and balances: the deposit and balance passes through every agent, the held-stock
// maps rebuilt from the holdings, the per-holding stop and step levels, the split-order base
// amount and the account passwords.
//
// The agents ask the brokers and read their replies without any lock; they bring a reply into
// the holdings map and the account map through the merge step (MergeUnderViewLock), a
// short step under the view lock, which the quote workers and the user-interface thread take
// to read both. A holding a balance reply dropped (and its map freed) is taken out of the order
// queue in that same locked step, so no other thread can reach it afterwards.

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/stocklib/AccountIdentity.h"
#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/LoginStore.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/accounts/AccountPass.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"

namespace {
constexpr DWORD kAccountLogKind = 4;
constexpr DWORD kDonePopupMs = 5000;
constexpr int32_t kCoinAgentKind = 9;
constexpr uint32_t kAddToMasterFlag = 0x100;
constexpr double kWonPerUnit = 10000.0;
constexpr double kSplitWonMax = 10000000.0;

void ClearTotals(group_info_s& record) {
  record.total_valuation = 0;
  record.total_buy = 0;
  record.total_profit = 0;
  record.total_further = 0;
}

// The record that takes the balance of the agent's own market is the one in the account
// map; a domestic securities agent keeps its overseas balance in its second record.
group_info_s& OwnMarketRecord(CStockAgentBase& agent) { return agent.m_accountRecord; }
group_info_s& OverseasRecord(CStockAgentBase& agent) {
  return agent.m_marketKind == kMarketOverseas ? agent.m_accountRecord : agent.m_domesticRecord;
}

// Whether the agent holds its account: it holds a token, or it lost it in a renewal and is
// waiting to try again (its shares stay its own meanwhile). A slot still trying to log in holds
// none until a try passes.
bool HoldsItsAccount(const CAgentSessions& sessions, uint32_t key, const CStockAgentBase& agent) {
  return !agent.AccessToken().empty() || sessions.RenewalPending(key);
}

// The broker accounts (broker id, account) that the overseas agents stand for. A balance read
// files its holdings under the agent that read it, so an account read by two agents would hold
// every share twice: its overseas shares are read by its overseas agent only. An overseas agent
// that does not hold its account (its log-in refused, or made again by a market switch without
// logging in) reads nothing, so its account's domestic agent reads them.
std::vector<std::pair<uint8_t, AccountIdentity_s>> OverseasAgentAccounts(
    const CAgentSessions& sessions, const CAgentSessions::AgentList& agents) {
  std::vector<std::pair<uint8_t, AccountIdentity_s>> accounts;
  for (const auto& entry : agents) {
    const CStockAgentBase* agent = entry.second;
    if (!agent || agent->m_marketKind != kMarketOverseas ||
        !HoldsItsAccount(sessions, entry.first, *agent))
      continue;
    AccountIdentity_s account = agent->AccountIdentity();
    if (account.Known()) accounts.emplace_back(agent->m_brokerId, std::move(account));
  }
  return accounts;
}

// The accounts the user typed a number for, with the keys each is typed with: the signed-in
// account's and every stock slot's that names a broker and a number.
std::vector<AccountIdentity_s> NumberedAccounts(const stock_option_s& options,
                                                const LoginCredentials_s& signedIn) {
  std::vector<AccountIdentity_s> numbered;
  const auto add = [&](AccountIdentity_s account) {
    if (account.broker != 0 && !account.number.empty()) numbered.push_back(std::move(account));
  };
  add(AccountIdentityOf(signedIn.brokerId, WideToUtf8(signedIn.account), WideToUtf8(signedIn.key)));
  const auto addSlot = [&](const auto& slots, int slot) {
    if (slots.broker_id[slot] == 0) return;
    add(AccountIdentityOf(CBrokerLogins::AgentBrokerId(slots.broker_id[slot]),
                          WideToUtf8(FieldText(slots.account[slot])),
                          WideToUtf8(FieldText(slots.app_key[slot]))));
  };
  for (int i = 0; i < kDomesticBrokerSlots; ++i) addSlot(options.domestic, i);
  addSlot(options.overseas, 0);
  return numbered;
}

// The accounts the configuration's stock slots stand for (ResolvedAccount of the number each
// stores and the keys it logs in with), by the key of the agent each slot makes: a slot keeps
// its agent's instance, so a market switch makes the agent again under the same key. The
// overseas agent is the overseas slot's (its first): without keys of its own it logs in with the
// signed-in account's, at that account's broker. A domestic agent is the domestic slot's of its
// broker and instance.
std::map<uint32_t, AccountIdentity_s> SlotAccounts(const stock_option_s& options,
                                                   const LoginCredentials_s& signedIn) {
  const std::vector<AccountIdentity_s> numbered = NumberedAccounts(options, signedIn);
  std::map<uint32_t, AccountIdentity_s> found;
  const auto add = [&](uint8_t market, const auto& slots, int slot) {
    const uint8_t broker = slots.broker_id[slot];
    if (broker == 0 || slots.instance[slot] == 0) return;
    // The account is at the broker of the agent the slot makes (an unknown number makes a DB
    // agent), the broker the agent's own identity names.
    const uint8_t agentBroker = CBrokerLogins::AgentBrokerId(broker);
    const std::wstring key = FieldText(slots.app_key[slot]);
    AccountIdentity_s account =
        AccountIdentityOf(agentBroker, WideToUtf8(FieldText(slots.account[slot])), WideToUtf8(key));
    if (market == kMarketOverseas && key.empty())
      account = signedIn.brokerId == agentBroker && !signedIn.key.empty()
                    ? AccountIdentityOf(agentBroker, WideToUtf8(signedIn.account),
                                        WideToUtf8(signedIn.key))
                    : AccountIdentity_s{};
    found.emplace(CAgentSessions::MakeKey(market, broker, slots.instance[slot]),
                  ResolvedAccount(account, numbered));
  };
  for (int i = 0; i < kDomesticBrokerSlots; ++i) add(kMarketDomestic, options.domestic, i);
  add(kMarketOverseas, options.overseas, 0);
  return found;
}

// An agent's broker and the account it stands for: the one it logged in for, else (made again by
// a market switch and not logged in since, it knows none) the one its slot stands for. Unknown
// when neither tells: such an agent's shares are taken for nobody else's.
struct AgentAccount_s {
  uint8_t brokerId = 0;
  AccountIdentity_s account;
};

std::map<uint32_t, AgentAccount_s> AgentAccounts(
    const CAgentSessions::AgentList& agents, const std::map<uint32_t, AccountIdentity_s>& slots) {
  std::map<uint32_t, AgentAccount_s> found;
  for (const auto& entry : agents) {
    const CStockAgentBase* agent = entry.second;
    if (!agent) continue;
    AccountIdentity_s account = agent->AccountIdentity();
    if (!account.Known()) {
      const auto slot = slots.find(entry.first);
      if (slot != slots.end()) account = slot->second;
    }
    found[entry.first] = AgentAccount_s{agent->m_brokerId, std::move(account)};
  }
  return found;
}

// The copy a read made afresh stands for the same shares as the copy it replaces, which the user
// may have set up: it takes that row's switches (automatic trading, SMS, re-buy, close-out), its
// stop-loss and step settings and the share its sell ratio keeps, and its ladder is laid again
// from them. It takes the last sale sent of the shares too (its time gate, the ladder's steps it
// sold): the open order of that sale is the account's and holds the copy back by itself, and
// once a read settles it the gate keeps the copy from selling again as it keeps the copy that
// sent it. A copy listed before this read is left as it is: it carries what the user set on it.
// The holding is no new one: the close-out switch new holdings take is not given to it.
// Answers whether the copy took them.
bool TakeOverRowSettings(StockTrade_s& kept, const StockTrade_s& dropped) {
  if (!kept.is_new) return false;
  kept.is_new = 0;
  kept.auto_trade = dropped.auto_trade;
  if (kept.auto_trade && kept.stock) kept.stock->listing.auto_trade = 1;
  kept.sms_on = dropped.sms_on;
  kept.rebuy_on = dropped.rebuy_on;
  kept.close_out_on = dropped.close_out_on;
  kept.stop_loss_rate = dropped.stop_loss_rate;
  kept.min_take_profit = dropped.min_take_profit;
  kept.step_width = dropped.step_width;
  kept.first_band_on = dropped.first_band_on;
  kept.first_band_correction = dropped.first_band_correction;
  kept.step_base_price = dropped.step_base_price;
  kept.sell_ratio = dropped.sell_ratio;
  kept.split_amount = dropped.split_amount;
  kept.remaining_qty = dropped.remaining_qty;
  kept.sizing_qty = dropped.sizing_qty;
  kept.last_sell_tick = dropped.last_sell_tick;
  kept.rate_at_last_sell = dropped.rate_at_last_sell;
  kept.sell_time = dropped.sell_time;
  kept.step_orders = dropped.step_orders;
  kept.order_count = dropped.order_count;
  kept.order_kind = dropped.order_kind;
  kept.order_rate = dropped.order_rate;
  kept.first_order_rate = dropped.first_order_rate;
  kept.order_tick = dropped.order_tick;
  kept.rules_ready = 1;
  kept.stairs_rebuild = 1;
  return true;
}

// Whether an agent may file a holding of the market: a domestic share under a domestic agent,
// an overseas share under an agent that reads overseas balances.
bool ReadsMarketOf(const CStockAgentBase& agent, const StockTrade_s& holding) {
  if (!holding.stock) return false;
  if (holding.stock->market == kMarketDomestic) return agent.m_marketKind == kMarketDomestic;
  return holding.stock->market == kMarketOverseas && ServesOverseasStocks(agent);
}

// The key of the agent that stands for a holding's account (see AgentAccounts) and may file it:
// of its broker, one that holds its account before one that does not, else the first by key.
// 0 when no agent stands for the account.
uint32_t AgentOfAccount(const CAgentSessions& sessions, const CAgentSessions::AgentList& agents,
                        const std::map<uint32_t, AgentAccount_s>& accounts,
                        const StockTrade_s& holding) {
  uint32_t found = 0;
  for (const auto& entry : agents) {
    const CStockAgentBase* agent = entry.second;
    const auto account = accounts.find(entry.first);
    if (!agent || account == accounts.end() ||
        account->second.brokerId != static_cast<uint8_t>(holding.broker_id) ||
        !SameAccount(account->second.account, HoldingAccount(holding)) ||
        !ReadsMarketOf(*agent, holding))
      continue;
    if (HoldsItsAccount(sessions, entry.first, *agent)) return entry.first;
    if (!found) found = entry.first;
  }
  return found;
}

// Whether an agent listed before the one at `index`, of the same kind and broker, holds the same
// account: two slots with one number at one broker (a broker issues more than one key pair for
// an account) are one account. A balance read files its holdings under the agent that read it,
// so an account read by two of its agents would hold every share twice: the first of them that
// holds the account reads its shares (the one AgentOfAccount files them under), the others read
// none. `overseas`: of the overseas shares, which only an agent that serves them reads.
bool AnEarlierAgentReadsItsAccount(const CAgentSessions& sessions,
                                   const CAgentSessions::AgentList& agents, size_t index,
                                   bool overseas) {
  const CStockAgentBase& agent = *agents[index].second;
  const AccountIdentity_s account = agent.AccountIdentity();
  if (agent.m_marketKind == kCoinAgentKind || !account.Known()) return false;
  for (size_t i = 0; i < index; ++i) {
    const CStockAgentBase* other = agents[i].second;
    if (!other || other->m_marketKind != agent.m_marketKind ||
        other->m_brokerId != agent.m_brokerId || (overseas && !ServesOverseasStocks(*other)) ||
        !HoldsItsAccount(sessions, agents[i].first, *other))
      continue;
    if (SameAccount(other->AccountIdentity(), account)) return true;
  }
  return false;
}

// The same holding (broker, kind, loan, code) as `holding`, filed under the agent of `key`.
StockTrade_s HoldingUnder(const StockTrade_s& holding, uint32_t key) {
  StockTrade_s twin;
  twin.broker_id = holding.broker_id;
  twin.account_no = static_cast<int32_t>(key);
  twin.holding_kind = holding.holding_kind;
  twin.loan_date = holding.loan_date;
  twin.kind2 = holding.kind2;
  std::wmemcpy(twin.code, holding.code, kStockCodeLen + 1);
  return twin;
}
}  // namespace

group_info_s& CAccountPass::BalanceRecord(CStockAgentBase& agent, uint8_t market) {
  return market == kMarketOverseas ? OverseasRecord(agent) : OwnMarketRecord(agent);
}

int CAccountPass::OnBalanceStockFound(void* context, int recordIndex, int marketKind,
                                      uint32_t flags, const wchar_t* code, const wchar_t* name,
                                      uint8_t letter, double price, double, double, double, int,
                                      int, int, void*) {
  auto* engine = static_cast<CPelomarEngine*>(context);
  if (!engine || !code || !*code || !(flags & kAddToMasterFlag)) return 0;
  CStockLists& stocks = engine->Stocks();
  if (stocks.FindMasterStock(static_cast<uint8_t>(marketKind), code)) return 0;
  {
    orv::win::CSingleLock lock(&engine->ViewLock(), TRUE);
    engine->Config().SyncStockListOptions();
  }
  stocks.AddMasterStock(kMarketDomestic, code, name ? name : L"", 0, 0, letter, recordIndex, price,
                        0, 0);
  return 0;
}

void CAccountPass::MergeUnderViewLock(const std::function<void()>& merge) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  std::unordered_set<const StockTrade_s*> before;
  for (const auto& entry : m_engine.Stocks().Holdings()) before.insert(entry.first);
  merge();
  // A copy the read made of shares whose sale is open waits for it as the copy that sent it.
  m_engine.OrderDesk().HoldBackCopiesOfOpenSales();
  // A new holding takes its step values (stop-loss, minimum take-profit, step width, sell
  // ratio) as it enters, not at its first price: until then its row would show the record's
  // blank stop-loss of 0, which reads as a stop-loss at break-even.
  // Holdings the reply no longer named are gone: the order queue must not keep them.
  std::unordered_set<const StockTrade_s*> live;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    m_engine.Rules().TakeOverStepValues(entry.first);
    live.insert(entry.first);
  }
  m_engine.Orders().DropQueued(
      [&](StockTrade_s* holding, int) { return !live.count(holding) && before.count(holding); });
}

void CAccountPass::NoteFreedHolding(const StockTrade_s& holding) {
  const bool coin = holding.stock && (holding.stock->market == kMarketCoin ||
                                      holding.stock->market == kMarketCoinBtc);
  m_freedHoldings.push_back(
      {WideToUtf8(holding.code), HoldingAccount(holding), holding.quantity, coin});
}

void CAccountPass::LogFreedHoldings() {
  std::vector<FreedHolding_s> freed;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    freed.swap(m_freedHoldings);
  }
  // The language is asked of the window outside the view lock.
  const bool english = !freed.empty() && m_engine.EnglishInterface();
  for (const FreedHolding_s& holding : freed) {
    const std::string account =
        AccountLogText(holding.account, english ? "(no number)" : "(번호 없음)");
    // A coin's quantity in coins, with its decimals; a stock's in whole shares.
    const std::string quantity =
        OrderQuantityText(holding.quantity, holding.coin, english ? " shares" : "주") +
        (holding.coin ? (english ? " coins" : "개") : "");
    const std::string line =
        english ? StrPrintf(
                      "▶ Removed from the holdings [%s] account %s: no slot stands for this "
                      "account any more (%s; the row's settings go with it)",
                      holding.code.c_str(), account.c_str(), quantity.c_str())
                : StrPrintf(
                      "▶ 잔고에서 뺌 [%s] 계좌 %s: 이 계좌를 맡은 슬롯이 더 이상 없습니다 "
                      "(%s, 행의 설정도 함께 지워짐)",
                      holding.code.c_str(), account.c_str(), quantity.c_str());
    m_engine.Logs().AddLogMsg(0, kAccountLogKind, 0, L"", Utf8ToWide(line).c_str(), 0);
  }
}

int CAccountPass::DropHoldingsWithoutAgent() {
  const CAgentSessions::AgentList agents = m_engine.Sessions().Agents();
  ResolveAgentsAccounts(agents);
  std::unordered_set<uint32_t> keys;
  for (const auto& entry : agents)
    if (entry.second) keys.insert(entry.first);
  const int dropped = DropHoldingsWhere([&](const StockTrade_s& holding, const OwningHoldingMap&) {
    const bool gone = !holding.account && !keys.count(static_cast<uint32_t>(holding.account_no));
    if (gone) NoteFreedHolding(holding);
    return gone;
  });
  const int refiled = RefileHoldingsOfOtherAccounts(agents);
  LogFreedHoldings();
  return dropped + refiled;
}

void CAccountPass::ResolveAgentsAccounts(const CAgentSessions::AgentList& agents) {
  std::vector<AccountIdentity_s> numbered;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    numbered = NumberedAccounts(m_engine.Options(), *m_engine.Sessions().LoginCredentials());
  }
  for (const auto& entry : agents)
    if (entry.second) entry.second->ResolveAccountOfKeys(numbered);
}

int CAccountPass::RefileHoldingsOfOtherAccounts(const CAgentSessions::AgentList& agents) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  std::map<uint32_t, AccountIdentity_s> accounts;
  for (const auto& entry : agents)
    if (entry.second) accounts[entry.first] = entry.second->AccountIdentity();
  // A holding names the account its read named; its agent, logged in since for another
  // account (its slot names another number, or without one it holds another account's keys),
  // names another one: it can neither read nor sell these shares any more.
  OwningHoldingMap& holdings = m_engine.Stocks().Holdings();
  std::vector<StockTrade_s*> moving;
  for (auto it = holdings.begin(); it != holdings.end();) {
    const StockTrade_s& holding = *it->first;
    const auto agent = accounts.find(static_cast<uint32_t>(holding.account_no));
    if (agent != accounts.end() && agent->second.Known() && HoldingAccount(holding).Known() &&
        !SameAccount(HoldingAccount(holding), agent->second)) {
      moving.push_back(it->first);
      it = holdings.erase(it);
    } else {
      ++it;
    }
  }
  if (moving.empty()) return 0;
  const std::map<uint32_t, AccountIdentity_s> slots =
      SlotAccounts(m_engine.Options(), *m_engine.Sessions().LoginCredentials());
  for (StockTrade_s* holding : moving) RefileHolding(holding, agents, slots);
  return static_cast<int>(moving.size());
}

void CAccountPass::RefileHolding(StockTrade_s* holding, const CAgentSessions::AgentList& agents,
                                 const std::map<uint32_t, AccountIdentity_s>& slots) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  // Its identity changes below: out of the queue first (the next quote decides again).
  m_engine.Orders().DropQueued([&](StockTrade_s* queued, int) { return queued == holding; });
  OwningHoldingMap& holdings = m_engine.Stocks().Holdings();
  const uint32_t key =
      AgentOfAccount(m_engine.Sessions(), agents, AgentAccounts(agents, slots), *holding);
  CStockAgentBase* agent = nullptr;
  for (const auto& entry : agents)
    if (key != 0 && entry.first == key) agent = entry.second;
  if (agent) {
    StockTrade_s twin = HoldingUnder(*holding, key);
    const auto copy = holdings.find(&twin);
    if (copy == holdings.end()) {
      // The record goes whole, with what the user set on it and the sale it has in flight (its
      // open order is filed under its account, its sold mark is its own).
      holding->account_no = static_cast<int32_t>(key);
      holding->account = &BalanceRecord(*agent, holding->stock->market);
      holdings.emplace(holding, holding->running_index);
      return;
    }
    // That agent lists the account's shares already: its copy stays, and takes what the user
    // set on this one when a read made it just now.
    StockTrade_s& kept = *copy->first;
    if ((!HoldingAccount(kept).Known() ||
         SameAccount(HoldingAccount(kept), HoldingAccount(*holding))) &&
        TakeOverRowSettings(kept, *holding))
      m_engine.Rules().SizeSplitOfHolding(&kept, CHoldingEdits::HoldingPrice(&kept));
  } else {
    // No agent stands for its account any more: it leaves the list, said in the log.
    NoteFreedHolding(*holding);
  }
  GfxStockTradeDataFree(holding);
}

bool CAccountPass::ReadWhole(uint32_t agentKey, uint8_t market) const {
  return std::any_of(m_completeReads.begin(), m_completeReads.end(),
                     [&](const CompleteRead_s& read) {
                       return read.agentKey == agentKey && read.market == market;
                     });
}

int CAccountPass::DropStaleCopies(const CAgentSessions::AgentList& agents,
                                  const std::set<uint32_t>& readers, uint8_t market) {
  if (readers.empty()) return 0;
  std::map<uint32_t, AccountIdentity_s> slots;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    slots = SlotAccounts(m_engine.Options(), *m_engine.Sessions().LoginCredentials());
  }
  const std::map<uint32_t, AgentAccount_s> accounts = AgentAccounts(agents, slots);
  // A share of `market` filed under an agent that did not read it in this pass is a copy when
  // an agent of the same broker and account did: the reader's share is the one kept, and it takes
  // what the user set on the copy. The copy's account is the one its read named, else the one
  // its agent stands for (an agent made again without a log-in may know none of its own).
  return DropHoldingsWhere([&](const StockTrade_s& holding, const OwningHoldingMap& holdings) {
    const auto key = static_cast<uint32_t>(holding.account_no);
    if (!holding.stock || holding.stock->market != market || readers.count(key)) return false;
    const auto own = accounts.find(key);
    AccountIdentity_s account = HoldingAccount(holding);
    if (!account.Known() && own != accounts.end()) account = own->second.account;
    if (!account.Known()) return false;
    for (const uint32_t readerKey : readers) {
      const auto reader = accounts.find(readerKey);
      if (reader == accounts.end() || reader->second.brokerId != holding.broker_id ||
          !SameAccount(reader->second.account, account))
        continue;
      StockTrade_s twin = HoldingUnder(holding, readerKey);
      const auto read = holdings.find(&twin);
      // A whole read of the account's shares of the market that lists none of this stock shows
      // it sold out: the copy goes, as it would for the reader's own copy.
      if ((read == holdings.end() || read->first->quantity <= 0) && ReadWhole(readerKey, market))
        return true;
      if (read == holdings.end() || read->first->quantity <= 0 ||
          (HoldingAccount(*read->first).Known() &&
           !SameAccount(HoldingAccount(*read->first), account)))
        continue;
      StockTrade_s& kept = *read->first;
      // The copy kept stands for the same account: what the other knew of it (a number its
      // reader's slot does not name) goes with it, and so do the sales filed under it.
      if (kept.account_number.empty()) kept.account_number = holding.account_number;
      if (kept.account_keys.empty()) kept.account_keys = holding.account_keys;
      // Its split is sized again by the split amount it took.
      if (TakeOverRowSettings(kept, holding))
        m_engine.Rules().SizeSplitOfHolding(&kept, CHoldingEdits::HoldingPrice(&kept));
      return true;
    }
    return false;
  });
}

int CAccountPass::DropHoldingsWhere(
    const std::function<bool(const StockTrade_s&, const OwningHoldingMap&)>& drop) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  OwningHoldingMap& holdings = m_engine.Stocks().Holdings();
  std::unordered_set<const StockTrade_s*> dropped;
  for (const auto& entry : holdings)
    if (drop(*entry.first, holdings)) dropped.insert(entry.first);
  for (auto it = holdings.begin(); it != holdings.end();)
    it = dropped.count(it->first) ? holdings.erase(it) : std::next(it);
  if (dropped.empty()) return 0;
  // Out of the queue before they are freed: no other thread reaches them afterwards.
  m_engine.Orders().DropQueued(
      [&](StockTrade_s* holding, int) { return dropped.count(holding) != 0; });
  for (const StockTrade_s* holding : dropped)
    GfxStockTradeDataFree(const_cast<StockTrade_s*>(holding));
  return static_cast<int>(dropped.size());
}

int CAccountPass::QueryAccountsAndBalances(CURL* curl, int accountSwitch, uint32_t* outTotal,
                                           int popupSwitch) {
  m_completeReads.clear();
  const std::shared_ptr<const EngineUser_s> signedIn = m_engine.Clock().User();
  if (signedIn->login.nUserIdx <= 0) {
    if (outTotal) *outTotal = 0;
    return 0;
  }
  const bool popups = popupSwitch != 0 && (m_engine.ViewFlags().m_popupMode.load() & 7) != 0;
  auto popup = [&](const std::wstring& text, const wchar_t* caption, DWORD timeoutMs) {
    if (popups && m_engine.Window())
      m_engine.Window()->ShowWaitingPopup(true, text.c_str(), caption, timeoutMs);
  };
  auto log = [&](const std::wstring& text) {
    m_engine.Logs().AddLogMsg(0, kAccountLogKind, 0, L"", text.c_str(), 0);
  };
  const std::wstring user = FieldText(signedIn->login.szUserId);
  popup(StrPrintfW(L"%ls님, 계좌/잔고 조회중입니다.\r\n잠시만 기다려 주세요\n", user.c_str()),
        L"계좌/잔고 조회", 0);
  const DWORD tick = orv::win::GetTickCount();
  int domesticCount = 0, overseasCount = 0, coinCount = 0, total = 0;
  OwningHoldingMap& holdings = m_engine.Stocks().Holdings();
  // Holdings whose agent a market switch or a log-in did not make again can never be traded
  // or read again: they leave the screen with this read.
  int dropped = DropHoldingsWithoutAgent();
  bool foreignTrading = false;
  std::map<uint32_t, AccountIdentity_s> slots;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    foreignTrading = m_engine.Options().overseas_on != 0;
    slots = SlotAccounts(m_engine.Options(), *m_engine.Sessions().LoginCredentials());
  }
  const CAgentSessions::AgentList agents = m_engine.Sessions().Agents();
  {
    std::vector<AccountIdentity_s> known;
    for (const auto& slot : slots) known.push_back(slot.second);
    for (const auto& entry : agents)
      if (entry.second) known.push_back(entry.second->AccountIdentity());
    m_engine.OrderDesk().NoteKnownAccounts(known);
  }

  auto balancePass = [&](CStockAgentBase& agent, uint8_t market, group_info_s& record) {
    BalanceQueryArgs_s args;
    {
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      ClearTotals(record);
      // The configuration's values are taken under the lock (the settings dialog may replace
      // it meanwhile); the merge step reads args.options under the lock too.
      args.splitBudget = m_engine.Options().split_sell_amount_won;
      args.feeRateDomestic = m_engine.Options().sell_fee_domestic;
      args.feeRateOther = m_engine.Options().sell_fee_overseas;
      args.taxRate = m_engine.Options().tax_rate;
      args.exchangeRate = m_engine.Options().exchange_rate;
      for (int i = 0; i < 5; ++i) args.steps[i] = m_engine.Options().steps[i];
      args.ruleByte = m_engine.Options().rule_byte;
    }
    popup(StrPrintfW(L"%ls[%ls] 잔고 종목 조회중.\r\n잠시만 기다려 주세요\n", agent.m_brokerName,
                     user.c_str()),
          L"잔고 종목 조회", 0);
    args.totals = &record;
    args.holdings = &holdings;
    args.options = &m_engine.Options();
    args.stocks = &m_engine.Stocks().Master();
    args.runningIndex = total;
    args.separator = L',';
    args.tick = tick;
    args.newHoldingAutoTrade = m_newHoldingAutoTrade.load() != 0 ? 1 : 0;
    args.callbackContext = &m_engine;
    args.callback = &CAccountPass::OnBalanceStockFound;
    // A new holding (or one whose average price moved) is split as the user set: by the split
    // base in force (a won amount or a percentage) or its own split amount, in its currency.
    args.sizeSplit = [this](StockTrade_s* holding) {
      m_engine.Rules().SizeSplitOfHolding(holding, CHoldingEdits::HoldingPrice(holding));
    };
    // A share of another account than the one the read names goes to an agent of its account.
    args.otherAccountsHolding = [&](StockTrade_s* holding) {
      RefileHolding(holding, agents, slots);
    };
    // The request goes out without the view lock: the agent merges the reply through
    // MergeUnderViewLock.
    const int32_t completeBefore = agent.m_completeBalanceReads;
    const int result = agent.QueryBalance(curl, market, agent.m_slotIndex, 0, args);
    if (agent.m_completeBalanceReads != completeBefore)
      m_completeReads.push_back({agent.m_brokerId, agent.m_key, agent.AccountIdentity(), market});
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    ++record.query_count;
    return result;
  };

  const std::vector<std::pair<uint8_t, AccountIdentity_s>> overseasAccounts =
      OverseasAgentAccounts(m_engine.Sessions(), agents);
  // The agents listing overseas shares a sale is out for read them again, whatever market is
  // picked (a domestic agent reads its account's overseas shares only once under KR), until the
  // balance shows what the broker did with them.
  const std::set<uint32_t> awaitingSales =
      m_engine.OrderDesk().AgentsAwaitingTheBroker(kMarketOverseas);
  // The agents that read their account's domestic and overseas shares in this pass, with a
  // token.
  std::set<uint32_t> domesticReaders, overseasReaders;
  for (size_t index = 0; index < agents.size(); ++index) {
    const auto& entry = agents[index];
    if (!m_engine.IsRunning()) break;
    CStockAgentBase* agent = entry.second;
    if (!agent) continue;
    if (accountSwitch) {
      popup(StrPrintfW(L"%ls[%ls] 계좌 목록 조회중.\r\n잠시만 기다려 주세요\n", agent->m_brokerName,
                       user.c_str()),
            L"계좌 목록 조회", 0);
      const int deposit = agent->QueryDeposit(curl, &m_engine.AccountBook().Map(), nullptr, 0);
      // The summary shows an account whose deposit cannot be read with its failures and the
      // broker's word; a read clears both.
      const std::wstring refusal = deposit == kAgentOk ? std::wstring() : agent->GetLastMessage();
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      m_engine.AccountBook().NoteDeposit(agent->m_key, deposit == kAgentOk, refusal);
    }

    const bool coin = agent->m_marketKind == kCoinAgentKind;
    const int currentMarket = m_engine.Clock().CurrentMarket();
    int first = 0;
    group_info_s& own = OwnMarketRecord(*agent);
    if ((own.query_count == 0 || coin || (currentMarket == 1 && agent->m_marketKind == 1)) &&
        !AnEarlierAgentReadsItsAccount(m_engine.Sessions(), agents, index, false)) {
      if (agent->m_marketKind == kMarketDomestic && !agent->AccessToken().empty())
        domesticReaders.insert(entry.first);
      log(StrPrintfW(L"▶ %ls 잔고 조회  시작 [%d]", agent->m_brokerName, static_cast<int>(tick)));
      first = balancePass(*agent, static_cast<uint8_t>(agent->m_marketKind), own);
      if (agent->m_balanceCount > 0) (coin ? coinCount : domesticCount) += agent->m_balanceCount;
      ++agent->m_balancePasses;
      SYSTEMTIME now;
      orv::win::GetLocalTime(&now);
      log(StrPrintfW(L"%02d:%02d:%02d.%03d▶ %ls : [%d] LTV: %f", now.wHour, now.wMinute,
                     now.wSecond, now.wMilliseconds, agent->m_brokerName, static_cast<int>(tick),
                     own.loan_to_value));
    }

    int second = 0;
    const AccountIdentity_s agentAccount = agent->AccountIdentity();
    const bool overseasReadByItsAgent =
        agent->m_marketKind != kMarketOverseas &&
        std::any_of(overseasAccounts.begin(), overseasAccounts.end(), [&](const auto& overseas) {
          return overseas.first == agent->m_brokerId && SameAccount(overseas.second, agentAccount);
        });
    if (ServesOverseasStocks(*agent) && !overseasReadByItsAgent &&
        !AnEarlierAgentReadsItsAccount(m_engine.Sessions(), agents, index, true) &&
        m_engine.IsRunning()) {
      group_info_s& overseas = OverseasRecord(*agent);
      // At night the overseas holdings are read again: the overseas agent's, and with foreign
      // trading on every stock agent's (a domestic log-in's account holds them too).
      if (overseas.query_count == 0 ||
          (currentMarket == 2 && (agent->m_marketKind == kMarketOverseas || foreignTrading)) ||
          (awaitingSales.count(entry.first) && !agent->AccessToken().empty())) {
        if (!agent->AccessToken().empty()) overseasReaders.insert(entry.first);
        second = balancePass(*agent, kMarketOverseas, overseas);
        if (agent->m_balanceCount >= 1) overseasCount += agent->m_balanceCount;
      }
    }
    log(StrPrintfW(L"▶ %ls 잔고 [%d] (국내 : %d, 해외 : %d)", agent->m_brokerName,
                   static_cast<int>(tick), first, second));
    total += first + second;
  }

  // An account's share read now by one agent and kept from an earlier read by another (an
  // overseas agent a market switch made again, one whose log-in was refused, or a slot of the
  // same account that reads it no more) is one holding: the copy the other agent no longer
  // reads goes.
  dropped += DropStaleCopies(agents, domesticReaders, kMarketDomestic);
  dropped += DropStaleCopies(agents, overseasReaders, kMarketOverseas);
  LogFreedHoldings();
  m_engine.HoldingEditor().GiveNewHoldingsTheCloseOutSwitch();
  if (domesticCount > 0 || overseasCount > 0 || coinCount > 0 || dropped > 0) {
    // The window's rows follow the holdings that are left.
    if (dropped > 0) m_engine.ViewSnapshots().PrepareHoldingsForWindow();
    ApplyAllHoldingLevels(1, 1, 1, 0);
    RebuildHeldStockLists(&holdings, 1);
    m_engine.QuotePass().RebuildQuoteLists(0, 1);
    popup(StrPrintfW(L"%ls님, 잔고 조회(종목: %d개) 완료했습니다.\n창을 닫으시면 됩니다\n",
                     user.c_str(), total),
          L"잔고 조회 완료", kDonePopupMs);
    {
      orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
      m_engine.Rules().NoteAppliedRuleByte(m_engine.Options().rule_byte);
    }
    if (m_engine.Window() && m_engine.ViewFlags().m_redrawPending.exchange(1) == 0)
      m_engine.Window()->PostViewMessage(WM_REDRAW_GRID, 0, 0);
  } else {
    popup(
        StrPrintfW(L"%ls님, 잔고 조회(종목: %d개 [K:%d, U:%d, C:%d]) 완료했습니다.\n창을 닫으시면 "
                   L"됩니다\n",
                   user.c_str(), total, domesticCount, overseasCount, coinCount),
        L"잔고 조회 완료", kDonePopupMs);
  }
  if (outTotal) *outTotal = static_cast<uint32_t>(domesticCount + overseasCount + coinCount);
  return total;
}

int CAccountPass::RebuildHeldStockLists(HoldingMap* holdings, int clear) {
  HoldingMap& map = holdings ? *holdings : m_engine.Stocks().Holdings();
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  if (clear)
    for (int i = 0; i < CStockLists::kHeldCount; ++i)
      GfxStockDataListFree2(&m_engine.Stocks().Held(i), 0, 1, 0);
  int inserted = 0;
  for (const auto& entry : map) {
    const StockTrade_s* holding = entry.first;
    Stock_s* stock = holding->stock;
    if (!stock || holding->quantity <= 0) continue;
    StockViewMap* list = nullptr;
    if (stock->market == kMarketCoin) {
      // A coin is polled with the list of the currency its holding is valued in. A holding
      // valued in won (its average price converted at the won rate) is polled in the won list
      // whichever market it trades on: a BTC-market coin's ticker is asked for there together
      // with the won price of one bitcoin, and its price is converted with that rate. Left out
      // of both lists it would never be priced. A coin of any other market (USDT-...) is asked
      // for in the won list too, valued in won or in its own currency: the agent asks for every
      // market of the list with the won markets of their currencies.
      if (holding->quote_currency == 1) {
        if (stock->exchange_flags[1]) list = &m_engine.Stocks().Held(CStockLists::kHeldCoinBtc);
      } else {
        list = &m_engine.Stocks().Held(CStockLists::kHeldCoin);
      }
    } else if (stock->market == kMarketOverseas) {
      list = &m_engine.Stocks().Held(CStockLists::kHeldOverseas);
    } else {
      list = &m_engine.Stocks().Held(CStockLists::kHeldDomestic);
    }
    if (list) inserted += m_engine.Stocks().InsertStockIntoList(list, stock);
  }
  m_engine.Quotes().MarkListsChanged();
  return inserted;
}

void CAccountPass::ApplyHoldingLevels(StockTrade_s* holding, int, double sellRate, double stepValue,
                                      double, int switchA, int, int, int update) {
  if (!holding) return;
  const double offset = holding->profit_offset;
  // Stop-loss start: the option moved by the holding's offset, never below the floor.
  const double minimum = m_engine.Options().stop_trading_loss / 10.0;
  if (m_engine.Options().stop_loss_rate < 0) {
    holding->stop_start = m_engine.Options().stop_loss_rate + offset;
    if (holding->stop_start < minimum) holding->stop_start = minimum;
  } else {
    holding->stop_start = minimum;
  }
  const double firstStop = m_engine.Options().stop_floor_offset[0];
  const double secondStop = m_engine.Options().stop_floor_offset[1];
  if (firstStop < 0 && secondStop < 0 && secondStop < firstStop) {
    holding->stop1 = firstStop + offset;
    holding->stop2 = secondStop + offset;
  } else {
    holding->stop1 = 0;
    holding->stop2 = 0;
  }
  const double rate = sellRate < 1.0 ? m_engine.Options().sell_ratio : sellRate;
  if (holding->stock && holding->buy_price > 0) {
    const double profit =
        (holding->stock->cur_price - holding->buy_price) / holding->buy_price * 100.0 - offset;
    if (profit >= 1.0 && profit <= 10.0 && stepValue > 0.5) {
      holding->step_value = stepValue;
      holding->step_flags[0] = holding->step_flags[1] = 1;
    } else {
      holding->step_flags[0] = holding->step_flags[1] = 0;
    }
    holding->sell_rate = rate;
    holding->profit_offset2 = offset;
  }
  if (holding->changed_mark || update) m_engine.RecomputeSellSteps(holding, switchA);
}

void CAccountPass::ApplyAllHoldingLevels(int switchA, int switchB, int switchC, int update) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    ApplyHoldingLevels(holding, holding->credit ? 20 : 2, holding->sell_rate, holding->step_value,
                       holding->step_threshold, switchA, switchB, switchC, update);
  }
}

int CAccountPass::SetSplitOrderBaseAmount(int units, int changed) {
  const int base = m_engine.Rules().SetSplitOrderBase(units);
  const double won =
      base < 1 ? static_cast<double>(base) : std::min(base * kWonPerUnit, kSplitWonMax);
  // The workers read the configuration under the view lock.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  bool mark = changed != 0;
  if (m_engine.Options().split_sell_amount != base) {
    m_engine.Options().split_sell_amount = base;
    mark = true;
  }
  if (m_engine.Options().split_sell_amount_won != won) {
    m_engine.Options().split_sell_amount_won = won;
    mark = true;
  }
  if (mark) m_engine.Options().changed = 1;
  return mark ? 1 : 0;
}

int CAccountPass::SplitOrderBase() const { return m_engine.Rules().SplitOrderBase(); }

int CAccountPass::SetAccountPassword(const wchar_t* accountNo, const wchar_t* password, int, int) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().SetPassword(accountNo, WideToUtf8(password ? password : L""));
}

int CAccountPass::SetPasswordForAllAccounts(const wchar_t* password) {
  if (!password || !*password) return 0;
  const std::string narrow = WideToUtf8(password);
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().SetPasswordForAll(narrow);
}

namespace {

// The record kind of the kept account passwords among the plug-in's encrypted records (kind 1
// is the stored login).
constexpr int kKeptPasswordsKind = 2;

// One line per account: number, tab, password. A text holding a tab or a line break could not
// be read back and is left out.
std::string KeptPasswordsText(const std::map<std::wstring, std::string>& kept) {
  std::string text;
  for (const auto& [account, password] : kept) {
    const std::string number = WideToUtf8(account);
    if (number.find_first_of("\t\n") != std::string::npos ||
        password.find_first_of("\t\n") != std::string::npos)
      continue;
    text += number + '\t' + password + '\n';
  }
  return text;
}

std::map<std::wstring, std::string> ParseKeptPasswords(const std::string& text) {
  std::map<std::wstring, std::string> kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && tab > 0 && tab + 1 < line.size())
      kept[Utf8ToWide(line.substr(0, tab))] = line.substr(tab + 1);
    start = end + 1;
  }
  return kept;
}

}  // namespace

int CAccountPass::KeepAccountPasswords(bool keep) {
  std::map<std::wstring, std::string> next;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (keep) next = m_engine.AccountBook().PasswordsToKeep();
  }
  const std::string text = KeptPasswordsText(next);
  if (!m_engine.Config().OptionsDb() ||
      GfxSaveCryptedDataToDbWithTimeA(m_engine.Config().OptionsDb(), kKeptPasswordsKind,
                                      text.data(), text.size(), time(nullptr)) != 1)
    return 0;
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_engine.AccountBook().SetKeptPasswords(std::move(next));
  return 1;
}

int CAccountPass::LoadKeptAccountPasswords() {
  std::string text;
  int64_t stamp = 0;
  std::map<std::wstring, std::string> kept;
  if (m_engine.Config().OptionsDb() &&
      GfxLoadCryptedDataFromDb(m_engine.Config().OptionsDb(), kKeptPasswordsKind, &text, &stamp) ==
          1)
    kept = ParseKeptPasswords(text);
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_engine.AccountBook().SetKeptPasswords(std::move(kept));
  return static_cast<int>(m_engine.AccountBook().KeptPasswordCount());
}

bool CAccountPass::AccountPasswordsKept() {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().KeptPasswordCount() != 0;
}

int CAccountPass::ApplyKeptAccountPasswords() {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().ApplyKeptPasswords();
}

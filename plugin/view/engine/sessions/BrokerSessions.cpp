// The broker sessions: the agent factory and its map, the logins of the configured broker
// slots with the service check, the market switch, token renewal and the user logout.

#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "plugin/brokers/ls/LsSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/accounts/AccountPass.h"
#include "plugin/view/engine/options/TradingConfig.h"
#include "plugin/view/engine/sessions/BrokerLogins.h"
#include "shared/LoginInfo.h"

namespace {
constexpr int kErrorTextLen = 500;
constexpr size_t kLogLineLen = 1000;
constexpr int64_t kTokenDueMs = 300;
constexpr uint8_t kKindDomestic = 1;
constexpr uint8_t kKindOverseas = 2;
constexpr uint8_t kKindCoin = 5;
constexpr int32_t kAgentReserved = 40;
// The waiting popup of a log-out whose workers have not ended yet (shown until it finishes).
constexpr const wchar_t* kLogoutWaitText =
    L"작업 스레드가 끝나기를 기다리는 중입니다.\r\n끝나면 로그아웃을 마칩니다\n";

// A fixed slot text up to its first NUL or its size, whichever comes first.
template <size_t N>
std::wstring SlotText(const wchar_t (&field)[N]) {
  return std::wstring(field, wcsnlen(field, N));
}

// The texts of one broker slot.
struct SlotTexts {
  std::wstring key, secret, name, account;
  // A slot is usable with a broker id, a key and a secret.
  bool usable = false;
};

template <int N>
SlotTexts ReadSlot(const broker_slots_s<N>& group, int i) {
  SlotTexts slot{SlotText(group.app_key[i]), SlotText(group.app_secret[i]), SlotText(group.name[i]),
                 SlotText(group.account[i])};
  slot.usable = group.broker_id[i] != 0 && !slot.key.empty() && !slot.secret.empty();
  return slot;
}

// The configuration slot that holds a broker's account: the slot naming the broker with this
// instance number, else the first naming it whose instance is not given yet; 0 when none does.
// It is the agent's price slot (the slot its lists, balances and prices are filed under).
template <int N>
uint8_t ConfiguredSlot(const broker_slots_s<N>& group, uint8_t brokerId, uint8_t instance) {
  if (brokerId == 0) return 0;
  for (int i = 0; i < N; ++i)
    if (group.broker_id[i] == brokerId && group.instance[i] == instance)
      return static_cast<uint8_t>(i);
  for (int i = 0; i < N; ++i)
    if (group.broker_id[i] == brokerId && group.instance[i] == 0) return static_cast<uint8_t>(i);
  return 0;
}

// A slot group's name in the two interface languages.
struct SlotGroup {
  const wchar_t* korean;
  const wchar_t* english;
};
constexpr SlotGroup kSlotDomestic{L"국내", L"Domestic"};
constexpr SlotGroup kSlotOverseas{L"해외", L"Overseas"};
constexpr SlotGroup kSlotCoin{L"코인", L"Coin"};

// The line for a slot whose broker has no agent, in the interface language, cut at 1000
// characters.
std::wstring NoAgentLogLine(bool english, const SlotGroup& group, const std::wstring& name,
                            int brokerId) {
  wchar_t line[kLogLineLen + 1];
  if (english)
    std::swprintf(line, kLogLineLen + 1,
                  L"[%ls] %ls (broker %d): this broker has no agent yet; the account slot stays "
                  L"empty",
                  group.english, name.c_str(), brokerId);
  else
    std::swprintf(line, kLogLineLen + 1,
                  L"[%ls] %ls (증권사 %d): 아직 지원하지 않는 증권사라 계좌 슬롯은 비어 있습니다",
                  group.korean, name.c_str(), brokerId);
  return line;
}

// A log line, cut at 1000 characters.
std::wstring LoginLogLine(const wchar_t* group, const CStockAgentBase* agent, int ok, int code,
                          const wchar_t* error) {
  wchar_t line[kLogLineLen + 1];
  std::swprintf(line, kLogLineLen + 1, L"[%ls] %ls 로그인/토큰 발급: %ls (%d/%ls)", group,
                agent ? agent->m_brokerName : L"", ok ? L"성공" : L"*실패*", code,
                error ? error : L"");
  return line;
}

// The market kind an agent key names (the one its agent was asked for).
uint8_t KeyMarketKind(uint32_t key) { return static_cast<uint8_t>((key >> 16) & 0xFF); }

const wchar_t* NullIfEmpty(const std::wstring& text) {
  return text.empty() ? nullptr : text.c_str();
}
}  // namespace

CAgentSessions& CBrokerLogins::Sessions() const { return m_engine.Sessions(); }

bool CBrokerLogins::MarketSwitchRunning() const { return Sessions().MarketSwitching(); }

int CBrokerLogins::TokenRenewalFailures(uint32_t agentKey) const {
  return Sessions().Failures(agentKey);
}

bool CBrokerLogins::LogoutRunning() const { return Sessions().LogoutRunning(); }

void CBrokerLogins::SetAgentsReplacing(bool on) { Sessions().SetReplacing(on); }

bool CBrokerLogins::AgentsReplacing() const { return Sessions().Replacing(); }

AgentRoles_s CBrokerLogins::AgentRoles() const { return Sessions().Roles(); }

void CBrokerLogins::SetAutoLoginOn(bool on) { Sessions().SetAutoLoginOn(on); }

CURL* CBrokerLogins::UiCurl() {
  if (!m_uiCurl) m_uiCurl.reset(curl_easy_init());
  return m_uiCurl.get();
}

std::unique_ptr<CStockAgentBase> CBrokerLogins::MakeAgent(uint8_t marketKind, uint8_t brokerId,
                                                          uint8_t instance,
                                                          const wchar_t* displayName) {
  // The exchanges: market kind 9, class 'b', market id 5, whatever slot group names them.
  if (brokerId == kBithumbBrokerId || brokerId == kUpBitBrokerId) {
    std::unique_ptr<CExchangeAgent> exchange;
    if (brokerId == kBithumbBrokerId)
      exchange = std::make_unique<CBithumbAgent>(kExchangeMarketKind, displayName, 'b', brokerId,
                                                 instance, kExchangeMarketId,
                                                 m_engine.Options().exchange_rate, kAgentReserved);
    else
      exchange = std::make_unique<CUpBitAgent>(kExchangeMarketKind, displayName, 'b', brokerId,
                                               instance, kExchangeMarketId,
                                               m_engine.Options().exchange_rate, kAgentReserved);
    exchange->SetStopFlag(m_engine.AbortFlag());
    return exchange;
  }
  const uint8_t kind = marketKind == 0 ? 1 : marketKind;
  const uint8_t securitiesKind = kind == 2 ? 2 : kind == 3 ? 3 : 1;
  if (brokerId == kKiwoomBrokerId) {
    auto kiwoom = std::make_unique<CKiwoomSecuAgent>(
        securitiesKind, displayName, '1', kKiwoomBrokerId, instance, kind,
        m_engine.Options().exchange_rate, kAgentReserved);
    kiwoom->SetStopFlag(m_engine.AbortFlag());
    return kiwoom;
  }
  if (brokerId == kLsBrokerId) {
    auto ls =
        std::make_unique<CLsSecuAgent>(securitiesKind, displayName, '1', kLsBrokerId, instance,
                                       kind, m_engine.Options().exchange_rate, kAgentReserved);
    ls->SetStopFlag(m_engine.AbortFlag());
    return ls;
  }
  if (brokerId == kHangukBrokerId) {
    auto hanguk = std::make_unique<CHangukSecuAgent>(
        securitiesKind, displayName, '1', kHangukBrokerId, instance, kind,
        m_engine.Options().exchange_rate, kAgentReserved);
    hanguk->SetStopFlag(m_engine.AbortFlag());
    return hanguk;
  }
  // DB, and any broker id the factory does not know, is a DB agent of the market asked for: an
  // overseas slot's agent made of the domestic kind would read its account's domestic shares a
  // second time, under the overseas slot's key.
  auto db = std::make_unique<CDbSecuAgent>(securitiesKind, displayName, '1', kDbBrokerId, instance,
                                           kind, m_engine.Options().exchange_rate, kAgentReserved);
  db->SetStopFlag(m_engine.AbortFlag());
  return db;
}

bool CBrokerLogins::InstanceInUse(uint8_t brokerId, uint8_t instance) const {
  for (const auto& entry : Sessions().Agents())
    if (((entry.first >> 8) & 0xFF) == brokerId && (entry.first & 0xFF) == instance) return true;
  // A number a slot keeps is that slot's, whether or not its agent is made yet.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  const stock_option_s& options = m_engine.Options();
  const auto keeps = [&](const auto& group) {
    for (size_t i = 0; i < sizeof group.broker_id; ++i)
      if (group.broker_id[i] == brokerId && group.instance[i] == instance) return true;
    return false;
  };
  return keeps(options.domestic) || keeps(options.overseas) || keeps(options.coin);
}

uint8_t CBrokerLogins::FreshInstance(uint8_t brokerId) {
  // Numbers come from the broker's count; one that an agent or another slot of the broker
  // already has is passed over, so that two slots never meet in one agent.
  for (int tries = 0; tries < 0xFF; ++tries) {
    const auto instance = static_cast<uint8_t>(Sessions().NextInstance(brokerId) & 0xFF);
    if (instance != 0 && !InstanceInUse(brokerId, instance)) return instance;
  }
  return static_cast<uint8_t>(Sessions().NextInstance(brokerId) & 0xFF);
}

bool CBrokerLogins::LabelTaken(const CStockAgentBase& agent, uint32_t key) const {
  if (!agent.m_label) return false;
  const cmp_str_group_info less;
  const std::wstring label = agent.m_label;
  for (const auto& entry : Sessions().Agents()) {
    if (entry.first == key || !entry.second || !entry.second->m_label) continue;
    const std::wstring other = entry.second->m_label;
    if (!less(label, other) && !less(other, label)) return true;
  }
  return false;
}

CStockAgentBase* CBrokerLogins::GetStockAgent(uint8_t marketKind, uint8_t brokerId,
                                              int32_t instance, uint8_t* outInstance,
                                              const wchar_t* displayName) {
  const uint8_t instanceByte =
      instance < 1 ? FreshInstance(brokerId) : static_cast<uint8_t>(instance & 0xFF);
  if (outInstance) *outInstance = instanceByte;
  const uint32_t key = CAgentSessions::MakeKey(marketKind, brokerId, instanceByte);
  if (CStockAgentBase* found = m_engine.Sessions().Find(key)) return found;

  std::unique_ptr<CStockAgentBase> made =
      MakeAgent(marketKind, brokerId, instanceByte, displayName);
  if (!made) return nullptr;
  // The agent is made ready before it joins the map, where other threads may find it.
  CStockAgentBase* agent = made.get();
  agent->m_key = key;
  // The account map files an account under its agent's label: an agent under another key with
  // this label (a domestic and an overseas slot of one broker keeping the same number under the
  // same name) would share its record. This one is labelled by its key instead, which no other
  // agent has.
  if (LabelTaken(*agent, key)) {
    const std::wstring label = agent->m_label ? agent->m_label : L"";
    agent->MakeLabel(label.substr(0, label.find(L'.')).c_str(), nullptr);
  }
  // The agent's account records carry the key its holdings are filed under (the balance merge
  // writes the agent's key into each holding): the account column and the account's status
  // find the account by it.
  agent->m_accountRecord.key = key;
  agent->m_domesticRecord.key = key;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    agent->m_slotIndex = marketKind == kKindCoin
                             ? ConfiguredSlot(m_engine.Options().coin, brokerId, instanceByte)
                         : marketKind == kKindOverseas
                             ? 0
                             : ConfiguredSlot(m_engine.Options().domestic, brokerId, instanceByte);
  }
  if (!m_engine.CaCertPath().empty()) agent->SetCaCertPemFilePath(m_engine.CaCertPath().c_str());
  agent->m_masterStocks = &m_engine.Stocks().Master();
  agent->SetAccListPtr(&m_engine.AccountBook().Map());
  agent->SetMergeStep([this](const std::function<void()>& merge) {
    m_engine.AccountPass().MergeUnderViewLock(merge);
  });
  // No order reaches a broker while the price simulation runs.
  agent->SetSimulationFlag(&m_engine.Simulation().ModeFlag());
  // Another thread may have made the same key's agent meanwhile: that one is kept.
  CStockAgentBase* held = Sessions().Add(key, std::move(made));
  if (held == agent && agent->m_dataAgent) Sessions().SetRole(AgentRole::kData, agent);
  return held;
}

uint8_t CBrokerLogins::AgentBrokerId(uint8_t configured) {
  switch (configured) {
    case kKiwoomBrokerId:
    case kLsBrokerId:
    case kBithumbBrokerId:
    case kUpBitBrokerId:
    case kHangukBrokerId:
      return configured;
    default:
      return kDbBrokerId;
  }
}

uint8_t CBrokerLogins::LoginBrokerId(int requested) const {
  if (requested > 0 && requested <= 0xFF &&
      AgentBrokerId(static_cast<uint8_t>(requested)) == requested)
    return static_cast<uint8_t>(requested);
  const auto& dom = m_engine.Options().domestic;
  for (int i = 0; i < kDomesticBrokerSlots; ++i)
    if (ReadSlot(dom, i).usable) return dom.broker_id[i];
  return kDbBrokerId;
}

CStockAgentBase* CBrokerLogins::UserLoginAgent(int marketKind, int requestedBroker) {
  const auto kind = static_cast<uint8_t>(marketKind < 1 ? kKindDomestic : marketKind);
  const uint8_t brokerId = LoginBrokerId(requestedBroker);
  // The slot the log-in fills with its account: an exchange's is the first coin slot, an
  // overseas log-in's the overseas slot, any other the first domestic slot.
  uint8_t kept = 0;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    const stock_option_s& options = m_engine.Options();
    const auto slotNumber = [brokerId](const auto& group) {
      return group.broker_id[0] == brokerId ? group.instance[0] : uint8_t{0};
    };
    if (brokerId == kBithumbBrokerId || brokerId == kUpBitBrokerId || kind == kKindCoin)
      kept = slotNumber(options.coin);
    else if (kind == kKindOverseas)
      kept = slotNumber(options.overseas);
    else
      kept = slotNumber(options.domestic);
  }
  return GetStockAgent(kind, brokerId, kept, nullptr, nullptr);
}

void CBrokerLogins::ChooseTradingMarket(uint8_t market) {
  // The workers read the options under the view lock.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  if (m_engine.Options().trading_market == market) return;
  m_engine.Options().trading_market = market;
  m_engine.Options().changed = 1;
}

void CBrokerLogins::TakeLoginMarket() {
  const CStockAgentBase* login = Sessions().Role(AgentRole::kPrimary);
  if (!login || login->m_marketKind == kExchangeMarketKind) return;
  ChooseTradingMarket(login->m_marketKind == kKindOverseas ? kKindOverseas : kKindDomestic);
}

CStockAgentBase* CBrokerLogins::FindStockAgentByMarket(uint8_t marketKind) const {
  return Sessions().FindByMarket(marketKind);
}

int CBrokerLogins::DetachHoldings(const std::function<bool(const CStockAgentBase&)>& leaving) {
  // The records of the agents that go, by address: a holding points at one of them.
  std::unordered_set<const group_info_s*> records;
  for (const auto& entry : Sessions().Agents()) {
    if (!entry.second || !leaving(*entry.second)) continue;
    records.insert(&entry.second->m_accountRecord);
    records.insert(&entry.second->m_domesticRecord);
  }
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  std::unordered_set<const StockTrade_s*> detached;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    if (!holding->account || !records.count(holding->account)) continue;
    holding->account = nullptr;
    detached.insert(holding);
  }
  // A sale queued through an agent that goes is decided again on the next quote, through the
  // agent the holding is given then.
  m_engine.Orders().DropQueued(
      [&](StockTrade_s* holding, int) { return detached.count(holding) != 0; });
  m_engine.AccountBook().Forget(
      [&](const group_info_s* record) { return records.count(record) != 0; });
  return static_cast<int>(detached.size());
}

int CBrokerLogins::ReattachHoldings() {
  std::map<uint32_t, CStockAgentBase*> byKey;
  for (const auto& entry : Sessions().Agents())
    if (entry.second) byKey.emplace(entry.first, entry.second);
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  int attached = 0;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    if (holding->account) continue;
    const auto found = byKey.find(static_cast<uint32_t>(holding->account_no));
    if (found == byKey.end()) continue;
    const uint8_t market = holding->stock ? holding->stock->market : kMarketDomestic;
    holding->account = &CAccountPass::BalanceRecord(*found->second, market);
    ++attached;
  }
  return attached;
}

int CBrokerLogins::DeleteAllStockAgents() {
  {
    // The account records live in the agents: the holdings and the map that point at them let
    // go of them first.
    DetachHoldings([](const CStockAgentBase&) { return true; });
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    m_engine.AccountBook().Clear();
  }
  // No role keeps an agent that goes (the next log-in's first coin and overseas agents take
  // theirs afresh), and the account that signed in goes with them.
  const int visited = Sessions().FreeAll();
  {
    // The configuration is read under the view lock.
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    for (int i = 0; i < kDomesticBrokerSlots; ++i) {
      m_engine.Options().domestic.instance[i] = 0;
      m_engine.Options().domestic.logged_in[i] = 0;
    }
    // The agents the slots were logged in with are gone: every slot logs its new agent in
    // again (a slot still marked would leave its new agent without keys).
    for (uint8_t& loggedIn : m_engine.Options().overseas.logged_in) loggedIn = 0;
    for (uint8_t& loggedIn : m_engine.Options().coin.logged_in) loggedIn = 0;
  }
  Sessions().ClearInstances();
  return visited;
}

int CBrokerLogins::LogoutAllStockAgents() {
  int count = 0;
  for (const auto& entry : Sessions().Agents()) {
    if (entry.second) entry.second->Logout();
    ++count;
  }
  // Logged out: nothing is to be renewed any more.
  Sessions().ClearRetries();
  m_engine.ChartPass().Clear();
  return count;
}

void CBrokerLogins::RunServiceCheck(CURL* curl, CStockAgentBase* agent, uint8_t brokerId,
                                    const wchar_t* account) {
  int userCheck = 0;
  // The check goes out on the caller's handle: the login's accounts log in off the window
  // thread, whose handle is not theirs.
  if (!m_engine.Window() || !m_engine.Window()->CheckServiceUser(
                                curl, brokerId, agent->m_clientName, account, &userCheck))
    return;
  agent->m_userCheck[0] = userCheck;
  agent->m_userCheck[1] = userCheck;
}

int CBrokerLogins::LoginSlotAgent(CURL* curl, CStockAgentBase* agent, uint8_t brokerId,
                                  const wchar_t* account, const wchar_t* key, const wchar_t* secret,
                                  int* code, wchar_t* error, int errorLen) {
  const int result = agent->Login(curl, account, key, secret, code, error, errorLen);
  if (result == 1) RunServiceCheck(curl, agent, brokerId, account);
  return result;
}

void CBrokerLogins::SetSlotField(uint8_t& field, int value) {
  // The slots are part of the configuration the workers and windows read under the view lock;
  // each write takes it for itself, never over a login.
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  field = static_cast<uint8_t>(value);
}

int CBrokerLogins::LoginBrokerAgents(CURL* curl, int loginSwitch) {
  const auto setSlot = [this](uint8_t& field, int value) { SetSlotField(field, value); };
  wchar_t error[kErrorTextLen] = {};
  int code = 0;
  int handled = 0;

  auto& dom = m_engine.Options().domestic;
  for (int i = 0; i < kDomesticBrokerSlots; ++i) {
    const SlotTexts slot = ReadSlot(dom, i);
    if (!slot.usable) continue;
    uint8_t instance = 0;
    CStockAgentBase* agent = GetStockAgent(kKindDomestic, dom.broker_id[i], dom.instance[i],
                                           &instance, slot.name.c_str());
    if (!agent) {
      setSlot(dom.instance[i], 0);
      m_engine.LogApp(
          NoAgentLogLine(m_engine.EnglishInterface(), kSlotDomestic, slot.name, dom.broker_id[i]));
      continue;
    }
    setSlot(dom.instance[i], instance);
    if (!loginSwitch || dom.logged_in[i]) {
      ++handled;
      continue;
    }
    const int result =
        LoginSlotAgent(curl, agent, dom.broker_id[i], slot.account.c_str(), slot.key.c_str(),
                       slot.secret.c_str(), &code, error, kErrorTextLen);
    setSlot(dom.logged_in[i], result);
    if (result == 1) {
      if (agent->m_brokerId == m_engine.Options().default_domestic_broker)
        Sessions().SetRole(AgentRole::kDefaultDomestic, agent);
      else
        Sessions().SetRoleIfEmpty(AgentRole::kDefaultDomestic, agent);
      if (agent->m_brokerId == m_engine.Options().data_broker)
        Sessions().SetRole(AgentRole::kData, agent);
    }
    m_engine.LogApp(LoginLogLine(kSlotDomestic.korean, agent, result == 1, code, error));
    if (result != 1) RetrySlotLogin(*agent);
    ++handled;
  }

  auto& ovs = m_engine.Options().overseas;
  {
    const SlotTexts slot = ReadSlot(ovs, 0);
    // A market switch makes the slot's agent again under the key its holdings are filed under,
    // also when the slot has no keys of its own (it logs in with the log-in's under US): until
    // another agent of the account reads them afresh, they stay its own, with what the user set
    // on them, rather than leave with an agent that is gone.
    const bool remade = !loginSwitch && ovs.broker_id[0] != 0 && ovs.instance[0] != 0;
    if (slot.usable || remade) {
      uint8_t instance = 0;
      CStockAgentBase* agent = GetStockAgent(kKindOverseas, ovs.broker_id[0], ovs.instance[0],
                                             &instance, slot.name.c_str());
      if (!agent) {
        m_engine.LogApp(NoAgentLogLine(m_engine.EnglishInterface(), kSlotOverseas, slot.name,
                                       ovs.broker_id[0]));
      } else {
        // The slot keeps its agent's instance: a market switch remakes the agent under the key
        // its holdings are filed under.
        setSlot(ovs.instance[0], instance);
        if (loginSwitch && !ovs.logged_in[0]) {
          const int result =
              LoginSlotAgent(curl, agent, ovs.broker_id[0], slot.account.c_str(), slot.key.c_str(),
                             slot.secret.c_str(), &code, error, kErrorTextLen);
          setSlot(ovs.logged_in[0], result);
          if (result == 1) {
            Sessions().SetRoleIfEmpty(AgentRole::kFirstOverseas, agent);
            Sessions().SetRole(AgentRole::kOverseas, agent);
          }
          m_engine.LogApp(LoginLogLine(kSlotOverseas.korean, agent, result == 1, code, error));
          if (result != 1) RetrySlotLogin(*agent);
        }
        ++handled;
      }
    }
  }

  if (m_engine.Options().coin_on) {
    auto& coin = m_engine.Options().coin;
    for (int i = 0; i < kCoinBrokerSlots; ++i) {
      const SlotTexts slot = ReadSlot(coin, i);
      if (!slot.usable) continue;
      uint8_t instance = 0;
      CStockAgentBase* agent = GetStockAgent(kKindCoin, coin.broker_id[i], coin.instance[i],
                                             &instance, slot.name.c_str());
      if (!agent) {
        m_engine.LogApp(
            NoAgentLogLine(m_engine.EnglishInterface(), kSlotCoin, slot.name, coin.broker_id[i]));
        continue;
      }
      agent->m_slotIndex = static_cast<uint8_t>(i);
      setSlot(coin.instance[i], instance);
      if (!loginSwitch || coin.logged_in[i]) {
        ++handled;
        continue;
      }
      const int result =
          LoginSlotAgent(curl, agent, coin.broker_id[i], slot.account.c_str(), slot.key.c_str(),
                         slot.secret.c_str(), &code, error, kErrorTextLen);
      setSlot(coin.logged_in[i], result);
      if (result == 1) Sessions().SetRoleIfEmpty(AgentRole::kFirstCoin, agent);
      m_engine.LogApp(LoginLogLine(kSlotCoin.korean, agent, result == 1, code, error));
      ++handled;
    }
  }
  return handled;
}

int CBrokerLogins::SwitchTradingMarket(CURL* curl) {
  // One switch at a time: the window turns its events while the requests run, so the combo
  // can be chosen again meanwhile.
  if (!Sessions().BeginMarketSwitch()) {
    m_engine.LogApp(L"마켓 변경 요청 무시: 이미 변경중입니다");
    return 0;
  }
  // A log-out frees the agents the switch would use.
  if (LogoutRunning()) {
    Sessions().EndMarketSwitch();
    m_engine.LogApp(L"마켓 변경 요청 무시: 로그아웃중입니다");
    return 0;
  }
  m_engine.Quotes().SetPolling(false);
  if (m_engine.Window())
    m_engine.Window()->ShowWaitingPopup(true, L"거래 시작을 변경중.\r\n잠시만 기다려 주세요\n",
                                        L"마켓 변경중", 3000);
  orv::win::Sleep(10);
  // The agents are about to be replaced: no worker may be inside one.
  if (!m_engine.SuspendWorkers()) {
    m_engine.LogApp(L"마켓 변경 취소: 작업 스레드가 끝나지 않았습니다");
    m_engine.ResumeWorkers();
    Sessions().EndMarketSwitch();
    return 0;
  }

  // The market is read once, on the calling thread; the requests below run on the network
  // step's thread while the tick keeps off the agent map. No view lock is held over them: the
  // workers that use the agents are stopped, and DeleteAllStockAgents empties the account map
  // under the lock.
  const uint8_t market = m_engine.Options().trading_market;
  const std::wstring user = SlotText(m_engine.Clock().User()->login.szUserId);
  int count = 0;
  // The stock brokers' agents are remade; the exchanges' agents are no part of the trading
  // market and stay logged in as they are, with their keys, their markets and their holdings.
  const auto securities = [](const CStockAgentBase& agent) {
    return agent.m_marketKind != kExchangeMarketKind;
  };
  const auto work = [&] {
    if (m_engine.Window()) {
      const std::wstring text = user + L"님, 로그아웃중.\r\n잠시만 기다려 주세요\n";
      m_engine.Window()->ShowWaitingPopup(true, text.c_str(), L"로그아웃", 3000);
    }
    // The quote stream sends the token the log-out below revokes.
    m_engine.QuotePass().StartQuoteWebSockets(nullptr, 0);
    for (const auto& entry : Sessions().Agents())
      if (entry.second && securities(*entry.second)) entry.second->Logout();
    m_engine.ChartPass().Clear();
    // The holdings let go of the records of the agents that go; the agents come back under the
    // keys their slots keep (the slots' instance numbers stay), so each holding finds its
    // agent's record again below.
    DetachHoldings(securities);
    Sessions().FreeWhere(securities);
    const auto setSlot = [this](uint8_t& field, int value) { SetSlotField(field, value); };
    for (int i = 0; i < kDomesticBrokerSlots; ++i)
      setSlot(m_engine.Options().domestic.logged_in[i], 0);
    setSlot(m_engine.Options().overseas.logged_in[0], 0);
    LoginBrokerAgents(curl, 0);
    const auto setLoggedIn = [&](uint8_t& flag, int result) { setSlot(flag, result == 1 ? 1 : 0); };

    if (market != kKindOverseas) {
      if (m_engine.Window())
        m_engine.Window()->ShowWaitingPopup(true, L"국내주식 토큰 발급.\r\n잠시만 기다려 주세요\n",
                                            L"국내주식 로그인중", 10000);
      auto& dom = m_engine.Options().domestic;
      // The market's default is the preferred broker's agent, else the first logged in.
      CStockAgentBase* first = nullptr;
      CStockAgentBase* preferred = nullptr;
      CStockAgentBase* data = nullptr;
      std::vector<const CStockAgentBase*> failed;
      for (int i = 0; i < kDomesticBrokerSlots; ++i) {
        // A slot without its key or secret cannot log in (the log-in made no agent for it).
        const SlotTexts slot = ReadSlot(dom, i);
        if (!slot.usable) continue;
        const std::wstring& name = slot.name;
        uint8_t instance = 0;
        CStockAgentBase* agent = GetStockAgent(kKindDomestic, dom.broker_id[i], dom.instance[i],
                                               &instance, name.c_str());
        if (!agent) continue;
        setSlot(dom.instance[i], instance);
        agent->m_slotIndex = static_cast<uint8_t>(i);
        Sessions().SetRole(AgentRole::kCurrentLogin, agent);
        // With the slot's account: the holdings the agent takes back are sold through it.
        const int result = agent->Login(curl, NullIfEmpty(slot.account), slot.key.c_str(),
                                        slot.secret.c_str(), nullptr, nullptr, 0);
        setLoggedIn(dom.logged_in[i], result);
        if (result != 1) {
          failed.push_back(agent);
          continue;
        }
        ++count;
        if (!first) first = agent;
        if (!preferred && agent->m_brokerId == m_engine.Options().default_domestic_broker)
          preferred = agent;
        if (!data && agent->m_brokerId == m_engine.Options().data_broker) data = agent;
      }
      if (CStockAgentBase* chosen = preferred ? preferred : first) {
        // The quote pass polls the market's default; the real-time stream follows the primary.
        Sessions().SetMarketDefault(kKindDomestic, chosen);
        if (data) Sessions().SetRole(AgentRole::kData, data);
        Sessions().SetRole(AgentRole::kPrimary, chosen);
        // The pick holds: a slot that failed is tried again (a pick that logged nobody in puts
        // the former market back instead).
        for (const CStockAgentBase* agent : failed) RetrySlotLogin(*agent);
      }
    } else if (m_engine.Options().overseas.broker_id[0] != 0) {
      if (m_engine.Window())
        m_engine.Window()->ShowWaitingPopup(true, L"해외주식 토큰 발급.\r\n잠시만 기다려 주세요\n",
                                            L"해외주식 로그인중", 3000);
      // A slot without keys of its own logs in with the account the user signed in with, kept
      // from the log-in (whichever agent stands in front after earlier picks or failures), and
      // only at that account's broker: no other account's or broker's key goes out.
      const std::shared_ptr<const LoginCredentials_s> login = Sessions().LoginCredentials();
      auto& ovs = m_engine.Options().overseas;
      const std::wstring name = SlotText(ovs.name[0]);
      uint8_t instance = 0;
      CStockAgentBase* agent =
          GetStockAgent(kKindOverseas, ovs.broker_id[0], ovs.instance[0], &instance, name.c_str());
      if (agent) {
        // The next switch makes the agent under the same key (its holdings are filed under it).
        setSlot(ovs.instance[0], instance);
        Sessions().SetRole(AgentRole::kCurrentLogin, agent);
        const std::wstring account = SlotText(ovs.account[0]);
        const std::wstring key = SlotText(ovs.app_key[0]);
        const std::wstring secret = SlotText(ovs.app_secret[0]);
        const bool ownKeys = !key.empty() && !secret.empty();
        // The broker the keys would go to is the agent's: a number the agents do not know makes
        // a DB agent.
        const bool signedInKeys =
            !login->key.empty() && !login->secret.empty() && login->brokerId == agent->m_brokerId;
        int result = 0;
        if (ownKeys)
          result = agent->Login(curl, NullIfEmpty(account), key.c_str(), secret.c_str(), nullptr,
                                nullptr, 0);
        else if (signedInKeys)
          result = agent->Login(curl, NullIfEmpty(login->account), login->key.c_str(),
                                login->secret.c_str(), nullptr, nullptr, 0);
        else
          m_engine.LogApp(LoginLogLine(kSlotOverseas.korean, agent, 0, 0,
                                       L"이 증권사의 키가 없습니다 (로그인 계좌는 다른 증권사)"));
        setLoggedIn(ovs.logged_in[0], result);
        count = result == 1 ? 1 : 0;
        if (count == 1) {
          // The quote pass polls the market's default.
          Sessions().SetMarketDefault(kKindOverseas, agent);
          Sessions().SetRole(AgentRole::kPrimary, agent);
        }
      }
    }
    ReattachHoldings();
    // A holding whose agent was not made again (its slot emptied or its broker gone) can be
    // neither sold nor read again: it leaves the screen rather than stay there as if traded.
    if (m_engine.AccountPass().DropHoldingsWithoutAgent() > 0)
      m_engine.ViewSnapshots().PrepareHoldingsForWindow();
  };
  SetAgentsReplacing(true);
  if (!m_engine.Window() || !m_engine.Window()->RunNetworkStep(L"마켓 변경중...", work)) work();
  SetAgentsReplacing(false);
  // The switch's "please wait" popups end with it (the last one would stay up to its time-out,
  // over the failure's message).
  if (m_engine.Window()) m_engine.Window()->ShowWaitingPopup(false, nullptr, nullptr, 0);
  m_engine.ResumeWorkers();

  CStockAgentBase* current = Sessions().Role(AgentRole::kCurrentLogin);
  if (current && count >= 1) {
    m_engine.Quotes().SetPolling(true);
    // The stream goes on with the primary's token and list (every quote round hands it the
    // list again through the primary).
    if (market != kKindOverseas)
      m_engine.QuotePass().StartQuoteWebSockets(Sessions().Role(AgentRole::kPrimary), 1);
    m_engine.SetWorkEvent(EngineWorker::kMasterCode);
  } else {
    // The exchanges' agents went through the switch untouched and are logged in as before:
    // their coins stay polled and their rules watched, whatever became of the stock brokers.
    for (const auto& entry : Sessions().Agents())
      if (entry.second && !securities(*entry.second)) {
        m_engine.Quotes().SetPolling(true);
        break;
      }
  }
  Sessions().EndMarketSwitch();
  return count;
}

CBrokerLogins::MarketChange_s CBrokerLogins::ChangeTradingMarket(CURL* curl, uint8_t market) {
  MarketChange_s change;
  if (Sessions().MarketSwitching() || LogoutRunning()) {
    change.refused = true;
    return change;
  }
  const uint8_t former = m_engine.Options().trading_market;
  ChooseTradingMarket(market);
  change.logins = SwitchTradingMarket(curl);
  if (change.logins >= 1) {
    change.changed = true;
    return change;
  }
  // Nothing logged in for the new market: the former one is put back and logged in again.
  m_engine.LogApp(L"마켓 변경 실패: 이전 마켓으로 되돌립니다");
  ChooseTradingMarket(former);
  change.logins = SwitchTradingMarket(curl);
  return change;
}

int CBrokerLogins::RenewBrokerLogins(CURL* curl, int64_t* outSmallest, int loginSwitch,
                                     int forceSwitch) {
  const uint64_t now = m_engine.Clock().NowTick64();
  const CAgentSessions::AgentList agents = Sessions().Agents();
  if (agents.empty()) {
    if (outSmallest) *outSmallest = 0;
    return 0;
  }
  const std::map<uint32_t, CAgentSessions::TokenRetry_s> retries = Sessions().Retries();
  const int total = static_cast<int>(agents.size());
  int position = 0;
  int due = 0;
  bool anyExpiry = false;
  int64_t smallest = 0;
  for (auto& entry : agents) {
    ++position;
    CStockAgentBase* agent = entry.second;
    if (!agent) continue;
    // A failed renewal dropped the token: the agent waits for its next try, which no force
    // brings forward (so a retry never turns into a tight loop).
    const auto retry = retries.find(entry.first);
    const bool retrying = retry != retries.end();
    if (!retrying && agent->m_tokenExpiry == 0) continue;
    const int64_t remaining = retrying ? static_cast<int64_t>(retry->second.nextTry - now)
                                       : static_cast<int64_t>(agent->m_tokenExpiry - now);
    agent->m_remainingTicks = remaining;
    if (!anyExpiry || remaining < smallest) smallest = remaining;
    anyExpiry = true;
    if (remaining > kTokenDueMs && (!forceSwitch || retrying)) continue;
    ++due;
    if (!loginSwitch) continue;
    // A log-out, a pick or a log-in has begun and waits for this worker: no agent of the session
    // it ends is logged in meanwhile.
    if (LogoutRunning() || MarketSwitchRunning() || AgentsReplacing()) continue;
    // The settings may have ended the agent's tries since the list was taken (its slot was given
    // other keys): none goes out with the keys it had.
    if (retrying && Sessions().Failures(entry.first) == 0) continue;
    wchar_t line[kLogLineLen + 1];
    std::swprintf(line, kLogLineLen + 1, L"★ [%d/%d] %ls 로그인 시도 (START: %llu, REMAIN: %llu)",
                  position, total, agent->m_brokerName,
                  static_cast<unsigned long long>(agent->m_tokenExpiry),
                  static_cast<unsigned long long>(remaining));
    m_engine.LogApp(line);
    int code = 0;
    wchar_t error[kErrorTextLen] = {};
    const int result = agent->Login(curl, nullptr, nullptr, nullptr, &code, error, kErrorTextLen);
    std::swprintf(line, kLogLineLen + 1, L"★ [%d/%d] %ls 로그인 결과 : %d", position, total,
                  agent->m_brokerName, static_cast<int>(static_cast<uint8_t>(result)));
    m_engine.LogApp(line);
    if (result == 1)
      NoteTokenRenewed(entry.first, *agent, position, total, retrying);
    else
      NoteTokenRenewalFailed(entry.first, *agent, position, total, code, error, retrying);
  }
  if (outSmallest) *outSmallest = smallest;
  return due;
}

bool CBrokerLogins::LiveTokenDue() const {
  return Sessions().LiveTokenDue(m_engine.Clock().NowTick64(), kTokenDueMs);
}

void CBrokerLogins::NoteTokenRenewalFailed(uint32_t key, const CStockAgentBase& agent, int position,
                                           int total, int code, const wchar_t* error,
                                           bool retrying) {
  // Counted from the failure's end: a request that ran into its time-out has taken its time.
  const uint64_t now = m_engine.Clock().NowTick64();
  CAgentSessions::TokenRetry_s state;
  if (!retrying)
    state = Sessions().NoteRenewalFailed(key, now);
  else if (!Sessions().NoteTryFailed(key, now, &state))
    return;
  if (state.loggingIn && agent.LoginRefused()) {
    // Keys the broker said are wrong pass at no later try, whichever try this was: the slot
    // waits for the user's next log-in or pick, as after a first refusal.
    Sessions().NoteRenewed(key);
    LogSlotLine(agent, L"log-in failed: the broker refused the keys; no further tries",
                L"로그인 실패: 증권사가 키를 거부하여 다시 시도하지 않습니다");
    return;
  }
  const int failures = state.failures;
  const uint64_t delay = TokenRetryDelayMs(failures);
  const unsigned long long seconds = delay / 1000;
  const wchar_t* why = error && *error ? error : L"-";
  wchar_t line[kLogLineLen + 1];
  if (m_engine.EnglishInterface())
    std::swprintf(line, kLogLineLen + 1,
                  L"★ [%d/%d] %ls token renewal failed (%d in a row; %d/%ls): next try in %llu s",
                  position, total, agent.m_brokerName, failures, code, why, seconds);
  else
    std::swprintf(line, kLogLineLen + 1,
                  L"★ [%d/%d] %ls 토큰 갱신 실패 (연속 %d회; %d/%ls): %llu초 후 다시 시도합니다",
                  position, total, agent.m_brokerName, failures, code, why, seconds);
  m_engine.LogApp(line);
}

void CBrokerLogins::NoteTokenRenewed(uint32_t key, CStockAgentBase& agent, int position, int total,
                                     bool retrying) {
  const int failures = Sessions().NoteRenewed(key);
  if (retrying && failures == 0) {
    // The settings ended the tries while this one was out: the token of the keys the user
    // replaced goes back to the broker and is used no more; the slot logs in with its new keys
    // at the next log-in or pick.
    agent.Logout();
    agent.DropToken();
    return;
  }
  if (failures > 0) {
    wchar_t line[kLogLineLen + 1];
    if (m_engine.EnglishInterface())
      std::swprintf(line, kLogLineLen + 1, L"★ [%d/%d] %ls token renewed after %d failed tries",
                    position, total, agent.m_brokerName, failures);
    else
      std::swprintf(line, kLogLineLen + 1, L"★ [%d/%d] %ls 토큰 갱신 성공 (실패 %d회 후)",
                    position, total, agent.m_brokerName, failures);
    m_engine.LogApp(line);
    TakeUpRetriedSlot(agent);
  }
  m_engine.RenewQuoteStreamToken(agent);
}

void CBrokerLogins::RetrySlotLogin(const CStockAgentBase& agent) {
  // Keys the broker said are wrong pass at no later try: the slot waits for the user's next
  // log-in or pick (its failure line names the broker's code). Each try would stop the quote
  // polls meanwhile.
  if (agent.LoginRefused()) return;
  // Counted from the failure's end, as a failed renewal is. Until a try passes the agent holds
  // no account: another agent of its account reads what it would.
  const int failures =
      Sessions().NoteLoginFailed(agent.m_key, m_engine.Clock().NowTick64()).failures;
  const unsigned long long seconds = TokenRetryDelayMs(failures) / 1000;
  LogSlotLine(agent, (L"log-in failed: next try in " + std::to_wstring(seconds) + L" s").c_str(),
              (L"로그인 실패: " + std::to_wstring(seconds) + L"초 후 다시 시도합니다").c_str());
}

void CBrokerLogins::LogSlotLine(const CStockAgentBase& agent, const wchar_t* english,
                                const wchar_t* korean) {
  const SlotGroup& group =
      KeyMarketKind(agent.m_key) == kKindOverseas ? kSlotOverseas : kSlotDomestic;
  wchar_t line[kLogLineLen + 1];
  if (m_engine.EnglishInterface())
    std::swprintf(line, kLogLineLen + 1, L"[%ls] %ls %ls", group.english, agent.m_brokerName,
                  english);
  else
    std::swprintf(line, kLogLineLen + 1, L"[%ls] %ls %ls", group.korean, agent.m_brokerName,
                  korean);
  m_engine.LogApp(line);
}

std::vector<uint32_t> CBrokerLogins::AgentsOfRekeyedSlots(const stock_option_s& before,
                                                          const stock_option_s& after) {
  std::vector<uint32_t> keys;
  const auto visit = [&](uint8_t kind, const auto& was, const auto& now, int slots) {
    for (int i = 0; i < slots; ++i) {
      if (was.broker_id[i] == 0 || was.instance[i] == 0) continue;
      if (was.broker_id[i] != now.broker_id[i] ||
          SlotText(was.app_key[i]) != SlotText(now.app_key[i]) ||
          SlotText(was.app_secret[i]) != SlotText(now.app_secret[i]))
        keys.push_back(CAgentSessions::MakeKey(kind, was.broker_id[i], was.instance[i]));
    }
  };
  visit(kKindDomestic, before.domestic, after.domestic, kDomesticBrokerSlots);
  visit(kKindOverseas, before.overseas, after.overseas, kOverseasBrokerSlots);
  return keys;
}

void CBrokerLogins::EndTriesOfRekeyedSlots(const std::vector<uint32_t>& agentKeys) {
  for (const uint32_t key : agentKeys) {
    if (Sessions().NoteRenewed(key) == 0) continue;
    if (const CStockAgentBase* agent = Sessions().Find(key))
      LogSlotLine(*agent,
                  L"log-in tries end: the slot's keys changed (it logs in with them at the next "
                  L"log-in or market pick)",
                  L"로그인 재시도를 멈춥니다: 슬롯의 키가 바뀌었습니다 (다음 로그인이나 마켓 "
                  L"변경 때 새 키로 로그인합니다)");
  }
}

void CBrokerLogins::TakeUpRetriedSlot(CStockAgentBase& agent) {
  // The slot is the one of the agent's key: its market, broker number and instance.
  const uint8_t kind = KeyMarketKind(agent.m_key);
  const auto brokerId = static_cast<uint8_t>((agent.m_key >> 8) & 0xFF);
  const auto instance = static_cast<uint8_t>(agent.m_key & 0xFF);
  if (kind != kKindDomestic && kind != kKindOverseas) return;
  bool marked = false;
  bool dataBroker = false;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    const auto mark = [&](auto& group) {
      for (size_t i = 0; i < sizeof group.broker_id; ++i)
        if (group.broker_id[i] == brokerId && group.instance[i] == instance &&
            !group.logged_in[i]) {
          group.logged_in[i] = 1;
          marked = true;
        }
    };
    stock_option_s& options = m_engine.Options();
    if (kind == kKindOverseas)
      mark(options.overseas);
    else
      mark(options.domestic);
    dataBroker = agent.m_brokerId == options.data_broker;
  }
  // A renewal of a slot that had logged in changes nothing more.
  if (!marked) return;
  // The roles the slot's log-in would have taken, where no agent holds them yet.
  if (kind == kKindOverseas) {
    Sessions().SetRoleIfEmpty(AgentRole::kFirstOverseas, &agent);
    Sessions().SetRoleIfEmpty(AgentRole::kOverseas, &agent);
  } else {
    Sessions().SetRoleIfEmpty(AgentRole::kDefaultDomestic, &agent);
    if (dataBroker) Sessions().SetRoleIfEmpty(AgentRole::kData, &agent);
  }
}

int CBrokerLogins::LogoutUser(CURL*, int ask) {
  // Workers use the agents and the data freed below: they end first. One log-out at a time
  // (its request runs while the window turns its events); one left waiting for a worker is
  // taken up by the next call.
  const bool waiting = m_logoutWaiting.exchange(false);
  if (waiting && m_engine.WorkersOut()) {
    m_logoutWaiting.store(true);
    return kLogoutWaiting;
  }
  if (!waiting && !Sessions().BeginLogout()) return 0;
  CStockAgentBase* primary = Sessions().Role(AgentRole::kPrimary);
  bool suspended = false;
  // The workers are stopped off the window thread, so one waiting for the window (a message
  // box, a call it runs there) can end; the broker's log-out goes out only once no worker can
  // be inside the agent. The tick keeps off the agents meanwhile, and nothing frees them before
  // the step has returned.
  const auto stop = [this, primary, &suspended] {
    suspended = m_engine.SuspendWorkers();
    if (suspended && primary) primary->Logout();
  };
  SetAgentsReplacing(true);
  if (!m_engine.Window() || !m_engine.Window()->RunNetworkStep(L"로그아웃중...", stop)) stop();
  SetAgentsReplacing(false);
  if (!suspended) {
    // A worker is still out: the user's session, the agents and the data stay as they are
    // until it has ended; the user sees the wait.
    m_logoutWaiting.store(true);
    if (!waiting) {
      m_engine.LogApp(L"로그아웃: 작업 스레드가 끝나지 않아 끝날 때까지 기다립니다");
      if (m_engine.Window())
        m_engine.Window()->ShowWaitingPopup(true, kLogoutWaitText, L"로그아웃", 0);
    }
    return kLogoutWaiting;
  }
  if (waiting && m_engine.Window()) m_engine.Window()->ShowWaitingPopup(false, nullptr, nullptr, 0);
  {
    // The workers see the user without the tokens from here on; the host's record is the
    // window side's own.
    EngineUser_s loggedOut = *m_engine.Clock().User();
    std::memset(loggedOut.login.szToken, 0, sizeof loggedOut.login.szToken);
    loggedOut.login.nTokenValue = 0;
    std::memset(loggedOut.login.szToken2, 0, sizeof loggedOut.login.szToken2);
    loggedOut.login.nToken2Value = 0;
    m_engine.Clock().PublishUser(std::move(loggedOut));
  }
  if (m_engine.Window()) m_engine.Window()->ClearViewAfterLogout();
  m_engine.ChartPass().Clear();
  m_engine.FreeStockData();
  // The broker slots the log-in filled hold what they are stored as again: the next log-in of
  // the run signs in no account of the user who left, unless that user kept it.
  m_engine.Config().RestoreLoginSlots();
  m_engine.ResumeWorkers();
  Sessions().EndLogout();

  if (Sessions().AutoLoginOn() && ask != 0 && m_engine.Window() &&
      m_engine.Window()->ShowMessageBox(
          L"로그아웃 되었지만, 자동로그인 정보는 보존되어 있습니다.\n\n자동로그인 정보를 "
          L"지울까요?\n(공용PC에서는 꼭 지우시길 권장합니다)",
          L"QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // The account passwords kept for the next runs go with the stored login: on a shared PC
    // the next start must not find them. The login's forget comes last: it ends with the
    // checkpoint that takes the earlier sealed forms out of the files.
    const bool passwordsForgotten = m_engine.AccountPass().KeepAccountPasswords(false) == 1;
    if (!m_engine.Window()->ForgetAutoLogin())
      m_engine.Window()->ShowMessageBox(L"저장된 자동로그인 정보를 지우지 못했습니다.", L"ERROR",
                                        MB_OK | MB_ICONERROR);
    if (!passwordsForgotten)
      m_engine.Window()->ShowMessageBox(L"저장된 계좌 비밀번호를 지우지 못했습니다.", L"ERROR",
                                        MB_OK | MB_ICONERROR);
    // The forgotten key leaves the running configuration too.
    m_engine.Config().RestoreLoginSlots();
  }
  return 0;
}

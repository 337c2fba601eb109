// Whose keys each broker slot logs in with, and whose shares its sales sell, through a sign-in,
// the picks of the market combo and the passes that follow: the real ChangeTradingMarket, slot
// log-ins, balance, quote and sell passes, against recording DB and Korea Investment brokers
// that issue one token per account.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "shared/LoginInfo.h"
#include "tests/peers/HangukBrokerPeer.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"
#include "tests/plugin/engine/ScriptedEngine.h"
#include "tests/plugin/engine/SignedInAgent.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;
using orv::test::HangukBrokerPeer;
using orv::test::RecordedRequest;

// One broker account: its number, keys and the token its broker issues for them.
struct Account {
  const char* name;
  const wchar_t* number;
  const char* key;
  const char* secret;
  const char* token;
  double apple;  // the AAPL shares its overseas balance lists
};

// A, the account the user signs in with, and the DB peer's first account.
const Account kA{"A", L"11112222", "key", "secret", "peer-token-1", 2};
const Account kB{"B", L"33334444", "key-b", "secret-b", "token-b", 3};
const Account kC{"C", L"55556666", "key-c", "secret-c", "token-c", 4};
const Account kK{"K", L"77778888", "key-k", "secret-k", "token-k", 5};
// A's second key pair, and B's and C's re-issued keys: the tokens issued to them are answered as
// A's, B's and C's.
const Account kA2{"A", L"11112222", "key-a2", "secret-a2", "token-a2", 10};
const Account kB2{"B", L"33334444", "key-b2", "secret-b2", "token-b2", 6};
const Account kC2{"C", L"55556666", "key-c2", "secret-c2", "token-c2", 4};

DbHoldingRow AppleRow(double quantity, double price) {
  DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = quantity;
  apple.avgPrice = price;
  apple.nowPrice = price;
  return apple;
}

// What the user set up for one sign-in: A is always the log-in, in the first domestic slot.
enum class SecondSlot {
  kNone,         // no further domestic slot
  kSameBroker,   // B, a further DB account with keys of its own
  kOtherBroker,  // K, a Korea Investment account with keys of its own
};
struct Layout {
  SecondSlot second = SecondSlot::kNone;
  bool overseasKeys = false;  // the overseas slot (DB) holds C's keys; else none of its own
};

template <size_t N>
void SetText(wchar_t (&field)[N], const wchar_t* text) {
  std::wcsncpy(field, text, N - 1);
}

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// The user at 22:30 with foreign trading on and the overseas auto-switch off, so the market is
// the one he picks in the combo.
class SlotKeys : public ::testing::Test {
 protected:
  SlotKeys() : clock_(5000), scoped_(clock_), hanguk_(setup_.ca), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    curl_ = curl_easy_init();
  }
  ~SlotKeys() override {
    curl_easy_cleanup(curl_);
    hanguk_.Stop();
  }

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    ASSERT_TRUE(hanguk_.Start());
    const std::string base = hanguk_.BaseUrl();
    ASSERT_NE(orv::win::WriteProfileString("Settings", "BrokerHost-14",
                                           base.substr(base.find("://") + 3)),
              0);
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    DbBrokerPeer& db = setup_.peer;
    db.AcceptCredentials(kA.key, kA.secret);
    db.SetToken(kA.token);
    db.SetDomesticBalance({}, {});
    db.SetOverseasBalance({}, {AppleRow(kA.apple, 100)});
    db.SetDeposit({1000000, 900000, 0, 950000});
    for (const Account* further : {&kB, &kC})
      db.AddAccount(further->key, further->secret, further->token, {},
                    {AppleRow(further->apple, 100)});
    hanguk_.AcceptCredentials(kK.key, kK.secret);
    hanguk_.SetToken(kK.token);
    hanguk_.SetDomesticBalance({}, {});
    hanguk_.SetOverseasBalance({}, {AppleRow(kK.apple, 100)});
    hanguk_.SetDeposit({500000, 500000, 0, 500000});
    Quote(100);

    stock_option_s& options = engine_.Options();
    options.overseas_on = 1;
    options.exchange_rate = 1300;
    options.min_order_gap_ms = 20000;
    engine_.Clock().TimerState().overseasAutoSwitch = 0;
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
  }

  void Quote(double apple) {
    const std::vector<orv::test::DbQuote> quotes{
        {"AAPL", "애플", apple, 100, 100, apple, 100, apple - 100, apple - 100}};
    setup_.peer.SetQuotes(quotes);
    hanguk_.SetQuotes(quotes);
  }

  // The slots of the layout, as the settings hold them before the sign-in.
  void FillSlots(const Layout& layout) {
    stock_option_s& options = engine_.Options();
    auto& dom = options.domestic;
    const auto fill = [](auto& group, int i, uint8_t broker, const Account& account) {
      group.broker_id[i] = broker;
      SetText(group.account[i], account.number);
      SetText(group.name[i], Wide(account.name).c_str());
      SetText(group.app_key[i], Wide(account.key).c_str());
      SetText(group.app_secret[i], Wide(account.secret).c_str());
    };
    if (layout.second == SecondSlot::kSameBroker) fill(dom, 1, kDbBrokerId, kB);
    if (layout.second == SecondSlot::kOtherBroker) fill(dom, 1, kHangukBrokerId, kK);
    // The default-domestic-broker option names the second slot's broker.
    options.default_domestic_broker =
        layout.second == SecondSlot::kOtherBroker ? kHangukBrokerId : kDbBrokerId;
    auto& ovs = options.overseas;
    ovs.broker_id[0] = kDbBrokerId;
    SetText(ovs.name[0], L"해외");
    if (layout.overseasKeys) fill(ovs, 0, kDbBrokerId, kC);
  }

  // The user signs in with A as the host's log-in does: its agent logs in and becomes the
  // primary, its account fills the first domestic slot, and the further slots log in.
  void SignIn(const std::function<void()>& beforeFurtherSlots = nullptr) {
    CStockAgentBase* agent = engine_.BrokerLogins().UserLoginAgent(1, kDbBrokerId);
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->Login(curl_, kA.number, Wide(kA.key).c_str(), Wide(kA.secret).c_str(), nullptr,
                           nullptr, 0),
              1);
    orv::test::TakeSignedInAgent(engine_, *agent, kA.number, Wide(kA.key), Wide(kA.secret));
    if (beforeFurtherSlots) beforeFurtherSlots();
    engine_.BrokerLogins().LoginBrokerAgents(curl_, 1);
    engine_.BrokerLogins().TakeLoginMarket();
    Passes(1);
  }

  // The user picks `market` in the combo; the passes of two seconds follow.
  void Pick(uint8_t market) {
    engine_.BrokerLogins().ChangeTradingMarket(curl_, market);
    Passes(2);
  }

  // `seconds` of the program's passes, one a second: the tick, the account step, the quote
  // pass of the current market and the sell pass.
  void Passes(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      clock_.Advance(1000);
      engine_.OnTradingTick();
      int changes = 0;
      engine_.AccountStep(curl_, 0, &changes);
      engine_.RunQuotePass(curl_, engine_.Clock().CurrentMarket());
      engine_.RunSellPass(curl_);
    }
  }

  // The AAPL rows: (agent key, shares).
  std::vector<std::pair<uint32_t, double>> AppleRows() {
    std::vector<std::pair<uint32_t, double>> rows;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings())
      if (std::wstring(entry.first->code) == L"AAPL" && entry.first->quantity > 0)
        rows.emplace_back(static_cast<uint32_t>(entry.first->account_no), entry.first->quantity);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The user ticks the AAPL row of the agent under `agentKey` with a stop-loss of -5 %.
  void TickApple(uint32_t agentKey) {
    const HoldingKey_s key{static_cast<int32_t>(agentKey), L"AAPL", 1};
    ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, -5, 2213).applied);
    ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
  }

  // The app key of every token request from request `from` on.
  static std::vector<std::string> TokenKeys(const std::vector<RecordedRequest>& requests,
                                            size_t from, const std::string& tokenPath) {
    std::vector<std::string> keys;
    for (size_t i = from; i < requests.size(); ++i)
      if (requests[i].path == tokenPath) keys.push_back(requests[i].Param("appkey"));
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // Every request but a token request carries a token its broker issued for one of `issued`.
  static void ExpectIssuedTokens(const char* broker, const std::vector<RecordedRequest>& requests,
                                 const std::string& tokenPath,
                                 const std::vector<const Account*>& issued) {
    for (const RecordedRequest& request : requests) {
      if (request.path == tokenPath) continue;
      const std::string authorization = request.Header("Authorization");
      const bool known = std::any_of(issued.begin(), issued.end(), [&](const Account* account) {
        return authorization == std::string("Bearer ") + account->token;
      });
      EXPECT_TRUE(known) << broker << " " << request.path << " carried \"" << authorization << "\"";
    }
  }

  // The overseas sales of AAPL the DB broker received: (the account whose token sent it, of the
  // `known` accounts' key pairs, shares).
  std::vector<std::pair<std::string, double>> AppleSales(
      std::initializer_list<const Account*> known = {&kA, &kB, &kC}) {
    std::vector<std::pair<std::string, double>> sales;
    const std::string field = "\"AstkOrdQty\":";
    for (const RecordedRequest& order : setup_.peer.OrderRequests()) {
      if (order.path != DbBrokerPeer::kOverseasOrderPath ||
          order.body.find("\"AAPL\"") == std::string::npos)
        continue;
      std::string account = "?";
      for (const Account* pair : known)
        if (order.Header("Authorization") == std::string("Bearer ") + pair->token)
          account = pair->name;
      const size_t at = order.body.find(field);
      sales.emplace_back(account,
                         at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()]));
    }
    return sales;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  HangukBrokerPeer hanguk_;
  FakeEngineWindow window_;
  ScriptedEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
};

// A DB log-in (A); a Korea Investment account (K) with keys of its own in the second domestic
// slot, named by the default-domestic-broker option; the overseas slot names DB and has no keys.
// Picks of US, KR and US: after KR the Korea Investment agent stands in front, and still the
// overseas slot's second log-in carries A's keys, and the US pick holds.
TEST_F(SlotKeys, AKeylessOverseasSlotLogsInWithTheSignedInKeysWhoeverStandsInFront) {
  FillSlots({SecondSlot::kOtherBroker, false});
  SignIn();
  for (const uint8_t market : {uint8_t{2}, uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(market == 2 ? "US picked" : "KR picked");
    const size_t from = setup_.peer.Requests().size();
    ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(curl_, market).changed);
    const CStockAgentBase* front = engine_.BrokerLogins().AgentRoles().primary;
    ASSERT_NE(front, nullptr);
    if (market == 1) {
      EXPECT_EQ(front->m_brokerId, kHangukBrokerId) << "the default domestic broker in front";
      EXPECT_EQ(TokenKeys(setup_.peer.Requests(), from, DbBrokerPeer::kTokenPath),
                std::vector<std::string>{kA.key});
    } else {
      EXPECT_EQ(front->m_marketKind, kMarketOverseas);
      EXPECT_EQ(TokenKeys(setup_.peer.Requests(), from, DbBrokerPeer::kTokenPath),
                std::vector<std::string>{kA.key})
          << "the overseas slot logs in with the signed-in account's keys";
    }
    Passes(2);
  }
  EXPECT_EQ(AppleRows().size(), 2u) << "A's shares under US, K's read under KR";
  for (const RecordedRequest& request : hanguk_.Requests())
    EXPECT_TRUE(request.Param("appkey").empty() || request.Param("appkey") == kK.key)
        << request.path;
}

// The log-in's own slot's token request fails once (a server error) at the pick of KR, and the
// further DB account B logs in and stands in front: the next pick of US still logs the keyless
// overseas slot in with A's keys, never B's.
TEST_F(SlotKeys, TheSignedInKeysStayTheLogInsWhenItsOwnSlotFailedAndAnotherLoggedIn) {
  FillSlots({SecondSlot::kSameBroker, false});
  SignIn();
  Pick(2);
  setup_.peer.QueueTokenFaults({DbBrokerPeer::OrderFault::kServerError});
  ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(curl_, 1).changed);
  const CStockAgentBase* front = engine_.BrokerLogins().AgentRoles().primary;
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->AccountNumber(), "33334444") << "B stands in front";
  Passes(2);
  const size_t from = setup_.peer.Requests().size();
  ASSERT_TRUE(engine_.BrokerLogins().ChangeTradingMarket(curl_, 2).changed);
  EXPECT_EQ(TokenKeys(setup_.peer.Requests(), from, DbBrokerPeer::kTokenPath),
            std::vector<std::string>{kA.key});
}

// An overseas slot without keys naming another broker than the signed-in account's: nothing goes
// to that broker with the DB account's keys; the pick of US logs nobody in and KR stays.
TEST_F(SlotKeys, AKeylessSlotOfAnotherBrokerSendsNoOtherBrokersKeys) {
  FillSlots({SecondSlot::kNone, false});
  engine_.Options().overseas.broker_id[0] = kHangukBrokerId;
  SignIn();
  const CBrokerLogins::MarketChange_s change = engine_.BrokerLogins().ChangeTradingMarket(curl_, 2);
  EXPECT_FALSE(change.changed);
  EXPECT_EQ(engine_.Options().trading_market, 1);
  EXPECT_TRUE(hanguk_.RequestsTo(HangukBrokerPeer::kTokenPath).empty())
      << "A's DB keys went to the Korea Investment broker";
}

// One row of the class: a layout, the order of the picks, and the step whose first token request
// to the DB broker fails with a server error: 0 the further slots' log-ins at the sign-in, 1 to 3
// the picks; -1 none.
struct ClassRow {
  Layout layout;
  std::vector<uint8_t> picks;
  int failingStep;
};

std::string RowName(const ClassRow& row) {
  std::string name = row.layout.second == SecondSlot::kNone         ? "A"
                     : row.layout.second == SecondSlot::kSameBroker ? "AB"
                                                                    : "AK";
  name += row.layout.overseasKeys ? "_UsC_" : "_UsKeyless_";
  for (uint8_t market : row.picks) name += market == 2 ? "Us" : "Kr";
  name += row.failingStep < 0 ? "_NoFailure" : "_FailsAt" + std::to_string(row.failingStep);
  return name;
}

void PrintTo(const ClassRow& row, std::ostream* out) { *out << RowName(row); }

std::vector<ClassRow> ClassRows() {
  std::vector<ClassRow> rows;
  for (const SecondSlot second :
       {SecondSlot::kNone, SecondSlot::kSameBroker, SecondSlot::kOtherBroker})
    for (const bool overseasKeys : {false, true})
      for (const std::vector<uint8_t>& picks :
           {std::vector<uint8_t>{2, 1, 2}, std::vector<uint8_t>{1, 2, 1}})
        for (int failing = -1; failing <= 3; ++failing) {
          // The sign-in's further slots send a DB token request only with B or the overseas
          // slot's own keys.
          if (failing == 0 && second != SecondSlot::kSameBroker && !overseasKeys) continue;
          rows.push_back({{second, overseasKeys}, picks, failing});
        }
  return rows;
}

class SlotKeysClass : public SlotKeys, public ::testing::WithParamInterface<ClassRow> {};

// For every row: each token request carries the keys of the slots that log in at that step (a
// keyless overseas slot's are the signed-in account's) and, when a pick logs nobody in, those of
// the market put back; every other request carries a token its broker issued for one of the
// accounts (none goes out without one); the only sale is of the AAPL shares the user ticked under
// US, from the account they were ticked in, and it goes out once.
TEST_P(SlotKeysClass, EachRequestCarriesItsSlotsKeysAndEachSaleTheTickedShares) {
  const ClassRow& row = GetParam();
  const Layout& layout = row.layout;
  FillSlots(layout);
  const bool sameBroker = layout.second == SecondSlot::kSameBroker;
  const bool otherBroker = layout.second == SecondSlot::kOtherBroker;
  const Account& overseasAccount = layout.overseasKeys ? kC : kA;
  // The keys each step logs in with, at each broker.
  struct Keys {
    std::vector<std::string> db, hanguk;
  };
  const auto sorted = [](std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  Keys domestic{{kA.key}, {}};
  if (sameBroker) domestic.db.push_back(kB.key);
  if (otherBroker) domestic.hanguk.push_back(kK.key);
  const Keys overseas{{overseasAccount.key}, {}};
  Keys further{{}, {}};
  if (sameBroker) further.db.push_back(kB.key);
  if (layout.overseasKeys) further.db.push_back(kC.key);
  if (otherBroker) further.hanguk.push_back(kK.key);

  size_t dbFrom = 0, hangukFrom = 0;
  const auto expectKeys = [&](const char* step, Keys expected) {
    SCOPED_TRACE(step);
    EXPECT_EQ(TokenKeys(setup_.peer.Requests(), dbFrom, DbBrokerPeer::kTokenPath),
              sorted(expected.db));
    EXPECT_EQ(TokenKeys(hanguk_.Requests(), hangukFrom, HangukBrokerPeer::kTokenPath),
              sorted(expected.hanguk));
  };
  const auto mark = [&] {
    dbFrom = setup_.peer.Requests().size();
    hangukFrom = hanguk_.Requests().size();
  };
  const auto failHere = [&](int step) {
    if (row.failingStep == step)
      setup_.peer.QueueTokenFaults({DbBrokerPeer::OrderFault::kServerError});
  };

  SignIn([&] {
    mark();
    failHere(0);
  });
  expectKeys("the sign-in's further slots", further);

  uint8_t current = 1;
  bool lastPickHeld = false;
  const Account* ticked = nullptr;
  for (size_t i = 0; i < row.picks.size(); ++i) {
    const uint8_t market = row.picks[i];
    const std::string step =
        std::string("pick ") + std::to_string(i + 1) + (market == 2 ? " of US" : " of KR");
    mark();
    failHere(static_cast<int>(i) + 1);
    const Keys& picked = market == 2 ? overseas : domestic;
    // A pick whose one log-in failed puts the former market back and logs it in again.
    const bool fails =
        row.failingStep == static_cast<int>(i) + 1 && picked.db.size() + picked.hanguk.size() == 1;
    Keys expected = picked;
    if (fails) {
      const Keys& former = current == 2 ? overseas : domestic;
      expected.db.insert(expected.db.end(), former.db.begin(), former.db.end());
      expected.hanguk.insert(expected.hanguk.end(), former.hanguk.begin(), former.hanguk.end());
    }
    Pick(market);
    expectKeys(step.c_str(), expected);
    ASSERT_EQ(engine_.Options().trading_market, fails ? current : market) << step;
    if (!fails) current = market;
    lastPickHeld = !fails;
    if (!ticked && current == 2) {
      // The user ticks the overseas slot's AAPL row, its account's shares.
      const uint32_t key =
          CAgentSessions::MakeKey(2, kDbBrokerId, engine_.Options().overseas.instance[0]);
      const auto rows = AppleRows();
      ASSERT_TRUE(std::count(rows.begin(), rows.end(), std::make_pair(key, overseasAccount.apple)))
          << step << ": no AAPL row of " << overseasAccount.name;
      TickApple(key);
      ticked = &overseasAccount;
    }
  }

  // AAPL falls to $94, below every row's -5 %.
  Quote(94);
  setup_.peer.SetOverseasBalance({}, {[] {
                                   DbHoldingRow apple = AppleRow(kA.apple, 100);
                                   apple.nowPrice = 94;
                                   return apple;
                                 }()});
  Passes(5);

  ExpectIssuedTokens("DB", setup_.peer.Requests(), DbBrokerPeer::kTokenPath, {&kA, &kB, &kC});
  ExpectIssuedTokens("Korea Investment", hanguk_.Requests(), HangukBrokerPeer::kTokenPath, {&kK});
  const auto sales = AppleSales();
  if (!ticked) {
    EXPECT_TRUE(sales.empty()) << "nothing was ticked";
  } else {
    for (const auto& sale : sales)
      EXPECT_EQ(sale, std::make_pair(std::string(ticked->name), ticked->apple))
          << "a sale of shares nobody ticked";
    EXPECT_LE(sales.size(), 1u) << "a sale went out twice";
    if (current == 2 && lastPickHeld) {
      EXPECT_EQ(sales.size(), 1u) << "the stop-loss never sold";
    }
  }
  EXPECT_TRUE(hanguk_.OrderRequests().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, SlotKeysClass, ::testing::ValuesIn(ClassRows()),
                         [](const ::testing::TestParamInfo<ClassRow>& info) {
                           return RowName(info.param);
                         });

// What the user set on one account's row of one stock: ticked with this stop-loss.
struct RowSetting {
  const Account* account;
  const wchar_t* code;
  double stopLoss;
};

// One listed row: its code, its shares (each account holds its own number of each stock, so the
// shares tell whose row it is), its tick and its stop-loss.
struct ListedRow {
  std::wstring code;
  double quantity;
  bool ticked;
  double stopLoss;
  uint32_t agentKey;
};

// The same user at 10:00 on a Monday (the domestic market open), whose accounts also hold
// Samsung (005930) at 10,000 won: A 5 shares, B 7, C 9. The settings dialog saves a slot as it
// saves every edit: the configuration in force with the user's change, put into force whole.
class AccountIdentity : public SlotKeys {
 protected:
  static constexpr double kSamsungA = 5;
  static constexpr double kSamsungB = 7;
  static constexpr double kSamsungC = 9;

  void SetUp() override {
    SlotKeys::SetUp();
    if (HasFatalFailure()) return;
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 10, 0, 0, 0});
    DbBrokerPeer& db = setup_.peer;
    db.SetDomesticBalance({}, {SamsungRow(kSamsungA)});
    db.AddAccount(kB.key, kB.secret, kB.token, {SamsungRow(kSamsungB)}, {AppleRow(kB.apple, 100)});
    db.AddAccount(kC.key, kC.secret, kC.token, {SamsungRow(kSamsungC)}, {AppleRow(kC.apple, 100)});
    Prices(10000, 100);
  }

  static DbHoldingRow SamsungRow(double quantity) {
    DbHoldingRow samsung;
    samsung.code = "A005930";
    samsung.name = "삼성전자";
    samsung.balanceQty = quantity;
    samsung.avgPrice = 10000;
    samsung.nowPrice = 10000;
    return samsung;
  }

  void Prices(double samsung, double apple) {
    setup_.peer.SetQuotes({{"AAPL", "애플", apple, 100, 100, apple, 100, apple - 100, apple - 100},
                           {"005930", "삼성전자", samsung, 10000, 10000, samsung, 10000,
                            samsung - 10000, (samsung - 10000) / 100}});
  }

  // The user edits the configuration in the settings dialog and saves it.
  void SaveSettings(const std::function<void(stock_option_s&)>& edit) {
    stock_option_s edited = engine_.Config().CopyOptions();
    edit(edited);
    engine_.Config().ReplaceOptions(edited);
  }

  std::vector<ListedRow> Rows() {
    std::vector<ListedRow> rows;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      const StockTrade_s& h = *entry.first;
      if (h.quantity > 0)
        rows.push_back({h.code, h.quantity, h.auto_trade != 0, h.stop_loss_rate,
                        static_cast<uint32_t>(h.account_no)});
    }
    return rows;
  }

  // The shares of `code` each account holds at the broker.
  static double Held(const Account& account, const std::wstring& code) {
    if (code == L"AAPL") return account.apple;
    return &account == &kA ? kSamsungA : &account == &kB ? kSamsungB : kSamsungC;
  }

  // The user ticks the listed row of `account`'s `code` with `stopLoss`; false when none is
  // listed.
  bool Tick(const Account& account, const wchar_t* code, double stopLoss) {
    for (const ListedRow& row : Rows()) {
      if (row.code != code || row.quantity != Held(account, code)) continue;
      const HoldingKey_s key{static_cast<int32_t>(row.agentKey), code, 1};
      EXPECT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, stopLoss, 2213).applied);
      EXPECT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
      return true;
    }
    return false;
  }

  // Every sale the DB broker received: (the account whose token sent it, code, shares).
  struct Sale {
    std::string account;
    std::string code;
    double quantity;
    bool operator==(const Sale& o) const {
      return account == o.account && code == o.code && quantity == o.quantity;
    }
    bool operator<(const Sale& o) const {
      return std::tie(account, code, quantity) < std::tie(o.account, o.code, o.quantity);
    }
  };
  friend std::ostream& operator<<(std::ostream& out, const Sale& sale) {
    return out << sale.account << " " << sale.code << " " << sale.quantity;
  }
  std::vector<Sale> Sales() {
    std::vector<Sale> sales;
    for (const RecordedRequest& order : setup_.peer.OrderRequests()) {
      const bool overseas = order.path == DbBrokerPeer::kOverseasOrderPath;
      if (!overseas && order.path != DbBrokerPeer::kDomesticOrderPath) continue;
      std::string account = "?";
      for (const Account* known : {&kA, &kB, &kC})
        if (order.Header("Authorization") == std::string("Bearer ") + known->token)
          account = known->name;
      const std::string field = overseas ? "\"AstkOrdQty\":" : "\"OrdQty\":";
      const size_t at = order.body.find(field);
      const std::string code = order.body.find("AAPL") != std::string::npos ? "AAPL" : "005930";
      sales.push_back({account, code,
                       at == std::string::npos ? -1 : std::atof(&order.body[at + field.size()])});
    }
    std::sort(sales.begin(), sales.end());
    return sales;
  }

  bool Logged(const std::wstring& part) {
    std::lock_guard<std::mutex> lock(window_.mutex);
    return std::any_of(window_.logs.begin(), window_.logs.end(), [&](const std::wstring& line) {
      return line.find(part) != std::wstring::npos;
    });
  }
};

// B in the second domestic slot holds 7 Samsung, ticked with -5 % under KR. Under US the user
// types B's account again as "3333-4444" and saves: at the pick of KR the row is still B's,
// ticked at -5 %, and the fall to 9,400 sells B's 7 once, with B's token.
TEST_F(AccountIdentity, AnAccountTypedAgainWithAHyphenKeepsItsRowsAndItsStopLossSells) {
  FillSlots({SecondSlot::kSameBroker, false});
  SignIn();
  ASSERT_TRUE(Tick(kB, L"005930", -5));
  Pick(2);
  SaveSettings([](stock_option_s& options) { SetText(options.domestic.account[1], L"3333-4444"); });
  Pick(1);
  const auto rows = Rows();
  const auto samsungB = std::find_if(rows.begin(), rows.end(), [](const ListedRow& row) {
    return row.code == L"005930" && row.quantity == kSamsungB;
  });
  ASSERT_NE(samsungB, rows.end()) << "B's Samsung row left";
  EXPECT_TRUE(samsungB->ticked);
  EXPECT_DOUBLE_EQ(samsungB->stopLoss, -5);

  Prices(9400, 100);
  Passes(5);
  EXPECT_EQ(Sales(), (std::vector<Sale>{{"B", "005930", kSamsungB}}));
}

// The overseas slot holds B's keys and no account number: under US the user ticks B's AAPL (3
// shares) with -5 %, then clears the slot's keys (it now logs in with the signed-in A's) and
// saves. After the picks of KR and US, A's AAPL row is A's as it was, unticked: the fall to $94
// sells nothing. B's row, whose account no slot stands for any more, leaves the list with a line
// in the log naming its stock and account.
TEST_F(AccountIdentity, AKeylessOverseasSlotsNewAccountNeverTakesTheOldAccountsRowSettings) {
  FillSlots({SecondSlot::kNone, false});
  auto& ovs = engine_.Options().overseas;
  SetText(ovs.app_key[0], Wide(kB.key).c_str());
  SetText(ovs.app_secret[0], Wide(kB.secret).c_str());
  SignIn();
  Pick(2);
  ASSERT_TRUE(Tick(kB, L"AAPL", -5));
  SaveSettings([](stock_option_s& options) {
    SetText(options.overseas.app_key[0], L"");
    SetText(options.overseas.app_secret[0], L"");
  });
  Pick(1);
  Pick(2);
  for (const ListedRow& row : Rows()) {
    EXPECT_FALSE(row.code == L"AAPL" && row.quantity == kB.apple) << "B's AAPL still listed";
    EXPECT_FALSE(row.ticked) << "a row of A's took B's tick: " << row.quantity << " shares";
  }
  EXPECT_TRUE(Logged(L"▶ 잔고에서 뺌 [AAPL] 계좌 (번호 없음)")) << "B's row left without a word";

  Prices(10000, 94);
  setup_.peer.SetOverseasBalance({}, {[] {
                                   DbHoldingRow apple = AppleRow(kA.apple, 100);
                                   apple.nowPrice = 94;
                                   return apple;
                                 }()});
  Passes(5);
  EXPECT_TRUE(Sales().empty());
}

// The user clears the keys of B's slot: at the next pick no agent stands for B, and B's ticked
// row leaves the list with a line in the interface's language naming its stock and account.
TEST_F(AccountIdentity, ARowNoSlotStandsForLeavesWithALineInTheInterfacesLanguage) {
  window_.language = 1;
  FillSlots({SecondSlot::kSameBroker, false});
  SignIn();
  ASSERT_TRUE(Tick(kB, L"005930", -5));
  SaveSettings([](stock_option_s& options) {
    std::wmemset(options.domestic.app_key[1], 0, std::size(options.domestic.app_key[1]));
    std::wmemset(options.domestic.app_secret[1], 0, std::size(options.domestic.app_secret[1]));
  });
  Pick(2);
  for (const ListedRow& row : Rows())
    EXPECT_FALSE(row.code == L"005930" && row.quantity == kSamsungB) << "B's row still listed";
  EXPECT_TRUE(
      Logged(L"▶ Removed from the holdings [005930] account 33334444: no slot stands for "
             L"this account any more (7 shares; the row's settings go with it)"));
}

// The class of slot edits: one slot (the second domestic slot, B's, or the overseas slot, C's)
// is saved in the settings with its account typed as stored, with a hyphen, with blanks or
// blank, and its keys unchanged, cleared or another account's (C's in the domestic slot, B's in
// the overseas slot), around the picks of the markets.
enum class EditedSlot { kDomesticB, kOverseasC };
enum class AccountText { kAsStored, kHyphen, kBlanks, kBlank };
enum class SlotKeysEdit { kUnchanged, kCleared, kAnothers };

struct EditRow {
  EditedSlot slot;
  AccountText text;
  SlotKeysEdit keys;
  std::vector<uint8_t> picks;
};

std::string EditRowName(const EditRow& row) {
  std::string name = row.slot == EditedSlot::kDomesticB ? "DomesticB_" : "OverseasC_";
  const char* texts[] = {"AsStored_", "Hyphen_", "Blanks_", "Blank_"};
  const char* keys[] = {"KeysUnchanged_", "KeysCleared_", "AnothersKeys_"};
  name += texts[static_cast<int>(row.text)];
  name += keys[static_cast<int>(row.keys)];
  for (uint8_t market : row.picks) name += market == 2 ? "Us" : "Kr";
  return name;
}

void PrintTo(const EditRow& row, std::ostream* out) { *out << EditRowName(row); }

std::vector<EditRow> EditRows() {
  std::vector<EditRow> rows;
  for (const EditedSlot slot : {EditedSlot::kDomesticB, EditedSlot::kOverseasC})
    for (const AccountText text :
         {AccountText::kAsStored, AccountText::kHyphen, AccountText::kBlanks, AccountText::kBlank})
      for (const SlotKeysEdit keys :
           {SlotKeysEdit::kUnchanged, SlotKeysEdit::kCleared, SlotKeysEdit::kAnothers})
        for (const std::vector<uint8_t>& picks :
             {std::vector<uint8_t>{2, 1, 2}, std::vector<uint8_t>{1, 2, 1}})
          rows.push_back({slot, text, keys, picks});
  return rows;
}

class SlotEditClass : public AccountIdentity, public ::testing::WithParamInterface<EditRow> {};

// A signs in; B (the second domestic slot) and C (the overseas slot) have keys of their own. The
// user ticks A's and B's Samsung under KR and A's, B's and C's AAPL under US (A's at -30 %, B's
// AAPL at -20 %, B's Samsung and C's AAPL at -5 %), saves the row's edit after the first pick and
// makes the other picks; then Samsung falls to 9,400 and AAPL to $94. For every row: each row
// listed carries only what the user set on its own account's row; each account a slot still stands
// for keeps the rows the user set; a row no slot stands for any more leaves the list with a line in
// the log; every sale is of shares the user ticked at -5 %, from the account they were ticked in,
// with the token of the keys its slot logs in with, and none goes out twice; the ticked shares of
// an account still standing in the market picked last are sold. A slot stands for the number
// typed in it, whatever keys it is given.
TEST_P(SlotEditClass, EachAccountsRowsKeepTheirSettingsAndEachSaleIsOfTheTickedShares) {
  const EditRow& row = GetParam();
  FillSlots({SecondSlot::kSameBroker, true});
  SignIn();
  std::map<std::pair<const Account*, std::wstring>, double> set;
  const auto tick = [&](const Account& account, const wchar_t* code, double stopLoss) {
    if (Tick(account, code, stopLoss)) set[{&account, code}] = stopLoss;
  };
  tick(kA, L"005930", -30);
  tick(kB, L"005930", -5);
  ASSERT_EQ(set.size(), 2u) << "A's and B's Samsung listed after the sign-in";

  const bool domestic = row.slot == EditedSlot::kDomesticB;
  const Account& owner = domestic ? kB : kC;
  const Account& another = domestic ? kC : kB;
  const auto edit = [&](stock_option_s& options) {
    auto apply = [&](auto& group, int i) {
      const std::wstring stored = owner.number;
      const std::wstring texts[] = {stored, stored.substr(0, 4) + L"-" + stored.substr(4),
                                    L" " + stored.substr(0, 4) + L" " + stored.substr(4) + L" ",
                                    L""};
      SetText(group.account[i], texts[static_cast<int>(row.text)].c_str());
      std::wmemset(group.account[i] + texts[static_cast<int>(row.text)].size(), 0,
                   std::size(group.account[i]) - texts[static_cast<int>(row.text)].size());
      if (row.keys == SlotKeysEdit::kUnchanged) return;
      const Account* keys = row.keys == SlotKeysEdit::kAnothers ? &another : nullptr;
      std::wmemset(group.app_key[i], 0, std::size(group.app_key[i]));
      std::wmemset(group.app_secret[i], 0, std::size(group.app_secret[i]));
      if (keys) {
        SetText(group.app_key[i], Wide(keys->key).c_str());
        SetText(group.app_secret[i], Wide(keys->secret).c_str());
      }
    };
    if (domestic)
      apply(options.domestic, 1);
    else
      apply(options.overseas, 0);
  };

  bool usTicked = false;
  for (size_t i = 0; i < row.picks.size(); ++i) {
    Pick(row.picks[i]);
    if (row.picks[i] == 2 && !usTicked) {
      usTicked = true;
      tick(kA, L"AAPL", -30);
      tick(kB, L"AAPL", -20);
      tick(kC, L"AAPL", -5);
    }
    if (i == 0) SaveSettings(edit);
  }
  const uint8_t last = row.picks.back();
  ASSERT_EQ(engine_.Options().trading_market, last);

  // The accounts the slots stand for now (A signed in, in the first domestic slot). A slot that
  // keeps its number stands for that account whatever keys it is given: a broker issues more than
  // one key pair for one account, and the program cannot tell another key pair of the account
  // from another account's. This broker answers the other account's keys with that account's
  // shares, so the slot's rows keep what the user set on them and show those shares.
  const bool numberKept = row.text != AccountText::kBlank && row.keys == SlotKeysEdit::kAnothers;
  const bool ownerStands = row.keys == SlotKeysEdit::kUnchanged || numberKept;
  const auto stands = [&](const Account* account) {
    return account == &kA || account != &owner || ownerStands;
  };
  const uint32_t editedKey =
      domestic ? CAgentSessions::MakeKey(1, kDbBrokerId, engine_.Options().domestic.instance[1])
               : CAgentSessions::MakeKey(2, kDbBrokerId, engine_.Options().overseas.instance[0]);
  const auto accountOf = [&](const ListedRow& listed) -> const Account* {
    if (numberKept && listed.agentKey == editedKey && listed.quantity == Held(another, listed.code))
      return &owner;
    for (const Account* account : {&kA, &kB, &kC})
      if (listed.quantity == Held(*account, listed.code)) return account;
    return nullptr;
  };
  for (const ListedRow& listed : Rows()) {
    const Account* account = accountOf(listed);
    ASSERT_NE(account, nullptr) << listed.quantity << " shares";
    const auto mine = set.find({account, listed.code});
    if (listed.ticked) {
      EXPECT_TRUE(mine != set.end() && mine->second == listed.stopLoss)
          << account->name << "'s row carries a tick at " << listed.stopLoss
          << " the user set on no row of " << account->name;
    }
  }
  for (const auto& [which, stopLoss] : set) {
    const Account* account = which.first;
    const std::string code(which.second.begin(), which.second.end());
    SCOPED_TRACE(std::string(account->name) + " " + code);
    int listed = 0, kept = 0;
    for (const ListedRow& shown : Rows())
      if (shown.code == which.second && accountOf(shown) == account) {
        ++listed;
        if (shown.ticked && shown.stopLoss == stopLoss) ++kept;
      }
    if (stands(account)) {
      EXPECT_EQ(kept, 1) << "the account's row the user set, as he set it";
    } else {
      EXPECT_EQ(listed, 0) << "a row no slot stands for";
      EXPECT_TRUE(Logged(L"▶ 잔고에서 뺌 [" + which.second + L"] 계좌 " + account->number))
          << "it left without a word";
    }
  }

  Prices(9400, 94);
  Passes(5);
  // The sale of a row set -5 % goes out under the token of the keys its slot logs in with. A row
  // whose slot was given the other account's keys under its number was sized on its account's
  // shares and shows the other's since: its sale is of at most the shares the broker lists.
  struct Allowed {
    Sale sale;
    bool upTo;
    bool Matches(const Sale& sent) const {
      return upTo ? sent.account == sale.account && sent.code == sale.code && sent.quantity > 0 &&
                        sent.quantity <= sale.quantity
                  : sent == sale;
    }
  };
  const auto saleOf = [&](const Account& account, const std::wstring& code) {
    const bool otherKeys = numberKept && &account == &owner;
    const Account& keys = otherKeys ? another : account;
    return Allowed{{keys.name, std::string(code.begin(), code.end()), Held(keys, code)}, otherKeys};
  };
  std::vector<Allowed> allowed;
  for (const auto& [which, stopLoss] : set)
    if (stopLoss == -5) allowed.push_back(saleOf(*which.first, which.second));
  const std::vector<Sale> sales = Sales();
  for (const Sale& sale : sales)
    EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                            [&](const Allowed& one) { return one.Matches(sale); }))
        << "a sale nobody set: " << sale;
  EXPECT_EQ(std::set<Sale>(sales.begin(), sales.end()).size(), sales.size()) << "a sale twice";
  const Account& seller = last == 1 ? kB : kC;
  const Allowed expected = saleOf(seller, last == 1 ? L"005930" : L"AAPL");
  if (stands(&seller) && std::any_of(allowed.begin(), allowed.end(), [&](const Allowed& one) {
        return one.sale == expected.sale;
      })) {
    EXPECT_EQ(std::count_if(sales.begin(), sales.end(),
                            [&](const Sale& sale) { return expected.Matches(sale); }),
              1)
        << "the stop-loss never sold";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, SlotEditClass, ::testing::ValuesIn(EditRows()),
                         [](const ::testing::TestParamInfo<EditRow>& info) {
                           return EditRowName(info.param);
                         });

// One account's holdings in one row each, whichever of its slots read them. The user signs in
// with A (10 AAPL) in the first domestic slot at 22:30, foreign trading on; B (6 AAPL) and C (4
// AAPL) are further accounts at the DB broker, which knows an account by the key pair its token
// was issued to: A has a second key pair (A2), B and C keys that are re-issued (B2, C2).
enum class AccountLayout {
  kOneNumberTwoKeyPairs,  // the overseas slot: A's number with A2's keys
  kOneNumberOneKeyPair,   // the overseas slot: A's number with A's keys
  kNoNumberLogInsKeys,    // the overseas slot: no number, A's keys
  kNoNumberAnothersKeys,  // B in the second domestic slot; the overseas slot: no number, B's keys
  kNoKeys,                // the overseas slot: neither; it borrows the signed-in A's
  kKeysReissued,          // the overseas slot: C; after the first pick C2's keys under C's number
  kChangedToAnothersAccount,  // B in the second domestic slot; the overseas slot: C, then B's
                              // number and keys after the first pick
  kTwoDomesticSlotsOneNumber  // A's number with A2's keys in the second domestic slot; the
                              // overseas slot: neither (it borrows the signed-in A's). A also
                              // holds Samsung at home.
};
enum class UserAction {
  kStopLossFall,    // the row ticked at -5 %; AAPL falls to $94
  kTakeProfitHalf,  // the row ticked with a 50 % sell ratio; AAPL climbs to $111, falls to $109
  kHandSale  // the row ticked at -30 %; the user sells all its shares from the row's order button
};

struct AccountRowsRow {
  AccountLayout layout;
  std::vector<uint8_t> picks;
  UserAction action;
};

std::string AccountRowsName(const AccountRowsRow& row) {
  const char* layouts[] = {"OneNumberTwoKeyPairs",
                           "OneNumberOneKeyPair",
                           "NoNumberLogInsKeys",
                           "NoNumberAnothersKeys",
                           "NoKeys",
                           "KeysReissued",
                           "ChangedToAnothersAccount",
                           "TwoDomesticSlotsOneNumber"};
  const char* actions[] = {"_StopLossFall", "_TakeProfitHalf", "_HandSale"};
  std::string name = std::string(layouts[static_cast<int>(row.layout)]) + "_";
  for (uint8_t market : row.picks) name += market == 2 ? "Us" : "Kr";
  return name + actions[static_cast<int>(row.action)];
}

void PrintTo(const AccountRowsRow& row, std::ostream* out) { *out << AccountRowsName(row); }

std::vector<AccountRowsRow> AccountRowsRows() {
  std::vector<AccountRowsRow> rows;
  for (int layout = 0; layout <= static_cast<int>(AccountLayout::kTwoDomesticSlotsOneNumber);
       ++layout)
    for (const std::vector<uint8_t>& picks :
         {std::vector<uint8_t>{2, 1, 2}, std::vector<uint8_t>{1, 2, 1}})
      for (const UserAction action :
           {UserAction::kStopLossFall, UserAction::kTakeProfitHalf, UserAction::kHandSale})
        rows.push_back({static_cast<AccountLayout>(layout), picks, action});
  return rows;
}

class AccountRows : public AccountIdentity, public ::testing::WithParamInterface<AccountRowsRow> {
 protected:
  void SetUp() override {
    AccountIdentity::SetUp();
    if (HasFatalFailure()) return;
    clock_.SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 22, 30, 0, 0});
    Quote(100);
    DbBrokerPeer& db = setup_.peer;
    db.SetDomesticBalance({}, {});
    held_ = {{"A", 10}, {"B", 6}, {"C", 4}};
    db.SetOverseasBalance({}, {AppleRow(held_["A"], 100)});
    db.AddAccount(kB.key, kB.secret, kB.token, {}, {AppleRow(held_["B"], 100)});
    db.AddAccount(kC.key, kC.secret, kC.token, {}, {AppleRow(held_["C"], 100)});
    db.AddKeyPair(kA.token, kA2.key, kA2.secret, kA2.token);
    db.AddKeyPair(kB.token, kB2.key, kB2.secret, kB2.token);
    db.AddKeyPair(kC.token, kC2.key, kC2.secret, kC2.token);
    // Each account's sales are executed at once and leave its balance.
    db.TradeOverseasSales(std::chrono::milliseconds(0),
                          [this] { return static_cast<int64_t>(clock_.NowTick()); });
    engine_.Options().min_order_gap_ms = 1000;
    // Each sale goes out whole (no split into parts).
    engine_.Options().split_sell_amount = 1000;
    engine_.Options().split_sell_amount_won = 10000000;
  }

  static void Fill(broker_slots_s<kOverseasBrokerSlots>& ovs, const wchar_t* number,
                   const Account* keys) {
    std::wmemset(ovs.account[0], 0, std::size(ovs.account[0]));
    std::wmemset(ovs.app_key[0], 0, std::size(ovs.app_key[0]));
    std::wmemset(ovs.app_secret[0], 0, std::size(ovs.app_secret[0]));
    if (number) SetText(ovs.account[0], number);
    if (keys) {
      SetText(ovs.app_key[0], Wide(keys->key).c_str());
      SetText(ovs.app_secret[0], Wide(keys->secret).c_str());
    }
  }

  // The AAPL rows listed: (shares, ticked, stop-loss, sell ratio, agent key, the account number
  // the row is filed under).
  struct AppleRow_ {
    double quantity;
    bool ticked;
    double stopLoss;
    double sellRatio;
    uint32_t agentKey;
    std::string number;
  };
  std::vector<AppleRow_> Apples() {
    std::vector<AppleRow_> rows;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      const StockTrade_s& h = *entry.first;
      if (std::wstring(h.code) == L"AAPL" && h.quantity > 0)
        rows.push_back({h.quantity, h.auto_trade != 0, h.stop_loss_rate, h.sell_ratio,
                        static_cast<uint32_t>(h.account_no), h.account_number});
    }
    return rows;
  }

  // The shares the broker lists of each account now, and each account's number.
  std::map<std::string, double> held_;
  std::map<std::string, std::string> numbers_{
      {"A", "11112222"}, {"B", "33334444"}, {"C", "55556666"}};
};

// For every row: after the picks, each account a slot stands for shows its AAPL in one row, the
// one its account holds, and the account the overseas slot stands for (X) keeps on that row what
// the user set on it under US; no row carries a setting the user made on none. Then the user's
// action sells X's shares once, through a token issued to one of X's key pairs, and none is
// refused; at the end each row shows what the broker lists. A row of an account no slot stands for
// any more leaves with the log line.
TEST_P(AccountRows, EachHoldingIsOneRowWithItsSettingsAndEachSaleGoesThroughItsAccount) {
  const AccountRowsRow& row = GetParam();
  const AccountLayout layout = row.layout;
  const bool secondB = layout == AccountLayout::kNoNumberAnothersKeys ||
                       layout == AccountLayout::kChangedToAnothersAccount;
  FillSlots({secondB ? SecondSlot::kSameBroker : SecondSlot::kNone, false});
  auto& ovs = engine_.Options().overseas;
  switch (layout) {
    case AccountLayout::kOneNumberTwoKeyPairs:
      Fill(ovs, kA.number, &kA2);
      break;
    case AccountLayout::kOneNumberOneKeyPair:
      Fill(ovs, kA.number, &kA);
      break;
    case AccountLayout::kNoNumberLogInsKeys:
      Fill(ovs, nullptr, &kA);
      break;
    case AccountLayout::kNoNumberAnothersKeys:
      Fill(ovs, nullptr, &kB);
      break;
    case AccountLayout::kNoKeys:
      Fill(ovs, nullptr, nullptr);
      break;
    case AccountLayout::kKeysReissued:
    case AccountLayout::kChangedToAnothersAccount:
      Fill(ovs, kC.number, &kC);
      break;
    case AccountLayout::kTwoDomesticSlotsOneNumber: {
      Fill(ovs, nullptr, nullptr);
      auto& dom = engine_.Options().domestic;
      dom.broker_id[1] = kDbBrokerId;
      SetText(dom.account[1], kA.number);
      SetText(dom.name[1], L"A2");
      SetText(dom.app_key[1], Wide(kA2.key).c_str());
      SetText(dom.app_secret[1], Wide(kA2.secret).c_str());
      setup_.peer.SetDomesticBalance({}, {SamsungRow(kSamsungA)});
      break;
    }
  }
  // X, the account the overseas slot stands for at the end, and the accounts slots stand for.
  std::string x = "A";
  std::set<std::string> standing{"A"};
  if (secondB) standing.insert("B");
  if (layout == AccountLayout::kNoNumberAnothersKeys ||
      layout == AccountLayout::kChangedToAnothersAccount)
    x = "B";
  if (layout == AccountLayout::kKeysReissued) {
    x = "C";
    standing.insert("C");
  }
  SignIn();

  const auto edit = [&] {
    if (layout == AccountLayout::kKeysReissued)
      SaveSettings([](stock_option_s& options) { Fill(options.overseas, kC.number, &kC2); });
    if (layout == AccountLayout::kChangedToAnothersAccount)
      SaveSettings([](stock_option_s& options) { Fill(options.overseas, kB.number, &kB); });
  };
  const UserAction action = row.action;
  const double stopLoss = action == UserAction::kStopLossFall ? -5 : -30;
  bool set = false;
  for (size_t i = 0; i < row.picks.size(); ++i) {
    SCOPED_TRACE("pick " + std::to_string(i + 1));
    Pick(row.picks[i]);
    ASSERT_EQ(engine_.Options().trading_market, row.picks[i]);
    if (row.picks[i] == 2 && !set) {
      // The user sets X's row: its shares tell it.
      const auto rows = Apples();
      const auto mine = std::find_if(rows.begin(), rows.end(), [&](const AppleRow_& listed) {
        return listed.quantity == held_[x];
      });
      ASSERT_NE(mine, rows.end()) << "no AAPL row of " << x;
      const HoldingKey_s key{static_cast<int32_t>(mine->agentKey), L"AAPL", 1};
      ASSERT_TRUE(engine_.HoldingEditor().ValidateStopLossRate(key, stopLoss, 2213).applied);
      if (action == UserAction::kTakeProfitHalf) {
        ASSERT_TRUE(engine_.HoldingEditor().SetHoldingSellRatioByKey(key, 50, nullptr));
      }
      ASSERT_TRUE(engine_.HoldingEditor().SetHoldingAutoTradeCheck(key, true).priced);
      set = true;
    }
    if (i == 0) edit();
  }
  const bool usLast = row.picks.back() == 2;

  // Each account a slot stands for: one row of the shares it holds; X's carries the settings.
  const auto expectRows = [&](const char* when, bool settings) {
    SCOPED_TRACE(when);
    std::multiset<double> expected, shown;
    for (const std::string& account : standing)
      if (held_[account] > 0) expected.insert(held_[account]);
    for (const AppleRow_& listed : Apples()) {
      shown.insert(listed.quantity);
      // Filed under its account's number, also when a slot without one read it.
      for (const auto& [account, held] : held_)
        if (standing.count(account) && held == listed.quantity) {
          EXPECT_EQ(listed.number, numbers_[account]) << account << "'s row";
        }
      const bool mine = listed.quantity == held_[x];
      if (listed.ticked) {
        EXPECT_TRUE(mine) << "a row of " << listed.quantity << " shares carries X's tick";
      }
      if (mine && settings) {
        EXPECT_TRUE(listed.ticked) << "X's row lost its tick";
        EXPECT_DOUBLE_EQ(listed.stopLoss, stopLoss);
        if (action == UserAction::kTakeProfitHalf) {
          EXPECT_DOUBLE_EQ(listed.sellRatio, 50);
        }
      }
    }
    EXPECT_EQ(shown, expected) << "the rows are not each account's holding once";
    if (layout == AccountLayout::kTwoDomesticSlotsOneNumber) {
      const std::vector<ListedRow> rows = Rows();
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                              [](const ListedRow& listed) { return listed.code == L"005930"; }),
                1)
          << "A's Samsung is not one row";
    }
  };
  expectRows("after the picks", true);
  if (layout == AccountLayout::kChangedToAnothersAccount && row.picks.front() == 2) {
    EXPECT_TRUE(Logged(L"▶ 잔고에서 뺌 [AAPL] 계좌 55556666")) << "C's row left without a word";
  }

  double sold = 0;
  switch (action) {
    case UserAction::kStopLossFall:
      Quote(94);
      Passes(6);
      sold = usLast ? held_[x] : 0;
      break;
    case UserAction::kTakeProfitHalf:
      Quote(111);
      Passes(4);
      Quote(109);
      Passes(6);
      sold = usLast ? held_[x] / 2 : 0;
      break;
    case UserAction::kHandSale: {
      const auto rows = Apples();
      const auto mine = std::find_if(rows.begin(), rows.end(), [&](const AppleRow_& listed) {
        return listed.quantity == held_[x];
      });
      ASSERT_NE(mine, rows.end());
      const HoldingKey_s key{static_cast<int32_t>(mine->agentKey), L"AAPL", 1};
      CHoldingEdits::OrderTerms_s terms;
      ASSERT_TRUE(engine_.HoldingEditor().HeldOrderTerms(key, &terms));
      UserOrder_s sale;
      sale.market = 2;
      sale.account = terms.account;
      sale.code = L"AAPL";
      sale.side = 2;
      sale.credit = terms.holdingKind;
      sale.loanDate = terms.loanDate;
      sale.quantity = mine->quantity;
      COrderSender sender(engine_);
      const UserOrderReply_s reply = sender.Place(curl_, sale);
      // X has an agent holding a token under US always, under KR when a domestic slot is X's.
      const bool reachable = usLast || x != "C";
      if (reachable) {
        EXPECT_EQ(reply.outcome, OrderOutcome::kPlaced) << WideToUtf8(reply.message);
        sold = held_[x];
      }
      Passes(4);
      break;
    }
  }
  const auto sales = AppleSales({&kA, &kA2, &kB, &kB2, &kC, &kC2});
  if (sold > 0) {
    EXPECT_EQ(sales, (std::vector<std::pair<std::string, double>>{{x, sold}}));
  } else {
    for (const auto& sale : sales) EXPECT_EQ(sale.first, x) << "a sale of another's shares";
    EXPECT_LE(sales.size(), 1u);
    for (const auto& sale : sales) sold += sale.second;
  }
  EXPECT_EQ(setup_.peer.OrdersExecuted(), setup_.peer.OrdersReceived()) << "a sale was refused";
  held_[x] -= sold;
  expectRows("after the sale", action != UserAction::kHandSale && held_[x] > 0);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, AccountRows, ::testing::ValuesIn(AccountRowsRows()),
                         [](const ::testing::TestParamInfo<AccountRowsRow>& info) {
                           return AccountRowsName(info.param);
                         });

}  // namespace

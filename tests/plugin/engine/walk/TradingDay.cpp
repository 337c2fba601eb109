/*
 * Drives one headless engine through a scripted trading day against loopback broker and
 * coin-exchange peers that every day shares. Instead of starting worker threads, it runs the
 * workers' steps by hand on the calling thread, one fake second at a time. Each user act is given
 * to Run, which changes the peers or the engine as that act would. Run then calls Judge, which
 * compares what the broker, the exchange, the shown rows and the log hold against a model of what
 * the user set (settings_, ratioBound_, keysOnly_ and the other per-account, per-stock arrays).
 * The constructor must reset the shared peers and start the program before the first Run, and the
 * first failure found is kept in violation_ and ends the walk.
 */
#include "tests/plugin/engine/walk/TradingDay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <sstream>

#include "platform/support/TextConv.h"
#include "platform/win/Registry.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/window/ViewSnapshots.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/EngineTestSupport.h"
#include "tests/plugin/engine/SignedInAgent.h"

namespace orv::walk {
namespace {

using Broker = orv::test::TradingDbBrokerPeer;

// An account as the broker peer books it (name) and as a settings slot or the sign-in types it
// (number).
struct AccountInfo {
  const char* name;
  const wchar_t* number;
};
// Indexed by kA, kB and kC; only the coin account C's number goes into the coin slot, and the
// sign-in uses A's.
const AccountInfo kAccountInfo[kAccounts] = {
    {"A", L"11112222"}, {"B", L"33334444"}, {"C", L"coin-account"}};

// The key pairs the broker issued: two for each account.
struct KeyPair {
  // Index into kAccountInfo of the account the broker issued this pair to.
  int account;
  const char* key;
  const char* secret;
};
// A SlotText's keys index this table, with -1 meaning no keys; pair 0 ("key"/"secret") is also the
// one SignIn logs A in with, so a slot holding pair 0 holds the signed-in account's keys.
const KeyPair kKeyPairs[] = {{0, "key", "secret"},
                             {0, "key-a2", "secret-a2"},
                             {1, "key-b", "secret-b"},
                             {1, "key-b2", "secret-b2"}};

// One tradable item: the broker's domestic and overseas stocks and the exchange's coin.
struct StockInfo {
  const char* code;
  const wchar_t* wideCode;
  const char* name;
  double base;  // A's average price; B bought at 4 % more
  // Shares each of A, B and C holds at the start; only C holds the coin and it holds no stock.
  double held[kAccounts];
  uint8_t market;  // the pick that trades it (0: every pick)
};
// Rows are matched by code in Rows and Judge, and the loops from kSamsung to kApple take the two
// broker stocks while kCoin stands apart.
const StockInfo kStockInfo[kStocks] = {
    {"005930", L"005930", "삼성전자", 10000, {10, 7, 0}, 1},
    {"AAPL", L"AAPL", "애플", 100, {10, 6, 0}, 2},
    {"KRW-ABC", L"KRW-ABC", "에이비씨", 1000000, {0, 0, 1.23456789}, 0},
};
// The coin's exchange: its keys and the least order it takes, in won.
const char* const kCoinKey = "coin-key";
const char* const kCoinSecret = "coin-secret";
constexpr double kLeastCoinOrderWon = 5000;

// The prices a stock moves to, as parts of A's average price: flat, a rise through the
// take-profit's first step, a fall back, a fall through the stop-losses, a small fall.
constexpr double kLevels[] = {1.00, 1.10, 1.08, 0.90, 0.97};
// A kStopLoss act's b picks one; -5 puts A's domestic line at 10000 × 0.95 = 9500.
constexpr double kStopLosses[] = {-5, -8};

// B's averages are 4 % over the base, e.g. 10400 for the domestic stock and 104 for the overseas
// one; A and C pay the base.
double Average(int account, int stock) {
  return kStockInfo[stock].base * (account == kB ? 1.04 : 1.0);
}

// How long a crossed stop-loss may stay unsold through uninterrupted waits before TrackStopLoss
// fails the day.
constexpr int64_t kStopLossGraceMs = 150000;
// A read within this long of a holding's sale may come before the broker shows it.
constexpr int64_t kSettleMs = 12000;

// Zeroes the whole field and copies at most N-1 characters, so the field always ends in a
// terminator and longer text is cut.
template <size_t N>
void SetField(wchar_t (&field)[N], const std::wstring& text) {
  std::wmemset(field, 0, N);
  std::wcsncpy(field, text.c_str(), N - 1);
}

// Widens byte by byte, one wide character per byte, which fits the ASCII keys and secrets here.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// Slot `i` of a slot group as the settings dialog saves what the user typed.
template <class Group>
void FillSlot(Group& group, int i, const SlotText& slot) {
  // A slot with keys -1 is saved with an empty key and secret, as a dialog left blank would save
  // it.
  SetField(group.account[i], slot.number);
  SetField(group.app_key[i], slot.keys < 0 ? L"" : Wide(kKeyPairs[slot.keys].key));
  SetField(group.app_secret[i], slot.keys < 0 ? L"" : Wide(kKeyPairs[slot.keys].secret));
}

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

// Words for a slot in failure traces, e.g. {L"1111-2222", 1} reads: number "1111-2222", A's key
// pair "key-a2".
std::string SlotWords(const SlotText& slot) {
  std::string words = slot.number.empty() ? "no number" : "number \"" + Narrow(slot.number) + "\"";
  if (slot.keys < 0) return words + ", no keys";
  const KeyPair& pair = kKeyPairs[slot.keys];
  return words + ", " + kAccountInfo[pair.account].name + "'s key pair \"" + pair.key + "\"";
}

// Built on first use and never freed, so every day in the process reuses one broker peer; each
// day's constructor resets its book and accounts.
orv::test::BrokerPeerSetupFor<Broker, 11>& SharedBroker() {
  static auto* setup = new orv::test::BrokerPeerSetupFor<Broker, 11>(true);
  return *setup;
}

// The coin account's exchange (Upbit), on the broker's CA, shared by the days as the broker is;
// null when it cannot start.
orv::test::ExchangePeer* SharedExchange() {
  static orv::test::ExchangePeer* exchange = [] {
    auto* made =
        new orv::test::ExchangePeer(orv::test::ExchangePeer::Kind::kUpbit, SharedBroker().ca);
    const std::string base = made->Start() ? made->BaseUrl() : "";
    // When the exchange does not start or the setting cannot be written, null is kept for every
    // later day too.
    if (base.empty() ||
        orv::win::WriteProfileString("Settings", "BrokerHost-" + std::to_string(kUpBitBrokerId),
                                     base.substr(base.find("://") + 3)) == 0)
      return static_cast<orv::test::ExchangePeer*>(nullptr);
    return made;
  }();
  return exchange;
}

}  // namespace

// The overseas slot texts a day may start with or save: empty, keys without a number, A's number
// with A's second pair, the same number with a dash, A's number with the signed-in pair, B's
// number and pair, B's pair with no number, and A's number without keys.
const std::vector<SlotText>& OverseasSlotVariants() {
  static const std::vector<SlotText> variants{{L"", -1},         {L"", 0},         {L"11112222", 1},
                                              {L"1111-2222", 1}, {L"11112222", 0}, {L"33334444", 2},
                                              {L"", 2},          {L"11112222", -1}};
  return variants;
}

// Entry 0 is what every program starts with: B's number and first pair; the others put a dash in
// the number or use B's second pair.
const std::vector<SlotText>& SecondSlotVariants() {
  static const std::vector<SlotText> variants{
      {L"33334444", 2}, {L"3333-4444", 2}, {L"33334444", 3}};
  return variants;
}

// Row acts name their stock in a and account in c, but a coin row always belongs to C whatever c
// says; other acts use c as given, e.g. a kTick on the coin with c = kA answers kC.
int OwnerOf(const Act& act) {
  const bool onRow = act.kind == Act::kTick || act.kind == Act::kStopLoss ||
                     act.kind == Act::kSellRatio || act.kind == Act::kHandSale;
  return onRow && act.a == kCoin ? kC : act.c;
}

// One English line per act, used in failure traces through operator<< and Walked.
std::string Describe(const Act& act) {
  std::ostringstream out;
  const auto stock = [](int s) { return std::string(kStockInfo[s].code); };
  const auto account = [](int a) { return std::string(kAccountInfo[a].name); };
  switch (act.kind) {
    case Act::kPrice: {
      // The price a kPrice act sets, e.g. the overseas stock at base 100 with level 1 becomes 110.
      const double price = kStockInfo[act.a].base * kLevels[act.b];
      out << stock(act.a) << " moves to " << price;
      break;
    }
    case Act::kWait:
      out << act.a << " s of the workers' passes";
      break;
    case Act::kTick:
      out << "the user " << (act.b ? "ticks " : "unticks ") << account(OwnerOf(act)) << "'s "
          << stock(act.a) << " row";
      break;
    case Act::kStopLoss:
      out << "the user types a stop-loss of " << kStopLosses[act.b] << " % into "
          << account(OwnerOf(act)) << "'s " << stock(act.a) << " row";
      break;
    case Act::kSellRatio:
      out << "the user types a sell ratio of 50 % into " << account(OwnerOf(act)) << "'s "
          << stock(act.a) << " row";
      break;
    case Act::kHandSale:
      out << "the user sells " << act.b << " of " << account(OwnerOf(act)) << "'s " << stock(act.a)
          << " by hand from its row, "
          << (act.d ? "at a limit 20 % above the market" : "at the market");
      break;
    case Act::kExecution:
      out << "the broker executes new sales "
          << (act.a == 0   ? "at once"
              : act.a == 1 ? "after " + std::to_string(act.b) + " s"
                           : "never");
      break;
    case Act::kWaitingSales:
      out << (act.a == 0 ? "the broker executes every waiting sale"
                         : "the user withdraws every waiting sale at the broker");
      break;
    case Act::kReadFault:
      out << account(act.c) << "'s next balance read "
          << (act.a == 0 ? "fails with an error page" : "is cut short (a time-out)");
      break;
    case Act::kTokenFault:
      out << (act.a == 0 ? "the broker refuses " + account(act.c) + "'s next token"
                         : "the broker ends " + account(act.c) + "'s tokens before their time");
      break;
    case Act::kPick:
      out << "the user picks " << (act.a == 1 ? "KR" : "US");
      break;
    case Act::kOverseasSlot:
      out << "the user saves the overseas slot with " << SlotWords(OverseasSlotVariants()[act.a]);
      break;
    case Act::kSecondSlot:
      out << "the user saves the second domestic slot with "
          << SlotWords(SecondSlotVariants()[act.a]);
      break;
    case Act::kRelogin:
      out << "the user logs out and signs in again";
      break;
    case Act::kRestart:
      out << "the program is closed and started again";
      break;
  }
  return out.str();
}

// Lets gtest and Walked print an act as its description.
std::ostream& operator<<(std::ostream& out, const Act& act) { return out << Describe(act); }

// One run of the program; the destructor frees the engine before the curl handle it may still use.
struct TradingDay::Program {
  FakeEngineWindow window;
  std::unique_ptr<CPelomarEngine> engine;
  CURL* curl = nullptr;
  ~Program() {
    engine.reset();
    if (curl) curl_easy_cleanup(curl);
  }
};

// The fake tick starts at 5000 ms, every stop-loss grace clock starts at -1 (not crossed), and the
// local time is fixed at 10:00.
TradingDay::TradingDay(int overseasSlot)
    : folder_(std::make_unique<TempDataFolder>()),
      clock_(std::make_unique<orv::win::FakeClock>(5000)),
      scoped_(std::make_unique<orv::win::ScopedClock>(*clock_)) {
  for (auto& row : crossedSince_)
    for (int64_t& since : row) since = -1;
  clock_->SetLocalTime(SYSTEMTIME{2025, 1, 1, 6, 10, 0, 0, 0});
  login_.nUserIdx = 7;
  std::wcscpy(login_.szUserId, L"tester");
  auto& setup = SharedBroker();
  // With the broker peer not ready the constructor returns before any program starts, so ready_ is
  // never set true here.
  if (!setup.Ready()) return;
  broker_ = &setup.peer;
  orv::win::FakeClock* clock = clock_.get();
  // The broker stamps orders and listings with the fake clock, so settle and grace times in Judge
  // compare with nowMs.
  broker_->ResetBook([clock] { return static_cast<int64_t>(clock->NowTick()); });
  // A and B each get both their key pairs and their holdings of the two stocks; the bool marks the
  // overseas one.
  for (int account = kA; account <= kB; ++account) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const KeyPair& pair : kKeyPairs)
      if (pair.account == account) pairs.emplace_back(pair.key, pair.secret);
    broker_->OpenAccount(kAccountInfo[account].name, pairs);
    for (int stock = kSamsung; stock <= kApple; ++stock)
      broker_->SetHolding(kAccountInfo[account].name, kStockInfo[stock].code, stock == kApple,
                          kStockInfo[stock].held[account], Average(account, stock));
  }
  // Without the exchange the day ends here unready, since SetQuotes and the coin checks need it.
  exchange_ = SharedExchange();
  if (!exchange_) return;
  // Clears the previous day's orders and requests from the shared exchange, so JudgeCoin's counts
  // start at zero.
  exchange_->ForgetTrading();
  exchange_->AcceptCredentials(kCoinKey, kCoinSecret);
  exchange_->SetMarkets({{kStockInfo[kCoin].code, kStockInfo[kCoin].name, "ABC"}});
  // C starts with 1,000,000 won and its coin at the base price as its average.
  exchange_->SetAccounts({{"KRW", 1000000, 0, 0, "KRW"},
                          {"ABC", kStockInfo[kCoin].held[kC], 0, kStockInfo[kCoin].base, "KRW"}});
  exchange_->SetMinimumOrderWon(kLeastCoinOrderWon);
  // By default the exchange fills coin sales at once, stamped with the fake clock.
  exchange_->ExecuteSales(std::chrono::milliseconds(0),
                          [clock] { return static_cast<int64_t>(clock->NowTick()); });
  broker_->SetDeposit({100000000, 100000000, 0, 100000000});
  // Every item starts at its base price, i.e. flat against A's average.
  for (int stock = 0; stock < kStocks; ++stock) quotes_[stock] = kStockInfo[stock].base;
  SetQuotes();
  startSlot_ = overseasSlot;
  overseasSlot_ = OverseasSlotVariants()[overseasSlot];
  secondSlot_ = SecondSlotVariants()[0];
  // The start slot may already make an account known only by its keys.
  NoteKeysOnlySlot();
  // The day starts on the overseas pick; StartProgram passes market_ to Pick.
  market_ = 2;
  StartProgram();
  // ready_ is true only when StartProgram built a program.
  ready_ = program_ != nullptr;
}

// Frees the program explicitly, so its engine goes while the fake clock and data folder still
// exist.
TradingDay::~TradingDay() { program_.reset(); }

int64_t TradingDay::nowMs() const { return static_cast<int64_t>(clock_->NowTick()); }

// Publishes quotes_ to both peers; the change and its percentage are taken against the base, e.g.
// base 10000 at 11000 gives 1000 and 10 %.
void TradingDay::SetQuotes() {
  std::vector<orv::test::DbQuote> quotes;
  for (int stock = kSamsung; stock <= kApple; ++stock) {
    const StockInfo& info = kStockInfo[stock];
    const double price = quotes_[stock];
    quotes.push_back({info.code, info.name, price, info.base, info.base, price, info.base,
                      price - info.base, (price - info.base) / info.base * 100});
  }
  // The coin's quote goes to the exchange's ticker and not to the broker.
  broker_->SetQuotes(quotes);
  exchange_->SetTickerPrice(kStockInfo[kCoin].code, quotes_[kCoin]);
}

// Builds a program as if the settings dialog had saved its slots, then signs in and restores the
// day's pick; a restart calls it again on the same folder.
void TradingDay::StartProgram() {
  program_ = std::make_unique<Program>();
  program_->engine = std::make_unique<CPelomarEngine>(&program_->window);
  program_->curl = curl_easy_init();
  CPelomarEngine& e = *program_->engine;
  SharedBroker().Prepare(e);
  stock_option_s& options = e.Options();
  // Fees and tax are zeroed, and overseasAutoSwitch is off, so the pick stays as Pick left it.
  options.buy_fee_domestic = options.sell_fee_domestic = options.tax_rate = 0;
  options.overseas_on = 1;
  options.exchange_rate = 1300;
  options.min_order_gap_ms = 20000;
  e.Clock().TimerState().overseasAutoSwitch = 0;
  e.Clock().TimerState().viewUserIndex = 1;
  e.CreateEvents();
  e.Logs().SetLogFolder(folder_->WidePath() + L"data/");
  e.Clock().PublishLogin(&login_);
  e.Clock().m_signedInUser.store(login_.nUserIdx);
  // data.db lives in folder_, which outlives each program, so a restart opens the orders the
  // previous program wrote.
  e.OrderDesk().OpenDataDb(folder_->Path() + "data.db");
  auto& dom = options.domestic;
  // Slot 1 of the domestic group is B's account at the DB broker; its number and keys come from
  // secondSlot_ below.
  dom.broker_id[1] = kDbBrokerId;
  SetField(dom.name[1], L"B");
  options.default_domestic_broker = kDbBrokerId;
  options.coin_on = 1;
  options.split_sell_amount_won = 500000;
  auto& coin = options.coin;
  // Coin slot 0 is C's account at the exchange with the keys the exchange peer accepts.
  coin.broker_id[0] = kUpBitBrokerId;
  SetField(coin.name[0], L"코인");
  SetField(coin.account[0], kAccountInfo[kC].number);
  SetField(coin.app_key[0], Wide(kCoinKey));
  SetField(coin.app_secret[0], Wide(kCoinSecret));
  auto& ovs = options.overseas;
  ovs.broker_id[0] = kDbBrokerId;
  SetField(ovs.name[0], L"해외");
  // Fills the two slots the day's acts can change from the current variants.
  FillSlot(dom, 1, secondSlot_);
  FillSlot(ovs, 0, overseasSlot_);
  // SignIn must come before Pick, since ChangeTradingMarket works on the agents the log-in made.
  SignIn();
  Pick(market_);
}

// Logs the user in on A with the signed-in pair, as the log-in dialog would, then hands the
// workers what a log-in hands them.
void TradingDay::SignIn() {
  CPelomarEngine& e = *program_->engine;
  CStockAgentBase* agent = e.BrokerLogins().UserLoginAgent(1, kDbBrokerId);
  // Fail records the reason; the day then stops at the next Run.
  if (!agent) return Fail("no agent for the sign-in");
  // A sign-in the broker refused a token to is tried again by the user.
  const auto login = [&] {
    return agent->Login(program_->curl, kAccountInfo[0].number, L"key", L"secret", nullptr, nullptr,
                        0) == 1;
  };
  // A second try is made only when a token fault was staged for A; any other refusal fails the
  // day.
  if (!login() && !(tokenFaulted_[0] && login())) return Fail("the sign-in was refused");
  orv::test::TakeSignedInAgent(e, *agent, kAccountInfo[0].number, L"key", L"secret");
  e.BrokerLogins().LoginBrokerAgents(program_->curl, 1);
  e.BrokerLogins().TakeLoginMarket();
  // What the log-in hands the workers: polling on and the master codes to load, after which
  // the account step starts the chart pass.
  e.Quotes().SetPolling(true);
  e.SetWorkEvent(EngineWorker::kMasterCode);
  // One second of passes runs the master-code load, the account step it signals and the chart pass
  // it arms.
  Passes(1);
}

// Changes the trading market on the engine's agents and keeps it in market_, so a relog-in or a
// restart picks it again.
void TradingDay::Pick(uint8_t market) {
  program_->engine->BrokerLogins().ChangeTradingMarket(program_->curl, market);
  market_ = market;
  Passes(1);
}

// The account worker's loop body run on this thread: clear the signal first, so a signal raised
// during the step waits for the next second.
void TradingDay::AccountWorkerStep() {
  CPelomarEngine& e = *program_->engine;
  e.ResetWorkEvent(EngineWorker::kAccount);
  // A token renewal the tick asked for goes first, as on the account worker.
  if (e.BrokerLogins().m_tokenRenewal.exchange(0) != 0) {
    e.BrokerLogins().RenewBrokerLogins(program_->curl, nullptr, 1,
                                       e.BrokerLogins().LiveTokenDue() ? 1 : 0);
    e.Quotes().SetPolling(true);
  }
  int changes = 0;
  e.AccountStep(program_->curl, 0, &changes);
  // The window's holdings snapshot is rebuilt only when the step reported changes; Rows reads that
  // snapshot.
  if (changes > 0) e.ViewSnapshots().PrepareHoldingsForWindow();
}

// Each fake second moves the clock by 1000 ms, runs the timer tick, then every worker's step in a
// fixed order: master codes, account, charts, quotes of the picked market and the coin, and sales,
// so the day replays deterministically.
void TradingDay::Passes(int seconds) {
  CPelomarEngine& e = *program_->engine;
  for (int second = 0; second < seconds; ++second) {
    clock_->Advance(1000);
    e.OnTradingTick();
    if (e.WorkEvent(EngineWorker::kMasterCode)->IsSet()) {
      e.ResetWorkEvent(EngineWorker::kMasterCode);
      // A master-code load arms the chart pass and signals the account step, so the chart pass
      // runs only after a log-in's codes, within the same second.
      e.LoadMasterCodes(program_->curl, e.MasterCodes().m_masterCodeCount.load(), 0);
      e.ChartPass().Arm();
      e.SetWorkEvent(EngineWorker::kAccount);
    }
    if (e.WorkEvent(EngineWorker::kAccount)->IsSet()) AccountWorkerStep();
    if (e.WorkEvent(EngineWorker::kChart)->IsSet()) {
      e.ResetWorkEvent(EngineWorker::kChart);
      e.ChartPass().Begin();
      // The chart pass begins and ends within the second, its result taken from the held stocks'
      // chart query.
      e.ChartPass().Finish(e.QueryHeldStockCharts(program_->curl));
    }
    // Only the picked market and the coin are quoted, so the unpicked stock's rules see no prices.
    e.RunQuotePass(program_->curl, e.Clock().CurrentMarket());
    e.RunQuotePass(program_->curl, kMarketCoin);
    e.RunSellPass(program_->curl);
  }
}

// Edits a copy of the whole options and puts it back in one replace, as the settings dialog saves.
void TradingDay::SaveSlots() {
  CPelomarEngine& e = *program_->engine;
  stock_option_s edited = e.Config().CopyOptions();
  FillSlot(edited.domestic, 1, secondSlot_);
  FillSlot(edited.overseas, 0, overseasSlot_);
  e.Config().ReplaceOptions(edited);
}

// Maps each shown row to a stock by code and, for a broker stock, to A or B by an average within
// 0.5 % of A's: for the domestic stock the tolerance is 50, so 10040 is A's and 10400 is B's; a
// row matching neither keeps -1.
std::vector<TradingDay::ShownRow> TradingDay::Rows() {
  std::vector<ShownRow> shown;
  const HoldingsSnapshot_s snapshot = program_->engine->ViewSnapshots().SnapshotHoldings();
  for (const HoldingRow_s& row : snapshot.rows) {
    ShownRow one{row, -1, -1};
    for (int stock = 0; stock < kStocks; ++stock)
      if (row.key.code == kStockInfo[stock].wideCode) one.stock = stock;
    if (one.stock == kCoin) one.account = kC;
    for (int account = kA; account <= kB && one.stock >= 0 && one.stock != kCoin; ++account)
      if (std::fabs(row.avgPrice - Average(account, one.stock)) < Average(kA, one.stock) * 0.005)
        one.account = account;
    shown.push_back(one);
  }
  return shown;
}

// Only rows still holding shares count; the pointer is into rows, which must outlive its use.
const TradingDay::ShownRow* TradingDay::RowOf(std::vector<ShownRow>& rows, int account, int stock) {
  for (const ShownRow& row : rows)
    if (row.account == account && row.stock == stock && row.row.quantity > 0) return &row;
  return nullptr;
}

// The trace printed with a failure: the starting overseas slot, then each act walked, numbered
// from 1.
std::string TradingDay::Walked() const {
  std::ostringstream out;
  out << "the overseas slot at the start: " << SlotWords(OverseasSlotVariants()[startSlot_])
      << "\n";
  for (size_t i = 0; i < walked_.size(); ++i) out << i + 1 << ". " << walked_[i] << "\n";
  return out.str();
}

// Once a violation is recorded every later act is refused; otherwise the act is recorded, applied
// and judged, and the answer tells whether the day still holds.
bool TradingDay::Run(const Act& act) {
  if (!violation_.empty()) return false;
  walked_.push_back(act);
  CPelomarEngine& e = *program_->engine;
  // Only an unbroken run of waits keeps the stop-loss grace clocks; any other act starts them
  // again.
  const bool timePassed = act.kind == Act::kWait;
  if (!timePassed) {
    for (auto& row : crossedSince_)
      for (int64_t& since : row) since = -1;
  }
  // The rows are read before the act, so a row act finds the row the user saw.
  std::vector<ShownRow> rows = Rows();
  // The coin is the coin account's alone.
  const int owner = OwnerOf(act);
  // setAtMs_ keeps when the user last set a row, so only a listing newer than that clears the
  // setting in Judge.
  if (act.kind == Act::kTick || act.kind == Act::kStopLoss || act.kind == Act::kSellRatio)
    setAtMs_[owner][act.a] = nowMs();
  switch (act.kind) {
    case Act::kPrice:
      quotes_[act.a] = kStockInfo[act.a].base * kLevels[act.b];
      SetQuotes();
      break;
    case Act::kWait:
      Passes(act.a);
      break;
    case Act::kTick: {
      const ShownRow* row = RowOf(rows, owner, act.a);
      // No row to act on: the act changes nothing and the model stays as it was.
      if (!row) break;
      const auto check = e.HoldingEditor().SetHoldingAutoTradeCheck(row->row.key, act.b != 0);
      // The model takes what the engine answered, not what was asked, since the engine may refuse
      // the tick.
      if (check.found) settings_[owner][act.a].ticked = check.row.autoTrade;
      if (check.found && check.row.autoTrade) everTicked_[owner][act.a] = true;
      break;
    }
    case Act::kStopLoss: {
      const ShownRow* row = RowOf(rows, owner, act.a);
      if (!row) break;
      const auto edit =
          e.HoldingEditor().ValidateStopLossRate(row->row.key, kStopLosses[act.b], 2213);
      if (edit.applied) {
        // A stop-loss can sell more than half, so the sell-ratio bound no longer applies.
        ratioBound_[owner][act.a] = -1;
        settings_[owner][act.a].stopLoss = edit.row.stopLossRate;
        settings_[owner][act.a].stopLossSet = true;
        settings_[owner][act.a].ticked = edit.row.autoTrade;
        if (edit.row.autoTrade) everTicked_[owner][act.a] = true;
      }
      break;
    }
    case Act::kSellRatio: {
      const ShownRow* row = RowOf(rows, owner, act.a);
      if (!row) break;
      HoldingRow_s after;
      if (e.HoldingEditor().SetHoldingSellRatioByKey(row->row.key, 50, &after)) {
        settings_[owner][act.a].sellRatio = after.sellRatio;
        settings_[owner][act.a].sellRatioSet = true;
        // The rules may sell half of what the holding has now, no more, while no stop-loss
        // or sale by hand has a say.
        if (!settings_[owner][act.a].stopLossSet && ratioBound_[owner][act.a] == 0 &&
            RulesSold(owner, act.a) == 0 && !handSold_[owner][act.a]) {
          const double held = act.a == kCoin
                                  ? exchange_->Balance("ABC")
                                  : broker_->Held(kAccountInfo[owner].name, kStockInfo[act.a].code);
          // Stock bounds round up and the coin's stays fractional: 7 shares allow 4, and
          // 1.23456789 ABC allow 0.617283945.
          ratioBound_[owner][act.a] = act.a == kCoin ? held / 2 : std::ceil(held / 2);
        }
      }
      break;
    }
    case Act::kHandSale: {
      // Hand sales are made only on the broker's stocks.
      const ShownRow* row = act.a == kCoin ? nullptr : RowOf(rows, owner, act.a);
      if (!row) break;
      CHoldingEdits::OrderTerms_s terms;
      if (!e.HoldingEditor().HeldOrderTerms(row->row.key, &terms)) break;
      // From here the user has a say over the holding, so the ratio bound stops applying.
      handSold_[owner][act.a] = true;
      ratioBound_[owner][act.a] = -1;
      UserOrder_s sale;
      sale.market = kStockInfo[act.a].market;
      sale.account = terms.account;
      sale.code = kStockInfo[act.a].wideCode;
      sale.side = 2;
      sale.credit = terms.holdingKind;
      sale.quantity = act.b;
      if (act.d) {
        sale.priceType = kOrderPriceLimit;
        // A limit 20 % above the current quote, e.g. 10800 at a quote of 9000, so the sale waits
        // at the broker.
        sale.price = std::round(quotes_[act.a] * 1.2);
      }
      // Orders the broker books after this point are the hand sale's, and their numbers are kept
      // so every rule check leaves them out.
      const size_t before = broker_->Orders().size();
      COrderSender sender(e);
      sender.Place(program_->curl, sale);
      const auto orders = broker_->Orders();
      for (size_t i = before; i < orders.size(); ++i) handSales_.push_back(orders[i].number);
      break;
    }
    case Act::kExecution:
      broker_->SetExecution(act.a == 0   ? Broker::Execution::kAtOnce
                            : act.a == 1 ? Broker::Execution::kAfter
                                         : Broker::Execution::kNever,
                            std::chrono::seconds(act.b));
      // "Never" is a day of fake time, the same as the broker's Never for a walk.
      exchange_->ExecuteSales(
          act.a == 0   ? std::chrono::milliseconds(0)
          : act.a == 1 ? std::chrono::milliseconds(act.b * 1000)
                       : std::chrono::milliseconds(24 * 3600 * 1000),
          [clock = clock_.get()] { return static_cast<int64_t>(clock->NowTick()); });
      // A crossed stop-loss must be sold in time only when the broker fills sales at once or
      // within 30 s.
      brokerTakesSales_ = act.a == 0 || (act.a == 1 && act.b <= 30);
      break;
    case Act::kWaitingSales:
      if (act.a == 0) {
        broker_->ExecuteWaitingSales();
      } else {
        // Before withdrawing, each account and stock with a waiting sale is marked unwatched, so
        // TrackStopLoss no longer demands a sale of it.
        for (const auto& order : broker_->Orders())
          if (order.open && order.waits && !order.account.empty())
            for (int account = 0; account < kAccounts; ++account)
              for (int stock = 0; stock < kStocks; ++stock)
                if (order.account == kAccountInfo[account].name &&
                    order.code == kStockInfo[stock].code)
                  unwatched_[account][stock] = true;
        broker_->WithdrawWaitingSales();
      }
      break;
    case Act::kReadFault:
      broker_->FailNextRead(kAccountInfo[act.c].name,
                            act.a == 0 ? Broker::ReadFault::kErrorPage : Broker::ReadFault::kCut);
      break;
    case Act::kTokenFault:
      // A staged fault on A allows SignIn's second try and, for either account, makes token
      // refusals in Judge allowed.
      tokenFaulted_[act.c] = true;
      if (act.a == 0) {
        broker_->RefuseNextToken(kAccountInfo[act.c].name);
      } else {
        broker_->ExpireTokens(kAccountInfo[act.c].name);
        // Tokens issued up to now are dead; TrackStopLoss treats the account as live again only
        // after a new one is issued.
        tokensEnded_[act.c] = broker_->TokensIssued(kAccountInfo[act.c].name);
      }
      break;
    case Act::kPick:
      Pick(static_cast<uint8_t>(act.a));
      break;
    case Act::kOverseasSlot:
      overseasSlot_ = OverseasSlotVariants()[act.a];
      SaveSlots();
      NoteKeysOnlySlot();
      break;
    case Act::kSecondSlot:
      secondSlot_ = SecondSlotVariants()[act.a];
      SaveSlots();
      NoteKeysOnlySlot();
      break;
    case Act::kRelogin:
      // Logs out, clears the row model, signs in, and picks the day's market again.
      e.BrokerLogins().LogoutUser(program_->curl, 0);
      // The log-out frees the holdings; the headless program keeps no catalogue to read their
      // settings back from.
      ForgetRowSettings();
      SignIn();
      Pick(market_);
      break;
    case Act::kRestart: {
      // Keeps the closing program's log, so Judge's counts of executed sales cover every program
      // of the day.
      const auto logs = program_->window.Logs();
      earlierLogs_.insert(earlierLogs_.end(), logs.begin(), logs.end());
      program_.reset();
      // The headless program keeps no catalogue: the rows start with the options' values.
      ForgetRowSettings();
      StartProgram();
      break;
    }
  }
  if (violation_.empty()) Judge(timePassed);
  return violation_.empty();
}

// Sets keysOnly_ for the account of a numberless overseas slot's keys unless they are the
// signed-in pair or the second slot holds them; e.g. {L"", 2} with second slot {L"33334444", 3}
// marks B, while {L"", 0} marks none. Once set it stays for the day.
void TradingDay::NoteKeysOnlySlot() {
  // A slot without a number is its keys' account only where a numbered slot holds those keys
  // (or they are the signed-in account's); else it is an account of its own, known by its keys.
  if (!overseasSlot_.number.empty() || overseasSlot_.keys < 0) return;
  const bool signedInKeys = overseasSlot_.keys == 0;
  const bool numberedSlotHolds = secondSlot_.keys == overseasSlot_.keys;
  if (!signedInKeys && !numberedSlotHolds) keysOnly_[kKeyPairs[overseasSlot_.keys].account] = true;
}

// Every row's setting goes back to the options' values and every ratio bound is lifted.
void TradingDay::ForgetRowSettings() {
  for (int account = 0; account < kAccounts; ++account)
    for (int stock = 0; stock < kStocks; ++stock) {
      settings_[account][stock] = RowSetting();
      ratioBound_[account][stock] = -1;
    }
}

// The first reason wins; later ones are dropped.
void TradingDay::Fail(const std::string& why) {
  if (violation_.empty()) violation_ = why;
}

// True when a ticked row with a stop-loss is quoted more than 0.5 % under its line: B's domestic
// stock at -8 has a line of 9568, crossed below 9520.16, so a quote of 9000 crosses and 9700 does
// not.
bool TradingDay::StopLossCrossed(int account, int stock) const {
  const RowSetting& setting = settings_[account][stock];
  if (!setting.ticked || !setting.stopLossSet || setting.stopLoss <= -100) return false;
  const double line = Average(account, stock) * (1 + setting.stopLoss / 100);
  return quotes_[stock] < line * 0.995;
}

// The account whose slot trades the stock under the current pick: -1 when the pick does not trade
// it, -2 when both domestic slots do; the overseas slot counts as A's when it holds no keys.
int TradingDay::SlotAccountUnderPick(int stock) const {
  if (stock == kCoin) return kC;  // the coin slot trades whatever the pick
  if (kStockInfo[stock].market != market_) return -1;
  if (stock == kSamsung) return -2;  // both domestic slots trade it
  return overseasSlot_.keys < 0 ? 0 : kKeyPairs[overseasSlot_.keys].account;
}

// For each account and its own items, starts a grace clock when a crossed stop-loss should be sold
// and fails the day when the clock passes kStopLossGraceMs while the demand still holds.
void TradingDay::TrackStopLoss() {
  const auto orders = broker_->Orders();
  for (int account = 0; account < kAccounts; ++account) {
    for (int stock = 0; stock < kStocks; ++stock) {
      // Skips the pairs that hold nothing: C with a stock, or A or B with the coin.
      if ((account == kC) != (stock == kCoin)) continue;
      const std::string name = kAccountInfo[account].name;
      const std::string code = kStockInfo[stock].code;
      const int stands = SlotAccountUnderPick(stock);
      // An open waiting rule sale already answers the stop-loss, so no further sale is demanded.
      bool partWaits = false;
      for (const auto& order : orders)
        if (order.open && order.waits && order.account == name && order.code == code &&
            std::find(handSales_.begin(), handSales_.end(), order.number) == handSales_.end())
          partWaits = true;
      // The exchange lists the coin until a sale executes; the broker lists what no sale holds.
      const double free = stock == kCoin ? exchange_->Balance("ABC") : broker_->Free(name, code);
      // An account whose tokens the broker ended sends nothing until a log-in gets it a new one.
      const bool tokenLive =
          tokensEnded_[account] < 0 || broker_->TokensIssued(name) > tokensEnded_[account];
      // A sale is demanded only when the token is live, the row's stop-loss is crossed, the picked
      // slot trades this account, the broker takes sales, the holding is still watched, no rule
      // sale waits and free shares remain.
      const bool watch = tokenLive && StopLossCrossed(account, stock) &&
                         (stands == -2 || stands == account) && brokerTakesSales_ &&
                         !unwatched_[account][stock] && !partWaits && free > 0;
      int64_t& since = crossedSince_[account][stock];
      if (!watch) {
        since = -1;
        continue;
      }
      if (since < 0) since = nowMs();
      // E.g. crossing at a fake 60,000 ms fails the day at the first check from 210,000 ms on, if
      // every act between was a wait.
      if (nowMs() - since >= kStopLossGraceMs) {
        std::ostringstream why;
        why << free << " free shares of " << name << "'s " << code << " left unsold "
            << (nowMs() - since) / 1000 << " s after the price crossed the stop-loss of "
            << settings_[account][stock].stopLoss << " %";
        return Fail(why.str());
      }
    }
  }
}

// Checks, in order: new broker orders, rows cleared by empty listings, the shown rows, the log's
// execution lines, the coin's sales, the sell-ratio bounds and, after waits, the stop-losses.
void TradingDay::Judge(bool timePassed) {
  const auto orders = broker_->Orders();
  const auto isHand = [&](int number) {
    return std::find(handSales_.begin(), handSales_.end(), number) != handSales_.end();
  };
  // What reached the broker.
  for (; ordersJudged_ < orders.size(); ++ordersJudged_) {
    const auto& order = orders[ordersJudged_];
    std::ostringstream what;
    what << (isHand(order.number) ? "the hand sale " : "the sale ") << order.number << " of "
         << order.quantity << " " << order.code;
    // A sale by hand sells what the user asked for: more than is free is the user's to answer.
    if (order.result == Broker::OrderResult::kRefusedShares && !isHand(order.number))
      return Fail(what.str() + " was refused for want of shares (" + order.account + " had " +
                  std::to_string(broker_->Free(order.account, order.code)) + " free)");
    // Refusals for want of a token are allowed only after a token fault was staged on A or B.
    if (order.result == Broker::OrderResult::kRefusedToken) {
      if (!tokenFaulted_[0] && !tokenFaulted_[1])
        return Fail(what.str() + " was refused for want of a token");
      continue;
    }
    if (isHand(order.number)) continue;
    int account = -1, stock = -1;
    for (int i = 0; i < kAccounts; ++i)
      if (order.account == kAccountInfo[i].name) account = i;
    for (int i = 0; i < kStocks; ++i)
      if (order.code == kStockInfo[i].code) stock = i;
    if (account < 0 || stock < 0) return Fail(what.str() + " names no holding");
    // An account seen as two (one slot with its number, one known by keys no numbered slot
    // holds) shows two rows, each with its own settings: a sale of either row the user ticked.
    const bool ticked =
        keysOnly_[account] ? everTicked_[account][stock] : settings_[account][stock].ticked;
    if (!ticked)
      return Fail(what.str() + " went out under " + order.account + "'s keys, whose " + order.code +
                  " row the user did not tick");
  }

  // A holding the account held none of at the broker's last listing is gone, and its row with
  // it: shares it gets again make a new row. Shares that open sales hold are still the
  // account's, though the domestic listing shows none of them sellable: the row stays with what
  // the user set on it, and shares a withdrawn sale gives back come back to it.
  if (timePassed)
    for (int account = kA; account <= kB; ++account)
      for (int stock = kSamsung; stock <= kApple; ++stock) {
        const auto listing = broker_->LastListing(kAccountInfo[account].name,
                                                  kStockInfo[stock].code, stock == kApple);
        if (listing.reads > 0 && listing.held <= 0 && listing.atMs > setAtMs_[account][stock]) {
          settings_[account][stock] = RowSetting();
          ratioBound_[account][stock] = -1;
        }
      }

  // The rows the window shows.
  std::vector<ShownRow> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ShownRow& row = rows[i];
    if (row.stock < 0) continue;
    const std::string code = kStockInfo[row.stock].code;
    // A row whose average matches neither A's nor B's belongs to no modelled account.
    if (row.account < 0)
      return Fail("a row of " + code + " bought at " + std::to_string(row.row.avgPrice) +
                  " is no account's holding");
    const std::string name = kAccountInfo[row.account].name;
    // A keys-only account's two rows share its stock, so the one-row and setting checks are
    // skipped for it.
    if (keysOnly_[row.account]) continue;
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (rows[j].account == row.account && rows[j].stock == row.stock)
        return Fail(name + "'s " + code + " shows in two rows (" +
                    std::to_string(row.row.quantity) + " and " +
                    std::to_string(rows[j].row.quantity) + " shares)");
    const RowSetting& set = settings_[row.account][row.stock];
    if (row.row.autoTrade != set.ticked)
      return Fail(name + "'s " + code + " row shows " +
                  (row.row.autoTrade ? "ticked" : "unticked") + ", the user left it " +
                  (set.ticked ? "ticked" : "unticked"));
    if (set.stopLossSet && row.row.stopLossRate != set.stopLoss)
      return Fail(name + "'s " + code + " row shows a stop-loss of " +
                  std::to_string(row.row.stopLossRate) + ", the user set " +
                  std::to_string(set.stopLoss));
    if (set.sellRatioSet && row.row.sellRatio != set.sellRatio)
      return Fail(name + "'s " + code + " row shows a sell ratio of " +
                  std::to_string(row.row.sellRatio) + ", the user set " +
                  std::to_string(set.sellRatio));
    // Quantities are compared only when the last listing came kSettleMs or more after the
    // account's last sale of the stock: a sale at 100,000 ms leaves a listing at 105,000 ms
    // unchecked and checks one at 112,000 ms.
    if (timePassed && row.stock != kCoin) {
      const bool overseas = row.stock == kApple;
      const auto listing = broker_->LastListing(name, code, overseas);
      int64_t lastSale = -1;
      for (const auto& order : orders)
        if (order.account == name && order.code == code) lastSale = order.atMs;
      if (listing.reads > 0 && (lastSale < 0 || listing.atMs >= lastSale + kSettleMs) &&
          std::fabs(row.row.quantity - listing.quantity) > 1e-9) {
        std::ostringstream why;
        why << name << "'s " << code << " row shows " << row.row.quantity
            << " shares, the broker listed " << listing.quantity << " at its last read";
        return Fail(why.str());
      }
    }
  }

  // The log's lines of executed sales.
  std::vector<std::wstring> logs = earlierLogs_;
  const auto current = program_->window.Logs();
  logs.insert(logs.end(), current.begin(), current.end());
  for (int stock = kSamsung; stock <= kApple; ++stock) {
    const std::string code = kStockInfo[stock].code;
    // Hand sales the broker accepted and closed; the log may claim no more executions than this.
    int handDone = 0;
    for (const auto& order : orders)
      if (order.code == code && isHand(order.number) &&
          order.result == Broker::OrderResult::kAccepted && !order.open)
        ++handDone;
    const std::wstring line =
        L"▶ 직접 매도 체결 [" + std::wstring(kStockInfo[stock].wideCode) + L"]";
    const auto said = std::count_if(logs.begin(), logs.end(), [&](const std::wstring& l) {
      return l.find(line) != std::wstring::npos;
    });
    if (said > handDone)
      return Fail("the log says a hand sale of " + code + " executed " + std::to_string(said) +
                  " times; the broker executed or dropped " + std::to_string(handDone));
  }
  // The overseas balance lists the held shares: a sale is settled as executed only once the
  // broker executed it.
  int rulesDone = 0;
  // Counts every executed order of the overseas stock, hand sales included.
  for (const auto& order : orders)
    if (order.code == "AAPL" && order.executed) ++rulesDone;
  // "▶ 주문 확인 [AAPL] 주문 3주, 주문 전 10주 → 잔고 7주": a settled sale the balance shows sold.
  const auto soldBy = [](const std::wstring& line) {
    // Both markers are five characters long, so +5 lands on the number: in the example line the
    // balance 7 is below the 10 held before, so it counts as sold.
    const size_t before = line.find(L"주문 전 ");
    const size_t after = line.find(L"→ 잔고 ");
    if (before == std::wstring::npos || after == std::wstring::npos) return false;
    return std::wcstod(line.c_str() + after + 5, nullptr) <
           std::wcstod(line.c_str() + before + 5, nullptr);
  };
  const auto settled = std::count_if(logs.begin(), logs.end(), [&](const std::wstring& l) {
    return l.find(L"▶ 주문 확인 [AAPL]") != std::wstring::npos && soldBy(l);
  });
  if (settled > rulesDone)
    return Fail("the log settles " + std::to_string(settled) +
                " sales of AAPL as executed; the broker executed " + std::to_string(rulesDone));

  // JudgeCoin can record a violation, which stops the bound loop below.
  JudgeCoin();
  for (int account = 0; account < kAccounts && violation_.empty(); ++account)
    for (int stock = 0; stock < kStocks; ++stock) {
      const double bound = ratioBound_[account][stock];
      // Unbound rows (0 or -1) are skipped; 1e-9 absorbs rounding in the summed coin volumes.
      if (bound <= 0 || RulesSold(account, stock) <= bound + 1e-9) continue;
      std::ostringstream why;
      why << "the rules sold " << RulesSold(account, stock) << " of " << kAccountInfo[account].name
          << "'s " << kStockInfo[stock].code << " on a sell ratio of 50 % that leaves them "
          << bound;
      return Fail(why.str());
    }
  // Grace clocks move only when time passed, matching the reset in Run.
  if (violation_.empty() && timePassed) TrackStopLoss();
}

// The coin sums every accepted exchange order, since only C holds it; a stock sums the account's
// accepted orders that are not hand sales.
double TradingDay::RulesSold(int account, int stock) const {
  double sold = 0;
  if (stock == kCoin) {
    for (const auto& order : exchange_->Orders()) sold += std::atof(order.Member("volume").c_str());
    return sold;
  }
  for (const auto& order : broker_->Orders())
    if (order.account == kAccountInfo[account].name && order.code == kStockInfo[stock].code &&
        order.result == Broker::OrderResult::kAccepted &&
        std::find(handSales_.begin(), handSales_.end(), order.number) == handSales_.end())
      sold += order.quantity;
  return sold;
}

// Checks that the exchange accepted every coin order request, then that each new accepted sale
// meets the least order and came from a row the user ticked.
void TradingDay::JudgeCoin() {
  const auto requests = exchange_->RequestsTo(orv::test::ExchangePeer::kOrdersPath);
  const auto accepted = exchange_->Orders();
  // More requests than accepted orders means the exchange refused the difference.
  if (requests.size() > accepted.size())
    return Fail("the exchange refused " + std::to_string(requests.size() - accepted.size()) +
                " of the coin's " + std::to_string(requests.size()) + " sales");
  for (; coinRequestsJudged_ < accepted.size(); ++coinRequestsJudged_) {
    const auto& order = accepted[coinRequestsJudged_];
    const double volume = std::atof(order.Member("volume").c_str());
    std::ostringstream what;
    what << "the coin sale of " << order.Member("volume") << " ABC";
    // E.g. 0.004 ABC at a quote of 1,000,000 is worth 4,000 won, under the 5000-won least order.
    if (volume * quotes_[kCoin] < kLeastCoinOrderWon)
      return Fail(what.str() + " is worth less than the exchange's least order");
    if (!settings_[kC][kCoin].ticked)
      return Fail(what.str() + " went out while the user left the coin's row unticked");
  }
}

}  // namespace orv::walk

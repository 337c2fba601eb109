// The copies the engine hands the windows, and the trading tick's hand-overs.

#include "plugin/view/engine/window/ViewSnapshots.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/CriticalSection.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/window/ViewSnapshotsPart.h"

using orv::win::CSingleLock;

namespace {
// Stocks of this nation byte are counted in the master list but get no all-stock row.
constexpr int8_t kNationNotListed = '3';
}  // namespace

// Copies one holding into a grid row. The stock's fields are filled only when the holding has a
// stock; otherwise hasStock is false, nation and market are 0 and the market letter falls back to
// '1', as it also does for a stock with no letter.
HoldingRow_s MakeHoldingRow(const StockTrade_s& h) {
  HoldingRow_s r;
  const Stock_s* s = h.stock;
  r.key.accountNo = h.account_no;
  r.key.code = h.code;
  r.key.holdingKind = h.holding_kind;
  r.key.loanDate = h.loan_date;
  r.accountIndex = h.account_index;
  r.credit = h.credit;
  r.runningIndex = h.running_index;
  r.brokerId = h.broker_id;
  r.nation = s ? s->nation : 0;
  r.buyExchangeRate = h.buy_exchange_rate;
  r.hasStock = s != nullptr;
  r.market = s ? s->market : 0;
  r.marketLetter = s && s->market_letter ? static_cast<uint8_t>(s->market_letter) : '1';
  if (s) r.name = s->name;
  if (s) r.band = s->listing.band;
  r.autoTrade = h.auto_trade != 0;
  r.sms = h.sms_on != 0;
  r.reBuy = h.rebuy_on != 0;
  r.closeOut = h.close_out_on != 0;
  r.sellRatio = h.sell_ratio;
  r.stopLossRate = h.stop_loss_rate;
  r.stopLossPrice = CHoldingEdits::StopLossPrice(&h);
  r.profitOffset = h.profit_offset;
  r.stepValue = h.step_value;
  r.sellRate = h.sell_rate;
  r.minTakeProfit = h.min_take_profit;
  r.stepWidth = h.step_width;
  r.splitAmount = h.split_amount;
  r.levelText = h.level_text;
  r.curStep = h.cur_step;
  r.sellSplitQty = h.sell_split_qty;
  // The kept quantity shows only for a sell ratio below 100; at 100 or more the row shows 0.
  r.keptQty = h.sell_ratio < 100.0 ? h.remaining_qty : 0;
  r.price = CHoldingEdits::HoldingPrice(&h);
  // This is worked out before the fallback below, so a row that shows the stock's own price is
  // never marked as priced in the quote currency.
  r.priceInQuoteCurrency = s && s->market == kMarketCoin && h.quote_currency != 0 && r.price > 0;
  // Without a coin price in the holding's currency the row shows the stock's price.
  if (s && !(r.price > 0)) r.price = s->cur_price;
  if (s) {
    r.changeRate = s->change_rate;
    r.strength = s->listing.strength;
    r.score = s->listing.score;
    r.dayScore = s->day_score;
    r.minuteScore = s->minute_score;
    r.inst10 = s->listing.inst10;
    r.instToday = s->listing.inst_today;
    r.foreign10 = s->listing.foreign10;
    r.foreignToday = s->listing.foreign_today;
    r.foreignUp = s->listing.foreign_up;
    r.foreignDown = s->listing.foreign_down;
  }
  r.quantity = h.quantity;
  r.avgPrice = h.avg_price;
  r.purchase = h.purchase;
  r.valuation = h.valuation;
  r.profit = h.profit;
  r.profitAmount = h.profit_amount;
  r.profitRate = h.profit_rate;
  r.tax = h.tax;
  r.commission = h.commission;
  r.loanAmount = h.loan_amount;
  r.stepThreshold = h.step_threshold;
  r.stepOrders = h.step_orders;
  r.checkTime = h.check_time;
  r.entryTime = h.entry_time;
  r.exitTime = h.exit_time;
  return r;
}

// The all-stock grid's row: identity, prices and the whole listing block, without any holding
// fields.
StockRow_s MakeStockRow(const Stock_s& s) {
  StockRow_s r;
  r.code = s.code;
  r.name = s.name;
  r.market = s.market;
  r.marketLetter = s.market_letter;
  r.listIndex = s.list_index;
  r.interest = s.interest != 0;
  r.curPrice = s.cur_price;
  r.openPrice = s.open_price;
  r.highPrice = s.high_price;
  r.lowPrice = s.low_price;
  r.change = s.change;
  r.changeRate = s.change_rate;
  r.listing = s.listing;
  return r;
}

// Only the price fields; the code tells the window which row they belong to.
StockQuoteRow_s MakeStockQuote(const Stock_s& s) {
  StockQuoteRow_s q;
  q.code = s.code;
  q.curPrice = s.cur_price;
  q.openPrice = s.open_price;
  q.highPrice = s.high_price;
  q.lowPrice = s.low_price;
  q.change = s.change;
  q.changeRate = s.change_rate;
  return q;
}

FoundStock_s MakeFoundStock(const Stock_s& s) {
  FoundStock_s f;
  f.market = s.market;
  f.marketLetter = s.market_letter;
  f.nation = s.nation;
  // nation_code is a fixed char field. strnlen stops at its first NUL or at its size, so an
  // unterminated field is copied up to its end and no further.
  f.nationCode.assign(s.nation_code, s.nation_code + strnlen(s.nation_code, sizeof s.nation_code));
  f.code = s.code;
  f.name = s.name;
  f.curPrice = s.cur_price;
  f.changeRate = s.change_rate;
  f.coinWonPrice = s.coin_prices[0];
  return f;
}

// Writes in_grid on every holding as it copies, so a holding with quantity 0 or less gets 0 and no
// row. It also lists the key and label of each non-null account, the close-out option and the edit
// count the copy was made at.
HoldingsSnapshot_s CViewSnapshots::SnapshotHoldings() {
  HoldingsSnapshot_s snapshot;
  // PrepareHoldingsForWindow calls in with this lock already held, so the same thread takes it a
  // second time here.
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* h = entry.first;
    // The holdings grid shows what is held; the others leave it (their rows are hidden).
    h->in_grid = h->quantity > 0 ? 1 : 0;
    if (h->in_grid) snapshot.rows.push_back(MakeHoldingRow(*h));
  }
  for (const auto& [label, account] : m_engine.Accounts())
    if (account) snapshot.accounts.emplace_back(account->key, account->label);
  snapshot.closeOutAll = m_engine.Options().close_out_before_end != 0;
  // Read after the rows were copied. An edit noted after this read leaves the copy counted as
  // older than that edit.
  snapshot.holdingEdits = m_handOver.Edits();
  return snapshot;
}

// The held rows only, for a quotes copy. Unlike SnapshotHoldings it leaves in_grid as it is and
// copies no accounts.
std::vector<HoldingRow_s> CViewSnapshots::SnapshotHeldRows() {
  std::vector<HoldingRow_s> rows;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (const auto& entry : m_engine.Stocks().Holdings())
    if (entry.first->quantity > 0) rows.push_back(MakeHoldingRow(*entry.first));
  return rows;
}

// Pairs the held rows with the edit count, then adds a quote for each stock that PostIfChanged
// reports. Null entries and nation '3' stocks are skipped, as they are in the master list copy.
QuotesSnapshot_s CViewSnapshots::SnapshotQuotes() {
  QuotesSnapshot_s snapshot;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  snapshot.holdings = SnapshotHeldRows();
  snapshot.holdingEdits = m_handOver.Edits();
  for (const auto& [code, stock] : m_engine.Stocks().Master()) {
    if (!stock || stock->nation == kNationNotListed) continue;
    StockQuoteRow_s quote;
    if (m_engine.Quotes().PostIfChanged(stock, &quote)) snapshot.stocks.push_back(std::move(quote));
  }
  return snapshot;
}

// Runs after a quote pass. The fresh copy is kept under the lock, then the pass is marked applied
// outside it; HandOverAppliedQuotes later publishes what was kept.
void CViewSnapshots::PrepareQuotesForWindow() {
  bool newQuotes = false;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    QuotesSnapshot_s fresh = SnapshotQuotes();
    // Only moved stock prices count as new; the held rows are always copied and alone do not call
    // QuotesReady.
    newQuotes = !fresh.stocks.empty();
    m_engine.Quotes().KeepReady(std::move(fresh));
  }
  m_engine.Quotes().MarkApplied();
  // A price that moved is handed to the window at once; a pass that moved none waits for the
  // trading tick, which hands the held rows over once a second.
  if (newQuotes && m_engine.Window()) m_engine.Window()->QuotesReady();
}

// Publishes only when TakeApplied answers true, that is after a pass marked its quotes applied.
void CPelomarEngine::HandOverAppliedQuotes() {
  if (m_quotes.TakeApplied()) m_viewSnapshots.PublishQuotes();
}

// Assets as a percentage of the loan: 150 against 100 gives 150.0. A loan of 0 or less gives 0
// instead of a division.
double CollateralRatioOf(double assets, double loan) {
  return loan > 0 ? assets / loan * 100.0 : 0.0;
}

// Builds one row per account in the map, then one per agent that has recorded errors and whose
// account record is not in the map. It sums the domestic totals from non-overseas accounts and the
// US totals from overseas accounts and from a securities agent's m_domesticRecord. The agent list
// is copied before the view lock is taken.
AccountSummarySnapshot_s CViewSnapshots::SnapshotAccountSummary() {
  AccountSummarySnapshot_s snapshot;
  AccountTotals_s& totals = snapshot.totals;
  // The agents are copied before the view lock is taken: the agent map has a lock of its own.
  const CAgentSessions::AgentList agents = m_engine.Sessions().Agents();
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  // Counts the positive holdings per account record; a holding without an account is not counted.
  std::map<const group_info_s*, int> held;
  for (const auto& entry : m_engine.Stocks().Holdings())
    if (entry.first->quantity > 0 && entry.first->account) ++held[entry.first->account];
  for (const auto& [label, account] : m_engine.Accounts()) {
    if (!account) continue;
    const group_info_s& a = *account;
    AccountSummaryRow_s row;
    row.label = label;
    const CStockAgentBase* agent = a.agent;
    row.brokerId = agent ? agent->m_brokerId : 0;
    CAccountBook::Status_s status = m_engine.AccountBook().StatusOf(a.key);
    row.errors = status.errors;
    row.message = std::move(status.message);
    // Checked only after at least one query with no recorded errors.
    row.checked = a.query_count > 0 && row.errors == 0 ? 1 : 0;
    auto count = held.find(account);
    row.holdings = count == held.end() ? 0 : count->second;
    row.estimatedDeposit = a.deposit;
    // What the account owes: a D+2 deposit below zero.
    row.receivable = a.cash < 0 ? -a.cash : 0;
    row.stockValuation = a.eval_total;
    row.withdrawable = a.withdrawable;
    row.d2Deposit = a.cash;
    row.estimatedAssets = a.deposit_asset;
    row.tax = a.page_tax;
    row.fees = a.page_commission;
    row.creditAmount = a.credit_amount;
    // A ratio above 0 from the account is shown as it is; otherwise it is derived, so 3,000
    // estimated assets against 2,000 credit give 150.
    row.collateralRatio =
        a.loan_to_value > 0 ? a.loan_to_value : CollateralRatioOf(a.deposit_asset, a.credit_amount);
    row.todayBuy = a.today_buy;
    row.todaySell = a.today_sell;
    row.todayProfit = a.realized_profit;

    // An overseas account's own record feeds only the US totals. An account with a null agent
    // counts as domestic and adds no US figures, and neither does a coin agent's account.
    const bool overseas = agent && agent->m_marketKind == kMarketOverseas;
    const group_info_s* us = overseas ? &a : nullptr;
    if (!overseas) {
      totals.d2Deposit += a.cash;
      totals.estimatedAssets += a.deposit_asset;
      totals.purchase += a.total_buy;
      totals.creditLoan += a.credit_amount;
      totals.fees += a.page_commission;
      totals.taxes += a.page_tax;
      // A domestic securities agent keeps its overseas balance in its second record.
      if (agent && agent->m_marketKind != kMarketCoin) us = &agent->m_domesticRecord;
    }
    if (us) {
      totals.usPurchase += us->total_buy;
      totals.usFees += us->page_commission;
      totals.usTax += us->page_tax;
      totals.usEstimatedAssets += us->deposit_asset;
    }
    snapshot.accounts.push_back(std::move(row));
  }
  // An account enters the map with its first deposit read; one whose reads were all refused so
  // far is listed too, with its failures and the broker's word, and no figures.
  std::set<const group_info_s*> listed;
  for (const auto& entry : m_engine.Accounts()) listed.insert(entry.second);
  for (const auto& entry : agents) {
    const CStockAgentBase* agent = entry.second;
    // An agent whose record already has a row, or one with no recorded errors, gets no extra row.
    if (!agent || listed.count(&agent->m_accountRecord) != 0) continue;
    CAccountBook::Status_s status = m_engine.AccountBook().StatusOf(agent->m_key);
    if (status.errors == 0) continue;
    AccountSummaryRow_s row;
    // The agent's own label when it is set, else the label in its account record.
    row.label = agent->m_label ? agent->m_label : agent->m_accountRecord.label;
    row.brokerId = agent->m_brokerId;
    row.errors = status.errors;
    row.message = std::move(status.message);
    row.checked = 0;
    // With read 0 the row carries only the label, broker, errors and message; its figures keep
    // their defaults.
    row.read = 0;
    snapshot.accounts.push_back(std::move(row));
  }
  // The total ratio is always derived from the summed domestic assets and credit, never taken from
  // an account's own ratio.
  totals.collateralRatio = CollateralRatioOf(totals.estimatedAssets, totals.creditLoan);
  return snapshot;
}

// The kept passwords are applied even when there is no window; the summary is built only when a
// window exists.
void CViewSnapshots::PublishAccountSummary() {
  // Accounts a log-in brought get the passwords the user chose to keep.
  m_engine.AccountPass().ApplyKeptAccountPasswords();
  if (m_engine.Window())
    m_engine.Window()->ShowAccountSummary(
        std::make_shared<const AccountSummarySnapshot_s>(SnapshotAccountSummary()));
}

// The posted marks are forgotten, then each stock copied is noted as posted. Null and nation '3'
// entries get no row and are left unnoted.
MasterListSnapshot_s CViewSnapshots::SnapshotMasterList() {
  MasterListSnapshot_s snapshot;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  // The list carries every current price: quotes copied before it are older.
  m_engine.Quotes().ForgetPosted();
  snapshot.stocks.reserve(m_engine.Stocks().Master().size());
  for (const auto& [code, stock] : m_engine.Stocks().Master()) {
    if (!stock || stock->nation == kNationNotListed) continue;
    snapshot.stocks.push_back(MakeStockRow(*stock));
    m_engine.Quotes().NotePosted(stock);
  }
  return snapshot;
}

// Takes the newest n candles ending at NewestCandlePlace, n being the smallest of series.count,
// limit and newest+1. With newest 99 and limit 60 that is places 40 to 99. A negative newest
// answers empty bars.
ChartBars_s MakeChartBars(const StockSeries_s& series, bool minutes, int limit) {
  ChartBars_s bars;
  const int newest = NewestCandlePlace(series);
  if (newest < 0) return bars;
  const int n = std::min({series.count, limit, newest + 1});
  const int first = newest + 1 - n;
  // A place past the end of a shorter array reads the fallback, so a missing open, high, low, time
  // or date array gives 0 instead of a read out of range.
  auto at = [](const auto& values, int place, auto fallback) {
    return place < static_cast<int>(values.size()) ? values[place] : fallback;
  };
  // The envelope lines run from the oldest price the block was computed from: their newest
  // value belongs to the newest candle.
  int envNewest = -1;
  // The newest envelope place is the last one whose middle is above 0. If there is none, envNewest
  // stays -1 and every bar gets 0 envelope values.
  for (int i = static_cast<int>(series.env_middle.size()) - 1; i >= 0; --i)
    if (series.env_middle[i] > 0) {
      envNewest = i;
      break;
    }
  for (int place = first; place <= newest; ++place) {
    const double close = series.close[place];
    bars.close.push_back(close);
    const double open = at(series.open, place, 0.0);
    const double high = at(series.high, place, 0.0);
    const double low = at(series.low, place, 0.0);
    // A bar with open, high or low at 0 or below is drawn flat at its close.
    const bool candle = open > 0 && high > 0 && low > 0;
    bars.open.push_back(candle ? open : close);
    bars.high.push_back(candle ? high : close);
    bars.low.push_back(candle ? low : close);
    bars.labels.push_back(minutes ? at(series.time, place, 0) : at(series.date, place, 0));
    // Envelope places line up from the newest end. With newest 99 and envNewest 79, place 95 reads
    // envelope place 75. A place before the envelope's first value, or past the end of the lower
    // or upper arrays, gets 0.
    const int env = envNewest - (newest - place);
    const bool hasEnv = envNewest >= 0 && env >= 0 &&
                        env < static_cast<int>(series.env_lower.size()) &&
                        env < static_cast<int>(series.env_upper.size());
    bars.envLow.push_back(hasEnv ? series.env_lower[env] : 0.0);
    bars.envMid.push_back(hasEnv ? series.env_middle[env] : 0.0);
    bars.envHigh.push_back(hasEnv ? series.env_upper[env] : 0.0);
  }
  return bars;
}

// Resets *out first, so a false answer leaves an empty snapshot. A null or empty code fails before
// the lock is taken.
bool CViewSnapshots::SnapshotStockChart(uint8_t market, const wchar_t* code,
                                        StockChartSnapshot_s* out) {
  *out = StockChartSnapshot_s();
  if (!code || !*code) return false;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  const Stock_s* stock = m_engine.Stocks().FindStockByCode(market, code, nullptr, true, nullptr);
  if (!stock) return false;
  out->market = stock->market;
  out->code = stock->code;
  out->name = stock->name;
  out->day = MakeChartBars(stock->day, false);
  out->minute = MakeChartBars(stock->minute, true);
  return true;
}

void CViewSnapshots::PublishStockChart(uint8_t market, const wchar_t* code) {
  if (!m_engine.Window()) return;
  auto chart = std::make_shared<StockChartSnapshot_s>();
  // A stock that is not found is sent as a null chart, which is how the window learns that no list
  // holds it.
  if (!SnapshotStockChart(market, code, chart.get())) chart.reset();
  m_engine.Window()->ShowStockChart(std::move(chart));
}

// The new copy replaces any kept copy the tick has not taken yet. m_accountRefresh is set to 1
// only after the lock is released.
void CViewSnapshots::PrepareHoldingsForWindow() {
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    m_handOver.Keep(std::make_shared<HoldingsSnapshot_s>(SnapshotHoldings()));
    // A quotes copy the tick has not taken is older: its holding rows would put older values
    // over these.
    m_engine.Quotes().DropReadyHoldings();
  }
  m_engine.AccountPass().m_accountRefresh.store(1);
}

// The kept copy is taken under the lock, but the window is called outside it.
void CViewSnapshots::PublishHoldings() {
  if (!m_engine.Window()) return;
  std::shared_ptr<HoldingsSnapshot_s> ready;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    ready = m_handOver.Take();
  }
  // A refresh asked for without a copy made (a login, a logout, tests) is copied here.
  if (!ready) ready = std::make_shared<HoldingsSnapshot_s>(SnapshotHoldings());
  m_engine.Window()->ShowHoldings(std::move(ready));
}

// TakeReady hands over the copy PrepareQuotesForWindow kept; the window is called without the view
// lock.
void CViewSnapshots::PublishQuotes() {
  if (!m_engine.Window()) return;
  std::shared_ptr<QuotesSnapshot_s> ready = m_engine.Quotes().TakeReady();
  // Quotes marked applied without a copy made (tests that set the mark themselves) are copied
  // here.
  if (!ready) ready = std::make_shared<QuotesSnapshot_s>(SnapshotQuotes());
  m_engine.Window()->ShowQuotes(std::move(ready));
}

void CViewSnapshots::PublishMasterList() {
  if (m_engine.Window())
    m_engine.Window()->ShowMasterList(
        std::make_shared<const MasterListSnapshot_s>(SnapshotMasterList()));
}

// Answers 0 for a null or empty code or an unknown stock, else what AddMyStock answers. The list
// options are synced under the view lock even when no stock is found.
int CHoldingEdits::AddMyStockByCode(uint8_t market, const wchar_t* code, int mode, uint8_t source,
                                    bool refresh) {
  if (!code || !*code) return 0;
  CSingleLock lock(&m_viewLock, TRUE);
  Stock_s* stock = m_stocks.FindStockByCode(market, code, nullptr, true, nullptr);
  // The budget may have changed since the configuration was last put in force (the monitoring
  // view edits the limit in place).
  m_engine.Config().SyncStockListOptions();
  return stock ? m_stocks.AddMyStock(stock, mode, source, refresh) : 0;
}

// ---------------------------------------------------------------------------------------
// Lookups and commands for the windows

bool CViewSnapshots::FindStockCopy(uint8_t market, const std::wstring& text, StockLookup how,
                                   FoundStock_s* out) {
  // An empty text finds nothing. A found stock is copied only when out is given; the answer says
  // only whether one was found.
  if (text.empty()) return false;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  const Stock_s* stock = nullptr;
  switch (how) {
    // Searches the given market alone and passes false where the other lookups pass true.
    case StockLookup::kCode:
      stock = m_engine.Stocks().FindStockByCode(market, text.c_str(), nullptr, false, nullptr);
      break;
    case StockLookup::kCodeOrNameInMarket:
    case StockLookup::kCodeOrName: {
      // Market 0 means domestic. A name match from any market is accepted for kCodeOrName, but
      // only one from that market for kCodeOrNameInMarket.
      const uint8_t kind = market > 0 ? market : kMarketDomestic;
      stock = m_engine.Stocks().FindStockByCode(kind, text.c_str(), nullptr, true, nullptr);
      if (!stock) {
        const Stock_s* named = m_engine.Stocks().FindStockByName(text.c_str(), nullptr, 0);
        if (named && (how == StockLookup::kCodeOrName || named->market == kind)) stock = named;
      }
      break;
    }
    case StockLookup::kCodeInAnyMarket:
      // The given market is tried first, then each of the five markets in the order listed until
      // one matches, so the given market may be searched twice.
      stock = m_engine.Stocks().FindStockByCode(market, text.c_str(), nullptr, true, nullptr);
      for (uint8_t other :
           {kMarketDomestic, kMarketOverseas, kMarketThird, kMarketCoin, kMarketCoinBtc}) {
        if (stock) break;
        stock = m_engine.Stocks().FindStockByCode(other, text.c_str(), nullptr, true, nullptr);
      }
      break;
  }
  if (!stock) return false;
  if (out) *out = MakeFoundStock(*stock);
  return true;
}

std::vector<std::wstring> CViewSnapshots::AccountLabelList() {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().Labels();
}

bool CViewSnapshots::HasAccountLabel(const std::wstring& label) {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().Find(label.c_str()) != nullptr;
}

std::wstring CViewSnapshots::DefaultAccountLabel(uint8_t market) {
  // Both coin markets map to the first coin role, the overseas market to its own role, and every
  // other market to the default domestic role.
  const AgentRole role = market == kMarketOverseas                        ? AgentRole::kOverseas
                         : market == kMarketCoin || market == kMarketCoinBtc ? AgentRole::kFirstCoin
                                                                             : AgentRole::kDefaultDomestic;
  // Only compared: the agent is not reached through the pointer.
  const CStockAgentBase* agent = m_engine.Sessions().Role(role);
  // The role is asked before the view lock is taken; a role with no agent answers an empty label,
  // as does an agent that has no account in the map.
  if (!agent) return {};
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (const auto& [label, account] : m_engine.Accounts())
    if (account && account->agent == agent) return label;
  return {};
}

bool CViewSnapshots::FirstAccountKey(uint32_t* key) {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  return m_engine.AccountBook().FirstKey(key);
}

// True as soon as any of the kHeldCount held lists has an entry.
bool CViewSnapshots::HasHeldStocks() {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (int i = 0; i < CStockLists::kHeldCount; ++i)
    if (!m_engine.Stocks().Held(i).empty()) return true;
  return false;
}

// A null stock is ignored; otherwise the stock is filed under its code, replacing any earlier
// stock filed under the same code.
void CViewSnapshots::KeepSpareStock(Stock_s* stock) {
  if (!stock) return;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_engine.SpareStocks()[stock->code] = stock;
}

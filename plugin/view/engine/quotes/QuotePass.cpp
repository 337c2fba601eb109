// Quote polling: one pass of a quote worker asks the agents of its market for the prices of
// the poll list, logs each query's outcome and applies the prices to every holding (valuation,
// profit, account totals and the per-stock rule check). The poll lists are rebuilt from the
// own, held and auto-buy lists under the view lock.
//
// A pass polls a copy of its poll list taken under the view lock, so the account worker can
// merge new stocks into the list while a poll is under way; the records themselves belong to
// the master list, which is only freed while the workers are stopped.

#include "plugin/view/engine/quotes/QuotePass.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/Messages.h"

namespace {
constexpr DWORD kQuoteLogKind = 4;
constexpr int kOverseasPauseMs = 600;
constexpr int kCoinPauseMs = 600;
constexpr int32_t kCoinAgentKind = 9;
constexpr int kDomesticList = CQuoteState::kDomesticList;
constexpr int kOverseasList = CQuoteState::kOverseasList;
constexpr int kCoinKrwList = CQuoteState::kCoinKrwList;
constexpr int kCoinBtcList = CQuoteState::kCoinBtcList;
// Quote pacing: passes start about 1010 ms apart.
constexpr DWORD kQuotePassSpacingMs = 1010;
constexpr DWORD kQuotePassLongMs = 1000;
constexpr DWORD kQuoteAfterLongPassMs = 10;
constexpr DWORD kQuotePollingOffPauseMs = 100;
// A quote cycle with nobody signed in does nothing; it waits this long before looking again.
constexpr DWORD kNobodySignedInPauseMs = 500;
// How often a wait for the passes in flight looks again.
constexpr DWORD kDrainStepMs = 10;

// Merges `from` into `into`; answers the entries added or already there.
int MergeInto(StockViewMap& into, const StockMap& from, int market = 0) {
  int merged = 0;
  for (const auto& entry : from) {
    Stock_s* stock = entry.second;
    if (!stock || (market != 0 && stock->market != market)) continue;
    into.emplace(stock->code, stock);
    ++merged;
  }
  return merged;
}
}  // namespace

CQuoteState& CQuotePass::Quotes() { return m_engine.Quotes(); }
const CQuoteState& CQuotePass::Quotes() const { return m_engine.Quotes(); }

void CQuotePass::MarkQuoteListsChanged() { Quotes().MarkListsChanged(); }

void CQuotePass::RefreshAllStockGrids() {
  m_engine.ViewFlags().m_gridRebuildRequest.store(1);
  MarkQuoteListsChanged();
  RebuildQuoteLists(0, 0);
}

int CQuotePass::RebuildQuoteLists(int selector, int force) {
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  if (!force && !Quotes().ListsChanged()) return 0;
  int merged = 0;
  // The stock the user selected is polled with its market's list.
  Stock_s* const selected = Quotes().Selected();
  auto mergeCurrent = [&](StockViewMap& list, int market) {
    if (!selected || selected->market != market) return;
    list.emplace(selected->code, selected);
    ++merged;
  };
  // Held stocks are polled too: the sell pass prices them.
  if (selector == 0 || selector == 1) {
    StockViewMap& list = Quotes().List(kDomesticList);
    merged += MergeInto(list, m_engine.Stocks().MyList(CStockLists::kMyDomestic));
    merged += MergeInto(list, m_engine.Stocks().Held(CStockLists::kHeldDomestic));
    merged += MergeInto(list, m_engine.Stocks().Watch(0));
    mergeCurrent(list, kMarketDomestic);
  }
  if (selector == 0 || selector == 2) {
    StockViewMap& list = Quotes().List(kOverseasList);
    merged += MergeInto(list, m_engine.Stocks().MyList(CStockLists::kMyOverseas));
    merged += MergeInto(list, m_engine.Stocks().Held(CStockLists::kHeldOverseas));
    merged += MergeInto(list, m_engine.Stocks().Watch(1));
    mergeCurrent(list, kMarketOverseas);
  }
  if (selector == 0 || selector == 9 || selector == 10) {
    StockViewMap& krw = Quotes().List(kCoinKrwList);
    merged += MergeInto(krw, m_engine.Stocks().MyList(CStockLists::kMyCoin), kMarketCoin);
    merged += MergeInto(krw, m_engine.Stocks().Held(CStockLists::kHeldCoin));
    merged += MergeInto(krw, m_engine.Stocks().Watch(2));
    mergeCurrent(krw, kMarketCoin);
    StockViewMap& btc = Quotes().List(kCoinBtcList);
    merged += MergeInto(btc, m_engine.Stocks().Held(CStockLists::kHeldCoinBtc));
    merged += MergeInto(btc, m_engine.Stocks().Watch(2));
    mergeCurrent(btc, kMarketCoinBtc);
  }
  Quotes().ClearListsChanged();
  return merged;
}

int CQuotePass::SetCurStock(uint8_t market, const wchar_t* code) {
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    Stock_s* const selected =
        code && *code ? m_engine.Stocks().FindMasterStock(market, code) : nullptr;
    Quotes().SetSelected(selected);
    if (!selected) return 0;
  }
  return RebuildQuoteLists(market, 1);
}

CStockAgentBase* CQuotePass::OverseasQuoteAgent() {
  const AgentRoles_s roles = m_engine.Sessions().Roles();
  if (roles.overseas && roles.overseas->m_marketKind == kMarketOverseas) return roles.overseas;
  bool foreignTrading = false;
  {
    orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
    foreignTrading = m_engine.Options().overseas_on != 0;
  }
  CStockAgentBase* domestic = roles.defaultDomestic;
  if (foreignTrading && domestic && domestic->m_marketKind == kMarketDomestic &&
      ServesOverseasStocks(*domestic))
    return domestic;
  return nullptr;
}

DWORD CQuotePass::RunQuotePass(CURL* curl, int market) {
  const DWORD start = orv::win::GetTickCount();
  if (m_engine.PriceSimulation().SimulationMode() != 0) {
    ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
    m_engine.ViewSnapshots().PrepareQuotesForWindow();
    return start;
  }
  LogStream priceLog = m_engine.Logs().OpenPriceLog();
  // The agents hand the pass's price lines to the log; the pass sends them to the file once,
  // however it ends.
  struct FlushAtEnd {
    FILE* stream;
    ~FlushAtEnd() { FlushPriceLog(stream); }
  } flushAtEnd{priceLog.get()};
  int total = 0;
  if (!Quotes().Polling() || !m_engine.IsRunning()) return start;

  auto log = [&](const wchar_t* what, const char* verdict, CStockAgentBase* agent, int count) {
    m_engine.Logs().AddLogMsg(0, kQuoteLogKind, 0, L"",
                              StrPrintfW(L"%d\t▶ %ls [%d] %ls 시세 조회 %s (R=%s/%d) : %d 개...",
                                         static_cast<int>(orv::win::GetTickCount()),
                                         agent->m_brokerName, agent->m_marketKind, what, verdict,
                                         agent->m_pollMessage, agent->m_pollCode, count)
                                  .c_str(),
                              0);
  };
  auto intervalPassed = [&](const CStockAgentBase* agent) {
    return orv::win::TickElapsed(agent->m_lastPollTick, orv::win::GetTickCount()) >=
           agent->m_pollInterval;
  };
  // An agent polls a list of its own market, or (marketKind) another market's its broker serves.
  auto pollList = [&](CStockAgentBase* agent, StockViewMap* list, int pauseMs, int32_t marketKind) {
    agent->m_pollMessage[0] = 0;
    agent->m_pollCode = 0;
    return agent->UpdatePrices(curl, static_cast<uint8_t>(marketKind), agent->m_coinMarket,
                               static_cast<uint8_t>(m_engine.Clock().SessionState()), list,
                               m_engine.RunningFlag(), pauseMs, agent->m_pollMessage,
                               &agent->m_pollCode, priceLog.get());
  };
  auto poll = [&](CStockAgentBase* agent, int index, int pauseMs) {
    std::unique_ptr<StockViewMap> list = Quotes().CopyList(index);
    return pollList(agent, list.get(), pauseMs, agent->m_marketKind);
  };
  auto pollAs = [&](CStockAgentBase* agent, int index, int pauseMs, int32_t marketKind) {
    std::unique_ptr<StockViewMap> list = Quotes().CopyList(index);
    return pollList(agent, list.get(), pauseMs, marketKind);
  };
  auto stillThere = [&](CStockAgentBase* agent) {
    return m_engine.IsRunning() && m_engine.Sessions().Find(agent->m_key);
  };

  if (market == 1 || market == 2) {
    // Taken before the domestic poll: at night a domestic log-in's agent polls both lists, and
    // its domestic poll must not put off the overseas one.
    CStockAgentBase* overseas = OverseasQuoteAgent();
    const bool overseasDue =
        overseas && m_engine.Clock().CurrentMarket() == 2 && intervalPassed(overseas);
    CStockAgentBase* domestic = m_engine.Sessions().Roles().defaultDomestic;
    if (domestic && domestic->m_marketKind == 1 &&
        (m_engine.Clock().CurrentMarket() == 1 || domestic->m_priceUpdates <= 0) &&
        intervalPassed(domestic)) {
      const int count = poll(domestic, kDomesticList, static_cast<int>(domestic->m_pollInterval));
      if (!stillThere(domestic)) return 0;
      // Domestic prices count toward the application like every other market's.
      total += count;
      if (domestic->m_pollCode != 0) {
        log(L"국내", "ERROR", domestic, count);
        domestic->m_pollOkLogged = -1;
      } else {
        // Every answered poll is logged: the log's last line shows that polling goes on.
        log(L"국내", "OK", domestic, count);
        domestic->m_pollOkLogged = count;
        domestic->m_lastPollTick = start;
      }
    }
    if (overseasDue) {
      const int count = pollAs(overseas, kOverseasList, kOverseasPauseMs, kMarketOverseas);
      total += count;
      if (!stillThere(overseas)) return 0;
      if (count < 1 || overseas->m_pollCode != 0) log(L"미국", "ERROR", overseas, count);
      overseas->m_lastPollTick = start;
    }
  } else if (market == kMarketCoin) {
    // Each coin is polled once a pass, at the first exchange (in key order) whose market list
    // names it, else at the first that has no list to tell; a coin no exchange of the session
    // trades is polled nowhere, and the log says so once.
    std::vector<CStockAgentBase*> exchanges;
    for (const auto& entry : m_engine.Sessions().Agents())
      if (entry.second && entry.second->m_marketKind == kCoinAgentKind)
        exchanges.push_back(entry.second);
    for (const bool krw : {true, false}) {
      if (!m_engine.IsRunning()) break;
      std::vector<CStockAgentBase*> agents;
      for (CStockAgentBase* agent : exchanges)
        if ((agent->m_coinMarket == 0) == krw) agents.push_back(agent);
      const int index = krw ? kCoinKrwList : kCoinBtcList;
      if (agents.empty() || Quotes().ListEmpty(index)) continue;
      const std::unique_ptr<StockViewMap> list = Quotes().CopyList(index);
      std::vector<StockViewMap> shares(agents.size());
      for (const auto& [code, stock] : *list) {
        size_t at = agents.size();
        for (size_t i = 0; i < agents.size() && at == agents.size(); ++i)
          if (agents[i]->ListsMarket(code.c_str()) == 1) at = i;
        for (size_t i = 0; i < agents.size() && at == agents.size(); ++i)
          if (agents[i]->ListsMarket(code.c_str()) < 0) at = i;
        const bool unpolled = at == agents.size();
        if (Quotes().NoteCoinUnpolled(code, unpolled && stock && stock->market == kMarketCoin))
          m_engine.Logs().AddLogMsg(
              0, kQuoteLogKind, 0, L"",
              StrPrintfW(L"%d\t▶ 코인 시세 조회 제외 : %ls (로그인한 거래소 어디에도 없음)",
                         static_cast<int>(orv::win::GetTickCount()), code.c_str())
                  .c_str(),
              0);
        if (!unpolled) shares[at].emplace(code, stock);
      }
      for (size_t i = 0; i < agents.size(); ++i) {
        if (!m_engine.IsRunning()) break;
        CStockAgentBase* agent = agents[i];
        if (shares[i].empty() || !intervalPassed(agent)) continue;
        const int count = pollList(agent, &shares[i], kCoinPauseMs, agent->m_marketKind);
        total += count;
        if (!m_engine.IsRunning()) break;
        // Said once per market: the poll leaves it out from now on.
        for (const std::wstring& code : agent->TakeDroppedMarkets())
          m_engine.Logs().AddLogMsg(
              0, kQuoteLogKind, 0, L"",
              StrPrintfW(L"%d\t▶ %ls [%d] 코인 시세 조회 제외 : %ls (거래소 마켓 목록에 없음)",
                         static_cast<int>(orv::win::GetTickCount()), agent->m_brokerName,
                         agent->m_marketKind, code.c_str())
                  .c_str(),
              0);
        if (count < 1 || agent->m_pollCode != 0) log(L"코인", "ERROR", agent, count);
        agent->m_lastPollTick = start;
      }
    }
  }

  if (total >= 1 && m_engine.IsRunning()) {
    ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
    m_engine.ViewSnapshots().PrepareQuotesForWindow();
  }
  return start;
}

void CQuotePass::RunQuoteCycle(CURL* curl, int market) {
  if (m_engine.Clock().m_signedInUser.load() <= 0) {
    m_engine.PauseWorker(kNobodySignedInPauseMs);
    return;
  }
  if (!Quotes().Polling()) {
    m_engine.PauseWorker(kQuotePollingOffPauseMs);
    return;
  }
  Quotes().BeginPass();
  const DWORD start = m_engine.RunQuotePass(curl, market);
  Quotes().EndPass();
  if (start == 0) return;  // the pass ended because the workers stop
  const DWORD elapsed = orv::win::TickElapsed(start, orv::win::GetTickCount());
  m_engine.PauseWorker(elapsed < kQuotePassLongMs ? kQuotePassSpacingMs - elapsed
                                                  : kQuoteAfterLongPassMs);
}

void CQuotePass::WaitForQuotePasses(DWORD limitMs) {
  for (DWORD waited = 0; Quotes().PassesInFlight() != 0 && waited < limitMs; waited += kDrainStepMs)
    orv::win::Sleep(kDrainStepMs);
}

int CQuotePass::ApplyQuotesToHoldings(double* outBuy, double* outDay, double* outProfit,
                                      int ruleArg, int* outRowsChanged, int redraw) {
  const DWORD start = orv::win::GetTickCount();
  orv::win::CSingleLock lock(&m_engine.ViewLock(), TRUE);
  OwningHoldingMap& holdings = m_engine.Stocks().Holdings();
  // Every record a holding adds to starts the pass at 0: the accounts of the map, and the
  // records the map does not list (a domestic agent's overseas balance record), which would
  // otherwise grow by their holdings at every pass.
  // The records are few and a book's holdings run account by account: a short list does.
  std::vector<group_info_s*> recomputed;
  const auto note = [&recomputed](group_info_s* account) {
    if (account && (recomputed.empty() || recomputed.back() != account) &&
        std::find(recomputed.begin(), recomputed.end(), account) == recomputed.end())
      recomputed.push_back(account);
  };
  for (auto& entry : m_engine.Accounts()) note(entry.second);
  for (const auto& entry : holdings) note(entry.first->account);
  for (group_info_s* account : recomputed) {
    account->recomputing = 1;
    account->total_valuation = account->total_buy = account->total_profit = 0;
    account->total_further = 0;
  }
  // One walk over the holdings: a stock's running totals start at 0 when the first of its
  // holdings in this pass reaches it (0 is never a pass number, so a new record starts too).
  const uint32_t pass = Quotes().NextApplyPass();

  double valuationTotal = 0, profitTotal = 0, buyTotal = 0, dayTotal = 0;
  int rowsChanged = 0;
  for (const auto& entry : holdings) {
    StockTrade_s* holding = entry.first;
    Stock_s* stock = holding->stock;
    if (!stock) continue;
    double price = stock->cur_price;
    if (stock->market == kMarketCoin) price = stock->coin_prices[holding->quote_currency ? 1 : 0];
    if (!holding->sold_out) {
      int sell = 0;
      m_engine.CheckStockRules(holding, price, ruleArg, &sell);
    }
    const double valuation = price * holding->quantity;
    if (stock->run_pass != pass) {
      stock->run_pass = pass;
      stock->run_qty = stock->run_valuation = 0;
    }
    stock->run_valuation += valuation;
    stock->run_qty += holding->quantity;
    holding->valuation = valuation;
    holding->profit_amount = valuation - holding->purchase;
    // A coin valued in another currency than won (its own market's, or BTC) stays out of the
    // won totals: its amounts are not won.
    const bool wonValued = stock->market != kMarketCoin || holding->quote_currency == 0;
    if (!holding->sold_out && holding->quantity > 0 && wonValued) {
      if (group_info_s* account = holding->account) {
        account->total_valuation += valuation;
        account->total_buy += holding->purchase;
        account->total_profit += holding->profit_amount;
        account->total_further += holding->further_amount;
      }
      valuationTotal += valuation;
      profitTotal += holding->profit_amount;
      buyTotal += holding->purchase;
    }
    dayTotal += holding->day_value;
    bool heldMarkChanged = false;
    if (holding->quantity <= 0 && !holding->sold_out) {
      holding->sold_out = 1;
      heldMarkChanged = true;
    }
    // A held stock the grid does not show yet, or one whose held mark changed, needs the rows
    // rebuilt. A holding at quantity 0 is left out of the grid by every rebuild, so it counts
    // only when it is marked sold out: counting it on every pass would rebuild and repaint the
    // whole grid every second of a market where nothing changes.
    if ((!holding->in_grid && holding->quantity > 0) || heldMarkChanged) ++rowsChanged;
  }
  for (group_info_s* account : recomputed) account->recomputing = 0;
  Quotes().SetTotalValuation(valuationTotal);

  // Rows are the user-interface thread's: a changed row set is one rebuild request there;
  // otherwise the tick redraws the values once it sees the quotes applied.
  if (redraw && rowsChanged > 0 && m_engine.Window() && m_engine.ViewFlags().m_redrawPending.exchange(1) == 0)
    m_engine.Window()->PostViewMessage(WM_REDRAW_GRID, 0, 0);
  if (outBuy) *outBuy = buyTotal;
  if (outDay) *outDay = dayTotal;
  if (outProfit) *outProfit = profitTotal;
  if (outRowsChanged) *outRowsChanged = rowsChanged;
  Quotes().SetApplyMs(orv::win::TickElapsed(start, orv::win::GetTickCount()));
  return static_cast<int>(holdings.size());
}

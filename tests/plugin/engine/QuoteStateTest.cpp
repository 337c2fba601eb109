// The quote part's state as other threads see it: the copy of a poll list the quote worker
// polls while the account worker rebuilds the list, the copy the tick takes while a quote
// worker keeps newer quotes for it, the quotes handed to the window only when they changed, and
// one real-time client however many threads ask for it at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/CriticalSection.h"
#include "plugin/brokers/quotes/WebSocketQuoteThread.h"
#include "plugin/view/engine/quotes/QuoteState.h"

namespace {

using orv::win::CCriticalSection;
using orv::win::CSingleLock;

std::unique_ptr<Stock_s> MakeStock(const wchar_t* code, double price) {
  auto stock = std::make_unique<Stock_s>();
  std::wcsncpy(stock->code, code, kStockCodeLen);
  stock->cur_price = price;
  return stock;
}

TEST(QuoteState, PollListCopyIsWholeWhileTheListIsRebuilt) {
  CCriticalSection viewLock;
  CQuoteState quotes(viewLock);
  std::vector<std::unique_ptr<Stock_s>> records;
  for (const wchar_t* code : {L"000001", L"000002", L"000003", L"000004", L"000005"})
    records.push_back(MakeStock(code, 100));
  // The account worker's rebuilds alternate between two lists, each under the view lock.
  const std::set<std::wstring> small{L"000001", L"000002"};
  const std::set<std::wstring> large{L"000003", L"000004", L"000005"};
  auto fill = [&](const std::set<std::wstring>& codes) {
    CSingleLock lock(&viewLock, TRUE);
    StockViewMap& list = quotes.List(CQuoteState::kDomesticList);
    list.clear();
    for (const auto& record : records)
      if (codes.count(record->code)) list.emplace(record->code, record.get());
  };
  fill(small);

  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 5000; ++i) fill(i % 2 ? small : large);
    done.store(true);
  });
  int torn = 0;
  int copies = 0;
  while (!done.load() || copies == 0) {
    const std::unique_ptr<StockViewMap> copy = quotes.CopyList(CQuoteState::kDomesticList);
    std::set<std::wstring> codes;
    for (const auto& entry : *copy) codes.insert(entry.first);
    if (codes != small && codes != large) ++torn;
    ++copies;
  }
  worker.join();
  EXPECT_EQ(torn, 0) << "a poll copy mixed two rebuilds of the list";
  EXPECT_FALSE(quotes.ListEmpty(CQuoteState::kDomesticList));
  EXPECT_TRUE(quotes.ListEmpty(CQuoteState::kOverseasList));
  EXPECT_FALSE(quotes.PollListsEmpty());
}

// Round r changes only stock r % 3 to price r; the tick takes the copy now and then. Whatever
// rounds a taken copy merged, the tick must end with every stock's newest price, each stock
// once per copy, and never an older price after a newer one.
TEST(QuoteState, TheTickGetsEveryNewestQuoteWhileTheWorkerKeepsNewerOnes) {
  CCriticalSection viewLock;
  CQuoteState quotes(viewLock);
  const std::wstring codes[] = {L"000010", L"000020", L"000030"};
  constexpr int kRounds = 6000;
  auto keep = [&](int round) {
    QuotesSnapshot_s fresh;
    StockQuoteRow_s quote;
    quote.code = codes[round % 3];
    quote.curPrice = quote.openPrice = round;
    fresh.stocks.push_back(quote);
    HoldingRow_s holding;
    holding.stopLossPrice = round;
    fresh.holdings.push_back(holding);
    quotes.KeepReady(std::move(fresh));
    quotes.MarkApplied();
  };

  // Four rounds before the tick takes any: one copy with each stock once, at its newest.
  for (int round = 1; round <= 4; ++round) keep(round);
  std::shared_ptr<QuotesSnapshot_s> first = quotes.TakeReady();
  ASSERT_NE(first, nullptr);
  std::map<std::wstring, double> firstPrices;
  for (const StockQuoteRow_s& quote : first->stocks) firstPrices[quote.code] += quote.curPrice;
  EXPECT_EQ(firstPrices,
            (std::map<std::wstring, double>{{codes[0], 3}, {codes[1], 4}, {codes[2], 2}}));
  ASSERT_EQ(first->holdings.size(), 1u);
  EXPECT_EQ(first->holdings[0].stopLossPrice, 4);
  ASSERT_TRUE(quotes.TakeApplied());

  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 5; round <= kRounds; ++round) keep(round);
    done.store(true);
  });
  std::map<std::wstring, double> shown;
  int duplicated = 0, older = 0, torn = 0, staleHoldings = 0, taken = 0;
  auto take = [&] {
    if (!quotes.TakeApplied()) return;
    const std::shared_ptr<QuotesSnapshot_s> ready = quotes.TakeReady();
    if (!ready) return;
    ++taken;
    std::set<std::wstring> seen;
    double newest = 0;
    for (const StockQuoteRow_s& quote : ready->stocks) {
      if (!seen.insert(quote.code).second) ++duplicated;
      if (quote.curPrice != quote.openPrice) ++torn;
      if (quote.curPrice < shown[quote.code]) ++older;
      shown[quote.code] = quote.curPrice;
      newest = std::max(newest, quote.curPrice);
    }
    // The holdings are those of the newest round merged.
    if (ready->holdings.size() != 1 || ready->holdings[0].stopLossPrice != newest) ++staleHoldings;
  };
  while (!done.load()) take();
  worker.join();
  take();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(duplicated, 0) << "a stock came twice in one copy";
  EXPECT_EQ(older, 0) << "an older quote was shown after a newer one";
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(staleHoldings, 0) << "a copy's holding rows are not those of its newest round";
  for (int round = kRounds - 2; round <= kRounds; ++round)
    EXPECT_EQ(shown[codes[round % 3]], round) << "the window never got the newest quote";
  EXPECT_FALSE(quotes.AppliedPending());
  EXPECT_EQ(quotes.TakeReady(), nullptr) << "a taken copy is not taken again";
}

TEST(QuoteState, QuotesAreHandedOverOnlyWhenTheyChanged) {
  CCriticalSection viewLock;
  CQuoteState quotes(viewLock);
  std::unique_ptr<Stock_s> stock = MakeStock(L"005930", 70000);
  CSingleLock lock(&viewLock, TRUE);
  struct Step {
    const char* what;
    void (*change)(Stock_s&, CQuoteState&);
    bool posted;
  };
  const Step steps[] = {
      {"first sight", [](Stock_s&, CQuoteState&) {}, true},
      {"unchanged", [](Stock_s&, CQuoteState&) {}, false},
      {"price moved", [](Stock_s& s, CQuoteState&) { s.cur_price = 70100; }, true},
      {"change rate moved", [](Stock_s& s, CQuoteState&) { s.change_rate = 0.5; }, true},
      {"high moved", [](Stock_s& s, CQuoteState&) { s.high_price = 71000; }, true},
      // A record freed and made anew at the same place for another stock.
      {"other code", [](Stock_s& s, CQuoteState&) { std::wcscpy(s.code, L"000660"); }, true},
      {"forgotten (master list)", [](Stock_s&, CQuoteState& q) { q.ForgetPosted(); }, true},
      {"noted with the master list",
       [](Stock_s& s, CQuoteState& q) {
         s.cur_price = 69000;
         q.NotePosted(&s);
       },
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(*stock, quotes);
    StockQuoteRow_s row;
    ASSERT_EQ(quotes.PostIfChanged(stock.get(), &row), step.posted);
    if (step.posted) {
      EXPECT_EQ(row.code, stock->code);
      EXPECT_EQ(row.curPrice, stock->cur_price);
    }
  }
}

// A client whose thread only waits for its stop.
class IdleQuoteClient : public CWebSocketQuoteThread {
 public:
  ~IdleQuoteClient() override { Stop(); }
  void Run() override {
    while (IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(QuoteState, OneClientIsMadeHoweverManyThreadsAskAtOnce) {
  CCriticalSection viewLock;
  CQuoteState quotes(viewLock);
  std::atomic<int> made{0};
  const CQuoteState::StreamMaker make = [&]() -> std::shared_ptr<CWebSocketQuoteThread> {
    ++made;
    auto client = std::make_shared<IdleQuoteClient>();
    client->SetParams("wss://127.0.0.1:1/", "key", "secret", "token", "");
    return client;
  };
  constexpr uint32_t kAgent = 0x010B01;
  std::vector<std::thread> askers;
  std::vector<std::shared_ptr<CWebSocketQuoteThread>> got(4);
  for (size_t i = 0; i < got.size(); ++i)
    askers.emplace_back([&, i] { got[i] = quotes.EnsureStream(kAgent, make); });
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(made.load(), 1) << "two clients would subscribe the same stocks twice";
  ASSERT_NE(got[0], nullptr);
  for (const auto& client : got) EXPECT_EQ(client, got[0]);
  EXPECT_TRUE(quotes.StreamRunning());
  EXPECT_EQ(quotes.StreamOf(kAgent), got[0]);
  EXPECT_EQ(quotes.StreamOf(kAgent + 1), nullptr) << "another agent's renewed token";

  // Ended (a log-out): nothing runs until the next login makes a new client.
  const std::shared_ptr<CWebSocketQuoteThread> ended = quotes.TakeStream();
  ASSERT_EQ(ended, got[0]);
  ended->Stop();
  EXPECT_FALSE(quotes.StreamRunning());
  EXPECT_EQ(quotes.Stream(), nullptr);
  EXPECT_EQ(quotes.EnsureStream(kAgent, nullptr), nullptr);
  const std::shared_ptr<CWebSocketQuoteThread> next = quotes.EnsureStream(kAgent, make);
  EXPECT_EQ(made.load(), 2);
  EXPECT_NE(next, nullptr);
  quotes.TakeStream()->Stop();
}

}  // namespace

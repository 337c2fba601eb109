// The order bookkeeping on its own: the queue's lookup stays right when the queue changes
// behind its index, the sell pass takes each queued holding with the simulation it was decided
// under, an order recorded while an earlier one of the holding is still open keeps both, and of
// several threads sending an order of the same holding only one may.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "plugin/view/engine/orders/OrderBook.h"

namespace {

struct Holdings {
  Stock_s stock;
  StockTrade_s a, b;
  Holdings() {
    stock.market = 1;
    for (StockTrade_s* h : {&a, &b}) {
      h->stock = &stock;
      h->holding_kind = 1;
      h->account_no = 1;
    }
    wcscpy(a.code, L"005930");
    wcscpy(b.code, L"000660");
  }
};

TEST(OrderBook, TheQueueLookupFollowsChangesMadeBehindItsIndex) {
  Holdings h;
  COrderBook book;
  ASSERT_TRUE(book.Enqueue(&h.a, kQueuedOrder));
  EXPECT_FALSE(book.Enqueue(&h.a, QueuedOrderValue(2))) << "queued twice";
  EXPECT_EQ(book.FindQueued(1, 1, 0, L"005930", 1, 0), &h.a);
  EXPECT_EQ(book.FindQueued(1, 2, 0, L"005930", 1, 0), nullptr) << "another cash/credit kind";

  // The queue changed without the index (same size: one out, one in): the lookup must not
  // answer the holding that left.
  book.Queue().erase(&h.a);
  book.Queue().emplace(&h.b, kQueuedOrder);
  EXPECT_EQ(book.FindQueued(1, 1, 0, L"005930", 1, 0), nullptr);
  EXPECT_EQ(book.FindQueued(1, 1, 0, L"000660", 1, 0), &h.b);

  ASSERT_TRUE(book.Enqueue(&h.a, QueuedOrderValue(2)));
  EXPECT_EQ(book.DropQueued([&](StockTrade_s* holding, int) { return holding == &h.b; }), 1);
  const auto taken = book.TakeQueue();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].holding, &h.a);
  EXPECT_EQ(taken[0].simulation, 2) << "decided on simulated prices";
  EXPECT_TRUE(book.Queue().empty());
  EXPECT_EQ(book.FindQueued(1, 1, 0, L"005930", 1, 0), nullptr);
}

TEST(OrderBook, AnOrderKeptWhileAnEarlierOneIsOpenKeepsBoth) {
  COrderBook book;
  OpenOrder_s first;
  first.key = "k";
  first.quantity = 4;
  first.heldBefore = 10;
  first.sentMs = 1000;
  first.unknown = 1;
  OpenOrder_s second = first;
  second.quantity = 3;
  second.heldBefore = 6;
  second.sentMs = 5000;
  second.unknown = 0;
  book.KeepOpen(first);
  const OpenOrder_s kept = book.KeepOpen(second);
  EXPECT_DOUBLE_EQ(kept.quantity, 7);
  EXPECT_DOUBLE_EQ(kept.heldBefore, 10) << "the quantity before the first order";
  EXPECT_EQ(kept.sentMs, 5000) << "settled only by a read after the later order";
  EXPECT_EQ(kept.unknown, 1) << "an unknown outcome stays unknown";
  ASSERT_NE(book.FindOpen("k"), nullptr);
  EXPECT_DOUBLE_EQ(book.FindOpen("k")->quantity, 7);

  const auto settled = book.SettleOpen([](OpenOrder_s& open) { return open.sentMs <= 5000; });
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_FALSE(book.AnyOpen());
}

// A user's order of unknown outcome kept while a part of the rules waits for the broker merges
// into that part, in either order: the merged order still waits as the part did (it would
// otherwise settle at the first read, the next part then sized on shares the broker has yet to
// sell), with the market and the wait the part had.
TEST(OrderBook, AnOrderMergedIntoAWaitingPartOfTheRulesKeepsItsWait) {
  OpenOrder_s part;
  part.key = "k";
  part.quantity = 3;
  part.heldBefore = 10;
  part.bySellPass = true;
  part.market = 2;
  part.sentMs = 1000;
  part.waitLogged = true;
  part.askAfterMs = 16000;
  OpenOrder_s user;
  user.key = "k";
  user.quantity = 2;
  user.heldBefore = 7;
  user.unknown = 1;
  user.sentMs = 3000;
  for (const bool partFirst : {true, false}) {
    COrderBook book;
    book.KeepOpen(partFirst ? part : user);
    const OpenOrder_s kept = book.KeepOpen(partFirst ? user : part);
    EXPECT_TRUE(kept.bySellPass) << partFirst;
    EXPECT_EQ(kept.unknown, 1) << partFirst;
    EXPECT_EQ(kept.market, 2) << partFirst;
    EXPECT_TRUE(kept.waitLogged) << partFirst;
    EXPECT_EQ(kept.askAfterMs, 16000) << partFirst;
    EXPECT_DOUBLE_EQ(kept.quantity, 5) << partFirst;
  }
}

TEST(OrderBook, OfThreadsSendingAnOrderOfTheSameHoldingOnlyOneMay) {
  COrderBook book;
  constexpr int kThreads = 8;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    const std::string key = "holding-" + std::to_string(round);
    std::atomic<int> claimed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (book.ClaimSend(key)) claimed.fetch_add(1);
      });
    go.store(true);
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(claimed.load(), 1) << "round " << round;
    EXPECT_TRUE(book.SendClaimed(key));
    book.ReleaseSend(key);
    EXPECT_FALSE(book.SendClaimed(key));
    EXPECT_TRUE(book.ClaimSend(key)) << "a released holding may be sent again";
    book.ReleaseSend(key);
  }
}

}  // namespace

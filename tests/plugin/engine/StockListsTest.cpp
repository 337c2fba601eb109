/*
 * Exercises CStockLists against a fake view and a critical section shared with the test. Each test
 * gets a fresh fixture, seeds the master list through AddMasterStock, then checks code and name
 * lookups, watch-list edits, holding lookups and which view callbacks fire. The fake view only
 * counts redraws and grid marks and keeps the last row interest, so expectations are absolute
 * counts from zero. One test holds the same lock the lists were built with, to show that a
 * watch-list removal blocks until it is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plugin/view/engine/lists/StockLists.h"

namespace {

// Stands in for the grid so tests can see which callbacks CStockLists makes and how often, without
// drawing anything.
class FakeListView : public IStockListView {
 public:
  void RedrawMyStockGrid() override { ++redraws; }
  // Only the last call is kept, so a test resets rowStock to nullptr to tell whether a later call
  // happened.
  void SetRowInterest(Stock_s* stock, int value) override {
    rowStock = stock;
    rowValue = value;
  }
  void MarkStockGridRedraw() override { ++gridMarks; }
  int redraws = 0;
  int gridMarks = 0;
  Stock_s* rowStock = nullptr;
  int rowValue = 0;
};

class StockListsTest : public ::testing::Test {
 protected:
  // lock_ and view_ are declared before lists_, so both are constructed before lists_ receives
  // them here.
  StockListsTest() : lists_(lock_, &view_) {}
  // Passes zeros for kind, flag byte, int value, second price and count, so only market, code,
  // name, nation and current price vary between seeded stocks.
  Stock_s* Add(uint8_t market, const wchar_t* code, const wchar_t* name, int8_t nation = 0,
               double price = 0) {
    return lists_.AddMasterStock(market, code, name, nation, 0, 0, 0, price, 0, 0);
  }

  orv::win::CCriticalSection lock_;
  FakeListView view_;
  CStockLists lists_;
};

// A domestic code with a one-letter prefix, such as A005930 or B005930, must reach the same record
// as the bare six-character code in the master, watch and holding lookups.
TEST_F(StockListsTest, DomesticPrefixIsDroppedForMasterOwnAndHoldingLookups) {
  Stock_s* samsung = Add(kMarketDomestic, L"005930", L"삼성전자");
  Stock_s* apple = Add(kMarketOverseas, L"AAPL", L"Apple");
  // APL under the overseas market checks that AAPL is not shortened to APL there.
  Add(kMarketOverseas, L"APL", L"other");
  StockTrade_s* holding = new StockTrade_s();
  holding->stock = samsung;
  holding->broker_id = 2;
  std::wcscpy(holding->code, L"005930");
  lists_.Holdings().emplace(holding, 1);
  ASSERT_EQ(lists_.AddMyStock(samsung, 1, 0, false), 1);

  for (const wchar_t* code : {L"005930", L"A005930", L"B005930"}) {
    // Tags a failure with the code length: 6 for the bare code, 7 for a prefixed one.
    SCOPED_TRACE(std::wstring(code).size());
    EXPECT_EQ(lists_.FindMasterStock(kMarketDomestic, code), samsung);
    EXPECT_EQ(lists_.FindMyStock(kMarketDomestic, code, false, false), samsung);
    EXPECT_EQ(lists_.FindHoldingByCode(kMarketDomestic, 0, 0, nullptr, code, 0), holding);
  }
  EXPECT_EQ(lists_.FindMasterStockA(kMarketDomestic, "A005930"), samsung);
  // An empty narrow string and a null wide pointer both give nullptr rather than any record.
  EXPECT_EQ(lists_.FindMasterStockA(kMarketDomestic, ""), nullptr);
  EXPECT_EQ(lists_.FindMasterStock(kMarketDomestic, nullptr), nullptr);
  // Other markets keep the letter; FindStockByCode never drops it.
  EXPECT_EQ(lists_.FindMasterStock(kMarketOverseas, L"AAPL"), apple);
  EXPECT_EQ(lists_.FindStockByCode(kMarketDomestic, L"A005930", nullptr, true, nullptr), nullptr);
  // Passing 3 instead of 0 as the second argument finds no holding, even for the prefixed code.
  EXPECT_EQ(lists_.FindHoldingByCode(kMarketDomestic, 3, 0, nullptr, L"A005930", 0), nullptr);
}

// The last argument is an alternate code, tried when the first finds nothing. The fourth turns on
// a case-insensitive walk over the same market.
TEST_F(StockListsTest, FindStockByCodeTriesExactThenAlternateThenScan) {
  Stock_s* coin = Add(kMarketCoin, L"KRW-BTC", L"비트코인");
  Stock_s* us = Add(kMarketOverseas, L"msft", L"Microsoft");
  std::wstring name = L"stale";
  EXPECT_EQ(lists_.FindStockByCode(kMarketCoin, L"KRW-BTC", &name, false, nullptr), coin);
  EXPECT_EQ(name, L"비트코인");
  // nope misses, so the alternate KRW-BTC is used.
  EXPECT_EQ(lists_.FindStockByCode(kMarketCoin, L"nope", &name, false, L"KRW-BTC"), coin);
  // With a differing case, no walk and an empty alternate, the lookup fails and clears the name
  // output.
  EXPECT_EQ(lists_.FindStockByCode(kMarketCoin, L"krw-btc", &name, false, L""), nullptr);
  EXPECT_EQ(name, L"");
  EXPECT_EQ(lists_.FindStockByCode(kMarketCoin, L"krw-btc", &name, true, nullptr), coin);
  // The case-insensitive walk only takes stocks of the same market.
  EXPECT_EQ(lists_.FindStockByCode(kMarketDomestic, L"MSFT", &name, true, nullptr), nullptr);
  EXPECT_EQ(lists_.FindStockByCode(kMarketOverseas, L"MSFT", &name, true, nullptr), us);
  name = L"kept";
  // Unlike the failed lookup above, an empty code returns without touching the name output.
  EXPECT_EQ(lists_.FindStockByCode(kMarketCoin, L"", &name, true, nullptr), nullptr);
  EXPECT_EQ(name, L"kept");
}

// Names differ only in case across nations 1 to 3, so the nation argument decides the result.
// Passing 0 means any nation.
TEST_F(StockListsTest, FindStockByNamePrefersNationThenPrefixThenSmallestNation) {
  Stock_s* kr = Add(kMarketDomestic, L"100", L"Alpha", 1);
  Stock_s* us = Add(kMarketOverseas, L"200", L"ALPHA", 2);
  Stock_s* jp = Add(kMarketOverseas, L"300", L"alpha", 3);
  Add(kMarketDomestic, L"400", L"Alpha Tech", 1);
  Stock_s* alphaHold = Add(kMarketDomestic, L"500", L"Alpha Holdings", 1);
  Stock_s* betaUs = Add(kMarketOverseas, L"600", L"Beta", 2);
  Stock_s* betaJp = Add(kMarketOverseas, L"700", L"Beta One", 3);
  Stock_s* betaJp2 = Add(kMarketOverseas, L"800", L"Beta Two", 3);

  std::wstring code = L"stale";
  // Any nation: the first exact match in code order.
  EXPECT_EQ(lists_.FindStockByName(L"alpha", &code, 0), kr);
  EXPECT_EQ(code, L"100");
  EXPECT_EQ(lists_.FindStockByName(L"alpha", &code, 3), jp);
  EXPECT_EQ(code, L"300");
  // A prefix match of the nation (the last one in code order) beats an exact one of another.
  EXPECT_EQ(lists_.FindStockByName(L"Alpha", &code, 1), kr);
  EXPECT_EQ(lists_.FindStockByName(L"ALPHA", &code, 2), us);
  // Alpha Tech (400) and Alpha Holdings (500) both start with "Alpha ", and the later code, 500,
  // wins.
  EXPECT_EQ(lists_.FindStockByName(L"Alpha ", &code, 1), alphaHold);
  // No match of the nation: the candidate with the smallest nation, the earlier on ties.
  EXPECT_EQ(lists_.FindStockByName(L"Beta", &code, 5), betaUs);
  // Only Beta One (700) and Beta Two (800) start with "Beta ". Both are nation 3, so the earlier
  // code, 700, wins.
  EXPECT_EQ(lists_.FindStockByName(L"Beta ", &code, 5), betaJp);
  EXPECT_EQ(lists_.FindStockByName(L"Beta T", &code, 3), betaJp2);
  // The prefix compare is case-sensitive.
  EXPECT_EQ(lists_.FindStockByName(L"beta o", &code, 0), nullptr);
  // A failed search clears the code output.
  EXPECT_EQ(code, L"");
  EXPECT_EQ(lists_.FindStockByName(L"", &code, 0), nullptr);
}

// Unlike FindStockByName, this search matches case-insensitive exact names and substrings. A first
// argument of 0 applies no market filter.
TEST_F(StockListsTest, SearchStockByNameOrder) {
  Stock_s* krExact = Add(kMarketDomestic, L"100", L"Gamma", 1);
  Stock_s* usExact = Add(kMarketOverseas, L"200", L"gamma", 2);
  Stock_s* krSub = Add(kMarketDomestic, L"300", L"Big Gamma Co", 1);
  Stock_s* usSub = Add(kMarketOverseas, L"400", L"New Gamma", 2);
  Stock_s* jpSub = Add(kMarketOverseas, L"500", L"Old Gamma", 3);
  // A coin stock with an empty name must never match as a substring.
  Add(kMarketCoin, L"600", L"", 1);

  EXPECT_EQ(lists_.SearchStockByName(0, L"GAMMA", 2), usExact);
  EXPECT_EQ(lists_.SearchStockByName(0, L"GAMMA", 1), krExact);
  // No exact match of the nation: the last exact match of any nation.
  EXPECT_EQ(lists_.SearchStockByName(0, L"GAMMA", 3), usExact);
  // Only substrings: the last of the nation, else the smallest nation.
  EXPECT_EQ(lists_.SearchStockByName(0, L"Gamma ", 1), krSub);
  EXPECT_EQ(lists_.SearchStockByName(0, L" Gamma", 2), usSub);
  EXPECT_EQ(lists_.SearchStockByName(0, L" Gamma", 3), jpSub);
  // Nation 7 has no candidates. Among nations 1 to 3, the smallest nation picks krSub.
  EXPECT_EQ(lists_.SearchStockByName(0, L" Gamma", 7), krSub);
  // The market filter.
  EXPECT_EQ(lists_.SearchStockByName(kMarketOverseas, L"GAMMA", 1), usExact);
  EXPECT_EQ(lists_.SearchStockByName(kMarketCoin, L"Gamma", 1), nullptr);
}

// With a budget of 1,000,000 and a price of 10,000, the levels are 90% and 95% of the price: 9,000
// and 9,500. The quantity is 1,000,000 / 9,500 ≈ 105.263.
TEST_F(StockListsTest, AddMyStockSetsLevelsAndBudgetQuantity) {
  lists_.SetPerStockBudget(1000000);
  Stock_s* priced = Add(kMarketDomestic, L"005930", L"삼성전자", 0, 10000);
  EXPECT_EQ(lists_.AddMyStock(priced, 1, 7, true), 1);
  EXPECT_EQ(priced->source, 7);
  EXPECT_DOUBLE_EQ(priced->preset_price1, 9000);
  EXPECT_DOUBLE_EQ(priced->preset_price2, 9500);
  EXPECT_NEAR(priced->preset_qty, 105.263, 0.001);
  EXPECT_EQ(view_.redraws, 1);

  // Already listed: 2, nothing else changes.
  priced->cur_price = 20000;
  // A second add returns 2 and leaves the levels and the redraw count as they were.
  EXPECT_EQ(lists_.AddMyStock(priced, 1, 7, true), 2);
  EXPECT_DOUBLE_EQ(priced->preset_price1, 9000);
  EXPECT_EQ(view_.redraws, 1);

  // A preset quantity stays; without a price both levels are 0.
  Stock_s* preset = Add(kMarketOverseas, L"AAPL", L"Apple", 0, 200);
  preset->preset_qty = 3;
  EXPECT_EQ(lists_.AddMyStock(preset, 1, 1, false), 1);
  EXPECT_DOUBLE_EQ(preset->preset_qty, 3);
  Stock_s* unpriced = Add(kMarketCoin, L"KRW-ETH", L"이더리움");
  unpriced->preset_price1 = 5;
  EXPECT_EQ(lists_.AddMyStock(unpriced, 1, 1, false), 1);
  EXPECT_EQ(unpriced->preset_price1, 0);
  EXPECT_EQ(unpriced->preset_qty, 0);
  // A stock added under kMarketCoin is found in the list returned for kMarketCoinBtc.
  EXPECT_EQ(lists_.MyListOf(kMarketCoinBtc)->count(L"KRW-ETH"), 1u);

  // Mode other than 1 only records the source byte.
  Stock_s* other = Add(kMarketDomestic, L"000660", L"SK하이닉스", 0, 100);
  // Mode 0 returns 0 and does not list the stock, though it still stores the source byte.
  EXPECT_EQ(lists_.AddMyStock(other, 0, 9, true), 0);
  EXPECT_EQ(other->source, 9);
  EXPECT_EQ(other->preset_price1, 0);
  EXPECT_EQ(lists_.FindMyStock(kMarketDomestic, L"000660", false, false), nullptr);
  EXPECT_EQ(lists_.AddMyStock(nullptr, 1, 0, false), 0);
}

TEST_F(StockListsTest, AddOrRemoveMyStockAndListChangeMark) {
  Stock_s* a = Add(kMarketDomestic, L"000001", L"a", 0, 100);
  Add(kMarketDomestic, L"000002", L"b", 0, 100);
  // The prefix A is dropped before the master lookup, so the stock added is the one stored under
  // 000002.
  EXPECT_EQ(lists_.AddOrRemoveMyStock(kMarketDomestic, L"A000002", 1, 3, false),
            lists_.FindMasterStock(kMarketDomestic, L"000002"));
  EXPECT_EQ(lists_.AddOrRemoveMyStock(kMarketDomestic, L"000001", 1, 3, false), a);
  EXPECT_EQ(lists_.AddOrRemoveMyStock(kMarketDomestic, L"999999", 1, 3, false), nullptr);
  EXPECT_EQ(lists_.MyList(CStockLists::kMyDomestic).size(), 2u);

  // The saved text is compared with the current list joined by the given separator: 0 when they
  // match, 1 when they differ.
  lists_.SetSavedMyStockText(L"000001;000002;");
  EXPECT_EQ(lists_.IsMyStockListChanged(L';'), 0);
  EXPECT_EQ(lists_.IsMyStockListChanged(L','), 1);

  a->own_state1 = 4;
  a->own_state2 = 5;
  // Mode 0 removes the stock, even under a B prefix, and zeroes both own states. With the last
  // argument true it redraws once.
  EXPECT_EQ(lists_.AddOrRemoveMyStock(kMarketDomestic, L"B000001", 0, 3, true), a);
  EXPECT_EQ(lists_.FindMyStock(kMarketDomestic, L"000001", false, false), nullptr);
  EXPECT_EQ(a->own_state1, 0);
  EXPECT_EQ(a->own_state2, 0);
  EXPECT_EQ(view_.redraws, 1);
  EXPECT_EQ(lists_.IsMyStockListChanged(L';'), 1);
  // The record stays in the master list.
  EXPECT_EQ(lists_.FindMasterStock(kMarketDomestic, L"000001"), a);
  // Asking to remove a code that is not listed returns nullptr and causes no redraw.
  EXPECT_EQ(lists_.FindMyStock(kMarketDomestic, L"000001", true, true), nullptr);
  EXPECT_EQ(view_.redraws, 1);
}

TEST_F(StockListsTest, OwnListChangesWaitForTheViewLock) {
  Stock_s* stock = Add(kMarketDomestic, L"005930", L"삼성전자", 0, 100);
  ASSERT_EQ(lists_.AddMyStock(stock, 1, 0, false), 1);
  std::atomic<bool> removed{false};
  // The lock is taken before the thread starts, so the remover's FindMyStock (third argument true)
  // has to wait for it.
  lock_.Lock();
  std::thread remover([&] {
    lists_.FindMyStock(kMarketDomestic, L"005930", true, false);
    removed = true;
  });
  // After 50 ms the removal must still be pending and the list still holds one entry.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed);
  EXPECT_EQ(lists_.MyList(CStockLists::kMyDomestic).size(), 1u);
  lock_.Unlock();
  remover.join();
  EXPECT_TRUE(removed);
  EXPECT_TRUE(lists_.MyList(CStockLists::kMyDomestic).empty());
}

// option_value comes from SetNewStockOptionValue. The status of 1 and the slot vector sized to
// kPriceSlotCount come from AddMasterStock itself.
TEST_F(StockListsTest, AddMasterStockFillsTheRecordAndKeepsAnExistingOne) {
  lists_.SetNewStockOptionValue(4);
  Stock_s* stock = lists_.AddMasterStock(kMarketDomestic, L"005930", L"삼성전자", -1, 17, 3, 99,
                                         71500, 70000, 5);
  ASSERT_NE(stock, nullptr);
  EXPECT_STREQ(stock->code, L"005930");
  EXPECT_EQ(stock->name, L"삼성전자");
  EXPECT_EQ(stock->market, kMarketDomestic);
  EXPECT_EQ(stock->nation, -1);
  EXPECT_EQ(stock->kind, 17);
  EXPECT_EQ(stock->flag_byte, 3);
  EXPECT_EQ(stock->int_value, 99);
  EXPECT_EQ(stock->cur_price, 71500);
  EXPECT_EQ(stock->second_price, 70000);
  EXPECT_EQ(stock->count64, 5);
  EXPECT_EQ(stock->option_rate, 3.0);
  EXPECT_EQ(stock->option_value, 4);
  EXPECT_EQ(stock->status, 1);
  EXPECT_EQ(stock->slot_prices.size(), static_cast<size_t>(kPriceSlotCount));
  // A duplicate code returns the existing record unchanged and adds no second entry.
  EXPECT_EQ(lists_.AddMasterStock(kMarketDomestic, L"005930", L"dup", 0, 0, 0, 0, 1, 0, 0), stock);
  EXPECT_EQ(stock->name, L"삼성전자");
  EXPECT_EQ(lists_.Master().size(), 1u);
  // An empty code is refused with nullptr.
  EXPECT_EQ(lists_.AddMasterStock(kMarketDomestic, L"", L"x", 0, 0, 0, 0, 1, 0, 0), nullptr);
}

TEST_F(StockListsTest, InsertStockIntoListOnlyIntoViewListsAndOnce) {
  Stock_s* stock = Add(kMarketDomestic, L"005930", L"삼성전자");
  StockViewMap& held = lists_.Held(CStockLists::kHeldDomestic);
  // Returns 1 for a new entry and 0 for a duplicate or a null stock.
  EXPECT_EQ(lists_.InsertStockIntoList(&held, stock), 1);
  EXPECT_EQ(lists_.InsertStockIntoList(&held, stock), 0);
  EXPECT_EQ(lists_.InsertStockIntoList(&held, nullptr), 0);
  // The master list owns its records; another record under its code would be freed twice.
  EXPECT_EQ(lists_.InsertStockIntoList(&lists_.Master(), stock), 0);
  // The entry is keyed by the stock's code.
  EXPECT_EQ(held.at(L"005930"), stock);
}

TEST_F(StockListsTest, SetStockInterestStoresTheValueAndMarksTheGrid) {
  Stock_s* stock = Add(kMarketDomestic, L"005930", L"삼성전자");
  // Returns 0, stores the value on the record, passes it to the row, and marks the grid once.
  EXPECT_EQ(lists_.SetStockInterest(L"005930", 2, nullptr), 0);
  EXPECT_EQ(stock->interest, 2);
  EXPECT_EQ(view_.rowStock, stock);
  EXPECT_EQ(view_.rowValue, 2);
  EXPECT_EQ(view_.gridMarks, 1);
  view_.rowStock = nullptr;
  EXPECT_EQ(lists_.SetStockInterest(L"A005930", 1, nullptr), 0);  // exact code only
  EXPECT_EQ(view_.rowStock, nullptr);
  // The grid is marked again even though no row matched.
  EXPECT_EQ(view_.gridMarks, 2);
}

}  // namespace

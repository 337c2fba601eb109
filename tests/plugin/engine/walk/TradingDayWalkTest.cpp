// Random walks of a trading day: what the user, the broker and the clock do, drawn at random with
// sensible weights, the engine judged after every step (TradingDay.h). A failing walk is shrunk
// to the shortest that still fails and printed as numbered steps in words. The fixed seeds run
// with every test run; ORV_WALK_SEED and ORV_WALK_COUNT run a longer search (scripts/walk).
// Each walk that once failed is kept below as a case of its own.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/engine/walk/TradingDay.h"

namespace {

using orv::walk::Act;
using orv::walk::TradingDay;

// What the walk's generator needs to know of the day: nothing beyond the act itself, which
// is valid in any state (an act on a row that is not shown does nothing).
struct DayModel {};

struct Step : rc::state::Command<DayModel, TradingDay> {
  explicit Step(const Act& act) : act(act) {}
  void run(const DayModel&, TradingDay& day) const override {
    if (!day.Run(act)) RC_FAIL(day.Walked() + "broken: " + day.Violation());
  }
  void show(std::ostream& out) const override { out << act; }
  Act act;
};

// The overseas slot's variants a walk may draw: all, or those ORV_WALK_SLOTS lists
// ("2,3,5"), for a search that looks at some slot layouts only.
std::vector<int> SlotVariants() {
  std::vector<int> variants;
  if (const char* listed = std::getenv("ORV_WALK_SLOTS")) {
    std::istringstream in(listed);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) variants.push_back(std::atoi(item.c_str()));
  }
  if (variants.empty())
    for (size_t i = 0; i < orv::walk::OverseasSlotVariants().size(); ++i)
      variants.push_back(static_cast<int>(i));
  return variants;
}

// Acts a search leaves out (ORV_WALK_WITHOUT, names as in kActNames, comma-separated), to look
// past a fault already found.
const char* const kActNames[] = {"price",       "wait",        "tick",      "stop-loss",
                                 "ratio",       "hand-sale",   "execution", "waiting-sales",
                                 "read-fault",  "token-fault", "pick",      "overseas-slot",
                                 "second-slot", "relogin",     "restart",   "kr-limit-sale"};

bool Left(const char* name) {
  const char* without = std::getenv("ORV_WALK_WITHOUT");
  if (!without) return false;
  std::istringstream in(without);
  for (std::string item; std::getline(in, item, ',');)
    if (item == name) return true;
  return false;
}

rc::Gen<Act> Acts() {
  namespace gen = rc::gen;
  const auto account = gen::inRange(0, 2);  // A or B (the coin is C's alone)
  const auto stock = gen::inRange(0, orv::walk::kStocks);
  const auto make = [](Act::Kind kind) {
    return [kind](int a, int b, int c, int d) { return Act{kind, a, b, c, d}; };
  };
  const auto zero = gen::just(0);
  const std::vector<std::pair<uint32_t, rc::Gen<Act>>> all{
      {8, gen::apply(make(Act::kPrice), stock, gen::inRange(0, 5), zero, zero)},
      {14, gen::apply(make(Act::kWait), gen::inRange(1, 41), zero, zero, zero)},
      {5, gen::apply(make(Act::kTick), stock, gen::inRange(0, 2), account, zero)},
      {5, gen::apply(make(Act::kStopLoss), stock, gen::inRange(0, 2), account, zero)},
      {1, gen::apply(make(Act::kSellRatio), stock, zero, account, zero)},
      {3, gen::map(gen::apply(make(Act::kHandSale), gen::inRange(0, 2), gen::inRange(1, 5), account,
                              gen::inRange(0, 2)),
                   [](Act sale) {
                     if (sale.a == orv::walk::kSamsung && Left("kr-limit-sale")) sale.d = 0;
                     return sale;
                   })},
      {2, gen::apply(make(Act::kExecution), gen::inRange(0, 3), gen::inRange(5, 40), zero, zero)},
      {1, gen::apply(make(Act::kWaitingSales), gen::inRange(0, 2), zero, zero, zero)},
      {1, gen::apply(make(Act::kReadFault), gen::inRange(0, 2), zero, account, zero)},
      {1, gen::apply(make(Act::kTokenFault), gen::inRange(0, 2), zero, account, zero)},
      {3, gen::apply(make(Act::kPick), gen::inRange(1, 3), zero, zero, zero)},
      {2, gen::apply(make(Act::kOverseasSlot), gen::elementOf(SlotVariants()), zero, zero, zero)},
      {1, gen::apply(make(Act::kSecondSlot),
                     gen::inRange(0, static_cast<int>(orv::walk::SecondSlotVariants().size())),
                     zero, zero, zero)},
      {1, gen::apply(make(Act::kRelogin), zero, zero, zero, zero)},
      {1, gen::apply(make(Act::kRestart), zero, zero, zero, zero)},
  };
  std::vector<std::pair<uint32_t, rc::Gen<Act>>> kept;
  uint32_t total = 0;
  for (size_t kind = 0; kind < all.size(); ++kind) {
    if (Left(kActNames[kind])) continue;
    kept.push_back(all[kind]);
    total += all[kind].first;
  }
  // A kind drawn by its weight, then its act; every draw over its whole range, whatever the
  // walk's size (which sets only its length).
  return gen::resize(rc::kNominalSize,
                     gen::mapcat(gen::inRange<uint32_t>(0, total), [kept](uint32_t drawn) {
                       for (const auto& [weight, acts] : kept) {
                         if (drawn < weight) return acts;
                         drawn -= weight;
                       }
                       return kept.back().second;
                     }));
}

void Walk() {
  const int slot =
      *rc::gen::elementOf(SlotVariants()).as("the overseas slot's variant at the start");
  TradingDay day(slot);
  RC_ASSERT(day.Ready());
  rc::state::check(DayModel{}, day, [](const DayModel&) {
    return rc::gen::map(Acts(), [](const Act& act) {
      return std::shared_ptr<const rc::state::Command<DayModel, TradingDay>>(
          std::make_shared<Step>(act));
    });
  });
}

// Runs `count` walks from `seed`; on a failure the shrunk walk goes to the test's message.
void RunWalks(uint64_t seed, int count) {
  rc::detail::TestMetadata metadata;
  metadata.id = metadata.description = "trading day from seed " + std::to_string(seed);
  rc::detail::TestParams params;
  params.seed = seed;
  params.maxSuccess = count;
  params.maxSize = 120;
  // A quick look at a failure: the walk as it failed, not shrunk.
  params.disableShrinking = std::getenv("ORV_WALK_NO_SHRINK") != nullptr;
  const auto result = rc::detail::checkTestable(&Walk, metadata, params);
  if (!result.template is<rc::detail::SuccessResult>()) {
    std::ostringstream out;
    rc::detail::printResultMessage(result, out);
    ADD_FAILURE() << "seed " << seed << ":\n" << out.str();
  }
}

class FixedSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FixedSeeds, EveryWalkKeepsTheRules) { RunWalks(GetParam(), 40); }

INSTANTIATE_TEST_SUITE_P(TradingDay, FixedSeeds, ::testing::Values(11, 23, 37, 41, 53));

// The longer search: ORV_WALK_SEED and ORV_WALK_COUNT (scripts/walk sets them).
TEST(TradingDayWalk, LongerSearch) {
  const char* seed = std::getenv("ORV_WALK_SEED");
  const char* count = std::getenv("ORV_WALK_COUNT");
  if (!seed || !count) GTEST_SKIP() << "ORV_WALK_SEED and ORV_WALK_COUNT pick the walks";
  RunWalks(std::strtoull(seed, nullptr, 10), std::atoi(count));
}

// A walk written out: the overseas slot's variant at the start and the acts. Fails the test with
// the walk and what it broke.
void Replay(TradingDay& day, const std::vector<Act>& acts) {
  ASSERT_TRUE(day.Ready());
  for (const Act& act : acts)
    if (!day.Run(act)) FAIL() << day.Walked() << "broken: " << day.Violation();
}

Act Wait(int seconds) { return {Act::kWait, seconds}; }

// The control: A's AAPL ticked with a stop-loss of -5 % under US falls to $90; the overseas slot
// holds A's number and the log-in's key pair. The 10 shares are sold within the grace the judge
// allows, under A's keys, with nothing refused.
TEST(TradingDayWalkCases, AStopLossSellsTheTickedAccountsShares) {
  TradingDay day(4);
  Replay(day, {{Act::kTick, orv::walk::kApple, 1, 0},
               {Act::kStopLoss, orv::walk::kApple, 0, 0},
               {Act::kPrice, orv::walk::kApple, 3},
               Wait(40),
               Wait(40)});
  EXPECT_EQ(day.Broker().Held("A", "AAPL"), 0);
  EXPECT_EQ(day.Broker().Held("B", "AAPL"), 6);
  for (const auto& order : day.Broker().Orders()) EXPECT_EQ(order.account, "A");
}

// The walks the search found, each as it was shrunk (each failed before the program kept an
// open sale with its holding under one key per account).

using orv::walk::kApple;
using orv::walk::kSamsung;

// A's number in the overseas slot with A's second key pair: A's AAPL shows in one row.
TEST(TradingDayWalkCases, OneNumberInTwoSlotsWithTwoKeyPairsIsOneRow) {
  TradingDay day(2);
  Replay(day, {Wait(13), Wait(12), Wait(8), {Act::kPick, 1}, Wait(15), Wait(4)});
}

// A resting domestic limit sale by hand lowers the sellable shares the balance lists: no line
// says it executed, across a restart too.
TEST(TradingDayWalkCases, ARestingDomesticHandSaleIsNeverLoggedAsExecuted) {
  TradingDay day(1);
  Replay(day, {{Act::kPick, 1},
               {Act::kHandSale, kSamsung, 1, 0, 1},
               Wait(3),
               Wait(5),
               {Act::kRestart},
               Wait(30)});
}

// The overseas slot holds the log-in's key pair and no number: a resting US hand sale stays
// open through a pick of KR.
TEST(TradingDayWalkCases, AnOpenHandSaleFollowsItsHoldingThroughAPick) {
  TradingDay day(1);
  Replay(day,
         {{Act::kHandSale, kApple, 1, 0, 1}, {Act::kPick, 1}, Wait(30), {Act::kPick, 2}, Wait(30)});
}

// B's keys re-issued into the second domestic slot while the overseas slot holds B's number
// and older keys: after a new log-in B's AAPL is one row.
TEST(TradingDayWalkCases, ReissuedKeysInOneSlotKeepTheAccountOneRow) {
  TradingDay day(5);
  Replay(day, {{Act::kSecondSlot, 2}, {Act::kRelogin}, Wait(30)});
}

// The overseas slot holds B's keys and no number: B's resting US hand sale stays open through a
// pick of KR, where B's domestic slot reads the shares.
TEST(TradingDayWalkCases, AnotherAccountsOpenHandSaleFollowsItsHoldingThroughAPick) {
  TradingDay day(6);
  Replay(day, {{Act::kHandSale, kApple, 1, 1, 1}, Wait(8), {Act::kPick, 1}, Wait(30)});
}

// Under KR the user sells B's AAPL by hand at a limit above the market: it rests, and a new
// log-in does not take it for executed.
TEST(TradingDayWalkCases, ARestingHandSaleStaysOpenThroughANewLogIn) {
  TradingDay day(4);
  Replay(day,
         {{Act::kPick, 1}, {Act::kHandSale, kApple, 1, 1, 1}, Wait(8), {Act::kRelogin}, Wait(30)});
}

// Fixed seed 11's walk 56, shrunk: A's AAPL, read by the overseas agent under US, is sold out
// (a sale by hand and the take-profit's parts, executed 16 s late). After a pick of KR the
// domestic agent's whole read of A's overseas shares lists none: the row the overseas agent
// read before the pick goes with the shares.
TEST(TradingDayWalkCases, ASoldOutHoldingLeavesTheRowTheOtherAgentRead) {
  TradingDay day(2);
  Replay(day, {{Act::kExecution, 1, 16},
               {Act::kHandSale, kApple, 1, 0, 0},
               {Act::kTick, kApple, 1, 0},
               {Act::kPrice, kApple, 2},
               Wait(19),
               {Act::kPrice, kApple, 0},
               Wait(32),
               Wait(23),
               {Act::kPick, 1},
               Wait(4)});
  EXPECT_EQ(day.Broker().Held("A", "AAPL"), 0);
}

// After a pick of KR, B's domestic slot reads B's AAPL: B sells all 6 by hand and both sales
// execute at once. A second pick makes the agents again, and the new agent's first read of B's
// overseas shares lists none: the row goes with them (its predecessor's read once carried the
// same mark, and the holding was kept as if the new read had named it).
TEST(TradingDayWalkCases, AnAgentMadeAgainByAPickDropsTheSharesItsFirstReadNoLongerLists) {
  TradingDay day(3);
  Replay(day, {{Act::kPick, 1},
               {Act::kHandSale, kApple, 4, 1, 0},
               {Act::kHandSale, kApple, 2, 1, 0},
               Wait(10),
               {Act::kPick, 1},
               Wait(1)});
  EXPECT_EQ(day.Broker().Held("B", "AAPL"), 0);
}

// B's 005930 ticked under a crossed stop-loss while a limit sale by hand of 1 share rests: the
// stop-loss sells the 6 free shares, and the domestic listing shows none sellable while the
// hand sale holds the last. The user withdraws the hand sale: the share comes back to the row
// that still holds the tick and the stop-loss, and is sold under B's keys.
TEST(TradingDayWalkCases, AShareAWithdrawnHandSaleGivesBackIsSoldByItsRowsStopLoss) {
  TradingDay day(1);
  Replay(day, {{Act::kPick, 1},
               {Act::kPrice, kSamsung, 3},
               {Act::kStopLoss, kSamsung, 0, 1},
               {Act::kHandSale, kSamsung, 1, 1, 1},
               {Act::kTick, kSamsung, 1, 1},
               Wait(31),
               {Act::kWaitingSales, 1},
               Wait(29),
               Wait(30)});
  EXPECT_EQ(day.Broker().Held("B", "005930"), 0);
  EXPECT_EQ(day.Broker().Held("A", "005930"), 10);
}

}  // namespace

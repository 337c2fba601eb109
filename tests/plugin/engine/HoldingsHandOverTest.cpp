// The holdings' hand-over: a copy kept for the tick is handed over once, a newer one replaces
// one not taken yet, a freeing of the holdings drops it, and the edit count only grows.

#include <gtest/gtest.h>

#include <memory>

#include "plugin/view/engine/window/HoldingsHandOver.h"

namespace {

TEST(HoldingsHandOver, ACopyGoesOverOnceAndAFreeingDropsIt) {
  CHoldingsHandOver handOver;
  EXPECT_EQ(handOver.Take(), nullptr) << "nothing kept before an account pass";

  auto older = std::make_shared<HoldingsSnapshot_s>();
  auto newer = std::make_shared<HoldingsSnapshot_s>();
  handOver.Keep(older);
  handOver.Keep(newer);
  EXPECT_EQ(handOver.Take(), newer) << "the tick hands over the newest copy";
  EXPECT_EQ(handOver.Take(), nullptr) << "a copy goes over once";

  handOver.Keep(std::make_shared<HoldingsSnapshot_s>());
  handOver.Drop();
  EXPECT_EQ(handOver.Take(), nullptr) << "a copy of freed records never reaches the window";

  const uint64_t before = handOver.Edits();
  handOver.NoteEdit();
  handOver.NoteEdit();
  EXPECT_EQ(handOver.Edits(), before + 2);
}

}  // namespace

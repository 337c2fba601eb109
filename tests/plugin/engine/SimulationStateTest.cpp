// The simulation's run bookkeeping: a stopped run never goes on once a newer one is armed, no
// run is armed while the worker is still inside the last one, and a new run's pauses wait
// again after a stop woke the last one.

#include <gtest/gtest.h>

#include "plugin/view/engine/simulation/SimulationState.h"

namespace {

TEST(SimulationState, OnlyTheCurrentRunGoesOnAndANewOneWaitsForTheWorkerToLeave) {
  CSimulationState state;
  ASSERT_TRUE(state.Idle());
  const int first = state.Arm(1);
  EXPECT_FALSE(state.Idle()) << "an armed run the worker has not begun yet";
  state.EnterRun();
  EXPECT_TRUE(state.GoesOn(first));

  // A stop from another thread: the worker's part ends and the mode drops, while the worker
  // is still inside its run.
  state.StopWorker();
  state.Drop();
  state.Wake().Set();
  EXPECT_FALSE(state.GoesOn(first));
  EXPECT_TRUE(state.Busy());
  EXPECT_FALSE(state.Idle()) << "a run still ending is not joined by a new one";
  state.LeaveRun();
  ASSERT_TRUE(state.Idle());

  const int second = state.Arm(2);
  EXPECT_NE(second, first);
  EXPECT_FALSE(state.Wake().IsSet()) << "the new run's pauses would not wait";
  state.EnterRun();
  EXPECT_TRUE(state.GoesOn(second));
  EXPECT_FALSE(state.GoesOn(first)) << "the stopped run's worker must not write prices again";
  EXPECT_EQ(state.Mode(), 2);
}

}  // namespace

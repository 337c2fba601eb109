#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/probe/ProbeHarness.h"

namespace {

// A display nobody serves: opening it fails at once.
constexpr const char* kNoDisplay = ":31999";

class ToolkitStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case starts the toolkit in a fresh child process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    display_ = display;
  }
  std::string display_;
};

TEST_F(ToolkitStartTest, StartsOnceTheDisplayAnswersAfterRefusals) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", kNoDisplay, 1);
        int retries = 0;
        const bool started =
            orv::test::StartToolkit(4, std::chrono::milliseconds(10), [&] {
              // The display comes back before the third try.
              if (++retries == 2) setenv("DISPLAY", display_.c_str(), 1);
            });
        // The started toolkit makes windows.
        const bool window =
            started && new wxFrame(nullptr, wxID_ANY, "after retry") != nullptr;
        std::_Exit(started && window && retries == 2 ? 0 : 10 + retries);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ToolkitStartTest, GivesUpAfterItsAttempts) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", kNoDisplay, 1);
        int retries = 0;
        const bool started =
            orv::test::StartToolkit(3, std::chrono::milliseconds(10), [&] { ++retries; });
        std::_Exit(!started && retries == 2 && wxTheApp == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ToolkitStartTest, EnsureEndsTheTestWithTheDisplayNamedWhenNoneAnswers) {
  EXPECT_EXIT(
      {
        setenv("DISPLAY", kNoDisplay, 1);
        orv::test::EnsureWxApp();
        // Reached only when the harness went on without a toolkit.
        orv::test::HiddenFrame()->Show();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "display \":31999\" could not be opened in 5 attempts");
}

}  // namespace

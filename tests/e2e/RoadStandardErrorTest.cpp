// The road passes the standard error stream through a pipe to keep the toolkit's complaints.
// What is written to the stream as the process ends must still reach the stream's file whole:
// a sanitizer writes its leak report there after every exit handler, and a cut report hides
// the leaks after its first lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/road/RoadDisplay.h"

namespace {

// Writes about 60 KB and a last line in one go (less than a pipe holds, so the writer never
// waits for the reader), as the process's final words.
void WriteLongReport() {
  std::string report;
  for (int i = 0; i < 300; ++i) report += std::string(199, 'x') + '\n';
  report += "the last line of the report\n";
  if (write(STDERR_FILENO, report.data(), report.size()) < 0) return;
}

TEST(RoadStandardError, WhatIsWrittenAsTheProcessEndsReachesTheStreamWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A reader that happens to keep up passes one try without the handing back; five do not.
  for (int attempt = 0; attempt < 5; ++attempt)
    EXPECT_EXIT(
        {
          // Registered before the pipe is set up, so it runs after the road's own exit handlers,
          // where a sanitizer's report at exit comes.
          std::atexit(WriteLongReport);
          orv::test::CollectToolkitWarnings();
          std::exit(0);
        },
        testing::ExitedWithCode(0), "the last line of the report");
}

}  // namespace

#include "WxTestApp.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <thread>

#include "tests/probe/ProbeHarness.h"

namespace orv::test {
namespace {

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The same start the loader tests of this program use (they call it again; it starts the
    // toolkit once), retried while the display refuses.
    EnsureWxApp();
  }
  void TearDown() override {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
};

::testing::Environment* const kWxEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PumpEventsFor(std::chrono::milliseconds duration) {
  PumpEventsUntil([] { return false; }, duration);
}

}  // namespace orv::test

// The pointer's place as the main frame asks it every second (idle time, screen saver).

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

#include "host/frame/PointerPosition.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

using orv::test::StartedHost;

TEST(PointerPosition, FollowsThePointerAsTheToolkitSeesIt) {
  StartedHost::Get();
  wxUIActionSimulator hands;
  for (const wxPoint& at : {wxPoint(321, 123), wxPoint(17, 640)}) {
    ASSERT_TRUE(hands.MouseMove(at));
    POINT p{};
    // Polls up to 100 times because the simulated move may show only after events are pumped; the
    // loop stops at the first exact match.
    for (int i = 0; i < 100; ++i) {
      StartedHost::Pump(10);
      p = orv::host::PointerPosition();
      if (p.x == at.x && p.y == at.y) break;
    }
    EXPECT_EQ(p.x, at.x);
    EXPECT_EQ(p.y, at.y);
    int toolkitX = 0, toolkitY = 0;
    wxGetMousePosition(&toolkitX, &toolkitY);
    // Even if the polling ran out, PointerPosition must agree with the toolkit's own reading of
    // the pointer.
    EXPECT_EQ(wxPoint(p.x, p.y), wxPoint(toolkitX, toolkitY));
  }
}

}  // namespace

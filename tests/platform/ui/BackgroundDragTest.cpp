// Dragging a window by its background: a press on the background holds no pointer grab of the
// program's own (the display's own grab during the press is enough), so no press whose release
// went elsewhere can leave the pointer held and the next click on a control lost; and the drag
// never outlives the button.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>

#include <chrono>

#include "WxTestApp.h"
#include "platform/ui/BackgroundDrag.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundDrag, APressWithoutItsReleaseHoldsNothingAndMovesNothing) {
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "drag", wxPoint(100, 100), wxSize(300, 200));
  new wxButton(dialog, wxID_ANY, "button", wxPoint(10, 10));
  EnableBackgroundDrag(dialog);
  dialog->Show();
  orv::test::PumpEventsFor(100ms);
  const wxPoint placed = dialog->GetPosition();

  // The press on the background (its release never comes: the button is up on the display).
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(dialog);
  press.SetPosition(wxPoint(200, 150));
  press.m_leftDown = true;
  dialog->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "the press took the pointer";

  // The pointer moves on with the button up: the window stays, nothing is held.
  orv::test::PumpEventsFor(100ms);
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetEventObject(dialog);
  motion.SetPosition(wxPoint(260, 190));
  dialog->GetEventHandler()->ProcessEvent(motion);
  orv::test::PumpEventsFor(100ms);
  EXPECT_EQ(dialog->GetPosition(), placed);
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);

  dialog->Destroy();
  orv::test::PumpEventsFor(50ms);
}

}  // namespace
}  // namespace orv::ui

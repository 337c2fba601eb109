#include "platform/ui/BackgroundDrag.h"

#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <memory>

namespace orv::ui {

namespace {

// How often a dragged window looks where the pointer is.
constexpr int kFollowMs = 15;

}  // namespace

void EnableBackgroundDrag(wxTopLevelWindow* window) {
  if (!window) return;
  struct Drag {
    bool on = false;
    wxPoint pointerAtPress;
    wxPoint windowAtPress;
    wxTimer follow;
  };
  auto drag = std::make_shared<Drag>();
  auto end = [drag] {
    drag->on = false;
    drag->follow.Stop();
  };
  // The window goes where the pointer's way since the press takes it. The toolkit hands the
  // program a moving pointer's place only now and then (a drag's last motion may wait for the
  // next event), so the window also looks for the pointer itself while the button is down.
  //
  // No pointer grab is taken: while the button is held the display sends every pointer event
  // to the pressed window anyway, and a grab of the program's own, released from inside the
  // release's handler, left the toolkit's pointer state behind so that the next click on one of
  // the window's controls could be lost.
  auto follow = [window, drag] {
    if (!drag->on || !wxGetMouseState().LeftIsDown()) return;
    const wxPoint to = drag->windowAtPress + (wxGetMousePosition() - drag->pointerAtPress);
    if (to != window->GetPosition()) window->Move(to);
  };
  drag->follow.Bind(wxEVT_TIMER, [drag, follow, end](wxTimerEvent&) {
    // The drag never outlives the button: a release the window did not receive (it went to
    // another window, or came while a box was up) ends it here.
    if (drag->on && !wxGetMouseState().LeftIsDown()) {
      end();
      return;
    }
    follow();
  });
  window->Bind(wxEVT_LEFT_DOWN, [window, drag](wxMouseEvent& event) {
    // A press on a control is the control's: only the window's own background drags.
    if (event.GetEventObject() != window) {
      event.Skip();
      return;
    }
    drag->on = true;
    drag->pointerAtPress = window->ClientToScreen(event.GetPosition());
    drag->windowAtPress = window->GetPosition();
    drag->follow.Start(kFollowMs);
  });
  window->Bind(wxEVT_MOTION, [drag, follow](wxMouseEvent& event) {
    event.Skip();
    if (drag->on) follow();
  });
  window->Bind(wxEVT_LEFT_UP, [end](wxMouseEvent& event) {
    event.Skip();
    end();
  });
  window->Bind(wxEVT_DESTROY, [window, end](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == window) end();
  });
}

}  // namespace orv::ui

#pragma once
// Whether a rectangle of a window being painted can change what is on screen.
//
// The toolkit hands a window's paint handler the bounding box of everything invalidated since
// the last paint, while the drawing surface is clipped to the invalidated areas themselves. A
// grid that refreshed a few cells far apart would thus draw every cell between them, to have
// the clip throw the work away. The surface's own clip tells which cells are really due.

#include <wx/gdicmn.h>

class wxDC;
class wxPaintEvent;

namespace orv::ui {

// False only when `rect` (in the DC's logical coordinates) lies wholly outside the areas the
// DC's drawing surface lets through; true when it does not or cannot tell.
bool RectInPaintClip(wxDC& dc, const wxRect& rect);

// A paint handler bound to a window ahead of the window's own: narrows the window's update
// region from the bounding box to the areas the drawing surface lets through (never beyond the
// box), so that a handler drawing what the region covers, cell by cell, walks only those. Lets
// the event go on to the window's own handler.
void NarrowUpdateRegionToPaintClip(wxPaintEvent& event);

}  // namespace orv::ui

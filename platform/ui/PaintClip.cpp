#include "platform/ui/PaintClip.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/region.h>
#include <wx/window.h>

#include <cmath>
#include <cstring>

#if defined(__WXGTK3__) && wxUSE_CAIRO
#include <cairo.h>
#define ORV_CAIRO_CLIP 1
#endif

namespace orv::ui {

#ifdef ORV_CAIRO_CLIP
namespace {

// A paint's clip rectangles, kept on the drawing surface's context for the paint's later cells:
// copying them out of the context allocates and transforms each one, and a grid asks for every
// cell of the painted box. The copy is let go with the context at the paint's end, and taken
// again whenever the clip's extents or the transformation differ from those it was taken with
// (a clip pushed for one cell, a moved origin).
struct ClipCopy {
  double extents[4];
  cairo_matrix_t matrix;
  cairo_rectangle_list_t* list;
  ~ClipCopy() { cairo_rectangle_list_destroy(list); }
};

const cairo_user_data_key_t kClipCopyKey{};

const cairo_rectangle_list_t* ClipRectangles(cairo_t* cr) {
  double extents[4];
  cairo_clip_extents(cr, &extents[0], &extents[1], &extents[2], &extents[3]);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  auto* kept = static_cast<ClipCopy*>(cairo_get_user_data(cr, &kClipCopyKey));
  if (kept && std::memcmp(kept->extents, extents, sizeof extents) == 0 &&
      std::memcmp(&kept->matrix, &matrix, sizeof matrix) == 0)
    return kept->list;
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (!list) return nullptr;
  auto* copy = new ClipCopy{{extents[0], extents[1], extents[2], extents[3]}, matrix, list};
  if (cairo_set_user_data(cr, &kClipCopyKey, copy, [](void* data) {
        delete static_cast<ClipCopy*>(data);
      }) != CAIRO_STATUS_SUCCESS) {
    delete copy;  // not kept (out of memory): the caller cannot tell, and draws
    return nullptr;
  }
  return list;
}

}  // namespace
#endif

bool RectInPaintClip(wxDC& dc, const wxRect& rect) {
#ifdef ORV_CAIRO_CLIP
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return true;
  auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
  if (!cr) return true;
  // The clip in user space, which is the DC's logical space (the DC's origin and scale are the
  // context's transformation).
  const cairo_rectangle_list_t* list = ClipRectangles(cr);
  if (!list) return true;
  bool inside = list->status != CAIRO_STATUS_SUCCESS;  // not a set of rectangles: draw
  const double left = rect.x, top = rect.y;
  const double right = left + rect.width, bottom = top + rect.height;
  for (int i = 0; !inside && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& c = list->rectangles[i];
    inside = c.x < right && c.x + c.width > left && c.y < bottom && c.y + c.height > top;
  }
  return inside;
#else
  (void)dc;
  (void)rect;
  return true;
#endif
}

void NarrowUpdateRegionToPaintClip(wxPaintEvent& event) {
  event.Skip();
#ifdef ORV_CAIRO_CLIP
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  // A mirrored window's region is mirrored from the surface's: left as the toolkit made it.
  if (!window || window->GetLayoutDirection() == wxLayout_RightToLeft) return;
  cairo_t* cr = window->GTKPaintContext();
  if (!cr) return;
  // The surface's user space is the window's own here: the window has not drawn yet.
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (!list) return;
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles > 0) {
    wxRegion areas;
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      const int left = static_cast<int>(std::floor(c.x));
      const int top = static_cast<int>(std::floor(c.y));
      const int right = static_cast<int>(std::ceil(c.x + c.width));
      const int bottom = static_cast<int>(std::ceil(c.y + c.height));
      areas.Union(left, top, right - left, bottom - top);
    }
    wxRegion& update = window->GetUpdateRegion();
    areas.Intersect(update);
    if (!areas.IsEmpty()) update = areas;
  }
  cairo_rectangle_list_destroy(list);
#else
  (void)event;
#endif
}

}  // namespace orv::ui

/*
 * Looks up SVG text by name in a table brought in from an included list and turns it into a
 * wxBitmapBundle. OrderIcon makes the size square, and SetButtonIcon puts the result on a
 * wxButton.
 */
#include "plugin/orders/window/OrderIcons.h"

#include <wx/button.h>

#include <cstring>

namespace {

struct IconText_s {
  const char* name;
  const char* svg;
};

#include "OrderIcons.inc"

}  // namespace

wxBitmapBundle OrderPicture(const char* name, const wxSize& size) {
  if (!name) return wxBitmapBundle();
  // Linear search with an exact, case-sensitive match. A null or unmatched name yields an empty
  // bundle, which SetButtonIcon rejects through IsOk.
  for (const IconText_s& icon : kIconTexts)
    if (std::strcmp(icon.name, name) == 0) return wxBitmapBundle::FromSVG(icon.svg, size);
  return wxBitmapBundle();
}

wxBitmapBundle OrderIcon(const char* name, int size) {
  return OrderPicture(name, wxSize(size, size));
}

bool SetButtonIcon(wxWindow* window, const char* name, bool keepLabel, int size) {
  auto* button = dynamic_cast<wxButton*>(window);
  if (!button) return false;
  const wxBitmapBundle icon = OrderIcon(name, size);
  if (!icon.IsOk()) return false;
  button->SetBitmap(icon);
  if (!keepLabel) button->SetLabel(wxString());
  return true;
}

#pragma once
// A window class whose default look (colours and font) is asked of the toolkit once for all its
// windows instead of at each use.
//
// wx has no stored default for a window that was given no colour or font of its own: each
// GetFont(), GetForegroundColour() or GetBackgroundColour() on it, and each device context made
// on it, asks the toolkit's style for the window's defaults, which costs as much as laying out a
// small window. A label reads its font at every SetFont (to keep its underline), and the ribbon
// makes a device context for each size it tries: on the first screen that was about a tenth of
// the start-up's work. Windows of one kind in the same kind of place have the same defaults, so the
// first answer serves the rest; a window that draws with fonts and colours of its own, or is
// given them, never depends on it.
//
// A window that wx sets a font on while it is made (a label inherits its dialog's font) is made
// in two steps, so that this class already answers: `new StyleAskedOnce<wxStaticText>()` and
// then Create(...).

#include <wx/window.h>

namespace orv::ui {

template <class Base>
class StyleAskedOnce : public Base {
 public:
  using Base::Base;
  StyleAskedOnce() = default;

  wxVisualAttributes GetDefaultAttributes() const override {
    // Freed with the program or module that holds this code (a pointer kept in a module would
    // be lost when the module is unloaded).
    static const wxVisualAttributes attributes = Base::GetDefaultAttributes();
    return attributes;
  }
};

}  // namespace orv::ui

#pragma once
// The layout as a user sees it: controls that lie over one another, and captions or texts
// that do not fit the control that shows them.

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace orv::test::layout {

inline std::string Describe(wxWindow* w) {
  std::string label = w->GetLabel().utf8_string();
  if (label.empty()) label = w->GetName().utf8_string();
  const wxRect r = w->GetScreenRect();
  return std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_string()) + " \"" + label +
         "\" id " + std::to_string(w->GetId()) + " at " + std::to_string(r.x) + "," +
         std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// A control a user reads or clicks (a grid counts as one), as opposed to a window that only
// holds others.
inline bool IsLeafControl(wxWindow* w) {
  return dynamic_cast<wxAnyButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
         dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxChoice*>(w) ||
         dynamic_cast<wxComboBox*>(w) || dynamic_cast<wxStaticText*>(w) ||
         dynamic_cast<wxTextCtrl*>(w) || dynamic_cast<wxGrid*>(w);
}

// The size a control's own caption takes: the text in the control's font, with the box of a
// check box or radio button and the arrow of a choice (which shows only its selection).
inline wxSize NeededSize(wxWindow* w, wxString* text) {
  int extra = 0;
  if (auto* choice = dynamic_cast<wxChoice*>(w)) {
    *text = choice->GetStringSelection();
    extra = 30;
  } else if (dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w)) {
    *text = w->GetLabel();
    extra = 16;
  } else if (dynamic_cast<wxAnyButton*>(w) || dynamic_cast<wxStaticText*>(w)) {
    *text = wxStripMenuCodes(w->GetLabel());
  } else {
    return wxSize();
  }
  if (text->empty()) return wxSize();
  wxClientDC dc(w);
  dc.SetFont(w->GetFont());
  wxCoord width = 0, height = 0;
  dc.GetMultiLineTextExtent(*text, &width, &height);
  // Only a label's lines are judged by height: buttons and boxes centre one line in whatever
  // height they get.
  return wxSize(width + extra, dynamic_cast<wxStaticText*>(w) ? height : 0);
}

// Every shown control under `top` that overlaps a shown sibling control, whose caption does
// not fit it, or whose caption lies past the edge of a window that does not scroll; each as a
// line naming the controls and their places.
inline std::vector<std::string> Faults(wxWindow* top) {
  std::vector<std::string> faults;
  std::vector<wxWindow*> stack{top};
  while (!stack.empty()) {
    wxWindow* parent = stack.back();
    stack.pop_back();
    std::vector<wxWindow*> leaves;
    for (wxWindow* child : parent->GetChildren()) {
      if (!child->IsShownOnScreen() || child->IsTopLevel()) continue;
      stack.push_back(child);
      if (IsLeafControl(child)) leaves.push_back(child);
    }
    // A window that scrolls its content shows the rest when scrolled; any other cuts what
    // lies past its edge.
    const bool scrolls = parent->HasScrollbar(wxVERTICAL) || parent->HasScrollbar(wxHORIZONTAL);
    const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
    for (size_t i = 0; i < leaves.size(); ++i) {
      const wxRect a = leaves[i]->GetRect();
      wxString text;
      const wxSize needed = NeededSize(leaves[i], &text);
      // What must be seen of the control: its caption's part when it has one (a check box
      // may reach past the edge with room to spare after its text).
      wxRect seen = a;
      if (needed.x > 0 && needed.x < seen.width) seen.width = needed.x;
      if (!scrolls && !inside.Contains(seen))
        faults.push_back("cut by the edge of " + Describe(parent) + ": " + Describe(leaves[i]));
      for (size_t j = i + 1; j < leaves.size(); ++j) {
        const wxRect b = leaves[j]->GetRect();
        if (a.Intersects(b) && a.Intersect(b).GetWidth() > 1 && a.Intersect(b).GetHeight() > 1)
          faults.push_back("overlap: " + Describe(leaves[i]) + " and " + Describe(leaves[j]));
      }
      if (needed.x > a.width || needed.y > a.height)
        faults.push_back("cut text \"" + text.utf8_string() + "\" needs " +
                         std::to_string(needed.x) + "x" + std::to_string(needed.y) +
                         " px: " + Describe(leaves[i]));
    }
  }
  return faults;
}

}  // namespace orv::test::layout

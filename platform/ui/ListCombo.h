#pragma once
// A read-only combo box (a list to choose from) opens its list when its face is clicked, as a
// list does, not only from its arrow: on this toolkit the face is a text field that only takes
// the focus.

class wxComboBox;

namespace orv::ui {

// Makes a click on the face of `combo` open its list (for combos made with wxCB_READONLY).
void OpenListOnFaceClick(wxComboBox* combo);

}  // namespace orv::ui

#pragma once
// The order windows' icons: our own drawings (res/icons/<name>.svg), carried in the library and
// drawn for the screen's scale through wxBitmapBundle.

#include <wx/bmpbndl.h>

class wxWindow;

// The icon of a name (the file name without ".svg") drawn at `size` pixels at 100 % scale;
// an invalid bundle for an unknown name.
wxBitmapBundle OrderIcon(const char* name, int size = 16);
// A picture of a name at its size at 100 % scale (a background).
wxBitmapBundle OrderPicture(const char* name, const wxSize& size);

// Puts the icon on a button (a wxButton); with `keepLabel` its caption stays beside the icon,
// else the button shows the icon alone (its tooltip says what it does). False when the window
// is no button or the icon is unknown.
bool SetButtonIcon(wxWindow* button, const char* name, bool keepLabel, int size = 16);

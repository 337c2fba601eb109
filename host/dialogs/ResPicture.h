#pragma once
// The host's pictures in the program folder's "res" folder: a drawing (.svg) drawn at the size
// asked for, else a picture file (.png, .bmp, then .ico) as it is.

#include <wx/bmpbndl.h>

#include <string>

// `name` is the path under the program folder without its extension ("res/wait-bg"). An empty
// bundle when none of the files exists or reads.
wxBitmapBundle LoadResPicture(const std::string& programFolder, const std::string& name,
                              const wxSize& size);

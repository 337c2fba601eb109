/*
 * Finds a picture under the program folder by trying a drawing first, then picture files in a
 * fixed order.
 */
#include "host/dialogs/ResPicture.h"

#include <wx/bitmap.h>

#include "host/app/AppFolders.h"

wxBitmapBundle LoadResPicture(const std::string& programFolder, const std::string& name,
                              const wxSize& size) {
  // The drawing is rendered at the requested size; a file that exists but fails to load falls
  // through to the picture files.
  const std::string svg = programFolder + name + ".svg";
  if (orv::host::FileExists(svg)) {
    wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(wxString::FromUTF8(svg), size);
    if (bundle.IsOk()) return bundle;
  }
  // Tries .png, .bmp and then .ico at their own pixel size, ignoring the requested size; the first
  // file that exists and reads wins.
  for (auto [ext, type] : {std::pair{".png", wxBITMAP_TYPE_PNG}, std::pair{".bmp", wxBITMAP_TYPE_BMP},
                           std::pair{".ico", wxBITMAP_TYPE_ICO}}) {
    const std::string path = programFolder + name + ext;
    if (!orv::host::FileExists(path)) continue;
    wxBitmap bitmap(wxString::FromUTF8(path), type);
    if (bitmap.IsOk()) return wxBitmapBundle(bitmap);
  }
  // This bundle's IsOk is false, and callers test that.
  return wxBitmapBundle();
}

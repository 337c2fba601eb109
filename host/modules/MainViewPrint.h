#pragma once
// Printing the main view: the module window it shows (else the view itself), as the screen
// shows it, scaled to fit one page under a title line. Print goes through the print dialog
// (or straight to the default printer), the preview opens in a frame of its own.

#include <wx/bitmap.h>
#include <wx/print.h>

#include <string>

// The page area a picture of `picture` gets inside `page` (both in the same units): as large as
// fits, keeping the picture's proportions, centred horizontally, at the top. Toolkit-free
// arithmetic of the printout, kept apart for its tests.
wxRect FitPictureOnPage(const wxSize& picture, const wxRect& page);

class CMainViewPrintout : public wxPrintout {
 public:
  CMainViewPrintout(const wxBitmap& picture, const wxString& title);

  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override;
  bool OnPrintPage(int page) override;

  static constexpr int kMargin = 20;

 private:
  wxBitmap picture_;
  wxString title_;
};

// The picture of what the screen shows of `window` (an empty bitmap when it is not shown).
wxBitmap CaptureWindowPicture(wxWindow* window);

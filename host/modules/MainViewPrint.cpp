/*
 * Prints the main view as a picture of the screen. CaptureWindowPicture copies the target window's
 * screen area into a bitmap. CMainViewPrintout draws a title and that bitmap, scaled by
 * FitPictureOnPage, on its single page. OnFilePrint hands one printout to wxPrinter, while
 * OnFilePrintPreview captures once and builds two printouts from the same picture for
 * wxPrintPreview. PrintTarget chooses the window at the moment of the call, so the result depends
 * on whether the view has an inner frame or a current window then.
 */
#include "host/modules/MainViewPrint.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/printdlg.h>
#include <wx/window.h>

#include <algorithm>

#include "host/catalogue/MenuModuleMap.h"
#include "host/modules/MyFrameWnd.h"
#include "host/modules/VarqoMainView.h"
#include "platform/win/MessageBox.h"

wxRect FitPictureOnPage(const wxSize& picture, const wxRect& page) {
  // A zero or negative size on either side yields an empty rect at the page's corner, which
  // OnPrintPage treats as nothing to draw.
  if (picture.x <= 0 || picture.y <= 0 || page.width <= 0 || page.height <= 0) {
    return wxRect(page.x, page.y, 0, 0);
  }
  // The smaller of the two ratios keeps both sides inside the page: a 400 x 800 picture in a 1000
  // x 1000 page gets scale min(2.5, 1.25) = 1.25, so 500 x 1000, placed 250 in from the left.
  const double scale = std::min(static_cast<double>(page.width) / picture.x,
                                static_cast<double>(page.height) / picture.y);
  // Truncation can reach 0 for a very thin picture; the floor of 1 keeps the result non-empty.
  const int width = std::max(1, static_cast<int>(picture.x * scale));
  const int height = std::max(1, static_cast<int>(picture.y * scale));
  return wxRect(page.x + (page.width - width) / 2, page.y, width, height);
}

wxBitmap CaptureWindowPicture(wxWindow* window) {
  if (window == nullptr || !window->IsShownOnScreen()) return wxBitmap();
  const wxRect area = window->GetScreenRect();
  if (area.IsEmpty()) return wxBitmap();
  wxBitmap picture(area.width, area.height);
  wxScreenDC screen;
  wxMemoryDC memory(picture);
  // The copy reads the screen at the window's rectangle, so whatever covers the window there is in
  // the picture; a failed blit gives an empty bitmap.
  if (!memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y)) return wxBitmap();
  // Deselecting the bitmap from the memory DC before returning it leaves it free to be drawn or
  // converted elsewhere.
  memory.SelectObject(wxNullBitmap);
  return picture;
}

CMainViewPrintout::CMainViewPrintout(const wxBitmap& picture, const wxString& title)
    : wxPrintout(title), picture_(picture), title_(title) {}

void CMainViewPrintout::GetPageInfo(int* minPage, int* maxPage, int* from, int* to) {
  *minPage = 1;
  *maxPage = 1;
  *from = 1;
  *to = 1;
}

bool CMainViewPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (dc == nullptr || page != 1) return false;
  // One screen pixel of the picture is one pixel of the screen's size on the paper.
  MapScreenSizeToPaper();
  const wxRect paper = GetLogicalPaperRect();
  dc->SetFont(wxFont(wxFontInfo(11).Bold()));
  dc->SetTextForeground(*wxBLACK);
  dc->DrawText(title_, paper.x + kMargin, paper.y + kMargin);
  // The picture area starts 8 units below the title's line height and keeps the margin on its
  // other three sides.
  const int top = paper.y + kMargin + dc->GetCharHeight() + 8;
  const wxRect area(paper.x + kMargin, top, paper.width - 2 * kMargin,
                    paper.GetBottom() - top - kMargin);
  // Without a picture the page still prints, with only its title.
  if (!picture_.IsOk()) return true;
  const wxRect place = FitPictureOnPage(picture_.GetSize(), area);
  if (place.IsEmpty()) return true;
  // The image is resampled at high quality to the exact placed size, not stretched by the DC.
  wxImage image = picture_.ConvertToImage();
  image.Rescale(place.width, place.height, wxIMAGE_QUALITY_HIGH);
  dc->DrawBitmap(wxBitmap(image), place.GetTopLeft());
  return true;
}

wxWindow* CVarqoMainView::PrintTarget() {
  // An inner frame, when present, fills the view, so it is printed rather than the tab's current
  // window.
  if (innerFrame_ != nullptr) return innerFrame_;
  return currentWnd_ != nullptr ? currentWnd_ : this;
}

wxString CVarqoMainView::PrintTitle() const {
  if (current_ != nullptr && !current_->title.empty()) return wxString(current_->title);
  return wxString(L"Orvella");
}

bool CVarqoMainView::OnFilePrint(bool prompt) {
  CMainViewPrintout printout(CaptureWindowPicture(PrintTarget()), PrintTitle());
  wxPrinter printer;
  return printer.Print(this, &printout, prompt);
}

wxFrame* CVarqoMainView::OnFilePrintPreview() {
  const wxBitmap picture = CaptureWindowPicture(PrintTarget());
  // The preview owns both printouts: the first draws the preview pages, the second is used when
  // printing from the preview, and deleting the preview on failure releases them.
  auto* preview = new wxPrintPreview(new CMainViewPrintout(picture, PrintTitle()),
                                     new CMainViewPrintout(picture, PrintTitle()));
  if (!preview->IsOk()) {
    delete preview;
    orv::win::MessageBox("Cannot Preview", "ERROR", MB_OK | MB_ICONERROR);
    return nullptr;
  }
  auto* frame = new wxPreviewFrame(preview, &frame_.FrameWindow(), wxString(L"Print Preview"));
  frame->Initialize();
  frame->Show();
  return frame;
}

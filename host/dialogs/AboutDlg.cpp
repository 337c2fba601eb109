/*
 * Implements the shaped, borderless about dialog. The constructor loads the face picture, whose
 * transparency becomes the window outline, creates the close button, and binds the paint, mouse
 * and size handlers. SetMode resolves the licence page with AboutPageAddress and creates the web
 * view the first time a licence mode is set. LayoutChildren runs on every resize and mode change:
 * it places the close button and the view, and shows the view only in modes 1 and 2. In mode 0
 * OnPaint draws the link and help texts, and a click on either opens it through the desktop's
 * default application; a press anywhere else drags the window.
 */
#include "host/dialogs/AboutDlg.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <algorithm>
#include <cwchar>

#include "host/app/AppFolders.h"
#include "host/dialogs/ResPicture.h"
#include "platform/ui/WebEngine.h"
#include "platform/support/TextConv.h"

namespace {

// Client-area rectangles (x, y, width, height) of the link and help texts; painting, clicking and
// the hand cursor all test against these same two.
const wxRect kLinkRect(228, 235, 240, 22);
const wxRect kHelpRect(228, 260, 240, 22);
// The size of the dialog's face (the skin the title and the links are drawn on).
const wxSize kFaceSize(640, 480);

}  // namespace

std::string AboutPageAddress(const std::string& programFolder, int mode) {
  std::string first;
  std::string second;
  if (mode == 1) {
    // The folder is prefixed exactly as given, so it must end in a separator for the file names to
    // join onto it.
    first = programFolder + "license/eula.html";
    second = programFolder + "eula.html";
  } else if (mode == 2) {
    first = programFolder + "license/license.html";
    second = programFolder + "license.html";
  } else {
    return {};
  }
  // When the first candidate is missing the second is taken, and the second must also exist,
  // otherwise the result is empty.
  std::string path = orv::host::FileExists(first) ? first : second;
  if (!orv::host::FileExists(path)) return {};
  std::replace(path.begin(), path.end(), '\\', '/');
  // An absolute path already begins with "/": "file://" and it make the three slashes.
  return path.front() == '/' ? "file://" + path : "file:///" + path;
}

std::wstring AboutTitleText(const std::wstring& title, const std::wstring& site,
                            const std::wstring& version, const std::string& build) {
  // Title "Viewer", site "HQ", version "2.1" and build "b7" give "■Viewer(HQ) (2.1 @ b7)".
  return L"■" + title + L"(" + site + L") (" + version + L" @ " + Utf8ToWide(build) + L")";
}

CAboutDlg::CAboutDlg(wxWindow* parent, const std::string& programFolder)
    : wxDialog(parent, wxID_ANY, "About", wxDefaultPosition, kFaceSize,
               wxBORDER_NONE | wxFRAME_SHAPED),
      programFolder_(programFolder) {
  helpPath_ = programFolder_ + "res/help.png";
  SetBackgroundColour(wxColour(0xF4, 0xF6, 0xFA));
  LoadFace();
  // The close button: the program's pictures, drawn for any screen scale, else its bitmaps,
  // else the toolkit's close icon.
  wxBitmapBundle normal = LoadPicture("res/w_close_n", wxSize(24, 24));
  wxBitmapBundle pressed = LoadPicture("res/w_close_p", wxSize(24, 24));
  // Only the normal picture has a fallback; a missing pressed picture leaves the button without a
  // pressed look.
  if (!normal.IsOk()) {
    normal = wxArtProvider::GetBitmapBundle(wxART_CLOSE, wxART_BUTTON, wxSize(16, 16));
  }
  closeButton_ = new wxBitmapButton(this, wxID_CANCEL, normal, wxDefaultPosition, wxSize(24, 24),
                                    wxBORDER_NONE);
  closeButton_->SetBackgroundColour(wxColour(0xF2, 0xF6, 0xFC));
  if (pressed.IsOk()) closeButton_->SetBitmapPressed(pressed);
  closeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);

  Bind(wxEVT_PAINT, &CAboutDlg::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CAboutDlg::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CAboutDlg::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CAboutDlg::OnMotion, this);
  // Losing the capture ends any drag, so a later motion with the button still down does not move
  // the window.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    LayoutChildren();
    event.Skip();
  });
  LayoutChildren();
  CentreOnScreen();
}

CAboutDlg::~CAboutDlg() = default;

wxBitmapBundle CAboutDlg::LoadPicture(const std::string& name, const wxSize& size) const {
  return LoadResPicture(programFolder_, name, size);
}

void CAboutDlg::LoadFace() {
  const wxBitmapBundle face = LoadPicture("res/about-bg", kFaceSize);
  if (!face.IsOk()) return;
  // Drawn at the screen's scale; the window keeps the face's logical size.
  face_ = face.GetBitmapFor(this);
  face_.SetScaleFactor(GetDPIScaleFactor());
  // The window takes the face's outline: its transparent corners (or, in a bitmap without
  // transparency, the key colour 0x0101FF) are left out.
  wxImage image = face.GetBitmap(kFaceSize).ConvertToImage();
  if (image.HasAlpha()) {
    image.ConvertAlphaToMask(wxIMAGE_ALPHA_THRESHOLD);
  } else {
    image.SetMaskColour(0xFF, 0x01, 0x01);
  }
  shape_ = wxRegion(wxBitmap(image));
  // When no pixel survives the mask, the window keeps its rectangular form.
  if (!shape_.IsEmpty()) SetShape(shape_);
}

void CAboutDlg::SetTitleText(const std::wstring& title, const std::wstring& site,
                             const std::wstring& version, const std::string& build) {
  title_ = AboutTitleText(title, site, version, build);
  Refresh();
}

void CAboutDlg::SetLink(const wchar_t* link) {
  link_ = link != nullptr ? link : L"";
  Refresh();
}

void CAboutDlg::SetMode(int mode) {
  mode_ = mode;
  address_ = AboutPageAddress(programFolder_, mode);
  // The web view is made only once, on the first licence mode; switching back to mode 0 keeps it,
  // and LayoutChildren hides it.
  if ((mode == 1 || mode == 2) && webView_ == nullptr)
    webView_ = orv::ui::NewWebView(this, kWebViewId, orv::ui::kBlankPageUrl, wxTAB_TRAVERSAL);
  // A missing page leaves the view without navigation.
  if (webView_ != nullptr && !address_.empty()) webView_->LoadURL(wxString::FromUTF8(address_));
  LayoutChildren();
}

void CAboutDlg::LayoutChildren() {
  const wxSize client = GetClientSize();
  // With a 640 by 480 client, the close button sits at (604, 12) and the web view fills 600 by 420
  // from (20, 40); std::max keeps both view sizes at least 1 in a tiny client.
  if (closeButton_ != nullptr) closeButton_->SetSize(client.x - 36, 12, 24, 24);
  if (webView_ != nullptr) {
    webView_->SetSize(20, 40, std::max(1, client.x - 40), std::max(1, client.y - 60));
    webView_->Show(mode_ == 1 || mode_ == 2);
  }
}

void CAboutDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (face_.IsOk()) dc.DrawBitmap(face_, 0, 0, true);
  wxFont titleFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Light());
  dc.SetFont(titleFont);
  dc.SetTextForeground(*wxRED);
  dc.SetBackgroundMode(wxTRANSPARENT);
  dc.DrawText(wxString(title_), 20, 14);
  // Licence modes show only the title; the link and help texts, with their dotted frames, belong
  // to mode 0.
  if (mode_ != 0) return;
  wxFont linkFont(wxFontInfo(wxSize(0, 20)).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Light());
  dc.SetFont(linkFont);
  dc.SetTextForeground(wxColour(0x20, 0x40, 0xA0));
  dc.DrawLabel(wxString(link_), kLinkRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  dc.SetPen(wxPen(*wxLIGHT_GREY, 1, wxPENSTYLE_DOT));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(kLinkRect);
  // The help entry appears only while the help picture file exists, and OnLeftDown checks the same
  // condition before opening it.
  if (orv::host::FileExists(helpPath_)) {
    dc.DrawLabel(wxString::FromUTF8(helpPath_), kHelpRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    dc.DrawRectangle(kHelpRect);
  }
}

void CAboutDlg::OpenWithShell(const std::string& target) {
  if (target.empty()) return;
  wxLaunchDefaultApplication(wxString::FromUTF8(target));
}

void CAboutDlg::OnLeftDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  if (mode_ == 0 && kLinkRect.Contains(p)) {
    OpenWithShell(WideToUtf8(link_));
    return;
  }
  if (mode_ == 0 && kHelpRect.Contains(p) && orv::host::FileExists(helpPath_)) {
    OpenWithShell(helpPath_);
    return;
  }
  // Anywhere else the press moves the dialog, as a press on a caption would.
  dragging_ = true;
  // dragStart_ holds the press point's offset from the window's corner: a press at screen (500,
  // 300) with the window at (400, 200) stores (100, 100).
  dragStart_ = ClientToScreen(p) - GetPosition();
  if (!HasCapture()) CaptureMouse();
}

void CAboutDlg::OnLeftUp(wxMouseEvent&) {
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
}

void CAboutDlg::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  if (dragging_ && event.LeftIsDown()) {
    // Continuing that example, the pointer at (520, 310) moves the window to (420, 210), so the
    // pressed point stays under the pointer.
    Move(ClientToScreen(p) - dragStart_);
    return;
  }
  const bool overLink = mode_ == 0 && (kLinkRect.Contains(p) || kHelpRect.Contains(p));
  // wxNullCursor restores the default cursor outside the two texts and in the licence modes.
  SetCursor(overLink ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

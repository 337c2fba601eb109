/*
 * Draws the main frame's own caption bar and turns mouse input on it into actions on the owner
 * frame. The constructor measures and lays out the buttons, creates the clock field as a child and
 * starts a timer that keeps the clock's text current. UpdateLayout and OnSize keep layout_ and
 * metrics_ current, and OnPaint and HitTest both read them. Hover and press state repaints the
 * buttons, a release over the pressed button runs ActOnButton, and a press outside the buttons
 * drags the frame. Commands reach the owner through SendCommand as menu events, processed before
 * the call returns.
 */
#include "host/frame/CaptionBar.h"

#include <wx/dcbuffer.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/generic/stattextg.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "host/frame/DisplayDpi.h"
#include "host/frame/PaintRegion.h"
#include "platform/ui/IdleWalk.h"
#include "platform/win/Clock.h"

namespace {

using namespace orv::host;

// COLORREF keeps red in the low byte, so the channels are read one by one rather than passed as a
// single number.
wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A face that is not installed still yields a usable font: the toolkit's sans-serif family at the
// same point size.
wxFont MakeFont(const wxString& face, double points) {
  wxFont font(wxFontInfo(points).FaceName(face));
  if (!font.IsOk() || !wxFontEnumerator::IsValidFacename(face)) {
    font = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS));
  }
  return font;
}

// These four buttons take the MDL2 symbol font; minimise, maximise and close take the Marlett one,
// and the language button draws text.
bool IsSymbolFontButton(int button) {
  return button == kCaptionSettings || button == kCaptionPin || button == kCaptionAbout ||
         button == kCaptionLogin;
}

}  // namespace

// Unknown buttons, including the language button, get an empty glyph. The maximise glyph follows
// the maximised state and the pin glyph follows the topmost state.
std::wstring CaptionButtonGlyph(int button, bool pinned, bool maximised, bool symbolFonts) {
  if (symbolFonts) {
    switch (button) {
      case kCaptionMinimise:
        return L"0";
      case kCaptionMaximise:
        return maximised ? L"2" : L"1";
      case kCaptionClose:
        return L"r";
      case kCaptionSettings:
        return L"\xE713";
      case kCaptionPin:
        return pinned ? L"\xE840" : L"\xE77A";
      case kCaptionAbout:
        return L"\xE9CE";
      case kCaptionLogin:
        return L"\xE72E";
      default:
        return L"";
    }
  }
  // Used when either symbol font is missing, since the constructor sets symbolFonts_ only when
  // both are installed.
  switch (button) {
    case kCaptionMinimise:
      return L"\x2500";
    case kCaptionMaximise:
      return maximised ? L"\x2750" : L"\x25A1";
    case kCaptionClose:
      return L"\x2715";
    case kCaptionSettings:
      return L"\x2699";
    case kCaptionPin:
      return pinned ? L"\x25C9" : L"\x25CB";
    case kCaptionAbout:
      return L"\x24D8";
    case kCaptionLogin:
      return L"\x21E5";
    default:
      return L"";
  }
}

// Timer id 1 links clockTimer_ to the wxEVT_TIMER binding below.
CCaptionBar::CCaptionBar(wxFrame* owner, wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, "CaptionBar"),
      owner_(owner),
      clockTimer_(this, 1) {
  // Needed for wxAutoBufferedPaintDC; OnPaint fills the whole client area itself, so no background
  // erase is wanted.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  symbolFonts_ = wxFontEnumerator::IsValidFacename("Marlett") &&
                 wxFontEnumerator::IsValidFacename("Segoe MDL2 Assets");
  // Runs before the clock field exists: clock_ is still null, so UpdateLayout skips it, and the
  // field is sized from layout_ a few lines further on.
  UpdateLayout();
  clock_ = new wxGenericStaticText(
      this, kCaptionClockId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
      wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL | wxST_NO_AUTORESIZE | wxBORDER_NONE);
  clock_->SetFont(MakeFont("Segoe UI", 9.0));
  SetClockColours(clockBackground_, clockText_);
  clock_->SetSize(ToWx(layout_.clock));
  UpdateClock();
  // Starts in step with the owner's style, so the first paint shows the right pin glyph.
  pinned_ = owner_ != nullptr && owner_->HasFlag(wxSTAY_ON_TOP);

  Bind(wxEVT_PAINT, &CCaptionBar::OnPaint, this);
  Bind(wxEVT_SIZE, &CCaptionBar::OnSize, this);
  Bind(wxEVT_MOTION, &CCaptionBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CCaptionBar::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CCaptionBar::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CCaptionBar::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CCaptionBar::OnDoubleClick, this);
  Bind(wxEVT_RIGHT_UP, &CCaptionBar::OnRightUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CCaptionBar::OnCaptureLost, this);
  Bind(
      wxEVT_TIMER,
      [this](wxTimerEvent&) {
        UpdateClock();
        KeepClockTimerMidSecond();
      },
      1);
  // The 1000 ms start only makes the timer run; KeepClockTimerMidSecond returns early on a stopped
  // timer and then moves the first tick to the middle of a second.
  clockTimer_.Start(1000);
  KeepClockTimerMidSecond();
  // The clock's tick only sets the clock's text, which leaves the windows' idle pass no work.
  orv::ui::ProgramIdleGate().AddQuietTimer(&clockTimer_);
}

// The timer is taken out of the idle gate before the member is destroyed, and a capture still held
// from a press or drag is given up.
CCaptionBar::~CCaptionBar() {
  clockTimer_.Stop();
  orv::ui::ProgramIdleGate().RemoveQuietTimer(&clockTimer_);
  if (HasCapture()) ReleaseMouse();
}

// The measuring DC is scoped so it is released before the window is resized.
void CCaptionBar::UpdateLayout() {
  // The clock field and the language button fit their texts in the fonts they are drawn in:
  // the clock's widest form and the widest language label.
  int clockText = 0;
  int languageText = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(MakeFont("Segoe UI", 9.0));
    clockText = dc.GetTextExtent("0000-00-00 00:00:00").x;
    // Languages 1 to 4 are all measured, so the button fits whichever label is shown.
    for (int language : {1, 2, 3, 4})
      languageText =
          std::max(languageText, dc.GetTextExtent(wxString(CaptionLanguageLabel(language))).x);
  }
  metrics_ = FitCaptionTexts(ScaleCaptionMetrics(HostLayoutDpi(this)), clockText, languageText);
  // The bar spans the owner's client width; without an owner it keeps its own width.
  const int width = owner_ != nullptr ? owner_->GetClientSize().x : GetClientSize().x;
  SetMinSize(wxSize(-1, metrics_.height));
  if (GetSize() != wxSize(width, metrics_.height)) SetSize(width, metrics_.height);
  // Computed again here, so the layout also holds when the size was already right and no resize
  // took place.
  layout_ = LayoutCaptionBar(GetClientSize().x, metrics_.height, metrics_);
  if (clock_ != nullptr) clock_->SetSize(ToWx(layout_.clock));
}

// The colours are stored even while clock_ is null, so the constructor's later call applies them
// to the new field.
void CCaptionBar::SetClockColours(COLORREF background, COLORREF text) {
  clockBackground_ = background;
  clockText_ = text;
  if (clock_ == nullptr) return;
  clock_->SetBackgroundColour(Colour(background));
  clock_->SetForegroundColour(Colour(text));
  clock_->Refresh();
}

void CCaptionBar::SetColours(const CaptionColours& colours) {
  colours_ = colours;
  SetClockColours(colours.face, colours.text);
  Refresh();
}

// Adds or removes wxSTAY_ON_TOP on the owner; the repaint swaps the pin glyph.
void CCaptionBar::SetTopmost(bool on) {
  pinned_ = on;
  if (owner_ != nullptr) {
    const long style = owner_->GetWindowStyleFlag();
    owner_->SetWindowStyleFlag(on ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
  }
  Refresh();
}

void CCaptionBar::UpdateClock() {
  if (clock_ == nullptr) return;
  // The precise clock: the frame calls this just after the second turns, when the coarse one
  // may still be in the second before.
  const SYSTEMTIME now = orv::win::CurrentClock().Now();
  // Room for any field values, not only those of a valid clock.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  // An unchanged text is not drawn again.
  if (clock_->GetLabel() != text) clock_->SetLabel(text);
}

// Once the timer is stopped, KeepClockTimerMidSecond returns without restarting it, so the bar's
// tick stays off; the last UpdateClock leaves the text current.
void CCaptionBar::LeaveClockToOwner() {
  clockTimer_.Stop();
  UpdateClock();
}

// Runs after every tick, re-aiming the timer each time, so drift never builds up.
void CCaptionBar::KeepClockTimerMidSecond() {
  // The main frame turns the clock with its own tick as the second turns, in the same paint
  // as the status bar's clock; this timer ticks between two turns and so finds the text
  // current, and keeps the clock going where no frame tick does.
  if (!clockTimer_.IsRunning()) return;
  const int ms = orv::win::CurrentClock().Now().wMilliseconds;
  // Aims for 500 ms past the second. At 200 ms: (1500-200)%1000 = 300, so the tick lands at 500
  // ms. At 700 ms: 800, so it lands at 500 ms of the next second.
  int next = (1500 - ms) % 1000;
  // At 450 ms the wait would be 50 ms. Any wait under 100 ms skips to the following middle
  // instead: 1050, landing at 500 ms of the next second.
  if (next < 100) next += 1000;
  clockTimer_.Start(next);
}

void CCaptionBar::SetLanguage(int language) {
  language_ = language;
  Refresh();
}

// ProcessEvent runs the owner's handler synchronously, so its work is done when this returns;
// value travels in GetInt().
void CCaptionBar::SendCommand(int id, int value) {
  if (owner_ == nullptr) return;
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetInt(value);
  event.SetEventObject(this);
  owner_->GetEventHandler()->ProcessEvent(event);
}

void CCaptionBar::ToggleMaximise() {
  if (owner_ == nullptr) return;
  owner_->Maximize(!owner_->IsMaximized());
}

// A settings command of 0 means none was set, and kCmdSettings is sent instead. The language
// button opens its menu rather than sending a command.
void CCaptionBar::ActOnButton(int button) {
  switch (button) {
    case kCaptionMinimise:
      if (owner_ != nullptr) owner_->Iconize(true);
      break;
    case kCaptionMaximise:
      ToggleMaximise();
      break;
    case kCaptionClose:
      if (owner_ != nullptr) owner_->Close();
      break;
    case kCaptionPin:
      ToggleTopmost();
      break;
    case kCaptionSettings:
      SendCommand(settingsCommand_ != 0 ? settingsCommand_ : kCmdSettings);
      break;
    case kCaptionLanguage:
      ShowLanguageMenu();
      break;
    case kCaptionLogin:
      SendCommand(kCmdLoginButton);
      break;
    case kCaptionAbout:
      SendCommand(kCmdAbout);
      break;
    default:
      break;
  }
}

// Paints in order: background, icon, title, then every button with its 3D border.
void CCaptionBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // The clock's new time each second repaints the clock field alone.
  if (RepaintOnlyUnderChildren(*this)) return;
  const wxSize size = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(Colour(colours_.back)));
  dc.DrawRectangle(0, 0, size.x, size.y);

  int x = metrics_.gap;
  // The frame icon is rescaled when its width differs from metrics_.iconSize, then drawn with its
  // mask and centred vertically.
  if (owner_ != nullptr && owner_->GetIcon().IsOk()) {
    wxBitmap icon(owner_->GetIcon());
    if (icon.GetWidth() != metrics_.iconSize) {
      wxImage image = icon.ConvertToImage();
      image.Rescale(metrics_.iconSize, metrics_.iconSize, wxIMAGE_QUALITY_HIGH);
      icon = wxBitmap(image);
    }
    dc.DrawBitmap(icon, x, (size.y - metrics_.iconSize) / 2, true);
    x += metrics_.iconSize + metrics_.gap;
  }
  const wxFont textFont = MakeFont("Segoe UI", 9.0);
  dc.SetFont(textFont);
  dc.SetTextForeground(Colour(colours_.text));
  // The title ends one gap before the login button; when the window is so narrow that this falls
  // at or left of x, no title is drawn.
  const int titleRight = layout_.buttons[kCaptionLogin].left - metrics_.gap;
  if (owner_ != nullptr && titleRight > x) {
    const wxString title =
        wxControl::Ellipsize(owner_->GetTitle(), dc, wxELLIPSIZE_END, titleRight - x);
    dc.DrawLabel(title, wxRect(x, 0, titleRight - x, size.y),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    // Records the full title, not the ellipsized text that was drawn.
    paintedTitle_ = owner_->GetTitle();
  }

  const bool maximised = owner_ != nullptr && owner_->IsMaximized();
  const wxFont glyphFont = MakeFont(symbolFonts_ ? "Marlett" : "", 10.0);
  const wxFont symbolFont = MakeFont(symbolFonts_ ? "Segoe MDL2 Assets" : "", 10.0);
  // Visits every button id from kCaptionMinimise to kCaptionAbout, each at its rectangle in
  // layout_.
  for (int button = kCaptionMinimise; button <= kCaptionAbout; ++button) {
    const wxRect r = ToWx(layout_.buttons[button]);
    COLORREF face = colours_.face;
    COLORREF glyph = colours_.glyph;
    // The pressed face shows only while the pointer is still over the pressed button. The sunken
    // border below follows pressed_ alone, so it stays while the pointer is dragged away.
    if (button == pressed_ && button == hovered_) {
      // The close button uses its fixed hover and pressed colours with a white glyph, whatever the
      // theme.
      face = button == kCaptionClose ? kClosePressed : colours_.pressed;
      if (button == kCaptionClose) glyph = 0xFFFFFF;
    } else if (button == hovered_) {
      face = button == kCaptionClose ? kCloseHover : colours_.hover;
      if (button == kCaptionClose) glyph = 0xFFFFFF;
    }
    dc.SetBrush(wxBrush(Colour(face)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(r);
    // A 3D border: light top and left, dark bottom and right.
    const bool down = button == pressed_;
    dc.SetPen(wxPen(Colour(down ? colours_.shadow : colours_.light)));
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
    dc.SetPen(wxPen(Colour(down ? colours_.light : colours_.shadow)));
    dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
    // Runs one pixel past the right edge because DrawLine leaves out its end point; without it the
    // bottom-right corner pixel would stay unpainted.
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
    dc.SetTextForeground(Colour(glyph));
    // The language button shows its label in the text font instead of a glyph.
    if (button == kCaptionLanguage) {
      dc.SetFont(textFont);
      dc.DrawLabel(wxString(CaptionLanguageLabel(language_)), r, wxALIGN_CENTER);
      continue;
    }
    dc.SetFont(IsSymbolFontButton(button) ? symbolFont : glyphFont);
    dc.DrawLabel(wxString(CaptionButtonGlyph(button, pinned_, maximised, symbolFonts_)), r,
                 wxALIGN_CENTER);
  }
}

// Skip lets the toolkit's own size handling go on after the layout is redone.
void CCaptionBar::OnSize(wxSizeEvent& event) {
  layout_ = LayoutCaptionBar(GetClientSize().x, GetClientSize().y, metrics_);
  if (clock_ != nullptr) clock_->SetSize(ToWx(layout_.clock));
  Refresh();
  event.Skip();
}

// Screen coordinates are used because the bar moves with the frame; client coordinates would shift
// under the pointer as the frame moves.
void CCaptionBar::OnMotion(wxMouseEvent& event) {
  if (dragging_ && owner_ != nullptr) {
    const wxPoint now = ClientToScreen(event.GetPosition());
    owner_->Move(frameStart_ + (now - dragStart_));
    return;
  }
  // Repaints only when the hovered button changes, not on every movement.
  const int hit = HitTest(POINT{event.GetX(), event.GetY()});
  if (hit != hovered_) {
    hovered_ = hit;
    Refresh();
  }
}

void CCaptionBar::OnLeave(wxMouseEvent&) {
  if (hovered_ != kCaptionNone) {
    hovered_ = kCaptionNone;
    Refresh();
  }
}

// Capturing the mouse makes the release arrive even when it happens outside the bar.
void CCaptionBar::OnLeftDown(wxMouseEvent& event) {
  pressed_ = HitTest(POINT{event.GetX(), event.GetY()});
  if (pressed_ == kCaptionNone) {
    // No button: the bar is the frame's caption, so the press starts moving the frame.
    if (owner_ != nullptr && !owner_->IsMaximized()) {
      dragging_ = true;
      dragStart_ = ClientToScreen(event.GetPosition());
      frameStart_ = owner_->GetPosition();
      if (!HasCapture()) CaptureMouse();
    }
    return;
  }
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

// The press state and the capture are cleared before ActOnButton, because the action may close or
// minimise the frame or open a menu.
void CCaptionBar::OnLeftUp(wxMouseEvent& event) {
  const int pressed = pressed_;
  pressed_ = kCaptionNone;
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
  Refresh();
  // The action runs only when the release lands on the same button that was pressed; releasing
  // elsewhere cancels it.
  if (pressed != kCaptionNone && HitTest(POINT{event.GetX(), event.GetY()}) == pressed) {
    ActOnButton(pressed);
  }
}

// Only a double click on empty bar space toggles maximise; double clicks on buttons are ignored.
void CCaptionBar::OnDoubleClick(wxMouseEvent& event) {
  if (HitTest(POINT{event.GetX(), event.GetY()}) != kCaptionNone) return;
  ToggleMaximise();
}

// A right click anywhere on the bar, buttons included, opens the window menu at the pointer.
void CCaptionBar::OnRightUp(wxMouseEvent& event) { ShowSystemMenu(event.GetPosition()); }

// Clearing the press and drag here means no action runs on a later release.
void CCaptionBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
  pressed_ = kCaptionNone;
  dragging_ = false;
  Refresh();
}

// Item id minus kCmdCaptionLanguage gives the language: 1535 gives 1 and 1538 gives 4.
void CCaptionBar::ShowLanguageMenu() {
  static const struct {
    int id;
    const wchar_t* text;
  } kItems[] = {{1536, L"한국어"}, {1535, L"English"}, {1537, L"Chinese"}, {1538, L"Japanese"}};
  wxMenu menu;
  for (const auto& item : kItems) {
    menu.AppendCheckItem(item.id, wxString(item.text));
    // Only the item of the current language is checked.
    menu.Check(item.id, item.id - kCmdCaptionLanguage == language_);
  }
  const RECT& r = layout_.buttons[kCaptionLanguage];
  const int id = GetPopupMenuSelectionFromUser(menu, wxPoint(r.left, r.bottom));
  // A dismissed menu, or any id outside 1535 to 1538, changes nothing.
  if (id < kCmdCaptionLanguageMenuFirst || id > kCmdCaptionLanguageMenuFirst + 3) return;
  // Choosing the shown language sends it again: the frame decides what changed.
  SetLanguage(id - kCmdCaptionLanguage);
  SendCommand(kCmdCaptionLanguage, language_);
}

// The menu's local ids 1 to 4 are handled here and never sent to the owner. Restore only
// un-maximises, and it is enabled while the frame is maximised or minimised.
void CCaptionBar::ShowSystemMenu(const wxPoint& at) {
  if (owner_ == nullptr) return;
  enum { kRestore = 1, kMinimise, kMaximise, kClose };
  wxMenu menu;
  menu.Append(kRestore, "Restore")->Enable(owner_->IsMaximized() || owner_->IsIconized());
  menu.Append(kMinimise, "Minimize");
  menu.Append(kMaximise, "Maximize")->Enable(!owner_->IsMaximized());
  menu.AppendSeparator();
  menu.Append(kClose, "Close\tAlt+F4");
  switch (GetPopupMenuSelectionFromUser(menu, at)) {
    case kRestore:
      owner_->Maximize(false);
      break;
    case kMinimise:
      owner_->Iconize(true);
      break;
    case kMaximise:
      owner_->Maximize(true);
      break;
    case kClose:
      owner_->Close();
      break;
    default:
      break;
  }
}

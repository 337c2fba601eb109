/*
 * Shows two kinds of small always-on-top frames from one class: a waiting window (picture, bold
 * caption, body and a pulsing gauge) and a notice (picture and buttons in a left column, caption,
 * close button and a word-wrapped body). CNoticePopup and CWaitingWnd each hold at most one
 * NoticePopupFrame pointer. They create the frame on the first Show, recreate it when the owner
 * differs, and destroy it in their destructor. Closing or timing out only hides the frame, so the
 * holder can show it again. Texts, layout size and icon are pushed into the frame on each Show,
 * before ShowFor positions and starts it.
 */
#include "platform/ui/NoticePopup.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <algorithm>

namespace orv::ui {

namespace {

// The body of a notice: shown word-wrapped to the popup's width, while its label stays the
// notice's own text (where the lines break is layout, not text).
class NoticeBodyText : public wxStaticText {
 public:
  NoticeBodyText(wxWindow* parent) : wxStaticText(parent, wxID_ANY, wxString()) {}
  void SetText(const wxString& text) {
    text_ = text;
    SetLabel(text);
  }
  // The label is reset to the unwrapped text first, because Wrap writes its line breaks into the
  // label; wrapping the wrapped label again would keep the breaks made for an earlier width.
  void WrapTo(int width) {
    SetLabel(text_);
    Wrap(width);
  }
  // Callers reading the label (Text below) get the text as set, without the breaks Wrap inserted.
  wxString GetLabel() const override { return text_; }

 private:
  wxString text_;
};

}  // namespace

class NoticePopupFrame : public wxFrame {
 public:
  // `waiting` picks the background colour and the layout; gauge_ and the pulse timer are only set
  // up for a waiting window, and the notice buttons only for a notice.
  NoticePopupFrame(wxWindow* owner, bool waiting)
      : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP | wxBORDER_SIMPLE |
                    (owner ? wxFRAME_FLOAT_ON_PARENT : 0)),
        timer_(this) {
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(waiting ? wxColour(250, 250, 250) : wxColour(255, 252, 232));
    caption_ = new wxStaticText(panel, wxID_ANY, wxString());
    caption_->SetFont(caption_->GetFont().Bold());
    text_ = new NoticeBodyText(panel);
    icon_ = new wxStaticBitmap(panel, wxID_ANY, wxBitmapBundle());
    icon_->Hide();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (waiting) {
      auto* head = new wxBoxSizer(wxHORIZONTAL);
      head->Add(icon_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
      head->Add(caption_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
      sizer->Add(head, 0);
      sizer->Add(text_, 1, wxLEFT | wxRIGHT | wxBOTTOM, 8);
      gauge_ = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(240, 12));
      sizer->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
      // The pulse timer has id 2, which the timer handler uses to tell it from timer_.
      pulse_.SetOwner(this, 2);
    } else {
      BuildNotice(panel, sizer);
    }
    panel->SetSizer(sizer);
    // The window manager's close (Alt+F4) only hides the popup: the notice or waiting window
    // that owns this frame keeps its pointer and shows it again, or destroys it itself.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      // A close that cannot be vetoed goes on to the default handling, which destroys the frame.
      if (!e.CanVeto()) {
        e.Skip();
        return;
      }
      e.Veto();
      HidePopup();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
      // Id 2 is the pulse timer; every other timer event is taken as timer_'s time-out and hides
      // the popup.
      if (e.GetId() == 2) {
        if (gauge_) gauge_->Pulse();
      } else {
        HidePopup();
      }
    });
  }

  void SetIcon(const wxBitmapBundle& icon) {
    icon_->SetBitmap(icon);
    // The picture shows only for a valid bundle; HasIcon reads that visibility back.
    icon_->Show(icon.IsOk());
  }
  bool HasIcon() const { return icon_->IsShown(); }

  void SetTexts(std::wstring_view caption, std::wstring_view text) {
    caption_->SetLabel(wxString(std::wstring{caption}));
    text_->SetText(wxString(std::wstring{text}));
    caption_->Show(!caption.empty());
    // The panel is the frame's first child, made first in the constructor.
    wxWindow* panel = GetChildren().front();
    // Width 0 or less: the frame simply fits its texts, with no wrapping.
    if (width_ <= 0) {
      panel->GetSizer()->SetSizeHints(this);
      Fit();
      return;
    }
    // A notice keeps its width and grows downwards until the whole body shows: the word that
    // decides a notice often comes last.
    text_->WrapTo(std::max(40, width_ - kBodyLeft - kBodyRight));
    // Clears the size hints a width-0 fit may have left, so SetSize is not clamped by them.
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    const wxSize best = panel->GetSizer()->ComputeFittingWindowSize(this);
    // For example, minHeight 120 with a fitting height of 90 gives 120; a fitting height of 200
    // gives 200.
    SetSize(wxSize(width_, std::max(minHeight_, best.y)));
    Layout();
  }

  // Applied on the next SetTexts call, not to the text already shown.
  void SetLayoutSize(int width, int minHeight) {
    width_ = width;
    minHeight_ = minHeight;
  }

  // Keeps the notice until it is closed: the time-out is dropped.
  void Keep() { timer_.Stop(); }

  // A time-out of 0 or less starts no timer, and the keep button is disabled since there is
  // nothing to keep.
  void ShowFor(int timeoutMs, bool centre) {
    timer_.Stop();
    if (keepButton_) keepButton_->Enable(timeoutMs > 0);
    wxWindow* owner = GetParent();
    if (centre) {
      CentreOnParent();
    } else {
      wxRect area = owner ? owner->GetScreenRect() : wxGetClientDisplayRect();
      // The bottom right corner goes 16 px inside the owner's screen rectangle, or inside the
      // display's client area without an owner.
      SetPosition(wxPoint(area.GetRight() - GetSize().x - 16, area.GetBottom() - GetSize().y - 16));
    }
    wxFrame::Show(true);
    Raise();
    if (timeoutMs > 0) timer_.StartOnce(timeoutMs);
    // A waiting window pulses its gauge every 100 ms while shown.
    if (gauge_) pulse_.Start(100);
  }

  // Both timers stop so that neither a pending time-out nor the pulse acts on the hidden frame.
  void HidePopup() {
    timer_.Stop();
    if (gauge_) pulse_.Stop();
    wxFrame::Hide();
  }

  std::wstring Text() const { return text_->GetLabel().ToStdWstring(); }
  std::wstring Caption() const { return caption_->GetLabel().ToStdWstring(); }

 private:
  // The notice's left column (picture above, the two buttons below) and its margins.
  static constexpr int kBodyLeft = 46;
  static constexpr int kBodyRight = 8;

  // A notice: the picture with the keep and show-window buttons in a narrow left column; the
  // caption with the close button, and below them the word-wrapped body, to its right.
  void BuildNotice(wxPanel* panel, wxBoxSizer* sizer) {
    // The body's colour: a deep blue (0x00B23D00 as the notice function gives it).
    text_->SetForegroundColour(wxColour(0x00, 0x3D, 0xB2));
    // Makes a borderless 16x16 art button with a tooltip on the panel.
    auto button = [panel](const wxArtID& art, const wxString& tip) {
      auto* b = new wxBitmapButton(
          panel, wxID_ANY, wxArtProvider::GetBitmapBundle(art, wxART_BUTTON, wxSize(16, 16)),
          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxBU_EXACTFIT);
      b->SetToolTip(tip);
      return b;
    };
    closeButton_ = button(wxART_CLOSE, wxString::FromUTF8("닫기"));
    keepButton_ = button(wxART_TICK_MARK, wxString::FromUTF8("알림 고정(자동으로 닫지 않음)"));
    showButton_ = button(wxART_GO_HOME, wxString::FromUTF8("창 보이기"));
    closeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HidePopup(); });
    keepButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Keep();
      // Disabled after use; the next ShowFor enables it again for a timed notice.
      keepButton_->Disable();
    });
    showButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // When the parent is not a top-level window, the notice is only hidden.
      if (auto* owner = dynamic_cast<wxTopLevelWindow*>(GetParent())) {
        if (owner->IsIconized()) owner->Iconize(false);
        owner->Show();
        owner->Raise();
      }
      HidePopup();
    });
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(icon_, 0, wxLEFT | wxTOP, 5);
    left->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(keepButton_, 0, wxRIGHT, 3);
    buttons->Add(showButton_, 0);
    left->Add(buttons, 0, wxLEFT | wxBOTTOM, 4);
    // Holds the left column at kBodyLeft, the width SetTexts subtracts when computing the wrap
    // width.
    left->SetMinSize(wxSize(kBodyLeft, -1));
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(caption_, 1, wxALIGN_CENTER_VERTICAL);
    head->Add(closeButton_, 0, wxALIGN_TOP | wxLEFT, 4);
    right->Add(head, 0, wxEXPAND | wxTOP | wxRIGHT, 5);
    right->Add(text_, 1, wxTOP | wxRIGHT | wxBOTTOM, 2);
    columns->Add(left, 0, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    sizer->Add(columns, 1, wxEXPAND);
  }

  wxStaticText* caption_ = nullptr;
  NoticeBodyText* text_ = nullptr;
  wxStaticBitmap* icon_ = nullptr;
  wxGauge* gauge_ = nullptr;
  wxBitmapButton* closeButton_ = nullptr;
  wxBitmapButton* keepButton_ = nullptr;
  wxBitmapButton* showButton_ = nullptr;
  int width_ = 0;
  int minHeight_ = 0;
  wxTimer timer_;
  wxTimer pulse_;
};

namespace {

// Hides first, stopping both timers at once, since Destroy of a top-level window takes effect
// later; the holder's pointer is cleared through the reference.
void DestroyFrame(NoticePopupFrame*& frame) {
  if (frame) {
    frame->HidePopup();
    frame->Destroy();
    frame = nullptr;
  }
}

}  // namespace

CNoticePopup::CNoticePopup() = default;
CNoticePopup::~CNoticePopup() { DestroyFrame(frame_); }

void CNoticePopup::Show(wxWindow* owner, std::wstring_view text, std::wstring_view caption,
                        int timeoutMs) {
  // The owner is fixed when the frame is made (parent and float-on-parent style), so a different
  // owner needs a new frame.
  if (frame_ && frame_->GetParent() != owner) DestroyFrame(frame_);
  if (!frame_) frame_ = new NoticePopupFrame(owner, false);
  frame_->SetLayoutSize(width_, minHeight_);
  // The stored icon is applied on every Show because the frame may have just been made.
  frame_->SetIcon(icon_ ? *icon_ : wxBitmapBundle());
  frame_->SetTexts(caption, text);
  // A negative time-out counts as 0, keeping the notice.
  frame_->ShowFor(timeoutMs < 0 ? 0 : timeoutMs, false);
}

void CNoticePopup::Hide() {
  if (frame_) frame_->HidePopup();
}
bool CNoticePopup::IsShown() const { return frame_ && frame_->IsShown(); }
std::wstring CNoticePopup::GetText() const { return frame_ ? frame_->Text() : std::wstring(); }
std::wstring CNoticePopup::GetCaption() const {
  return frame_ ? frame_->Caption() : std::wstring();
}
wxWindow* CNoticePopup::GetWindow() const { return frame_; }
void CNoticePopup::SetIcon(const wxBitmapBundle& icon) {
  // The copy is kept so that frames made by later Show calls get the same picture.
  icon_ = icon.IsOk() ? std::make_unique<wxBitmapBundle>(icon) : nullptr;
  if (frame_) frame_->SetIcon(icon_ ? *icon_ : wxBitmapBundle());
}
bool CNoticePopup::HasIcon() const { return frame_ && frame_->HasIcon(); }
void CNoticePopup::SetLayoutSize(int width, int minHeight) {
  width_ = width;
  minHeight_ = minHeight;
}

CWaitingWnd::CWaitingWnd() = default;
CWaitingWnd::~CWaitingWnd() { DestroyFrame(frame_); }

void CWaitingWnd::Show(wxWindow* owner, std::wstring_view text, std::wstring_view subText) {
  if (frame_ && frame_->GetParent() != owner) DestroyFrame(frame_);
  if (!frame_) frame_ = new NoticePopupFrame(owner, true);
  // Here the text goes in as the bold caption and subText as the body.
  frame_->SetTexts(text, subText);
  frame_->ShowFor(0, true);
}

void CWaitingWnd::Hide() {
  if (frame_) frame_->HidePopup();
}
bool CWaitingWnd::IsShown() const { return frame_ && frame_->IsShown(); }
// Returns the caption, which holds the `text` given to Show.
std::wstring CWaitingWnd::GetText() const { return frame_ ? frame_->Caption() : std::wstring(); }

}  // namespace orv::ui

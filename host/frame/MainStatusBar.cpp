#include "host/frame/MainStatusBar.h"

#include <wx/generic/stattextg.h>
#include <wx/slider.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/frame/FrameTheme.h"
#include "platform/ui/PaintClip.h"
#include "shared/AppRunSetting.h"

namespace {

constexpr COLORREF kDefaultColour = static_cast<COLORREF>(-1);
// What a click on an end part of the zoom slider pane moves the slider by.
constexpr int kZoomStep = 100;

wxColour FromColorRef(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

const std::vector<StatusPaneDef>& StatusPaneTable() {
  static const std::vector<StatusPaneDef> table = {
      {ID_STATUS_AUX, 100, L"", L"[AUX 상태]", 0xFF0000},
      {ID_STATUS_COUNTER, 110, L"*", L"[Counter 상태]", kDefaultColour},
      {ID_STATUS_MARKET, 70, L"MARKET", L"MARKET", kDefaultColour},
      {ID_STATUS_LOGIN, 110, L"[로그인 상태]", L"[로그인 상태]", kDefaultColour},
      {ID_STATUS_VALID, 130, L"[VALID]", L"[VALID]", kDefaultColour},
      {ID_STATUS_SCR, 120, L"[SCR]", L"[SCR]", kDefaultColour},
      {ID_STATUS_COMM, 150, L"[COMM/SIMUL 상태]", L"[COMM/SIMUL 상태]", kDefaultColour},
      {ID_STATUS_RUN_TIME, 110, L"---", L"[동작시간]", kDefaultColour},
      {ID_STATUS_PROGRESS, 90, L"---", L"[진행률]", kDefaultColour},
      {ID_STATUS_USD, 70, L"0000", L"[USD]", kDefaultColour},
      {ID_STATUS_EURO, 70, L"0000", L"[EURO]", kDefaultColour},
      {ID_STATUS_CLOCK, 90, L"00:00:00", L"Current Time", kDefaultColour},
      {ID_STATUS_LOCAL_IP, 150, L"아이피: %hs", L"My Local IP", kDefaultColour},
      {ID_STATUS_ZOOM_TEXT, -1, L"100%", L"Zoom level. Click to open the Zoom dialog box.",
       kDefaultColour},
      {ID_STATUS_ZOOM_SLIDER, 130, L"", L"Zoom", kDefaultColour},
  };
  return table;
}

// The bar shows its panes' tooltips itself (OnMotion): the toolkit's own tips, which show a
// shortened text whole, cannot stand beside tooltips set on the bar.
CMainStatusBar::CMainStatusBar(wxWindow* parent, const app_run_setting_s& settings)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS, "StatusBar") {
  const double scale = settings.dScale > 0 ? settings.dScale : 1.0;
  const auto& table = StatusPaneTable();
  std::vector<int> widths;
  ids_.push_back(ID_STATUS_MESSAGE);
  tooltips_.emplace_back();
  widths.push_back(-1);
  for (const StatusPaneDef& def : table) {
    ids_.push_back(def.id);
    tooltips_.emplace_back(def.tooltip);
    int width = static_cast<int>(std::lround(def.baseWidth * scale));
    if (def.baseWidth < 0) width = GetTextExtent(wxString(def.text)).x + 16;
    widths.push_back(width);
  }
  givenWidths_ = widths;
  neededWidths_.assign(widths.size(), 0);
  // The slider's pane needs its given width; the other panes need their texts' widths.
  const int slider = CommandToIndex(ID_STATUS_ZOOM_SLIDER);
  if (slider >= 0) neededWidths_[static_cast<size_t>(slider)] = widths[static_cast<size_t>(slider)];
  SetFieldsCount(static_cast<int>(widths.size()), widths.data());

  for (const StatusPaneDef& def : table) {
    if (def.id == ID_STATUS_ZOOM_SLIDER) continue;
    std::wstring text = def.text;
    if (def.id == ID_STATUS_LOCAL_IP) {
      text = L"아이피: " + wxString::FromUTF8(settings.szLocalIp).ToStdWstring();
    } else if (def.id == ID_STATUS_SCR) {
      text = settings.byPowerSaving != 0 ? L"절전모드 ON" : L"절전모드 OFF";
    }
    if (def.textColour != kDefaultColour) {
      // A pane with its own text colour shows its text in a label of that colour, drawn by the
      // program itself so that a new text repaints the label alone (a toolkit label lays out
      // the whole window again on every change).
      auto* label = new wxGenericStaticText(this, wxID_ANY, wxString(text), wxDefaultPosition,
                                            wxDefaultSize, wxST_NO_AUTORESIZE | wxALIGN_CENTRE_VERTICAL);
      label->SetForegroundColour(FromColorRef(def.textColour));
      colouredPanes_[def.id] = label;
    }
    SetPaneText(def.id, text);
  }

  zoomSlider_ = new wxSlider(this, ID_STATUS_ZOOM_SLIDER, 500, 0, 1000, wxDefaultPosition,
                             wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "&Zoom Slider");
  zoomSlider_->SetToolTip("Zoom");
  // The pane's end parts step the slider by a tenth of its range.
  auto addPart = [this](const wchar_t* label, const char* tooltip, int step) {
    auto* part = new wxButton(this, wxID_ANY, wxString(label), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE);
    part->SetToolTip(tooltip);
    part->Bind(wxEVT_BUTTON, [this, step](wxCommandEvent&) {
      const int value = zoomSlider_->GetValue() + step;
      zoomSlider_->SetValue(std::clamp(value, zoomSlider_->GetMin(), zoomSlider_->GetMax()));
    });
    return part;
  };
  zoomOut_ = addPart(L"\u2212", "Zoom Out", -kZoomStep);
  zoomIn_ = addPart(L"+", "Zoom In", kZoomStep);
  // The bar is as tall as the slider needs: the toolkit cannot draw a slider squeezed below
  // its own height.
  SetMinHeight(std::max(GetMinHeight(), zoomSlider_->GetBestSize().y + 4));

  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    ApplyWidths();
    PlaceChildren();
    e.Skip();
  });
  Bind(wxEVT_MOTION, &CMainStatusBar::OnMotion, this);
  Bind(wxEVT_PAINT, &CMainStatusBar::OnPaintBar, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
    themeAttributes_.reset();
    e.Skip();
  });
  Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& e) {
    themeAttributes_.reset();
    e.Skip();
  });
  PlaceChildren();
}

wxVisualAttributes CMainStatusBar::GetDefaultAttributes() const {
  if (!themeAttributes_) themeAttributes_ = wxStatusBar::GetDefaultAttributes();
  return *themeAttributes_;
}

void CMainStatusBar::SetThemeColours(COLORREF back, COLORREF text) {
  // The desktop's own colour where the theme leaves it.
  const wxColour backColour = back == kSystemColour ? wxNullColour : FromColorRef(back);
  SetBackgroundColour(backColour);
  SetForegroundColour(text == kSystemColour ? wxNullColour : FromColorRef(text));
  for (auto& [id, label] : colouredPanes_) label->SetBackgroundColour(backColour);
  for (wxWindow* part : {static_cast<wxWindow*>(zoomSlider_), zoomOut_, zoomIn_})
    if (part != nullptr) part->SetBackgroundColour(backColour);
  Refresh();
}

int CMainStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == id) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> FitStatusPaneWidths(const std::vector<int>& given, const std::vector<int>& needed,
                                     int barWidth) {
  std::vector<int> widths(given.size());
  int total = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    widths[i] = given[i] < 0 ? -1 : std::max(given[i], needed[i]);
    if (widths[i] > 0) total += widths[i];
  }
  if (total <= barWidth) return widths;
  for (size_t i = 0; i < given.size(); ++i)
    if (given[i] >= 0) widths[i] = needed[i];
  return widths;
}

namespace {

// A text with its digits made alike: digits are drawn equally wide, so texts of one shape are
// equally wide.
std::wstring TextShape(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'1' && c <= L'9') c = L'0';
  return text;
}

}  // namespace

void CMainStatusBar::FitPane(int index, const std::wstring& text) {
  if (index < 0 || static_cast<size_t>(index) >= neededWidths_.size()) return;
  if (givenWidths_[static_cast<size_t>(index)] < 0) return;
  std::wstring shape = TextShape(text);
  if (measuredShapes_.size() != neededWidths_.size()) {
    measuredShapes_.assign(neededWidths_.size(), std::wstring(1, L'\x1'));
    measuredTextWidths_.assign(neededWidths_.size(), 0);
  }
  std::wstring& measured = measuredShapes_[static_cast<size_t>(index)];
  if (shape == measured) return;
  measured = std::move(shape);
  const int textWidth = text.empty() ? 0 : GetTextExtent(wxString(text)).x;
  measuredTextWidths_[static_cast<size_t>(index)] = textWidth;
  // Room for the field's borders and margins beside the text.
  const int need = text.empty() ? 0 : textWidth + 16;
  int& needed = neededWidths_[static_cast<size_t>(index)];
  // A text up to two digits narrower keeps the pane's width: a counter that goes from 10 back
  // to 9 every few seconds (the session pane's) would else lay the whole bar out again each
  // time. A text that needs more room, or much less, sets the widths again.
  if (need == needed || (need < needed && needed - need <= GetTextExtent("00").x)) return;
  needed = need;
  ApplyWidths();
}

void CMainStatusBar::ApplyWidths() {
  if (givenWidths_.empty()) return;
  const std::vector<int> widths =
      FitStatusPaneWidths(givenWidths_, neededWidths_, GetClientSize().x);
  std::vector<int> current(widths.size());
  for (size_t i = 0; i < widths.size(); ++i) current[i] = GetStatusWidth(static_cast<int>(i));
  if (current == widths) return;
  SetStatusWidths(static_cast<int>(widths.size()), widths.data());
  PlaceChildren();
}

void CMainStatusBar::DoUpdateStatusText(int number) {
  if (holding_) {
    if (std::find(heldPanes_.begin(), heldPanes_.end(), number) == heldPanes_.end())
      heldPanes_.push_back(number);
    return;
  }
  wxRect rect;
  // A bar narrower than its panes leaves some without room (their rectangles come out empty or
  // inverted): there is nothing of them to redraw.
  if (GetFieldRect(number, rect) && rect.width > 0 && rect.height > 0) RefreshRect(rect);
}

bool CMainStatusBar::SetPaneTextHeld(UINT id, const std::wstring& text) {
  holding_ = true;
  const bool known = SetPaneText(id, text);
  holding_ = false;
  return known;
}

void CMainStatusBar::DrawHeldPanes() {
  std::vector<int> panes;
  panes.swap(heldPanes_);
  for (int number : panes) DoUpdateStatusText(number);
}

void CMainStatusBar::OnPaintBar(wxPaintEvent& event) {
  if (ShowsSizeGrip() && GetUpdateRegion().Contains(GetSizeGripRect()) != wxOutRegion) {
    wxStatusBar::OnPaint(event);
    return;
  }
  wxPaintDC dc(this);
  const wxFont font = GetFont();
  if (font.IsOk()) dc.SetFont(font);
  if (textHeight_ <= 0 || !font.IsSameAs(measuredFont_)) {
    textHeight_ = dc.GetCharHeight();
    measuredFont_ = font;
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(GetForegroundColour());
  for (int i = 0; i < GetFieldsCount(); ++i) DrawField(dc, i, textHeight_);
}

void CMainStatusBar::DrawFieldText(wxDC& dc, const wxRect& rect, int i, int textHeight) {
  // The toolkit's own drawing measures the text on every paint to see whether it must be
  // shortened with an ellipsis. A pane whose text was measured as it was set (its shape is the
  // measured one) and fits its field is drawn as it stands, placed as the toolkit places it.
  const size_t pane = static_cast<size_t>(i);
  constexpr int kTextMargin = 2;
  const wxString text = GetStatusText(i);
  const bool measured =
      pane < measuredShapes_.size() && measuredShapes_[pane] == TextShape(text.ToStdWstring());
  if (!measured || measuredTextWidths_[pane] > rect.width - 2 * kTextMargin) {
    wxStatusBar::DrawFieldText(dc, rect, i, textHeight);
    return;
  }
  if (text.empty()) return;
  SetEllipsizedFlag(i, false);
  wxDCClipper clip(dc, rect);
  dc.DrawText(text, rect.x + kTextMargin + 1, rect.y + (rect.height - textHeight) / 2 + 1);
}

void CMainStatusBar::DrawField(wxDC& dc, int i, int textHeight) {
  wxRect rect;
  // The clock and the session countdown change at opposite ends of the bar: the paint's
  // bounding box holds every pane between them, but only the panes that changed are drawn.
  if (GetFieldRect(i, rect) && !orv::ui::RectInPaintClip(dc, rect)) return;
  wxStatusBar::DrawField(dc, i, textHeight);
}

bool CMainStatusBar::SetPaneText(UINT id, const std::wstring& text) {
  const int index = CommandToIndex(id);
  if (index < 0) return false;
  auto coloured = colouredPanes_.find(id);
  // The timers set most panes every second: an unchanged text is neither measured nor drawn.
  const wxString shown = coloured != colouredPanes_.end() ? coloured->second->GetLabel()
                                                          : GetStatusText(index);
  if (shown == wxString(text)) return true;
  FitPane(index, text);
  if (coloured != colouredPanes_.end()) {
    // The coloured label shows the text; the bar's own field stays empty under it.
    coloured->second->SetLabel(wxString(text));
    SetStatusText(wxString(), index);
  } else {
    SetStatusText(wxString(text), index);
  }
  return true;
}

std::wstring CMainStatusBar::GetPaneText(UINT id) const {
  const int index = CommandToIndex(id);
  if (index < 0) return std::wstring();
  auto coloured = colouredPanes_.find(id);
  if (coloured != colouredPanes_.end()) return coloured->second->GetLabel().ToStdWstring();
  return GetStatusText(index).ToStdWstring();
}

wxWindow* CMainStatusBar::GetZoomPart(int part) const {
  return part == ZOOM_PART_OUT ? zoomOut_ : part == ZOOM_PART_IN ? zoomIn_ : nullptr;
}

std::wstring CMainStatusBar::GetPaneTooltip(UINT id) const {
  const int index = CommandToIndex(id);
  return index < 0 ? std::wstring() : tooltips_[static_cast<size_t>(index)];
}

void CMainStatusBar::PlaceChildren() {
  wxRect rect;
  for (auto& [id, label] : colouredPanes_) {
    if (GetFieldRect(CommandToIndex(id), rect)) {
      label->SetSize(rect.Deflate(2));
    }
  }
  if (zoomSlider_ && GetFieldRect(CommandToIndex(ID_STATUS_ZOOM_SLIDER), rect)) {
    // [-] slider [+], each end part as wide as the pane is high.
    const int part = std::max(0, std::min(rect.height, rect.width / 4));
    zoomOut_->SetSize(rect.x, rect.y, part, rect.height);
    zoomIn_->SetSize(rect.GetRight() + 1 - part, rect.y, part, rect.height);
    zoomSlider_->SetSize(rect.x + part, rect.y, std::max(0, rect.width - 2 * part), rect.height);
  }
}

void CMainStatusBar::OnMotion(wxMouseEvent& event) {
  wxString tip;
  wxRect rect;
  for (int i = 0; i < GetFieldsCount(); ++i) {
    if (GetFieldRect(i, rect) && rect.Contains(event.GetPosition())) {
      // The pane's description; a pane without one whose text is shortened shows it whole.
      tip = wxString(tooltips_[static_cast<size_t>(i)]);
      if (tip.empty() && GetField(i).IsEllipsized()) tip = GetStatusText(i);
      break;
    }
  }
  if (tip != shownTooltip_) {
    shownTooltip_ = tip;
    if (tip.empty()) {
      UnsetToolTip();
    } else {
      SetToolTip(tip);
    }
  }
  event.Skip();
}

/*
 * Draws its own tab strip. Each tab is stored as a caption, an image index and an integer chosen
 * by the caller. Every paint and click recomputes the tab rectangles from the captions' text
 * widths, so layout and hit-testing always agree. Setters refresh the control. SetCurSel changes
 * the highlight without reporting it, while a left click selects the tab and then calls the
 * onSelect callback. Colours come only from the TabColours set last passed in.
 */
#include "host/modules/ModuleTabStrip.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

constexpr int kTabPadding = 12;
constexpr int kImageSize = 16;

// COLORREF keeps red, green and blue in one value; the Windows macros take them apart for
// wxColour.
wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

CModuleTabStrip::CModuleTabStrip(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize,
                wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  // wxBG_STYLE_PAINT is what wxAutoBufferedPaintDC in OnPaint expects, and full repaint on resize
  // is needed because tab height follows the client height.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CModuleTabStrip::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CModuleTabStrip::OnLeftDown, this);
}

void CModuleTabStrip::SetColours(const TabColours& colours) {
  colours_ = colours;
  Refresh();
}

void CModuleTabStrip::DeleteAllItems() {
  tabs_.clear();
  selected_ = -1;
  Refresh();
}

int CModuleTabStrip::InsertItem(const std::wstring& caption, int image, int data) {
  tabs_.push_back({caption, image, data});
  Refresh();
  return static_cast<int>(tabs_.size()) - 1;
}

std::wstring CModuleTabStrip::GetItemCaption(int tab) const {
  return tab >= 0 && tab < GetItemCount() ? tabs_[tab].caption : std::wstring();
}

void CModuleTabStrip::SetItemCaption(int tab, const std::wstring& caption) {
  if (tab < 0 || tab >= GetItemCount()) return;
  tabs_[tab].caption = caption;
  Refresh();
}

int CModuleTabStrip::GetItemData(int tab) const {
  // Gives -1 for a position with no tab; the view maps that to sub-window 0.
  return tab >= 0 && tab < GetItemCount() ? tabs_[tab].data : -1;
}

void CModuleTabStrip::SetItemData(int tab, int data) {
  if (tab >= 0 && tab < GetItemCount()) tabs_[tab].data = data;
}

void CModuleTabStrip::SetCurSel(int tab) {
  // Any out-of-range position, including -1, clears the selection instead of failing.
  selected_ = tab >= 0 && tab < GetItemCount() ? tab : -1;
  Refresh();
}

int CModuleTabStrip::GetHeaderHeight() const {
  // Takes the taller of the text plus 12 and the 16-pixel image plus 10: with 16-pixel text that
  // is max(28, 26) = 28.
  return std::max(GetCharHeight() + 12, kImageSize + 10);
}

wxSize CModuleTabStrip::DoGetBestClientSize() const { return wxSize(-1, GetHeaderHeight()); }

std::vector<wxRect> CModuleTabStrip::TabRects() const {
  std::vector<wxRect> rects;
  // Tabs start 4 pixels in and sit 2 apart: a 60-pixel caption with a valid image is 60 + 24 + 20
  // = 104 wide, so the next tab starts at 110.
  int x = 4;
  const int height = GetClientSize().y;
  for (const Tab& tab : tabs_) {
    int width = GetTextExtent(wxString(tab.caption)).x + 2 * kTabPadding;
    // The image widens the tab only when the list exists and the index is inside it; OnPaint uses
    // the same test, so drawn images stay within the rect.
    if (images_ != nullptr && tab.image >= 0 && tab.image < images_->GetImageCount()) {
      width += kImageSize + 4;
    }
    // Tabs stop 2 pixels short of the bottom of the client area.
    rects.emplace_back(x, 0, width, height - 2);
    x += width + 2;
  }
  return rects;
}

int CModuleTabStrip::HitTest(const wxPoint& point) const {
  const std::vector<wxRect> rects = TabRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].Contains(point)) return static_cast<int>(i);
  }
  return -1;
}

void CModuleTabStrip::OnLeftDown(wxMouseEvent& event) {
  const int tab = HitTest(event.GetPosition());
  // Clicks between or after tabs do nothing; a click on the already selected tab still reports it.
  if (tab < 0) return;
  SetCurSel(tab);
  if (onSelect_) onSelect_(tab);
}

void CModuleTabStrip::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const wxColour accent = Colour(colours_.accent);
  const wxColour border = Colour(colours_.border);
  dc.SetBackground(wxBrush(Colour(colours_.stripBack)));
  dc.Clear();
  dc.SetPen(wxPen(border));
  dc.DrawLine(0, 0, size.x, 0);
  dc.SetFont(GetFont());
  const std::vector<wxRect> rects = TabRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    const wxRect& r = rects[i];
    const bool selected = static_cast<int>(i) == selected_;
    dc.SetBrush(wxBrush(Colour(selected ? colours_.selectedBack : colours_.tabBack)));
    dc.SetPen(wxPen(border));
    // Starting one pixel above the strip puts each tab's top border outside the client area, so
    // the tab's fill covers the strip's top line across its width.
    dc.DrawRectangle(r.x, r.y - 1, r.width, r.height + 1);
    if (selected) {
      dc.SetBrush(wxBrush(accent));
      dc.SetPen(*wxTRANSPARENT_PEN);
      // A 3-pixel accent bar fills the selected tab's last three rows, from GetBottom() - 2 down
      // to GetBottom().
      dc.DrawRectangle(r.x, r.GetBottom() - 2, r.width, 3);
    }
    int x = r.x + kTabPadding;
    // tabs_ and rects are built in the same order, so index i names the same tab in both.
    const Tab& tab = tabs_[i];
    if (images_ != nullptr && tab.image >= 0 && tab.image < images_->GetImageCount()) {
      images_->Draw(tab.image, dc, x, r.y + (r.height - kImageSize) / 2,
                    wxIMAGELIST_DRAW_TRANSPARENT);
      x += kImageSize + 4;
    }
    const wxString caption(tab.caption);
    dc.SetTextForeground(selected ? accent : Colour(colours_.text));
    dc.DrawText(caption, x, r.y + (r.height - dc.GetTextExtent(caption).y) / 2);
  }
}

#pragma once
// The texts of grid cells, measured once and drawn where wxDC::DrawLabel draws them.
//
// Measuring a text lays it out (shaping and all): wxDC::DrawLabel measures a line twice, and
// the DC's DrawText measures it once more after laying it out to draw it; a grid repainting its
// changed prices spent most of its time there. CellTexts keeps the sizes of the texts it
// measured, per font and kind of DC, sums the widths of number texts from their characters'
// widths when the font allows it, and draws through the DC's graphics context. Where that
// context draws with cairo and Pango, the texts laid out are kept as well (a price grid shows
// the same numbers again and again), so that a text drawn again is not shaped again.

#include <wx/font.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class wxDC;
class wxClassInfo;
class wxGraphicsContext;

namespace orv::ui {

class CellTexts {
 public:
  CellTexts();
  ~CellTexts();
  CellTexts(const CellTexts&) = delete;
  CellTexts& operator=(const CellTexts&) = delete;

  // The size of `text` in the DC's current font, as dc.GetTextExtent answers it.
  wxSize Extent(wxDC& dc, const std::wstring& text);
  // Draws `text` in `rect` as dc.DrawLabel(text, rect, align) draws it (no accelerator, no
  // bitmap).
  void DrawLabel(wxDC& dc, const std::wstring& text, const wxRect& rect, int align);
  // As DrawLabel, with what falls outside `rect` cut off as a wxDCClipper on `rect` cuts it.
  void DrawClippedLabel(wxDC& dc, const std::wstring& text, const wxRect& rect, int align);

  // How many texts are kept per font before the sizes kept are let go.
  static constexpr size_t kMaxTextsPerFont = 4096;
  // How many laid-out texts are kept per font (those drawn longest ago go first): a screen of
  // the all-stock grid shows some 3,000 cell texts. A short text's layout holds about 1 kB, so
  // a font's layouts hold some 4.5 MB at most, four fonts' 18 MB.
  static constexpr size_t kMaxLayoutsPerFont = 4096;

  // How many laid-out texts are kept now, over all fonts, and how many were drawn from them
  // or laid out anew since this object was made.
  size_t LayoutsKept() const;
  size_t LayoutHits() const { return layoutHits_; }
  size_t LayoutMisses() const { return layoutMisses_; }

 private:
  struct Font;
  Font& FontOf(wxDC& dc);
  static void CheckNumberCharacters(wxDC& dc, Font& f);
  static int NumberWidth(const Font& f, const std::wstring& text);
  // The DC's graphics context when drawing through it draws what the DC's own calls draw.
  static wxGraphicsContext* PlainContext(wxDC& dc);
  // Draws `text` at (x, y) through the context from the layout kept for it (laid out now when
  // none is); false, drawing nothing, where the context does not draw through cairo and Pango.
  bool DrawLaidOut(wxDC& dc, wxGraphicsContext& gc, const std::wstring& text, int x, int y);

  std::vector<std::unique_ptr<Font>> fonts_;  // the one used last first
  size_t layoutHits_ = 0;
  size_t layoutMisses_ = 0;
};

}  // namespace orv::ui

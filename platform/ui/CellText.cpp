#include "platform/ui/CellText.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#if defined(__WXGTK3__) && wxUSE_CAIRO
#include <cairo.h>
#include <dlfcn.h>
#include <wx/fontutil.h>
#define ORV_PANGO_LAYOUTS 1
#endif

namespace orv::ui {

namespace {

#ifdef ORV_PANGO_LAYOUTS
// The Pango calls that keep and draw laid-out texts. The build has no Pango headers; the
// toolkit draws its texts with Pango and has it loaded, so its functions are looked up there.
// Without any of them texts are drawn through the graphics context as before.
struct PangoCalls {
  void* (*defaultFontMap)() = nullptr;
  PangoContext* (*createContext)(void* fontMap) = nullptr;
  void (*updateContext)(cairo_t* cr, PangoContext* context) = nullptr;
  PangoLayout* (*newLayout)(PangoContext* context) = nullptr;
  void (*setFontDescription)(PangoLayout* layout, const PangoFontDescription* font) = nullptr;
  void (*setText)(PangoLayout* layout, const char* text, int length) = nullptr;
  void (*pixelSize)(PangoLayout* layout, int* width, int* height) = nullptr;
  void (*showLayout)(cairo_t* cr, PangoLayout* layout) = nullptr;
  void (*unref)(void* object) = nullptr;
  bool ok = false;
};

const PangoCalls& Pango() {
  static const PangoCalls calls = [] {
    PangoCalls c;
    auto find = [](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name));
      return fn != nullptr;
    };
    c.ok = find(c.defaultFontMap, "pango_cairo_font_map_get_default") &&
           find(c.createContext, "pango_font_map_create_context") &&
           find(c.updateContext, "pango_cairo_update_context") &&
           find(c.newLayout, "pango_layout_new") &&
           find(c.setFontDescription, "pango_layout_set_font_description") &&
           find(c.setText, "pango_layout_set_text") &&
           find(c.pixelSize, "pango_layout_get_pixel_size") &&
           find(c.showLayout, "pango_cairo_show_layout") && find(c.unref, "g_object_unref");
    return c;
  }();
  return calls;
}

// Measured both ways when a font is first drawn from kept layouts: where the toolkit lays out
// its texts otherwise (a scaled font, say), the kept layouts are not used for that font.
constexpr const wchar_t* kLayoutProbe = L"0123456789,.-+% 삼성전자 Wg";
#endif

// The characters numbers are shown with (digits, separators, signs, percent), and the longest
// number text whose width is summed from them.
constexpr const wchar_t* kNumberChars = L"0123456789,.-+%";
constexpr size_t kMaxNumberChars = 16;

}  // namespace

struct CellTexts::Font {
  wxFont font;
  const wxClassInfo* dcClass = nullptr;
  // Whether the widths of the number characters add up to the width of a text of them, and
  // every such text is `height` high.
  bool additive = false;
  int height = 0;
  int widths[128] = {};
  std::unordered_map<std::wstring, wxSize> sizes;

  // Texts laid out in this font for drawing, the one drawn last first, and where each is.
  struct LaidOut {
    std::wstring text;
    PangoLayout* layout;
  };
  std::list<LaidOut> layouts;
  std::unordered_map<std::wstring_view, std::list<LaidOut>::iterator> layoutOf;
  PangoContext* context = nullptr;  // the layouts' Pango context
  enum class Layouts { Unchecked, Used, NotUsed } layoutsState = Layouts::Unchecked;
#ifdef ORV_PANGO_LAYOUTS
  // What the context was last made to follow: the surface's and the cairo context's font
  // options and the transformation's scale and rotation (made to follow them anew, Pango lays
  // every text out again, however little changed).
  cairo_font_options_t* surfaceOptions = cairo_font_options_create();
  cairo_font_options_t* drawOptions = cairo_font_options_create();
  cairo_matrix_t scale = {};
  bool followed = false;
  // Scratch copies for comparing.
  cairo_font_options_t* nowSurface = cairo_font_options_create();
  cairo_font_options_t* nowDraw = cairo_font_options_create();
#endif

  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font() {
#ifdef ORV_PANGO_LAYOUTS
    for (LaidOut& l : layouts) Pango().unref(l.layout);
    if (context) Pango().unref(context);
    for (cairo_font_options_t* o : {surfaceOptions, drawOptions, nowSurface, nowDraw})
      cairo_font_options_destroy(o);
#endif
  }

#ifdef ORV_PANGO_LAYOUTS
  // Makes the layouts' context follow `cr` when it draws otherwise than the last one did.
  void Follow(cairo_t* cr) {
    cairo_surface_get_font_options(cairo_get_target(cr), nowSurface);
    cairo_get_font_options(cr, nowDraw);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 = m.y0 = 0;  // Pango ignores where the transformation moves the origin to
    if (followed && cairo_font_options_equal(nowSurface, surfaceOptions) &&
        cairo_font_options_equal(nowDraw, drawOptions) && m.xx == scale.xx && m.yx == scale.yx &&
        m.xy == scale.xy && m.yy == scale.yy)
      return;
    Pango().updateContext(cr, context);
    std::swap(nowSurface, surfaceOptions);
    std::swap(nowDraw, drawOptions);
    scale = m;
    followed = true;
  }
#endif
};

CellTexts::CellTexts() = default;
CellTexts::~CellTexts() = default;

size_t CellTexts::LayoutsKept() const {
  size_t n = 0;
  for (const auto& f : fonts_) n += f->layouts.size();
  return n;
}

CellTexts::Font& CellTexts::FontOf(wxDC& dc) {
  const wxFont& current = dc.GetFont();
  const wxClassInfo* dcClass = dc.GetImpl() ? dc.GetImpl()->GetClassInfo() : nullptr;
  // The same font object is found by its data first: comparing two fonts by their attributes
  // is slow, and a grid draws with one or two fonts.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
      Font& f = *fonts_[i];
      if (f.dcClass != dcClass) continue;
      const bool same = pass == 0 ? f.font.GetRefData() == current.GetRefData() : f.font == current;
      if (!same) continue;
      if (i > 0)
        std::rotate(fonts_.begin(), fonts_.begin() + static_cast<long>(i),
                    fonts_.begin() + static_cast<long>(i) + 1);
      return *fonts_.front();
    }
  }
  auto f = std::make_unique<Font>();
  f->font = current;
  f->dcClass = dcClass;
  CheckNumberCharacters(dc, *f);
  if (fonts_.size() >= 4) fonts_.pop_back();
  fonts_.insert(fonts_.begin(), std::move(f));
  return *fonts_.front();
}

// A number's width is the sum of its characters' widths, and its height theirs, only when the
// font neither kerns any two of these characters nor gives them fractional widths, and draws
// them all from one face. That is checked once per font: each character alone and repeated,
// and every pair; a font that fails it has its number texts measured like any other.
void CellTexts::CheckNumberCharacters(wxDC& dc, Font& f) {
  const std::wstring chars = kNumberChars;
  auto measure = [&](const std::wstring& t) { return dc.GetTextExtent(wxString(t)); };
  f.height = measure(std::wstring(1, chars[0])).y;
  f.additive = f.height > 0;
  for (wchar_t c : chars) {
    const wxSize s = measure(std::wstring(1, c));
    f.widths[static_cast<size_t>(c)] = s.x;
    if (s.x <= 0 || s.y != f.height) f.additive = false;
  }
  for (size_t i = 0; f.additive && i < chars.size(); ++i) {
    const int wi = f.widths[static_cast<size_t>(chars[i])];
    // Repeated to twice the longest text summed: a fractional width shows in the rounding.
    const size_t repeat = kMaxNumberChars * 2;
    const wxSize r = measure(std::wstring(repeat, chars[i]));
    if (r.x != wi * static_cast<int>(repeat) || r.y != f.height) f.additive = false;
    for (size_t j = 0; f.additive && j < chars.size(); ++j) {
      const wxSize p = measure(std::wstring{chars[i], chars[j]});
      if (p.x != wi + f.widths[static_cast<size_t>(chars[j])] || p.y != f.height)
        f.additive = false;
    }
  }
}

int CellTexts::NumberWidth(const Font& f, const std::wstring& text) {
  if (!f.additive || text.size() > kMaxNumberChars) return -1;
  int width = 0;
  for (wchar_t c : text) {
    const int w = c >= 0 && c < 128 ? f.widths[static_cast<size_t>(c)] : 0;
    if (w <= 0) return -1;
    width += w;
  }
  return width;
}

wxSize CellTexts::Extent(wxDC& dc, const std::wstring& text) {
  if (text.empty()) return dc.GetTextExtent(wxString());
  Font& f = FontOf(dc);
  const int number = NumberWidth(f, text);
  if (number >= 0) return wxSize(number, f.height);
  if (auto it = f.sizes.find(text); it != f.sizes.end()) return it->second;
  const wxSize size = dc.GetTextExtent(wxString(text));
  if (f.sizes.size() >= kMaxTextsPerFont) f.sizes.clear();
  f.sizes.emplace(text, size);
  return size;
}

void CellTexts::DrawLabel(wxDC& dc, const std::wstring& text, const wxRect& rect, int align) {
  if (text.empty()) return;  // DrawLabel draws nothing either
  if (text.find(L'\n') != std::wstring::npos) {
    dc.DrawLabel(wxString(text), rect, align);
    return;
  }
  // The place DrawLabel gives a single line.
  const wxSize size = Extent(dc, text);
  int x = rect.GetLeft();
  if (align & wxALIGN_RIGHT)
    x = rect.GetRight() + 1 - size.x;
  else if (align & wxALIGN_CENTER_HORIZONTAL)
    x = (rect.GetLeft() + rect.GetRight() + 1 - size.x) / 2;
  int y = rect.GetTop();
  if (align & wxALIGN_BOTTOM)
    y = rect.GetBottom() + 1 - size.y;
  else if (align & wxALIGN_CENTER_VERTICAL)
    y = (rect.GetTop() + rect.GetBottom() + 1 - size.y) / 2;
  // The DC's own DrawText measures the text again for its bounding box, which nothing here
  // reads; its graphics context draws the same text in the DC's font and colour without that.
  if (wxGraphicsContext* gc = PlainContext(dc)) {
    if (!DrawLaidOut(dc, *gc, text, x, y)) gc->DrawText(wxString(text), x, y);
  } else {
    dc.DrawText(wxString(text), x, y);
  }
}

bool CellTexts::DrawLaidOut(wxDC& dc, wxGraphicsContext& gc, const std::wstring& text, int x,
                            int y) {
#ifdef ORV_PANGO_LAYOUTS
  const PangoCalls& pango = Pango();
  if (!pango.ok || gc.GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return false;
  auto* cr = static_cast<cairo_t*>(gc.GetNativeContext());
  const wxFont& current = dc.GetFont();
  if (!cr || !current.IsOk() || !current.GetNativeFontInfo()) return false;
  Font& f = FontOf(dc);
  if (f.layoutsState == Font::Layouts::NotUsed) return false;
  if (!f.context) f.context = pango.createContext(pango.defaultFontMap());
  if (!f.context) {
    f.layoutsState = Font::Layouts::NotUsed;
    return false;
  }
  // The context follows the surface's font options and the transformation's scale, as a
  // context made for this cairo context would; a change lays the kept texts out again.
  f.Follow(cr);
  auto layoutFor = [&](const std::wstring& t) {
    PangoLayout* layout = pango.newLayout(f.context);
    pango.setFontDescription(layout, f.font.GetNativeFontInfo()->description);
    const wxString wide(t);
    const wxCharBuffer utf8 = wide.utf8_str();
    pango.setText(layout, utf8.data(), static_cast<int>(utf8.length()));
    f.font.GTKSetPangoAttrs(layout);
    return layout;
  };
  if (f.layoutsState == Font::Layouts::Unchecked) {
    PangoLayout* probe = layoutFor(kLayoutProbe);
    int w = 0, h = 0;
    pango.pixelSize(probe, &w, &h);
    pango.unref(probe);
    const bool same = wxSize(w, h) == dc.GetTextExtent(wxString(kLayoutProbe));
    f.layoutsState = same ? Font::Layouts::Used : Font::Layouts::NotUsed;
    if (!same) return false;
  }
  PangoLayout* layout = nullptr;
  if (auto it = f.layoutOf.find(text); it != f.layoutOf.end()) {
    f.layouts.splice(f.layouts.begin(), f.layouts, it->second);
    layout = it->second->layout;
    ++layoutHits_;
  } else {
    if (f.layouts.size() >= kMaxLayoutsPerFont) {
      f.layoutOf.erase(f.layouts.back().text);
      pango.unref(f.layouts.back().layout);
      f.layouts.pop_back();
    }
    layout = layoutFor(text);
    f.layouts.push_front({text, layout});
    f.layoutOf.emplace(f.layouts.front().text, f.layouts.begin());
    ++layoutMisses_;
  }
  // What the context's DrawText does with a layout it makes for each call.
  const wxColour colour = dc.GetTextForeground();
  cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        colour.Alpha() / 255.0);
  cairo_move_to(cr, x, y);
  pango.showLayout(cr, layout);
  return true;
#else
  (void)dc;
  (void)gc;
  (void)text;
  (void)x;
  (void)y;
  return false;
#endif
}

void CellTexts::DrawClippedLabel(wxDC& dc, const std::wstring& text, const wxRect& rect,
                                 int align) {
  if (text.empty()) return;
  // A single line of an upright font whose extent lies inside the rect draws nothing outside
  // it: no clip is needed (setting and letting go of one costs more than drawing most texts).
  if (text.find(L'\n') == std::wstring::npos && dc.GetFont().GetStyle() == wxFONTSTYLE_NORMAL) {
    const wxSize size = Extent(dc, text);
    if (size.x <= rect.width && size.y <= rect.height) {
      DrawLabel(dc, text, rect, align);
      return;
    }
  }
  // Clipping through the DC keeps its own account of the region and, when it lets it go,
  // clips the context to the whole window again; the context's saved state does neither.
  if (wxGraphicsContext* gc = PlainContext(dc)) {
    gc->PushState();
    gc->Clip(rect.x, rect.y, rect.width, rect.height);
    DrawLabel(dc, text, rect, align);
    gc->PopState();
    return;
  }
  wxDCClipper clip(dc, rect);
  DrawLabel(dc, text, rect, align);
}

wxGraphicsContext* CellTexts::PlainContext(wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (gc && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT &&
      dc.GetLogicalFunction() == wxCOPY && gc->GetCompositionMode() == wxCOMPOSITION_OVER)
    return gc;
  return nullptr;
}

}  // namespace orv::ui

// The themes' palettes: every theme id has one that can be read, the ids that share a theme
// share it, and the frame restyles its caption bar, panes, tabs and status bar with it.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>

#include <string>

#include "host/app/VarqoMainApp.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/FrameTheme.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "host/modules/ModuleTabStrip.h"
#include "host/modules/VarqoMainView.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

using orv::test::StartedHost;

wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Text and its background, each pair as the frame draws it.
struct TextOnBack {
  const char* what;
  COLORREF text;
  COLORREF back;
};

std::vector<TextOnBack> TextPairs(const FramePalette& p) {
  std::vector<TextOnBack> pairs = {
      {"caption title", p.caption.text, p.caption.back},
      {"caption button", p.caption.glyph, p.caption.face},
      {"caption button under the pointer", p.caption.glyph, p.caption.hover},
      {"caption button held", p.caption.glyph, p.caption.pressed},
      {"active pane caption", p.panes.activeText, p.panes.activeCaption},
      {"inactive pane caption", p.panes.inactiveText, p.panes.inactiveCaption},
      {"tab", p.tabs.text, p.tabs.tabBack},
      {"selected tab", p.tabs.accent, p.tabs.selectedBack},
  };
  if (p.statusBack != kSystemColour) pairs.push_back({"status bar", p.statusText, p.statusBack});
  return pairs;
}

TEST(FrameTheme, EveryThemeHasAPaletteWhoseTextsCanBeRead) {
  for (int id = 1245; id <= 1258; ++id) {
    SCOPED_TRACE(id);
    const FramePalette* palette = FramePaletteFor(id);
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(std::wstring(FrameThemeName(id)).empty());
    for (const TextOnBack& pair : TextPairs(*palette)) {
      EXPECT_GE(ColourContrast(pair.text, pair.back), 4.5) << pair.what;
    }
    // The status bar's two colours are both the desktop's or both the theme's.
    EXPECT_EQ(palette->statusBack == kSystemColour, palette->statusText == kSystemColour);
  }
}

TEST(FrameTheme, IdsOutsideTheThemesHaveNoPaletteAndTheOffice2013IdsShareOne) {
  for (int id : {0, 1244, 1259, 1260, -1}) {
    EXPECT_EQ(FramePaletteFor(id), nullptr) << id;
    EXPECT_EQ(std::wstring(FrameThemeName(id)), L"") << id;
  }
  for (int id = 1254; id <= 1257; ++id) EXPECT_EQ(FramePaletteFor(id), FramePaletteFor(1253));
  // The families look different from one another.
  EXPECT_NE(FramePaletteFor(1245)->caption.back, FramePaletteFor(1247)->caption.back);
  EXPECT_NE(FramePaletteFor(1250)->panes.activeCaption, FramePaletteFor(1258)->panes.activeCaption);
}

TEST(FrameTheme, ContrastIsOneForEqualColoursAndTwentyOneForBlackOnWhite) {
  EXPECT_DOUBLE_EQ(ColourContrast(RGB(10, 20, 30), RGB(10, 20, 30)), 1.0);
  EXPECT_NEAR(ColourContrast(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0, 1e-9);
  EXPECT_DOUBLE_EQ(ColourContrast(RGB(0, 0, 0), RGB(255, 255, 255)),
                   ColourContrast(RGB(255, 255, 255), RGB(0, 0, 0)));
}

// What the frame shows of a palette: the caption bar's, the panes', the tabs' and the status
// bar's colours.
void ExpectFrameIn(CMainFrame& frame, const FramePalette& palette) {
  ASSERT_NE(frame.GetCaptionBar(), nullptr);
  EXPECT_EQ(frame.GetCaptionBar()->GetColours().back, palette.caption.back);
  EXPECT_EQ(frame.GetCaptionBar()->GetClockField()->GetBackgroundColour(),
            Colour(palette.caption.face));
  wxAuiDockArt* art = frame.GetPaneManager().GetArtProvider();
  EXPECT_EQ(art->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR),
            Colour(palette.panes.activeCaption));
  EXPECT_EQ(art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR), Colour(palette.panes.dockBack));
  ASSERT_NE(frame.GetMainView(), nullptr);
  ASSERT_NE(frame.GetMainView()->GetTabStrip(), nullptr);
  EXPECT_EQ(frame.GetMainView()->GetTabStrip()->GetColours().stripBack, palette.tabs.stripBack);
  if (palette.statusBack != kSystemColour) {
    EXPECT_EQ(frame.GetMainStatusBar()->GetBackgroundColour(), Colour(palette.statusBack));
    EXPECT_EQ(frame.GetMainStatusBar()->GetForegroundColour(), Colour(palette.statusText));
  } else {
    EXPECT_EQ(frame.GetMainStatusBar()->GetBackgroundColour(),
              frame.GetMainStatusBar()->GetDefaultAttributes().colBg);
  }
  EXPECT_EQ(frame.GetModuleArea()->GetBackgroundColour(), Colour(palette.moduleBack));
  // The ribbon: the palette's art, which every tab's page draws with.
  ASSERT_NE(frame.GetRibbon(), nullptr);
  wxRibbonBar* bar = frame.GetRibbon()->GetRibbonBar();
  ASSERT_NE(bar, nullptr);
  wxRibbonArtProvider* ribbonArt = bar->GetArtProvider();
  ASSERT_NE(ribbonArt, nullptr);
  EXPECT_EQ(dynamic_cast<wxRibbonAUIArtProvider*>(ribbonArt) != nullptr,
            palette.ribbon.art == RibbonArtKind::Flat);
  if (palette.ribbon.primary != kSystemColour) {
    wxColour primary, secondary, tertiary;
    ribbonArt->GetColourScheme(&primary, &secondary, &tertiary);
    EXPECT_EQ(primary, Colour(palette.ribbon.primary));
  }
  ASSERT_GT(bar->GetPageCount(), 1u);
  for (size_t i = 0; i < bar->GetPageCount(); ++i)
    EXPECT_EQ(bar->GetPage(i)->GetArtProvider(), ribbonArt) << "page " << i;
}

TEST(FrameTheme, AThemeRestylesTheWholeFrameAndNoThemeKeepsItsColours) {
  CMainFrame& frame = StartedHost::Get().frame();
  app_run_setting_s& rs = StartedHost::Get().app().RunSettings();
  // Started with no stored theme: the default one, the ribbon's tabs made in its art.
  EXPECT_EQ(frame.GetThemeId(), kDefaultThemeId);
  ExpectFrameIn(frame, *FramePaletteFor(kDefaultThemeId));

  frame.ApplyTheme(1247);
  EXPECT_EQ(rs.dwRibbonStyle, 1247u);
  ExpectFrameIn(frame, *FramePaletteFor(1247));
  // 1259 stores the id and leaves the colours.
  frame.ApplyTheme(1259);
  EXPECT_EQ(frame.GetThemeId(), 1259);
  ExpectFrameIn(frame, *FramePaletteFor(1247));
  // Back to the default: the status bar takes the desktop's colours again.
  frame.ApplyTheme(kDefaultThemeId);
  ExpectFrameIn(frame, *FramePaletteFor(kDefaultThemeId));
  // An id that is no theme changes nothing.
  frame.ApplyTheme(1300);
  EXPECT_EQ(frame.GetThemeId(), kDefaultThemeId);
}

}  // namespace

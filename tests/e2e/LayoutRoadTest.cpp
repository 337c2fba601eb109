// The main window's layout after log-in, on the two screen sizes a trading desk most often
// has: no control lies over another, and no control's caption is cut. And its look: a theme
// the user picks in the settings restyles the whole frame at once and again at the next start,
// and the quick-access bar the user switches on there appears on the ribbon's strip at once.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/dialogs/ConfigDlg.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/FrameTheme.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/LayoutCheck.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

// Runs once per screen size: the wxSize parameter becomes the road's screen width and height, so
// the same layout check is repeated on each screen.
class LayoutRoad : public testing::TestWithParam<wxSize> {};

TEST_P(LayoutRoad, NoControlOverlapsAnotherOrCutsItsCaption) {
  orv::test::RoadPaths paths{ORV_BINARY_DIR, ORV_SOURCE_DIR};
  // The screen size goes onto the paths before the host is built from them.
  paths.screenWidth = GetParam().x;
  paths.screenHeight = GetParam().y;
  RoadHost road(paths);
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << "log-in error: " << WideToUtf8(loginError);
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  // Waits for at least three holding rows, so controls are measured with the holdings grid filled
  // rather than empty.
  ASSERT_TRUE(road.Until("the holdings rows", [&] { return own && own->GetNumberRows() >= 3; }));
  // The file name's suffix is the width alone, for example "-1600" for the 1600x1000 run; the two
  // sizes differ in width, so their screenshots stay apart.
  orv::test::RoadScreenshot(("-" + std::to_string(GetParam().x)).c_str());
  // Faults gives one text per overlap or cut caption. Each is listed on its own indented line, so
  // one failure shows every fault at once.
  const std::vector<std::string> faults = orv::test::layout::Faults(road.Frame());
  std::string listed;
  for (const std::string& fault : faults) listed += "  " + fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << listed;
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

// The name generator turns each size into a suffix such as "1280x800", so a failure names the
// screen it happened on.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutRoad,
                         testing::Values(wxSize(1600, 1000), wxSize(1280, 800)),
                         [](const testing::TestParamInfo<wxSize>& info) {
                           return std::to_string(info.param.x) + "x" +
                                  std::to_string(info.param.y);
                         });

// The ribbon's tabs are drawn with the palette's colours.
bool RibbonShows(CMainFrame* frame, const FramePalette& palette) {
  // A frame with no ribbon, or a ribbon with no art provider, reads as not showing the palette, so
  // a check made before the ribbon is built fails instead of dereferencing null.
  wxRibbonBar* ribbon = frame->GetRibbon() ? frame->GetRibbon()->GetRibbonBar() : nullptr;
  wxRibbonArtProvider* art = ribbon ? ribbon->GetArtProvider() : nullptr;
  if (art == nullptr) return false;
  wxColour primary, secondary, tertiary;
  // All three scheme colours are fetched, but only the primary one is compared with the palette.
  art->GetColourScheme(&primary, &secondary, &tertiary);
  // The palette holds COLORREF values; GetRValue, GetGValue and GetBValue split each one into
  // channels for wxColour.
  if (primary != wxColour(GetRValue(palette.ribbon.primary), GetGValue(palette.ribbon.primary),
                          GetBValue(palette.ribbon.primary)))
    return false;
  // Every page must share the bar's own art provider; a page still drawing with another provider
  // fails the check even when the bar's colours match.
  for (size_t i = 0; i < ribbon->GetPageCount(); ++i)
    if (ribbon->GetPage(i)->GetArtProvider() != art) return false;
  return true;
}

// The frame shows the palette: caption bar, pane captions, status bar and ribbon in its colours.
bool FrameShows(CMainFrame* frame, const FramePalette& palette) {
  // Converts a palette COLORREF into a wxColour for comparison with wx getters.
  auto colour = [](COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); };
  CCaptionBar* bar = frame->GetCaptionBar();
  // The caption bar is compared in COLORREF directly, while the pane captions and status bar are
  // compared as wxColour. All four parts must match for the frame to count as themed.
  return bar != nullptr && bar->GetColours().back == palette.caption.back &&
         frame->GetPaneManager().GetArtProvider()->GetColour(
             wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR) == colour(palette.panes.activeCaption) &&
         frame->GetMainStatusBar()->GetBackgroundColour() == colour(palette.statusBack) &&
         RibbonShows(frame, palette);
}

TEST(ThemeRoad, AThemePickedInTheSettingsRestylesTheFrameAndComesBackAtTheNextStart) {
  // One theme id picks both the expected palette and the name looked up in the settings' theme
  // list.
  constexpr int kTheme = 1247;
  const FramePalette& palette = *FramePaletteFor(kTheme);
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  // The frame must not already show the palette at start; otherwise the later checks would pass
  // without the pick changing anything.
  ASSERT_FALSE(FrameShows(road.Frame(), palette));
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  // The caption bar's settings button opens the settings.
  CCaptionBar* bar = road.Frame()->GetCaptionBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(road.Until("the caption bar on screen", [&] { return hands::Reachable(bar); }));
  // The settings button is clicked at the centre of its rectangle. For example, left 100, right
  // 140, top 0 and bottom 30 give the point (120, 15).
  const RECT settings = bar->GetButtonLayout().buttons[orv::host::kCaptionSettings];
  hands::ClickAt(bar, wxPoint((settings.left + settings.right) / 2,
                              (settings.top + settings.bottom) / 2));
  wxDialog* dialog = nullptr;
  ASSERT_TRUE(road.Until("the settings dialog", [&] {
    return (dialog = orv::test::windows::ShownDialog(L"환경 설정")) != nullptr;
  }));
  auto* themes = orv::test::windows::FindById<wxComboBox>(dialog, CConfigDlg::IDC_THEME);
  ASSERT_NE(themes, nullptr);
  // FindString returns wxNOT_FOUND (-1) when no entry has that name, hence the check for zero or
  // more.
  const int black = themes->FindString(wxString(FrameThemeName(kTheme)));
  ASSERT_GE(black, 0) << "no theme named " << WideToUtf8(FrameThemeName(kTheme));
  ASSERT_TRUE(orv::test::windows::PickInCombo(road, themes, black));
  orv::test::RoadScreenshot("-theme-picked");

  auto* save = orv::test::windows::FindById<wxButton>(dialog, CConfigDlg::IDC_SAVE);
  ASSERT_NE(save, nullptr);
  hands::ClickWindow(save);
  // The frame is checked while the dialog is still open, so the restyle is tied to the save button
  // rather than to closing the dialog.
  EXPECT_TRUE(road.Until("the frame in the picked theme",
                         [&] { return FrameShows(road.Frame(), palette); }));
  EXPECT_EQ(road.Frame()->GetThemeId(), kTheme);
  auto* close = orv::test::windows::FindById<wxButton>(dialog, CConfigDlg::IDC_CLOSE);
  ASSERT_NE(close, nullptr);
  hands::ClickWindow(close);
  EXPECT_TRUE(road.Until("the settings dialog closed", [&] { return !dialog->IsShown(); }));
  orv::test::RoadScreenshot("-theme-applied");

  // Closed and started again: the stored theme is applied at start.
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
  ASSERT_TRUE(road.Restart(&error)) << error;
  // The theme id is read before anyone logs in, so it can only come from what the earlier run
  // stored.
  EXPECT_EQ(road.Frame()->GetThemeId(), kTheme);
  EXPECT_TRUE(road.Until("the frame in the stored theme at start",
                         [&] { return FrameShows(road.Frame(), palette); }));
  orv::test::RoadScreenshot("-theme-restarted");
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  EXPECT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

TEST(QuickAccessRoad, SwitchedOnInTheSettingsItsButtonsAppearSaveAllAnswersAndItStays) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  CMainRibbon* ribbon = road.Frame()->GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  wxWindow* saveAll = ribbon->GetTabRowControl(kCmdSaveAll);
  ASSERT_NE(saveAll, nullptr);
  // The save-all control already exists on the ribbon but is off screen; this hidden state is the
  // baseline the settings check must change.
  EXPECT_FALSE(saveAll->IsShownOnScreen());

  // The caption bar's settings button opens the settings; the check is ticked by a click.
  CCaptionBar* bar = road.Frame()->GetCaptionBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(road.Until("the caption bar on screen", [&] { return hands::Reachable(bar); }));
  const RECT settings = bar->GetButtonLayout().buttons[orv::host::kCaptionSettings];
  hands::ClickAt(
      bar, wxPoint((settings.left + settings.right) / 2, (settings.top + settings.bottom) / 2));
  wxDialog* dialog = nullptr;
  ASSERT_TRUE(road.Until("the settings dialog", [&] {
    return (dialog = orv::test::windows::ShownDialog(L"환경 설정")) != nullptr;
  }));
  auto* check = orv::test::windows::FindById<wxCheckBox>(dialog, CConfigDlg::IDC_QUICK_ACCESS);
  ASSERT_NE(check, nullptr);
  // The check must start unticked, or the click below would switch the bar off instead of on.
  ASSERT_FALSE(check->GetValue());
  ASSERT_TRUE(road.Until("the check on screen", [&] { return hands::Reachable(check); }));
  hands::ClickWindow(check);
  ASSERT_TRUE(road.Until("the check ticked", [&] { return check->GetValue(); }));
  orv::test::RoadScreenshot("-quick-access-ticked");
  auto* save = orv::test::windows::FindById<wxButton>(dialog, CConfigDlg::IDC_SAVE);
  ASSERT_NE(save, nullptr);
  hands::ClickWindow(save);
  // Every command in kQuickAccessCommands must have a control on screen; one that is missing or
  // hidden keeps the wait going until it times out.
  EXPECT_TRUE(road.Until("the quick-access buttons on the strip", [&] {
    for (int id : kQuickAccessCommands) {
      wxWindow* button = ribbon->GetTabRowControl(id);
      if (button == nullptr || !button->IsShownOnScreen()) return false;
    }
    return true;
  }));
  auto* close = orv::test::windows::FindById<wxButton>(dialog, CConfigDlg::IDC_CLOSE);
  ASSERT_NE(close, nullptr);
  hands::ClickWindow(close);
  EXPECT_TRUE(road.Until("the settings dialog closed", [&] { return !dialog->IsShown(); }));
  orv::test::RoadScreenshot("-quick-access-shown");

  // Save all from the strip asks every module; nobody is signed in, so nothing saves.
  ASSERT_TRUE(road.Until("save all on screen", [&] { return hands::Reachable(saveAll); }));
  hands::ClickWindow(saveAll);
  // Nobody logs in during this test, so save-all answers with a "Cannot save." popup. The texts
  // are gathered from the frame's open popups.
  EXPECT_TRUE(road.Until("the save-all popup", [&] {
    const std::vector<std::wstring> texts =
        orv::test::windows::StaticTexts(road.Frame()->GetOpenPopups());
    return std::find(texts.begin(), texts.end(), L"Cannot save.") != texts.end();
  }));
  orv::test::RoadScreenshot("-quick-access-save-all");

  // Closed and started again: the stored interface flags bring the bar back.
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
  ASSERT_TRUE(road.Restart(&error)) << error;
  // The ribbon pointer is read again from the restarted frame rather than reused from the closed
  // one.
  ribbon = road.Frame()->GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  // Only the save-all control is checked at the second start, as the sign that the stored flag
  // brought the bar back.
  EXPECT_TRUE(road.Until("the quick-access buttons at start", [&] {
    wxWindow* button = ribbon->GetTabRowControl(kCmdSaveAll);
    return button != nullptr && hands::Reachable(button);
  }));
  orv::test::RoadScreenshot("-quick-access-restarted");
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

}  // namespace

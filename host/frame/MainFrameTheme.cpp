// The frame's themes: a theme restyles the whole frame (caption bar, ribbon, docking panes,
// module tabs, status bar and module area) in its palette, then the frame is laid out and
// drawn again. Start-up gives the ribbon the stored theme's art before its tabs are added and
// applies the rest of the theme once the main view exists.
#include <wx/aui/aui.h>
#include <wx/panel.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>

#include "host/app/VarqoMainApp.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/CommandIds.h"
#include "host/frame/FrameTheme.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "host/modules/ModuleTabStrip.h"
#include "host/modules/VarqoMainView.h"

namespace {

wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

void StyleRibbon(wxRibbonBar& bar, const RibbonColours& colours) {
  wxRibbonArtProvider* art = nullptr;
  switch (colours.art) {
    case RibbonArtKind::Plain:
    case RibbonArtKind::Classic:
      art = new wxRibbonMSWArtProvider();
      break;
    case RibbonArtKind::Flat:
      art = new wxRibbonAUIArtProvider();
      break;
  }
  // A palette without ribbon colours keeps the art's own scheme.
  if (colours.primary != kSystemColour) {
    art->SetColourScheme(Colour(colours.primary), Colour(colours.secondary),
                         Colour(colours.tertiary));
  }
  bar.SetArtProvider(art);
}

void StylePanes(wxAuiDockArt& art, const PaneColours& colours) {
  art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, Colour(colours.activeCaption));
  art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, Colour(colours.activeCaption));
  art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, Colour(colours.activeText));
  art.SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, Colour(colours.inactiveCaption));
  art.SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, Colour(colours.inactiveCaption));
  art.SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, Colour(colours.inactiveText));
  art.SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, Colour(colours.dockBack));
  art.SetColour(wxAUI_DOCKART_SASH_COLOUR, Colour(colours.sash));
  art.SetColour(wxAUI_DOCKART_BORDER_COLOUR, Colour(colours.border));
  art.SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, Colour(colours.border));
}

}  // namespace

void CMainFrame::ApplyTheme(int commandId) { ApplyTheme(commandId, true); }

void CMainFrame::ApplyTheme(int commandId, bool styleRibbon) {
  if (commandId < kCmdFirstTheme || commandId > kCmdLastTheme) return;
  // 1259 is no theme: the frame keeps its colours and is only drawn again.
  if (const FramePalette* palette = FramePaletteFor(commandId)) {
    if (styleRibbon) StyleRibbonForTheme(commandId);
    if (CCaptionBar* bar = GetCaptionBar()) bar->SetColours(palette->caption);
    if (paneManager_) StylePanes(*paneManager_->GetArtProvider(), palette->panes);
    if (mainView_ != nullptr && mainView_->GetTabStrip() != nullptr) {
      mainView_->GetTabStrip()->SetColours(palette->tabs);
    }
    if (statusBar_ != nullptr)
      statusBar_->SetThemeColours(palette->statusBack, palette->statusText);
    if (moduleArea_ != nullptr) moduleArea_->SetBackgroundColour(Colour(palette->moduleBack));
    if (mainView_ != nullptr) mainView_->SetBackgroundColour(Colour(palette->moduleBack));
  }
  if (ribbon_ != nullptr) ribbon_->SetThemeId(commandId > kLastThemeId ? themeId_ : commandId);
  themeId_ = commandId;
  app_.RunSettings().dwRibbonStyle = static_cast<uint32_t>(commandId);
  // The command bars drawn again, the frame laid out and drawn again.
  if (styleRibbon && ribbon_ != nullptr && ribbon_->GetRibbonBar() != nullptr)
    ribbon_->GetRibbonBar()->Realize();
  if (paneManager_) paneManager_->Update();
  Layout();
  Refresh();
}

int CMainFrame::StoredThemeId() const {
  const int stored = static_cast<int>(app_.RunSettings().dwRibbonStyle);
  return stored >= kFirstThemeId && stored <= kCmdLastTheme ? stored : kDefaultThemeId;
}

void CMainFrame::StyleRibbonForTheme(int commandId) {
  const FramePalette* palette = FramePaletteFor(commandId);
  if (palette != nullptr && ribbon_ != nullptr && ribbon_->GetRibbonBar() != nullptr)
    StyleRibbon(*ribbon_->GetRibbonBar(), palette->ribbon);
}

void CMainFrame::ApplyStoredTheme() { ApplyTheme(StoredThemeId(), false); }

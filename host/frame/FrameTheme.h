#pragma once
// The colours of the frame's themes (ids 1245 to 1258): one palette per theme for each part of
// the frame the theme restyles (caption bar, ribbon, docking panes, module tabs, status bar and
// the module area). Toolkit-free; the frame turns the values into its windows' colours.

#include "host/modules/TabColours.h"
#include "platform/win/WinTypes.h"

// A colour a palette leaves to the toolkit (the desktop's own colour for that part).
constexpr COLORREF kSystemColour = 0xFFFFFFFFu;

// The ribbon's drawing style in a theme.
enum class RibbonArtKind { Plain, Classic, Flat };

struct CaptionColours {
  COLORREF back;     // the bar
  COLORREF text;     // the title
  COLORREF face;     // a button
  COLORREF hover;    // a button under the pointer
  COLORREF pressed;  // a button held down
  COLORREF glyph;    // a button's sign
  COLORREF light;    // a button's top and left edge
  COLORREF shadow;   // a button's bottom and right edge
};

struct PaneColours {
  COLORREF activeCaption;
  COLORREF activeText;
  COLORREF inactiveCaption;
  COLORREF inactiveText;
  COLORREF dockBack;  // behind the panes and in the sashes' gaps
  COLORREF sash;
  COLORREF border;
};

// kSystemColour in all three keeps the art's own scheme.
struct RibbonColours {
  RibbonArtKind art;
  COLORREF primary;
  COLORREF secondary;
  COLORREF tertiary;
};

struct FramePalette {
  CaptionColours caption;
  RibbonColours ribbon;
  PaneColours panes;
  TabColours tabs;
  COLORREF statusBack;
  COLORREF statusText;
  COLORREF moduleBack;
};

// The palette of a theme id; null for 1259 (no theme: the frame keeps its colours) and for an
// id that is no theme.
const FramePalette* FramePaletteFor(int themeId);

// The name a theme is offered by ("Office 2007 Blue", ...); empty for an id that is no theme.
const wchar_t* FrameThemeName(int themeId);

// The contrast ratio (1 to 21) of two colours as readers see them: text on a background needs
// 4.5 or more to be read comfortably.
double ColourContrast(COLORREF a, COLORREF b);

#pragma once
// The colours of the module tab strip. The frame's themes carry one set each (FrameTheme.h) and
// the frame hands the strip the one in force; the strip knows nothing of the themes.

#include "platform/win/WinTypes.h"

struct TabColours {
  COLORREF stripBack;
  COLORREF tabBack;
  COLORREF selectedBack;
  COLORREF text;
  COLORREF accent;  // the selected tab's text and underline
  COLORREF border;
};

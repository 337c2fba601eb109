/*
 * Holds the frame's colour palettes as constant tables, chooses one by theme id, and names each
 * theme. Ids 1253 to 1257 share a single palette. The palettes are static constants, so the
 * pointers FramePaletteFor returns stay valid for the whole run. ColourContrast compares two
 * colours by their relative luminance, using the sRGB formula of the web accessibility guidelines.
 */
#include "host/frame/FrameTheme.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a 0xRRGGBB literal into a COLORREF. For example, Hex(0x15428B) gives RGB(0x15, 0x42,
// 0x8B); each uint8_t cast keeps only the low byte of its shift, which isolates one channel.
constexpr COLORREF Hex(uint32_t rgb) {
  return RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
             static_cast<uint8_t>(rgb));
}

// Each palette: caption bar; ribbon; panes; tabs; status bar back and text; module area.
constexpr FramePalette kOffice2007Blue{
    {Hex(0x15428B), Hex(0xFFFFFF), Hex(0x1B4F9E), Hex(0x2A63B8), Hex(0x0F356F), Hex(0xFFFFFF),
     Hex(0x4A78C0), Hex(0x0B2A58)},
    {RibbonArtKind::Classic, Hex(0xC4D8F2), Hex(0xFFC660), Hex(0x15283F)},
    {Hex(0x3B6DB5), Hex(0xFFFFFF), Hex(0xC4D8F2), Hex(0x15283F), Hex(0xBFDBFF), Hex(0xA3C3EC),
     Hex(0x8DB2E3)},
    {Hex(0xBFDBFF), Hex(0xD6E6F9), Hex(0xFFFFFF), Hex(0x15283F), Hex(0x15428B), Hex(0x8DB2E3)},
    Hex(0xC9DDF6),
    Hex(0x15283F),
    Hex(0xE3EDFA)};

// Every palette has the same shape: eight caption colours, a ribbon art kind with three colours,
// seven pane colours, six tab colours, then the status bar's back and text and the module area
// colour.
constexpr FramePalette kOffice2007Silver{
    {Hex(0x5E6670), Hex(0xFFFFFF), Hex(0x6A737E), Hex(0x565E68), Hex(0x4F5660), Hex(0xFFFFFF),
     Hex(0x8A939E), Hex(0x3C424A)},
    {RibbonArtKind::Classic, Hex(0xD6DBE3), Hex(0xE8B44C), Hex(0x303030)},
    {Hex(0x6C7580), Hex(0xFFFFFF), Hex(0xDDE1E6), Hex(0x202428), Hex(0xD8DCE1), Hex(0xBCC3CB),
     Hex(0xA9B1BA)},
    {Hex(0xD8DCE1), Hex(0xE4E7EB), Hex(0xFFFFFF), Hex(0x202428), Hex(0x4F5660), Hex(0xA9B1BA)},
    Hex(0xD5D9DE),
    Hex(0x202428),
    Hex(0xECEEF1)};

constexpr FramePalette kOffice2007Black{
    {Hex(0x1E1E1E), Hex(0xF0F0F0), Hex(0x2B2B2B), Hex(0x3C3C3C), Hex(0x141414), Hex(0xF0F0F0),
     Hex(0x4A4A4A), Hex(0x0A0A0A)},
    {RibbonArtKind::Classic, Hex(0x444850), Hex(0xD09A3C), Hex(0xF0F0F0)},
    {Hex(0x595959), Hex(0xF2F2F2), Hex(0x3A3A3A), Hex(0xE6E6E6), Hex(0x4A4A4A), Hex(0x303030),
     Hex(0x2A2A2A)},
    {Hex(0x3A3A3A), Hex(0x474747), Hex(0x2B2B2B), Hex(0xF0F0F0), Hex(0xF5C86A), Hex(0x2A2A2A)},
    Hex(0x2B2B2B),
    Hex(0xF0F0F0),
    Hex(0x3F3F3F)};

constexpr FramePalette kOffice2007Aqua{
    {Hex(0x0E5A6E), Hex(0xFFFFFF), Hex(0x127089), Hex(0x0C5F75), Hex(0x0A4655), Hex(0xFFFFFF),
     Hex(0x3A93AB), Hex(0x073440)},
    {RibbonArtKind::Classic, Hex(0xC6E6F0), Hex(0x4CB4E8), Hex(0x202020)},
    {Hex(0x177A94), Hex(0xFFFFFF), Hex(0xC6E6F0), Hex(0x10303A), Hex(0xBFE3EE), Hex(0x9ACFE0),
     Hex(0x86C2D6)},
    {Hex(0xBFE3EE), Hex(0xD3EDF5), Hex(0xFFFFFF), Hex(0x10303A), Hex(0x0E5A6E), Hex(0x86C2D6)},
    Hex(0xC6E6F0),
    Hex(0x10303A),
    Hex(0xE2F3F8)};

// The plain look: grey faces and the classic dark-blue active caption.
constexpr FramePalette kPlain{
    {Hex(0xD4D0C8), Hex(0x000000), Hex(0xD4D0C8), Hex(0xE4E1DA), Hex(0xB8B4AC), Hex(0x000000),
     Hex(0xFFFFFF), Hex(0x808080)},
    {RibbonArtKind::Plain, kSystemColour, kSystemColour, kSystemColour},
    {Hex(0x0A246A), Hex(0xFFFFFF), Hex(0xD4D0C8), Hex(0x000000), Hex(0xD4D0C8), Hex(0xD4D0C8),
     Hex(0x808080)},
    {Hex(0xD4D0C8), Hex(0xE4E1DA), Hex(0xFFFFFF), Hex(0x000000), Hex(0x0A246A), Hex(0x808080)},
    Hex(0xD4D0C8),
    Hex(0x000000),
    Hex(0xFFFFFF)};

// This palette, like the next two, picks RibbonArtKind::Flat, where the earlier palettes used
// Classic.
constexpr FramePalette kOffice2010Blue{
    {Hex(0x2B579A), Hex(0xFFFFFF), Hex(0x2B579A), Hex(0x3E6DB5), Hex(0x1E3F73), Hex(0xFFFFFF),
     Hex(0x4F7BBE), Hex(0x1A3866)},
    {RibbonArtKind::Flat, Hex(0xCFDDEE), Hex(0x2B579A), Hex(0x1E2B3C)},
    {Hex(0x3A67AD), Hex(0xFFFFFF), Hex(0xCFDDEE), Hex(0x1E2B3C), Hex(0xCFDDEE), Hex(0xB6C9E2),
     Hex(0x9FB7D8)},
    {Hex(0xCFDDEE), Hex(0xDCE6F4), Hex(0xFFFFFF), Hex(0x1E2B3C), Hex(0x2B579A), Hex(0x9FB7D8)},
    Hex(0x2B579A),
    Hex(0xFFFFFF),
    Hex(0xEEF3FA)};

constexpr FramePalette kOffice2010Silver{
    {Hex(0xE9ECEE), Hex(0x222222), Hex(0xE9ECEE), Hex(0xD5DADF), Hex(0xC2C8CE), Hex(0x333333),
     Hex(0xFFFFFF), Hex(0xAEB5BD)},
    {RibbonArtKind::Flat, Hex(0xD6DBE3), Hex(0xE8B44C), Hex(0x303030)},
    {Hex(0xA9B3BD), Hex(0x111111), Hex(0xE9ECEE), Hex(0x222222), Hex(0xDFE3E8), Hex(0xC8CED5),
     Hex(0xAEB5BD)},
    {Hex(0xDFE3E8), Hex(0xE9ECEE), Hex(0xFFFFFF), Hex(0x222222), Hex(0x3F4A56), Hex(0xAEB5BD)},
    Hex(0xD5DADF),
    Hex(0x222222),
    Hex(0xF4F5F7)};

constexpr FramePalette kOffice2010Black{
    {Hex(0x262626), Hex(0xF2F2F2), Hex(0x333333), Hex(0x474747), Hex(0x1A1A1A), Hex(0xF2F2F2),
     Hex(0x505050), Hex(0x101010)},
    {RibbonArtKind::Flat, Hex(0x444850), Hex(0xD09A3C), Hex(0xF0F0F0)},
    {Hex(0x595959), Hex(0xF2F2F2), Hex(0x404040), Hex(0xE6E6E6), Hex(0x353535), Hex(0x2A2A2A),
     Hex(0x202020)},
    {Hex(0x353535), Hex(0x404040), Hex(0x2A2A2A), Hex(0xF2F2F2), Hex(0xF5C86A), Hex(0x202020)},
    Hex(0x262626),
    Hex(0xF2F2F2),
    Hex(0x2E2E2E)};

// The program's own look: the dark caption bar over light panes, tabs and module area.
constexpr FramePalette kOffice2013White{
    {Hex(0x141820), Hex(0xE6EBF5), Hex(0x242834), Hex(0x2E323E), Hex(0x1E222E), Hex(0xDCDCE6),
     Hex(0x464B5A), Hex(0x121216)},
    {RibbonArtKind::Flat, kSystemColour, kSystemColour, kSystemColour},
    {Hex(0x242834), Hex(0xFFFFFF), Hex(0xDCE3EE), Hex(0x000000), Hex(0xF0F0F0), Hex(0xF0F0F0),
     Hex(0xC0C0C0)},
    {Hex(0xDCE3EE), Hex(0xF4F6F9), Hex(0xFFFFFF), Hex(0x303030), Hex(0x245BA7), Hex(0xA9B4C4)},
    kSystemColour,
    kSystemColour,
    Hex(0xE9ECF1)};

// Uses the Classic ribbon art, like the first four palettes.
constexpr FramePalette kWindows7Blue{
    {Hex(0x3F6696), Hex(0xFFFFFF), Hex(0x4A73A6), Hex(0x3A6394), Hex(0x31557F), Hex(0xFFFFFF),
     Hex(0x7195C4), Hex(0x284870)},
    {RibbonArtKind::Classic, Hex(0xDCE6F2), Hex(0x6A8FC0), Hex(0x1B2A3C)},
    {Hex(0x4A6F9E), Hex(0xFFFFFF), Hex(0xDCE6F2), Hex(0x1B2A3C), Hex(0xD5E1EF), Hex(0xB9CCE3),
     Hex(0xA1B9D6)},
    {Hex(0xD5E1EF), Hex(0xE3EBF5), Hex(0xFFFFFF), Hex(0x1B2A3C), Hex(0x3F6696), Hex(0xA1B9D6)},
    Hex(0xDCE6F2),
    Hex(0x1B2A3C),
    Hex(0xEAF0F8)};

// Converts a gamma-encoded channel to linear light. Channel 255 gives 1.0. Channel 10 gives 10/255
// = 0.0392, which is at or under 0.03928, so it is divided linearly to about 0.00304.
double Linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so white gives 1.0 and black gives 0.0.
double Luminance(COLORREF c) {
  return 0.2126 * Linear(GetRValue(c)) + 0.7152 * Linear(GetGValue(c)) +
         0.0722 * Linear(GetBValue(c));
}

}  // namespace

// Ids outside 1245 to 1258 return nullptr, kCmdLastTheme 1259 among them, so any caller that
// dereferences the result must check it first.
const FramePalette* FramePaletteFor(int themeId) {
  switch (themeId) {
    case 1245:
      return &kOffice2007Blue;
    case 1246:
      return &kOffice2007Silver;
    case 1247:
      return &kOffice2007Black;
    case 1248:
      return &kOffice2007Aqua;
    case 1249:
      return &kPlain;
    case 1250:
      return &kOffice2010Blue;
    case 1251:
      return &kOffice2010Silver;
    case 1252:
      return &kOffice2010Black;
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
      return &kOffice2013White;
    case 1258:
      return &kWindows7Blue;
    default:
      return nullptr;
  }
}

// Id 1249 is named "Classic" but uses the plain palette. An unknown id gets empty text rather than
// null, so the result can always be used as a string.
const wchar_t* FrameThemeName(int themeId) {
  switch (themeId) {
    case 1245:
      return L"Office 2007 Blue";
    case 1246:
      return L"Office 2007 Silver";
    case 1247:
      return L"Office 2007 Black";
    case 1248:
      return L"Office 2007 Aqua";
    case 1249:
      return L"Classic";
    case 1250:
      return L"Office 2010 Blue";
    case 1251:
      return L"Office 2010 Silver";
    case 1252:
      return L"Office 2010 Black";
    case 1253:
      return L"Office 2013 White";
    case 1254:
      return L"Office 2013 White (2)";
    case 1255:
      return L"Office 2013 White (3)";
    case 1256:
      return L"Office 2013 White (4)";
    case 1257:
      return L"Office 2013 White (5)";
    case 1258:
      return L"Windows 7 Blue";
    default:
      return L"";
  }
}

// The result is the same whichever way round the colours are passed, and runs from 1 for equal
// luminance to 21 for white against black: (1.0 + 0.05) / (0.0 + 0.05) = 21.
double ColourContrast(COLORREF a, COLORREF b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/*
 * Turns plain numbers into the account panel's label texts and colours, its server captions, and
 * the pixel rectangles of every control, with no window calls. The amount labels share one
 * formatter that writes units of 10,000 won with one decimal and thousands separators.
 * LayOutAccountPanel computes a right button-and-label column beside the grid, then two button
 * rows, then the order form row by row, then two charts that share what height is left. Every size
 * is a base pixel count times the display scale, truncated.
 */
#include "plugin/orders/AccountPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/support/TextConv.h"

namespace {

// Packs red into the low byte and blue into the high byte, so Rgb(255, 0, 0) is 0x0000FF.
constexpr COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

constexpr COLORREF kBlue = Rgb(0, 0, 255);
constexpr COLORREF kRed = Rgb(255, 0, 0);
constexpr COLORREF kWhite = Rgb(255, 255, 255);
constexpr COLORREF kBlack = 0;
constexpr double kWonPerUnit = 10000.0;
// The D+2 label's ceiling in 10,000-won units; 10,000 units are 100,000,000 won.
constexpr double kD2LabelCap = 10000.0;

int Trunc(double x) { return static_cast<int>(x); }
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

std::wstring FormatManWon(double won) { return FormatOneDecimal(won / kWonPerUnit); }

// Groups the whole part of the rounded absolute value and re-adds the sign: 1234.56 prints
// "1234.6" and becomes "1,234.6".
std::wstring FormatOneDecimal(double units) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", std::fabs(units));
  std::string digits(text);
  const size_t dot = digits.find('.');
  const std::string whole = digits.substr(0, dot);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: for "1234" only
    // before the '2'.
    if (i && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  out += digits.substr(dot);
  // A negative value that rounds to zero keeps no sign, so -0.04 shows "0.0", not "-0.0".
  if (units < 0 && out != "0.0") out.insert(out.begin(), '-');
  return Utf8ToWide(out);
}

PanelLabel_s D2DepositLabel(double won) {
  // Larger deposits are shown at the ceiling: 2,000,000,000 won reads "10,000.0만".
  const double capped = std::min(won, kD2LabelCap * kWonPerUnit);
  return {L"D+2 예수금:\r\n" + FormatManWon(capped) + L"만", kBlue, Rgb(252, 243, 207)};
}

PanelLabel_s EstimatedAssetsLabel(double won) {
  return {L"추정자산:\r\n" + FormatManWon(won) + L"만", kBlue, Rgb(213, 245, 227)};
}

// Each test is a lower bound checked from the highest band down; zero, a negative ratio or NaN
// fails every test and reads "미사용".
const wchar_t* CollateralWord(double ratio) {
  if (ratio >= 180) return L"매우안전";
  if (ratio >= 150) return L"안전";
  if (ratio >= 146) return L"조심";
  if (ratio >= 130) return L"경고";
  if (ratio > 0) return L"위험";
  return L"미사용";
}

PanelLabel_s CollateralRatioLabel(double ratio) {
  PanelLabel_s label;
  wchar_t number[48];
  std::swprintf(number, sizeof number / sizeof number[0], L"%.1f%%", ratio);
  label.text = std::wstring(L"신용담보율:\r\n") + number + L"(" + CollateralWord(ratio) + L")";
  // These bounds must stay the same as CollateralWord's, or the word and the colour would name
  // different bands.
  if (ratio >= 180) {
    label.backColour = Rgb(40, 116, 166);
    label.textColour = Rgb(0, 0, 255);
  } else if (ratio >= 150) {
    label.backColour = Rgb(130, 224, 170);
    label.textColour = Rgb(162, 0, 0);
  } else if (ratio >= 146) {
    label.backColour = Rgb(247, 220, 111);
    label.textColour = Rgb(162, 0, 0);
  } else if (ratio >= 130) {
    label.backColour = Rgb(211, 84, 0);
    label.textColour = kWhite;
  } else if (ratio > 0) {
    label.backColour = Rgb(255, 0, 0);
    label.textColour = kWhite;
  } else {
    label.backColour = kBlack;
    label.textColour = kWhite;
  }
  return label;
}

const wchar_t* ServerKindText(uint32_t flags) {
  if (flags & kServerFlagMock) return L"**모의서버**";
  if (flags & kServerFlagOwn) return L"**자체서버**";
  return L"*실서버*";
}

PanelLabel_s ServerModeLabel(uint32_t flags, const wchar_t* text) {
  // The mock flag is tested first, so flags with both bits set show the mock server.
  if (flags & kServerFlagMock) return {L"**모의서버**", kWhite, kBlue};
  if (flags & kServerFlagOwn) return {L"**자체서버**", kRed, kBlack};
  // A null or empty text falls back to the real-server caption.
  return {text && *text ? text : L"*실서버*", kRed, kBlack};
}

std::wstring ShortAccountText(const std::wstring& account) {
  // For "1234567890" the result is "5678"; an 8-character text yields its characters 3 to 6.
  if (account.size() < 8) return account;
  return account.substr(account.size() - 6, 4);
}

SummaryStep DecideSummaryStep(bool hasAccounts, int rowCount, int accountCount, int rebuild) {
  // A row count that differs from the account count forces a rebuild even when `rebuild` is 0:
  // with accounts, 3 rows and 4 accounts give kRebuild.
  if (hasAccounts && rowCount != accountCount) return SummaryStep::kRebuild;
  if (rebuild == 0) return SummaryStep::kRefreshRows;
  return hasAccounts ? SummaryStep::kRebuild : SummaryStep::kChartsOnly;
}

AccountPanelLayout_s LayOutAccountPanel(int W, int H, double s) {
  // The `!(s > 0)` form also catches NaN, which fails every comparison.
  if (!(s > 0) || !std::isfinite(s)) s = 1.0;
  const int a = Trunc(80 * s);
  // The grid leaves an 80-pixel (scaled) column at the right, but is at least 100 wide even where
  // that runs past W: W = 600 at scale 1 gives L = 520.
  const int L = std::max(100, W - a);
  const int h = Trunc(28 * s);
  const int g = Trunc(5 * s);
  const int k = Trunc(26 * s);
  const int b = Trunc(27 * s);
  const int c = Trunc(70 * s);
  const int r = Trunc(24 * s);
  const int d = Trunc(82 * s);
  AccountPanelLayout_s o;
  // The grid is as tall as the right column's stack of buttons, strip and three labels: 28 + 5 + 3
  // × 26 = 111 at scale 1, which is also y0.
  o.grid = Rect(0, 0, L, g + 3 * k + h);
  o.refresh = Rect(L, 0, b, h);
  o.password = Rect(L + b, 0, b, h);
  o.help = Rect(L + 2 * b, 0, b, h);
  o.strip = Rect(L, h, a, g);
  o.d2Deposit = Rect(L, g + h, a, k);
  o.estimatedAssets = Rect(L, g + h + k, a, k);
  o.collateralRatio = Rect(L, g + h + 2 * k, a, k);
  const int y0 = g + h + 3 * k;
  o.orderWindow = Rect(0, y0, c, r);
  o.recommend = Rect(d + 1, y0 + r + 1, d, r);
  o.watchBuy = Rect(2 * (d + 1), y0 + r + 1, d, r);
  // The rest of the two button rows: the account combo and the "계좌" check right of the
  // order-window button; the server label left of the recommend button; the notice box right
  // of the watch-and-buy button, or, in a pane too narrow for it, in a row below the charts.
  const int checkWidth = Trunc(50 * s);
  const int comboLeft = c + 1;
  // At W = 600 and scale 1 the width is min(164, 600 − 71 − 50 − 1) = 164; a pane too narrow for
  // the check gives 0.
  const int comboWidth = std::max(0, std::min(2 * d, W - comboLeft - checkWidth - 1));
  o.account = Rect(comboLeft, y0, comboWidth, r);
  o.accountCheck = Rect(comboLeft + comboWidth + 1, y0, checkWidth, r);
  o.server = Rect(0, y0 + r + 1, d, r);
  const int noticeLeft = o.watchBuy.right + 1;
  // At scale 1 the notice starts at 249, so it stays in the row whenever 82 pixels remain after
  // that.
  const bool noticeInRow = W - noticeLeft >= d;
  const int below = noticeInRow ? 0 : r + 1;

  // The order form's rows: each control in turn from the left with a 1-pixel gap; the
  // stretching one (width 0) takes what the others leave, at least `minStretch`. A wide pane
  // holds the form in four rows, the narrow docked pane in nine; the split-buy note follows.
  const int formTop = y0 + 2 * r + 2;
  const int minStretch = Trunc(40 * s);
  int rows = 0;
  auto row = [&](std::initializer_list<std::pair<RECT*, int>> cells) {
    int fixed = 0;
    // Every cell counts its width plus a 1-pixel gap, the stretch cell only its gap; the rows so
    // far fix the top, so rows stack in call order.
    for (const auto& cell : cells) fixed += cell.second + 1;
    const int top = formTop + rows * (r + 1);
    int x = 0;
    for (const auto& [rect, width] : cells) {
      // In the first wide row at W = 600 the fixed cells and gaps take 419, so the name gets 600 −
      // 419 − 1 = 180; the minimum may push a row past W.
      const int w = width > 0 ? width : std::max(minStretch, W - fixed - 1);
      *rect = Rect(x, top, w, r);
      x += w + 1;
    }
    ++rows;
  };
  const int label = Trunc(30 * s);
  const int side = Trunc(64 * s);
  const int number = Trunc(72 * s);
  const int choice = Trunc(88 * s);
  // The analysis button shows its icon and its caption.
  const int analysis = Trunc(64 * s);
  const int cash = Trunc(76 * s);
  const int loanLabel = Trunc(44 * s);
  // Eight digits of a loan date (yyyymmdd) with the box's margins.
  const int date = Trunc(88 * s);
  // The auto-trading check's caption needs about 170 (scaled) pixels.
  const int autoTradeLeft = o.accountCheck.right + 1;
  const bool autoTradeInRow = W - autoTradeLeft >= Trunc(170 * s);
  if (autoTradeInRow) o.autoTrade = Rect(autoTradeLeft, y0, W - autoTradeLeft, r);
  const int times = Trunc(12 * s);
  const int won = Trunc(20 * s);
  const int loanKind = Trunc(30 * s);
  if (W >= Trunc(520 * s)) {
    row({{&o.codeLabel, label}, {&o.code, number}, {&o.search, b}, {&o.analysis, analysis},
         {&o.caution, b}, {&o.name, 0}, {&o.priceLabel, label}, {&o.price, number},
         {&o.orderType, choice}});
    row({{&o.buy, side},
         {&o.sell, side},
         {&o.quantityLabel, label},
         {&o.quantity, number},
         {&o.timesLabel, times},
         {&o.amountPreset, Trunc(90 * s)},
         {&o.totalButton, Trunc(50 * s)},
         {&o.total, 0},
         {&o.wonLabel, won}});
    row({{&o.order, d}, {&o.cancel, c}, {&o.status, Trunc(130 * s)},
         {&o.statusList, Trunc(90 * s)}, {&o.message, 0}});
    row({{&o.cash, cash},
         {&o.credit, Trunc(130 * s)},
         {&o.loanKindLabel, loanKind},
         {&o.creditKind, choice},
         {&o.loanLabel, loanLabel},
         {&o.loanDate, date},
         {&o.creditOrderKind, 0}});
  } else {
    row({{&o.codeLabel, label}, {&o.code, 0}, {&o.search, b}, {&o.analysis, analysis},
         {&o.caution, b}});
    row({{&o.name, 0}, {&o.priceLabel, label}, {&o.price, number}, {&o.orderType, choice}});
    row({{&o.buy, side},
         {&o.sell, side},
         {&o.quantityLabel, label},
         {&o.quantity, 0},
         {&o.timesLabel, times}});
    row({{&o.amountPreset, 0},
         {&o.totalButton, Trunc(50 * s)},
         {&o.total, number},
         {&o.wonLabel, won}});
    row({{&o.cash, cash}, {&o.credit, 0}});
    row({{&o.loanKindLabel, loanKind}, {&o.creditKind, 0}, {&o.creditOrderKind, Trunc(100 * s)}});
    row({{&o.loanLabel, loanLabel}, {&o.loanDate, 0}});
    row({{&o.order, 0}, {&o.cancel, c}});
    row({{&o.status, Trunc(90 * s)}, {&o.statusList, Trunc(60 * s)}, {&o.message, 0}});
  }
  // The split-buy note always takes a row of its own, after the form.
  row({{&o.splitNote, 0}});
  if (!autoTradeInRow) row({{&o.autoTrade, 0}});
  const int formHeight = rows * (r + 1);

  const int chartTop = formTop + formHeight;
  // The two charts split the remaining height evenly (an odd pixel is dropped), less the notice
  // row when the notice sits below them.
  const int e = std::max(0, (H - chartTop - below) / 2);
  o.domesticChart = Rect(0, chartTop, W, e);
  o.usChart = Rect(0, chartTop + e, W, e);
  o.notice = noticeInRow ? Rect(noticeLeft, y0 + r + 1, W - noticeLeft, r)
                         : Rect(0, chartTop + 2 * e + 1, W, r);
  // Each chart needs at least 48 scaled pixels, plus the notice row when it is below.
  o.minHeight = chartTop + 2 * Trunc(48 * s) + below;
  return o;
}

bool AccountPasswordLongEnough(const std::wstring& password) {
  // Only the first 39 characters are counted, so any password of 4 or more characters passes.
  return password.substr(0, kAccountPasswordRead).size() >= 4;
}

PanelLabel_s AccountUserCaption(uint32_t optionFlags, const wchar_t* name) {
  const std::wstring kind = ServerKindText(optionFlags);
  // Without a name the caption asks for the password, in white (0xFFFFFF) on red (255).
  if (!name) return {kind + L" 사용자: *비밀번호 입력 필요*", 0xFFFFFF, 255};
  return {kind + L" 사용자: " + name, 255, 0};
}

// The order windows' own icons: every name the windows use is carried in the library and draws
// something at 100 % and at 200 % scale; an unknown name gives no icon.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "plugin/orders/window/OrderIcons.h"
#include "tests/probe/ProbeHarness.h"

namespace {

// The share of pixels of the picture that are not transparent.
double Covered(const wxBitmap& bitmap) {
  wxImage image = bitmap.ConvertToImage();
  if (!image.HasAlpha()) return 1.0;
  const int pixels = image.GetWidth() * image.GetHeight();
  int opaque = 0;
  for (int i = 0; i < pixels; ++i) opaque += image.GetAlpha()[i] > 32 ? 1 : 0;
  return pixels ? static_cast<double>(opaque) / pixels : 0.0;
}

}  // namespace

TEST(OrderIcons, EveryIconDrawsAtBothScales) {
  orv::test::EnsureWxApp();
  for (const char* name :
       {"caution", "analysis", "ai-analysis", "buy", "sell", "cancel", "refresh", "password",
        "help", "search", "tab-portal", "tab-comments", "apply", "close", "start",
        "order-window", "watch-buy", "recommend"}) {
    SCOPED_TRACE(name);
    const wxBitmapBundle icon = OrderIcon(name);
    ASSERT_TRUE(icon.IsOk());
    for (int size : {16, 32}) {
      const wxBitmap drawn = icon.GetBitmap(wxSize(size, size));
      ASSERT_TRUE(drawn.IsOk());
      EXPECT_EQ(drawn.GetWidth(), size);
      // A legible mark: neither empty nor a filled square.
      const double covered = Covered(drawn);
      EXPECT_GT(covered, 0.08) << size;
      EXPECT_LT(covered, 0.95) << size;
    }
  }
  // The step dialog's background covers its whole area.
  const wxBitmapBundle background = OrderPicture("stair-bg", wxSize(764, 550));
  ASSERT_TRUE(background.IsOk());
  EXPECT_GT(Covered(background.GetBitmap(wxSize(764, 550))), 0.99);
  EXPECT_FALSE(OrderIcon("no-such-icon").IsOk());
  EXPECT_FALSE(OrderIcon(nullptr).IsOk());
}

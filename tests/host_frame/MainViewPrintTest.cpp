// Printing the main view: the picture of the shown module fits the page's area, keeping its
// proportions, centred across and at the top; an empty picture or page places nothing.
#include <gtest/gtest.h>

#include "host/modules/MainViewPrint.h"

namespace {

TEST(MainViewPrint, ThePictureFitsThePageKeepingItsProportions) {
  struct Case {
    wxSize picture;
    wxRect page;
    wxRect placed;
  };
  const Case cases[] = {
      // Wider than the page: as wide as the page, height by the proportion.
      {{1600, 800}, {20, 40, 800, 1000}, {20, 40, 800, 400}},
      // Taller than the page: as tall as the page, centred across.
      {{400, 1000}, {0, 0, 800, 500}, {300, 0, 200, 500}},
      // Smaller than the page: made as large as fits.
      {{100, 50}, {10, 10, 400, 400}, {10, 10, 400, 200}},
      // Nothing to place.
      {{0, 50}, {10, 10, 400, 400}, {10, 10, 0, 0}},
      {{100, 50}, {10, 10, 0, 400}, {10, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPictureOnPage(c.picture, c.page), c.placed)
        << c.picture.x << "x" << c.picture.y << " on " << c.page.width << "x" << c.page.height;
  }
}

}  // namespace

// The log record conversion, the popup stacking arithmetic and where the main window opens.
#include <gtest/gtest.h>

#include <cwchar>

#include "host/frame/MainWindowSteps.h"
#include "host/frame/PopupPlacement.h"
#include "host/logs/LogHub.h"
#include "host/logs/LogMsgConversion.h"

namespace {

// CopyLogHubEntry does not map fields one to one: number3 lands in nStatus, number4 in nCode,
// flag1 to flag3 in byFlags[0..2], and nNumber2 comes out 0.
TEST(LogMsgConversion, CopiesEveryFieldDeepAndFreesIt) {
  LogHubEntry entry;
  entry.level = -1;
  entry.number3 = 12;
  entry.number4 = 3;
  entry.flag1 = 1;
  entry.flag2 = 2;
  entry.flag3 = 3;
  entry.time.wHour = 9;
  entry.time.wMilliseconds = 120;
  entry.text = L"매수 주문";
  entry.source = L"Pelomar";

  log_msg_data_s out;
  ASSERT_TRUE(orv::host::CopyLogHubEntry(entry, &out));
  EXPECT_EQ(out.nLevel, -1);
  EXPECT_EQ(out.nNumber2, 0);
  EXPECT_EQ(out.nStatus, 12);
  EXPECT_EQ(out.nCode, 3);
  EXPECT_EQ(out.byFlags[0], 1);
  EXPECT_EQ(out.byFlags[1], 2);
  EXPECT_EQ(out.byFlags[2], 3);
  EXPECT_EQ(out.tmTime.wHour, 9);
  EXPECT_EQ(out.tmTime.wMilliseconds, 120);
  ASSERT_NE(out.pszText, nullptr);
  EXPECT_STREQ(out.pszText, L"매수 주문");
  // The pointer differs from the entry's own buffer, so the record holds its own copy of the text.
  EXPECT_NE(out.pszText, entry.text.c_str());
  ASSERT_NE(out.pszSource, nullptr);
  EXPECT_STREQ(out.pszSource, L"Pelomar");

  // Copying into a record that holds texts replaces them; a line without a source gives null.
  LogHubEntry plain;
  plain.text = L"x";
  ASSERT_TRUE(orv::host::CopyLogHubEntry(plain, &out));
  EXPECT_STREQ(out.pszText, L"x");
  EXPECT_EQ(out.pszSource, nullptr);

  // After freeing, both pointers are null, so the second free below is given an emptied record.
  orv::host::FreeLogMsgData(&out);
  EXPECT_EQ(out.pszText, nullptr);
  EXPECT_EQ(out.pszSource, nullptr);
  orv::host::FreeLogMsgData(&out);
  // A null destination is refused with false.
  EXPECT_FALSE(orv::host::CopyLogHubEntry(plain, nullptr));
}

// Builds a RECT from a corner and a size: At(1000, 900, 329, 74) spans x 1000 to 1329 and y 900 to
// 974.
RECT At(LONG x, LONG y, LONG w, LONG h) { return RECT{x, y, x + w, y + h}; }

TEST(PopupPlacement, MovesUpPastEveryPopupItWouldCover) {
  struct Case {
    const char* name;
    POINT start;
    std::vector<RECT> open;
    POINT expected;
  };
  // Each popup is 329 by 74 and starts at y 900, then rises above whatever it overlaps. A taller
  // popup at y 850 to 1050 sends it to 850 - 74 = 776. In the last case, the first lift to 826
  // still meets the popup at 780 to 854, so it rises again to 780 - 74 = 706.
  const Case cases[] = {
      {"none open", {1000, 900}, {}, {1000, 900}},
      {"one below", {1000, 900}, {At(1000, 900, 329, 74)}, {1000, 826}},
      {"two stacked", {1000, 900}, {At(1000, 900, 329, 74), At(1000, 826, 329, 74)}, {1000, 752}},
      {"stacked in any order",
       {1000, 900},
       {At(1000, 826, 329, 74), At(1000, 900, 329, 74)},
       {1000, 752}},
      {"taller popup in the way", {1000, 900}, {At(1100, 850, 100, 200)}, {1000, 776}},
      {"not overlapping", {1000, 900}, {At(10, 900, 329, 74)}, {1000, 900}},
      {"touching edge is no overlap", {1000, 900}, {At(1000, 974, 329, 74)}, {1000, 900}},
      {"gap too small", {1000, 900}, {At(1000, 900, 329, 74), At(1000, 780, 329, 74)}, {1000, 706}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT p = orv::host::PlacePopupRect(c.start, 329, 74, c.open);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
  // The default corner keeps 8 pixels from the area's right and bottom edges: x = 1600 - 8 - 329 =
  // 1263, y = 1000 - 8 - 74 = 918.
  const POINT corner = orv::host::DefaultPopupCorner(RECT{0, 0, 1600, 1000}, 329, 74);
  EXPECT_EQ(corner.x + 329, 1600 - 8);
  EXPECT_EQ(corner.y + 74, 1000 - 8);
}

TEST(MainFramePlacement, OpensWhereTheUserLeftItElseOverTheWorkArea) {
  // The work area starts at y 30. A saved rectangle is kept if it overlaps the area and is not
  // tiny, and it is cut down when larger than the area. An empty, tiny, inverted or off-area
  // rectangle gives the whole area. Show mode 3 marks the window maximised.
  const RECT area{0, 30, 1600, 1000};
  struct Case {
    const char* what;
    RECT saved;
    int showMode;
    RECT expected;
    bool maximised;
  } cases[] = {
      {"first start: nothing saved", {0, 0, 0, 0}, 5, area, false},
      {"a saved window inside the area", {100, 80, 1100, 780}, 5, {100, 80, 1100, 780}, false},
      {"left maximised", {100, 80, 1100, 780}, 3, {100, 80, 1100, 780}, true},
      {"too small to be a choice", {100, 80, 150, 120}, 5, area, false},
      {"on a monitor that is gone", {2000, 80, 3000, 780}, 5, area, false},
      {"half off the left edge still counts", {-400, 80, 600, 780}, 5, {-400, 80, 600, 780},
       false},
      {"larger than the area shrinks to it", {0, 30, 2400, 1600}, 5, {0, 30, 1600, 1000}, false},
      {"inverted corners", {900, 700, 100, 80}, 5, area, false},
  };
  for (const Case& c : cases) {
    const FramePlacement p = PlaceMainFrame(c.saved, c.showMode, area);
    EXPECT_EQ(p.rect.left, c.expected.left) << c.what;
    EXPECT_EQ(p.rect.top, c.expected.top) << c.what;
    EXPECT_EQ(p.rect.right, c.expected.right) << c.what;
    EXPECT_EQ(p.rect.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(p.maximised, c.maximised) << c.what;
  }
}

}  // namespace

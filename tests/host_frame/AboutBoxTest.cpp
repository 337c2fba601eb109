// The about box's face: the program's background picture with the window cut to its outline,
// and the close button's pictures; without the pictures a plain face and the toolkit's icon.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <filesystem>
#include <string>

#include "host/dialogs/AboutDlg.h"
#include "tests/ScratchPaths.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

namespace fs = std::filesystem;

TEST(AboutBox, TheFaceAndTheOutlineComeFromTheProgramsPicture) {
  orv::test::StartedHost::Get();  // the toolkit running
  const orv::test::ScratchFolder scratch("orv-about-face");
  ASSERT_FALSE(scratch.Path().empty());
  const fs::path folder = scratch.Path();
  fs::create_directories(folder / "res");
  for (const char* name : {"about-bg.svg", "w_close_n.svg", "w_close_p.svg"}) {
    fs::copy_file(fs::path(ORV_SOURCE_DIR) / "res" / name, folder / "res" / name);
  }
  {
    CAboutDlg dialog(nullptr, folder.string() + "/");
    ASSERT_TRUE(dialog.GetFace().IsOk());
    EXPECT_EQ(dialog.GetFace().GetLogicalSize(), wxSize(640, 480));
    const wxRegion& shape = dialog.GetShape();
    ASSERT_FALSE(shape.IsEmpty());
    EXPECT_EQ(shape.GetBox(), wxRect(0, 0, 640, 480));
    // The rounded corners are outside the window, the middle and the edges' middles inside.
    for (const wxPoint& corner :
         {wxPoint(1, 1), wxPoint(638, 1), wxPoint(1, 478), wxPoint(638, 478)})
      EXPECT_EQ(shape.Contains(corner), wxOutRegion) << corner.x << "," << corner.y;
    for (const wxPoint& inside : {wxPoint(320, 240), wxPoint(320, 2), wxPoint(2, 240)})
      EXPECT_EQ(shape.Contains(inside), wxInRegion) << inside.x << "," << inside.y;
    EXPECT_TRUE(dialog.GetCloseButton()->GetBitmapPressed().IsOk());
  }
  // Without the pictures: no face, no outline, the close button still has an icon.
  fs::remove_all(folder / "res");
  {
    CAboutDlg dialog(nullptr, folder.string() + "/");
    EXPECT_FALSE(dialog.GetFace().IsOk());
    EXPECT_TRUE(dialog.GetShape().IsEmpty());
    EXPECT_TRUE(dialog.GetCloseButton()->GetBitmapLabel().IsOk());
  }
}

}  // namespace

// The tray icon's menu: its entries in both languages, the log-in entry by the signed-in
// state, the default entry, and the commands its entries and a double click run.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <vector>

#include "host/frame/CommandIds.h"
#include "host/frame/HostTrayIcon.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

std::vector<int> Ids(const std::vector<TrayMenuEntry>& entries) {
  std::vector<int> ids;
  for (const TrayMenuEntry& entry : entries) ids.push_back(entry.id);
  return ids;
}

TEST(TrayMenu, EntriesFollowTheLanguageAndTheSignedInState) {
  const auto korean = TrayMenuEntries(2, L"Orvella", false);
  EXPECT_EQ(Ids(korean), (std::vector<int>{kCmdShow, kCmdHide, 0, kCmdLogin, 0, kCmdExit}));
  EXPECT_EQ(korean[0].caption, L"창 보이기 : Orvella");
  EXPECT_EQ(korean[1].caption, L"창 숨기기 : Orvella");
  EXPECT_EQ(korean[3].caption, L"로그인");
  EXPECT_EQ(korean[5].caption, L"앱 종료 : Orvella");

  const auto english = TrayMenuEntries(1, L"Orvella", true);
  EXPECT_EQ(Ids(english), (std::vector<int>{kCmdShow, kCmdHide, 0, kCmdLogout, 0, kCmdExit}));
  EXPECT_EQ(english[0].caption, L"Show : Orvella");
  EXPECT_EQ(english[3].caption, L"Logout");
  EXPECT_EQ(english[5].caption, L"Exit : Orvella");
}

TEST(TrayMenu, TheMenuRunsItsEntriesAndADoubleClickRunsTheDefault) {
  orv::test::StartedHost::Get();  // the toolkit running
  std::vector<int> ran;
  auto icon = std::make_unique<CHostTrayIcon>([] { return TrayMenuEntries(2, L"X", false); },
                                              [&ran](int id) { ran.push_back(id); });
  std::unique_ptr<wxMenu> menu(icon->CreatePopupMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetMenuItemCount(), 6u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), kTrayDefaultCommand);
  EXPECT_EQ(menu->FindItemByPosition(5)->GetItemLabelText(), wxString(L"앱 종료 : X"));

  wxCommandEvent chosen(wxEVT_MENU, kCmdExit);
  icon->ProcessEvent(chosen);
  wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, icon.get());
  icon->ProcessEvent(doubleClick);
  EXPECT_EQ(ran, (std::vector<int>{kCmdExit, kTrayDefaultCommand}));
}

// The tray picture: which file, and its frames, here the program's own 4 x 4 drawing.
TEST(TrayPicture, ThePictureIsChosenBySetOrNumberAndCutIntoItsFrames) {
  orv::test::StartedHost::Get();  // the toolkit's image handlers
  EXPECT_EQ(TrayImagePath("/p/", L"blue", 3), "/p/res/trayicons.blue.png");
  EXPECT_EQ(TrayImagePath("/p/", L"", 3), "/p/res/trayicons_3.png");
  EXPECT_EQ(TrayImagePath("/p/", L"", 0), "/p/res/trayicons.png");

  wxImage picture;
  ASSERT_TRUE(picture.LoadFile(ORV_SOURCE_DIR "/res/trayicons.png", wxBITMAP_TYPE_PNG));
  const std::vector<wxImage> frames = CutTrayFrames(picture, 4, 4, kMaxTrayFrames);
  ASSERT_EQ(frames.size(), 16u);
  EXPECT_EQ(frames[5].GetSize(), wxSize(picture.GetWidth() / 4, picture.GetHeight() / 4));
  // Frame 6 is the cell of the second row's second column.
  EXPECT_EQ(frames[5].GetRed(16, 16),
            picture.GetRed(picture.GetWidth() / 4 + 16, picture.GetHeight() / 4 + 16));
  // The frames differ: the dot travels.
  EXPECT_NE(std::vector<unsigned char>(frames[0].GetData(), frames[0].GetData() + 32 * 32 * 3),
            std::vector<unsigned char>(frames[15].GetData(), frames[15].GetData() + 32 * 32 * 3));
  EXPECT_EQ(CutTrayFrames(picture, 8, 8, 30).size(), 30u);
  EXPECT_TRUE(CutTrayFrames(wxImage(), 4, 4, 30).empty());
  EXPECT_TRUE(CutTrayFrames(wxImage(3, 3), 4, 4, 30).empty());
}

}  // namespace

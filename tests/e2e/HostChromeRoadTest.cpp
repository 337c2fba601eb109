// The host's own chrome as a user meets it after log-in: the trading module's daily logs lie in
// the folder the log pane's "로그 폴더" opens, and the settings tab's "상태 표시줄" check hides
// and shows the status bar.
#include <gtest/gtest.h>
#include <wx/combobox.h>

#include <filesystem>
#include <string>

#include "host/frame/CommandIds.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainStatusBar.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;

namespace {

bool FolderHoldsFileEndingWith(const std::string& folder, const std::string& suffix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

// The host started with one listed stock and the user logged in.
bool StartSignedIn(RoadHost& road) {
  std::string error;
  if (!road.Prepare("005930 70000\n", &error) || !road.StartHost(&error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::wstring loginError;
  if (road.LogIn(&loginError) != 1) {
    ADD_FAILURE() << "log-in error: " << WideToUtf8(loginError);
    return false;
  }
  return true;
}

}  // namespace

TEST(HostChromeRoad, TheLogFolderHoldsTheModuleLogsAndTheStatusBarCheckActs) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_TRUE(StartSignedIn(road));

  // The folder the log pane opens is where the trading module writes its daily logs.
  const std::string logFolder = road.Frame()->GetLogFolder();
  ASSERT_FALSE(logFolder.empty());
  EXPECT_TRUE(road.Until("the module's application log in the log pane's folder", [&] {
    return FolderHoldsFileEndingWith(logFolder, "_app_log.csv");
  })) << logFolder;

  // The status bar goes with a click on the settings tab's check and comes back with another.
  CMainStatusBar* bar = road.Frame()->GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsShown());
  ASSERT_TRUE(road.ClickRibbonButton(kCmdStatusBarCheck));
  EXPECT_TRUE(road.Until("the status bar hidden", [&] { return !bar->IsShown(); }));
  ASSERT_TRUE(road.ClickRibbonButton(kCmdStatusBarCheck));
  EXPECT_TRUE(road.Until("the status bar shown again", [&] { return bar->IsShown(); }));

  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

// A list to choose from opens where a user clicks it, on its face, not only at its arrow: the
// side panel's account, order-type, amount and cash/credit lists and the toolbar's split-sell
// and profit lists.
TEST(HostChromeRoad, AListOpensWhenItsFaceIsClicked) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  ASSERT_TRUE(StartSignedIn(road));
  // The panel's account (2121), order type (2117), amount preset (2118) and credit kind (2115);
  // the toolbar's split-sell time (695) and least profit (1230).
  int opened = 0;
  for (int id : {2121, 2117, 2118, 2115, 695, 1230}) {
    auto* list = orv::test::windows::FindById<wxComboBox>(road.Frame(), id);
    if (list == nullptr || !list->HasFlag(wxCB_READONLY) || !hands::Reachable(list)) continue;
    ASSERT_TRUE(road.Until("the list " + std::to_string(id) + " filled",
                           [&] { return list->GetCount() > 0 && list->IsEnabled(); }));
    hands::ClickWindow(list);
    EXPECT_TRUE(road.Until("the list " + std::to_string(id) + " open", [] {
      return hands::PopupMenuOpen();
    })) << id;
    hands::Key("Escape");
    EXPECT_TRUE(road.Until("the list " + std::to_string(id) + " closed",
                           [] { return !hands::PopupMenuOpen(); }));
    ++opened;
  }
  EXPECT_GE(opened, 2) << "too few of the lists were on screen";
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

// The main window's layout after log-in, on the two screen sizes a trading desk most often
// has: no control lies over another, and no control's caption is cut.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <chrono>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/LayoutCheck.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using namespace orv::test::grids;

namespace {

class LayoutRoad : public testing::TestWithParam<wxSize> {};

TEST_P(LayoutRoad, NoControlOverlapsAnotherOrCutsItsCaption) {
  orv::test::RoadPaths paths{ORV_BINARY_DIR, ORV_SOURCE_DIR};
  paths.screenWidth = GetParam().x;
  paths.screenHeight = GetParam().y;
  RoadHost road(paths);
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << "log-in error: " << WideToUtf8(loginError);
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_TRUE(road.Until("the holdings rows", [&] { return own && own->GetNumberRows() >= 3; }));
  orv::test::RoadScreenshot(("-" + std::to_string(GetParam().x)).c_str());
  const std::vector<std::string> faults = orv::test::layout::Faults(road.Frame());
  std::string listed;
  for (const std::string& fault : faults) listed += "  " + fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << listed;
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutRoad,
                         testing::Values(wxSize(1600, 1000), wxSize(1280, 800)),
                         [](const testing::TestParamInfo<wxSize>& info) {
                           return std::to_string(info.param.x) + "x" +
                                  std::to_string(info.param.y);
                         });

}  // namespace

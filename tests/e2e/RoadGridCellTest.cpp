// A click on a grid cell that must first be scrolled into view reaches that cell even when it
// arrives late. On a loaded machine the X server hands the click to the program after the
// program has run a while, its idle passes among it; the summary row under a list takes the
// list's scrolling at such a pass, so a point measured in a summary row scrolled by itself is
// another cell's by the time the click lands.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/ui/model/ReportNotify.h"
#include "platform/ui/model/ReportRecord.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadDisplay.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/probe/ProbeHarness.h"

namespace hands = orv::test::hands;
using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;
using orv::ui::ReportNotify;

namespace {

constexpr int kChecks = 20;  // check columns after the frozen code column, far wider than the frame

struct CellCase {
  const char* name;
  bool summary;      // the summary row's cell, else the list's
  bool listAtRight;  // the list scrolled to its far right before the click
  int col;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

const CellCase kCells[] = {
    {"TheSummaryRowsLastColumn", true, false, kChecks},
    {"TheSummaryRowsFirstScrolledColumnWithTheListAtItsRight", true, true, 1},
    {"TheListsLastColumn", false, false, kChecks},
};

class RoadGridCell : public testing::TestWithParam<CellCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(orv::test::StartRoadDisplay(1600, 1000, &error)) << error;
    orv::test::EnsureWxApp();
    std::wstring layout = L"코드:60";
    for (int c = 1; c <= kChecks; ++c) layout += L";" + std::to_wstring(c) + L":90";
    frame_ = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(40, 40), wxSize(700, 300));
    window_ = orv::ui::GfxInitReportCtrl2(model_, frame_, 100, layout);
    ASSERT_NE(window_, nullptr);
    model_.FreezeColumns(1);
    for (bool footer : {false, true}) {
      auto* record = new CMyReportRecordBase;
      record->AddText(L"005930");
      for (int c = 1; c <= kChecks; ++c) record->AddCheck(false);
      if (footer)
        model_.AddFooterRecord(record);
      else
        model_.AddRecord(record);
    }
    model_.SetNotifyHandler([this](ReportNotify& nm) {
      if (nm.code == orv::ui::REPORT_NM_CHECKED) checked_.push_back(nm);
      return 0;
    });
    model_.Populate();
    frame_->Show();
    window_->GetWindow()->SetSize(frame_->GetClientSize());
    wxGrid* list = window_->GetBodyGrid();
    wxGrid* summary = window_->GetFooterGrid();
    ASSERT_TRUE(orv::test::PumpUntil(
        [&] {
          return hands::Reachable(list) && hands::Reachable(summary) &&
                 list->GetNumberFrozenCols() == 1 && summary->GetNumberFrozenCols() == 1 &&
                 list->GetGridWindow()->GetClientSize().x > 300 &&
                 summary->GetGridWindow()->GetClientSize().x > 300;
        },
        10000 * orv::test::RoadSlowdown()));
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    orv::test::PumpEvents(50);
  }

  CMyReportCtrl model_;
  wxFrame* frame_ = nullptr;
  orv::ui::ReportGridWindow* window_ = nullptr;
  std::vector<ReportNotify> checked_;
};

TEST_P(RoadGridCell, ALateClickReachesTheCellMeasured) {
  const CellCase& c = GetParam();
  wxGrid* list = window_->GetBodyGrid();
  wxGrid* summary = window_->GetFooterGrid();
  const auto followed = [&] {
    int lx = 0, ly = 0, sx = 0, sy = 0;
    list->GetViewStart(&lx, &ly);
    summary->GetViewStart(&sx, &sy);
    return lx == sx;
  };
  if (c.listAtRight) {
    list->Scroll(list->GetNumberCols() * 100, -1);
    ASSERT_TRUE(orv::test::PumpUntil(followed, 5000));
  }
  wxGrid* grid = c.summary ? summary : list;
  const wxPoint point = hands::CellPoint(grid, 0, c.col);
  // The click reaches the program only after it has run a while.
  orv::test::PumpEvents(300);
  hands::Click(point);
  EXPECT_TRUE(orv::test::PumpUntil([&] { return !checked_.empty(); }, 5000));
  ASSERT_EQ(checked_.size(), 1u);
  EXPECT_EQ(checked_[0].column, c.col);
  EXPECT_EQ(checked_[0].footer, c.summary);
  // The summary row still lines up with the list.
  EXPECT_TRUE(followed());
}

INSTANTIATE_TEST_SUITE_P(Cells, RoadGridCell, testing::ValuesIn(kCells),
                         [](const testing::TestParamInfo<CellCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

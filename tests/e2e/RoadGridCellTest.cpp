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

// The program's list with its summary row under it, in a frame of its own, made once for the
// process and shared by the cases (each starts from the list scrolled to its left): in a second
// such frame made in one process the toolkit gave the summary row's clicks to the panel under
// it, the row drawn where it was measured.
struct CellsWindow {
  CellsWindow() {
    std::wstring layout = L"코드:60";
    for (int c = 1; c <= kChecks; ++c) layout += L";" + std::to_wstring(c) + L":90";
    frame = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(40, 40), wxSize(700, 300));
    window = orv::ui::GfxInitReportCtrl2(model, frame, 100, layout);
    if (!window) return;
    model.FreezeColumns(1);
    for (bool footer : {false, true}) {
      auto* record = new CMyReportRecordBase;
      record->AddText(L"005930");
      for (int c = 1; c <= kChecks; ++c) record->AddCheck(false);
      if (footer)
        model.AddFooterRecord(record);
      else
        model.AddRecord(record);
    }
    model.SetNotifyHandler([this](ReportNotify& nm) {
      if (nm.code == orv::ui::REPORT_NM_CHECKED) checked.push_back(nm);
      return 0;
    });
    model.Populate();
    frame->Show();
    window->GetWindow()->SetSize(frame->GetClientSize());
  }
  wxGrid* List() const { return window->GetBodyGrid(); }
  wxGrid* Summary() const { return window->GetFooterGrid(); }

  CMyReportCtrl model;
  wxFrame* frame = nullptr;
  orv::ui::ReportGridWindow* window = nullptr;
  std::vector<ReportNotify> checked;
};

class RoadGridCell : public testing::TestWithParam<CellCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(orv::test::StartRoadDisplay(1600, 1000, &error)) << error;
    orv::test::EnsureWxApp();
    static CellsWindow* const shared = new CellsWindow;  // lives as long as the toolkit
    cells_ = shared;
    ASSERT_NE(cells_->window, nullptr);
    wxGrid* list = cells_->List();
    wxGrid* summary = cells_->Summary();
    list->Scroll(0, 0);
    ASSERT_TRUE(orv::test::PumpUntil(
        [&] {
          return hands::ReadyToClick(list) && hands::ReadyToClick(summary) &&
                 list->GetNumberFrozenCols() == 1 && summary->GetNumberFrozenCols() == 1 &&
                 list->GetGridWindow()->GetClientSize().x > 300 &&
                 summary->GetGridWindow()->GetClientSize().x > 300 && Followed();
        },
        10000 * orv::test::RoadSlowdown()));
    cells_->checked.clear();
  }

  // The summary row lines up with the list.
  bool Followed() const {
    int lx = 0, ly = 0, sx = 0, sy = 0;
    cells_->List()->GetViewStart(&lx, &ly);
    cells_->Summary()->GetViewStart(&sx, &sy);
    return lx == sx;
  }

  CellsWindow* cells_ = nullptr;
};

TEST_P(RoadGridCell, ALateClickReachesTheCellMeasured) {
  const CellCase& c = GetParam();
  wxGrid* list = cells_->List();
  if (c.listAtRight) {
    list->Scroll(list->GetNumberCols() * 100, -1);
    ASSERT_TRUE(orv::test::PumpUntil([&] { return Followed(); }, 5000));
  }
  wxGrid* grid = c.summary ? cells_->Summary() : list;
  const wxPoint point = hands::CellPoint(grid, 0, c.col);
  // The click reaches the program only after it has run a while.
  orv::test::PumpEvents(300);
  hands::Click(point);
  const std::vector<ReportNotify>& checked = cells_->checked;
  EXPECT_TRUE(orv::test::PumpUntil([&] { return !checked.empty(); }, 5000));
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].column, c.col);
  EXPECT_EQ(checked[0].footer, c.summary);
  EXPECT_TRUE(Followed());
}

INSTANTIATE_TEST_SUITE_P(Cells, RoadGridCell, testing::ValuesIn(kCells),
                         [](const testing::TestParamInfo<CellCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

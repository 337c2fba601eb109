// The step stop-loss and take-profit dialog on the road: the signed-in user right-clicks a
// holding's row and picks "계단 손절/익절 설정"; the dark step dialog opens for that holding with
// the number of held stocks. The user raises band 1's minimum profit and the domestic loss-cut
// line and presses "수익률 설정 적용": the holding's row shows the new minimum profit, step
// interval and stop-loss with automatic trading off. "전종목 감시/매도 시작" switches the
// holding's automatic trading back on and the status light turns green.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/PropertyRows.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using orv::test::rows::ClickRowValue;
using orv::test::windows::FindById;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

constexpr auto kStepBound = std::chrono::seconds(20);
constexpr int kStairCommand = 3178;
const wchar_t kTitlePrefix[] = L"계단 손절/익절 설정 - ";

wxDialog* ShownStairDialog() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(top))
      if (dialog->IsShown() && dialog->GetTitle().StartsWith(kTitlePrefix)) return dialog;
  return nullptr;
}

wxPGProperty* RowLabelled(wxPropertyGrid* grid, const wchar_t* label) {
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
    if ((*it)->GetLabel() == wxString(label)) return *it;
  return nullptr;
}

bool Announced(RoadHost& road, const char* caption, const std::string& text) {
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    if (call.caption == caption && call.text == text) return true;
  return false;
}


// The user clicks the row's value, types `text` over it and takes it with Return.
bool TypeRowValue(RoadHost& road, wxPropertyGrid* grid, wxPGProperty* row, const wxString& text,
                  double expected) {
  if (!ClickRowValue(road, grid, row)) return false;
  // The click leaves the keyboard in the row's editor (a second click there would come as a
  // double click); what it holds is selected and typed over.
  auto editorText = [grid] { return dynamic_cast<wxTextCtrl*>(grid->GetEditorControl()); };
  if (!road.Until("the keyboard in the editor of " + row->GetLabel().utf8_string(), [&] {
        wxTextCtrl* editor = editorText();
        return editor && editor->HasFocus();
      }))
    return false;
  hands::Key("a", hands::kCtrl);
  hands::Type(text);
  if (!road.Until("the editor of " + row->GetLabel().utf8_string() + " to show " + text.utf8_string(),
                  [&] {
                    wxTextCtrl* editor = editorText();
                    return editor && editor->GetValue() == text;
                  }))
    return false;
  hands::Key("Return");
  return road.Until("the row " + row->GetLabel().utf8_string() + " at " + text.utf8_string(),
                    [&] { return row->GetValue().GetDouble() == expected; });
}

// The user clicks a button of the dialog once it can be reached.
bool ClickButton(RoadHost& road, wxDialog* dialog, int id) {
  auto* button = FindById<wxButton>(dialog, id);
  if (!button) {
    ADD_FAILURE() << "no button " << id;
    return false;
  }
  if (!road.Until("the button " + std::to_string(id) + " on screen",
                  [&] { return hands::Reachable(button); }))
    return false;
  hands::ClickWindow(button);
  return true;
}

}  // namespace

TEST(StairRoad, TheStepDialogOpensForAHoldingAndAppliesItsRulesToIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  int row = -1;
  ASSERT_TRUE(wait([&] { return (row = RowOfCode(own, "005930")) >= 0; }));
  const int minProfitCol = ColumnTitled(own, L"최저이익");
  const int stepCol = ColumnTitled(own, L"간격");
  const int stopCol = ColumnTitled(own, L"손절기준");
  ASSERT_GE(minProfitCol, 0);
  ASSERT_GE(stepCol, 0);
  ASSERT_GE(stopCol, 0);

  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);

  // The user brings up the own-stock tab, right-clicks the holding's row and picks the step
  // command in its menu.
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the own-stock tab";
  ASSERT_TRUE(road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }));
  ASSERT_TRUE(road.Until("the holding row on screen", [&] { return hands::Reachable(own); }));
  wxDialog* dialog = nullptr;
  {
    const auto pick = PickRowMenuCommand(own, row, kStairCommand, ColumnTitled(own, L"종목명"));
    road.Until("the step dialog", [&] { return (dialog = ShownStairDialog()) != nullptr; });
    EXPECT_TRUE(pick->Done()) << "steps not taken: " << testing::PrintToString(pick->Pending());
    EXPECT_FALSE(pick->Missing()) << "the step command is not in the row's menu";
  }
  ASSERT_NE(dialog, nullptr) << "no step dialog";
  EXPECT_TRUE(dialog->GetTitle().EndsWith(L"(005930)")) << dialog->GetTitle();
  auto* count = FindById<wxStaticText>(dialog, 19002);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetLabel(), wxString(L"현재 종목 수: 3"));
  auto* grid = FindById<wxPropertyGrid>(dialog, 365);
  ASSERT_NE(grid, nullptr);
  wxPGProperty* minProfit = RowLabelled(grid, L"최저 이익 (3~5% 권장)");
  wxPGProperty* domestic = RowLabelled(grid, L"국내 주식 손절 라인(%) (-100:손절안함)");
  ASSERT_NE(minProfit, nullptr);
  ASSERT_NE(domestic, nullptr);
  EXPECT_DOUBLE_EQ(minProfit->GetValue().GetDouble(), 3.8);
  EXPECT_DOUBLE_EQ(domestic->GetValue().GetDouble(), -10.0);

  // Its apply, start and close buttons show their pictures.
  for (int id : {19004, 19005, 983}) {
    auto* button = FindById<wxButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(button->GetBitmap().IsOk()) << "no picture on button " << id;
  }
  orv::test::RoadScreenshot("-dialog", 800);

  // The user sets band 1's minimum profit to 6 % and the domestic loss-cut line to -8 %, then
  // applies. The holding (profit below 4.9 %) takes band 1's values.
  ASSERT_TRUE(TypeRowValue(road, grid, minProfit, "6", 6.0));
  ASSERT_TRUE(TypeRowValue(road, grid, domestic, "-8", -8.0));
  orv::test::RoadScreenshot("-typed");
  {
    hands::Responder user;
    user.AnswerBox("INFORMATION", "Return");
    ASSERT_TRUE(ClickButton(road, dialog, 19004));
    EXPECT_TRUE(road.Until("the apply's box answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(Announced(road, "INFORMATION", "감시구간 설정이 적용되었습니다."));
  EXPECT_TRUE(wait([&] {
    row = RowOfCode(own, "005930");
    return row >= 0 && CellNumber(own, row, minProfitCol) == 6.0 &&
           CellNumber(own, row, stepCol) == 2.0;
  })) << "min profit " << CellNumber(own, row, minProfitCol) << ", step "
      << CellNumber(own, row, stepCol);
  const double stop = CellNumber(own, row, stopCol);
  EXPECT_LE(stop, -8.0) << stop;
  EXPECT_GT(stop, -100.0) << stop;

  EXPECT_FALSE(own->GetTable()->GetValueAsBool(row, autoCol)) << "automatic trading stayed on";

  // The start button switches the holding's automatic trading on; no error is told.
  ASSERT_TRUE(ClickButton(road, dialog, 19005));
  EXPECT_TRUE(road.Until("the holding's automatic trading on", [&] {
    row = RowOfCode(own, "005930");
    return row >= 0 && own->GetTable()->GetValueAsBool(row, autoCol);
  }));
  bool failed = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    failed = failed || call.caption == "ERROR";
  EXPECT_FALSE(failed);
  orv::test::RoadScreenshot("-started");

  // Escape, with the dialog holding the keyboard, does not close it; the close button hides it.
  ASSERT_TRUE(road.Until("the step dialog focused", [&] {
    return hands::TitledWindowFocused(dialog->GetTitle().utf8_string());
  }));
  hands::Key("Escape");
  EXPECT_FALSE(road.WaitFor([&] { return !dialog->IsShown(); }, std::chrono::seconds(1)))
      << "Escape closed the dialog";
  ASSERT_TRUE(ClickButton(road, dialog, 983));
  EXPECT_TRUE(road.Until("the step dialog hidden", [&] { return !dialog->IsShown(); }));
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The tour: after log-in, every control the main window shows is clicked once with the real
// pointer, and each must do something a user can see: open a window, a menu or a box, change a
// value, switch a page, or write a log line. Whatever opened is closed again with the keys
// before the next control. Controls shown disabled are passed over: a user sees they do
// nothing.
#include <gtest/gtest.h>
#include <wx/anybutton.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/ribbon/bar.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/dialog.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/frame/CaptionBar.h"
#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
using namespace orv::test::grids;
namespace hands = orv::test::hands;

namespace {

// What a user sees of a window tree, as text: each shown window's kind, caption and value.
void Describe(wxWindow* window, std::map<wxWindow*, std::string>* out) {
  if (!window->IsShown()) return;
  std::ostringstream text;
  text << window->GetClassInfo()->GetClassName() << '|' << window->GetLabel().utf8_string()
       << '|' << window->IsEnabled();
  if (auto* t = dynamic_cast<wxTextCtrl*>(window)) text << '|' << t->GetValue().utf8_string();
  if (auto* c = dynamic_cast<wxCheckBox*>(window)) text << '|' << c->GetValue();
  if (auto* r = dynamic_cast<wxRadioButton*>(window)) text << '|' << r->GetValue();
  if (auto* c = dynamic_cast<wxChoice*>(window)) text << '|' << c->GetSelection();
  if (auto* c = dynamic_cast<wxComboBox*>(window)) text << '|' << c->GetValue().utf8_string();
  if (auto* b = dynamic_cast<wxBookCtrlBase*>(window)) text << '|' << b->GetSelection();
  if (auto* g = dynamic_cast<wxGrid*>(window))
    text << '|' << g->GetNumberRows() << ',' << g->GetGridCursorRow() << ','
         << g->GetGridCursorCol() << ',' << g->IsSelection();
  if (auto* t = dynamic_cast<wxToggleButton*>(window)) text << '|' << t->GetValue();
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
    text << '|' << top->IsMaximized() << top->IsIconized() << top->GetTitle().utf8_string();
  (*out)[window] = text.str();
  for (wxWindow* child : window->GetChildren()) Describe(child, out);
}

std::map<wxWindow*, std::string> Screen() {
  std::map<wxWindow*, std::string> all;
  for (wxWindow* top : wxTopLevelWindows) Describe(top, &all);
  return all;
}

std::string Name(wxWindow* window) {
  std::string label = window->GetLabel().utf8_string();
  if (label.empty()) label = window->GetToolTipText().utf8_string();
  if (label.empty()) label = window->GetName().utf8_string();
  return std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_string()) + " \"" +
         label + "\" id " + std::to_string(window->GetId());
}

struct Control {
  std::string name;
  std::function<void()> click;
};

// The controls a user can click in the main window, in tree order.
void CollectControls(wxWindow* window, std::vector<Control>* out) {
  if (!window->IsShown()) return;
  const bool clickable = dynamic_cast<wxAnyButton*>(window) || dynamic_cast<wxCheckBox*>(window) ||
                         dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxChoice*>(window) ||
                         dynamic_cast<wxComboBox*>(window);
  if (clickable && window->IsEnabled() && hands::Reachable(window))
    out->push_back({Name(window), [window] { hands::ClickWindow(window); }});
  if (auto* book = dynamic_cast<wxNotebook*>(window); book && hands::Reachable(book))
    for (size_t page = 0; page < book->GetPageCount(); ++page)
      out->push_back({"tab \"" + book->GetPageText(page).utf8_string() + "\"",
                      [book, page] { hands::ClickTab(book, static_cast<int>(page)); }});
  if (auto* book = dynamic_cast<wxAuiNotebook*>(window))
    for (size_t page = 0; page < book->GetPageCount(); ++page)
      out->push_back({"tab \"" + book->GetPageText(page).utf8_string() + "\"",
                      [book, page] { hands::ClickTab(book, static_cast<int>(page)); }});
  for (wxWindow* child : window->GetChildren()) CollectControls(child, out);
}

// Adds the windows whose texts change by themselves (clocks, status lines, prices) over
// `span`: seen changing while nobody touches anything, they tell nothing about a click.
void LearnRestlessWindows(RoadHost& road, std::chrono::milliseconds span,
                          std::set<wxWindow*>* restless) {
  const auto before = Screen();
  road.WaitFor([] { return false; }, span);
  for (const auto& [window, text] : Screen()) {
    auto it = before.find(window);
    if (it == before.end() || it->second != text) restless->insert(window);
  }
}

// The size of the program's application log, which a click may answer with a line.
uintmax_t LogSize(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

TEST(TourRoad, EveryControlOfTheMainWindowAnswersARealClick) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << "log-in error: " << WideToUtf8(loginError);
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_TRUE(road.Until("the holdings rows", [&] { return own && own->GetNumberRows() >= 3; }));

  std::vector<Control> controls;
  CollectControls(road.Frame(), &controls);
  // The caption bar's own buttons, but those that would put the window away.
  if (CCaptionBar* bar = road.Frame()->GetCaptionBar()) {
    const auto& layout = bar->GetButtonLayout();
    const std::pair<int, const char*> buttons[] = {{orv::host::kCaptionPin, "pin"},
                                                   {orv::host::kCaptionSettings, "settings"},
                                                   {orv::host::kCaptionLanguage, "language"},
                                                   {orv::host::kCaptionAbout, "about"}};
    for (const auto& [button, name] : buttons) {
      const RECT r = layout.buttons[button];
      controls.push_back({std::string("caption bar's ") + name + " button", [bar, r] {
                            hands::ClickAt(bar, wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                          }});
    }
  }
  // The first holding row's cell buttons and check cells.
  for (const wchar_t* title : {L"종목명", L"자동매매", L"손절기준", L"최저이익", L"간격"}) {
    const int col = ColumnTitled(own, title);
    if (col < 0) continue;
    controls.push_back({"holding row's " + WideToUtf8(title) + " cell button", [own, col, tabs] {
                          if (tabs->GetSelection() != 1) hands::ClickTab(tabs, 1);
                          hands::ClickCell(own, 0, col, 4);
                        }});
  }
  ASSERT_GT(controls.size(), 40u) << "the tour found too few controls";

  std::vector<std::string> silent;
  // The application log's file, found once.
  std::string logPath;
  for (auto it = std::filesystem::recursive_directory_iterator(road.Root());
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (name.size() > 12 && name.compare(name.size() - 12, 12, "_app_log.csv") == 0)
      logPath = it->path().string();
  }
  ASSERT_FALSE(logPath.empty()) << "no application log";
  // What changes by itself is learned once at length, and again briefly before each click
  // (a click may have started something that keeps changing).
  std::set<wxWindow*> restless;
  LearnRestlessWindows(road, std::chrono::milliseconds(2500), &restless);

  // Whatever a click opens (a menu, a box, a dialog) is closed again by a timer that runs for
  // the whole tour, in whatever loop the toolkit runs (a modal window's too), so a window that
  // opens late, after its step, is closed as well: a menu or a box with Escape (a box that is
  // not in front is clicked first), a new dialog through the window manager (Alt+F4) or
  // Escape; a dialog that refuses both is ended as its cancel would, or hidden.
  std::set<wxWindow*> topsAtStart;
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown()) topsAtStart.insert(top);
  const size_t boxesAtStart = road.Boxes().size();
  auto newDialog = [&topsAtStart]() -> wxDialog* {
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown() && !topsAtStart.count(top))
        if (auto* dialog = dynamic_cast<wxDialog*>(top)) return dialog;
    return nullptr;
  };
  auto shownBox = [&]() -> std::string {
    const std::vector<orv::win::MessageBoxCall> boxes = road.Boxes();
    for (size_t i = boxes.size(); i > boxesAtStart; --i)
      if (hands::TitledWindowShown(boxes[i - 1].caption)) return boxes[i - 1].caption;
    return {};
  };
  bool opened = false;  // something was open since the step began
  std::map<wxWindow*, int> tries;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const std::string box = shownBox();
    wxDialog* dialog = newDialog();
    const bool menu = hands::PopupMenuOpen();
    if (!menu && box.empty() && !dialog) return;
    opened = true;
    if (menu) {
      hands::Key("Escape");
    } else if (!box.empty()) {
      if (hands::TitledWindowFocused(box) || !hands::ClickTitledWindow(box)) hands::Key("Escape");
    } else {
      const int tried = ++tries[dialog];
      if (tried % 2 == 1 && hands::Reachable(dialog)) {
        hands::Key("F4", hands::kAlt);
      } else if (tried < 6) {
        hands::Key("Escape");
      } else if (dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
      } else {
        dialog->Hide();
      }
    }
  });
  closer.Start(400);
  auto allClosed = [&] { return !hands::PopupMenuOpen() && !newDialog() && shownBox().empty(); };

  for (const Control& control : controls) {
    // Each step is named as it starts, so a run that stops in the middle says where.
    std::fprintf(stderr, "tour: %s\n", control.name.c_str());
    LearnRestlessWindows(road, std::chrono::milliseconds(400), &restless);
    const auto before = Screen();
    const uintmax_t logBefore = LogSize(logPath);
    const size_t boxesBefore = road.Boxes().size();
    opened = false;
    control.click();
    auto changed = [&] {
      if (opened || road.Boxes().size() > boxesBefore) return true;
      const auto now = Screen();
      for (const auto& [window, text] : now) {
        if (restless.count(window)) continue;
        auto it = before.find(window);
        if (it == before.end() || it->second != text) return true;
      }
      for (const auto& [window, text] : before)
        if (!restless.count(window) && !now.count(window)) return true;
      return LogSize(logPath) != logBefore;
    };
    if (!road.WaitFor(changed, std::chrono::seconds(3))) silent.push_back(control.name);
    // The next step begins once what this one opened is closed again.
    road.WaitFor(allClosed, std::chrono::seconds(10));
    // The main window is brought back if it went.
    if (road.Frame()->IsIconized()) road.Frame()->Iconize(false);
  }
  road.WaitFor(allClosed, std::chrono::seconds(10));
  closer.Stop();
  EXPECT_TRUE(silent.empty()) << silent.size() << " of " << controls.size()
                              << " controls showed nothing:\n"
                              << testing::PrintToString(silent);
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10)));
}

// The tour: after log-in, every control the main window shows is clicked once with the real
// pointer, and each must do something a user can see: open a window, a menu or a box, change a
// value, switch a page, hand a page to the desktop to open. The application log, which grows by
// itself every second, is no evidence: a control whose only answer is work for a peer (a
// refresh that brings the same rows back) is judged by the request the peer sees. Whatever
// opened is closed again with the keys before the next control. Controls shown disabled are
// passed over: a user sees they do nothing; so are empty lists (nothing to choose) and the
// controls known to show nothing, which the tour names on the error stream.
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
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/dialog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "tests/peers/DbBrokerPeer.h"

using orv::test::RoadHost;
using namespace orv::test::grids;
using orv::test::windows::FindById;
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
  if (auto* s = dynamic_cast<wxSlider*>(window)) text << '|' << s->GetValue();
  // The caption bar draws its pin from whether the window stays on top.
  if (auto* bar = dynamic_cast<CCaptionBar*>(window)) text << '|' << bar->IsTopmost();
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
  Control(std::string name, std::function<void()> click)
      : name(std::move(name)), click(std::move(click)) {}
  std::string name;
  std::function<void()> click;
  // The control's own window, when it is one: a window that went away by itself before its
  // turn (a notice dialog that closed) is passed over, as a user cannot click it.
  wxWeakRef<wxWindow> window;
  bool ownWindow = false;
  // What a user does first so that the click has something to act on (a code to search).
  std::function<void()> prepare;
  // For a control that only sets a peer to work (a refresh that brings the same rows back):
  // the text of the request line the peer must serve after the click.
  std::string served;
  // An empty list opens nothing: there is nothing to choose.
  bool empty = false;
  // Why a control known to show nothing does so (a program gap the tour names, not hides).
  const char* knownSilent = nullptr;
};

// The pages of a book, the page shown last: a click on the shown page changes nothing, but
// after its neighbours it brings the page back.
template <class Book>
void CollectPages(Book* book, std::vector<Control>* out) {
  const int shown = book->GetSelection();
  std::vector<int> pages;
  for (int page = 0; page < static_cast<int>(book->GetPageCount()); ++page)
    if (page != shown) pages.push_back(page);
  if (shown >= 0) pages.push_back(shown);
  for (int page : pages)
    out->push_back({"tab \"" + book->GetPageText(page).utf8_string() + "\"",
                    [book, page] { hands::ClickTab(book, page); }});
}

// The account panel's and the cafe view's controls that act on what the user typed, or only
// set a peer to work.
constexpr int kPanelCode = 2123, kPanelSearch = 2206, kPanelQuantity = 2128, kPanelTotal = 2120,
              kPanelRefresh = 2205, kCafeRefresh = 481;

// Controls that show nothing when clicked, and why.
const std::map<int, const char*> kKnownSilent = {
    {2209, "the caution button only carries its question in its tooltip"},
};

// Readies a control whose click needs something first, or is seen only by a peer.
void Ready(wxWindow* window, Control* control) {
  control->window = window;
  control->ownWindow = true;
  if (auto* list = dynamic_cast<wxItemContainerImmutable*>(window))
    control->empty = list->GetCount() == 0;
  if (auto known = kKnownSilent.find(window->GetId()); known != kKnownSilent.end())
    control->knownSilent = known->second;
  wxWindow* parent = window->GetParent();
  auto typeFirst = [&](int field, const char* text) {
    if (auto* box = FindById<wxTextCtrl>(parent, field))
      control->prepare = [box, text] { EXPECT_TRUE(hands::TypeInto(box, text)) << text; };
  };
  switch (window->GetId()) {
    case kPanelSearch:  // a code to search
      typeFirst(kPanelCode, "005930");
      break;
    case kPanelTotal:  // a quantity other than the one the total was made from
      typeFirst(kPanelQuantity, "3");
      break;
    case kPanelRefresh:  // the account's rows come back as they were: the broker is asked
      if (FindById<wxTextCtrl>(parent, kPanelCode))
        control->served = std::string("broker POST ") + orv::test::DbBrokerPeer::kDepositPath;
      break;
    case kCafeRefresh:  // the cafe's rows come back as they were: the web server is asked
      control->served = "web GET /stock/cafe_rec_items_list2";
      break;
    default:
      break;
  }
}

// The controls a user can click in the main window, in tree order; a radio button already
// chosen comes after the other controls of its parent (one of which moves the choice away).
void CollectControls(wxWindow* window, std::vector<Control>* out) {
  if (!window->IsShown()) return;
  const bool clickable = dynamic_cast<wxAnyButton*>(window) || dynamic_cast<wxCheckBox*>(window) ||
                         dynamic_cast<wxRadioButton*>(window) || dynamic_cast<wxChoice*>(window) ||
                         dynamic_cast<wxComboBox*>(window);
  if (clickable && window->IsEnabled() && hands::Reachable(window)) {
    if (window->HasFlag(wxCB_READONLY) && dynamic_cast<wxComboBox*>(window)) {
      // A list to choose from opens where its face is clicked, as a user clicks it: the middle.
      out->push_back({Name(window), [window] { hands::ClickWindow(window); }});
    } else if (dynamic_cast<wxComboBox*>(window)) {
      // A combo box that takes typing opens from its arrow; its middle is a text field.
      out->push_back({Name(window), [window] {
                        const wxSize size = window->GetClientSize();
                        hands::ClickAt(window, wxPoint(size.x - 8, size.y / 2));
                      }});
    } else {
      out->push_back({Name(window), [window] { hands::ClickWindow(window); }});
    }
    Ready(window, &out->back());
  }
  if (auto* book = dynamic_cast<wxNotebook*>(window); book && hands::Reachable(book))
    CollectPages(book, out);
  if (auto* book = dynamic_cast<wxAuiNotebook*>(window)) CollectPages(book, out);
  std::vector<Control> chosen;
  for (wxWindow* child : window->GetChildren()) {
    auto* radio = dynamic_cast<wxRadioButton*>(child);
    CollectControls(child, radio && radio->GetValue() ? &chosen : out);
  }
  out->insert(out->end(), chosen.begin(), chosen.end());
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

}  // namespace

TEST(TourRoad, EveryControlOfTheMainWindowAnswersARealClick) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  // A signal module in the program's "PlugIn" folder, as a user drops one there: the monitoring
  // view's module list has an entry to choose.
  std::filesystem::create_directories(road.ProgramFolder() + "PlugIn");
  std::filesystem::copy_file(std::string(QLX_MODULE_DIR) + "QLX_alpha.so",
                             road.ProgramFolder() + "PlugIn/QLX_alpha.so");
  ASSERT_TRUE(road.StartHost(&error)) << error;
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
  // A page the program gives the desktop to open (a web dictionary) is what the user sees of
  // it; the road's desktop has no browser: a stand-in for the desktop's opener notes the pages.
  const std::string openedPages = road.Root() + "desktop-opened.txt";
  {
    const std::string bin = road.Root() + "desktop-bin/";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << openedPages << "'\n";
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);
  }
  auto pagesOpened = [&openedPages] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(openedPages, ec);
    return ec ? 0 : size;
  };
  // What changes by itself is learned once at length, and again briefly before each click
  // (a click may have started something that keeps changing).
  std::set<wxWindow*> restless;
  LearnRestlessWindows(road, std::chrono::milliseconds(2500), &restless);

  // Whatever a click opens (a menu, a box, a dialog) is closed again by a timer that runs for
  // the whole tour, in whatever loop the toolkit runs (a modal window's too), so a window that
  // opens late, after its step, is closed as well: a menu or a box with Escape (a box that is
  // not in front is clicked first), a new dialog or window (a help page) through the window
  // manager (Alt+F4) or Escape; one that refuses both is ended as its cancel would, or hidden.
  std::set<wxWindow*> topsAtStart;
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown()) topsAtStart.insert(top);
  const size_t boxesAtStart = road.Boxes().size();
  // (A notice popup, which comes by itself and has no title, is not one of them.)
  auto newDialog = [&topsAtStart]() -> wxTopLevelWindow* {
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown() && !topsAtStart.count(top))
        if (auto* window = dynamic_cast<wxTopLevelWindow*>(top);
            window && (dynamic_cast<wxDialog*>(top) || !window->GetTitle().empty()))
          return window;
    return nullptr;
  };
  auto shownBox = [&]() -> std::string {
    const std::vector<orv::win::MessageBoxCall> boxes = road.Boxes();
    for (size_t i = boxes.size(); i > boxesAtStart; --i)
      if (hands::TitledWindowShown(boxes[i - 1].caption)) return boxes[i - 1].caption;
    return {};
  };
  // The desktop's own dialogs (the file chooser, the print dialog) are no windows of the
  // toolkit's list: they are known by their titles.
  auto desktopDialog = []() -> std::string {
    for (const char* title : {"Open", "Print"})
      if (hands::TitledWindowShown(title)) return title;
    return {};
  };
  bool opened = false;  // something was open since the step began
  std::map<wxWindow*, int> tries;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const std::string box = shownBox();
    wxTopLevelWindow* dialog = newDialog();
    const bool menu = hands::PopupMenuOpen();
    const std::string desktop = desktopDialog();
    if (!menu && box.empty() && !dialog && desktop.empty()) return;
    opened = true;
    if (menu) {
      hands::Key("Escape");
    } else if (!desktop.empty()) {
      if (hands::TitledWindowFocused(desktop)) hands::Key("Escape");
    } else if (!box.empty()) {
      if (hands::TitledWindowFocused(box) || !hands::ClickTitledWindow(box)) hands::Key("Escape");
    } else {
      const int tried = ++tries[dialog];
      if (tried % 2 == 1 && hands::Reachable(dialog)) {
        hands::Key("F4", hands::kAlt);
      } else if (tried < 6) {
        hands::Key("Escape");
      } else if (auto* modal = dynamic_cast<wxDialog*>(dialog); modal && modal->IsModal()) {
        modal->EndModal(wxID_CANCEL);
      } else {
        dialog->Hide();
      }
    }
  });
  closer.Start(400);
  auto allClosed = [&] {
    return !hands::PopupMenuOpen() && !newDialog() && shownBox().empty() && desktopDialog().empty();
  };

  for (const Control& control : controls) {
    // Each step is named as it starts, so a run that stops in the middle says where.
    std::fprintf(stderr, "tour: %s\n", control.name.c_str());
    if (control.ownWindow && (!control.window || !control.window->IsShownOnScreen())) {
      std::fprintf(stderr, "tour: %s went away before its turn\n", control.name.c_str());
      continue;
    }
    if (control.prepare) control.prepare();
    LearnRestlessWindows(road, std::chrono::milliseconds(400), &restless);
    const auto before = Screen();
    const size_t boxesBefore = road.Boxes().size();
    const size_t servedBefore = control.served.empty() ? 0 : road.ServedTimes(control.served).size();
    const auto pagesBefore = pagesOpened();
    opened = false;
    control.click();
    auto changed = [&] {
      if (opened || road.Boxes().size() > boxesBefore || pagesOpened() != pagesBefore)
        return true;
      if (!control.served.empty() && road.ServedTimes(control.served).size() > servedBefore)
        return true;
      const auto now = Screen();
      for (const auto& [window, text] : now) {
        if (restless.count(window)) continue;
        auto it = before.find(window);
        if (it == before.end() || it->second != text) return true;
      }
      for (const auto& [window, text] : before)
        if (!restless.count(window) && !now.count(window)) return true;
      return false;
    };
    if (!road.WaitFor(changed, std::chrono::seconds(3))) {
      if (control.empty)
        std::fprintf(stderr, "tour: %s holds an empty list\n", control.name.c_str());
      else if (control.knownSilent)
        std::fprintf(stderr, "tour: %s shows nothing: %s\n", control.name.c_str(),
                     control.knownSilent);
      else
        silent.push_back(control.name);
    }
    // With ORV_ROAD_SCREENSHOT, the screen after each step.
    orv::test::RoadScreenshot(("-" + std::to_string(&control - controls.data())).c_str(), 0);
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

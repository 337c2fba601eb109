// The main frame started from a program folder with the shipped catalogue: the shared-window
// block, the status bar, the docking panes, the log pane, popups, the splash's progress lines.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/bmpbuttn.h>
#include <wx/generic/stattextg.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "host/app/VarqoMainApp.h"
#include "host/dialogs/SplashScreenEx.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/CommandIds.h"
#include "host/panes/ContainerPanes.h"
#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "host/frame/MainStatusBar.h"
#include "host/logs/LogViewWnd.h"
#include "platform/support/PluginLoader.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "tests/host_frame/ExposeWatch.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

using orv::test::ExposeWatch;
using orv::test::StartedHost;

CMainFrame& Frame() { return StartedHost::Get().frame(); }

// The log pane shows the lines announced so far: it reloads with the frame's tick, once a
// second (waits up to three).
void PumpUntilLogShown(CLogViewWnd* pane) {
  for (int waited = 0; waited < 3000 && pane->IsRedrawNeeded(); waited += 50)
    StartedHost::Pump(50);
}

TEST(MainFrame, SharedWindowBlockHoldsTheFrameItsPanesRecordsAndCallbacks) {
  CMainFrame& frame = Frame();
  CVarqoMainApp& app = StartedHost::Get().app();
  const SharedWnds_s& block = *frame.GetSharedWnds();
  EXPECT_EQ(&block, &HostSharedWnds());
  EXPECT_EQ(block.pApp, &app);
  EXPECT_EQ(block.pMainFrame, &frame);
  EXPECT_EQ(block.pCallbackCtx, &frame);
  EXPECT_EQ(block.pOwnerWnd, &frame);
  EXPECT_EQ(block.pLogViewWnd, frame.GetLogViewWnd());
  EXPECT_EQ(block.pWorkspaceWnd, frame.GetWorkspaceWnd());
  EXPECT_EQ(block.pPropertiesWnd, frame.GetPropertiesWnd());
  EXPECT_EQ(block.pMonitoringWnd, frame.GetMonitoringWnd());
  EXPECT_NE(block.pLogViewWnd, nullptr);
  EXPECT_EQ(block.pStatusBar, frame.GetMainStatusBar());
  EXPECT_EQ(block.pRunSetting, &app.RunSettings());
  EXPECT_EQ(block.pLoginInfo, &app.LoginInfo());
  EXPECT_EQ(block.pCommandBars, nullptr);
  EXPECT_EQ(block.pDocument, nullptr);
  EXPECT_EQ(block.pCatalogDb, nullptr);
  EXPECT_EQ(block.pDataDb, nullptr);
  EXPECT_EQ(block.szText[0], L'\0');

  ASSERT_NE(block.pfnReserved, nullptr);
  ASSERT_NE(block.pfnNotify, nullptr);
  ASSERT_NE(block.pfnCommand, nullptr);
  ASSERT_NE(block.pfnModuleCreated, nullptr);
  EXPECT_EQ(block.pfnReserved(block.pCallbackCtx), 0);

  // The program folder reaches plug-ins before any module loads.
  ASSERT_EQ(block.pSearchCond, &HostSearchCondition());
  EXPECT_EQ(WideToUtf8(block.pSearchCond->szExeFolder), StartedHost::Get().programFolder());

  ASSERT_NE(frame.GetPluginLoader(), nullptr);
  EXPECT_EQ(frame.GetPluginLoader()->GetOptions() & 1u, 1u);
  EXPECT_EQ(app.RunSettings().nAppState, 3);
  EXPECT_GE(app.RunSettings().nDpiPercent, 100);
}

TEST(MainFrame, FrameIsShownWithTheWindowClassAndTitle) {
  CMainFrame& frame = Frame();
  EXPECT_TRUE(frame.IsShown());
  EXPECT_EQ(frame.GetName(), CMainFrame::kWindowClass);
  EXPECT_EQ(frame.GetTitle().utf8_string(), StartedHost::Get().app().FrameText());
  ASSERT_NE(frame.GetModuleArea(), nullptr);
  EXPECT_EQ(frame.GetModuleArea()->GetParent(), &frame);
}

TEST(MainFrame, StatusBarHasItsPanesAndTexts) {
  CMainStatusBar* bar = Frame().GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetParent(), &Frame());
  EXPECT_EQ(bar->GetPaneCount(), 16);
  EXPECT_EQ(bar->CommandToIndex(ID_STATUS_MESSAGE), 0);
  struct Case {
    UINT id;
    int index;
    const char* text;
    const char* tooltip;
  };
  const Case cases[] = {
      {ID_STATUS_AUX, 1, "", "[AUX 상태]"},
      {ID_STATUS_COUNTER, 2, "*", "[Counter 상태]"},
      {ID_STATUS_MARKET, 3, "MARKET", "MARKET"},
      {ID_STATUS_LOGIN, 4, "[로그인 상태]", "[로그인 상태]"},
      {ID_STATUS_VALID, 5, "[VALID]", "[VALID]"},
      // The frame timer rewrites the "[SCR]", currency and clock panes from its first tick.
      {ID_STATUS_SCR, 6, nullptr, "[SCR]"},
      {ID_STATUS_COMM, 7, "[COMM/SIMUL 상태]", "[COMM/SIMUL 상태]"},
      {ID_STATUS_RUN_TIME, 8, "---", "[동작시간]"},
      {ID_STATUS_PROGRESS, 9, "---", "[진행률]"},
      {ID_STATUS_USD, 10, nullptr, "[USD]"},
      {ID_STATUS_EURO, 11, nullptr, "[EURO]"},
      {ID_STATUS_CLOCK, 12, nullptr, "Current Time"},
      {ID_STATUS_ZOOM_TEXT, 14, "100%", "Zoom level. Click to open the Zoom dialog box."},
      {ID_STATUS_ZOOM_SLIDER, 15, "", "Zoom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bar->CommandToIndex(c.id), c.index);
    if (c.text != nullptr) {
      EXPECT_EQ(WideToUtf8(bar->GetPaneText(c.id)), c.text);
    } else {
      EXPECT_FALSE(bar->GetPaneText(c.id).empty());
    }
    EXPECT_EQ(WideToUtf8(bar->GetPaneTooltip(c.id)), c.tooltip);
  }
  const std::string ip = StartedHost::Get().app().RunSettings().szLocalIp;
  EXPECT_EQ(WideToUtf8(bar->GetPaneText(ID_STATUS_LOCAL_IP)), "아이피: " + ip);
  EXPECT_EQ(bar->CommandToIndex(4242), -1);
  EXPECT_FALSE(bar->SetPaneText(4242, L"x"));

  // The coloured pane and the others take new texts alike.
  EXPECT_TRUE(bar->SetPaneText(ID_STATUS_AUX, L"AUX 1"));
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_AUX), L"AUX 1");
  EXPECT_TRUE(bar->SetPaneText(ID_STATUS_LOGIN, L"로그인 성공"));
  EXPECT_EQ(bar->GetPaneText(ID_STATUS_LOGIN), L"로그인 성공");

  wxSlider* zoom = bar->GetZoomSlider();
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->GetMin(), 0);
  EXPECT_EQ(zoom->GetMax(), 1000);
  EXPECT_EQ(zoom->GetValue(), 500);
}

// The bar keeps the theme's font and colours it was given (it asks the theme once, and again
// after a theme change): a plain status bar gets the same.
TEST(MainFrame, StatusBarKeepsTheThemesFontAndColours) {
  CMainStatusBar* bar = Frame().GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  auto* plain = new wxStatusBar(&Frame(), wxID_ANY);
  const wxVisualAttributes theme = plain->GetDefaultAttributes();
  plain->Destroy();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const wxVisualAttributes kept = bar->GetDefaultAttributes();
    EXPECT_EQ(kept.font, theme.font);
    EXPECT_EQ(kept.colFg, theme.colFg);
    EXPECT_EQ(kept.colBg, theme.colBg);
    EXPECT_EQ(bar->GetFont(), theme.font);
    wxSysColourChangedEvent changed;
    bar->GetEventHandler()->ProcessEvent(changed);
  }
}

// The bar as the frame makes it, noting which panes it draws.
class DrawnPanesBar : public CMainStatusBar {
 public:
  using CMainStatusBar::CMainStatusBar;
  std::vector<int> drawn;
  // The areas the bar asked to have redrawn.
  std::vector<wxRect> refreshed;
  void Refresh(bool eraseBackground, const wxRect* rect) override {
    if (rect) refreshed.push_back(*rect);
    CMainStatusBar::Refresh(eraseBackground, rect);
  }

 protected:
  void DrawFieldText(wxDC& dc, const wxRect& rc, int i, int textHeight) override {
    drawn.push_back(i);
    CMainStatusBar::DrawFieldText(dc, rc, i, textHeight);
  }
};

// A bar of the host's panes in a frame of its own, shown and drawn once.
DrawnPanesBar* ShownBar() {
  Frame();  // the host started, with its run settings
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bar", wxPoint(0, 0), wxSize(1400, 200));
  auto* bar = new DrawnPanesBar(frame, StartedHost::Get().app().RunSettings());
  frame->SetStatusBar(bar);
  frame->Show();
  StartedHost::Pump(150);
  return bar;
}

// Over a pane the bar shows that pane's description as its tooltip; over the message pane,
// which has none, no tooltip while its text is whole, and the text itself once it is shortened.
TEST(MainFrame, StatusBarShowsTheDescriptionOfThePaneUnderThePointer) {
  CMainStatusBar* bar = Frame().GetMainStatusBar();
  ASSERT_NE(bar, nullptr);
  const auto hover = [bar](UINT id) {
    wxRect rect;
    if (!bar->GetFieldRect(bar->CommandToIndex(id), rect)) return std::string("<no pane>");
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(bar);
    motion.SetPosition(rect.GetPosition() + wxPoint(2, rect.height / 2));
    bar->GetEventHandler()->ProcessEvent(motion);
    return bar->GetToolTip() ? bar->GetToolTipText().utf8_string() : std::string();
  };
  EXPECT_EQ(hover(ID_STATUS_CLOCK), "Current Time");
  EXPECT_EQ(hover(ID_STATUS_LOGIN), "[로그인 상태]");
  EXPECT_EQ(hover(ID_STATUS_MESSAGE), "");
  std::string longText;
  while (longText.size() < 3000) longText += "주문 내역 ";
  DrawnPanesBar* shown = ShownBar();
  ASSERT_TRUE(shown->SetPaneText(ID_STATUS_MESSAGE, wxString::FromUTF8(longText).ToStdWstring()));
  shown->Update();
  StartedHost::Pump(100);
  wxRect rect;
  ASSERT_TRUE(shown->GetFieldRect(0, rect));
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetEventObject(shown);
  motion.SetPosition(rect.GetPosition() + wxPoint(2, rect.height / 2));
  shown->GetEventHandler()->ProcessEvent(motion);
  ASSERT_NE(shown->GetToolTip(), nullptr) << "the shortened text has no tooltip";
  EXPECT_EQ(shown->GetToolTipText().utf8_string(), longText);
  shown->GetParent()->Destroy();
  StartedHost::Pump(50);
}

// Two panes changed at opposite ends of the bar (the clock and the session countdown each
// second): those two are drawn, not the panes between them.
TEST(MainFrame, StatusBarDrawsOnlyTheChangedPanes) {
  DrawnPanesBar* bar = ShownBar();
  wxWindow* frame = bar->GetParent();
  const int first = bar->CommandToIndex(ID_STATUS_MARKET);
  const int last = bar->GetPaneCount() - 2;
  ASSERT_GT(last, first + 3);
  {
    // The watch goes before the frame: it reads the bar's place on every Expose.
    // Test processes share one display: a round in which another window uncovered the bar is
    // run again, and the count is judged in two undisturbed rounds.
    ExposeWatch watch(bar);
    ASSERT_TRUE(watch.Installed());
    int judged = 0;
    for (int round = 0; round < 12 && judged < 2; ++round) {
      SCOPED_TRACE(round);
      StartedHost::Pump(50);
      bar->drawn.clear();
      watch.Reset();
      bar->SetStatusText(wxString::Format("A%d", round), first);
      bar->SetStatusText(wxString::Format("B%d", round), last);
      bar->Update();
      StartedHost::Pump(50);
      EXPECT_EQ(bar->GetStatusText(last), wxString::Format("B%d", round));
      if (watch.Exposures() != 0) continue;
      ++judged;
      std::sort(bar->drawn.begin(), bar->drawn.end());
      bar->drawn.erase(std::unique(bar->drawn.begin(), bar->drawn.end()), bar->drawn.end());
      EXPECT_EQ(bar->drawn, (std::vector<int>{first, last}));
    }
    EXPECT_EQ(judged, 2) << "the bar was uncovered by another window in every round";
  }
  frame->Destroy();
  StartedHost::Pump(50);
}

// A bar narrower than its panes leaves some of them no room: a text written there asks no
// redraw of an empty or inverted area (the toolkit reports an invalid rectangle for it), while
// the panes with room are redrawn.
TEST(MainFrame, APaneWithoutRoomAsksNoRedraw) {
  DrawnPanesBar* bar = ShownBar();
  wxWindow* frame = bar->GetParent();
  frame->SetSize(wxSize(120, 200));
  StartedHost::Pump(100);
  int withoutRoom = 0;
  int withRoom = 0;
  for (int pane = 0; pane < bar->GetFieldsCount(); ++pane) {
    wxRect rect;
    if (!bar->GetFieldRect(pane, rect)) continue;
    const bool room = rect.width > 0 && rect.height > 0;
    (room ? withRoom : withoutRoom) += 1;
    bar->refreshed.clear();
    bar->SetStatusText(wxString::Format("T%d", pane), pane);
    SCOPED_TRACE(pane);
    for (const wxRect& asked : bar->refreshed) {
      EXPECT_GT(asked.width, 0);
      EXPECT_GT(asked.height, 0);
    }
    if (room) {
      EXPECT_FALSE(bar->refreshed.empty());
    }
  }
  EXPECT_GT(withoutRoom, 0) << "every pane had room: the case is not shown";
  EXPECT_GT(withRoom, 0);
  frame->Destroy();
  StartedHost::Pump(50);
}

// A pane's text that narrows by a digit or two (the session counter going from 10 back to 0)
// keeps the pane's width, so that the bar is not laid out again; a wider text widens it, a much
// shorter one narrows it.
TEST(MainFrame, APaneKeepsItsWidthForATextADigitNarrower) {
  DrawnPanesBar* bar = ShownBar();
  wxWindow* frame = bar->GetParent();
  const int session = bar->CommandToIndex(ID_STATUS_RUN_TIME);
  const auto width = [&](const std::wstring& text) {
    bar->SetPaneText(ID_STATUS_RUN_TIME, text);
    return bar->GetStatusWidth(session);
  };
  const int wide = width(L"세션[10]: 23:59:13");
  EXPECT_GE(wide, bar->GetTextExtent(L"세션[10]: 23:59:13").x);
  EXPECT_EQ(width(L"세션[0]: 23:59:20"), wide);
  EXPECT_EQ(width(L"세션[9]: 23:59:11"), wide);
  const int wider = width(L"세션[1000]: 23:59:13");
  EXPECT_GT(wider, wide);
  EXPECT_EQ(width(L"세션[10]: 23:59:13"), wider) << "two digits fewer";
  EXPECT_LT(width(L"세션[0]: 1"), wider);
  frame->Destroy();
  StartedHost::Pump(50);
}

// The modules' pane texts wait for the frame's next tick that paints: a held pane is not drawn
// until then, and then alone. Test processes share one display, so another's window mapped over
// this one makes it repaint what it uncovered: such a round is run again, and the bar's draws
// are judged in the first round nothing disturbed.
TEST(MainFrame, HeldPaneTextsAreDrawnTogetherWhenAsked) {
  DrawnPanesBar* bar = ShownBar();
  wxWindow* frame = bar->GetParent();
  const int session = bar->CommandToIndex(ID_STATUS_RUN_TIME);
  const int progress = bar->CommandToIndex(ID_STATUS_PROGRESS);
  EXPECT_FALSE(bar->SetPaneTextHeld(4242, L"?"));
  // The texts' first forms size their panes (a new width redraws the whole bar).
  bar->SetPaneText(ID_STATUS_RUN_TIME, L"세션[2]: 00:00:02");
  bar->SetPaneText(ID_STATUS_PROGRESS, L"10%");
  bar->Update();
  StartedHost::Pump(50);
  auto drawnOnce = [&] {
    bar->Update();
    StartedHost::Pump(50);
    std::vector<int> drawn = bar->drawn;
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    bar->drawn.clear();
    return drawn;
  };
  const std::vector<int> both{std::min(session, progress), std::max(session, progress)};
  ExposeWatch watch(bar);
  ASSERT_TRUE(watch.Installed());
  std::string failed;
  bool undisturbed = false;
  for (int round = 0; round < 30 && !undisturbed; ++round) {
    drawnOnce();
    watch.Reset();
    const std::wstring text = L"세션[1]: 00:00:0" + std::to_wstring(round + 1);
    EXPECT_TRUE(bar->SetPaneTextHeld(ID_STATUS_RUN_TIME, text));
    EXPECT_TRUE(bar->SetPaneTextHeld(ID_STATUS_PROGRESS, std::to_wstring(20 + round) + L"%"));
    EXPECT_EQ(bar->GetPaneText(ID_STATUS_RUN_TIME), text);
    const std::vector<int> early = drawnOnce();
    bar->DrawHeldPanes();
    const std::vector<int> asked = drawnOnce();
    bar->DrawHeldPanes();
    const std::vector<int> again = drawnOnce();
    undisturbed = watch.Exposures() == 0;
    failed.clear();
    if (!early.empty() || asked != both || !again.empty())
      failed = ::testing::PrintToString(early) + " drawn before asked, " +
               ::testing::PrintToString(asked) + " when asked, " +
               ::testing::PrintToString(again) + " when asked again";
  }
  EXPECT_TRUE(undisturbed) << "every round had the bar uncovered by another window";
  EXPECT_EQ(failed, "");
  frame->Destroy();
  StartedHost::Pump(50);
}

// The frame's tick on the turn of a second turns the status bar's clock and the caption's
// together.
TEST(MainFrame, TheTickOnTheSecondTurnsBothClocks) {
  CMainFrame& frame = Frame();
  StartedHost::Pump(50);
  auto at = [](int second, int ms) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 11;
    t.wHour = 9;
    t.wMinute = 30;
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
  };
  orv::win::FakeClock clock(100000);
  clock.SetLocalTime(at(5, 3));
  orv::win::ScopedClock scoped(clock);
  frame.OnFrameTimerTick();
  CCaptionBar* caption = frame.GetCaptionBar();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetClockField()->GetLabel(), "2026-12-11 09:30:05");
  EXPECT_EQ(frame.GetMainStatusBar()->GetPaneText(ID_STATUS_CLOCK), L"09:30:05");
  clock.SetLocalTime(at(6, 2));
  frame.OnFrameTimerTick();
  EXPECT_EQ(caption->GetClockField()->GetLabel(), "2026-12-11 09:30:06");
  EXPECT_EQ(frame.GetMainStatusBar()->GetPaneText(ID_STATUS_CLOCK), L"09:30:06");
}

// The first screen's texts as the frame lays them out: the caption bar's clock and buttons,
// every status pane, and the ribbon's log-in button after it says "로그아웃", each whole and
// none over another.
TEST(MainFrame, FirstScreenTextsAreWholeAndApart) {
  CMainFrame& frame = Frame();
  StartedHost::Pump(100);

  CCaptionBar* caption = frame.GetCaptionBar();
  ASSERT_NE(caption, nullptr);
  caption->UpdateClock();
  wxGenericStaticText* clock = caption->GetClockField();
  const orv::host::CaptionLayout& layout = caption->GetButtonLayout();
  const wxRect clockRect = clock->GetRect();
  EXPECT_GE(clockRect.width, clock->GetTextExtent(clock->GetLabel()).x);
  const wxSize label = clock->GetTextExtent(wxString(orv::host::CaptionLanguageLabel(1)));
  const RECT& language = layout.buttons[orv::host::kCaptionLanguage];
  EXPECT_GE(language.right - language.left, label.x);
  std::vector<wxRect> taken = {clockRect};
  for (int button = orv::host::kCaptionMinimise; button <= orv::host::kCaptionAbout; ++button) {
    const RECT& r = layout.buttons[button];
    const wxRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    EXPECT_GE(rect.x, 0) << button;
    EXPECT_LE(rect.GetRight(), caption->GetClientSize().x - 1) << button;
    for (const wxRect& other : taken) EXPECT_FALSE(rect.Intersects(other)) << button;
    taken.push_back(rect);
  }

  CMainStatusBar* status = frame.GetMainStatusBar();
  ASSERT_NE(status, nullptr);
  for (int i = 1; i < status->GetFieldsCount(); ++i) {
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(i, field));
    EXPECT_LE(field.GetRight(), status->GetClientSize().x) << i;
    const wxString text = status->GetStatusText(i);
    if (!text.empty()) {
      EXPECT_GE(field.width, status->GetTextExtent(text).x) << text;
    }
  }

  wxRibbonButtonBar* login = frame.GetRibbon()->GetLoginBar();
  ASSERT_NE(login, nullptr);
  frame.GetRibbon()->SetLoginState(true);
  StartedHost::Pump(50);
  const wxRect button = login->GetItemRect(kCmdLoginButton);
  EXPECT_GE(button.width, login->GetTextExtent(wxString(L"로그아웃")).x);
  EXPECT_LE(button.GetRight(), login->GetClientSize().x - 1);
  frame.GetRibbon()->SetLoginState(false);
}

TEST(MainFrame, FourDockingPanesExistWithTheirIdsAndFollowTheMask) {
  CMainFrame& frame = Frame();
  app_run_setting_s& rs = StartedHost::Get().app().RunSettings();
  struct Case {
    int paneId;
    int wndId;
    const char* className;
  };
  const Case cases[] = {{1271, 973, "CWorkspaceWnd"},
                        {1266, 968, "CLogViewWnd"},
                        {1270, 972, "CPropertiesWnd"},
                        {1272, 970, "CMonitoringWnd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paneId);
    wxAuiPaneInfo& info = frame.GetPaneManager().GetPane(std::to_string(c.paneId));
    ASSERT_TRUE(info.IsOk());
    ASSERT_NE(info.window, nullptr);
    EXPECT_EQ(info.window, frame.GetPaneWindow(c.paneId));
    EXPECT_EQ(info.window->GetId(), c.wndId);
    EXPECT_EQ(info.window->GetName(), c.className);
    // The shipped catalogue opens all four panes.
    EXPECT_TRUE(frame.IsPaneOpen(c.paneId));
  }
  EXPECT_EQ(frame.GetPaneManager().GetPane("1271").dock_direction, wxAUI_DOCK_LEFT);
  EXPECT_EQ(frame.GetPaneManager().GetPane("1266").dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(frame.GetPaneManager().GetPane("1270").dock_direction, wxAUI_DOCK_RIGHT);
  EXPECT_EQ(frame.GetPaneManager().GetPane("1272").dock_direction, wxAUI_DOCK_RIGHT);
  EXPECT_GT(frame.GetPaneManager().GetPane("1272").dock_pos,
            frame.GetPaneManager().GetPane("1270").dock_pos);

  // The toggle command closes an open pane and clears its bit, then opens it again.
  rs.dwChangedFlags = 0;
  frame.TogglePane(968);
  EXPECT_FALSE(frame.IsPaneOpen(1266));
  EXPECT_EQ(rs.byPaneMask & 2, 0);
  EXPECT_EQ(rs.dwChangedFlags & 0x10u, 0x10u);
  frame.TogglePane(968);
  EXPECT_TRUE(frame.IsPaneOpen(1266));
  EXPECT_EQ(rs.byPaneMask & 2, 2);

  // Ids outside the four do nothing.
  const uint8_t mask = rs.byPaneMask;
  frame.TogglePane(969);
  EXPECT_EQ(rs.byPaneMask, mask);

  // A show request for a pane whose mask bit is clear leaves it closed.
  rs.byPaneMask = static_cast<uint8_t>(mask & ~8);
  frame.ApplyPaneVisibility(1272, 8);
  EXPECT_FALSE(frame.IsPaneOpen(1272));
  rs.byPaneMask = mask;
  frame.ApplyAllPaneVisibility();
  EXPECT_TRUE(frame.IsPaneOpen(1272));
}

TEST(MainFrame, ClosingAPaneWithItsButtonClearsItsBit) {
  CMainFrame& frame = Frame();
  app_run_setting_s& rs = StartedHost::Get().app().RunSettings();
  rs.byPaneMask = 15;
  rs.dwChangedFlags = 0;
  frame.ApplyAllPaneVisibility();
  wxAuiPaneInfo& info = frame.GetPaneManager().GetPane("1270");
  frame.GetPaneManager().ClosePane(info);
  // ClosePane hides without the close event; the pane's close button sends it.
  wxAuiManagerEvent event(wxEVT_AUI_PANE_CLOSE);
  event.SetManager(&frame.GetPaneManager());
  event.SetPane(&info);
  frame.GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(rs.byPaneMask & 4, 0);
  EXPECT_EQ(rs.dwChangedFlags & 0x10u, 0x10u);
  frame.TogglePane(972);
  EXPECT_TRUE(frame.IsPaneOpen(1270));
  EXPECT_EQ(rs.byPaneMask, 15);
}

TEST(MainFrame, LinesAddedToTheHubAppearInTheLogPane) {
  CMainFrame& frame = Frame();
  CLogHub* hub = frame.GetLogHub();
  CLogViewWnd* pane = frame.GetLogViewWnd();
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(pane, nullptr);
  StartedHost::Pump(250);
  // The start-up line is the first line.
  ASSERT_GE(pane->GetList()->GetItemCount(), 1);
  EXPECT_EQ(pane->GetList()->GetItemText(0, 2), "Program started... Please wait..");

  // Lines from a worker thread reach the list with the frame's next tick (once a second).
  std::thread worker([hub] {
    hub->AddLinesAndWrite(L"주문 전송 1\nsecond line", false, 5, 1, 0, 0, 7, 0, L"Pelomar");
  });
  worker.join();
  EXPECT_TRUE(pane->IsRedrawNeeded());
  PumpUntilLogShown(pane);
  EXPECT_FALSE(pane->IsRedrawNeeded());
  const long count = pane->GetList()->GetItemCount();
  ASSERT_EQ(count, hub->GetViewCount());
  EXPECT_EQ(pane->GetList()->GetItemText(count - 2, 2).utf8_string(), "주문 전송 1");
  EXPECT_EQ(pane->GetList()->GetItemText(count - 2, 1), "5");
  EXPECT_EQ(pane->GetList()->GetItemText(count - 2, 3), "Pelomar");
  EXPECT_EQ(pane->GetList()->GetItemText(count - 1, 2), "second line");

  // The frame's own log lines go to the list the same way.
  EXPECT_EQ(frame.WriteLog(3, 0, L"frame line", L"title", 2, 44), 1);
  PumpUntilLogShown(pane);
  const long after = pane->GetList()->GetItemCount();
  EXPECT_EQ(pane->GetList()->GetItemText(after - 1, 2), "frame line");
  const LogHubEntry* entry = frame.GetLogHubLine(static_cast<int>(after - 1));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->level, 3);
  EXPECT_EQ(entry->flag1, 2);
  EXPECT_EQ(entry->number3, 44);
  EXPECT_FALSE(entry->source.has_value());
  EXPECT_EQ(frame.GetLogHubLine(-1), nullptr);

  // The search box shows only the lines that hold its text, an empty text all of them.
  pane->OnSearch(L"전송");
  EXPECT_EQ(pane->GetList()->GetItemCount(), 1);
  EXPECT_EQ(pane->GetList()->GetItemText(0, 2).utf8_string(), "주문 전송 1");
  pane->OnSearch(L"");
  EXPECT_EQ(pane->GetList()->GetItemCount(), after);
}

// A line is marked by activating it (a double click or Return) and unmarked the same way; the
// mark stays with the line when the search or new lines move it to another row.
TEST(MainFrame, LogLinesAreMarkedAndKeepTheirMarkAsTheyMove) {
  CMainFrame& frame = Frame();
  CLogViewWnd* pane = frame.GetLogViewWnd();
  ASSERT_NE(pane, nullptr);
  frame.WriteLog(3, 0, L"marked line", nullptr, 0, 0);
  frame.WriteLog(3, 0, L"other line", nullptr, 0, 0);
  PumpUntilLogShown(pane);
  CLogListCtrl* list = pane->GetList();
  const long count = list->GetItemCount();
  ASSERT_GE(count, 2);
  const long row = count - 2;
  ASSERT_EQ(list->GetItemText(row, 2), "marked line");
  // Activating the row as the list reports a double click marks it.
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
  activated.SetEventObject(list);
  activated.m_itemIndex = row;
  list->GetEventHandler()->ProcessEvent(activated);
  EXPECT_TRUE(list->IsMarked(row));
  EXPECT_FALSE(list->IsMarked(count - 1));
  EXPECT_NE(list->OnGetItemAttr(row)->GetBackgroundColour(),
            list->OnGetItemAttr(count - 1)->GetBackgroundColour());
  // Filtered, the line is the first row and still marked; a new line leaves it marked.
  pane->OnSearch(L"marked line");
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_TRUE(list->IsMarked(0));
  pane->OnSearch(L"");
  frame.WriteLog(3, 0, L"newer line", nullptr, 0, 0);
  PumpUntilLogShown(pane);
  long now = list->GetItemCount() - 1;
  while (now >= 0 && list->GetItemText(now, 2) != "marked line") --now;
  ASSERT_GE(now, 0);
  EXPECT_TRUE(list->IsMarked(now));
  EXPECT_FALSE(list->IsMarked(list->GetItemCount() - 1));
  // Activated again, it is unmarked; a row without a line is never marked.
  EXPECT_FALSE(list->ToggleMark(now));
  EXPECT_FALSE(list->IsMarked(now));
  EXPECT_FALSE(list->ToggleMark(list->GetItemCount() + 5));
}

// Counts the paints of some windows of the frame, which outlives every test: the handlers go
// when the count does, so that no paint after the test (the frame is shared by the program's
// tests) reaches a count that no longer exists.
class PaintCounter {
 public:
  explicit PaintCounter(std::vector<wxWindow*> windows) : windows_(std::move(windows)) {
    for (wxWindow* window : windows_) window->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
  }
  ~PaintCounter() {
    for (wxWindow* window : windows_) window->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
  }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  int paints = 0;

 private:
  void OnPaint(wxPaintEvent& e) {
    ++paints;
    e.Skip();
  }
  std::vector<wxWindow*> windows_;
};

// Auto-scroll on for one test: the log pane starts without it, and the next test of the shared
// frame finds it so.
class AutoScrollOn {
 public:
  explicit AutoScrollOn(CLogViewWnd* pane) : pane_(pane) { pane_->SetAutoScroll(true); }
  ~AutoScrollOn() { pane_->SetAutoScroll(false); }
  AutoScrollOn(const AutoScrollOn&) = delete;
  AutoScrollOn& operator=(const AutoScrollOn&) = delete;

 private:
  CLogViewWnd* pane_;
};

// The log list redraws itself whole whenever a new line changes its scroll range; its column
// titles are a window of their own that stays as it is, follows the list sideways and sizes the
// list's columns.
TEST(MainFrame, LogPaneTitlesStayPutAsLinesArriveAndFollowTheList) {
  CMainFrame& frame = Frame();
  CLogHub* hub = frame.GetLogHub();
  CLogViewWnd* pane = frame.GetLogViewWnd();
  CLogHeader* titles = pane->GetHeader();
  CLogListCtrl* list = pane->GetList();
  ASSERT_NE(titles, nullptr);
  ASSERT_EQ(titles->GetColumnCount(), 4u);
  const char* names[] = {"시간", "구분", "내용", "모듈"};
  for (unsigned int i = 0; i < 4; ++i) {
    EXPECT_EQ(titles->GetColumn(i).GetTitle().utf8_string(), names[i]);
    EXPECT_EQ(titles->GetColumn(i).GetWidth(), list->GetColumnWidth(static_cast<int>(i)));
  }
  EXPECT_LE(titles->GetRect().GetBottom(), list->GetRect().GetTop());

  PaintCounter titlePaints({titles});
  std::vector<wxWindow*> listWindows;
  for (wxWindow* child : list->GetChildren()) listWindows.push_back(child);
  PaintCounter listPaints(listWindows);
  AutoScrollOn autoScroll(pane);
  // The pane's first paints end before the count starts (a loaded machine may be slow to them).
  for (int settle = 0, before = -1; settle < 20 && titlePaints.paints != before; ++settle) {
    before = titlePaints.paints;
    StartedHost::Pump(300);
  }
  // Another test's window mapped over this one and taken away makes the titles repaint what it
  // uncovered: such a round is run again. The count holds for the first round nothing disturbed.
  ExposeWatch watch(titles);
  ASSERT_TRUE(watch.Installed());
  bool undisturbed = false;
  for (int round = 0; round < 30 && !undisturbed; ++round) {
    titlePaints.paints = listPaints.paints = 0;
    watch.Reset();
    for (int batch = 0; batch < 6; ++batch) {
      hub->AddLinesAndWrite(L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", false, 1, 0, 0, 0, 0, 0, nullptr);
      StartedHost::Pump(300);
    }
    // The lines are shown on the frame's once-a-second tick: the round lasts until they are,
    // so that a window uncovering the titles meanwhile runs the round again too.
    PumpUntilLogShown(pane);
    undisturbed = watch.Exposures() == 0;
  }
  ASSERT_TRUE(undisturbed) << "every round had the titles uncovered by another window";
  EXPECT_GT(listPaints.paints, 0);
  EXPECT_EQ(titlePaints.paints, 0);
  // The list laid its new lines out: it scrolls, and auto-scroll shows the last line.
  const long count = list->GetItemCount();
  ASSERT_EQ(count, hub->GetViewCount());
  EXPECT_GT(list->GetTopItem(), 0);
  EXPECT_GE(list->GetTopItem() + list->GetCountPerPage(), count - 1);
  EXPECT_GE(list->GetScrollRange(wxVERTICAL), count);

  // A title's border dragged sizes the list's column.
  wxHeaderCtrlEvent resized(wxEVT_HEADER_END_RESIZE, titles->GetId());
  resized.SetEventObject(titles);
  resized.SetColumn(2);
  resized.SetWidth(3000);
  titles->GetEventHandler()->ProcessEvent(resized);
  EXPECT_EQ(list->GetColumnWidth(2), 3000);
  EXPECT_EQ(titles->GetColumn(2).GetWidth(), 3000);

  // The list scrolled sideways: the titles move with it.
  StartedHost::Pump(100);
  list->Scroll(10, -1);
  wxScrollWinEvent scrolled(wxEVT_SCROLLWIN_THUMBRELEASE, 10, wxHORIZONTAL);
  scrolled.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(scrolled);
  StartedHost::Pump(100);
  int x = 0, y = 0;
  list->CalcUnscrolledPosition(0, 0, &x, &y);
  EXPECT_GT(x, 0);
  EXPECT_EQ(titles->ScrolledBy(), x);
  list->Scroll(0, -1);
  wxScrollWinEvent back(wxEVT_SCROLLWIN_THUMBRELEASE, 0, wxHORIZONTAL);
  back.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(back);
  StartedHost::Pump(100);
  EXPECT_EQ(titles->ScrolledBy(), 0);
  resized.SetWidth(640);
  titles->GetEventHandler()->ProcessEvent(resized);
}

TEST(MainFrame, LogPaneDeleteAsksAndClearsOnlyOnYes) {
  CMainFrame& frame = Frame();
  CLogViewWnd* pane = frame.GetLogViewWnd();
  frame.WriteLog(0, 0, L"keep me", nullptr, 0, 0);
  StartedHost::Pump(250);
  const long before = pane->GetList()->GetItemCount();
  ASSERT_GT(before, 0);

  orv::win::ScriptMessageBoxes({IDNO});
  pane->OnDelete();
  auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().text, "로그를 삭제할까요?");
  EXPECT_EQ(calls.back().caption, "QUESTION");
  EXPECT_EQ(pane->GetList()->GetItemCount(), before);

  orv::win::ScriptMessageBoxes({IDYES});
  pane->OnDelete();
  EXPECT_EQ(pane->GetList()->GetItemCount(), 0);
  EXPECT_EQ(frame.GetLogHub()->GetLineCount(), 0);
}

TEST(MainFrame, LogPaneSwitchesFlipTheirState) {
  CMainFrame& frame = Frame();
  CLogViewWnd* pane = frame.GetLogViewWnd();
  app_run_setting_s& rs = StartedHost::Get().app().RunSettings();
  EXPECT_FALSE(pane->IsAutoScroll());
  pane->SetAutoScroll(true);
  EXPECT_TRUE(pane->IsAutoScroll());
  pane->SetAutoScroll(false);

  const uint8_t display = rs.byLogDisplayOn;
  pane->OnToggleDisplay();
  EXPECT_EQ(rs.byLogDisplayOn, display != 0 ? 0 : 1);
  pane->OnToggleDisplay();
  EXPECT_EQ(rs.byLogDisplayOn, display);

  EXPECT_EQ(pane->GetOptions(), 15u);
  pane->SetOptionBit16(true);
  pane->SetThreeState(true, true);
  EXPECT_EQ(pane->GetOptions(), (15u & ~3u) | 0x10u | 1u);
  pane->SetThreeState(true, false);
  EXPECT_EQ(pane->GetOptions() & 3u, 2u);
  pane->SetThreeState(false, false);
  EXPECT_EQ(pane->GetOptions() & 3u, 0u);
}

TEST(MainFrame, ThirdPopupStacksAboveTheFirstTwo) {
  CMainFrame& frame = Frame();
  wxWindow* first = frame.ShowPopup(L"첫째", L"one");
  wxWindow* second = frame.ShowPopup(L"둘째", L"two");
  wxWindow* third = frame.ShowPopup(L"셋째", L"three");
  StartedHost::Pump(50);
  const wxRect r1 = first->GetScreenRect();
  const wxRect r2 = second->GetScreenRect();
  const wxRect r3 = third->GetScreenRect();
  EXPECT_EQ(r3.GetSize(), wxSize(CMainFrame::kPopupWidth, CMainFrame::kPopupHeight));
  EXPECT_LE(r3.GetBottom(), std::min(r1.GetTop(), r2.GetTop()));
  const auto open = frame.GetOpenPopups();
  for (size_t i = 0; i < open.size(); ++i) {
    for (size_t j = i + 1; j < open.size(); ++j) {
      EXPECT_FALSE(open[i]->GetScreenRect().Intersects(open[j]->GetScreenRect()))
          << i << " overlaps " << j;
    }
  }
  EXPECT_NE(std::find(open.begin(), open.end(), third), open.end());
}

// A popup shows the program's own notice picture (res/noti_popup_icon) left of its title.
TEST(MainFrame, APopupShowsTheNoticePicture) {
  wxWindow* popup = Frame().ShowPopup(L"알림", L"text");
  StartedHost::Pump(50);
  wxStaticBitmap* picture = nullptr;
  for (wxWindow* panel : popup->GetChildren())
    for (wxWindow* child : panel->GetChildren())
      if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) picture = bitmap;
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsShown());
  EXPECT_TRUE(picture->GetBitmap().IsOk());
  EXPECT_LE(picture->GetScreenRect().GetRight(), popup->GetScreenRect().GetLeft() + 40);
}

// A notice longer than the popup's two lines keeps the popup's width and grows down until its
// last word shows; its body is in the notice colour; its close button hides it; its keep button
// lets it outlive its time-out; its other button brings the main window back.
TEST(MainFrame, ALongNoticeGrowsToItsLastWordAndItsButtonsAct) {
  CMainFrame& frame = Frame();
  const std::wstring body =
      L"자동 매매 설정이 변경되었습니다. 보유 종목 전체에 새 매도 조건이 적용되며, 장 마감 "
      L"전 청산 매도 설정도 함께 바뀌었습니다. 지금 자동 매매 상태는 중지";
  wxWindow* popup = frame.ShowPopup(L"자동 매매", body);
  StartedHost::Pump(100);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetSize().x, CMainFrame::kPopupWidth);
  EXPECT_GT(popup->GetSize().y, CMainFrame::kPopupHeight);
  // The body: the static text that holds the notice's own text (its lines broken only where
  // it is drawn).
  wxWindow* text = nullptr;
  std::vector<wxBitmapButton*> buttons;
  for (wxWindow* panel : popup->GetChildren())
    for (wxWindow* child : panel->GetChildren()) {
      if (child->IsKindOf(wxClassInfo::FindClass("wxStaticText")) && child->GetLabel() == body)
        text = child;
      if (auto* button = dynamic_cast<wxBitmapButton*>(child)) buttons.push_back(button);
    }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetForegroundColour(), wxColour(0x00, 0x3D, 0xB2));
  // Every line of the body lies inside the window, none cut at its right or bottom edge.
  const wxRect inside = popup->GetScreenRect();
  EXPECT_TRUE(inside.Contains(text->GetScreenRect()))
      << text->GetScreenRect().GetBottom() << " " << inside.GetBottom();
  ASSERT_EQ(buttons.size(), 3u);  // close, keep, show the window
  // The popups stay apart though this one is taller than the others.
  for (wxWindow* other : frame.GetOpenPopups())
    if (other != popup) {
      EXPECT_FALSE(other->GetScreenRect().Intersects(inside));
    }

  auto press = [](wxBitmapButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  };
  wxBitmapButton* close = nullptr;
  wxBitmapButton* keep = nullptr;
  wxBitmapButton* show = nullptr;
  for (wxBitmapButton* button : buttons) {
    const wxString tip = button->GetToolTipText();
    if (tip == wxString::FromUTF8("닫기"))
      close = button;
    else if (tip.StartsWith(wxString::FromUTF8("알림 고정")))
      keep = button;
    else if (tip == wxString::FromUTF8("창 보이기"))
      show = button;
  }
  ASSERT_TRUE(close && keep && show);
  // Kept: still shown well after the show time.
  press(keep);
  StartedHost::Pump(CMainFrame::kPopupShowMs + 500);
  EXPECT_TRUE(popup->IsShown());
  press(close);
  StartedHost::Pump(50);
  EXPECT_FALSE(popup->IsShown());

  wxWindow* second = frame.ShowPopup(L"알림", L"짧은 알림");
  StartedHost::Pump(50);
  EXPECT_EQ(second->GetSize(), wxSize(CMainFrame::kPopupWidth, CMainFrame::kPopupHeight));
  frame.Iconize(true);
  StartedHost::Pump(100);
  for (wxWindow* panel : second->GetChildren())
    for (wxWindow* child : panel->GetChildren())
      if (auto* button = dynamic_cast<wxBitmapButton*>(child);
          button && button->GetToolTipText() == wxString::FromUTF8("창 보이기"))
        press(button);
  StartedHost::Pump(200);
  EXPECT_FALSE(frame.IsIconized());
  EXPECT_FALSE(second->IsShown());
}

// The settings tab's "상태 표시줄" check hides the status bar and shows it again; the check
// follows.
TEST(MainFrame, TheStatusBarCheckHidesAndShowsTheStatusBar) {
  CMainFrame& frame = Frame();
  ASSERT_NE(frame.GetMainStatusBar(), nullptr);
  ASSERT_TRUE(frame.GetMainStatusBar()->IsShown());
  const int clientHeight = frame.GetClientSize().y;
  bool enabled = false, checked = false;
  ASSERT_TRUE(frame.GetCommandState(kCmdStatusBarCheck, &enabled, &checked));
  EXPECT_TRUE(checked);
  frame.RunCommand(kCmdStatusBarCheck);
  StartedHost::Pump(100);
  EXPECT_FALSE(frame.GetMainStatusBar()->IsShown());
  EXPECT_GT(frame.GetClientSize().y, clientHeight);  // the module view takes its place
  ASSERT_TRUE(frame.GetCommandState(kCmdStatusBarCheck, &enabled, &checked));
  EXPECT_FALSE(checked);
  frame.RunCommand(kCmdStatusBarCheck);
  StartedHost::Pump(100);
  EXPECT_TRUE(frame.GetMainStatusBar()->IsShown());
  EXPECT_EQ(frame.GetClientSize().y, clientHeight);
}

// A new title (log-in, log-out) is drawn by the caption bar at once.
TEST(MainFrame, TheCaptionBarRepaintsANewTitle) {
  CMainFrame& frame = Frame();
  CCaptionBar* caption = frame.GetCaptionBar();
  ASSERT_NE(caption, nullptr);
  const wxString before = frame.GetTitle();
  for (const char* title : {"Orvella - 사용자(7) 로그인", "Orvella - Not Logined"}) {
    frame.SetTitle(wxString::FromUTF8(title));
    for (int waited = 0; waited < 2000 && caption->GetPaintedTitle() != frame.GetTitle();
         waited += 50)
      StartedHost::Pump(50);
    EXPECT_EQ(caption->GetPaintedTitle().utf8_string(), title);
  }
  frame.SetTitle(before);
}

TEST(MainFrame, WaitPopupShowsAndHides) {
  CMainFrame& frame = Frame();
  EXPECT_EQ(frame.ShowWaitPopup(L"잠시만 기다려 주세요", L""), 1);
  EXPECT_TRUE(frame.IsWaitPopupShown());
  EXPECT_EQ(frame.HideWaitPopup(), 1);
  EXPECT_FALSE(frame.IsWaitPopupShown());
}

TEST(MainFrame, ModuleCreatedCallbackReportsProgressOnTheSplash) {
  CMainFrame& frame = Frame();
  CSplashScreenEx* splash = frame.GetSplash();
  ASSERT_NE(splash, nullptr) << "the shipped catalogue asks for the splash";
  EXPECT_EQ(splash->GetName(), CSplashScreenEx::kWindowName);
  // The main view's start-up loop adds its "Loading ..." lines after this one.
  EXPECT_EQ(splash->GetText().rfind(L"Initialize Views...(Please wait)\r\n", 0), 0u);
  struct Case {
    uint32_t no, count, ms;
    const char* detail;
    int error;
    const wchar_t* line;
  };
  const Case cases[] = {
      {1, 1, 12, nullptr, 0, L" > Module 1/1 Loaded(12ms)\r\n"},
      {2, 3, 999, "view", 0, L" > Module 2/3(999ms):view\r\n"},
      {1, 1, 1500, nullptr, 0, L" > Module 1/1 Loaded(1.5s)\r\n"},
      {1, 2, 2345, "slow", 0, L" > Module 1/2(2.3s):slow\r\n"},
      {1, 1, 5, nullptr, -4, L" > Module 1/1(Err:-4)\r\n"},
      {1, 1, 5, "no view", 7, L" > Module 1/1(Err:7/no view)\r\n"},
  };
  const SharedWnds_s& block = *frame.GetSharedWnds();
  for (const Case& c : cases) {
    splash->SetText(L"");
    EXPECT_EQ(block.pfnModuleCreated(block.pCallbackCtx, 0, c.no, c.count, nullptr, -1, 0, c.detail,
                                     const_cast<wchar_t*>(block.szText), c.ms, c.error),
              0);
    EXPECT_EQ(splash->GetText(), c.line);
  }
}

TEST(MainFrame, LogNotifyFromModulesReachesTheLogAndPopups) {
  CMainFrame& frame = Frame();
  const SharedWnds_s& block = *frame.GetSharedWnds();
  const size_t popupsBefore = frame.GetOpenPopups().size();
  block.pfnNotify(block.pCallbackCtx, HOST_NOTIFY_CLASS_LOG, 0, 22, 0, 0, L"알림", L"매도 완료",
                  nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0);
  CLogHub* hub = frame.GetLogHub();
  const LogHubEntry* last = hub->GetLine(hub->GetViewCount() - 1, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, L"매도 완료");
  EXPECT_EQ(last->level, -1);
  EXPECT_EQ(frame.GetOpenPopups().size(), popupsBefore + 1);
}

}  // namespace

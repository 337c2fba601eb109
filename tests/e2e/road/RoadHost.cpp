#include "tests/e2e/road/RoadHost.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/image.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/app/VarqoMainApp.h"
#include "host/catalogue/CatalogueAccess.h"
#include "host/dialogs/LoginDlg.h"
#include "host/frame/CaptionBar.h"
#include "host/frame/FrameCommandState.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/win/MessageBox.h"
#include "sandbox/SandboxMarket.h"
#include "tests/e2e/road/FileDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadDisplay.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/StoredSetup.h"
#include "tests/probe/ProbeHarness.h"

namespace fs = std::filesystem;

namespace orv::test {
namespace {

// The ribbon's log-in button (log-in when signed out).
constexpr int kLoginCommand = 1283;

bool IsTopLevel(wxWindow* window) {
  return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) !=
         wxTopLevelWindows.end();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Toolkit complaints that are not the program's: the print preview frame's own tool bar
// squeezes its buttons while it opens, and a grid scrolled sideways moves the hidden cell
// editors it keeps inside its scrolled window.
bool KnownToolkitWarning(const std::string& line) {
  static const char* const kKnown[] = {
      ("gtk_widget_set_allocation: assertion '_gtk_widget_get_visible (widget) || "
       "_gtk_widget_is_toplevel (widget)' failed"),
      "Negative content height -1 (allocation 9",
      // The file chooser stores its own settings through a session bus the road's screen
      // does not have.
      "failed to commit changes to dconf",
  };
  for (const char* known : kKnown)
    if (line.find(known) != std::string::npos) return true;
  return false;
}

}  // namespace

int RoadSlowdown() {
#ifdef ORV_ROAD_SLOWDOWN
  return ORV_ROAD_SLOWDOWN;
#else
  return 1;
#endif
}

void PumpEvents(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
}

bool SaveScreen(const std::string& path) {
  const std::string command = "import -display '" + RoadDisplayName() + "' -window root '" + path +
                              "' 2>/dev/null";
  return !RoadDisplayName().empty() && std::system(command.c_str()) == 0;
}

void RoadScreenshot(const char* suffix, int settleMs) {
  const char* shot = std::getenv("ORV_ROAD_SCREENSHOT");
  if (!shot) return;
  PumpEvents(settleMs);
  std::string path = shot;
  path.insert(path.size() > 4 ? path.size() - 4 : path.size(), suffix);
  EXPECT_TRUE(SaveScreen(path)) << "no screenshot " << path;
}

RoadHost::RoadHost(RoadPaths paths)
    : dayClock_(WallClockZone::InForce()
                    ? nullptr
                    : std::make_unique<WallClockZone>(kRoadDayHour, kRoadDayMinute)),
      paths_(std::move(paths)) {
  // The road's own screen and window manager come up before the toolkit opens the display.
  StartRoadDisplay(paths_.screenWidth, paths_.screenHeight, &displayError_);
  CollectToolkitWarnings();
  EnsureWxApp();
  static bool once = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)once;
  std::string templ = (fs::temp_directory_path() / "orv-road-XXXXXX").string();
  root_ = std::string(mkdtemp(templ.data())) + "/";
  program_ = root_ + "prog/";
  fileDialogs_ = std::make_unique<windows::FileDialogWatch>();
}

RoadHost::~RoadHost() {
  win::SetMessageBoxObserver(nullptr);
  // The toolkit complained about the program's windows (a negative size, a cut allocation).
  for (const std::string& warning : ToolkitWarnings())
    if (!KnownToolkitWarning(warning)) ADD_FAILURE() << warning;
  if (started_) {
    if (windows_.frame != nullptr && IsTopLevel(windows_.frame)) {
      windows_.frame->CommandState().exited = true;
      windows_.frame->Destroy();
      PumpEvents(50);
    }
    app_->ExitInstance();
  }
  win::StopScriptingMessageBoxes();
  if (sandbox_) sandbox_->Stop();
  std::error_code ec;
  // ORV_ROAD_KEEP keeps every run's folders, for a look at its logs.
  if (keep_ || std::getenv("ORV_ROAD_KEEP") != nullptr)
    std::fprintf(stderr, "the run's folders are kept in %s\n", root_.c_str());
  else
    fs::remove_all(root_, ec);
}

bool RoadHost::Prepare(const std::string& script, std::string* error) {
  if (!displayError_.empty()) {
    *error = displayError_;
    return false;
  }
  for (const char* sub : {"home", "config", "data", "docs"}) fs::create_directories(root_ + sub);
  setenv("HOME", (root_ + "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (root_ + "docs").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);

  SandboxOptions options;
  // The market ticks after every answered price inquiry, so the script's lines follow the
  // program's quote passes whatever their timing.
  options.tickMs = 0;
  options.lsHoldings = paths_.broker == "ls";
  if (!ParseSandboxScript(script, SandboxStocks(), &options.script, error)) return false;
  sandbox_ = std::make_unique<Sandbox>(options);
  sandbox_->OnServed([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(servedMutex_);
    served_.emplace_back(Clock::now(), line);
  });
  return sandbox_->Start(error) && StageProgramFolder(error);
}

bool RoadHost::StartHost(std::string* error) {
  // The program's boxes are real windows, as the program's own start installs them.
  win::StopScriptingMessageBoxes();
  ui::InstallMessageBoxPresenter();
  win::SetMessageBoxObserver([this](const win::MessageBoxCall& call) {
    std::lock_guard<std::mutex> lock(boxesMutex_);
    boxes_.push_back(call);
  });
  app_ = std::make_unique<CVarqoMainApp>(program_ + "orvella");
  app_->SetCatalogueAccess(host::MakeCatalogueAccess());
  const char* argv[] = {"orvella"};
  if (!app_->InitInstance(1, argv)) {
    *error = "the host did not initialise";
    return false;
  }
  started_ = true;
  if (!RunWindowSteps(*app_, windows_)) {
    *error = "the host made no main window";
    return false;
  }
  // The window manager maps the window in its own time; a user's first step waits for it. An
  // application that asks for the log-in at start has its log-in dialog in front of it.
  auto inFront = [this] {
    if (hands::Reachable(windows_.frame)) return true;
    CLoginDlg* login = windows_.frame->UserServices().GetLoginDlg();
    return windows_.frame->IsShownOnScreen() && login != nullptr && login->IsDialogShown() &&
           hands::Reachable(login->GetDlgItem(CLoginDlg::IDC_ID));
  };
  if (!WaitFor(inFront, std::chrono::seconds(20))) {
    *error = "the main window never came on screen";
    return false;
  }
  return true;
}

bool RoadHost::StageProgramFolder(std::string* error) {
  std::error_code ec;
  fs::create_directories(program_ + "Settings", ec);
  fs::create_directories(program_ + "res", ec);
  fs::copy_file(paths_.binaryDir + "/bin/Pelomar.so", program_ + "Pelomar.so", ec);
  if (ec) {
    *error = "no plug-in to stage: " + ec.message();
    return false;
  }
  fs::copy(paths_.sourceDir + "/res", program_ + "res", fs::copy_options::recursive, ec);
  for (const auto& seed : fs::directory_iterator(paths_.binaryDir + "/seed", ec))
    fs::copy_file(seed.path(), program_ + "Settings/" + seed.path().filename().string(), ec);
  const std::string ca = program_ + "Settings/cacert.pem";
  const std::string state = root_ + "sandbox.state";
  if (!sandbox_->Ca().WriteCertificate(ca) ||
      !WriteFileAtomically(state, sandbox_->StateText(ca))) {
    *error = "the sandbox's CA or state could not be written";
    return false;
  }
  const std::string stage = "'" + paths_.sourceDir + "/scripts/sandbox-stage' '" + program_ +
                            "' '" + root_ + "config' '" + state + "' '" + paths_.broker + "'" +
                            (paths_.brokerPrimary ? " primary" : "") + " >/dev/null";
  if (std::system(stage.c_str()) != 0) {
    *error = "scripts/sandbox-stage failed";
    return false;
  }
  return true;
}

namespace {

// The ribbon's own hit test of its page tabs, which it keeps to itself.
struct RibbonTabs : wxRibbonBar {
  static int PageAt(wxRibbonBar* bar, const wxPoint& point) {
    auto hitTest = &RibbonTabs::HitTestTabs;
    int index = -1;
    return (bar->*hitTest)(point, &index) != nullptr ? index : -1;
  }
};

// The screen point of a ribbon button, with its page brought up by a click on the page's tab
// when another page shows; false when the ribbon has no such button.
bool RibbonButtonPoint(RoadHost& road, wxWindow* top, int command, wxPoint* point) {
  auto* ribbon = windows::FindFirst<wxRibbonBar>(top);
  if (!ribbon) return false;
  for (size_t n = 0; n < ribbon->GetPageCount(); ++n) {
    wxRibbonPage* page = ribbon->GetPage(n);
    wxRibbonButtonBar* bar = windows::FindFirst<wxRibbonButtonBar>(
        page, [command](wxRibbonButtonBar* b) { return b->GetItemById(command) != nullptr; });
    if (!bar) continue;
    if (ribbon->GetActivePage() != static_cast<int>(n)) {
      // The page's tab is in the bar's tab row, found by the bar's own hit test.
      const wxSize size = ribbon->GetClientSize();
      bool clicked = false;
      for (int y = 2; y < 40 && !clicked; y += 3)
        for (int x = 2; x < size.x && !clicked; x += 4) {
          if (RibbonTabs::PageAt(ribbon, wxPoint(x, y)) == static_cast<int>(n)) {
            hands::ClickAt(ribbon, wxPoint(x + 4, y + 2));
            clicked = true;
          }
        }
      if (!clicked ||
          !road.Until("the ribbon page with command " + std::to_string(command),
                      [&] { return ribbon->GetActivePage() == static_cast<int>(n); }))
        return false;
    }
    const wxRect rect = bar->GetItemRect(command);
    *point = bar->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    return true;
  }
  return false;
}

}  // namespace

bool RoadHost::ClickRibbonButton(int command) {
  wxPoint point;
  if (!RibbonButtonPoint(*this, windows_.frame, command, &point)) return false;
  hands::Click(point);
  return true;
}

int RoadHost::LogIn(std::wstring* error, int broker, const char* userId) {
  CLoginDlg* dlg = OpenFilledLogInDialog(broker, userId);
  if (dlg == nullptr) return 0;
  // An error line left from an earlier attempt is not this attempt's answer.
  const std::wstring earlierError = dlg->GetErrorText();
  hands::ClickWindow(dlg->GetDlgItem(CLoginDlg::IDC_LOGIN));
  // The log-in runs when the click arrives; the dialog hides when it succeeds and shows its
  // error line when it fails.
  int answer = 0;
  WaitFor(
      [&] {
        const std::wstring shown = dlg->GetErrorText();
        if (windows_.frame->UserServices().IsLoggedIn() && !dlg->IsDialogShown())
          answer = 1;
        else if (!shown.empty() && shown != earlierError)
          answer = -1;
        return answer != 0;
      },
      std::chrono::seconds(30));
  if (error) *error = dlg->GetErrorText();
  return answer;
}

CLoginDlg* RoadHost::OpenFilledLogInDialog(int broker, const char* userId) {
  CLoginDlg* dlg = nullptr;
  auto dialogShown = [&] {
    dlg = windows_.frame->UserServices().GetLoginDlg();
    return dlg != nullptr && dlg->IsDialogShown() &&
           hands::Reachable(dlg->GetDlgItem(CLoginDlg::IDC_ID));
  };
  // Right after start the window may still be moving into its place and the ribbon laying
  // itself out: a click that found the button before it settled is given again where the
  // button now is.
  for (int attempt = 0; attempt < 3 && !dialogShown(); ++attempt) {
    wxPoint button;
    if (!RibbonButtonPoint(*this, windows_.frame, kLoginCommand, &button)) {
      ADD_FAILURE() << "the ribbon has no log-in button";
      return nullptr;
    }
    hands::Click(button);
    WaitFor(dialogShown, std::chrono::seconds(5));
  }
  if (!Until("the log-in dialog", dialogShown)) return nullptr;
  // The dialog's broker is the staged one; a road that logs in another broker's account picks
  // it through the module's set-up, as the host's log-in request does.
  if (broker > 0) dlg->SetAgencyIndex(broker);
  const std::pair<int, const char*> fields[] = {
      {CLoginDlg::IDC_ID, userId ? userId : SandboxAccount::kUserId},
      {CLoginDlg::IDC_PWD, SandboxAccount::kAppKey},
      {CLoginDlg::IDC_PWD2, SandboxAccount::kAppSecret}};
  for (const auto& [id, text] : fields) {
    wxWindow* field = dlg->GetDlgItem(id);
    if (id == CLoginDlg::IDC_PWD2 && !hands::Reachable(field)) continue;
    if (!hands::TypeInto(field, wxString::FromUTF8(text))) {
      Until("the log-in field " + std::to_string(id) + " to take \"" + text + "\"",
            [] { return false; }, std::chrono::seconds(0));
      return nullptr;
    }
  }
  return dlg;
}

bool RoadHost::WaitFor(const std::function<bool()>& done, Clock::duration bound) {
  const auto until = Clock::now() + bound * RoadSlowdown();
  const size_t depth = waits_.size();
  waits_.push_back(until);
  // Fires from within whatever loop the toolkit runs; it acts only for the innermost wait and
  // only once the pumping has gone past the bound by the grace: a pump of 50 ms that has not
  // come back by then is held by a modal loop the road started and did not end.
  const auto kGrace = std::chrono::seconds(5) * RoadSlowdown();
  bool reported = false;
  wxTimer watchdog;
  watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (waits_.size() != depth + 1 || Clock::now() < until + kGrace) return;
    if (!reported) {
      reported = true;
      const std::string shot = root_ + "held-in-modal-" + std::to_string(++shots_) + ".png";
      KeepFolders();
      ADD_FAILURE() << "the window thread was still held in a modal window "
                    << std::chrono::duration_cast<std::chrono::seconds>(kGrace).count()
                    << " s after the wait for "
                    << (waitingFor_.empty() ? std::string("a condition") : waitingFor_)
                    << " ran out; the road closes it (" << DescribeModalWindows()
                    << "). The screen then: "
                    << (SaveScreen(shot) ? shot : std::string("(no screenshot)"));
    }
    CloseModalWindows();
  });
  watchdog.Start(1000);
  bool met = false;
  while (Clock::now() < until && !(met = done())) PumpEvents(50);
  watchdog.Stop();
  waits_.pop_back();
  // What the road closed did not come about by itself.
  return !reported && (met || done());
}

std::string RoadHost::DescribeModalWindows() const {
  std::string open;
  const auto add = [&open](const std::string& what) { open += (open.empty() ? "" : ", ") + what; };
  if (hands::PopupMenuOpen()) add("a popup menu");
  for (const win::MessageBoxCall& box : Boxes())
    if (hands::TitledWindowShown(box.caption))
      add("the box \"" + box.caption + "\" saying \"" + box.text + "\"" +
          (hands::TitledWindowFocused(box.caption) ? "" : " without the keyboard"));
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal()) add("the modal dialog \"" + dialog->GetTitle().utf8_string() + "\"");
  }
  if (wxFileDialog* file = fileDialogs_->Open()) {
    const std::string title = windows::detail::ChooserTitle(file->GetHandle());
    add("the file dialog \"" + title + "\"" +
        (!hands::TitledWindowShown(title)     ? " not mapped"
         : hands::TitledWindowFocused(title) ? ""
                                             : " without the keyboard"));
  }
  return open.empty() ? "no modal window found" : "open: " + open;
}

void RoadHost::CloseModalWindows() {
  // One window a call, the innermost first: a popup menu, a message box, a modal dialog.
  if (hands::PopupMenuOpen()) {
    hands::Key("Escape");
    return;
  }
  for (const win::MessageBoxCall& box : Boxes()) {
    if (!hands::TitledWindowShown(box.caption)) continue;
    hands::ClickTitledWindow(box.caption);
    hands::Key("Escape");
    return;
  }
  // A file dialog is opened from the program's windows: it is the innermost of them.
  if (wxFileDialog* file = fileDialogs_->Open()) {
    file->EndModal(wxID_CANCEL);
    return;
  }
  for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
    auto* dialog = dynamic_cast<wxDialog*>(*it);
    if (dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      return;
    }
  }
}

bool RoadHost::Until(const std::string& what, const std::function<bool()>& done,
                     Clock::duration bound) {
  const std::string outer = std::move(waitingFor_);
  waitingFor_ = what;
  const bool met = WaitFor(done, bound);
  waitingFor_ = outer;
  if (met) return true;
  const std::string shot = root_ + "failed-step-" + std::to_string(++shots_) + ".png";
  KeepFolders();
  ADD_FAILURE() << "waited in vain for " << what << "; the screen then: "
                << (SaveScreen(shot) ? shot : std::string("(no screenshot)"));
  return false;
}

std::vector<win::MessageBoxCall> RoadHost::Boxes() const {
  std::lock_guard<std::mutex> lock(boxesMutex_);
  return boxes_;
}

bool RoadHost::CloseWithYes(Clock::duration bound, const std::string& declined) {
  CMainFrame* frame = windows_.frame;
  if (frame == nullptr) return true;
  CCaptionBar* bar = frame->GetCaptionBar();
  if (bar == nullptr || !hands::Reachable(bar)) {
    ADD_FAILURE() << "no caption bar to close the main window from";
    return false;
  }
  const RECT close = bar->GetButtonLayout().buttons[orv::host::kCaptionClose];
  hands::Responder answer;
  answer.AnswerBox("QUESTION", "Return");
  if (!declined.empty()) {
    // The further question is the last box asked, with the keyboard.
    answer.Then(
        "answer no to the box saying \"" + declined + "\"",
        [this, declined, focused = hands::FocusedElseClicked("QUESTION")] {
          const std::vector<win::MessageBoxCall> boxes = Boxes();
          return !boxes.empty() && boxes.back().text.find(declined) != std::string::npos &&
                 focused();
        },
        [] { hands::AnswerFocusedBox("n", hands::kAlt); });
  }
  hands::ClickAt(bar, wxPoint((close.left + close.right) / 2, (close.top + close.bottom) / 2));
  if (!WaitFor([frame] { return !IsTopLevel(frame); }, bound)) return false;
  windows_.frame = nullptr;
  return true;
}

bool RoadHost::Restart(std::string* error) {
  if (started_) {
    app_->ExitInstance();
    PumpEvents(50);
    started_ = false;
  }
  windows_ = HostWindows{};
  app_.reset();
  return StartHost(error);
}

std::vector<RecordedRequest> RoadHost::BrokerRequests(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (RecordedRequest& r : sandbox_->Broker().Http().Requests())
    if (r.path == path) out.push_back(std::move(r));
  return out;
}

std::vector<RecordedRequest> RoadHost::HangukRequests(const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (RecordedRequest& r : sandbox_->Hanguk().Http().Requests())
    if (r.path == path) out.push_back(std::move(r));
  return out;
}

std::vector<RecordedRequest> RoadHost::KiwoomRequests(const std::string& apiId,
                                                      const std::string& path) const {
  std::vector<RecordedRequest> out;
  for (RecordedRequest& r : sandbox_->Kiwoom().Http().Requests()) {
    if (apiId.empty() ? r.path == path : r.Header("api-id") == apiId) out.push_back(std::move(r));
  }
  return out;
}

std::vector<RecordedRequest> RoadHost::WebRequests(const std::string& pathPart) const {
  std::vector<RecordedRequest> out;
  for (RecordedRequest& r : sandbox_->Web().Http().Requests())
    if (r.path.find(pathPart) != std::string::npos) out.push_back(std::move(r));
  return out;
}

std::vector<RoadHost::Clock::time_point> RoadHost::ServedTimes(const std::string& text) const {
  std::lock_guard<std::mutex> lock(servedMutex_);
  std::vector<Clock::time_point> times;
  for (const auto& entry : served_)
    if (entry.second.find(text) != std::string::npos) times.push_back(entry.first);
  return times;
}

std::string RoadHost::FilesEndingWith(const std::string& suffix) const {
  std::string all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      all += ReadAll(it->path());
  }
  return all;
}

std::vector<std::vector<DbTickerRow>> ListedTickerPages(int listed, size_t pageRows) {
  std::vector<std::vector<DbTickerRow>> pages(1);
  int count = 0;
  auto add = [&](DbTickerRow row) {
    if (pages.back().size() == pageRows) pages.emplace_back();
    pages.back().push_back(std::move(row));
    ++count;
  };
  for (const SandboxStock& stock : SandboxStocks())
    add({"A" + stock.code, stock.stdCode, stock.marketClass, stock.name});
  const int numbered = listed - count;
  for (int i = 0; i < numbered; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "9%05d", i);
    add({std::string("A") + code, std::string("KR7") + code + "000", i % 2 ? "1" : "4",
         "종목" + std::to_string(i)});
  }
  return pages;
}

}  // namespace orv::test

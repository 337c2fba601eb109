#pragma once
// The main road's stage: the sandbox (DB broker and web server on loopback) with a price
// script, a program folder laid out as scripts/stage does and pointed at the sandbox by
// scripts/sandbox-stage, fresh home, config, data and documents folders, and the real host
// started in this process from that folder, its module row naming the real Pelomar.so.
// Needs a display and the wx application (orv::test::EnsureWxApp).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/frame/MainWindowSteps.h"
#include "platform/win/MessageBox.h"
#include "sandbox/Sandbox.h"
#include "tests/peers/HttpPeer.h"

class CVarqoMainApp;
class CMainFrame;
class CLoginDlg;

namespace orv::test {
namespace windows {
class FileDialogWatch;
}
class WallClockZone;

// Where the built program and the source tree are (the caller's ORV_BINARY_DIR and
// ORV_SOURCE_DIR).
struct RoadPaths {
  std::string binaryDir;
  std::string sourceDir;
  // The sandbox staging (scripts/sandbox-stage): "db", or "kiwoom", "ls" or "hanguk" for a
  // second domestic slot with that broker's account, the data broker ("ls" also puts the opening
  // holdings in the LS account and leaves the DB account empty); "bithumb" or "upbit" for the
  // first coin slot with the sandbox's coin account at that exchange.
  std::string broker = "db";
  // "kiwoom", "ls" or "hanguk" only: that account is the first domestic slot (the primary account
  // the log-in dialog signs in) and the DB account the second.
  bool brokerPrimary = false;
  // The size of the road's own screen.
  int screenWidth = 1600;
  int screenHeight = 1000;
};

class RoadHost {
 public:
  using Clock = std::chrono::steady_clock;

  // The road runs at kRoadDayHour:kRoadDayMinute local time (StoredSetup.h) unless it fixed
  // its wall clock before (WallClockZone), so that it passes at any hour of the machine.
  explicit RoadHost(RoadPaths paths);
  // Closes what is still open, stops the sandbox and removes the folders (kept when asked).
  ~RoadHost();
  RoadHost(const RoadHost&) = delete;
  RoadHost& operator=(const RoadHost&) = delete;

  // Starts the sandbox with the price script (ParseSandboxScript text; the market ticks after
  // every answered price inquiry), stages the program folder and starts the host. False, with
  // the reason in `error`, when a step fails.
  bool Start(const std::string& script, std::string* error) {
    return Prepare(script, error) && StartHost(error);
  }
  // Start's two halves: the sandbox and the program folder, then the host alone.
  bool Prepare(const std::string& script, std::string* error);
  bool StartHost(std::string* error);
  // The user clicks the ribbon's log-in button (1283), types the sandbox member's id, key and
  // secret into the dialog's fields and clicks its log-in button: 1 when signed in, -1 when
  // the dialog stayed open with an error (its text goes to `error`), 0 when no dialog opened.
  // With `broker` above 0 the dialog logs in with that broker's account instead of the staged
  // one (the Kiwoom account: 1); with `userId` the dialog gets that id instead of the member's.
  int LogIn(std::wstring* error, int broker = 0, const char* userId = nullptr);
  // LogIn's first half: the dialog opened from the ribbon with its fields typed, before its
  // log-in button is clicked; null when no dialog opened or a field did not take its text.
  CLoginDlg* OpenFilledLogInDialog(int broker = 0, const char* userId = nullptr);
  // The user clicks the ribbon's button of `command`, bringing up its page first; false when
  // the ribbon has no such button.
  bool ClickRibbonButton(int command);
  // Pumps the host's events until done() holds or `bound` (times RoadSlowdown()) runs out;
  // done()'s last answer.
  // A click or key that opens a modal window (a dialog, a message box, a popup menu) runs its
  // loop inside this pumping, where the bound is not looked at: when the window thread is
  // still held in such a loop a few seconds past the bound, the wait fails the test with the
  // screen saved and closes those windows (Escape, the dialog's Cancel), so that a road whose
  // step missed never hangs in an open dialog.
  bool WaitFor(const std::function<bool()>& done, Clock::duration bound);
  // WaitFor for a named step: when it does not come, the screen is saved and the test fails
  // with the step's name and the screenshot's path.
  bool Until(const std::string& what, const std::function<bool()>& done,
             Clock::duration bound = std::chrono::seconds(20));
  // The user clicks the caption bar's close button and answers yes to the question; true when
  // the window is gone within `bound`. With `declined`, a further question whose text holds it
  // (the close's offer to save client rows not saved yet) is answered no.
  bool CloseWithYes(Clock::duration bound, const std::string& declined = "");
  // The message boxes the program asked, in order, whoever answered them.
  std::vector<win::MessageBoxCall> Boxes() const;
  // After CloseWithYes: the host ends and starts again from the same program folder.
  bool Restart(std::string* error);

  CVarqoMainApp& App() { return *app_; }
  CMainFrame* Frame() { return windows_.frame; }
  Sandbox& Market() { return *sandbox_; }
  const std::string& Root() const { return root_; }
  const std::string& ProgramFolder() const { return program_; }
  void KeepFolders() { keep_ = true; }

  // What the broker and the web server were sent, by path (the web server's by path part).
  std::vector<RecordedRequest> BrokerRequests(const std::string& path) const;
  std::vector<RecordedRequest> WebRequests(const std::string& pathPart) const;
  // What the Kiwoom broker was sent for an operation ("api-id"), or to a path when it is empty.
  std::vector<RecordedRequest> KiwoomRequests(const std::string& apiId,
                                              const std::string& path = std::string()) const;
  // What the Korea Investment broker was sent to a path.
  std::vector<RecordedRequest> HangukRequests(const std::string& path) const;
  // When the sandbox answered the requests whose served line contains `text`, in order.
  std::vector<Clock::time_point> ServedTimes(const std::string& text) const;
  // The text of every file under the run's folders whose name ends with suffix.
  std::string FilesEndingWith(const std::string& suffix) const;

 private:
  bool StageProgramFolder(std::string* error);
  // Ends one modal window the road left open: the popup menu, a message box, a dialog.
  void CloseModalWindows();
  // What modal windows are open (menu, boxes, dialogs), for a failure message.
  std::string DescribeModalWindows() const;

  // The daytime wall clock the road runs at, unless the road fixed its own before it.
  std::unique_ptr<WallClockZone> dayClock_;
  RoadPaths paths_;
  std::string root_;
  std::string program_;
  bool keep_ = false;
  std::unique_ptr<Sandbox> sandbox_;
  mutable std::mutex servedMutex_;
  std::vector<std::pair<Clock::time_point, std::string>> served_;
  mutable std::mutex boxesMutex_;
  std::vector<win::MessageBoxCall> boxes_;
  std::string displayError_;
  int shots_ = 0;
  // What the running Until waits for, for the failure of a wait held in a modal loop.
  std::string waitingFor_;
  // The bounds of the waits running, innermost last.
  std::vector<Clock::time_point> waits_;
  std::unique_ptr<CVarqoMainApp> app_;
  // The file dialog the program runs, which the toolkit keeps out of its list of windows.
  std::unique_ptr<windows::FileDialogWatch> fileDialogs_;
  HostWindows windows_;
  bool started_ = false;
};

// How many times longer than written a road waits for a step: 1 in a normal build; under a
// sanitizer, whose program runs several times slower, the factor the build gives, so that a
// bound made for the normal build's speed holds there too.
int RoadSlowdown();

// Runs the wx event loop's pending work for `ms` milliseconds.
void PumpEvents(int ms);

// Saves the road's screen as `path` (PNG); false when the capture failed.
bool SaveScreen(const std::string& path);

// With ORV_ROAD_SCREENSHOT=FILE.png, lets the screen settle for `settleMs` and saves it as FILE
// with `suffix` before the extension (FILE-suffix.png); a failed capture fails the test.
void RoadScreenshot(const char* suffix, int settleMs = 500);

// A market's full list of `listed` stocks as the DB broker serves it in continued pages of
// `pageRows`: the sandbox's own stocks first, then made-up codes "9xxxxx" in two markets.
std::vector<std::vector<DbTickerRow>> ListedTickerPages(int listed, size_t pageRows);

}  // namespace orv::test

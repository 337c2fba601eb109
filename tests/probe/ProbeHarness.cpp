#include "tests/probe/ProbeHarness.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/ScratchPaths.h"

namespace orv::test {

bool StartToolkit(int attempts, std::chrono::milliseconds pause,
                  const std::function<void()>& beforeRetry) {
  static int argc = 1;
  static char arg0[] = "orv-tests";
  static char* argv[] = {arg0, nullptr};
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(pause);
      if (beforeRetry) beforeRetry();
    }
    // A failed start logs its own error, which the toolkit would otherwise show later in a
    // message box of the started application; the caller reports the failure itself.
    bool started = false;
    {
      wxLogNull quiet;
      wxApp::SetInstance(new wxApp());
      argc = 1;
      // On failure wxEntryStart deletes the application object and clears the instance.
      started = wxEntryStart(argc, argv);
    }
    if (started) return wxTheApp->CallOnInit();
  }
  return false;
}

void EnsureWxApp() {
  static const bool started = [] {
    constexpr int kAttempts = 5;
    constexpr auto kPause = std::chrono::seconds(1);
    if (StartToolkit(kAttempts, kPause)) return true;
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "the toolkit did not start: display \"%s\" could not be opened in %d attempts "
                 "%lld ms apart\n",
                 display ? display : "(DISPLAY not set)", kAttempts,
                 static_cast<long long>(std::chrono::milliseconds(kPause).count()));
    std::fflush(nullptr);
    // Every caller goes on to make windows, which would crash without the toolkit; end the test
    // here, without the exit handlers of a half-started toolkit.
    std::_Exit(EXIT_FAILURE);
    return false;
  }();
  (void)started;
}

wxFrame* HiddenFrame() {
  EnsureWxApp();
  static wxFrame* frame =
      new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(800, 600));
  return frame;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ProbeModulePath() { return ORV_PROBE_MODULE_PATH; }

TempDir::TempDir() : path_(MakeScratchFolder("orv-test")) {
  // Settings the test pointed into the folder (the settings file's home) stay with the process
  // and may write there again after the folder went: it goes again when the process ends.
  RemoveAtExit(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

ProbeLog::ProbeLog() {
  std::string templ = (std::filesystem::temp_directory_path() / "orv-probe-XXXXXX").string();
  const int fd = mkstemp(templ.data());
  if (fd >= 0) close(fd);
  path_ = templ;
  setenv("ORV_PROBE_LOG", path_.c_str(), 1);
  // A log kept by a host that lives for the whole run goes with the process.
  RemoveAtExit(path_);
}

ProbeLog::~ProbeLog() {
  unsetenv("ORV_PROBE_LOG");
  std::remove(path_.c_str());
  ForgetAtExit(path_);
}

std::vector<std::string> ProbeLog::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ProbeLog::LinesStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : Lines())
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

StagedHostFolders StageHostFolders(const std::string& prefix) {
  namespace fs = std::filesystem;
  StagedHostFolders folders;
  // The host that uses them lives for the whole run: they go with the process.
  const std::string root = MakeScratchFolder(prefix);
  RemoveAtExit(root);
  folders.root = root + "/";
  folders.program = folders.root + "prog/";
  for (const char* sub : {"home", "config", "data", "docs"})
    fs::create_directories(folders.root + sub);
  setenv("HOME", (folders.root + "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folders.root + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folders.root + "data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (folders.root + "docs").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folders.root.c_str(), 1);
  fs::create_directories(folders.program + "Settings");
  fs::create_directories(folders.program + "res");
  fs::copy_file(std::string(ORV_BINARY_DIR) + "/seed/app-settings.db",
                folders.program + "Settings/app-settings.db");
  return folders;
}

}  // namespace orv::test

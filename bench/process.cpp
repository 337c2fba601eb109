// The program as its own process: bin/orvella exec'd from a program folder staged for the
// sandbox as scripts/run stages it (the sandbox runs in this benchmark's process, so its work is
// not counted). Measured from outside, as a user would see it:
//   - start-up: from exec to the main window shown with the trading view made (its daily logs
//     opened), the window asked of the X server every 5 ms, and the CPU the process used by
//     then, at the first start in a newly staged folder and at a later start in a folder the
//     program has started in before; beside them the toolkit's floor (a frame with one panel,
//     bench/toolkit_floor.cpp, started from the same folder and awaited the same way); the
//     later start alternates with the floor's in one run and gives "x_floor", the median of
//     its time over the floor's just before it, aim 3.5 or less;
//   - idle CPU: logged in through the log-in dialog (typed with xdotool, as a user types it),
//     the program's own CPU time (utime + stime of /proc/<pid>/stat) over 90 seconds of a
//     market where nothing changes, per minute; the sandbox's (this process's) apart;
//   - resident memory of the logged-in program (VmRSS of /proc/<pid>/status).
// Targets: start-up under 0.3 s, idle CPU under 0.5 s a minute, resident memory with 12,000
// listed stocks, the balance and the first quotes under 150 MB.
// Needs a display (scripts/bench runs under xvfb-run) and xdotool.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/Sandbox.h"
#include "sandbox/SandboxMarket.h"
#include "tests/e2e/road/RoadHost.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using orv::test::RoadHost;

// The sandbox market stands still: no order, only quotes.
constexpr const char* kStillScript = "005930 70000\n";

bool Wait(const std::function<bool()>& done, Clock::duration bound) {
  const auto until = Clock::now() + bound;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Output of a shell command (its first line), empty on failure.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The program exec'd from its staged folder, stopped (its whole process group) when this ends.
class ProgramProcess {
 public:
  // Starts `program` (by default the staged program, "./orvella") in `folder`.
  bool Start(const std::string& folder, const std::string& logFile,
             const std::string& program = "./orvella") {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setpgid(0, 0);
      if (chdir(folder.c_str()) != 0) _exit(127);
      const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  ~ProgramProcess() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }
  bool Alive() const { return pid_ > 0 && kill(pid_, 0) == 0; }

  // utime + stime of the process (every thread), in seconds.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::atof(f.c_str());
      if (i == 15) stime = std::atof(f.c_str());
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  double ResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6);
    return 0;
  }
  // Times a thread of the program went to sleep and was woken again (its voluntary context
  // switches): the window thread's (the main thread's) and every thread's together.
  double WindowThreadWakeups() const { return TaskWakeups(std::to_string(pid_)); }
  double AllThreadWakeups() const {
    double sum = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid_) + "/task", ec))
      sum += TaskWakeups(task.path().filename().string());
    return sum;
  }

 private:
  double TaskWakeups(const std::string& tid) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/task/" + tid + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atof(line.c_str() + 24);
    return 0;
  }

  pid_t pid_ = -1;
};

// The sandbox and a program folder staged for it (RoadHost's stage, plus the program itself).
bool Stage(RoadHost& road, std::string* error) {
  if (!road.Prepare(kStillScript, error)) return false;
  std::error_code ec;
  std::filesystem::copy_file(std::string(ORV_BINARY_DIR) + "/bin/orvella",
                             road.ProgramFolder() + "orvella",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) *error = "no program to stage: " + ec.message();
  return !ec;
}

// CPU time of this process (the sandbox answering the program, and the waits), in seconds.
double ThisProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool HaveTools(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (scripts/bench runs under xvfb-run)");
    return false;
  }
  if (Shell("command -v xdotool").empty()) {
    state.SkipWithError("needs xdotool (scripts/install-deps)");
    return false;
  }
  return true;
}

// The program's shown top-level window whose title matches `title` (a grep pattern), empty
// when none.
std::string WindowTitled(const ProgramProcess& program, const std::string& title) {
  return Shell("for w in $(xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) +
               " 2>/dev/null); do xdotool getwindowname $w | grep -q '" + title +
               "' && echo $w && break; done");
}

// The program's main window (its X window id: the title begins with the program's name), empty
// while there is none.
std::string MainWindow(const ProgramProcess& program) { return WindowTitled(program, "^Orvella("); }

// Whether the process `pid` has a top-level window on screen (viewable) whose title begins
// with `prefix`, asked of the X server directly. The start-up figures probe this every few
// milliseconds while the program starts: a probe that started a shell and xdotool each time
// took CPU from the starting program and answered late on a loaded machine, so that the
// figure held much of the probe's own cost.
class ShownWindowProbe {
 public:
  ShownWindowProbe() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    nameAtom_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8Atom_ = XInternAtom(display_, "UTF8_STRING", False);
    clientsAtom_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
  }
  ~ShownWindowProbe() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ShownWindowProbe(const ShownWindowProbe&) = delete;
  ShownWindowProbe& operator=(const ShownWindowProbe&) = delete;

  bool Shown(pid_t pid, const std::string& prefix) {
    if (display_ == nullptr) return false;
    // A window may go (the splash) between the list and the questions about it: the error
    // that brings is no fault here.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool shown = ShownNow(pid, prefix);
    XSetErrorHandler(previous);
    return shown;
  }

 private:
  bool ShownNow(pid_t pid, const std::string& prefix) {
    // The window manager lists the windows it manages on the root window: one request, then
    // a few for each of them.
    const std::string list = Property(DefaultRootWindow(display_), clientsAtom_, XA_WINDOW);
    for (size_t at = 0; at + sizeof(long) <= list.size(); at += sizeof(long)) {
      const Window window = static_cast<Window>(*reinterpret_cast<const long*>(list.data() + at));
      if (Matches(window, pid, prefix)) return true;
    }
    return false;
  }

  bool Matches(Window window, pid_t pid, const std::string& prefix) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.map_state != IsViewable)
      return false;
    const std::string pidBytes = Property(window, pidAtom_, XA_CARDINAL);
    if (pidBytes.size() < sizeof(long) ||
        *reinterpret_cast<const long*>(pidBytes.data()) != static_cast<long>(pid))
      return false;
    std::string title = Property(window, nameAtom_, utf8Atom_);
    if (title.empty()) title = Property(window, XA_WM_NAME, XA_STRING);
    return title.rfind(prefix, 0) == 0;
  }
  std::string Property(Window window, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
      // Xlib hands 32-bit items over as longs.
      const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
      bytes.assign(reinterpret_cast<const char*>(data), items * unit);
    }
    if (data != nullptr) XFree(data);
    return bytes;
  }

  Display* display_;
  Atom pidAtom_ = 0, nameAtom_ = 0, utf8Atom_ = 0, clientsAtom_ = 0;
};

// The trading view is made when the main window is shown and the view has opened its daily
// logs (it writes its start-up line into the application log).
bool TradingViewShown(RoadHost& road, ShownWindowProbe& probe, const ProgramProcess& program) {
  return probe.Shown(program.Pid(), "Orvella(") &&
         road.FilesEndingWith("_app_log.csv").find("개 삭제") != std::string::npos;
}

// Waits for `done`, asking every 5 ms: the start-up figures are read to a few milliseconds.
bool WaitClosely(const std::function<bool()>& done, Clock::duration bound) {
  const auto until = Clock::now() + bound;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Clicks at (x, y) inside window `w`, then types `text` when it is not empty.
void ClickAndType(const std::string& w, int x, int y, const std::string& text = std::string()) {
  std::string command = "xdotool mousemove --window " + w + " " + std::to_string(x) + " " +
                        std::to_string(y) + " click 1";
  if (!text.empty()) command += " type --delay 5 '" + text + "'";
  Shell(command + " 2>/dev/null");
}

// Logs in as the user does: the ribbon's log-in button (left of the ribbon, under the tabs) opens
// the log-in dialog; the sandbox member's id, key and secret go into its three fields and its
// log-in button is pressed. Places are those of the program at scale 1 in a 1600x1000 screen.
bool LogIn(RoadHost& road, const ProgramProcess& program, std::string* error) {
  const std::string frame = MainWindow(program);
  std::string dialog;
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the ribbon laid out
  for (int attempt = 0; attempt < 5 && dialog.empty(); ++attempt) {
    ClickAndType(frame, 24, 150);
    Wait([&] { return !(dialog = WindowTitled(program, "로그인")).empty(); },
         std::chrono::seconds(5));
  }
  if (dialog.empty()) {
    *error = "the log-in dialog did not open";
    return false;
  }
  ClickAndType(dialog, 244, 80, orv::test::SandboxAccount::kUserId);
  ClickAndType(dialog, 244, 120, orv::test::SandboxAccount::kAppKey);
  ClickAndType(dialog, 244, 161, orv::test::SandboxAccount::kAppSecret);
  ClickAndType(dialog, 199, 242);
  const bool loggedIn = Wait(
      [&] { return !road.BrokerRequests(orv::test::DbBrokerPeer::kDomesticBalancePath).empty(); },
      std::chrono::seconds(60));
  if (!loggedIn) *error = "the log-in did not reach the account";
  return loggedIn;
}

// Starts the program, waits for the trading view and logs in; false with the reason in `error`.
bool StartLoggedIn(RoadHost& road, ProgramProcess& program, std::string* error) {
  if (!Stage(road, error)) return false;
  if (!program.Start(road.ProgramFolder(), road.Root() + "orvella.log")) {
    *error = "the program could not be started";
    return false;
  }
  ShownWindowProbe probe;
  if (!Wait([&] { return TradingViewShown(road, probe, program); }, std::chrono::seconds(60))) {
    *error = "the trading view was not shown";
    return false;
  }
  return LogIn(road, program, error);
}

// Each iteration stages a fresh program folder, starts `binary` in it and times exec to
// `shown` answering true for the started process. Beside the time, the CPU the process used
// by then (every thread; 10 ms steps), which a loaded machine changes far less than the time.
template <typename Shown>
void TimeExecToShown(benchmark::State& state, const std::string& binary, const char* logName,
                     const char* notShown, Shown shown) {
  double cpuSeconds = 0;
  for (auto _ : state) {
    RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
    std::string error;
    if (!Stage(road, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    ProgramProcess program;
    ShownWindowProbe probe;
    const auto start = Clock::now();
    if (!program.Start(road.ProgramFolder(), road.Root() + logName, binary) ||
        !WaitClosely([&] { return shown(road, probe, program); }, std::chrono::seconds(60))) {
      state.SkipWithError(notShown);
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpuSeconds += program.CpuSeconds();
  }
  state.counters["process_cpu_ms"] =
      benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// From exec to the trading view shown.
void BM_ExecToTradingView(benchmark::State& state) {
  if (!HaveTools(state)) return;
  TimeExecToShown(state, "./orvella", "orvella.log", "the trading view was not shown",
                  [](RoadHost& road, ShownWindowProbe& probe, ProgramProcess& program) {
                    return TradingViewShown(road, probe, program);
                  });
  state.counters["target_s"] = 0.3;
}
BENCHMARK(BM_ExecToTradingView)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same, for a later start of an installation that has started once before (a user's usual
// start): one folder is staged, the program started in it until the trading view is shown and
// stopped, then each timed start runs in that folder. The first start's one-time work (the
// settings' write-ahead logs made, plain keys sealed, the log folders made) is not in it.
void BM_ExecToTradingViewAgain(benchmark::State& state) {
  if (!HaveTools(state)) return;
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  if (!Stage(road, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The daily application log already holds the earlier starts' lines: a start has made its
  // view when one more start-up line is there.
  auto startLines = [&] {
    const std::string log = road.FilesEndingWith("_app_log.csv");
    size_t count = 0;
    for (size_t at = log.find("개 삭제"); at != std::string::npos; at = log.find("개 삭제", at + 1))
      ++count;
    return count;
  };
  auto startUntilShown = [&](ProgramProcess& program) {
    ShownWindowProbe probe;
    const size_t before = startLines();
    return program.Start(road.ProgramFolder(), road.Root() + "orvella.log") &&
           WaitClosely(
               [&] { return probe.Shown(program.Pid(), "Orvella(") && startLines() > before; },
               std::chrono::seconds(60));
  };
  // The toolkit's floor (bench/toolkit_floor.cpp) started from the same folder and awaited the
  // same way.
  auto floorUntilShown = [&](ProgramProcess& floor) {
    ShownWindowProbe probe;
    return floor.Start(road.ProgramFolder(), road.Root() + "floor.log",
                       std::string(ORV_BINARY_DIR) + "/bench/toolkit_floor") &&
           WaitClosely([&] { return probe.Shown(floor.Pid(), "Orvella floor"); },
                       std::chrono::seconds(60));
  };
  {
    ProgramProcess first, floor;
    if (!startUntilShown(first) || !floorUntilShown(floor)) {
      state.SkipWithError("the trading view or the floor was not shown at the first start");
      return;
    }
  }  // stopped (and waited for) here
  double cpuSeconds = 0;
  std::vector<double> ratios, floorMs;
  for (auto _ : state) {
    // The floor's start right before each of the program's, so that both meet the same load.
    const auto floorStart = Clock::now();
    {
      ProgramProcess floor;
      if (!floorUntilShown(floor)) {
        state.SkipWithError("the floor's window was not shown");
        return;
      }
      floorMs.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - floorStart).count());
    }
    ProgramProcess program;
    const auto start = Clock::now();
    if (!startUntilShown(program)) {
      state.SkipWithError("the trading view was not shown");
      return;
    }
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(taken);
    ratios.push_back(taken * 1000 / floorMs.back());
    cpuSeconds += program.CpuSeconds();
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(floorMs.begin(), floorMs.end());
  state.counters["process_cpu_ms"] =
      benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["target_s"] = 0.3;
  if (!ratios.empty()) {
    state.counters["floor_ms"] = floorMs[floorMs.size() / 2];
    state.counters["x_floor"] = ratios[ratios.size() / 2];
    state.counters["target_x_floor"] = 3.5;
  }
}
BENCHMARK(BM_ExecToTradingViewAgain)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// From exec to the window of a program that only shows a frame with one panel (bench/
// toolkit_floor.cpp), started from the same staged folder and awaited in the same way: what the
// toolkit, the display, the dynamic linking of the toolkit and this measurement take before
// anything of the program's own runs. BM_ExecToTradingView less this is the program's share.
void BM_ExecToToolkitFloor(benchmark::State& state) {
  if (!HaveTools(state)) return;
  TimeExecToShown(state, std::string(ORV_BINARY_DIR) + "/bench/toolkit_floor", "floor.log",
                  "the floor's window was not shown",
                  [](RoadHost&, ShownWindowProbe& probe, ProgramProcess& program) {
                    return probe.Shown(program.Pid(), "Orvella floor");
                  });
}
BENCHMARK(BM_ExecToToolkitFloor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Logged in and polling a market where nothing changes: the program's CPU time over a minute,
// once its lists and first quotes are in and it has settled.
void BM_ProcessIdleCpuPerMinute(benchmark::State& state) {
  if (!HaveTools(state)) return;
  for (auto _ : state) {
    RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
    ProgramProcess program;
    std::string error;
    if (!StartLoggedIn(road, program, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const bool polled = Wait(
        [&] { return road.FilesEndingWith("_price_log.csv").find("005930") != std::string::npos; },
        std::chrono::seconds(60));
    if (!polled) {
      state.SkipWithError("the quotes were not polled");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));  // settle
    constexpr int kSeconds = 90;
    const double before = program.CpuSeconds();
    const double sandboxBefore = ThisProcessCpuSeconds();
    const double windowWakeupsBefore = program.WindowThreadWakeups();
    const double wakeupsBefore = program.AllThreadWakeups();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const double used = program.CpuSeconds() - before;
    const double windowWakeups = program.WindowThreadWakeups() - windowWakeupsBefore;
    const double wakeups = program.AllThreadWakeups() - wakeupsBefore;
    const double sandboxUsed = ThisProcessCpuSeconds() - sandboxBefore;
    if (!program.Alive()) {
      state.SkipWithError("the program ended while idle");
      return;
    }
    state.counters["cpu_s_per_minute"] = used * 60.0 / kSeconds;
    state.counters["sandbox_cpu_s_per_minute"] = sandboxUsed * 60.0 / kSeconds;
    state.counters["target_s"] = 0.5;
    state.counters["rss_trading_kb"] = program.ResidentKb();
    // How often the waiting program wakes: the window thread, and all its threads.
    state.counters["window_wakeups_per_s"] = windowWakeups / kSeconds;
    state.counters["thread_wakeups_per_s"] = wakeups / kSeconds;
  }
}
BENCHMARK(BM_ProcessIdleCpuPerMinute)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory of the logged-in program with a market's full list: 12,000 listed stocks (the
// sandbox's own first), served as the broker serves them, in continued pages of 500.
void BM_ProcessResidentWith12000Listed(benchmark::State& state) {
  if (!HaveTools(state)) return;
  constexpr int kListed = 12000;
  constexpr size_t kPageRows = 500;
  for (auto _ : state) {
    RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
    ProgramProcess program;
    std::string error;
    const std::vector<std::vector<orv::test::DbTickerRow>> pages =
        orv::test::ListedTickerPages(kListed, kPageRows);
    const int listed = kListed;
    if (!Stage(road, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    road.Market().Broker().SetTickerPages(orv::test::DbBrokerPeer::kDomesticTickerPath, pages);
    ShownWindowProbe probe;
    if (!program.Start(road.ProgramFolder(), road.Root() + "orvella.log") ||
        !Wait([&] { return TradingViewShown(road, probe, program); }, std::chrono::seconds(60)) ||
        !LogIn(road, program, &error)) {
      state.SkipWithError(error.empty() ? "the trading view was not shown" : error.c_str());
      return;
    }
    const size_t pageCount = pages.size();
    const bool loaded = Wait(
        [&] {
          return road.BrokerRequests(orv::test::DbBrokerPeer::kDomesticTickerPath).size() >=
                     pageCount &&
                 road.FilesEndingWith("_price_log.csv").find("005930") != std::string::npos;
        },
        std::chrono::seconds(90));
    if (!loaded) {
      state.SkipWithError("the 12,000 listed stocks were not loaded");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the grids filled
    state.counters["listed"] = listed;
    state.counters["rss_trading_kb"] = program.ResidentKb();
    state.counters["target_kb"] = 150 * 1024;
  }
}
BENCHMARK(BM_ProcessResidentWith12000Listed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

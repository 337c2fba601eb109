#include "tests/e2e/road/RoadDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace orv::test {

bool StopRoadChild(pid_t pid) {
  if (pid <= 0) return false;
  // Reaps a child that has ended; -1 for a number that is no longer a child of this process.
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return false;
  kill(pid, SIGTERM);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

namespace {

struct DisplayState {
  std::string name;
  pid_t server = -1;
  pid_t manager = -1;
  int width = 0;
  int height = 0;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

void StopDisplay() {
  DisplayState& s = State();
  for (pid_t pid : {s.manager, s.server}) StopRoadChild(pid);
  s.manager = s.server = -1;
}

// Starts a child that dies with this process (a crashed road leaves no server behind).
pid_t Spawn(const std::vector<std::string>& args, int keepFd, const std::string& display) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  if (!std::getenv("ORV_ROAD_DISPLAY_LOG")) dup2(null, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// True once a window manager has announced itself on the display's root window.
bool ManagerRunning(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &items, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return found;
}

// The standard error stream as it was before the pipe took it (-1 while there is no pipe): a
// note written from a signal handler goes there, as the pipe's reader may not run again.
int g_originalStderr = -1;

void WriteNote(const char* text, size_t size) {
  if (write(g_originalStderr >= 0 ? g_originalStderr : STDERR_FILENO, text, size) < 0) {
  }
}

// Appends text or a number to a fixed buffer, as far as it has room (signal-handler safe).
struct NoteBuffer {
  char text[512];
  size_t size = 0;
  void Add(const char* from, size_t n) {
    for (size_t i = 0; i < n && size < sizeof text - 1; ++i) text[size++] = from[i];
  }
  void Add(const char* from) { Add(from, strlen(from)); }
  void AddNumber(long value) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && n < sizeof digits);
    while (n > 0) Add(&digits[--n], 1);
  }
};

// A road ended by SIGTERM says who sent it (the window manager ends a window that stops
// answering its pings, a test runner its child), then ends as the signal would have it.
void OnTerminate(int sig, siginfo_t* info, void*) {
  const pid_t sender = info ? info->si_pid : 0;
  NoteBuffer note;
  note.Add("road: SIGTERM from process ");
  note.AddNumber(sender);
  if (sender > 0) {
    NoteBuffer path;
    path.Add("/proc/");
    path.AddNumber(sender);
    path.Add("/cmdline");
    path.text[path.size] = '\0';
    const int fd = open(path.text, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char line[256];
      const ssize_t got = read(fd, line, sizeof line);
      close(fd);
      note.Add(" (");
      for (ssize_t i = 0; i < got; ++i) note.Add(line[i] ? &line[i] : " ", 1);
      note.Add(")");
    }
  }
  if (sender > 0 && sender == State().manager) note.Add(", the road's window manager");
  note.Add("\n");
  WriteNote(note.text, note.size);
  raise(sig);
}

std::mutex& WarningsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& Warnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

// The pipe's read end, and whether its reader is passing a read on or has met the end.
int g_pipeIn = -1;
std::atomic<bool> g_forwarding{false};
std::atomic<bool> g_pipeEnded{false};

// The toolkit writes its complaints to the standard error stream, however it was set up to
// log them; the stream goes through a pipe whose reader passes every line on unchanged and
// keeps the complaints.
void ReadStandardError(int pipeIn, int original) {
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeIn, buffer, sizeof buffer);
    if (n <= 0) break;
    g_forwarding = true;
    if (write(original, buffer, static_cast<size_t>(n)) < 0) {
    }
    g_forwarding = false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      for (const char* level : {"-CRITICAL **", "-WARNING **", "-ERROR **"})
        if (line.find(level) != std::string::npos) {
          std::lock_guard<std::mutex> lock(WarningsMutex());
          Warnings().push_back(line);
        }
      line.clear();
    }
  }
  g_pipeEnded = true;
}

// What is written as the process ends (a sanitizer's report at exit or when it stops the
// program) went into the pipe, and whatever its reader had not passed on yet was lost with the
// process: reports were cut short. The standard error stream is given back its own file, and
// what is still in the pipe is passed on before the process goes.
void ReleaseStandardError() {
  if (g_originalStderr < 0) return;
  std::fflush(stderr);
  dup2(g_originalStderr, STDERR_FILENO);
  // The pipe ends once no writer is left; a child that inherited the stream may still hold it,
  // so an empty pipe with nothing being passed on ends the wait as well.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int quietRounds = 0;
  while (!g_pipeEnded && quietRounds < 5 && std::chrono::steady_clock::now() < deadline) {
    int pending = 0;
    const bool quiet = ioctl(g_pipeIn, FIONREAD, &pending) == 0 && pending == 0 && !g_forwarding;
    quietRounds = quiet ? quietRounds + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Starts the road's session bus and answers its address (empty when it did not start). The bus
// is never stopped by the road: it ends after the road's process (the child's parent-death
// signal), when no connection of the road's toolkit is left to see it close.
std::string StartSessionBus() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t bus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=" + std::to_string(fds[1])},
                          fds[1], "");
  close(fds[1]);
  std::string address;
  char c = 0;
  while (bus > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(fds[0]);
  return address;
}

// A sanitizer that stops the program calls this after its report, where no exit handler runs.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

bool StartRoadDisplay(int width, int height, std::string* error) {
  DisplayState& s = State();
  if (!s.name.empty()) {
    if (s.width == width && s.height == height) return true;
    *error = "the road's display is already running at another size";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "no pipe for the X server's display number";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  s.server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                    "-nolisten", "tcp", "-noreset"},
                   fds[1], "");
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    StopDisplay();
    *error = "Xvfb did not start";
    return false;
  }
  const std::string name = ":" + number;
  s.manager = Spawn({"openbox", "--sm-disable"}, -1, name);
  Display* display = XOpenDisplay(name.c_str());
  if (!display) {
    StopDisplay();
    *error = "cannot open the road's display " + name;
    return false;
  }
  // The manager is up once it announces itself on the root window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool managed = false;
  while (!(managed = ManagerRunning(display)) && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(s.manager, &status, WNOHANG) == s.manager) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  if (!managed) {
    StopDisplay();
    *error = "openbox did not start on " + name;
    return false;
  }
  const std::string bus = StartSessionBus();
  if (bus.empty()) {
    StopDisplay();
    *error = "dbus-daemon did not start the road's session bus (scripts/install-deps)";
    return false;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  // A road acts through the X server alone, so the toolkit (and the web view's processes) leave
  // the accessibility bridge out. With it, the road's bus would launch an accessibility bus
  // whose socket is named by the display number; the launcher of an earlier road on the same
  // number, ending after its road, removes that socket under this one, and the bridge then
  // complains or waits out a 25-second call on the window thread.
  setenv("NO_AT_BRIDGE", "1", 1);
  s.name = name;
  s.width = width;
  s.height = height;
  struct sigaction terminate {};
  terminate.sa_sigaction = OnTerminate;
  terminate.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&terminate.sa_mask);
  sigaction(SIGTERM, &terminate, nullptr);
  setenv("DISPLAY", name.c_str(), 1);
  std::atexit(StopDisplay);
  return true;
}

const std::string& RoadDisplayName() { return State().name; }

void StopRoadDisplay() { StopDisplay(); }

void CollectToolkitWarnings() {
  static bool once = [] {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stderr);
    const int original = dup(STDERR_FILENO);
    g_originalStderr = original;
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    g_pipeIn = fds[0];
    std::thread(ReadStandardError, fds[0], original).detach();
    // A leak report at exit comes after every exit handler registered here.
    std::atexit(ReleaseStandardError);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(ReleaseStandardError);
    return true;
  }();
  (void)once;
}

std::vector<std::string> ToolkitWarnings() {
  std::lock_guard<std::mutex> lock(WarningsMutex());
  return Warnings();
}

}  // namespace orv::test

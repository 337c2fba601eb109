#pragma once
// A module's program for the tests of the waiting dialog: a shell that starts a child, notes its
// own id and the child's in a file, and then runs the rest of its script. A test reads the ids
// to see whether the program and what it started still run once the host has stopped it.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/ScratchPaths.h"

namespace orv::test {

// True while the process runs: false once it has ended, even before its parent has collected
// it (an ended process stays a zombie until then).
inline bool ProcessRuns(pid_t pid) {
  if (pid <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the name, which ends with the line's last ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

class NotedProgram {
 public:
  NotedProgram() {
    char pattern[] = "/tmp/orv-program-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    folder_ = made != nullptr ? std::string(made) + "/" : std::string("/tmp/");
    RemoveAtExit(folder_);
  }
  NotedProgram(const NotedProgram&) = delete;
  NotedProgram& operator=(const NotedProgram&) = delete;
  // Nothing a failed test left running outlives it.
  ~NotedProgram() {
    for (pid_t pid : {ChildId(), ProgramId()})
      if (ProcessRuns(pid)) ::kill(pid, SIGKILL);
  }

  const std::string& Folder() const { return folder_; }

  // The command line: the child sleeps `childSeconds`; `rest` runs after the note (in the
  // double quotes of `sh -c`, so it quotes with single quotes).
  std::wstring Command(int childSeconds, const std::string& rest) const {
    const std::string ids = "'" + folder_ + "ids'";
    const std::string script = "sleep " + std::to_string(childSeconds) + " & echo $$ $! > " + ids +
                               ".new; mv " + ids + ".new " + ids + "; " + rest;
    const std::string line = "/bin/sh -c \"" + script + "\"";
    return std::wstring(line.begin(), line.end());
  }

  bool Noted() const { return ProgramId() > 0 && ChildId() > 0; }
  pid_t ProgramId() const { return Id(0); }
  pid_t ChildId() const { return Id(1); }

  // Waits up to `bound` until neither the program nor its child runs; true when both are gone.
  bool GoneWithin(std::chrono::milliseconds bound) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (ProcessRuns(ProgramId()) || ProcessRuns(ChildId())) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Which of the two still runs, for a failure's message.
  std::string Report() const {
    return "running: the program " + std::to_string(ProcessRuns(ProgramId())) + ", its child " +
           std::to_string(ProcessRuns(ChildId()));
  }

 private:
  pid_t Id(int index) const {
    std::ifstream in(folder_ + "ids");
    long ids[2] = {0, 0};
    if (!(in >> ids[0] >> ids[1])) return 0;
    return static_cast<pid_t>(ids[index]);
  }

  std::string folder_;
};

}  // namespace orv::test

#pragma once
// Folders and files the tests make under the system temporary folder, and their removal.
// ctest runs every test case in a process of its own, so whatever a process leaves behind is
// left once per test case: a folder made once for the whole process (a shared certificate, a
// staged program folder of a host kept for the whole run) is removed when the process ends.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace orv::test {

namespace scratch_detail {
// The paths to remove when the process ends. Only the process that registered them removes
// them: a forked child that ends normally leaves its parent's folders alone.
struct AtExit {
  std::mutex mutex;
  std::set<std::string> paths;
  const pid_t owner = ::getpid();
  ~AtExit() {
    if (::getpid() != owner) return;
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};
inline AtExit& Registry() {
  static AtExit registry;
  return registry;
}
}  // namespace scratch_detail

// Removes `path` (a file, or a folder with everything in it) when the process ends normally.
inline void RemoveAtExit(const std::string& path) {
  if (path.empty()) return;
  auto& registry = scratch_detail::Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths.insert(path);
}

// The owner removed `path` itself: the end of the process leaves the name alone (another
// process may have been given it since).
inline void ForgetAtExit(const std::string& path) {
  auto& registry = scratch_detail::Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths.erase(path);
}

// A new folder "<temporary folder>/<prefix>-XXXXXX" (no trailing "/"); empty when none could
// be made.
inline std::string MakeScratchFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A folder of this process for files that last until it ends (a certificate that a setting of
// the process keeps pointing at, a database a fixture reopens): made on first use, removed when
// the process ends. Without a trailing "/". Names in it are the process's own, so test programs
// run side by side do not write over each other's files.
inline const std::string& ProcessScratchFolder() {
  static const std::string folder = [] {
    const std::string made = MakeScratchFolder("orv-run");
    RemoveAtExit(made);
    return made;
  }();
  return folder;
}

// A folder for one test, removed with everything in it when the object goes (also when an
// assertion ends the test early).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) : path_(MakeScratchFolder(prefix)) {}
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Without a trailing "/"; empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orv::test

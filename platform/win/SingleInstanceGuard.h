#pragma once
// One running instance per user and name: a locked file held for the life of the process, and
// a local socket beside it through which a later start wakes the running one.

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/WinTypes.h"

namespace orv::win {

// The message a second start sends to the running instance.
extern const char kAppControlMessageName[];
// Its command: show the main window.
constexpr WPARAM kShowMainWindowCommand = 261;
// How long a second start waits for the running instance to take the message.
constexpr int kWakeTimeoutMs = 1000;

class SingleInstanceGuard {
 public:
  SingleInstanceGuard() = default;
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // "<instance>_<version>_<1|0>", or "<instance>__<1|0>" without a version; 1 when elevated.
  static std::string MutexName(const std::string& instanceName, const std::string& versionText,
                               bool elevated);

  // The folder the lock files live in: $XDG_RUNTIME_DIR, else PrivateLockFolder("/tmp", the
  // user's cache folder).
  static std::string LockFolder();
  // A lock folder only this user can reach, ending in "/": "orvella-<uid>" in `tempRoot`, made
  // 0700; a folder of that name is taken only when it is a real folder (not a link) owned by
  // this user, and is then closed to others. When another user holds the name (or it is no
  // folder), "orvella-lock" in `ownRoot` (a folder of the user's own) takes its place, so that
  // no other user can keep the program from starting or stand in for its running instance.
  static std::string PrivateLockFolder(const std::string& tempRoot, const std::string& ownRoot);

  // Takes the lock file `folder`/`name`. True when this process is the only holder (and then
  // listens for wake-up messages); false when another process holds it or it cannot be made.
  bool Acquire(const std::string& folder, const std::string& name);
  bool AlreadyRunning() const { return alreadyRunning_; }
  // Why the last Acquire failed when no other instance holds the lock (the lock file could not
  // be made or locked): the file and the system's reason. Empty otherwise.
  const std::string& LockError() const { return lockError_; }

  // Handler of wake-up messages, called on the listener thread with the message's wParam and
  // lParam. Messages before a handler is set are answered and dropped.
  // Setting one waits until a wake-up the old handler is running has returned, so an object
  // the old handler points at may go once its handler is cleared.
  void SetWakeHandler(std::function<void(WPARAM, LPARAM)> handler);
  bool HasWakeHandler() const;

  // Sends the control message to the instance that holds `folder`/`name`, waiting at most
  // `timeoutMs` for it to take it. False when no instance could be reached.
  static bool WakeRunningInstance(const std::string& folder, const std::string& name, WPARAM wParam,
                                  LPARAM lParam, int timeoutMs = kWakeTimeoutMs);

  // Releases the lock and stops listening.
  void Release();

 private:
  void Listen();

  int lockFd_ = -1;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  bool alreadyRunning_ = false;
  std::string lockError_;
  std::string socketPath_;
  std::thread listener_;
  std::function<void(WPARAM, LPARAM)> handler_;
  mutable std::mutex handlerLock_;
};

// The start-up check: takes the guard `folder`/`name`; when another instance holds it, wakes
// that instance (command 261) and tells the user, or, when it cannot be reached, shows the
// "already running" error; when the lock cannot be made at all, shows that error of its own.
// When the running instance cannot be reached, `fallback` (when given) is tried before the
// error: true when it reached the instance another way, which then ends this start quietly.
// True when this process may go on.
bool EnforceSingleInstance(SingleInstanceGuard& guard, const std::string& folder,
                           const std::string& name,
                           const std::function<bool()>& fallback = nullptr);

}  // namespace orv::win

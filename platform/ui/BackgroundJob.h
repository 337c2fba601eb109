#pragma once
// One piece of slow work (web requests) on a thread of its own, owned by a window.
//
// The work runs on the job's thread with copies of what it needs; it reports progress through
// its JobControl and returns. Progress and the finish handler run later on the UI thread,
// through the dispatcher; the UI thread never waits for the work. Cancel asks the work to start
// nothing further (what it does now ends normally). Destroying the job (with its window) also
// aborts what the work does now and waits for its thread; neither handler runs afterwards, so
// nothing touches the window once it is gone. Create, start and destroy a job on the UI thread;
// the work must never wait for the UI thread (no SendMessage, no RunOnUiThreadAndWait).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace orv::ui {

// What the work reads and reports through while it runs.
class JobControl {
 public:
  // True once the job was cancelled or destroyed: the work starts no further request.
  bool Cancelled() const { return cancelled_.load() || aborted_.load(); }
  // True once the job is being destroyed: a transfer under way should end now. Transfers read
  // it through their progress callback (AbortFlag).
  bool Aborted() const { return aborted_.load(); }
  const std::atomic<bool>& AbortFlag() const { return aborted_; }
  // Hands a report to the UI thread's progress handler; when several wait, the latest wins.
  void Report(int done, int total, const std::wstring& text);

 private:
  friend class BackgroundJob;
  struct Shared;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> aborted_{false};
  std::shared_ptr<Shared> shared_;
};

class BackgroundJob {
 public:
  using Work = std::function<void(JobControl&)>;
  using Finish = std::function<void()>;
  using Progress = std::function<void(int done, int total, const std::wstring& text)>;

  BackgroundJob();
  ~BackgroundJob();  // aborts a running job and joins its thread; no handler runs afterwards
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs `work` on a new thread; when it returns, `finish` runs on the UI thread (it may destroy
  // the job). `progress` gets the work's reports on the UI thread. False, running nothing, when
  // a job is still running or no thread could be started.
  bool Start(Work work, Finish finish, Progress progress = {});

  // Runs `work` for a result that `finish` receives on the UI thread.
  template <class Result>
  bool StartFor(std::function<Result(JobControl&)> work, std::function<void(Result)> finish,
                Progress progress = {}) {
    auto result = std::make_shared<Result>();
    return Start([work = std::move(work), result](JobControl& control) { *result = work(control); },
                 [finish = std::move(finish), result] { finish(std::move(*result)); },
                 std::move(progress));
  }

  // Asks the running work to start nothing further; its finish still runs.
  void Cancel();
  // Cancels the running work and ends what it does now (its transfers watch AbortFlag); its
  // finish still runs.
  void Abort();
  // True from Start until the finish handler has been called.
  bool Running() const { return static_cast<bool>(control_); }

 private:
  class Target;
  void OnDone();
  void OnProgress();

  std::unique_ptr<Target> target_;
  std::unique_ptr<JobControl> control_;
  std::thread thread_;
  Finish finish_;
  Progress progress_;
};

}  // namespace orv::ui

#include "platform/ui/BackgroundJob.h"

#include <mutex>
#include <system_error>

#include "platform/ui/Dispatcher.h"

namespace orv::ui {
namespace {

constexpr UINT kJobProgress = WM_APP + 0x3A0;
constexpr UINT kJobDone = WM_APP + 0x3A1;

}  // namespace

// The latest report waiting for the UI thread, and where reports go.
struct JobControl::Shared {
  HWND target = 0;
  std::mutex mutex;
  bool pending = false;
  int done = 0;
  int total = 0;
  std::wstring text;
};

void JobControl::Report(int done, int total, const std::wstring& text) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->done = done;
    shared_->total = total;
    shared_->text = text;
    post = !shared_->pending;
    shared_->pending = true;
  }
  if (post) PostMessage(shared_->target, kJobProgress);
}

// The job's own message target: the work's posts reach the job only while it lives.
class BackgroundJob::Target : public MessageTarget {
 public:
  explicit Target(BackgroundJob& job) {
    OnMessage(kJobProgress, [&job](WPARAM, LPARAM) {
      job.OnProgress();
      return LRESULT{0};
    });
    OnMessage(kJobDone, [&job](WPARAM, LPARAM) {
      job.OnDone();
      return LRESULT{0};
    });
  }
};

BackgroundJob::BackgroundJob() : target_(std::make_unique<Target>(*this)) {}

BackgroundJob::~BackgroundJob() {
  if (control_) {
    control_->cancelled_ = true;
    control_->aborted_ = true;
  }
  if (thread_.joinable()) thread_.join();
  // The target goes before anything its handlers read: a done message still queued is dropped.
  target_.reset();
}

bool BackgroundJob::Start(Work work, Finish finish, Progress progress) {
  if (control_) return false;
  auto control = std::make_unique<JobControl>();
  control->shared_ = std::make_shared<JobControl::Shared>();
  control->shared_->target = target_->GetSafeHwnd();
  JobControl* running = control.get();
  const HWND target = target_->GetSafeHwnd();
  try {
    thread_ = std::thread([work = std::move(work), running, target] {
      work(*running);
      PostMessage(target, kJobDone);
    });
  } catch (const std::system_error&) {
    return false;
  }
  control_ = std::move(control);
  finish_ = std::move(finish);
  progress_ = std::move(progress);
  return true;
}

void BackgroundJob::Cancel() {
  if (control_) control_->cancelled_ = true;
}

void BackgroundJob::Abort() {
  if (!control_) return;
  control_->cancelled_ = true;
  control_->aborted_ = true;
}

void BackgroundJob::OnProgress() {
  if (!control_) return;
  int done = 0, total = 0;
  std::wstring text;
  {
    JobControl::Shared& shared = *control_->shared_;
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.pending = false;
    done = shared.done;
    total = shared.total;
    text = std::move(shared.text);
  }
  if (progress_) progress_(done, total, text);
}

void BackgroundJob::OnDone() {
  if (thread_.joinable()) thread_.join();
  // The finish handler may start another job or destroy this one: nothing here is read after it.
  Finish finish = std::move(finish_);
  finish_ = nullptr;
  progress_ = nullptr;
  control_.reset();
  if (finish) finish();
}

}  // namespace orv::ui

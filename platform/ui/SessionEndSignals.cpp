#include "platform/ui/SessionEndSignals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

namespace orv::ui {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
constexpr UINT kSignalMessage = 0x8000 + 0x5E;
// The byte that tells the watcher to stop; no signal has the number 0.
constexpr unsigned char kStopByte = 0;

// The pipe's write end while a watch is installed, else -1. The handler reads nothing else.
std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
// Which signals the watch took: one the program was started with ignored (nohup) stays ignored.
bool g_taken[sizeof kSignals / sizeof kSignals[0]];

// Only what is safe in a signal handler: one write to a non-blocking pipe. A full pipe drops
// the byte: the watcher has signals enough to read already.
void OnSignal(int signal) {
  const int savedErrno = errno;
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    const ssize_t written = write(fd, &byte, 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

// The native dialogs are the toolkit's GTK dialogs that no wx window stands for. The calls are
// looked up at run time so that the build needs no GTK headers.
void CancelNativeDialogs() {
  struct List {
    void* data;
    List* next;
    List* prev;
  };
  using ListToplevels = List* (*)();
  using FreeList = void (*)(List*);
  using GetType = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using GetFlag = int (*)(void*);
  using Respond = void (*)(void*, int);
  auto find = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
  const auto listToplevels = reinterpret_cast<ListToplevels>(find("gtk_window_list_toplevels"));
  const auto freeList = reinterpret_cast<FreeList>(find("g_list_free"));
  const auto dialogType = reinterpret_cast<GetType>(find("gtk_dialog_get_type"));
  const auto isA = reinterpret_cast<IsA>(find("g_type_check_instance_is_a"));
  const auto isModal = reinterpret_cast<GetFlag>(find("gtk_window_get_modal"));
  const auto isVisible = reinterpret_cast<GetFlag>(find("gtk_widget_get_visible"));
  const auto respond = reinterpret_cast<Respond>(find("gtk_dialog_response"));
  if (!listToplevels || !freeList || !dialogType || !isA || !isModal || !isVisible || !respond)
    return;
  constexpr int kResponseDeleteEvent = -4;
  List* windows = listToplevels();
  for (List* node = windows; node != nullptr; node = node->next) {
    if (node->data != nullptr && isA(node->data, dialogType()) && isModal(node->data) &&
        isVisible(node->data))
      respond(node->data, kResponseDeleteEvent);
  }
  freeList(windows);
}

// The modal dialogs being shown (every toolkit dialog and native box calls the hooks around
// its modal loop), and the tasks that wait for there to be none.
class ModalDialogCount : public wxModalDialogHook {
 public:
  static ModalDialogCount& Get() {
    // Made once, and kept until the module's end: the toolkit calls registered hooks as long as
    // dialogs show.
    static ModalDialogCount* count = [] {
      auto* made = new ModalDialogCount;
      made->Register();
      return made;
    }();
    // Every module has its own count (the program and each plug-in link this code). A plug-in
    // is unloaded before the program ends, and the toolkit must never call the hook of a module
    // that is gone: the module's count leaves the toolkit's hooks, and is freed, when the
    // module goes.
    static struct Unhook {
      ~Unhook() {
        delete count;  // its destructor takes it out of the toolkit's hooks
        count = nullptr;
      }
    } unhook;
    return *count;
  }
  void WhenNone(std::function<void()> task) {
    if (shown_ == 0) {
      task();
      return;
    }
    waiting_.push_back(std::move(task));
  }

  // The dialogs being shown, the program's own loops among them (not modal to the toolkit).
  std::vector<wxWeakRef<wxDialog>> Shown() const { return dialogs_; }

 protected:
  int Enter(wxDialog* dialog) override {
    ++shown_;
    dialogs_.emplace_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
      if (it->get() == dialog) {
        dialogs_.erase(it);
        break;
      }
    }
    dialogs_.erase(std::remove_if(dialogs_.begin(), dialogs_.end(),
                                  [](const wxWeakRef<wxDialog>& d) { return d.get() == nullptr; }),
                   dialogs_.end());
    if (--shown_ > 0 || waiting_.empty()) return;
    // Out of the last dialog's ShowModal, in the loop around it.
    std::vector<std::function<void()>> tasks;
    tasks.swap(waiting_);
    if (wxTheApp != nullptr)
      wxTheApp->CallAfter([tasks] {
        for (const auto& task : tasks) WhenNoModalDialogIsShown(task);
      });
  }

 private:
  int shown_ = 0;
  std::vector<wxWeakRef<wxDialog>> dialogs_;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace

void WhenNoModalDialogIsShown(std::function<void()> task) {
  ModalDialogCount::Get().WhenNone(std::move(task));
}

void CancelModalWindows() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }
  CancelNativeDialogs();
  // The program's own loops, innermost first: each one's window is asked to end what it waits
  // for, then closed as the user would close it.
  std::vector<wxWeakRef<wxDialog>> shown = ModalDialogCount::Get().Shown();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    wxDialog* dialog = it->get();
    // The toolkit's modal dialogs and the native boxes were answered above.
    if (dialog == nullptr || dialog->IsModal() || dynamic_cast<wxMessageDialogBase*>(dialog) ||
        dynamic_cast<wxFileDialogBase*>(dialog) || dynamic_cast<wxDirDialogBase*>(dialog))
      continue;
    wxCommandEvent abort(wxEVT_BUTTON, wxID_ABORT);
    abort.SetEventObject(dialog);
    abort.StopPropagation();
    dialog->ProcessWindowEvent(abort);
    if (it->get() != nullptr) it->get()->Close(false);
  }
}

ProgramModalLoop::ProgramModalLoop(wxDialog* dialog) : dialog_(dialog) {
  ModalDialogCount::Get();
  // What a hook answers is for dialogs the toolkit shows: this loop runs whatever it says.
  static_cast<void>(wxModalDialogHook::CallEnter(dialog_));
}

ProgramModalLoop::~ProgramModalLoop() { wxModalDialogHook::CallExit(dialog_); }

SessionEndSignals::SessionEndSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  // The dialogs shown from now on are counted, for a close that must wait for them.
  ModalDialogCount::Get();
  if (g_writeFd.load() >= 0 || pipe2(pipe_, O_CLOEXEC) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  fcntl(pipe_[1], F_SETFL, fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
  OnMessage(kSignalMessage, [this](WPARAM signal, LPARAM) {
    if (onSignal_) onSignal_(static_cast<int>(signal));
    return LRESULT{0};
  });
  watcher_ = std::thread(&SessionEndSignals::Watch, this);
  g_writeFd.store(pipe_[1]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    g_taken[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
    g_taken[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
  installed_ = true;
}

SessionEndSignals::~SessionEndSignals() {
  if (installed_) {
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
      if (g_taken[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd.store(-1);
  }
  if (watcher_.joinable()) {
    // The stop byte waits behind any signal still in the pipe; posts to this target after
    // it is gone reach nothing.
    while (write(pipe_[1], &kStopByte, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

void SessionEndSignals::Watch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = read(pipe_[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || byte == kStopByte) return;
    PostMessage(GetSafeHwnd(), kSignalMessage, byte);
  }
}

}  // namespace orv::ui

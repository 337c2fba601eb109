#pragma once
// The end of the desktop session as the system tells it to a program: SIGTERM (the session or
// the system going down, a service manager stopping the session's processes) and SIGHUP (the
// terminal or the session leader gone). While a watch is installed these signals no longer end
// the process at once: the signal handler only writes the signal's number into a pipe, a
// watcher thread reads it and posts it to the UI thread, and the owner's callback runs there,
// once per signal, where it may save and close windows.
//
// A signal the process was started with ignored (SIGHUP under nohup) stays ignored: the program
// was asked to outlive its terminal.
//
// One watch at a time in the process (a second one installs nothing). Destroying the watch
// gives the signals back the actions they had before it. Create and destroy it on the UI thread.

#include <functional>
#include <thread>

#include "platform/ui/Dispatcher.h"

class wxDialog;

namespace orv::ui {

class SessionEndSignals : public MessageTarget {
 public:
  // `onSignal` gets the signal's number on the UI thread.
  explicit SessionEndSignals(std::function<void(int)> onSignal);
  ~SessionEndSignals() override;
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

  // False when the signals could not be taken (another watch holds them, no pipe).
  bool Installed() const { return installed_; }

 private:
  void Watch();

  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  bool installed_ = false;
  std::thread watcher_;
};

// Cancels the modal windows open on the UI thread: the toolkit's modal dialogs end with Cancel
// and the native ones (message boxes, file dialogs) answer as their window's close would. The
// loops the program runs itself (ProgramModalLoop) are asked to end: their window gets a button
// event of id wxID_ABORT (a progress box cuts its work short) and is then closed as its close
// box would. A closing program calls it when nobody is there to answer them. UI thread only.
void CancelModalWindows();

// Marks a modal loop the program runs itself over `dialog` (a progress box over work the caller
// waits for, a dialog shown modal by its own event loop) for as long as it lives: the toolkit's
// modal hooks are told of it as of a modal dialog, in whichever module it runs, so a closing
// program waits for it (WhenNoModalDialogIsShown) and CancelModalWindows ends it. UI thread only.
class ProgramModalLoop {
 public:
  explicit ProgramModalLoop(wxDialog* dialog);
  ~ProgramModalLoop();
  ProgramModalLoop(const ProgramModalLoop&) = delete;
  ProgramModalLoop& operator=(const ProgramModalLoop&) = delete;

 private:
  wxDialog* dialog_;
};

// Runs `task` on the UI thread once no modal dialog is shown any more: at once when none is,
// else after the last one's ShowModal has returned (a window the dialog's caller still holds
// must not be destroyed from inside the dialog's loop). Counts the dialogs shown from the first
// call of this or of a SessionEndSignals on. UI thread only.
void WhenNoModalDialogIsShown(std::function<void()> task);

}  // namespace orv::ui

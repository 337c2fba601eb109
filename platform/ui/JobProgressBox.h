#pragma once
// A small box that shows a background job's progress: a line of text, a gauge and a cancel
// button (also the close box). Shown modeless, the rest of the program stays usable meanwhile;
// the owner destroys the box when the job has finished. RunJobWithProgress shows it over a
// short job whose caller needs the result before going on.

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

class wxGauge;
class wxStaticText;
class wxButton;
class wxWindow;

namespace orv::ui {

class JobControl;

class JobProgressBox {
 public:
  // Shows the box over `parent`; `onCancel` runs (on the UI thread) when the user asks to
  // cancel, after which the button is disabled. Without `onCancel` the box has no button and
  // its close box does nothing.
  JobProgressBox(wxWindow* parent, const std::wstring& title, std::function<void()> onCancel);
  ~JobProgressBox();
  JobProgressBox(const JobProgressBox&) = delete;
  JobProgressBox& operator=(const JobProgressBox&) = delete;

  // Shows `text`; the gauge shows done of total (total 0 or less: done moves it along).
  void Update(int done, int total, const std::wstring& text);
  void Raise();

  wxDialog* Window() const { return m_dialog.get(); }
  std::wstring Text() const;
  bool CancelAsked() const { return m_cancelAsked; }
  // The button's action, as clicking it does.
  void AskCancel();

 private:
  wxWeakRef<wxDialog> m_dialog;  // gone with its parent, if that goes first
  wxStaticText* m_text = nullptr;
  wxGauge* m_gauge = nullptr;
  wxButton* m_cancel = nullptr;
  std::function<void()> m_onCancel;
  bool m_cancelAsked = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Runs `work` on a job thread of its own while a box over `parent` shows `text` (and the work's
// reports); the other windows are disabled and the event loop keeps running until the work has
// returned. With `cancellable` the box's cancel button cancels the job. When the program must
// end first (the desktop session ends: CancelModalWindows), the job is aborted and `abort`
// (when given) cuts short what the work waits for that the job's abort flag does not reach;
// the loop still ends only once the work has returned. False when no thread could be started
// (the work did not run).
bool RunJobWithProgress(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                        const std::function<void(JobControl&)>& work, bool cancellable = false,
                        const std::function<void()>& abort = nullptr);

// The same for a work with a result; `failed` is the result when the work could not run.
template <class Result>
Result RunJobWithProgress(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                          const std::function<Result(JobControl&)>& work, Result failed,
                          bool cancellable = false, const std::function<void()>& abort = nullptr) {
  Result result = failed;
  RunJobWithProgress(
      parent, title, text, [&work, &result](JobControl& control) { result = work(control); },
      cancellable, abort);
  return result;
}

}  // namespace orv::ui

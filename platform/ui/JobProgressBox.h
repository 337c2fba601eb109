#pragma once
// A small modeless box that shows a background job's progress: a line of text, a gauge and a
// cancel button (also the close box). The rest of the program stays usable meanwhile. The
// owner destroys the box when the job has finished.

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

class JobProgressBox {
 public:
  // Shows the box over `parent`; `onCancel` runs (on the UI thread) when the user asks to
  // cancel, after which the button is disabled.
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

}  // namespace orv::ui

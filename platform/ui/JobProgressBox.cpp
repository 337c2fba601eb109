#include "platform/ui/JobProgressBox.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/ui/BackgroundJob.h"
#include "platform/ui/SessionEndSignals.h"

namespace orv::ui {
namespace {

constexpr int kTextWidth = 420;
constexpr int kGaugeRange = 100;

}  // namespace

JobProgressBox::JobProgressBox(wxWindow* parent, const std::wstring& title,
                               std::function<void()> onCancel)
    : m_onCancel(std::move(onCancel)) {
  m_dialog = new wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_text = new wxStaticText(m_dialog, wxID_ANY, wxEmptyString, wxDefaultPosition,
                            wxSize(kTextWidth, -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  m_gauge = new wxGauge(m_dialog, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(kTextWidth, -1));
  sizer->Add(m_text, 0, wxALL | wxEXPAND, 10);
  sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  // The window is destroyed later than this object: its handlers check that it still lives.
  if (m_onCancel) {
    m_cancel = new wxButton(m_dialog, wxID_CANCEL);
    sizer->Add(m_cancel, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_RIGHT, 10);
    m_cancel->Bind(wxEVT_BUTTON, [this, alive = m_alive](wxCommandEvent&) {
      if (*alive) AskCancel();
    });
  }
  m_dialog->SetSizerAndFit(sizer);
  // The close box cancels; the box itself goes only when its owner destroys it.
  m_dialog->Bind(wxEVT_CLOSE_WINDOW, [this, alive = m_alive](wxCloseEvent& event) {
    if (!*alive) {
      event.Skip();
      return;
    }
    if (event.CanVeto()) event.Veto();
    AskCancel();
  });
  if (parent) m_dialog->CentreOnParent();
  m_dialog->Show();
}

JobProgressBox::~JobProgressBox() {
  *m_alive = false;
  if (m_dialog) m_dialog->Destroy();
}

void JobProgressBox::Update(int done, int total, const std::wstring& text) {
  if (!m_dialog) return;
  m_text->SetLabel(wxString(text));
  if (total > 0) {
    m_gauge->SetRange(total);
    m_gauge->SetValue(std::clamp(done, 0, total));
  } else {
    m_gauge->SetRange(kGaugeRange);
    m_gauge->SetValue(done % (kGaugeRange + 1));
  }
}

void JobProgressBox::Raise() {
  if (m_dialog) m_dialog->Raise();
}

std::wstring JobProgressBox::Text() const {
  return m_dialog ? m_text->GetLabel().ToStdWstring() : std::wstring();
}

void JobProgressBox::AskCancel() {
  if (m_cancelAsked || !m_onCancel) return;
  m_cancelAsked = true;
  if (m_dialog) m_cancel->Disable();
  m_onCancel();
}

bool RunJobWithProgress(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                        const std::function<void(JobControl&)>& work, bool cancellable,
                        const std::function<void()>& abort) {
  // The job lives here, not with a window: its finish always comes and ends the loop.
  BackgroundJob job;
  JobProgressBox box(parent, title,
                     cancellable ? std::function<void()>([&job] { job.Cancel(); }) : nullptr);
  box.Update(0, 0, text);
  wxGUIEventLoop loop;
  bool running = false;  // the loop has been started
  bool done = false;
  const bool started = job.Start(
      [&work](JobControl& control) { work(control); },
      [&] {
        done = true;
        // The end may come while a loop started inside this one runs (another waited job, a
        // dialog): this loop ends once that one has returned.
        if (running) loop.ScheduleExit();
      },
      [&box, &text](int finished, int total, const std::wstring& report) {
        box.Update(finished, total, report.empty() ? text : report);
      });
  if (!started) return false;
  if (done) return true;
  // The user waits for the result: the other windows take no input meanwhile.
  wxWindowDisabler others(box.Window());
  // A closing program waits for this loop, and the session's end aborts the job.
  wxDialog* window = box.Window();
  window->Bind(
      wxEVT_BUTTON,
      [&job, &abort](wxCommandEvent&) {
        job.Abort();
        if (abort) abort();
      },
      wxID_ABORT);
  const ProgramModalLoop counted(window);
  if (!done) {
    running = true;
    loop.Run();
  }
  return true;
}

}  // namespace orv::ui

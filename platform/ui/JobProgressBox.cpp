#include "platform/ui/JobProgressBox.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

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
  m_cancel = new wxButton(m_dialog, wxID_CANCEL);
  sizer->Add(m_text, 0, wxALL | wxEXPAND, 10);
  sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(m_cancel, 0, wxALL | wxALIGN_RIGHT, 10);
  m_dialog->SetSizerAndFit(sizer);
  // The window is destroyed later than this object: its handlers check that it still lives.
  m_cancel->Bind(wxEVT_BUTTON, [this, alive = m_alive](wxCommandEvent&) {
    if (*alive) AskCancel();
  });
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
  if (m_cancelAsked) return;
  m_cancelAsked = true;
  if (m_dialog) m_cancel->Disable();
  if (m_onCancel) m_onCancel();
}

}  // namespace orv::ui

/*
 * Builds a form of controls addressed by integer id, either inside a scrolling panel placed in a
 * parent pane or inside a top-level resizable dialog, and keeps each control's window, kind and
 * combo option values in a map keyed by id. Button, check, radio, combo and Enter events are
 * routed to SendCommand, which runs the handler registered with OnCommand for that id, and
 * report-grid notifications go through RouteGridNotify to handlers keyed by control id and code. A
 * host must be made with CreateChild or Create before any control is added; ShowDialog applies
 * only to a Create dialog and, when modal with an owner, runs a nested event loop that HideDialog
 * or the destructor ends. Every bound handler captures the shared alive flag and does nothing once
 * the object is gone.
 */
#include "platform/ui/ControlDialog.h"

#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/wx.h>

#include "platform/ui/ListCombo.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/SessionEndSignals.h"
#include "platform/ui/StyleAskedOnce.h"
#include "platform/ui/model/ReportCtrl.h"

namespace orv::ui {

// One added control; `grid` is set only for report grids, which the text accessors refuse, and
// `values` stays parallel to the combo's entries so entry i maps to values[i].
struct CControlDialog::Control {
  CtrlKind kind = CtrlKind::Static;
  wxWindow* window = nullptr;
  ReportGridWindow* grid = nullptr;
  std::vector<int64_t> values;  // combo entries' option values, in list order
};

CControlDialog::CControlDialog() = default;

// Ends a running modal loop first, so ShowDialog returns IDCANCEL once control goes back to that
// loop.
CControlDialog::~CControlDialog() {
  if (loop_) loop_->ScheduleExit(IDCANCEL);
  // The owner is enabled again only if it was left disabled.
  if (owner_ && !owner_->IsEnabled()) owner_->Enable(true);
  *alive_ = false;  // bound handlers of the window outlive this object until it is deleted
  // The flag is cleared before this call so the panel's destroy handler, which runs during it,
  // leaves host_ and controls_ alone.
  if (host_) host_->Destroy();
}

bool CControlDialog::CreateChild(wxWindow* parent, int id, int width, int height) {
  // Fails when a host already exists, from this call or from Create, or when there is no parent.
  if (host_ || !parent) return false;
  // The panel scrolls vertically once its content is taller than the pane it sits in (its
  // owner sets the content's height as the virtual size).
  auto* panel = new wxScrolledWindow(parent, id, wxDefaultPosition, wxSize(width, height),
                                     wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxVSCROLL);
  // Vertical scrolling moves in 8-pixel units; the zero rules out horizontal scrolling.
  panel->SetScrollRate(0, 8);
  panel->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
  host_ = panel;
  // The panel starts hidden; the caller shows it once its controls are in place.
  host_->Hide();
  // The parent may go first (a host pane closed with its frame): the panel and its controls
  // are gone then, and nothing may reach them any more.
  host_->Bind(wxEVT_DESTROY, [this, alive = alive_, panel = host_](wxWindowDestroyEvent& e) {
    // Only the panel's own destruction clears the state. The Control records hold window pointers
    // that are invalid by then.
    if (*alive && e.GetEventObject() == panel) {
      host_ = nullptr;
      controls_.clear();
    }
    e.Skip();
  });
  return true;
}

bool CControlDialog::Create(wxWindow* parent, std::wstring_view title, int width, int height) {
  // host_ and dialog_ point to the same window, so the control methods work the same on both kinds
  // of host.
  if (host_) return false;
  host_ = dialog_ = new wxDialog(parent, wxID_ANY, wxString(std::wstring(title)), wxDefaultPosition,
                         wxSize(width, height), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // The given size becomes the client area, not the outer frame.
  dialog_->SetClientSize(width, height);
  dialog_->Bind(wxEVT_CLOSE_WINDOW, [this, alive = alive_](wxCloseEvent& e) {
    // A vetoable close, such as the title-bar button, is turned into OnClose; a forced close, or
    // one after this object is gone, goes ahead.
    if (*alive && e.CanVeto()) {
      e.Veto();
      OnClose();
    } else {
      e.Skip();
    }
  });
  return true;
}

CControlDialog::Control* CControlDialog::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

bool CControlDialog::AddControl(int id, CtrlKind kind, std::wstring_view text, const RECT& rc) {
  // Fails without a host or when the id is already used; a failed call adds nothing.
  if (!host_ || Find(id)) return false;
  const wxString label(std::wstring{text});
  const wxPoint pos(rc.left, rc.top);
  // For example, RECT {10, 20, 110, 45} gives position (10, 20) and size 100 x 25.
  const wxSize size(rc.right - rc.left, rc.bottom - rc.top);
  wxWindow* w = nullptr;
  switch (kind) {
    case CtrlKind::Static: {
      // The dialog's font is set on every label, and wx reads a label's font first each time.
      auto* text = new StyleAskedOnce<wxStaticText>();
      text->Create(host_, id, label, pos, size);
      w = text;
      break;
    }
    case CtrlKind::Edit:
      w = new wxTextCtrl(host_, id, label, pos, size, wxTE_PROCESS_ENTER);
      break;
    case CtrlKind::EditMulti:
      w = new wxTextCtrl(host_, id, label, pos, size, wxTE_MULTILINE);
      break;
    case CtrlKind::Password:
      w = new wxTextCtrl(host_, id, label, pos, size, wxTE_PASSWORD | wxTE_PROCESS_ENTER);
      break;
    case CtrlKind::Button:
      w = new wxButton(host_, id, label, pos, size);
      break;
    case CtrlKind::CheckBox:
      w = new wxCheckBox(host_, id, label, pos, size);
      break;
    case CtrlKind::Radio:
      w = new wxRadioButton(host_, id, label, pos, size);
      break;
    case CtrlKind::RadioGroup:
      // Starts a new radio group; later Radio buttons join it until the next RadioGroup.
      w = new wxRadioButton(host_, id, label, pos, size, wxRB_GROUP);
      break;
    case CtrlKind::ComboList:
      // A read-only list ignores the text; its entries come from FillComboFromOptions.
      w = new wxComboBox(host_, id, wxString(), pos, size, 0, nullptr, wxCB_READONLY);
      OpenListOnFaceClick(static_cast<wxComboBox*>(w));
      break;
    case CtrlKind::ComboEdit:
      w = new wxComboBox(host_, id, label, pos, size, 0, nullptr, wxTE_PROCESS_ENTER);
      break;
    case CtrlKind::Group:
      w = new wxStaticBox(host_, id, label, pos, size);
      break;
  }
  if (!w) return false;
  auto control = std::make_unique<Control>();
  control->kind = kind;
  control->window = w;
  // The lambda captures the id, not the window, and every kind runs the same SendCommand. Static,
  // EditMulti and Group bind nothing and never send commands.
  auto run = [this, id, alive = alive_](wxCommandEvent&) {
    if (*alive) SendCommand(id);
  };
  switch (kind) {
    case CtrlKind::Button:
      w->Bind(wxEVT_BUTTON, run);
      break;
    case CtrlKind::CheckBox:
      w->Bind(wxEVT_CHECKBOX, run);
      break;
    case CtrlKind::Radio:
    case CtrlKind::RadioGroup:
      w->Bind(wxEVT_RADIOBUTTON, run);
      break;
    case CtrlKind::ComboList:
    case CtrlKind::ComboEdit:
      w->Bind(wxEVT_COMBOBOX, run);
      w->Bind(wxEVT_TEXT_ENTER, run);
      break;
    case CtrlKind::Edit:
    case CtrlKind::Password:
      w->Bind(wxEVT_TEXT_ENTER, run);
      break;
    default:
      break;
  }
  controls_[id] = std::move(control);
  return true;
}

ReportGridWindow* CControlDialog::AddReportGrid(int id, CMyReportCtrl& model,
                                                std::wstring_view layout, const RECT& rc) {
  if (!host_ || Find(id)) return nullptr;
  // The grid is created on the host, so it scrolls and is destroyed with the other controls.
  ReportGridWindow* grid = GfxInitReportCtrl2(model, host_, id, layout);
  if (!grid) return nullptr;
  grid->GetWindow()->SetSize(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  // Notifications go through the handlers set with OnGridNotify; after destruction they answer 0.
  model.SetNotifyHandler([this, alive = alive_](ReportNotify& nm) -> LRESULT {
    return *alive ? RouteGridNotify(nm) : 0;
  });
  auto control = std::make_unique<Control>();
  control->window = grid->GetWindow();
  control->grid = grid;
  controls_[id] = std::move(control);
  return grid;
}

LRESULT CControlDialog::RouteGridNotify(ReportNotify& nm) {
  auto it = gridHandlers_.find({nm.ctrlId, nm.code});
  // A control id and code pair with no handler answers 0.
  return it == gridHandlers_.end() ? 0 : it->second(nm);
}

wxWindow* CControlDialog::GetDlgItem(int id) const {
  Control* c = Find(id);
  return c ? c->window : nullptr;
}

bool CControlDialog::SetDlgItemText(int id, std::wstring_view text) {
  Control* c = Find(id);
  // Grids carry no text, so they answer false here and an empty string in GetDlgItemText.
  if (!c || c->grid) return false;
  const wxString s(std::wstring{text});
  if (auto* t = dynamic_cast<wxTextCtrl*>(c->window)) {
    // ChangeValue sends no text-change event.
    t->ChangeValue(s);
  } else if (auto* cb = dynamic_cast<wxComboBox*>(c->window)) {
    // A read-only list can only show one of its entries. The text must match a label exactly, in
    // case too, or the call answers false.
    if (c->kind == CtrlKind::ComboList) return SelectComboByLabel(id, text);
    cb->ChangeValue(s);
  } else {
    // Labels, buttons, check boxes, radio buttons and group boxes.
    c->window->SetLabel(s);
  }
  return true;
}

std::wstring CControlDialog::GetDlgItemText(int id) const {
  Control* c = Find(id);
  if (!c || c->grid) return {};
  if (auto* t = dynamic_cast<wxTextCtrl*>(c->window)) return t->GetValue().ToStdWstring();
  if (auto* cb = dynamic_cast<wxComboBox*>(c->window)) return cb->GetValue().ToStdWstring();
  return c->window->GetLabel().ToStdWstring();
}

bool CControlDialog::CheckDlgButton(int id, bool checked) {
  Control* c = Find(id);
  if (!c) return false;
  // Only check boxes and radio buttons have a checked state; other kinds answer false.
  if (auto* cb = dynamic_cast<wxCheckBox*>(c->window)) {
    cb->SetValue(checked);
    return true;
  }
  if (auto* rb = dynamic_cast<wxRadioButton*>(c->window)) {
    rb->SetValue(checked);
    return true;
  }
  return false;
}

bool CControlDialog::IsDlgButtonChecked(int id) const {
  Control* c = Find(id);
  if (!c) return false;
  if (auto* cb = dynamic_cast<wxCheckBox*>(c->window)) return cb->GetValue();
  if (auto* rb = dynamic_cast<wxRadioButton*>(c->window)) return rb->GetValue();
  return false;
}

bool CControlDialog::EnableDlgItem(int id, bool enable) {
  Control* c = Find(id);
  if (!c) return false;
  c->window->Enable(enable);
  return true;
}

bool CControlDialog::IsDlgItemEnabled(int id) const {
  Control* c = Find(id);
  // IsThisEnabled reads the control's own flag, so the answer is true even while its host is
  // disabled.
  return c && c->window->IsThisEnabled();
}

bool CControlDialog::ShowDlgItem(int id, bool show) {
  Control* c = Find(id);
  if (!c) return false;
  c->window->Show(show);
  return true;
}

bool CControlDialog::IsDlgItemShown(int id) const {
  Control* c = Find(id);
  // This is the control's own flag, so it can be true while the host is still hidden.
  return c && c->window->IsShown();
}

// Answers the entry count, or -1 when the id is not a combo. For values {5, 7, 9}, current 7
// selects entry 1. Current 8 finds nothing, so a read-only list shows no selection and an editable
// combo gets no forced selection.
int CControlDialog::FillComboFromOptions(int id, const COptionList& options, int64_t current) {
  Control* c = Find(id);
  auto* cb = c ? dynamic_cast<wxComboBox*>(c->window) : nullptr;
  if (!cb) return -1;
  cb->Clear();
  c->values.clear();
  for (const auto& e : options.Entries()) {
    cb->Append(wxString(e.label));
    c->values.push_back(e.value);
  }
  int at = options.IndexOfValue(current);
  if (at >= 0) {
    cb->SetSelection(at);
  } else if (c->kind == CtrlKind::ComboList) {
    cb->SetSelection(wxNOT_FOUND);
  }
  return static_cast<int>(options.Size());
}

int CControlDialog::FillComboFromOptions(int id, std::wstring_view optionText, int64_t current,
                                         wchar_t sep) {
  COptionList options;
  // A parse failure answers -1 and leaves the combo as it was.
  if (!options.Parse(optionText, sep)) return -1;
  return FillComboFromOptions(id, options, current);
}

bool CControlDialog::SelectComboByValue(int id, int64_t value) {
  Control* c = Find(id);
  auto* cb = c ? dynamic_cast<wxComboBox*>(c->window) : nullptr;
  if (!cb) return false;
  // With duplicate values the first match wins.
  for (size_t i = 0; i < c->values.size(); ++i) {
    if (c->values[i] == value) {
      cb->SetSelection(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

bool CControlDialog::SelectComboByLabel(int id, std::wstring_view label) {
  Control* c = Find(id);
  auto* cb = c ? dynamic_cast<wxComboBox*>(c->window) : nullptr;
  if (!cb) return false;
  int at = cb->FindString(wxString(std::wstring{label}), true);
  if (at == wxNOT_FOUND) return false;
  cb->SetSelection(at);
  return true;
}

bool CControlDialog::GetComboValue(int id, int64_t* value) const {
  Control* c = Find(id);
  auto* cb = c ? dynamic_cast<wxComboBox*>(c->window) : nullptr;
  if (!cb) return false;
  int at = cb->GetSelection();
  // Fails with no selection (-1), for example when an editable combo holds typed text, or when the
  // index lies past the stored values.
  if (at < 0 || static_cast<size_t>(at) >= c->values.size()) return false;
  *value = c->values[static_cast<size_t>(at)];
  return true;
}

void CControlDialog::OnCommand(int id, std::function<void()> handler) {
  // Replaces any earlier handler for the id; it may be set before or after the control is added.
  commands_[id] = std::move(handler);
}

void CControlDialog::OnGridNotify(int id, int code, std::function<LRESULT(ReportNotify&)> handler) {
  gridHandlers_[{id, code}] = std::move(handler);
}

bool CControlDialog::SendCommand(int id) {
  // Can also be called directly to run a command as if its control had fired; false when no
  // handler exists.
  auto it = commands_.find(id);
  if (it == commands_.end()) return false;
  it->second();
  return true;
}

int CControlDialog::ShowDialog(wxWindow* owner, bool modal) {
  // Only a dialog made by Create can be shown, and not twice; both cases answer 0.
  if (!dialog_ || shown_) return 0;
  shown_ = true;
  owner_ = owner ? owner : dialog_->GetParent();
  modal_ = modal;
  dialog_->Show(true);
  dialog_->CentreOnParent();
  dialog_->Raise();
  // Modeless, or modal with no owner or parent, returns at once with 0.
  if (!modal_ || !owner_) return 0;
  owner_->Enable(false);
  wxGUIEventLoop loop;
  loop_ = &loop;
  // A closing program waits for this loop; the session's end closes the window, which ends it.
  const ProgramModalLoop counted(dialog_);
  loopResult_ = loop.Run();
  // The loop lives on this stack frame, so the pointer must not outlive this call.
  loop_ = nullptr;
  return loopResult_;
}

void CControlDialog::HideDialog() {
  if (!dialog_) return;
  // Re-enabling before hiding lets activation return to the owner.
  if (owner_ && modal_) owner_->Enable(true);
  dialog_->Show(false);
  shown_ = false;
  // Ends a running modal loop, so ShowDialog returns IDCANCEL.
  if (loop_) loop_->ScheduleExit(IDCANCEL);
  modal_ = false;
  owner_ = nullptr;
}

bool CControlDialog::IsModalLoopRunning() const { return loop_ != nullptr; }

void CControlDialog::SetDialogFont(std::wstring_view faceName, int pointSize, bool bold) {
  // Applies to the host and every window under it at this moment; controls added later keep their
  // default font.
  if (!host_) return;
  wxFont font(wxFontInfo(pointSize).FaceName(wxString(std::wstring{faceName})).Bold(bold));
  // A std::function is needed because the lambda calls itself for each child.
  std::function<void(wxWindow*)> apply = [&](wxWindow* w) {
    w->SetFont(font);
    if (auto* grid = dynamic_cast<wxGrid*>(w)) {
      grid->SetDefaultCellFont(font);
      // Grid column labels get a bold copy of the same font.
      grid->SetLabelFont(font.Bold());
    }
    for (wxWindow* child : w->GetChildren()) apply(child);
  };
  apply(host_);
  host_->Refresh();
}

}  // namespace orv::ui

/*
 * Builds and runs the record editor. CreateDialog makes the window once, with a property grid
 * above the standard OK and Cancel buttons, and BuildForm then fills the grid from
 * RecordEditorForm(m_mode). DoModal creates the window on demand and runs the modal loop. Only in
 * company mode does BuildForm start fields from m_values and keep each property with its field, so
 * that OnOk can commit the editor and ReadCompanyForm can copy texts and dates back into m_values
 * before the dialog closes. Dates move between SYSTEMTIME and wxDateTime, and ZeroDate stands for
 * no date.
 */
#include "plugin/community/dataview/DataInputDlg.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include "platform/ui/DbViewBase.h"

const wchar_t kDataInputCaption[] = L"Add New Inspection Status";

namespace {

constexpr size_t kLabelChars = 256;

// The zero date of the dialog's date members: 30 December 1899.
wxDateTime ZeroDate() { return wxDateTime(30, wxDateTime::Dec, 1899); }

// The month shifts by one because SYSTEMTIME counts January as 1 and wxDateTime counts it as 0.
wxDateTime ToWx(const SYSTEMTIME& t) {
  return wxDateTime(t.wDay, static_cast<wxDateTime::Month>(t.wMonth - 1), t.wYear, t.wHour,
                    t.wMinute, t.wSecond);
}

std::optional<SYSTEMTIME> FromWx(const wxDateTime& d) {
  // An invalid date or the zero date becomes no date, so a date field left at its start value
  // clears the client's date instead of storing 30 December 1899.
  if (!d.IsValid() || d.IsSameDate(ZeroDate())) return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(d.GetYear());
  t.wMonth = static_cast<WORD>(d.GetMonth() + 1);
  t.wDay = static_cast<WORD>(d.GetDay());
  t.wHour = static_cast<WORD>(d.GetHour());
  t.wMinute = static_cast<WORD>(d.GetMinute());
  t.wSecond = static_cast<WORD>(d.GetSecond());
  return t;
}

}  // namespace

CDataInputDlg::CDataInputDlg(wxWindow* parent, CDbViewBase* owner, int mode, int flag,
                             app_run_setting_s* run, login_info_s* login)
    : m_owner(owner), m_mode(mode), m_flag(flag) {
  // Only the parent is set here; the window itself is made later by CreateDialog.
  SetParent(parent);
}

CDataInputDlg::~CDataInputDlg() = default;

void CDataInputDlg::SetClientValues(const ClientValues_s& values) { m_values = values; }

bool CDataInputDlg::CreateDialog() {
  // The window is made at most once, so a later SetMode does not rebuild the form.
  if (m_created) return true;
  if (!wxDialog::Create(GetParent(), IDD_DATA_INPUT, wxString(kDataInputCaption),
                        wxDefaultPosition, wxSize(460, 620),
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  m_created = true;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_grid = new wxPropertyGrid(this, IDC_DATA_INPUT_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_BOLD_MODIFIED);
  sizer->Add(m_grid, 1, wxEXPAND | wxALL, 4);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizer(sizer);
  // Bound to wxID_OK so that OnOk reads the form before the dialog's own OK handling ends the
  // modal loop.
  Bind(wxEVT_BUTTON, &CDataInputDlg::OnOk, this, wxID_OK);
  BuildForm();
  CentreOnParent();
  return true;
}

int CDataInputDlg::DoModal() {
  if (!CreateDialog()) return wxID_CANCEL;
  return ShowModal();
}

std::wstring CDataInputDlg::Label(const EditorField_s& field) const {
  if (!m_owner) return field.caption;
  wchar_t text[kLabelChars] = {};
  m_owner->GetKeywordFromDbByLanguage(field.key.c_str(), field.caption.c_str(),
                                      field.caption.c_str(), 0, text, kLabelChars);
  // An empty answer from the lookup falls back to the caption.
  return text[0] ? std::wstring(text) : field.caption;
}

void CDataInputDlg::BuildForm() {
  if (!m_grid) return;
  // Clearing the grid and m_fields together keeps every stored property pointing at a live
  // property of the current form.
  m_grid->Clear();
  m_fields.clear();
  const EditorForm_s form = RecordEditorForm(m_mode);
  wxPGProperty* top = nullptr;
  if (!form.top.empty()) top = m_grid->Append(new wxPropertyCategory(wxString(form.top)));
  int n = 0;
  for (const EditorCategory_s& category : form.categories) {
    auto* group = new wxPropertyCategory(wxString(category.caption));
    if (top)
      m_grid->AppendIn(top, group);
    else
      m_grid->Append(group);
    for (const EditorField_s& field : category.fields) {
      // The names f1, f2 and so on are numbered across all categories, so each is unique in the
      // grid.
      const wxString name = wxString::Format("f%d", ++n);
      wxPGProperty* property = nullptr;
      if (field.date) {
        // A date field starts at the zero date; in inspection mode it starts at the current time,
        // and in company mode at the client's stored date when there is one.
        wxDateTime value = ZeroDate();
        if (m_mode == kEditorInspection) {
          value = wxDateTime::Now();
        } else if (m_mode == kEditorCompany) {
          if (auto* date = CompanyFieldDate(&m_values, field.caption); date && *date)
            value = ToWx(**date);
        }
        property = new wxDateProperty(wxString(Label(field)), name, value);
      } else {
        const std::wstring text =
            m_mode == kEditorCompany ? CompanyFieldText(m_values, field.caption) : std::wstring();
        property = new wxStringProperty(wxString(Label(field)), name, wxString(text));
      }
      m_grid->AppendIn(group, property);
      // Only company properties are recorded; the values typed in the other modes are never read
      // back.
      if (m_mode == kEditorCompany) m_fields.emplace_back(property, field);
    }
    // When form.expanded is false each category is collapsed; otherwise everything is expanded
    // after the loop.
    if (!form.expanded) m_grid->Collapse(group);
  }
  if (form.expanded) m_grid->ExpandAll(true);
}

void CDataInputDlg::ReadCompanyForm() {
  for (const auto& [property, field] : m_fields) {
    if (field.date) {
      if (auto* date = CompanyFieldDate(&m_values, field.caption))
        *date = FromWx(property->GetValue().GetDateTime());
    } else {
      SetCompanyFieldText(&m_values, field.caption, property->GetValueAsString().ToStdWstring());
    }
  }
}

void CDataInputDlg::OnOk(wxCommandEvent& event) {
  // Pushes a value still held in the cell editor into its property; without this the last edit
  // would not reach ReadCompanyForm.
  if (m_grid) m_grid->CommitChangesFromEditor();
  ReadCompanyForm();
  event.Skip();  // the dialog's own OK ends the modal loop
}

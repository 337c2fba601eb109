/*
 * Builds the administrator's plug-in menu editor for one application in the catalogue database.
 * Reload reads the groups and entries, then rebuilds the group choice and the list so that list
 * row i always shows entries_[i]. AddTypedEntry and ToggleSelectedEntry rely on that match, write
 * to the database, and call Reload after each successful write. ShowDialog reloads before showing.
 * Closing only hides the window, so its controls and typed text stay for the next show.
 */
#include "host/dialogs/PlugInAddDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"

namespace {

constexpr const wchar_t* kTitle = L"플러그인 메뉴 편집";
constexpr const wchar_t* kAdded = L"메뉴가 추가되었습니다.\n다음 시작부터 리본에 나타납니다.";
constexpr const wchar_t* kToggled = L"다음 시작부터 리본에 반영됩니다.";

// Converts the wide text to UTF-8 for the platform message box and passes the caption and box type
// through unchanged.
void Say(const std::wstring& text, const char* caption, UINT type) {
  orv::win::MessageBox(WideToUtf8(text), caption, type);
}

}  // namespace

// Only builds the controls; nothing is read from the database here, so the list and group choice
// stay empty until ShowDialog calls Reload.
CPlugInAddDlg::CPlugInAddDlg(wxWindow* parent, sqlite3* db, int appNo)
    : wxDialog(parent, wxID_ANY, wxString(kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      db_(db),
      appNo_(appNo) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  list_ = new wxListView(this, IDC_ENTRIES, wxDefaultPosition, FromDIP(wxSize(640, 200)),
                         wxLC_REPORT | wxLC_SINGLE_SEL);
  int column = 0;
  // The six columns must keep the order Reload fills, which uses item column 0 and SetItem columns
  // 1 to 5; adding or moving a column means changing both places.
  for (auto [text, width] : {std::pair{L"번호", 50}, {L"그룹", 90}, {L"제목", 140}, {L"코드", 80},
                             {L"파일", 220}, {L"사용", 50}})
    list_->InsertColumn(column++, wxString(text), wxLIST_FORMAT_LEFT, FromDIP(width));
  top->Add(list_, 1, wxEXPAND | wxALL, FromDIP(8));

  // Two columns: a label in column 0 and its editor in the growable column 1, so each label() call
  // must be followed by exactly one Add or the pairs shift.
  auto* fields = new wxFlexGridSizer(2, FromDIP(4), FromDIP(6));
  fields->AddGrowableCol(1);
  auto label = [this, fields](const wchar_t* text) {
    fields->Add(new wxStaticText(this, wxID_ANY, wxString(text)), 0, wxALIGN_CENTER_VERTICAL);
  };
  label(L"그룹");
  group_ = new wxChoice(this, IDC_GROUP);
  fields->Add(group_, 1, wxEXPAND);
  label(L"제목");
  title_ = new wxTextCtrl(this, IDC_TITLE);
  fields->Add(title_, 1, wxEXPAND);
  label(L"코드");
  code_ = new wxTextCtrl(this, IDC_CODE);
  code_->SetHint(wxString(L"(선택)"));
  fields->Add(code_, 1, wxEXPAND);
  label(L"파일");
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  library_ = new wxTextCtrl(this, IDC_LIBRARY);
  fileRow->Add(library_, 1, wxEXPAND);
  auto* browse = new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
  fileRow->Add(browse, 0, wxLEFT, FromDIP(4));
  fields->Add(fileRow, 1, wxEXPAND);
  top->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* add = new wxButton(this, IDC_ADD, wxString(L"추가"));
  auto* toggle = new wxButton(this, IDC_TOGGLE, wxString(L"사용/중지"));
  auto* close = new wxButton(this, IDC_CLOSE, wxString(L"닫기"));
  buttons->Add(add);
  buttons->Add(toggle, 0, wxLEFT, FromDIP(6));
  buttons->AddStretchSpacer();
  buttons->Add(close);
  top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(top);

  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddTypedEntry(); });
  toggle->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleSelectedEntry(); });
  // Enables the switch button only while a row is selected, so ToggleSelectedEntry normally has a
  // row to work on.
  toggle->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    event.Enable(list_->GetFirstSelected() >= 0);
  });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
  // Closing the window only hides it, so the owner can show the same dialog again.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

void CPlugInAddDlg::ShowDialog() {
  Reload();
  // Centres the dialog only when it is not already on screen, so a shown dialog stays where the
  // user moved it.
  if (!IsShown()) CentreOnParent();
  Show();
  Raise();
}

void CPlugInAddDlg::Reload() {
  groups_ = orv::host::ReadPluginMenuGroups(db_);
  entries_ = orv::host::ReadPluginMenuEntries(db_, appNo_);
  // Keeps the previous group by index across the reread, and only while it is still in range. For
  // example, index 2 with two groups left becomes 0; with no groups nothing is selected, which
  // AddTypedEntry reports.
  const int chosen = group_->GetSelection();
  group_->Clear();
  for (const auto& group : groups_) group_->Append(wxString(group.title));
  if (!groups_.empty()) group_->SetSelection(chosen >= 0 && chosen < static_cast<int>(groups_.size()) ? chosen : 0);
  list_->DeleteAllItems();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& entry = entries_[i];
    // Falls back to the group number when no group matches; if several groups match, the last one
    // wins.
    std::wstring groupTitle = std::to_wstring(entry.groupIdx);
    for (const auto& group : groups_)
      if (group.groupIdx == entry.groupIdx) groupTitle = group.title;
    // Inserting at index i keeps list row i the same as entries_[i], which ToggleSelectedEntry
    // depends on.
    const long row = list_->InsertItem(static_cast<long>(i), wxString::Format("%d", entry.menuIdx));
    list_->SetItem(row, 1, wxString(groupTitle));
    list_->SetItem(row, 2, wxString(entry.title));
    list_->SetItem(row, 3, wxString(entry.code));
    list_->SetItem(row, 4, wxString(entry.link));
    list_->SetItem(row, 5, wxString(entry.valid ? L"사용" : L"중지"));
  }
}

void CPlugInAddDlg::Browse() {
  wxFileDialog dialog(this, wxString(L"플러그인 파일 선택"), wxEmptyString, wxEmptyString,
                      "Plug-in (*.so)|*.so", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) library_->SetValue(dialog.GetPath());
}

bool CPlugInAddDlg::AddTypedEntry() {
  const int chosen = group_->GetSelection();
  // Also catches an empty choice, where GetSelection answers -1.
  if (chosen < 0 || chosen >= static_cast<int>(groups_.size())) {
    Say(L"메뉴 그룹이 없습니다.", "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  const orv::host::NewPluginMenu entry{title_->GetValue().ToStdWstring(),
                                       code_->GetValue().ToStdWstring(),
                                       library_->GetValue().ToStdWstring()};
  std::wstring error;
  // A negative answer means nothing was added and the error text was filled in. The typed fields
  // are cleared only on success, so the user can correct them and try again.
  if (orv::host::AddPluginMenu(db_, appNo_, groups_[static_cast<size_t>(chosen)], entry, &error) <
      0) {
    Say(error, "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  title_->Clear();
  code_->Clear();
  library_->Clear();
  Reload();
  Say(kAdded, "INFORMATION", MB_OK | MB_ICONINFORMATION);
  return true;
}

bool CPlugInAddDlg::ToggleSelectedEntry() {
  const long row = list_->GetFirstSelected();
  if (row < 0 || row >= static_cast<long>(entries_.size())) return false;
  const auto& entry = entries_[static_cast<size_t>(row)];
  // Writes the opposite of the entry's current valid flag, so each press switches the state.
  if (!orv::host::SetPluginMenuValid(db_, appNo_, entry.comIdx, entry.menuIdx, !entry.valid)) {
    Say(L"메뉴를 바꾸지 못했습니다.", "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  Reload();
  // Reload deletes all items, which drops the selection; selecting the same row index again keeps
  // the switched entry selected as long as the reread order is unchanged.
  list_->Select(row);
  Say(kToggled, "INFORMATION", MB_OK | MB_ICONINFORMATION);
  return true;
}

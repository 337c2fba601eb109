#pragma once
// The plug-in menu dialog of the administrator (the ribbon's "플러그인 메뉴 편집"): the
// application's module entries of the catalogue, a new plug-in library added to a menu group,
// and an entry switched off or on. The ribbon shows the changes from the next start.

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "host/catalogue/PluginMenuEdit.h"

class wxChoice;
class wxListView;
class wxTextCtrl;
struct sqlite3;

class CPlugInAddDlg : public wxDialog {
 public:
  enum : int {
    IDC_ENTRIES = 4821,
    IDC_GROUP,
    IDC_TITLE,
    IDC_CODE,
    IDC_LIBRARY,
    IDC_BROWSE,
    IDC_ADD,
    IDC_TOGGLE,
    IDC_CLOSE
  };

  // `db` is the catalogue (owned by the application), `appNo` the application's number.
  CPlugInAddDlg(wxWindow* parent, sqlite3* db, int appNo);

  // Reads the groups and entries again and shows the dialog in front.
  void ShowDialog();
  // The entries as the list shows them.
  const std::vector<orv::host::PluginMenuEntry>& Entries() const { return entries_; }

  // The add button: checks and adds the typed entry, says how it went. True when added.
  bool AddTypedEntry();
  // The switch button: the selected entry off when on, on when off. True when changed.
  bool ToggleSelectedEntry();

 private:
  void Reload();
  void Browse();

  sqlite3* db_;
  int appNo_;
  std::vector<orv::host::PluginMenuGroup> groups_;
  std::vector<orv::host::PluginMenuEntry> entries_;
  wxListView* list_ = nullptr;
  wxChoice* group_ = nullptr;
  wxTextCtrl* title_ = nullptr;
  wxTextCtrl* code_ = nullptr;
  wxTextCtrl* library_ = nullptr;
};

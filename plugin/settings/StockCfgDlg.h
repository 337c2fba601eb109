#pragma once
// The trading view's settings dialog "환경설정": the whole trading configuration in one
// property grid (SettingsRows.h). The grid edits the dialog's own copy of the configuration;
// the save takes what the user changed in the copy over the configuration in force (which the
// toolbar and other windows may have changed meanwhile), stores the result into the catalogue
// (StockCfgSave.h) and then hands it to the engine, which puts it in force in one step, and to
// the view, which applies it. The workers never see
// a half-edited record, and a cancelled or failed edit leaves the one in force untouched. Made
// once, hidden, by the view; shown and hidden after that.

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/settings/SettingsRows.h"
#include "plugin/children/ChildWindows.h"

class wxPropertyGrid;
class wxPropertyGridEvent;
class wxPGProperty;
class wxStaticText;
class wxTimer;
class wxGUIEventLoop;

class CStockCfgDlg : public CPelomarSettingsDialog {
 public:
  explicit CStockCfgDlg(ISettingsViewServices& view);
  ~CStockCfgDlg() override;

  bool CreateFromTemplate(int templateId, wxWindow* parent) override;
  void SetOwnerWnd(wxWindow* owner, bool modal) override;
  void ShowDialog(wxWindow* owner, bool modal, bool reload, int tab) override;
  void HideDialog() override;
  void CenterWindow() override;
  void ShowWindow(bool show) override;
  void SetOptions(const stock_option_s& options, sqlite3* db) override;
  void FillSelectorConstraints(const std::map<std::wstring, int>& conditions,
                               int refresh) override;

  // Rebuilds every row from the configuration.
  void BuildSettingsGrid();
  // The save button: checks, asks, stores, applies and hides. True when it was stored.
  bool OnSaveSettings();
  // Stores `options` (the configuration the save puts in force) with the dialog's values; 1
  // when stored, else 0 with the reason in the message.
  int SaveSettingsToDb(stock_option_s* options, const StockCfgValues& values, std::wstring* message,
                       int* length);
  // Loads an account's login, keys and alias from a text file into its rows and fields; true
  // when the file gave at least two values.
  bool ImportLoginInfo(int account, const std::string& utf8Path);
  // The in-place buttons: the account's load button asks for the file; the nickname and
  // e-mail buttons change the signed-in user's values.
  void OnGridButton(const SettingsRow& row);
  // The window closes as a cancel would: it hides.
  void OnClose();

  wxDialog* Window() const;
  wxPropertyGrid* Grid() const { return m_grid; }
  const std::vector<SettingsRow>& Rows() const { return m_rows; }
  bool Shown() const { return m_shown; }
  // The copy the grid edits (null before SetOptions).
  const stock_option_s* EditedOptions() const { return m_options.get(); }
  int Countdown() const { return m_countdown; }

 private:
  class Window_;
  // Shown with a copy to edit: what the user typed there is not to be replaced.
  bool IsOpen() const;
  void RepositionControls();
  void FitToLabels();
  void OnGridChanging(wxPropertyGridEvent& event);
  void OnGridChanged(wxPropertyGridEvent& event);
  void OnTimer();
  void SetRowText(size_t index, const std::wstring& text);
  wxPGProperty* PropertyOf(size_t index) const;
  std::wstring ShownChoiceText(const SettingsRow& row) const;
  SettingsSources Sources();

  ISettingsViewServices& m_view;
  wxWeakRef<wxDialog> m_window;
  wxPropertyGrid* m_grid = nullptr;
  wxWindow* m_tabs = nullptr;
  wxWindow* m_saveButton = nullptr;
  wxStaticText* m_notice = nullptr;     // the static 3755
  wxStaticText* m_countLabel = nullptr;  // the static 1305
  std::unique_ptr<wxTimer> m_timer;
  std::unique_ptr<stock_option_s> m_options;
  // The configuration as the dialog got it: what differs from it in m_options is what the user
  // edited, and only that goes over the configuration in force when saved.
  std::unique_ptr<stock_option_s> m_opened;
  sqlite3* m_db = nullptr;
  StockCfgValues m_values;
  std::map<std::wstring, int> m_conditions;
  std::vector<SettingsRow> m_rows;
  std::wstring m_accounts;
  wxWindow* m_owner = nullptr;
  bool m_modal = false;
  bool m_shown = true;
  wxGUIEventLoop* m_modalLoop = nullptr;
  int m_countdown = 0;
};

// The maker the plug-in's start-up installs for the view's settings dialog.
std::unique_ptr<CPelomarSettingsDialog> MakeStockCfgDlg(ISettingsViewServices& view);

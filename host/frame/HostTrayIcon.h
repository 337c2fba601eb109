#pragma once
// The host's tray icon: its menu (show, hide, log in or out, exit), whose entries run as the
// frame's commands, and its default entry (show the main window), which a double click on the
// icon runs.

#include <wx/taskbar.h>

#include <functional>
#include <string>
#include <vector>

// One entry of the tray menu; id 0 is a separator.
struct TrayMenuEntry {
  int id;
  std::wstring caption;
};

// The tray menu's entries in the interface language (1 English, else Korean) with the product
// title, for a signed-in user or not.
std::vector<TrayMenuEntry> TrayMenuEntries(int language, const std::wstring& product,
                                           bool loggedIn);

// The menu's default entry: show the main window.
constexpr int kTrayDefaultCommand = 261;

class CHostTrayIcon : public wxTaskBarIcon {
 public:
  // `entries` gives the menu as it is to be shown now; `run` runs a chosen command.
  CHostTrayIcon(std::function<std::vector<TrayMenuEntry>()> entries, std::function<void(int)> run);

  // The menu the icon shows on a right click (the toolkit owns and deletes it).
  wxMenu* CreatePopupMenu() override;

 private:
  std::function<std::vector<TrayMenuEntry>()> entries_;
  std::function<void(int)> run_;
};

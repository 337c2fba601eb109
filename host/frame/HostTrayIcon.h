#pragma once
// The host's tray icon: its menu (show, hide, log in or out, exit), whose entries run as the
// frame's commands, and its default entry (show the main window), which a double click on the
// icon runs.

#include <wx/image.h>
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

// The tray picture in the program folder: "res/trayicons.<set>.png" when an icon set is named,
// else "res/trayicons_<number>.png" for an icon number above 0, else "res/trayicons.png".
std::string TrayImagePath(const std::string& programFolder, const std::wstring& iconSet,
                          int iconNumber);

// The tray picture's frames, `columns` by `rows` cells read left to right and top to bottom, at
// most `maxFrames`; none when the picture is missing or smaller than one cell per column and row.
std::vector<wxImage> CutTrayFrames(const wxImage& picture, int columns, int rows, int maxFrames);

// The most frames taken from the tray picture.
constexpr int kMaxTrayFrames = 30;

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

/*
 * Supplies the tray icon's parts: the menu entries for the current language and sign-in state, the
 * tray picture's path, and the cutting of that picture into frames. CHostTrayIcon asks its entries
 * callback for the menu on each right click. It hands both a double click and a chosen entry's id
 * to its run callback.
 */
#include "host/frame/HostTrayIcon.h"

#include <wx/menu.h>

#include "host/frame/CommandIds.h"

std::vector<TrayMenuEntry> TrayMenuEntries(int language, const std::wstring& product,
                                           bool loggedIn) {
  // Only 1 gives English; every other value gives the Korean captions.
  const bool english = language == 1;
  auto named = [&product](const wchar_t* text) { return std::wstring(text) + product; };
  std::vector<TrayMenuEntry> entries;
  entries.push_back({kCmdShow, named(english ? L"Show : " : L"창 보이기 : ")});
  entries.push_back({kCmdHide, named(english ? L"Hide : " : L"창 숨기기 : ")});
  entries.push_back({0, L""});
  // Exactly one of login and logout appears, chosen by the sign-in state.
  if (loggedIn) {
    entries.push_back({kCmdLogout, english ? L"Logout" : L"로그아웃"});
  } else {
    entries.push_back({kCmdLogin, english ? L"Login" : L"로그인"});
  }
  entries.push_back({0, L""});
  entries.push_back({kCmdExit, named(english ? L"Exit : " : L"앱 종료 : ")});
  return entries;
}

std::string TrayImagePath(const std::string& programFolder, const std::wstring& iconSet,
                          int iconNumber) {
  // A named icon set wins over an icon number; the folder is joined as given, so it must end with
  // a separator.
  if (!iconSet.empty())
    return programFolder + "res/trayicons." + wxString(iconSet).utf8_string() + ".png";
  if (iconNumber > 0) return programFolder + "res/trayicons_" + std::to_string(iconNumber) + ".png";
  return programFolder + "res/trayicons.png";
}

std::vector<wxImage> CutTrayFrames(const wxImage& picture, int columns, int rows, int maxFrames) {
  std::vector<wxImage> frames;
  if (!picture.IsOk() || columns < 1 || rows < 1) return frames;
  // Integer division drops leftover pixels: a 130-pixel-wide picture in 4 columns gives 32-pixel
  // cells and leaves the last 2 pixels unused.
  const int width = picture.GetWidth() / columns;
  const int height = picture.GetHeight() / rows;
  if (width < 1 || height < 1) return frames;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // The cap is checked before each cut, so a maxFrames of 0 or less yields no frames.
      if (static_cast<int>(frames.size()) >= maxFrames) return frames;
      frames.push_back(picture.GetSubImage(wxRect(column * width, row * height, width, height)));
    }
  }
  return frames;
}

CHostTrayIcon::CHostTrayIcon(std::function<std::vector<TrayMenuEntry>()> entries,
                             std::function<void(int)> run)
    : entries_(std::move(entries)), run_(std::move(run)) {
  Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) {
    if (run_) run_(kTrayDefaultCommand);
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (run_) run_(event.GetId());
  });
}

wxMenu* CHostTrayIcon::CreatePopupMenu() {
  auto* menu = new wxMenu();
  // The entries are fetched anew each time the menu opens; with no callback the menu is empty.
  for (const TrayMenuEntry& entry : entries_ ? entries_() : std::vector<TrayMenuEntry>()) {
    if (entry.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    menu->Append(entry.id, wxString(entry.caption));
  }
  return menu;
}

#pragma once
// The host's own commands in the file button's menu, after the backstage entries: start and
// stop watching, the modules' profit-rate settings, save all, the layout reload, the window
// halves, the docking panes and the auto-start and task-bar switches. Also the captions the
// update handler gives the file, tray and backstage entries in the interface language.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class wxMenu;

// The entries in order (kCmdBackstageSeparator separates).
const std::vector<int>& HostMenuCommands();
// Whether the entry of `id` is a check item (a switch).
bool IsHostMenuCheck(int id);

// The caption of a file, tray or backstage entry in `language` (2 Korean, else English), with
// the product title in the application entries and the project's wording in the watching
// entries (project codes 1 to 14 trade stocks); empty for an id with no such caption.
std::wstring HostEntryCaption(int id, int language, int projectCode, const std::wstring& title);

// Asks for each entry of `menu` ((menu item id, command id) pairs) its enable and check state
// and, where HostEntryCaption gives one, its caption. `state` answers false for a command it
// does not know, which keeps the entry as it is.
using CommandStateQuery = std::function<bool(int id, bool* enabled, bool* checked)>;
void RefreshHostMenu(wxMenu& menu, const std::vector<std::pair<int, int>>& itemToCommand,
                     const CommandStateQuery& state, int language, int projectCode,
                     const std::wstring& title);

#pragma once
// The desktop's autostart entry that starts the program when the user logs in: a
// "<name>.desktop" file in $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).

#include <string>

namespace orv::host {

// The entry's path for the program named `name`; empty when no config folder is known.
std::string LoginAutostartPath(const std::string& name);

// Writes the entry that runs `exePath` (on) or removes it (off). True when the entry now is as
// asked: removing an entry that is not there succeeds.
bool SetLoginAutostartEntry(const std::string& name, const std::string& exePath, bool on);

}  // namespace orv::host

#pragma once
// The control message between two starts of the program, addressed by the main window's X11
// class: a later start that cannot reach the running one through its instance guard finds a
// top-level window of the class the command line names and sends it the message with a
// command (261: show the main window); the running program's main window listens for it.

#include <functional>
#include <string>

namespace orv::host {

// Sends `command` to the first top-level window of the display whose X11 class (or instance
// name) is `windowClass`. False when there is no display, the class is empty or no such window
// exists.
bool SendCommandToWindowClass(const std::string& windowClass, long command);

// Hands every control message this process's windows receive to `handler` (with its command),
// on the window thread. A second call replaces the handler; an empty one stops listening.
void ListenForWindowClassCommands(std::function<void(long command)> handler);

}  // namespace orv::host

#pragma once
// Each road test runs on an X display of its own: a fresh Xvfb server of the asked size with
// the openbox window manager on it, started before the toolkit opens the display and stopped
// when the test process ends. A road never shares its pointer, focus or clipboard with
// another test running at the same time.
//
// It has a session bus of its own too (a dbus-daemon the road starts, which ends after the
// road's process): without one the toolkit may launch a bus bound to the road's display, and
// stopping the display as the road ends would close that bus, which the toolkit answers by
// ending the road with SIGTERM. The accessibility bridge stays off (NO_AT_BRIDGE): the road
// acts through the X server only.
//
// The toolkit's own complaints (Gtk-CRITICAL, Gtk-WARNING and the like: a negative size
// request, an allocation below the minimum) are collected while the road runs; a road fails
// on any of them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace orv::test {

// Ends a child process the road started (the X server, the window manager) with SIGTERM and
// waits for it; true when it was signalled. A child that never started, has ended already or is
// no longer this process's child gets no signal: its number may by now be another task's, one
// of this process's own threads included, and a signal sent to a thread's number reaches its
// whole process (the road would end itself).
bool StopRoadChild(pid_t pid);

// Starts the display (once per process; later calls with another size fail) and points
// DISPLAY at it, and starts the road's session bus and points DBUS_SESSION_BUS_ADDRESS at it.
// False, with the reason in `error`, when the server, the manager or the bus did not start.
// Must run before the toolkit is initialised.
bool StartRoadDisplay(int width, int height, std::string* error);
// Stops the display's window manager and server, as the process's end does (the session bus
// stays: it ends after the process).
void StopRoadDisplay();
// The display's name (":N"), or empty before it started.
const std::string& RoadDisplayName();

// The toolkit's warnings and critical messages, as the lines it wrote to the standard error
// stream. Collecting starts with the first call, which must come before the toolkit is up; as
// the process ends (an exit, or a sanitizer stopping it) the stream gets its own file back and
// nothing written to it is lost.
void CollectToolkitWarnings();
std::vector<std::string> ToolkitWarnings();

}  // namespace orv::test

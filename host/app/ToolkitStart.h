#pragma once
// How the host opens the toolkit.

#include <functional>

namespace orv::host {

// Runs `open` (the toolkit's start, which opens the display) with the toolkit told to leave
// OpenGL out (GDK_GL=disable). Unless told so, GTK loads the system's OpenGL driver while it
// opens the display, only to choose visuals for OpenGL drawing, which this program never does
// with the toolkit: its windows are drawn in software and a web page draws in its own process.
// On a machine without a graphics card that driver is the software renderer with its
// compiler, and loading it was the largest single step of the start-up. A GDK_GL the user set
// is left as it is; one set here is removed as soon as `open` returns, so that programs started
// later (the web pages' processes among them) do not inherit it. Returns what `open` returns.
bool OpenToolkitWithoutGl(const std::function<bool()>& open);

}  // namespace orv::host

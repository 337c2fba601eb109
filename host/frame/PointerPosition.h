#pragma once
// Where the pointer is on the screen, asked of the display server.

#include "platform/win/WinTypes.h"

namespace orv::host {

// The pointer's place in screen pixels. On an X display this is one request (XQueryPointer on
// the root window); the toolkit's own lookup makes two (the seat's pointer device, then its
// place), and the main frame asks every second. Elsewhere the toolkit's lookup answers.
POINT PointerPosition();

}  // namespace orv::host

#pragma once
// Keeping a shared library's code mapped to the process's end. A library whose threads may still
// run its code after its owner lets it go (a worker that did not stop in time) pins itself, so
// that a later dlclose by its loader unmaps nothing.

namespace orv::support {

// Pins the shared library that holds `address` (any function or object of it): it stays loaded
// whatever dlclose calls follow. True when a library was pinned; false for the main program or
// an address no loaded library holds.
bool KeepLibraryLoaded(const void* address);

}  // namespace orv::support

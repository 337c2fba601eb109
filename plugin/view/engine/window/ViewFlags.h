#pragma once
// What the window side and the workers tell each other without a lock: the popups the user
// allows, the grid rebuild and update requests, the redraw posted and the duration of the last
// grid refresh. Each is one atomic that its writer sets and its reader takes; the engine keeps
// one set, made before its parts and ended after them.

#include <atomic>
#include <cstdint>

struct CViewFlags {
  // The view's popup-mode byte: popups show only when one of its three low bits is set.
  std::atomic<int> m_popupMode{7};
  // Set when the stock lists changed shape; the trading tick rebuilds the grids and clears it.
  std::atomic<uint8_t> m_gridRebuildRequest{1};
  // Set by the sell pass; the tick posts the grid update, whose handler clears it.
  std::atomic<uint8_t> m_gridUpdatePending{0};
  // One redraw message at a time: set by whoever posts it, cleared by its handler.
  std::atomic<uint8_t> m_redrawPending{0};
  // Duration (ms) of the last grid value refresh (the rule check's is the rule part's).
  std::atomic<uint32_t> m_gridRefreshMs{0};
};

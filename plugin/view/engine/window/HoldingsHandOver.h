#pragma once
// The holdings' hand-over to the window: the copy an account pass made for the next trading
// tick, and the count of the changes a user made to a holding from a window. The copy is kept
// and taken under the view lock (the caller holds it: the copy is made under it, and a freeing
// of the holdings drops it in the same step); the count is atomic, read by any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "plugin/view/engine/window/ViewSnapshots.h"

class CHoldingsHandOver {
 public:
  // Every change a user makes to a holding raises the count. Each copy of the holdings carries
  // the count it was made at: a copy with a smaller count was made before a change the window
  // already shows, and would show the holding as it was.
  void NoteEdit() { m_edits.fetch_add(1); }
  uint64_t Edits() const { return m_edits.load(); }
  // Keeps `copy` for the next tick, in place of one not taken yet (the view lock held).
  void Keep(std::shared_ptr<HoldingsSnapshot_s> copy) { m_ready = std::move(copy); }
  // The kept copy, once; null when none was kept since (the view lock held).
  std::shared_ptr<HoldingsSnapshot_s> Take() {
    std::shared_ptr<HoldingsSnapshot_s> ready;
    ready.swap(m_ready);
    return ready;
  }
  // Forgets the kept copy: the records it was made of are being freed (the view lock held).
  void Drop() { m_ready.reset(); }

 private:
  std::shared_ptr<HoldingsSnapshot_s> m_ready;
  std::atomic<uint64_t> m_edits{0};
};

#pragma once
// Files dropped on the program as a file manager drops them: an X client of its own (a second
// connection to the X server, on a thread) offers the files as "text/uri-list" over the
// drag-and-drop protocol of X (XDND) to the top-level window under a screen point, drops them
// there and hands the list over when the program asks for it. The program sees a real drop;
// nothing of it is called.

#include <wx/gdicmn.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orv::test::hands {

class FileDrop {
 public:
  // Starts dropping `paths` (absolute) at `screen` on a thread of its own; the caller keeps
  // the program's events turning (RoadHost::Until) until Finished().
  FileDrop(const wxPoint& screen, std::vector<std::string> paths);
  ~FileDrop();
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

  // The drop has ended: the target said it finished, refused or never answered.
  bool Finished() const { return finished_.load(); }
  // The target took the drop and read the list.
  bool Accepted() const { return accepted_.load(); }
  // What went wrong, once Finished() without Accepted().
  std::string Error() const;

 private:
  void Run(wxPoint screen, std::vector<std::string> paths);

  std::atomic<bool> finished_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> stop_{false};
  std::shared_ptr<std::string> error_;
  std::thread thread_;
};

}  // namespace orv::test::hands

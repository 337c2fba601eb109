/*
 * Delivers a file drop to the window under a screen point, speaking the X drag-and-drop protocol
 * (XDND) from a worker thread with its own display connection. The constructor starts Run on that
 * thread. Run finds the drop target and sends enter and position. It then loops: it answers the
 * target's selection requests with the file list, sends positions again while refused, drops once
 * accepted and waits for the finish. Run reports by setting error_ or accepted_, then finished_,
 * which Error reads; the destructor raises stop_ so the loop ends, then joins the thread.
 */
#include "tests/e2e/road/FileDrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>

namespace orv::test::hands {

namespace {

// XDND version announced in the enter message, carried in the top byte of its second value (5 <<
// 24).
constexpr long kXdndVersion = 5;
// Bound on each wait for the target: for a status before the drop, and, restarted, for the finish
// after it.
constexpr auto kAnswerBound = std::chrono::seconds(30);
// Refused statuses tolerated, each followed by a new position 100 ms later, before the drag is
// given up with a leave: about five seconds in all.
constexpr int kMaxRefusals = 50;

// The file list as "text/uri-list": one "file://" address per line, every byte that is not
// plain in an address written as %XX.
std::string UriList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    for (unsigned char c : path) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                         c == '.' || c == '~';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        char hex[4];
        // Four bytes hold "%", two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        list += hex;
      }
    }
    list += "\r\n";
  }
  return list;
}

struct Atoms {
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
  Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
};

// The window under the root point that takes drops: the outermost one with XdndAware (the
// window manager's frame has none; the program's top-level window has it).
Window DropTargetAt(Display* d, const Atoms& atoms, int x, int y) {
  Window root = DefaultRootWindow(d);
  Window from = root;
  // Descends at most 16 levels, each step asking which child of `from` holds the root point; a
  // point on no child, or no aware window within that depth, gives 0.
  for (int depth = 0; depth < 16; ++depth) {
    Window child = 0;
    int cx = 0, cy = 0;
    if (!XTranslateCoordinates(d, root, from, x, y, &cx, &cy, &child) || child == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most one long of XdndAware; a returned type of None means the window does not carry
    // the property.
    if (XGetWindowProperty(d, child, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success) {
      if (data) XFree(data);
      if (type != None) return child;
    }
    from = child;
  }
  return 0;
}

void SendMessage(Display* d, Window target, Atom type, const long (&values)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = d;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = values[i];
  // With NoEventMask the message goes to the client that created the target window; the flush
  // sends it at once, since the loop may sleep next.
  XSendEvent(d, target, False, NoEventMask, &event);
  XFlush(d);
}

}  // namespace

FileDrop::FileDrop(const wxPoint& screen, std::vector<std::string> paths)
    : error_(std::make_shared<std::string>()),
      thread_([this, screen, paths = std::move(paths)] { Run(screen, paths); }) {}

FileDrop::~FileDrop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

// error_ is written by the worker before finished_ is set, so it is read only once finished_ is
// true; until then the answer is empty.
std::string FileDrop::Error() const { return finished_.load() ? *error_ : std::string(); }

void FileDrop::Run(wxPoint screen, std::vector<std::string> paths) {
  auto fail = [this](const std::string& why) {
    *error_ = why;
    finished_.store(true);
  };
  Display* d = XOpenDisplay(nullptr);
  // fail stores the reason and marks the drop finished, so Error reports it.
  if (!d) return fail("no X display");
  const Atoms atoms(d);
  const Window target = DropTargetAt(d, atoms, screen.x, screen.y);
  if (!target) {
    XCloseDisplay(d);
    return fail("no window that takes drops under the point");
  }
  // The source: a window of its own that owns the drag's selection.
  const Window source =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The target asks this selection's owner for the list, so the source window receives the
  // SelectionRequest events the loop answers.
  XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
  const std::string list = UriList(paths);
  const long src = static_cast<long>(source);
  // Root coordinates packed as x in the high 16 bits and y in the low: (300, 200) gives 300 << 16
  // | 200.
  const long point = (static_cast<long>(screen.x) << 16) | (screen.y & 0xFFFF);
  SendMessage(d, target, atoms.enter,
              {src, kXdndVersion << 24, static_cast<long>(atoms.uriList), 0, 0});
  SendMessage(d, target, atoms.position, {src, 0, point, CurrentTime, static_cast<long>(atoms.copy)});

  enum class Stage { kPositioned, kDropped, kDone } stage = Stage::kPositioned;
  bool listRead = false;
  int refusals = 0;
  std::string why;
  auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  while (stage != Stage::kDone && !stop_.load()) {
    if (std::chrono::steady_clock::now() > deadline) {
      why = stage == Stage::kPositioned ? "the window never answered the drag"
                                        : "the window never finished the drop";
      break;
    }
    // Polling instead of blocking in XNextEvent keeps the stop flag and the deadline checked every
    // 10 ms.
    if (XPending(d) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == SelectionRequest) {
      // The program reads the list: it is written on its window's property.
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = d;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = None;
      // Only the uri-list target is served; any other request gets a reply with no property, which
      // refuses it.
      if (request.target == atoms.uriList && request.property != None) {
        XChangeProperty(d, request.requestor, request.property, atoms.uriList, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        reply.xselection.property = request.property;
        listRead = true;
      }
      XSendEvent(d, request.requestor, False, NoEventMask, &reply);
      XFlush(d);
      continue;
    }
    if (event.type != ClientMessage) continue;
    const XClientMessageEvent& message = event.xclient;
    if (message.message_type == atoms.status && stage == Stage::kPositioned) {
      // Bit 0 of the status's second value tells whether the target accepts the drop at this
      // point.
      if ((message.data.l[1] & 1) == 0) {
        // Not (yet) taken where the pointer is: the pointer "moves" there again a while later,
        // as a drag sends positions while it lasts.
        if (++refusals < kMaxRefusals) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          SendMessage(d, target, atoms.position,
                      {src, 0, point, CurrentTime, static_cast<long>(atoms.copy)});
          continue;
        }
        SendMessage(d, target, atoms.leave, {src, 0, 0, 0, 0});
        why = "the window refused the drop";
        break;
      }
      SendMessage(d, target, atoms.drop, {src, 0, CurrentTime, 0, 0});
      stage = Stage::kDropped;
      // The deadline restarts so the wait for the finish gets its own full bound.
      deadline = std::chrono::steady_clock::now() + kAnswerBound;
    } else if (message.message_type == atoms.finished && stage == Stage::kDropped) {
      stage = Stage::kDone;
      // A finish that came before any read of the list counts as a failure.
      if (!listRead) why = "the window finished the drop without reading the list";
    }
  }
  // A stop before the finish, with no other reason noted, is reported as "stopped".
  if (stop_.load() && stage != Stage::kDone && why.empty()) why = "stopped";
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  if (!why.empty()) return fail(why);
  // accepted_ is stored before finished_, so the drop counts as accepted by the time it is marked
  // finished.
  accepted_.store(true);
  finished_.store(true);
}

}  // namespace orv::test::hands

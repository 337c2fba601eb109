#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"

#include "tests/probe/ProbeHarness.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/popupwin.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>


namespace orv::test::hands {
namespace {

Display* X() {
  static Display* display = [] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw std::runtime_error("the road's hands cannot open the display");
    return d;
  }();
  return display;
}

void Flush() { XSync(X(), False); }

KeyCode CodeOf(KeySym sym, bool* shifted) {
  Display* d = X();
  *shifted = false;
  KeyCode code = XKeysymToKeycode(d, sym);
  if (code != 0) {
    *shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
    return code;
  }
  // A character the keyboard map lacks goes on a key that carries nothing.
  int low = 0, high = 0;
  XDisplayKeycodes(d, &low, &high);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
  int spare = 0;
  for (int k = high; k >= low && spare == 0; --k) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty &= map[(k - low) * perCode + i] == NoSymbol;
    if (empty) spare = k;
  }
  XFree(map);
  if (spare == 0) return 0;
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(d, spare, 2, syms, 1);
  Flush();
  return static_cast<KeyCode>(spare);
}

void PressModifiers(unsigned modifiers, bool down) {
  Display* d = X();
  const struct {
    unsigned bit;
    KeySym sym;
  } kMods[] = {{kShift, XK_Shift_L}, {kCtrl, XK_Control_L}, {kAlt, XK_Alt_L}};
  for (const auto& m : kMods)
    if (modifiers & m.bit) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m.sym), down, CurrentTime);
}

void PressSym(KeySym sym, unsigned modifiers) {
  bool shifted = false;
  const KeyCode code = CodeOf(sym, &shifted);
  if (code == 0) throw std::runtime_error("no key for a keysym");
  if (shifted) modifiers |= kShift;
  PressModifiers(modifiers, true);
  XTestFakeKeyEvent(X(), code, True, CurrentTime);
  XTestFakeKeyEvent(X(), code, False, CurrentTime);
  PressModifiers(modifiers, false);
  Flush();
}

// A window's X id through the toolkit's own calls, looked up at run time so that the harness
// needs no GTK headers or link.
unsigned long XidOf(wxWindow* window) {
  using WidgetWindow = void* (*)(void*);
  using WindowXid = unsigned long (*)(void*);
  static auto widgetWindow =
      reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto windowXid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (!widgetWindow || !windowXid || !window || !window->GetHandle()) return 0;
  void* gdk = widgetWindow(window->GetHandle());
  return gdk ? windowXid(gdk) : 0;
}

// The child of the root window that holds `xid` (the manager's frame around a top level).
Window RootChildOf(Window xid) {
  Display* d = X();
  Window current = xid;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, current, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
}

std::string PropertyText(Window w, const char* name) {
  Display* d = X();
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType,
                         &type, &format, &items, &after, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  return text;
}

std::vector<Window> ClientWindows() {
  Display* d = X();
  std::vector<Window> out;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                         4096, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    auto* windows = reinterpret_cast<Window*>(data);
    out.assign(windows, windows + items);
  }
  if (data) XFree(data);
  return out;
}

// True when `w` is `outer` or lies inside it.
bool Within(Window w, Window outer) {
  Display* d = X();
  for (Window current = w; current != 0 && current != PointerRoot;) {
    if (current == outer) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, current, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (current == root) break;
    current = parent;
  }
  return false;
}

Window KeyboardFocus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(X(), &focus, &revert);
  return focus;
}

bool Viewable(Window w) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(X(), w, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

void MoveTo(const wxPoint& screen) {
  XTestFakeMotionEvent(X(), -1, screen.x, screen.y, CurrentTime);
  Flush();
}

void Click(const wxPoint& screen, int button) {
  MoveTo(screen);
  XTestFakeButtonEvent(X(), button, True, CurrentTime);
  XTestFakeButtonEvent(X(), button, False, CurrentTime);
  Flush();
}

void Press(int button) {
  XTestFakeButtonEvent(X(), button, True, CurrentTime);
  Flush();
}

void Release(int button) {
  XTestFakeButtonEvent(X(), button, False, CurrentTime);
  Flush();
}

void DoubleClick(const wxPoint& screen) {
  MoveTo(screen);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(X(), 1, True, CurrentTime);
    XTestFakeButtonEvent(X(), 1, False, CurrentTime);
  }
  Flush();
}

void Key(const char* keysym, unsigned modifiers) {
  const KeySym sym = XStringToKeysym(keysym);
  if (sym == NoSymbol) throw std::runtime_error(std::string("no keysym ") + keysym);
  PressSym(sym, modifiers);
}

void Type(const wxString& text) {
  for (wxUniChar c : text) {
    const unsigned long cp = c.GetValue();
    KeySym sym = 0;
    if (cp == '\n')
      sym = XK_Return;
    else if ((cp >= 0x20 && cp < 0x7f) || (cp >= 0xa0 && cp <= 0xff))
      sym = cp;
    else
      sym = 0x01000000 | cp;
    PressSym(sym, 0);
  }
}

wxRect ScreenRect(wxWindow* window) {
  return wxRect(window->GetScreenPosition(), window->GetSize());
}

wxPoint Middle(wxWindow* window) {
  const wxRect r = ScreenRect(window);
  return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

namespace {
// True when the top-level window the user sees at `screen` is `window`'s own (no other window,
// popup or notice of the program lies over that point).
bool PointReachable(wxWindow* window, const wxPoint& screen) {
  const unsigned long xid = XidOf(wxGetTopLevelParent(window));
  if (xid == 0) return false;
  Display* d = X();
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(d, DefaultRootWindow(d), DefaultRootWindow(d), screen.x, screen.y, &x, &y,
                        &child);
  return child != 0 && child == RootChildOf(xid);
}
}  // namespace

bool Reachable(wxWindow* window) {
  if (!window || !window->IsShownOnScreen() || !window->IsEnabled()) return false;
  return PointReachable(window, Middle(window));
}

bool ReadyToClick(wxWindow* window, std::chrono::milliseconds hold) {
  if (!Reachable(window)) return false;
  struct Seen {
    wxRect self;
    wxRect top;
    std::chrono::steady_clock::time_point since;
    std::chrono::steady_clock::time_point last;
  };
  // Keyed by the window; an entry not asked about for a second starts again (the address may
  // be a new window's by then).
  static std::map<wxWindow*, Seen> seen;
  const auto now = std::chrono::steady_clock::now();
  const wxRect self = ScreenRect(window);
  const wxRect top = ScreenRect(wxGetTopLevelParent(window));
  auto [entry, fresh] = seen.try_emplace(window);
  Seen& s = entry->second;
  const bool same = !fresh && now - s.last < std::chrono::seconds(1) && s.self == self && s.top == top;
  if (!same) s.since = now;
  s.self = self;
  s.top = top;
  s.last = now;
  return same && now - s.since >= hold && !self.IsEmpty() && top.Contains(self);
}

namespace {
// True while a Responder's step runs: it acts inside another loop and must not run one.
bool g_inResponder = false;

// Waits until the window stays where it is: a window just shown may still be placed by the
// window manager, and a click measured before it moved lands beside it. Not inside a
// Responder's step, which cannot run the event loop.
// The window's top level counts too: the window manager may map a dialog a few pixels wide in a
// corner and size it later, and a button measured inside it then lies outside the dialog.
void WaitUntilSettled(wxWindow* window) {
  if (g_inResponder) return;
  using Clock = std::chrono::steady_clock;
  wxWindow* top = wxGetTopLevelParent(window);
  for (wxWindow* w = window; w; w = w->GetParent())
    if (dynamic_cast<wxPopupWindow*>(w)) top = nullptr;
  auto place = [&] {
    return std::make_pair(ScreenRect(window), top ? ScreenRect(top) : wxRect());
  };
  auto last = place();
  Clock::time_point since = Clock::now();
  const bool settled = PumpUntil(
      [&] {
        const auto now = place();
        if (now != last) {
          last = now;
          since = Clock::now();
        }
        // Only a frame or dialog is sized late by the window manager; a popup (a choice's open
        // list) is placed by the toolkit and may hold its list partly outside itself.
        const bool inside = !dynamic_cast<wxTopLevelWindow*>(top) || top == window ||
                            now.second.Contains(now.first);
        return inside && Clock::now() - since >= std::chrono::milliseconds(150);
      },
      5000);
  // Clicked all the same; the line tells a failed step's reader where the click may have gone.
  if (!settled)
    std::fprintf(stderr, "hands: %s (%d,%d %dx%d) did not settle inside its window in 5 s\n",
                 wxString(window->GetClassInfo()->GetClassName()).utf8_string().c_str(), last.first.x,
                 last.first.y, last.first.width, last.first.height);
}
}  // namespace

void ClickWindow(wxWindow* window, int button) {
  WaitUntilSettled(window);
  Click(Middle(window), button);
}

void ClickAt(wxWindow* window, const wxPoint& local, int button) {
  WaitUntilSettled(window);
  Click(window->ClientToScreen(local), button);
}

namespace {
bool HasFocus(wxWindow* field) {
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == field) return true;
  return false;
}

// The toolkit's own answers, looked up at run time like XidOf.
struct Toolkit {
  using Ask = int (*)(void*);
  using Focus = void* (*)(void*);
  using Ancestor = int (*)(void*, void*);
  Ask windowActive = reinterpret_cast<Ask>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
  Focus windowFocus = reinterpret_cast<Focus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  Ancestor isAncestor = reinterpret_cast<Ancestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
  bool Complete() const { return windowActive && windowFocus && isAncestor; }
};
const Toolkit& Gtk() {
  static const Toolkit toolkit;
  return toolkit;
}

// True when the toolkit holds its window active (it has seen the keyboard arrive) and gives
// the window's keys to the field or a part of it (a multi-line field's text view).
bool ToolkitGivesKeysTo(wxWindow* field) {
  const Toolkit& gtk = Gtk();
  wxWindow* top = wxGetTopLevelParent(field);
  if (!gtk.Complete() || !top || !top->GetHandle() || !field->GetHandle()) return false;
  void* focus = gtk.windowFocus(top->GetHandle());
  return gtk.windowActive(top->GetHandle()) && focus &&
         (focus == field->GetHandle() || gtk.isAncestor(focus, field->GetHandle()));
}

// True when the keys typed now reach the field: the keyboard's X focus is in the field's
// top-level window and the toolkit gives that window's keys to the field. The wrapper's focus
// (wxWindow::FindFocus) is no proof either way: it names a field the dialog focused before the
// window manager handed the dialog the keyboard, and under load it was seen naming the dialog's
// panel for good while the toolkit had given the field the focus, so that the wait for it ran
// out with the field focused on screen and empty.
bool KeysReach(wxWindow* field) {
  const unsigned long xid = XidOf(wxGetTopLevelParent(field));
  return xid != 0 && Within(KeyboardFocus(), xid) && ToolkitGivesKeysTo(field);
}

// Where the keys went, for a failed step's reader.
void TellKeyboard(wxWindow* field, const char* what) {
  wxWindow* top = wxGetTopLevelParent(field);
  wxWindow* focus = wxWindow::FindFocus();
  const Window keyboard = KeyboardFocus();
  const unsigned long xid = XidOf(top);
  std::fprintf(stderr,
               "hands: %s: X focus 0x%lx, the field's top level 0x%lx (%s, %s), the toolkit "
               "gives it the keys: %s, wrapper focus %s%s\n",
               what, static_cast<unsigned long>(keyboard), xid,
               top ? top->GetLabel().utf8_string().c_str() : "",
               Within(keyboard, xid) ? "holds the X focus" : "without the X focus",
               ToolkitGivesKeysTo(field) ? "yes" : "no",
               focus ? wxString(focus->GetClassInfo()->GetClassName()).utf8_string().c_str()
                     : "none",
               HasFocus(field) ? " (the field)" : "");
}
}  // namespace

bool TypeInto(wxWindow* field, const wxString& text) {
  // Keys go where the keyboard's focus is when they arrive: the click must have given it to
  // the field first. A click the window manager took while still placing the window is given
  // again, as a user would.
  bool reached = false;
  for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
    if (attempt > 0) TellKeyboard(field, "the click did not bring the keyboard, clicking again");
    ClickWindow(field);
    reached = PumpUntil([field] { return KeysReach(field); }, attempt < 2 ? 4000 : 10000);
  }
  if (!reached) {
    TellKeyboard(field, "the keyboard never reached the field");
    return false;
  }
  auto* textCtrl = dynamic_cast<wxTextCtrl*>(field);
  // The field is emptied first, and seen empty, before the text is typed: a field that already
  // held the text (the log-in dialog keeps the last user's id) would otherwise pass the check at
  // once while the typed keys, arriving later, add the text a second time to what a lost
  // select-all left there.
  bool emptied = false;
  for (int attempt = 0; attempt < 3 && !emptied; ++attempt) {
    Key("a", kCtrl);
    Key("Delete");
    emptied = !textCtrl || PumpUntil([&] { return textCtrl->GetValue().empty(); }, 3000);
  }
  // A field that fills itself again when emptied (a number that shows 0) is typed over.
  if (!emptied) Key("a", kCtrl);
  if (!text.empty()) Type(text);
  if (!textCtrl || PumpUntil([&] { return textCtrl->GetValue() == text; }, 10000)) return true;
  TellKeyboard(field, ("the field holds \"" + textCtrl->GetValue().utf8_string() + "\"").c_str());
  return false;
}

namespace {
// Scrolls the grid so that the columns `cell` spans (in the grid's unscrolled pixels) lie whole
// in its scrolling window. The toolkit's own MakeCellVisible counts the frozen columns' width
// twice and scrolls a column cut at the right edge far past it, so the horizontal scroll is done
// here from the frozen columns' width.
void ScrollColumnIntoView(wxGrid* grid, const wxRect& cell) {
  int frozenWidth = 0;
  for (int c = 0; c < grid->GetNumberFrozenCols(); ++c) frozenWidth += grid->GetColSize(c);
  int unitX = 0, unitY = 0;
  grid->GetScrollPixelsPerUnit(&unitX, &unitY);
  if (unitX <= 0) return;
  int startX = 0, startY = 0;
  grid->GetViewStart(&startX, &startY);
  const int shown = grid->GetGridWindow()->GetClientSize().x;
  const int left = cell.x - frozenWidth;
  const int right = cell.GetRight() - frozenWidth;
  int first = startX * unitX;
  if (left < first)
    first = left;
  else if (right >= first + shown)
    first = std::min(left, right + 1 - shown);
  else
    return;
  grid->Scroll(std::max(0, (first + unitX - 1) / unitX), -1);
}

// The grid a user scrolls to bring a column of `grid` into view. A grid without a horizontal
// scroll bar of its own, beside a grid of the same columns that has one (a summary row under
// its list), follows that grid's scrolling: the program lines it up again with the list at its
// next idle pass, so scrolling it by itself lasts only until then.
wxGrid* HorizontalScroller(wxGrid* grid) {
  if (grid->IsScrollbarShown(wxHORIZONTAL) || !grid->GetParent()) return grid;
  for (wxWindow* child : grid->GetParent()->GetChildren()) {
    auto* other = dynamic_cast<wxGrid*>(child);
    if (other && other != grid && other->IsShownOnScreen() &&
        other->IsScrollbarShown(wxHORIZONTAL) && other->GetNumberCols() == grid->GetNumberCols())
      return other;
  }
  return grid;
}

// Scrolls the cell into view the way a user would: its row in its own grid, its column in the
// grid that scrolls it (the list a summary row follows).
void BringCellIntoView(wxGrid* grid, int row, int col) {
  const int frozen = grid->GetNumberFrozenCols();
  wxGrid* scroller = HorizontalScroller(grid);
  if (scroller != grid) {
    // A summary row shows all its rows; only its columns move, with the list's.
    if (col >= frozen) ScrollColumnIntoView(scroller, grid->CellToRect(row, col));
  } else if (frozen > 0 && col >= frozen) {
    grid->MakeCellVisible(row, 0);
    ScrollColumnIntoView(grid, grid->CellToRect(row, col));
  } else {
    grid->MakeCellVisible(row, col);
  }
}

// The screen point of the cell as the grid is scrolled now (see CellPoint), and whether it lies
// inside the window that draws the cell.
wxPoint CellOnScreen(wxGrid* grid, int row, int col, int fromRight, bool* inView) {
  const wxRect cell = grid->CellToRect(row, col);
  int x = fromRight >= 0 ? cell.GetRight() - fromRight : cell.x + cell.width / 2;
  int y = cell.y + cell.height / 2;
  // Cells past the frozen columns (rows) are drawn in a window that begins where those end and
  // scrolls; the frozen part's own window does not scroll that way.
  int scrolledX = 0, scrolledY = 0;
  grid->CalcScrolledPosition(x, y, &scrolledX, &scrolledY);
  if (col >= grid->GetNumberFrozenCols()) {
    x = scrolledX;
    for (int c = 0; c < grid->GetNumberFrozenCols(); ++c) x -= grid->GetColSize(c);
  }
  if (row >= grid->GetNumberFrozenRows()) {
    y = scrolledY;
    for (int r = 0; r < grid->GetNumberFrozenRows(); ++r) y -= grid->GetRowSize(r);
  }
  auto* window = reinterpret_cast<wxWindow*>(grid->CellToGridWindow(row, col));
  *inView = wxRect(window->GetClientSize()).Contains(x, y);
  return window->ClientToScreen(wxPoint(x, y));
}
}  // namespace

wxPoint CellPoint(wxGrid* grid, int row, int col, int fromRight) {
  BringCellIntoView(grid, row, col);
  bool inView = false;
  wxPoint point = CellOnScreen(grid, row, col, fromRight, &inView);
  // A Responder's step cannot run the loop: the point as the grid stands.
  if (g_inResponder) return point;
  // The click lands where the cell is when the click arrives, which on a loaded machine is after
  // the program's next idle passes: a summary row takes its list's scrolling only then, and
  // columns widen to new texts. The point is given once the cell has held still in view through
  // those passes, measured anew at each.
  using Clock = std::chrono::steady_clock;
  Clock::time_point since = Clock::now();
  const bool settled = PumpUntil(
      [&] {
        bool nowInView = false;
        const wxPoint now = CellOnScreen(grid, row, col, fromRight, &nowInView);
        if (now != point || nowInView != inView) {
          point = now;
          inView = nowInView;
          since = Clock::now();
        }
        if (!inView) {
          // Scrolled away again (or not followed yet): brought back, as the user would.
          BringCellIntoView(grid, row, col);
          return false;
        }
        return Clock::now() - since >= std::chrono::milliseconds(150);
      },
      5000 * RoadSlowdown());
  // Clicked all the same; the line tells a failed step's reader where the click may have gone.
  if (!settled)
    std::fprintf(stderr, "hands: the cell (%d,%d) did not hold still in view (%s at %d,%d)\n", row,
                 col, inView ? "moving" : "out of view", point.x, point.y);
  return point;
}

void ClickCell(wxGrid* grid, int row, int col, int fromRight, int button) {
  wxPoint point = CellPoint(grid, row, col, fromRight);
  // A notice the program shows in a corner may lie over the cell for a few seconds: the user
  // waits until the cell can be seen (bounded; clicked all the same after).
  if (!g_inResponder && !PointReachable(grid, point)) {
    if (!PumpUntil([&] { return PointReachable(grid, point); }, 15000))
      std::fprintf(stderr, "hands: the cell (%d,%d) stayed covered at %d,%d\n", row, col, point.x,
                   point.y);
    point = CellPoint(grid, row, col, fromRight);
  }
  Click(point, button);
}

bool ClickTab(wxNotebook* tabs, int page) {
  // The tab headers' places are the toolkit's: the header strip is searched for the page.
  const wxSize size = tabs->GetClientSize();
  for (int y = 2; y < std::min(size.y, 60); y += 3)
    for (int x = 2; x < size.x; x += 4) {
      long flags = 0;
      if (tabs->HitTest(wxPoint(x, y), &flags) == page && (flags & wxBK_HITTEST_ONLABEL)) {
        ClickAt(tabs, wxPoint(x + 2, y + 2));
        return true;
      }
    }
  return false;
}

bool ClickTab(wxAuiNotebook* tabs, int page) {
  wxWindow* pageWindow = tabs->GetPage(page);
  for (wxWindow* child : tabs->GetChildren()) {
    auto* strip = dynamic_cast<wxAuiTabCtrl*>(child);
    if (!strip || !strip->IsShown()) continue;
    const wxSize size = strip->GetClientSize();
    for (int x = 2; x < size.x; x += 4) {
      wxWindow* hit = nullptr;
      if (strip->TabHitTest(x, size.y / 2, &hit) && hit == pageWindow) {
        ClickAt(strip, wxPoint(x + 4, size.y / 2));
        return true;
      }
    }
  }
  return false;
}

bool TitledWindowShown(const std::string& title) {
  for (Window w : ClientWindows()) {
    std::string name = PropertyText(w, "_NET_WM_NAME");
    if (name.empty()) name = PropertyText(w, "WM_NAME");
    if (name == title && Viewable(w)) return true;
  }
  return false;
}

bool ClickTitledWindow(const std::string& title) {
  Display* d = X();
  for (Window w : ClientWindows()) {
    std::string name = PropertyText(w, "_NET_WM_NAME");
    if (name.empty()) name = PropertyText(w, "WM_NAME");
    if (name != title || !Viewable(w)) continue;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes)) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // Near the top of the window's own area: where its text is, away from its buttons.
    Click(wxPoint(x + attributes.width / 2, y + std::min(8, attributes.height / 2)));
    return true;
  }
  return false;
}

// True when the keyboard's focus is in the shown window titled `title`.
bool TitledWindowFocused(const std::string& title) {
  const Window focus = KeyboardFocus();
  for (Window w : ClientWindows()) {
    std::string name = PropertyText(w, "_NET_WM_NAME");
    if (name.empty()) name = PropertyText(w, "WM_NAME");
    if (name == title && Viewable(w) && Within(focus, w)) return true;
  }
  return false;
}

namespace {
// The X windows of the boxes answered that were still on screen when last looked at. A box is
// told from the next one with its caption by its window: the toolkit makes a window for each
// box, and one it shows again was unmapped in between and has left this list.
std::vector<Window>& AnsweredBoxes() {
  static std::vector<Window> boxes;
  return boxes;
}
}  // namespace

bool AnsweredBoxesGone() {
  std::vector<Window>& boxes = AnsweredBoxes();
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](Window w) { return !Viewable(w); }),
              boxes.end());
  return boxes.empty();
}

void AnswerFocusedBox(const char* keysym, unsigned modifiers) {
  const Window focus = KeyboardFocus();
  for (Window w : ClientWindows())
    if (Viewable(w) && Within(focus, w)) {
      AnsweredBoxes().push_back(w);
      break;
    }
  Key(keysym, modifiers);
}

bool PopupMenuOpen() {
  Display* d = X();
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom menuTypes[] = {XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                            XInternAtom(d, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                            XInternAtom(d, "_NET_WM_WINDOW_TYPE_MENU", False),
                            XInternAtom(d, "_NET_WM_WINDOW_TYPE_COMBO", False)};
  bool open = false;
  for (unsigned i = 0; i < count && !open; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
        !a.override_redirect)
      continue;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], typeAtom, 0, 8, False, XA_ATOM, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long k = 0; k < items; ++k)
        for (Atom m : menuTypes) open |= atoms[k] == m;
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return open;
}

Responder::Responder() { timer_.Bind(wxEVT_TIMER, &Responder::OnTick, this); }

Responder::~Responder() { timer_.Stop(); }

void Responder::Then(std::string name, std::function<bool()> when, std::function<void()> act) {
  steps_.push_back(Step{std::move(name), std::move(when), std::move(act)});
  if (!timer_.IsRunning()) timer_.Start(30);
}

std::function<bool()> FocusedElseClicked(const std::string& title) {
  auto unfocusedSince = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return [title, unfocusedSince] {
    // A box answered before may still hold the keyboard while the program closes it; the
    // window titled `title` may even be that box.
    if (!AnsweredBoxesGone()) {
      unfocusedSince->reset();
      return false;
    }
    if (TitledWindowFocused(title)) return true;
    if (!TitledWindowShown(title)) {
      unfocusedSince->reset();
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!*unfocusedSince) {
      *unfocusedSince = now;
    } else if (now - **unfocusedSince > std::chrono::seconds(1) * RoadSlowdown()) {
      ClickTitledWindow(title);
      *unfocusedSince = now;
    }
    return false;
  };
}

void Responder::AnswerBox(const std::string& caption, const char* keysym, unsigned modifiers) {
  std::string key = keysym;
  Then("answer the box \"" + caption + "\" with " + key, FocusedElseClicked(caption),
       [key, modifiers] { AnswerFocusedBox(key.c_str(), modifiers); });
}

void Responder::ChooseInMenu(int index) {
  Then("choose entry " + std::to_string(index) + " of the popup menu", [] { return PopupMenuOpen(); },
       [index] {
         for (int i = 0; i <= index; ++i) Key("Down");
         Key("Return");
       });
}

std::vector<std::string> Responder::Pending() const {
  std::vector<std::string> names;
  for (size_t i = next_; i < steps_.size(); ++i) names.push_back(steps_[i].name);
  return names;
}

void Responder::OnTick(wxTimerEvent&) {
  if (acting_ || next_ >= steps_.size()) return;
  acting_ = true;
  Step& step = steps_[next_];
  if (step.when()) {
    ++next_;
    g_inResponder = true;
    step.act();
    g_inResponder = false;
  }
  acting_ = false;
  if (next_ >= steps_.size()) timer_.Stop();
}

}  // namespace orv::test::hands

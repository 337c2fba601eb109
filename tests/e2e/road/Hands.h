#pragma once
// The user's hands for the road tests: the pointer and the keyboard act through the X server
// (XTest), at the screen place of the control, measured from the window itself when the step
// runs. Nothing here calls a handler or posts an event: what happens next is what the program
// does with real input.
//
// Steps that open a modal window (a message box, a popup menu, a modal dialog) block in that
// window's own loop until it closes; what must be done inside it is armed beforehand as a
// Responder, whose timer acts from within any loop the toolkit runs.

#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxGrid;
class wxNotebook;
class wxAuiNotebook;
class wxWindow;
class wxPoint;
class wxRect;

namespace orv::test::hands {

// Modifier bits for keys.
enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// Raw pointer and keys, screen coordinates.
void MoveTo(const wxPoint& screen);
void Click(const wxPoint& screen, int button = 1);
void DoubleClick(const wxPoint& screen);
// A button pressed or released where the pointer is (a drag: Press, MoveTo, Release).
void Press(int button = 1);
void Release(int button = 1);
// A key by its X keysym name ("Return", "Escape", "Down", "Tab", "a", "F5"), with modifiers.
void Key(const char* keysym, unsigned modifiers = 0);
// Types the text as key presses; characters the keyboard map lacks are mapped on the fly.
void Type(const wxString& text);

// The screen rectangle of a window and the point in its middle.
wxRect ScreenRect(wxWindow* window);
wxPoint Middle(wxWindow* window);

// True when the window is shown, enabled, on screen and not covered at its middle by another
// top-level window: a user could click it.
bool Reachable(wxWindow* window);
// Reachable, and the window and its top level have stayed where and as large as they are for
// `hold` over the calls seen, with the window inside its top level: the toolkit and the window
// manager are done placing and laying it out. A window just mapped may still be a few pixels
// wide in a corner before it takes its size and place; a click measured then lands beside it.
// For a Responder's conditions, whose steps cannot wait; the first call for a window answers
// false.
bool ReadyToClick(wxWindow* window, std::chrono::milliseconds hold = std::chrono::milliseconds(200));
// Clicks a window in its middle (or at `local`, client coordinates).
void ClickWindow(wxWindow* window, int button = 1);
void ClickAt(wxWindow* window, const wxPoint& local, int button = 1);
// Clicks a text field, waits until the keyboard's X focus is in its top-level window and the
// toolkit gives that window's keys to the field (clicking again when the click brought neither),
// deletes what it holds (a text control is seen empty first, unless it fills itself again) and
// types `text`; true once a text control shows the text (false when the focus or the text never
// came). Not for use inside a Responder's step: it runs the event loop.
bool TypeInto(wxWindow* field, const wxString& text);

// Grid cells: the screen point of a cell, `fromRight` pixels inside its right edge (where the
// cell buttons are), or its middle when negative. The cell is scrolled into view first, as a
// user would (a summary row's columns by scrolling the list it follows), and the point is
// measured once the cell has held still in view through the program's idle passes, so that a
// click arriving late still lands on it.
wxPoint CellPoint(wxGrid* grid, int row, int col, int fromRight = -1);
void ClickCell(wxGrid* grid, int row, int col, int fromRight = -1, int button = 1);
// A tab header of a notebook.
bool ClickTab(wxNotebook* tabs, int page);
bool ClickTab(wxAuiNotebook* tabs, int page);

// Top-level X windows: a window whose title is `title` is mapped (message boxes are found so,
// by their caption), and a popup menu is open (a choice's open list counts as one).
bool TitledWindowShown(const std::string& title);
bool TitledWindowFocused(const std::string& title);
// Clicks near the top of the shown window titled `title` (which gives it the focus). False when
// no such window is shown.
bool ClickTitledWindow(const std::string& title);
// A step's condition for keys meant for the window titled `title`: true once that window holds
// the keyboard and every box answered before (AnswerFocusedBox) has gone from the screen. A
// window the window manager shows without giving it the keyboard (a loaded machine can leave it
// so) is clicked near its top, as a user would, each time it has waited a while unfocused.
std::function<bool()> FocusedElseClicked(const std::string& title);
// Answers the message box that holds the keyboard with a key, and remembers that box: the
// program closes an answered box in its own time, and until it has, the box may still hold the
// keyboard, a second box with the same caption not shown yet. Keys meant for the next box would
// reach the answered one and be lost there; FocusedElseClicked holds them back meanwhile.
void AnswerFocusedBox(const char* keysym, unsigned modifiers = 0);
// True when no box answered with AnswerFocusedBox is still on screen (unmapped or destroyed).
bool AnsweredBoxesGone();
bool PopupMenuOpen();

// Acts from a timer while a condition holds, in whatever loop the toolkit is running (a
// modal dialog's, a popup menu's). Each armed step runs once, in order: a step waits until its
// condition holds, acts, and the next one starts waiting. Steps not taken when the responder
// ends are reported by Pending().
class Responder {
 public:
  Responder();
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void Then(std::string name, std::function<bool()> when, std::function<void()> act);
  // The message box titled `caption` is answered with a key ("Return" for its default
  // button, "Escape"), or with Alt and the mnemonic letter of a button ("y", "n"); a box
  // answered before, by any step, has gone first (FocusedElseClicked).
  void AnswerBox(const std::string& caption, const char* keysym, unsigned modifiers = 0);
  // In the popup menu that opens, the `index`th entry that can be chosen (separators and
  // disabled entries do not count, from 0) is chosen with the keys.
  void ChooseInMenu(int index);
  // The names of the steps not taken yet.
  std::vector<std::string> Pending() const;
  bool Done() const { return next_ >= steps_.size(); }

 private:
  struct Step {
    std::string name;
    std::function<bool()> when;
    std::function<void()> act;
  };
  void OnTick(wxTimerEvent&);
  std::vector<Step> steps_;
  size_t next_ = 0;
  wxTimer timer_;
  bool acting_ = false;
};

}  // namespace orv::test::hands

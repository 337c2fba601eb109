#pragma once
// Windows of the running program found as the road tests look for them.

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

namespace orv::test::windows {

// The window of an id under `window` whose type is T, or null.
template <class T>
T* FindById(wxWindow* window, int id) {
  if (window->GetId() == id)
    if (auto* found = dynamic_cast<T*>(window)) return found;
  for (wxWindow* child : window->GetChildren())
    if (T* found = FindById<T>(child, id)) return found;
  return nullptr;
}

// The first window under `window` (itself included) whose type is T and which `accept` takes.
template <class T>
T* FindFirst(wxWindow* window, const std::function<bool(T*)>& accept = nullptr) {
  if (auto* found = dynamic_cast<T*>(window))
    if (!accept || accept(found)) return found;
  for (wxWindow* child : window->GetChildren())
    if (T* found = FindFirst<T>(child, accept)) return found;
  return nullptr;
}

// The labels of the static texts under `windows` (each window itself included), in order.
inline std::vector<std::wstring> StaticTexts(const std::vector<wxWindow*>& windows) {
  std::vector<std::wstring> texts;
  std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
    // By class name: in some of the road's sources the static text's class is not declared
    // by the time this header is read.
    if (window->IsKindOf(wxClassInfo::FindClass("wxStaticText")))
      texts.push_back(window->GetLabel().ToStdWstring());
    for (wxWindow* child : window->GetChildren()) collect(child);
  };
  for (wxWindow* window : windows) collect(window);
  return texts;
}

// The shown top-level dialog titled `title`, or null.
inline wxDialog* ShownDialog(const wxString& title) {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(top))
      if (dialog->IsShown() && dialog->GetTitle() == title) return dialog;
  return nullptr;
}

// The shown top-level window (a dialog or a frame, such as the print preview) whose label is
// `title`, or null.
inline wxWindow* ShownFrameTitled(const wxString& title) {
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown() && top->GetLabel() == title) return top;
  return nullptr;
}

// A click on the button, as the user gives it.
inline void Press(wxButton* button) {
  wxCommandEvent press(wxEVT_BUTTON, button->GetId());
  press.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(press);
}

}  // namespace orv::test::windows

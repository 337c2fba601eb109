#pragma once
// Small always-on-top popups: a timed notice (text, caption, time-out in ms; 0 keeps it until
// the next notice replaces it or it is hidden) and a waiting window ("please wait"). A notice
// has a close button and two buttons under its picture: one keeps it (drops the time-out), one
// brings its owner window to the front and closes the notice.

#include <memory>
#include <string>
#include <string_view>

class wxBitmapBundle;
class wxWindow;

namespace orv::ui {

class NoticePopupFrame;

class CNoticePopup {
 public:
  CNoticePopup();
  ~CNoticePopup();
  CNoticePopup(const CNoticePopup&) = delete;
  CNoticePopup& operator=(const CNoticePopup&) = delete;

  // Shows (or replaces) the notice near the owner's bottom right corner.
  void Show(wxWindow* owner, std::wstring_view text, std::wstring_view caption, int timeoutMs);
  void Hide();
  bool IsShown() const;
  std::wstring GetText() const;
  std::wstring GetCaption() const;
  wxWindow* GetWindow() const;
  // The picture shown left of the caption (none by default; an empty bundle takes it away).
  void SetIcon(const wxBitmapBundle& icon);
  bool HasIcon() const;
  // Gives the next notices a fixed width and a least height: the body is word-wrapped to the
  // width and the window grows downwards to show all of it (0 fits the window to its texts).
  void SetLayoutSize(int width, int minHeight);

 private:
  NoticePopupFrame* frame_ = nullptr;
  std::unique_ptr<wxBitmapBundle> icon_;
  int width_ = 0;
  int minHeight_ = 0;
};

class CWaitingWnd {
 public:
  CWaitingWnd();
  ~CWaitingWnd();
  CWaitingWnd(const CWaitingWnd&) = delete;
  CWaitingWnd& operator=(const CWaitingWnd&) = delete;

  // Shows the window centred on the owner with a moving bar; a second call replaces the texts.
  void Show(wxWindow* owner, std::wstring_view text, std::wstring_view subText);
  void Hide();
  bool IsShown() const;
  std::wstring GetText() const;

 private:
  NoticePopupFrame* frame_ = nullptr;
};

}  // namespace orv::ui

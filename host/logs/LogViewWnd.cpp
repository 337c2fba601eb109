/*
 * Shows the log hub's lines in a virtual list with its column titles as a separate header control
 * and a toolbar above. CLogListCtrl reads rows by index through LogViewHost, caching the last row
 * read, and marks lines by a hash of their time, level and texts. CLogHeader copies the list's
 * columns once, mirrors its horizontal scroll and passes title resizes back to the list.
 * CLogViewWnd lays out the three, handles the toolbar, and turns line announcements from any
 * thread into one reload: an atomic flag gathers them, and either its one-shot timer or the
 * owner's tick runs OnRedrawTimer.
 */
#include "host/logs/LogViewWnd.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdio>

#include "host/app/AppFolders.h"
#include "host/logs/LogMsgConversion.h"
#include "platform/ui/IdleWalk.h"
#include "platform/ui/UiThread.h"
#include "platform/win/MessageBox.h"
#include "shared/AppRunSetting.h"

namespace {

enum Column { kColTime, kColLevel, kColText, kColSource };

wxString TimeText(const SYSTEMTIME& t) {
  char buf[32];
  // Hours, minutes and seconds take two digits and milliseconds three: 9:05:03 and 7 ms gives
  // "09:05:03.007".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
  return wxString::FromAscii(buf);
}

}  // namespace

CLogListCtrl::CLogListCtrl(wxWindow* parent, LogViewHost* host)
    : wxListCtrl(parent, ID_LOG_LIST, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_NONE),
      host_(host) {
  // The time and level columns fit their widest texts in the list's font, with room for the
  // cell margins.
  const int margin = GetTextExtent("00").x;
  InsertColumn(kColTime, wxString::FromUTF8("시간"), wxLIST_FORMAT_LEFT,
               std::max(96, GetTextExtent("00:00:00.000").x + margin));
  InsertColumn(kColLevel, wxString::FromUTF8("구분"), wxLIST_FORMAT_RIGHT,
               std::max(48, GetTextExtent(wxString::FromUTF8("구분")).x + margin));
  InsertColumn(kColText, wxString::FromUTF8("내용"), wxLIST_FORMAT_LEFT, 640);
  InsertColumn(kColSource, wxString::FromUTF8("모듈"), wxLIST_FORMAT_LEFT, 120);
  attr_.SetTextColour(*wxBLACK);
  attr_.SetBackgroundColour(*wxWHITE);
  markedAttr_.SetTextColour(*wxBLACK);
  markedAttr_.SetBackgroundColour(wxColour(0xFF, 0xE8, 0x8C));
  // A double click or Return on a row toggles its mark.
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { ToggleMark(event.GetIndex()); });
}

// cached_ holds the host's deep copy of the last row read and is freed here.
CLogListCtrl::~CLogListCtrl() { orv::host::FreeLogMsgData(&cached_); }

void CLogListCtrl::SetTextBackground(const wxColour& colour) {
  attr_.SetBackgroundColour(colour);
  SetBackgroundColour(colour);
}

void CLogListCtrl::UpdateLogList() {
  // The cache is dropped first: after new lines or a filter change the same index can name another
  // line.
  cachedItem_ = -1;
  orv::host::FreeLogMsgData(&cached_);
  const int count = host_ ? host_->GetLogViewCount() : 0;
  // Only the rows are redrawn, never the column header: a new count makes the list lay its
  // rows out and redraw them by itself; with the count unchanged (the oldest lines dropped as
  // new ones came) the rows on screen are redrawn.
  if (count != GetItemCount()) {
    SetItemCount(count);
    // The list lays its rows out in its idle turn. It takes the turn at once: new lines then
    // need no idle pass over every window of the program.
    for (wxWindow* part : GetChildren()) part->OnInternalIdle();
  } else if (count > 0) {
    const long top = std::max(0L, GetTopItem());
    // Only the visible page is refreshed, clamped to the last row: count 50, top 40 and 20 rows a
    // page refresh 40 through 49.
    RefreshItems(top, std::min<long>(count - 1, top + GetCountPerPage()));
  }
}

const log_msg_data_s* CLogListCtrl::Row(long item) const {
  // Calls for the same item, such as one per column, reuse the copy instead of asking the host
  // again.
  if (item != cachedItem_) {
    // Cleared before the read, so a failed read leaves no item marked as cached.
    cachedItem_ = -1;
    if (!host_ || !host_->GetLogLine(static_cast<int>(item), &cached_)) return nullptr;
    cachedItem_ = item;
  }
  return &cached_;
}

wxString CLogListCtrl::OnGetItemText(long item, long column) const {
  const log_msg_data_s* row = Row(item);
  if (row == nullptr) return wxString();
  switch (column) {
    case kColTime:
      return TimeText(row->tmTime);
    case kColLevel:
      return wxString::Format("%d", row->nLevel);
    case kColText:
      return row->pszText ? wxString(row->pszText) : wxString();
    case kColSource:
      return row->pszSource ? wxString(row->pszSource) : wxString();
    default:
      return wxString();
  }
}

// Every cell is drawn in black on the pane's text background colour; a marked line's cells on
// the marking colour.
wxListItemAttr* CLogListCtrl::OnGetItemAttr(long item) const {
  // The attributes are members returned by pointer, so they outlive the call; they are mutable
  // because this method is const.
  return IsMarked(item) ? &markedAttr_ : &attr_;
}

uint32_t CLogListCtrl::LineKey(const log_msg_data_s& line) {
  // FNV-1a over the line's time and its texts.
  uint32_t hash = 2166136261u;
  auto add = [&hash](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // Each value goes in as four bytes, lowest first.
      hash ^= (value >> (8 * i)) & 0xFFu;
      hash *= 16777619u;
    }
  };
  const SYSTEMTIME& t = line.tmTime;
  for (uint32_t part : {uint32_t(t.wYear), uint32_t(t.wMonth), uint32_t(t.wDay), uint32_t(t.wHour),
                        uint32_t(t.wMinute), uint32_t(t.wSecond), uint32_t(t.wMilliseconds)})
    add(part);
  add(static_cast<uint32_t>(line.nLevel));
  for (const wchar_t* text : {line.pszText, line.pszSource}) {
    // A null text adds only the 0 separator, which also keeps "ab" plus "" apart from "a" plus
    // "b".
    for (const wchar_t* c = text; c != nullptr && *c != L'\0'; ++c) add(static_cast<uint32_t>(*c));
    add(0);
  }
  return hash;
}

bool CLogListCtrl::IsMarked(long item) const {
  if (marked_.empty()) return false;
  const log_msg_data_s* row = Row(item);
  // Two lines with the same time, level and texts share one key, so marking one marks both.
  return row != nullptr &&
         std::find(marked_.begin(), marked_.end(), LineKey(*row)) != marked_.end();
}

bool CLogListCtrl::ToggleMark(long item) {
  const log_msg_data_s* row = Row(item);
  if (row == nullptr) return false;
  const uint32_t key = LineKey(*row);
  const auto it = std::find(marked_.begin(), marked_.end(), key);
  // True when the key was absent and is now added.
  const bool marked = it == marked_.end();
  if (marked)
    marked_.push_back(key);
  else
    marked_.erase(it);
  RefreshItem(item);
  return marked;
}

CLogHeader::CLogHeader(wxWindow* parent, wxListCtrl* list)
    : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER),
      list_(list) {
  // The list's columns are copied once here; columns the list gets later are not mirrored.
  for (int i = 0; i < list_->GetColumnCount(); ++i) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
    list_->GetColumn(i, column);
    // The list's column format maps to the header's alignment, left for any other value.
    const wxAlignment align = column.GetAlign() == wxLIST_FORMAT_RIGHT    ? wxALIGN_RIGHT
                              : column.GetAlign() == wxLIST_FORMAT_CENTRE ? wxALIGN_CENTRE
                                                                          : wxALIGN_LEFT;
    columns_.emplace_back(column.GetText(), list_->GetColumnWidth(i), align);
  }
  SetColumnCount(static_cast<unsigned int>(columns_.size()));
  Bind(wxEVT_HEADER_RESIZING, &CLogHeader::OnResize, this);
  Bind(wxEVT_HEADER_END_RESIZE, &CLogHeader::OnResize, this);
  // The list scrolls sideways by its scroll bar, the keyboard or the wheel; the titles follow
  // once the list has moved.
  const wxEventTypeTag<wxScrollWinEvent> scrolls[] = {
      wxEVT_SCROLLWIN_TOP,      wxEVT_SCROLLWIN_BOTTOM,   wxEVT_SCROLLWIN_LINEUP,
      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,   wxEVT_SCROLLWIN_PAGEDOWN,
      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};
  for (const auto& type : scrolls) {
    list_->Bind(type, [this](wxScrollWinEvent& event) {
      // Skipped, so the list still does its own scrolling.
      event.Skip();
      if (event.GetOrientation() == wxHORIZONTAL) CallAfter([this] { FollowList(); });
    });
  }
}

void CLogHeader::FollowList() {
  int x = 0, y = 0;
  list_->CalcUnscrolledPosition(0, 0, &x, &y);
  if (x == scrolled_) return;
  // Scrolls the titles by the change since the last call: the list moving from 0 to 30 scrolls
  // them by -30.
  ScrollWindow(scrolled_ - x, 0);
  scrolled_ = x;
}

void CLogHeader::OnResize(wxHeaderCtrlEvent& event) {
  const unsigned int idx = static_cast<unsigned int>(event.GetColumn());
  if (idx >= columns_.size()) return;
  // A drag never takes a column below its minimum width.
  const int width = std::max(event.GetWidth(), columns_[idx].GetMinWidth());
  if (width == columns_[idx].GetWidth()) return;
  columns_[idx].SetWidth(width);
  UpdateColumn(idx);
  // The list gets the same width, so titles and cells stay aligned.
  list_->SetColumnWidth(static_cast<long>(idx), width);
}

CLogViewWnd::CLogViewWnd(wxWindow* parent, int id, LogViewHost* host)
    : CxContainerBaseWnd(parent, id, "CLogViewWnd"), host_(host) {
  toolBar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT | wxTB_NODIVIDER);
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  toolBar_->AddControl(new wxStaticText(toolBar_, wxID_ANY, wxString::FromUTF8("검색:")));
  searchBox_ = new wxTextCtrl(toolBar_, ID_LOG_SEARCH, wxString(), wxDefaultPosition,
                              wxSize(160, -1), wxTE_PROCESS_ENTER);
  searchBox_->SetHint(wxString::FromUTF8("검색어"));
  toolBar_->AddControl(searchBox_);
  toolBar_->AddSeparator();
  const wxSize icon(16, 16);
  toolBar_->AddCheckTool(ID_LOG_AUTO_SCROLL, wxString::FromUTF8("자동 스크롤"),
                         wxArtProvider::GetBitmap(wxART_GO_DOWN, wxART_TOOLBAR, icon), wxNullBitmap,
                         wxString::FromUTF8("자동 스크롤"));
  toolBar_->AddTool(ID_LOG_OPEN_FOLDER, wxString::FromUTF8("로그 폴더"),
                    wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_TOOLBAR, icon),
                    wxString::FromUTF8("로그 폴더 열기"));
  toolBar_->AddCheckTool(ID_LOG_DISPLAY, wxString::FromUTF8("표시"),
                         wxArtProvider::GetBitmap(wxART_REPORT_VIEW, wxART_TOOLBAR, icon),
                         wxNullBitmap, wxString::FromUTF8("로그 표시"));
  toolBar_->AddTool(ID_LOG_DELETE, wxString::FromUTF8("삭제"),
                    wxArtProvider::GetBitmap(wxART_DELETE, wxART_TOOLBAR, icon),
                    wxString::FromUTF8("로그 삭제"));
  toolBar_->Realize();
  if (const app_run_setting_s* rs = host_ ? host_->GetRunSettings() : nullptr) {
    // The display tool starts from the run setting's byLogDisplayOn.
    toolBar_->ToggleTool(ID_LOG_DISPLAY, rs->byLogDisplayOn != 0);
  }

  list_ = new CLogListCtrl(this, host_);
  // With darkBackground_ at its default 0, the list starts on textBackground_, white.
  list_->SetTextBackground(darkBackground_ ? *wxBLACK : textBackground_);
  header_ = new CLogHeader(this, list_);

  Bind(
      wxEVT_TOOL, [this](wxCommandEvent&) { SetAutoScroll(!IsAutoScroll()); }, ID_LOG_AUTO_SCROLL);
  Bind(
      wxEVT_TOOL, [this](wxCommandEvent&) { OnOpenLogFolder(); }, ID_LOG_OPEN_FOLDER);
  Bind(
      wxEVT_TOOL, [this](wxCommandEvent&) { OnToggleDisplay(); }, ID_LOG_DISPLAY);
  Bind(
      wxEVT_TOOL, [this](wxCommandEvent&) { OnDelete(); }, ID_LOG_DELETE);
  searchBox_->Bind(wxEVT_TEXT_ENTER,
                   [this](wxCommandEvent&) { OnSearch(searchBox_->GetValue().ToStdWstring()); });
  searchBox_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // Clearing the box shows every line again at once.
    if (searchBox_->IsEmpty() && !searchText_.empty()) OnSearch(std::wstring());
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Layout2();
    // Skipped, so the base window also handles the size change.
    e.Skip();
  });
  Layout2();
  // A reload lays its new lines out as it loads them: its tick needs no idle pass.
  reloadTimer_.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnRedrawTimer(); }, reloadTimer_.GetId());
  orv::ui::ProgramIdleGate().AddQuietTimer(&reloadTimer_);
}

CLogViewWnd::~CLogViewWnd() {
  // The timer is stopped and taken out of the idle gate before the pane goes, so the gate keeps no
  // pointer to it.
  reloadTimer_.Stop();
  orv::ui::ProgramIdleGate().RemoveQuietTimer(&reloadTimer_);
}

void CLogViewWnd::Layout2() {
  const wxSize size = GetClientSize();
  const int barHeight = toolBar_->GetBestSize().y;
  const int titlesHeight = header_->GetBestSize().y;
  toolBar_->SetSize(0, 0, size.x, barHeight);
  header_->SetSize(0, barHeight, size.x, titlesHeight);
  const int listTop = barHeight + titlesHeight;
  // The list fills what is left below the toolbar and titles: a client 400 high with a bar of 28
  // and titles of 22 puts the list at 50 with height 350; a too-small client gives height 0.
  list_->SetSize(0, listTop, size.x, std::max(0, size.y - listTop));
  // The resize can move the list's scroll offset, so the titles catch up.
  header_->FollowList();
}

void CLogViewWnd::SetLineCount(int count) {
  lineCount_ = count;
  // The first line since the last reload sets the reload; the lines after it ride along. Once
  // the owner's tick reloads the pane, a mark is all it needs: no timer and no wake of the
  // window thread for each line.
  if (redrawNeeded_.exchange(true) || ownerReloads_) return;
  // The timer is only started on the window thread; other threads pass the start there.
  if (orv::ui::IsUiThread())
    ArmReload();
  else
    CallAfter([this] { ArmReload(); });
}

void CLogViewWnd::ArmReload() {
  // A running timer is not restarted, so the delay counts from the first announced line, not the
  // latest.
  if (!ownerReloads_ && !reloadTimer_.IsRunning()) reloadTimer_.StartOnce(kReloadDelayMs);
}

void CLogViewWnd::LeaveReloadToOwner() {
  ownerReloads_ = true;
  reloadTimer_.Stop();
}

void CLogViewWnd::SetOptionBit(uint32_t bit, bool on) {
  options_ = on ? (options_ | bit) : (options_ & ~bit);
}

void CLogViewWnd::SetThreeState(bool on, bool firstVariant) {
  // The low two bits hold the three-state value: 0 off, 1 the first variant, 2 the other.
  options_ &= ~3u;
  if (on) options_ |= firstVariant ? 1u : 2u;
}

void CLogViewWnd::SetAutoScroll(bool on) {
  autoScroll_ = on ? 1 : 0;
  toolBar_->ToggleTool(ID_LOG_AUTO_SCROLL, on);
}

void CLogViewWnd::OnRedrawTimer() {
  // Cleared before the reload: lines announced while it runs are reloaded on the next tick.
  if (!redrawNeeded_.exchange(false)) return;
  list_->UpdateLogList();
  const long count = list_->GetItemCount();
  // With auto-scroll on, the last row is brought into view after each reload.
  if (autoScroll_ != 0 && count > 0) list_->EnsureVisible(count - 1);
}

void CLogViewWnd::OnOpenLogFolder() {
  const std::string folder = host_ ? host_->GetLogFolder() : std::string();
  // The folder is made when needed before its existence is checked; an empty or still missing
  // folder gets the error box.
  if (!folder.empty()) orv::host::EnsureFolder(folder);
  if (!folder.empty() && wxDirExists(wxString::FromUTF8(folder))) {
    wxLaunchDefaultApplication(wxString::FromUTF8(folder));
    return;
  }
  orv::win::MessageBox("로그 폴더가 존재하지 않습니다", "ERROR", MB_OK | MB_ICONERROR);
}

void CLogViewWnd::OnToggleDisplay() {
  app_run_setting_s* rs = host_ ? host_->GetRunSettings() : nullptr;
  if (rs == nullptr) return;
  // The run setting is flipped in place and the tool shows its new state.
  rs->byLogDisplayOn = rs->byLogDisplayOn != 0 ? 0 : 1;
  toolBar_->ToggleTool(ID_LOG_DISPLAY, rs->byLogDisplayOn != 0);
}

void CLogViewWnd::OnDelete() {
  if (orv::win::MessageBox("로그를 삭제할까요?", "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  if (host_) host_->ClearLog();
  // SetLineCount sets the reload flag and OnRedrawTimer reloads at once instead of waiting 200 ms;
  // a timer firing later finds the flag cleared and does nothing.
  SetLineCount(0);
  OnRedrawTimer();
}

void CLogViewWnd::OnSearch(const std::wstring& text) {
  searchText_ = text;
  if (host_) host_->SetLogFilter(text);
  // The count comes from the host after the filter is set, so it is the filtered count.
  SetLineCount(host_ ? host_->GetLogViewCount() : 0);
  OnRedrawTimer();
}

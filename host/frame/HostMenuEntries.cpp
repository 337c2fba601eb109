/*
 * Builds the host's menu captions and keeps a menu up to date. HostMenuCommands gives the ordered
 * entry ids, and HostEntryCaption picks a caption for an id. RefreshHostMenu walks the (item,
 * command) pairs, relabels each item it finds from HostEntryCaption, then applies the enable and
 * check state the caller's query returns. Captions are looked up in turn: the watching entries by
 * project code, the pane-showing range by pane definition, then a fixed two-language table.
 */
#include "host/frame/HostMenuEntries.h"

#include <wx/menu.h>

#include "host/catalogue/LanguageTexts.h"
#include "host/frame/CommandIds.h"
#include "host/frame/DockingPanes.h"
#include "platform/support/TextConv.h"

namespace {

// Project codes 1 to 14 get the stock wording; 0, negative codes and codes from 15 up get the
// module wording.
bool IsStockProject(int projectCode) { return projectCode >= 1 && projectCode <= 14; }

struct EntryText {
  int id;
  const wchar_t* korean;
  const wchar_t* english;
};

// Entries whose caption is the same in every project; "%s" takes the product title.
constexpr EntryText kEntryTexts[] = {
    {kCmdSave, L"저장하기", L"Save"},
    {kCmdSaveAll, L"전체 저장", L"Save All"},
    {kCmdRefresh, L"새로고침", L"Refresh"},
    {kCmdLogin, L"로그인", L"Login"},
    {kCmdLogout, L"로그아웃", L"Logout"},
    {kCmdAppExit, L"앱 종료 : %s", L"Exit : %s"},
    {kCmdExit, L"앱 종료 : %s", L"Exit : %s"},
    {kCmdShow, L"창 보이기 : %s", L"Show : %s"},
    {kCmdHide, L"창 숨기기 : %s", L"Hide : %s"},
    {kCmdReloadLayout, L"화면 배치 다시 읽기", L"Reload Layout"},
    {kCmdLeftHalf, L"창을 화면 왼쪽 절반에", L"Window to Left Half"},
    {kCmdRightHalf, L"창을 화면 오른쪽 절반에", L"Window to Right Half"},
    {kSwAutoStart, L"로그인 시 자동 시작", L"Start on Log-in"},
    {kSwHideTaskBar, L"작업 표시줄 숨기기", L"Hide Task Bar"},
};

}  // namespace

const std::vector<int>& HostMenuCommands() {
  static const std::vector<int> ids = {
      kCmdStartWatch, kCmdStopWatch,  kCmdProfitRates,  kCmdBackstageSeparator,
      kCmdSaveAll,    kCmdReloadLayout, kCmdBackstageSeparator,
      kCmdLeftHalf,   kCmdRightHalf,  PANE_ID_WORKSPACE, PANE_ID_LOG,
      PANE_ID_PROPERTIES, kCmdBackstageSeparator,
      kSwAutoStart,   kSwHideTaskBar};
  return ids;
}

bool IsHostMenuCheck(int id) { return id == kSwAutoStart || id == kSwHideTaskBar; }

std::wstring HostEntryCaption(int id, int language, int projectCode, const std::wstring& title) {
  const bool stock = IsStockProject(projectCode);
  // These three captions depend only on the project code, not on the language, and return before
  // the language is read.
  switch (id) {
    case kCmdStartWatch:
      return stock ? L"▶종목 감시 시작(START)" : L"▶모듈 감시 시작(START)";
    case kCmdStopWatch:
      return stock ? L"■종목 감시 중지(STOP)" : L"■모듈 감시 중지(STOP)";
    case kCmdProfitRates:
      return stock ? L"※종목 수익률 설정(OPTION)" : L"※모듈 옵션 설정(OPTION)";
    default:
      break;
  }
  const bool korean = language == orv::host::kLangKorean;
  if (id >= kCmdFirstShowPane && id <= kCmdLastShowPane) {
    const DockingPaneDef* pane = FindPaneById(id);
    // An id in the show-pane range with no pane definition gives no caption.
    if (pane == nullptr) return L"";
    const std::wstring name = Utf8ToWide(pane->caption);
    return korean ? name + L" 창 보이기" : L"Show " + name;
  }
  for (const EntryText& text : kEntryTexts) {
    if (text.id != id) continue;
    std::wstring caption = korean ? text.korean : text.english;
    const size_t at = caption.find(L"%s");
    // Only the first "%s" is replaced; with the title "X", kCmdExit in English gives "Exit : X".
    if (at != std::wstring::npos) caption.replace(at, 2, title);
    return caption;
  }
  return L"";
}

void RefreshHostMenu(wxMenu& menu, const std::vector<std::pair<int, int>>& itemToCommand,
                     const CommandStateQuery& state, int language, int projectCode,
                     const std::wstring& title) {
  for (const auto& [itemId, command] : itemToCommand) {
    wxMenuItem* item = menu.FindItem(itemId);
    if (item == nullptr) continue;
    const std::wstring caption = HostEntryCaption(command, language, projectCode, title);
    // An empty caption keeps the item's label, and a label that already matches is not set again.
    if (!caption.empty() && item->GetItemLabelText().ToStdWstring() != caption)
      item->SetItemLabel(wxString(caption));
    bool enabled = true;
    bool checked = false;
    // Without a query, or when it answers false, the item's enable and check state stay as they
    // were.
    if (!state || !state(command, &enabled, &checked)) continue;
    item->Enable(enabled);
    if (item->IsCheckable()) item->Check(checked);
  }
}

/*
 * Builds and runs the panel above the frame's panes: a dark strip on top (the file button,
 * quick-access buttons, the user/admin button, the placement and language combos, help and
 * settings buttons, collapse and expand) over a wxRibbonBar whose pages are module tabs, one
 * gallery per catalogue menu group or a single test tab, plus an optional settings page. Every
 * control turns its action into a wxEVT_MENU sent to the frame window through SendCommand, with a
 * check state in the event's int and a combo value in its extra long. Gallery items are bitmaps
 * drawn from looks_, keyed by module key. SelectModule maps a key to a MenuModule, updates its
 * tab's panel label and selection, then either runs a program module through runner_ or has the
 * main view show the module. CreateRibbonBar must run before any tab is added (the loaders call it
 * if needed), and RealizeBar holds off realising the bar while fillDepth_ is above zero, until
 * EndFill brings it back to zero.
 */
#include "host/frame/MainRibbon.h"

#include <sqlite3.h>
#include <unistd.h>
#include <wx/artprov.h>
#include <wx/aui/aui.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/gallery.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <filesystem>

#include "host/app/VarqoMainApp.h"
#include "host/catalogue/HostText.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/dialogs/SplashScreenEx.h"
#include "host/frame/DockingPanes.h"
#include "host/frame/HostMenuEntries.h"
#include "host/modules/ModuleStartup.h"
#include "platform/ui/StyleAskedOnce.h"
#include "platform/win/Registry.h"

namespace fs = std::filesystem;
using orv::host::MenuModule;

namespace {

// Formatted with %u and attached as the test tab page's client object; catalogue pages get no
// client object.
constexpr uint32_t kTestTabData = 0x10100;
// Test tab items are this tall before scaling, and their icon canvas is this size in both
// directions, unscaled.
constexpr int kGalleryHeight = 60;
// Test tab item width before scaling.
constexpr int kTestItemWidth = 90;
// Entry count of kPaneViewCheckIds; AddSettingsTab stops adding pane checks at this count, so it
// never reads past the table.
constexpr int kMaxViewChecks = sizeof(kPaneViewCheckIds) / sizeof(kPaneViewCheckIds[0]);
// Shown wherever the catalogue gives an empty title.
const wchar_t kNotDefined[] = L"Not-Defined";
// Background of the strip and of its bitmap and mode buttons, so they blend in with it.
const wxColour kStripColour(0x24, 0x28, 0x34);

// The ribbon lays itself out with device contexts on its windows: their default look is asked
// of the toolkit once for each kind of ribbon window.
using orv::ui::StyleAskedOnce;
using RibbonBar = StyleAskedOnce<wxRibbonBar>;
using RibbonPage = StyleAskedOnce<wxRibbonPage>;
using RibbonPanel = StyleAskedOnce<wxRibbonPanel>;
using RibbonButtonBar = StyleAskedOnce<wxRibbonButtonBar>;
using RibbonGallery = StyleAskedOnce<wxRibbonGallery>;

// One row per host command: its id, its Korean and English captions, and the stock art used for
// its bitmap.
struct CommandText {
  int id;
  const wchar_t* korean;
  const wchar_t* english;
  wxArtID art;
};

// Built once, on the first call; later calls return the same vector.
const std::vector<CommandText>& CommandTexts() {
  static const std::vector<CommandText> texts = {
      {kCmdMyInfo, L"내 정보", L"My Info", wxART_INFORMATION},
      {kCmdAccounts, L"계정 관리", L"Accounts", wxART_LIST_VIEW},
      {kCmdCheckUpdates, L"업데이트 확인", L"Check Updates", wxART_GO_DOWN},
      {kCmdAdvanced, L"고급 설정", L"Advanced", wxART_EXECUTABLE_FILE},
      {kSwNoSleep, L"절전 모드 끄기", L"No Sleep", wxART_TICK_MARK},
      {kSwConsole, L"DOS 콘솔", L"DOS Console", wxART_TICK_MARK},
      {kSwCustomSaver, L"사용자 화면보호기", L"Custom Screen Saver", wxART_TICK_MARK},
      {kSwSaverTest, L"화면보호기 실행", L"Start Screen Saver", wxART_GO_FORWARD},
      {kSwBetaMode, L"베타 모드로 실행", L"Run as Beta", wxART_TICK_MARK},
      {kSwSingleInstance, L"단일 실행 모드", L"Single Instance", wxART_TICK_MARK},
      {kSwHideOnExit, L"종료 시 숨기기", L"Hide on Exit", wxART_TICK_MARK},
      {kSwHideOnStart, L"시작 시 숨기기", L"Hide on Start", wxART_TICK_MARK},
      {kSwMinMenu, L"시작 시 메뉴 최소화", L"Minimise Menu on Start", wxART_TICK_MARK},
      {kCmdPluginAdd, L"플러그인 메뉴 편집", L"Plug-in Menus", wxART_EDIT},
      {kCmdLanguages, L"다국어 편집", L"Languages", wxART_HELP_BOOK},
      {kCmdHelp1, L"도움말", L"Help", wxART_HELP},
      {kCmdAbout1, L"정보", L"About", wxART_INFORMATION},
      {kCmdAbout2, L"버전 정보", L"Version", wxART_HELP_PAGE},
      {kCmdSettings, L"설정", L"Settings", wxART_HELP_SETTINGS},
      {kCmdRibbonMinimise, L"메뉴 접기", L"Collapse", wxART_GO_UP},
      {kCmdRibbonExpand, L"메뉴 펼치기", L"Expand", wxART_GO_DOWN},
      {kCmdLogin, L"로그인", L"Login", wxART_GO_FORWARD},
      {kCmdLogout, L"로그아웃", L"Logout", wxART_GO_BACK},
      {kCmdLoginButton, L"로그인", L"Login", wxART_GO_FORWARD},
      {kCmdHide, L"창 숨기기", L"Hide", wxART_MINUS},
      {kCmdAppExit, L"앱 종료", L"Exit", wxART_QUIT},
      {kCmdAbout, L"프로그램 정보", L"About", wxART_INFORMATION},
      {kCmdSave, L"저장하기", L"Save", wxART_FILE_SAVE},
      {kCmdSaveAll, L"전체 저장", L"Save All", wxART_FILE_SAVE_AS},
      {kCmdRefresh, L"새로고침", L"Refresh", wxART_REDO},
      {kCmdUserMode, L"USER", L"USER", wxART_TIP},
      {kCmdAdminMode, L"ADMIN", L"ADMIN", wxART_TIP},
      {kCmdStatusBarCheck, L"상태 표시줄", L"Status Bar", wxART_TICK_MARK},
  };
  return texts;
}

// Linear scan in table order; the first row with the id wins, and ids not in the table give
// nullptr.
const CommandText* FindCommand(int id) {
  for (const auto& text : CommandTexts()) {
    if (text.id == id) return &text;
  }
  return nullptr;
}

// Ids not in the table get wxART_MISSING_IMAGE, at size by size pixels with toolbar art.
wxBitmap CommandBitmap(int id, int size) {
  const CommandText* text = FindCommand(id);
  return wxArtProvider::GetBitmap(text != nullptr ? text->art : wxART_MISSING_IMAGE, wxART_TOOLBAR,
                                  wxSize(size, size));
}

// Korean reads koreanColumn, and Chinese to Thai read 1 to 4 columns after the English one. For
// the group query (Korean 1, English 2), Japanese gives column 4, title_jpn; for the module query
// (Korean 1, English 3), Thai gives 3 + 4 = 7, title_tai. Any other language code falls back to
// English.
int TitleColumn(int koreanColumn, int englishColumn, int language) {
  switch (language) {
    case orv::host::kLangKorean:
      return koreanColumn;
    case orv::host::kLangChinese:
      return englishColumn + 1;
    case orv::host::kLangJapanese:
      return englishColumn + 2;
    case orv::host::kLangVietnamese:
      return englishColumn + 3;
    case orv::host::kLangThai:
      return englishColumn + 4;
    default:
      return englishColumn;
  }
}

// A NULL column gives an empty string; otherwise the UTF-8 text is widened with Utf8ToWide.
std::wstring Column(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text != nullptr ? orv::host::Utf8ToWide(text) : std::wstring();
}

// A COLORREF keeps red in the low byte, so 0x00FF8040 becomes red 0x40, green 0x80, blue 0xFF.
wxColour FromColorRef(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Each character is lowered with towlower, so the result follows the C library's current locale.
std::wstring LowerText(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// An effective user id of 0 counts as administrator; this picks the ADMIN or USER button in the
// strip.
bool IsAdministrator() { return geteuid() == 0; }

}  // namespace

// Korean gets the Korean caption and every other language the English one. An empty string for ids
// not in the table lets FillFileMenu fall back to the host entry captions.
std::wstring RibbonCommandCaption(int id, int language) {
  const CommandText* text = FindCommand(id);
  if (text == nullptr) return L"";
  return language == orv::host::kLangKorean ? text->korean : text->english;
}

// Each value is the position handed to PlaceWindow. The header item's 0 is ignored there, so
// picking it moves nothing. The listed order differs from the values: top is 3 and left is 1.
const std::vector<ComboItem>& PlacementComboItems() {
  static const std::vector<ComboItem> items = {{L"*화면배치*", 0},     {L"1.위쪽 배치", 3},
                                               {L"2.아래쪽 배치", 4},  {L"3.왼쪽 배치", 1},
                                               {L"4.오른쪽 배치", 2},  {L"5.좌 상단 배치", 5},
                                               {L"6.우 상단 배치", 6}, {L"7.좌 하단 배치", 7},
                                               {L"8.우 하단 배치", 8}, {L"9.전체화면", 9}};
  return items;
}

// Values are language codes; MakeCombo preselects the one equal to the current Language().
const std::vector<ComboItem>& LanguageComboItems() {
  static const std::vector<ComboItem> items = {{L"KOR", 2},  {L"ENG", 1}, {L"VTN", 5},
                                               {L"THAI", 6}, {L"CHN", 3}, {L"JPN", 4}};
  return items;
}

// Values are compared with the application's m_nShutdownPcOn to pick the starting item; the first
// item's 0 is the one chosen when nothing matches.
const std::vector<ComboItem>& ShutdownComboItems() {
  static const std::vector<ComboItem> items = {{L"*끄지 않음*", 0},
                                               {L"PM 12시(정오)에 OFF", 1200},
                                               {L"PM 3:40분에 OFF", 1540},
                                               {L"PM 4:40분에 OFF", 1640},
                                               {L"PM 5:40분에 OFF", 1740}};
  return items;
}

// Values are compared with rs.dwSaverIdleMs to pick the starting item, so they must be stored in
// the same unit.
const std::vector<ComboItem>& SaverComboItems() {
  static const std::vector<ComboItem> items = {{L"사용안함", 0},
                                               {L"30초 자리비움시", 30000},
                                               {L"1분 자리비움시", 60000},
                                               {L"3분 자리비움시", 180000},
                                               {L"5분 자리비움시", 300000},
                                               {L"7분 자리비움시", 420000},
                                               {L"10분 자리비움시", 600000}};
  return items;
}

// Each kCmdBackstageSeparator entry becomes a menu separator in FillFileMenu rather than an item.
const std::vector<int>& BackstageCommands() {
  static const std::vector<int> ids = {kCmdLogin,        kCmdLogout,
                                       kCmdMyInfo,       kCmdBackstageSeparator,
                                       kCmdCheckUpdates, kCmdBackstageSeparator,
                                       kCmdSettings,     kCmdBackstageSeparator,
                                       kCmdAbout1,       kCmdAbout2,
                                       kCmdAbout,        kCmdBackstageSeparator,
                                       kCmdHide,         kCmdAppExit};
  return ids;
}

namespace {

// A combo filled with (text, value) items whose item equal to current is selected.
wxChoice* MakeCombo(wxWindow* parent, int id, const std::vector<ComboItem>& items, long current,
                    int width) {
  // Each value is stored in the item's client data as a pointer-sized integer. ComboData reads it
  // back, so values must fit in a long.
  auto* combo = new wxChoice(parent, id, wxDefaultPosition, wxSize(width, -1));
  for (const auto& item : items) {
    const int n = combo->Append(wxString(item.text));
    combo->SetClientData(n, reinterpret_cast<void*>(static_cast<intptr_t>(item.data)));
    // With duplicate values, each match reselects, so the last matching item ends up selected.
    if (item.data == current) combo->SetSelection(n);
  }
  // With no value matching current, the first item is shown, so the combo never starts blank.
  if (combo->GetSelection() == wxNOT_FOUND && !items.empty()) combo->SetSelection(0);
  return combo;
}

// With nothing selected this gives 0, the same value as the header items of the placement and
// shutdown lists.
long ComboData(wxChoice* combo) {
  const int n = combo->GetSelection();
  return n == wxNOT_FOUND ? 0
                          : static_cast<long>(reinterpret_cast<intptr_t>(combo->GetClientData(n)));
}

}  // namespace

// The theme id falls back to kDefaultThemeId when no style is stored (0). frame_ is held by
// reference, so the frame must outlive the ribbon.
CMainRibbon::CMainRibbon(IRibbonFrame& frame, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "MainRibbon"),
      frame_(frame) {
  const app_run_setting_s& rs = frame_.App().RunSettings();
  themeId_ = rs.dwRibbonStyle != 0 ? static_cast<int>(rs.dwRibbonStyle) : kDefaultThemeId;
  // Default program runner, which ignores its bool. CMainFrame::CreateModuleViewAndMenus replaces
  // it with SetProgramRunner.
  runner_ = [this](const std::wstring& command, bool) {
    frame_.ShowWaitPopup(L"잠시만 기다려주세요",
                         L"잠시만 기다려주세요.\r\n작업이 완료되기를 기다리는 중입니다.\r\n"
                         L"--------------------------\r\nPlease wait until work is ended.");
    // wxEXEC_SYNC blocks until the program exits, so the wait popup stays up for the program's
    // whole run and hides only afterwards.
    wxExecute(wxString(command), wxEXEC_SYNC);
    frame_.HideWaitPopup();
  };
}

CMainRibbon::~CMainRibbon() = default;

// Multiplies by the stored display scale and rounds to nearest: at dScale 1.25, Scaled(120) is 150
// and Scaled(90) is lround(112.5) = 113.
int CMainRibbon::Scaled(int value) const {
  return static_cast<int>(std::lround(value * frame_.App().RunSettings().dScale));
}

// Read from run settings on each call, so a change made by the language combo applies at once to
// every later caption.
int CMainRibbon::Language() const { return frame_.App().RunSettings().nLanguageCode; }

// The frame window's handler processes the event synchronously, before SendCommand returns; the
// event object is this panel.
void CMainRibbon::SendCommand(int id, int checked, long data) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetInt(checked);
  event.SetExtraLong(data);
  event.SetEventObject(this);
  frame_.FrameWindow().GetEventHandler()->ProcessEvent(event);
}

// Returns 1 whether it builds the bar or finds one already built, so a second call changes
// nothing.
int CMainRibbon::CreateRibbonBar(int fontPoints, int dpiY) {
  if (ribbon_ != nullptr) return 1;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The strip is added to the sizer first, so it sits above the bar.
  BuildTopStrip();
  sizer->Add(strip_, 0, wxEXPAND);
  // The bar lays its pages out as soon as they are realised, before the frame's first layout:
  // it starts as wide as the frame and as tall as a ribbon, so no page is laid out to a
  // negative size.
  const int width = std::max(GetParent() ? GetParent()->GetClientSize().x : 0, Scaled(400));
  // The panel starts Scaled(140) tall and the bar Scaled(120), leaving the difference for the
  // strip.
  SetSize(width, Scaled(140));
  ribbon_ =
      new RibbonBar(this, wxID_ANY, wxDefaultPosition, wxSize(width, Scaled(120)),
                    wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                        wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
  ribbon_->SetName("The Ribbon");
  // Font height in pixels is points × dpi / 72 in integer maths, with 96 dpi when none is given:
  // 10 points gives 13 px at 96 dpi and 16 px at 120 dpi.
  if (fontPoints >= 1) {
    wxFont font = ribbon_->GetFont();
    font.SetPixelSize(wxSize(0, fontPoints * (dpiY > 0 ? dpiY : 96) / 72));
    ribbon_->SetFont(font);
  }
  sizer->Add(ribbon_, 0, wxEXPAND);
  SetSizer(sizer);
  // Bound on the bar itself: these events rise from its pages, galleries and button bars. The
  // strip is a sibling of the bar, not a child, so its controls never reach these handlers.
  ribbon_->Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, &CMainRibbon::OnPageChanged, this);
  ribbon_->Bind(wxEVT_RIBBONGALLERY_SELECTED, &CMainRibbon::OnGallerySelected, this);
  ribbon_->Bind(wxEVT_RIBBONGALLERY_HOVER_CHANGED, &CMainRibbon::OnGalleryHover, this);
  // A click is reported as checked only when the bar is known, holds the clicked item, has buttons
  // and the event says checked; the frame gets 1 or 0 in the int.
  ribbon_->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& event) {
    wxRibbonButtonBar* bar = event.GetBar();
    const int id = event.GetId();
    const bool checked = bar != nullptr && (bar->GetItemById(id) != nullptr) &&
                         (bar->GetButtonCount() > 0) && event.IsChecked();
    SendCommand(id, checked ? 1 : 0);
  });
  // Only combos inside the bar arrive here, which are the settings page's shutdown and saver
  // combos. The strip's combos send their own commands.
  ribbon_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    SendCommand(event.GetId(), 0, ComboData(static_cast<wxChoice*>(event.GetEventObject())));
  });
  // The file menu is filled as soon as the bar exists, so the file button always has a menu.
  CreateBackstage();
  return 1;
}

void CMainRibbon::BuildTopStrip() {
  const app_run_setting_s& rs = frame_.App().RunSettings();
  strip_ =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "RibbonStrip");
  strip_->SetBackgroundColour(kStripColour);
  auto* row = new wxBoxSizer(wxHORIZONTAL);

  // The file button: the product title, else the application name, else "&File".
  wxString caption =
      rs.szProductTitle[0] != L'\0' ? wxString(rs.szProductTitle) : wxString("Orvella");
  if (caption.empty())
    caption = rs.szAppName[0] != L'\0' ? wxString(rs.szAppName) : wxString("&File");
  // The button's id is kCmdFileButton, but its click opens the popup in OnFileButton instead of
  // sending a command.
  fileButton_ = new wxButton(strip_, kCmdFileButton, caption + wxString::FromUTF8(" ▾"),
                             wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
  fileButton_->SetBackgroundColour(wxColour(0x2B, 0x57, 0x9A));
  fileButton_->SetForegroundColour(*wxWHITE);
  fileButton_->SetFont(fileButton_->GetFont().Bold());
  fileButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFileButton(); });
  row->Add(fileButton_, 0, wxEXPAND | wxRIGHT, Scaled(6));

  // Each button is recorded with its command id in tabRowControls_, so GetTabRowControl can find
  // it later. flags picks which sides get the Scaled(2) border.
  auto addButton = [this, row](int id, int flags = wxLEFT) {
    // Window ids stop at 32767; the command id travels in the event instead.
    auto* button = new wxBitmapButton(strip_, wxID_ANY, CommandBitmap(id, 16), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE);
    button->SetBackgroundColour(kStripColour);
    button->SetToolTip(wxString(RibbonCommandCaption(id, Language())));
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { SendCommand(id); });
    // Enabled as the frame serves the command (the file commands by the user's permissions).
    button->Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) {
      bool enabled = true;
      // When the frame does not report the command, the event is left alone and the button keeps
      // its state.
      if (frame_.GetCommandState(id, &enabled, nullptr)) event.Enable(enabled);
    });
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | flags, Scaled(2));
    tabRowControls_.emplace_back(id, button);
  };
  // The quick-access commands, shown while the interface flags ask for them (the settings
  // dialog switches them on and off).
  for (int id : kQuickAccessCommands) addButton(id);
  // The stretch spacer pushes everything added after it to the strip's right end.
  row->AddStretchSpacer(1);

  // Chosen once, when the strip is built, from the process's effective user id.
  const int modeId = IsAdministrator() ? kCmdAdminMode : kCmdUserMode;
  auto* mode = new wxButton(strip_, modeId, wxString(RibbonCommandCaption(modeId, Language())),
                            wxDefaultPosition, wxSize(Scaled(72), -1), wxBORDER_NONE);
  mode->SetBackgroundColour(kStripColour);
  mode->SetForegroundColour(wxColour(0xF0, 0xE6, 0xDC));
  // The mode button is registered like the bitmap buttons, so GetTabRowControl finds it by its
  // command id.
  mode->Bind(wxEVT_BUTTON, [this, modeId](wxCommandEvent&) { SendCommand(modeId); });
  row->Add(mode, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Scaled(4));
  tabRowControls_.emplace_back(modeId, mode);

  // Labels are not registered in tabRowControls_ and cannot be looked up.
  auto addLabel = [this, row](const wchar_t* text) {
    auto* label = new wxStaticText(strip_, wxID_ANY, wxString(text));
    label->SetForegroundColour(wxColour(0xF0, 0xE6, 0xDC));
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Scaled(8));
  };
  addLabel(L"창");
  // Starts on the header item (value 0), so the combo itself triggers no placement at start.
  wxChoice* placement =
      MakeCombo(strip_, kCmdPlacementCombo, PlacementComboItems(), 0, Scaled(120));
  placement->SetToolTip(wxString(L"창의 배치 위치"));
  // The frame window is moved first; the frame then receives the command with the position in the
  // extra long. The combo keeps showing the chosen item.
  placement->Bind(wxEVT_CHOICE, [this, placement](wxCommandEvent&) {
    const long position = ComboData(placement);
    PlaceWindow(static_cast<int>(position));
    SendCommand(kCmdPlacementCombo, 0, position);
  });
  row->Add(placement, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Scaled(4));
  tabRowControls_.emplace_back(kCmdPlacementCombo, placement);

  addLabel(L"Language");
  wxChoice* language =
      MakeCombo(strip_, kCmdLanguageCombo, LanguageComboItems(), Language(), Scaled(88));
  language->SetToolTip("Language");
  // The run settings are updated before RefreshMenuTitles and the frame's command, so anything
  // reading Language() during them sees the new code. The code is also written to the profile
  // under APP-LanguageCode.
  language->Bind(wxEVT_CHOICE, [this, language](wxCommandEvent&) {
    const int code = static_cast<int>(ComboData(language));
    frame_.App().RunSettings().nLanguageCode = code;
    orv::win::WriteProfileInt(kSettingsSection, "APP-LanguageCode", code);
    RefreshMenuTitles(code);
    SendCommand(kCmdLanguageCombo, 0, code);
  });
  row->Add(language, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Scaled(4));
  tabRowControls_.emplace_back(kCmdLanguageCombo, language);

  // Help, the two about commands and settings, right of the language combo, each with a left
  // border only.
  for (int id : {kCmdHelp1, kCmdAbout1, kCmdAbout2, kCmdSettings}) addButton(id, wxLEFT);
  addButton(kCmdRibbonMinimise, wxLEFT | wxRIGHT);
  addButton(kCmdRibbonExpand, wxLEFT | wxRIGHT);
  // The collapse and expand buttons act on the ribbon here; the frame hears them too.
  for (int id : {kCmdRibbonMinimise, kCmdRibbonExpand}) {
    // Bound after addButton's handler. Skip lets the event go on to that handler, which sends the
    // command to the frame.
    GetTabRowControl(id)->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent& event) {
      MinimizeRibbon(id == kCmdRibbonMinimise);
      event.Skip();
    });
  }
  // The ribbon starts expanded, so only the collapse button is visible.
  GetTabRowControl(kCmdRibbonExpand)->Hide();
  strip_->SetSizer(row);
  // The quick-access buttons start shown or hidden by the stored interface flags.
  ShowQuickAccess((rs.dwUiFlags & kUiFlagQuickAccess) != 0);
}

// The null check on strip_ lets this be called before BuildTopStrip; the buttons are simply not
// found then.
void CMainRibbon::ShowQuickAccess(bool show) {
  for (int id : kQuickAccessCommands) {
    if (wxWindow* button = GetTabRowControl(id)) button->Show(show);
  }
  if (strip_ != nullptr) strip_->Layout();
}

// Judged from the first quick-access button alone; false when that button was never created.
bool CMainRibbon::IsQuickAccessShown() const {
  const wxWindow* first = GetTabRowControl(kQuickAccessCommands[0]);
  return first != nullptr && first->IsShown();
}

// Linear scan, first match. The file button and the labels were never registered, so asking for
// them gives nullptr.
wxWindow* CMainRibbon::GetTabRowControl(int id) const {
  for (const auto& [controlId, window] : tabRowControls_) {
    if (controlId == id) return window;
  }
  return nullptr;
}

// ShowPanels(false) leaves only the page labels; the collapse and expand buttons swap visibility.
// The docked pane was given a fixed MinSize and BestSize in CreateModuleViewAndMenus, so the frame
// is told the new best size to resize it.
void CMainRibbon::MinimizeRibbon(bool minimise) {
  if (ribbon_ == nullptr) return;
  ribbon_->ShowPanels(!minimise);
  if (wxWindow* collapse = GetTabRowControl(kCmdRibbonMinimise)) collapse->Show(!minimise);
  if (wxWindow* expand = GetTabRowControl(kCmdRibbonExpand)) expand->Show(minimise);
  // strip_ is set whenever ribbon_ is, because CreateRibbonBar builds the strip before the bar.
  strip_->Layout();
  Layout();
  frame_.ResizeRibbonPane(GetBestSize());
}

// Replaces the whole menu and rebuilds fileMenuIds_, the only way back from a menu item id to its
// command.
void CMainRibbon::FillFileMenu(const std::vector<int>& commands) {
  fileMenu_ = std::make_unique<wxMenu>();
  fileMenuIds_.clear();
  for (int id : commands) {
    if (id == kCmdBackstageSeparator) {
      fileMenu_->AppendSeparator();
      continue;
    }
    // Menu item ids stop at 32767; larger command ids get an item id of their own.
    const int itemId = id < 0x7FFF ? id : wxWindow::NewControlId();
    std::wstring caption = RibbonCommandCaption(id, Language());
    // Commands missing from CommandTexts take their caption from the host menu entries instead.
    if (caption.empty()) caption = HostEntryCaption(id, Language(), 0, L"");
    // Commands that IsHostMenuCheck reports become check items; their state is set in
    // OnFileButton.
    fileMenu_->Append(itemId, wxString(caption), wxString(),
                      IsHostMenuCheck(id) ? wxITEM_CHECK : wxITEM_NORMAL);
    fileMenuIds_.emplace_back(itemId, id);
  }
}

// The backstage list, a separator, then the host menu commands; backstage_ records which of the
// two menus is filled.
void CMainRibbon::CreateBackstage() {
  std::vector<int> commands = BackstageCommands();
  commands.push_back(kCmdBackstageSeparator);
  commands.insert(commands.end(), HostMenuCommands().begin(), HostMenuCommands().end());
  FillFileMenu(commands);
  backstage_ = true;
}

// The shorter menu: login and logout, the host menu commands, then exit, with separators between.
void CMainRibbon::CreateSystemMenu() {
  std::vector<int> commands = {kCmdLogin, kCmdLogout, kCmdBackstageSeparator};
  commands.insert(commands.end(), HostMenuCommands().begin(), HostMenuCommands().end());
  commands.insert(commands.end(), {kCmdBackstageSeparator, kCmdAppExit});
  FillFileMenu(commands);
  backstage_ = false;
}

// Walks the menu in display order. Separators come back as kCmdBackstageSeparator, and an item
// whose id is missing from fileMenuIds_ adds nothing. The result is empty before any menu exists.
std::vector<int> CMainRibbon::GetFileMenuCommands() const {
  std::vector<int> commands;
  if (!fileMenu_) return commands;
  for (wxMenuItem* item : fileMenu_->GetMenuItems()) {
    if (item->IsSeparator()) {
      commands.push_back(kCmdBackstageSeparator);
      continue;
    }
    for (const auto& [itemId, command] : fileMenuIds_) {
      if (itemId == item->GetId()) commands.push_back(command);
    }
  }
  return commands;
}

// Gives 0 when the command is not in the file menu.
int CMainRibbon::FileMenuItemId(int command) const {
  for (const auto& [itemId, id] : fileMenuIds_) {
    if (id == command) return itemId;
  }
  return 0;
}

// States and captions are refreshed through the frame's GetCommandState just before the popup, so
// they are current each time the menu opens.
void CMainRibbon::OnFileButton() {
  if (!fileMenu_) return;
  const app_run_setting_s& rs = frame_.App().RunSettings();
  // An empty product title falls back to the application name.
  const std::wstring title = rs.szProductTitle[0] != L'\0' ? rs.szProductTitle : rs.szAppName;
  RefreshHostMenu(
      *fileMenu_, fileMenuIds_,
      [this](int id, bool* enabled, bool* checked) {
        return frame_.GetCommandState(id, enabled, checked);
      },
      Language(), rs.nProjectIdx, title);
  // The strip is first in the panel's vertical sizer, so its coordinates match the panel's and the
  // menu opens just under the file button.
  const int id = GetPopupMenuSelectionFromUser(
      *fileMenu_, fileButton_->GetPosition() + wxPoint(0, fileButton_->GetSize().y));
  // The chosen item id is mapped back to its command before sending. A dismissed menu matches no
  // entry, and nothing is sent.
  for (const auto& [itemId, command] : fileMenuIds_) {
    if (itemId == id) SendCommand(command);
  }
}

// Placed on whichever page is added first, test or catalogue; loginPage_ remembers that page for
// SetLoginState.
void CMainRibbon::AddLoginGroup(wxRibbonPage* page) {
  auto* panel = new RibbonPanel(page, wxID_ANY, wxString(L"로그인"), wxNullBitmap,
                                wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
  loginBar_ = new RibbonButtonBar(panel);
  loginBar_->AddButton(kCmdLoginButton, wxString(RibbonCommandCaption(kCmdLoginButton, Language())),
                       CommandBitmap(kCmdLoginButton, 32));
  loginPage_ = page;
}

// Only the caption changes, to Logout when logged in and Login otherwise. The button keeps id
// kCmdLoginButton, so its clicks always send that command.
void CMainRibbon::SetLoginState(bool loggedIn) {
  if (loginBar_ == nullptr) return;
  loginBar_->SetButtonText(kCmdLoginButton, wxString(RibbonCommandCaption(
                                                loggedIn ? kCmdLogout : kCmdLogin, Language())));
  // The new caption may be wider: the page sizes its panels again so the button grows with it.
  loginBar_->Realize();
  if (loginPage_ != nullptr) {
    loginPage_->Realize();
    loginPage_->Layout();
  }
}

// Item sizes are scaled and image sizes are not: at dScale 1.5, a 64×60 group gives 96×90 items
// with a 64×60 icon canvas. The returned reference points into moduleTabs_ and is invalidated by
// the next push_back, so callers finish with it before adding another tab.
CMainRibbon::ModuleTab& CMainRibbon::AddModuleTab(const orv::host::MenuGroup& group, bool testTab) {
  ModuleTab tab;
  tab.groupNumber = group.number;
  tab.testTab = testTab;
  if (testTab) {
    tab.itemWidth = Scaled(kTestItemWidth);
    tab.itemHeight = Scaled(kGalleryHeight);
    tab.imageWidth = kGalleryHeight;
    tab.imageHeight = kGalleryHeight;
  } else {
    tab.itemWidth = Scaled(group.itemWidth);
    tab.itemHeight = Scaled(group.itemHeight);
    tab.imageWidth = group.itemWidth;
    tab.imageHeight = group.itemHeight;
  }
  tab.page = new RibbonPage(ribbon_, wxID_ANY, wxString(group.title));
  // Catalogue pages carry no client object; LoadTestModuleMenu sets one on the test page after
  // this returns.
  tab.page->SetClientObject(nullptr);
  const bool firstTab = loginPage_ == nullptr;
  if (firstTab) AddLoginGroup(tab.page);
  tab.panel =
      new RibbonPanel(tab.page, wxID_ANY, wxString(group.title), wxNullBitmap, wxDefaultPosition,
                      wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE | wxRIBBON_PANEL_STRETCH);
  // Each gallery's window id is kCmdFirstGallery plus the group number.
  tab.gallery = new RibbonGallery(tab.panel, kCmdFirstGallery + static_cast<int>(group.number));
  tab.keys = group.keys;
  moduleTabs_.push_back(std::move(tab));
  return moduleTabs_.back();
}

// The title and description are always recorded. A missing path, a path that is not a regular
// file, or an image that fails to load leaves the icon empty, and ItemBitmap then draws the
// caption alone.
void CMainRibbon::LoadItemIcon(const ModuleTab& tab, const MenuModule& module) {
  ItemLook& look = looks_[module.key];
  look.title = module.title;
  look.description = module.description;
  look.icon.reset();
  std::error_code ec;
  // The error_code overload makes a filesystem error count as no file instead of throwing.
  if (module.iconPath.empty() || !fs::is_regular_file(fs::path(module.iconPath), ec)) return;
  wxImage image;
  {
    // Silences wx error logging for the load alone, so a bad image file raises no message box.
    wxLogNull quiet;
    if (!image.LoadFile(wxString(module.iconPath), wxBITMAP_TYPE_ANY) || !image.IsOk()) return;
  }
  const std::wstring ext = LowerText(fs::path(module.iconPath).extension().wstring());
  const wxColour background = FromColorRef(module.iconBackground);
  // The smaller image is centred: a 48×48 picture on a 64×60 canvas is pasted at (8, 6). A larger
  // one gets negative offsets and Paste clips it. BMP files only get the mask, and other formats
  // are used as loaded.
  if (ext == L".gif" || ext == L".jpg" || ext == L".jpeg" || ext == L".tga") {
    // Centred on a canvas of the group's image size, the margin in the background colour.
    wxImage canvas(tab.imageWidth, tab.imageHeight);
    canvas.SetRGB(wxRect(0, 0, tab.imageWidth, tab.imageHeight), background.Red(),
                  background.Green(), background.Blue());
    canvas.Paste(image, (tab.imageWidth - image.GetWidth()) / 2,
                 (tab.imageHeight - image.GetHeight()) / 2);
    canvas.SetMaskColour(background.Red(), background.Green(), background.Blue());
    image = canvas;
  } else if (ext == L".bmp") {
    image.SetMaskColour(background.Red(), background.Green(), background.Blue());
  }
  look.icon = std::make_unique<wxBitmap>(image);
}

// Icon room is the item height less the font's character height less 6, at least 8. An icon too
// tall or too wide is shrunk by one factor, keeping its shape. With 90×60 items and 14 px text the
// room is 40, so a 64×64 icon gets factor 0.625 and becomes 40×40, centred and 3 px from the top.
// The caption is ellipsized to the width less 4 and centred 3 px above the bottom. A key without a
// look gives an empty tile.
wxBitmap CMainRibbon::ItemBitmap(const ModuleTab& tab, uint32_t key) const {
  // The gallery shows bitmaps only: each item draws its icon above its caption.
  wxBitmap bitmap(tab.itemWidth, tab.itemHeight, 32);
  bitmap.UseAlpha();
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(wxColour(0xF7, 0xF9, 0xFC)));
  dc.Clear();
  const auto it = looks_.find(key);
  const std::wstring title = it != looks_.end() ? it->second.title : std::wstring();
  dc.SetFont(GetFont());
  const int textHeight = dc.GetCharHeight();
  if (it != looks_.end() && it->second.icon && it->second.icon->IsOk()) {
    const int room = std::max(8, tab.itemHeight - textHeight - 6);
    wxImage icon = it->second.icon->ConvertToImage();
    if (icon.GetHeight() > room || icon.GetWidth() > tab.itemWidth) {
      const double f = std::min(room / static_cast<double>(icon.GetHeight()),
                                tab.itemWidth / static_cast<double>(icon.GetWidth()));
      icon.Rescale(std::max(1, static_cast<int>(icon.GetWidth() * f)),
                   std::max(1, static_cast<int>(icon.GetHeight() * f)), wxIMAGE_QUALITY_HIGH);
    }
    dc.DrawBitmap(wxBitmap(icon), (tab.itemWidth - icon.GetWidth()) / 2, 3, true);
  }
  const wxString caption =
      wxControl::Ellipsize(wxString(title), dc, wxELLIPSIZE_END, tab.itemWidth - 4);
  dc.SetTextForeground(wxColour(0x20, 0x24, 0x30));
  const wxSize extent = dc.GetTextExtent(caption);
  dc.DrawText(caption, (tab.itemWidth - extent.x) / 2, tab.itemHeight - extent.y - 3);
  // The bitmap is released from the DC before it is returned, so the caller can use it.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// The key serves both as the item's id and as its client data. The item whose data equals
// selectedKey is selected afterwards; with selectedKey 0 or absent, none is.
void CMainRibbon::FillGallery(ModuleTab& tab) {
  tab.gallery->Clear();
  for (uint32_t key : tab.keys) {
    tab.gallery->Append(ItemBitmap(tab, key), static_cast<int>(key),
                        reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
  }
  for (unsigned int i = 0; i < tab.gallery->GetCount(); ++i) {
    wxRibbonGalleryItem* item = tab.gallery->GetItem(i);
    if (tab.gallery->GetItemClientData(item) ==
        reinterpret_cast<void*>(static_cast<uintptr_t>(tab.selectedKey))) {
      tab.gallery->SetSelection(item);
    }
  }
  tab.gallery->Realize();
}

// The loader fills modules_ and the group list, sending progress text to the splash screen when
// there is one. A read of 0 returns 0 before any tab is added, and CreateModuleViewAndMenus then
// shows an error box.
int CMainRibbon::LoadModuleMenus(sqlite3* db, const std::wstring& settingsPath) {
  if (ribbon_ == nullptr) CreateRibbonBar(10, frame_.App().RunSettings().nLogPixelsY);
  CVarqoMainApp& app = frame_.App();
  orv::host::MenuPaths paths;
  paths.moduleFolder =
      wxString::FromUTF8(orv::host::WithSlash(app.Folders().moduleFolder)).ToStdWstring();
  paths.settingsPath = settingsPath;
  std::vector<orv::host::MenuGroup> groups;
  CSplashScreenEx* splash = frame_.GetSplash();
  const int read =
      orv::host::LoadModuleMenus(db, app.RunSettings().nAppNo, Language(), paths, modules_, &groups,
                                 [splash](const std::wstring& text) {
                                   if (splash != nullptr) splash->AddText(text);
                                 });
  if (read == 0) return 0;
  for (const auto& group : groups) {
    ModuleTab& tab = AddModuleTab(group, false);
    for (uint32_t key : tab.keys) {
      if (const MenuModule* module = modules_.Find(key)) LoadItemIcon(tab, *module);
    }
    if (!tab.keys.empty()) {
      // The panel label starts as the title of the group's first module, which is also the
      // selected item.
      tab.panel->SetLabel(wxString(modules_.Find(tab.keys.front())->title));
      // currentKey_ is 0 only while nothing is chosen, so the first non-empty tab across all loads
      // supplies the starting module and tab.
      if (currentKey_ == 0) {
        currentKey_ = tab.keys.front();
        currentModule_ = modules_.Find(currentKey_);
        currentTab_ = static_cast<int>(moduleTabs_.size()) - 1;
      }
      tab.selectedKey = tab.keys.front();
    }
    FillGallery(tab);
  }
  RealizeBar();
  return 1;
}

// The tab is added even when the loader found no library; the loader's count is returned as it
// stands.
int CMainRibbon::LoadTestModuleMenu(const std::wstring& tabTitle, const std::wstring& folder,
                                    const std::wstring& titles, const std::wstring& names) {
  if (ribbon_ == nullptr) CreateRibbonBar(10, frame_.App().RunSettings().nLogPixelsY);
  const std::wstring programFolder =
      wxString::FromUTF8(orv::host::WithSlash(frame_.App().Folders().exeFolder)).ToStdWstring();
  orv::host::MenuGroup group;
  const int added = orv::host::LoadTestModuleMenu(tabTitle, folder, titles, names, programFolder,
                                                  modules_, &group);
  ModuleTab& tab = AddModuleTab(group, true);
  // The page's client object takes ownership of the wxStringClientData.
  tab.page->SetClientObject(new wxStringClientData(wxString::Format("%u", kTestTabData)));
  for (uint32_t key : tab.keys) {
    if (const MenuModule* module = modules_.Find(key)) LoadItemIcon(tab, *module);
  }
  if (!tab.keys.empty()) {
    tab.selectedKey = tab.keys.front();
    if (currentKey_ == 0) {
      currentKey_ = tab.keys.front();
      currentModule_ = modules_.Find(currentKey_);
      currentTab_ = static_cast<int>(moduleTabs_.size()) - 1;
    }
  }
  FillGallery(tab);
  RealizeBar();
  return added;
}

// Returns 0 and adds nothing when the stored settings hide the page, when the bar is not built, or
// when the page already exists.
int CMainRibbon::AddSettingsTab() {
  const app_run_setting_s& rs = frame_.App().RunSettings();
  if (rs.byShowConfigTab == 0 || ribbon_ == nullptr || settingsPage_ != nullptr) return 0;
  const int language = Language();
  CVarqoMainApp& app = frame_.App();
  // Uses the catalogue text for the key and company when GetUiText returns 1; otherwise the
  // built-in Korean or English text.
  auto uiText = [&](const wchar_t* key, const wchar_t* english, const wchar_t* korean) {
    wchar_t buffer[orv::host::kUiTextBufferChars] = {};
    if (orv::host::GetUiText(app.CatalogueDb(), rs.nCompanyNo, key, english, korean, language,
                             language, buffer, orv::host::kUiTextBufferChars) == 1) {
      return wxString(buffer);
    }
    return wxString(language == orv::host::kLangKorean ? korean : english);
  };
  const wxString caption = uiText(L"설정/Settings", L"Settings(설정)", L"설정/Settings");
  settingsPage_ = new RibbonPage(ribbon_, wxID_ANY, caption);

  auto addButtons = [&](wxRibbonPanel* panel, std::initializer_list<int> ids, bool toggles) {
    auto* bar = new RibbonButtonBar(panel);
    for (int id : ids) {
      const wxString text(RibbonCommandCaption(id, language));
      if (toggles) {
        bar->AddToggleButton(id, text, CommandBitmap(id, 32), text);
      } else {
        bar->AddButton(id, text, CommandBitmap(id, 32), text);
      }
    }
    return bar;
  };
  auto* first = new RibbonPanel(settingsPage_, wxID_ANY, caption);
  // Option flag bit 0x40000 adds the Advanced button to the first group.
  wxRibbonButtonBar* firstBar =
      (rs.dwOptionFlags & 0x40000u) != 0
          ? addButtons(first, {kCmdMyInfo, kCmdAccounts, kCmdCheckUpdates, kCmdAdvanced}, false)
          : addButtons(first, {kCmdMyInfo, kCmdAccounts, kCmdCheckUpdates}, false);
  // The update check has no effect in this program: shown greyed, as the file menu shows it.
  bool updatesEnabled = true;
  // If the frame does not report this command, updatesEnabled stays true.
  frame_.GetCommandState(kCmdCheckUpdates, &updatesEnabled, nullptr);
  firstBar->EnableButton(kCmdCheckUpdates, updatesEnabled);

  // One check per docking pane of the frame, then the status bar.
  auto* view = new RibbonPanel(settingsPage_, wxID_ANY, uiText(L"view", L"View", L"보기"));
  auto* viewBar = new RibbonButtonBar(view);
  int n = 0;
  // Pane n's toggle takes id kPaneViewCheckIds[n] and starts checked when bit n of dwViewMask is
  // set: a mask of 5 checks panes 0 and 2.
  for (const auto& pane : DockingPaneTable()) {
    if (n >= kMaxViewChecks) break;
    const int id = kPaneViewCheckIds[n];
    const wxString text = wxString::FromUTF8(pane.caption);
    viewBar->AddToggleButton(id, text, CommandBitmap(kCmdStatusBarCheck, 32), text);
    viewBar->ToggleButton(id, (rs.dwViewMask & (1u << n)) != 0);
    ++n;
  }
  const wxString statusText(RibbonCommandCaption(kCmdStatusBarCheck, language));
  viewBar->AddToggleButton(kCmdStatusBarCheck, statusText, CommandBitmap(kCmdStatusBarCheck, 32),
                           statusText);
  // The status bar check starts on whatever the stored settings say.
  viewBar->ToggleButton(kCmdStatusBarCheck, true);

  auto* pc =
      new RibbonPanel(settingsPage_, wxID_ANY, uiText(L"pc.option", L"PC Options", L"PC 옵션"));
  // The panel lays out its button bar and a 2×2 grid of labels and combos side by side with its
  // own sizer.
  auto* pcSizer = new wxBoxSizer(wxHORIZONTAL);
  wxRibbonButtonBar* pcBar = addButtons(pc, {kSwNoSleep, kSwConsole, kSwCustomSaver}, true);
  pcBar->AddButton(kSwSaverTest, wxString(RibbonCommandCaption(kSwSaverTest, language)),
                   CommandBitmap(kSwSaverTest, 32));
  pcBar->ToggleButton(kSwNoSleep, rs.byHibernateOff != 0);
  pcBar->ToggleButton(kSwConsole, rs.byConsoleOn != 0);
  pcBar->ToggleButton(kSwCustomSaver, rs.byCustomSaverOn != 0);
  pcSizer->Add(pcBar, 0, wxALIGN_CENTER_VERTICAL);
  auto* combos = new wxFlexGridSizer(2, 2, 2, 4);
  combos->Add(new wxStaticText(pc, wxID_ANY, wxString(L"PC 끄기")), 0, wxALIGN_CENTER_VERTICAL);
  // These two combos sit inside the bar, so their changes reach the frame through the bar's
  // wxEVT_CHOICE binding, with the combo value in the extra long.
  wxChoice* shutdown = MakeCombo(pc, kCmdShutdownCombo, ShutdownComboItems(),
                                 frame_.App().m_nShutdownPcOn, Scaled(160));
  shutdown->SetToolTip(wxString(L"컴퓨터 종료시간을 설정합니다"));
  combos->Add(shutdown);
  combos->Add(new wxStaticText(pc, wxID_ANY, wxString(L"화면보호기 동작")), 0,
              wxALIGN_CENTER_VERTICAL);
  wxChoice* saver = MakeCombo(pc, kCmdSaverCombo, SaverComboItems(),
                              static_cast<long>(rs.dwSaverIdleMs), Scaled(170));
  saver->SetToolTip(wxString(L"화면보호기 동작 시간을 설정합니다"));
  combos->Add(saver);
  pcSizer->Add(combos, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Scaled(6));
  pc->SetSizer(pcSizer);

  auto* options = new RibbonPanel(settingsPage_, wxID_ANY, uiText(L"option", L"Options", L"옵션"));
  wxRibbonButtonBar* optionBar = addButtons(
      options, {kSwBetaMode, kSwSingleInstance, kSwHideOnExit, kSwHideOnStart, kSwMinMenu}, true);
  // Single instance follows bit 0x20 of the application flags; the beta mode toggle is never set
  // here and starts off.
  optionBar->ToggleButton(kSwSingleInstance, (rs.dwAppFlags & 0x20u) != 0);
  optionBar->ToggleButton(kSwHideOnExit, rs.byHideOnExit != 0);
  optionBar->ToggleButton(kSwHideOnStart, rs.byHideOnStart != 0);
  optionBar->ToggleButton(kSwMinMenu, rs.byMinMenuOnStart != 0);

  auto* menus = new RibbonPanel(settingsPage_, wxID_ANY,
                                uiText(L"menu.config", L"MENU CONFIG", L"메뉴 환경설정"));
  addButtons(menus, {kCmdPluginAdd, kCmdLanguages}, false);
  // Deferred like every other realise while a fill is open.
  RealizeBar();
  return 1;
}

// Gives an empty string for a key with no look.
std::wstring CMainRibbon::GetItemCaption(uint32_t key) const {
  const auto it = looks_.find(key);
  return it != looks_.end() ? it->second.title : std::wstring();
}

// Skipped while fillDepth_ is above zero, so a fill of several tabs lays the bar out once.
void CMainRibbon::RealizeBar() {
  if (fillDepth_ == 0 && ribbon_ != nullptr) ribbon_->Realize();
}

// Realises only when the outermost fill closes; an EndFill at depth 0 does nothing.
void CMainRibbon::EndFill() {
  if (fillDepth_ > 0 && --fillDepth_ == 0) RealizeBar();
}

int CMainRibbon::GetPageCount() const {
  return ribbon_ != nullptr ? static_cast<int>(ribbon_->GetPageCount()) : 0;
}

// Module pages in tab order; the settings page is not among them.
std::vector<wxRibbonPage*> CMainRibbon::GetModulePages() const {
  std::vector<wxRibbonPage*> pages;
  for (const auto& tab : moduleTabs_) pages.push_back(tab.page);
  return pages;
}

// Out-of-range indices give nullptr.
wxRibbonGallery* CMainRibbon::GetGallery(int moduleTab) const {
  return moduleTab >= 0 && moduleTab < static_cast<int>(moduleTabs_.size())
             ? moduleTabs_[moduleTab].gallery
             : nullptr;
}

// Gives a copy of the tab's keys, or an empty vector for an index out of range.
std::vector<uint32_t> CMainRibbon::GetGalleryKeys(int moduleTab) const {
  return moduleTab >= 0 && moduleTab < static_cast<int>(moduleTabs_.size())
             ? moduleTabs_[moduleTab].keys
             : std::vector<uint32_t>();
}

// The panel label, which follows the selected module, not the page title.
std::wstring CMainRibbon::GetGroupCaption(int moduleTab) const {
  return moduleTab >= 0 && moduleTab < static_cast<int>(moduleTabs_.size())
             ? moduleTabs_[moduleTab].panel->GetLabel().ToStdWstring()
             : std::wstring();
}

// Maps a page index in the bar to an index in moduleTabs_, and gives -1 for the settings page or
// an index out of range.
int CMainRibbon::ModuleTabIndexOfPage(int pageIndex) const {
  if (ribbon_ == nullptr || pageIndex < 0 || pageIndex >= GetPageCount()) return -1;
  wxRibbonPage* page = ribbon_->GetPage(pageIndex);
  for (size_t i = 0; i < moduleTabs_.size(); ++i) {
    if (moduleTabs_[i].page == page) return static_cast<int>(i);
  }
  return -1;
}

// The view's tabs and this panel's own entries are retitled even without a catalogue. Groups are
// then matched to catalogue tabs by order, skipping test tabs, and modules to tab.keys by
// position. This pairing is only right while the catalogue lists rows in the same order as when
// the tabs were loaded.
int CMainRibbon::RefreshMenuTitles(int language) {
  if (view_ != nullptr) view_->RetitleModuleTabs(view_->GetCurrentEntry(), language);
  RecaptionOwnEntries(language);
  sqlite3* db = frame_.App().CatalogueDb();
  const app_run_setting_s& rs = frame_.App().RunSettings();
  if (db == nullptr || ribbon_ == nullptr) return 0;
  static const char kGroups[] =
      "SELECT group_idx,group_title,title_eng,title_chn,title_jpn,title_vtn,title_tai,"
      "group_desc,child_cnt  FROM APP_MENU_GROUP where app_idx=? and project_idx=? and "
      "is_valid=1 order by group_pos limit 30";
  static const char kModules[] =
      "SELECT menu_idx,menu_title,tab_titles,title_eng,title_chn,title_jpn,title_vtn,title_tai,"
      "menu_desc,child_titles,menu_img1,bg_color,menu_pwd FROM APP_MENU_INFO where is_valid=1 "
      "and group_idx=? and app_idx=? order by menu_pos;";
  sqlite3_stmt* groups = nullptr;
  sqlite3_stmt* modules = nullptr;
  // sqlite3_finalize on a NULL statement does nothing, so both may be finalized whichever prepare
  // failed.
  if (sqlite3_prepare_v2(db, kGroups, -1, &groups, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kModules, -1, &modules, nullptr) != SQLITE_OK) {
    sqlite3_finalize(groups);
    sqlite3_finalize(modules);
    return 0;
  }
  sqlite3_bind_int(groups, 1, rs.nAppNo);
  sqlite3_bind_int(groups, 2, rs.nProjectIdx);
  int retitled = 0;
  size_t t = 0;
  while (sqlite3_step(groups) == SQLITE_ROW) {
    while (t < moduleTabs_.size() && moduleTabs_[t].testTab) ++t;
    // More group rows than catalogue tabs: the extra rows are ignored.
    if (t >= moduleTabs_.size()) break;
    ModuleTab& tab = moduleTabs_[t++];
    std::wstring title = Column(groups, TitleColumn(1, 2, language));
    // An empty group title shows as Not-Defined.
    if (title.empty()) title = kNotDefined;
    tab.page->SetLabel(wxString(title));
    tab.page->SetToolTip(wxString(title));
    ++retitled;
    // The module statement is reset and rebound for each group, so each group reads its own
    // modules.
    sqlite3_reset(modules);
    sqlite3_bind_int(modules, 1, sqlite3_column_int(groups, 0));
    sqlite3_bind_int(modules, 2, rs.nAppNo);
    size_t item = 0;
    // Stops at the shorter of the module rows and the tab's keys.
    while (sqlite3_step(modules) == SQLITE_ROW && item < tab.keys.size()) {
      const uint32_t key = tab.keys[item++];
      std::wstring itemTitle = Column(modules, TitleColumn(1, 3, language));
      std::wstring description = Column(modules, 2);
      // An untitled module also loses its description, so its tooltip reads only Not-Defined.
      if (itemTitle.empty()) {
        itemTitle = kNotDefined;
        description.clear();
      }
      looks_[key].title = itemTitle;
      looks_[key].description = description;
      // The module's own title is updated too, because panel labels in SelectModule and below read
      // it.
      if (MenuModule* module = modules_.Find(key)) module->title = itemTitle;
    }
    if (!tab.keys.empty()) {
      if (const MenuModule* shown = modules_.Find(tab.selectedKey)) {
        tab.panel->SetLabel(wxString(shown->title));
      }
    }
    FillGallery(tab);
  }
  sqlite3_finalize(groups);
  sqlite3_finalize(modules);
  // The bar is realised directly, even while a fill is open.
  ribbon_->Realize();
  ribbon_->Refresh();
  return retitled;
}

// Moving to another valid tab takes that tab's selected key, else its first key, else 0; otherwise
// useCurrent takes currentKey_, and failing both the key given is used. Returns 1 only when the
// main view shows a non-program module.
int CMainRibbon::SelectModule(int tabIndex, uint32_t key, bool useCurrent) {
  uint32_t id = key;
  if (tabIndex != currentTab_ && tabIndex >= 0 && tabIndex < static_cast<int>(moduleTabs_.size())) {
    const ModuleTab& tab = moduleTabs_[tabIndex];
    id = tab.selectedKey != 0 ? tab.selectedKey : (tab.keys.empty() ? 0 : tab.keys.front());
  } else if (useCurrent) {
    id = currentKey_;
  }
  // The low 8 bits are cleared to give the module key: 0x12345 becomes 0x12300.
  const uint32_t moduleKey = id & ~0xFFu;
  currentKey_ = moduleKey;
  currentModule_ = FindMenuModule(moduleKey);

  int shownTab = -1;
  for (size_t i = 0; i < moduleTabs_.size(); ++i) {
    const auto& keys = moduleTabs_[i].keys;
    if (std::find(keys.begin(), keys.end(), moduleKey) != keys.end()) {
      shownTab = static_cast<int>(i);
      break;
    }
  }
  if (shownTab < 0 && tabIndex >= 0 && tabIndex < static_cast<int>(moduleTabs_.size())) {
    shownTab = tabIndex;
  }
  // The last fallback is the active page's tab, which is -1 when that page is the settings page.
  if (shownTab < 0 && ribbon_ != nullptr) shownTab = ModuleTabIndexOfPage(ribbon_->GetActivePage());
  if (shownTab >= 0) {
    currentTab_ = shownTab;
    ModuleTab& tab = moduleTabs_[shownTab];
    // When no module matches the key, the label reads Error : and the gallery selection is left as
    // it was.
    tab.panel->SetLabel(currentModule_ != nullptr ? wxString(currentModule_->title)
                                                  : wxString("Error : "));
    if (currentModule_ != nullptr && moduleKey != 0) {
      tab.selectedKey = moduleKey;
      for (unsigned int i = 0; i < tab.gallery->GetCount(); ++i) {
        wxRibbonGalleryItem* item = tab.gallery->GetItem(i);
        if (tab.gallery->GetItemClientData(item) ==
            reinterpret_cast<void*>(static_cast<uintptr_t>(moduleKey))) {
          tab.gallery->SetSelection(item);
        }
      }
    }
    tab.panel->Refresh();
  }
  if (view_ == nullptr || currentModule_ == nullptr) return 0;
  // Program modules are handed to runner_, with true for kind 2; the main view is not asked to
  // show them.
  if (orv::host::IsProgramKind(currentModule_->kind)) {
    if (runner_) {
      runner_(orv::host::ProgramModuleCommand(currentModule_->libraryPath,
                                              currentModule_->paramText, currentModule_->startText,
                                              currentModule_->width, currentModule_->height),
              currentModule_->kind == 2);
    }
    return 0;
  }
  view_->SelectModuleTab(currentModule_, 0, true, Language());
  return 1;
}

// The key comes from the item's client data. A tab index of -1 skips the tab-switch branch, so the
// clicked key itself is selected.
void CMainRibbon::OnGallerySelected(wxRibbonGalleryEvent& event) {
  wxRibbonGallery* gallery = event.GetGallery();
  wxRibbonGalleryItem* item = event.GetGalleryItem();
  if (gallery == nullptr || item == nullptr) return;
  const auto key =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gallery->GetItemClientData(item)));
  SelectModule(-1, key, false);
}

// Moving off every item removes the tooltip. Otherwise it shows the title, and the description on
// a second line when there is one.
void CMainRibbon::OnGalleryHover(wxRibbonGalleryEvent& event) {
  wxRibbonGallery* gallery = event.GetGallery();
  wxRibbonGalleryItem* item = event.GetGalleryItem();
  if (gallery == nullptr) return;
  if (item == nullptr) {
    gallery->UnsetToolTip();
    return;
  }
  const auto key =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gallery->GetItemClientData(item)));
  const auto it = looks_.find(key);
  if (it == looks_.end()) return;
  const std::wstring tip = it->second.description.empty()
                               ? it->second.title
                               : it->second.title + L"\n" + it->second.description;
  gallery->SetToolTip(wxString(tip));
}

void CMainRibbon::OnPageChanged(wxRibbonBarEvent& event) {
  // With "ViewChangeWithTabChanging" set, choosing a module tab shows its chosen module.
  if (frame_.App().m_nViewChangeWithTabChanging == 0) return;
  const int tab = ModuleTabIndexOfPage(ribbon_->GetActivePage());
  if (tab >= 0) SelectModule(tab, 0, false);
  event.Skip();
}

// Positions of 0 or below, like the combo's header item, do nothing. wxRect's right and bottom are
// inclusive, so 1 is added to make the RECT's edges exclusive. A display that cannot be found
// falls back to display 0.
void CMainRibbon::PlaceWindow(int position) {
  if (position <= 0) return;
  const int display = wxDisplay::GetFromWindow(&frame_.FrameWindow());
  const wxRect area =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
  RECT target{};
  if (!orv::host::PlacementRect(
          RECT{area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1}, position,
          &target)) {
    return;
  }
  wxFrame& window = frame_.FrameWindow();
  // A maximised frame is restored first, so the new size and position take effect.
  if (window.IsMaximized()) window.Maximize(false);
  window.SetSize(target.left, target.top, target.right - target.left, target.bottom - target.top);
  window.Refresh();
}

// Ids outside kFirstThemeId to kLastThemeId return 0 and change nothing. CMainFrame::ApplyTheme
// passes its previous theme for those ids.
int CMainRibbon::SetThemeId(int themeId) {
  if (themeId < kFirstThemeId || themeId > kLastThemeId) return 0;
  themeId_ = themeId;
  frame_.App().RunSettings().dwRibbonStyle = static_cast<uint32_t>(themeId);
  if (ribbon_ != nullptr) ribbon_->Refresh();
  return 1;
}

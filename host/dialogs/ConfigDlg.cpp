/*
 * Builds the settings dialog's controls and moves values between them and the shared run-settings
 * record. CreateDlg creates the window, adds the controls, fills the language and theme lists,
 * binds the two buttons and calls Load. Save reads the controls back into the record, then runs
 * the save action and then the saved callback. The record is held by reference and is written only
 * in Save.
 */
#include "host/dialogs/ConfigDlg.h"

#include <string>

#include "host/frame/CommandIds.h"
#include "host/frame/FrameTheme.h"
#include "shared/AppRunSetting.h"
#include "shared/HostCommands.h"

namespace {

constexpr int kWidth = 380;

struct PaneCheck {
  int id;
  uint8_t bit;
};
// Pairs each pane check box with its bit in byPaneMask; Load and Save both walk this table, so
// each pane is listed in one place.
constexpr PaneCheck kPaneChecks[] = {
    {CConfigDlg::IDC_PANE_WORKSPACE, PANE_BIT_WORKSPACE},
    {CConfigDlg::IDC_PANE_LOG, PANE_BIT_LOG},
    {CConfigDlg::IDC_PANE_PROPERTIES, PANE_BIT_PROPERTIES},
    {CConfigDlg::IDC_PANE_MONITORING, PANE_BIT_MONITORING},
};

std::wstring ThemeOptions() {
  std::wstring list;
  for (int id = kFirstThemeId; id <= kLastThemeId; ++id)
    list += std::to_wstring(id) + L":" + FrameThemeName(id) + L";";
  return list;
}

}  // namespace

CConfigDlg::CConfigDlg(app_run_setting_s& settings, std::function<void()> save)
    : settings_(settings), save_(std::move(save)) {}

bool CConfigDlg::CreateDlg(wxWindow* parent) {
  if (!Create(parent, L"환경 설정", kWidth, 356)) return false;
  using orv::ui::CtrlKind;
  AddControl(IDC_LANGUAGE_LABEL, CtrlKind::Static, L"언어", RECT{20, 22, 110, 44});
  AddControl(IDC_LANGUAGE, CtrlKind::ComboList, L"", RECT{110, 18, kWidth - 20, 46});
  AddControl(IDC_THEME_LABEL, CtrlKind::Static, L"테마", RECT{20, 60, 110, 82});
  AddControl(IDC_THEME, CtrlKind::ComboList, L"", RECT{110, 56, kWidth - 20, 84});
  AddControl(IDC_PANES, CtrlKind::Group, L"시작할 때 보이는 창", RECT{20, 96, kWidth - 20, 170});
  AddControl(IDC_PANE_WORKSPACE, CtrlKind::CheckBox, L"작업 창", RECT{34, 118, 190, 140});
  AddControl(IDC_PANE_LOG, CtrlKind::CheckBox, L"로그 창", RECT{190, 118, kWidth - 30, 140});
  AddControl(IDC_PANE_PROPERTIES, CtrlKind::CheckBox, L"속성 창", RECT{34, 142, 190, 164});
  AddControl(IDC_PANE_MONITORING, CtrlKind::CheckBox, L"모니터링 창",
             RECT{190, 142, kWidth - 30, 164});
  AddControl(IDC_HIDE_ON_EXIT, CtrlKind::CheckBox, L"닫을 때 숨기기",
             RECT{20, 182, kWidth - 20, 204});
  AddControl(IDC_CONFIRM_ON_EXIT, CtrlKind::CheckBox, L"종료할 때 묻기",
             RECT{20, 208, kWidth - 20, 230});
  AddControl(IDC_SAVER, CtrlKind::CheckBox, L"화면 보호기 사용", RECT{20, 234, kWidth - 20, 256});
  AddControl(IDC_QUICK_ACCESS, CtrlKind::CheckBox, L"빠른 실행 도구 모음",
             RECT{20, 260, kWidth - 20, 282});
  AddControl(IDC_SAVE, CtrlKind::Button, L"저장", RECT{kWidth - 200, 308, kWidth - 110, 340});
  AddControl(IDC_CLOSE, CtrlKind::Button, L"닫기", RECT{kWidth - 104, 308, kWidth - 20, 340});
  FillComboFromOptions(IDC_LANGUAGE, L"1:English;2:한국어", settings_.byLanguage);
  FillComboFromOptions(IDC_THEME, ThemeOptions(), settings_.dwRibbonStyle);
  // The save button leaves the dialog open; only the close button hides it.
  OnCommand(IDC_SAVE, [this] { Save(); });
  OnCommand(IDC_CLOSE, [this] { HideDialog(); });
  Load();
  return true;
}

void CConfigDlg::Load() {
  // Any language value other than 1, including 0 for no choice made yet, selects Korean (2).
  SelectComboByValue(IDC_LANGUAGE, settings_.byLanguage == 1 ? 1 : 2);
  // A stored theme that is not among the listed ids falls back to kDefaultThemeId.
  if (!SelectComboByValue(IDC_THEME, settings_.dwRibbonStyle))
    SelectComboByValue(IDC_THEME, kDefaultThemeId);
  for (const PaneCheck& pane : kPaneChecks)
    CheckDlgButton(pane.id, (settings_.byPaneMask & pane.bit) != 0);
  CheckDlgButton(IDC_HIDE_ON_EXIT, settings_.byHideOnExit != 0);
  CheckDlgButton(IDC_CONFIRM_ON_EXIT, settings_.byConfirmOnExit != 0);
  CheckDlgButton(IDC_SAVER, settings_.bySaverOn != 0);
  CheckDlgButton(IDC_QUICK_ACCESS, (settings_.dwUiFlags & kUiFlagQuickAccess) != 0);
}

void CConfigDlg::Save() {
  int64_t value = 0;
  // A combo that yields no value leaves its field unchanged.
  if (GetComboValue(IDC_LANGUAGE, &value)) settings_.byLanguage = static_cast<uint8_t>(value);
  if (GetComboValue(IDC_THEME, &value)) settings_.dwRibbonStyle = static_cast<uint32_t>(value);
  // Bits 0 to 3 are cleared and rebuilt from the check boxes; the higher bits of the mask are
  // carried over.
  uint8_t mask = settings_.byPaneMask & ~0x0F;
  for (const PaneCheck& pane : kPaneChecks)
    if (IsDlgButtonChecked(pane.id)) mask |= pane.bit;
  settings_.byPaneMask = mask;
  settings_.byHideOnExit = IsDlgButtonChecked(IDC_HIDE_ON_EXIT) ? 1 : 0;
  settings_.byConfirmOnExit = IsDlgButtonChecked(IDC_CONFIRM_ON_EXIT) ? 1 : 0;
  settings_.bySaverOn = IsDlgButtonChecked(IDC_SAVER) ? 1 : 0;
  // Only the quick-access bit is the dialog's; the other interface flags are kept.
  if (IsDlgButtonChecked(IDC_QUICK_ACCESS)) {
    settings_.dwUiFlags |= kUiFlagQuickAccess;
  } else {
    settings_.dwUiFlags &= ~kUiFlagQuickAccess;
  }
  // The record is complete before the save action runs, and the callback hears of the save only
  // after that action returns.
  if (save_) save_();
  if (callback_) callback_(ctx_, kEventSaved);
}

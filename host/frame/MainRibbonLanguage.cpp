// The ribbon after start-up. A language change re-captions its own entries (the settings tab,
// its groups and buttons, the log-in button and the tab row's buttons): each from its UI-text
// key where it has one, else from the program's own texts of the language. Once the modules
// loaded, gallery items without an icon take the icon their module carried.
#include <wx/button.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "host/app/VarqoMainApp.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/frame/CommandIds.h"
#include "host/frame/MainRibbon.h"

namespace {

struct EntryKey {
  int id;
  const wchar_t* key;
};

// The entries whose captions the catalogue's UI texts may set.
constexpr EntryKey kEntryKeys[] = {
    {kCmdLogin, L"login"},
    {kCmdLoginButton, L"login"},
    {kCmdLogout, L"logout"},
    {kSwBetaMode, L"run.as.beta.mode"},
    {kCmdLeftHalf, L"app.shift.to.left"},
    {kCmdRightHalf, L"app.shift.to.right"},
    {kSwSaverTest, L"screen.saver.trigger"},
    {kCmdLanguages, L"multi.language.edit"},
    {kCmdPluginAdd, L"plugin.menu.edit"},
    {kCmdSettings, L"app.cfg.setting"},
};

// The settings tab's groups in the order the tab has them, with their keys and default texts.
struct GroupKey {
  const wchar_t* key;
  const wchar_t* english;
  const wchar_t* korean;
};
constexpr GroupKey kSettingsGroups[] = {
    {L"설정/Settings", L"Settings(설정)", L"설정/Settings"},
    {L"view", L"View", L"보기"},
    {L"pc.option", L"PC Options", L"PC 옵션"},
    {L"option", L"Options", L"옵션"},
    {L"menu.config", L"MENU CONFIG", L"메뉴 환경설정"},
};

}  // namespace

std::wstring CMainRibbon::UiTextOr(const wchar_t* key, const std::wstring& english,
                                   const std::wstring& korean, int language) const {
  CVarqoMainApp& app = frame_.App();
  wchar_t buffer[orv::host::kUiTextBufferChars] = {};
  if (orv::host::GetUiText(app.CatalogueDb(), app.RunSettings().nCompanyNo, key, english.c_str(),
                           korean.c_str(), language, language, buffer,
                           orv::host::kUiTextBufferChars) == 1 &&
      buffer[0] != L'\0') {
    return buffer;
  }
  return language == orv::host::kLangKorean ? korean : english;
}

std::wstring CMainRibbon::OwnEntryCaption(int id, int language) const {
  const std::wstring english = RibbonCommandCaption(id, orv::host::kLangEnglish);
  const std::wstring korean = RibbonCommandCaption(id, orv::host::kLangKorean);
  for (const EntryKey& entry : kEntryKeys) {
    if (entry.id == id) return UiTextOr(entry.key, english, korean, language);
  }
  return language == orv::host::kLangKorean ? korean : english;
}

int CMainRibbon::RecaptionOwnEntries(int language) {
  int recaptioned = 0;
  auto recaptionBar = [&](wxRibbonButtonBar* bar) {
    for (size_t i = 0; i < bar->GetButtonCount(); ++i) {
      const int id = bar->GetItemId(bar->GetItem(i));
      const std::wstring caption = OwnEntryCaption(id, language);
      if (caption.empty()) continue;
      bar->SetButtonText(id, wxString(caption));
      ++recaptioned;
    }
  };
  if (loginBar_ != nullptr) recaptionBar(loginBar_);
  if (settingsPage_ != nullptr) {
    const GroupKey& tab = kSettingsGroups[0];
    settingsPage_->SetLabel(wxString(UiTextOr(tab.key, tab.english, tab.korean, language)));
    size_t group = 0;
    for (wxWindow* child : settingsPage_->GetChildren()) {
      auto* panel = dynamic_cast<wxRibbonPanel*>(child);
      if (panel == nullptr) continue;
      if (group < std::size(kSettingsGroups)) {
        const GroupKey& g = kSettingsGroups[group++];
        panel->SetLabel(wxString(UiTextOr(g.key, g.english, g.korean, language)));
      }
      for (wxWindow* inner : panel->GetChildren()) {
        if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(inner)) recaptionBar(bar);
      }
    }
  }
  // The tab row's picture buttons carry their captions as tooltips.
  for (const auto& [id, window] : tabRowControls_) {
    if (dynamic_cast<wxButton*>(window) == nullptr) continue;
    const std::wstring caption = OwnEntryCaption(id, language);
    if (!caption.empty()) window->SetToolTip(wxString(caption));
  }
  if (ribbon_ != nullptr) ribbon_->Realize();
  return recaptioned;
}

int CMainRibbon::TakeModuleIcons() {
  int taken = 0;
  for (ModuleTab& tab : moduleTabs_) {
    bool changed = false;
    for (uint32_t key : tab.keys) {
      const auto look = looks_.find(key);
      if (look != looks_.end() && look->second.icon && look->second.icon->IsOk()) continue;
      const MenuModule* module = modules_.Find(key);
      if (module == nullptr) continue;
      LoadItemIcon(tab, *module);
      const auto loaded = looks_.find(key);
      if (loaded != looks_.end() && loaded->second.icon && loaded->second.icon->IsOk()) {
        changed = true;
        ++taken;
      }
    }
    if (changed) FillGallery(tab);
  }
  return taken;
}

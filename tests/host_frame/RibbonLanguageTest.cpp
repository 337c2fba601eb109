// A language change re-captions the ribbon's own entries: the settings tab and its groups in
// the language, and an entry from the catalogue's UI text of its key when the catalogue has one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include <string>
#include <vector>

#include "host/app/VarqoMainApp.h"
#include "host/frame/CommandIds.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainRibbon.h"
#include "tests/host_frame/FrameFixture.h"

namespace {

using orv::test::StartedHost;

std::vector<wxString> GroupLabels(wxRibbonPage* page) {
  std::vector<wxString> labels;
  for (wxWindow* child : page->GetChildren())
    if (auto* panel = dynamic_cast<wxRibbonPanel*>(child)) labels.push_back(panel->GetLabel());
  return labels;
}

TEST(RibbonLanguage, TheSettingsTabAndItsEntriesFollowTheLanguage) {
  CMainFrame& frame = StartedHost::Get().frame();
  CMainRibbon* ribbon = frame.GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  wxRibbonPage* settings = ribbon->GetSettingsPage();
  ASSERT_NE(settings, nullptr);

  EXPECT_GT(ribbon->RecaptionOwnEntries(1), 0);
  EXPECT_EQ(settings->GetLabel(), wxString(L"Settings(설정)"));
  EXPECT_EQ(GroupLabels(settings), (std::vector<wxString>{L"Settings(설정)", L"View", L"PC Options",
                                                          L"Options", L"MENU CONFIG"}));
  EXPECT_EQ(ribbon->OwnEntryCaption(kCmdSettings, 1), L"Settings");
  EXPECT_EQ(ribbon->OwnEntryCaption(kCmdSettings, 2), L"설정");

  // The catalogue's text of the entry's key wins over the program's own.
  sqlite3* db = StartedHost::Get().app().CatalogueDb();
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO WORD_CODE (word_idx, code, title_eng, title_kor, is_valid) "
                         "VALUES (990001, 'app.cfg.setting', 'Preferences', '환경설정', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  EXPECT_EQ(ribbon->OwnEntryCaption(kCmdSettings, 1), L"Preferences");
  EXPECT_EQ(ribbon->OwnEntryCaption(kCmdSettings, 2), L"환경설정");
  sqlite3_exec(db, "DELETE FROM WORD_CODE WHERE word_idx=990001;", nullptr, nullptr, nullptr);

  ribbon->RecaptionOwnEntries(2);
  EXPECT_EQ(settings->GetLabel(), wxString(L"설정/Settings"));
  EXPECT_EQ(GroupLabels(settings), (std::vector<wxString>{L"설정/Settings", L"보기", L"PC 옵션",
                                                          L"옵션", L"메뉴 환경설정"}));
}

}  // namespace

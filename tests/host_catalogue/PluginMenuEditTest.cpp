// The plug-in menus an administrator adds and switches off: what is checked before anything is
// written, the new row as the ribbon reads it at the next start, and a refused add writing
// nothing.
#include "CatalogueFixture.h"
#include "host/catalogue/CatalogueDb.h"
#include "host/catalogue/MenuModuleMap.h"
#include "host/catalogue/PluginMenuEdit.h"
#include "platform/support/TextConv.h"

using namespace orv::host;

namespace {

// Every test starts from the seed catalogue and an empty file ending in .so. The refused cases
// show that a file with another extension, or a missing one, is not taken as a plug-in.
class PluginMenuEditTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    CopySeed();
    ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
    library_ = root_ / "QLX_beta.so";
    TouchEmpty(library_);
  }
  // Row count of `APP_MENU_INFO`, compared before and after to prove a refused add wrote no row.
  int Rows() { return std::stoi(QueryText(db_, "select count(*) from APP_MENU_INFO")); }
  fs::path library_;
};

TEST_F(PluginMenuEditTest, AnAddedPluginIsTheGroupsNextModuleAtTheNextStart) {
  const std::vector<PluginMenuGroup> groups = ReadPluginMenuGroups(db_);
  // The seed holds one plug-in group whose only entry is menu 101 with code "pelomar".
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, L"자동매매");
  std::vector<PluginMenuEntry> entries = ReadPluginMenuEntries(db_, 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].menuIdx, 101);
  EXPECT_EQ(entries[0].code, L"pelomar");
  EXPECT_TRUE(entries[0].valid);

  std::wstring error;
  // The entry is title, code and library path, in that order.
  const int added = AddPluginMenu(db_, 1, groups[0], {L"베타 신호", L"beta", library_.wstring()},
                                  &error);
  // The new row gets the next menu index after the seed's 101, that is 102; -1 would mean refused,
  // and the error text is printed.
  ASSERT_EQ(added, 102) << WideToUtf8(error);
  entries = ReadPluginMenuEntries(db_, 1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].title, L"베타 신호");
  EXPECT_EQ(entries[1].link, library_.wstring());
  // An added plug-in is stored with kind 0.
  EXPECT_EQ(entries[1].kind, 0);

  // The ribbon's reading of the catalogue at the next start.
  MenuPaths paths;
  paths.moduleFolder = (root_ / "Ziro").wstring() + L"/";
  paths.settingsPath = CataloguePath().wstring();
  MenuModuleMap map;
  // The added module sits under `MenuKey(1, 2)`, after the seed's module 101, and keeps its menu
  // index, title and library path.
  ASSERT_EQ(LoadModuleMenus(db_, 1, 2, paths, map, nullptr, nullptr), 1);
  const MenuModule* module = map.Find(MenuKey(1, 2));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->menuId, 102);
  EXPECT_EQ(module->title, L"베타 신호");
  EXPECT_EQ(module->libraryPath, library_.wstring());

  // Switched off, the ribbon leaves it out; switched on, it is back.
  ASSERT_TRUE(SetPluginMenuValid(db_, 1, entries[1].comIdx, 102, false));
  MenuModuleMap without;
  ASSERT_EQ(LoadModuleMenus(db_, 1, 2, paths, without, nullptr, nullptr), 1);
  // With 102 switched off, only the seed module is loaded.
  EXPECT_EQ(without.Size(), 1u);
  EXPECT_TRUE(SetPluginMenuValid(db_, 1, entries[1].comIdx, 102, true));
  // An unknown menu index, 999, changes nothing and gives false.
  EXPECT_FALSE(SetPluginMenuValid(db_, 1, entries[1].comIdx, 999, false));
}

TEST_F(PluginMenuEditTest, ARefusedEntryWritesNothing) {
  const PluginMenuGroup group = ReadPluginMenuGroups(db_).at(0);
  const fs::path text = root_ / "notes.txt";
  TouchEmpty(text);
  struct Case {
    NewPluginMenu entry;
    const wchar_t* reason;
  };
  // The limits tried: an empty title, a 100-character title, a 51-character code, a non-.so file,
  // a missing .so, and a code the group already uses.
  const Case cases[] = {
      {{L"", L"", library_.wstring()}, L"메뉴 제목을 입력해 주세요."},
      {{std::wstring(100, L'가'), L"", library_.wstring()}, L"메뉴 제목이 너무 깁니다."},
      {{L"t", std::wstring(51, L'c'), library_.wstring()}, L"메뉴 코드가 너무 깁니다."},
      {{L"t", L"", text.wstring()}, L"플러그인 파일(.so)을 선택해 주세요"},
      {{L"t", L"", (root_ / "missing.so").wstring()}, L"플러그인 파일(.so)을 선택해 주세요"},
      {{L"t", L"pelomar", library_.wstring()}, L"이미 있는 메뉴 코드입니다: pelomar"},
  };
  const int before = Rows();
  for (const Case& c : cases) {
    std::wstring error;
    EXPECT_EQ(AddPluginMenu(db_, 1, group, c.entry, &error), -1) << WideToUtf8(c.reason);
    // The message only has to start with the reason, since the text may go on with more detail
    // after it.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << WideToUtf8(error);
  }
  EXPECT_EQ(Rows(), before);
  // A catalogue that refuses the write (read-only) keeps its rows and says so.
  sqlite3* readOnly = nullptr;
  // A second connection opened read-only makes the insert fail after every check has passed.
  ASSERT_EQ(sqlite3_open_v2(CataloguePath().c_str(), &readOnly, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  std::wstring error;
  EXPECT_EQ(AddPluginMenu(readOnly, 1, group, {L"t", L"", library_.wstring()}, &error), -1);
  EXPECT_FALSE(error.empty());
  sqlite3_close_v2(readOnly);
  EXPECT_EQ(Rows(), before);
}

}  // namespace

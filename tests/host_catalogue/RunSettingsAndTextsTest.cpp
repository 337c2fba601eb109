/*
 * Checks the catalogue readers. `GfxLoadProjectCode` fills `app_run_setting_s` from the
 * application row chosen by project code and kind; columns that are NULL keep their defaults, and
 * a language set before the load stays. The text lookups choose a column by language id and fall
 * back to the defaults passed in; `GfxZiroGetTextByLangId` returns a heap string the caller frees,
 * while `GetUiText` and `LangStringTable` copy into a buffer of a given size.
 * `ReplaceChildTitleLine` and `UpdateMenuChildTitle` edit the newline-separated child titles of a
 * menu entry. Each fixture test starts from a freshly opened seed catalogue.
 */
#include <cstdlib>
#include <memory>

#include "CatalogueFixture.h"
#include "host/catalogue/CatalogueDb.h"
#include "host/catalogue/HostText.h"
#include "host/catalogue/LanguageTexts.h"
#include "host/catalogue/RunSettingsLoader.h"

using namespace orv::host;

namespace {

class RunSettingsTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    CopySeed();
    ASSERT_EQ(OpenCatalogueDb(&db_, CataloguePath().wstring()), 1);
  }
};

TEST_F(RunSettingsTest, SeedApplicationRowFillsTheRunSettings) {
  auto settings = std::make_unique<app_run_setting_s>();
  wchar_t error[128] = L"";
  const std::wstring folder = SettingsFolder().wstring() + L"/";
  // 1 means the row was found; a message up to 128 characters would go to `error`.
  ASSERT_EQ(GfxLoadProjectCode(db_, L"rede2", L"Orvella", L"app", L"orvella", folder.c_str(),
                               settings.get(), error, 128),
            1)
      << error;
  EXPECT_EQ(settings->nAppIdx, 1);
  EXPECT_EQ(settings->nAppNo, 1);
  EXPECT_EQ(settings->dwAppFlags, 32u);
  EXPECT_STREQ(settings->szAppName, L"Orvella");
  EXPECT_STREQ(settings->szVersion, L"1.0");
  EXPECT_STREQ(settings->szInstanceName, L"orvella");
  EXPECT_STREQ(settings->szFolderName, L"Orvella");
  EXPECT_STREQ(settings->szSiteName, L"Orvella");
  EXPECT_STREQ(settings->szB2b, L"stock");
  EXPECT_STREQ(settings->szWebApiBase, "https://www.orvella.example/");
  EXPECT_STREQ(settings->szCompanyKey, L"Orvella");
  EXPECT_STREQ(settings->szSettingsFolder, folder.c_str());
  EXPECT_EQ(settings->nBrandFlag, 0);
  EXPECT_EQ(settings->byUseSplash, 1);
  // The splash colour and text rectangle come from the seed row as numbers, compared here bit for
  // bit.
  EXPECT_EQ(settings->crSplashTransparent, 0x000101FFu);
  EXPECT_EQ(settings->rcSplashText.left, 20);
  EXPECT_EQ(settings->rcSplashText.bottom, 290);
  EXPECT_EQ(settings->byLanguage, 2);
  EXPECT_EQ(settings->byShowConfigTab, 1);
  // The seed row leaves the log-in-at-start option bit clear.
  EXPECT_EQ(settings->dwOptionFlags & kOptionLoginAtStart, 0u);
  // NULL columns keep the defaults.
  EXPECT_EQ(settings->byHibernateOff, 1);
  EXPECT_EQ(settings->dwSaverIdleMs, 300000u);

  // Clearing sets numbers back to 0 and strings to empty.
  GfxClearAppRunSettings(settings.get());
  EXPECT_EQ(settings->nAppIdx, 0);
  EXPECT_STREQ(settings->szAppName, L"");
}

TEST_F(RunSettingsTest, RowValuesOverrideAndUserLanguageWins) {
  Exec(db_,
       "UPDATE APP_LIST SET min_menu_on_start=1, hibernate_mode_off=0, brand_name='Brand', "
       "transparent_color='not a colour', language_type=1, show_login_dlg=1 WHERE app_idx=1;");
  auto settings = std::make_unique<app_run_setting_s>();
  // Values set before the load: language 4 must survive, and option bit 0x40000 must not be
  // touched.
  settings->byLanguage = 4;
  settings->dwOptionFlags = 0x40000;
  ASSERT_EQ(GfxLoadProjectCode(db_, L"rede2", L"Orvella", L"app", L"other", L"", settings.get(),
                               nullptr, 0),
            1);
  EXPECT_EQ(settings->byMinMenuOnStart, 1);
  EXPECT_EQ(settings->byHibernateOff, 0);
  EXPECT_STREQ(settings->szBrandTitle, L"Brand");
  EXPECT_EQ(settings->nBrandFlag, 1);
  EXPECT_EQ(settings->crSplashTransparent, 0x000101FFu);
  EXPECT_EQ(settings->byLanguage, 4);
  // The row's log-in-at-start switch becomes its option bit; the other bits stay.
  EXPECT_EQ(settings->dwOptionFlags, 0x40000u | kOptionLoginAtStart);
  Exec(db_, "UPDATE APP_LIST SET show_login_dlg=0 WHERE app_idx=1;");
  ASSERT_EQ(GfxLoadProjectCode(db_, L"rede2", L"Orvella", L"app", L"other", L"", settings.get(),
                               nullptr, 0),
            1);
  // Clearing `show_login_dlg` takes away only its own bit: from 0x40000 with the bit set back to
  // 0x40000.
  EXPECT_EQ(settings->dwOptionFlags, 0x40000u);
}

TEST_F(RunSettingsTest, NoApplicationRow) {
  auto settings = std::make_unique<app_run_setting_s>();
  wchar_t error[128] = L"";
  EXPECT_EQ(GfxLoadProjectCode(db_, L"other", L"Orvella", L"app", L"orvella", L"", settings.get(),
                               error, 128),
            0);
  EXPECT_EQ(settings->nAppIdx, 0);
  // No row for project "other": the result is 0, `nAppIdx` stays 0, and the message joins project
  // code and kind with "-".
  EXPECT_STREQ(error, L"No application row for other-app");
  // A null database gives -1, which is kept apart from "no row".
  EXPECT_EQ(GfxLoadProjectCode(nullptr, L"rede2", L"Orvella", L"app", L"orvella", L"",
                               settings.get(), error, 128),
            -1);
}

class TextsTest : public RunSettingsTest {
 protected:
  void SetUp() override {
    RunSettingsTest::SetUp();
    // Two rows share the key "user.login", one for company 0 and one for company 5; the "hidden"
    // row has `is_valid` 0. The Japanese column is empty throughout.
    Exec(db_,
         "INSERT INTO WORD_CODE (word_idx, com_idx, code, title_kor, title_eng, title_jpn, "
         "is_valid) VALUES "
         "(1, 0, 'user.login', '사용자 로그인', 'Sign in', '', 1),"
         "(2, 5, 'user.login', '회사 로그인', 'Company sign in', '', 1),"
         "(3, 0, 'hidden', '숨김', 'Hidden', '', 0);");
  }
};

TEST_F(TextsTest, TextByLanguageWithFallbacks) {
  struct Case {
    int company;
    const wchar_t* key;
    const wchar_t* english;
    const wchar_t* korean;
    int language;
    const wchar_t* expected;  // null: no text
  };
  // Language 2 reads the Korean column, 1 and any unknown id such as 7 read English, and a
  // company's own row beats company 0. An empty column or a missing or invalid row falls back to
  // the passed Korean default for 2 and to the English default otherwise, or when the Korean
  // default is null. Both defaults null gives null.
  const Case cases[] = {
      {0, L"user.login", L"User Login", L"로그인", 2, L"사용자 로그인"},
      {0, L"user.login", L"User Login", L"로그인", 1, L"Sign in"},
      {0, L"user.login", L"User Login", L"로그인", 7, L"Sign in"},  // other ids are English
      {5, L"user.login", L"User Login", L"로그인", 1, L"Company sign in"},
      {0, L"user.login", L"User Login", L"로그인", 4, L"User Login"},  // empty column
      {0, L"no.such", L"User Login", L"로그인", 2, L"로그인"},
      {0, L"no.such", L"User Login", nullptr, 2, L"User Login"},
      {0, L"no.such", L"User Login", L"로그인", 3, L"User Login"},
      {0, L"hidden", L"Default", L"기본", 1, L"Default"},  // invalid row
      {0, L"no.such", nullptr, nullptr, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.company << " " << c.language);
    wchar_t* text = GfxZiroGetTextByLangId(db_, c.key, c.english, c.korean, c.language, c.company);
    if (c.expected == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.expected);
    }
    // The text is a heap copy owned by the caller; `std::free` also accepts the null of the last
    // case.
    std::free(text);
  }
  // A null database gives null even though defaults are passed.
  EXPECT_EQ(GfxZiroGetTextByLangId(nullptr, L"user.login", L"User Login", L"로그인", 2, 0),
            nullptr);
}

TEST_F(TextsTest, UiTextUsesTheCurrentLanguageAndFitsTheBuffer) {
  wchar_t buffer[8] = L"keep";
  // The sixth argument chooses the wording here: 0 gives the Korean column, 1 the English one.
  EXPECT_EQ(GetUiText(db_, 0, L"user.login", L"User Login", L"로그인", 0, 2, buffer, 8), 1);
  EXPECT_STREQ(buffer, L"사용자 로그인");
  EXPECT_EQ(GetUiText(db_, 0, L"user.login", L"User Login", L"로그인", 1, 2, buffer, 8), 1);
  EXPECT_STREQ(buffer, L"Sign in");
  EXPECT_EQ(GetUiText(db_, 0, L"no.such", L"A long default text", nullptr, 1, 2, buffer, 8), 1);
  // The 8-character buffer keeps 7 characters and the terminator, so the default is cut to "A long
  // ".
  EXPECT_STREQ(buffer, L"A long ");
  wcscpy(buffer, L"keep");
  // Without a database the call returns 0 and leaves the buffer as it was.
  EXPECT_EQ(GetUiText(nullptr, 0, L"user.login", L"User Login", L"로그인", 1, 2, buffer, 8), 0);
  EXPECT_STREQ(buffer, L"keep");
}

TEST(LangStringTableTest, CurrentLibraryThenProgramStrings) {
  LangStringTable table;
  // The program's strings are the fallback; the Korean table holds only string 100.
  table.SetProgramStrings({{100, L"Save"}, {101, L"Open"}});
  table.SetLanguageStrings(kLangKorean, {{100, L"저장"}});
  wchar_t buffer[16];
  table.SelectLanguage(kLangKorean);
  // The result is the number of characters copied: 2 for "저장", and 4 for "Open", which comes from
  // the program strings.
  EXPECT_EQ(table.LoadLangString(100, buffer, 16), 2);
  EXPECT_STREQ(buffer, L"저장");
  EXPECT_EQ(table.LoadLangString(101, buffer, 16), 4);
  EXPECT_STREQ(buffer, L"Open");
  // An id found nowhere returns 0 and still empties the buffer.
  EXPECT_EQ(table.LoadLangString(102, buffer, 16), 0);
  EXPECT_STREQ(buffer, L"");
  // A buffer of 3 takes 2 characters and the terminator, and 2 is returned.
  EXPECT_EQ(table.LoadLangString(101, buffer, 3), 2);
  EXPECT_STREQ(buffer, L"Op");
  // A null buffer or a size of 0 copies nothing and returns 0.
  EXPECT_EQ(table.LoadLangString(101, nullptr, 16), 0);
  EXPECT_EQ(table.LoadLangString(101, buffer, 0), 0);
  // Thai has no table set, so every id falls back to the program strings.
  table.SelectLanguage(kLangThai);  // no library: the program's own strings
  EXPECT_EQ(table.LoadLangString(100, buffer, 16), 4);
  EXPECT_STREQ(buffer, L"Save");
}

TEST(ChildTitleLineTest, ReplacesOneLine) {
  struct Case {
    const wchar_t* list;
    int line;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"A\nB\nC", 2, L"A\nX\nC"},
      {L"A\nB\nC\n", 2, L"A\nX\nC\n"},
      {L"A\nB\nC", 3, L"A\nB\nX\n"},
      {L"A\nB", 5, L"A\nB\nX\n"},
      {L"A\nB\nC", 1, L"X\nB\nC"},
      {L"A\n\nB", 0, L"X\nB"},
      {L"A", 1, L"X"},
      {L"", 1, L"X"},
      {L"A\nB\n\nC", 2, L"A\nX\nC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    EXPECT_EQ(ReplaceChildTitleLine(c.list, c.line, L"X"), c.expected);
  }
}

TEST_F(RunSettingsTest, ChildTitlesAreReadAndReplacedWithQuotes) {
  Exec(db_,
       "UPDATE APP_MENU_INFO SET child_titles='목록\n설정', child_titles_eng='List\nSettings' "
       "WHERE menu_code='pelomar';");
  // The packet starts out null; `pszKey` is a heap copy that the packet owns until
  // `ZIRO_RESULT_PKT_FREE` releases it.
  ZiroResultPkt_s packet;
  ZIRO_RESULT_PKT_NULL(&packet);
  packet.pszKey = HeapCopy(L"pelomar");
  // The result is the number of lines, 2, and English reads `child_titles_eng`.
  EXPECT_EQ(GfxZiroGetChildTitleByLang(db_, kLangEnglish, &packet), 2);
  EXPECT_STREQ(packet.pszResult, L"List\nSettings");
  EXPECT_EQ(GfxZiroGetChildTitleByLang(db_, kLangKorean, &packet), 2);  // no Korean column text
  EXPECT_STREQ(packet.pszResult, L"목록\n설정");
  EXPECT_STREQ(packet.pszKey, L"pelomar");

  // The edit starts from the Korean list and is written to `child_cols`; quotes are stored as
  // given.
  EXPECT_EQ(UpdateMenuChildTitle(db_, L"pelomar", 2, L"It's 'quoted'", kLangKorean), 1);
  EXPECT_EQ(QueryText(db_, "select child_cols from APP_MENU_INFO where menu_code='pelomar'"),
            "목록\nIt's 'quoted'\n");
  // The edited list is what the next edit starts from.
  EXPECT_EQ(UpdateMenuChildTitle(db_, L"pelomar", 1, L"x'); DROP TABLE APP_LIST; --", kLangKorean),
            1);
  EXPECT_TRUE(HasObject(db_, "APP_LIST"));
  EXPECT_EQ(QueryText(db_, "select child_cols from APP_MENU_INFO where menu_code='pelomar'"),
            "x'); DROP TABLE APP_LIST; --\nIt's 'quoted'\n");

  // Refused: empty code, missing text, a list over its limit; the entry stays as it was.
  EXPECT_EQ(UpdateMenuChildTitle(db_, L"", 1, L"X", 2), 0);
  EXPECT_EQ(UpdateMenuChildTitle(db_, L"pelomar", 1, nullptr, 2), 0);
  // A 3001-character title is over the limit, so the call returns 0.
  EXPECT_EQ(UpdateMenuChildTitle(db_, L"pelomar", 1, std::wstring(3001, L'x').c_str(), 2), 0);
  EXPECT_EQ(QueryText(db_, "select child_cols from APP_MENU_INFO where menu_code='pelomar'"),
            "x'); DROP TABLE APP_LIST; --\nIt's 'quoted'\n");

  std::free(packet.pszKey);
  packet.pszKey = HeapCopy(L"no.such.menu");
  // An unknown menu code gives -1 and leaves no result.
  EXPECT_EQ(GfxZiroGetChildTitleByLang(db_, kLangEnglish, &packet), -1);
  EXPECT_EQ(packet.pszResult, nullptr);
  ZIRO_RESULT_PKT_FREE(&packet);
  // Freeing the packet also sets its key pointer back to null.
  EXPECT_EQ(packet.pszKey, nullptr);
}

}  // namespace

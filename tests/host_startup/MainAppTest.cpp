// The application object's start-up and settings in a staged program folder with its own
// HOME and XDG folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestFolder.h"
#include "host/app/AutostartEntry.h"
#include "host/app/VarqoMainApp.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"

namespace {

using orv::test::ReadFileText;
using orv::test::TempFolder;
using orv::test::WriteFileText;

// Opens the real files; the application row is "found" when the test says so.
class FakeCatalogue : public orv::host::CatalogueAccess {
 public:
  // appIdx_ is what LoadProjectCode reports; 0 or less makes it fail.
  explicit FakeCatalogue(int appIdx) : appIdx_(appIdx) {}
  // Opening without SQLITE_OPEN_CREATE makes a missing catalogue file fail, which is how the
  // missing-catalogue test reaches its message.
  int OpenCatalogue(sqlite3** db, const std::string& path) override {
    return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK ? 1 : 0;
  }
  // The data database may be created, so start-up never fails on it.
  int OpenData(sqlite3** db, const std::string& path) override {
    return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
           SQLITE_OK;
  }
  // The index is written even when it is not positive; only the return value tells start-up
  // whether the application row was found.
  int LoadProjectCode(sqlite3*, const std::string&, const std::string&, const std::string&,
                      app_run_setting_s* settings, std::string&) override {
    settings->nAppIdx = appIdx_;
    return appIdx_ > 0 ? 1 : 0;
  }
  // Resets every field to its value-initialised state.
  void ClearRunSettings(app_run_setting_s* settings) override { *settings = app_run_setting_s{}; }

 private:
  int appIdx_;
};

// Every test runs in its own temporary tree: the program folder is prog/ and HOME and the XDG
// folders point inside the tree, so settings, autostart entries and documents never touch the real
// account.
class MainAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exeFolder_ = root_.path() + "prog/";
    std::filesystem::create_directories(exeFolder_);
    setenv("HOME", (root_.path() + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_.path() + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_.path() + "data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_.path() + "docs").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_.path()).c_str(), 1);
    std::filesystem::create_directories(root_.path() + "docs");
    // The registry emulation is opened on the same key and file name that SettingsFile() builds,
    // so profile reads and writes land in that file.
    ASSERT_TRUE(orv::win::AppRegistry().Open(kCompanyKey, kSettingsFileName));
    // Message boxes are scripted with an empty list, so start-up never blocks on one and each call
    // is recorded for Boxes().
    orv::win::ScriptMessageBoxes({});
  }
  // Scripting ends here so that the next test starts it afresh.
  void TearDown() override { orv::win::StopScriptingMessageBoxes(); }

  std::string SettingsFile() const {
    return root_.path() + "config/" + kCompanyKey + "/" + kSettingsFileName;
  }

  // Runs start-up with the fake catalogue; the message boxes it showed are in Boxes().
  BOOL Start(CVarqoMainApp& app, int appIdx) {
    // The fake is set before InitInstance, which opens the catalogue through it; "/splash:0" is
    // what sets the command line's splash mode to 0.
    app.SetCatalogueAccess(std::make_unique<FakeCatalogue>(appIdx));
    const char* argv[] = {"orvella", "/splash:0"};
    return app.InitInstance(2, argv);
  }
  std::vector<orv::win::MessageBoxCall> Boxes() const {
    return orv::win::ScriptedMessageBoxCalls();
  }

  // Declared before root_, so it is constructed first and destroyed after the temporary tree.
  orv::test::KeepCurrentFolder keepFolder_;
  TempFolder root_;
  std::string exeFolder_;
};

// Nothing is stored yet: the saver time is 300000, App_Data.dat is absent so fileWasShort is set,
// and loading writes no settings file.
TEST_F(MainAppTest, FreshAccountDefaults) {
  CVarqoMainApp app(exeFolder_ + "orvella");
  app.LoadSettings(true);
  const app_run_setting_s& rs = app.RunSettings();
  EXPECT_EQ(rs.byConfirmOnExit, 1);
  EXPECT_EQ(rs.byHibernateOff, 1);
  EXPECT_EQ(app.m_nScreenSaverOnTime, 300000);
  EXPECT_EQ(rs.byLanguage, 0);
  EXPECT_EQ(rs.dwUiFlags, 0u);
  EXPECT_EQ(rs.dwRibbonStyle, 0u);
  EXPECT_EQ(rs.byHideOnStart, 0);
  EXPECT_EQ(rs.byHideOnExit, 0);
  EXPECT_EQ(rs.byMinMenuOnStart, 0);
  EXPECT_EQ(rs.byConsoleOn, 0);
  EXPECT_EQ(rs.byCustomSaverOn, 0);
  EXPECT_EQ(app.m_nLastLoginUserType, 0);
  EXPECT_EQ(app.m_nAutoRunOnlyDayTime, 0);
  EXPECT_EQ(app.m_nViewChangeWithTabChanging, 0);
  EXPECT_EQ(app.m_nShutdownPcOn, 0);
  EXPECT_TRUE(app.AppData().fileWasShort);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// SaveSettings(4, true) stores ribbon style 4 and zeroes bytes[0] while bytes[100] survives; the
// second save with false keeps that style, which is read back as 4 below.
TEST_F(MainAppTest, SettingsRoundTripWritesOnlyTheSavedSubset) {
  {
    CVarqoMainApp app(exeFolder_ + "orvella");
    app_run_setting_s& rs = app.RunSettings();
    rs.byLanguage = 2;
    rs.dwUiFlags = 0x55;
    rs.byMinMenuOnStart = 1;
    rs.byHideOnExit = 1;
    rs.byConsoleOn = 1;
    rs.byHideOnStart = 1;  // not written by the save
    app.AppData().bytes[0] = 7;
    app.AppData().bytes[100] = 0xAB;
    app.SaveSettings(4, true);
    EXPECT_EQ(app.AppData().bytes[0], 0);
    app.SaveSettings(0, false);  // keeps the style
    RECT rc{10, 20, 810, 620};
    EXPECT_EQ(app.SaveWindowPos(&rc, -1), 1);
  }
  // The app's scope has ended; App_Data.dat must hold exactly 8655 bytes, and neither
  // hide_on_start nor ComfirmOnExit appear in the settings text.
  EXPECT_EQ(std::filesystem::file_size(exeFolder_ + "Config/App_Data.dat"), 8655u);
  const std::string text = ReadFileText(SettingsFile());
  EXPECT_EQ(text.find("hide_on_start"), std::string::npos) << text;
  EXPECT_EQ(text.find("ComfirmOnExit"), std::string::npos) << text;
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Wnd Pos X", -1), 10);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Wnd Pos Y", -1), 20);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Wnd Pos X2", -1), 810);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Wnd Pos Y2", -1), 620);
  // A window rectangle saved with -1 records show mode 5; a null rectangle with -1 leaves the
  // stored mode alone, as the last two lines show.
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "WndShowMode", -1), 5);

  // Values written by others are read too.
  orv::win::WriteProfileInt("Settings", "ScreenSaverOnTime", 60000);
  // Both keys are written straight into the profile, as another writer would; the load must take
  // ComfirmOnExit in this spelling and copy ScreenSaverOnTime into dwSaverIdleMs.
  orv::win::WriteProfileInt("Settings", "ComfirmOnExit", 0);
  CVarqoMainApp app(exeFolder_ + "orvella");
  app.LoadSettings(true);
  const app_run_setting_s& rs = app.RunSettings();
  EXPECT_EQ(rs.byLanguage, 2);
  EXPECT_EQ(rs.dwUiFlags, 0x55u);
  EXPECT_EQ(rs.dwRibbonStyle, 4u);
  EXPECT_EQ(rs.byMinMenuOnStart, 1);
  EXPECT_EQ(rs.byHideOnExit, 1);
  EXPECT_EQ(rs.byConsoleOn, 1);
  EXPECT_EQ(rs.byHideOnStart, 0);
  EXPECT_EQ(rs.byConfirmOnExit, 0);
  EXPECT_EQ(app.m_nScreenSaverOnTime, 60000);
  EXPECT_EQ(rs.dwSaverIdleMs, 60000u) << "the stored idle time is the saver's";
  EXPECT_FALSE(app.AppData().fileWasShort);
  EXPECT_EQ(app.AppData().bytes[100], 0xAB);

  app.SaveWindowPos(nullptr, 3);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "WndShowMode", -1), 3);
  app.SaveWindowPos(nullptr, -1);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "WndShowMode", -1), 3);
}

// Turning it on writes the profile key and a desktop entry under XDG_CONFIG_HOME/autostart whose
// Exec quotes the program path; turning it off removes the entry. Each change shows one
// information box, in order.
TEST_F(MainAppTest, AutoStartChoiceIsWrittenAndReported) {
  CVarqoMainApp app(exeFolder_ + "orvella");
  const std::string entry = root_.path() + "config/autostart/orvella.desktop";
  EXPECT_EQ(app.SetAutoStartOnBoot(1), TRUE);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Auto Start On Boot", -1), 1);
  // The desktop starts the program at the user's log-in from its autostart entry.
  const std::string text = orv::test::ReadFileText(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + exeFolder_ + "orvella\"\n"), std::string::npos) << text;
  EXPECT_EQ(app.SetAutoStartOnBoot(0), TRUE);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "Auto Start On Boot", -1), 0);
  EXPECT_FALSE(std::filesystem::exists(entry));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "프로그램 자동 시작이 *허용* 되었습니다.\n자동시작은 편리하지만, 공용PC에서는 "
            "설정하지 말아주세요.");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(boxes[1].text, "프로그램 자동 시작이 *해제* 되었습니다");
}

TEST_F(MainAppTest, AnAutostartEntryThatCannotBeWrittenIsReported) {
  // The autostart folder's place is taken by a file: the entry cannot be made.
  std::filesystem::create_directories(root_.path() + "config");
  // A file named autostart stands where the folder belongs, so the entry cannot be written and one
  // error box is the only result.
  std::ofstream(root_.path() + "config/autostart") << "not a folder";
  CVarqoMainApp app(exeFolder_ + "orvella");
  EXPECT_EQ(app.SetAutoStartOnBoot(1), FALSE);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot Register");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
}

TEST(AutostartEntry, ThePathIsQuotedAsTheDesktopReadsIt) {
  orv::test::TempFolder dir;
  setenv("XDG_CONFIG_HOME", (dir.path() + "cfg").c_str(), 1);
  ASSERT_TRUE(orv::host::SetLoginAutostartEntry("orvella", "/opt/my app/$x\\\"q%", true));
  const std::string text = orv::test::ReadFileText(dir.path() + "cfg/autostart/orvella.desktop");
  // Quoting escapes $, \ and " with a backslash and % as %%; then every backslash is doubled.
  EXPECT_NE(text.find("Exec=\"/opt/my app/\\\\$x\\\\\\\\\\\\\"q%%\"\n"), std::string::npos)
      << text;
}

// No catalogue file exists, so the read-write open fails and start-up stops with one box naming
// both database names; ExitInstance is still called afterwards.
TEST_F(MainAppTest, MissingCatalogueEndsWithTheSettingFileMessage) {
  CVarqoMainApp app(exeFolder_ + "orvella");
  EXPECT_EQ(Start(app, 1), FALSE);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[0].text, "Setting file does not exist.\nXML file(" + exeFolder_ +
                               "Settings/app-settings.db or app-settings-rede2-app.db) must be "
                               "exist.");
  app.ExitInstance();
}

// An empty file opens as a database, so start-up reaches LoadProjectCode, which fails with index 0
// and gives the message with "Code : 0".
TEST_F(MainAppTest, NoApplicationRowEndsWithTheAppSettingsMessage) {
  WriteFileText(exeFolder_ + "Settings/app-settings.db", "");
  CVarqoMainApp app(exeFolder_ + "orvella");
  EXPECT_EQ(Start(app, 0), FALSE);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].text,
            "Cannot load App Settings.\nPlease check db file(app-settings-rede2-app.db or "
            "app-settings.db).\n--------------------------------------\nCode : 0\nPlease Check "
            "File name or Internet connection.");
  app.ExitInstance();
}

// Both archive names are tried, each in a cleared Settings folder; the empty catalogue inside is
// unpacked, start-up ends without a box, and ExitInstance closes the catalogue handle.
TEST_F(MainAppTest, CatalogueIsUnpackedFromTheShippedArchive) {
  for (const char* archive : {"app-settings.zip", "app-settings_db.zip"}) {
    std::filesystem::remove_all(exeFolder_ + "Settings");
    orv::test::MakeZip(exeFolder_ + "Settings/" + archive, {{"app-settings.db", ""}});
    orv::win::ScriptMessageBoxes({});
    CVarqoMainApp app(exeFolder_ + "orvella");
    EXPECT_EQ(Start(app, 3), TRUE) << archive;
    EXPECT_TRUE(Boxes().empty()) << archive;
    EXPECT_TRUE(std::filesystem::exists(exeFolder_ + "Settings/app-settings.db")) << archive;
    EXPECT_NE(app.CatalogueDb(), nullptr);
    EXPECT_NE(app.DataDb(), nullptr);
    // The run settings carry no titles, so the program's default title is used.
    EXPECT_EQ(app.WindowTitle(), "Orvella - v1.0");
    // The build stamp: "Mmm dd yyyy hh:mm:ss" of the build.
    EXPECT_TRUE(::testing::Matches(::testing::MatchesRegex(
        R"(Orvella - v1\.0 \([A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\))"))(
        app.FrameText()))
        << app.FrameText();
    // The user data folder is built from XDG_DOCUMENTS_DIR, the company key and the program name.
    EXPECT_EQ(app.Folders().userDataFolder, root_.path() + "docs/" + kCompanyKey + "/Orvella/");
    EXPECT_TRUE(std::filesystem::is_directory(app.Folders().logFolder));
    // The modules are handed the folders through the run settings, and write their daily logs
    // into "Log" of the user data folder: the folder the log pane opens.
    const app_run_setting_s& rs = app.RunSettings();
    EXPECT_EQ(WideToUtf8(rs.szExeFolder), exeFolder_);
    EXPECT_EQ(WideToUtf8(rs.szUserDataFolder), app.Folders().userDataFolder);
    EXPECT_EQ(WideToUtf8(rs.szSharedDataFolder), app.Folders().sharedDataFolder);
    EXPECT_FALSE(app.Folders().sharedDataFolder.empty());
    EXPECT_EQ(app.Folders().logFolder, app.Folders().userDataFolder + "Log/");
    EXPECT_EQ(app.RunSettings().nLibValue, 32);
    EXPECT_EQ(app.CmdLine().m_nSplashMode, 0);
    app.ExitInstance();
    EXPECT_EQ(app.CatalogueDb(), nullptr);
  }
}

// A real SQLite catalogue with a table of rows; `damage` overwrites the bytes of its second page
// (a table page) so that the file still opens but fails SQLite's check.
std::string MakeCatalogueBytes(bool damage) {
  // 400 rows of 80 hex characters fill several 4096-byte pages; damage overwrites the first 200
  // bytes at offset 4096, the start of page 2, and leaves page 1 with its header intact.
  TempFolder dir;
  const std::string path = dir.path() + "c.db";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA page_size=4096; CREATE TABLE T(a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
               "UNION ALL SELECT i+1 FROM n WHERE i<400) INSERT INTO T SELECT hex(randomblob(40)) "
               "FROM n;",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string bytes = ReadFileText(path);
  if (damage) {
    for (size_t i = 4096; i < 4096 + 200 && i < bytes.size(); ++i) bytes[i] = '\x7f';
  }
  return bytes;
}

// The two damages differ: plain text that is no database, and a file with a good header but a
// broken page. Each has a -wal beside it, and start-up must restore the catalogue from the archive
// and warn once.
TEST_F(MainAppTest, DamagedCatalogueIsRestoredFromTheShippedArchive) {
  const std::string settings = exeFolder_ + "Settings/";
  const std::string catalogue = settings + "app-settings.db";
  const std::string shipped = MakeCatalogueBytes(false);
  struct Case {
    const char* archive;
    std::string damaged;
  } cases[] = {
      {"app-settings_db.zip", "this file is no database at all, but long enough to look like one"},
      {"app-settings.zip", MakeCatalogueBytes(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    std::filesystem::remove_all(settings);
    WriteFileText(catalogue, c.damaged);
    WriteFileText(catalogue + "-wal", "a log of the damaged file");
    orv::test::MakeZip(settings + c.archive, {{"app-settings.db", shipped}});
    orv::win::ScriptMessageBoxes({});
    CVarqoMainApp app(exeFolder_ + "orvella");
    EXPECT_EQ(Start(app, 1), TRUE);
    // The first 16 bytes of any SQLite file are this header text, so the restored catalogue is a
    // database again.
    EXPECT_EQ(ReadFileText(catalogue).substr(0, 16), std::string("SQLite format 3\0", 16));
    // The damaged file and its log are kept beside it; no temporary file is left.
    EXPECT_EQ(ReadFileText(catalogue + ".damaged"), c.damaged);
    EXPECT_EQ(ReadFileText(catalogue + ".damaged-wal"), "a log of the damaged file");
    EXPECT_FALSE(std::filesystem::exists(catalogue + "-wal.tmp"));
    EXPECT_FALSE(std::filesystem::exists(catalogue + ".restored"));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "WARNING");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(boxes[0].text.rfind("The settings database was damaged and has been restored from "
                                  "the shipped archive.\n" +
                                      catalogue,
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(settings + c.archive), std::string::npos);
    EXPECT_NE(app.CatalogueDb(), nullptr);
    app.ExitInstance();
  }
}

// Without an archive start-up fails with a damage message that names both archive names, never
// reaches the "Code : 0" message and leaves the file as it was.
TEST_F(MainAppTest, DamagedCatalogueWithoutAnArchiveEndsWithAClearError) {
  const std::string catalogue = exeFolder_ + "Settings/app-settings.db";
  const std::string damaged = MakeCatalogueBytes(true);
  WriteFileText(catalogue, damaged);
  CVarqoMainApp app(exeFolder_ + "orvella");
  EXPECT_EQ(Start(app, 1), FALSE);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].text.rfind(
                "The settings database is damaged and cannot be used:\n" + catalogue + "\n(", 0),
            0u)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("No shipped archive (app-settings.zip or app-settings_db.zip)"),
            std::string::npos);
  EXPECT_EQ(boxes[0].text.find("Code : 0"), std::string::npos);
  // Nothing is changed: the file stays for whoever looks into it.
  EXPECT_EQ(ReadFileText(catalogue), damaged);
  app.ExitInstance();
}

TEST_F(MainAppTest, StartShowsTheReportAnEarlierCrashLeft) {
  WriteFileText(exeFolder_ + "Settings/app-settings.db", "");
  const std::string folder = root_.path() + "docs/" + kCompanyKey + "/Orvella/";
  std::filesystem::create_directories(folder);
  // The crash file holds a code and the path of a dump; code 11 must appear as 0x0000000B in the
  // box, whose caption is the dump's file name, and the crash file is deleted after it is shown.
  WriteFileText(folder + "orvella.crash", "11\n" + folder + "orvella_20240305_070809.dmp\n");
  // No file manager is started from a test.
  const std::string path = getenv("PATH");
  setenv("PATH", root_.path().c_str(), 1);
  CVarqoMainApp app(exeFolder_ + "orvella");
  const BOOL started = Start(app, 1);
  // PATH is restored before the ASSERT, so a failed start cannot leave it pointing at the
  // temporary tree for later tests.
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(started, TRUE);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "orvella_20240305_070809.dmp");
  EXPECT_EQ(boxes[0].text.rfind("에러(0x0000000B)가 발생했습니다.", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(folder + "orvella_20240305_070809.dmp"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "orvella.crash"));
  app.ExitInstance();
}

// res/ holds no login_bg.png and gets unpacked; wavfiles/ already holds buy.wav, which keeps its
// old content; license.zip unpacks into a license folder beside it.
TEST_F(MainAppTest, ResourceArchivesAreUnpackedOnlyWhenTheirMarkerIsMissing) {
  WriteFileText(exeFolder_ + "Settings/app-settings.db", "");
  orv::test::MakeZip(exeFolder_ + "res/res.zip", {{"login_bg.png", "new"}, {"start.png", "s"}});
  orv::test::MakeZip(exeFolder_ + "wavfiles/wavfiles.zip", {{"buy.wav", "new"}});
  WriteFileText(exeFolder_ + "wavfiles/buy.wav", "old");
  orv::test::MakeZip(exeFolder_ + "license.zip", {{"eula.html", "eula"}});
  CVarqoMainApp app(exeFolder_ + "orvella");
  ASSERT_EQ(Start(app, 1), TRUE);
  EXPECT_EQ(ReadFileText(exeFolder_ + "res/login_bg.png"), "new");
  EXPECT_EQ(ReadFileText(exeFolder_ + "wavfiles/buy.wav"), "old");
  EXPECT_EQ(ReadFileText(exeFolder_ + "license/eula.html"), "eula");
  app.ExitInstance();
}

TEST_F(MainAppTest, TitleFromBrandOrApplicationTitleWithSites) {
  WriteFileText(exeFolder_ + "Settings/app-settings.db", "");
  struct Case {
    const wchar_t* brand;
    int brandFlag;
    const wchar_t* title;
    const wchar_t* site1;
    const wchar_t* site2;
    const wchar_t* version;
    const char* expected;
  };
  // A non-empty brand with flag 1 leads the title; otherwise the product title does. Two different
  // sites show as "s1/s2" and equal ones once; an empty version leaves a bare "v". With no brand
  // in use and no product title, the default title comes back and the sites and version "3" are
  // dropped.
  const Case cases[] = {
      {L"Brand", 1, L"App", L"s1", L"s2", L"2.1", "Brand(s1/s2) - v2.1"},
      {L"Brand", 0, L"App", L"s1", L"s1", L"2.1", "App(s1) - v2.1"},
      {L"", 1, L"App", L"s1", L"s1", L"", "App(s1) - v"},
      {L"", 0, L"", L"s1", L"s2", L"3", "Orvella - v1.0"},
  };
  for (const auto& c : cases) {
    // The fake leaves every other field as the test set it.
    CVarqoMainApp app(exeFolder_ + "orvella");
    app_run_setting_s& rs = app.RunSettings();
    std::wcscpy(rs.szBrandTitle, c.brand);
    rs.nBrandFlag = c.brandFlag;
    std::wcscpy(rs.szProductTitle, c.title);
    std::wcscpy(rs.szSiteName, c.site1);
    std::wcscpy(rs.szSiteName2, c.site2);
    std::wcscpy(rs.szVersion, c.version);
    ASSERT_EQ(Start(app, 1), TRUE);
    EXPECT_EQ(app.WindowTitle(), c.expected);
    app.ExitInstance();
  }
}

// Monitor 1 and 2 pick their own rectangles; 9 gives the whole area; 8 gives its right half,
// 1600..3200 of 3200; 0, 5, 6 and 7 fall back to the first monitor. PlacementWidth follows the
// result, e.g. 1600 for 8.
TEST(Placement, MonitorNumbers) {
  orv::test::KeepCurrentFolder keepFolder;
  TempFolder dir;
  CVarqoMainApp app(dir.path() + "orvella");
  const RECT monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const RECT all{0, 0, 3200, 1080};
  struct Case {
    int no;
    RECT expected;
  };
  const Case cases[] = {{1, monitors[0]}, {2, monitors[1]}, {6, monitors[0]},
                        {7, monitors[0]}, {9, all},         {8, {1600, 0, 3200, 1080}},
                        {0, monitors[0]}, {5, monitors[0]}};
  for (const auto& c : cases) {
    const RECT r = app.ComputePlacement(c.no, monitors, 2, all);
    EXPECT_EQ(r.left, c.expected.left) << c.no;
    EXPECT_EQ(r.top, c.expected.top) << c.no;
    EXPECT_EQ(r.right, c.expected.right) << c.no;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.no;
    EXPECT_EQ(app.PlacementWidth(), c.expected.right - c.expected.left) << c.no;
  }
}

}  // namespace

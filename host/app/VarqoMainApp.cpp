/*
 * Carries the host program from construction through start-up to exit. The constructor lays out
 * the folders next to the executable and the TLS CA file. InitInstance then opens the profile,
 * reads the settings, restores or checks the catalogue database and loads the application row into
 * the run settings. It also settles the user data and log folders, enforces the single instance,
 * copies the folders into the run settings' fixed wide fields and builds the title. The run
 * settings struct is the state most methods share: LoadSettings and the catalogue fill it, and
 * SaveSettings and SaveApplicationRow write parts of it back. ExitInstance releases curl, the
 * guard, the run settings and both SQLite handles, and it is also called after a failed
 * InitInstance.
 */
#include "host/app/VarqoMainApp.h"

#include <curl/curl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

#include "host/app/AutostartEntry.h"
#include "host/app/WindowClassMessage.h"
#include "host/app/ZipFiles.h"
#include "host/catalogue/ProjectSettingsSave.h"
#include "platform/support/NetworkIdentity.h"
#include "platform/support/HttpForm.h"
#include "platform/support/DatabaseCheck.h"
#include "platform/win/CrashReport.h"
#include "platform/support/Utf8Text.h"
#include "platform/win/KnownFolders.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"

const char kCompanyKey[] = "Vurorivide";
const char kSettingsFileName[] = "Orvella.ini";
const char kSettingsSection[] = "Settings";

using orv::support::Utf8ToWide;
using orv::support::WideToUtf8;

namespace {

// Base name of the shipped archives (with ".zip" or "_db.zip") and of the entry tried second when
// a damaged catalogue is restored.
constexpr char kCatalogueName[] = "app-settings";
// Only named in the messages shown when the catalogue is missing or cannot be loaded.
constexpr char kShippedCatalogueName[] = "app-settings-rede2-app.db";
// Application flags: bit 5 keeps the program to one running instance.
constexpr uint32_t kAppFlagSingleInstance = 1u << 5;

// The held value is passed as the default, so a key missing from the profile leaves the field as
// it is.
int ReadInt(const char* key, int current) {
  return orv::win::GetProfileInt(kSettingsSection, key, current);
}

// Keeps the low 8 bits of the stored integer: a stored 300 reads as 44.
uint8_t ReadByte(const char* key, uint8_t current) {
  return static_cast<uint8_t>(ReadInt(key, current));
}

// Cuts the text to N-1 characters so the terminator always fits: with N = 4, "abcdef" becomes
// "abc".
template <size_t N>
void SetWide(wchar_t (&field)[N], const std::string& text) {
  const std::wstring w = Utf8ToWide(text);
  const size_t n = w.size() < N - 1 ? w.size() : N - 1;
  std::wmemcpy(field, w.data(), n);
  field[n] = L'\0';
}

std::string Narrow(const wchar_t* text) { return WideToUtf8(text); }

// The first snprintf only measures. Both calls pass the two strings and then the int, so a format
// must use them in that order (%s, %s, %d), though it may stop before the later ones.
std::string Format(const char* format, const std::string& a, const std::string& b, int n = 0) {
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), n);
  std::string out(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str(), n);
  out.resize(static_cast<size_t>(size));
  return out;
}

}  // namespace

CVarqoMainApp::CVarqoMainApp(const std::string& exePath)
    : m_appData(std::make_unique<orv::host::AppDataBlock>()) {
  // Defaults that LoadSettings reads the profile over. 300000 ms is five minutes, the same as the
  // default of m_nScreenSaverOnTime.
  m_runSettings.dwSaverIdleMs = 300000;
  m_runSettings.byCustomSaverOn = 0;
  m_runSettings.byHibernateOff = 1;
  m_runSettings.byConsoleOn = 0;
  m_runSettings.crSplashTransparent = 0x000101FF;
  m_runSettings.byConfirmOnExit = 1;
  m_runSettings.nMaxIdLen = 30;
  m_runSettings.nMaxPwdLen = 30;
  m_runSettings.nMaxPwd2Len = 30;
  // Must come first: the CA file path and the chdir below use the exe folder that it sets.
  orv::host::LayOutExeFolders(exePath, m_folders);
  // The host's own web requests (the web login of the credential vault) verify TLS with the
  // program's CA file, as the plug-in's do, when the program folder carries one.
  const std::string caFile = m_folders.exeFolder + "Settings/cacert.pem";
  // An error while checking counts as no file, and the CA file is then not set.
  std::error_code missing;
  if (std::filesystem::exists(caFile, missing)) GfxSetHttpCaCertFile(caFile.c_str());
  // A failed chdir is ignored, and the process keeps its starting directory.
  if (chdir(m_folders.exeFolder.c_str()) != 0) {
    // Relative paths are not used; the folder only matters to outside tools the program runs.
  }
}

CVarqoMainApp::~CVarqoMainApp() = default;

// Must be called before InitInstance: without an access object the catalogue is never opened, and
// InitInstance ends with the load message.
void CVarqoMainApp::SetCatalogueAccess(std::unique_ptr<orv::host::CatalogueAccess> access) {
  m_catalogue = std::move(access);
}

BOOL CVarqoMainApp::InitInstance(int argc, const char* const* argv) {
  // The profile must be open before LoadSettings reads it below and before any later profile
  // write.
  orv::win::AppRegistry().Open(kCompanyKey, kSettingsFileName);

  // Adds the folders based on Documents and on the data folder to those the constructor laid out.
  // The log folder set here is replaced below when a Documents folder exists.
  orv::host::LayOutStartupFolders(orv::win::GetDocumentsFolder(), orv::win::GetDataFolder(),
                                  kCompanyKey, m_folders);
  if (chdir(m_folders.exeFolder.c_str()) != 0) {
    // As at construction.
  }
  orv::host::EnsureFolder(m_folders.logFolder);

  // True also loads the app data file into m_appData.
  LoadSettings(true);
  m_nMenuState = m_runSettings.byMinMenuOnStart;

  ParseCommandLine(argc, argv, m_cmdInfo);

  // Remembered so that ExitInstance cleans up curl only when it started, including after a
  // start-up that fails further on.
  m_curlInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;

  // A missing catalogue is unpacked from the shipped archive. The check runs again because the
  // archive may be missing or may not hold that file.
  if (!orv::host::FileExists(m_folders.catalogPath)) RestoreCatalogueFromArchive();
  if (!orv::host::FileExists(m_folders.catalogPath)) {
    orv::win::MessageBox(Format("Setting file does not exist.\nXML file(%s or %s) must be exist.",
                                m_folders.catalogPath, kShippedCatalogueName),
                         "ERROR", MB_OK | MB_ICONERROR);
    return FALSE;
  }

  std::string damage;
  // A damaged file that cannot be restored ends start-up; RestoreDamagedCatalogue has already told
  // the user why.
  if (!DatabaseFileIsIntact(m_folders.catalogPath, &damage) && !RestoreDamagedCatalogue(damage)) {
    return FALSE;
  }

  bool opened = false;
  if (m_catalogue) {
    // Only a return of 1 counts as opened. The project code is loaded only into an open database,
    // and its error text is not used.
    opened = m_catalogue->OpenCatalogue(&m_pCatalogueDb, m_folders.catalogPath) == 1;
    if (opened) {
      std::string error;
      m_catalogue->LoadProjectCode(m_pCatalogueDb, kCompanyKey, m_folders.exeName,
                                   m_folders.settingsFolder, &m_runSettings, error);
    }
  }
  // An nAppIdx of 0 after loading counts as no application row loaded. The code shown in the
  // message is always 0.
  if (!opened || m_runSettings.nAppIdx == 0) {
    orv::win::MessageBox(Format("Cannot load App Settings.\nPlease check db file(%s or %s).\n"
                                "--------------------------------------\nCode : %d\n"
                                "Please Check File name or Internet connection.",
                                kShippedCatalogueName, "app-settings.db", 0),
                         "ERROR", MB_OK | MB_ICONERROR);
    return FALSE;
  }

  // Read again because LoadProjectCode may have replaced the profile's value with the application
  // row's.
  m_nMenuState = m_runSettings.byMinMenuOnStart;
  // A library value below 1 falls back to 32.
  if (m_runSettings.nLibValue < 1) m_runSettings.nLibValue = 32;
  // The log-in id suffixes that earlier log-ins learned: the web login grew this list from the
  // application row's, so it takes the row's place in the log-in dialog.
  const std::string learnedSuffixes =
      orv::win::GetProfileString(kSettingsSection, "LOGIN-ID-SUFFIXES");
  // SetWide cuts a list that is longer than the field.
  if (!learnedSuffixes.empty()) SetWide(m_runSettings.szLoginSuffixes, learnedSuffixes);

  UnpackResourceArchives();

  // The folder in use before it moves under Documents. It is kept so that a crash report an
  // earlier run left there is still shown below.
  const std::string startupDataFolder = m_folders.userDataFolder;
  // Installed on the start-up folder now and again once the folder moves, so reports follow
  // whichever folder is current.
  orv::win::InstallCrashReportFilter(startupDataFolder, m_folders.exeName);

  // An empty folder name becomes the default before it names the folder under Documents.
  if (m_runSettings.szFolderName[0] == L'\0') SetWide(m_runSettings.szFolderName, "Orvella");
  if (!m_folders.documentsFolder.empty()) {
    m_folders.userDataFolder = orv::host::MakeFolderNameFolder(
        m_folders.documentsFolder, kCompanyKey, Narrow(m_runSettings.szFolderName));
    // Crash reports follow the user data folder.
    orv::win::InstallCrashReportFilter(m_folders.userDataFolder, m_folders.exeName);
    // So does the log folder: the modules write their daily logs into "Log" of the user data
    // folder they are handed (below), and the log pane's "로그 폴더" opens the same folder.
    m_folders.logFolder = orv::host::WithSlash(m_folders.userDataFolder) + "Log/";
    orv::host::EnsureFolder(m_folders.logFolder);
  }
  // A crash of an earlier run is shown now: the crash handler itself shows nothing.
  orv::win::ShowPendingCrashReport(m_folders.userDataFolder, m_folders.exeName, true);
  // Compared so that the same folder's report is not shown twice.
  if (startupDataFolder != m_folders.userDataFolder)
    orv::win::ShowPendingCrashReport(startupDataFolder, m_folders.exeName, true);

  if (m_catalogue) m_catalogue->OpenData(&m_pDataDb, m_folders.dataDbPath);

  // The PC's IP and MAC go with every log-in and into the status bar.
  GfxGetMacAddressListOnPC(m_runSettings);

  // The guard is used only when flag bit 5 is set and an instance name is given. The lock's name
  // is built from the instance name, the version and whether the effective user is root.
  if ((m_runSettings.dwAppFlags & kAppFlagSingleInstance) != 0 &&
      m_runSettings.szInstanceName[0] != L'\0') {
    const std::string name = orv::win::SingleInstanceGuard::MutexName(
        Narrow(m_runSettings.szInstanceName), Narrow(m_runSettings.szVersion), geteuid() == 0);
    // Unreachable through the guard, the running instance is looked for by the window class
    // the command line names, and told to show its main window.
    const std::string windowClass = Narrow(m_cmdInfo.m_szClass);
    auto byClass = [&windowClass] {
      return orv::host::SendCommandToWindowClass(windowClass, orv::win::kShowMainWindowCommand);
    };
    // A false result ends start-up before the folders are copied and the title is built.
    if (!orv::win::EnforceSingleInstance(m_instanceGuard,
                                         orv::win::SingleInstanceGuard::LockFolder(), name,
                                         byClass)) {
      return FALSE;
    }
  }

  // The modules build their data and log paths on these; a folder too long for its field is
  // left empty rather than cut (a cut path would name another folder).
  for (const auto& [field, folder] :
       {std::pair{m_runSettings.szExeFolder, &m_folders.exeFolder},
        std::pair{m_runSettings.szUserDataFolder, &m_folders.userDataFolder},
        std::pair{m_runSettings.szSharedDataFolder, &m_folders.sharedDataFolder}}) {
    // WithSlash adds the trailing slash before the length check. The wide form plus its terminator
    // must fit RUN_PATH_LEN: with a field of 260, a 259-character folder is copied and a
    // 260-character one leaves the field empty.
    const std::wstring wide = Utf8ToWide(orv::host::WithSlash(*folder));
    // Cleared first, so an empty or too-long folder leaves an empty string rather than a lone
    // slash or an earlier value.
    field[0] = L'\0';
    if (!folder->empty() && wide.size() < static_cast<size_t>(RUN_PATH_LEN))
      std::wmemcpy(field, wide.c_str(), wide.size() + 1);
  }

  // Falls back to the company key when no site text was set.
  if (m_siteText.empty()) m_siteText = kCompanyKey;
  BuildTitle();
  return TRUE;
}

// The settings folder is joined without an added slash, so it must end in one.
std::string CVarqoMainApp::ShippedCatalogueArchive() const {
  const std::string& folder = m_folders.settingsFolder;
  for (const char* suffix : {".zip", "_db.zip"}) {
    const std::string zip = folder + kCatalogueName + suffix;
    if (orv::host::FileExists(zip)) return zip;
  }
  return {};
}

bool CVarqoMainApp::RestoreCatalogueFromArchive() {
  const std::string zip = ShippedCatalogueArchive();
  // True only when the archive exists and at least one file was unpacked; InitInstance checks for
  // the catalogue file itself afterwards.
  return !zip.empty() && orv::host::UnzipFiles(zip, m_folders.settingsFolder) > 0;
}

bool CVarqoMainApp::RestoreDamagedCatalogue(const std::string& damage) {
  const std::string& path = m_folders.catalogPath;
  const std::string zip = ShippedCatalogueArchive();
  const std::string kept = path + ".damaged";
  bool restored = false;
  if (!zip.empty()) {
    // The damaged file is kept for inspection; its write-ahead log would be replayed into the
    // restored file, so it goes with it.
    std::error_code ec;
    // Nothing is replaced unless the damaged file's copy stands.
    const bool copied = std::filesystem::copy_file(
        path, kept, std::filesystem::copy_options::overwrite_existing, ec);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Tries the entry with the catalogue's own file name, then "app-settings.db". The first entry
    // that unzips ends the loop, whether or not the swap below succeeds.
    for (const std::string& entry : {name, std::string(kCatalogueName) + ".db"}) {
      if (!copied || !orv::host::UnzipEntryTo(zip, entry, path + ".restored")) continue;
      std::filesystem::rename(path + "-wal", kept + "-wal", ec);
      // The shared-memory index belongs to the log that was moved away, so it is removed.
      std::filesystem::remove(path + "-shm", ec);
      std::filesystem::rename(path + ".restored", path, ec);
      // Each filesystem call with `ec` clears it on success, so `ec` reflects only the rename. A
      // restore also has to pass a fresh integrity check.
      restored = !ec && DatabaseFileIsIntact(path, nullptr);
      break;
    }
    // Clears a ".restored" file left by a failed rename; after a successful rename there is
    // nothing left to remove.
    std::filesystem::remove(path + ".restored", ec);
  }
  if (restored) {
    orv::win::MessageBox(
        "The settings database was damaged and has been restored from the "
        "shipped archive.\n" +
            path + "\n(" + damage + ")\n\nRestored from: " + zip +
            "\nThe damaged file was kept as: " + kept +
            "\nSettings changed since the installation must be made again.",
        "WARNING", MB_OK | MB_ICONWARNING);
    return true;
  }
  // Names either the two archive names that were looked for or the archive that failed.
  orv::win::MessageBox("The settings database is damaged and cannot be used:\n" + path + "\n(" +
                           damage + ")\n\n" +
                           (zip.empty() ? "No shipped archive (" + std::string(kCatalogueName) +
                                              ".zip or " + kCatalogueName + "_db.zip) is in " +
                                              m_folders.settingsFolder + " to restore it from."
                                        : "It could not be restored from " + zip + ".") +
                           "\nPlease reinstall the program.",
                       "ERROR", MB_OK | MB_ICONERROR);
  return false;
}

// Each archive is unpacked only when a file it should hold is missing, so an install that is
// complete does no unzipping.
void CVarqoMainApp::UnpackResourceArchives() {
  const std::string& exe = m_folders.exeFolder;
  // A missing archive or a failed unpack is not reported: start-up goes on without it.
  const std::string res = exe + "res/";
  // The login background is looked for under the login type's number first ("login_bg_2.png" for
  // type 2), then under the plain name. Only when both are missing is res.zip unpacked.
  if (!orv::host::FileExists(res + "login_bg_" + std::to_string(m_runSettings.nLoginTypeIdx) +
                             ".png") &&
      !orv::host::FileExists(res + "login_bg.png")) {
    orv::host::EnsureFolder(res);
    if (orv::host::FileExists(res + "res.zip")) orv::host::UnzipFiles(res + "res.zip", res);
  }
  const std::string wav = exe + "wavfiles/";
  orv::host::EnsureFolder(wav);
  if (!orv::host::FileExists(wav + "buy.wav") && orv::host::FileExists(wav + "wavfiles.zip")) {
    orv::host::UnzipFiles(wav + "wavfiles.zip", wav);
  }
  if (!orv::host::FileExists(exe + "license/eula.html") &&
      orv::host::FileExists(exe + "license.zip")) {
    orv::host::UnzipFiles(exe + "license.zip", exe + "license/");
  }
  // Unpacked into the exe folder itself, so the check expects the archive to carry its own
  // "signtool/" folder.
  if (!orv::host::FileExists(exe + "signtool/signtool.exe") &&
      orv::host::FileExists(exe + "signtool.zip")) {
    orv::host::UnzipFiles(exe + "signtool.zip", exe);
  }
}

void CVarqoMainApp::BuildTitle() {
  const app_run_setting_s& rs = m_runSettings;
  std::string title;
  // The brand title is used only when it is set and nBrandFlag is positive. For example, product
  // "Alpha", sites "A" and "B" and version "2.1" give "Alpha(A/B) - v2.1"; equal site names give
  // "Alpha(A) - v2.1".
  if (rs.szBrandTitle[0] != L'\0' && rs.nBrandFlag > 0) {
    title = Narrow(rs.szBrandTitle);
  } else {
    title = Narrow(rs.szProductTitle);
  }
  if (title.empty()) {
    m_windowTitle = "Orvella - v1.0";
  } else {
    const std::string site1 = Narrow(rs.szSiteName);
    const std::string site2 = Narrow(rs.szSiteName2);
    const std::string site = site1 != site2 ? site1 + "/" + site2 : site1;
    m_windowTitle = title + "(" + site + ") - v" + Narrow(rs.szVersion);
  }
  // __DATE__ and __TIME__ are fixed when this file is compiled, so the frame text changes with
  // each build, not with each run.
  m_frameText = m_windowTitle + " (" + __DATE__ + " " + __TIME__ + ")";
}

// curl and both database handles are reset after release, so a second call does not clean them up
// twice. sqlite3_close_v2 on a null handle does nothing.
int CVarqoMainApp::ExitInstance() {
  if (m_curlInitialised) curl_global_cleanup();
  m_curlInitialised = false;
  m_instanceGuard.Release();
  if (m_catalogue) m_catalogue->ClearRunSettings(&m_runSettings);
  sqlite3_close_v2(m_pCatalogueDb);
  m_pCatalogueDb = nullptr;
  sqlite3_close_v2(m_pDataDb);
  m_pDataDb = nullptr;
  return 0;
}

// Each key's default is the value already held, so a missing key keeps the constructor's default
// or the value from an earlier load.
void CVarqoMainApp::LoadSettings(bool withAppDataFile) {
  app_run_setting_s& rs = m_runSettings;
  rs.byLanguage = ReadByte("UI-Language", rs.byLanguage);
  rs.dwUiFlags = static_cast<uint32_t>(ReadInt("UI-Flags", static_cast<int>(rs.dwUiFlags)));
  rs.dwRibbonStyle =
      static_cast<uint32_t>(ReadInt("UI-RibbonStyle", static_cast<int>(rs.dwRibbonStyle)));
  if (withAppDataFile) orv::host::LoadAppDataFile(m_folders.appDataFilePath, *m_appData);
  m_nLastLoginUserType = ReadInt("LastLoginUserType", m_nLastLoginUserType);
  rs.byHideOnStart = ReadByte("hide_on_start", rs.byHideOnStart);
  rs.byHideOnExit = ReadByte("hide_on_exit", rs.byHideOnExit);
  rs.byMinMenuOnStart = ReadByte("min_menu_on_start", rs.byMinMenuOnStart);
  rs.byHibernateOff = ReadByte("hibernate_mode_off", rs.byHibernateOff);
  rs.byConsoleOn = ReadByte("dos_console_on", rs.byConsoleOn);
  rs.byCustomSaverOn = ReadByte("CustomScreenSaverOn", rs.byCustomSaverOn);
  m_nScreenSaverOnTime = ReadInt("ScreenSaverOnTime", m_nScreenSaverOnTime);
  // The stored idle time is the saver's until the application row or the ribbon's combo sets
  // another; a value of 0 or less keeps the default.
  if (m_nScreenSaverOnTime > 0) rs.dwSaverIdleMs = static_cast<uint32_t>(m_nScreenSaverOnTime);
  m_nAutoRunOnlyDayTime = ReadInt("AutoRun Only DayTime", m_nAutoRunOnlyDayTime);
  // Read under this spelling: changing the key would lose the stored values. SaveSettings does not
  // write it.
  rs.byConfirmOnExit = ReadByte("ComfirmOnExit", rs.byConfirmOnExit);
  m_nViewChangeWithTabChanging = ReadInt("ViewChangeWithTabChanging", m_nViewChangeWithTabChanging);
  m_nShutdownPcOn = ReadInt("APP-ShutdownPC-On", m_nShutdownPcOn);
}

bool CVarqoMainApp::SaveSettings(int ribbonStyle, bool force) {
  // The app data file is written only when forced or when none exists yet.
  if (force || !orv::host::FileExists(m_folders.appDataFilePath)) {
    orv::host::SaveAppDataFile(m_folders.appDataFilePath, *m_appData);
  }
  app_run_setting_s& rs = m_runSettings;
  // A positive style replaces the held one before it is written; 0 or less writes the held style
  // again.
  if (ribbonStyle > 0) rs.dwRibbonStyle = static_cast<uint32_t>(ribbonStyle);
  bool written = true;
  auto write = [&written](const char* key, int value) {
    // The write is evaluated before the &&, so every key is tried even after one fails, and
    // `written` ends false if any write failed.
    written = orv::win::WriteProfileInt(kSettingsSection, key, value) && written;
  };
  // Only these seven keys are written; the others that LoadSettings reads are left as stored.
  write("UI-Language", rs.byLanguage);
  write("UI-Flags", static_cast<int>(rs.dwUiFlags));
  write("UI-RibbonStyle", static_cast<int>(rs.dwRibbonStyle));
  write("min_menu_on_start", rs.byMinMenuOnStart);
  write("hide_on_exit", rs.byHideOnExit);
  write("dos_console_on", rs.byConsoleOn);
  // The application row has no column for the program's own screen saver: the profile keeps it.
  write("CustomScreenSaverOn", rs.byCustomSaverOn);
  return written;
}

bool CVarqoMainApp::SaveSettingsOrSay(int ribbonStyle, bool force) {
  if (SaveSettings(ribbonStyle, force)) return true;
  orv::win::MessageBox(ProfileSaveFailure(), "ERROR", MB_OK | MB_ICONERROR);
  return false;
}

std::string CVarqoMainApp::ProfileSaveFailure() const {
  return "설정을 저장하지 못했습니다.\n" + orv::win::AppRegistry().Path();
}

bool CVarqoMainApp::SaveApplicationRow(bool sayFailure) {
  // Only a return of 1 from the save counts as written.
  if (orv::host::GfxSaveProjectUISettingsOnly(m_pCatalogueDb, m_runSettings) == 1) return true;
  if (sayFailure)
    orv::win::MessageBox(ApplicationRowSaveFailure(), "ERROR", MB_OK | MB_ICONERROR);
  return false;
}

std::string CVarqoMainApp::ApplicationRowSaveFailure() const {
  return "설정을 저장하지 못했습니다.\n" + m_folders.catalogPath;
}

int CVarqoMainApp::SaveWindowPos(const RECT* rect, int showMode) {
  // A null rect keeps the stored position, and a negative showMode writes the held mode again. The
  // result is always 1, whatever the writes did.
  if (rect != nullptr) {
    orv::win::WriteProfileInt(kSettingsSection, "Wnd Pos X", rect->left);
    orv::win::WriteProfileInt(kSettingsSection, "Wnd Pos Y", rect->top);
    orv::win::WriteProfileInt(kSettingsSection, "Wnd Pos X2", rect->right);
    orv::win::WriteProfileInt(kSettingsSection, "Wnd Pos Y2", rect->bottom);
  }
  if (showMode >= 0) m_nWndShowMode = showMode;
  orv::win::WriteProfileInt(kSettingsSection, "WndShowMode", m_nWndShowMode);
  return 1;
}

BOOL CVarqoMainApp::SetAutoStartOnBoot(int value) {
  // The member and the profile are set even when the entry could not be changed. Any nonzero value
  // turns autostart on, and the result is TRUE only when both the entry and the profile write
  // succeeded.
  m_nAutoStartOnBoot = value;
  const bool entryOk = orv::host::SetLoginAutostartEntry(m_folders.exeName, m_folders.exePath,
                                                         value != 0);
  const BOOL ok = orv::win::WriteProfileInt(kSettingsSection, "Auto Start On Boot", value) &&
                  entryOk;
  if (value != 0) {
    if (ok) {
      orv::win::MessageBox(
          "프로그램 자동 시작이 *허용* 되었습니다.\n자동시작은 편리하지만, 공용PC에서는 설정하지 "
          "말아주세요.",
          "INFORMATION", MB_OK | MB_ICONINFORMATION);
    } else {
      orv::win::MessageBox("Cannot Register", "ERROR", MB_OK | MB_ICONERROR);
    }
  } else if (ok) {
    orv::win::MessageBox("프로그램 자동 시작이 *해제* 되었습니다", "INFORMATION",
                         MB_OK | MB_ICONINFORMATION);
  } else {
    orv::win::MessageBox("Cannot UnRegister", "ERROR", MB_OK | MB_ICONERROR);
  }
  return ok;
}

RECT CVarqoMainApp::ComputePlacement(int monitorNo, const RECT* monitors, int monitorCount,
                                     const RECT& virtualScreen) {
  RECT rc{};
  // Monitors 1-5 apply only when that many monitors exist: monitor 3 with two monitors falls back
  // to the first one. With no monitors and no 8 or 9, the rectangle stays all zero.
  if (monitorNo >= 1 && monitorNo <= 5 && monitorNo <= monitorCount) {
    rc = monitors[monitorNo - 1];
  } else if (monitorNo == 9) {
    rc = virtualScreen;
  } else if (monitorNo == 8) {
    rc = virtualScreen;
    // With a virtual screen from x 0 to 3840, left becomes 1920 and right stays 3840.
    rc.left = (virtualScreen.right - virtualScreen.left) / 2;
  } else if (monitorCount > 0) {
    rc = monitors[0];
  }
  m_nPlacementWidth = rc.right - rc.left;
  // The height is made positive even for a rectangle whose bottom lies above its top; the width is
  // not.
  m_nPlacementHeight = std::abs(rc.bottom - rc.top);
  return rc;
}

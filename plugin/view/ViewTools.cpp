// The trading view's signal-module selection, the start and stop of the price simulation, the
// log package sent to the product's developers and the grid export to Excel.

#include <wx/filedlg.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <filesystem>

#include "platform/support/TextConv.h"
#include "platform/support/ZipArchive.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/ui/ScreenCapture.h"
#include "platform/win/Clock.h"
#include "platform/win/KnownFolders.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/web/WebReports.h"
#include "plugin/view/GridWorkbook.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/engine/logs/LogPackage.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace {
// The selected module's name is stored under this section and key and read back by
// SelectStoredSignalModule.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kKeySignalModule = "STOCK_SignalModule";
constexpr UINT kMbTopmost = 0x40000;
constexpr UINT kMbIconStop = MB_ICONERROR;
constexpr wchar_t kCsvFilter[] = L"CSV Files (*.csv)|*.csv";
// The caption's colours (COLORREF): light yellow on dark blue.
constexpr unsigned kCaptionText = 0xA0FFFF;
constexpr unsigned kCaptionBack = 0xA05000;
// What the package reports besides success and the upload's own codes.
constexpr int kPackageNoWindow = 2;
constexpr int kPackageNoPicture = 3;
constexpr int kPackageNoPng = 4;
constexpr int kPackageNoLog = 5;
constexpr int kPackageZipFailed = 6;

// Adds '/' unless the folder is empty or already ends in one; an empty folder stays empty so the
// caller can fall back to the program folder.
std::wstring WithSlashW(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
}

// Every error box here goes through this, shown with the stop icon and kept on top of other
// windows.
void ShowStopError(const std::wstring& text) {
  orv::win::MessageBox(WideToUtf8(text), "ERROR", MB_OK | kMbIconStop | kMbTopmost);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Signal modules

int CPelomarView::ScanSignalModules(std::wstring* outList, std::wstring* outFirst) {
  return m_engine->SignalModules().ScanSignalModules(outList, outFirst);
}

// The stored value is ModuleName() as read after the selection, not the name passed in.
void CPelomarView::SelectSignalModule(const wchar_t* name) {
  CSignalModules& modules = m_engine->SignalModules();
  modules.SelectSignalModule(name);
  orv::win::WriteProfileString(kSettingsSection, kKeySignalModule,
                               WideToUtf8(modules.ModuleName()));
}

// The module's name is stored whether or not loading succeeded; only the return value tells the
// caller.
bool CPelomarView::SelectSignalModuleByIndex(int index) {
  CSignalModules& modules = m_engine->SignalModules();
  const bool loaded = modules.SelectSignalModuleByIndex(index);
  orv::win::WriteProfileString(kSettingsSection, kKeySignalModule,
                               WideToUtf8(modules.ModuleName()));
  return loaded;
}

bool CPelomarView::LoadSignalModule(const wchar_t* path) {
  return m_engine->SignalModules().LoadSignalModule(path);
}

void CPelomarView::UnloadSignalModule() { m_engine->SignalModules().UnloadSignalModule(); }

// An empty stored value is still passed on, as an empty name.
void CPelomarView::SelectStoredSignalModule() {
  m_engine->SignalModules().SetFolders(m_engine->ProgramFolder(),
                                       Utf8ToWide(m_engine->Logs().GetLogFolder()));
  const std::string stored = orv::win::GetProfileString(kSettingsSection, kKeySignalModule, "");
  SelectSignalModule(Utf8ToWide(stored).c_str());
}

int CPelomarView::CalcTradeSignal(int kind, int flag, const double (&params)[kSignalParamCount],
                                  double* outResult) {
  // A non-zero flag becomes true; the result and return value come straight from the auto-buy
  // pass.
  return m_engine->AutoBuyPass().CalcTradeSignal(kind, flag != 0, params, outResult);
}

// ---------------------------------------------------------------------------------------
// Price simulation

std::wstring CPelomarView::ChooseSimulationFile() {
  // When a chooseFile hook is set it alone picks the file and no dialog is shown.
  if (m_hooks.chooseFile) return m_hooks.chooseFile(kCsvFilter);
  wxFileDialog dialog(this, wxString(L"Open"), wxEmptyString, wxEmptyString, wxString(kCsvFilter),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Cancel gives an empty path, which StartPriceSimulation treats as stopping.
  if (dialog.ShowModal() != wxID_OK) return L"";
  return dialog.GetPath().ToStdWstring();
}

// The engine's mode is reduced to 0 or 1, and the order windows are touched only when that differs
// from the last value shown; either window may be null.
void CPelomarView::FollowPriceSimulation() {
  const int running = m_engine->PriceSimulation().SimulationMode() != 0 ? 1 : 0;
  if (running == m_simulationShown) return;
  m_simulationShown = running;
  for (CPelomarOrderWindow* form : {m_orderPanel.get(), m_orderPopup.get()})
    if (form) form->ShowPriceSimulation(running != 0);
}

// Works as a toggle: a running simulation is stopped and nothing else happens. A new run needs
// held stocks and a chosen file, and every path returns 0.
int CPelomarView::StartPriceSimulation(int mode) {
  if (m_engine->PriceSimulation().SimulationMode() != 0) {
    m_engine->PriceSimulation().StopPriceSimulation();
    FollowPriceSimulation();
    return 0;
  }
  if (!m_engine->ViewSnapshots().HasHeldStocks()) {
    ShowStopError(L"보유 종목이 없어서,\n가격 시뮬레이션을 시작할 수 없습니다");
    return 0;
  }
  const std::wstring path = ChooseSimulationFile();
  if (path.empty()) return 0;
  // A replay starts after a plain yes/no, with no count read from the file first.
  if (mode == CPriceSimulation::kSimulationReplay) {
    if (orv::win::MessageBox("가격 시뮬레이션을 시작할까요?", "QUESTION",
                             MB_YESNO | MB_ICONQUESTION) == IDYES)
      m_engine->PriceSimulation().ArmPriceSimulation(mode, WideToUtf8(path));
    // Called after either answer, so the order windows follow whatever the engine now reports.
    FollowPriceSimulation();
    return 0;
  }
  // The question counts the rates from a copy read here: the engine's series belongs to the
  // simulation worker, which may still be ending a stopped run (the mode drops at once, the
  // worker leaves its run a moment later); arming reads the file into it once the worker is out.
  CPriceSeries counted;
  const int rates = counted.ReadPriceLog(WideToUtf8(path), CPriceSeries::kModeRates,
                                         CPriceSimulation::kSimulationStartHhmm, nullptr);
  // A read count of zero or less shows an error and arms nothing.
  if (rates <= 0) {
    orv::win::MessageBox("파일에서 읽어들인 등락 변동 데이터가 없습니다.", "ERROR",
                         MB_OK | MB_ICONERROR);
    return 0;
  }
  // Example: a file giving 240 rates asks about 240 of them; any mode other than replay arms
  // kSimulationRates.
  if (orv::win::MessageBox(
          WideToUtf8(StrPrintfW(L"%d개의 등락 변동률을 기반으로 시뮬레이션을 시작할까요?", rates)),
          "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES)
    m_engine->PriceSimulation().ArmPriceSimulation(CPriceSimulation::kSimulationRates,
                                                   WideToUtf8(path));
  FollowPriceSimulation();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Log package

int CPelomarView::CaptureAndShareLogs(int kind, int value, int withScreen) {
  // Returns 0 when the user declines, the upload's reply after a confirmed upload (-1 without a
  // web reports object), or a kPackage code after its error box.
  SYSTEMTIME now;
  orv::win::GetLocalTime(&now);
  // Without run settings or with an empty data folder, the temp folder goes under the program
  // folder.
  std::wstring dataFolder = m_pRunSetting ? WithSlashW(m_pRunSetting->szDataFolder) : L"";
  if (dataFolder.empty()) dataFolder = m_engine->ProgramFolder();
  const std::string temp = WideToUtf8(dataFolder) + "temp/";
  std::error_code ec;
  // A failure to make the folder is swallowed in ec; the zip and capture steps then report their
  // own failures.
  std::filesystem::create_directories(temp, ec);

  wxWindow* window = nullptr;
  std::string bmpPath, pngPath;
  if (withScreen) {
    window = wxGetTopLevelParent(this);
    bmpPath = temp + "capture_app_screen.bmp";
    pngPath = temp + "capture_app_screen.png";
  }
  // The pictures of the screen are made for this request alone: one the user does not send
  // (declined, or a conversion that failed) leaves the data folder at once, and so does one
  // an earlier request left.
  auto dropPictures = [&] {
    if (bmpPath.empty()) return;
    std::filesystem::remove(bmpPath, ec);
    std::filesystem::remove(pngPath, ec);
  };
  const std::vector<std::string> files =
      GatherLogPackageFiles(m_engine->Logs(), now, m_engine->RealTimeLogFolder());
  // Without login info the title and body carry user index 0.
  const int userIndex = m_pLoginInfo ? m_pLoginInfo->nUserIdx : 0;
  const std::string zipPath = temp + "log.zip";
  std::string password;
  std::wstring question, title, body;
  int result = 0;
  // No log files means no zip and no question, only the missing-log error.
  if (files.empty()) {
    result = kPackageNoLog;
  } else {
    password = MakeLogPackagePassword(orv::win::GetTickCount());
    // A package that could not be made is never sent.
    if (GfxCreateZipFile(zipPath, "", files, password) < 0) result = kPackageZipFailed;
    question = StrPrintfW(
        L"로그 %d개를 개발자에게 전달할까요?.\n-----------------\n업로드될 로그파일 : %ls\n"
        L"업로드될 화면파일 : %ls\n------------------\n화면 캡쳐 파일에는 개인정보는 포함되지 "
        L"않도록,\n이미지를 확인해 보셔요~",
        static_cast<int>(files.size()), Utf8ToWide(zipPath).c_str(),
        Utf8ToWide(pngPath).c_str());
    title = StrPrintfW(L"앱 로그 분석 요청 - %d", userIndex);
    body = StrPrintfW(L"앱 로그 분석 요청(%d)<br>{IMG}", userIndex);
  }
  // The screen is captured only when everything before it succeeded.
  if (withScreen && result == 0) {
    // Only this capture may be sent.
    dropPictures();
    if (!window || bmpPath.empty()) {
      result = kPackageNoWindow;
    } else if (!GfxCaptureScreenToBmpFile(window, bmpPath)) {
      // No capture, nothing sent: the user asked for the logs with the screen.
      result = kPackageNoPicture;
    } else {
      // When no home page is set, the web API base names the site in the picture's caption.
      std::wstring site = m_pRunSetting ? m_pRunSetting->szHomePage : L"";
      if (site.empty() && m_pRunSetting) site = Utf8ToWide(m_pRunSetting->szWebApiBase);
      const std::wstring caption = L" 주식자동매매 -> " + site + L" ";
      switch (CaptionPictureToPng(bmpPath, pngPath, caption, kCaptionText, kCaptionBack)) {
        case PictureResult::kLoadFailed:
          result = kPackageNoPicture;
          break;
        case PictureResult::kSaveFailed:
          result = kPackageNoPng;
          break;
        case PictureResult::kOk:
          break;
      }
    }
  }
  if (result == 0) {
    if (orv::win::MessageBox(WideToUtf8(question), "QUESTION", MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
      // Declining removes the pictures and returns 0; nothing is uploaded.
      dropPictures();
      return 0;
    }
    ConditionProfitRecord_s record;
    record.title = title;
    record.contents = body;
    record.dataFile = zipPath;
    record.filePassword = password;
    // An image is attached only when a screen was asked for.
    if (!pngPath.empty()) record.imageFile = pngPath;
    record.resultType = kind;
    record.nth = value;
    record.fileCount = static_cast<int>(files.size());
    // The upload (files included) goes from a job thread; the window thread runs on meanwhile.
    CWebReports* reports = m_webReports.get();
    const int reply =
        reports ? orv::ui::RunJobWithProgress<int>(
                      this, record.title, L"...",
                      [reports, &record](orv::ui::JobControl&) {
                        return reports->UploadConditionProfitRecord(nullptr, record);
                      },
                      -1)
                : -1;
    // Only a reply of 0 counts as success; any other value, including -1 without a reports object,
    // is shown as an error.
    if (reply == 0) {
      orv::win::MessageBox("작업을 성공적으로 수행했습니다", "INFORMATION",
                           MB_OK | MB_ICONINFORMATION);
    } else {
      orv::win::MessageBox(WideToUtf8(StrPrintfW(L"에러(%d)가 발생했습니다.", reply)), "ERROR",
                           MB_OK | MB_ICONERROR);
    }
    return reply;
  }
  // Every failed package removes its pictures before its message.
  dropPictures();
  switch (result) {
    case kPackageNoWindow:
      ShowStopError(L"알수없는 에러가 발생했습니다. (HANDLE is NULL)");
      break;
    case kPackageNoPicture:
      ShowStopError(L"캡쳐를 하지 못했습니다");
      break;
    case kPackageNoPng:
      ShowStopError(L"PNG파일로 변환을 하지 못했습니다");
      break;
    case kPackageNoLog:
      ShowStopError(L"로그파일이 존재하지 않습니다.");
      break;
    // kPackageZipFailed has no message of its own and lands here.
    default:
      ShowStopError(L"알수없는 에러가 발생했습니다.");
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Excel export

void CPelomarView::ExportSelectedGridToExcel() {
  std::wstring tab;
  // No selected grid ends the export silently.
  if (!SelectedTabGrid(&tab)) return;
  SYSTEMTIME now{};
  orv::win::GetLocalTime(&now);
  // The default name is the tab's name, an underscore and the year, month and day padded to 4, 2
  // and 2 digits.
  const std::wstring name =
      tab + StrPrintfW(L"_%04d%02d%02d.xlsx", now.wYear, now.wMonth, now.wDay);
  wxFileDialog dialog(this, wxString(L"엑셀로 출력"),
                      wxString::FromUTF8(orv::win::GetDocumentsFolder()), wxString(name),
                      wxString(L"Excel Files (*.xlsx)|*.xlsx"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  std::wstring path = dialog.GetPath().ToStdWstring();
  // A name typed without .xlsx gets it appended, and the overwrite question is asked again for the
  // name with the extension.
  if (std::filesystem::path(path).extension() != L".xlsx") {
    // The dialog asked about the name as typed; the file with the extension is asked about here.
    path += L".xlsx";
    if (std::filesystem::exists(std::filesystem::path(path)) &&
        orv::win::MessageBox(WideToUtf8(StrPrintfW(L"%ls\n파일이 이미 있습니다. 바꿀까요?", path.c_str())),
                             "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
  }
  WriteSelectedGridWorkbook(path);
}

bool CPelomarView::WriteSelectedGridWorkbook(const std::wstring& path) {
  std::wstring tab;
  // The grid is looked up again here, so a caller with a path of its own can skip the dialog.
  orv::ui::CMyReportCtrl* grid = SelectedTabGrid(&tab);
  if (!grid) return false;
  std::string error;
  // On failure the box shows the path and the error text the workbook writer returned.
  if (ExportGridWorkbook(*grid, WideToUtf8(tab), WideToUtf8(path), &error)) return true;
  ShowStopError(StrPrintfW(L"엑셀 파일을 저장하지 못했습니다.\n%ls\n(%ls)", path.c_str(),
                           Utf8ToWide(error).c_str()));
  return false;
}

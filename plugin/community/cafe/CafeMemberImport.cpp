/*
 * Reads people from the rows of Excel workbooks, posts each one to the web server, logs one line
 * per person and gathers counts for a user message. UploadMemberFiles opens each file and walks
 * every sheet from the first data row. ReadCafeMemberRow turns each row into a person,
 * CafeMemberKindOfSheet picks the sheet's kind, and PostMember sends the person over one curl
 * handle that the whole import shares. Watch must run before UploadMemberFiles for cancelling,
 * aborting and progress to take effect. MakeCafeMemberImportMessage turns the finished result into
 * the user's text.
 */
#include "plugin/community/cafe/CafeMemberImport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/support/HttpForm.h"
#include "platform/support/LoginForm.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "platform/xl/XlBook.h"
#include "plugin/community/clients/WorkbookCells.h"
#include "plugin/community/web/RequestHandle.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebText.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace {

constexpr int kNameColumn = 1;
constexpr int kPhoneColumn = 2;
constexpr int kDateColumn = 3;
// The log codes of a person's line and of a file's closing line.
constexpr int kPersonLogCode = 100;
constexpr int kFileLogCode = 0;
// What a line carries as "err" for a person whose request got no reply.
constexpr const char* kNoReplyErr = "-1";
// The most failed persons the result message names; the rest are counted.
constexpr size_t kNamedFailures = 20;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// The file's name as the user knows it: the path without its folder.
std::wstring FileNameOf(const std::wstring& path) {
  // Both separators count, so "C:\dir\a.xls" and "dir/a.xls" both give "a.xls"; a path with
  // neither comes back whole.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::string DateTimeText(const SYSTEMTIME& t) {
  return FormatA("%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
}

}  // namespace

int CafeMemberKindOfSheet(const std::string& sheetName, int commandKind) {
  if (sheetName == "고객목록") return kCafeMemberCustomer;
  if (sheetName == "직원명부" || sheetName == "직원목록") return kCafeMemberEmployee;
  return commandKind;
}

bool ReadCafeMemberRow(const orv::xl::CXlSheet& sheet, int row, CafeMemberRow_s* out) {
  out->name = WorkbookCellText(sheet.CellAt(row, kNameColumn));
  // Phone and date then keep whatever they held before, so the caller takes a fresh
  // CafeMemberRow_s for each row, as UploadMemberFiles does.
  if (out->name.empty()) return false;
  out->phone = WorkbookCellText(sheet.CellAt(row, kPhoneColumn));
  // The date starts zeroed, so a cell that the reader cannot take as a date leaves every field 0
  // for FormatWorkbookDate.
  SYSTEMTIME date{};
  CodeGenGetDateValueFromExcelCell(sheet.CellAt(row, kDateColumn), &date);
  out->regDate = FormatWorkbookDate(date);
  return true;
}

CCafeMemberImport::CCafeMemberImport(const app_run_setting_s& run, const login_info_s& login,
                                     LogLine log)
    : m_run(run), m_login(login), m_log(std::move(log)) {}

void CCafeMemberImport::Watch(std::function<bool()> cancelled, const std::atomic<bool>* abort,
                              Progress progress) {
  m_cancelled = std::move(cancelled);
  m_abort = abort;
  m_progress = std::move(progress);
}

bool CCafeMemberImport::PostMember(void* curl, const std::string& url,
                                   const std::string& startTime, int kind, int32_t cafe,
                                   const std::wstring& regDate, const std::wstring& name,
                                   const std::wstring& phone, std::string* err,
                                   std::string* msg) {
  CURL* handle = static_cast<CURL*>(curl);
  curl_mime* form = curl_mime_init(handle);
  // The host's user fields go first, with json as the reply format; the person's fields follow,
  // and "dt" is the import's start time.
  GfxFillUserDataToHttpForm(form, &m_run, &m_login, nullptr, "json");
  CURL_MIMEADD_INT(form, "op", 1);
  CURL_MIMEADD_TEXTA(form, "dt", startTime.c_str());
  CURL_MIMEADD_INT(form, "valid", 1);
  CURL_MIMEADD_INT(form, "tp", kind);
  CURL_MIMEADD_INT(form, "cafe", cafe);
  CURL_MIMEADD_TEXTW(form, "reg_date", regDate.c_str());
  CURL_MIMEADD_TEXTW(form, "uname", name.c_str());
  CURL_MIMEADD_TEXTW(form, "tel", phone.c_str());
  char* reply = nullptr;
  size_t length = 0;
  int status = 0;
  const int result = GfxHttpPostMimeDataUsingCurl2(
      url.c_str(), handle, form, 1, &reply, &length, &status, m_run.szWebApiKey,
      m_run.szWebApiUserId, m_run.nWebApiUserIdx, m_run.nWebApiToken,
      kCafeMemberUploadTimeoutMs, 0, 0, kWebAgentUserAgent, 0, 0);
  // The reply buffer is owned here and handed to std::free on every return below, including the
  // failure returns.
  std::unique_ptr<char, decltype(&std::free)> owned(reply, &std::free);
  // With no reply, a nonzero result gives the transfer's own error text and a zero result gives
  // "no reply".
  if (!reply) {
    // Without a reply the line says so: the person may not have reached the server.
    *err = kNoReplyErr;
    *msg = result != 0 ? GfxHttpLastTransferError() : "no reply";
    return false;
  }
  if (status != 200) {
    // An answer other than 200 is no acceptance, whatever its body says.
    *err = kNoReplyErr;
    *msg = FormatA("HTTP %d", status);
    return false;
  }
  *err = ReplyText(reply, "err");
  *msg = ReplyText(reply, "msg");
  return true;
}

CafeMemberImportResult_s CCafeMemberImport::UploadMemberFiles(
    const std::vector<std::wstring>& files, int kind, int firstRow, int32_t cafe) {
  CafeMemberImportResult_s result;
  // Taken once, so every person of one import carries the same "dt".
  const std::string startTime = DateTimeText(orv::win::CurrentClock().Now());
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  // An empty file list or a failed handle returns the zeroed result without writing any log line.
  if (!curl || files.empty()) return result;
  // Set once on the handle, so the abort flag covers every request of the import.
  AbortTransfersWhen(curl.get(), m_abort);
  // A negative first row is clamped to 0, which then reads header row 0 as data.
  if (firstRow < 0) firstRow = 0;
  const int fileCount = static_cast<int>(files.size());

  // After a cancel the loop stops, but the current file still gets its "Finished" line at the end
  // of this body.
  for (int f = 0; f < fileCount && !result.cancelled; ++f) {
    const std::wstring& path = files[static_cast<size_t>(f)];
    orv::xl::CXlBook book;
    // A file that fails to load is not counted in files, yet it still gets its "Finished" line.
    if (LoadWorkbookAs(path, WorkbookExtension(path) == "xlsx", &book)) {
      ++result.files;
      const std::string url = MakeScriptUrl(m_run, kCafeMemberUploadPath);
      for (int s = 0; s < book.SheetCount(); ++s) {
        const orv::xl::CXlSheet* sheet = book.Sheet(s);
        if (!sheet) continue;
        const int sheetKind = CafeMemberKindOfSheet(sheet->Name(), kind);
        const std::wstring sheetName = Utf8ToWide(sheet->Name());
        std::string err, msg;  // of the sheet's last reply
        for (int row = firstRow; row < sheet->LastRow(); ++row) {
          CafeMemberRow_s person;
          if (!ReadCafeMemberRow(*sheet, row, &person)) continue;
          // The cancel check runs only for a row with a name, so the person just read is neither
          // sent nor counted.
          if (m_cancelled && m_cancelled()) {
            result.cancelled = true;
            break;
          }
          const bool replied =
              PostMember(curl.get(), url, startTime, sheetKind, cafe, person.regDate,
                         person.name, person.phone, &err, &msg);
          // Every send counts, replied or not, so posted always equals accepted plus
          // failed.size().
          ++result.posted;
          // For example, err "3" from the server or "-1" for no reply both put "name(phone)" into
          // failed.
          if (replied && err == "0")
            ++result.accepted;
          else
            result.failed.push_back(person.name + L"(" + person.phone + L")");
          // For example, the fifth person of the first of two files on sheet 0 "Sheet1" gives ">
          // [1/2](5) : 0:Sheet1 [name / phone] --> ERR:0/msg"; the sheet number is zero-based and
          // the file number one-based.
          const std::wstring line =
              FormatW(L"> [%d/%d](%d) : %d:%ls [%ls / %ls] --> ERR:%ls/%ls\r\n", f + 1,
                      fileCount, result.posted, s, sheetName.c_str(), person.name.c_str(),
                      person.phone.c_str(), Utf8ToWide(err).c_str(), Utf8ToWide(msg).c_str());
          m_log(line, kPersonLogCode, kPersonLogCode);
          if (m_progress) m_progress(result.posted, line);
        }
        if (result.cancelled) break;
      }
    }
    // posted is the running total across all files, not the count for this file.
    m_log(FormatW(L"-----------------\r\nFinished. %ls : (%d)\r\n", FileNameOf(path).c_str(),
                  result.posted),
          kFileLogCode, kFileLogCode);
  }
  return result;
}

CafeMemberImportMessage_s MakeCafeMemberImportMessage(const CafeMemberImportResult_s& result) {
  CafeMemberImportMessage_s message;
  // For example, posted 5 and accepted 3 give the accepted line, then a line counting 2 refused,
  // then a line naming both.
  if (result.accepted < 1) {
    message.error = true;
    message.text = L"입력된 정보가 없습니다.";
  } else {
    message.text = FormatW(L"%d개의 정보가 입력되었습니다.", result.accepted);
  }
  // This equals failed.size(), so the count line and the names line always appear together.
  const int refused = result.posted - result.accepted;
  if (refused > 0)
    message.text += FormatW(L"\n(%d명은 서버에 입력되지 않았습니다. 로그를 확인해 주세요.)", refused);
  if (!result.failed.empty()) {
    std::wstring names;
    // For example, 23 failures name the first 20 and add a count of the other 3.
    const size_t named = std::min(result.failed.size(), kNamedFailures);
    for (size_t i = 0; i < named; ++i) names += (i ? L", " : L"") + result.failed[i];
    if (result.failed.size() > named)
      names += FormatW(L" 외 %d명", static_cast<int>(result.failed.size() - named));
    message.text += L"\n" + names;
  }
  if (result.cancelled) message.text += L"\n(취소되어 나머지는 보내지 않았습니다.)";
  return message;
}

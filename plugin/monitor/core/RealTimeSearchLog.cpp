/*
 * Formats the monitoring view's real-time search events into CSV lines and appends them to a daily
 * file that one CRealTimeSearchLog owns. The Format functions only build text from their row
 * structs. Each Write method hands that text to WriteLine, which writes only while SetRealTimeLog
 * has a file open. Every public member that touches m_path or m_file takes m_mutex, and
 * CloseUnderLock expects the lock already held. BackupRealTimeLog leaves the file closed, so
 * writes fail until SetRealTimeLog(true, ...) opens it again.
 */
#include "plugin/monitor/core/RealTimeSearchLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/support/TextConv.h"
#include "plugin/view/engine/text/TextFormat.h"

// The header has 25 titles. Entry and reset rows fill 25 columns in the same order.
const char kRealTimeSearchLogHeader[] =
    "시간,명령,키값,조건명,진입/이탈,검출수,EQ수,종목코드,종목명,가격,등락률(%),주문여부,주문수량,"
    "잔량,자동회차,자동한도,허용율,주문START,주문END,금일매수,1일한도,시간DELAY,시간DELAY(초),"
    "인증,체크중\r\n";

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// 9:05:03 and 7 ms gives "09:05:03.007".
std::string TimeText(const SYSTEMTIME& t) {
  return StrPrintf("%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

std::string U8(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace

std::string FormatEntryRow(const RealTimeEntryRow_s& r) {
  const RealTimeLogLimits_s& l = r.limits;
  // The condition and the name are quoted so that commas inside them stay in one column. "%f%%"
  // prints the rate with six decimals and one '%', so 1.5 gives "1.500000%". The five zeros fill
  // the order columns.
  return StrPrintf(
      "%s,%d,%s,\"%s\",IN/%s,%d,%d,[%s],\"%s\",%.3f,%f%%,0,0,0,0,0,%d%%,%d,%d,%d,%d,%d,%d,%d,%d\r\n",
      TimeText(r.time).c_str(), kRealTimeRowEntry, U8(r.key).c_str(), U8(r.condition).c_str(),
      U8(std::wstring(1, r.kind)).c_str(), r.conditionCount, r.requiredCount, U8(r.code).c_str(),
      U8(r.name).c_str(), r.price, r.changeRate, l.riseLimit, l.orderStart, l.orderEnd,
      l.boughtToday, l.dailyLimitWon, l.waitMs, l.checkIntervalMs, l.certified, l.checking);
}

std::string FormatExitRow(const RealTimeExitRow_s& r) {
  return StrPrintf("%s,%d,%s,\"%s\",OUT,%d,[%s],\"%s\",%.3f,%f%%\r\n", TimeText(r.time).c_str(),
                   kRealTimeRowExit, U8(r.key).c_str(), U8(r.condition).c_str(), r.conditionCount,
                   U8(r.code).c_str(), U8(r.name).c_str(), r.price, r.changeRate);
}

std::string FormatExitStateRow(const RealTimeExitStateRow_s& r) {
  // The third column packs the index, the state and a fixed 0x1000: index 2 with state 0x11000
  // gives "2:0x11000:0x1000".
  return StrPrintf("%s,%d,%d:0x%x:0x%x,\"%s\",OUT,\"%d/%d\",%d,[%s],\"%s\",%.3f,%f%%\r\n",
                   TimeText(r.time).c_str(), kRealTimeRowExit, r.conditionIndex, r.state, 0x1000u,
                   U8(r.condition).c_str(), r.conditionCount, r.secondCount, r.requiredCount,
                   U8(r.code).c_str(), U8(r.name).c_str(), r.price, r.changeRate);
}

std::string FormatResetRow(const RealTimeResetRow_s& r) {
  const RealTimeLogLimits_s& l = r.limits;
  // The condition goes in the key column and the registered name in the condition column. The
  // order window is zero-padded: orderStart 900 gives "S:0900".
  return StrPrintf(
      "%s,%d,%s,\"%s\",RESET/%d,0,0,,,0,0%%,0,0,0,0,0,%d%%,S:%04d,E:%04d,%d,%d,%d,%d,%d,%d\r\n",
      TimeText(r.time).c_str(), kRealTimeRowReset, U8(r.condition).c_str(),
      U8(r.registeredName).c_str(), r.conditionIndex, l.riseLimit, l.orderStart, l.orderEnd,
      l.boughtToday, l.dailyLimitWon, l.waitMs, l.checkIntervalMs, l.certified, l.checking);
}

CRealTimeSearchLog::~CRealTimeSearchLog() { Close(); }

std::string CRealTimeSearchLog::DailyPath(const std::string& logFolder, const SYSTEMTIME& day) {
  std::string folder = logFolder;
  // A '/' is added only to a non-empty folder that lacks it, so an empty folder yields a bare file
  // name.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + StrPrintf("stock_realtime_search_%04d%02d%02d.csv", day.wYear, day.wMonth,
                            day.wDay);
}

void CRealTimeSearchLog::SetPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_path = path;
}

std::string CRealTimeSearchLog::Path() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_path;
}

int CRealTimeSearchLog::SetRealTimeLog(bool on, const std::string* logFolder,
                                       const SYSTEMTIME* day, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!on) {
    CloseUnderLock();
    return 0;
  }
  // The path changes even while a file is open, but the open file stays in use (answer 0) until it
  // is closed.
  if (logFolder && day) m_path = DailyPath(*logFolder, *day);
  if (m_file) return 0;
  if (m_path.empty()) {
    if (error) *error = "no log folder";
    return -1;
  }
  const std::filesystem::path path(m_path);
  std::error_code ec;
  // Folder errors are swallowed in ec; a folder that could not be made shows up as fopen's failure
  // below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Binary append keeps the CR LF endings untranslated and never truncates an existing day's file.
  FILE* file = std::fopen(m_path.c_str(), "ab");
  if (!file) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  // Append mode: the position is the file's end, so an empty file is a new one.
  std::fseek(file, 0, SEEK_END);
  // Only an empty file gets the mark and header, so reopening an existing file does not repeat
  // them.
  if (std::ftell(file) == 0) {
    const std::string head = std::string(kUtf8Mark) + kRealTimeSearchLogHeader;
    std::fwrite(head.data(), 1, head.size(), file);
    std::fflush(file);
  }
  m_file = file;
  return 1;
}

bool CRealTimeSearchLog::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_file != nullptr;
}

void CRealTimeSearchLog::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseUnderLock();
}

void CRealTimeSearchLog::CloseUnderLock() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

int CRealTimeSearchLog::BackupRealTimeLog(std::string* outBackupPath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::error_code ec;
  if (m_path.empty() || !std::filesystem::is_regular_file(m_path, ec)) return 0;
  // The file is closed before copying, so every written row is in the copy. It stays closed
  // afterwards.
  CloseUnderLock();
  const std::string backup = m_path + ".bak";
  if (outBackupPath) *outBackupPath = backup;
  // The old backup is removed first, and the copy also overwrites, so an existing backup is
  // replaced.
  std::filesystem::remove(backup, ec);
  return std::filesystem::copy_file(m_path, backup,
                                    std::filesystem::copy_options::overwrite_existing, ec)
             ? 1
             : 0;
}

bool CRealTimeSearchLog::WriteLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_file) return false;
  // A short write answers false. The flush after every row pushes each line out of the stream
  // buffer before the lock is released.
  const bool whole = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
  std::fflush(m_file);
  return whole;
}

bool CRealTimeSearchLog::WriteEntry(const RealTimeEntryRow_s& row) {
  return WriteLine(FormatEntryRow(row));
}
bool CRealTimeSearchLog::WriteExit(const RealTimeExitRow_s& row) {
  return WriteLine(FormatExitRow(row));
}
bool CRealTimeSearchLog::WriteExitWithState(const RealTimeExitStateRow_s& row) {
  return WriteLine(FormatExitStateRow(row));
}
bool CRealTimeSearchLog::WriteReset(const RealTimeResetRow_s& row) {
  return WriteLine(FormatResetRow(row));
}

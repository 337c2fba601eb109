/*
 * Gives engine tests a scratch folder plus small file, time and waiting helpers. TempDataFolder
 * creates a unique directory under the system temp path on construction and deletes it, contents
 * included, on destruction, so each test that owns one starts with a fresh folder. WaitWithin
 * polls for work that another thread finishes.
 */
#pragma once
// A temporary data folder and file helpers for the engine tests.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/win/WinTypes.h"

class TempDataFolder {
 public:
  TempDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-engine-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside pattern's buffer, so pattern then holds the
    // created name; if mkdtemp fails, path_ stays empty.
    path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Ends with "/".
  const std::string& Path() const { return path_; }
  // Widens each byte to one wchar_t without decoding, so "/tmp/a/" becomes L"/tmp/a/".
  std::wstring WidePath() const { return std::wstring(path_.begin(), path_.end()); }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A local time with every field given.
inline SYSTEMTIME LocalTime(int year, int month, int day, int hour, int minute, int second,
                            int ms = 0) {
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

// Waits until done() holds, looking every 5 ms, for at most `bound`; done()'s last answer.
inline bool WaitWithin(std::chrono::milliseconds bound, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    // Asks done() once more after the deadline, so a condition that turned true during the last
    // sleep still counts.
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

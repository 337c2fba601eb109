/*
 * Keeps settings in one INI-style text file per company key and file name under the config folder,
 * with a section header line and then "name=value" lines. Registry holds the file's path and its
 * last parsed sections, both under its mutex. Every read loads and parses the whole file again
 * through Refresh, so changes made by another process show at once. A write takes a lock file,
 * reloads, and replaces the whole file with the updated sections. Escape, Unescape and
 * ParseSettingsText make names and values round-trip through that text, and the profile functions
 * all go to the one AppRegistry.
 */
#include "platform/win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/win/AtomicFile.h"
#include "platform/win/KnownFolders.h"

namespace orv::win {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], 0 when the bytes there are not one.
size_t Utf8Length(const std::string& text, size_t i) {
  // Worked example: E2 82 AC gives lead class 3 bytes with code 0x2, then (0x2<<6)|0x02 = 0x82,
  // then (0x82<<6)|0x2C = 0x20AC, which is at least 0x800, so the result is 3.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t min;
  uint32_t code;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not valid.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and UTF-16
  // surrogate halves.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Names and values are escaped so that every line holds one entry and the first "=" splits it:
// the backslash, "=", ";", "#", "[", "]" get a backslash; line breaks, other control bytes and
// bytes that are not UTF-8 become \n, \r or \xHH.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = Utf8Length(text, i);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' || c == '=' || c == ';' || c == '#' || c == '[' || c == ']') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (length == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      length = 1;
    } else {
      out.append(text, i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape; false on an unknown or cut-off escape.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash at the very end of the text is a cut-off escape.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case '\\':
      case '=':
      case ';':
      case '#':
      case '[':
      case ']':
        *out += text[i];
        break;
      case 'x': {
        // Both hex digits must lie inside the text. Lower-case digits are accepted as well, though
        // Escape writes upper case.
        if (i + 2 >= text.size()) return false;
        int high = HexDigit(text[i + 1]);
        int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Position of the first "=" that no backslash escapes: the split between name and value.
size_t UnescapedEquals(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // Skips the escaped character. For "a\=b=c" the split is at index 4, giving the name "a=b"
      // and the value "c".
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string::npos;
}

// Keeps both parts to a single path component below the config folder.
bool ValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

enum class LoadResult { kLoaded, kMissing, kFailed };

LoadResult LoadFile(const std::string& path, std::string* text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is told apart from other failures: a missing file reads as empty settings,
  // while a failure stops a write from replacing the file.
  if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kFailed;
  text->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      ::close(fd);
      return LoadResult::kFailed;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return LoadResult::kLoaded;
}

// Holds an exclusive lock on "<path>.lock" for its lifetime.
class FileLock {
 public:
  // If opening or locking the lock file fails, Locked() is false and WriteString refuses to write.
  // An interrupted flock is retried.
  explicit FileLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do {
      rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string FormatSettingsText(const Registry::Sections& sections) {
  std::string text;
  for (const auto& [section, values] : sections) {
    // A blank line separates sections. Keys within a section come out in std::map order.
    if (!text.empty()) text += '\n';
    text += '[' + Escape(section) + "]\n";
    for (const auto& [key, value] : values) text += Escape(key) + '=' + Escape(value) + '\n';
  }
  return text;
}

Registry::Sections ParseSettingsText(const std::string& text) {
  Registry::Sections sections;
  std::map<std::string, std::string>* current = nullptr;  // null: no valid section yet
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // tolerate CRLF files
    size_t first = line.find_first_not_of(" \t");
    // Comments begin with ";" or "#" after leading blanks. Escape backslashes both, so a stored
    // name never starts a comment.
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    // A line holding invalid UTF-8 is dropped whole. Escape writes none, so only a hand edit
    // produces one.
    if (!IsValidUtf8(line)) continue;
    std::string name;
    if (line[first] == '[') {
      // A section header. A broken one drops the keys below it until the next good header,
      // rather than filing them under the wrong section.
      size_t last = line.find_last_not_of(" \t");
      current = nullptr;
      // "[]" fails because last equals first + 1. "[a\]" fails because Unescape("a\") is a cut-off
      // escape. A repeated header merges into the same section.
      if (line[last] == ']' && last > first + 1 &&
          Unescape(line.substr(first + 1, last - first - 1), &name) && !name.empty()) {
        current = &sections[name];
      }
      continue;
    }
    size_t equals = UnescapedEquals(line);
    std::string value;
    // Skips lines with no valid section above them, no unescaped "=", an empty name or a bad
    // escape. A repeated name is overwritten, so the later line wins.
    if (!current || equals == std::string::npos || !Unescape(line.substr(0, equals), &name) ||
        name.empty() || !Unescape(line.substr(equals + 1), &value)) {
      continue;
    }
    (*current)[name] = value;
  }
  return sections;
}

bool Registry::Open(const std::string& companyKey, const std::string& fileName) {
  std::lock_guard<std::mutex> guard(mutex_);
  path_.clear();
  values_.clear();
  // An invalid name leaves the registry closed, with an empty path and no values.
  if (!ValidName(companyKey) || !ValidName(fileName)) return false;
  path_ = GetConfigFolder() + "/" + companyKey + "/" + fileName;
  return true;
}

bool Registry::IsOpen() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return !path_.empty();
}

std::string Registry::Path() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return path_;
}

// Takes no lock itself: every caller holds mutex_.
bool Registry::Refresh() {
  if (path_.empty()) return false;
  std::string text;
  switch (LoadFile(path_, &text)) {
    case LoadResult::kLoaded:
      values_ = ParseSettingsText(text);
      return true;
    case LoadResult::kMissing:
      values_.clear();
      return true;
    case LoadResult::kFailed:
      break;
  }
  return false;
}

std::string Registry::GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The file is read again on each call, so a value written by another process is seen at once. A
  // read failure gives the default.
  if (!Refresh()) return defaultValue;
  auto found = values_.find(section);
  if (found == values_.end()) return defaultValue;
  auto value = found->second.find(key);
  return value == found->second.end() ? defaultValue : value->second;
}

int Registry::GetInt(const std::string& section, const std::string& key, int defaultValue) {
  // The empty default means a missing key and an empty value both end in defaultValue.
  std::string text = GetString(section, key);
  if (text.empty()) return defaultValue;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll skips leading spaces, so a leading space is rejected here. "42x" stops end at 'x', and
  // values outside the int range are refused, all giving the default.
  if (errno != 0 || *end != '\0' || text[0] == ' ' || value < INT_MIN || value > INT_MAX) {
    return defaultValue;
  }
  return static_cast<int>(value);
}

bool Registry::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (path_.empty() || section.empty() || key.empty()) return false;
  // Open always builds a path containing "/", so rfind finds the folder part.
  if (!CreateFolders(path_.substr(0, path_.rfind('/')))) return false;
  FileLock lock(path_);
  if (!lock.Locked()) return false;
  // Another writer may have changed the file since it was last read: start from what is there,
  // and never replace a file that could not be read.
  if (!Refresh()) return false;
  // A value the file already holds is not written again: replacing the file waits for the disk
  // twice (the file and its folder), and start-up stores values it has just read.
  const auto held = values_.find(section);
  if (held != values_.end()) {
    const auto current = held->second.find(key);
    if (current != held->second.end() && current->second == value) return true;
  }
  // A copy is edited so that values_ still matches the file when the replacement fails.
  Sections next = values_;
  next[section][key] = value;
  if (!ReplaceFileContents(path_, FormatSettingsText(next))) return false;
  values_ = std::move(next);
  return true;
}

bool Registry::WriteInt(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

// The one registry behind the profile functions. Until it is opened, reads give their defaults and
// writes give FALSE.
Registry& AppRegistry() {
  static Registry registry;
  return registry;
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) {
  return AppRegistry().GetInt(section, key, defaultValue);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
  return AppRegistry().GetString(section, key, defaultValue);
}

BOOL WriteProfileInt(const std::string& section, const std::string& key, int value) {
  return AppRegistry().WriteInt(section, key, value) ? TRUE : FALSE;
}

BOOL WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value) {
  return AppRegistry().WriteString(section, key, value) ? TRUE : FALSE;
}

// UserIndexKey("Name", 2) gives "Name-2".
std::string UserIndexKey(const std::string& key, int index) {
  return key + "-" + std::to_string(index);
}

}  // namespace orv::win

namespace {

// IndexedKey("Col", 1, 0) gives "Col-1" and IndexedKey("Col", 1, 3) gives "Col-1-3". A second
// index of 0 adds no suffix.
std::string IndexedKey(const std::string& key, int firstIndex, int secondIndex) {
  std::string name = orv::win::UserIndexKey(key, firstIndex);
  return secondIndex == 0 ? name : orv::win::UserIndexKey(name, secondIndex);
}

}  // namespace

std::string REG_READ_CSTRING_VALUE_UIDX(const std::string& section, const std::string& key,
                                        int firstIndex, int secondIndex,
                                        const std::string& defaultValue) {
  return orv::win::GetProfileString(section, IndexedKey(key, firstIndex, secondIndex),
                                    defaultValue);
}

BOOL REG_WRITE_TEXT_VALUE_UIDX(const std::string& section, const std::string& key, int firstIndex,
                               int secondIndex, const std::string& value) {
  return orv::win::WriteProfileString(section, IndexedKey(key, firstIndex, secondIndex), value);
}

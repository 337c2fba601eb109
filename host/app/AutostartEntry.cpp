#include "host/app/AutostartEntry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orv::host {

namespace {

// A desktop entry's Exec key: the path quoted with the quoting rule's escapes, then every
// backslash doubled by the string rule that is applied first when the entry is read.
std::string QuotedExec(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string LoginAutostartPath(const std::string& name) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    config = std::string(home) + "/.config";
  } else {
    return {};
  }
  return config + "/autostart/" + name + ".desktop";
}

bool SetLoginAutostartEntry(const std::string& name, const std::string& exePath, bool on) {
  const std::string path = LoginAutostartPath(name);
  if (path.empty() || name.empty()) return false;
  std::error_code ec;
  if (!on) {
    std::filesystem::remove(path, ec);
    return !ec && !std::filesystem::exists(path, ec);
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside the entry and renamed over it, so a failed write leaves no half entry.
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << name << "\n"
        << "Exec=" << QuotedExec(exePath) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return std::filesystem::exists(path, ec);
}

}  // namespace orv::host

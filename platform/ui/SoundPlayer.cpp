/*
 * Plays an alert wave file without waiting for it. PlayWaveFile checks the file, then hands it to
 * the test sink when one is set, else finds a player on PATH and starts it with wxExecute.
 * SetSoundSink and PlayWaveFile share the one sink that Sink() holds.
 */
#include "platform/ui/SoundPlayer.h"

#include <unistd.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace orv::ui {
namespace {

std::function<bool(const std::string&)>& Sink() {
  static std::function<bool(const std::string&)> sink;
  return sink;
}

// The full name of the first player on PATH, with the arguments it needs to stay quiet.
bool FindPlayer(std::string* program, std::vector<std::string>* args) {
  struct Player {
    const char* name;
    std::vector<std::string> args;
  };
  static const Player kPlayers[] = {{"paplay", {}}, {"pw-play", {}}, {"aplay", {"-q"}}};
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string dirs(path);
  // Players are tried in list order, each across the whole PATH, so paplay in any folder wins over
  // aplay in an earlier folder.
  for (const Player& player : kPlayers) {
    size_t start = 0;
    // The <= lets a trailing colon give one last empty entry: for "/bin:" the second pass gets end
    // 5 and an empty dir, which becomes the current folder.
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(start, end - start);
      if (dir.empty()) dir = ".";
      const std::string candidate = dir + "/" + player.name;
      if (::access(candidate.c_str(), X_OK) == 0) {
        *program = candidate;
        *args = player.args;
        return true;
      }
      start = end + 1;
    }
  }
  return false;
}

}  // namespace

void SetSoundSink(std::function<bool(const std::string& path)> sink) { Sink() = std::move(sink); }

bool PlayWaveFile(const std::string& path) {
  std::error_code ec;
  // Passing ec keeps is_regular_file from throwing; an error counts as a missing file.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  if (Sink()) return Sink()(path);
  std::string program;
  std::vector<std::string> args;
  if (!FindPlayer(&program, &args)) return false;
  // The toolkit reaps the player when it ends; a player that fails says nothing to the user.
  std::vector<wxString> words{wxString::FromUTF8(program)};
  for (const std::string& arg : args) words.push_back(wxString::FromUTF8(arg));
  words.push_back(wxString::FromUTF8(path));
  std::vector<const wchar_t*> argv;
  for (const wxString& word : words) argv.push_back(word.wc_str());
  argv.push_back(nullptr);
  wxLogNull quiet;
  return wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) > 0;
}

}  // namespace orv::ui

/*
 * Builds the three-entry alert-sound table, keeping a path only when its file exists, and plays
 * queued sounds, clearing each queued flag.
 */
#include "plugin/view/engine/logs/AlertSounds.h"

#include <filesystem>
#include <system_error>

#include "platform/support/TextConv.h"

const wchar_t* const kAlertSoundFiles[kAlertSoundCount] = {L"buy.wav", L"sell.wav",
                                                           L"alert.wav"};

std::vector<AlertSound_s> LoadAlertSoundTable(const std::wstring& programFolder) {
  std::vector<AlertSound_s> table(kAlertSoundCount);
  for (int i = 0; i < kAlertSoundCount; ++i) {
    // programFolder is joined without a separator, so it must end with one.
    const std::wstring path = programFolder + L"wavfiles/" + kAlertSoundFiles[i];
    std::error_code ec;
    // The error code keeps the check from throwing; an error leaves the path empty.
    if (std::filesystem::is_regular_file(WideToUtf8(path), ec)) table[i].path = path;
  }
  return table;
}

int PlayQueuedAlertSounds(std::vector<AlertSound_s>& table,
                          const std::function<bool(const std::wstring& path)>& play) {
  int played = 0;
  for (AlertSound_s& sound : table) {
    if (!sound.queued) continue;
    // The flag is cleared even when the file is missing, so a missing sound is dropped, not
    // retried. The count ignores what play returns.
    sound.queued = 0;
    if (sound.path.empty()) continue;
    play(sound.path);
    ++played;
  }
  return played;
}

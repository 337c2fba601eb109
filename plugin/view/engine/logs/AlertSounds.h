#pragma once
// The view's alert-sound table: one entry per sound, its wave file in the program folder's
// "wavfiles" folder (the host unpacks them there at start), and a mark that queues it to be
// played. The table is the window thread's: workers ask for a sound through the window side.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One alert sound of the view's sound table.
struct AlertSound_s {
  std::wstring path;   // empty when the file is missing: the entry is never played
  uint8_t queued = 0;  // set by QueueAlertSound, cleared when played
};

// Entries of the table: the buy and sell sounds of the order path, and the monitoring view's
// condition alert.
constexpr int kAlertSoundBuy = 0;
constexpr int kAlertSoundSell = 1;
constexpr int kAlertSoundCondition = 2;
constexpr int kAlertSoundCount = 3;

// The file names of the entries, in their order.
extern const wchar_t* const kAlertSoundFiles[kAlertSoundCount];

// The table of `programFolder` (ending in a slash): every entry, its path empty where the
// file does not exist.
std::vector<AlertSound_s> LoadAlertSoundTable(const std::wstring& programFolder);

// Plays every queued entry once through `play` and clears its mark; an entry without a file
// is never played. Answers how many were handed to `play`.
int PlayQueuedAlertSounds(std::vector<AlertSound_s>& table,
                          const std::function<bool(const std::wstring& path)>& play);

#pragma once
// Alert sounds: a wave file played without waiting for it to end. The desktop's own player
// plays it (the first of paplay, pw-play and aplay found on PATH), so the sound goes wherever
// the user's sound server sends it; without one nothing is heard and nothing is said.

#include <functional>
#include <string>

namespace orv::ui {

// Starts playing the wave file at `path` (UTF-8) and returns at once. False when the file is
// missing or no player could be started. Window thread only.
bool PlayWaveFile(const std::string& path);

// Tests: every file PlayWaveFile is asked to play goes to `sink` (which answers for the
// player) instead of a player; an empty sink brings the players back.
void SetSoundSink(std::function<bool(const std::string& path)> sink);

}  // namespace orv::ui

// The alert-sound player: the desktop's player on PATH gets the wave file and the call does not
// wait for it; a missing file or no player plays nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/SoundPlayer.h"
#include "tests/platform/ui/WxTestApp.h"
#include "tests/probe/ProbeHarness.h"

namespace orv {
namespace {

// PATH pointed at a folder of the test's own players for the test's length.
class SoundPlayerTest : public ::testing::Test {
 protected:
  // PATH is narrowed to the test's own `bin` folder, so only the players a test adds can be found;
  // TearDown puts the old PATH back.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    bin_ = dir_.Path() + "/bin";
    ::mkdir(bin_.c_str(), 0755);
    setenv("PATH", bin_.c_str(), 1);
    wave_ = dir_.Path() + "/buy.wav";
    // Only the file's existence matters here: its text is just the four bytes "RIFF".
    std::ofstream(wave_) << "RIFF";
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // A player that writes its arguments, one a line, to `<name>.args`.
  std::string AddPlayer(const std::string& name) {
    const std::string out = dir_.Path() + "/" + name + ".args";
    const std::string script = bin_ + "/" + name;
    // The script writes to a `.tmp` file and then moves it into place, so the args file appears
    // whole and the tests never read it half written.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << out
                          << ".tmp'\n/bin/mv '" << out << ".tmp' '" << out << "'\n";
    ::chmod(script.c_str(), 0755);
    // The path of the args file is returned, not the script's.
    return out;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::TempDir dir_;
  std::string oldPath_, bin_, wave_;
};

TEST_F(SoundPlayerTest, TheFirstPlayerOnThePathPlaysTheFile) {
  struct Case {
    std::vector<std::string> players;  // on PATH
    std::string used;
    std::string args;
  };
  // Each case names the player expected to be chosen: paplay or pw-play wins over aplay, and aplay
  // alone gets "-q" before the file.
  const Case cases[] = {
      {{"aplay", "paplay"}, "paplay", ""},
      {{"aplay", "pw-play"}, "pw-play", ""},
      {{"aplay"}, "aplay", "-q\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    // The folder is emptied for each case, so no player from an earlier case stays on PATH.
    std::filesystem::remove_all(bin_);
    ::mkdir(bin_.c_str(), 0755);
    std::string out;
    for (const std::string& player : c.players) {
      const std::string file = AddPlayer(player);
      // An args file left by an earlier case is removed, so the wait below sees only this call's
      // output.
      std::filesystem::remove(file);
      if (player == c.used) out = file;
    }
    ASSERT_TRUE(ui::PlayWaveFile(wave_));
    // PlayWaveFile returns without waiting for the player, so the test pumps events until the args
    // file appears.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return std::filesystem::exists(out); }));
    EXPECT_EQ(ReadText(out), c.args + wave_ + "\n");
  }
}

TEST_F(SoundPlayerTest, NothingPlaysWithoutAFileOrAPlayer) {
  AddPlayer("paplay");
  // A missing file or an empty path plays nothing, even with a player on PATH.
  EXPECT_FALSE(ui::PlayWaveFile(dir_.Path() + "/sell.wav"));
  EXPECT_FALSE(ui::PlayWaveFile(""));
  std::filesystem::remove(bin_ + "/paplay");
  EXPECT_FALSE(ui::PlayWaveFile(wave_));
}

TEST_F(SoundPlayerTest, ASinkTakesThePlaceOfThePlayers) {
  const std::string out = AddPlayer("paplay");
  std::vector<std::string> sunk;
  ui::SetSoundSink([&sunk](const std::string& path) {
    sunk.push_back(path);
    return true;
  });
  EXPECT_TRUE(ui::PlayWaveFile(wave_));
  // A missing file never reaches the sink: `sunk` ends up holding only `wave_`.
  EXPECT_FALSE(ui::PlayWaveFile(dir_.Path() + "/none.wav"));
  ui::SetSoundSink(nullptr);
  EXPECT_EQ(sunk, std::vector<std::string>{wave_});
  // With a sink set, paplay never ran.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace orv

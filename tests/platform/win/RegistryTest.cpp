/*
 * Tests a settings store that keeps named sections of key/value strings in an INI-style text file
 * under the user's config folder, found from XDG_CONFIG_HOME or else HOME. Each test opens a
 * Registry, or the process-wide AppRegistry behind the profile-call wrappers, with a company and a
 * file name, then checks what writes put into the file and what reads give back. The fixture gives
 * every test its own temporary folder with XDG_CONFIG_HOME inside it. Checks cover name checks,
 * defaults, escaping round-trips, corrupt lines, skipped no-op writes, two writers on one file and
 * a writer killed mid-write.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TestFolders.h"
#include "platform/win/Registry.h"

namespace orv::win {
namespace {

using test::EnvVar;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

class RegistryTest : public ::testing::Test {
 protected:
  // Declared before config_ on purpose: members are built in declaration order, and config_'s
  // initializer calls temp_.Path().
  TempFolder temp_;
  // Points XDG_CONFIG_HOME into the temporary folder, so Folder() and File() name where an opened
  // registry keeps its file.
  EnvVar config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  std::string Folder() const { return temp_.Path() + "/config/Vurorivide"; }
  std::string File() const { return Folder() + "/Orvella.ini"; }
};

TEST_F(RegistryTest, OpenChecksNamesAndUsesTheCompanyFolder) {
  struct Case {
    const char* company;
    const char* file;
    bool ok;
  } cases[] = {
      {"Vurorivide", "Orvella.ini", true},
      {"", "Orvella.ini", false},
      {"Vurorivide", "", false},
      {"a/b", "x.ini", false},
      {"..", "x.ini", false},
      {"Vurorivide", ".", false},
  };
  // A fresh Registry for each case, so the open state of one case cannot carry into the next;
  // IsOpen must match what Open returned.
  for (const Case& c : cases) {
    Registry registry;
    EXPECT_EQ(registry.Open(c.company, c.file), c.ok) << c.company << " " << c.file;
    EXPECT_EQ(registry.IsOpen(), c.ok);
  }
  Registry registry;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(registry.Path(), File());
  // Open only works out the path; the folder and the file appear with the first write, as the next
  // two lines check.
  EXPECT_FALSE(std::filesystem::exists(Folder()));  // nothing is written before a write
  ASSERT_TRUE(registry.WriteInt("Settings", "UI-Language", 1));
  EXPECT_TRUE(std::filesystem::is_regular_file(File()));
}

TEST_F(RegistryTest, ConfigFolderFallsBackToHome) {
  EnvVar home("HOME", temp_.Path() + "/home");
  EnvVar unset("XDG_CONFIG_HOME", std::nullopt);
  Registry registry;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(registry.Path(), temp_.Path() + "/home/.config/Vurorivide/Orvella.ini");
  EXPECT_TRUE(registry.WriteString("Settings", "k", "v"));
}

// Reads on a closed registry or a missing key give the default passed in, or an empty string when
// none is passed; a write needs an open registry and non-empty section and key names.
TEST_F(RegistryTest, MissingFileOrClosedRegistryGivesDefaults) {
  Registry closed;
  EXPECT_EQ(closed.GetString("Settings", "k", "dflt"), "dflt");
  EXPECT_EQ(closed.GetInt("Settings", "k", 300000), 300000);
  EXPECT_FALSE(closed.WriteString("Settings", "k", "v"));

  Registry registry;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(registry.GetInt("Settings", "ComfirmOnExit", 1), 1);
  EXPECT_EQ(registry.GetString("Settings", "LOGIN-ID-SUFFIXES"), "");
  EXPECT_FALSE(std::filesystem::exists(Folder()));  // reading creates nothing
  EXPECT_FALSE(registry.WriteString("", "k", "v"));
  EXPECT_FALSE(registry.WriteString("Settings", "", "v"));
}

// Each text must come back byte for byte: embedded line breaks, backslashes, a NUL, control bytes,
// lines that look like headers or comments, and leading or trailing spaces all have to survive the
// file format.
TEST_F(RegistryTest, AnyTextRoundTripsThroughTheFile) {
  const std::string texts[] = {
      "plain",
      "",
      "프로그램 자동 시작이 *허용* 되었습니다.",
      "a=b;c=d;",
      "line1\nline2\r\nline3\n",
      "back\\slash\\n not a newline",
      "[Settings]",
      "#not a comment",
      ";not a comment either",
      "  spaces kept  ",
      "tab\there",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f",
      "\xff\xfe not UTF-8 \xed\xa0\x80",
  };
  {
    // The writer lives in its own scope, so it is gone before the reader opens the file.
    Registry writer;
    ASSERT_TRUE(writer.Open("Vurorivide", "Orvella.ini"));
    int i = 0;
    for (const std::string& text : texts) {
      ASSERT_TRUE(writer.WriteString("Settings", "key" + std::to_string(i++), text));
    }
    // Section and key names holding ], =, ; and a line break must round-trip as well.
    ASSERT_TRUE(writer.WriteString("Sec]tion=한;", "키=[x]\n", "value"));
  }
  Registry reader;  // a fresh object reads only the file
  ASSERT_TRUE(reader.Open("Vurorivide", "Orvella.ini"));
  int i = 0;
  for (const std::string& text : texts) {
    EXPECT_EQ(reader.GetString("Settings", "key" + std::to_string(i++), "missing"), text);
  }
  EXPECT_EQ(reader.GetString("Sec]tion=한;", "키=[x]\n"), "value");

  // The file is UTF-8 text, one entry per line: two headers, an empty line between sections.
  std::string file = ReadText(File());
  // Worked count: 14 texts give 14 entry lines, plus 1 entry in the second section, 2 header lines
  // and 1 empty separator line, 18 = 14 + 4. This holds only if the line breaks inside values are
  // escaped and every line ends with one.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(std::size(texts)) + 4);
  EXPECT_NE(file.find("프로그램 자동 시작이"), std::string::npos);
  // Formatting parsed sections and parsing them again gives the same sections, so formatting is
  // the inverse of parsing.
  EXPECT_EQ(ParseSettingsText(FormatSettingsText(ParseSettingsText(file))),
            ParseSettingsText(file));
}

TEST_F(RegistryTest, IntegersRoundTripAndBadNumbersGiveTheDefault) {
  Registry registry;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  for (int value : {0, -5, 300000, INT_MAX, INT_MIN}) {
    ASSERT_TRUE(registry.WriteInt("Settings", "n", value));
    EXPECT_EQ(registry.GetInt("Settings", "n", 42), value);
  }
  // Only a whole decimal number in int range counts: empty text, letters, trailing letters, a
  // leading space, 99999999999 (above INT_MAX, 2147483647) and a fraction each give the default
  // 42.
  for (const char* text : {"", "abc", "12abc", " 12", "99999999999", "1.5"}) {
    ASSERT_TRUE(registry.WriteString("Settings", "n", text));
    EXPECT_EQ(registry.GetInt("Settings", "n", 42), 42) << text;
  }
}

// good1, good2 with its CRLF ending and good3 with no final line break are kept; every other entry
// is dropped. lost=1 follows an unclosed header, yet Settings still ends with two entries, so it
// does not join the section before it.
TEST_F(RegistryTest, CorruptLinesAreSkippedAndTheRestKept) {
  std::filesystem::create_directories(Folder());
  WriteText(File(),
            "; written by hand\n"
            "orphan=before any section\n"
            "[Settings]\n"
            "good1=a\n"
            "this line has no equals sign\n"
            "bad\\qescape=x\n"
            "cut=off\\\n"
            "badhex=\\xZZ\n"
            "=no key\n"
            "good2=b\r\n"
            "[Broken\n"
            "lost=1\n"
            "[Other]\n"
            "\xff\xfe=not UTF-8\n"
            "good3=c");  // no final line break
  Registry registry;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(registry.GetString("Settings", "good1"), "a");
  EXPECT_EQ(registry.GetString("Settings", "good2"), "b");
  EXPECT_EQ(registry.GetString("Other", "good3"), "c");
  Registry::Sections all = ParseSettingsText(ReadText(File()));
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(all["Settings"].size(), 2u);
  EXPECT_EQ(all["Other"].size(), 1u);

  // A write keeps every readable value.
  ASSERT_TRUE(registry.WriteInt("Settings", "new", 5));
  // The write re-reads the file and writes it back whole, so the parsed values survive next to the
  // new one.
  Registry::Sections after = ParseSettingsText(ReadText(File()));
  EXPECT_EQ(after["Settings"]["good1"], "a");
  EXPECT_EQ(after["Settings"]["good2"], "b");
  EXPECT_EQ(after["Settings"]["new"], "5");
  EXPECT_EQ(after["Other"]["good3"], "c");
}

// Each write merges into what the file holds at that moment instead of writing out the object's
// own view, so the interleaved writes of two objects all survive, and both objects read all three
// values.
TEST_F(RegistryTest, TwoWritersOnOneFileLoseNothing) {
  // The host and the plug-in each hold their own object on the same file.
  Registry host, plugin;
  ASSERT_TRUE(host.Open("Vurorivide", "Orvella.ini"));
  ASSERT_TRUE(plugin.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(plugin.GetString("Settings", "a", "none"), "none");
  ASSERT_TRUE(host.WriteString("Settings", "a", "1"));
  ASSERT_TRUE(plugin.WriteString("Settings", "b", "2"));
  ASSERT_TRUE(host.WriteString("Settings", "c", "3"));
  for (Registry* registry : {&host, &plugin}) {
    EXPECT_EQ(registry->GetString("Settings", "a"), "1");
    EXPECT_EQ(registry->GetString("Settings", "b"), "2");
    EXPECT_EQ(registry->GetString("Settings", "c"), "3");
  }
}

// A value the file already holds leaves the file alone (no replace, no wait for the disk); a
// changed value, a new key with an empty value, and a value another writer changed since are
// written. The file is hard-linked before each write: a replaced file is a new one with one link.
TEST_F(RegistryTest, OnlyValuesTheFileDoesNotHoldAreWritten) {
  Registry registry, other;
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  ASSERT_TRUE(other.Open("Vurorivide", "Orvella.ini"));
  ASSERT_TRUE(registry.WriteString("Settings", "a", "1"));
  const std::string witness = temp_.Path() + "/witness";
  // The old witness is removed first: create_hard_link fails if the name is already taken by the
  // previous case's link.
  auto replacedBy = [&](const std::function<bool()>& write) {
    std::filesystem::remove(witness);
    std::filesystem::create_hard_link(File(), witness);
    EXPECT_TRUE(write());
    struct stat st {};
    EXPECT_EQ(::stat(File().c_str(), &st), 0);
    return st.st_nlink == 1;
  };
  struct Case {
    const char* what;
    std::function<bool()> write;
    bool replaced;
  };
  // The comparison is with the file, not with what the object wrote last: the last case writes "2"
  // again, yet the file is replaced because the other writer had put "3" there. WriteInt 1 over
  // "1" counts as the same value.
  const Case cases[] = {
      {"the same value", [&] { return registry.WriteString("Settings", "a", "1"); }, false},
      {"the same value as a number", [&] { return registry.WriteInt("Settings", "a", 1); }, false},
      {"a changed value", [&] { return registry.WriteString("Settings", "a", "2"); }, true},
      {"a new key, empty", [&] { return registry.WriteString("Settings", "b", ""); }, true},
      {"that key again", [&] { return registry.WriteString("Settings", "b", ""); }, false},
      {"the key in another section", [&] { return registry.WriteString("Other", "a", "2"); }, true},
      {"another writer's change", [&] { return other.WriteString("Settings", "a", "3"); }, true},
      {"the value before that change", [&] { return registry.WriteString("Settings", "a", "2"); },
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(replacedBy(c.write), c.replaced) << c.what;
  // The other object sees the first one's final writes, and the empty value stays an empty string
  // rather than its default "none".
  EXPECT_EQ(other.GetString("Settings", "a"), "2");
  EXPECT_EQ(other.GetString("Settings", "b", "none"), "");
  EXPECT_EQ(other.GetString("Other", "a"), "2");
}

TEST_F(RegistryTest, FailedWritesLeaveTheFileAsItWas) {
  Registry registry;
  // The company folder cannot be made: a file stands in its place.
  std::filesystem::create_directories(temp_.Path() + "/config");
  // A plain file where the company folder belongs makes the folder impossible to create; the write
  // fails and the file keeps its text.
  WriteText(Folder(), "not a folder");
  ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
  EXPECT_FALSE(registry.WriteString("Settings", "k", "v"));
  EXPECT_EQ(ReadText(Folder()), "not a folder");

  // The settings file cannot be read (here it is a folder): nothing replaces it.
  Registry unreadable;
  ASSERT_TRUE(unreadable.Open("Other", "Orvella.ini"));
  // Made after Open, which does not check the path; the write refuses to replace an unreadable
  // file, and the read gives the default.
  std::filesystem::create_directories(temp_.Path() + "/config/Other/Orvella.ini");
  EXPECT_FALSE(unreadable.WriteString("Settings", "k", "v"));
  EXPECT_EQ(unreadable.GetString("Settings", "k", "dflt"), "dflt");
  EXPECT_TRUE(std::filesystem::is_directory(unreadable.Path()));
}

TEST_F(RegistryTest, AWriterKilledMidWriteNeverLeavesABrokenFile) {
  const std::string padding(20000, 'x');  // long values make each write take a while
  {
    Registry registry;
    ASSERT_TRUE(registry.Open("Vurorivide", "Orvella.ini"));
    ASSERT_TRUE(registry.WriteString("Keep", "k", "kept"));
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // Kills the writer also when an assertion below ends the test early.
  std::unique_ptr<pid_t, void (*)(pid_t*)> killer(&child, [](pid_t* pid) {
    if (*pid > 0) {
      kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
    }
  });
  if (child == 0) {
    Registry registry;
    if (!registry.Open("Vurorivide", "Orvella.ini")) _exit(1);
    // The child writes until it is killed; each value is "n:" followed by 20000 x's, so a kill
    // often lands inside a write.
    for (long n = 0;; ++n) {
      registry.WriteString("Settings", "counter", std::to_string(n) + ":" + padding);
    }
  }
  // Read while the child writes: every read finds a whole file.
  long last = -1;
  int reads = 0;
  // Stops after 2000 reads or once a counter above 20 has been seen.
  for (int i = 0; i < 2000 && last < 20; ++i) {
    std::string text = ReadText(File());
    ++reads;
    Registry::Sections sections = ParseSettingsText(text);
    // The Keep entry was written before the fork, so a torn or half-written file would show up as
    // a missing or changed value here.
    ASSERT_EQ(sections["Keep"]["k"], "kept") << "read " << i << " saw " << text.size() << " bytes";
    auto value = sections["Settings"].find("counter");
    if (value != sections["Settings"].end()) {
      // The length after the colon must be the full padding length; a value cut short would fail
      // this.
      ASSERT_EQ(value->second.size() - value->second.find(':') - 1, padding.size());
      last = std::stol(value->second);
    }
    usleep(1000);
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Zeroed after the reap so the killer's deleter does not kill or wait on a pid already reaped.
  child = 0;
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_GE(last, 0) << "the child never wrote in " << reads << " reads";

  Registry after;
  ASSERT_TRUE(after.Open("Vurorivide", "Orvella.ini"));
  EXPECT_EQ(after.GetString("Keep", "k"), "kept");
  std::string counter = after.GetString("Settings", "counter");
  ASSERT_FALSE(counter.empty());
  // After the kill the file still holds a whole value from some finished write.
  EXPECT_EQ(counter.substr(counter.find(':') + 1), padding);
  // The killed writer's lock is gone with it: writing goes on.
  EXPECT_TRUE(after.WriteString("Settings", "counter", "done"));
  EXPECT_EQ(after.GetString("Settings", "counter"), "done");
}

class AppRegistryTest : public RegistryTest {
 protected:
  // The process-wide registry is opened in this test's temporary config folder, so the profile
  // calls below write there.
  void SetUp() override { ASSERT_TRUE(AppRegistry().Open("Vurorivide", "Orvella.ini")); }
  // Open rejects empty names and leaves IsOpen false, as the first test shows, so later tests find
  // the registry closed.
  void TearDown() override { AppRegistry().Open("", ""); }  // closes it
};

TEST_F(AppRegistryTest, ProfileCallsAndPerUserKeys) {
  // Reads give the default until a write; writes return TRUE or FALSE rather than bool.
  EXPECT_EQ(GetProfileInt("Settings", "ScreenSaverOnTime", 300000), 300000);
  EXPECT_EQ(WriteProfileInt("Settings", "ScreenSaverOnTime", 60000), TRUE);
  EXPECT_EQ(GetProfileInt("Settings", "ScreenSaverOnTime", 300000), 60000);
  EXPECT_EQ(WriteProfileString("Settings", "LOGIN-ID-SUFFIXES", "@a;@b"), TRUE);
  EXPECT_EQ(GetProfileString("Settings", "LOGIN-ID-SUFFIXES"), "@a;@b");

  // UserIndexKey appends a dash and the index to the name.
  EXPECT_EQ(UserIndexKey("Stock-BuyItemSearchMode", 3), "Stock-BuyItemSearchMode-3");
  EXPECT_EQ(REG_READ_CSTRING_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 2, 7, "none"),
            "none");
  EXPECT_EQ(REG_WRITE_TEXT_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 2, 7, "-3;-5"), TRUE);
  EXPECT_EQ(REG_WRITE_TEXT_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 12, 0, "-1"), TRUE);
  EXPECT_EQ(REG_READ_CSTRING_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 2, 7), "-3;-5");
  EXPECT_EQ(REG_READ_CSTRING_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 12, 0), "-1");
  // The key with indexes (2, 7) is name-2-7, while (12, 0) gives only name-12; swapped indexes (7,
  // 2) name another key, which is missing and reads as empty.
  EXPECT_EQ(GetProfileString("Settings", "Stock-AutoStopLossRates-2-7"), "-3;-5");
  EXPECT_EQ(GetProfileString("Settings", "Stock-AutoStopLossRates-12"), "-1");
  EXPECT_EQ(REG_READ_CSTRING_VALUE_UIDX("Settings", "Stock-AutoStopLossRates", 7, 2), "");
}

TEST(AppRegistryClosedTest, WritesFailAndReadsGiveDefaults) {
  // Holds because the AppRegistryTest teardown closes the registry after every test that opened
  // it.
  ASSERT_FALSE(AppRegistry().IsOpen());
  EXPECT_EQ(WriteProfileInt("Settings", "k", 1), FALSE);
  EXPECT_EQ(REG_WRITE_TEXT_VALUE_UIDX("Settings", "k", 1, 0, "v"), FALSE);
  EXPECT_EQ(GetProfileInt("Settings", "k", 9), 9);
}

}  // namespace
}  // namespace orv::win

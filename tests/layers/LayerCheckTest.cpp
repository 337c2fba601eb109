// The layer check that the configuration runs (cmake/LayerCheck.cmake), run as a script on small
// trees laid out like the program's: a lower library may not include a higher one's headers,
// and folders kept apart may not include each other whatever their order.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/ScratchPaths.h"

namespace {

// Bottom up, as the top CMakeLists.txt lists the libraries; view/engine is a library of its own
// inside view/, below the community.
const char kLayers[] =
    "core=core_lib;view/engine=engine_lib;community=community_lib;view=view_lib;host=host_lib";
const char kApart[] = "community=view;host=view";

struct CheckRun {
  int status = -1;
  std::string output;
};

class LayerCheck : public ::testing::Test {
 protected:
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path file = std::filesystem::path(root_.Path()) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  CheckRun Run() {
    const std::string command = std::string("'") + ORV_CMAKE_COMMAND + "' -DROOT='" + root_.Path() +
                                "' '-DLAYERS=" + kLayers + "' '-DAPART=" + kApart + "' -P '" +
                                ORV_SOURCE_DIR + "/cmake/LayerCheck.cmake' 2>&1";
    CheckRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // A tree whose every include points down or stays in its layer, names no layer (system,
  // third-party and generated files), or sits in a comment.
  void WriteSoundTree() {
    Write("core/Base.h", "#pragma once\n#include <vector>\n#include \"core/Other.h\"\n");
    Write("core/Other.h", "#pragma once\n");
    Write("core/Base.cpp",
          "#include \"core/Base.h\"\n#include \"generated/table.inc\"\n"
          "// #include \"view/View.h\" is what a lower file must never do\n");
    Write("view/engine/Engine.h", "#pragma once\n#include \"core/Base.h\"\n");
    Write("community/Web.h", "#pragma once\n#include \"core/Base.h\"\n#include <curl/curl.h>\n");
    Write("view/View.h",
          "#pragma once\n#include \"view/engine/Engine.h\"\n#include \"community/Web.h\"\n");
    Write("host/Main.cpp", "#include \"core/Base.h\"\n#include \"community/Web.h\"\n");
  }

  orv::test::ScratchFolder root_{"orv-layers"};
};

TEST_F(LayerCheck, PassesATreeWhoseIncludesPointDown) {
  ASSERT_FALSE(root_.Path().empty());
  WriteSoundTree();
  const CheckRun run = Run();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("layer check"), std::string::npos) << run.output;
}

TEST_F(LayerCheck, RefusesEveryIncludeUpwardOrBetweenFoldersKeptApart) {
  ASSERT_FALSE(root_.Path().empty());
  WriteSoundTree();
  // Each wrong include and the one line that must name it: the file, the include and the two
  // layers.
  const std::vector<std::pair<std::string, std::string>> wrong = {
      // Up from the lowest layer, written with spaces inside the directive.
      {"core/Wrong.h", "  #  include \"view/View.h\"\n"},
      // A file of view/engine is the engine's, below the community, not the view's.
      {"view/engine/Worker.cpp",
       "#include \"view/engine/Engine.h\"\n#include \"community/Web.h\"\n"},
      // Down in the order, but the community reaches no header of the view, its engine's
      // included.
      {"community/Cafe.cpp", "#include \"core/Base.h\"\n#include \"view/engine/Engine.h\"\n"},
      // The host reaches the view through nothing of its headers.
      {"host/Frame.cpp", "#include \"view/View.h\"\n"},
  };
  const std::vector<std::string> expected = {
      "layer check: core/Wrong.h includes \"view/View.h\": core_lib (core) sits below view_lib "
      "(view) and may not include it",
      "layer check: view/engine/Worker.cpp includes \"community/Web.h\": engine_lib (view/engine) "
      "sits below community_lib (community) and may not include it",
      "layer check: community/Cafe.cpp includes \"view/engine/Engine.h\": community (in "
      "community_lib) reaches view (in engine_lib)",
      "layer check: host/Frame.cpp includes \"view/View.h\": host (in host_lib) reaches view (in "
      "view_lib)",
  };
  for (const auto& [path, text] : wrong) Write(path, text);

  const CheckRun run = Run();
  EXPECT_NE(run.status, 0) << run.output;
  // CMake wraps long messages; compare with the line breaks and indents taken out.
  std::string flat;
  for (size_t i = 0; i < run.output.size(); ++i) {
    const char c = run.output[i];
    if (c == '\n') {
      while (i + 1 < run.output.size() && run.output[i + 1] == ' ') ++i;
      if (!flat.empty() && flat.back() != ' ') flat += ' ';
    } else {
      flat += c;
    }
  }
  for (const std::string& line : expected) {
    EXPECT_NE(flat.find(line), std::string::npos) << line << "\n--- output:\n" << run.output;
  }
  // Only the wrong includes are named.
  size_t named = 0;
  for (size_t at = flat.find("layer check: "); at != std::string::npos;
       at = flat.find("layer check: ", at + 1))
    ++named;
  EXPECT_EQ(named, expected.size()) << run.output;
  for (const char* sound : {"core/Base.cpp", "view/View.h includes", "host/Main.cpp"})
    EXPECT_EQ(flat.find(sound), std::string::npos) << sound;
}

}  // namespace

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "host/app/ToolkitStart.h"

namespace {

std::optional<std::string> GdkGl() {
  const char* value = getenv("GDK_GL");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The toolkit is opened without OpenGL unless the user chose otherwise, and the environment
// after the start is the one the program was given.
TEST(ToolkitStart, OpensWithoutGlAndLeavesTheUsersChoice) {
  const std::optional<std::string> saved = GdkGl();
  struct Case {
    std::optional<std::string> given;
    std::string seenByToolkit;
  };
  for (const Case& c : {Case{std::nullopt, "disable"}, Case{std::string("always"), "always"},
                        Case{std::string(""), ""}}) {
    SCOPED_TRACE(c.given.value_or("(unset)"));
    if (c.given)
      setenv("GDK_GL", c.given->c_str(), 1);
    else
      unsetenv("GDK_GL");
    std::optional<std::string> seen;
    for (const bool opened : {true, false}) {
      EXPECT_EQ(orv::host::OpenToolkitWithoutGl([&] {
                  seen = GdkGl();
                  return opened;
                }),
                opened);
      EXPECT_EQ(seen.value_or("(unset)"), c.seenByToolkit);
      EXPECT_EQ(GdkGl(), c.given);
    }
  }
  if (saved)
    setenv("GDK_GL", saved->c_str(), 1);
  else
    unsetenv("GDK_GL");
}

}  // namespace

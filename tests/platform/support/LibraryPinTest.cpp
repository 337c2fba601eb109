// A library pinned by an address inside it stays loaded through the dlclose of whoever loaded
// it, so a thread still running its code after its loader let go runs code that is there.

#include "platform/support/LibraryPin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

int AnswerOfTheProgram() { return 1; }

TEST(LibraryPin, APinnedLibraryStaysLoadedThroughItsDlclose) {
  const char* path = ORV_PIN_MODULE_PATH;
  // Not pinned, the last dlclose unloads it.
  void* handle = dlopen(path, RTLD_NOW);
  ASSERT_NE(handle, nullptr) << dlerror();
  dlclose(handle);
  EXPECT_EQ(dlopen(path, RTLD_NOW | RTLD_NOLOAD), nullptr);

  handle = dlopen(path, RTLD_NOW);
  ASSERT_NE(handle, nullptr) << dlerror();
  using Answer = int (*)();
  auto answer = reinterpret_cast<Answer>(dlsym(handle, "orv_pin_module_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(orv::support::KeepLibraryLoaded(reinterpret_cast<const void*>(answer)));
  dlclose(handle);
  void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  EXPECT_EQ(answer(), 7);
  if (still) dlclose(still);

  // The program itself and an address of no library pin nothing.
  EXPECT_FALSE(orv::support::KeepLibraryLoaded(
      reinterpret_cast<const void*>(&AnswerOfTheProgram)));
  EXPECT_FALSE(orv::support::KeepLibraryLoaded(nullptr));
  EXPECT_EQ(AnswerOfTheProgram(), 1);
}

}  // namespace

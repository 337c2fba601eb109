#include "platform/support/LibraryPin.h"

#include <dlfcn.h>

namespace orv::support {

bool KeepLibraryLoaded(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
    return false;
  // The main program is never unloaded; its map is the one dlopen(nullptr) names.
  void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  if (program) dlclose(program);
  if (!library) return false;
  // RTLD_NODELETE stays with the library; the reference taken here goes again.
  const bool isProgram = library == program;
  dlclose(library);
  return !isProgram;
}

}  // namespace orv::support

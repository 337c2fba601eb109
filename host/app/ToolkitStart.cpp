/*
 * Sets GDK_GL only when it is unset, and removes it after `open` returns, whether or not `open`
 * succeeded.
 */
#include "host/app/ToolkitStart.h"

#include <stdlib.h>

namespace orv::host {

bool OpenToolkitWithoutGl(const std::function<bool()>& open) {
  const bool setHere = getenv("GDK_GL") == nullptr && setenv("GDK_GL", "disable", 1) == 0;
  const bool opened = open();
  if (setHere) unsetenv("GDK_GL");
  return opened;
}

}  // namespace orv::host

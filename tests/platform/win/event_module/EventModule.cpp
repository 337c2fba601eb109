#include "platform/win/Event.h"

// Sets an event of the module's own and waits on it: the result of the wait.
extern "C" __attribute__((visibility("default"))) unsigned OrvEventModuleSetAndWait() {
  orv::win::CEvent event;
  event.Set();
  return event.Wait(0);
}

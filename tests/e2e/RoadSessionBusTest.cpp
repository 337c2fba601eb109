// A road has a session bus of its own. Without one the toolkit may launch a bus bound to the
// road's X display (a machine with dbus-x11 does): the display stops as the road ends, the bus
// goes with it, and the toolkit's connection answers the closed bus by ending the road with
// SIGTERM, after every step of it passed.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/road/RoadDisplay.h"

namespace {

// The bus's own id, asked for on the connection; empty when no answer came.
std::string BusId(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  if (!reply) return {};
  const gchar* id = nullptr;
  g_variant_get(reply, "(&s)", &id);
  std::string text = id ? id : "";
  g_variant_unref(reply);
  return text;
}

TEST(RoadSessionBus, TheRoadsBusOutlivesItsDisplayAndTheRoadEndsAsItWould) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string error;
        if (!orv::test::StartRoadDisplay(640, 480, &error)) std::_Exit(3);
        // The session bus as the toolkit connects to it (its connection ends the process when
        // the bus closes under it).
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus || BusId(bus).empty()) std::_Exit(2);
        // The road's end stops its display; the bus stays up meanwhile.
        orv::test::StopRoadDisplay();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_dbus_connection_is_closed(bus) && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (g_dbus_connection_is_closed(bus) || BusId(bus).empty()) std::_Exit(4);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

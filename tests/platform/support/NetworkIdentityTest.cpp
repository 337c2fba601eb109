// The PC's IP and MAC identity: which card is chosen, and what the run settings then hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/support/NetworkIdentity.h"
#include "shared/AppRunSetting.h"

namespace {

using orv::support::FillNetworkIdentity;
using orv::support::NetworkInterface;

NetworkInterface Card(const char* name, bool up, uint8_t last, const char* ip) {
  NetworkInterface e;
  e.name = name;
  e.up = up;
  e.hasMac = true;
  e.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
  e.ipv4 = ip;
  return e;
}

NetworkInterface Loopback() {
  NetworkInterface e;
  e.name = "lo";
  e.up = true;
  e.loopback = true;
  e.hasMac = true;  // the loopback lists an all-zero address
  e.ipv4 = "127.0.0.1";
  return e;
}

TEST(NetworkIdentity, TheWorkingCardGivesTheIpAndTheFirstMac) {
  struct Case {
    const char* what;
    std::vector<NetworkInterface> list;
    int cards;
    const char* ip;
    const char* mac;
    uint64_t id1, id2;
  };
  const std::vector<Case> cases = {
      {"loopback first, one card", {Loopback(), Card("eth0", true, 0x5E, "192.168.0.7")}, 1,
       "192.168.0.7", "00-1A-2B-3C-4D-5E", 0x001A2B3C4D5Eull, 0},
      {"a card that is down goes after the working one",
       {Loopback(), Card("eth0", false, 0x01, ""), Card("wlan0", true, 0x02, "10.0.0.9")}, 2,
       "10.0.0.9", "00-1A-2B-3C-4D-02", 0x001A2B3C4D02ull, 0x001A2B3C4D01ull},
      {"an up card without an address goes after one with an address",
       {Card("eth0", true, 0x01, ""), Card("eth1", true, 0x02, "172.16.1.2")}, 2, "172.16.1.2",
       "00-1A-2B-3C-4D-02", 0x001A2B3C4D02ull, 0x001A2B3C4D01ull},
      {"no card up: the loopback address, the MAC still read",
       {Loopback(), Card("eth0", false, 0x03, "")}, 1, "127.0.0.1", "00-1A-2B-3C-4D-03",
       0x001A2B3C4D03ull, 0},
      {"nothing but the loopback", {Loopback()}, 0, "127.0.0.1", "", 0, 0},
      {"nothing at all", {}, 0, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app_run_setting_s run;
    // Whatever an earlier read left must not survive.
    run.nMacId2 = 77;
    std::snprintf(run.szMac, sizeof run.szMac, "old");
    EXPECT_EQ(FillNetworkIdentity(c.list, run), c.cards);
    EXPECT_STREQ(run.szIp, c.ip);
    EXPECT_STREQ(run.szLocalIp, c.ip);
    EXPECT_STREQ(run.szMac, c.mac);
    EXPECT_EQ(run.nMacId, c.id1);
    EXPECT_EQ(run.nMacId2, c.id2);
  }
}

TEST(NetworkIdentity, ThisMachineHasAnAddress) {
  // Every Linux machine lists at least its loopback, so the PC's IP is never left blank.
  app_run_setting_s run;
  GfxGetMacAddressListOnPC(run);
  EXPECT_NE(std::string(run.szIp), "");
}

}  // namespace

#pragma once
// The PC's network identity sent with every log-in and shown in the status bar: its IPv4
// address, its MAC text and two MAC numbers (the first two network cards).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct app_run_setting_s;

namespace orv::support {

// One network interface as the system lists it.
struct NetworkInterface {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool hasMac = false;
  std::array<uint8_t, 6> mac{};
  std::string ipv4;  // empty when the interface has none
};

// The interfaces of this machine (getifaddrs), one entry a name, in the system's order.
std::vector<NetworkInterface> ReadNetworkInterfaces();

// Fills the run settings' IP texts (szIp, szLocalIp), the MAC text (szMac, "AA-BB-CC-DD-EE-FF")
// and the two MAC numbers (nMacId, nMacId2: the six bytes read as one big-endian number) from
// `interfaces`. Cards that are up and have an address come first; loopback and all-zero MACs
// never count as cards. The IP is the first card's address that is up; with no card up, the
// loopback address; with none at all the texts are left empty. Answers the number of cards.
int FillNetworkIdentity(const std::vector<NetworkInterface>& interfaces, app_run_setting_s& run);

}  // namespace orv::support

// Reads this machine's interfaces into the run settings (FillNetworkIdentity).
int GfxGetMacAddressListOnPC(app_run_setting_s& run);

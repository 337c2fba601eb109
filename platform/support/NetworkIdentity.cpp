/*
 * Reads the machine's interfaces with getifaddrs, merging the several address entries the system
 * gives for one interface name into one record of flags, MAC and first IPv4 address. It then picks
 * the network cards among them and writes the MAC numbers, the MAC text and the IP texts into the
 * run settings. ReadNetworkInterfaces feeds FillNetworkIdentity, and GfxGetMacAddressListOnPC
 * chains the two. Nothing is kept between calls.
 */
#include "platform/support/NetworkIdentity.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/AppRunSetting.h"

namespace orv::support {

namespace {

// Returns the entry of that name, appending a new one the first time the name appears. The
// reference is only good until the next append, since push_back may move the elements.
NetworkInterface& EntryFor(std::vector<NetworkInterface>& list, const char* name) {
  for (NetworkInterface& entry : list)
    if (entry.name == name) return entry;
  list.push_back(NetworkInterface{});
  list.back().name = name;
  return list.back();
}

// Loopback, no MAC and an all-zero MAC such as 00-00-00-00-00-00 are not cards.
bool IsCard(const NetworkInterface& entry) {
  if (entry.loopback || !entry.hasMac) return false;
  return std::any_of(entry.mac.begin(), entry.mac.end(), [](uint8_t b) { return b != 0; });
}

// Packs the six bytes big-endian into the low 48 bits, so 00-1A-2B-3C-4D-5E gives 0x001A2B3C4D5E.
uint64_t MacNumber(const std::array<uint8_t, 6>& mac) {
  uint64_t n = 0;
  for (uint8_t b : mac) n = (n << 8) | b;
  return n;
}

// snprintf cuts the text to N-1 characters and always terminates the fixed buffer.
template <size_t N>
void CopyText(char (&to)[N], const std::string& from) {
  std::snprintf(to, N, "%s", from.c_str());
}

}  // namespace

std::vector<NetworkInterface> ReadNetworkInterfaces() {
  std::vector<NetworkInterface> list;
  ifaddrs* head = nullptr;
  // On failure the list is empty, so FillNetworkIdentity then finds no card and leaves the texts
  // empty.
  if (getifaddrs(&head) != 0) return list;
  for (const ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    if (a->ifa_name == nullptr) continue;
    NetworkInterface& entry = EntryFor(list, a->ifa_name);
    // Every address entry of an interface carries its flags, so the flags are OR'ed: one entry
    // that reports up or loopback is enough.
    entry.up = entry.up || (a->ifa_flags & IFF_UP) != 0;
    entry.loopback = entry.loopback || (a->ifa_flags & IFF_LOOPBACK) != 0;
    if (a->ifa_addr == nullptr) continue;
    // Packet entries carry the link-layer address; only 6-byte addresses are taken as MACs.
    if (a->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      if (link->sll_halen == 6) {
        std::memcpy(entry.mac.data(), link->sll_addr, 6);
        entry.hasMac = true;
      }
    } else if (a->ifa_addr->sa_family == AF_INET && entry.ipv4.empty()) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) entry.ipv4 = text;
    }
  }
  // The names and addresses were already copied into std::string, so the entries outlive the freed
  // list.
  freeifaddrs(head);
  return list;
}

int FillNetworkIdentity(const std::vector<NetworkInterface>& interfaces, app_run_setting_s& run) {
  std::vector<const NetworkInterface*> cards;
  for (const NetworkInterface& entry : interfaces)
    if (IsCard(entry)) cards.push_back(&entry);
  // A working card first: it is the one the web server sees the PC by.
  auto rank = [](const NetworkInterface* e) { return (e->up ? 0 : 2) + (e->ipv4.empty() ? 1 : 0); };
  // An interface that is up with an address ranks 0, up without one 1, down with one 2 and down
  // without 3. stable_sort keeps the system's order among equal ranks, so of two working cards the
  // first one listed wins.
  std::stable_sort(cards.begin(), cards.end(),
                   [&](const NetworkInterface* a, const NetworkInterface* b) {
                     return rank(a) < rank(b);
                   });

  // With a single card nMacId2 is 0; with no card both numbers are 0 and szMac stays empty.
  run.nMacId = cards.size() > 0 ? MacNumber(cards[0]->mac) : 0;
  run.nMacId2 = cards.size() > 1 ? MacNumber(cards[1]->mac) : 0;
  run.szMac[0] = '\0';
  if (!cards.empty()) {
    const auto& m = cards[0]->mac;
    std::snprintf(run.szMac, sizeof run.szMac, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2],
                  m[3], m[4], m[5]);
  }

  // The first card that is up with an address supplies the IP. After the sort that is cards[0]
  // whenever such a card exists.
  std::string ip;
  for (const NetworkInterface* card : cards)
    if (card->up && !card->ipv4.empty()) {
      ip = card->ipv4;
      break;
    }
  // With no such card, the first loopback interface that has an address supplies the IP.
  if (ip.empty())
    for (const NetworkInterface& entry : interfaces)
      if (entry.loopback && !entry.ipv4.empty()) {
        ip = entry.ipv4;
        break;
      }
  CopyText(run.szIp, ip);
  CopyText(run.szLocalIp, ip);
  // Answers the count of all cards, which may be more than the two that were recorded.
  return static_cast<int>(cards.size());
}

}  // namespace orv::support

int GfxGetMacAddressListOnPC(app_run_setting_s& run) {
  return orv::support::FillNetworkIdentity(orv::support::ReadNetworkInterfaces(), run);
}

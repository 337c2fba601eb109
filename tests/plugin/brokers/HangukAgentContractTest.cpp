// The agent contract, run against the Korea Investment agent and its broker peer.

#include <memory>

#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "tests/peers/HangukBrokerPeer.h"
#include "tests/plugin/brokers/AgentContract.h"
#include "tests/plugin/brokers/DbFormatContractPeer.h"

namespace orv::test {
namespace {

class HangukContractPeer : public DbFormatContractPeer<HangukBrokerPeer> {
 public:
  using DbFormatContractPeer::DbFormatContractPeer;

  // Refuses the token with the wrong-key code "EGW00103" and returns 100103, the number the agent
  // maps that gateway code to, as "EGW00123" maps to 100123.
  int RefuseLogin() {
    RefuseToken("EGW00103", "refused by the contract test");
    return 100103;
  }
  // Each code becomes one row whose standard code is "KR7" plus the code and whose name is the
  // code itself; the result is the page count, so {{"005930"}, {"000660"}} gives 2.
  int SetListPages(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::vector<HangukListRow>> rows;
    for (const auto& page : pages) {
      rows.emplace_back();
      for (const std::string& code : page) rows.back().push_back({code, "KR7" + code, "1", code});
    }
    HangukBrokerPeer::SetListPages(kStockListPath, rows);
    return static_cast<int>(pages.size());
  }
  int RefuseOrders() { return RefuseOrdersWith("EGW"); }
};

struct HangukAgentTraits {
  using Peer = HangukContractPeer;
  static std::unique_ptr<CStockAgentBase> MakeAgent() {
    return std::make_unique<CHangukSecuAgent>(kMarketDomestic, L"contract", '1', kHangukBrokerId,
                                              1, 1, 1500.0, 40);
  }
  static std::unique_ptr<Peer> MakePeer(const TestCa& ca) { return std::make_unique<Peer>(ca); }
  // The downcast holds only because MakeAgent builds a CHangukSecuAgent.
  static void SetTimeout(CStockAgentBase& agent, int ms) {
    static_cast<CHangukSecuAgent&>(agent).SetRequestTimeout(ms);
  }
  static uint8_t Market() { return kMarketDomestic; }
  static char ListLetter() { return '1'; }
  // Market() is domestic, so held codes take the domestic form.
  static std::wstring HeldCode(const std::string& peerCode) { return DomesticHeldCode(peerCode); }
};

}  // namespace

// Runs every test of the typed AgentContractTest suite with these traits, under the prefix
// "Hanguk".
INSTANTIATE_TYPED_TEST_SUITE_P(Hanguk, AgentContractTest, HangukAgentTraits);

}  // namespace orv::test

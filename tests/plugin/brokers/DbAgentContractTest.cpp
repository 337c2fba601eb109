// The agent contract, run against the DB agent and the DB broker peer.

#include <memory>

#include "plugin/brokers/db/DbSecuAgent.h"
#include "tests/peers/DbBrokerPeer.h"
#include "tests/plugin/brokers/AgentContract.h"
#include "tests/plugin/brokers/DbFormatContractPeer.h"

namespace orv::test {
namespace {

// The DB peer seen through the contract's peer members.
class DbContractPeer : public DbFormatContractPeer<DbBrokerPeer> {
 public:
  using DbFormatContractPeer::DbFormatContractPeer;

  // Makes the peer refuse the token with code "IGW00123" and returns 100123, the number the agent
  // is expected to report for it, just as IGW00201 comes back as 100201 in the price tests.
  int RefuseLogin() {
    RefuseToken("IGW00123", "refused by the contract test");
    return 100123;
  }
  // Each code becomes one row with "KR7" plus the code as standard code, kind "1" and the code as
  // its name. Each inner vector is one reply page, and the page count is returned.
  int SetListPages(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::vector<DbTickerRow>> rows;
    for (const auto& page : pages) {
      rows.emplace_back();
      for (const std::string& code : page) rows.back().push_back({code, "KR7" + code, "1", code});
    }
    SetTickerPages(kDomesticTickerPath, rows);
    return static_cast<int>(pages.size());
  }
  int RefuseOrders() { return RefuseOrdersWith("IGW"); }
};

struct DbAgentTraits {
  using Peer = DbContractPeer;
  // Builds the agent with the same arguments as DbAgentFixture but under the name "contract".
  static std::unique_ptr<CStockAgentBase> MakeAgent() {
    return std::make_unique<CDbSecuAgent>(kMarketDomestic, L"contract", '1', kDbBrokerId, 1, 1,
                                          1500.0, 40);
  }
  static std::unique_ptr<Peer> MakePeer(const TestCa& ca) { return std::make_unique<Peer>(ca); }
  // The downcast holds because MakeAgent only ever builds a CDbSecuAgent.
  static void SetTimeout(CStockAgentBase& agent, int ms) {
    static_cast<CDbSecuAgent&>(agent).SetRequestTimeout(ms);
  }
  static uint8_t Market() { return kMarketDomestic; }
  static char ListLetter() { return '1'; }
  static std::wstring HeldCode(const std::string& peerCode) { return DomesticHeldCode(peerCode); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Db, AgentContractTest, DbAgentTraits);

}  // namespace orv::test

// The agent contract, run against the LS agent and the LS broker peer.

#include <memory>

#include "plugin/brokers/ls/LsSecuAgent.h"
#include "tests/peers/LsBrokerPeer.h"
#include "tests/plugin/brokers/AgentContract.h"

namespace orv::test {
namespace {

// The LS peer seen through the contract's peer members.
class LsContractPeer : public LsBrokerPeer {
 public:
  using LsBrokerPeer::LsBrokerPeer;

  // This re-exposes the base class's Start under the name the contract calls.
  bool Start() { return LsBrokerPeer::Start(); }
  // Refuses the token with "IGW00123" and returns 100123, the code the contract expects the agent
  // to report for that refusal.
  int RefuseLogin() {
    RefuseToken("IGW00123", "refused by the contract test");
    return 100123;
  }
  // One amount goes into every deposit field except the third, which is 0.
  void SetDepositAmount(double amount) { SetDeposit(amount, amount, 0, amount); }
  void SetHoldings(const std::vector<ContractHolding>& holdings) {
    std::vector<LsHolding> rows;
    // Each contract holding becomes a peer row that uses its code as the name, with 0 in the last
    // field.
    for (const ContractHolding& h : holdings)
      rows.push_back({h.code, h.code, h.quantity, h.avgPrice, h.nowPrice, 0});
    SetDomesticHoldings(rows);
  }
  // A 30-second delay on the account path lets the contract's shorter request timeout fire first.
  void NeverAnswerBalance() { SetDelay(kAccountPath, std::chrono::seconds(30)); }
  int SetListPages(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::vector<LsListRow>> rows;
    for (const auto& page : pages) {
      rows.emplace_back();
      // Each code becomes a list row named after itself, with "1" in the third field.
      for (const std::string& code : page) rows.back().push_back({code, code, "1"});
    }
    LsBrokerPeer::SetListPages(kDomesticListPath, rows);
    // Returns the page count, for the contract to compare.
    return static_cast<int>(pages.size());
  }
  void AnswerPrices(const PeerReply& reply) { Http().On("POST", kDomesticPricePath, reply); }
  void SetQuotes(const std::vector<ContractQuote>& quotes) {
    std::vector<LsQuote> ls;
    for (const ContractQuote& q : quotes) ls.push_back({q.code, q.price});
    LsBrokerPeer::SetQuotes(ls);
  }
  int RefuseOrders() {
    // Like RefuseLogin, this returns the agent-side code, 100510, for the refusal code "IGW00510".
    SetRawReply(kDomesticOrderPath, "{\"rsp_cd\":\"IGW00510\",\"rsp_msg\":\"주문 불가\"}");
    return 100510;
  }
  void AnswerOrdersWithErrorPage() {
    // An HTML error page with status 503, not JSON.
    SetRawReply(kDomesticOrderPath, "<html><body>503</body></html>", 503, "text/html");
  }
  size_t OrderRequests() const { return RequestsTo(kDomesticOrderPath).size(); }
  ContractOrder LastOrder() const {
    const auto sent = RequestsTo(kDomesticOrderPath);
    // Returns an empty ContractOrder when no order reached the peer; otherwise the last order
    // body, parsed.
    return sent.empty() ? ContractOrder() : PriceCodeOrder(sent.back().body);
  }
};

struct LsAgentTraits {
  using Peer = LsContractPeer;
  static std::unique_ptr<CStockAgentBase> MakeAgent() {
    // A domestic agent named "contract" on the LS broker id.
    return std::make_unique<CLsSecuAgent>(kMarketDomestic, L"contract", '1', kLsBrokerId, 1, 1,
                                          1500.0, 40);
  }
  static std::unique_ptr<Peer> MakePeer(const TestCa& ca) { return std::make_unique<Peer>(ca); }
  static void SetTimeout(CStockAgentBase& agent, int ms) {
    // SetRequestTimeout exists only on CLsSecuAgent, so the base reference that MakeAgent produced
    // is cast back.
    static_cast<CLsSecuAgent&>(agent).SetRequestTimeout(ms);
  }
  static uint8_t Market() { return kMarketDomestic; }
  static char ListLetter() { return '1'; }
  // Strips a leading 'A' from a peer code, so "A005930" becomes L"005930". A code without one, or
  // an empty code, passes through unchanged.
  static std::wstring HeldCode(const std::string& peerCode) {
    const std::string code =
        !peerCode.empty() && peerCode[0] == 'A' ? peerCode.substr(1) : peerCode;
    return std::wstring(code.begin(), code.end());
  }
};

}  // namespace

// Runs every AgentContractTest case with these traits, under the prefix "Ls".
INSTANTIATE_TYPED_TEST_SUITE_P(Ls, AgentContractTest, LsAgentTraits);

}  // namespace orv::test

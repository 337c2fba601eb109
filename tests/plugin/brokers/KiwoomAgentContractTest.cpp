// The agent contract, run against the Kiwoom agent and the Kiwoom broker peer.

#include <memory>

#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "tests/peers/KiwoomBrokerPeer.h"
#include "tests/plugin/brokers/AgentContract.h"

namespace orv::test {
namespace {

// The Kiwoom peer seen through the contract's peer members.
class KiwoomContractPeer : public KiwoomBrokerPeer {
 public:
  using KiwoomBrokerPeer::KiwoomBrokerPeer;

  // Makes the peer refuse the token request with code 8001 and returns that same code, so the
  // caller can compare it with the code the agent reports for the failed login.
  int RefuseLogin() {
    RefuseToken(8001, "[8001:App Key와 Secret Key 검증에 실패했습니다]");
    return 8001;
  }
  // The amount goes into the first, second and fourth deposit figures, and the third is zero.
  void SetDepositAmount(double amount) { SetDeposit({amount, amount, 0, amount}); }
  // Each contract holding becomes one peer row, with the code also used as the name. All rows go
  // into a single balance page.
  void SetHoldings(const std::vector<ContractHolding>& holdings) {
    std::vector<KiwoomHolding> rows;
    for (const ContractHolding& h : holdings) {
      KiwoomHolding row;
      row.code = h.code;
      row.name = h.code;
      row.quantity = h.quantity;
      row.avgPrice = h.avgPrice;
      row.nowPrice = h.nowPrice;
      rows.push_back(row);
    }
    SetBalancePages({rows});
  }
  // Replies to kt00018 wait 30 seconds, so any request timeout shorter than that expires before a
  // balance arrives.
  void NeverAnswerBalance() { SetDelay("kt00018", std::chrono::seconds(30)); }
  // Each page of codes becomes a page of list rows that use the code as the name, with "0" and
  // 1000 as the other values. The method returns the page count; for example, two pages of codes
  // return 2.
  int SetListPages(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::vector<KiwoomListRow>> rows;
    for (const auto& page : pages) {
      rows.emplace_back();
      for (const std::string& code : page) rows.back().push_back({code, code, "0", 1000});
    }
    KiwoomBrokerPeer::SetListPages(rows);
    return static_cast<int>(pages.size());
  }
  // Every POST to the stock-info path gets this reply.
  void AnswerPrices(const PeerReply& reply) { Http().On("POST", kStockInfoPath, reply); }
  void SetQuotes(const std::vector<ContractQuote>& quotes) {
    std::vector<KiwoomQuote> kiwoom;
    for (const ContractQuote& q : quotes) {
      KiwoomQuote quote;
      quote.code = q.code;
      quote.name = q.code;
      quote.price = q.price;
      kiwoom.push_back(quote);
    }
    KiwoomBrokerPeer::SetQuotes(kiwoom);
  }
  // Order requests under kt10000 get a raw reply with return code 20, and the method returns 20.
  // The order tests show that a broker code like this becomes the agent's result.
  int RefuseOrders() {
    SetRawReply("kt10000", "{\"return_code\":20,\"return_msg\":\"[2000](RC4007:주문가능금액이 부족합니다)\"}");
    return 20;
  }
  // A 503 HTML page is not JSON, so it carries no broker code and no order number.
  void AnswerOrdersWithErrorPage() {
    SetRawReply("kt10000", "<html><body>503 Service Unavailable</body></html>", 503, "text/html");
  }
  size_t OrderRequests() const { return static_cast<size_t>(OrdersReceived()); }
  // "trde_tp" 0 is a limit order at "ord_uv", 3 one at the market.
  ContractOrder LastOrder() const {
    // Keeps the last recorded request on the cash-order path. With none, a default ContractOrder
    // is returned.
    const RecordedRequest* last = nullptr;
    const auto requests = Requests();
    for (const RecordedRequest& r : requests)
      if (r.path == kCashOrderPath) last = &r;
    ContractOrder order;
    if (!last) return order;
    std::string type;
    OrderBodyMember(last->body, "trde_tp", &type);
    // Only "0" counts as a limit order, so "3" and any other value read as not limit.
    order.limit = type == "0";
    order.price = OrderBodyMember(last->body, "ord_uv");
    order.quantity = OrderBodyMember(last->body, "ord_qty");
    return order;
  }
};

// Tells the typed contract suite how to build this agent and peer and how to set the agent's
// timeout, market, list letter and held-code form.
struct KiwoomAgentTraits {
  using Peer = KiwoomContractPeer;
  static std::unique_ptr<CStockAgentBase> MakeAgent() {
    return std::make_unique<CKiwoomSecuAgent>(kMarketDomestic, L"contract", '1', kKiwoomBrokerId,
                                              1, 1, 1500.0, 40);
  }
  static std::unique_ptr<Peer> MakePeer(const TestCa& ca) { return std::make_unique<Peer>(ca); }
  // The downcast holds only for agents built by MakeAgent.
  static void SetTimeout(CStockAgentBase& agent, int ms) {
    static_cast<CKiwoomSecuAgent&>(agent).SetRequestTimeout(ms);
  }
  static uint8_t Market() { return kMarketDomestic; }
  static char ListLetter() { return '1'; }
  static std::wstring HeldCode(const std::string& peerCode) { return DomesticHeldCode(peerCode); }
};

}  // namespace

// Runs every test of the contract suite with these traits under the prefix Kiwoom.
INSTANTIATE_TYPED_TEST_SUITE_P(Kiwoom, AgentContractTest, KiwoomAgentTraits);

}  // namespace orv::test

#pragma once
// A DB broker peer whose accounts trade as the broker's do, for tests that run a whole trading
// day against it: accounts known by the key pairs the broker issued for them (several per
// account), a token per log-in that the broker may refuse or let expire, each account's domestic
// and overseas holdings, and sales that wait at the broker until it executes them (at once, some
// seconds later, never) or the user withdraws them. The domestic balance lists the sellable
// shares (held less what open sales hold), the overseas balance the held shares. A sale of more
// shares than are free is refused ("02110"). Quotes, stock lists and the deposit are the DB
// broker peer's. Everything the peer was sent that touches an account is recorded.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/DbBrokerPeer.h"

namespace orv::test {

class TradingDbBrokerPeer : public DbBrokerPeer {
 public:
  explicit TradingDbBrokerPeer(const TestCa& ca);

  // Forgets every account, order, listing, fault and request received; `nowMs` tells the time
  // sales are due by.
  void ResetBook(std::function<int64_t()> nowMs);
  // An account `name` whose key pairs (key, secret) each get a token of their own.
  void OpenAccount(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keyPairs);
  void SetHolding(const std::string& account, const std::string& code, bool overseas,
                  double quantity, double average);

  // How the broker executes a sale it accepts at the market (or at a limit not above the quote;
  // one above it rests until the test executes it or the user withdraws it).
  enum class Execution { kAtOnce, kAfter, kNever };
  void SetExecution(Execution execution, std::chrono::milliseconds after = {});
  // Every sale waiting at the broker that will not execute on its own (resting limits, sales the
  // broker never executes) is executed now / withdrawn by the user.
  void ExecuteWaitingSales();
  void WithdrawWaitingSales();

  // The next balance read of `account` (either market) fails: an error page, or a reply cut
  // short (a transfer that ends without an answer, as a time-out does).
  enum class ReadFault { kErrorPage, kCut };
  void FailNextRead(const std::string& account, ReadFault fault);
  // The next token request with any of the account's key pairs is refused.
  void RefuseNextToken(const std::string& account);
  // Every token issued to the account so far stops being accepted (the broker ended their
  // session before their time).
  void ExpireTokens(const std::string& account);

  // One order the peer received.
  enum class OrderResult { kAccepted, kRefusedShares, kRefusedToken };
  struct Order {
    int number = 0;       // 1, 2, ... in the order received
    std::string account;  // empty when its token was not accepted
    std::string code;
    bool overseas = false;
    bool sale = true;
    double quantity = 0;
    bool limit = false;
    double price = 0;
    int64_t atMs = 0;
    OrderResult result = OrderResult::kAccepted;
    // What the broker did with an accepted sale: still open, executed, or withdrawn.
    bool open = false;
    bool waits = false;  // it will not execute on its own (a resting limit, a broker that never
                         // executes)
    bool executed = false;
    bool withdrawn = false;
  };
  std::vector<Order> Orders() const;

  // The shares the account holds at the broker, and those no open sale holds.
  double Held(const std::string& account, const std::string& code) const;
  double Free(const std::string& account, const std::string& code) const;
  // Shares of open sales that will not execute on their own.
  double Waiting(const std::string& account, const std::string& code) const;
  // What the account's last balance reply of the market listed for `code` (0 when not listed),
  // and how many balance replies of that market were sent whole for the account so far.
  struct Listing {
    double quantity = 0;
    int reads = 0;
    int64_t atMs = 0;
    // The shares the account held at the broker when it was listed (open sales' shares too).
    double held = 0;
  };
  Listing LastListing(const std::string& account, const std::string& code, bool overseas) const;
  // The account whose keys these are (empty when none).
  std::string AccountOfKey(const std::string& key) const;
  // Token requests refused so far for the account, and tokens issued to it.
  int TokensRefused(const std::string& account) const;
  int TokensIssued(const std::string& account) const;

 protected:
  bool AnswerFirst(const std::string& path, const RecordedRequest& request,
                   PeerReply* reply) override;
  bool TokenAccepted(const std::string& authorization) const override;

 private:
  struct Holding {
    double quantity = 0;
    double average = 0;
    bool overseas = false;
  };
  struct Book {
    std::vector<std::pair<std::string, std::string>> keyPairs;
    std::map<std::string, Holding> holdings;
    bool refuseNextToken = false;
    int tokensRefused = 0;
    int tokensIssued = 0;
    bool failNextRead = false;
    ReadFault readFault = ReadFault::kErrorPage;
    // (code, overseas) -> the last listing sent whole.
    std::map<std::pair<std::string, bool>, Listing> listed;
    int reads[2] = {0, 0};
  };
  struct Token {
    std::string account;
    bool live = true;
  };
  struct OpenSale {
    int order = 0;
    std::string account;
    std::string code;
    double quantity = 0;
    int64_t dueMs = 0;  // INT64_MAX: never on its own
  };
  // The caller of each member below holds mutex_.
  void ExecuteDue();
  void Execute(const OpenSale& sale);
  double OpenQuantity(const std::string& account, const std::string& code) const;
  const std::string* AccountOfAuthorization(const std::string& authorization) const;
  PeerReply IssueToken(const RecordedRequest& request);
  PeerReply BalanceReply(const std::string& account, bool overseas);
  PeerReply SaleReply(const std::string& path, const RecordedRequest& request);

  std::function<int64_t()> now_;
  std::map<std::string, Book> books_;
  std::map<std::string, Token> tokens_;
  int issued_ = 0;
  Execution execution_ = Execution::kAtOnce;
  std::chrono::milliseconds after_{0};
  std::vector<Order> orders_;
  std::vector<OpenSale> open_;
};

}  // namespace orv::test

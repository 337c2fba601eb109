// Credit orders and the holdings they are for, against the loopback DB broker, as the engine's
// own steps make them (the balance read, the sell pass, the order worker's step): every credit
// sale, whoever places it, names the same loan kind and the loan of its holding, a credit buy
// names no loan; the user's sale holds the holding of its own loan, also an overseas holding a
// domestic log-in reads, and the order table's row carries that holding's average price.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "shared/LoginInfo.h"
#include "tests/plugin/engine/BrokerPeerSetup.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace {

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;

constexpr int kFirstLoan = 20240105;
constexpr int kSecondLoan = 20240301;

DbHoldingRow Row(const char* code, double qty, double avg, double now, int loanDate = 0) {
  DbHoldingRow row;
  row.code = code;
  row.name = "종목";
  row.balanceQty = qty;
  row.ableQty = qty;
  row.avgPrice = avg;
  row.nowPrice = now;
  row.loanDate = loanDate;
  return row;
}

// A text field of a JSON order body ("" when it is missing).
std::string Field(const std::string& body, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return "";
  const size_t end = body.find('"', at + key.size());
  return body.substr(at + key.size(), end - at - key.size());
}

class CreditSale : public ::testing::Test {
 protected:
  CreditSale() : clock_(1000000), scoped_(clock_), engine_(&window_) {
    login_.nUserIdx = 7;
    std::wcscpy(login_.szUserId, L"tester");
    engine_.Clock().PublishLogin(&login_);
    engine_.CreateEvents();
    curl_ = curl_easy_init();
  }
  ~CreditSale() override { curl_easy_cleanup(curl_); }

  void SetUp() override {
    ASSERT_TRUE(setup_.Ready());
    setup_.Prepare(engine_);
    engine_.Logs().SetLogFolder(setup_.folder.WidePath() + L"data/");
    setup_.peer.AcceptCredentials("key", "secret");
    agent_ = setup_.LoginAgent(engine_);
    ASSERT_NE(agent_, nullptr);
    engine_.Options().sell_fee_domestic = engine_.Options().buy_fee_domestic = 0;
    engine_.Options().sell_fee_overseas = engine_.Options().buy_fee_overseas = 0;
    engine_.Options().tax_rate = 0;
    SetDomesticBalance();
    setup_.peer.SetOverseasBalance({}, {Row("AAPL", 5, 250, 200)});
    uint32_t total = 0;
    engine_.QueryAccountsAndBalances(curl_, 1, &total, 0);
    ASSERT_EQ(engine_.OrderDesk().OpenDataDb(setup_.folder.Path() + "data.db"), 1);
    account_ = agent_->m_accountRecord.label;
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    engine_.Accounts()[account_] = &agent_->m_accountRecord;
  }

  // Two loans of the same stock in the account, and its cash holding; `secondLoanSold` of the
  // second loan's 6 shares sold.
  void SetDomesticBalance(double secondLoanSold = 0) {
    std::vector<orv::test::DbHoldingRow> rows{Row("A005930", 10, 10000, 9000),
                                              Row("A005930", 4, 11000, 9000, kFirstLoan)};
    if (secondLoanSold < 6)
      rows.push_back(Row("A005930", 6 - secondLoanSold, 12000, 9000, kSecondLoan));
    setup_.peer.SetDomesticBalance({}, rows);
  }
  StockTrade_s* Holding(uint8_t market, const wchar_t* code, int loanDate) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    for (const auto& entry : engine_.Stocks().Holdings()) {
      StockTrade_s* h = entry.first;
      if (h->stock && h->stock->market == market && std::wcscmp(h->code, code) == 0 &&
          h->loan_date == loanDate)
        return h;
    }
    return nullptr;
  }
  // A sale of the holding's shares is on record: an open order, or a sale placed by hand.
  bool Held(const StockTrade_s* h) {
    orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
    const std::string key = COrderDesk::OpenOrderKey(*h);
    return engine_.Orders().HasOpen(key) || engine_.Orders().FindHandSale(key);
  }
  UserOrder_s UserOrder(int side, int credit, int loanDate, bool splitPart) {
    UserOrder_s order;
    order.market = 1;
    order.account = account_;
    order.code = L"005930";
    order.side = side;
    order.credit = credit;
    order.quantity = 1;
    order.loanDate = loanDate;
    order.splitPart = splitPart;
    return order;
  }
  std::string LastOrderBody(const char* path) {
    const auto requests = setup_.peer.RequestsTo(path);
    return requests.empty() ? std::string() : requests.back().body;
  }

  orv::win::FakeClock clock_;
  orv::win::ScopedClock scoped_;
  orv::test::BrokerPeerSetup setup_;
  FakeEngineWindow window_;
  CPelomarEngine engine_;
  login_info_s login_;
  CURL* curl_ = nullptr;
  CStockAgentBase* agent_ = nullptr;
  std::wstring account_;
};

// The sell pass's sale and the forms' (the first part and a later part of a split) repay the
// loan alike: the same loan kind, the holding's loan date. A credit buy opens a loan and names
// none, whatever date the form still shows.
TEST_F(CreditSale, EveryPathSendsTheSameLoanKindAndACreditBuyNamesNoLoan) {
  struct Case {
    const char* name;
    bool sellPass;
    int side;
    bool splitPart;
    const char* code;  // MgntrnCode
    const char* loan;  // LoanDt
  };
  const Case cases[] = {
      {"the sell pass's sale", true, 2, false, "103", "20240301"},
      {"the form's sale", false, 2, false, "103", "20240301"},
      {"a later part of the form's sale", false, 2, true, "103", "20240301"},
      {"the form's buy", false, 1, false, "003", "00000000"},
      {"a later part of the form's buy", false, 1, true, "003", "00000000"},
  };
  StockTrade_s* loan = Holding(kMarketDomestic, L"005930", kSecondLoan);
  ASSERT_NE(loan, nullptr);
  COrderSender sender(engine_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = setup_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).size();
    if (c.sellPass) {
      {
        orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
        // The sell pass sells only a holding whose automatic trading is on.
        loan->auto_trade = 1;
        loan->order_kind = 2;
        loan->order_condition = loan->loan_date_text;
        engine_.OrderQueue().emplace(loan, kQueuedOrder);
      }
      EXPECT_EQ(engine_.RunSellPass(curl_), 1);
    } else {
      sender.Place(curl_, UserOrder(c.side, 2, kSecondLoan, c.splitPart));
    }
    ASSERT_EQ(setup_.peer.RequestsTo(DbBrokerPeer::kDomesticOrderPath).size(), before + 1);
    const std::string body = LastOrderBody(DbBrokerPeer::kDomesticOrderPath);
    EXPECT_EQ(Field(body, "MgntrnCode"), c.code) << body;
    EXPECT_EQ(Field(body, "LoanDt"), c.loan) << body;
    // Each sale holds its holding until a balance read settles it: a read a settle time later
    // lists the loan without the sold shares. The next case starts anew, with the account as it
    // was.
    double sold = 0;
    const std::string key = COrderDesk::OpenOrderKey(*loan);
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      if (const OpenOrder_s* open = engine_.Orders().FindOpen(key)) sold = open->quantity;
      if (const OpenOrder_s* hand = engine_.Orders().FindHandSale(key)) sold = hand->quantity;
    }
    clock_.Advance(static_cast<DWORD>(COrderDesk::kOrderSettleMs) + 1000);
    int changes = 0;
    for (const double secondLoanSold : {sold, 0.0}) {
      SetDomesticBalance(secondLoanSold);
      engine_.AccountStep(curl_, 0, &changes);
    }
    {
      orv::win::CSingleLock lock(&engine_.ViewLock(), TRUE);
      ASSERT_FALSE(engine_.Orders().HasOpen(key));
      ASSERT_FALSE(engine_.Orders().FindHandSale(key));
    }
    loan = Holding(kMarketDomestic, L"005930", kSecondLoan);
    ASSERT_NE(loan, nullptr);
  }
}

// The user's credit sale of the second loan holds that loan's holding while the balance has
// not shown it, never the first loan's or the cash holding.
TEST_F(CreditSale, AUsersCreditSaleHoldsTheHoldingOfItsOwnLoan) {
  StockTrade_s* cash = Holding(kMarketDomestic, L"005930", 0);
  StockTrade_s* first = Holding(kMarketDomestic, L"005930", kFirstLoan);
  StockTrade_s* second = Holding(kMarketDomestic, L"005930", kSecondLoan);
  ASSERT_TRUE(cash && first && second);
  COrderSender sender(engine_);
  const UserOrderReply_s reply = sender.Place(curl_, UserOrder(2, 2, kSecondLoan, false));
  ASSERT_EQ(reply.outcome, OrderOutcome::kPlaced);
  EXPECT_TRUE(Held(second));
  EXPECT_FALSE(Held(first)) << "another loan's holding was held";
  EXPECT_FALSE(Held(cash));
}

// A domestic log-in reads the account's overseas holdings into its agent's second record: the
// user's sale of one finds it, holds it until the balance shows the sale, and its order-table
// row carries the holding's average price and the profit against it.
TEST_F(CreditSale, ASaleOfAnOverseasHoldingOfADomesticLogInFindsItsHolding) {
  StockTrade_s* apple = Holding(kMarketOverseas, L"AAPL", 0);
  ASSERT_NE(apple, nullptr);
  ASSERT_NE(apple->account, &agent_->m_accountRecord) << "read into the account map's record";
  UserOrder_s order = UserOrder(2, 1, 0, false);
  order.market = kMarketOverseas;
  order.code = L"AAPL";
  order.quantity = 2;
  COrderSender sender(engine_);
  ASSERT_EQ(sender.Place(curl_, order).outcome, OrderOutcome::kPlaced);
  EXPECT_FALSE(LastOrderBody(DbBrokerPeer::kOverseasOrderPath).empty());
  EXPECT_TRUE(Held(apple));
  std::vector<StockOrderRecord_s> rows;
  ASSERT_EQ(engine_.OrderDesk().ReadStockOrders(&rows), 1);
  EXPECT_DOUBLE_EQ(rows[0].buy_price, 250);
  EXPECT_DOUBLE_EQ(rows[0].sell_price, 200);
  EXPECT_DOUBLE_EQ(rows[0].profit_money, (200 - 250) * 2);
}

}  // namespace

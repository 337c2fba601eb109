// The order-entry dialog's order without its window: the form's checks, the amounts and
// questions, the split schedule and what each kind of reply does to it, and the cancel button.
#include "plugin/orders/OrderEntry.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace {

struct Sent {
  OrderSend_s order;
  std::function<void(const OrderReply_s&)> done;
};

class FakeDesk : public IOrderDesk {
 public:
  std::map<std::wstring, OrderStock_s> stocks;
  std::vector<std::wstring> accounts = {L"1234-5678-01"};
  bool simulation = false;
  double splitBuy = 0;
  double dollarRate = 1350;  // won per dollar; 0: not known
  double perOrderLimit = 0;  // won; 0: none
  std::deque<int> answers;  // box answers, kBoxAnswerYes when empty
  std::vector<std::pair<std::wstring, std::wstring>> boxes;  // caption, text
  std::vector<std::wstring> log;
  std::deque<Sent> sent;
  std::vector<OrderField> focus;
  std::wstring status;
  std::vector<std::wstring> statuses;  // every status shown, in order
  uint32_t statusBack = 0;
  bool handOver = true;
  // False: an order handed over waits in the order worker's queue (`waiting`, behind another
  // form's order) until TakeNext; true: the worker takes it at once, and it is at the broker.
  bool takenAtOnce = true;
  std::deque<Sent> waiting;
  int withdrawnSeen = 0;  // queued orders the worker found withdrawn (and never sent)
  // Runs while a box is open (the window's timer and the worker's replies go on meanwhile).
  std::function<void()> duringBox;

  OrderStock_s FindStock(int market, const std::wstring& text) override {
    for (auto& [code, stock] : stocks)
      if (stock.market == market && (code == text || stock.name.rfind(text, 0) == 0)) return stock;
    return {};
  }
  double StockPrice(int, const std::wstring& code) override {
    auto it = stocks.find(code);
    return it == stocks.end() ? 0 : it->second.price;
  }
  bool HasAccount(const std::wstring& label) override {
    for (auto& a : accounts)
      if (a == label) return true;
    return false;
  }
  bool SimulationRunning() override { return simulation; }
  void StopSimulation() override { simulation = false; }
  double SplitBuyAmountWon() override { return splitBuy; }
  double WonPerPriceUnit(int market, const std::wstring&) override {
    return market == 2 ? dollarRate : 1;
  }
  double PerOrderLimitWon() override { return perOrderLimit; }
  bool SendOrder(const OrderSend_s& order, std::function<void(const OrderReply_s&)> done) override {
    if (!handOver) return false;
    if (!takenAtOnce) {
      waiting.push_back({order, std::move(done)});
      return true;
    }
    if (order.stop) {
      EXPECT_TRUE(order.stop->Take());
    }
    sent.push_back({order, std::move(done)});
    return true;
  }
  // The order worker reaches the oldest queued order: it goes to the broker unless it was
  // withdrawn, in which case the worker answers it as not sent, withdrawn, as the real one does.
  void TakeNext() {
    Sent s = std::move(waiting.front());
    waiting.pop_front();
    if (!s.order.stop || s.order.stop->Take()) {
      sent.push_back(std::move(s));
      return;
    }
    ++withdrawnSeen;
    OrderReply_s notSent;
    notSent.kind = OrderReplyKind::kNotSent;
    s.done(notSent);
  }
  void AddLogLine(const std::wstring& line) override { log.push_back(line); }
  int Box(const std::wstring& text, const std::wstring& caption, unsigned) override {
    boxes.push_back({caption, text});
    if (duringBox) {
      auto during = std::move(duringBox);
      duringBox = nullptr;
      during();
    }
    if (answers.empty()) return kBoxAnswerYes;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void Focus(OrderField field) override { focus.push_back(field); }
  void ShowStatus(const std::wstring& text, uint32_t, uint32_t back) override {
    status = text;
    statuses.push_back(text);
    statusBack = back;
  }

  // Answers the oldest order that is out.
  OrderStock_s Reply(OrderReplyKind kind, double cut = 0, int result = 0) {
    Sent s = std::move(sent.front());
    sent.pop_front();
    OrderReply_s reply;
    reply.kind = kind;
    reply.result = result;
    reply.success = kind == OrderReplyKind::kPlaced;
    reply.cut = cut;
    s.done(reply);
    return {};
  }
};

double LeadingNumberOf(const wchar_t* text) {
  return static_cast<double>(COrderEntry::LeadingNumber(text));
}

OrderStock_s Stock(const wchar_t* code, const wchar_t* name, double price, uint8_t market = 1) {
  OrderStock_s s;
  s.found = true;
  s.market = market;
  s.code = code;
  s.name = name;
  s.price = price;
  return s;
}

class OrderEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk.stocks[L"005930"] = Stock(L"005930", L"삼성전자", 10000);
    desk.stocks[L"000660"] = Stock(L"000660", L"SK하이닉스", 100000);
  }
  OrderForm_s Form(const wchar_t* code, const wchar_t* qty, bool sell = false) {
    OrderForm_s f;
    f.account = L"1234-5678-01";
    f.code = code;
    f.quantity = qty;
    f.sell = sell;
    return f;
  }
  void Tick(int n) {
    for (int i = 0; i < n; ++i) entry.OnTimer();
  }
  FakeDesk desk;
  COrderEntry entry{desk};
};

TEST_F(OrderEntryTest, EachCheckRefusesWithItsMessageAndFocus) {
  struct Case {
    const char* name;
    OrderForm_s form;
    double stockPrice;
    const wchar_t* message;
    OrderField field;
  };
  auto form = [](const wchar_t* acc, const wchar_t* code, const wchar_t* price,
                 const wchar_t* qty, int type = 3) {
    OrderForm_s f;
    f.account = acc;
    f.code = code;
    f.price = price;
    f.quantity = qty;
    f.orderType = type;
    return f;
  };
  const Case cases[] = {
      {"two-character account", form(L"12", L"005930", L"", L"10"), 10000,
       L"계좌번호를 입력 해 주세요~!", OrderField::kAccount},
      {"account the view does not know", form(L"9999-0000", L"005930", L"", L"10"), 10000,
       L"계좌번호를 입력 해 주세요~!", OrderField::kAccount},
      {"empty code", form(L"1234-5678-01", L"  ", L"", L"10"), 10000,
       L"종목코드를 입력 해 주세요~!", OrderField::kCode},
      {"unknown code", form(L"1234-5678-01", L"999999", L"", L"10"), 10000,
       L"잘못된 종목코드 입니다~!", OrderField::kCode},
      {"no price anywhere", form(L"1234-5678-01", L"005930", L"", L"10"), 0,
       L"가격이 설정되어 있지 않습니다~!\n종목을 검색해 주시거나, 가격을 입력해 주세요",
       OrderField::kPrice},
      {"zero quantity", form(L"1234-5678-01", L"005930", L"", L"0"), 10000,
       L"주문수량을 0보다 큰 수로 입력 해 주세요~!", OrderField::kQuantity},
      {"letters for quantity", form(L"1234-5678-01", L"005930", L"", L"abc"), 10000,
       L"주문수량을 0보다 큰 수로 입력 해 주세요~!", OrderField::kQuantity},
      {"limit order below one won", form(L"1234-5678-01", L"005930", L"", L"5", 0), 0.5,
       L"주문가격을 0보다 큰 수로 입력 해 주세요~!", OrderField::kPrice},
      // A limit goes out only at a price the user typed, never at the current price.
      {"limit order with an empty price box", form(L"1234-5678-01", L"005930", L"", L"5", 0),
       10000, L"주문가격을 0보다 큰 수로 입력 해 주세요~!", OrderField::kPrice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.boxes.clear();
    desk.focus.clear();
    desk.stocks[L"005930"].price = c.stockPrice;
    EXPECT_FALSE(entry.PlaceOrder(c.form, 1, 0, true));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].first, L"ERROR");
    EXPECT_EQ(desk.boxes[0].second, c.message);
    ASSERT_EQ(desk.focus.size(), 1u);
    EXPECT_EQ(desk.focus[0], c.field);
    EXPECT_TRUE(desk.sent.empty());
    EXPECT_TRUE(desk.log.empty());
  }
}

// A limit goes out at the price typed, whatever the stock's current price; its question names
// that unit price and works the amounts out at it. A market order's question names none.
TEST_F(OrderEntryTest, ALimitGoesOutAtTheTypedPriceWhichItsQuestionNames) {
  desk.stocks[L"005930"].price = 70000;
  OrderForm_s limit = Form(L"005930", L"10");
  limit.orderType = 0;
  limit.price = L"66,000";
  ASSERT_TRUE(entry.PlaceOrder(limit, 1, 0, true));
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.priceType, 0);
  EXPECT_EQ(desk.sent[0].order.price, 66000);
  EXPECT_EQ(desk.sent[0].order.quantity, 10);
  EXPECT_EQ(desk.sent[0].order.amount, 660000);
  ASSERT_FALSE(desk.boxes.empty());
  EXPECT_EQ(desk.boxes[0].second,
            L"현금 매수 주문\n-----------------\n수량 : 10주\n전체 금액:660,000원\n"
            L"주문 단가(지정가) : 66,000원\n종목 : 삼성전자(005930)\n계좌 : 1234-5678-01\n"
            L"----------------------\n총 금액(660,000원)을 "
            L"한번(1회)에 매수 주문할까요?\n(주문금액이 크면, 체결가격에 차이가 많이 납니다.)"
            L"\n\n매수 주문 할까요?");

  // A split limit names it too, and every part goes out at it.
  desk.boxes.clear();
  desk.sent.clear();
  COrderEntry split(desk);
  split.SetSplitBase(20);  // 200,000 won a part
  ASSERT_TRUE(split.PlaceOrder(limit, 1, 5, true));
  ASSERT_FALSE(desk.boxes.empty());
  EXPECT_NE(desk.boxes[0].second.find(L"\n주문 단가(지정가) : 66,000원\n"), std::wstring::npos);
  desk.Reply(OrderReplyKind::kPlaced);
  for (int i = 0; i < 5; ++i) split.OnTimer();
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.price, 66000);
  EXPECT_EQ(desk.sent[0].order.priceType, 0);

  desk.boxes.clear();
  COrderEntry market(desk);
  ASSERT_TRUE(market.PlaceOrder(Form(L"005930", L"10"), 1, 0, true));
  ASSERT_FALSE(desk.boxes.empty());
  EXPECT_EQ(desk.boxes[0].second.find(L"지정가"), std::wstring::npos);
}

TEST_F(OrderEntryTest, QuantityTextsAndAStockFoundByName) {
  const std::pair<const wchar_t*, long long> texts[] = {
      {L"1,500", 1500}, {L"12.7", 12}, {L" 7 ", 7}, {L"abc", 0}, {L"", 0}};
  for (const auto& [text, value] : texts) EXPECT_EQ(COrderEntry::LeadingNumber(text), value);

  // "삼성" is no code, but starts the name of 005930: the order is for that stock.
  ASSERT_TRUE(entry.PlaceOrder(Form(L"삼성", L"12.7"), 1, 0, false));
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.code, L"005930");
  EXPECT_EQ(desk.sent[0].order.quantity, 12);
  EXPECT_EQ(desk.sent[0].order.price, 0) << "a market order sends no price";
  EXPECT_EQ(desk.sent[0].order.amount, 120000);
  // The next tick puts the stock's own code into the code box.
  entry.OnTimer();
  EXPECT_EQ(entry.CodeText(), L"005930");
}

TEST_F(OrderEntryTest, AllAtOnceIsRefusedFromTenMillionWon) {
  desk.stocks[L"005930"].price = 1;
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"10000000"), 1, 0, true));
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_TRUE(desk.log.empty()) << "a refused amount is not logged";
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].second,
            L"1회 매수 주문 금액 최대는 1000만원입니다.\n\n분할 매수 주문 부탁드립니다.");
  // Without confirmation nothing is shown either.
  desk.boxes.clear();
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"10000000"), 2, 0, false));
  EXPECT_TRUE(desk.boxes.empty());

  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"9999999"), 1, 0, false));
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.quantity, 9999999);
}

// The question names the stock the code box's text was found as (a name may match another
// stock than the user meant) and the account, before anything goes out; declined, nothing does.
TEST_F(OrderEntryTest, TheQuestionNamesTheStockFoundAndTheAccount) {
  desk.stocks[L"005935"] = Stock(L"005935", L"삼성전자우", 9000);
  desk.accounts.push_back(L"9876-5432-10");
  struct Case {
    const char* name;
    const wchar_t* typed;
    const wchar_t* account;
    int credit;
    const wchar_t* named;  // what the question says of the order
  };
  const Case cases[] = {
      {"code", L"005930", L"1234-5678-01", 1,
       L"전체 금액:10,000원\n종목 : 삼성전자(005930)\n계좌 : 1234-5678-01\n---"},
      {"name of another stock", L"삼성전자우", L"9876-5432-10", 1,
       L"전체 금액:9,000원\n종목 : 삼성전자우(005935)\n계좌 : 9876-5432-10\n---"},
      {"credit sale", L"SK하이", L"9876-5432-10", 2,
       L"전체 금액: 100,000원\n종목 : SK하이닉스(000660)\n계좌 : 9876-5432-10\n---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.boxes.clear();
    desk.answers = {7};  // "no"
    OrderForm_s form = Form(c.typed, L"1", true);
    form.account = c.account;
    EXPECT_FALSE(entry.PlaceOrder(form, c.credit, 0, true));
    ASSERT_FALSE(desk.boxes.empty());
    EXPECT_EQ(desk.boxes[0].first, L"QUESTION");
    EXPECT_NE(desk.boxes[0].second.find(c.named), std::wstring::npos) << desk.boxes[0].second;
    EXPECT_TRUE(desk.sent.empty());
  }
}

TEST_F(OrderEntryTest, ADeclinedQuestionOrTheSimulationSendsNothingAndLogsTheFailure) {
  desk.answers = {7};  // "no"
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"3"), 1, 0, true));
  ASSERT_EQ(desk.log.size(), 1u);
  EXPECT_EQ(desk.log[0], L"주문 결과[실패]:-998(0xFFFFFC1A) 삼성전자(005930) 3주 [ACC:1234-5678-01]\n");
  EXPECT_EQ(desk.boxes.back().first, L"ERROR");
  // The question names the whole order.
  EXPECT_EQ(desk.boxes[0].second,
            L"현금 매수 주문\n-----------------\n수량 : 3주\n전체 금액:30,000원\n"
            L"종목 : 삼성전자(005930)\n계좌 : 1234-5678-01\n"
            L"----------------------\n총 금액(30,000원)을 한번(1회)에 매수 주문할까요?\n"
            L"(주문금액이 크면, 체결가격에 차이가 많이 납니다.)\n\n매수 주문 할까요?");

  desk.simulation = true;
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"3"), 1, 0, false));
  EXPECT_EQ(desk.log.back(),
            L"주문 결과[실패]:-307(0xFFFFFECD) 삼성전자(005930) 3주 [ACC:1234-5678-01]\n");
  EXPECT_TRUE(desk.sent.empty());
}

TEST_F(OrderEntryTest, TheOutcomeDecidesTheResultLineAndTheQuantity) {
  struct Case {
    OrderReplyKind kind;
    const wchar_t* word;
    double quantityAfter;
    const wchar_t* box;
  };
  const Case cases[] = {
      {OrderReplyKind::kPlaced, L"성공", 0, L"INFORMATION"},
      {OrderReplyKind::kRefused, L"실패", 5, L"ERROR"},
      {OrderReplyKind::kNotSent, L"실패", 5, L"ERROR"},
      // The broker may have taken it: the line says so instead of calling it a failure.
      {OrderReplyKind::kUnknown, L"미확인", 5, L"ERROR"},
  };
  for (const Case& c : cases) {
    desk.log.clear();
    desk.boxes.clear();
    ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"5"), 1, 0, true));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_TRUE(desk.log.empty()) << "nothing is logged before the reply";
    desk.Reply(c.kind, 0, c.kind == OrderReplyKind::kPlaced ? 0 : 100);
    ASSERT_EQ(desk.log.size(), 1u);
    EXPECT_NE(desk.log[0].find(std::wstring(L"주문 결과[") + c.word + L"]"), std::wstring::npos)
        << desk.log[0];
    EXPECT_EQ(entry.OrderQuantity(), c.quantityAfter);
    EXPECT_EQ(desk.boxes.back().first, c.box);
  }
}

// An order at once that the broker refuses, or that reaches no broker, says why in the box of its
// result line, as a split part does: the broker's message, and that an order the broker asked
// for again was not sent again.
TEST_F(OrderEntryTest, AnOrderAtOnceThatWasNotPlacedSaysWhy) {
  struct Case {
    const char* name;
    OrderReplyKind kind;
    const wchar_t* message;
    bool retryAsked;
    const wchar_t* why;  // what the box adds after the line
  };
  const Case cases[] = {
      {"refused with the broker's message", OrderReplyKind::kRefused,
       L"주문가능금액을 초과하였습니다.", false, L"\n주문가능금액을 초과하였습니다."},
      {"refused with a send-again code", OrderReplyKind::kRefused, L"잠시 후 다시 주문하세요.",
       true,
       L"\n잠시 후 다시 주문하세요.\n증권사가 주문을 다시 요청했습니다. 주문은 다시 보내지 "
       L"않았습니다."},
      {"refused without a message", OrderReplyKind::kRefused, L"", false, L""},
      {"never reached a broker", OrderReplyKind::kNotSent, L"", false,
       L"\n주문이 증권사에 전송되지 않았습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.boxes.clear();
    desk.log.clear();
    desk.sent.clear();
    COrderEntry once(desk);
    ASSERT_TRUE(once.PlaceOrder(Form(L"005930", L"5"), 1, 0, true));
    ASSERT_EQ(desk.sent.size(), 1u);
    Sent out = std::move(desk.sent.front());
    desk.sent.pop_front();
    OrderReply_s reply;
    reply.kind = c.kind;
    reply.result = 8819;
    reply.message = c.message;
    reply.retryAsked = c.retryAsked;
    out.done(reply);
    const std::wstring line =
        L"주문 결과[실패]:8819(0x2273) 삼성전자(005930) 5주 [ACC:1234-5678-01]\n";
    ASSERT_EQ(desk.log.size(), 1u);
    EXPECT_EQ(desk.log[0], line) << "the log keeps its line";
    ASSERT_FALSE(desk.boxes.empty());
    EXPECT_EQ(desk.boxes.back().first, L"ERROR");
    EXPECT_EQ(desk.boxes.back().second, line + c.why);
    EXPECT_TRUE(desk.sent.empty()) << "nothing is sent again";
  }
}

TEST_F(OrderEntryTest, SplitBuyPlacesItsPartsOnTheCountdown) {
  desk.splitBuy = 300000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"100"), 1, 20, true));
  EXPECT_NE(desk.boxes[0].second.find(L"전체 100주 중, 30주를 먼저 주문\n     (나머지 70주는 20초후 자동 주문)"),
            std::wstring::npos)
      << desk.boxes[0].second;
  EXPECT_EQ(entry.PartsPlanned(), 4);
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_FALSE(desk.sent[0].order.splitPart);
  EXPECT_EQ(desk.sent[0].order.quantity, 30);
  desk.Reply(OrderReplyKind::kPlaced);
  std::vector<double> parts;
  for (int round = 0; round < 5 && entry.Countdown() > 0; ++round) {
    Tick(20);
    ASSERT_EQ(desk.sent.size(), 1u) << "one part per expiry";
    EXPECT_TRUE(desk.sent[0].order.splitPart);
    parts.push_back(desk.sent[0].order.quantity);
    desk.Reply(OrderReplyKind::kPlaced);
  }
  EXPECT_EQ(parts, (std::vector<double>{30, 30, 10}));
  EXPECT_EQ(entry.OrderQuantity(), 0);
  EXPECT_EQ(desk.status, L"4회 완료(005930)");

  // A following all-at-once buy of another stock places its whole quantity.
  ASSERT_TRUE(entry.PlaceOrder(Form(L"000660", L"7"), 1, 0, false));
  EXPECT_EQ(desk.sent.back().order.quantity, 7);
  EXPECT_EQ(entry.PartQuantity(), 0);
}

// Ten parts of 10 shares; each reply changes what is left as the table says. A part cut by
// the per-order limit keeps the cut shares; an unknown outcome stops the order.
TEST_F(OrderEntryTest, SplitScheduleWithLimitCutsAndAnUnknownPart) {
  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"100"), 1, 5, false));
  EXPECT_EQ(entry.PartsPlanned(), 10);
  struct Step {
    OrderReplyKind kind;
    double cut;
    double sentQty;     // the part that went out
    double orderAfter;  // the order quantity after the reply
  };
  const Step steps[] = {
      {OrderReplyKind::kPlaced, 0, 10, 90},   // the first part
      {OrderReplyKind::kPlaced, 4, 10, 84},   // the limit cut 4: 6 ordered
      {OrderReplyKind::kPlaced, 0, 10, 74},
      {OrderReplyKind::kUnknown, 0, 10, 74},  // may be executed: nothing more goes out
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Tick(5);
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, steps[i].sentQty);
    desk.Reply(steps[i].kind, steps[i].cut);
    EXPECT_EQ(entry.OrderQuantity(), steps[i].orderAfter);
    EXPECT_EQ(entry.RemainingQuantity(), steps[i].orderAfter);
  }
  EXPECT_EQ(entry.Countdown(), 0);
  Tick(30);
  EXPECT_TRUE(desk.sent.empty()) << "an unknown part is never followed by another";
}

TEST_F(OrderEntryTest, TheNextPartWaitsForTheAnswerToTheLastOne) {
  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
  Tick(10);  // the first part is still out
  EXPECT_EQ(desk.sent.size(), 1u);
  desk.Reply(OrderReplyKind::kPlaced);
  EXPECT_EQ(entry.Countdown(), 1);
  Tick(1);
  EXPECT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.quantity, 10);
}

TEST_F(OrderEntryTest, WholeSharesAndTheEndOfASplit) {
  // 7 shares of 300,000 won with a 50-만원 split base: one share per part (never a fraction),
  // and the split ends when no whole share is left.
  desk.stocks[L"005930"].price = 300000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"7", true), 1, 5, false));
  std::vector<double> parts{desk.sent[0].order.quantity};
  desk.Reply(OrderReplyKind::kPlaced);
  while (entry.Countdown() > 0) {
    Tick(5);
    ASSERT_EQ(desk.sent.size(), 1u);
    parts.push_back(desk.sent[0].order.quantity);
    desk.Reply(OrderReplyKind::kPlaced);
  }
  EXPECT_EQ(parts, std::vector<double>(7, 1));
  EXPECT_EQ(entry.PlaceNextSplitPart(0), -1);
}

TEST_F(OrderEntryTest, SplitSellByPercentageKeepsEachPartBetweenTheBounds) {
  entry.SetSplitBase(-10);
  desk.stocks[L"005930"].price = 1000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"1000", true), 1, 10, false));
  EXPECT_EQ(desk.sent[0].order.quantity, 100);
  desk.Reply(OrderReplyKind::kPlaced);
  Tick(10);
  EXPECT_EQ(desk.sent[0].order.quantity, 100);
  desk.Reply(OrderReplyKind::kPlaced);

  // 10 % of 1,000 shares at 200,000 won is 20,000,000: the part is held to 10,000,000 won.
  COrderEntry big(desk);
  big.SetSplitBase(-10);
  desk.stocks[L"005930"].price = 200000;
  ASSERT_TRUE(big.PlaceOrder(Form(L"005930", L"1000", true), 1, 10, false));
  EXPECT_EQ(desk.sent.back().order.quantity, 50);
}

TEST_F(OrderEntryTest, CancelStopsTheCountdownOrTheSimulation) {
  entry.OnCancel();
  EXPECT_EQ(desk.boxes.back().second,
            L"주문이 접수되어 있지 않거나, 이미 주문 완료되었습니다.\n취소할 주문이 없습니다.");
  desk.simulation = true;
  entry.OnCancel();
  EXPECT_FALSE(desk.simulation);
  EXPECT_EQ(desk.boxes.back().first, L"INFORMATION");

  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"50"), 1, 20, false));
  Tick(3);
  entry.OnCancel();
  EXPECT_EQ(desk.boxes.back().second,
            L"17초 후에, 종목(삼성전자/005930) 40주의 주문이 접수될 예정입니다.\n\n주문을 취소할까요?");
  EXPECT_EQ(entry.Countdown(), 0);
  // The first part was at the broker (its reply not in yet): it stays ordered, and the status
  // says so, as for a later part.
  EXPECT_EQ(desk.status, L"*취소됨* (1회째 주문은 이미 전송됨)");
  // The part that was out is answered afterwards: the order stays cancelled.
  desk.Reply(OrderReplyKind::kPlaced);
  EXPECT_EQ(entry.OrderQuantity(), 40);
  Tick(30);
  EXPECT_TRUE(desk.sent.empty());
}

// 주문 중지 while a later part is at the broker (its reply not in yet): the part is not
// withdrawn, the question and the status say so, and whatever its reply, no later part goes
// out. Declined, the split goes on.
TEST_F(OrderEntryTest, CancelWhileAPartIsAtTheBrokerStopsEveryLaterPart) {
  struct Case {
    const char* name;
    int answer;
    OrderReplyKind partReply;
    const wchar_t* statusAfter;  // once the part's reply is in
    double orderAfter;
    int partsAfter;  // parts sent after the one that was out
  };
  const Case cases[] = {
      {"stopped, the part placed", kBoxAnswerYes, OrderReplyKind::kPlaced,
       L"*취소됨* (2회째 주문은 이미 전송됨)", 10, 0},
      {"stopped, the part's outcome unknown", kBoxAnswerYes, OrderReplyKind::kUnknown,
       L"2회째 주문 결과 미확인(005930)", 20, 0},
      {"declined", 7, OrderReplyKind::kPlaced, L"5(10주 : 005930)", 10, 1},
  };
  desk.splitBuy = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.boxes.clear();
    COrderEntry split(desk);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
    desk.Reply(OrderReplyKind::kPlaced);
    for (int i = 0; i < 5; ++i) split.OnTimer();
    ASSERT_EQ(desk.sent.size(), 1u) << "the second part is out";
    ASSERT_EQ(split.Countdown(), 0);

    desk.answers = {c.answer};
    split.OnCancel();
    EXPECT_EQ(desk.boxes.back(),
              std::make_pair(std::wstring(L"QUESTION"),
                             std::wstring(L"2회째 주문(삼성전자/005930 10주)은 이미 증권사로 "
                                          L"전송되어 취소할 수 없습니다.\n\n남은 10주의 분할 "
                                          L"주문을 중지할까요?")));
    const bool stopped = c.answer == kBoxAnswerYes;
    EXPECT_EQ(split.Cancelled(), stopped);
    if (stopped) {
      EXPECT_EQ(desk.status, L"*취소됨* (2회째 주문은 이미 전송됨)");
    }
    desk.Reply(c.partReply, 0, c.partReply == OrderReplyKind::kPlaced ? 0 : -1);
    EXPECT_EQ(desk.status, c.statusAfter);
    EXPECT_EQ(split.OrderQuantity(), c.orderAfter);
    int later = 0;
    for (int i = 0; i < 60; ++i) {
      split.OnTimer();
      if (!desk.sent.empty()) {
        ++later;
        desk.Reply(OrderReplyKind::kPlaced);
      }
    }
    EXPECT_EQ(later, c.partsAfter);
    EXPECT_EQ(desk.status.find(L"완료") != std::wstring::npos, !stopped)
        << testing::PrintToString(desk.status);
    if (stopped) {
      // Nothing is left to stop.
      split.OnCancel();
      EXPECT_NE(desk.boxes.back().second.find(L"취소할 주문이 없습니다"), std::wstring::npos);
    }
  }
}

// While the cancel question is open the window's timer goes on: no part goes out meanwhile,
// and a reply that ends the split meanwhile keeps its status when the user then says yes.
TEST_F(OrderEntryTest, NoPartGoesOutWhileTheCancelQuestionIsOpen) {
  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
  desk.Reply(OrderReplyKind::kPlaced);
  Tick(4);
  ASSERT_EQ(entry.Countdown(), 1);
  desk.duringBox = [this] { Tick(10); };
  desk.answers = {7};
  entry.OnCancel();
  EXPECT_TRUE(desk.sent.empty()) << "a part went out while the user was asked";
  EXPECT_EQ(entry.Countdown(), 1);
  desk.duringBox = [this] { Tick(10); };
  entry.OnCancel();
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(desk.status, L"*취소됨*");
  Tick(30);
  EXPECT_TRUE(desk.sent.empty());

  // The part out is answered "unknown" while the user is asked: the split stopped on its own.
  COrderEntry split(desk);
  ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
  desk.Reply(OrderReplyKind::kPlaced);
  for (int i = 0; i < 5; ++i) split.OnTimer();
  ASSERT_EQ(desk.sent.size(), 1u);
  desk.duringBox = [this] { desk.Reply(OrderReplyKind::kUnknown, 0, -1); };
  split.OnCancel();
  EXPECT_FALSE(split.Cancelled());
  EXPECT_EQ(desk.status, L"2회째 주문 결과 미확인(005930)");
}

// 주문 중지 while a part of the split still waits in the order worker's queue (behind another
// form's order at the broker): the part is pulled, never reaches the broker, and is told as not
// ordered; nothing later goes out. Only a part the worker took before the user's yes is at the
// broker and stays ordered. Declined, the part goes out as it would have.
TEST_F(OrderEntryTest, CancelPullsAPartThatWaitsInTheOrderWorkersQueue) {
  struct Case {
    const char* name;
    bool laterPart;            // the second part waits; else the first, during the countdown
    bool takenWhileAsked;      // the worker takes the part while the question is open
    int answer;
    const wchar_t* status;     // once answered (null: left as it was)
    bool reachesBroker;        // the waiting part
    double orderAfter;         // once its reply is in (-1: not looked at)
  };
  const Case cases[] = {
      {"the first part waits", false, false, kBoxAnswerYes, L"*취소됨*", false, 30},
      {"a later part waits", true, false, kBoxAnswerYes, L"*취소됨*", false, 20},
      {"taken while the user is asked", true, true, kBoxAnswerYes,
       L"*취소됨* (2회째 주문은 이미 전송됨)", true, 10},
      {"declined", true, false, 7, nullptr, true, -1},
  };
  const std::wstring notOrdered =
      L"주문 결과[실패]:-998(0xFFFFFC1A) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesk d;
    d.stocks = desk.stocks;
    d.splitBuy = 100000;
    d.takenAtOnce = false;
    COrderEntry split(d);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, true));  // with the boxes
    if (c.laterPart) {
      d.TakeNext();
      d.Reply(OrderReplyKind::kPlaced);
      for (int i = 0; i < 5; ++i) split.OnTimer();
      ASSERT_EQ(split.Countdown(), 0);
    } else {
      for (int i = 0; i < 2; ++i) split.OnTimer();
      ASSERT_EQ(split.Countdown(), 3);
    }
    ASSERT_EQ(d.waiting.size(), 1u);
    ASSERT_TRUE(d.sent.empty());

    d.boxes.clear();
    d.log.clear();
    if (c.takenWhileAsked) d.duringBox = [&d] { d.TakeNext(); };
    d.answers = {c.answer};
    split.OnCancel();
    const bool stopped = c.answer == kBoxAnswerYes;
    const bool pulled = stopped && !c.reachesBroker;
    ASSERT_EQ(d.boxes.size(), 1u) << "no box beside the question";
    EXPECT_EQ(d.boxes[0].first, L"QUESTION");
    if (c.status) {
      EXPECT_EQ(d.status, c.status);
    }
    EXPECT_EQ(split.Cancelled(), stopped);
    EXPECT_EQ(d.log, pulled ? std::vector<std::wstring>{notOrdered} : std::vector<std::wstring>{});

    // The other form's reply is in: the worker reaches the part.
    if (!d.waiting.empty()) d.TakeNext();
    EXPECT_EQ(d.sent.size(), c.reachesBroker ? 1u : 0u);
    EXPECT_EQ(d.withdrawnSeen, pulled ? 1 : 0);
    if (!d.sent.empty()) d.Reply(OrderReplyKind::kPlaced);
    if (pulled) {
      EXPECT_EQ(d.log.size(), 1u) << "the worker's answer to the pulled part is told again";
    }
    if (c.status) {
      EXPECT_EQ(d.status, c.status);
    }
    if (c.orderAfter >= 0) {
      EXPECT_EQ(split.OrderQuantity(), c.orderAfter);
    }

    int later = 0;
    d.takenAtOnce = true;
    for (int i = 0; i < 60; ++i) {
      split.OnTimer();
      if (!d.sent.empty()) {
        ++later;
        d.Reply(OrderReplyKind::kPlaced);
      }
    }
    EXPECT_EQ(later > 0, !stopped) << later;
    EXPECT_EQ(d.status.find(L"완료") != std::wstring::npos, !stopped)
        << testing::PrintToString(d.status);
  }
}

// A form that goes while its orders wait in the order worker's queue: they never reach the
// broker, and the worker's answer to them touches nothing of the form. One the worker took
// before the form went is at the broker: it stays ordered, its late reply dropped.
TEST_F(OrderEntryTest, AFormThatGoesWithdrawsItsOrdersStillWaiting) {
  desk.splitBuy = 100000;
  desk.takenAtOnce = false;
  {
    COrderEntry gone(desk);
    ASSERT_TRUE(gone.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));  // a split's first part
    ASSERT_TRUE(gone.PlaceOrder(Form(L"000660", L"1"), 1, 0, false));   // an order beside it
    ASSERT_TRUE(gone.Countdown() > 0);
  }
  ASSERT_EQ(desk.waiting.size(), 2u);
  desk.TakeNext();
  desk.TakeNext();
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(desk.withdrawnSeen, 2);
  EXPECT_TRUE(desk.log.empty());

  {
    COrderEntry gone(desk);
    ASSERT_TRUE(gone.PlaceOrder(Form(L"005930", L"5"), 1, 0, false));
    desk.TakeNext();
  }
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.withdrawnSeen, 2);
  desk.Reply(OrderReplyKind::kPlaced);
  EXPECT_TRUE(desk.log.empty());
}

TEST_F(OrderEntryTest, AnOrderNotHandedOverOrAnsweredLateChangesNothing) {
  desk.handOver = false;
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"5"), 1, 0, false));
  EXPECT_NE(desk.log.back().find(L"주문 결과[실패]"), std::wstring::npos);

  desk.handOver = true;
  {
    COrderEntry gone(desk);
    ASSERT_TRUE(gone.PlaceOrder(Form(L"005930", L"5"), 1, 0, false));
  }
  desk.log.clear();
  desk.Reply(OrderReplyKind::kPlaced);  // the dialog is gone: the reply is dropped
  EXPECT_TRUE(desk.log.empty());

  // A later part the view does not take (its order worker stopped: logged out) stops the
  // split with its line; the rest never goes out once the worker runs again (the next log-in).
  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"20"), 1, 5, false));
  desk.Reply(OrderReplyKind::kPlaced);
  desk.handOver = false;
  desk.statuses.clear();
  desk.log.clear();
  Tick(5);
  EXPECT_EQ(entry.Countdown(), 0);
  EXPECT_EQ(entry.UnsentPart(), 2);
  EXPECT_EQ(desk.status, L"2회째 주문 미전송으로 분할 중지(005930)");
  ASSERT_EQ(desk.log.size(), 1u);
  EXPECT_EQ(desk.log[0],
            L"주문 결과[실패]:-998(0xFFFFFC1A) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n");
  desk.handOver = true;
  Tick(30);
  EXPECT_TRUE(desk.sent.empty()) << "the part went out once the worker ran again";
  EXPECT_EQ(entry.OrderQuantity(), 10);
  for (const std::wstring& shown : desk.statuses)
    EXPECT_EQ(shown.find(L"완료"), std::wstring::npos) << testing::PrintToString(shown);
}

// The user searches another stock while an order is out: the result line, its box, the
// countdown and the cancel question still name the stock that was ordered.
TEST_F(OrderEntryTest, TheOrderedStockIsNamedWhateverTheFormShowsLater) {
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"5"), 1, 0, true));
  entry.SetSelectedStock(desk.stocks[L"000660"]);
  entry.OnTimer();
  ASSERT_EQ(entry.CodeText(), L"000660");
  desk.Reply(OrderReplyKind::kPlaced);
  const std::wstring placed = L"주문 결과[성공]:0(0x0) 삼성전자(005930) 5주 [ACC:1234-5678-01]\n";
  EXPECT_EQ(desk.log.back(), placed);
  EXPECT_EQ(desk.boxes.back(), std::make_pair(std::wstring(L"INFORMATION"), placed));

  // A split of 005930; the form moves on to 000660 during it.
  desk.splitBuy = 100000;
  entry.SetSelectedStock(desk.stocks[L"005930"]);
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"30"), 1, 5, true));
  desk.Reply(OrderReplyKind::kPlaced);
  entry.SetSelectedStock(desk.stocks[L"000660"]);
  Tick(2);
  EXPECT_EQ(desk.status, L"3(20주 : 005930)");
  desk.answers = {7};  // the cancel question is declined
  entry.OnCancel();
  EXPECT_EQ(
      desk.boxes.back().second,
      L"3초 후에, 종목(삼성전자/005930) 20주의 주문이 접수될 예정입니다.\n\n주문을 취소할까요?");
  Tick(3);
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.code, L"005930");
  desk.Reply(OrderReplyKind::kUnknown, 0, -1);
  EXPECT_EQ(desk.log.back(),
            L"주문 결과[미확인]:-1(0xFFFFFFFF) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n");
  EXPECT_EQ(desk.boxes.back().first, L"ERROR");
  EXPECT_EQ(desk.status, L"2회째 주문 결과 미확인(005930)");
}

// What each kind of reply to a later part of a split does: a placed part counts down to the
// next, an unsent one (nothing reached a broker) and a part the broker refused stop the order
// with their own result line, and a part whose outcome is unknown
// (reset, time-out, HTTP 500, cut reply: the broker may have executed it) is told as unknown in
// its own result line and stops the order; the status never calls a stopped order done.
TEST_F(OrderEntryTest, EachReplyToASplitPartIsToldAsItCame) {
  struct Case {
    const char* name;
    OrderReplyKind kind;
    int countdownAfter;
    double orderAfter;
    const wchar_t* line;    // the result line the part leaves, or null
    const wchar_t* status;  // the status of a stopped order, or null
    uint32_t statusBack;
  };
  const Case cases[] = {
      {"placed", OrderReplyKind::kPlaced, 5, 10, nullptr, nullptr, 0},
      {"refused", OrderReplyKind::kRefused, 0, 20,
       L"주문 결과[실패]:-1(0xFFFFFFFF) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n",
       L"2회째 주문 거부로 분할 중지(005930)", kStatusMagenta},
      {"not sent", OrderReplyKind::kNotSent, 0, 20,
       L"주문 결과[실패]:-1(0xFFFFFFFF) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n",
       L"2회째 주문 미전송으로 분할 중지(005930)", kStatusMagenta},
      {"unknown", OrderReplyKind::kUnknown, 0, 20,
       L"주문 결과[미확인]:-1(0xFFFFFFFF) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n",
       L"2회째 주문 결과 미확인(005930)", kStatusOrange},
  };
  desk.splitBuy = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.log.clear();
    desk.statuses.clear();
    COrderEntry split(desk);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
    desk.Reply(OrderReplyKind::kPlaced);
    for (int i = 0; i < 5; ++i) split.OnTimer();
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, 10);
    desk.log.clear();
    desk.Reply(c.kind, 0, c.kind == OrderReplyKind::kPlaced ? 0 : -1);
    EXPECT_EQ(split.Countdown(), c.countdownAfter);
    EXPECT_EQ(split.OrderQuantity(), c.orderAfter);
    if (c.line) {
      ASSERT_EQ(desk.log.size(), 1u);
      EXPECT_EQ(desk.log[0], c.line);
      EXPECT_EQ(split.UnknownPart(), c.kind == OrderReplyKind::kUnknown ? 2 : 0);
      EXPECT_EQ(split.RefusedPart(), c.kind == OrderReplyKind::kRefused ? 2 : 0);
      EXPECT_EQ(split.UnsentPart(), c.kind == OrderReplyKind::kNotSent ? 2 : 0);
      EXPECT_EQ(desk.status, c.status);
      EXPECT_EQ(desk.statusBack, c.statusBack);
    } else {
      EXPECT_TRUE(desk.log.empty()) << "only the first part and stopping parts leave a line";
    }
    // The order runs on to its end; a stopping part is never sent again, nor any after it.
    const bool stops = c.status != nullptr;
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 5; ++i) split.OnTimer();
      if (desk.sent.empty()) break;
      EXPECT_FALSE(stops) << "a part went out after the one that stopped the order";
      desk.Reply(OrderReplyKind::kPlaced);
    }
    EXPECT_TRUE(desk.sent.empty());
    EXPECT_EQ(split.OrderQuantity(), stops ? 20 : 0);
    const bool toldDone = desk.status == L"3회 완료(005930)";
    EXPECT_EQ(toldDone, !stops) << testing::PrintToString(desk.status);
    if (stops) {
      for (const std::wstring& shown : desk.statuses)
        EXPECT_EQ(shown.find(L"완료"), std::wstring::npos) << testing::PrintToString(shown);
    }
  }
}

TEST_F(OrderEntryTest, AnUnknownFirstPartStopsTheSplitAndIsNeverCalledDone) {
  desk.splitBuy = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"30"), 1, 5, false));
  desk.Reply(OrderReplyKind::kUnknown, 0, -1);
  EXPECT_EQ(entry.Countdown(), 0);
  EXPECT_EQ(desk.status, L"1회째 주문 결과 미확인(005930)");
  Tick(20);
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(desk.status, L"1회째 주문 결과 미확인(005930)");
  // The next order starts afresh.
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"20"), 1, 5, false));
  EXPECT_EQ(entry.UnknownPart(), 0);
}

// Split orders never send a part of 10,000,000 won or more (the amount an order at once is
// refused from), whatever their split rule, also when the price rises during the split.
TEST_F(OrderEntryTest, NoSplitPartReachesTheSingleOrderCap) {
  struct Case {
    const char* name;
    bool sell;
    int splitBase;       // 10,000-won units, negative a percentage
    double splitBuyWon;  // the options' split-buy amount
    double price;
    const wchar_t* quantity;
    double raisedPrice;  // the price from the second part on
    double firstPart;
  };
  const Case cases[] = {
      {"buy, percentage split base", false, -10, 0, 200000, L"1000", 200000, 50},
      {"buy, split base of 1000 만원", false, 1000, 0, 100000, L"300", 100000, 100},
      {"buy, split base 0", false, 0, 0, 100000, L"300", 100000, 100},
      {"buy, split-buy amount of 1000 만원", false, 50, 10000000, 100000, L"300", 100000, 100},
      {"buy, split base of 1000 만원 at an odd price", false, 1000, 0, 30001, L"700", 30001, 333},
      {"buy, the price doubles during the split", false, 1000, 0, 50000, L"600", 100000, 200},
      {"sell, split base of 1000 만원", true, 1000, 0, 100000, L"300", 100000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.splitBuy = c.splitBuyWon;
    desk.stocks[L"005930"].price = c.price;
    COrderEntry split(desk);
    split.SetSplitBase(c.splitBase);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", c.quantity, c.sell), 1, 5, false));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, c.firstPart);
    desk.stocks[L"005930"].price = c.raisedPrice;
    double ordered = 0;
    for (int round = 0; round < 200 && !desk.sent.empty(); ++round) {
      const double price = round == 0 ? c.price : c.raisedPrice;  // when the part went out
      const double part = desk.sent[0].order.quantity;
      EXPECT_LE(part * price, 10000000.0) << "part " << round;
      ordered += part;
      desk.Reply(OrderReplyKind::kPlaced);
      for (int i = 0; i < 5; ++i) split.OnTimer();
    }
    EXPECT_EQ(ordered, LeadingNumberOf(c.quantity));
  }

  // A share that costs more than the cap cannot be split: refused as an order at once is.
  desk.sent.clear();
  desk.boxes.clear();
  desk.stocks[L"005930"].price = 10000001;
  EXPECT_FALSE(entry.PlaceOrder(Form(L"005930", L"3"), 1, 20, true));
  EXPECT_TRUE(desk.sent.empty());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].second,
            L"1회 매수 주문 금액 최대는 1000만원입니다.\n\n분할 매수 주문 부탁드립니다.");
}

// Runs a split order that has just been placed to its end, each part placed as it goes out;
// `priceFrom` sets the stock's price before a part (0 the first) goes out. Answers every part's
// quantity and its price when it went out.
std::vector<std::pair<double, double>> RunSplit(FakeDesk& desk, COrderEntry& split,
                                                const std::wstring& code, int interval,
                                                const std::function<double(int)>& priceFrom) {
  std::vector<std::pair<double, double>> parts;
  for (int round = 0; round < 400 && !desk.sent.empty(); ++round) {
    parts.push_back({desk.sent[0].order.quantity, desk.stocks[code].price});
    desk.Reply(OrderReplyKind::kPlaced);
    desk.stocks[code].price = priceFrom(round + 1);
    for (int i = 0; i < interval; ++i) split.OnTimer();
  }
  return parts;
}

// 300 shares of AAPL at $200 with the dollar at 1,350 won: one share is worth 270,000 won. Every
// won figure the order meets is weighed against its won worth, never against the dollars.
TEST_F(OrderEntryTest, AnOverseasSplitIsWeighedInWonAtTheDollarRate) {
  struct Case {
    const char* name;
    bool sell;
    int splitBase;       // 10,000-won units, negative a percentage
    double splitBuyWon;  // the options' split-buy amount
    double limitWon;     // the user's per-order limit
    const wchar_t* quantity;
    double firstPart;
    double mostWon;  // no part is worth more
  };
  const Case cases[] = {
      {"buy, split base of 50 만원", false, 50, 0, 0, L"300", 1, 500000},
      {"buy, split-buy amount of 100 만원", false, 50, 1000000, 0, L"300", 3, 1000000},
      {"sell, 10 % of 1000 shares held to the single-order cap", true, -10, 0, 0, L"1000", 37,
       10000000},
      {"buy, split base of 300 만원, per-order limit of 60 만원", false, 300, 0, 600000, L"300", 2,
       600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.splitBuy = c.splitBuyWon;
    desk.perOrderLimit = c.limitWon;
    desk.stocks[L"AAPL"] = Stock(L"AAPL", L"애플", 200, 2);
    COrderEntry split(desk);
    split.SetSplitBase(c.splitBase);
    OrderForm_s form = Form(L"AAPL", c.quantity, c.sell);
    form.market = 2;
    ASSERT_TRUE(split.PlaceOrder(form, 1, 5, false));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, c.firstPart);
    double ordered = 0;
    for (const auto& [part, price] : RunSplit(desk, split, L"AAPL", 5, [](int) { return 200; })) {
      EXPECT_LE(part * price * 1350, c.mostWon) << part << " shares";
      ordered += part;
    }
    EXPECT_EQ(ordered, LeadingNumberOf(c.quantity));
  }
}

TEST_F(OrderEntryTest, AnOverseasOrderAtOnceMeetsTheCapInWonAndNamesItsCurrency) {
  desk.stocks[L"AAPL"] = Stock(L"AAPL", L"애플", 200, 2);
  OrderForm_s form = Form(L"AAPL", L"60");
  form.market = 2;
  // 60 x $200 = $12,000, 16,200,000 won: above the cap.
  EXPECT_FALSE(entry.PlaceOrder(form, 1, 0, true));
  EXPECT_TRUE(desk.sent.empty());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].second,
            L"1회 매수 주문 금액 최대는 1000만원입니다.\n\n분할 매수 주문 부탁드립니다.");

  // 30 x $200.50 = $6,015, 8,120,250 won: placed whole, the question in both currencies.
  desk.boxes.clear();
  desk.stocks[L"AAPL"].price = 200.5;
  form.quantity = L"30";
  ASSERT_TRUE(entry.PlaceOrder(form, 1, 0, true));
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.quantity, 30);
  EXPECT_EQ(desk.boxes[0].second,
            L"현금 매수 주문\n-----------------\n수량 : 30주\n전체 금액:$6,015.00 (8,120,250원)\n"
            L"종목 : 애플(AAPL)\n계좌 : 1234-5678-01\n----------------------\n총 금액($6,015.00 (8,120,250원))을 한번(1회)에 매수 "
            L"주문할까요?\n(주문금액이 크면, 체결가격에 차이가 많이 납니다.)\n\n매수 주문 할까요?");

  // A split question names the split amount in won and the totals in both.
  desk.boxes.clear();
  desk.stocks[L"AAPL"].price = 200;
  form.quantity = L"300";
  ASSERT_TRUE(entry.PlaceOrder(form, 1, 5, true));
  EXPECT_NE(desk.boxes[0].second.find(L"분할 금액 : 50만원\n총 금액 : $60,000.00 (81,000,000원)\n"
                                      L"남은 주문 금액 : $59,800.00 (80,730,000원)"),
            std::wstring::npos)
      << desk.boxes[0].second;

  // Without a dollar rate nothing can be weighed: refused, nothing sent.
  desk.sent.clear();
  desk.boxes.clear();
  desk.dollarRate = 0;
  form.quantity = L"3";
  EXPECT_FALSE(entry.PlaceOrder(form, 1, 5, true));
  EXPECT_TRUE(desk.sent.empty());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].first, L"ERROR");
  EXPECT_NE(desk.boxes[0].second.find(L"환율"), std::wstring::npos);
}

// 500 shares of a 10,000-won stock with a per-order limit of 300,000 won: every part, the first
// and those at the market price included, is cut to the limit at the stock's price then.
TEST_F(OrderEntryTest, EveryPartOfASplitStaysWithinThePerOrderLimit) {
  struct Case {
    const char* name;
    bool sell;
    int splitBase;
    double splitBuyWon;
    int orderType;       // 3 market price, 0 a limit at the price box's 10,000
    double raisedPrice;  // the price from the second part on
    double firstPart;
  };
  const Case cases[] = {
      {"buy, split base of 100 만원", false, 100, 0, 3, 10000, 30},
      {"buy, split-buy amount of 100 만원", false, 50, 1000000, 3, 10000, 30},
      {"buy, 20 % a part", false, -20, 0, 3, 10000, 30},
      {"sell, split base of 100 만원", true, 100, 0, 3, 10000, 30},
      {"buy at a limit, split base of 100 만원", false, 100, 0, 0, 10000, 30},
      {"buy, the price rises by half during the split", false, 100, 0, 3, 15000, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.splitBuy = c.splitBuyWon;
    desk.perOrderLimit = 300000;
    desk.stocks[L"005930"].price = 10000;
    COrderEntry split(desk);
    split.SetSplitBase(c.splitBase);
    OrderForm_s form = Form(L"005930", L"500", c.sell);
    form.orderType = c.orderType;
    form.price = L"10,000";
    ASSERT_TRUE(split.PlaceOrder(form, 1, 5, false));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, c.firstPart);
    double ordered = 0;
    for (const auto& [part, price] :
         RunSplit(desk, split, L"005930", 5, [&](int) { return c.raisedPrice; })) {
      EXPECT_LE(part * price, 300000.0) << part << " shares at " << price;
      ordered += part;
    }
    EXPECT_EQ(ordered, 500);
  }
}

// A 600,000-won share with the per-order limit at its default of 500,000 won: a split buy or
// sale still goes, one share a part, and the question says so; a share that climbs past the
// limit during a split goes on one share a part, one that climbs past the single-order cap stops
// the split.
TEST_F(OrderEntryTest, AShareWorthMoreThanThePerOrderLimitGoesOneShareAPart) {
  struct Case {
    const char* name;
    bool sell;
    int splitBase;
    double splitBuyWon;
    const wchar_t* told;  // the question's line
  };
  const Case cases[] = {
      {"buy, split base of 50 만원", false, 50, 0,
       L"1주 금액(600,000원)이 1회 주문 한도(500,000원)보다 커서 1주씩 분할 매수 주문합니다."},
      {"sell, split base of 50 만원", true, 50, 0,
       L"1주 금액(600,000원)이 1회 주문 한도(500,000원)보다 커서 1주씩 분할 매도 주문합니다."},
      {"buy, split-buy amount of 100 만원", false, 50, 1000000,
       L"1주 금액(600,000원)이 1회 주문 한도(500,000원)보다 커서 1주씩 분할 매수 주문합니다."},
      {"sell, 50 % a part", true, -50, 0,
       L"1주 금액(600,000원)이 1회 주문 한도(500,000원)보다 커서 1주씩 분할 매도 주문합니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.boxes.clear();
    desk.log.clear();
    desk.splitBuy = c.splitBuyWon;
    desk.perOrderLimit = 500000;
    desk.stocks[L"000660"].price = 600000;
    COrderEntry split(desk);
    split.SetSplitBase(c.splitBase);
    ASSERT_TRUE(split.PlaceOrder(Form(L"000660", L"4", c.sell), 1, 5, true));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, 1);
    ASSERT_FALSE(desk.boxes.empty());
    EXPECT_EQ(desk.boxes[0].first, L"QUESTION");
    EXPECT_NE(desk.boxes[0].second.find(L"전체 4주 중, 1주를 먼저 주문\n     (나머지 3주는 5초후 "
                                        L"자동 주문)"),
              std::wstring::npos)
        << desk.boxes[0].second;
    EXPECT_NE(desk.boxes[0].second.find(std::wstring(c.told) + L"\n\n"), std::wstring::npos)
        << desk.boxes[0].second;
    ASSERT_FALSE(desk.log.empty());
    EXPECT_EQ(desk.log[0], std::wstring(c.told) + L"\n");
    std::vector<double> parts;
    for (const auto& [part, price] :
         RunSplit(desk, split, L"000660", 5, [](int) { return 600000; }))
      parts.push_back(part);
    EXPECT_EQ(parts, std::vector<double>(4, 1.0));
    EXPECT_EQ(split.OrderQuantity(), 0);
  }

  // During a split of a 100,000-won share the price climbs past the limit: the parts go on, one
  // share each; past the single-order cap no part goes out, the split stops and says why, and
  // is never told done.
  desk.sent.clear();
  desk.boxes.clear();
  desk.splitBuy = 0;
  desk.perOrderLimit = 300000;
  desk.stocks[L"000660"].price = 100000;
  ASSERT_TRUE(entry.PlaceOrder(Form(L"000660", L"10"), 1, 5, true));
  ASSERT_EQ(desk.sent[0].order.quantity, 3);
  desk.Reply(OrderReplyKind::kPlaced);
  desk.stocks[L"000660"].price = 400000;
  Tick(5);
  ASSERT_EQ(desk.sent.size(), 1u);
  EXPECT_EQ(desk.sent[0].order.quantity, 1);
  desk.Reply(OrderReplyKind::kPlaced);
  EXPECT_EQ(entry.OrderQuantity(), 6);
  desk.stocks[L"000660"].price = 10000001;
  Tick(5);
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(entry.Countdown(), 0);
  EXPECT_EQ(entry.OrderQuantity(), 6);
  EXPECT_EQ(desk.status, L"3회째 주문 미전송으로 분할 중지(000660)");
  EXPECT_NE(desk.boxes.back().second.find(L"1주 금액(10,000,001원)이 1회 주문 금액 "
                                          L"최대(10,000,000원)를 넘어 주문하지 않았습니다."),
            std::wstring::npos)
      << desk.boxes.back().second;
  Tick(30);
  EXPECT_TRUE(desk.sent.empty());
}

// A US stock at $1.49 with the dollar at 1,350 won: the price box shows whole dollars ("1"),
// yet every part of a split buy is sized at $1.49, so none is worth more than the split-buy
// amount of 100,000 won (49 shares, 98,563 won; at $1 it would be 74 shares, 148,851 won).
TEST_F(OrderEntryTest, AUsSplitBuyIsSizedAtThePriceWithItsCents) {
  struct Case {
    const char* name;
    int splitBase;
    const wchar_t* priceBox;
  };
  const Case cases[] = {
      {"split base of 50 만원, the box showing $1", 50, L"1"},
      {"10 % a part, held up to the split-buy amount, the box showing $1", -10, L"1"},
      {"split base of 50 만원, an empty box", 50, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.splitBuy = 100000;
    desk.stocks[L"AAPL"] = Stock(L"AAPL", L"애플", 1.49, 2);
    COrderEntry split(desk);
    split.SetSplitBase(c.splitBase);
    OrderForm_s form = Form(L"AAPL", L"200");
    form.market = 2;
    form.price = c.priceBox;
    ASSERT_TRUE(split.PlaceOrder(form, 1, 5, false));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.quantity, 49);
    double ordered = 0;
    for (const auto& [part, price] : RunSplit(desk, split, L"AAPL", 5, [](int) { return 1.49; })) {
      EXPECT_LE(part * price * 1350, 100000.0) << part << " shares";
      ordered += part;
    }
    EXPECT_EQ(ordered, 200);
  }
}

// A limit goes out at the price as typed: a dollar or coin price with its decimals, a won price
// in whole won as the domestic broker takes it.
// A coin's quantity is shown as a number of coins in the question and the result line, never as
// shares ("주"); a stock's in whole shares (above).
TEST_F(OrderEntryTest, ACoinOrdersQuantityIsNoNumberOfShares) {
  desk.stocks[L"KRW-XRP"] = Stock(L"KRW-XRP", L"리플", 1000, 9);
  desk.answers = {7};  // "no"
  OrderForm_s form = Form(L"KRW-XRP", L"3");
  form.market = 9;
  EXPECT_FALSE(entry.PlaceOrder(form, 1, 0, true));
  ASSERT_EQ(desk.log.size(), 1u);
  EXPECT_EQ(desk.log[0], L"주문 결과[실패]:-998(0xFFFFFC1A) 리플(KRW-XRP) 3 [ACC:1234-5678-01]\n");
  ASSERT_FALSE(desk.boxes.empty());
  EXPECT_EQ(desk.boxes[0].second.rfind(L"현금 매수 주문\n-----------------\n수량 : 3\n", 0), 0u)
      << "the question names the quantity in coins";
}

TEST_F(OrderEntryTest, ALimitInDollarsOrCoinsGoesOutWithItsDecimals) {
  desk.stocks[L"AAPL"] = Stock(L"AAPL", L"애플", 1.52, 2);
  desk.stocks[L"KRW-XRP"] = Stock(L"KRW-XRP", L"리플", 820, 9);
  desk.stocks[L"BTC-ETH"] = Stock(L"BTC-ETH", L"이더리움", 0.05, 10);
  struct Case {
    const char* name;
    int market;
    const wchar_t* code;
    const wchar_t* price;
    double sent;
  };
  const Case cases[] = {
      {"a US stock at $1.49", 2, L"AAPL", L"1.49", 1.49},
      {"a US stock below a dollar", 2, L"AAPL", L"0.85", 0.85},
      {"a US price with a thousands comma", 2, L"AAPL", L"1,234.56", 1234.56},
      {"a won coin at 812.5 won", 9, L"KRW-XRP", L"812.5", 812.5},
      {"a coin priced in bitcoin", 10, L"BTC-ETH", L"0.0512", 0.0512},
      {"a domestic stock, decimals dropped", 1, L"005930", L"66,000.9", 66000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    COrderEntry limit(desk);
    OrderForm_s form = Form(c.code, L"3");
    form.market = c.market;
    form.orderType = 0;
    form.price = c.price;
    ASSERT_TRUE(limit.PlaceOrder(form, 1, 0, false));
    ASSERT_EQ(desk.sent.size(), 1u);
    EXPECT_EQ(desk.sent[0].order.priceType, 0);
    EXPECT_DOUBLE_EQ(desk.sent[0].order.price, c.sent);
  }
}

// The price box's text: a dollar or coin price keeps its decimals both ways, a won price and a
// text that is no plain number read as before.
TEST_F(OrderEntryTest, PriceTextsKeepDecimalsOnlyForDollarAndCoinPrices) {
  const struct {
    double price;
    int market;
    const wchar_t* text;
  } shown[] = {
      {1.49, 2, L"1.49"},      {160, 2, L"160"},
      {1234.5, 2, L"1,234.5"}, {0.00012345, 10, L"0.00012345"},
      {812.5, 9, L"812.5"},    {70000, 1, L"70,000"},
      {70000.6, 1, L"70,001"},
  };
  for (const auto& c : shown) {
    EXPECT_EQ(COrderEntry::FormatPrice(c.price, c.market), c.text) << c.price;
    if (c.market != 1) {
      EXPECT_DOUBLE_EQ(COrderEntry::PriceNumber(c.text, c.market), c.price);
    }
  }
  const struct {
    const wchar_t* text;
    int market;
    double read;
  } read[] = {
      {L"1.49", 1, 1}, {L" 1.49 ", 2, 1.49}, {L"1.2.3", 2, 1.2}, {L"abc", 2, 0},
      {L"inf", 2, 0},  {L"1e5", 2, 1},       {L"0x10", 2, 0},    {L"", 9, 0},
  };
  for (const auto& c : read)
    EXPECT_DOUBLE_EQ(COrderEntry::PriceNumber(c.text, c.market), c.read) << c.text;
}

// A split buy of 30 shares of 005930 in parts of 10; between its first and second part the
// user does something else on the form. Whatever it is, every later part is the same buy: the
// stock, side, quantity, account, market, price type, credit kind and loan date the split
// started with, until the 30 shares are ordered; nothing else goes out but an order the user
// placed and confirmed, once.
TEST_F(OrderEntryTest, ARunningSplitKeepsItsTermsWhateverTheFormDoes) {
  struct Case {
    const char* name;
    std::function<void(COrderEntry&, FakeDesk&)> meanwhile;
    // The one order the user placed meanwhile (code, side, quantity), and its outcome.
    const wchar_t* otherCode;
    int otherSide;
    double otherQty;
    OrderReplyKind otherReply;
  };
  auto form = [this](const wchar_t* code, const wchar_t* qty, bool sell) {
    return Form(code, qty, sell);
  };
  const Case cases[] = {
      {"a sell of another stock fails its price check",
       [&](COrderEntry& e, FakeDesk& d) {
         d.stocks[L"000660"].price = 0;
         EXPECT_FALSE(e.PlaceOrder(form(L"000660", L"5", true), 1, 0, true));
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      {"a sell of another stock is declined at the question",
       [&](COrderEntry& e, FakeDesk& d) {
         d.answers = {7};
         EXPECT_FALSE(e.PlaceOrder(form(L"000660", L"5", true), 1, 5, true));
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      {"a buy at once over the cap is refused",
       [&](COrderEntry& e, FakeDesk&) {
         EXPECT_FALSE(e.PlaceOrder(form(L"005930", L"2000", false), 1, 0, true));
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      {"a sell with a zero quantity, an unknown code and a strange account fail",
       [&](COrderEntry& e, FakeDesk&) {
         EXPECT_FALSE(e.PlaceOrder(form(L"005930", L"0", true), 2, 10, true));
         EXPECT_FALSE(e.PlaceOrder(form(L"999999", L"7", true), 2, 10, true));
         OrderForm_s f = form(L"000660", L"9", true);
         f.account = L"9999-0000";
         f.market = 2;
         EXPECT_FALSE(e.PlaceOrder(f, 2, 10, true));
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      {"the credit list, the loan date and the split base change",
       [&](COrderEntry& e, FakeDesk&) {
         e.SetCreditKind(2);
         e.SetLoanDate(20261201);
         e.SetSplitBase(-50);
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      {"another stock is searched",
       [&](COrderEntry& e, FakeDesk& d) {
         e.SetSelectedStock(d.stocks[L"000660"]);
         e.OnTimer();
       },
       nullptr, 0, 0, OrderReplyKind::kPlaced},
      // Orders at once the user confirmed go out beside the split, once each: a refused one is
      // not sent again in parts.
      {"a sell of another stock at once, placed",
       [&](COrderEntry& e, FakeDesk&) {
         EXPECT_TRUE(e.PlaceOrder(form(L"000660", L"5", true), 1, 0, true));
       },
       L"000660", 2, 5, OrderReplyKind::kPlaced},
      {"a buy of another stock at once, refused by the broker",
       [&](COrderEntry& e, FakeDesk&) {
         EXPECT_TRUE(e.PlaceOrder(form(L"000660", L"5", false), 1, 0, true));
       },
       L"000660", 1, 5, OrderReplyKind::kRefused},
  };
  desk.splitBuy = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.stocks[L"000660"].price = 100000;
    desk.sent.clear();
    desk.answers.clear();
    COrderEntry split(desk);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, true));
    std::vector<OrderSend_s> sent{desk.sent[0].order};
    desk.Reply(OrderReplyKind::kPlaced);
    for (int i = 0; i < 2; ++i) split.OnTimer();
    c.meanwhile(split, desk);
    for (int round = 0; round < 10 && (split.Countdown() > 0 || !desk.sent.empty()); ++round) {
      split.OnTimer();
      while (!desk.sent.empty()) {
        sent.push_back(desk.sent[0].order);
        const bool other = desk.sent[0].order.code != L"005930";
        desk.Reply(other ? c.otherReply : OrderReplyKind::kPlaced);
      }
    }
    double bought = 0;
    int others = 0;
    for (const OrderSend_s& order : sent) {
      if (c.otherCode && order.code == c.otherCode) {
        ++others;
        EXPECT_EQ(order.side, c.otherSide);
        EXPECT_EQ(order.quantity, c.otherQty);
        EXPECT_FALSE(order.splitPart);
        continue;
      }
      EXPECT_EQ(order.code, L"005930");
      EXPECT_EQ(order.side, 1);
      EXPECT_EQ(order.market, 1);
      EXPECT_EQ(order.account, L"1234-5678-01");
      EXPECT_EQ(order.credit, 1);
      EXPECT_EQ(order.loanDate, 0);
      EXPECT_EQ(order.price, 0) << "a market order";
      EXPECT_EQ(order.quantity, 10);
      bought += order.quantity;
    }
    EXPECT_EQ(bought, 30);
    EXPECT_EQ(others, c.otherCode ? 1 : 0);
    EXPECT_EQ(split.OrderQuantity(), 0);
    EXPECT_EQ(desk.status, L"3회 완료(005930)");
  }
}

// A part the broker refuses with its code stops the split: its result line is logged and shown
// with the broker's reason and what was left, the status says the split stopped there, and no
// part goes out again, however long the form runs.
TEST_F(OrderEntryTest, APartTheBrokerRefusesStopsTheSplitAndSaysSo) {
  struct Case {
    const char* name;
    int refusedPart;  // 1 the first part
    double left;      // what is left unordered
    OrderReplyKind kind;
    bool retryAsked;  // the broker's code asks for the order again
    const wchar_t* word;    // the result line's outcome
    const wchar_t* reason;  // what the box adds before the stop
    const wchar_t* status;  // after the part's number
  };
  const std::wstring refusal = L"\n주문가능금액을 초과하였습니다.\n";
  const Case cases[] = {
      {"the first part", 1, 30, OrderReplyKind::kRefused, false, L"실패", refusal.c_str(),
       L"회째 주문 거부로 분할 중지(005930)"},
      {"a later part", 2, 20, OrderReplyKind::kRefused, false, L"실패", refusal.c_str(),
       L"회째 주문 거부로 분할 중지(005930)"},
      // 8819 and 2297: the broker asks for the order again; it is not sent again by itself.
      {"a later part the broker asks for again", 2, 20, OrderReplyKind::kRefused, true, L"실패",
       L"\n주문가능금액을 초과하였습니다.\n증권사가 주문을 다시 요청했습니다. 주문은 다시 "
       L"보내지 않았습니다.\n",
       L"회째 주문 거부로 분할 중지(005930)"},
      // No agent, a market the broker does not trade: it reached no broker.
      {"the first part, never sent", 1, 30, OrderReplyKind::kNotSent, false, L"실패",
       refusal.c_str(), L"회째 주문 미전송으로 분할 중지(005930)"},
      {"a later part, never sent", 3, 10, OrderReplyKind::kNotSent, false, L"실패",
       refusal.c_str(), L"회째 주문 미전송으로 분할 중지(005930)"},
  };
  desk.splitBuy = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.sent.clear();
    desk.boxes.clear();
    desk.log.clear();
    COrderEntry split(desk);
    ASSERT_TRUE(split.PlaceOrder(Form(L"005930", L"30"), 1, 5, true));
    int received = 1;
    for (int part = 1; part < c.refusedPart; ++part) {
      desk.Reply(OrderReplyKind::kPlaced);
      for (int i = 0; i < 5; ++i) split.OnTimer();
      ASSERT_EQ(desk.sent.size(), 1u);
      ++received;
    }
    Sent refused = std::move(desk.sent.front());
    desk.sent.pop_front();
    OrderReply_s reply;
    reply.kind = c.kind;
    reply.result = 2111;
    reply.message = L"주문가능금액을 초과하였습니다.";
    reply.retryAsked = c.retryAsked;
    refused.done(reply);

    EXPECT_EQ(split.Countdown(), 0);
    EXPECT_EQ(split.RefusedPart(), c.kind == OrderReplyKind::kRefused ? c.refusedPart : 0);
    EXPECT_EQ(split.UnsentPart(), c.kind == OrderReplyKind::kNotSent ? c.refusedPart : 0);
    EXPECT_EQ(split.OrderQuantity(), c.left);
    EXPECT_EQ(desk.status, std::to_wstring(c.refusedPart) + c.status);
    const std::wstring line = L"주문 결과[" + std::wstring(c.word) +
                              L"]:2111(0x83F) 삼성전자(005930) 10주 [ACC:1234-5678-01]\n";
    EXPECT_EQ(desk.log.back(), line);
    ASSERT_FALSE(desk.boxes.empty());
    EXPECT_EQ(desk.boxes.back().first, L"ERROR");
    EXPECT_EQ(desk.boxes.back().second,
              line + c.reason + L"분할 주문을 중지했습니다. 남은 " +
                  std::to_wstring(static_cast<int>(c.left)) + L"주는 주문하지 않습니다.");
    for (int i = 0; i < 60; ++i) split.OnTimer();
    EXPECT_TRUE(desk.sent.empty()) << "a part went out after the refusal";
    EXPECT_NE(desk.status.find(L"분할 중지"), std::wstring::npos);
    EXPECT_EQ(received, c.refusedPart);
    // Nothing is left to cancel.
    split.OnCancel();
    EXPECT_NE(desk.boxes.back().second.find(L"취소할 주문이 없습니다"), std::wstring::npos);
  }
}

// An order with the credit kind of its command (the credit order commands) leaves the form's
// cash/credit choice as the list shows it: the next order from the menu is a cash order.
TEST_F(OrderEntryTest, ACreditCommandLeavesTheFormsCreditKind) {
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"3"), 2, 0, false));
  EXPECT_EQ(desk.sent.back().order.credit, 2);
  EXPECT_EQ(entry.CreditKind(), 1);
  desk.Reply(OrderReplyKind::kPlaced);
  ASSERT_TRUE(entry.PlaceOrder(Form(L"005930", L"3"), entry.CreditKind(), 0, false));
  EXPECT_EQ(desk.sent.back().order.credit, 1);
}

}  // namespace

#pragma once
// The order-entry dialog's order, without a window: the checks of the form, the amounts and
// the confirmation texts, the split order that places the rest of a large order in timed
// parts, its countdown, the cancel button and the result line. It runs on the user-interface
// thread; every order goes to the trading view through IOrderDesk::SendOrder, which answers
// later (on the same thread) with what became of it, so nothing here waits for a broker.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/support/OrderStop.h"

// A stock as the trading view hands it to the dialog: a copy, never the view's record.
struct OrderStock_s {
  bool found = false;
  uint8_t market = 0;
  std::wstring code;
  std::wstring name;
  double price = 0;  // the current price
};

// One order the dialog asks the trading view to place.
struct OrderSend_s {
  int market = 1;
  std::wstring account;  // the account combo's label
  std::wstring code;
  int side = 1;    // 1 buy, 2 sell
  int credit = 1;  // 1 cash, 2 credit
  double quantity = 0;
  int priceType = 3;  // the order-type list's value: 3 market price, 0 a limit at `price`
  double price = 0;   // 0: market price
  double amount = 0;  // what the dialog worked the order out at
  int loanDate = 0;
  // false: the first part (the view's order routine as it is); true: a later part of a split
  // order (the view's per-order limit may cut it; the cut comes back in the reply).
  bool splitPart = false;
  int partsPlaced = 0;
  // Withdrawn by the dialog while the order still waits for the view's order worker (the user
  // stopped the split order, or the dialog went): the worker then never sends it.
  std::shared_ptr<orv::COrderStop> stop;
};

// What became of an order.
enum class OrderReplyKind {
  kNotSent,  // nothing reached a broker (no agent, the price simulation, no stock)
  kPlaced,   // the broker accepted it
  kRefused,  // the broker answered and did not accept it
  kUnknown,  // no readable answer: the broker may have executed it
};

struct OrderReply_s {
  int result = -998;
  int success = 0;
  OrderReplyKind kind = OrderReplyKind::kNotSent;
  double cut = 0;  // the part the per-order limit cut off (not ordered)
  std::wstring message;
  // Refused with a code by which the broker asks for the order again: it was sent once, and
  // goes again only when the user orders again.
  bool retryAsked = false;
};

// Controls the model names (focus after a failed check).
enum class OrderField { kNone, kAccount, kCode, kPrice, kQuantity };

// What the dialog reads from its controls when the order button is pressed.
struct OrderForm_s {
  int market = 1;
  std::wstring account;
  std::wstring code;
  std::wstring price;
  std::wstring quantity;
  bool sell = false;
  int orderType = 3;
};

// Message-box styles and answers the model uses (Windows values).
constexpr unsigned kBoxOk = 0x0;
constexpr unsigned kBoxYesNo = 0x4;
constexpr unsigned kBoxError = 0x10;
constexpr unsigned kBoxQuestion = 0x20;
constexpr unsigned kBoxInformation = 0x40;
constexpr int kBoxAnswerYes = 6;

// Results of the order routine besides the broker's codes.
constexpr int kEntryNoOrder = -998;       // not ordered (declined, no stock)
constexpr int kEntrySimulationOn = -307;  // the price simulation runs
constexpr int kEntryLimitRefused = -308;  // the view refused the part outright

// What the model needs of the trading view and of the dialog's window.
class IOrderDesk {
 public:
  virtual ~IOrderDesk() = default;
  // The stock of a code in the market, else the stock whose name is or starts with the text.
  virtual OrderStock_s FindStock(int market, const std::wstring& text) = 0;
  // The stock's current price now (0 when unknown).
  virtual double StockPrice(int market, const std::wstring& code) = 0;
  // True when the label names one of the view's accounts.
  virtual bool HasAccount(const std::wstring& label) = 0;
  virtual bool SimulationRunning() = 0;
  virtual void StopSimulation() = 0;
  // The amount of one part of a split buy in won; 0: none.
  virtual double SplitBuyAmountWon() = 0;
  // What one unit of the stock's price is worth in won at the rate in force (1 for a won
  // price, the dollar's rate for an overseas stock); 0 when that is not known.
  virtual double WonPerPriceUnit(int market, const std::wstring& code) = 0;
  // The most one part of a split order may be worth in won, as the user set it; 0: no limit.
  virtual double PerOrderLimitWon() = 0;
  // Hands the order to the view, which places it from a worker and calls `done` on the
  // user-interface thread. False when it was not handed over (`done` is then not called).
  virtual bool SendOrder(const OrderSend_s& order, std::function<void(const OrderReply_s&)> done) = 0;
  // A line of the application log.
  virtual void AddLogLine(const std::wstring& line) = 0;
  // A message box; answers the button (kBoxAnswerYes ...).
  virtual int Box(const std::wstring& text, const std::wstring& caption, unsigned style) = 0;

  // --- The dialog's window ---
  virtual void Focus(OrderField field) {}
  virtual void ShowCodeAndPrice(const std::wstring& code, double price) {}
  // The status label's text and colours (RGB as 0xBBGGRR).
  virtual void ShowStatus(const std::wstring& text, uint32_t textColour, uint32_t backColour) {}
  virtual void ShowProgress(int position, int range) {}
  virtual void EnableOrderButton(bool enable) {}
};

// The status label's colours.
constexpr uint32_t kStatusWhite = 0xFFFFFF;
constexpr uint32_t kStatusRed = 0x0000FF;
constexpr uint32_t kStatusBlue = 0xFF0000;
constexpr uint32_t kStatusMagenta = 0xFF00FF;
constexpr uint32_t kStatusOrange = 0x227EE6;  // RGB(230,126,34): a part's outcome is unknown

class COrderEntry {
 public:
  explicit COrderEntry(IOrderDesk& desk);
  ~COrderEntry();
  COrderEntry(const COrderEntry&) = delete;
  COrderEntry& operator=(const COrderEntry&) = delete;

  // --- Set by the dialog's setters ---
  void SetSplitBase(int units);  // 10,000-won units; negative: a percentage
  void SetSelectedStock(const OrderStock_s& stock) {
    m_stock = stock;
    if (m_stock.found) WantTicks();
  }
  void ClearSelectedStock() { m_stock = OrderStock_s(); }
  // Called when the entry has something for the once-a-second timer again (a stock chosen,
  // an order sent): the form's timer, stopped while there was nothing to follow, starts again.
  void SetTicksWanted(std::function<void()> wanted) { m_ticksWanted = std::move(wanted); }
  // The form's loan date and credit kind: the next order takes them; a split order that runs
  // keeps those it started with.
  void SetLoanDate(int date) { m_loanDate = date; }
  void SetCreditKind(int kind) { m_credit = kind; }

  // The order button's modes: credit kind, interval 0 / 5 / 10 / 20 s, confirm (boxes).
  // False when a check failed or the order was refused or declined before anything was sent.
  bool PlaceOrder(const OrderForm_s& form, int credit, int interval, bool confirm);
  // The next part of a running split order; -1 when there is no split stock or nothing left,
  // 0 when it was handed to the view, kEntryNoOrder when the view did not take it.
  int PlaceNextSplitPart(int flag);
  // Timer 1, once a second: the price refresh and the countdown.
  void OnTimer();
  // The cancel button.
  void OnCancel();

  // --- What the dialog and the tests read ---
  const OrderStock_s& SelectedStock() const { return m_stock; }
  const std::wstring& CodeText() const { return m_codeText; }
  // The form's credit kind (the cash/credit list).
  int CreditKind() const { return m_credit; }
  // What the last order sent goes out with: its side, market and credit kind.
  int Side() const { return m_terms.side; }
  int MarketKind() const { return m_terms.market; }
  int OrderCreditKind() const { return m_terms.credit; }
  double OrderQuantity() const { return m_orderQty; }
  double RemainingQuantity() const { return m_remaining; }
  double PartQuantity() const { return m_partQty; }
  double ReferencePrice() const { return m_terms.refPrice; }
  int Countdown() const { return m_countdown; }
  int CountdownReload() const { return m_reload; }
  int PartsPlaced() const { return m_partsPlaced; }
  int PartsPlanned() const { return m_partsPlanned; }
  int SplitBase() const { return m_splitBase; }
  int SplitBaseWon() const { return m_splitBaseWon; }
  bool OrderInFlight() const { return m_inFlight > 0; }
  bool HasSplitStock() const { return !m_terms.stock.code.empty(); }
  // The result line last logged.
  const std::wstring& LastResultLine() const { return m_lastResultLine; }
  // The number of the part (1 the first) whose outcome the broker left unknown, which stopped
  // the running order; 0 when none did.
  int UnknownPart() const { return m_unknownPart; }
  // The number of the part the broker refused, which stopped the running order; 0 when none.
  int RefusedPart() const { return m_refusedPart; }
  // The number of the part that reached no broker, which stopped the running order; 0 when
  // none did.
  int UnsentPart() const { return m_unsentPart; }
  // True once the user stopped the running order with the cancel button.
  bool Cancelled() const { return m_cancelled; }

  // Whole-number formatting with thousands separators (the support library's number text
  // with no decimals).
  static std::wstring FormatAmount(double value);
  // The leading whole number of a text after its commas are dropped ("1,500" → 1500,
  // "12.7" → 12, letters → 0).
  static long long LeadingNumber(const std::wstring& text);
  // A price box's text in the units of the market's prices: a dollar or coin price keeps its
  // decimals ("1.49" → 1.49); a won price reads as LeadingNumber, in whole won.
  static double PriceNumber(const std::wstring& text, int market);
  // A price as the price box shows it: a dollar or coin price with its decimals ("1.49"), a won
  // price as FormatAmount.
  static std::wstring FormatPrice(double price, int market);

 private:
  // What an order goes out with, taken from the form when it is placed. The running order keeps
  // the terms of the order last sent that replaced it: every later part of a split goes out from
  // them alone, whatever the form, a later check that fails, a declined question, the cash/credit
  // list or the toolbar's split base say meanwhile.
  struct Terms {
    OrderStock_s stock;
    std::wstring account;
    int market = 1;
    int side = 1;
    int credit = 1;
    int loanDate = 0;
    int orderType = 3;      // the form's order type (3 market price)
    double orderPrice = 0;  // 0: a market order
    double refPrice = 0;    // the unit price of the order's amounts
    double capPrice = 0;    // the highest unit price the order was worked out at
    int splitBase = 50;
    int splitBaseWon = 500000;
    // What one unit of the order's prices is worth in won when the order was worked out (the
    // dollar's rate for an overseas stock, 1 for a won price).
    double wonPerUnit = 1;
    double limitWon = 0;   // the user's per-order limit in won; 0: none
    bool confirm = false;  // the outcomes are also shown in boxes
  };
  // What an order went out for, taken when it is sent: its reply is told against this, whatever
  // the form shows by then.
  struct Ticket {
    std::wstring code;
    std::wstring name;
    std::wstring account;
    bool confirm = false;  // the outcome is also shown in a box
    int generation = 0;    // kNoGeneration: an order at once beside a running split
    int part = 1;          // 1 the first part, then each later part of a split order
    int market = 1;        // the order's market (its quantity's texts follow it)
    // The order's stop, shared with the order worker's queue.
    std::shared_ptr<orv::COrderStop> stop = std::make_shared<orv::COrderStop>();
  };
  static constexpr int kNoGeneration = -1;
  static Ticket MakeTicket(const Terms& terms, int generation, int part);
  // The order of `terms` for a quantity and its amount.
  static OrderSend_s MakeOrder(const Terms& terms, double quantity, double amount, bool splitPart,
                               int partsPlaced);
  // A split part never reaches the single-order cap: at most the shares whose amount at `price`
  // stays below it.
  static double BelowOnceCap(double shares, double price);
  // At most the shares worth `limitWon` when one share is worth `shareWon`, but at least one
  // share of `shares` (no limit: all).
  static double WithinLimit(double shares, double shareWon, double limitWon);
  // An amount in the order's currency with that currency named; a foreign one also in won.
  static std::string MoneyText(double amount, const Terms& terms);
  bool RefuseOverCap(const std::string& sideText, bool confirm);
  // A split order counts down, or one of its parts is out and the user has not stopped it.
  bool SplitRunning() const { return !m_cancelled && (m_countdown > 0 || m_partOut); }
  void FinishFirstPart(const Ticket& ticket, double firstPart, const OrderReply_s& reply);
  void FinishSplitPart(const Ticket& ticket, double part, const OrderReply_s& reply);
  // The result line in the log; with confirm also in a box, followed there by `more`.
  void WriteResultLine(const Ticket& ticket, int result, const std::wstring& outcome,
                       double quantity, bool success, const std::wstring& more = L"");
  // Stops the running split at a part the broker refused or that reached no broker; answers
  // what the box adds to the part's result line.
  std::wstring StopSplitAt(const Ticket& ticket, const OrderReply_s& reply);
  // What the box adds to the line of an order that was not placed: the broker's message (or
  // that nothing reached a broker) and that an order the broker asked for again was not sent
  // again; each on a line of its own.
  static std::wstring WhyNotPlaced(const OrderReply_s& reply);
  // Hands the order over with the ticket's stop; `finish` takes its reply unless the order was
  // withdrawn meanwhile (the withdrawal told the form already) or the model is gone.
  bool Send(OrderSend_s order, const Ticket& ticket,
            std::function<void(COrderEntry&, const OrderReply_s&)> finish);
  // The ticket's order is answered: it no longer waits to be withdrawn.
  void Answered(const Ticket& ticket);
  // On the user's stop: pulls the running order's part that still waits in the order worker's
  // queue. True when it was pulled (it never goes out); it is then told as not sent.
  bool WithdrawWaitingPart();
  // The status of an order the user stopped (naming the part that was at the broker then).
  std::wstring CancelledStatus() const;
  void ShowCountdownStatus();
  bool Fail(const char* message, OrderField field);

  IOrderDesk& m_desk;
  // Replies that arrive after the model is gone are dropped.
  std::shared_ptr<bool> m_alive;

  // The form: the selected stock, the code text and the setters' values.
  OrderStock_s m_stock;
  std::wstring m_codeText;
  int m_credit = 1;
  int m_loanDate = 0;
  int m_splitBase = 50;
  int m_splitBaseWon = 500000;
  // The running order: what it goes out with, and its quantities.
  Terms m_terms;
  double m_orderQty = 0;
  double m_partQty = 0;
  double m_remaining = 0;
  int m_countdown = 0;
  int m_reload = 0;
  int m_partsPlaced = 0;
  int m_partsPlanned = 1;
  int m_generation = 0;  // each new running order; replies of an older one change no quantity
  int m_inFlight = 0;    // orders handed to the view and not answered yet
  bool m_partOut = false;  // a later part of the running split is out
  double m_partOutQty = 0;  // its quantity
  bool m_cancelled = false;
  int m_cancelledPart = 0;  // the part that was at the broker when the user stopped the order
  bool m_asking = false;    // the cancel question is open: no part goes out
  // The running order's part handed over and not answered (first or later part), which the
  // user's stop withdraws while it still waits in the order worker's queue.
  Ticket m_partTicket;
  double m_partTicketQty = 0;
  bool m_partWaiting = false;
  // The stops of every order handed over and not answered: a model that goes withdraws those
  // still waiting, as nothing would take their replies.
  std::vector<std::shared_ptr<orv::COrderStop>> m_outStops;
  int m_unknownPart = 0;
  int m_refusedPart = 0;
  int m_unsentPart = 0;
  std::wstring m_lastResultLine;
  std::function<void()> m_ticksWanted;
  void WantTicks() {
    if (m_ticksWanted) m_ticksWanted();
  }
};

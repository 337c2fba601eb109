#include "plugin/orders/OrderEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/support/TextConv.h"

namespace {

constexpr double kMaxOnceAmount = 10000000.0;  // the most one order may be, in won
constexpr size_t kFieldLen = 49;                 // the form's boxes are read this far
constexpr size_t kResultLineLen = 999;
constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;
constexpr int kMarketOrderType = 3;
constexpr int kLimitOrderType = 0;
constexpr uint8_t kMarketAbroad = 2;    // overseas stocks, priced in dollars
constexpr uint8_t kMarketCoinWon = 9;   // coins quoted in won
constexpr uint8_t kMarketCoinBtc = 10;  // coins quoted in another coin

// printf into a UTF-8 text.
__attribute__((format(printf, 1, 2))) std::string StrPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

std::wstring W(const std::string& utf8) { return Utf8ToWide(utf8); }
std::string N(const std::wstring& wide) { return WideToUtf8(wide); }

// A quantity of an order of `market` as the texts show it: a coin's with its decimals (up to
// eight, no trailing zeros), a stock's in whole shares ("3주").
std::string QuantityText(double quantity, int market) {
  if (market != kMarketCoinWon && market != kMarketCoinBtc) return StrPrintf("%.0f주", quantity);
  std::string text = StrPrintf("%.8f", quantity);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::wstring WithoutCommas(const std::wstring& text) {
  std::wstring out = text.substr(0, std::min(text.size(), kFieldLen));
  out.erase(std::remove(out.begin(), out.end(), L','), out.end());
  return out;
}

// A share quantity is whole: cut down, and at least one share while one is wanted at all.
double WholeShares(double quantity) {
  const double whole = std::floor(quantity);
  return whole < 1 && quantity > 0 ? 1 : whole;
}

}  // namespace

COrderEntry::COrderEntry(IOrderDesk& desk) : m_desk(desk), m_alive(std::make_shared<bool>(true)) {}

COrderEntry::~COrderEntry() {
  // Orders still waiting for the order worker go nowhere: nothing would take their replies,
  // and nobody could stop them any more.
  for (const auto& stop : m_outStops) stop->Withdraw();
  *m_alive = false;
}

void COrderEntry::SetSplitBase(int units) {
  m_splitBase = units;
  m_splitBaseWon = units * 10000;
}

std::wstring COrderEntry::FormatAmount(double value) {
  const bool negative = value < 0;
  std::string digits = StrPrintf("%.0f", std::fabs(value));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (negative && out != "0") out.insert(out.begin(), '-');
  return W(out);
}

long long COrderEntry::LeadingNumber(const std::wstring& text) {
  const std::wstring clean = Trimmed(WithoutCommas(text));
  return clean.empty() ? 0 : std::wcstoll(clean.c_str(), nullptr, 10);
}

namespace {
// Markets whose prices run in cents or smaller steps: overseas shares in dollars, coins.
bool PriceHasDecimals(int market) {
  return market == kMarketAbroad || market == kMarketCoinWon || market == kMarketCoinBtc;
}
}  // namespace

double COrderEntry::PriceNumber(const std::wstring& text, int market) {
  if (!PriceHasDecimals(market)) return static_cast<double>(LeadingNumber(text));
  // Only a sign, digits and a decimal point are read: "1.49" is 1.49, "1.49$" is 1.49, and a
  // text that is no plain number ("inf", "0x10", "1e5") reads no further than its digits.
  const std::wstring clean = Trimmed(WithoutCommas(text));
  size_t end = !clean.empty() && (clean[0] == L'-' || clean[0] == L'+') ? 1 : 0;
  bool point = false;
  for (; end < clean.size(); ++end) {
    if (clean[end] == L'.' && !point)
      point = true;
    else if (!std::iswdigit(clean[end]))
      break;
  }
  const std::wstring number = clean.substr(0, end);
  return number.empty() ? 0 : std::wcstod(number.c_str(), nullptr);
}

std::wstring COrderEntry::FormatPrice(double price, int market) {
  if (!PriceHasDecimals(market)) return FormatAmount(price);
  // The whole part with thousands separators, then the decimals the price has (none for a
  // whole price).
  std::string digits = StrPrintf("%.8f", std::fabs(price));
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  const size_t point = digits.find('.');
  const std::string decimals = point == std::string::npos ? "" : digits.substr(point);
  std::wstring out = FormatAmount(std::trunc(std::fabs(price))) + W(decimals);
  if (price < 0 && out != L"0") out.insert(out.begin(), L'-');
  return out;
}

bool COrderEntry::Fail(const char* message, OrderField field) {
  m_desk.Box(W(message), L"ERROR", kBoxOk | kBoxError);
  m_desk.Focus(field);
  return false;
}

bool COrderEntry::PlaceOrder(const OrderForm_s& form, int credit, int interval, bool confirm) {
  // The order is worked out on terms of its own: a running split takes none of them unless this
  // order is sent and replaces it.
  Terms terms;
  // 1. to 9.: the form's checks, in order.
  terms.market = form.market > 0 ? form.market : 1;
  terms.account = Trimmed(form.account);
  // An account text that names none of the view's accounts would send the order nowhere (or
  // to an account the user did not choose): it is refused as an empty one.
  if (terms.account.size() < 3 || !m_desk.HasAccount(terms.account))
    return Fail("계좌번호를 입력 해 주세요~!", OrderField::kAccount);
  m_codeText = Trimmed(form.code);
  if (m_codeText.empty()) return Fail("종목코드를 입력 해 주세요~!", OrderField::kCode);
  m_stock = m_desk.FindStock(terms.market, m_codeText);
  if (!m_stock.found) {
    m_stock = OrderStock_s();
    return Fail("잘못된 종목코드 입니다~!", OrderField::kCode);
  }
  // From here the form follows the stock the order names.
  WantTicks();
  terms.stock = m_stock;
  terms.side = form.sell ? kSideSell : kSideBuy;
  // A dollar or coin price is read with its decimals: a limit goes out at the price as typed.
  const int priceMarket = m_stock.market ? m_stock.market : terms.market;
  double checkPrice = PriceNumber(form.price, priceMarket);
  if (checkPrice <= 0) checkPrice = m_stock.price;
  if (checkPrice <= 0)
    return Fail(
        "가격이 설정되어 있지 않습니다~!\n종목을 검색해 주시거나, 가격을 입력해 주세요",
        OrderField::kPrice);
  const std::string sideText = terms.side == kSideSell ? "매도 주문" : "매수 주문";
  const double orderQty = static_cast<double>(LeadingNumber(form.quantity));
  if (orderQty < 1) return Fail("주문수량을 0보다 큰 수로 입력 해 주세요~!", OrderField::kQuantity);
  terms.orderType = form.orderType == kMarketOrderType ? kMarketOrderType : kLimitOrderType;
  if (terms.orderType == kMarketOrderType) {
    terms.orderPrice = 0;
  } else {
    // A limit goes out at the price the user typed and sees in the price box, never at a
    // current price the box does not show.
    terms.orderPrice = PriceNumber(form.price, priceMarket);
    if (!(terms.orderPrice > 0))
      return Fail("주문가격을 0보다 큰 수로 입력 해 주세요~!", OrderField::kPrice);
  }

  // 10. to 12.: the order's terms and amounts. The form's credit kind stays the list's: a
  // credit order's kind is this order's alone.
  terms.credit = credit;
  terms.loanDate = m_loanDate;
  terms.splitBase = m_splitBase;
  terms.splitBaseWon = m_splitBaseWon;
  terms.confirm = confirm;
  // A price in dollars meets the won figures below (the split amounts, the single-order cap and
  // the per-order limit) at the rate in force; without a rate nothing can be weighed.
  terms.wonPerUnit =
      m_desk.WonPerPriceUnit(m_stock.market ? m_stock.market : terms.market, m_stock.code);
  if (!(terms.wonPerUnit > 0))
    return Fail(
        "원화 환율을 알 수 없어 주문 금액을 원화로 계산할 수 없습니다~!\n잠시 후 다시 "
        "주문해 주세요",
        OrderField::kNone);
  terms.limitWon = std::max(0.0, m_desk.PerOrderLimitWon());
  const double rate = terms.wonPerUnit;
  double partQty = 0;
  terms.refPrice = terms.orderPrice > 0 ? terms.orderPrice
                   : m_stock.price > 0  ? m_stock.price
                                        : checkPrice;
  terms.capPrice = std::max(terms.refPrice, checkPrice);
  // The parts are sized at the highest of these prices: a price box lower than the stock's own
  // price never makes a part worth more than its amount.
  const double sizePrice = terms.capPrice;
  const double total = orderQty * terms.refPrice;
  const double totalWon = total * rate;
  const double checkTotalWon = orderQty * sizePrice * rate;
  const double splitBuy = terms.side == kSideBuy ? m_desk.SplitBuyAmountWon() : 0;
  const double buyCap = std::min(checkTotalWon, splitBuy);

  // 13. and 14.: the first part.
  double first = orderQty;
  bool wholeAtOnce = true;
  // Set when one share is worth more than the user's per-order limit: every part is one share.
  std::string oneShareText;
  if (interval == 0) {
    if (totalWon >= kMaxOnceAmount) return RefuseOverCap(sideText, confirm);
  } else {
    if (terms.side == kSideBuy && buyCap > 0) {
      partQty = std::min(WholeShares(buyCap / (sizePrice * rate)), orderQty);
      first = partQty;
      wholeAtOnce = false;
    } else if (terms.splitBase < 0) {
      // A percentage of the quantity; a buy without a split-buy amount is split the same way
      // (its lower bound, the split-buy amount, is then 0).
      double part = -terms.splitBase / 100.0 * orderQty;
      if (part * terms.refPrice * rate > kMaxOnceAmount)
        part = kMaxOnceAmount / (sizePrice * rate);
      else if (m_desk.SplitBuyAmountWon() > part * terms.refPrice * rate)
        part = m_desk.SplitBuyAmountWon() / (sizePrice * rate);
      partQty = std::min(WholeShares(part), orderQty);
      first = partQty;
      wholeAtOnce = false;
    } else if (totalWon > terms.splitBaseWon && terms.splitBaseWon > 0) {
      first = std::min(WholeShares(terms.splitBaseWon / (terms.refPrice * rate)), orderQty);
    }
    // Every part is an order of its own: none reaches the single-order cap, none is worth more
    // than the user's per-order limit at the stock's price now.
    first = BelowOnceCap(first, terms.capPrice * rate);
    if (first < 1) return RefuseOverCap(sideText, confirm);
    const double weighWon = std::max(terms.capPrice, m_stock.price) * rate;
    first = WithinLimit(first, weighWon, terms.limitWon);
    if (partQty > 0) partQty = first;
    if (terms.limitWon > 0 && weighWon > terms.limitWon)
      oneShareText = StrPrintf("1주 금액(%s원)이 1회 주문 한도(%s원)보다 커서 1주씩 분할 %s합니다.",
                               N(FormatAmount(weighWon)).c_str(),
                               N(FormatAmount(terms.limitWon)).c_str(), sideText.c_str());
  }
  wholeAtOnce = wholeAtOnce && first >= orderQty;
  const double firstAmount =
      wholeAtOnce ? total : first * (m_stock.price > 0 ? m_stock.price : terms.refPrice);
  const double remaining = orderQty - first;

  // 15. and 16.: the texts and the question. Every amount names its currency; one in dollars
  // also shows its worth in won.
  const std::string totalText = MoneyText(total, terms);
  const std::string restText = MoneyText(total - firstAmount, terms);
  const std::string partText = MoneyText(partQty * terms.refPrice, terms);
  const std::string loanText = StrPrintf("%08d", terms.loanDate);
  const std::string headBlock =
      terms.credit == 2
          ? StrPrintf("신용 %s\n-----------------\n대출일 : %s\n수량 : %s\n전체 금액: %s",
                      sideText.c_str(), loanText.c_str(),
                      QuantityText(orderQty, terms.market).c_str(), totalText.c_str())
          : StrPrintf("현금 %s\n-----------------\n수량 : %s\n전체 금액:%s", sideText.c_str(),
                      QuantityText(orderQty, terms.market).c_str(), totalText.c_str());
  // A limit order's question names the unit price it goes out at. The question names the stock
  // the lookup found and the account, so that a name typed in the code box that matches another
  // stock, or another account, is seen before yes.
  const std::string head =
      (terms.orderType == kMarketOrderType
           ? headBlock
           : headBlock + StrPrintf("\n주문 단가(지정가) : %s", MoneyText(terms.orderPrice, terms).c_str())) +
      StrPrintf("\n종목 : %s(%s)\n계좌 : %s", N(terms.stock.name).c_str(),
                N(terms.stock.code).c_str(), N(terms.account).c_str());
  const std::string baseText = terms.splitBase >= 0
                                   ? StrPrintf("%d만원", terms.splitBase)
                                   : StrPrintf("%d%% (%s)", -terms.splitBase, partText.c_str());
  const int reload = interval == 10 ? 10 : interval == 20 ? 20 : 5;
  std::string question;
  if (remaining > 0)
    question = StrPrintf(
        "%s\n----------------------\n분할 %s할까요?\n전체 %s 중, %s를 먼저 주문\n     "
        "(나머지 %s는 %d초후 자동 주문)\n분할 금액 : %s\n총 금액 : %s\n남은 주문 금액 : "
        "%s%s%s\n\n%s 할까요?",
        head.c_str(), sideText.c_str(), QuantityText(orderQty, terms.market).c_str(),
        QuantityText(first, terms.market).c_str(), QuantityText(remaining, terms.market).c_str(),
        reload, baseText.c_str(), totalText.c_str(), restText.c_str(),
        oneShareText.empty() ? "" : "\n", oneShareText.c_str(), sideText.c_str());
  else
    question = StrPrintf(
        "%s\n----------------------\n총 금액(%s)을 한번(1회)에 %s할까요?\n(주문금액이 크면, "
        "체결가격에 차이가 많이 납니다.)\n\n%s 할까요?",
        head.c_str(), totalText.c_str(), sideText.c_str(), sideText.c_str());

  // 17.: the parts the progress bar counts (shown once the order is sent: a running split's
  // bar stays its own until then).
  const double partAmount = partQty * terms.refPrice;
  const int partsPlanned = partAmount > 0 ? static_cast<int>(std::ceil(total / partAmount)) : 1;

  // 18. and 19.: the question, then the order. A split order replaces the running order; an
  // order at once does so only when no split runs, else it goes out beside the split, which
  // runs on unchanged.
  const bool replaces = interval != 0 || !SplitRunning();
  const int generation = replaces ? m_generation + 1 : kNoGeneration;
  const Ticket ticket = MakeTicket(terms, generation, 1);
  if (confirm && m_desk.Box(W(question), L"QUESTION", kBoxYesNo | kBoxQuestion) != kBoxAnswerYes) {
    WriteResultLine(ticket, kEntryNoOrder, L"실패", first, false);
    return false;
  }
  if (m_desk.SimulationRunning()) {
    WriteResultLine(ticket, kEntrySimulationOn, L"실패", first, false);
    return false;
  }
  const bool sent = Send(MakeOrder(terms, first, firstAmount, false, 1), ticket,
                         [ticket, first](COrderEntry& entry, const OrderReply_s& reply) {
                           entry.FinishFirstPart(ticket, first, reply);
                         });
  if (!sent) {
    WriteResultLine(ticket, kEntryNoOrder, L"실패", first, false);
    return false;
  }
  ++m_inFlight;
  WantTicks();
  if (!oneShareText.empty()) m_desk.AddLogLine(W(oneShareText) + L"\n");
  if (!replaces) return true;

  // 20. and 21.: the order sent is the running order now; the reply settles its quantities.
  m_generation = generation;
  m_terms = terms;
  m_orderQty = orderQty;
  m_partQty = partQty;
  m_remaining = interval == 0 ? 0 : remaining;
  m_partsPlanned = partsPlanned;
  m_partsPlaced = 1;
  m_partOut = false;
  m_cancelled = false;
  m_cancelledPart = 0;
  m_unknownPart = 0;
  m_refusedPart = 0;
  m_unsentPart = 0;
  m_partTicket = ticket;
  m_partTicketQty = first;
  m_partWaiting = true;
  m_desk.ShowProgress(1, m_partsPlanned);
  m_countdown = m_remaining > 0 ? reload : 0;
  m_reload = m_remaining > 0 ? reload : 0;
  return true;
}

bool COrderEntry::RefuseOverCap(const std::string& sideText, bool confirm) {
  if (confirm)
    m_desk.Box(W(StrPrintf("1회 %s 금액 최대는 %s입니다.\n\n분할 %s 부탁드립니다.",
                           sideText.c_str(), "1000만원", sideText.c_str())),
               L"ERROR", kBoxOk | kBoxError);
  return false;
}

double COrderEntry::WithinLimit(double shares, double shareWon, double limitWon) {
  if (limitWon <= 0 || shareWon <= 0) return shares;
  // A share worth more than the limit still goes, one share a part.
  return std::min(shares, std::max(1.0, std::floor(limitWon / shareWon)));
}

std::string COrderEntry::MoneyText(double amount, const Terms& terms) {
  const std::string won = N(FormatAmount(amount * terms.wonPerUnit)) + "원";
  if (terms.wonPerUnit == 1) return won;
  std::string foreign;
  if (terms.stock.market == kMarketAbroad) {
    // Dollars and cents.
    const long long cents = std::llround(std::fabs(amount) * 100);
    foreign = StrPrintf("$%s%s.%02lld", amount < 0 && cents > 0 ? "-" : "",
                        N(FormatAmount(static_cast<double>(cents / 100))).c_str(), cents % 100);
  } else {
    // A coin priced in another coin: its quote currency's name leads the code ("BTC-ETH").
    const size_t dash = terms.stock.code.find(L'-');
    foreign =
        StrPrintf("%.8g %s", amount,
                  dash == std::wstring::npos ? "" : N(terms.stock.code.substr(0, dash)).c_str());
  }
  return foreign + " (" + won + ")";
}

double COrderEntry::BelowOnceCap(double shares, double price) {
  if (price <= 0) return shares;
  // The largest whole number n with n x price (won a share) within the cap: a part may reach
  // the cap, as a percentage part held to it does, but never go above it.
  const double most = std::floor(kMaxOnceAmount / price);
  return std::min(shares, std::max(0.0, most));
}

COrderEntry::Ticket COrderEntry::MakeTicket(const Terms& terms, int generation, int part) {
  Ticket ticket;
  ticket.code = terms.stock.code;
  ticket.name = terms.stock.name;
  ticket.account = terms.account;
  ticket.confirm = terms.confirm;
  ticket.generation = generation;
  ticket.part = part;
  ticket.market = terms.market;
  return ticket;
}

OrderSend_s COrderEntry::MakeOrder(const Terms& terms, double quantity, double amount,
                                   bool splitPart, int partsPlaced) {
  OrderSend_s order;
  order.market = terms.market;
  order.account = terms.account;
  order.code = terms.stock.code;
  order.side = terms.side;
  order.credit = terms.credit;
  order.quantity = quantity;
  order.priceType = terms.orderType;
  order.price = terms.orderPrice;
  order.amount = amount;
  order.loanDate = terms.loanDate;
  order.splitPart = splitPart;
  order.partsPlaced = partsPlaced;
  return order;
}

namespace {

const wchar_t* OutcomeWord(OrderReplyKind kind) {
  switch (kind) {
    case OrderReplyKind::kPlaced:
      return L"성공";
    case OrderReplyKind::kUnknown:
      return L"미확인";
    default:
      return L"실패";
  }
}

}  // namespace

bool COrderEntry::Send(OrderSend_s order, const Ticket& ticket,
                       std::function<void(COrderEntry&, const OrderReply_s&)> finish) {
  order.stop = ticket.stop;
  std::weak_ptr<bool> alive = m_alive;
  const bool sent = m_desk.SendOrder(
      order, [this, alive, stop = ticket.stop, finish = std::move(finish)](const OrderReply_s& reply) {
        auto live = alive.lock();
        // A withdrawn order was told as not sent when it was withdrawn.
        if (live && *live && !stop->Withdrawn()) finish(*this, reply);
      });
  if (sent) m_outStops.push_back(ticket.stop);
  return sent;
}

void COrderEntry::Answered(const Ticket& ticket) {
  m_outStops.erase(std::remove(m_outStops.begin(), m_outStops.end(), ticket.stop),
                   m_outStops.end());
  if (m_partTicket.stop == ticket.stop) m_partWaiting = false;
}

bool COrderEntry::WithdrawWaitingPart() {
  if (!m_partWaiting || m_partTicket.generation != m_generation) return false;
  // Taken by the order worker: it is at the broker, and its reply comes as always.
  if (!m_partTicket.stop->Withdraw()) return false;
  Answered(m_partTicket);
  m_inFlight = std::max(0, m_inFlight - 1);
  m_partOut = false;
  // Not placed: the order is left as it was.
  m_remaining = m_orderQty;
  // The line tells that the part was not ordered; the user has just been asked, so no box.
  Ticket told = m_partTicket;
  told.confirm = false;
  WriteResultLine(told, kEntryNoOrder, OutcomeWord(OrderReplyKind::kNotSent), m_partTicketQty,
                  false);
  return true;
}

void COrderEntry::FinishFirstPart(const Ticket& ticket, double firstPart,
                                  const OrderReply_s& reply) {
  Answered(ticket);
  m_inFlight = std::max(0, m_inFlight - 1);
  const bool placed = reply.kind == OrderReplyKind::kPlaced;
  const bool unknown = reply.kind == OrderReplyKind::kUnknown;
  const bool current = ticket.generation == m_generation;
  std::wstring stopped;
  if (current) {
    if (placed) m_orderQty -= firstPart;
    if (unknown) {
      // The broker may have executed the part: nothing more of this order goes out until the
      // user has looked at the balance.
      m_countdown = 0;
      m_unknownPart = ticket.part;
      ShowCountdownStatus();
    } else if ((reply.kind == OrderReplyKind::kRefused ||
                reply.kind == OrderReplyKind::kNotSent) &&
               SplitRunning()) {
      stopped = StopSplitAt(ticket, reply);
    }
  }
  // An order at once that was not placed says why, as a split part does.
  if (stopped.empty() &&
      (reply.kind == OrderReplyKind::kRefused || reply.kind == OrderReplyKind::kNotSent)) {
    stopped = L"\n" + WhyNotPlaced(reply);
    if (stopped.back() == L'\n') stopped.pop_back();
  }
  WriteResultLine(ticket, reply.result, OutcomeWord(reply.kind), firstPart, placed, stopped);
}

std::wstring COrderEntry::StopSplitAt(const Ticket& ticket, const OrderReply_s& reply) {
  // The broker said no with its code, or the part reached no broker at all (no account or
  // agent, the order worker stopped, a market the broker does not trade): the same part would
  // fail again at every expiry, or go out long after the user was told it failed. The split
  // stops here and the user is told why; what is left is ordered only when the user orders
  // again.
  m_countdown = 0;
  m_partOut = false;
  if (reply.kind == OrderReplyKind::kRefused)
    m_refusedPart = ticket.part;
  else
    m_unsentPart = ticket.part;
  ShowCountdownStatus();
  return L"\n" + WhyNotPlaced(reply) +
         W(StrPrintf("분할 주문을 중지했습니다. 남은 %s는 주문하지 않습니다.",
                     QuantityText(m_orderQty, m_terms.market).c_str()));
}

std::wstring COrderEntry::WhyNotPlaced(const OrderReply_s& reply) {
  std::wstring text;
  if (!reply.message.empty())
    text += reply.message + L"\n";
  else if (reply.kind != OrderReplyKind::kRefused)
    text += W("주문이 증권사에 전송되지 않았습니다.\n");
  if (reply.retryAsked)
    text += W("증권사가 주문을 다시 요청했습니다. 주문은 다시 보내지 않았습니다.\n");
  return text;
}

void COrderEntry::WriteResultLine(const Ticket& ticket, int result, const std::wstring& outcome,
                                  double quantity, bool success, const std::wstring& more) {
  std::wstring line =
      W(StrPrintf("주문 결과[%s]:%d(0x%X) %s(%s) %s [ACC:%s]\n", N(outcome).c_str(), result,
                  static_cast<unsigned>(result), N(ticket.name).c_str(), N(ticket.code).c_str(),
                  QuantityText(quantity, ticket.market).c_str(), N(ticket.account).c_str()));
  if (line.size() > kResultLineLen) line.resize(kResultLineLen);
  m_lastResultLine = line;
  m_desk.AddLogLine(line);
  if (!ticket.confirm) return;
  if (success)
    m_desk.Box(line, L"INFORMATION", kBoxOk | kBoxInformation);
  else
    m_desk.Box(line + more, L"ERROR", kBoxOk | kBoxError);
}

int COrderEntry::PlaceNextSplitPart(int flag) {
  // Every part goes out on the running order's terms, never the form's.
  const Terms& terms = m_terms;
  if (terms.stock.code.empty()) return -1;
  const double q = m_orderQty;
  // The won figures meet a dollar price at the rate in force now (else the order's own).
  double rate = m_desk.WonPerPriceUnit(terms.stock.market, terms.stock.code);
  if (!(rate > 0)) rate = terms.wonPerUnit;
  double part;
  if (m_partQty > 0) {
    part = std::min(m_partQty, q);
  } else if (terms.splitBase < 0) {
    part = WholeShares(-terms.splitBase / 100.0 * q);
  } else if (terms.refPrice * q * rate > terms.splitBaseWon && terms.splitBaseWon > 0 &&
             terms.refPrice > 0) {
    part = WholeShares(terms.splitBaseWon / (terms.refPrice * rate));
  } else {
    part = q;
  }
  // The cap and the per-order limit hold at the price the order was worked out at, or the
  // stock's price now when that has risen since.
  const double priceNow = m_desk.StockPrice(terms.stock.market, terms.stock.code);
  const double weighWon = std::max(terms.capPrice, priceNow) * rate;
  part = WithinLimit(BelowOnceCap(part, weighWon), weighWon, terms.limitWon);
  part = std::min(std::floor(part), std::floor(q));
  // Less than one share left: the split is over.
  if (q < 1) return -1;
  if (part < 1) {
    // One share is now worth more than the single-order cap (a share above the per-order limit
    // still goes, one a part): no part can go out, and the split stops with what is left,
    // saying why, rather than tell it done.
    const Ticket ticket = MakeTicket(terms, m_generation, m_partsPlaced);
    m_remaining = q;
    OrderReply_s notSent;
    notSent.message =
        W(StrPrintf("1주 금액(%s원)이 1회 주문 금액 최대(%s원)를 넘어 주문하지 않았습니다.",
                    N(FormatAmount(weighWon)).c_str(), N(FormatAmount(kMaxOnceAmount)).c_str()));
    const std::wstring stopped = StopSplitAt(ticket, notSent);
    WriteResultLine(ticket, kEntryNoOrder, OutcomeWord(OrderReplyKind::kNotSent), 0, false,
                    stopped);
    return kEntryNoOrder;
  }
  if (m_partQty <= 0 && terms.splitBase < 0) m_partQty = part;
  m_remaining = q - part;

  const OrderSend_s order = MakeOrder(terms, part, part * terms.refPrice, true, m_partsPlaced);
  const Ticket ticket = MakeTicket(terms, m_generation, m_partsPlaced);
  if (!Send(order, ticket, [ticket, part](COrderEntry& entry, const OrderReply_s& reply) {
        entry.FinishSplitPart(ticket, part, reply);
      })) {
    // The view's order worker does not run (logged out, the workers stopped): the part was not
    // sent, and the split stops rather than send it whenever the worker runs again.
    m_remaining = q;
    OrderReply_s notSent;
    notSent.message = W("주문 작업이 중지되어 주문이 전송되지 않았습니다.");
    const std::wstring stopped = StopSplitAt(ticket, notSent);
    WriteResultLine(ticket, kEntryNoOrder, OutcomeWord(OrderReplyKind::kNotSent), part, false,
                    stopped);
    return kEntryNoOrder;
  }
  ++m_inFlight;
  m_partOut = true;
  m_partOutQty = part;
  m_partTicket = ticket;
  m_partTicketQty = part;
  m_partWaiting = true;
  return 0;
}

void COrderEntry::FinishSplitPart(const Ticket& ticket, double part, const OrderReply_s& reply) {
  Answered(ticket);
  m_inFlight = std::max(0, m_inFlight - 1);
  const bool unknown = reply.kind == OrderReplyKind::kUnknown;
  const bool refused = reply.kind == OrderReplyKind::kRefused;
  const bool notSent = reply.kind == OrderReplyKind::kNotSent;
  const bool current = ticket.generation == m_generation;
  std::wstring stopped;
  if (current) {
    m_partOut = false;
    if (reply.kind == OrderReplyKind::kPlaced) {
      // What the per-order limit cut off was not ordered: it stays to be ordered.
      const double cut = std::clamp(std::floor(reply.cut), 0.0, part);
      m_orderQty -= part - cut;
    }
    // A part that was not placed (refused, not sent, or with an unknown outcome) leaves the
    // order as it was.
    m_remaining = m_orderQty;
    if (unknown) {
      // The broker may have executed the part: it is not sent again, nor is any further part.
      m_countdown = 0;
      m_unknownPart = ticket.part;
    } else if (refused || notSent) {
      stopped = StopSplitAt(ticket, reply);
    } else if (!m_cancelled && m_remaining >= 1) {
      // Placed: the next expiry follows.
      m_countdown = m_reload;
    } else {
      m_countdown = 0;
    }
    ShowCountdownStatus();
  }
  // An unknown, refused or unsent outcome is told like the first part's, even once another
  // order has followed.
  if (unknown || refused || notSent)
    WriteResultLine(ticket, reply.result, OutcomeWord(reply.kind), part, false, stopped);
}

void COrderEntry::OnTimer() {
  // The form follows the selected stock: its code and its current price (a price typed by the
  // user is overwritten here).
  if (m_stock.found) {
    m_stock.price = m_desk.StockPrice(m_stock.market, m_stock.code);
    m_codeText = m_stock.code;
    m_desk.ShowCodeAndPrice(m_stock.code, m_stock.price);
  }
  if (m_countdown == 0) return;
  // While the user is asked whether to stop, no part goes out.
  if (m_asking) return;
  // The next part waits for the answer to the one that is out.
  if (m_countdown == 1 && m_inFlight > 0) return;
  if (--m_countdown == 0) {
    ++m_partsPlaced;
    // A part the view did not take stops the split (PlaceNextSplitPart says so).
    if (PlaceNextSplitPart(0) == kEntryNoOrder) return;
  }
  ShowCountdownStatus();
}

void COrderEntry::ShowCountdownStatus() {
  // The status names the stock being ordered, whatever the form has been searched for since.
  const std::string code = N(m_terms.stock.code.empty() ? m_codeText : m_terms.stock.code);
  if (m_countdown > 0) {
    m_desk.ShowStatus(W(StrPrintf("%d(%s : %s)", m_countdown,
                                  QuantityText(m_remaining, m_terms.market).c_str(), code.c_str())),
                      kStatusWhite, kStatusRed);
    m_desk.ShowProgress(m_partsPlaced, m_partsPlanned);
  } else if (m_unknownPart > 0) {
    // Never "done": the part may or may not have been executed.
    m_desk.ShowStatus(W(StrPrintf("%d회째 주문 결과 미확인(%s)", m_unknownPart, code.c_str())),
                      kStatusWhite, kStatusOrange);
    m_desk.ShowProgress(m_unknownPart, m_partsPlanned);
  } else if (m_refusedPart > 0) {
    m_desk.ShowStatus(W(StrPrintf("%d회째 주문 거부로 분할 중지(%s)", m_refusedPart, code.c_str())),
                      kStatusWhite, kStatusMagenta);
    m_desk.ShowProgress(m_refusedPart, m_partsPlanned);
  } else if (m_unsentPart > 0) {
    m_desk.ShowStatus(
        W(StrPrintf("%d회째 주문 미전송으로 분할 중지(%s)", m_unsentPart, code.c_str())),
        kStatusWhite, kStatusMagenta);
    m_desk.ShowProgress(m_unsentPart, m_partsPlanned);
  } else if (m_cancelled) {
    // Stopped by the user: never "done". A part that was at the broker then stays ordered.
    m_desk.ShowStatus(CancelledStatus(), kStatusWhite, kStatusMagenta);
  } else if (m_inFlight == 0) {
    m_desk.ShowStatus(W(StrPrintf("%d회 완료(%s)", m_partsPlanned, code.c_str())), kStatusWhite,
                      kStatusBlue);
    m_desk.ShowProgress(m_partsPlanned, m_partsPlanned);
  }
}

std::wstring COrderEntry::CancelledStatus() const {
  if (m_cancelledPart <= 0) return L"*취소됨*";
  return W(StrPrintf("*취소됨* (%d회째 주문은 이미 전송됨)", m_cancelledPart));
}

void COrderEntry::OnCancel() {
  if (m_desk.SimulationRunning()) {
    m_desk.StopSimulation();
    m_desk.EnableOrderButton(true);
    m_desk.Box(W("시뮬레이션 모드가 중지되었습니다.\n시뮬레이션을 중지하면, 시세 변화에 따라서 "
                 "주문이 접수됩니다.\n시뮬레이션은 장 종료후에만 진행해 주세요."),
               L"INFORMATION", kBoxOk | kBoxInformation);
    return;
  }
  // The question names the stock whose part is due, whatever the form shows by now.
  if (SplitRunning() && !m_terms.stock.code.empty()) {
    // A part at the broker (its reply not in yet) is not withdrawn: the stop keeps every later
    // part from going out, and the question and the status say so.
    const bool partOut = m_countdown == 0 && m_partOut;
    const std::wstring question =
        partOut
            ? W(StrPrintf("%d회째 주문(%s/%s %s)은 이미 증권사로 전송되어 취소할 수 "
                          "없습니다.\n\n남은 %s의 분할 주문을 중지할까요?",
                          m_partsPlaced, N(m_terms.stock.name).c_str(),
                          N(m_terms.stock.code).c_str(),
                          QuantityText(m_partOutQty, m_terms.market).c_str(),
                          QuantityText(m_remaining, m_terms.market).c_str()))
            : W(StrPrintf("%d초 후에, 종목(%s/%s) %s의 주문이 접수될 예정입니다.\n\n주문을 "
                          "취소할까요?",
                          m_countdown, N(m_terms.stock.name).c_str(), N(m_terms.stock.code).c_str(),
                          QuantityText(m_remaining, m_terms.market).c_str()));
    const int generation = m_generation;
    // No part goes out while the user is asked; a reply may come in meanwhile.
    m_asking = true;
    const int answer = m_desk.Box(question, L"QUESTION", kBoxYesNo | kBoxQuestion);
    m_asking = false;
    // A reply that came in meanwhile may have ended the split (unknown, refused, not sent, or
    // the last part placed): its status stands.
    if (answer != kBoxAnswerYes || generation != m_generation || !SplitRunning()) return;
    // The stop is taken at once: a part that still waits in the order worker's queue (behind
    // another form's order) is pulled and never reaches a broker. Only a part the worker has
    // taken is at the broker and stays ordered.
    WithdrawWaitingPart();
    // The part the order worker has taken (the first part as well as a later one) is at the
    // broker and stays ordered.
    m_cancelledPart = m_partWaiting && m_partTicket.generation == m_generation ? m_partTicket.part
                      : m_partOut                                              ? m_partsPlaced
                                                                               : 0;
    m_countdown = 0;
    m_cancelled = true;
    m_desk.ShowStatus(CancelledStatus(), kStatusWhite, kStatusMagenta);
    return;
  }
  m_desk.Box(W("주문이 접수되어 있지 않거나, 이미 주문 완료되었습니다.\n취소할 주문이 없습니다."),
             L"ERROR", kBoxOk | kBoxError);
}

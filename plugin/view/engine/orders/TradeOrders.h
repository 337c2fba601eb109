#pragma once
// What one order carries through the engine's order routine (SendTradeOrder), the row the
// order-history tab shows for it, and the records of the plug-in's order table
// (WX_STOCK_ORDER).

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

struct Stock_s;
struct StockTrade_s;
struct group_info_s;

// SendTradeOrder's flags.
constexpr int kOrderFlagSound = 2;    // queue the buy or sell alert sound
constexpr int kOrderFlagHistory = 4;  // add an order-history row
// An order's price type, as the agents take it: a limit order goes out at its price, a market
// order without one.
constexpr int kOrderPriceLimit = 0;
constexpr int kOrderPriceMarket = 3;
// The sell pass's flags and value.
constexpr int kSellPassOrderFlags = 7;
constexpr int kSellPassOrderValue = 1;
// The loan kind every credit order hands its agent, whoever places it (the sell pass, the order
// forms and each part of a split order): the broker's own loan, the one the order forms offer
// ("자기융자"), which the securities agents send as "003" on a buy and "103" on a sale. No
// balance read tells a holding's loan kind apart (they give its loan date only), so one kind
// for every path keeps a sale repaying the loan the buy opened.
constexpr int kCreditLoanKind = 2;

// Results the order routines answer besides the broker's codes.
constexpr int kOrderNoAgent = -1;         // no agent was called
constexpr int kOrderNoStock = -998;       // PlaceUserOrder without a stock
constexpr int kOrderRefused = -300;       // PlaceUserOrder: the order was refused outright
constexpr int kOrderSimulationOn = -307;  // the price simulation runs: nothing reaches a broker

// The order queue's values. A holding the rules queued on real prices carries kQueuedOrder;
// one they queued while the price simulation ran carries the simulation's mode, negated: the
// sell pass never sends it, even when the simulation has ended before the pass reaches it.
constexpr int kQueuedOrder = 9999;
constexpr int QueuedOrderValue(int simulationMode) {
  return simulationMode != 0 ? -simulationMode : kQueuedOrder;
}
// The simulation mode a queued order was decided under (0: real prices).
constexpr int SimulationOfQueuedOrder(int value) { return value < 0 ? -value : 0; }


// The arguments of one order.
struct TradeOrderArgs_s {
  int market = 1;   // market kind (0 is taken as 1)
  int session = 1;  // the session state, handed to the agent as its exchange selector
  group_info_s* account = nullptr;
  int side = 2;  // 1 buy, 2 sell
  int reverse = 0;
  int cashCredit = 1;  // 1 cash, 2 credit
  Stock_s* stock = nullptr;
  std::wstring code;
  double quantity = 0;
  int priceType = kOrderPriceMarket;  // kOrderPriceLimit: at `price`
  double price = 0;                   // a limit order's price (a market order goes out without one)
  // Handed to the agent as its first value: the amount a market buy spends, which the
  // exchanges order by (KRW-... in won, BTC-... in BTC, USDT-... in USDT). 0: SendTradeOrder
  // reckons a coin's from the quantity and the coin's price in its own market's currency; the
  // stock brokers read none.
  double reserved1 = 0;
  double reserved2 = 0;
  std::string accountText;      // the agent's account text
  // Its number goes to the agent as the loan date of a credit sale (a buy names no loan).
  std::wstring orderCondition;
  // The loan a credit sale repays (yyyymmdd; 0 for any other order): the holding of that loan
  // is the one the order is for.
  int loanDate = 0;
  uint8_t orderByte = 0;
  std::wstring note;
  int flags = 0;     // kOrderFlag...
  // The order-history row's value; a cash order hands it to the agent as its credit kind (a
  // credit order hands kCreditLoanKind).
  int intValue = 0;
  // The order table's value of an order that no holding carries: the quantity the user asked
  // for before the per-order limit cut it (0: the ordered quantity).
  double requestedTotal = 0;
  // The price simulation's mode when the order was decided (0: none). An order decided on
  // simulated prices never reaches a broker, whatever the mode is when it is sent.
  int simulation = 0;
  // The holding the order is for (null: a manual order). SendTradeOrder never reads it: it
  // names the holding in the history row; the values come from `snapshot`.
  StockTrade_s* holding = nullptr;
  // The holding's values as the caller took them under the view lock (another thread may
  // free the holding while the order is out).
  const StockTrade_s* snapshot = nullptr;
};

// What became of an order.
enum class OrderOutcome {
  kNotSent,  // no agent was called, or nothing reached the broker (price simulation)
  kPlaced,   // the broker accepted it and gave its order number
  kRefused,  // the broker answered and did not accept it
  kUnknown,  // no readable answer (time-out, reset, HTTP error, cut or unreadable reply): the
             // broker may have executed it; only the broker's own state settles it
};

// The price fields of a stock as read under the view lock: the quote and account workers
// write them there, so an order reads a copy taken once before it goes out.
struct StockPriceCopy_s {
  double cur_price = 0;
  double change = 0;  // against the previous close
  // A coin's price in the currency of its own market: won for KRW-..., BTC for BTC-..., USDT
  // for USDT-... (cur_price holds another market's coin in won once a rate is known); 0 when
  // none is known. Any other stock's is its cur_price.
  double market_price = 0;
};

// What one order answered.
struct TradeOrderResult_s {
  int result = kOrderNoAgent;
  int success = 0;
  double remaining = 0;
  std::wstring message;
  std::string orderNo;
  OrderOutcome outcome = OrderOutcome::kNotSent;
  double orderPrice = 0;  // the stock's price when the order went out
  // 1 when the broker refused it with a code that asks for the order again (8819, 2297): the
  // order routine never sends it again itself.
  int retryAsked = 0;
};

// An order whose effect the broker's balance has not shown yet: a placed sale, or an order
// whose outcome is unknown. Its holding is not ordered again until a balance read that began
// a settle time after the order names the holding (or no longer lists it).
struct OpenOrder_s {
  std::string key;  // the holding's identity (OpenOrderKey)
  std::string code;
  int side = 2;
  double quantity = 0;    // ordered
  double heldBefore = 0;  // the holding's quantity when the order went out
  int unknown = 0;        // 1: outcome unknown; 0: placed
  // A part the sell pass sent: of unknown outcome it waits for the broker as a placed one does
  // (the next part is sized on what the broker lists only once it shows this one).
  bool bySellPass = false;
  uint8_t market = 0;  // the stock's market kind (0: not known, as for an order read back)
  int64_t sentMs = 0;  // local wall time, ms since 1970
  std::string orderNo;
  bool settleAsked = false;  // the account step was asked for the settling balance read
  // A placed sale whose shares the broker's balance still lists: the account step is asked
  // again for a read from this time on (0: from the settle time), and the wait is logged once.
  int64_t askAfterMs = 0;
  bool waitLogged = false;
};

// One row of the order-history tab ("주문 내역"), as the engine hands it to the window side.
struct OrderHistoryRow_s {
  bool fromHolding = false;  // false for a manual order
  char marketLetter = 0;     // the stock's market code, 0 when the list gave none
  std::wstring code;
  std::wstring name;
  uint8_t market = 0;
  int8_t nation = 0;
  int side = 0;
  int intValue = 0;
  bool credit = false;
  double quantity = 0;
  double price = 0;  // the order price (the stock's current price for market orders)
  double avgPrice = 0;
  double amount = 0;        // quantity x average buy price
  double profitRate = 0;    // (order price - average) / average x 100, 0 without an average
  double changeRate = 0;    // against the previous close, 0 without one
  std::wstring orderTime;   // "hh:mm:ss.mmm"
  SYSTEMTIME orderClock{};  // the same local time
};

// The arguments of one WX_STOCK_ORDER row (InsertStockOrder).
struct StockOrderInsert_s {
  int creditFlag = 0;
  int buyOrSell = 1;  // 1 buy, other values sell
  std::string code;
  double price = 0;
  double quantity = 0;
  double requestedTotal = 0;
  int nth = 0;
  double avgBuyPrice = 0;
  double profitMoney = 0;
  double profitRate = 0;
  double cutProfitRate = 0;
  double minProfitRate = 0;
  double rateGap = 0;
  int simulation = 0;
  int autoTrade = 0;
  int ruleIndex = 0;
  std::string ruleName;
  std::string comment;  // empty, or why the row is not a plain record of a placed order
};

// One WX_STOCK_ORDER row read back.
struct StockOrderRecord_s {
  int idx = 0;
  char base_date[16]{};
  char code[32]{};
  double buy_cnt = 0;
  double sell_cnt = 0;
  double invest_money = 0;
  double profit_money = 0;
  double profit_rate = 0;
  double buy_price = 0;
  double sell_price = 0;
  int is_simulation = 0;
  int is_auto_trade = 0;
  int is_credit_loan = 0;
  int buy_or_sell = 0;
};

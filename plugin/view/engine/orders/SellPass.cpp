// The sell pass: the queued holdings are taken from the order queue and ordered one by one,
// 100 ms apart, through the one order routine (SendTradeOrder) that the order panel and the
// order dialog also use; each order gives one money-log line, and the pass reports its lines
// to the product's web server.

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/stocklib/AccountIdentity.h"
#include "platform/stocklib/StockAgentBase.h"
#include "platform/stocklib/StockCalc.h"
#include "platform/support/DateUtil.h"
#include "platform/support/TextConv.h"
#include "platform/win/Clock.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

using orv::win::CSingleLock;

namespace {

constexpr DWORD kOrderLogKind = 0;
constexpr DWORD kOrderSpacingMs = 100;
// The money-log text stops taking orders once it is longer than this.
constexpr size_t kMoneyLogLimit = 8000;
constexpr int kSideBuy = 1;
constexpr int kSideSell = 2;
constexpr DWORD kSoldOutPopupMs = 2000;
constexpr size_t kOrderMessageLen = 256;
constexpr size_t kResultTextLen = 20;
// The trading log's code of an order's line.
constexpr int kTradingLineOrder = 10;
constexpr size_t kOrderNoTextSize = 50;
// What an order refused for the price simulation answers.
constexpr const wchar_t* kSimulationRefusal = L"시뮬레이션 중에는 주문하지 않습니다";
// Host notice: a line for the host's log hub.
constexpr int kHostLogKind = 4;

// A text field of the money log: quoted with single quotes; a quote inside is doubled and a
// line break becomes a space, so one order stays one line and its fields stay apart.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "''";
    else if (c == '\n' || c == '\r')
      out += ' ';
    else
      out += c;
  }
  out += '\'';
  return out;
}

// A holding is still the one the pass took when the holdings map holds that record and it
// still names the same holding (a freed record's address may come back as another holding).
bool IsHeld(OwningHoldingMap& holdings, const StockTrade_s* holding, const std::string& key) {
  for (const auto& entry : holdings)
    if (entry.first == holding) return COrderDesk::OpenOrderKey(*holding) == key;
  return false;
}

// A holding is sold only through an agent of the account its read named: the broker and the
// number decide, whatever keys the agent logs in with (a broker issues more than one key pair
// for an account); an account without a number is known by its keys. Its agent, logged in for
// another account since (its slot names another number, or without one it holds another
// account's keys), would sell that account's shares.
bool SellsThroughItsAccount(const StockTrade_s& holding) {
  const AccountIdentity_s agentAccount = holding.account->agent->AccountIdentity();
  return !HoldingAccount(holding).Known() || !agentAccount.Known() ||
         SameAccount(HoldingAccount(holding), agentAccount);
}

}  // namespace

void COrderDesk::LogAppKind(DWORD kind, const std::wstring& text) {
  m_engine.Logs().AddLogMsg(0, kind, 0, L"", text.c_str(), 0);
}

namespace {

std::string HoldingKeyWithAccount(const StockTrade_s& holding, const std::string& account) {
  return StrPrintf("%d|%s|%d|%d|%d|%s", holding.broker_id, account.c_str(), holding.holding_kind,
                   holding.loan_date, holding.kind2,
                   WideToUtf8(holding.code[0] || !holding.stock ? std::wstring(holding.code)
                                                                : holding.stock->code)
                       .c_str());
}

}  // namespace

std::string COrderDesk::OpenOrderKey(const StockTrade_s& holding) {
  // The account is the number its balance named ('@' before it), the same whichever of the
  // account's agents read the copy; read without one, the digest of the keys it was read with;
  // a holding read without either keeps its agent's key.
  const std::string account =
      holding.account_number.empty() ? holding.account_keys : holding.account_number;
  return account.empty() ? AgentOpenOrderKey(holding)
                         : HoldingKeyWithAccount(holding, "@" + account);
}

std::string COrderDesk::AgentOpenOrderKey(const StockTrade_s& holding) {
  return HoldingKeyWithAccount(holding, std::to_string(holding.account_no));
}

std::vector<std::string> COrderDesk::FormerOpenOrderKeys(const StockTrade_s& holding) const {
  // Every way the holding's account has been known by: its number, its keys' digest, the other
  // part of an account an agent logged in as (a copy read through a slot without a number knows
  // only the keys), and the key of the agent that read it.
  std::vector<std::string> accounts;
  if (!holding.account_number.empty()) accounts.push_back("@" + holding.account_number);
  if (!holding.account_keys.empty()) accounts.push_back("@" + holding.account_keys);
  for (const AccountIdentity_s& known : m_knownAccounts) {
    if (holding.account_number.empty() && !holding.account_keys.empty() &&
        known.keys == holding.account_keys)
      accounts.push_back("@" + known.number);
    if (holding.account_keys.empty() && !holding.account_number.empty() &&
        known.number == holding.account_number)
      accounts.push_back("@" + known.keys);
  }
  const std::string current = OpenOrderKey(holding);
  std::vector<std::string> keys;
  for (const std::string& account : accounts) {
    std::string key = HoldingKeyWithAccount(holding, account);
    if (key != current && std::find(keys.begin(), keys.end(), key) == keys.end())
      keys.push_back(std::move(key));
  }
  if (HoldingAccount(holding).Known()) keys.push_back(AgentOpenOrderKey(holding));
  return keys;
}

OpenOrder_s* COrderDesk::FindOpenOf(const StockTrade_s& holding) {
  if (!m_engine.Orders().AnyOpen()) return nullptr;
  if (OpenOrder_s* open = m_engine.Orders().FindOpen(OpenOrderKey(holding))) return open;
  for (const std::string& key : FormerOpenOrderKeys(holding))
    if (OpenOrder_s* open = m_engine.Orders().FindOpen(key)) return open;
  return nullptr;
}

int64_t COrderDesk::WallClockMs() {
  SYSTEMTIME t;
  orv::win::GetLocalTime(&t);
  const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  return ((days * 24 + t.wHour) * 60 + t.wMinute) * 60000 + t.wSecond * 1000 + t.wMilliseconds;
}

const char* COrderDesk::UserText(const char* korean, const char* english) const {
  return m_engine.Clock().User()->language == 1 ? english : korean;
}

// ---------------------------------------------------------------------------------------
// Sell pass

bool COrderDesk::SellPassRunning() const { return m_engine.Orders().SellPassRunning(); }

int COrderDesk::RunSellPass(CURL* curl) {
  IEngineWindow* const window = m_engine.Window();
  // Each holding with the simulation mode and the identity it was queued with.
  std::vector<QueuedSale_s> taken;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    taken = m_engine.Orders().TakeQueue();
  }
  LogAppKind(kOrderLogKind,
             Utf8ToWide(StrPrintf("▶ 매도 조건 평가 중.[%d]..\n", static_cast<int>(taken.size()))));
  m_engine.Orders().BeginSellPass();
  std::wstring moneyLog;
  std::wstring firstCode;
  int lineCount = 0;
  bool soldOut = false;

  // The market switch and the workers' stop (log-out, a new log-in, the host's stop, the
  // view's close) end the pass before its next holding: what is left of the list is dropped.
  for (size_t i = 0;
       curl && i < taken.size() && m_engine.Quotes().Polling() && m_engine.IsRunning(); ++i) {
    // A pass stops taking orders once its report is full; every order already placed stays
    // in the report (the upload sends long reports in parts).
    if (moneyLog.size() > kMoneyLogLimit) {
      LogAppKind(kOrderLogKind, Utf8ToWide(StrPrintf(">> BUFFER OVER (%d)...\n",
                                                     static_cast<int>(moneyLog.size()))));
      break;
    }
    StockTrade_s* holding = taken[i].holding;
    TradeOrderArgs_s args;
    StockTrade_s snapshot;
    std::string key;
    // The code of a holding whose automatic trading the user switched off since it was queued.
    std::wstring switchedOff;
    {
      // The account worker may have replaced the holdings since the rule check queued this
      // one: only a holding still in the holdings map is ordered, none whose last order the
      // broker's balance has not settled yet, and none with an order out on another pass.
      CSingleLock lock(&m_engine.ViewLock(), TRUE);
      // The order counts as out before the running flag is read: a stop that comes later waits
      // for its reply, and one that came earlier ends the pass here, before anything is sent.
      m_engine.Orders().BeginSellSend();
      if (!m_engine.IsRunning()) {
        m_engine.Orders().EndSellSend();
        break;
      }
      bool usable = false;
      for (const auto& entry : m_engine.Stocks().Holdings())
        usable = usable || entry.first == holding;
      // A record freed since may have come back at the same address as another holding.
      usable = usable && OpenOrderKey(*holding) == taken[i].key;
      if (usable) key = taken[i].key;
      if (usable && !holding->auto_trade) {
        switchedOff = holding->code;
        usable = false;
      }
      usable = usable && holding->stock && holding->quantity > 0 && !holding->sold_out &&
               holding->account && holding->account->agent;
      usable = usable && SellsThroughItsAccount(*holding);
      // A sale is its split in whole shares (coins: the exchange's steps), never what the
      // sell ratio keeps; nothing is sent when nothing may be sold.
      double qty = 0;
      if (usable) {
        qty = holding->order_kind == kSideBuy
                  ? (holding->buy_qty > 0 ? holding->buy_qty : holding->quantity)
                  : m_engine.Rules().SaleQuantity(holding, CHoldingEdits::HoldingPrice(holding));
        // The shares a sale the user placed by hand holds are not the rules' to sell. A part of
        // the rules the broker never showed executed holds its shares as such a sale does, and
        // is part of what the decision sells: what the sell ratio keeps stays kept.
        if (holding->order_kind != kSideBuy && m_engine.Orders().AnyHandSale()) {
          const double step = CRuleState::QuantityStep(*holding);
          qty = std::min(qty, GfxFloorToStep(holding->quantity - HandSaleShares(*holding), step));
          const double parts = HandSaleShares(*holding, true);
          if (parts > 0)
            qty = std::min(
                qty, GfxFloorToStep(m_engine.Rules().SellableQuantity(holding) - parts, step));
        }
      }
      // An open order of the shares may still be filed under another key of the account (sent
      // before a read named it as it is known now): it holds them back as well.
      usable = usable && qty > 0 && !FindOpenOf(*holding) && m_engine.Orders().ClaimSend(key);
      if (usable) {
        snapshot = *holding;
        args.market = holding->stock->market;
        args.session = m_engine.Clock().SessionState();
        args.account = holding->account;
        args.side = holding->order_kind == kSideBuy ? kSideBuy : kSideSell;
        args.reverse = holding->reverse;
        args.cashCredit = holding->holding_kind;
        args.stock = holding->stock;
        args.code = holding->stock->code;
        args.quantity = qty;
        args.price = 0;
        args.accountText = holding->account->agent->AccountNumber();
        // A credit sale names the loan it repays: the broker refuses one without its date.
        args.orderCondition = holding->holding_kind == 2 && holding->loan_date > 0
                                  ? Utf8ToWide(StrPrintf("%08d", holding->loan_date))
                                  : holding->order_condition;
        args.orderByte = holding->order_byte;
        args.note = L"0:없음";
        args.flags = kSellPassOrderFlags;
        args.intValue = kSellPassOrderValue;
        args.holding = holding;
        args.snapshot = &snapshot;
        // Decided on simulated prices, or taken while a simulation runs: never sent.
        args.simulation =
            taken[i].simulation != 0 ? taken[i].simulation : m_engine.Simulation().Mode();
      }
    }
    if (!args.holding) {
      m_engine.Orders().EndSellSend();
      if (!switchedOff.empty())
        LogAppKind(kOrderLogKind, Utf8ToWide(StrPrintf("▶ 자동매매 해제: [%s] 매도 주문 안 함\n",
                                                       WideToUtf8(switchedOff).c_str())));
      orv::win::Sleep(kOrderSpacingMs);
      continue;
    }

    // From here on the holding may be freed by the account step: the order works from the
    // snapshot, and the holding is written again only under the lock, when it is still held.
    // The order is stored as unknown before it goes out, so that a program ended while it is
    // out finds it at the next start and waits for the broker's balance. A simulated order
    // goes nowhere: nothing is stored for it.
    OpenOrder_s open;
    open.key = key;
    open.code = WideToUtf8(args.code);
    open.side = args.side;
    open.quantity = args.quantity;
    open.heldBefore = snapshot.quantity;
    open.unknown = 1;
    open.bySellPass = true;
    open.market = static_cast<uint8_t>(args.market);
    open.sentMs = WallClockMs();
    if (args.simulation == 0) StoreOpenOrder(open);
    TradeOrderResult_s order;
    SendTradeOrder(curl, args, &order);
    m_engine.Orders().EndSellSend();
    const DWORD now = orv::win::GetTickCount();
    SYSTEMTIME local;
    orv::win::GetLocalTime(&local);
    const bool placed = order.outcome == OrderOutcome::kPlaced;
    // Refused for the price simulation: it reached no broker, so it is neither reported as
    // an order nor holds the holding's next order back.
    const bool simulated = order.result == kOrderSimulationOn;
    if (placed || order.outcome == OrderOutcome::kUnknown) {
      open.unknown = placed ? 0 : 1;
      open.orderNo = order.orderNo;
      RecordOpenOrder(open);
    } else if (args.simulation == 0) {
      DeleteStoredOpenOrder(key);
    }
    // The open order (if any) holds the holding from here on.
    m_engine.Orders().ReleaseSend(key);
    {
      CSingleLock lock(&m_engine.ViewLock(), TRUE);
      const bool held = IsHeld(m_engine.Stocks().Holdings(), holding, key);
      // An order refused for the simulation reached no broker: the holding stays as it was,
      // its time gate included.
      StockTrade_s* target = held && !simulated ? holding : &snapshot;
      target->last_result = order.result;
      target->ordered = order.outcome != OrderOutcome::kNotSent;
      if (order.outcome != OrderOutcome::kNotSent) target->order_price = order.orderPrice;
      if (args.side == kSideSell) {
        target->sell_time = local;
        m_engine.Rules().NoteSellSent(target, now, placed);
        if (placed) {
          target->quantity -= args.quantity;
          // Within the quantity step: 0.3 - 0.1 - 0.1 - 0.1 leaves no coin, whatever the
          // doubles make of it.
          if (target->quantity < CRuleState::QuantityStep(*target) / 2) {
            target->quantity = 0;
            target->sold_out = 1;
            soldOut = true;
          }
        }
      } else {
        target->buy_time = local;
        target->last_buy_tick = now;
      }
      snapshot = *target;
    }
    if (args.side == kSideSell && placed && snapshot.quantity <= 0) {
      m_engine.ViewFlags().m_gridUpdatePending.store(1);
      if (window) {
        const std::wstring text =
            Utf8ToWide(StrPrintf("%s 매도 완료(잔고 소진)\n", WideToUtf8(args.code).c_str()));
        window->ShowWaitingPopup(true, text.c_str(), L"매도 완료(잔고 소진)", kSoldOutPopupMs);
      }
    }
    if (simulated) {
      orv::win::Sleep(kOrderSpacingMs);
      continue;
    }
    if (firstCode.empty()) firstCode = args.code;
    if (!moneyLog.empty()) moneyLog += L"\n";
    moneyLog += FormatMoneyLogLine(snapshot, args.quantity, args.side, order);
    ++lineCount;
    orv::win::Sleep(kOrderSpacingMs);
  }

  m_engine.Orders().EndSellPass();
  LogAppKind(kOrderLogKind, Utf8ToWide(StrPrintf("▶ 매도 코드 [%d개] (%s)...\n", lineCount,
                                                 WideToUtf8(firstCode).c_str())));
  if (!moneyLog.empty() && window) window->UploadMoneyLog(curl, moneyLog, lineCount);
  if (soldOut) {
    m_engine.AccountPass().m_lastAccountQueryTick.store(orv::win::GetTickCount());
    m_engine.SetWorkEvent(EngineWorker::kAccount);
  }
  m_engine.Orders().CountSellOrders(lineCount);
  return lineCount;
}

// ---------------------------------------------------------------------------------------
// Money log

std::wstring COrderDesk::FormatMoneyLogLine(const StockTrade_s& holding, double orderQty, int side,
                                            const TradeOrderResult_s& order) const {
  const Stock_s* stock = holding.stock;
  const CStockAgentBase* agent = holding.account ? holding.account->agent : nullptr;
  const bool domestic = stock && stock->market == kMarketDomestic;
  const bool buy = side == kSideBuy;
  // The price the order read under the view lock: the stock's own is written by other workers.
  const double price = stock ? order.orderPrice : 0;
  const double avg = holding.avg_price;
  double profit = 0;
  if (!buy) profit = (holding.reverse ? avg - price : price - avg) * orderQty;
  const double buyAmount = (buy ? price : avg) * orderQty;

  const auto I = [](long long v) { return std::to_string(v); };
  const auto F = [](double v) { return StrPrintf("%f", v); };
  const auto F0 = [](double v) { return StrPrintf("%.0f", v); };
  const auto F4 = [](double v) { return StrPrintf("%.4f", v); };
  // Fields 27 and 39 to 43 carry decimals except for domestic stocks.
  const auto Money = [&](double v) { return domestic ? F0(v) : F(v); };
  const std::string letter =
      stock && stock->market_letter ? std::string(1, stock->market_letter) : std::string();
  const std::string code = stock ? WideToUtf8(stock->code) : std::string();

  const std::shared_ptr<const EngineUser_s> user = m_engine.Clock().User();
  const std::vector<std::string> fields = {
      "0",
      I(user->login.nCompanyIdx),
      I(agent ? agent->m_brokerId : 0),
      I(agent ? agent->m_marketId : 0),
      I(user->login.nAgencyIdx),
      I(user->login.nUserIdx),
      I(user->appIdx),
      I(user->appNo),
      I(order.result),
      I(side),
      "0",
      I(holding.auto_trade),
      "1",
      I(holding.holding_kind),
      I(holding.account_index),
      Quoted(""),
      Quoted(stock ? stock->nation_code : ""),
      Quoted(letter),
      Quoted(stock ? stock->std_code : ""),
      Quoted(code),
      Quoted(code),
      Quoted(stock ? WideToUtf8(stock->name) : std::string()),
      Quoted(WideToUtf8(order.message)),
      F0(buy ? orderQty : 0),
      F0(buy ? 0 : orderQty),
      F(holding.quantity),
      Money(profit),
      F4(profit > 0 ? profit : 0),
      F4(profit < 0 ? profit : 0),
      F4(holding.profit_rate),
      F4(holding.step_threshold),
      F(holding.stop_loss_rate),
      F(holding.order_rate),
      F(holding.step_width),
      F(holding.min_take_profit),
      F(8),
      F(profit),
      "0",
      Money(buy ? price : 0),
      Money(avg),
      Money(buy ? 0 : price),
      Money(buyAmount),
      Money(buyAmount),
      I(holding.cur_step),
      I(holding.order_count),
      "0",
      "0",
      "0",
      "0",
      F(holding.step_orders),
      F(holding.sell_ratio),
      F(holding.sell_split_qty),
  };
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += fields[i];
  }
  return Utf8ToWide(line);
}

// ---------------------------------------------------------------------------------------
// One order

namespace {

// The price an order goes out with: a limit order's own, none for a market order. The order's
// rows record this price (the stock's price when none), never one the broker was not sent.
double SentPrice(const TradeOrderArgs_s& args) {
  return args.priceType == kOrderPriceMarket ? 0 : args.price;
}

bool IsCoinMarket(int market) { return market == kMarketCoin || market == kMarketCoinBtc; }

// The exchanges take an amount in another currency than won to eight decimals.
constexpr double kCoinAmountStep = 1e-8;

// What a coin's market buy spends: the quantity at the coin's price in its own market's
// currency, cut (never rounded up: it would spend more than meant) to whole won on the KRW
// market and to eight decimals on any other. 0 when it cannot be told.
double CoinBuyAmount(const std::wstring& code, double quantity, double marketPrice) {
  if (!(quantity > 0) || !(marketPrice > 0)) return 0;
  const double step = IsWonValuedCoinMarket(code.c_str()) ? 1.0 : kCoinAmountStep;
  return GfxFloorToStep(quantity * marketPrice, step);
}

// The stock's price in the currency a holding of it is valued in, the currency of its average
// price: a coin valued in BTC or in its own market's currency by its price in that currency,
// anything else by its price as the quote pass keeps it.
double PriceInHoldingCurrency(const StockPriceCopy_s& quote, bool coin, uint8_t quoteCurrency) {
  return coin && quoteCurrency != 0 ? quote.market_price : quote.cur_price;
}

}  // namespace

int COrderDesk::SendTradeOrder(CURL* curl, const TradeOrderArgs_s& args, TradeOrderResult_s* out) {
  IEngineWindow* const window = m_engine.Window();
  const DWORD start = orv::win::GetTickCount();
  TradeOrderResult_s result;
  const StockTrade_s* values = args.snapshot;
  CStockAgentBase* agent = args.account ? args.account->agent : nullptr;
  // The quote and account workers write the stock's price while the order is out: the order's
  // rows and logs all use this one copy.
  const StockPriceCopy_s quote = ReadStockPrice(args.stock);

  // No order decided on simulated prices, nor any order while a simulation runs, reaches a
  // broker, whoever asks.
  const int simulation = args.simulation != 0 ? args.simulation : m_engine.Simulation().Mode();
  const bool limit = args.priceType != kOrderPriceMarket;
  const double sentPrice = SentPrice(args);
  // An exchange buys at the market by the amount to spend, never by a volume: the caller's
  // amount when it gives one, else the quantity at the coin's price in its market's currency.
  const bool coin = IsCoinMarket(args.market) || (args.stock && IsCoinMarket(args.stock->market)) ||
                    (agent && IsCoinMarket(agent->m_marketKind));
  const bool coinMarketBuy = coin && !limit && args.side == kSideBuy;
  double amount = args.reserved1;
  if (coinMarketBuy && !(amount > 0))
    amount = CoinBuyAmount(args.code, args.quantity, quote.market_price);
  if (simulation != 0) {
    result.result = kOrderSimulationOn;
    result.message = kSimulationRefusal;
  } else if (limit && !(sentPrice > 0)) {
    // A limit order without its price would go out at whatever the broker makes of 0.
    result.result = kOrderRefused;
    result.message =
        Utf8ToWide(UserText("지정가 주문에 가격이 없습니다", "A limit order without a price"));
  } else if (coinMarketBuy && !(amount > 0)) {
    // Without the coin's price the exchange would be asked to spend nothing (or a guess).
    result.result = kOrderRefused;
    result.message = Utf8ToWide(UserText("시장가 매수 금액을 정할 현재가가 없습니다",
                                         "A market buy without a price to tell its amount"));
  } else if (agent) {
    // A credit order names its loan: a sale the loan it repays, a buy none (it opens a new
    // one). Every credit order hands the agent the same loan kind, so that a sale of the sell
    // pass and one of the order forms repay the same loan.
    const bool credit = args.cashCredit == 2;
    const int loanDate =
        !credit || args.side == kSideBuy || args.orderCondition.empty()
            ? 0
            : static_cast<int>(std::wcstol(args.orderCondition.c_str(), nullptr, 10));
    const int creditKind = credit ? kCreditLoanKind : args.intValue;
    int retryAsked = 0;
    auto send = [&] {
      wchar_t message[kOrderMessageLen]{};
      wchar_t resultText[kResultTextLen]{};
      char orderNo[kOrderNoTextSize]{};
      int64_t orderNumber = 0;
      int code = 0, success = 0;
      retryAsked = 0;
      result.result = agent->TradeOrder(
          curl, static_cast<uint8_t>(args.market == 0 ? 1 : args.market),
          static_cast<uint8_t>(args.session), args.side, args.reverse, args.code.c_str(),
          args.quantity, sentPrice, args.cashCredit, limit ? kOrderPriceLimit : kOrderPriceMarket,
          0, loanDate, creditKind, amount, 0, 0, static_cast<int>(start), 0, nullptr, orderNo,
          &orderNumber, &code, &success, &retryAsked, message, resultText);
      result.success = success;
      result.message = message;
      result.orderNo = orderNo;
      // Placed only with the broker's order number; refused only when the broker answered
      // with its code; anything else may have been executed.
      if (result.result == 0 && success && !result.orderNo.empty() && result.orderNo != "0")
        result.outcome = OrderOutcome::kPlaced;
      else if (result.result != 0 && resultText[0])
        result.outcome = OrderOutcome::kRefused;
      else if (result.result == kAgentSimulationOn || result.result == kAgentOrderNotAvailable)
        result.outcome = OrderOutcome::kNotSent;
      else
        result.outcome = OrderOutcome::kUnknown;
    };
    send();
    // A refusal whose code asks for the order again goes back to the caller as it came: the
    // order went out once, and only the caller (the rules' next check, the user) orders again.
    result.retryAsked = result.outcome == OrderOutcome::kRefused && retryAsked ? 1 : 0;
    if (result.outcome == OrderOutcome::kUnknown) {
      result.success = 0;
      const std::wstring why = result.message;
      result.message = Utf8ToWide(UserText("주문 결과 미확인(잔고로 확인)",
                                           "Order outcome unknown (the balance settles it)"));
      if (!why.empty()) result.message += L": " + why;
    }
    if (args.stock)
      result.orderPrice = PriceInHoldingCurrency(quote, coin, values ? values->quote_currency : 0);
  }
  result.remaining = values ? values->quantity : 0;

  // Trading log (the holding's rates and quantity) and application log.
  const std::wstring orderNoText = Utf8ToWide(result.orderNo);
  TradingLine_s line;
  line.order_no = orderNoText.c_str();
  line.auto_flag = args.holding ? 1 : 0;
  line.sim_flag = simulation;
  // The order's line is told from the rule events' lines by its code; the broker's result,
  // when it is not 0, goes with the message.
  line.result_code = kTradingLineOrder;
  const std::wstring lineMessage =
      result.result == 0 ? result.message
                         : result.message + L" (" + std::to_wstring(result.result) + L")";
  line.result_msg = lineMessage.c_str();
  line.order_qty = args.quantity;
  line.remaining_qty = result.remaining;
  line.total_qty = values ? values->quantity : args.quantity;
  line.buy_price = values ? values->avg_price : sentPrice;
  line.stock_price = quote.cur_price;
  m_engine.Logs().WriteTradingLine(values, args.stock, line);
  LogAppKind(
      kOrderLogKind,
      Utf8ToWide(StrPrintf("trade (bSuccess=%d, remainCnt=%f) nErrorCode=%d / %s\n", result.success,
                           result.remaining, result.result, WideToUtf8(result.message).c_str())));
  RecordOrderRow(args, values, result, quote, coin);

  if ((args.flags & kOrderFlagSound) && m_engine.Rules().AlertSoundOn()) {
    // The sound table is the window thread's: the window side queues and plays the entry.
    const int sound = args.side == kSideBuy ? kAlertSoundBuy : kAlertSoundSell;
    if (window) window->PlayAlertSound(sound);
  }
  if ((args.flags & kOrderFlagHistory) && window && args.stock) {
    const double price =
        sentPrice > 0 ? sentPrice
                      : PriceInHoldingCurrency(quote, coin, values ? values->quote_currency : 0);
    const double qty = args.holding ? args.quantity : std::trunc(args.quantity);
    OrderHistoryRow_s row = MakeOrderHistoryRow(values, args.stock, args.side, args.intValue,
                                                args.cashCredit == 2, qty, price, quote);
    row.fromHolding = args.holding != nullptr;
    window->AddOrderHistoryRow(row);
  }
  if (out) *out = result;
  return result.result;
}

StockPriceCopy_s COrderDesk::ReadStockPrice(const Stock_s* stock) {
  StockPriceCopy_s copy;
  if (!stock) return copy;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  copy.cur_price = stock->cur_price;
  copy.change = stock->change;
  // A coin of another market than KRW keeps its price in that market's currency apart: its
  // cur_price turns to won as soon as a rate is known.
  copy.market_price = !IsCoinMarket(stock->market)         ? stock->cur_price
                      : IsWonValuedCoinMarket(stock->code) ? stock->cur_price
                                                           : stock->coin_prices[1];
  return copy;
}

void COrderDesk::RecordOrderRow(const TradeOrderArgs_s& args, const StockTrade_s* values,
                                const TradeOrderResult_s& result, const StockPriceCopy_s& quote,
                                bool coin) {
  const bool simulated = result.result == kOrderSimulationOn;
  const bool unknown = result.outcome == OrderOutcome::kUnknown;
  if (!simulated && !unknown && result.outcome != OrderOutcome::kPlaced) return;
  // A manual order names no holding: the account's holding of the stock, when there is one,
  // gives the average buy price a sale is measured against.
  double heldAvg = 0;
  uint8_t heldCurrency = 0;
  if (!values && args.account && args.stock) {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (const StockTrade_s* holding = FindUserOrderHolding(args)) {
      heldAvg = holding->avg_price;
      heldCurrency = holding->quote_currency;
    }
  }
  const bool buy = args.side == kSideBuy;
  // The price is set in the currency of the average it is measured against.
  const double price =
      SentPrice(args) > 0
          ? SentPrice(args)
          : PriceInHoldingCurrency(quote, coin, values ? values->quote_currency : heldCurrency);
  const double avg = values ? values->avg_price : heldAvg;
  StockOrderInsert_s row;
  row.creditFlag = args.cashCredit == 2 ? 1 : 0;
  row.buyOrSell = buy ? 1 : 2;
  row.code = WideToUtf8(args.code);
  row.price = price;
  row.quantity = args.quantity;
  row.requestedTotal =
      args.requestedTotal > 0 ? args.requestedTotal : (values ? values->quantity : args.quantity);
  row.nth = values ? static_cast<int>(values->step_orders) + 1 : 1;
  row.avgBuyPrice = avg;
  if (!buy && avg > 0 && price > 0) {
    const bool reverse = values ? values->reverse != 0 : args.reverse != 0;
    row.profitMoney = (reverse ? avg - price : price - avg) * args.quantity;
  }
  if (values)
    row.profitRate = values->profit_rate;
  else if (avg > 0 && price > 0)
    row.profitRate = (price - avg) / avg * 100.0;
  if (values) {
    row.cutProfitRate = values->stop_loss_rate;
    row.minProfitRate = values->min_take_profit;
    row.rateGap = values->step_width;
  }
  row.simulation = simulated ? 1 : 0;
  row.autoTrade = args.holding ? 1 : 0;
  // The broker may or may not have taken it: the row says so, and the balance settles it.
  if (unknown) row.comment = "주문 결과 미확인";
  InsertStockOrder(row);
}

OrderHistoryRow_s COrderDesk::MakeOrderHistoryRow(const StockTrade_s* holding, const Stock_s* stock,
                                                  int side, int intValue, bool credit,
                                                  double quantity, double price,
                                                  const StockPriceCopy_s& quote) const {
  // The row is a copy: it reaches the window later, when the records may be gone.
  OrderHistoryRow_s row;
  row.fromHolding = holding != nullptr;
  if (stock) {
    row.marketLetter = stock->market_letter;
    row.code = stock->code;
    row.name = stock->name;
    row.market = stock->market;
    row.nation = stock->nation;
  }
  row.side = side;
  row.intValue = intValue;
  row.credit = credit;
  row.quantity = quantity;
  row.price = price;
  SYSTEMTIME now;
  orv::win::GetLocalTime(&now);
  row.orderTime = Utf8ToWide(
      StrPrintf("%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
  row.orderClock = now;
  if (holding) {
    row.avgPrice = holding->avg_price;
    row.amount = quantity * holding->avg_price;
    row.profitRate =
        holding->avg_price > 0 ? (price - holding->avg_price) / holding->avg_price * 100.0 : 0;
  }
  if (stock) {
    const double previous = quote.cur_price - quote.change;
    row.changeRate =
        previous > 0 && quote.cur_price > 0 ? (quote.cur_price - previous) / previous * 100.0 : 0;
  }
  return row;
}

// ---------------------------------------------------------------------------------------
// Orders of the order panel and the order dialog

void COrderDesk::SetUserLoanTerms(TradeOrderArgs_s* args, int loanDate) const {
  args->loanDate = 0;
  args->orderCondition.clear();
  if (args->side == kSideBuy || args->cashCredit != 2) return;
  // A credit sell names its loan: "99" repays the earliest loans (date 99991231), "33" the
  // loan of the given date.
  const bool longCondition = m_engine.Rules().LongCreditCondition();
  args->note = longCondition ? L"99" : L"33";
  args->orderCondition = longCondition ? L"99991231" : Utf8ToWide(StrPrintf("%08d", loanDate));
  args->loanDate = loanDate;
}

StockTrade_s* COrderDesk::FindUserOrderHolding(const TradeOrderArgs_s& args) {
  const group_info_s* account = args.account;
  if (!account || !args.stock) return nullptr;
  const bool credit = args.cashCredit == 2;
  if (credit && args.side == kSideBuy) return nullptr;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    // The account's agent reads its holdings into its own records: the account map's for its
    // own market, a second one for the overseas holdings of a domestic log-in.
    const bool ofAccount =
        holding->account == account ||
        (holding->account && account->agent && holding->account->agent == account->agent);
    if (ofAccount && holding->stock == args.stock && holding->holding_kind == args.cashCredit &&
        (!credit || holding->loan_date == args.loanDate))
      return holding;
  }
  return nullptr;
}

int COrderDesk::PlaceUserOrder(CURL* curl, int market, const wchar_t* accountNo, Stock_s* stock,
                               double* quantityCut, int side, int cashCredit, int intValue,
                               int priceType, double price, double quantity, int orderNumber,
                               TradeOrderResult_s* out, std::wstring* outNotice) {
  IEngineWindow* const window = m_engine.Window();
  if (out) *out = TradeOrderResult_s();
  if (quantityCut) *quantityCut = 0;
  if (!stock) return kOrderNoStock;
  if (m_engine.Simulation().Mode() != 0) {
    // The user's order while the price simulation runs: nothing is sent or announced.
    if (out) {
      out->result = kOrderSimulationOn;
      out->message = kSimulationRefusal;
    }
    return kOrderSimulationOn;
  }

  // The account worker changes the account map and the settings dialog the configuration:
  // both are read under the view lock, and the order goes out without it.
  TradeOrderArgs_s args;
  double limit = 0;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    limit = m_engine.Options().per_order_limit;
    args.account = m_engine.AccountBook().Find(accountNo);
    if (args.account && args.account->agent)
      args.accountText = args.account->agent->AccountNumber();
  }
  double qty = quantity;
  if (price > 0 && limit > 0 && price * qty > limit) {
    // Cut to whole shares (coins: the exchange's steps) within the limit, at least one: what
    // is sent is what the cut reports, and no broker rounds it up past the limit.
    const double step = CRuleState::QuantityStep(stock, args.account);
    qty = std::min(quantity, std::max(step, GfxFloorToStep(limit / price, step)));
    if (quantityCut) *quantityCut = std::max(0.0, quantity - qty);
  }

  // Every part goes to the order's own market, a buy as a sale.
  args.market = market;
  args.session = m_engine.Clock().SessionState();
  args.side = side;
  args.cashCredit = cashCredit;
  args.stock = stock;
  args.code = stock->code;
  args.quantity = qty;
  args.priceType = priceType;
  args.price = price;
  SetUserLoanTerms(&args, orderNumber);
  args.flags = kOrderFlagSound | kOrderFlagHistory;
  args.intValue = intValue;
  args.requestedTotal = quantity;

  TradeOrderResult_s result;
  const int code = SendTradeOrder(curl, args, &result);
  if (out) *out = result;
  if (code == kOrderNoStock || code == kOrderRefused) return code;

  const std::wstring notice =
      Utf8ToWide(StrPrintf("%s : %.0f x %.0f = %.0f\r\n주문 : %.0f / 잔량 : %.0f",
                           side == kSideBuy ? "주문-매수" : "주문-매도", price, qty, price * qty,
                           qty, result.remaining));
  if (m_engine.Rules().NoticesOn() && window)
    window->NotifyHost(kHostLogKind, 0, L"주문", notice.c_str());
  if (outNotice) *outNotice = notice;
  return code;
}

// ---------------------------------------------------------------------------------------
// Open orders: a sale the broker placed, or one whose outcome is unknown, holds its holding
// until a balance read begun a settle time later shows what the broker did.

void COrderDesk::RecordOpenOrder(const OpenOrder_s& order) {
  OpenOrder_s kept;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    kept = m_engine.Orders().KeepOpen(order);
  }
  StoreOpenOrder(kept);
  if (order.unknown) {
    const bool english = m_engine.Clock().User()->language == 1;
    LogAppKind(kOrderLogKind,
               Utf8ToWide(StrPrintf(
                   UserText("▶ 주문 결과 미확인 [%s] %s: 잔고 확인 전까지 보류\n",
                            "▶ Order outcome unknown [%s] %s: held "
                            "until the balance settles it\n"),
                   order.code.c_str(),
                   QuantityText(order, order.quantity, english ? " shares" : "주").c_str())));
  }
}

void COrderDesk::HoldUserSale(const OpenOrder_s& sale) {
  OpenOrder_s kept;
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    kept = m_engine.Orders().KeepHandSale(sale);
  }
  StoreHandSale(kept);
  LogAppKind(kOrderLogKind,
             Utf8ToWide(StrPrintf(
                 UserText("▶ 직접 매도 [%s] %s: 체결이 잔고에 보일 때까지 이 수량은 자동 매도하지 "
                          "않습니다 (최대 %d시간)\n",
                          "▶ Sale by hand [%s] %s: these shares are left out of automatic sales "
                          "until the balance shows the sale executed (at most %d hours)\n"),
                 sale.code.c_str(),
                 QuantityText(sale, sale.quantity,
                              m_engine.Clock().User()->language == 1 ? " shares" : "주")
                     .c_str(),
                 static_cast<int>(kHandSaleRestMs / 3600000))));
}

double COrderDesk::HandSaleShares(const StockTrade_s& holding, bool partsOfTheRules) {
  if (!m_engine.Orders().AnyHandSale()) return 0;
  double shares = 0;
  const auto add = [&](const std::string& key) {
    const OpenOrder_s* sale = m_engine.Orders().FindHandSale(key);
    if (sale && (!partsOfTheRules || sale->bySellPass)) shares += sale->quantity;
  };
  add(OpenOrderKey(holding));
  for (const std::string& key : FormerOpenOrderKeys(holding)) add(key);
  return shares;
}

COrderDesk::OpenOrderReads COrderDesk::OpenOrderPasses() {
  OpenOrderReads passes;
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  if (!m_engine.Orders().AnyOpen() && !m_engine.Orders().AnyHandSale()) return passes;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    const std::string key = OpenOrderKey(*entry.first);
    if (m_engine.Orders().HasOpen(key) || m_engine.Orders().FindHandSale(key))
      passes[key].emplace(entry.first->balance_reader, entry.first->balance_pass);
  }
  return passes;
}

void COrderDesk::RefileOpenSales() {
  COrderBook& book = m_engine.Orders();
  if (!book.AnyOpen() && !book.AnyHandSale()) return;
  std::set<std::string> listed;
  for (const auto& entry : m_engine.Stocks().Holdings()) listed.insert(OpenOrderKey(*entry.first));
  // A sale filed under a key of its account no copy is listed under any more (the account is
  // known another way now: a number typed or read since, a copy read through another slot of
  // the account, a stored row read back) moves to the key its shares are listed under: in
  // memory now, and in the order table (new row first, old row removed, in one transaction) at
  // the next settling. While a copy is still listed under the old key the sale stays with it,
  // and holds back every copy of the account's shares (FindOpenOf, HandSaleShares).
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    const StockTrade_s& holding = *entry.first;
    const std::string key = OpenOrderKey(holding);
    for (const std::string& former : FormerOpenOrderKeys(holding)) {
      if (listed.count(former)) continue;
      if (const OpenOrder_s* filed = book.FindOpen(former)) {
        OpenOrder_s moved = *filed;
        book.ForgetOpen(former);
        moved.key = key;
        book.KeepOpen(moved);
        m_movedOpenOrders.emplace_back(former, key);
      }
      if (const OpenOrder_s* filed = book.FindHandSale(former)) {
        OpenOrder_s moved = *filed;
        book.ForgetHandSale(former);
        moved.key = key;
        book.KeepHandSale(moved);
        m_movedOpenOrders.emplace_back(COrderBook::HandSaleRowKey(former),
                                       COrderBook::HandSaleRowKey(key));
      }
    }
  }
}

void COrderDesk::HoldBackCopiesOfOpenSales() {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  RefileOpenSales();
  // A read that lists shares of a holding marked sold out with no sale of it open (a sale
  // resting at the broker was withdrawn) gives them back to it.
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    if (holding->sold_out && holding->quantity >= CRuleState::QuantityStep(*holding) / 2 &&
        !FindOpenOf(*holding))
      holding->sold_out = 0;
  }
  if (!m_engine.Orders().AnyOpen()) return;
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    StockTrade_s* holding = entry.first;
    if (holding->sold_out) continue;
    const OpenOrder_s* open = FindOpenOf(*holding);
    // The copy that sent a placed sale of all its shares counts as sold out: so does every
    // other copy of them, whichever agent read it.
    if (open && open->side == kSideSell && !open->unknown &&
        open->quantity > open->heldBefore - CRuleState::QuantityStep(*holding) / 2)
      holding->sold_out = 1;
  }
}

std::set<uint32_t> COrderDesk::AgentsAwaitingTheBroker(uint8_t market) {
  std::set<uint32_t> agents;
  const DWORD now = orv::win::GetTickCount();
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  for (const auto& entry : m_engine.Stocks().Holdings()) {
    const StockTrade_s& holding = *entry.first;
    if (!holding.stock || holding.stock->market != market) continue;
    if (FindOpenOf(holding) || HandSaleShares(holding) > 0 ||
        !m_engine.Rules().SellGateOpen(holding, now))
      agents.insert(static_cast<uint32_t>(holding.account_no));
  }
  return agents;
}

// A read that still lists more shares than a placed sale leaves.
struct COrderDesk::ListedSale {
  OpenOrder_s order;
  double listed;
  bool givenUp;  // the wait ran out: the sale is taken as not executed
};

// A broker may execute an accepted sale some time after it placed it (a limit sale waits for
// its price, an overseas sale is relayed), and a balance that lists the held quantity lists
// the shares until then. Such a read is not taken as the sale selling nothing: a placed sale
// stays open, its shares counted as sold and its holding sending no further part, until a read
// lists no more than the sale leaves or the wait runs out. A read of the sellable quantity
// leaves the sale's shares out at once and settles it.
bool COrderDesk::AwaitsExecution(OpenOrder_s& open, double listed, double step, int64_t readStartMs,
                                 std::vector<ListedSale>* listedSales) {
  // A user's order of unknown outcome may never have reached the broker: it settles at the first
  // read. A part of the sell pass whose outcome is unknown waits as a placed one does: sized on
  // a listing that still holds its shares, the next part would sell what the broker sold.
  if (open.side != kSideSell || (open.unknown && !open.bySellPass)) return false;
  // The listing is compared with what the sale leaves within the holding's quantity step: an
  // exchange lists 0.3 - 0.1 as 0.2, which is more than the double 0.3 - 0.1.
  if (!(listed > open.heldBefore - open.quantity + step / 2)) return false;
  if (readStartMs >= open.sentMs + kSaleExecutionWaitMs) {
    listedSales->push_back({open, listed, true});
    return false;
  }
  if (!open.waitLogged) listedSales->push_back({open, listed, false});
  open.waitLogged = true;
  open.settleAsked = false;
  open.askAfterMs = readStartMs + kSaleExecutionReadGapMs;
  return true;
}

std::string COrderDesk::QuantityText(const OpenOrder_s& order, double quantity,
                                     const char* shareUnit) {
  // An order read back does not know its market: a quantity with decimals is a coin's.
  const bool coin = order.market == kMarketCoin || order.market == kMarketCoinBtc ||
                    (order.market == 0 && (order.quantity != std::floor(order.quantity) ||
                                           order.heldBefore != std::floor(order.heldBefore)));
  return OrderQuantityText(quantity, coin, shareUnit);
}

void COrderDesk::LogListedSales(const std::vector<ListedSale>& sales) {
  const char* unit = m_engine.Clock().User()->language == 1 ? "" : "주";
  for (const ListedSale& sale : sales) {
    const OpenOrder_s& order = sale.order;
    const std::string ordered = QuantityText(order, order.quantity, unit);
    const std::string listed = QuantityText(order, sale.listed, unit);
    if (sale.givenUp) {
      LogAppKind(kOrderLogKind,
                 Utf8ToWide(StrPrintf(
                     UserText("▶ 미체결 [%s] 주문 %s: %d분 동안 잔고에 체결이 보이지 않았습니다. "
                              "이 수량은 잔고에 체결이 보일 때까지 매도하지 않습니다 (잔고 %s, "
                              "나머지는 다시 매도 판단)\n",
                              "▶ Not executed [%s] ordered %s: the balance showed no "
                              "execution in %d minutes; these shares are not sold until the "
                              "balance shows them sold (%s in the balance, the rest judged for "
                              "sale again)\n"),
                     order.code.c_str(), ordered.c_str(),
                     static_cast<int>(kSaleExecutionWaitMs / 60000), listed.c_str())));
    } else {
      LogAppKind(kOrderLogKind,
                 Utf8ToWide(StrPrintf(
                     UserText("▶ 체결 대기 [%s] 주문 %s, 주문 전 %s → 잔고 %s: "
                              "체결이 잔고에 보일 때까지 매도한 주식으로 봅니다 (최대 %d분)\n",
                              "▶ Awaiting execution [%s] ordered %s, held %s before -> "
                              "%s in the balance: counted as sold until the balance shows "
                              "it (at most %d minutes)\n"),
                     order.code.c_str(), ordered.c_str(),
                     QuantityText(order, order.heldBefore, unit).c_str(), listed.c_str(),
                     static_cast<int>(kSaleExecutionWaitMs / 60000))));
    }
  }
}

int COrderDesk::SettleOpenOrders(int64_t readStartMs, const OpenOrderReads& passesBefore) {
  std::vector<ListedSale> listedSales;
  struct Settled {
    OpenOrder_s order;
    double held;
  };
  const char* unit = m_engine.Clock().User()->language == 1 ? "" : "주";
  std::vector<Settled> settled;
  std::vector<OpenOrder_s> ruleSettled;
  std::vector<OpenOrder_s> handKept;
  std::vector<HandSaleRead> handDone;
  std::vector<OpenOrder_s> givenUp;
  // The order table follows the orders the reads moved to their account's key (outside the view
  // lock, as every write of the table).
  StoreMovedOpenOrders();
  {
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    if (!m_engine.Orders().AnyOpen() && !m_engine.Orders().AnyHandSale()) return 0;
    // The reads may have made the account known another way (a copy kept in place of another).
    RefileOpenSales();
    // Every copy of each account's shares: an account's agents list them under their own keys.
    std::map<std::string, std::vector<StockTrade_s*>> copies;
    for (const auto& entry : m_engine.Stocks().Holdings())
      copies[OpenOrderKey(*entry.first)].push_back(entry.first);
    ruleSettled = m_engine.Orders().SettleOpen([&](OpenOrder_s& open) {
      if (readStartMs < open.sentMs + kOrderSettleMs) return false;
      // The read settles the order when it named a copy of the shares (one it refreshed or
      // made) or dropped every copy; a copy it did not refresh (its balance request failed)
      // still shows the old quantity.
      const auto found = copies.find(open.key);
      const StockTrade_s* read = nullptr;
      if (found != copies.end()) {
        const auto before = passesBefore.find(open.key);
        for (const StockTrade_s* copy : found->second)
          if (!read && (before == passesBefore.end() ||
                        !before->second.count({copy->balance_reader, copy->balance_pass})))
            read = copy;
        if (!read) {
          open.settleAsked = false;  // ask again when the next quotes find it due
          return false;
        }
      } else if (!ReadShowsSharesGone(open)) {
        // No copy is listed, and no read of the account that names every holding said so (its
        // read failed, was cut short or was not made): the shares may well still be there.
        open.settleAsked = false;
        return false;
      }
      const double held = read ? read->quantity : 0;
      const double step = read ? CRuleState::QuantityStep(*read) : 1.0;
      if (open.market == 0 && read && read->stock) open.market = read->stock->market;
      const size_t listedBefore = listedSales.size();
      if (AwaitsExecution(open, held, step, readStartMs, &listedSales)) return false;
      if (listedSales.size() > listedBefore && listedSales.back().givenUp) {
        // Not shown executed in its wait: the broker may still hold it (a relayed sale, a
        // market that paused). Its shares stay out of the rules' sales, as a sale by hand's
        // do, until a read shows them sold or the day is over.
        OpenOrder_s part = open;
        part.heldBefore = held;
        part.bySellPass = true;
        givenUp.push_back(part);
      }
      if (found != copies.end())
        for (StockTrade_s* copy : found->second) copy->sold_out = held < step / 2 ? 1 : 0;
      settled.push_back({open, held});
      return true;
    });
    for (const OpenOrder_s& part : givenUp) {
      ruleSettled.erase(std::remove_if(ruleSettled.begin(), ruleSettled.end(),
                                       [&](const OpenOrder_s& o) { return o.key == part.key; }),
                        ruleSettled.end());
      handKept.push_back(m_engine.Orders().KeepHandSale(part));
    }
    SettleHandSales(readStartMs, passesBefore, copies, ruleSettled, &handKept, &handDone);
  }
  StoreMovedOpenOrders();
  LogListedSales(listedSales);
  for (const OpenOrder_s& sale : handKept) StoreHandSale(sale);
  LogHandSales(handDone);
  for (const Settled& done : settled) {
    DeleteStoredOpenOrder(done.order.key);
    LogAppKind(kOrderLogKind,
               Utf8ToWide(StrPrintf(UserText("▶ 주문 확인 [%s] 주문 %s, 주문 전 %s → 잔고 %s\n",
                                             "▶ Order settled [%s] ordered %s, held %s before "
                                             "-> %s in the balance\n"),
                                    done.order.code.c_str(),
                                    QuantityText(done.order, done.order.quantity, unit).c_str(),
                                    QuantityText(done.order, done.order.heldBefore, unit).c_str(),
                                    QuantityText(done.order, done.held, unit).c_str())));
  }
  return static_cast<int>(settled.size());
}

// A hand sale a read settles: its shares the read shows sold (executed), or the wait ran out.
struct COrderDesk::HandSaleRead {
  OpenOrder_s sale;
  double listed;
  bool givenUp;
};

bool COrderDesk::ReadShowsSharesGone(const OpenOrder_s& order) const {
  // The key is "broker|account|kind|loan|kind2|code", the account "@" and the number or the
  // keys' digest, or the key of the agent that read the shares.
  const size_t first = order.key.find('|');
  const size_t second = first == std::string::npos ? first : order.key.find('|', first + 1);
  if (second == std::string::npos) return false;
  const int broker = std::atoi(order.key.substr(0, first).c_str());
  const std::string account = order.key.substr(first + 1, second - first - 1);
  const auto side = [](int market) {
    return market == kMarketCoinBtc ? kMarketCoin : market == kMarketDomestic ? 1 : market;
  };
  for (const CAccountPass::CompleteRead_s& read : m_engine.AccountPass().CompleteReads()) {
    if (read.brokerId != broker) continue;
    // A read of the other side (domestic or overseas) lists none of these shares.
    if (order.market != 0 && side(order.market) != side(read.market)) continue;
    if ((!read.account.number.empty() && account == "@" + read.account.number) ||
        (!read.account.keys.empty() && account == "@" + read.account.keys) ||
        account == std::to_string(read.agentKey))
      return true;
    // A read through a slot without a number names the account by its keys: an agent logged in
    // with both tells its number.
    for (const AccountIdentity_s& known : m_knownAccounts)
      if (!read.account.keys.empty() && known.keys == read.account.keys &&
          account == "@" + known.number)
        return true;
  }
  return false;
}

// A hand sale counts on the balance listing `heldBefore` while none of its shares are sold: the
// holding's quantity when it went out, after every earlier sale of the rules placed. Every read
// that began after it went out tells how many of them are sold: one that lists fewer shows that
// many executed (or, for a listing of the sellable quantity, resting at the broker: either way
// no longer the rules' to sell); the rest still rest, and the sale counts on what the read lists
// from then on. A read begun before it went out tells nothing of it. While a sale of the rules
// of the same shares is open, a read cannot tell which of the two the broker executed: the hand
// sale keeps its shares (the rules' next part waits for that sale anyway) until a read settles
// that sale, which tells it then: of a sale of the rules sent before the hand sale, what the
// broker lists once it executed; of one sent after it, the hand sale's count less that sale.
void COrderDesk::SettleHandSales(int64_t readStartMs, const OpenOrderReads& passesBefore,
                                 const std::map<std::string, std::vector<StockTrade_s*>>& copies,
                                 const std::vector<OpenOrder_s>& ruleSettled,
                                 std::vector<OpenOrder_s>* kept, std::vector<HandSaleRead>* done) {
  std::map<std::string, OpenOrder_s>& sales = m_engine.Orders().HandSales();
  for (auto it = sales.begin(); it != sales.end();) {
    OpenOrder_s& sale = it->second;
    const std::string& key = sale.key;
    if (readStartMs <= sale.sentMs || m_engine.Orders().HasOpen(key)) {
      ++it;
      continue;
    }
    // The copy the read refreshed, as the settling of an open order finds it; none when the
    // read dropped every copy (the shares are gone) and named every holding of the account.
    const auto found = copies.find(key);
    const StockTrade_s* read = nullptr;
    if (found != copies.end()) {
      const auto before = passesBefore.find(key);
      for (const StockTrade_s* copy : found->second)
        if (!read && (before == passesBefore.end() ||
                      !before->second.count({copy->balance_reader, copy->balance_pass})))
          read = copy;
      if (!read) {
        ++it;
        continue;
      }
    } else if (!ReadShowsSharesGone(sale)) {
      ++it;
      continue;
    }
    if (sale.market == 0 && read && read->stock) sale.market = read->stock->market;
    const double listed = read ? read->quantity : 0;
    const double step = read ? CRuleState::QuantityStep(*read) : 0;
    double expected = sale.heldBefore;
    for (const OpenOrder_s& rule : ruleSettled) {
      // Only a sale of the rules this read shows executed changes what the hand sale counts on.
      if (rule.key != key || listed > rule.heldBefore - rule.quantity + step / 2) continue;
      expected = rule.sentMs < sale.sentMs ? std::min(expected, rule.heldBefore - rule.quantity)
                                           : expected - rule.quantity;
    }
    const double sold = std::min(sale.quantity, std::max(0.0, expected - listed));
    const double resting = sale.quantity - sold;
    const bool givenUp = readStartMs >= sale.sentMs + kHandSaleRestMs;
    if (resting <= step / 2 || givenUp) {
      done->push_back({sale, listed, givenUp && resting > step / 2});
      it = sales.erase(it);
      continue;
    }
    if (sold > 0 || std::fabs(sale.heldBefore - listed) > step / 2) {
      sale.quantity = resting;
      sale.heldBefore = listed;
      kept->push_back(sale);
    }
    ++it;
  }
}

void COrderDesk::LogHandSales(const std::vector<HandSaleRead>& sales) {
  const char* unit = m_engine.Clock().User()->language == 1 ? "" : "주";
  for (const HandSaleRead& read : sales) {
    DeleteStoredOpenOrder(COrderBook::HandSaleRowKey(read.sale.key));
    const std::string code = read.sale.code;
    const std::string quantity = QuantityText(read.sale, read.sale.quantity, unit);
    const std::string listed = QuantityText(read.sale, read.listed, unit);
    if (read.sale.bySellPass) {
      LogAppKind(
          kOrderLogKind,
          Utf8ToWide(StrPrintf(
              read.givenUp ? UserText("▶ 미체결 보류 해제 [%s] %s: 잔고에 체결이 보이지 "
                                      "않았습니다 (잔고 %s, 다시 자동 매도 대상)\n",
                                      "▶ Held sale released [%s] %s: the balance showed no "
                                      "execution (%s in the balance, automatic sales again)\n")
                           : UserText("▶ 주문 확인 [%s] 보류한 %s → 잔고 %s\n",
                                      "▶ Order settled [%s] %s held back -> %s in the balance\n"),
              code.c_str(), quantity.c_str(), listed.c_str())));
    } else if (read.givenUp) {
      LogAppKind(kOrderLogKind,
                 Utf8ToWide(StrPrintf(
                     UserText("▶ 직접 매도 보류 해제 [%s] %s: %d시간 동안 잔고에 체결이 보이지 "
                              "않았습니다 (잔고 %s, 다시 자동 매도 대상)\n",
                              "▶ Sale by hand released [%s] %s: the balance showed no execution "
                              "in %d hours (%s in the balance, automatic sales again)\n"),
                     code.c_str(), quantity.c_str(), static_cast<int>(kHandSaleRestMs / 3600000),
                     listed.c_str())));
    } else {
      // A listing of the sellable quantity leaves a resting sale's shares out as one of the
      // held quantity leaves an executed sale's: the line says only what the balance shows.
      LogAppKind(kOrderLogKind,
                 Utf8ToWide(StrPrintf(UserText("▶ 직접 매도 잔고 반영 [%s] %s → 잔고 %s\n",
                                               "▶ Sale by hand out of the balance [%s] %s -> %s "
                                               "in the balance\n"),
                                      code.c_str(), quantity.c_str(), listed.c_str())));
    }
  }
}

void COrderDesk::NoteKnownAccounts(const std::vector<AccountIdentity_s>& accounts) {
  std::vector<AccountIdentity_s> known;
  for (const AccountIdentity_s& account : accounts)
    if (!account.number.empty() && !account.keys.empty()) known.push_back(account);
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  m_knownAccounts = std::move(known);
}

bool COrderDesk::RulesPartAwaitsBroker(const StockTrade_s& holding) {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  const OpenOrder_s* open = FindOpenOf(holding);
  return open && open->bySellPass;
}

bool COrderDesk::HoldingHasOpenOrder(const StockTrade_s& holding, bool askSettle) {
  CSingleLock lock(&m_engine.ViewLock(), TRUE);
  // Every share a sale the user placed by hand holds: the rules have nothing to sell.
  if (m_engine.Orders().AnyHandSale() &&
      !(GfxFloorToStep(holding.quantity - HandSaleShares(holding),
                       CRuleState::QuantityStep(holding)) > 0))
    return true;
  // A sale filed under another key of the account (sent before a read named it as it is known
  // now) holds the shares until the next balance merge moves it.
  OpenOrder_s* found = FindOpenOf(holding);
  if (!found) return false;
  OpenOrder_s& open = *found;
  if (askSettle && !open.settleAsked &&
      WallClockMs() >= std::max(open.sentMs + kOrderSettleMs, open.askAfterMs)) {
    open.settleAsked = true;
    m_engine.SetWorkEvent(EngineWorker::kAccount);
  }
  return true;
}

#include "plugin/view/engine/orders/OrderSender.h"

#include <curl/curl.h>

#include "platform/stocklib/StockAgentBase.h"
#include "platform/support/TextConv.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "plugin/view/engine/text/TextFormat.h"

using orv::win::CSingleLock;

COrderSender::COrderSender(CPelomarEngine& engine) : m_engine(engine) {}

COrderSender::~COrderSender() { Stop(); }

bool COrderSender::Start() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_running) return true;
  // The thread of an earlier stop still has an order out: a second one would run beside it.
  if (m_out.load()) return false;
  // Past its last step: the join returns at once.
  m_thread.Join();
  m_running = true;
  m_out.store(true);
  if (!m_thread.Start([this] {
        Run();
        m_out.store(false);
        return 0;
      })) {
    m_running = false;
    m_out.store(false);
    return false;
  }
  return true;
}

void COrderSender::AskStop() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_running = false;
    dropped.swap(m_jobs);
  }
  m_wake.notify_all();
  UserOrderReply_s notSent;
  notSent.message = L"주문이 전송되지 않았습니다 (작업 중지)";
  for (Job& job : dropped) Deliver(std::move(job.done), notSent);
}

bool COrderSender::Join(DWORD timeoutMs) { return m_thread.Join(timeoutMs); }

bool COrderSender::Stop(DWORD timeoutMs) {
  AskStop();
  return Join(timeoutMs);
}

bool COrderSender::Running() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_running;
}

bool COrderSender::Send(const UserOrder_s& order, Done done) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_running) return false;
    m_jobs.push_back({order, std::move(done)});
  }
  m_wake.notify_one();
  return true;
}

void COrderSender::Deliver(Done done, const UserOrderReply_s& reply) {
  if (!done) return;
  if (IEngineWindow* window = m_engine.Window())
    window->RunOnUiThread([done = std::move(done), reply] { done(reply); });
  else
    done(reply);
}

void COrderSender::Run() {
  // The HTTP handle is made with the first order: most runs place none.
  CURL* curl = nullptr;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return !m_running || !m_jobs.empty(); });
      if (!m_running) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    if (!curl) curl = curl_easy_init();
    const UserOrderReply_s reply = Place(curl, job.order);
    Deliver(std::move(job.done), reply);
  }
  if (curl) curl_easy_cleanup(curl);
}

UserOrderReply_s COrderSender::Place(void* handle, const UserOrder_s& order) {
  CURL* curl = static_cast<CURL*>(handle);
  UserOrderReply_s reply;
  Stock_s* stock = nullptr;
  TradeOrderArgs_s args;
  // The account's holding of the stock, which an order whose outcome is unknown holds.
  std::string heldKey;
  double heldQuantity = 0;
  {
    // The stock and the account are looked up under the view lock; the order goes out
    // without it.
    CSingleLock lock(&m_engine.ViewLock(), TRUE);
    stock = m_engine.Stocks().FindStockByCode(static_cast<uint8_t>(order.market),
                                              order.code.c_str(), nullptr, true, nullptr);
    group_info_s* account = order.account.empty() ? nullptr
                                                  : m_engine.AccountBook().Find(order.account.c_str());
    if (!account && order.account.empty()) {
      // The market's default broker agent and its account.
      CStockAgentBase* agent =
          m_engine.BrokerLogins().FindStockAgentByMarket(static_cast<uint8_t>(order.market));
      for (const auto& entry : m_engine.Accounts())
        if (agent && entry.second && entry.second->agent == agent) account = entry.second;
    }
    if (stock) {
      args.market = order.market;
      args.session = m_engine.Clock().SessionState();
      args.account = account;
      args.side = order.side;
      args.cashCredit = order.credit;
      args.stock = stock;
      args.code = stock->code;
      args.quantity = order.quantity;
      args.priceType = order.priceType;
      args.price = order.price;
      if (account && account->agent) args.accountText = account->agent->AccountNumber();
      args.note = L"0:없음";
      // The first part names its loan as every later part of a split does.
      m_engine.OrderDesk().SetUserLoanTerms(&args, order.loanDate);
      args.flags = kOrderFlagSound | kOrderFlagHistory;
      args.intValue = order.credit;
      if (const StockTrade_s* holding = m_engine.OrderDesk().FindUserOrderHolding(args)) {
        heldKey = COrderDesk::OpenOrderKey(*holding);
        heldQuantity = holding->quantity;
      }
    }
  }
  if (!stock) {
    reply.result = kOrderNoStock;
    reply.message = L"종목을 찾을 수 없습니다";
    return reply;
  }
  // The last moment the order can be withdrawn (the user stopped it while it waited behind
  // another order): from here it goes out.
  if (order.stop && !order.stop->Take()) {
    reply.withdrawn = true;
    reply.message = L"주문이 전송되지 않았습니다 (주문 중지)";
    return reply;
  }
  TradeOrderResult_s result;
  // While the order is out the sell pass sends no order of the same holding.
  const bool claimed = !heldKey.empty() && m_engine.Orders().ClaimSend(heldKey);
  if (order.splitPart) {
    double cut = 0;
    const std::wstring account =
        args.account ? args.account->label : std::wstring(order.account);
    reply.result = m_engine.OrderDesk().PlaceUserOrder(
        curl, order.market, account.c_str(), stock, &cut, order.side, order.credit, order.credit,
        order.priceType, order.price, order.quantity, order.loanDate, &result, nullptr);
    reply.cut = cut;
  } else {
    reply.result = m_engine.OrderDesk().SendTradeOrder(curl, args, &result);
  }
  const bool unknown = result.outcome == OrderOutcome::kUnknown;
  const bool soldNow = result.outcome == OrderOutcome::kPlaced && order.side == 2;
  if (!heldKey.empty() && (unknown || soldNow)) {
    // The broker may have taken it: the holding waits for the balance, as after a sale of the
    // sell pass, so that the rules queue no sale of the same shares before the balance shows
    // what the broker did. A sale it placed holds its own shares only: it may rest at the
    // broker, and the rules sell the others meanwhile.
    OpenOrder_s open;
    open.key = heldKey;
    open.code = WideToUtf8(args.code);
    open.side = order.side;
    open.quantity = order.quantity - reply.cut;
    open.heldBefore = heldQuantity;
    open.unknown = unknown ? 1 : 0;
    open.orderNo = result.orderNo;
    // Its quantities are told in the stock's own units in the log (a coin's are not shares).
    open.market = stock->market;
    open.sentMs = COrderDesk::WallClockMs();
    if (unknown)
      m_engine.OrderDesk().HoldUserOrder(open);
    else
      m_engine.OrderDesk().HoldUserSale(open);
  }
  if (claimed) m_engine.Orders().ReleaseSend(heldKey);
  reply.success = result.success;
  reply.outcome = result.outcome;
  reply.message = result.message;
  reply.retryAsked = result.retryAsked;
  return reply;
}

// ---------------------------------------------------------------------------------------
// The order desk's part: the order worker runs while the engine's workers run.

COrderDesk::COrderDesk(CPelomarEngine& engine) : m_engine(engine) {}

COrderDesk::~COrderDesk() = default;

void COrderDesk::StartOrderSender() {
  if (!m_orderSender) m_orderSender = std::make_unique<COrderSender>(m_engine);
  m_orderSender->Start();
}

bool COrderDesk::OrderSenderOut() const { return m_orderSender && m_orderSender->ThreadOut(); }

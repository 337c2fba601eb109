#pragma once
// Orders the user places in the order dialogs go out from this worker, one at a time, never
// from the user-interface thread: the dialog hands an order over and goes on; the worker finds
// the stock and the account under the view lock, sends the order through the engine's order
// routine with its own HTTP handle and no lock held, and hands the reply back on the
// user-interface thread. Each order is sent once; an outcome it cannot read is reported as
// unknown, never sent again. An order its caller withdrew while it waited in the queue (the
// user stopped the split order it belongs to) is not sent at all. The worker runs while the
// engine's workers run; a stop of the workers waits for the order that is out, as it waits for
// them.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/support/OrderStop.h"
#include "platform/win/Thread.h"
#include "platform/win/WinTypes.h"
#include "plugin/view/engine/orders/TradeOrders.h"

class CPelomarEngine;

// One order of the user.
struct UserOrder_s {
  int market = 1;
  std::wstring account;  // the account's label; empty: the market's default broker account
  std::wstring code;
  int side = 1;    // 1 buy, 2 sell
  int credit = 1;  // 1 cash, 2 credit
  double quantity = 0;
  int priceType = kOrderPriceMarket;  // kOrderPriceLimit: at `price`
  double price = 0;                   // a limit order's price
  int loanDate = 0;
  // A later part of a split order: placed through PlaceUserOrder (the per-order limit may cut
  // it); else the order routine as it is.
  bool splitPart = false;
  // Shared with the one who queued the order, who may withdraw it while it waits: the worker
  // takes it just before it sends it, and sends nothing once it was withdrawn. None: the order
  // cannot be withdrawn.
  std::shared_ptr<orv::COrderStop> stop;
};

// What became of it.
struct UserOrderReply_s {
  int result = kOrderNoAgent;
  int success = 0;
  OrderOutcome outcome = OrderOutcome::kNotSent;
  double cut = 0;  // the part the per-order limit cut off
  std::wstring message;
  // The broker refused it with a code that asks for the order again: it was not sent again.
  int retryAsked = 0;
  // Withdrawn while it waited: nothing was sent.
  bool withdrawn = false;
};

class COrderSender {
 public:
  using Done = std::function<void(const UserOrderReply_s&)>;

  explicit COrderSender(CPelomarEngine& engine);
  ~COrderSender();
  COrderSender(const COrderSender&) = delete;
  COrderSender& operator=(const COrderSender&) = delete;

  // False while the thread of an earlier stop is still out with its order (it ends after
  // it; the worker can start again then).
  bool Start();
  // Ends the worker after the order that is out; orders still waiting are dropped unsent and
  // their callers told so (kNotSent) on the user-interface thread. Waits up to `timeoutMs` for
  // the thread and answers whether it ended. One still inside an order goes on: the order's
  // outcome reaches its caller as always, and the thread ends after it.
  bool Stop(DWORD timeoutMs = INFINITE);
  // The first half of Stop: asks the worker to end and drops the waiting orders.
  void AskStop();
  // The second half: waits up to `timeoutMs` for the thread; true once it has ended.
  bool Join(DWORD timeoutMs);
  bool Running() const;
  // True from Start until the thread has ended, also after a stop that gave up waiting.
  bool ThreadOut() const { return m_out.load(); }
  // Queues the order; `done` runs on the user-interface thread with the reply. False when the
  // worker does not run (nothing is queued, `done` is not called).
  bool Send(const UserOrder_s& order, Done done);
  // One order on the calling thread with `curl` (the worker's step). An order withdrawn before
  // it goes out is answered kNotSent, `withdrawn`, with nothing sent.
  UserOrderReply_s Place(void* curl, const UserOrder_s& order);

 private:
  struct Job {
    UserOrder_s order;
    Done done;
  };
  void Run();
  void Deliver(Done done, const UserOrderReply_s& reply);

  CPelomarEngine& m_engine;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  bool m_running = false;
  std::atomic<bool> m_out{false};
  orv::win::Thread m_thread;
};

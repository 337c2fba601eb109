// The trading view's services to the cafe windows (ICafeViewServices): copies of the view's
// stocks taken under the view lock, the user's own list and interest marks, the buy order of a
// recommended stock through the order entry point, and the web login of the user login.

#include "plugin/community/cafe/CafeViewServices.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/engine/orders/OrderSender.h"
#include "plugin/view/engine/PelomarEngine.h"

CWebLogin* CPelomarView::CafeWebLogin() const {
  return m_loginEngine ? &m_loginEngine->WebLogin() : nullptr;
}

size_t CPelomarView::MasterStockCount() { return m_engine->MasterStockCount(); }

bool CPelomarView::FindCafeStock(uint8_t market, const std::wstring& code, CafeStockInfo_s* out) {
  if (code.empty()) return false;
  // A copy taken under the view lock: the workers change the master records.
  orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
  const Stock_s* stock =
      m_engine->Stocks().FindStockByCode(market, code.c_str(), nullptr, false, nullptr);
  if (!stock) return false;
  out->market = stock->market;
  out->marketLetter = stock->market_letter;
  out->nation = stock->nation;
  out->code = stock->code;
  out->name = stock->name;
  out->curPrice = stock->cur_price;
  out->cafeRates[0] = stock->cafe_rates[0];
  out->cafeRates[1] = stock->cafe_rates[1];
  return true;
}

void CPelomarView::LinkCafeStock(const std::wstring& code) {
  // The trading view links no stock to another window (it answers 0 and keeps nothing).
  m_engine->SetLinkedStock(code.c_str());
}

void CPelomarView::RemoveMyStock(uint8_t market, const std::wstring& code) {
  m_engine->Stocks().FindMyStock(market, code.c_str(), true, true);
}

void CPelomarView::SetStockInterest(const std::wstring& code, int value) {
  orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
  m_engine->Stocks().SetStockInterest(code.c_str(), value, nullptr);
}

bool CPelomarView::AutoBuyOn() const { return m_engine->AutoBuyPass().AutoBuyOn(); }

bool CPelomarView::PlaceCafeBuyOrder(const std::wstring& code,
                                     std::function<void(CafeOrderOutcome)> done) {
  UserOrder_s order;
  order.market = 1;
  order.side = 1;
  order.price = 0;
  order.quantity = 1;
  return PlaceOrderByCode(code, order, [done](const UserOrderReply_s& reply) {
    switch (reply.outcome) {
      case OrderOutcome::kPlaced: done(CafeOrderOutcome::kPlaced); break;
      case OrderOutcome::kRefused: done(CafeOrderOutcome::kRefused); break;
      case OrderOutcome::kUnknown: done(CafeOrderOutcome::kUnknown); break;
      default: done(CafeOrderOutcome::kNotSent); break;
    }
  });
}

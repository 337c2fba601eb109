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
                                     std::function<void(CafeOrderOutcome)> done,
                                     std::wstring* whyNotSent) {
  auto notSent = [whyNotSent](const wchar_t* why) {
    if (whyNotSent) *whyNotSent = why;
    return false;
  };
  FoundStock_s found;
  if (!m_engine->ViewSnapshots().FindStockCopy(kMarketDomestic, code,
                                               StockLookup::kCodeInAnyMarket, &found))
    return notSent(L"종목을 찾을 수 없습니다.");
  UserOrder_s order;
  order.market = found.market;
  order.side = 1;
  order.price = 0;
  order.quantity = 1;
  // The buy goes to the account of the stock market's default broker, named by its label: the
  // order worker never picks a broker of the market on its own.
  order.account = m_engine->ViewSnapshots().DefaultAccountLabel(found.market);
  if (order.account.empty())
    return notSent(L"주문할 기본 계좌가 없습니다.\n기본 증권사에 로그인되어 있지 않거나, 그 "
                   L"계좌가 아직 조회되지 않았습니다.");
  const bool sent = PlaceOrderByCode(code, order, [done](const UserOrderReply_s& reply) {
    switch (reply.outcome) {
      case OrderOutcome::kPlaced: done(CafeOrderOutcome::kPlaced); break;
      case OrderOutcome::kRefused: done(CafeOrderOutcome::kRefused); break;
      case OrderOutcome::kUnknown: done(CafeOrderOutcome::kUnknown); break;
      default: done(CafeOrderOutcome::kNotSent); break;
    }
  });
  if (!sent) return notSent(L"주문 작업이 중지되어 주문이 전송되지 않았습니다.");
  return true;
}

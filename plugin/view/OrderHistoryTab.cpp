// The "주문 내역" tab: one trade-result row per order of this run, newest last, and a caption
// that counts them.

#include <wx/notebook.h>

#include <cstdio>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/PelomarView.h"

namespace {
constexpr int kOrderHistoryTab = 2;
}  // namespace

CRurezOzadoResultRecord* CPelomarView::AddOrderHistoryRow(const OrderHistoryRow_s& row) {
  orv::ui::CMyReportCtrl* grid = m_orderHistoryGrid.get();
  // Without the order-history grid, or for an order with no code, nothing is added, the count and
  // caption stay as they are, and null is returned.
  if (!grid || row.code.empty()) return nullptr;
  RurezOzadoRowValues values;
  // A nonzero market letter takes the place of the market number in the row's market cell; the
  // stock market field keeps the number.
  values.market = row.marketLetter ? static_cast<uint8_t>(row.marketLetter) : row.market;
  values.stockMarket = row.market;
  values.nation = row.nation;
  // Rows are numbered from 1 in the order they are added; the count rises only below, after the
  // row is in the grid, so the fourth order shows 4.
  values.rowNumber = m_orderHistoryCount + 1;
  values.kindValue = row.side;
  values.putFlag = row.intValue;
  values.code = row.code;
  values.name = row.name;
  values.orderQty = row.quantity;
  values.quantity = row.quantity;
  values.curPrice = row.price;
  values.changeRate = row.changeRate;
  values.profitRate = row.profitRate;
  values.purchaseAmount = row.amount;
  values.loanFlag = row.credit ? 1 : 0;
  auto record = std::make_unique<CRurezOzadoResultRecord>(1.0, values);
  record->SetTimeValue(CRurezOzadoResultRecord::kColCheckTime, row.orderClock);
  auto* added = static_cast<CRurezOzadoResultRecord*>(grid->AddRecord(std::move(record)));
  grid->Populate();

  // The caption then counts the rows added, e.g. "주문 내역:4건" after the fourth.
  ++m_orderHistoryCount;
  wchar_t caption[64];
  std::swprintf(caption, 64, L"주문 내역:%d건", m_orderHistoryCount);
  SetTabCaption(kOrderHistoryTab, wxString(caption));
  return added;
}

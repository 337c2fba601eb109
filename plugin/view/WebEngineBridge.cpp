// The view's web engine and its page and grid-menu handlers.

#include "plugin/view/WebEngineBridge.h"

#include "platform/support/TextConv.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/cafe/StockGridMenu.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebPages.h"
#include "plugin/community/web/WebReports.h"
#include "plugin/view/PelomarLoginEngine.h"

StockOrderInsert_s OrderRowOfReport(const TradeOrderReport_s& report) {
  StockOrderInsert_s row;
  row.creditFlag = report.loanKind;
  row.buyOrSell = report.orderKind == 1 ? 1 : 2;
  row.code = WideToUtf8(report.code);
  row.price = report.orderPrice;
  row.quantity = report.orderQty;
  row.requestedTotal = report.totalQty;
  row.nth = report.nth;
  row.avgBuyPrice = report.avgBuyPrice;
  row.profitMoney = report.profitMoney;
  row.profitRate = report.profitRate;
  row.cutProfitRate = report.cutRate;
  row.minProfitRate = report.minRate;
  row.rateGap = report.rateGap;
  row.simulation = report.simulation;
  row.autoTrade = report.autoOrder;
  row.ruleIndex = report.conditionIdx;
  row.ruleName = WideToUtf8(report.conditionName);
  return row;
}

IWebEngine& CPelomarView::WebEngine() {
  if (!m_webBridge) m_webBridge = std::make_unique<WebEngineBridge>(*this);
  return *m_webBridge;
}

void CPelomarView::AttachWebLogin() {
  // The sell worker reports each pass's orders through the reports (IEngineWindow's
  // UploadMoneyLog): they are made here, at the initial update, before the workers start, and
  // never replaced while the workers run.
  if (m_engine->ThreadsStarted() || m_webReports || !m_loginEngine) return;
  CWebLogin& web = m_loginEngine->WebLogin();
  m_webPages = std::make_unique<CWebPages>(web, WebEngine());
  // The reports read the user login's web login: they keep the login for as long as they live.
  m_reportsEngine = std::make_shared<ReportsWebEngine>(WebEngine());
  m_webReports = std::shared_ptr<CWebReports>(
      new CWebReports(web, *m_reportsEngine),
      [login = m_loginEngine, engine = m_reportsEngine](CWebReports* reports) { delete reports; });
  // The cafe worker asks for the cafe data as the signed-in user of the same web login.
  Cafe().SetWebLogin(&web);
}

CStockGridMenu& CPelomarView::GridMenu() {
  if (!m_gridMenu) m_gridMenu = std::make_unique<CStockGridMenu>(WebEngine());
  return *m_gridMenu;
}

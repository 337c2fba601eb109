// The services of the order and monitoring windows that are not members of the view itself.

#include "plugin/community/WebLogin.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"

void CPelomarView::ToggleAllStockAutoTrade() { OnCommand(IDC_CHECK_ALL_STOCK_WATCH); }

sqlite3* CPelomarView::OrderOptionsDb() { return m_engine ? m_engine->OptionsDb() : nullptr; }

void CPelomarView::LogOrderLine(const std::wstring& line) {
  AddLogMsg(GetViewCtrlId(), 0, 0.0, nullptr, line.c_str(), 0);
}

bool CPelomarView::WebAutoTradeAllowed() const {
  return m_loginEngine && m_loginEngine->WebLogin().m_autoTradeAllowed != 0;
}

std::wstring CPelomarView::WebUserName() const {
  return m_loginEngine ? m_loginEngine->WebLogin().m_userName : std::wstring();
}

// The services of the order and monitoring windows that are not members of the view itself.

#include <wx/window.h>

#include "platform/support/TextScan.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/ViewToolbar.h"
#include "shared/LoginInfo.h"

namespace {
// The toolbar's market combo (domestic or overseas) and close-out combo.
constexpr int kCloseOutComboId = 3174;
}  // namespace

void CPelomarView::ToggleAllStockAutoTrade() { OnCommand(IDC_CHECK_ALL_STOCK_WATCH); }

sqlite3* CPelomarView::OrderOptionsDb() {
  return m_engine ? m_engine->Config().OptionsDb() : nullptr;
}

void CPelomarView::LogOrderLine(const std::wstring& line) {
  AddLogMsg(GetViewCtrlId(), 0, 0.0, nullptr, line.c_str(), 0);
}

void CPelomarView::AppendToCodeList(const std::wstring& code) {
  StrAppendCodeTo(&m_codeList, code, L',');
}

bool CPelomarView::WebAutoTradeAllowed() const {
  return m_loginEngine && m_loginEngine->WebLogin().m_autoTradeAllowed != 0;
}

std::wstring CPelomarView::WebUserName() const {
  return m_loginEngine ? m_loginEngine->WebLogin().m_userName : std::wstring();
}

// The settings dialog's hook after a save: the host's currency panes follow the saved rates.
void CPelomarView::OnStockCfgApplied(int) {
  if (m_engine) ReportCurrencyRates(m_engine->Config().CopyOptions());
}

void CPelomarView::EnableCloseOutCombo(bool on) {
  if (wxWindow* combo = m_commandBar ? m_commandBar->Control(kCloseOutComboId) : nullptr)
    combo->Enable(on);
}

stock_option_s CPelomarView::OptionsInForce() const {
  return m_engine ? m_engine->Config().CopyOptions() : stock_option_s{};
}

void CPelomarView::ToStoredForm(stock_option_s* options) const {
  if (m_engine) m_engine->Config().ToStoredForm(options);
}

// The trading view's services for its dialogs and child views: switches, the current stock,
// stock selection, AI analysis, alert sounds, the grid menu's presets, dialog show and hide,
// the waiting popup, the code-update thread and the options' hand-over.

#include <wx/checkbox.h>
#include <wx/timer.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>

#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/ui/SoundPlayer.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/StockGridMenu.h"
#include "plugin/community/recommend/RecommendComposer.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebPages.h"
#include "plugin/community/web/WebText.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/StockRecord.h"
#include "plugin/view/ViewToolbar.h"
#include "plugin/view/engine/text/TextFormat.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

namespace {

// Routes the view's requests from its dialogs and child views to the engine's passes, and carries
// the results back to the grids and dialogs. Switches and login flags are kept on the view and
// handed to the engine, stock lookups go through the engine's view snapshots, and orders leave
// through the order sender with a callback for the reply. Dialog helpers call EnsureChildDialogs
// before touching a child dialog and do nothing when it is missing. Two one-shot wxTimers defer
// the stock selection and close the waiting popup; each is created on first use and bound once by
// id.
constexpr int kSelectTimerId = 10;
constexpr int kWaitingPopupTimerId = 11;
// Delay before a requested selection runs. Each new request restarts the timer, so a burst of
// requests selects only the last code.
constexpr int kSelectTimerMs = 100;
// Milliseconds handed to StopCodeUpdateThread when a running update thread is stopped.
constexpr DWORD kCodeUpdateStopMs = 3000;

}  // namespace

// Any non-zero value turns auto-buy on. The view keeps the raw value while the engine's auto-buy
// pass gets a bool.
void CPelomarView::SetAutoBuy(int on) {
  m_autoBuy = on;
  m_engine->AutoBuyPass().SetAutoBuy(on != 0);
}

// Each argument is a tri-state: negative leaves its flag as it is, zero clears it and positive
// sets it. For example, (1, -1) sets LOGIN_FLAG_AUTO and leaves the save-password flag untouched.
void CPelomarView::SetAccountLoginFlags(int autoLogin, int savePassword) {
  if (autoLogin >= 0) {
    if (autoLogin)
      m_loginFlags |= LOGIN_FLAG_AUTO;
    else
      m_loginFlags &= ~LOGIN_FLAG_AUTO;
  }
  if (savePassword >= 0) {
    if (savePassword)
      m_loginFlags |= LOGIN_FLAG_SAVE_PASSWORD;
    else
      m_loginFlags &= ~LOGIN_FLAG_SAVE_PASSWORD;
  }
}

// For a non-empty code this returns the quote pass's result. For an empty code the stored market
// becomes 0 and the pass is told of no stock; the result is then 1 when market or code differed
// from the previous stock, else 0.
int CPelomarView::SetCurStock(uint8_t market, const std::wstring& code) {
  m_curStockChanged = market != m_curStockMarket || code != m_curStockCode;
  m_curStockMarket = code.empty() ? 0 : market;
  m_curStockCode = code;
  if (code.empty()) {
    m_engine->QuotePass().SetCurStock(market, nullptr);
    return m_curStockChanged ? 1 : 0;
  }
  return m_engine->QuotePass().SetCurStock(market, code.c_str());
}

// The market and last arguments are ignored. The code is copied because the timer fires later, and
// a null code is stored as empty, which the handler skips.
void CPelomarView::RequestStockSelect(int, const wchar_t* code, int) {
  m_pendingStockCode = code ? code : L"";
  // The timer and its handler are made once; later calls only restart it.
  if (!m_selectTimer) {
    m_selectTimer = std::make_unique<wxTimer>(this, kSelectTimerId);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
          // The pending stock becomes the current one and its all-stock row is selected.
          const std::wstring code = m_pendingStockCode;
          if (code.empty()) return;
          // Only the all-stock grid is searched, row by row, and the first row whose code matches
          // wins. If no row matches, neither the current stock nor the selection changes.
          orv::ui::CMyReportCtrl* grid = Grid(IDC_ALL_STOCK_GRID);
          if (!grid) return;
          for (int r = 0; r < grid->GetRowCount(); ++r) {
            auto* row = dynamic_cast<CStockRecord*>(grid->GetRowRecord(r));
            if (row && row->GetStockCode() == code) {
              // The row's own market is used, not the one the request carried.
              SetCurStock(row->GetStockMarket(), code);
              grid->SelectRow(r);
              break;
            }
          }
        },
        kSelectTimerId);
  }
  m_selectTimer->StartOnce(kSelectTimerMs);
}

// An empty code sends nothing to the engine.
void CPelomarView::RequestAiAnalysis(uint8_t market, const std::wstring& code) {
  if (code.empty()) return;
  m_engine->AiAnalysis().RequestAiAnalysis(market, code);
}

// Out-of-range indexes give null. An entry with no sound file is still returned, but its queued
// flag is left unchanged. The pointer points into the engine's vector, so a caller must not keep
// it across LoadAlertSounds, whose assignment replaces that vector.
AlertSound_s* CPelomarView::QueueAlertSound(int index, uint8_t flag) {
  std::vector<AlertSound_s>& sounds = m_engine->AlertSounds();
  if (index < 0 || index >= static_cast<int>(sounds.size())) return nullptr;
  AlertSound_s& sound = sounds[static_cast<size_t>(index)];
  if (!sound.path.empty()) sound.queued = flag;
  return &sound;
}

// The engine's table is cleared first, then replaced by the table loaded from the program folder.
void CPelomarView::LoadAlertSounds() {
  m_engine->ClearAlertSounds();
  m_engine->AlertSounds() = LoadAlertSoundTable(m_engine->ProgramFolder());
}

// The shared PlayQueuedAlertSounds helper walks the table. Each wave path is converted to UTF-8
// for the player, and the helper's result is returned as is.
int CPelomarView::PlayQueuedAlertSounds() {
  return ::PlayQueuedAlertSounds(m_engine->AlertSounds(), [](const std::wstring& path) {
    return orv::ui::PlayWaveFile(WideToUtf8(path));
  });
}

// The popup is centred only when it is shown with centre set; hiding ignores centre.
void CPelomarView::ShowOrderPopup(bool show, bool centre) {
  EnsureChildDialogs();
  if (!m_orderPopup) return;
  if (show && centre) m_orderPopup->CenterWindow();
  m_orderPopup->ShowWindow(show);
}

// A negative tab opens page 0, and any non-zero flag is passed as true.
void CPelomarView::ShowCafeDlg(bool show, int flag, int tab) {
  EnsureChildDialogs();
  if (!m_cafeDialog) return;
  if (show)
    m_cafeDialog->ShowDialog(this, false, flag != 0, tab < 0 ? 0 : tab);
  else
    m_cafeDialog->HideDialog();
}

void CPelomarView::ShowCafeRecommendDlg(bool show, uint8_t market, const std::wstring& code,
                                        int kind, int tab) {
  EnsureChildDialogs();
  if (!m_cafeDialog) return;
  if (!show) {
    m_cafeDialog->HideDialog();
    return;
  }
  // An empty code shows the dialog without changing the recommended item.
  if (!code.empty()) m_cafeDialog->SetRecommendItem(market, code, kind);
  // A negative tab keeps the page the dialog shows.
  m_cafeDialog->ShowDialog(this, false, true, tab);
}

// The stock board always opens on page 0.
void CPelomarView::ShowStockMonDlg(bool show) {
  EnsureChildDialogs();
  if (!m_stockBoard) return;
  if (show)
    m_stockBoard->ShowDialog(this, false, true, 0);
  else
    m_stockBoard->HideDialog();
}

void CPelomarView::ShowAccountDialog(bool show) {
  EnsureChildDialogs();
  if (!m_accountDialog) return;
  if (show)
    m_accountDialog->ShowDialog(this, false, false, 0);
  else
    m_accountDialog->HideDialog();
}

// This only raises the engine's account work event; nothing on the view is refreshed here.
void CPelomarView::RequestAccountRefresh() { m_engine->SetWorkEvent(EngineWorker::kAccount); }

// A null summary is still stored and handed to the order panel, but the account dialog's list is
// left as it was.
void CPelomarView::ShowAccountSummary(std::shared_ptr<const AccountSummarySnapshot_s> summary) {
  m_accountSummary = summary;
  // The accounts may have come or gone.
  UpdateAccountControls();
  if (m_orderPanel) {
    m_orderPanel->ShowAccountSummary(summary, 1);
    m_orderPanel->SetServerMode(ServerFlags(), nullptr);
  }
  EnsureChildDialogs();
  if (m_accountDialog && summary) {
    // Accounts are numbered from 1 in the list text. For example, two accounts labelled A and B
    // give "1:A;2:B;".
    std::wstring options;
    for (size_t i = 0; i < summary->accounts.size(); ++i)
      options += std::to_wstring(i + 1) + L":" + summary->accounts[i].label + L";";
    m_accountDialog->SetAccountListText(options, L"");
  }
}

// The third and fourth arguments are ignored. It returns 0, without touching the login flags, for
// an empty password or when the account pass rejects it; otherwise it returns 1.
int CPelomarView::SetAccountPassword(const std::wstring& account, const std::wstring& password,
                                     const std::wstring&, int, int autoLogin, int savePassword) {
  if (password.empty()) return 0;
  if (m_engine->AccountPass().SetAccountPassword(account.c_str(), password.c_str(), autoLogin,
                                                 savePassword) == 0)
    return 0;
  SetAccountLoginFlags(autoLogin, savePassword);
  // A password entered while they are kept is kept too; it is in force for this run either way.
  if (savePassword > 0 || m_engine->AccountPass().AccountPasswordsKept())
    KeepAccountPasswords(true);
  return 1;
}

// Returns the account pass's count. The stored copy is rewritten only when that count is positive
// and passwords are already kept.
int CPelomarView::SetPasswordForAllAccounts(const std::wstring& password, const std::wstring&,
                                            int) {
  const int count = m_engine->AccountPass().SetPasswordForAllAccounts(password.c_str());
  if (count > 0 && m_engine->AccountPass().AccountPasswordsKept()) KeepAccountPasswords(true);
  return count;
}

// Returns 1 without touching storage when saving is off and nothing is kept. Otherwise the
// passwords are stored, or erased when savePassword is not positive, and KeepAccountPasswords'
// result is returned.
int CPelomarView::OnAccountLoginFlagsSaved(int autoLogin, int savePassword) {
  SetAccountLoginFlags(autoLogin, savePassword);
  if (savePassword <= 0 && !m_engine->AccountPass().AccountPasswordsKept()) return 1;
  return KeepAccountPasswords(savePassword > 0);
}

bool CPelomarView::AccountPasswordsKept() { return m_engine->AccountPass().AccountPasswordsKept(); }

// Returns 1 only when the account pass reports 1. Any other result shows an error box, worded for
// storing or for erasing, and returns 0.
int CPelomarView::KeepAccountPasswords(bool keep) {
  if (m_engine->AccountPass().KeepAccountPasswords(keep) == 1) return 1;
  orv::win::MessageBox(
      keep ? "계좌 비밀번호를 저장하지 못했습니다." : "저장된 계좌 비밀번호를 지우지 못했습니다.",
      "ERROR", MB_OK | MB_ICONERROR);
  return 0;
}

// Empty when there is no login info or its user index is not positive. A non-empty web-login id
// takes priority over the login info's id.
std::wstring CPelomarView::SignedInUserId() const {
  if (!m_pLoginInfo || m_pLoginInfo->nUserIdx <= 0) return std::wstring();
  if (m_loginEngine && !m_loginEngine->WebLogin().m_userId.empty())
    return m_loginEngine->WebLogin().m_userId;
  return m_pLoginInfo->szUserId;
}

// Once a login engine exists, the web login's flags are used instead of the view's own.
uint32_t CPelomarView::ServerFlags() const {
  return m_loginEngine ? m_loginEngine->WebLogin().m_loginFlags : m_loginFlags;
}

void CPelomarView::ShowStockCfgDlg(bool show, bool reload) {
  EnsureChildDialogs();
  if (!m_settingsDialog) return;
  // With reload, the stored options are read again and applied to the view before the copy is
  // made.
  if (reload) {
    m_engine->Config().LoadStockOption();
    TakeOverseasAutoSwitch();
    ApplyStockOptions(true);
  }
  // The dialog edits a copy: the configuration in force changes only when a save stores it.
  auto options = std::make_unique<stock_option_s>(m_engine->Config().CopyOptions());
  // The won amount is rebuilt from split_sell_amount only on reload. A positive amount is taken in
  // units of 10000, so 3 becomes 30000.0, while zero or a negative amount is copied as it is.
  if (reload)
    options->split_sell_amount_won = options->split_sell_amount > 0
                                         ? options->split_sell_amount * 10000.0
                                         : static_cast<double>(options->split_sell_amount);
  // The copy given to the dialog has both condition-set counts zeroed.
  options->buy_condition_sets = options->sell_condition_sets = 0;
  m_settingsDialog->SetOptions(*options, m_engine->Config().OptionsDb());
  m_settingsDialog->SetOwnerWnd(this, false);
  m_settingsDialog->FillSelectorConstraints(m_engine->QuotePass().ConditionMap(), 1);
  if (show)
    m_settingsDialog->ShowDialog(this, false, true, 0);
  else
    m_settingsDialog->HideDialog();
}

void CPelomarView::ShowStockChartDlg(uint8_t market, const std::wstring& code) {
  EnsureChildDialogs();
  if (!m_chartDialog) return;
  m_chartDialog->SetStock(market, code);
  // The engine hands the stock's bars over through the dispatcher; the dialog draws them then.
  if (m_engine) m_engine->ViewSnapshots().PublishStockChart(market, code.c_str());
  m_chartDialog->ShowDialog(this, false, false, 0);
}

// A stock that is not held shows an error box and leaves the dialog closed. Otherwise the dialog
// gets a snapshot of the holding and the number of held holdings.
void CPelomarView::ShowStairWatchDlg(const HoldingKey_s& key) {
  EnsureChildDialogs();
  if (!m_stairWatchDialog || !m_engine) return;
  HoldingRow_s holding;
  if (!m_engine->HoldingEditor().SnapshotHeldHolding(key, &holding)) {
    orv::win::MessageBox(WideToUtf8(L"보유 중인 종목이 아닙니다."), "ERROR",
                         MB_OK | MB_ICONERROR);
    return;
  }
  m_stairWatchDialog->SetHolding(holding);
  m_stairWatchDialog->SetStockCount(m_engine->HoldingEditor().HeldHoldingCount());
  m_stairWatchDialog->ShowDialog(this, false, false, 0);
}

// The engine applies the rates first and fills holding with the result; the grid row then mirrors
// it, with auto-trade unchecked and coloured off. Returns true once the engine accepted, even when
// the grid or the row is missing.
bool CPelomarView::ApplyStairRules(const HoldingKey_s& key, const AutoStopLossRates_s& rates) {
  HoldingRow_s holding;
  if (!m_engine || !m_engine->HoldingEditor().ApplyStairRulesToHolding(key, rates, &holding))
    return false;
  orv::ui::CMyReportCtrl* grid = Grid(IDC_MY_STOCK_GRID);
  CRurezOzadoResultRecord* row = m_holdingsRows ? m_holdingsRows->RowOf(key) : nullptr;
  if (grid && row) {
    row->SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, false);
    row->SetItemTextColor(CRurezOzadoResultRecord::kColAutoTrade, kAutoTradeOffColour);
    row->SetNumberValue(CRurezOzadoResultRecord::kColMinProfit, holding.minTakeProfit);
    SetStopLossCell(*row, holding.stopLossRate);
    row->SetNumberValue(CRurezOzadoResultRecord::kColStepInterval, holding.stepWidth);
    grid->NoteRecordChanged(row);
    grid->RedrawControl();
  }
  return true;
}

// Switches auto-trade on in the same way as ApplyStairRules: the engine decides, and the row, when
// shown, is checked and coloured on.
bool CPelomarView::StartHoldingAutoTrade(const HoldingKey_s& key) {
  if (!m_engine || !m_engine->HoldingEditor().SetHoldingAutoTrade(key, true)) return false;
  orv::ui::CMyReportCtrl* grid = Grid(IDC_MY_STOCK_GRID);
  CRurezOzadoResultRecord* row = m_holdingsRows ? m_holdingsRows->RowOf(key) : nullptr;
  if (grid && row) {
    row->SetCheckValue(CRurezOzadoResultRecord::kColAutoTrade, true);
    row->SetItemTextColor(CRurezOzadoResultRecord::kColAutoTrade, kAutoTradeOnColour);
    grid->NoteRecordChanged(row);
    grid->RedrawControl();
  }
  return true;
}

void CPelomarView::ShowWaitingPopup(bool show, const wchar_t* message, const wchar_t* caption,
                                    DWORD timeoutMs) {
  // Each call replaces the one before, and with it its time-out.
  if (m_waitingPopupTimer) m_waitingPopupTimer->Stop();
  if (!show) {
    HideWaitingWnd();
    return;
  }
  ShowWaitingWnd(caption ? caption : L"", message ? message : L"");
  // A zero time-out leaves the popup up until a later call hides it.
  if (timeoutMs == 0) return;
  if (!m_waitingPopupTimer) {
    m_waitingPopupTimer = std::make_unique<wxTimer>(this, kWaitingPopupTimerId);
    // The handler only hides the window; it is bound once, together with the timer.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { HideWaitingWnd(); }, kWaitingPopupTimerId);
  }
  // wxTimer takes an int, so time-outs above INT_MAX are clamped. For example, 0xFFFFFFFF becomes
  // INT_MAX milliseconds.
  m_waitingPopupTimer->StartOnce(static_cast<int>(std::min<DWORD>(timeoutMs, INT_MAX)));
}

// Returns 0 when the user declines or the start fails, 1 when the thread started, and 2 when a
// running thread was stopped. With ask false, the toggle happens without a question.
int CPelomarView::StartCodeUpdateThread(bool ask) {
  // Running is read before the question, so the answer applies to the state the question
  // described.
  const bool running = m_engine->MasterCodes().CodeUpdateRunning();
  if (ask) {
    const std::string question =
        running ? "Stop Thread?\n\nStop?" : WideToUtf8(L"종목 코드를 업데이트 할까요 ?");
    if (orv::win::MessageBox(question, "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  }
  if (running) {
    m_engine->MasterCodes().StopCodeUpdateThread(kCodeUpdateStopMs);
    return 2;
  }
  return m_engine->MasterCodes().StartCodeUpdateThread() ? 1 : 0;
}

// Only the engine's configuration is replaced; the view's cached split and interval fields are not
// touched here.
void CPelomarView::ReplaceOptions(const stock_option_s& options) {
  m_engine->Config().ReplaceOptions(options);
}

// Copies option values from the engine into the view's fields. The split interval is in seconds
// and is kept again in milliseconds, so 3 gives 3000.
void CPelomarView::ApplyStockOptions(bool refreshCombo) {
  const stock_option_s& options = m_engine->Options();
  m_sellOneByOne = options.sell_one_by_one;
  m_splitOrderBase = options.split_sell_amount;
  // The won amount is truncated toward zero to an int.
  m_splitOrderWon = static_cast<int>(options.split_sell_amount_won);
  // The order forms split in the amount in force.
  if (m_orderPanel) m_orderPanel->SetSplitOrderBaseMoney(m_splitOrderBase);
  if (m_orderPopup) m_orderPopup->SetSplitOrderBaseMoney(m_splitOrderBase);
  m_splitInterval = options.split_sell_interval;
  m_splitIntervalMs = options.split_sell_interval * 1000;
  if (refreshCombo) UpdateUiModeVisibility(nullptr, true);
  UpdateAccountControls();
  ShowReferenceStocks();
}

void CPelomarView::ShowReferenceStocks() {
  if (!m_holdingsRows) return;
  const stock_option_s options = m_engine->Config().CopyOptions();
  // The configured codes (at most 15 characters used) of the main and sub reference stocks,
  // looked up in the master list; a code the list does not hold shows nothing.
  auto resolve = [&](const wchar_t* field) {
    CHoldingsGrid::FooterStock stock;
    // wcsnlen stops at the first null or at 15 characters, whichever comes first, so a longer
    // field is cut to its first 15 characters.
    const std::wstring code(field, wcsnlen(field, 15));
    FoundStock_s found;
    if (!code.empty() &&
        m_engine->ViewSnapshots().FindStockCopy(0, code, StockLookup::kCodeInAnyMarket, &found)) {
      stock.name = found.name;
      stock.code = found.code;
    }
    return stock;
  };
  m_holdingsRows->UpdateFooterStockLabels(resolve(options.main_code), resolve(options.sub_code));
}

// The foreign-trading switch is taken from the configuration in force.
void CPelomarView::UpdateAccountControls() {
  UpdateAccountControls(m_engine->Config().CopyOptions().overseas_on != 0);
}

// The settings dialog passes its switch as it stands, before the options are saved.
void CPelomarView::UpdateAccountControls(bool foreignTrading) {
  // The switch is stored even when there is no command bar.
  m_nationSwitchOn = foreignTrading ? 1 : 0;
  // Shown to a signed-in user while foreign trading is on.
  const bool shown = m_nationSwitchOn != 0 && m_pLoginInfo && m_pLoginInfo->nUserIdx != 0;
  if (!m_commandBar) return;
  // Every account pass asks again: the bar is laid out and the view drawn again only when
  // the two controls are to change.
  wxWindow* nation = m_commandBar->Control(1298);
  auto* check = dynamic_cast<wxCheckBox*>(m_commandBar->Control(1299));
  const bool checked = OverseasAutoSwitch();
  // Returns early when each of the two controls is either missing or already matches the wanted
  // state; a missing control counts as matching.
  if ((!nation || nation->IsShown() == shown) &&
      (!check || (check->IsShown() == shown && check->GetValue() == checked)))
    return;
  m_commandBar->ShowControl(1298, shown);
  m_commandBar->ShowControl(1299, shown);
  if (check) check->SetValue(checked);
  m_commandBar->Layout();
  m_commandBar->Refresh();
  Refresh();
}

// ---------------------------------------------------------------------------------------
// Orders of the order dialogs: lookups copy under the view lock; orders go out from the
// engine's order worker and their replies come back here through the dispatcher.

CPelomarView::OrderStock_s CPelomarView::FindOrderStock(int market, const std::wstring& text) {
  // When the lookup fails, out is returned as default-built. Either the code or the name in the
  // given market may match.
  OrderStock_s out;
  FoundStock_s stock;
  if (!m_engine->ViewSnapshots().FindStockCopy(static_cast<uint8_t>(market), text,
                                               StockLookup::kCodeOrNameInMarket, &stock))
    return out;
  out.found = true;
  out.market = stock.market;
  out.code = stock.code;
  out.name = stock.name;
  out.price = stock.curPrice;
  return out;
}

// Works like FindOrderStock but with kCodeOrName, and it also copies the market letter, nation and
// change rate.
RecStock_s CPelomarView::FindRecommendStock(int market, const std::wstring& text) {
  RecStock_s out;
  FoundStock_s stock;
  if (!m_engine->ViewSnapshots().FindStockCopy(static_cast<uint8_t>(market), text,
                                               StockLookup::kCodeOrName, &stock))
    return out;
  out.found = true;
  out.market = stock.market;
  out.marketLetter = stock.marketLetter;
  out.nation = stock.nation;
  out.nationCode = stock.nationCode;
  out.code = stock.code;
  out.name = stock.name;
  out.curPrice = stock.curPrice;
  out.changeRate = stock.changeRate;
  return out;
}

// Returns 0 when the code is not found, so a zero price and an unknown stock look alike to the
// caller.
double CPelomarView::StockPriceOf(int market, const std::wstring& code) {
  FoundStock_s stock;
  return m_engine->ViewSnapshots().FindStockCopy(static_cast<uint8_t>(market), code,
                                                 StockLookup::kCode, &stock)
             ? stock.curPrice
             : 0;
}

std::vector<std::wstring> CPelomarView::AccountLabels() {
  return m_engine->ViewSnapshots().AccountLabelList();
}

bool CPelomarView::HasAccount(const std::wstring& label) {
  return m_engine->ViewSnapshots().HasAccountLabel(label);
}

// Returns -1 for a stock not found or with an empty code, when there is no order sender, or when
// Send fails, and 0 once sent. The order's market and code are overwritten from the stock, and
// done is moved to the sender to run with the reply.
int CPelomarView::PlaceOrderForStock(const OrderStock_s& stock, UserOrder_s order,
                                     std::function<void(const UserOrderReply_s&)> done) {
  if (!stock.found || stock.code.empty()) return -1;
  COrderSender* sender = m_engine->OrderDesk().OrderSender();
  if (!sender) return -1;
  order.market = stock.market;
  order.code = stock.code;
  return sender->Send(order, std::move(done)) ? 0 : -1;
}

// order.market picks the market for the lookup, but the stock is found in any market, and its
// market then replaces order.market in PlaceOrderForStock.
bool CPelomarView::PlaceOrderByCode(const std::wstring& code, UserOrder_s order,
                                    std::function<void(const UserOrderReply_s&)> done) {
  FoundStock_s found;
  if (!m_engine->ViewSnapshots().FindStockCopy(static_cast<uint8_t>(order.market), code,
                                               StockLookup::kCodeInAnyMarket, &found))
    return false;
  OrderStock_s stock;
  stock.found = true;
  stock.market = found.market;
  stock.code = found.code;
  stock.name = found.name;
  stock.price = found.curPrice;
  return PlaceOrderForStock(stock, std::move(order), std::move(done)) == 0;
}

// The price argument is ignored, and the popup opens as for an order with no holding.
void CPelomarView::OpenOrderPopup(int side, uint8_t market, const wchar_t* code, double quantity,
                                  double) {
  OpenOrderPopupFor(side, market, code, quantity, OrderFormHolding_s());
}

// The stock becomes the view's current one before the popup is filled, and the popup is shown
// without centring.
void CPelomarView::OpenOrderPopupFor(int side, uint8_t market, const wchar_t* code, double quantity,
                                     const OrderFormHolding_s& holding) {
  const OrderStock_s stock = FindOrderStock(market, code ? code : L"");
  if (!stock.found) {
    orv::win::MessageBox("종목을 선택해 주세요", "ERROR", MB_OK | MB_ICONERROR);
    return;
  }
  SetCurStock(stock.market, stock.code);
  EnsureChildDialogs();
  if (!m_orderPopup) return;
  // Without a holding account the form gets credit kind 1 and loan date 0.
  const bool held = !holding.account.empty();
  m_orderPopup->SetOrderForm(stock.market, holding.account, stock.code, side, quantity,
                             held ? holding.credit : 1, held ? holding.loanDate : 0, 1);
  ShowOrderPopup(true, false);
}

int CPelomarView::PresetOrderPanel(int side, uint8_t market, const wchar_t* code, double quantity,
                                   double price, const OrderFormHolding_s& holding) {
  // The panel shows only in the host's account pane: while that pane is closed (or the host
  // gave none) the order dialog takes the stock instead, so the user sees what to order.
  wxWindow* pane = m_containerGiven[1] ? m_containers[1] : nullptr;
  // This path returns 0, whatever the popup does.
  if (!m_orderPanel || !pane || !pane->IsShownOnScreen()) {
    OpenOrderPopupFor(side, market, code, quantity, holding);
    return 0;
  }
  const OrderStock_s stock = FindOrderStock(market, code ? code : L"");
  OrderFormPreset_s preset;
  preset.stockFound = stock.found;
  preset.market = stock.market;
  preset.stockCode = stock.code;
  preset.stockName = stock.name;
  preset.stockPrice = stock.price;
  preset.side = side;
  // When the lookup failed, the typed code is still passed on with stockFound false.
  preset.code = stock.found ? stock.code : std::wstring(code ? code : L"");
  preset.name = stock.name;
  preset.quantity = quantity;
  preset.price = price;
  // A holding's sale names its account, cash/credit kind and loan; an order of no holding is a
  // cash order, whatever the panel showed before.
  preset.account = holding.account;
  preset.credit = 1;
  if (!holding.account.empty()) {
    preset.credit = holding.credit;
    preset.loanDate = holding.loanDate;
  }
  // The stock the grid's menu presets joins the view's code list, as a searched one does.
  preset.append = true;
  return m_orderPanel->SetOrderForm(preset);
}

bool CPelomarView::PriceSimulationRunning() const {
  return m_engine->PriceSimulation().SimulationMode() != 0;
}

// The order form's stop: the engine puts back what the run changed before the mode drops.
void CPelomarView::StopPriceSimulation() {
  m_engine->PriceSimulation().StopPriceSimulation();
  FollowPriceSimulation();
}

double CPelomarView::SplitBuyAmountWon() const {
  return m_engine->Options().split_buy_amount_won;
}

// Returns won per unit of the quoted price. For overseas it is the exchange rate, or 0 when the
// rate is not above 1. Non-coin markets, KRW-quoted coins and coin codes without a dash give 1.
// Otherwise it is the price of the quote currency's KRW pair: BTC-ETH looks up KRW-BTC, and the
// result is 0 when that pair is missing or its price is not positive.
double CPelomarView::WonPerPriceUnit(int market, const std::wstring& code) {
  if (market == kMarketOverseas) {
    const double rate = m_engine->Config().CopyOptions().exchange_rate;
    return rate > 1.0 ? rate : 0;
  }
  const size_t dash = code.find(L'-');
  if (market != kMarketCoin || dash == std::wstring::npos || code.compare(0, dash, L"KRW") == 0)
    return 1;
  FoundStock_s currency;
  if (!m_engine->ViewSnapshots().FindStockCopy(kMarketCoin, L"KRW-" + code.substr(0, dash),
                                               StockLookup::kCode, &currency))
    return 0;
  return currency.curPrice > 0 ? currency.curPrice : 0;
}

// A zero or negative limit gives 0.
double CPelomarView::PerOrderLimitWon() const {
  const double limit = m_engine->Options().per_order_limit;
  return limit > 0 ? limit : 0;
}

bool CPelomarView::CreditBuyAllowed() const { return m_engine->Options().credit_buy != 0; }

// Both outputs are cleared first. They stay empty when there are no web pages, and portal also
// stays empty when the stock is not found.
void CPelomarView::StockPageUrls(int market, const std::wstring& code, std::wstring* portal,
                                 std::wstring* comments) {
  if (portal) portal->clear();
  if (comments) comments->clear();
  if (!m_webPages) return;
  if (comments) m_webPages->MakeAiCommentUrl(comments);
  if (!portal) return;
  FoundStock_s found;
  if (!m_engine->ViewSnapshots().FindStockCopy(static_cast<uint8_t>(market), code,
                                               StockLookup::kCode, &found))
    return;
  // The page addresses need the stock's code and market letter only.
  Stock_s stock;
  stock.market = found.market;
  stock.market_letter = found.marketLetter;
  stock.nation = found.nation;
  // A longer code is cut to the array's size less one.
  std::wcsncpy(stock.code, found.code.c_str(), std::size(stock.code) - 1);
  stock.name = found.name;
  // Only the portal output is kept; the other three addresses are discarded.
  std::string url, urlNoSuffix, suffix;
  m_webPages->MakeStockPageUrls(&stock, &url, &urlNoSuffix, &suffix, portal);
}

// Nothing opens without run settings or when no script address can be made. When no one is logged
// in, the user index is sent as 0 and the token as empty.
void CPelomarView::OpenOrderHelpPage() {
  if (!m_pRunSetting) return;
  const app_run_setting_s& run = *m_pRunSetting;
  const std::string script = MakeScriptUrl(run, L"bbs/list");
  if (script.empty()) return;
  // "apk" names the application as every other page does: the web-API key is a secret, and an
  // address is kept in browser histories and proxy logs.
  const std::string url = StrPrintf(
      "%s?co=%d&agc=%d&ct=10&bcd=%s&gdp=%d&deployer=%d&apk=%s&uidx=%d&b2b=stock&tk=%s",
      script.c_str(), run.nCompanyNo, m_agencyIndex, "manual", run.nGdp, run.nDeployer,
      StrUrlEncodeA(WideToUtf8(run.szAppId)).c_str(), m_pLoginInfo ? m_pLoginInfo->nUserIdx : 0,
      m_pLoginInfo ? StrUrlEncodeA(m_pLoginInfo->szToken).c_str() : "");
  SendNotifyMsgToMainFrame(16, 0, 0.0, 0.0, L"도움말", Utf8ToWide(url).c_str());
}

// Returns 0 when there is no login info.
int CPelomarView::AiAnalysesLeft() const { return m_pLoginInfo ? m_pLoginInfo->nGptRemain : 0; }

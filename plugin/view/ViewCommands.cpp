// The trading view's own commands: the command menu with its enable and check rules, the
// toolbar's "execute" handlers, the stock search, the column and mode switches, the auto-login
// options, the code update, the interface switches kept in "Settings", the trading-log backup
// and the recommended profit-rate dialog.

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/support/LoginStore.h"
#include "platform/support/TextConv.h"
#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/ProfitRateDialog.h"
#include "plugin/view/StockRecord.h"
#include "plugin/view/ViewToolbar.h"
#include "plugin/view/engine/logs/DailyLogs.h"
#include "plugin/view/engine/text/WideText.h"
#include "shared/AppRunSetting.h"
#include "shared/HostCommands.h"
#include "shared/LoginInfo.h"

namespace {

// Keys in the "Settings" profile section. The stop-loss rate table is read with the agency and
// user index, and the split-order base is written under UserIndexKey with the agency index. The
// other four keys are shared by every user, and LoadUiSettings and SaveUiSettings handle them.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kKeyShowProfitStepCol = "STOCK_ShowProfitStepCol";
constexpr const char* kKeySimpleUiMode = "STOCK_SimpleUiMode";
constexpr const char* kKeySellOneByOne = "STOCK_SellOptOneByOneOn";
constexpr const char* kKeyNotiPopupFlags = "STOCK_NotiPopupFlags";
constexpr const char* kKeyStopLossRates = "Stock-AutoStopLossRates";
constexpr const char* kKeySplitOrderBase = "Stock-SplitOrderBaseMoney10k";

// Added only to the error box's flags in ShowError; questions and information boxes go without it.
constexpr UINT kMbTopmost = 0x40000;
// User-level thresholds, compared with byUserLevel in CommandState and StartCodeUpdate. Both the
// Member and Admin rules also need a login. For example, level 50 passes Member (>= 40) but not
// Admin (>= 90).
constexpr int kLevelMember = 40;
constexpr int kLevelAdmin = 90;
// The broker name put into the captions of commands 950 and 3169.
constexpr wchar_t kBrokerName[] = L"DB금융투자";

// How a command's update handler enables it.
enum class EnableRule { Always, LoggedIn, Admin, LoginAvailable, Member };

// One row of the command menu. An id of 0 with a null caption becomes a separator in
// BuildCommandMenu.
struct ViewCommand {
  int id;
  const wchar_t* caption;  // null: not shown in the command menu
  EnableRule enable;
};

// The command menu, in its order; 0 separates groups.
const ViewCommand kCommands[] = {
    {948, L"1. 로그인", EnableRule::LoginAvailable},
    {949, L"2. 로그아웃", EnableRule::LoggedIn},
    {956, L"3. 회원 가입", EnableRule::LoggedIn},
    {950, L"4. 내 실적 조회", EnableRule::Member},
    {3169, L"5. ★고객 할인율 조회/관리", EnableRule::Member},
    {1341, L"6. 주주(투자자) 약정서 및 관리/조회", EnableRule::Member},
    {1307, L"8. ★ 자동로그인 설정(체크시, 자동로그인)", EnableRule::Always},
    {1308, L"9. ※ 앱 시작시, 로그인 창 표시하기", EnableRule::Always},
    {0, nullptr, EnableRule::Always},
    {3386, L"&1. 환경 설정 (반드시 확인해 주세요)", EnableRule::LoggedIn},
    {3452, L"&1. 권장 수익률 설정(권장)", EnableRule::Always},
    {3454, L"&3. 수익 간격 개별 설정", EnableRule::Always},
    {3206, L"○가격 검색창 표시", EnableRule::Always},
    {2291, L"B. 날짜별 매매 시간 그래프 보기", EnableRule::Always},
    {3450, L"자체 화면 보호기 ON + 절전 모드 비활성화", EnableRule::Always},
    {0, nullptr, EnableRule::Always},
    {670, L"종목 검색 - 입력창에 코드/종목명 입력후, 클릭(Search)", EnableRule::LoggedIn},
    {3195, L"종목 검색 초기화", EnableRule::Always},
    {481, L"새로 고침(Refresh)", EnableRule::LoggedIn},
    {352, L"엑셀로 출력", EnableRule::LoggedIn},
    {1326, L"전종목 코드 갱신하기(코드 + 종목명 최신화)", EnableRule::Admin},
    {0, nullptr, EnableRule::Always},
    {687,
     L"[테스트] 수익률 기반 시뮬레이션 - 주문은 입력되지 않지만, 장 종료시 해주세요.(주의)",
     EnableRule::Always},
    {4511,
     L"[테스트] 거래 로그 기반 시뮬레이션 - 주문은 입력되지 않지만, 장 종료시 해주세요.(주의)",
     EnableRule::Always},
    {0, nullptr, EnableRule::Always},
    {3423, L"0. ★웹 매뉴얼/설명서 (사용법을 익혀주세요)", EnableRule::Always},
    {2293, L"&2. 증권사/거래소 Open-API 사용 신청하기(필수)", EnableRule::Always},
    {10013, L"&3. 원격지원 요청하기(구글 원격데스크톱 활용)", EnableRule::Always},
    {3305, L"&4. 웹 매뉴얼 (화면 배율 100%로 설정하는 법 등)", EnableRule::Always},
    {3421, L"&5. ● 내 계좌잔고 증감 내역 조회 (날짜별 조회) (★강추★)", EnableRule::LoggedIn},
    {1306, L"&6. ★ 자동매매 배틀 현황 보기 (앱 *인기 최고*)", EnableRule::LoggedIn},
    {2263, L"&7. ●공지사항(Notice) 보기 - 중요 공지사항을 읽어주세요", EnableRule::LoggedIn},
    {3172, L"A.  + ★SNS에 오르벨라 홍보하고, 무료 혜택/할인 받기★", EnableRule::LoggedIn},
    {3205, L"이벤트", EnableRule::LoggedIn},
    {2249, L"내 매매 내역 조회", EnableRule::LoggedIn},
    {2242, L"내 매매 내역 조회 (주문 내역 탭과 함께 보기)", EnableRule::LoggedIn},
    {3435, L"내 잔고 변동 내역 조회 (주문별)", EnableRule::LoggedIn},
    {1506, L"자동매매 설정 원격 제어", EnableRule::LoggedIn},
    {2259, L"버그 리포트", EnableRule::LoggedIn},
    {1322, L"사용자 뽐내기 게시판 보기", EnableRule::Always},
    {3424, L"홈페이지 열기 (웹 브라우저)", EnableRule::Always},
    {3181, L"커뮤니티 열기 (웹 브라우저)", EnableRule::Always},
    {558, L"데이터 입력", EnableRule::LoggedIn},
    {0, nullptr, EnableRule::Always},
    {1324, L"앱 로그 분석 요청 (로그 전송)", EnableRule::Always},
    {1325, L"앱 로그 분석 요청 (로그 + 화면 전송)", EnableRule::Always},
};

// Commands whose update handler only enables them (toolbar items, edit commands).
const std::pair<int, EnableRule> kOtherRules[] = {
    {451, EnableRule::LoggedIn},   {542, EnableRule::LoggedIn},
    {57601, EnableRule::LoggedIn}, {57603, EnableRule::LoggedIn}, {597, EnableRule::LoggedIn},
    {667, EnableRule::Always},     {681, EnableRule::LoggedIn},  {394, EnableRule::LoggedIn},
    {2240, EnableRule::LoggedIn},  {3385, EnableRule::LoggedIn}, {2230, EnableRule::Admin},
    {2241, EnableRule::Admin},
};

// Strips leading and trailing characters that iswspace accepts. An all-space text becomes empty,
// because the first erase already removes everything.
std::wstring Trimmed(const wxString& text) {
  std::wstring s = text.ToStdWstring();
  const auto notSpace = [](wchar_t c) { return !std::iswspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  // The reverse iterator's base() points just past the last non-space character, so the erase
  // drops only the trailing run. For example, " 005930 " becomes "005930".
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// Upper-cases each character with towupper; characters without case, such as Hangul, come back
// unchanged.
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// A price-bound box's number: commas removed; empty or unreadable is no bound (0).
double BoundOf(wxWindow* box) {
  // A missing control, or one that is not a text box, counts as no bound.
  auto* text = dynamic_cast<wxTextCtrl*>(box);
  if (!text) return 0;
  std::wstring s = Trimmed(text->GetValue());
  // Commas are removed so that a typed "12,500" reads as 12500.
  s.erase(std::remove(s.begin(), s.end(), L','), s.end());
  if (s.empty()) return 0;
  wchar_t* end = nullptr;
  const double value = std::wcstod(s.c_str(), &end);
  // wcstod stops at the first character it cannot read. A text with no leading number (end still
  // at the start) gives 0, while "100abc" gives 100.
  return end == s.c_str() ? 0 : value;
}

constexpr const wchar_t* kAutoLoginFromNextLogin =
    L"저장된 로그인 정보가 없어, 자동로그인 설정은 다음 로그인부터 적용됩니다.";

// Returns the box's button result; callers compare it with IDYES.
int Ask(const std::wstring& text) {
  return orv::win::MessageBox(WideToUtf8(text), "QUESTION", MB_YESNO | MB_ICONQUESTION);
}

void ShowError(const std::wstring& text) {
  orv::win::MessageBox(WideToUtf8(text), "ERROR", MB_OK | MB_ICONERROR | kMbTopmost);
}

}  // namespace

// Signed in means a login record exists and its user index is positive; a null record counts as
// signed out.
bool CPelomarView::LoggedIn() const { return m_pLoginInfo && m_pLoginInfo->nUserIdx > 0; }

// ---------------------------------------------------------------------------------------
// Update handlers

CPelomarView::CommandUi_s CPelomarView::CommandState(int id) const {
  CommandUi_s ui;
  const bool loggedIn = LoggedIn();
  // With no login record the level is 0, which fails both the Member and Admin rules.
  const int level = m_pLoginInfo ? m_pLoginInfo->byUserLevel : 0;
  // Maps a table rule to an enabled state. LoginAvailable needs a login record and no active
  // login, so the login command is disabled when there is no record at all.
  auto rule = [&](EnableRule enable) {
    switch (enable) {
      case EnableRule::Always:
        return true;
      case EnableRule::LoggedIn:
        return loggedIn;
      case EnableRule::Admin:
        return loggedIn && level >= kLevelAdmin;
      case EnableRule::Member:
        return loggedIn && level >= kLevelMember;
      case EnableRule::LoginAvailable:
        return m_pLoginInfo != nullptr && !loggedIn;
    }
    // Keeps the lambda returning a value on every path; every enumerator is already handled above.
    return true;
  };
  // Both tables are scanned in full. An id listed in both takes kOtherRules' rule, because it is
  // applied last. An id in neither keeps the default enable value of CommandUi_s.
  for (const ViewCommand& command : kCommands)
    if (command.id == id) ui.enable = rule(command.enable);
  for (const auto& [other, enable] : kOtherRules)
    if (other == id) ui.enable = rule(enable);
  const std::wstring userId = m_pLoginInfo ? m_pLoginInfo->szUserId : L"";
  const std::wstring userName = m_pLoginInfo ? m_pLoginInfo->szUserName : L"";
  // Per-id overrides applied after the tables. 1298 and 1299 set enable directly, whatever the
  // tables say. 956, 950 and 3169 get captions that change with the login.
  switch (id) {
    case 267:
      // The timer command shows checked while the second timer id is positive.
      ui.check = m_timerIds[1] > 0 ? 1 : 0;
      break;
    case 1298:
      // Enabled only while OverseasAutoSwitch reports false.
      ui.enable = !OverseasAutoSwitch();
      break;
    case 1299:
      ui.enable = m_nationSwitchOn != 0;
      break;
    case 3206:
      ui.check = m_priceSearchBox;
      break;
    case 3445:
    case 3454:
      ui.check = m_sellOneByOne;
      break;
    case 687:
      // Checked only when the price simulation runs in mode 2.
      ui.check = m_engine->PriceSimulation().SimulationMode() == 2 ? 1 : 0;
      break;
    case 1307:
      ui.check = AutoLogin();
      break;
    case 1308:
      ui.check = m_loginWindowAtStart;
      break;
    case 3450:
      ui.check = m_pRunSetting && m_pRunSetting->bySaverOn ? 1 : 0;
      break;
    case 956:
      // Signed in, the caption carries the user id and name, for example "…: id/name 님". Signed
      // out, it goes back to the join caption.
      ui.text = loggedIn ? StrPrintfW(L"3. 내 정보 변경/전문가 신청 등 : %ls/%ls 님",
                                      userId.c_str(), userName.c_str())
                         : L"3. 회원 가입";
      break;
    case 950:
      ui.text = loggedIn ? StrPrintfW(L"4. 앱 배포자 수익 조회(%ls) : %ls 님", kBrokerName,
                                      userName.c_str())
                         : StrPrintfW(L"4. 앱 배포자 수익 조회(%ls)", kBrokerName);
      break;
    case 3169:
      ui.text = loggedIn ? StrPrintfW(L"5. ★고객 할인율 조회/관리 (%ls 님)", userName.c_str())
                         : StrPrintfW(L"5. 관리자 메뉴 - 회원/고객 조회(%ls)", kBrokerName);
      break;
    default:
      break;
  }
  return ui;
}

// Builds the command menu in kCommands' order and hands ownership to the caller. A row is a check
// item when CommandState reports check >= 0, otherwise a plain item; separators come from id 0.
std::unique_ptr<wxMenu> CPelomarView::BuildCommandMenu() const {
  auto menu = std::make_unique<wxMenu>();
  for (const ViewCommand& command : kCommands) {
    if (command.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    const CommandUi_s ui = CommandState(command.id);
    if (ui.check >= 0)
      menu->AppendCheckItem(command.id, wxString(command.caption));
    else
      menu->Append(command.id, wxString(command.caption));
  }
  // Items are created with the table captions. This pass then applies enable states, check marks
  // and the login-dependent labels of 956, 950 and 3169.
  UpdateCommandMenu(*menu);
  return menu;
}

// Re-applies CommandState to every item, descending into submenus and skipping separators. It can
// be run again on an existing menu before it is shown.
void CPelomarView::UpdateCommandMenu(wxMenu& menu) const {
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSubMenu()) {
      UpdateCommandMenu(*item->GetSubMenu());
      continue;
    }
    if (item->IsSeparator()) continue;
    const CommandUi_s ui = CommandState(item->GetId());
    item->Enable(ui.enable);
    // Only checkable items take a check mark, and only when the state gives one (check >= 0).
    if (item->IsCheckable() && ui.check >= 0) item->Check(ui.check != 0);
    // An empty text keeps the item's current label.
    if (!ui.text.empty()) item->SetItemLabel(wxString(ui.text));
  }
}

// ---------------------------------------------------------------------------------------
// Commands

bool CPelomarView::OnCommand(int id) {
  // A command its update handler disables does nothing (a stale menu or a test's call).
  if (!CommandState(id).enable) return true;
  switch (id) {
    case 267:
      OnToggleTradingTimers();
      return true;
    case 670:
      SearchStocks();
      return true;
    case 3195:
      ResetStockSearch();
      return true;
    case 3206:
      // Flips the price-search flag. The visibility pass then shows or hides the two price-bound
      // boxes (618, 619) and lays the bar out again.
      m_priceSearchBox = m_priceSearchBox ? 0 : 1;
      UpdateUiModeVisibility(nullptr, true);
      return true;
    case 3454:
    case 3445:
      ToggleSellOneByOne();
      return true;
    case IDC_CHECK_PROFIT_STEPS:
    case IDC_CHECK_SIMPLE_UI: {
      // The checkbox has already changed on click, so its value is the new state. Without a
      // checkbox the current mode is inverted: for example, m_simpleUiMode 1 gives
      // SetColumnSwitch(IDC_CHECK_SIMPLE_UI, false).
      wxCheckBox* check = CheckBox(id);
      SetColumnSwitch(id, check ? check->GetValue()
                                : (id == IDC_CHECK_SIMPLE_UI ? !m_simpleUiMode
                                                             : !m_showProfitStepCol));
      return true;
    }
    case IDC_CHECK_ALL_STOCK_WATCH:
      // Toggles by passing the inverse of m_allStockWatch as the third argument.
      SetAutoTradeAll(IDC_MY_STOCK_GRID, -1, m_allStockWatch ? 0 : 1, 0);
      return true;
    case 1326:
      StartCodeUpdate();
      return true;
    case 3386:
      ShowStockCfgDlg(true, false);
      return true;
    case 2291:
      ShowStockChartDlg(1, L"");
      return true;
    // The web login engine handles the command when present. Otherwise the host's main-frame login
    // runs with this view and the two callbacks.
    case 948:
      // The host's login dialog with the login's title, help text and join notice.
      if (m_loginEngine)
        m_loginEngine->WebLogin().OnLoginCmd();
      else
        RunMainFrameFunction(MAINFRAME_FN_LOGIN, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             0, 0, this, &LoginCallback, &LoginNotifyCallback);
      return true;
    case 949:
      // Same choice as for login; the host's logout is given no view or callbacks.
      if (m_loginEngine)
        m_loginEngine->WebLogin().OnLogoutCmd();
      else
        RunMainFrameFunction(MAINFRAME_FN_LOGOUT, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             0, 0, nullptr, nullptr, nullptr);
      return true;
    case 1307:
      ToggleAutoLogin();
      return true;
    case 1308:
      ToggleLoginWindowAtStart();
      return true;
    case IDC_PROFIT_RATES_BUTTON:
      ShowProfitRateDialog();
      return true;
    case 4511:
      // 4511 replays the trading log, while 687 simulates from rates.
      StartPriceSimulation(CPriceSimulation::kSimulationReplay);
      return true;
    case 687:
      StartPriceSimulation(CPriceSimulation::kSimulationRates);
      return true;
    case 1324:
    case 1325:
      // The third argument is 1 only for 1325, whose caption adds the screen to the logs.
      CaptureAndShareLogs(10, -1, id == 1325 ? 1 : 0);
      return true;
    case 352:
      ExportSelectedGridToExcel();
      return true;
    default:
      // Ids not handled here go to OnViewCommand, whose result is returned.
      return OnViewCommand(id);
  }
}

// ---------------------------------------------------------------------------------------
// Toolbar "execute" handlers

bool CPelomarView::ToolbarComboValue(int id, int64_t* value) const {
  // Gets a numeric value from a toolbar combo. The selected option's value comes first. Otherwise
  // the leading integer of the typed text is used: "50만원" gives 50, while "만원" gives false and
  // leaves *value as it was.
  auto* combo = m_commandBar ? dynamic_cast<wxComboBox*>(m_commandBar->Control(id)) : nullptr;
  if (!combo) return false;
  if (SelectedOptionValue(id, value)) return true;
  // A typed amount, or a label that begins with its number.
  const std::wstring text = Trimmed(combo->GetValue());
  wchar_t* end = nullptr;
  const long long number = std::wcstoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  *value = number;
  return true;
}

// Returns false only for ids it does not handle, so the caller can route them elsewhere. A handled
// id returns true even when nothing was applied.
bool CPelomarView::OnToolbarExecute(int id) {
  // The workers read the configuration under the view lock: each change is made under it.
  stock_option_s& options = m_engine->Options();
  // The search box's execute (Enter) runs the same search as command 670.
  if (id == 597) {
    SearchStocks();
    return true;
  }
  if (id == 2239) {
    ToggleNewBuyAutoSell();
    return true;
  }
  int64_t value = 0;
  // The only ids whose combo value is applied below; any other id is reported as not handled.
  const bool known = id == 695 || id == 697 || id == 1230 || id == 378 || id == 369 ||
                     id == 702 || id == 3441;
  if (!known) return false;
  // Returning true here stops the caller from routing the id on, even though no value was found.
  if (!ToolbarComboValue(id, &value)) return true;  // nothing selected: nothing to apply
  switch (id) {
    case 695: {
      // Seconds between split orders, kept both as seconds and as milliseconds: 3 gives 3 and
      // 3000.
      m_splitInterval = static_cast<int>(value);
      m_splitIntervalMs = static_cast<int>(value * 1000);
      orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
      options.split_sell_interval = static_cast<int32_t>(value);
      options.min_order_gap_ms = static_cast<int32_t>(value * 1000);
      options.changed = 1;
      break;
    }
    case 697:
      SetSplitOrderBase(value);
      break;
    case 1230: {
      orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
      // Tenths of a percent: 15 gives a minimum take-profit of 1.5.
      options.min_take_profit = static_cast<double>(value) / 10.0;
      options.changed = 1;
      break;
    }
    case 378: {
      // Tenths of a percent; a step narrower than 0.8 % is taken as 0.8 %. Shared steps reach
      // every holding.
      const double width = std::max(0.8, static_cast<double>(value) / 10.0);
      {
        // For example, 5 gives 0.5, raised to 0.8, and 12 gives 1.2.
        orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
        options.step_width = width;
        options.changed = 1;
      }
      // Runs after the inner block has released the view lock, so these holding-wide calls are
      // made without holding it.
      if (!PerStockStepMode()) {
        m_engine->HoldingEditor().ApplyStepIntervalToHoldings(width, 1);
        ApplyStopLossOptionToAll(0, 1, 1);
      }
      break;
    }
    case 369: {
      orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
      // Tenths of a percent, like 1230: 7 gives 0.7.
      options.step_margin = static_cast<double>(value) / 10.0;
      options.changed = 1;
      break;
    }
    case 702:
      // Kept only in the view; it takes no lock and does not touch the options.
      m_pageValue = static_cast<int>(value);
      break;
    case 3441: {
      // Orders per step (negative: the list's minute choices, which set no count limit).
      orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
      options.max_orders_per_step = static_cast<int32_t>(value);
      options.changed = 1;
      break;
    }
    default:
      break;
  }
  return true;
}

void CPelomarView::SetSplitOrderBase(int64_t value) {
  // A split of nothing sells nothing or, read as won, the whole holding at once: refused, and
  // the box shows the amount in force again.
  if (value == 0) {
    ShowError(
        L"분할 매도 금액은 0이 될 수 없습니다.\n만원 단위의 금액(예: 50)이나, "
        L"음수로 보유 수량의 비율(예: -50은 50%씩)을 입력해 주세요.");
    // Refusing zero restores the box's text and selection to the amount the engine holds now.
    auto* combo = m_commandBar ? dynamic_cast<wxComboBox*>(m_commandBar->Control(697)) : nullptr;
    if (combo) combo->ChangeValue(std::to_wstring(m_engine->AccountPass().SplitOrderBase()));
    SelectComboValue(697, m_engine->AccountPass().SplitOrderBase());
    return;
  }
  // The engine keeps the amount inside what an order may carry and stores it, with its won
  // amount (x 10,000 from 1 on), in the options. Below 0 it is the percentage of each holding
  // one split sells.
  m_engine->AccountPass().SetSplitOrderBaseAmount(
      static_cast<int>(std::clamp<int64_t>(value, -1000000, 1000000)), 1);
  // The value reaches the engine clamped to ±1,000,000. Base is read back, so it is what the
  // engine kept. For example, -50 asks about "50%씩", and 50 asks about the won amount the options
  // now hold.
  const int base = m_engine->AccountPass().SplitOrderBase();
  // Every holding takes the amount: at once while the steps are shared, after asking while
  // they are set per stock.
  const bool apply =
      !PerStockStepMode() ||
      Ask(base < 0
              ? StrPrintfW(L"전체 종목을 동일하게 %d%%씩 분할매매하도록 설정할까요?", -base)
              : StrPrintfW(L"전체 종목을 동일하게 %lld원으로 분할매매하도록 설정할까요?",
                           static_cast<long long>(m_engine->Options().split_sell_amount_won))) ==
          IDYES;
  // Declining the question skips only the holdings update and the price refresh. The copies,
  // panels and profile write below still take the new amount.
  if (apply) {
    ApplyStopLossOptionToAll(PerStockStepMode() ? 1 : 0, 1, 0);
    RefreshStockRowPrices(m_myStockGrid.get(), false);
  }
  // The view's copies come from the engine, not from the typed value, so a clamped amount shows as
  // clamped.
  m_splitOrderBase = m_engine->AccountPass().SplitOrderBase();
  m_splitOrderWon = static_cast<int>(m_engine->Options().split_sell_amount_won);
  if (m_orderPanel) m_orderPanel->SetSplitOrderBaseMoney(m_splitOrderBase);
  // Called before the order popup pointer is checked, so the popup can take the amount too.
  EnsureChildDialogs();
  if (m_orderPopup) m_orderPopup->SetSplitOrderBaseMoney(m_splitOrderBase);
  // The amount is written here on each change, under a key made per agency index.
  orv::win::WriteProfileInt(kSettingsSection,
                            orv::win::UserIndexKey(kKeySplitOrderBase, m_agencyIndex),
                            m_splitOrderBase);
}

// The per-stock mode flips off only after a yes. If the user declines, mode stays 1, and the check
// boxes and options below are rewritten with the same value.
void CPelomarView::ToggleSellOneByOne() {
  // Turning the per-stock steps off sets every holding alike, after asking; turning them on
  // asks nothing.
  int mode = PerStockStepMode() ? 1 : 0;
  if (mode == 1) {
    if (Ask(L"수익 간격(Step)을 전체종목을 동일하게 설정할까요?\n편리하지만, 종목별 다르게 설정 "
            L"못하는 단점이 있습니다.편리함을 추구하신다면, 권장합니다. ") == IDYES) {
      ApplyStopLossOptionToAll(0, 1, 1);
      mode = 0;
    }
  } else {
    ApplyStopLossOptionToAll(1, 0, 0);
    mode = 1;
  }
  // The order matters: the view flag, the holdings rows, the panel checkbox, the toolbar checkbox
  // (3445) and the colours are updated first. The engine options come last, under the lock.
  m_sellOneByOne = mode;
  // The holdings' per-stock cells can be typed into while each stock has its own steps.
  if (m_holdingsRows) m_holdingsRows->SetSellOneByOne(mode != 0);
  if (wxCheckBox* check = CheckBox(IDC_CHECK_SELL_ONE_BY_ONE)) check->SetValue(mode != 0);
  if (auto* bar = m_commandBar ? dynamic_cast<wxCheckBox*>(m_commandBar->Control(3445)) : nullptr)
    bar->SetValue(mode != 0);
  UpdateCheckColours();
  // The lock is taken after the interface updates and held to the end of the function.
  orv::win::CSingleLock lock(&m_engine->ViewLock(), TRUE);
  m_engine->Options().sell_one_by_one = static_cast<uint8_t>(mode);
  m_engine->Options().changed = 1;
}

// Any id other than IDC_CHECK_SIMPLE_UI changes m_showProfitStepCol. The new value is written to
// the profile at once, not only by SaveUiSettings.
void CPelomarView::SetColumnSwitch(int id, bool on) {
  int& value = id == IDC_CHECK_SIMPLE_UI ? m_simpleUiMode : m_showProfitStepCol;
  value = on ? 1 : 0;
  if (wxCheckBox* check = CheckBox(id)) {
    check->SetValue(on);
    check->Refresh();
  }
  UpdateColumnVisibility();
  orv::win::WriteProfileInt(kSettingsSection,
                            id == IDC_CHECK_SIMPLE_UI ? kKeySimpleUiMode : kKeyShowProfitStepCol,
                            value);
}

// A "no" to either question returns before anything changes. A "yes" sets the account flags, then
// copies the switch into the web login and the broker logins, and finally saves it with the stored
// login.
void CPelomarView::ToggleAutoLogin() {
  if (!AutoLogin()) {
    if (Ask(L"어플 자동 시작시, 로그인 창을 표출하지 않고,\n자동으로 로그인 할까요?\n(매번 "
            L"로그인창이 표출됩니다)\n\n자동으로 로그인 할까요?") == IDYES)
      SetAccountLoginFlags(1, -1);
    else
      return;
  } else {
    if (Ask(L"어플 자동 시작시, 로그인 창을 표출할까요?\n(매번 로그인창이 표출됩니다)\n\n로그인 "
            L"창을 표출할까요?") == IDYES)
      SetAccountLoginFlags(0, -1);
    else
      return;
  }
  // The login keeps the switch too: a logout asks about the stored login by it.
  if (m_loginEngine) {
    CWebLogin& web = m_loginEngine->WebLogin();
    web.m_autoLogin = AutoLogin();
    // Sets or clears only the LOGIN_FLAG_AUTO bit, so the other flags, such as the save-password
    // choice, stay as they were.
    web.m_loginFlags = AutoLogin() ? (web.m_loginFlags | LOGIN_FLAG_AUTO)
                                   : (web.m_loginFlags & ~LOGIN_FLAG_AUTO);
  }
  m_engine->BrokerLogins().SetAutoLoginOn(AutoLogin() != 0);
  SaveAutoLoginSwitch();
}

// Returns true only when the stored login was written and any key dropped with the switch was also
// forgotten by the configuration. Every other path returns false; some show a message first.
bool CPelomarView::SaveAutoLoginSwitch() {
  // The switch is kept in the signed-in user's saved login (the record each log-in writes);
  // signed out, in the last saved login, the one the next start logs in with, but only when
  // its user chose to keep the key and secret there. Without such a login the choice is the
  // log-in dialog's from the next log-in on.
  if (!m_loginEngine) return false;
  CWebLogin& web = m_loginEngine->WebLogin();
  sqlite3* db = m_loginEngine->PluginDb();
  if (!db) return false;
  const bool signedIn = LoggedIn();
  SavedLogin_s saved;
  // Signed in, the user's own record is looked up by company, agency and user id; signed out, the
  // last saved record is used. A result of 1 means found.
  const int found = signedIn ? GfxLoadSavedLogin(db, web.LoginInfo().nCompanyIdx, web.m_agencyIdx,
                                                 web.m_userId.c_str(), &saved)
                             : GfxLoadLastSavedLogin(db, &saved);
  // For example, a found record with a key and only the save-password flag set counts as kept, and
  // so does one with autoLogin on. A record with an empty key never counts.
  const bool keptByUser = found == 1 && !saved.keyText.empty() &&
                          (saved.autoLogin != 0 || (saved.loginFlags & LOGIN_FLAG_SAVE_PASSWORD));
  // Signed out with no kept record, the log-in dialog is prepared and the user is told the choice
  // applies from the next log-in.
  if (!signedIn && !keptByUser) {
    PrepareLoginTexts();
    ConfigureLoginDialog();
    orv::win::MessageBox(WideToUtf8(kAutoLoginFromNextLogin), "INFORMATION",
                         MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // Signed in, no log-in saved: there is nothing the next start could log in with.
  if (found != 1) return false;
  const int on = AutoLogin();
  saved.autoLogin = on;
  saved.loginFlags = on ? (saved.loginFlags | LOGIN_FLAG_AUTO) : (saved.loginFlags & ~LOGIN_FLAG_AUTO);
  // Switched on while signed in, a record without a key takes the session's key and secret.
  if (on && signedIn && saved.keyText.empty()) {
    // The user chose it now: the signed-in session's key and secret are the ones to keep.
    saved.keyText = web.m_keyText;
    saved.secretText = web.m_secretText;
  }
  std::wstring droppedKey, droppedSecret;
  // swap moves the key and secret out of the record, leaving its fields empty, and keeps them so
  // that they can be forgotten elsewhere after the write.
  if (!on && !(saved.loginFlags & LOGIN_FLAG_SAVE_PASSWORD)) {
    // Kept only for the automatic log-in: they go with it.
    droppedKey.swap(saved.keyText);
    droppedSecret.swap(saved.secretText);
  }
  // A result other than 1 is a failed write: an error is shown and nothing else is forgotten.
  if (GfxSaveLoginCredentialToLoal(m_pRunSetting, db, time(nullptr), saved.companyIdx,
                                   saved.agencyIdx, saved.autoLogin, saved.loginFlags,
                                   saved.marketKind, saved.userIdx, saved.userId.c_str(),
                                   saved.keyText.c_str(), saved.secretText.c_str(),
                                   saved.extraText1.c_str(), saved.extraText2.c_str()) != 1) {
    ShowError(L"자동로그인 설정을 저장하지 못했습니다.");
    return false;
  }
  // A dropped key leaves every stored place, the trading configuration's broker slots
  // included; the signed-in session keeps it until its log-out. This write comes last: it ends
  // with the checkpoint.
  const bool keyForgotten =
      (droppedKey.empty() && droppedSecret.empty()) ||
      m_engine->Config().ForgetLoginKey(droppedKey, droppedSecret, signedIn) == 0;
  // Switched off, the log-in dialog (shown or hidden) keeps neither the tick nor the key and
  // secret it was filled with: a click on its log-in button sends only what is typed again.
  if (!on) ForgetLoginInDialog();
  // The dialog has already been cleared above even when forgetting failed; only the result reports
  // the failure.
  if (!keyForgotten) {
    ShowError(L"자동로그인 설정을 저장하지 못했습니다.");
    return false;
  }
  return true;
}

// Only flips the member and tells the user which way it now goes; nothing is written here.
void CPelomarView::ToggleLoginWindowAtStart() {
  m_loginWindowAtStart = m_loginWindowAtStart ? 0 : 1;
  const wchar_t* text =
      m_loginWindowAtStart
          ? L"어플 자동 시작시, 로그인 창을 표출합니다.(번거로움)\n귀찮더라도 로그인을 한번 더 "
            L"해줘야, 매매가 가능합니다.\n\n자동시작 및 공인인증서 AUTO를 체크하시면, 타인이 본인 "
            L"계좌를 매매할 수 있으므로, 체크를 권장합니다.\n현재는 체크 상태입니다.(공인인증 "
            L"AUTO시 권장사항)"
          : L"어플 자동 시작시, 로그인 창이 표출되지 않습니다.\n\n자동시작 및 공인인증서 AUTO를 "
            L"체크하시면, 타인이 본인 계좌를 매매할 수 있으므로, 주의가 필요합니다.\n\n공인인증서 "
            L"AUTO를 체크하시면, LOCK버튼을 체크하시길 권장합니다.\n\n현재는 해제 상태입니다.("
            L"공인인증 AUTO시 비권장. 주의 필요)";
  orv::win::MessageBox(WideToUtf8(text), "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

// Works only when the toolbar checkbox 2239 exists. Switching off asks nothing. Switching on asks
// first, showing the current take-profit and stop-loss rates from the options.
void CPelomarView::ToggleNewBuyAutoSell() {
  auto* check = m_commandBar ? dynamic_cast<wxCheckBox*>(m_commandBar->Control(2239)) : nullptr;
  if (!check) return;
  if (m_newStockStopLoss) {
    m_newStockStopLoss = 0;
    SendNotifyMsgToMainFrame(8, 0, 0.0, 0.0, L"자동 매매 해제",
                             L"★신규 매수★(잔고 편입) 종목에 대한 [자동 매매]가 *해제* 되었습니다");
    m_engine->WriteNoticeTradingLine(31, L"신규매수.자동매도.해제");
  } else {
    const stock_option_s& options = m_engine->Options();
    const std::wstring question = StrPrintfW(
        L"★신규 매수★(잔고 편입) 종목 자동매도를 설정할까요?\n------------------------\n익절(+) "
        L"기준률 : %.1f%% 이상 수익시 분할 익절(낮을수록 유익)\n손절(-) 기준률 : %.1f%% 이상 "
        L"하락시 분할 손절\n------------------------\n\n잔고 편입(신규 매수) 종목 자동 매도를 "
        L"설정할까요?\n(*단타/급등주/세력주 매입시 유익합니다*)",
        options.min_take_profit, static_cast<double>(options.stop_loss_rate));
    if (Ask(question) != IDYES) {
      // The click has already toggled the box, so a declined question puts it back to the state
      // still in force.
      check->SetValue(m_newStockStopLoss != 0);
      return;
    }
    m_newStockStopLoss = 1;
    SendNotifyMsgToMainFrame(
        8, 0, 0.0, 0.0, L"자동 매매 설정",
        StrPrintfW(L"★신규 매수★(잔고 편입) 종목 수신시, [자동 매매] %ls 됩니다. 편리하지만, "
                   L"주의가 필요합니다.",
                   L"*설정*")
            .c_str());
    m_engine->WriteNoticeTradingLine(30, L"잔고편입(신규매수).자동매도.설정");
  }
  // The account pass gets the final state whichever way the toggle went, and the box is set to
  // match it.
  m_engine->AccountPass().m_newHoldingAutoTrade.store(m_newStockStopLoss);
  check->SetValue(m_newStockStopLoss != 0);
}

void CPelomarView::StartCodeUpdate() {
  const int level = m_pLoginInfo ? m_pLoginInfo->byUserLevel : 0;
  // Refused when the master stock list is empty or the level is below admin; the message mentions
  // only the admin rule.
  if (m_engine->MasterStockCount() == 0 || level < kLevelAdmin) {
    ShowError(L"종목코드 갱신은 관리자만 가능합니다.\n너그러이 이해 부탁드립니다");
    return;
  }
  StartCodeUpdateThread(true);
}

// ---------------------------------------------------------------------------------------
// Stock search

void CPelomarView::SearchStocks() {
  // The price bounds are read first, so they apply even to an empty search. The first tab is
  // selected before the text is read.
  wxWindow* low = m_commandBar ? m_commandBar->Control(619) : nullptr;
  wxWindow* high = m_commandBar ? m_commandBar->Control(618) : nullptr;
  m_priceLow = BoundOf(low);
  m_priceHigh = BoundOf(high);
  if (m_tabs && m_tabs->GetPageCount() > 0) m_tabs->SetSelection(0);
  auto* box = m_commandBar ? dynamic_cast<wxTextCtrl*>(m_commandBar->Control(597)) : nullptr;
  m_searchText = box ? Trimmed(box->GetValue()) : L"";
  orv::ui::CMyReportCtrl* grid = Grid(IDC_ALL_STOCK_GRID);
  // Empty text or no all-stock grid goes back to the unfiltered grid, without a "not found"
  // message.
  if (m_searchText.empty() || !grid) {
    FilterMasterGrid(0);
    return;
  }
  std::wstring key = m_searchText;
  double wanted = -1;
  // "code:price" narrows the search to codes that start with the part before the colon and to that
  // exact price. For example, "0059:71000" gives key "0059" and wanted 71000. Without a colon, the
  // key may appear anywhere in the code. An unreadable price gives 0.
  const size_t colon = key.find(L':');
  if (colon != std::wstring::npos) {
    wanted = std::wcstod(key.c_str() + colon + 1, nullptr);
    key.resize(colon);
  }
  key = Upper(Trimmed(key));
  bool nameFound = false;
  int shown = 0;
  for (int i = 0; i < grid->GetRecordCount(); ++i) {
    auto* row = dynamic_cast<CStockRecord*>(grid->GetRecord(i));
    if (!row) continue;
    if (!row->HasStock()) {
      row->SetVisible(false);  // no code or name to find
      continue;
    }
    const double price = row->FilterValues().curPrice;
    bool visible = false;
    // A bound of 0 means no bound. With a bound, a row without a positive price is hidden: low
    // 10000 hides a price of 9500 and a price of 0.
    const bool lowOk = m_priceLow == 0 || (price > 0 && price >= m_priceLow);
    const bool highOk = m_priceHigh == 0 || (price > 0 && price <= m_priceHigh);
    if (!nameFound && lowOk && highOk) {
      const std::wstring code = Upper(row->GetStockCode());
      // The stock name must equal the upper-cased key exactly. The first name match is shown, and
      // the search stops matching further rows.
      if (row->StockName() == key) {
        visible = true;
        nameFound = true;  // every later row stays hidden
      } else if (wanted < 0) {
        visible = code.find(key) != std::wstring::npos;
      } else {
        visible = code.rfind(key, 0) == 0 && price == wanted;
      }
    }
    row->SetVisible(visible);
    if (visible) ++shown;
  }
  // Rebuilds the grid from the visibility flags just set.
  grid->Populate();
  // The message quotes the text as typed, including any ":price" part.
  if (shown == 0)
    ShowError(
        StrPrintfW(L"종목코드/종목명에서 (%ls)이 검색되지 않았습니다.", m_searchText.c_str()));
}

// Clears the text, both bounds and the three boxes, then shows every row again. ChangeValue sets
// the text without sending a text-changed event.
void CPelomarView::ResetStockSearch() {
  m_searchText.clear();
  m_priceLow = m_priceHigh = 0;
  for (int id : {597, 618, 619})
    if (auto* box = m_commandBar ? dynamic_cast<wxTextCtrl*>(m_commandBar->Control(id)) : nullptr)
      box->ChangeValue(wxEmptyString);
  FilterMasterGrid(0);
}

// ---------------------------------------------------------------------------------------
// Date pickers

void CPelomarView::OnDateChanged(int) { m_dateChangeState |= 1; }

// Acts only when the state is 1 or 2; any other value returns and leaves the state unchanged.
// OnDateChanged sets bit 1, so a close-up after a change passes.
void CPelomarView::OnDateCloseUp(int id) {
  if (m_dateChangeState != 1 && m_dateChangeState != 2) return;
  auto* picker =
      m_commandBar ? dynamic_cast<wxDatePickerCtrl*>(m_commandBar->Control(id)) : nullptr;
  // A picker still holding no date leaves its end of the period as it is.
  if (picker && picker->GetValue().IsValid()) {
    const wxDateTime d = picker->GetValue();
    // 899 sets the start of the period; any other picker sets the end. wxDateTime months count
    // from 0, so March (2) becomes wMonth 3.
    SYSTEMTIME& t = id == 899 ? m_queryFrom : m_queryTo;
    t.wYear = static_cast<WORD>(d.GetYear());
    t.wMonth = static_cast<WORD>(d.GetMonth() + 1);
    t.wDay = static_cast<WORD>(d.GetDay());
  }
  // The client list is fetched again for the period (on a job thread: the window keeps
  // answering), and the all-stock tab's caption refreshed.
  if (m_cafeDataView) m_cafeDataView->ReloadClientListQuietly();
  SetAllStockTabCaption();
  // Cleared after the reload, so the next close-up does nothing unless a date changes again.
  m_dateChangeState = 0;
}

// ---------------------------------------------------------------------------------------
// Visibility of the trading items and of the detail columns

void CPelomarView::UpdateUiModeVisibility(CViewCommandBar* bar, bool refresh) {
  // A null bar falls back to the view's bar. If that is null too, only the grid columns are
  // updated.
  if (!bar) bar = m_commandBar;
  const bool loggedIn = LoggedIn();
  auto show = [bar](int id, bool on) {
    if (bar) bar->ShowControl(id, on);
  };
  // The trading combos and checkboxes show only while signed in.
  for (int id : {3350, 3441, 1316, 2239, 719, 1230, 378, 369, 695, 697}) show(id, loggedIn);
  show(618, m_priceSearchBox != 0);
  show(619, m_priceSearchBox != 0);
  show(3174, m_showCloseOutList != 0);
  show(3175, m_showCloseOutList != 0);
  show(896, m_showSmsAlarmList != 0);
  // The overseas control follows the engine's overseas option.
  show(3444, m_engine->Options().overseas_on != 0);
  // The bar's command buttons are enabled as their update rules say (열기 only when logged in).
  if (bar)
    for (int id : {ID_VIEW_FILE_OPEN, ID_VIEW_FILE_PRINT})
      if (wxWindow* button = bar->Control(id)) button->Enable(CommandState(id).enable);
  // Columns are found by item index, not by position. 45–47 are always hidden; the listed items
  // follow the login.
  if (orv::ui::CMyReportCtrl* grid = Grid(IDC_MY_STOCK_GRID)) {
    for (int item : {13, 18, 19, 24, 51, 53, 68, 69, 70, 71, 72})
      for (int c = 0; c < grid->GetColumnCount(); ++c)
        if (grid->GetColumn(c)->itemIndex == item) grid->ShowColumn(c, loggedIn);
    for (int item : {45, 46, 47})
      for (int c = 0; c < grid->GetColumnCount(); ++c)
        if (grid->GetColumn(c)->itemIndex == item) grid->ShowColumn(c, false);
  }
  if (bar && refresh) bar->Layout();
  // Runs last, so for items in both lists (18, 24, 70–72) the simple-mode and step switches decide
  // over the login rule.
  UpdateColumnVisibility();
}

// Hides the listed controls without laying the bar out again, unlike HideUnusedToolbarControls.
void CPelomarView::HideToolbarControls() {
  if (!m_commandBar) return;
  for (int id : {899, 434, 481, 670, 3196, 680, 557, 687, 3438, 371, 948, 949, 352, 319, 233,
                 646, 572, 622, 317, 436, 3175, 3445, 3174, 896, 706})
    m_commandBar->ShowControl(id, false);
}

void CPelomarView::HideUnusedToolbarControls() {
  if (!m_commandBar) return;
  for (int id : {899, 434, 787, 428, 702, 267, 557, 715, 670, 572})
    m_commandBar->ShowControl(id, false);
  m_commandBar->Layout();
}

// Item indexes 18, 25, 27, 33, 34, 60–65 and every index from 70 up are detail columns, hidden in
// simple mode. Items 24 and 29–31 are step columns, shown by their own switch. For example, item
// 62 is hidden while m_simpleUiMode is 1.
void CPelomarView::UpdateColumnVisibility() {
  orv::ui::CMyReportCtrl* grid = Grid(IDC_MY_STOCK_GRID);
  if (!grid) return;
  // The per-stock comment column shows while the settings' "C2. 종목별 코멘트 입력 열(Column)
  // 표시" is on.
  grid->ShowColumn(kMyStockCommentColumn, m_engine->Config().CopyOptions().comment_column != 0);
  for (int c = 0; c < grid->GetColumnCount(); ++c) {
    const int item = grid->GetColumn(c)->itemIndex;
    const bool detail = item == 18 || item == 25 || item == 27 || item == 33 || item == 34 ||
                        (item >= 60 && item <= 65) || item >= 70;
    const bool step = item == 24 || item == 29 || item == 30 || item == 31;
    if (detail) grid->ShowColumn(c, m_simpleUiMode == 0);
    if (step) grid->ShowColumn(c, m_showProfitStepCol != 0);
  }
  grid->RedrawControl();
}

// ---------------------------------------------------------------------------------------
// Settings

void CPelomarView::LoadUiSettings() {
  // Each stored value falls back to the member's current value when the key is absent.
  m_showProfitStepCol =
      orv::win::GetProfileInt(kSettingsSection, kKeyShowProfitStepCol, m_showProfitStepCol);
  m_simpleUiMode = orv::win::GetProfileInt(kSettingsSection, kKeySimpleUiMode, m_simpleUiMode);
  m_sellOneByOne = orv::win::GetProfileInt(kSettingsSection, kKeySellOneByOne, m_sellOneByOne);
  m_notiPopupFlags =
      orv::win::GetProfileInt(kSettingsSection, kKeyNotiPopupFlags, m_notiPopupFlags);
  // The rate table is read per agency and user; with no login record the user index is 0. The
  // current table is the fallback, converted to UTF-8 and back.
  const int userIdx = m_pLoginInfo ? m_pLoginInfo->nUserIdx : 0;
  m_autoStopLossRates = Utf8ToWide(REG_READ_CSTRING_VALUE_UIDX(
      kSettingsSection, kKeyStopLossRates, m_agencyIndex, userIdx,
      WideToUtf8(m_autoStopLossRates)));
}

// Writes only the four shared switches; the rate table and the split base are saved where they
// change.
void CPelomarView::SaveUiSettings() {
  orv::win::WriteProfileInt(kSettingsSection, kKeyShowProfitStepCol, m_showProfitStepCol);
  orv::win::WriteProfileInt(kSettingsSection, kKeySimpleUiMode, m_simpleUiMode);
  orv::win::WriteProfileInt(kSettingsSection, kKeySellOneByOne, m_sellOneByOne);
  orv::win::WriteProfileInt(kSettingsSection, kKeyNotiPopupFlags, m_notiPopupFlags);
}

// Returns what the logs' backup returns. The path it reports is converted to wide text only when
// the caller asks for it.
int CPelomarView::BackupTradingLog(std::wstring* outPath) {
  std::string path;
  const int copied = m_engine->Logs().BackupTradingLog(&path);
  if (outPath) *outPath = Utf8ToWide(path);
  return copied;
}

// ---------------------------------------------------------------------------------------
// The recommended profit-rate dialog

int CPelomarView::SetupProfitRateDialog(bool show) {
  // The dialog is created once. Show(show) runs only at creation; later calls only refresh the
  // table.
  if (!m_profitRatesDialog) {
    m_profitRatesDialog = new CProfitRateDialog(this, Scale());
    // Apply stores the table in the view, then in the web login as UTF-8, and has the login engine
    // apply it.
    m_profitRatesDialog->SetApply([this](const std::wstring& table) {
      m_autoStopLossRates = table;
      // The table in force is what the login applies and keeps for the user.
      if (m_loginEngine) {
        m_loginEngine->WebLogin().m_stopLossRates = WideToUtf8(table);
        m_loginEngine->ApplyAutoStopLossRates();
      }
    });
    m_profitRatesDialog->CentreOnParent();
    m_profitRatesDialog->Show(show);
  }
  // An empty table, or one without the coin stop-loss row, is replaced with the table
  // AutoStopLossRatesInForce gives for an empty argument.
  if (m_autoStopLossRates.empty() ||
      m_autoStopLossRates.find(L"(코인) 손절") == std::wstring::npos)
    m_autoStopLossRates = AutoStopLossRatesInForce(L"");
  m_profitRatesDialog->SetTable(m_autoStopLossRates);
  return 1;
}

// Needs a login. The web login's table, when not empty, replaces the view's copy before the
// set-up. Show and Raise bring an existing dialog to the front as well.
void CPelomarView::ShowProfitRateDialog() {
  if (!LoggedIn()) {
    ShowError(L"로그인을 먼저 해주세요");
    return;
  }
  if (m_loginEngine && !m_loginEngine->WebLogin().m_stopLossRates.empty())
    m_autoStopLossRates = Utf8ToWide(m_loginEngine->WebLogin().m_stopLossRates);
  // The set-up puts the default table in place of an empty one or one without the coin row.
  if (!SetupProfitRateDialog(true)) return;
  m_profitRatesDialog->Show();
  m_profitRatesDialog->Raise();
}

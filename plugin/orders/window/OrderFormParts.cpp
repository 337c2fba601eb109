/*
 * Holds what both order forms share: the notice and amount-preset texts, the order menu and its
 * command dispatch, the form's one-second timer, the Ctrl/Alt keys, the AI-analysis request,
 * price-box clearing, the loan-date check, and CViewOrderDesk's bridge to the trading view. A form
 * builds its menu with MakeOrderMenu, asks PickOrderCommand for a choice and hands the command to
 * RunOrderCommand, which maps it to COrderEntry::PlaceOrder's split seconds and credit kind.
 * BindOrderCommandsAndTimer ties menu events and timer ticks to the entry through a shared `alive`
 * flag that each handler checks first, so nothing runs once the form sets it false. CViewOrderDesk
 * converts between the entry's order types and the view's, and forwards the reply through a
 * callback.
 */
#include "plugin/orders/window/OrderFormParts.h"

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

#include "platform/support/TextConv.h"
#include "platform/ui/ControlDialog.h"
#include "platform/ui/IdleWalk.h"
#include "platform/ui/OnScreen.h"
#include "platform/win/MessageBox.h"
#include "plugin/orders/window/OrderViewServices.h"
#include "plugin/view/engine/text/TextFormat.h"

const wchar_t kOrderNoticeText[] =
    L"[안내]\r\n"
    L"이 프로그램은 각 증권사에서 제공하는 Open API를 이용합니다.\r\n"
    L"주문은 종목코드로 시장가 주문이 접수되므로, 체결가격은 현재가와 차이가 날 수 있습니다.\r\n"
    L"수익률은 증권사가 제공하는 현재가를 기준으로 계산됩니다.\r\n"
    L"매매로 인한 손실은 보상되지 않습니다.\r\n"
    L"처음 사용하시는 분은 모의투자와 적은 분할 금액으로 먼저 사용해 보세요.\r\n"
    L"문의: 고객센터 게시판";

// Entries are separated by ';' and each is value:label with the value in won; the first, value 0,
// is the "*선택*" prompt rather than an amount.
const wchar_t kAmountPresetOptions[] =
    L"0:*선택*;50000:5만원;100000:10만원;500000:50만원;1000000:100만원;1500000:150만원;"
    L"2000000:200만원;5000000:500만원;7500000:750만원;10000000:1,000만원;15000000:1,500만원;"
    L"20000000:2,000만원;25000000:2,500만원;30000000:3,000만원;";

std::unique_ptr<wxMenu> MakeOrderMenu() {
  struct Entry {
    const wchar_t* neutral;
    const wchar_t* buy;
    const wchar_t* sell;
    int command;
  };
  // An entry with command 0 becomes a separator. The buy and sell texts differ from the neutral
  // one only by naming the side, except that the whole-order entry's sell text is the neutral one.
  static const Entry kEntries[] = {
      {L"전체 한번에 주문하기", L"전체 한번에 매수(Buy) 주문하기", L"전체 한번에 주문하기",
       ID_ORDER_NOW},
      {nullptr, nullptr, nullptr, 0},
      {L"(분할) : 5초 마다 분할 주문", L"(분할) : 5초 마다 분할 매수(Buy) 주문",
       L"(분할) : 5초 마다 분할 매도(Sell) 주문", ID_ORDER_SPLIT5},
      {L"(분할) : 10초 마다 분할 주문", L"(분할) : 10초 마다 분할 매수(Buy) 주문",
       L"(분할) : 10초 마다 분할 매도(Sell) 주문", ID_ORDER_SPLIT10},
      {L"(분할) : 20초 마다 분할 주문", L"(분할) : 20초 마다 분할 매수(Buy) 주문 - 권장(★)",
       L"(분할) : 20초 마다 분할 매도(Sell) 주문 - 권장(★)", ID_ORDER_SPLIT20},
  };
  auto orderMenu = std::make_unique<wxMenu>();
  // Three submenus are appended in order, so a submenu's position in orderMenu equals `sub`: 0
  // neutral, 1 buy, 2 sell. Their titles are just those digits.
  for (int sub = 0; sub < 3; ++sub) {
    auto* menu = new wxMenu;
    for (const Entry& e : kEntries) {
      if (!e.command) {
        menu->AppendSeparator();
        continue;
      }
      menu->Append(e.command, sub == 0 ? e.neutral : sub == 1 ? e.buy : e.sell);
    }
    orderMenu->AppendSubMenu(menu, std::to_wstring(sub));
  }
  return orderMenu;
}

int PickOrderCommand(wxWindow* window, wxMenu& orderMenu, int side) {
  // Side 2 picks the sell submenu at position 2. Any other side, 0 included, picks the buy submenu
  // at position 1, so the neutral submenu is never popped up here.
  wxMenuItem* item = orderMenu.FindItemByPosition(side == 2 ? 2 : 1);
  wxMenu* menu = item ? item->GetSubMenu() : nullptr;
  if (!window || !menu) return 0;
  // A menu that belongs to another as its submenu sends its choice to that menu, never back to
  // the popup's caller: pop up a menu of its own with the same entries.
  wxMenu popup;
  // Copies separators and each item's id, label and enabled state. The ids stay the command ids,
  // so the selection returned below is already a command.
  for (wxMenuItem* entry : menu->GetMenuItems()) {
    if (entry->IsSeparator())
      popup.AppendSeparator();
    else
      popup.Append(entry->GetId(), entry->GetItemLabel())->Enable(entry->IsEnabled());
  }
  const int chosen = window->GetPopupMenuSelectionFromUser(popup);
  // wxID_NONE means the popup was dismissed; callers read 0 as no command.
  return chosen == wxID_NONE ? 0 : chosen;
}

// Cash commands use the caller's credit kind and pass true as the last argument. The credit
// commands force credit kind 2 and pass false. The third argument is the split interval in
// seconds, with 0 meaning the whole order at once.
bool RunOrderCommand(COrderEntry& entry, const OrderForm_s& form, int credit, int command) {
  switch (command) {
    case ID_ORDER_NOW:
      return entry.PlaceOrder(form, credit, 0, true);
    case ID_ORDER_SPLIT5:
      return entry.PlaceOrder(form, credit, 5, true);
    case ID_ORDER_SPLIT10:
      return entry.PlaceOrder(form, credit, 10, true);
    case ID_ORDER_SPLIT20:
      return entry.PlaceOrder(form, credit, 20, true);
    case ID_CREDIT_ORDER_NOW:
      return entry.PlaceOrder(form, 2, 0, false);
    case ID_CREDIT_ORDER_SPLIT5:
      return entry.PlaceOrder(form, 2, 5, false);
    case ID_CREDIT_ORDER_SPLIT10:
      return entry.PlaceOrder(form, 2, 10, false);
    case ID_CREDIT_ORDER_SPLIT20:
      return entry.PlaceOrder(form, 2, 20, false);
    default:
      return false;
  }
}

namespace {
constexpr int kOrderTimerMs = 1000;
}  // namespace

std::unique_ptr<wxTimer> BindOrderCommandsAndTimer(wxWindow* window,
                                                   const std::shared_ptr<bool>& alive,
                                                   std::function<void(int)> run,
                                                   COrderEntry& entry) {
  // Each of the eight commands gets its own handler bound to that id. `run` is copied into each
  // handler, while `alive` is shared, so one false flag silences them all.
  for (int command : {ID_ORDER_NOW, ID_ORDER_SPLIT5, ID_ORDER_SPLIT10, ID_ORDER_SPLIT20,
                      ID_CREDIT_ORDER_NOW, ID_CREDIT_ORDER_SPLIT5, ID_CREDIT_ORDER_SPLIT10,
                      ID_CREDIT_ORDER_SPLIT20})
    window->Bind(
        wxEVT_MENU, [run, command, alive](wxCommandEvent&) {
          if (*alive) run(command);
        },
        command);
  // The timer handles its own events: a window that its parent destroys first (a host pane
  // closed with the frame) leaves no timer pointing at it.
  auto timer = std::make_unique<wxTimer>();
  // The handlers below keep this raw pointer; the caller owns the timer through the returned
  // unique_ptr.
  wxTimer* ticks = timer.get();
  // The form's window may go before the form (a host pane closed with the frame): the timer
  // looks at it only while it is there.
  wxWeakRef<wxWindow> shown(window);
  timer->Bind(wxEVT_TIMER, [&entry, alive, shown, ticks](wxTimerEvent&) {
    if (!*alive) return;
    // With no split under way a tick only shows the selected stock's code and price. A form
    // with no stock chosen, or off the screen (hidden itself, or in a pane or window that is
    // hidden), has nothing to show: the timer waits for a stock, an order or the form on the
    // screen again, and wakes the window thread no more meanwhile.
    const bool splitting = entry.Countdown() != 0 || entry.OrderInFlight();
    // A split in progress keeps ticking even while hidden, so its countdown goes on. Only the
    // price-following case may stop the timer.
    if (!splitting && (!entry.SelectedStock().found || !shown || !orv::ui::IsOnScreen(*shown))) {
      ticks->Stop();
      return;
    }
    entry.OnTimer();
    // No idle pass follows a tick that only followed the price.
    if (!splitting) orv::ui::ProgramIdleGate().Unchanged();
  });
  // A stock chosen or an order sent starts a paused timer again (an order placed from a
  // hidden form counts down its split).
  entry.SetTicksWanted([alive, ticks] {
    // Only a stopped timer is started, so repeated requests do not restart the one-second phase of
    // a running one.
    if (*alive && !ticks->IsRunning()) ticks->Start(kOrderTimerMs);
  });
  // When the window comes back on screen, a stopped timer restarts. If no countdown is pending,
  // the entry first refreshes once, so the price appears without waiting a second.
  orv::ui::CallWhenOnScreen(*window, [&entry, alive, ticks] {
    if (!*alive || ticks->IsRunning()) return;
    // The form shows the current price as it appears (no countdown runs while paused).
    if (entry.Countdown() == 0) entry.OnTimer();
    ticks->Start(kOrderTimerMs);
  });
  // Started at once; the first tick stops it again when there is nothing to show.
  timer->Start(kOrderTimerMs);
  return timer;
}

bool HandleOrderFormKey(IOrderViewServices& view, const COrderEntry& entry,
                        const orv::ui::CControlDialog& form, const OrderFormKeys_s& keys, int key,
                        bool controlDown, bool altDown) {
  // Plain keys are never the form's. With both Ctrl and Alt down, only 1 and 2 are refused below.
  if (!controlDown && !altDown) return false;
  const bool ctrlOnly = controlDown && !altDown;
  auto focusOn = [&form](int id) {
    if (wxWindow* w = id ? form.GetDlgItem(id) : nullptr) w->SetFocus();
    return true;
  };
  switch (key) {
    case '0':
    case 'K':
      view.OnViewCommand(1506);
      return true;
    case '1':
    case '2':
      // Alt+1 or Ctrl+Alt+1 is not claimed and goes its normal way. Ctrl+1 claims the key even
      // when no showSide is set.
      if (!ctrlOnly) return false;
      if (keys.showSide) keys.showSide(key == '2' ? 2 : 1);
      return true;
    case '3':
      // focusOn answers true even when the id is 0 or the form lacks that control, so these keys
      // never reach other handlers.
      return focusOn(keys.code);
    case '4':
      return focusOn(keys.quantity);
    case '5':
      return focusOn(keys.price);
    case '6':
      return focusOn(keys.total);
    case '7':
    {
      const OrderStock_s& stock = entry.SelectedStock();
      // Without a found stock, market 1 is passed together with whatever code the entry holds.
      view.ShowCafeRecommendDlg(true, stock.found ? stock.market : 1, stock.code, keys.side, -1);
      return true;
    }
    case '9':
      return focusOn(keys.order);
    default:
      return false;
  }
}

bool RequestStockAnalysis(IOrderViewServices& view, IOrderDesk& desk, const OrderStock_s& stock) {
  if (!stock.found) {
    // Without a found stock, nothing is asked of the view.
    desk.Box(L"종목 코드를 입력후, 먼저 검색해 주세요.", L"ERROR", kBoxOk | kBoxError);
    return false;
  }
  const std::wstring question = Utf8ToWide(StrPrintf(
      "%s(%s)종목을 분석 할까요?\n\nAI 분석은 %d건이 남아있습니다. 1번 분석시, 1회 차감 "
      "됩니다.\n분석을 요청할까요?\n다소 시간이 걸릴수 있습니다.",
      WideToUtf8(stock.name).c_str(), WideToUtf8(stock.code).c_str(), view.AiAnalysesLeft()));
  // Any answer but Yes returns without touching the view.
  if (desk.Box(question, L"QUESTION", kBoxYesNo | kBoxQuestion) != kBoxAnswerYes) return false;
  view.ShowWaitingPopup(true, L"종목 분석용 데이터 조회중\r\n잠시만 기다려 주세요\n",
                        L"종목 분석용 데이터 조회중", 3000);
  view.RequestAiAnalysis(stock.market, stock.code);
  return true;
}

namespace {

void ClearPrices(orv::ui::CControlDialog& form, const OrderStock_s& selected, int codeId,
                 const int* first, const int* last) {
  // The prices stay only while the code box holds exactly the selected stock's code. One character
  // more or less, or text the search did not find, empties them.
  if (selected.found && form.GetDlgItemText(codeId) == selected.code) return;
  for (const int* id = first; id != last; ++id)
    if (!form.GetDlgItemText(*id).empty()) form.SetDlgItemText(*id, L"");
}

}  // namespace

void ClearPriceOfAnotherStock(orv::ui::CControlDialog& form, const OrderStock_s& selected,
                              int codeId, std::initializer_list<int> priceIds) {
  ClearPrices(form, selected, codeId, priceIds.begin(), priceIds.end());
}

void ClearPriceWhileCodeIsTyped(orv::ui::CControlDialog& form, const COrderEntry& entry,
                                const std::shared_ptr<bool>& alive, int codeId,
                                std::initializer_list<int> priceIds) {
  wxWindow* code = form.GetDlgItem(codeId);
  if (!code) return;
  // The ids are copied into a vector because the initializer_list's array lives only until this
  // call returns. The form and entry are captured by reference, and `alive` guards their use.
  code->Bind(wxEVT_TEXT, [&form, &entry, alive, codeId,
                          ids = std::vector<int>(priceIds)](wxCommandEvent& event) {
    // Skip lets the code box's other text handlers still see the event.
    event.Skip();
    if (*alive)
      ClearPrices(form, entry.SelectedStock(), codeId, ids.data(), ids.data() + ids.size());
  });
}

int ComboValueOr(const orv::ui::CControlDialog& form, int id, int fallback) {
  int64_t value = 0;
  // The 64-bit combo value is narrowed to int.
  return form.GetComboValue(id, &value) ? static_cast<int>(value) : fallback;
}

// ---------------------------------------------------------------------------------------
// CViewOrderDesk

OrderStock_s CViewOrderDesk::FindStock(int market, const std::wstring& text) {
  // The view's result type is copied field by field into the desk's own OrderStock_s.
  const IOrderViewServices::OrderStock_s found = m_deskView.FindOrderStock(market, text);
  OrderStock_s out;
  out.found = found.found;
  out.market = found.market;
  out.code = found.code;
  out.name = found.name;
  out.price = found.price;
  return out;
}

double CViewOrderDesk::StockPrice(int market, const std::wstring& code) {
  return m_deskView.StockPriceOf(market, code);
}

bool CViewOrderDesk::HasAccount(const std::wstring& label) { return m_deskView.HasAccount(label); }

bool CViewOrderDesk::SimulationRunning() { return m_deskView.PriceSimulationRunning(); }

void CViewOrderDesk::StopSimulation() { m_deskView.StopPriceSimulation(); }

double CViewOrderDesk::SplitBuyAmountWon() { return m_deskView.SplitBuyAmountWon(); }

double CViewOrderDesk::WonPerPriceUnit(int market, const std::wstring& code) {
  return m_deskView.WonPerPriceUnit(market, code);
}

double CViewOrderDesk::PerOrderLimitWon() { return m_deskView.PerOrderLimitWon(); }

bool IsCreditOrderCommand(int command) {
  return command == ID_CREDIT_ORDER_NOW || command == ID_CREDIT_ORDER_SPLIT5 ||
         command == ID_CREDIT_ORDER_SPLIT10 || command == ID_CREDIT_ORDER_SPLIT20;
}

bool TakeLoanDate(orv::ui::CControlDialog& form, int loanBoxId, COrderEntry& entry,
                  IOrderDesk& desk, bool sale) {
  const long long date = COrderEntry::LeadingNumber(form.GetDlgItemText(loanBoxId));
  // A date is any eight-digit number: a box reading 20240105 passes, while 240105 is below
  // 10000000 and is not a date.
  const bool dated = date >= 10000000 && date <= 99999999;
  // Only a sale requires the date; a purchase goes on with 0.
  if (sale && !dated) {
    desk.Box(L"신용 매도할 대출일(예: 20240105)을 입력해 주세요.", L"ERROR", kBoxOk | kBoxError);
    if (wxWindow* box = form.GetDlgItem(loanBoxId)) box->SetFocus();
    return false;
  }
  // The entry's loan date is set on every successful call, so a date from an earlier order never
  // carries over.
  entry.SetLoanDate(dated ? static_cast<int>(date) : 0);
  return true;
}

bool CViewOrderDesk::SendOrder(const OrderSend_s& order,
                               std::function<void(const OrderReply_s&)> done) {
  UserOrder_s user;
  user.market = order.market;
  user.account = order.account;
  user.side = order.side;
  user.credit = order.credit;
  user.quantity = order.quantity;
  // Any price type other than market is sent as limit.
  user.priceType = order.priceType == kOrderPriceMarket ? kOrderPriceMarket : kOrderPriceLimit;
  user.price = order.price;
  user.loanDate = order.loanDate;
  user.splitPart = order.splitPart;
  user.stop = order.stop;
  // `done` is moved into the reply callback, so it is called only from there.
  return m_deskView.PlaceOrderByCode(order.code, user,
                                     [done = std::move(done)](const UserOrderReply_s& r) {
                                       OrderReply_s reply;
                                       reply.result = r.result;
                                       reply.success = r.success;
                                       reply.cut = r.cut;
                                       reply.message = r.message;
                                       // Any nonzero retry flag becomes true.
                                       reply.retryAsked = r.retryAsked != 0;
                                       switch (r.outcome) {
                                         case OrderOutcome::kPlaced:
                                           reply.kind = OrderReplyKind::kPlaced;
                                           break;
                                         case OrderOutcome::kRefused:
                                           reply.kind = OrderReplyKind::kRefused;
                                           break;
                                         case OrderOutcome::kUnknown:
                                           reply.kind = OrderReplyKind::kUnknown;
                                           break;
                                         // Any outcome not listed above is reported as not sent.
                                         default:
                                           reply.kind = OrderReplyKind::kNotSent;
                                       }
                                       done(reply);
                                     });
}

void CViewOrderDesk::AddLogLine(const std::wstring& line) {
  m_deskView.LogOrderLine(line);
  // Trailing newlines are trimmed before display: for "ok\n\n", find_last_not_of gives 1, so "ok"
  // is shown. A line made only of newlines gives npos, and npos + 1 wraps to 0, so an empty line
  // is shown.
  ShowResultLine(line.substr(0, line.find_last_not_of(L"\n") + 1));
}

int CViewOrderDesk::Box(const std::wstring& text, const std::wstring& caption, unsigned style) {
  // Both texts go to the platform box as UTF-8, and its answer is returned unchanged for callers
  // to compare with kBoxAnswerYes and the like.
  return orv::win::MessageBox(WideToUtf8(text), WideToUtf8(caption), style);
}

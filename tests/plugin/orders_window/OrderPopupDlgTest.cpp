// The order dialog as the trading view makes it: the plug-in's maker replaces the null order
// popup, the view's order entry fills and shows it, and the form's keys, presets and order
// button work on it.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/orders/window/OrderPopupDlg.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/PelomarView.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/SearchCondition.h"
#include "shared/SharedWnds.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/plugin/engine/SimulationMode.h"
#include "tests/plugin/view/ViewStage.h"

using orv::test::windows::FindById;

namespace {

wxDialog* OrderDialog() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(top))
      if (!dialog->IsBeingDeleted() && dialog->GetTitle() == wxString(L"주문하기")) return dialog;
  return nullptr;
}

class OrderPopupDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage_.Prepare();
    first_.label = L"1111-2222";
    second_.label = L"3333-4444";
    orv::win::ScriptMessageBoxes({});
    // The plug-in's start-up installs the maker; the view makes the dialog with its others.
    InstallOrderPopupMaker();
    auto make = ChildMakers().orderPopup;
    ChildMakers().orderPopup = [this, make](IOrderViewServices& view) {
      std::unique_ptr<CPelomarOrderWindow> made = make(view);
      popup_ = dynamic_cast<COrderPopupDlg*>(made.get());
      return made;
    };
    view_ = stage_.CreateView();
    ASSERT_NE(view_, nullptr);
    // The hidden dialogs come after the view is up; the test needs the order dialog now.
    view_->EnsureChildDialogs();
    CPelomarEngine& e = view_->Engine();
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    e.Stocks().AddMasterStock(1, L"005930", L"삼성전자", 1, 0, '1', 0, 70000, 0, 0);
    e.Stocks().AddMasterStock(1, L"000660", L"SK하이닉스", 1, 0, '1', 0, 198000, 0, 0);
    for (group_info_s* account : {&first_, &second_}) e.Accounts()[account->label] = account;
  }
  void TearDown() override {
    if (view_) {
      {
        orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
        view_->Engine().Accounts().clear();
      }
      view_->Destroy();
    }
    orv::win::StopScriptingMessageBoxes();
    ChildMakers() = PelomarChildMakers{};
  }
  void Key(wxDialog* dialog, int key, bool ctrl, bool alt) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetControlDown(ctrl);
    event.SetAltDown(alt);
    event.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(event);
  }
  // AAPL listed at the dollar price, the dollar at 1,350 won.
  void AddAaplAt(double price) {
    CPelomarEngine& e = view_->Engine();
    orv::win::CSingleLock lock(&e.ViewLock(), TRUE);
    e.Stocks().AddMasterStock(2, L"AAPL", L"애플", 2, 0, 'N', 0, price, 0, 0);
    e.Options().exchange_rate = 1350;
  }
  std::wstring Text(wxDialog* dialog, int id) {
    auto* box = FindById<wxTextCtrl>(dialog, id);
    return box ? box->GetValue().ToStdWstring() : L"<none>";
  }

  orv::test::ViewStage stage_;
  CPelomarView* view_ = nullptr;
  COrderPopupDlg* popup_ = nullptr;
  group_info_s first_;
  group_info_s second_;
};

TEST_F(OrderPopupDlgTest, TheViewsOrderEntryFillsAndShowsTheDialog) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr) << "the view did not make the order dialog";
  EXPECT_FALSE(dialog->IsShown());
  auto* tabs = FindById<wxNotebook>(dialog, IDC_OP_TABS);
  ASSERT_NE(tabs, nullptr);

  // The stock grids' order buttons come here.
  view_->OpenOrderPopup(2, 1, L"005930", 10, 0);
  ASSERT_TRUE(dialog->IsShown());
  EXPECT_EQ(Text(dialog, IDC_OP_CODE), L"005930");
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"삼성전자");
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE), L"70,000");
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE2), L"70,000");
  EXPECT_EQ(Text(dialog, IDC_OP_QUANTITY), L"10");
  EXPECT_EQ(Text(dialog, IDC_OP_TOTAL), L"700,000");
  EXPECT_EQ(FindById<wxWindow>(dialog, IDC_OP_ORDER)->GetLabel(), wxString(L"매도 (&Sell)"));
  // The buttons show their icons; the order button's follows the side.
  for (int id : {IDC_OP_AI, IDC_OP_CANCEL, IDC_OP_HELP, IDC_OP_ACCOUNT_REFRESH, IDC_OP_PASSWORD,
                 IDC_OP_SEARCH, IDC_OP_ORDER})
    EXPECT_TRUE(FindById<wxButton>(dialog, id)->GetBitmap().IsOk()) << id;
  auto pixels = [dialog] {
    const wxImage image = FindById<wxButton>(dialog, IDC_OP_ORDER)->GetBitmap().ConvertToImage();
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<size_t>(image.GetWidth() * image.GetHeight() * 3));
  };
  const std::string sellIcon = pixels();
  view_->OpenOrderPopup(1, 1, L"005930", 10, 0);
  EXPECT_NE(pixels(), sellIcon) << "the buy side shows the sell icon";
  view_->OpenOrderPopup(2, 1, L"005930", 10, 0);
  EXPECT_EQ(pixels(), sellIcon);
  for (size_t page = 0; page < tabs->GetPageCount(); ++page)
    EXPECT_EQ(tabs->GetPageImage(page), static_cast<int>(page));
  auto* account = FindById<wxComboBox>(dialog, IDC_OP_ACCOUNT);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->GetCount(), 2u);
  EXPECT_EQ(account->GetValue(), wxString(L"1111-2222"));
  EXPECT_EQ(view_->CurStockCode(), L"005930");

  // A code no market lists: the view tells the user and leaves the dialog as it was.
  view_->OpenOrderPopup(1, 1, L"123456", 1, 0);
  ASSERT_FALSE(orv::win::ScriptedMessageBoxCalls().empty());
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().back().text, "종목을 선택해 주세요");
  EXPECT_EQ(Text(dialog, IDC_OP_CODE), L"005930");
}

// No order is placed while the price simulation runs, and the order button says so: it is
// greyed from the trading tick that finds a run on to the one that finds it ended by itself,
// and enabled again at once when the dialog's cancel button stops the run.
TEST_F(OrderPopupDlgTest, TheOrderButtonIsGreyedWhileThePriceSimulationRuns) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  wxWindow* order = FindById<wxWindow>(dialog, IDC_OP_ORDER);
  ASSERT_NE(order, nullptr);
  view_->OnTimer(PELOMAR_TIMER_TICK);
  EXPECT_TRUE(order->IsEnabled());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the run ends by itself" : "the cancel button stops it");
    SetSimulationMode(view_->Engine(), CPriceSimulation::kSimulationRates);
    view_->OnTimer(PELOMAR_TIMER_TICK);
    EXPECT_FALSE(order->IsEnabled());
    if (round == 0) {
      SetSimulationMode(view_->Engine(), 0);
      view_->OnTimer(PELOMAR_TIMER_TICK);
    } else {
      popup_->Entry().OnCancel();
      EXPECT_EQ(view_->Engine().PriceSimulation().SimulationMode(), 0);
    }
    EXPECT_TRUE(order->IsEnabled());
  }
}

TEST_F(OrderPopupDlgTest, KeysPresetsAndSearch) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  view_->OpenOrderPopup(2, 1, L"005930", 10, 0);
  wxWindow* order = FindById<wxWindow>(dialog, IDC_OP_ORDER);
  Key(dialog, '1', true, false);
  EXPECT_EQ(order->GetLabel(), wxString(L"매수 (&Buy)"));
  Key(dialog, '2', false, true);  // Alt+2 is not the dialog's
  EXPECT_EQ(order->GetLabel(), wxString(L"매수 (&Buy)"));
  Key(dialog, '2', true, false);
  EXPECT_EQ(order->GetLabel(), wxString(L"매도 (&Sell)"));

  auto* preset = FindById<wxComboBox>(dialog, IDC_OP_AMOUNT_PRESET);
  ASSERT_NE(preset, nullptr);
  auto pick = [&](int index) {
    preset->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, IDC_OP_AMOUNT_PRESET);
    event.SetEventObject(preset);
    event.SetInt(index);
    preset->GetEventHandler()->ProcessEvent(event);
  };
  pick(1);  // 5만원
  EXPECT_EQ(Text(dialog, IDC_OP_TOTAL), L"50,000");
  pick(0);  // *선택* leaves the total
  EXPECT_EQ(Text(dialog, IDC_OP_TOTAL), L"50,000");

  // Part of a name and Enter in the code box: the stock found by name fills the form.
  auto* code = FindById<wxTextCtrl>(dialog, IDC_OP_CODE);
  code->ChangeValue(L"SK하이");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, IDC_OP_CODE);
  enter.SetEventObject(code);
  code->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(Text(dialog, IDC_OP_CODE), L"000660");
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"SK하이닉스");
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE), L"198,000");
}

TEST_F(OrderPopupDlgTest, AnOrderTheViewCannotSendIsReportedAsNotPlaced) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  view_->OpenOrderPopup(1, 1, L"005930", 2, 0);
  // No broker session: the order finds no agent and nothing reaches a broker; the reply comes
  // back through the dispatcher.
  wxCommandEvent now(wxEVT_MENU, ID_ORDER_NOW);
  dialog->GetEventHandler()->ProcessEvent(now);
  for (int i = 0; i < 200 && Text(dialog, IDC_OP_MESSAGE).empty(); ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  const std::wstring line = Text(dialog, IDC_OP_MESSAGE);
  EXPECT_EQ(line.rfind(L"주문 결과[실패]:", 0), 0u) << WideToUtf8(line);
  EXPECT_NE(line.find(L" 삼성전자(005930) 2주 [ACC:1111-2222]"), std::wstring::npos)
      << WideToUtf8(line);
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_GE(calls.size(), 2u) << (calls.empty() ? "" : calls.back().text);
  EXPECT_EQ(calls[calls.size() - 2].caption, "QUESTION");
  EXPECT_EQ(calls.back().caption, "ERROR");
}

// A credit sale repays the loan of the date the form shows (box 2141): the question names that
// date, and a credit sale without one is not ordered. A cash sale names no loan.
TEST_F(OrderPopupDlgTest, ACreditSaleCarriesTheLoanDateTheFormShows) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  view_->OpenOrderPopup(2, 1, L"005930", 2, 0);
  orv::ui::CControlDialog& form = popup_->Form();
  const struct {
    const char* what;
    int credit;
    const wchar_t* loanDate;
    const char* caption;
    const char* text;  // the start of the first box
  } cases[] = {
      {"credit sale of a dated loan", 2, L"20240105", "QUESTION",
       "신용 매도 주문\n-----------------\n대출일 : 20240105\n"},
      {"credit sale without a date", 2, L"00000000", "ERROR", "신용 매도할 대출일"},
      {"cash sale", 1, L"20240105", "QUESTION", "현금 매도 주문\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form.SelectComboByValue(IDC_OP_CREDIT, c.credit);
    form.SendCommand(IDC_OP_CREDIT);
    FindById<wxTextCtrl>(dialog, IDC_OP_LOAN_DATE)->ChangeValue(c.loanDate);
    orv::win::ScriptMessageBoxes({IDNO});
    popup_->RunOrderCommand(ID_ORDER_NOW);
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().caption, c.caption);
    EXPECT_EQ(calls.front().text.rfind(c.text, 0), 0u) << calls.front().text;
    EXPECT_FALSE(popup_->Entry().OrderInFlight()) << "a declined order went out";
  }
}

// The shown form's timer makes the code box follow the selected stock each second; a code the
// user is typing for the next search stays as typed until the form takes it (Enter, the search
// button or an order), and from then on the box follows the stock again.
TEST_F(OrderPopupDlgTest, TheTimerKeepsACodeTheUserIsTyping) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(popup_, nullptr);
  auto pump = [](int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  };
  auto* code = FindById<wxTextCtrl>(dialog, IDC_OP_CODE);
  ASSERT_NE(code, nullptr);
  auto enter = [&] {
    wxCommandEvent event(wxEVT_TEXT_ENTER, IDC_OP_CODE);
    event.SetEventObject(code);
    code->GetEventHandler()->ProcessEvent(event);
  };
  view_->OpenOrderPopup(1, 1, L"000660", 6, 0);
  ASSERT_TRUE(dialog->IsShown());
  ASSERT_TRUE(popup_->TimerRunning());

  // Half typed, fully typed: two ticks pass over each and the box keeps what the user typed.
  for (const wchar_t* typed : {L"0059", L"005930"}) {
    code->ChangeValue(typed);
    pump(2200);
    EXPECT_EQ(Text(dialog, IDC_OP_CODE), typed);
    // Beside a code the form has not taken, no stock's name shows.
    EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"");
  }
  enter();
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"삼성전자");
  EXPECT_EQ(Text(dialog, IDC_OP_CODE), L"005930");

  // A name taken by an order (the broker is not reached here): the stock's own code stands in the
  // box from the next tick on.
  code->ChangeValue(L"SK하이");
  wxCommandEvent now(wxEVT_MENU, ID_ORDER_NOW);
  dialog->GetEventHandler()->ProcessEvent(now);
  pump(2200);
  EXPECT_EQ(Text(dialog, IDC_OP_CODE), L"000660");
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"SK하이닉스");
}

TEST_F(OrderPopupDlgTest, TheFormFollowsThePriceOnlyWhileShownOrWhileAnOrderRuns) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  COrderPopupDlg* popup = popup_;
  ASSERT_NE(popup, nullptr);
  auto pumpUntil = [](const std::function<bool()>& done, int ms) {
    for (int waited = 0; !done() && waited < ms; waited += 10) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    return done();
  };
  auto setPrice = [&](double price) {
    orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
    view_->Engine().Stocks().FindMasterStock(1, L"005930")->cur_price = price;
  };
  // The hidden form's timer stops at its first tick.
  EXPECT_TRUE(pumpUntil([&] { return !popup->TimerRunning(); }, 3000));

  view_->OpenOrderPopup(2, 1, L"005930", 10, 0);
  ASSERT_TRUE(dialog->IsShown());
  EXPECT_TRUE(popup->TimerRunning());
  setPrice(71000);
  EXPECT_TRUE(pumpUntil([&] { return Text(dialog, IDC_OP_PRICE) == L"71,000"; }, 3000));

  // Hidden, it follows nothing and stops; shown again, the current price is there at once.
  popup->ShowWindow(false);
  ASSERT_FALSE(dialog->IsShown());
  EXPECT_TRUE(pumpUntil([&] { return !popup->TimerRunning(); }, 3000));
  setPrice(72000);
  pumpUntil([] { return false; }, 1200);
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE), L"71,000");
  popup->ShowWindow(true);
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE), L"72,000");
  EXPECT_TRUE(popup->TimerRunning());

  // An order command reaching the hidden form (the order menu) runs the timer again: a split
  // placed from it counts down.
  pumpUntil([] { return false; }, 300);
  popup->ShowWindow(false);
  ASSERT_FALSE(dialog->IsShown());
  EXPECT_TRUE(pumpUntil([&] { return !popup->TimerRunning(); }, 3000))
      << "shown " << dialog->IsShown();
  wxCommandEvent now(wxEVT_MENU, ID_ORDER_NOW);
  dialog->GetEventHandler()->ProcessEvent(now);
  EXPECT_TRUE(popup->TimerRunning());
}

// The price box never shows a price beside a code of another stock: a key typed into the code
// box empties it at once, the timer keeps it empty beside a code the form has not taken (and
// fills it again once the box names the selected stock), and the search fills it with the found
// stock's price or leaves it empty when nothing is found. The second price box (beside the
// total), the name box and the total box go the same way; the timer refills the name but not
// the second price or the total. The portal tab shows the page of the stock beside its own code
// only, and no page beside any other text.
TEST_F(OrderPopupDlgTest, ThePriceBoxNeverShowsAnotherStocksPrice) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(popup_, nullptr);
  view_->LoginEngine()->WebLogin().m_settings.stockUrl = "https://portal.example/%s";
  const std::wstring samsungPage = L"https://portal.example/005930";
  const std::wstring hynixPage = L"https://portal.example/000660";
  auto* code = FindById<wxTextCtrl>(dialog, IDC_OP_CODE);
  ASSERT_NE(code, nullptr);
  auto enter = [&] {
    wxCommandEvent event(wxEVT_TEXT_ENTER, IDC_OP_CODE);
    event.SetEventObject(code);
    code->GetEventHandler()->ProcessEvent(event);
  };
  struct Step {
    const char* what;
    const wchar_t* text;
    enum { kKeys, kQuiet, kEnter } how;
    const wchar_t* price;
    const wchar_t* name;
    const wchar_t* total;
    const std::wstring* portal;
  };
  const std::wstring none;
  // Each step starts from the form showing 2 shares of 005930 at its price (70,000).
  const Step steps[] = {
      {"a code half typed", L"0006", Step::kKeys, L"", L"", L"", &none},
      {"another stock's code typed", L"000660", Step::kKeys, L"", L"", L"", &none},
      {"the same stock's code typed again", L"005930", Step::kKeys, L"70,000", L"삼성전자",
       L"140,000", &samsungPage},
      {"a code written without key events, then a tick", L"000660", Step::kQuiet, L"", L"", L"",
       &none},
      {"another stock's code searched", L"000660", Step::kEnter, L"198,000", L"SK하이닉스",
       L"396,000", &hynixPage},
      {"a code searched that is no stock", L"999999", Step::kEnter, L"", L"", L"", &none},
      {"a name searched", L"SK하이닉스", Step::kEnter, L"198,000", L"SK하이닉스", L"396,000",
       &hynixPage},
  };
  auto open = [&] {
    view_->OpenOrderPopup(1, 1, L"005930", 2, 0);
    ASSERT_TRUE(dialog->IsShown());
    ASSERT_EQ(popup_->PortalUrl(), samsungPage);
    ASSERT_EQ(Text(dialog, IDC_OP_PRICE), L"70,000");
    ASSERT_EQ(Text(dialog, IDC_OP_PRICE2), L"70,000");
    ASSERT_EQ(Text(dialog, IDC_OP_NAME), L"삼성전자");
    ASSERT_EQ(Text(dialog, IDC_OP_TOTAL), L"140,000");
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    open();
    switch (step.how) {
      case Step::kKeys:
        code->SetValue(step.text);  // sends the text event a key does
        break;
      case Step::kQuiet:
        code->ChangeValue(step.text);
        popup_->Entry().OnTimer();
        break;
      case Step::kEnter:
        code->SetValue(step.text);
        enter();
        break;
    }
    EXPECT_EQ(Text(dialog, IDC_OP_PRICE), step.price);
    EXPECT_EQ(Text(dialog, IDC_OP_PRICE2), step.price) << "the second price box";
    EXPECT_EQ(Text(dialog, IDC_OP_NAME), step.name);
    EXPECT_EQ(Text(dialog, IDC_OP_TOTAL), step.total);
    EXPECT_EQ(popup_->PortalUrl(), *step.portal) << "the portal tab";
    // The next tick keeps the boxes as the step left them (the selected stock's price and name
    // only beside its own code).
    popup_->Entry().OnTimer();
    EXPECT_EQ(Text(dialog, IDC_OP_PRICE), step.price);
    EXPECT_EQ(Text(dialog, IDC_OP_NAME), step.name);
    EXPECT_EQ(popup_->PortalUrl(), *step.portal) << "the portal tab after a tick";
  }

  // Another code half typed, then the stock's own code again: the boxes stay empty until the
  // tick, which shows the stock's price and name beside its code again.
  open();
  code->SetValue(L"0006");
  EXPECT_EQ(popup_->PortalUrl(), none);
  code->SetValue(L"005930");
  EXPECT_EQ(popup_->PortalUrl(), samsungPage);
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"");
  popup_->Entry().OnTimer();
  EXPECT_EQ(Text(dialog, IDC_OP_PRICE), L"70,000");
  EXPECT_EQ(Text(dialog, IDC_OP_NAME), L"삼성전자");
}

// 주문 중지 while the split's first part still waits for the view's order worker (the worker is
// held at the view lock, as it is held by another form's order at the broker): once answered
// yes, the part never goes out (the engine records no order of it), the status says the order
// was stopped and the message line that the part was not ordered. Declined, the part goes out
// as it would have (here to no broker: it is recorded and reported not sent).
// The dialog weighs an order against the view's won figures: a US stock's dollars at the view's
// dollar rate, and every part of a split within the view's per-order limit. Each question is
// declined; nothing goes out.
TEST_F(OrderPopupDlgTest, TheViewsDollarRateAndPerOrderLimitSizeTheOrder) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  AddAaplAt(200);
  {
    orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
    view_->Engine().Options().split_buy_amount_won = 0;
  }
  const struct {
    const char* what;
    uint8_t market;
    const wchar_t* code;
    double quantity;
    int splitBase;  // the toolbar's 분할, 10,000 won
    double limit;   // the per-order limit, won
    int command;
    const char* caption;
    const char* asked;  // in the first box
  } cases[] = {
      // $200 at 1,350 won: 270,000 won a share; 50만원 buys one.
      {"US split by 50만원", 2, L"AAPL", 300, 50, 0, ID_ORDER_SPLIT5, "QUESTION",
       "전체 300주 중, 1주를 먼저 주문"},
      {"US split's total in both currencies", 2, L"AAPL", 300, 50, 0, ID_ORDER_SPLIT5, "QUESTION",
       "총 금액 : $60,000.00 (81,000,000원)"},
      {"US split held to a 60만원 limit", 2, L"AAPL", 300, 300, 600000, ID_ORDER_SPLIT5, "QUESTION",
       "전체 300주 중, 2주를 먼저 주문"},
      // 60 x $200 is 16,200,000 won: above the single-order cap.
      {"US order at once above the cap", 2, L"AAPL", 60, 50, 0, ID_ORDER_NOW, "ERROR",
       "1회 매수 주문 금액 최대는 1000만원입니다."},
      // 100만원 parts of a 70,000-won stock, held to a 30만원 limit: 4 shares.
      {"domestic split held to a 30만원 limit", 1, L"005930", 100, 100, 300000, ID_ORDER_SPLIT5,
       "QUESTION", "전체 100주 중, 4주를 먼저 주문"},
      // A share above the limit still splits, one share a part, and the question says so.
      {"a share above the limit", 1, L"005930", 100, 100, 50000, ID_ORDER_SPLIT5, "QUESTION",
       "전체 100주 중, 1주를 먼저 주문"},
      {"a share above the limit, told", 1, L"005930", 100, 100, 50000, ID_ORDER_SPLIT5, "QUESTION",
       "1주 금액(70,000원)이 1회 주문 한도(50,000원)보다 커서 1주씩 분할 매수 주문합니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
      view_->Engine().Options().per_order_limit = c.limit;
    }
    view_->SetSplitOrderBase(c.splitBase);
    view_->OpenOrderPopup(1, c.market, c.code, c.quantity, 0);
    ASSERT_EQ(Text(dialog, IDC_OP_CODE), c.code);
    orv::win::ScriptMessageBoxes({IDNO});
    popup_->RunOrderCommand(c.command);
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().caption, c.caption);
    EXPECT_NE(calls.front().text.find(c.asked), std::string::npos) << calls.front().text;
    EXPECT_FALSE(popup_->Entry().OrderInFlight()) << "a declined order went out";
  }
}

// A US stock at $1.49: the price box shows the price with its cents, and the total the user
// asks for is worked out at it; a won price shows and totals in whole won.
TEST_F(OrderPopupDlgTest, ThePriceBoxKeepsAUsPricesCents) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  AddAaplAt(1.49);
  orv::ui::CControlDialog& form = popup_->Form();
  const struct {
    const char* what;
    uint8_t market;
    const wchar_t* code;
    const wchar_t* shown;
    const wchar_t* total;  // of 200 shares
  } cases[] = {
      {"a US stock", 2, L"AAPL", L"1.49", L"298"},
      {"a domestic stock", 1, L"005930", L"70,000", L"14,000,000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_->OpenOrderPopup(1, c.market, c.code, 10, 0);
    ASSERT_EQ(Text(dialog, IDC_OP_CODE), c.code);
    EXPECT_EQ(Text(dialog, IDC_OP_PRICE), c.shown);
    EXPECT_EQ(Text(dialog, IDC_OP_PRICE2), c.shown);
    FindById<wxTextCtrl>(dialog, IDC_OP_QUANTITY)->ChangeValue(L"200");
    form.SendCommand(IDC_OP_TOTAL_BUTTON);
    EXPECT_EQ(Text(dialog, IDC_OP_TOTAL), c.total);
  }
}

// A holding whose account the dialog does not offer leaves the account box empty: its order is
// refused with the account message, also after the dialog is hidden and shown again, until the
// account is offered (then it is chosen) or the user chooses one.
TEST_F(OrderPopupDlgTest, AHoldingsAccountTheDialogDoesNotOfferLeavesTheAccountEmpty) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  orv::ui::CControlDialog& form = popup_->Form();
  const auto firstBox = [&] {
    orv::win::ScriptMessageBoxes({IDNO});
    popup_->RunOrderCommand(ID_ORDER_NOW);
    const auto calls = orv::win::ScriptedMessageBoxCalls();
    return calls.empty() ? std::string() : calls.front().caption + ": " + calls.front().text;
  };
  const auto hideAndShow = [&] {
    view_->ShowOrderPopup(false, false);
    view_->ShowOrderPopup(true, false);
    popup_->ShowDialog(nullptr, false, false, 0);
  };

  view_->OpenOrderPopupFor(2, 1, L"005930", 5, {L"3333-4444", 2, 20240105});
  ASSERT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"3333-4444");

  // A credit holding of an account the dialog does not offer.
  view_->OpenOrderPopupFor(2, 1, L"005930", 5, {L"9999-0000", 2, 20240105});
  EXPECT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"");
  EXPECT_EQ(firstBox(), "ERROR: 계좌번호를 입력 해 주세요~!");
  hideAndShow();
  EXPECT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"");
  EXPECT_EQ(firstBox(), "ERROR: 계좌번호를 입력 해 주세요~!");
  EXPECT_FALSE(popup_->Entry().OrderInFlight()) << "an order went out";

  // The account comes with the next account list: it is the one chosen.
  group_info_s held;
  held.label = L"9999-0000";
  {
    orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
    view_->Engine().Accounts()[held.label] = &held;
  }
  popup_->SetAccountList(nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"9999-0000");
  {
    orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
    view_->Engine().Accounts().erase(held.label);
  }
  popup_->SetAccountList(nullptr, nullptr, 0, nullptr);

  // The user's own choice stands over a holding whose account is not offered.
  view_->OpenOrderPopupFor(2, 1, L"005930", 5, {L"7777-0000", 1, 0});
  ASSERT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"");
  ASSERT_TRUE(form.SelectComboByLabel(IDC_OP_ACCOUNT, L"1111-2222"));
  form.SendCommand(IDC_OP_ACCOUNT);
  hideAndShow();
  EXPECT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"1111-2222");
  EXPECT_EQ(firstBox().rfind("QUESTION: 현금 매도 주문\n", 0), 0u);

  // A stock's order that names no holding keeps the dialog's account.
  view_->OpenOrderPopupFor(2, 1, L"005930", 5, {L"8888-0000", 1, 0});
  ASSERT_EQ(form.GetDlgItemText(IDC_OP_ACCOUNT), L"");
  view_->OpenOrderPopup(1, 1, L"005930", 5, 0);
  EXPECT_NE(form.GetDlgItemText(IDC_OP_ACCOUNT), L"");
}

TEST_F(OrderPopupDlgTest, TheStopPullsAPartThatStillWaitsForTheOrderWorker) {
  wxDialog* dialog = OrderDialog();
  ASSERT_NE(dialog, nullptr);
  COrderSender* worker = view_->Engine().OrderDesk().OrderSender();
  ASSERT_NE(worker, nullptr);
  const struct {
    const char* what;
    int answer;
    int recorded;  // orders the engine records of the split
  } cases[] = {{"stopped", IDYES, 0}, {"declined", IDNO, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_->OpenOrderPopup(1, 1, L"005930", 20, 0);
    const int recordedBefore = view_->OrderHistoryCount();
    {
      orv::win::CSingleLock lock(&view_->Engine().ViewLock(), TRUE);
      // The split's question, then the stop's.
      orv::win::ScriptMessageBoxes({IDYES, c.answer});
      popup_->RunOrderCommand(ID_ORDER_SPLIT5);
      ASSERT_TRUE(popup_->Entry().OrderInFlight()) << "the first part was not handed over";
      ASSERT_GT(popup_->Entry().Countdown(), 0);
      ASSERT_TRUE(popup_->Form().SendCommand(IDC_OP_CANCEL));
      EXPECT_EQ(popup_->Entry().Cancelled(), c.answer == IDYES);
    }
    // An order of no listed stock goes to the worker after the part and records nothing; its
    // reply comes back after the part's.
    bool flushed = false;
    UserOrder_s none;
    none.code = L"999999";
    ASSERT_TRUE(worker->Send(none, [&flushed](const UserOrderReply_s&) { flushed = true; }));
    for (int i = 0; i < 3000 && !flushed; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    ASSERT_TRUE(flushed) << "the order worker did not answer";
    wxTheApp->Yield(true);
    EXPECT_EQ(view_->OrderHistoryCount() - recordedBefore, c.recorded);
    const std::wstring line = Text(dialog, IDC_OP_MESSAGE);
    EXPECT_NE(line.find(L" 삼성전자(005930) "), std::wstring::npos) << WideToUtf8(line);
    if (c.answer == IDYES) {
      EXPECT_EQ(line.rfind(L"주문 결과[실패]:-998(0xFFFFFC1A)", 0), 0u) << WideToUtf8(line);
      EXPECT_EQ(popup_->Form().GetDlgItemText(IDC_OP_STATUS), L"*취소됨*");
    } else {
      EXPECT_EQ(line.rfind(L"주문 결과[실패]:", 0), 0u) << WideToUtf8(line);
      EXPECT_EQ(line.find(L":-998("), std::wstring::npos) << WideToUtf8(line);
    }
    EXPECT_FALSE(popup_->Entry().OrderInFlight());
  }
}

}  // namespace

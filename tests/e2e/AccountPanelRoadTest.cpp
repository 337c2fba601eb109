// The account side panel in the real host against the sandbox: after the log-in it shows in the
// host's account pane beside the trading view with the sandbox account's row, its totals and
// labels; its refresh button sends the account worker to the broker at once, long before the
// 30-second pass; the stock-grid menu's 매수 presets its order form, from which a buy reaches
// the sandbox broker once; on credit, a buy is refused while the settings do not allow credit
// buys and a sale of a dated loan reaches the broker as a credit sale; its auto-trading check
// switches the view's all-stock auto-trading; its 감시 매수 button shows the recommended-stock
// board, and its password button the account-password dialog, which stores the account's
// password.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using namespace orv::test::grids;
using namespace orv::test::windows;
namespace hands = orv::test::hands;

namespace {

constexpr auto kStepBound = std::chrono::seconds(20);
constexpr int kPanelId = 3175;

wxGrid* PanelGrid(wxWindow* panel) {
  wxWindow* holder = FindById<wxWindow>(panel, 1507);
  if (!holder) return nullptr;
  for (wxWindow* child : holder->GetChildren())
    if (auto* grid = dynamic_cast<wxGrid*>(child)) return grid;
  return nullptr;
}

// True when the whole of `control` shows inside the panel's window.
bool InsidePanel(wxWindow* panel, wxWindow* control) {
  return panel->GetScreenRect().Contains(control->GetScreenRect());
}

// The docked pane is lower than the panel's form: the user turns the mouse wheel over one of the
// panel's captions that the pointer can reach (one under the board would give the wheel to
// the board), which leave the wheel to the panel, until `control` shows whole.
bool ScrollIntoPanel(RoadHost& road, wxWindow* panel, wxWindow* control) {
  for (int turn = 0; turn < 40 && !InsidePanel(panel, control); ++turn) {
    wxWindow* caption = nullptr;
    for (wxWindow* child : panel->GetChildren())
      if (dynamic_cast<wxStaticText*>(child) && child->IsShown() && InsidePanel(panel, child) &&
          hands::Reachable(child) && !caption)
        caption = child;
    if (!caption) return false;
    const wxPoint before = control->GetScreenPosition();
    hands::Click(hands::Middle(caption),
                 control->GetScreenPosition().y < panel->GetScreenPosition().y ? 4 : 5);
    road.WaitFor([&] { return control->GetScreenPosition() != before; }, std::chrono::seconds(2));
  }
  return InsidePanel(panel, control);
}

// The user brings a control of the panel into view and clicks it once it can be reached;
// false (with the screen saved) when it never can.
bool ClickWhenReachable(RoadHost& road, wxWindow* control, const std::string& what) {
  for (wxWindow* w = control->GetParent(); w; w = w->GetParent())
    if (w->GetId() == kPanelId) {
      if (!road.Until(what + " scrolled into the panel",
                      [&] { return ScrollIntoPanel(road, w, control); }))
        return false;
      break;
    }
  if (!road.Until(what + " on screen", [&] { return hands::Reachable(control); })) return false;
  hands::ClickWindow(control);
  return true;
}

bool Asked(RoadHost& road, const char* caption, const char* text) {
  for (const orv::win::MessageBoxCall& call : road.Boxes())
    if (call.caption == caption && call.text.find(text) != std::string::npos) return true;
  return false;
}

// The user brings the panel's order type into view, opens its list with a click (which takes
// the focus), steps up to "0:지정가" and takes it with Return; the price box opens.
bool ChooseLimitOrderType(RoadHost& road, wxWindow* panel, wxComboBox* orderType,
                          wxWindow* price) {
  if (!road.Until("the order type scrolled into the panel",
                  [&] { return ScrollIntoPanel(road, panel, orderType); }))
    return false;
  bool listOpen = false;
  auto opened = [&listOpen](wxCommandEvent& event) {
    listOpen = true;
    event.Skip();
  };
  orderType->Bind(wxEVT_COMBOBOX_DROPDOWN, opened);
  if (!road.Until("the order type on screen", [&] { return hands::Reachable(orderType); })) {
    orderType->Unbind(wxEVT_COMBOBOX_DROPDOWN, opened);
    return false;
  }
  hands::ClickWindow(orderType);
  const bool shown = road.Until("the order type's list open", [&] { return listOpen; });
  orderType->Unbind(wxEVT_COMBOBOX_DROPDOWN, opened);
  if (!shown) return false;
  hands::Key("Up");
  hands::Key("Return");
  return road.Until("지정가 picked", [&] { return orderType->GetSelection() == 0; }) &&
         road.Until("the price box open", [&] { return price->IsEnabled(); });
}

// The user clicks the panel's order button, takes "전체 한번에 매수" and answers the question and
// the outcome with Return. Answers the body of the broker's newest domestic order once one more
// order came (empty when none did).
std::string BuyAtOnceFromThePanel(RoadHost& road, wxWindow* order) {
  DbBrokerPeer& broker = road.Market().Broker();
  const int ordersBefore = broker.OrdersReceived();
  hands::Responder buyer;
  buyer.ChooseInMenu(0);
  buyer.AnswerBox("QUESTION", "Return");
  buyer.AnswerBox("INFORMATION", "Return");
  if (!ClickWhenReachable(road, order, "the order button")) return {};
  if (!road.WaitFor([&] { return broker.OrdersReceived() > ordersBefore; }, kStepBound)) {
    ADD_FAILURE() << "the buy never reached the broker; steps not taken: "
                  << testing::PrintToString(buyer.Pending());
    return {};
  }
  EXPECT_TRUE(road.Until("the outcome box answered", [&] { return buyer.Done(); }))
      << "steps not taken: " << testing::PrintToString(buyer.Pending());
  const auto bodies = broker.RequestsTo(DbBrokerPeer::kDomesticOrderPath);
  return bodies.empty() ? std::string() : bodies.back().body;
}

}  // namespace

TEST(AccountPanelRoad, ThePanelShowsTheAccountRefreshesItAndOpensTheBoard) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The panel sits in the account pane, beside the trading view's tabs, not over them.
  wxWindow* panel = FindById<wxWindow>(road.Frame(), kPanelId);
  ASSERT_NE(panel, nullptr) << "no side panel";
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(wait([&] { return panel->IsShownOnScreen() && panel->GetSize().x > 100; }));
  const wxRect panelRect = panel->GetScreenRect();
  EXPECT_FALSE(panelRect.Intersects(tabs->GetScreenRect()))
      << "the panel covers the trading view";

  // The sandbox account's row, its footer, and the labels of its totals.
  const std::string depositLine = std::string("broker POST ") + DbBrokerPeer::kDepositPath;
  wxGrid* grid = PanelGrid(panel);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(wait([&] { return grid->GetNumberRows() == 1; })) << "no account row";
  const int accountCol = ColumnTitled(grid, L"계좌");
  ASSERT_GE(accountCol, 0);
  EXPECT_FALSE(grid->GetCellValue(0, accountCol).empty());
  wxWindow* assets = FindById<wxWindow>(panel, 1333);
  ASSERT_NE(assets, nullptr);
  EXPECT_TRUE(wait([&] { return assets->GetLabel() != wxString(L"추정자산:\n0.0만"); }))
      << assets->GetLabel().utf8_string();
  auto* combo = FindById<wxComboBox>(panel, 2121);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 1u);
  const int depositCol = ColumnTitled(grid, L"예수금(추정)");
  ASSERT_GE(depositCol, 0);
  EXPECT_GT(CellNumber(grid, 0, depositCol), 0);

  orv::test::RoadScreenshot("-panel");

  // Right after an account pass, the refresh button: the next deposit query follows at once,
  // not after the 30 seconds of the regular pass.
  const size_t before = road.ServedTimes(depositLine).size();
  ASSERT_GE(before, 1u);
  wxWindow* refresh = FindById<wxButton>(panel, 2205);
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->IsEnabled());
  const auto previous = road.ServedTimes(depositLine).back();
  ASSERT_TRUE(ClickWhenReachable(road, refresh, "the refresh button"));
  ASSERT_TRUE(wait([&] { return road.ServedTimes(depositLine).size() > before; }))
      << "the refresh did not wake the account worker";
  const auto next = road.ServedTimes(depositLine)[before];
  EXPECT_LT(next - previous, std::chrono::seconds(20)) << "only the regular pass came";

  // The user right-clicks the held 000660 and picks 매수: the panel's order form takes the
  // stock.
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_NE(own, nullptr);
  int row = -1;
  ASSERT_TRUE(wait([&] { return (row = RowOfCode(own, "000660")) >= 0; })) << "no 000660 row";
  ASSERT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the own-stock tab";
  ASSERT_TRUE(road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }));
  ASSERT_TRUE(road.Until("the holding row on screen", [&] { return hands::Reachable(own); }));
  auto* code = FindById<wxTextCtrl>(panel, 2123);
  auto* name = FindById<wxTextCtrl>(panel, 2126);
  auto* quantity = FindById<wxTextCtrl>(panel, 2128);
  auto* message = FindById<wxTextCtrl>(panel, 2168);
  wxWindow* order = FindById<wxButton>(panel, 2108);
  ASSERT_TRUE(code && name && quantity && message && order);
  {
    const auto pick = PickRowMenuCommand(own, row, 58, ColumnTitled(own, L"종목명"));
    EXPECT_TRUE(road.Until("the menu's 매수 to preset the panel",
                           [&] { return code->GetValue() == wxString("000660"); }));
    EXPECT_TRUE(pick->Done()) << "steps not taken: " << testing::PrintToString(pick->Pending());
    EXPECT_FALSE(pick->Missing()) << "no 매수 in the row's menu";
  }
  EXPECT_FALSE(name->GetValue().empty());
  EXPECT_EQ(order->GetLabel(), wxString(L"매수 (&Buy)"));
  EXPECT_TRUE(order->IsEnabled());
  EXPECT_TRUE(order->IsShownOnScreen());

  // The user types 2 shares and orders them at once: the buy reaches the broker exactly once.
  DbBrokerPeer& broker = road.Market().Broker();
  const int ordersBefore = broker.OrdersReceived();
  ASSERT_TRUE(hands::TypeInto(quantity, "2")) << "the quantity did not take 2";
  // The order button's menu: "전체 한번에 매수(Buy) 주문하기" (its first entry); the question is
  // answered with its default button, yes, and the outcome box with OK.
  hands::Responder buyer;
  buyer.ChooseInMenu(0);
  buyer.AnswerBox("QUESTION", "Return");
  buyer.AnswerBox("INFORMATION", "Return");
  ASSERT_TRUE(ClickWhenReachable(road, order, "the order button"));
  ASSERT_TRUE(wait([&] { return broker.OrdersReceived() > ordersBefore; }))
      << "the buy never reached the broker";
  EXPECT_TRUE(wait([&] { return message->GetValue().Find(L"주문 결과[") != wxNOT_FOUND; }))
      << "no result line in the panel";
  EXPECT_NE(message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << message->GetValue().utf8_string();
  EXPECT_NE(message->GetValue().Find(L"(000660) 2주 "), wxNOT_FOUND)
      << message->GetValue().utf8_string();
  EXPECT_TRUE(road.Until("the outcome box answered", [&] { return buyer.Done(); }))
      << "steps not taken: " << testing::PrintToString(buyer.Pending());
  EXPECT_TRUE(Asked(road, "QUESTION", "매수 주문 할까요?")) << "no question before the order";
  orv::test::RoadScreenshot("-order");
  orv::test::PumpEvents(3000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 1) << "the order went out more than once";
  const auto orderBodies = [&] { return broker.RequestsTo(DbBrokerPeer::kDomesticOrderPath); };
  ASSERT_FALSE(orderBodies().empty());
  EXPECT_NE(orderBodies().back().body.find("\"MgntrnCode\":\"000\""), std::string::npos)
      << "the cash buy went out as " << orderBodies().back().body;

  // The user chooses 신용 주문(이자주의) and orders the buy again: the settings do not allow
  // credit buys (D1), the panel says so, and nothing reaches the broker.
  auto* credit = FindById<wxRadioButton>(panel, 2143);
  auto* sell = FindById<wxRadioButton>(panel, 1313);
  auto* loanDate = FindById<wxTextCtrl>(panel, 2141);
  ASSERT_TRUE(credit && sell && loanDate);
  EXPECT_EQ(credit->GetLabel(), wxString(L"신용 주문(이자주의)"));
  ASSERT_TRUE(ClickWhenReachable(road, credit, "the credit choice"));
  EXPECT_TRUE(road.Until("the credit choice taken", [&] { return credit->GetValue(); }));
  EXPECT_TRUE(road.Until("the loan date open", [&] { return loanDate->IsEnabled(); }));
  {
    hands::Responder user;
    user.ChooseInMenu(0);
    user.AnswerBox("ERROR", "Return");
    const size_t boxes = road.Boxes().size();
    ASSERT_TRUE(ClickWhenReachable(road, order, "the order button"));
    EXPECT_TRUE(road.Until("the refusal answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
    ASSERT_GT(road.Boxes().size(), boxes);
    EXPECT_EQ(road.Boxes().back().caption, "ERROR");
    EXPECT_EQ(road.Boxes().back().text.rfind("신용 매수가 허용", 0), 0u)
        << road.Boxes().back().text;
  }
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 1) << "the refused credit buy went out";

  // The user sells 1 share of the loan of 2024-01-05 on credit: one credit sale of that loan
  // reaches the broker.
  ASSERT_TRUE(ClickWhenReachable(road, sell, "the sell choice"));
  EXPECT_TRUE(road.Until("the order button reading 매도",
                         [&] { return order->GetLabel() == wxString(L"매도 (&Sell)"); }));
  ASSERT_TRUE(hands::TypeInto(loanDate, "20240105")) << "the loan date did not take";
  ASSERT_TRUE(hands::TypeInto(quantity, "1")) << "the quantity did not take 1";
  hands::Responder seller;
  seller.ChooseInMenu(0);
  seller.AnswerBox("QUESTION", "Return");
  seller.AnswerBox("INFORMATION", "Return");
  ASSERT_TRUE(ClickWhenReachable(road, order, "the order button"));
  ASSERT_TRUE(wait([&] { return broker.OrdersReceived() > ordersBefore + 1; }))
      << "the credit sale never reached the broker";
  const std::string creditBody = orderBodies().back().body;
  EXPECT_NE(creditBody.find("\"MgntrnCode\":\"103\",\"LoanDt\":\"20240105\""),
            std::string::npos)
      << creditBody;
  EXPECT_TRUE(road.Until("the credit sale's boxes answered", [&] { return seller.Done(); }))
      << "steps not taken: " << testing::PrintToString(seller.Pending());
  orv::test::RoadScreenshot("-credit");
  orv::test::PumpEvents(2000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 2) << "an order went out more than once";

  // The auto-trading check switches the view's all-stock auto-trading on (after a yes).
  auto* autoTrade = FindById<wxCheckBox>(panel, 2207);
  auto* viewSwitch = FindById<wxCheckBox>(road.Frame(), 3453);
  ASSERT_TRUE(autoTrade && viewSwitch);
  EXPECT_FALSE(autoTrade->GetValue());
  EXPECT_FALSE(viewSwitch->GetValue());
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(ClickWhenReachable(road, autoTrade, "the auto-trading check"));
    EXPECT_TRUE(wait([&] { return viewSwitch->GetValue(); })) << "the view's switch stayed off";
    EXPECT_TRUE(road.Until("the auto-trading question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(autoTrade->GetValue());

  // 감시 매수 shows the recommended-stock board.
  wxWindow* watch = FindById<wxButton>(panel, 2112);
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->IsEnabled());
  ASSERT_TRUE(ClickWhenReachable(road, watch, "the 감시 매수 button"));
  EXPECT_TRUE(wait([&] { return ShownDialog(wxString(L"추천종목 관리 + 분할매수")) != nullptr; }))
      << "the board did not show";

  // The password button opens "계좌 비밀번호 설정" for the account; a password is stored.
  wxWindow* password = FindById<wxButton>(panel, 2208);
  ASSERT_NE(password, nullptr);
  ASSERT_TRUE(ClickWhenReachable(road, password, "the password button"));
  wxDialog* dialog = nullptr;
  ASSERT_TRUE(wait([&] {
    return (dialog = ShownDialog(wxString(L"계좌 비밀번호 설정 : DB금융투자"))) != nullptr;
  })) << "the account-password dialog did not open";
  auto* account = FindById<wxComboBox>(dialog, 1301);
  auto* box = FindById<wxTextCtrl>(dialog, 1300);
  wxWindow* input = FindById<wxButton>(dialog, 2298);
  wxWindow* result = FindById<wxWindow>(dialog, 1304);
  ASSERT_TRUE(account && box && input && result);
  EXPECT_EQ(account->GetValue(), combo->GetValue());
  ASSERT_TRUE(hands::TypeInto(box, "1234")) << "the password box did not take 1234";
  ASSERT_TRUE(ClickWhenReachable(road, input, "the password's input button"));
  EXPECT_TRUE(road.Until("the stored password's OK",
                         [&] { return result->GetLabel() == wxString("OK"); }))
      << result->GetLabel().utf8_string();
  orv::test::RoadScreenshot("-password");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

namespace {

// The panel's order form after the log-in, as the user sees it.
struct PanelForm {
  wxWindow* panel = nullptr;
  wxTextCtrl* code = nullptr;
  wxTextCtrl* name = nullptr;
  wxTextCtrl* price = nullptr;
  wxTextCtrl* quantity = nullptr;
  wxTextCtrl* message = nullptr;
  wxComboBox* orderType = nullptr;
  wxWindow* order = nullptr;
};

// Starts the program against the sandbox with the price script, logs in and waits for the side
// panel with the sandbox account's row; false (with the failure added) when a step fails.
bool OpenPanelForm(RoadHost& road, const std::string& script, PanelForm* form) {
  std::string error;
  if (!road.Start(script, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::wstring loginError;
  if (road.LogIn(&loginError) != 1) {
    road.KeepFolders();
    ADD_FAILURE() << "log-in error: " << WideToUtf8(loginError);
    return false;
  }
  wxWindow* panel = FindById<wxWindow>(road.Frame(), kPanelId);
  if (!panel) {
    ADD_FAILURE() << "no side panel";
    return false;
  }
  if (!road.WaitFor([&] { return panel->IsShownOnScreen() && panel->GetSize().x > 100; },
                    kStepBound)) {
    ADD_FAILURE() << "the side panel never showed";
    return false;
  }
  wxGrid* grid = PanelGrid(panel);
  if (!grid || !road.WaitFor([&] { return grid->GetNumberRows() == 1; }, kStepBound)) {
    ADD_FAILURE() << "no account row";
    return false;
  }
  form->panel = panel;
  form->code = FindById<wxTextCtrl>(panel, 2123);
  form->name = FindById<wxTextCtrl>(panel, 2126);
  form->price = FindById<wxTextCtrl>(panel, 2125);
  form->quantity = FindById<wxTextCtrl>(panel, 2128);
  form->message = FindById<wxTextCtrl>(panel, 2168);
  form->orderType = FindById<wxComboBox>(panel, 2117);
  form->order = FindById<wxButton>(panel, 2108);
  const bool found = form->code && form->name && form->price && form->quantity &&
                     form->message && form->orderType && form->order;
  if (!found) ADD_FAILURE() << "the order form lacks a control";
  return found;
}

// The user types a code into the panel's code box and searches it with Return, until the form
// names the stock.
bool SearchInPanel(RoadHost& road, const PanelForm& form, const char* code, const wchar_t* name) {
  if (!road.Until("the code box scrolled into the panel",
                  [&] { return ScrollIntoPanel(road, form.panel, form.code); }) ||
      !hands::TypeInto(form.code, code))
    return false;
  hands::Key("Return");
  return road.Until("the searched stock in the form", [&] {
    wxString shown = form.price->GetValue();
    shown.Replace(",", "");
    long value = 0;
    return form.name->GetValue() == wxString(name) && shown.ToLong(&value) && value > 0;
  });
}

// The broker's order body is a limit buy of `quantity` shares of `code` at `price`.
void ExpectLimitBuy(const std::string& body, const std::string& code, int quantity, int price) {
  EXPECT_NE(body.find("\"IsuNo\":\"" + code + "\""), std::string::npos) << body;
  EXPECT_NE(body.find("\"OrdQty\":" + std::to_string(quantity) + ","), std::string::npos) << body;
  EXPECT_NE(body.find("\"OrdPrc\":" + std::to_string(price) + ","), std::string::npos)
      << "not at the typed price: " << body;
  EXPECT_NE(body.find("\"BnsTpCode\":\"2\""), std::string::npos) << "not a buy: " << body;
  EXPECT_NE(body.find("\"OrdprcPtnCode\":\"00\""), std::string::npos)
      << "not a limit order: " << body;
}

// The user buys at once from the panel's form: the question names `asked`, the broker receives
// one limit buy of 005930 at the typed price, and the price box keeps that price afterwards.
void BuyTheTypedLimitOnce(RoadHost& road, const PanelForm& form, const char* asked, int quantity,
                          int price, const char* screenshot) {
  DbBrokerPeer& broker = road.Market().Broker();
  const int ordersBefore = broker.OrdersReceived();
  const std::string body = BuyAtOnceFromThePanel(road, form.order);
  ASSERT_FALSE(body.empty());
  EXPECT_NE(form.message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  EXPECT_TRUE(Asked(road, "QUESTION", asked)) << "the question named another amount or price";
  ExpectLimitBuy(body, "005930", quantity, price);
  orv::test::RoadScreenshot(screenshot);
  orv::test::PumpEvents(3000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 1) << "the order went out more than once";
  EXPECT_EQ(form.price->GetValue(), wxString(std::to_string(price)))
      << "the typed limit price was overwritten";
}

}  // namespace

// The user searches 005930 in the panel, chooses "0:지정가", types a price under the market and a
// quantity, and buys at once: the broker receives one limit buy at the typed price, and the
// price box keeps the typed price while the form follows the stock's quote each second.
TEST(AccountPanelRoad, ALimitBuyFromThePanelReachesTheBrokerAtTheTypedPrice) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  PanelForm form;
  ASSERT_TRUE(OpenPanelForm(road, "005930 70000\n", &form));

  // The search: the form shows the stock and its price.
  ASSERT_TRUE(SearchInPanel(road, form, "005930", L"삼성전자"))
      << form.name->GetValue().utf8_string() << " " << form.price->GetValue().utf8_string();

  // "0:지정가" opens the price box; the user types 68,000 and 3 shares.
  ASSERT_TRUE(ChooseLimitOrderType(road, form.panel, form.orderType, form.price))
      << form.orderType->GetValue().utf8_string();
  ASSERT_TRUE(hands::TypeInto(form.price, "68000")) << "the price did not take 68000";
  ASSERT_TRUE(hands::TypeInto(form.quantity, "3")) << "the quantity did not take 3";

  BuyTheTypedLimitOnce(road, form, "전체 금액:204,000원", 3, 68000, "-limit-buy");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

// After searching 000660 in the panel, the user types 005930 into the code box without
// searching it, chooses "0:지정가", types 66,000 and 10 shares, and buys at once: the broker
// receives one limit buy of 005930 at 66,000 (not at the market's 70,000), the question names
// that price, and the price box keeps it while the panel's timer runs.
TEST(AccountPanelRoad, ALimitForATypedCodeReachesTheBrokerAtThePriceTyped) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  PanelForm form;
  ASSERT_TRUE(OpenPanelForm(road, "005930 70000 000660 196500\n", &form));

  // Another stock searched first: the panel follows it each second.
  ASSERT_TRUE(SearchInPanel(road, form, "000660", L"SK하이닉스"))
      << form.name->GetValue().utf8_string();
  ASSERT_TRUE(ChooseLimitOrderType(road, form.panel, form.orderType, form.price))
      << form.orderType->GetValue().utf8_string();
  // The code typed, not searched; then the price and the quantity.
  ASSERT_TRUE(road.Until("the code box scrolled into the panel",
                         [&] { return ScrollIntoPanel(road, form.panel, form.code); }));
  ASSERT_TRUE(hands::TypeInto(form.code, "005930")) << "the code did not take 005930";
  ASSERT_TRUE(hands::TypeInto(form.price, "66000")) << "the price did not take 66000";
  ASSERT_TRUE(hands::TypeInto(form.quantity, "10")) << "the quantity did not take 10";
  // The panel's one-second timer runs meanwhile: the typed price stays.
  orv::test::PumpEvents(2500);
  ASSERT_EQ(form.price->GetValue(), wxString("66000")) << "the panel emptied the typed price";
  ASSERT_EQ(form.code->GetValue(), wxString("005930"));

  BuyTheTypedLimitOnce(road, form, "전체 금액:660,000원\n주문 단가(지정가) : 66,000원", 10, 66000,
                       "-typed-code-limit");

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

// The user logs in while the portal that the board's foreign lists come from answers slowly:
// the held stock's balance and quote show long before the portal's pages are through, and the
// held-stock chart pass runs.
TEST(AccountPanelRoad, TradingStartsBeforeTheSlowPortalListsAreThrough) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  // 30 NASDAQ pages of 2 s each: a minute before the first list is through.
  const std::string nasdaq = "stock/exchange/NASDAQ/marketValue";
  road.Market().Web().Http().On("GET", "/" + nasdaq, [](const orv::test::RecordedRequest&) {
    orv::test::PeerReply reply;
    reply.body =
        "{\"stocks\":[{\"symbolCode\":\"AAPL.O\",\"stockName\":\"애플\"}],"
        "\"totalCount\": 3000}";
    reply.delay = std::chrono::seconds(2);
    return reply;
  });
  ASSERT_TRUE(road.StartHost(&error)) << error;

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The held stock's row and its polled price come while the portal still has pages to give.
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(road.Until("the held stock's row", [&] { return RowOfCode(own, "005930") >= 0; }));
  EXPECT_TRUE(road.Until("the held stock's day candles asked for", [&] {
    return !road.BrokerRequests(DbBrokerPeer::kDayChartPath).empty();
  }));
  EXPECT_TRUE(road.Until("a quote poll at the broker", [&] {
    return !road.BrokerRequests(DbBrokerPeer::kDomesticPricePath).empty();
  }));
  EXPECT_TRUE(road.Until("the portal download under way",
                         [&] { return !road.WebRequests(nasdaq).empty(); }));
  EXPECT_LT(road.WebRequests(nasdaq).size(), 15u) << "trading waited for the portal";

  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

// The account holds 005930 on credit, a loan of 2024-01-05. The user right-clicks the holding's
// row and picks 매도: the panel's form takes the row's holding (its account, credit, the loan
// date) and its quantity; the question names the stock and the account; the sale reaches the
// broker once as a credit sale of that loan.
TEST(AccountPanelRoad, TheHoldingsGridsSellPresetsTheRowsCreditHolding) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  DbBrokerPeer& broker = road.Market().Broker();
  orv::test::DbHoldingRow loan;
  loan.code = "A005930";
  loan.name = "삼성전자";
  loan.balanceQty = loan.ableQty = 3;
  loan.avgPrice = 68000;
  loan.loanDate = 20240105;
  broker.SetDomesticBalance({}, {loan});
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  wxWindow* panel = FindById<wxWindow>(road.Frame(), kPanelId);
  ASSERT_NE(panel, nullptr) << "no side panel";
  ASSERT_TRUE(road.WaitFor([&] { return panel->IsShownOnScreen() && panel->GetSize().x > 100; },
                           kStepBound));
  auto* account = FindById<wxComboBox>(panel, 2121);
  auto* code = FindById<wxTextCtrl>(panel, 2123);
  auto* quantity = FindById<wxTextCtrl>(panel, 2128);
  auto* loanDate = FindById<wxTextCtrl>(panel, 2141);
  auto* credit = FindById<wxRadioButton>(panel, 2143);
  wxWindow* order = FindById<wxButton>(panel, 2108);
  ASSERT_TRUE(account && code && quantity && loanDate && credit && order);
  ASSERT_TRUE(road.WaitFor([&] { return account->GetCount() == 1; }, kStepBound))
      << "no account in the panel";

  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr);
  wxGrid* own = TabGrid(tabs, 1, false);
  ASSERT_NE(own, nullptr);
  int row = -1;
  ASSERT_TRUE(road.WaitFor([&] { return (row = RowOfCode(own, "005930")) >= 0; }, kStepBound))
      << "no 005930 row";
  ASSERT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the own-stock tab";
  ASSERT_TRUE(road.Until("the own-stock tab", [&] { return tabs->GetSelection() == 1; }));
  ASSERT_TRUE(road.Until("the holding row on screen", [&] { return hands::Reachable(own); }));
  {
    const auto pick = PickRowMenuCommand(own, row, 49, ColumnTitled(own, L"종목명"));
    EXPECT_TRUE(road.Until("the menu's 매도 to preset the panel with the loan", [&] {
      return code->GetValue() == wxString("005930") && loanDate->GetValue() == "20240105";
    })) << loanDate->GetValue().utf8_string();
    EXPECT_TRUE(pick->Done()) << "steps not taken: " << testing::PrintToString(pick->Pending());
    EXPECT_FALSE(pick->Missing()) << "no 매도 in the row's menu";
  }
  EXPECT_TRUE(credit->GetValue()) << "the form is not on credit";
  EXPECT_EQ(quantity->GetValue(), wxString("3"));
  EXPECT_EQ(order->GetLabel(), wxString(L"매도 (&Sell)"));
  const std::string accountLabel = account->GetValue().utf8_string();
  EXPECT_FALSE(accountLabel.empty());

  // "전체 한번에 주문하기", yes, and OK: one credit sale of that loan reaches the broker.
  const int ordersBefore = broker.OrdersReceived();
  hands::Responder seller;
  seller.ChooseInMenu(0);
  seller.AnswerBox("QUESTION", "Return");
  seller.AnswerBox("INFORMATION", "Return");
  ASSERT_TRUE(ClickWhenReachable(road, order, "the order button"));
  ASSERT_TRUE(road.WaitFor([&] { return broker.OrdersReceived() > ordersBefore; }, kStepBound))
      << "the sale never reached the broker";
  const std::string body = broker.RequestsTo(DbBrokerPeer::kDomesticOrderPath).back().body;
  EXPECT_NE(body.find("\"BnsTpCode\":\"1\""), std::string::npos) << body;
  EXPECT_NE(body.find("\"MgntrnCode\":\"103\",\"LoanDt\":\"20240105\""), std::string::npos) << body;
  EXPECT_TRUE(road.Until("the sale's boxes answered", [&] { return seller.Done(); }))
      << "steps not taken: " << testing::PrintToString(seller.Pending());
  EXPECT_TRUE(Asked(road, "QUESTION", "종목 : 삼성전자(005930)")) << "the question names no stock";
  EXPECT_TRUE(Asked(road, "QUESTION", ("계좌 : " + accountLabel).c_str()))
      << "the question names no account";
  orv::test::RoadScreenshot("-credit-sale");
  orv::test::PumpEvents(2000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 1) << "the sale went out more than once";
}

// Holdings on the road as a user sees and switches them. Two credit loans of one stock in the
// sandbox account are two rows, each with its own loan date, quantity, stop-loss and 자동매매
// check; when the price falls below the stop-losses, each loan is sold with its own loan date
// and the broker takes each sale from that loan. And the holdings menu's all-stock command,
// while every holding trades, asks whether to switch off and does what the answer says.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HoldingSteps.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::DbHoldingRow;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using namespace orv::test::grids;

namespace {

constexpr const char* kCode = "005930";
// Both loans at an average of 68,500 won: +3.6 % at the opening 71,000 (the market holds it
// until the user is ready), then -12.4 % at 60,000, below a stop-loss of 1 %.
constexpr const char* kScript = "005930 60000\n";
constexpr double kOpening = 71000;
struct Loan {
  int date;
  double quantity;
};
constexpr Loan kLoans[] = {{20261201, 10}, {20261205, 5}};
constexpr auto kStepBound = std::chrono::seconds(60);

// The body row of the loan of `date` (its 대출일 cell), or -1.
int RowOfLoan(wxGrid* grid, int date) {
  const int codeCol = ColumnTitled(grid, L"코드");
  const int loanCol = ColumnTitled(grid, L"대출일");
  for (int row = 0; codeCol >= 0 && loanCol >= 0 && row < grid->GetNumberRows(); ++row)
    if (grid->GetCellValue(row, codeCol) == wxString(kCode) &&
        CellNumber(grid, row, loanCol) == date)
      return row;
  return -1;
}

// The main road's holdings: the user logs in, and the holdings tab shows the rows.
struct SignedIn {
  wxNotebook* tabs = nullptr;
  wxGrid* own = nullptr;
};

bool LogInAndFindHoldings(RoadHost& road, SignedIn* out) {
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  EXPECT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  if (login != 1) return false;
  out->tabs = TradingTabs(road.Frame());
  out->own = out->tabs ? TabGrid(out->tabs, 1, false) : nullptr;
  EXPECT_NE(out->own, nullptr) << "no holdings grid";
  return out->own != nullptr;
}

}  // namespace

TEST(CreditLoansRoad, EachLoanIsARowAndItsStopLossSellsThatLoan) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare(kScript, &error)) << error;
  std::vector<DbHoldingRow> rows;
  for (const Loan& loan : kLoans) {
    DbHoldingRow row;
    row.code = std::string("A") + kCode;
    row.name = "삼성전자";
    row.balanceQty = row.ableQty = loan.quantity;
    row.avgPrice = 68500;
    row.loanDate = loan.date;
    rows.push_back(row);
  }
  DbBrokerPeer& broker = road.Market().Broker();
  broker.SetDomesticBalance({}, rows);
  road.Market().HoldMarket(true);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  SignedIn view;
  ASSERT_TRUE(LogInAndFindHoldings(road, &view));
  wxGrid* own = view.own;

  // Each loan has its row, with its own quantity and the price the quotes bring.
  const int quantityCol = ColumnTitled(own, L"보유수");
  const int priceCol = ColumnTitled(own, L"현재가");
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(quantityCol, 0);
  ASSERT_GE(priceCol, 0);
  ASSERT_GE(autoCol, 0);
  ASSERT_TRUE(road.Until(
      "a row for each loan",
      [&] { return RowOfLoan(own, kLoans[0].date) >= 0 && RowOfLoan(own, kLoans[1].date) >= 0; },
      kStepBound));
  for (const Loan& loan : kLoans) {
    EXPECT_EQ(CellNumber(own, RowOfLoan(own, loan.date), quantityCol), loan.quantity) << loan.date;
    EXPECT_TRUE(road.Until(
        "the loan's polled price",
        [&] { return CellNumber(own, RowOfLoan(own, loan.date), priceCol) == kOpening; },
        kStepBound))
        << loan.date;
  }

  // The user types a stop-loss of 1 % into each loan's row and ticks its 자동매매 check.
  for (const Loan& loan : kLoans) {
    ASSERT_TRUE(TypeStopLossAndStartTrading(
        road, view.tabs, own, [&] { return RowOfLoan(own, loan.date); }, 1))
        << loan.date;
  }
  RoadScreenshot("-loans-watched");
  // Both checks stay ticked through the quote passes that follow.
  const size_t inquiries = road.BrokerRequests(DbBrokerPeer::kDomesticPricePath).size();
  ASSERT_TRUE(road.Until("two more quote passes", [&] {
    return road.BrokerRequests(DbBrokerPeer::kDomesticPricePath).size() >= inquiries + 2;
  }));
  orv::test::PumpEvents(500);
  for (const Loan& loan : kLoans)
    EXPECT_TRUE(own->GetTable()->GetValueAsBool(RowOfLoan(own, loan.date), autoCol)) << loan.date;

  // The price falls below the stop-losses: each loan is sold with its own loan date, and the
  // broker takes each sale from that loan.
  road.Market().HoldMarket(false);
  auto soldWithDate = [&](int date) {
    const std::string loan = "\"LoanDt\":\"" + std::to_string(date) + "\"";
    for (const auto& order : road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath))
      if (order.body.find(loan) != std::string::npos) return true;
    return false;
  };
  const bool sold = road.Until(
      "a sale of each loan at the broker",
      [&] { return soldWithDate(kLoans[0].date) && soldWithDate(kLoans[1].date); }, kStepBound);
  if (!sold) road.KeepFolders();
  ASSERT_TRUE(sold);
  for (const auto& order : road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath)) {
    EXPECT_NE(order.body.find("\"BnsTpCode\":\"1\""), std::string::npos) << order.body;
    EXPECT_EQ(order.body.find("\"LoanDt\":\"00000000\""), std::string::npos)
        << "a credit sale without its loan: " << order.body;
  }
  EXPECT_TRUE(road.Until("each loan's shares taken by the broker", [&] {
    const std::vector<DbHoldingRow> held = broker.DomesticHoldings();
    for (const Loan& loan : kLoans) {
      const auto row = std::find_if(held.begin(), held.end(),
                                    [&](const DbHoldingRow& r) { return r.loanDate == loan.date; });
      if (row != held.end() && row->balanceQty >= loan.quantity) return false;
    }
    return true;
  }));
  RoadScreenshot("-loans-sold");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

TEST(CreditLoansRoad, TheAllStockMenuCommandWhileAllTradeAsksToSwitchOff) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("", &error)) << error;
  road.Market().HoldMarket(true);
  SignedIn view;
  ASSERT_TRUE(LogInAndFindHoldings(road, &view));
  wxGrid* own = view.own;
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  ASSERT_TRUE(road.Until(
      "the holdings rows", [&] { return RowOfCode(own, kCode) >= 0; }, kStepBound));
  auto checkedRows = [&] {
    int checked = 0;
    for (int row = 0; row < own->GetNumberRows(); ++row)
      checked += own->GetTable()->GetValueAsBool(row, autoCol) ? 1 : 0;
    return checked;
  };
  auto* viewSwitch = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(3453, road.Frame()));
  ASSERT_NE(viewSwitch, nullptr);

  // The user starts the watch from the file menu: the holdings trade.
  ASSERT_TRUE(orv::test::StartWatchFromFileMenu(road, kCode));
  ASSERT_TRUE(road.Until("the view's switch on", [&] { return viewSwitch->GetValue(); }));
  orv::test::PumpEvents(500);
  const int trading = checkedRows();
  ASSERT_GT(trading, 0);

  ASSERT_TRUE(hands::ClickTab(view.tabs, 1)) << "no header for the holdings tab";
  ASSERT_TRUE(road.Until("the holdings tab", [&] { return view.tabs->GetSelection() == 1; }));
  ASSERT_TRUE(road.Until("the holdings grid on screen", [&] { return hands::Reachable(own); }));
  const int nameCol = ColumnTitled(own, L"종목명");
  // The menu's all-stock command asks; the question says a yes switches every holding off, the
  // stop-losses too. The user first answers no: nothing changes.
  auto chooseAllStockCommand = [&](const char* key, unsigned modifiers) {
    const size_t boxes = road.Boxes().size();
    hands::Responder answer;
    answer.AnswerBox("QUESTION", key, modifiers);
    const auto pick = PickRowMenuCommand(own, RowOfCode(own, kCode), 2220, nameCol);
    EXPECT_TRUE(road.Until("the all-stock command chosen and its question answered",
                           [&] { return pick->Done() && answer.Done(); }))
        << "menu steps not taken: " << testing::PrintToString(pick->Pending())
        << (pick->Missing() ? " (the command was not in the menu)" : "");
    const auto asked = road.Boxes();
    EXPECT_EQ(asked.size(), boxes + 1);
    return asked.size() > boxes ? asked.back().text : std::string();
  };
  const std::string question = chooseAllStockCommand("n", hands::kAlt);
  EXPECT_NE(question.find("해제"), std::string::npos) << question;
  EXPECT_NE(question.find("손절"), std::string::npos) << question;
  EXPECT_EQ(question.find("설정 할까요"), std::string::npos) << question;
  orv::test::PumpEvents(500);
  EXPECT_TRUE(viewSwitch->GetValue());
  EXPECT_EQ(checkedRows(), trading);

  // A yes switches every holding off.
  EXPECT_EQ(chooseAllStockCommand("Return", 0), question);
  EXPECT_TRUE(road.Until("every holding switched off",
                         [&] { return !viewSwitch->GetValue() && checkedRows() == 0; }));
  RoadScreenshot("-all-off");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

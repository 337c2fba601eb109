// The main road end to end: the real host, started in this process from a staged program folder
// whose module row names the real Pelomar.so, signs in through its log-in dialog against the
// sandbox, polls prices along a scripted path until the held stock's profit falls back from a
// high step, sells it at the market, reports the order, asks for the balance again, and closes
// with every worker stopped and the plug-in unloaded. On the way it reads the trading view's
// grids as the user sees them: the all-stock tab after the master codes, the holdings rows with
// their totals and a price that only the quote passes bring, and host commands 113 and 114
// switching every holding row's automatic trading on and off.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "host/app/VarqoMainApp.h"
#include "host/dialogs/LoginDlg.h"
#include "host/frame/MainFrame.h"
#include "host/frame/MainStatusBar.h"
#include "host/user/HostUserServices.h"
#include "platform/support/PluginLoader.h"
#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using orv::test::SandboxAccount;
using namespace orv::test::grids;

namespace {

// The held stock the script moves: 10 shares at an average of 68,500 won in the sandbox.
constexpr const char* kCode = "005930";
// Below the first take-profit step, then about +14.6% (a high step), then about +10.2%: the
// fall of two steps queues a sell of the holding. A second holding only rises, from its
// opening 196,500 to 198,000, so only a quote pass can bring that price to its row.
constexpr const char* kScript =
    "005930 70000\n"
    "005930 70000 000660 198000\n"
    "005930 78500\n"
    "005930 78500\n"
    "005930 78500\n"
    "005930 75500\n";
constexpr auto kStepBound = std::chrono::seconds(20);
// The report's fields per order line.
constexpr size_t kMoneyLogFields = 52;

// Fields of a comma-separated line whose quoted fields may hold commas.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The texts of the host's open notice popups.
std::vector<std::wstring> PopupTexts(CMainFrame* frame) {
  return orv::test::windows::StaticTexts(frame->GetOpenPopups());
}

// The count "(N개)" of the newest popup text that starts with `prefix`; -1 without one.
int PopupCount(CMainFrame* frame, const std::wstring& prefix) {
  int count = -1;
  for (const std::wstring& text : PopupTexts(frame))
    if (text.rfind(prefix, 0) == 0) count = std::stoi(text.substr(prefix.size()));
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(MainRoad, SignInPollSellReportRefreshAndClose) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start(kScript, &error)) << error;
  // The script waits until the user has started the watch: holdings read from the balance are
  // only watched before that, and switching the watch on starts their steps afresh.
  road.Market().HoldMarket(true);
  ASSERT_NE(road.Frame()->GetPluginLoader(), nullptr);
  ASSERT_EQ(road.Frame()->GetPluginLoader()->GetLoadedCount(), 1u) << "Pelomar.so did not load";
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  auto asked = [&](const char* path) {
    return [&road, path] { return !road.BrokerRequests(path).empty(); };
  };

  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1 || testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  EXPECT_TRUE(wait([&] { return road.Frame()->UserServices().IsLoggedIn(); }));

  // The PC's IP and MAC went with the web log-in, and the status bar shows the IP.
  ASSERT_TRUE(wait([&] { return !road.WebRequests("stock/id_check3").empty(); }));
  const auto check = road.WebRequests("stock/id_check3").front();
  for (const char* field : {"ip", "mac", "macid", "macid2"})
    EXPECT_NE(check.Part(field), nullptr) << field;
  ASSERT_NE(check.Part("ip"), nullptr);
  const std::string ip = check.Part("ip")->content;
  EXPECT_NE(ip, "");
  EXPECT_EQ(road.Frame()->GetMainStatusBar()->GetPaneText(ID_STATUS_LOCAL_IP),
            L"아이피: " + Utf8ToWide(ip));

  // The broker session: token, master codes, deposit and balance.
  EXPECT_TRUE(wait(asked(DbBrokerPeer::kTokenPath)));
  EXPECT_TRUE(wait(asked(DbBrokerPeer::kDomesticTickerPath))) << "no master codes asked for";
  EXPECT_TRUE(wait(asked(DbBrokerPeer::kDepositPath)));
  EXPECT_TRUE(wait(asked(DbBrokerPeer::kDomesticBalancePath)));

  // The account refresh shows the three sandbox holdings in the own-stock grid.
  EXPECT_TRUE(wait([&] {
    return road.FilesEndingWith("_app_log.csv").find("▶ [UI] 계좌 3개 갱신 완료") !=
           std::string::npos;
  })) << "the holdings rows were never refreshed";
  // The log-in and the arrival of the master codes each ask for the balance, in either order;
  // what counts below is that no later balance brought the quotes.
  const size_t balancesAtStart = road.ServedTimes(DbBrokerPeer::kDomesticBalancePath).size();

  // The trading view's grids: the all-stock tab lists the sandbox's listings after the master
  // codes, the own-stock tab the three holdings with their totals in the footer's first row.
  wxNotebook* tabs = TradingTabs(road.Frame());
  ASSERT_NE(tabs, nullptr) << "no trading view tabs";
  const size_t listings = orv::test::SandboxStocks().size();
  const wxString allCaption = wxString::Format(L"전종목 시세 (%d 개)", static_cast<int>(listings));
  EXPECT_TRUE(wait([&] { return tabs->GetPageText(0) == allCaption; }))
      << "all-stock tab caption: " << tabs->GetPageText(0).utf8_string();
  wxGrid* allStocks = TabGrid(tabs, 0, false);
  ASSERT_NE(allStocks, nullptr);
  EXPECT_EQ(allStocks->GetNumberRows(), static_cast<int>(listings));
  wxGrid* own = TabGrid(tabs, 1, false);
  wxGrid* ownFooter = TabGrid(tabs, 1, true);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(ownFooter, nullptr);
  const int priceCol = ColumnTitled(own, L"현재가");
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(priceCol, 0);
  ASSERT_GE(autoCol, 0);
  // The totals row holds the sums of the shown holding rows.
  auto expectTotals = [&](const char* when) {
    ASSERT_GE(ownFooter->GetNumberRows(), 1) << when;
    // The grid windows show the rows and the totals row as they repaint, which a loaded
    // machine may leave for a moment after the refresh that changed them.
    auto consistent = [&] {
      for (const wchar_t* title : {L"매입금액", L"평가금액"}) {
        const int col = ColumnTitled(own, title);
        double sum = 0;
        for (int row = 0; row < own->GetNumberRows(); ++row) sum += CellNumber(own, row, col);
        if (col < 0 || CellNumber(ownFooter, 0, col) != sum) return false;
      }
      return true;
    };
    wait(consistent);
    for (const wchar_t* title : {L"매입금액", L"평가금액"}) {
      const int col = ColumnTitled(own, title);
      ASSERT_GE(col, 0) << WideToUtf8(title);
      double sum = 0;
      for (int row = 0; row < own->GetNumberRows(); ++row) sum += CellNumber(own, row, col);
      EXPECT_GT(sum, 0) << when;
      EXPECT_DOUBLE_EQ(CellNumber(ownFooter, 0, col), sum) << WideToUtf8(title) << " " << when;
    }
  };
  EXPECT_EQ(own->GetNumberRows(), 3);
  expectTotals("after the account refresh");

  // Read from the balance, the holdings are watched but not traded: no row shows its check.
  auto checkedRows = [&] {
    int checked = 0;
    for (int row = 0; row < own->GetNumberRows(); ++row)
      checked += own->GetTable()->GetValueAsBool(row, autoCol) ? 1 : 0;
    return checked;
  };
  EXPECT_EQ(checkedRows(), 0) << "a holding read from the balance trades before the user starts";
  // The user starts the watch from the file menu ("▶종목 감시 시작(START)") and answers the
  // question with yes: host command 113 switches automatic trading on for every holding row the
  // grid shows, and the notice counts the rows switched.
  const std::wstring onNotice = L"전체 보유 종목이 [자동 매매] *설정* (";
  int switchedOn = -1;
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 109)) << "no watch start in the file menu";
    EXPECT_TRUE(road.Until("the start question answered", [&] { return answer.Done(); }));
    EXPECT_TRUE(road.Until("the notice of the switch",
                           [&] { return PopupCount(road.Frame(), onNotice) >= 1; }));
    switchedOn = PopupCount(road.Frame(), onNotice);
  }
  RoadScreenshot("-watch-started");
  EXPECT_GE(switchedOn, 1) << "no notice of the switch";
  EXPECT_EQ(checkedRows(), switchedOn);
  // Now the prices move along the script.
  road.Market().HoldMarket(false);

  // A quote pass brings the second holding's new price to its row's price cell; the balance
  // had not been asked again by then, so the account refresh did not.
  const bool priced = wait([&] {
    const int row = RowOfCode(own, "000660");
    return row >= 0 && CellNumber(own, row, priceCol) == 198000;
  });
  EXPECT_TRUE(priced) << "the 000660 row's price never followed the quotes";
  if (priced) {
    EXPECT_EQ(road.ServedTimes(DbBrokerPeer::kDomesticBalancePath).size(), balancesAtStart);
    expectTotals("after a quote pass");
    // The stock's all-stock row shows the same price.
    const int code = ColumnTitled(allStocks, L"종목코드");
    const int price = ColumnTitled(allStocks, L"현재가");
    ASSERT_GE(code, 0);
    ASSERT_GE(price, 0);
    int row = 0;
    while (row < allStocks->GetNumberRows() && allStocks->GetCellValue(row, code) != "000660") ++row;
    ASSERT_LT(row, allStocks->GetNumberRows());
    EXPECT_EQ(CellNumber(allStocks, row, price), 198000);
  }

  // Quote polling writes the held stock's prices to the price log.
  EXPECT_TRUE(wait([&] {
    return road.FilesEndingWith("_price_log.csv").find(kCode) != std::string::npos;
  })) << "no price-log line of the held stock";

  // The fall from the high step sells the holding at the market.
  const bool ordered = wait(asked(DbBrokerPeer::kDomesticOrderPath));
  if (!ordered) road.KeepFolders();
  ASSERT_TRUE(ordered) << "no order reached the broker after "
                       << road.BrokerRequests(DbBrokerPeer::kDomesticPricePath).size()
                       << " price inquiries";
  const auto orders = road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath);
  EXPECT_NE(orders[0].body.find(kCode), std::string::npos) << orders[0].body;
  const auto orderTimes = road.ServedTimes(DbBrokerPeer::kDomesticOrderPath);
  for (size_t i = 1; i < orderTimes.size(); ++i)
    EXPECT_GE(orderTimes[i] - orderTimes[i - 1], std::chrono::milliseconds(90));

  // The pass's order report: one line of 52 fields per order, the sold stock among them.
  ASSERT_TRUE(wait([&] { return !road.WebRequests("stock/order_up3").empty(); }))
      << "the order report never reached the web server";
  const auto reports = road.WebRequests("stock/order_up3");
  EXPECT_EQ(reports[0].method, "POST");
  const auto* text = reports[0].Part("op_qry");
  ASSERT_NE(text, nullptr);
  const auto reportLines = Lines(text->content);
  ASSERT_FALSE(reportLines.empty());
  for (const std::string& line : reportLines)
    EXPECT_EQ(CsvFields(line).size(), kMoneyLogFields) << line;
  EXPECT_NE(text->content.find(kCode), std::string::npos);
  ASSERT_NE(reports[0].Part("op_cnt"), nullptr);
  EXPECT_EQ(reports[0].Part("op_cnt")->content, std::to_string(reportLines.size()));

  // Once the master list was loaded, the cafe worker asked the web server for the member's
  // cafes, the member list of the cafe it picked and that cafe's recommended stocks.
  EXPECT_TRUE(wait([&] { return !road.WebRequests("stock/cafe_rec_items_list2").empty(); }))
      << "the cafe downloads never reached the web server";
  const auto cafeLists = road.WebRequests("stock/cafe_list");
  const auto cafeMembers = road.WebRequests("stock/cafe_member_list");
  ASSERT_EQ(cafeLists.size(), 1u);
  ASSERT_EQ(cafeMembers.size(), 1u);
  EXPECT_EQ(cafeMembers[0].Param("cafe"), "1");
  EXPECT_EQ(road.WebRequests("stock/cafe_rec_items_list2")[0].Param("cafe"), "1");
  // The cafe data view takes the results (CafeViewRoadTest looks at what it shows): no window
  // is missing to show them.
  orv::test::PumpEvents(300);
  EXPECT_EQ(road.FilesEndingWith("_app_log.csv").find("is not available to show the cafe data"),
            std::string::npos);

  // ORV_ROAD_SCREENSHOT=FILE.png keeps a picture of the screen after the sale.
  orv::test::RoadScreenshot("-sold");

  // The trading and application logs hold the sale.
  EXPECT_TRUE(wait(
      [&] { return road.FilesEndingWith("_trading_log.csv").find(kCode) != std::string::npos; }));
  EXPECT_TRUE(wait(
      [&] { return road.FilesEndingWith("_app_log.csv").find("매도 코드") != std::string::npos; }));

  // The holdings are asked for again after the sale: the order that empties the holding asks
  // at once (a split sale leaves the rest to a later pass, about 20 s on).
  EXPECT_TRUE(road.WaitFor(
      [&] {
        const auto balances = road.ServedTimes(DbBrokerPeer::kDomesticBalancePath);
        const auto placed = road.ServedTimes(DbBrokerPeer::kDomesticOrderPath);
        return !placed.empty() && !balances.empty() && balances.back() > placed.front();
      },
      std::chrono::seconds(35)))
      << "no balance request after the order";

  // The account refresh after that balance: the sold holding's row no longer trades.
  auto refreshes = [&] {
    const std::string log = road.FilesEndingWith("_app_log.csv");
    size_t count = 0;
    for (size_t at = log.find("개 갱신 완료"); at != std::string::npos;
         at = log.find("개 갱신 완료", at + 1))
      ++count;
    return count;
  };
  EXPECT_TRUE(wait([&] { return refreshes() >= 2; })) << "no account refresh after the sale";

  // "■종목 감시 중지(STOP)" switches every row started above off again.
  const std::wstring offNotice = L"전체 보유 종목이 [자동 매매] *취소(Cancel)* (";
  EXPECT_GE(checkedRows(), 1);
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    ASSERT_TRUE(orv::test::ChooseFileMenuCommand(road, 897)) << "no watch stop in the file menu";
    EXPECT_TRUE(road.Until("the stop question answered", [&] { return answer.Done(); }));
    EXPECT_TRUE(road.Until("the notice of the stop",
                           [&] { return PopupCount(road.Frame(), offNotice) >= 1; }));
  }
  EXPECT_EQ(checkedRows(), 0);
  // Both questions were the stock project's, and no failure box followed them.
  std::vector<std::string> questions;
  for (const auto& box : road.Boxes())
    if (box.text.find("감시") != std::string::npos) questions.push_back(box.text);
  EXPECT_EQ(questions, (std::vector<std::string>{"▶종목 감시를 시작(START)할까요?",
                                                 "■종목 감시를 중지(STOP)할까요?"}));

  // The user brings up the holdings tab, ticks "수익 간격 개별 설정" (each stock its own steps,
  // which lets the per-stock cells be typed into), clicks the second holding's 손절기준 cell
  // and types a stop-loss of 3 with Return: it is taken as a loss of 3 %, and the cell shows
  // what the holding now has.
  const int stopCol = ColumnTitled(own, L"손절기준");
  ASSERT_GE(stopCol, 0);
  ASSERT_GE(RowOfCode(own, "000660"), 0);
  ASSERT_TRUE(hands::ClickTab(tabs, 1)) << "no header for the holdings tab";
  ASSERT_TRUE(road.Until("the holdings tab", [&] { return tabs->GetSelection() == 1; }));
  ASSERT_TRUE(road.Until("the holdings grid on screen", [&] { return hands::Reachable(own); }));
  auto* perStock = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(3454, road.Frame()));
  ASSERT_NE(perStock, nullptr) << "no 수익 간격 개별 설정 check";
  if (!perStock->GetValue()) {
    ASSERT_TRUE(road.Until("the per-stock check on screen", [&] { return hands::Reachable(perStock); }));
    hands::ClickWindow(perStock);
    ASSERT_TRUE(road.Until("the per-stock check ticked", [&] { return perStock->GetValue(); }));
  }
  // The cell's value is at its left; its step buttons take the right part.
  const wxPoint stopCell =
      hands::CellPoint(own, RowOfCode(own, "000660"), stopCol, own->GetColSize(stopCol) - 12);
  hands::Click(stopCell);
  auto focusInGrid = [&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == own) return true;
    return false;
  };
  ASSERT_TRUE(road.Until("the stop-loss cell chosen", [&] {
    return own->GetGridCursorRow() == RowOfCode(own, "000660") && own->GetGridCursorCol() == stopCol &&
           focusInGrid();
  })) << "cursor " << own->GetGridCursorRow() << "," << own->GetGridCursorCol() << " of "
      << RowOfCode(own, "000660") << "," << stopCol << "; clicked " << stopCell.x << ","
      << stopCell.y << " on "
      << (wxFindWindowAtPoint(stopCell) ? wxFindWindowAtPoint(stopCell)->GetClassInfo()->GetClassName()
                                        : L"nothing")
      << "; focus in the grid " << focusInGrid();
  hands::Type("3");
  EXPECT_TRUE(road.Until("the cell's editor", [&] { return own->IsCellEditControlShown(); }))
      << "read-only " << own->IsReadOnly(RowOfCode(own, "000660"), stopCol) << " can edit "
      << own->CanEnableCellControl() << " editing " << own->IsEditable() << " focus "
      << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none");
  RoadScreenshot("-stoploss-typed");
  hands::Key("Return");
  EXPECT_TRUE(wait([&] { return CellNumber(own, RowOfCode(own, "000660"), stopCol) == -3.0; }))
      << "the typed stop-loss did not reach the row: "
      << own->GetCellValue(RowOfCode(own, "000660"), stopCol).ToStdString();
  RoadScreenshot("-stoploss");
  expectTotals("after the sale and the balance that followed it");

  // The user ticks the second holding's 자동매매 check: the host shows the stock's notice with
  // its stop-loss price and the trading log records it; a second click takes it off again.
  {
    const int row = RowOfCode(own, "000660");
    ASSERT_GE(row, 0);
    const std::wstring onNotice = L"SK하이닉스(000660) 자동 매매 *설정* (손절가 : ";
    const std::wstring offNotice = L"SK하이닉스(000660) 자동 매매 *취소(Cancel)* (손절가 : ";
    const int noticesBefore = PopupCount(road.Frame(), onNotice);
    hands::ClickCell(own, row, autoCol);
    EXPECT_TRUE(road.Until("the holding's automatic trading on", [&] {
      return own->GetTable()->GetValueAsBool(RowOfCode(own, "000660"), autoCol) &&
             PopupCount(road.Frame(), onNotice) > noticesBefore;
    })) << "no notice of the holding's automatic trading";
    RoadScreenshot("-autotrade");
    // The user picks another row's code cell first, so the second click on the check is a
    // click of its own rather than the end of a double click.
    const int codeCol = ColumnTitled(own, L"코드");
    const int other = RowOfCode(own, "005930");
    ASSERT_GE(other, 0);
    hands::ClickCell(own, other, codeCol);
    ASSERT_TRUE(road.Until("another row chosen",
                           [&] { return own->GetGridCursorRow() == RowOfCode(own, "005930"); }));
    hands::ClickCell(own, RowOfCode(own, "000660"), autoCol);
    EXPECT_TRUE(road.Until("the holding's automatic trading off", [&] {
      return !own->GetTable()->GetValueAsBool(RowOfCode(own, "000660"), autoCol) &&
             PopupCount(road.Frame(), offNotice) > 0;
    }));
    EXPECT_TRUE(wait([&] {
      return road.FilesEndingWith("_trading_log.csv").find(",25,종목.자동설정,") !=
             std::string::npos;
    })) << "the trading log has no line of the holding's switch";
  }

  // The holding's SMS, 재매수 and 청산매도 columns start hidden: the user right-clicks a column
  // header and chooses "숨겨진 열 보이기" in the header menu. The SMS and 재매수 checks: each tick
  // is told in the host's notice. The 청산매도 check asks first: "no" leaves the cell unticked,
  // "yes" ticks it; a second click clears it without a question.
  {
    ASSERT_GE(ColumnTitled(own, L"SMS"), 0);
    ASSERT_FALSE(own->IsColShown(ColumnTitled(own, L"SMS")));
    {
      hands::Responder user;
      user.ChooseInMenu(1);  // "숨겨진 열 보이기"
      const wxRect labels = own->GetGridColLabelWindow()->GetScreenRect();
      hands::Click(wxPoint(hands::CellPoint(own, 0, autoCol).x, labels.y + labels.height / 2), 3);
      EXPECT_TRUE(road.Until("the header menu chosen from", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    for (const wchar_t* title : {L"SMS", L"재매수", L"청산매도"})
      EXPECT_TRUE(road.Until("the hidden columns shown",
                             [&] { return own->IsColShown(ColumnTitled(own, title)); }))
          << wxString(title);
    RoadScreenshot("-columns-shown");
    const auto notified = [&](const std::wstring& text) {
      for (const std::wstring& shown : PopupTexts(road.Frame()))
        if (shown.find(text) != std::wstring::npos) return true;
      return false;
    };
    const auto ticked = [&](int col) {
      return own->GetTable()->GetValueAsBool(RowOfCode(own, "000660"), col);
    };
    // Another row's code cell first, so that each click on a check is a click of its own.
    const int codeCol = ColumnTitled(own, L"코드");
    const auto otherRowFirst = [&] {
      hands::ClickCell(own, RowOfCode(own, "005930"), codeCol);
      return road.Until("another row chosen",
                        [&] { return own->GetGridCursorRow() == RowOfCode(own, "005930"); });
    };
    struct Told {
      const wchar_t* column;
      const wchar_t* notice;
    };
    for (const Told& told : {Told{L"SMS", L"SK하이닉스(000660) SMS 송신 *설정* 되었습니다."},
                             Told{L"재매수", L"SK하이닉스(000660) 자동 재매수 *설정* 되었습니다."}}) {
      const int col = ColumnTitled(own, told.column);
      ASSERT_GE(col, 0) << wxString(told.column);
      ASSERT_TRUE(otherRowFirst());
      hands::ClickCell(own, RowOfCode(own, "000660"), col);
      EXPECT_TRUE(road.Until("the holding's check ticked and told",
                             [&] { return ticked(col) && notified(told.notice); }))
          << wxString(told.column);
    }
    RoadScreenshot("-sms-rebuy");
    const int closeCol = ColumnTitled(own, L"청산매도");
    ASSERT_GE(closeCol, 0);
    const size_t boxesBefore = road.Boxes().size();
    {
      ASSERT_TRUE(otherRowFirst());
      hands::Responder user;
      user.AnswerBox("QUESTION", "n", hands::kAlt);
      hands::ClickCell(own, RowOfCode(own, "000660"), closeCol);
      EXPECT_TRUE(road.Until("the close-out question refused", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
      EXPECT_TRUE(road.Until("the close-out cell unticked", [&] { return !ticked(closeCol); }));
    }
    const auto boxes = road.Boxes();
    ASSERT_GT(boxes.size(), boxesBefore);
    EXPECT_EQ(boxes[boxesBefore].text.rfind("종반(", 0), 0u) << boxes[boxesBefore].text;
    EXPECT_NE(boxes[boxesBefore].text.find("SK하이닉스(000660) 를 "), std::string::npos)
        << boxes[boxesBefore].text;
    {
      ASSERT_TRUE(otherRowFirst());
      hands::Responder user;
      user.AnswerBox("QUESTION", "Return");
      hands::ClickCell(own, RowOfCode(own, "000660"), closeCol);
      EXPECT_TRUE(road.Until("the close-out question accepted", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
      EXPECT_TRUE(road.Until("the close-out cell ticked", [&] { return ticked(closeCol); }));
    }
    RoadScreenshot("-close-out");
    const size_t boxesBeforeClear = road.Boxes().size();
    ASSERT_TRUE(otherRowFirst());
    hands::ClickCell(own, RowOfCode(own, "000660"), closeCol);
    EXPECT_TRUE(road.Until("the close-out cell cleared", [&] { return !ticked(closeCol); }));
    EXPECT_EQ(road.Boxes().size(), boxesBeforeClear) << "clearing the close-out asked";

    // The summary row's 청산매도 check asks about every holding: "no" leaves it and every row
    // unticked, "yes" ticks every row, and clearing it clears them all without a question.
    const auto everyCloseOut = [&](bool on) {
      for (int row = 0; row < own->GetNumberRows(); ++row)
        if (own->GetTable()->GetValueAsBool(row, closeCol) != on) return false;
      return own->GetNumberRows() > 0 && ownFooter->GetTable()->GetValueAsBool(0, closeCol) == on;
    };
    const auto answerSummary = [&](const char* key, unsigned modifiers, const char* what) {
      if (!otherRowFirst()) return false;
      hands::Responder user;
      user.AnswerBox("QUESTION", key, modifiers);
      hands::ClickCell(ownFooter, 0, closeCol);
      const bool done = road.Until(what, [&] { return user.Done(); });
      EXPECT_TRUE(done) << "steps not taken: " << testing::PrintToString(user.Pending());
      return done;
    };
    ASSERT_TRUE(answerSummary("n", hands::kAlt, "the all-stocks close-out question refused"));
    EXPECT_TRUE(road.Until("no holding set to close out", [&] { return everyCloseOut(false); }));
    ASSERT_TRUE(answerSummary("Return", 0, "the all-stocks close-out question accepted"));
    EXPECT_TRUE(road.Until("every holding set to close out", [&] { return everyCloseOut(true); }));
    RoadScreenshot("-summary-close-out");
    const size_t boxesBeforeSummaryClear = road.Boxes().size();
    ASSERT_TRUE(otherRowFirst());
    hands::ClickCell(ownFooter, 0, closeCol);
    EXPECT_TRUE(road.Until("no holding left to close out", [&] { return everyCloseOut(false); }));
    EXPECT_EQ(road.Boxes().size(), boxesBeforeSummaryClear) << "clearing the summary check asked";
  }

  // With the steps set per stock, the 간격 and 분할률/금액 cells open their menus on a right
  // click; the chosen interval and split amount reach the holding's row.
  {
    auto* perStock = orv::test::windows::FindById<wxCheckBox>(road.Frame(), 3454);  // 수익 간격 개별 설정
    ASSERT_NE(perStock, nullptr);
    if (!perStock->GetValue()) hands::ClickWindow(perStock);
    ASSERT_TRUE(road.Until("the steps set per stock", [&] { return perStock->GetValue(); }));
    const int intervalCol = ColumnTitled(own, L"간격");
    const int splitCol = ColumnTitled(own, L"분할률/금액");
    ASSERT_GE(intervalCol, 0);
    ASSERT_GE(splitCol, 0);
    {
      hands::Responder user;
      user.ChooseInMenu(8);  // "5% 간격"
      hands::ClickCell(own, RowOfCode(own, "000660"), intervalCol, -1, 3);
      EXPECT_TRUE(road.Until("the interval menu chosen from", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_TRUE(wait([&] { return CellNumber(own, RowOfCode(own, "000660"), intervalCol) == 5.0; }))
        << own->GetCellValue(RowOfCode(own, "000660"), intervalCol).ToStdString();
    RoadScreenshot("-interval-menu");
    {
      hands::Responder user;
      user.ChooseInMenu(12);  // "100만원씩 분할매도"
      // On the cell's text at its left: its in-cell buttons take the right part of the cell.
      hands::ClickCell(own, RowOfCode(own, "000660"), splitCol, own->GetColSize(splitCol) - 12, 3);
      EXPECT_TRUE(road.Until("the split-amount menu chosen from", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_TRUE(
        wait([&] { return CellNumber(own, RowOfCode(own, "000660"), splitCol) == 1000000.0; }))
        << own->GetCellValue(RowOfCode(own, "000660"), splitCol).ToStdString();
  }

  // The summary row under the holdings (the footer's first row) switches automatic trading for
  // every holding: the user ticks its 자동매매 check, answers the question with yes, and every
  // priced holding row is ticked with the view's 전종목 감시 switch; a second click takes them
  // all off again without a question.
  {
    auto* allSwitch = orv::test::windows::FindById<wxCheckBox>(road.Frame(), 3453);  // 전종목 감시 ON
    ASSERT_NE(allSwitch, nullptr);
    ASSERT_FALSE(allSwitch->GetValue());
    const auto everyRow = [&](bool on) {
      for (int row = 0; row < own->GetNumberRows(); ++row)
        if (own->GetTable()->GetValueAsBool(row, autoCol) != on) return false;
      return own->GetNumberRows() > 0;
    };
    {
      hands::Responder user;
      user.AnswerBox("QUESTION", "Return");
      hands::ClickCell(ownFooter, 0, autoCol);
      EXPECT_TRUE(road.Until("the all-stocks question answered", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_TRUE(road.Until("every holding under automatic trading", [&] {
      return allSwitch->GetValue() && everyRow(true) &&
             ownFooter->GetTable()->GetValueAsBool(0, autoCol);
    }));
    RoadScreenshot("-summary-auto");
    // Another cell first, so the second click is not taken as the end of a double click.
    const int codeCol = ColumnTitled(own, L"코드");
    hands::ClickCell(own, RowOfCode(own, "005930"), codeCol);
    ASSERT_TRUE(road.Until("another row chosen",
                           [&] { return own->GetGridCursorRow() == RowOfCode(own, "005930"); }));
    hands::ClickCell(ownFooter, 0, autoCol);
    EXPECT_TRUE(road.Until("every holding out of automatic trading", [&] {
      return !allSwitch->GetValue() && everyRow(false) &&
             !ownFooter->GetTable()->GetValueAsBool(0, autoCol);
    }));
  }

  // The user closes the program and answers yes: command 21 stops the workers, the modules are
  // destroyed and the library unloaded, without a crash.
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
  EXPECT_EQ(road.App().RunSettings().nAppRunning, 0);
  // No worker is left to reach the sandbox once the plug-in is gone.
  const size_t after = road.Market().Broker().Http().Requests().size();
  orv::test::PumpEvents(1500);
  EXPECT_EQ(road.Market().Broker().Http().Requests().size(), after);

  // No key, secret or token is left in clear in any file of the run: not in the catalogue
  // (the staged one held the key and secret in clear; the first start sealed them), its
  // write-ahead log, the plug-in's database, the settings or the logs.
  const std::string everything = road.FilesEndingWith("");
  ASSERT_FALSE(everything.empty());
  for (const char* secret : {SandboxAccount::kAppKey, SandboxAccount::kAppSecret,
                             SandboxAccount::kAccessToken, SandboxAccount::kUserToken}) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " is on disk in clear";
  }
  if (testing::Test::HasFailure()) road.KeepFolders();
}

// Right-clicks the column header of `col` and chooses entry `index` of the header menu.
void ChooseInHeaderMenu(RoadHost& road, wxGrid* grid, int col, int index) {
  hands::Responder user;
  user.ChooseInMenu(index);
  const wxPoint cell = hands::CellPoint(grid, 0, col);
  const wxRect labels = hands::ScreenRect(grid->GetGridColLabelWindow());
  hands::Click(wxPoint(cell.x, labels.y + labels.height / 2), 3);
  EXPECT_TRUE(road.Until("the header menu chosen from", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());
}

// The holdings grid's 청산매도 column starts hidden: the user shows it from the header menu
// ("숨겨진 열 보이기"), ticks the summary row's 청산매도 check and answers its question with yes:
// every holding is ticked. The switch is kept with the trading options: after the program is
// closed and started again, the holdings read anew show it ticked, the summary row too.
TEST(MainRoad, TheAllStocksCloseOutSwitchHoldsAcrossARestart) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  wxGrid* own = nullptr;
  wxGrid* ownFooter = nullptr;
  int closeCol = -1;
  // The holdings as the user sees them, the hidden columns shown from the header menu.
  const auto showHoldings = [&](const char* step) {
    wxNotebook* tabs = TradingTabs(road.Frame());
    ASSERT_NE(tabs, nullptr);
    own = TabGrid(tabs, 1, false);
    ownFooter = TabGrid(tabs, 1, true);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(ownFooter, nullptr);
    ASSERT_TRUE(road.Until("the holdings shown", [&] {
      return own->GetNumberRows() >= 1 && ownFooter->GetNumberRows() >= 1;
    }, std::chrono::seconds(60)));
    closeCol = ColumnTitled(own, L"청산매도");
    ASSERT_GE(closeCol, 0);
    ASSERT_EQ(own->GetColSize(closeCol), 0) << "the column starts hidden";
    ChooseInHeaderMenu(road, own, ColumnTitled(own, L"현재가"), 1);  // "숨겨진 열 보이기"
    ASSERT_TRUE(road.Until("the close-out column shown", [&] {
      return own->GetColSize(closeCol) > 0 && ownFooter->GetColSize(closeCol) > 0;
    }));
    RoadScreenshot(step);
  };
  const auto everyRowTicked = [&] {
    for (int row = 0; row < own->GetNumberRows(); ++row)
      if (!own->GetTable()->GetValueAsBool(row, closeCol)) return false;
    return own->GetNumberRows() > 0 && ownFooter->GetTable()->GetValueAsBool(0, closeCol);
  };
  ASSERT_NO_FATAL_FAILURE(showHoldings("-closeout-columns"));

  // Automatic trading off for every holding first (on, then off again): nothing is sold here
  // whatever the time of day.
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickCell(ownFooter, 0, autoCol);
    ASSERT_TRUE(road.Until("the all-stocks question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  ASSERT_TRUE(road.Until("the summary row's automatic trading on",
                         [&] { return ownFooter->GetTable()->GetValueAsBool(0, autoCol); }));
  hands::ClickCell(own, 0, ColumnTitled(own, L"코드"));
  ASSERT_TRUE(road.Until("another row chosen", [&] { return own->GetGridCursorRow() == 0; }));
  hands::ClickCell(ownFooter, 0, autoCol);
  ASSERT_TRUE(road.Until("the summary row's automatic trading off",
                         [&] { return !ownFooter->GetTable()->GetValueAsBool(0, autoCol); }));

  {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickCell(ownFooter, 0, closeCol);
    ASSERT_TRUE(road.Until("the close-out question answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
  }
  EXPECT_TRUE(road.Until("every holding ticked for the close-out", everyRowTicked));
  // The user scrolls to the column to look at it.
  hands::MoveTo(hands::CellPoint(own, 0, closeCol));
  RoadScreenshot("-closeout-set");

  ASSERT_TRUE(road.CloseWithYes(kStepBound));
  ASSERT_TRUE(road.Restart(&error)) << error;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  ASSERT_NO_FATAL_FAILURE(showHoldings("-closeout-restarted-columns"));
  EXPECT_TRUE(road.Until("the holdings read again ticked for the close-out", everyRowTicked));
  hands::MoveTo(hands::CellPoint(own, 0, closeCol));
  RoadScreenshot("-closeout-restarted");
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// The user ticks "신규 스탑로스 ◎ " (new-buy auto-sell) on the view's toolbar, opening its hidden
// part with "»", and answers the question with yes. A stock that then enters the balance (bought
// elsewhere) starts under automatic trading at the next balance read; the holdings held before
// stay only watched.
TEST(MainRoad, AStockEnteringTheBalanceAfterTheNewBuyCheckStartsTraded) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 035720 41250\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  wxGrid* own = TabGrid(TradingTabs(road.Frame()), 1, false);
  ASSERT_NE(own, nullptr);
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  auto ticked = [&](const char* code) {
    const int row = RowOfCode(own, code);
    return row >= 0 && own->GetTable()->GetValueAsBool(row, autoCol);
  };
  ASSERT_TRUE(road.Until("the three holdings", [&] { return own->GetNumberRows() == 3; }));

  auto* check = orv::test::windows::FindById<wxCheckBox>(road.Frame(), 2239);
  ASSERT_NE(check, nullptr);
  if (!hands::Reachable(check)) {
    wxWindow* more = nullptr;
    for (wxWindow* child : check->GetParent()->GetChildren())
      if (child->GetLabel() == wxString(L"»")) more = child;
    ASSERT_NE(more, nullptr) << "no » on the toolbar";
    hands::ClickWindow(more);
  }
  ASSERT_TRUE(road.Until("the new-buy check on screen", [&] { return hands::Reachable(check); }));
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(check);
    ASSERT_TRUE(road.Until("the new-buy question answered", [&] { return answer.Done(); }));
  }
  EXPECT_TRUE(road.Until("the new-buy check ticked", [&] { return check->GetValue(); }));

  // 5 shares of 카카오 enter the balance.
  DbBrokerPeer& broker = road.Market().Broker();
  std::vector<orv::test::DbHoldingRow> rows = broker.DomesticHoldings();
  orv::test::DbHoldingRow bought;
  bought.code = "A035720";
  bought.name = "카카오";
  bought.balanceQty = bought.ableQty = 5;
  bought.avgPrice = 41000;
  rows.push_back(bought);
  broker.SetDomesticBalance({}, rows);
  ASSERT_TRUE(road.Until("the bought stock's row under automatic trading",
                         [&] { return ticked("035720"); }, std::chrono::seconds(70)));
  RoadScreenshot("-new-buy-traded");
  for (const char* held : {"005930", "000660", "035420"}) EXPECT_FALSE(ticked(held)) << held;
  EXPECT_TRUE(road.CloseWithYes(kStepBound));
}

// An application whose row asks for the log-in at start opens the log-in dialog over the main
// window before the user clicks anything; signing in there logs the trading module in.
TEST(MainRoad, TheLogInDialogOpensAtStartWhenTheApplicationAsksForIt) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  {
    sqlite3* db = nullptr;
    const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
    ASSERT_EQ(sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, "UPDATE APP_LIST SET show_login_dlg=1;", nullptr, nullptr,
                                &message);
    const std::string why = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
  }
  ASSERT_TRUE(road.StartHost(&error)) << error;
  CHostUserServices& services = road.Frame()->UserServices();
  ASSERT_TRUE(road.Until("the log-in dialog at start", [&] {
    CLoginDlg* dlg = services.GetLoginDlg();
    return dlg != nullptr && dlg->IsDialogShown() && hands::Reachable(dlg->GetDlgItem(CLoginDlg::IDC_ID));
  }));
  EXPECT_FALSE(services.IsLoggedIn());
  RoadScreenshot("-login-at-start");
  // The user signs in in that dialog (LogIn finds it open and clicks nothing else first).
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  EXPECT_TRUE(road.Until("the trading module logged in at the broker",
                         [&] { return !road.BrokerRequests(DbBrokerPeer::kTokenPath).empty(); }));
  ASSERT_TRUE(road.CloseWithYes(kStepBound));
}

}  // namespace

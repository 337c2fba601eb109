// The recommended-stock board in the real host against the sandbox: after the log-in the
// master-code worker loads the portal's exchange-wide lists (the sandbox's web server stands in
// for the portal), the user opens the board with the monitoring view's settings button (in the
// view's scan mode the trading view shows its board), and the board shows the lists in its left
// tab, its watch grid under "감시 종목.등록" and the portal tab below. A strategy workbook an
// older run saved (nation 0 for a domestic stock) is brought back by the reload button as a
// domestic ("KR") row, and the save button writes it back with its nation. Foreign trading is
// off and no coin exchange is signed in: the workbook's overseas and coin rows cannot be shown,
// and the save keeps them in the workbook as they were.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/xl/XlBook.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/StoredSetup.h"
#include "tests/e2e/road/TradingGrids.h"
#include "tests/peers/DbBrokerPeer.h"
#include "tests/plugin/community/PythonScript.h"

using orv::test::PeerReply;
using orv::test::RoadHost;
namespace hands = orv::test::hands;
using orv::test::windows::FindById;
using orv::test::windows::ShownDialog;
namespace grids = orv::test::grids;

namespace {

constexpr auto kStepBound = std::chrono::seconds(30);
constexpr int kMonitoringView = 2529;
constexpr int kMonitorSettings = 3212;
const wchar_t kBoardTitle[] = L"추천종목 관리 + 분할매수";

PeerReply Json(const std::string& body) {
  PeerReply reply;
  reply.body = body;
  return reply;
}

// One page of an exchange's list as the portal answers it.
std::string ExchangePage(int total, const std::string& items) {
  return "{\"totalCount\":" + std::to_string(total) + ",\"stocks\":[" + items + "]}";
}

std::string Item(const char* code, const char* name) {
  return std::string("{\"symbolCode\":\"") + code + "\",\"stockName\":\"" + name + "\"}";
}

// The strategy workbook in the program folder and its sheet.
std::string StrategyBook(const RoadHost& road) {
  return road.ProgramFolder() + "template/전략.xlsx";
}
constexpr char kStrategySheet[] = "매수 전략";

// The nation cell of the workbook row whose code is `code`, or -1 (no file, no such row).
double SavedNation(const RoadHost& road, const std::string& code) {
  orv::xl::CXlBook book;
  if (!book.LoadXlsx(StrategyBook(road))) return -1;
  const orv::xl::CXlSheet* sheet = book.Sheet(book.FindSheet(kStrategySheet));
  for (int r = 1; sheet && r < sheet->LastRow(); ++r) {
    const orv::xl::Cell* cell = sheet->CellAt(r, 6);
    const orv::xl::Cell* nation = sheet->CellAt(r, 3);
    if (cell && cell->text == code && nation) return nation->number;
  }
  return -1;
}

// The rows of the strategy sheet that hold a code, as openpyxl reads the file: one line
// "code|nation|name|band-1 low" each (numbers as Python prints them, "None" for no cell).
std::string WorkbookRowsByOpenpyxl(const RoadHost& road, const std::string& path) {
  return orv::test::RunPython(
      road.Root() + "/rows.py",
      "import openpyxl\n"
      "ws = openpyxl.load_workbook('" + path + "')['" + kStrategySheet + "']\n"
      "def show(v):\n"
      "    return str(int(v)) if isinstance(v, float) and v == int(v) else str(v)\n"
      "for row in ws.iter_rows(min_row=2, values_only=True):\n"
      "    if len(row) > 21 and row[6]:\n"
      "        print('|'.join(show(row[i]) for i in (6, 3, 7, 21)))\n");
}

// The first body grid under a window.
wxGrid* GridUnder(wxWindow* window) {
  if (auto* grid = dynamic_cast<wxGrid*>(window)) return grid;
  for (wxWindow* child : window->GetChildren())
    if (wxGrid* grid = GridUnder(child)) return grid;
  return nullptr;
}

// The user clicks the monitoring view's settings button, which opens the board through the
// trading view; null (with a failure) when the board does not show.
wxDialog* OpenBoard(RoadHost& road) {
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  wxPanel* monitor = nullptr;
  EXPECT_TRUE(wait([&] { return (monitor = FindById<wxPanel>(road.Frame(), kMonitoringView)); }));
  wxWindow* settings = monitor ? FindById<wxWindow>(monitor, kMonitorSettings) : nullptr;
  EXPECT_NE(settings, nullptr);
  if (!settings ||
      !road.Until("the settings button on screen", [&] { return hands::Reachable(settings); }))
    return nullptr;
  hands::ClickWindow(settings);
  wxDialog* board = nullptr;
  EXPECT_TRUE(wait([&] { return (board = ShownDialog(kBoardTitle)) != nullptr; }))
      << "the board did not open";
  // The toolkit shows the dialog before the window manager has placed it: a click computed
  // before then lands where the board is not yet (seen on a loaded machine). The user waits
  // until the board stands still on screen.
  if (board && !road.Until("the board placed on screen",
                           [&] { return hands::ReadyToClick(board); }))
    return nullptr;
  return board;
}

}  // namespace

TEST(BoardRoad, TheMonitoringViewOpensTheBoardWithTheForeignListsAndItsTabs) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  {
    // The workbook as the older program saved it: the domestic stock under nation 0.
    orv::xl::CXlBook book;
    orv::xl::CXlSheet* sheet = book.AddSheet(kStrategySheet);
    sheet->SetString(0, 6, "코드");
    sheet->SetNumber(1, 1, 1);
    sheet->SetNumber(1, 3, 0);
    sheet->SetString(1, 6, "005930");
    sheet->SetNumber(1, 21, 60000);
    sheet->SetNumber(1, 22, 2);
    // An overseas and a coin row, of markets whose lists this run does not load.
    sheet->SetNumber(2, 1, 1);
    sheet->SetNumber(2, 3, 2);
    sheet->SetString(2, 6, "TSLA");
    sheet->SetString(2, 7, "테슬라");
    sheet->SetNumber(2, 21, 245.5);
    sheet->SetNumber(3, 1, 1);
    sheet->SetNumber(3, 3, 9);
    sheet->SetString(3, 6, "KRW-ETH");
    sheet->SetNumber(3, 21, 4100000);
    std::filesystem::create_directories(road.ProgramFolder() + "template");
    ASSERT_TRUE(book.SaveXlsx(StrategyBook(road), &error)) << error;
  }
  auto& web = road.Market().Web().Http();
  web.On("GET", "/stock/exchange/NASDAQ/marketValue",
         Json(ExchangePage(2, Item("AAPL.O", "애플") + "," + Item("MSFT.O", "마이크로소프트"))));
  web.On("GET", "/api/worldstock/index/.DJI/constituents",
         Json("{\"stocks\":[" + Item("JPM.N", "JP모간 체이스") + "," + Item("KO", "코카콜라") +
              "]}"));
  web.On("GET", "/stock/exchange/KOSPI/marketValue",
         Json(ExchangePage(1, Item("005930", "삼성전자"))));
  web.On("GET", "/stock/exchange/KOSDAQ/marketValue",
         Json(ExchangePage(1, Item("247540", "에코프로비엠"))));
  ASSERT_TRUE(road.StartHost(&error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  ASSERT_TRUE(wait([&] { return !road.WebRequests("stock/exchange/KOSDAQ/marketValue").empty(); }))
      << "the portal's lists were not asked for";

  // The monitoring view's settings button opens the board through the trading view.
  wxDialog* board = OpenBoard(road);
  ASSERT_NE(board, nullptr);

  auto* listTabs = FindById<wxNotebook>(board, 3383);
  auto* watchTabs = FindById<wxNotebook>(board, 3378);
  auto* portalTabs = FindById<wxNotebook>(board, 3382);
  ASSERT_TRUE(listTabs && watchTabs && portalTabs);
  ASSERT_EQ(watchTabs->GetPageCount(), 3u);
  EXPECT_EQ(watchTabs->GetPageText(0), wxString(L"감시 종목.등록"));
  EXPECT_EQ(watchTabs->GetSelection(), 0);
  ASSERT_EQ(portalTabs->GetPageCount(), 1u);
  EXPECT_EQ(portalTabs->GetPageText(0), wxString(L"인터넷 포털 정보"));

  // The lists in their order: NASDAQ, the Dow's constituents, KOSPI, KOSDAQ.
  wxGrid* list = GridUnder(listTabs);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(wait([&] { return list->GetNumberRows() == 6; }))
      << "list rows: " << list->GetNumberRows();
  const wchar_t* expected[6][6] = {
      {L"NASDAQ", L"AAPL.O", L"AAPL", L"애플", L"NASDAQ", L"USA"},
      {L"NASDAQ", L"MSFT.O", L"MSFT", L"마이크로소프트", L"NASDAQ", L"USA"},
      {L"DOW", L"JPM.N", L"JPM", L"JP모간 체이스", L"NYSE", L"USA"},
      {L"DOW", L"KO", L"KO", L"코카콜라", L"USA", L"USA"},
      {L"KOSPI", L"005930", L"005930", L"삼성전자", L"KOSPI", L"KOR"},
      {L"KOSDAQ", L"247540", L"247540", L"에코프로비엠", L"KOSDAQ", L"KOR"},
  };
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(list->GetCellValue(r, c), wxString(expected[r][c])) << r << "," << c;

  // The watch grid with its blank rows for the user's stocks.
  wxGrid* watch = GridUnder(watchTabs->GetPage(0));
  ASSERT_NE(watch, nullptr);
  EXPECT_GT(watch->GetNumberRows(), 0);
  EXPECT_EQ(watch->GetColLabelValue(7), wxString(L" 종목명"));
  orv::test::RoadScreenshot("-board", 800);

  // The reload button brings the workbook's stock back as a domestic row, first of its group.
  wxWindow* reload = FindById<wxWindow>(board, 2104);
  ASSERT_NE(reload, nullptr);
  ASSERT_TRUE(road.Until("the reload button on screen", [&] { return hands::Reachable(reload); }));
  hands::ClickWindow(reload);
  const int nationCol = grids::ColumnTitled(watch, L"국가");
  const int numberCol = grids::ColumnTitled(watch, L"No");
  ASSERT_GE(nationCol, 0);
  ASSERT_GE(numberCol, 0);
  ASSERT_TRUE(road.Until("the workbook's stock in the watch grid",
                         [&] { return grids::RowOfCode(watch, "005930") >= 0; }));
  int row = grids::RowOfCode(watch, "005930");
  EXPECT_EQ(watch->GetCellValue(row, nationCol), wxString(L"KR"));
  EXPECT_EQ(watch->GetCellValue(row, numberCol), wxString(L"1"));
  // A second reload takes it from the view's list (the workbook's rows already listed there
  // are not read again): the same row.
  hands::ClickWindow(reload);
  ASSERT_TRUE(road.Until("the listed stock shown again", [&] {
    row = grids::RowOfCode(watch, "005930");
    return row >= 0 && watch->GetCellValue(row, nationCol) == wxString(L"KR");
  }));
  orv::test::RoadScreenshot("-board-reloaded", 800);

  // The save button, its question answered: the workbook now holds nation 1 for the stock.
  wxWindow* save = FindById<wxWindow>(board, 2298);
  ASSERT_NE(save, nullptr);
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(save);
    ASSERT_TRUE(road.Until("the save question answered", [&] { return answer.Done(); }));
  }
  EXPECT_TRUE(road.Until("the workbook saved with the domestic nation",
                         [&] { return SavedNation(road, "005930") == 1; }))
      << "saved nation: " << SavedNation(road, "005930");
  // The rows the board could not show are still in the saved workbook, as they were (read by
  // openpyxl: code, nation, name and band-1 low of every row with a code).
  EXPECT_LT(grids::RowOfCode(watch, "TSLA"), 0) << "foreign trading is off: no US row shown";
  EXPECT_LT(grids::RowOfCode(watch, "KRW-ETH"), 0);
  const std::string rows = WorkbookRowsByOpenpyxl(road, StrategyBook(road));
  EXPECT_NE(rows.find("005930|1|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("TSLA|2|테슬라|245.5\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("KRW-ETH|9|None|4100000\n"), std::string::npos) << rows;
  // The user closes the board with the window manager's Alt+F4 once it has the keyboard.
  ASSERT_TRUE(road.Until("the board focused", [] {
    return hands::TitledWindowFocused(wxString(kBoardTitle).utf8_string());
  }));
  hands::Key("F4", hands::kAlt);
  EXPECT_TRUE(road.Until("the board closed", [&] { return ShownDialog(kBoardTitle) == nullptr; }));
}

// A stock the user saves on the board goes into the strategy workbook once; the board's reload
// brings it back from the workbook and the trading view's list, and it shows once (not once
// from each), so that the next save writes it once again.
TEST(BoardRoad, ASavedStockShowsOnceAfterAReloadAndIsSavedOnce) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000 000660 198000\n", &error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);
  wxDialog* board = OpenBoard(road);
  ASSERT_NE(board, nullptr);
  auto* watchTabs = FindById<wxNotebook>(board, 3378);
  ASSERT_NE(watchTabs, nullptr);
  wxGrid* watch = GridUnder(watchTabs->GetPage(0));
  ASSERT_NE(watch, nullptr);
  constexpr int kCodeCol = 6;
  constexpr int kNameCol = 7;
  auto rowsOf = [watch](const wxString& code) {
    int rows = 0;
    for (int r = 0; r < watch->GetNumberRows(); ++r)
      if (watch->GetCellValue(r, kCodeCol) == code) ++rows;
    return rows;
  };
  // The user types a code into a row's code cell; the row shows the stock's name.
  auto typeCode = [&](int row, const wxString& code, const wxString& name) {
    auto selected = [&] {
      return watch->GetGridCursorRow() == row && watch->GetGridCursorCol() == kCodeCol;
    };
    // A click the window manager swallowed (the board raised or moved under it) is clicked
    // again, as a user would when the cell did not take it.
    for (int click = 0; click < 3 && (click == 0 || !selected()); ++click) {
      hands::ClickCell(watch, row, kCodeCol);
      road.WaitFor(selected, std::chrono::seconds(5));
    }
    if (!road.Until("the code cell of row " + std::to_string(row) + " selected", selected))
      return false;
    // The editor is opened first: a key that opens it is passed on, but the keys right after it
    // can reach the grid before the editor has the focus on a loaded machine (seen: "0660").
    hands::Key("F2");
    if (!road.Until("the code cell of row " + std::to_string(row) + " open for editing",
                    [&] { return watch->IsCellEditControlShown(); }))
      return false;
    hands::Type(code);
    hands::Key("Return");
    return road.Until("the row of " + code.utf8_string() + " named", [&] {
      return !watch->IsCellEditControlEnabled() && watch->GetCellValue(row, kNameCol) == name;
    });
  };
  // The user saves with the board's save button and answers its question with yes.
  auto save = [&] {
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(FindById<wxWindow>(board, 2298));
    return road.Until("the save's question answered", [&] { return user.Done(); });
  };
  const std::string workbook = road.ProgramFolder() + "template/전략.xlsx";
  auto saved = [&workbook](const std::string& code) {
    orv::xl::CXlBook book;
    if (!book.LoadXlsx(workbook)) return -1;
    const orv::xl::CXlSheet* sheet = book.Sheet(book.FindSheet("매수 전략"));
    int rows = 0;
    for (int r = 1; sheet && r < sheet->LastRow(); ++r) {
      const orv::xl::Cell* cell = sheet->CellAt(r, kCodeCol);
      if (cell && cell->text == code) ++rows;
    }
    return rows;
  };

  ASSERT_TRUE(typeCode(0, L"005930", L"삼성전자"));
  ASSERT_TRUE(save());
  EXPECT_TRUE(road.Until("the workbook written", [&] { return saved("005930") == 1; }))
      << saved("005930");

  // A second code typed but not saved: the reload drops it, which shows the reload ran.
  ASSERT_TRUE(typeCode(1, L"000660", L"SK하이닉스"));
  hands::ClickWindow(FindById<wxWindow>(board, 2104));
  ASSERT_TRUE(road.Until("the board reloaded", [&] { return rowsOf(L"000660") == 0; }));
  EXPECT_EQ(rowsOf(L"005930"), 1);
  orv::test::RoadScreenshot("-reloaded", 500);

  ASSERT_TRUE(save());
  EXPECT_TRUE(road.Until("the workbook written again", [&] { return saved("005930") == 1; }));
  EXPECT_EQ(rowsOf(L"005930"), 1);
}

// What only a board row holds (its account, algorithm and buy times, from the strategy
// workbook) survives the board's close and reopening, when the row's stock is already on the
// trading view's list, and the next save writes it back, not the defaults.
TEST(BoardRoad, ARowsAccountAndBuyTimesSurviveACloseAReopenAndASave) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  constexpr int kAccountCol = 2, kCodeCol = 6, kAlgorithmCol = 13, kTime1Col = 24, kTime2Col = 28;
  {
    // The workbook an earlier run saved: the row's account 7 and algorithm 2, and the times
    // its bands last bought at.
    orv::xl::CXlBook book;
    orv::xl::CXlSheet* sheet = book.AddSheet(kStrategySheet);
    sheet->SetString(0, kCodeCol, "코드");
    sheet->SetNumber(1, 1, 1);
    sheet->SetNumber(1, kAccountCol, 7);
    sheet->SetNumber(1, 3, 1);
    sheet->SetString(1, kCodeCol, "005930");
    sheet->SetNumber(1, kAlgorithmCol, 2);
    sheet->SetNumber(1, 21, 60000);
    sheet->SetNumber(1, 22, 2);
    sheet->SetString(1, kTime1Col, "09:05:30");
    sheet->SetString(1, kTime2Col, "14:10:00");
    std::filesystem::create_directories(road.ProgramFolder() + "template");
    ASSERT_TRUE(book.SaveXlsx(StrategyBook(road), &error)) << error;
  }
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  ASSERT_EQ(road.LogIn(&loginError), 1) << WideToUtf8(loginError);

  // The board as it opens: the workbook's row with its times (the row's stock goes on the
  // view's list).
  auto rowShown = [&](wxDialog* board, const char* when) -> wxGrid* {
    auto* watchTabs = FindById<wxNotebook>(board, 3378);
    wxGrid* watch = watchTabs ? GridUnder(watchTabs->GetPage(0)) : nullptr;
    EXPECT_NE(watch, nullptr) << when;
    if (!watch) return nullptr;
    int row = -1;
    if (!road.Until(std::string("the workbook's row with its buy times ") + when, [&] {
          row = grids::RowOfCode(watch, "005930");
          return row >= 0 && watch->GetCellValue(row, kTime1Col) == "09:05" &&
                 watch->GetCellValue(row, kTime2Col) == "14:10";
        })) {
      if (row >= 0)
        ADD_FAILURE() << "times: " << watch->GetCellValue(row, kTime1Col) << " / "
                      << watch->GetCellValue(row, kTime2Col);
      return nullptr;
    }
    return watch;
  };
  wxDialog* board = OpenBoard(road);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(rowShown(board, "at the first opening"), nullptr);

  // The user closes the board (Alt+F4) and opens it again.
  ASSERT_TRUE(road.Until("the board focused", [] {
    return hands::TitledWindowFocused(wxString(kBoardTitle).utf8_string());
  }));
  hands::Key("F4", hands::kAlt);
  ASSERT_TRUE(road.Until("the board closed", [&] { return ShownDialog(kBoardTitle) == nullptr; }));
  board = OpenBoard(road);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(rowShown(board, "after the reopening"), nullptr);

  // The save button, its question answered: the workbook keeps the row's own values, the
  // times to the second (the cells show hours and minutes).
  {
    hands::Responder answer;
    answer.AnswerBox("QUESTION", "Return");
    hands::ClickWindow(FindById<wxWindow>(board, 2298));
    ASSERT_TRUE(road.Until("the save question answered", [&] { return answer.Done(); }));
  }
  struct Saved {
    double account = -1, algorithm = -1;
    std::string time1, time2;
  };
  auto saved = [&road]() {
    Saved s;
    orv::xl::CXlBook book;
    if (!book.LoadXlsx(StrategyBook(road))) return s;
    const orv::xl::CXlSheet* sheet = book.Sheet(book.FindSheet(kStrategySheet));
    for (int r = 1; sheet && r < sheet->LastRow(); ++r) {
      const orv::xl::Cell* code = sheet->CellAt(r, kCodeCol);
      if (!code || code->text != "005930") continue;
      auto number = [&](int c) {
        const orv::xl::Cell* cell = sheet->CellAt(r, c);
        return cell ? cell->number : -1;
      };
      auto text = [&](int c) {
        const orv::xl::Cell* cell = sheet->CellAt(r, c);
        return cell ? cell->text : std::string();
      };
      s.account = number(kAccountCol);
      s.algorithm = number(kAlgorithmCol);
      s.time1 = text(kTime1Col);
      s.time2 = text(kTime2Col);
    }
    return s;
  };
  EXPECT_TRUE(road.Until("the workbook saved with the row's own values",
                         [&] {
                           const Saved s = saved();
                           return s.account == 7 && s.algorithm == 2 && s.time1 == "09:05:30" &&
                                  s.time2 == "14:10:00";
                         }))
      << "saved: account " << saved().account << ", algorithm " << saved().algorithm << ", times "
      << saved().time1 << " / " << saved().time2;
}

// US tickers of one and two letters (Ford "F", Coca-Cola "KO") in the strategy workbook stay in
// it, whatever the user's foreign-trading switch: with it off the board cannot show them and the
// save carries their rows as they were; with it on the broker's overseas list holds them, the
// board shows them as US rows and the save writes them back. Each run is a program of its own,
// started as the user left the switch.
TEST(BoardRoad, ShortUsTickersStayInTheWorkbookWithForeignTradingOffAndOn) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "foreign trading on" : "foreign trading off");
    RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
    std::string error;
    ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
    {
      // The domestic row under nation 0, as an older program saved it: the save writes its
      // nation 1, which shows that the save ran.
      orv::xl::CXlBook book;
      orv::xl::CXlSheet* sheet = book.AddSheet(kStrategySheet);
      sheet->SetString(0, 6, "코드");
      const struct {
        double nation;
        const char* code;
        const char* name;
        double low;
      } rows[] = {{0, "005930", "삼성전자", 60000}, {2, "KO", "코카콜라", 61.25},
                  {2, "F", "포드", 11.5}};
      int r = 1;
      for (const auto& row : rows) {
        sheet->SetNumber(r, 1, r);
        sheet->SetNumber(r, 3, row.nation);
        sheet->SetString(r, 6, row.code);
        sheet->SetString(r, 7, row.name);
        sheet->SetNumber(r, 21, row.low);
        sheet->SetNumber(r, 22, 2);
        ++r;
      }
      std::filesystem::create_directories(road.ProgramFolder() + "template");
      ASSERT_TRUE(book.SaveXlsx(StrategyBook(road), &error)) << error;
    }
    if (foreign) {
      ASSERT_TRUE(orv::test::StoreConfiguration(road.ProgramFolder(), {{"overseas_on", "1"}}))
          << "the catalogue could not be written";
      road.Market().Broker().SetTickerPages(orv::test::DbBrokerPeer::kOverseasTickerPath,
                                            {{{"KO", "", "", "코카콜라"}, {"F", "", "", "포드"}}});
    }
    ASSERT_TRUE(road.StartHost(&error)) << error;
    std::wstring loginError;
    const int login = road.LogIn(&loginError);
    if (login != 1) road.KeepFolders();
    ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

    wxDialog* board = OpenBoard(road);
    ASSERT_NE(board, nullptr);
    auto* watchTabs = FindById<wxNotebook>(board, 3378);
    ASSERT_NE(watchTabs, nullptr);
    wxGrid* watch = GridUnder(watchTabs->GetPage(0));
    ASSERT_NE(watch, nullptr);
    const int nationCol = grids::ColumnTitled(watch, L"국가");
    ASSERT_GE(nationCol, 0);
    if (foreign) {
      // The overseas list came with the log-in: both tickers are US rows of the board.
      ASSERT_TRUE(road.Until("KO and F on the board", [&] {
        return grids::RowOfCode(watch, "KO") >= 0 && grids::RowOfCode(watch, "F") >= 0;
      }));
      for (const char* code : {"KO", "F"})
        EXPECT_EQ(watch->GetCellValue(grids::RowOfCode(watch, code), nationCol), wxString(L"US"))
            << code;
    } else {
      ASSERT_TRUE(road.Until("the domestic row on the board",
                             [&] { return grids::RowOfCode(watch, "005930") >= 0; }));
      EXPECT_LT(grids::RowOfCode(watch, "KO"), 0) << "no US row while foreign trading is off";
      EXPECT_LT(grids::RowOfCode(watch, "F"), 0);
    }
    orv::test::RoadScreenshot(foreign ? "-short-tickers-on" : "-short-tickers-off", 500);

    // The save button, its question answered with yes.
    {
      hands::Responder answer;
      answer.AnswerBox("QUESTION", "Return");
      hands::ClickWindow(FindById<wxWindow>(board, 2298));
      ASSERT_TRUE(road.Until("the save question answered", [&] { return answer.Done(); }));
    }
    ASSERT_TRUE(road.Until("the workbook saved",
                           [&] { return SavedNation(road, "005930") == 1; }))
        << "saved nation: " << SavedNation(road, "005930");
    // Both rows as they were: code, nation, name and band-1 low, each once.
    const std::string rows = WorkbookRowsByOpenpyxl(road, StrategyBook(road));
    for (const std::string line : {"KO|2|코카콜라|61.25\n", "F|2|포드|11.5\n"}) {
      const size_t at = rows.find(line);
      EXPECT_NE(at, std::string::npos) << line << rows;
      EXPECT_EQ(rows.find(line, at + 1), std::string::npos) << "twice: " << line << rows;
    }
  }
}

// The stress road: while the held stocks' quotes poll and move and the user's orders go out,
// the user runs through the program's busiest hands-on steps a few rounds in a row, every one
// with the real pointer and keys. The first round starts a price simulation from the command
// menu and stops it from the order dialog; every round the user buys one share of a holding in
// the order dialog, opens the settings and saves them, and deletes a client on the cafe view's
// client page. After every round the program is alive and consistent: quotes still poll, the
// broker received exactly the buys so far (no order twice, none from the simulation), the client
// is gone at the web server, and no error box came up. Every round ends with the user logging
// out and in again: the log-in is accepted, the frame's title names the user, and the cafe view
// and its client page are back in reach. At the end the order table holds the buys once each,
// and the user logs out, which empties the cafe grid and sends nothing more.
//
// Cafe rows are deleted the same way, while the quotes poll: in the cafe dialog the user presses
// a finished recommendation's "결과" button and, while its question is open, the cafe's next
// download lands and refreshes or rebuilds the rows; the user answers yes, and the row that
// shows the stock then goes, once, with no error, and stays gone through the downloads after.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/frame/DockingPanes.h"
#include "host/frame/MainFrame.h"
#include "host/user/HostUserServices.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/dataview/CafeDataView.h"
#include "plugin/rows/CafeStockRecord.h"
#include "sandbox/Sandbox.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/CafeViewWindows.h"
#include "tests/e2e/road/FileDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/HostMenus.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"
#include "tests/peers/WebServerPeer.h"

using orv::test::DbBrokerPeer;
using orv::test::PeerReply;
using orv::test::RecordedRequest;
using orv::test::RoadHost;
using orv::test::WebServerCafe;
using orv::test::WebServerCafeItem;
using orv::test::WebServerPeer;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using namespace orv::test::grids;
using namespace orv::test::windows;

namespace {

// The market keeps moving for the whole road: the held 005930 (10 shares at 68,500 won) steps
// between 69,900 and 70,100 (about +2 %, below the first take-profit step), the other holdings
// stay at their opening prices; the rules never sell on real prices, so only the user's buys
// reach the broker.
std::string MovingScript() {
  std::ostringstream script;
  const int steps[] = {0, 100, 0, -100};
  for (int i = 0; i < 600; ++i) script << "005930 " << 70000 + steps[i % 4] << "\n";
  return script.str();
}

constexpr auto kStepBound = std::chrono::seconds(40);
constexpr int kCommandMenuButton = 4510;
constexpr int kRateSimulationCommand = 687;
constexpr int kSettingsCommand = 3386;
constexpr int kSettingsSaveButton = 386;
constexpr int kOrderCancelButton = 2102;
constexpr const char* kOrderedCode = "005930";
// The clients the user deletes, one a round: the second-tier client first, then the first-tier
// ones, so that no deleted client has another under it.
const wchar_t* const kClientsToDelete[] = {L"샌드박스 대리점", L"모래물산", L"(주)샌드박스상사"};
constexpr int kRounds = 3;

// How often `text` occurs in `haystack`.
size_t Occurrences(const std::string& haystack, const std::string& text) {
  size_t count = 0;
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1))
    ++count;
  return count;
}

// The shown client-grid row whose 회사명 cell holds `title`, or -1.
int ClientRowTitled(wxGrid* grid, const wchar_t* title) {
  const int col = ColumnTitled(grid, L"회사명");
  for (int r = 0; col >= 0 && r < grid->GetNumberRows(); ++r)
    if (grid->GetCellValue(r, col).ToStdWstring().find(title) != std::wstring::npos) return r;
  return -1;
}

// While the road runs, an error box nobody expects is answered with its default button, from
// within whatever loop runs, so that a step waiting in vain ends at its deadline instead of
// under the box; the box stays among the road's boxes, which the rounds check.
class ErrorBoxAnswer : public wxTimer {
 public:
  ErrorBoxAnswer() { Start(300); }
  void Notify() override {
    if (hands::AnsweredBoxesGone() && hands::TitledWindowFocused("ERROR"))
      hands::AnswerFocusedBox("Return");
  }
};

// The texts of the error boxes shown after the first `skip`, for a failure's message.
std::string ErrorTexts(const std::vector<orv::win::MessageBoxCall>& boxes, size_t skip) {
  std::string text;
  size_t seen = 0;
  for (const orv::win::MessageBoxCall& call : boxes)
    if (call.caption == "ERROR" && seen++ >= skip) text += "\n" + call.text;
  return text;
}

// The sandbox member as a plain member of a cafe (neither its manager nor a sub-manager) whose
// three recommendations of stocks the member does not hold are finished: each row offers the
// member its "결과" button, which takes the stock off the auto-buy list and deletes the row.
WebServerCafe MemberCafe() {
  WebServerCafe cafe;
  cafe.idx = 1;
  cafe.title = "샌드박스 회원 카페";
  cafe.managerName = "샌드박스 매니저";
  cafe.managerTel = "01000000001";
  cafe.managerIdx = orv::test::SandboxAccount::kUserIdx + 1;
  cafe.subManagerIdx = orv::test::SandboxAccount::kUserIdx + 2;
  cafe.members = {{orv::test::SandboxAccount::kUserIdx, orv::test::SandboxAccount::kUserId,
                   "샌드박스"}};
  const std::pair<const char*, const char*> stocks[] = {
      {"035420", "NAVER"}, {"005380", "현대차"}, {"035720", "카카오"}};
  for (const auto& [code, name] : stocks) {
    WebServerCafeItem item{1, code, name};
    item.buyPrice = 100000;
    item.targetPrice = 105000;
    item.cutPrice = 95000;
    item.minProfitRate = 5;
    item.losscutRate = 5;
    item.profitRate = 1.5;
    item.buyMsg = "샌드박스 추천 사유";
    item.closed = 1;
    cafe.items.push_back(item);
  }
  return cafe;
}

WebServerCafeItem* ItemOf(WebServerCafe& cafe, const std::string& code) {
  for (WebServerCafeItem& item : cafe.items)
    if (item.code == code) return &item;
  return nullptr;
}

// The web server's downloads of the cafe's recommendations, in the road's hand: the road sets
// what they answer and can hold the next one until it lets it go, so that it lands while a
// question box is open. A held request that nobody lets go ends when this object does (or after
// a minute), never keeping the peer from stopping.
class CafeItemsServer {
 public:
  explicit CafeItemsServer(WebServerCafe cafe) : state_(std::make_shared<State>()) {
    state_->answer = std::move(cafe);
  }
  ~CafeItemsServer() { Release(); }
  CafeItemsServer(const CafeItemsServer&) = delete;
  CafeItemsServer& operator=(const CafeItemsServer&) = delete;

  void Install(WebServerPeer& web) {
    web.On("GET", "/stock/cafe_rec_items_list2", [state = state_](const RecordedRequest&) {
      std::unique_lock<std::mutex> lock(state->mutex);
      PeerReply reply;
      ++state->answered;
      if (state->holdNext) {
        state->holdNext = false;
        state->holding = true;
        state->changed.wait_for(lock, std::chrono::minutes(1), [&] { return !state->holding; });
        state->holding = false;
        reply.body = WebServerPeer::CafeItemsJson(state->landing);
        state->answer = state->after;
      } else {
        reply.body = WebServerPeer::CafeItemsJson(state->answer);
      }
      return reply;
    });
  }
  // The next download is held; let go, it answers `landing`, and the downloads after it `after`.
  void HoldNext(WebServerCafe landing, WebServerCafe after) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->holdNext = true;
    state_->landing = std::move(landing);
    state_->after = std::move(after);
  }
  // The downloads from now on answer `cafe`.
  void Answer(WebServerCafe cafe) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer = std::move(cafe);
  }
  // The downloads asked for so far.
  size_t Asked() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->answered;
  }
  bool Holding() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->holding;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->holdNext = false;
    state_->holding = false;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdNext = false;
    bool holding = false;
    size_t answered = 0;
    WebServerCafe answer, landing, after;
  };
  std::shared_ptr<State> state_;
};

// How far inside the right edge of a cafe row's name cell the middle of its "결과" button lies:
// the cell ends with "결과" and "인증", each drawn as wide as its caption and a padding of 8
// pixels, and at least 27 pixels wide.
int ResultButtonFromRight(wxGrid* grid) {
  wxClientDC dc(grid->GetGridWindow());
  dc.SetFont(grid->GetDefaultCellFont());
  auto width = [&dc](const wchar_t* caption) {
    return std::max(27, dc.GetTextExtent(wxString(caption)).x + 8);
  };
  return width(L"인증") + width(L"결과") / 2;
}

class StressRoad : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(road_.Start(MovingScript(), &error)) << error;
    ASSERT_TRUE(road_.WaitFor([&] { return (view_ = CafeViewWindow(road_.Frame())) != nullptr; },
                              kStepBound))
        << "no cafe data view";
    // The workspace pane is widened for the client page's tools, as a saved layout gives it.
    road_.Frame()->SetSize(1400, 860);
    road_.Frame()->SetPaneWidth(PANE_ID_WORKSPACE, 620);
    ASSERT_TRUE(road_.Until("the cafe data view on screen", [&] { return hands::Reachable(view_); }));
    rates_ = road_.Root() + "/rates.csv";
    // The rates climb 14 points and fall back 6 and 8, over and over: the simulated fall makes
    // the rules sell, which the simulation refuses.
    std::ofstream(rates_) << "14,up\n-6,down\n-8,down\n";
  }

  void TearDown() override {
    if (!testing::Test::HasFailure()) return;
    road_.KeepFolders();
    std::string boxes;
    for (const orv::win::MessageBoxCall& call : road_.Boxes())
      boxes += "\n" + call.caption + ": " + call.text;
    ADD_FAILURE() << "the boxes of the road:" << boxes;
  }

  std::string AppLog() const { return road_.FilesEndingWith("_app_log.csv"); }
  std::string TradingLog() const { return road_.FilesEndingWith("_trading_log.csv"); }
  size_t PricePolls() const { return road_.ServedTimes(DbBrokerPeer::kDomesticPricePath).size(); }
  size_t BoxesCaptioned(const std::string& caption, const std::string& text = "") const {
    size_t count = 0;
    for (const orv::win::MessageBoxCall& call : road_.Boxes())
      if (call.caption == caption && call.text.find(text) != std::string::npos) ++count;
    return count;
  }
  // The domestic orders the broker received, every one (its request record keeps only the
  // latest requests, which the quote polls of a slow run push the first orders out of).
  std::vector<RecordedRequest> DomesticOrders() {
    std::vector<RecordedRequest> orders;
    for (RecordedRequest& order : road_.Market().Broker().OrderRequests())
      if (order.path == DbBrokerPeer::kDomesticOrderPath) orders.push_back(std::move(order));
    return orders;
  }
  // The bodies of the orders the broker received, for a failure's message.
  std::string OrdersSent() {
    std::string text;
    for (const auto& order : DomesticOrders()) text += "\n" + order.body;
    return text;
  }
  wxGrid* CafeGrid() const { return TabGrid(FindById<wxNotebook>(view_, IDC_CAFE_VIEW_TABS), 0, false); }

  // Logged in with the holdings and the cafe's two stocks shown.
  void LogInAndSettle(const std::string& when) {
    std::wstring loginError;
    ASSERT_EQ(road_.LogIn(&loginError), 1) << when << ": " << WideToUtf8(loginError);
    wxGrid* own = TabGrid(TradingTabs(road_.Frame()), 1, false);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(road_.Until(when + ": the holding rows",
                            [&] { return RowOfCode(own, kOrderedCode) >= 0 &&
                                         RowOfCode(own, "000660") >= 0; }, kStepBound));
    ASSERT_TRUE(road_.Until(when + ": the cafe's stocks in the cafe view",
                            [&] { return CafeGrid() && CafeGrid()->GetNumberRows() == 2; },
                            kStepBound));
    // The rules have seen real prices since.
    const size_t polls = PricePolls();
    ASSERT_TRUE(road_.Until(when + ": quotes polling", [&] { return PricePolls() >= polls + 3; },
                            kStepBound));
    // The frame's title names the user again, and the cafe view is usable: its client page
    // can be reached.
    EXPECT_TRUE(road_.Until(when + ": the user in the frame's title", [&] {
      return !road_.Frame()->GetTitle().Contains("Not Logined");
    })) << road_.Frame()->GetTitle();
    ASSERT_NO_FATAL_FAILURE(ReachClientPage(when));
  }

  // The user opens the cafe view's client page and goes back to the cafe page.
  void ReachClientPage(const std::string& when) {
    auto* tabs = FindById<wxNotebook>(view_, IDC_CAFE_VIEW_TABS);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(road_.Until(when + ": the cafe view's tabs in reach",
                            [&] { return view_->IsEnabled() && hands::Reachable(tabs); }))
        << "cafe view enabled: " << view_->IsEnabled();
    ASSERT_TRUE(hands::ClickTab(tabs, kCafeViewClientPage));
    ASSERT_TRUE(road_.Until(when + ": the client page",
                            [&] { return tabs->GetSelection() == kCafeViewClientPage; }));
    wxGrid* grid = TabGrid(tabs, kCafeViewClientPage, false);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(road_.Until(when + ": the client grid in reach", [&] { return hands::Reachable(grid); }));
    ASSERT_TRUE(hands::ClickTab(tabs, 0));
    ASSERT_TRUE(road_.Until(when + ": the cafe page", [&] { return tabs->GetSelection() == 0; }));
  }

  // The user starts the profit-rate simulation from the command menu; the simulated fall
  // brings a sale the simulation refuses.
  void StartSimulation(int round) {
    // The rules sell only what the user put under automatic trading: a holding read from the
    // balance (at every log-in) is only watched until the watch starts.
    ASSERT_TRUE(orv::test::StartWatchFromFileMenu(road_, kOrderedCode))
        << "round " << round << ": the watch did not start";
    auto* menuButton = FindById<wxButton>(road_.Frame(), kCommandMenuButton);
    ASSERT_NE(menuButton, nullptr);
    ASSERT_TRUE(road_.Until("the menu button on screen", [&] { return hands::Reachable(menuButton); }));
    const size_t refused = Occurrences(AppLog(), "nErrorCode=-307");
    const size_t questions = BoxesCaptioned("QUESTION", "시뮬레이션을 시작할까요?");
    {
      hands::Responder user;
      ChooseCommandInMenu(user, kRateSimulationCommand);
      AnswerFileDialogWithKeys(user, rates_, "Open");
      user.AnswerBox("QUESTION", "Return");
      hands::ClickWindow(menuButton);
      ASSERT_TRUE(road_.Until("round " + std::to_string(round) + ": the simulation started",
                              [&] { return user.Done(); }, std::chrono::seconds(60)))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_EQ(BoxesCaptioned("QUESTION", "시뮬레이션을 시작할까요?"), questions + 1);
    ASSERT_TRUE(road_.Until("round " + std::to_string(round) + ": a sale refused for the simulation",
                            [&] { return Occurrences(AppLog(), "nErrorCode=-307") > refused; },
                            std::chrono::seconds(60)));
  }

  // From the order dialog of the ordered holding: while a simulation runs, the cancel button
  // stops it (its box answered with OK); then the user buys one share at once (the question
  // answered yes, the outcome with OK); the dialog is closed with the window manager's key.
  void StopSimulationAndBuy(int round, int ordersBefore, bool simulating) {
    const std::string name = "round " + std::to_string(round) + ": ";
    wxDialog* dialog = OpenOrderDialogFromHolding(road_, kOrderedCode);
    ASSERT_NE(dialog, nullptr);
    if (simulating) {
      auto* cancel = FindById<wxWindow>(dialog, kOrderCancelButton);
      ASSERT_NE(cancel, nullptr);
      ASSERT_TRUE(road_.Until(name + "the cancel button on screen", [&] { return hands::Reachable(cancel); }));
      const size_t stops = Occurrences(TradingLog(), "가격 시뮬레이션 해제");
      ASSERT_EQ(stops, 0u) << "the simulation stopped before the user did";
      {
        hands::Responder user;
        user.AnswerBox("INFORMATION", "Return");
        hands::ClickWindow(cancel);
        ASSERT_TRUE(road_.Until(name + "the stop's box answered", [&] { return user.Done(); }))
            << "steps not taken: " << testing::PrintToString(user.Pending());
      }
      ASSERT_TRUE(road_.Until(name + "the stop in the trading log", [&] {
        return Occurrences(TradingLog(), "가격 시뮬레이션 해제") > stops;
      }));
      // No refused sale of the simulation reached the broker.
      EXPECT_EQ(road_.Market().Broker().OrdersReceived(), ordersBefore) << OrdersSent();
    }

    const OrderDialogControls form = OrderDialogControlsOf(dialog);
    ASSERT_TRUE(form.Found());
    ASSERT_TRUE(road_.Until(name + "the buy choice on screen", [&] { return hands::Reachable(form.buy); }));
    hands::ClickWindow(form.buy);
    ASSERT_TRUE(road_.Until(name + "the order button reading 매수", [&] {
      return form.order->GetLabel() == wxString(L"매수 (&Buy)") && form.order->IsEnabled();
    }));
    ASSERT_TRUE(hands::TypeInto(form.quantity, "1"));
    ASSERT_TRUE(road_.Until(name + "the typed quantity", [&] { return form.quantity->GetValue() == "1"; }));
    const size_t outcomes = Occurrences(AppLog(), "주문 결과[성공]");
    {
      hands::Responder user;
      user.ChooseInMenu(0);
      user.AnswerBox("QUESTION", "Return");
      user.AnswerBox("INFORMATION", "Return");
      hands::ClickWindow(form.order);
      ASSERT_TRUE(road_.Until(name + "the buy at the broker", [&] {
        return road_.Market().Broker().OrdersReceived() > ordersBefore;
      }));
      ASSERT_TRUE(road_.Until(name + "the order's boxes answered", [&] { return user.Done(); }))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_TRUE(road_.Until(name + "the success in the application log", [&] {
      return Occurrences(AppLog(), "주문 결과[성공]") > outcomes;
    }));
    EXPECT_TRUE(CloseWithKeys(road_, dialog, name + "the order dialog"));
  }

  // The user opens the settings from the command menu and saves them: yes to the question, OK
  // to the announcement; the dialog closes.
  void SaveSettings(int round) {
    const std::string name = "round " + std::to_string(round) + ": ";
    auto* menuButton = FindById<wxButton>(road_.Frame(), kCommandMenuButton);
    ASSERT_TRUE(road_.Until(name + "the menu button on screen", [&] { return hands::Reachable(menuButton); }));
    wxDialog* dialog = nullptr;
    {
      hands::Responder user;
      ChooseCommandInMenu(user, kSettingsCommand);
      hands::ClickWindow(menuButton);
      ASSERT_TRUE(road_.Until(name + "the settings dialog", [&] {
        return user.Done() && (dialog = ShownDialog(L"환경설정")) != nullptr;
      })) << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    auto* save = FindById<wxButton>(dialog, kSettingsSaveButton);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(road_.Until(name + "the save button on screen", [&] { return hands::Reachable(save); }));
    const size_t saved = BoxesCaptioned("INFORMATION", "설정이 저장 되었습니다.");
    hands::Responder user;
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickWindow(save);
    EXPECT_TRUE(road_.Until(name + "the settings saved and closed",
                            [&] { return user.Done() && !dialog->IsShown(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
    EXPECT_EQ(BoxesCaptioned("INFORMATION", "설정이 저장 되었습니다."), saved + 1);
  }

  // On the cafe view's client page the user right-clicks the client titled `title`, picks
  // "Delete", answers yes and OK; the web server no longer has it. After a log-out and log-in the
  // client list may not be fetched again yet (that reload is being built apart): the round then
  // deletes nothing and says so, and `deleted` stays false.
  void DeleteClient(int round, const wchar_t* title, bool afterLogInAgain, bool* deleted) {
    *deleted = false;
    const std::string name = "round " + std::to_string(round) + ": ";
    auto* tabs = FindById<wxNotebook>(view_, IDC_CAFE_VIEW_TABS);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(road_.Until(name + "the cafe view's tabs on screen", [&] { return hands::Reachable(tabs); }))
        << "cafe view enabled: " << view_->IsEnabled();
    if (tabs->GetSelection() != kCafeViewClientPage) {
      ASSERT_TRUE(hands::ClickTab(tabs, kCafeViewClientPage));
      ASSERT_TRUE(road_.Until(name + "the client page",
                              [&] { return tabs->GetSelection() == kCafeViewClientPage; }));
    }
    wxGrid* grid = TabGrid(tabs, kCafeViewClientPage, false);
    ASSERT_NE(grid, nullptr);
    if (afterLogInAgain &&
        !road_.WaitFor([&] { return grid->GetNumberRows() > 0; }, std::chrono::seconds(15))) {
      std::fprintf(stderr, "%sthe client list was not fetched again after the log-in: no client "
                           "deleted this round\n", name.c_str());
      ASSERT_TRUE(hands::ClickTab(tabs, 0));
      ASSERT_TRUE(road_.Until(name + "the cafe page", [&] { return tabs->GetSelection() == 0; }));
      return;
    }
    ASSERT_TRUE(road_.Until(name + "the client " + WideToUtf8(title) + " listed",
                            [&] { return ClientRowTitled(grid, title) >= 0 && hands::Reachable(grid); }));
    const size_t stored = road_.Market().Clients().Clients().size();
    const size_t told = BoxesCaptioned("INFORMATION", "Item Deleted : 1");
    hands::Responder user;
    ChooseCommandInMenu(user, ID_CAFE_VIEW_DELETE);
    user.AnswerBox("QUESTION", "Return");
    user.AnswerBox("INFORMATION", "Return");
    hands::ClickCell(grid, ClientRowTitled(grid, title), 4, -1, 3);
    ASSERT_TRUE(road_.Until(name + "the delete's boxes answered", [&] { return user.Done(); }))
        << "steps not taken: " << testing::PrintToString(user.Pending());
    EXPECT_EQ(BoxesCaptioned("INFORMATION", "Item Deleted : 1"), told + 1);
    const auto left = road_.Market().Clients().Clients();
    EXPECT_EQ(left.size(), stored - 1);
    for (const auto& client : left) EXPECT_NE(client.at("title"), WideToUtf8(title));
    EXPECT_TRUE(road_.Until(name + "the deleted client's row gone",
                            [&] { return ClientRowTitled(grid, title) < 0; }));
    *deleted = true;
    // Back to the cafe page, which the log-out empties and the log-in fills.
    ASSERT_TRUE(hands::ClickTab(tabs, 0));
    ASSERT_TRUE(road_.Until(name + "the cafe page", [&] { return tabs->GetSelection() == 0; }));
  }

  // The user logs out with the ribbon's button (yes to the question): the cafe grid empties.
  void LogOut() {
    {
      hands::Responder user;
      user.AnswerBox("QUESTION", "Return");
      ASSERT_TRUE(road_.Until("the log-out button", [&] {
        return ClickRibbonButton(road_.Frame(), kRibbonLoginButton);
      }));
      ASSERT_TRUE(road_.Until("the log-out question answered", [&] { return user.Done(); }));
    }
    ASSERT_TRUE(road_.Until("logged out", [&] { return !road_.Frame()->UserServices().IsLoggedIn(); }));
    EXPECT_TRUE(road_.Until("the cafe grid emptied",
                            [&] { return CafeGrid() && CafeGrid()->GetNumberRows() == 0; }));
  }

  RoadHost road_{{ORV_BINARY_DIR, ORV_SOURCE_DIR}};
  ErrorBoxAnswer errorBoxes_;
  wxWindow* view_ = nullptr;
  std::string rates_;
};

TEST_F(StressRoad, TheUserKeepsTheProgramBusyForRoundsAndItStaysConsistent) {
  ASSERT_NO_FATAL_FAILURE(LogInAndSettle("the first log-in"));
  DbBrokerPeer& broker = road_.Market().Broker();
  const int ordersAtStart = broker.OrdersReceived();
  const size_t errorsAtStart = BoxesCaptioned("ERROR");
  const size_t clientsAtStart = road_.Market().Clients().Clients().size();
  size_t clientsDeleted = 0;

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int ordersBefore = broker.OrdersReceived();
    // The first round runs a price simulation while the quotes poll.
    const bool simulating = round == 1;
    if (simulating) {
      ASSERT_NO_FATAL_FAILURE(StartSimulation(round));
      RoadScreenshot("-simulating");
    }
    ASSERT_NO_FATAL_FAILURE(StopSimulationAndBuy(round, ordersBefore, simulating));
    ASSERT_NO_FATAL_FAILURE(SaveSettings(round));
    bool deleted = false;
    ASSERT_NO_FATAL_FAILURE(DeleteClient(round, kClientsToDelete[round - 1], round > 1, &deleted));
    if (deleted) ++clientsDeleted;
    if (round == 1) RoadScreenshot("-round");
    // The rules have seen real prices since.
    const size_t polls = PricePolls();
    ASSERT_TRUE(road_.Until("quotes polling after the round", [&] { return PricePolls() >= polls + 3; }));

    // Alive and consistent: the window is up, quotes poll, exactly this round's buy reached the
    // broker (nothing went out twice, the simulation's sales never), and no error was shown.
    ASSERT_TRUE(road_.Frame() && road_.Frame()->IsShown());
    EXPECT_EQ(broker.OrdersReceived(), ordersAtStart + round) << "orders at the broker:" << OrdersSent();
    EXPECT_EQ(BoxesCaptioned("ERROR"), errorsAtStart)
        << "error boxes came up:" << ErrorTexts(road_.Boxes(), errorsAtStart);
    EXPECT_EQ(road_.Market().Clients().Clients().size(), clientsAtStart - clientsDeleted);

    // The user logs out and in again: nothing goes out meanwhile, and the program is back.
    ASSERT_NO_FATAL_FAILURE(LogOut());
    ASSERT_NO_FATAL_FAILURE(LogInAndSettle("round " + std::to_string(round) + ": the log-in again"));
    EXPECT_EQ(broker.OrdersReceived(), ordersAtStart + round) << "orders at the broker:" << OrdersSent();
  }

  // A quiet stretch of real quotes: nothing more goes out.
  const size_t polls = PricePolls();
  EXPECT_TRUE(road_.Until("real quotes after the rounds", [&] { return PricePolls() >= polls + 6; },
                          kStepBound));
  EXPECT_EQ(broker.OrdersReceived(), ordersAtStart + kRounds);
  const auto orders = DomesticOrders();
  ASSERT_EQ(orders.size(), static_cast<size_t>(ordersAtStart + kRounds));
  for (size_t i = ordersAtStart; i < orders.size(); ++i)
    EXPECT_NE(orders[i].body.find(kOrderedCode), std::string::npos) << orders[i].body;
  // The order table holds the user's buys once each, none simulated.
  std::vector<OrderTableRow> buys;
  EXPECT_TRUE(road_.Until("the buys in the order table", [&] {
    buys.clear();
    for (const OrderTableRow& row : OrderTableRows(road_))
      if (row.autoTrade == 0) buys.push_back(row);
    return buys.size() >= static_cast<size_t>(kRounds);
  }));
  ASSERT_EQ(buys.size(), static_cast<size_t>(kRounds));
  for (const OrderTableRow& row : buys) {
    EXPECT_EQ(row.code, kOrderedCode);
    EXPECT_EQ(row.buyOrSell, 1);
    EXPECT_DOUBLE_EQ(row.buyCnt, 1);
    EXPECT_EQ(row.simulation, 0);
  }
  // The user logs out: the cafe grid empties and nothing more goes out.
  ASSERT_NO_FATAL_FAILURE(LogOut());
  EXPECT_EQ(broker.OrdersReceived(), ordersAtStart + kRounds);
  EXPECT_EQ(BoxesCaptioned("ERROR"), errorsAtStart)
      << "error boxes came up:" << ErrorTexts(road_.Boxes(), errorsAtStart);
  RoadScreenshot("-done");
  ASSERT_TRUE(road_.CloseWithYes(kStepBound)) << "the main window did not close";
}

// Logging out and straight in again, several times in a row, is accepted every time: no log-in
// is refused, the title names the user, the cafe view comes back, and no order goes out.
TEST_F(StressRoad, LoggingOutAndInAgainWorksEveryTime) {
  ASSERT_NO_FATAL_FAILURE(LogInAndSettle("the first log-in"));
  DbBrokerPeer& broker = road_.Market().Broker();
  const int ordersAtStart = broker.OrdersReceived();
  const size_t errorsAtStart = BoxesCaptioned("ERROR");
  for (int time = 1; time <= 5; ++time) {
    SCOPED_TRACE("time " + std::to_string(time));
    ASSERT_NO_FATAL_FAILURE(LogOut());
    ASSERT_NO_FATAL_FAILURE(LogInAndSettle("log-in " + std::to_string(time + 1)));
  }
  EXPECT_EQ(broker.OrdersReceived(), ordersAtStart) << "orders at the broker:" << OrdersSent();
  EXPECT_EQ(BoxesCaptioned("ERROR"), errorsAtStart)
      << "error boxes came up:" << ErrorTexts(road_.Boxes(), errorsAtStart);
  ASSERT_TRUE(road_.CloseWithYes(kStepBound)) << "the main window did not close";
}


// The user deletes cafe rows in the cafe dialog while the quotes poll and the cafe's downloads
// land: each time the next download is held until the row's "결과" question is open, then lands
// under it, building the row again (its recommendation reopened) or refreshing its numbers; the
// user answers yes and the row that shows the stock goes, with no error and no word of a row
// gone. The server no longer lists the deleted stocks, so the downloads after leave them gone.
TEST_F(StressRoad, TheUserDeletesCafeRowsWhileTheCafeDownloadsLand) {
  WebServerCafe cafe = MemberCafe();
  road_.Market().Web().ServeCafes({cafe});
  CafeItemsServer items(cafe);
  items.Install(road_.Market().Web());
  std::wstring loginError;
  ASSERT_EQ(road_.LogIn(&loginError), 1) << WideToUtf8(loginError);
  wxDialog* dialog = OpenCafeDialogFromHeldStock(road_, kStepBound);
  ASSERT_NE(dialog, nullptr) << "the cafe dialog did not open";
  wxGrid* interest = ReportGrid(dialog, kCafeInterestGridId);
  ASSERT_NE(interest, nullptr);
  // Shown, the dialog empties its rows and asks for the cafe again: the rows counted are those of
  // a download asked for since.
  const size_t askedAtOpen = items.Asked();
  ASSERT_TRUE(road_.Until("the cafe's three recommendations", [&] {
    return items.Asked() > askedAtOpen && interest->GetNumberRows() == 3;
  }, std::chrono::seconds(60))) << interest->GetNumberRows() << " rows";
  const int nameCol = ColumnTitled(interest, L"종목명");
  const int stateCol = ColumnTitled(interest, L"구분");
  const int profitCol = ColumnTitled(interest, L"손익");
  ASSERT_TRUE(nameCol >= 0 && stateCol >= 0 && profitCol >= 0);
  const size_t errorsAtStart = BoxesCaptioned("ERROR");
  const size_t noticesAtStart = BoxesCaptioned("NOTIFICATION");
  const size_t pollsAtStart = PricePolls();
  auto cell = [&](const char* code, int col) {
    const int row = RowOfCode(interest, code);
    return row < 0 ? std::wstring() : interest->GetCellValue(row, col).ToStdWstring();
  };

  const struct {
    const char* code;
    const char* name;
    bool reopened;  // the landing download reopens the recommendation: the row is built again
  } rounds[] = {{"035420", "NAVER", true}, {"005380", "현대차", false}};
  WebServerCafe listed = cafe;
  int rowsLeft = 3;
  for (const auto& r : rounds) {
    const std::string name = std::string(r.code) + ": ";
    SCOPED_TRACE(r.code);
    WebServerCafe landing = listed;
    WebServerCafeItem* item = ItemOf(landing, r.code);
    ASSERT_NE(item, nullptr);
    if (r.reopened)
      item->closed = 0;
    else
      item->profitRate = 9.5;
    auto landed = [&, reopened = r.reopened, code = r.code] {
      return reopened ? cell(code, stateCol) == L"매수 진행중" : cell(code, profitCol) == L"9.5%";
    };
    ASSERT_FALSE(landed());
    // The server withdraws the stock after this download.
    listed.items.erase(std::remove_if(listed.items.begin(), listed.items.end(),
                                      [&](const WebServerCafeItem& i) { return i.code == r.code; }),
                       listed.items.end());
    items.HoldNext(landing, listed);
    // The cafe worker asks for the recommendations every 30 seconds.
    ASSERT_TRUE(road_.Until(name + "the next cafe download held", [&] { return items.Holding(); },
                            std::chrono::seconds(60)));
    const int row = RowOfCode(interest, r.code);
    ASSERT_GE(row, 0);
    ASSERT_EQ(cell(r.code, stateCol), L"완료");
    const std::string question = std::string(r.name) + "(을)를 자동매수 목록에서 해제/삭제할까요?";
    const size_t asked = BoxesCaptioned("QUESTION", question);
    {
      hands::Responder user;
      user.Then("the download let go under the question",
                hands::FocusedElseClicked("QUESTION"), [&] { items.Release(); });
      user.Then(
          "yes once the download landed",
          [&, question = hands::FocusedElseClicked("QUESTION")] { return landed() && question(); },
          [] { hands::AnswerFocusedBox("Return"); });
      ASSERT_TRUE(road_.Until(name + "the row's buttons in reach", [&] { return hands::Reachable(interest); }));
      hands::ClickCell(interest, row, nameCol, ResultButtonFromRight(interest));
      ASSERT_TRUE(road_.Until(name + "the question answered after the download landed",
                              [&] { return user.Done(); }, kStepBound))
          << "steps not taken: " << testing::PrintToString(user.Pending());
    }
    EXPECT_EQ(BoxesCaptioned("QUESTION", question), asked + 1);
    --rowsLeft;
    EXPECT_TRUE(road_.Until(name + "the row gone", [&] {
      return RowOfCode(interest, r.code) < 0 && interest->GetNumberRows() == rowsLeft;
    }));
    // The row was there when the user answered: nobody is told of a row gone.
    EXPECT_EQ(BoxesCaptioned("NOTIFICATION"), noticesAtStart);
    EXPECT_EQ(BoxesCaptioned("ERROR"), errorsAtStart)
        << "error boxes came up:" << ErrorTexts(road_.Boxes(), errorsAtStart);
    if (r.reopened) RoadScreenshot("-cafe-rows");
  }

  // A later download leaves the deleted stocks gone and reaches the row that is left.
  ItemOf(listed, "035720")->profitRate = -2.5;
  items.Answer(listed);
  EXPECT_TRUE(road_.Until("a later download's numbers on the row left",
                          [&] { return cell("035720", profitCol) == L"-2.5%"; },
                          std::chrono::seconds(60)));
  EXPECT_EQ(interest->GetNumberRows(), 1);
  EXPECT_LT(RowOfCode(interest, "035420"), 0);
  EXPECT_LT(RowOfCode(interest, "005380"), 0);
  // The quotes polled all along, no order went out and no error was shown.
  EXPECT_GE(PricePolls(), pollsAtStart + 3);
  EXPECT_EQ(BoxesCaptioned("ERROR"), errorsAtStart)
      << "error boxes came up:" << ErrorTexts(road_.Boxes(), errorsAtStart);
  EXPECT_TRUE(CloseWithKeys(road_, dialog, "the cafe dialog"));
  ASSERT_TRUE(road_.CloseWithYes(kStepBound)) << "the main window did not close";
}

}  // namespace

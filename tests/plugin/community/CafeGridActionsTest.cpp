// The cafe-interest grid's actions: the in-cell buttons, the "관심" check, the recommendation
// menu, the messenger texts and the recommendation status, over the real grid model and rows
// with the program around them faked.

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/support/NumberText.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/community/cafe/CafeGridActions.h"
#include "plugin/rows/CafeStockRecord.h"

namespace {

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;
using orv::ui::ReportNotify;

// Stands in for the dialog around the actions. It records every call into a vector, and it answers
// from scripted fields: stocks is the master list that FindStockByCode searches, cafe and manager
// are the current cafe and manager flag, and menuChoice is the menu item picked.
class FakeHost : public ICafeGridHost {
 public:
  std::map<std::wstring, CafeStockInfo_s> stocks;  // the master list, by code
  // Every master-list search is recorded as (market, code), so a test can prove that a denied
  // action searched for nothing.
  std::vector<std::pair<uint8_t, std::wstring>> lookups;
  std::vector<std::pair<std::wstring, int>> selected, interests;
  std::vector<std::wstring> removed, bought, clipboard;
  struct Sms {
    bool handle;
    std::wstring text;
    int32_t cafe;
  };
  std::vector<Sms> sms;
  std::vector<std::wstring> pages;  // "title|path|extra"
  std::vector<int32_t> joinPages;
  // Keeps the completion of the last order, so a test can deliver the outcome later, as the order
  // worker would.
  std::function<void(CafeOrderOutcome)> orderDone;
  bool ordersRun = true;
  std::wstring whyNotSent;  // the reason given when an order does not go out
  int menuShown = 0;
  int menuChoice = 0;
  int smsResult = 1;
  int32_t cafe = 7;
  int32_t manager = 1;
  std::vector<std::pair<int, int>> editors;

  // Copies the listed entry into *out only when the code is found. On a miss it returns false and
  // leaves *out untouched.
  bool FindStockByCode(uint8_t market, const std::wstring& code, CafeStockInfo_s* out) override {
    lookups.emplace_back(market, code);
    const auto found = stocks.find(code);
    if (found == stocks.end()) return false;
    *out = found->second;
    return true;
  }
  void RequestStockSelect(const std::wstring& code, int mode) override {
    selected.emplace_back(code, mode);
  }
  void SetLinkedStock(const CafeStockInfo_s&, int) override {}
  void RemoveMyStock(uint8_t, const std::wstring& code) override { removed.push_back(code); }
  void SetStockInterest(const std::wstring& code, int value) override {
    interests.emplace_back(code, value);
  }
  // The code is recorded before the scripted result is returned, so bought also lists orders that
  // did not go out. The reason is filled in only in that case.
  bool PlaceBuyOrder(const std::wstring& code, std::function<void(CafeOrderOutcome)> done,
                     std::wstring* why) override {
    bought.push_back(code);
    orderDone = std::move(done);
    if (!ordersRun && why) *why = whyNotSent;
    return ordersRun;
  }
  // Records only whether a curl handle was passed, not which handle, together with the text and
  // the cafe. It returns smsResult as the send result.
  int SendSmsViaServer(CURL* curl, const std::wstring& text, int32_t cafeIdx) override {
    sms.push_back({curl != nullptr, text, cafeIdx});
    return smsResult;
  }
  void OpenWebPage(const wchar_t* title, const wchar_t* path, const std::string& extra) override {
    pages.push_back(std::wstring(title) + L"|" + path + L"|" + Utf8ToWide(extra));
  }
  void OpenJoinCafePage(int32_t cafeIdx) override { joinPages.push_back(cafeIdx); }
  std::wstring SmsFooter() override { return L"-샌드박스 카페-"; }
  int32_t CurrentCafe() override { return cafe; }
  int32_t ManagerFlag() override { return manager; }
  std::function<void()> whileMenuOpen;  // what lands while the menu is open
  // Stands for the modal menu. whileMenuOpen runs inside it, so a download can land after the menu
  // is shown and before the chosen command runs.
  int TrackRecMenu(POINT) override {
    ++menuShown;
    if (whileMenuOpen) whileMenuOpen();
    return menuChoice;
  }
  void CopyToClipboard(const std::wstring& text) override { clipboard.push_back(text); }
  // What the last editor stores into when its edit ends, and whom it tells of a row gone.
  std::function<CMyReportRecordBase*()> editorRow;
  std::function<void(const std::wstring&)> editorRowGone;
  // Keeps both callbacks, so a test can call them after the grid has been rebuilt, as the end of
  // an edit would.
  void ShowCellEditor(CMyReportCtrl&, int row, int column, int, int,
                      std::function<CMyReportRecordBase*()> findRow,
                      std::function<void(const std::wstring&)> rowGone) override {
    editors.emplace_back(row, column);
    editorRow = std::move(findRow);
    editorRowGone = std::move(rowGone);
  }
};

// Records the kind of each SetRecommendItem call and each messenger request. It returns itemResult
// and composeResult, and it echoes the request's buyReason as the reason it composed.
class FakeComposer : public ICafeRecComposer {
 public:
  int itemResult = 1;
  int composeResult = 1;
  std::vector<int> kinds;
  std::vector<CafeMessengerRequest_s> requests;
  int SetRecommendItem(const CafeStockInfo_s&, int kind, double, double, double,
                       double) override {
    kinds.push_back(kind);
    return itemResult;
  }
  // The reason written here is what the success box quotes after "사유 :".
  int ComposeCafeMessages(const CafeMessengerRequest_s& request, std::wstring* reason) override {
    requests.push_back(request);
    *reason = request.buyReason;
    return composeResult;
  }
};

// The field order matches the brace initialisers used below. tradeSide 1 marks the buy rows that
// the status text counts, and 2 marks the sell row it skips. approval 0 gives a locked row. state
// defaults to buying, and the result-button test passes 2.
struct RowSpec {
  const wchar_t* code;
  const wchar_t* name;
  int32_t number;
  int32_t tradeSide;
  int32_t approval;
  double recPrice;
  double profit;
  double takeProfitRate1;
  double stopLossRate;
  int32_t state = kCafeStateBuying;
};

// A master-list entry with market and nation 1 and the current price that the status text prints.
CafeStockInfo_s Listed(const wchar_t* code, const wchar_t* name, double price) {
  CafeStockInfo_s stock;
  stock.market = 1;
  stock.nation = 1;
  stock.code = code;
  stock.name = name;
  stock.curPrice = price;
  return stock;
}

class CafeGridActionsTest : public ::testing::Test {
 protected:
  // Starts scripting message boxes with no answers queued, so the actions' boxes are recorded for
  // Boxes(). The three listed stocks supply the current prices.
  void SetUp() override {
    orv::win::ScriptMessageBoxes({});
    host.stocks[L"005930"] = Listed(L"005930", L"삼성전자", 71500);
    host.stocks[L"000660"] = Listed(L"000660", L"SK하이닉스", 1234567);
    host.stocks[L"035420"] = Listed(L"035420", L"NAVER", 180000);
    // The grid tells the actions what the user does, as in the dialog.
    Grid().SetNotifyHandler([this](ReportNotify& nm) { return actions.OnGridNotify(nm); });
  }
  // Clears the observer and stops scripting, so the next test sees neither the boxes nor the
  // observer from this one.
  void TearDown() override {
    orv::win::SetMessageBoxObserver(nullptr);
    orv::win::StopScriptingMessageBoxes();
  }

  // Builds a row through the real record type and adds it to the interest grid. Populate runs
  // after each add, so the row indexes that Notify reads are up to date.
  CCafeStockRecord* AddRow(const RowSpec& spec) {
    CafeStockValues_s v;
    v.tradeSide = spec.tradeSide;
    v.approval = spec.approval;
    v.recPrice = spec.recPrice;
    v.profit = spec.profit;
    v.takeProfitRate1 = spec.takeProfitRate1;
    v.stopLossRate = spec.stopLossRate;
    // The lowest take-profit and stop-loss prices are recPrice ±5%: 70000 gives 73500 and 66500,
    // the values the messenger request must carry.
    v.lowestTakeProfitPrice = spec.recPrice * 1.05;
    v.stopLossPrice = spec.recPrice * 0.95;
    v.buyReason = L"실적 개선";
    v.manager = 1;
    auto* row = new CCafeStockRecord(1.0, spec.number, 7, spec.state, 1, '1', spec.code,
                                     spec.name, 1, v);
    Grid().AddRecord(row);
    Grid().Populate();
    return row;
  }
  CMyReportCtrl& Grid() { return grids.InterestGrid(); }

  // Builds the notification the grid would send and passes it straight to the actions. The row
  // index is looked up from the record, or -1 when there is no record.
  LRESULT Notify(int code, CMyReportRecordBase* row, int column, int buttonId = -1) {
    ReportNotify nm;
    nm.code = code;
    nm.ctrlId = Grid().GetCtrlId();
    nm.grid = &Grid();
    nm.record = row;
    nm.row = row ? Grid().GetRowIndex(row) : -1;
    nm.column = column;
    nm.buttonId = buttonId;
    return actions.OnGridNotify(nm);
  }
  // In-cell buttons live in the name column by default. The reason buttons pass their own column.
  LRESULT Button(CMyReportRecordBase* row, int buttonId, int column = CCafeStockRecord::kColName) {
    return Notify(orv::ui::REPORT_NM_ITEMBUTTONCLICK, row, column, buttonId);
  }
  void RightClick(CMyReportRecordBase* row) { Notify(orv::ui::NM_RCLICK, row, 1); }
  std::vector<orv::win::MessageBoxCall> Boxes() { return orv::win::ScriptedMessageBoxCalls(); }

  FakeHost host;
  FakeComposer composer;
  CCafeDlgGrids grids;
  CCafeGridActions actions{host};
};

// Code, name, recommendation number, side (1 buy, 2 sell), approval, recPrice, profit %,
// take-profit % and stop-loss %.
const RowSpec kSamsungBuy{L"005930", L"삼성전자", 3, 1, 1, 70000, 2.14, 5, 3};
const RowSpec kHynixSell{L"000660", L"SK하이닉스", 4, 2, 1, 1200000, -1.5, 7, 4};
const RowSpec kNaverBuy{L"035420", L"NAVER", 5, 1, 1, 175000.4, 2.86, 10, 5};

// Buy rows are numbered 1 and 2 by their place among buy rows, not by recommendations 3 and 5. The
// current price comes from the master list. Profits are printed to one decimal (2.14 → 2.1, 2.86 →
// 2.9), and recPrice 175000.4 is printed without decimals as 175,000. The text ends with
// SmsFooter.
const wchar_t kTwoBuyRowsStatus[] =
    L"추천종목 현황\n"
    L"▶종목 1 : 삼성전자(005930)\n◈현재가 : 71,500원 (수익률 : 2.1%)\n"
    L"♥추천가 : 70,000원(최저익절:5.0% / 손절: 3.0%)\n\n"
    L"▶종목 2 : NAVER(035420)\n◈현재가 : 180,000원 (수익률 : 2.9%)\n"
    L"♥추천가 : 175,000원(최저익절:10.0% / 손절: 5.0%)\n\n"
    L"\n\n-샌드박스 카페-";

// Rounds to the given decimals, then groups the whole part by thousands. 1234567.5 with 0 decimals
// becomes 1,234,568. -0.2 rounds to 0 and loses its sign.
TEST(StrFormatNumber2, GroupsTheWholePartByThousands) {
  struct Case {
    double value;
    int decimals;
    const wchar_t* text;
  } cases[] = {
      {0, 0, L"0"},          {999, 0, L"999"},         {1000, 0, L"1,000"},
      {1234567.5, 0, L"1,234,568"}, {-1234.5, 1, L"-1,234.5"}, {-0.2, 0, L"0"},
      {123456.789, 2, L"123,456.79"},
  };
  for (const Case& c : cases) EXPECT_EQ(StrFormatNumber2(c.value, c.decimals), c.text) << c.value;
}

// The status command covers every buy row, whichever row was right-clicked (here the sell row). It
// copies the text and sends no SMS.
TEST_F(CafeGridActionsTest, AllRowsStatusNumbersTheBuyRowsAndCopiesWithoutSending) {
  AddRow(kSamsungBuy);
  AddRow(kHynixSell);
  AddRow(kNaverBuy);
  host.menuChoice = ID_REC_MENU_STATUS;
  // The right-click also records which grid it came from, read back through LastRightClickGrid.
  RightClick(Grid().GetRecord(1));

  EXPECT_EQ(host.menuShown, 1);
  EXPECT_EQ(actions.LastRightClickGrid(), kCafeInterestGridId);
  ASSERT_EQ(host.clipboard.size(), 1u);
  EXPECT_EQ(host.clipboard[0], kTwoBuyRowsStatus);
  EXPECT_TRUE(host.sms.empty());
}

// With the third argument true and the fourth false, only selected buy rows count and the text is
// sent. When the selection holds no buy row, the call returns 0 and neither copies nor sends.
TEST_F(CafeGridActionsTest, SmsStatusSendsTheSelectedBuyRowsOnce) {
  AddRow(kSamsungBuy);
  AddRow(kHynixSell);
  AddRow(kNaverBuy);
  // Nothing selected (the click on the sell row selects only it): no buy row, nothing goes.
  Grid().ClearSelection();
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, true, false), 0);
  Grid().SelectRow(1);
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, true, false), 0);
  EXPECT_TRUE(host.sms.empty());
  EXPECT_TRUE(host.clipboard.empty());

  // Two buy rows of three selected; the menu's command sends them on its own handle.
  Grid().SelectRow(0);
  // The second argument true adds row 2 to the selection instead of replacing row 0.
  Grid().SelectRow(2, true);
  host.menuChoice = ID_REC_MENU_SMS;
  // The menu's SMS command passes a curl handle of its own (handle true) and the current cafe 7,
  // and copies the same text to the clipboard.
  actions.ShowRecMenu(Grid(), *Grid().GetRecord(0), POINT{});
  ASSERT_EQ(host.sms.size(), 1u);
  EXPECT_TRUE(host.sms[0].handle);
  EXPECT_EQ(host.sms[0].text, kTwoBuyRowsStatus);
  EXPECT_EQ(host.sms[0].cafe, 7);
  EXPECT_EQ(host.clipboard, std::vector<std::wstring>{kTwoBuyRowsStatus});

  // The SMS sending's result is the answer; a refused SMS is not a sent one.
  host.smsResult = 0;
  // The call's result is the fake's smsResult: 0 when refused, 1 when sent.
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, true, false), 0);
  host.smsResult = 1;
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, true, false), 1);
}

// The status sent by SMS and the one copied give an overseas stock's prices in dollars with
// their cents, a domestic one's in won.
TEST_F(CafeGridActionsTest, TheStatusKeepsEachStocksCurrency) {
  // With marketLetter 'N', the stock's prices are printed with two decimals and a dollar sign
  // (187.45$, 150.50$). The domestic row keeps its grouped won price. Profit 24.56 rounds to 24.6.
  CafeStockInfo_s apple = Listed(L"AAPL", L"애플", 187.45);
  apple.marketLetter = 'N';
  host.stocks[L"AAPL"] = apple;
  AddRow(kSamsungBuy);
  AddRow({L"AAPL", L"애플", 6, 1, 1, 150.5, 24.56, 10, 5});
  const std::wstring apples =
      L"▶종목 2 : 애플(AAPL)\n◈현재가 : 187.45$ (수익률 : 24.6%)\n"
      L"♥추천가 : 150.50$(최저익절:10.0% / 손절: 5.0%)\n\n";
  // Both commands build the same text, and the SMS command sends exactly what it copied.
  for (int command : {ID_REC_MENU_STATUS, ID_REC_MENU_SMS}) {
    SCOPED_TRACE(command);
    host.clipboard.clear();
    host.sms.clear();
    Grid().SelectRow(0);
    Grid().SelectRow(1, true);
    host.menuChoice = command;
    actions.ShowRecMenu(Grid(), *Grid().GetRecord(0), POINT{});
    ASSERT_EQ(host.clipboard.size(), 1u);
    EXPECT_NE(host.clipboard[0].find(L"◈현재가 : 71,500원 ("), std::wstring::npos)
        << WideToUtf8(host.clipboard[0]);
    EXPECT_NE(host.clipboard[0].find(apples), std::wstring::npos) << WideToUtf8(host.clipboard[0]);
    if (command == ID_REC_MENU_SMS) {
      ASSERT_EQ(host.sms.size(), 1u);
      EXPECT_EQ(host.sms[0].text, host.clipboard[0]);
    }
  }
}

// A buy row whose code the master list lacks is left out of the status, not numbered 2. A
// copy-only call returns 0.
TEST_F(CafeGridActionsTest, StatusSkipsUnlistedStocksAndIsOnlyForManagers) {
  AddRow(kSamsungBuy);
  AddRow({L"999999", L"없는 종목", 9, 1, 1, 1000, 1, 1, 1});
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, false, true), 0);
  ASSERT_EQ(host.clipboard.size(), 1u);
  EXPECT_NE(host.clipboard[0].find(L"▶종목 1 : 삼성전자"), std::wstring::npos);
  EXPECT_EQ(host.clipboard[0].find(L"▶종목 2"), std::wstring::npos);

  // For a non-manager nothing is built: no copy, no SMS and not even a master-list search.
  host.manager = 0;
  host.clipboard.clear();
  host.lookups.clear();
  EXPECT_EQ(actions.BuildRecStatusText(Grid(), nullptr, true, true), 0);
  EXPECT_TRUE(host.clipboard.empty());
  EXPECT_TRUE(host.sms.empty());
  EXPECT_TRUE(host.lookups.empty());
}

// A row with approval 0 gets no menu at all. For an approved row, the watch command touches none
// of the recorders and shows no box. Buy orders the row's code, Info selects it in mode 2, and
// choice 0 does nothing.
TEST_F(CafeGridActionsTest, TheMenuIsOnlyForApprovedRowsAndItsCommandsDoWhatTheySay) {
  CMyReportRecordBase* locked = AddRow({L"005930", L"***", 1, 1, 0, 70000, 0, 0, 0});
  RightClick(locked);
  EXPECT_EQ(host.menuShown, 0);

  CMyReportRecordBase* open = AddRow(kNaverBuy);
  host.menuChoice = ID_REC_MENU_WATCH_ON;
  RightClick(open);
  EXPECT_EQ(host.menuShown, 1);
  EXPECT_TRUE(host.clipboard.empty() && host.sms.empty() && host.bought.empty() &&
              host.selected.empty());
  EXPECT_TRUE(Boxes().empty());

  host.menuChoice = ID_REC_MENU_BUY;
  RightClick(open);
  EXPECT_EQ(host.bought, std::vector<std::wstring>{L"035420"});
  host.menuChoice = ID_REC_MENU_INFO;
  RightClick(open);
  ASSERT_EQ(host.selected.size(), 1u);
  EXPECT_EQ(host.selected[0], std::make_pair(std::wstring(L"035420"), 2));
  // A menu closed without a choice does nothing.
  host.menuChoice = 0;
  RightClick(open);
  EXPECT_EQ(host.bought.size(), 1u);
  EXPECT_EQ(host.selected.size(), 1u);
}

// A sent order shows nothing until its outcome is delivered. Then kPlaced gives an INFORMATION
// box, and kRefused or kUnknown an ERROR box with their own tags. An order that did not go out
// fails at once, with the view's reason added after a blank line when one is given.
TEST_F(CafeGridActionsTest, TheMenusBuyGoesOutOnceAndItsOutcomeIsTold) {
  CMyReportRecordBase* row = AddRow(kNaverBuy);
  struct Case {
    bool sent;
    CafeOrderOutcome outcome;
    const wchar_t* why;  // what the view says of an order that did not go out
    const char* caption;
    const char* text;
  } cases[] = {
      {true, CafeOrderOutcome::kPlaced, L"", "INFORMATION", "주문 결과[성공] NAVER(035420) 1주"},
      {true, CafeOrderOutcome::kRefused, L"", "ERROR", "주문 결과[실패] NAVER(035420) 1주"},
      {true, CafeOrderOutcome::kUnknown, L"", "ERROR", "주문 결과[미확인] NAVER(035420) 1주"},
      {false, CafeOrderOutcome::kNotSent, L"", "ERROR", "주문 결과[실패] NAVER(035420) 1주"},
      {false, CafeOrderOutcome::kNotSent, L"주문할 기본 계좌가 없습니다.", "ERROR",
       "주문 결과[실패] NAVER(035420) 1주\n\n주문할 기본 계좌가 없습니다."},
  };
  for (const Case& c : cases) {
    orv::win::ScriptMessageBoxes({});
    host.bought.clear();
    host.orderDone = nullptr;
    host.ordersRun = c.sent;
    host.whyNotSent = c.why;
    actions.RunRecMenuCommand(Grid(), *row, ID_REC_MENU_BUY);
    EXPECT_EQ(host.bought, std::vector<std::wstring>{L"035420"});
    // A sent order's outcome comes later, from the order worker.
    if (c.sent) {
      EXPECT_TRUE(Boxes().empty());
      ASSERT_TRUE(host.orderDone);
      host.orderDone(c.outcome);
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, c.text);
  }
  // A reply after the dialog's actions are gone is dropped.
  host.ordersRun = true;
  // A separate actions object whose order completion is still held by the host when the object is
  // destroyed.
  auto gone = std::make_unique<CCafeGridActions>(host);
  gone->RunRecMenuCommand(Grid(), *row, ID_REC_MENU_BUY);
  gone.reset();
  orv::win::ScriptMessageBoxes({});
  // Delivered after the reset, the outcome shows no box, so the completion must not reach the
  // destroyed object.
  host.orderDone(CafeOrderOutcome::kPlaced);
  EXPECT_TRUE(Boxes().empty());
}

// Without a composer, both messenger commands fail with an ERROR box that names the open or closed
// variant.
TEST_F(CafeGridActionsTest, MessengerTextsGoThroughTheComposerAndSayWhatBecameOfThem) {
  CMyReportRecordBase* row = AddRow(kSamsungBuy);
  // No composer: the text cannot be made.
  actions.RunRecMenuCommand(Grid(), *row, ID_REC_MENU_MSG_OPEN);
  actions.RunRecMenuCommand(Grid(), *row, ID_REC_MENU_MSG_CLOSED);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "카톡 문자(종목 ◎공개)를 생성하지 못했습니다.");
  EXPECT_EQ(boxes[1].text, "카톡 문자(종목 ■비공개■)를 생성하지 못했습니다.");
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);

  // With a composer, the closed command sends one request built from the row: kind 1, recPrice and
  // buyPrice 70000, AddRow's 66500 and 73500, and the row's buy reason. The success box quotes the
  // reason the composer returned.
  actions.SetComposer(&composer);
  orv::win::ScriptMessageBoxes({});
  actions.RunRecMenuCommand(Grid(), *row, ID_REC_MENU_MSG_CLOSED);
  ASSERT_EQ(composer.requests.size(), 1u);
  const CafeMessengerRequest_s& request = composer.requests[0];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.kind, 1);
  EXPECT_EQ(request.recPrice, 70000);
  EXPECT_EQ(request.buyPrice, 70000);
  EXPECT_DOUBLE_EQ(request.stopLossPrice, 66500);
  EXPECT_DOUBLE_EQ(request.lowestTakeProfitPrice, 73500);
  EXPECT_EQ(request.takeProfitRate1, 5);
  EXPECT_EQ(request.buyReason, L"실적 개선");
  ASSERT_NE(request.stock, nullptr);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "INFORMATION");
  EXPECT_EQ(boxes[0].text,
            "[삼성전자/005930] 종목 추천 카톡 문자(■비공개■)를 생성했습니다.\n-----\n사유 : 실적 "
            "개선\n-----\n\n카톡창에 Ctrl+V만 하세요");

  // The composer failing is an error, as is a code no market lists (no stock to compose for).
  composer.composeResult = 0;
  orv::win::ScriptMessageBoxes({});
  actions.RunRecMenuCommand(Grid(), *row, ID_REC_MENU_MSG_OPEN);
  composer.composeResult = 1;
  // The requests count shows that only the closed command and the failed open command reached the
  // composer. An unlisted code fails before any request is made.
  CMyReportRecordBase* unlisted = AddRow({L"999999", L"없는 종목", 9, 1, 1, 1000, 1, 1, 1});
  actions.RunRecMenuCommand(Grid(), *unlisted, ID_REC_MENU_MSG_OPEN);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "카톡 문자(종목 ◎공개)를 생성하지 못했습니다.");
  EXPECT_EQ(boxes[1].text, "카톡 문자(종목 ◎공개)를 생성하지 못했습니다.");
  EXPECT_EQ(composer.requests.size(), 2u);
}

// The certify button opens the result page with the current cafe and the row's recommendation
// number (3) in the extra query, and returns 0.
TEST_F(CafeGridActionsTest, CertifyButtonOpensTheResultPageOfTheRecommendation) {
  CMyReportRecordBase* row = AddRow(kSamsungBuy);  // recommendation 3
  EXPECT_EQ(Button(row, kCafeButtonConfirm), 0);
  EXPECT_EQ(host.pages, std::vector<std::wstring>{
                            L"추천종목 결과 인증|stock/cafe_rec_items_result|&cafe=7&rec=3"});
  EXPECT_TRUE(Boxes().empty());

  // With no current cafe (0), the button shows an ERROR box and opens no page.
  host.cafe = 0;
  Button(row, kCafeButtonConfirm);
  EXPECT_EQ(host.pages.size(), 1u);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "추천된 것만 인증 파일을 업로드 가능합니다.");
  EXPECT_EQ(boxes[0].caption, "ERROR");

  // A code no market lists: the click does nothing.
  host.cafe = 7;
  // An unlisted code makes the button do nothing: no page and no box.
  CMyReportRecordBase* unlisted = AddRow({L"999999", L"없는 종목", 9, 1, 1, 1000, 1, 1, 1});
  Button(unlisted, kCafeButtonConfirm);
  EXPECT_EQ(host.pages.size(), 1u);
}

TEST_F(CafeGridActionsTest, InfoSellAndRebuyButtons) {
  CMyReportRecordBase* row = AddRow(kSamsungBuy);
  Button(row, kCafeButtonInfo);
  // Button id 0 selects the stock in mode 0, the same as the info button's request.
  Button(row, 0);
  ASSERT_EQ(host.selected.size(), 2u);
  EXPECT_EQ(host.selected[1], std::make_pair(std::wstring(L"005930"), 0));

  // Without a composer: the sell and rebuy buttons show nothing.
  Button(row, kCafeButtonSell);
  Button(row, kCafeButtonRebuy);
  EXPECT_TRUE(Boxes().empty());

  // With a composer, the sell button shows instructions that quote recPrice 70000 unformatted.
  actions.SetComposer(&composer);
  Button(row, kCafeButtonSell);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "INFORMATION");
  EXPECT_EQ(boxes[0].text,
            "[매도] 삼성전자(005930)\n상단의 정보창에서 \n익절시에는 가격을 70000보다 크게 "
            "입력하신후,\n손절(Losscut)시에는 가격을 70000보다 낮게 입력하신후,\n매도 문자 송신을 "
            "눌러주세요.");

  // Results are looked at in this order. A negative item result shows its code in an ERROR box. A
  // current price of 0 asks for a quote and tells the user to retry. Rebuy fails on 0 and succeeds
  // on 1 with a box starting "[재매수 추천]".
  struct Case {
    int button;
    int result;
    double price;
    const char* caption;
    const char* text;
  } cases[] = {
      {kCafeButtonSell, -3, 71500, "ERROR", "에러(-3)가 발생했습니다."},
      {kCafeButtonSell, 1, 0, "NOTIFICATION",
       "현재 시세가 조회되지 않아서, 시세 요청했습니다.\n잠시후 다시 시도해 주세요."},
      {kCafeButtonRebuy, 0, 71500, "ERROR", "에러가 발생했습니다."},
      {kCafeButtonRebuy, 1, 71500, "INFORMATION", nullptr},
  };
  for (const Case& c : cases) {
    orv::win::ScriptMessageBoxes({});
    composer.itemResult = c.result;
    host.stocks[L"005930"].curPrice = c.price;
    Button(row, c.button);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.button << " " << c.result;
    EXPECT_EQ(boxes[0].caption, c.caption);
    if (c.text) {
      EXPECT_EQ(boxes[0].text, c.text);
    } else {
      EXPECT_EQ(boxes[0].text.rfind("[재매수 추천] 삼성전자(005930)\n", 0), 0u);
    }
  }
  // Each of the five composer calls records its kind: sell passes 2 and rebuy passes 1. The
  // price-0 case still reached the composer, while the two calls made without a composer added
  // nothing.
  EXPECT_EQ(composer.kinds, (std::vector<int>{2, 2, 2, 1, 1}));
}

// A row in state 2 is used for the result button.
TEST_F(CafeGridActionsTest, ResultButtonRemovesTheStockAndItsRowOnYes) {
  CCafeStockRecord* row = AddRow({L"005930", L"삼성전자", 3, 1, 1, 70000, 0, 0, 0, 2});

  // IDNO keeps both the stock and its row.
  orv::win::ScriptMessageBoxes({IDNO});
  Button(row, kCafeButtonResult);
  EXPECT_EQ(Grid().GetRecordCount(), 1);
  EXPECT_TRUE(host.removed.empty());

  // IDYES removes the stock through the host and its row from the grid, leaving no records and no
  // rows.
  orv::win::ScriptMessageBoxes({IDYES});
  Button(row, kCafeButtonResult);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "삼성전자(을)를 자동매수 목록에서 해제/삭제할까요?");
  EXPECT_EQ(host.removed, std::vector<std::wstring>{L"005930"});
  EXPECT_EQ(Grid().GetRecordCount(), 0);
  EXPECT_EQ(Grid().GetRowCount(), 0);
}

// A cafe download as the dialog receives it: the recommended stocks of `cafe`, each buying
// unless `closed`, shown by name when `approved`.
struct RecSpec {
  // approved 0 makes a row that shows "***" as its name. closed 1 makes the recommendation
  // finished instead of buying.
  const wchar_t* code;
  const wchar_t* name;
  uint8_t approved;
  int32_t closed;
};
// Recommendation numbers run from 1 in list order, and every stock is a buy.
CafeSnapshotPtr CafeDownload(int32_t cafe, std::vector<RecSpec> specs) {
  auto snapshot = std::make_shared<CafeSnapshot_s>();
  snapshot->recItemsCafe = cafe;
  int32_t number = 0;
  for (const RecSpec& spec : specs) {
    CafeRecStock_s stock;
    stock.market = 1;
    stock.marketLetter = '1';
    stock.nation = 1;
    stock.code = spec.code;
    stock.name = spec.name;
    stock.approved = spec.approved;
    stock.values.recIndex = ++number;
    stock.values.tradeSide = 1;
    stock.values.closed = spec.closed;
    snapshot->recStocks.push_back(stock);
  }
  return snapshot;
}

// Reads the code column in record order.
std::vector<std::wstring> RowCodes(const CMyReportCtrl& grid) {
  std::vector<std::wstring> codes;
  for (int i = 0; i < grid.GetRecordCount(); ++i)
    codes.push_back(grid.GetRecord(i)->GetTextValue(CCafeStockRecord::kColCode));
  return codes;
}

// A cafe download that lands while the question of the "결과" button is open builds the rows
// again (the stock's recommendation finished) or replaces them (another cafe): after "yes" the
// stock leaves the auto-buy list and the row that shows it now goes; when no row shows it any
// more the user is told so.
TEST_F(CafeGridActionsTest, ResultButtonActsOnTheRowThatShowsTheStockAfterTheQuestion) {
  // The download lands in the box observer while the question is open. For the same cafe, it
  // rebuilds the stock's row as finished. The row removed after "yes" is the rebuilt one, leaving
  // only 035420. For cafe 8, no row shows the stock, so only the notice follows.
  struct Case {
    const char* what;
    CafeSnapshotPtr landing;
    std::vector<std::wstring> rowsAfter;
    const char* notice;  // null: none
  } cases[] = {
      {"the row is built again",
       CafeDownload(7, {{L"005930", L"삼성전자", 1, 1}, {L"035420", L"NAVER", 1, 0}}),
       {L"035420"}, nullptr},
      {"another cafe's rows replace it", CafeDownload(8, {{L"000660", L"SK하이닉스", 1, 0}}),
       {L"000660"},
       "삼성전자(005930)(을)를 자동매수 목록에서 해제했습니다.\n"
       "이 종목의 행은 그 사이 새로 받은 추천 목록에서 이미 없어졌습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grids.ClearRecGrids();
    host.removed.clear();
    grids.FillCafeRows(
        CafeDownload(7, {{L"005930", L"삼성전자", 1, 0}, {L"035420", L"NAVER", 1, 0}}));
    CMyReportRecordBase* row = FindCafeRowByCode(Grid(), L"005930");
    ASSERT_NE(row, nullptr);
    // IDYES answers the question, and IDOK answers the notice that only the second case shows.
    orv::win::ScriptMessageBoxes({IDYES, IDOK});
    bool landed = false;
    // landed makes the download land only during the first box, the question, so the later notice
    // cannot rebuild the rows again.
    orv::win::SetMessageBoxObserver([&](const orv::win::MessageBoxCall&) {
      if (!landed) grids.FillCafeRows(c.landing);
      landed = true;
    });
    Button(row, kCafeButtonResult);
    orv::win::SetMessageBoxObserver(nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.notice ? 2u : 1u);
    if (c.notice) {
      EXPECT_EQ(boxes[1].caption, "NOTIFICATION");
      EXPECT_EQ(boxes[1].text, c.notice);
    }
    EXPECT_EQ(host.removed, std::vector<std::wstring>{L"005930"});
    EXPECT_EQ(RowCodes(Grid()), c.rowsAfter);
    EXPECT_EQ(Grid().GetRowCount(), static_cast<int>(c.rowsAfter.size()));
  }
}

// A download that lands while the recommendation menu is open: the command runs for the row
// that shows the stock now; a row gone meanwhile, or built again without the membership's
// approval, runs nothing, above all places no order, and the user is told why.
TEST_F(CafeGridActionsTest, MenuCommandRunsOnlyForTheRowThatStillShowsTheStock) {
  // The download lands between showing the menu and running its choice. A same-cafe rebuild with
  // approval still places the order and shows no box. A withdrawn approval, or another cafe's
  // rows, places no order and shows one notification.
  struct Case {
    const char* what;
    CafeSnapshotPtr landing;
    bool runs;
  } cases[] = {
      {"the row is built again",
       CafeDownload(7, {{L"005930", L"삼성전자", 1, 1}}), true},
      {"the approval is withdrawn", CafeDownload(7, {{L"005930", L"삼성전자", 0, 0}}), false},
      {"another cafe's rows replace it", CafeDownload(8, {{L"000660", L"SK하이닉스", 1, 0}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grids.ClearRecGrids();
    grids.FillCafeRows(CafeDownload(7, {{L"005930", L"삼성전자", 1, 0}}));
    CMyReportRecordBase* row = FindCafeRowByCode(Grid(), L"005930");
    ASSERT_NE(row, nullptr);
    host.bought.clear();
    // The lambda captures c by reference and is cleared after the right-click, so it never runs
    // once the case has ended.
    host.whileMenuOpen = [&] { grids.FillCafeRows(c.landing); };
    host.menuChoice = ID_REC_MENU_BUY;
    orv::win::ScriptMessageBoxes({IDOK});
    RightClick(row);
    host.whileMenuOpen = nullptr;
    EXPECT_EQ(host.menuShown, 1);
    host.menuShown = 0;
    EXPECT_EQ(host.bought, c.runs ? std::vector<std::wstring>{L"005930"}
                                  : std::vector<std::wstring>{});
    const auto boxes = Boxes();
    if (c.runs) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "NOTIFICATION");
      EXPECT_EQ(boxes[0].text, WideToUtf8(MakeCafeRowGoneText(L"삼성전자", L"005930")));
      EXPECT_EQ(boxes[0].text.rfind("삼성전자(005930) 종목의 행이 그 사이 새로 받은 추천 목록에서 "
                                    "없어졌거나 바뀌었습니다.\n선택하신 명령은 실행하지 않았습니다.",
                                    0),
                0u);
    }
  }
}

// The editor opens on row 0 in the column where the button was clicked.
TEST_F(CafeGridActionsTest, ReasonButtonsOpenTheCellEditor) {
  CMyReportRecordBase* row = AddRow(kSamsungBuy);
  Button(row, kCafeButtonReason, CCafeStockRecord::kColBuyReason);
  Button(row, kCafeButtonReason, CCafeStockRecord::kColSellReason);
  EXPECT_EQ(host.editors, (std::vector<std::pair<int, int>>{{0, 23}, {0, 24}}));
}

// A download that lands while the reason pop-up is open builds the rows again: when the edit
// ends the pop-up's row is the one that now shows the stock, found by its code; once the stock
// has left the list, the user is told (the stock named, the typed text shown) instead of the
// text being dropped.
TEST_F(CafeGridActionsTest, TheReasonEditorFindsItsRowAgainByTheStock) {
  // A sell row is added first, so the buy row is not at index 0 before the rebuild.
  AddRow(kHynixSell);
  CMyReportRecordBase* row = AddRow(kSamsungBuy);
  Button(row, kCafeButtonReason, CCafeStockRecord::kColBuyReason);
  ASSERT_TRUE(host.editorRow && host.editorRowGone);
  EXPECT_EQ(host.editorRow(), row);
  // The original record id, kept to show that the rebuilt row is matched by stock code and not by
  // id.
  const uint64_t openedId = row->GetRecordId();

  // The rows built again, in another order, under new record ids.
  Grid().ResetContent();
  // Rebuilt first this time, so both the order and the record id differ from the original.
  CMyReportRecordBase* rebuilt = AddRow(kSamsungBuy);
  AddRow(kHynixSell);
  ASSERT_NE(rebuilt->GetRecordId(), openedId);
  EXPECT_EQ(host.editorRow(), rebuilt);
  EXPECT_TRUE(Boxes().empty());

  // The stock gone from the list: no row, and the user is told.
  Grid().RemoveRecord(rebuilt);
  Grid().Populate();
  // Once no row shows the stock, the lookup gives null. Reporting the typed text through
  // editorRowGone shows a notification that names the stock and keeps the text.
  EXPECT_EQ(host.editorRow(), nullptr);
  host.editorRowGone(L"새 매수 이유");
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "NOTIFICATION");
  EXPECT_EQ(boxes[0].text,
            WideToUtf8(MakeCafeReasonRowGoneText(L"삼성전자", L"005930", L"새 매수 이유")));
  EXPECT_EQ(boxes[0].text.rfind("삼성전자(005930) 종목의 행이 그 사이 새로 받은 추천 목록에서 "
                                "없어져서",
                                0),
            0u);
  EXPECT_NE(boxes[0].text.find("새 매수 이유"), std::string::npos);
}

// Ticking an approved row's interest check reports value 1 for its code to the host and marks the
// record modified.
TEST_F(CafeGridActionsTest, InterestTickTellsTheViewOnlyForApprovedRows) {
  CMyReportRecordBase* approved = AddRow(kSamsungBuy);
  CMyReportRecordBase* locked = AddRow({L"000660", L"***", 2, 1, 0, 0, 0, 0, 0});

  // The user ticks the check of each row as the grid window would.
  EXPECT_TRUE(Grid().OnToggleCheck(0, CCafeStockRecord::kColInterest));
  // Only the first tick reached the host. The locked row's tick never adds to interests.
  EXPECT_EQ(host.interests, (std::vector<std::pair<std::wstring, int>>{{L"005930", 1}}));
  EXPECT_TRUE(approved->IsModified());

  // Ticking a locked row leaves its check off and asks whether to join. IDYES opens the join page
  // of the current cafe 7, and IDNO opens nothing.
  orv::win::ScriptMessageBoxes({IDYES});
  Grid().OnToggleCheck(1, CCafeStockRecord::kColInterest);
  EXPECT_EQ(host.interests.size(), 1u);
  EXPECT_FALSE(locked->GetCheckValue(CCafeStockRecord::kColInterest));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "QUESTION");
  EXPECT_EQ(boxes[0].text,
            "카페에 가입하지 않으면, 관심종목에 추가할 수 없습니다.\n먼저 카페에 가입해 "
            "주세요.\n\n카페에 가입할까요?\n(가입비용은 카페마다 다를수 있습니다.)");
  EXPECT_EQ(host.joinPages, std::vector<int32_t>{7});

  orv::win::ScriptMessageBoxes({IDNO});
  Grid().OnToggleCheck(1, CCafeStockRecord::kColInterest);
  EXPECT_EQ(host.joinPages.size(), 1u);

  // Other columns and other grids are not acted on.
  EXPECT_EQ(Notify(orv::ui::REPORT_NM_VALUECHANGED, approved, CCafeStockRecord::kColRecPrice), 0);
  // A notification carrying the member grid's control id is ignored even for the interest column,
  // and returns 0.
  ReportNotify member;
  member.code = orv::ui::REPORT_NM_VALUECHANGED;
  member.ctrlId = kCafeMemberGridId;
  member.grid = &Grid();
  member.record = approved;
  member.column = CCafeStockRecord::kColInterest;
  EXPECT_EQ(actions.OnGridNotify(member), 0);
  EXPECT_EQ(host.interests.size(), 1u);
}

// A downloaded recommendation becomes a row whose values read back unchanged. targetPrice and
// cutPrice become the lowest take-profit and stop-loss prices.
TEST(CafeRowValues, DownloadedRecommendationsBuildRowsWithTheirNumbersAndButtons) {
  CCafeDlgGrids grids;
  CafeRecStock_s stock;
  stock.market = 1;
  stock.code = L"005930";
  stock.name = L"삼성전자";
  stock.approved = 1;
  stock.marketLetter = '1';
  stock.nation = 1;
  CafeRecItemValues_s& item = stock.values;
  item.recIndex = 41;
  item.tradeSide = 1;
  item.recPrice = 70000;
  item.targetPrice = 73500;
  item.cutPrice = 66500;
  item.profit = 2.5;
  item.buyReason = L"실적 개선";

  // Makes the viewer a manager, so the running recommendation gets the sell and certify buttons.
  grids.SetCafeManagerFlags(1, false);
  grids.FillRecItemRows({stock}, 7, 0, false, true);
  ASSERT_EQ(grids.InterestGrid().GetRecordCount(), 1);
  CMyReportRecordBase* row = grids.InterestGrid().GetRecord(0);
  const CafeRecRowValues_s read = ReadCafeRecRow(*row);
  EXPECT_EQ(read.recNumber, 41);
  EXPECT_EQ(read.approval, 1);
  EXPECT_EQ(read.tradeSide, 1);
  EXPECT_EQ(read.recPrice, 70000);
  EXPECT_EQ(read.lowestTakeProfitPrice, 73500);
  EXPECT_EQ(read.stopLossPrice, 66500);
  EXPECT_EQ(read.buyReason, L"실적 개선");
  // A manager's running recommendation offers "매도", then "인증".
  const auto& buttons = row->GetItem(CCafeStockRecord::kColName)->buttons;
  // Exactly two buttons, in this order.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].caption, L"매도");
  EXPECT_EQ(buttons[1].caption, L"인증");

  // The next download's numbers reach the row shown already.
  item.profit = -1.25;
  // A second fill with the same stock updates the existing record instead of adding or replacing
  // one.
  grids.FillRecItemRows({stock}, 7, 0, false, true);
  ASSERT_EQ(grids.InterestGrid().GetRecordCount(), 1);
  // The same pointer as before, so references held elsewhere to the row stay valid.
  EXPECT_EQ(grids.InterestGrid().GetRecord(0), row);
  EXPECT_EQ(ReadCafeRecRow(*row).profit, -1.25);
  grids.ClearRecGrids();
}

// "name buttons" of each row, in grid order.
std::vector<std::wstring> NamesAndButtons(CMyReportCtrl& grid) {
  // Joins each row's name with the captions of its name-column buttons, in grid order.
  std::vector<std::wstring> rows;
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    CMyReportRecordBase* row = grid.GetRecord(i);
    std::wstring text = row->GetTextValue(CCafeStockRecord::kColName);
    for (const auto& button : row->GetItem(CCafeStockRecord::kColName)->buttons)
      text += L" " + button.caption;
    rows.push_back(text);
  }
  return rows;
}

// Each step changes the second stock's standing and refills the grid. Both rows stay in place: the
// first keeps its buttons, while the second gets "결과" when finished, "재매수" when the viewer
// manages, and "***" when its approval is withdrawn.
TEST(CafeRowValues, ARowWhoseStandingChangedIsBuiltAgainInItsPlace) {
  CCafeDlgGrids grids;
  std::vector<CafeRecStock_s> stocks;
  for (const auto& [code, name] : {std::pair{L"000660", L"SK하이닉스"}, {L"005930", L"삼성전자"}}) {
    CafeRecStock_s stock;
    stock.market = 1;
    stock.code = code;
    stock.name = name;
    stock.approved = 1;
    stock.marketLetter = '1';
    stock.values.recIndex = static_cast<int32_t>(10 + stocks.size());
    stock.values.tradeSide = 1;
    stocks.push_back(stock);
  }
  CMyReportCtrl& grid = grids.InterestGrid();
  // Rows listed before their values: numbered by place, only "인증".
  grids.FillRecItemRows(stocks, 7, 0, false);
  // Filled without the last argument, as before any values arrive, each row shows only "인증".
  EXPECT_EQ(NamesAndButtons(grid),
            (std::vector<std::wstring>{L"SK하이닉스 인증", L"삼성전자 인증"}));

  // The standing each step gives the second stock: approval, the viewer's manager flag and the
  // closed state, with the rows expected afterwards.
  struct Step {
    const char* what;
    uint8_t approvedSecond;
    int managerFlag;
    int32_t closedSecond;
    std::vector<std::wstring> rows;
  } steps[] = {
      {"values arrive", 1, 0, 0, {L"SK하이닉스 정보 인증", L"삼성전자 정보 인증"}},
      {"the second finishes", 1, 0, 1, {L"SK하이닉스 정보 인증", L"삼성전자 결과 인증"}},
      {"the viewer manages", 1, 1, 1, {L"SK하이닉스 매도 인증", L"삼성전자 재매수 인증"}},
      {"the second is withdrawn", 0, 1, 1, {L"SK하이닉스 매도 인증", L"*** 인증"}},
  };
  // Refilling with the last argument true, as the test at the top does, delivers the values that
  // bring in the info, result, sell and rebuy buttons.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    stocks[1].approved = step.approvedSecond;
    stocks[1].values.closed = step.closedSecond;
    grids.SetCafeManagerFlags(step.managerFlag, false);
    grids.FillRecItemRows(stocks, 7, 0, false, true);
    EXPECT_EQ(NamesAndButtons(grid), step.rows);
    // Each row holds its stock's key; the numbers are the server's.
    for (int i = 0; i < 2; ++i) {
      // After each rebuild the rows keep their stock codes and the server's numbers 10 and 11, not
      // numbers based on their places.
      auto* row = dynamic_cast<CCafeStockRecord*>(grid.GetRecord(i));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->GetStockCode(), stocks[static_cast<size_t>(i)].code);
      EXPECT_EQ(ReadCafeRecRow(*row).recNumber, 10 + i);
    }
  }
  grids.ClearRecGrids();
}

}  // namespace

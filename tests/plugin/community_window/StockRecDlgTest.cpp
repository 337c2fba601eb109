// The recommendation composer as the program makes it: the page "종목 추천하기" of the cafe
// dialog, filled by the trading view's recommendation of a stock, composing as the user picks
// kinds and rates, and sending to the loopback web server: the upload, then the SMS chunks on
// its timer, the profit check and the join request.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/window/CafeDlg.h"
#include "plugin/community/window/StockRecDlg.h"
#include "plugin/view/PelomarLoginEngine.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/StockRecords.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/plugin/view/ViewStage.h"

using orv::test::PumpUntil;
using orv::test::RecordedRequest;

namespace {

// Returns the named form part's content, or "<absent>" when the request has no such part, so a
// missing field can be compared as a plain string instead of dereferencing null. The profit check
// relies on this to show that code_3 was not sent.
std::string Part(const RecordedRequest& r, const char* name) {
  const orv::test::FormPart* part = r.Part(name);
  return part ? part->content : "<absent>";
}

// Each test starts from a fresh stage and a running loopback server. The server holds one user
// (index 77, token tk-77) and cafe 8, which that user manages and which has 25 phone numbers. The
// saved composer rates are reset, a view is built whose cafe dialog holds the composer, and three
// master stocks are added for the tests to look up.
class StockRecDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage_.Prepare();
    // The server is started before its base URL is copied into the run settings, so the view
    // created below sends its requests to this peer. A failed start ends the setup there.
    ASSERT_TRUE(peer_.Start());
    // Writing with snprintf and the buffer's sizeof cuts a long URL short instead of running past
    // the fixed array.
    std::snprintf(stage_.run.szWebApiBase, sizeof stage_.run.szWebApiBase, "%s",
                  peer_.BaseUrl().c_str());
    orv::test::WebServerUser user;
    user.userId = "member";
    user.userIdx = 77;
    user.token = "tk-77";
    peer_.AddUser(user);
    orv::test::WebServerCafe cafe;
    cafe.idx = 8;
    cafe.title = "테스트 카페";
    cafe.managerIdx = 77;
    // The numbers run from 01010000000 to 01010000024. Twenty-five of them let the upload test see
    // the chunks come out as 10, 10 and 5.
    for (int i = 0; i < 25; ++i) cafe.phones.push_back("010" + std::to_string(10000000 + i));
    peer_.ServeCafes({cafe});
    peer_.ServeRecommendations();
    // The composer's saved rates start at their defaults.
    for (const auto& [key, value] : {std::pair<const char*, int>{"STOCK_REC-m_bRecFree", 1},
                                     {"STOCK_REC-m_nLosscutRate", -10},
                                     {"STOCK_REC-m_nInvestRate", 10},
                                     {"STOCK_REC-m_nInvestDays", 30},
                                     {"STOCK_REC-m_nPlusRate", 5},
                                     {"STOCK_REC-m_nPlusRate2", 20},
                                     {"STOCK_REC-m_nSellRate", 100}})
      orv::win::WriteProfileInt("Settings", key, value);
    // The maker is installed before CreateView. TearDown puts back an empty PelomarChildMakers so
    // the next test does not inherit it.
    InstallCafeDialogMaker();
    view_ = stage_.CreateView();
    ASSERT_NE(view_, nullptr);
    // The dynamic_cast yields null when the view's cafe dialog is not a CCafeDlg, and the
    // assertion turns that into a failure instead of a crash on the calls that follow.
    dialog_ = dynamic_cast<CCafeDlg*>(view_->CafeDialog());
    ASSERT_NE(dialog_, nullptr);
    rec_ = dialog_->Composer();
    ASSERT_NE(rec_, nullptr) << "the cafe dialog has no composer";
    // At the saved rates of +10 and -10, this 70000 price gives the expected target of 77,000
    // (70000 × 1.10) and stop of 63,000 (70000 × 0.90).
    Stock_s* samsung =
        view_->Engine().Stocks().AddMasterStock(1, L"005930", L"삼성전자", 1, 0, 0, 0, 70000, 0, 0);
    samsung->market_letter = '1';
    samsung->change_rate = 1.5;
    // The price of 200 is what the overseas look-up later shows as 200.00, with a band of
    // 190.00~210.00 (±5%).
    Stock_s* apple =
        view_->Engine().Stocks().AddMasterStock(2, L"AAPL", L"애플", 2, 0, 0, 0, 200, 0, 0);
    apple->market_letter = 'N';
    // The third stock is kept at a price of 0. It is the third of the recommended stocks handed
    // over by SignInAsManager.
    view_->Engine().Stocks().AddMasterStock(1, L"000660", L"SK하이닉스", 1, 0, 0, 0, 0, 0, 0);
  }
  // The view is destroyed only when set, because the first test destroys and recreates it itself.
  // Scripting is stopped so answers left unused do not carry into the next test.
  void TearDown() override {
    if (view_) view_->Destroy();
    orv::win::StopScriptingMessageBoxes();
    ChildMakers() = PelomarChildMakers{};
  }

  // The signed-in manager of cafe 8, as the downloads and the cafe selection hand it over.
  void SignInAsManager() {
    // These are the same index and token that SetUp gave the peer's user. They are written
    // straight into the stage's login record, in place of a real sign-in.
    stage_.login.nUserIdx = 77;
    stage_.login.byWorkRole = 1;
    std::snprintf(stage_.login.szToken, sizeof stage_.login.szToken, "tk-77");
    std::wcscpy(stage_.login.szUserName, L"홍길동");
    // The sender number is set here. One test clears it afterwards to show that no SMS is started
    // without it.
    view_->LoginEngine()->WebLogin().m_settings.smsTel = "0212345678";
    auto record = std::make_shared<CafeRecord_s>();
    record->cafeIndex = 8;
    record->title = L"테스트 카페";
    // Both manager indexes name the signed-in user. The upload test expects the composer to then
    // show the top manager level and enable the recommend button.
    record->managerIndex = record->chiefManagerIndex = 77;
    auto snapshot = std::make_shared<CafeSnapshot_s>();
    snapshot->cafes = std::make_shared<const CafeMap>(CafeMap{{8, record}});
    snapshot->currentCafeIndex = 8;
    snapshot->recItemsCafe = 8;
    // These three entries, in this order, are what the profit check later sends as item_cnt 3 with
    // code_1 and code_2.
    snapshot->recStocks.resize(3);
    snapshot->recStocks[0].market = 1, snapshot->recStocks[0].code = L"005930";
    snapshot->recStocks[1].market = 2, snapshot->recStocks[1].code = L"AAPL";
    snapshot->recStocks[2].market = 1, snapshot->recStocks[2].code = L"000660";
    // The downloads hand the cafe over; the picker's cafe becomes the current one.
    dialog_->CafeFiller().FillCafeGroups(snapshot);
    // Selecting -1 after the hand-over makes the picker's cafe the current one. The assertion
    // checks that the composer took cafe 8 from it.
    dialog_->SelectCafe(-1);
    ASSERT_EQ(rec_->Cafe(), 8);
  }

  // Reads a control's text from the composer, for comparing what it shows.
  std::wstring Text(int id) const { return rec_->GetDlgItemText(id); }

  orv::test::ViewStage stage_;
  orv::test::WebServerPeer peer_;
  CPelomarView* view_ = nullptr;
  CCafeDlg* dialog_ = nullptr;
  CStockRecDlg* rec_ = nullptr;
};

// Checks the fixture's defaults as the composer shows them: -10% loss cut, 30 days, ±3% band, free
// checked. The comment starts as the new-recommendation text, and the recommend button stays
// disabled without a signed-in manager.
TEST_F(StockRecDlgTest, TheComposerIsTheCafeDialogsPageAndStartsFromItsSavedRates) {
  wxNotebook* tabs = dialog_->ComposerTabs();
  ASSERT_EQ(tabs->GetPageCount(), 1u);
  EXPECT_EQ(tabs->GetPage(0), rec_->GetPage());
  EXPECT_EQ(tabs->GetPageText(0), wxString(L"종목 추천하기"));
  EXPECT_EQ(Text(CStockRecDlg::IDC_COMMENT), L"신규 추천");
  EXPECT_FALSE(rec_->IsDlgItemEnabled(CStockRecDlg::IDC_RECOMMEND));
  EXPECT_EQ(Text(CStockRecDlg::IDC_MEMBER_LEVEL), L"--");
  EXPECT_EQ(Text(CStockRecDlg::IDC_LOSSCUT), L"-10%");
  EXPECT_EQ(Text(CStockRecDlg::IDC_DAYS), L"30일");
  EXPECT_EQ(Text(CStockRecDlg::IDC_BAND), L"±3%이하");
  EXPECT_TRUE(rec_->IsDlgButtonChecked(CStockRecDlg::IDC_FREE));

  // The rates the user picks are saved with the window and come back with the next one.
  ASSERT_TRUE(rec_->SelectComboByValue(CStockRecDlg::IDC_DAYS, 90));
  // Selecting a combo entry does not notify the composer by itself. SendCommand runs the handler
  // as a user's pick would, so the new value reaches the composer's state.
  rec_->SendCommand(CStockRecDlg::IDC_DAYS);
  ASSERT_TRUE(rec_->SelectComboByValue(CStockRecDlg::IDC_LOSSCUT, -7));
  rec_->SendCommand(CStockRecDlg::IDC_LOSSCUT);
  // The profile is read right after the destroy, before any new view exists, so the save must
  // happen while the window is torn down. view_ is cleared so TearDown does not destroy it twice.
  view_->Destroy();
  view_ = nullptr;
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_REC-m_nInvestDays", 0), 90);
  EXPECT_EQ(orv::win::GetProfileInt("Settings", "STOCK_REC-m_nLosscutRate", 0), -7);
  // The composer entry selected by the value 90 shows as "91일(3개월)" once the new window reads it
  // back.
  view_ = stage_.CreateView();
  ASSERT_NE(view_, nullptr);
  // rec_ is fetched again because the old composer went with the destroyed view. dialog_ still
  // names the old dialog and is not used again in this test.
  rec_ = dynamic_cast<CCafeDlg*>(view_->CafeDialog())->Composer();
  EXPECT_EQ(Text(CStockRecDlg::IDC_DAYS), L"91일(3개월)");
  EXPECT_EQ(Text(CStockRecDlg::IDC_LOSSCUT), L"-7%");
}

TEST_F(StockRecDlgTest, ARecommendationOfTheViewShowsTheStockAndComposes) {
  // The grid menu's sell recommendation, as the trading view passes it on.
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 2, -1);
  // The fourth argument 2 arrives as the sell kind, and the radio button after the buy button is
  // the one checked. The other tests pass 1 and get a buy.
  EXPECT_EQ(rec_->Kind(), kRecKindSell);
  EXPECT_TRUE(rec_->IsDlgButtonChecked(CStockRecDlg::IDC_KIND_BUY + 1));
  EXPECT_EQ(Text(CStockRecDlg::IDC_RECOMMEND), L"매도 (&Sell)");
  EXPECT_EQ(Text(CStockRecDlg::IDC_CODE), L"005930");
  EXPECT_EQ(Text(CStockRecDlg::IDC_NAME), L"삼성전자");
  EXPECT_EQ(Text(CStockRecDlg::IDC_PRICE), L"70,000");
  EXPECT_EQ(Text(CStockRecDlg::IDC_CHANGE), L"1.5%");
  EXPECT_EQ(Text(CStockRecDlg::IDC_UNIT), L"원");
  EXPECT_EQ(Text(CStockRecDlg::IDC_TARGET1), L"77,000");
  EXPECT_EQ(Text(CStockRecDlg::IDC_STOP), L"63,000");
  // Without a recommended price the sell swaps the stock at 0 %.
  EXPECT_EQ(Text(CStockRecDlg::IDC_COMMENT), L"종목 교체를 위한 매도");
  // The preview is searched for the sell line, and the stream prints the whole preview when it is
  // absent.
  EXPECT_NE(Text(CStockRecDlg::IDC_PREVIEW).find(L"매도: 70,000(보합: 0.0%)"), std::wstring::npos)
      << Text(CStockRecDlg::IDC_PREVIEW);

  // The user picks a buy: the automatic comment goes, the long message is on the clipboard.
  ASSERT_TRUE(rec_->CheckDlgButton(CStockRecDlg::IDC_KIND_BUY, true));
  // As with the combos, checking the radio only changes its state. The command is what drops the
  // automatic sell comment and recomposes.
  rec_->SendCommand(CStockRecDlg::IDC_KIND_BUY);
  EXPECT_EQ(rec_->Kind(), kRecKindBuy);
  EXPECT_EQ(Text(CStockRecDlg::IDC_COMMENT), L"신규 추천");
  // The composed title has to begin with name(code), the current price with its unit, and the ±3
  // band.
  EXPECT_EQ(rec_->Composed().title.find(L"삼성전자(005930)/현재가 : 70,000원/매수구간 : ±3 %"), 0u);
  // If the clipboard cannot be opened, these checks are skipped rather than failed.
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    EXPECT_EQ(data.GetText().ToStdWstring(), rec_->Composed().longText);
    wxTheClipboard->Close();
  }

  // A wider band recomputes the band and the prices from the price.
  ASSERT_TRUE(rec_->SelectComboByValue(CStockRecDlg::IDC_BAND, 5));
  // With the band at 5 the composer recomputes from 70,000. The first target becomes 73,500 (70000
  // × 1.05) while the stop stays at 63,000.
  rec_->SendCommand(CStockRecDlg::IDC_BAND);
  EXPECT_EQ(Text(CStockRecDlg::IDC_BAND_TEXT), L"±5 %");
  EXPECT_EQ(Text(CStockRecDlg::IDC_TARGET1), L"73,500");
  EXPECT_EQ(Text(CStockRecDlg::IDC_STOP), L"63,000");

  // The overseas stock, looked up by the user in the second country: dollars, two decimals.
  ASSERT_TRUE(rec_->SelectComboByValue(CStockRecDlg::IDC_COUNTRY, 2));
  // The country is switched before the look-up. The portal URL pattern is set afterwards but
  // before the search, so the portal address built by the search contains the code.
  rec_->SendCommand(CStockRecDlg::IDC_COUNTRY);
  view_->LoginEngine()->WebLogin().m_settings.foreignStockUrlN = "https://portal.example/%s";
  rec_->SetDlgItemText(CStockRecDlg::IDC_CODE, L" AAPL ");
  // The code is typed with spaces around it and still found as AAPL. The search also makes it the
  // view's current stock.
  rec_->SendCommand(CStockRecDlg::IDC_SEARCH);
  EXPECT_EQ(Text(CStockRecDlg::IDC_PRICE), L"200.00");
  EXPECT_EQ(Text(CStockRecDlg::IDC_UNIT), L"$");
  EXPECT_EQ(Text(CStockRecDlg::IDC_BAND_TEXT), L"190.00~210.00");
  EXPECT_NE(rec_->Composed().shortText.find(L"해외주식매수"), std::wstring::npos);
  EXPECT_EQ(view_->CurStockCode(), L"AAPL");
  EXPECT_NE(dialog_->PortalUrl().find(L"AAPL"), std::wstring::npos) << dialog_->PortalUrl();

  // A look-up that finds nothing says so and leaves no stock.
  orv::win::ScriptMessageBoxes({IDOK, IDOK});
  // Two OK answers cover the two boxes: an unknown name, then an empty edit. Each gets its own
  // message.
  rec_->SetDlgItemText(CStockRecDlg::IDC_CODE, L"없는종목");
  rec_->SendCommand(CStockRecDlg::IDC_SEARCH);
  rec_->SetDlgItemText(CStockRecDlg::IDC_CODE, L"");
  rec_->SendCommand(CStockRecDlg::IDC_SEARCH);
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text,
            "[없는종목] 종목명, 혹은 코드에 해당하는 종목이 없습니다.\n다시 입력해 주세요");
  EXPECT_EQ(calls[1].text, "종목명 혹은 코드를 입력해 주세요");
  EXPECT_FALSE(rec_->Stock().found);
}

TEST_F(StockRecDlgTest, AManagersRecommendationIsUploadedAndItsSmsGoesOutInChunks) {
  SignInAsManager();
  EXPECT_TRUE(rec_->IsDlgItemEnabled(CStockRecDlg::IDC_RECOMMEND));
  EXPECT_EQ(Text(CStockRecDlg::IDC_MEMBER_LEVEL), L"★대표 관리자");
  // The recommendation is shown only after SignInAsManager, so the composer already has cafe 8 and
  // the manager level.
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  rec_->SetDlgItemText(CStockRecDlg::IDC_COMMENT, L"실적 개선");
  // The SMS box is checked and its command sent. This is what makes the upload carry pc_sms_send 1
  // and starts the chunked sending afterwards.
  ASSERT_TRUE(rec_->CheckDlgButton(CStockRecDlg::IDC_SMS, true));
  rec_->SendCommand(CStockRecDlg::IDC_SMS);

  // The user says No first: nothing is sent.
  orv::win::ScriptMessageBoxes({IDNO});
  // With No, only the question box is shown and no upload request reaches the peer.
  rec_->SendCommand(CStockRecDlg::IDC_RECOMMEND);
  EXPECT_TRUE(peer_.RequestsTo("/stock/cafe_rec_items_up").empty());
  auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "QUESTION");
  EXPECT_EQ(calls[0].text.find(
                "홍길동님, ★주식★ 매수 문자/푸시메시지를 보낼까요?\n--------\n●주식매수: "),
            0u)
      << calls[0].text;

  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  // Yes confirms the question and OK closes the information box that follows the upload.
  rec_->SendCommand(CStockRecDlg::IDC_RECOMMEND);
  const auto uploads = peer_.RequestsTo("/stock/cafe_rec_items_up");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(Part(uploads[0], "cafe"), "8");
  EXPECT_EQ(Part(uploads[0], "buy_or_sell"), "1");
  EXPECT_EQ(Part(uploads[0], "pc_sms_send"), "1");
  EXPECT_EQ(Part(uploads[0], "buy_msg"), "실적 개선");
  EXPECT_EQ(Part(uploads[0], "stock_code"), "005930");
  EXPECT_EQ(Part(uploads[0], "author_idx"), "77");
  calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].caption, "INFORMATION");
  EXPECT_EQ(calls[1].text.find("종목 매수 추천을 했으며, 잠시 기다려 주세요."), 0u)
      << calls[1].text;
  // RecIndex holds the index that the upload's answer gave, and the SMS chunks carry it as their
  // rec part.
  EXPECT_EQ(rec_->RecIndex(), 1);

  // Timer 20 posts the 25 numbers as 10, 10 and 5, then stops.
  ASSERT_TRUE(PumpUntil([this] { return !rec_->SmsSending(); }, 10000));
  // PumpUntil runs the event loop, so the timer can fire, until sending ends or 10 s pass.
  const auto chunks = peer_.RequestsTo("/stock/cafe_rec_sms_send");
  ASSERT_EQ(chunks.size(), 3u);
  std::vector<std::string> counts;
  for (const RecordedRequest& r : chunks) counts.push_back(Part(r, "recv_tels_cnt"));
  EXPECT_EQ(counts, (std::vector<std::string>{"10", "10", "5"}));
  EXPECT_EQ(Part(chunks[0], "rec"), "1");
  // The msg part is compared with the composed short text encoded as UTF-8.
  EXPECT_EQ(Part(chunks[0], "msg"), wxString(rec_->Composed().shortText).utf8_string());
  // The confirmed count is the sum of the chunks' confirmations: 10 + 10 + 5 = 25, which the
  // progress text also shows.
  EXPECT_EQ(rec_->SmsConfirmed(), 25);
  EXPECT_EQ(Text(CStockRecDlg::IDC_PROGRESS_TEXT), L"25건");
}

TEST_F(StockRecDlgTest, UnconfirmedSmsChunksAreNotCountedAsSent) {
  SignInAsManager();
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  rec_->CheckDlgButton(CStockRecDlg::IDC_SMS, true);
  rec_->SendCommand(CStockRecDlg::IDC_SMS);
  // The server confirms the first chunk only.
  int posts = 0;
  // The first post is answered with sms_ok_cnt 10 and every later one with HTTP 500. All three
  // chunks are still posted, but only the first one's 10 count as sent.
  peer_.On("POST", "/stock/cafe_rec_sms_send", [&posts](const RecordedRequest&) {
    return ++posts == 1 ? orv::test::PeerReply{200, R"({"err":0,"sms_ok_cnt":10})"}
                        : orv::test::PeerReply{500, "busy"};
  });
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  rec_->SendCommand(CStockRecDlg::IDC_RECOMMEND);
  ASSERT_TRUE(PumpUntil([this] { return !rec_->SmsSending(); }, 10000));
  EXPECT_EQ(peer_.RequestsTo("/stock/cafe_rec_sms_send").size(), 3u);
  EXPECT_EQ(rec_->SmsConfirmed(), 10);
  EXPECT_EQ(Text(CStockRecDlg::IDC_PROGRESS_TEXT), L"10건");
}

TEST_F(StockRecDlgTest, WithoutASenderNumberNoSmsIsStartedOrPromised) {
  SignInAsManager();
  view_->LoginEngine()->WebLogin().m_settings.smsTel.clear();
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  rec_->CheckDlgButton(CStockRecDlg::IDC_SMS, true);
  rec_->SendCommand(CStockRecDlg::IDC_SMS);
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  // The send still returns 1 without a sender number. Its information box reports 0 texts sent
  // against 25 customers, and no SMS timer starts.
  EXPECT_EQ(rec_->SendRecommendation(kRecKindBuy, true), 1);
  EXPECT_FALSE(rec_->SmsSending());
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].text.find("종목 매수 추천을 했습니다.\n문자 송신 : 0명(고객수 : 25명)"), 0u)
      << calls[1].text;
  EXPECT_TRUE(peer_.RequestsTo("/stock/cafe_rec_sms_send").empty());
}

TEST_F(StockRecDlgTest, ALastNumberWithoutItsSeparatorIsStillSentAndCounted) {
  SignInAsManager();
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  // Eleven numbers, the last one without its ';': without care it would make a chunk of no
  // separators and never be sent.
  std::string tels;
  // The separators go between the numbers only, so the eleventh number, 0102000 followed by 1010,
  // ends the string without ';'.
  for (int i = 0; i < 11; ++i)
    tels += (i ? ";" : "") + std::string("0102000") + std::to_string(1000 + i);
  // This answer replaces the peer's upload reply with idx 4 and the numbers Base64-encoded in
  // sms_tels. The adjacent raw literals join into one JSON text around the encoded value.
  peer_.Http().On("POST", "/stock/cafe_rec_items_up",
                  orv::test::PeerReply{200, R"({"err":0,"idx":4,"sms_ok_cnt":11,"sms_req_cnt":11,)"
                                            R"("sms_tels":")" +
                                                orv::test::WebServerPeer::Base64(tels) + R"("})"});
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  rec_->SendCommand(CStockRecDlg::IDC_RECOMMEND);
  ASSERT_TRUE(PumpUntil([this] { return !rec_->SmsSending(); }, 10000));
  const auto chunks = peer_.RequestsTo("/stock/cafe_rec_sms_send");
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(Part(chunks[0], "recv_tels_cnt"), "10");
  EXPECT_EQ(Part(chunks[1], "recv_tels_cnt"), "1");
  // The second chunk holds only the last number, with the ';' it lacked added.
  EXPECT_EQ(Part(chunks[1], "recv_tels"), "01020001010;");
  EXPECT_EQ(rec_->SmsConfirmed(), 11);
}

// The code is typed into the edit without pressing search. The upload still takes NAVER's name and
// its price of 200000 from the master stocks, and the name edit is filled in as well.
TEST_F(StockRecDlgTest, AStockTypedWithoutASearchIsSentWithItsOwnPrice) {
  SignInAsManager();
  view_->Engine().Stocks().AddMasterStock(1, L"035420", L"NAVER", 1, 0, 0, 0, 200000, 0, 0);
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  rec_->SetDlgItemText(CStockRecDlg::IDC_CODE, L"035420");
  rec_->SetDlgItemText(CStockRecDlg::IDC_COMMENT, L"실적 개선");
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(rec_->SendRecommendation(kRecKindBuy, true), 1);
  const auto uploads = peer_.RequestsTo("/stock/cafe_rec_items_up");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(Part(uploads[0], "stock_code"), "035420");
  EXPECT_EQ(Part(uploads[0], "stock_name"), "NAVER");
  EXPECT_EQ(std::atof(Part(uploads[0], "buy_price_cur").c_str()), 200000);
  EXPECT_EQ(Text(CStockRecDlg::IDC_NAME), L"NAVER");
}

TEST_F(StockRecDlgTest, SendingStopsAtWhatIsMissing) {
  // Four OK answers cover the four refusals in order: no stock, no cafe, the briefing kind, and a
  // blank comment.
  orv::win::ScriptMessageBoxes({IDOK, IDOK, IDOK, IDOK});
  // No stock in the edit.
  rec_->SendRecommendation(kRecKindBuy, true);
  // A stock but no cafe.
  view_->ShowCafeRecommendDlg(true, 1, L"005930", 1, -1);
  // With a stock shown but no cafe selected, the send stops at the cafe.
  rec_->SendRecommendation(kRecKindBuy, true);
  // A cafe: the briefing kind never uploads.
  SignInAsManager();
  // With a cafe, the briefing kind is refused with a "not enough information" box showing (0) and
  // no upload.
  rec_->SendRecommendation(kRecKindBriefing, true);
  // An empty comment.
  rec_->SetDlgItemText(CStockRecDlg::IDC_COMMENT, L"   ");
  // A comment of spaces only counts as empty for the hold kind.
  rec_->SendRecommendation(kRecKindHold, true);
  const auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].text, "종목코드 및 종목이름을 정확히 입력해 주세요");
  EXPECT_EQ(calls[1].text, "종목을 선택해 주세요");
  EXPECT_EQ(calls[2].text.find("홍길동님, 추천을 위한 정보가 부족합니다.(0)"), 0u) << calls[2].text;
  EXPECT_EQ(calls[3].text.find("★주식★ 홀딩에 대한, 종목 코멘트를 적어주세요."), 0u)
      << calls[3].text;
  EXPECT_TRUE(peer_.RequestsTo("/stock/cafe_rec_items_up").empty());

  // An upload the server answers with idx 0 is a failure, even with err 0.
  peer_.Http().On("POST", "/stock/cafe_rec_items_up",
                  orv::test::PeerReply{200, R"({"err":0,"idx":0,"sms_ok_cnt":0,"sms_req_cnt":3})"});
  // The peer now answers err 0 with idx 0. The send returns 0, shows an ERROR box whose text
  // carries H200, and starts no SMS sending.
  rec_->SetDlgItemText(CStockRecDlg::IDC_COMMENT, L"실적 개선");
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(rec_->SendRecommendation(kRecKindHold, true), 0);
  const auto failed = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[1].caption, "ERROR");
  EXPECT_EQ(failed[1].text.find("홀딩 추천하지 못했습니다.\n----\n에러 : 0(D0/H200/R0/L"), 0u)
      << failed[1].text;
  EXPECT_FALSE(rec_->SmsSending());
}

TEST_F(StockRecDlgTest, TheProfitCheckAndTheJoinRequest) {
  // Not a manager: no access.
  orv::win::ScriptMessageBoxes({IDOK});
  // Before SignInAsManager the user is not a manager, so the profit check returns
  // kProfitCheckNoAccess after one box.
  EXPECT_EQ(rec_->SendRecommendation(kRecKindProfitCheck, true), kProfitCheckNoAccess);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[0].text, "접근 권한이 없습니다");

  SignInAsManager();
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  // The check asks about 2 of the 3 recommended stocks and reports 2 updated. Its single upload
  // carries item_cnt 3, with code_1 and code_2 in the handed-over order and no code_3.
  rec_->SendCommand(CStockRecDlg::IDC_PROFIT_CHECK);
  auto calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(
      calls[0].text,
      "추천 종목 2개(전체 3개) 수익률을 서버에 갱신할까요?\n\n주기적으로 해주시길 부탁드립니다.");
  EXPECT_EQ(calls[1].text, "종목 2 개 수익률을 갱신했습니다");
  const auto checks = peer_.RequestsTo("/stock/cafe_rec_items_up");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(Part(checks[0], "item_cnt"), "3");
  EXPECT_EQ(Part(checks[0], "code_1"), "005930");
  EXPECT_EQ(Part(checks[0], "code_2"), "AAPL");
  EXPECT_EQ(Part(checks[0], "code_3"), "<absent>");

  // The join button asks first, then requests membership of the cafe. (While the check's
  // request ran, the window thread took the cafe worker's own answer for cafe 8, which knows no
  // such cafe: the test's hand-over is made again.)
  SignInAsManager();
  // Yes confirms joining cafe 8 and OK closes the NOTIFICATION box. The join request carries num
  // 8, and JoinCafe returns 0.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(rec_->JoinCafe(), 0);
  calls = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text,
            "선택하신 카페(8)에 가입 할까요?\n----\n가입후 관리자의 승인이 필요합니다");
  EXPECT_EQ(calls[1].caption, "NOTIFICATION");
  EXPECT_EQ(peer_.RequestsTo("/stock/cafe_join_up").back().Param("num"), "8");
  // With the peer stopped, the next join fails. It returns -1 and the error box shows -1.
  peer_.Stop();
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  EXPECT_EQ(rec_->JoinCafe(), -1);
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls()[1].text,
            "가입하지 못했습니다.\n---\n에러(-1/)\n\n관리자에게 문의 부탁드립니다.");
}

}  // namespace

// Web pages handed to the host, browser addresses, the event page, stock-page addresses and the
// stock-grid menu commands.

#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/StockGridMenu.h"
#include "plugin/community/web/WebPages.h"
#include "tests/plugin/community/WebFixture.h"

namespace orv::test {
namespace {

using WebPagesTest = WebFixture;

// Query keys that most page commands send, in this exact order. `QueryKeys` results are compared
// as vectors, so a reordered key in the query fails the test just as a missing one would.
const std::vector<std::string> kStandard = {"b2b",      "rsp",  "co", "agc", "gdp",
                                            "deployer", "uidx", "tk", "uid2"};

// Takes `keys` by value, so each call returns a new list with `more` appended and leaves
// `kStandard` as it was.
std::vector<std::string> Plus(std::vector<std::string> keys, const char* more) {
  keys.push_back(more);
  return keys;
}

// Each case pairs a command with the page it must open: the path under the peer's base URL, the
// query keys in order, the window title, the slot and whether a callback is asked for. Every
// command must send exactly one host notification.
TEST_F(WebPagesTest, EachPageCommandOpensItsPageWithItsQuery) {
  const std::vector<std::string> application = Plus(kStandard, "apk");
  // Key-led order for the order-list and remote-control pages: "key" comes first and "b2b", "rsp"
  // and "co" are absent.
  const std::vector<std::string> key = {"key", "tk", "uidx", "agc", "gdp", "deployer", "uid2"};
  const std::vector<std::string> balance = kStandard;
  struct Case {
    int command;
    const char* path;
    std::vector<std::string> keys;
    const wchar_t* title;
    int slot;
    bool callback;
  } cases[] = {
      {ID_MEMBER_JOIN,
       "/stock/user_regist",
       {"b2b", "rsp", "co", "agc", "gdp", "deployer", "uidx", "chk4", "chk5", "tk", "uid2", "key"},
       L"정보 변경/전문가 신청 등 : a+b>?/홍길동 님",
       3,
       true},
      {ID_DEPLOYER_PROFIT, "/app/dividend", kStandard, L"앱 배포자 수익 조회(a+b>?/홍길동 님)", 3,
       true},
      {ID_CUSTOMER_DISCOUNT, "/stock/users_term_list", kStandard, L"고객 요금 할인율 보기", 17,
       true},
      {ID_INVESTOR_LIST, "/founder/list", kStandard, L"투자자 목록/약정서 보기", 17, true},
      {ID_REMOTE_SUPPORT, "/remote_dsk", application, L"원격지원 요청", 7, true},
      {ID_APP_PROMOTION, "/app/pr_list", application, L"앱 홍보 목록 보기", 14, true},
      {ID_BUG_REPORT, "/bbs/list", kStandard, L"버그 리포트", 8, true},
      {ID_NOTICE, "/notice/list", application, L"공지사항 보기", 7, true},
      {ID_USER_PR_BOARD, "/stock/user_eq_pr", application, L"사용자 뽐내기 게시판 보기", 7, true},
      {ID_OPEN_API_APPLY, "/openapi", application, L"OpenApi 키 신청", 7, true},
      {ID_MY_ORDER_LIST, "/stock/order_list", key, L"내 매매 내역 조회", 25, true},
      {ID_MY_ORDER_LIST_TAB, "/stock/order_list", key, L"내 매매 내역 조회", 25, true},
      {ID_BALANCE_HISTORY, "/stock/user_accs_m", balance, L"내 잔고 변동 내역 조회", 27, false},
      {ID_USER_ORDERS_PAGE, "/stock/user_orders_m", balance, L"내 잔고 변동 내역 조회", 27, false},
      {ID_AUTO_TRADE_BATTLE,
       "/stock/user_score",
       {"key", "tk", "uidx", "sim", "agc", "gdp", "deployer", "uid2"},
       L"자동매매 배틀 현황",
       26,
       true},
      {ID_REMOTE_CONTROL, "/stock/mystock", key, L"자동매매 설정 원격 제어", 26, true},
  };
  // One `CWebPages` instance serves every case, so `engine.notifies` is cleared before each
  // command to keep one case's notification from being counted in the next.
  CWebPages pages(web, engine);
  for (const Case& c : cases) {
    engine.notifies.clear();
    // `OnCommand` returns true for a command it handled. The streamed command id names the failing
    // case.
    ASSERT_TRUE(pages.OnCommand(c.command)) << c.command;
    ASSERT_EQ(1u, engine.notifies.size()) << c.command;
    const HostNotify& n = engine.notifies[0];
    const std::string url = WideToUtf8(n.text2);
    EXPECT_EQ(16, n.kind) << c.command;
    EXPECT_EQ(0, n.code);
    EXPECT_EQ(c.title, n.text1) << c.command;
    EXPECT_EQ(c.slot, n.slot) << c.command;
    EXPECT_EQ(c.callback, n.withCallback) << c.command;
    // `find` must return 0, so the URL starts with the base, then the path, then "?". A path
    // merely found later in the URL would not pass.
    EXPECT_EQ(0u, url.find(peer.BaseUrl() + c.path + "?")) << url;
    EXPECT_EQ(c.keys, QueryKeys(url)) << c.command;
    // The "uid2" value must be the identity's already-escaped id, taken unchanged.
    EXPECT_EQ(WideToUtf8(web.m_identity.escapedId), QueryValue(url, "uid2")) << c.command;
  }
  // An id that matches no page command is reported as not handled.
  EXPECT_FALSE(pages.OnCommand(1));
}

// Each value must equal the fixture's login state. For example, "uidx" is 77 and "tk" is "tk-77",
// which ties the token to the same user index.
TEST_F(WebPagesTest, QueryValuesFollowTheLoginState) {
  CWebPages pages(web, engine);
  const std::string standard = pages.StandardQuery(L"bbs/list");
  EXPECT_EQ("stock", QueryValue(standard, "b2b"));
  EXPECT_EQ("html", QueryValue(standard, "rsp"));
  EXPECT_EQ("5", QueryValue(standard, "co"));
  EXPECT_EQ("3", QueryValue(standard, "agc"));
  EXPECT_EQ("11", QueryValue(standard, "gdp"));
  EXPECT_EQ("12", QueryValue(standard, "deployer"));
  EXPECT_EQ("77", QueryValue(standard, "uidx"));
  EXPECT_EQ("tk-77", QueryValue(standard, "tk"));
  // The id's base64 ("YStiPj8=") holds "+"-free text with a "=" fill: escaped in queries.
  EXPECT_NE(std::string::npos, QueryValue(standard, "uid2").find("%3D"));

  // The battle query differs from the standard one. It adds "sim" as -1, sends "agc" as 0 where
  // the standard query sends 3, and carries the identity's key.
  const std::string battle = pages.BattleQuery(L"stock/user_score");
  EXPECT_EQ("-1", QueryValue(battle, "sim"));
  EXPECT_EQ("0", QueryValue(battle, "agc"));
  EXPECT_EQ(web.m_identity.idKey, QueryValue(battle, "key"));

  // The application query is the standard query with "apk" added.
  EXPECT_EQ("orvella.app", QueryValue(pages.ApplicationQuery(L"openapi"), "apk"));
}

// With the user index cleared in both the web state and the login record, nobody is logged in.
TEST_F(WebPagesTest, CommandsBeforeLoginAndTheJoinTitle) {
  web.m_userIdx = 0;
  login.nUserIdx = 0;
  CWebPages pages(web, engine);
  // The deployer-profit page needs a login: it returns 0 and sends nothing.
  EXPECT_EQ(0, pages.OnDeployerProfitCmd());
  EXPECT_TRUE(engine.notifies.empty());
  // The join command still opens, under the sign-up title rather than the profile-change title.
  // The notice page opens too, and its query carries "uidx" as "0".
  pages.OnMemberJoinCmd();
  pages.OnNoticeCmd();
  ASSERT_EQ(2u, engine.notifies.size());
  EXPECT_EQ(L"회원 가입", engine.notifies[0].text1);
  EXPECT_EQ("0", QueryValue(WideToUtf8(engine.notifies[1].text2), "uidx"));
}

// Manual pages go to a fixed manual site, not to the peer's base URL, and carry no query.
TEST_F(WebPagesTest, ManualPagesUseTheManualBase) {
  CWebPages pages(web, engine);
  pages.OnCommand(ID_WEB_MANUAL);
  pages.OnCommand(ID_APP_SETTINGS_MANUAL);
  ASSERT_EQ(2u, engine.notifies.size());
  // Compared with `EXPECT_EQ`, so the address must match in full. No query is added after the
  // path.
  EXPECT_EQ(L"https://manual.example/docs/orvella/", engine.notifies[0].text2);
  EXPECT_EQ(L"https://manual.example/docs/orvella/app_settings/", engine.notifies[1].text2);
  EXPECT_EQ(8, engine.notifies[1].slot);
  EXPECT_EQ(L"웹 매뉴얼", engine.notifies[1].text1);
}

// The order-list tab command always records "maximize" and "tab 2". What follows depends on the
// window the engine reports for the opened page.
TEST_F(WebPagesTest, OrderListPagesKeepTheirWindow) {
  CWebPages pages(web, engine);
  // A zero page window starts no timer and leaves the current web window at 0.
  engine.pageWindow = 0;
  pages.OnMyOrderListTabCmd();
  EXPECT_EQ((std::vector<std::string>{"maximize", "tab 2"}), engine.calls);
  EXPECT_EQ(0, engine.currentWebWindow);

  engine.calls.clear();
  // A nonzero window is remembered as the current web window, and a timer with the arguments 20
  // and 1000 is started for it.
  engine.pageWindow = 4242;
  pages.OnMyOrderListTabCmd();
  EXPECT_EQ((std::vector<std::string>{"maximize", "tab 2", "timer 20 1000"}), engine.calls);
  EXPECT_EQ(4242, engine.currentWebWindow);

  // The balance-history page also records its window, here 99.
  engine.pageWindow = 99;
  pages.OnBalanceHistoryCmd();
  EXPECT_EQ(99, engine.currentWebWindow);
}

TEST_F(WebPagesTest, BrowserOpensOnlyWebAddressesFromTheServer) {
  CWebPages pages(web, engine);
  // This is the fallback homepage for the cases that are refused.
  wcscpy(run.szHomePage, L"https://home.example/");
  struct Case {
    const wchar_t* homepage;
    const wchar_t* band;
    const wchar_t* openedHome;
    const wchar_t* openedBand;
  } cases[] = {
      {L"https://site.example/", L"http://band.example/x", L"https://site.example/",
       L"http://band.example/x"},
      {L"", L"", L"https://home.example/", kDefaultCommunityPage},
      {L"file:///etc/passwd", L"javascript:alert(1)", L"https://home.example/",
       kDefaultCommunityPage},
      {L"\\\\host\\share\\run.exe", L"https://", L"https://home.example/", kDefaultCommunityPage},
  };
  // `engine.browser` holds every address given to the browser. It is cleared each case, so the
  // vector must hold exactly the home address and then the band address.
  for (const Case& c : cases) {
    engine.browser.clear();
    web.m_settings.homepage = c.homepage;
    web.m_settings.bandUrl = c.band;
    EXPECT_TRUE(pages.OnCommand(ID_HOMEPAGE));
    EXPECT_TRUE(pages.OnCommand(ID_COMMUNITY_PAGE));
    EXPECT_EQ((std::vector<std::wstring>{c.openedHome, c.openedBand}), engine.browser);
  }
  // With the run settings' homepage empty and the server's address refused, `OnHomepageCmd` falls
  // back once more, to `kDefaultHomepage`.
  run.szHomePage[0] = 0;
  web.m_settings.homepage = L"ftp://x";
  EXPECT_EQ(kDefaultHomepage, pages.OnHomepageCmd());
}

// `OpenWebPage` builds the application query, which is the standard keys plus "apk", under slot 7.
TEST_F(WebPagesTest, OpenWebPageEndsWithTheExtraText) {
  CWebPages pages(web, engine);
  pages.OpenWebPage(L"결과", L"stock/cafe_rec_items_result", nullptr);
  // Extra text is appended verbatim after the whole query. Passing `nullptr` adds nothing.
  pages.OpenWebPage(L"결과", L"stock/cafe_rec_items_result", "&cafe=3&rec=4");
  ASSERT_EQ(2u, engine.notifies.size());
  const std::string plain = WideToUtf8(engine.notifies[0].text2);
  EXPECT_EQ(Plus(kStandard, "apk"), QueryKeys(plain));
  // "apk" is the last key, so the plain URL ends with its 11-character value "orvella.app".
  EXPECT_EQ("orvella.app", plain.substr(plain.size() - 11));
  EXPECT_EQ(7, engine.notifies[0].slot);
  const std::string extra = WideToUtf8(engine.notifies[1].text2);
  EXPECT_EQ(plain + "&cafe=3&rec=4", extra);
}

// `OpenServicePage` opens a page only for the argument 6 among the two tried. Its notification
// carries the fixture's "gdp" (11) and "deployer" (12) values as `n1` and `n2`, and "stock", the
// "b2b" value, as `extra`.
TEST_F(WebPagesTest, EventPageAndAiCommentAddress) {
  CWebPages pages(web, engine);
  // Argument 5 opens nothing and returns 0.
  EXPECT_EQ(0, pages.OpenServicePage(5));
  EXPECT_TRUE(engine.notifies.empty());
  pages.OpenServicePage(6);
  ASSERT_EQ(1u, engine.notifies.size());
  const HostNotify& n = engine.notifies[0];
  EXPECT_EQ(18, n.kind);
  EXPECT_EQ(3, n.code);
  EXPECT_EQ(9, n.val1);
  EXPECT_EQ(6, n.val2);
  EXPECT_EQ(L"이벤트", n.text1);
  EXPECT_EQ(L"event-view", n.text2);
  EXPECT_EQ("stock", n.extra);
  EXPECT_EQ(11, n.n1);
  EXPECT_EQ(12, n.n2);
  EXPECT_EQ(15, n.slot);
  // The view's event-page command opens the same page.
  EXPECT_TRUE(pages.OnCommand(ID_EVENT_PAGE));
  ASSERT_EQ(2u, engine.notifies.size());
  EXPECT_EQ(18, engine.notifies[1].kind);
  EXPECT_EQ(6, engine.notifies[1].val2);
  EXPECT_EQ(L"이벤트", engine.notifies[1].text1);

  // With no output string, `MakeAiCommentUrl` returns 0.
  EXPECT_EQ(0, pages.MakeAiCommentUrl(nullptr));
  std::wstring url;
  // The return value is 0 here too, yet the URL is filled. The test reads the result from `url`,
  // not from the return value.
  EXPECT_EQ(0, pages.MakeAiCommentUrl(&url));
  const std::string narrow = WideToUtf8(url);
  EXPECT_EQ(0u, narrow.find(peer.BaseUrl() + "/stock/ai_cmt?"));
  EXPECT_EQ("html", QueryValue(narrow, "rsp"));
  EXPECT_EQ("tk-77", QueryValue(narrow, "tk"));
  EXPECT_EQ("members", QueryValue(narrow, "qt"));
}

// The market letter chooses the template. 'H' and 'D' use the D template, 'N' uses the N template
// and 'A' uses the E template. Any other letter, like '1', uses the domestic `stockUrl` and clears
// both the no-suffix URL and the suffix.
TEST_F(WebPagesTest, StockPageUrlsByMarketLetter) {
  web.m_settings.stockUrl = "https://kr.example/item?code=%s";
  web.m_settings.foreignStockUrlD = "https://f.example/d/%s%s";
  web.m_settings.foreignStockUrlN = "https://f.example/n/%hs%hs";
  web.m_settings.foreignStockUrlE = "https://f.example/e/%s%s";
  // An engine-known suffix overrides the default for the URL only. TSLA's URL ends in ".N", while
  // the reported suffix stays ".K", the same as AAPL's.
  engine.suffixes["TSLA"] = ".N";
  struct Case {
    const wchar_t* code;
    char letter;
    const char *url, *noSuffix, *suffix;
  } cases[] = {
      {L"X0700", 'H', "https://f.example/d/0700.HK", "https://f.example/d/0700.HK", ".HK"},
      {L"TSLA", 'D', "https://f.example/d/TSLA.N", "https://f.example/d/TSLA", ".K"},
      {L"AAPL", 'D', "https://f.example/d/AAPL.K", "https://f.example/d/AAPL", ".K"},
      {L"MSFT", 'N', "https://f.example/n/MSFT.O", "https://f.example/n/MSFT", ".O"},
      {L"SPY", 'A', "https://f.example/e/SPY.A", "https://f.example/e/SPY", ".A"},
      {L"005930", '1', "https://kr.example/item?code=005930", "", ""},
  };
  CWebPages pages(web, engine);
  for (const Case& c : cases) {
    // 'H' codes lose their leading "X", so "X0700" becomes "0700" followed by ".HK". For 'H', the
    // no-suffix URL keeps ".HK" as well.
    Stock_s* stock = engine.AddStock(c.code, L"s", 1, c.letter);
    // `suffix` starts as "old" so the domestic case proves the output is overwritten with ""
    // rather than left alone.
    std::string url, noSuffix, suffix = "old";
    std::wstring wide;
    EXPECT_EQ(1, pages.MakeStockPageUrls(stock, &url, &noSuffix, &suffix, &wide));
    EXPECT_EQ(c.url, url);
    EXPECT_EQ(c.noSuffix, noSuffix);
    EXPECT_EQ(c.suffix, suffix);
    EXPECT_EQ(Utf8ToWide(c.url), wide);
  }
  std::string url, noSuffix, suffix;
  // With no stock and no no-suffix output, the call returns 0.
  EXPECT_EQ(0, pages.MakeStockPageUrls(nullptr, &url, nullptr, &suffix, nullptr));
  // With the no-suffix output given, a null stock still returns 1, and the domestic template is
  // filled with an empty code.
  EXPECT_EQ(1, pages.MakeStockPageUrls(nullptr, &url, &noSuffix, &suffix, nullptr));
  EXPECT_EQ("https://kr.example/item?code=", url);
}

// Templates come from the server: never a printf format, never a non-web address.
TEST(StockPageTemplates, AreFilledWithoutPrintfAndMustBeWebAddresses) {
  // `MakeStockPageUrlsFrom` takes the settings directly, so no `CWebPages` or engine is needed.
  ServiceSettings_s settings;
  Stock_s stock;
  wcscpy(stock.code, L"005930");
  StockPageUrls_s urls;
  settings.stockUrl = "https://x.example/%d/%s/%n%%%s%s";
  EXPECT_TRUE(MakeStockPageUrlsFrom(settings, &stock, "", &urls));
  EXPECT_EQ("https://x.example/%d/005930/%n%", urls.url);
  // A template that is not a web address is refused, and `urls.url` is cleared rather than left
  // holding the previous result.
  settings.stockUrl = "javascript:alert('%s')";
  EXPECT_FALSE(MakeStockPageUrlsFrom(settings, &stock, "", &urls));
  EXPECT_EQ("", urls.url);
}

// The fixture gives four grids the same three rows. Row 0 is a listed cheap stock with 25 held,
// row 1 is a listed dear stock with auto trade on, and row 2 is a code the engine does not list.
class StockGridMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Stock_s* cheap = engine.AddStock(L"000001", L"싼주식", 3000);
    cheap->market = 1;
    engine.AddStock(L"000002", L"비싼주식", 600000);
    // Three holdings grids and the stock list share identical rows, so a different outcome between
    // grids comes only from the grid id.
    for (int grid : {kGridHoldings1, kGridHoldings2, kGridHoldings3, kGridStockList}) {
      // The rows show the name and price of their stock.
      engine.rows[{grid, 0}] = StockGridRow_s{L"000001", 1, 25, false, L"싼주식", 3000};
      engine.rows[{grid, 1}] = StockGridRow_s{L"000002", 1, 4, true, L"비싼주식", 600000};
      // A row whose stock the engine no longer lists.
      engine.rows[{grid, 2}] = StockGridRow_s{L"999999", 1, 8, false, L"없는주식", 0};
    }
  }
  // Runs the command chosen in the menu.
  int Choose(int grid, int row, int command) {
    engine.calls.clear();
    // The fake menu returns this command as the user's choice. Zero stands for a menu closed
    // without one.
    engine.chosenCommand = command;
    // The return value is the command that ran, or 0 when nothing ran.
    return menu.OnStockGridContextMenu(grid, row, nullptr, POINT{10, 20});
  }

  FakeWebEngine engine;
  CStockGridMenu menu{engine};
};

// The expected counts fit a buy preset near 500,000 won: 166 × 3,000 = 498,000 won, and a
// 600,000-won share buys one unit. A holdings sell uses the row's held 25, while the stock list's
// sell falls back to the buy quantity 166.
TEST_F(StockGridMenuTest, OrderPresetsUseTheBuyQuantityOrTheHolding) {
  struct Case {
    int grid, row, command;
    std::vector<std::string> calls;
  } cases[] = {
      {kGridHoldings1, 0, ID_GRID_BUY, {"order 1 000001 166 3000", "buytime"}},
      {kGridHoldings2, 1, ID_GRID_BUY, {"order 1 000002 1 600000", "buytime"}},
      {kGridStockList, 1, ID_GRID_BUY, {"order 1 000002 1 600000", "buytime"}},
      {kGridHoldings3, 0, ID_GRID_SELL, {"order 2 000001 25 3000"}},
      {kGridStockList, 0, ID_GRID_SELL, {"order 2 000001 166 3000"}},
      {kGridStockList, 2, ID_GRID_BUY, {"order 1 999999 1 0 nostock", "buytime"}},
      {kGridHoldings1, 0, ID_STOCK_INFO, {"chart 1 000001"}},
      {kGridStockList, 0, ID_STOCK_INFO, {"select 000001 2"}},
      {kGridHoldings1, 0, 3186, {"preset 3186 1"}},
      {kGridHoldings2, 0, ID_STOP_LOSS_PRESET_LAST, {"preset 3204 1"}},
      {kGridHoldings1, 0, ID_AUTO_SELL_ALL, {"autoall 2213 1"}},
      {kGridHoldings1, 0, ID_CAFE_RECOMMEND_BUY, {"cafe 1"}},
      {kGridStockList, 2, ID_CAFE_RECOMMEND_SELL, {"cafe 2 nostock"}},
      {kGridHoldings1, 0, ID_OTHER_ACCOUNT_MONITOR_ON, {}},
      {kGridHoldings2, 1, ID_STAIR_WATCH, {"stair 2215 1"}},
  };
  // Each case must return its own command and record exactly the listed engine calls. An empty
  // list, as for the other-account monitor, means the command returns its id but calls nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(c.command, Choose(c.grid, c.row, c.command)) << c.command;
    EXPECT_EQ(c.calls, engine.calls) << c.grid << "/" << c.command;
  }
  // The all-holdings command switches the holdings grid from every grid's menu.
  for (int grid : {kGridStockList, kGridHoldings2, kGridHoldings3}) {
    // The all-holdings auto-sell flag is toggled: a flag of 1 records 0 and a flag of 0 records 1.
    // The grid id recorded is always 2213, whichever grid's menu was used.
    engine.autoTradeAllFlag = 1;
    EXPECT_EQ(ID_AUTO_SELL_ALL, Choose(grid, 0, ID_AUTO_SELL_ALL)) << grid;
    EXPECT_EQ(std::vector<std::string>{"autoall 2213 0"}, engine.calls) << grid;
    engine.autoTradeAllFlag = 0;
    Choose(grid, 0, ID_AUTO_SELL_ALL);
    EXPECT_EQ(std::vector<std::string>{"autoall 2213 1"}, engine.calls) << grid;
  }
}

// A holdings row's sell presets the form with the row's own holding (its account, cash/credit
// kind and loan), so that the order sells that holding; the stock list's sell and every buy
// name none.
TEST_F(StockGridMenuTest, AHoldingsRowsSellPresetsItsHolding) {
  // Only the holdings grid's sell passes the row's account, cash/credit kind and loan value along.
  // The stock list's sell and the holdings buy ignore the same holding.
  for (int grid : {kGridHoldings1, kGridStockList})
    engine.rows[{grid, 0}].holding = OrderFormHolding_s{L"acc-2", 2, 20240105};
  const struct {
    int grid, command;
    std::vector<std::string> calls;
  } cases[] = {
      {kGridHoldings1, ID_GRID_SELL, {"order 2 000001 25 3000 acc-2 2 20240105"}},
      {kGridStockList, ID_GRID_SELL, {"order 2 000001 166 3000"}},
      {kGridHoldings1, ID_GRID_BUY, {"order 1 000001 166 3000", "buytime"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.command, Choose(c.grid, 0, c.command)) << c.command;
    EXPECT_EQ(c.calls, engine.calls) << c.grid << "/" << c.command;
  }
}

// A preset buy spends the preset's won in the stock's own currency: a dollar price at the
// dollar's rate, a BTC-market coin at the won price of BTC; without that rate one unit.
TEST_F(StockGridMenuTest, ThePresetBuySizesARowInItsOwnCurrency) {
  // 18.5 × 1,350 = 24,975 won a share, so 20 shares cost 499,500 won. MSFT at 420 × 1,350 =
  // 567,000 won exceeds the preset and gets one unit. ETH at 0.0002 × 50,000,000 = 10,000 won gets
  // 50. A zero rate gives one unit. The recorded price drops its fraction.
  const struct {
    const char* what;
    StockGridRow_s row;
    const char* call;
  } cases[] = {
      {"a US stock at $18.50, 1,350 won to the dollar",
       {L"AAPL", 2, 0, false, L"애플", 18.5, 1350},
       "order 1 AAPL 20 18"},
      {"a US stock dearer than the preset",
       {L"MSFT", 2, 0, false, L"MS", 420, 1350},
       "order 1 MSFT 1 420"},
      {"a BTC-market coin at 0.0002 BTC, BTC at 50,000,000 won",
       {L"BTC-ETH", 9, 0, false, L"이더리움", 0.0002, 50000000},
       "order 1 BTC-ETH 50 0"},
      {"a row whose currency's won price is not known",
       {L"BTC-XRP", 9, 0, false, L"리플", 0.00001, 0},
       "order 1 BTC-XRP 1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The stock must also be listed in the engine, or the order would carry the "nostock" mark
    // seen for row 2.
    engine.AddStock(c.row.code.c_str(), c.row.name.c_str(), c.row.price);
    engine.rows[{kGridStockList, 9}] = c.row;
    EXPECT_EQ(ID_GRID_BUY, Choose(kGridStockList, 9, ID_GRID_BUY));
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls.front(), c.call);
  }
}

// Each of these commands is valid somewhere but not for this grid or row, so it returns 0 and
// records no engine call.
TEST_F(StockGridMenuTest, CommandsOutsideTheirGridsDoNothing) {
  EXPECT_EQ(0, Choose(2300, 0, ID_GRID_BUY));
  EXPECT_EQ(0, Choose(kGridStockList, 0, 3186));
  EXPECT_EQ(0, Choose(kGridStockList, 0, ID_HOLDING_AUTO_TRADE));
  EXPECT_EQ(0, Choose(kGridStockList, 0, ID_STAIR_WATCH));
  EXPECT_EQ(0, Choose(kGridHoldings1, 7, ID_GRID_BUY));  // no such row
  EXPECT_EQ(0, Choose(kGridHoldings1, 0, 0));            // menu closed without a choice
  // 3192 is refused even on a holdings grid, where 3186 runs as a preset.
  EXPECT_EQ(0, Choose(kGridHoldings1, 0, 3192));
  EXPECT_TRUE(engine.calls.empty());
}

// A refresh that lands while the menu is open may put another stock at the clicked row, the
// same stock's holding of another loan, account or cash/credit kind, or none: the command is
// the clicked holding's, so it runs only when the row still shows it.
TEST_F(StockGridMenuTest, ACommandRunsOnlyWhenTheRowStillShowsTheClickedStock) {
  // `refresh` runs while the menu is open. The command runs only if the row still shows the same
  // code, account, cash/credit kind and loan value. A change in other values, such as price, does
  // not stop it.
  struct Case {
    const char* what;
    std::function<void()> refresh;
    int answer;
  } cases[] = {
      {"values change, the stock stays",
       [this] { engine.rows[{kGridHoldings1, 1}].price = 610000; }, ID_HOLDING_AUTO_TRADE},
      {"another stock takes the row",
       [this] { engine.rows[{kGridHoldings1, 1}] = engine.rows[{kGridHoldings1, 0}]; }, 0},
      {"the row is gone", [this] { engine.rows.erase({kGridHoldings1, 1}); }, 0},
      {"another loan of the stock takes the row",
       [this] { engine.rows[{kGridHoldings1, 1}].loanDate = 20261205; }, 0},
      {"the stock of another account takes the row",
       [this] { engine.rows[{kGridHoldings1, 1}].accountNo = 9; }, 0},
      {"the stock's cash holding takes the row",
       [this] { engine.rows[{kGridHoldings1, 1}].holdingKind = 1; }, 0},
  };
  // Row 1 is given a distinct account, holding kind and loan value so that each refresh can change
  // just one of them.
  engine.rows[{kGridHoldings1, 1}].accountNo = 3;
  engine.rows[{kGridHoldings1, 1}].holdingKind = 2;
  engine.rows[{kGridHoldings1, 1}].loanDate = 20261201;
  // `shown` keeps the rows as they were when the menu opened. Each case restarts from it, so one
  // refresh does not carry into the next case.
  const auto shown = engine.rows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.rows = shown;
    engine.notifies.clear();
    engine.whileMenuOpen = c.refresh;
    EXPECT_EQ(c.answer, Choose(kGridHoldings1, 1, ID_HOLDING_AUTO_TRADE));
    engine.whileMenuOpen = nullptr;
    // A command that runs records at least one engine call and exactly one notification. A refused
    // command records neither.
    const bool ran = c.answer != 0;
    EXPECT_EQ(ran, !engine.calls.empty());
    EXPECT_EQ(ran ? 1u : 0u, engine.notifies.size());
    // The stock shown at row 0 (auto trade off) was never switched on by mistake.
    EXPECT_FALSE((engine.rows[{kGridHoldings1, 0}].autoTrade));
  }
}

// `RunStockGridCommand` runs a command directly, without opening a menu. Each call flips the row's
// auto-trade flag, sets the matching check colour and redraws the grid.
TEST_F(StockGridMenuTest, AutoTradeToggleOfAHolding) {
  engine.notifies.clear();
  // Turning auto trade on records the holding change and then the redraw of grid 2213. It also
  // sends one notification with the stock's name and an "on" message.
  EXPECT_TRUE(menu.RunStockGridCommand(kGridHoldings1, 0, ID_HOLDING_AUTO_TRADE));
  EXPECT_TRUE((engine.rows[{kGridHoldings1, 0}].autoTrade));
  EXPECT_EQ(kAutoTradeOnColour, engine.checkColour);
  EXPECT_EQ((std::vector<std::string>{"holdingauto 000001 on", "redraw 2213"}), engine.calls);
  ASSERT_EQ(1u, engine.notifies.size());
  EXPECT_EQ(8, engine.notifies[0].kind);
  EXPECT_EQ(L"싼주식", engine.notifies[0].text1);
  EXPECT_EQ(L"보유 종목(000001/싼주식)이 [자동 매매] *설정* 되었습니다.", engine.notifies[0].text2);

  engine.calls.clear();
  // The second toggle turns auto trade off, and the notification's text switches to the cancel
  // message.
  menu.RunStockGridCommand(kGridHoldings1, 0, ID_HOLDING_AUTO_TRADE);
  EXPECT_EQ(kAutoTradeOffColour, engine.checkColour);
  EXPECT_EQ(L"보유 종목(000001/싼주식)이 [자동 매매] *취소(Cancel)* 되었습니다.",
            engine.notifies[1].text2);

  // Without a stock only the check changes.
  engine.calls.clear();
  // Row 2's stock is not listed. The flag still flips and the grid redraws, but there is no
  // holding change and no notification.
  menu.RunStockGridCommand(kGridHoldings2, 2, ID_HOLDING_AUTO_TRADE);
  EXPECT_TRUE((engine.rows[{kGridHoldings2, 2}].autoTrade));
  EXPECT_EQ(std::vector<std::string>{"redraw 2215"}, engine.calls);
  EXPECT_EQ(2u, engine.notifies.size());
}

TEST_F(StockGridMenuTest, AddingAWatchStock) {
  // Message boxes are scripted from here on, so any box is recorded instead of shown. The script
  // is stopped at the end of the test.
  orv::win::ScriptMessageBoxes({});
  Choose(kGridHoldings1, 0, ID_ADD_WATCH_STOCK);
  // On success, adding a watch stock is followed by the cafe dialog, and no message box appears.
  EXPECT_EQ((std::vector<std::string>{"addmy 11-1", "cafedlg 1"}), engine.calls);
  EXPECT_TRUE(orv::win::ScriptedMessageBoxCalls().empty());

  // For an unlisted stock the add is still tried, but no dialog follows. An error box with OK and
  // an error icon appears instead.
  Choose(kGridStockList, 2, ID_ADD_WATCH_STOCK);
  EXPECT_EQ(std::vector<std::string>{"addmy 11-1"}, engine.calls);
  const auto boxes = orv::win::ScriptedMessageBoxCalls();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("추가하지 못했습니다", boxes[0].text);
  EXPECT_EQ("ERROR", boxes[0].caption);
  EXPECT_EQ(MB_OK | MB_ICONERROR, boxes[0].type);
  orv::win::StopScriptingMessageBoxes();
}

}  // namespace
}  // namespace orv::test

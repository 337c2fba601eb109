// The view's signal-module selection at start-up, the start of the price simulation and the
// log package (commands 1324 and 1325), through the view the plug-in makes in a shown frame:
// the package's zip and its password, the picture, the upload's form at the loopback web
// server and the messages the user sees.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/ui/ScreenCapture.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/view/PelomarView.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/SearchCondition.h"
#include "shared/SharedWnds.h"
#include "tests/peers/WebServerPeer.h"
#include "tests/probe/ProbeHarness.h"
#include "tests/probe/UnzipTool.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so the upload's form parts can be compared byte for byte
// with the zip and the picture on disk; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using orv::test::ReadZip;

// Formats the local date `days` whole days before now as eight digits YYYYMMDD, the same form as
// in the dated log names. The day count is cast to time_t before the multiplication by 86400, so
// the product is computed in time_t.
std::string DaysAgo(int days) {
  std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// Builds a program folder in a temporary directory, holding the seed settings database and two
// signal modules. It starts a loopback web server that accepts uploads, and fills the run-setting,
// login and folder blocks that the view reads through block_.
class ViewTools : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::test::EnsureWxApp();
    // Points the configuration folder into the temporary directory, so that the profile the view
    // writes stays inside this test.
    setenv("XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str(), 1);
    // The trailing slash lets later paths be formed by plain concatenation, as in program_ +
    // "Settings".
    program_ = dir_.Path() + "/";
    fs::create_directories(program_ + "Settings");
    fs::create_directories(program_ + "PlugIn");
    fs::copy_file(fs::path(ORV_BINARY_DIR) / "seed" / "app-settings.db",
                  program_ + "Settings/app-settings.db");
    // Both modules must exist: the start-up test loads "beta" by name and expects "alpha" when it
    // asks for a module that is absent.
    for (const char* name : {"alpha", "beta"})
      fs::copy_file(std::string(QLX_MODULE_DIR) + "QLX_" + name + ".so",
                    program_ + "PlugIn/QLX_" + name + ".so");
    // An assertion in SetUp ends the test before any view is made if the server cannot start.
    ASSERT_TRUE(web_.Start());
    // The default reply carries err "0", which the package test treats as success;
    // AFailedUploadIsReportedWithItsCode registers its own reply for the same path.
    web_.On("POST", "/stock/user_eq_pr_up", [](const orv::test::RecordedRequest&) {
      orv::test::PeerReply reply;
      reply.body = "{\"idx\":\"4\",\"err\":\"0\",\"msg\":\"ok\"}";
      return reply;
    });
    // The executable folder keeps the trailing slash, and the data folder becomes program_ +
    // "data". LogFolder() and Temp() build their paths under that data folder.
    std::swprintf(folders_.szExeFolder, std::size(folders_.szExeFolder), L"%ls",
                  Utf8ToWide(program_).c_str());
    std::swprintf(run_.szDataFolder, std::size(run_.szDataFolder), L"%lsdata",
                  Utf8ToWide(program_).c_str());
    // The company key has the same name as the registry that Start opens.
    std::wcscpy(run_.szCompanyKey, L"OrvToolsTest");
    std::wcscpy(run_.szHomePage, L"https://orvella.example");
    // The web API base is the loopback server's URL, so the package upload reaches web_ and is
    // recorded there.
    std::snprintf(run_.szWebApiBase, sizeof run_.szWebApiBase, "%s", web_.BaseUrl().c_str());
    // User 77 shows up in the upload's "tit" and "cts" fields.
    login_.nUserIdx = 77;
    // block_ stores pointers to fixture members, so the view must not outlive the fixture.
    block_.pRunSetting = &run_;
    block_.pLoginInfo = &login_;
    block_.pSearchCond = &folders_;
  }
  // The stored module is written before the view exists, so the view's start-up reads it. The
  // default empty string stores no name.
  void Start(const std::string& storedModule = "") {
    orv::win::AppRegistry().Open("OrvToolsTest", "Orvella.ini");
    orv::win::WriteProfileString("Settings", "STOCK_SignalModule", storedModule);
    // The frame is shown because the screen capture needs a visible window; the declined-capture
    // test hides it to make the capture fail.
    frame_ = new wxFrame(nullptr, wxID_ANY, "Orvella", wxPoint(0, 0), wxSize(900, 600));
    frame_->Show();
    // The configuration block is handed over before the view is created.
    GfxSetEmbededViewsCfgDataPtr(&block_);
    view_ = dynamic_cast<CPelomarView*>(GfxCreateEmbededView(
        nullptr, CPelomarView::GetThisClass(), RECT{0, 0, 900, 600}, frame_, 0xE901, WS_CHILD,
        &block_));
    // When this assertion fails it returns only from Start, and the test body still runs on.
    ASSERT_NE(view_, nullptr);
    // Runs the view's start-up, which loads a signal module and opens today's trading log.
    GfxSendMessageToWnd(view_, WM_INITIALUPDATE);
    // Paints and handles pending events before the test acts on the view.
    frame_->Update();
    wxYield();
  }
  // Stops the scripted message boxes, then destroys the frame. wxYield lets the deferred
  // destruction of the top-level window run before the registry is closed.
  void TearDown() override {
    orv::win::StopScriptingMessageBoxes();
    if (frame_) frame_->Destroy();
    wxYield();
    orv::win::AppRegistry().Open("", "");
  }
  std::string LogFolder() { return program_ + "data/Log/"; }
  std::string Temp() { return program_ + "data/temp/"; }
  // All recorded requests to the upload path, in the order they arrived.
  std::vector<orv::test::RecordedRequest> Uploads() {
    return web_.RequestsTo("/stock/user_eq_pr_up");
  }
  static std::string Field(const orv::test::RecordedRequest& r, const char* name) {
    const orv::test::FormPart* part = r.Part(name);
    return part ? part->content : std::string("<none>");
  }
  // The texts of the scripted message boxes, in the order they were shown.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& call : orv::win::ScriptedMessageBoxCalls()) texts.push_back(call.text);
    return texts;
  }

  orv::test::TempDir dir_;
  std::string program_;
  orv::test::WebServerPeer web_;
  SharedWnds_s block_;
  app_run_setting_s run_;
  login_info_s login_;
  search_condition_s folders_;
  wxFrame* frame_ = nullptr;
  CPelomarView* view_ = nullptr;
};

TEST_F(ViewTools, StartUpLoadsTheStoredModuleOrTheFirstOneFound) {
  Start("beta");
  EXPECT_EQ(view_->Engine().SignalModules().ModuleName(), L"beta");
  EXPECT_TRUE(view_->Engine().SignalModules().HasBuySignal());
  view_->SelectSignalModule(L"missing");
  EXPECT_EQ(view_->Engine().SignalModules().ModuleName(), L"alpha");
  EXPECT_EQ(orv::win::GetProfileString("Settings", "STOCK_SignalModule", ""), "alpha")
      << "the selection is kept for the next start";
  // The parameters are zero; with "alpha" loaded the call returns 1200, and -1 once no module is
  // loaded.
  double params[kSignalParamCount]{};
  EXPECT_EQ(view_->CalcTradeSignal(8, 1, params, nullptr), 1200);
  view_->UnloadSignalModule();
  EXPECT_EQ(view_->CalcTradeSignal(8, 1, params, nullptr), -1);
}

TEST_F(ViewTools, SimulationWithoutHeldStocksShowsTheErrorAndOpensNoFile) {
  Start();
  bool asked = false;
  // Records whether the file chooser was opened; the empty path it returns would cancel.
  view_->Hooks().chooseFile = [&](const wchar_t*) {
    asked = true;
    return std::wstring();
  };
  // One scripted answer for each of the two error boxes, one per command.
  orv::win::ScriptMessageBoxes({IDOK, IDOK});
  view_->OnCommand(4511);
  view_->OnCommand(687);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "보유 종목이 없어서,\n가격 시뮬레이션을 시작할 수 없습니다",
                         "보유 종목이 없어서,\n가격 시뮬레이션을 시작할 수 없습니다"}));
  EXPECT_EQ(view_->Engine().PriceSimulation().SimulationMode(), 0);
}

TEST_F(ViewTools, SimulationStartsAfterTheQuestionAndTheSecondCommandStopsIt) {
  Start();
  CPelomarEngine& engine = view_->Engine();
  {
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    // Adds one held stock under the view lock. Without it, command 687 stops at the "no held
    // stocks" error.
    Stock_s* stock = engine.Stocks().AddMasterStock(1, L"005930", L"삼성전자", 0, 0, 0, 0,
                                                    10000, 0, 0);
    engine.Stocks().InsertStockIntoList(&engine.Stocks().Held(0), stock);
  }
  const std::string rates = program_ + "rates.csv";
  // Two rate lines give the "2개" in the question below.
  std::ofstream(rates) << "1.5,a\n-1,b\n";
  view_->Hooks().chooseFile = [&](const wchar_t* filter) {
    EXPECT_STREQ(filter, L"CSV Files (*.csv)|*.csv");
    return Utf8ToWide(rates);
  };
  // IDNO answers the first command and IDYES the second, which starts the mode-2 simulation.
  orv::win::ScriptMessageBoxes({IDNO, IDYES});
  view_->OnCommand(687);  // no: nothing starts
  EXPECT_EQ(engine.PriceSimulation().SimulationMode(), 0);
  view_->OnCommand(687);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "2개의 등락 변동률을 기반으로 시뮬레이션을 시작할까요?",
                         "2개의 등락 변동률을 기반으로 시뮬레이션을 시작할까요?"}));
  EXPECT_EQ(engine.PriceSimulation().SimulationMode(), 2);
  EXPECT_EQ(view_->CommandState(687).check, 1);
  view_->OnCommand(687);  // stops it
  // The stop is polled for up to 300 × 10 ms = 3 s before the mode is checked.
  for (int i = 0; i < 300 && engine.PriceSimulation().SimulationMode() != 0; ++i) wxMilliSleep(10);
  EXPECT_EQ(engine.PriceSimulation().SimulationMode(), 0);
  EXPECT_EQ(view_->CommandState(687).check, 0);
}

// The view's own command and the order form's stop end a running simulation at once: by the
// time either returns, the mode is off, the holding's ladder and order counts and the stock's
// price are as before the run, and no order decided on simulated prices is queued.
TEST_F(ViewTools, BothStopsPutBackWhatTheRunChangedBeforeTheyReturn) {
  Start();
  CPelomarEngine& engine = view_->Engine();
  const std::string rates = program_ + "rates.csv";
  std::ofstream(rates) << "14,a\n-4,b\n";
  view_->Hooks().chooseFile = [&](const wchar_t*) { return Utf8ToWide(rates); };
  // Each route uses its own stock code, so every pass adds a fresh stock and holding next to those
  // of earlier passes.
  const struct {
    const char* what;
    const wchar_t* code;
    std::function<void()> stop;
  } stops[] = {
      {"the view's command", L"005930", [&] { view_->OnCommand(687); }},
      {"the order form's stop", L"000660", [&] { view_->StopPriceSimulation(); }},
  };
  for (const auto& route : stops) {
    SCOPED_TRACE(route.what);
    // A run is armed only once the worker is out of the last one.
    for (int i = 0; i < 300 && engine.PriceSimulation().SimulationBusy(); ++i) wxMilliSleep(10);
    Stock_s* stock = nullptr;
    StockTrade_s* holding = nullptr;
    {
      orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
      // The stock has a base price of 10000 and a current price of 10200. The holding is 10 shares
      // at an average of 10000, and the stop must restore that 10200.
      stock = engine.Stocks().AddMasterStock(1, route.code, L"종목", 0, 0, 0, 0, 10000, 0, 0);
      ASSERT_NE(stock, nullptr);
      stock->cur_price = 10200;
      engine.Stocks().InsertStockIntoList(&engine.Stocks().Held(0), stock);
      holding = new StockTrade_s();
      holding->stock = stock;
      std::wcsncpy(holding->code, route.code, kStockCodeLen);
      holding->quantity = 10;
      holding->avg_price = 10000;
      holding->order_kind = 2;
      engine.Stocks().Holdings().emplace(holding, 0);
    }
    // A single IDYES answers the start question.
    orv::win::ScriptMessageBoxes({IDYES});
    view_->OnCommand(687);
    ASSERT_EQ(engine.PriceSimulation().SimulationMode(), CPriceSimulation::kSimulationRates);
    // The rates climb six steps and fall back two: the rules queue a sale.
    bool decided = false;
    // Polls under the view lock for up to 1000 × 10 ms = 10 s, because the worker updates
    // order_count.
    for (int i = 0; i < 1000 && !decided; ++i) {
      wxMilliSleep(10);
      orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
      decided = holding->order_count > 0;
    }
    ASSERT_TRUE(decided) << "the simulated prices never made the rules sell";
    // The checks that follow run at once, without polling, since the stop must have restored
    // everything before it returned.
    route.stop();
    EXPECT_EQ(engine.PriceSimulation().SimulationMode(), 0);
    orv::win::CSingleLock lock(&engine.ViewLock(), TRUE);
    EXPECT_DOUBLE_EQ(stock->cur_price, 10200);
    EXPECT_EQ(holding->peak_step, -1);
    EXPECT_EQ(holding->order_count, 0);
    EXPECT_EQ(holding->last_sell_tick, 0u);
    // Every queued order must have a simulation value of 0, which means no order made from
    // simulated prices stays queued.
    for (const auto& queued : engine.OrderQueue())
      EXPECT_EQ(SimulationOfQueuedOrder(queued.second), 0) << "a simulated order stayed queued";
  }
  for (int i = 0; i < 300 && engine.PriceSimulation().SimulationBusy(); ++i) wxMilliSleep(10);
  EXPECT_FALSE(engine.PriceSimulation().SimulationBusy()) << "the worker never left its run";
}

TEST_F(ViewTools, WithoutAnyLogTheScreenPackageReportsItAndCapturesNothing) {
  Start();
  // The start-up opened today's trading log: without its file there is nothing to send.
  fs::remove(view_->Engine().Logs().GetTradingLogPath());
  orv::win::ScriptMessageBoxes({IDOK});
  // Command 1325 is the screen package. Its error box carries the caption "ERROR", and no bitmap
  // capture is made.
  view_->OnCommand(1325);
  EXPECT_EQ(Texts(), std::vector<std::string>{"로그파일이 존재하지 않습니다."});
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().at(0).caption, "ERROR");
  EXPECT_FALSE(fs::exists(Temp() + "capture_app_screen.bmp"));
  EXPECT_TRUE(Uploads().empty());
}

TEST_F(ViewTools, AnsweringNoSendsNothingAndShowsNoFurtherMessage) {
  Start();
  orv::win::ScriptMessageBoxes({IDNO});
  // The third argument 0 leaves the screen out. A declined question returns 0, and "1개" counts
  // only the trading log.
  EXPECT_EQ(view_->CaptureAndShareLogs(10, -1, 0), 0);
  ASSERT_EQ(Texts().size(), 1u);
  // Calling rfind with position 0 checks for a prefix; the text after the prefix is not compared.
  EXPECT_EQ(Texts()[0].rfind("로그 1개를 개발자에게 전달할까요?.", 0), 0u) << Texts()[0];
  EXPECT_TRUE(Uploads().empty());
}

TEST_F(ViewTools, ScreenPackageZipsTheLogsWithItsPasswordAndUploadsThemWithThePicture) {
  Start();
  CDailyLogs& logs = view_->Engine().Logs();
  logs.WriteTradingLine(nullptr, nullptr, TradingLine_s{});  // nothing without a stock
  const std::string trading = ReadAll(logs.GetTradingLogPath());
  // Dated logs: three days ago (two names) and six days ago (too old to go).
  const std::string day3 = DaysAgo(3);
  std::ofstream(LogFolder() + "stock_trade_" + day3 + ".csv") << "trade lines";
  // The real-time search log lives in the program folder's "logs" folder.
  fs::create_directories(program_ + "logs");
  std::ofstream(program_ + "logs/stock_realtime_search_" + day3 + ".csv") << "search lines";
  std::ofstream(LogFolder() + "stock_trade_" + DaysAgo(6) + ".csv") << "old";

  // IDYES answers the question and IDOK closes the success box.
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  // Passing 1 as the third argument adds the picture. The 10 and -1 come back as "pr_type" and
  // "nth".
  EXPECT_EQ(view_->CaptureAndShareLogs(10, -1, 1), 0);

  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  const std::string zip = Temp() + "log.zip";
  const std::string png = Temp() + "capture_app_screen.png";
  EXPECT_EQ(texts[0],
            "로그 3개를 개발자에게 전달할까요?.\n-----------------\n업로드될 로그파일 : " + zip +
                "\n업로드될 화면파일 : " + png +
                "\n------------------\n화면 캡쳐 파일에는 개인정보는 포함되지 않도록,\n이미지를 "
                "확인해 보셔요~");
  EXPECT_EQ(texts[1], "작업을 성공적으로 수행했습니다");

  const auto uploads = Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  const auto& form = uploads[0];
  EXPECT_EQ(Field(form, "tit"), "앱 로그 분석 요청 - 77");
  EXPECT_EQ(Field(form, "cts"), "앱 로그 분석 요청(77)<br>{IMG}");
  EXPECT_EQ(Field(form, "pr_type"), "10");
  EXPECT_EQ(Field(form, "nth"), "-1");
  EXPECT_EQ(Field(form, "f_cnt"), "3");
  const std::string password = Field(form, "file_pwd");
  // r in upper-case hex then in decimal.
  ASSERT_GE(password.size(), 2u);
  ASSERT_LE(password.size(), 9u);
  bool matches = false;
  for (unsigned r = 0; r < 32768 && !matches; ++r) {
    char text[16];
    std::snprintf(text, sizeof text, "%X%u", r, r);
    matches = password == text;
  }
  EXPECT_TRUE(matches) << password;
  ASSERT_NE(form.Part("datafile"), nullptr);
  EXPECT_EQ(form.Part("datafile")->content, ReadAll(zip));
  ASSERT_NE(form.Part("imgfile"), nullptr);
  EXPECT_EQ(form.Part("imgfile")->content, ReadAll(png));

  // The zip: the trading log's backup first, then the dated logs in name order.
  std::map<std::string, std::string> entries;
  ASSERT_TRUE(ReadZip(zip, password, &entries));
  // The trading log goes into the zip as a backup named after its file, with ".bak" added.
  const std::string backup = fs::path(logs.GetTradingLogPath()).filename().string() + ".bak";
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[backup], trading);
  EXPECT_EQ(entries["stock_realtime_search_" + day3 + ".csv"], "search lines");
  EXPECT_EQ(entries["stock_trade_" + day3 + ".csv"], "trade lines");
  std::map<std::string, std::string> wrong;
  // The same zip does not open with a wrong password.
  EXPECT_FALSE(ReadZip(zip, password + "x", &wrong)) << "the password protects it";

  // The picture: the frame's size, saved as PNG.
  wxImage picture;
  // The saved PNG must have the width and height of the frame's screen rectangle.
  ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(picture.GetWidth(), frame_->GetScreenRect().width);
  EXPECT_EQ(picture.GetHeight(), frame_->GetScreenRect().height);
}

// The user asks for the logs with the screen and declines to send them: the pictures of the
// screen leave the temp folder at once (the question named the picture it made). A picture an
// older run left there goes too when the next request cannot capture the screen (the window is
// not on screen): the request stops with the capture's error, nothing is asked and nothing goes
// out.
TEST_F(ViewTools, ADeclinedCaptureIsRemovedAtOnceAndNoEarlierPictureIsSent) {
  Start();
  const std::string png = Temp() + "capture_app_screen.png";
  const std::string bmp = Temp() + "capture_app_screen.bmp";
  orv::win::ScriptMessageBoxes({IDNO});
  // A declined command 1325 must still name the PNG in its question, and must leave neither the
  // PNG nor the bitmap behind.
  view_->OnCommand(1325);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find(png), std::string::npos) << Texts()[0];
  EXPECT_FALSE(fs::exists(png)) << "the declined picture stayed in the data folder";
  EXPECT_FALSE(fs::exists(bmp)) << "the declined capture stayed in the data folder";
  ASSERT_TRUE(Uploads().empty());

  // A picture left by an older run.
  std::ofstream(png) << "older picture";

  // With the frame hidden the capture fails. Two answers are scripted, but only the capture error
  // box appears and it takes the first answer.
  frame_->Hide();
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  view_->OnCommand(1325);
  EXPECT_EQ(Texts(), std::vector<std::string>{"캡쳐를 하지 못했습니다"});
  EXPECT_EQ(orv::win::ScriptedMessageBoxCalls().at(0).caption, "ERROR");
  EXPECT_TRUE(Uploads().empty());
  EXPECT_FALSE(fs::exists(png)) << "the declined picture was left to be sent later";
}

TEST_F(ViewTools, AFailedUploadIsReportedWithItsCode) {
  Start();
  web_.On("POST", "/stock/user_eq_pr_up", [](const orv::test::RecordedRequest&) {
    orv::test::PeerReply reply;
    reply.body = "{\"err\":\"7\",\"msg\":\"full\"}";
    return reply;
  });
  orv::win::ScriptMessageBoxes({IDYES, IDOK});
  // The error code from the reply, 7, is returned and shown as "에러(7)"; with 0 as the third
  // argument the form has no image part.
  EXPECT_EQ(view_->CaptureAndShareLogs(10, -1, 0), 7);
  EXPECT_EQ(Texts().back(), "에러(7)가 발생했습니다.");
  ASSERT_EQ(Uploads().size(), 1u);
  EXPECT_EQ(Uploads()[0].Part("imgfile"), nullptr) << "no picture without the screen";
}

TEST(CaptionLeft, ANarrowPictureTakesTheCaptionAtItsLeftEdge) {
  struct Case {
    int width, left;
  } cases[] = {{200, 0}, {310, 0}, {311, 1}, {1024, 714}};
  for (const Case& c : cases) EXPECT_EQ(CaptionLeft(c.width), c.left) << c.width;
}

}  // namespace

// A cafe recommendation on the road, in the real host against the sandbox: the member logs in,
// right-clicks a held stock and picks "종목 매수 추천"; the cafe dialog opens with the composer
// showing the stock's price. The member picks the cafe they run, ticks the SMS box, writes the
// reason and presses the recommend button: the sandbox's web server receives the upload and
// then the SMS posts of its 25 recipients, ten numbers at a time.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "sandbox/SandboxMarket.h"
#include "tests/e2e/road/CafeDialogs.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/TradingGrids.h"

using orv::test::RoadHost;
namespace hands = orv::test::hands;
using namespace orv::test::grids;
using namespace orv::test::windows;

namespace {

constexpr auto kStepBound = std::chrono::seconds(30);
constexpr const char* kHeldCode = "000660";
// The composer's controls.
constexpr int kCode = 3391, kName = 3392, kPrice = 2194, kComment = 2167, kPreview = 2169;
constexpr int kSms = 3414, kRecommend = 3397, kMemberLevel = 3430, kProgressText = 3429;
constexpr int kPicker = 393;
constexpr int kProfitCheck = 3416;

std::string Part(const orv::test::RecordedRequest& r, const char* name) {
  const orv::test::FormPart* part = r.Part(name);
  return part ? part->content : "<absent>";
}

}  // namespace

TEST(CafeRecommendRoad, AManagerRecommendsAHeldStockToTheCafeAndItsMembersGetTheSms) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Start("005930 70000\n", &error)) << error;
  auto wait = [&](const std::function<bool()>& done) { return road.WaitFor(done, kStepBound); };
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);
  ASSERT_TRUE(wait([&] { return !road.WebRequests("stock/cafe_rec_items_list2").empty(); }));

  // The cafe dialog, opened from a held stock's menu.
  wxDialog* dialog = OpenCafeDialogFromHeldStock(road, kStepBound);
  ASSERT_NE(dialog, nullptr);

  // The composer shows the stock with its current price.
  auto* code = FindById<wxTextCtrl>(dialog, kCode);
  auto* name = FindById<wxTextCtrl>(dialog, kName);
  auto* price = FindById<wxTextCtrl>(dialog, kPrice);
  ASSERT_TRUE(code && name && price) << "no composer in the cafe dialog";
  EXPECT_EQ(code->GetValue(), wxString(kHeldCode));
  EXPECT_FALSE(name->GetValue().empty());
  EXPECT_TRUE(wait([&] { return !price->GetValue().empty() && price->GetValue() != "0"; }))
      << price->GetValue().utf8_string();

  // The member picks the cafe they run: the composer lets them recommend.
  auto* picker = FindById<wxComboBox>(dialog, kPicker);
  ASSERT_NE(picker, nullptr);
  int own_cafe = -1;
  ASSERT_TRUE(wait([&] {
    return (own_cafe = picker->FindString(wxString(L"샌드박스 전문가 카페"))) != wxNOT_FOUND;
  }));
  ASSERT_TRUE(PickInCombo(road, picker, own_cafe)) << "the cafe could not be picked";
  auto* recommend = FindById<wxButton>(dialog, kRecommend);
  ASSERT_NE(recommend, nullptr);
  EXPECT_TRUE(wait([&] { return recommend->IsEnabled(); })) << "the recommend button stays off";
  auto* level = FindById<wxStaticText>(dialog, kMemberLevel);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(wait([&] { return level->GetLabel() == wxString(L"★대표 관리자"); }))
      << level->GetLabel().utf8_string();

  // SMS on, a reason; the preview shows the buy texts.
  auto* sms = FindById<wxCheckBox>(dialog, kSms);
  ASSERT_NE(sms, nullptr);
  ASSERT_FALSE(sms->GetValue()) << "the SMS box starts ticked";
  ASSERT_TRUE(road.Until("the SMS box on screen", [&] { return hands::Reachable(sms); }));
  hands::ClickWindow(sms);
  EXPECT_TRUE(road.Until("the SMS box ticked", [&] { return sms->GetValue(); }));
  auto* comment = FindById<wxTextCtrl>(dialog, kComment);
  ASSERT_NE(comment, nullptr);
  EXPECT_TRUE(hands::TypeInto(comment, L"실적 개선 기대")) << comment->GetValue().utf8_string();
  auto* preview = FindById<wxTextCtrl>(dialog, kPreview);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(road.Until("the reason in the preview", [&] {
    return preview->GetValue().Find(L"▶추천사유 : 실적 개선 기대") != wxNOT_FOUND;
  })) << preview->GetValue().utf8_string();
  orv::test::RoadScreenshot("-recommend", 1000);

  // The member sends it, answers the question with its default button (Yes) and the outcome
  // box with OK.
  const size_t boxesBefore = road.Boxes().size();
  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  ASSERT_TRUE(road.Until("the recommend button on screen", [&] { return hands::Reachable(recommend); }));
  hands::ClickWindow(recommend);
  ASSERT_TRUE(road.Until("both boxes answered", [&] { return user.Done(); }, kStepBound))
      << "steps not taken: " << testing::PrintToString(user.Pending());
  ASSERT_TRUE(road.Until("the outcome box closed", [&] {
    return !hands::TitledWindowShown("INFORMATION");
  }));
  const auto all = road.Boxes();
  const std::vector<orv::win::MessageBoxCall> calls(all.begin() + boxesBefore, all.end());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].caption, "QUESTION");
  EXPECT_EQ(calls[1].caption, "INFORMATION") << calls[1].text;
  const auto uploads = road.WebRequests("stock/cafe_rec_items_up");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(Part(uploads[0], "cafe"), "2");
  EXPECT_EQ(Part(uploads[0], "stock_code"), kHeldCode);
  EXPECT_EQ(Part(uploads[0], "buy_or_sell"), "1");
  EXPECT_EQ(Part(uploads[0], "buy_msg"), "실적 개선 기대");
  EXPECT_EQ(Part(uploads[0], "pc_sms_send"), "1");

  // The sandbox names 25 recipients: three SMS posts of 10, 10 and 5.
  EXPECT_TRUE(wait([&] { return road.WebRequests("stock/cafe_rec_sms_send").size() >= 3; }));
  std::vector<std::string> counts;
  for (const auto& r : road.WebRequests("stock/cafe_rec_sms_send"))
    counts.push_back(Part(r, "recv_tels_cnt"));
  EXPECT_EQ(counts, (std::vector<std::string>{"10", "10", "5"}));
  auto* progress = FindById<wxStaticText>(dialog, kProgressText);
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(wait([&] { return progress->GetLabel() == wxString(L"25건"); }))
      << progress->GetLabel().utf8_string();

  // The manager updates the cafe's profits on the server: each recommended stock goes with its
  // current price and the profit its recommendation has made at that price (the sandbox
  // recommends its first stock at the stock's previous close).
  auto* check = FindById<wxButton>(dialog, kProfitCheck);
  ASSERT_NE(check, nullptr);
  const size_t boxesBeforeCheck = road.Boxes().size();
  hands::Responder checker;
  checker.AnswerBox("QUESTION", "Return");
  checker.AnswerBox("INFORMATION", "Return");
  ASSERT_TRUE(road.Until("the profit-check button on screen", [&] { return hands::Reachable(check); }));
  hands::ClickWindow(check);
  ASSERT_TRUE(road.Until("the profit-check boxes answered", [&] { return checker.Done(); },
                         kStepBound))
      << "steps not taken: " << testing::PrintToString(checker.Pending());
  const auto checkBoxes = road.Boxes();
  ASSERT_EQ(checkBoxes.size(), boxesBeforeCheck + 2);
  EXPECT_EQ(checkBoxes.back().caption, "INFORMATION") << checkBoxes.back().text;
  std::vector<orv::test::RecordedRequest> checks;
  for (const auto& r : road.WebRequests("stock/cafe_rec_items_up"))
    if (Part(r, "buy_or_sell") == "11") checks.push_back(r);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(Part(checks[0], "cafe"), "2");
  EXPECT_EQ(Part(checks[0], "item_cnt"), "1");
  const double sentPrice = std::atof(Part(checks[0], "price_1").c_str());
  EXPECT_GT(sentPrice, 0);
  const double recommended = orv::test::SandboxStocks().front().previousClose;
  ASSERT_GT(recommended, 0);
  EXPECT_NEAR(std::atof(Part(checks[0], "profit_1").c_str()),
              (sentPrice - recommended) * 100 / recommended, 0.001)
      << "the profit was not made from the current and the recommended price";

  EXPECT_TRUE(CloseWithKeys(road, dialog, "the cafe dialog"));
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

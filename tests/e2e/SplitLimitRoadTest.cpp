// A split buy from the order dialog under the user's per-order limit, in the real host against
// the sandbox: an earlier run stored a per-order limit of 300,000 won; the held stock 000660
// stands at 197,000 won, and the toolbar's 분할 box at 50만원 would buy two shares (394,000
// won) a part. From the holding's row the user opens "주문하기", switches to a buy, types 3
// shares and chooses the 5-second split. Every part the broker receives, the first included,
// is one share, within the limit at the stock's price, and the parts add up to the 3 shares.
// Every step is the user's pointer and keys through the X server; the question and the
// outcome are the program's real message boxes.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/support/TextConv.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"
#include "tests/e2e/road/StoredSetup.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
using orv::test::StoreConfiguration;
using namespace orv::test::windows;
namespace hands = orv::test::hands;

namespace {

constexpr int kSplitAmountBox = 697;  // the toolbar's 분할 box
constexpr double kPrice = 197000;
constexpr double kLimitWon = 300000;

// The quantities of the domestic buys of `code` the broker received, in order.
std::vector<double> BuysOf(RoadHost& road, const char* code) {
  std::vector<double> quantities;
  for (const orv::test::RecordedRequest& request :
       road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath)) {
    if (!IsDomesticBuyOf(request.body, code)) continue;
    const size_t at = request.body.find("\"OrdQty\":");
    quantities.push_back(at == std::string::npos ? 0 : std::atof(request.body.c_str() + at + 9));
  }
  return quantities;
}

std::string Describe(RoadHost& road) {
  std::string text;
  for (const auto& request : road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath))
    text += "\n  " + request.body;
  return text;
}

}  // namespace

TEST(SplitLimitRoad, EveryPartOfASplitBuyStaysWithinThePerOrderLimit) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000 000660 197000\n", &error)) << error;
  ASSERT_TRUE(StoreConfiguration(road.ProgramFolder(), {{"per_order_limit", "300000"}}))
      << "the catalogue could not be written";
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The toolbar's 분할 box at 50만원: two shares of 197,000 won a part without the limit.
  auto* splitBox = FindById<wxComboBox>(road.Frame(), kSplitAmountBox);
  ASSERT_NE(splitBox, nullptr);
  ASSERT_TRUE(road.Until("the 분할 box at 50만원", [&] {
    return splitBox->GetValue().StartsWith(L"50만원");
  })) << splitBox->GetValue().utf8_string();

  wxDialog* dialog = OpenOrderDialogFromHolding(road, "000660");
  ASSERT_NE(dialog, nullptr);
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  ASSERT_TRUE(road.Until(
      "000660 in the dialog at 197,000",
      [&] { return form.code->GetValue() == "000660" && form.price->GetValue() == "197,000"; }))
      << form.code->GetValue().utf8_string() << " at " << form.price->GetValue().utf8_string();
  ASSERT_TRUE(ChooseBuyWithQuantity(road, form, "3"));
  const size_t before = BuysOf(road, "000660").size();

  // "(분할) : 5초 마다 분할 매수(Buy) 주문", confirmed; the first part's outcome is acknowledged.
  hands::Responder user;
  user.ChooseInMenu(1);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickWindow(form.order);
  ASSERT_TRUE(road.Until(
      "the first part at the broker", [&] { return BuysOf(road, "000660").size() > before; },
      std::chrono::seconds(60)))
      << "steps not taken: " << testing::PrintToString(user.Pending()) << Describe(road);
  EXPECT_TRUE(road.Until("the first part's outcome answered", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());

  const auto parts = [&] {
    const std::vector<double> all = BuysOf(road, "000660");
    return std::vector<double>(all.begin() + static_cast<long>(before), all.end());
  };
  const auto bought = [&] {
    double sum = 0;
    for (double quantity : parts()) sum += quantity;
    return sum;
  };
  EXPECT_TRUE(road.WaitFor([&] { return bought() >= 3; }, std::chrono::seconds(120)))
      << Describe(road);
  EXPECT_TRUE(road.Until("the split told done", [&] {
    return form.status->GetLabel().Find(L"회 완료(000660)") != wxNOT_FOUND;
  })) << form.status->GetLabel().utf8_string();

  // Three parts of one share each: none worth more than the limit.
  const std::vector<double> sent = parts();
  EXPECT_EQ(sent.size(), 3u) << Describe(road);
  for (double quantity : sent) {
    EXPECT_GT(quantity, 0);
    EXPECT_LE(quantity * kPrice, kLimitWon) << quantity << " shares" << Describe(road);
  }
  EXPECT_EQ(bought(), 3) << Describe(road);

  RoadScreenshot("-split-limit-done");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

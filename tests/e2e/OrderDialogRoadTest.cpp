// The user's own order through the order dialog, in the real host against the sandbox: the
// 주문/정보 button of a held stock's row opens "주문하기" filled with that stock (as a sale);
// the user switches it to a buy, types a quantity and places it at once. The buy reaches the
// sandbox broker exactly once, from the order worker, and its result line comes back to the
// dialog, and the buy is recorded once in the order table (WX_STOCK_ORDER of the program's
// "data.db"). The portal tab follows the stock the dialog names: it leaves the held stock's page
// when the user types another code and shows the searched stock's. Every step is the user's
// pointer and keys through the X server; the question and the outcome are the program's real
// message boxes.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/app/VarqoMainApp.h"
#include "host/frame/MainFrame.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OrderDialogs.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/RoadWindows.h"

using orv::test::DbBrokerPeer;
using orv::test::RoadHost;
using orv::test::RoadScreenshot;
namespace hands = orv::test::hands;
using namespace orv::test::windows;

TEST(OrderDialogRoad, ABuyFromTheDialogReachesTheBrokerOnce) {
  RoadHost road({ORV_BINARY_DIR, ORV_SOURCE_DIR});
  std::string error;
  ASSERT_TRUE(road.Prepare("005930 70000\n", &error)) << error;
  // The program folder has the buy sound, and the desktop's player (first on PATH) writes down
  // what it was given to play.
  const std::string played = road.Root() + "played.txt";
  const std::string bin = road.Root() + "bin/";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(road.ProgramFolder() + "wavfiles");
  std::ofstream(road.ProgramFolder() + "wavfiles/buy.wav") << "RIFF";
  std::ofstream(bin + "paplay") << "#!/bin/sh\necho \"$1\" >> '" << played << "'\n";
  std::filesystem::permissions(bin + "paplay", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  ASSERT_TRUE(road.StartHost(&error)) << error;
  std::wstring loginError;
  const int login = road.LogIn(&loginError);
  if (login != 1) road.KeepFolders();
  ASSERT_EQ(login, 1) << "log-in error: " << WideToUtf8(loginError);

  // The user brings up the own-stock tab and clicks the row's 주문/정보 button: the dialog
  // opens for the held stock, as a sale.
  wxDialog* dialog = OpenOrderDialogFromHolding(road, "000660");
  ASSERT_NE(dialog, nullptr);
  DbBrokerPeer& broker = road.Market().Broker();
  const int ordersBefore = broker.OrdersReceived();
  const OrderDialogControls form = OrderDialogControlsOf(dialog);
  ASSERT_TRUE(form.Found());
  EXPECT_TRUE(
      road.Until("the stock's name in the dialog", [&] { return !form.name->GetValue().empty(); }));
  EXPECT_EQ(form.code->GetValue(), wxString("000660"));
  EXPECT_EQ(form.order->GetLabel(), wxString(L"매도 (&Sell)"));
  EXPECT_NE(FindById<wxNotebook>(dialog, 2523), nullptr) << "no tab control for the web views";
  // The portal tab shows the stock's page from the sandbox's portal.
  auto portalShows = [&](const wxString& part) {
    auto* portal = FindById<wxWebView>(dialog, 975);
    return portal && !portal->IsBusy() && portal->GetCurrentURL().Find(part) != wxNOT_FOUND;
  };
  auto portalUrl = [&] {
    auto* portal = FindById<wxWebView>(dialog, 975);
    return portal ? portal->GetCurrentURL().utf8_string() : std::string("<no web view>");
  };
  EXPECT_TRUE(road.Until("the held stock's portal page", [&] { return portalShows("code=000660"); }))
      << portalUrl();
  RoadScreenshot("-dialog");

  // The user switches to a buy and types the quantity.
  ASSERT_TRUE(road.Until("the buy choice on screen", [&] { return hands::Reachable(form.buy); }));
  hands::ClickWindow(form.buy);
  EXPECT_TRUE(road.Until("the order button reading 매수",
                         [&] { return form.order->GetLabel() == wxString(L"매수 (&Buy)"); }));
  hands::TypeInto(form.quantity, "3");
  EXPECT_TRUE(road.Until("the typed quantity", [&] { return form.quantity->GetValue() == "3"; }));

  // The order button's menu: "전체 한번에 매수(Buy) 주문하기" (its first entry); the question
  // is answered with its default button, Yes, and the outcome box with OK.
  hands::Responder user;
  user.ChooseInMenu(0);
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("INFORMATION", "Return");
  hands::ClickWindow(form.order);
  ASSERT_TRUE(
      road.Until("the buy at the broker", [&] { return broker.OrdersReceived() > ordersBefore; }));
  EXPECT_TRUE(road.Until("the result line in the dialog", [&] {
    return form.message->GetValue().Find(L"주문 결과[") != wxNOT_FOUND;
  }));
  EXPECT_NE(form.message->GetValue().Find(L"주문 결과[성공]"), wxNOT_FOUND)
      << form.message->GetValue().utf8_string();
  EXPECT_NE(form.message->GetValue().Find(L"000660"), wxNOT_FOUND);
  EXPECT_NE(form.message->GetValue().Find(L" 3주 "), wxNOT_FOUND);
  EXPECT_TRUE(road.Until("the result line in the application log", [&] {
    return road.FilesEndingWith("_app_log.csv").find("주문 결과[성공]") != std::string::npos;
  }));
  EXPECT_TRUE(road.Until("the outcome box answered", [&] { return user.Done(); }))
      << "steps not taken: " << testing::PrintToString(user.Pending());
  // The user was asked first and told the outcome (the host shows the plug-in's boxes).
  bool asked = false, told = false;
  for (const orv::win::MessageBoxCall& call : road.Boxes()) {
    asked |= call.caption == "QUESTION" && call.text.find("매수 주문 할까요?") != std::string::npos;
    told |= call.caption == "INFORMATION" && call.text.find("주문 결과[성공]") != std::string::npos;
  }
  EXPECT_TRUE(asked) << "no question before the order";
  EXPECT_TRUE(told) << "no outcome box";
  // The buy's alert sound was played.
  EXPECT_TRUE(road.Until("the buy sound played", [&] {
    std::ifstream in(played);
    std::string line;
    while (std::getline(in, line))
      if (line == road.ProgramFolder() + "wavfiles/buy.wav") return true;
    return false;
  }));
  setenv("PATH", oldPath.c_str(), 1);
  // Nothing goes out again.
  orv::test::PumpEvents(3000);
  EXPECT_EQ(broker.OrdersReceived(), ordersBefore + 1);

  // The buy has its one row in the order table: a user's buy of 3 shares of 000660 (the
  // rules' own orders, automatic ones, are not this road's).
  std::vector<OrderTableRow> rows;
  const auto userOrders = [&] {
    rows.clear();
    for (const OrderTableRow& row : OrderTableRows(road))
      if (row.autoTrade == 0) rows.push_back(row);
    return !rows.empty();
  };
  EXPECT_TRUE(road.Until("the buy in the order table", userOrders));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].code, "000660");
  EXPECT_EQ(rows[0].buyOrSell, 1);
  EXPECT_DOUBLE_EQ(rows[0].buyCnt, 3);
  EXPECT_DOUBLE_EQ(rows[0].sellCnt, 0);
  EXPECT_GT(rows[0].buyPrice, 0);
  EXPECT_EQ(rows[0].simulation, 0);
  EXPECT_EQ(rows[0].autoTrade, 0);

  RoadScreenshot("-ordered");

  // The user types another stock's code: the price boxes, which showed the held stock's price,
  // and the name and total boxes empty with the first key and show the new stock's own price,
  // name and total once Enter searches it.
  auto* price = FindById<wxTextCtrl>(dialog, 2194);
  auto* price2 = FindById<wxTextCtrl>(dialog, 2125);
  auto* total = FindById<wxTextCtrl>(dialog, 2210);
  ASSERT_NE(price, nullptr);
  ASSERT_NE(price2, nullptr);
  ASSERT_NE(total, nullptr);
  EXPECT_TRUE(road.Until("the held stock's price", [&] { return !price->GetValue().empty(); }));
  EXPECT_FALSE(form.name->GetValue().empty());
  hands::TypeInto(form.code, "005930");
  EXPECT_TRUE(road.Until("the typed code", [&] { return form.code->GetValue() == "005930"; }));
  EXPECT_EQ(price->GetValue(), wxString()) << "a price beside the code of another stock";
  EXPECT_EQ(price2->GetValue(), wxString()) << "a price beside the code of another stock";
  EXPECT_EQ(form.name->GetValue(), wxString()) << "a name beside the code of another stock";
  EXPECT_EQ(total->GetValue(), wxString()) << "a total beside the code of another stock";
  EXPECT_TRUE(road.Until("the portal tab leaving the former stock's page",
                         [&] { return portalShows("about:blank"); }))
      << portalUrl();
  // A tick of the form's timer passes and leaves the boxes empty.
  orv::test::PumpEvents(1500);
  EXPECT_EQ(price->GetValue(), wxString()) << "the timer wrote the former stock's price back";
  EXPECT_EQ(form.name->GetValue(), wxString()) << "the timer wrote the former stock's name back";
  RoadScreenshot("-code-typed");
  hands::Key("Return");
  EXPECT_TRUE(road.Until("the searched stock's name and price", [&] {
    return form.name->GetValue() == wxString(L"삼성전자") && !price->GetValue().empty();
  })) << "name " << form.name->GetValue().utf8_string() << ", price "
      << price->GetValue().utf8_string();
  // The road's market holds 005930 at 70,000 (the held 000660 trades near 200,000).
  EXPECT_EQ(price->GetValue(), wxString("70,000"));
  EXPECT_EQ(price2->GetValue(), wxString("70,000"));
  EXPECT_EQ(total->GetValue(), wxString("210,000")) << "3 shares at 70,000";
  EXPECT_TRUE(road.Until("the searched stock's portal page",
                         [&] { return portalShows("code=005930"); }))
      << portalUrl();
  RoadScreenshot("-code-searched");
  if (testing::Test::HasFailure()) road.KeepFolders();
  ASSERT_TRUE(road.CloseWithYes(std::chrono::seconds(10))) << "the main window did not close";
}

#pragma once
// The stop-loss sale of the overseas holding AAPL (4 shares bought at $150, a stop-loss of
// -5 %), as the roads of an overseas holding watch it.

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/OverseasQuotes.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/e2e/road/TradingGrids.h"

namespace orv::test {

// The overseas order requests that name AAPL (the broker keeps every order request).
inline size_t AppleSales(DbBrokerPeer& broker) {
  size_t sales = 0;
  for (const auto& order : broker.OrderRequests())
    if (order.path == DbBrokerPeer::kOverseasOrderPath &&
        order.body.find("AAPL") != std::string::npos)
      ++sales;
  return sales;
}

// The overseas price inquiries answered so far (every one, however long the road).
inline size_t OverseasPolls(RoadHost& road) {
  return road.ServedTimes(std::string(" ") + DbBrokerPeer::kOverseasPricePath + " ").size();
}

// The overseas balance lists 4 AAPL bought at $150, read at $155.
inline void HoldApple(DbBrokerPeer& broker) {
  DbHoldingRow apple;
  apple.code = "AAPL";
  apple.name = "애플";
  apple.ableQty = 4;
  apple.avgPrice = 150;
  apple.nowPrice = 155;
  broker.SetOverseasBalance({600, 1000, 1620, 0, 0}, {apple});
}

// The holdings grid shows AAPL priced at $160 by the overseas poll (the folders are kept when
// it does not), and its stop-loss at the stored -5 %.
inline void SeeApplePricedByThePoll(RoadHost& road, wxGrid* own) {
  using grids::CellNumber;
  using grids::ColumnTitled;
  using grids::RowOfCode;
  const int priceCol = ColumnTitled(own, L"현재가");
  const int stopCol = ColumnTitled(own, L"손절기준");
  ASSERT_GE(priceCol, 0);
  ASSERT_GE(stopCol, 0);
  const bool priced = road.Until(
      "AAPL priced by the overseas poll",
      [&] {
        const int row = RowOfCode(own, "AAPL");
        return row >= 0 && CellNumber(own, row, priceCol) == 160;
      },
      std::chrono::seconds(90));
  if (!priced) road.KeepFolders();
  ASSERT_TRUE(priced) << "overseas price inquiries: " << OverseasPolls(road);
  EXPECT_TRUE(road.Until("AAPL's stop-loss at the stored -5 %",
                         [&] { return CellNumber(own, RowOfCode(own, "AAPL"), stopCol) == -5.0; }));
}

// The user ticks AAPL's 자동매매 check in the holdings grid; its price then falls below the
// stop-loss and the sale goes to the overseas order path. The broker has sold the holding (its
// balance no longer lists it) and the polls that follow, the price still below the stop-loss,
// send no second sale.
inline void TickAppleAndSeeItsStopLossSellOnce(RoadHost& road, wxGrid* own) {
  using grids::ColumnTitled;
  using grids::RowOfCode;
  DbBrokerPeer& broker = road.Market().Broker();
  const int autoCol = ColumnTitled(own, L"자동매매");
  ASSERT_GE(autoCol, 0);
  const auto ticked = [&] {
    return own->GetTable()->GetValueAsBool(RowOfCode(own, "AAPL"), autoCol);
  };
  hands::ClickCell(own, RowOfCode(own, "AAPL"), autoCol);
  // A user whose click left the check empty (on a slow machine it can meet the poll's refresh
  // of the grid) clicks it once more.
  if (!road.WaitFor(ticked, std::chrono::seconds(20))) {
    std::fprintf(stderr, "road: the first click left AAPL's check empty; clicking again\n");
    hands::ClickCell(own, RowOfCode(own, "AAPL"), autoCol);
  }
  ASSERT_TRUE(road.Until("AAPL under automatic trading", ticked));
  EXPECT_EQ(AppleSales(broker), 0u) << "sold above its stop-loss";

  broker.SetRawReply(DbBrokerPeer::kOverseasPricePath, ApplePrice(140));
  EXPECT_TRUE(road.Until(
      "the stop-loss sale of AAPL at the broker", [&] { return AppleSales(broker) >= 1; },
      std::chrono::seconds(90)));
  broker.SetOverseasBalance({0, 1000, 0, 0, 0}, {});
  const size_t polls = OverseasPolls(road);
  EXPECT_TRUE(road.Until(
      "three more overseas polls after the sale", [&] { return OverseasPolls(road) >= polls + 3; },
      std::chrono::seconds(60)));
  EXPECT_EQ(AppleSales(broker), 1u) << "the stop-loss sold more than once";
  EXPECT_TRUE(road.BrokerRequests(DbBrokerPeer::kDomesticOrderPath).empty())
      << "a domestic holding was sold";
}

}  // namespace orv::test

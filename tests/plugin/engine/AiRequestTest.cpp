// The AI analysis's own state: a newer request replaces the stock an analysis takes, an
// analysis begins without the last one's answer, and the token count runs over all answers.

#include <gtest/gtest.h>

#include <string>

#include "plugin/view/engine/services/AiRequest.h"

namespace {

TEST(AiRequest, AnAnalysisTakesTheLatestRequestAndForgetsTheLastAnswer) {
  CAiRequest ai;
  uint8_t market = 9;
  std::wstring code = L"x";
  ai.Requested(&market, &code);
  EXPECT_EQ(market, 0);
  EXPECT_EQ(code, L"") << "no analysis runs before a request";

  ai.Request(1, L"005930");
  ai.Request(2, L"AAPL");
  ai.Requested(&market, &code);
  EXPECT_EQ(market, 2);
  EXPECT_EQ(code, L"AAPL");

  ai.Begin();
  EXPECT_TRUE(ai.Busy());
  EXPECT_EQ(ai.Answered(L"first", 120), 120);
  ai.End();
  EXPECT_FALSE(ai.Busy());
  EXPECT_EQ(ai.Answer(), L"first");

  ai.Begin();
  EXPECT_EQ(ai.Answer(), L"") << "a running analysis shows no earlier stock's answer";
  EXPECT_EQ(ai.Answered(L"second", 30), 150);
  ai.End();
  EXPECT_EQ(ai.Answer(), L"second");
  EXPECT_EQ(ai.TokensTotal(), 150);
}

}  // namespace

// Price replies whose row carries no price (the field missing, empty, "0" or 0) leave the stock
// as it was, for every agent kind and reply shape; the same reply with a price updates it, so
// each reply below is one the agent reads.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/stocklib/StockAgentBase.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "plugin/brokers/kiwoom/KiwoomSecuAgent.h"
#include "plugin/brokers/ls/LsSecuAgent.h"

namespace {

// Seeded into every price field before a read; neither reply carries 70000 and the priced reply
// carries 71500, so any change from it can only come from the reply.
constexpr double kKeptPrice = 70000;

// A row's price member as the reply writes it (empty: no member at all).
struct PriceField {
  const char* what;
  // Spliced verbatim in front of the next member of the row, so a present member carries its own
  // trailing comma; the empty string leaves the row without the member and the JSON still valid.
  std::string member;  // e.g. "\"Prpr\":\"0\","
};

// A reply of one agent's shape for one stock.
struct ReplyShape {
  const char* what;
  // Builds a new agent; the test calls it once per shape and reuses that agent for every variant
  // and for the priced read.
  std::function<std::unique_ptr<CStockAgentBase>()> agent;
  const wchar_t* code;
  uint8_t market;
  // Member name from which the test builds every price variant, e.g. Prpr becomes "Prpr":"0", in
  // the row.
  const char* priceName;  // the reply's price member
  // The reply with the given price member in its row.
  std::function<std::string(const std::string& priceMember)> reply;
  // Reads the reply into the records; answers the rows the agent counted.
  std::function<int(CStockAgentBase&, const std::string&, OwningStockMap&, Stock_s*)> read;
};

// Captures the constructor arguments by value, so one factory can sit in several shapes and still
// build an independent agent on each call; the remaining constructor arguments are the same for
// every agent kind.
template <class Agent>
std::function<std::unique_ptr<CStockAgentBase>()> Make(uint8_t market, char letter, uint8_t id,
                                                       int32_t marketId) {
  return [=] {
    return std::unique_ptr<CStockAgentBase>(
        new Agent(market, L"main", letter, id, 1, marketId, 1500.0, 40));
  };
}

// Batch reader: fills the map and ignores the single record; the code text and number are outputs
// the test never inspects.
int ReadMulti(CStockAgentBase& agent, const std::string& reply, OwningStockMap& stocks, Stock_s*) {
  char codeText[64]{};
  int code = -1;
  return agent.ParseMultiPriceResponse(0, reply.c_str(), reply.size(), &stocks, codeText, &code,
                                       nullptr);
}
// Single-quote reader: writes straight into the given record, so the map is unused.
int ReadSingle(CStockAgentBase& agent, const std::string& reply, OwningStockMap&, Stock_s* stock) {
  return agent.ParsePriceResponse(reply.c_str(), reply.size(), stock, 0, nullptr);
}
int ReadOverseas(CStockAgentBase& agent, const std::string& reply, OwningStockMap& stocks,
                 Stock_s*) {
  return agent.ParseUSAPriceResponse(reply.c_str(), reply.size(), &stocks, 0, nullptr);
}

// Out is an array holding one row for 005930; the price member follows the code member, which ends
// in a comma, so the JSON stays valid with or without it. The Hanguk and LS shapes read this same
// text.
std::string DbMultiReply(const std::string& price) {
  return "{\"rsp_cd\":\"00000\",\"rsp_msg\":\"ok\",\"Out\":[{\"Iscd\":\"005930\"," + price +
         "\"Oprc\":\"70100\",\"Hprc\":\"72000\",\"Lprc\":\"69000\",\"PrdyVrss\":\"500\","
         "\"PrdyCtrt\":\"0.71\"}]}";
}
// Out is a single object with no code member, since the single-quote reader is handed its record
// directly.
std::string SingleReply(const std::string& price) {
  return "{\"rsp_cd\":\"00000\",\"rsp_msg\":\"ok\",\"Out\":{" + price +
         "\"Oprc\":\"70100\",\"Hprc\":\"72000\",\"Lprc\":\"69000\",\"Sdpr\":\"71000\","
         "\"PrdyVrssOprcRate\":\"0.71\",\"PrprVrssOprcRate\":\"0.71\"}}";
}
std::string DbOverseasReply(const std::string& price) {
  return "{\"rsp_cd\":\"00000\",\"rsp_msg\":\"ok\",\"Out\":{\"Symbl\":\"AAPL\"," + price +
         "\"OpnPrc\":\"70100\",\"HgstPrc\":\"72000\",\"LwstPrc\":\"69000\",\"PrdyVrss\":\"500\","
         "\"PrdyCtrt\":\"0.71\"}}";
}
// Kiwoom numbers carry explicit signs; the +72000 high is what the priced read is later checked
// against.
std::string KiwoomReply(const std::string& price) {
  return "{\"return_code\":0,\"return_msg\":\"ok\",\"atn_stk_infr\":[{\"stk_cd\":\"005930\"," +
         price +
         "\"open_pric\":\"+70100\",\"high_pric\":\"+72000\",\"low_pric\":\"-69000\","
         "\"pred_pre\":\"+500\",\"flu_rt\":\"+0.71\"}]}";
}
std::string TickerReply(const std::string& price) {
  return "[{\"market\":\"KRW-BTC\"," + price +
         "\"opening_price\":70100,\"high_price\":72000,\"low_price\":69000,"
         "\"change\":\"RISE\",\"change_price\":500,\"change_rate\":0.0071}]";
}

// Ten shapes over six agent factories; the DB factory serves three of them, so one agent kind is
// checked against batch, single and overseas replies.
std::vector<ReplyShape> Shapes() {
  const auto db = Make<CDbSecuAgent>(kMarketDomestic, '1', kDbBrokerId, 1);
  const auto hanguk = Make<CHangukSecuAgent>(kMarketDomestic, '1', kHangukBrokerId, 1);
  const auto ls = Make<CLsSecuAgent>(kMarketDomestic, '1', kLsBrokerId, 1);
  const auto kiwoom = Make<CKiwoomSecuAgent>(kMarketDomestic, '1', kKiwoomBrokerId, 1);
  const auto bithumb =
      Make<CBithumbAgent>(kExchangeMarketKind, 'b', kBithumbBrokerId, kExchangeMarketId);
  const auto upbit = Make<CUpBitAgent>(kExchangeMarketKind, 'b', kUpBitBrokerId, kExchangeMarketId);
  return {
      {"DB price batch", db, L"005930", kMarketDomestic, "Prpr", DbMultiReply, ReadMulti},
      {"Hanguk price batch", hanguk, L"005930", kMarketDomestic, "Prpr", DbMultiReply, ReadMulti},
      {"LS price batch", ls, L"005930", kMarketDomestic, "Prpr", DbMultiReply, ReadMulti},
      {"DB one price", db, L"005930", kMarketDomestic, "Prpr", SingleReply, ReadSingle},
      {"Hanguk one price", hanguk, L"005930", kMarketDomestic, "Prpr", SingleReply, ReadSingle},
      {"LS one price", ls, L"005930", kMarketDomestic, "Prpr", SingleReply, ReadSingle},
      {"DB overseas price", db, L"AAPL", kMarketOverseas, "StckPrc", DbOverseasReply,
       ReadOverseas},
      {"Kiwoom price batch", kiwoom, L"005930", kMarketDomestic, "cur_prc", KiwoomReply,
       ReadMulti},
      {"Bithumb tickers", bithumb, L"KRW-BTC", kMarketCoin, "trade_price", TickerReply, ReadMulti},
      {"Upbit tickers", upbit, L"KRW-BTC", kMarketCoin, "trade_price", TickerReply, ReadMulti},
  };
}

// For each shape, five priceless variants are each read into a fresh map and record, then one
// priced read shows the row shape is one the agent accepts.
TEST(QuoteRowsWithoutPrice, LeaveTheStockAsItWasForEveryAgent) {
  for (const ReplyShape& shape : Shapes()) {
    const std::string name = std::string("\"") + shape.priceName + "\":";
    const PriceField missing[] = {{"no price member", ""},
                                  {"an empty price", name + "\"\","},
                                  {"a price of \"0\"", name + "\"0\","},
                                  {"a price of 0", name + "0,"},
                                  {"a null price", name + "null,"}};
    // One agent per shape across all variants, so anything a rejected row left behind would also
    // show in the later reads.
    std::unique_ptr<CStockAgentBase> agent = shape.agent();
    for (const PriceField& field : missing) {
      SCOPED_TRACE(std::string(shape.what) + ", " + field.what);
      // A new map per variant keeps a record written by an earlier variant from hiding a failure
      // in a later one.
      OwningStockMap stocks;
      Stock_s* stock = GfxAddStockToMap(&stocks, shape.code, shape.market, 0, 0, nullptr);
      ASSERT_NE(stock, nullptr);
      // Several fields get values the reply does not hold (its rate is 0.71 and its high 72000),
      // so a partial write of any of them fails below.
      stock->cur_price = kKeptPrice;
      stock->slot_prices[0] = kKeptPrice;
      stock->coin_prices[0] = kKeptPrice;
      stock->change_rate = -1.25;
      stock->high_price = 70500;
      // Zero rows counted: a row without a price is not counted as read.
      EXPECT_EQ(shape.read(*agent, shape.reply(field.member), stocks, stock), 0);
      EXPECT_DOUBLE_EQ(stock->cur_price, kKeptPrice);
      EXPECT_DOUBLE_EQ(stock->slot_prices[0], kKeptPrice);
      EXPECT_DOUBLE_EQ(stock->coin_prices[0], kKeptPrice);
      EXPECT_DOUBLE_EQ(stock->change_rate, -1.25);
      EXPECT_DOUBLE_EQ(stock->high_price, 70500);
    }
    // The same reply with a price is read: the row above was one the agent understands.
    SCOPED_TRACE(std::string(shape.what) + ", with a price");
    OwningStockMap stocks;
    Stock_s* stock = GfxAddStockToMap(&stocks, shape.code, shape.market, 0, 0, nullptr);
    stock->cur_price = kKeptPrice;
    // The same reply with "71500" must count one row; without this, the zero counts above could
    // come from a reply the agent never understood.
    EXPECT_EQ(shape.read(*agent, shape.reply(name + "\"71500\","), stocks, stock), 1);
    EXPECT_DOUBLE_EQ(stock->cur_price, 71500);
    // high_price is not seeded here, so 72000 can only have come from the reply's high member.
    EXPECT_DOUBLE_EQ(stock->high_price, 72000);
  }
}

// The record's own update refuses a quote without a price, whoever calls it.
TEST(QuoteRowsWithoutPrice, TheRecordUpdateKeepsThePrice) {
  Stock_s* stock = GfxNewStock(kMarketDomestic);
  stock->cur_price = kKeptPrice;
  stock->change_rate = 2;
  SYSTEMTIME now{};
  // Zero, a negative price and NaN, which compares false with every number, are each refused.
  for (double price : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(price);
    StockQuote_s quote;
    quote.cur_price = price;
    // A rate different from the kept 2, so a write that skipped only the price would still be
    // caught.
    quote.change_rate = 9;
    EXPECT_EQ(GfxUpdateStockPrice(stock, 0, quote, now), 0);
    EXPECT_DOUBLE_EQ(stock->cur_price, kKeptPrice);
    EXPECT_DOUBLE_EQ(stock->change_rate, 2);
  }
  GfxStockDataFree(stock);
}

}  // namespace

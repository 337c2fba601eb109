// The DB broker agent's reply readers: stock lists, multi, single and overseas prices,
// deposit, balance (domestic and overseas), orders, candles and the investor trend, the
// result-code reader, and the coin order readers every agent carries.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/stocklib/CoinOrderReply.h"
#include "plugin/brokers/BrokerTransport.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "shared/StockRecords.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Balance rows hand each stock they add to this callback; it ignores every argument and returns 0,
// so a balance reply can be read without any list behind it.
int OnStockAdded(void*, int, int, uint32_t, const wchar_t*, const wchar_t*, uint8_t, double,
                 double, double, double, int, int, int, void*) {
  return 0;
}

// The master list the price readers update: a few codes the seeds name.
void AddKnownStocks(OwningStockMap* stocks, uint8_t market) {
  // The price and balance readers are given stocks to look up and update, so a reply naming these
  // codes reaches its matching path and not only its not-found path.
  for (const wchar_t* code : {L"005930", L"000660", L"AAPL", L"TSLA"})
    GfxAddStockToMap(stocks, code, market, 0, 0, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orv::fuzz::FuzzInput in(data, size);
  const char* reply = in.text.c_str();
  const size_t len = in.text.size();
  // Bit 0x80 picks the market. The agent, the stock map and the balance totals are all built for
  // that same market.
  const uint8_t market = (in.selector & 0x80) ? kMarketOverseas : kMarketDomestic;
  CDbSecuAgent agent(market, L"fuzz", '1', kDbBrokerId, 1, market, 1500.0, 40);
  // Opened once for the whole process and kept across inputs, so the price readers write their log
  // lines without a file being opened on every run.
  static std::FILE* priceLog = std::fopen("/dev/null", "w");
  OwningStockMap stocks;
  AddKnownStocks(&stocks, market);

  // Only the low four bits choose the reader. Values 12 to 15 wrap round to 0 to 3, so selector
  // 0x8d has low bits 13, giving kind 1, the multi-price reader on the overseas market.
  const int kind = (in.selector & 0x0f) % 12;  // the high bits are flags
  switch (kind) {
    case 0: {
      int status = 0;
      agent.ParseStockList(reply, &stocks, market, market == kMarketDomestic ? "KR" : "US",
                           market == kMarketDomestic ? '1' : 'N', 3, 0, &status);
      break;
    }
    case 1: {
      char codeText[20]{};
      int code = 0;
      agent.ParseMultiPriceResponse(3, reply, len, &stocks, codeText, &code, priceLog);
      break;
    }
    case 2: {
      // Takes whatever stock comes first in the map; it relies on AddKnownStocks having filled the
      // map.
      Stock_s* stock = stocks.begin()->second;
      agent.ParsePriceResponse(reply, len, stock, 3, priceLog);
      agent.ParseUSAPriceResponse(reply, len, &stocks, 3, priceLog);
      break;
    }
    case 3: {
      GroupInfoMap accounts;
      group_info_s* record = nullptr;
      agent.ParseDepositResponse(reply, len, &accounts, &record, 0);  // the agent's own record
      break;
    }
    case 4: {
      OwningHoldingMap holdings;
      std::wstring codes;
      int32_t result = 0, transfer = 0;
      BalanceQueryArgs_s args;
      // The totals go into the agent's record for the chosen market, so the balance reader adds
      // into state the agent itself holds.
      args.totals = market == kMarketDomestic ? &agent.m_domesticRecord : &agent.m_accountRecord;
      args.holdings = &holdings;
      args.stocks = &stocks;
      args.outCodes = &codes;
      args.feeRateDomestic = 0.015;
      args.feeRateOther = 0.25;
      args.taxRate = 0.2;
      args.exchangeRate = 1400;
      args.outResult = &result;
      args.outTransfer = &transfer;
      args.callback = OnStockAdded;
      // Bit 0x40 sets the third argument to 1 or 0, so the same reply is read both ways over many
      // runs.
      agent.ParseBalanceResponse(market, 3, in.selector & 0x40 ? 1 : 0, reply, len, args);
      break;
    }
    case 5:
    case 6: {
      char orderNoText[64]{};
      char codeText[64]{};
      wchar_t message[300]{};
      int64_t orderNo = 0;
      int result = 0;
      // Kind 5 reads a domestic order reply and kind 6 an overseas one, both into the same zeroed
      // buffers.
      if (kind == 5)
        agent.ParseTradeOrderResponse(reply, orderNoText, &orderNo, &result, codeText, message);
      else
        agent.ParseUSATradeOrderResponse(reply, orderNoText, &orderNo, &result, codeText, message);
      break;
    }
    case 7:
    case 8: {
      Stock_s* stock = stocks.begin()->second;
      std::string rows, series;
      std::deque<int32_t> dates;
      std::deque<double> values;
      // Bit 0x40 chooses 1 or 2 for the chart reader, and bit 0x20 is passed on as its last flag.
      // Both readers fill the same row, series, date and value outputs.
      if (kind == 7)
        agent.ParseChartResponse(reply, len, in.selector & 0x40 ? 1 : 2, "days_30", stock, &rows,
                                 &series, &dates, &values, in.selector & 0x20);
      else
        agent.ParseBuyTrendResponse(reply, len, 10, stock, &rows, &series, &dates, &values,
                                    in.selector & 0x20);
      break;
    }
    case 9:
      ParseResultCode(reply);
      break;
    case 10: {
      wchar_t message[200]{};
      char name[100]{};
      agent.ParseCoinOrderError(reply, message, 200, name, sizeof name);
      CoinOrderReply_s out;
      agent.ParseCoinOrderResponse(reply, len, &out);
      break;
    }
    case 11: {
      wchar_t* text = nullptr;
      // The id text comes back allocated and is released with free, which also accepts a null
      // pointer when no id was found.
      agent.GetCoinOrderId(reply, len, nullptr, &text);
      std::free(text);
      // Given null buffers with zero sizes, so the error reader must read the reply without
      // writing any text.
      ReadCoinOrderError(reply, nullptr, 0, nullptr, 0);
      break;
    }
  }
  return 0;
}

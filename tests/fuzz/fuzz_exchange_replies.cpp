// The exchange agents' reply readers: the exchange's error object and the key-check code it
// gives, the account list as the account entry and as holdings, the order replies, the market
// list, the ticker reply (with its price-log lines) and the candle reply with its minute gaps.

#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "shared/StockRecords.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orv::fuzz::FuzzInput in(data, size);
  const char* reply = in.text.c_str();
  const size_t len = in.text.size();
  // Both agents are built on every run, and bit 0x80 decides which one reads the reply through the
  // shared base reference.
  CUpBitAgent upbit(kExchangeMarketKind, L"fuzz", 'b', kUpBitBrokerId, 1, kExchangeMarketId, 0, 40);
  CBithumbAgent bithumb(kExchangeMarketKind, L"fuzz", 'b', kBithumbBrokerId, 1, kExchangeMarketId,
                        0, 40);
  CExchangeAgent& agent = (in.selector & 0x80) ? static_cast<CExchangeAgent&>(bithumb) : upbit;

  // Only the low four bits count, taken modulo 8, so 0x0b and 0x03 both give case 3.
  switch ((in.selector & 0x0f) % 8) {
    case 0: {
      const ExchangeError error = ReadExchangeError(reply, len);
      // The error name read from the reply is checked against a fixed key-check name.
      KeyCheckCodeForError(error.name, "no_access_key");
      break;
    }
    case 1: {
      GroupInfoMap accounts;
      group_info_s* entry = nullptr;
      // The first call takes its last argument from bit 0x40. The second reads the same reply
      // again into the already filled map and entry.
      agent.ParseDepositResponse(reply, len, &accounts, &entry, in.selector & 0x40 ? 1 : 0);
      agent.ParseDepositResponse(reply, len, &accounts, &entry, 0);
      break;
    }
    case 2: {
      OwningStockMap stocks;
      // With this code in the map, an account row for it finds a stock to value.
      GfxAddStockToMap(&stocks, L"KRW-BTC", kExchangeMarketKind, 0, 0, nullptr);
      OwningHoldingMap holdings;
      std::wstring codes;
      BalanceQueryArgs_s args;
      args.totals = &agent.m_accountRecord;
      args.holdings = &holdings;
      args.stocks = &stocks;
      args.outCodes = &codes;
      args.feeRateOther = 0.05;
      // With a won rate, the BTC market's rows are valued with it; without one they are left out.
      if (in.selector & 0x20) agent.m_currencyRate = 50000000;
      agent.ParseBalanceResponse(kExchangeMarketKind, 0, 0, reply, len, args);
      break;
    }
    case 3: {
      wchar_t message[256]{};
      char name[100]{};
      agent.ParseCoinOrderError(reply, message, 256, name, sizeof name);
      break;
    }
    case 4: {
      CoinOrderReply_s parsed;
      agent.ParseCoinOrderResponse(reply, len, &parsed);
      wchar_t* text = nullptr;
      agent.GetCoinOrderId(reply, len, nullptr, &text);
      std::free(text);
      break;
    }
    case 5: {
      OwningStockMap stocks;
      agent.ParseStockList(reply, &stocks, kExchangeMarketKind, "KR", '1', in.selector & 1, 0,
                           nullptr);
      // Reads the list a second time into the map the first call filled, this time with the flag
      // fixed at 1 where the first call took it from bit 0.
      agent.ParseStockList(reply, &stocks, kExchangeMarketKind, "KR", '1', 1, 0, nullptr);
      break;
    }
    case 6: {
      OwningStockMap stocks;
      GfxAddStockToMap(&stocks, L"KRW-BTC", kExchangeMarketKind, 0, 0, nullptr);
      GfxAddStockToMap(&stocks, L"KRW-ETH", kExchangeMarketKind, 0, 0, nullptr);
      char codeText[20];
      int status = 0;
      // Bit 0x40 decides whether the price log is a temporary file or absent, so both cases are
      // read.
      std::FILE* log = (in.selector & 0x40) ? std::tmpfile() : nullptr;
      agent.ParseMultiPriceResponse(in.selector & 1, reply, len, &stocks, codeText, &status, log);
      if (log) std::fclose(log);
      break;
    }
    case 7: {
      std::vector<ExchangeCandle> candles;
      // The candles are stored only when the reply reads as a candle list.
      if (ReadExchangeCandles(reply, len, &candles)) {
        Stock_s stock;
        GfxAllocStockPointerVars(&stock, kExchangeMarketKind);
        // The bits above the lowest four set the count in steps of 20; selector 0x37 gives 3,
        // which makes a count of 60.
        const int count = (in.selector >> 4) * 20;
        StoreExchangeCandles(&stock, kExchangeDayCandles, 1, count, candles);
        // The second store uses kind 3 with a step from 1 to 4 taken from the low two bits.
        StoreExchangeCandles(&stock, 3, 1 + (in.selector & 3), count, candles);
      }
      break;
    }
  }
  return 0;
}

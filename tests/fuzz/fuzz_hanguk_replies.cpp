// The Korea Investment agent's reply readers: its "t8430" stock lists, and the DB-format deposit,
// balance, price and order replies read with this broker's result codes, the revoke reply's
// "return_code" and the result codes themselves.

#include <cstdio>
#include <string>

#include "plugin/brokers/BrokerTransport.h"
#include "plugin/brokers/hanguk/HangukSecuAgent.h"
#include "shared/StockRecords.h"
#include "tests/fuzz/FuzzInput.h"

// The selector byte chooses both the reader and its flags: bit 0x80 the market, bit 0x40 a variant
// argument, and the low four bits taken modulo 7 the reader. For example, selector 0xC9 gives the
// overseas market with 0x40 set, and 9 % 7 = 2 picks the balance reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orv::fuzz::FuzzInput in(data, size);
  // c_str() ends the text with a NUL, so readers that take no length still stop at its end; len
  // goes to those that do take one.
  const char* reply = in.text.c_str();
  const size_t len = in.text.size();
  const uint8_t market = (in.selector & 0x80) ? kMarketOverseas : kMarketDomestic;
  CHangukSecuAgent agent(market, L"fuzz", '1', kHangukBrokerId, 1, market, 1500.0, 40);
  // A function-local static, so it is opened on the first input and shared by every later one, and
  // the readers' price log lines are discarded.
  static std::FILE* priceLog = std::fopen("/dev/null", "w");
  OwningStockMap stocks;
  // Each of the three codes is registered as domestic, "AAPL" included, so the list and price
  // readers have existing records to update.
  for (const wchar_t* code : {L"005930", L"000660", L"AAPL"})
    GfxAddStockToMap(&stocks, code, kMarketDomestic, 0, 0, nullptr);

  // The low nibble runs from 0 to 15, so modulo 7 reaches cases 0 and 1 three times each (0, 7, 14
  // and 1, 8, 15) and the others twice.
  switch ((in.selector & 0x0f) % 7) {
    case 0: {
      int status = 0;
      agent.ParseStockList(reply, &stocks, market, "KR", (in.selector & 0x40) ? 'D' : '1', 3, 0,
                           &status);
      break;
    }
    case 1: {
      GroupInfoMap accounts;
      group_info_s* record = nullptr;
      agent.ParseDepositResponse(reply, len, &accounts, &record, in.selector & 0x40 ? 1 : 0);
      break;
    }
    case 2: {
      OwningHoldingMap holdings;
      std::wstring codes;
      int32_t result = 0;
      BalanceQueryArgs_s args;
      // The totals point into the agent's own account record, so the balance reader writes into
      // the agent's state rather than a local copy.
      args.totals = &agent.m_accountRecord;
      args.holdings = &holdings;
      args.stocks = &stocks;
      args.outCodes = &codes;
      args.feeRateDomestic = 0.015;
      args.taxRate = 0.2;
      args.outResult = &result;
      agent.ParseBalanceResponse(market, 3, 0, reply, len, args);
      break;
    }
    case 3: {
      char codeText[20]{};
      int code = 0;
      agent.ParseMultiPriceResponse(3, reply, len, &stocks, codeText, &code, priceLog);
      // The same reply goes to both price readers; the single reader gets the "AAPL" record, which
      // the loop above added, so Find does not return null here.
      agent.ParsePriceResponse(reply, len, stocks.Find(L"AAPL"), 3, priceLog);
      break;
    }
    case 4: {
      char orderNoText[50]{};
      int64_t orderNo = 0;
      int result = 0;
      char codeText[20]{};
      wchar_t message[256]{};
      agent.ParseTradeOrderResponse(reply, orderNoText, &orderNo, &result, codeText, message);
      break;
    }
    case 5:
      RevokeReplyCode(reply, kDbRevokeNoCode, "\"return_code\"");
      break;
    case 6:
      ParseHangukResultCode(reply);
      break;
  }
  return 0;
}

// The real-time quote clients' frame readers: the DB price message (read and written into a
// quote list through the DB client), the Kiwoom reply, the Kiwoom trade prices (read and written
// into a quote list through the Kiwoom client) and the Hana message check.

#include <string>

#include "plugin/brokers/db/WsQuoteThread_DBSEC.h"
#include "plugin/brokers/kiwoom/WsQuoteThread_KIWOOM.h"
#include "plugin/brokers/quotes/QuoteFrames.h"
#include "shared/StockRecords.h"
#include "tests/fuzz/FuzzInput.h"

namespace {
// A client (never started) whose quote list holds two records, made once per client kind.
template <class Client>
Client* ClientOverTwoRecords() {
  static Stock_s records[2];
  static StockViewMap* quotes = [] {
    auto* map = new StockViewMap();
    map->emplace(L"005930", &records[0]);
    map->emplace(L"000660", &records[1]);
    return map;
  }();
  static Client* client = [] {
    auto* made = new Client();
    made->SetTarget(quotes);
    return made;
  }();
  return client;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const orv::fuzz::FuzzInput in(data, size);
  const std::string& frame = in.text;
  switch (in.selector % 4) {
    case 0:
      ClientOverTwoRecords<CWsQuoteThread_DBSEC>()->ApplyPriceFrame(frame);
      break;
    case 1: {
      KiwoomReply_s reply;
      if (ReadKiwoomReply(frame.data(), frame.size(), &reply)) IsAcceptedLogin(reply);
      break;
    }
    case 2: {
      std::string errors;
      ReadHanaFrame(frame.data(), frame.size(), &errors);
      break;
    }
    case 3:
      ClientOverTwoRecords<CWsQuoteThread_KIWOOM>()->ApplyPriceFrame(frame);
      break;
  }
  return 0;
}

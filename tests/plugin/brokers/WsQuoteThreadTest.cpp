// The real-time quote clients against a secure WebSocket peer on loopback that verifies nothing
// itself but records every frame: the DB subscriptions and price messages, the Kiwoom log-in
// and registrations, the start and stop rules and the TLS checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/CriticalSection.h"
#include "plugin/brokers/db/WsQuoteThread_DBSEC.h"
#include "plugin/brokers/kiwoom/WsQuoteThread_KIWOOM.h"
#include "plugin/brokers/quotes/QuoteFrames.h"
#include "plugin/brokers/quotes/WsQuoteThread_HANA.h"
#include "tests/peers/WsQuotePeer.h"
#include "tests/plugin/brokers/TestCaFile.h"

using orv::test::DbQuoteStreamPeer;
using orv::test::SharedCa;
using orv::test::SharedCaFile;
using orv::test::WsQuotePeer;
using namespace std::chrono_literals;

namespace {

// Upper limit for every wait in this file; the waits poll, so a passing test usually returns long
// before it.
constexpr auto kBound = 10s;
// Must match the token written literally into DbFrame and kLoginFrame, since frames are compared
// as exact text.
constexpr const char* kToken = "ws-access-token";

// Records of a quote list, as the owner keeps them, with the owner's lock.
struct QuoteList {
  std::vector<std::unique_ptr<Stock_s>> records;
  StockViewMap map;
  orv::win::CCriticalSection lock;
  // Raised by the client's guard callback; tests wait on it instead of on the fields, which the
  // client writes from its own thread.
  std::atomic<int> pricesWritten{0};

  explicit QuoteList(const std::vector<std::wstring>& codes) {
    for (const std::wstring& code : codes) Add(code);
  }
  // The pointer is taken before the record moves into the vector; moving the unique_ptr leaves the
  // stock where it is, so the map entry stays valid. The map changes under the lock because a
  // running client may be reading it.
  void Add(const std::wstring& code) {
    auto stock = std::make_unique<Stock_s>();
    code.copy(stock->code, code.size());
    orv::win::CSingleLock hold(&lock, TRUE);
    map.emplace(code, stock.get());
    records.push_back(std::move(stock));
  }
  // The returned pointer outlives the lock; callers take the lock again before reading the
  // record's fields.
  Stock_s* Find(const std::wstring& code) {
    orv::win::CSingleLock hold(&lock, TRUE);
    return map.Find(code.c_str());
  }
  template <class Client>
  void Guard(Client& client) {
    // The client gets the same lock the test holds when it reads records, plus the callback that
    // counts written prices.
    client.SetRecordGuard(&lock, [this] { pricesWritten.fetch_add(1); });
  }
};

// The CA path is set before Start so the handshake trusts the shared test CA; a null list starts a
// client with no records or guard. A failed Start is recorded but the client is still returned.
template <class Client>
std::unique_ptr<Client> StartClient(const std::string& url, QuoteList* list) {
  auto client = std::make_unique<Client>();
  client->SetParams(url.c_str(), "ws-app-key", "ws-app-secret", kToken, "J");
  client->SetCaCertPemFilePath(SharedCaFile());
  if (list) list->Guard(*client);
  EXPECT_TRUE(client->Start());
  return client;
}

std::vector<std::string> Texts(const WsQuotePeer& peer) {
  std::vector<std::string> texts;
  for (const auto& frame : peer.Frames()) texts.push_back(frame.text);
  return texts;
}

// Exact text of the DB subscription frame: type "1" subscribes and "2" removes, and the key is the
// division J, a space and the code; spacing matters because frames are compared as strings.
std::string DbFrame(const char* type, const char* code) {
  return std::string("{ \"header\": { \"token\": \"ws-access-token\", \"tr_type\": \"") + type +
         "\" }, \"body\": { \"tr_cd\": \"S00\", \"tr_key\": \"J " + code + "\" }}";
}

// Exact text of one Kiwoom registration: group 1, refresh 1, one code of type 0B.
std::string RegFrame(const char* code) {
  return std::string(
             "{ \"trnm\": \"REG\", \"grp_no\": \"1\", \"refresh\": \"1\", \"data\": [{ \"item\": "
             "[\"") +
         code + "\"], \"type\": [\"0B\"] }] }";
}

constexpr const char* kLoginFrame =
    "{ \"trnm\": \"LOGIN\", \"token\": \"ws-access-token\", \"appkey\": \"ws-app-key\", "
    "\"appsecret\": \"ws-app-secret\" }";

// Checks the condition before the deadline, so a condition already true returns true even with a
// zero bound; otherwise it polls every 10 ms.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class DbQuoteClientTest : public ::testing::Test {
 protected:
  // Each test gets its own started peer; the assertion in SetUp stops the test if the peer cannot
  // start.
  void SetUp() override { ASSERT_TRUE(peer.Start()); }
  DbQuoteStreamPeer peer{SharedCa()};
};

TEST_F(DbQuoteClientTest, SubscribesOneStockPerCallInKeyOrderAndWritesPushedPrices) {
  // Added out of key order, so the order of the frames below comes from the map, not from
  // insertion.
  QuoteList list({L"035420", L"000660", L"005930"});
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), &list);
  // Before the connection opens nothing is subscribed.
  client->SetTarget(&list.map);
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  EXPECT_TRUE(client->IsLoggedIn());

  // One stock per call: the first frame is 000660, the smallest key.
  EXPECT_EQ(client->SubscribeAll(), 1);
  ASSERT_TRUE(peer.Socket().WaitForFrames(1, kBound));
  EXPECT_EQ(Texts(peer.Socket())[0], DbFrame("1", "000660"));
  client->SetTarget(&list.map);  // the owner's repeated start: one more
  EXPECT_EQ(client->SubscribeAll(), 1);
  // Three frames in all, one from each SubscribeAll that returned 1 and one from the repeated
  // SetTarget, after which nothing is left to subscribe.
  EXPECT_EQ(client->SubscribeAll(), 0) << "every stock is subscribed";
  ASSERT_TRUE(peer.Socket().WaitForFrames(3, kBound));
  EXPECT_EQ(Texts(peer.Socket()),
            (std::vector<std::string>{DbFrame("1", "000660"), DbFrame("1", "005930"),
                                      DbFrame("1", "035420")}));
  for (const auto& record : list.records) EXPECT_EQ(record->rt_subscribed, 1) << record->code;

  // A pushed price lands in its record: price, accumulated volume and change rate.
  ASSERT_EQ(peer.PushQuote("005930", 71500, 1234567, 1.25), 1);
  // Waiting on the counter rather than the fields avoids reading a record while the client thread
  // may still be writing it.
  ASSERT_TRUE(WaitUntil([&] { return list.pricesWritten.load() >= 1; }));
  Stock_s* stock = list.Find(L"005930");
  // Held for the reads below because the client writes records under this same lock.
  orv::win::CSingleLock hold(&list.lock, TRUE);
  EXPECT_EQ(stock->cur_price, 71500);
  EXPECT_EQ(stock->listing.volume, 1234567);
  EXPECT_DOUBLE_EQ(stock->change_rate, 1.25);
}

TEST_F(DbQuoteClientTest, RemoveSendsTypeTwoAndUnreadableOrForeignMessagesChangeNothing) {
  QuoteList list({L"005930"});
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), &list);
  client->SetTarget(&list.map);
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  // The false flag produces the removal frame, type "2".
  EXPECT_EQ(client->Subscribe("005930", nullptr, 0, false, 1), 0);
  ASSERT_TRUE(peer.Socket().WaitForFrames(1, kBound));
  EXPECT_EQ(Texts(peer.Socket())[0], DbFrame("2", "005930"));

  // None of these may write a price: unreadable text, a message with no header, a code missing
  // from the map, a zero price and a bare array. They are sent before the valid message, so the
  // exact count of one covers them.
  const std::string ignored[] = {
      "not json",
      "{\"body\":{\"ShrnIscd\":\"005930\",\"StckPrpr\":9}}",                // no header
      "{\"header\":{},\"body\":{\"ShrnIscd\":\"000000\",\"StckPrpr\":9}}",  // not in the map
      "{\"header\":{},\"body\":{\"ShrnIscd\":\"005930\",\"StckPrpr\":0}}",  // no price
      "[1,2]",
  };
  for (const std::string& text : ignored) peer.Socket().Push(text);
  // A price sent as text holding a number is read as that number.
  peer.Socket().Push(
      "{\"header\":{\"tr_cd\":\"S00\"},\"body\":{\"ShrnIscd\":\"005930\",\"StckPrpr\":\"70100\","
      "\"AcmlVol\":\"55\",\"PrdyCtrt\":\"-0.5\"}}");
  ASSERT_TRUE(WaitUntil([&] { return list.pricesWritten.load() >= 1; }));
  EXPECT_EQ(list.pricesWritten.load(), 1) << "only the last message wrote a price";
  orv::win::CSingleLock hold(&list.lock, TRUE);
  EXPECT_EQ(list.records[0]->cur_price, 70100);
  EXPECT_EQ(list.records[0]->listing.volume, 55);
  EXPECT_DOUBLE_EQ(list.records[0]->change_rate, -0.5);
}

TEST_F(DbQuoteClientTest, StartTwiceStartsOneConnection) {
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), nullptr);
  EXPECT_FALSE(client->Start()) << "a running client does not start again";
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  // Start on a running client returns false; the 200 ms pause gives a second connection time to
  // reach the peer if one had been opened.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer.Socket().ConnectionCount(), 1);
}

TEST_F(DbQuoteClientTest, DisconnectSendsNormalCloseAndTheThreadEnds) {
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), nullptr);
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  // Disconnect sends the close frame with code 1000; Stop afterwards joins the thread, and a
  // Subscribe then returns -1.
  client->Disconnect();
  ASSERT_TRUE(peer.Socket().WaitFor([&] { return !peer.Socket().Closes().empty(); }, kBound));
  EXPECT_EQ(peer.Socket().Closes()[0].code, 1000);
  EXPECT_EQ(peer.Socket().Closes()[0].reason, "User disconnect");
  client->Stop();
  EXPECT_TRUE(client->HasFinished());
  EXPECT_FALSE(client->IsRunning());
  EXPECT_EQ(client->Subscribe("005930", nullptr, 0, true, 1), -1) << "no connection any more";
}

TEST_F(DbQuoteClientTest, ServerCloseClearsRunningAndStopJoinsTheFinishedThread) {
  QuoteList list({L"005930"});
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), &list);
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  // Waiting until the peer sees the connection open ensures CloseAll has something to close.
  ASSERT_TRUE(peer.Socket().WaitFor([&] { return peer.Socket().OpenConnections() == 1; }, kBound));
  // A peer-side close with 1001 ends the client's thread on its own; Stop afterwards only joins
  // it.
  peer.Socket().CloseAll(1001, "going away");
  EXPECT_TRUE(WaitUntil([&] { return client->HasFinished(); }));
  EXPECT_FALSE(client->IsRunning());
  client->Stop();
  EXPECT_FALSE(client->Start()) << "one connection per object";
  client->SetTarget(&list.map);
  // With no connection left, SubscribeAll sends nothing and returns 0.
  EXPECT_EQ(client->SubscribeAll(), 0);
}

TEST_F(DbQuoteClientTest, StopEndsAConnectionTheOwnerDidNotDisconnect) {
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), nullptr);
  ASSERT_TRUE(client->WaitForOpen(10000)) << client->LastTrace();
  client->Stop();  // bounded: the I/O loop is ended after the grace period
  EXPECT_TRUE(client->HasFinished());
}

TEST_F(DbQuoteClientTest, PostSubscribeSendsOneSubscriptionOnTheQuoteThreadOrGivesUp) {
  auto client = StartClient<CWsQuoteThread_DBSEC>(peer.Socket().Url("/websocket"), nullptr);
  // Called right after Start, before the connection is known to be open; the subscription still
  // arrives as the first frame.
  EXPECT_TRUE(client->PostSubscribe(L"000660", true)) << client->LastTrace();
  ASSERT_TRUE(peer.Socket().WaitForFrames(1, kBound));
  EXPECT_EQ(Texts(peer.Socket())[0], DbFrame("1", "000660"));

  // A client whose connection can never open gives up as soon as its thread ended.
  CWsQuoteThread_DBSEC refused;
  // A URL with no host, so the connection attempt fails and the thread ends.
  refused.SetParams("wss://", "k", "s", kToken, "J");
  ASSERT_TRUE(refused.Start());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(refused.PostSubscribe(L"000660", true));
  // The refusal must come before the full open wait elapses.
  EXPECT_LT(std::chrono::steady_clock::now() - before,
            std::chrono::milliseconds(CWsConnectedQuoteThread::kOpenWaitMs));
}

TEST(QuoteClientStart, UrlsWebsocketRefusesEndTheThreadWithRunningCleared) {
  for (const char* url : {"not a url", "wss://", "http://127.0.0.1:1/x", ""}) {
    CWsQuoteThread_DBSEC client;
    client.SetParams(url, "k", "s", kToken, "J");
    // Start only launches the thread, so it returns true for each URL; the failure shows as the
    // thread finishing, running cleared and a non-empty trace.
    ASSERT_TRUE(client.Start()) << url;
    EXPECT_TRUE(WaitUntil([&] { return client.HasFinished(); })) << url;
    EXPECT_FALSE(client.IsRunning()) << url;
    EXPECT_FALSE(client.LastTrace().empty()) << url;
  }
}

TEST(QuoteClientStart, TextsThatDoNotFitTheirFieldsAreRefused) {
  const std::string longUrl = "wss://127.0.0.1:1/" + std::string(600, 'a');
  // 512 characters need 513 bytes with the terminator, one more than the capacity the accepted 511
  // below shows.
  const std::string longToken(512, 't');
  const std::string longKey(200, 'k');
  struct Case {
    const char* what;
    const char* url;
    const char* key;
    const char* token;
    const char* division;
  } cases[] = {
      {"url", longUrl.c_str(), "k", "t", "J"},
      {"token", "wss://127.0.0.1:1/", "k", longToken.c_str(), "J"},
      {"key", "wss://127.0.0.1:1/", longKey.c_str(), "t", "J"},
      {"division", "wss://127.0.0.1:1/", "k", "t", "0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    CWsQuoteThread_KIWOOM client;
    client.SetParams(c.url, c.key, "s", c.token, c.division);
    // Each too-long text makes Start refuse, and the client never runs.
    EXPECT_FALSE(client.Start()) << c.what;
    EXPECT_FALSE(client.IsRunning()) << c.what;
  }
  // Exactly at the capacity (terminator included) is accepted.
  CWsQuoteThread_KIWOOM client;
  const std::string token(511, 't');
  // Null key and secret are accepted; the 511-character token and 15-character division each fill
  // their fields exactly once the terminator is counted.
  client.SetParams("wss://127.0.0.1:1/", nullptr, nullptr, token.c_str(), "0123456789ABCDE");
  EXPECT_EQ(std::string(client.Token()), token);
  EXPECT_EQ(std::string(client.Division()), "0123456789ABCDE");
}

// Each failure case gives the peer a server identity the shared CA file must not accept; the
// client's thread ends, it never opens, and the peer sees neither an open connection nor a frame.
TEST(QuoteClientTls, ServersTheProgramMustNotTrustAreRefused) {
  for (const auto& failure : orv::test::TlsFailureCases(SharedCa())) {
    WsQuotePeer peer(failure.identity);
    ASSERT_TRUE(peer.Start()) << failure.what;
    CWsQuoteThread_DBSEC client;
    client.SetParams(peer.Url("/websocket").c_str(), "k", "s", kToken, "J");
    client.SetCaCertPemFilePath(SharedCaFile());
    ASSERT_TRUE(client.Start());
    EXPECT_TRUE(WaitUntil([&] { return client.HasFinished(); })) << failure.what;
    EXPECT_FALSE(client.WaitForOpen(0)) << failure.what;
    EXPECT_EQ(peer.OpenConnections(), 0) << failure.what;
    EXPECT_TRUE(peer.Frames().empty()) << failure.what;
  }
}

class KiwoomQuoteClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.Start()); }
  // The server answers "LOGIN" with this return code.
  void AnswerLogin(int code) {
    // Only frames containing "LOGIN" get a reply; every other frame is answered with nothing.
    peer.OnFrame([code](const std::string& frame) {
      if (frame.find("\"LOGIN\"") == std::string::npos) return std::vector<std::string>();
      return std::vector<std::string>{"{\"trnm\":\"LOGIN\",\"return_code\":" +
                                      std::to_string(code) + ",\"return_msg\":\"done\"}"};
    });
  }
  WsQuotePeer peer{SharedCa()};
};

TEST_F(KiwoomQuoteClientTest, LogsInThenRegistersEveryStockTwoHundredMsApart) {
  AnswerLogin(0);
  QuoteList list({L"005930", L"000660"});
  auto client = StartClient<CWsQuoteThread_KIWOOM>(peer.Url("/api/dostk/websocket"), &list);
  client->SetTarget(&list.map);  // before the log-in: stored, nothing registered
  // Four frames: the log-in, the condition list request and one registration per stock in key
  // order, 000660 before 005930.
  ASSERT_TRUE(peer.WaitForFrames(4, kBound)) << client->LastTrace();
  const auto frames = peer.Frames();
  EXPECT_EQ(frames[0].text, kLoginFrame);
  EXPECT_EQ(frames[1].text, KiwoomConditionListFrame());
  EXPECT_EQ(frames[2].text, RegFrame("000660"));
  EXPECT_EQ(frames[3].text, RegFrame("005930"));
  // Checked against 190 ms rather than 200 to allow for slack in the two timestamps.
  EXPECT_GE(frames[3].at - frames[2].at, 190ms) << "registrations are spaced";
  EXPECT_TRUE(WaitUntil([&] {
    // Taken because the client marks rt_subscribed under this lock.
    orv::win::CSingleLock hold(&list.lock, TRUE);
    return list.records[0]->rt_subscribed == 1 && list.records[1]->rt_subscribed == 1;
  }));
  EXPECT_TRUE(client->IsLoggedIn());

  // A second accepted log-in registers only what is not marked yet; a stock the list gained is
  // registered at once from the owner's thread.
  peer.Push("{\"trnm\":\"LOGIN\",\"return_code\":0}");
  // 300 ms is longer than the 200 ms spacing, so any re-registration would already have arrived.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(peer.Frames().size(), 4u);
  list.Add(L"035420");
  client->SetTarget(&list.map);
  ASSERT_TRUE(peer.WaitForFrames(5, kBound));
  EXPECT_EQ(peer.Frames()[4].text, RegFrame("035420"));
  // The new stock was registered and marked by SetTarget, so nothing is left.
  EXPECT_EQ(client->SubscribeAll(), 0);
}

TEST_F(KiwoomQuoteClientTest, RefusedLoginSendsNothingMore) {
  // A non-zero return code refuses the log-in.
  AnswerLogin(8005);
  QuoteList list({L"005930", L"000660"});
  auto client = StartClient<CWsQuoteThread_KIWOOM>(peer.Url("/api/dostk/websocket"), &list);
  client->SetTarget(&list.map);
  ASSERT_TRUE(peer.WaitForFrames(1, kBound)) << client->LastTrace();
  // The pause gives any frame the client might still send time to arrive before the exact check
  // that only the log-in was sent.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Texts(peer), std::vector<std::string>{kLoginFrame});
  EXPECT_FALSE(client->IsLoggedIn());
  EXPECT_EQ(client->SubscribeAll(), 0);
  EXPECT_TRUE(client->IsRunning()) << "the connection stays open";
  EXPECT_EQ(list.records[0]->rt_subscribed, 0);
}

// The trade prices the server pushes for the registered stocks reach the records: a price with
// its sign dropped, the change and rate with theirs; a code with its exchange suffix finds its
// record; entries of other types and of codes not in the list change nothing.
TEST_F(KiwoomQuoteClientTest, PushedTradePricesReachTheRecords) {
  AnswerLogin(0);
  QuoteList list({L"005930", L"000660"});
  auto client = StartClient<CWsQuoteThread_KIWOOM>(peer.Url("/api/dostk/websocket"), &list);
  client->SetTarget(&list.map);
  ASSERT_TRUE(WaitUntil([&] { return client->IsLoggedIn(); })) << client->LastTrace();
  // One message with four entries: a trade for 005930, an entry of type 0D, a code not in the list
  // and a suffixed code for 000660.
  ASSERT_EQ(peer.Push("{\"trnm\":\"REAL\",\"data\":["
                      "{\"type\":\"0B\",\"name\":\"주식체결\",\"item\":\"005930\",\"values\":"
                      "{\"10\":\"-60700\",\"11\":\"-300\",\"12\":\"-0.49\",\"13\":\"1234567\","
                      "\"16\":\"+61000\",\"17\":\"+61200\",\"18\":\"-60500\",\"20\":\"093001\"}},"
                      "{\"type\":\"0D\",\"item\":\"000660\",\"values\":{\"10\":\"1\"}},"
                      "{\"type\":\"0B\",\"item\":\"035420\",\"values\":{\"10\":\"190000\"}},"
                      "{\"type\":\"0B\",\"item\":\"000660_NX\",\"values\":{\"10\":\"+198500\","
                      "\"12\":\"+1.02\"}}]}"),
            1);
  ASSERT_TRUE(WaitUntil([&] { return list.pricesWritten.load() >= 1; }));
  orv::win::CSingleLock hold(&list.lock, TRUE);
  const Stock_s& samsung = *list.map.Find(L"005930");
  // The pushed "-60700" lands as 60700 while the change keeps its minus.
  EXPECT_DOUBLE_EQ(samsung.cur_price, 60700);
  EXPECT_DOUBLE_EQ(samsung.change, -300);
  EXPECT_DOUBLE_EQ(samsung.change_rate, -0.49);
  EXPECT_DOUBLE_EQ(samsung.listing.volume, 1234567);
  EXPECT_DOUBLE_EQ(samsung.open_price, 61000);
  EXPECT_DOUBLE_EQ(samsung.high_price, 61200);
  EXPECT_DOUBLE_EQ(samsung.low_price, 60500);
  const Stock_s& hynix = *list.map.Find(L"000660");
  // The entry keyed 000660_NX wrote the 000660 record.
  EXPECT_DOUBLE_EQ(hynix.cur_price, 198500);
  EXPECT_DOUBLE_EQ(hynix.change_rate, 1.02);
}

TEST(QuoteFrameReaders, KiwoomRealPricesSkipWhatCannotBeRead) {
  // Not cleared between rows, so every row before the last must leave it empty and the last adds
  // its one price.
  std::vector<KiwoomRealPrice_s> prices;
  // Frames that are not REAL, lack a data array, hold non-object entries, miss item or values, or
  // carry a price that is text, zero or beyond a double's range (1e999) yield nothing; only the
  // last row yields a price.
  const struct {
    const char* frame;
    size_t count;
  } rows[] = {
      {"{\"trnm\":\"REG\",\"data\":[]}", 0},
      {"{\"trnm\":\"REAL\"}", 0},
      {"{\"trnm\":\"REAL\",\"data\":{}}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[1,\"x\",null]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"item\":\"005930\"}]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"values\":{\"10\":\"100\"}}]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"item\":\"1\",\"values\":{\"10\":\"abc\"}}]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"item\":\"1\",\"values\":{\"10\":\"0\"}}]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"item\":\"1\",\"values\":{\"10\":\"1e999\"}}]}", 0},
      {"{\"trnm\":\"REAL\",\"data\":[{\"type\":\"0B\",\"item\":\"A005930_AL\",\"values\":{\"10\":-5}}]}", 1},
  };
  for (const auto& row : rows) {
    // Returns true exactly when the frame added a price.
    EXPECT_EQ(ReadKiwoomRealPrices(row.frame, std::strlen(row.frame), &prices), row.count > 0)
        << row.frame;
    EXPECT_EQ(prices.size(), row.count) << row.frame;
  }
  ASSERT_EQ(prices.size(), 1u);
  // "A005930_AL" reads as 005930 and the unquoted -5 as 5: the leading letter, the suffix and the
  // sign are dropped.
  EXPECT_EQ(prices[0].code, L"005930");
  EXPECT_DOUBLE_EQ(prices[0].price, 5);
}

TEST_F(KiwoomQuoteClientTest, SubscribeBeforeOpenIsNotConnected) {
  // Never started, so there is no connection: Subscribe returns -1 and SubscribeAll 0.
  CWsQuoteThread_KIWOOM client;
  EXPECT_EQ(client.Subscribe("005930", "0B", 1, true, 1), -1);
  EXPECT_EQ(client.SubscribeAll(), 0);
}

TEST(HanaQuoteClient, SendsTheTokenAsAuthorizationHeader) {
  WsQuotePeer peer(SharedCa());
  ASSERT_TRUE(peer.Start());
  CWsQuoteThread_HANA client;
  client.SetParams(peer.Url("/").c_str(), nullptr, nullptr, kToken, nullptr);
  client.SetCaCertPemFilePath(SharedCaFile());
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(peer.WaitFor([&] { return peer.ConnectionCount() == 1; }, kBound));
  // The token arrives as one authorization request header, unchanged.
  EXPECT_EQ(peer.RequestHeaders("authorization"), std::vector<std::string>{kToken});
  // This client sends no subscriptions: SubscribeAll returns 0 and Subscribe -1 even after the
  // peer counted its connection.
  EXPECT_EQ(client.SubscribeAll(), 0);
  EXPECT_EQ(client.Subscribe("005930", "0B", 1, true, 1), -1);
  peer.CloseAll(1000, "bye");
  EXPECT_TRUE(WaitUntil([&] { return client.HasFinished(); }));
  EXPECT_FALSE(client.IsRunning());
}

TEST(QuoteFrameReaders, MalformedFramesAreRefusedWithoutThrowing) {
  // 5000 opening brackets, deeper than the reader's nesting limit.
  const std::string deep(5000, '[');
  std::string errors;
  EXPECT_FALSE(ReadHanaFrame(deep.data(), deep.size(), &errors)) << "nesting past the limit";
  EXPECT_FALSE(errors.empty());
  EXPECT_TRUE(ReadHanaFrame("{\"a\":1}", 7, &errors));

  DbPriceFrame_s db;
  EXPECT_FALSE(ReadDbPriceFrame(deep.data(), deep.size(), &db));
  // 60 zeros: longer than the code field, yet the frame still reads, with the code empty.
  const std::string longCode =
      "{\"header\":{},\"body\":{\"ShrnIscd\":\"" + std::string(60, '0') + "\",\"StckPrpr\":1}}";
  ASSERT_TRUE(ReadDbPriceFrame(longCode.data(), longCode.size(), &db));
  EXPECT_TRUE(db.code.empty()) << "a code longer than its field reads as missing";

  KiwoomReply_s reply;
  // An array, a reply without trnm, null and empty text are each refused.
  for (const char* text : {"[]", "{\"return_code\":0}", "null", ""})
    EXPECT_FALSE(ReadKiwoomReply(text, std::strlen(text), &reply)) << text;
  // A return code given as the text "0" still counts as an accepted log-in.
  const char* login = "{\"trnm\":\"LOGIN\",\"return_code\":\"0\"}";
  ASSERT_TRUE(ReadKiwoomReply(login, std::strlen(login), &reply));
  EXPECT_TRUE(IsAcceptedLogin(reply));
  // A registration frame that would pass the protocol's 1023 characters is not built.
  EXPECT_TRUE(KiwoomRegisterFrame(1, 1, std::string(1100, '9').c_str(), "0B").empty());
}

}  // namespace

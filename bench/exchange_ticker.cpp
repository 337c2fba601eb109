// One Upbit ticker poll of 100 markets by the Upbit agent against the same poll by the npm
// package ccxt's Upbit client, both measured alike:
//   - the same loopback exchange peer, which keeps connections (HTTP/1.1 keep-alive over the
//     same TLS, verified against the same CA), answers both uncompressed (the agent asks for no
//     compression; ccxt is told to ask for none, as the peer would otherwise spend most of a
//     poll compressing its reply) and moves every polled market's price about every
//     millisecond while either side polls, so that each reply carries new prices;
//   - the same 100 markets (every other one of the 200 the exchange lists);
//   - kWarmup untimed polls first (connection, TLS session and caches made), then kRounds timed
//     polls on the kept connection; the figure is the median.
// The agent's poll: the code list built from the records, the signed request (token, SHA-512
// query hash), the GET, the reply read and applied to the records. ccxt's: fetchTickers (its
// request, the reply parsed into its unified tickers) in node; "ccxt_connects" counts the
// connections it opened during its timed polls (0: kept as the agent's is).
// "agent_ms" is the agent's median per poll, aim 0.5 or less; "x_ccxt" is ccxt's median over
// the agent's, aim 5 or more. Without node or ccxt (scripts/bench-ccxt-setup installs it into
// <build>/bench-ccxt; ORV_CCXT_DIR names another folder) the agent's poll is timed alone.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/brokers/exchange/ExchangeAgent.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/peers/TestCa.h"

namespace {

using orv::test::ExchangePeer;

constexpr int kListed = 200;  // markets the exchange lists
constexpr int kPolled = 100;  // markets one poll asks for
constexpr int kWarmup = 20;
constexpr int kRounds = 201;
constexpr const char* kKey = "bench-access-key";
constexpr const char* kSecret = "bench-secret-key";

std::string Market(int i) { return "KRW-C" + std::to_string(1000 + i); }
// The markets one poll asks for.
std::string PolledMarket(int i) { return Market(i * 2); }
double BasePrice(int i) { return 1000 + i * 13; }

struct Fixture {
  Fixture() : ca("Orvella Bench CA"), peer(ExchangePeer::Kind::kUpbit, ca) {
    peer.Http().SetKeepAlive(1000000, 60);
    peer.Http().SetRecordLimit(0);
    if (!peer.Start()) return;
    peer.AcceptCredentials(kKey, kSecret);
    std::vector<orv::test::ExchangeMarketRow> markets;
    std::vector<orv::test::ExchangeTickerRow> tickers;
    for (int i = 0; i < kListed; ++i) {
      markets.push_back({Market(i), "코인" + std::to_string(i), "Coin " + std::to_string(i)});
      orv::test::ExchangeTickerRow t;
      t.market = Market(i);
      t.price = BasePrice(i);
      t.open = t.prevClose = t.price - 10;
      t.high = t.price + 20;
      t.low = t.price - 30;
      t.change = "RISE";
      t.changePrice = 10;
      t.changeRate = 10.0 / t.open;
      t.accVolume = 1500 + i;
      t.accVolume24h = 3000 + i;
      t.accPrice = t.accVolume * t.price;
      t.accPrice24h = t.accVolume24h * t.price;
      tickers.push_back(t);
    }
    peer.SetMarkets(markets);
    peer.SetTickers(tickers);
    char path[] = "/tmp/orv-bench-ca-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    caFile = path;
    if (!ca.WriteCertificate(caFile)) return;

    agent.SetHostUrlA(peer.BaseUrl().c_str());
    const std::wstring caWide(caFile.begin(), caFile.end());
    agent.SetCaCertPemFilePath(caWide.c_str());
    curl = curl_easy_init();
    int code = 0;
    wchar_t message[200]{};
    if (!curl || agent.LoginA(curl, "bench", kKey, kSecret, &code, message, 200) != 1) return;
    for (int i = 0; i < kPolled; ++i) {
      const std::string m = PolledMarket(i);
      const std::wstring code(m.begin(), m.end());
      GfxAddStockToMap(&stocks, code.c_str(), kExchangeMarketKind, 0, 0, nullptr);
    }
    ready = true;
  }
  ~Fixture() {
    StopMoving();
    if (curl) curl_easy_cleanup(curl);
    if (!caFile.empty()) std::remove(caFile.c_str());
  }
  int Poll() {
    std::atomic<int> running{1};
    char message[20];
    int status = 0;
    return agent.UpdatePrices(curl, kExchangeMarketKind, 0, 0, &stocks, &running, 0, message,
                              &status, nullptr);
  }

  // Moves every polled market's price, a step a sweep, until StopMoving.
  void StartMoving() {
    if (mover.joinable()) return;
    moving = true;
    mover = std::thread([this] {
      for (int sweep = 1; moving.load(); ++sweep) {
        for (int i = 0; i < kPolled; ++i)
          peer.SetTickerPrice(PolledMarket(i), BasePrice(i * 2) + (sweep + i) % 7 - 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void StopMoving() {
    moving = false;
    if (mover.joinable()) mover.join();
  }

  orv::test::TestCa ca;
  ExchangePeer peer;
  std::string caFile;
  CUpBitAgent agent{kExchangeMarketKind, L"bench", 'b', kUpBitBrokerId, 1, kExchangeMarketId, 0,
                    40};
  CURL* curl = nullptr;
  OwningStockMap stocks;
  bool ready = false;
  std::atomic<bool> moving{false};
  std::thread mover;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// ccxt's median milliseconds per poll (and the connections its timed polls opened), or a
// negative value with the reason in `why`.
double CcxtMedianMs(Fixture& f, int* connects, std::string* why) {
  const char* given = std::getenv("ORV_CCXT_DIR");
  const std::string dir = given ? given : std::string(ORV_BINARY_DIR) + "/bench-ccxt";
  if (access((dir + "/node_modules/ccxt/package.json").c_str(), R_OK) != 0) {
    *why = "ccxt is not installed in " + dir + " (scripts/bench-ccxt-setup)";
    return -1;
  }
  std::string markets;
  for (int i = 0; i < kPolled; ++i) markets += (i ? "," : "") + PolledMarket(i);
  const std::string command =
      "NODE_EXTRA_CA_CERTS='" + f.caFile + "' node '" + std::string(ORV_SOURCE_DIR) +
      "/bench/ccxt/upbit_tickers.js' '" + dir + "' 127.0.0.1:" + std::to_string(f.peer.Port()) +
      " " + markets + " " + std::to_string(kWarmup) + " " + std::to_string(kRounds) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *why = "node could not be started";
    return -1;
  }
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  double median = -1;
  int tickers = 0;
  const size_t at = out.find("{\"median_ms\":");
  if (status != 0 || at == std::string::npos ||
      std::sscanf(out.c_str() + at, "{\"median_ms\":%lf,\"tickers\":%d,\"connects\":%d", &median,
                  &tickers, connects) != 3 ||
      tickers != kPolled) {
    *why = "the ccxt poll failed: " + out.substr(0, 400);
    return -1;
  }
  return median;
}

void BM_UpbitTickerPoll100(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ready || f.Poll() != kPolled) {
    state.SkipWithError("the agent's poll did not apply 100 tickers");
    return;
  }
  f.StartMoving();
  for (int i = 0; i < kWarmup; ++i) f.Poll();
  for (auto _ : state) benchmark::DoNotOptimize(f.Poll());
  if (!f.peer.TokenRefusals().empty()) state.SkipWithError(f.peer.TokenRefusals().front().c_str());

  // The agent's median per poll over as many rounds as ccxt's, after as many warm-up polls.
  for (int i = 0; i < kWarmup; ++i) f.Poll();
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f.Poll();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  const double ours = times[times.size() / 2];
  state.counters["agent_ms"] = ours;
  state.counters["target_agent_ms"] = 0.5;
  std::string why;
  int connects = 0;
  const double theirs = CcxtMedianMs(f, &connects, &why);
  f.StopMoving();
  if (theirs > 0) {
    state.counters["ccxt_ms"] = theirs;
    state.counters["ccxt_connects"] = connects;
    state.counters["x_ccxt"] = theirs / ours;
    state.counters["target_x_ccxt"] = 5;
  } else {
    state.SetLabel("agent alone: " + why);
  }
}

}  // namespace

BENCHMARK(BM_UpbitTickerPoll100)->Unit(benchmark::kMillisecond);

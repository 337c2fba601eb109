// What reading a 50-stock multi-price reply costs the DB agent (records found and updated,
// with and without the price log) against a bare RapidJSON parse of the same bytes. Both sides
// read the same replies, whose prices move from one reply to the next as a polling day's do
// (kReplies replies in turn). The "x_bare" counter is the agent's cost per reply over the bare
// parse's, measured as CPU time of the whole process (median of interleaved rounds), so that
// work the price log's writer thread does for the replies is counted with them: each round
// of the log's side opens the log file the program keeps (on disk, with its buffer and writer
// thread), reads a polling pass's replies into it, flushes once per pass as the pass does,
// and closes it (the writer having written everything) before its time is read. The aim is
// 1.3 or less without the log, 1.5 or less with it.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/stocklib/PriceLogLine.h"
#include "plugin/brokers/db/DbSecuAgent.h"
#include "plugin/view/engine/logs/DailyLogs.h"
#include "tests/peers/DbBrokerPeer.h"

namespace {

constexpr int kListed = 2500;  // a full domestic list in the map
constexpr int kQuoted = 50;

std::string Code(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", 100000 + i * 7);
  return text;
}

// A reply as the broker sends it for one batch of a polling pass: the agent asks the quoted
// list's stocks 50 at a time in the list's order (UpdatePrices), and the broker answers in the
// order asked. The batch here is one from the middle of the list.
constexpr int kFirstQuoted = 1200;
// Replies with prices moved between them, read in turn.
constexpr int kReplies = 16;

std::string RecordedReply(int k) {
  std::vector<orv::test::DbQuote> quotes;
  for (int i = 0; i < kQuoted; ++i) {
    const double price = 10000 + i * 130 + ((k + i) % 7 - 3) * 10;
    quotes.push_back({Code(kFirstQuoted + i), "종목이름" + std::to_string(i), price, price - 200, price + 350,
                      price - 420, price - 100, 100, 0.87});
  }
  return orv::test::DbBrokerPeer::MultiPriceBody(quotes);
}

struct Fixture {
  Fixture() {
    for (int k = 0; k < kReplies; ++k) replies.push_back(RecordedReply(k));
    for (int i = 0; i < kListed; ++i) {
      const std::string narrow = Code(i);
      const std::wstring code(narrow.begin(), narrow.end());
      GfxAddStockToMap(&stocks, code.c_str(), kMarketDomestic, 0, 0, nullptr);
    }
  }
  // The next reply in turn.
  const std::string& Next() { return replies[static_cast<size_t>(next++ % kReplies)]; }
  std::vector<std::string> replies;
  int next = 0;
  OwningStockMap stocks;
  CDbSecuAgent agent{kMarketDomestic, nullptr, '1', kDbBrokerId, 1, 1, 1500.0, 40};
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BareParse(const std::string& reply) {
  rapidjson::Document doc;
  doc.Parse(reply.c_str());
  benchmark::DoNotOptimize(doc.HasParseError());
}

int AgentParse(Fixture& f, FILE* log) {
  char codeText[20];
  int code = 0;
  const std::string& reply = f.Next();
  return f.agent.ParseMultiPriceResponse(0, reply.c_str(), reply.size(), &f.stocks, codeText, &code,
                                         log);
}

// CPU seconds of the whole process (every thread) so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median over `rounds` interleaved A/B rounds of (CPU of round `a`) / (CPU of `calls`
// calls of `b`), so that load from elsewhere falls on both alike. `a` runs a whole round
// itself (`calls` replies) and has finished all its work, on every thread, when it returns.
template <class A, class B>
double MedianRatio(A a, B b, int calls, int rounds) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = ProcessCpuSeconds();
    a();
    const double t1 = ProcessCpuSeconds();
    for (int i = 0; i < calls; ++i) b();
    const double t2 = ProcessCpuSeconds();
    ratios.push_back((t1 - t0) / (t2 - t1));
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

void BM_BareRapidJsonParse(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) BareParse(f.Next());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.replies[0].size()));
}

// Replies in one polling pass: a pass over 1,000 quoted stocks. The agent hands each reply's
// lines to the log and the pass flushes the log once at its end (QuotePass.cpp), so every pass
// of this many replies pays one flush, counted here in the replies' time.
constexpr int kRepliesPerPass = 20;

// Passes of replies in one round of the ratio.
constexpr int kPassesPerRound = 10;
constexpr int kRounds = 31;

void BM_ParseMultiPriceResponse(benchmark::State& state) {
  Fixture& f = Shared();
  if (AgentParse(f, nullptr) != kQuoted) state.SkipWithError("the reply did not update 50 records");
  for (auto _ : state) benchmark::DoNotOptimize(AgentParse(f, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.replies[0].size()));
  constexpr int kCalls = kPassesPerRound * kRepliesPerPass;
  state.counters["x_bare"] = MedianRatio(
      [&] {
        for (int i = 0; i < kCalls; ++i) AgentParse(f, nullptr);
      },
      [&] { BareParse(f.Next()); }, kCalls, kRounds);
  state.counters["target_x_bare"] = 1.3;
}

// The price log as the program keeps it: a file on disk, opened by the trading view's daily
// logs (with their write buffer and writer thread), handed each reply's lines and flushed once
// per pass.
void BM_ParseMultiPriceResponseWithLog(benchmark::State& state) {
  char folder[] = "/tmp/bench_price_log_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no log folder");
    return;
  }
  {
    Fixture& f = Shared();
    CDailyLogs logs;
    logs.SetLogFolder(std::wstring(folder, folder + std::strlen(folder)));
    // Passes of replies into the open log; with `close`, the log is closed after them, its
    // writer having written and flushed everything.
    auto passes = [&](int count, bool close) {
      LogStream log = logs.OpenPriceLog();
      if (!log) return false;
      for (int p = 0; p < count; ++p) {
        for (int i = 0; i < kRepliesPerPass; ++i) AgentParse(f, log.get());
        FlushPriceLog(log.get());
      }
      if (close) {
        log.reset();
        logs.CloseLogs();
      }
      return true;
    };
    if (!passes(1, true)) {
      state.SkipWithError("no price log file");
    } else {
      LogStream log = logs.OpenPriceLog();
      int replies = 0;
      for (auto _ : state) {
        benchmark::DoNotOptimize(AgentParse(f, log.get()));
        if (++replies % kRepliesPerPass == 0) FlushPriceLog(log.get());
      }
      log.reset();
      logs.CloseLogs();
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.replies[0].size()));
      constexpr int kCalls = kPassesPerRound * kRepliesPerPass;
      state.counters["x_bare"] = MedianRatio([&] { passes(kPassesPerRound, true); },
                                             [&] { BareParse(f.Next()); }, kCalls, kRounds);
      state.counters["target_x_bare"] = 1.5;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_BareRapidJsonParse);
BENCHMARK(BM_ParseMultiPriceResponse);
BENCHMARK(BM_ParseMultiPriceResponseWithLog);

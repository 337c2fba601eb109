// The trading view with a full market: the window thread's longest stall while polling, and
// what the largest parts of its memory hold.
//
// The window thread's longest stall while the engine polls 2,500 holdings of 50 accounts and
// the grids refresh. The trading view is made as the plug-in makes it, in a shown frame, with
// a master list of 12,000 stocks; 50 accounts of 50 holdings each come in through the balance
// merge every agent uses. Two threads then do what the workers do: the quote thread writes new
// prices into the records once a second and applies them to every holding (valuation, totals,
// the rule check) under the view lock; the account thread merges the 50 balance replies every
// two seconds and asks for the holdings refresh. The window thread runs its real event loop
// with the view's timers (the trading tick, once a second, hands the holdings to the grids;
// moved quotes are handed over as each pass applies them).
//
// The stall is measured from the event loop itself: a 1 ms timer on the window thread stamps
// each turn of the loop, and "stall_ms" is the longest gap between two turns (less the timer's
// own millisecond); the aim is one frame at 60 Hz, under 16 ms. "p99_gap_ms" is the 99th
// percentile of the gaps; "stall_cpu_ms" is the window thread's CPU time within the longest
// gap and "busiest_gap_cpu_ms" the most CPU time it spent in any one gap (the window thread's
// own work, apart from waits for a processor on a loaded machine).

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/stocklib/BalanceMerge.h"
#include "platform/stocklib/StockAgentBase.h"
#include "plugin/view/PelomarView.h"
#include "tests/plugin/view/ViewStage.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListed = 12000;
constexpr int kAccounts = 50;
constexpr int kPerAccount = 50;
constexpr int kSeconds = 15;

std::wstring Code(int i) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%06d", 100000 + i * 3);
  return text;
}

// This thread's CPU time in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// One gap between two turns of the loop: its length and the window thread's CPU time in it
// (a gap much longer than its CPU time waited: on a lock, or for a processor on a loaded
// machine).
struct Gap {
  double ms = 0;
  double cpuMs = 0;
};

// Runs the window thread's event loop for `ms`, stamping each turn with a 1 ms timer; answers
// the gaps between turns.
std::vector<Gap> RunLoopMeasuringGaps(int ms) {
  std::vector<Gap> gaps;
  gaps.reserve(static_cast<size_t>(ms) * 2);
  wxEvtHandler handler;
  constexpr int kBeat = 1, kEnd = 2;
  wxTimer beat(&handler, kBeat);
  wxTimer end(&handler, kEnd);
  Clock::time_point last = Clock::now();
  double lastCpu = ThreadCpuMs();
  handler.Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
    if (event.GetId() == kEnd) {
      wxEventLoopBase::GetActive()->Exit();
      return;
    }
    const Clock::time_point now = Clock::now();
    const double cpu = ThreadCpuMs();
    gaps.push_back({std::chrono::duration<double, std::milli>(now - last).count(), cpu - lastCpu});
    last = now;
    lastCpu = cpu;
  });
  beat.Start(1);
  end.StartOnce(ms);
  wxGUIEventLoop loop;
  last = Clock::now();
  lastCpu = ThreadCpuMs();
  loop.Run();
  beat.Stop();
  return gaps;
}

// Pumps the loop for `ms` without measuring (the view's layout and first fill).
void Settle(int ms) { RunLoopMeasuringGaps(ms); }

struct Book {
  CPelomarEngine& engine;
  std::vector<group_info_s> accounts = std::vector<group_info_s>(kAccounts);
  std::vector<std::vector<BalanceRow_s>> rows = std::vector<std::vector<BalanceRow_s>>(kAccounts);
  std::vector<Stock_s*> held;
  uint32_t pass = 0;

  explicit Book(CPelomarEngine& e) : engine(e) {}

  // The master list as the master-code worker fills it.
  void AddListed() {
    for (int i = 0; i < kListed; ++i) {
      const std::wstring code = Code(i);
      Stock_s* stock = engine.Stocks().AddMasterStock(kMarketDomestic, code.c_str(),
                                                      (L"종목" + std::to_wstring(i)).c_str(), 0,
                                                      0, 0, 0, 1000 + (i * 37) % 90000, 0, 0);
      stock->market_letter = i % 2 ? 'Q' : 'K';
    }
  }

  // The first balance pass of the 50 accounts.
  void AddHoldings() {
    std::mt19937 random(5);
    for (int a = 0; a < kAccounts; ++a) {
      group_info_s& account = accounts[static_cast<size_t>(a)];
      account.key = static_cast<uint32_t>(100 + a);
      account.label = L"계좌" + std::to_wstring(a);
      engine.Accounts().emplace(account.label, &account);
      for (int k = 0; k < kPerAccount; ++k) {
        // Accounts share stocks as people's do: 2,500 holdings over 1,500 stocks.
        const int listed = (a * 31 + k * 29) % 1500;
        BalanceRow_s row;
        row.code = Code(listed);
        row.quantity = 1 + random() % 500;
        row.avgPrice = 1000 + (listed * 37) % 90000;
        row.curPrice = row.avgPrice;
        rows[static_cast<size_t>(a)].push_back(row);
      }
    }
    MergeAll();
    for (const auto& entry : engine.Stocks().Holdings()) held.push_back(entry.first->stock);
  }

  // The account worker's pass: every account's balance reply merged under the view lock.
  void MergeAll() {
    ++pass;
    for (int a = 0; a < kAccounts; ++a) {
      BalanceReply_s reply;
      reply.rows = rows[static_cast<size_t>(a)];
      BalanceOwner_s owner;
      owner.brokerId = 11;
      owner.accountKey = accounts[static_cast<size_t>(a)].key;
      owner.market = kMarketDomestic;
      owner.pass = pass;
      owner.afterFirstPass = pass > 1;
      BalanceQueryArgs_s args;
      args.totals = &accounts[static_cast<size_t>(a)];
      args.holdings = &engine.Stocks().Holdings();
      args.stocks = &engine.Stocks().Master();
      engine.AccountPass().MergeUnderViewLock([&] { MergeBalanceReply(reply, owner, args); });
    }
  }
};

// The trading view made as the plug-in makes it, in a shown frame, signed in as the user is
// (the tick hands the holdings over after each account refresh).
struct Screen {
  orv::test::ViewStage stage;
  wxFrame* frame = nullptr;
  CPelomarView* view = nullptr;

  Screen() {
    stage.Prepare();
    frame = new wxFrame(nullptr, wxID_ANY, "trading view", wxPoint(0, 0), wxSize(1500, 900));
    frame->Show();
    GfxSetEmbededViewsCfgDataPtr(&stage.block);
    view = dynamic_cast<CPelomarView*>(
        GfxCreateEmbededView(nullptr, CPelomarView::GetThisClass(), RECT{0, 0, 1500, 900}, frame,
                             0xE901, WS_CHILD, &stage.block));
    if (!view) return;
    GfxSendMessageToWnd(view, WM_INITIALUPDATE);
    stage.login.nUserIdx = 1;
    view->Engine().Clock().TimerState().viewUserIndex = 1;
    Settle(800);  // the view lays out its grids
  }
  ~Screen() {
    if (view) view->Destroy();
    frame->Destroy();
    Settle(100);
  }
};

void BM_WindowThreadStallWhilePolling(benchmark::State& state) {
  Screen screen;
  if (!screen.view) {
    state.SkipWithError("the trading view was not made");
    return;
  }
  CPelomarEngine& engine = screen.view->Engine();
  Book book(engine);
  book.AddListed();
  book.AddHoldings();
  engine.ViewSnapshots().PublishMasterList();
  engine.ViewSnapshots().PublishHoldings();
  Settle(1500);  // the grids filled

  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::mutex wakeLock;
    std::condition_variable wake;
    const auto sleepFor = [&](int ms) {
      std::unique_lock<std::mutex> lock(wakeLock);
      return !wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
    };
    std::thread quotes([&] {
      std::mt19937 random(9);
      int round = 0;
      while (sleepFor(1000)) {
        ++round;
        // The agent writes the polled prices into the records; most of them move.
        for (Stock_s* stock : book.held)
          if (random() % 4 != 0)
            stock->cur_price = std::max(100.0, stock->cur_price + ((random() % 7) - 3) * 10.0);
        // What the quote worker does after its poll (RunQuotePass).
        engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
        engine.ViewSnapshots().PrepareQuotesForWindow();
      }
    });
    std::thread accounts([&] {
      while (sleepFor(2000)) {
        book.MergeAll();
        // What the account worker does after a pass that found holdings.
        engine.ViewSnapshots().PrepareHoldingsForWindow();
      }
    });
    const std::vector<Gap> gaps = RunLoopMeasuringGaps(kSeconds * 1000);
    stop.store(true);
    wake.notify_all();
    quotes.join();
    accounts.join();
    if (gaps.empty()) {
      state.SkipWithError("the event loop did not turn");
      break;
    }
    std::vector<double> sorted;
    double busiest = 0;
    for (const Gap& gap : gaps) {
      sorted.push_back(gap.ms);
      busiest = std::max(busiest, gap.cpuMs);
    }
    std::sort(sorted.begin(), sorted.end());
    const Gap longest = *std::max_element(
        gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.ms < b.ms; });
    state.counters["stall_ms"] = std::max(0.0, longest.ms - 1.0);
    state.counters["stall_cpu_ms"] = longest.cpuMs;
    state.counters["busiest_gap_cpu_ms"] = busiest;
    state.counters["p99_gap_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["loop_turns"] = static_cast<double>(gaps.size());
    state.counters["target_ms"] = 16;
  }
  state.counters["holdings"] = static_cast<double>(engine.Stocks().Holdings().size());
}
BENCHMARK(BM_WindowThreadStallWhilePolling)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap bytes in use (everything here runs on this thread, in the main arena).
double HeapKb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

// What the largest parts of the logged-in view hold on the heap, measured as they come in:
// the 12,000 master records, the all-stock grid's rows, the 2,500 holdings with their rows, and
// the first quotes with the caches they fill (the quotes posted, the copies handed over). The
// process's resident memory, with its target, is bench_process's; these say where it goes.
void BM_MemoryByPart(benchmark::State& state) {
  for (auto _ : state) {
    Screen screen;
    if (!screen.view) {
      state.SkipWithError("the trading view was not made");
      return;
    }
    CPelomarEngine& engine = screen.view->Engine();
    Book book(engine);
    double before = HeapKb();
    const auto part = [&](const char* name) {
      const double now = HeapKb();
      state.counters[name] = now - before;
      before = now;
    };
    state.counters["view_made_kb"] = before;
    book.AddListed();
    part("master_records_kb");
    engine.ViewSnapshots().PublishMasterList();
    Settle(500);
    part("all_stock_rows_kb");
    book.AddHoldings();
    engine.ViewSnapshots().PublishHoldings();
    Settle(500);
    part("holdings_and_rows_kb");
    for (Stock_s* stock : book.held) stock->cur_price += 10;
    engine.QuotePass().ApplyQuotesToHoldings(nullptr, nullptr, nullptr, 1, nullptr, 1);
    engine.ViewSnapshots().PrepareQuotesForWindow();
    Settle(1200);  // two ticks: the copy handed over and applied
    part("first_quotes_and_caches_kb");
    state.counters["heap_total_kb"] = HeapKb();
    state.counters["stock_record_bytes"] = sizeof(Stock_s);
    state.counters["holding_record_bytes"] = sizeof(StockTrade_s);
  }
}
BENCHMARK(BM_MemoryByPart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  orv::test::EnsureWxApp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

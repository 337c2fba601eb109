#pragma once
// The web services the engine's workers run: the cafe downloads, the holdings sync and the AI
// chat. The engine sees them only through the small interfaces below; the community library
// implements them. The plug-in makes them from what the engine offers (EngineServiceCalls_s)
// and hands them to the engine once, before the workers start
// (CPelomarEngine::PlugWebServices). An engine without them runs no cafe pass, no holdings
// sync and asks no AI.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Event.h"
#include "platform/win/WinTypes.h"

// What a web service copies of a master stock.
struct MasterStockFacts_s {
  std::wstring code;
  std::wstring name;
  char marketLetter = 0;  // the master stock's market character
  int8_t nation = 0;      // the master stock's nation byte
};

// What the engine offers the web services.
struct EngineServiceCalls_s {
  // Stocks in the master list (any thread).
  std::function<size_t()> masterStockCount;
  // The master stock of (market, narrow code) takes `approval` as its cafe-approved flag and
  // answers its facts; false when the master list does not hold it (cafe worker).
  std::function<bool(uint8_t market, const char* code, uint8_t approval, MasterStockFacts_s* facts)>
      markCafeApproval;
  // Runs a task on the user-interface thread, later and in posting order (at once when the
  // engine has no window).
  std::function<void(std::function<void()>)> runOnUi;
  // A line of the application log (any thread).
  std::function<void(const wchar_t*)> log;
  // Wakes the cafe worker.
  std::function<void()> signalCafeWorker;
};

// The cafe downloads: the tick wakes them (user-interface thread), the cafe worker runs their
// passes with its own HTTP handle.
class IEngineCafe {
 public:
  virtual ~IEngineCafe() = default;
  virtual void Wake() = 0;
  // One pass; answers the downloads sent.
  virtual int RunPass(CURL* curl) = 0;
};

// A worker with a thread of its own that the engine starts with its workers and joins with
// them.
class IEngineSideWorker {
 public:
  virtual ~IEngineSideWorker() = default;
  // False when it runs already or cannot start.
  virtual bool Start() = 0;
  // Waits for the thread to end (the engine has set the stop event or cleared the run flag).
  virtual bool Join(DWORD timeoutMs) = 0;
};

// Makes the holdings-sync worker on the workers' shared stop event and run flag (both outlive
// it); `log` writes a line of the application log from the worker's thread.
using HoldingsSyncMaker = std::function<std::unique_ptr<IEngineSideWorker>(
    orv::win::CEvent& stopEvent, const std::atomic<bool>& running,
    std::function<void(const wchar_t*)> log)>;

// What the AI is asked about one stock: the series the engine gathered through the agents.
struct AiQuestion_s {
  uint8_t market = 0;
  std::wstring code;
  std::wstring name;
  std::string dayCsv;
  std::string envelopeCsv;
  std::string investorCsv;
  std::string shortCsv;
};

// The chat service's answer.
struct AiReply_s {
  bool asked = false;       // a request went out (none when no request could be made)
  bool hasContent = false;  // the reply held an answer
  std::string content;      // the answer, UTF-8
  int usedTokens = 0;
  std::string error;        // why no answer came, for the log
};

// The AI chat service the user set (AI worker).
class IEngineAiClient {
 public:
  virtual ~IEngineAiClient() = default;
  // Asks about the stock at `url` with the bearer `key` on the worker's handle; `abort` ends
  // the transfer once it is non-zero.
  virtual AiReply_s Ask(CURL* curl, const AiQuestion_s& question, const std::string& url,
                        const std::string& key, long timeoutMs,
                        const std::atomic<int>* abort) = 0;
  // The investor series of the agents in the column order of the analysis page's chart.
  virtual std::string InvestorSeriesForPage(const std::string& series) const = 0;
};

// The services handed to the engine; any of them may be missing.
struct EngineWebServices_s {
  std::unique_ptr<IEngineCafe> cafe;
  HoldingsSyncMaker makeHoldingsSync;
  std::unique_ptr<IEngineAiClient> ai;
};

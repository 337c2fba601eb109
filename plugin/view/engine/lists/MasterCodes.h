#pragma once
// The master codes (MasterCodes.cpp; master-code worker): the download of every market's
// master list through the agents, the code-update thread and the portal's foreign-list
// download for the board.
//
// Who changes what: the master-code worker loads the codes and starts the foreign-list
// download; the window thread starts, stops and joins the code-update thread and, once the
// workers are stopped, joins the download. Each side thread is started and joined by one
// thread at a time; its generation is atomic (workers/SideThread.h). The master list, the
// agents and the configuration the download reads are the engine's.

#include <atomic>
#include <curl/curl.h>

#include "platform/win/WinTypes.h"
#include "plugin/view/engine/workers/SideThread.h"

class CPelomarEngine;

class CMasterCodes {
 public:
  // `engine` outlives the part; the engine joins both threads before it ends.
  explicit CMasterCodes(CPelomarEngine& engine) : m_engine(engine) {}
  CMasterCodes(const CMasterCodes&) = delete;
  CMasterCodes& operator=(const CMasterCodes&) = delete;

  // Loads the master list of every market through the agents; answers the master list's
  // size. The all-stock grid is rebuilt on the user-interface thread: this sets the rebuild
  // request the tick serves (a changed count or `force` always asks for it). The worker chain
  // reaches it through CPelomarEngine::LoadMasterCodes.
  int LoadMasterCodes(CURL* curl, int previousCount, int force);
  // The all-stock web-quote step: one log line; answers 0.
  int LogAllStockWebQuery();
  // Starts the code-update thread, which posts WM_USER+0x1F5 when it ends; false when one is
  // already out or it could not start. JoinCodeUpdateThread (on that message) joins it.
  bool StartCodeUpdateThread();
  void JoinCodeUpdateThread();
  bool CodeUpdateRunning() const;
  // Asks the code-update thread to stop and waits up to `timeoutMs` for it; true when it
  // ended (or none ran). A thread that did not end in time is let go and ends by itself.
  bool StopCodeUpdateThread(DWORD timeoutMs);
  // The portal's exchange-wide stock lists for the board, downloaded on a thread of their own
  // after the master codes, beside the account and quote steps (about 60 requests, up to 20 s
  // each, that trading does not wait for). A newer download ends one still under way, as do a
  // stop and a suspension of the workers. False when it could not start.
  bool StartForeignListDownload();
  bool ForeignListDownloadRunning() const;
  // Ends the download (at its next progress report) and waits up to `timeoutMs` for it; true
  // when it ended or none ran.
  bool JoinForeignListDownload(DWORD timeoutMs);
  // Ends the download at its next progress report, without waiting for it.
  void EndForeignListDownload() { m_foreignList.NextGeneration(); }
  // The threads of their own that are still out (the code update's, the download's), by name
  // for the log; empty when none is.
  std::wstring SideThreadsOut() const;

  // Stocks in the master list after the last load (0 while one runs); read by the worker
  // chain and the all-stock tab's count.
  std::atomic<int> m_masterCodeCount{0};

 private:
  CPelomarEngine& m_engine;
  // The code update's thread: it goes on only while the generation it began with is current,
  // which a stop ends.
  CSideThread m_codeUpdate;
  // The foreign-list download's thread (started by the master-code worker, joined at the stop):
  // a download goes on only while the generation is the one it began with.
  CSideThread m_foreignList;
};

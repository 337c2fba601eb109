/*
 * Stands in for the engine's window so tests can run the engine without a UI. Each IEngineWindow
 * call is ignored, counted, or appended to a public vector, and the snapshot calls keep only the
 * latest pointer. Vectors and snapshot pointers are written under the shared mutex, while the
 * counters are atomics, some of them bumped outside the lock. Tests steer replies through public
 * settings: boxAnswer, forgetFails, and the serviceCheck, upload and onSound callbacks. These are
 * read without the lock, so set them before the engine runs.
 */
#pragma once
// A window side for headless engine tests: records what the engine shows and sends.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/view/engine/window/EngineWindow.h"

// Records one NotifyHost or NotifyHostValues call; the second text argument is dropped and a null
// text1 becomes an empty string.
struct HostNotice {
  int kind;
  int code;
  double value1;
  double value2;
  std::wstring text;
};

class FakeEngineWindow : public IEngineWindow {
 public:
  // Keeps only the message text, storing a null msg as empty; the other arguments are dropped and
  // 0 is always returned.
  int AddLogMsgToPane(DWORD, DWORD kind, double, const wchar_t*, const wchar_t* msg,
                      BYTE) override {
    std::lock_guard<std::mutex> lock(mutex);
    logs.push_back(msg ? msg : L"");
    return 0;
  }
  // Grid redraw and row-interest calls are ignored entirely.
  void RedrawMyStockGrid() override {}
  void SetRowInterest(Stock_s*, int) override {}
  void MarkStockGridRedraw() override {}
  void PostViewMessage(UINT msg, WPARAM, LPARAM) override {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(msg);
  }
  void ShowWaitingPopup(bool show, const wchar_t* text, const wchar_t*, DWORD) override {
    std::lock_guard<std::mutex> lock(mutex);
    // A hide is stored as the marker "<hide>", so a show followed by a hide reads as {text,
    // "<hide>"}.
    popups.push_back(show ? std::wstring(text ? text : L"") : std::wstring(L"<hide>"));
  }
  int ShowMessageBox(const wchar_t* text, const wchar_t*, UINT) override {
    std::lock_guard<std::mutex> lock(mutex);
    boxes.push_back(text ? text : L"");
    // Lets a test pick the user's reply to every box.
    return boxAnswer;
  }
  void NotifyHost(int kind, int code, const wchar_t* text1, const wchar_t*) override {
    // Passes zeros for both values, so notices from either call land in notices in the same shape.
    NotifyHostValues(kind, code, 0, 0, text1, nullptr);
  }
  void NotifyHostValues(int kind, int code, double v1, double v2, const wchar_t* text1,
                        const wchar_t*) override {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back({kind, code, v1, v2, text1 ? text1 : L""});
  }
  void RefreshRows() override { ++rowRefreshes; }
  int InterfaceLanguage() const override { return language; }
  void AddOrderHistoryRow(const OrderHistoryRow_s& row) override {
    std::lock_guard<std::mutex> lock(mutex);
    historyRows.push_back(row);
  }
  // The snapshots the engine publishes, as a window would receive them.
  void ShowHoldings(std::shared_ptr<const HoldingsSnapshot_s> holdings) override {
    std::lock_guard<std::mutex> lock(mutex);
    lastHoldings = std::move(holdings);
    ++accountRefreshes;
  }
  void ShowAccountSummary(std::shared_ptr<const AccountSummarySnapshot_s> summary) override {
    std::lock_guard<std::mutex> lock(mutex);
    lastAccountSummary = std::move(summary);
    ++accountSummaries;
  }
  void QuotesReady() override { ++quotesReady; }
  void ShowQuotes(std::shared_ptr<const QuotesSnapshot_s> quotes) override {
    std::lock_guard<std::mutex> lock(mutex);
    lastQuotes = std::move(quotes);
    ++gridRefreshes;
  }
  void ShowMasterList(std::shared_ptr<const MasterListSnapshot_s> master) override {
    std::lock_guard<std::mutex> lock(mutex);
    lastMaster = std::move(master);
    ++gridRebuilds;
  }
  void ClearViewAfterLogout() override { ++viewClears; }
  bool CheckServiceUser(CURL* curl, int brokerId, const char* clientName, const wchar_t* account,
                        int* userIndex) override {
    // Without a callback the check reports failure and leaves *userIndex untouched.
    if (!serviceCheck) return false;
    *userIndex = serviceCheck(curl, brokerId, clientName, account);
    return true;
  }
  void UploadMoneyLog(CURL* curl, const std::wstring& lines, int lineCount) override {
    if (upload) upload(curl, lines, lineCount);
  }
  int UploadAiComment(CURL*, const Stock_s* stock, const std::wstring& answer,
                      const std::string& priceData, const std::string& envelopeData,
                      const std::string& investorData, const std::string& shortData,
                      uint8_t shortOn, int usedTokens, int usedTokensTotal) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Copies the stock code, empty for a null stock, and reports 1 whatever was sent.
    aiUploads.push_back({stock ? stock->code : L"", answer, priceData, envelopeData, investorData,
                         shortData, shortOn, usedTokens, usedTokensTotal});
    return 1;
  }
  void ShowAiAnalysis(std::shared_ptr<const AiAnalysisSnapshot_s> analysis) override {
    std::lock_guard<std::mutex> lock(mutex);
    aiPages.push_back(std::move(analysis));
  }
  bool ForgetAutoLogin() override {
    // Counted even when it then reports failure.
    ++autoLoginsForgotten;
    return !forgetFails;
  }
  void PlayAlertSound(int sound) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      sounds.push_back(sound);
    }
    // Runs after the lock is released, so the callback can call Logs() or lock mutex itself
    // without deadlocking on the non-recursive std::mutex.
    if (onSound) onSound();
  }

  std::vector<std::wstring> Logs() {
    // Returns a copy taken under the lock, so the test can read it while the engine keeps
    // appending.
    std::lock_guard<std::mutex> lock(mutex);
    return logs;
  }

  // One AI comment upload as the engine asked for it.
  struct AiUpload {
    std::wstring code;  // the stock's (the engine hands over a copy of its record)
    std::wstring answer;
    std::string price, envelope, investor, shortSelling;
    uint8_t shortOn;
    int used, total;
  };

  // Public so a test can lock it before reading the vectors or snapshot pointers directly.
  std::mutex mutex;
  std::vector<AiUpload> aiUploads;
  std::vector<std::shared_ptr<const AiAnalysisSnapshot_s>> aiPages;
  std::vector<std::wstring> logs;
  std::vector<UINT> posted;
  std::vector<std::wstring> popups;
  std::vector<std::wstring> boxes;
  std::vector<HostNotice> notices;
  // Counters are atomics; several, this one included, are bumped without taking mutex.
  std::atomic<int> rowRefreshes{0};
  std::vector<OrderHistoryRow_s> historyRows;
  std::vector<int> sounds;
  std::function<void()> onSound;  // runs inside the order, on the ordering thread
  std::shared_ptr<const HoldingsSnapshot_s> lastHoldings;
  std::shared_ptr<const AccountSummarySnapshot_s> lastAccountSummary;
  std::atomic<int> accountSummaries{0};
  std::shared_ptr<const QuotesSnapshot_s> lastQuotes;
  std::shared_ptr<const MasterListSnapshot_s> lastMaster;
  std::atomic<int> accountRefreshes{0};
  std::atomic<int> gridRefreshes{0};
  // Quote passes that moved prices and asked for an early hand-over.
  std::atomic<int> quotesReady{0};
  std::atomic<int> gridRebuilds{0};
  std::atomic<int> viewClears{0};
  std::atomic<int> autoLoginsForgotten{0};
  bool forgetFails = false;  // the stored auto-login's write fails
  // The web server's user check and money-log upload; none when empty.
  std::function<int(CURL*, int, const char*, const wchar_t*)> serviceCheck;
  std::function<void(CURL*, const std::wstring&, int)> upload;
  int boxAnswer = 7;  // IDNO
  int language = 0;   // the host's default (Korean)
};

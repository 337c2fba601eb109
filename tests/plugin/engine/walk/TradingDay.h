#pragma once
// A trading day the walk drives: the engine as its own workers drive it on a fake clock, against
// a DB broker whose two accounts trade, and what the user, the broker and the clock do, one step
// at a time. After every step the day is judged against what the user set and what the broker
// holds: from what reached the broker and the rows the engine hands the window, never from the
// engine's insides.

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win/Clock.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/LoginInfo.h"
#include "tests/peers/ExchangePeer.h"
#include "tests/peers/TradingDbBrokerPeer.h"
#include "tests/plugin/engine/EngineTestSupport.h"
#include "tests/plugin/engine/FakeEngineWindow.h"

namespace orv::walk {

// The accounts (A signs in, B in the second domestic slot, C the coin slot's exchange account)
// and what they hold: a domestic stock and a US one (A and B), a coin with decimals (C).
constexpr int kAccounts = 3;
constexpr int kStocks = 3;
enum Stock { kSamsung = 0, kApple = 1, kCoin = 2 };
enum Account { kA = 0, kB = 1, kC = 2 };

// What the user saved in a broker slot: the account number as typed and the key pair (an index
// into the broker's key pairs; -1 none).
struct SlotText {
  std::wstring number;
  int keys = -1;
};

// One thing the user, the broker or the clock does.
struct Act {
  enum Kind {
    kPrice,         // stock `a` moves to price level `b`
    kWait,          // `a` seconds of the workers' passes
    kTick,          // the user ticks (b = 1) or unticks (b = 0) account `c`'s row of stock `a`
    kStopLoss,      // the user types stop-loss level `b` into account `c`'s row of stock `a`
    kSellRatio,     // the user types a sell ratio of 50 % into account `c`'s row of stock `a`
    kHandSale,      // the user sells `b` shares of account `c`'s stock `a` (d: at a limit)
    kExecution,     // the broker executes new sales: a = 0 at once, 1 after `b` s, 2 never
    kWaitingSales,  // the broker executes (a = 0) or the user withdraws (1) every waiting sale
    kReadFault,     // account `c`'s next balance read fails (a = 0 error page, 1 cut short)
    kTokenFault,    // account `c`'s next token is refused (a = 0), or the broker ends its
                    // tokens (1)
    kPick,          // the user picks KR (a = 1) or US (a = 2)
    kOverseasSlot,  // the user saves the overseas slot as variant `a`
    kSecondSlot,    // the user saves the second domestic slot as variant `a`
    kRelogin,       // the user logs out and signs in again
    kRestart,       // the program is closed and started again over its data folder
  };
  Kind kind = kWait;
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
};

// The act in words, as a numbered step of a walk shows it.
std::string Describe(const Act& act);
std::ostream& operator<<(std::ostream& out, const Act& act);

// The overseas slot's and the second domestic slot's variants the user may save.
const std::vector<SlotText>& OverseasSlotVariants();
const std::vector<SlotText>& SecondSlotVariants();

// What the user set on one account's row of one stock.
struct RowSetting {
  bool ticked = false;
  double stopLoss = -100;  // none
  double sellRatio = 0;    // none set
  bool stopLossSet = false;
  bool sellRatioSet = false;
};

// The day: the broker, the engine and the judge. Made once per walk; the broker peer is shared
// by every day of a process (its book is reset for each).
class TradingDay {
 public:
  // The overseas slot starts as variant `overseasSlot`.
  explicit TradingDay(int overseasSlot);
  ~TradingDay();
  TradingDay(const TradingDay&) = delete;
  TradingDay& operator=(const TradingDay&) = delete;

  // Runs the act and judges the day after it; false (with Violation() saying why) when the
  // day breaks a rule.
  bool Run(const Act& act);
  const std::string& Violation() const { return violation_; }
  // The walk so far as numbered steps in words.
  std::string Walked() const;
  bool Ready() const { return ready_; }
  // The broker the day runs against (its book and the orders it received).
  const orv::test::TradingDbBrokerPeer& Broker() const { return *broker_; }

 private:
  struct Program;
  // The engine's own steps.
  void StartProgram();
  void SignIn();
  void Pick(uint8_t market);
  void Passes(int seconds);
  void AccountWorkerStep();
  void SaveSlots();
  // The rows the engine last handed the window, with whose account each is (by its average
  // price, which the broker lists per account).
  struct ShownRow {
    HoldingRow_s row;
    int account = -1;
    int stock = -1;
  };
  std::vector<ShownRow> Rows();
  const ShownRow* RowOf(std::vector<ShownRow>& rows, int account, int stock);
  // The judge.
  void Judge(bool timePassed);
  void Fail(const std::string& why);
  void TrackStopLoss();
  bool StopLossCrossed(int account, int stock) const;
  int SlotAccountUnderPick(int stock) const;
  double Quote(int stock) const { return quotes_[stock]; }
  void SetQuotes();

  std::unique_ptr<TempDataFolder> folder_;
  // The coin account's exchange, shared by the days as the broker is.
  orv::test::ExchangePeer* exchange_ = nullptr;
  std::unique_ptr<orv::win::FakeClock> clock_;
  std::unique_ptr<orv::win::ScopedClock> scoped_;
  std::unique_ptr<Program> program_;
  orv::test::TradingDbBrokerPeer* broker_ = nullptr;
  login_info_s login_;
  bool ready_ = false;
  std::string violation_;
  int startSlot_ = 0;
  std::vector<Act> walked_;

  // What the user set and saved.
  SlotText overseasSlot_;
  SlotText secondSlot_;
  uint8_t market_ = 1;
  RowSetting settings_[kAccounts][kStocks];
  double quotes_[kStocks] = {0, 0};
  // What the walk knows of the broker's orders: the hand sales' numbers, the count judged.
  std::vector<int> handSales_;
  size_t ordersJudged_ = 0;
  bool tokenFaulted_[kAccounts] = {false, false, false};
  // The tokens the broker had issued to each account when it ended them (-1: never).
  int tokensEnded_[kAccounts] = {-1, -1, -1};
  // The coin orders judged so far.

  size_t coinRequestsJudged_ = 0;
  // The coin judge: what the exchange received and lists.
  void JudgeCoin();
  // What the rules (not the user's hand) sold of a holding; the user's row settings forgotten
  // (a new start or log-in reads no catalogue).
  double RulesSold(int account, int stock) const;
  void ForgetRowSettings();
  // The most the rules may sell of a holding on the sell ratio the user set (0: no bound yet;
  // -1: none, a stop-loss or a hand sale has a say), and the holdings sold by hand.
  double ratioBound_[kAccounts][kStocks] = {};
  // The accounts the program has seen as two since a slot without a number held keys of theirs
  // that no numbered slot holds (the walk then judges neither their rows' count nor their
  // settings, and a rules' sale of theirs needs a tick on either row), and the rows ever ticked.
  void NoteKeysOnlySlot();
  bool keysOnly_[kAccounts] = {};
  bool everTicked_[kAccounts][kStocks] = {};
  // When the user last set something on each row (a read after it may show the holding gone).
  int64_t setAtMs_[kAccounts][kStocks] = {};
  bool handSold_[kAccounts][kStocks] = {};
  // The stop-loss watch: since when each holding's stop-loss has been crossed with nothing in
  // the way of its sale (-1: not now), and the holdings the watch gives up on for the day (a
  // sale withdrawn at the broker holds its shares until the day is over).
  int64_t crossedSince_[kAccounts][kStocks];
  bool unwatched_[kAccounts][kStocks] = {};
  bool brokerTakesSales_ = true;
  // Lines the window logged in earlier runs of the program.
  std::vector<std::wstring> earlierLogs_;
  int64_t nowMs() const;
};

}  // namespace orv::walk

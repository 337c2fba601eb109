#pragma once
// The trading configuration's store: the plug-in's own connection to the catalogue, the load
// that puts a stored configuration in force and the save by the change mark. The live record
// itself is the engine's (CPelomarEngine::Options()), which every part reads under the view
// lock; this part replaces, copies and marks it only under that lock. Called on the window
// thread (the load at start-up, the saves of the dialogs and of the view's close).

#include <cstdint>
#include <string>

#include "shared/StockOption.h"

struct sqlite3;
class CPelomarEngine;

class CTradingConfig {
 public:
  explicit CTradingConfig(CPelomarEngine& engine) : m_engine(engine) {}
  CTradingConfig(const CTradingConfig&) = delete;
  CTradingConfig& operator=(const CTradingConfig&) = delete;

  // A copy of the live record, taken under the view lock (what an editor starts from).
  stock_option_s CopyOptions();
  // Puts an edited configuration in force in one step under the view lock. The broker slots'
  // instance and login flags are the engine's own and keep their live values, and so does the
  // overseas auto-switch. A stock broker slot given another broker, key or secret ends the
  // tries of its agent's failed log-in or renewal (window thread).
  void ReplaceOptions(const stock_option_s& options);
  // Marks the live configuration for saving, under the view lock: 1 saves everything, 2 only
  // the account items; a mark already asking for a whole save stays.
  void MarkOptionsChanged(uint8_t mark);
  // Hands the stock lists what they take from the configuration: the per-stock budget (the
  // per-stock buy limit, in won) that sizes a new own-list entry, and the value every new
  // master record starts with. Call with the view lock held.
  void SyncStockListOptions();
  // Opens the plug-in's own connection to the catalogue at `utf8Path` (an open one is kept).
  // Returns 1 when a connection is open afterwards.
  int OpenOptionsDb(const std::string& utf8Path);
  sqlite3* OptionsDb() const { return m_db; }
  // Closes the connection (the engine's end); a second call does nothing.
  void CloseOptionsDb();
  // Loads the configuration (application 1, site 1) over the live one and puts it in force in
  // one step under the view lock; answers what the loader answers (1 loaded, 0 none stored, -1
  // error or no connection).
  int LoadStockOption();
  // Saves by the change mark: 2 only the account items, any other non-zero value everything;
  // then clears the mark and writes the trading-log line "STK.OPT.SAVE" (kind 66). An
  // unchanged configuration saves nothing and writes nothing. Returns 0 when nothing needed
  // saving or the save succeeded, else the store's error code; a failed save keeps the mark.
  int SaveChangedStockOption();

  // A log-in is about to put its account (`key`, `secret`) into slot 0 of a broker group
  // (market kind 1 domestic, 2 overseas, 5 crypto) for this run (window thread; with `keep`
  // false under the view lock, before the slot is filled). Unless `keep` (the user chose
  // automatic log-in or to save the password), the saves store the slot field by field: a field
  // still holding what the log-in put there as it was before the log-in, a field the user has
  // changed since as it is. So the log-in's key and secret are never written, and what the user
  // edits in the settings is. A log-in into a slot that still holds an earlier such log-in keeps
  // what was to be stored for it. With `keep` the saves store the slot as it is again.
  void HoldLoginSlotForRun(int marketKind, const std::wstring& key, const std::wstring& secret,
                           bool keep);
  // The log-in has filled slot 0 of its group (under the view lock, right after the fill):
  // what it put there is what the saves leave out.
  void LoginSlotFilled(int marketKind);
  // At a log-out: every slot a log-in filled goes back, in the running configuration, to what
  // it is stored as, so the next log-in of the run finds no account of the user who left unless
  // that user kept it (window thread, no worker running).
  void RestoreLoginSlots();
  // The stored key and secret of a log-in are forgotten: slot 0 of every broker group that
  // holds them is stored without them, and the stored account items are written at once
  // (window thread). With `keepForRun` the running configuration keeps them while the log-in's
  // session lasts (until the log-out puts the slot back); without, it loses them too. The
  // database is then checkpointed, so this is the forget's last write. Returns 0 on success or
  // when there is no connection, else the store's error code.
  int ForgetLoginKey(const std::wstring& key, const std::wstring& secret, bool keepForRun);
  // Copies what the write-ahead log holds into the database and empties the log: written last,
  // after a forget, so no earlier sealed form stays behind in either file.
  void CheckpointStore();
  // What a save stores of `options`: the log-in slots held for the run replaced by what they
  // are stored as (the window thread's view of the saves).
  void ToStoredForm(stock_option_s* options) const;

 private:
  // The body of ReplaceOptions, with the view lock held.
  void PutInForce(const stock_option_s& options);
  // A broker group's slot 0 as a log-in filled it for the run, and what is stored for it.
  struct RunOnlySlot {
    bool held = false;
    broker_slots_s<1> stored;  // the slot before the log-in
    broker_slots_s<1> filled;  // what the log-in put there
    std::wstring key, secret;
  };
  static int GroupOf(int marketKind);
  // Puts a held slot back to what it is stored as and holds it no more (view lock held).
  void RestoreGroup(int group);

  CPelomarEngine& m_engine;
  sqlite3* m_db = nullptr;
  // Domestic, overseas and crypto; the window thread's alone.
  RunOnlySlot m_runOnly[3];
};

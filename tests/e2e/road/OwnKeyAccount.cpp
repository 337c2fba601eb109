/*
 * Stages and checks a road where the DB account logs in with a key the user types. Preparation
 * makes the sandbox broker accept only the own key and deletes the staged domestic slots. Typing
 * fills the log-in dialog's two fields. Two checks then look for the key after the run: one in the
 * settings catalogue, one in the broker's recorded requests. PrepareOwnKeyAccount must run before
 * the host starts.
 */
#include "tests/e2e/road/OwnKeyAccount.h"

#include <sqlite3.h>

#include "host/dialogs/LoginDlg.h"
#include "platform/support/LoginStore.h"
#include "platform/support/StockOptionStore.h"
#include "platform/support/TextConv.h"
#include "shared/StockOption.h"
#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadHost.h"

namespace orv::test {
namespace {

// True when any of the N key or secret slots equals the text exactly, across all four slot
// families the caller passes.
template <int N>
bool SlotsHold(const broker_slots_s<N>& slots, const std::wstring& text) {
  for (int i = 0; i < N; ++i)
    if (text == slots.app_key[i] || text == slots.app_secret[i]) return true;
  return false;
}

}  // namespace

bool PrepareOwnKeyAccount(RoadHost& road, const std::string& script, std::string* error) {
  if (!road.Prepare(script, error)) return false;
  road.Market().Broker().AcceptCredentials(kOwnKey, kOwnSecret);
  sqlite3* db = nullptr;
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  // emptied is false when the open or the delete fails; the handle is closed in both cases, and
  // zero matching rows still counts as emptied.
  const bool emptied =
      sqlite3_open(catalogue.c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db, "DELETE FROM STOCK_CFG_VALUES WHERE name LIKE 'acc.domestic.%'", nullptr,
                   nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (!emptied) *error = "the staged domestic slots could not be emptied";
  return emptied;
}

bool TypeOwnKey(CLoginDlg* dialog) {
  return hands::TypeInto(dialog->GetDlgItem(CLoginDlg::IDC_PWD), kOwnKey) &&
         hands::TypeInto(dialog->GetDlgItem(CLoginDlg::IDC_PWD2), kOwnSecret);
}

std::string StoredOwnKey(const RoadHost& road) {
  const std::string catalogue = road.ProgramFolder() + "Settings/app-settings.db";
  sqlite3* db = GfxOpenOptionsDb(catalogue.c_str());
  if (!db) return "the catalogue does not open";
  std::string found;
  stock_option_s stored;
  // A load that does not return 1 is only noted, and the slot checks still run on whatever
  // `stored` holds.
  if (GfxLoadStockOption(db, 1, 1, &stored) != 1) found += "[the configuration does not load]";
  for (const char* text : {kOwnKey, kOwnSecret}) {
    const std::wstring wide = Utf8ToWide(text);
    if (SlotsHold(stored.domestic, wide) || SlotsHold(stored.overseas, wide) ||
        SlotsHold(stored.coin, wide) || SlotsHold(stored.europe, wide))
      found += std::string("[a broker slot holds ") + text + "]";
  }
  SavedLogin_s saved;
  // The saved log-in counts only when it loads.
  if (GfxLoadLastSavedLogin(db, &saved) == 1 &&
      (saved.keyText == Utf8ToWide(kOwnKey) || saved.secretText == Utf8ToWide(kOwnSecret)))
    found += "[the saved log-in holds them]";
  sqlite3_close(db);
  return found;
}

std::vector<std::string> OwnKeyRequestsSince(RoadHost& road, size_t from) {
  const auto requests = road.Market().Broker().Requests();
  std::vector<std::string> found;
  // A `from` at or past the end gives an empty list.
  for (size_t i = from; i < requests.size(); ++i)
    if (requests[i].Param("appkey") == kOwnKey || requests[i].HasHeader("authorization"))
      found.push_back(requests[i].method + " " + requests[i].path);
  return found;
}

}  // namespace orv::test

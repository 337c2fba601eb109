/*
 * Turns the host's commands, the refresh message and the language message into calls on an
 * ICafeDataViewActions, so what each one does can be decided and checked without a window.
 * RouteCafeViewHostCommand splits on the message kind first, RouteCafeViewRefresh points the view
 * at the record's branch before acting on the command, and RouteCafeViewLanguage filters on wParam
 * and the id before the view takes the language.
 */
#include "plugin/community/cafe/CafeDataViewRoutes.h"

#include "shared/HostCommands.h"
#include "shared/Messages.h"

namespace {

// The refresh message's command values; 13 and 48 take the same reload path.
constexpr WPARAM kRefreshUpload = 3;
constexpr WPARAM kRefreshReload = 13;
constexpr WPARAM kRefreshReloadAlt = 48;

}  // namespace

int64_t RouteCafeViewHostCommand(int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                 ICafeDataViewActions& view) {
  if (kind == MODULE_MSG_KIND_WINDOW) {
    view.SendToWindow(code, wParam, lParam);
    return 0;
  }
  // Kinds other than window and host are ignored with the answer 0.
  if (kind != MODULE_MSG_KIND_HOST) return 0;
  switch (code) {
    case HOST_CMD_UPLOAD:
    case HOST_CMD_SAVE:
      // Logged out, no upload is tried and the answer is 0 rather than a row count.
      return view.IsLoggedIn() ? view.UploadModifiedClients() : 0;
    case HOST_CMD_RELOAD:
    case HOST_CMD_RELOAD2:
      // The reload runs between showing and hiding the waiting window; true restarts the list from
      // its first page with the grid refilled.
      view.ShowFetchingWindow();
      view.ReloadClientList(true);
      view.HideFetchingWindow();
      return 0;
    case HOST_CMD_LOGIN_STATE:
      // Enabling follows the login state, and the reload after login only runs while signed in.
      view.EnableView(view.IsLoggedIn());
      if (view.IsLoggedIn()) view.ReloadAfterLogin();
      return 0;
    case HOST_CMD_STOP:
      // At the desktop session's end, or when nobody is signed in, no question is asked; the rows
      // that go unsaved are noted in every case.
      if (wParam != HOST_STOP_SESSION_END && view.IsLoggedIn()) view.OfferUnsavedClients(true);
      view.NoteUnsavedClientsGoing();
      return 0;
    case HOST_CMD_LOGGED_OUT:
      // The first notice still finds the user signed in, so the offer passes false (the rows are
      // kept for the next log-in); a later notice empties and disables the view only once the
      // login is really gone.
      if (wParam == HOST_LOGOUT_STARTING) {
        if (view.IsLoggedIn()) view.OfferUnsavedClients(false);
        return 0;
      }
      if (!view.IsLoggedIn()) {
        view.EmptyCafeGrid();
        view.EnableView(false);
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT RouteCafeViewRefresh(WPARAM command, const CafeViewBranch_s* record,
                             ICafeDataViewActions& view) {
  if (!record) return 0;
  // The branch is set before the command is looked at, so even an unknown command leaves the view
  // on the record's branch.
  view.SetCurBranchIdx(record->company, record->branch);
  switch (command) {
    case kRefreshUpload:
      view.UploadModifiedClients();
      break;
    case kRefreshReload:
    case kRefreshReloadAlt:
      view.ShowFetchingWindow();
      // false: the reload uses the view's search keyword instead of restarting from the first
      // page.
      view.ReloadClientList(false);
      view.HideFetchingWindow();
      break;
    default:
      break;
  }
  return 0;
}

bool RouteCafeViewLanguage(WPARAM wParam, LPARAM lParam, ICafeDataViewActions& view) {
  // lParam is compared as a signed value, so 0 and values that turn negative are rejected; the id
  // is then narrowed to int.
  if (wParam != MODULE_LANGUAGE_WPARAM || static_cast<intptr_t>(lParam) < 1) return false;
  view.ApplyLanguage(static_cast<int>(lParam));
  return true;
}

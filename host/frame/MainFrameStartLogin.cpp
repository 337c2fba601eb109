// The log-in dialog that start-up opens when the application asks for it (option bit 0x100),
// or when the module set it up with the saved log-in the user chose automatic log-in for, and
// nobody is signed in: the same dialog as the log-in command's, with the current module tab's
// log-in callbacks, once the main window is on the screen. With the automatic log-in it logs in
// at once and goes away; a log-in that fails leaves it open with the reason.
#include "host/app/VarqoMainApp.h"
#include "host/catalogue/RunSettingsLoader.h"
#include "host/dialogs/LoginDlg.h"
#include "host/frame/MainFrame.h"
#include "host/modules/VarqoMainView.h"
#include "host/user/HostUserServices.h"

bool CMainFrame::WantsLoginAtStart() {
  if (UserServices().IsLoggedIn()) return false;
  if ((app_.RunSettings().dwOptionFlags & kOptionLoginAtStart) != 0) return true;
  // The user chose to be logged in at start: the module set the dialog up with that saved
  // log-in, complete.
  const CLoginDlg* dlg = UserServices().GetLoginDlg();
  return dlg != nullptr && dlg->ReadyForAutoLogin();
}

void CMainFrame::OpenLoginDialogAtStart() {
  // Asked for again while the dialog is up (the module's set-up came after the frame's start):
  // the dialog already open is the one.
  if (!WantsLoginAtStart() || UserServices().IsLoginDialogShown()) return;
  // Over the main window: once the desktop has shown it and given it the focus (unless it
  // starts hidden), so that the dialog comes in front of it rather than under it.
  if (!IsActive() && app_.RunSettings().byHideOnStart == 0) {
    Bind(wxEVT_ACTIVATE, &CMainFrame::OnFirstActivateLogin, this);
    return;
  }
  void* ctx = nullptr;
  LoginCallback login = nullptr;
  LoginNotifyCallback notify = nullptr;
  if (mainView_ != nullptr) mainView_->GetCurrentLoginCallback(&ctx, &login, &notify);
  OpenLoginDialog(nullptr, nullptr, nullptr, 0, 0, ctx, login, notify);
  // Automatic login: the module filled the dialog with the saved log-in whose auto-login
  // switch the user turned on; it logs in at once, as the user would with the button.
  CLoginDlg* dlg = UserServices().GetLoginDlg();
  if (dlg != nullptr && dlg->IsDialogShown() && dlg->ReadyForAutoLogin())
    CallAfter([this] {
      CLoginDlg* shown = UserServices().GetLoginDlg();
      if (shown != nullptr && shown->IsDialogShown() && shown->ReadyForAutoLogin() &&
          !UserServices().IsLoggedIn())
        shown->Login();
    });
}

void CMainFrame::OnFirstActivateLogin(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive()) return;
  Unbind(wxEVT_ACTIVATE, &CMainFrame::OnFirstActivateLogin, this);
  CallAfter([this] { OpenLoginDialogAtStart(); });
}

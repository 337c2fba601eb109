/*
 * Runs a modal-style password dialog for the trading view's broker accounts. CreateFromTemplate
 * creates the form hidden, builds its controls and wires the close box and a key hook; ShowDialog
 * then shows it with the check boxes brought in line with any passwords the view already keeps.
 * The input button or Enter reads the password box, refuses a short password and hands it to the
 * view for the chosen account or for every account. Saving passwords depends on automatic login,
 * and the two flags go to the view when either box changes and again on close. A shared alive flag
 * stops the form's callbacks once the dialog object is destroyed.
 */
#include "plugin/orders/window/MyAccountInfoDlg.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/orders/AccountPanel.h"
#include "plugin/orders/window/OrderIcons.h"
#include "plugin/orders/window/OrderViewServices.h"

using orv::ui::CtrlKind;

namespace {

// The form's size; the full-width controls below end 10 pixels in from kWidth.
constexpr int kWidth = 680;
constexpr int kHeight = 330;
// COLORREF values hold red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000
// is blue.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kBlack = 0;
const wchar_t kBroker[] = L"DB금융투자";

const wchar_t kNotice[] =
    L"** ★주의사항★ **\r\n   계좌 잔고 종목을 조회하기 위해, 계좌 비밀번호(숫자4자리)는 입력하셔야 "
    L"합니다.\r\n   불편하시더라도 보안상 매번 입력해 주시길 권장하지만, 저장을 체크하시면 "
    L"편리합니다.\r\n   계좌가 여러개 일때는 각 계좌의 비밀번호를 선택하셔서, 입력해 주셔야 "
    L"합니다.\r\n   비밀번호를 입력하신후, 약 10~20초 이내에 계좌 잔고를 불러옵니다.\r\n   조금 "
    L"늦게 조회됨을 이해 부탁드립니다. ";

// Unpacks a COLORREF byte by byte: 0xFF0000 gives red 0, green 0, blue 255.
wxColour FromRef(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// The dialog's form; its close box ends the showing as the dialog's close does.
class CMyAccountInfoDlg::FormWindow : public orv::ui::CControlDialog {
 public:
  // Set by CreateFromTemplate; until then a close only hides the form.
  std::function<void()> onClose;

 protected:
  void OnClose() override {
    if (onClose)
      onClose();
    else
      HideDialog();
  }
};

CMyAccountInfoDlg::CMyAccountInfoDlg(IOrderViewServices& view)
    : m_view(view), m_form(std::make_unique<FormWindow>()) {}

// The close and key lambdas hold their own copy of this flag, so clearing it first makes any
// callback that arrives during teardown return without touching this object.
CMyAccountInfoDlg::~CMyAccountInfoDlg() { *m_alive = false; }

wxWindow* CMyAccountInfoDlg::GetWindow() const { return m_form->GetWindow(); }

orv::ui::CControlDialog& CMyAccountInfoDlg::Form() { return *m_form; }

// The template id is not used; the form is built in code.
bool CMyAccountInfoDlg::CreateFromTemplate(int, wxWindow* parent) {
  const std::wstring title = std::wstring(L"계좌 비밀번호 설정 : ") + kBroker;
  // On failure no controls or handlers are set up.
  if (!m_form->Create(parent, title, kWidth, kHeight)) return false;
  // Made hidden: the dialog shows only through ShowDialog.
  m_visible = false;
  BuildControls();
  // The flag is captured by value so the lambda can still check it after this object is gone.
  m_form->onClose = [this, alive = m_alive] {
    if (*alive) OnCloseDialog();
  };
  wxDialog* dialog = m_form->GetWindow();
  // The hook sees keys before the focused control does.
  dialog->Bind(wxEVT_CHAR_HOOK, [this, alive = m_alive](wxKeyEvent& event) {
    if (!*alive) return event.Skip();
    wxWindow* focus = wxWindow::FindFocus();
    int focusId = 0;
    // Only the two password boxes count as a focus; any other control leaves focusId at 0.
    for (int id : {IDC_AI_PASSWORD, IDC_AI_TRADE_PASSWORD})
      if (focus && focus == m_form->GetDlgItem(id)) focusId = id;
    // A key HandleKey does not take is skipped on to the control.
    if (!HandleKey(event.GetKeyCode(), focusId)) event.Skip();
  });
  return true;
}

void CMyAccountInfoDlg::BuildControls() {
  FormWindow& f = *m_form;
  // Turns left, top, right and bottom into the form's RECT.
  auto add = [&f](int id, CtrlKind kind, const wchar_t* text, int l, int t, int r, int b) {
    f.AddControl(id, kind, text, RECT{l, t, r, b});
  };
  add(IDC_AI_USER, CtrlKind::Static, L"사용자 정보 :", 10, 10, kWidth - 10, 32);
  add(IDC_AI_ACCOUNT_LABEL, CtrlKind::Static, L"계좌:", 10, 44, 130, 64);
  add(IDC_AI_ACCOUNT, CtrlKind::ComboList, L"", 134, 40, 330, 66);
  add(IDC_AI_ALL_ACCOUNTS, CtrlKind::CheckBox, L"전체 계좌", 340, 42, 450, 64);
  add(IDC_AI_PASSWORD_LABEL, CtrlKind::Static, L"1.계좌 비밀번호:", 10, 76, 130, 96);
  add(IDC_AI_PASSWORD, CtrlKind::Password, L"", 134, 72, 330, 98);
  add(IDC_AI_INPUT, CtrlKind::Button, L"입력", 340, 72, 420, 98);
  add(IDC_AI_RESULT, CtrlKind::Static, L"...", 430, 74, kWidth - 10, 96);
  add(IDC_AI_TRADE_LABEL, CtrlKind::Static, L"2.거래 비밀번호:", 10, 106, 130, 126);
  add(IDC_AI_TRADE_PASSWORD, CtrlKind::Password, L"", 134, 104, 330, 130);
  // The group box starts at the trade-password row's top; that row is hidden at the end of this
  // method, so they never show together.
  add(IDC_AI_GROUP, CtrlKind::Group, L"자동로그인 저장 옵션", 10, 106, kWidth - 10, 176);
  add(IDC_AI_AUTO_LOGIN, CtrlKind::CheckBox,
      L"공인인증서 *자동로그인* (Auto-Login 체크하면 편리) : 1단계 자동로그인 (암호화되어 "
      L"저장되므로, 안전)",
      20, 124, kWidth - 20, 146);
  add(IDC_AI_SAVE_PASSWORD, CtrlKind::CheckBox,
      L"계좌 비밀번호 저장/자동 입력 : 2단계 (체크하면 편리하지만, 공용PC에서는 절대 체크하지 "
      L"마세요.)",
      20, 148, kWidth - 20, 170);
  add(IDC_AI_NOTICE, CtrlKind::EditMulti, kNotice, 10, 182, kWidth - 10, 292);
  add(IDC_AI_HINT, CtrlKind::Static, L"", 10, 298, kWidth - 10, 320);
  // The dialog's icon is the caution sign; the input button carries its icon beside its caption.
  if (wxDialog* dialog = f.GetWindow()) {
    const wxBitmapBundle caution = OrderIcon("caution");
    if (caution.IsOk()) dialog->SetIcon(caution.GetIcon(wxSize(16, 16)));
  }
  SetButtonIcon(f.GetDlgItem(IDC_AI_INPUT), "apply", true);
  f.OnCommand(IDC_AI_INPUT, [this] { OnInput(); });
  f.OnCommand(IDC_AI_ACCOUNT, [this] { OnAccountChanged(); });
  f.OnCommand(IDC_AI_AUTO_LOGIN, [this] { OnAutoLogin(); });
  f.OnCommand(IDC_AI_SAVE_PASSWORD, [this] { OnSavePassword(); });
  if (auto* notice = dynamic_cast<wxTextCtrl*>(f.GetDlgItem(IDC_AI_NOTICE)))
    notice->SetEditable(false);
  // The dialog font is set before the labels below take their bold font, so it does not override
  // them.
  f.SetDialogFont(L"굴림", 9);

  const wxFont bold(wxFontInfo(10).Bold());
  auto label = [&f, &bold](int id, COLORREF text, COLORREF back) {
    if (wxWindow* w = f.GetDlgItem(id)) {
      w->SetForegroundColour(FromRef(text));
      w->SetBackgroundColour(FromRef(back));
      w->SetFont(bold);
    }
  };
  label(IDC_AI_USER, kRed, kBlack);
  label(IDC_AI_RESULT, kRed, kBlack);
  label(IDC_AI_HINT, kWhite, kBlue);
  f.SetDlgItemText(IDC_AI_HINT, std::wstring(L"※계좌 비밀번호(필수), 증권사 : ") + kBroker);
  if (wxWindow* check = f.GetDlgItem(IDC_AI_AUTO_LOGIN)) check->SetForegroundColour(*wxBLUE);
  if (wxWindow* check = f.GetDlgItem(IDC_AI_SAVE_PASSWORD)) check->SetForegroundColour(*wxRED);
  // Auto-login starts from the stored flag, 0 on first creation; the save box starts unticked and
  // disabled until OnAutoLogin enables it.
  f.CheckDlgButton(IDC_AI_AUTO_LOGIN, m_autoLogin != 0);
  f.CheckDlgButton(IDC_AI_SAVE_PASSWORD, false);
  f.EnableDlgItem(IDC_AI_SAVE_PASSWORD, false);
  // No broker here asks for a trade password.
  f.EnableDlgItem(IDC_AI_TRADE_PASSWORD, false);
  f.ShowDlgItem(IDC_AI_TRADE_PASSWORD, false);
  f.ShowDlgItem(IDC_AI_TRADE_LABEL, false);
}

void CMyAccountInfoDlg::ShowResult(const wchar_t* text, COLORREF textColour, COLORREF backColour) {
  m_form->SetDlgItemText(IDC_AI_RESULT, text);
  if (wxWindow* w = m_form->GetDlgItem(IDC_AI_RESULT)) {
    w->SetForegroundColour(FromRef(textColour));
    w->SetBackgroundColour(FromRef(backColour));
    w->Refresh();
  }
}

// substr keeps the whole text when it is shorter than kAccountPasswordRead.
std::wstring CMyAccountInfoDlg::ReadPassword(int id) const {
  return m_form->GetDlgItemText(id).substr(0, kAccountPasswordRead);
}

// Returns true when the password is refused; empty chooses whether the password box is also
// cleared.
bool CMyAccountInfoDlg::RefuseShortPassword(const std::wstring& password, bool empty) {
  if (AccountPasswordLongEnough(password)) return false;
  ShowResult(L"Fail", kWhite, kBlack);
  orv::win::MessageBox(
      "계좌 비밀번호를 4자 이상 입력해 주세요.\n(잔고 조회/매수매도 주문시 필요합니다)", "ERROR",
      MB_OK | MB_ICONERROR);
  if (empty) m_form->SetDlgItemText(IDC_AI_PASSWORD, L"");
  if (wxWindow* edit = m_form->GetDlgItem(IDC_AI_PASSWORD)) edit->SetFocus();
  return true;
}

void CMyAccountInfoDlg::OnInput() {
  const std::wstring password = ReadPassword(IDC_AI_PASSWORD);
  const std::wstring trade = ReadPassword(IDC_AI_TRADE_PASSWORD);
  if (RefuseShortPassword(password, true)) return;
  // The all-accounts path ignores the chosen account and the login flags; its results carry a
  // trailing asterisk.
  if (m_form->IsDlgButtonChecked(IDC_AI_ALL_ACCOUNTS)) {
    if (m_view.SetPasswordForAllAccounts(password, trade, 1) != 0)
      ShowResult(L"OK*", kRed, kBlack);
    else
      ShowResult(L"Fail*", kWhite, kRed);
    return;
  }
  // A nonzero result means the view took the password; m_account is empty when no account is
  // chosen.
  if (m_view.SetAccountPassword(m_account, password, trade, 1, m_autoLogin, m_savePassword) != 0)
    ShowResult(L"OK", kRed, kBlack);
  else
    ShowResult(L"Fail", kWhite, kRed);
}

void CMyAccountInfoDlg::OnAccountChanged() {
  int64_t value = 0;
  // The combo's value is not used; it only tells whether anything is selected, and the stored
  // account is the visible label.
  if (!m_form->GetComboValue(IDC_AI_ACCOUNT, &value)) {
    m_account.clear();
    return;
  }
  m_account = m_form->GetDlgItemText(IDC_AI_ACCOUNT);
}

void CMyAccountInfoDlg::OnAutoLogin() {
  m_autoLogin = m_form->IsDlgButtonChecked(IDC_AI_AUTO_LOGIN) ? 1 : 0;
  m_form->EnableDlgItem(IDC_AI_SAVE_PASSWORD, m_autoLogin != 0);
  // The password is saved only with automatic login: without it the save choice goes too (the
  // kept passwords are forgotten when the dialog hides).
  if (!m_autoLogin) {
    m_savePassword = 0;
    m_form->CheckDlgButton(IDC_AI_SAVE_PASSWORD, false);
  }
  // The view hears both flags on every auto-login toggle.
  m_view.SetAccountLoginFlags(m_autoLogin, m_savePassword);
}

void CMyAccountInfoDlg::OnSavePassword() {
  m_savePassword = m_form->IsDlgButtonChecked(IDC_AI_SAVE_PASSWORD) ? 1 : 0;
  // An untick is not sent here; the view learns of it at close or on the next auto-login toggle.
  if (!m_savePassword) return;
  const int answer = orv::win::MessageBox(
      "인증서 자동로그인 및 비빌번호 저장을 모두 체크하시면,\n앱이 실행시 계좌정보까지 자동으로 "
      "조회되어 편리합니다.\n\n편리하지만, 공용 PC에서는 2개 모두를 체크하지 마시길 "
      "권장합니다\n\n정말로 계좌 비밀번호를 암호화해서, 저장할까요?",
      "QUESTION", MB_YESNO | MB_ICONQUESTION);
  // A save that failed (the view said so) leaves the box unticked: nothing is kept.
  if (answer != IDYES || m_view.OnAccountLoginFlagsSaved(m_autoLogin, m_savePassword) == 0) {
    // The save call runs only after a yes answer; a no, or a zero result from the view, unticks
    // the box.
    m_savePassword = 0;
    m_form->CheckDlgButton(IDC_AI_SAVE_PASSWORD, false);
  }
}

// Flags are read back from the boxes, not from the members, so the view gets what the user last
// saw.
void CMyAccountInfoDlg::OnCloseDialog() {
  if (m_owner && !m_owner->IsEnabled()) m_owner->Enable(true);
  m_visible = false;
  m_autoLogin = m_form->IsDlgButtonChecked(IDC_AI_AUTO_LOGIN) ? 1 : 0;
  m_savePassword = m_form->IsDlgButtonChecked(IDC_AI_SAVE_PASSWORD) ? 1 : 0;
  m_view.OnAccountLoginFlagsSaved(m_autoLogin, m_savePassword);
  m_form->HideDialog();
}

bool CMyAccountInfoDlg::HandleKey(int keyCode, int focusId) {
  // Enter is always consumed, even outside the password boxes, and Escape is consumed without
  // action, so neither goes on to the dialog's default handling.
  if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) {
    if (focusId == IDC_AI_PASSWORD || focusId == IDC_AI_TRADE_PASSWORD) OnInput();
    return true;
  }
  return keyCode == WXK_ESCAPE;
}

void CMyAccountInfoDlg::SetAccountListText(const std::wstring& optionList,
                                           const std::wstring& current) {
  // The list comes again with every account pass: without an account named, the one the user
  // chose stays chosen while it is listed (the password typed next is stored for it).
  const std::wstring wanted = current.empty() ? m_account : current;
  // The same list with the chosen account in it: the combo stays as it is.
  if (optionList == m_accountList && !wanted.empty() && wanted == m_account) return;
  // The list is stored first so an identical call with the same account returns early next time;
  // the account is cleared so a failed fill leaves none chosen.
  m_accountList = optionList;
  m_account.clear();
  // -1 selects nothing; an empty list returns with no account.
  const int count = m_form->FillComboFromOptions(IDC_AI_ACCOUNT, optionList, -1);
  if (count < 1) return;
  // A wanted account that is not listed falls back to the list's first option: for "0:A;1:B" with
  // "C" wanted, value 0 selects A.
  if (wanted.empty() || !m_form->SelectComboByLabel(IDC_AI_ACCOUNT, wanted)) {
    orv::ui::COptionList options;
    if (options.Parse(optionList) && !options.Empty())
      m_form->SelectComboByValue(IDC_AI_ACCOUNT, options.At(0).value);
  }
  // The account is taken from the combo's label text.
  m_account = m_form->GetDlgItemText(IDC_AI_ACCOUNT);
}

void CMyAccountInfoDlg::SetUserCaption(const wchar_t* name) {
  const PanelLabel_s label = AccountUserCaption(m_view.ServerFlags(), name);
  m_form->SetDlgItemText(IDC_AI_USER, label.text);
  if (wxWindow* w = m_form->GetDlgItem(IDC_AI_USER)) {
    w->SetForegroundColour(FromRef(label.textColour));
    w->SetBackgroundColour(FromRef(label.backColour));
    w->Refresh();
  }
}

// The owner is the fallback for ShowDialog and is re-enabled by OnCloseDialog.
void CMyAccountInfoDlg::SetOwnerWnd(wxWindow* owner, bool modal) {
  m_owner = owner;
  m_modal = modal;
}

// The reload and tab arguments are not used.
void CMyAccountInfoDlg::ShowDialog(wxWindow* owner, bool modal, bool, int) {
  m_visible = true;
  // Passwords kept from an earlier run show as saved, with the automatic login they need: a
  // close then keeps them, an untick forgets them.
  if (m_view.AccountPasswordsKept() && !m_savePassword) {
    // Both flags and both boxes go on together, since saving needs automatic login.
    m_autoLogin = m_savePassword = 1;
    m_form->CheckDlgButton(IDC_AI_AUTO_LOGIN, true);
    m_form->CheckDlgButton(IDC_AI_SAVE_PASSWORD, true);
    m_form->EnableDlgItem(IDC_AI_SAVE_PASSWORD, true);
  }
  const std::wstring user = m_view.SignedInUserId();
  // An empty user id passes null to the caption.
  SetUserCaption(user.empty() ? nullptr : user.c_str());
  m_form->ShowDialog(owner ? owner : m_owner, modal);
  // Focus goes to the password box only after the form is shown.
  if (wxWindow* edit = m_form->GetDlgItem(IDC_AI_PASSWORD)) edit->SetFocus();
}

void CMyAccountInfoDlg::HideDialog() {
  m_visible = false;
  m_form->HideDialog();
}

void CMyAccountInfoDlg::CenterWindow() {
  if (wxDialog* dialog = m_form->GetWindow()) dialog->CentreOnParent();
}

void CMyAccountInfoDlg::ShowWindow(bool show) {
  if (!show) {
    HideDialog();
    return;
  }
  if (!m_visible) return;
  // Reached only between ShowDialog and the next hide or close.
  if (wxDialog* dialog = m_form->GetWindow()) dialog->Show(true);
}

// Registers a maker so the trading view gets this class as its account dialog.
void InstallAccountDialogMaker() {
  ChildMakers().accountDialog = [](IOrderViewServices& view) -> std::unique_ptr<CPelomarAccountDialog> {
    return std::make_unique<CMyAccountInfoDlg>(view);
  };
}

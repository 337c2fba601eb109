/*
 * Builds and runs the order dialog: a form of controls at fixed positions on the left and a
 * notebook of web pages on the right, with the order logic held in a COrderEntry that calls back
 * into the dialog through the IOrderDesk methods at the end. CreateFromTemplate must run first.
 * The entry holds the selected stock, while the dialog tracks the code the form last took
 * (m_codeTaken) and the stock the pages show (m_pagesStock). This keeps the code box, the price
 * boxes and the pages consistent while the user types, searches and new prices arrive.
 */
#include "plugin/orders/window/OrderPopupDlg.h"

#include <sqlite3.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/webview.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "platform/support/TextConv.h"
#include "platform/ui/WebPage.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/orders/AnalysisPage.h"
#include "plugin/orders/window/OrderDialogProfile.h"
#include "plugin/orders/window/OrderIcons.h"
#include "plugin/orders/window/OrderViewServices.h"
#include "plugin/view/engine/text/TextFormat.h"

using orv::ui::CtrlKind;

namespace {

// Client size of the dialog in pixels; kHeight also bounds the bottom of the notice box in
// BuildControls.
constexpr int kWidth = 980;
constexpr int kHeight = 640;
constexpr int kFormRight = 330;  // the form's right edge; the tabs start after the name box
// Factor applied to every stored coordinate in ApplyStoredPositions, e.g. a stored left of 10
// becomes 15.
constexpr double kPositionScale = 1.5;
constexpr int kUiPosScene = 3175;
// Profile section that the order-type handler writes its choice under.
const char kProfileSection[] = "Stock-Settings";

// Combo options are value:label pairs separated by semicolons, the same format FillAccounts
// builds; the numbers are the values the combos report back.
constexpr const wchar_t* kMarketOptions = L"1:국내 주식;2:미국(해외) 주식";
constexpr const wchar_t* kAiDataOptions =
    L"1:일봉+기관/외인+공매도;2:일봉+기관/외인;3:일봉+공매도;4:일봉+분봉+기관/외인+공매도";
// With 3 as the only order type offered, the price box stays disabled, because ShowSide and the
// order-type handler enable it only for a type other than 3.
constexpr const wchar_t* kOrderTypeOptions = L"3:시장가";
constexpr const wchar_t* kCreditOptions = L"1:현금;2:신용융자";
constexpr const wchar_t* kCreditOrderOptions = L"3:자기융자매수;7:대주 매도;77:대주 상환";

struct FieldName {
  const wchar_t* id;
  const wchar_t* name;
};
// Copied into m_fieldNames by CreateFromTemplate, keyed by the id string.
constexpr FieldName kFieldNames[] = {
    {L"9201", L"계좌번호"}, {L"9203", L"주문번호"}, {L"9001", L"종목코드"},
    {L"913", L"주문상태"}, {L"302", L"종목명"}, {L"900", L"주문수량"},
    {L"901", L"주문가격"}, {L"902", L"미체결수량"}, {L"903", L"체결누계금액"},
    {L"904", L"원주문번호"}, {L"905", L"주문구분"}, {L"906", L"매매구분"},
    {L"907", L"매도수구분"}, {L"908", L"주문/체결시간"}, {L"909", L"체결번호"},
    {L"910", L"체결가"}, {L"911", L"체결량"}, {L"10", L"현재가"},
    {L"27", L"(최우선)매도호가"}, {L"28", L"(최우선)매수호가"}, {L"914", L"단위체결가"},
    {L"915", L"단위체결량"}, {L"919", L"거부사유"}, {L"920", L"화면번호"},
    {L"917", L"신용구분"}, {L"916", L"대출일"}, {L"930", L"보유수량"},
    {L"931", L"매입단가"}, {L"932", L"총매입가"}, {L"933", L"주문가능수량"},
    {L"945", L"당일순매수수량"}, {L"946", L"매도/매수구분"}, {L"950", L"당일총매도손일"},
    {L"951", L"예수금"}, {L"307", L"기준가"}, {L"8019", L"손익율"},
    {L"957", L"신용금액"}, {L"958", L"신용이자"}, {L"918", L"만기일"},
    {L"990", L"당일실현손익(유가"}, {L"991", L"당일실현손익률(유가"},
    {L"992", L"당일실현손익(신용"}, {L"993", L"당일실현손익률(신용"},
    {L"397", L"파생상품거래단위"}, {L"305", L"상한가"}, {L"306", L"하한가"},
};

// The value is packed with red in the low byte, green next and blue in the third byte, e.g.
// 0x0000FF gives red 255 and 0xFF0000 gives blue 255.
wxColour FromRgb(uint32_t rgb) { return wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

}  // namespace

// m_entry gets this dialog as its IOrderDesk, so the entry's callbacks land in the methods at the
// end of this file.
COrderPopupDlg::COrderPopupDlg(IOrderViewServices& view)
    : CViewOrderDesk(view),
      m_view(view), m_entry(std::make_unique<COrderEntry>(static_cast<IOrderDesk&>(*this))) {}

// The shared alive flag is cleared first, so the bound handlers that test it do nothing from here
// on; then the timer is stopped and the portal page is blanked.
COrderPopupDlg::~COrderPopupDlg() {
  *m_alive = false;
  if (m_timer) m_timer->Stop();
  if (m_portal) m_portal->LoadURL(orv::ui::kBlankPageUrl);
}

wxWindow* COrderPopupDlg::GetWindow() const { return m_form.GetWindow(); }

bool COrderPopupDlg::TimerRunning() const { return m_timer && m_timer->IsRunning(); }

// Order matters: the controls must exist before the tabs are placed and before handlers look them
// up by id, and stored positions are applied before Layout so the stretched parts fit the moved
// controls. Returns false only when the form window cannot be created.
bool COrderPopupDlg::CreateFromTemplate(int, wxWindow* parent) {
  if (!m_form.Create(parent, L"주문하기", kWidth, kHeight)) return false;
  const OrderDialogProfile_s profile =
      ReadOrderDialogProfile(m_view.AgencyIndex(), {m_orderType, m_showAccountInfo, m_accountText});
  m_orderType = profile.orderType;
  m_showAccountInfo = profile.showAccountInfo;
  m_lastAccountText = profile.lastAccount;
  BuildControls();
  for (const FieldName& field : kFieldNames) m_fieldNames[field.id] = field.name;
  BuildTabs();
  BindHandlers();
  m_form.SetDialogFont(L"굴림", 9);
  ApplyStoredPositions(kPositionScale);
  Layout();
  return true;
}

// Creates every form control at fixed template coordinates, then sets their first values, colours,
// the order menu and the button icons.
void COrderPopupDlg::BuildControls() {
  // Each control gets a rectangle given as left, top, right, bottom in form pixels, plus an
  // optional tooltip.
  auto add = [this](int id, CtrlKind kind, const wchar_t* text, int l, int t, int r, int b,
                    const wchar_t* tip = nullptr) {
    m_form.AddControl(id, kind, text, RECT{l, t, r, b});
    if (tip)
      if (wxWindow* w = m_form.GetDlgItem(id)) w->SetToolTip(wxString(tip));
  };
  add(IDC_OP_NATION_STATIC, CtrlKind::Static, L"국가", 8, 12, 50, 30);
  add(IDC_OP_MARKET, CtrlKind::ComboList, L"", 52, 8, 240, 34);
  add(IDC_OP_HELP, CtrlKind::Button, L"도움말", 244, 8, 320, 34, L"화면 배율 등 도움말");
  add(IDC_OP_ACCOUNT_LABEL, CtrlKind::Static, L"계좌", 8, 40, 50, 58);
  add(IDC_OP_ACCOUNT, CtrlKind::ComboEdit, L"", 52, 36, 200, 62);
  add(IDC_OP_ACCOUNT_REFRESH, CtrlKind::Button, L"갱신", 204, 36, 260, 62,
      L"계좌 목록을 새로 고칩니다.\n(다소 시간이 걸릴 수 있습니다)");
  add(IDC_OP_PASSWORD, CtrlKind::Button, L"암호", 264, 36, 320, 62, L"계좌 암호를 입력합니다.");
  add(IDC_OP_CODE_LABEL, CtrlKind::Static, L"코드", 8, 68, 50, 86);
  add(IDC_OP_CODE, CtrlKind::Edit, L"", 52, 64, 150, 90);
  add(IDC_OP_SEARCH, CtrlKind::Button, L"검색", 154, 64, 200, 90, L"종목 현재가를 검색합니다.");
  add(IDC_OP_NAME, CtrlKind::Edit, L"", 204, 64, 320, 90);
  add(IDC_OP_PRICE_LABEL, CtrlKind::Static, L"가격", 8, 96, 50, 114);
  add(IDC_OP_PRICE, CtrlKind::Edit, L"", 52, 92, 200, 118);
  add(IDC_OP_ORDER_TYPE, CtrlKind::ComboList, L"", 204, 92, 320, 118);
  add(IDC_OP_AI_LABEL, CtrlKind::Static, L"A.I", 8, 124, 50, 142);
  add(IDC_OP_AI_DATA, CtrlKind::ComboList, L"", 52, 120, 250, 146);
  add(IDC_OP_AI, CtrlKind::Button, L"AI.분석", 254, 120, 320, 146);
  add(IDC_OP_BUY, CtrlKind::Radio, L"매수:&1", 52, 150, 120, 174);
  add(IDC_OP_SELL, CtrlKind::Radio, L"매도:&2", 122, 150, 190, 174);
  add(IDC_OP_CREDIT, CtrlKind::ComboList, L"", 192, 148, 268, 174);
  add(IDC_OP_CREDIT_LABEL, CtrlKind::Static, L"현금/신용", 270, 152, 320, 172);
  add(IDC_OP_QUANTITY_LABEL, CtrlKind::Static, L"수량", 8, 182, 50, 200);
  add(IDC_OP_QUANTITY, CtrlKind::Edit, L"", 52, 178, 150, 204);
  add(IDC_OP_LOAN_STATIC, CtrlKind::Static, L"대출일", 154, 182, 200, 200);
  add(IDC_OP_LOAN_DATE, CtrlKind::Edit, L"", 204, 178, 320, 204);
  add(IDC_OP_CREDIT_ORDER_KIND, CtrlKind::ComboList, L"", 52, 206, 200, 232);
  add(IDC_OP_TOTAL_BUTTON, CtrlKind::Button, L"총액", 8, 234, 50, 260);
  add(IDC_OP_TOTAL, CtrlKind::Edit, L"", 52, 234, 200, 260);
  add(IDC_OP_PRICE_STATIC, CtrlKind::Static, L"가격", 204, 238, 232, 256);
  add(IDC_OP_PRICE2, CtrlKind::Edit, L"", 234, 234, 320, 260);
  add(IDC_OP_AMOUNT_LABEL, CtrlKind::Static, L"매수한도", 8, 266, 62, 284);
  add(IDC_OP_AMOUNT_PRESET, CtrlKind::ComboList, L"", 64, 262, 200, 288);
  add(IDC_OP_ORDER, CtrlKind::Button, L"매수 (&Buy)", 8, 296, 200, 336, L"주식을 주문 합니다.");
  add(IDC_OP_CANCEL, CtrlKind::Button, L"주문 중지", 204, 296, 320, 336, L"주문을 취소합니다.");
  add(IDC_OP_SPLIT_LABEL, CtrlKind::Static, L"분할매매", 8, 346, 62, 364);
  add(IDC_OP_STATUS, CtrlKind::Static, L"주문상태표시", 64, 342, 320, 366);
  // The gauge is created directly, not through the form, with range 1; ApplyStoredPositions
  // therefore falls back to m_progress when the form does not know its id.
  m_progress = new wxGauge(m_form.GetWindow(), IDC_OP_PROGRESS, 1, wxPoint(8, 370),
                           wxSize(312, 16));
  add(IDC_OP_SPLIT_HINT, CtrlKind::Static, L"분할 매수 권장(취소 가능)", 8, 390, 320, 408);
  add(IDC_OP_MESSAGE, CtrlKind::EditMulti, L"", 8, 412, 320, 450);
  // The notice box starts 8 pixels above the form's bottom; Layout later stretches it to the real
  // client height.
  add(IDC_OP_NOTICE, CtrlKind::EditMulti, kOrderNoticeText, 8, 454, 320, kHeight - 8);
  // Spare boxes of the template that this dialog does not fill.
  for (int id : {2127, 2132, 2129}) {
    add(id, CtrlKind::Edit, L"", 0, 0, 10, 10);
    m_form.ShowDlgItem(id, false);
  }
  add(2119, CtrlKind::ComboList, L"", 0, 0, 10, 10);
  m_form.ShowDlgItem(2119, false);

  // The form's first state.
  m_form.FillComboFromOptions(IDC_OP_AI_DATA, kAiDataOptions, m_aiChoice);
  m_form.FillComboFromOptions(IDC_OP_MARKET, kMarketOptions, m_entry->MarketKind());
  m_form.SetDlgItemText(IDC_OP_QUANTITY, L"1");
  m_form.FillComboFromOptions(IDC_OP_AMOUNT_PRESET, kAmountPresetOptions, m_amountChoice);
  m_form.FillComboFromOptions(IDC_OP_ORDER_TYPE, kOrderTypeOptions, 3);
  // Reset after filling the combo so the member matches what the combo shows.
  m_orderType = 3;
  m_form.FillComboFromOptions(IDC_OP_CREDIT_ORDER_KIND, kCreditOrderOptions, 3);
  m_form.FillComboFromOptions(IDC_OP_CREDIT, kCreditOptions, 1);
  m_form.EnableDlgItem(IDC_OP_CREDIT_ORDER_KIND, false);
  m_form.EnableDlgItem(IDC_OP_LOAN_DATE, true);
  if (wxWindow* status = m_form.GetDlgItem(IDC_OP_STATUS)) {
    status->SetForegroundColour(*wxWHITE);
    status->SetBackgroundColour(FromRgb(kStatusBlue));
  }
  if (wxWindow* label = m_form.GetDlgItem(IDC_OP_CREDIT_LABEL))
    label->SetForegroundColour(*wxWHITE);
  // Sets the cash label and the buy side so the button caption, the icon and the radio checks
  // agree with the combos' first values.
  ShowCreditKind(1);
  ShowSide(1);
  // Colours of the amounts: totals and sells red, quantities and buys blue.
  for (int id : {IDC_OP_TOTAL_BUTTON, IDC_OP_TOTAL, IDC_OP_PRICE_STATIC, IDC_OP_SELL})
    if (wxWindow* w = m_form.GetDlgItem(id)) w->SetForegroundColour(wxColour(255, 0, 0));
  for (int id : {IDC_OP_QUANTITY, IDC_OP_QUANTITY_LABEL, IDC_OP_BUY})
    if (wxWindow* w = m_form.GetDlgItem(id)) w->SetForegroundColour(wxColour(0, 0, 255));

  // The order menu (submenu 0 neutral, 1 buy, 2 sell).
  m_orderMenu = MakeOrderMenu();
  // The icon buttons show their icons beside their captions.
  for (const auto& [id, icon] : {std::pair<int, const char*>{IDC_OP_AI, "ai-analysis"},
                                 {IDC_OP_CANCEL, "cancel"},
                                 {IDC_OP_HELP, "help"},
                                 {IDC_OP_ACCOUNT_REFRESH, "refresh"},
                                 {IDC_OP_PASSWORD, "password"},
                                 {IDC_OP_SEARCH, "search"}})
    SetButtonIcon(m_form.GetDlgItem(id), icon, true);
}

void COrderPopupDlg::BuildTabs() {
  wxDialog* dialog = m_form.GetWindow();
  // The starting rectangle is provisional: Layout moves the notebook to the name box's right edge
  // and stretches it over the rest of the client area.
  m_tabs = new wxNotebook(dialog, IDC_OP_TABS, wxPoint(kFormRight, 0), wxSize(208, 154),
                          wxCLIP_CHILDREN);
  // Without web view support the notebook stays empty and the three page pointers are not set;
  // ShowPage, ShowAnalysisPage and the destructor test them before use.
  if (!orv::ui::CWebPage::Available()) return;
  auto make = [this](int id, const wchar_t* title) {
    auto* view = new orv::ui::CWebPage(m_tabs, id);
    m_tabs->AddPage(view, wxString(title));
    return view;
  };
  m_portal = make(IDC_OP_PORTAL, L"인터넷 포털 정보");
  m_aiPage = make(IDC_OP_AI_PAGE, L"생성형 AI 분석(특허 출원)");
  m_comments = make(IDC_OP_COMMENTS, L"전문가/커뮤니티 의견");
  // Each tab carries its picture.
  wxWithImages::Images images;
  // The image list follows the page order, so with SetPageImage(page, page) page n shows image n;
  // both lists must change together.
  for (const char* name : {"tab-portal", "ai-analysis", "tab-comments"})
    images.push_back(OrderIcon(name));
  m_tabs->SetImages(images);
  for (size_t page = 0; page < m_tabs->GetPageCount(); ++page)
    m_tabs->SetPageImage(page, static_cast<int>(page));
}

void COrderPopupDlg::BindHandlers() {
  wxDialog* dialog = m_form.GetWindow();
  m_form.OnCommand(IDC_OP_ORDER, [this] { OnOrderButton(); });
  m_form.OnCommand(IDC_OP_CANCEL, [this] { m_entry->OnCancel(); });
  // Both radios share one handler that reads only the sell radio, so either click sets the side to
  // 2 for sell and 1 otherwise.
  auto side = [this] { ShowSide(m_form.IsDlgButtonChecked(IDC_OP_SELL) ? 2 : 1); };
  m_form.OnCommand(IDC_OP_BUY, side);
  m_form.OnCommand(IDC_OP_SELL, side);
  m_form.OnCommand(IDC_OP_ACCOUNT, [this] {
    // The user's own choice ends the wait for a holding's account.
    m_unofferedAccount.clear();
    OnAccountChanged();
  });
  m_form.OnCommand(IDC_OP_ACCOUNT_REFRESH, [this] { OnAccountChanged(); });
  // Only a readable combo value changes the entry's credit kind and the label; otherwise nothing
  // happens.
  m_form.OnCommand(IDC_OP_CREDIT, [this] {
    int64_t value = 0;
    if (m_form.GetComboValue(IDC_OP_CREDIT, &value)) {
      m_entry->SetCreditKind(static_cast<int>(value));
      ShowCreditKind(static_cast<int>(value));
    }
  });
  m_form.OnCommand(IDC_OP_ORDER_TYPE, [this] {
    // The previous type is kept when the combo has no value. The choice is then stored in the
    // profile, and the price box is usable only for types other than 3.
    m_orderType = ComboValueOr(m_form, IDC_OP_ORDER_TYPE, m_orderType);
    orv::win::WriteProfileInt(kProfileSection, "LastTradeTypeCodes", m_orderType);
    m_form.EnableDlgItem(IDC_OP_PRICE, m_orderType != 3);
  });
  m_form.OnCommand(IDC_OP_AMOUNT_PRESET, [this] {
    // A preset of 0 or one that cannot be read leaves the total box as it is.
    const int value = ComboValueOr(m_form, IDC_OP_AMOUNT_PRESET, 0);
    if (value > 0) m_form.SetDlgItemText(IDC_OP_TOTAL, COrderEntry::FormatAmount(value));
  });
  // Choosing a market does nothing at once; searches and orders read the market from the combo
  // when they run.
  m_form.OnCommand(IDC_OP_MARKET, [] {});
  m_form.OnCommand(IDC_OP_AI_DATA, [this] { m_aiChoice = ComboValueOr(m_form, IDC_OP_AI_DATA, m_aiChoice); });
  m_form.OnCommand(IDC_OP_TOTAL_BUTTON, [this] { OnTotal(); });
  m_form.OnCommand(IDC_OP_SEARCH, [this] { OnSearch(); });
  // Both the search button and a command from the code box run a search.
  m_form.OnCommand(IDC_OP_CODE, [this] { OnSearch(); });
  // Typing in the code box clears the price, second price, name and total boxes through the shared
  // helper.
  ClearPriceWhileCodeIsTyped(m_form, *m_entry, m_alive, IDC_OP_CODE,
                             {IDC_OP_PRICE, IDC_OP_PRICE2, IDC_OP_NAME, IDC_OP_TOTAL});
  // Like the price and name boxes, the pages leave the former stock at the first key typed.
  if (wxWindow* code = m_form.GetDlgItem(IDC_OP_CODE))
    code->Bind(wxEVT_TEXT, [this, alive = m_alive](wxCommandEvent& event) {
      // Skip passes the event on, so other handlers bound to the box still receive it.
      event.Skip();
      if (*alive) FollowNamedStock();
    });
  m_form.OnCommand(IDC_OP_AI, [this] { OnAiRequest(); });
  m_form.OnCommand(IDC_OP_HELP, [this] { m_view.OpenOrderHelpPage(); });
  m_form.OnCommand(IDC_OP_PASSWORD, [this] { m_view.ResetOrderPopupFlag(); });
  // Keys are caught before the focused control sees them; once the dialog is gone they pass on
  // untouched.
  dialog->Bind(wxEVT_CHAR_HOOK, [this, alive = m_alive](wxKeyEvent& event) {
    if (*alive)
      OnKey(event);
    else
      event.Skip();
  });
  dialog->Bind(wxEVT_SIZE, [this, alive = m_alive](wxSizeEvent& event) {
    // Skip keeps the default size handling; Layout then refits the tabs, the message box and the
    // notice box.
    event.Skip();
    if (*alive) Layout();
  });
  // The order commands, from the order menu or sent to the dialog, and the form's timer.
  m_timer = BindOrderCommandsAndTimer(
      dialog, m_alive, [this](int command) { RunOrderCommand(command); }, *m_entry);
}

// Any side other than 2 counts as 1 (buy). The order button's caption and 20-pixel icon, the radio
// checks and the price box's state are all refreshed from m_side and m_orderType.
void COrderPopupDlg::ShowSide(int side) {
  m_side = side == 2 ? 2 : 1;
  m_form.SetDlgItemText(IDC_OP_ORDER, m_side == 2 ? L"매도 (&Sell)" : L"매수 (&Buy)");
  SetButtonIcon(m_form.GetDlgItem(IDC_OP_ORDER), m_side == 2 ? "sell" : "buy", true, 20);
  m_form.CheckDlgButton(IDC_OP_BUY, m_side == 1);
  m_form.CheckDlgButton(IDC_OP_SELL, m_side == 2);
  m_form.EnableDlgItem(IDC_OP_PRICE, m_orderType != 3);
}

// Kind 1 shows the cash caption on blue; any other kind shows the credit caption on red. Refresh
// repaints the new background at once.
void COrderPopupDlg::ShowCreditKind(int kind) {
  m_form.SetDlgItemText(IDC_OP_CREDIT_LABEL, kind == 1 ? L"현금" : L"신용융자");
  if (wxWindow* label = m_form.GetDlgItem(IDC_OP_CREDIT_LABEL)) {
    label->SetBackgroundColour(kind == 1 ? wxColour(41, 128, 185) : wxColour(192, 57, 43));
    label->Refresh();
  }
}

void COrderPopupDlg::OnOrderButton() {
  // The side is re-read from the radios before the menu opens, so the menu matches the checked
  // side; a result of zero runs nothing.
  ShowSide(m_form.IsDlgButtonChecked(IDC_OP_SELL) ? 2 : 1);
  const int chosen = PickOrderCommand(m_form.GetWindow(), *m_orderMenu, m_side);
  if (chosen) RunOrderCommand(chosen);
}

// Gathers the form's boxes into an OrderForm_s and passes it, with the entry's credit kind, to the
// free function of the same name; the market defaults to 1 when its combo has no value.
void COrderPopupDlg::RunOrderCommand(int command) {
  OrderForm_s form;
  form.market = ComboValueOr(m_form, IDC_OP_MARKET, 1);
  form.account = m_form.GetDlgItemText(IDC_OP_ACCOUNT);
  form.code = m_form.GetDlgItemText(IDC_OP_CODE);
  // The order takes the code box: from the next tick on it shows the ordered stock's code.
  m_codeTaken = form.code;
  form.price = m_form.GetDlgItemText(IDC_OP_PRICE);
  form.quantity = m_form.GetDlgItemText(IDC_OP_QUANTITY);
  form.sell = m_form.IsDlgButtonChecked(IDC_OP_SELL);
  form.orderType = m_orderType;
  // A credit order names the loan date the form shows.
  const bool creditCommand = IsCreditOrderCommand(command);
  // If the loan date cannot be taken from the form, the order stops here before anything is sent.
  if ((creditCommand || m_entry->CreditKind() == 2) &&
      !TakeLoanDate(m_form, IDC_OP_LOAN_DATE, *m_entry, *this, form.sell))
    return;
  ::RunOrderCommand(*m_entry, form, m_entry->CreditKind(), command);
  // The stock named by the order stays the form's stock.
  if (m_entry->SelectedStock().found) m_form.SetDlgItemText(IDC_OP_NAME, m_entry->SelectedStock().name);
}

// m_codeTaken records the box text as typed, before trimming, so ShowCodeAndPrice treats the box
// as taken and may replace it with the found code.
void COrderPopupDlg::OnSearch() {
  const int market = ComboValueOr(m_form, IDC_OP_MARKET, 1);
  std::wstring text = m_form.GetDlgItemText(IDC_OP_CODE);
  m_codeTaken = text;
  while (!text.empty() && iswspace(text.back())) text.pop_back();
  while (!text.empty() && iswspace(text.front())) text.erase(text.begin());
  const OrderStock_s stock = FindStock(market, text);
  // An unknown code clears the selection, the price boxes and the pages, but the typed code stays
  // in its box.
  if (!stock.found) {
    m_entry->ClearSelectedStock();
    ::ClearPriceOfAnotherStock(m_form, m_entry->SelectedStock(), IDC_OP_CODE,
                               {IDC_OP_PRICE, IDC_OP_PRICE2, IDC_OP_NAME, IDC_OP_TOTAL});
    ShowStockPages(nullptr, false);
    return;
  }
  // The stock is selected before OnTotal runs, because OnTotal returns early without a selected
  // stock and reads the price by that stock's market.
  m_entry->SetSelectedStock(stock);
  ShowStockPages(&stock, false);
  ShowCode(stock.code);
  m_form.SetDlgItemText(IDC_OP_NAME, stock.name);
  const std::wstring price = COrderEntry::FormatPrice(stock.price, stock.market);
  m_form.SetDlgItemText(IDC_OP_PRICE, price);
  m_form.SetDlgItemText(IDC_OP_PRICE2, price);
  OnTotal();
  // The view's current stock follows only when the found stock has a code.
  if (!stock.code.empty()) m_view.SetCurStock(stock.market, stock.code);
}

// The total is the leading number of the quantity box times the price read for the stock's market,
// e.g. 10 at 1500 gives 15000 before FormatAmount. The box is written only when the text differs,
// so repeated calls leave an unchanged box alone.
void COrderPopupDlg::OnTotal() {
  const long long quantity = COrderEntry::LeadingNumber(m_form.GetDlgItemText(IDC_OP_QUANTITY));
  if (!m_entry->SelectedStock().found) return;
  const double price = COrderEntry::PriceNumber(m_form.GetDlgItemText(IDC_OP_PRICE),
                                                m_entry->SelectedStock().market);
  const std::wstring total = COrderEntry::FormatAmount(static_cast<double>(quantity) * price);
  if (m_form.GetDlgItemText(IDC_OP_TOTAL) != total) m_form.SetDlgItemText(IDC_OP_TOTAL, total);
}

void COrderPopupDlg::OnAiRequest() {
  RequestStockAnalysis(m_view, *this, m_entry->SelectedStock());
}

// Only remembers the account text; FillAccounts uses it as the choice to keep when the list is
// refilled.
void COrderPopupDlg::OnAccountChanged() {
  m_accountText = m_form.GetDlgItemText(IDC_OP_ACCOUNT);
}

// Enter in the code box runs a search and is consumed. Every other key goes to the shared key
// handler with the form's ids and the current side, and is passed on with Skip only if that
// handler does not take it.
void COrderPopupDlg::OnKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  wxWindow* focus = wxWindow::FindFocus();
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && focus &&
      focus == m_form.GetDlgItem(IDC_OP_CODE)) {
    OnSearch();
    return;
  }
  const OrderFormKeys_s keys{IDC_OP_CODE,  IDC_OP_QUANTITY, IDC_OP_PRICE2,
                             IDC_OP_TOTAL, IDC_OP_ORDER,    m_side,
                             [this](int side) { ShowSide(side); }};
  if (!HandleOrderFormKey(m_view, *m_entry, m_form, keys, key, event.ControlDown(),
                          event.AltDown()))
    event.Skip();
}

// Reads this scene's rows from the options database. ctrl_pos holds up to four comma-separated
// integers taken as left, top, width and height, each multiplied by scale; e.g. "10,20,100,30" at
// 1.5 puts the control at 15,30 with size 150 by 45. Missing numbers stay 0. Rows with an id below
// 1, no text, or a width or height of 0 or less are skipped.
void COrderPopupDlg::ApplyStoredPositions(double scale) {
  sqlite3* db = m_view.OrderOptionsDb();
  if (!db) return;
  sqlite3_stmt* st = nullptr;
  const std::string sql = StrPrintf(
      "select ctrl_id,ctrl_pos from APP_UI_POS where app_idx=%d and site_idx=%d and "
      "scene_idx=%d",
      1, 1, kUiPosScene);
  // sqlite3_finalize accepts the null statement that a failed prepare leaves behind.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int id = sqlite3_column_int(st, 0);
    const unsigned char* text = sqlite3_column_text(st, 1);
    if (id < 1 || !text) continue;
    int v[4] = {0, 0, 0, 0};
    const char* p = reinterpret_cast<const char*>(text);
    for (int i = 0; i < 4 && *p; ++i) {
      // strtol moves p past the digits; the loop then skips to just after the next comma, so any
      // other text before the comma is ignored.
      v[i] = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
      while (*p && *p != ',') ++p;
      if (*p == ',') ++p;
    }
    wxWindow* control = m_form.GetDlgItem(id);
    if (!control && m_progress && id == IDC_OP_PROGRESS) control = m_progress;
    if (!control || v[2] <= 0 || v[3] <= 0) continue;
    const int left = static_cast<int>(v[0] * scale);
    const int top = static_cast<int>(v[1] * scale);
    control->SetSize(left, top, static_cast<int>(v[2] * scale), static_cast<int>(v[3] * scale));
    control->Refresh();
  }
  sqlite3_finalize(st);
}

// Runs after the first build and on every resize. The tabs start 2 pixels right of the name box
// and fill the rest of the client area. The message box stretches to 4 pixels left of the tabs, or
// to the client width without tabs, and the notice box grows down to 4 pixels above the bottom;
// each size is at least 10. The update locker holds off repainting until all three have moved.
void COrderPopupDlg::Layout() {
  wxDialog* dialog = m_form.GetWindow();
  if (!dialog) return;
  wxWindowUpdateLocker lock(dialog);
  const wxSize client = dialog->GetClientSize();
  if (wxWindow* name = m_form.GetDlgItem(IDC_OP_NAME); name && m_tabs) {
    const int left = name->GetRect().GetRight() + 2;
    m_tabs->SetSize(left, 0, std::max(10, client.x - left), client.y);
  }
  if (wxWindow* message = m_form.GetDlgItem(IDC_OP_MESSAGE)) {
    const wxRect r = message->GetRect();
    message->SetSize(r.x, r.y, std::max(10, (m_tabs ? m_tabs->GetRect().x - 4 : client.x) - r.x),
                     r.height);
  }
  if (wxWindow* notice = m_form.GetDlgItem(IDC_OP_NOTICE)) {
    const wxRect r = notice->GetRect();
    notice->SetSize(r.x, r.y, r.width, std::max(10, client.y - r.y - 4));
  }
}

void COrderPopupDlg::ShowPage(orv::ui::CWebPage* view, const std::wstring& url) {
  // An empty url loads the blank page, which is how pages are cleared.
  if (view) view->LoadURL(url.empty() ? wxString(orv::ui::kBlankPageUrl) : wxString(url));
}

// Pages are keyed by "market:code", e.g. market 1 and code "A1" give "1:A1", with an empty key for
// no stock. An unchanged key does nothing unless withComments is set. With load false, or with no
// stock, no url is fetched, so the portal goes blank while the key still records the stock.
void COrderPopupDlg::ShowStockPages(const OrderStock_s* stock, bool withComments, bool load) {
  const std::wstring key = stock ? std::to_wstring(stock->market) + L":" + stock->code : L"";
  if (key == m_pagesStock && !withComments) return;
  m_pagesStock = key;
  std::wstring portal, comments;
  if (stock && load) m_view.StockPageUrls(stock->market, stock->code, &portal, &comments);
  // withComments reloads the portal even when its url is unchanged.
  if (portal != m_portalUrl || withComments) {
    m_portalUrl = portal;
    ShowPage(m_portal, m_portalUrl);
  }
  // The comment page is the user's, not the stock's: it is loaded when asked for, and kept.
  if (withComments && !comments.empty()) {
    m_commentUrl = comments;
    ShowPage(m_comments, m_commentUrl);
  }
}

// The pages show the selected stock only while the code box holds exactly its code; any other text
// blanks them through the empty key.
void COrderPopupDlg::FollowNamedStock() {
  const OrderStock_s& selected = m_entry->SelectedStock();
  const bool named = selected.found && m_form.GetDlgItemText(IDC_OP_CODE) == selected.code;
  ShowStockPages(named ? &selected : nullptr, false);
}

// Rebuilds the account combo from the view's labels as options numbered from 1. The chosen label
// is the one equal to keep if there is one, else one equal to the last account, else the first.
// E.g. with labels A, B, C and last account B, keep "C" chooses C, and a keep matching no label
// chooses B.
void COrderPopupDlg::FillAccounts(const std::wstring& select) {
  const std::vector<std::wstring> labels = m_view.AccountLabels();
  auto* combo = dynamic_cast<wxComboBox*>(m_form.GetDlgItem(IDC_OP_ACCOUNT));
  if (!combo) return;
  std::wstring options;
  for (size_t i = 0; i < labels.size(); ++i)
    options += std::to_wstring(i + 1) + L":" + labels[i] + L";";
  // An empty select keeps the account that is shown now.
  const std::wstring keep = select.empty() ? m_accountText : select;
  m_form.FillComboFromOptions(IDC_OP_ACCOUNT, options, 0);
  if (labels.empty()) {
    m_accountText.clear();
    combo->SetValue(wxString());
    return;
  }
  std::wstring chosen = labels.front();
  for (const std::wstring& label : labels)
    if (label == keep || label == m_lastAccountText) chosen = label;
  for (const std::wstring& label : labels)
    if (label == keep) chosen = label;
  // A pending account from SetOrderForm overrides this choice. If the list lacks it, the box is
  // left empty and the pending name is kept so a later refill can still choose it; if the list has
  // it, it is chosen and the wait ends.
  if (!m_unofferedAccount.empty()) {
    if (std::find(labels.begin(), labels.end(), m_unofferedAccount) == labels.end()) {
      combo->SetSelection(wxNOT_FOUND);
      combo->ChangeValue(wxString());
      return;
    }
    chosen = m_unofferedAccount;
    m_unofferedAccount.clear();
  }
  m_form.SelectComboByLabel(IDC_OP_ACCOUNT, chosen);
  combo->SetValue(wxString(chosen));
  m_accountText = chosen;
}

// ---------------------------------------------------------------------------------------
// The view's calls

void COrderPopupDlg::ShowDialog(wxWindow* owner, bool, bool, int) {
  // The account list is filled lazily, on a show while the account box is empty.
  if (m_form.GetDlgItemText(IDC_OP_ACCOUNT).empty()) FillAccounts(L"");
  m_form.ShowDialog(owner, false);
}

void COrderPopupDlg::HideDialog() { m_form.HideDialog(); }

void COrderPopupDlg::CenterWindow() {
  if (wxDialog* dialog = m_form.GetWindow()) dialog->CentreOnParent();
}

// Hiding just hides the form. Showing either shows it without an owner, filling the accounts first
// if the box is empty, or raises it when it is already visible.
void COrderPopupDlg::ShowWindow(bool show) {
  if (!show) {
    m_form.HideDialog();
    return;
  }
  if (!m_form.IsDialogShown()) {
    if (m_form.GetDlgItemText(IDC_OP_ACCOUNT).empty()) FillAccounts(L"");
    m_form.ShowDialog(nullptr, false);
  } else if (wxDialog* dialog = m_form.GetWindow()) {
    dialog->Raise();
  }
}

void COrderPopupDlg::SetSplitOrderBaseMoney(int amountManWon) { m_entry->SetSplitBase(amountManWon); }

void COrderPopupDlg::SetAccountList(const wchar_t*, const wchar_t*, uint32_t, login_info_s*) {
  // The arguments are not read; the list is rebuilt from the view, keeping the last account when
  // it is offered.
  FillAccounts(m_lastAccountText);
}

void COrderPopupDlg::SetAccountGroups(int) {
  // Clearing the shown text first makes FillAccounts fall back to the last account or the first
  // label, and that result becomes the new last account.
  m_accountText.clear();
  FillAccounts(L"");
  m_lastAccountText = m_accountText;
}

void COrderPopupDlg::SetOrderForm(int market, const std::wstring& account,
                                  const std::wstring& code, int side, double quantity, int credit,
                                  int loanDate, int showPages) {
  // Fills the whole form from the caller's values. The credit kind and loan date go to the entry
  // first, and the loan date is shown as eight zero-padded digits, e.g. 123 becomes "00000123".
  // Then come the account, market, stock, prices, quantity, side and total.
  m_entry->SetCreditKind(credit);
  m_entry->SetLoanDate(loanDate);
  m_form.SetDlgItemText(IDC_OP_LOAN_DATE, Utf8ToWide(StrPrintf("%08d", loanDate)));
  // The account list follows the view's accounts (they come with the login). A holding's
  // account the list does not offer leaves the box empty: the order is refused until the user
  // chooses an account, and the holding's loan and quantity never go out from another one.
  m_unofferedAccount = account;
  FillAccounts(account);
  m_form.SelectComboByValue(IDC_OP_MARKET, market);
  m_form.SelectComboByValue(IDC_OP_CREDIT, credit);
  ShowCreditKind(credit);
  // An empty or unknown code clears the selection, and the price shown is 0 formatted for the
  // given market.
  const OrderStock_s stock = code.empty() ? OrderStock_s() : FindStock(market, code);
  if (stock.found)
    m_entry->SetSelectedStock(stock);
  else
    m_entry->ClearSelectedStock();
  const std::wstring price =
      COrderEntry::FormatPrice(stock.found ? stock.price : 0, stock.found ? stock.market : market);
  ShowCode(stock.found ? stock.code : L"");
  m_form.SetDlgItemText(IDC_OP_NAME, stock.found ? stock.name : L"");
  m_form.SetDlgItemText(IDC_OP_PRICE, price);
  m_form.SetDlgItemText(IDC_OP_PRICE2, price);
  // %.0f rounds the quantity to a whole number, e.g. 2.6 shows as 3.
  m_form.SetDlgItemText(IDC_OP_QUANTITY, Utf8ToWide(StrPrintf("%.0f", quantity)));
  ShowSide(side);
  // The total uses the unrounded quantity times the stock's price, or 0 without a stock.
  m_form.SetDlgItemText(IDC_OP_TOTAL,
                        COrderEntry::FormatAmount((stock.found ? stock.price : 0) * quantity));
  // The pages follow the named stock; a caller that asks for no pages gets none shown, not the
  // former stock's.
  ShowStockPages(stock.found ? &stock : nullptr, true, showPages != 0);
}

void COrderPopupDlg::ShowAnalysisPage(int kind, const std::wstring& code, const std::wstring& name,
                                      const std::wstring& analysis, const std::string& priceCsv,
                                      const std::string& investorCsv,
                                      const std::string& shortCsv) {
  // The page is built as UTF-8 HTML; afterwards the second tab, which is the AI page when the
  // pages exist, is selected.
  if (m_aiPage)
    m_aiPage->SetPage(wxString::FromUTF8(BuildAnalysisPage(kind, code, name, analysis, priceCsv,
                                                           investorCsv, shortCsv)),
                      wxString());
  if (m_tabs && m_tabs->GetPageCount() > 1) m_tabs->SetSelection(1);
}

// ---------------------------------------------------------------------------------------
// IOrderDesk: the trading view's services and the form

void COrderPopupDlg::ShowResultLine(const std::wstring& line) {
  m_form.SetDlgItemText(IDC_OP_MESSAGE, line);
}

// Only the account, code, price and quantity have boxes to focus; any other field is ignored.
void COrderPopupDlg::Focus(OrderField field) {
  int id = 0;
  switch (field) {
    case OrderField::kAccount:
      id = IDC_OP_ACCOUNT;
      break;
    case OrderField::kCode:
      id = IDC_OP_CODE;
      break;
    case OrderField::kPrice:
      id = IDC_OP_PRICE;
      break;
    case OrderField::kQuantity:
      id = IDC_OP_QUANTITY;
      break;
    default:
      return;
  }
  if (wxWindow* w = m_form.GetDlgItem(id)) w->SetFocus();
}

// Marks the written code as taken, so ShowCodeAndPrice may keep replacing it until the user types
// something else.
void COrderPopupDlg::ShowCode(const std::wstring& code) {
  m_form.SetDlgItemText(IDC_OP_CODE, code);
  m_codeTaken = code;
}

void COrderPopupDlg::ShowCodeAndPrice(const std::wstring& code, double price) {
  // The box follows the selected stock (a stock ordered or searched by name then shows its
  // code), but never over a code the user has typed and the form has not taken yet.
  const std::wstring shown = m_form.GetDlgItemText(IDC_OP_CODE);
  if (shown != code && shown == m_codeTaken) ShowCode(code);
  FollowNamedStock();
  // If the box still differs, e.g. the user has typed a new code, the old stock's price and name
  // are cleared instead of updated.
  if (m_form.GetDlgItemText(IDC_OP_CODE) != code) {
    ::ClearPriceOfAnotherStock(m_form, m_entry->SelectedStock(), IDC_OP_CODE,
                               {IDC_OP_PRICE, IDC_OP_PRICE2, IDC_OP_NAME, IDC_OP_TOTAL});
    return;
  }
  // Back beside its own code, the stock's name shows again.
  const std::wstring& name = m_entry->SelectedStock().name;
  // The name and price are written only on change, so repeated price updates leave unchanged text
  // alone.
  if (m_form.GetDlgItemText(IDC_OP_NAME) != name) m_form.SetDlgItemText(IDC_OP_NAME, name);
  const std::wstring text = COrderEntry::FormatPrice(price, m_entry->SelectedStock().market);
  if (m_form.GetDlgItemText(IDC_OP_PRICE) != text) m_form.SetDlgItemText(IDC_OP_PRICE, text);
}

// Colours arrive packed in FromRgb's layout, with red in the low byte.
void COrderPopupDlg::ShowStatus(const std::wstring& text, uint32_t textColour,
                                uint32_t backColour) {
  m_form.SetDlgItemText(IDC_OP_STATUS, text);
  if (wxWindow* status = m_form.GetDlgItem(IDC_OP_STATUS)) {
    status->SetForegroundColour(FromRgb(textColour));
    status->SetBackgroundColour(FromRgb(backColour));
    status->Refresh();
  }
}

// A range below 1 becomes 1, and the position is clamped into it; e.g. position 7 with range 5
// shows 5 of 5, and range 0 with position 0 shows an empty gauge of range 1.
void COrderPopupDlg::ShowProgress(int position, int range) {
  if (!m_progress) return;
  m_progress->SetRange(std::max(1, range));
  m_progress->SetValue(std::clamp(position, 0, std::max(1, range)));
}

void COrderPopupDlg::EnableOrderButton(bool enable) { m_form.EnableDlgItem(IDC_OP_ORDER, enable); }

void InstallOrderPopupMaker() {
  // Stores in ChildMakers().orderPopup a maker that builds this dialog for a given view.
  ChildMakers().orderPopup = [](IOrderViewServices& view) -> std::unique_ptr<CPelomarOrderWindow> {
    return std::make_unique<COrderPopupDlg>(view);
  };
}

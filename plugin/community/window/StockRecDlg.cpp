/*
 * Builds and runs the stock-recommendation page that the cafe dialog hosts: a fixed grid of
 * controls whose rates, free flag and settings persist under "Settings" between runs. Every edit
 * to the stock, price, rates, kind or comment goes through ComposeMessages, which reads the page,
 * calls the free ::ComposeMessages and writes the derived prices, preview and clipboard text back.
 * Sending posts the recommendation on a worker behind a progress box; when the server accepts it
 * and returns numbers, a background SMS job starts, and its reports move the gauge. Profit checks
 * and cafe joins take the same worker-with-progress path. Handlers and timer callbacks test the
 * shared m_alive flag, which the destructor clears first.
 */
#include "plugin/community/window/StockRecDlg.h"

#include <wx/clipbrd.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cwctype>

#include "platform/support/TextConv.h"
#include "platform/ui/BackgroundJob.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/cafe/CafeViewServices.h"
#include "plugin/community/web/RequestHandle.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebText.h"
#include "plugin/community/window/CafeDlg.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

using orv::ui::CtrlKind;

namespace {

// The size the page is created at; the controls in BuildControls reach at most x = 746.
constexpr int kPageWidth = 750;
constexpr int kPageHeight = 180;
const char kSettings[] = "Settings";
// Written into the comment field when the page is created.
constexpr const wchar_t* kNewRecommendation = L"신규 추천";
constexpr int IDC_INFO_SMS = 3431;
constexpr int IDC_INFO_PORTAL = 3432;
// Each label made by BuildControls' text helper takes the next id from here.
constexpr int kFirstLabelId = 24001;

// The seven saved values.
const char kKeyFree[] = "STOCK_REC-m_bRecFree";
const char kKeyLossCut[] = "STOCK_REC-m_nLosscutRate";
const char kKeyInvestRate[] = "STOCK_REC-m_nInvestRate";
const char kKeyInvestDays[] = "STOCK_REC-m_nInvestDays";
const char kKeyPlus[] = "STOCK_REC-m_nPlusRate";
const char kKeyPlus2[] = "STOCK_REC-m_nPlusRate2";
const char kKeySellRate[] = "STOCK_REC-m_nSellRate";

// Turns x, y, width, height into a RECT with right and bottom past the edge: Rect(32, 2, 76, 24)
// gives {32, 2, 108, 26}.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Strips spaces, tabs, CR and LF from both ends; an empty or all-blank text gives an empty string.
// For example, "  005930 " has start 2 and last 7, giving substr(2, 6) = "005930".
std::wstring Trimmed(const std::wstring& text) {
  const size_t start = text.find_first_not_of(L" \t\r\n");
  if (start == std::wstring::npos) return std::wstring();
  return text.substr(start, text.find_last_not_of(L" \t\r\n") - start + 1);
}

// Uses the picker's date, or today when there is no picker or its value is invalid. Only year,
// month and day are filled; wxDateTime months count from 0, hence the +1.
SYSTEMTIME Today(const wxDatePickerCtrl* picker) {
  wxDateTime date = picker ? picker->GetValue() : wxDateTime::Today();
  if (!date.IsValid()) date = wxDateTime::Today();
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(date.GetYear());
  t.wMonth = static_cast<WORD>(date.GetMonth() + 1);
  t.wDay = static_cast<WORD>(date.GetDay());
  return t;
}

}  // namespace

// Only stores the references; the controls come from Create. The cafe dialog and the view must
// outlive the page.
CStockRecDlg::CStockRecDlg(CCafeDlg& cafeDialog, ICafeViewServices& view)
    : m_cafeDialog(cafeDialog), m_view(view) {}

CStockRecDlg::~CStockRecDlg() {
  *m_alive = false;
  if (m_priceTimer) m_priceTimer->Stop();
  // SMS still being sent end here: the chunk under way is aborted and the thread joined.
  m_smsJob.reset();
  m_smsProgress.reset();
  // The profile is saved only when the host window was made, that is, after a successful
  // CreateChild.
  if (GetHostWindow()) SaveProfile();
}

// ---------------------------------------------------------------------------------------
// Making the page

bool CStockRecDlg::Create(wxWindow* parent) {
  if (!CreateChild(parent, wxID_ANY, kPageWidth, kPageHeight)) return false;
  // Loaded before the combos are filled, because each combo is filled with the loaded rate.
  // buyBand and the country are not among the saved values.
  LoadProfile();
  BuildControls();
  BindHandlers();
  SetDialogFont(L"굴림", 9);
  FillComboFromOptions(IDC_BAND, kRecBuyBandOptions, m_rates.buyBand);
  FillComboFromOptions(IDC_LOSSCUT, kRecLossCutOptions, m_rates.lossCutRate);
  FillComboFromOptions(IDC_PLUS, kRecPlusRateOptions, m_rates.plusRate);
  FillComboFromOptions(IDC_PLUS2, kRecPlusRateOptions, m_rates.plusRate2);
  FillComboFromOptions(IDC_WEIGHT, kRecInvestRateOptions, m_rates.investRate);
  FillComboFromOptions(IDC_DAYS, kRecInvestDaysOptions, m_rates.investDays);
  FillComboFromOptions(IDC_SELL_RATE, kRecSellRateOptions, m_rates.sellRate);
  FillComboFromOptions(IDC_COUNTRY, kRecCountryOptions, m_country);
  CheckDlgButton(IDC_SMS, m_sms != 0);
  CheckDlgButton(IDC_FREE, m_free != 0);
  EnableDlgItem(IDC_RECOMMEND, false);
  SetDlgItemText(IDC_COMMENT, kNewRecommendation);
  SetKind(kRecKindBuy, false);
  // The page starts as a non-manager without a cafe: SetCafeInfo(nullptr) zeroes the cafe indexes
  // and disables the price, recommend, sell, name and comment controls.
  SetMemberLevel(false, false);
  SetCafeInfo(nullptr, {});
  GetHostWindow()->Show();
  if (wxWindow* code = GetDlgItem(IDC_CODE)) code->SetFocus();
  return true;
}

void CStockRecDlg::BuildControls() {
  int label = kFirstLabelId;
  // A label sits 4 px below its row so it lines up with the 24 px controls; the shared counter
  // gives each label the next id.
  auto text = [&](int x, int y, int w, const wchar_t* caption) {
    AddControl(label++, CtrlKind::Static, caption, Rect(x, y + 4, w, 18));
  };
  // Row 1: the stock, the country and the date; the user's standing.
  text(2, 2, 30, L"종목");
  AddControl(IDC_CODE, CtrlKind::Edit, L"", Rect(32, 2, 76, 24));
  AddControl(IDC_SEARCH, CtrlKind::Button, L"검색", Rect(110, 2, 44, 24));
  AddControl(IDC_INFO, CtrlKind::Button, L"정보", Rect(156, 2, 44, 24));
  AddControl(IDC_NAME, CtrlKind::Edit, L"", Rect(202, 2, 120, 24));
  AddControl(IDC_COUNTRY, CtrlKind::ComboList, L"", Rect(326, 2, 132, 24));
  // Made directly on the host window, which owns it as a wx child; Today() reads it when a
  // recommendation or profit check is dated.
  m_date = new wxDatePickerCtrl(GetHostWindow(), IDC_DATE, wxDefaultDateTime, wxPoint(462, 2),
                                wxSize(122, 24), wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  m_date->SetValue(wxDateTime::Today());
  AddControl(IDC_MEMBER_LEVEL, CtrlKind::Static, L"--", Rect(588, 6, 158, 18));
  // Row 2: the price, the kinds and the flags.
  text(2, 28, 40, L"현재가");
  AddControl(IDC_PRICE, CtrlKind::Edit, L"", Rect(42, 28, 84, 24));
  AddControl(IDC_UNIT, CtrlKind::Static, L"원", Rect(128, 32, 18, 18));
  AddControl(IDC_CHANGE, CtrlKind::Static, L"", Rect(148, 32, 52, 18));
  // The five radios get consecutive ids from IDC_KIND_BUY, so radio i is IDC_KIND_BUY + i;
  // SetKind, BindHandlers and the colouring below rely on this order.
  static const wchar_t* const kKinds[] = {L"매수", L"매도", L"홀딩", L"알림 문자", L"시황 문자"};
  static const int kKindWidths[] = {50, 50, 50, 76, 76};
  int x = 206;
  // After the loop x is 206 + 3·52 + 2·78 = 518, so the check boxes start at 522 and end at 732.
  for (int i = 0; i < 5; ++i) {
    AddControl(IDC_KIND_BUY + i, CtrlKind::Radio, kKinds[i], Rect(x, 30, kKindWidths[i], 20));
    x += kKindWidths[i] + 2;
  }
  // The star glyph makes "★무료" a pixel wider than 60: the box takes the room up to "재매수".
  AddControl(IDC_FREE, CtrlKind::CheckBox, L"★무료", Rect(x + 4, 30, 62, 20));
  AddControl(IDC_REBUY, CtrlKind::CheckBox, L"재매수", Rect(x + 66, 30, 62, 20));
  AddControl(IDC_STRONG, CtrlKind::CheckBox, L"강력 추천", Rect(x + 130, 30, 84, 20));
  // Row 3: the rates worked from the price, and the SMS switch.
  const struct {
    int id;
    const wchar_t* caption;
    int labelWidth, comboWidth;
  } kRateCombos[] = {{IDC_BAND, L"매수구간", 48, 96},
                     {IDC_LOSSCUT, L"손절가", 36, 82},
                     {IDC_PLUS, L"1차 익절", 46, 82},
                     {IDC_PLUS2, L"2차 익절", 46, 82}};
  x = 2;
  // Each combo advances x by label + combo + 2, so x is 2 + 146 + 120 + 130 + 130 = 528 after the
  // loop.
  for (const auto& combo : kRateCombos) {
    text(x, 54, combo.labelWidth, combo.caption);
    AddControl(combo.id, CtrlKind::ComboList, L"",
               Rect(x + combo.labelWidth, 54, combo.comboWidth, 24));
    x += combo.labelWidth + combo.comboWidth + 2;
  }
  // With x at 528, the SMS box spans 218 px to the page's right edge at 746.
  AddControl(IDC_SMS, CtrlKind::CheckBox, L"※문자(SMS) 발송 (건당 15~50원)",
             Rect(x, 56, 746 - x, 20));
  // Row 4: weight, days, sell rate; the target and stop prices.
  const struct {
    int id;
    const wchar_t* caption;
  } kValueCombos[] = {
      {IDC_WEIGHT, L"매수비중"}, {IDC_DAYS, L"투자기간"}, {IDC_SELL_RATE, L"매도율"}};
  x = 2;
  // Each pair takes 136 px, so x is 410 afterwards; the target and stop edits follow, and the stop
  // edit ends at 730.
  for (const auto& combo : kValueCombos) {
    text(x, 80, 50, combo.caption);
    AddControl(combo.id, CtrlKind::ComboList, L"", Rect(x + 50, 80, 84, 24));
    x += 136;
  }
  text(x, 80, 34, L"목표1");
  AddControl(IDC_TARGET1, CtrlKind::Edit, L"", Rect(x + 34, 80, 72, 24));
  text(x + 110, 80, 34, L"목표2");
  AddControl(IDC_TARGET2, CtrlKind::Edit, L"", Rect(x + 144, 80, 72, 24));
  text(x + 220, 80, 28, L"손절");
  AddControl(IDC_STOP, CtrlKind::Edit, L"", Rect(x + 248, 80, 72, 24));
  // Row 5: comment and preview; the send buttons, the derived labels and the progress.
  AddControl(IDC_COMMENT, CtrlKind::EditMulti, L"", Rect(2, 106, 250, 50));
  AddControl(IDC_PREVIEW, CtrlKind::EditMulti, L"", Rect(256, 106, 250, 50));
  // Read-only: only ComposeMessages writes the preview.
  if (auto* preview = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_PREVIEW)))
    preview->SetEditable(false);
  AddControl(IDC_RECOMMEND, CtrlKind::Button, L"매수\n추천", Rect(510, 106, 66, 50));
  AddControl(IDC_SELL, CtrlKind::Button, L"매도", Rect(580, 106, 44, 24));
  AddControl(IDC_JOIN, CtrlKind::Button, L"가입", Rect(580, 132, 44, 24));
  AddControl(IDC_PROFIT_CHECK, CtrlKind::Button, L"수익\n체크", Rect(628, 106, 48, 50));
  AddControl(IDC_REC_PRICE, CtrlKind::Static, L"", Rect(680, 106, 66, 16));
  AddControl(IDC_BAND_TEXT, CtrlKind::Static, L"", Rect(680, 122, 66, 16));
  // Starts with a range of 100; SetProgress resets the range to the accepted SMS count.
  m_progress = new wxGauge(GetHostWindow(), IDC_PROGRESS, 100, wxPoint(680, 141), wxSize(28, 12));
  AddControl(IDC_PROGRESS_TEXT, CtrlKind::Static, L"0건", Rect(710, 139, 36, 16));
  // Row 6: what the page advises.
  AddControl(IDC_INFO_SMS, CtrlKind::Static,
             L"매수/매도 추천시, 문자 송신 권장(고객 PC에 30초마다 알림)", Rect(2, 160, 330, 17));
  AddControl(IDC_INFO_PORTAL, CtrlKind::Static,
             L"종목을 검색하면, 하단 인터넷 포털창에 정보가 함께 표시됩니다.",
             Rect(336, 160, 410, 17));

  // Skips ids that have no control; a null background keeps the control's own background.
  auto paint = [this](int id, const wxColour& fg, const wxColour* bg) {
    if (wxWindow* w = GetDlgItem(id)) {
      w->SetForegroundColour(fg);
      if (bg) w->SetBackgroundColour(*bg);
    }
  };
  const wxColour white(255, 255, 255), blue(0, 0, 255), red(255, 0, 0);
  const wxColour indigo(75, 0, 130), dodger(30, 144, 255);
  paint(IDC_INFO_SMS, white, &indigo);
  paint(IDC_INFO_PORTAL, white, &dodger);
  paint(IDC_PRICE, blue, nullptr);
  paint(IDC_KIND_BUY, blue, nullptr);
  paint(IDC_STRONG, blue, nullptr);
  // The second and fifth radios.
  paint(IDC_KIND_BUY + 1, red, nullptr);
  paint(IDC_KIND_BUY + 4, red, nullptr);
  paint(IDC_NAME, red, nullptr);
  paint(IDC_FREE, red, nullptr);
  if (wxWindow* search = GetDlgItem(IDC_SEARCH)) search->SetToolTip(L"종목 현재가를 검색합니다.");
}

void CStockRecDlg::BindHandlers() {
  // i is captured by value, so each radio reports its own index.
  for (int i = 0; i < 5; ++i) OnCommand(IDC_KIND_BUY + i, [this, i] { OnKindClicked(i); });
  OnCommand(IDC_SEARCH, [this] { OnSearch(); });
  OnCommand(IDC_CODE, [this] { OnSearch(); });  // Enter in the stock edit
  OnCommand(IDC_INFO, [this] { OnInfo(); });
  // Band, loss-cut and profit rates may move the derived prices, so they recompute everything when
  // a stock is found; weight, days and sell rate only recompose the text.
  for (int id : {IDC_BAND, IDC_LOSSCUT, IDC_PLUS2, IDC_PLUS})
    OnCommand(id, [this] { OnRateChanged(true); });
  for (int id : {IDC_DAYS, IDC_WEIGHT, IDC_SELL_RATE})
    OnCommand(id, [this] { OnRateChanged(false); });
  // The country falls back to 1 when the combo has no value and never drops below 1.
  OnCommand(IDC_COUNTRY, [this] { m_country = std::max(1, ComboValue(IDC_COUNTRY, 1)); });
  OnCommand(IDC_FREE, [this] { m_free = IsDlgButtonChecked(IDC_FREE) ? 1 : 0; });
  OnCommand(IDC_REBUY, [this] { m_rebuy = IsDlgButtonChecked(IDC_REBUY) ? 1 : 0; });
  OnCommand(IDC_STRONG, [this] { m_strong = IsDlgButtonChecked(IDC_STRONG) ? 1 : 0; });
  OnCommand(IDC_SMS, [this] { m_sms = IsDlgButtonChecked(IDC_SMS) ? 1 : 0; });
  OnCommand(IDC_RECOMMEND, [this] { SendRecommendation(m_kind, true); });
  OnCommand(IDC_SELL, [this] { SendRecommendation(kRecKindSell, true); });
  OnCommand(IDC_PROFIT_CHECK, [this] { SendRecommendation(kRecKindProfitCheck, true); });
  OnCommand(IDC_JOIN, [this] { JoinCafe(); });
  // Typing: the price recomputes the derived prices, the comment recomposes.
  if (wxWindow* price = GetDlgItem(IDC_PRICE))
    price->Bind(wxEVT_TEXT, [this, alive = m_alive](wxCommandEvent&) {
      if (*alive) OnPriceEdited();
    });
  if (wxWindow* comment = GetDlgItem(IDC_COMMENT))
    comment->Bind(wxEVT_TEXT, [this, alive = m_alive](wxCommandEvent&) {
      // Every keystroke in the comment recomposes, and each successful composition also copies the
      // long text to the clipboard.
      if (*alive) ComposeMessages(m_kind, 0, nullptr);
    });
  wxWindow* host = GetHostWindow();
  // A one-shot timer: LookupStock starts it, and its tick stops it and refreshes the price display
  // once more.
  m_priceTimer = std::make_unique<wxTimer>(host, kPriceTimerId);
  host->Bind(
      wxEVT_TIMER,
      [this, alive = m_alive](wxTimerEvent&) {
        if (!*alive) return;
        m_priceTimer->Stop();
        ShowPriceInfo();
      },
      kPriceTimerId);
}

void CStockRecDlg::LoadProfile() {
  // Any nonzero stored value reads as 1; the loss cut passes through RecNegativeRate like the
  // combo value in ReadRates.
  m_free = orv::win::GetProfileInt(kSettings, kKeyFree, 1) != 0 ? 1 : 0;
  m_rates.lossCutRate = RecNegativeRate(orv::win::GetProfileInt(kSettings, kKeyLossCut, -10));
  m_rates.investRate = orv::win::GetProfileInt(kSettings, kKeyInvestRate, 10);
  m_rates.investDays = orv::win::GetProfileInt(kSettings, kKeyInvestDays, 30);
  m_rates.plusRate = orv::win::GetProfileInt(kSettings, kKeyPlus, 5);
  m_rates.plusRate2 = orv::win::GetProfileInt(kSettings, kKeyPlus2, 20);
  m_rates.sellRate = orv::win::GetProfileInt(kSettings, kKeySellRate, 100);
}

// Writes the same seven keys that LoadProfile reads.
void CStockRecDlg::SaveProfile() const {
  orv::win::WriteProfileInt(kSettings, kKeyFree, m_free);
  orv::win::WriteProfileInt(kSettings, kKeyLossCut, m_rates.lossCutRate);
  orv::win::WriteProfileInt(kSettings, kKeyInvestRate, m_rates.investRate);
  orv::win::WriteProfileInt(kSettings, kKeyInvestDays, m_rates.investDays);
  orv::win::WriteProfileInt(kSettings, kKeyPlus, m_rates.plusRate);
  orv::win::WriteProfileInt(kSettings, kKeyPlus2, m_rates.plusRate2);
  orv::win::WriteProfileInt(kSettings, kKeySellRate, m_rates.sellRate);
}

// ---------------------------------------------------------------------------------------
// Values in and out

int CStockRecDlg::ComboValue(int id, int fallback) const {
  int64_t value = 0;
  // A combo without a value gives the fallback; the 64-bit value is narrowed to int.
  return GetComboValue(id, &value) ? static_cast<int>(value) : fallback;
}

void CStockRecDlg::ReadRates() {
  // Each combo without a value takes the fallback given here, independently of the others.
  m_rates.buyBand = ComboValue(IDC_BAND, 3);
  m_rates.lossCutRate = RecNegativeRate(ComboValue(IDC_LOSSCUT, -10));
  m_rates.plusRate = ComboValue(IDC_PLUS, 10);
  m_rates.plusRate2 = ComboValue(IDC_PLUS2, 20);
  m_rates.investRate = ComboValue(IDC_WEIGHT, 10);
  m_rates.investDays = ComboValue(IDC_DAYS, 30);
  m_rates.sellRate = ComboValue(IDC_SELL_RATE, 100);
}

// Fields whose source record is missing keep RecSender_s's defaults. The author is the nickname
// when it is non-empty, else the user name.
RecSender_s CStockRecDlg::Sender() const {
  RecSender_s sender;
  if (const app_run_setting_s* run = m_view.RunSetting())
    sender.host = RecHostOfUrl(run->szWebApiBase);
  sender.managerIndex = m_managerIndex;
  if (const login_info_s* login = m_view.LoginInfo())
    sender.authorName = login->szNickName[0] ? login->szNickName : login->szUserName;
  if (CWebLogin* web = m_view.CafeWebLogin()) sender.smsFooter = web->m_settings.smsFooter;
  return sender;
}

std::string CStockRecDlg::SmsSenderNumber() const {
  CWebLogin* web = m_view.CafeWebLogin();
  // Empty when there is no cafe web login; SendRecommendation starts no SMS without this number.
  return web ? web->m_settings.smsTel : std::string();
}

// Pointers to the view's live records, read here on the window thread only; the jobs get CopyWeb's
// copies instead.
RecWebContext_s CStockRecDlg::Web() const {
  RecWebContext_s web;
  web.run = m_view.RunSetting();
  web.login = m_view.LoginInfo();
  return web;
}

// The copies go by value into the worker lambdas; hasRun and hasLogin tell whether each copy holds
// a real record or a default one.
CStockRecDlg::WebCopies CStockRecDlg::CopyWeb() const {
  WebCopies copies;
  if (const app_run_setting_s* run = m_view.RunSetting()) copies.run = *run;
  if (const login_info_s* login = m_view.LoginInfo()) copies.login = *login;
  copies.hasRun = m_view.RunSetting() != nullptr;
  copies.hasLogin = m_view.LoginInfo() != nullptr;
  return copies;
}

void CStockRecDlg::CopyToClipboard(const std::wstring& text) const {
  // An empty text leaves the clipboard as it was; a clipboard that cannot be opened is skipped
  // silently.
  if (text.empty() || !wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
  wxTheClipboard->Close();
}

void CStockRecDlg::Say(bool show, const std::wstring& text, const char* caption,
                       unsigned type) const {
  // With show false nothing appears; callers still learn the outcome from their return codes.
  if (show) orv::win::MessageBox(WideToUtf8(text), caption, type);
}

void CStockRecDlg::Focus(int id) {
  if (wxWindow* w = GetDlgItem(id)) w->SetFocus();
}

// The radio index comes from the kind, and that radio is checked. The recommend button's caption
// depends on both the kind and whether the caller set it.
void CStockRecDlg::SetKind(int kind, bool fromCaller) {
  m_kind = kind;
  m_radio = RecRadioIndexOfKind(kind);
  CheckDlgButton(IDC_KIND_BUY + m_radio, true);
  SetDlgItemText(IDC_RECOMMEND, RecButtonText(kind, fromCaller));
}

// ---------------------------------------------------------------------------------------
// The interfaces the cafe dialog calls

int CStockRecDlg::SetRecommendItem(uint8_t market, const std::wstring& code, int callerKind,
                                   double recPrice, double targetPrice, double stopPrice) {
  // The kind is set even when the stock is not found and 0 is returned.
  SetKind(RecKindOfCaller(callerKind), true);
  const RecStock_s stock = m_view.FindRecommendStock(market, code);
  if (!stock.found) return 0;
  m_stock = stock;
  // A recommended price of zero or less is stored as 0.
  m_recommended = recPrice > 0 ? recPrice : 0;
  SetDlgItemText(IDC_CODE, m_stock.code);
  SetDlgItemText(IDC_NAME, m_stock.name);
  const int decimals = RecIsOverseasMarket(m_stock.marketLetter) ? 2 : 0;
  const double price = m_stock.curPrice;
  // Missing prices default to ±10% of the current price: 50,000 gives a target of 55,000 and a
  // stop of 45,000. Both target fields get the same value; overseas markets show 2 decimals.
  const double target = targetPrice > 0 ? targetPrice : price * 1.1;
  const double stop = stopPrice > 0 ? stopPrice : price * 0.9;
  SetDlgItemText(IDC_TARGET1, RecFormatNumber(target, decimals));
  SetDlgItemText(IDC_TARGET2, RecFormatNumber(target, decimals));
  SetDlgItemText(IDC_STOP, RecFormatNumber(stop, decimals));
  ShowPriceInfo();
  ComposeMessages(m_kind, 0, nullptr);
  return 1;
}

void CStockRecDlg::SetCafeInfo(const CafeRecordPtr& cafe, std::vector<CafeRecStock_s> recStocks) {
  m_cafeRecord = cafe;
  m_recStocks = std::move(recStocks);
  // A null cafe zeroes the cafe, manager and sub-manager indexes.
  m_cafe = cafe ? cafe->cafeIndex : 0;
  m_managerIndex = cafe ? cafe->managerIndex : 0;
  m_subManagerIndex = cafe ? cafe->subManagerIndex : 0;
  const login_info_s* login = m_view.LoginInfo();
  // Manager status comes from the login's user index and work role against the cafe; without a
  // login it is false. It enables or disables the five controls below together.
  m_manager = login && RecIsCafeManager(cafe.get(), login->nUserIdx, login->byWorkRole);
  for (int id : {IDC_PRICE, IDC_RECOMMEND, IDC_SELL, IDC_NAME, IDC_COMMENT})
    EnableDlgItem(id, m_manager);
  ShowMemberLevel();
}

void CStockRecDlg::SetMemberLevel(bool manager, bool leader) {
  // Enables only the recommend button. A later SetCafeInfo recomputes m_manager from the login and
  // overrides this.
  m_manager = manager;
  m_leader = leader;
  EnableDlgItem(IDC_RECOMMEND, manager);
  ShowMemberLevel();
}

void CStockRecDlg::ShowMemberLevel() {
  const login_info_s* login = m_view.LoginInfo();
  // Without a login, 0 is passed for both the user and the approved cafe. The label's text,
  // colours and the join button's state all come from RecMemberLevelOf.
  const RecMemberLevel_s level = RecMemberLevelOf(m_manager, m_leader, login ? login->nUserIdx : 0,
                                                  login ? login->nApprovedCafeIdx : 0, m_cafe);
  SetDlgItemText(IDC_MEMBER_LEVEL, level.text);
  if (wxWindow* label = GetDlgItem(IDC_MEMBER_LEVEL)) {
    label->SetForegroundColour(Colour(level.text_colour));
    label->SetBackgroundColour(Colour(level.back_colour));
    label->Refresh();
  }
  EnableDlgItem(IDC_JOIN, level.joinEnabled);
}

// Returns 1 and 0 rather than bool. A failed search clears m_stock, so later recomputes and price
// refreshes skip until a stock is found again.
int CStockRecDlg::LookupStock(bool showErrors) {
  const std::wstring text = Trimmed(GetDlgItemText(IDC_CODE));
  if (text.empty()) {
    Say(showErrors, L"종목명 혹은 코드를 입력해 주세요", "ERROR", MB_OK | MB_ICONERROR);
    return 0;
  }
  // The country value is used as the market to search in.
  const RecStock_s stock = m_view.FindRecommendStock(m_country, text);
  if (!stock.found) {
    m_stock = RecStock_s();
    Say(showErrors,
        FormatW(L"[%ls] 종목명, 혹은 코드에 해당하는 종목이 없습니다.\n다시 입력해 주세요",
                text.c_str()),
        "ERROR", MB_OK | MB_ICONERROR);
    return 0;
  }
  m_stock = stock;
  SetDlgItemText(IDC_CODE, m_stock.code);
  SetDlgItemText(IDC_NAME, m_stock.name);
  // Makes the found stock the view's current stock as well.
  m_view.SetCurStock(m_stock.market, m_stock.code);
  ShowPriceInfo();
  // Left alone when already running, so repeated searches do not restart the wait.
  if (!m_priceTimer->IsRunning()) m_priceTimer->StartOnce(kPriceTimerMs);
  return 1;
}

void CStockRecDlg::ShowPriceInfo() {
  // Does nothing until a stock is found.
  if (!m_stock.found) return;
  // The price may have moved since the stock was found: take a fresh copy.
  const RecStock_s fresh = m_view.FindRecommendStock(m_stock.market, m_stock.code);
  // The fresh copy is kept only when it is for the same code.
  if (fresh.found && fresh.code == m_stock.code) m_stock = fresh;
  const bool overseas = RecIsOverseasMarket(m_stock.marketLetter);
  SetDlgItemText(IDC_PRICE, overseas ? FormatW(L"%.2f", m_stock.curPrice)
                                     : RecFormatNumber(m_stock.curPrice, 0));
  SetDlgItemText(IDC_CHANGE, FormatW(L"%.1f%%", m_stock.changeRate));
  if (wxWindow* change = GetDlgItem(IDC_CHANGE)) {
    const double rate = m_stock.changeRate;
    change->SetForegroundColour(*wxWHITE);
    // The text is white on red for a rise, on blue for a fall, and on black for no change.
    change->SetBackgroundColour(rate > 0   ? wxColour(255, 0, 0)
                                : rate < 0 ? wxColour(0, 0, 255)
                                           : *wxBLACK);
    change->Refresh();
  }
  SetDlgItemText(IDC_UNIT, overseas ? L"$" : L"원");
}

int CStockRecDlg::ComposeMessages(int kind, int recomputeFlags, std::wstring* error) {
  ReadRates();
  RecComposeInput_s in;
  in.stock = m_stock;
  in.price = RecParsePrice(GetDlgItemText(IDC_PRICE));
  in.recommended = m_recommended;
  in.freeFlag = m_free;
  in.comment = GetDlgItemText(IDC_COMMENT);
  in.rates = m_rates;
  in.target1 = RecParsePrice(GetDlgItemText(IDC_TARGET1));
  in.target2 = RecParsePrice(GetDlgItemText(IDC_TARGET2));
  in.stopPrice = RecParsePrice(GetDlgItemText(IDC_STOP));
  // The last composition's band goes back in as input.
  in.bandLow = m_composed.bandLow;
  in.bandHigh = m_composed.bandHigh;
  in.sender = Sender();
  RecComposed_s out;
  const int result = ::ComposeMessages(in, kind, recomputeFlags, &out, error);
  // A negative result, or an empty short text for any kind but a briefing, leaves the page and
  // m_composed untouched and returns the result. The rates have still been read into m_rates.
  if (result < 0 || (kind != kRecKindBriefing && out.shortText.empty())) return result;
  // The composition uses the comment without its trailing blanks; the field keeps what the
  // user typed then, or the space just typed would vanish and the caret jump to the start,
  // breaking every reason of more than one word. A comment the composition changed otherwise
  // (the automatic one, a cut) replaces the field's, with the caret at its end.
  const bool trimmedOnly =
      in.comment.compare(0, out.comment.size(), out.comment) == 0 &&
      std::all_of(in.comment.begin() + std::min(out.comment.size(), in.comment.size()),
                  in.comment.end(), [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)); });
  // For example, typing "good " gives out.comment "good": the prefix matches and only a space
  // follows, so the field keeps the space.
  if (out.comment != in.comment && !trimmedOnly) {
    SetDlgItemText(IDC_COMMENT, out.comment);
    if (auto* field = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_COMMENT)))
      field->SetInsertionPointEnd();
  }
  // The composition may change the free flag; the check box follows it.
  if (out.freeFlag != m_free) {
    m_free = out.freeFlag;
    CheckDlgButton(IDC_FREE, m_free != 0);
  }
  // A briefing leaves the band, the recommended-price labels and the price edits alone; an empty
  // edit from the composition never overwrites what the user typed.
  if (kind != kRecKindBriefing) {
    SetDlgItemText(IDC_BAND_TEXT, out.bandText);
    SetDlgItemText(IDC_REC_PRICE, out.recPriceText);
    if (!out.target1Edit.empty()) SetDlgItemText(IDC_TARGET1, out.target1Edit);
    if (!out.target2Edit.empty()) SetDlgItemText(IDC_TARGET2, out.target2Edit);
    if (!out.stopEdit.empty()) SetDlgItemText(IDC_STOP, out.stopEdit);
  }
  SetDlgItemText(IDC_PREVIEW, RecToCrLf(out.preview));
  // SendRecommendation builds the upload from this saved composition.
  m_composed = out;
  CopyToClipboard(out.longText);
  return result;
}

int CStockRecDlg::ComposeCafeMessages(RecCafeComposeInput_s in, bool clipboard,
                                      RecComposed_s* out) {
  // The caller's stock is used when it was found, otherwise the page's.
  if (!in.stock.found) in.stock = m_stock;
  in.sender = Sender();
  RecComposed_s composed;
  const int result = ::ComposeCafeMessages(in, &composed);
  // The clipboard is written only on result 1, but *out receives the composition whatever the
  // result.
  if (result == 1 && clipboard) CopyToClipboard(composed.longText);
  if (out) *out = composed;
  return result;
}

// ---------------------------------------------------------------------------------------
// The controls

void CStockRecDlg::OnKindClicked(int index) {
  // A radio click sets the kind with fromCaller false, which changes the recommend button's
  // caption back to the page's own wording.
  SetKind(RecKindOfRadioIndex(index), false);
  ComposeMessages(m_kind, 0, nullptr);
}

void CStockRecDlg::OnSearch() {
  if (!LookupStock(true)) return;
  // A successful search recomputes every derived price, then has the cafe dialog navigate its
  // portal view to the stock.
  ComposeMessages(m_kind, kRecomputeAll, nullptr);
  m_cafeDialog.ShowStockPortalPage(m_stock.market, m_stock.code, true);
}

void CStockRecDlg::OnInfo() {
  if (!LookupStock(true)) return;
  // Asks the view to select the stock with mode 0; the portal page is not shown.
  m_view.RequestStockSelect(0, m_stock.code.c_str(), 0);
}

void CStockRecDlg::OnRateChanged(bool recompute) {
  // ComposeMessages reads the rates again; this earlier read keeps m_rates current even when no
  // stock is found and nothing is composed.
  ReadRates();
  if (!recompute) {
    ComposeMessages(m_kind, 0, nullptr);
    return;
  }
  if (m_stock.found) ComposeMessages(m_kind, kRecomputeAll, nullptr);
}

void CStockRecDlg::OnPriceEdited() {
  if (m_stock.found) ComposeMessages(m_kind, kRecomputeAll, nullptr);
}

// ---------------------------------------------------------------------------------------
// Sending

int CStockRecDlg::SendRecommendation(int kind, bool show) {
  // Profit checks take their own path and ignore the stock edit.
  if (kind == kRecKindProfitCheck) return SendProfitCheck(show);
  const wchar_t* label = RecKindLabel(kind);
  const std::wstring text = Trimmed(GetDlgItemText(IDC_CODE));
  // The stock is looked up again from the edit at every send, so a code typed without pressing
  // search still counts.
  const RecStock_s stock = text.empty() ? RecStock_s() : m_view.FindRecommendStock(m_country, text);
  if (!stock.found) {
    Say(show, L"종목코드 및 종목이름을 정확히 입력해 주세요", "ERROR", MB_OK | MB_ICONERROR);
    Focus(IDC_CODE);
    return 0;
  }
  if (stock.code != m_stock.code || stock.market != m_stock.market) {
    // Another stock typed without a search: its own name and price go into the page first.
    m_stock = stock;
    // A different stock drops the recommended price the caller gave for the previous one.
    m_recommended = 0;
    SetDlgItemText(IDC_NAME, m_stock.name);
    ShowPriceInfo();
  }
  const bool overseas = RecIsOverseasMarket(stock.marketLetter);
  // The header appears only in the messages shown to the user.
  const std::wstring header = m_free ? FormatW(L"★%ls%ls★ ", overseas ? L"해외" : L"", L"주식")
                                     : FormatW(L"○VIP %ls%ls○ ", overseas ? L"해외" : L"", L"주식");
  // m_cafe is below 1 until SetCafeInfo receives a cafe.
  if (m_cafe < 1) {
    Say(show, L"종목을 선택해 주세요", "ERROR", MB_OK | MB_ICONERROR);
    return 0;
  }
  std::wstring error;
  const int composed = ComposeMessages(kind, 0, &error);
  const login_info_s* login = m_view.LoginInfo();
  const std::wstring user = Sender().authorName;
  if (composed != 1) {
    Say(show,
        FormatW(L"%ls님, 추천을 위한 정보가 부족합니다.(%d)\n-------\n%ls", user.c_str(), composed,
                error.c_str()),
        "ERROR", MB_OK | MB_ICONERROR);
    // The focus follows the composition's code: -1 goes to the stock edit, -2 to the price, and
    // any other code to the comment.
    Focus(composed == -1 ? IDC_CODE : composed == -2 ? IDC_PRICE : IDC_COMMENT);
    return 0;
  }
  if (m_composed.comment.empty()) {
    Say(show,
        FormatW(L"%ls%ls에 대한, 종목 코멘트를 적어주세요.\n-------\n%ls\n-------\n\n간단하게라도 "
                L"적어주세요",
                header.c_str(), label, m_composed.shortText.c_str()),
        "ERROR", MB_OK | MB_ICONERROR);
    Focus(IDC_COMMENT);
    return 0;
  }
  const int answer = orv::win::MessageBox(
      WideToUtf8(FormatW(L"%ls님, %ls%ls 문자/푸시메시지를 보낼까요?\n--------\n%ls\n-------\n%ls "
                         L"문자/푸시메시지를 보낼까요?",
                         user.c_str(), header.c_str(), label, m_composed.shortText.c_str(), label)),
      "QUESTION", MB_YESNO | MB_ICONQUESTION);
  // Anything but Yes cancels and returns 0.
  if (answer != IDYES) return 0;

  RecUpload_s upload;
  upload.recTime = Today(m_date);
  upload.cafe = m_cafe;
  upload.smsSend = m_sms;
  upload.title = m_composed.title;
  upload.message = m_composed.shortText;
  upload.authorIndex = login ? login->nUserIdx : 0;
  upload.authorName = login ? login->szUserName : L"";
  upload.nationCode = m_stock.nationCode;
  upload.code = m_stock.code;
  upload.market = m_stock.marketLetter;
  upload.name = m_stock.name;
  upload.kind = kind;
  upload.freeFlag = m_free;
  upload.rebuy = m_rebuy;
  upload.strong = m_strong;
  // The weight, days and sell rate come from m_rates, which the composition above has just read.
  upload.weight = m_rates.investRate;
  upload.days = m_rates.investDays;
  upload.comment = m_composed.comment;
  upload.bandLow = m_composed.bandLow;
  upload.bandHigh = m_composed.bandHigh;
  upload.curPrice = m_composed.price;
  upload.target1 = m_composed.target1;
  upload.stopPrice = m_composed.stopPrice;
  upload.minProfitRate = m_composed.minProfitRate;
  upload.lossCutRate = m_composed.lossCutRate;
  upload.sellRate = m_rates.sellRate;
  // Reset so that a failed upload leaves no index from an earlier send.
  m_recIndex = 0;
  RecUploadReply_s reply;
  {
    const WebCopies web = CopyWeb();
    // The lambda captures web and upload by reference, which holds because RunJobWithProgress
    // returns only after the job. The transfer is tied to the job's abort flag.
    reply = orv::ui::RunJobWithProgress<RecUploadReply_s>(
        GetHostWindow(), label, L"...",
        [&web, &upload](orv::ui::JobControl& control) {
          RecUploadReply_s answer;
          CURL* curl = curl_easy_init();
          AbortTransfersWhen(curl, &control.AbortFlag());
          PostRecommendation(curl, web.Context(), upload, &answer);
          if (curl) curl_easy_cleanup(curl);
          return answer;
        },
        RecUploadReply_s{});
  }

  bool smsStarted = false;
  // An SMS job needs an accepted upload, a reply carrying numbers, at least one accepted recipient
  // and a sender number.
  if (RecUploadAccepted(reply)) {
    m_recIndex = reply.idx;
    // Without the number the SMS go out from, no chunk could be sent: none is started.
    if (reply.hasTels && reply.smsOk > 0 && !SmsSenderNumber().empty()) {
      // A new list replaces one still being sent.
      StopSms();
      m_smsAccepted = reply.smsOk;
      m_smsConfirmed = 0;
      m_smsPosted = 0;
      m_sentKind = kind;
      m_sentMessage = m_composed.shortText;
      std::string list = reply.tels;
      // Every number ends with its separator, so the last one is counted and sent too.
      if (!list.empty() && list.back() != ';') list += ';';
      m_recipients.Reset(std::move(list));
      // No job starts when the list has no recipient.
      if (!m_recipients.Done()) smsStarted = StartSms();
    }
  }
  if (!RecUploadAccepted(reply)) {
    Say(show, RecUploadFailureText(label, reply), "ERROR", MB_OK | MB_ICONERROR);
    return 0;
  }
  // Recipients the page could not send to are not reported as sent.
  RecUploadReply_s shown = reply;
  // When numbers came back but no job started, the message reports 0 SMS sent.
  if (!smsStarted && reply.hasTels) shown.smsOk = 0;
  Say(show, RecUploadSuccessText(label, shown, smsStarted), "INFORMATION",
      MB_OK | MB_ICONINFORMATION);
  return 1;
}

bool CStockRecDlg::SmsSending() const { return m_smsJob && m_smsJob->Running(); }

// Resetting the job aborts and joins it; the progress box goes, and the recipient list is emptied.
void CStockRecDlg::StopSms() {
  // A job still sending is aborted and joined: its chunk under way is not counted.
  m_smsJob.reset();
  m_smsProgress.reset();
  m_recipients.Clear();
}

void CStockRecDlg::CancelSms() {
  // Only asks the job to stop; the job stays until it ends or is reset.
  if (m_smsJob) m_smsJob->Cancel();
}

// Returns false when either host record is missing or the job fails to start; in both cases
// m_recipients has already been cleared.
bool CStockRecDlg::StartSms() {
  // The job reads copies: the host's records may change while it sends.
  auto records = std::make_shared<WebCopies>(CopyWeb());
  if (!records->hasRun || !records->hasLogin) return false;
  RecSmsChunk_s base;
  base.message = m_sentMessage;
  base.recIndex = m_recIndex;
  base.cafe = m_cafe;
  base.kind = m_sentKind;
  CSmsRecipients recipients = m_recipients;
  m_recipients.Clear();
  const std::string sender = SmsSenderNumber();
  // The work captures only copies, so the worker reads nothing of this object; the cancel test,
  // the abort flag and the reports all go through control.
  auto work = [records, base, recipients, sender](orv::ui::JobControl& control) {
    return SendSmsChunks(
        nullptr, records->Context(), recipients, base, sender,
        [&control] { return control.Cancelled(); }, &control.AbortFlag(),
        [&control](int confirmed) { control.Report(confirmed, 0, {}); });
  };
  // The final counts replace the progress counts, and the progress box is dropped.
  auto finish = [this](RecSmsRun_s run) {
    m_smsProgress.reset();
    m_smsConfirmed = run.confirmed;
    m_smsPosted = run.posted;
    SetProgress(m_smsConfirmed, m_smsAccepted);
  };
  auto progress = [this](int confirmed, int, const std::wstring&) {
    m_smsConfirmed = confirmed;
    SetProgress(m_smsConfirmed, m_smsAccepted);
    ShowSmsProgress();
  };
  m_smsJob = std::make_unique<orv::ui::BackgroundJob>();
  // When the job cannot start, it is discarded and no progress box is made.
  if (!m_smsJob->StartFor<RecSmsRun_s>(work, finish, progress)) {
    m_smsJob.reset();
    return false;
  }
  SetProgress(0, m_smsAccepted);
  // The box's cancel stops the sending after the chunk under way.
  m_smsProgress = std::make_unique<orv::ui::JobProgressBox>(GetHostWindow(), L"문자 송신",
                                                            [this] { CancelSms(); });
  ShowSmsProgress();
  return true;
}

void CStockRecDlg::ShowSmsProgress() {
  if (m_smsProgress)
    m_smsProgress->Update(m_smsConfirmed, m_smsAccepted,
                          FormatW(L"문자 송신 : %d명(고객수 : %d명)", m_smsConfirmed,
                                  m_smsAccepted));
}

// The range is at least 1, and the gauge position is clamped to [0, range]; the text shows the
// unclamped position. For example, SetProgress(7, 5) sets range 5, value 5 and the text "7건".
void CStockRecDlg::SetProgress(int position, int range) {
  if (m_progress) {
    m_progress->SetRange(std::max(1, range));
    m_progress->SetValue(std::min(std::max(0, position), std::max(1, range)));
  }
  SetDlgItemText(IDC_PROGRESS_TEXT, FormatW(L"%d건", position));
}

std::vector<RecProfitItem_s> CStockRecDlg::ProfitItems() const {
  // Each recommended stock is priced through the view's lookup.
  return RecProfitItemsOf(m_recStocks, [this](int market, const std::wstring& code) {
    return m_view.FindRecommendStock(market, code);
  });
}

int CStockRecDlg::SendProfitCheck(bool show) {
  const std::vector<RecProfitItem_s> items = ProfitItems();
  // The precondition decides from manager status, the cafe and the priced items whether the check
  // may run.
  const int allowed = RecProfitCheckPrecondition(m_manager, m_cafe, items);
  if (allowed == kProfitCheckNoAccess) {
    Say(show, L"접근 권한이 없습니다", "ERROR", MB_OK | MB_ICONERROR);
    return allowed;
  }
  if (allowed == kProfitCheckNoPrices) {
    Say(show,
        FormatW(L"%d개 추천 종목 모두가 시세가 수신되지 않았습니다",
                static_cast<int>(items.size())),
        "ERROR", MB_OK | MB_ICONERROR);
    return allowed;
  }
  const int answer = orv::win::MessageBox(
      WideToUtf8(FormatW(L"추천 종목 %d개(전체 %d개) 수익률을 서버에 갱신할까요?\n\n주기적으로 "
                         L"해주시길 부탁드립니다.",
                         RecPricedCount(items), static_cast<int>(items.size()))),
      "QUESTION", MB_YESNO | MB_ICONQUESTION);
  // Declining returns -1; otherwise the result is PostProfitCheck's code, or kProfitCheckNoReply
  // when the job gives none. A result of 0 reports the checked count.
  if (answer != IDYES) return -1;
  int checked = 0;
  // Everything the worker needs is copied to locals first; the lambda captures them by reference
  // and reads them while RunJobWithProgress waits.
  const WebCopies web = CopyWeb();
  const SYSTEMTIME recTime = Today(m_date);
  const int32_t cafe = m_cafe;
  const int sms = m_sms;
  const int result = orv::ui::RunJobWithProgress<int>(
      GetHostWindow(), L"수익률", L"...",
      [&](orv::ui::JobControl&) {
        return PostProfitCheck(nullptr, web.Context(), recTime, cafe, sms, items, &checked);
      },
      kProfitCheckNoReply);
  if (result != 0)
    Say(show, FormatW(L"에러(%d)가 발생했습니다", result), "ERROR", MB_OK | MB_ICONERROR);
  else
    Say(show, FormatW(L"종목 %d 개 수익률을 갱신했습니다", checked), "INFORMATION",
        MB_OK | MB_ICONINFORMATION);
  return result;
}

int CStockRecDlg::JoinCafe() {
  const int answer = orv::win::MessageBox(
      WideToUtf8(FormatW(
          L"선택하신 카페(%d)에 가입 할까요?\n----\n가입후 관리자의 승인이 필요합니다", m_cafe)),
      "QUESTION", MB_YESNO | MB_ICONQUESTION);
  // Returns -1 when the user declines, or when the run setting, the login or the web API base is
  // missing; otherwise it returns RequestCafeJoin's code, where 0 means success.
  if (answer != IDYES) return -1;
  const RecWebContext_s web = Web();
  if (!web.run || !web.login || !web.run->szWebApiBase[0]) {
    orv::win::MessageBox("가입이 불가능 합니다", "ERROR", MB_OK | MB_ICONERROR);
    return -1;
  }
  std::string message;
  const WebCopies copies = CopyWeb();
  const int32_t cafe = m_cafe;
  // The job starts from -1 as its fallback code; the server's UTF-8 message is widened only for
  // the error box.
  const int err = orv::ui::RunJobWithProgress<int>(
      GetHostWindow(), L"카페 가입", L"...",
      [&](orv::ui::JobControl&) {
        return RequestCafeJoin(nullptr, copies.Context(), cafe, &message);
      },
      -1);
  if (err != 0) {
    orv::win::MessageBox(
        WideToUtf8(FormatW(L"가입하지 못했습니다.\n---\n에러(%d/%ls)\n\n관리자에게 문의 "
                           L"부탁드립니다.",
                           err, Utf8ToWide(message).c_str())),
        "ERROR", MB_OK | MB_ICONERROR);
  } else {
    orv::win::MessageBox("성공적으로 가입 신청되었습니다.\n(하지만, 관리자의 승인이 필요합니다)",
                         "NOTIFICATION", MB_OK | MB_ICONWARNING);
  }
  return err;
}

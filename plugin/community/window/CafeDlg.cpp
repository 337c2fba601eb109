/*
 * Runs the cafe dialog: a toolbar with a cafe picker, a reload button and a cafe menu, above a
 * splitter. The splitter's left side holds the interest and member grids; its right side holds the
 * recommendation composer, a notice line and the expert and portal tabs. The view services supply
 * the login, the run settings and the cafe snapshots. Downloads return through the Filler, which
 * keeps the snapshot and refills the grids, the picker and the composer. Choosing a cafe goes
 * through CCafeSelection, which can make the dialog wait on a timer before the cafe is requested.
 * Every bound handler captures the shared m_alive flag, so events that come after destruction do
 * nothing. Member imports run as a background job with a progress box.
 */
#include "plugin/community/window/CafeDlg.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/wupdlock.h>

#include "platform/support/HttpForm.h"
#include "platform/support/TextConv.h"
#include "platform/ui/BackgroundJob.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/WebPage.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/community/cafe/CafeViewServices.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebText.h"
#include "plugin/community/window/StockRecDlg.h"
#include "plugin/rows/CafeStockRecord.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"

using orv::ui::CtrlKind;

namespace {

// The dialog's size and toolbar height. The pane widths also set the bounds LoadLayout accepts for
// the sash.
constexpr int kWidth = 1180;
constexpr int kHeight = 680;
constexpr int kToolbarHeight = 32;
constexpr int kDefaultPaneWidth = 420;
constexpr int kMinPaneWidth = 120;
constexpr int kNoticeLeft = 350;
constexpr int kNoticeWidth = 400;
constexpr int kNoticeHeight = 20;
const char kSettings[] = "Settings";

constexpr int IDC_PICKER_LABEL = 20001;

constexpr const wchar_t* kNoticeText = L"추천하면, 회원에게 문자가 발송됩니다. ";
constexpr const wchar_t* kAutoBuyOffError =
    L"자동매수 감시 설정된 종목이 없습니다.\n먼저 감시 종목/가격을 설정해 주세요";

struct MenuItem {
  int id;
  const wchar_t* text;
};
// The popup lists these entries in this order. An entry with id 0 becomes a separator in
// BuildCafeMenu.
const MenuItem kCafeMenu[] = {
    {ID_CAFE_JOIN, L"카페 가입하기"},
    {ID_CAFE_OPEN, L"카페 개설하기(주식 전문가)"},
    {ID_CAFE_ITEMS, L"카페 종목 관리(주식 전문가)"},
    {0, nullptr},
    {ID_CAFE_ADMIN, L"카페 관리 (관리자용)"},
    {ID_CAFE_ADD_CUSTOMERS, L"사용자 추가 (관리자용)"},
    {ID_CAFE_ADD_EMPLOYEES, L"직원 추가 (관리자용)"},
};

// Turns a position and size into edges: Rect(4, 3, 34, 23) gives {4, 3, 38, 26}.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The cafe downloads' results

void CCafeDlg::Filler::FillCafeGroups(const CafeSnapshotPtr& snapshot) {
  // A null snapshot keeps the one stored before, but the grids are still handed the null.
  if (snapshot) m_dialog.m_cafes = snapshot;
  m_dialog.Grids().FillCafeGroups(snapshot);
  m_dialog.FillPicker();
}

void CCafeDlg::Filler::FillCafeRows(const CafeSnapshotPtr& snapshot) {
  // Same rule as FillCafeGroups: only a non-null snapshot replaces the stored one.
  if (snapshot) m_dialog.m_cafes = snapshot;
  m_dialog.Grids().FillCafeRows(snapshot);
  // The composer's profit check takes the cafe's recommended stocks.
  m_dialog.UpdateComposerCafe();
}

void CCafeDlg::Filler::SetCafeManagerFlags(int managerFlag, bool chiefManager) {
  m_dialog.SetComposerFlags(managerFlag, chiefManager);
}

// ---------------------------------------------------------------------------------------
// Making the window

namespace {

// The composer as the cafe grid's handlers use it: a row's recommendation goes to the composer
// page, and a row's messenger text is composed with the row's values.
class CCafeRecComposer final : public ICafeRecComposer {
 public:
  explicit CCafeRecComposer(CStockRecDlg& composer) : m_composer(composer) {}

  // The unnamed fourth price is dropped. A composer result of 1 stays 1; any other result becomes
  // -1.
  int SetRecommendItem(const CafeStockInfo_s& stock, int kind, double recPrice, double,
                       double targetPrice, double stopPrice) override {
    return m_composer.SetRecommendItem(stock.market, stock.code, kind, recPrice, targetPrice,
                                       stopPrice) == 1
               ? 1
               : -1;
  }

  // Answers 0 when the request has no stock or composing fails. On success it answers 1 and, when
  // asked, gives the composed comment as the reason.
  int ComposeCafeMessages(const CafeMessengerRequest_s& request, std::wstring* reason) override {
    if (!request.stock) return 0;
    RecCafeComposeInput_s in;
    in.stock.found = true;
    in.stock.market = request.stock->market;
    // The market code tells an overseas stock: its header and its prices' decimals.
    in.stock.marketLetter = request.stock->marketLetter;
    in.stock.nation = request.stock->nation;
    in.stock.code = request.stock->code;
    in.stock.name = request.stock->name;
    in.stock.curPrice = request.stock->curPrice;
    in.kind = request.kind;
    // The row's recommended price stands for both the price and the recommended price, its
    // prices for the band's ends, its rates and counts for the rest.
    in.price = request.recPrice;
    in.recommended = request.buyPrice;
    in.bandRate = 0;
    in.targetPrice = request.lowestTakeProfitPrice;
    in.stopPrice = request.stopLossPrice;
    in.takeProfitRate = request.takeProfitRate1;
    in.lossCutRate = request.firstCafeValue;
    in.investDays = request.elapsed1;
    in.investRate = request.secondCafeValue;
    // The cast truncates toward zero: a weight of 2.9 becomes a sell rate of 2.
    in.sellRate = static_cast<int>(request.weight);
    in.freeFlag = 1;
    in.comment = request.buyReason;
    RecComposed_s out;
    const int result = m_composer.ComposeCafeMessages(std::move(in), true, &out);
    if (result == 1 && reason) *reason = out.comment;
    return result == 1 ? 1 : 0;
  }

 private:
  CStockRecDlg& m_composer;
};

}  // namespace

CCafeDlg::CCafeDlg(ICafeViewServices& view)
    : m_view(view),
      m_gridHost(MakeCafeDlgGridHost(*this)),
      m_gridActions(std::make_unique<CCafeGridActions>(*m_gridHost)) {}

// The alive flag is cleared first, so handlers and queued CallAfter calls that still run find it
// false and return. The grid handler and the composer hook are removed before the composer they
// point at is destroyed.
CCafeDlg::~CCafeDlg() {
  *m_alive = false;
  // A member import still running ends here: its request is aborted and its thread joined.
  m_memberJob.reset();
  m_memberProgress.reset();
  Grids().InterestGrid().SetNotifyHandler(nullptr);
  SetRecComposer(nullptr);
  m_recComposer.reset();
  // The composer's page leaves its tabs before the composer destroys it (a page the tabs
  // still list would be deleted twice). A page already gone went with its tabs.
  if (m_composer && m_composer->GetPage()) {
    const int page = m_composerTabs->FindPage(m_composer->GetPage());
    if (page != wxNOT_FOUND) m_composerTabs->RemovePage(static_cast<size_t>(page));
  }
  m_composer.reset();
  // The wait timer and the portal page are stopped last.
  if (m_waitTimer) m_waitTimer->Stop();
  if (m_portal) m_portal->Stop();
}

// The order matters. BuildPanes places the splitter below the height that BuildToolbar sets.
// BindHandlers binds to m_main and the timer, which must exist first. LoadLayout needs the
// splitter. The call fails only when the window itself cannot be made.
bool CCafeDlg::CreateFromTemplate(int, wxWindow* parent) {
  m_parent = parent;
  if (!Create(parent, L"추천종목 관리 + 분할매수", kWidth, kHeight)) return false;
  Grids().SetScreenScale(m_view.Scale());
  BuildToolbar();
  BuildPanes();
  BindHandlers();
  SetDialogFont(L"굴림", 9);
  // The window starts with no cafe and no managers, then shows what the view holds already.
  m_selection.Clear();
  const login_info_s* login = m_view.LoginInfo();
  // Without a login the groups are filled with approved cafe 0.
  if (const CafeSnapshotPtr snapshot = Snapshot())
    Grids().FillCafeGroups(*snapshot->cafes, login ? login->nApprovedCafeIdx : 0);
  FillPicker();
  SetComposerFlags(m_selection.ManagerFlag(), m_selection.ChiefManagerFlag());
  UpdateComposerCafe();
  LoadLayout();
  LayoutPanes(false);
  return true;
}

void CCafeDlg::BuildToolbar() {
  int x = 4;
  // The toolbar shows the cafe picker, the reload button and the cafe menu; its other
  // controls (check toggle, times, state, page list, search box, auto-buy and save) stay
  // hidden, so they are not made: their commands run through RunCommand.
  auto add = [&](int id, CtrlKind kind, const wchar_t* text, int width) {
    // Static labels sit 5 pixels lower and are shorter: a label is placed at top 8 with height 21,
    // the other controls at top 3 with height 26. x moves on by each width plus 4.
    const int top = kind == CtrlKind::Static ? 8 : 3;
    AddControl(id, kind, text, Rect(x, top, width, kToolbarHeight - 6 - (top - 3)));
    x += width + 4;
  };
  add(IDC_PICKER_LABEL, CtrlKind::Static, L"카페", 34);
  add(IDC_CAFE_PICKER, CtrlKind::ComboList, L"", 300);
  add(IDC_RELOAD, CtrlKind::Button, L"새로고침", 80);
  add(IDC_CAFE_MENU, CtrlKind::Button, L"카페 메뉴", 90);
  if (wxWindow* picker = GetDlgItem(IDC_CAFE_PICKER))
    picker->SetToolTip(L"가입할 카페를 선택합니다");
  if (wxWindow* reload = GetDlgItem(IDC_RELOAD))
    reload->SetToolTip(L"선택한 카페의 회원과 추천 종목을 다시 받습니다");
  if (wxWindow* menu = GetDlgItem(IDC_CAFE_MENU)) menu->SetToolTip(L"카페 메뉴");
  // BuildPanes and LayoutPanes place the splitter below this height.
  m_toolbarHeight = kToolbarHeight;
}

void CCafeDlg::BuildPanes() {
  // The splitter's left pane is the top tabs and its right pane is m_main. m_main holds the
  // composer strip, the notice and the bottom tabs, which LayoutPanes places.
  wxDialog* dlg = GetWindow();
  // The side pane (the top tabs) and the main part (composer strip and bottom tabs).
  m_pane = new wxSplitterWindow(dlg, kPaneId, wxPoint(0, m_toolbarHeight),
                                wxSize(kWidth, kHeight - m_toolbarHeight),
                                wxSP_LIVE_UPDATE | wxSP_3DSASH);
  m_pane->SetMinimumPaneSize(kMinPaneWidth);
  m_topTabs = new wxNotebook(m_pane, IDC_TOP_TABS, wxDefaultPosition, wxDefaultSize,
                             wxCLIP_CHILDREN);
  m_main = new wxPanel(m_pane, wxID_ANY);
  m_composerTabs = new wxNotebook(m_main, IDC_COMPOSER_TABS, wxDefaultPosition, wxDefaultSize,
                                  wxCLIP_CHILDREN);
  m_bottomTabs = new wxNotebook(m_main, IDC_BOTTOM_TABS, wxDefaultPosition, wxDefaultSize,
                                wxCLIP_CHILDREN);
  m_notice = new wxStaticText(m_main, wxID_ANY, kNoticeText);
  m_notice->SetForegroundColour(wxColour(0, 0, 255));

  // The grids over the view's grid models, whose columns and option lists are set already.
  CCafeDlgGrids& grids = Grids();
  m_expertGrid =
      orv::ui::ReportGridWindow::Create(grids.ExpertGrid(), m_bottomTabs, kCafeExpertGridId);
  m_interestGrid =
      orv::ui::ReportGridWindow::Create(grids.InterestGrid(), m_topTabs, kCafeInterestGridId);
  m_memberGrid =
      orv::ui::ReportGridWindow::Create(grids.MemberGrid(), m_topTabs, kCafeMemberGridId);
  // The user's buttons, "관심" ticks and right clicks on the recommended stocks.
  grids.InterestGrid().SetNotifyHandler([this, alive = m_alive](orv::ui::ReportNotify& nm) {
    // Once the dialog is gone, notices get 0 and never reach the grid actions.
    return *alive ? m_gridActions->OnGridNotify(nm) : 0;
  });

  m_bottomTabs->AddPage(m_expertGrid->GetWindow(), L"전문가 추천 종목");
  // Without a web view, the portal tab holds a text control with the same id.
  if (orv::ui::CWebPage::Available()) {
    m_portal = new orv::ui::CWebPage(m_bottomTabs, IDC_PORTAL);
    m_bottomTabs->AddPage(m_portal, L"인터넷 포털 정보");
  } else {
    auto* none = new wxStaticText(m_bottomTabs, IDC_PORTAL, wxString(kNotAvailableText));
    m_bottomTabs->AddPage(none, L"인터넷 포털 정보");
  }
  m_topTabs->AddPage(m_interestGrid->GetWindow(), L"카페관심종목");
  m_topTabs->AddPage(m_memberGrid->GetWindow(), L"회원관리");
  // The recommendation composer is the composer strip's one page.
  m_composer = std::make_unique<CStockRecDlg>(*this, m_view);
  // When the composer cannot be made it is reset and no rec composer is hooked. Every later use
  // checks m_composer.
  if (m_composer->Create(m_composerTabs)) {
    m_composerTabs->AddPage(m_composer->GetPage(), L"종목 추천하기");
    m_recComposer = std::make_unique<CCafeRecComposer>(*m_composer);
    SetRecComposer(m_recComposer.get());
  } else {
    m_composer.reset();
    auto* none = new wxStaticText(m_composerTabs, wxID_ANY, wxString(kNotAvailableText));
    m_composerTabs->AddPage(none, L"종목 추천하기");
  }

  m_pane->SplitVertically(m_topTabs, m_main, kDefaultPaneWidth);
}

void CCafeDlg::BindHandlers() {
  wxDialog* dlg = GetWindow();
  // Both a change in the picker and the reload button run the same selection with refresh flag -1.
  OnCommand(IDC_CAFE_PICKER, [this] { SelectCafe(-1); });
  OnCommand(IDC_RELOAD, [this] { SelectCafe(-1); });
  OnCommand(IDC_CAFE_MENU, [this] { ShowCafeMenu(); });
  // Skip lets the default sizing run. The layout is redone when the dialog or m_main changes size,
  // because it uses m_main's client size.
  dlg->Bind(wxEVT_SIZE, [this, alive = m_alive](wxSizeEvent& event) {
    event.Skip();
    if (*alive) LayoutPanes(false);
  });
  m_main->Bind(wxEVT_SIZE, [this, alive = m_alive](wxSizeEvent& event) {
    event.Skip();
    if (*alive) LayoutPanes(false);
  });
  // Only ShowDialog shows the window: any other show is turned back; a show by ShowDialog
  // reloads the cafe for a signed-in user.
  dlg->Bind(wxEVT_SHOW, [this, alive = m_alive](wxShowEvent& event) {
    event.Skip();
    if (!*alive || !event.IsShown()) return;
    if (!IsDialogShown()) {
      // The hide is deferred and checks both flags again, because ShowDialog may have shown the
      // window by the time it runs.
      GetWindow()->CallAfter([this, alive] {
        if (*alive && !IsDialogShown()) GetWindow()->Hide();
      });
      return;
    }
    // A member index of 0 means no signed-in user, so nothing is reloaded.
    if (MemberIndex() != 0) SelectCafe(-1);
  });
  // SelectCafe starts this timer; its ticks go to OnWaitTimerTick until the selection stops
  // waiting.
  m_waitTimer = std::make_unique<wxTimer>(dlg, kWaitTimerId);
  dlg->Bind(
      wxEVT_TIMER, [this, alive = m_alive](wxTimerEvent&) {
        if (*alive) OnWaitTimerTick();
      },
      kWaitTimerId);
}

// ---------------------------------------------------------------------------------------
// Layout and the pane

void CCafeDlg::LayoutPanes(bool redraw) {
  // Size events can come before BuildPanes has made the panes; the layout then does nothing.
  wxDialog* dlg = GetWindow();
  if (!dlg || !m_pane || !m_main) return;
  wxWindowUpdateLocker lock(dlg);
  const wxSize client = dlg->GetClientSize();
  m_pane->SetSize(0, m_toolbarHeight, client.x, std::max(0, client.y - m_toolbarHeight));
  const wxSize space = m_main->GetClientSize();
  // Layout mode 1 hides the composer strip and moves the notice to the top. With m_main at
  // 700x600, the notice goes to (350, 2, 400, 20) and the bottom tabs to (0, 20, 700, 580). Any
  // other mode keeps the composer strip above the notice.
  if (m_layoutMode != 1) {
    m_composerTabs->Show(true);
    m_composerTabs->SetSize(0, 0, space.x, kComposerHeight);
    m_bottomTabs->SetSize(0, kComposerHeight + kNoticeHeight, space.x,
                          std::max(0, space.y - kComposerHeight - kNoticeHeight));
    m_notice->SetSize(kNoticeLeft, kComposerHeight + 2, kNoticeWidth, kNoticeHeight);
  } else {
    m_composerTabs->Show(false);
    m_notice->SetSize(kNoticeLeft, 2, kNoticeWidth, kNoticeHeight);
    m_bottomTabs->SetSize(0, kNoticeHeight, space.x, std::max(0, space.y - kNoticeHeight));
  }
  if (redraw) dlg->Refresh();
}

void CCafeDlg::SaveLayout() {
  // The sash is stored only while the splitter is split. OnClose calls this; HideDialog does not.
  if (m_pane && m_pane->IsSplit())
    orv::win::WriteProfileInt(kSettings, kLayoutKey, m_pane->GetSashPosition());
}

void CCafeDlg::LoadLayout() {
  // A stored width is used only between 120 and 1060. An absent setting reads as 0 and keeps the
  // default 420.
  const int width = orv::win::GetProfileInt(kSettings, kLayoutKey, 0);
  // A width the window cannot hold (a broken setting) keeps the default.
  if (width >= kMinPaneWidth && width <= kWidth - kMinPaneWidth && m_pane)
    m_pane->SetSashPosition(width);
}

// ---------------------------------------------------------------------------------------
// Showing and hiding

void CCafeDlg::SetOwnerWnd(wxWindow*, bool) {}

void CCafeDlg::CenterWindow() {
  if (wxDialog* dlg = GetWindow()) dlg->CentreOnParent();
}

// Showing reuses the current layout mode as the tab.
void CCafeDlg::ShowWindow(bool show) {
  if (show)
    ShowDialog(nullptr, false, false, m_layoutMode);
  else
    HideDialog();
}

// tab is both the layout mode and the bottom tab to select: 1 hides the composer strip and selects
// the second bottom tab. An index outside the tabs leaves the selection as it is.
void CCafeDlg::ShowDialog(wxWindow* owner, bool modal, bool, int tab) {
  m_layoutMode = tab;
  LayoutPanes(true);
  if (m_bottomTabs && tab >= 0 && static_cast<size_t>(tab) < m_bottomTabs->GetPageCount())
    m_bottomTabs->SetSelection(static_cast<size_t>(tab));
  if (IsDialogShown()) {
    // Shown already: brought to the front on the asked layout.
    GetWindow()->Raise();
    return;
  }
  // Without an owner, the dialog is shown over the parent it was created with.
  orv::ui::CControlDialog::ShowDialog(owner ? owner : m_parent, modal);
}

// HideDialog stops a running import but keeps the sash. OnClose also saves it.
void CCafeDlg::HideDialog() {
  // A member import stops with the dialog; its result box still comes.
  CancelMemberImport();
  orv::ui::CControlDialog::HideDialog();
}

void CCafeDlg::OnClose() {
  CancelMemberImport();
  SaveLayout();
  orv::ui::CControlDialog::HideDialog();
}

// ---------------------------------------------------------------------------------------
// Cafe selection

int32_t CCafeDlg::PickerCafe() const {
  // Answers 0 when the picker has no value.
  int64_t value = 0;
  return GetComboValue(IDC_CAFE_PICKER, &value) ? static_cast<int32_t>(value) : 0;
}

int32_t CCafeDlg::MemberIndex() const {
  const login_info_s* login = m_view.LoginInfo();
  return login ? login->nUserIdx : 0;
}

// Prefers the snapshot the Filler stored, then the view's current one.
CafeSnapshotPtr CCafeDlg::Snapshot() const {
  return m_cafes ? m_cafes : m_view.Cafe().Snapshot();
}

size_t CCafeDlg::MasterStocks() const { return m_view.MasterStockCount(); }

void CCafeDlg::FillPicker() {
  const CafePicker_s& picker = Grids().CafePicker();
  FillComboFromOptions(IDC_CAFE_PICKER, picker.entries, picker.selected);
}

void CCafeDlg::SelectCafe(int refreshFlag) {
  // kArmTimer starts the wait timer and kWaiting leaves everything as it is. Only kSelected clears
  // the grids, applies the manager flags and requests the cafe. Its download comes back through
  // the Filler.
  const int32_t picked = PickerCafe();
  const CafeSnapshotPtr snapshot = Snapshot();
  const CafeRecordPtr cafe = snapshot ? snapshot->FindCafe(picked) : nullptr;
  switch (m_selection.Select(refreshFlag, MasterStocks(), picked, cafe.get(), MemberIndex())) {
    case CCafeSelection::Outcome::kArmTimer:
      m_waitTimer->Start(kWaitTimerMs);
      return;
    case CCafeSelection::Outcome::kWaiting:
      return;
    case CCafeSelection::Outcome::kSelected:
      break;
  }
  Grids().ClearRecGrids();
  Grids().SelectCafe(picked);
  SetComposerFlags(m_selection.ManagerFlag(), m_selection.ChiefManagerFlag());
  UpdateComposerCafe();
  m_view.Cafe().RequestCafe(picked);
}

void CCafeDlg::OnWaitTimerTick() {
  // The timer stops as soon as the selection reports that its wait is over.
  if (m_selection.OnWaitTimer(MasterStocks())) m_waitTimer->Stop();
}

bool CCafeDlg::WaitTimerRunning() const { return m_waitTimer && m_waitTimer->IsRunning(); }

// ---------------------------------------------------------------------------------------
// The composer

void CCafeDlg::SetComposerFlags(int managerFlag, bool chiefManager) {
  Grids().SetCafeManagerFlags(managerFlag, chiefManager);
  if (m_composer) m_composer->SetMemberLevel(managerFlag != 0, chiefManager);
}

void CCafeDlg::UpdateComposerCafe() {
  // The recommended stocks are passed only when the snapshot holds them for the current cafe.
  // Otherwise the composer gets an empty list, so it never checks against another cafe's stocks.
  if (!m_composer) return;
  const CafeSnapshotPtr snapshot = Snapshot();
  const int32_t cafe = m_selection.CurrentCafe();
  CafeRecordPtr record = snapshot ? snapshot->FindCafe(cafe) : nullptr;
  std::vector<CafeRecStock_s> stocks;
  if (snapshot && record && snapshot->recItemsCafe == cafe) stocks = snapshot->recStocks;
  m_composer->SetCafeInfo(record, std::move(stocks));
}

void CCafeDlg::SetRecommendItem(uint8_t market, const std::wstring& code, int kind) {
  // An empty code is ignored. The composer gets zero prices.
  if (code.empty()) return;
  if (m_composer) m_composer->SetRecommendItem(market, code, kind, 0.0, 0.0, 0.0);
  // The portal page shows the stock to recommend as well.
  ShowStockPortalPage(market, code, true);
}

// ---------------------------------------------------------------------------------------
// The portal page

void CCafeDlg::ShowStockPortalPage(uint8_t market, const std::wstring& code, bool navigate) {
  // Only the first page address is asked for.
  std::wstring url;
  m_view.StockPageUrls(market, code, &url, nullptr);
  SetPortalUrl(url, navigate);
}

// The address is kept even when the page is not loaded or there is no portal page.
void CCafeDlg::SetPortalUrl(const std::wstring& url, bool navigate) {
  m_portalUrl = url;
  if (navigate && !m_portalUrl.empty() && m_portal) m_portal->LoadURL(wxString(m_portalUrl));
}

// ---------------------------------------------------------------------------------------
// The cafe menu

CafeMenuState_s CCafeDlg::MenuState() const {
  // Without a login, the member, cafe and level fields keep their defaults.
  CafeMenuState_s state;
  if (const login_info_s* login = m_view.LoginInfo()) {
    state.memberIndex = login->nUserIdx;
    state.ownCafe = login->nOwnCafeIdx;
    state.approvedCafe = login->nApprovedCafeIdx;
    state.level = login->byUserLevel;
  }
  state.currentCafe = m_selection.CurrentCafe();
  state.managerFlag = Grids().ManagerFlag();
  state.checkToggle = m_checkToggle;
  state.autoBuyOn = m_view.AutoBuyOn();
  return state;
}

std::unique_ptr<wxMenu> CCafeDlg::BuildCafeMenu() const {
  auto menu = std::make_unique<wxMenu>();
  const CafeMenuState_s state = MenuState();
  for (const MenuItem& item : kCafeMenu) {
    if (!item.id) {
      menu->AppendSeparator();
      continue;
    }
    menu->Append(item.id, wxString(item.text));
    // Each entry is enabled by the same rule RunCommand checks again.
    menu->Enable(item.id, CafeMenuCommandState(item.id, state).enable);
  }
  return menu;
}

void CCafeDlg::ShowCafeMenu() {
  std::unique_ptr<wxMenu> menu = BuildCafeMenu();
  const int chosen = GetWindow()->GetPopupMenuSelectionFromUser(*menu);
  // wxID_NONE means the menu was dismissed.
  if (chosen != wxID_NONE) RunCommand(chosen);
}

// Commands can come from more than the menu, so the enable rule is checked again here. The admin
// page and the imports also need the user's own cafe to be selected.
void CCafeDlg::RunCommand(int command) {
  const CafeMenuState_s state = MenuState();
  if (!CafeMenuCommandState(command, state).enable) return;
  switch (command) {
    case ID_CAFE_JOIN:
      OpenCafePage(CafePage::kJoinCafe, state.currentCafe);
      break;
    case ID_CAFE_OPEN:
      OpenCafePage(CafePage::kAddCafe, state.currentCafe);
      break;
    case ID_CAFE_ITEMS:
      OpenCafePage(CafePage::kCafeItems, state.currentCafe);
      break;
    case ID_CAFE_ADMIN:
      if (IsOwnCafeSelected(state)) OpenAdminPage();
      break;
    case ID_CAFE_ADD_CUSTOMERS:
      if (IsOwnCafeSelected(state)) ImportCustomers();
      break;
    case ID_CAFE_ADD_EMPLOYEES:
      if (IsOwnCafeSelected(state)) ImportEmployees();
      break;
    case ID_CAFE_AUTO_BUY:
      OnAutoBuyCmd();
      break;
    case ID_CAFE_CHECK_TOGGLE:
      // The toggle only changes what MenuState reports.
      m_checkToggle = !m_checkToggle;
      break;
    default:
      break;
  }
}

// Without the web login nothing opens. The token is URL-encoded and the escaped id and name are
// converted to UTF-8 before the page address is built. The address goes to the main frame with its
// title.
void CCafeDlg::OpenCafePage(CafePage page, int32_t cafe) {
  CWebLogin* login = m_view.CafeWebLogin();
  if (!login) return;
  CWebLogin& web = *login;
  CafePageIdentity_s who;
  who.scriptBase = MakeScriptUrl(web.RunSetting(), CafePagePath(page));
  who.company = web.m_companyIdx;
  who.agency = web.m_agencyIdx;
  who.gdp = web.RunSetting().nGdp;
  who.deployer = web.RunSetting().nDeployer;
  who.userIndex = web.m_userIdx;
  who.token = StrUrlEncodeA(web.m_userToken);
  who.escapedId = WideToUtf8(web.m_identity.escapedId);
  who.escapedName = WideToUtf8(web.m_identity.escapedName);
  const std::string url = MakeCafePageUrl(page, who, cafe);
  m_view.WebEngine().SendNotifyMsgToMainFrame(16, 0, 0, 0, CafePageTitle(page),
                                              Utf8ToWide(url).c_str(), nullptr, 0, 0, false, 0);
}

void CCafeDlg::OpenAdminPage() {
  const CafeSnapshotPtr snapshot = Snapshot();
  const int32_t cafe = m_selection.CurrentCafe();
  const CafeRecordPtr record = snapshot ? snapshot->FindCafe(cafe) : nullptr;
  const login_info_s* login = m_view.LoginInfo();
  const app_run_setting_s* run = m_view.RunSetting();
  if (!record || !login || !run) return;
  // An empty address opens nothing.
  const std::wstring url =
      MakeCafeAdminUrl(record->adminUrl, login->nCompanyIdx, m_view.AgencyIndex(), run->nGdp,
                       run->nDeployer, cafe, login->szToken);
  if (!url.empty()) m_view.WebEngine().OpenInSystemBrowser(url);
}

void CCafeDlg::OnAutoBuyCmd() {
  // When the watch is off there is nothing to switch off, so the user gets an error box instead.
  if (!m_view.AutoBuyOn()) {
    orv::win::MessageBox(WideToUtf8(kAutoBuyOffError), "ERROR",
                         MB_OK | MB_ICONERROR);
    return;
  }
  // The command only ever switches the watch off.
  m_view.SetAutoBuy(0);
}

// ---------------------------------------------------------------------------------------
// Member import

int CCafeDlg::ImportCustomers() { return ImportMembersAndReport(kCafeMemberCustomer); }

int CCafeDlg::ImportEmployees() { return ImportMembersAndReport(kCafeMemberEmployee); }

// While an import runs, its progress box is brought to the front and 0 is answered. When the
// import cannot start (no settings, no login, no file chosen), a result box for an empty result is
// shown at once. When it starts, 1 is answered and the finish handler shows the result later.
int CCafeDlg::ImportMembersAndReport(int kind) {
  if (MemberImportRunning()) {
    m_memberProgress->Raise();
    return 0;
  }
  m_memberFiles = ChooseMemberFiles();
  if (StartMemberImport(m_memberFiles, kind, kCafeMemberFirstRow)) return 1;
  m_memberFiles.clear();
  ReportMemberImport({});
  return 0;
}

void CCafeDlg::ReportMemberImport(const CafeMemberImportResult_s& result) {
  const CafeMemberImportMessage_s message = MakeCafeMemberImportMessage(result);
  if (message.error)
    orv::win::MessageBox(WideToUtf8(message.text), "ERROR", MB_OK | MB_ICONERROR);
  else
    orv::win::MessageBox(WideToUtf8(message.text), "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

std::vector<std::wstring> CCafeDlg::ChooseMemberFiles() {
  std::vector<std::wstring> files;
  // No file name is preset: GTK's chooser would take it as a typed name and open only that.
  wxFileDialog dialog(GetWindow(), wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                      wxString(L"Excel Files (*.xls;*.xlsx)|*.xls;*.xlsx|All Files (*.*)|*.*"),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  // A cancelled chooser returns no files, so the import does not start.
  if (dialog.ShowModal() != wxID_OK) return files;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& path : paths) files.push_back(path.ToStdWstring());
  return files;
}

bool CCafeDlg::MemberImportRunning() const { return m_memberJob && m_memberJob->Running(); }

// Cancel only asks the job to stop; the job's finish handler still runs.
void CCafeDlg::CancelMemberImport() {
  if (MemberImportRunning()) m_memberJob->Cancel();
}

bool CCafeDlg::StartMemberImport(const std::vector<std::wstring>& files, int kind, int firstRow) {
  const app_run_setting_s* run = m_view.RunSetting();
  const login_info_s* login = m_view.LoginInfo();
  if (!run || !login || files.empty() || MemberImportRunning()) return false;
  // The job object is made once and reused for later imports.
  if (!m_memberJob) m_memberJob = std::make_unique<orv::ui::BackgroundJob>();
  // The import reads copies of the host's records: they may change while it runs.
  auto records = std::make_shared<std::pair<app_run_setting_s, login_info_s>>(*run, *login);
  // The cafe is fixed when the import starts; selecting another cafe later does not change it.
  const int32_t cafe = m_selection.CurrentCafe();
  ICafeViewServices& view = m_view;  // outlives the dialog and with it the import's thread
  auto work = [records, files, kind, firstRow, cafe, &view](orv::ui::JobControl& control) {
    // The application log takes lines from any thread.
    CCafeMemberImport import(records->first, records->second,
                             [&view](const std::wstring& line, int code1, int code2) {
                               view.AddLogMsg(static_cast<DWORD>(code1),
                                              static_cast<DWORD>(code2), 0, nullptr,
                                              line.c_str(), 0);
                             });
    import.Watch([&control] { return control.Cancelled(); }, &control.AbortFlag(),
                 [&control](int posted, const std::wstring& line) {
                   // The import's progress lines go to the job control, which hands them to the
                   // progress handler below.
                   control.Report(posted, 0, line);
                 });
    return import.UploadMemberFiles(files, kind, firstRow, cafe);
  };
  // Clears the progress box and the chosen files, keeps the result and shows the result box.
  auto finish = [this](CafeMemberImportResult_s result) {
    m_memberProgress.reset();
    m_memberFiles.clear();
    m_lastMemberImport = result;
    ReportMemberImport(result);
  };
  auto progress = [this](int posted, int, const std::wstring& line) {
    if (!m_memberProgress) return;
    std::wstring shown = line;
    while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r')) shown.pop_back();
    // Trailing line feeds are removed and the line is shown with its count: posted 3 and "kim\r\n"
    // show as "(3) kim". Without a progress box the line is dropped.
    m_memberProgress->Update(posted, 0, FormatW(L"(%d) %ls", posted, shown.c_str()));
  };
  // The progress box is made only after the job has started. Its cancel action runs
  // CancelMemberImport.
  if (!m_memberJob->StartFor<CafeMemberImportResult_s>(work, finish, progress)) return false;
  const wchar_t* title = kind == kCafeMemberEmployee ? L"직원 추가" : L"사용자 추가";
  m_memberProgress = std::make_unique<orv::ui::JobProgressBox>(GetWindow(), title,
                                                               [this] { CancelMemberImport(); });
  return true;
}

// ---------------------------------------------------------------------------------------

void InstallCafeDialogMaker() {
  // Registers a maker, so the host can build a cafe dialog over any view services.
  ChildMakers().cafeDialog = [](ICafeViewServices& view) -> std::unique_ptr<CPelomarCafeDialog> {
    return std::make_unique<CCafeDlg>(view);
  };
}

/*
 * Puts the split-buy board on screen and passes the user's actions to it. The view-facing host is
 * made before the CStockBoard that keeps a reference to it. Window building then runs in a fixed
 * order: the toolbar and button row, then BuildTabs, which makes the list grid, the watch grid and
 * the web view inside three tab controls, then the grid set-up, the search mode and the first
 * rows. Grid notifications, context-menu commands and the toolbar's commands go to the board. Two
 * timers redraw the scores while the board is shown and retry a reload until the master list has
 * stocks. ViewHost serves the board's host calls from the engine's stock lists and options, taking
 * the view lock wherever a record or the configuration is read or changed.
 */
#include "plugin/monitor/StockMonDlg.h"

#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/webview.h>
#include <wx/wupdlock.h>

#include <algorithm>

#include "platform/support/TextConv.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/WebPage.h"
#include "plugin/monitor/core/ForeignStockLists.h"
#include "plugin/rows/StockBuyItemRecord.h"
#include "plugin/monitor/BoardViewServices.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/AppRunSetting.h"

using orv::ui::CtrlKind;
using orv::ui::ReportNotify;

namespace {

// The dialog's starting size, passed to Create; the resize border added in BuildControls lets the
// user change it, and Layout refits the tab controls to whatever size results.
constexpr int kWidth = 1180;
constexpr int kHeight = 620;
// Boxes at top 2 get height 28-4 = 24, and labels at top 6 get 4 less (20), so every toolbar
// control ends at pixel 26.
constexpr int kToolbarHeight = 28;
constexpr int kButtonRowTop = 34;
// The three tab controls start here, below the button row, which runs from 34 down to 58.
constexpr int kGridTop = 64;
// The list tab control's width before the screen scale. The portal's lists fill this grid,
// so it is wide enough for their market, code, symbol and name columns.
constexpr int kListPaneWidth = 460;
// The size of the edit pop-up opened from the cell buttons of the band-1 high and buy time 1
// columns.
constexpr int kPopupWidth = 400;
constexpr int kPopupHeight = 100;

// Controls of the board that do nothing beyond being there.
constexpr int IDC_REALTIME = 2283;
constexpr int IDC_JOIN = 2105;
constexpr int IDC_RISE_PRESET = 2299;
constexpr int IDC_FALL_PRESET = 3427;
constexpr int IDC_BOTH_PRESET = 3429;
constexpr int IDC_NOTE = 1310;
constexpr int IDC_SCAN_LABEL = 1311;
constexpr int IDC_START_TIME = 10001;
constexpr int IDC_END_TIME = 10002;
constexpr int IDC_PAGE = 10003;
constexpr int IDC_STATE = 10004;

// The id of the stock-page entry in the context menu. OnContextCommand tells it apart from the
// preset commands by this value alone, so it has to differ from every command in
// CStockBoard::kMenuPresets.
constexpr int kMenuStockPage = 565;
// Matched by position to CStockBoard::kMenuPresets: entry i of the menu shows text i and sends
// preset i's command.
const wchar_t* const kMenuPresetTexts[5] = {
    L"&1. 가격 구간 설정 (+1 ~ +3%, -4 ~ -6%) 상승,하락구간 모두 매수",
    L"&2. 가격 구간 설정 (+3 ~ +5%, -3 ~ -5%) 상승,하락구간 모두  매수",
    L"&3. 가격 구간 설정 (+2 ~ +4%, +8 ~ +10%) 상승구간 매수",
    L"&4. 가격 구간 설정 (+3 ~ +5%, +8 ~ +10%) 상승구간 매수",
    L"&5. 가격 구간 설정 (-3 ~ -5%, -8 ~ -10%) 하락구간 매수",
};

// Turns an origin and a size into edges, e.g. Rect(60, 34, 92, 24) gives {60, 34, 152, 58}.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// The board's view of the trading view: its engine's lists and options.
class CStockMonDlg::ViewHost : public IStockBoardHost {
 public:
  // Keeps only a reference, so the view services must outlive this host and the board that uses
  // it.
  explicit ViewHost(IBoardViewServices& view) : m_view(view) {}

  // The records are the engine's: each is found, read or changed and copied under the view
  // lock, and no pointer to one leaves the lock.
  bool CopyMasterStock(uint8_t market, const std::wstring& code, BoardStock_s* out) override {
    // The lock is held through both the lookup and the copy, so the copy matches the stock that
    // was found.
    orv::win::CSingleLock lock(&Lists().ViewLock(), TRUE);
    const Stock_s* stock = Lists().FindMasterStock(market, code.c_str());
    if (stock && out) *out = CopyBoardStock(*stock);
    return stock != nullptr;
  }
  bool CopyStockByName(uint8_t market, const std::wstring& text, BoardStock_s* out) override {
    orv::win::CSingleLock lock(&Lists().ViewLock(), TRUE);
    const Stock_s* stock = Lists().SearchStockByName(market, text.c_str(), 1);
    if (stock && out) *out = CopyBoardStock(*stock);
    return stock != nullptr;
  }
  // Unlike the lookups, the count is read from the engine without taking the view lock here.
  size_t MasterStockCount() override { return m_view.Engine().MasterStockCount(); }
  std::vector<BoardStock_s> AutoBuyStocks() override {
    std::vector<BoardStock_s> stocks;
    // The copy is made inside the callback, so only copies leave the lists, in list order.
    Lists().ReadMyListStocks(
        [&stocks](const Stock_s& stock) { stocks.push_back(CopyBoardStock(stock)); });
    return stocks;
  }
  bool ChangeStock(uint8_t market, const std::wstring& code, const StockChange& change,
                   BoardStock_s* after) override {
    orv::win::CSingleLock lock(&Lists().ViewLock(), TRUE);
    Stock_s* stock = Lists().FindMasterStock(market, code.c_str());
    if (!stock) return false;
    // The change edits the engine's record in place while the lock is held, and the copy for
    // *after is taken before the lock is released, so it reflects the edit.
    change(stock->buy, stock->auto_buy);
    if (after) *after = CopyBoardStock(*stock);
    return true;
  }
  bool InAutoBuyList(uint8_t market, const std::wstring& code) override {
    return Lists().FindMyStock(market, code.c_str(), false, false) != nullptr;
  }
  bool AddToAutoBuyList(uint8_t market, const std::wstring& code, bool autoBuy) override {
    // The automatic-buy flag is given to the engine's pass only after the list accepts the stock;
    // on false the pass is left untouched.
    if (!Lists().AddOrRemoveMyStock(market, code.c_str(), 1, 0, false)) return false;
    m_view.Engine().AutoBuyPass().SetAutoBuyStock(market, code.c_str(), autoBuy);
    return true;
  }
  void RemoveFromAutoBuyList(uint8_t market, const std::wstring& code) override {
    // The engine's automatic-buy pass stops following the stock before the list call that takes
    // its entry out.
    m_view.Engine().AutoBuyPass().SetAutoBuyStock(market, code.c_str(), false);
    Lists().FindMyStock(market, code.c_str(), true, true);
  }
  void RefreshAllStockGrids() override { m_view.Engine().QuotePass().RefreshAllStockGrids(); }
  void SetCurStock(uint8_t market, const std::wstring& code) override {
    m_view.SetCurStock(market, code);
  }
  void RequestStockSelect(const std::wstring& code, int mode) override {
    m_view.RequestStockSelect(mode, code.c_str(), 0);
  }
  bool IsAutoBuyOn() override { return m_view.Engine().AutoBuyPass().AutoBuyOn(); }
  void SetAutoBuy(bool on) override { m_view.SetAutoBuy(on ? 1 : 0); }
  // The workers and the settings dialog change the configuration under the view lock.
  double DefaultBuyLimit() override {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    // The configured limit is scaled by 10,000 into won, e.g. 50 becomes 500,000.
    return m_view.Engine().Options().auto_buy_limit * 10000.0;
  }
  int32_t BoardBuyAmountManWon() override {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    // Returned unscaled: the board's band sizing takes it in units of 10,000 won.
    return m_view.Engine().Options().board_buy_amount;
  }
  int DefaultAccount(int) override {
    // The nation argument is ignored: every nation gets the first account key of the view
    // snapshots, or 1 when there is none.
    uint32_t first = 0;
    return m_view.Engine().ViewSnapshots().FirstAccountKey(&first) ? static_cast<int>(first) : 1;
  }
  int UserIndex() override { return m_view.Engine().Clock().TimerState().viewUserIndex; }
  // Converted from the engine's wide string to UTF-8 for the workbook path the board builds.
  std::string ProgramFolder() override { return WideToUtf8(m_view.Engine().ProgramFolder()); }

 private:
  // Every host call reaches the engine's stock lists through this.
  CStockLists& Lists() { return m_view.Engine().Stocks(); }
  IBoardViewServices& m_view;
};

CStockMonDlg::CStockMonDlg(IBoardViewServices& view)
    : m_view(view), m_host(std::make_unique<ViewHost>(view)) {
  // The board is made in the body, after m_host is set, because it keeps a reference to *m_host.
  m_board = std::make_unique<CStockBoard>(*m_host);
}

CStockMonDlg::~CStockMonDlg() {
  // Both timers are stopped before the unbinding below, so no tick is handled after this object is
  // gone.
  if (m_scoreTimer) m_scoreTimer->Stop();
  if (m_masterWaitTimer) m_masterWaitTimer->Stop();
  // The window may outlive this object until wx deletes it: its events must not reach here.
  if (wxDialog* dlg = GetWindow()) {
    dlg->Unbind(wxEVT_TIMER, &CStockMonDlg::OnTimer, this);
    dlg->Unbind(wxEVT_SIZE, &CStockMonDlg::OnSize, this);
  }
  if (m_watchTabs)
    m_watchTabs->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CStockMonDlg::OnWatchTabChanged, this);
  // Closes any cell edit pop-up still open, since it works on this board's grid.
  orv::ui::CloseReportEditPopup(false);
}

void CStockMonDlg::OnSize(wxSizeEvent& event) {
  // Skip lets wx's own size handling run after the tab controls are refitted.
  Layout();
  event.Skip();
}

bool CStockMonDlg::CreateFromTemplate(int, wxWindow* parent) {
  // Kept as the owner that ShowDialog falls back to when it is given none; the template id is
  // ignored.
  m_parent = parent;
  if (!Create(parent, L"추천종목 관리 + 분할매수", kWidth, kHeight)) return false;
  BuildControls();
  return true;
}

void CStockMonDlg::BuildControls() {
  wxDialog* dlg = GetWindow();
  dlg->SetWindowStyleFlag(dlg->GetWindowStyleFlag() | wxRESIZE_BORDER);
  // The toolbar row.
  int x = 4;
  // Places controls from left to right with 4-pixel gaps, e.g. the reload button at x 4 and width
  // 70 leaves the next control at x 78.
  auto add = [&](int id, CtrlKind kind, const wchar_t* text, int width) {
    const int top = kind == CtrlKind::Static ? 6 : 2;  // labels sit on the boxes' text line
    AddControl(id, kind, text, Rect(x, top, width, kToolbarHeight - 4 - (top - 2)));
    x += width + 4;
  };
  add(IDC_RELOAD, CtrlKind::Button, L"새로고침", 70);
  add(IDC_SAVE, CtrlKind::Button, L"종목한정 자동매수 설정/저장", 200);
  add(IDC_JOIN, CtrlKind::Button, L"가입", 50);
  // The labels' ids are used only here.
  add(20001, CtrlKind::Static, L"시작", 30);
  add(IDC_START_TIME, CtrlKind::Edit, L"--:--", 80);
  add(20002, CtrlKind::Static, L"종료", 30);
  add(IDC_END_TIME, CtrlKind::Edit, L"--:--", 80);
  add(IDC_AUTO_BUY_WATCH, CtrlKind::CheckBox, L"자동 감시", 90);
  add(20003, CtrlKind::Static, L"Page", 36);
  add(IDC_PAGE, CtrlKind::ComboList, L"", 90);
  add(20004, CtrlKind::Static, L"상태", 30);
  add(IDC_STATE, CtrlKind::Edit, L"준비중", 100);

  // The button row.
  AddControl(IDC_REALTIME, CtrlKind::Button, L"실시간", Rect(4, kButtonRowTop, 52, 24));
  AddControl(IDC_RISE_PRESET, CtrlKind::Button, L"+3%,+8% >>", Rect(60, kButtonRowTop, 92, 24));
  AddControl(IDC_FALL_PRESET, CtrlKind::Button, L"-3%,-8% >>", Rect(156, kButtonRowTop, 92, 24));
  AddControl(IDC_BOTH_PRESET, CtrlKind::Button, L"-3%,+3% >>", Rect(252, kButtonRowTop, 92, 24));
  AddControl(IDC_NOTE, CtrlKind::Static, L"매수 감시 종목은, 해당 조건대로 매수 진행(주의 필요).",
             Rect(350, kButtonRowTop + 4, 400, 20));
  if (wxWindow* note = GetDlgItem(IDC_NOTE)) note->SetForegroundColour(wxColour(0, 0, 255));
  AddControl(IDC_SCAN_LABEL, CtrlKind::Static, L"스캔모드", Rect(760, kButtonRowTop + 4, 60, 20));
  AddControl(IDC_SEARCH_MODE, CtrlKind::ComboList, L"", Rect(824, kButtonRowTop, 120, 24));
  AddControl(IDC_SEARCH_ON, CtrlKind::CheckBox, L"종목한정 보드", Rect(950, kButtonRowTop, 120, 24));
  if (wxWindow* check = GetDlgItem(IDC_SEARCH_ON)) check->SetForegroundColour(wxColour(255, 0, 0));
  const wchar_t* tips[3] = {L"관심종목을 자동매수로 등록시킵니다.\n상승시 매수로 등록",
                            L"관심종목을 자동매수로 등록시킵니다.\n하락시 매수로 등록",
                            L"관심종목을 자동매수로 등록시킵니다.\n상승+하락시 매수로 등록"};
  const int tipIds[3] = {IDC_RISE_PRESET, IDC_FALL_PRESET, IDC_BOTH_PRESET};
  for (int i = 0; i < 3; ++i)
    if (wxWindow* b = GetDlgItem(tipIds[i])) b->SetToolTip(tips[i]);

  // The tabs, which include the watch grid's window, are made before the board sets up the grid's
  // columns and fills its rows.
  BuildTabs();
  m_board->InitGrid();
  // Loaded before the combo is filled, so the combo selects the saved mode.
  m_board->LoadSearchMode();
  FillComboFromOptions(IDC_SEARCH_MODE, L"1:RSI 검색;2:CCI 검색;3:MACD 검색;4:S.검색;",
                       m_board->SearchMode());
  // Recorded before the first rows, so a later ReloadBuyItems call with a master list of the same
  // size keeps them.
  m_reloadedMasterCount = m_host->MasterStockCount();
  m_board->InitRows();
  uint8_t mode = 0;
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    // The mode is read under the view lock that guards the configuration; OnSearchOn writes 2 for
    // checked and 4 for unchecked.
    mode = m_view.Engine().Options().board_mode;
  }
  CheckDlgButton(IDC_SEARCH_ON, mode == 2);
  // The search controls are hidden even though their state was set above.
  ShowDlgItem(IDC_SEARCH_MODE, false);
  ShowDlgItem(IDC_SCAN_LABEL, false);
  ShowDlgItem(IDC_SEARCH_ON, false);

  // The reload waits for the master list when it is still empty.
  OnCommand(IDC_RELOAD, [this] { ReloadWhenReady(); });
  // The save button passes true as the first flag of SaveBuyItems, where closing the board passes
  // false.
  OnCommand(IDC_SAVE, [this] { m_board->SaveBuyItems(true, true); });
  OnCommand(IDC_AUTO_BUY_WATCH, [this] {
    m_board->ToggleAutoBuyWatch();
    // The check box is set again from the engine's own state, so it shows whether the watch is
    // really on after the toggle.
    UpdateAutoBuyCheck();
  });
  OnCommand(IDC_SEARCH_ON, [this] { OnSearchOn(); });
  OnCommand(IDC_SEARCH_MODE, [this] {
    int64_t value = 0;
    // The board's mode is left unchanged when the combo yields no value.
    if (GetComboValue(IDC_SEARCH_MODE, &value)) m_board->SetSearchMode(static_cast<int>(value));
  });
  // One handler serves all five notification codes of the watch grid and dispatches on the code.
  for (int code : {orv::ui::REPORT_NM_REQUESTEDIT, orv::ui::REPORT_NM_VALUECHANGED,
                   orv::ui::REPORT_NM_CHECKED, orv::ui::NM_RCLICK,
                   orv::ui::REPORT_NM_ITEMBUTTONCLICK})
    OnGridNotify(IDC_WATCH_GRID, code, [this](ReportNotify& nm) { return HandleGridNotify(nm); });

  // Both timers send their events to the dialog window, and OnTimer tells them apart by id.
  m_scoreTimer = std::make_unique<wxTimer>(dlg, kScoreTimerId);
  m_masterWaitTimer = std::make_unique<wxTimer>(dlg, kMasterWaitTimerId);
  dlg->Bind(wxEVT_TIMER, &CStockMonDlg::OnTimer, this);
  dlg->Bind(wxEVT_SIZE, &CStockMonDlg::OnSize, this);
  // The score timer runs while the board is shown (ShowDialog starts it, its first tick after
  // the board is hidden stops it): the scores are only drawn.
  UpdateAutoBuyCheck();
}

void CStockMonDlg::BuildTabs() {
  wxDialog* dlg = GetWindow();
  // Each page is a panel with a vertical sizer, so a child that is added fills it.
  auto page = [](wxNotebook* tabs, const wchar_t* title) {
    auto* panel = new wxPanel(tabs);
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    tabs->AddPage(panel, wxString(title));
    return panel;
  };
  // The grids are made on the dialog (where its controls live) and then moved to their page.
  auto fill = [](wxPanel* panel, wxWindow* child) {
    if (child->GetParent() != panel) child->Reparent(panel);
    panel->GetSizer()->Add(child, 1, wxEXPAND);
    panel->Layout();
  };
  m_listTabs = new wxNotebook(dlg, IDC_LIST_TABS);
  m_watchTabs = new wxNotebook(dlg, IDC_WATCH_TABS);
  m_portalTabs = new wxNotebook(dlg, IDC_PORTAL_TABS);

  // The list grid: the portal's exchange-wide stock lists.
  wxPanel* listPage = page(m_listTabs, L"  ");
  std::wstring listLayout;
  // The layout string pairs each caption with its width, e.g. a caption "Code" of width 80 gives
  // "Code:80;".
  for (const ForeignListColumn& c : kForeignListColumns)
    listLayout += std::wstring(c.caption) + L":" + std::to_wstring(c.width) + L";";
  if (orv::ui::ReportGridWindow* list =
          AddReportGrid(IDC_LIST_GRID, m_listGrid, listLayout, Rect(0, 0, 10, 10)))
    fill(listPage, list->GetWindow());

  // "감시 종목.등록" and the page after it show the watch grid, the third the web view.
  m_watchPages[kWatchPage] = page(m_watchTabs, L"감시 종목.등록");
  m_watchPages[kWatchPage2] = page(m_watchTabs, L"  ");
  m_watchPages[kWebPage] = page(m_watchTabs, L"  ");
  // There is one watch grid window; it starts on the first watch page, and PlaceSharedPanes moves
  // it between the two watch pages.
  m_watchGridWnd = AddReportGrid(IDC_WATCH_GRID, m_board->Grid(),
                                 Utf8ToWide(kStockBuyItemGridLayout), Rect(0, 0, 10, 10));
  if (m_watchGridWnd) fill(m_watchPages[kWatchPage], m_watchGridWnd->GetWindow());

  m_portalPage = page(m_portalTabs, L"인터넷 포털 정보");
  // Without browser support m_webView stays null, and PlaceSharedPanes' move skips a null window.
  if (orv::ui::CWebPage::Available()) {
    // The browser itself is made when a page is first loaded into it.
    m_webView = new orv::ui::CWebPage(m_portalPage, IDC_WEB_VIEW);
    fill(m_portalPage, m_webView);
  }
  m_watchTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CStockMonDlg::OnWatchTabChanged, this);

  // The tabs' 16-pixel images: a list for the stock lists and the watch grid, a page for the
  // web views.
  wxVector<wxBitmapBundle> images;
  // Image 0 is a list and image 1 is a page; the SetPageImage calls below pick them by these
  // indexes.
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_REPORT_VIEW, wxART_OTHER));
  images.push_back(wxArtProvider::GetBitmapBundle(wxART_GO_HOME, wxART_OTHER));
  for (wxNotebook* tabs : {m_listTabs, m_watchTabs, m_portalTabs}) tabs->SetImages(images);
  m_listTabs->SetPageImage(0, 0);
  m_watchTabs->SetPageImage(kWatchPage, 0);
  m_watchTabs->SetPageImage(kWatchPage2, 0);
  m_watchTabs->SetPageImage(kWebPage, 1);
  m_portalTabs->SetPageImage(0, 1);
}

// Null for any id other than the three tab controls.
wxNotebook* CStockMonDlg::Tabs(int id) const {
  switch (id) {
    case IDC_LIST_TABS:
      return m_listTabs;
    case IDC_WATCH_TABS:
      return m_watchTabs;
    case IDC_PORTAL_TABS:
      return m_portalTabs;
    default:
      return nullptr;
  }
}

void CStockMonDlg::OnWatchTabChanged(wxBookCtrlEvent& event) {
  PlaceSharedPanes(event.GetSelection());
  event.Skip();
}

void CStockMonDlg::PlaceSharedPanes(int page) {
  // One watch grid and one web view serve two pages each: they move to the page shown.
  auto move = [](wxWindow* child, wxPanel* to) {
    if (!child || !to || child->GetParent() == to) return;
    // The child leaves its old sizer before it is reparented, so the old sizer holds no entry for
    // a window it no longer contains.
    if (wxSizer* from = child->GetParent()->GetSizer()) from->Detach(child);
    child->GetParent()->Layout();
    child->Reparent(to);
    to->GetSizer()->Add(child, 1, wxEXPAND);
    to->Layout();
  };
  if (page == kWatchPage || page == kWatchPage2) {
    // The grid moves to whichever of the two watch pages is shown, and the web view goes back to
    // the portal tabs.
    if (m_watchGridWnd) move(m_watchGridWnd->GetWindow(), m_watchPages[page]);
    move(m_webView, m_portalPage);
  } else if (page == kWebPage) {
    // The third watch page borrows the web view from the portal page.
    move(m_webView, m_watchPages[kWebPage]);
  }
}

void CStockMonDlg::OnSearchOn() {
  const bool on = IsDlgButtonChecked(IDC_SEARCH_ON);
  {
    // The workers read the configuration under the view lock.
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    stock_option_s& options = m_view.Engine().Options();
    // Written under the view lock that the workers read the configuration under; these are the
    // same 2 and 4 that BuildControls reads back.
    options.board_mode = on ? 2 : 4;
    // The view saves the changed configuration when it goes.
    options.changed = 1;
  }
  // wxNotebook::SetSelection sends the page-change event, so OnWatchTabChanged moves the watch
  // grid to this page.
  if (m_watchTabs) m_watchTabs->SetSelection(kWatchPage2);
  // Every column from 21 up to the last is shown only while the box is checked.
  for (int c = 21; c < m_board->Grid().GetColumnCount(); ++c) m_board->Grid().ShowColumn(c, on);
}

void CStockMonDlg::ShowForeignStockList(
    std::shared_ptr<const std::vector<ForeignStockRow_s>> rows) {
  // Emptied first, so a null list leaves the grid empty.
  m_listGrid.ResetContent();
  if (rows) {
    m_listGrid.ReserveRecords(rows->size());
    for (const ForeignStockRow_s& r : *rows) {
      auto row = std::make_unique<orv::ui::CMyReportRecordBase>();
      // Six texts per row in a fixed order: market, code, symbol, name, exchange and nation.
      for (const std::wstring* text : {&r.market, &r.code, &r.symbol, &r.name, &r.exchange, &r.nation})
        row->AddText(*text);
      m_listGrid.AddRecord(std::move(row));
    }
  }
  m_listGrid.Populate();
}

void CStockMonDlg::Layout() {
  wxDialog* dlg = GetWindow();
  // Size events can arrive before BuildTabs has made the tab controls, so nothing is done until
  // all three exist.
  if (!dlg || !m_listTabs || !m_watchTabs || !m_portalTabs) return;
  wxWindowUpdateLocker lock(dlg);
  const wxSize size = dlg->GetClientSize();
  // The screen scale comes from the run setting and is 1 when there is none or it is not positive.
  const double scale = m_view.RunSetting() && m_view.RunSetting()->dScale > 0
                           ? m_view.RunSetting()->dScale
                           : 1.0;
  // The list tab control at the left; the watch tabs above and the portal tabs below in the
  // rest of the width.
  const int listWidth = static_cast<int>(kListPaneWidth * scale);
  // E.g. a client area of 1180 by 620 at scale 1 gives a list width of 460, a height of 552, right
  // 468 and width 708. The watch tabs then take (468, 64, 708, 276) and the portal tabs (468, 340,
  // 708, 276).
  const int height = std::max(100, size.y - kGridTop - 4);
  const int right = 4 + listWidth + 4;
  const int width = std::max(100, size.x - right - 4);
  const int upper = height / 2;
  m_listTabs->SetSize(4, kGridTop, listWidth, height);
  m_watchTabs->SetSize(right, kGridTop, width, upper);
  m_portalTabs->SetSize(right, kGridTop + upper, width, height - upper);
  if (wxWindow* note = GetDlgItem(IDC_NOTE)) note->SetSize(350, kButtonRowTop + 4, 400, 20);
}

void CStockMonDlg::UpdateAutoBuyCheck() {
  // The check box mirrors the engine's automatic-buy state, not the box's own last value.
  CheckDlgButton(IDC_AUTO_BUY_WATCH, m_view.Engine().AutoBuyPass().AutoBuyOn());
}

LRESULT CStockMonDlg::HandleGridNotify(ReportNotify& nm) {
  auto* row = static_cast<CStockBuyItemRecord*>(nm.record);
  switch (nm.code) {
    case orv::ui::REPORT_NM_REQUESTEDIT:
      // Setting cancel blocks the edit for any column the board does not accept edits on.
      if (!CStockBoard::IsEditableColumn(nm.column)) nm.cancel = TRUE;
      return 0;
    case orv::ui::REPORT_NM_CHECKED:
      m_board->OnCheckChanged(row, nm.column);
      return 0;
    case orv::ui::REPORT_NM_VALUECHANGED:
      // Value changes in the credit and automatic-buy columns are not passed to OnValueChanged.
      if (nm.column != CStockBuyItemRecord::kColCredit &&
          nm.column != CStockBuyItemRecord::kColAutoBuy)
        m_board->OnValueChanged(row, nm.column);
      return 0;
    case orv::ui::REPORT_NM_ITEMBUTTONCLICK:
      if (nm.column == CStockBoard::kColPopupHigh || nm.column == CStockBoard::kColPopupTime)
        orv::ui::GfxShowReportCtrlEditPopup(m_watchGridWnd, nm.row, nm.column, kPopupWidth,
                                            kPopupHeight, orv::ui::kEditPopupStoreOnClose);
      else if (nm.column == CStockBuyItemRecord::kColName && nm.buttonId == 4)
        m_board->RemoveRowStock(row);
      return 0;
    case orv::ui::NM_RCLICK: {
      wxMenu menu;
      menu.Append(kMenuStockPage, L"&6. 종목 정보 조회 (웹 사이트 이동)");
      for (int i = 0; i < 5; ++i) menu.Append(CStockBoard::kMenuPresets[i].command, kMenuPresetTexts[i]);
      // wxID_NONE means the menu was dismissed, so no command runs.
      const int command = GetWindow()->GetPopupMenuSelectionFromUser(menu);
      if (command != wxID_NONE) OnContextCommand(command);
      return 0;
    }
    default:
      return 0;
  }
}

void CStockMonDlg::OnContextCommand(int command) {
  std::vector<CStockBuyItemRecord*> rows;
  for (orv::ui::CMyReportRecordBase* r : m_board->Grid().GetSelectedRecords())
    rows.push_back(static_cast<CStockBuyItemRecord*>(r));
  if (command == kMenuStockPage) {
    // Only the first selected row is used, and nothing happens when its stock cannot be found.
    if (!rows.empty())
      if (const std::optional<BoardStock_s> stock = m_board->StockOfRow(rows.front()))
        m_view.RequestStockSelect(2, stock->code.c_str(), 0);
    return;
  }
  // Any other command goes to the board, which does nothing for a command it has no preset for.
  m_board->ApplyMenuPreset(command, rows);
}

void CStockMonDlg::OnTimer(wxTimerEvent& event) {
  if (event.GetId() == kScoreTimerId) {
    // The score timer stops itself on its first tick after the board is hidden.
    if (!IsDialogShown()) {
      m_scoreTimer->Stop();
      return;
    }
    m_board->RefreshScores();
  } else if (event.GetId() == kMasterWaitTimerId) {
    // Polls once a second until the master list has stocks, then stops and reloads the rows a
    // single time.
    if (m_host->MasterStockCount() > 0) {
      m_masterWaitTimer->Stop();
      ReloadRows();
    }
  }
}

void CStockMonDlg::ReloadWhenReady() {
  if (m_host->MasterStockCount() > 0) {
    ReloadRows();
  } else if (m_masterWaitTimer && !m_masterWaitTimer->IsRunning()) {
    // A timer that is already running is not restarted, so repeated reload requests share one
    // wait.
    m_masterWaitTimer->Start(1000);
  }
}

bool CStockMonDlg::WaitingForMasterList() const {
  return m_masterWaitTimer && m_masterWaitTimer->IsRunning();
}

bool CStockMonDlg::ScoreTimerRunning() const { return m_scoreTimer && m_scoreTimer->IsRunning(); }

void CStockMonDlg::SetOwnerWnd(wxWindow* owner, bool) { m_owner = owner; }

void CStockMonDlg::ShowDialog(wxWindow* owner, bool modal, bool reload, int tab) {
  // Remembered, so that ShowWindow reopens the board on the same page.
  m_pageIndex = tab;
  // A board already on screen keeps the user's unsaved edits.
  if (reload && !IsDialogShown()) ReloadWhenReady();
  UpdateAutoBuyCheck();
  Layout();
  if (m_watchTabs && tab >= 0 && tab < static_cast<int>(m_watchTabs->GetPageCount()))
    m_watchTabs->SetSelection(tab);
  // The scores are current as the board appears, then follow every second.
  if (m_scoreTimer && !m_scoreTimer->IsRunning()) {
    // Drawn once right away, so the board does not wait a full second for its first scores.
    m_board->RefreshScores();
    m_scoreTimer->Start(1000);
  }
  // Falls back to the parent given at creation when the caller passes no owner.
  orv::ui::CControlDialog::ShowDialog(owner ? owner : m_parent, modal);
}

void CStockMonDlg::HideDialog() { orv::ui::CControlDialog::HideDialog(); }

void CStockMonDlg::CenterWindow() {
  if (GetWindow()) GetWindow()->CentreOnParent();
}

void CStockMonDlg::ShowWindow(bool show) {
  // Reshown without a reload, on the page last asked for, so unsaved edits stay.
  if (show)
    ShowDialog(m_owner, false, false, m_pageIndex);
  else
    HideDialog();
}

// Only the account labels are passed on; the second argument is ignored.
void CStockMonDlg::SetAccountGroups(const AccountLabels& accounts, int) {
  m_board->SetAccountGroups(accounts);
}

void CStockMonDlg::ReloadBuyItems() {
  // The view calls this whenever it shows a new master list; only a list of another size is a
  // new load of the master codes, and the board's unsaved edits stay otherwise.
  if (m_host->MasterStockCount() == m_reloadedMasterCount) return;
  ReloadRows();
}

void CStockMonDlg::ReloadRows() {
  // The count is recorded before the reload, so a later ReloadBuyItems with the same count keeps
  // the rows just loaded.
  m_reloadedMasterCount = m_host->MasterStockCount();
  m_board->ReloadBuyItems();
}

void CStockMonDlg::OnClose() {
  // Saves without forcing but with the question, then hides the board rather than destroying it.
  m_board->SaveBuyItems(false, true);
  HideDialog();
}

void InstallMonitorMakers() {
  // Registers the maker through which the view gets its stock board as a CStockMonDlg bound to the
  // view's services.
  ChildMakers().stockBoard = [](IBoardViewServices& view) -> std::unique_ptr<CPelomarStockBoard> {
    return std::make_unique<CStockMonDlg>(view);
  };
}

/*
 * Runs the cafe data view: a wrapping toolbar above a notebook whose pages hold the cafe's stock
 * grid, the member grid and the client grid. Buttons, menus and toggles all funnel into OnCommand,
 * with the menus' stock ids translated first by MenuCommand; grid events reach OnGridNotify or
 * OnClientGridNotify. The cafe page is filled from snapshots that the owner's cafe worker delivers
 * later. The client page goes through CClientList, which downloads, filters and uploads rows and
 * reports counts back to the toolbar. A log-out empties both pages, parks each user's unsaved
 * client rows in m_keptClients and sets m_emptiedByLogout, which blocks late cafe snapshots until
 * ReloadAfterLogin restores the rows and reloads.
 */
#include "plugin/community/dataview/CafeDataView.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

#include "platform/support/GridWidthStore.h"
#include "platform/support/TextConv.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/community/cafe/CafeViewServices.h"
#include "plugin/community/dataview/DataInputDlg.h"
#include "plugin/community/web/RequestHandle.h"
#include "plugin/rows/CafeStockRecord.h"
#include "plugin/rows/GridConstraints.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/Messages.h"
#include "shared/StockRecords.h"

using orv::ui::CMyReportCtrl;
using orv::ui::ReportNotify;

// The key under which SaveColumnLayout stores the cafe grid's widths; it writes them twice, with
// the sub-keys 1 and 2.
const wchar_t kCafeDataViewKey[] = L"inspection.status";

// The column layout that CreateClientPage hands to GfxInitReportCtrl2 for the client grid:
// ';'-separated entries, each a caption, a ':' and the width with its marks.
const wchar_t kClientGridLayout[] =
    L":?5;IDX:?40;회사:?30;소속코드:?30;회사명:#150;구분:-40;회원:>40;차량검사:>45;보험:>40;"
    L"소속:c90;소속명:?80;상호:100;:?0;대표명:60;CEO.전화:100;주민번호:?90;생년월일:?80;"
    L"사업자번호:100;업태:70;업종:70;이메일:130;전화:100;핸드폰:100;홈페이지:?100;FAX:100;"
    L"지역:60;사업장주소:160;상세주소:110;우편번호:60;나라:?40;택배주소:?120;택배주소.상세:?100;"
    L"택배.우편번호:?60;담당자:60;담당자.전화:100;담당자.직급:?60;담당자.부서:?60;은행명:?60;"
    L"계좌번호:?110;예금주:?60;메모:120;가입일:80";

namespace {

// The least toolbar height before scaling; LayOut passes it through Scaled, so at scale 1.5 one
// row is 51 pixels.
constexpr int kToolbarHeight = 34;
// AddButton gives ids below this their own window id; a larger command id is re-sent by a click
// handler.
constexpr int kLargestWindowId = 32767;
// Menu item ids stop below 32767 too: the body menu's "Save", "Print" and "Print Preview" carry
// the toolkit's ids.
constexpr int kSaveMenuId = wxID_SAVE;
constexpr int kPrintMenuId = wxID_PRINT;
constexpr int kPreviewMenuId = wxID_PREVIEW;
constexpr int kOpenMenuId = wxID_OPEN;

// The command of a menu item.
int MenuCommand(int menuId) {
  switch (menuId) {
    case kSaveMenuId:
      return ID_CAFE_VIEW_SAVE;
    case kPrintMenuId:
      return ID_CAFE_VIEW_PRINT;
    case kPreviewMenuId:
      return ID_CAFE_VIEW_PREVIEW;
    case kOpenMenuId:
      return ID_CAFE_VIEW_OPEN;
    default:
      return menuId;
  }
}
constexpr int kWidthTextGridFirst = 1;  // column 0 is not written
// The member grid's layout (16 entries; the last has no width).
constexpr const wchar_t* kMemberLayout =
    L":?5;No:25;IDX:?;카페:?30;그룹:40;기간:?g40;아이디:50;이름:50;전화:?50;시작일:80;종료일:80;"
    L"환불일:?80;환불:?40;유/무료:?40;상태:?40;코멘트";
// FreezeColumns keeps this many leading columns of the member grid in place.
constexpr int kMemberFrozenColumns = 2;
// These value:label pairs are parsed into the kind picker. Their values equal their positions, so
// the choice handler can store the selection index as customerKind: picking the third entry stores
// 2, which is that entry's value.
constexpr const wchar_t* kCustomerKinds = L"0:전체고객;1:1차고객;2:2차고객;";

// The commands that need a signed-in user.
bool NeedsLogin(int id) {
  // The update-UI handler enables the ids in this table only while IsLoggedIn holds.
  static constexpr int kIds[] = {ID_CAFE_VIEW_DELETE, ID_CAFE_VIEW_SAVE,  ID_CAFE_VIEW_REFRESH,
                                 ID_CAFE_VIEW_SEARCH, ID_CAFE_VIEW_EDIT,  ID_CAFE_VIEW_ADD,
                                 ID_CAFE_VIEW_RELOAD_CLIENTS, ID_CAFE_VIEW_OPEN};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// The toolbar's client controls: shown while the client page is up.
constexpr int kClientToolIds[] = {ID_CAFE_VIEW_ADD,           ID_CAFE_VIEW_OPEN,
                                  ID_CAFE_VIEW_SAVE,
                                  ID_CAFE_VIEW_KEYWORD,       ID_CAFE_VIEW_SEARCH,
                                  ID_CAFE_VIEW_CUSTOMER_KIND, ID_CAFE_VIEW_START_DATE,
                                  ID_CAFE_VIEW_END_DATE,      ID_CAFE_VIEW_PAGE,
                                  ID_CAFE_VIEW_COUNT};

// The size, in wchar_t, of the buffer that Text hands to the language lookup.
constexpr size_t kTextChars = 512;

// A curl handle made for one command and cleaned up with it.
struct FreshHandle {
  // curl_easy_init can answer null; the destructor then skips the cleanup, and the null handle is
  // what the callers pass on.
  CURL* curl = curl_easy_init();
  ~FreshHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

// iswspace decides what is cut at both ends: "  kim " gives "kim", and a box holding only blanks
// gives an empty keyword.
std::wstring Trimmed(const wxString& text) {
  std::wstring s = text.ToStdWstring();
  size_t begin = 0, end = s.size();
  while (begin < end && std::iswspace(s[begin])) ++begin;
  while (end > begin && std::iswspace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

}  // namespace

// The view's toolbar: controls and buttons by command id, in the toolbar's order, in as many
// rows as the view's width needs; the ones the view does not use yet are made hidden.
class CCafeViewToolbar : public wxPanel {
 public:
  // A scale of zero or below falls back to 1.0, so Scaled never shrinks controls to nothing.
  CCafeViewToolbar(wxWindow* parent, double scale)
      : wxPanel(parent, IDC_CAFE_VIEW_TOOLBAR), scale_(scale > 0 ? scale : 1.0) {
    SetBackgroundColour(wxColour(0xF3, 0xF3, 0xF3));
    // The wrap sizer moves controls that overflow the width into further rows; PlaceOver measures
    // how many rows that took.
    sizer_ = new wxWrapSizer(wxHORIZONTAL);
    SetSizer(sizer_);
  }

  wxChoice* AddChoice(int id, const wchar_t* caption, const wchar_t* tip, int width) {
    // The width is in unscaled pixels: 130 at scale 1.5 becomes 195.
    auto* choice = new wxChoice(this, id, wxDefaultPosition, wxSize(Scaled(width), -1));
    if (tip && *tip) choice->SetToolTip(wxString(tip));
    return static_cast<wxChoice*>(AddControl(id, caption, choice));
  }
  wxButton* AddButton(int id, const wchar_t* caption, const wchar_t* tip) {
    // Window ids stop below 32767: a larger command id is carried by the click instead.
    const bool ownId = id < kLargestWindowId;
    auto* button = new wxButton(this, ownId ? id : wxID_ANY, wxString(caption), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    if (!ownId)
      button->Bind(wxEVT_BUTTON, [button, id](wxCommandEvent& e) {
        wxCommandEvent command(wxEVT_BUTTON, id);
        command.SetEventObject(button);
        button->GetParent()->ProcessWindowEvent(command);
      });
    if (tip && *tip) button->SetToolTip(wxString(tip));
    // A button gets no caption beside it, since its label is on it.
    return static_cast<wxButton*>(AddControl(id, nullptr, button));
  }
  // A control with its caption before it; the two stay in one row.
  wxWindow* AddControl(int id, const wchar_t* caption, wxWindow* control) {
    // Each caption and its control share one horizontal box, and the wrap sizer moves the box as a
    // single item, so a caption never ends a row without its control.
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    if (caption && *caption)
      pair->Add(new wxStaticText(this, wxID_ANY, wxString(caption)), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, Scaled(3));
    pair->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Scaled(3));
    sizer_->Add(pair, 0, wxALIGN_CENTER_VERTICAL | wxTOP, Scaled(2));
    // Control, Show and Hide find the control by this id. Adding a second control under the same
    // id leaves only the newer one reachable.
    controls_[id] = control;
    pairs_[id] = pair;
    return control;
  }
  void AddSeparator() { sizer_->AddSpacer(Scaled(8)); }
  using wxPanel::Show;
  // Hides a control with its caption.
  void Hide(int id) { Show(id, false); }
  void Show(int id, bool show) {
    auto it = pairs_.find(id);
    // Unknown ids are ignored; the recursive show hides the caption along with the control.
    if (it != pairs_.end()) sizer_->Show(it->second, show, true);
  }
  wxWindow* Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  // The result is truncated: 34 at scale 1.25 gives 42.
  int Scaled(int value) const { return static_cast<int>(value * scale_); }
  // Lays the controls out over `width` and answers the height they need (at least `minimum`).
  int PlaceOver(int width, int minimum) {
    // The first resize makes the panel as wide as the view before the sizer lays it out.
    SetSize(0, 0, width, std::max(minimum, GetSize().y));
    // The very large height lets the wrap sizer place every row without clipping; the real height
    // is measured from the children afterwards.
    sizer_->SetDimension(0, 0, width, 10000);
    int bottom = 0;
    // Only shown children count, so hidden client tools free their rows. Two rows whose last pixel
    // is 59 give 63 at scale 1, or the minimum if that is larger.
    for (wxWindow* child : GetChildren())
      if (child->IsShown()) bottom = std::max(bottom, child->GetRect().GetBottom() + 1);
    const int height = std::max(minimum, bottom + Scaled(3));
    SetSize(0, 0, width, height);
    return height;
  }

 private:
  double scale_;
  wxWrapSizer* sizer_;
  std::map<int, wxWindow*> controls_;
  std::map<int, wxSizer*> pairs_;
};

// ---------------------------------------------------------------------------------------
// Construction and teardown

CCafeDataView::CCafeDataView(ICafeViewServices* owner)
    : m_owner(owner), m_clients(std::make_unique<CClientList>(m_clientGrid)) {
  // The client list's downloads and saves go to the web server from a job thread; the window
  // thread runs its events meanwhile and the box says what is waited for.
  m_clients->SetRequestRunner([this](const std::function<void()>& request) {
    orv::ui::RunJobWithProgress(this, L"고객관리", Text(L"please.wait", L"Please wait..."),
                                [&request](orv::ui::JobControl&) { request(); });
  });
}

CCafeDataView::~CCafeDataView() {
  // The preview draws a grid of the view: it goes first.
  ClosePreview();
  // A view deleted with its parent never went through Destroy.
  SaveColumnLayout();
}

// Saves first, while the grids still exist; m_layoutSaved then turns the destructor's call into
// nothing.
bool CCafeDataView::Destroy() {
  SaveColumnLayout();
  return CDbBaseNormalView::Destroy();
}

void CCafeDataView::SaveColumnLayout() {
  // Writes at most once per view, and only after a column was hidden, shown or changed.
  if (!m_layoutChanged || m_layoutSaved) return;
  m_layoutChanged = false;
  m_layoutSaved = true;
  // Without login info, the widths go under company 0 and user 0.
  const int company = m_pLoginInfo ? m_pLoginInfo->nCompanyIdx : 0;
  const int user = m_pLoginInfo ? m_pLoginInfo->nUserIdx : 0;
  const std::wstring widths = CafeGridWidthText();
  // The same width text is stored under both sub-keys, 1 and 2.
  SaveReportColumnWidthToDb(company, user, kCafeDataViewKey, 1, widths);
  SaveReportColumnWidthToDb(company, user, kCafeDataViewKey, 2, widths);
}

std::wstring CCafeDataView::CafeGridWidthText() const {
  // Only the cafe grid's widths are kept, taken from column 1 on.
  return m_cafeGrid.GetColumnWidthText(kWidthTextGridFirst);
}

double CCafeDataView::Scale() const {
  // A missing run setting, or a scale of 0 or below, means 1.0.
  return m_pRunSetting && m_pRunSetting->dScale > 0 ? m_pRunSetting->dScale : 1.0;
}

// ---------------------------------------------------------------------------------------
// Initial update

void CCafeDataView::OnInitialUpdate() {
  // The view is built once; a second initial update returns at once.
  if (m_initialized) return;
  m_initialized = true;

  // The client list's period: the last 30 days.
  orv::win::GetLocalTime(&m_endTime);
  // The period's start keeps m_endTime's time of day and takes only the date 30 days back.
  // wxDateTime months count from 0, hence the +1.
  const wxDateTime end(wxDateTime::Now());
  const wxDateTime start = end - wxDateSpan::Days(30);
  m_startTime = m_endTime;
  m_startTime.wYear = static_cast<WORD>(start.GetYear());
  m_startTime.wMonth = static_cast<WORD>(start.GetMonth() + 1);
  m_startTime.wDay = static_cast<WORD>(start.GetDay());

  // The list gets its user and period before the toolbar is built, because CreateToolbar selects
  // the kind picker from customerKind.
  m_clients->SetUser(m_pRunSetting, m_pLoginInfo);
  m_clients->startDate = m_startTime;
  m_clients->endDate = m_endTime;
  CreateToolbar();
  // CreateClientPage adds its page to the notebook that CreateTabsAndGrids makes and does nothing
  // without it, so this order is required.
  CreateTabsAndGrids();
  CreateClientPage();
  // A workbook dropped anywhere on the view is imported into the client list.
  AcceptDroppedWorkbooksEverywhere(this);
  // The language is set before any text lookup and before the first fetch, whose page texts go
  // through Text.
  if (m_pRunSetting) m_languageId = m_pRunSetting->byLanguage;
  RefreshUITextByLanguageId(m_languageId);
  FetchClientList(true);

  // Every resize re-wraps the toolbar and sizes the notebook below it.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    // The first show loads the client list (only while someone is logged in).
    if (e.IsShown() && !m_firstShown) {
      m_firstShown = true;
      FetchClientList(true);
    }
    e.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    // Unhandled ids are skipped on, so the event keeps propagating.
    if (!OnCommand(e.GetId())) e.Skip();
  });
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // Menu items for save, print, preview and open arrive with stock ids, and MenuCommand turns
    // them into the view's commands first.
    if (!OnCommand(MenuCommand(e.GetId()))) e.Skip();
  });
  Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) {
    if (!OnCommand(e.GetId())) e.Skip();
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    // Login-bound commands follow IsLoggedIn and the timer toggle mirrors TimerRunning; every
    // other id is left to other handlers.
    if (NeedsLogin(e.GetId()))
      e.Enable(IsLoggedIn());
    else if (e.GetId() == ID_CAFE_VIEW_TIMER)
      e.Check(TimerRunning());
    else
      e.Skip();
  });
  Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    switch (e.GetId()) {
      case ID_CAFE_VIEW_PICKER:
        OnCafePicked();
        break;
      case ID_CAFE_VIEW_CUSTOMER_KIND:
        // No selection (-1) counts as 0, the first kind. The filter runs on the loaded rows, and
        // the count button shows its result.
        m_clients->customerKind = std::max(0, e.GetSelection());
        ShowClientCount(m_clients->ApplyFilter());
        break;
      case ID_CAFE_VIEW_GROUP: {
        const int at = e.GetSelection();
        // The selection indexes m_groupValues, which FillGroupPicker fills in picker order; an
        // index outside it filters by 0.
        m_clients->groupFilter =
            at >= 0 && static_cast<size_t>(at) < m_groupValues.size() ? m_groupValues[at] : 0;
        ShowClientCount(m_clients->ApplyFilter());
        break;
      }
      case ID_CAFE_VIEW_PAGE: {
        // Picker entries count from 0 and pages from 1, so the third entry asks for page 3.
        m_clients->currentPage = std::max(0, e.GetSelection()) + 1;
        ShowFetchingWindow();
        FetchGridPage(nullptr, IDC_CAFE_VIEW_CLIENT_GRID, false);
        HideFetchingWindow();
        break;
      }
      case ID_CAFE_VIEW_CARD_COMPANY:
        // The value is only stored, because the card company picker stays hidden.
        m_cardCompany = e.GetSelection();
        break;
      default:
        e.Skip();
    }
  });
  LayOut();
}

void CCafeDataView::CreateToolbar() {
  m_toolbar = new CCafeViewToolbar(this, Scale());
  CCafeViewToolbar& bar = *m_toolbar;
  bar.AddButton(10011, L"추가", L"추가");
  bar.AddButton(ID_CAFE_VIEW_OPEN, L"열기", L"엑셀 파일에서 고객을 가져옵니다");
  bar.AddButton(ID_CAFE_VIEW_SAVE, L"저장", L"저장");
  bar.AddButton(352, L"엑셀", L"export.xls");
  // The cafe picker's entries are added later, by FillCafeConstraints.
  m_cafePicker = bar.AddChoice(ID_CAFE_VIEW_PICKER, L"카페", L"가입할 카페를 선택합니다", 130);
  bar.AddSeparator();
  // The keyword box is built by hand rather than through AddChoice or AddButton, so that Enter can
  // start a search.
  m_keywordBox = new wxTextCtrl(&bar, ID_CAFE_VIEW_KEYWORD, wxEmptyString, wxDefaultPosition,
                                wxSize(bar.Scaled(60), -1), wxTE_PROCESS_ENTER);
  m_keywordBox->SetToolTip(L"Keyword");
  m_keywordBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSearchClients(); });
  bar.AddControl(ID_CAFE_VIEW_KEYWORD, L"검색", m_keywordBox);
  bar.AddButton(670, L"검색", L"검색");
  bar.AddSeparator();
  bar.AddButton(ID_CAFE_VIEW_REFRESH, L"새로고침", L"새로고침");
  bar.AddSeparator();
  bar.AddButton(ID_CAFE_VIEW_DELETE, L"삭제", L"삭제");
  bar.AddSeparator();
  wxChoice* kinds = m_kindPicker =
      bar.AddChoice(ID_CAFE_VIEW_CUSTOMER_KIND, L"벤더", L"고객사 구분", 80);
  // The kind labels are appended in list order, and the selection is the entry whose value is the
  // current customerKind.
  orv::ui::COptionList kindList;
  kindList.Parse(std::wstring_view(kCustomerKinds));
  for (const auto& entry : kindList.Entries()) kinds->Append(wxString(entry.label));
  kinds->SetSelection(kindList.IndexOfValue(m_clients->customerKind));
  // The group picker stays empty until FillGroupPicker runs after a refilling fetch.
  m_groupPicker = bar.AddChoice(ID_CAFE_VIEW_GROUP, L"소속", L"소속", 100);
  bar.AddSeparator();
  bar.AddChoice(ID_CAFE_VIEW_CARD_COMPANY, L"카드사", L"카드사", 100);
  bar.AddSeparator();
  // The pickers open on the same 30-day period that OnInitialUpdate gave m_startTime and
  // m_endTime.
  m_startDate = new wxDatePickerCtrl(&bar, ID_CAFE_VIEW_START_DATE, wxDateTime::Now() -
                                                                        wxDateSpan::Days(30));
  bar.AddControl(ID_CAFE_VIEW_START_DATE, nullptr, m_startDate);
  m_endDate = new wxDatePickerCtrl(&bar, ID_CAFE_VIEW_END_DATE, wxDateTime::Now());
  bar.AddControl(ID_CAFE_VIEW_END_DATE, nullptr, m_endDate);
  // A changed date is the list's new period: the list comes again for it.
  auto dateChanged = [this](wxDateEvent& e) {
    const wxDateTime date = e.GetDate();
    if (date.IsValid()) {
      // Both pickers share this handler; the event's id says which end of the period changes.
      SYSTEMTIME& target = e.GetId() == ID_CAFE_VIEW_END_DATE ? m_endTime : m_startTime;
      target.wYear = static_cast<WORD>(date.GetYear());
      target.wMonth = static_cast<WORD>(date.GetMonth() + 1);
      target.wDay = static_cast<WORD>(date.GetDay());
      m_clients->startDate = m_startTime;
      m_clients->endDate = m_endTime;
      // A new period restarts at page 1 and fetches without refill, so the group picker keeps its
      // entries; the page list is then rebuilt from the new result.
      m_clients->currentPage = 1;
      FreshHandle handle;
      FetchClientList(handle.curl, nullptr, 1, m_clients->pageSize, false);
      FillPageList();
    }
    e.Skip();
  };
  m_startDate->Bind(wxEVT_DATE_CHANGED, dateChanged);
  m_endDate->Bind(wxEVT_DATE_CHANGED, dateChanged);
  bar.AddSeparator();
  m_pagePicker = bar.AddChoice(ID_CAFE_VIEW_PAGE, nullptr, L"페이지를 선택할 수 있습니다", 120);
  // ShowClientCount rewrites this button's label.
  m_countButton = bar.AddButton(ID_CAFE_VIEW_COUNT, L"개수:0", nullptr);
  bar.AddSeparator();
  bar.AddButton(ID_CAFE_VIEW_DICTIONARY, L"사전", L"웹 사전을 엽니다");
  bar.AddButton(ID_CAFE_VIEW_TEST, L"테스트", L"test");
  auto* timer = new wxToggleButton(&bar, ID_CAFE_VIEW_TIMER, L"타이머", wxDefaultPosition,
                                   wxDefaultSize, wxBU_EXACTFIT);
  timer->SetToolTip(L"1초 타이머 켜기/끄기");
  bar.AddControl(ID_CAFE_VIEW_TIMER, nullptr, timer);
  // The client controls show with the client page; what nothing uses yet stays hidden.
  for (int id : {352, ID_CAFE_VIEW_CARD_COMPANY}) bar.Hide(id);
  for (int id : kClientToolIds) bar.Hide(id);
  bar.Layout();
}

void CCafeDataView::CreateTabsAndGrids() {
  // The initial size is only a placeholder; LayOut gives the notebook its real place under the
  // toolbar.
  m_tabs = new wxNotebook(this, IDC_CAFE_VIEW_TABS, wxPoint(0, 0), wxSize(208, 154));

  m_cafeGrid.SetCtrlId(IDC_CAFE_VIEW_GRID);
  // A page is added only when its grid was created. The constraint fills supply the edit choices
  // of the trade side, nation and state columns.
  if (auto* w = orv::ui::GfxInitReportCtrl2(m_cafeGrid, m_tabs, IDC_CAFE_VIEW_GRID,
                                            Utf8ToWide(kCafeInterestGridLayout))) {
    GfxFillTradeSideConstraints(m_cafeGrid.GetColumnEditOptions(CCafeStockRecord::kColTradeSide),
                                0, 1);
    GfxFillNationConstraints(m_cafeGrid.GetColumnEditOptions(CCafeStockRecord::kColNation), 0, 1);
    GfxFillBuyStateConstraints(m_cafeGrid.GetColumnEditOptions(CCafeStockRecord::kColState), 0, 1);
    // Only the cafe grid gets a notify handler, so its menus and its refusal of edits come through
    // OnGridNotify; the member grid has none.
    m_cafeGrid.SetNotifyHandler([this](ReportNotify& nm) { return OnGridNotify(nm); });
    m_tabs->AddPage(w->GetWindow(), wxString(L"카페관심종목"));
  }

  m_memberGrid.SetCtrlId(IDC_CAFE_VIEW_MEMBER_GRID);
  if (auto* w = orv::ui::GfxInitReportCtrl2(m_memberGrid, m_tabs, IDC_CAFE_VIEW_MEMBER_GRID,
                                            kMemberLayout)) {
    m_memberGrid.FreezeColumns(kMemberFrozenColumns);
    GfxFillMemberLevelConstraints(m_memberGrid.GetColumnEditOptions(5), 0, 1);
    GfxFillNationConstraints(m_memberGrid.GetColumnEditOptions(4), 0, 1);
    m_tabs->AddPage(w->GetWindow(), wxString(L"회원관리"));
  }

  // The menus live with the view and are shown by PopupGridMenu. The body menu's save, print and
  // preview items use stock ids, which MenuCommand maps back.
  m_headerMenu = std::make_unique<wxMenu>();
  m_headerMenu->Append(ID_CAFE_VIEW_HIDE_COLUMN, L"Hide Column");
  m_headerMenu->Append(ID_CAFE_VIEW_SHOW_COLUMNS, L"Show All Hiden Columns");
  m_bodyMenu = std::make_unique<wxMenu>();
  m_bodyMenu->Append(ID_CAFE_VIEW_REFRESH, L"Refresh");
  m_bodyMenu->Append(ID_CAFE_VIEW_DELETE, L"Delete");
  m_bodyMenu->Append(kSaveMenuId, L"Save");
  m_bodyMenu->AppendSeparator();
  m_bodyMenu->Append(kPrintMenuId, L"Print");
  m_bodyMenu->Append(kPreviewMenuId, L"Print Preview");
  m_bodyMenu->Append(ID_CAFE_VIEW_COPY_ALL, L"Copy All");
}

void CCafeDataView::LayOut() {
  // Size events can arrive before OnInitialUpdate has built the notebook.
  if (!m_tabs) return;
  const wxSize client = GetClientSize();
  int top = 0;
  if (m_toolbar) {
    // One row of 34 pixels when it fits; further rows when the view is narrow.
    top = m_toolbar->PlaceOver(client.x, m_toolbar->Scaled(kToolbarHeight));
    m_toolbar->Refresh();
  }
  // The notebook fills what is left; a view shorter than the toolbar gives it a height of 0.
  m_tabs->SetSize(0, top, client.x, std::max(0, client.y - top));
}

wxWindow* CCafeDataView::ToolbarControl(int id) const {
  return m_toolbar ? m_toolbar->Control(id) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The cafe tab

void CCafeDataView::OnCafePicked() {
  // The selection indexes m_pickerValues, which FillCafeConstraints fills in picker order; no
  // selection means cafe 0.
  const int selection = m_cafePicker ? m_cafePicker->GetSelection() : wxNOT_FOUND;
  const int32_t cafe =
      selection >= 0 && static_cast<size_t>(selection) < m_pickerValues.size()
          ? m_pickerValues[static_cast<size_t>(selection)]
          : 0;
  // The old rows go before the new cafe is recorded, so nothing of the previous cafe stays while
  // its reload is on the way.
  EmptyStockRows();
  m_selectedCafe = cafe;
  // Without an owner there is no snapshot to search, and the record stays null.
  m_selectedCafeRecord = m_owner ? m_owner->Cafe().Snapshot()->FindCafe(cafe) : nullptr;
  RequestCafeReload();
}

void CCafeDataView::RequestCafeReload() {
  // The worker downloads and posts the results back; nothing waits here.
  if (m_owner) m_owner->Cafe().RequestCafe(m_selectedCafe);
}

void CCafeDataView::EmptyCafeGrid() {
  EmptyStockRows();
  // From here on, FillCafeGroups and FillCafeRows ignore snapshots until ReloadAfterLogin clears
  // this flag.
  m_emptiedByLogout = true;
  // Rows the user did not save (and chose not to save at the log-out's question) are kept for
  // the same user's next log-in; another user's kept rows stay kept beside them. A second
  // notice of the same log-out finds the grid empty and keeps what the first one took.
  std::vector<ClientValues_s> unsaved = m_clients->UnsavedRows();
  if (!unsaved.empty()) m_keptClients[m_listUser] = std::move(unsaved);
  // The client list is the signed-in user's: it goes with the log-out, and the list keeps no
  // pointer to the rows that went.
  m_clients->Clear();
  // The emptied list is bound again to the current login info; the page list and the count then
  // show an empty list.
  m_clients->SetUser(m_pRunSetting, m_pLoginInfo);
  FillPageList();
  ShowClientCount(0);
}

void CCafeDataView::EmptyStockRows() {
  // Populate redraws the emptied grid. Setting m_rowsCafe to -1 makes the next snapshot's rows
  // replace the grid's rows rather than add to them.
  m_cafeGrid.ResetContent();
  m_cafeGrid.Populate();
  m_rowsCafe = -1;
}

int CCafeDataView::AddCafeItemRows(const std::vector<CafeRecStock_s>& stocks, int32_t cafeIndex,
                                   int /*unused*/, bool clearFirst) {
  // Answers 0 whatever was added; the unnamed int is not read.
  if (clearFirst) EmptyStockRows();
  AddCafeStockRows(m_cafeGrid, Scale(), stocks, cafeIndex);
  return 0;
}

int32_t CCafeDataView::FillCafeConstraints(const CafeMap& cafes, int32_t select) {
  // A negative select keeps the cafe already chosen.
  if (select < 0) select = m_selectedCafe;
  CafePicker_s picker;
  // The cafe chosen can differ from select. FillCafeColumnAndPicker answers the one it settled on,
  // and that one is stored.
  const int32_t selected = FillCafeColumnAndPicker(m_cafeGrid, cafes, &picker, select);
  m_pickerValues.clear();
  if (m_cafePicker) {
    m_cafePicker->Clear();
    for (const auto& entry : picker.entries.Entries()) {
      m_cafePicker->Append(wxString(entry.label));
      m_pickerValues.push_back(static_cast<int32_t>(entry.value));
    }
    const int index = picker.entries.IndexOfValue(selected);
    // A cafe that is missing from the picker leaves it with no selection.
    m_cafePicker->SetSelection(index >= 0 ? index : wxNOT_FOUND);
  }
  auto found = cafes.find(selected);
  // A chosen cafe that is absent from the map leaves the record null.
  m_selectedCafeRecord = found != cafes.end() ? found->second : nullptr;
  m_selectedCafe = selected;
  return selected;
}

void CCafeDataView::FillCafeGroups(const CafeSnapshotPtr& snapshot) {
  // A cafe pass that ran for the user who logged out lands after the log-out emptied the view:
  // its cafes and stocks are not shown. The next log-in asks for the new user's.
  if (snapshot && !m_emptiedByLogout)
    FillCafeConstraints(*snapshot->cafes, snapshot->currentCafeIndex);
}

void CCafeDataView::FillCafeRows(const CafeSnapshotPtr& snapshot) {
  if (!snapshot || m_emptiedByLogout) return;
  // The rows show one cafe: the stocks of another cafe replace them.
  if (snapshot->recItemsCafe != m_rowsCafe) {
    EmptyStockRows();
    m_rowsCafe = snapshot->recItemsCafe;
  }
  // For the same cafe as before, the rows are added to those already shown.
  AddCafeItemRows(snapshot->recStocks, snapshot->recItemsCafe, 0, false);
}

// ---------------------------------------------------------------------------------------
// The client list

void CCafeDataView::CreateClientPage() {
  if (!m_tabs) return;
  m_clientGrid.SetCtrlId(IDC_CAFE_VIEW_CLIENT_GRID);
  if (auto* w = orv::ui::GfxInitReportCtrl2(m_clientGrid, m_tabs, IDC_CAFE_VIEW_CLIENT_GRID,
                                            kClientGridLayout)) {
    // Client grid events go to OnClientGridNotify, not to OnGridNotify.
    m_clientGrid.SetNotifyHandler([this](ReportNotify& nm) { return OnClientGridNotify(nm); });
    m_tabs->AddPage(w->GetWindow(), wxString(L"고객관리"));
    // Workbooks dropped on the client list are imported.
    AcceptDroppedWorkbooks(w->GetWindow());
  }
  // Unlike the body menu, this menu's Refresh reloads the client list, and it also offers add,
  // edit and open.
  m_clientMenu = std::make_unique<wxMenu>();
  m_clientMenu->Append(ID_CAFE_VIEW_RELOAD_CLIENTS, L"Refresh");
  m_clientMenu->Append(ID_CAFE_VIEW_ADD, L"Add");
  m_clientMenu->Append(ID_CAFE_VIEW_EDIT, L"Edit");
  m_clientMenu->Append(ID_CAFE_VIEW_DELETE, L"Delete");
  m_clientMenu->Append(kSaveMenuId, L"Save");
  m_clientMenu->Append(kOpenMenuId, L"Open Excel File");
  m_clientMenu->AppendSeparator();
  m_clientMenu->Append(kPrintMenuId, L"Print");
  m_clientMenu->Append(kPreviewMenuId, L"Print Preview");
  m_clientMenu->Append(ID_CAFE_VIEW_COPY_ALL, L"Copy All");
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    // The client tools show only while the client page is selected.
    const bool clients = e.GetSelection() == kCafeViewClientPage;
    ShowClientTools(clients);
    // Opened after a log-in, the page downloads the list it has not had yet.
    if (clients && IsLoggedIn() && !m_clients->TopRow()) {
      ShowFetchingWindow();
      FetchClientList(true);
      HideFetchingWindow();
    }
    e.Skip();
  });
}

// Showing or hiding the client tools can change how many rows the toolbar needs, so the view lays
// out again after the toolbar does.
void CCafeDataView::ShowClientTools(bool show) {
  if (!m_toolbar) return;
  for (int id : kClientToolIds) m_toolbar->Show(id, show);
  m_toolbar->Layout();
  LayOut();
}

std::wstring CCafeDataView::Text(const wchar_t* key, const wchar_t* english) {
  // An empty lookup result falls back to the English text, so an unknown "page.fmt" gives "Page %d
  // : %d".
  wchar_t text[kTextChars] = {};
  GetKeywordFromDbByLanguage(key, english, nullptr, 0, text, kTextChars, m_languageId);
  return text[0] ? std::wstring(text) : std::wstring(english);
}

int CCafeDataView::FetchClientList(CURL* curl, const wchar_t* keyword, int page, int count,
                                   bool refill) {
  // Nothing is fetched without a login, and 0 is answered.
  if (!IsLoggedIn()) return 0;
  // The user is recorded before the fetch, so rows kept at a log-out are filed under the user
  // whose list they came from.
  m_listUser = m_pLoginInfo->nUserIdx;
  m_clients->SetUser(m_pRunSetting, m_pLoginInfo);
  const int parsed = m_clients->Fetch(curl, keyword, page, count, refill);
  // Only a refilling fetch rebuilds the group picker.
  if (refill) FillGroupPicker();
  // The edited key is cleared, because the rows it named may be gone with the new list.
  m_editedKey = {};
  // The count shows every record the list holds, not the filtered count that ApplyClientFilter
  // shows.
  ShowClientCount(static_cast<int>(m_clients->Records().size()));
  return parsed;
}

int CCafeDataView::FetchClientList(bool refill) {
  if (!IsLoggedIn()) return 0;
  // Always fetches page 1 with the list's page size; the page list is rebuilt after the fetch.
  m_clients->currentPage = 1;
  FreshHandle handle;
  const int parsed = FetchClientList(handle.curl, nullptr, 1, m_clients->pageSize, refill);
  FillPageList();
  return parsed;
}

void CCafeDataView::ReloadAfterLogin() {
  // Acts once per log-out: only after EmptyCafeGrid set the flag, and only while a user is logged
  // in.
  if (!m_emptiedByLogout || !IsLoggedIn()) return;
  m_emptiedByLogout = false;
  m_listUser = m_pLoginInfo->nUserIdx;
  // The rows this user left unsaved come back before the download, which merges them into the
  // list it brings (a stored client's edits onto its row).
  auto kept = m_keptClients.find(m_listUser);
  if (kept != m_keptClients.end()) {
    // Kept rows go into the list as imported rows and are then dropped from m_keptClients.
    for (const ClientValues_s& values : kept->second) m_clients->AddImportedRow(values);
    m_keptClients.erase(kept);
  }
  // The cafe rows went with the log-out too.
  RequestCafeReload();
  // The client list is fetched in the background, without the progress box.
  ReloadClientListQuietly();
}

void CCafeDataView::ReloadClientListQuietly() {
  // A reload on its way brings the list already.
  if (!IsLoggedIn() || m_clientReload.Running()) return;
  m_clients->SetUser(m_pRunSetting, m_pLoginInfo);
  m_clients->currentPage = 1;
  // The job is shared by the worker, which runs the request with its own handle, and by `show`,
  // which finishes the fetch on the window thread; the shared pointer keeps it alive until both
  // are done.
  auto job = std::make_shared<ClientFetchJob_s>();
  // When PrepareFetch declines, nothing starts and the view keeps showing what it had.
  if (!m_clients->PrepareFetch(nullptr, 1, m_clients->pageSize, job.get())) return;
  auto show = [this, job] {
    // As with a refilling FetchClientList, the groups, the edited key, the count and the page list
    // are all renewed.
    m_clients->FinishFetch(*job, true);
    FillGroupPicker();
    m_editedKey = {};
    ShowClientCount(static_cast<int>(m_clients->Records().size()));
    FillPageList();
  };
  const bool started = m_clientReload.Start(
      [job](orv::ui::JobControl&) {
        RequestHandle curl(nullptr);
        CClientList::RunFetch(curl.get(), job.get());
      },
      show);
  // No thread: the list stays empty, as after a download without a reply.
  if (!started) show();
}

void CCafeDataView::ReloadClientList(bool refill) {
  // A refill starts over at page 1 with no keyword; otherwise the current page is fetched again
  // with the last keyword.
  if (refill) {
    FetchClientList(true);
    return;
  }
  FreshHandle handle;
  const std::wstring keyword = m_clients->keyword;
  FetchClientList(handle.curl, keyword.c_str(), m_clients->currentPage, m_clients->pageSize,
                  false);
  FillPageList();
}

int CCafeDataView::FetchGridPage(CURL* curl, int gridId, bool refill) {
  // Only the client grid fetches pages; any other id does nothing and answers 0.
  if (gridId != IDC_CAFE_VIEW_CLIENT_GRID) return 0;
  FreshHandle fresh;
  // A caller's handle is used when one is given; otherwise a fresh one is made for this call.
  FetchClientList(curl ? curl : fresh.curl, nullptr, m_clients->currentPage, m_clients->pageSize,
                  refill);
  return 0;
}

int CCafeDataView::UploadClients(CURL* curl, int deleteMode) {
  // Without a login this answers 0; otherwise it answers the list's own result, with deleteMode
  // passed through.
  if (!IsLoggedIn()) return 0;
  m_clients->SetUser(m_pRunSetting, m_pLoginInfo);
  return m_clients->Upload(curl, deleteMode);
}

int CCafeDataView::ApplyClientFilter() {
  // The filter works on the rows the list holds, and the count button shows how many remain shown.
  const int shown = m_clients->ApplyFilter();
  ShowClientCount(shown);
  return shown;
}

void CCafeDataView::FillPageList() {
  if (!m_pagePicker) return;
  m_pagePicker->Clear();
  // The entries use the localised page format. currentPage selects its entry only when it is in
  // range: page 3 with two entries leaves no selection.
  for (const std::wstring& text : m_clients->PageTexts(Text(L"page.fmt", L"Page %d : %d")))
    m_pagePicker->Append(wxString(text));
  if (m_clients->currentPage >= 1 &&
      static_cast<unsigned>(m_clients->currentPage) <= m_pagePicker->GetCount())
    m_pagePicker->SetSelection(m_clients->currentPage - 1);
}

void CCafeDataView::FillGroupPicker() {
  if (!m_groupPicker) return;
  m_groupPicker->Clear();
  m_groupValues.clear();
  // Titles and indexes are appended together, so picker position i stands for m_groupValues[i].
  for (const auto& [title, idx] : m_clients->groups) {
    m_groupPicker->Append(wxString(title));
    m_groupValues.push_back(idx);
  }
  int at = 0;
  // The selection is the last entry whose index equals groupFilter, or else the first; with no
  // groups, nothing is selected.
  for (size_t i = 0; i < m_groupValues.size(); ++i)
    if (m_groupValues[i] == m_clients->groupFilter) at = static_cast<int>(i);
  if (!m_groupValues.empty()) m_groupPicker->SetSelection(at);
}

void CCafeDataView::ShowClientCount(int count) {
  if (m_countButton) m_countButton->SetLabel(wxString::Format(L"개수:%d", count));
}

void CCafeDataView::OnSearchClients() {
  // The trimmed keyword is stored on the list, and the filter runs over the rows already loaded,
  // without a download.
  m_clients->keyword = m_keywordBox ? Trimmed(m_keywordBox->GetValue()) : std::wstring();
  ShowFetchingWindow();
  ApplyClientFilter();
  HideFetchingWindow();
}

void CCafeDataView::OnSaveClients() {
  int added = 0, updated = 0;
  const int modified = m_clients->ModifiedCount(&added, &updated);
  // When nothing is modified, an information box appears and nothing is sent.
  if (modified < 1) {
    orv::win::MessageBox(WideToUtf8(Text(L"nothing.changed", L"Nothing changed")), "INFORMATION",
                         MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The four %d take, in order, the modified count, 0, the added count and the updated count.
  const std::wstring question = FillCounts(
      Text(L"save.changed",
           L"Do you want to save changes ? \nLeft Modified : %d\nRight Changed = %d(Add : %d, "
           L"Update : %d)\n You can save changed items all at once.You don't need to save every "
           L"time.  Do you still want to save?"),
      {modified, 0, added, updated});
  if (orv::win::MessageBox(WideToUtf8(question), "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  const int saved = SaveModifiedClients(0);
  // A save of 0 or fewer rows counts as a failure, and the modified count is reported as failed.
  if (saved > 0) {
    orv::win::MessageBox(
        WideToUtf8(FillCounts(Text(L"save.success.fmt", L"Successfully saved (success: %d, failed: %d)"),
                              {saved, 0})),
        "INFORMATION", MB_OK | MB_ICONINFORMATION);
  } else {
    orv::win::MessageBox(
        WideToUtf8(FillCounts(Text(L"save.failed.fmt", L"Failed to save (failed: %d, code: %d)"),
                              {modified, 0})),
        "ERROR", MB_OK | MB_ICONERROR);
  }
}

void CCafeDataView::OfferUnsavedClients(bool closing) {
  // Without a login there is no list to save.
  if (!IsLoggedIn()) return;
  // The list user is refreshed, so EmptyCafeGrid files any rows left after a No under this user.
  m_listUser = m_pLoginInfo->nUserIdx;
  const int unsaved = static_cast<int>(m_clients->UnsavedRows().size());
  if (unsaved < 1) return;
  // When closing, the text says unsaved rows are dropped; at a log-out, it says they return at the
  // same user's next log-in.
  const std::wstring question = FillCounts(
      closing ? L"저장하지 않은 고객 정보가 %d건 있습니다.\n프로그램을 끝내기 전에 서버에 "
                L"저장할까요?\n\n예: 지금 저장합니다.\n아니요: 저장하지 않은 고객 정보는 버려집니다."
              : L"저장하지 않은 고객 정보가 %d건 있습니다.\n로그아웃하기 전에 서버에 "
                L"저장할까요?\n\n예: 지금 저장합니다.\n아니요: 저장하지 않고 두었다가, 이번 "
                L"실행 중에 같은 사용자가 다시 로그인하면 목록에 다시 보여 줍니다.",
      {unsaved});
  // Answering No leaves the rows marked as unsaved.
  if (orv::win::MessageBox(WideToUtf8(question), "QUESTION", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  SaveModifiedClients(0);
  // What the server did not confirm is still marked: said, never dropped in silence.
  const int left = static_cast<int>(m_clients->UnsavedRows().size());
  if (left < 1) return;
  const std::wstring failure = FillCounts(
      closing ? L"고객 정보 %d건을 저장하지 못했습니다."
              : L"고객 정보 %d건을 저장하지 못했습니다.\n이번 실행 중에 같은 사용자가 다시 "
                L"로그인하면 목록에 다시 보여 줍니다.",
      {left});
  orv::win::MessageBox(WideToUtf8(failure), "ERROR", MB_OK | MB_ICONERROR);
}

void CCafeDataView::NoteUnsavedClientsGoing() {
  // Counts the shown list's unsaved rows plus every user's kept rows: 2 unsaved plus 3 kept for
  // another user gives 5.
  size_t going = m_clients->UnsavedRows().size();
  for (const auto& [user, rows] : m_keptClients) going += rows.size();
  if (going == 0) return;
  const std::wstring line =
      FillCounts(L"프로그램 종료: 저장하지 않은 고객 정보 %d건이 저장되지 않은 채 버려집니다.",
                 {static_cast<int>(going)});
  // The trading view's application log (and the host's log pane); without one, the pane alone.
  if (m_owner)
    m_owner->AddLogMsg(m_nCtrlId, 4, 0, nullptr, line.c_str(), 0);
  else
    AddLogMsg(m_nCtrlId, 4, 0, nullptr, line.c_str(), 0);
}

void CCafeDataView::OnDeleteClients() {
  // The list decides how many of the selected rows can be deleted; none gives an error box.
  const int count = m_clients->DeletableSelectedCount();
  if (count < 1) {
    orv::win::MessageBox(WideToUtf8(Text(L"nothing.selected", L"Nothing Seleted")), "ERROR",
                         MB_OK | MB_ICONERROR);
  } else if (orv::win::MessageBox(
                 WideToUtf8(FillCounts(Text(L"delete.confirm.fmt", L"Delete %d selected items?"),
                                       {count})),
                 "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    FreshHandle handle;
    // The returned count is compared with the selection, so 5 selected and 3 deleted report 2
    // failed.
    const int deleted = UploadClients(handle.curl, kClientDeleteRows);
    if (deleted < 1) {
      orv::win::MessageBox(WideToUtf8(Text(L"error.deleted", L"Can not delete.")), "ERROR",
                           MB_OK | MB_ICONERROR);
    } else {
      // After a delete, the current page is fetched again with the last keyword before the result
      // box shows.
      ReloadClientList(false);
      orv::win::MessageBox(
          WideToUtf8(FillCounts(Text(L"item.deleted.fmt",
                                     L"Item Deleted : %d (SKipped : %d, Failed : %d)"),
                                {deleted, 0, count > deleted ? count - deleted : 0})),
          "INFORMATION", MB_OK | MB_ICONINFORMATION);
    }
  }
  // The remembered grid is forgotten after every delete attempt, confirmed or not.
  m_clickedGridId = -1;
}

void CCafeDataView::OnAddClient() {
  // A fixed message, with no language lookup.
  if (!IsLoggedIn()) {
    orv::win::MessageBox("로그인이 필요합니다", "ERROR", MB_OK | MB_ICONERROR);
    return;
  }
  // Without a new row, the full list is fetched first. If there is still none, EditClient gets
  // null and opens the editor without values.
  if (!m_clients->NewRow()) FetchClientList(true);
  EditClient(m_clients->NewRow(), kEditorCompany);
}

void CCafeDataView::OnEditClient() {
  // The top row stands for the whole list and is no client of its own.
  std::vector<CWX_CLIENTS_Record*> rows;
  // Only client records other than the top row count.
  for (orv::ui::CMyReportRecordBase* row : m_clientGrid.GetSelectedRecords())
    if (auto* client = dynamic_cast<CWX_CLIENTS_Record*>(row); client && client != m_clients->TopRow())
      rows.push_back(client);
  if (rows.empty()) {
    orv::win::MessageBox(WideToUtf8(Text(L"nothing.selected", L"Nothing Seleted")), "ERROR",
                         MB_OK | MB_ICONERROR);
    return;
  }
  if (rows.size() > 1) {
    orv::win::MessageBox(WideToUtf8(Text(L"over.selected", L"Can not select over 1 item")),
                         "ERROR", MB_OK | MB_ICONERROR);
    return;
  }
  // The row is kept, by its key, as the edited record; the editor opens on its inspection form,
  // without an owner view (its labels are the captions). A client's own values are edited by a
  // double click on its row.
  m_editedKey = m_clients->KeyOf(*rows.front());
  CDataInputDlg dialog(this, nullptr, kEditorCompany, 0, nullptr, nullptr);
  dialog.SetMode(kEditorInspection);
  dialog.DoModal();
}

int CCafeDataView::RunRecordEditor(wxWindow* parent) {
  // A null parent means the view itself, and the dialog gets this view as its owner.
  CDataInputDlg dialog(parent ? parent : this, this, kEditorCompany, 1, m_pRunSetting,
                       m_pLoginInfo);
  return dialog.DoModal();
}

int CCafeDataView::EditClient(CWX_CLIENTS_Record* row, int mode) {
  CDataInputDlg dialog(this, this, mode, 1, m_pRunSetting, m_pLoginInfo);
  // Any other mode, or no row, opens the editor without values, and nothing is written back.
  if (!row || mode != kEditorCompany) return dialog.DoModal();
  dialog.SetClientValues(CClientList::ValuesOf(*row));
  // The list may be fetched again while the editor is open, freeing the row: the values go to
  // the row found again by its key.
  const CClientList::RowKey_s key = m_clients->KeyOf(*row);
  const int result = dialog.DoModal();
  // Only OK writes back. When no row has the key any more, the edited values are not written.
  if (result == wxID_OK)
    if (CWX_CLIENTS_Record* edited = m_clients->FindRow(key))
      m_clients->WriteValues(edited, dialog.ClientValues());
  return result;
}

LRESULT CCafeDataView::OnClientGridNotify(ReportNotify& nm) {
  switch (nm.code) {
    case orv::ui::REPORT_NM_VALUECHANGED:
      // The list's answer to a changed cell becomes the notification's answer.
      return m_clients->OnCellChanged(nm.record, nm.column);
    case orv::ui::NM_RCLICK:
      // The clicked grid and column are kept for the commands the menu sends.
      m_clickedGridId = nm.ctrlId;
      m_clickedColumn = nm.column;
      PopupGridMenu(*m_clientMenu);
      return 1;
    case orv::ui::REPORT_NM_REQUESTEDIT:
      // The top row stands for the whole list, and the numbers the server gives stay its own.
      if (nm.record == m_clients->TopRow() || (nm.column >= CWX_CLIENTS_Record::kColIdx &&
                                               nm.column <= CWX_CLIENTS_Record::kColAgency))
        nm.cancel = TRUE;
      return 1;
    case orv::ui::NM_DBLCLK:
      // A double click opens the row in the record editor.
      if (nm.record && nm.record != m_clients->TopRow() && IsLoggedIn())
        EditClient(dynamic_cast<CWX_CLIENTS_Record*>(nm.record), kEditorCompany);
      return 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Commands and grid notifications

bool CCafeDataView::OnCommand(int id) {
  // Refresh always reloads the cafe, whichever menu sent it; the client menu's Refresh carries
  // ID_CAFE_VIEW_RELOAD_CLIENTS instead.
  if (id == ID_CAFE_VIEW_REFRESH) {
    RequestCafeReload();
    return true;
  }
  switch (id) {
    case ID_CAFE_VIEW_SAVE:
      OnSaveClients();
      return true;
    case ID_CAFE_VIEW_DELETE:
      OnDeleteClients();
      return true;
    case ID_CAFE_VIEW_ADD:
      OnAddClient();
      return true;
    case ID_CAFE_VIEW_EDIT:
      OnEditClient();
      return true;
    case ID_CAFE_VIEW_SEARCH:
      OnSearchClients();
      return true;
    case ID_CAFE_VIEW_RELOAD_CLIENTS:
      ShowFetchingWindow();
      ReloadClientList(false);
      HideFetchingWindow();
      return true;
    case ID_CAFE_VIEW_HIDE_COLUMN:
      m_layoutChanged = true;
      // Only the cafe grid hides columns, and only a column that was clicked.
      if (m_clickedGridId == IDC_CAFE_VIEW_GRID && m_clickedColumn >= 0) {
        m_cafeGrid.ShowColumn(m_clickedColumn, false);
        m_cafeGrid.RedrawControl();
      }
      return true;
    case ID_CAFE_VIEW_SHOW_COLUMNS:
      m_layoutChanged = true;
      if (m_clickedGridId == IDC_CAFE_VIEW_GRID) {
        m_cafeGrid.ShowAllHiddenColumns();
        m_cafeGrid.RedrawControl();
      }
      return true;
    default:
      // Every other id goes to OnToolCommand, whose answer becomes this one.
      return OnToolCommand(id);
  }
}

LRESULT CCafeDataView::OnGridNotify(ReportNotify& nm) {
  // Notifications from other grids are not handled here and answer 0.
  if (nm.ctrlId != IDC_CAFE_VIEW_GRID) return 0;
  switch (nm.code) {
    case orv::ui::REPORT_NM_HEADER_RCLICK:
      m_clickedGridId = nm.ctrlId;
      m_clickedColumn = nm.column;
      PopupGridMenu(*m_headerMenu);
      return 1;
    case orv::ui::NM_RCLICK:
      m_clickedGridId = nm.ctrlId;
      m_clickedColumn = nm.column;
      PopupGridMenu(*m_bodyMenu);
      return 1;
    case orv::ui::REPORT_NM_COLUMNCHANGED:
      // A column change on a real column marks the layout for saving; answering 0 lets the grid
      // carry on.
      if (nm.column >= 0) m_layoutChanged = true;
      return 0;
    case orv::ui::REPORT_NM_REQUESTEDIT:
      // The rows' cells are edited only through the client list, which is not available:
      // an edit would change nothing that is kept.
      nm.cancel = TRUE;
      return 1;
    default:
      return 0;
  }
}

void CCafeDataView::PopupGridMenu(wxMenu& menu) {
  // Each login-bound item the menu holds is enabled by IsLoggedIn before the menu shows. Ids the
  // menu lacks are skipped, since Enable needs an existing item.
  for (int id : {ID_CAFE_VIEW_REFRESH, ID_CAFE_VIEW_DELETE, kSaveMenuId, ID_CAFE_VIEW_ADD,
                 ID_CAFE_VIEW_EDIT, ID_CAFE_VIEW_RELOAD_CLIENTS})
    if (menu.FindItem(id)) menu.Enable(id, IsLoggedIn());
  // PopupMenu returns once the menu closes, and the chosen item arrives as a menu event.
  PopupMenu(&menu);
}

// ---------------------------------------------------------------------------------------
// Embedded-view operations and messages

bool CCafeDataView::IsLoggedIn() const { return m_pLoginInfo && m_pLoginInfo->nUserIdx >= 1; }

int64_t CCafeDataView::OnReceivedMsgFromManager(int kind, UINT code, WPARAM wParam, LPARAM lParam,
                                                void*) {
  // Host messages are handed, together with the view, to RouteCafeViewHostCommand, and its answer
  // is returned.
  return RouteCafeViewHostCommand(kind, code, wParam, lParam, *this);
}

void CCafeDataView::SendToWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs the message at once on this thread, as a direct call rather than a posted message.
  WindowProc(message, wParam, lParam);
}

LRESULT CCafeDataView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MODULE_REFRESH:
      // For a refresh, lParam carries a CafeViewBranch_s pointer; every other message answers 0.
      return RouteCafeViewRefresh(wParam, reinterpret_cast<const CafeViewBranch_s*>(lParam),
                                  *this);
    case WM_MODULE_LANGUAGE:
      RouteCafeViewLanguage(wParam, lParam, *this);
      return 0;
    default:
      return 0;
  }
}

void CCafeDataView::SetCurBranchIdx(int32_t company, int32_t branch) {
  // The values are only stored here.
  m_curCompany = company;
  m_curBranch = branch;
}

void CCafeDataView::ApplyLanguage(int languageId) {
  m_languageId = languageId;
  RefreshUITextByLanguageId(languageId);
}

int CCafeDataView::RefreshUITextByLanguageId(int languageId) {
  // The view's texts (the waiting window's) are looked up in this language.
  if (languageId >= 1) m_languageId = languageId;
  return 0;
}

int CCafeDataView::RefreshWindowAll(int, SYSTEMTIME*, SYSTEMTIME*, const wchar_t*, void*, wchar_t,
                                    uint8_t) {
  // The whole view is enabled only while someone is logged in.
  Enable(IsLoggedIn());
  return 0;
}

int CCafeDataView::RefreshWindow(int command, int, SYSTEMTIME*, SYSTEMTIME*, const wchar_t*,
                                 void*, wchar_t, uint8_t) {
  // The command is stored, then the view lays out and repaints; 1 is answered.
  m_refreshArg = command;
  LayOut();
  Refresh();
  return 1;
}

// The waiting window follows the view's current language.
void CCafeDataView::ShowFetchingWindow() { ShowFetchingDataWnd(m_languageId); }

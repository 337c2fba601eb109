/*
 * Hosts the condition-search monitoring panel: two toolbars, a form, a status line and a report
 * grid, all built by OnInitialUpdate once CreateView has made the panel. Work done off the window
 * thread reaches the window only by posts to m_sink: the worker's market scan hands its progress
 * and passes over through m_mailbox, and the condition-search bookkeeping hands row changes and
 * loaded lists over through m_rowQueue and m_conditionLists, which the message handlers drain.
 * Engine options are read and written under the engine's ViewLock. DestroyView stops the worker
 * and removes the condition feed before freeing anything they call.
 */
#include "plugin/monitor/view/StockMonitoringView.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/tglbtn.h>
#include <wx/button.h>
#include <wx/weakref.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "platform/support/TextConv.h"
#include "platform/ui/DbViewBase.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/ReportGridWindow.h"
#include "platform/ui/model/ReportNotify.h"
#include "platform/ui/model/ReportRecord.h"
#include "platform/win/Clock.h"
#include "platform/win/CriticalSection.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "plugin/rows/FilteredStockRecord.h"
#include "plugin/view/engine/PelomarEngine.h"
#include "shared/AppRunSetting.h"
#include "shared/LoginInfo.h"
#include "shared/StockOption.h"
#include "shared/StockRecords.h"

namespace {

// Registry section that holds the two last chosen condition names and the two limit choices.
constexpr char kSettingsSection[] = "Settings";
// The worker asks the window to repopulate the grid.
constexpr UINT kMsgRefreshGrid = WM_APP + 0x52;
// The scan hands over its progress and its finished pass.
constexpr UINT kMsgScanProgress = WM_APP + 0x53;
constexpr UINT kMsgScanPass = WM_APP + 0x54;
// The condition-search bookkeeping hands over grid changes and an alert.
constexpr UINT kMsgConditionRows = WM_APP + 0x55;
constexpr UINT kMsgConditionAlert = WM_APP + 0x56;
constexpr UINT kMsgConditionList = WM_APP + 0x57;

// Reads the value as 0x00BBGGRR; e.g. 0x0000FF gives pure red and 0xFF0000 pure blue.
wxColour FromColorRef(uint32_t bgr) {
  return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A progress bar that writes its percentage (or its caption before the first position) over
// the bar.
class CTextProgress : public wxWindow {
 public:
  CTextProgress(wxWindow* parent, int id, const wxSize& size)
      : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_SIMPLE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
  }
  // The high end is kept above the low end so that Paint never divides by zero; e.g. SetRange(0,
  // 0) becomes a range of 0 to 1.
  void SetRange(int low, int high) {
    low_ = low;
    high_ = std::max(high, low + 1);
    Refresh();
  }
  // The first position switches the text from the caption to the percentage for good.
  void SetPos(int pos) {
    pos_ = pos;
    started_ = true;
    Refresh();
  }
  void SetCaption(const wxString& caption) {
    caption_ = caption;
    Refresh();
  }
  // The best size is the current size, so the wrapping sizer keeps the bar at the size it was
  // given.
  wxSize DoGetBestSize() const override { return GetSize(); }

 private:
  void Paint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // A position outside the range is clamped; e.g. a range of 0 to 200 with position 50 fills a
    // quarter of the width and writes 25%.
    const double ratio = std::clamp(double(pos_ - low_) / double(high_ - low_), 0.0, 1.0);
    dc.SetBrush(wxBrush(FromColorRef(0x99BBED)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, static_cast<int>(size.x * ratio), size.y);
    const wxString text = started_ ? wxString::Format("%.0f%%", ratio * 100.0) : caption_;
    // The font height follows the bar height less 6 pixels, never below 10.
    dc.SetFont(wxFontInfo(wxSize(0, std::max(10, size.y - 6))).FaceName("Arial"));
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
  }
  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  bool started_ = false;
  wxString caption_ = "----";
};

// A row is made from a copy of the stock: it keeps the stock's market and code, never the
// engine's record.
Stock_s RowStock(const ScanStock_s& found) {
  Stock_s copy;
  copy.market = found.market;
  copy.market_letter = found.marketLetter;
  std::wcsncpy(copy.code, found.code.c_str(), kStockCodeLen);
  copy.signal_score = found.signalScore;
  copy.signal_score_prev = found.signalScorePrev;
  copy.secondary_score = found.secondaryScore;
  copy.secondary_score_prev = found.secondaryScorePrev;
  return copy;
}

// Only the current price and the change rate come from the scan; the other values keep their
// defaults unless the caller sets them, as ApplyConditionRows does for the maximum quantity and
// the condition count.
FilteredStockValues RowValues(const ScanStock_s& found) {
  FilteredStockValues values;
  values.curPrice = found.curPrice;
  values.changeRate = found.changeRate;
  return values;
}

// The height a wrapping bar needs over `width`.
int WrappedHeight(wxPanel* bar, int width) {
  // Lays the bar's wrapping sizer out over the given width with an ample height, then takes the
  // lowest bottom of the shown children plus 2; a missing bar or sizer needs 0.
  if (!bar || !bar->GetSizer()) return 0;
  wxSizer* sizer = bar->GetSizer();
  // The height only has to be large enough that the wrapping depends on the width alone.
  sizer->SetDimension(0, 0, width, 4000);
  int bottom = 0;
  for (wxSizerItem* item : sizer->GetChildren())
    if (item->IsShown()) bottom = std::max(bottom, item->GetRect().GetBottom() + 1);
  return bottom + 2;
}

}  // namespace

CStockMonitoringView::CStockMonitoringView(IMonitorViewServices& view, int id)
    : m_view(view), m_idText(MonitorViewIdText(id)) {
  // The limits are read from the options already at construction, before any window exists.
  RecomputeLimits();
}

CStockMonitoringView::~CStockMonitoringView() { DestroyView(); }

// The user index comes from the engine clock's timer state and keys this view's stored settings.
int CStockMonitoringView::UserIndex() const {
  return m_view.Engine().Clock().TimerState().viewUserIndex;
}

// A login record with a nonzero user index counts as signed in; no record at all counts as signed
// out.
bool CStockMonitoringView::SignedIn() const {
  const login_info_s* login = m_view.LoginInfo();
  return login && login->nUserIdx != 0;
}

bool CStockMonitoringView::AutoTradeAllowed() const { return m_view.WebAutoTradeAllowed(); }

bool CStockMonitoringView::HasBrokerAgent() const {
  // The agents are made anew by every login: the view asks for one when the command comes
  // instead of keeping a pointer the next login would leave dangling.
  return m_view.Engine().BrokerLogins().AgentRoles().primary != nullptr;
}

// Caches the per-stock and daily limits in won from the option values, read under the engine's
// lock; each limit change calls it again.
void CStockMonitoringView::RecomputeLimits() {
  orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
  const stock_option_s& options = m_view.Engine().Options();
  m_perStockLimitWon = LimitWon(options.per_stock_buy_limit);
  m_dailyLimitWon = LimitWon(options.daily_buy_limit);
}

bool CStockMonitoringView::CreateView(const wchar_t* className, DWORD style, const RECT& rect,
                                      wxWindow* parent, UINT id) {
  // Fails without a parent or when the panel already exists, so a second call makes no second
  // panel.
  if (!parent || m_panel) return false;
  m_panel = new wxPanel(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                        wxSize(rect.right - rect.left, rect.bottom - rect.top),
                        wxTAB_TRAVERSAL | wxCLIP_CHILDREN,
                        className ? wxString(className) : wxString("CStockMonitoringView"));
  // m_panelRef is what DestroyView destroys; m_panel is cleared by the panel's destroy handler
  // bound in OnInitialUpdate.
  m_panelRef = m_panel;
  // Only the WS_VISIBLE bit of the style is used.
  m_panel->Show((style & WS_VISIBLE) != 0);
  OnInitialUpdate();
  return true;
}

wxWindow* CStockMonitoringView::GetWindow() { return m_panel; }

// The order matters: the stored settings load before the toolbars and the form, since BuildForm
// checks the mode button from m_mode and FillCombos selects it; the grid and the message sink
// exist before the worker that posts to them, and the worker starts last.
void CStockMonitoringView::OnInitialUpdate() {
  const double scale = m_view.Scale();
  // The font height is 12 times the scale; e.g. at a scale of 1.5 it is 18.
  m_panel->SetFont(wxFontInfo(wxSize(0, static_cast<int>(std::lround(12 * scale)))));
  RecomputeLimits();
  // The settings start from the members' current values before LoadMonitorSettings fills them in.
  MonitorSettings_s settings{m_writeLog, m_mode};
  LoadMonitorSettings(UserIndex(), &settings);
  m_writeLog = settings.writeRealTimeLog;
  m_mode = settings.mode;
  BuildToolbars();
  BuildForm();
  FillCombos();

  m_gridWindow = orv::ui::GfxInitReportCtrl2(m_grid, m_panel, IDC_MONITOR_GRID,
                                             Utf8ToWide(kFilteredStockGridLayout));
  if (m_gridWindow) {
    m_grid.SetCtrlId(IDC_MONITOR_GRID);
    // Of the 54 columns the last two are hidden.
    m_grid.ShowColumn(kFilteredStockColumns - 2, false);
    m_grid.ShowColumn(kFilteredStockColumns - 1, false);
    BindConditionColumn();
    // The grid handler runs OnGridNotify only while the shared flag can still be locked, that is
    // while this object holds m_alive; otherwise it returns 0.
    std::weak_ptr<bool> alive = m_alive;
    m_grid.SetNotifyHandler([this, alive](orv::ui::ReportNotify& nm) -> LRESULT {
      return alive.lock() ? OnGridNotify(nm) : 0;
    });
  }

  m_sink = std::make_unique<orv::ui::MessageTarget>();
  // Repopulation asked for by the worker through the post callback given to CMonitoringThread.
  m_sink->OnMessage(kMsgRefreshGrid, [this](WPARAM, LPARAM) -> LRESULT {
    m_grid.Populate();
    m_grid.RedrawControl();
    return 0;
  });
  m_sink->OnMessage(kMsgScanProgress, [this](WPARAM, LPARAM) -> LRESULT {
    // The progress is shown only when the mailbox had one to take.
    ScanProgress_s progress;
    if (m_mailbox->TakeProgress(&progress)) ShowScanProgress(progress);
    return 0;
  });
  m_sink->OnMessage(kMsgScanPass, [this](WPARAM, LPARAM) -> LRESULT {
    ScanPassResult_s pass;
    if (m_mailbox->TakePass(&pass)) ShowScanPass(pass);
    return 0;
  });
  // The window handle is captured by value, so the worker's callbacks post to it without touching
  // this object.
  const HWND sink = m_sink->GetSafeHwnd();
  IMonitorViewServices* owner = &m_view;
  m_thread = std::make_unique<CMonitoringThread>(
      [owner] {
        const app_run_setting_s* run = owner->RunSetting();
        return !run || __atomic_load_n(&run->nAppRunning, __ATOMIC_RELAXED) != 0;
      },
      [sink] { orv::ui::PostMessage(sink, kMsgRefreshGrid); });
  // The worker keeps its own atomic copy of the mode; every later mode change stores it again.
  m_thread->mode.store(m_mode);
  // The scan runs on the worker: it copies the master list under the engine's lock, calls
  // the module with no lock held and hands its copies to this window through the mailbox.
  CMonitoringThread* worker = m_thread.get();
  CPelomarEngine* engine = &m_view.Engine();
  std::shared_ptr<CScanMailbox> mailbox = m_mailbox;
  // The hooks capture the engine, the worker and the mailbox, not this, so the scan reaches only
  // objects that outlive the worker or are reset after it stops.
  CMarketScan::Hooks hooks;
  hooks.readMaster = [engine] { return CMarketScan::CopyMaster(*engine); };
  hooks.signal = [engine](int kind, bool flag, const double(&params)[kSignalParamCount],
                          double* out) {
    return engine->AutoBuyPass().CalcTradeSignal(kind, flag, params, out);
  };
  hooks.storeScores = [engine](const ScanStock_s& stock) {
    CMarketScan::StoreScores(*engine, stock);
  };
  hooks.going = [worker] { return worker->Going(); };
  hooks.pause = [worker](DWORD ms) { return worker->Pause(ms); };
  // The per-order limit and the split-buy interval are read under the view lock each time the scan
  // asks.
  hooks.settings = [engine](double* perOrder, double* checkInterval) {
    orv::win::CSingleLock lock(&engine->ViewLock(), TRUE);
    *perOrder = engine->Options().per_order_limit;
    *checkInterval = engine->Options().split_buy_interval_ms;
  };
  // Progress and the finished pass each leave a copy in the mailbox, then a post wakes the window
  // thread to take it.
  hooks.progress = [mailbox, sink](const ScanProgress_s& progress) {
    mailbox->PutProgress(progress);
    orv::ui::PostMessage(sink, kMsgScanProgress);
  };
  hooks.finished = [mailbox, sink](const ScanPassResult_s& pass) {
    mailbox->PutPass(pass);
    orv::ui::PostMessage(sink, kMsgScanPass);
  };
  m_scan = std::make_unique<CMarketScan>(std::move(hooks));

  // The condition searches: stocks copied from the master list under the engine's lock, grid
  // changes handed to this window in order.
  m_sink->OnMessage(kMsgConditionRows, [this](WPARAM, LPARAM) -> LRESULT {
    // Every queued action is taken at once, so a later post may find the queue drained and apply
    // nothing.
    ApplyConditionRows(m_rowQueue->TakeAll());
    return 0;
  });
  m_sink->OnMessage(kMsgConditionAlert, [this](WPARAM, LPARAM) -> LRESULT {
    m_view.QueueAlertSound(2, 1);
    return 0;
  });
  m_sink->OnMessage(kMsgConditionList, [this](WPARAM, LPARAM) -> LRESULT {
    for (const ConditionList_s& loaded : m_conditionLists->TakeAll()) ShowConditionList(loaded);
    return 0;
  });
  ConditionHooks_s conditionHooks;
  // Only stocks of the domestic market are copied out; for any other market, or a code for which
  // the callback never runs, the hook returns false.
  conditionHooks.findStock = [engine](const std::wstring& code, ScanStock_s* out) {
    bool domestic = false;
    engine->Stocks().ReadMasterStock(code.c_str(), [&](const Stock_s& stock) {
      domestic = stock.market == kMarketDomestic;
      if (domestic) *out = CMarketScan::CopyStock(stock);
    });
    return domestic;
  };
  conditionHooks.setPrice = [engine](const std::wstring& code, double price) {
    engine->Stocks().SetMasterStockPrice(code.c_str(), price);
  };
  // Builds the condition search's configuration from the worker's mode and scan flag and from the
  // options read under the view lock; the rise limit, daily limit and check interval are filled
  // both under limits and at the top level.
  conditionHooks.config = [engine, worker] {
    ConditionConfig_s config;
    config.mode = worker->mode.load();
    orv::win::CSingleLock lock(&engine->ViewLock(), TRUE);
    const stock_option_s& options = engine->Options();
    const MonitorRules_s rules = RulesOf(options);
    config.requiredCount = RequiredConditions(rules);
    config.perStockLimitWon = LimitWon(options.per_stock_buy_limit);
    config.maxStocks = options.auto_buy_max_stocks;
    config.alert = options.expert_alert != 0;
    config.limits.riseLimit = options.auto_buy_rise_limit;
    config.limits.orderStart = options.buy_start_time;
    config.limits.orderEnd = options.buy_end_time;
    config.limits.dailyLimitWon = LimitWon(options.daily_buy_limit);
    config.limits.waitMs = options.auto_buy_delay_ms;
    config.limits.checkIntervalMs = options.split_buy_interval_ms;
    config.autoBuyOn = worker->scanRunning.load() != 0;
    config.perOrderWon = options.per_order_limit;
    config.checkIntervalMs = options.split_buy_interval_ms;
    config.riseLimit = options.auto_buy_rise_limit;
    config.dailyLimitWon = LimitWon(options.daily_buy_limit);
    for (int slot = 0; slot < kConditionBuySlots; ++slot)
      config.buyConditions[slot] = options.buy_condition[slot];
    // The sell conditions are the first two names of the chosen sell list ("name;name;").
    const std::wstring sells = options.chosen_sell_conditions;
    size_t start = 0;
    // At most kConditionSellSlots names are taken; e.g. with two slots, A;B;C; gives A and B, and
    // a lone A gives A with the second slot left empty.
    for (int slot = 0; slot < kConditionSellSlots && start < sells.size(); ++slot) {
      size_t end = sells.find(L';', start);
      if (end == std::wstring::npos) end = sells.size();
      config.sellConditions[slot] = sells.substr(start, end - start);
      start = end + 1;
    }
    return config;
  };
  conditionHooks.alert = [sink] { orv::ui::PostMessage(sink, kMsgConditionAlert); };
  conditionHooks.stockOut = [engine](const std::wstring& code) {
    engine->OnMonitorStockOut(code.c_str());
  };
  std::shared_ptr<CConditionRowQueue> rowQueue = m_rowQueue;
  // Row changes are queued in order with one post after each, and the window thread applies them
  // in that order.
  conditionHooks.rows = [rowQueue, sink](const ConditionRowAction_s& action) {
    rowQueue->Put(action);
    orv::ui::PostMessage(sink, kMsgConditionRows);
  };
  // Whether the stock is held is checked under the view lock.
  conditionHooks.isHeld = [engine](const std::wstring& code) {
    orv::win::CSingleLock lock(&engine->ViewLock(), TRUE);
    return engine->Stocks().IsHeldStock(code.c_str()) != 0;
  };
  conditionHooks.log = [engine](const std::wstring& text) {
    engine->Logs().AddLogMsg(0, 5, 0, L"", text.c_str(), 0);
  };
  m_conditions = std::make_unique<CConditionSearch>(m_log, std::move(conditionHooks));
  // The broker's condition searches arrive on the quote thread; the view's entry points are
  // safe from any thread, and the feed is removed before they go.
  CQuotePass::ConditionFeed_s feed;
  CConditionSearch* conditions = m_conditions.get();
  // The list feed captures this; LoadConditionList only parses, queues the result and posts, so
  // the combo and the column change on the window thread.
  feed.list = [this](const std::wstring& list) { LoadConditionList(list, true); };
  feed.result = [conditions](const std::wstring& matches, const std::wstring& name) {
    conditions->OnConditionSearchResult(matches, name);
  };
  feed.event = [conditions](const std::wstring& code, const std::wstring& type,
                            const std::wstring& name) {
    conditions->OnStreamConditionEvent(code, type, name);
  };
  engine->QuotePass().SetConditionFeed(std::move(feed));
  CMarketScan* scan = m_scan.get();
  // Each worker pass runs one market scan with the mode current at that moment.
  m_thread->SetScanPass([scan, worker] { scan->ScanMarket(worker->mode.load()); });

  m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Layout runs before Skip so the children are placed at the new size.
    LayOut();
    e.Skip();
  });
  m_panel->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    // Each time the panel is shown the limit selections and both check boxes are read again from
    // the options.
    if (e.IsShown()) OnShown();
    e.Skip();
  });
  // The container may take the window down first (the host's pane at its exit): the timers
  // that would reach it stop with it.
  m_panel->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    // Only the panel's own destroy event clears the pointers; after it LayOut and UpdateSummary
    // find them null and do nothing to the window.
    if (e.GetEventObject() == m_panel) {
      if (m_refreshTimer) m_refreshTimer->Stop();
      m_summaryLabel = nullptr;
      m_panel = nullptr;
    }
    e.Skip();
  });
  // The panel owns the refresh timer, so its ticks arrive through the panel's wxEVT_TIMER binding
  // below.
  m_refreshTimer = std::make_unique<wxTimer>(m_panel, MONITOR_TIMER_REFRESH);
  m_panel->Bind(wxEVT_TIMER, [this](wxTimerEvent& e) { OnTimer(e.GetId()); });
  // The panel was shown in CreateView before the show handler was bound, so the first fill is done
  // here.
  OnShown();
  LayOut();
  UpdateSummary();
  // Starts the worker without a question.
  StartBuyMonitoring(true, false);
}

// With start true and the worker not running, the worker starts; in every other case, start true
// while running included, it is stopped. With ask, a No answer leaves it as it is.
void CStockMonitoringView::StartBuyMonitoring(bool start, bool ask) {
  if (!m_thread) return;
  const bool running = m_thread->Started();
  if (ask && !AskYesNo(running ? L"Stop Thread?\n\nStop?" : L"Start Buy Monitoring ?")) return;
  if (start && !running) {
    m_thread->Start();
    return;
  }
  // The worker is joined: nothing it reads may go before it has ended.
  m_thread->Stop();
}

// Builds the two wrapping toolbars; every width is multiplied by the host scale, e.g. a 110-wide
// combo is 165 at a scale of 1.5.
void CStockMonitoringView::BuildToolbars() {
  const double scale = m_view.Scale();
  auto scaled = [scale](int w) { return static_cast<int>(std::lround(w * scale)); };
  auto bar = [this](int id) {
    auto* panel = new wxPanel(m_panel, id);
    panel->SetSizer(new wxWrapSizer(wxHORIZONTAL));
    return panel;
  };
  auto add = [](wxPanel* panel, wxWindow* control) {
    panel->GetSizer()->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  };
  auto separator = [](wxPanel* panel) { panel->GetSizer()->AddSpacer(6); };
  auto combo = [&](wxPanel* panel, int id, const wchar_t* caption, const wchar_t* tip,
                   int width) {
    add(panel, new wxStaticText(panel, wxID_ANY, wxString(caption)));
    auto* choice = new wxChoice(panel, id, wxDefaultPosition, wxSize(scaled(width), -1));
    choice->SetToolTip(wxString(tip));
    add(panel, choice);
    return choice;
  };
  auto button = [&](wxPanel* panel, int id, const wchar_t* text) {
    auto* b = new wxButton(panel, id, wxString(text), wxDefaultPosition, wxDefaultSize,
                           wxBU_EXACTFIT);
    // The theme's padding would clip a short caption of an exactly fitted button.
    b->SetMinSize(wxSize(b->GetTextExtent(wxString(text)).x + scaled(18), -1));
    add(panel, b);
    return b;
  };

  m_mainBar = bar(IDR_MONITOR_MAIN_TOOLBAR);
  m_modeCombo = combo(m_mainBar, IDC_MONITOR_MODE_COMBO, L"모드", L"실시간 검색 모드", 110);
  m_autoBuy = new wxToggleButton(m_mainBar, IDC_MONITOR_AUTO_BUY, wxString(L"자동매수"),
                                 wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // The toggle button gets the same padding as the exactly fitted buttons.
  m_autoBuy->SetMinSize(wxSize(m_autoBuy->GetTextExtent(wxString(L"자동매수")).x + scaled(18), -1));
  m_autoBuy->SetForegroundColour(FromColorRef(0x0000FF));
  add(m_mainBar, m_autoBuy);
  button(m_mainBar, IDC_MONITOR_HIDDEN, L"")->Hide();
  button(m_mainBar, IDC_MONITOR_SETTINGS, L"설정");
  separator(m_mainBar);
  auto* caption = new wxStaticText(m_mainBar, IDC_MONITOR_CAPTION, wxString("..."),
                                   wxDefaultPosition, wxSize(scaled(50), -1));
  caption->SetToolTip("...");
  add(m_mainBar, caption);
  separator(m_mainBar);
  m_moduleCombo = combo(m_mainBar, IDC_MONITOR_MODULE_COMBO, L"DLL", L"사용자 DLL 선택", 110);
  button(m_mainBar, IDC_MONITOR_REREGISTER, L"재등록");
  separator(m_mainBar);
  button(m_mainBar, IDC_MONITOR_CLEAR, L"삭제");
  separator(m_mainBar);
  // The bar starts with a range of 0 to 100 and shows its caption until the first scan position
  // arrives.
  auto* progress = new CTextProgress(m_mainBar, IDC_MONITOR_PROGRESS, wxSize(scaled(50), 18));
  progress->SetToolTip(wxString(L"작업진행률"));
  progress->SetRange(0, 100);
  m_progress = progress;
  add(m_mainBar, progress);

  m_limitBar = bar(IDR_MONITOR_LIMIT_TOOLBAR);
  m_stockLimitCombo =
      combo(m_limitBar, IDC_MONITOR_STOCK_LIMIT, L"종목당", L"종목당 한계 금액", 96);
  separator(m_limitBar);
  m_dailyLimitCombo = combo(m_limitBar, IDC_MONITOR_DAILY_LIMIT, L"1일", L"1일 한계 금액", 96);

  // Button and choice events of both bars go to one handler each, chosen by id; any other id is
  // skipped on.
  for (wxPanel* panel : {m_mainBar, m_limitBar}) {
    panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      switch (e.GetId()) {
        case IDC_MONITOR_SETTINGS: OnShowAutoBuySettings(); break;
        case IDC_MONITOR_REREGISTER: OnReRegisterConditions(); break;
        case IDC_MONITOR_CLEAR: OnClearReceivedResults(); break;
        default: e.Skip();
      }
    });
    panel->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      switch (e.GetId()) {
        case IDC_MONITOR_MODE_COMBO: OnModeCombo(); break;
        case IDC_MONITOR_MODULE_COMBO: OnModuleCombo(); break;
        case IDC_MONITOR_STOCK_LIMIT:
        case IDC_MONITOR_DAILY_LIMIT: OnLimitCombo(e.GetId()); break;
        default: e.Skip();
      }
    });
  }
  m_autoBuy->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnToggleAutoBuy(); });
}

void CStockMonitoringView::BuildForm() {
  m_form = new wxPanel(m_panel, wxID_ANY);
  auto* sizer = new wxWrapSizer(wxHORIZONTAL);
  m_form->SetSizer(sizer);
  auto add = [sizer](wxWindow* w) { sizer->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1); };
  auto* conditionMode = new wxRadioButton(m_form, IDC_MONITOR_MODE_CONDITION,
                                          wxString(L"HTS 검색식"), wxDefaultPosition,
                                          wxDefaultSize, wxRB_GROUP);
  conditionMode->SetForegroundColour(FromColorRef(0xFF0000));
  add(conditionMode);
  auto* cafeMode = new wxRadioButton(m_form, IDC_MONITOR_MODE_CAFE, wxString(L"카페 추천"));
  cafeMode->SetForegroundColour(FromColorRef(0x0000FF));
  add(cafeMode);
  // A group always has one button on: in the other modes a hidden one is, so neither mode
  // button claims a mode the view is not in.
  auto* otherMode = new wxRadioButton(m_form, wxID_ANY, wxString());
  otherMode->Hide();
  if (m_mode == kMonitorModeConditionWatch)
    conditionMode->SetValue(true);
  else if (m_mode == kMonitorModeCafe)
    cafeMode->SetValue(true);
  else
    otherMode->SetValue(true);
  m_writeLogCheck = new wxCheckBox(m_form, IDC_MONITOR_WRITE_LOG, wxString(L"실시간 로그"));
  add(m_writeLogCheck);
  m_optionCheck = new wxCheckBox(m_form, IDC_MONITOR_OPTION, wxString(L"옵션"));
  add(m_optionCheck);
  add(new wxStaticText(m_form, IDC_MONITOR_CONDITION_LABEL, wxString(L"조건식")));
  m_conditionCombo = new wxChoice(m_form, IDC_MONITOR_CONDITION_COMBO, wxDefaultPosition,
                                  wxSize(static_cast<int>(std::lround(110 * m_view.Scale())), -1));
  add(m_conditionCombo);
  m_elapsed = new wxStaticText(m_form, IDC_MONITOR_ELAPSED, wxString("0.0s/0"));
  add(m_elapsed);
  m_summaryLabel = new wxStaticText(m_form, IDC_MONITOR_SUMMARY, wxString());
  add(m_summaryLabel);

  // The status line sits on the panel, not the form, so LayOut can place it between the form and
  // the grid; wxST_NO_AUTORESIZE keeps the width LayOut gives it.
  m_status = new wxStaticText(m_panel, IDC_MONITOR_STATUS, wxString(), wxDefaultPosition,
                              wxDefaultSize, wxST_NO_AUTORESIZE);

  // OnModeButton treats every id but the cafe button's as condition watch.
  m_form->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { OnModeButton(e.GetId()); });
  m_form->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    if (e.GetId() == IDC_MONITOR_WRITE_LOG) OnToggleRealTimeLog();
    if (e.GetId() == IDC_MONITOR_OPTION) OnOptionCheck();
  });
  m_form->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    if (e.GetId() == IDC_MONITOR_CONDITION_COMBO) OnConditionCombo();
  });
}

// Each choice's entries come from an option text parsed into m_options under the choice's id, so
// the handlers map a selection back to its value through the same list.
void CStockMonitoringView::FillCombos() {
  const bool allowed = AutoTradeAllowed();
  auto fill = [this](wxChoice* choice, const wchar_t* text, int64_t selected) {
    orv::ui::COptionList& list = m_options[choice->GetId()];
    list.Parse(std::wstring_view(text));
    choice->Clear();
    for (const auto& entry : list.Entries()) choice->Append(wxString(entry.label));
    // The entry whose value equals the current setting is selected.
    choice->SetSelection(list.IndexOfValue(selected));
  };
  // Which modes are offered depends on whether the web login allows automatic trading; when it
  // does not, the limit choices are also disabled.
  fill(m_modeCombo, allowed ? kMonitorModesAllowed : kMonitorModesWatchOnly, m_mode);
  int perStock = 0, daily = 0;
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    perStock = m_view.Engine().Options().per_stock_buy_limit;
    daily = m_view.Engine().Options().daily_buy_limit;
  }
  fill(m_stockLimitCombo, kPerStockLimitOptions, perStock);
  fill(m_dailyLimitCombo, kDailyLimitOptions, daily);
  m_stockLimitCombo->Enable(allowed);
  m_dailyLimitCombo->Enable(allowed);

  // The signal modules of the program's "PlugIn" folder, the current one selected.
  CSignalModules& modules = m_view.Engine().SignalModules();
  const std::wstring list = modules.ModuleList();
  const std::wstring current = modules.ModuleName();
  m_moduleCombo->Clear();
  // The module list is split at each ';' and empty names are dropped; e.g. a;;b adds a and b and
  // selects the one equal to the current module name.
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring name = list.substr(start, end - start);
    if (!name.empty()) {
      const int at = m_moduleCombo->Append(wxString(name));
      if (name == current) m_moduleCombo->SetSelection(at);
    }
    start = end + 1;
  }
}

// The options are copied under the lock and the controls are set after it is released.
void CStockMonitoringView::OnShown() {
  int perStock = 0, daily = 0, option = 0;
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    const stock_option_s& options = m_view.Engine().Options();
    perStock = options.per_stock_buy_limit;
    daily = options.daily_buy_limit;
    option = options.monitor_option;
  }
  m_stockLimitCombo->SetSelection(m_options[IDC_MONITOR_STOCK_LIMIT].IndexOfValue(perStock));
  m_dailyLimitCombo->SetSelection(m_options[IDC_MONITOR_DAILY_LIMIT].IndexOfValue(daily));
  // The box says whether rows are being written: it shows on only while the file is open
  // (the switch opens it; the configuration's flag alone does not).
  m_writeLogCheck->SetValue(m_log.IsOpen());
  m_optionCheck->SetValue(option != 0);
}

void CStockMonitoringView::LayOut() {
  if (!m_panel) return;
  const wxSize size = m_panel->GetClientSize();
  // The width is at least 1, so the bars are never wrapped over a zero width.
  const int width = std::max(size.x, 1);
  int y = 0;
  for (wxPanel* bar : {m_mainBar, m_limitBar, m_form}) {
    const int height = WrappedHeight(bar, width);
    bar->SetSize(0, y, width, height);
    bar->Layout();
    y += height;
  }
  const int statusHeight = static_cast<int>(std::lround(18 * m_view.Scale()));
  m_status->SetSize(0, y, width, statusHeight);
  y += statusHeight;
  if (m_gridWindow) m_gridWindow->GetWindow()->SetSize(0, y, width, std::max(size.y - y, 0));
}

// The rules are copied under the view lock and the text is composed after it; a new label can
// change the form's wrapping, hence the LayOut.
void CStockMonitoringView::UpdateSummary() {
  MonitorRules_s rules;
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    rules = RulesOf(m_view.Engine().Options());
  }
  MonitorSummaryState_s state;
  state.mode = m_mode;
  state.scanRunning = ScanRunning();
  state.resultCount = m_resultCount;
  state.moduleName = m_view.Engine().SignalModules().ModuleName();
  m_summary = ComposeMonitorSummary(state, rules);
  if (m_summaryLabel) {
    m_summaryLabel->SetLabel(wxString(m_summary));
    LayOut();
  }
}

void CStockMonitoringView::ShowScanProgress(const ScanProgress_s& progress) {
  // m_progress is held as a plain window; the cast reaches the text progress bar that
  // BuildToolbars made.
  if (auto* bar = dynamic_cast<CTextProgress*>(m_progress)) {
    bar->SetRange(0, progress.total);
    bar->SetPos(progress.scanned);
  }
  // The status text is set only when it changes, so a repeated text causes no repaint.
  if (progress.text == m_lastProgress) return;
  m_lastProgress = progress.text;
  if (m_status) {
    m_status->SetLabel(wxString(progress.text));
    m_status->Refresh();
  }
}

void CStockMonitoringView::ShowScanPass(const ScanPassResult_s& pass) {
  // The received stocks let go of their rows before the grid frees them.
  DetachAllRows();
  m_grid.ResetContent(false);
  const double scale = m_view.Scale();
  // Rows are numbered from 1 in the order of the pass.
  int number = 0;
  for (const ScanStock_s& found : pass.found) {
    Stock_s copy = RowStock(found);
    FilteredStockValues values = RowValues(found);
    m_grid.AddRecord(std::make_unique<CFilteredStockRecord>(
        scale, ++number, 0, 0, kFilteredRowOrderButton, found.flagByte, found.marketLetter,
        found.code, found.name, L"", L"", 0, L"", 0, false, false, &copy, values));
  }
  // The scanned count is what ShowStockStatus writes before a stock's name.
  m_lastScanned = pass.scanned;
  m_grid.Populate();
  m_grid.RedrawControl();
  if (m_elapsed) m_elapsed->SetLabel(wxString(pass.elapsedText));
}

void CStockMonitoringView::DetachAllRows() {
  // A received stock names its row only while the row is in the grid.
  m_received.clear();
  // Also marks the grid dirty for the worker through gridDirty.
  if (m_thread) m_thread->gridDirty.store(1);
}

void CStockMonitoringView::ShowStockStatus(const std::wstring& code, const std::wstring& name) {
  wchar_t text[256];
  // Writes the count, the name and the code in brackets; e.g. 120 scanned and stock A of code
  // X0001 give 120:A[X0001].
  std::swprintf(text, std::size(text), L"%d:%ls[%ls]", m_lastScanned, name.c_str(), code.c_str());
  if (m_status) {
    m_status->SetLabel(wxString(text));
    m_status->Refresh();
  }
}

// Applies the actions in their order and repopulates the grid once at the end. A code in
// m_received maps to its row: add or update changes that row's condition and count, an add for an
// unknown code makes a new row numbered after the existing ones, remove drops the entry and the
// row, exited writes the exit values, and empty clears everything.
void CStockMonitoringView::ApplyConditionRows(const std::vector<ConditionRowAction_s>& actions) {
  if (actions.empty()) return;
  const double scale = m_view.Scale();
  for (const ConditionRowAction_s& action : actions) {
    // A received stock names the row it was given while that row is in the grid; a scan row
    // of the same code is never the condition's.
    auto known = m_received.find(action.code);
    orv::ui::CMyReportRecordBase* row = known == m_received.end() ? nullptr : known->second;
    switch (action.kind) {
      case ConditionRowAction_s::kAdd:
      case ConditionRowAction_s::kUpdate:
        // An add for a code that already has a row acts as an update, so repeats make no second
        // row.
        if (row) {
          row->SetOptionsValue(CFilteredStockRecord::kItemCondition, action.conditionIndex);
          row->SetNumberValue(16, action.conditionCount);
          m_grid.NoteRecordChanged(row);
        } else if (action.kind == ConditionRowAction_s::kAdd) {
          Stock_s copy = RowStock(action.stock);
          FilteredStockValues values = RowValues(action.stock);
          values.maxQty = action.maxQty;
          values.indicator2 = action.conditionCount;
          m_received[action.code] = m_grid.AddRecord(std::make_unique<CFilteredStockRecord>(
              scale, m_grid.GetRecordCount() + 1, 0, action.conditionIndex,
              kFilteredRowOrderButton, action.stock.flagByte, action.stock.marketLetter,
              action.stock.code, action.stock.name, L"", action.timeText,
              action.conditionCount, action.keyText, action.entryCount, false, false, &copy,
              values));
          m_modeChanged = 1;
          ShowStockStatus(action.stock.code, action.stock.name);
        }
        break;
      case ConditionRowAction_s::kRemove:
        if (row) {
          // The entry goes before the row, so the map never names a freed row.
          m_received.erase(known);
          m_grid.RemoveRecord(row);
        }
        break;
      case ConditionRowAction_s::kExited:
        if (row) {
          static constexpr int kExitItems[kExitValueCount] = {34, 37, 40, 43, 46};
          for (int i = 0; i < kExitValueCount; ++i)
            row->SetNumberValue(kExitItems[i], action.exitValues[i]);
          m_grid.NoteRecordChanged(row);
        }
        break;
      case ConditionRowAction_s::kEmpty:
        // The map is cleared before the grid frees its rows.
        DetachAllRows();
        m_grid.ResetContent(false);
        break;
    }
  }
  m_grid.Populate();
  m_grid.RedrawControl();
}

// Parses the list and, with reset, also tells the condition search about the new list; the entries
// go through the queue and a post, so the combo and the column change only on the window thread.
void CStockMonitoringView::LoadConditionList(const std::wstring& list, bool reset) {
  if (!m_conditions) return;
  ConditionList_s loaded;
  loaded.reset = reset;
  loaded.entries = m_conditions->LoadConditionList(list, reset);
  if (reset) m_conditions->OnStreamConditionList(loaded.entries);
  m_conditionLists->Put(std::move(loaded));
  // Once the sink is gone no post is made and the entry stays queued.
  if (m_sink) orv::ui::PostMessage(m_sink->GetSafeHwnd(), kMsgConditionList);
}

void CStockMonitoringView::BindConditionColumn() {
  // The column's edit options may not exist yet; ShowConditionList tries again when a list
  // arrives.
  m_conditionColumn = m_grid.GetColumnEditOptions(CFilteredStockRecord::kItemCondition);
  if (!m_conditionColumn) return;
  // The names are shown, not typed: no free text and no drop-down button.
  m_conditionColumn->allowEdit = false;
  m_conditionColumn->comboButton = false;
}

// On reset the column's names and the combo are emptied first; then each entry is added where its
// index or name is not yet present, so a repeated list adds nothing.
void CStockMonitoringView::ShowConditionList(const ConditionList_s& loaded) {
  if (!m_conditionColumn) BindConditionColumn();
  // The choice made before a fresh list is found again among the new names.
  const std::string chosen =
      m_conditionCombo ? m_conditionCombo->GetStringSelection().ToStdString(wxConvUTF8) : "";
  if (loaded.reset) {
    m_lastCondition = -1;
    if (m_conditionColumn) m_conditionColumn->constraints.Clear();
    if (m_conditionCombo) m_conditionCombo->Clear();
  }
  for (const auto& [index, name] : loaded.entries) {
    if (m_conditionColumn && !m_conditionColumn->constraints.FindLabel(index))
      m_conditionColumn->constraints.Add(index, name);
    if (m_conditionCombo && m_conditionCombo->FindString(wxString(name)) == wxNOT_FOUND)
      m_conditionCombo->Append(wxString(name));
  }
  if (loaded.reset && m_conditionCombo) {
    // Before any choice (the first list after a log-in) the user's stored choices are found
    // again at their places.
    std::string name = chosen;
    const std::string stored[] = {
        orv::win::GetProfileString(kSettingsSection, kKeyLastConditionName, ""),
        orv::win::GetProfileString(kSettingsSection, kKeyLastConditionName2, "")};
    // Compares combo items 1 and 2 with the first and second stored name, only while no name is
    // chosen; e.g. when item 1 differs from the first stored name and item 2 equals the second,
    // the second stored name is chosen.
    for (unsigned item = 1; name.empty() && item <= 2 && item < m_conditionCombo->GetCount(); ++item)
      if (m_conditionCombo->GetString(item).ToStdString(wxConvUTF8) == stored[item - 1])
        name = stored[item - 1];
    SelectLastCondition(name);
  }
  m_grid.Populate();
  m_grid.RedrawControl();
  LayOut();
}

void CStockMonitoringView::SelectLastCondition(const std::string& name) {
  if (!m_conditionCombo) return;
  // The item is picked from the chosen name and both stored names; an index past the combo's end
  // keeps the old selection.
  const int item = LastConditionItem(
      name, orv::win::GetProfileString(kSettingsSection, kKeyLastConditionName, ""),
      orv::win::GetProfileString(kSettingsSection, kKeyLastConditionName2, ""));
  if (item >= static_cast<int>(m_conditionCombo->GetCount())) return;
  m_conditionCombo->SetSelection(item);
  m_lastCondition = item;
}

std::wstring CStockMonitoringView::StatusText() const {
  return m_status ? m_status->GetLabel().ToStdWstring() : std::wstring();
}

std::wstring CStockMonitoringView::ElapsedText() const {
  return m_elapsed ? m_elapsed->GetLabel().ToStdWstring() : std::wstring();
}

void CStockMonitoringView::SetAutoBuyCheck(bool on) {
  if (m_autoBuy) m_autoBuy->SetValue(on);
}

void CStockMonitoringView::ShowError(const std::wstring& text) {
  orv::win::MessageBox(WideToUtf8(text), "ERROR", MB_OK | MB_ICONERROR);
}

bool CStockMonitoringView::AskYesNo(const std::wstring& text) {
  return orv::win::MessageBox(WideToUtf8(text), "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Turning on raises the maximum stock count to at least 1 under the lock and checks the mode, the
// known conditions, the held stocks and the user with CheckAutoBuySwitch. A failed check unsets
// the button and shows its text, in cafe mode with the recommendation dialog; a passed check asks
// with its text and only Yes sets the scan flag and wakes the worker. Turning off, or any refusal,
// leaves state at 0.
void CStockMonitoringView::OnToggleAutoBuy() {
  const bool on = m_autoBuy->GetValue();
  int state = 0;
  if (on) {
    MonitorRules_s rules;
    {
      orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
      stock_option_s& options = m_view.Engine().Options();
      if (options.auto_buy_max_stocks < 1) {
        options.auto_buy_max_stocks = 1;
        options.changed = 1;
      }
      rules = RulesOf(options);
    }
    AutoBuySwitchInput_s input;
    input.mode = m_mode;
    input.knownConditions = m_conditions ? m_conditions->KnownConditions() : 0;
    wchar_t summary[512] = {};
    // MyStockCount fills the summary buffer, within its 512 characters.
    input.ownStockCount = m_view.Engine().Stocks().MyStockCount(summary, std::size(summary));
    input.ownSummary = summary;
    input.userName = m_view.WebUserName();
    // The web user name comes first; the login record's name is used when it is empty.
    if (input.userName.empty() && m_view.LoginInfo())
      input.userName = m_view.LoginInfo()->szUserName;
    input.customerNumber = m_view.LoginInfo() ? m_view.LoginInfo()->nUserIdx : 0;
    const AutoBuySwitchCheck_s check = CheckAutoBuySwitch(input, rules);
    if (!check.ok) {
      SetAutoBuyCheck(false);
      if (m_mode == kMonitorModeCafe) m_view.ShowCafeRecommendDlg(true, 0, L"", 1, -1);
      ShowError(check.text);
    } else if (AskYesNo(check.text)) {
      state = 1;
      m_thread->scanRunning.store(1);
      m_thread->SetScanEvent();
    } else {
      SetAutoBuyCheck(false);
    }
  }
  // Written in every case, so a refused or failed switch leaves scanning off.
  m_thread->scanRunning.store(state);
  m_status->SetForegroundColour(FromColorRef(0xFFFFFF));
  m_status->SetBackgroundColour(FromColorRef(0xFF0000));
  m_status->Refresh();
  UpdateSummary();
}

void CStockMonitoringView::ClearReceived() {
  // The maps name stocks by code; the records stay with the engine's lists, the rows go with
  // the grid.
  if (m_conditions) m_conditions->Clear();
  // Rows detached before the grid drops them.
  DetachAllRows();
  m_grid.ResetContent(false);
  m_grid.Populate();
  m_cleared = 1;
}

void CStockMonitoringView::OnClearReceivedResults() {
  // Without a broker agent the command does nothing, not even ask.
  if (!HasBrokerAgent()) return;
  if (!AskYesNo(L"현재까지 수신된 검색 결과를 삭제할까요?\n삭제된 목록은 재검출될때 목록에 다시 "
                L"표시됩니다\n\n현재 수신된 종목을 매수하지 않으려면, 꼭 삭제를 권장합니다.\n\n"
                L"검출 종목을 삭제할까요?"))
    return;
  ClearReceived();
}

void CStockMonitoringView::OnReRegisterConditions() {
  if (!HasBrokerAgent()) return;
  if (!AskYesNo(L"검색식을 다시 설정할까요?\n모든 조건검색식 종목 수신이 중지후, 다시 "
                L"시작됩니다.\n(최대 1분이 소요될 수 있습니다)\n\n서버에 다시 설정할까요?(권장)"))
    return;
  // The received rows go before the restarted searches send results; the refresh timer then ticks
  // every second until m_gate opens.
  ClearReceived();
  m_view.Engine().QuotePass().RestartConditionSearches();
  if (!m_refreshTimer->IsRunning()) m_refreshTimer->Start(1000);
}

// Turning on sets a daily path from today's date and asks, with No unchecking the box.
// SetRealTimeLog then opens or closes the file; a negative result turns logging off and shows the
// path and the error. The outcome is stored in the options and in m_writeLog.
void CStockMonitoringView::OnToggleRealTimeLog() {
  int result = 0;
  if (m_writeLogCheck->GetValue()) {
    SYSTEMTIME today;
    orv::win::GetLocalTime(&today);
    const std::string path =
        CRealTimeSearchLog::DailyPath(m_view.Engine().RealTimeLogFolder(), today);
    m_log.SetPath(path);
    const std::wstring question =
        L"실시간 조건검색식에 IN/OUT되는 모든 종목을 파일에 기록할까요?\n\n조건검색식 검증용으로 "
        L"사용하시면, 편리합니다.\n------------------------\n경로 : " +
        Utf8ToWide(path) +
        L"\n------------------------\n\n(※ CSV 파일은 엑셀에서 편하게 분석 가능합니다)\n\n"
        L"실시간 조건 종목을 파일에 기록할까요?";
    if (AskYesNo(question))
      result = 1;
    else
      m_writeLogCheck->SetValue(false);
  }
  std::string error;
  if (m_log.SetRealTimeLog(result != 0, nullptr, nullptr, &error) < 0) {
    // Logging is not on: the box, the flag and the configuration say so.
    result = 0;
    m_writeLogCheck->SetValue(false);
    ShowError(L"실시간 검색 로그 파일을 열 수 없습니다.\n경로 : " + Utf8ToWide(m_log.Path()) +
              L"\n(" + Utf8ToWide(error) + L")");
  }
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    stock_option_s& options = m_view.Engine().Options();
    options.write_log_file = static_cast<uint8_t>(result);
    options.changed = 1;
  }
  m_writeLog = result;
}

void CStockMonitoringView::OnShowAutoBuySettings() {
  if (!SignedIn()) {
    ShowError(L"로그인을 먼저 해주세요");
    return;
  }
  // Modes from condition watch to stock watch open the stock configuration dialog; every other
  // mode opens the monitor dialog.
  if (m_mode >= kMonitorModeConditionWatch && m_mode <= kMonitorModeStockWatch)
    m_view.ShowStockCfgDlg(true, false);
  else
    m_view.ShowStockMonDlg(true);
}

void CStockMonitoringView::OnOptionCheck() {
  // The option is written under the lock and the options marked changed.
  orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
  stock_option_s& options = m_view.Engine().Options();
  options.monitor_option = m_optionCheck->GetValue() ? 1 : 0;
  options.changed = 1;
}

void CStockMonitoringView::OnModeButton(int id) {
  const bool cafe = id == IDC_MONITOR_MODE_CAFE;
  // Any id but the cafe button's selects condition watch; the recommendation dialog is shown for
  // cafe and asked to hide otherwise.
  m_mode = cafe ? kMonitorModeCafe : kMonitorModeConditionWatch;
  m_modeChanged = 1;
  if (m_thread) m_thread->mode.store(m_mode);
  m_view.ShowCafeRecommendDlg(cafe, 0, L"", 1, -1);
}

void CStockMonitoringView::OnModeCombo() {
  const int at = m_modeCombo->GetSelection();
  const orv::ui::COptionList& list = m_options[IDC_MONITOR_MODE_COMBO];
  // No selection or one past the parsed list leaves the mode unchanged.
  if (at < 0 || static_cast<size_t>(at) >= list.Size()) return;
  m_mode = static_cast<int>(list.At(at).value);
  m_modeChanged = 1;
  if (m_thread) m_thread->mode.store(m_mode);
  UpdateSummary();
}

void CStockMonitoringView::OnModuleCombo() {
  const wxString name = m_moduleCombo->GetStringSelection();
  if (name.empty()) return;
  m_view.SelectSignalModule(name.ToStdWstring().c_str());
  UpdateSummary();
}

void CStockMonitoringView::OnLimitCombo(int id) {
  wxChoice* combo = id == IDC_MONITOR_STOCK_LIMIT ? m_stockLimitCombo : m_dailyLimitCombo;
  const orv::ui::COptionList& list = m_options[id];
  const int at = combo->GetSelection();
  if (at < 0 || static_cast<size_t>(at) >= list.Size()) return;
  const int value = static_cast<int>(list.At(at).value);
  {
    orv::win::CSingleLock lock(&m_view.Engine().ViewLock(), TRUE);
    stock_option_s& options = m_view.Engine().Options();
    if (id == IDC_MONITOR_STOCK_LIMIT)
      options.per_stock_buy_limit = value;
    else
      options.daily_buy_limit = value;
    options.changed = 1;
  }
  // The value goes to the options, the cached limits are recomputed, and the value is also stored
  // in the registry section under the key of its combo.
  RecomputeLimits();
  orv::win::WriteProfileInt(kSettingsSection,
                            id == IDC_MONITOR_STOCK_LIMIT ? kKeyAutoBuyMoneyItem
                                                          : kKeyAutoBuyMoneyTotalQuota,
                            value);
  UpdateSummary();
}

void CStockMonitoringView::OnConditionCombo() {
  const int at = m_conditionCombo->GetSelection();
  m_lastCondition = at;
  // Every selection is remembered, but only items 1 and 2 are written to the profile, each under
  // its own key; ShowConditionList matches these later.
  if (at != 1 && at != 2) return;
  orv::win::WriteProfileString(kSettingsSection,
                               at == 1 ? kKeyLastConditionName : kKeyLastConditionName2,
                               m_conditionCombo->GetStringSelection().ToStdString(wxConvUTF8));
}

bool CStockMonitoringView::OnTimer(int id) {
  switch (id) {
    case MONITOR_TIMER_REFRESH:
      // Each tick stops the timer once the gate opens at the current tick count, and the summary
      // is refreshed on every tick; other ids are left unhandled.
      if (m_gate.Open(orv::win::GetTickCount())) m_refreshTimer->Stop();
      UpdateSummary();
      return true;
    default:
      return false;
  }
}

LRESULT CStockMonitoringView::OnGridNotify(orv::ui::ReportNotify& nm) {
  // A right click only notes the grid and returns.
  if (nm.code == orv::ui::NM_RCLICK) {
    m_lastClickedGrid = IDC_MONITOR_GRID;
    return 0;
  }
  orv::ui::CMyReportRecordBase* row = nm.record;
  if (!row) return 0;
  const std::wstring code = row->GetTextValue(CFilteredStockRecord::kItemCode);
  const std::wstring letter = row->GetTextValue(CFilteredStockRecord::kItemMarket);
  const wchar_t marketLetter = letter.empty() ? L'1' : letter[0];
  // The market number comes from the row's market letter: A, D, H or N give 2, b or B give 9, and
  // anything else, or an empty letter, gives 1.
  const uint8_t market = std::wstring(L"ADHN").find(marketLetter) != std::wstring::npos ? 2
                         : (marketLetter == L'b' || marketLetter == L'B')           ? 9
                                                                                     : 1;
  // Checking the watch column asks and adds the stock to the user's list unless it already holds
  // kMonitorWatchLimit stocks; a success opens the cafe dialog. Returns 1 as handled whatever the
  // answer.
  if (nm.code == orv::ui::REPORT_NM_CHECKED && nm.column == CFilteredStockRecord::kItemWatch) {
    const std::wstring name = row->GetTextValue(CFilteredStockRecord::kItemName);
    if (m_view.Engine().Stocks().MyStockCount() >= kMonitorWatchLimit) {
      ShowError(WatchLimitText());
    } else if (AskYesNo(WatchAddQuestion(name, code))) {
      if (m_view.Engine().HoldingEditor().AddMyStockByCode(market, code.c_str(), 1, 0, true) > 0)
        m_view.ShowCafeDlg(true, 1, 1);
      else
        ShowError(L"추가하지 못했습니다");
    }
    return 1;
  }
  if (nm.code == orv::ui::REPORT_NM_ITEMBUTTONCLICK && nm.column == CFilteredStockRecord::kItemName) {
    // A nonnegative button id opens a buy order at the row's current price with quantity 0; a
    // negative one asks the view to select the stock.
    if (nm.buttonId >= 0) {
      // A buy at the row's current price.
      m_view.OpenOrderPopup(1, market, code.c_str(), 0,
                            row->GetNumberValue(CFilteredStockRecord::kItemCurPrice));
    } else {
      m_view.RequestStockSelect(0, code.c_str(), 0);
    }
    return 1;
  }
  return 0;
}

void CStockMonitoringView::DestroyView() {
  // Runs only once, from the destructor or earlier. The settings are saved first; the worker is
  // stopped and the feed removed before the condition search, sink, scan and timer they reach are
  // freed; the panel is destroyed last.
  if (m_destroyed) return;
  m_destroyed = true;
  *m_alive = false;
  MonitorSettings_s settings{m_writeLog, m_mode};
  SaveMonitorSettings(UserIndex(), settings);
  // The worker reads the view's flags and posts to its grid: it ends before they go.
  if (m_thread) m_thread->Stop();
  if (m_refreshTimer) m_refreshTimer->Stop();
  m_view.Engine().QuotePass().SetConditionFeed({});
  m_received.clear();
  m_conditions.reset();
  m_log.Close();
  m_sink.reset();
  m_thread.reset();
  m_scan.reset();
  m_refreshTimer.reset();
  if (m_panelRef) m_panelRef->Destroy();
  m_panel = nullptr;
}

void InstallMonitoringViewMaker(PelomarChildMakers& makers) {
  makers.monitoringView = [](IMonitorViewServices& view) {
    // Each call makes a new view with the id 9999.
    return std::make_unique<CStockMonitoringView>(view, 9999);
  };
}

/*
 * Presents the trading view to the web pages and the stock-grid menu through IWebEngine.
 * WebEngineBridge turns each call into work on the view: its notices, tabs, timers, dialogs and
 * grid rows, the engine's holdings and options, or one of the view's hooks. ReportsWebEngine wraps
 * a bridge behind a ViewLink for the reports, which can outlive the view. Once Cut has run, each
 * of its calls returns a fixed default instead of reaching the view. Cut must run on the view's
 * thread before the bridge is destroyed, because the bridge holds only a reference to the view.
 */
#pragma once
// The trading view as the web pages and the stock-grid menu see it (IWebEngine): host
// notifications, the view's tabs, timers, dialogs and grid rows, and the operations of other
// parts through the view's hooks. Included by the view's sources only.

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <map>
#include <memory>

#include "platform/ui/model/ReportCtrl.h"
#include "platform/win/Clock.h"
#include "platform/win/CriticalSection.h"
#include "plugin/community/web/WebEngine.h"
#include "plugin/rows/RurezOzadoResultRecord.h"
#include "plugin/view/HoldingsGrid.h"
#include "plugin/view/PelomarView.h"
#include "plugin/view/StockRecord.h"
#include "plugin/view/ViewLink.h"
#include "shared/StockRecords.h"

// The order-table row of a per-order report.
StockOrderInsert_s OrderRowOfReport(const TradeOrderReport_s& report);

// Forwards every IWebEngine call straight to the view on the caller's thread. It holds a plain
// reference, so it must not outlive the view. Calls from workers go through ReportsWebEngine
// instead.
class CPelomarView::WebEngineBridge : public IWebEngine {
 public:
  explicit WebEngineBridge(CPelomarView& view) : view_(view) {}

  intptr_t SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                    const wchar_t* text1, const wchar_t* text2, const char* extra,
                                    int n1, int n2, bool withCallback, int slot) override {
    // The qualified call runs CDbViewBase's own version even if the view overrides it. It passes
    // the view as the callback target, and it passes LoginNotifyCallback only when withCallback is
    // set (null otherwise).
    return view_.CDbViewBase::SendNotifyMsgToMainFrame(
        kind, code, val1, val2, text1, text2, extra, n1, n2, &view_,
        withCallback ? &CPelomarView::LoginNotifyCallback : nullptr, slot);
  }
  void OpenInSystemBrowser(const std::wstring& url) override { wxLaunchDefaultBrowser(url); }

  void SetNoticeText(const wchar_t* text) override { view_.SetPanelNotice(text); }
  void AddLogMsg(const wchar_t* text) override {
    // A null text is dropped rather than logged; kind 4 is passed through as given.
    if (text) view_.AddLogMsg(view_.m_nCtrlId, 4, 0, nullptr, text, 0);
  }
  void ShowParentMaximized() override {
    // Nothing happens when the nearest top-level ancestor is missing or is not a wxTopLevelWindow.
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&view_)))
      frame->Maximize(true);
  }
  void SelectViewTab(int tab) override {
    // A negative or out-of-range tab, or a view without tabs, leaves the selection unchanged.
    if (view_.m_tabs && tab >= 0 && tab < static_cast<int>(view_.m_tabs->GetPageCount()))
      view_.m_tabs->SetSelection(tab);
  }
  void SetViewTimer(int timerId, unsigned int ms) override {
    // Keeps one timer per id. The first call creates it with the view as owner, so its ticks reach
    // the view under that id. A later call with the same id restarts the same timer with the new
    // interval.
    auto& timer = timers_[timerId];
    if (!timer) timer = std::make_unique<wxTimer>(&view_, timerId);
    timer->Start(static_cast<int>(ms));
  }
  // Kept only so that WebWindow() can hand it back.
  void SetCurrentWebWindow(intptr_t window) override { webWindow_ = window; }
  std::wstring EventPageText() override { return view_.m_loginNotice; }

  TradeOrderSettings_s TradeOrderSettings() override {
    // A worker's report: the values are read together under the view lock.
    TradeOrderSettings_s settings;
    // The lock makes all four values come from one state of the options, even while a worker
    // changes them.
    orv::win::CSingleLock lock(&view_.m_engine->ViewLock(), TRUE);
    const stock_option_s& options = view_.m_engine->Options();
    settings.rateGap = options.step_width;
    settings.extensionGap = options.step_margin;
    settings.allSell = options.close_out_mode;
    // close_out_time holds hour and minute as HHMM: 1520 gives hour 15 and minute 20.
    settings.allSellHour = options.close_out_time / 100;
    settings.allSellMinute = options.close_out_time % 100;
    return settings;
  }
  int CafeAdminValue() override { return 0; }
  int InsertStockOrder(const TradeOrderReport_s& order) override {
    // Returns -1 when the view has no hook installed.
    return view_.m_hooks.insertStockOrder ? view_.m_hooks.insertStockOrder(order) : -1;
  }
  std::string StockCodeSuffix(const Stock_s&) override { return {}; }

  // Fills out only for rows whose record is a CStockGridRecord that has a stock. Holdings-grid
  // rows (CRurezOzadoResultRecord) also carry their holding's key, held quantity and order terms
  // from the engine's holding editor. Name and price come from the columns of the row's grid.
  // wonPerPriceUnit is 1 when the shown price is already in won; otherwise it is the view's factor
  // for the market and code.
  bool GetStockGridRow(int gridId, int row, StockGridRow_s* out) override {
    orv::ui::CMyReportCtrl* grid = view_.Grid(gridId);
    orv::ui::CMyReportRecordBase* record = grid ? grid->GetRowRecord(row) : nullptr;
    auto* stockRow = dynamic_cast<CStockGridRecord*>(record);
    if (!stockRow || !stockRow->HasStock() || !out) return false;
    out->code = stockRow->GetStockCode();
    out->market = stockRow->GetStockMarket();
    const bool holdingRow = dynamic_cast<CRurezOzadoResultRecord*>(record) != nullptr;
    // Cleared first, so that a stock-list row, or a holding without order terms, returns zeros and
    // a default holding rather than whatever the caller's struct held.
    out->holdingQty = 0;
    out->accountNo = out->holdingKind = out->loanDate = 0;
    out->holding = OrderFormHolding_s();
    if (holdingRow) {
      const HoldingKey_s key = KeyOf(static_cast<const CRurezOzadoResultRecord&>(*record));
      out->holdingQty = view_.m_engine->HoldingEditor().HeldQuantity(key);
      out->accountNo = key.accountNo;
      out->holdingKind = key.holdingKind;
      out->loanDate = key.loanDate;
      CHoldingEdits::OrderTerms_s terms;
      // The order terms are copied only when the editor knows them; otherwise holding stays
      // default-built.
      if (view_.m_engine->HoldingEditor().HeldOrderTerms(key, &terms))
        out->holding = OrderFormHolding_s{terms.account, terms.holdingKind, terms.loanDate};
    }
    out->autoTrade = record->GetCheckValue(AutoTradeItem(record));
    const int nameItem = holdingRow ? int{CRurezOzadoResultRecord::kColName} : int{kAllItemName};
    const int priceItem =
        holdingRow ? int{CRurezOzadoResultRecord::kColCurPrice} : int{kAllItemPrice};
    out->name = record->GetTextValue(nameItem);
    out->price = record->GetNumberValue(priceItem);
    // Stays null for stock-list rows, so RowPriceInWon skips the holding's currency check.
    const HoldingKey_s* key = nullptr;
    HoldingKey_s holdingKey;
    if (holdingRow) {
      holdingKey = KeyOf(static_cast<const CRurezOzadoResultRecord&>(*record));
      key = &holdingKey;
    }
    // For example, "KRW-BTC" is a won pair: RowPriceInWon returns false and the view's factor is
    // used. "BTC-ETH" with a positive coinWonPrice, on a row not valued in its quote currency,
    // gets 1.
    out->wonPerPriceUnit =
        RowPriceInWon(out->market, out->code, key) ? 1 : view_.WonPerPriceUnit(out->market, out->code);
    return true;
  }
  // True when the row of another market's coin (BTC-..., USDT-...) shows its price in won: the
  // quotes turn such a coin's current price into won once its currency's won price is known
  // (its won price is then set), and a holdings row shows that price unless the holding is
  // valued in the coin's own market currency. `holding` names the holding of a holdings-grid
  // row (null: a stock-list row).
  bool RowPriceInWon(uint8_t market, const std::wstring& code, const HoldingKey_s* holding) {
    // Only coin codes with a dash whose part before it is not exactly "KRW" can qualify. A code
    // without a dash, or any non-coin market, returns false.
    const size_t dash = code.find(L'-');
    if (market != kMarketCoin || dash == std::wstring::npos || code.compare(0, dash, L"KRW") == 0)
      return false;
    if (holding) {
      HoldingRow_s held;
      // A holding valued in its quote currency shows that currency's price, so the row is not in
      // won. A holding the editor cannot snapshot falls through to the coin check.
      if (view_.m_engine->HoldingEditor().SnapshotHeldHolding(*holding, &held) &&
          held.priceInQuoteCurrency)
        return false;
    }
    FoundStock_s coin;
    // Looks up a snapshot copy of the coin. A coin that is not found, or whose won price is not
    // yet positive, is not shown in won.
    return view_.m_engine->ViewSnapshots().FindStockCopy(kMarketCoin, code, StockLookup::kCode,
                                                         &coin) &&
           coin.coinWonPrice > 0;
  }
  // The check mark and colour change on any row found. Only a holdings row also switches the
  // engine state, and only that row can return true. A stock-list row returns false even though
  // its cell changed.
  bool SetStockGridRowAutoTrade(int gridId, int row, bool on, COLORREF colour) override {
    orv::ui::CMyReportCtrl* grid = view_.Grid(gridId);
    orv::ui::CMyReportRecordBase* record = grid ? grid->GetRowRecord(row) : nullptr;
    if (!record) return false;
    const int item = AutoTradeItem(record);
    record->SetCheckValue(item, on);
    record->SetItemTextColor(item, colour);
    // A holding row switches its own holding (the stock may be held in several accounts),
    // named by its key: the engine applies the switch under its lock.
    if (const auto* row = dynamic_cast<const CRurezOzadoResultRecord*>(record))
      return view_.m_engine->HoldingEditor().RestartHoldingAutoTrade(KeyOf(*row), on);
    return false;
  }
  void RedrawGrid(int gridId) override {
    if (orv::ui::CMyReportCtrl* grid = view_.Grid(gridId)) grid->RedrawControl();
  }
  int TrackStockGridMenu(void* menu, POINT point) override {
    auto* popup = static_cast<wxMenu*>(menu);
    // A null menu counts as no choice.
    if (!popup) return 0;
    // The caller gives screen coordinates, while the popup call expects view-client ones.
    const wxPoint at = view_.ScreenToClient(wxPoint(point.x, point.y));
    const int chosen = view_.GetPopupMenuSelectionFromUser(*popup, at);
    // A dismissed menu (wxID_NONE) is reported as 0, so callers see 0 for every "nothing chosen"
    // case.
    return chosen == wxID_NONE ? 0 : chosen;
  }

  void ApplyMinProfitPreset(int command, int apply) override {
    if (view_.m_hooks.applyMinProfitPreset) view_.m_hooks.applyMinProfitPreset(command, apply);
  }
  // The view's m_allStockWatch value is returned as it stands.
  int AutoTradeAllFlag() override { return view_.m_allStockWatch; }
  void SetAutoTradeAll(int gridId, int on) override {
    // Does nothing when the hook is unset; the extra arguments 1 and 0 are fixed.
    if (view_.m_hooks.setAutoTradeAll) view_.m_hooks.setAutoTradeAll(gridId, on, 1, 0);
  }
  void ShowStockChartDlg(uint8_t market, const wchar_t* code) override {
    // A null code becomes an empty string before it reaches the view.
    view_.ShowStockChartDlg(market, code ? code : L"");
  }
  void ShowStairWatchDlg(int gridId, int row) override {
    orv::ui::CMyReportCtrl* grid = view_.Grid(gridId);
    const auto* record =
        dynamic_cast<const CRurezOzadoResultRecord*>(grid ? grid->GetRowRecord(row) : nullptr);
    // Only holdings rows open the dialog; any other row, or a missing grid, is ignored.
    if (record) view_.ShowStairWatchDlg(KeyOf(*record));
  }
  void RequestStockSelect(const wchar_t* code, int how) override {
    if (view_.m_hooks.requestStockSelect) view_.m_hooks.requestStockSelect(code, how);
  }
  void SetOrderForm(int side, uint8_t market, const wchar_t* code, double quantity, double price,
                    const OrderFormHolding_s& holding) override {
    // A holding's sale presets its account, cash/credit kind and loan as well.
    if (!holding.account.empty())
      view_.PresetOrderPanel(side, market, code, quantity, price, holding);
    else if (view_.m_hooks.setOrderForm)
      view_.m_hooks.setOrderForm(side, market, code, quantity, price);
  }
  // Stores the current tick count in buyPresetTick_.
  void NoteBuyPresetTime() override { buyPresetTick_ = orv::win::GetTickCount(); }
  void ShowCafeRecommendDlg(uint8_t market, const wchar_t* code, int kind) override {
    // Tab -1: the dialog keeps the page it shows.
    view_.ShowCafeRecommendDlg(true, market, code ? code : L"", kind, -1);
  }
  int AddMyStock(const wchar_t* code, uint8_t market, int a, int b, int c) override {
    // b is narrowed to uint8_t and c becomes a bool (any nonzero value is true). The editor's
    // result is returned unchanged.
    return view_.m_engine->HoldingEditor().AddMyStockByCode(market, code, a,
                                                            static_cast<uint8_t>(b), c != 0);
  }
  void ShowCafeDlg(int tab) override { view_.ShowCafeDlg(true, 0, tab); }

  intptr_t WebWindow() const { return webWindow_; }

 private:
  // The automatic-trading cell of a row: the holding rows' 자동매매, the all-stock rows' 자동.
  static int AutoTradeItem(const orv::ui::CMyReportRecordBase* record) {
    return dynamic_cast<const CRurezOzadoResultRecord*>(record)
               ? static_cast<int>(CRurezOzadoResultRecord::kColAutoTrade)
               : static_cast<int>(kAllItemAuto);
  }

  // Not owned; the view must outlive the bridge.
  CPelomarView& view_;
  // Owns one timer per id passed to SetViewTimer. Destroying the bridge destroys them, and
  // wxTimer's destructor stops a running timer.
  std::map<int, std::unique_ptr<wxTimer>> timers_;
  // Last handle given to SetCurrentWebWindow; 0 until then.
  intptr_t webWindow_ = 0;
  DWORD buyPresetTick_ = 0;
};

// The view's web engine as the reports see it. The reports outlive the view while a worker is in
// one of their calls; from the view's end (Cut) every call reaches nothing: a log line is
// dropped, a question answers as without a view. A worker's call holds the link while it runs,
// so the view does not go under it.
class CPelomarView::ReportsWebEngine : public IWebEngine {
 public:
  // The bridge is reached only through the link, so Cut can sever it while the reports still hold
  // this object.
  explicit ReportsWebEngine(IWebEngine& bridge) : link_(&bridge) {}
  // On the view's thread, before the bridge goes.
  void Cut() { link_.Detach(); }

  intptr_t SendNotifyMsgToMainFrame(int kind, int code, double val1, double val2,
                                    const wchar_t* text1, const wchar_t* text2, const char* extra,
                                    int n1, int n2, bool withCallback, int slot) override {
    // Each method follows one pattern: it sets its result to a default first, so a cut link
    // returns that default. The defaults are 0 here, empty strings, false, default-built settings,
    // and -1 for InsertStockOrder, which matches the bridge's answer when no hook is set.
    intptr_t answer = 0;
    link_.With([&](IWebEngine& e) {
      answer = e.SendNotifyMsgToMainFrame(kind, code, val1, val2, text1, text2, extra, n1, n2,
                                          withCallback, slot);
    });
    return answer;
  }
  void OpenInSystemBrowser(const std::wstring& url) override {
    link_.With([&](IWebEngine& e) { e.OpenInSystemBrowser(url); });
  }
  void SetNoticeText(const wchar_t* text) override {
    link_.With([&](IWebEngine& e) { e.SetNoticeText(text); });
  }
  void AddLogMsg(const wchar_t* text) override {
    link_.With([&](IWebEngine& e) { e.AddLogMsg(text); });
  }
  void ShowParentMaximized() override {
    link_.With([](IWebEngine& e) { e.ShowParentMaximized(); });
  }
  void SelectViewTab(int tab) override {
    link_.With([&](IWebEngine& e) { e.SelectViewTab(tab); });
  }
  void SetViewTimer(int timerId, unsigned int ms) override {
    link_.With([&](IWebEngine& e) { e.SetViewTimer(timerId, ms); });
  }
  void SetCurrentWebWindow(intptr_t window) override {
    link_.With([&](IWebEngine& e) { e.SetCurrentWebWindow(window); });
  }
  std::wstring EventPageText() override {
    std::wstring text;
    link_.With([&](IWebEngine& e) { text = e.EventPageText(); });
    return text;
  }
  TradeOrderSettings_s TradeOrderSettings() override {
    TradeOrderSettings_s settings;
    link_.With([&](IWebEngine& e) { settings = e.TradeOrderSettings(); });
    return settings;
  }
  int CafeAdminValue() override {
    int value = 0;
    link_.With([&](IWebEngine& e) { value = e.CafeAdminValue(); });
    return value;
  }
  int InsertStockOrder(const TradeOrderReport_s& order) override {
    int result = -1;
    link_.With([&](IWebEngine& e) { result = e.InsertStockOrder(order); });
    return result;
  }
  std::string StockCodeSuffix(const Stock_s& stock) override {
    std::string suffix;
    link_.With([&](IWebEngine& e) { suffix = e.StockCodeSuffix(stock); });
    return suffix;
  }
  bool GetStockGridRow(int gridId, int row, StockGridRow_s* out) override {
    bool found = false;
    // When the link is cut, out is left untouched and the answer is false.
    link_.With([&](IWebEngine& e) { found = e.GetStockGridRow(gridId, row, out); });
    return found;
  }
  bool SetStockGridRowAutoTrade(int gridId, int row, bool on, COLORREF colour) override {
    bool switched = false;
    link_.With(
        [&](IWebEngine& e) { switched = e.SetStockGridRowAutoTrade(gridId, row, on, colour); });
    return switched;
  }
  void RedrawGrid(int gridId) override {
    link_.With([&](IWebEngine& e) { e.RedrawGrid(gridId); });
  }
  int TrackStockGridMenu(void* menu, POINT point) override {
    int chosen = 0;
    link_.With([&](IWebEngine& e) { chosen = e.TrackStockGridMenu(menu, point); });
    return chosen;
  }
  void ApplyMinProfitPreset(int command, int apply) override {
    link_.With([&](IWebEngine& e) { e.ApplyMinProfitPreset(command, apply); });
  }
  int AutoTradeAllFlag() override {
    int flag = 0;
    link_.With([&](IWebEngine& e) { flag = e.AutoTradeAllFlag(); });
    return flag;
  }
  void SetAutoTradeAll(int gridId, int on) override {
    link_.With([&](IWebEngine& e) { e.SetAutoTradeAll(gridId, on); });
  }
  void ShowStockChartDlg(uint8_t market, const wchar_t* code) override {
    link_.With([&](IWebEngine& e) { e.ShowStockChartDlg(market, code); });
  }
  void ShowStairWatchDlg(int gridId, int row) override {
    link_.With([&](IWebEngine& e) { e.ShowStairWatchDlg(gridId, row); });
  }
  void RequestStockSelect(const wchar_t* code, int how) override {
    link_.With([&](IWebEngine& e) { e.RequestStockSelect(code, how); });
  }
  void SetOrderForm(int side, uint8_t market, const wchar_t* code, double quantity, double price,
                    const OrderFormHolding_s& holding) override {
    link_.With(
        [&](IWebEngine& e) { e.SetOrderForm(side, market, code, quantity, price, holding); });
  }
  void NoteBuyPresetTime() override {
    link_.With([](IWebEngine& e) { e.NoteBuyPresetTime(); });
  }
  void ShowCafeRecommendDlg(uint8_t market, const wchar_t* code, int kind) override {
    link_.With([&](IWebEngine& e) { e.ShowCafeRecommendDlg(market, code, kind); });
  }
  int AddMyStock(const wchar_t* code, uint8_t market, int a, int b, int c) override {
    int added = 0;
    link_.With([&](IWebEngine& e) { added = e.AddMyStock(code, market, a, b, c); });
    return added;
  }
  void ShowCafeDlg(int tab) override {
    link_.With([&](IWebEngine& e) { e.ShowCafeDlg(tab); });
  }

 private:
  // Points at the bridge until Cut detaches it; With runs its callback only while the link is
  // attached.
  ViewLink<IWebEngine> link_;
};

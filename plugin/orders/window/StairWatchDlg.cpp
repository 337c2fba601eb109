/*
 * A step loss-cut and take-profit rule dialog for one holding: a dark property grid edits the
 * rules, two labels carry instructions, and apply and start buttons, a close button and a status
 * light fill a right-hand column. ComputeStairLayout turns the client size and the view's scale
 * into every control's rectangle, and RecalcLayout applies it on each size event. Grid edits reach
 * m_rules through m_bindings, which maps each row to its field and range. Apply hands m_rules to
 * the view for the holding set by SetHolding, Start switches that holding's automatic trading on,
 * and the light shows red, amber or green along the way.
 */
#include "plugin/orders/window/StairWatchDlg.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "plugin/orders/window/OrderIcons.h"
#include "plugin/orders/window/OrderViewServices.h"

namespace {

// Template 3178 is 382 x 275 dialog units.
constexpr int kTemplateWidth = 764;
// Both sizes are at 96 dpi: CreateFromTemplate multiplies them by the view's scale, and the
// background paint uses them as the picture's own proportions.
constexpr int kTemplateHeight = 550;
constexpr COLORREF kDarkBrush = RGB(18, 22, 32);
constexpr COLORREF kCountText = RGB(230, 235, 245);
constexpr COLORREF kStaticText = RGB(220, 220, 230);
constexpr COLORREF kLabelBack = 0xE5FAD0;
constexpr COLORREF kLabelText = 0xFB2AE1;

// Six lines, which is why the layout gives the first label two label heights.
const wchar_t kInstruction[] =
    L"1. 좌측 수익률 설정 수정(기본값 권장)\n2. [수익률 설정 적용] 버튼 클릭(안전)\n3. [전종목 "
    L"감시/매도 시작] 버튼\n※ 장기 보유할 종목은 아래처럼 설정\n  - [자동체크]를 해제\n  - 혹은 "
    L"최저이익을 500%처럼 높임";

wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// RECT edges become position and size, e.g. {10,20,110,70} gives (10,20) with size 100x50.
wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Rounds to the nearest pixel, e.g. 36 at scale 1.25 gives 45.
int Px(double value) { return static_cast<int>(std::lround(value)); }

std::wstring CountText(int count) { return L"현재 종목 수: " + std::to_wstring(count); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Arithmetic of the layout and the light

StairLayout_s ComputeStairLayout(const RECT& client, double s) {
  // !(s > 0) also catches NaN, so a zero, negative or NaN scale lays out at 1.0.
  if (!(s > 0)) s = 1.0;
  // h is the row height, m the margin, w the right column's width and g the gap; at s = 1 they are
  // 36, 16, 210 and 10.
  const int h = Px(36 * s), m = Px(16 * s), w = Px(210 * s), g = Px(10 * s);
  const int labelHeight = Px(2.5 * 36 * s);
  StairLayout_s out{};
  // For a 764x550 client at s = 1: count {16,16,748,52} and grid {16,56,538,534}.
  out.count = RECT{client.left + m, client.top + m, client.right - m, client.top + m + h};
  out.grid = RECT{client.left + m, client.top + m + h + 4, client.right - w - m, client.bottom - m};
  const int closeSide = Px(24 * s);
  const int closeLeft = client.right - Px(s) - closeSide;
  // Measured from the client's right edge and the top pixel, not from client.top; at s = 1 it is
  // {739,1,763,25}.
  out.close = RECT{closeLeft, Px(s), closeLeft + closeSide, Px(s) + closeSide};
  const int x = client.right - w - m;
  // The column starts under the count row: 0 + 36 + 16 + 4 = 56 at s = 1.
  int y = client.top + h + m + 4;
  // Each call hands out a rectangle of the given height at y, then moves y past it and one gap.
  auto next = [&](int height) {
    RECT r{x, y, x + w, y + height};
    y += height + g;
    return r;
  };
  // The instruction's six lines wrap in the narrow column: its label takes two label heights so
  // that they show whole.
  out.label = next(2 * labelHeight);
  // At s = 1 labelHeight is 90, so label spans 56..236, label2 246..336, apply 346..382 and start
  // 392..428.
  out.label2 = next(labelHeight);
  out.apply = next(h);
  out.start = next(h);
  // The light takes what is left (438..534 at s = 1); std::max gives it zero height rather than a
  // negative one in a short client.
  out.light = RECT{x, y, x + w, std::max<int>(y, client.bottom - m)};
  return out;
}

// Red (0), amber (1), green (2) and grey (3); the dialog itself sets only 0, 1 and 2, and any
// other state is light grey.
COLORREF StatusLightColour(int state) {
  switch (state) {
    case 0:
      return RGB(220, 32, 32);
    case 1:
      return RGB(240, 180, 0);
    case 2:
      return RGB(40, 180, 60);
    case 3:
      return RGB(160, 160, 160);
    default:
      return RGB(200, 200, 200);
  }
}

RECT StatusLightEllipse(const RECT& client) {
  const int width = client.right - client.left, height = client.bottom - client.top;
  // A sixth of the shorter side on every edge, e.g. a 210x96 client gives a 178x64 ellipse.
  const int inset = std::min(width, height) / 6;
  return RECT{client.left + inset, client.top + inset, client.right - inset,
              client.bottom - inset};
}

// ---------------------------------------------------------------------------------------
// The status light

class CStatusLightCtrl : public wxWindow {
 public:
  CStatusLightCtrl(wxWindow* parent, int id) : wxWindow(parent, id) {
    // wxAutoBufferedPaintDC needs the paint background style; OnPaint covers the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  }
  // Read by OnPaint; whoever sets it must call Refresh for the light to change.
  int state = 0;

 private:
  void OnPaint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The whole area is filled before the ellipse, so no part of the buffer is left undrawn.
    dc.DrawRectangle(0, 0, size.x, size.y);
    const RECT ellipse = StatusLightEllipse(RECT{0, 0, size.x, size.y});
    dc.SetBrush(wxBrush(Colour(StatusLightColour(state))));
    dc.SetPen(wxPen(Colour(RGB(40, 40, 40)), 2));
    dc.DrawEllipse(ToWx(ellipse));
  }
};

// ---------------------------------------------------------------------------------------
// The dialog

CStairWatchDlg::CStairWatchDlg(int stockCount, wxWindow*, IOrderViewServices& view)
    : m_view(view), m_stockCount(stockCount) {}

// The shared flag turns false before the window goes, so anything holding a copy of it can tell
// the dialog is gone.
CStairWatchDlg::~CStairWatchDlg() {
  *m_alive = false;
  if (wxDialog* dialog = m_form.GetWindow()) dialog->Destroy();
}

wxWindow* CStairWatchDlg::GetWindow() const { return m_form.GetWindow(); }

// The template id is ignored: the size comes from the constants times the scale, and when Create
// fails no control is made.
bool CStairWatchDlg::CreateFromTemplate(int, wxWindow* parent) {
  const double s = m_view.Scale();
  if (!m_form.Create(parent, L"계단 손절/익절 설정", Px(kTemplateWidth * s),
                     Px(kTemplateHeight * s)))
    return false;
  wxDialog* dialog = m_form.GetWindow();
  dialog->SetBackgroundColour(Colour(kDarkBrush));
  // The template's two labels.
  m_form.AddControl(IDC_SW_LABEL, orv::ui::CtrlKind::Static, L"", RECT{0, 0, 10, 10});
  m_form.AddControl(IDC_SW_LABEL2, orv::ui::CtrlKind::Static, L"", RECT{0, 0, 10, 10});
  // The two labels are added first because OnInitDialog colours them and writes the instruction.
  OnInitDialog();
  return true;
}

// Order matters: the count label exists before SetStockCount writes it, m_grid before
// BuildPropertyGrid fills it, and m_light before it takes m_lightState; RecalcLayout runs last,
// once every control exists.
void CStairWatchDlg::OnInitDialog() {
  wxDialog* dialog = m_form.GetWindow();
  const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  wxFont fontA = base;
  fontA.SetFractionalPointSize(base.GetFractionalPointSize() * 1.2);
  wxFont fontB = base;
  fontB.SetFractionalPointSize(base.GetFractionalPointSize() * 1.05);

  m_form.AddControl(IDC_SW_COUNT, orv::ui::CtrlKind::Static, CountText(0), RECT{0, 0, 10, 10});
  if (wxWindow* count = m_form.GetDlgItem(IDC_SW_COUNT)) {
    count->SetFont(fontA);
    count->SetForegroundColour(Colour(kCountText));
    count->SetBackgroundColour(Colour(kDarkBrush));
  }
  // SetStockCount writes only into an existing label, so the constructor's count reaches the
  // screen here.
  SetStockCount(m_stockCount);

  // Registers the extra editors, among them the wxPGEditor_SpinCtrl that AddRuleRow sets.
  wxPropertyGrid::RegisterAdditionalEditors();
  // Created 10x10; RecalcLayout gives it its real rectangle.
  m_grid = new wxPropertyGrid(dialog, IDC_SW_GRID, wxDefaultPosition, wxSize(10, 10),
                              wxTAB_TRAVERSAL);
  // The dark theme of the grid.
  m_grid->SetMarginColour(Colour(RGB(28, 33, 46)));
  m_grid->SetCaptionBackgroundColour(Colour(RGB(40, 48, 66)));
  m_grid->SetCaptionTextColour(Colour(kCountText));
  m_grid->SetCellBackgroundColour(Colour(RGB(24, 29, 42)));
  m_grid->SetCellTextColour(Colour(kStaticText));
  m_grid->SetEmptySpaceColour(Colour(kDarkBrush));
  m_grid->SetLineColour(Colour(RGB(52, 60, 80)));
  m_grid->Bind(wxEVT_PG_CHANGED, &CStairWatchDlg::OnGridChanged, this);
  m_form.AddControl(IDC_SW_APPLY, orv::ui::CtrlKind::Button, L"수익률 설정 적용",
                    RECT{0, 0, 10, 10});
  // The close button shows its icon alone, without the padding a plain button's theme would
  // take from its 24 pixels (a mark where the icon is missing).
  m_close = new wxButton(dialog, IDC_SW_CLOSE, L"✕", wxDefaultPosition, wxSize(10, 10),
                         wxBU_EXACTFIT | wxBORDER_NONE);
  SetButtonIcon(m_close, "close", false);
  m_close->SetBackgroundColour(Colour(kDarkBrush));
  m_close->SetForegroundColour(Colour(kCountText));
  m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClose(); });
  m_form.AddControl(IDC_SW_START, orv::ui::CtrlKind::Button, L"전종목 감시/매도 시작",
                    RECT{0, 0, 10, 10});
  // As the default button, Start is the one that Enter presses.
  if (auto* start = dynamic_cast<wxButton*>(m_form.GetDlgItem(IDC_SW_START))) start->SetDefault();
  SetButtonIcon(m_form.GetDlgItem(IDC_SW_APPLY), "apply", true);
  SetButtonIcon(m_form.GetDlgItem(IDC_SW_START), "start", true);
  m_light = new CStatusLightCtrl(dialog, IDC_SW_LIGHT);
  // A state set by SetHolding before the window existed was kept in m_lightState and is shown now.
  m_light->state = m_lightState;

  BuildPropertyGrid();

  for (int id : {IDC_SW_LABEL, IDC_SW_LABEL2}) {
    wxWindow* label = m_form.GetDlgItem(id);
    if (!label) continue;
    label->SetBackgroundColour(Colour(kLabelBack));
    label->SetForegroundColour(Colour(kLabelText));
  }
  m_form.SetDlgItemText(IDC_SW_LABEL, kInstruction);
  if (wxWindow* label = m_form.GetDlgItem(IDC_SW_LABEL)) label->SetFont(fontB);

  // Both buttons are routed through the form by control id.
  m_form.OnCommand(IDC_SW_APPLY, [this] { OnBnClickedApply(); });
  m_form.OnCommand(IDC_SW_START, [this] { OnBnClickedStart(); });

  dialog->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skip lets the default sizing continue; the layout runs only once the grid exists.
    event.Skip();
    if (m_grid) RecalcLayout();
  });
  // The background picture stretched over the client area, drawn again for a new size; without
  // it the dark colour.
  m_background = OrderPicture("stair-bg", wxSize(kTemplateWidth, kTemplateHeight));
  dialog->SetBackgroundStyle(wxBG_STYLE_PAINT);
  dialog->Bind(wxEVT_PAINT, [this, dialog](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(dialog);
    const wxSize size = dialog->GetClientSize();
    dc.SetBackground(wxBrush(Colour(kDarkBrush)));
    dc.Clear();
    if (!m_background.IsOk() || size.x <= 0 || size.y <= 0) return;
    // The picture keeps its proportions: drawn large enough to cover the area, its excess
    // cut at the right or the bottom.
    const double k = std::max(static_cast<double>(size.x) / kTemplateWidth,
                              static_cast<double>(size.y) / kTemplateHeight);
    const wxSize cover(std::max(size.x, Px(kTemplateWidth * k)),
                       std::max(size.y, Px(kTemplateHeight * k)));
    // The picture is scaled again only when the cover size changes.
    if (!m_backgroundDrawn.IsOk() || m_backgroundDrawn.GetSize() != cover)
      m_backgroundDrawn = m_background.GetBitmap(cover);
    if (m_backgroundDrawn.IsOk()) dc.DrawBitmap(m_backgroundDrawn, 0, 0, true);
  });
  // Escape does not close the dialog: only the close button does.
  dialog->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) event.Skip();
  });
  // The dialog is dragged by its background (a press on a control stays the control's).
  dialog->Bind(wxEVT_LEFT_DOWN, [this, dialog](wxMouseEvent& event) {
    m_dragging = true;
    // The offset is the pointer's screen position less the window's; motion keeps it constant, so
    // the window follows the pointer.
    const wxPoint offset = dialog->ClientToScreen(event.GetPosition()) - dialog->GetPosition();
    m_dragOffsetX = offset.x;
    m_dragOffsetY = offset.y;
    // Capturing keeps motion and release events coming when a fast drag leaves the dialog.
    if (!dialog->HasCapture()) dialog->CaptureMouse();
  });
  dialog->Bind(wxEVT_MOTION, [this, dialog](wxMouseEvent& event) {
    if (!m_dragging) return;
    dialog->Move(dialog->ClientToScreen(event.GetPosition()) -
                 wxPoint(m_dragOffsetX, m_dragOffsetY));
  });
  dialog->Bind(wxEVT_LEFT_UP, [this, dialog](wxMouseEvent&) {
    m_dragging = false;
    if (dialog->HasCapture()) dialog->ReleaseMouse();
  });
  // A lost capture ends the drag; otherwise later motion would go on moving the window.
  dialog->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
  RecalcLayout();
}

// The value is clamped and written into the field before the row exists, so the field and the row
// agree before any edit. The row shows one decimal, keeps the range's limits and steps by 0.1, and
// is returned so that callers can rename it.
wxPGProperty* CStairWatchDlg::AddRuleRow(wxPGProperty* parent, const std::wstring& caption,
                                         double value, double* field, const StairRange_s& range) {
  value = range.Clamp(value);
  *field = value;
  auto* property = new wxFloatProperty(wxString(caption), wxPG_LABEL, value);
  m_grid->AppendIn(parent, property);
  property->SetAttribute(wxPG_FLOAT_PRECISION, 1);
  property->SetAttribute(wxPG_ATTR_MIN, range.min);
  property->SetAttribute(wxPG_ATTR_MAX, range.max);
  property->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, 0.1);
  // Under GTK 3 the spin editor's buttons cannot be drawn in a row's height (the toolkit's
  // least height for them is taller than a row), so the rows keep the plain text editor there.
#ifndef __WXGTK3__
  property->SetEditor(wxPGEditor_SpinCtrl);
#endif
  // OnGridChanged looks the row up here to find its field and range.
  m_bindings[property] = {field, range};
  return property;
}

void CStairWatchDlg::BuildPropertyGrid() {
  // Both are cleared together, so no binding outlives its row.
  m_grid->Clear();
  m_bindings.clear();
  wxPGProperty* lossCut = m_grid->Append(new wxPropertyCategory(L"손절(Losscut) 라인(%)"));
  // The loss-cut rows start with the values they are given; their fields take them, so what
  // the rows show is what applies.
  AddRuleRow(lossCut, L"국내 주식 손절 라인(%) (-100:손절안함)", -10.0, &m_rules.domesticLossCut,
             kStairLossCutRange);
  AddRuleRow(lossCut, L"해외 주식 손절 라인(%) (-100:손절안함)", -7.0, &m_rules.overseasLossCut,
             kStairLossCutRange);
  AddRuleRow(lossCut, L"코인(Coin) 손절 라인(%) (-100:손절안함)", -7.0, &m_rules.coinLossCut,
             kStairLossCutRange);
  AddRuleRow(lossCut, L"추가 손절 라인(%)", -3.0, &m_rules.extraLossCut, kStairLossCutRange);

  wxPGProperty* bands = m_grid->Append(new wxPropertyCategory(L"수익 구간(%)"));
  // This row has no binding: OnGridChanged finds it by its label, which must stay equal to the
  // caption here.
  auto* firstBand = new wxBoolProperty(L"첫 구간 보정 적용", wxPG_LABEL, m_rules.firstBandCorrection);
  m_grid->AppendIn(bands, firstBand);
  firstBand->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
  static const wchar_t* const kBandNames[5] = {
      L"4.9% 이하 수익권, 최저 이익/간격 설정", L"5~14.9% 수익권 보정 (-2/-3 낮게 권장)",
      L"15~29.9% 수익권 보정 (-2/-3 낮게 권장)", L"30%~49.9% 수익권 보정 (-2/-3 낮게 권장)",
      L"50% 이상 수익권 보정 (-2/-3 낮게 권장)"};
  for (int band = 0; band < 5; ++band) {
    wxPGProperty* sub = m_grid->AppendIn(bands, new wxPropertyCategory(kBandNames[band]));
    // Band 0 edits minProfit and stepInterval; bands 1 to 4 edit index band - 1 of the correction
    // arrays, four entries each.
    if (band == 0) {
      AddRuleRow(sub, L"최저 이익 (3~5% 권장)", m_rules.minProfit, &m_rules.minProfit,
                 kStairBand1Range);
      AddRuleRow(sub, L"계단 간격 (2% 이내 권장)", m_rules.stepInterval, &m_rules.stepInterval,
                 kStairBand1Range);
    } else {
      double& profit = m_rules.minProfitCorrection[band - 1];
      double& step = m_rules.stepIntervalCorrection[band - 1];
      // Each band's rows carry the band's name, so that wxPG_LABEL names stay unique.
      wxPGProperty* row = AddRuleRow(sub, L"최저 이익 (-2%/-3% 권장)", profit, &profit,
                                     kStairBandRange);
      // The rows become band2.profit through band5.step; band 1's captions differ from the others
      // and keep their label names.
      row->SetName(wxString::Format("band%d.profit", band + 1));
      row = AddRuleRow(sub, L"계단 간격 (3%이상 설정도 유익)", step, &step, kStairBandRange);
      row->SetName(wxString::Format("band%d.step", band + 1));
    }
  }
  // Every category opens, so all rows show at once.
  m_grid->ExpandAll();
}

void CStairWatchDlg::OnGridChanged(wxPropertyGridEvent& event) {
  wxPGProperty* property = event.GetProperty();
  if (!property) return;
  if (property->GetLabel() == L"첫 구간 보정 적용") {
    m_rules.firstBandCorrection = property->GetValue().GetBool();
    return;
  }
  auto found = m_bindings.find(property);
  if (found == m_bindings.end()) return;
  // The grid's value is clamped again: a value above the range's max is stored as the max, and the
  // row is written back so it shows what the field holds.
  const double value = found->second.second.Clamp(property->GetValue().GetDouble());
  *found->second.first = value;
  if (value != property->GetValue().GetDouble()) property->SetValue(value);
}

// Runs at creation and on every size event; returns before the window exists.
void CStairWatchDlg::RecalcLayout() {
  wxDialog* dialog = m_form.GetWindow();
  if (!dialog) return;
  const wxSize size = dialog->GetClientSize();
  const StairLayout_s layout = ComputeStairLayout(RECT{0, 0, size.x, size.y}, m_view.Scale());
  auto place = [](wxWindow* window, const RECT& r) {
    if (window) window->SetSize(ToWx(r));
  };
  place(m_form.GetDlgItem(IDC_SW_COUNT), layout.count);
  place(m_grid, layout.grid);
  place(m_close, layout.close);
  place(m_form.GetDlgItem(IDC_SW_LABEL), layout.label);
  place(m_form.GetDlgItem(IDC_SW_LABEL2), layout.label2);
  place(m_form.GetDlgItem(IDC_SW_APPLY), layout.apply);
  place(m_form.GetDlgItem(IDC_SW_START), layout.start);
  place(m_light, layout.light);
  // The divider at 400 (scaled), leaving the values at least 80 pixels.
  if (m_grid) {
    const int width = layout.grid.right - layout.grid.left;
    // At s = 1 with a 522-pixel grid the splitter sits at min(400, 442) = 400; with a 300-pixel
    // grid at 220; and never left of 40.
    m_grid->SetSplitterPosition(std::max(40, std::min(Px(400 * m_view.Scale()), width - 80)));
  }
  // Repaints without erasing first, since the paint handler covers the whole area.
  dialog->Refresh(false);
}

// A dialog already on screen is only raised; the reload and tab arguments are ignored.
void CStairWatchDlg::ShowDialog(wxWindow* owner, bool modal, bool, int) {
  if (m_form.IsDialogShown()) {
    if (wxDialog* dialog = m_form.GetWindow()) dialog->Raise();
    return;
  }
  m_form.ShowDialog(owner, modal);
}

void CStairWatchDlg::HideDialog() { m_form.HideDialog(); }

void CStairWatchDlg::CenterWindow() {
  if (wxDialog* dialog = m_form.GetWindow()) dialog->CentreOnParent();
}

// Showing goes through ShowDialog without an owner and modeless.
void CStairWatchDlg::ShowWindow(bool show) {
  if (!show) {
    HideDialog();
    return;
  }
  ShowDialog(nullptr, false, false, 0);
}

// The holding is copied; its light starts green when its automatic trading is on, else red, and
// the title is written only once the window exists.
void CStairWatchDlg::SetHolding(const HoldingRow_s& holding) {
  m_holding = holding;
  m_hasHolding = true;
  // A new holding starts with the light red until its watch is started.
  SetLightState(holding.autoTrade ? 2 : 0);
  if (wxDialog* dialog = m_form.GetWindow())
    dialog->SetTitle(wxString(L"계단 손절/익절 설정 - " + holding.name + L"(" + holding.key.code +
                              L")"));
}

void CStairWatchDlg::SetStockCount(int count) {
  m_stockCount = count;
  if (m_form.GetDlgItem(IDC_SW_COUNT)) m_form.SetDlgItemText(IDC_SW_COUNT, CountText(count));
}

// Answers whether the state changed; the same state causes no repaint.
bool CStairWatchDlg::SetLightState(int state) {
  if (state == m_lightState) return false;
  m_lightState = state;
  // Before the window exists, the state waits in m_lightState for OnInitDialog.
  if (!m_light) return true;
  m_light->state = state;
  m_light->Refresh(true);
  return true;
}

void CStairWatchDlg::OnBnClickedApply() {
  // With no holding set the view is not asked; a missing holding and a refusal show the same error
  // box.
  if (!m_hasHolding || !m_view.ApplyStairRules(m_holding.key, ToAutoStopLossRates(m_rules))) {
    orv::win::MessageBox(WideToUtf8(L"보유 중인 종목이 아닙니다."), "ERROR",
                         MB_OK | MB_ICONERROR);
    return;
  }
  // The engine stopped the holding's automatic trading until the watch is started again.
  SetLightState(0);
  orv::win::MessageBox(WideToUtf8(L"감시구간 설정이 적용되었습니다."), "INFORMATION",
                       MB_OK | MB_ICONINFORMATION);
}

// Amber while the view is asked, red and the error box when there is no holding or it is not held,
// green once automatic trading is on.
void CStairWatchDlg::OnBnClickedStart() {
  SetLightState(1);
  if (!m_hasHolding || !m_view.StartHoldingAutoTrade(m_holding.key)) {
    SetLightState(0);
    orv::win::MessageBox(WideToUtf8(L"보유 중인 종목이 아닙니다."), "ERROR",
                         MB_OK | MB_ICONERROR);
    return;
  }
  SetLightState(2);
}

// Hides the dialog (and, shown modally, ends its loop).
void CStairWatchDlg::OnBnClickedClose() { HideDialog(); }

// The maker ignores the parent and starts with a count of 0; SetStockCount updates it later.
void InstallStairWatchMaker() {
  ChildMakers().stairWatchDialog = [](IOrderViewServices& view) -> std::unique_ptr<CPelomarStairDialog> {
    return std::make_unique<CStairWatchDlg>(0, nullptr, view);
  };
}

/*
 * Keeps the split-buy board: a grid with one row per stock to be bought in two price bands. The
 * rows are mirrored into the host's automatic-buy list and into a strategy workbook under the
 * program folder. LoadStrategyWorkbook empties the grid and the row map, then rebuilds rows from
 * the workbook; ReloadBuyItems calls it, adds rows for listed stocks the workbook lacked and pads
 * each nation group (1, 2 and 9) with blank rows. Cell edits arrive through OnValueChanged and
 * OnCheckChanged, which write through IStockBoardHost::ChangeStock and copy the host's resulting
 * settings back into the row. SaveBuyItems lists the rows' stocks with the host and rewrites the
 * workbook, carrying over workbook rows the board could not show.
 */
#include "plugin/monitor/StockBoard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <vector>

#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "platform/xl/XlBook.h"
#include "plugin/rows/GridConstraints.h"
#include "plugin/rows/StockBuyItemRecord.h"

using orv::ui::CMyReportRecordBase;





// The loader and the exporter both find the sheet by this name; a workbook without it loads no
// rows.
const char kStrategySheetName[] = "매수 전략";
// Written into sheet row 0. Export and load both handle 29 columns, one per entry here.
const char* const kStrategyHeader[29] = {
    "MARK",     "NO",       "계좌",     "국가",     "마켓",       "카페",      "코드",
    "종목명",   "현재가",   "등락율",   "전일대비", "신용매수",   "자동매수",  "매수알고리즘",
    "상태",     "점수D",    "점수M",    "매수횟수", "매수한도",   "필요금액",  "누적매수",
    "매수1-저가", "매수1-고가", "매수1-고가", "매수시간1", "매수2-저가", "매수2-고가", "매수2-고가",
    "매수시간2"};

namespace {

// Columns of the watch grid the board works with beyond the row's own names.
constexpr int kColChange = 10;
// Grid column indices that double as workbook column numbers, because the export writes grid
// column c to sheet column c.
constexpr int kColChangeRate = 9;
constexpr int kColAmountNeeded = 19;
constexpr int kColAmountBought = 20;
constexpr int kColBand1Tolerance = 22;
constexpr int kColBand1High = 23;
constexpr int kColBand2Tolerance = 26;
constexpr int kColBand2High = 27;

// Both bands of every blank row start with this tolerance.
constexpr double kBlankTolerance = 7.0;
// Both tolerances take this value when bands are computed from a zero or negative base price.
constexpr double kZeroBandTolerance = 2.0;
// Used by the loader when a workbook tolerance cell is empty, zero or negative.
constexpr double kWorkbookDefaultTolerance = 1.5;
// Band width shared by every context-menu preset.
constexpr double kMenuPresetWidth = 0.02;
constexpr BuyBandPreset_s kCodeEntryPreset{-0.03, -0.06, 0.03, 0};

// The search mode is stored under this section and key, with the key made per user index.
const char kSettingsSection[] = "Settings";
const char kSearchModeKey[] = "Stock-BuyItemSearchMode";

const char kTextNoStocks[] = "종목이 없습니다";
const char kTextSaveQuestion[] =
    "%d개의 종목(총 %d개)을 자동매수 정보를 저장할까요?\n----------------------\n자동매수 가격대가 "
    "오면, 분할매수를 실시합니다.\n(주의 : 보유종목 + 자동매수 종목은 90개를 넘을수 없습니다)\n\n"
    "정보를 저장할까요?";
const char kTextLowAboveHigh[] = "매수-저가는 매수-고가 보다 낮은 값을 입력해 주세요.\n다시 입력해 주세요";
const char kTextHighBelowLow[] = "매수-고가는 매수-저가 보다 큰 값을 입력해 주세요.\n다시 입력해 주세요";
const char kTextAboveCurrent[] =
    "현재가보다 매수가를 높게 설정해서, 즉시 매수됩니다.\n\n눌림목 매수를 권장하기 때문에,\n반드시 "
    "현재가보다 낮게 설정해 주세요.\n\n그래도 현재가보다 높게 설정 하시겠습니까?\n(자동매수는 "
    "체크해제되니, 다시 체크해 주세요)";
const char kTextNoWatch[] =
    "자동 감시 설정된 종목이 없습니다.\n먼저 감시 종목 입력 및 조건을 설정해 주세요";
const char kTextWatchAutoBuy[] =
    "%d개의 종목의 자동매수 감시를 ON 시킬까요?\n----\n자동매수를 체크하면, 종목이 자동매으로 "
    "매수되므로,\n주의가 필요합니다.\n\n자동감시를 ON 시킬까요?";
const char kTextWatchOnly[] =
    "%d개의 종목의 자동 감시를 ON 시킬까요?\n----\n자동매수를 체크하면, 종목이 자동매으로 "
    "매수되므로,\n주의가 필요합니다.\n\n자동감시를 ON 시킬까요?";
const char kTextRemoveQuestion[] = "%s(을)를 자동매수 목록에서 해제/삭제할까요?";
const char kTextWorkbookFailed[] = "전략 파일을 저장하지 못했습니다.\n%s";

// Formats up to two ints into a 1024-byte buffer, which snprintf truncates if longer; the format
// may use fewer specifiers than the arguments given.
std::string FormatInts(const char* format, int a, int b = 0) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Replaces only the first "%s" and interprets no other specifier, so any % signs in text pass
// through unchanged.
std::string FormatText(const char* format, const std::string& text) {
  std::string out(format);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

// Only a Yes answer gives true.
bool Ask(const std::string& text) {
  return orv::win::MessageBox(text, "QUESTION", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowError(const std::string& text) {
  orv::win::MessageBox(text, "ERROR", MB_ICONERROR);
}

// A cell caption without its thousands separators, read as a number.
double CaptionNumber(const CMyReportRecordBase* row, int column) {
  // For example, "12,345.6" reads as 12345.6. wcstod stops at the first character it cannot read
  // and gives 0 for an empty or non-numeric caption.
  std::wstring text = row->GetItemCaption(column);
  std::wstring plain;
  for (wchar_t c : text)
    if (c != L',') plain += c;
  return std::wcstod(plain.c_str(), nullptr);
}

// A workbook cell as the loader reads it: formulas give empty text, numbers "%.10g".
std::string CellText(const orv::xl::CXlSheet& sheet, int row, int col) {
  // Missing cells, formula cells and cells of any other type all give empty text.
  const orv::xl::Cell* cell = sheet.CellAt(row, col);
  if (!cell || cell->formula) return {};
  switch (cell->type) {
    case orv::xl::CellType::kNumber: {
      char buf[64];
      // %.10g keeps up to 10 significant digits, so a whole number such as 9400 is written "9400"
      // and parses back through atoi.
      std::snprintf(buf, sizeof buf, "%.10g", cell->number);
      return buf;
    }
    case orv::xl::CellType::kString:
      return cell->text;
    default:
      return {};
  }
}

SYSTEMTIME ParseBuyTime(const std::string& text) {
  SYSTEMTIME t{};
  unsigned short h = 0, m = 0, s = 0;
  // Workbooks saved before the seconds were written hold hours and minutes only.
  const int read = std::sscanf(text.c_str(), "%hu:%hu:%hu", &h, &m, &s);
  // Two or three fields fill the time, with the seconds at 0 for two ("09:30" gives 9:30:00); any
  // other count leaves every field zero.
  if (read == 3 || read == 2) {
    t.wHour = h;
    t.wMinute = m;
    t.wSecond = s;
  }
  return t;
}

// Zero, negative and NaN values all take the fallback, since each fails the > 0 test.
double PositiveOr(double value, double fallback) { return value > 0 ? value : fallback; }

// The band-1 high and buy-time cells carry a button that opens their edit pop-up.
void AddPopupButtons(CStockBuyItemRecord* row) {
  // Only these two columns get the button; a row lacking the item gets none.
  for (int column : {CStockBoard::kColPopupHigh, CStockBoard::kColPopupTime})
    if (orv::ui::CMyReportRecordItem* item = row->GetItem(column))
      item->buttons.push_back(orv::ui::ReportCellButton{L"...", 0, 16});
}

}  // namespace

// Copies the master-stock fields the board uses. The nation is normalised from market and listed
// nation, and only the first coin price is kept.
BoardStock_s CopyBoardStock(const Stock_s& stock) {
  BoardStock_s out;
  out.market = stock.market;
  out.nation = static_cast<int8_t>(ListedNationOf(stock.market, stock.nation));
  out.cafeIndex = stock.cafe_index;
  out.code = stock.code;
  out.name = stock.name;
  out.curPrice = stock.cur_price;
  out.coinPrice = stock.coin_prices[0];
  out.change = stock.change;
  out.changeRate = stock.change_rate;
  out.dayScore = stock.day_score;
  out.minuteScore = stock.minute_score;
  out.autoBuy = stock.auto_buy;
  out.buy = stock.buy;
  return out;
}

// Each entry holds the menu command it answers, the band-1 and band-2 offsets, and a value passed
// on as the preset's last field.
const CStockBoard::MenuPreset CStockBoard::kMenuPresets[5] = {
    {3431, 0.01, -0.04, 1},  {3434, -0.03, 0.03, 1},  {3430, 0.02, 0.08, -1},
    {3432, 0.03, 0.08, -1},  {3433, -0.03, -0.08, -1},
};

// A non-negative offset o puts the band from price*(1+o) upward by width w; a negative one runs
// from price*(1+o-w) up to price*(1+o). With price 10000 and offsets 0.01 and -0.04 at width 0.02,
// band 1 is 10100–10300 and band 2 is 9400–9600.
BuyBands_s ComputeBuyBands(double basePrice, const BuyBandPreset_s& preset, int buyAmountManWon) {
  BuyBands_s bands;
  // A zero or negative base price returns default-constructed bands.
  if (basePrice <= 0) return bands;
  // The width's sign is dropped, so a negative width widens the band exactly like a positive one.
  const double w = std::fabs(preset.width);
  auto band = [&](double o, double* low, double* high) {
    if (o >= 0) {
      *low = basePrice * (1 + o);
      *high = basePrice * (1 + o + w);
    } else {
      *low = basePrice * (1 + o - w);
      *high = basePrice * (1 + o);
    }
  };
  band(preset.first, &bands.band1Low, &bands.band1High);
  band(preset.second, &bands.band2Low, &bands.band2High);
  // The budget is the amount times 10000 (50 gives 500000), or 1000 when none is set. Each
  // quantity is budget over its band's high, so 500000 / 10300 gives about 48.5, kept fractional.
  const double budget = buyAmountManWon > 0 ? buyAmountManWon * 10000.0 : 1000.0;
  bands.band1Qty = bands.band1High > 0 ? budget / bands.band1High : 0;
  bands.band2Qty = bands.band2High > 0 ? budget / bands.band2High : 0;
  // The needed amount prices band 2's quantity at the base price, not at the band's price.
  bands.amountNeeded = basePrice * bands.band2Qty;
  return bands;
}

// *added is reset first and set only when a sheet was really added. *index gets FindSheet's result
// even when the sheet is absent, and a sheet is created only when create is true.
orv::xl::CXlSheet* FindSheet(orv::xl::CXlBook& book, const std::string& name, int* index,
                             bool create, bool* added) {
  if (added) *added = false;
  const int found = book.FindSheet(name);
  if (index) *index = found;
  if (found >= 0) return book.Sheet(found);
  if (!create) return nullptr;
  orv::xl::CXlSheet* sheet = book.AddSheet(name);
  if (sheet && added) *added = true;
  return sheet;
}

// The folder is concatenated as given, so it must already end with a separator.
std::string StrategyWorkbookPath(const std::string& programFolder) {
  return programFolder + "template/전략.xlsx";
}

CStockBoard::CStockBoard(IStockBoardHost& host) : m_host(host) {}

// Every record this file adds to the grid is a CStockBuyItemRecord, which this cast relies on.
CStockBuyItemRecord* CStockBoard::Row(int index) const {
  return static_cast<CStockBuyItemRecord*>(m_grid.GetRecord(index));
}

// Builds columns from the layout and fills the nation and algorithm option lists. It makes the
// price column an editable combo with two fixed choices, then sets editability column by column.
void CStockBoard::InitGrid() {
  m_grid.InitColumns(std::string_view(kStockBuyItemGridLayout));
  GfxFillNationConstraints(m_grid.GetColumnEditOptions(CStockBuyItemRecord::kColNation), 0, 1);
  GfxFillAlgorithmConstraints(m_grid.GetColumnEditOptions(CStockBuyItemRecord::kColAlgorithm), 0,
                              1);
  if (orv::ui::CReportEditOptions* price =
          m_grid.GetColumnEditOptions(CStockBuyItemRecord::kColCurPrice)) {
    price->constraints.Clear();
    price->constraints.Add(-99, L"*금액 한정");
    price->constraints.Add(2, L"휴리스틱");
    price->allowEdit = true;
    price->comboButton = true;
  }
  // IsEditableColumn overrides, for every column, whatever editability the layout gave it.
  for (int c = 0; c < m_grid.GetColumnCount(); ++c)
    if (orv::ui::ReportColumn* col = m_grid.GetColumn(c)) col->editable = IsEditableColumn(c);
}

// The current mode serves as the default when no value is stored.
void CStockBoard::LoadSearchMode() {
  m_searchMode = orv::win::GetProfileInt(kSettingsSection, orv::win::UserIndexKey(kSearchModeKey, m_host.UserIndex()),
                                         m_searchMode);
}

// Only account, code, credit, auto-buy, algorithm, buy limit and both bands' low, tolerance and
// high take edits; prices, scores and counts come from the host.
bool CStockBoard::IsEditableColumn(int column) {
  switch (column) {
    case CStockBuyItemRecord::kColAccount:
    case CStockBuyItemRecord::kColCode:
    case CStockBuyItemRecord::kColCredit:
    case CStockBuyItemRecord::kColAutoBuy:
    case CStockBuyItemRecord::kColAlgorithm:
    case CStockBuyItemRecord::kColBuyLimit:
    case CStockBuyItemRecord::kColBand1Low:
    case kColBand1Tolerance:
    case kColBand1High:
    case CStockBuyItemRecord::kColBand2Low:
    case kColBand2Tolerance:
    case kColBand2High:
      return true;
    default:
      return false;
  }
}

// Numbers run firstNumber, firstNumber+1 and so on. Every blank row has an empty code and
// algorithm 1, so every code-based lookup skips it until a code is typed.
void CStockBoard::AddBlankRows(int nation, int count, int firstNumber, bool clearAutoBuy) {
  for (int i = 0; i < count; ++i) {
    StockBuyItemValues v;
    v.algorithm = 1;
    v.band1Tolerance = kBlankTolerance;
    v.band2Tolerance = kBlankTolerance;
    v.autoBuy = false;
    (void)clearAutoBuy;  // blank rows start unchecked either way
    AddPopupButtons(static_cast<CStockBuyItemRecord*>(m_grid.AddRecord(
        std::make_unique<CStockBuyItemRecord>(firstNumber + i, 0, L"", 1, nation, 0, 0, L"",
                                              L"", v))));
  }
}

void CStockBoard::InitRows() {
  ReloadBuyItems();
  AddBlankRows(1, 10, 1, true);
  AddBlankRows(2, 10, 1, false);
  AddBlankRows(9, 10, 1, false);
  m_grid.Populate();
}

// Copies the stock's buy settings into the row's values, with the needed amount starting at the
// buy limit, and records the row in m_rowCodes under the stock's code.
CStockBuyItemRecord* CStockBoard::AppendStockRow(const BoardStock_s& stock, int rowNumber,
                                                 int account, bool creditCheck) {
  StockBuyItemValues v;
  const StockBuySettings_s& b = stock.buy;
  v.curPrice = stock.curPrice;
  v.changeRate = stock.changeRate;
  v.change = stock.change;
  v.creditAllowed = creditCheck;
  v.autoBuy = stock.autoBuy != 0;
  v.algorithm = 1;
  v.dayScore = stock.dayScore;
  v.minuteScore = stock.minuteScore;
  v.buyCount = b.count;
  v.buyLimit = b.limit;
  v.amountNeeded = b.limit;
  v.amountBought = b.bought;
  v.band1Low = b.band1_low;
  v.band1Tolerance = b.tolerance1;
  v.band1High = b.band1_high;
  v.band2Low = b.band2_low;
  v.band2Tolerance = b.tolerance2;
  v.band2High = b.band2_high;
  auto* row = static_cast<CStockBuyItemRecord*>(m_grid.AddRecord(
      std::make_unique<CStockBuyItemRecord>(rowNumber, stock.market, stock.code, account,
                                            stock.nation, stock.market, stock.cafeIndex,
                                            stock.code, stock.name, v)));
  AddPopupButtons(row);
  // Keyed by row pointer. Entries are erased before a row is removed, and the map is cleared
  // whenever the grid is reset.
  m_rowCodes[row] = stock.code;
  return row;
}

// Scans every row, blank ones included; a blank row's empty code never equals a non-empty code.
bool CStockBoard::HasStockRow(int nation, const std::wstring& code) const {
  for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
    const CStockBuyItemRecord* row = Row(i);
    if (row->GetOptionsValue(CStockBuyItemRecord::kColNation) == nation &&
        row->GetTextValue(CStockBuyItemRecord::kColCode) == code)
      return true;
  }
  return false;
}

// When a row switches stock, its old code leaves the host's list only if no other row still shows
// it.
bool CStockBoard::ShownByAnotherRow(const CStockBuyItemRecord* row,
                                    const std::wstring& code) const {
  for (const auto& [other, shown] : m_rowCodes)
    if (other != row && shown == code) return true;
  return false;
}

void CStockBoard::ReloadBuyItems() {
  LoadStrategyWorkbook();
  // Rows are numbered per nation group: nation 1, nation 9, all others. A stock the workbook
  // brought has its row already, with its number: it is shown once.
  auto groupOf = [](int nation) { return nation == 1 ? 0 : nation == 9 ? 1 : 2; };
  // Index 0 counts nation 1, index 1 nation 9 and index 2 every other nation; each starts at 0 and
  // is incremented per stock appended below.
  int numbers[3] = {0, 0, 0};
  for (const BoardStock_s& stock : m_host.AutoBuyStocks()) {
    const int nation = stock.nation;
    if (HasStockRow(nation, stock.code)) continue;
    const int group = groupOf(nation);
    // After ten nation-1 stocks have been appended here, the loop ends, so later stocks of any
    // nation are not taken.
    if (group == 0 && numbers[0] >= 10) break;
    // Listed stocks take the host's default account for their nation and their own credit flag.
    const int account = m_host.DefaultAccount(nation);
    AppendStockRow(stock, ++numbers[group], account, stock.buy.credit != 0);
  }
  // The blank rows are numbered on after every number their group shows.
  for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
    const CStockBuyItemRecord* row = Row(i);
    int& number = numbers[groupOf(row->GetOptionsValue(CStockBuyItemRecord::kColNation))];
    // Each counter ends at the highest number its group's rows show. Workbook rows numbered 1–4
    // and 7 for nation 1 give 7, so that group's blank rows are numbered 8 to 13.
    number = std::max(number, static_cast<int>(CaptionNumber(row, CStockBuyItemRecord::kColNo)));
  }
  // Note the index order: numbers[2] feeds nation 2 (the "others" group) and numbers[1] feeds
  // nation 9.
  AddBlankRows(1, 6, numbers[0] + 1, true);
  AddBlankRows(2, 11, numbers[2] + 1, false);
  AddBlankRows(9, 11, numbers[1] + 1, false);
  m_grid.Populate();
}

// Rows whose account option is below 1 take the first account's value. With an empty list the
// constraints are still refilled, but no row changes.
void CStockBoard::SetAccountGroups(const AccountLabels& accounts) {
  GfxFillAccountConstraints(&m_grid, CStockBuyItemRecord::kColAccount, accounts, 1, 1);
  if (!accounts.empty()) {
    for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
      CStockBuyItemRecord* row = Row(i);
      if (row->GetOptionsValue(CStockBuyItemRecord::kColAccount) < 1)
        row->SetOptionsValue(CStockBuyItemRecord::kColAccount, accounts.front().first);
    }
  }
  m_grid.RedrawControl();
}

// Nation-9 rows price from the coin price and others from the current price. A null stock gives 0,
// which ComputeBuyBands turns into empty bands.
double CStockBoard::BasePriceOf(const BoardStock_s* stock, int nation) {
  if (!stock) return 0;
  return nation == 9 ? stock->coinPrice : stock->curPrice;
}

void CStockBoard::ApplyBuyBands(const BoardStock_s* stock, CStockBuyItemRecord* row,
                                double basePrice, const BuyBandPreset_s& preset, bool redraw) {
  // Remembered for OnCheckChanged, which reapplies this preset when the auto-buy check changes on
  // a stock with an incomplete band.
  m_lastPreset = preset;
  const BuyBands_s bands = ComputeBuyBands(basePrice, preset, m_host.BoardBuyAmountManWon());
  double tolerance1 = 0, tolerance2 = 0, count = 0, limit = 0, price = 0;
  BoardStock_s after;
  // With a null stock the host is not asked and changed stays false.
  const bool changed =
      stock && m_host.ChangeStock(
                   stock->market, stock->code,
                   [&](StockBuySettings_s& b, uint8_t&) {
                     // Each band's working copy is set with it, so both start equal; the count
                     // takes band 1's quantity.
                     b.band1_low = b.band1_low_work = bands.band1Low;
                     b.band1_high = b.band1_high_work = bands.band1High;
                     b.band2_low = b.band2_low_work = bands.band2Low;
                     b.band2_high = b.band2_high_work = bands.band2High;
                     b.band1_qty = bands.band1Qty;
                     b.count = bands.band1Qty;
                     b.band2_qty = bands.band2Qty;
                     // With no base price the bands are all zero and both tolerances fall to
                     // kZeroBandTolerance.
                     if (basePrice <= 0) {
                       b.tolerance1 = kZeroBandTolerance;
                       b.tolerance2 = kZeroBandTolerance;
                     }
                   },
                   &after);
  // Tolerances, count, limit and price come from the stock as the host left it after the change.
  // Without a change they stay 0, or kZeroBandTolerance when there was no base price.
  if (changed) {
    tolerance1 = after.buy.tolerance1;
    tolerance2 = after.buy.tolerance2;
    count = after.buy.count;
    limit = after.buy.limit;
    price = after.curPrice;
  } else if (basePrice <= 0) {
    tolerance1 = tolerance2 = kZeroBandTolerance;
  }
  if (row) {
    row->SetNumberValue(CStockBuyItemRecord::kColBand1Low, bands.band1Low);
    row->SetNumberValue(kColBand1Tolerance, tolerance1);
    row->SetNumberValue(kColBand1High, bands.band1High);
    // The count is truncated to whole units, so 48.5 shows as 48.
    row->SetNumberValue(CStockBuyItemRecord::kColBuyCount, std::trunc(count));
    row->SetNumberValue(CStockBuyItemRecord::kColBuyLimit, limit);
    row->SetNumberValue(CStockBuyItemRecord::kColCurPrice, price);
    row->SetNumberValue(CStockBuyItemRecord::kColBand2Low, bands.band2Low);
    row->SetNumberValue(kColBand2Tolerance, tolerance2);
    row->SetNumberValue(kColBand2High, bands.band2High);
    row->SetNumberValue(kColAmountNeeded, bands.amountNeeded);
  }
  if (redraw) m_grid.RedrawControl();
}

// Returns false for a command no preset answers. For a match, rows without a known stock are
// skipped, the rest get new bands and are marked modified, and one redraw follows.
bool CStockBoard::ApplyMenuPreset(int command, const std::vector<CStockBuyItemRecord*>& rows) {
  for (const MenuPreset& p : kMenuPresets) {
    if (p.command != command) continue;
    const BuyBandPreset_s preset{p.first, p.second, kMenuPresetWidth, p.value};
    for (CStockBuyItemRecord* row : rows) {
      const std::optional<BoardStock_s> stock = StockOfRow(row);
      if (!stock) continue;
      // The bands start from the stock's current price, as on code entry.
      const int nation = static_cast<int>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
      ApplyBuyBands(&*stock, row, BasePriceOf(&*stock, nation), preset, false);
      row->SetModified(true);
    }
    m_grid.RedrawControl();
    return true;
  }
  return false;
}

// Looks the row's code up under its nation option, fresh on each call. An empty code, or a stock
// the host does not know, gives nullopt.
std::optional<BoardStock_s> CStockBoard::StockOfRow(const CStockBuyItemRecord* row) const {
  if (!row) return std::nullopt;
  const std::wstring code = row->GetTextValue(CStockBuyItemRecord::kColCode);
  if (code.empty()) return std::nullopt;
  const auto nation =
      static_cast<uint8_t>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
  BoardStock_s stock;
  if (!m_host.CopyMasterStock(nation, code, &stock)) return std::nullopt;
  return stock;
}

void CStockBoard::ShowStockInRow(const BoardStock_s& stock, CStockBuyItemRecord* row) {
  // The code finds a stock of any market: the row takes the stock's nation, under which the
  // view's lists are asked for it from now on.
  row->SetOptionsValue(CStockBuyItemRecord::kColNation, stock.nation);
  row->SetTextValue(CStockBuyItemRecord::kColCode, stock.code);
  row->SetTextValue(CStockBuyItemRecord::kColName, stock.name);
  row->SetOptionsValue(CStockBuyItemRecord::kColMarket, stock.market);
  row->SetOptionsValue(CStockBuyItemRecord::kColCafe, stock.cafeIndex);
  row->SetNumberValue(kColChangeRate, stock.changeRate);
  row->SetNumberValue(kColChange, stock.change);
  row->SetCheckValue(CStockBuyItemRecord::kColCredit, stock.buy.credit != 0);
  row->SetCheckValue(CStockBuyItemRecord::kColAutoBuy, stock.autoBuy != 0);
}

// Clears only the name and price; the code cell keeps whatever was typed.
void CStockBoard::ClearRowStock(CStockBuyItemRecord* row) {
  row->SetTextValue(CStockBuyItemRecord::kColName, L"");
  row->SetNumberValue(CStockBuyItemRecord::kColCurPrice, 0);
}

// Checks an edit of band 1's low or high against the stock's stored band and current price, then
// writes it through the host. Returns the row as found again, or null when the rows were reloaded
// while a box was open.
CStockBuyItemRecord* CStockBoard::CheckBand1Edit(CStockBuyItemRecord* row,
                                                 const BoardStock_s& shown, int column) {
  const bool isLow = column == CStockBuyItemRecord::kColBand1Low;
  const double v = row->GetNumberValue(column);
  const double low = shown.buy.band1_low;
  const double high = shown.buy.band1_high;
  const double price = shown.curPrice;
  // Puts back the stored value of the side being edited.
  auto restore = [&] { row->SetNumberValue(column, isLow ? low : high); };
  // A message box lets the window's messages run: a new master list may reload the rows
  // meanwhile, freeing this one. After a box the row and its stock are found again, and a row
  // gone keeps nothing.
  const uint64_t rowId = row->GetRecordId();
  // The low must stay below the stored high and the high above the stored low; equality is refused
  // too, so with low 9400 a high of 9400 is rejected.
  if (isLow ? high <= v : v <= low) {
    ShowError(isLow ? kTextLowAboveHigh : kTextHighBelowLow);
    row = RowAfterQuestion(rowId);
    if (row) restore();
    return row;
  }
  bool clearAutoBuy = false;
  // A value at or above the current price needs a yes, and that yes also clears auto-buy in the
  // same change.
  if (v >= price) {
    const bool yes = Ask(kTextAboveCurrent);
    row = RowAfterQuestion(rowId);
    // If the row is gone, or its stock is no longer found, nothing is written and the row
    // (possibly null) is returned.
    if (!row || !StockOfRow(row)) return row;
    if (!yes) {
      restore();
      return row;
    }
    clearAutoBuy = true;
  }
  // The stock is found again by the row's code: the one shown may have left the list.
  const auto nation = static_cast<uint8_t>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
  BoardStock_s after;
  if (!m_host.ChangeStock(nation, row->GetTextValue(CStockBuyItemRecord::kColCode),
                          [&](StockBuySettings_s& b, uint8_t& autoBuy) {
                            if (isLow)
                              b.band1_low = b.band1_low_work = v;
                            else
                              b.band1_high = b.band1_high_work = v;
                            if (clearAutoBuy) autoBuy = 0;
                          },
                          &after))
    return row;
  row->SetCheckValue(CStockBuyItemRecord::kColAutoBuy, after.autoBuy != 0);
  return row;
}

// An empty code changes nothing and returns false without asking the host.
bool CStockBoard::ChangeRowStock(const CStockBuyItemRecord* row,
                                 const IStockBoardHost::StockChange& change, BoardStock_s* after) {
  const std::wstring code = row->GetTextValue(CStockBuyItemRecord::kColCode);
  if (code.empty()) return false;
  const auto nation = static_cast<uint8_t>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
  return m_host.ChangeStock(nation, code, change, after);
}

// Looks the row up by record id, not by pointer, so a row freed by a reload is never touched; null
// when no record has that id.
CStockBuyItemRecord* CStockBoard::RowAfterQuestion(uint64_t rowId) const {
  return static_cast<CStockBuyItemRecord*>(m_grid.FindRecordById(rowId));
}

// Handles one edited cell. Code entry looks up the stock and resets its bands; the buy-limit and
// band cells write through to the host. Every path that keeps the row ends with a redraw and marks
// it modified.
void CStockBoard::OnValueChanged(CStockBuyItemRecord* row, int column) {
  if (!row) return;
  // Read before the lookup, so the typed code is searched under the row's current nation option.
  const auto nation = static_cast<uint8_t>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
  switch (column) {
    case CStockBuyItemRecord::kColCode: {
      const std::wstring text = row->GetTextValue(CStockBuyItemRecord::kColCode);
      BoardStock_s found;
      // The exact code lookup comes first; the text is tried as a name only when that fails.
      bool have = !text.empty() && (m_host.CopyMasterStock(nation, text, &found) ||
                                    m_host.CopyStockByName(nation, text, &found));
      if (have) {
        // The current stock and its default buy limit are set first. A failed ChangeStock empties
        // the row just as if nothing had been found.
        m_host.SetCurStock(found.market, found.code);
        const double limit = m_host.DefaultBuyLimit();
        have = m_host.ChangeStock(
            found.market, found.code, [limit](StockBuySettings_s& b, uint8_t&) { b.limit = limit; },
            &found);
      }
      if (have) {
        // A stock the row showed before, which no other row shows, leaves the view's own list
        // as the row takes another.
        auto before = m_rowCodes.find(row);
        if (before != m_rowCodes.end() && before->second != found.code &&
            !ShownByAnotherRow(row, before->second))
          m_host.RemoveFromAutoBuyList(nation, before->second);
        ShowStockInRow(found, row);
        // A new code always gets the code-entry preset, priced by the found stock's nation.
        ApplyBuyBands(&found, row, BasePriceOf(&found, found.nation), kCodeEntryPreset, false);
        m_rowCodes[row] = found.code;
      } else {
        // The stock the row referred to leaves the view's own list; the row is emptied.
        auto it = m_rowCodes.find(row);
        if (it != m_rowCodes.end()) {
          m_host.RemoveFromAutoBuyList(nation, it->second);
          m_rowCodes.erase(it);
        }
        ClearRowStock(row);
      }
      break;
    }
    case CStockBuyItemRecord::kColBuyLimit: {
      const double v = row->GetNumberValue(column);
      BoardStock_s after;
      if (ChangeRowStock(row, [v](StockBuySettings_s& b, uint8_t&) { b.limit = v; }, &after))
        row->SetNumberValue(column, after.buy.limit);
      break;
    }
    case CStockBuyItemRecord::kColBand1Low:
    case kColBand1High:
      if (const std::optional<BoardStock_s> stock = StockOfRow(row)) {
        row = CheckBand1Edit(row, *stock, column);
        if (!row) return;  // the rows were reloaded while the user was asked
      }
      break;
    case kColBand1Tolerance:
    case CStockBuyItemRecord::kColBand2Low:
    case kColBand2Tolerance:
    case kColBand2High: {
      const double v = row->GetNumberValue(column);
      // These columns are written through unchecked, and the host's result is not read back.
      ChangeRowStock(
          row,
          [column, v](StockBuySettings_s& b, uint8_t&) {
            if (column == kColBand1Tolerance) b.tolerance1 = v;
            if (column == CStockBuyItemRecord::kColBand2Low) b.band2_low = b.band2_low_work = v;
            if (column == kColBand2Tolerance) b.tolerance2 = v;
            if (column == kColBand2High) b.band2_high = b.band2_high_work = v;
          },
          nullptr);
      break;
    }
    default:
      break;
  }
  m_grid.RedrawControl();
  row->SetModified(true);
}

// Auto-buy and credit checks write through to the host; any other check column only marks the row
// modified and redraws.
void CStockBoard::OnCheckChanged(CStockBuyItemRecord* row, int column) {
  if (!row) return;
  const bool checked = row->GetCheckValue(column);
  if (column == CStockBuyItemRecord::kColAutoBuy) {
    BoardStock_s after;
    if (ChangeRowStock(
            row, [checked](StockBuySettings_s&, uint8_t& autoBuy) { autoBuy = checked ? 1 : 0; },
            &after)) {
      const StockBuySettings_s& b = after.buy;
      // On a stock missing any of its four band prices, the last preset is reapplied at base price
      // 0. That writes zero bands and kZeroBandTolerance to both tolerances, whether the box was
      // checked or cleared.
      if (b.band1_low <= 0 || b.band1_high <= 0 || b.band2_low <= 0 || b.band2_high <= 0)
        ApplyBuyBands(&after, row, 0, m_lastPreset, false);
    }
    // The background follows the check state whether or not the host accepted the change.
    row->SetItemBackColor(column, checked ? 0x0000FF : 0xE6E022);
  } else if (column == CStockBuyItemRecord::kColCredit) {
    ChangeRowStock(
        row, [checked](StockBuySettings_s& b, uint8_t&) { b.credit = checked ? 1 : 0; }, nullptr);
  }
  row->SetModified(true);
  m_grid.RedrawControl();
}

// Copies both scores of every row with a known stock and colours each by range: above 65, below 0,
// or in between. Returns true when at least one row was updated.
bool CStockBoard::RefreshScores() {
  bool changed = false;
  for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
    CStockBuyItemRecord* row = Row(i);
    const std::optional<BoardStock_s> stock = StockOfRow(row);
    if (!stock) continue;
    const double scores[2] = {stock->dayScore, stock->minuteScore};
    const int columns[2] = {CStockBuyItemRecord::kColDayScore, CStockBuyItemRecord::kColMinuteScore};
    for (int k = 0; k < 2; ++k) {
      row->SetNumberValue(columns[k], scores[k]);
      row->SetItemTextColor(columns[k],
                            scores[k] > 65 ? 0x0000FF : scores[k] < 0 ? 0xFF0000 : 0x000000);
    }
    changed = true;
  }
  if (changed) m_grid.RedrawControl();
  return changed;
}

// When auto-buy is on, a call switches it off at once without asking. Switching it on needs at
// least one row with a code and a yes answer.
void CStockBoard::ToggleAutoBuyWatch() {
  if (m_host.IsAutoBuyOn()) {
    m_host.SetAutoBuy(false);
    return;
  }
  int watched = 0, autoBuy = 0;
  CountWatchRows(&watched, &autoBuy);
  if (watched == 0) {
    ShowError(kTextNoWatch);
    return;
  }
  const std::string question =
      autoBuy > 0 ? FormatInts(kTextWatchAutoBuy, autoBuy) : FormatInts(kTextWatchOnly, watched);
  if (!Ask(question)) return;
  // Saves without asking, and only when some row is modified, before auto-buy starts.
  SaveBuyItems(false, false);
  m_host.SetAutoBuy(true);
}

// Takes the row and its stock off the host's list after a yes. Returns false when the row has no
// known stock, when the answer is no, or when the row is gone after the question.
bool CStockBoard::RemoveRowStock(CStockBuyItemRecord* row) {
  std::optional<BoardStock_s> stock = StockOfRow(row);
  if (!stock) return false;
  const uint64_t rowId = row->GetRecordId();
  if (!Ask(FormatText(kTextRemoveQuestion, WideToUtf8(stock->name)))) return false;
  // The question let the window's messages run: the row (and its stock) are found again, and
  // a row reloaded meanwhile is not removed (the user answered for the row then shown).
  row = RowAfterQuestion(rowId);
  stock = StockOfRow(row);
  if (!row || !stock) return false;
  m_host.RemoveFromAutoBuyList(stock->market, stock->code);
  row->SetModified(false);
  m_rowCodes.erase(row);
  m_grid.RemoveRecord(row);
  m_grid.Populate();
  return true;
}

// Rows with a code count as watched, and those among them with auto-buy checked also count as
// auto-buy. Every row, blank ones included, counts toward the returned number of modified rows.
int CStockBoard::CountWatchRows(int* watched, int* autoBuy) const {
  int w = 0, a = 0, modified = 0;
  for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
    const CStockBuyItemRecord* row = Row(i);
    if (row->IsModified()) ++modified;
    if (row->GetTextValue(CStockBuyItemRecord::kColCode).empty()) continue;
    ++w;
    if (row->GetCheckValue(CStockBuyItemRecord::kColAutoBuy)) ++a;
  }
  if (watched) *watched = w;
  if (autoBuy) *autoBuy = a;
  return modified;
}

void CStockBoard::SaveBuyItems(bool force, bool ask) {
  int watched = 0, autoBuy = 0;
  const int modified = CountWatchRows(&watched, &autoBuy);
  // Nothing is listed or written unless a row is modified or force is set; the search mode is
  // stored in every case.
  if (modified > 0 || force) {
    // With no rows holding a code nothing is written, and the error shows only when asking.
    if (watched == 0) {
      if (ask) ShowError(kTextNoStocks);
    } else if (!ask || Ask(FormatInts(kTextSaveQuestion, autoBuy, watched))) {
      // The rows' stocks are listed (again) with their automatic-buy checks. The own list is
      // not emptied first: it holds stocks the board does not show (beyond the ten domestic
      // rows, or of a market whose list is not loaded this run), which the save keeps. A stock
      // the user took off a row left the list already then.
      int added = 0;
      for (int i = 0; i < m_grid.GetRecordCount(); ++i) {
        CStockBuyItemRecord* row = Row(i);
        // Every row is marked unmodified, blank ones included, before its code is checked.
        row->SetModified(false);
        const std::wstring code = row->GetTextValue(CStockBuyItemRecord::kColCode);
        if (code.empty()) continue;
        const auto nation =
            static_cast<uint8_t>(row->GetOptionsValue(CStockBuyItemRecord::kColNation));
        // Rows the host refuses are not counted, and the stock grids refresh only when at least
        // one was added.
        if (!m_host.AddToAutoBuyList(nation, code,
                                     row->GetCheckValue(CStockBuyItemRecord::kColAutoBuy)))
          continue;
        ++added;
      }
      if (added > 0) m_host.RefreshAllStockGrids();
      m_grid.RedrawControl();
      std::string error;
      // The workbook is written after the listing, and a failure is reported even when ask is
      // false.
      const std::string path = StrategyWorkbookPath(m_host.ProgramFolder());
      if (!ExportStrategyWorkbook(path, &error)) ShowError(FormatText(kTextWorkbookFailed, error));
    }
  }
  orv::win::WriteProfileInt(kSettingsSection, orv::win::UserIndexKey(kSearchModeKey, m_host.UserIndex()), m_searchMode);
}

// Reads the strategy sheet of the existing workbook. Returns, cell by cell, each data row whose
// code no grid row shows and the host's lists do not know; a missing file or sheet gives none.
std::vector<std::map<int, orv::xl::Cell>> CStockBoard::UnshownWorkbookRows(
    const std::string& path) const {
  std::vector<std::map<int, orv::xl::Cell>> rows;
  orv::xl::CXlBook book;
  if (!book.LoadXlsx(path)) return rows;
  const int index = book.FindSheet(kStrategySheetName);
  const orv::xl::CXlSheet* sheet = index >= 0 ? book.Sheet(index) : nullptr;
  if (!sheet) return rows;
  for (const auto& [r, cells] : sheet->Rows()) {
    // Row 0 is the header.
    if (r < 1) continue;
    const std::wstring code = Utf8ToWide(CellText(*sheet, r, 6));
    // Every row with a code counts, whatever its length: US tickers run from one letter (F)
    // to three (KO, AMD) as well as longer.
    if (code.empty()) continue;
    bool shown = false;
    for (int i = 0; i < m_grid.GetRecordCount() && !shown; ++i)
      shown = Row(i)->GetTextValue(CStockBuyItemRecord::kColCode) == code;
    // The nation comes from column 3 as an integer, and is 0 when that cell is empty or
    // unreadable.
    const auto nation = static_cast<uint8_t>(std::atoi(CellText(*sheet, r, 3).c_str()));
    // A stock the lists know was there to be shown: the board's rows decide about it.
    if (shown || m_host.CopyMasterStock(nation, code, nullptr)) continue;
    rows.push_back(cells);
  }
  return rows;
}

// Starts from a default-constructed book rather than the file at path, so rows to carry over are
// read beforehand.
bool CStockBoard::ExportStrategyWorkbook(const std::string& path, std::string* error) {
  // The rows of the file the board could not show (their market's list is not loaded this
  // run: overseas stocks with foreign trading off, coins without a coin log-in) go on as the
  // file holds them, after the grid's rows.
  const std::vector<std::map<int, orv::xl::Cell>> unshown = UnshownWorkbookRows(path);
  orv::xl::CXlBook book;
  int index = -1;
  bool added = false;
  orv::xl::CXlSheet* sheet = FindSheet(book, kStrategySheetName, &index, true, &added);
  if (!sheet) {
    if (error) *error = "no sheet";
    return false;
  }
  // The header takes sheet row 0. Grid row r goes to sheet row r+1 in grid order, blank rows
  // included.
  for (int c = 0; c < 29; ++c) sheet->SetString(0, c, kStrategyHeader[c]);
  for (int r = 0; r < m_grid.GetRecordCount(); ++r) {
    const CStockBuyItemRecord* row = Row(r);
    for (int c = 0; c < 29; ++c) {
      switch (c) {
        // Option and check cells keep their values (nation, account, flags), not their labels.
        case 2: case 3: case 4: case 5: case 13:
          sheet->SetNumber(r + 1, c, static_cast<double>(row->GetOptionsValue(c)));
          break;
        case 11: case 12:
          sheet->SetNumber(r + 1, c, row->GetCheckValue(c) ? 1 : 0);
          break;
        case 1: case 17:
          // Row number and buy count are written as whole numbers.
          sheet->SetNumber(r + 1, c, std::trunc(CaptionNumber(row, c)));
          break;
        // The buy times as hours, minutes and seconds (the cells show hours and minutes
        // only), as the reload reads them.
        case 24: case 28: {
          const SYSTEMTIME t = row->GetTimeValue(c);
          char text[24];  // room for any field values
          std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(t.wHour),
                        static_cast<unsigned>(t.wMinute), static_cast<unsigned>(t.wSecond));
          sheet->SetString(r + 1, c, text);
          break;
        }
        case 6: case 7: case 14: case 15: case 16:
          sheet->SetString(r + 1, c, WideToUtf8(row->GetItemCaption(c)));
          break;
        // The bands' prices as the row holds them: the cells show whole numbers, but a US
        // stock's or a coin's band has cents and decimals that the file must keep.
        case 21: case 23: case 25: case 27:
          // Rounds to 8 decimal places, so 0.123456789 is written as 0.12345679.
          sheet->SetNumber(r + 1, c, std::round(row->GetNumberValue(c) * 1e8) / 1e8);
          break;
        default:
          sheet->SetNumber(r + 1, c, CaptionNumber(row, c));
          break;
      }
    }
  }
  // Carried rows follow the grid's rows and keep all their own cells.
  int next = m_grid.GetRecordCount() + 1;
  for (const std::map<int, orv::xl::Cell>& cells : unshown) {
    for (const auto& [c, cell] : cells) sheet->SetCell(next, c, cell);
    ++next;
  }
  // The program folder's template folder may not exist yet.
  const size_t slash = path.rfind('/');
  // Only the last folder level is created. mkdir's result is ignored (it also fails when the
  // folder exists), and SaveXlsx reports any problem with the path.
  if (slash != std::string::npos) ::mkdir(path.substr(0, slash).c_str(), 0755);
  return book.SaveXlsx(path, error);
}

// The grid and the row map are emptied first, so a missing file or sheet leaves no rows and
// returns -1. Otherwise it returns the number of rows loaded.
int CStockBoard::LoadStrategyWorkbook() {
  m_grid.ResetContent();
  m_rowCodes.clear();
  orv::xl::CXlBook book;
  if (!book.LoadXlsx(StrategyWorkbookPath(m_host.ProgramFolder()))) return -1;
  int index = -1;
  const orv::xl::CXlSheet* sheet = FindSheet(book, kStrategySheetName, &index, false, nullptr);
  if (!sheet) return -1;
  int loaded = 0;
  // Stops before LastRow(), and every cell is taken as the text CellText gives.
  for (int r = 1; r < sheet->LastRow(); ++r) {
    std::string cells[29];
    for (int c = 0; c < 29; ++c) cells[c] = CellText(*sheet, r, c);
    const std::wstring code = Utf8ToWide(cells[6]);
    if (code.empty()) continue;
    const auto nation = static_cast<uint8_t>(std::atoi(cells[3].c_str()));
    BoardStock_s stock;
    // Skips stocks the host does not know, and any second row for a stock already shown.
    if (!m_host.CopyMasterStock(nation, code, &stock) || HasStockRow(stock.nation, stock.code))
      continue;
    auto num = [&](int c) { return std::atof(cells[c].c_str()); };
    // A stock already on the list keeps the buy settings it has there (they may have changed
    // since the workbook was written); its row still takes from the workbook what only the
    // row holds: the account, algorithm, cafe, amount bought and buy times.
    const bool listed = m_host.InAutoBuyList(stock.market, stock.code);
    if (!listed &&
        !m_host.ChangeStock(
            stock.market, stock.code,
            [&](StockBuySettings_s& b, uint8_t& autoBuy) {
              b.limit = num(18);
              b.band1_low = b.band1_low_work = num(21);
              b.tolerance1 = PositiveOr(num(22), kWorkbookDefaultTolerance);
              // The high is derived rather than read: low 9400 with tolerance 1.5 gives 9400 ×
              // 1.015 = 9541.
              b.band1_high = b.band1_high_work = (b.tolerance1 / 100 + 1) * b.band1_low;
              b.credit = static_cast<uint8_t>(std::atoi(cells[11].c_str()) != 0);
              autoBuy = static_cast<uint8_t>(std::atoi(cells[12].c_str()) != 0);
              b.band2_low = b.band2_low_work = num(25);
              // kColBand2Tolerance is 26, the file's band-2 tolerance column.
              b.tolerance2 = PositiveOr(num(kColBand2Tolerance), kWorkbookDefaultTolerance);
              b.band2_high = b.band2_high_work = (b.tolerance2 / 100 + 1) * b.band2_low;
            },
            &stock))
      continue;
    // A newly configured stock enters the host's list with the auto-buy flag the change left on
    // it.
    if (!listed) m_host.AddToAutoBuyList(stock.market, stock.code, stock.autoBuy != 0);
    // The row number comes from file column 1 and the account from column 2.
    CStockBuyItemRecord* row =
        AppendStockRow(stock, std::atoi(cells[1].c_str()), std::atoi(cells[2].c_str()),
                       stock.buy.credit != 0);
    row->SetOptionsValue(CStockBuyItemRecord::kColCafe, std::atoi(cells[5].c_str()));
    row->SetOptionsValue(CStockBuyItemRecord::kColAlgorithm, std::atoi(cells[13].c_str()));
    row->SetNumberValue(kColAmountBought, num(20));
    // Accepts both "hh:mm" and "hh:mm:ss", as ParseBuyTime reads them.
    row->SetTimeValue(CStockBuyItemRecord::kColBand1Time, ParseBuyTime(cells[24]));
    row->SetTimeValue(CStockBuyItemRecord::kColBand2Time, ParseBuyTime(cells[28]));
    ++loaded;
  }
  m_grid.Populate();
  return loaded;
}

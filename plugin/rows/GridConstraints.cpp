/*
 * Fills the option lists behind grid option cells. Every public filler passes through Fill, which
 * clears the list, stores the two edit flags and adds the entries in the order given; that order
 * is the drop-down order, and each value is what a cell stores. The column-based fillers first
 * find the list with ColumnOptions by item index. ListedNationOf picks, for a row, a value that
 * the nation list contains.
 */
#include "plugin/rows/GridConstraints.h"

#include <initializer_list>
#include <string>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/rows/RowItems.h"

using orv::ui::CMyReportCtrl;
using orv::ui::CMyReportRecordBase;
using orv::ui::CReportEditOptions;

namespace {

// label is shown in the drop-down and value is stored; int64_t lets character codes and plain
// numbers share the type.
struct Entry {
  const wchar_t* label;
  int64_t value;
};

// Empties the list, stores the flags and adds the entries; answers the number added.
int Fill(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton,
         std::initializer_list<Entry> entries) {
  // A null list answers 0 and nothing is stored.
  if (!options) return 0;
  options->constraints.Clear();
  options->allowEdit = allowEdit != 0;
  options->comboButton = comboButton != 0;
  for (const Entry& e : entries) options->constraints.Add(e.value, e.label);
  // Answers the count of entries given, such as 4 for the alarm list, or 0 for an empty list.
  return static_cast<int>(entries.size());
}

// The edit options of the column that shows item `itemIndex`, or null.
CReportEditOptions* ColumnOptions(CMyReportCtrl* grid, int itemIndex) {
  if (!grid) return nullptr;
  // Matches on the column's itemIndex, not its position; the first match wins, and no match gives
  // null.
  for (int i = 0; i < grid->GetColumnCount(); ++i) {
    if (grid->GetColumn(i)->itemIndex == itemIndex) return grid->GetColumnEditOptions(i);
  }
  return nullptr;
}


}  // namespace

int GfxFillAlarmConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // The list order is not the value order: 상승알람 (3) is listed before 하락알람 (2).
  return Fill(options, allowEdit, comboButton,
              {{L"알람없음", 1}, {L"상승알람", 3}, {L"하락알람", 2}, {L"상승+하락알람", 4}});
}

int GfxFillBrokerConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // The broker values are not contiguous (1, 2, 11, 14, 9, 8), and the broker cells must hold
  // these values to show a label.
  return Fill(options, allowEdit, comboButton,
              {{L"키움증권", 1},
               {L"LS증권", 2},
               {L"DB증권", 11},
               {L"한국투자증권", 14},
               {L"업비트", 9},
               {L"빗썸", 8}});
}

int GfxFillAlgorithmConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  return Fill(options, allowEdit, comboButton, {{L"Envelope-1", 1}, {L"PSAR", 2}});
}

int GfxFillMarketConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // Each value is the market code, the first letter of its label.
  return Fill(options, allowEdit, comboButton,
              {{L"1:코스피", '1'},
               {L"2:코스닥", '2'},
               {L"3:ELW", '3'},
               {L"4:ETN", '4'},
               {L"8:ETF", '8'},
               {L"9:해외선물", '9'},
               {L"D:DOW-JONES", 'D'},
               {L"A:AMEX", 'A'},
               {L"N:NASDAQ", 'N'},
               {L"H:HONGKONG", 'H'},
               {L"b:코인(KRW)", 'b'},
               {L"B:코인(BTC)", 'B'}});
}

int GfxFillNationConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // These values (1 to 5, 9, 10) are exactly the set that ListedNationOf accepts.
  return Fill(options, allowEdit, comboButton,
              {{L"KR", 1},
               {L"US", 2},
               {L"EU", 3},
               {L"CHN", 4},
               {L"JPN", 5},
               {L"KR.COIN", 9},
               {L"KR.COIN2", 10}});
}

int ListedNationOf(uint8_t market, int8_t nation) {
  // Market 2 answers 2; market 0 with nation 9 answers 9; market 0 with nation 0 answers 1. A
  // market character such as '1' (49) lies outside the set, so the nation byte decides.
  auto listed = [](int n) { return (n >= 1 && n <= 5) || n == 9 || n == 10; };
  if (listed(market)) return market;
  if (listed(nation)) return nation;
  return 1;
}

int GfxClearConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  return Fill(options, allowEdit, comboButton, {});
}

int GfxFillWatchKindConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton,
                                BOOL simpleList) {
  // The full list mixes the values 20 and 21 in among the lower ones, so callers must not assume
  // the values run in sequence.
  if (simpleList)
    return Fill(options, allowEdit, comboButton, {{L"", 0}, {L"매수", 1}, {L"매도", 2}});
  return Fill(options, allowEdit, comboButton,
              {{L"", 0},
               {L"매수 희망", 1},
               {L"매도 감시 : 보유 종목", 2},
               {L"매도 감시 : 금일 매수", 20},
               {L"매도 감시(해외) : 해외 종목", 5},
               {L"매도 감시(해외) : 해외 매수", 21},
               {L"주문", 3},
               {L"체결", 4}});
}

int GfxFillBuyStateConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  return Fill(options, allowEdit, comboButton, {{L"", 0}, {L"매수 진행중", 1}, {L"완료", 2}});
}

int GfxFillTradeSideConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  return Fill(options, allowEdit, comboButton,
              {{L"", 0}, {L"매수", 1}, {L"매도", 2}, {L"매수+매도", 3}});
}

int GfxFillTradeSideConstraints2(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  return GfxFillTradeSideConstraints(options, allowEdit, comboButton);
}

int GfxFillMemberLevelConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // 경과 회원 stores 4, not 3.
  return Fill(options, allowEdit, comboButton,
              {{L"", 0}, {L"1. 현재 회원", 1}, {L"2. 예정 회원", 2}, {L"3. 경과 회원", 4}});
}

int GfxFillSellRatioConstraints(CReportEditOptions* options, BOOL allowEdit, BOOL comboButton) {
  // Fill answers 1 for a list that exists, so the loop runs only when options is not null. It adds
  // 95, 90, …, 5 (19 entries) after 100, and the function answers 0 either way.
  if (!Fill(options, allowEdit, comboButton, {{L"0.전량매도", 100}})) return 0;
  for (int ratio = 95; ratio >= 5; ratio -= 5)
    options->constraints.Add(ratio, std::to_wstring(ratio) + L"%매도");
  return 0;
}

int GfxFillAccountConstraints(CMyReportCtrl* grid, int itemIndex,
                              const std::vector<std::pair<uint32_t, std::wstring>>& accounts,
                              BOOL allowEdit, BOOL comboButton) {
  CReportEditOptions* options = ColumnOptions(grid, itemIndex);
  if (!options) return 0;
  // Clears the list and stores the flags before the accounts are added.
  Fill(options, allowEdit, comboButton, {});
  for (const auto& [key, label] : accounts) options->constraints.Add(key, label);
  return static_cast<int>(accounts.size());
}

int GfxFillBrokerConstraintsAt(CMyReportCtrl* grid, int itemIndex, BOOL allowEdit,
                               BOOL comboButton) {
  CReportEditOptions* options = ColumnOptions(grid, itemIndex);
  // The answer -1 tells a missing column apart from a filled list.
  if (!options) return -1;
  return GfxFillBrokerConstraints(options, allowEdit, comboButton);
}


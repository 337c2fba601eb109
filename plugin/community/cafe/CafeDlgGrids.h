#pragma once
// The cafe dialog's three grids (cafe-interest, expert, member) with their layouts and option
// lists, the cafe picker of its toolbar, and the fillers through which the cafe downloads reach
// them. Toolkit-free: the dialog's window shows these grids; the cafe downloads fill them
// whether a window shows them or not.
//
// Rows hold keys. A recommended-stock row holds its stock's key (market kind and code) and shows
// the values of the snapshot it was built or last refreshed from; no row points at a stock
// record, the engine's or the cafe data's. A row is found again by its code (a grid shows a
// stock once).
//
// Threads: everything here runs on the user-interface thread (the cafe downloads post their
// results to it).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/model/ReportCtrl.h"
#include "plugin/community/cafe/CafeService.h"
#include "plugin/rows/CafeStockRecord.h"

// The toolbar's cafe picker: one entry per cafe (value the cafe index, label its title) and the
// cafe it selects (0: none).
struct CafePicker_s {
  orv::ui::COptionList entries;
  int32_t selected = 0;
};

// Fills `options` and `picker` with one entry per cafe of `cafes` in index order and selects
// `select` in the picker. Answers the cafe the picker selects: `select` when it is one of the
// cafes, else 0. Null options or picker are skipped.
int32_t GfxFillGroupsToConstraints(orv::ui::CReportEditOptions* options, const CafeMap& cafes,
                                   CafePicker_s* picker, int32_t select);

// Adds a recommended-stock row to `grid` for every stock of `stocks` (in code order) that has no
// row there yet (rows are found by code); rows are numbered from 1 and show "***" for a stock whose
// approval is 0. Then repopulates the grid, or only redraws it when no row was added. Answers
// the rows added.
//
// With `withValues` a new row carries what the download said of the recommendation (its number,
// prices, rates and reasons, state "매수 진행중" or "완료", the stock's approval and `manager` as
// the viewer's standing, which choose its buttons), and a row shown already takes its new
// numbers, or is built again in its place when its approval, its state or the viewer's standing
// changed. Without, new rows carry no values and rows shown already stay as they are.
int AddCafeStockRows(orv::ui::CMyReportCtrl& grid, double screenScale,
                     const std::vector<CafeRecStock_s>& stocks, int32_t cafeIndex,
                     bool withValues = false, uint8_t manager = 0);
// The row values of a recommendation as the download described it.
CafeStockValues_s MakeCafeRowValues(const CafeRecItemValues_s& item, int32_t approval,
                                    uint8_t manager);
// Refills the cafe column's option list of a recommended-stock grid and `picker` from `cafes`
// and selects `select`. Answers the cafe the picker selects (GfxFillGroupsToConstraints).
int32_t FillCafeColumnAndPicker(orv::ui::CMyReportCtrl& grid, const CafeMap& cafes,
                                CafePicker_s* picker, int32_t select);
class CCafeDlgGrids : public ICafeFiller {
 public:
  CCafeDlgGrids();
  ~CCafeDlgGrids() override;
  CCafeDlgGrids(const CCafeDlgGrids&) = delete;
  CCafeDlgGrids& operator=(const CCafeDlgGrids&) = delete;

  // The display scale of the run settings; in-cell button widths are multiplied by it.
  void SetScreenScale(double scale) { m_screenScale = scale; }
  double GetScreenScale() const { return m_screenScale; }

  orv::ui::CMyReportCtrl& InterestGrid() { return m_interestGrid; }
  orv::ui::CMyReportCtrl& ExpertGrid() { return m_expertGrid; }
  orv::ui::CMyReportCtrl& MemberGrid() { return m_memberGrid; }
  const CafePicker_s& CafePicker() const { return m_picker; }
  int32_t CurrentCafe() const { return m_currentCafe; }
  int32_t ManagerFlag() const { return m_managerFlag; }
  bool ChiefManager() const { return m_chiefManager; }

  // Refills the cafe column of the cafe-interest grid and the cafe picker from `cafes` and
  // selects `select` (negative: the current cafe). Answers the cafe the picker now selects,
  // which becomes the current cafe.
  int32_t FillCafeGroups(const CafeMap& cafes, int32_t select);
  // Makes `cafe` the current cafe and the picker's selection (a cafe the picker does not list
  // selects nothing: 0).
  void SelectCafe(int32_t cafe);
  // Adds a row to the cafe-interest grid for every stock of `stocks` that has no row there yet
  // (AddCafeStockRows, with the viewer's manager flag); with `clearFirst` the grids are cleared
  // first. Answers 0.
  int FillRecItemRows(const std::vector<CafeRecStock_s>& stocks, int32_t cafeIndex, int unused,
                      bool clearFirst, bool withValues = false);
  // Removes every row of both recommended-stock grids.
  void ClearRecGrids();

  // ICafeFiller: the cafe downloads' results.
  void FillCafeGroups(const CafeSnapshotPtr& snapshot) override;
  void FillCafeRows(const CafeSnapshotPtr& snapshot) override;
  void SetCafeManagerFlags(int managerFlag, bool chiefManager) override;

 private:
  double m_screenScale = 1.0;
  orv::ui::CMyReportCtrl m_interestGrid;
  orv::ui::CMyReportCtrl m_expertGrid;
  orv::ui::CMyReportCtrl m_memberGrid;
  CafePicker_s m_picker;
  int32_t m_currentCafe = 0;
  int32_t m_managerFlag = 0;
  bool m_chiefManager = false;
  int32_t m_rowsCafe = 0;  // the cafe whose recommended stocks the rows show
};

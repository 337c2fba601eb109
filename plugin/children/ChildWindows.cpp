/*
 * Gives the null-object windows their out-of-line parts: the placeholder dialog's notice box, the
 * cafe dialog's grids (present even with no window) and the plug-in's maker table.
 */
#include "plugin/children/ChildWindows.h"

#include "platform/win/MessageBox.h"
#include "plugin/community/cafe/CafeDlgGrids.h"

const char kNotAvailableText[] = "아직 사용할 수 없는 기능입니다.";

void CPelomarChildDialog::ShowDialog(wxWindow*, bool, bool, int) {
  orv::win::MessageBox(kNotAvailableText, "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

CPelomarCafeDialog::CPelomarCafeDialog() : m_grids(std::make_unique<CCafeDlgGrids>()) {}

CPelomarCafeDialog::~CPelomarCafeDialog() = default;

ICafeFiller& CPelomarCafeDialog::CafeFiller() { return *m_grids; }

PelomarChildMakers& ChildMakers() {
  // A function-local static is built on the first call and then shared, so makers installed at
  // start-up are the ones later MakeChild calls read.
  static PelomarChildMakers makers;
  return makers;
}

// The standard print commands of the main view: print (57607, also Ctrl+P), print straight to
// the default printer (57606) and print preview (57609), served by the view on the module
// window it shows.
#include <wx/accel.h>

#include "host/frame/MainFrame.h"
#include "host/modules/VarqoMainView.h"

namespace {

constexpr int kCmdPrintDirect = 57606;
constexpr int kCmdPrint = 57607;
constexpr int kCmdPrintPreview = 57609;

}  // namespace

void CMainFrame::BindPrintCommands() {
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent& event) {
        if (mainView_ == nullptr) return;
        switch (event.GetId()) {
          case kCmdPrint:
            mainView_->OnFilePrint(true);
            break;
          case kCmdPrintDirect:
            mainView_->OnFilePrint(false);
            break;
          case kCmdPrintPreview:
            mainView_->OnFilePrintPreview();
            break;
          default:
            event.Skip();
        }
      },
      kCmdPrintDirect, kCmdPrintPreview);
  wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_CTRL, 'P', kCmdPrint)};
  SetAcceleratorTable(wxAcceleratorTable(1, keys));
}

void CMainFrame::SetCurrentSubWindow(int index) { currentSubWindow_ = index; }

// The cafe dialog's services to its grid actions (CafeGridActions.h): the trading view's stocks
// and orders, the web server's SMS and pages, the recommendation menu, the clipboard and the
// reason cells' edit pop-up.
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "platform/support/TextConv.h"
#include "platform/ui/JobProgressBox.h"
#include "platform/ui/ReportEditPopup.h"
#include "platform/ui/ReportGridWindow.h"
#include "plugin/community/cafe/CafeDlgGrids.h"
#include "plugin/community/cafe/CafeViewServices.h"
#include "plugin/community/web/WebLogin.h"
#include "plugin/community/web/WebPages.h"
#include "plugin/community/web/WebReports.h"
#include "plugin/community/window/CafeDlg.h"

// A friend of CCafeDlg, so it reaches the dialog's view services, selection, grids and grid
// windows directly. Each override either forwards to ICafeViewServices or works on the dialog's
// own window. It holds only a reference to the dialog, so it must not outlive it.
class CCafeDlgGridHost : public ICafeGridHost {
 public:
  explicit CCafeDlgGridHost(CCafeDlg& dialog) : m_dialog(dialog) {}

  bool FindStockByCode(uint8_t market, const std::wstring& code, CafeStockInfo_s* out) override {
    // The result and the contents of *out are whatever the view's FindCafeStock gives.
    return View().FindCafeStock(market, code, out);
  }

  void RequestStockSelect(const std::wstring& code, int mode) override {
    // The view takes the mode first and the code as a C string; the third argument is always 0
    // here.
    View().RequestStockSelect(mode, code.c_str(), 0);
  }

  void SetLinkedStock(const CafeStockInfo_s& stock, int) override {
    // Only the stock's code reaches the view; the int argument is ignored.
    View().LinkCafeStock(stock.code);
  }

  void RemoveMyStock(uint8_t market, const std::wstring& code) override {
    View().RemoveMyStock(market, code);
  }

  void SetStockInterest(const std::wstring& code, int value) override {
    View().SetStockInterest(code, value);
  }

  bool PlaceBuyOrder(const std::wstring& code, std::function<void(CafeOrderOutcome)> done,
                     std::wstring* whyNotSent) override {
    return View().PlaceCafeBuyOrder(code, std::move(done), whyNotSent);
  }

  // Returns 0 when the view has no web-reports service; otherwise it returns ApplySmsReply's value
  // for the reply the worker brought back.
  int SendSmsViaServer(CURL* curl, const std::wstring& text, int32_t cafe) override {
    CWebReports* reports = View().WebReports();
    if (!reports) return 0;
    // The request runs on a worker while the dialog waits; the reply's counts and the order
    // panel's SMS notice are taken back here, on the window thread.
    const CWebReports::SmsReply_s reply = orv::ui::RunJobWithProgress<CWebReports::SmsReply_s>(
        m_dialog.GetWindow(), L"SMS", L"...",
        [reports, curl, &text, cafe](orv::ui::JobControl&) {
          // Capturing text by reference relies on the wait described above: the caller's string
          // stays alive until RunJobWithProgress returns.
          return reports->PostSmsViaServer(curl, text, cafe);
        },
        CWebReports::SmsReply_s{});
    // ApplySmsReply runs after the job, so its effects happen on the window thread.
    return reports->ApplySmsReply(reply);
  }

  void OpenWebPage(const wchar_t* title, const wchar_t* path, const std::string& extra) override {
    // Does nothing when the view has no page service.
    if (CWebPages* pages = View().WebPages()) pages->OpenWebPage(title, path, extra.c_str());
  }

  void OpenJoinCafePage(int32_t cafe) override {
    m_dialog.OpenCafePage(CafePage::kJoinCafe, cafe);
  }

  std::wstring SmsFooter() override {
    // An empty footer when there is no cafe web login.
    CWebLogin* web = View().CafeWebLogin();
    return web ? web->m_settings.smsFooter : std::wstring();
  }

  // The cafe comes from the dialog's CCafeSelection, and the manager flag from the trading view's
  // grids.
  int32_t CurrentCafe() override { return m_dialog.m_selection.CurrentCafe(); }
  int32_t ManagerFlag() override { return m_dialog.Grids().ManagerFlag(); }

  // The POINT argument is ignored; the menu opens at the mouse. Items come from kCafeRecMenu each
  // time, each enabled by the same rules as the cafe menu for the dialog's current MenuState.
  // Returns 0 when there is no window or the user dismisses the menu; otherwise it returns the
  // chosen item's id.
  int TrackRecMenu(POINT) override {
    wxDialog* window = m_dialog.GetWindow();
    if (!window) return 0;
    wxMenu menu;
    const CafeMenuState_s state = m_dialog.MenuState();
    for (const CafeRecMenuItem_s& item : kCafeRecMenu) {
      menu.Append(item.id, wxString(item.text));
      menu.Enable(item.id, CafeMenuCommandState(item.id, state).enable);
    }
    // The menu opens where the mouse was clicked.
    const wxPoint at = window->ScreenToClient(wxGetMousePosition());
    // Blocks until an item is chosen or the menu is dismissed; dismissal yields wxID_NONE.
    const int chosen = window->GetPopupMenuSelectionFromUser(menu, at);
    return chosen == wxID_NONE ? 0 : chosen;
  }

  void CopyToClipboard(const std::wstring& text) override {
    // A clipboard that cannot be opened leaves the text uncopied, with no message; once the data
    // object is set, the clipboard owns it.
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
    wxTheClipboard->Close();
  }

  void ShowCellEditor(orv::ui::CMyReportCtrl& grid, int row, int column, int width, int height,
                      std::function<orv::ui::CMyReportRecordBase*()> findRow,
                      std::function<void(const std::wstring&)> rowGone) override {
    // The control id picks the window: the interest grid's id gives the interest window, and any
    // other id gives the expert window.
    orv::ui::ReportGridWindow* window = grid.GetCtrlId() == kCafeInterestGridId
                                            ? m_dialog.m_interestGrid
                                            : m_dialog.m_expertGrid;
    // No popup opens when that window does not exist; the two callbacks are moved into the popup.
    if (window)
      orv::ui::GfxShowReportCtrlEditPopup(window, row, column, width, height,
                                          orv::ui::kEditPopupStoreOnClose,
                                          {std::move(findRow), std::move(rowGone)});
  }

 private:
  ICafeViewServices& View() { return m_dialog.m_view; }
  CCafeDlg& m_dialog;
};

std::unique_ptr<ICafeGridHost> MakeCafeDlgGridHost(CCafeDlg& dialog) {
  // The host is bound to this one dialog; see the lifetime rule above.
  return std::make_unique<CCafeDlgGridHost>(dialog);
}

void CCafeDlg::SetRecComposer(ICafeRecComposer* composer) {
  // m_gridActions is dereferenced without a check, so it must already exist. A null composer is
  // passed on as it is.
  m_gridActions->SetComposer(composer);
}

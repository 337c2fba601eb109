// The browser page of the dialogs' tabs: its browser is made when a page is first loaded, and
// the browser library (with the whole web engine) is loaded only then.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include "platform/ui/WebPage.h"
#include "tests/platform/ui/WxTestApp.h"

namespace {

TEST(WebPage, MakesItsBrowserWhenAPageIsFirstLoaded) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "web page");
  auto* page = new orv::ui::CWebPage(frame, 975);
  frame->Show();
  // Nothing to show yet: a blank page, a stop and an empty address need no browser.
  page->LoadURL(orv::ui::kBlankPageUrl);
  page->LoadURL(wxString());
  page->Stop();
  EXPECT_EQ(page->Browser(), nullptr);
  const bool available = orv::ui::CWebPage::Available();
#ifndef __SANITIZE_ADDRESS__  // the sanitized build links the browser library to everything
  EXPECT_FALSE(orv::ui::WebEngineLoaded()) << "asking whether a browser can be made loaded it";
#endif
  if (!available) {
    frame->Destroy();
    GTEST_SKIP() << "no browser engine on this system";
  }

  page->SetPage(wxString::FromUTF8("<html><body><p>시세 정보</p></body></html>"), wxString());
  wxWebView* browser = page->Browser();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(orv::ui::WebEngineLoaded());
  EXPECT_EQ(browser->GetId(), 975);
  EXPECT_EQ(browser->GetParent(), page);
  EXPECT_EQ(wxWindow::FindWindowById(975, frame), browser);
  auto bodyText = [browser] {
    wxString text;
    return browser->RunScript("document.body ? document.body.innerText : ''", &text) ? text
                                                                                     : wxString();
  };
  EXPECT_TRUE(orv::test::PumpEventsUntil(
      [&] { return bodyText().Find(wxString::FromUTF8("시세 정보")) != wxNOT_FOUND; }))
      << bodyText().utf8_string();

  // Once made, the blank page clears it, in the same browser.
  page->LoadURL(orv::ui::kBlankPageUrl);
  EXPECT_EQ(page->Browser(), browser);
  EXPECT_TRUE(orv::test::PumpEventsUntil([&] { return bodyText().empty(); }));
  frame->Destroy();
}

}  // namespace

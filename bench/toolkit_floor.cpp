// The least a program of this toolkit does to show a window: a frame holding one panel, shown.
// bench_process starts it as it starts the program and waits for it the same way, so that the
// start-up figure is read beside what the toolkit, the display and the measurement take alone.
#include <wx/wx.h>

// Outside any unnamed namespace: the toolkit's start-up macro defines wxGetApp() for it, which
// would otherwise be a function nothing calls.
class FloorApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Orvella floor", wxDefaultPosition,
                              wxSize(1200, 800));
    new wxPanel(frame);
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(FloorApp);

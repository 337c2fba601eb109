#include "host/dialogs/WaitingModalDlg.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/process.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <functional>
#include <utility>

#include "host/dialogs/ResPicture.h"
#include "platform/support/TextConv.h"
#include "platform/win/MessageBox.h"

namespace {

constexpr int kWidth = 420;
// The exit button's square at the top right.
constexpr int kExitSize = 30;
constexpr int kExitMargin = 8;

// Tells the dialog that the program it runs has ended, then frees itself (the toolkit hands a
// process object its end once). A dialog that no longer waits detaches first.
class WaitedProcess : public wxProcess {
 public:
  explicit WaitedProcess(std::function<void(int)> ended) : ended_(std::move(ended)) {}
  void Detach() { ended_ = nullptr; }
  void OnTerminate(int, int status) override {
    if (ended_) ended_(status);
    delete this;
  }

 private:
  std::function<void(int)> ended_;
};

}  // namespace

CWaitingModalDlg::CWaitingModalDlg() = default;

CWaitingModalDlg::~CWaitingModalDlg() {
  if (process_) static_cast<WaitedProcess*>(process_)->Detach();
}

bool CWaitingModalDlg::CreateDlg(wxWindow* parent) {
  if (!Create(parent, L"", kWidth, 150)) return false;
  using orv::ui::CtrlKind;
  const RECT zero{0, 0, 10, 10};
  AddControl(IDC_TITLE, CtrlKind::Static, L"", zero);
  AddControl(IDC_INFO, CtrlKind::Static, L"", zero);
  AddControl(IDC_OK, CtrlKind::Button, L"확인", zero);
  AddControl(IDC_STOP, CtrlKind::Button, L"중지", zero);
  wxFont bold = GetDlgItem(IDC_TITLE)->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  GetDlgItem(IDC_TITLE)->SetFont(bold);
  OnCommand(IDC_OK, [this] { EndDialog(0); });
  OnCommand(IDC_STOP, [this] { StopAsked(); });
  // The desktop session's end (orv::ui::CancelModalWindows) stops the program without the stop
  // question (nobody is there to answer it) and ends the waiting: the end does not wait for the
  // program.
  GetWindow()->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndForSessionEnd(); }, wxID_ABORT);
  Relayout();
  return true;
}

void CWaitingModalDlg::SetSkin(const std::string& programFolder, COLORREF textColour,
                               int exitCommand) {
  programFolder_ = programFolder;
  exitCommand_ = exitCommand;
  const wxColour colour(GetRValue(textColour), GetGValue(textColour), GetBValue(textColour));
  for (int id : {IDC_TITLE, IDC_INFO}) GetDlgItem(id)->SetForegroundColour(colour);
  if (exitButton_ == nullptr) {
    exitButton_ = new wxBitmapButton(GetWindow(), IDC_EXIT,
                                     wxArtProvider::GetBitmapBundle(wxART_QUIT, wxART_BUTTON),
                                     wxDefaultPosition, wxSize(kExitSize, kExitSize),
                                     wxBORDER_NONE);
    exitButton_->SetToolTip(wxString(L"앱 종료"));
    exitButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExitAsked(); });
    GetWindow()->Bind(wxEVT_PAINT, &CWaitingModalDlg::OnPaintBackground, this);
  }
  LoadSkin();
  Relayout();
}

void CWaitingModalDlg::LoadSkin() {
  if (programFolder_.empty()) return;
  if (!background_) {
    const wxBitmapBundle picture =
        LoadResPicture(programFolder_, "res/wait-bg", GetWindow()->GetClientSize());
    if (picture.IsOk()) background_ = std::make_unique<wxBitmap>(picture.GetBitmapFor(GetWindow()));
  }
  if (exitButton_ != nullptr && !HasExitPicture()) {
    const wxBitmapBundle picture =
        LoadResPicture(programFolder_, "res/home/exit_n", wxSize(kExitSize, kExitSize));
    if (picture.IsOk()) {
      exitButton_->SetBitmap(picture);
      exitPicture_ = true;
    }
  }
}

bool CWaitingModalDlg::HasBackground() const { return background_ && background_->IsOk(); }

bool CWaitingModalDlg::HasExitPicture() const {
  return exitButton_ != nullptr && exitPicture_;
}

void CWaitingModalDlg::OnPaintBackground(wxPaintEvent&) {
  wxPaintDC dc(GetWindow());
  if (!HasBackground()) return;
  // Stretched over the whole client area, whatever the texts made its height.
  const wxSize client = GetWindow()->GetClientSize();
  wxImage image = background_->ConvertToImage();
  if (image.GetSize() != client && client.x > 0 && client.y > 0)
    image.Rescale(client.x, client.y, wxIMAGE_QUALITY_BILINEAR);
  dc.DrawBitmap(wxBitmap(image), 0, 0);
}

void CWaitingModalDlg::ExitAsked() {
  if (!StopProgram()) return;
  EndDialog(kResultCancel);
  // Sent once the modal loop has ended: the owner's exit refuses while the waiting runs.
  if (owner_ != nullptr && exitCommand_ != 0) {
    auto* event = new wxCommandEvent(wxEVT_MENU, exitCommand_);
    owner_->GetEventHandler()->QueueEvent(event);
  }
}

void CWaitingModalDlg::Relayout() {
  int y = 16;
  const bool hasTitle = titleHeight_ > 0 && !GetDlgItemText(IDC_TITLE).empty();
  ShowDlgItem(IDC_TITLE, hasTitle);
  // The exit button keeps the top right corner.
  const int exitRoom = exitButton_ != nullptr ? kExitSize + kExitMargin : 0;
  if (exitButton_ != nullptr)
    exitButton_->SetSize(kWidth - kExitSize - kExitMargin, kExitMargin, kExitSize, kExitSize);
  if (hasTitle) {
    GetDlgItem(IDC_TITLE)->SetSize(20, y, kWidth - 40 - exitRoom, titleHeight_);
    y += titleHeight_ + 8;
  }
  auto* info = static_cast<wxStaticText*>(GetDlgItem(IDC_INFO));
  info->SetSize(20, y, kWidth - 40, -1);
  info->Wrap(kWidth - 40);
  y += std::max(infoHeight_, info->GetBestSize().GetHeight()) + 16;
  GetDlgItem(IDC_OK)->SetSize(kWidth - 200, y, 84, 30);
  GetDlgItem(IDC_STOP)->SetSize(kWidth - 108, y, 88, 30);
  GetWindow()->SetClientSize(kWidth, y + 46);
  GetWindow()->Refresh();
}

void CWaitingModalDlg::SetLoginStateCallback(LoginStateCallback callback, uint32_t eventMask,
                                             void* ctx) {
  callback_ = callback;
  mask_ = eventMask;
  ctx_ = ctx;
}

void CWaitingModalDlg::SetTitleArea(const std::wstring& title, int height) {
  titleHeight_ = height;
  SetDlgItemText(IDC_TITLE, title);
  if (GetWindow()) GetWindow()->SetTitle(title);
  Relayout();
}

void CWaitingModalDlg::SetInfoArea(const std::wstring& info, int height) {
  infoHeight_ = height;
  SetDlgItemText(IDC_INFO, info);
  Relayout();
}

void CWaitingModalDlg::SetProcessCommand(const std::wstring& command, const std::wstring& args,
                                         bool wait, const std::wstring& info,
                                         const std::wstring& stopQuestion) {
  command_ = command;
  args_ = args;
  wait_ = wait;
  stopQuestion_ = stopQuestion;
  SetInfoArea(info, infoHeight_);
}

int CWaitingModalDlg::RunDialog(wxWindow* owner) {
  result_ = kResultCancel;
  owner_ = owner;
  LoadSkin();
  ShowDlgItem(IDC_OK, command_.empty() || !wait_);
  bool endedAtStart = false;
  if (!command_.empty()) {
    // The ended program's process object is gone: the dialog forgets it and its id (which the
    // system may give to another program), and ends when it waits for it. The end may come
    // inside wxExecute itself, before it answers the id.
    auto* process = new WaitedProcess([this](int status) {
      process_ = nullptr;
      pid_ = 0;
      if (wait_) EndDialog(status == 0 ? 0 : 1);
    });
    process_ = process;
    const std::wstring line = args_.empty() ? command_ : command_ + L" " + args_;
    // The program leads a process group of its own: the stop signals that group, which holds
    // the program and whatever it started, and nothing of the host's.
    const long pid = wxExecute(wxString(line), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process);
    if (pid <= 0) {
      // Not started: the process object was never handed an end.
      delete process;
      process_ = nullptr;
      SetInfoArea(L"실행할 수 없습니다: " + command_, infoHeight_);
      ShowDlgItem(IDC_OK, true);
    } else if (process_ != nullptr) {
      pid_ = pid;
    } else {
      endedAtStart = true;
    }
  }
  // A waited program that ended already has ended the waiting: there is nothing to show.
  if (!(endedAtStart && wait_)) ShowDialog(owner, true);
  if (process_) static_cast<WaitedProcess*>(process_)->Detach();
  process_ = nullptr;
  pid_ = 0;
  command_.clear();
  args_.clear();
  return result_;
}

void CWaitingModalDlg::EndDialog(int result) {
  result_ = result;
  HideDialog();
}

bool CWaitingModalDlg::StopProgram() {
  if (pid_ <= 0) return true;
  const std::string question =
      WideToUtf8(stopQuestion_.empty() ? L"작업을 중지할까요?" : stopQuestion_);
  if (orv::win::MessageBox(question, "확인", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  // The program may have ended while the question waited.
  SignalProgram();
  return true;
}

void CWaitingModalDlg::SignalProgram() {
  // Only a program that still runs: its id is cleared when it ends, and the group of id 0
  // would be the host's own.
  if (pid_ > 0) wxProcess::Kill(static_cast<int>(pid_), wxSIGTERM, wxKILL_CHILDREN);
}

void CWaitingModalDlg::StopAsked() {
  if (!StopProgram()) return;
  // A waited program that ended while the question waited has ended the waiting with its own
  // outcome.
  if (IsDialogShown()) EndDialog(kResultCancel);
}

void CWaitingModalDlg::EndForSessionEnd() {
  SignalProgram();
  // The close that follows finds nothing left to ask about.
  pid_ = 0;
  EndDialog(kResultCancel);
}

intptr_t CWaitingModalDlg::RaiseLoginEvent(unsigned event, intptr_t value, intptr_t extra) {
  if (callback_ == nullptr) return 0;
  if ((event & kMaskedEvents) != 0 && (event & mask_) == 0) return 0;
  return callback_(ctx_, event, value, extra);
}

bool CWaitConfirmDlg::CreateDlg(wxWindow* parent) {
  if (!Create(parent, L"", kWidth, 130)) return false;
  using orv::ui::CtrlKind;
  AddControl(IDC_TEXT, CtrlKind::Static, L"", RECT{20, 16, kWidth - 20, 50});
  AddControl(IDC_OK, CtrlKind::Button, L"확인", RECT{kWidth - 110, 90, kWidth - 20, 120});
  gauge_ = new wxGauge(GetWindow(), IDC_GAUGE_HOST, 100, wxPoint(20, 58), wxSize(kWidth - 40, 18));
  OnCommand(IDC_OK, [this] { HideDialog(); });
  return true;
}

void CWaitConfirmDlg::ShowWait(const std::wstring& text, int mode, int position, int range) {
  mode_ = mode;
  SetDlgItemText(IDC_TEXT, text);
  ShowDlgItem(IDC_OK, mode == 1);
  if (gauge_) {
    if (position < 0) {
      gauge_->Pulse();
    } else {
      gauge_->SetRange(range > 0 ? range : 100);
      gauge_->SetValue(std::min(position, gauge_->GetRange()));
    }
  }
  if (!IsDialogShown()) ShowDialog(nullptr, false);
}

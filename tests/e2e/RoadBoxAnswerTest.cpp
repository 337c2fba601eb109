// Two message boxes with one caption in a row, each answered by a step of its own: the answer
// meant for the second box reaches the second box. The program closes an answered box in its
// own time; on a loaded machine (a build under the sanitizers) the first box can stay on screen
// with the keyboard a while after its answer, before or after the second box shows.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "tests/e2e/road/Hands.h"
#include "tests/e2e/road/RoadDisplay.h"
#include "tests/e2e/road/RoadHost.h"
#include "tests/probe/ProbeHarness.h"

namespace hands = orv::test::hands;

namespace {

// A question box as the program shows one: captioned "QUESTION", a line of text and a default
// button with the keyboard. It counts the Return keys it is given.
struct QuestionBox {
  explicit QuestionBox(const wxString& text) {
    dialog = new wxDialog(nullptr, wxID_ANY, "QUESTION");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(dialog, wxID_ANY, text), 0, wxALL, 12);
    auto* yes = new wxButton(dialog, wxID_OK, "Yes");
    yes->SetDefault();
    sizer->Add(yes, 0, wxALL | wxALIGN_CENTER, 12);
    dialog->SetSizerAndFit(sizer);
    dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
      if (key.GetKeyCode() != WXK_RETURN && key.GetKeyCode() != WXK_NUMPAD_ENTER) {
        key.Skip();
        return;
      }
      ++answers;
      if (answers == 1 && onAnswer) onAnswer();
    });
  }
  ~QuestionBox() { Close(); }
  QuestionBox(const QuestionBox&) = delete;
  QuestionBox& operator=(const QuestionBox&) = delete;

  void Show() {
    dialog->Centre();
    dialog->Show();
    dialog->FindWindow(wxID_OK)->SetFocus();
  }
  void Close() {
    if (!dialog) return;
    dialog->Hide();
    dialog->Destroy();
    dialog = nullptr;
  }

  wxDialog* dialog = nullptr;
  int answers = 0;
  std::function<void()> onAnswer;
};

// When, after the first box's answer, the first box goes and the second box shows (with a
// negative time: right after the first box went).
struct LateClose {
  const char* name;
  int firstGoesMs;
  int secondShowsMs;
};

void PrintTo(const LateClose& c, std::ostream* out) { *out << c.name; }

const LateClose kLateCloses[] = {
    {"TheFirstGoesAtOnceThenTheSecondShows", 0, -1},
    {"TheFirstLingersThenTheSecondShows", 1500, -1},
    {"TheSecondShowsWhileTheFirstLingers", 1500, 300},
};

class RoadBoxAnswer : public testing::TestWithParam<LateClose> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(orv::test::StartRoadDisplay(1600, 1000, &error)) << error;
    orv::test::EnsureWxApp();
  }
};

TEST_P(RoadBoxAnswer, EachAnswerReachesTheBoxItIsMeantFor) {
  const LateClose& c = GetParam();
  QuestionBox first(L"로그아웃 할까요?");
  QuestionBox second(L"자동로그인 정보를 지울까요?");
  wxTimer firstGoes, secondShows;
  firstGoes.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    first.Close();
    if (c.secondShowsMs < 0) second.Show();
  });
  secondShows.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { second.Show(); });
  // The first box takes its answer at once; it goes, and the second box comes, a while later.
  first.onAnswer = [&] {
    firstGoes.StartOnce(std::max(1, c.firstGoesMs));
    if (c.secondShowsMs >= 0) secondShows.StartOnce(std::max(1, c.secondShowsMs));
  };

  hands::Responder user;
  user.AnswerBox("QUESTION", "Return");
  user.AnswerBox("QUESTION", "Return");
  first.Show();
  const int bound = 15000 * orv::test::RoadSlowdown();
  EXPECT_TRUE(orv::test::PumpUntil([&] { return second.answers > 0 || first.answers > 1; }, bound))
      << "steps not taken: " << testing::PrintToString(user.Pending());
  EXPECT_EQ(first.answers, 1) << "the second answer went to the first box";
  EXPECT_EQ(second.answers, 1);
  EXPECT_TRUE(user.Done());
}

INSTANTIATE_TEST_SUITE_P(Closes, RoadBoxAnswer, testing::ValuesIn(kLateCloses),
                         [](const testing::TestParamInfo<LateClose>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

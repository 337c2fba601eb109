#pragma once
// The message boxes (MessageBox.h) while nobody is there to answer them.

namespace orv::win {

// While nobody is there to answer (the desktop session is ending), a box is not shown, told to
// the observer nor scripted: its caption, text and buttons go to the standard error and it
// answers as its close would (OK for a lone OK button, No for Yes/No, else Cancel).
void SetNobodyToAnswer(bool on);
bool NobodyToAnswer();

}  // namespace orv::win

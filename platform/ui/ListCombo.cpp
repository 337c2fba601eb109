#include "platform/ui/ListCombo.h"

#include <wx/combobox.h>

namespace orv::ui {

void OpenListOnFaceClick(wxComboBox* combo) {
  if (combo == nullptr) return;
  // On the release, once the click is over (a list opened under a pressed button would take
  // the release as a choice), and while the release is the event at hand: the toolkit opens
  // the list for the event that asked for it.
  combo->Bind(wxEVT_LEFT_UP, [combo](wxMouseEvent& event) {
    event.Skip();
    if (combo->IsEnabled() && combo->GetCount() > 0 && combo->IsShownOnScreen()) combo->Popup();
  });
}

}  // namespace orv::ui

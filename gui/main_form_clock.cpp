// TForm1's ISP clock: the one chosen in CBFreq for the memories, the slow one for fuses and
// identification.
#include "gui/main_form.h"

#include <QComboBox>

#include "core/link.h"

namespace flashet::gui {
namespace {

constexpr int kSlowClockIndex = 0;

}  // namespace

int TForm1::SelectedClock() const { return freq_->currentIndex(); }

bool TForm1::SetSelectedClock() { return SetSPIClock(SelectedClock()); }

bool TForm1::SetSlowClock() { return SetSPIClock(kSlowClockIndex); }

void TForm1::CBFreqChange() {
  SetSelectedClock();
  MarkModified();
}

}  // namespace flashet::gui

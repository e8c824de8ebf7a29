#pragma once
// Putting a remembered ISP clock number (from the settings store or a project) into CBFreq.
// The clock goes to the programmer with the next operation, so the list's signals are blocked
// (nothing is sent, nothing marked modified). A number the list lacks (9, -1) would leave the
// list blank and fail every operation: the default, 100 kHz, is chosen instead and the log
// says so in one line.
class QComboBox;

namespace flashet::gui {

// The list's entry for 100 kHz.
inline constexpr int kDefaultIspClock = 3;

void ChooseRememberedIspClock(QComboBox& list, int index);

}  // namespace flashet::gui

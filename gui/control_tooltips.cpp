/*
 * Holds a table of object names with their texts and applies it to a finished window.
 * GiveControlsToolTips looks each name up among the window's descendants, so it has to run after
 * the controls are made and named; a control added later has no tooltip from here until the next
 * call. A name without a match is passed over silently, and a name that several widgets share
 * gives its text to each of them.
 */
#include "gui/control_tooltips.h"

#include <QWidget>

namespace flashet::gui {
namespace {

// Both pointers refer to string literals, which last as long as the program, so the table owns
// nothing.
struct ControlToolTip {
  const char* control;
  const char* text;
};

constexpr ControlToolTip kToolTips[] = {
    {"LvDevices", "The microcontroller to program; Identify (F5) selects the one in the socket"},
    {"EdFlashFile", "The HEX or ELF file that Write puts into flash and Verify compares it with; "
                    "a file can be dropped here"},
    {"EdEEPROMFile", "The HEX file (.eep) that Write puts into EEPROM and Verify compares it with; "
                     "a file can be dropped here"},
    {"CBEraseFlashBeforeProgramming", "Erase the chip before the flash is written"},
    {"CBVerifyFlashAfterProgramming", "Read the flash back after writing it and compare it with the file"},
    {"CBVerifyEEPROM", "Read the EEPROM back after writing it and compare it with the file"},
    {"EditLB", "The lock byte the fields above make; typing a byte sets the fields"},
    {"CBSN", "Write a serial number into every chip, one higher for each"},
    {"EdSNAddress", "Where the serial number goes in memory (a hexadecimal address)"},
    {"EdSN", "The number the next chip gets (hexadecimal); it advances with every write"},
    {"CBSNnob", "How many bytes the serial number takes, least significant byte first"},
    {"RBSNFlash", "Place the serial number in flash, over the flash file's bytes there"},
    {"RBSNEEPROM", "Place the serial number in EEPROM, over the EEPROM file's bytes there"},
    {"CBFreq", "The programmer's clock for the chip; at most a quarter of the chip's own clock"},
    {"RichEdit1", "What the programmer did: errors in red, successes in green"},
};

}  // namespace

void GiveControlsToolTips(QWidget& window) {
  for (const ControlToolTip& entry : kToolTips) {
    // The search goes down into nested panels and compares the whole object name, case included;
    // the window itself is not a candidate.
    for (QWidget* control : window.findChildren<QWidget*>(entry.control)) control->setToolTip(entry.text);
  }
}

}  // namespace flashet::gui

#pragma once
// The filters of the memory panels' file dialogs, in the Dialogs "caption|patterns" form. The
// first pair is the one a dialog opens on. EEPROM files are avr-gcc's .eep output as often as
// .hex, so the EEPROM dialogs list both under their first filter.
namespace flashet::gui {

inline constexpr const char* kFlashSaveFilter = "Intel hex|*.hex|Wszystkie pliki|*.*";
// Files to write may also be avr-gcc's ELF executables; a memory read is saved as Intel hex only.
inline constexpr const char* kFlashOpenFilter = "Intel hex|*.hex|AVR ELF|*.elf|Wszystkie pliki|*.*";
inline constexpr const char* kEEPROMOpenFilter =
    "EEPROM Intel hex|*.eep;*.hex|AVR ELF|*.elf|Wszystkie pliki|*.*";
inline constexpr const char* kEEPROMSaveFilter = "EEPROM Intel hex|*.eep;*.hex|Wszystkie pliki|*.*";

}  // namespace flashet::gui

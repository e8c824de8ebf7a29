#pragma once
// The option words of FlashetCmd. Unknown words are ignored, but for unknown "--" options, which
// are refused; these are the only ones looked up.
#include <array>
#include <string_view>

namespace flashet::cmd {

inline constexpr std::string_view kOptionDevice = "-c";
inline constexpr std::string_view kOptionReadFlash = "-F";
inline constexpr std::string_view kOptionWriteFlash = "-f";
inline constexpr std::string_view kOptionReadEEPROM = "-E";
inline constexpr std::string_view kOptionWriteEEPROM = "-e";
inline constexpr std::string_view kOptionErase = "-r";
inline constexpr std::string_view kOptionEraseAgain = "-B";
inline constexpr std::string_view kOptionNoVerify = "-v";
inline constexpr std::string_view kOptionNoEraseBeforeFlash = "-u";
inline constexpr std::string_view kOptionSPIClock = "-s";
inline constexpr std::string_view kOptionSerialAddress = "-w";
inline constexpr std::string_view kOptionSerial16Bit = "-t";
inline constexpr std::string_view kOptionSerialValue = "-n";
inline constexpr std::string_view kOptionSerialInEEPROM = "-m";
// "-d" (detect by signature) is never looked up: only the absence of "-c" matters.

// A production record per run (or per chip), and the loop over chip after chip.
inline constexpr std::string_view kOptionLog = "--log";
inline constexpr std::string_view kOptionEachChip = "--each-chip";
// The line's PostgreSQL store and its commands (cmd/store_commands.h).
inline constexpr std::string_view kOptionStore = "--store";
inline constexpr std::string_view kOptionProduct = "--product";
inline constexpr std::string_view kOptionStoreInit = "--store-init";
inline constexpr std::string_view kOptionRecords = "--records";
inline constexpr std::string_view kOptionStoreFlush = "--store-flush";

// Nothing on success; on failure only the error lines, on standard error.
inline constexpr std::string_view kOptionQuiet = "--quiet";
inline constexpr std::string_view kOptionQuietShort = "-q";

inline constexpr std::string_view kOptionHelp = "--help";
inline constexpr std::string_view kOptionVersion = "--version";
inline constexpr std::string_view kOptionFuses = "--fuses";
inline constexpr std::string_view kOptionLock = "--lock";
inline constexpr std::string_view kOptionReadConfig = "--read-config";
// Lets --fuses change RSTDISBL and DWEN, which lock ISP out of the chip.
inline constexpr std::string_view kOptionAllowLockout = "--allow-lockout";
// Flash and EEPROM read and checked for bytes other than 0xFF.
inline constexpr std::string_view kOptionBlankCheck = "--blank-check";

// Options whose next word is their value; given as the last word they have none.
inline constexpr std::array<std::string_view, 14> kOptionsWithValue = {
    kOptionDevice,     kOptionReadFlash,       kOptionWriteFlash,     kOptionReadEEPROM,
    kOptionWriteEEPROM, kOptionSPIClock, kOptionSerialAddress, kOptionSerialValue,
    kOptionFuses,      kOptionLock,     kOptionLog,
    kOptionStore,      kOptionProduct,  kOptionStoreInit};

}  // namespace flashet::cmd

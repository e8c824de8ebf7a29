#pragma once
// The account's serial-number counter: the text value "GUISetting62" under
// HKEY_CURRENT_USER\Software\Tarvel\TarvelAVRProg2, which every window, the library and
// FlashetCmd of the account draw from. It holds the next unused number as 8 upper-case
// hexadecimal digits ("100000000" once FFFFFFFF was issued): every number below it counts as
// issued, so it only ever moves forward. Each call reads the store afresh; a change is one step
// under the settings store's lock, so two processes never draw the same number.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/user_folders.h"

namespace flashet {

inline constexpr const char* kAccountCounterKey = kWindowSettingsKey;
inline constexpr const char* kAccountCounterValue = "GUISetting62";

// The counter's text as stored now, whatever it holds; nothing when missing. Throws the
// settings store's error when it cannot be read.
std::optional<std::string> AccountCounterText();

// The next unused number; nothing when the counter is missing, holds no number, every number
// was issued, or the store cannot be read.
std::optional<uint32_t> AccountCounterNextUnused();

// Claims `requested`, or without it the next unused number, and leaves the number after it
// stored. Throws flashet::Error with the line the user reads, leaving the counter as it was,
// when the number is below the next unused one (the text names that), above `limit`, when
// nothing is stored to draw from, or when the store cannot be read or written.
uint32_t ClaimFromAccountCounter(std::optional<uint32_t> requested, uint32_t limit);

// Makes `start` (hexadecimal digits, kept as the user wrote them) the next number, a user's new
// start, but only while the counter still holds `expected` (what it held when the user set the
// number: no claim came between) and never below what it holds. Gives whether it was stored: a
// text that is no number is not. Throws the settings store's error.
bool StoreAccountCounterStart(const std::string& start, const std::optional<std::string>& expected);

}  // namespace flashet

#pragma once
// The programmer's SPI clock, by the index the clock command carries (0 to 6): what each index
// runs at, the name the messages give it, and the clock a run uses unless told otherwise.
// The programmer keeps the last clock set.
#include <array>
#include <cstdint>

namespace flashet {

inline constexpr int kSPIClockCount = 7;
inline constexpr std::array<int64_t, kSPIClockCount> kSPIClockHz = {
    1000, 5000, 50000, 100000, 280000, 560000, 1120000};
// "1kHz" ... "1120kHz" for the clock indices 0 to 6.
inline constexpr std::array<const char*, kSPIClockCount> SPIClockNames = {
    "1kHz", "5kHz", "50kHz", "100kHz", "280kHz", "560kHz", "1120kHz"};
// 100 kHz: slow enough for a target running from its 1 MHz factory clock.
inline constexpr int kDefaultSPIClock = 3;

inline constexpr bool IsSPIClockIndex(int index) { return index >= 0 && index < kSPIClockCount; }

}  // namespace flashet

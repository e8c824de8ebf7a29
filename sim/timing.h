#pragma once
// The timing model of the virtual programmer (off by default, so tests run at full speed):
//   usb  every report takes 1 ms, as on a full-speed HID interrupt endpoint, and a reply that
//        never comes costs the transport's whole 1000 ms wait;
//   isp  usb, plus the time the ISP side needs: the bits shifted at the SPI clock in force and
//        the chip's own busy time (page writes, EEPROM writes, erase).
#include <chrono>
#include <cstdint>

#include "sim/chip_state.h"
#include "sim/firmware.h"

namespace flashet::sim {

// The SPI clock of index 0 to 6 in Hz (1 kHz to 1120 kHz).
int64_t SpiClockHz(uint8_t index);
// The time one command keeps the ISP side busy at the clock of `index`.
std::chrono::microseconds IspDuration(const IspWork& work, uint8_t index);

// Sleeps as the model in force says.
void WaitForReport(Timing timing);
void WaitForIsp(Timing timing, const IspWork& work, uint8_t clock_index);
void WaitForMissingReply(Timing timing);

}  // namespace flashet::sim

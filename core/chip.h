#pragma once
// Operations on the chip as a whole: signature, fuse bytes, lock byte, chip erase. Each is one
// pass through the OwnLinkFrame (ReadSignature through a frame of its own) and reports every
// step through MessageProc. The fuse operations use the current device's instruction patterns.
#include <array>
#include <cstdint>
#include <string>

#include "core/config_byte_fields.h"
#include "core/fuse_definitions.h"

namespace flashet {

using Signature = std::array<uint8_t, 3>;
using Instruction = std::array<uint8_t, 4>;

// Reads never hand on a value whose reply did not come (the buffer would still hold the request):
// they log "... failed: the programmer did not answer!", leave their outputs untouched and give
// false. Writes whose report the transport could not send log "... failed: the programmer did
// not accept a report!" and give false instead of reporting success.

// False after "Programmer not found!" or "Chip not found!". Does not look the device up.
bool ReadSignature(Signature& signature);
// Needs the programmer open and in programming mode. Logs the failure of a missed reply (the
// byte given back is then the echoed command code; ReadSignature checks for it).
uint8_t ReadSignatureByte(uint8_t index);

// Outputs for fuse bytes the device lacks are left untouched. Throws the pattern error of the
// device description (after closing the frame) before any instruction is sent.
bool ReadFuseBytes(uint8_t& low, uint8_t& high, uint8_t& extended, bool own_link);
// The jobs below change the chip. With own_link they first check that the chip is the current
// device (core/chip_identity.h): another device's chip raises WrongChipError before anything
// changes.

// Only the bytes the device has are written. A value that changes a protected field from what
// the chip holds now (SPIEN always; RSTDISBL and DWEN unless `policy` allows the lockout) is
// refused with ConfigByteRefusal's line and false before any instruction is sent; a lockout
// the policy allows is announced with one warning line.
bool WriteFuseBytes(uint8_t low, uint8_t high, uint8_t extended, bool own_link,
                    FusePatternErrorForm error_form = FusePatternErrorForm::kWindow,
                    LockoutPolicy policy = LockoutPolicy::kKeepProtected);
bool ReadLockByte(uint8_t& lock, bool own_link);
bool WriteLockByte(uint8_t lock, bool own_link);
bool EraseChip(bool own_link);

// The four instruction bytes a normalised pattern gives with the data bytes `data`:
// "1" sets a bit, "i"/"I" copies the same bit of the data byte, anything else leaves it 0.
Instruction BuildInstruction(const std::string& pattern, const Instruction& data);

}  // namespace flashet

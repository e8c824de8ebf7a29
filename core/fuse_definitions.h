#pragma once
// Fuse and lock bit definitions of the current device (FUSEBITS and LOCKBITS of devices.xml):
// the fields of each byte, their choices and factory defaults, and the ISP instruction patterns
// of the fuse bytes. Fuse bytes are numbered from 1 (1 low, 2 high, 3 extended); fields and
// value entries from 0. With no device current every accessor throws Error("No device
// selected."); a byte, field or entry index beyond the description, or a missing element or
// attribute, throws an Error naming the device and the element.
#include <array>
#include <cstdint>
#include <string>

namespace flashet {

enum FuseControlType : int { kFuseCombo = 1, kFuseCheck = 2 };

int GetFuseByteCount();
int GetFuseFieldCount(int fuse_byte);
std::string GetFuseFieldName(int fuse_byte, int field);
int GetFuseFieldControlType(int fuse_byte, int field);  // throws Error("Internal error!")
bool IsFuseFieldEnabled(int fuse_byte, int field);
uint8_t GetFuseFieldMask(int fuse_byte, int field);
int GetFuseFieldValueCount(int fuse_byte, int field);
uint8_t GetFuseFieldValue(int fuse_byte, int field, int entry);
std::string GetFuseFieldValueText(int fuse_byte, int field, int entry);
int GetFuseFieldDefaultIndex(int fuse_byte, int field);
bool IsFuseFieldDefaultZero(int fuse_byte, int field);

int GetLockFieldCount();
std::string GetLockFieldName(int field);
int GetLockFieldControlType(int field);
uint8_t GetLockFieldMask(int field);
int GetLockFieldValueCount(int field);
uint8_t GetLockFieldValue(int field, int entry);
std::string GetLockFieldValueText(int field, int entry);
int GetLockFieldDefaultIndex(int field);
bool IsLockFieldDefaultZero(int field);

std::string NormalizeInstructionPattern(const std::string& pattern);

using FusePatterns = std::array<std::string, 3>;

// Which text the WRITE-pattern error carries: the window appends " " and the underlying
// message; the library ends with "invalid!".
enum class FusePatternErrorForm { kWindow, kLibrary };

// The normalised READ / WRITE pattern of each fuse byte in FUSEBITS order; entries beyond the
// device's fuse bytes are left untouched. A missing attribute, a pattern of fewer than 32
// bits or more than three fuse bytes throws the "... fuse instruction definition for NAME
// invalid!" error, and the array is then left as it was.
void GetFuseReadPatterns(FusePatterns& patterns);
void GetFuseWritePatterns(FusePatterns& patterns,
                          FusePatternErrorForm form = FusePatternErrorForm::kWindow);

}  // namespace flashet

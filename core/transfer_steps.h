#pragma once
// Pieces the four memory transfers share: block arithmetic, the percentage handed to a
// ProgressProc, the log's progress dot and closing empty line, and the cancel check.
#include <cstdint>

namespace flashet::transfer {

// One command report carries one block.
inline constexpr int64_t kBlockSize = 32;

// a div b, plus 1 when the remainder is not 0.
int64_t CeilDiv(int64_t a, int64_t b);

// round(index / divisor × 100), halves to the even neighbour. A divisor of 0 (a transfer of a
// single block) gives 100: that one block is the whole transfer.
int32_t Percent(int64_t index, int64_t divisor);

// MessageProc(".", 0, 0).
void LogDot();
// MessageProc("", 0, 1).
void LogEmptyLine();
// MessageProc("Operation cancelled by user!", 1, 1).
void LogCancelled();

// True when the caller's cancel byte is present and non-zero.
bool CancelRequested(const uint8_t* cancel);

// Whether `blocks` blocks read from address 0 fit in a TVTXHexFile.
bool FitsImage(int64_t blocks);

// The low 32 bits of a non-zero byte count, else `whole_memory`.
int64_t ReadCount(int64_t byte_count, int64_t whole_memory);

}  // namespace flashet::transfer

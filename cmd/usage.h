#pragma once
// The usage text of FlashetCmd, held as one table and written by one routine, and the exit
// codes that --help adds after it.
#include <array>
#include <cstddef>
#include <cstdio>

namespace flashet::cmd {

inline constexpr size_t kUsageLineCount = 52;
inline constexpr size_t kConfigUsageLineCount = 22;
inline constexpr size_t kExitCodeLineCount = 14;
extern const std::array<const char*, kUsageLineCount> kUsageLines;
// Fuse and lock bytes, reading the configuration back, the blank check, ELF files: after the 52 lines.
extern const std::array<const char*, kConfigUsageLineCount> kConfigUsageLines;
extern const std::array<const char*, kExitCodeLineCount> kExitCodeLines;
// The options beyond the classic table (--log, --each-chip), in its layout; --help shows them.
inline constexpr size_t kProductionLineLineCount = 19;
extern const std::array<const char*, kProductionLineLineCount> kProductionLineLines;

// Quiet runs and the options that run nothing on a chip; --help shows them.
inline constexpr size_t kProgramOptionLineCount = 11;
extern const std::array<const char*, kProgramOptionLineCount> kProgramOptionLines;

// The 52 usage lines, then the configuration lines, one line each.
void WriteUsage(std::FILE* stream);
// An empty line, then the production-line options.
void WriteProductionLineUsage(std::FILE* stream);
// An empty line, then the quiet option, --list-programmers, --help and --version.
void WriteProgramOptions(std::FILE* stream);
// An empty line, then the exit codes in the usage text's two-column layout.
void WriteExitCodes(std::FILE* stream);

}  // namespace flashet::cmd

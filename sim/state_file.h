#pragma once
// Replacing one file of a virtual chip's folder: the new contents go to a temporary file beside
// it, which is renamed over the old one, so a reader (or a program that dies half-way) sees
// either the old file whole or the new one whole. Unlike platform/atomic_file.h nothing is
// flushed to disk: a virtual chip is written back after every operation, and a disk flush each
// time would cost every run more than the chip's work, to guard only against a power cut.
// Errors throw flashet::Error("<path>: <reason>"); the temporary file is removed then.
#include <string>
#include <string_view>

namespace flashet::sim {

void ReplaceStateFile(const std::string& path, std::string_view contents);

}  // namespace flashet::sim

#pragma once
// What this process itself uses, read at the moment of the call: for benchmarks that measure
// work done in-process (CPU time around a call, memory and descriptors over a long run).
namespace flashet::bench {

// User + system CPU seconds of this process so far.
double ProcessCpuSeconds();
// Resident memory (VmRSS) in bytes; 0 when /proc is not readable.
double ResidentBytes();
// Open file descriptors; the count includes the one that reads them, the same on every call.
int OpenFileCount();

}  // namespace flashet::bench

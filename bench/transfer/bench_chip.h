#pragma once
// A virtual chip of one device for the life of a benchmark, made with the staged flashet-sim,
// with the report trace and the timing model of the virtual programmer at hand. Needs the staged
// tree (FLASHET_STAGE_DIR, or the build's own) and the source tree's data/AVR/devices.xml.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace flashet::bench {

class BenchChip {
 public:
  // Creates the chip and binds this process to it (see Bind).
  explicit BenchChip(const std::string& device);
  ~BenchChip();
  BenchChip(const BenchChip&) = delete;
  BenchChip& operator=(const BenchChip&) = delete;

  // Points this process's link at this chip and makes its device current.
  bool Bind();
  bool ok() const { return ok_; }
  // Tracing on with an empty trace, or off.
  bool Trace(bool on);
  // Reports exchanged (out and in) while tracing was on.
  int64_t TracedReports() const;
  // `flashet-sim fault DIR --timing MODE`: usb, isp or off.
  bool Timing(const std::string& mode);

 private:
  std::string chip() const { return (folder_ / "chip").string(); }

  std::string device_;
  std::filesystem::path folder_;
  bool ok_ = false;
};

}  // namespace flashet::bench

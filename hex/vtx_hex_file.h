#pragma once
// TVTXHexFile: the in-memory image of a memory's contents that every transfer works on, a fixed
// 512 KiB buffer addressed from 0 in which every byte not stored since the last Clear reads
// 0xFF. Reads and writes Intel HEX files and compares images. Errors are flashet::Error with
// the text the user reads.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace flashet {

class TVTXHexFile {
 public:
  static constexpr int64_t ImageCapacity = 0x80000;

  TVTXHexFile();
  ~TVTXHexFile();
  TVTXHexFile(const TVTXHexFile&) = delete;
  TVTXHexFile& operator=(const TVTXHexFile&) = delete;

  // Empties the image, its build target included.
  void Clear();
  // One past the highest address stored since the last Clear.
  int64_t GetSize() const;
  // 0xFF at and beyond GetSize() and outside the image.
  uint8_t GetByte(int64_t address) const;
  // Every store below throws flashet::Error, storing nothing at all, when any of its
  // addresses lies outside 0 to ImageCapacity - 1.
  void SetByte(uint8_t value, int64_t address);
  // buffer[i] = GetByte(start + i) for i below count; returns count.
  int64_t ReadBytes(int64_t count, uint8_t* buffer, int64_t start) const;
  void WriteBytes(const uint8_t* bytes, int64_t count, int64_t start);
  // Stores `count` bytes of `value`, least significant first (zeros beyond its eighth byte),
  // at `address` when address + count < limit; otherwise stores nothing.
  void WriteValue(int64_t address, uint64_t value, int count, int64_t limit);
  // True when both images hold the same data (the longer one's surplus must read 0xFF);
  // otherwise false with the first differing address (`address` is untouched when true).
  bool CompareWith(const TVTXHexFile& other, int64_t& address) const;

  // The device the loaded file says it was built for, as the file spells it (an AVR ELF file
  // names it; Intel HEX names none), with that file's name. Empty fields when none is known.
  struct BuildTarget {
    std::string file_name;
    std::string device;
  };
  const BuildTarget& GetBuildTarget() const { return build_target_; }
  void SetBuildTarget(BuildTarget target) { build_target_ = std::move(target); }

  // Clears the image and reads the file into it. Every record is checked in full (checksum
  // included); LF or CR LF line ends, either case of digits, blanks around records and a last
  // line without a line end are accepted; start address records (types 03 and 05) are skipped;
  // reading stops at the end record ":00000001FF", whose absence is an error. Throws
  // flashet::Error naming the file and line; records read before the error stay in the image.
  void LoadFromFile(const std::string& file_name);
  // Writes 16-byte records (extended segment records above 64 KiB) with CR LF line ends,
  // replacing the file atomically: on any failure the old file is whole and the error is
  // "File '<name>' could not be created or accesed!".
  void SaveToFile(const std::string& file_name) const;
  // Throws SaveToFile's error when the file cannot be created or written already now; opens
  // nothing for writing and leaves nothing behind.
  static void CheckCanSaveTo(const std::string& file_name);

 private:
  std::unique_ptr<uint8_t[]> data_;
  int64_t size_ = 0;
  BuildTarget build_target_;
};

}  // namespace flashet

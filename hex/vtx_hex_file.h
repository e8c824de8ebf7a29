#pragma once
// TVTXHexFile: the in-memory image of a memory's contents that every transfer works on, a fixed
// 512 KiB buffer addressed from 0 in which every byte not stored since the last Clear reads
// 0xFF. Reads and writes Intel HEX files and compares images. Errors are flashet::Error with
// the text the user reads.
#include <cstdint>
#include <memory>
#include <string>

class TVTXHexFile {
 public:
  static constexpr int64_t ImageCapacity = 0x80000;

  TVTXHexFile();
  ~TVTXHexFile();
  TVTXHexFile(const TVTXHexFile&) = delete;
  TVTXHexFile& operator=(const TVTXHexFile&) = delete;

  void Clear();
  // One past the highest address stored since the last Clear.
  int64_t GetSize() const;
  // 0xFF at and beyond GetSize() and outside the image.
  uint8_t GetByte(int64_t address) const;
  // Throws when the address lies outside the image; nothing is stored then.
  void SetByte(uint8_t value, int64_t address);
  int64_t ReadBytes(int64_t count, uint8_t* buffer, int64_t start) const;
  void WriteBytes(const uint8_t* bytes, int64_t count, int64_t start);
  // Stores `count` bytes of `value`, least significant first, at `address` when
  // address + count < limit; otherwise stores nothing.
  void WriteValue(int64_t address, uint64_t value, int count, int64_t limit);
  // True when both images hold the same data (the longer one's surplus must read 0xFF);
  // otherwise false with the first differing address.
  bool CompareWith(const TVTXHexFile& other, int64_t& address) const;

  void LoadFromFile(const std::string& file_name);
  // Replaces the file atomically.
  void SaveToFile(const std::string& file_name) const;

 private:
  std::unique_ptr<uint8_t[]> data_;
  int64_t size_ = 0;
};

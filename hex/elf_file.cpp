#include "hex/elf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kSegmentHeaderSize = 32;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint8_t kClass32 = 1;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kBigEndian = 2;
constexpr uint16_t kMachineAvr = 83;

uint16_t Half(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t Word(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

std::string MachineName(uint16_t machine) {
  static constexpr std::array<std::pair<uint16_t, const char*>, 12> kNames = {{
      {3, "Intel 80386"},
      {62, "x86-64"},
      {40, "ARM"},
      {183, "AArch64"},
      {243, "RISC-V"},
      {8, "MIPS"},
      {20, "PowerPC"},
      {21, "PowerPC64"},
      {22, "IBM S/390"},
      {43, "SPARC V9"},
      {105, "MSP430"},
      {94, "Xtensa"},
  }};
  for (const auto& [number, name] : kNames) {
    if (number == machine) return std::string(name) + " (machine " + std::to_string(machine) + ")";
  }
  return "machine " + std::to_string(machine);
}

std::string Span(uint64_t offset, uint64_t size) {
  return "0x" + HexText(static_cast<int64_t>(size)) + " bytes at offset 0x" +
         HexText(static_cast<int64_t>(offset));
}

bool Overlap(uint64_t a_start, uint64_t a_size, uint64_t b_start, uint64_t b_size) {
  return a_size > 0 && b_size > 0 && a_start < b_start + b_size && b_start < a_start + a_size;
}

}  // namespace

ElfFile::ElfFile(const std::string& file_name)
    : file_name_(file_name), file_(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {
  if (!file_.valid()) {
    throw Error("Cannot open file '" + file_name + "': " + std::strerror(errno) + ".");
  }
  struct stat status {};
  if (::fstat(file_.get(), &status) != 0) {
    throw Error("Cannot read file '" + file_name + "': " + std::strerror(errno) + ".");
  }
  file_size_ = static_cast<uint64_t>(status.st_size);
  if (file_size_ < kHeaderSize) {
    throw Error(NotReadable("it is " + std::to_string(file_size_) +
                            " bytes long, too short for an ELF header (" +
                            std::to_string(kHeaderSize) + " bytes)"));
  }
  const std::vector<uint8_t> header = ReadAt(0, kHeaderSize);
  if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0) {
    throw Error(NotReadable("it does not begin with the ELF magic bytes"));
  }
  const uint8_t file_class = header[4];
  const uint8_t byte_order = header[5];
  if (file_class != kClass32 && file_class != kClass64) {
    throw Error(NotReadable("its class is " + std::to_string(file_class) +
                            ", neither 32-bit (1) nor 64-bit (2)"));
  }
  if (byte_order != kLittleEndian && byte_order != kBigEndian) {
    throw Error(NotReadable("its byte order is " + std::to_string(byte_order) +
                            ", neither little-endian (1) nor big-endian (2)"));
  }
  // The machine sits at the same place in every class, in the file's own byte order.
  const uint16_t machine = byte_order == kLittleEndian
                               ? Half(&header[18])
                               : static_cast<uint16_t>(header[18] << 8 | header[19]);
  if (machine != kMachineAvr) {
    throw Error("File '" + file_name + "' is an ELF file for " + MachineName(machine) +
                ", not for AVR!");
  }
  if (file_class != kClass32) throw Error(NotReadable("it is a 64-bit file; AVR files are 32-bit"));
  if (byte_order != kLittleEndian) {
    throw Error(NotReadable("it is big-endian; AVR files are little-endian"));
  }
  ReadSegments(header.data());
  ReadSections(header.data());
}

void ElfFile::ReadSegments(const uint8_t* header) {
  const uint32_t table = Word(header + 28);
  const uint16_t entry_size = Half(header + 42);
  const uint16_t count = Half(header + 44);
  if (count == 0) return;
  if (entry_size != kSegmentHeaderSize) {
    throw Error(NotReadable("its program headers are " + std::to_string(entry_size) +
                            " bytes each, not " + std::to_string(kSegmentHeaderSize)));
  }
  if (table < kHeaderSize) throw Error(NotReadable("its program headers overlap its ELF header"));
  const uint64_t table_size = uint64_t{count} * kSegmentHeaderSize;
  if (table + table_size > file_size_) {
    throw Error(NotReadable("it is " + std::to_string(file_size_) + " bytes long, too short for its " +
                            std::to_string(count) + " program headers"));
  }
  const std::vector<uint8_t> bytes = ReadAt(table, table_size);
  for (uint16_t index = 0; index < count; ++index) {
    const uint8_t* entry = bytes.data() + size_t{index} * kSegmentHeaderSize;
    segments_.push_back({Word(entry), Word(entry + 4), Word(entry + 12), Word(entry + 16)});
  }
}

void ElfFile::ReadSections(const uint8_t* header) {
  const uint32_t table = Word(header + 32);
  const uint16_t entry_size = Half(header + 46);
  const uint16_t count = Half(header + 48);
  if (count == 0) return;
  section_header_count_ = count;
  if (entry_size != kSectionHeaderSize) {
    throw Error(NotReadable("its section headers are " + std::to_string(entry_size) +
                            " bytes each, not " + std::to_string(kSectionHeaderSize)));
  }
  if (table < kHeaderSize) throw Error(NotReadable("its section headers overlap its ELF header"));
  const uint64_t table_size = uint64_t{count} * kSectionHeaderSize;
  if (Overlap(table, table_size, Word(header + 28), segments_.size() * kSegmentHeaderSize)) {
    throw Error(NotReadable("its section headers overlap its program headers"));
  }
  if (table + table_size > file_size_) {
    sections_cut_short_ = true;
    return;
  }
  const std::vector<uint8_t> bytes = ReadAt(table, table_size);
  for (uint16_t index = 0; index < count; ++index) {
    const uint8_t* entry = bytes.data() + size_t{index} * kSectionHeaderSize;
    sections_.push_back({Word(entry), Word(entry + 4), Word(entry + 8), Word(entry + 12),
                         Word(entry + 16), Word(entry + 20)});
  }
  names_section_ = Half(header + 50);
}

std::string ElfFile::SectionsCutShortError() const {
  return NotReadable("it is " + std::to_string(file_size_) + " bytes long, too short for its " +
                     std::to_string(section_header_count_) + " section headers");
}

std::vector<uint8_t> ElfFile::SegmentBytes(size_t index) const {
  const ElfSegment& segment = segments_.at(index);
  if (uint64_t{segment.offset} + segment.file_size > file_size_) {
    throw Error(NotReadable("it is " + std::to_string(file_size_) + " bytes long, too short for segment " +
                            std::to_string(index) + " (" + Span(segment.offset, segment.file_size) + ")"));
  }
  return ReadAt(segment.offset, segment.file_size);
}

std::vector<uint8_t> ElfFile::SectionBytes(size_t index) const {
  const ElfSection& section = sections_.at(index);
  if (section.type == kElfNoBits) return {};
  if (uint64_t{section.offset} + section.size > file_size_) {
    throw Error(NotReadable("it is " + std::to_string(file_size_) + " bytes long, too short for section " +
                            std::to_string(index) + " (" + Span(section.offset, section.size) + ")"));
  }
  return ReadAt(section.offset, section.size);
}

std::optional<std::string> ElfFile::SectionName(const ElfSection& section) const {
  if (names_section_ == 0 || names_section_ >= sections_.size()) return std::nullopt;
  const ElfSection& names = sections_[names_section_];
  if (section.name >= names.size || uint64_t{names.offset} + names.size > file_size_) {
    return std::nullopt;
  }
  // Section names are short; a name running to the table's end is read no further than it.
  const uint64_t room = std::min<uint64_t>(names.size - section.name, 256);
  const std::vector<uint8_t> bytes = ReadAt(uint64_t{names.offset} + section.name, room);
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  if (end == bytes.end()) return std::nullopt;
  return std::string(bytes.begin(), end);
}

std::string ElfFile::NotReadable(const std::string& reason) const {
  return "File '" + file_name_ + "' is not a readable ELF file: " + reason + ".";
}

std::vector<uint8_t> ElfFile::ReadAt(uint64_t offset, uint64_t size) const {
  std::vector<uint8_t> bytes(size);
  for (uint64_t done = 0; done < size;) {
    const ssize_t got = ::pread(file_.get(), bytes.data() + done, size - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot read file '" + file_name_ + "': " + std::strerror(errno) + ".");
    }
    if (got == 0) {
      throw Error(NotReadable("it ended at byte " + std::to_string(offset + done) +
                              " while it was read"));
    }
    done += static_cast<uint64_t>(got);
  }
  return bytes;
}

}  // namespace flashet

#pragma once
// The part of an ELF file an AVR image is read from: the header, the program headers (segments)
// and the section headers of a 32-bit little-endian file for machine AVR, with their bytes read
// from the file on demand. Every offset and size is checked against the file before it is used,
// so a damaged file gives one line saying what is wrong and never a read beyond its end. Internal
// to the ELF reader (hex/elf_image.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace flashet {

struct ElfSegment {
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t physical_address = 0;
  uint32_t file_size = 0;
};

struct ElfSection {
  uint32_t name = 0;  // offset in the section names' table
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

inline constexpr uint32_t kElfLoadableSegment = 1;  // PT_LOAD
inline constexpr uint32_t kElfProgramBits = 1;      // SHT_PROGBITS
inline constexpr uint32_t kElfNote = 7;             // SHT_NOTE
inline constexpr uint32_t kElfNoBits = 8;           // SHT_NOBITS: takes no room in the file
inline constexpr uint32_t kElfAllocated = 2;        // SHF_ALLOC

class ElfFile {
 public:
  // Opens the file and reads its headers. Throws flashet::Error with one line naming the file:
  // "Cannot open file '<name>': <reason>.", "File '<name>' is an ELF file for x86-64 (machine
  // 62), not for AVR!", or "File '<name>' is not a readable ELF file: <what is wrong>." (too
  // short for its header or its program headers, an unknown class or byte order, a 64-bit or
  // big-endian file, headers of the wrong size or overlapping the ELF header).
  explicit ElfFile(const std::string& file_name);

  const std::string& FileName() const { return file_name_; }
  const std::vector<ElfSegment>& Segments() const { return segments_; }
  // The section headers. A file cut short before them, as they come last, keeps its segments:
  // then there are none here and SectionsCutShort() says so.
  const std::vector<ElfSection>& Sections() const { return sections_; }
  bool SectionsCutShort() const { return sections_cut_short_; }
  // The line "File '<name>' is not a readable ELF file: it is N bytes long, too short for its
  // M section headers." for a caller that needs them.
  std::string SectionsCutShortError() const;

  // The segment's or section's bytes in the file; throws the "not a readable ELF file" line
  // when they reach beyond its end (index counts from 0, as readelf does).
  std::vector<uint8_t> SegmentBytes(size_t index) const;
  std::vector<uint8_t> SectionBytes(size_t index) const;
  // The section's name from the names' table; nothing when the file names no such table or the
  // name lies outside it.
  std::optional<std::string> SectionName(const ElfSection& section) const;

 private:
  std::string NotReadable(const std::string& reason) const;
  std::vector<uint8_t> ReadAt(uint64_t offset, uint64_t size) const;
  void ReadSegments(const uint8_t* header);
  void ReadSections(const uint8_t* header);

  std::string file_name_;
  FileDescriptor file_;
  uint64_t file_size_ = 0;
  std::vector<ElfSegment> segments_;
  std::vector<ElfSection> sections_;
  uint32_t section_header_count_ = 0;
  bool sections_cut_short_ = false;
  uint32_t names_section_ = 0;
};

}  // namespace flashet

#pragma once
// Small helpers of the HEX image tests: whole files as text, Intel HEX records built
// independently of the image's own writer, and reproducible random contents.
#include <cstdint>
#include <string>
#include <vector>

namespace flashet::test {

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// One record line without its line end, checksum computed here: ':' LL AAAA TT data CC.
std::string Record(int type, int address, const std::vector<uint8_t>& data);

// `count` bytes from a generator seeded with `seed`.
std::vector<uint8_t> RandomBytes(uint32_t seed, size_t count);

}  // namespace flashet::test

#pragma once
// SHA-256 (FIPS 180-4) of a byte stream, fed in pieces of any size. Our own so that no process
// maps a crypto library at start-up for the one digest a production record needs; the digest
// only names a file's bytes, it guards no secret.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace flashet {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void Update(const void* data, size_t size);
  // The digest of everything fed so far; the object starts afresh afterwards.
  Digest Finish();
  // Finish() as 64 lowercase hex digits.
  std::string FinishHex();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pending_size_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace flashet

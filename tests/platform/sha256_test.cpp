// SHA-256 against the FIPS 180-2 examples and lengths on both sides of the padding's block
// boundary (answers from Python's hashlib), whole and fed in pieces of awkward sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace flashet::test {
namespace {

std::string DigestOf(const std::string& message) {
  Sha256 digest;
  digest.Update(message.data(), message.size());
  return digest.FinishHex();
}

std::string CountingBytes(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(i & 0xFF);
  return bytes;
}

struct KnownAnswer {
  const char* name;
  std::string message;
  const char* digest;
};

const std::vector<KnownAnswer>& KnownAnswers() {
  static const std::vector<KnownAnswer> answers = {
      {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"TwoBlocks448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896Bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"AMillionAs", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"Bytes55", CountingBytes(55), "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
      {"Bytes56", CountingBytes(56), "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
      {"Bytes63", CountingBytes(63), "29af2686fd53374a36b0846694cc342177e428d1647515f078784d69cdb9e488"},
      {"Bytes64", CountingBytes(64), "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
      {"Bytes65", CountingBytes(65), "4bfd2c8b6f1eec7a2afeb48b934ee4b2694182027e6d0fc075074f2fabb31781"},
      {"Bytes119", CountingBytes(119), "da18797ed7c3a777f0847f429724a2d8cd5138e6ed2895c3fa1a6d39d18f7ec6"},
      {"Bytes120", CountingBytes(120), "f52b23db1fbb6ded89ef42a23ce0c8922c45f25c50b568a93bf1c075420bbb7c"},
  };
  return answers;
}

TEST(Sha256, KnownAnswersWhole) {
  for (const KnownAnswer& answer : KnownAnswers()) {
    SCOPED_TRACE(answer.name);
    EXPECT_EQ(DigestOf(answer.message), answer.digest);
  }
}

// Pieces that start and end inside a block, fill one exactly, or span several.
TEST(Sha256, KnownAnswersFedInPieces) {
  for (const size_t piece : {1u, 7u, 63u, 64u, 65u, 1000u}) {
    for (const KnownAnswer& answer : KnownAnswers()) {
      SCOPED_TRACE(std::string(answer.name) + " in pieces of " + std::to_string(piece));
      Sha256 digest;
      for (size_t at = 0; at < answer.message.size(); at += piece) {
        digest.Update(answer.message.data() + at, std::min(piece, answer.message.size() - at));
      }
      EXPECT_EQ(digest.FinishHex(), answer.digest);
    }
  }
}

TEST(Sha256, FinishingStartsAfresh) {
  Sha256 digest;
  digest.Update("abc", 3);
  EXPECT_EQ(digest.FinishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest.FinishHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace flashet::test

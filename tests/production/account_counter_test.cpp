// The account's serial-number counter as every store claim meets it: a number is never issued
// twice, a number at or below one already issued is refused naming the next unused one, the
// width's largest value is the last, and parallel claimers never draw the same number.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/production/account_counter.h"
#include "core/production/embedded_store.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {
namespace {

// Without a text the value is deleted while its key stays, which is how these tests make a fresh
// account.
void StoreCounter(const std::optional<std::string>& text) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey);
  if (text) {
    key.WriteString(kAccountCounterValue, *text);
  } else {
    key.DeleteValue(kAccountCounterValue);
  }
}

// Gives the stored text unparsed, so tests can check its digits and padding as well as its number.
std::optional<std::string> Counter() {
  return RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey).ReadString(kAccountCounterValue);
}

ProductionRun AnyRun() { return ProductionRun{.run_id = "0123", .product = "default", .station = ""}; }

// One claim: the counter before it, what is asked for, and what must come back and remain stored.
// The type held in outcome decides whether the test expects a number or an Error.
struct ClaimCase {
  std::string name;
  std::optional<std::string> stored;
  // Empty asks for whatever number comes next; a value demands that very number.
  std::optional<uint32_t> requested;
  // The largest number the serial's width can hold, 0xFFFF for two bytes. The counter itself may
  // go past it.
  uint32_t limit;
  std::variant<uint32_t, std::string> outcome;  // the number claimed, or the refusal's text
  std::optional<std::string> stored_after;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class Claims : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(Claims, GiveTheNumberOrRefuseLeavingTheCounterAsItWas) {
  const ClaimCase& c = GetParam();
  StoreCounter(c.stored);
  EmbeddedProductionStore store;
  if (const auto* number = std::get_if<uint32_t>(&c.outcome)) {
    EXPECT_EQ(store.Claim(AnyRun(), c.requested, c.limit), *number);
  } else {
    try {
      store.Claim(AnyRun(), c.requested, c.limit);
      // Reached only when Claim returned although a refusal was expected.
      ADD_FAILURE() << "claimed, expected: " << std::get<std::string>(c.outcome);
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), std::get<std::string>(c.outcome));
    }
  }
  // Checked on both paths: a claim must have moved the counter on, and a refusal must have left
  // its text untouched.
  EXPECT_EQ(Counter(), c.stored_after);
}

constexpr uint32_t kFour = 0xFFFFFFFF;
constexpr uint32_t kTwo = 0xFFFF;

// The counter holds the next unused number in hexadecimal, and a claim stores the claimed number
// plus one. With 00000100 stored, a request for 0x500 stores 00000501, and 0x101 to 0x4FF are
// passed over for good. After FFFFFFFF the counter becomes 100000000, one more than 32 bits can
// hold, which marks that none is left. The two-byte limit works differently: 0xFFFF is issued and
// leaves 00010000, which the next claim refuses as too large.
INSTANTIATE_TEST_SUITE_P(
    Counter, Claims,
    ::testing::Values(
        ClaimCase{"NextFromTheCounter", "00000100", std::nullopt, kFour, 0x100u, "00000101"},
        ClaimCase{"RequestedAboveTheCounterSkipsAhead", "00000100", 0x500u, kFour, 0x500u, "00000501"},
        ClaimCase{"RequestedIsTheNextUnused", "00000100", 0x100u, kFour, 0x100u, "00000101"},
        ClaimCase{"RequestedBelowIsRefused", "00000100", 0xFFu, kFour,
                  "Serial number 000000FF is not above the numbers already issued; the next unused number is 00000100.",
                  "00000100"},
        ClaimCase{"RequestedOnAFreshAccount", std::nullopt, 0x41u, kFour, 0x41u, "00000042"},
        ClaimCase{"NextOnAFreshAccountIsRefused", std::nullopt, std::nullopt, kFour,
                  "The account's serial-number counter holds no number yet; the first number must be given.",
                  std::nullopt},
        ClaimCase{"ACounterHoldingNoNumberTakesTheRequested", "xyz", 7u, kFour, 7u, "00000008"},
        ClaimCase{"LowerCaseShortTextIsANumber", "a", std::nullopt, kFour, 0xAu, "0000000B"},
        ClaimCase{"NextPastTwoBytes", "00010000", std::nullopt, kTwo,
                  "Serial number 00010000 exceeds FFFF, the largest value the serial number can hold.", "00010000"},
        ClaimCase{"RequestedPastTwoBytes", "00000100", 0x12345u, kTwo,
                  "Serial number 00012345 exceeds FFFF, the largest value the serial number can hold.", "00000100"},
        ClaimCase{"TheLastOfTwoBytes", "0000FFFF", std::nullopt, kTwo, 0xFFFFu, "00010000"},
        ClaimCase{"TheLastNumberLeavesNoneToIssue", "FFFFFFFF", std::nullopt, kFour, 0xFFFFFFFFu, "100000000"},
        ClaimCase{"AfterTheLastNothingIsIssued", "100000000", std::nullopt, kFour,
                  "Every serial number up to FFFFFFFF has been issued.", "100000000"},
        ClaimCase{"AfterTheLastARequestIsRefused", "100000000", 5u, kFour,
                  "Serial number 00000005 is not above the numbers already issued; every number up to FFFFFFFF "
                  "has been issued.",
                  "100000000"}),
    NameOfCase());

TEST(AccountCounter, ShowsTheNextUnusedNumberOnlyWhileOneIsLeft) {
  EmbeddedProductionStore store;
  StoreCounter(std::nullopt);
  EXPECT_EQ(store.NextUnused(), std::nullopt);
  StoreCounter("0000ABCD");
  EXPECT_EQ(store.NextUnused(), 0xABCDu);
  StoreCounter("100000000");
  // Must not wrap round to 0, which would offer numbers from the beginning again.
  EXPECT_EQ(store.NextUnused(), std::nullopt);
  EXPECT_EQ(store.Describe(), "this account's counter");
}

TEST(AccountCounter, AUsersStartMovesTheCounterOnlyForwardAndOnlyWhenNoClaimCameBetween) {
  StoreCounter("00000100");
  // The first argument is the new start, the second the counter's text as the user last saw it.
  // Both are hexadecimal: "50" is 0x50 and lies below 0x100.
  EXPECT_FALSE(StoreAccountCounterStart("50", "00000100")) << "below the counter: a typo";
  EXPECT_EQ(Counter(), "00000100");
  // 0x300 is above the counter, so the outdated second text alone causes this refusal.
  EXPECT_FALSE(StoreAccountCounterStart("300", "000000F0")) << "a claim came between";
  EXPECT_EQ(Counter(), "00000100");
  EXPECT_FALSE(StoreAccountCounterStart("", "00000100")) << "no number";
  EXPECT_TRUE(StoreAccountCounterStart("300", "00000100"));
  EXPECT_EQ(Counter(), "300") << "as the user wrote it";
  StoreCounter(std::nullopt);
  // An absent second text matches an absent counter, so the store goes ahead.
  EXPECT_TRUE(StoreAccountCounterStart("7", std::nullopt)) << "a fresh account takes any start";
  EXPECT_EQ(Counter(), "7");
}

// Each claimer has a store of its own, as separate programs do; the settings store's lock is all
// they share.
TEST(AccountCounter, ParallelStoresNeverDrawTheSameNumber) {
  StoreCounter("00000100");
  constexpr int kClaimers = 4;
  constexpr int kClaims = 25;
  // Sized before the threads start, and each thread appends only to its own inner vector, so the
  // results need no lock.
  std::vector<std::vector<uint32_t>> drawn(kClaimers);
  std::vector<std::thread> claimers;
  for (size_t claimer = 0; claimer < kClaimers; ++claimer) {
    // The index is captured by value because the loop changes it while the threads run.
    claimers.emplace_back([&drawn, claimer] {
      EmbeddedProductionStore store;
      for (int claim = 0; claim < kClaims; ++claim) {
        drawn[claimer].push_back(store.Claim(AnyRun(), std::nullopt, kFour));
      }
    });
  }
  // The results may be read only after each thread has finished.
  for (std::thread& claimer : claimers) claimer.join();
  std::set<uint32_t> all;
  for (const auto& numbers : drawn) all.insert(numbers.begin(), numbers.end());
  // 4 claimers with 25 claims draw 100 numbers, and the set reaches that size only without
  // duplicates. With 0x100 the smallest and 0x163 the largest, there are no gaps either. The
  // counter must then stand at 0x100 + 0x64 = 0x164; a lost update would leave it lower.
  EXPECT_EQ(all.size(), static_cast<size_t>(kClaimers * kClaims));
  EXPECT_EQ(*all.begin(), 0x100u);
  EXPECT_EQ(*all.rbegin(), 0x100u + kClaimers * kClaims - 1);
  EXPECT_EQ(Counter(), "00000164");
}

}  // namespace
}  // namespace flashet::test

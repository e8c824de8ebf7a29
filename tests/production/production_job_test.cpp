// One production job around a real core operation on a virtual chip: the number claimed from the
// account's counter, the first error the core reported, and the record kept in the CSV file that
// an independent reader takes; a refused claim and a record that cannot be kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/production/account_counter.h"
#include "core/production/embedded_store.h"
#include "core/production/production_job.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/support/message_log.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::Contains;

class ProductionJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip_.BindThisProcess();
    // The jobs that change a chip check that it is the selected device.
    ASSERT_TRUE(OpenMCLibrary());
    ASSERT_TRUE(FindDeviceByName("ATtiny85"));
    RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey).WriteString(kAccountCounterValue, "00000100");
  }
  static ProductionRecord Words() {
    ProductionRecord record;
    record.program = "FlashetCmd";
    record.operations = {"erase"};
    return record;
  }
  static std::string Counter() {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey)
        .ReadString(kAccountCounterValue)
        .value_or("<none>");
  }

  VirtualChip chip_{"ATtiny85"};
  std::string log_file_ = chip_.file("production.csv");
};

TEST_F(ProductionJobTest, TheRecordCarriesTheClaimedNumberAndTheFirstErrorTheCoreReported) {
  chip_.Fault("--no-programmer");
  EmbeddedProductionStore store(log_file_);
  MessageLog log;
  {
    ProductionJob job(store, Words());
    EXPECT_EQ(job.ClaimSerialNumber(std::nullopt, 2), 0x100u);
    EXPECT_EQ(job.serial_number(), 0x100u);
    const bool erased = EraseChip(true);
    EXPECT_FALSE(erased);
    job.NoteDevice("ATtiny85", "1E930B");
    EXPECT_EQ(job.Finish(erased), std::nullopt);
  }
  EXPECT_THAT(log.texts(), Contains("Programmer not found!")) << "every message still reaches the sink";
  EXPECT_EQ(Counter(), "00000101");

  const std::vector<RecordRow> rows = ReadProductionLog(log_file_);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("program"), "FlashetCmd");
  EXPECT_EQ(rows[0].at("operations"), "erase");
  EXPECT_EQ(rows[0].at("device"), "ATtiny85");
  EXPECT_EQ(rows[0].at("signature"), "1E930B");
  EXPECT_EQ(rows[0].at("serial_number"), "0100") << "two bytes";
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(rows[0].at("message"), "Programmer not found!");
}

TEST_F(ProductionJobTest, ASuccessfulRunRecordsNoMessageAndTheNumberItGot) {
  EmbeddedProductionStore store(log_file_);
  {
    ProductionJob job(store, Words());
    EXPECT_EQ(job.ClaimSerialNumber(0x1234ABCDu, 4), 0x1234ABCDu);
    EXPECT_EQ(job.Finish(EraseChip(true)), std::nullopt);
    EXPECT_EQ(job.Finish(false), std::nullopt) << "only the first Finish counts";
  }
  const std::vector<RecordRow> rows = ReadProductionLog(log_file_);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("serial_number"), "1234ABCD");
  EXPECT_EQ(rows[0].at("result"), "ok");
  EXPECT_EQ(rows[0].at("message"), "");
  EXPECT_EQ(Counter(), "1234ABCE");
}

TEST_F(ProductionJobTest, ARefusedClaimLeavesTheChipAloneAndTheRecordSaysWhy) {
  EmbeddedProductionStore store(log_file_);
  chip_.StartTrace();
  {
    ProductionJob job(store, Words());
    std::string refusal;
    try {
      job.ClaimSerialNumber(0xFFu, 4);
    } catch (const Error& error) {
      refusal = error.what();
    }
    EXPECT_EQ(refusal,
              "Serial number 000000FF is not above the numbers already issued; the next unused number is 00000100.");
    EXPECT_EQ(job.serial_number(), std::nullopt);
    EXPECT_EQ(job.Finish(false, refusal), std::nullopt);
  }
  EXPECT_TRUE(chip_.Requests().empty());
  EXPECT_EQ(Counter(), "00000100");
  const std::vector<RecordRow> rows = ReadProductionLog(log_file_);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].at("serial_number"), "");
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(rows[0].at("message"),
            "Serial number 000000FF is not above the numbers already issued; the next unused number is 00000100.");
}

TEST_F(ProductionJobTest, ARunClaimsOneNumber) {
  EmbeddedProductionStore store;
  ProductionJob job(store, Words());
  job.ClaimSerialNumber(std::nullopt, 4);
  EXPECT_THROW(job.ClaimSerialNumber(std::nullopt, 4), Error);
  EXPECT_EQ(Counter(), "00000101");
}

TEST_F(ProductionJobTest, ARecordThatCannotBeKeptIsTheFinishsProblem) {
  EmbeddedProductionStore store("/dev/full");
  ProductionJob job(store, Words());
  EXPECT_EQ(job.Finish(true),
            "Production record could not be written to '/dev/full': No space left on device.");
}

}  // namespace
}  // namespace flashet::test

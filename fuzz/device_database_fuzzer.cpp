// A devices.xml of any content: loading and every accessor over every device either answer or
// throw flashet::Error. Any other exception, a crash or a sanitizer report is a finding.
#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/message.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/error.h"

namespace {

template <typename Accessor>
void Ask(Accessor&& accessor) {
  try {
    accessor();
  } catch (const flashet::Error&) {
  }
}

void AskAboutFields(int fuse_byte, int fields) {
  for (int field = 0; field < fields && field < 16; ++field) {
    Ask([&] { (void)flashet::GetFuseFieldName(fuse_byte, field); });
    Ask([&] { (void)flashet::GetFuseFieldControlType(fuse_byte, field); });
    Ask([&] { (void)flashet::IsFuseFieldEnabled(fuse_byte, field); });
    Ask([&] { (void)flashet::GetFuseFieldMask(fuse_byte, field); });
    Ask([&] { (void)flashet::GetFuseFieldDefaultIndex(fuse_byte, field); });
    Ask([&] { (void)flashet::IsFuseFieldDefaultZero(fuse_byte, field); });
    int values = 0;
    Ask([&] { values = flashet::GetFuseFieldValueCount(fuse_byte, field); });
    for (int entry = 0; entry < values && entry < 16; ++entry) {
      Ask([&] { (void)flashet::GetFuseFieldValue(fuse_byte, field, entry); });
      Ask([&] { (void)flashet::GetFuseFieldValueText(fuse_byte, field, entry); });
    }
  }
}

void AskAboutLockFields() {
  int fields = 0;
  Ask([&] { fields = flashet::GetLockFieldCount(); });
  for (int field = 0; field < fields && field < 16; ++field) {
    Ask([&] { (void)flashet::GetLockFieldName(field); });
    Ask([&] { (void)flashet::GetLockFieldControlType(field); });
    Ask([&] { (void)flashet::GetLockFieldMask(field); });
    Ask([&] { (void)flashet::GetLockFieldDefaultIndex(field); });
    Ask([&] { (void)flashet::IsLockFieldDefaultZero(field); });
    int values = 0;
    Ask([&] { values = flashet::GetLockFieldValueCount(field); });
    for (int entry = 0; entry < values && entry < 16; ++entry) {
      Ask([&] { (void)flashet::GetLockFieldValue(field, entry); });
      Ask([&] { (void)flashet::GetLockFieldValueText(field, entry); });
    }
  }
}

void AskAboutCurrentDevice() {
  Ask([] { (void)flashet::GetDeviceName(); });
  Ask([] { (void)flashet::IsFlashPaged(); });
  Ask([] { (void)flashet::GetFlashPageSize(); });
  Ask([] { (void)flashet::GetFlashMemorySize(); });
  Ask([] { (void)flashet::GetEEPROMMemorySize(); });
  Ask([] { (void)flashet::HasPollReady(); });
  flashet::FusePatterns patterns;
  Ask([&] { flashet::GetFuseReadPatterns(patterns); });
  Ask([&] { flashet::GetFuseWritePatterns(patterns, flashet::FusePatternErrorForm::kWindow); });
  Ask([&] { flashet::GetFuseWritePatterns(patterns, flashet::FusePatternErrorForm::kLibrary); });
  int bytes = 0;
  Ask([&] { bytes = flashet::GetFuseByteCount(); });
  for (int fuse_byte = 1; fuse_byte <= 4; ++fuse_byte) {
    int fields = 0;
    Ask([&] { fields = flashet::GetFuseFieldCount(fuse_byte); });
    AskAboutFields(fuse_byte, fields);
  }
  (void)bytes;
  AskAboutLockFields();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  flashet::fuzz::InputFile input(data, size);
  // The process keeps one database for its life; each input stands for a fresh process.
  flashet::ProcessDeviceDatabase() = flashet::DeviceDatabase();
  if (!flashet::LoadDeviceFile(input.path())) return 0;
  int devices = 0;
  for (bool more = flashet::SelectFirstDevice(); more && devices < 64;
       more = flashet::SelectNextDevice(), ++devices) {
    AskAboutCurrentDevice();
  }
  Ask([] { (void)flashet::FindDeviceByName("ATmega328P"); });
  Ask([] { (void)flashet::FindDeviceBySignature(0x1E, 0x95, 0x0F); });
  return 0;
}

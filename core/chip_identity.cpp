#include "core/chip_identity.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "core/chip_report.h"
#include "core/device_database.h"
#include "core/message.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

std::string SignatureText(const Signature& signature) {
  return HexByte(signature[0]) + " " + HexByte(signature[1]) + " " + HexByte(signature[2]);
}

std::string RefusalText(const std::string& selected, const std::string& chip,
                        const Signature& signature) {
  if (chip.empty()) {
    return "Chip with signature " + SignatureText(signature) + " is not the selected device " +
           selected + "!";
  }
  return "Chip " + chip + " (signature " + SignatureText(signature) +
         ") is not the selected device " + selected + "!";
}

// Makes the device selected when it was made current again on every way out: a search moves
// the cursor, and another device's broken description can end the search with an error.
class SelectionKept {
 public:
  explicit SelectionKept(std::string selected) : selected_(std::move(selected)) {}
  ~SelectionKept() { FindDeviceByName(selected_); }
  SelectionKept(const SelectionKept&) = delete;
  SelectionKept& operator=(const SelectionKept&) = delete;

 private:
  std::string selected_;
};

// The first device of the database with `signature`, or "" when none has it. Its lines are not
// the user's business here.
std::string DeviceNamed(const Signature& signature, const std::string& selected) {
  const ScopedMessageSink quiet({});
  const SelectionKept kept(selected);
  if (FindDeviceBySignature(signature[0], signature[1], signature[2])) return GetDeviceName();
  return "";
}

}  // namespace

WrongChipError::WrongChipError(std::string selected_device, std::string chip_device,
                               Signature chip_signature)
    : Error(RefusalText(selected_device, chip_device, chip_signature)),
      selected_device_(std::move(selected_device)),
      chip_device_(std::move(chip_device)),
      chip_signature_(chip_signature) {}

Signature SelectedDeviceSignature() {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  const XmlElement signature = RequiredChild(device, device, "SIGNATURE");
  static constexpr std::string_view kByteNames[3] = {"BYTE1", "BYTE2", "BYTE3"};
  Signature bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    const XmlElement byte = RequiredChild(device, signature, kByteNames[i], "SIGNATURE");
    bytes[i] = static_cast<uint8_t>(ElementInteger(byte));
  }
  return bytes;
}

std::optional<WrongChipError> WrongChipRefusal(const Signature& signature) {
  if (signature == SelectedDeviceSignature()) return std::nullopt;
  const std::string selected = GetDeviceName();
  return WrongChipError(selected, DeviceNamed(signature, selected), signature);
}

bool ReadSignatureOnLink(Signature& signature) {
  bool answered = true;
  {
    // Three reads on every job would bury the job's own lines; a failure is said below.
    const ScopedMessageSink quiet({});
    const ReplyWatch watch;
    for (uint8_t index = 0; answered && index < signature.size(); ++index) {
      signature[index] = ReadSignatureByte(index);
      answered = !watch.Missed();
    }
  }
  if (!answered) Message("Reading signature failed: the programmer did not answer!", kMessageError);
  return answered;
}

bool CheckChipIsSelectedDevice(bool own_link) {
  if (!own_link) return true;
  Signature signature{};
  if (!ReadSignatureOnLink(signature)) return false;
  if (std::optional<WrongChipError> refusal = WrongChipRefusal(signature)) throw *refusal;
  return true;
}

}  // namespace flashet

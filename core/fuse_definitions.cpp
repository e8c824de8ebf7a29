#include "core/fuse_definitions.h"

#include <optional>
#include <string_view>

#include "core/device_database.h"
#include "core/integer_text.h"
#include "core/xml_tree.h"
#include "platform/error.h"

namespace flashet {
namespace {

constexpr int kMaxFuseBytes = 3;
constexpr std::size_t kPatternBits = 32;

// Element names from the device element down to `element`, for error texts.
std::string PathBelowDevice(XmlElement device, XmlElement element) {
  std::string path;
  for (XmlElement step = element; step && step != device; step = step.Parent()) {
    path.insert(0, std::string(step.Name()) + (path.empty() ? "" : "/"));
  }
  return path;
}

[[noreturn]] void ThrowInvalid(XmlElement device, const std::string& what) {
  throw Error("Device description of " + DescribeDevice(device) + " " + what);
}

std::string RequiredAttribute(XmlElement device, XmlElement element, std::string_view name) {
  if (std::optional<std::string> value = element.Attribute(name)) return *std::move(value);
  ThrowInvalid(device, "has no " + std::string(name) + " attribute in " +
                           PathBelowDevice(device, element) + ".");
}

// Child number `index` (from 0) of `parent`; nothing when there are fewer children.
XmlElement NthChild(XmlElement parent, int index) {
  if (index < 0) return XmlElement();
  XmlElement child = parent.FirstChild();
  for (int i = 0; child && i < index; ++i) child = child.NextSibling();
  return child;
}

// One fuse or lock field of the current device: the byte element that owns it (a child of
// FUSEBITS, or LOCKBITS itself) and the field element.
struct FieldRef {
  XmlElement device;
  XmlElement byte;
  XmlElement field;

  XmlElement Child(std::string_view name) const {
    return RequiredChild(device, field, name, PathBelowDevice(device, field));
  }
  int32_t Default() const { return ParseIntegerText(RequiredAttribute(device, byte, "DEFAULT")); }
  int32_t Mask() const { return ParseIntegerText(Child("MASK").Text()); }
  // DEFAULT is read before MASK, so a broken DEFAULT is the error reported first.
  int DefaultBits() const {
    const int32_t byte_default = Default();
    return byte_default & Mask() & 0xFF;
  }
};

XmlElement FuseByteElement(XmlElement device, int fuse_byte) {
  const XmlElement byte = NthChild(device.Child("FUSEBITS"), fuse_byte - 1);
  if (!byte) ThrowInvalid(device, "has no fuse byte " + std::to_string(fuse_byte) + ".");
  return byte;
}

FieldRef FieldOf(XmlElement device, XmlElement byte, int field) {
  const XmlElement element = NthChild(byte, field);
  if (!element) {
    ThrowInvalid(device, "has no field " + std::to_string(field) + " in " +
                             PathBelowDevice(device, byte) + ".");
  }
  return FieldRef{device, byte, element};
}

FieldRef FuseField(int fuse_byte, int field) {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  return FieldOf(device, FuseByteElement(device, fuse_byte), field);
}

XmlElement LockBits(XmlElement device) { return RequiredChild(device, device, "LOCKBITS"); }

FieldRef LockField(int field) {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  return FieldOf(device, LockBits(device), field);
}

int ControlType(const FieldRef& ref) {
  const std::string type = ref.Child("CONTROL_TYPE").Text();
  if (type == "COMBO") return kFuseCombo;
  if (type == "CHECK") return kFuseCheck;
  throw Error("Internal error!");
}

int ValueCount(const FieldRef& ref) { return ref.field.Child("VALUES").ChildCount(); }

XmlElement ValueEntry(const FieldRef& ref, int entry) {
  const XmlElement values = ref.field.Child("VALUES");
  const XmlElement element = NthChild(values, entry);
  if (!element) {
    ThrowInvalid(ref.device, "has no value entry " + std::to_string(entry) + " in " +
                                 PathBelowDevice(ref.device, ref.field) + "/VALUES.");
  }
  return element;
}

int32_t EntryValue(const FieldRef& ref, XmlElement entry) {
  return ParseIntegerText(RequiredAttribute(ref.device, entry, "V"));
}

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

int DefaultIndex(const FieldRef& ref) {
  const int target = ref.DefaultBits();
  int index = 0;
  for (XmlElement entry = ref.field.Child("VALUES").FirstChild(); entry;
       entry = entry.NextSibling(), ++index) {
    if (EntryValue(ref, entry) == target) return index;
  }
  throw Error("Default value of fuse byte has not corresponding value of some bit.");
}

// The normalised `attribute` pattern of every fuse byte; throws with the underlying reason.
FusePatterns CollectPatterns(XmlElement device, std::string_view attribute, FusePatterns patterns) {
  int index = 0;
  for (XmlElement byte = device.Child("FUSEBITS").FirstChild(); byte;
       byte = byte.NextSibling(), ++index) {
    if (index == kMaxFuseBytes) ThrowInvalid(device, "has more than three fuse bytes.");
    std::string pattern = NormalizeInstructionPattern(RequiredAttribute(device, byte, attribute));
    // Fewer bits than one instruction would leave part of it undefined.
    if (pattern.size() < kPatternBits) {
      ThrowInvalid(device, "has a " + std::string(attribute) + " pattern of " +
                               std::to_string(pattern.size()) + " bits in " +
                               PathBelowDevice(device, byte) + "; 32 are needed.");
    }
    patterns[static_cast<std::size_t>(index)] = std::move(pattern);
  }
  return patterns;
}

}  // namespace

int GetFuseByteCount() {
  return ProcessDeviceDatabase().CurrentDevice().Child("FUSEBITS").ChildCount();
}

int GetFuseFieldCount(int fuse_byte) {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  if (fuse_byte < 1) ThrowInvalid(device, "has no fuse byte " + std::to_string(fuse_byte) + ".");
  return NthChild(device.Child("FUSEBITS"), fuse_byte - 1).ChildCount();
}

std::string GetFuseFieldName(int fuse_byte, int field) {
  return FuseField(fuse_byte, field).Child("NAME").Text();
}

int GetFuseFieldControlType(int fuse_byte, int field) {
  return ControlType(FuseField(fuse_byte, field));
}

bool IsFuseFieldEnabled(int fuse_byte, int field) {
  return !FuseField(fuse_byte, field).field.Child("DISABLED");
}

uint8_t GetFuseFieldMask(int fuse_byte, int field) {
  return LowByte(FuseField(fuse_byte, field).Mask());
}

int GetFuseFieldValueCount(int fuse_byte, int field) {
  return ValueCount(FuseField(fuse_byte, field));
}

uint8_t GetFuseFieldValue(int fuse_byte, int field, int entry) {
  const FieldRef ref = FuseField(fuse_byte, field);
  return LowByte(EntryValue(ref, ValueEntry(ref, entry)));
}

std::string GetFuseFieldValueText(int fuse_byte, int field, int entry) {
  const FieldRef ref = FuseField(fuse_byte, field);
  return RequiredAttribute(ref.device, ValueEntry(ref, entry), "TEXT");
}

int GetFuseFieldDefaultIndex(int fuse_byte, int field) {
  return DefaultIndex(FuseField(fuse_byte, field));
}

bool IsFuseFieldDefaultZero(int fuse_byte, int field) {
  return FuseField(fuse_byte, field).DefaultBits() == 0;
}

int GetLockFieldCount() {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  return LockBits(device).ChildCount();
}

std::string GetLockFieldName(int field) { return LockField(field).Child("NAME").Text(); }

int GetLockFieldControlType(int field) { return ControlType(LockField(field)); }

uint8_t GetLockFieldMask(int field) { return LowByte(LockField(field).Mask()); }

int GetLockFieldValueCount(int field) { return ValueCount(LockField(field)); }

uint8_t GetLockFieldValue(int field, int entry) {
  const FieldRef ref = LockField(field);
  return LowByte(EntryValue(ref, ValueEntry(ref, entry)));
}

std::string GetLockFieldValueText(int field, int entry) {
  const FieldRef ref = LockField(field);
  return RequiredAttribute(ref.device, ValueEntry(ref, entry), "TEXT");
}

int GetLockFieldDefaultIndex(int field) { return DefaultIndex(LockField(field)); }

bool IsLockFieldDefaultZero(int field) { return LockField(field).DefaultBits() == 0; }

std::string NormalizeInstructionPattern(const std::string& pattern) {
  std::string normalized;
  normalized.reserve(pattern.size());
  for (const char c : pattern) {
    switch (c) {
      case '0':
      case '1':
      case 'i':
      case 'I':
        normalized += c;
        break;
      case 'x':
      case 'X':
      case 'o':
      case 'O':
        normalized += '0';
        break;
      default:
        break;
    }
  }
  return normalized;
}

void GetFuseReadPatterns(FusePatterns& patterns) {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  try {
    patterns = CollectPatterns(device, "READ", patterns);
  } catch (const Error&) {
    throw Error("Read fuse instruction definition for " + DescribeDevice(device) + " invalid!");
  }
}

void GetFuseWritePatterns(FusePatterns& patterns, FusePatternErrorForm form) {
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  try {
    patterns = CollectPatterns(device, "WRITE", patterns);
  } catch (const Error& error) {
    std::string text = "Write fuse instruction definition for " + DescribeDevice(device) + " invalid!";
    if (form == FusePatternErrorForm::kWindow) text += std::string(" ") + error.what();
    throw Error(text);
  }
}

}  // namespace flashet

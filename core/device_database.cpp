/*
 * Holds the device file and a cursor on one device, and answers questions about the device under
 * that cursor. Loading picks one of two sources, the index beside the file or, when that cannot be
 * opened, the whole tree, and each search has a branch for either. Index searches compare entries
 * and then make the hit current through SelectIndexed; tree searches move current_ from sibling to
 * sibling. The accessors go through CurrentDevice, so a load and a successful selection must come
 * first. The free functions at the end forward to the one process-wide instance.
 */
#include "core/device_database.h"

#include "core/indexed_device_file.h"
#include "core/integer_text.h"
#include "core/message.h"
#include "platform/error.h"
#include "platform/hex_text.h"
#include "platform/libpath.h"

namespace flashet {
namespace {

// Changes only the bytes a to z, whatever the locale, so "attiny13a" becomes "ATTINY13A" and bytes
// outside ASCII stay as they are.
std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// --- DeviceDatabase ------------------------------------------------------------------------

DeviceDatabase::DeviceDatabase() = default;
// Defined here, where IndexedDeviceFile is a complete type; the header only declares it, and the
// unique_ptr cannot delete an incomplete type.
DeviceDatabase::~DeviceDatabase() = default;

bool DeviceDatabase::LoadDeviceFile(const std::string& path) {
  // Spares later calls the lock once the file is loaded.
  if (IsLoaded()) return true;
  const std::lock_guard<std::mutex> one_load(load_mutex_);
  // Another thread may have loaded it while this one waited: its result is the one result.
  if (IsLoaded()) return true;
  // A fresh process would spend most of its start building a tree of the whole file.
  indexed_ = IndexedDeviceFile::TryOpen(path);
  if (!indexed_) {
    std::optional<XmlDocument> document = XmlDocument::TryLoadFile(path);
    // Leaves loaded_ unset, so a later call can try again, with another path if need be.
    if (!document) return false;
    document_ = std::move(document);
  }
  // Set after indexed_ or document_ is in place: the release pairs with the acquire in IsLoaded,
  // so a thread that sees true also sees the loaded data. It must also precede SelectFirstDevice,
  // which selects nothing while the flag is unset.
  loaded_.store(true, std::memory_order_release);
  SelectFirstDevice();
  return true;
}

// Needs indexed_ to be set. A search that found nothing passes DeviceCount(), which clears the
// cursor just as running off the end of the tree does.
bool DeviceDatabase::SelectIndexed(std::size_t position) {
  current_position_ = position;
  current_ = position < indexed_->DeviceCount() ? indexed_->Device(position) : XmlElement();
  return HasCurrentDevice();
}

bool DeviceDatabase::SelectFirstDevice() {
  if (!IsLoaded()) {
    current_ = XmlElement();
    return false;
  }
  if (indexed_) return SelectIndexed(0);
  current_ = document_ ? document_->Root().FirstChild() : XmlElement();
  return HasCurrentDevice();
}

bool DeviceDatabase::SelectNextDevice() {
  // A current device means the database was loaded before it was chosen.
  if (!current_) return false;
  if (indexed_) return SelectIndexed(current_position_ + 1);
  current_ = current_.NextSibling();
  return HasCurrentDevice();
}

// Appends to the list without emptying it first, and moves the cursor: whichever device was
// current before, the first one is afterwards. With nothing loaded no entry is added.
void DeviceDatabase::FillDeviceList(DeviceListControl& list) {
  if (IsLoaded() && indexed_) {
    // The index holds each NAME, which is also the first NAME depth-first.
    for (std::size_t position = 0; position < indexed_->DeviceCount(); ++position) {
      list.AppendEntry(indexed_->Entry(position).name);
    }
  } else {
    // NAME is searched depth-first, which is why it must precede FUSEBITS and LOCKBITS.
    for (bool found = SelectFirstDevice(); found; found = SelectNextDevice()) {
      list.AppendEntry(current_.FindBelow("NAME").Text());
    }
  }
  // The tree walk above ends with no device current; this brings the cursor back in step with the
  // first entry selected in the list.
  SelectFirstDevice();
  if (list.EntryCount() > 0) list.SelectFirstEntry();
  list.Repaint();
}

// A miss leaves no device current on either path, so the earlier selection is lost.
bool DeviceDatabase::FindDeviceByName(const std::string& name) {
  const std::string wanted = UpperAscii(name);
  if (IsLoaded() && indexed_) {
    std::size_t position = 0;
    while (position < indexed_->DeviceCount() &&
           UpperAscii(indexed_->Entry(position).name) != wanted) {
      ++position;
    }
    return SelectIndexed(position);
  }
  for (bool found = SelectFirstDevice(); found; found = SelectNextDevice()) {
    if (UpperAscii(current_.Child("NAME").Text()) == wanted) return true;
  }
  return false;
}

// Stops at the first byte that differs, so the later bytes of that device are neither required nor
// converted.
bool DeviceDatabase::SignatureMatches(XmlElement device, const uint8_t (&bytes)[3]) const {
  const XmlElement signature = RequiredChild(device, device, "SIGNATURE");
  static constexpr std::string_view kByteNames[3] = {"BYTE1", "BYTE2", "BYTE3"};
  for (int i = 0; i < 3; ++i) {
    const XmlElement byte = RequiredChild(device, signature, kByteNames[i], "SIGNATURE");
    // Compared as full integers: a text that gives 286 does not match byte 0x1E (30), although its
    // low eight bits are the same.
    if (ElementInteger(byte) != bytes[i]) return false;
  }
  return true;
}

bool DeviceDatabase::MoveToSignature(const uint8_t (&bytes)[3]) {
  if (IsLoaded() && indexed_) {
    // Every signature of an indexed file converted when the index was made.
    std::size_t position = 0;
    for (; position < indexed_->DeviceCount(); ++position) {
      const int32_t(&signature)[3] = indexed_->Entry(position).signature;
      if (signature[0] == bytes[0] && signature[1] == bytes[1] && signature[2] == bytes[2]) break;
    }
    return SelectIndexed(position);
  }
  for (bool found = SelectFirstDevice(); found; found = SelectNextDevice()) {
    if (SignatureMatches(current_, bytes)) return true;
  }
  return false;
}

// When several devices share the signature, the first in file order becomes current.
bool DeviceDatabase::FindDeviceBySignature(uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t bytes[3] = {b1, b2, b3};
  try {
    if (MoveToSignature(bytes)) {
      Message("Device with signature 0x" + HexByte(b1) + " 0x" + HexByte(b2) + " 0x" +
                  HexByte(b3) + " recognized as " + DeviceName() + ".",
              kMessageSuccess);
      return true;
    }
  } catch (const Error&) {
    // A tree search can throw while the cursor stands on the device with the broken description,
    // and DeviceName can throw after a match. Clearing the cursor keeps such a device from being
    // used as the one found.
    current_ = XmlElement();
    throw;
  }
  Message("Device with signature " + HexByte(b1) + " " + HexByte(b2) + " " + HexByte(b3) +
              " not known.",
          kMessageError);
  return false;
}

XmlElement DeviceDatabase::CurrentDevice() const {
  if (!current_) throw Error("No device selected.");
  return current_;
}

std::string DeviceDatabase::DeviceName() const {
  const XmlElement device = CurrentDevice();
  return RequiredChild(device, device, "NAME").Text();
}

bool DeviceDatabase::IsFlashPaged() const {
  const XmlElement device = CurrentDevice();
  // Only the exact text "1" means paged; any other text counts as not paged, while a missing
  // element throws.
  return RequiredChild(device, device, "FLASH_PAGED").Text() == "1";
}

int32_t DeviceDatabase::FlashPageSize() const {
  const XmlElement device = CurrentDevice();
  return ElementInteger(RequiredChild(device, device, "FLASH_PAGE_SIZE"));
}

uint32_t DeviceDatabase::FlashMemorySize() const {
  const XmlElement device = CurrentDevice();
  const int32_t size = ElementInteger(RequiredChild(device, device, "FLASH_MEMORY_SIZE"));
  // Checked before the cast, which would turn -1 into 4294967295.
  if (size < 0) {
    throw Error("Device description of " + DescribeDevice(device) +
                " has a negative FLASH_MEMORY_SIZE.");
  }
  return static_cast<uint32_t>(size);
}

int32_t DeviceDatabase::EEPROMMemorySize() const {
  const XmlElement device = CurrentDevice();
  return ElementInteger(RequiredChild(device, device, "EEPROM_MEMORY_SIZE"));
}

bool DeviceDatabase::HasPollReady() const {
  return static_cast<bool>(CurrentDevice().Child("POLL_RDY"));
}

// The static is built on the first call, and the language lets only one thread build it while
// others wait.
DeviceDatabase& ProcessDeviceDatabase() {
  // Loaded once and kept for the life of the process.
  static DeviceDatabase database;
  return database;
}

// --- Reading a device element --------------------------------------------------------------

std::string DescribeDevice(XmlElement device) {
  const std::string name = device.Child("NAME").Text();
  if (!name.empty()) return name;
  // Counts from 1 among the siblings, so a nameless third device is called "device 3".
  int position = 1;
  for (XmlElement before = device.Parent().FirstChild(); before && before != device;
       before = before.NextSibling()) {
    ++position;
  }
  return "device " + std::to_string(position);
}

// The search runs in `parent`; `device` serves only to name the culprit. With `where` "SIGNATURE"
// and name "BYTE2" the error speaks of "SIGNATURE/BYTE2".
XmlElement RequiredChild(XmlElement device, XmlElement parent, std::string_view name,
                         std::string_view where) {
  if (const XmlElement child = parent.Child(name)) return child;
  std::string path(where);
  if (!path.empty()) path += '/';
  path += name;
  throw Error("Device description of " + DescribeDevice(device) + " has no " + path +
              " element.");
}

int32_t ElementInteger(XmlElement element) { return ParseIntegerText(element.Text()); }

// --- The process-wide database -------------------------------------------------------------

bool OpenMCLibrary() { return LoadDeviceFile(ResolveLibPath() + "AVR/devices.xml"); }

// These forwarders share one cursor: a search through any of them changes what the accessors below
// answer for every caller in the process.
bool LoadDeviceFile(const std::string& path) {
  return ProcessDeviceDatabase().LoadDeviceFile(path);
}
bool SelectFirstDevice() { return ProcessDeviceDatabase().SelectFirstDevice(); }
bool SelectNextDevice() { return ProcessDeviceDatabase().SelectNextDevice(); }
void FillDeviceList(DeviceListControl& list) { ProcessDeviceDatabase().FillDeviceList(list); }
bool FindDeviceByName(const std::string& name) {
  return ProcessDeviceDatabase().FindDeviceByName(name);
}
bool FindDeviceBySignature(uint8_t b1, uint8_t b2, uint8_t b3) {
  return ProcessDeviceDatabase().FindDeviceBySignature(b1, b2, b3);
}
std::string GetDeviceName() { return ProcessDeviceDatabase().DeviceName(); }
bool IsFlashPaged() { return ProcessDeviceDatabase().IsFlashPaged(); }
int32_t GetFlashPageSize() { return ProcessDeviceDatabase().FlashPageSize(); }
uint32_t GetFlashMemorySize() { return ProcessDeviceDatabase().FlashMemorySize(); }
int32_t GetEEPROMMemorySize() { return ProcessDeviceDatabase().EEPROMMemorySize(); }
bool HasPollReady() { return ProcessDeviceDatabase().HasPollReady(); }

}  // namespace flashet

/*
 * Saves project settings as a small XML file and loads them back. Saving checks the texts, builds
 * the whole contents in memory and then hands them to one atomic write. Loading parses the file,
 * reads the required items first and turns to the optional ones only if all of those were found.
 * The required readers report failure through their return value, while the optional ones fall
 * back to a value and carry on.
 */
#include "core/project_file.h"

#include <optional>
#include <string_view>

#include "core/integer_text.h"
#include "core/xml_tree.h"
#include "platform/atomic_file.h"
#include "platform/error.h"

namespace flashet {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Texts are written unescaped, so a '<' (or a NUL) would leave a file that cannot be read
// back; refuse it before the old file is replaced.
void RequireStorable(std::string_view what, const std::string& text) {
  // Only the free texts need this check: the other values are written as decimal numbers or fixed
  // digits, which can hold neither character.
  if (text.find('<') != std::string::npos) {
    throw Error("The " + std::string(what) + " contains \"<\", which a project file cannot hold.");
  }
  if (text.find('\0') != std::string::npos) {
    throw Error("The " + std::string(what) +
                " contains a NUL character, which a project file cannot hold.");
  }
}

std::string Line(std::string_view indent, std::string_view tag, const std::string& value) {
  return std::string(indent) + "<" + std::string(tag) + ">" + value + "</" + std::string(tag) +
         ">";
}

// A missing element and a text that is no integer both give nothing here, so callers that must
// tell them apart look up the child themselves.
std::optional<int32_t> ChildInteger(XmlElement parent, std::string_view name) {
  const XmlElement child = parent.Child(name);
  if (!child) return std::nullopt;
  return TryParseIntegerText(child.Text());
}

// A required number: false when missing or not integer text.
bool ReadByte(XmlElement parent, std::string_view name, uint8_t& out) {
  const std::optional<int32_t> value = ChildInteger(parent, name);
  if (!value) return false;
  // Only the low eight bits are kept: 255 gives 0xFF, and 256 would give 0.
  out = static_cast<uint8_t>(*value & 0xFF);
  return true;
}

bool ReadText(XmlElement parent, std::string_view name, std::string& out) {
  const XmlElement child = parent.Child(name);
  // When the element is missing, `out` is left untouched.
  if (!child) return false;
  out = child.Text();
  return true;
}

// An optional number: kept when missing, `fallback` when not integer text (noted in `unconverted`).
void ReadOptionalInteger(XmlElement parent, std::string_view name, int32_t fallback, int32_t& out,
                         std::vector<std::pair<std::string, std::string>>& unconverted) {
  // There are three outcomes. A missing element leaves `out` as the caller set it, an integer
  // replaces it, and other text stores the fallback and is noted: "xyz" in sn gives 0 and the pair
  // ("sn", "xyz").
  if (const XmlElement child = parent.Child(name)) {
    const std::optional<int32_t> value = TryParseIntegerText(child.Text());
    if (!value) unconverted.emplace_back(std::string(name), child.Text());
    out = value.value_or(fallback);
  }
}

// `word` must be given in lower case, because only `text` is folded. The folding covers A to Z
// alone and does not depend on the locale.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != word[i]) return false;
  }
  return true;
}

// A number (non-zero is true) or the words true and false; anything else is false.
bool TruthValue(const std::string& text) {
  // The number is tried first: "2" is true and "0" is false. Without a number, "TRUE" is true and
  // "yes" is false.
  if (const std::optional<int32_t> value = TryParseIntegerText(text)) return *value != 0;
  return EqualsIgnoringCase(text, "true");
}

// Stops at the first item that fails, and the file names come last: a project lacking only
// eepromfn returns false after the device name, fuses, lock bits and flash file name have already
// been replaced.
bool ReadRequired(XmlElement root, ProjectSettings& settings) {
  if (!ReadText(root, "devicename", settings.device_name)) return false;
  const XmlElement fuses = root.Child("fusebits");
  if (!ReadByte(fuses, "b0", settings.fuse_low)) return false;
  if (!ReadByte(fuses, "b1", settings.fuse_high)) return false;
  if (!ReadByte(fuses, "b2", settings.fuse_extended)) return false;
  if (!ReadByte(root, "lockbits", settings.lock)) return false;
  if (!ReadText(root, "flashfn", settings.flash_file)) return false;
  return ReadText(root, "eepromfn", settings.eeprom_file);
}

// Missing numbers keep the caller's values, but the two flags are assigned in every case: without
// snenable or snstore they become false, whatever they held before.
void ReadOptional(XmlElement root, ProjectSettings& settings) {
  ReadOptionalInteger(root, "sn", 0, settings.serial_number, settings.unconverted_numbers);
  ReadOptionalInteger(root, "snaddr", 0, settings.serial_number_address, settings.unconverted_numbers);
  ReadOptionalInteger(root, "snlength", 0, settings.serial_number_length, settings.unconverted_numbers);
  const XmlElement enable = root.Child("snenable");
  settings.serial_number_enabled = enable && TruthValue(enable.Text());
  // The fallback here is 1, not 0 as for the other numbers; it applies to unreadable text only, so
  // a file without ispfreq keeps the caller's clock.
  ReadOptionalInteger(root, "ispfreq", 1, settings.isp_clock, settings.unconverted_numbers);
  const XmlElement store = root.Child("snstore");
  if (!store) {
    settings.serial_number_in_flash = false;
  } else {
    const std::optional<int32_t> value = TryParseIntegerText(store.Text());
    // The value 1, or text that is no integer, selects flash. Other numbers, such as the 2 that
    // SaveProjectFile writes when the flag is off, do not.
    settings.serial_number_in_flash = !value || *value == 1;
  }
}

}  // namespace

// The three checks come before anything is written, so a refused text leaves the existing file as
// it was.
void SaveProjectFile(const std::string& file_name, const ProjectSettings& settings) {
  RequireStorable("device name", settings.device_name);
  RequireStorable("flash file name", settings.flash_file);
  RequireStorable("EEPROM file name", settings.eeprom_file);
  const std::string lines[] = {
      R"(<?xml version="1.0" encoding="UTF-8"?>)",
      "<avrset>",
      Line("  ", "devicename", settings.device_name),
      Line("  ", "flashfn", settings.flash_file),
      Line("  ", "eepromfn", settings.eeprom_file),
      "  <fusebits>",
      Line("    ", "b0", std::to_string(settings.fuse_low)),
      Line("    ", "b1", std::to_string(settings.fuse_high)),
      Line("    ", "b2", std::to_string(settings.fuse_extended)),
      "  </fusebits>",
      Line("  ", "lockbits", std::to_string(settings.lock)),
      Line("  ", "ispfreq", std::to_string(settings.isp_clock)),
      Line("  ", "sn", std::to_string(settings.serial_number)),
      Line("  ", "snaddr", std::to_string(settings.serial_number_address)),
      Line("  ", "snlength", std::to_string(settings.serial_number_length)),
      Line("  ", "snenable", settings.serial_number_enabled ? "1" : "0"),
      Line("  ", "snstore", settings.serial_number_in_flash ? "1" : "2"),
      "</avrset>",
  };
  std::string contents;
  for (const std::string& line : lines) {
    // The separator goes in front of each line but the first, which is why the file ends right
    // after the closing tag.
    if (!contents.empty()) contents += kLineEnd;
    contents += line;
  }
  // A crash or a full disk mid-write must not cost the user the project saved before.
  WriteFileAtomically(file_name, contents);
}

bool LoadProjectFile(const std::string& file_name, ProjectSettings& settings) {
  const std::optional<XmlDocument> document = XmlDocument::TryLoadFile(file_name);
  // Nothing has been assigned yet at this point, so a file that does not load leaves `settings`
  // unchanged.
  if (!document) return false;
  const XmlElement root = document->Root();
  if (!root || !ReadRequired(root, settings)) return false;
  ReadOptional(root, settings);
  return true;
}

}  // namespace flashet

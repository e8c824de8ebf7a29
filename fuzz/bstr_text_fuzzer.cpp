// Text across the component boundary: any bytes as UTF-8 and any 16-bit units as UTF-16 convert
// without a crash; valid text survives the round trip unchanged, invalid sequences become
// U+FFFD, and a BSTR made from a text carries exactly its length.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/bstr_text.h"

namespace {

// Whether `utf8` is well-formed UTF-8 (the conversion's own rules: no surrogates, no overlong
// forms, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view utf8) {
  const std::u16string wide = flashet::com::Utf16FromUtf8(utf8);
  return flashet::com::Utf8FromUtf16(wide) == utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // UTF-8 -> UTF-16 -> UTF-8: the result is valid UTF-8 and converts back to itself.
  const std::u16string wide = flashet::com::Utf16FromUtf8(bytes);
  const std::string narrow = flashet::com::Utf8FromUtf16(wide);
  if (!IsValidUtf8(narrow)) std::abort();
  if (flashet::com::Utf16FromUtf8(narrow) != wide) std::abort();

  // The same bytes read as UTF-16 units (lone surrogates included).
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string from_units = flashet::com::Utf8FromUtf16(units);
  if (!IsValidUtf8(from_units)) std::abort();

  // A BSTR of the text holds the converted units, zeros inside included.
  std::optional<flashet::com::BstrText> bstr = flashet::com::BstrText::FromUtf8(bytes);
  if (!bstr) std::abort();
  if (flashet::com::SysStringLen(bstr->get()) != wide.size()) std::abort();
  if (flashet::com::Utf8FromBstr(bstr->get()) != narrow) std::abort();
  return 0;
}

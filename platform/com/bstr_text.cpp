/*
 * Converts text between UTF-8 and UTF-16 through single code points, and carries it into and out
 * of counted BSTR strings. Malformed input does not fail: a replacement character stands in for it
 * and decoding goes on. Only building a BSTR can report failure, as an empty optional.
 */
#include "platform/com/bstr_text.h"

namespace flashet::com {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `position`, moving past it; malformed input gives U+FFFD and
// moves past one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) return lead;
  std::size_t extra = 0;
  char32_t code = 0;
  // Lowest code point that needs this sequence length; a smaller result is an overlong form, such
  // as C0 80 for zero.
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1Fu, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0Fu, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07u, smallest = 0x10000;
  } else {
    return kReplacement;
  }
  // Only the lead byte is consumed here, so a text ending in E2 82 gives two replacement
  // characters.
  if (position + extra > text.size()) return kReplacement;
  for (std::size_t i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3Fu);
  }
  position += extra;
  // The whole sequence is already consumed, so an overlong form, a surrogate or a value above
  // U+10FFFF gives one replacement character.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return kReplacement;
  }
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  auto byte = [&out](char32_t value) { out += static_cast<char>(static_cast<unsigned char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    const char32_t code = DecodeUtf8(utf8, position);
    if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits give D83D, the lower ten DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    // A high surrogate counts only with a low one right after it; an unpaired half of either kind
    // is replaced below.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::string Utf8FromBstr(BSTR text) {
  // The length comes from the byte count, so embedded zeros survive; null gives empty text.
  return Utf8FromUtf16(std::u16string_view(text == nullptr ? u"" : text, SysStringLen(text)));
}

std::optional<BstrText> BstrText::FromUtf8(std::string_view utf8) {
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  // Checked before the cast below, which would otherwise cut a longer length to 32 bits.
  if (utf16.size() > 0x7FFFFFFFu) return std::nullopt;
  BSTR text = SysAllocStringLen(utf16.data(), static_cast<std::uint32_t>(utf16.size()));
  if (text == nullptr) return std::nullopt;
  return BstrText(text);
}

}  // namespace flashet::com

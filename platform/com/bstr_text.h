#pragma once
// Texts across the component boundary: our UTF-8 strings become BSTRs (UTF-16) and back.
// Invalid sequences on either side become U+FFFD. BstrText owns one BSTR and frees it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/com_abi.h"

namespace flashet::com {

class BstrText {
 public:
  BstrText() = default;
  // Takes over `text` (made by SysAlloc*).
  explicit BstrText(BSTR text) : text_(text) {}
  ~BstrText() { SysFreeString(text_); }
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;
  BstrText(BstrText&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  BstrText& operator=(BstrText&& other) noexcept {
    if (this != &other) {
      SysFreeString(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }

  // A new BSTR holding `utf8`; nothing when memory for it cannot be had.
  static std::optional<BstrText> FromUtf8(std::string_view utf8);

  BSTR get() const { return text_; }
  // For an out parameter: frees the current text and hands out the slot.
  BSTR* Receive() {
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
  }
  // Hands the text to the caller, who then frees it.
  BSTR Detach() { return std::exchange(text_, nullptr); }

 private:
  BSTR text_ = nullptr;
};

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);
// The text of a BSTR (null is the empty text), as UTF-8.
std::string Utf8FromBstr(BSTR text);

}  // namespace flashet::com

// Draws the toolbar pictures as 16 x 16, 24-bit Windows bitmaps: 207 the programmer's mark (a
// chip on a blue ground with a cable to its programmer), 208 the same with a red upward
// arrow for "Write Flash". Usage: make_toolbar_bitmaps <out 207.bmp> <out 208.bmp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSide = 16;

struct Colour {
  std::uint8_t red, green, blue;
};

using Picture = std::array<std::array<Colour, kSide>, kSide>;  // [row from top][column]

constexpr Colour kBackground{0xC0, 0xC0, 0xC0};  // the toolbar's grey, shown as transparent
constexpr Colour kBlue{0x1E, 0x4F, 0xA8};
constexpr Colour kChip{0x20, 0x20, 0x20};
constexpr Colour kPin{0xE0, 0xE0, 0xE0};
constexpr Colour kDot{0xF0, 0xC0, 0x20};
constexpr Colour kRed{0xE0, 0x10, 0x10};

void Fill(Picture& picture, int left, int top, int right, int bottom, Colour colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
  }
}

Picture Mark() {
  Picture picture;
  Fill(picture, 0, 0, kSide - 1, kSide - 1, kBackground);
  Fill(picture, 1, 1, 14, 14, kBlue);
  Fill(picture, 4, 3, 11, 12, kChip);  // the chip's body
  for (int y = 4; y <= 11; y += 2) {
    Fill(picture, 2, y, 3, y, kPin);    // pins on the left
    Fill(picture, 12, y, 13, y, kPin);  // pins on the right
  }
  Fill(picture, 5, 4, 6, 5, kDot);  // pin-1 mark
  return picture;
}

Picture MarkWithArrow() {
  Picture picture = Mark();
  // An arrow pointing up over the chip's right half: shaft and head.
  Fill(picture, 10, 7, 11, 14, kRed);
  Fill(picture, 8, 7, 13, 7, kRed);
  Fill(picture, 9, 6, 12, 6, kRed);
  Fill(picture, 10, 5, 11, 5, kRed);
  return picture;
}

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up in blue-green-red order; a 16-pixel
// row is 48 bytes, already a multiple of 4.
std::string Encode(const Picture& picture) {
  constexpr std::uint32_t kHeaders = 14 + 40;
  constexpr std::uint32_t kPixels = kSide * kSide * 3;
  std::string out;
  out += "BM";
  Put32(out, kHeaders + kPixels);
  Put32(out, 0);
  Put32(out, kHeaders);
  Put32(out, 40);
  Put32(out, kSide);
  Put32(out, kSide);
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  Put32(out, 0);   // no compression
  Put32(out, kPixels);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = kSide - 1; y >= 0; --y) {
    for (const Colour& colour : picture[static_cast<std::size_t>(y)]) {
      out += static_cast<char>(colour.blue);
      out += static_cast<char>(colour.green);
      out += static_cast<char>(colour.red);
    }
  }
  return out;
}

bool Write(const char* path, const Picture& picture) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = Encode(picture);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: make_toolbar_bitmaps <207.bmp> <208.bmp>\n");
    return 2;
  }
  if (!Write(argv[1], Mark()) || !Write(argv[2], MarkWithArrow())) {
    std::fprintf(stderr, "make_toolbar_bitmaps: cannot write the pictures\n");
    return 1;
  }
  return 0;
}

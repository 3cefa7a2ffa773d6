/*
 * Turns Windows-1252 text into UTF-8 byte by byte, mapping each byte to a code point and then
 * encoding it.
 */
#include "base/cp1252.h"

#include <cstdint>

namespace tavro::platform {
namespace {

// Code points of 0x80 to 0x9F; 0 marks the codes the code page leaves unassigned.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void Append(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are enough, as no caller passes more than 0xFFFD: 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and miss the range
    // test.
    auto c = static_cast<uint8_t>(ch);
    if (c >= 0x80 && c < 0xA0) {
      char16_t cp = kHigh[c - 0x80];
      // An unassigned byte such as 0x81 becomes U+FFFD, the replacement character.
      Append(out, cp ? cp : 0xFFFD);
    } else {
      Append(out, c);
    }
  }
  return out;
}

}  // namespace tavro::platform

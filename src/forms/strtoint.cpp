/*
 * Reads the text in one pass, gathering the magnitude in 64 bits and applying the sign last;
 * whatever breaks the pattern throws the same error, made from the whole text.
 */
#include "forms/strtoint.h"

#include "base/errors.h"

namespace tavro::platform {

int32_t StrToInt(const std::string& text) {
  auto bad = [&] { return EConvertError::NotAnInteger(text); };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) throw bad();
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw bad();
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Tested after each digit, so the 64-bit product cannot wrap however long the text is.
    if (v > (hex ? 0xFFFFFFFFull : 2147483647ull)) throw bad();
  }
  // $FFFFFFFF turns into -1 here; 64 bits let -$80000000 be negated without overflow.
  int64_t r = hex ? int64_t{static_cast<int32_t>(static_cast<uint32_t>(v))} : static_cast<int64_t>(v);
  return static_cast<int32_t>(negative ? -r : r);
}

}  // namespace tavro::platform

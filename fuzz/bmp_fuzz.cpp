// libFuzzer target: any input either decodes or raises EInvalidGraphic; anything else
// (a crash, a sanitizer report, another exception, a runaway allocation) is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/errors.h"
#include "formats/bmp.h"

using namespace tavro::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Surface s;
  try {
    s = DecodeBmp(std::span<const uint8_t>(data, size));
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (s.Width() < 1 || s.Height() < 1 || s.Width() > kMaxBmpDimension || s.Height() > kMaxBmpDimension) std::abort();
  for (uint32_t p : s.Pixels())
    if (p > 0xFFFFFF) std::abort();
  // What decodes must survive a round trip through the encoder (small pictures only, to
  // keep the fuzzer fast).
  if (s.Pixels().size() <= 65536) {
    const std::string file = EncodeBmp24(s);
    if (DecodeBmp(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size())) != s)
      std::abort();
  }
  return 0;
}

/*
 * Walks the chunks of a RIFF file held in memory up to the first data chunk, widens its samples to
 * 16 bits and returns. The format chunk must come before the data; running out of chunks throws
 * the same error as a bad header.
 */
#include "formats/wave.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace tavro::platform {
namespace {

// The cast keeps a top byte of 0x80 or more from being shifted into an int's sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

WaveSound ParseWave(const std::vector<uint8_t>& b, const std::string& name) {
  auto bad = [&] { return EMCIDeviceError(name + " is not a wave file the player can play"); };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) throw bad();
  WaveSound w;
  int bits = 0, format = 0;
  bool have_fmt = false;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    uint32_t size = Le32(&b[pos + 4]);
    const uint8_t* body = &b[pos + 8];
    size_t avail = b.size() - (pos + 8);
    if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) throw bad();
      format = Le16(body);
      w.desc.channels = Le16(body + 2);
      w.desc.rate = static_cast<int>(Le32(body + 4));
      bits = Le16(body + 14);
      have_fmt = true;
    } else if (std::memcmp(&b[pos], "data", 4) == 0) {
      if (!have_fmt || format != 1 || (bits != 8 && bits != 16) || w.desc.channels < 1 || w.desc.channels > 2 ||
          w.desc.rate < 1000 || w.desc.rate > 192000)
        throw bad();
      // A data chunk cut short by the end of the file gives the samples that are there.
      size_t n = std::min<size_t>(size, avail);
      if (bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0, 255 becomes
        // 32512.
        for (size_t i = 0; i < n; ++i) w.samples.push_back(static_cast<int16_t>((int{body[i]} - 128) << 8));
      } else {
        for (size_t i = 0; i + 1 < n; i += 2) w.samples.push_back(static_cast<int16_t>(Le16(body + i)));
      }
      // Drops an incomplete last frame: three stereo samples become two.
      w.samples.resize(w.samples.size() - w.samples.size() % static_cast<size_t>(w.desc.channels));
      return w;
    }
    pos += 8 + size + (size & 1);
  }
  throw bad();
}

}  // namespace tavro::platform

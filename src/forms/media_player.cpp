#include "forms/media_player.h"

#include <cstring>

#include "backend/backend.h"
#include "base/errors.h"
#include "forms/application.h"
#include "system/files.h"

namespace tavro::platform {
namespace {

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
      size_t n = std::min<size_t>(size, avail);
      if (bits == 8) {
        for (size_t i = 0; i < n; ++i) w.samples.push_back(static_cast<int16_t>((int{body[i]} - 128) << 8));
      } else {
        for (size_t i = 0; i + 1 < n; i += 2) w.samples.push_back(static_cast<int16_t>(Le16(body + i)));
      }
      w.samples.resize(w.samples.size() - w.samples.size() % static_cast<size_t>(w.desc.channels));
      return w;
    }
    pos += 8 + size + (size & 1);
  }
  throw bad();
}

TMediaPlayer::TMediaPlayer(Application& app) : backend_(app.GetBackend()), release_(app) {
  release_.OnTimer = [this] { Release(); };
}

void TMediaPlayer::Open() {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(FileName, kMaxSoundBytes);
  } catch (const EFOpenError& e) {
    throw EMCIDeviceError(e.what());
  }
  WaveSound sound = ParseWave(bytes, FileName);
  device_ = backend_.OpenAudio(sound.desc);
  sound_ = std::move(sound);
  open_ = true;
  ReleaseLater();
}

void TMediaPlayer::Close() {
  release_.SetEnabled(false);
  device_.reset();
  open_ = false;
}

void TMediaPlayer::Play() {
  if (!open_) throw EMCIDeviceError("No MCI device open");
  if (!device_) {
    // The device was let go after the last sound. Should it not come back (a sound card
    // unplugged since), the click stays silent rather than stopping the user with an error.
    try {
      device_ = backend_.OpenAudio(sound_.desc);
    } catch (const EMCIDeviceError&) {
      return;
    }
  }
  if (device_->QueuedFrames() > 0) return;  // still playing: it plays on
  device_->Queue(sound_.samples.data(), sound_.samples.size() / static_cast<size_t>(sound_.desc.channels));
  device_->Pause(false);
  ++starts_;
  ReleaseLater();
}

void TMediaPlayer::ReleaseLater() {
  const int64_t frames = device_ ? static_cast<int64_t>(device_->QueuedFrames()) : 0;
  const int64_t sound_ms = sound_.desc.rate > 0 ? frames * 1000 / sound_.desc.rate : 0;
  release_.SetEnabled(false);
  release_.SetInterval(static_cast<uint32_t>(sound_ms) + kReleaseAfterMs);
  release_.SetEnabled(true);  // counts from now
}

void TMediaPlayer::Release() {
  if (device_ && device_->QueuedFrames() > 0) {
    ReleaseLater();  // still sounding
    return;
  }
  release_.SetEnabled(false);
  device_.reset();
}

}  // namespace tavro::platform

#include "forms/media_player.h"

#include "backend/backend.h"
#include "base/errors.h"
#include "forms/application.h"
#include "system/files.h"

namespace tavro::platform {
TMediaPlayer::TMediaPlayer(Application& app) : app_(app), backend_(app.GetBackend()), release_(app) {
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
  try {
    if (!app_.NoSoundDevice()) device_ = backend_.OpenAudio(sound.desc);
  } catch (const ENoAudioDevice& e) {
    // A machine without sound still runs the title: open, silent, and Play asks again.
    app_.NoteNoSoundDevice(e);
  }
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
    // unplugged since), the click stays silent rather than stopping the user with an error;
    // on a machine without sound it is not asked for again.
    if (app_.NoSoundDevice()) return;
    try {
      device_ = backend_.OpenAudio(sound_.desc);
    } catch (const ENoAudioDevice& e) {
      app_.NoteNoSoundDevice(e);
      return;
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

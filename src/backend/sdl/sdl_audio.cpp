#include "backend/sdl/sdl_audio.h"

#include <string>

#include "base/errors.h"

namespace tavro::platform::sdl {

namespace {

constexpr const char* kNoDevice = "No wave audio device";

// SDL's hardware buffer in frames: about 20 ms, which is how finely PlayedFrames moves.
Uint16 BufferFrames(int rate) {
  Uint16 frames = 256;
  while (frames < 4096 && frames * 50 < rate) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

#if defined(__linux__)
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA's library writes every failed probe to standard error (eight lines on a machine
// without a sound card) before SDL hands back its own reason, which the title passes on in
// one line. The handler is the library's own, set once in the copy SDL loads too.
void QuietAlsa() {
#if defined(__linux__)
  [[maybe_unused]] static const bool once = [] {
    void* lib = SDL_LoadObject("libasound.so.2");  // kept to the end: the handler lives there
    if (!lib) {
      SDL_ClearError();
      return false;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(lib, "snd_lib_error_set_handler"));
    if (set) set(SilentAlsaError);
    SDL_ClearError();
    return set != nullptr;
  }();
#endif
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(const AudioFormat& desc, int buffer_frames) : desc_(desc) {
  // A format no device plays is the sound's fault, not the machine's.
  if (desc.rate <= 0 || desc.channels <= 0 || desc.channels > 8) throw EMCIDeviceError(kNoDevice);
  // Each device holds its own reference to the audio subsystem, so the driver is chosen
  // afresh once every device has closed.
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw ENoAudioDevice(SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = desc.rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(desc.channels);
  want.samples = buffer_frames > 0 && buffer_frames <= SDL_MAX_UINT16 ? static_cast<Uint16>(buffer_frames)
                                                                  : BufferFrames(desc.rate);
  want.callback = nullptr;  // queueing: SDL_QueueAudio feeds the device
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the card takes, so queued bytes are ours.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw ENoAudioDevice(reason);
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Queue(const int16_t* samples, size_t frames) {
  if (frames == 0) return;
  const size_t bytes = frames * FrameBytes();
  if (bytes > SDL_MAX_UINT32) throw EMCIDeviceError("Audio block too large");
  if (SDL_QueueAudio(device_, samples, static_cast<Uint32>(bytes)) != 0)
    throw EMCIDeviceError(std::string("Cannot queue audio: ") + SDL_GetError());
  queued_total_ += static_cast<int64_t>(frames);
}

size_t SdlAudioDevice::QueuedFrames() const { return SDL_GetQueuedAudioSize(device_) / FrameBytes(); }

int64_t SdlAudioDevice::PlayedFrames() const {
  return queued_total_ - static_cast<int64_t>(QueuedFrames());
}

void SdlAudioDevice::Clear() {
  // Locked, so that the audio thread takes nothing between the count and the drop.
  SDL_LockAudioDevice(device_);
  queued_total_ -= static_cast<int64_t>(QueuedFrames());
  SDL_ClearQueuedAudio(device_);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::Pause(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

}  // namespace tavro::platform::sdl

// The click sound's player: a wave file on a wave audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/audio.h"
#include "formats/wave.h"
#include "forms/form.h"

namespace tavro::platform {

class Application;
class Backend;

// While open, the player lets its audio device go a moment after the sound has played (an
// open device keeps a sound card, a sound server and a thread of ours awake many times a
// second) and takes it again at the next Play.
class TMediaPlayer {
 public:
  explicit TMediaPlayer(Application& app);

  std::string FileName;

  // Opens the wave audio device with FileName. Throws EMCIDeviceError when the file is
  // missing or no wave file. A machine with no audio device leaves the player open and
  // silent (the application notes it once); each Play tries the device again.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  // Plays from the start when the sound has ended, plays on while it still plays.
  // Throws EMCIDeviceError "No MCI device open" when the player is closed.
  void Play();
  // How many times Play started the sound from its beginning (tests read it).
  int Starts() const { return starts_; }
  // Whether the audio device is held now (tests read it).
  bool HoldsDevice() const { return device_ != nullptr; }

  // How long after its sound has played the device is let go.
  static constexpr uint32_t kReleaseAfterMs = 1000;

 private:
  void ReleaseLater();
  void Release();

  Application& app_;
  Backend& backend_;
  std::unique_ptr<AudioDevice> device_;
  WaveSound sound_;
  bool open_ = false;
  int starts_ = 0;
  TTimer release_;
};

}  // namespace tavro::platform

// The audio device on SDL's dummy driver, which takes samples at the real rate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "sdl_test_util.h"

using namespace tavro::platform;
using namespace tavro::platform::sdl;
using namespace tavro::platform::sdl::testing;

namespace {

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_ = MakeBackend(1); }

  // Waits (up to 3 s) until the device has played more than `frames`.
  int64_t WaitPlayedBeyond(const AudioDevice& device, int64_t frames) {
    const int64_t give_up = backend_->NowUs() + 3'000'000;
    while (device.PlayedFrames() <= frames && backend_->NowUs() < give_up) backend_->SleepUs(5'000);
    return device.PlayedFrames();
  }

  std::unique_ptr<SdlBackend> backend_;
};

TEST_F(SdlAudioTest, QueuedFramesArePlayedOverTime) {
  const struct { int rate, channels; } specs[] = {{22050, 1}, {44100, 2}};
  for (const auto& s : specs) {
    auto device = backend_->OpenAudio(AudioFormat{s.rate, s.channels});
    EXPECT_EQ(device->Format().rate, s.rate);
    EXPECT_EQ(device->Format().channels, s.channels);
    EXPECT_EQ(device->PlayedFrames(), 0);
    // One second of sound.
    const std::vector<int16_t> samples(static_cast<size_t>(s.rate * s.channels), 1000);
    device->Queue(samples.data(), static_cast<size_t>(s.rate));
    const int64_t played = device->PlayedFrames();
    const size_t queued = device->QueuedFrames();
    // Counted in frames, not samples or bytes.
    EXPECT_LE(queued, static_cast<size_t>(s.rate));
    EXPECT_GT(queued, static_cast<size_t>(s.rate / 2));
    EXPECT_LE(played + static_cast<int64_t>(queued), s.rate);
    const int64_t later = WaitPlayedBeyond(*device, played);
    EXPECT_GT(later, played) << s.rate;
    EXPECT_LE(later, s.rate);
    EXPECT_GE(later + static_cast<int64_t>(device->QueuedFrames()), s.rate - 4096);
  }
}

TEST_F(SdlAudioTest, PauseHoldsTheClockAndClearDropsTheQueue) {
  auto device = backend_->OpenAudio(AudioFormat{22050, 1});
  const std::vector<int16_t> samples(22050 * 2, 0);
  device->Queue(samples.data(), samples.size());
  const int64_t started = WaitPlayedBeyond(*device, 0);
  ASSERT_GT(started, 0);

  device->Pause(true);
  backend_->SleepUs(60'000);  // let the audio thread finish the block it had
  const int64_t held = device->PlayedFrames();
  backend_->SleepUs(150'000);
  EXPECT_EQ(device->PlayedFrames(), held);
  device->Pause(false);
  EXPECT_GT(WaitPlayedBeyond(*device, held), held);

  device->Clear();
  EXPECT_EQ(device->QueuedFrames(), 0u);
  const int64_t at_clear = device->PlayedFrames();
  EXPECT_LT(at_clear, 22050 * 2);  // what was dropped does not count as played
  backend_->SleepUs(100'000);
  EXPECT_EQ(device->PlayedFrames(), at_clear);
  // Queued again, the clock goes on from where it stood.
  device->Queue(samples.data(), 4410);
  const int64_t resumed = WaitPlayedBeyond(*device, at_clear);
  EXPECT_GT(resumed, at_clear);
  EXPECT_LE(resumed, at_clear + 4410);
}

TEST_F(SdlAudioTest, DevicesOpenOneAfterAnother) {
  for (int i = 0; i < 3; ++i) {
    auto device = backend_->OpenAudio(AudioFormat{11025, 1});
    const std::vector<int16_t> samples(2205, 0);
    device->Queue(samples.data(), samples.size());
    EXPECT_GT(WaitPlayedBeyond(*device, 0), 0) << "device " << i;
  }
}

// No device is the machine's limit (ENoAudioDevice, which the title lets pass with a note);
// a format no device plays is the sound's own fault.
TEST_F(SdlAudioTest, NoDeviceIsAnMciError) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  try {
    backend_->OpenAudio(AudioFormat{22050, 1});
    ADD_FAILURE() << "opened a device on a driver that does not exist";
  } catch (const ENoAudioDevice& e) {
    EXPECT_STREQ(e.what(), "No wave audio device");
    EXPECT_NE(e.reason().find("no-such-driver"), std::string::npos) << "SDL's words: " << e.reason();
  }
  if (driver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  // The failure leaves nothing behind: the real driver opens afterwards.
  EXPECT_NO_THROW(backend_->OpenAudio(AudioFormat{22050, 1}));
  try {
    backend_->OpenAudio(AudioFormat{22050, 0});
    ADD_FAILURE() << "opened a device for no channels";
  } catch (const ENoAudioDevice&) {
    ADD_FAILURE() << "a bad format taken for a missing device";
  } catch (const EMCIDeviceError&) {
  }
}

}  // namespace

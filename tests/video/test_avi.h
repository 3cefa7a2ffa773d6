// Small AVI files for the video library's tests, written with FFmpeg's own encoders. Each
// picture carries its frame number as big blocks that survive lossy codecs, and the sound
// is a slow triangle wave whose every sample says where it belongs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/surface.h"

namespace tavro::test {

enum class TestVideo { Cinepak, MsVideo1, Mjpeg, Mpeg4, Raw };
enum class TestSound { None, Pcm8, Pcm16, ImaAdpcm, MsAdpcm };

const char* Name(TestVideo v);
const char* Name(TestSound s);

struct TestAviDesc {
  TestVideo video = TestVideo::Mpeg4;
  TestSound sound = TestSound::Pcm16;
  int frames = 40;
  int width = 64;
  int height = 48;
  int fps = 15;
  int gop = 10;  // a key frame every gop frames (intra-only codecs: every frame)
  int b_frames = 0;  // B-frames between references (MPEG-4 only), stored in decoding order
  int sample_rate = 11025;
};

// Writes the file; throws std::runtime_error when an encoder refuses.
void WriteTestAvi(const std::string& path, const TestAviDesc& desc);

// An AVI written chunk by chunk, as the capture and authoring tools of the era wrote them:
// uncompressed 8-bit pictures with a palette, 16-bit mono PCM sound.
enum class PalettedCodec { Raw, Rle8, MsVideo1 };
const char* Name(PalettedCodec c);

struct PalettedAviDesc {
  PalettedCodec codec = PalettedCodec::Raw;
  int frames = 60;
  int width = 64;
  int height = 48;
  int fps = 15;
  // The pixels never change and a palette change before every frame after the first says
  // its number (frame 0 has the header's palette); else each picture's pixels say it.
  bool palette_per_frame = false;
  // Frames stored as empty chunks ("dropped frames"): the picture before them stays up.
  std::vector<int> empty;
  bool sound = false;
  int sample_rate = 11025;
  // The sound is stored this many frames ahead of its pictures.
  int sound_lead_frames = 0;
  bool index = true;
};

// Writes the file; throws std::runtime_error when it cannot.
void WritePalettedAvi(const std::string& path, const PalettedAviDesc& desc);

// The path of a file for `desc` in the test build's media folder, written on first use.
std::string TestAviPath(const TestAviDesc& desc);

// The frame number drawn in the picture placed at `place` in the layer; -1 when the
// blocks do not form one (a black layer, a garbled picture).
int ReadFrameNumber(const platform::Surface& layer, const platform::TRect& place = platform::kWindowRect);

// Sample i of the sound track (mono, signed 16-bit) at the given rate.
int16_t TestSoundSample(int64_t i, int rate);

}  // namespace tavro::test

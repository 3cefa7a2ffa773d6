// Files of the era that FFmpeg's encoders do not write: 8-bit pictures with their palettes
// (and palette changes), empty "dropped frame" chunks, sound stored far ahead of its
// pictures in a file without an index; and MPEG-4 stored with B-frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "fake_video_host.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "test_avi.h"

using namespace tavro::platform;
using namespace tavro::test;

namespace {

std::vector<int> Range(int first, int last, const std::vector<int>& without = {}) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i)
    if (std::find(without.begin(), without.end(), i) == without.end()) v.push_back(i);
  return v;
}

class HandWrittenAviTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const PalettedAviDesc& desc) {
    const std::string path = dir.P(name);
    WritePalettedAvi(path, desc);
    return path;
  }
  std::vector<int> Play(const std::string& path, int32_t start, int32_t end, bool paced) {
    host.presented.clear();
    host.sound->samples.clear();
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{paced});
    EXPECT_NE(lib->StartDuck(path.c_str(), nullptr, 0), 0) << path;
    EXPECT_EQ(lib->PlayVideo(start, end, 0, "QIMN"), 0);
    lib->StopDuck();
    return host.Numbers();
  }
  FakeVideoHost host;
  const tavro::testing::TempDir dir{"tavro_handwritten"};
};

// Every picture in its own colours: the palette of the stream's header, kept after the
// seek that starts a segment, and each palette change where it comes.
TEST_F(HandWrittenAviTest, PalettedPicturesShowInTheirPalette) {
  struct Segment {
    int32_t start, end;
  } segments[] = {{0, 59}, {30, 40}, {1, 1}, {59, 59}};
  for (PalettedCodec codec : {PalettedCodec::Raw, PalettedCodec::Rle8, PalettedCodec::MsVideo1}) {
    for (bool per_frame : {false, true}) {
      for (bool sound : {false, true}) {
        PalettedAviDesc desc;
        desc.codec = codec;
        desc.palette_per_frame = per_frame;
        desc.sound = sound;
        const std::string name = std::string(Name(codec)) + (per_frame ? "_cycle" : "_static") +
                                 (sound ? "_pcm" : "") + ".avi";
        const std::string path = Write(name, desc);
        for (const Segment& s : segments)
          EXPECT_EQ(Play(path, s.start, s.end, sound), Range(s.start, s.end)) << name << " " << s.start << ".." << s.end;
      }
    }
  }
}

// Empty chunks count as frames wherever a segment starts. With sound, the reader starts
// where the sound of its first frame is stored, here up to two frames ahead of it, and
// passes empty chunks on its way (49 and 99 lie just there for the segments below).
TEST_F(HandWrittenAviTest, EmptyChunksKeepTheFrameCount) {
  const std::vector<int> empty{3, 20, 21, 44, 49, 52, 57, 75, 99, 104, 108, 131};
  struct Case {
    int32_t start, end;
  } cases[] = {{60, 100}, {110, 149}, {0, 149}, {53, 56}, {22, 22}};
  struct File {
    bool sound;
    int lead;
    bool index;
  } files[] = {{false, 0, true}, {false, 0, false}, {true, 0, true}, {true, 2, true}, {true, 2, false}};
  for (const File& f : files) {
    {
      const bool sound = f.sound, index = f.index;
      PalettedAviDesc desc;
      desc.frames = 150;
      desc.empty = empty;
      desc.sound = sound;
      desc.sound_lead_frames = f.lead;
      desc.index = index;
      const std::string name = std::string("dropped") + (sound ? "_pcm" : "") + (f.lead ? "_lead" : "") +
                               (index ? "" : "_noindex") + ".avi";
      const std::string path = Write(name, desc);
      for (const Case& c : cases) {
        const auto shown = Play(path, c.start, c.end, false);
        EXPECT_EQ(shown, Range(c.start, c.end, empty)) << name << " " << c.start << ".." << c.end;
      }
    }
  }
}

// In a file without an index whose sound is stored seconds ahead of its pictures, the
// segment's sound comes whole: none of it is dropped while the reader goes on to the first
// picture.
TEST_F(HandWrittenAviTest, SoundStoredFarAheadComesWhole) {
  for (int lead_frames : {0, 50, 70}) {
    PalettedAviDesc desc;
    desc.frames = 180;
    desc.sound = true;
    desc.index = false;
    desc.sound_lead_frames = lead_frames;
    const std::string path = Write("lead" + std::to_string(lead_frames) + ".avi", desc);
    const int first = 40, last = 135;  // 6.4 s
    EXPECT_EQ(Play(path, first, last, true), Range(first, last)) << lead_frames;
    const auto& got = host.sound->samples;
    const size_t per_frame = static_cast<size_t>(desc.sample_rate / desc.fps);
    ASSERT_EQ(got.size(), static_cast<size_t>(last - first + 1) * per_frame) << "lead " << lead_frames;
    size_t wrong = 0, first_wrong = got.size();
    for (size_t j = 0; j < got.size(); ++j) {
      if (got[j] != TestSoundSample(static_cast<int64_t>(first * per_frame + j), desc.sample_rate)) {
        ++wrong;
        first_wrong = std::min(first_wrong, j);
      }
    }
    EXPECT_EQ(wrong, 0u) << "lead " << lead_frames << ": first wrong sample " << first_wrong;
  }
}

// MPEG-4 stored with B-frames (decoding order differs from showing order): exactly the
// segment's frames, with and without sound.
TEST_F(HandWrittenAviTest, BFramesShowExactlyTheSegment) {
  struct Case {
    int32_t start, end;
  } cases[] = {{13, 27}, {0, 0}, {0, 39}, {39, 39}, {9, 11}, {20, 20}, {35, 39}};
  for (TestSound sound : {TestSound::None, TestSound::Pcm16}) {
    TestAviDesc desc;
    desc.video = TestVideo::Mpeg4;
    desc.sound = sound;
    desc.b_frames = 2;
    const std::string path = TestAviPath(desc);
    for (bool paced : {false, true})
      for (const Case& c : cases)
        EXPECT_EQ(Play(path, c.start, c.end, paced), Range(c.start, c.end))
            << Name(sound) << " paced " << paced << " " << c.start << ".." << c.end;
  }
}

}  // namespace

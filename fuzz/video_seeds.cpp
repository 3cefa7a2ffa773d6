// Writes the seed corpus for video_fuzz: small AVI files of every codec and sound format
// the video library's tests use, a few frames each, so the fuzzer starts from each demuxer
// and decoder path with files that play.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "test_avi.h"

using tavro::test::TestAviDesc;
using tavro::test::TestSound;
using tavro::test::TestVideo;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  std::vector<TestAviDesc> descs;
  for (TestVideo v : {TestVideo::Cinepak, TestVideo::MsVideo1, TestVideo::Mjpeg, TestVideo::Mpeg4, TestVideo::Raw})
    for (TestSound s : {TestSound::None, TestSound::Pcm16}) descs.push_back({v, s, 8, 32, 24, 15, 4, 11025});
  for (TestSound s : {TestSound::Pcm8, TestSound::ImaAdpcm, TestSound::MsAdpcm})
    descs.push_back({TestVideo::Mpeg4, s, 8, 32, 24, 15, 4, 11025});
  int n = 0;
  for (const TestAviDesc& d : descs) {
    const std::string name = std::string(Name(d.video)) + "_" + Name(d.sound) + ".avi";
    try {
      tavro::test::WriteTestAvi((dir / name).string(), d);
      ++n;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
      return 1;
    }
  }
  std::printf("%d seed files in %s\n", n, dir.c_str());
  return 0;
}

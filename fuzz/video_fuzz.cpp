// libFuzzer target for the video library: the input is the title's video file. StartDuck
// opens it; then short segments play, unpaced and paced (with sound when the file has
// it), some ended early by a key, on a host whose clock follows real time plus the
// waits asked for. Every call must return in bounded time and memory with a result the
// title acts on, and leave the video layer removed.
#include <cstdint>
#include <cstring>

#include "fuzz_util.h"
#include "fuzz_video_host.h"
#include "videolib/ffmpeg/ffmpeg_video.h"

using namespace tavro;

namespace {

struct Play {
  int32_t start, end;
  const char* keys;
};
// The segments: the start, a middle stretch, one reaching past the end, and one that
// begins before the first frame.
constexpr Play kPlays[] = {{0, 5, "QIMN"}, {3, 10, "QM"}, {0, 2, "QIMN"}, {-4, 1, "QIMN"}, {2000, 2004, "QIMN"}};
constexpr int kScriptKeys[] = {0, 'n', 'M', 0x1B /* Escape */, 'q', 'x'};

void Check(const fuzz::FuzzVideoHost& host, int32_t result, const char* keys) {
  if (host.layer_shown || host.begin_calls != host.end_calls) fuzz::Fail("PlayVideo left the video layer shown");
  if (result != 0 && (result > 255 || !std::strchr(keys, result))) fuzz::Fail("PlayVideo returned a key not allowed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchDir dir("video");
  const std::string path = dir.Write("intro.avi", data, size);
  // The file's last byte picks the key that ends the scripted segments, and when.
  const uint8_t pick = size ? data[size - 1] : 0;
  const int key = kScriptKeys[pick % std::size(kScriptKeys)];
  const int after = (pick >> 4) % 4;

  for (const bool paced : {false, true}) {
    fuzz::FuzzVideoHost host;
    auto library = platform::CreateFfmpegVideoLibrary(host, platform::FfmpegVideoOptions{paced});
    if (library->StartDuck(path.c_str(), nullptr, 0) == 0) {
      if (library->PlayVideo(0, 5, 0, "QIMN") != 0) fuzz::Fail("PlayVideo without a video gave a key");
      Check(host, 0, "");
      return 0;  // a file the library refuses; the same for paced playback
    }
    for (const Play& p : kPlays) {
      if (&p != &kPlays[0]) host.ScriptKey(key, after);
      Check(host, library->PlayVideo(p.start, p.end, 0, p.keys), p.keys);
    }
    library->StopDuck();
    // Stopped: nothing plays until it is started again.
    Check(host, library->PlayVideo(0, 5, 0, "QIMN"), "");
    if (host.presents != 0 && host.begin_calls == 0) fuzz::Fail("pictures presented without a layer");
  }
  return 0;
}

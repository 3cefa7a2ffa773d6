// The video library on the page's video element.
//
// The title's video is exported once as WebM (VP9 and Opus, every frame at its time
// n / rate). The page writes a small description of it where the title looks for its video
// file:
//   webm URL          the WebM, relative to the page
//   rate NUM DEN      frames per second
//   frames N          how many frames it holds
// A segment is played by seeking the element into the middle of frame StartPos and
// letting it play; each frame the browser shows is reported by requestVideoFrameCallback
// with its media time, which names its frame number. Frames up to EndPos are drawn into the
// host's video layer; the last one stays for its own time, then the segment ends. The
// element plays the sound itself. Space or P pauses the element and resumes it; media time
// and the last frame's hold stand still meanwhile.
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "system/files.h"
#include "videolib/web/web_video.h"

#include "backend/web/web_backend.h"

// Module.tavroVideo: the element, a 640 x 480 canvas with the last frame drawn, and the
// state of the segment playing.
EM_ASYNC_JS(int, tavro_video_open, (const char* url_utf8), {
  const url = UTF8ToString(url_utf8);
  let v = Module.tavroVideo;
  if (v) { v.video.pause(); v.video.removeAttribute("src"); v.video.load(); v.video.remove(); }
  const video = document.createElement("video");
  video.preload = "auto";
  video.playsInline = true;
  // In the page but out of sight: some browsers report frames only of elements they render.
  video.style.cssText = "position:fixed;left:0;top:0;width:4px;height:4px;opacity:0.01;pointer-events:none;z-index:-1";
  document.body.appendChild(video);
  const canvas = document.createElement("canvas");
  canvas.width = 640;
  canvas.height = 480;
  v = Module.tavroVideo = {video: video, canvas: canvas, ctx: canvas.getContext("2d", {willReadFrequently: true}), seg: null};
  const ok = await new Promise(resolve => {
    let settled = false;
    const done = r => {
      if (settled) return;
      settled = true;
      video.onloadedmetadata = null;
      video.onerror = null;
      resolve(r);
    };
    video.onloadedmetadata = () => done(1);
    video.onerror = () => done(0);
    // A server that never answers is a disc that does not read.
    setTimeout(() => done(0), 30000);
    video.src = url;
  });
  if (!ok) { video.remove(); Module.tavroVideo = null; }
  return ok;
});

EM_JS(void, tavro_video_close, (), {
  const v = Module.tavroVideo;
  if (!v) return;
  v.video.pause();
  v.video.removeAttribute("src");
  v.video.load();
  v.video.remove();
  Module.tavroVideo = null;
});

// Starts the segment first..last: seeks, then plays with sound (muted when the page may
// not yet play sound, as before the user's first gesture).
EM_JS(void, tavro_video_start, (int first, int last, double rate), {
  const v = Module.tavroVideo;
  const video = v.video;
  const seg = v.seg = {first: first, last: last, rate: rate, frame: -1, firstShown: -1, fresh: false, done: false,
                       timer: null, holdUntil: 0, holdLeft: 0, drawn: 0, seeked: false, paused: false,
                       late: null, pauses: []};
  const wake = () => { if (Module.tavroWake) Module.tavroWake(); };
  const finish = () => {
    if (seg.done) return;
    seg.done = true;
    video.pause();
    wake();
  };
  const draw = () => {
    const vw = video.videoWidth || 640, vh = video.videoHeight || 480;
    // The largest rectangle of the picture's shape that fits, centred.
    let w = 640, h = Math.round(640 * vh / vw);
    if (h > 480) { h = 480; w = Math.round(480 * vw / vh); }
    v.ctx.fillStyle = "#000";
    v.ctx.fillRect(0, 0, 640, 480);
    v.ctx.imageSmoothingEnabled = w < vw || h < vh;
    v.ctx.drawImage(video, (640 - w) >> 1, (480 - h) >> 1, w, h);
  };
  // The last frame's hold, counted only while the segment plays.
  const hold = ms => {
    seg.holdUntil = performance.now() + ms;
    seg.timer = setTimeout(finish, ms);
  };
  const onFrame = (now, meta) => {
    if (v.seg !== seg || seg.done) return;
    // A frame the element still reports after the pause waits for the resume.
    if (seg.paused) { seg.late = meta; return; }
    const n = Math.round(meta.mediaTime * rate);
    if (n > seg.last) { finish(); return; }
    if (n >= seg.first && n !== seg.frame) {
      draw();
      if (seg.firstShown < 0) seg.firstShown = n;
      const p = seg.pauses[seg.pauses.length - 1];
      if (p && p.next === null) p.next = n;
      seg.frame = n;
      seg.fresh = true;
      ++seg.drawn;
      wake();
    }
    if (n >= seg.last) {
      // The last frame stays for its own time.
      if (seg.timer === null) hold(1000 / rate);
      return;
    }
    video.requestVideoFrameCallback(onFrame);
  };
  video.onended = () => { if (v.seg === seg && !seg.paused && seg.timer === null) hold(1000 / rate); };
  video.onerror = () => { if (v.seg === seg) finish(); };
  // Plays from where the element stands; a pause in the meantime rejects the promise and
  // is no error (the resume plays again).
  const play = () => {
    video.play().catch(err => {
      if (v.seg !== seg || seg.done || seg.paused) return;
      if (err && err.name === "NotAllowedError") {
        // No sound before the user's first gesture on the page; it comes with that gesture.
        video.muted = true;
        const unmute = () => {
          video.muted = false;
          removeEventListener("pointerdown", unmute, true);
          removeEventListener("keydown", unmute, true);
        };
        addEventListener("pointerdown", unmute, true);
        addEventListener("keydown", unmute, true);
        video.play().catch(() => { if (v.seg === seg && !seg.paused) finish(); });
      } else {
        finish();
      }
    });
  };
  video.onseeked = () => {
    if (v.seg !== seg || seg.done) return;
    video.onseeked = null;
    seg.seeked = true;
    video.muted = false;
    if (!seg.paused) play();
  };
  // Pause and resume: the element (picture and sound) stops where it is, the hold of the
  // last frame keeps what is left of it, and the resume goes on from there.
  seg.pause = paused => {
    if (seg.done || paused === seg.paused) return;
    seg.paused = paused;
    if (paused) {
      video.pause();
      seg.pauses.push({at: seg.frame, next: null, from: video.currentTime, moved: null});
      if (seg.timer !== null) {
        clearTimeout(seg.timer);
        seg.timer = null;
        seg.holdLeft = Math.max(0, seg.holdUntil - performance.now());
      }
      return;
    }
    const p = seg.pauses[seg.pauses.length - 1];
    p.moved = Math.round((video.currentTime - p.from) * rate);  // frames the element moved while paused
    if (seg.holdUntil > 0) {
      // Paused during the last frame's hold: what was left of it.
      hold(seg.holdLeft);
      seg.holdLeft = 0;
    }
    const late = seg.late;
    seg.late = null;
    if (late) onFrame(performance.now(), late);
    if (!seg.done && seg.seeked && !video.ended) play();
  };
  video.pause();
  // Asked for before the seek, so that the frame the seek lands on is reported too.
  video.requestVideoFrameCallback(onFrame);
  // The middle of the first frame: its start time is rounded in the file's time base.
  video.currentTime = (first + 0.5) / rate;
});

EM_JS(void, tavro_video_pause, (int paused), {
  const v = Module.tavroVideo;
  if (v && v.seg) v.seg.pause(paused !== 0);
});

// 1: a frame not yet taken is ready, 2: the segment has ended, 0: neither.
EM_JS(int, tavro_video_state, (), {
  const v = Module.tavroVideo;
  if (!v || !v.seg) return 2;
  if (v.seg.fresh) return 1;
  return v.seg.done ? 2 : 0;
});

// Copies the last frame into a 640 x 480 surface (0x00RRGGBB pixels); its number.
EM_JS(int, tavro_video_take, (unsigned int* pixels), {
  const v = Module.tavroVideo;
  const data = v.ctx.getImageData(0, 0, 640, 480).data;
  const base = pixels >> 2;
  for (let i = 0, n = 640 * 480; i < n; ++i) {
    const j = 4 * i;
    HEAPU32[base + i] = (data[j] << 16) | (data[j + 1] << 8) | data[j + 2];
  }
  v.seg.fresh = false;
  return v.seg.frame;
});

EM_JS(void, tavro_video_stop, (), {
  const v = Module.tavroVideo;
  if (!v || !v.seg) return;
  // What each segment showed, for the page's tests.
  const log = Module.tavroVideoLog || (Module.tavroVideoLog = []);
  log.push({first: v.seg.first, last: v.seg.last, firstShown: v.seg.firstShown, lastShown: v.seg.frame,
            shown: v.seg.drawn, ended: v.seg.done, pauses: v.seg.pauses});
  if (log.length > 100) log.shift();
  if (v.seg.timer !== null) clearTimeout(v.seg.timer);
  v.seg.done = true;
  v.seg = null;
  v.video.pause();
});

namespace tavro::platform {
namespace {

// The description is a few short lines.
constexpr size_t kMaxDescriptionBytes = 64 * 1024;
// The loop looks at the element this often while no input comes: a frame is drawn at most
// this much after the browser showed it.
constexpr int64_t kFramePollUs = 4'000;

struct VideoDescription {
  std::string url;
  double rate = 0;
  int64_t frames = 0;
};

bool ParseDescription(const std::vector<uint8_t>& bytes, VideoDescription& out) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string word;
  while (in >> word) {
    if (word == "webm") {
      in >> out.url;
    } else if (word == "rate") {
      double num = 0, den = 0;
      in >> num >> den;
      out.rate = den > 0 ? num / den : 0;
    } else if (word == "frames") {
      in >> out.frames;
    } else {
      std::string rest;
      std::getline(in, rest);  // a line of a kind this reader does not know
    }
  }
  return !out.url.empty() && out.rate > 0 && out.frames > 0;
}

class WebVideoLibrary final : public VideoLibrary {
 public:
  explicit WebVideoLibrary(VideoHost& host) : host_(host) {}
  ~WebVideoLibrary() override { tavro_video_close(); }

  int32_t StartDuck(const char* VideoPath, const char*, int32_t) override {
    open_ = false;
    tavro_video_close();
    if (!VideoPath || !*VideoPath) return 0;
    try {
      if (!ParseDescription(ReadFileBytes(VideoPath, kMaxDescriptionBytes), video_)) return 0;
    } catch (const std::exception&) {
      return 0;
    }
    open_ = tavro_video_open(video_.url.c_str()) != 0;
    return open_ ? 1 : 0;
  }

  int32_t PlayVideo(int32_t StartPos, int32_t EndPos, int32_t, const char* AllowedKeys) override {
    if (!open_) return 0;
    const int64_t first = std::max<int64_t>(StartPos, 0);
    const int64_t last = std::min<int64_t>(EndPos, video_.frames - 1);
    if (first > last) return 0;
    const char* keys = AllowedKeys ? AllowedKeys : "";
    host_.BeginVideo();
    Surface layer(kWindowWidth, kWindowHeight);
    struct EndVideoOnExit {
      VideoHost& host;
      ~EndVideoOnExit() {
        tavro_video_stop();
        host.EndVideo();
      }
    } end_video{host_};
    tavro_video_start(static_cast<int>(first), static_cast<int>(last), video_.rate);
    for (;;) {
      const int state = tavro_video_state();
      if (state == 1) {
        if (layer.Width() != kWindowWidth || layer.Height() != kWindowHeight) layer = Surface(kWindowWidth, kWindowHeight);
        tavro_video_take(layer.Pixels().data());
        layer = host_.PresentVideo(std::move(layer));
        continue;
      }
      if (state == 2) return 0;
      Event ev;
      if (host_.WaitVideoEvent(ev, kFramePollUs)) {
        if (auto r = SteerVideo(ev, keys)) return *r;
        if (IsVideoPauseKey(ev)) {
          if (auto r = Pause(keys)) return *r;
        }
      }
    }
  }

  int32_t StopDuck() override {
    const bool was_open = open_;
    open_ = false;
    tavro_video_close();
    return was_open ? 1 : 0;
  }

 private:
  // Holds the element where it is until a pause key comes again; a key that ends the
  // segment ends it here too. No frame is taken meanwhile.
  std::optional<int32_t> Pause(const char* keys) {
    tavro_video_pause(1);
    host_.VideoPaused(true);
    Event ev;
    for (;;) {
      // The element's frames do not wake this wait: it lasts until input comes.
      if (!host_.WaitVideoEvent(ev, -1)) continue;
      if (auto r = SteerVideo(ev, keys)) return r;
      if (IsVideoPauseKey(ev)) break;
    }
    tavro_video_pause(0);
    host_.VideoPaused(false);
    return std::nullopt;
  }

  VideoHost& host_;
  VideoDescription video_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<VideoLibrary> CreateWebVideoLibrary(VideoHost& host) { return std::make_unique<WebVideoLibrary>(host); }

}  // namespace tavro::platform

#include "backend/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>

#include "base/errors.h"

// Module.tavroAudio: id -> {ctx, end (context time where the queue ends), sources}.
EM_JS(int, tavro_audio_open, (int rate, int channels), {
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  const all = Module.tavroAudio || (Module.tavroAudio = {next: 1, devices: new Map()});
  // The context the page's click-to-start unlocked inside its gesture, while no other device
  // has it (iOS plays only from a context unlocked so); buffers of any rate play in it.
  const unlocked = window.tavroUnlockedAudio;
  let ctx = null;
  if (unlocked && unlocked.state !== "closed" && ![...all.devices.values()].some(d => d.ctx === unlocked)) ctx = unlocked;
  if (ctx === null) {
    try { ctx = new AC({sampleRate: rate}); } catch (e) { try { ctx = new AC(); } catch (e2) { return 0; } }
  }
  const id = all.next++;
  all.devices.set(id, {ctx: ctx, rate: rate, channels: channels, end: 0, sources: new Set(), paused: false});
  // A context made before the user's first gesture starts suspended; the gesture frees it.
  if (ctx.state == "suspended") ctx.resume().catch(() => {});
  return id;
});

EM_JS(void, tavro_audio_close, (int id), {
  const d = Module.tavroAudio.devices.get(id);
  if (!d) return;
  for (const s of d.sources) { try { s.stop(); } catch (e) {} }
  // The unlocked context stays for the next device (a new one would start locked again).
  if (d.ctx !== window.tavroUnlockedAudio) d.ctx.close().catch(() => {});
  else if (d.ctx.state === "suspended") d.ctx.resume().catch(() => {});
  Module.tavroAudio.devices.delete(id);
});

EM_JS(void, tavro_audio_queue, (int id, const short* samples, int frames), {
  const d = Module.tavroAudio.devices.get(id);
  if (!d || frames <= 0) return;
  const buffer = d.ctx.createBuffer(d.channels, frames, d.rate);
  const base = samples >> 1;
  for (let c = 0; c < d.channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = HEAP16[base + i * d.channels + c] / 32768;
  }
  const src = d.ctx.createBufferSource();
  src.buffer = buffer;
  src.connect(d.ctx.destination);
  const start = Math.max(d.end, d.ctx.currentTime);
  src.start(start);
  d.end = start + frames / d.rate;
  d.sources.add(src);
  src.onended = () => d.sources.delete(src);
});

// Frames still to play: what lies between the context's clock and the queue's end.
EM_JS(double, tavro_audio_queued, (int id), {
  const d = Module.tavroAudio.devices.get(id);
  if (!d) return 0;
  return Math.max(0, Math.round((d.end - d.ctx.currentTime) * d.rate));
});

EM_JS(void, tavro_audio_clear, (int id), {
  const d = Module.tavroAudio.devices.get(id);
  if (!d) return;
  for (const s of d.sources) { try { s.stop(); } catch (e) {} }
  d.sources.clear();
  d.end = d.ctx.currentTime;
});

EM_JS(void, tavro_audio_pause, (int id, int paused), {
  const d = Module.tavroAudio.devices.get(id);
  if (!d) return;
  (paused ? d.ctx.suspend() : d.ctx.resume()).catch(() => {});
});

namespace tavro::platform::web {

WebAudioDevice::WebAudioDevice(const AudioFormat& desc) : desc_(desc) {
  id_ = tavro_audio_open(desc.rate, desc.channels);
  if (id_ == 0) throw ENoAudioDevice("the page has no Web Audio");
}

WebAudioDevice::~WebAudioDevice() { tavro_audio_close(id_); }

void WebAudioDevice::Queue(const int16_t* samples, size_t frames) {
  if (!samples || frames == 0) return;
  tavro_audio_queue(id_, samples, static_cast<int>(frames));
  queued_total_ += static_cast<int64_t>(frames);
}

size_t WebAudioDevice::QueuedFrames() const {
  const auto left = static_cast<int64_t>(tavro_audio_queued(id_));
  return static_cast<size_t>(std::min(left, queued_total_));
}

int64_t WebAudioDevice::PlayedFrames() const { return queued_total_ - static_cast<int64_t>(QueuedFrames()); }

void WebAudioDevice::Clear() {
  queued_total_ -= static_cast<int64_t>(QueuedFrames());
  tavro_audio_clear(id_);
}

void WebAudioDevice::Pause(bool paused) { tavro_audio_pause(id_, paused ? 1 : 0); }

}  // namespace tavro::platform::web

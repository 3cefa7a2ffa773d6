#include "videolib/ffmpeg/worker.h"

#ifdef TAVRO_VIDEO_FIBERS

#include <emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <vector>

namespace tavro::platform {

namespace {

// A worker's own stack (FFmpeg's decoders keep their tables off it; a megabyte is ample),
// and room for its frames while it is switched out (it stops only in this library's waits,
// a few frames above its start).
constexpr size_t kStackBytes = size_t{1} << 20;
constexpr size_t kSwitchedOutBytes = size_t{64} << 10;
// The display's frames while a worker runs: as deep as the title's call into the library,
// the same bound as its sleeps on the page's loop.
constexpr size_t kDisplaySwitchedOutBytes = size_t{256} << 10;

}  // namespace

struct Worker::Fiber {
  emscripten_fiber_t context{};
  std::unique_ptr<char[]> stack;
  std::unique_ptr<char[]> switched_out;
  std::function<void()> run;
  bool done = false;
};

namespace {

struct Scheduler {
  emscripten_fiber_t display{};
  std::unique_ptr<char[]> display_switched_out;
  std::vector<Worker::Fiber*> workers;  // alive, in the order they began
  Worker::Fiber* current = nullptr;     // the worker running now; nullptr: the display
  uint64_t changes = 0;                 // signals given so far
};

Scheduler& Threads() {
  static Scheduler s;
  return s;
}

void Entry(void* arg) {
  auto* f = static_cast<Worker::Fiber*>(arg);
  try {
    f->run();
  } catch (...) {
    // Nothing may unwind past a fiber's start; a thread would have ended the program.
  }
  f->done = true;
  Scheduler& s = Threads();
  s.current = nullptr;
  ++s.changes;
  emscripten_fiber_swap(&f->context, &s.display);  // never switched back to
}

// From the display: runs the worker until it waits or ends.
void RunOnce(Worker::Fiber* f) {
  Scheduler& s = Threads();
  if (f->done || s.current) return;
  if (!s.display_switched_out) {
    s.display_switched_out = std::make_unique<char[]>(kDisplaySwitchedOutBytes);
    emscripten_fiber_init_from_current_context(&s.display, s.display_switched_out.get(), kDisplaySwitchedOutBytes);
  }
  s.current = f;
  emscripten_fiber_swap(&s.display, &f->context);
  s.current = nullptr;
}

void BackToDisplay() {
  Scheduler& s = Threads();
  Worker::Fiber* f = s.current;
  s.current = nullptr;
  emscripten_fiber_swap(&f->context, &s.display);
}

// Every worker once; true when one of them changed something.
bool RunAll() {
  Scheduler& s = Threads();
  const uint64_t before = s.changes;
  const std::vector<Worker::Fiber*> now = s.workers;  // one may end and go meanwhile
  for (Worker::Fiber* f : now)
    if (std::find(s.workers.begin(), s.workers.end(), f) != s.workers.end()) RunOnce(f);
  return s.changes != before;
}

}  // namespace

Worker::Worker(std::function<void()> run) : fiber_(std::make_unique<Fiber>()) {
  fiber_->run = std::move(run);
  fiber_->stack = std::make_unique<char[]>(kStackBytes);
  fiber_->switched_out = std::make_unique<char[]>(kSwitchedOutBytes);
  emscripten_fiber_init(&fiber_->context, &Entry, fiber_.get(), fiber_->stack.get(), kStackBytes,
                        fiber_->switched_out.get(), kSwitchedOutBytes);
  Threads().workers.push_back(fiber_.get());
}

Worker::~Worker() {
  Join();
  auto& workers = Threads().workers;
  workers.erase(std::remove(workers.begin(), workers.end(), fiber_.get()), workers.end());
}

void Worker::Join() {
  // The worker ends once the stop it is told of reaches its waits; the others may be what
  // it waits for.
  while (!fiber_->done) {
    if (!RunAll()) emscripten_sleep(1);
  }
}

bool Worker::Joinable() const { return !fiber_->done; }

void Worker::Nap() {
  if (Threads().current)
    BackToDisplay();
  else
    emscripten_sleep(1);
}

void Signal::NotifyAll() { ++Threads().changes; }

bool Signal::OnWorker() { return Threads().current != nullptr; }

int64_t Signal::NowUs() { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

void Signal::Yield(std::unique_lock<std::mutex>& lock, int64_t left_us) {
  lock.unlock();
  if (Threads().current) {
    BackToDisplay();
  } else if (!RunAll()) {
    const int64_t ms = left_us < 0 ? 1 : (left_us + 999) / 1000;
    if (ms > 0) emscripten_sleep(static_cast<unsigned>(ms));
  }
  lock.lock();
}

}  // namespace tavro::platform

#else

namespace tavro::platform {

Worker::Worker(std::function<void()> run) : thread_(std::move(run)) {}

Worker::~Worker() { Join(); }

void Worker::Join() {
  if (thread_.joinable()) thread_.join();
}

bool Worker::Joinable() const { return thread_.joinable(); }

void Worker::Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

void Signal::NotifyAll() { changed_.notify_all(); }

}  // namespace tavro::platform

#endif

// The workers of a playing segment (the decoder's, the picture stage's) and the signal they
// and the display wait on.
//
// Where there are threads (the desktop; a page built with them), a worker is a thread and a
// signal a condition variable. A page without threads runs each worker as a fiber on the
// one thread there is: a worker runs until it would wait, and the display's waits hand the
// thread to the workers in turn until what the display waits for is there or its time is
// up, so that decoding happens between the display's frames, on the page's loop. The same
// code then runs both ways; only these two classes know which.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define TAVRO_VIDEO_FIBERS 1
#else
#include <chrono>
#include <condition_variable>
#include <thread>
#endif

namespace tavro::platform {

class Worker {
 public:
  explicit Worker(std::function<void()> run);
  ~Worker();  // joins
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits until the worker's function has returned; safe to call twice.
  void Join();
  bool Joinable() const;

  // A short pause of the calling worker when its source has nothing yet (a millisecond on a
  // thread; on a fiber, a turn for the others).
  static void Nap();

#ifdef TAVRO_VIDEO_FIBERS
  struct Fiber;  // worker.cpp's

 private:
  std::unique_ptr<Fiber> fiber_;
#else
 private:
  std::thread thread_;
#endif
};

class Signal {
 public:
  void NotifyAll();

  // Until pred() holds; `lock` holds the mutex that guards what pred reads.
  template <class Pred>
  void Wait(std::unique_lock<std::mutex>& lock, Pred pred) {
#ifdef TAVRO_VIDEO_FIBERS
    while (!pred()) Yield(lock, -1);
#else
    changed_.wait(lock, pred);
#endif
  }

  // Until pred() holds or wait_us have passed; what pred() says at the end.
  template <class Pred>
  bool WaitFor(std::unique_lock<std::mutex>& lock, int64_t wait_us, Pred pred) {
    if (wait_us < 0) wait_us = 0;
#ifdef TAVRO_VIDEO_FIBERS
    const int64_t deadline = NowUs() + wait_us;
    // On the display the workers get their turn at least once, also when pred() holds
    // already (without the sleep then): that turn is when they decode.
    if (!OnWorker()) Yield(lock, pred() ? 0 : wait_us);
    for (;;) {
      if (pred()) return true;
      const int64_t left = deadline - NowUs();
      if (left <= 0) return false;
      Yield(lock, left);
    }
#else
    return changed_.wait_for(lock, std::chrono::microseconds(wait_us), pred);
#endif
  }

 private:
#ifdef TAVRO_VIDEO_FIBERS
  // A worker gives the thread back to the display; the display lets every worker run once,
  // and when none of them changed anything (nothing will change before time passes), sleeps
  // on the page's loop for up to left_us (a millisecond when left_us < 0, not at all at 0).
  static void Yield(std::unique_lock<std::mutex>& lock, int64_t left_us);
  static bool OnWorker();
  static int64_t NowUs();
#else
  std::condition_variable changed_;
#endif
};

}  // namespace tavro::platform

// Runs a piece of test work on a thread of its own and fails the test, instead of hanging
// it, when the work stops making progress. Work that can report progress does so through
// its heartbeat and may run as long as it keeps beating; work that cannot must finish
// within the limit. A stall ends the test process with a failure: the stuck thread can be
// neither stopped nor safely left behind. Exceptions from the work reach the caller.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tavro::testing {

class Heartbeat {
 public:
  // Progress: `doing` names what comes next, for the failure message.
  void operator()(std::string doing) {
    std::lock_guard lock(state_->mutex);
    ++state_->beats;
    state_->doing = std::move(doing);
    state_->changed.notify_all();
  }

 private:
  friend void RunWatched(std::chrono::milliseconds, std::function<void(Heartbeat&)>, std::string);
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t beats = 0;
    bool done = false;
    std::string doing;
    std::exception_ptr error;
  };
  explicit Heartbeat(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// `stall`: the longest time allowed between two beats (or before the first, or the end).
// `doing` names the work until its first beat.
inline void RunWatched(std::chrono::milliseconds stall, std::function<void(Heartbeat&)> work,
                       std::string doing = "starting") {
  auto state = std::make_shared<Heartbeat::State>();
  state->doing = std::move(doing);
  std::thread worker([state, work = std::move(work)] {
    Heartbeat beat(state);
    std::exception_ptr error;
    try {
      work(beat);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    state->error = error;
    state->done = true;
    state->changed.notify_all();
  });
  std::unique_lock lock(state->mutex);
  for (;;) {
    const uint64_t seen = state->beats;
    if (!state->changed.wait_for(lock, stall, [&] { return state->done || state->beats != seen; })) {
      ADD_FAILURE() << "hang: no progress for " << stall.count() << " ms while " << state->doing;
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(1);
    }
    if (state->done) break;
  }
  const std::exception_ptr error = state->error;
  lock.unlock();
  worker.join();
  if (error) std::rethrow_exception(error);
}

// Work with no heartbeat: all of it within `limit`; `what` names it in the failure message.
inline void RunWatched(std::chrono::milliseconds limit, std::string what, const std::function<void()>& work) {
  RunWatched(limit, [&work](Heartbeat&) { work(); }, std::move(what));
}

}  // namespace tavro::testing

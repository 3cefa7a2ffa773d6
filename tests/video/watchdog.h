// Runs a piece of test work on a thread of its own and fails the test, instead of hanging
// it, when the work stops making progress: the work reports progress through its
// heartbeat, and a stall longer than the limit ends the test process with a failure (the
// stuck thread cannot be joined nor safely left behind).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavro::test {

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
  friend void RunWatched(std::chrono::milliseconds, std::function<void(Heartbeat&)>);
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t beats = 0;
    bool done = false;
    std::string doing = "starting";
  };
  explicit Heartbeat(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

inline void RunWatched(std::chrono::milliseconds stall, std::function<void(Heartbeat&)> work) {
  auto state = std::make_shared<Heartbeat::State>();
  std::thread worker([state, work = std::move(work)] {
    Heartbeat beat(state);
    work(beat);
    std::lock_guard lock(state->mutex);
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
  lock.unlock();
  worker.join();
}

}  // namespace tavro::test

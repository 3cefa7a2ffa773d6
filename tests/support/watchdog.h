// A guard for code that must return promptly: a hang fails the test program instead of
// blocking the suite.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace tavro::testing {

// Runs `body` on a thread of its own; when it has not returned within `seconds`, the whole
// program ends with a failure (the stuck thread cannot be stopped otherwise). Exceptions
// from `body` reach the caller.
inline void WithinSeconds(int seconds, const std::string& what, const std::function<void()>& body) {
  std::packaged_task<void()> task(body);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not return within %d s\n", what.c_str(), seconds);
    std::fflush(stderr);
    std::_Exit(1);
  }
  runner.join();
  done.get();
}

}  // namespace tavro::testing

#include "backend/speechd/speechd_speech.h"

#include <dlfcn.h>
#include <libspeechd.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace tavro::platform {
namespace {

// The run-time name of Debian's libspeechd.
constexpr const char* kLibrary = "libspeechd.so.2";
// A server that takes longer than this over one request has stopped answering.
constexpr auto kAnswerTimeout = std::chrono::seconds(3);
// Texts waiting for a slow server beyond this many are dropped: they would be stale.
constexpr size_t kMaxWaiting = 64;

using Clock = std::chrono::steady_clock;

struct Speechd {
  decltype(&spd_open2) Open2;
  decltype(&spd_close) Close;
  decltype(&spd_say) Say;
  decltype(&spd_cancel) Cancel;
};

// Loads the library; false with `why` set when it is missing or lacks a function.
bool Load(Speechd& lib, std::string& why) {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    why = dlerror();
    return false;
  }
  auto take = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    if (!fn) why = std::string(kLibrary) + " has no " + name;
    return fn != nullptr;
  };
  return take(lib.Open2, "spd_open2") && take(lib.Close, "spd_close") && take(lib.Say, "spd_say") &&
         take(lib.Cancel, "spd_cancel");
}

struct Job {
  bool stop = false;  // else a text
  bool interrupt = false;
  std::string text;
};

// What the title's thread and the speaking thread share; the speaking thread keeps it alive
// should it still be stuck in the server when the output is closed.
struct State {
  std::mutex m;
  std::condition_variable wake, finished_cv;
  std::deque<Job> jobs;
  bool quit = false;
  bool dead = false;      // silent for good
  bool finished = false;  // the speaking thread has ended
  bool busy = false;      // in a call to the library or the server, since busy_since
  Clock::time_point busy_since;
  int socket = -1;  // the connection's, to cut it when the server hangs

  // Once, on standard error; from then on the output drops everything. Under the lock.
  void GoSilent(const std::string& why) {
    if (dead) return;
    dead = true;
    jobs.clear();
    std::fprintf(stderr, "tavro: no speech: %s\n", why.c_str());
  }
  // A request that has waited too long for the server: give up on it. Under the lock.
  void CheckAnswering() {
    if (dead || !busy || Clock::now() - busy_since < kAnswerTimeout) return;
    GoSilent("speech-dispatcher does not answer");
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);  // wakes the speaking thread
  }
};

void Speak(const std::shared_ptr<State>& s) {
  Speechd lib{};
  std::string why;
  SPDConnection* connection = nullptr;
  {
    std::lock_guard lock(s->m);
    s->busy = true;
    s->busy_since = Clock::now();
  }
  if (Load(lib, why)) {
    char* error = nullptr;
    connection = lib.Open2("tavro", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (!connection) why = std::string("cannot reach speech-dispatcher") + (error ? std::string(": ") + error : "");
    std::free(error);
  }
  std::unique_lock lock(s->m);
  s->busy = false;
  if (!connection) s->GoSilent(why);
  else if (!s->dead) s->socket = connection->socket;
  while (connection && !s->quit && !s->dead) {
    s->wake.wait(lock, [&] { return s->quit || s->dead || !s->jobs.empty(); });
    if (s->quit || s->dead) break;
    Job job = std::move(s->jobs.front());
    s->jobs.pop_front();
    s->busy = true;
    s->busy_since = Clock::now();
    lock.unlock();
    bool ok = true;
    if (job.stop || job.interrupt) ok = lib.Cancel(connection) == 0;
    if (ok && !job.stop) ok = lib.Say(connection, SPD_TEXT, job.text.c_str()) >= 0;
    lock.lock();
    s->busy = false;
    if (!ok) s->GoSilent("speech-dispatcher stopped answering");
  }
  s->socket = -1;
  lock.unlock();
  if (connection) lib.Close(connection);
  lock.lock();
  s->finished = true;
  s->finished_cv.notify_all();
}

class SpeechdOutput : public SpeechOutput {
 public:
  SpeechdOutput() : state_(std::make_shared<State>()) {
    std::thread([s = state_] { Speak(s); }).detach();
  }
  ~SpeechdOutput() override {
    std::unique_lock lock(state_->m);
    state_->quit = true;
    state_->wake.notify_all();
    // A thread stuck in a hung server is cut loose: the program does not wait for it.
    if (state_->busy && state_->socket >= 0) ::shutdown(state_->socket, SHUT_RDWR);
    state_->finished_cv.wait_for(lock, kAnswerTimeout, [&] { return state_->finished; });
  }

  void Say(const std::string& utf8, bool interrupt) override { Push(Job{false, interrupt, utf8}); }
  void Stop() override { Push(Job{true, false, {}}); }

 private:
  void Push(Job job) {
    std::lock_guard lock(state_->m);
    state_->CheckAnswering();
    if (state_->dead) return;
    // What an interruption would cancel need not reach the server at all.
    if (job.stop || job.interrupt) state_->jobs.clear();
    if (state_->jobs.size() >= kMaxWaiting) return;
    state_->jobs.push_back(std::move(job));
    state_->wake.notify_one();
  }

  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<SpeechOutput> OpenSpeechd() { return std::make_unique<SpeechdOutput>(); }

}  // namespace tavro::platform

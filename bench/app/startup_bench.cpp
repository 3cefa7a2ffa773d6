// From exec to the first presented frame, the title against the minimal SDL program, both
// started the same way: exec with present_probe preloaded, which notes when the first
// frame was shown; then the program is ended. Alternating rounds, medians.
//   bench_startup PROBE_SO ROUNDS -- TITLE ARGS... -- REFERENCE ARGS...
// prints "ours_ms N", "reference_ms N" and "ratio N".
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Milliseconds from exec to the first present; negative when none came within 20 s.
double Once(const std::string& probe, const std::vector<char*>& argv, const std::string& mark) {
  unlink(mark.c_str());
  const long long t0 = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LD_PRELOAD", probe.c_str(), 1);
    setenv("TAVRO_BENCH_PRESENT_FILE", mark.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  long long t1 = -1;
  while (NowNs() - t0 < 20'000'000'000LL) {
    std::ifstream in(mark);
    if (in >> t1) break;
    t1 = -1;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    usleep(500);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return t1 < 0 ? -1 : static_cast<double>(t1 - t0) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  const std::string probe = argv[1];
  const int rounds = std::atoi(argv[2]);
  std::vector<char*> ours, ref;
  int i = 4;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) ours.push_back(argv[i]);
  for (++i; i < argc; ++i) ref.push_back(argv[i]);
  ours.push_back(nullptr);
  ref.push_back(nullptr);
  const std::string mark = "/tmp/tavro-startup-" + std::to_string(getpid());
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    const double x = Once(probe, ours, mark), y = Once(probe, ref, mark);
    if (x < 0 || y < 0) {
      std::fprintf(stderr, "bench_startup: no frame was presented\n");
      return 1;
    }
    a.push_back(x);
    b.push_back(y);
  }
  unlink(mark.c_str());
  std::printf("ours_ms %.2f\nreference_ms %.2f\nratio %.3f\n", Median(a), Median(b), Median(a) / Median(b));
  return 0;
}

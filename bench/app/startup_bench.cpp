// From exec to the first presented frame, the title against the minimal SDL program, both
// started the same way: exec with present_probe preloaded, which notes when the first
// frame was shown (the title's is black, as the reference's), and for the title also when
// the first frame with a picture was (the splash); then the program is ended. Alternating
// rounds, medians.
//   bench_startup PROBE_SO ROUNDS -- TITLE ARGS... -- REFERENCE ARGS...
// prints "ours_ms N", "reference_ms N", "ratio N" and "ours_picture_ms N".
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

long long ReadMark(const std::string& path) {
  long long t = -1;
  std::ifstream in(path);
  return in >> t ? t : -1;
}

struct Times {
  double first_ms = -1;    // exec to the first present
  double picture_ms = -1;  // exec to the first present of a frame that is not all black
};

// From exec to the first present and, with `picture` set, to the first picture; negative
// when it did not come within 20 s.
Times Once(const std::string& probe, const std::vector<char*>& argv, const std::string& mark, bool picture) {
  const std::string picture_mark = mark + ".picture";
  unlink(mark.c_str());
  unlink(picture_mark.c_str());
  const long long t0 = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LD_PRELOAD", probe.c_str(), 1);
    setenv("TAVRO_BENCH_PRESENT_FILE", mark.c_str(), 1);
    if (picture) setenv("TAVRO_BENCH_PICTURE_FILE", picture_mark.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  long long t1 = -1, t2 = -1;
  while (NowNs() - t0 < 20'000'000'000LL) {
    if (t1 < 0) t1 = ReadMark(mark);
    if (picture && t2 < 0) t2 = ReadMark(picture_mark);
    if (t1 >= 0 && (!picture || t2 >= 0)) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(500);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  unlink(picture_mark.c_str());
  Times t;
  if (t1 >= 0) t.first_ms = static_cast<double>(t1 - t0) / 1e6;
  if (t2 >= 0) t.picture_ms = static_cast<double>(t2 - t0) / 1e6;
  return t;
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
  std::vector<double> a, b, pictures;
  for (int r = 0; r < rounds; ++r) {
    const Times x = Once(probe, ours, mark, true), y = Once(probe, ref, mark, false);
    if (x.first_ms < 0 || y.first_ms < 0) {
      std::fprintf(stderr, "bench_startup: no frame was presented\n");
      return 1;
    }
    if (x.picture_ms < 0) {
      std::fprintf(stderr, "bench_startup: the title showed no picture\n");
      return 1;
    }
    a.push_back(x.first_ms);
    b.push_back(y.first_ms);
    pictures.push_back(x.picture_ms);
  }
  unlink(mark.c_str());
  std::printf("ours_ms %.2f\nreference_ms %.2f\nratio %.3f\nours_picture_ms %.2f\n", Median(a), Median(b),
              Median(a) / Median(b), Median(pictures));
  return 0;
}

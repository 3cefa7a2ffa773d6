#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tavro::testing {

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

void MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
}

Fd OpenOutput(const std::filesystem::path& p) {
  Fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw std::runtime_error("cannot write " + p.string() + ": " + std::strerror(errno));
  return fd;
}

// Reads what is there without waiting; false once the other end is closed.
bool Drain(Fd& fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return true;
    } else {
      fd.reset();
      return false;
    }
  }
}

}  // namespace

RunResult RunProgram(const ProgramRun& run) {
  if (run.argv.empty()) throw std::invalid_argument("RunProgram: no program");
  std::vector<char*> argv;
  for (const auto& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The environment is put together before the fork: the child of a threaded process may
  // only make async-signal-safe calls.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!run.env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : run.env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Where the output goes: the named files, else pipes read into the result.
  Fd out_read, out_write, err_read, err_write;
  const bool joined = !run.out_file.empty() && run.out_file == run.err_file;
  if (run.out_file.empty()) MakePipe(out_read, out_write);
  else out_write = OpenOutput(run.out_file);
  if (joined) err_write.reset(::dup(out_write.get()));
  else if (run.err_file.empty()) MakePipe(err_read, err_write);
  else err_write = OpenOutput(run.err_file);
  Fd fail_read, fail_write;  // errno from a failed exec
  MakePipe(fail_read, fail_write);
  const std::string dir = run.dir.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // A process group of its own, so that the time limit reaches what it starts in turn.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(out_write.get(), STDOUT_FILENO);
    ::dup2(err_write.get(), STDERR_FILENO);
    if (dir.empty() || ::chdir(dir.c_str()) == 0) ::execvpe(argv[0], argv.data(), envp.data());
    const int e = errno;
    [[maybe_unused]] ssize_t w = ::write(fail_write.get(), &e, sizeof e);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  out_write.reset();
  err_write.reset();
  fail_write.reset();
  for (Fd* fd : {&out_read, &err_read})
    if (fd->get() >= 0) ::fcntl(fd->get(), F_SETFL, O_NONBLOCK);

  RunResult result;
  using Clock = std::chrono::steady_clock;
  const auto term_at = Clock::now() + run.limit;
  const auto kill_at = term_at + std::chrono::seconds(10);
  bool termed = false, killed = false;
  int raw = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &raw, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    const auto now = Clock::now();
    if (!termed && now >= term_at) {
      ::kill(-pid, SIGTERM);
      termed = result.timed_out = true;
    } else if (!killed && now >= kill_at) {
      ::kill(-pid, SIGKILL);
      killed = true;
    }
    pollfd fds[2];
    nfds_t n = 0;
    for (Fd* fd : {&out_read, &err_read})
      if (fd->get() >= 0) fds[n++] = {fd->get(), POLLIN, 0};
    // Short waits: the end of the program is seen by waitpid, not by the pipes, which a
    // process it started may hold open.
    ::poll(fds, n, 20);
    if (out_read.get() >= 0) Drain(out_read, result.out);
    if (err_read.get() >= 0) Drain(err_read, result.err);
  }
  if (out_read.get() >= 0) Drain(out_read, result.out);
  if (err_read.get() >= 0) Drain(err_read, result.err);

  int exec_errno = 0;
  if (::read(fail_read.get(), &exec_errno, sizeof exec_errno) == sizeof exec_errno) {
    result.err += "cannot run " + run.argv[0] + (dir.empty() ? "" : " in " + dir) + ": " + std::strerror(exec_errno) + "\n";
    result.status = 127;
    return result;
  }
  result.status = WIFEXITED(raw) && !result.timed_out ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace tavro::testing

// Running a program on Windows: CreateProcessW with a command line quoted as the C runtime
// splits it back, the environment block of the test's own with the run's on top, and the
// output through pipes (read on threads of their own) or into files.
#include <windows.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <thread>

#include "run_program.h"

namespace tavro::testing {
namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds
// a blank or a quote, backslashes doubled only before a quote.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  void reset(HANDLE h = nullptr) {
    if (h_ && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

SECURITY_ATTRIBUTES Inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

void MakePipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &sa, 0)) throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);  // only the child's end is inherited
  read_end.reset(r);
  write_end.reset(w);
}

HANDLE OpenOutput(const std::filesystem::path& p) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  HANDLE h = ::CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + p.string());
  return h;
}

void ReadAll(HANDLE h, std::string* into) {
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into->append(buf, n);
}

// The test's environment with the run's own on top, as CreateProcessW takes it (names
// compared without regard to case, as Windows does).
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& extra) {
  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return ::_wcsicmp(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::wstring, std::wstring, NoCase> vars;
  if (wchar_t* env = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
      const std::wstring entry = e;
      const size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries begin with '='
      if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(env);
  }
  for (const auto& [name, value] : extra) vars[Wide(name)] = Wide(value);
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L"=" + value + L'\0';
  return block + L'\0';
}

}  // namespace

RunResult RunProgram(const ProgramRun& run) {
  if (run.argv.empty()) throw std::invalid_argument("RunProgram: no program");
  std::wstring command;
  for (const std::string& a : run.argv) command += (command.empty() ? L"" : L" ") + Quote(Wide(a));
  std::wstring env = EnvironmentBlock(run.env);

  Handle out_read, out_write, err_read, err_write;
  const bool joined = !run.out_file.empty() && run.out_file == run.err_file;
  if (run.out_file.empty()) MakePipe(out_read, out_write);
  else out_write.reset(OpenOutput(run.out_file));
  if (joined) {
    HANDLE dup = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), out_write.get(), ::GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS);
    err_write.reset(dup);
  } else if (run.err_file.empty()) {
    MakePipe(err_read, err_write);
  } else {
    err_write.reset(OpenOutput(run.err_file));
  }
  SECURITY_ATTRIBUTES sa = Inheritable();
  Handle null_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = null_in.get();
  si.hStdOutput = out_write.get();
  si.hStdError = err_write.get();
  PROCESS_INFORMATION pi{};
  const std::wstring dir = run.dir.wstring();
  RunResult result;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        env.data(), dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    result.err = "cannot run " + run.argv[0] + (dir.empty() ? "" : " in " + run.dir.string()) + ": error " +
                 std::to_string(::GetLastError()) + "\n";
    result.status = 127;
    return result;
  }
  Handle process(pi.hProcess), thread(pi.hThread);
  out_write.reset();
  err_write.reset();
  std::thread out_reader, err_reader;
  if (out_read.get()) out_reader = std::thread(ReadAll, out_read.get(), &result.out);
  if (err_read.get()) err_reader = std::thread(ReadAll, err_read.get(), &result.err);

  // No SIGTERM here: past its limit the program is ended at once.
  const auto limit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(run.limit).count();
  if (::WaitForSingleObject(process.get(), static_cast<DWORD>(limit_ms)) == WAIT_TIMEOUT) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    result.timed_out = true;
  }
  if (out_reader.joinable()) out_reader.join();
  if (err_reader.joinable()) err_reader.join();
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  result.status = result.timed_out ? -1 : static_cast<int>(code);
  return result;
}

}  // namespace tavro::testing

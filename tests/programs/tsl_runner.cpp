/*
 * Starts a program as a child with its three standard streams on pipes, feeds it input, collects
 * what it prints and reports how it ended. start_program forks and returns a record that owns the
 * child and the pipe ends. wait_for_output may read part of the output into that record;
 * finish_program begins from that text, drains both pipes and reaps the child. run_program joins
 * the two steps, and kepl_folder uses it to run a program text in a scratch folder.
 */
#include "tsl_runner.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

std::string source_dir() { return TSL_SOURCE_DIR; }

scratch_folder::scratch_folder() {
  std::string pattern = (fs::temp_directory_path() / "tsl_test_XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated copy. If it
  // fails, root stays empty and the destructor removes nothing.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  char *made = mkdtemp(buffer.data());
  root = made ? made : "";
}

scratch_folder::~scratch_folder() {
  // With an error_code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  if (!root.empty()) fs::remove_all(root, ignored);
}

std::string scratch_folder::write(const std::string &relative, const std::string &text) const {
  fs::path full = fs::path(root) / relative;
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << text;
  return full.string();
}

std::string scratch_folder::make_folder(const std::string &relative) const {
  fs::path full = fs::path(root) / relative;
  fs::create_directories(full);
  return full.string();
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string scratch_folder::read(const std::string &relative) const {
  return read_file((fs::path(root) / relative).string());
}

tsl_process start_program(const std::vector<std::string> &args,
                          const tsl_run_options &options) {
  tsl_process process;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // The record still has pid -1 here, which finish_program turns into a result with status -1.
  if (pipe(out_pipe) || pipe(err_pipe) || pipe(in_pipe)) return process;

  // The child sees the test's own entries, never an inherited one of the
  // same name ahead of them (getenv finds the first), and no DISPLAY when
  // it runs headless, whatever terminal the suite was started from.
  auto set_by_test = [&](const std::string &entry) {
    // The name keeps its '=', so an own entry "PATH=x" replaces "PATH=y" but not "PATHS=z".
    std::string name = entry.substr(0, entry.find('=') + 1);
    if (options.headless && name == "DISPLAY=") return true;
    for (const std::string &own : options.env_set)
      if (own.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    if (!set_by_test(entry)) env.push_back(entry);
  }
  for (const std::string &entry : options.env_set) env.push_back(entry);
  // These pointers lead into the strings of env, so env must be complete before they are taken.
  // The same holds for argv and argv_text.
  std::vector<char *> envp;
  for (std::string &entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text;
  argv_text.push_back(options.binary);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Streams 0, 1 and 2 are copies by now. If the child kept in_pipe[1] open, it would never see
    // the end of its own input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    // The exit status tells which step failed: 126 the folder, 125 a limit, 127 the exec. _exit
    // leaves out the exit handlers and stream buffers inherited from the test process.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    for (const auto &[resource, most] : options.limits) {
      rlimit limit{};
      const auto which = __rlimit_resource_t(resource);
      // Reads the hard limit first, so that only the soft one changes.
      getrlimit(which, &limit);
      limit.rlim_cur = rlim_t(most);
      if (setrlimit(which, &limit) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, reading the child's output would never reach its end, and
  // finish_program would wait until its timeout.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Writing to a child that has already exited would otherwise end the whole test process.
  signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty())
    (void)!write(in_pipe[1], options.input.data(), options.input.size());
  if (options.keep_input_open)
    process.in_fd = in_pipe[1];
  else
    close(in_pipe[1]);
  process.pid = child;
  process.out_fd = out_pipe[0];
  process.err_fd = err_pipe[0];
  return process;
}

// The fields start at -1 from their initialisers, so the assignment's end_child finds nothing to
// end.
tsl_process::tsl_process(tsl_process &&other) noexcept { *this = std::move(other); }

tsl_process &tsl_process::operator=(tsl_process &&other) noexcept {
  if (this == &other) return *this;
  // Ends the child this record held before its pid and descriptors are overwritten.
  end_child();
  pid = other.pid;
  out_fd = other.out_fd;
  err_fd = other.err_fd;
  in_fd = other.in_fd;
  output_so_far = std::move(other.output_so_far);
  // The emptied source no longer owns the child, so its destructor does nothing.
  other.pid = other.out_fd = other.err_fd = other.in_fd = -1;
  return *this;
}

tsl_process::~tsl_process() { end_child(); }

void tsl_process::end_child() {
  for (int *fd : {&in_fd, &out_fd, &err_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // The test matters because kill with pid -1 would signal every process the user may signal.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

bool process_ended(const tsl_process &process) {
  siginfo_t info = {};
  // WNOWAIT leaves the child to be reaped later. With WNOHANG the call also returns 0 while the
  // child runs, leaving si_pid 0, hence the comparison.
  return waitid(P_PID, id_t(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == process.pid;
}

bool wait_for_output(tsl_process &process, const std::string &text, int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  char buffer[4096];
  while (process.output_so_far.find(text) == std::string::npos) {
    // Counted anew from a fixed deadline, so a slow trickle of output cannot extend the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    struct pollfd fd = {process.out_fd, POLLIN, 0};
    if (poll(&fd, 1, int(left)) <= 0) continue;
    ssize_t n = read(process.out_fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    process.output_so_far.append(buffer, size_t(n));
  }
  return true;
}

tsl_result finish_program(tsl_process &process, int timeout_seconds) {
  tsl_result result;
  if (process.pid < 0) return result;
  if (process.in_fd >= 0) {
    // Gives a child still reading its input the end of it, so that it can finish.
    close(process.in_fd);
    process.in_fd = -1;
  }
  result.output = process.output_so_far;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool out_open = true, err_open = true;
  char buffer[4096];
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      result.timed_out = true;
      // The text gathered so far is kept. A child ended by this signal did not exit normally, so
      // status stays -1.
      kill(process.pid, SIGKILL);
      break;
    }
    // poll skips a negative descriptor, so a finished stream drops out while the other is read.
    // Watching both keeps the child from blocking on a full pipe nobody reads.
    struct pollfd fds[2] = {{out_open ? process.out_fd : -1, POLLIN, 0},
                            {err_open ? process.err_fd : -1, POLLIN, 0}};
    if (poll(fds, 2, int(left)) <= 0) continue;
    // Any event counts, since a hang-up can arrive without POLLIN; read then returns 0 and closes
    // the stream's turn.
    if (fds[0].revents) {
      ssize_t n = read(process.out_fd, buffer, sizeof buffer);
      if (n > 0) result.output.append(buffer, size_t(n)); else out_open = false;
    }
    if (fds[1].revents) {
      ssize_t n = read(process.err_fd, buffer, sizeof buffer);
      if (n > 0) result.errors.append(buffer, size_t(n)); else err_open = false;
    }
  }
  close(process.out_fd);
  close(process.err_fd);
  process.out_fd = process.err_fd = -1;
  int status = 0;
  struct rusage usage {};
  // wait4 also yields this child's own resource usage. Once it is reaped the pid may be reused, so
  // the record must forget it before end_child runs.
  wait4(process.pid, &status, 0, &usage);
  process.pid = -1;
  result.peak_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

tsl_result run_program(const std::vector<std::string> &args, const tsl_run_options &options) {
  tsl_process process = start_program(args, options);
  return finish_program(process, options.timeout_seconds);
}

kepl_folder::kepl_folder(const std::string &prims_folder) {
  scratch.write("tslrc", "search_path = " + prims_folder + "\n");
}

tsl_result kepl_folder::run(const std::string &program, const std::string &input) const {
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.input = input;
  return run_program({"p.kepl"}, options);
}

// For example, "parsed ok\nrunning...\n42\n" gives "42\n".
std::string run_output(const tsl_result &result) {
  const std::string running = "parsed ok\nrunning...\n";
  std::size_t at = result.output.find(running);
  if (at == std::string::npos) return "<not run> " + result.output;
  return result.output.substr(at + running.size());
}

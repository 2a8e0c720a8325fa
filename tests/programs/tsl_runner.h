// Runs the real tsl for whole-program tests: a scratch folder per test,
// the program's console text, its exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct tsl_result {
  int status = -1;      // exit status, or -1 when it did not exit normally
  bool timed_out = false;
  std::string output;   // standard output
  std::string errors;   // standard error
  long peak_kb = 0;     // the largest resident set the program reached, in KB
};

struct tsl_run_options {
  std::string cwd;                    // current folder (the scratch folder when empty)
  std::vector<std::string> env_set;   // NAME=value entries, in place of inherited ones of that name
  std::string input;                  // standard input
  int timeout_seconds = 20;
  bool headless = true;               // DISPLAY removed
  bool keep_input_open = false;       // start_program: standard input stays open (in_fd)
  std::string binary = TSL_BINARY;    // the program to run
  // Limits the child sets on itself before it runs the program: setrlimit
  // resources (RLIMIT_AS, RLIMIT_STACK, ...) with the bytes or count.
  std::vector<std::pair<int, unsigned long>> limits;
};

tsl_result run_program(const std::vector<std::string> &args, const tsl_run_options &options);

// The same in two steps, for tests that act on the running program. The
// record owns the child: one that goes out of scope before finish_program
// (a test that failed half-way) kills and reaps it and closes its pipes,
// so no tsl outlives its test.
struct tsl_process {
  int pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  int in_fd = -1;             // standard input, when kept open: finish_program closes it
  std::string output_so_far;  // read by wait_for_output

  tsl_process() = default;
  tsl_process(tsl_process &&other) noexcept;
  tsl_process &operator=(tsl_process &&other) noexcept;
  tsl_process(const tsl_process &) = delete;
  tsl_process &operator=(const tsl_process &) = delete;
  ~tsl_process();
  void end_child();  // kills and reaps a child still running, closes the pipes
};
tsl_process start_program(const std::vector<std::string> &args, const tsl_run_options &options);
tsl_result finish_program(tsl_process &process, int timeout_seconds);

// Reads the program's standard output until it holds text; false when the
// output ends or the time runs out first.
bool wait_for_output(tsl_process &process, const std::string &text, int timeout_seconds);

// The process has ended (it is not reaped: finish_program still reads
// its status).
bool process_ended(const tsl_process &process);

// A fresh scratch folder under the system's temporary folder.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  const std::string &path() const { return root; }
  // Writes a file (folders made as needed) and returns its full path.
  std::string write(const std::string &relative, const std::string &text) const;
  std::string make_folder(const std::string &relative) const;
  std::string read(const std::string &relative) const;

 private:
  std::string root;
};

// The whole content of a file; empty when it does not open.
std::string read_file(const std::string &path);

// The repository root (kepl_prims, examples).
std::string source_dir();

// A scratch folder whose tslrc finds kepl_prims in the folder given (the
// repository's by default); each run writes the program to p.kepl there
// and runs it with the standard input given.
class kepl_folder {
 public:
  explicit kepl_folder(const std::string &prims_folder = source_dir());
  tsl_result run(const std::string &program, const std::string &input = "") const;

 private:
  scratch_folder scratch;
};

// What a run printed after "parsed ok\nrunning...\n", or "<not run> " and
// the whole standard output when it did not get that far.
std::string run_output(const tsl_result &result);

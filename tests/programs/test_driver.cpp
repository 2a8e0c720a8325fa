/*
 * Runs the tsl program as a child process in scratch folders and compares its printed text and
 * exit status with what is expected. Tables of cases go through CASE_TABLE to a check function,
 * while set-ups that differ more are tests of their own. A run is prepared by writing a tslrc and
 * a program into the scratch folder and making a folder there the current one. Successful runs are
 * compared with the text parsed_ok builds, so a change to the start-up messages touches many tests
 * at once.
 */
#include "program_cases.h"
#include "tsl_runner.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The name goes through test_name, so "use_shm only" runs as use_shm_only; two names that reduce
// to the same text would clash within the table.
struct command_case {
  const char *name;
  std::vector<std::string> args;
  const char *expected_output;
  int expected_status;
};

// Command lines that never reach the parser.
const command_case command_cases[] = {
    {"nothing", {}, "No KEPL file specified.\n", 1},
    {"use_shm only", {"-use_shm"}, "No KEPL file specified.\n", 1},
    {"depth and value", {"-depth", "8"}, "No KEPL file specified.\n", 1},
    {"starting frame last", {"-starting_frame"}, "No KEPL file specified.\n", 1},
    {"missing file", {"no_such_file.kepl"},
     "Unable to open file: no_such_file.kepl\n        no such file or directory\n", 1},
    {"folder as file", {"."}, "Unable to open file: .\n        is a folder\n", 1},
};

void check_command(const command_case &c) {
  scratch_folder scratch;
  // A run that finds no tslrc prints a line about it, as NoRcFileUsesTheFolderAboveTsl expects;
  // this file keeps that line out of the comparison.
  scratch.write("tslrc", "search_path = .\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program(c.args, options);
  EXPECT_EQ(r.output, c.expected_output) << c.name;
  EXPECT_EQ(r.status, c.expected_status) << c.name;
}
CASE_TABLE(Driver, CommandLinesWithoutAFile, command_cases, check_command);

const char *empty_program = "do main;\nprocedure main is\nend;\n";

// The lines of a run that parsed: the file, then kepl_prims as found.
std::string parsed_ok(const std::string &program) {
  // Takes the program's path exactly as given on the command line, since the run echoes it
  // unchanged.
  return "parsing...\nreading " + program + "\nreading kepl_prims\nparsed ok\nrunning...\n";
}

// tslrc in a grandparent of the current folder; its search folder holds
// kepl_prims two folders down.
TEST(Driver, RcFileFoundInAGrandparentAndSearchFoldersReachSubfolders) {
  scratch_folder scratch;
  // The first folder is never created, so the search has to pass over it and go on to lib.
  scratch.write("tslrc", "search_path = " + scratch.path() + "/none " + scratch.path() + "/lib\n");
  scratch.write("lib/config/prims/kepl_prims", read_file(source_dir() + "/kepl_prims"));
  std::string program = scratch.write("a/b/my scene.kepl", empty_program);
  tsl_run_options options;
  options.cwd = scratch.path() + "/a/b";
  // The 3 belongs to -starting_frame; the path after it must still be taken as the source file.
  tsl_result r = run_program({"-starting_frame", "3", program}, options);
  EXPECT_EQ(r.output, parsed_ok(program));
  EXPECT_EQ(r.status, 0);
}

// The values index the array of expected texts in check_rc, so both must keep the same order.
enum rc_outcome { no_search_path, prims_not_found, parsed };
struct rc_case {
  const char *name;
  std::string rc;
  rc_outcome outcome;
};
// Must stay above rc_cases: both are initialised at run time in the order they are defined, and
// the table's strings are built from this one.
const std::string prims_folder = source_dir();
const rc_case rc_cases[] = {
    {"no search_path line", "# nothing here\nsearch_path= x\n", no_search_path},
    {"empty rc file", "", no_search_path},
    {"indented line does not count", "  search_path = /x\n", no_search_path},
    {"search folder without kepl_prims", "search_path = /nonexistent_folder\n", prims_not_found},
    {"the last line wins", "search_path = " + prims_folder + "\nsearch_path = /nonexistent\n",
     prims_not_found},
    {"last line without a line end", "search_path = /nonexistent " + prims_folder, parsed},
    {"CR LF line end", "search_path = /nonexistent " + prims_folder + "\r\n", parsed},
};

void check_rc(const rc_case &c) {
  scratch_folder scratch;
  scratch.write("tslrc", c.rc);
  std::string program = scratch.write("p.kepl", empty_program);
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({program}, options);
  // All three texts are built for each case and the outcome picks one. Without a search path the
  // run stops before it parses; without kepl_prims it has already named the program.
  const std::string expected[] = {
      "tslrc contains no search_path\n",
      "parsing...\nreading " + program +
          "\nError - can not find configuration file: kepl_prims\n"
          "        searched the folders named in " + scratch.path() + "/tslrc\n"
          "parse error\n",
      parsed_ok(program)};
  EXPECT_EQ(r.output, expected[c.outcome]) << c.name;
  EXPECT_EQ(r.status, c.outcome == parsed ? 0 : 1) << c.name;
}
CASE_TABLE(Driver, RcFileOutcomes, rc_cases, check_rc);

// A copy of tsl in a folder of its own, with kepl_prims in the folder
// above it, so that the default search folder does not depend on where
// the build folder lies.
TEST(Driver, NoRcFileUsesTheFolderAboveTsl) {
  scratch_folder scratch;
  scratch.write("lib/kepl_prims", read_file(source_dir() + "/kepl_prims"));
  // The copy sits in bin and kepl_prims in its sibling lib, so the default search starts at the
  // folder holding both and descends. The current folder, work, is a third sibling and cannot
  // supply the file.
  std::string tsl = scratch.make_folder("bin") + "/tsl";
  std::filesystem::copy_file(TSL_BINARY, tsl);
  std::filesystem::permissions(tsl, std::filesystem::perms::owner_all);
  std::string program = scratch.write("work/p.kepl", empty_program);
  tsl_run_options options;
  options.cwd = scratch.path() + "/work";
  options.binary = tsl;
  tsl_result r = run_program({program}, options);
  EXPECT_EQ(r.output, "tslrc not found, using default search paths\n" + parsed_ok(program));
  EXPECT_EQ(r.status, 0);
}

TEST(Driver, IncludesAreFoundThroughTheSearchFolders) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + " " + scratch.path() + "/parts\n");
  // The file lies one folder below the one named in the search path, so it is found only by
  // descending. The output shows the name as the include wrote it, without the folder.
  scratch.write("parts/shapes/inc.kepl", "procedure helper is\nend;\n");
  std::string program = scratch.write("p.kepl", "do main;\ninclude 'inc.kepl';\nprocedure main is\nend;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({program}, options);
  EXPECT_EQ(r.output, "parsing...\nreading " + program + "\nreading kepl_prims\nreading inc.kepl\n"
                      "parsed ok\nrunning...\n");
  EXPECT_EQ(r.status, 0);
}

struct line_end_case {
  const char *name;
  const char *line_end;
};
const line_end_case line_end_cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}};

void check_error_position(const line_end_case &c) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  std::string le = c.line_end;
  // The undeclared x stands on the third line after two blanks. A CR LF counted as two line ends
  // would shift the number 3.
  std::string program = scratch.write(
      "p.kepl", "do main;" + le + "procedure main is" + le + "  x := 1;" + le + "end;" + le);
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({program}, options);
  EXPECT_NE(r.output.find("line #3 of file " + program + "\n"), std::string::npos)
      << r.output;
  // The echoed source stops after the offending word, and the caret line keeps the two blanks that
  // put it under x.
  EXPECT_NE(r.output.find("\n  x\n  ^\n"), std::string::npos) << r.output;
  // 12 is the length of "parse error" with its line end and must change along with that text.
  EXPECT_EQ(r.output.substr(r.output.size() - 12), "parse error\n");
  EXPECT_EQ(r.status, 1);
}
CASE_TABLE(Driver, ParseErrorPositionsInLfAndCrLfFiles, line_end_cases, check_error_position);

// A source file that exists but may not be read says why, as a missing
// one does.
TEST(Driver, UnreadableSourceGivesTheReason) {
  // File permissions do not stop root, so the run would succeed and the case would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  std::string program = scratch.write("p.kepl", empty_program);
  // Stops the test if the mode cannot be changed, since a readable file would simply run.
  ASSERT_EQ(chmod(program.c_str(), 0), 0);
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  EXPECT_EQ(r.output, "Unable to open file: p.kepl\n        permission denied\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Driver, PathWithBlanksIsOneArgumentAndLongPathsAreReportedWhole) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result blanks = run_program({"my missing scene.kepl"}, options);
  EXPECT_EQ(blanks.output,
            "Unable to open file: my missing scene.kepl\n        no such file or directory\n");
  // At 300 characters the name exceeds the 255 limit in the message, which must still print it
  // uncut.
  std::string long_name(300, 'q');
  tsl_result long_path = run_program({long_name}, options);
  EXPECT_EQ(long_path.output, "Unable to open file: " + long_name +
                                 "\n        the path is longer than 255 characters\n");
  // The last source argument wins; a relative path opens from the
  // current folder.
  scratch.write("real one.kepl", empty_program);
  // No first.kepl exists, so opening it would end the run with an error instead of the parsed
  // text.
  tsl_result last = run_program({"first.kepl", "real one.kepl"}, options);
  EXPECT_EQ(last.output, parsed_ok("real one.kepl"));
}
// Programs that write a line and then run on for good without a write,
// a read or a picture: a while loop, counted loops and recursion alone.
struct endless_case {
  // The status is 128 plus the signal's number: 128 + 2 = 130 for SIGINT, 128 + 15 = 143 for
  // SIGTERM.
  const char *name;
  const char *program;
  int signal;
  int status;
};
const char *endless_while =
    "do main;\nprocedure main is\n  integer i = 0;\n  writeln 'looping';\n"
    "  while true do\n    i = i + 1;\n  end;\nend;\n";
const char *endless_for =
    "do main;\nprocedure main is\n  integer i, j, k = 0;\n  writeln 'looping';\n"
    "  for i = 1 .. 2147483647 do\n    for j = 1 .. 2147483647 do\n      k = k + 1;\n"
    "    end;\n  end;\nend;\n";
// Each call with n above 0 makes two more, so f 62 takes 2^63 - 1 calls, yet at most 63 are active
// at once. It runs on without exhausting the stack, and the second writeln is not reached in the
// time of the test.
const char *endless_calls =
    "do main;\nfunction f integer n; return integer r = 0; is\n"
    "  if n > 0 then\n    r = (f (n - 1)) + (f (n - 1));\n  end;\nend;\n"
    "procedure main is\n  writeln 'looping';\n  writeln f 62;\nend;\n";
const endless_case endless_cases[] = {
    {"while loop, SIGINT", endless_while, SIGINT, 130},
    {"while loop, SIGTERM", endless_while, SIGTERM, 143},
    {"counted loops, SIGINT", endless_for, SIGINT, 130},
    {"counted loops, SIGTERM", endless_for, SIGTERM, 143},
    {"recursion, SIGINT", endless_calls, SIGINT, 130},
    {"recursion, SIGTERM", endless_calls, SIGTERM, 143},
};

// Headless, with standard output a pipe: the line written before the
// stretch reaches the pipe while the program runs on, and one interrupt
// ends the run at once with 128 + the signal, the text kept.
void check_endless_run(const endless_case &c) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  std::string program = scratch.write("p.kepl", c.program);
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_process process = start_program({program}, options);
  // Waiting for the line proves that it is not held back in a buffer, and that the program is
  // already running when the signal is sent.
  EXPECT_TRUE(wait_for_output(process, "looping\n", 20))
      << "the text stayed unwritten: " << process.output_so_far;
  // A run that had ended by itself would make the signal pointless, so it must still be alive
  // here.
  EXPECT_FALSE(process_ended(process));
  kill(process.pid, c.signal);
  tsl_result r = finish_program(process, 10);
  EXPECT_FALSE(r.timed_out) << "the run went on after the interrupt";
  EXPECT_EQ(r.status, c.status);
  // Compares everything from the start of the run, so text lost or added by the interrupt fails
  // the case.
  EXPECT_EQ(r.output, parsed_ok(program) + "looping\n");
}
CASE_TABLE(Driver, AnInterruptEndsARunThatNeitherWritesNorReads, endless_cases,
           check_endless_run);
}  // namespace

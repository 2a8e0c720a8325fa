// Whole-program tests of the run's limits: array bounds that give no
// element count, a frame number at the largest int, a starting frame
// that leaves no room, and source files that open but do not read.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct limit_case {
  const char *name;
  std::string program;
  int status;
  std::string output;  // what follows "running..."
};

void check_limit(const limit_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program);
  EXPECT_EQ(run_output(r), c.output) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

// Runs tsl with the arguments in a scratch folder whose tslrc finds the
// repository's kepl_prims, with the program (when given) in p.kepl.
tsl_result run_with_args(const std::vector<std::string> &args, const std::string &program = "") {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  if (!program.empty()) scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  return run_program(args, options);
}

std::string main_program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

const limit_case array_bounds_cases[] = {
    {"one below empty", main_program("  integer a[5..3];\n  writeln 'after';\n"), 255,
     "Error - array bounds 5..3 are reversed\n"},
    {"empty dimension stays accepted",
     main_program("  integer a[5..4];\n  writeln min a ' ' max a;\n"), 0, "5 4\n"},
    {"two reversed dimensions",
     main_program("  integer n = -2;\n  scalar a[1..2][3..n];\n  writeln 'after';\n"), 255,
     "Error - array bounds 3..-2 are reversed\n"},
    {"reversed after a valid dimension",
     main_program("  integer a[0..9][-1..-5];\n"), 255,
     "Error - array bounds -1..-5 are reversed\n"},
    {"bounds across the int range",
     main_program("  integer a[2147483647..-2147483648];\n"), 255,
     "Error - array bounds 2147483647..-2147483648 are reversed\n"},
};
CASE_TABLE(RunLimits, ArrayBounds, array_bounds_cases, check_limit);

const std::string small_picture =
    "picture pic with show_pictures = false; save_pictures = true;\n"
    "  width = 8; height = 8; is sphere; end;\n";

// The picture at the largest frame number is saved; the advance after it
// stops the run instead of wrapping to a negative frame.
TEST(RunLimits, FrameNumberStopsAtTheLargestInt) {
  kepl_folder folder;
  tsl_result r = folder.run("do movie;\n" + small_picture +
                            "anim movie is\n"
                            "  pic;\n"
                            "  frame_number = 2147483646;\n"
                            "  pic;\n"
                            "  writeln frame_number;\n"
                            "  pic;\n"
                            "  writeln 'never';\n"
                            "end;\n");
  EXPECT_EQ(run_output(r),
            "saving  pic0000.tga\nsaving  pic20001.tga\n2147483647\nsaving  pic20002.tga\n"
            "Error - frame number too large\n");
  EXPECT_EQ(r.status, 255);
}

// -starting_frame at the largest int leaves the image counter no room
// for a second picture: it is refused like any unreadable value, so the
// run starts at frame 0.
TEST(RunLimits, StartingFrameAtTheLargestIntIsRefused) {
  struct frame_case {
    const char *frame;
    std::string saved;
  };
  const frame_case cases[] = {
      {"2147483647", "saving  pic0000.tga\nsaving  pic0001.tga\n"},
      {"2147483646", "saving  pic22147483646.tga\nsaving  pic22147483647.tga\n"},
  };
  for (const frame_case &c : cases) {
    tsl_result r =
        run_with_args({"-starting_frame", c.frame, "p.kepl"}, "do pic, pic;\n" + small_picture);
    EXPECT_EQ(run_output(r), c.saved) << c.frame;
    EXPECT_EQ(r.status, 0) << c.frame;
  }
}

// A file that opens but refuses reads is no empty source: it gives the
// messages of a file that does not open.
TEST(RunLimits, UnreadableIncludeIsNotFound) {
  kepl_folder folder;
  struct unreadable_case {
    std::string name, reason;
  };
  for (const unreadable_case &c : {unreadable_case{"/proc/self/mem", "input/output error"},
                                   unreadable_case{"/no_such_folder/none", "no such file or directory"}}) {
    const std::string &name = c.name;
    tsl_result r =
        folder.run("do main;\ninclude '" + name + "';\nprocedure main is writeln 'ran'; end;\n");
    EXPECT_EQ(r.output, "parsing...\nreading p.kepl\nreading kepl_prims\n"
                        "Error on char #2 line #2 of file p.kepl\n '" +
                            name + "'\n ^\nfile not found\n        " + c.reason + "\nparse error\n")
        << name;
    EXPECT_EQ(r.status, 1) << name;
  }
}

TEST(RunLimits, UnreadableSourceIsNotOpened) {
  tsl_result r = run_with_args({"/proc/self/mem"});
  EXPECT_EQ(r.output, "error opening file: /proc/self/mem\n        input/output error\n");
  EXPECT_EQ(r.status, 1);
}
}  // namespace

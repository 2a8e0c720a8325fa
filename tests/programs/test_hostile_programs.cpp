// Whole-program tests of programs that push tsl to its edges: values that
// must read as their declared type, relational chains of mixed types,
// sources that are not regular files or whose path is too long, include
// chains too deep, nesting too deep for the native stack, and arrays and
// unit values that outlive the frame that made them.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// One row of a table for check_runs. A row here ends either normally, with status 0, or at a
// run-time error, with status 255; in the second case the output holds what was written before the
// stop, then the message.
struct run_case {
  const char *name;
  std::string program;  // the whole program
  int status;
  std::string output;   // what follows "running..."
};

// Runs the rows in turn in one shared folder. The checks are EXPECTs, so a row that fails still
// lets the later rows run, and its name in the failure message tells which one it was.
void check_runs(const std::vector<run_case> &cases) {
  kepl_folder folder;
  for (const run_case &c : cases) {
    tsl_result r = folder.run(c.program);
    EXPECT_EQ(run_output(r), c.output) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

// A program of one main procedure, with units declared before it.
std::string program(const std::string &body, const std::string &units = "") {
  // Body and units go in as they are, so each must end its own last line. The units stand between
  // the do line and main: a body of "  f;\n" without units gives the four lines "do main;",
  // "procedure main is", "  f;" and "end;".
  return "do main;\n" + units + "procedure main is\n" + body + "end;\n";
}

// A scratch folder whose tslrc finds the repository's kepl_prims; runs
// name the file (or path) to run.
struct program_folder {
  scratch_folder scratch;
  // Written on construction, so that the settings are there before the first run; run then makes
  // this folder the working directory, where bare names such as "fifo" are looked up.
  program_folder() { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  tsl_result run(const std::string &path, int timeout_seconds = 20) const {
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = timeout_seconds;
    return run_program({path}, options);
  }
};

TEST(HostilePrograms, VariablesWithoutInitialValueReadAsTheirType) {
  // Nothing here is assigned before it is read. In the statics row the first call prints 0 and
  // leaves n at 1, which the second call prints, so the clearing happens once and not at each
  // call. The function row gives 1 + 2 + 0 = 3. An enum variable left unset equals none of its
  // names, not even the first, so its switch falls to the else branch.
  check_runs({
      {"locals of each type",
       program("  integer i; scalar s; vector v; boolean b; complex z;\n"
               "  writeln i; writeln s; writeln v; writeln b; writeln z;\n"),
       0, "0\n0.0000\n0.0000 0.0000 0.0000\nfalse\n0.0000 0.0000\n"},
      {"globals of each type",
       "do main;\ninteger i; scalar s; vector v; boolean b; complex z;\n"
       "procedure main is\n"
       "  writeln i ' ' s ' ' v ' ' b ' ' z;\nend;\n",
       0, "0 0.0000 0.0000 0.0000 0.0000 false 0.0000 0.0000\n"},
      {"array elements",
       program("  integer a[1..2]; scalar s[1..2][1..2]; vector v[0..0]; boolean b[1..1];\n"
               "  writeln a[2] ' ' s[2][1] ' ' v[0] ' ' b[1];\n"),
       0, "0 0.0000 0.0000 0.0000 0.0000 false\n"},
      {"statics",
       program("  count; count;\n",
               "procedure count is\n  static integer n; static scalar s;\n"
               "  writeln n ' ' s; n = n + 1;\nend;\n"),
       0, "0 0.0000\n1 0.0000\n"},
      {"locals of a call and of a function",
       program("  show; writeln f(2);\n",
               "procedure show is\n  integer i; scalar s;\n  writeln i ' ' s;\nend;\n"
               "function f integer x; return scalar r = 1; is\n  integer k;\n"
               "  r = r + x + k;\nend;\n"),
       0, "0 0.0000\n3.0000\n"},
      {"a switch on a char and on an enum",
       program("  char c; enum colour = red, green; colour e;\n"
               "  switch c if case 'a' do writeln 'a'; end; else writeln 'nul'; end;\n"
               "  switch e if case red do writeln 'red'; end; else writeln 'no colour'; end;\n"
               "  if e = red then writeln 'red'; else writeln 'not red'; end;\n"),
       0, "nul\nno colour\nnot red\n"},
  });
}

TEST(HostilePrograms, RelationalChainsCompareEachOperandInItsOwnType) {
  // A chain stands for its neighbouring pairs joined by "and": 3 < 2 < 2.5 is false because 3 < 2
  // is, although comparing that false, taken as 0, with 2.5 would give true. The mixed pairs must
  // compare as scalars: with 1.5 cut to 1, the chain 1 < 1.5 < 2 would turn false.
  check_runs({
      {"integer, integer, scalar",
       program("  writeln 3 < 2 < 2.5;\n  writeln (3 < 2) and (2 < 2.5);\n"), 0,
       "false\nfalse\n"},
      {"scalar, integer, integer", program("  writeln 2.5 > 2 > 3;\n  writeln 2.5 > 2 > 1;\n"), 0,
       "false\ntrue\n"},
      {"integer, scalar, integer", program("  writeln 1 < 1.5 < 2;\n  writeln 2 < 1.5 < 3;\n"), 0,
       "true\nfalse\n"},
      {"variables in a longer chain",
       program("  integer i = 3, j = 2; scalar s = 2.5;\n"
               "  writeln i < j < s; writeln j < s < i < 4; writeln i = 3 = 3.0;\n"),
       0, "false\ntrue\ntrue\n"},
  });
}

TEST(HostilePrograms, SourcesThatAreNotRegularFilesDoNotOpen) {
  program_folder folder;
  std::string fifo = folder.scratch.path() + "/fifo";
  // Nothing opens the writing end of this fifo, so an ordinary open for reading would block until
  // the time limit. /dev/zero is the opposite trap: it opens at once and has no end to read up to.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {std::string("/dev/zero"), std::string("fifo")}) {
    tsl_result r = folder.run(path, 10);
    EXPECT_FALSE(r.timed_out) << path;
    // The whole output is compared, so the refusal must come before the "parsing..." line that a
    // run of a readable file prints first.
    EXPECT_EQ(r.output, "Unable to open file: " + path + "\n        is not a regular file\n") << path;
    EXPECT_EQ(r.status, 1) << path;
  }
  for (const std::string &name : {std::string("/dev/zero"), std::string("fifo")}) {
    folder.scratch.write("inc.kepl", "do main;\ninclude '" + name + "';\nprocedure main is end;\n");
    tsl_result r = folder.run("inc.kepl", 10);
    EXPECT_FALSE(r.timed_out) << name;
    EXPECT_EQ(r.output, "parsing...\nreading inc.kepl\nreading kepl_prims\n"
                        "Error on char #2 line #2 of file inc.kepl\n"
                        " '" + name + "'\n"
                        " ^\n"
                        "file not found\n"
                        "        is not a regular file\n"
                        "parse error\n")
        << name;
    EXPECT_EQ(r.status, 1) << name;
  }
}

TEST(HostilePrograms, APathLongerThan255CharactersIsRefusedWhole) {
  program_folder folder;
  folder.scratch.write("p.kepl", program("  writeln 'ran';\n"));
  // "./././.../p.kepl" of exactly 255 characters names the file.
  std::string name = "p.kepl";
  std::string path = std::string(255 - name.size(), '.');
  // The 249 characters before the name have the odd indexes 1 to 247 turned into slashes, which
  // leaves a dot at index 248. The next line makes that a slash too, or the last part would read
  // ".p.kepl"; the doubled slash it causes counts as one in a path.
  for (std::size_t i = 1; i < path.size(); i += 2) path[i] = '/';
  if (path.back() != '/') path.back() = '/';
  path += name;
  ASSERT_EQ(path.size(), 255u);
  EXPECT_EQ(run_output(folder.run(path)), "ran\n");
  // These are 256 and 257 characters long. Cut to 255, the first would name p.kepl and print
  // "ran", so it shows that a long path is not shortened; the second names the existing file in
  // full, so its length is the one reason to refuse it.
  for (const std::string &longer : {path + "x", "./" + path}) {
    tsl_result r = folder.run(longer);
    EXPECT_EQ(r.output, "Unable to open file: " + longer +
                            "\n        the path is longer than 255 characters\n");
    EXPECT_EQ(r.status, 1);
  }
}

// A chain of includes: p.kepl includes i1.kepl, which includes i2.kepl,
// and so on to i<depth>.kepl.
tsl_result run_include_chain(int depth) {
  program_folder folder;
  for (int n = 1; n <= depth; n++) {
    // The last file of the chain includes nothing. The include stands before the file's own
    // variable, so i<depth>.kepl is read to its end first and v1 is declared last.
    std::string next = n < depth ? "include 'i" + std::to_string(n + 1) + ".kepl';\n" : "";
    folder.scratch.write("i" + std::to_string(n) + ".kepl",
                         next + "integer v" + std::to_string(n) + " = " + std::to_string(n) + ";\n");
  }
  folder.scratch.write("p.kepl", "do main;\ninclude 'i1.kepl';\nprocedure main is\n"
                                 "  writeln v1 ' ' v" + std::to_string(depth) + ";\nend;\n");
  return folder.run("p.kepl");
}

TEST(HostilePrograms, IncludeChainsStopAtAFixedDepth) {
  for (int depth : {17, 20, 32}) {
    tsl_result r = run_include_chain(depth);
    EXPECT_EQ(run_output(r), "1 " + std::to_string(depth) + "\n") << depth;
    EXPECT_EQ(r.status, 0) << depth;
  }
  // The program itself does not count as a level: 32 files below it are accepted, and the include
  // of i33.kepl inside i32.kepl is refused before a "reading i33.kepl" line appears.
  tsl_result deep = run_include_chain(33);
  std::string tail = "reading i32.kepl\nError - include files nested deeper than 32 levels\n"
                     "parse error\n";
  // Without this stop a shorter output would make the unsigned subtraction below wrap round, and
  // substr would throw instead of reporting a failed test.
  ASSERT_GE(deep.output.size(), tail.size());
  EXPECT_EQ(deep.output.substr(deep.output.size() - tail.size()), tail);
  EXPECT_EQ(deep.status, 1);
}
// A procedure whose locals overwrite the slots that a popped frame left.
const char *const busy_unit =
    "procedure busy is\n"
    "  integer a = 1000000, b = 2000000, c = 3000000, d = 4000000, e = 5000000;\n"
    "  integer f = 6000000, g = 7000000, h = 8000000;\n"
    "end;\n";

TEST(HostilePrograms, OpenArraysLiveAsLongAsTheFrameThatDeclaresThem) {
  // After each assignment busy runs, and its eight locals of 1000000 to 8000000 would show up in
  // the array if the elements lay in slots given back by the ended call. In the third row k starts
  // as 4 5, k[2] becomes 4 + 5 = 9, and both values must outlast the header call that assigned
  // them. In the first row the 1 after the 6 is max k, the array's upper bound.
  check_runs({
      {"assigned by a return statement of a call",
       program("  integer k[];\n  make return k = r; end;\n  busy;\n  k[1] = 6;\n  busy;\n"
               "  writeln k[1] ' ' max k;\n",
               std::string("procedure make return integer r[1..1] = [5]; is\nend;\n") + busy_unit),
       0, "6 1\n"},
      {"assigned by a nested unit, in each of two calls",
       program("  outer; outer;\n",
               std::string(busy_unit) +
                   "procedure outer is\n  integer k[];\n"
                   "  procedure fill is\n    k = [1 2 3];\n  end;\n"
                   "  fill;\n  busy;\n  k[2] = 7;\n  busy;\n"
                   "  writeln k[1] ' ' k[2] ' ' k[3];\nend;\n"),
       0, "1 7 3\n1 7 3\n"},
      {"a global assigned in one header call, read in the next",
       "do first, second;\ninteger k[];\n" + std::string(busy_unit) +
           "procedure first is\n  k = [4 5];\nend;\n"
           "procedure second is\n  busy;\n  k[2] = k[1] + k[2];\n  busy;\n"
           "  writeln k[1] ' ' k[2];\nend;\n",
       0, "4 9\n"},
      {"assigned deep in a recursion",
       program("  integer k[];\n  procedure down integer n; is\n"
               "    if n = 0 then k = [8 9]; else down(n - 1); end;\n  end;\n"
               "  down(5);\n  busy;\n  writeln k[1] ' ' k[2];\n",
               busy_unit),
       0, "8 9\n"},
  });
}

TEST(HostilePrograms, UnitValuesOfEndedFramesStop) {
  const std::string units = std::string("procedure holder;\n") + busy_unit +
                            "procedure outer is\n  integer a[1..3];\n"
                            "  procedure inner is\n    a[2] = a[2] + 1;\n"
                            "    writeln 'inner ' a[2];\n  end;\n"
                            "  holder = inner;\n  holder;\n  holder;\nend;\n";
  // Each call of outer starts with a cleared array, so inner counts 1, 2 and then 1, 2 again. In
  // the last two rows outer has returned before holder is called, and the stop must come whether
  // the old slots were overwritten by busy or belong to the live frame of again.
  check_runs({
      {"called while the frame lives", program("  outer;\n  outer;\n", units), 0,
       "inner 1\ninner 2\ninner 1\ninner 2\n"},
      {"called after the frame ended", program("  outer;\n  busy;\n  holder;\n", units), 255,
       "inner 1\ninner 2\n"
       "Error - the unit inner was called through a unit value\n"
       "        after the call that declared it had returned.\n"},
      {"called after a new frame took the same slots",
       program("  outer;\n  again;\n", units +
                   "procedure again is\n  integer x = 1, y = 2;\n  holder;\nend;\n"),
       255,
       "inner 1\ninner 2\n"
       "Error - the unit inner was called through a unit value\n"
       "        after the call that declared it had returned.\n"},
  });
}

// Functions whose frames are pushed and popped by the calls of function
// expressions: a frame that declares a unit, then one that declares none
// at the same slots, from which the unit value of the first is called.
TEST(HostilePrograms, UnitValuesOfEndedFunctionFramesStop) {
  const std::string units =
      "procedure holder;\n"
      "function outer integer n; return integer r = 0; is\n"
      "  procedure inner is\n    writeln 'inner ' n;\n  end;\n"
      "  holder = inner;\n  holder;\n  r = n;\nend;\n"
      "function again integer n; return integer r = 0; is\n  holder;\n  r = n;\nend;\n";
  // The first writeln shows that the call works while outer is open: "inner 5", then the returned
  // 5. The second stops inside again, before a 7 can be written.
  check_runs({
      {"called from a frame at the same slots",
       program("  writeln outer 5;\n  writeln again 7;\n", units), 255,
       "inner 5\n5\n"
       "Error - the unit inner was called through a unit value\n"
       "        after the call that declared it had returned.\n"},
  });
}

std::string repeat(const std::string &text, int n) {
  std::string all;
  for (int i = 0; i < n; i++) all += text;
  return all;
}

// A nested construct, one nesting token a line, at depth n.
struct nesting_case {
  const char *name;
  std::string (*make)(int n);
  int deepest;             // the deepest n that runs: the nesting limit of 1000
                           // less the levels of main and its statements
  std::string output;      // of the deepest run
  // The place and source line of the error alone; the test adds the "reading" lines before it and
  // the two closing lines after it.
  std::string report;      // of one level more
};

TEST(HostilePrograms, NestingPastTheLimitIsAParseError) {
  const nesting_case cases[] = {
      {"parentheses",
       [](int n) {
         return "do main;\nprocedure main is\n  writeln\n" + repeat("(\n", n) + "1\n" +
                repeat(")\n", n) + ";\nend;\n";
       },
       997, "1\n", "Error on char #1 line #1002 of file p.kepl\n1\n^\n"},
      {"ifs",
       [](int n) {
         return "do main;\nprocedure main is\n" + repeat("if true then\n", n) + "writeln 1;\n" +
                repeat("end;\n", n) + "end;\n";
       },
       997, "1\n", "Error on char #9 line #1001 of file p.kepl\nwriteln 1\n        ^\n"},
      {"a left-deep chain",
       [](int n) {
         return "do main;\nprocedure main is\n  writeln 0\n" + repeat("+ 1\n", n) + ";\nend;\n";
       },
       997, "997\n", "Error on char #3 line #1001 of file p.kepl\n+ 1\n  ^\n"},
      {"a vector chain",
       [](int n) {
         return "do main;\nprocedure main is\n  vector v = 1 0 0;\n  writeln v\n" +
                repeat("+ v\n", n) + ";\nend;\n";
       },
       997, "998.0000 0.0000 0.0000\n", "Error on char #3 line #1002 of file p.kepl\n+ v\n  ^\n"},
      {"nots",
       [](int n) {
         return "do main;\nprocedure main is\n  writeln\n" + repeat("not\n", n) + "true;\nend;\n";
       },
       997, "false\n", "Error on char #1 line #1002 of file p.kepl\ntrue\n^\n"},
  };
  kepl_folder folder;
  for (const nesting_case &c : cases) {
    tsl_result deepest = folder.run(c.make(c.deepest));
    EXPECT_EQ(run_output(deepest), c.output) << c.name;
    EXPECT_EQ(deepest.status, 0) << c.name;
    // The same text with one level more must fail, so the pair of runs pins the limit exactly and
    // not just somewhere above the deepest.
    tsl_result deeper = folder.run(c.make(c.deepest + 1));
    EXPECT_EQ(deeper.output, "parsing...\nreading p.kepl\nreading kepl_prims\n" + c.report +
                                 "this is nested too deeply\nparse error\n")
        << c.name;
    EXPECT_EQ(deeper.status, 1) << c.name;
  }
  // Far past the limit the parse stops just the same, before the native
  // stack runs out.
  tsl_result far = folder.run("do main;\nprocedure main is\n  writeln " + repeat("(", 20000) +
                              "1" + repeat(")", 20000) + ";\nend;\n");
  EXPECT_EQ(far.status, 1);
  // A search instead of a full comparison, as the whole program text here is one very long source
  // line that the report may show.
  EXPECT_NE(far.output.find("this is nested too deeply\nparse error\n"), std::string::npos);
  // A sum has no brackets, but each further term makes the expression one level deeper, as the
  // left-deep row above shows, so 40000 terms must meet the same limit.
  tsl_result long_chain =
      folder.run("do main;\nprocedure main is\n  writeln 0" + repeat(" + 1", 40000) + ";\nend;\n");
  EXPECT_EQ(long_chain.status, 1);
  EXPECT_NE(long_chain.output.find("this is nested too deeply\nparse error\n"), std::string::npos);
}
}  // namespace

// Whole-program picture tests: run a program headless in a scratch folder
// and read back the pictures it saved.
#pragma once

#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Writes a tslrc that finds kepl_prims and the program as p.kepl in the
// scratch folder, runs it there and reads the saved pictures named (an
// empty picture for a file that is missing or malformed, with a failure).
inline std::vector<rgb_picture> run_for_pictures(const scratch_folder &scratch,
                                                 const std::string &program,
                                                 const std::vector<std::string> &files,
                                                 int timeout_seconds = 20) {
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.timeout_seconds = timeout_seconds;
  tsl_result r = run_program({"p.kepl"}, options);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<rgb_picture> pictures(files.size());
  for (std::size_t i = 0; i < files.size(); i++)
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/" + files[i], &pictures[i]))
        << files[i] << "\n" << r.output;
  return pictures;
}

// What the command line sets for a run: the driver writes these, the run
// time, the pictures and the image files read them.
#pragma once

#include <string>

// The value of the "-starting_frame" option, 0 by default.
extern int starting_frame;

// The source-file argument, at most 255 characters of it.
extern std::string source_path;

// The number of the next saved image; the driver starts it at the
// starting frame. Wider than the numbers it names, so that the one after
// the largest int can be told apart and refused.
extern long long image_counter;

// The picture windows' title: the source file's name.
extern std::string picture_title;

/*
 * Gives the settings shared across a run their storage and initial values.
 */
#include "base/run_options.h"

int starting_frame = 0;
std::string source_path;
long long image_counter = 0;
std::string picture_title;

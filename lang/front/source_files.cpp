#include "lang/front/source_files.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/file_reasons.h"
#include "base/search_paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int buffer_size = 2000;

struct source_file {
  int descriptor;
  std::string name;
  std::vector<unsigned char> text;  // the whole file, read when it opens
  size_t text_used;                 // bytes of text moved into the buffer
  unsigned char buffer[buffer_size];
  int buffer_index;
  int chars_consumed;
  char saved_char;
  bool at_end;  // the end-of-file character was delivered: it stays current
  // A nested file read to its end: its include level is left when it
  // closes, so an error at its end still reports its own last line.
  bool leaves_level;
  source_file *previous;
};

source_file *current_source_file = nullptr;
bool previous_was_cr = false;  // a LF right after a CR ends no second line

// Only regular files are sources: a device would never end and a FIFO
// would block. Opening without delay lets a FIFO be refused at once.
int open_descriptor(const std::string &path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return -1;
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Reads the whole file into text: a file that opens but fails to read
// (a read error part way, a special file that refuses reads) counts as
// one that does not open, rather than ending early as if it were shorter.
bool read_whole_file(int descriptor, std::vector<unsigned char> &text) {
  text.clear();
  unsigned char chunk[1 << 14];
  for (;;) {
    ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.insert(text.end(), chunk, chunk + count);
  }
}

// One try: push a record named name and open it under that name, else
// under the path found through the search folders.
bool push_and_open(const std::string &name) {
  if (current_source_file) current_source_file->saved_char = current_char;
  source_file *file = new (std::nothrow) source_file;
  if (!file) {
    console_printf("Failed malloc in Open_file\n");
    tsl_exit(1);
  }
  file->previous = current_source_file;
  file->buffer_index = buffer_size;
  file->name = name;
  file->saved_char = 0;
  file->at_end = false;
  file->leaves_level = false;
  current_source_file = file;
  file->descriptor = open_descriptor(name);
  if (file->descriptor < 0) {
    std::string found;
    if (find_in_search_paths(name, &found)) file->descriptor = open_descriptor(found);
  }
  file->chars_consumed = 0;
  file->text_used = 0;
  if (file->descriptor >= 0 && !read_whole_file(file->descriptor, file->text)) {
    ::close(file->descriptor);
    file->descriptor = -1;
  }
  if (file->descriptor < 0) {
    close_file();
    return false;
  }
  next_file_char();
  return true;
}
}  // namespace

char current_char = 0;
int include_level = 0;
int level_lines[max_include_levels + 1];
int line_column = 1;
char line_text[line_text_size + 1];
int token_col = 1;

std::string short_file_name(const std::string &name) {
  std::string::size_type dot = name.find('.');
  std::string form = name.substr(0, dot).substr(0, 8);
  if (dot != std::string::npos) form += name.substr(dot, 4);
  for (char &c : form) c = char(std::toupper(static_cast<unsigned char>(c)));
  return form;
}

void init_files() {
  current_source_file = nullptr;
  current_char = 0;
  read_rc_file();
}

bool Open_file(const std::string &name) {
  if (push_and_open(name)) return true;
  return push_and_open(short_file_name(name));
}

std::string open_failure_line(const std::string &name) {
  std::string short_name = short_file_name(name);
  for (const std::string &tried : {name, short_name}) {
    std::string candidates[2] = {tried, std::string()};
    find_in_search_paths(tried, &candidates[1]);
    for (const std::string &path : candidates) {
      struct stat info;
      if (path.empty() || stat(path.c_str(), &info) != 0) continue;
      std::string reason = input_file_reason(path);
      return reason_line(path == name ? std::string() : path,
                         reason.empty() ? "can not be read" : reason);
    }
  }
  return reason_line("", error_number_reason(ENOENT));
}

void close_file() {
  source_file *file = current_source_file;
  if (!file) return;
  if (file->leaves_level) {
    include_level -= 1;
    line_column = 1;
    token_col = 1;
  }
  if (file->descriptor >= 0) ::close(file->descriptor);
  current_source_file = file->previous;
  delete file;
  if (current_source_file) current_char = current_source_file->saved_char;
}

void close_all_files() {
  while (current_source_file) close_file();
}

void next_file_char() {
  source_file *file = current_source_file;
  if (!file) {
    current_char = end_of_file_char;
    return;
  }
  if (file->descriptor < 0) {
    file->buffer[0] = end_of_file_char;
    current_char = end_of_file_char;
    file->buffer_index = 0;
  }
  if (file->at_end) {
    current_char = end_of_file_char;
    return;
  }
  file->chars_consumed += 1;
  if (file->buffer_index < buffer_size) {
    current_char = char(file->buffer[file->buffer_index++]);
    file->at_end = current_char == end_of_file_char;
    return;
  }
  size_t left = file->text.size() - file->text_used;
  int count = int(left < size_t(buffer_size) ? left : size_t(buffer_size));
  std::copy_n(file->text.begin() + std::ptrdiff_t(file->text_used), count, file->buffer);
  file->text_used += size_t(count);
  if (count < buffer_size) file->buffer[count] = end_of_file_char;
  current_char = char(file->buffer[0]);
  file->buffer_index = 1;
  file->at_end = current_char == end_of_file_char;
}

void unget_file_char(char c) {
  source_file *file = current_source_file;
  current_char = c;
  if (!file || file->buffer_index == 0) return;
  file->buffer_index -= 1;
  file->buffer[file->buffer_index] = static_cast<unsigned char>(c);
  file->chars_consumed -= 1;
}

int file_char_count() { return current_source_file ? current_source_file->chars_consumed : 0; }

std::string current_file_name() {
  return current_source_file ? current_source_file->name : std::string();
}

int current_line_number() {
  return include_level >= 1 && include_level <= max_include_levels ? level_lines[include_level]
                                                                    : 0;
}

void advance_source_char() {
  if (file_char_count() == 1) {
    console_printf("reading %s\n", current_file_name().c_str());
    include_level = (include_level % max_include_levels) + 1;
    level_lines[include_level] = 1;
    line_column = 1;
    token_col = 1;
    previous_was_cr = false;
  }
  if (current_char == '\r' || current_char == '\n') {
    if (!(current_char == '\n' && previous_was_cr)) level_lines[include_level] += 1;
    previous_was_cr = current_char == '\r';
    line_column = 1;
    token_col = 1;
  } else {
    previous_was_cr = false;
    line_text[line_column] = current_char;
    line_column = (line_column % line_text_size) + 1;
  }
  next_file_char();
  if (current_char == end_of_file_char && include_level > 1 && current_source_file)
    current_source_file->leaves_level = true;
}

void report_char_error(int line, int column, const std::string &file_name) {
  console_printf("Error on char #%d line #%d of file %s\n", column, line, file_name.c_str());
}

void echo_source_line() {
  for (int column = 1; column < line_column; column++) console_putc(line_text[column]);
  console_putc('\n');
  for (int column = 1; column < token_col && column <= line_text_size; column++)
    console_putc(column < line_column && line_text[column] == '\t' ? '\t' : ' ');
  console_putc('^');
  console_putc('\n');
}

void reset_source_files() {
  close_all_files();
  current_char = 0;
  include_level = 0;
  line_column = 1;
  token_col = 1;
  previous_was_cr = false;
}

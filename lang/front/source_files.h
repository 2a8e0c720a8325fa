// Source files and the include stack: the character source of the front
// end, with the line and column positions that parse-error reports print.
//
// Of the stack of open files (the main file, kepl_prims, included files)
// only the top one is read. Characters come one at a time; the value 4
// marks the end of a file.
#pragma once

#include <string>

constexpr char end_of_file_char = 4;
constexpr int max_include_levels = 16;
constexpr int line_text_size = 128;

// The character the scanner looks at.
extern char current_char;

// Position tracking, kept by advance_source_char.
extern int include_level;                          // 1..16; 0 before the first file
extern int level_lines[max_include_levels + 1];    // line number per level
extern int line_column;                            // 1..128: where the next character goes
extern char line_text[line_text_size + 1];         // columns 1..128 of the current line
extern int token_col;                              // the current token's start column

// Empties the stack and reads tslrc (once per run).
void init_files();

// Pushes the named file as the current input and makes its first
// character current: under the name, through the search folders, under
// its 8.3 form, or the 8.3 form through the search folders. False (the
// stack unchanged) when none opens.
bool Open_file(const std::string &name);

// Why Open_file could not open the name: a continuation line with the
// reason of the first of its tries that names a file (and that file's
// path when it is not the name), else "no such file or directory".
std::string open_failure_line(const std::string &name);

// Closes the current file and makes the including file's saved character
// current again.
void close_file();
void close_all_files();

// Makes the next character of the current file current.
void next_file_char();
// Pushes a character back; it becomes current.
void unget_file_char(char c);  // kept without a caller: nothing calls it yet
// Characters consumed from the current file (1 right after opening).
int file_char_count();
std::string current_file_name();
int current_line_number();

// The character step with position tracking: prints "reading %s\n" when a
// new file starts, counts line ends (LF, CR LF and a lone CR each end one
// line) and columns, and advances. A nested file read to its end keeps
// its level and position until it closes, so an error at its end reports
// its own last line; close_file returns to the including file's level.
void advance_source_char();

// "Error on char #%d line #%d of file %s\n".
void report_char_error(int line, int column, const std::string &file_name);

// The current line as read so far, a newline, then blanks (tabs where the
// line has tabs) up to the token column and "^\n".
void echo_source_line();

// The upper-case 8.3 form of a name.
std::string short_file_name(const std::string &name);

void reset_source_files();  // kept without a caller: a test entry

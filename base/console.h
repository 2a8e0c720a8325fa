// Console output: the text model behind the console window and the
// routines every module writes through.
//
// The model holds the text as the console window shows it: each "\n"
// written becomes "\r\n"; all of it is kept, in storage that grows (the
// window wraps and draws only what it shows, so a long text costs no more
// to append to or to draw). Every text is also written to standard output as it
// comes, so tsl is usable from a shell and in batch.
#pragma once

#include <cstddef>
#include <string>

// Formats like printf and appends the text at the end of the console;
// returns the formatter's character count. Any length is formatted whole.
int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Formats like printf and writes the text to the standard error stream
// only (the console does not show it), after what is pending on standard
// output.
int error_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Appends one character to the pending line, which is written out when it
// holds 64 characters or the character is "\n".
void console_putc(char c);

// Appends n characters to the pending line one by one, as n calls of
// console_putc would.
void console_put_chars(const char *chars, std::size_t n);

// Writes n characters (NUL characters too) after the pending line: what
// console_printf("%s", ...) writes for a text without NULs, without
// formatting it.
void console_put_text(const char *text, std::size_t n);

// Writes the pending line out.
void console_flush();

// A thread other than the main one does not write the console: while it
// holds its writes into a text (not null), what it writes through the
// calls above is appended there instead, for the main thread to write in
// its own order with console_write. Null writes again.
void hold_console_writes(std::string *held);

// Writes a text as it is (NUL characters too), after the pending line:
// what console_printf("%s", ...) writes for a text without NULs.
void console_write(const std::string &text);

// The console's text, "\r\n" line ends included.
const std::string &console_text();

// Called after every change of the text (the console window redraws).
void set_console_changed_hook(void (*hook)());

// Empties the model and the pending line.
void reset_console();  // kept without a caller: a test entry

#include "base/console.h"

#include "platform/process_exit.h"
#include "base/base_thread_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr int console_line_size = 64;

std::string console_model;
// The pending line, and room after it for a short text that is written
// out with it.
constexpr std::size_t console_line_room = 256;
char console_line[console_line_room];
int console_line_count = 0;
void (*changed_hook)() = nullptr;

void append_to_model(const char *text, std::size_t length) {
  const char *end = text + length;
  while (text < end) {
    const char *line_end = static_cast<const char *>(std::memchr(text, '\n', std::size_t(end - text)));
    if (!line_end) {
      console_model.append(text, std::size_t(end - text));
      break;
    }
    console_model.append(text, std::size_t(line_end - text));
    console_model.append("\r\n", 2);
    text = line_end + 1;
  }
  if (changed_hook) changed_hook();
}

// Writes a text out after the pending line (the caller holds no writes):
// a short one in one piece with the line.
void write_out(const char *text, std::size_t length) {
  if (std::size_t(console_line_count) + length <= console_line_room) {
    std::memcpy(console_line + console_line_count, text, length);
    console_line_count += int(length);
    console_flush();
    return;
  }
  if (console_line_count > 0) console_flush();
  std::fwrite(text, 1, length, stdout);
  append_to_model(text, length);
}
}  // namespace

int console_printf(const char *format, ...) {
  // A worker holds its writes and never looks at the main thread's line.
  if (!base_thread.held_writes && console_line_count > 0) console_flush();
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char small[256];
  int count = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (count < 0) {
    va_end(again);
    return count;
  }
  const char *text = small;
  std::vector<char> large;
  if (std::size_t(count) >= sizeof small) {
    large.resize(std::size_t(count) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = large.data();
  }
  va_end(again);
  if (base_thread.held_writes) {
    base_thread.held_writes->append(text, std::size_t(count));
    return count;
  }
  write_out(text, std::size_t(count));
  return count;
}

int error_printf(const char *format, ...) {
  console_flush();
  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  int count = std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
  return count;
}

void console_putc(char c) {
  if (base_thread.held_writes) {
    *base_thread.held_writes += c;
    return;
  }
  console_line[console_line_count++] = c;
  if (console_line_count >= console_line_size || c == '\n') console_flush();
}

void console_put_chars(const char *chars, std::size_t n) {
  if (base_thread.held_writes) {
    base_thread.held_writes->append(chars, n);
    return;
  }
  for (std::size_t i = 0; i < n; i++) {
    char c = chars[i];
    console_line[console_line_count++] = c;
    if (console_line_count >= console_line_size || c == '\n') console_flush();
  }
}

void console_put_text(const char *text, std::size_t n) {
  if (base_thread.held_writes) {
    base_thread.held_writes->append(text, n);
    return;
  }
  if (n > 0) write_out(text, n);
}

void console_flush() {
  if (base_thread.held_writes || console_line_count == 0) return;
  int count = console_line_count;
  console_line_count = 0;
  // The line may hold NUL characters written by a program; write it as
  // counted characters, not as a C string.
  std::fwrite(console_line, 1, std::size_t(count), stdout);
  append_to_model(console_line, std::size_t(count));
}

void hold_console_writes(std::string *held) { base_thread.held_writes = held; }


void console_write(const std::string &text) {
  if (!text.empty()) write_out(text.data(), text.size());
}

const std::string &console_text() { return console_model; }

void set_console_changed_hook(void (*hook)()) { changed_hook = hook; }

void reset_console() {
  console_model.clear();
  console_line_count = 0;
}

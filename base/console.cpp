#include "base/console.h"

#include "platform/process_exit.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
constexpr int console_line_size = 64;

std::string console_model;
char console_line[console_line_size + 1];
int console_line_count = 0;
void (*changed_hook)() = nullptr;
// Where the thread's writes are held, when they are.
thread_local constinit std::string *held_writes = nullptr;

void append_to_model(const char *text, std::size_t length) {
  for (std::size_t i = 0; i < length; i++) {
    if (text[i] == '\n') console_model += '\r';
    console_model += text[i];
  }
  if (changed_hook) changed_hook();
}
}  // namespace

int console_printf(const char *format, ...) {
  if (console_line_count > 0 && !held_writes) console_flush();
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
  if (held_writes) {
    held_writes->append(text, std::size_t(count));
    return count;
  }
  std::fwrite(text, 1, std::size_t(count), stdout);
  append_to_model(text, std::size_t(count));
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
  if (held_writes) {
    *held_writes += c;
    return;
  }
  console_line[console_line_count++] = c;
  if (console_line_count >= console_line_size || c == '\n') console_flush();
}

void console_flush() {
  if (console_line_count == 0 || held_writes) return;
  int count = console_line_count;
  console_line_count = 0;
  // The line may hold NUL characters written by a program; write it as
  // counted characters, not as a C string.
  std::fwrite(console_line, 1, std::size_t(count), stdout);
  append_to_model(console_line, std::size_t(count));
}

void hold_console_writes(std::string *held) { held_writes = held; }

void discard_console_writes(bool on) {
  static thread_local std::string discarded;
  discarded.clear();
  held_writes = on ? &discarded : nullptr;
}

void console_write(const std::string &text) {
  if (text.empty()) return;
  if (console_line_count > 0) console_flush();
  std::fwrite(text.data(), 1, text.size(), stdout);
  append_to_model(text.data(), text.size());
}

const std::string &console_text() { return console_model; }

void set_console_changed_hook(void (*hook)()) { changed_hook = hook; }

void reset_console() {
  console_model.clear();
  console_line_count = 0;
}

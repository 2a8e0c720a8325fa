/*
 * Checks a value against the bounds of its name table and turns a missing name into a stop before
 * printing.
 */
#include "base/enum_names.h"

#include "base/console.h"
#include "base/error_stops.h"

const char *enum_name(const char *const *names, int count, int value) {
  if (value < 0 || value >= count) return nullptr;
  return names[value];
}

void print_enum_name(const char *const *names, int count, int value, int line,
                     const char *file) {
  const char *name = enum_name(names, count, value);
  // A null entry inside the table stops here too.
  if (!name) case_not_handled(line, file);
  console_printf("%s", name);
}

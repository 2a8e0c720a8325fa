// Name tables and printers of the small-integer enumerations.
//
// Every enumeration keeps its names in a table indexed by value; the
// printer prints the name through the console, and a value outside the
// table is a case not handled.
#pragma once

// The name of value in a table of count names, or null when out of range.
const char *enum_name(const char *const *names, int count, int value);

// Prints the name with console_printf("%s"); a value outside the table
// stops with "Case value not handled" naming the caller's line and file.
void print_enum_name(const char *const *names, int count, int value, int line,
                     const char *file);

#define PRINT_ENUM(names, value)                                              \
  print_enum_name(names, int(sizeof(names) / sizeof((names)[0])), int(value), \
                  __LINE__, __FILE__)
